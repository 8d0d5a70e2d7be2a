// The operations on a marked segment: marking, copying or moving it to the
// cursor, deleting it, writing it to a segment file in the program
// directory, and inserting a segment file at the cursor.  The STL editor's
// COMMANDS menu and the ladder editor reach them through
// runSegmentOperation.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/statementarrays.h"
#include "lang/stldisplay.h"
#include "lang/stleditor.h"
#include "platform/files.h"
#include "shell/blockfile.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/field.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// Bytes copied for one statement out of the text, field and kind arrays; they have to agree with
// the row sizes of those arrays in the block context.
constexpr std::size_t kTextBytes = 16;
constexpr std::size_t kFieldBytes = 5;
constexpr std::size_t kKindBytes = 4;
// The file list: 21 names to a column on the rows 1 to 21 inside the
// frame (so 23 rows with it), up to column 78.
constexpr int kListWidth = 79;
constexpr int16_t kListHeight = kSegmentFileRows + 2;

int16_t codeStart(const BlockContext& context) {
    return static_cast<int16_t>(std::max<int32_t>(blockCodeStart(context), 0));
}

bool isSegment(const BlockContext& context, int s) { return segmentStatementNumber(context, static_cast<int16_t>(s)) >= 0; }

int16_t classAt(const BlockContext& context, int s) { return rgetlsym(context, static_cast<int16_t>(s)); }

// The first statement behind the segment statement s that no longer
// belongs to its segment: the next segment statement, the block end BE,
// or `end`.
int segmentEnd(const BlockContext& context, int s, int end) {
    // The result is exclusive: with s = 4 and the next segment statement at 9 it is 9, and the
    // body is 5 to 8. Stopping at BE keeps the block end from being copied or deleted along with a
    // segment.
    int e = s + 1;
    while (e < end && !isSegment(context, e) && classAt(context, e) != iclass::kBlockEnd) ++e;
    return e;
}

// One statement with everything that belongs to it.
struct StatementCopy {
    // The image, kinds, fields and texts are parallel arrays under one index. A statement moved
    // without one of them would take on the leftovers of another.
    Statement unit{};
    uint8_t kinds[kKindBytes] = {};
    char field[kFieldBytes] = {};
    char text[kTextBytes] = {};
};

// Copies by value, so the result stays good while later insertions shift the arrays.
StatementCopy takeStatement(const BlockContext& context, int s) {
    StatementCopy copy;
    copy.unit = context.image[s];
    std::memcpy(copy.kinds, context.statementKinds[s], kKindBytes);
    std::memcpy(copy.field, context.statementFields[s], kFieldBytes);
    std::memcpy(copy.text, context.statementTexts[s], kTextBytes);
    return copy;
}

// Overwrites the statement at s; the caller must have made room there first.
void putStatement(BlockContext& context, int s, const StatementCopy& copy) {
    context.image[s] = copy.unit;
    std::memcpy(context.statementKinds[s], copy.kinds, kKindBytes);
    std::memcpy(context.statementFields[s], copy.field, kFieldBytes);
    std::memcpy(context.statementTexts[s], copy.text, kTextBytes);
}

bool isFileNameCharacter(uint16_t key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') || key == '_' ||
           key == '-';
}

// The name of a block: D, F, O, P or S, then "B", then digits only.
bool looksLikeBlockName(const char* text) {
    // strchr also finds the terminating zero, so an empty text needs its own test. "FB12" counts
    // as a block name, and so does "FB", since no digit is required; "FB1A" and "XB1" do not.
    if (std::strchr("DFOPS", text[0]) == nullptr || text[0] == '\0' || text[1] != 'B') return false;
    for (const char* p = text + 2; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The segment file names of the program directory: the part in front of
// the ".BNW" of 1 to 8 characters, sorted, at most kMaxSegmentFiles.
std::vector<std::string> segmentFileNames() {
    std::vector<std::string> names;
    char pattern[kPathBufferSize] = {};
    // A path that cannot be built gives an empty list, which the caller treats like a directory
    // without segment files.
    if (programFilePath(pattern, "*.BNW") == 0) return names;
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool more = search.first(pattern, entry); more; more = search.next(entry)) {
        // The first dot divides the name, so "PUMP.BNW" gives "PUMP", while "A.B.BNW" has the
        // extension "B.BNW" and is left out.
        const std::size_t dot = entry.name.find('.');
        if (dot == std::string::npos || dot == 0 || dot > 8) continue;
        std::string extension = entry.name.substr(dot + 1);
        // The comparison ignores case. The cast is needed because toupper is undefined for
        // negative character values.
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (extension != "BNW") continue;
        names.push_back(entry.name.substr(0, dot));
    }
    // Sorting comes before the cut, so the names dropped from an overlong list are the last in
    // order, not whichever the search found last.
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxSegmentFiles) names.resize(kMaxSegmentFiles);
    return names;
}

}  // namespace

// The mark is a segment number, not an index, so the statement is searched for anew and is found
// even after lines have shifted. 0 means not found, and the message has then been shown.
int16_t findMarkedSegment(BlockContext& context) {
    for (int s = codeStart(context); s < context.statementCount && s < kMaxStatements; ++s) {
        if (segmentStatementNumber(context, static_cast<int16_t>(s)) == context.markedSegment)
            return static_cast<int16_t>(s);
    }
    showMessage(kMsgLine, msg::kMarkedSegmentNotInBlock);
    return 0;
}

// Looks upward from the line above the cursor, no further than limit. Empty statements and segment
// or label statements are passed over, and the first other one decides. With BE at 20, an empty
// statement at 21 and the cursor at 22 the result is 1.
uint16_t isAfterBlockEnd(const BlockContext& context, int16_t limit) {
    for (int t = context.currentStatement - 1; t >= limit && t >= 0; --t) {
        const int16_t cls = classAt(context, t);
        if (cls == iclass::kBlockEnd) return 1;
        if (cls != iclass::kEmptyStatement && cls != iclass::kSegmentOrLabel) return 0;
    }
    return 0;
}

// Inserts the body of the marked segment at the cursor, without its segment statement. Results: 0
// nothing copied, 1 all copied, 2 an insertion failed and the statements counted in copied are
// still in the block. The caller decides whether those remain.
uint16_t copyMarkedSegment(BlockContext& context, uint16_t move, int16_t* copied) {
    if (copied != nullptr) *copied = 0;
    if (context.markedSegment < 0) {
        showMessage(kMsgLine, msg::kNoSegmentMarked);
        return 0;
    }
    const int s = findMarkedSegment(context);
    if (s == 0) return 0;
    const int end = segmentEnd(context, s, context.statementCount - 1);
    const int16_t c = context.currentStatement;
    if (c < codeStart(context) || c >= context.statementCount) return 0;
    // A move into the segment's own body, or directly behind it, is refused: the first would put
    // the copy inside what is deleted next, the second would change nothing. A plain copy may go
    // there.
    if (move != 0 && c >= s + 1 && c <= end) return 0;
    if (isAfterBlockEnd(context, static_cast<int16_t>(s + 1)) != 0) {
        showMessage(kMsgLine, msg::kCopyBehindBlockEnd);
        return 0;
    }
    // The statements as they stand before the copy, so that a copy into
    // the segment itself takes each of them once.
    std::vector<StatementCopy> source;
    for (int k = s + 1; k < end; ++k) source.push_back(takeStatement(context, k));
    int16_t at = c;
    for (const StatementCopy& statement : source) {
        // insertEditorLine works at the current statement, so that has to advance with the copy.
        // With the cursor at 20, three statements go to 20, 21 and 22 in their old order.
        context.currentStatement = at;
        if (insertEditorLine(context) != 1 || at >= context.statementCount) {
            context.currentStatement = c;
            return 2;
        }
        putStatement(context, at, statement);
        ++at;
        if (copied != nullptr) ++*copied;
    }
    // The cursor returns to the first copied statement; the undoing of a failed move relies on
    // this.
    context.currentStatement = c;
    return 1;
}

// Removes the marked segment including its segment statement and clears the mark. Gives 0 when
// nothing is marked or the mark is not found in this block, otherwise 1.
uint16_t deleteMarkedSegment(BlockContext& context, SessionRecord& session) {
    if (context.markedSegment < 0) {
        showMessage(kMsgLine, msg::kNoSegmentMarked);
        return 0;
    }
    const int16_t s = findMarkedSegment(context);
    if (s == 0) return 0;
    // The number is released while the segment statement is still at s, as the operation finds it
    // by that index.
    runSegmentLabelOperation(1, context, session, s);
    context.markedSegment = -1;
    // The count includes the segment statement: with s = 10 and the segment's end at 15, five
    // lines go.
    const auto n = static_cast<int16_t>(segmentEnd(context, s, context.statementCount) - s);
    const int16_t current = context.currentStatement;
    const int16_t work = context.workStatement;
    // deleteEditorLines deletes from the current statement on, so the cursor is lent to it and set
    // right afterwards.
    context.currentStatement = s;
    deleteEditorLines(context, n);
    context.currentStatement = current;
    // When the work statement lies behind the deleted segment, both positions move up by n: with n
    // = 5 a work statement at 30 becomes 25. A cursor inside the deleted lines goes to s, where
    // the following statement now stands.
    if (s < work) {
        context.currentStatement = static_cast<int16_t>(current - n);
        context.workStatement = static_cast<int16_t>(work - n);
    } else if (current >= s && current < s + n) {
        context.currentStatement = s;
        context.workStatement = s;
    }
    const int16_t start = codeStart(context);
    // A block emptied by the deletion gets one empty statement at the code start, so the cursor
    // has somewhere to stand.
    if (context.statementCount <= start) {
        context.statementCount = start;
        insertStatementAt(context, start);
    }
    // The cursor may have pointed at the removed end of the block; it is held on the last
    // statement.
    if (context.currentStatement >= context.statementCount)
        context.currentStatement = static_cast<int16_t>(context.statementCount - 1);
    return 1;
}

// Runs both for single keys and for the finished text. A key is judged only by its character; the
// rules for the whole name wait until the field is about to end.
uint16_t checkSegmentFileName(FieldEditData& data) {
    if (data.untouched == kFieldUntouched) return kFieldAccept;
    // Letters, digits, "_" and "-" only: nothing that could lead the path
    // into another directory or act as a wildcard.
    if (data.key <= 255 && data.key != kKeyEnter && data.key != kKeyBackspace && data.key != kKeyEsc &&
        !isFileNameCharacter(data.key)) {
        showMessage(kMsgLine, msg::kFileNameCharacter);
        return kFieldReject;
    }
    // A single key is done here: a half-typed name may well look like a block name, as "FB1" does
    // on the way to "FB1A".
    if (data.event == kFieldEventKey) return kFieldAccept;
    // An empty name, or one starting with a blank, is refused without a message.
    if (data.buffer[0] == '\0' || data.buffer[0] == ' ') return kFieldReject;
    for (const char* p = data.buffer; *p != '\0'; ++p) {
        if (!isFileNameCharacter(static_cast<uint8_t>(*p))) {
            showMessage(kMsgLine, msg::kFileNameCharacter);
            return kFieldReject;
        }
    }
    // "FB12" is refused as a segment file name, "FB12A" is allowed.
    if (looksLikeBlockName(data.buffer)) {
        showMessage(kMsgLine, msg::kFileNameLikeBlock);
        return kFieldReject;
    }
    return kFieldAccept;
}

// Gives the result of the field, or 0 when no window is available. The name is filled on Enter
// alone and is empty otherwise, so callers test the result first. The buffer needs
// kSegmentFileNameLength + 1 bytes.
uint16_t askSegmentFileName(char* name) {
    name[0] = '\0';
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorErrorMessage, 1, g_colorErrorMessage, 5, 5, 10, 3) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    // The help number is global; it is kept here and put back once the window is closed.
    const uint16_t help = g_currentHelpNumber;
    g_currentHelpNumber = help::kSegmentFileName;
    win_show(window);
    win_writeText(window, 2, 0, kAttrWindow, " NAME:");
    // The text lives outside the loop, so a further round goes on with what was typed, while the
    // caret and the field record start afresh.
    char text[kSegmentFileNameLength + 1] = {};
    uint16_t result = 0;
    for (;;) {
        FieldEditData data;
        int16_t caret = 0;
        result = editField(window, 1, 1, g_colorErrorMessage, kSegmentFileNameLength, caret, "________", text,
                           checkSegmentFileName, data, kFieldUpperCase | kFieldBlankEmpty | kFieldKeepInside);
        if (result == kFieldEsc || result >= kHotkeyCommandBase) break;
        // Trailing blanks do not belong to the name.
        for (std::size_t k = std::strlen(text); k > 0 && text[k - 1] == ' '; --k) text[k - 1] = '\0';
        // Enter counts only with a name left after the blanks are cut. Leaving the field in
        // another way, by an arrow key for example, runs it again.
        if (result == kFieldEnter && text[0] != '\0') break;
    }
    win_close(window);
    g_currentHelpNumber = help;
    if (result == kFieldEnter) std::strcpy(name, text);
    return result;
}

// Gives 1 with the chosen name, the command of a main-menu hotkey, or 0 when Esc ends the list, no
// window is available or there are no files. The name stays empty unless the result is 1.
uint16_t chooseSegmentFile(char* name) {
    name[0] = '\0';
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorPulldownPassive, 1, g_colorPulldownPassive, 0, 1, 80, kListHeight) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    const std::vector<std::string> names = segmentFileNames();
    // The window is not shown yet at this point, so without files only the message appears.
    if (names.empty()) {
        showMessage(kMsgLine, msg::kNoSegmentFiles);
        win_close(window);
        return 0;
    }
    win_show(window);
    win_writeText(window, 31, 0, g_colorEditorPassive, "      SEGMENTS       ");
    win_cursorOff();
    const int count = static_cast<int>(names.size());
    auto draw = [&](int k, bool selected) {
        char cell[9] = {};
        // Padding to eight characters lets the highlight cover the whole cell, whatever the length
        // of the name.
        std::snprintf(cell, sizeof cell, "%-8s", names[static_cast<std::size_t>(k)].c_str());
        // The last column runs into the frame: its names are cut there.
        const int column = (k / kSegmentFileRows) * 9 + 1;
        // With 21 rows, name 45 is in column group 2 and so at column 19, row 4. The ninth group
        // starts at column 73 and shows 79 - 73 = 6 characters.
        win_writeCountedText(window, static_cast<int16_t>(column), static_cast<int16_t>(k % kSegmentFileRows + 1),
                             selected ? g_colorPulldownActive : static_cast<uint16_t>(kAttrWindow), cell,
                             static_cast<int16_t>(std::min(8, kListWidth - column)));
    };
    for (int k = 0; k < count; ++k) draw(k, k == 0);
    int selected = 0;
    uint16_t result = 0;
    for (;;) {
        const uint16_t key = rkeyin();
        // Hotkeys are looked at before the list's own keys, so the main menu can be reached from
        // here. An Esc that is no hotkey leaves the result at 0.
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        int next = selected;
        if (hotkey != 0 || key == kKeyEsc) {
            result = hotkey;
            break;
        }
        if (key == kKeyEnter) {
            std::strcpy(name, names[static_cast<std::size_t>(selected)].c_str());
            result = 1;
            break;
        }
        switch (key) {
            case kKeyUp: next = selected - 1; break;
            case kKeyDown: next = selected + 1; break;
            // Left and Right jump by a whole column of the list and keep the row.
            case kKeyLeft: next = selected - kSegmentFileRows; break;
            case kKeyRight: next = selected + kSegmentFileRows; break;
            default: showMessage(kMsgLine, msg::kKeyNotPermitted); break;
        }
        // A step outside the list is ignored rather than wrapped: with 30 names, Right on name 12
        // would reach 33, so the selection stays. Only the two cells concerned are drawn again.
        if (next != selected && next >= 0 && next < count) {
            draw(selected, false);
            draw(next, true);
            selected = next;
        }
    }
    win_close(window);
    win_cursorOn();
    return result;
}

// Results: 0 nothing came of it, 1 finished with the statements as they were, 2 the statements
// changed, from kHotkeyCommandBase up the command of a hotkey pressed in a dialog. Each case
// leaves by break, not return, so the help number is put back at the end.
uint16_t runSegmentOperation(BlockContext& context, SessionRecord& session, uint16_t statusWindow,
                             uint16_t operation) {
    const uint16_t help = g_currentHelpNumber;
    g_currentHelpNumber = help::kSegmentOperations;
    uint16_t result = 0;
    switch (operation) {
        case 2:
            // If the work statement is no segment statement, the number is negative, which the
            // other operations read as nothing marked.
            context.markedSegment = segmentStatementNumber(context, context.workStatement);
            drawEditorStatusLine(statusWindow, context, session);
            result = 1;
            break;
        case 3: {
            const uint16_t r = copyMarkedSegment(context, 0, nullptr);
            // A copy that ran out of room (2) counts as a change too, because the statements
            // inserted so far stay in the block.
            if (r != 0) {
                markBlockModified();
                result = 2;
            }
            break;
        }
        case 4: {
            int16_t copied = 0;
            const uint16_t r = copyMarkedSegment(context, 1, &copied);
            if (r == 1) {
                // The source is deleted only after the whole copy succeeded. It is still found by
                // its number, since the copy carries no segment statement that could be mistaken
                // for it.
                deleteMarkedSegment(context, session);
                markBlockModified();
                result = 2;
            } else if (r == 2) {
                // The block is full: the statements copied so far go again,
                // and the source stays where it was.
                const int16_t current = context.currentStatement;
                // copyMarkedSegment left the cursor on the first copied statement, so exactly the
                // inserted lines are removed from there.
                deleteEditorLines(context, copied);
                context.currentStatement = current;
                result = 1;
            }
            break;
        }
        case 5: {
            // Tested before the name is asked for, so that nobody types a name in vain.
            if (context.markedSegment < 0) {
                showMessage(kMsgLine, msg::kNoSegmentMarked);
                break;
            }
            char name[kSegmentFileNameLength + 1] = {};
            const uint16_t r = askSegmentFileName(name);
            if (r >= kHotkeyCommandBase) {
                result = r;
                break;
            }
            if (r != kFieldEnter) break;
            char path[kPathBufferSize] = {};
            // The full path serves to ask before an existing file is overwritten; the transfer
            // itself is given just the name.
            if (programFilePathWithExt(path, name, "BNW") == 0) break;
            std::string found;
            if (plat::locateFile(path, found) &&
                showMessage(kMsgQuestionYes, msg::kOverwriteSegmentFile) != kAnswerYes)
                break;
            // The marked segment is written, wherever the cursor stands.
            const int16_t s = findMarkedSegment(context);
            if (s == 0) break;
            // The transfer is pointed at the marked segment through the work statement, which is
            // put back whether or not the writing succeeded.
            const int16_t work = context.workStatement;
            context.workStatement = s;
            const uint16_t written = transferBlockFile(kTransferSegmentFile | kTransferSave, context, session, name);
            context.workStatement = work;
            if (written == 1) {
                showMessage(kMsgStandingPrompt, msg::kSaveDone);
                result = 1;
            }
            break;
        }
        case 6: {
            const int16_t c = context.currentStatement;
            // Refused before the file list opens: inserted statements would separate a call from
            // its parameter lines.
            if (c >= 0 && c < kMaxStatements && context.statementKinds[c][0] != 0) {
                showMessage(kMsgLine, msg::kNotOnParameterLine);
                result = 1;
                break;
            }
            char name[kSegmentFileNameLength + 1] = {};
            const uint16_t r = chooseSegmentFile(name);
            if (r >= kHotkeyCommandBase) {
                result = r;
                break;
            }
            if (r != 1) break;
            // Without kTransferSave the same function reads the file into the block. The display
            // counts as changed only if it reports 1.
            if (transferBlockFile(kTransferSegmentFile, context, session, name) == 1) {
                // The read is over: its prompt goes, and with it what it
                // covered of the display's last row.
                showMessage(kMsgRemoveByFlags, kRemoveStandingPrompt);
                drawEditorStatusLine(statusWindow, context, session);
                markBlockModified();
                result = 2;
            }
            break;
        }
        case 7:
            // Removes only the mark; the segment itself stays, and the status line is redrawn to
            // match.
            context.markedSegment = -1;
            drawEditorStatusLine(statusWindow, context, session);
            result = 1;
            break;
        case 8:
            if (deleteMarkedSegment(context, session) == 1) {
                markBlockModified();
                result = 2;
            }
            break;
        default: break;
    }
    g_currentHelpNumber = help;
    return result;
}
