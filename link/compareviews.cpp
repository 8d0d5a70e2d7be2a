// The result views of a comparison: the list of differing pairs, the
// single comparison with its general differences and difference grid, and
// the view of two linked programs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/editorwindows.h"
#include "link/compare.h"
#include "link/link.h"
#include "link/messages.h"
#include "ui/listview.h"
#include "ui/menubar.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kCompareSoftKeys = 15;
// The bit of key Fn is 0x400 shifted right by n: F1 gives 0x200, F5 gives 0x020, F8 gives 0x004.
// The views combine these bits into the mask for drawFunctionKeyBar.
constexpr uint16_t kBarF1 = 0x200;
constexpr uint16_t kBarF3 = 0x080;
constexpr uint16_t kBarF4 = 0x040;
constexpr uint16_t kBarF5 = 0x020;
constexpr uint16_t kBarF6 = 0x010;
constexpr uint16_t kBarF8 = 0x004;
// One byte per character, so the length of a string built from them equals the screen columns it
// takes.
constexpr const char* kVerticalLine = "\xB3";
constexpr const char* kRule = "\xC4";
constexpr int kPairListWidth = 51;
// The frame takes columns 0 and 52, which leaves 51 inside. The grid's ten cells of five columns
// start at column 2, and the last cell fills columns 47 to 50.
constexpr int kSingleWidth = 53;
constexpr int16_t kTitleRow = 1;
constexpr int16_t kFirstRow = 2;

// A row of the window's width written inside its frame.
void writeInside(int16_t window, int16_t row, uint16_t attribute, const std::string& text) {
    // A shorter text would make size() - 2 wrap around, and substr(1) on an empty string throws.
    // Since the first character is dropped and writing starts at column 1, an index into the text
    // equals the window column it lands in.
    if (text.size() < 2) return;
    win_writeText(window, 1, row, attribute, text.substr(1, text.size() - 2).c_str());
}

// Callers treat a negative return value as failure to open and must close the window themselves
// otherwise.
int16_t openCentredWindow(int width, int height) {
    ScreenInfo info{};
    win_getScreenInfo(&info);
    // A window wider than the screen would give a negative column, so it starts at 0 instead. On
    // 80 columns a width of 51 gives (80 - 51) / 2 = 14. The row stays at 1 or below, so the top
    // screen line is left free.
    const int column = std::max(0, (static_cast<int>(info.columns) - width) / 2);
    const int row = std::max(1, (static_cast<int>(info.rows) - height) / 2);
    return openTopWindow(g_colorEditorPassive, 1, static_cast<int16_t>(column),
                         static_cast<int16_t>(row), static_cast<int16_t>(width),
                         static_cast<int16_t>(height));
}

// The title row: side A's title at column 2, " DIFFERENCE TABLE " centred,
// side B's title at the right.
void drawDifferenceTableTitle(int16_t window, int width, const ComparisonRecord& record,
                              const SessionRecord& session) {
    // Must hold at least the 140 bytes that sideTitles may write, terminator included.
    char titleA[160] = {};
    char titleB[160] = {};
    sideTitles(record, session, titleA, titleB);
    // Window coordinates count the frame: the title is the first row
    // inside it.
    win_writeText(window, 1, kTitleRow, kAttrWindow, std::string(static_cast<size_t>(width - 2), ' ').c_str());
    // The order matters when titles are long: the middle text is written over the tail of A's
    // title, and B's title over both.
    win_writeText(window, 2, kTitleRow, kAttrWindow, titleA);
    const char* middle = " DIFFERENCE TABLE ";
    win_writeText(window, static_cast<int16_t>((width - static_cast<int>(std::strlen(middle))) / 2),
                  kTitleRow, kAttrWindow, middle);
    // For "ZLK" in a 53 column window this is 53 - 2 - 3 = 48, so the title ends at column 50 with
    // one blank before the frame. A title too long for the row starts at column 1.
    const int right = std::max(1, width - 2 - static_cast<int>(std::strlen(titleB)));
    win_writeText(window, static_cast<int16_t>(right), kTitleRow, kAttrWindow, titleB);
}

// One row of a pair: A's name and stamp, the line, B's name and stamp.
std::string pairRow(uint16_t idA, int16_t classA, uint32_t stampA, uint16_t idB, int16_t classB,
                    uint32_t stampB, int width) {
    // The row starts as blanks of the full width, frame columns included, because writeInside
    // later drops the first and last character.
    std::string row(static_cast<size_t>(width), ' ');
    // Replaces as many characters as the text has, so fields further right keep their column while
    // the text fits in the row.
    auto put = [&row](size_t column, const std::string& text) {
        if (column < row.size()) row.replace(column, std::min(text.size(), row.size() - column), text);
    };
    put(2, blockName(idA));
    put(9, stampText(idA, classA, stampA));
    put(25, kVerticalLine);
    put(27, blockName(idB));
    put(34, stampText(idB, classB, stampB));
    return row;
}

// The pairs that differ, by index into the record's list.
std::vector<uint16_t> differingPairs(const ComparisonRecord& record) {
    // Maps a list line to its pair: line n of the list shows record.pairs[rows[n]]. The order of
    // the record is kept.
    std::vector<uint16_t> rows;
    for (uint16_t i = 0; i < record.pairCount; ++i)
        if (record.pairs[i].equal == 0) rows.push_back(i);
    return rows;
}

// Relies on the valid classes having consecutive values from kClassPlainCode to kClassLocked; a
// class added outside that range counts as not valid.
bool plainValid(int16_t blockClass) { return blockClass >= kClassPlainCode && blockClass <= kClassLocked; }

// F3 is offered in a standard program's controller comparison when some
// differing pair has a valid project block that the controller lacks, holds
// invalid or holds older.
bool newerBlockOffered(const ComparisonRecord& record) {
    if (record.kind != kKindControllerAll || record.standard == 0) return false;
    for (uint16_t i = 0; i < record.pairCount; ++i) {
        const BlockPair& pair = record.pairs[i];
        // Without a valid block on side A there is nothing to send, whatever side B holds.
        if (pair.equal != 0 || pair.idA == 0 || !plainValid(pair.classA)) continue;
        // One such pair is enough. The comparison is strict, so two blocks with the same stamp
        // that differ in content do not lead to an offer.
        if (pair.idB == 0 || !plainValid(pair.classB) || pair.stampA > pair.stampB) return true;
    }
    return false;
}

// Sets the help number for as long as a view is open. The destructor puts the old number back on
// every return path, so the views need no restoring code of their own.
struct HelpScope {
    uint16_t saved;
    explicit HelpScope(uint16_t number) : saved(g_currentHelpNumber) { g_currentHelpNumber = number; }
    ~HelpScope() { g_currentHelpNumber = saved; }
};

}  // namespace

// A side's stamp text: none, not a valid block, or the stamp.
std::string stampText(uint16_t id, int16_t blockClass, uint32_t stamp) {
    // Tested before the invalid class, so an id of 0 gives dashes whatever the class says. The
    // dashes fill 14 columns.
    if (id == 0 || blockClass == kClassAbsent) return "-------- -----";
    if (blockClass == kClassInvalid) return "No ZLK block";
    // formatStampText has to stay within 15 characters and the terminator.
    char text[16] = {};
    formatStampText(stamp, text);
    return text;
}

std::string blockName(uint16_t id) {
    // Room for seven characters and the terminator; compareBlockName must not write more.
    char name[8] = {};
    compareBlockName(id, name);
    return name;
}

// Gives the last component of a path. A null path counts as empty, and trailing slashes are
// removed first, since otherwise the part after the last separator could be empty; a lone "/" is
// kept.
std::string directoryName(const char* path) {
    std::string text = path != nullptr ? path : "";
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const int16_t index = findLastBackslash(text.c_str());
    // An index of -1 becomes offset 0 and yields the whole text; otherwise the separator itself is
    // skipped.
    return text.substr(static_cast<size_t>(index + 1));
}

// Both buffers need at least 140 bytes; longer directory names are cut to fit. Side A is the
// session's project for every kind, while side B's title depends on record.kind, and secondPath is
// read just for the kinds that compare with another project or program.
void sideTitles(const ComparisonRecord& record, const SessionRecord& session, char* titleA,
                char* titleB) {
    std::snprintf(titleA, 140, "../%s", directoryName(session.projectPath).c_str());
    switch (record.kind) {
    case kKindControllerAll:
    case kKindControllerOne:
        std::strcpy(titleB, "ZLK");
        break;
    case kKindProjectsAll:
    case kKindProjectsOne:
    case kKindLinkedPrograms:
        std::snprintf(titleB, 140, "../%s", directoryName(record.secondPath).c_str());
        break;
    case kKindEditor:
        std::strcpy(titleB, "VG");
        break;
    case kKindLinkedAll:
    case kKindLinkedOne:
        // The trailing blanks count towards the length when the title is right-aligned, so they
        // move the visible text two columns to the left.
        std::strcpy(titleB, "Linked prog  ");
        break;
    default:
        std::strcpy(titleB, "ZLK ");
        break;
    }
}

// Runs the list until a key ends it. The result is 0 after Enter or Esc, or when there is nothing
// to show or no window. It is 1 after F5, with kind, blockId and navigation set for the single
// view. Otherwise it is a menu command or a report result above 1.
uint16_t showPairList(ComparisonRecord& record, SessionRecord& session) {
    const std::vector<uint16_t> rows = differingPairs(record);
    if (rows.empty()) {
        showMessage(kMsgLine, msg::kNoDifferences);
        return 0;
    }
    ScreenInfo info{};
    win_getScreenInfo(&info);
    // Two frame rows and the title make the 3: ten pairs give a height of 13. On a 25 line screen
    // the limit is 21, which shows 18 pairs at a time and scrolls the rest. The screen needs at
    // least 9 rows, or the bounds of the clamp would cross.
    const int height = std::clamp(static_cast<int>(rows.size()) + 3, 5, static_cast<int>(info.rows) - 4);
    // Frame, title, the rows, frame.
    int16_t window = openCentredWindow(kPairListWidth, height);
    if (window < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return 0;
    }
    HelpScope help(help::kComparePairList);
    ListView list;
    list.window = window;
    list.itemCount = static_cast<int16_t>(rows.size());
    list.pageSize = static_cast<int16_t>(height - 3);
    list.firstListRow = kFirstRow;
    list.flags = kListRedrawOnScroll;
    // The remembered position may lie past the end if fewer pairs differ now, so it is held to the
    // last line.
    list.cursor = static_cast<int16_t>(std::min<int>(record.cursorPair, static_cast<int>(rows.size()) - 1));
    // The code is either one of the special kList values or the number of the item to draw. The
    // lambda holds references to rows, record and session, which outlive the list.
    list.draw = [&](ListView& v, int16_t code) -> uint16_t {
        if (code == kListClear || code == kListFrame) {
            drawDifferenceTableTitle(v.window, kPairListWidth, record, session);
            if (code == kListClear) return 1;
            return 0;
        }
        const bool cursor = code == kListCursorLine;
        const int item = cursor ? v.cursor : code;
        // Items outside the visible part are skipped; drawing them would put text on the title,
        // the frame or beyond.
        if (item < v.top || item >= v.end || item >= static_cast<int>(rows.size())) return 1;
        const BlockPair& pair = record.pairs[rows[static_cast<size_t>(item)]];
        const std::string row =
            pairRow(pair.idA, pair.classA, pair.stampA, pair.idB, pair.classB, pair.stampB, kPairListWidth);
        // With top at 5, item 7 lands on window row 7 - 5 + 2 = 4.
        writeInside(v.window, static_cast<int16_t>(item - v.top + kFirstRow),
                    cursor ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow), row);
        return 1;
    };
    // Worked out once before the loop, so the offer of F3 stays the same while the list is open.
    const bool offerSend = newerBlockOffered(record);
    uint16_t result = 0;
    for (;;) {
        // The bar is rebuilt on every pass because F5 depends on the pair under the cursor: a
        // single comparison needs a block on both sides.
        const BlockPair& current = record.pairs[rows[static_cast<size_t>(std::max<int16_t>(list.cursor, 0))]];
        uint16_t mask = kBarF1 | kBarF8;
        if (current.idA != 0 && current.idB != 0) mask |= kBarF5;
        if (offerSend) mask |= kBarF3;
        drawFunctionKeyBar(record.window, kCompareSoftKeys, mask);
        if ((list.flags & kListDrawn) != 0) redrawListView(0, list);
        runListView(list);
        const uint16_t key = list.key;
        // Saved before any exit is tested, so that reopening the list finds the same pair.
        record.cursorPair = static_cast<uint16_t>(list.cursor);
        if (list.hotkeyCommand != 0) {
            result = list.hotkeyCommand;
            record.navigation = 0;
            break;
        }
        const BlockPair& pair = record.pairs[rows[static_cast<size_t>(list.cursor)]];
        if (key == kKeyEnter || key == kKeyEsc) {
            record.navigation = 0;
            break;
        }
        // The kind after a list kind has to be its single counterpart, as F4 in showSingleView
        // goes back by subtracting 1. In navigation, 0x20 records that the list was the origin and
        // the low two bits select the view, here 2. The grid cursor starts anew because it
        // belonged to another block's differences.
        if (key == kKeyF5 && pair.idA != 0 && pair.idB != 0) {
            record.blockId = pair.idA;
            record.kind = static_cast<uint16_t>(record.kind + 1);
            record.navigation = 0x22;
            record.gridCursor = 0;
            result = 1;
            break;
        }
        if (key == kKeyF3 && offerSend) {
            sendNewerBlocksToController(record);
            redrawListView(1, list);
            continue;
        }
        if (key == kKeyF8) {
            const uint16_t printed = writeCompareReport(31, record);
            // Results 0 and 1 keep the list open; a higher one is handed to the caller as the
            // view's own result.
            if (printed > 1) {
                result = printed;
                record.navigation = 0;
                break;
            }
        }
    }
    win_close(window);
    return result;
}

// The difference grid of the single view: ten entries a row from `firstRow`
// of the window on, `rows` rows of them shown at a time.  The entry under
// the cursor is drawn in the active colour.
struct DifferenceGrid {
    // The number of entries is the count before the first zero in record.differences, so draw and
    // move stay within the filled part.
    int16_t window;
    int16_t firstRow;
    int rows;
    int entries;

    // Draws the rows from the one that keeps the cursor in sight.
    void draw(const ComparisonRecord& record, int cursor, int& top) const {
        // Scrolls no further than needed. With 4 rows shown, top 0 and cursor 57, the cursor row
        // is 5 and top becomes 5 - 4 + 1 = 2. The caller keeps top between calls.
        const int cursorRow = cursor / 10;
        if (cursorRow < top) top = cursorRow;
        if (cursorRow >= top + rows) top = cursorRow - rows + 1;
        for (int r = 0; r < rows; ++r) {
            const auto y = static_cast<int16_t>(firstRow + r);
            // Clears the row first, since a last row with fewer than ten entries would otherwise
            // keep cells from before the scroll.
            win_writeText(window, 1, y, kAttrWindow, std::string(kSingleWidth - 2, ' ').c_str());
            for (int c = 0; c < 10; ++c) {
                const int i = (top + r) * 10 + c;
                // Leaving here cannot strand old cells further down: top moves off 0 just far
                // enough to show the cursor's row at the bottom, so no row below the last entry
                // has held any.
                if (i >= entries) return;
                // Values from 8 up stand for a number 8 lower: 8 shows as 0000 and 20 as 0012.
                // Smaller values have no number and show as dashes.
                const uint16_t entry = record.differences[i];
                char cell[8] = {};
                if (entry < 8)
                    std::strcpy(cell, "----");
                else
                    std::snprintf(cell, sizeof cell, "%04u", static_cast<unsigned>(entry - 8));
                win_writeText(window, static_cast<int16_t>(c * 5 + 2), y,
                              i == cursor ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow), cell);
            }
        }
    }
    // The cursor after a key: by one entry sideways, by a row up and down,
    // by the rows shown with PgUp and PgDn, to either end with Home and End;
    // unchanged for any other key.
    int move(uint16_t key, int cursor) const {
        // With no entries the upper bound of the clamp would be -1, below its lower bound.
        if (entries == 0) return cursor;
        int to = cursor;
        switch (key) {
            case kKeyLeft: case kKeyLeftAlt: to = cursor - 1; break;
            // Sideways moves cross row ends: right from entry 9 goes to 10, the first of the next
            // row.
            case kKeyRight: case kKeyRightAlt: to = cursor + 1; break;
            case kKeyUp: case kKeyUpAlt: to = cursor - 10; break;
            case kKeyDown: case kKeyDownAlt: to = cursor + 10; break;
            case kKeyPgUp: to = cursor - 10 * rows; break;
            case kKeyPgDn: to = cursor + 10 * rows; break;
            case kKeyHome: to = 0; break;
            case kKeyEnd: to = entries - 1; break;
            default: return cursor;
        }
        // A row up or down that has no entry in this column stops at the
        // nearest entry.
        return std::clamp(to, 0, entries - 1);
    }
};

// Shows one pair and returns as showPairList does: 0 when left with Enter or Esc or without a
// window, 1 when navigation names another view, otherwise a menu command or report result.
uint16_t showSingleView(ComparisonRecord& record, SessionRecord& session) {
    int entries = 0;
    while (entries < kDifferenceEntries && record.differences[entries] != 0) ++entries;
    // Rounds up to whole rows: 23 entries need 3, none need 0. The height still reserves one grid
    // row. With 2 messages and 23 entries it is 6 + 2 + 3 = 11, on a screen tall enough for it.
    const int gridRows = (entries + 9) / 10;
    ScreenInfo info{};
    win_getScreenInfo(&info);
    // Frame, title, header, rule, the messages, rule, the grid, frame.
    const int height = std::clamp(6 + static_cast<int>(record.messageCount) + std::max(gridRows, 1), 8,
                                  static_cast<int>(info.rows) - 4);
    int16_t window = openCentredWindow(kSingleWidth, height);
    if (window < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return 0;
    }
    HelpScope help(help::kCompareSingleView);
    const int inner = kSingleWidth - 2;
    drawDifferenceTableTitle(window, kSingleWidth, record, session);
    const std::string header = pairRow(record.blockId, record.classA, record.stampA, record.blockId,
                                       record.classB, record.stampB, kSingleWidth);
    writeInside(window, kFirstRow, kAttrWindow, header);
    // Draws the full line first and then the label over it from column 2.
    auto rule = [&](int16_t row, const char* label) {
        std::string line;
        for (int i = 0; i < inner; ++i) line += kRule;
        win_writeText(window, 1, row, kAttrWindow, line.c_str());
        win_writeText(window, 2, row, kAttrWindow, label);
    };
    int16_t row = kFirstRow + 1;
    rule(row++, " General differences   ");
    char text[256] = {};
    // Stopping before height - 3 leaves that row for the second rule and height - 2 for at least
    // one grid row. At the least height of 8 this shows a single message; further ones are not
    // shown.
    for (uint16_t i = 0; i < record.messageCount && row < height - 3; ++i) {
        // Emptied so that the previous message cannot appear again if nothing is written for this
        // number.
        text[0] = '\0';
        messageText(record.messages[i], text);
        // Cuts the text to 49 characters, columns 2 to 50, so it cannot run over the frame.
        text[inner - 2] = '\0';
        win_writeText(window, 2, row++, kAttrWindow, text);
    }
    rule(row++, " SEG/DW difference ");
    // The grid below the rule, as many rows as the window holds; it scrolls
    // with its cursor, whose entry is where the details view starts.
    DifferenceGrid grid{window, row, std::max(1, height - 1 - row), entries};
    // The stored cursor may exceed the present entries; the inner max keeps the bounds in order
    // when there are none.
    int cursor = std::clamp<int>(record.gridCursor, 0, std::max(entries - 1, 0));
    int top = 0;
    grid.draw(record, cursor, top);
    // Set by F5 in showPairList. F4 depends on it, because going back is only meaningful when the
    // kind was raised there.
    const bool fromList = (record.navigation & 0x20) != 0;
    const bool details = record.outcome != 0 && (record.outcome & kOutcomeNoDetails) == 0;
    uint16_t mask = kBarF1 | kBarF8;
    if (details) mask |= kBarF6;
    if (fromList) mask |= kBarF4;
    drawFunctionKeyBar(record.window, kCompareSoftKeys, mask);
    uint16_t result = 0;
    for (;;) {
        const uint16_t key = rkeyin();
        // Menu keys are tested before the grid, so a cursor movement cannot swallow one.
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key))) {
            result = command;
            record.navigation = 0;
            break;
        }
        // A key that leaves the cursor in place, including an arrow at either end, falls through
        // to the tests below. The new position goes into the record at once, so it outlasts this
        // view.
        if (const int moved = grid.move(key, cursor); moved != cursor) {
            cursor = moved;
            record.gridCursor = static_cast<uint16_t>(cursor);
            grid.draw(record, cursor, top);
            continue;
        }
        if (key == kKeyEnter || key == kKeyEsc) {
            record.navigation = 0;
            break;
        }
        if (key == kKeyF4 && fromList) {
            record.kind = static_cast<uint16_t>(record.kind - 1);
            // Replaces the low two bits and keeps the rest: 0x22 becomes 0x21 for the list. F6
            // below turns it into 0x23 for the details in the same way.
            record.navigation = static_cast<uint16_t>((record.navigation & ~3u) | 1);
            result = 1;
            break;
        }
        if (key == kKeyF6 && details) {
            record.navigation = static_cast<uint16_t>((record.navigation & ~3u) | 3);
            result = 1;
            break;
        }
        if (key == kKeyF8) {
            const uint16_t printed = writeCompareReport(31, record);
            if (printed > 1) {
                result = printed;
                record.navigation = 0;
                break;
            }
        }
    }
    win_close(window);
    return result;
}

// Shows names, stamps, CRCs and current marks of two linked programs in a window of fixed size. It
// has no cursor and no path to another view, so it ends with 0, a menu command or a report result
// above 1.
uint16_t showLinkedProgramView(ComparisonRecord& record, SessionRecord& session) {
    // The rows of each side one below the title row.
    int16_t window = openCentredWindow(kSingleWidth, 9);
    if (window < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return 0;
    }
    drawDifferenceTableTitle(window, kSingleWidth, record, session);
    // Fills one half of the window: name and stamp on row 2, the CRC on row 5, the current mark on
    // row 6. The stamp stands 9 columns right of the name, so side B at column 28 has it at 37 to
    // 50, just inside the frame.
    auto side = [&](int16_t column, bool present, const char* name, uint32_t stamp, uint16_t crc,
                    bool current) {
        char text[32] = {};
        if (!present) {
            win_writeText(window, column, 2, kAttrWindow, "-----");
            win_writeText(window, static_cast<int16_t>(column + 9), 2, kAttrWindow, "-------- -----");
        } else {
            win_writeText(window, column, 2, kAttrWindow, name);
            formatStampText(stamp, text);
            win_writeText(window, static_cast<int16_t>(column + 9), 2, kAttrWindow, text);
        }
        // The buffer is shared by the three texts, so each has to be written to the window before
        // the next is formatted.
        std::snprintf(text, sizeof text, "CRC: %04X", present ? crc : 0);
        win_writeText(window, column, 5, kAttrWindow, present ? text : "CRC: ----");
        std::snprintf(text, sizeof text, "CURRENT: %s", current ? "YES" : "NO");
        win_writeText(window, column, 6, kAttrWindow, text);
    };
    std::string line;
    for (int i = 0; i < kSingleWidth - 2; ++i) line += kRule;
    win_writeText(window, 1, 4, kAttrWindow, line.c_str());
    win_writeText(window, 2, 4, kAttrWindow, " General differences   ");
    // Bit 0 of current belongs to side A and bit 1 to side B: a value of 2 gives NO for A and YES
    // for B, 3 gives YES for both.
    side(2, record.presentA, record.nameA, record.stampA, record.crcA, (record.current & 1) != 0);
    side(28, record.presentB, record.nameB, record.stampB, record.crcB, (record.current & 2) != 0);
    // Drawn after both sides and only on the rows that carry text, which leaves the horizontal
    // rule on row 4 unbroken.
    for (int16_t row : {2, 5, 6}) win_writeText(window, 26, row, kAttrWindow, kVerticalLine);
    drawFunctionKeyBar(record.window, kCompareSoftKeys, kBarF1);
    uint16_t result = 0;
    for (;;) {
        const uint16_t key = rkeyin();
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key))) {
            result = command;
            break;
        }
        if (key == kKeyEnter || key == kKeyEsc) break;
        if (key == kKeyF8) {
            const uint16_t printed = writeCompareReport(31, record);
            if (printed > 1) {
                result = printed;
                break;
            }
        }
    }
    // All ways out of the loop pass here, so no request for another view remains in the record.
    record.navigation = 0;
    win_close(window);
    return result;
}
