// The statement-list editor of program blocks: the display, cursor and
// status line around the block, the line entry of typed statements, the
// insertion and deletion of statements (a block call with its parameter
// lines as one), the undo of a deletion, and the COMMANDS menu.  Called
// with a print range it renders the block into a printer page instead.
#include <algorithm>
#include <cstring>
#include <string>

#include "lang/dispatcher.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "lang/stlentry.h"
#include "lang/stldisplay.h"
#include "shell/blockcommands.h"
#include "shell/comments.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// One statement is spread over four parallel tables of the block context, linked by index alone:
// the code unit in the image, its texts, its kind bytes and its fields. These constants are the
// row sizes of the last three. They must equal the row widths of the tables, because the moves and
// clears below count bytes and would otherwise shift or wipe parts of neighbouring rows.
constexpr std::size_t kTextBytes = 16;
constexpr std::size_t kFieldBytes = 5;
constexpr std::size_t kKindBytes = 4;

// The header word that holds the block length in 4-byte units.
Statement& lengthUnit(BlockContext& context) { return context.image[4]; }

}  // namespace

// Opens a gap by moving the rows from the index up to the end of the block one place up in all
// four tables. The cursor, the line table and the modified mark stay untouched, so a caller
// rebuilds the line table and redraws afterwards, and moves the cursor itself if it should follow
// the shifted statement.
uint16_t insertStatementAt(BlockContext& context, int16_t index) {
    const int count = context.statementCount;
    // Only a place inside the block or directly behind it takes a statement.
    if (index < 0 || index > count || index >= kMaxStatements ||
        context.statementKinds[index][0] != 0) {
        // The bounds are tested before the kind byte, so the table is not read outside its rows.
        // An index equal to the count reads the row directly behind the block, which must
        // therefore hold kind 0 for an insertion at the end to pass; deleteStatements zeroes the
        // rows it frees.
        showMessage(kMsgStandingPrompt, msg::kInsertionNotPossible);
        return 0;
    }
    // A full table is refused before anything moves, since the shift would write one row behind
    // the end of each table.
    if (count >= kMaxStatements) {
        showMessage(kMsgStandingPrompt, msg::kBlockLimitExceeded);
        return 0;
    }
    // With 10 statements and index 7, three rows (7 to 9) move to 8 to 10. At the end of the block
    // the number is 0 and nothing moves.
    const auto moved = static_cast<std::size_t>(count - index);
    // Source and target overlap by all but one row, hence memmove and not memcpy.
    std::memmove(context.image + index + 1, context.image + index, moved * sizeof(Statement));
    std::memmove(context.statementTexts[index + 1], context.statementTexts[index], moved * kTextBytes);
    std::memmove(context.statementKinds[index + 1], context.statementKinds[index], moved * kKindBytes);
    std::memmove(context.statementFields[index + 1], context.statementFields[index], moved * kFieldBytes);
    context.image[index] = Statement{kEmptyStatementCode, 0};
    // After the shift the row still holds a copy of the statement that moved up. Kind 0 makes the
    // new row an ordinary statement, which can be edited and deleted like others.
    std::memset(context.statementTexts[index], 0, kTextBytes);
    std::memset(context.statementKinds[index], 0, kKindBytes);
    std::memset(context.statementFields[index], 0, kFieldBytes);
    context.statementCount = static_cast<int16_t>(count + 1);
    return 1;
}

// Removes n rows at the index from all four tables and closes the gap. The number is first cut to
// what the table holds from the index on; a bad index or a number below 1 changes nothing. Neither
// the cursor nor the line table is adjusted here.
void deleteStatements(BlockContext& context, int16_t index, int16_t n) {
    if (index < 0 || index >= kMaxStatements) return;
    n = static_cast<int16_t>(std::min<int>(n, kMaxStatements - index));
    if (n <= 0) return;
    // The rows are saved for the undo before the move below overwrites them.
    saveDeletedLines(context, index, n);
    // The move covers the table up to its physical end, not just the used part, so the result does
    // not depend on the statement count. With 521 rows, index 10 and n 3, the rows 13 to 520 (508
    // of them) move to 10 to 517.
    const auto moved = static_cast<std::size_t>(kMaxStatements - index - n);
    std::memmove(context.image + index, context.image + index + n, moved * sizeof(Statement));
    std::memmove(context.statementTexts[index], context.statementTexts[index + n], moved * kTextBytes);
    std::memmove(context.statementKinds[index], context.statementKinds[index + n], moved * kKindBytes);
    std::memmove(context.statementFields[index], context.statementFields[index + n], moved * kFieldBytes);
    // After the move the last n rows still hold their old contents. They are zeroed so that no
    // stale kind byte stays behind the block, where insertStatementAt would read it.
    const int tail = kMaxStatements - n;
    std::fill_n(context.image + tail, n, Statement{});
    std::memset(context.statementTexts[tail], 0, static_cast<std::size_t>(n) * kTextBytes);
    std::memset(context.statementKinds[tail], 0, static_cast<std::size_t>(n) * kKindBytes);
    std::memset(context.statementFields[tail], 0, static_cast<std::size_t>(n) * kFieldBytes);
    context.statementCount = static_cast<int16_t>(std::max(0, context.statementCount - n));
}

// Removes the parameter list behind the current statement but leaves the call itself. The current
// statement must still be the old call in the image, because an unmarked list is recognised by the
// class of that statement.
void deleteCallParameters(BlockContext& context) {
    const int call = context.currentStatement;
    const int header = call + 1;
    if (header <= 0 || header >= context.statementCount || header >= kMaxStatements) return;
    // The block reader marks the header of every call's list it takes in.
    // A call whose code word it does not take for one (a damaged word that
    // still classifies as a call) has its list unmarked: the list is then
    // what the structure check takes it for, the unit behind the call and
    // as many lines as that unit's operand word counts.
    const int16_t callClass = rgetlsym(context, static_cast<int16_t>(call));
    const uint8_t headerKind = context.statementKinds[header][0];
    const bool unmarkedList =
        headerKind == 0 && (callClass == iclass::kCall || callClass == iclass::kCallConditional);
    // Kind 3 is the mark of a parameter header. Without that mark, and without a call in front of
    // an unmarked unit, the next unit is an ordinary statement and must not be removed.
    if (headerKind != 3 && !unmarkedList) return;
    // The header's operand word counts its parameter lines, and is limited to the units that
    // follow in the block. With the header at 21 and operand 3, the four units 21 to 24 go. With
    // 30 statements, the header at 27 and operand 9, the limit is 2, so 27 to 29 go.
    const int lines = std::min<int>(context.image[header].operand, context.statementCount - header - 1);
    deleteStatements(context, static_cast<int16_t>(header), static_cast<int16_t>(lines + 1));
}

// Compares the entered statement with the one still in the image and returns the case that
// storeEntered acts on: 6 the old one is a segment or label, 4 a new call that needs its parameter
// list, 3 a new segment or label, 5 a call replaced by another kind of statement, 2 brackets
// concerned, 1 anything else. It must run before the new statement is written. It also has a side
// effect: the parameter list of a replaced call is deleted here.
uint16_t classifyEnteredStatement(BlockContext& context, const Statement& entered) {
    const int16_t current = context.currentStatement;
    const int16_t oldClass = rgetlsym(context, current);
    const int16_t newClass = classifyInstruction(entered.code);
    const Statement old = context.image[current];
    // The upper six bits decide, so each code word from 0xF800 to 0xFBFF counts as the empty
    // statement.
    const bool emptyNew = (entered.code & 0xFC00) == 0xF800;
    const bool brackets = newClass != iclass::kNop1 && !emptyNew &&
                          (oldClass == 28 || newClass == 28 || (entered.code & 0x200) != 0 || (old.code & 0x200) != 0);
    const bool oldCall = oldClass == iclass::kCall || oldClass == iclass::kCallConditional;
    const bool newCall = newClass == iclass::kCall || newClass == iclass::kCallConditional;
    // Two calls count as the same when their operands agree and their code words differ at most in
    // bit 0x002 or in the upper six bits. The parameter list is then kept with what was entered in
    // it, and the result is 1 or 2 instead of 4.
    const bool same = oldCall && newCall && old.operand == entered.operand &&
                      (old.code & 0x3FD) == (entered.code & 0x3FD);
    bool parametersDeleted = false;
    if (oldCall && !same) {
        // The old list goes even when another call follows, so the new call's list is not put in
        // front of left-over lines of the old one.
        deleteCallParameters(context);
        parametersDeleted = true;
    }
    // The order of these tests matters. An old segment statement wins over whatever was entered,
    // and a call replaced by a different call yields 4 and not 5, because the new parameter list
    // has to be fetched.
    if (oldClass == iclass::kSegmentOrLabel) return 6;
    if (newCall && !same) return 4;
    if (newClass == iclass::kSegmentOrLabel) return 3;
    if (parametersDeleted) return 5;
    if (brackets) return 2;
    return 1;
}

// Turns a stored statement back into the four texts that the line entry starts with. The texts
// stay empty for the empty statement and for a parameter line without an operand. The mnemonic,
// operand and tag buffers must hold kEntryMnemonicLength + 1, kOperandTextSize and kTagTextSize
// characters.
void loadEntryFields(BlockContext& context, const SessionRecord& session, int16_t index, char* mnemonic,
                     char* operand, char* tag, char* longText) {
    // Emptied first, because the early returns below leave the texts as they are.
    mnemonic[0] = operand[0] = tag[0] = longText[0] = '\0';
    const Statement statement = context.image[index];
    if ((statement.code & 0xFC00) == 0xF800) return;  // the empty statement
    const uint8_t lineKind = context.statementKinds[index][0];
    // A parameter line that has not been given an operand yet.
    if (lineKind != 0 && statement.code == 0 && statement.operand == 0) return;
    // The decoder's own buffers hold its longest texts; the entry takes at
    // most four characters of the mnemonic.
    char decoded[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(statement, decoded, area, indirect, lineKind == 0 ? 0 : 1);
    const std::size_t length = strnlen(decoded, kEntryMnemonicLength);
    std::memcpy(mnemonic, decoded, length);
    mnemonic[length] = '\0';
    // An ordinary statement gets its operand group from the mnemonic, taken from the full decoded
    // text and not from the shortened entry text. A parameter line has its group in its second
    // kind byte instead.
    const int16_t group =
        lineKind == 0 ? classifyMnemonic(decoded) : static_cast<int16_t>(context.statementKinds[index][1]);
    int16_t kind = operandKindFromText(area, group);
    // Indirect addressing replaces the kind found from the area text, so it has to be set before
    // the operand is formatted and before the tag lookup asks whether the kind takes a tag.
    if (indirect != 0) kind = 37;
    // Groups 13 and 19 show an operand without an area, so two blanks stand in its place.
    // Otherwise the area is brought to exactly two characters, \"T\" becoming \"T \", so the
    // operand text begins at the third character in either case.
    if (area[0] != '\0' || group == 13 || group == 19) {
        std::string text(area);
        text.resize(2, ' ');
        if (group == 13 || group == 19) text = "  ";
        text += formatOperandText(statement, kind, group, &context);
        const std::size_t n = std::min<std::size_t>(text.size(), kOperandTextSize - 1);
        std::memcpy(operand, text.data(), n);
        operand[n] = '\0';
    }
    uint16_t entry = kNoEntry;
    // A tag needs an open allocation table, a kind that takes tags and a loaded work area; the
    // pointer is tested before the search and the copy use it. If no entry is found, tag and long
    // text stay empty.
    if (session.allocationTableOpen != 0 && kindTakesTag(kind) && context.workArea != nullptr &&
        findOperandEntry(statement, context, entry, lineKind) == 1) {
        const std::size_t n = strnlen(context.workArea[entry], kTagTextSize - 1);
        std::memcpy(tag, context.workArea[entry], n);
        tag[n] = '\0';
        if (session.longTextDisplay != 0) readLongText(context, longText, entry);
    }
}

namespace {

// The windows and state of one run of the editor.
class StlEditor {
public:
    StlEditor(EditorTables& tables, BlockContext& context, SessionRecord& session)
        : tables_(tables), context_(context), session_(session) {}

    uint16_t run();

private:
    // Worked out anew on each call, because editing the block header can move the code start while
    // the editor runs. A negative result of blockCodeStart becomes 0, so it can serve as an index.
    int16_t start() const { return static_cast<int16_t>(std::max<int32_t>(blockCodeStart(context_), 0)); }
    int16_t last() const { return static_cast<int16_t>(context_.statementCount - 1); }
    uint8_t kind(int s) const { return context_.statementKinds[s][0]; }
    // The kind is tested first: the word of a parameter line is no instruction and could classify
    // as a segment statement by chance.
    bool segmentAt(int s) const {
        return kind(s) == 0 && classifyInstruction(context_.image[s].code) == iclass::kSegmentOrLabel;
    }

    bool openWindows();
    void closeWindows();
    // While the editor runs, statementCount is the valid length and the header word lags behind.
    // It is brought up to date before a save, before the header editor and on leaving, since the
    // header word is what run and headerEditor read the count from.
    void writeLength() { lengthUnit(context_).operand = static_cast<uint16_t>(context_.statementCount); }
    uint16_t leave(uint16_t result);
    bool appendEmpty();
    void ensureStatement();
    void normaliseCurrent();
    void recomputeWork();
    // The line table is derived from the statements, so after an insertion, a deletion or a
    // changed statement the order is rebuild, redraw, place. Drawing or moving the cursor on an
    // old table would use rows that no longer match the block.
    void rebuild() { buildStlLineTable(context_, tables_); }
    void redraw() {
        drawStlDisplay(static_cast<uint16_t>(display_), context_, tables_, 0, stlop::kRepaint, 0, 0, session_, 0);
    }
    void place() { moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kPlace, 0, 0); }
    void firstLineAroundCurrent();
    void softKeys(uint16_t mask) { drawFunctionKeyBar(softKeys_, 910, mask); }

    void lineMode();
    uint16_t commands(bool& ended);
    void headerEditor(bool& ended, uint16_t& result);
    void positionOnLine();
    void enterStatement(uint16_t key);
    void storeEntered(const Statement& st, uint16_t result, uint16_t tagChanged);
    void deleteStatementLine();
    void restoreDeleted();

    // The three references belong to the caller and must outlive the editor object. Changes go
    // straight into the caller's block; there is no working copy to discard.
    EditorTables& tables_;
    BlockContext& context_;
    SessionRecord& session_;
    // The handles stay -1 until their window has been opened, and openWindows can stop half-way,
    // so closeWindows may meet some that are still -1.
    int16_t softKeys_ = -1;
    int16_t display_ = -1;
    int16_t status_ = -1;
    int16_t parameter_ = -1;
    int16_t columns_ = 80;
    int16_t rows_ = 25;
    uint16_t help_ = 0;
};

// Opens the four windows one after the other and stops at the first failure, then closes what was
// opened and reports it. The parameter window is opened but not shown here; the cursor functions
// show or hide it depending on the line the cursor is on.
bool StlEditor::openWindows() {
    auto open = [](int16_t& window, uint16_t colour, uint16_t frame, int16_t x, int16_t y, int16_t w, int16_t h) {
        // setwindow takes the window flags in this variable and gives the handle back in it, so
        // each window needs a fresh one. The member is set on success and otherwise keeps -1.
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, colour, 0, frame, x, y, w, h) != 1) return false;
        window = static_cast<int16_t>(handle);
        return true;
    };
    // On a screen of 25 rows the soft keys take row 24, the display has 22 rows from row 1 to row
    // 22, and the status line is row 0. The parameter window lies over the first row of the
    // display.
    if (open(softKeys_, g_colorFootLinePassive, g_colorFootLineActive, 0, static_cast<int16_t>(rows_ - 1), 80, 1) &&
        open(display_, g_colorEditorPassive, g_colorEditorPassive, 0, 1, columns_, static_cast<int16_t>(rows_ - 3)) &&
        open(status_, g_colorStatusLinePassive, g_colorStatusLinePassive, 0, 0, 71, 1) &&
        open(parameter_, g_colorStatusLinePassive, g_colorStatusLinePassive, 0, 1, 80, 1)) {
        win_show(softKeys_);
        win_show(display_);
        win_show(status_);
        return true;
    }
    closeWindows();
    showMessage(kMsgLine, msg::kNoMoreWindows);
    return false;
}

void StlEditor::closeWindows() {
    win_closeEach({&parameter_, &status_, &display_, &softKeys_});
}

// The common way out for a normal end. The length word is written so that the caller finds the
// current statement count in the header, and the insert mode set by run is switched off again.
uint16_t StlEditor::leave(uint16_t result) {
    closeWindows();
    writeLength();
    setInsertMode(0);
    return result;
}

// Appends an empty statement at the end of the block; false when the
// block has no room for it.
bool StlEditor::appendEmpty() {
    const int s = context_.statementCount;
    if (s >= kMaxStatements) {
        showMessage(kMsgStandingPrompt, msg::kBlockLimitExceeded);
        return false;
    }
    context_.image[s] = Statement{kEmptyStatementCode, 0};
    std::memset(context_.statementTexts[s], 0, kTextBytes);
    std::memset(context_.statementKinds[s], 0, kKindBytes);
    std::memset(context_.statementFields[s], 0, kFieldBytes);
    context_.statementCount = static_cast<int16_t>(s + 1);
    return true;
}

// At least one statement behind the code start.
void StlEditor::ensureStatement() {
    // With the code start at 5 and a count of 3, the count is first raised to 5, then the
    // insertion at 5 makes it 6. Without the correction insertStatementAt would refuse an index
    // behind the count.
    if (context_.statementCount <= start()) {
        context_.statementCount = start();
        insertStatementAt(context_, start());
    }
}

// The current statement inside the block, on no segment statement and no
// call-parameter header.
void StlEditor::normaliseCurrent() {
    // The order is needed: the lower limit first, then a statement to stand on, then the step off
    // a segment statement, then the upper limit, because that step may pass the end. Last comes
    // the step from a parameter header back to its call.
    if (context_.currentStatement < start()) context_.currentStatement = start();
    ensureStatement();
    if (context_.currentStatement <= last() && segmentAt(context_.currentStatement)) ++context_.currentStatement;
    if (context_.currentStatement > last()) context_.currentStatement = last();
    if (context_.currentStatement > start() && kind(context_.currentStatement) == 3) --context_.currentStatement;
}

// The work statement is the segment statement at or above the cursor, and the segment commands act
// on it. The search stops at the code start even if no segment stands there, so users of the value
// still test it with segmentAt.
void StlEditor::recomputeWork() {
    int w = context_.currentStatement;
    while (w > start() && !segmentAt(w)) --w;
    context_.workStatement = static_cast<int16_t>(w);
}

void StlEditor::firstLineAroundCurrent() {
    const int s = std::clamp<int>(context_.currentStatement, 0, kMaxStatements - 1);
    const int line = tables_.statementMap[s][1] == stlline::kNoEntry ? 0 : tables_.statementMap[s][1];
    tables_.firstLine = static_cast<uint16_t>(std::max(0, line - 10));
}

uint16_t StlEditor::run() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    columns_ = static_cast<int16_t>(screen.columns);
    rows_ = static_cast<int16_t>(screen.rows);
    help_ = g_currentHelpNumber;

    trimStatementCount(context_);
    int16_t from = start();
    if (g_openAtLinkError == 1 && g_sequenceErrorStatement > from) from = g_sequenceErrorStatement;
    // The request to open at a link error is used up here, so the next opening of the editor does
    // not jump to the same statement again.
    g_openAtLinkError = 0;
    g_sequenceErrorStatement = 0;
    // The header word is taken as the length but held between the code start and the table size,
    // so a damaged word cannot lead outside the tables.
    context_.statementCount = static_cast<int16_t>(std::clamp<int>(lengthUnit(context_).operand, start(), kMaxStatements));
    context_.currentStatement = std::max(context_.currentStatement, from);
    normaliseCurrent();
    recomputeWork();

    if (!openWindows()) return 0;
    setInsertMode(1);
    // firstLineAroundCurrent reads the map that rebuild fills, and the drawing uses the first line
    // it sets; the cursor can be placed only after that.
    rebuild();
    firstLineAroundCurrent();
    tables_.horizontalOffset = 0;
    softKeys(0x3FF);
    redraw();
    place();

    for (;;) {
        drawEditorStatusLine(static_cast<uint16_t>(status_), context_, session_);
        // A menu or an entry field may have set a help number of its own, so the one found on
        // entry is put back before each key.
        g_currentHelpNumber = help_;
        uint16_t key = rkeyin();
        // A hotkey, pressed here or handed back by a field, a menu or line
        // mode as its command, leaves the editor with that command.
        uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkey == 0 && key >= kHotkeyCommandBase) hotkey = key;
        // The hotkey shares the way out of Esc. There the command becomes the result of the
        // editor, while a plain Esc gives 1.
        if (hotkey != 0) key = kKeyEsc;
        switch (key) {
            case kKeyUp:
            case kKeyDown:
                moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kLine,
                              key == kKeyUp ? 1 : 0, 0);
                break;
            case kKeyPgUp:
            case kKeyPgDn:
                moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kPage,
                              key == kKeyPgUp ? 1 : 0, 0);
                break;
            case kKeyHome:
            case kKeyEnd:
                moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kFirstOrLast,
                              key == kKeyHome ? 1 : 0, 0);
                break;
            case kKeyCtrlPgUp:
            case kKeyCtrlPgDn:
                moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kSegment,
                              key == kKeyCtrlPgUp ? 1 : 0, 0);
                break;
            case kKeyLeft:
                // Line mode inserts and deletes whole statements, which is not possible on a
                // parameter line or header, so there the key does nothing.
                if (kind(context_.currentStatement) == 0) lineMode();
                break;
            case kKeyF9: {
                bool ended = false;
                const uint16_t result = commands(ended);
                // When a command ends the editor, the windows are already closed, so the result
                // goes straight back without another leave.
                if (ended) return result;
                break;
            }
            case kKeyF10: {
                softKeys(0x200);
                const int16_t r = popupMenu(0, static_cast<int16_t>(columns_ - 19),
                                            static_cast<int16_t>(rows_ - 25), kOperationsMenuRequest);
                softKeys(0x3FF);
                if (r == -2) showMessage(kMsgLine, msg::kNoMemory);
                // The menu's command is pushed back as a key; the next pass of the loop recognises
                // it by its value and leaves the editor with it.
                if (r >= static_cast<int16_t>(kHotkeyCommandBase)) pushKey(static_cast<uint16_t>(r));
                place();
                break;
            }
            case kKeyCtrlBackspace:
                restoreDeleted();
                break;
            case kKeyEsc:
                return leave(hotkey != 0 ? hotkey : 1);
            case kKeyEnter:
                // In insert mode Enter on a segment statement opens an empty line in front of it.
                // The index of the cursor does not change, so it then stands on that new line. In
                // overwrite mode the cursor just goes down. On other statements Enter starts the
                // entry like any other key.
                if (segmentAt(context_.currentStatement)) {
                    if (isInsertMode()) {
                        if (insertStatementAt(context_, context_.currentStatement) == 1) {
                            rebuild();
                            redraw();
                            place();
                            markBlockModified();
                        }
                    } else {
                        pushKey(kKeyDown);
                    }
                    break;
                }
                [[fallthrough]];
            default:
                enterStatement(key);
                break;
        }
    }
}

// Handles whole lines while the cursor stands one column left of its normal place. After an
// operation that calls place, the cursor is put back one column to the left to show that the mode
// goes on. It returns to run on Right, Tab, a movement or function key, or a hotkey.
void StlEditor::lineMode() {
    int16_t column = 0;
    int16_t row = 0;
    win_getCursor(display_, &column, &row);
    win_setCursor(display_, static_cast<int16_t>(column - 1), row);
    for (;;) {
        drawEditorStatusLine(static_cast<uint16_t>(status_), context_, session_);
        g_currentHelpNumber = help_;
        const uint16_t key = rkeyin();
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkey != 0) {
            pushKey(hotkey);
            return;
        }
        switch (key) {
            case kKeyLeft:
                if (segmentAt(context_.currentStatement)) {
                    win_getCursor(display_, &column, &row);
                    // On a segment statement, Left first brings the cursor to column 15 and opens
                    // the label operation only from there. From column 40 the first press just
                    // moves the cursor; the second one, at column 15, runs the operation.
                    if (column <= 15) {
                        const uint16_t r = runSegmentLabelOperation(2, context_, session_, context_.currentStatement);
                        if (r >= kHotkeyCommandBase) pushKey(r);
                        rebuild();
                        redraw();
                        markBlockModified();
                        place();
                    }
                    win_getCursor(display_, &column, &row);
                    win_setCursor(display_, 15, row);
                } else {
                    place();
                    win_getCursor(display_, &column, &row);
                    win_setCursor(display_, static_cast<int16_t>(column - 1), row);
                }
                break;
            case kKeyTab:
            case kKeyRight:
                place();
                return;
            case kKeyEnter:
            case kKeyEsc:
            case kKeyF9:
            case kKeyF10:
            case kKeyCtrlBackspace:
            case kKeyHome:
            case kKeyUp:
            case kKeyPgUp:
            case kKeyEnd:
            case kKeyDown:
            case kKeyPgDn:
                // These keys end line mode and are pushed back, so that run carries them out as if
                // line mode had not been on. Right and Tab above are used up by leaving.
                place();
                pushKey(key);
                return;
            case 'I':
            case 'i':
                if (insertStatementAt(context_, context_.currentStatement) == 1) {
                    rebuild();
                    redraw();
                    markBlockModified();
                }
                place();
                win_getCursor(display_, &column, &row);
                win_setCursor(display_, static_cast<int16_t>(column - 1), row);
                break;
            case kKeyDel:
                // A segment statement has its own removal function; the plain deletion is for
                // ordinary statements and calls.
                if (segmentAt(context_.currentStatement)) {
                    deleteSegmentStart(display_, parameter_, context_, tables_, session_);
                    place();
                } else {
                    deleteStatementLine();
                }
                win_getCursor(display_, &column, &row);
                win_setCursor(display_, static_cast<int16_t>(column - 1), row);
                break;
            default:
                break;
        }
    }
}

// Deletes the statement under the cursor, a call together with its parameter box. Parameter lines
// are refused, because removing one alone would leave the header's count wrong.
void StlEditor::deleteStatementLine() {
    const int16_t i = context_.currentStatement;
    if (i > last()) return;
    if (i < start()) {
        showMessage(kMsgLine, msg::kInternalError, "A4");
        return;
    }
    if (kind(i) != 0) {
        showMessage(kMsgStandingPrompt, msg::kParameterLineNotDeletable);
        return;
    }
    int16_t n = 1;
    // A call counts its own unit, the header and the lines: operand 3 in the header gives 3 + 2 =
    // 5 units. If no header follows, just the call is deleted.
    if (getClassAttribute(rgetlsym(context_, i)) == 15 && i + 1 <= last() && kind(i + 1) == 3)
        n = static_cast<int16_t>(context_.image[i + 1].operand + 2);
    markBlockModified();
    deleteStatements(context_, i, n);
    // Deleting the last remaining statement leaves an empty one in its place, so the cursor has a
    // line to stand on. Then the cursor is pulled back if the end of the block was removed.
    ensureStatement();
    if (context_.currentStatement > last()) context_.currentStatement = last();
    rebuild();
    redraw();
    place();
}

void StlEditor::restoreDeleted() {
    if (undoDeletedLines(context_) != 1) {
        place();
        return;
    }
    // A restored segment statement goes through the same follow-up as a newly entered one (case 3
    // of storeEntered), so rebuilding and drawing are not repeated here.
    if (segmentAt(context_.currentStatement)) {
        afterSegmentStatement(display_, parameter_, context_, tables_, session_);
        return;
    }
    rebuild();
    redraw();
    place();
}

// Runs the line entry on the current statement. The image is not changed until storeEntered, so
// each early return leaves the old statement in place and only has to repair the picture. Segment
// statements are refused before the key is pushed back.
void StlEditor::enterStatement(uint16_t key) {
    const int16_t current = context_.currentStatement;
    if (segmentAt(current)) {
        showMessage(kMsgStandingPrompt, msg::kKeyNotPermitted);
        return;
    }
    // The key that started the entry is the first key of the entry.
    pushKey(key);
    const Statement old = context_.image[current];
    char mnemonic[kMnemonicTextSize] = {};
    char operand[kOperandTextSize] = {};
    char tag[kTagTextSize] = {};
    char longText[kLongTextBufferSize] = {};
    loadEntryFields(context_, session_, current, mnemonic, operand, tag, longText);
    // The texts as the line showed them: a line left with none of them
    // changed keeps its statement as it was, whatever its text would
    // encode to (a damaged code word reads as a statement that encodes to
    // another word).
    const std::string shown[] = {mnemonic, operand, tag, longText};
    softKeys(0x3FC);
    // The entry works on a copy that starts as the old statement.
    Statement entered = old;
    uint16_t tagChanged = 0;
    const uint16_t result = editOperandOrSymbol(display_, mnemonic, operand, tag, longText, entered, context_,
                                                session_, tagChanged);
    softKeys(0x3FF);
    if (tagChanged == 0 && shown[0] == mnemonic && shown[1] == operand && shown[2] == tag && shown[3] == longText)
        entered = old;
    // A hotkey during the entry drops the typed texts; the command is handed on to run, which
    // leaves the editor with it.
    if (result >= kHotkeyCommandBase) {
        pushKey(result);
        redraw();
        place();
        return;
    }
    if (result == 0 || result == 2) {
        redraw();
        place();
        return;
    }
    // Two results store the statement: 1 finished downwards, 3 finished upwards. Results 0 and 2
    // have dropped the entry above.
    if (result != 1 && result != 3) {
        showMessage(kMsgLine, msg::kInternalError, "A3");
        redraw();
        place();
        return;
    }
    storeEntered(entered, result, tagChanged);
}

// Writes the entered statement and decides where the cursor goes and whether a new line is opened.
// The cursor column and the kind of the line are read first, because classification, redrawing and
// cursor moves can change them.
void StlEditor::storeEntered(const Statement& st, uint16_t result, uint16_t tagChanged) {
    const bool down = result == 1;
    const bool instruction = kind(context_.currentStatement) == 0;
    int16_t column = 7;
    int16_t row = 0;
    // Columns up to 6 put the new line in front of the statement, columns from 7 on behind it. If
    // the cursor cannot be read, 7 selects the place behind.
    if (win_getCursor(display_, &column, &row) == 0) column = 7;
    // Must come before the image is written, since it compares with the old statement and may
    // delete the old call's parameters.
    const uint16_t outcome = classifyEnteredStatement(context_, st);
    // A reference into the block context: changing it moves the editor's cursor.
    int16_t& current = context_.currentStatement;
    switch (outcome) {
        case 1:
        case 2:
        case 5: {
            markBlockModified();
            context_.image[current] = st;
            // The saved text belongs to the statement that was replaced and would no longer match
            // it.
            std::memset(context_.statementTexts[current], 0, kTextBytes);
            if (!down) {
                rebuild();
                redraw();
                // Finished upwards: the cursor goes up, or after a replaced
                // call stays on the statement.
                if (outcome == 5)
                    place();
                else
                    moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kLine, 1, 0);
                return;
            }
            bool appended = false;
            // At the end of the block an empty statement is added, so that the move downwards has
            // a line to reach.
            if (outcome != 5 && current == last()) {
                appendEmpty();
                appended = true;
            }
            if (outcome != 5 && isInsertMode() && instruction) {
                // The cursor is set one statement above its goal, because the line move below
                // steps down once. With the cursor on 20 and column 10, the new line is 21:
                // current goes to 21, back to 20, and the move reaches 21. With column 5 the new
                // line takes 20 and the stored statement 21: current goes to 19, and the move
                // reaches 20.
                if (column > 6) {
                    if (!appended && insertStatementAt(context_, static_cast<int16_t>(current + 1)) == 1) ++current;
                    else if (appended) ++current;
                } else {
                    // The new line goes in front; the stored one moves down.
                    insertStatementAt(context_, current);
                }
                // The cursor moves down onto the new line below.
                if (current > start()) --current;
                // If the statement above is a parameter header, the start goes back to its call,
                // since the cursor does not stand on headers.
                if (current > start() && kind(current) == 3) --current;
            }
            rebuild();
            redraw();
            moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kLine, 0, 0);
            if (tagChanged != 0) redraw();
            return;
        }
        case 3:
            markBlockModified();
            context_.image[current] = st;
            afterSegmentStatement(display_, parameter_, context_, tables_, session_);
            return;
        case 4: {
            markBlockModified();
            context_.image[current] = st;
            char area[kAreaTextSize] = {};
            char mnemonic[kMnemonicTextSize] = {};
            int16_t indirect = 0;
            decodeInstruction(st, mnemonic, area, indirect, 0);
            char name[8] = {};
            // The block name is two characters of the area and three digits of the number: area
            // \"PB\" with operand 7 gives \"PB007\". The remainder keeps the number to three
            // digits, so the name fits its buffer.
            std::snprintf(name, sizeof name, "%.2s%03u", area, static_cast<unsigned>(st.operand % 1000));
            if (transferBlockFile(kTransferCallParameters | kTransferQuiet, context_, session_, name) != 1) {
                // Without its parameter list the call would be incomplete, so the line becomes an
                // empty statement again when the block cannot be fetched.
                context_.image[current] = Statement{kEmptyStatementCode, 0};
            } else {
                // The index of the first unit behind the call's box. For a call at 20 with its
                // header at 21 and three lines, 21 + 3 + 1 = 25. Without a header it is simply the
                // next statement.
                int box = current + 1;
                if (box <= last() && kind(box) == 3) box += context_.image[box].operand + 1;
                if (box > last()) {
                    // The box ends the block: the empty statement appended
                    // behind it takes the next statement, so finished
                    // downwards the cursor goes onto it.
                    if (appendEmpty() && down) current = last();
                } else if (isInsertMode() && instruction && down) {
                    // Left of the statement the new line goes in front of the call and the cursor
                    // stays on that index. Otherwise it goes behind the whole box, as an insertion
                    // inside it would be refused. If there is no room, the cursor ends on the last
                    // unit of the box.
                    if (column <= 6) {
                        insertStatementAt(context_, current);
                    } else if (insertStatementAt(context_, static_cast<int16_t>(box)) == 1) {
                        current = static_cast<int16_t>(box);
                    } else {
                        current = static_cast<int16_t>(box - 1);
                    }
                }
            }
            rebuild();
            redraw();
            place();
            return;
        }
        case 6:
            // The label operation runs while the old segment statement is still in the image; the
            // new statement overwrites it afterwards.
            runSegmentLabelOperation(1, context_, session_, current);
            if (down && current == last()) appendEmpty();
            context_.image[current] = st;
            rebuild();
            redraw();
            moveStlCursor(display_, parameter_, context_, session_, tables_, stlcursor::kLine, down ? 0 : 1, 0);
            markBlockModified();
            return;
        default:
            showMessage(kMsgLine, msg::kInternalError, down ? "A1" : "A2");
            return;
    }
}

// Shows the COMMANDS menu and carries out the chosen command. When ended is set, the windows are
// closed and the result is the editor's own; otherwise the return value has no meaning and run
// goes on.
uint16_t StlEditor::commands(bool& ended) {
    softKeys(0x200);
    const int16_t code = popupMenu(0, static_cast<int16_t>(columns_ - 31), static_cast<int16_t>(rows_ - 24),
                                   kCommandsMenuRequest);
    softKeys(0x3FF);
    ended = false;
    if (code == -2) {
        showMessage(kMsgLine, msg::kNoMemory);
        place();
        return 0;
    }
    if (code >= static_cast<int16_t>(kHotkeyCommandBase)) {
        pushKey(static_cast<uint16_t>(code));
        return 0;
    }
    uint16_t result = 0;
    switch (code) {
        case 16: {
            // The save takes the block from the context, so the length word in its header has to
            // be current first.
            writeLength();
            const uint16_t r = saveEditorBlock(tables_, context_, session_, kSaveFromEditor);
            if (r >= kHotkeyCommandBase) pushKey(r);
            place();
            break;
        }
        case 17:
            if (session_.allocationTableOpen == 0) {
                showMessage(kMsgLine, msg::kAllocationTableNotOpen);
                return 0;
            }
            saveProjectNameBlock(context_, session_);
            place();
            break;
        case 1:
            headerEditor(ended, result);
            if (ended) return result;
            break;
        case 2:
            // Acts on the work statement, the start of the segment the cursor is in, and not on
            // the cursor's own line.
            if (runSegmentLabelOperation(2, context_, session_, context_.workStatement) == 1) {
                rebuild();
                redraw();
            }
            markBlockModified();
            place();
            break;
        case 3:
            if (segmentAt(context_.workStatement)) {
                const int16_t saved = context_.currentStatement;
                // The comment editor is given no index and takes the current statement from the
                // context, so the cursor is lent to the segment statement and restored right after
                // the call.
                context_.currentStatement = context_.workStatement;
                const uint16_t r = editSegmentComment(0, context_, session_);
                context_.currentStatement = saved;
                if (r >= kHotkeyCommandBase) pushKey(r);
                redraw();
            } else {
                showMessage(kMsgLine, msg::kNoSegmentForComment);
            }
            place();
            break;
        case 5:
            // These three functions get the windows and the line table and see to the display
            // themselves, so nothing is rebuilt or redrawn here.
            insertSegmentStart(display_, parameter_, context_, tables_, session_);
            break;
        case 6:
            deleteSegmentStart(display_, parameter_, context_, tables_, session_);
            break;
        case 7:
            deleteSegment(display_, parameter_, context_, tables_, session_);
            break;
        case 15:
        case 18:
        case 4:
        case 19: {
            LocateView view;
            // The view holds pointers to this local and to members of the editor, so it is valid
            // only during the Locate call.
            uint16_t drawMode = 0;
            view.displayWindow = &display_;
            view.parameterWindow = &parameter_;
            view.drawMode = &drawMode;
            view.context = &context_;
            view.session = &session_;
            view.tables = &tables_;
            const uint16_t r = runLocateCommand(static_cast<uint16_t>(code), 1, context_, view);
            if (r >= kHotkeyCommandBase) pushKey(r);
            // Locate may leave the current statement outside the code, so it is brought between
            // the first and the last statement before the cursor is placed.
            context_.currentStatement = std::clamp<int16_t>(context_.currentStatement, start(), last());
            place();
            break;
        }
        case 8: case 9: case 10: case 11: case 12: case 13: {
            int16_t column = 0;
            int16_t row = 0;
            win_getCursor(display_, &column, &row);
            // The menu codes 8 to 13 become the segment operations 2 to 7. Result 2 is followed by
            // a new work statement, line table and picture; for other results the cursor position
            // saved above is enough.
            const uint16_t r = runSegmentOperation(context_, session_, static_cast<uint16_t>(status_), static_cast<uint16_t>(code - 6));
            if (r >= kHotkeyCommandBase) pushKey(r);
            if (r == 2) {
                recomputeWork();
                rebuild();
                firstLineAroundCurrent();
                redraw();
                place();
            } else {
                win_setCursor(display_, column, row);
            }
            break;
        }
        case 20:
            positionOnLine();
            break;
        case 22:
            session_.presentation = 3;
            session_.chosenPresentation = 3;
            ended = true;
            return leave(2);
        default:
            place();
            break;
    }
    // A command may have chosen another presentation. Values other than 0 and 1 end this editor
    // with result 2, just as menu code 22 does with presentation 3.
    if (session_.chosenPresentation != 1 && session_.chosenPresentation != 0) {
        ended = true;
        return leave(2);
    }
    softKeys(0x3FF);
    return 0;
}

// Lets the user edit the block header, which can change the code start, the length and the block
// name. The length word is written first, because the count is read back from it afterwards.
void StlEditor::headerEditor(bool& ended, uint16_t& result) {
    writeLength();
    const int16_t oldStart = start();
    const int oldBody = context_.statementCount - oldStart;
    const uint16_t r = editBlockHeader(0, context_, session_);
    if (r >= kHotkeyCommandBase) pushKey(r);
    const char* name = session_.lastBlockName != nullptr ? session_.lastBlockName : "";
    if (name[0] == 'D' || name[0] == 'd') {
        // Closes the windows without leave, so the length word in the image stays as the header
        // editor left it.
        closeWindows();
        setInsertMode(0);
        ended = true;
        result = 2;
        return;
    }
    if (name[0] == '\0') {
        showMessage(kMsgLine, msg::kBlockHasNoName);
        ended = true;
        result = leave(0);
        return;
    }
    setInsertMode(1);
    const int16_t newStart = start();
    context_.statementCount = static_cast<int16_t>(std::clamp<int>(lengthUnit(context_).operand, newStart, kMaxStatements));
    // Another number of statements behind the code start means that old positions no longer hold,
    // so cursor, work statement and first line are determined anew.
    if (context_.statementCount - newStart != oldBody) {
        normaliseCurrent();
        recomputeWork();
        rebuild();
        firstLineAroundCurrent();
    } else if (newStart != oldStart) {
        // Only the start has moved, so the positions move with it: a start going from 5 to 7 takes
        // the cursor from 20 to 22 and keeps it on the same statement.
        const int d = newStart - oldStart;
        context_.currentStatement = static_cast<int16_t>(context_.currentStatement + d);
        context_.workStatement = static_cast<int16_t>(context_.workStatement + d);
        rebuild();
    }
    redraw();
    place();
}

// The window is laid out from the length of the prompt. With 38 characters it is 47 columns wide,
// begins at column 22, and has its field at column 40, behind the prompt; a changed prompt needs
// no other change.
void StlEditor::positionOnLine() {
    static const char kPrompt[] = "Line no.(from ZLK error stack (F1)) : ";
    const auto l = static_cast<int16_t>(std::strlen(kPrompt));
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorPulldownPassive, 2, g_colorPulldownPassive, static_cast<int16_t>(60 - l), 18,
                  static_cast<int16_t>(l + 9), 3) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    win_writeText(window, 1, 1, kAttrWindow, kPrompt);
    char text[5] = {};
    int16_t caret = 0;
    const uint16_t r = editField(window, static_cast<int16_t>(l + 2), 1, kAttrWindow, 4, caret, "____", text, "0-9",
                                 0x31);
    win_close(window);
    if (r == kFieldEnter) {
        // An empty field reads as 0 and, like a number inside the block header, leads to the first
        // statement. Leaving the field other than by Enter keeps the cursor where it was.
        int n = std::atoi(text);
        if (n < start()) n = start();
        if (n > context_.statementCount) n = context_.statementCount;
        context_.currentStatement = static_cast<int16_t>(n);
    }
    place();
}

}  // namespace

// Prints when the range is real, that is when the end lies behind the start and is not 0, and
// otherwise runs the editor on the screen. A range from -1 to 0 therefore opens the editor. The
// print branch returns the printout's result, or 0 if its window cannot be opened.
uint16_t runStlEditor(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from, int16_t to) {
    if (to > from && to != 0) {
        // Printing does not go through the editor's set-up, so the work statement is put to the
        // code start here.
        context.workStatement = static_cast<int16_t>(std::max<int32_t>(blockCodeStart(context), 0));
        uint16_t handle = 0x600;
        // The page window takes its size from the session's page width and length, not from the
        // screen.
        if (setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1,
                      static_cast<int16_t>(session.pageWidth), static_cast<int16_t>(session.pageLength)) != 1) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return 0;
        }
        const uint16_t result = drawStlDisplay(handle, context, tables, 0, stlop::kPrint, static_cast<uint16_t>(from),
                                               static_cast<uint16_t>(to), session, 0);
        win_close(static_cast<int16_t>(handle));
        return result;
    }
    StlEditor editor(tables, context, session);
    return editor.run();
}

// Calls the editor through a pointer in a table, so callers of aedit do not depend on one fixed
// function. The pointer must be set before the first call.
uint16_t aedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from, int16_t to) {
    return g_editorStandIns.aedit(tables, context, session, from, to);
}
