// The merge of another project's allocation list into the open allocation
// table, entry by entry.  An operand that the target lacks is inserted with
// its tag and long text; an entry whose tag or long text differs from the
// target's is shown in a dialog where the user takes the source's, keeps
// the target's, edits the target table or stops.  The source list is read
// from its file in windows of 32 entries.
//
// The source list file (see alloclist.cpp), words low byte first:
//
//   offset        size  content
//   0               32  file header
//   32              28  list header, 14 words: word 2 0x86 in a fail-safe
//                       list, word 3 with 0x10 in a fail-safe list
//   60               6  counts: 21, n, long-text count (a fail-safe list
//                       may write each 4 higher: 25, n + 4, count + 4)
//   66              42  section table: 20 section starts and n
//   108             2n  operand words
//   108 + 2n        2n  long-text record of each entry, 0xFFFF none
//   108 + 4n       16n  tags, 16 bytes each
//   108 + 20n     rest  long texts, 41-byte records
//
// Every count and section start is checked before an entry is merged: a
// list that does not hold together merges nothing (message 322).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "platform/files.h"
#include "shell/filewords.h"
#include "shell/import.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kDoubleFrame = 2;
constexpr int64_t kListHeadBytes = 66;
constexpr int64_t kSectionTableOffset = 66;
constexpr int64_t kEntriesOffset = 108;
constexpr uint16_t kSectionCount = 21;
constexpr uint16_t kFailSafeCountRaise = 4;
constexpr uint16_t kFailSafeListFlags = 0x86;
constexpr uint16_t kFailSafeKindBit = 0x10;
constexpr int kTagBytes = 16;

// The merge states of one entry.
enum MergeState : int16_t {
    kNothingToDo = 0,
    kOtherTagFree = 1,      // the operand has another tag, the source tag is free
    kOtherTagTaken = 2,     // the operand has another tag, another entry has the source tag
    kLongTextDiffers = 3,
    kWriteLongText = 4,
    kTagTakenElsewhere = 5, // the operand is missing, another entry has the source tag
    kInsertRefused = 6,
    kMergeEnded = 7,
};

// Results of readSourceAllocationList.
constexpr int kListRead = 1;
constexpr int kNothingToMerge = 0;
constexpr int kListFailed = -1;

// Reads count bytes at the offset into the buffer, cleared first: a short
// read leaves zeros.  False only when the seek or the read fails.
bool readAt(int handle, int64_t offset, void* buffer, size_t count) {
    std::memset(buffer, 0, count);
    if (count == 0) return true;
    if (plat::fileSeek(handle, offset, 0) != offset) return false;
    return plat::fileRead(handle, buffer, count) >= 0;
}

void closeSourceList(ImportContext& ic) {
    if (ic.listFile >= 0) plat::fileClose(ic.listFile);
    ic.listFile = -1;
}

int failedRead(ImportContext& ic) {
    closeSourceList(ic);
    showMessage(kMsgLine, msg::kAllocationListDamaged);
    return kListFailed;
}

// The code word of a source section: its code bits, 0xFF for the sections
// 10 to 12 and 0 for section 19, which hold no operands.
uint16_t sectionCode(int16_t section) {
    static constexpr uint16_t kCodes[20] = {0x18, 0x20, 0x24, 0x28, 0x30, 0x34, 0x38, 0x40, 0x44, 0x48,
                                            0xFF, 0xFF, 0xFF, 0x64, 0x68, 0x70, 0x78, 0x80, 0x88, 0};
    return section >= 0 && section < 20 ? kCodes[section] : 0;
}

// The source entry being merged.
struct SourceEntry {
    Statement operand;
    char tag[kTagBytes] = {};
    char longText[kLongTextRecordSize] = {};
    bool hasLongText = false;
};

// ---------------------------------------------------------------------------
// The conflict dialog
// ---------------------------------------------------------------------------

constexpr int kLineLength = 79;
constexpr int kLineEnd = 76;

// The operand text of a code word and an operand word: the area of the
// code word with 0x400, padded to two characters, and the value.
std::string operandText(Statement operand) {
    operand.code = static_cast<uint16_t>(operand.code | 0x400);
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(operand, mnemonic, area, indirect, 0);
    const int16_t kind = operandKindFromText(area, 28);
    std::string text = area;
    if (text.size() == 1) text += ' ';
    std::string value;
    if (kind >= 0 && kind != kOperandKindUnfinished) formatOperand(&value, operand, kind, 28, nullptr);
    return text + value;
}

// An entry line: the operand text from character 6, the tag from 18, the
// long text from 35, blank-filled and ended after 76 characters.
std::string entryLine(Statement operand, const char* tag, const char* longText) {
    std::string line(kLineLength, ' ');
    auto place = [&line](size_t at, const std::string& text) {
        for (size_t i = 0; i < text.size() && at + i < line.size(); ++i) line[at + i] = text[i];
    };
    place(6, operandText(operand));
    place(18, std::string(tag, strnlen(tag, kTagBytes - 1)));
    place(35, std::string(longText, strnlen(longText, kLongTextRecordSize - 1)));
    line.resize(kLineEnd);
    return line;
}

// "Source:  " or "Target:  " and "../" with up to 8 characters of the
// project's name, the last component of its path.
std::string projectLine(const char* label, const char* path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.rfind('/') + 1).substr(0, 8);
    std::string line = std::string(label) + "../" + name;
    if (line.size() < 20) line.resize(20, ' ');
    return line;
}

}  // namespace

void drawConflictLine(int16_t state, int16_t window, int16_t column, int16_t row, const char* line) {
    const std::string text = line;
    const struct {
        size_t from, to;
        int16_t highlightedIn;
    } pieces[] = {{0, 5, -1}, {5, 17, kTagTakenElsewhere}, {17, 34, kOtherTagFree}, {34, text.size(), kLongTextDiffers}};
    for (const auto& piece : pieces) {
        if (piece.from >= text.size()) break;
        const std::string part = text.substr(piece.from, piece.to - piece.from);
        const uint16_t attribute =
            state == piece.highlightedIn ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
        win_writeText(window, static_cast<int16_t>(column + piece.from), row, attribute, part.c_str());
    }
}

namespace {

// The dialog for states 1, 2, 3 and 5: 0 the merge goes on, or 7.  The
// target entry is `entry`; F7 opens the table window at `browseAt`.
int16_t conflictDialog(EditorTables& tables, ImportContext& ic, int16_t state, const SourceEntry& source,
                       uint16_t entry, uint16_t browseAt, const char* targetLongText) {
    BlockContext& context = *ic.context;
    const int16_t foot = openFunctionKeyFoot(10, 0x25C);
    if (foot < 0) return kMergeEnded;
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorStatusLinePassive, kDoubleFrame, g_colorStatusLineActive, 0, 10, 79, 7)) {
        win_close(foot);
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return kMergeEnded;
    }
    const auto window = static_cast<int16_t>(handle);
    win_writeText(window, 8, 0, kAttrWindow, "Alloc. tables differ");
    win_writeText(window, 1, 1, kAttrWindow, projectLine("Source:  ", ic.sourcePath).c_str());
    win_writeText(window, 1, 2, kAttrWindow, "        Operand    Tag               Long text ");
    win_writeText(window, 1, 4, kAttrWindow, projectLine("Target:  ", ic.targetPath).c_str());
    const std::string sourceLine =
        entryLine(source.operand, source.tag, source.hasLongText ? source.longText : "");
    drawConflictLine(state, window, 1, 3, sourceLine.c_str());
    Statement targetOperand{0x400, 0};
    int16_t kind = 0;
    getEntryOperand(targetOperand, context, entry, kind);
    const char* targetTag = workAreaEntry(context, static_cast<int16_t>(entry));
    char tag[kTagBytes] = {};
    if (targetTag != nullptr) std::memcpy(tag, targetTag, kTagBytes - 1);
    const std::string targetLine = entryLine(targetOperand, tag, targetLongText);
    drawConflictLine(state, window, 1, 5, targetLine.c_str());
    win_show(window);

    int16_t result = kNothingToDo;
    const uint16_t key = rkeyin();
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
    if (hotkey != 0 || key == kKeyEsc || key == kKeyF4) {
        if (hotkey != 0) ic.pendingHotkey = hotkey;
        result = kMergeEnded;
    } else if (key == kKeyF7) {
        const uint16_t browsed = browseAllocationTable(tables, context, *ic.session, browseAt, browseAt, 0);
        if (mainMenuHotkey(static_cast<int16_t>(browsed)) != 0) ic.pendingHotkey = browsed;
    } else if (key == kKeyF8) {
        if (state == kOtherTagFree) {
            char* slot = workAreaEntry(context, static_cast<int16_t>(entry));
            if (slot != nullptr) {
                std::memset(slot, 0, kTagBytes);
                std::memcpy(slot, source.tag, strnlen(source.tag, kTagBytes - 1));
                markAllocationTableModified();
            }
        }
        if ((state == kOtherTagFree || state == kLongTextDiffers) && source.hasLongText &&
            !writeLongText(context, source.longText, entry))
            result = kMergeEnded;
    }
    win_close(window);
    win_close(foot);
    return result;
}

}  // namespace

int readSourceAllocationList(ImportContext& ic, uint16_t step) {
    if (step == 0) {
        char path[kPathBufferSize] = {};
        if (projectNamedFilePath(*ic.session, path, "ZWL") == kNoProjectName || path[0] == '\0' ||
            (ic.listFile = plat::fileOpen(locatedFile(path), plat::kOpenRead)) < 0) {
            ic.listFile = -1;
            showMessage(kMsgLine, msg::kAllocationListCannotBeOpened);
            return kNothingToMerge;
        }
        uint8_t head[kListHeadBytes];
        if (!readAt(ic.listFile, 0, head, sizeof head)) return failedRead(ic);
        const uint16_t flags = getWord(head + 36);
        const uint16_t kindWord = getWord(head + 38);
        uint16_t counts[3] = {getWord(head + 60), getWord(head + 62), getWord(head + 64)};
        if (counts[0] == kSectionCount + kFailSafeCountRaise && flags == kFailSafeListFlags &&
            (kindWord & kFailSafeKindBit))
            for (uint16_t& count : counts) count = static_cast<uint16_t>(count - kFailSafeCountRaise);
        if (counts[0] != kSectionCount) {
            closeSourceList(ic);
            showMessage(kMsgLine, msg::kNotAllocationListOfKind);
            return kNothingToMerge;
        }
        const bool failSafeList = flags == kFailSafeListFlags;
        if (failSafeList != (g_programKind == kFailSafeProgram) &&
            showMessage(kMsgQuestionYes, msg::kMergeOtherKindQuestion) != kAnswerYes) {
            closeSourceList(ic);
            return kNothingToMerge;
        }
        ic.entryCount = counts[1];
        ic.longTextCount = counts[2];
        ic.windowStart = 0;
        if (ic.entryCount > kMaxAllocationEntries) return failedRead(ic);
        uint8_t sections[2 * kSectionCount];
        if (!readAt(ic.listFile, kSectionTableOffset, sections, sizeof sections)) return failedRead(ic);
        for (int i = 0; i < kSectionCount; ++i) ic.sectionTable[i] = getWord(sections + 2 * i);
        for (int i = 0; i < kSectionCount; ++i)
            if (ic.sectionTable[i] > ic.entryCount || (i > 0 && ic.sectionTable[i] < ic.sectionTable[i - 1]))
                return failedRead(ic);
        step = 1;
    }
    if (ic.listFile < 0) return kListFailed;
    const int64_t n = ic.entryCount;
    if (step == 1) {
        const int64_t start = ic.windowStart;
        const auto count = static_cast<size_t>(std::clamp<int64_t>(n - start, 0, ic.windowSize));
        uint8_t words[2 * kMergeWindow];
        if (!readAt(ic.listFile, kEntriesOffset + 2 * start, words, 2 * count)) return failedRead(ic);
        for (size_t k = 0; k < kMergeWindow; ++k) ic.operandWindow[k] = k < count ? getWord(words + 2 * k) : 0;
        if (!readAt(ic.listFile, kEntriesOffset + 2 * (n + start), words, 2 * count)) return failedRead(ic);
        for (size_t k = 0; k < kMergeWindow; ++k)
            ic.longTextWindow[k] = k < count ? getWord(words + 2 * k) : kNoLongText;
        if (!readAt(ic.listFile, kEntriesOffset + 4 * n + kTagBytes * start, ic.tagWindow,
                    kTagBytes * count))
            return failedRead(ic);
        // A tag ends within its slot.
        for (auto& tag : ic.tagWindow) tag[kTagBytes - 1] = '\0';
        return kListRead;
    }
    const int64_t record = static_cast<uint16_t>(ic.listIndex);
    if (!readAt(ic.listFile, kEntriesOffset + 20 * n + kLongTextRecordSize * record, ic.longText,
                sizeof ic.longText))
        return failedRead(ic);
    ic.longText[kLongTextRecordSize - 1] = '\0';
    return kListRead;
}

int16_t mergeAllocationTable(EditorTables& tables, ImportContext& ic) {
    BlockContext& context = *ic.context;
    mainMenu(kMenuHide);
    std::memset(ic.sectionTable, 0x55, sizeof ic.sectionTable);
    ic.windowSize = kMergeWindow;
    const int opened = readSourceAllocationList(ic, 0);
    markAllocationTableModified();
    int16_t state = opened == kListFailed ? kMergeEnded : kNothingToDo;
    if (opened == kListRead && !swapToAllocationList(context)) state = kMergeEnded;

    for (int16_t s = 0; opened == kListRead && s < kAllocationSections && state == kNothingToDo; ++s) {
        for (uint16_t i = ic.sectionTable[s]; i < ic.sectionTable[s + 1] && state == kNothingToDo; ++i) {
            if (ic.countersWindow >= 0) {
                char text[8];
                if (formatDecimalPadded(static_cast<int16_t>(i), text, 4) != nullptr)
                    win_writeText(ic.countersWindow, 1, 1, g_colorEditorActive, text);
            }
            if (i - ic.windowStart >= kMergeWindow) {
                ic.windowStart = static_cast<int16_t>(ic.windowStart + kMergeWindow);
                if (const int16_t stop = checkImportAbort(ic, 0, 0)) {
                    state = stop;
                    break;
                }
                if (readSourceAllocationList(ic, 1) != kListRead) {
                    state = kMergeEnded;
                    break;
                }
            }
            const int k = i - ic.windowStart;
            SourceEntry source;
            source.operand = Statement{sectionCode(s), ic.operandWindow[k]};
            std::memcpy(source.tag, ic.tagWindow[k], kTagBytes);
            // An entry without a tag has nothing to give.
            if (source.tag[0] == '\0') continue;
            if (ic.longTextWindow[k] != kNoLongText) {
                ic.listIndex = static_cast<int16_t>(ic.longTextWindow[k]);
                if (readSourceAllocationList(ic, 2) != kListRead) {
                    state = kMergeEnded;
                    break;
                }
                std::memcpy(source.longText, ic.longText, sizeof source.longText);
                source.hasLongText = source.longText[0] != '\0';
            }

            uint16_t tagEntry = kNoEntry;
            Statement tagOperand;
            int16_t tagKind = 0;
            const bool tagTaken = findEntryByTag(source.tag, context, tagEntry, tagOperand, tagKind) != 0;
            uint16_t position = 0;
            const uint16_t found = findOperandEntry(source.operand, context, position, 0);
            if (found == 0) continue;  // no section: nothing of it can stand in the table

            uint16_t entry = position;
            char targetText[kLongTextRecordSize] = {};
            if (found == 1) {
                readLongText(context, targetText, entry);
                const char* targetTag = workAreaEntry(context, static_cast<int16_t>(entry));
                const bool sameTag = targetTag != nullptr && std::strncmp(targetTag, source.tag, kTagBytes) == 0;
                if (sameTag) {
                    if (source.hasLongText && targetText[0] == '\0')
                        state = kWriteLongText;
                    else if (source.hasLongText && std::strcmp(source.longText, targetText) != 0)
                        state = kLongTextDiffers;
                } else {
                    state = tagTaken ? kOtherTagTaken : kOtherTagFree;
                }
            } else if (!tagTaken) {
                if (!insertAllocationEntry(source.operand, source.tag, context, position, 0))
                    state = kInsertRefused;
                else if (source.hasLongText)
                    state = kWriteLongText;
                entry = position;
            } else {
                state = kTagTakenElsewhere;
            }

            if (state == kWriteLongText)
                state = writeLongText(context, source.longText, entry) ? kNothingToDo : kMergeEnded;
            if (state == kOtherTagFree || state == kOtherTagTaken || state == kLongTextDiffers) {
                state = conflictDialog(tables, ic, state, source, entry, entry, targetText);
            } else if (state == kTagTakenElsewhere) {
                state = conflictDialog(tables, ic, state, source, tagEntry, position, "");
            }
        }
    }
    closeSourceList(ic);
    mainMenu(kMenuShow);
    return state;
}
