// The allocation table window: one line per entry with its operand, tag
// and long text, an entry line over the current entry in which entries are
// typed, changed and copied, deletion, search by operand and by tag, and
// saving the table from the COMMANDS menu.  Mode 0 edits one entry alone
// (the caller names it); a print selector with a range prints the table.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "lang/alloctablewindow.h"
#include "lang/editorwindows.h"
#include "print/print.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

// The mnemonic groups of the table's operands and of the operand search.
constexpr int16_t kTableGroup = 28;
// The search field accepts operands by this group, but the typed text is then encoded with
// kTableGroup, as for an entry.
constexpr int16_t kSearchGroup = 38;
constexpr uint16_t kSoftKeyContext = 6;
constexpr uint16_t kCommandsMenu = 7;
constexpr uint16_t kSaveAllocationTable = 12;
// The frame stands at columns 0, 12, 29 and 72. A full tag of 15 characters from column 14 ends
// right before column 29, and a long text of 40 from column 31 ends at column 70, so widening a
// field means moving the frame in kTopRow and frameRow too.
constexpr int kWindowWidth = 73;
constexpr uint16_t kLastEntry = kAllocationSlots - 1;  // 4092
// Being negative, this value fails the tests for an open line and cannot equal current_, which
// starts at 0.
constexpr int16_t kNoLine = -2;
constexpr int16_t kOperandColumn = 2;
constexpr int16_t kTagColumn = 14;
constexpr int16_t kLongTextColumn = 31;
constexpr const char* kTitle = "Allocation Table";

// The fields of the entry line.
enum Field : int16_t { kOperand = 1, kTag = 2, kLongText = 3, kStore = 4 };

// Field results of the operand, tag and long-text fields.
enum FieldResult : uint16_t {
    // Field editors return these small values or a hotkey command from kHotkeyCommandBase up, so
    // the hotkey test has to stand apart from the comparisons with these names.
    kFieldEsc = 0, kEnter = 1, kOutAtStart = 2, kOutAtEnd = 3, kDown = 4, kUp = 5, kDotEmpty = 6,
    kDotBracket = 7,
};

// Answers of the entry line.
enum Answer : uint16_t { kGivenUp = 0, kStored = 1, kStoredDown = 2, kStoredUp = 3, kAgain = 4 };

// The dividers at columns 12 and 29 must agree with frameRow, which draws the rows below this one.
const char* const kTopRow =
    "\xDA\xC4\xC4Operand\xC4\xC4\xC2\xC4Tag\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4Long-Text"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";

std::string frameRow(char left, char tee, char right, char fill) {
    std::string row(kWindowWidth, fill);
    row[0] = left;
    row[12] = tee;
    row[29] = tee;
    row[kWindowWidth - 1] = right;
    return row;
}

// The output needs max + 1 bytes. The input may lack a terminator within max, as a tag slot can.
void copyCut(char* out, const char* in, std::size_t max) {
    const std::size_t n = strnlen(in, max);
    std::memcpy(out, in, n);
    out[n] = '\0';
}

std::string trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// One state of the entry line's undo ring.
struct EntryState {
    char operand[25] = {};
    char tag[16] = {};
    char longText[43] = {};
    int16_t field = kOperand;
};

// The state between keys is current_ (0 up to the entry count, where the count itself is the empty
// line behind the last entry), firstShown_ and an optional open line newLine_. runEditor handles
// movement and commands, and passes to editEntry for typing; afterEntry then moves on from the
// answer. The entry itself is changed in the BlockContext, while the texts being typed live in
// operand_, tag_ and longText_ until storeEntry writes them.
class AllocationWindow {
public:
    AllocationWindow(EditorTables& tables, BlockContext& context, SessionRecord& session, uint16_t mode)
        : tables_(tables), context_(context), session_(session), mode_(mode) {}

    uint16_t runEditor(uint16_t first);

private:
    uint16_t count() const { return context_.sectionTable[kEntryCountWord]; }
    bool exists(int entry) const { return entry >= 0 && entry < count(); }
    bool oneEntry() const { return mode_ == 0; }
    bool withLongText() const { return session_.allocationTableOpen != 0; }
    // The top and bottom borders take two of the window's rows.
    int bodyRows() const { return oneEntry() ? 1 : rows_ - 2; }

    bool openWindows();
    void closeWindows();
    uint16_t leave(uint16_t result);
    void softKeys(uint16_t mask) {
        // The one-entry mode opens no soft-key window, so the handle stays -1 and the bar is not
        // drawn.
        if (softKeys_ >= 0) drawFunctionKeyBar(softKeys_, kSoftKeyContext, mask);
    }

    // The display: entries with the open new line shown in front of the
    // entry it was opened at.
    int lineCount() const { return count() + 1 + (newLine_ >= 0 ? 1 : 0); }
    int displayIndexOfEntry(int entry) const { return entry + (newLine_ >= 0 && entry >= newLine_ ? 1 : 0); }
    int entryLineIndex() const {
        // While copying, current_ still names the source entry and the line being edited is the
        // one below it, so the new line wins here although the two differ.
        if (newLine_ >= 0 && (newLine_ == current_ || copy_)) return newLine_;
        return displayIndexOfEntry(current_);
    }
    void scrollToCurrent();
    void drawTable();
    void drawEntryRow(int row, int entry);
    void placeEntryLine();
    void showEntryLine();

    void entryTexts(int entry, char* operand, char* tag, char* longText) const;
    // With `given` the statement is formatted instead of a table entry, and `entry` is not looked
    // at. storeEntry uses this to build a tag for an operand that is not in the table yet.
    std::string operandText(int entry, uint16_t* check, const Statement* given = nullptr) const;

    void move(uint16_t key);
    void closeNewLine() {
        newLine_ = kNoLine;
        copy_ = false;
    }
    uint16_t afterEntry(uint16_t answer);
    uint16_t editEntry();
    int16_t checkOperand(uint16_t fieldResult, uint16_t& answer, bool& end);
    int16_t storeEntry(uint16_t& answer, bool& end);
    uint16_t entryLineResult() const;
    // How the tag or the long-text field ended: Leave, the entry line ends
    // with `answer` (a hotkey, or Esc with nothing left to undo); Again, Esc
    // went back one state; Moved, stored and on to the store step or back
    // to the field before; Other, a result the field's own case handles.
    enum class FieldEnd { Leave, Again, Moved, Other };
    FieldEnd endOfTextField(uint16_t result, int16_t fieldBefore, uint16_t& answer);
    bool encodeOperand(Statement& st) const;
    void remember();
    bool undo(uint16_t& answer);

    void deleteEntry();
    void copyEntry();
    // The small framed window of a search: its handle, or -1 after the
    // message that no window is left.
    int16_t openSearchDialog(int16_t column, int16_t width, int16_t titleColumn, const char* title,
                             const char* prompt, uint16_t helpNumber);
    uint16_t locateOperand();
    uint16_t locateTag();
    uint16_t commands();
    uint16_t nextField() const;

    EditorTables& tables_;
    BlockContext& context_;
    SessionRecord& session_;
    uint16_t mode_;

    int16_t table_ = -1;
    int16_t line_ = -1;
    int16_t softKeys_ = -1;
    int16_t columns_ = 80;
    int16_t lines_ = 25;
    int16_t rows_ = 22;
    int16_t top_ = 1;

    int current_ = 0;
    int firstShown_ = 0;
    int16_t field_ = kOperand;
    int newLine_ = kNoLine;
    // While this is set, newLine_ is current_ + 1 and editEntry loads its starting texts from
    // current_, the source entry.
    bool copy_ = false;
    bool barHidden_ = false;  // the main menu bar's window, hidden by the table

    // The texts of the entry line while it is edited.
    char operand_[kOperandTextSize] = {};
    char tag_[kTagTextSize] = {};
    char tagBefore_[kTagTextSize] = {};
    char longText_[kLongTextBufferSize] = {};
    uint16_t lastKey_ = 0;       // the field result that ended the last field
    // storeEntry sends the user back to this field when both the tag and the long text are empty.
    int16_t lastField_ = kOperand;
    bool changedOperand_ = false;  // the line became a copy line for a changed operand
    // Tells editEntry not to push another undo state on its next pass. It is set after Esc and
    // also whenever the same field is simply edited again.
    bool afterEsc_ = false;
    std::array<EntryState, 10> ring_{};
    int ringSize_ = 0;
};

bool AllocationWindow::openWindows() {
    // The handles start at -1 and the chain stops at the first window that cannot be opened, so
    // closeWindows can tell which ones exist.
    bool ok = (table_ = openTopWindow(g_colorEditorPassive, 0, 0, top_, kWindowWidth, rows_)) >= 0 &&
              (line_ = openTopWindow(g_colorEditorActive, 0, 0, static_cast<int16_t>(top_ + 1), kWindowWidth, 1)) >= 0;
    if (ok && !oneEntry())
        ok = (softKeys_ = openTopWindow(g_colorFootLinePassive, 0, 0, static_cast<int16_t>(lines_ - 1), 80, 1)) >= 0;
    if (!ok) {
        closeWindows();
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    return true;
}

void AllocationWindow::closeWindows() {
    win_closeEach({&softKeys_, &line_, &table_});
}

uint16_t AllocationWindow::leave(uint16_t result) {
    closeWindows();
    setInsertMode(0);
    // The bar is shown again only if this window hid it; a bar that was already hidden stays so.
    if (barHidden_) win_show(mainMenuTable[0]->window);
    barHidden_ = false;
    return result;
}

std::string AllocationWindow::operandText(int entry, uint16_t* check, const Statement* given) const {
    // The code word is preset to 0x400 because getEntryOperand fills in the area and size bits
    // alone and leaves the rest as it finds it.
    Statement st{0x400, 0};
    int16_t kind = 0;
    if (given != nullptr) st = *given;
    else if (getEntryOperand(st, context_, static_cast<uint16_t>(entry), kind) != 1) return {};
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(st, mnemonic, area, indirect, 0);
    // The kind comes from the decoded area text and the mnemonic group, replacing the one
    // getEntryOperand delivered.
    kind = operandKindFromText(area, kTableGroup);
    if (check != nullptr) *check = formatOperand(nullptr, st, kind, kTableGroup, &context_);
    // A one-letter area gets a blank as its second letter: "E  1.0".
    std::string text(area);
    text.resize(2, ' ');
    text += formatOperandText(st, kind, kTableGroup, &context_);
    return text.substr(0, kOperandTextSize - 1);
}

void AllocationWindow::entryTexts(int entry, char* operand, char* tag, char* longText) const {
    operand[0] = tag[0] = longText[0] = '\0';
    // The empty line behind the last entry and index -1 both end here with three empty texts.
    if (!exists(entry)) return;
    copyCut(operand, operandText(entry, nullptr).c_str(), kOperandTextSize - 1);
    copyCut(tag, context_.workArea[entry], kTagTextSize - 1);
    if (withLongText()) readLongText(context_, longText, static_cast<uint16_t>(entry));
}

void AllocationWindow::drawEntryRow(int row, int entry) {
    std::string cells = frameRow('\xB3', '\xB3', '\xB3', ' ');
    uint16_t check = 0;
    std::string operand;
    if (exists(entry)) {
        operand = operandText(entry, &check);
        char tag[kTagTextSize] = {};
        copyCut(tag, context_.workArea[entry], kTagTextSize - 1);
        char longText[kLongTextBufferSize] = {};
        if (withLongText()) readLongText(context_, longText, static_cast<uint16_t>(entry));
        // The operand column shows at most 10 characters, which end at column 11, just before the
        // divider. Replacing as many characters as are written keeps the row at 73.
        cells.replace(kOperandColumn, std::min<std::size_t>(operand.size(), 10), operand, 0, 10);
        cells.replace(kTagColumn, std::strlen(tag), tag);
        cells.replace(kLongTextColumn, std::strlen(longText), longText);
    }
    win_writeText(table_, 0, static_cast<int16_t>(row), kAttrWindow, cells.c_str());
    // Values up to 4 are not treated as failures here; a larger one is used as the number of the
    // message to show.
    if (check > 4) {
        // The operand fails the program kind's check: its message at the
        // right of the row.
        char message[96] = {};
        messageText(check, message);
        std::string text = std::string("   ") + message;
        // The text is brought to a width that covers the long-text column and is set flush against
        // the frame. A 20-character message makes 23 with its blanks, is padded to 31 and starts
        // at column 41, ending at 71.
        if (text.size() < 30) text.resize(31, ' ');
        if (text.size() > 40) text.resize(40);
        win_writeText(table_, static_cast<int16_t>(72 - text.size()), static_cast<int16_t>(row),
                      g_colorErrorMessage, text.c_str());
    }
}

void AllocationWindow::scrollToCurrent() {
    const int index = entryLineIndex();
    const int shown = std::max(1, bodyRows());
    if (index < firstShown_) firstShown_ = index;
    if (index > firstShown_ + shown - 1) firstShown_ = index - shown + 1;
    if (firstShown_ < 0) firstShown_ = 0;
}

void AllocationWindow::drawTable() {
    win_writeText(table_, 0, 0, kAttrWindow, kTopRow);
    const int shown = bodyRows();
    for (int r = 0; r < shown; ++r) {
        const int index = firstShown_ + r;
        int entry = -1;
        if (oneEntry()) {
            entry = current_;
        } else if (index < lineCount()) {
            // The open line is drawn blank, and the entries behind it stand one display line
            // lower, so their index is reduced by one to find the entry.
            if (newLine_ >= 0 && index == newLine_) entry = -1;
            else entry = newLine_ >= 0 && index > newLine_ ? index - 1 : index;
        }
        drawEntryRow(r + 1, entry);
    }
    win_writeText(table_, 0, static_cast<int16_t>(rows_ - 1), kAttrWindow,
                  frameRow('\xC0', '\xC1', '\xD9', '\xC4').c_str());
    // The entry line is a separate window lying over one table row, so it has to follow each
    // redraw or scroll. Callers scroll first, since this uses firstShown_.
    placeEntryLine();
}

void AllocationWindow::placeEntryLine() {
    // Body rows count from 1 because row 0 of the table window is the top border.
    const int row = oneEntry() ? 1 : entryLineIndex() - firstShown_ + 1;
    win_moveResize(line_, 0, static_cast<int16_t>(top_ + row), kWindowWidth, 1);
}

void AllocationWindow::showEntryLine() {
    std::string cells = frameRow('\xB3', '\xB3', '\xB3', ' ');
    cells.replace(kOperandColumn, std::min<std::size_t>(std::strlen(operand_), 10), operand_, 0, 10);
    cells.replace(kTagColumn, std::strlen(tag_), tag_);
    cells.replace(kLongTextColumn, std::strlen(longText_), longText_);
    win_writeText(line_, 0, 0, kAttrWindow, cells.c_str());
    const int16_t column = field_ == kTag ? kTagColumn : field_ == kLongText ? kLongTextColumn : kOperandColumn;
    win_setCursor(line_, column, 0);
}

void AllocationWindow::move(uint16_t key) {
    // This is the empty line behind the last entry, except in a full table, where it is the last
    // entry itself.
    const int lastLine = std::min<int>(count(), kLastEntry);
    const int page = std::max(1, rows_ - 2);
    switch (key) {
        case kKeyDown:
            closeNewLine();
            if (current_ < lastLine) ++current_;
            break;
        case kKeyUp:
            closeNewLine();
            if (current_ > 0) --current_;
            break;
        case kKeyHome:
            closeNewLine();
            current_ = 0;
            break;
        case kKeyEnd:
            closeNewLine();
            current_ = lastLine;
            // Puts the last line at the bottom of the window instead of scrolling by the smallest
            // distance, as scrollToCurrent would.
            firstShown_ = std::max(0, lastLine - page + 1);
            break;
        case kKeyPgDn:
            closeNewLine();
            // The empty last line has index count(); once it is visible there is no further page.
            // Otherwise the view and the current line move by the same amount, so the cursor keeps
            // its row unless the table ends first.
            if (firstShown_ + page - 1 >= count()) break;
            firstShown_ += page;
            current_ = std::min(current_ + page, lastLine);
            break;
        case kKeyPgUp:
            closeNewLine();
            if (firstShown_ == 0) break;
            {
                const int back = std::min(page, firstShown_);
                firstShown_ -= back;
                current_ = std::max(0, current_ - back);
            }
            break;
        default:
            break;
    }
    scrollToCurrent();
}

// Tab cycles through the fields; the long text takes part only when the session has the allocation
// table open.
uint16_t AllocationWindow::nextField() const {
    switch (field_) {
        case kOperand: return kTag;
        case kTag: return withLongText() ? kLongText : kOperand;
        default: return kOperand;
    }
}

bool AllocationWindow::encodeOperand(Statement& st) const {
    // The statement is reset before any test, so after a false result it no longer holds what the
    // caller had in it.
    st = Statement{0x400, 0};
    if (operand_[0] == '\0') return false;
    char area[kAreaTextSize] = {};
    getOperandPrefix(operand_, area);
    const int16_t kind = operandKindFromText(area, kTableGroup);
    // The kind must be in range before the operand is parsed; text with an unknown area ends here.
    if (kind < 0 || kind >= kOperandKindCount) return false;
    if (encodeOperandArea(st.code, kTableGroup, area, 0) == 0) return false;
    // The texts taken from the table are in the display form.
    char text[kOperandTextSize] = {};
    // The conversion to the field form works on a copy, so the text shown in the entry line keeps
    // its display form.
    copyCut(text, operand_, kOperandTextSize - 1);
    toOperandFieldForm(text, kTableGroup);
    return parseOperand(&context_, st, text, kind, kTableGroup, 0) == 1;
}

uint16_t AllocationWindow::entryLineResult() const {
    // The key that ended the last field decides whether afterEntry goes to the line below or
    // above.
    if (lastKey_ == kDown) return kStoredDown;
    if (lastKey_ == kUp) return kStoredUp;
    return kStored;
}

AllocationWindow::FieldEnd AllocationWindow::endOfTextField(uint16_t result, int16_t fieldBefore,
                                                            uint16_t& answer) {
    // Hotkeys are taken out first: they end the line at once, and what was typed so far is not
    // stored.
    if (result >= kHotkeyCommandBase) {
        answer = result;
        return FieldEnd::Leave;
    }
    if (result == kFieldEsc) return undo(answer) ? FieldEnd::Again : FieldEnd::Leave;
    lastKey_ = result;
    if (result == kEnter || result == kDown || result == kUp || result == kOutAtStart) {
        markAllocationTableModified();
        // Leaving at the start goes back one field, while Enter, Down and Up go to the store step.
        // Leaving at the end is returned as Other because the tag and long-text fields treat it
        // differently.
        field_ = result == kOutAtStart ? fieldBefore : static_cast<int16_t>(kStore);
        return FieldEnd::Moved;
    }
    return FieldEnd::Other;
}

void AllocationWindow::remember() {
    EntryState s;
    copyCut(s.operand, operand_, sizeof s.operand - 1);
    copyCut(s.tag, tag_, sizeof s.tag - 1);
    copyCut(s.longText, longText_, sizeof s.longText - 1);
    s.field = field_;
    // When ten states are held the oldest is dropped and the others move down, so Esc can go back
    // through the latest ten fields at most.
    if (ringSize_ == static_cast<int>(ring_.size())) {
        std::move(ring_.begin() + 1, ring_.end(), ring_.begin());
        --ringSize_;
    }
    ring_[static_cast<std::size_t>(ringSize_++)] = s;
}

// Esc in the tag or long-text field: the texts as they stood when this
// field was entered, and the field before it; false when nothing is left.
bool AllocationWindow::undo(uint16_t& answer) {
    // The top state holds the texts from when the present field was entered. It is taken off, and
    // the state beneath it names the field to return to: with states for operand and tag, Esc in
    // the tag field restores the texts and goes back to the operand.
    if (ringSize_ > 0) {
        const EntryState& s = ring_[static_cast<std::size_t>(--ringSize_)];
        copyCut(operand_, s.operand, kOperandTextSize - 1);
        copyCut(tag_, s.tag, kTagTextSize - 1);
        copyCut(longText_, s.longText, kLongTextMaxLength);
    }
    if (ringSize_ == 0) {
        // No earlier field is left, so the whole line is given up.
        answer = kGivenUp;
        return false;
    }
    field_ = ring_[static_cast<std::size_t>(ringSize_ - 1)].field;
    afterEsc_ = true;
    return true;
}

// The operand check after the operand field: the next field, or 0 to stay
// in the operand field; end set with the answer when the line ends.
int16_t AllocationWindow::checkOperand(uint16_t fieldResult, uint16_t& answer, bool& end) {
    Statement st;
    // An operand that cannot be encoded keeps the user in the operand field; returning kOperand is
    // how this function says so.
    if (!encodeOperand(st)) return kOperand;
    uint16_t position = 0;
    const uint16_t found = findOperandEntry(st, context_, position, 0);
    if (found == 1) {
        const char* tagThere = context_.workArea[position];
        // The operand already belongs to an entry with another tag. On answer 0 that entry becomes
        // the current one, and kAgain makes runEditor start editing anew with its texts; on
        // another answer the operand must be changed.
        if (std::strncmp(tagThere, tag_, kTagTextSize - 1) != 0) {
            const std::string op = trimmed(operand_);
            const std::string tagText(tagThere, strnlen(tagThere, kTagTextSize - 1));
            if (showMessage(kMsgQuestionYes, msg::kOperandHasTag, op.c_str(), tagText.c_str()) == 0) {
                current_ = position;
                closeNewLine();
                field_ = kTag;
                end = true;
                answer = kAgain;
                return kTag;
            }
            return kOperand;
        }
        // The operand and the tag are those already in the table, so Down and Up can leave the
        // line here without a store step.
        if (fieldResult == kDown || fieldResult == kUp) {
            end = true;
            answer = fieldResult == kDown ? kStoredDown : kStoredUp;
            return kOperand;
        }
        return kTag;
    }
    if (found == 0) {
        showMessage(kMsgLine, msg::kNoSectionForOperand);
        return kOperand;
    }
    // A new operand: on an existing entry that was being changed, the line
    // becomes a copy below it.
    const bool editingExisting = exists(current_) && newLine_ < 0;
    // The entry being changed keeps its operand, and the typed one goes into a new line below it
    // together with the tag and long text on the line. An entry with neither text has nothing to
    // carry over and stays a plain line.
    if (editingExisting && !(tag_[0] == '\0' && longText_[0] == '\0')) {
        copy_ = true;
        newLine_ = current_ + 1;
        changedOperand_ = true;
        showMessage(kMsgStandingPrompt, msg::kChangedOperandMakesEntry);
        // The inserted line shifts the rows beneath it, so the table has to be redrawn before
        // editing goes on.
        scrollToCurrent();
        drawTable();
    }
    return kTag;
}

// Stores the entry line: the next field when the line goes on, or 0 with
// end and answer set.
int16_t AllocationWindow::storeEntry(uint16_t& answer, bool& end) {
    Statement st;
    // The operand is encoded again from the text, since the statement built in checkOperand is not
    // kept.
    if (!encodeOperand(st)) return kOperand;
    Statement byTag{0x400, 0};
    int16_t kind = 0;
    uint16_t t = kNoEntry;
    // On a new or copied line, even the tag of the current entry counts as taken, because the line
    // is going to be a different entry.
    const bool editingLine = newLine_ >= 0 || copy_;
    if (tag_[0] != '\0' && findEntryByTag(tag_, context_, t, byTag, kind) == 1) {
        // The tag still belongs to the entry being edited, so neither the operand nor the tag
        // needs storing and only the long text is written.
        if (!editingLine && static_cast<int>(t) == current_) {
            if (withLongText() && writeLongText(context_, longText_, t) != 1) {
                showMessage(kMsgLine, msg::kAllocationTableCannotBeStored);
                end = true;
                answer = kGivenUp;
                return kOperand;
            }
            markAllocationTableModified();
            field_ = kOperand;
            end = true;
            answer = entryLineResult();
            return kOperand;
        }
        // Tags must be unique: a tag found at another entry sends the user back to the tag field,
        // with the owner's operand in the message.
        const std::string op = operandText(t, nullptr);
        showMessage(kMsgLine, msg::kTagUsedBy, tag_, op.c_str());
        return kTag;
    }
    if (tag_[0] == '\0') {
        if (longText_[0] == '\0') {
            showMessage(kMsgLine, msg::kTagOrLongText);
            return lastField_;
        }
        // The operand as the table shows it, its blanks run together.
        std::string generated = "SYM ";
        // A generated tag is built from the displayed operand: "E  1.0" becomes "SYM E 1.0", then
        // it is cut to the 15 characters a tag can hold.
        for (char c : operandText(static_cast<int>(kNoEntry), nullptr, &st))
            if (c != ' ' || generated.back() != ' ') generated += c;
        generated = trimmed(generated.c_str());
        generated.resize(std::min<std::size_t>(generated.size(), kTagTextSize - 1));
        copyCut(tag_, generated.c_str(), kTagTextSize - 1);
        if (findEntryByTag(tag_, context_, t, byTag, kind) == 1) {
            showMessage(kMsgLine, msg::kGeneratedTagExists, tag_, kTitle);
            // The generated text is removed again so that the field comes up empty for the user to
            // type a tag.
            tag_[0] = '\0';
            return kTag;
        }
    }
    uint16_t position = 0;
    if (findOperandEntry(st, context_, position, 0) == 1) {
        // The operand is in the table already, so its tag is replaced in place. Clearing the slot
        // first removes the rest of a longer old tag.
        std::memset(context_.workArea[position], 0, kTagSlotSize);
        copyCut(context_.workArea[position], tag_, kTagTextSize - 1);
        markAllocationTableModified();
    } else if (insertAllocationEntry(st, tag_, context_, position, 0) == 0) {
        showMessage(kMsgLine, msg::kAllocationTableCannotBeStored);
        end = true;
        answer = kGivenUp;
        return kOperand;
    }
    // This must follow the insertion, which moves the records of later entries and gives the new
    // one kNoLongText; `position` is valid only from then on.
    if (withLongText() && writeLongText(context_, longText_, position) != 1) {
        showMessage(kMsgLine, msg::kAllocationTableCannotBeStored);
        end = true;
        answer = kGivenUp;
        return kOperand;
    }
    // The entry's sorted position can differ from the line it was typed on, so the cursor follows
    // it there before the open line is closed.
    current_ = position;
    closeNewLine();
    field_ = kOperand;
    end = true;
    answer = entryLineResult();
    return kOperand;
}

uint16_t AllocationWindow::editEntry() {
    // The texts come from the table for an existing entry and for a copy, whose source is
    // current_. A plain new line and the empty last line start blank.
    const bool fromEntry = (exists(current_) && !(newLine_ >= 0 && newLine_ == current_)) || copy_;
    if (fromEntry) {
        entryTexts(current_, operand_, tag_, longText_);
    } else {
        operand_[0] = tag_[0] = longText_[0] = '\0';
    }
    // The undo states belong to one run of the entry line. field_ is not reset, because runEditor
    // or checkOperand may have chosen the field to start in.
    ringSize_ = 0;
    afterEsc_ = false;
    changedOperand_ = false;
    lastKey_ = 0;
    softKeys(0x200);
    int16_t caret = 0;
    for (;;) {
        placeEntryLine();
        showEntryLine();
        if (field_ != kStore) {
            // Each newly entered field pushes its state before editing begins, which is what undo
            // relies on. The store step pushes none, as it takes no input.
            if (!afterEsc_) remember();
            afterEsc_ = false;
            lastField_ = field_;
        }
        uint16_t answer = kGivenUp;
        bool end = false;
        uint16_t r = 0;
        switch (field_) {
            case kOperand: {
                g_currentHelpNumber = help::kAllocationOperandField;
                win_setCursor(line_, kOperandColumn, 0);
                caret = 0;
                r = editOperandField(line_, operandfield::kKeepTagColumns, 1, caret, operand_, context_,
                                     kTableGroup, kTitle);
                if (r >= kHotkeyCommandBase) return r;
                // Esc in the operand field gives up the line at once, without going through the
                // undo states.
                if (r == kFieldEsc) return kGivenUp;
                if (r == kOutAtStart) {
                    showMessage(kMsgLine, msg::kKeyNotPermitted);
                    afterEsc_ = true;
                    continue;
                }
                if (r == kDotBracket) {
                    afterEsc_ = true;
                    continue;
                }
                lastKey_ = r;
                markAllocationTableModified();
                // This may set `end` with an answer, turn the line into a copy, or ask for the
                // operand again, so its outcome is looked at before field_ changes.
                const int16_t next = checkOperand(r, answer, end);
                if (end) return answer;
                if (next == kOperand) {
                    afterEsc_ = true;
                    continue;
                }
                if (r == kEnter || r == kDown || r == kUp) field_ = kTag;
                else field_ = next;
                break;
            }
            case kTag: {
                g_currentHelpNumber = help::kAllocationTagField;
                win_setCursor(line_, kTagColumn, 0);
                copyCut(tagBefore_, tag_, kTagTextSize - 1);
                uint16_t entry = kNoEntry;
                caret = 0;
                // Without long texts the tag is the last field, so the cursor is kept from running
                // out at its end.
                const uint16_t options = withLongText() ? 0 : operandfield::kStayAtEnd;
                r = inputTagField(line_, options, 1, caret, tag_, context_, entry);
                const FieldEnd done = endOfTextField(r, kOperand, answer);
                if (done == FieldEnd::Leave) return answer;
                if (done == FieldEnd::Again) continue;
                if (done == FieldEnd::Moved) break;
                if (r == kOutAtEnd) {
                    // A line made from a changed operand starts with the tag of its source entry.
                    // It is checked here so that the user hears of the clash before typing a long
                    // text.
                    if (changedOperand_ && tag_[0] != '\0') {
                        Statement byTag{0x400, 0};
                        int16_t kind = 0;
                        uint16_t t = kNoEntry;
                        if (findEntryByTag(tag_, context_, t, byTag, kind) == 1) {
                            showMessage(kMsgLine, msg::kTagUsedBy, tag_, kTitle);
                            afterEsc_ = true;
                            continue;
                        }
                    }
                    markAllocationTableModified();
                    if (withLongText()) field_ = kLongText;
                    else afterEsc_ = true;
                } else {
                    afterEsc_ = true;
                }
                break;
            }
            case kLongText: {
                g_currentHelpNumber = help::kAllocationLongTextField;
                win_setCursor(line_, kLongTextColumn, 0);
                r = editLongText(line_, operandfield::kStayAtEnd, 1, longText_, context_, 0);
                const FieldEnd done = endOfTextField(r, kTag, answer);
                if (done == FieldEnd::Leave) return answer;
                if (done == FieldEnd::Again) continue;
                if (done == FieldEnd::Moved) break;
                if (r == kOutAtEnd) showMessage(kMsgLine, msg::kKeyNotPermitted);
                // The field is entered again without a new undo state; otherwise Esc would have to
                // be pressed once for each refused key.
                afterEsc_ = true;
                break;
            }
            // This is the store step, reached with field_ at kStore. storeEntry either ends the
            // line or names the field that needs correcting.
            default: {
                const int16_t next = storeEntry(answer, end);
                if (end) return answer;
                field_ = next;
                afterEsc_ = true;
                break;
            }
        }
    }
}

uint16_t AllocationWindow::afterEntry(uint16_t answer) {
    if (oneEntry()) {
        // The window edits its one entry (the one stored, when the operand
        // was changed): it neither moves on nor opens a new line.
        closeNewLine();
        field_ = kOperand;
        drawTable();
        return answer;
    }
    switch (answer) {
        case kGivenUp:
            // An abandoned copy turns into an ordinary empty line at the same place: with the
            // source at 4 and the copy at 5, current_ and newLine_ both become 5.
            if (copy_) {
                copy_ = false;
                current_ = newLine_;
                // The empty line stays open below the entry.
                newLine_ = current_;
            }
            field_ = kOperand;
            break;
        case kStored:
        case kStoredDown:
            // After storing entry 2 of 5 the current line is 3, and in insert mode a new line
            // opens there, in front of the old entry 3. In a full table no line is opened.
            current_ = std::min<int>(current_ + 1, std::min<int>(count(), kLastEntry));
            if (isInsertMode() && count() < kAllocationSlots) newLine_ = current_;
            break;
        case kStoredUp:
            // Going up in insert mode opens the new line in front of the entry just stored, so
            // current_ stays as it is.
            if (isInsertMode()) newLine_ = current_;
            else if (current_ > 0) --current_;
            break;
        default:
            break;
    }
    scrollToCurrent();
    drawTable();
    return answer;
}

void AllocationWindow::deleteEntry() {
    // The empty last line and an open new line have no entry behind them, so there is nothing to
    // delete.
    if (!exists(current_) || (newLine_ >= 0 && newLine_ == current_)) return;
    Statement st{0x400, 0};
    int16_t kind = 0;
    getEntryOperand(st, context_, static_cast<uint16_t>(current_), kind);
    int16_t section = 0;
    if (getOperandSection(st, section, kind, 0) == 0) {
        showMessage(kMsgLine, msg::kNoSectionForOperand);
        return;
    }
    const int n = count();
    const int at = current_;
    // The long text goes first, while the entry still stands at its own index. Doing it after the
    // move would delete the record of the entry that takes its place.
    deleteLongText(context_, static_cast<uint16_t>(at));
    // With 10 entries and entry 3 deleted, six entries move down. The operand, tag and record
    // number must move together.
    const auto moved = static_cast<std::size_t>(n - at - 1);
    std::memmove(context_.workArea[at], context_.workArea[at + 1], moved * kTagSlotSize);
    std::memmove(context_.operandWords + at, context_.operandWords + at + 1, moved * sizeof(uint16_t));
    std::memmove(context_.longTextIndex + at, context_.longTextIndex + at + 1, moved * sizeof(int16_t));
    std::memset(context_.workArea[n - 1], 0, kTagSlotSize);
    context_.operandWords[n - 1] = 0;
    // The old last slot still holds a record number that its entry has taken along. deleteLongText
    // also searches slots behind the count for an owner, so the stale number has to go.
    context_.longTextIndex[n - 1] = kNoLongText;
    // Reverses the raising done at insertion: the sections behind this one start one entry
    // earlier, and the last word lowered is the entry count.
    for (int s = section + 1; s <= kEntryCountWord; ++s)
        if (context_.sectionTable[s] > 0 && context_.sectionTable[s] > at) --context_.sectionTable[s];
    markAllocationTableModified();
    closeNewLine();
    // The index stays where it was and now shows the entry that followed the deleted one.
    if (current_ > count()) current_ = count();
}

void AllocationWindow::copyEntry() {
    if (current_ == 0 && newLine_ == 0) {
        showMessage(kMsgLine, msg::kNoCopyHere);
        return;
    }
    if (!exists(current_)) return;
    closeNewLine();
    // Nothing is added to the table yet. runEditor sees copy_ and enters editEntry, which fills
    // the new line with the texts of the source entry.
    copy_ = true;
    newLine_ = current_ + 1;
    scrollToCurrent();
    drawTable();
}

int16_t AllocationWindow::openSearchDialog(int16_t column, int16_t width, int16_t titleColumn, const char* title,
                                           const char* prompt, uint16_t helpNumber) {
    const int16_t window = openTopWindow(g_colorEditorPassive, 2, column, 5, width, 5);
    if (window < 0) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return -1;
    }
    win_writeText(window, titleColumn, 0, kAttrWindow, title);
    win_writeText(window, 2, 2, kAttrWindow, prompt);
    g_currentHelpNumber = helpNumber;
    return window;
}

uint16_t AllocationWindow::locateOperand() {
    const int16_t window = openSearchDialog(static_cast<int16_t>(columns_ / 2 - 17), 34, 9, "Locate operand",
                                            "Locate operand: ", help::kFindOperandInTable);
    if (window < 0) return 0;
    char text[kOperandTextSize] = {};
    int16_t caret = 0;
    win_setCursor(window, 18, 2);
    const uint16_t r = editOperandField(window, operandfield::kKeepTagColumns, 1, caret, text, context_,
                                        kSearchGroup, kTitle);
    win_close(window);
    // Hotkeys go up to the caller so that it can close the table. Esc gives 0, the same as a
    // finished search.
    if (r == kFieldEsc || r >= kHotkeyCommandBase) return r >= kHotkeyCommandBase ? r : 0;
    char saved[kOperandTextSize] = {};
    // encodeOperand reads operand_, so the search text is put there for the call and the previous
    // text is restored at once.
    copyCut(saved, operand_, kOperandTextSize - 1);
    copyCut(operand_, text, kOperandTextSize - 1);
    Statement st;
    const bool ok = encodeOperand(st);
    copyCut(operand_, saved, kOperandTextSize - 1);
    uint16_t position = 0;
    const std::string shown = trimmed(text);
    // The position means something only when the operand could be encoded and was found; otherwise
    // the cursor and an open line stay as they are.
    if (ok && findOperandEntry(st, context_, position, 0) == 1) {
        showMessage(kMsgStandingPrompt, msg::kEntryFound, shown.c_str());
        closeNewLine();
        current_ = position;
    } else {
        showMessage(kMsgStandingPrompt, msg::kEntryNotFound, shown.c_str());
    }
    return 0;
}

uint16_t AllocationWindow::locateTag() {
    const int16_t window = openSearchDialog(static_cast<int16_t>(columns_ / 2 - 29), 38, 12, "Locate tag",
                                            "Locate tag ", help::kFindTagInTable);
    if (window < 0) return 0;
    char text[kTagTextSize] = {};
    int16_t caret = 0;
    uint16_t entry = kNoEntry;
    win_setCursor(window, 22, 2);
    // The search field is left only by Enter or Esc.
    const uint16_t r = inputTagField(window,
                                     operandfield::kStayAtStart | operandfield::kStayAtEnd |
                                         operandfield::kStayOnDown | operandfield::kStayOnUp,
                                     1, caret, text, context_, entry);
    win_close(window);
    // The hotkey is handled before the entry is looked at. Otherwise `entry` tells the result: it
    // starts at kNoEntry and stays so when no entry was named.
    if (r >= kHotkeyCommandBase) return r;
    if (r == kFieldEsc) return 0;
    if (entry != kNoEntry) {
        showMessage(kMsgStandingPrompt, msg::kEntryFound, text);
        closeNewLine();
        current_ = entry;
    } else {
        showMessage(kMsgStandingPrompt, msg::kEntryNotFound, text);
    }
    return 0;
}

uint16_t AllocationWindow::commands() {
    softKeys(0x200);
    const int16_t code = popupMenu(0, static_cast<int16_t>(columns_ - 32), static_cast<int16_t>(lines_ - 4),
                                   kCommandsMenu);
    softKeys(0x3FB);
    // This value must be caught as a signed number; converted to unsigned like the hotkeys below
    // it would turn into 65534.
    if (code == -2) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    if (code >= static_cast<int16_t>(kHotkeyCommandBase)) return static_cast<uint16_t>(code);
    if (code == 1) {
        const uint16_t r = dispatchBlockCommand(tables_, context_, session_, kSaveAllocationTable);
        if (r >= kHotkeyCommandBase) return r;
        // The command may have drawn over the window, so the table is drawn again when it returns
        // 0.
        if (r == 0) drawTable();
    }
    return 0;
}

uint16_t AllocationWindow::runEditor(uint16_t first) {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    columns_ = static_cast<int16_t>(screen.columns);
    lines_ = static_cast<int16_t>(screen.rows);
    // The tags are in the work area only when the comments there could be
    // saved first; otherwise the window would show and change the comments
    // as tags.
    if (!swapToAllocationList(context_)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return 1;
    }
    if (oneEntry()) {
        rows_ = 3;
        top_ = 5;
        // A position past the end is brought back to the empty line behind the last entry.
        current_ = std::min<int>(first, count());
    } else {
        // The table ends above the prompt row and the message line, so that
        // no prompt or message is drawn over its frame.
        rows_ = static_cast<int16_t>(lines_ - 4);
        top_ = 1;
        current_ = 0;
    }
    newLine_ = kNoLine;
    copy_ = false;
    field_ = kOperand;
    firstShown_ = 0;
    // At this point neither the insert mode nor the menu bar has been touched, so no cleanup
    // through leave is needed.
    if (!openWindows()) return 0;
    // The insert-mode indicator stands at the right of the top row, where
    // the main menu bar shows "Exit": the bar's window is hidden while the
    // table is edited, as the bar is under the status line of the other
    // editors.  Its pull-downs are left as they are.
    const int16_t bar = mainMenuTable[0]->window;
    // The flag records that the bar was really hidden here, which is what leave checks before
    // showing it again.
    barHidden_ = !oneEntry() && bar >= 0 && win_hide(bar) == 1;
    setInsertMode(1);
    softKeys(0x3FB);
    scrollToCurrent();
    drawTable();
    for (;;) {
        // The entry line shows the current entry, or nothing on a new line.
        entryTexts(current_, operand_, tag_, longText_);
        // entryTexts has loaded the entry that the open line stands in front of, and those texts
        // must not appear on the empty line.
        if (newLine_ >= 0 && newLine_ == current_ && !copy_) operand_[0] = tag_[0] = longText_[0] = '\0';
        showEntryLine();
        g_currentHelpNumber = help::kAllocationWindow;
        uint16_t key = rkeyin();
        uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        // A key that is not a menu hotkey may itself be a command value; both kinds close the
        // window and are returned to the caller.
        if (hotkey == 0 && key >= kHotkeyCommandBase) hotkey = key;
        if (hotkey != 0) return leave(hotkey);
        if (key == kKeyEsc) return leave(1);
        if (oneEntry()) {
            if (key == kKeyEnter) return leave(1);
            if (key == kKeyTab) {
                field_ = static_cast<int16_t>(nextField());
            } else {
                // The key is put back so that the entry field started below reads it as its first
                // input, and typing begins without a separate start key.
                pushKey(key);
            }
        } else {
            switch (key) {
                case kKeyUp:
                case kKeyDown:
                case kKeyPgUp:
                case kKeyPgDn:
                case kKeyHome:
                case kKeyEnd:
                    move(key);
                    drawTable();
                    continue;
                case kKeyEnter:
                    // In insert mode Enter opens an empty line in front of the current entry. The
                    // old open line is closed first, since there can be one at a time.
                    if (isInsertMode() && newLine_ != current_) {
                        closeNewLine();
                        newLine_ = current_;
                        scrollToCurrent();
                        drawTable();
                    }
                    continue;
                case kKeyTab:
                    // Leaves the switch to start editing directly in the following field, so one
                    // Tab from the operand begins in the tag.
                    field_ = static_cast<int16_t>(nextField());
                    break;
                case kKeyF2: {
                    const uint16_t r = locateOperand();
                    if (r >= kHotkeyCommandBase) return leave(r);
                    scrollToCurrent();
                    drawTable();
                    continue;
                }
                case kKeyF3: {
                    const uint16_t r = locateTag();
                    if (r >= kHotkeyCommandBase) return leave(r);
                    scrollToCurrent();
                    drawTable();
                    continue;
                }
                case kKeyF4:
                    deleteEntry();
                    scrollToCurrent();
                    drawTable();
                    continue;
                case kKeyF7:
                    copyEntry();
                    // Without an entry to copy the table just waits for the next key; otherwise
                    // editing of the copy begins.
                    if (!copy_) continue;
                    break;
                case kKeyF8:
                    continue;
                case kKeyF9: {
                    const uint16_t r = commands();
                    if (r >= kHotkeyCommandBase) return leave(r);
                    continue;
                }
                default:
                    pushKey(key);
                    break;
            }
        }
        uint16_t answer = kAgain;
        // checkOperand answers kAgain after making another entry current. That entry is scrolled
        // into view and edited in the same run, without waiting for a key.
        while (answer == kAgain) {
            answer = editEntry();
            softKeys(0x3FB);
            if (answer >= kHotkeyCommandBase) return leave(answer);
            if (answer == kAgain) {
                scrollToCurrent();
                drawTable();
            }
        }
        afterEntry(answer);
    }
}

// The texts of one printed entry row: 73 blanks with the operand, the tag
// and the long text, and the check message of an operand that fails.
std::string printedRow(const BlockContext& context, int entry, bool longTexts) {
    std::string row(kWindowWidth, ' ');
    Statement st{0x400, 0};
    int16_t kind = 0;
    // An index that lies in no section with operands gives a row of blanks.
    if (getEntryOperand(st, context, static_cast<uint16_t>(entry), kind) != 1) return row;
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(st, mnemonic, area, indirect, 0);
    kind = operandKindFromText(area, kTableGroup);
    std::string operand(area);
    operand.resize(2, ' ');
    operand += formatOperandText(st, kind, kTableGroup, &context);
    const uint16_t check = formatOperand(nullptr, st, kind, kTableGroup, &context);
    // The columns are those of the window, so the printout lines up with the screen but has no
    // frame characters.
    row.replace(kOperandColumn, std::min<std::size_t>(operand.size(), 10), operand, 0, 10);
    const std::size_t tagLength = strnlen(context.workArea[entry], kTagTextSize - 1);
    row.replace(kTagColumn, tagLength, context.workArea[entry], tagLength);
    if (longTexts) {
        char longText[kLongTextBufferSize] = {};
        readLongText(context, longText, static_cast<uint16_t>(entry));
        row.replace(kLongTextColumn, std::strlen(longText), longText);
    }
    if (check > 4) {
        char message[96] = {};
        messageText(check, message);
        std::string text = std::string("*****") + message;
        if (text.size() < 30) text.resize(31, ' ');
        if (text.size() > 40) text.resize(40);
        // The message overwrites the right part of the long text. A 20-character message with its
        // stars makes 25, is padded to 31 and starts at column 41.
        row.replace(72 - text.size(), text.size(), text);
    }
    return row;
}

// Puts the block name and header words 6, 7 and 10 to 13 back on every
// way out of the printout, so that the block in the editor keeps its own.
class HeaderWordsGuard {
public:
    HeaderWordsGuard(BlockContext& context, SessionRecord& session) : context_(context), session_(session) {
        // The full kLastBlockNameSize bytes are copied here and written back by restore, so
        // lastBlockName must point to a buffer at least that large.
        if (session_.lastBlockName != nullptr) std::memcpy(name_, session_.lastBlockName, sizeof name_);
        if (context_.image != nullptr) {
            for (std::size_t i = 0; i < kUnits.size(); ++i) units_[i] = context_.image[kUnits[i]];
        }
    }
    ~HeaderWordsGuard() { restore(); }
    // Can run repeatedly because the saved copy is kept: the printout calls it after each page
    // header, and the destructor calls it once more.
    void restore() {
        if (session_.lastBlockName != nullptr) std::memcpy(session_.lastBlockName, name_, sizeof name_);
        if (context_.image != nullptr) {
            for (std::size_t i = 0; i < kUnits.size(); ++i) context_.image[kUnits[i]] = units_[i];
        }
    }
    HeaderWordsGuard(const HeaderWordsGuard&) = delete;
    HeaderWordsGuard& operator=(const HeaderWordsGuard&) = delete;
    // The page header shows the list: its name "ATB", its time stamp and
    // no block name.  The header's name field prints all of words 10 to
    // 13, zero bytes as blanks, so all four are cleared: clearing word 10
    // alone would print the rest of the block's name.
    void showList() {
        if (session_.lastBlockName != nullptr) std::strcpy(session_.lastBlockName, "ATB");
        if (context_.image != nullptr) {
            // Unit 3 holds header word 6 in `code` and word 7 in `operand`, since a unit covers
            // two words.
            context_.image[3].code = context_.allocationListHeader[6];
            context_.image[3].operand = context_.allocationListHeader[7];
            context_.image[5] = Statement{0, 0};
            context_.image[6] = Statement{0, 0};
        }
    }

private:
    // The units of header words 6-7, 10-11 and 12-13.
    static constexpr std::array<int, 3> kUnits = {3, 5, 6};
    BlockContext& context_;
    SessionRecord& session_;
    char name_[kLastBlockNameSize] = {};
    std::array<Statement, 3> units_{};
};

// The entries of a print selector: [from, to).
void printRange(const BlockContext& context, uint16_t last, uint16_t selector, int& from, int& to) {
    // A group of sections is one continuous run of entries, from the first word of its first
    // section up to the start of the section behind its last.
    const uint16_t* sections = context.sectionTable;
    const int count = sections[kEntryCountWord];
    from = 0;
    to = count;
    switch (selector) {
        case 170: break;
        case 171: from = sections[1]; to = sections[4]; break;   // E, EB, EW
        case 172: from = sections[4]; to = sections[7]; break;   // A, AB, AW
        case 173: from = sections[7]; to = sections[10]; break;  // M, MB, MW
        case 174: from = sections[15]; to = sections[19]; break; // T, TW, Z, ZW
        default: to = std::min<int>(last, count); break;
    }
    // Keeps 0 <= from <= to <= count, so the print loop ends up with an empty range when the
    // section words or `last` do not fit.
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
}

}  // namespace

// Prints page by page: header, entry rows, footer, then a new page while entries remain. A stop
// request, a failed write or a failed page ends the loop, and the windows are closed behind it in
// one place.
uint16_t printAllocationTable(EditorTables&, BlockContext& context, SessionRecord& session, uint16_t,
                              uint16_t last, uint16_t selector) {
    // Without the tags in the work area there is nothing right to print.
    if (!swapToAllocationList(context)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return 1;
    }
    uint16_t pageWidth = 0;
    uint16_t pageLength = 0;
    printPageSize(pageWidth, pageLength);
    const int headerLines = session.hardcopyHeader != 0 ? session.headerLines : 0;
    const int footerLines = session.hardcopyFooter != 0 ? session.footerLines : 0;
    // A page of 60 lines with a 5-line header and a 3-line footer leaves 51 lines for the table
    // window.
    const int pageLines = pageLength - headerLines - footerLines - 1;
    if (pageLines < 4) {
        showMessage(kMsgLine, msg::kPageTooShortForTable);
        return 1;
    }
    // The value -1 marks a window that was not opened. closeAll skips it, and the header and
    // footer then fall back to the table window.
    int16_t windows[3] = {-1, -1, -1};  // table, page header, page footer
    auto open = [](int16_t& window, int x, int y, int w, int h) {
        uint16_t handle = kWinPrinterPage;
        if (setwindow(&handle, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                      static_cast<int16_t>(h)) != 1)
            return false;
        window = static_cast<int16_t>(handle);
        return true;
    };
    auto closeAll = [&] {
        for (int16_t& w : windows) {
            if (w >= 0) win_close(w);
            w = -1;
        }
    };
    bool ok = open(windows[0], 0, headerLines, kWindowWidth, pageLines);
    if (ok && headerLines > 0 && session.headerWidth > 0)
        ok = open(windows[1], 0, 0, session.headerWidth, headerLines);
    if (ok && footerLines > 0 && session.footerWidth > 0)
        ok = open(windows[2], 0, headerLines + pageLines, session.footerWidth, footerLines);
    if (!ok) {
        closeAll();
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }

    // Created only after the early returns above. Its destructor puts the block's header words
    // back however the printing ends.
    HeaderWordsGuard guard(context, session);
    int from = 0;
    int to = 0;
    printRange(context, last, selector, from, to);
    const bool longTexts = session.allocationTableOpen != 0;
    const int pollEvery = std::max(1, pageLength - footerLines - 2);
    uint16_t hotkey = 0;
    bool stopped = printingStopped(hotkey);
    int sincePoll = 0;
    int entry = from;
    uint16_t page = 1;
    bool blankRowDone = false;
    uint16_t previousCode = 0;
    while (!stopped) {
        if (session.hardcopyHeader != 0) {
            // The list's name and stamp stand in the block's header only during this one call, so
            // the footer and the row texts are produced with the block's own words.
            guard.showList();
            const int16_t printed = printPageHeader(windows[1] >= 0 ? windows[1] : windows[0], &context, session, page);
            guard.restore();
            if (printed == 0) break;
        }
        bool failed = false;
        // Row 0 of the table window stays free, so one page takes at most pageLines - 1 rows.
        for (int row = 1; row < pageLines && entry < to && !stopped; ++row) {
            Statement operand{0x400, 0};
            int16_t kind = 0;
            getEntryOperand(operand, context, static_cast<uint16_t>(entry), kind);
            std::string text;
            // The code word differs when the section changes, since only its area and size bits
            // vary between entries. blankRowDone lets the same entry print on the next row instead
            // of giving blank rows without end.
            if (entry > from && operand.code != previousCode && !blankRowDone) {
                // One blank row where a new section begins.
                blankRowDone = true;
                text.assign(kWindowWidth, ' ');
            } else {
                blankRowDone = false;
                previousCode = operand.code;
                text = printedRow(context, entry, longTexts);
                ++entry;
            }
            if (win_writeText(windows[0], 0, static_cast<int16_t>(row), kAttrWindow, text.c_str()) == 0) {
                failed = true;
                break;
            }
            // A stop request is looked for after a page's worth of rows, and the count runs on
            // across pages.
            if (++sincePoll >= pollEvery) {
                sincePoll = 0;
                stopped = printingStopped(hotkey);
            }
        }
        if (failed) break;
        if (printPageFooter(windows[2] >= 0 ? windows[2] : windows[0], &context, session, page) == 0) break;
        // The footer has been printed by now, so a stopped page is still completed; no new page is
        // started after a stop or the last entry.
        if (stopped || entry >= to) break;
        if (printNewPage() == 0) break;
        ++page;
    }
    closeAll();
    // A hotkey that stopped the printing is handed on to the caller; otherwise the result is 1,
    // also when a page could not be finished.
    return hotkey != 0 ? hotkey : 1;
}

uint16_t browseAllocationTable(EditorTables& tables, BlockContext& context, SessionRecord& session, uint16_t first,
                               uint16_t last, uint16_t mode) {
    // A mode other than 0 doubles as the print selector, but only together with a real range. With
    // first >= last it opens the window on the full table, and mode 0 edits the entry `first`
    // alone.
    if (mode != 0 && first < last) return printAllocationTable(tables, context, session, first, last, mode);
    AllocationWindow window(tables, context, session, mode);
    return window.runEditor(first);
}
