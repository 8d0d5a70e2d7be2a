// Import from another project into the open one.  The user chooses the
// source project; blocks are copied file by file, converted to the program
// kind of the open project, checked and counted in a small window.  A block
// that the target has already is replaced only after a question, and its
// files are kept in their deleted form until the end, where the whole
// import can be undone.
#include "shell/import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "lang/lang.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "platform/memory.h"
#include "shell/chooser.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/project.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kStandardProgram = 3;
constexpr uint16_t kDoubleFrame = 2;

// The internal results of an import besides a hotkey.
constexpr int16_t kCopyFailed = 1;
constexpr int16_t kUndoImport = 16;
constexpr int16_t kKeepImport = 20;
constexpr int16_t kStopped = 24;

// The modes of the command codes.
enum class ImportMode { None, AllBlocks, Chosen, OneType, WithCalled, AllocationTable, Header, Footer };

struct ImportCommand {
    uint16_t code;
    ImportMode mode;
    uint16_t typeWord;
};
constexpr ImportCommand kCommands[] = {
    {250, ImportMode::AllBlocks, 0},
    {251, ImportMode::Chosen, 0x1080},     {252, ImportMode::Chosen, 0x1020},
    {253, ImportMode::Chosen, 0x1040},     {254, ImportMode::Chosen, 0x1010},
    {255, ImportMode::Chosen, 0x1008},     {256, ImportMode::OneType, 0x80},
    {257, ImportMode::OneType, 0x20},      {258, ImportMode::OneType, 0x40},
    {259, ImportMode::OneType, 0x10},      {260, ImportMode::OneType, 0x08},
    {261, ImportMode::WithCalled, 0x80},   {262, ImportMode::WithCalled, 0x20},
    {263, ImportMode::WithCalled, 0x40},   {264, ImportMode::WithCalled, 0x10},
    {266, ImportMode::AllocationTable, 0}, {268, ImportMode::Header, 0},
    {269, ImportMode::Footer, 0},
};
constexpr uint16_t kAllTypesOrder[] = {0x80, 0x20, 0x40, 0x10, 0x08};
// The type bits of the identities in table order: OB, FB, PB, SB, DB.
constexpr uint16_t kTypeBits[kBlockTableTypes] = {kBlockOB, kBlockFB, kBlockPB, kBlockSB, kBlockDB};

bool isBlockMode(ImportMode mode) {
    return mode == ImportMode::AllBlocks || mode == ImportMode::Chosen || mode == ImportMode::OneType ||
           mode == ImportMode::WithCalled;
}

bool isHotkey(uint16_t result) { return mainMenuHotkey(static_cast<int16_t>(result)) != 0; }

// ---------------------------------------------------------------------------
// The counters window
// ---------------------------------------------------------------------------

constexpr int16_t kCountersColumn = 45;
constexpr int16_t kCountersRow = 5;

// Where each counter stands in the window, and its digits.
struct CounterPlace {
    int16_t column;
    int16_t row;
    int16_t width;
};
constexpr CounterPlace kBlockErrors{13, 2, 4};
constexpr CounterPlace kErrorSum{12, 3, 5};
constexpr CounterPlace kBlocksWithErrors{17, 4, 4};
constexpr CounterPlace kBlocksWithoutErrors{17, 5, 4};

void showNumber(const ImportContext& ic, const CounterPlace& place, uint16_t value) {
    if (ic.countersWindow < 0) return;
    char text[20];
    if (formatDecimalPadded(static_cast<int16_t>(value), text, place.width) == nullptr) return;
    win_writeText(ic.countersWindow, place.column, place.row, g_colorEditorActive, text);
}

void showBlockName(const ImportContext& ic, const char* name) {
    if (ic.countersWindow < 0) return;
    win_writeText(ic.countersWindow, 12, 1, kAttrWindow, name);
}

// Opens the counters window: the block counters, or for the allocation
// table a small one for the entry index.  False when it cannot be opened.
bool openCounters(ImportContext& ic, bool allocationTable) {
    uint16_t handle = kWinLowestFreeLevel;
    if (!setwindow(&handle, g_colorStatusLinePassive, kDoubleFrame, g_colorStatusLineActive,
                   kCountersColumn, kCountersRow, allocationTable ? 7 : 23, allocationTable ? 3 : 7))
        return false;
    ic.countersWindow = static_cast<int16_t>(handle);
    if (!allocationTable) {
        const char* const texts[] = {"Block :", "Error :     0", "All   :     0", "Blocks w.error:    0",
                                     "B's w/o error :    0"};
        for (int16_t row = 1; row <= 5; ++row)
            win_writeText(ic.countersWindow, 1, row, kAttrWindow, texts[row - 1]);
        // The counters stand in the form they keep from the first block on,
        // over the texts' "0".
        for (const CounterPlace& place : {kBlockErrors, kErrorSum, kBlocksWithErrors, kBlocksWithoutErrors})
            showNumber(ic, place, 0);
    }
    win_show(ic.countersWindow);
    return true;
}

// ---------------------------------------------------------------------------
// Copying one block
// ---------------------------------------------------------------------------

// The copy buffer: a block image of the fail-safe header and the largest
// body, 36 + 8192 bytes, and pieces of the rest of the file.
constexpr size_t kFileHeaderBytes = 32;
constexpr size_t kStandardHeaderBytes = 28;
constexpr size_t kFailSafeHeaderBytes = 36;
constexpr size_t kCopyPiece = 8192;
constexpr size_t kImageBufferBytes = kFailSafeHeaderBytes + kCopyPiece;
constexpr uint16_t kLongestBody = 2048;  // 4-byte units behind the standard header
// Results of copyBlockImage that skip the block and let the import go on.
constexpr uint16_t kSkipBlock = 0xFFFF;


uint16_t wordOf(const uint8_t* bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::vector<uint16_t> wordsOf(const uint8_t* bytes, size_t count) {
    std::vector<uint16_t> words(count / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = wordOf(bytes, 2 * i);
    return words;
}

// The source image as it lies in its file, tested by its own kind: its
// magic word and flags, and the CRC of a fail-safe image or the word sum
// of a standard program block.  0, or the message that refuses it.
uint16_t checkSourceImage(const uint8_t* image, size_t bytes, bool failSafe) {
    const ProgramKindScope scope(failSafe ? kFailSafeProgram : kStandardProgram);
    std::vector<uint16_t> words = wordsOf(image, bytes);
    if (checkBlockMagic(words.data(), words.size()) != 0) return msg::kNotABlockFile;
    if (!failSafe && blockKindOf(words.data()) == kKindData) return 0;
    if (isBlockCheckWrong(words.data(), words.size()) != 0) return msg::kWrongCheckWord;
    return 0;
}

// The import table entry and the counters for a block written with its
// structure errors.
void countImportedBlock(ImportContext& ic, uint16_t errors) {
    showNumber(ic, kBlockErrors, errors);
    if (errors != 0) {
        ic.errorSum = static_cast<uint16_t>(ic.errorSum + errors);
        ++ic.blocksWithErrors;
        showNumber(ic, kErrorSum, ic.errorSum);
        showNumber(ic, kBlocksWithErrors, ic.blocksWithErrors);
    } else {
        ++ic.blocksWithoutErrors;
        showNumber(ic, kBlocksWithoutErrors, ic.blocksWithoutErrors);
    }
    const int index = blockTableIndex(ic.identity);
    if (index >= 0) ic.backups.table[index] = errors;
}

void keepSourceTimes(const char* target, const FileStatus& times) {
    setFileTime(target, times.writeTime, times.accessTime);
}

// Copies a comment file or comment index whole, the target replaced whole;
// a missing source copies nothing, and a write-protected target is left.
void copyPlainFile(const std::string& source, const std::string& target) {
    std::vector<uint8_t> content;
    const std::string from = locatedFile(source);
    plat::FileEntry entry;
    if (!plat::fileStatus(from, entry) || !readFileStart(from, entry.size, content)) return;
    if (isWriteProtected(target.c_str())) return;
    if (plat::replaceFile(target, content) != 0) return;
    FileStatus times;
    if (getFileStatus(from.c_str(), times) == 0) keepSourceTimes(target.c_str(), times);
}

// Reads and checks the source's block file, converts its image, then backs
// the target block up (replace) and writes the target's block file whole.
// 0 written; kSkipBlock the block was not written and the import goes on;
// 1 the source cannot be opened; or an error message number.
uint16_t copyBlockImage(ImportContext& ic, const std::string& source, const std::string& target,
                        bool replace, uint8_t* buffer) {
    const std::string from = locatedFile(source);
    plat::OpenFile file(plat::fileOpen(from, plat::kOpenRead));
    if (!file.isOpen()) return 1;
    FileStatus times;
    getFileStatus(from.c_str(), times);

    // The file header and the standard part of the block header.
    uint8_t head[kFileHeaderBytes + kStandardHeaderBytes];
    if (!plat::readExactly(file.handle(), head, sizeof head)) return msg::kFileDamaged;
    const uint8_t* header = head + kFileHeaderBytes;
    const uint16_t word2 = wordOf(header, 4);
    const uint16_t word9 = wordOf(header, 18);
    const bool sourceFailSafe = (word2 & 0xC0) == 0x80;
    const uint16_t sourceHeaderUnits = sourceFailSafe ? 9 : 7;
    if (word9 < sourceHeaderUnits || word9 - 7 > kLongestBody) return msg::kFileDamaged;

    // The source image whole, as it lies in the file.
    const size_t body = 4 * static_cast<size_t>(word9 - 7);
    std::memcpy(buffer, header, kStandardHeaderBytes);
    if (!plat::readExactly(file.handle(), buffer + kStandardHeaderBytes, body)) return msg::kFileDamaged;
    const size_t sourceBytes = kStandardHeaderBytes + body;
    if (const uint16_t refused = checkSourceImage(buffer, sourceBytes, sourceFailSafe)) {
        showMessage(kMsgLine, refused, ic.blockName);
        return kSkipBlock;
    }

    // The image in the program kind: a standard image gets the room of the
    // fail-safe extension behind its header, a fail-safe one loses it.
    const bool targetFailSafe = g_programKind == kFailSafeProgram;
    uint16_t conversion = 0;
    size_t imageBytes = sourceBytes;
    if (targetFailSafe && !sourceFailSafe) {
        std::memmove(buffer + kFailSafeHeaderBytes, buffer + kStandardHeaderBytes, body);
        std::memset(buffer + kStandardHeaderBytes, 0, kFailSafeHeaderBytes - kStandardHeaderBytes);
        imageBytes = kFailSafeHeaderBytes + body;
        conversion = 2;
    } else if (!targetFailSafe && sourceFailSafe) {
        std::memmove(buffer + kStandardHeaderBytes, buffer + kFailSafeHeaderBytes,
                     body - (kFailSafeHeaderBytes - kStandardHeaderBytes));
        imageBytes = sourceBytes - (kFailSafeHeaderBytes - kStandardHeaderBytes);
        conversion = 3;
    }
    std::vector<uint16_t> words = wordsOf(buffer, kImageBufferBytes);
    const uint16_t converted = convertBlockKind(words.data(), words.size(), conversion);
    if (converted == 4) return msg::kFileDamaged;
    if (converted != 0) {
        showMessage(kMsgLine, msg::kBlockNotConvertible, ic.blockName);
        return kSkipBlock;
    }

    // The rest of the source file: the statement texts.
    std::vector<uint8_t> content(kFileHeaderBytes);
    {
        char fileHeader[kFileHeaderSize];
        formatFileHeader(nullptr, *ic.session, fileHeader);
        // The stamp is the block's comment key counter, header word 8.
        const uint16_t word8 = words[8];
        if (word8 < 32768) {
            char stamp[6];
            std::snprintf(stamp, sizeof stamp, "%05u", static_cast<unsigned>(word8));
            std::memcpy(fileHeader + 27, stamp, 5);
        }
        std::memcpy(content.data(), fileHeader, kFileHeaderBytes);
    }
    for (size_t i = 0; i < imageBytes / 2; ++i) {
        content.push_back(static_cast<uint8_t>(words[i] & 0xFF));
        content.push_back(static_cast<uint8_t>(words[i] >> 8));
    }
    for (;;) {
        const int read = plat::fileRead(file.handle(), buffer, kCopyPiece);
        if (read < 0) return msg::kFileDamaged;
        content.insert(content.end(), buffer, buffer + read);
        if (static_cast<size_t>(read) < kCopyPiece) break;
    }
    file.close();

    // Now the target: the old block's files into their deleted form, then
    // the new block file written whole.  A write-protected block file is
    // not replaced.
    if (isWriteProtected(locatedFile(target).c_str())) return msg::kFileNotWritten;
    if (replace) {
        std::strcpy(ic.backups.blockName, ic.blockName);
        if (renameBlockFiles(ic.backups, kRenameToDeleted) != 0) {
            renameBlockFiles(ic.backups, 0);
            return msg::kFileNotWritten;
        }
    }
    if (plat::replaceFile(target, content) != 0) {
        if (replace) renameBlockFiles(ic.backups, 0);
        return msg::kFileNotWritten;
    }
    keepSourceTimes(target.c_str(), times);

    std::vector<Statement> units(imageBytes / 4);
    for (size_t u = 0; u < units.size(); ++u) units[u] = Statement{words[2 * u], words[2 * u + 1]};
    countImportedBlock(ic, countBlockErrors(units));
    return 0;
}

// The path of a file of the block in a project.
std::string blockPathIn(const SessionRecord& session, const char* name, const char* extension) {
    char path[kPathBufferSize] = {};
    if (!blockFilePath(session, path, name)) return std::string();
    std::string text = path;
    if (text.size() >= 3) text.replace(text.size() - 3, 3, extension);
    return text;
}

// ---------------------------------------------------------------------------
// The list of imported blocks
// ---------------------------------------------------------------------------

constexpr uint16_t kImportedListContext = 9;
constexpr uint16_t kAllKeys = 0x3FF;

// The imported blocks with their error counts; F7 edits one.  0, or the
// hotkey that ended the list.
uint16_t showImportedBlocks(EditorTables& tables, ImportContext& ic) {
    const std::vector<int> entries = filledTableEntries(ic.backups.table);
    BlockTableList list;
    list.softKeyContext = kImportedListContext;
    list.softKeys = kAllKeys;
    list.title = "Block :  error:  ";
    list.lines = static_cast<int>(entries.size());
    list.lineColumn = 2;
    list.lineText = [&ic](int entry, const char* name) {
        char line[21];
        std::snprintf(line, sizeof line, "   %-5s        %4u", name,
                      static_cast<unsigned>(ic.backups.table[entry] % 10000));
        return std::string(line);
    };
    list.actionKey = kKeyF7;
    list.act = [&tables, &ic](ListView& view, int entry, uint16_t& result) {
        SessionRecord& session = *ic.session;
        // A block changed in the editor is saved or given up before the
        // next takes its place; Esc stays in the list.
        if (isBlockModified() != 0) {
            const int16_t answer = confirmSaveChanges(*ic.context, session, kAskSaveBlock);
            if (isHotkey(static_cast<uint16_t>(answer))) {
                result = static_cast<uint16_t>(answer);
                return false;
            }
            if (answer != 1) return true;
        }
        formatBlockName(blockTableIdentity(entry), session.lastBlockName);
        if (transferBlockFile(kTransferBlock, *ic.context, session, session.lastBlockName) != 1) return false;
        ic.context->currentStatement = 0;
        const uint16_t edited = edit(tables, nullptr, *ic.context, session, 0, 0, 0);
        if (isHotkey(edited)) {
            result = edited;
            return false;
        }
        redrawListView(0, view);
        return true;
    };
    return showBlockTableList(entries, list);
}

// ---------------------------------------------------------------------------
// The steps of an import
// ---------------------------------------------------------------------------

// Lets the user choose the source project: 1 chosen and accepted, 0 the
// import stops (Esc, a failure), or a hotkey.
uint16_t chooseSource(ImportContext& ic) {
    SessionRecord& session = *ic.session;
    for (;;) {
        const uint16_t chosen = selectProject(session.rememberedProjectPath, ic.context, &session,
                                              0x3D1);
        if (isHotkey(chosen)) return chosen;
        if (chosen != kChosen) return 0;
        // The open project is refused however its path is written: a
        // trailing '/' or a link to it would make the source's files the
        // target's own.
        std::error_code error;
        if (std::filesystem::equivalent(plat::systemPath(session.rememberedProjectPath),
                                        plat::systemPath(ic.targetPath), error)) {
            showMessage(kMsgLine, msg::kProjectAlreadyOpen);
            continue;
        }
        // The opening tests the source; the open project stays what it was.
        const uint16_t keptState = g_projectState;
        const uint16_t opened = openProject(0x1E, *ic.context, session, session.rememberedProjectPath);
        g_projectState = keptState;
        if (opened == kProjectOpened) return 1;
    }
}

// Undoes the import: every imported block removed and its backup, if any,
// renamed back.
void undoImport(ImportContext& ic) {
    for (int entry : filledTableEntries(ic.backups.table)) {
        formatBlockName(blockTableIdentity(entry), ic.backups.blockName);
        showBlockName(ic, ic.backups.blockName);
        renameBlockFiles(ic.backups, kRestoreRemovesNew);
    }
}

// A block with every block it calls.
int16_t importWithCalled(ImportContext& ic, uint16_t typeWord) {
    const uint16_t loaded = selectAndLoadBlock(*ic.context, *ic.session,
                                               static_cast<uint16_t>(typeWord | kTransferNoCheckWord),
                                               ic.blockList);
    if (isHotkey(loaded)) {
        ic.pendingHotkey = loaded;
        return kStopped;
    }
    if (loaded != 1) return kStopped;
    std::fill(std::begin(ic.blockList), std::end(ic.blockList), kBlockListEnd);
    uint16_t flags = kCollectWithoutCheckWord;
    const int16_t collected = collectInternalBlocks(ic.backups.table, *ic.context, *ic.session, flags);
    if (isHotkey(static_cast<uint16_t>(collected))) ic.pendingHotkey = static_cast<uint16_t>(collected);
    if (collected != 1) {
        std::fill(std::begin(ic.backups.table), std::end(ic.backups.table), kBlockTableEmpty);
        return kStopped;
    }
    int16_t result = 0;
    for (int type = 0; type < kBlockTableTypes && result == 0; ++type) {
        int count = 0;
        for (int number = 0; number < 256; ++number) {
            uint16_t& entry = ic.backups.table[number * kBlockTableTypes + type];
            if (entry != kBlockTableEmpty && (entry & kBlockUnreadable) == 0)
                ic.blockList[count++] = static_cast<uint16_t>(kTypeBits[type] | (entry & 0xFF));
            entry = kBlockTableEmpty;
        }
        ic.blockList[count] = kBlockListEnd;
        for (int i = 0; i < count && result == 0; ++i) {
            ic.identity = ic.blockList[i];
            result = importOneBlock(ic);
        }
    }
    if (flags & 0xFF) showMessage(kMsgLine, msg::kProtectedBlocksNotFollowed);
    return result;
}

int16_t importChosen(ImportContext& ic, uint16_t typeWord) {
    uint16_t number = 0;
    const uint16_t chosen = selectBlocks(*ic.session, typeWord, ic.blockList, number);
    if (isHotkey(chosen)) {
        ic.pendingHotkey = chosen;
        return kStopped;
    }
    ic.selectionResult = static_cast<int16_t>(chosen);
    switch (chosen) {
        case kSelectionOne:
            ic.identity = static_cast<uint16_t>((typeWord & 0xFF) << 8 | (number & 0xFF));
            return importOneBlock(ic);
        case kSelectionSeveral: return importBlocksOfList(ic, typeWord);
        case kSelectionLeft: return 0;
        default: return kStopped;  // the selection has said why
    }
}

int16_t importHeaderFooter(ImportContext& ic, const char* extension) {
    char source[kPathBufferSize] = {};
    char target[kPathBufferSize] = {};
    if (projectNamedFilePath(*ic.session, source, extension) == kNoProjectName ||
        projectNamedFilePath(ic.targetSession, target, extension) == kNoProjectName ||
        source[0] == '\0' || target[0] == '\0' || copyFile(target, source) != 0)
        showMessage(kMsgLine, msg::kHeaderFooterNotCopied);
    return 0;
}

uint16_t runImport(EditorTables& tables, ImportContext& ic, uint16_t code) {
    BlockContext& context = *ic.context;
    SessionRecord& session = *ic.session;
    const int16_t saved = confirmSaveChanges(context, session, kAskSaveBlock);
    if (saved != 1) return static_cast<uint16_t>(saved);
    win_cursorOff();
    udelall(ic.backups);

    ImportMode mode = ImportMode::None;
    uint16_t typeWord = 0;
    for (const ImportCommand& c : kCommands)
        if (c.code == code) {
            mode = c.mode;
            typeWord = c.typeWord;
        }
    if (mode == ImportMode::None) return 0;
    buildTargetDirectory(ic);

    const uint16_t chosen = chooseSource(ic);
    if (chosen != 1) return isHotkey(chosen) ? chosen : 0;

    if (mode != ImportMode::Header && mode != ImportMode::Footer &&
        !openCounters(ic, mode == ImportMode::AllocationTable)) {
        showMessage(kMsgTemporaryPrompt, 0);
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }

    // The session on the source while the blocks are copied.
    char* const targetBuffer = session.projectPath;
    std::snprintf(ic.sourcePath, sizeof ic.sourcePath, "%s", session.rememberedProjectPath);
    session.projectPath = ic.sourcePath;

    int16_t result = 0;
    {
        // The source's and the target's folders are read once for the copy.
        plat::FolderListingScope listing;
        switch (mode) {
            case ImportMode::AllBlocks:
                for (uint16_t type : kAllTypesOrder)
                    if (result == 0) result = importBlocksOfList(ic, type);
                break;
            case ImportMode::OneType: result = importBlocksOfList(ic, typeWord); break;
            case ImportMode::Chosen: result = importChosen(ic, typeWord); break;
            case ImportMode::WithCalled: result = importWithCalled(ic, typeWord); break;
            case ImportMode::AllocationTable: result = mergeAllocationTable(tables, ic); break;
            case ImportMode::Header: result = importHeaderFooter(ic, "KPF"); break;
            case ImportMode::Footer: result = importHeaderFooter(ic, "FUS"); break;
            case ImportMode::None: break;
        }
    }
    if (isHotkey(static_cast<uint16_t>(result))) {
        ic.pendingHotkey = static_cast<uint16_t>(result);
        result = kStopped;
    }
    // The end works on the target again.
    session.projectPath = targetBuffer;

    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = help::kImportEnd;
    const int total = ic.blocksWithErrors + ic.blocksWithoutErrors;
    if (result > 32) result = kCopyFailed;
    if (result != kStopped && result != kCopyFailed && ic.pendingHotkey == 0) {
        if (isBlockMode(mode) && total == 0) {
            showMessage(kMsgLine, msg::kNoBlockFound);
        } else if (ic.errorSum != 0 &&
                   showMessage(kMsgQuestionYes, msg::kShowBlockListQuestion) == kAnswerYes) {
            ic.pendingHotkey = showImportedBlocks(tables, ic);
        }
    }
    if (result == 0 && isBlockMode(mode)) {
        if (total != 0) {
            const uint16_t answer = showMessage(ic.errorSum != 0 ? kMsgQuestionYesEsc : kMsgQuestionNoEsc,
                                                msg::kUndoImportQuestion);
            if (answer == kAnswerYes) result = kUndoImport;
            else if (isHotkey(answer)) ic.pendingHotkey = answer;
        }
        if (result != kUndoImport) {
            if (total != 0 && g_programKind == kFailSafeProgram && getLinkedProgramState() == 1)
                setLinkedProgramState(0);
            udelall(ic.backups);
        }
    }
    if (result == kUndoImport) undoImport(ic);
    g_currentHelpNumber = savedHelp;

    if (ic.countersWindow >= 0) win_close(ic.countersWindow);
    ic.countersWindow = -1;
    // A block edited from the list and kept changed stays named for the
    // save question.
    if (isBlockModified() == 0) session.lastBlockName[0] = '\0';
    if (ic.pendingHotkey != 0) return ic.pendingHotkey;
    return ic.errorSum != 0 ? 1 : 0;
}

}  // namespace

uint16_t buildTargetDirectory(ImportContext& ic) {
    ic.targetCount = 0;
    char pattern[kPathBufferSize] = {};
    if (!projectFilePath(ic.targetSession, pattern, "?B???.BIN")) return 0;
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool found = search.first(pattern, entry); found && ic.targetCount < kMaxTargetBlocks;
         found = search.next(entry)) {
        if (entry.attributes & plat::kAttrDirectory) continue;
        const std::string stem = entry.name.substr(0, entry.name.find('.'));
        const uint16_t identity = parseBlockName(stem.c_str());
        if (identity != 0) ic.targetBlocks[ic.targetCount++] = identity;
    }
    std::sort(ic.targetBlocks, ic.targetBlocks + ic.targetCount);
    return 0;
}

int16_t findTargetBlock(const ImportContext& ic) {
    const uint16_t* end = ic.targetBlocks + ic.targetCount;
    const uint16_t* found = std::lower_bound(ic.targetBlocks, end, ic.identity);
    if (found == end || *found != ic.identity) return 0;
    return static_cast<int16_t>(found - ic.targetBlocks + 1);
}

int16_t checkImportAbort(ImportContext& ic, uint16_t occasion, uint16_t blocksSoFar) {
    if (occasion != 2) {
        const uint16_t key = pollKey();
        const bool hotkey = isHotkey(key);
        if (key != kKeyEsc && !hotkey) return 0;
        if (showMessage(kMsgQuestionYes, msg::kStopQuestion) != kAnswerYes) return 0;
        if (hotkey) ic.pendingHotkey = key;
    } else if (showMessage(kMsgQuestionYes, msg::kStopQuestion) != kAnswerYes) {
        return 0;
    }
    showMessage(kMsgTemporaryPrompt, 0);
    if (occasion == 0 || blocksSoFar == 0) return kStopped;
    const uint16_t answer = showMessage(kMsgQuestionYesEsc, msg::kUndoImportQuestion);
    switch (answer) {
        case kAnswerYes: return kUndoImport;
        case kAnswerNo: return kKeepImport;
        case kAnswerEsc: return kStopped;
        default:
            ic.pendingHotkey = answer;
            return kStopped;
    }
}

int16_t copyBlockFiles(ImportContext& ic, bool replace) {
    auto* buffer = static_cast<uint8_t*>(plat::allocateZeroed(kImageBufferBytes));
    if (buffer == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory, ic.blockName);
        return 1;
    }
    const std::string source = blockPathIn(*ic.session, ic.blockName, "BIN");
    const std::string target = blockPathIn(ic.targetSession, ic.blockName, "BIN");
    uint16_t error = 1;
    if (!source.empty() && !target.empty()) error = copyBlockImage(ic, source, target, replace, buffer);
    plat::freeMemory(buffer);
    if (error == kSkipBlock) return 0;
    if (error == 1) return 1;
    if (error != 0) {
        showMessage(kMsgLine, error, ic.blockName);
        return 1;
    }
    for (const char* extension : {"KOM", "IND"})
        copyPlainFile(blockPathIn(*ic.session, ic.blockName, extension),
                      blockPathIn(ic.targetSession, ic.blockName, extension));
    return 0;
}

int16_t importOneBlock(ImportContext& ic) {
    formatBlockName(ic.identity, ic.blockName);
    showBlockName(ic, ic.blockName);
    const auto total = static_cast<uint16_t>(ic.blocksWithErrors + ic.blocksWithoutErrors);
    const bool exists = findTargetBlock(ic) != 0;
    if (exists && (ic.replaceFlags & 0x02) == 0) {
        if (showMessage(kMsgQuestionYes, msg::kReplaceBlockQuestion, ic.blockName) != kAnswerYes)
            return checkImportAbort(ic, 2, total);
        ic.replaceFlags |= 0x01;
        if (ic.selectionResult != kSelectionOne &&
            showMessage(kMsgQuestionYes, msg::kReplaceAllQuestion) == kAnswerYes)
            ic.replaceFlags |= 0x02;
    }
    if (copyBlockFiles(ic, exists) != 0) return kCopyFailed;
    return checkImportAbort(ic, 1, static_cast<uint16_t>(ic.blocksWithErrors + ic.blocksWithoutErrors));
}

int16_t importBlocksOfList(ImportContext& ic, uint16_t typeWord) {
    const auto typeCode = static_cast<uint16_t>(typeWord & 0xFF);
    if ((typeWord & kSelectMultiple) == 0 && !collectBlockList(*ic.session, ic.blockList, typeCode))
        return 0;
    for (int i = 0; i < kBlockListSlots && ic.blockList[i] != kBlockListEnd; ++i) {
        ic.blockList[i] = static_cast<uint16_t>(typeCode << 8 | (ic.blockList[i] & 0xFF));
        ic.identity = ic.blockList[i];
        if (const int16_t result = importOneBlock(ic)) return result;
    }
    return 0;
}

uint16_t import(EditorTables& tables, BlockContext& context, SessionRecord& session,
                CommandWords& words) {
    void* memory = plat::allocateZeroed(sizeof(ImportContext));
    if (memory == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 3;
    }
    auto* ic = new (memory) ImportContext;
    ic->session = &session;
    ic->context = &context;
    std::snprintf(ic->targetPath, sizeof ic->targetPath, "%s", session.projectPath);
    ic->targetSession = session;
    ic->targetSession.projectPath = ic->targetPath;
    ic->backups.session = &ic->targetSession;
    ic->backups.context = &context;
    ic->backups.unit = "import";
    std::fill(std::begin(ic->backups.table), std::end(ic->backups.table), kBlockTableEmpty);
    const uint16_t result = runImport(tables, *ic, words.word[0]);
    ic->~ImportContext();
    plat::freeMemory(memory);
    return result;
}
