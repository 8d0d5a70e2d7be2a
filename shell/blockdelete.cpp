// Block deletion from the project pull-down: all blocks, all of one type,
// the chosen ones, or a block with every block it calls.  The files are
// renamed to their deleted form, so that the whole deletion, or one block
// from the list of deleted blocks, can be undone until it is confirmed;
// the deleted forms are purged at the start of the next deletion or import
// and at the end of a confirmed one.
#include "shell/blockdelete.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "ui/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kDoubleFrame = 2;

// Internal results of a deletion besides a hotkey.
constexpr uint16_t kDeletionFailed = 1;
constexpr uint16_t kSelectionEsc = 3;
constexpr uint16_t kUndoAll = 16;
constexpr uint16_t kKeepDeleted = 20;
constexpr uint16_t kStopped = 24;

// The type bits of the identities in table order: OB, FB, PB, SB, DB.
constexpr uint16_t kTypeBits[kBlockTableTypes] = {kBlockOB, kBlockFB, kBlockPB, kBlockSB, kBlockDB};

// The type words of the command codes 240-249 and 280-284.
struct DeleteCommand {
    uint16_t code;
    uint16_t typeWord;
};
constexpr DeleteCommand kCommands[] = {
    {241, 0x1080}, {242, 0x1020}, {243, 0x1040}, {244, 0x1010}, {245, 0x1008},
    {246, 0x80},   {247, 0x20},   {248, 0x40},   {249, 0x10},   {280, 0x08},
    {281, 0x80},   {282, 0x20},   {283, 0x40},   {284, 0x10},
};
// The order in which "all blocks" goes through the types.
constexpr uint16_t kAllTypesOrder[] = {0x80, 0x20, 0x40, 0x10, 0x08};

void internalError(const DeleteContext& dc, const char* function) {
    const std::string where = std::string(dc.unit) + ": " + function;
    showMessage(kMsgLine, msg::kInternalError, where.c_str());
}

// The path with its last three characters replaced by the text.
void replaceExtension(char* path, const char* extension) {
    const size_t length = std::strlen(path);
    std::memcpy(path + length - 3, extension, 3);
}

bool isHotkey(uint16_t result) { return mainMenuHotkey(static_cast<int16_t>(result)) != 0; }

// Polls the keyboard between two blocks: Esc or a main-menu hotkey asks
// whether to stop, and a stop asks whether to undo what was deleted so far.
// 0 go on; 16 undo, 20 keep, 24 stop; or a hotkey that answered.
uint16_t checkDeletionAbort() {
    const uint16_t key = pollKey();
    if (key != kKeyEsc && !isHotkey(key)) return 0;
    if (showMessage(kMsgQuestionYes, msg::kStopQuestion) != kAnswerYes) return 0;
    const uint16_t answer = showMessage(kMsgQuestionYesEsc, msg::kUndoBlockDeletionQuestion);
    switch (answer) {
        case kAnswerYes: return kUndoAll;
        case kAnswerNo: return kKeepDeleted;
        case kAnswerEsc: return kStopped;
        default: return answer;
    }
}

// Deletes one block: 0 go on, 1 its block file could not be renamed (the
// user is told which block stopped the deletion), or the result of the
// stop question.
uint16_t deleteOneBlock(DeleteContext& dc, uint16_t identity) {
    setDeletedMark(dc, identity, 2);
    if (renameBlockFiles(dc, kRenameToDeleted) != 0) {
        showMessage(kMsgLine, msg::kBlockNotDeleted, dc.blockName);
        return kDeletionFailed;
    }
    ++dc.deletedCount;
    *dc.lastEntry = 1;
    return checkDeletionAbort();
}

// Deletes the blocks of a list (numbers of one type, ended by
// kBlockListEnd) while the result is 0.
uint16_t deleteListed(DeleteContext& dc, const uint16_t* list, uint16_t typeCode) {
    uint16_t result = 0;
    for (int i = 0; i < kBlockListSlots && list[i] != kBlockListEnd && result == 0; ++i)
        result = deleteOneBlock(dc, static_cast<uint16_t>(typeCode << 8 | (list[i] & 0xFF)));
    return result;
}

uint16_t deleteAllOfType(DeleteContext& dc, uint16_t typeCode) {
    if (!collectBlockList(*dc.session, dc.blockList, typeCode)) return 0;
    return deleteListed(dc, dc.blockList, typeCode);
}

// The blocks of the call tree in the table, type by type and by number;
// the entries of blocks that could not be read are skipped.
uint16_t deleteCallTree(DeleteContext& dc) {
    std::vector<uint16_t> identities;
    for (int type = 0; type < kBlockTableTypes; ++type)
        for (int number = 0; number < 256; ++number) {
            uint16_t& entry = dc.table[number * kBlockTableTypes + type];
            if (entry == kBlockTableEmpty) continue;
            if ((entry & kBlockUnreadable) == 0)
                identities.push_back(static_cast<uint16_t>(kTypeBits[type] | number));
            entry = kBlockTableEmpty;
        }
    uint16_t result = 0;
    for (size_t i = 0; i < identities.size() && result == 0; ++i)
        result = deleteOneBlock(dc, identities[i]);
    return result;
}

// ---------------------------------------------------------------------------
// The list of deleted blocks
// ---------------------------------------------------------------------------

constexpr uint16_t kDeletedListContext = 40;
constexpr uint16_t kDeletedListKeys = 0x280;  // F1 and F3

// Shows the deleted blocks; F3 restores the one under the cursor.  0, or
// the hotkey that left the list.
uint16_t showDeletedBlocks(DeleteContext& dc) {
    BlockTableList list;
    list.softKeyContext = kDeletedListContext;
    list.softKeys = kDeletedListKeys;
    list.title = "Block :";
    list.lines = dc.deletedCount;
    list.lineColumn = 1;
    list.lineText = [&dc](int entry, const char* name) {
        char line[27];
        std::snprintf(line, sizeof line, "    %-5s%7s%4u      ", name, "",
                      static_cast<unsigned>(dc.table[entry] % 10000));
        return std::string(line);
    };
    list.actionKey = kKeyF3;
    list.act = [&dc](ListView& view, int entry, uint16_t&) {
        const uint16_t old = setDeletedMark(dc, blockTableIdentity(entry), 0);
        if (old == 1 || old == 2) renameBlockFiles(dc, 0);
        if (old == 1 && dc.deletedCount > 0) --dc.deletedCount;
        view.draw(view, kListCursorLine);
        return true;
    };
    return showBlockTableList(filledTableEntries(dc.table), list);
}

// Renames back every block the table holds as deleted or failed.
void undoDeletion(DeleteContext& dc) {
    for (int entry : filledTableEntries(dc.table)) {
        if (dc.table[entry] == 0) continue;  // restored from the list already
        formatBlockName(blockTableIdentity(entry), dc.blockName);
        renameBlockFiles(dc, 0);
    }
}

// The block in the editor after a deletion: the name that outlives the
// deletion is the editor's own again (a selection names the blocks it
// chooses).  A block whose file the deletion took away goes from the
// editor with its name, as a block that cannot be read leaves it.
class EditorBlockAfterDeletion {
public:
    EditorBlockAfterDeletion(BlockContext& context, SessionRecord& session)
        : context_(context), session_(session), name_(session) {
        noteFile();
    }
    ~EditorBlockAfterDeletion() {
        name_.restore();
        if (hadFile_ && projectBlockFileExists(session_, name_.name().c_str()) == 0) {
            clearBlockContext(context_);
            session_.lastBlockName[0] = '\0';
        }
    }
    EditorBlockAfterDeletion(const EditorBlockAfterDeletion&) = delete;
    EditorBlockAfterDeletion& operator=(const EditorBlockAfterDeletion&) = delete;
    // The deletion read blocks into the editor: what the name says now is
    // the editor's block.
    void keep() {
        name_.keep();
        noteFile();
    }

private:
    void noteFile() {
        hadFile_ = !name_.name().empty() && projectBlockFileExists(session_, name_.name().c_str()) != 0;
    }
    BlockContext& context_;
    SessionRecord& session_;
    BlockNameKeeper name_;
    bool hadFile_ = false;
};

// The deletion itself, once the work buffer is there.
uint16_t runDeletion(DeleteContext& dc, uint16_t code) {
    BlockContext& context = *dc.context;
    SessionRecord& session = *dc.session;
    const int16_t saved = confirmSaveChanges(context, session, kAskSaveBlock);
    if (saved != 1) return static_cast<uint16_t>(saved);
    EditorBlockAfterDeletion editorBlock(context, session);
    win_cursorOff();
    udelall(dc);

    uint16_t typeWord = 0;
    for (const DeleteCommand& c : kCommands)
        if (c.code == code) typeWord = c.typeWord;
    const auto typeCode = static_cast<uint16_t>(typeWord & 0xFF);

    uint16_t result = 0;
    bool nothingToSay = false;  // the selection has said why nothing was deleted
    if (code == 240) {
        for (uint16_t type : kAllTypesOrder)
            if (result == 0) result = deleteAllOfType(dc, type);
    } else if ((code >= 246 && code <= 249) || code == 280) {
        result = deleteAllOfType(dc, typeCode);
    } else if (code >= 241 && code <= 245) {
        uint16_t number = 0;
        const uint16_t chosen = selectBlocks(session, typeWord, dc.blockList, number);
        if (chosen == kSelectionOne)
            result = deleteOneBlock(dc, static_cast<uint16_t>(typeCode << 8 | (number & 0xFF)));
        else if (chosen == kSelectionSeveral)
            result = deleteListed(dc, dc.blockList, typeCode);
        else if (chosen == kSelectionLeft)
            result = kSelectionEsc;
        else if (chosen == kSelectionNone)
            nothingToSay = true;
        else
            return chosen;
    } else if (code >= 281 && code <= 284) {
        const uint16_t loaded =
            selectAndLoadBlock(context, session, static_cast<uint16_t>(typeWord | kTransferNoCheckWord),
                               dc.blockList);
        // The chosen block, or nothing after a failed read, is in the
        // editor now; the collection reads the blocks it calls there.
        editorBlock.keep();
        if (isHotkey(loaded)) return loaded;
        if (loaded != 1) {
            result = kSelectionEsc;
        } else {
            uint16_t flags = 0;
            const int16_t collected = collectInternalBlocks(dc.table, context, session, flags);
            editorBlock.keep();
            if (isHotkey(static_cast<uint16_t>(collected))) return static_cast<uint16_t>(collected);
            if (collected == 0) {
                std::fill(std::begin(dc.table), std::end(dc.table), kBlockTableEmpty);
                result = kStopped;
            } else {
                result = deleteCallTree(dc);
            }
        }
    } else {
        return 0;
    }

    if (dc.deletedCount == 0 && result == 0 && !nothingToSay) showMessage(kMsgLine, msg::kNoBlockFound);
    if (dc.deletedCount > 0 && result != kDeletionFailed && !isHotkey(result) && result != kStopped &&
        result != kSelectionEsc) {
        if (showMessage(kMsgQuestionYes, msg::kShowBlockListQuestion) == kAnswerYes) {
            const uint16_t left = showDeletedBlocks(dc);
            if (left != 0) result = left;
        }
    }
    if (result == 0) {
        uint16_t answer = kAnswerNo;
        if (dc.deletedCount > 0) answer = showMessage(kMsgQuestionNoEsc, msg::kUndoBlockDeletionQuestion);
        if (answer == kAnswerYes) {
            result = kUndoAll;
        } else {
            if (g_programKind == kFailSafeProgram && getLinkedProgramState() == 1)
                setLinkedProgramState(0);
            udelall(dc);
            if (isHotkey(answer)) result = answer;
        }
    }
    if (result == kUndoAll) undoDeletion(dc);
    return isHotkey(result) ? result : 0;
}

}  // namespace

int blockTableIndex(uint16_t identity) {
    for (int type = 0; type < kBlockTableTypes; ++type)
        if ((identity & 0xFF00) == kTypeBits[type]) return (identity & 0xFF) * kBlockTableTypes + type;
    return -1;
}

uint16_t blockTableIdentity(int index) {
    return static_cast<uint16_t>(kTypeBits[index % kBlockTableTypes] | (index / kBlockTableTypes));
}

uint16_t urename1(DeleteContext& dc, uint16_t flags, const char* extension) {
    if (std::strlen(dc.filePath) < 3) {
        internalError(dc, "urename1");
        return kRenameRemoveFailed | kRenameFailed;
    }
    replaceExtension(dc.filePath, extension);
    // The file under its name on the disk, in whatever case, and its
    // deleted form beside it.
    const std::string file = locatedFile(dc.filePath);
    std::snprintf(dc.deletedPath, sizeof dc.deletedPath, "%s", file.c_str());
    const size_t length = std::strlen(dc.deletedPath);
    if (length < 3) {
        internalError(dc, "urename1");
        return kRenameRemoveFailed | kRenameFailed;
    }
    dc.deletedPath[length - 1] = dc.deletedPath[length - 2];
    dc.deletedPath[length - 2] = dc.deletedPath[length - 3];
    dc.deletedPath[length - 3] = '_';
    const std::string deleted = locatedFile(dc.deletedPath);

    uint16_t result = 0;
    if (flags & kRenameToDeleted) {
        if (!plat::fileDelete(deleted)) result |= kRenameRemoveFailed;
        if (!plat::fileRename(file, dc.deletedPath)) result |= kRenameFailed;
        return result;
    }
    if (!plat::fileExists(file)) result |= kRenameRemoveFailed;
    if (plat::fileExists(deleted)) {
        if (!plat::fileRenameReplacing(deleted, file)) result |= kRenameFailed;
        return result;
    }
    result |= kRenameFailed;
    if ((flags & kRestoreRemovesNew) && (result & kRenameRemoveFailed) == 0)
        plat::fileDelete(file);
    return result;
}

uint16_t renameBlockFiles(DeleteContext& dc, uint16_t flags) {
    dc.filePath[0] = '\0';
    blockFilePath(*dc.session, dc.filePath, dc.blockName);
    const uint16_t bin = urename1(dc, flags, "BIN");
    urename1(dc, flags, "KOM");
    urename1(dc, flags, "IND");
    return (bin & kRenameFailed) ? 1 : 0;
}

uint16_t udelall(DeleteContext& dc) {
    dc.purgePath[0] = '\0';
    // Without a project directory the pattern would name files of the
    // current directory: nothing is purged then.
    const char* project = dc.session->projectPath;
    if (project != nullptr && project[0] != '\0')
        projectFilePath(*dc.session, dc.purgePath, kDeletedFilePattern);
    if (std::strlen(dc.purgePath) < 9) {
        internalError(dc, "udelall");
        return 0;
    }
    const std::string pattern = dc.purgePath;
    const std::string directory = pattern.substr(0, pattern.rfind('/') + 1);
    std::vector<std::string> names;
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool found = search.first(pattern, entry); found; found = search.next(entry))
        if ((entry.attributes & plat::kAttrDirectory) == 0) names.push_back(entry.name);
    search.close();
    for (const std::string& name : names) plat::fileDelete(directory + name);
    return 0;
}

uint16_t setDeletedMark(DeleteContext& dc, uint16_t identity, uint16_t value) {
    dc.identity = identity;
    formatBlockName(identity, dc.blockName);
    const int index = blockTableIndex(identity);
    if (index < 0) {
        dc.lastEntry = nullptr;
        return kBlockTableEmpty;
    }
    dc.lastEntry = &dc.table[index];
    const uint16_t old = *dc.lastEntry;
    *dc.lastEntry = value;
    return old;
}

std::vector<int> filledTableEntries(const uint16_t* table) {
    std::vector<int> entries;
    for (int type = 0; type < kBlockTableTypes; ++type)
        for (int number = 0; number < 256; ++number)
            if (table[number * kBlockTableTypes + type] != kBlockTableEmpty)
                entries.push_back(number * kBlockTableTypes + type);
    return entries;
}

namespace {

// The window of a block table's list, beside the soft-key bar: 28 wide at
// column 40, row 2; 18 lines a page.
constexpr int16_t kListColumn = 40;
constexpr int16_t kListRow = 2;
constexpr int16_t kListWidth = 28;
constexpr int kListPage = 18;

void drawTableLine(const BlockTableList& list, const std::vector<int>& entries, ListView& view,
                   int16_t lineCode) {
    if (lineCode == kListClear) {
        win_writeText(view.window, 2, 0, kAttrWindow, list.title);
        return;
    }
    const int16_t index = lineCode == kListCursorLine ? view.cursor : lineCode;
    if (index < 0 || index < view.top || index >= view.itemCount) return;
    const int entry = entries[static_cast<size_t>(index)];
    char name[6];
    formatBlockName(blockTableIdentity(entry), name);
    const std::string line = list.lineText(entry, name);
    const auto row = static_cast<int16_t>(index - view.top + 1);
    const uint16_t attribute =
        lineCode == kListCursorLine ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
    win_writeText(view.window, list.lineColumn, row, attribute, line.c_str());
    if (lineCode == kListCursorLine) win_setCursor(view.window, 5, row);
}

}  // namespace

uint16_t showBlockTableList(const std::vector<int>& entries, const BlockTableList& list) {
    const int16_t foot = openFunctionKeyFoot(list.softKeyContext, list.softKeys);
    if (foot < 0) return 0;
    const auto height = static_cast<int16_t>(list.lines >= 16 ? 20 : list.lines + 3);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kDoubleFrame, g_colorEditorPassive, kListColumn,
                   kListRow, kListWidth, height)) {
        win_close(foot);
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    ListView view;
    view.window = static_cast<int16_t>(handle);
    view.itemCount = static_cast<int16_t>(entries.size());
    view.pageSize = kListPage;
    view.firstListRow = 1;
    view.draw = [&list, &entries](ListView& v, int16_t code) {
        drawTableLine(list, entries, v, code);
        return 1;
    };
    uint16_t result = 0;
    for (;;) {
        runListView(view);
        if (view.key == list.actionKey && view.itemCount > 0) {
            if (list.act(view, entries[static_cast<size_t>(view.cursor)], result)) continue;
            break;
        }
        if (view.key == kKeyEnter || view.key == kKeyEsc) {
            result = view.hotkeyCommand;
            break;
        }
    }
    win_close(view.window);
    win_close(foot);
    return result;
}

uint16_t deleteBlocks(EditorTables&, BlockContext& context, SessionRecord& session,
                      CommandWords& words) {
    void* memory = plat::allocateZeroed(sizeof(DeleteContext));
    if (memory == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    auto* dc = new (memory) DeleteContext;
    dc->session = &session;
    dc->context = &context;
    dc->unit = "delbs";
    std::fill(std::begin(dc->table), std::end(dc->table), kBlockTableEmpty);
    const uint16_t result = runDeletion(*dc, words.word[0]);
    dc->~DeleteContext();
    plat::freeMemory(memory);
    return result;
}
