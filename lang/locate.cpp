// Locate: a small dialog that takes a segment or label, an operand (or its
// tag), a block or a jump target, and the search direction; each hit is
// shown highlighted in the editor's display and the user decides whether
// to go on.  A segment or label is looked up at once, without direction.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lad/lad.h"
#include "lang/alloctable.h"
#include "lang/lang.h"
#include "lang/locate.h"
#include "lang/messages.h"
#include "lang/operand.h"
#include "lang/operandfield.h"
#include "lang/segments.h"
#include "lang/stldisplay.h"
#include "lang/stleditor.h"
#include "shell/mainloop.h"
#include "shell/shell.h"
#include "ui/field.h"
#include "ui/messages.h"
#include "ui/menubar.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

// Runs a search dialog over the statements of a block: `runLocateCommand` builds a `LocateDialog`,
// whose `run` opens the windows and asks for the target. A segment or label is resolved at once
// through `findSegmentStatement`; the other commands fill a `Search` and set `go`, which starts
// `searchLoop`. That loop calls `searchDown` or `searchUp`, which test one statement at a time
// with `isHit` and `matchLocateStatement`. A hit becomes the context's current statement and is
// shown through the `LocateView`. Hotkey commands travel back up as results from
// `kHotkeyCommandBase` on; other endings reach the caller as 0.
constexpr uint16_t kSegmentOrLabel = 15;
constexpr uint16_t kOperand = 4;
constexpr uint16_t kBlock = 19;
constexpr uint16_t kJumps = 18;

constexpr int16_t kOperandGroup = 38;
constexpr int16_t kBlockGroup = 39;
constexpr int16_t kLabelGroup = 40;
// The operand kind of a block parameter.
constexpr int16_t kParameterKind = 32;

constexpr int16_t kDialogWidth = 76;
// The dialog's two resting rows; `searchLoop` moves it between them to uncover hits near the top
// or the bottom.
constexpr int16_t kUpperRow = 2;
constexpr int16_t kLowerRow = 15;

// A negative start is raised to 0, so that a scan from here does not index the image below its
// first entry.
int16_t codeStart(const BlockContext& context) {
    return static_cast<int16_t>(std::max<int32_t>(blockCodeStart(context), 0));
}

// The value of bits 0x1FC of a code word for an area text; -1 for an area
// that no statement carries in that form.
int areaValue(const std::string& area, uint16_t command) {
    // All values lie below 0x100, so under the mask 0x1FC a code with bit 0x100 set fits none of
    // them: 0x130 is not A (0x30), though under 0xFC it would be. M and FB share 0x40 and cannot
    // be told apart here.
    static const struct {
        const char* area;
        int value;
    } kValues[] = {
        {"A", 0x30},  {"AB", 0x34}, {"AW", 0x38}, {"DB", 0xF0}, {"DL", 0x94}, {"DR", 0x54}, {"DW", 0x58},
        {"E", 0x20},  {"EB", 0x24}, {"EW", 0x28}, {"FB", 0x40}, {"KB", 0xE4}, {"KC", 0xB8}, {"KF", 0xE8},
        {"KH", 0xC8}, {"KM", 0xD8}, {"KY", 0xA8}, {"M", 0x40},  {"MB", 0x44}, {"MW", 0x48}, {"PW", 0x68},
        {"SB", 0x50}, {"T", 0x70},  {"TW", 0x78}, {"XW", 0x18}, {"Z", 0x80},  {"ZW", 0x88},
    };
    // PB stands outside the table because its value depends on the command.
    if (area == "PB") return command == kBlock ? 0x30 : 0x64;
    for (const auto& v : kValues)
        if (area == v.area) return v.value;
    return -1;
}

bool areaFits(uint16_t code, const std::string& area, int16_t kind, uint16_t command, uint16_t mask) {
    // A block parameter is recognised by empty area bits; the area text plays no part.
    if (kind == kParameterKind) return (code & mask) == 0;
    const int value = areaValue(area, command);
    // Has to be refused before masking: -1 & 0xFC is 0xFC and could fit a code word.
    if (value < 0) return false;
    const int bits = code & mask;
    // DB is accepted in two forms, 0xF0 and 0x10; the table holds only the first.
    if (area == "DB" && (bits == (0xF0 & mask) || bits == (0x10 & mask))) return true;
    return bits == (value & mask);
}

// Classes 13 to 17 are left out because `matchLocateStatement` handles them earlier, with a
// comparison of the operand's low byte.
bool isOperandClass(int16_t c) {
    return (c >= 1 && c <= 12) || (c >= 18 && c <= 21) || (c >= 25 && c <= 28) || (c >= 30 && c <= 33) ||
           (c >= 40 && c <= 45) || c == 57 || c == 58 || c == 65 || c == 66 || (c >= 86 && c <= 90) || c == 101;
}

// The area text: upper case, without blanks.
std::string normalArea(const char* area) {
    std::string out;
    // `toupper` is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (const char* p = area; *p != '\0'; ++p)
        if (*p != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return out;
}

std::string trimmed(const char* text) {
    std::string s(text);
    const auto first = s.find_first_not_of(' ');
    // Text of blanks only gives an empty string; past this point a non-blank exists, so
    // `find_last_not_of` cannot return npos.
    if (first == std::string::npos) return {};
    s.erase(0, first);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The label name of an operand field's text (" =NAME" or "=NAME").
std::string labelOfText(const char* text) {
    // Cuts behind the first '='; without one the whole text is taken as the name.
    const char* equals = std::strchr(text, '=');
    return trimmed(equals != nullptr ? equals + 1 : text);
}

// The search: what is searched and how it is reported.
struct Search {
    uint16_t command = 0;
    // Stays -1 in a jump search, which compares only the target; `kParameterKind` selects block
    // parameters instead of an area.
    int16_t kind = -1;
    std::string area;
    // Compared with a statement's operand word, or with its low byte alone for classes 13 to 17.
    uint16_t operand = 0;
    // Serves the messages only; the match does not use it.
    std::string text;
};

class LocateDialog {
public:
    // Command 5 is mapped to the segment search here, before `run` looks up the dialog by
    // `command_`.
    LocateDialog(uint16_t command, uint16_t editorKind, BlockContext& context, LocateView& view)
        : command_(command == 5 ? kSegmentOrLabel : command), editorKind_(editorKind), context_(context),
          view_(view) {}

    uint16_t run();

private:
    bool open();
    void close();
    uint16_t segmentOrLabel();
    uint16_t operand(Search& search, bool& go);
    uint16_t block(Search& search, bool& go);
    uint16_t jumps(Search& search, bool& go);
    // A label's segment number into `number` (negative for an unresolved
    // label when `unresolved`): 1, 0 ended, a hotkey, or 2 for another
    // result of the field (the number found so far is kept).
    uint16_t askLabel(int16_t column, bool unresolved, int16_t& number, std::string& text);
    // A two-digit segment number: 1, or 0 / a hotkey.
    uint16_t askNumber(int16_t column, int16_t& number);
    uint16_t searchLoop(const Search& search);
    int16_t show();

    uint16_t command_;
    uint16_t editorKind_;
    BlockContext& context_;
    LocateView& view_;
    // -1 marks a window that is not open, which lets `close` run after a half-finished `open`.
    int16_t window_ = -1;
    int16_t keys_ = -1;
    int16_t row_ = kUpperRow;
    const char* title_ = "";
    int16_t titleColumn_ = 0;
};

bool LocateDialog::open() {
    // The handle goes in as a position request and comes back as the window's number, so it has to
    // be set again for the second window.
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorPulldownPassive, 2, g_colorPulldownPassive, 2, kUpperRow, kDialogWidth, 3) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    window_ = static_cast<int16_t>(handle);
    handle = kWinOnTop;
    if (setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                  static_cast<int16_t>(kFromBottom | 0), 80, 1) != 1) {
        // The first window already exists and is given back; `keys_` is still -1 and is skipped.
        close();
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    keys_ = static_cast<int16_t>(handle);
    win_show(keys_);
    drawFunctionKeyBar(keys_, kLocateKeyContext, 0x200);
    win_show(window_);
    return true;
}

void LocateDialog::close() {
    if (window_ >= 0) win_close(window_);
    if (keys_ >= 0) win_close(keys_);
    window_ = keys_ = -1;
}

// Updates the editor's display and gives the row of the located statement; for editor kinds other
// than 1 a negative row is replaced by the dialog's own row.
int16_t LocateDialog::show() {
    if (editorKind_ == 1) return syncStlDisplay(view_);
    const int16_t row = ladCursorToLocated(view_);
    return row >= 0 ? row : row_;
}

// Repeats the field until the number is in range; Esc and hotkeys pass through unchanged, so
// callers go on only with 1.
uint16_t LocateDialog::askNumber(int16_t column, int16_t& number) {
    for (;;) {
        char text[3] = {};
        int16_t caret = 0;
        const uint16_t r = editField(window_, column, 1, kAttrWindow, 2, caret, "__", text, "0-9", 0x1E31);
        if (r == kFieldEsc || r >= kHotkeyCommandBase) return r;
        const int n = std::atoi(text);
        if (n < 0 || n > kMaxSegmentNumber) {
            showMessage(kMsgLine, msg::kSegmentNumberRange);
            continue;
        }
        number = static_cast<int16_t>(n);
        return 1;
    }
}

uint16_t LocateDialog::askLabel(int16_t column, bool unresolved, int16_t& number, std::string& text) {
    for (;;) {
        char field[kOperandTextSize] = {};
        int16_t caret = 0;
        win_setCursor(window_, column, 1);
        const uint16_t r = editOperandField(window_, 0, 1, caret, field, context_, kLabelGroup, "Segment/label");
        if (r == 0 || r >= kHotkeyCommandBase) return r;
        if (r != 1) return 2;
        text = labelOfText(field);
        // A negative entry means an unknown name. The next round starts with an empty field,
        // because its buffer is created inside the loop.
        const int16_t entry = findLabelByText(context_, text.c_str());
        if (entry < 0) {
            showMessage(kMsgLine, msg::kJumpLabelMissing);
            continue;
        }
        // Read as signed, so 0xFFFF becomes -1 and counts as unresolved. Such a label has no
        // segment statement to go to; only the jump search, which passes `unresolved`, takes it.
        const auto n = static_cast<int16_t>(context_.labelNumbers[entry]);
        if (n < 0 && !unresolved) {
            showMessage(kMsgLine, msg::kSegmentNotInBlock, text.c_str());
            return 0;
        }
        number = n;
        return 1;
    }
}

uint16_t LocateDialog::segmentOrLabel() {
    win_setCursor(window_, 24, 1);
    const uint16_t key = rkeyin();
    win_writeText(window_, 24, 1, kAttrWindow, "                   ");
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
    if (hotkey != 0) return hotkey;
    if (key == kKeyEsc) return 0;
    // The first key decides between label and number, then is pushed back so that the chosen field
    // reads it as its first character. Esc and hotkeys have ended the dialog before this.
    pushKey(key);
    int16_t number = 0;
    std::string text;
    if (key == '=') {
        const uint16_t r = askLabel(15, false, number, text);
        if (r == 0 || r >= kHotkeyCommandBase) return r;
    } else {
        const uint16_t r = askNumber(24, number);
        if (r != 1) return r;
    }
    char digits[8] = {};
    std::snprintf(digits, sizeof digits, "%d", number);
    // A number typed directly has no label, so the messages show its digits.
    if (text.empty()) text = digits;
    const int16_t s = findSegmentStatement(number, context_);
    // A miss comes back as `statementCount`: in a block of 30 statements the result 30 means not
    // found, and the current statement stays as it was.
    if (s < context_.statementCount) {
        context_.currentStatement = s;
        showMessage(kMsgLine, msg::kSegmentFound, digits);
    } else {
        showMessage(kMsgLine, msg::kSegmentNotInBlock, text.c_str());
    }
    return 0;
}

// Fills the search from a typed operand or from a tag. `go` is set only on success, because the
// result 0 alone also means that a field was left.
uint16_t LocateDialog::operand(Search& search, bool& go) {
    char field[kOperandTextSize] = {};
    int16_t caret = 0;
    win_setCursor(window_, 15, 1);
    const uint16_t r = editOperandField(window_, 0, 1, caret, field, context_, kOperandGroup, "Locate");
    if (r == 0 || r >= kHotkeyCommandBase) return r;
    Statement statement{};
    // Result 6 switches from the operand field to the tag field at the same column.
    if (r == 6) {
        win_writeText(window_, 22, 1, kAttrWindow, ".");
        for (;;) {
            char tag[kTagTextSize] = {};
            // Reset in each round, so that an entry found for an earlier tag cannot pass for the
            // new one.
            uint16_t entry = kNoEntry;
            caret = 0;
            win_setCursor(window_, 15, 1);
            const uint16_t t = inputTagField(window_, 0, 1, caret, tag, context_, entry);
            if (t == 0 || t >= kHotkeyCommandBase) return t;
            if (entry == kNoEntry) {
                showMessage(kMsgLine, msg::kTagNotKnown, trimmed(tag).c_str());
                continue;
            }
            statement = Statement{0x400, 0};
            int16_t kind = 0;
            if (getEntryOperand(statement, context_, entry, kind) != 1) {
                showMessage(kMsgLine, msg::kInternalError, "SU");
                return 0;
            }
            char mnemonic[kMnemonicTextSize] = {};
            char area[kAreaTextSize] = {};
            int16_t indirect = 0;
            // Decoding gives the area text, so a tag is searched by area and operand word just
            // like an operand typed directly.
            decodeInstruction(statement, mnemonic, area, indirect, 0);
            search.kind = kind;
            search.area = normalArea(area);
            search.text = trimmed(tag);
            break;
        }
    } else {
        char area[3] = {};
        getOperandPrefix(field, area);
        uint16_t code = 0;
        encodeOperandArea(code, kOperandGroup, area, 0);
        // The area code is placed in the statement before `parseOperand` works on it.
        statement.code = code;
        search.kind = operandKindFromText(area, kOperandGroup);
        parseOperand(&context_, statement, field, search.kind, kOperandGroup, 0);
        search.area = normalArea(area);
        search.text = trimmed(field);
    }
    search.operand = statement.operand;
    go = true;
    return 0;
}

uint16_t LocateDialog::block(Search& search, bool& go) {
    char field[kOperandTextSize] = {};
    int16_t caret = 0;
    win_setCursor(window_, 15, 1);
    const uint16_t r = editOperandField(window_, 0, 1, caret, field, context_, kBlockGroup, "");
    if (r == 0 || r >= kHotkeyCommandBase) return r;
    char area[3] = {};
    getOperandPrefix(field, area);
    Statement statement{};
    uint16_t code = 0;
    encodeOperandArea(code, kBlockGroup, area, 0);
    statement.code = code;
    // The kind is needed for parsing only; `matchLocateStatement` does not use it in a block
    // search.
    search.kind = operandKindFromText(area, kBlockGroup);
    parseOperand(&context_, statement, field, search.kind, kBlockGroup, 0);
    search.area = normalArea(area);
    search.operand = statement.operand;
    search.text = trimmed(field);
    go = true;
    return 0;
}

uint16_t LocateDialog::jumps(Search& search, bool& go) {
    constexpr int16_t kColumn = 37;
    win_setCursor(window_, kColumn, 1);
    const uint16_t key = rkeyin();
    win_writeText(window_, kColumn, 1, kAttrWindow, "               ");
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
    if (hotkey != 0) return hotkey;
    if (key == kKeyEsc) return 0;
    pushKey(key);
    int16_t number = 0;
    std::string label;
    if (key == '=') {
        // Unresolved labels are allowed, since a jump can name a label that has no segment yet.
        const uint16_t r = askLabel(kColumn, true, number, label);
        if (r == 0 || r >= kHotkeyCommandBase) return r;
    } else {
        const uint16_t r = askNumber(kColumn, number);
        if (r != 1) return r;
    }
    // A negative number keeps its bits: -3 becomes 0xFFFD and equals the operand word of a jump
    // that holds 0xFFFD.
    search.operand = static_cast<uint16_t>(number);
    search.text = label.empty() ? "Segment/label " + std::to_string(number) : label;
    go = true;
    return 0;
}

uint16_t LocateDialog::searchLoop(const Search& search) {
    const int16_t kept = context_.currentStatement;
    int direction = 0;
    const uint16_t asked = askSearchDirection(window_, direction);
    if (asked != 1) {
        if (asked >= kHotkeyCommandBase) context_.currentStatement = kept;
        return asked >= kHotkeyCommandBase ? asked : 0;
    }
    int16_t current = context_.currentStatement;
    // "All" is a downward search from one before the code start, as `searchDown` begins at
    // `current` + 1: with the code at 5, `current` becomes 4 and statement 5 is the first one
    // tested.
    if (direction == 2) {
        current = static_cast<int16_t>(codeStart(context_) - 1);
        direction = 1;
    }
    for (;;) {
        // `current` is passed by reference and moves to the hit, so the next round goes on beyond
        // it. `searchUp` reports a hit as -1, hence the tests against 0.
        const bool found = direction < 0 ? searchUp(context_, current, search.kind, search.area.c_str(), search.operand,
                                                    search.text.c_str(), search.command) != 0
                                         : searchDown(context_, current, search.kind, search.area.c_str(),
                                                      search.operand, search.text.c_str(), search.command) != 0;
        // Also reached after earlier hits, once no more follow; the last hit then stays the
        // current statement.
        if (!found) {
            if (search.command == kJumps)
                showMessage(kMsgLine, msg::kNoJumpFound, search.text.c_str());
            else
                showMessage(kMsgLine, msg::kNotFound, search.text.c_str());
            return 0;
        }
        context_.currentStatement = current;
        // The highlight lasts only while the question stands: it is cleared and the display
        // updated before the answer is looked at.
        view_.highlight = 1;
        const int16_t row = show();
        // Rows 6 to 15 leave the dialog where it is: a hit in row 4 sends it to row 15, one in row
        // 10 keeps it there, and one in row 18 brings it back to row 2.
        if (row < 6 && row_ != kLowerRow) {
            row_ = kLowerRow;
            win_moveResize(window_, 2, row_, kDialogWidth, 3);
            win_writeText(window_, titleColumn_, 0, kAttrWindow, title_);
        } else if (row > kLowerRow && row_ != kUpperRow) {
            row_ = kUpperRow;
            win_moveResize(window_, 2, row_, kDialogWidth, 3);
            win_writeText(window_, titleColumn_, 0, kAttrWindow, title_);
        }
        const uint16_t answer = showMessage(kMsgQuestionYes, msg::kGoOnSearching, search.text.c_str());
        view_.highlight = 0;
        show();
        if (answer != kAnswerYes) return 0;
    }
}

uint16_t LocateDialog::run() {
    static const struct {
        uint16_t command;
        const char* title;
        int16_t column;
        const char* prompt;
        uint16_t help;
    } kDialogs[] = {
        {kSegmentOrLabel, "Locate segment/label", 19, "Locate segment/label: ", help::kLocateSegment},
        {kOperand, "Locate operand", 23, "Locate operand: ", help::kLocateOperand},
        {kBlock, "Locate block", 22, "Locate block (block type, block number ", help::kLocateBlock},
        {kJumps, "Locate branch label", 23, "Locate branch instruction & target: ", help::kLocateJumps},
    };
    const auto* dialog = std::find_if(std::begin(kDialogs), std::end(kDialogs),
                                      [this](const auto& d) { return d.command == command_; });
    // An unknown command ends here, before a window is opened or the help number changed.
    if (dialog == std::end(kDialogs)) return 0;
    int16_t cursorColumn = 0;
    int16_t cursorRow = 0;
    // Saved before `open`, since the dialog's fields move the cursor.
    win_getScreenCursor(&cursorColumn, &cursorRow);
    if (!open()) return 0;
    const uint16_t help = g_currentHelpNumber;
    g_currentHelpNumber = dialog->help;
    title_ = dialog->title;
    titleColumn_ = dialog->column;
    win_writeText(window_, dialog->column, 0, kAttrWindow, dialog->title);
    win_writeText(window_, 2, 1, kAttrWindow, dialog->prompt);

    uint16_t result = 0;
    Search search;
    search.command = command_;
    // Tells a complete entry from a cancelled one, as both give the result 0. The segment search
    // does not set it and so skips the loop.
    bool go = false;
    switch (command_) {
        case kSegmentOrLabel: result = segmentOrLabel(); break;
        case kOperand: result = operand(search, go); break;
        case kBlock: result = block(search, go); break;
        // Only the jump search can arrive here, because the table lookup has refused unknown
        // commands.
        default: result = jumps(search, go); break;
    }
    if (go) result = searchLoop(search);
    close();
    // Each path that got past `open` comes through here, so the help number and the cursor are put
    // back after hits, misses and Esc alike.
    g_currentHelpNumber = help;
    win_setScreenCursor(cursorColumn, cursorRow);
    return result >= kHotkeyCommandBase ? result : 0;
}

}  // namespace

// Gives the first match among at most `kMaxStatements` entries. A miss is `statementCount`, which
// lies behind the last statement, so callers must compare before using it as an index.
int16_t findSegmentStatement(int16_t number, const BlockContext& context) {
    for (int s = codeStart(context); s < context.statementCount && s < kMaxStatements; ++s) {
        if (segmentStatementNumber(context, static_cast<int16_t>(s)) == number) return static_cast<int16_t>(s);
    }
    return context.statementCount;
}

uint16_t askSearchDirection(int16_t window, int& direction) {
    // The blanks at the end wipe what the earlier prompt and entry left in the row.
    win_writeText(window, 2, 1, kAttrWindow, "Search direction (Up, Down, All):                  ");
    char text[2] = "U";
    for (;;) {
        int16_t caret = 0;
        const uint16_t r = editField(window, 46, 1, kAttrWindow, 1, caret, "_", text, "u,U,d,D,a,A", 0x1F32);
        if (r == kFieldEsc || r >= kHotkeyCommandBase) return r;
        // `direction` is written only for an accepted letter; Esc and hotkeys leave it as it was.
        switch (text[0]) {
            case 'u': case 'U': direction = -1; return 1;
            case 'd': case 'D': direction = 1; return 1;
            case 'a': case 'A': direction = 2; return 1;
            default: showMessage(kMsgLine, msg::kDirectionLetter); break;
        }
    }
}

// Tests class and area but not the operand's value. That comparison is left to `isHit`, which
// needs `lowByte` to know how much of the word counts.
uint16_t matchLocateStatement(const BlockContext& context, int16_t kind, const char* area, const char*,
                              int16_t index, uint16_t& lowByte, uint16_t command) {
    lowByte = 0;
    const std::string searched(area != nullptr ? area : "");
    const uint16_t code = context.image[index].code;
    const bool parameterLine = context.statementKinds[index][0] == 1 || context.statementKinds[index][0] == 2;
    // Its operand word is the number of parameter lines and could equal a searched operand by
    // chance.
    if (context.statementKinds[index][0] == 3) return 0;  // a call's parameter header
    if (parameterLine) {
        if (command == kOperand) {
            if ((code & 0xFC) == 0) return kind == kParameterKind ? 1 : 0;
            // Parameter lines are compared without bit 0x100, so the codes 0x30 and 0x130 both fit
            // A.
            return areaFits(code, searched, kind, command, 0xFC) ? 1 : 0;
        }
        // A data block handed to a call: a parameter line of area 15 (0xF0).
        if (command == kBlock) return (code & 0xF0) == 0xF0 && searched == "DB" ? 1 : 0;
        return 0;
    }
    const int16_t cls = classifyInstruction(code);
    switch (command) {
        case kOperand:
            if (cls >= 13 && cls <= 17) {
                lowByte = 1;
                return areaFits(code, searched, kind, command, 0x1FC) ? 1 : 0;
            }
            return isOperandClass(cls) && areaFits(code, searched, kind, command, 0x1FC) ? 1 : 0;
        case kBlock:
            // The kind -1 keeps `areaFits` off its block parameter branch, so the area itself must
            // match.
            return (cls == 71 || cls == 72 || cls == 73) && areaFits(code, searched, -1, command, 0x1FC) ? 1 : 0;
        // Every jump passes here, whatever its target; `isHit` then compares the number.
        case kJumps: return cls >= kFirstJumpClass && cls <= kLastJumpClass ? 1 : 0;
        default: return 0;
    }
}

namespace {

bool isHit(const BlockContext& context, int16_t kind, const char* area, const char* text, int16_t s,
           uint16_t operand, uint16_t command) {
    uint16_t lowByte = 0;
    if (matchLocateStatement(context, kind, area, text, s, lowByte, command) == 0) return false;
    const uint16_t word = context.image[s].operand;
    // With `lowByte` set, the word 0x0305 is a hit for the operand 0x0005; without it the whole
    // word must be equal.
    return word == operand || (lowByte != 0 && (word & 0xFF) == (operand & 0xFF));
}

}  // namespace

uint16_t searchDown(const BlockContext& context, int16_t& current, int16_t kind, const char* area,
                    uint16_t operand, const char* text, uint16_t command) {
    const int end = std::min<int>(context.statementCount, kMaxStatements);
    // Starts behind `current`, so the last hit is not found again, and no earlier than the code
    // start. `current` changes only on a hit.
    for (int s = std::max<int>(current + 1, codeStart(context)); s < end; ++s) {
        if (isHit(context, kind, area, text, static_cast<int16_t>(s), operand, command)) {
            current = static_cast<int16_t>(s);
            return 1;
        }
    }
    return 0;
}

int16_t searchUp(const BlockContext& context, int16_t& current, int16_t kind, const char* area, uint16_t operand,
                 const char* text, uint16_t command) {
    const int start = codeStart(context);
    // Starts before `current`, and one beyond the block is brought back first: with 30 statements
    // and `current` at 40, statement 29 is the first one tested.
    for (int s = std::min<int>(current, context.statementCount) - 1; s >= start; --s) {
        if (isHit(context, kind, area, text, static_cast<int16_t>(s), operand, command)) {
            current = static_cast<int16_t>(s);
            return -1;
        }
    }
    return 0;
}

// Each call makes a new dialog, so its windows and row start afresh; what was located remains in
// the context's current statement.
uint16_t runLocateCommand(uint16_t command, uint16_t editorKind, BlockContext& context, LocateView& view) {
    LocateDialog dialog(command, editorKind, context, view);
    return dialog.run();
}
