// The data block editor: the data words of a data block as a framed table
// with their types (KY, KC, KH, KM, KF), values and comments, typing a
// type, a value checked key by key and a comment, inserting and deleting
// words, block marks over comments for copying and deleting, and the
// OPTIONS menu (save, block header, block length, block comment, jump to a
// word).  With a print range the same lines fill printer pages.
#include "lang/dbeditor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "print/print.h"
#include "lang/dispatcher.h"
#include "lang/editorwindows.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/blockcommands.h"
#include "shell/headereditor.h"
#include "shell/mainloop.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/listview.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {
constexpr uint16_t kOptionsMenu = 3;
constexpr uint16_t kSoftKeyContext = 94;
// Screen columns inside the table window, tied to the separators that frameRow puts at 5, 9 and
// 27. The type letter stands in the middle of columns 6 to 8, the value starts right behind the
// second separator, and the comment fills 28 to 72, which is exactly 45 characters. Moving one of
// these means moving the separators, the titles and the field widths with it.
constexpr int16_t kTypeColumn = 7;
constexpr int16_t kValueColumn = 10;
constexpr int16_t kCommentColumn = 28;
constexpr int16_t kLastCommentColumn = 72;
constexpr int kWindowWidth = 75;
// What the OPTIONS menu gives when the block header editor has made the
// block another kind of block, or left it without a name.
constexpr uint16_t kEndedOtherKind = 0xFFF0;
constexpr uint16_t kEndedEmpty = 0xFFF1;

// Builds one 74-character row from a fill character and the separators at fixed places. Because
// borders, titles, data lines and empty lines all start from this row, the columns stay aligned as
// long as later replacements keep the row's length.
std::string frameRow(char left, char tee, char right, char fill) {
    std::string row(74, fill);
    row[0] = left;
    row[5] = row[9] = row[27] = tee;
    row[73] = right;
    return row;
}

std::string topRow() { return frameRow('\xDA', '\xC2', '\xBF', '\xC4'); }

std::string titleRow() {
    std::string row = frameRow('\xB3', '\xB3', '\xB3', ' ');
    row.replace(1, 2, "DW");
    row.replace(6, 3, "Typ");
    row.replace(10, 8, " Content");
    row.replace(28, 8, " Comment");
    return row;
}

// The value check of a type: entry mode, minimum and maximum.
struct ValueLimits {
    // The limits are compared with the signed 32-bit number from dataWordValueOfText, not with the
    // stored 16-bit word, so an entry such as 40000 for KF can still be recognised as too large.
    uint16_t mode;
    int32_t minimum;
    int32_t maximum;
};

ValueLimits limitsOf(uint8_t type) {
    switch (type) {
        case dbtype::kKY: return {1, 0, 255};
        case dbtype::kKM: return {2, 0, 0xFFFF};
        case dbtype::kKC: return {4, 0, 0xFFFF};
        case dbtype::kKF: return {10, -32768, 32767};
        default: return {16, 0, 0xFFFF};
    }
}

// The entry mask of a type: underscores are places to type in, other characters are fixed. Its
// length also gives the width of the value on screen, so it must agree with what dataWordText
// produces. A word without a type has an empty mask and therefore nothing to edit.
const char* maskOf(uint8_t type) {
    switch (type) {
        case dbtype::kKY: return "___,___";
        case dbtype::kKC: return "__";
        case dbtype::kKH: return "____";
        case dbtype::kKM: return "________ ________";
        case dbtype::kKF: return "______";
        default: return "";
    }
}

// Counts the places that can be typed in, leaving out fixed characters: 6 for the KY mask although
// it is 7 wide, and 16 for the KM mask although it is 17 wide.
int inputsOf(const char* mask) {
    int n = 0;
    for (const char* p = mask; *p != '\0'; ++p) n += *p == '_';
    return n;
}

// A decimal number as the entry text holds it: leading blanks skipped, an
// optional sign, digits up to the first other character.
int32_t readDecimal(const char* text, std::size_t limit) {
    std::size_t i = 0;
    while (i < limit && text[i] == ' ') ++i;
    bool negative = false;
    if (i < limit && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int32_t value = 0;
    while (i < limit && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
        value = value * 10 + (text[i++] - '0');
        // Stopping here keeps the multiplication far from the 32-bit limit, however many digits
        // follow. The number cut off this way is still above one million, so a range check refuses
        // it as it would the full number.
        if (value > 1000000) break;
    }
    return negative ? -value : value;
}

// The text right-aligned into `width` digits with zeros in front.
std::string rightAligned(const char* text, std::size_t width) {
    // Trims blanks at both ends and keeps the last `width` characters if more remain. With width
    // 4, "1F  " becomes "001F", so a short entry counts from its lowest digit and not from the
    // place where it was typed.
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    if (s.size() > width) s = s.substr(s.size() - width);
    return std::string(width - s.size(), '0') + s;
}

// The first KY byte, read up to character 3, and the second from there.
void kyBytes(const char* text, int32_t& high, int32_t& low) {
    // Works on the entry text, which has no comma: places 0 to 2 are the first number and places 3
    // to 5 the second. "012200" gives 12 and 200, and "1  25 " gives 1 and 25. A text of three
    // characters or fewer leaves the second number 0.
    const std::size_t length = std::strlen(text);
    high = readDecimal(text, std::min<std::size_t>(3, length));
    low = length > 3 ? readDecimal(text + 3, length - 3) : 0;
}

// The state of the value field's validator.
struct ValueFieldState : FieldEditData {
    uint8_t type = 0;
    ValueLimits limits{};
};

// The state of the comment field's validator.
struct CommentFieldState : FieldEditData {
    class DataBlockEditor* editor = nullptr;
    bool leaving = false;  // a key was pushed back for the key loop
    bool reopen = false;   // a block operation changed the text: open again
};

// Declared ahead because editComment passes it to the field editor, while its body needs the
// complete DataBlockEditor class to call blockKey.
uint16_t checkCommentFieldKey(FieldEditData& data);

// Holds the cursor, view and mark over a data block that stays in the BlockContext: types, values
// and comments are edited in place through the accessors below. run reads a key, moves or changes
// something, and records in redraw_ how much to draw in the next pass; print uses line for the
// same rows on paper. The number of words is kept in the block's header and mirrored in used_, so
// length changes go through setUsed.
class DataBlockEditor {
public:
    DataBlockEditor(EditorTables& tables, BlockContext& context, SessionRecord& session)
        : tables_(tables), context_(context), session_(session) {}

    uint16_t run();
    uint16_t print(int16_t first, int16_t last);
    // The comment field's block operations.
    void blockKey(uint16_t key, CommentFieldState& field);

private:
    // The statementTexts area is used here as one type byte per data word, indexed by word number;
    // 0 means that the word has no type yet.
    uint8_t* types() { return reinterpret_cast<uint8_t*>(context_.statementTexts); }
    uint8_t type(int n) { return types()[n]; }
    uint16_t value(int n) const {
        // Two data words share one Statement behind the header units, the even word in code and
        // the odd one in operand. Word 5 is the operand of unit g_headerUnits + 2. setValue must
        // use the same split.
        const Statement& unit = context_.image[g_headerUnits + n / 2];
        return n % 2 ? unit.operand : unit.code;
    }
    void setValue(int n, uint16_t v) {
        Statement& unit = context_.image[g_headerUnits + n / 2];
        (n % 2 ? unit.operand : unit.code) = v;
    }
    // The comments lie in the work area as slots of equal size, one per word, and the block
    // comment is in the same area at its own offset. A word number past the table would therefore
    // run into other data.
    char* comment(int n) { return reinterpret_cast<char*>(context_.workArea) + kDataCommentSize * n; }
    // Stores word n's comment as the comment field holds it: the characters
    // up to the first zero, padded with blanks to the full 45 characters,
    // the form the block file keeps.
    void storeComment(int n, const char* text, std::size_t length) {
        char* slot = comment(n);
        // The length is measured before the slot is blanked, but the characters are copied after
        // it, so text must not point into the slot itself. The callers pass the field's buffer, a
        // string copy or an empty text.
        const std::size_t used = strnlen(text, std::min<std::size_t>(length, kDataCommentLength));
        std::memset(slot, ' ', kDataCommentLength);
        std::memcpy(slot, text, used);
        slot[kDataCommentLength] = '\0';
    }
    char* blockComment() { return reinterpret_cast<char*>(context_.workArea) + kBlockCommentOffset; }
    // The number of word lines in the table: the height less three heading rows and the bottom
    // border, and at least 1. On a 25-line screen h_ is 21 and 17 words are shown.
    int shown() const { return std::max(1, h_ - 4); }
    // The last column of the word's value, taken from the mask: 16 for KY, 11 for KC, 13 for KH,
    // 26 for KM and 15 for KF. Without a type it is the value column itself.
    int16_t valueEnd(int n) {
        const int width = static_cast<int>(std::strlen(maskOf(type(n))));
        return static_cast<int16_t>(kValueColumn + std::max(0, width - 1));
    }

    void setUsed(int n);
    void readUsed();
    void moveWord(int from, int to);
    void clearWord(int n);
    bool insertDataWord(int at);
    void deleteDataWord();

    bool openWindows();
    void closeWindows();
    uint16_t leave(uint16_t result);
    void softKeys(uint16_t mask) {
        if (foot_ >= 0) drawFunctionKeyBar(foot_, kSoftKeyContext, mask);
    }
    // The bar offers further keys while the cursor is in the comment, as the mark keys are handled
    // by the comment field.
    void softKeysForColumn() { softKeys(col_ >= kCommentColumn ? 0x3E2 : 0x202); }
    std::string line(int n);
    void drawLine(int n);
    void drawTable();
    void drawStatusLine();
    void moveCursor();
    void placeCursor();

    uint16_t readDataWordType(uint16_t key);
    uint16_t editDataWordValue();
    uint16_t editComment();
    uint16_t options();
    void defineDataBlockLength();
    void locateDataWord();
    int16_t openNumberDialog(int16_t width, uint16_t prompt, const char* label);
    void editDataBlockComment();
    // Puts word n in the middle of the view, or nearer the top at the beginning of the block. With
    // 17 lines shown, word 49 gives a first line of 41. The caller must see that n is a used word
    // and ask for a full redraw.
    void centreOn(int n) {
        cur_ = n;
        first_ = std::max(0, cur_ - shown() / 2);
    }

    bool marked() const { return mark_[0] >= 0; }
    // A single word marked from column 0 to 44 does not count as a mark inside a comment. It is
    // treated like a mark over several words, so that copying and deleting then work on the whole
    // comment.
    bool markInOneComment() const { return mark_[0] == mark_[2] && !(mark_[1] == 0 && mark_[3] >= 44); }
    void clearMark() {
        mark_[0] = mark_[1] = mark_[2] = mark_[3] = -1;
        markComplete_ = false;
    }
    bool inMark(int n, int column) const;

    EditorTables& tables_;
    BlockContext& context_;
    SessionRecord& session_;
    int16_t data_ = -1;
    int16_t status_ = -1;
    int16_t foot_ = -1;
    int16_t columns_ = 80;
    int16_t lines_ = 25;
    int h_ = 21;
    int cur_ = 0;
    int first_ = 0;
    int col_ = kTypeColumn;
    int used_ = 0;
    // How much the next pass of run draws: 0 nothing, 1 the current line, 2 the whole table. Code
    // that asks for a line must not lower a 2 that is already set.
    int redraw_ = 2;
    // First word, first column, last word and last column of the mark, with both ends included and
    // columns counted from the start of the comment; -1 means no mark. blockKey puts the ends in
    // order once the second one is set, and inMark relies on that order.
    int mark_[4] = {-1, -1, -1, -1};
    bool markComplete_ = false;
    bool printing_ = false;
    int16_t printTop_ = 0;
};

// Writes the length into two header places that have to agree: the high byte of image[1].code gets
// n / 4 rounded up, and image[4].operand gets header units, those units and n / 2 rounded up. For
// 5 words that is 2 and g_headerUnits + 2 + 3. The low byte of the first place is kept, and used_
// is then read back from the block.
void DataBlockEditor::setUsed(int n) {
    n = std::clamp(n, 0, kMaxDataWords);
    const int units = (n + 3) / 4;
    uint16_t& word2 = context_.image[1].code;
    word2 = static_cast<uint16_t>((word2 & 0x00FF) | ((units & 0xFF) << 8));
    context_.image[4].operand = static_cast<uint16_t>(g_headerUnits + units + (n + 1) / 2);
    readUsed();
}

void DataBlockEditor::readUsed() { used_ = getDataBlockUsedLength(context_); }

// Copies type, value and comment together, so that they stay with their word. The source is left
// unchanged, which means that a caller shifting a range must choose its direction so that no word
// is overwritten before it has been moved.
void DataBlockEditor::moveWord(int from, int to) {
    types()[to] = types()[from];
    setValue(to, value(from));
    std::memcpy(comment(to), comment(from), kDataCommentSize);
}

void DataBlockEditor::clearWord(int n) {
    types()[n] = 0;
    setValue(n, 0);
    std::memset(comment(n), 0, kDataCommentSize);
}

// Makes room at `at` and returns false, with nothing changed or marked modified, when the block is
// full. A position at or past the end appends a word that takes the type of the last one, or KH in
// an empty block, so a series of equal words can be typed without choosing the type again.
bool DataBlockEditor::insertDataWord(int at) {
    if (used_ >= kMaxDataWords) return false;
    markBlockModified();
    if (at < used_) {
        // Runs from the end down to the gap. In the other direction the word at `at` would be
        // copied over all the words behind it.
        for (int n = used_; n > at; --n) moveWord(n - 1, n);
        // The new word keeps the type that stood at its place.
        setValue(at, 0);
        std::memset(comment(at), 0, kDataCommentSize);
    } else {
        at = used_;
        types()[at] = used_ > 0 ? type(used_ - 1) : dbtype::kKH;
        setValue(at, 0);
        std::memset(comment(at), 0, kDataCommentSize);
    }
    setUsed(used_ + 1);
    return true;
}

// Removes the current word and closes the gap. A cursor past the end is just put back on the last
// word, and the last remaining word is refused, because the editor works on a block of at least
// one word.
void DataBlockEditor::deleteDataWord() {
    if (cur_ >= used_) {
        cur_ = std::max(0, used_ - 1);
        return;
    }
    if (used_ < 2) {
        showMessage(kMsgLine, msg::kLastDataWord);
        return;
    }
    markBlockModified();
    // Runs upwards, so each word is read before its own place is overwritten. The last place then
    // holds a second copy of its word and is cleared.
    for (int n = cur_; n < used_ - 1; ++n) moveWord(n + 1, n);
    clearWord(used_ - 1);
    const int before = used_;
    setUsed(before - 1);
    if (cur_ >= used_) cur_ = std::max(0, used_ - 1);
    // Needed when the deleted word was the last one and stood alone in the view. With 17 lines
    // shown, first_ 17 and 18 words, the cursor goes to word 16 and the view goes back to 0
    // instead of showing a single line.
    if (cur_ < first_) first_ = std::max(0, first_ - shown());
    redraw_ = 2;
}

// The first window that cannot be opened ends the chain, and closeWindows then gets all three
// handles, with those not reached still at -1. On a 25-line screen the status line takes row 0,
// the table rows 1 to 21 and the soft-key bar row 24.
bool DataBlockEditor::openWindows() {
    if ((status_ = openTopWindow(g_colorStatusLinePassive, 0, 0, 0, 71, 1)) >= 0 &&
        (foot_ = openTopWindow(g_colorFootLinePassive, 0, 0, static_cast<int16_t>(lines_ - 1), 80, 1)) >= 0 &&
        (data_ = openTopWindow(g_colorEditorPassive, 0, 0, 1, kWindowWidth, static_cast<int16_t>(h_))) >= 0)
        return true;
    closeWindows();
    showMessage(kMsgLine, msg::kNoMoreWindows);
    setInsertMode(0);
    return false;
}

void DataBlockEditor::closeWindows() {
    win_closeEach({&data_, &foot_, &status_});
}

// The way out of run while the block is still a data block. It stores the length in the context
// before handing back the result, which the caller needs to find the block consistent. The ends
// after a change of block kind go round it.
uint16_t DataBlockEditor::leave(uint16_t result) {
    closeWindows();
    storeDataBlockLength(context_);
    return result;
}

// Tests one comment cell. The columns limit just the first and last word of the mark; a word
// between them is marked in full. For a mark from word 3 column 10 to word 3 column 14, columns 10
// to 14 of that word match and nothing else.
bool DataBlockEditor::inMark(int n, int column) const {
    if (!marked() || mark_[2] < 0) return false;
    if (n < mark_[0] || n > mark_[2]) return false;
    if (n == mark_[0] && column < mark_[1]) return false;
    if (n == mark_[2] && column > mark_[3]) return false;
    return true;
}

// Builds the row for screen and printer alike. A number outside the used words gives an empty
// framed row, which is how the table is filled below the last word. Each replacement puts in as
// many characters as it takes out, so the separators stay in place.
std::string DataBlockEditor::line(int n) {
    std::string row = frameRow('\xB3', '\xB3', '\xB3', ' ');
    if (n < 0 || n >= used_) return row;
    char number[16];
    // The remainder keeps the number at four digits; a fifth would not fit the four cells before
    // the first separator.
    std::snprintf(number, sizeof number, "%04d", n % 10000);
    row.replace(1, 4, number);
    row.replace(6, 3, dataWordTypeText(type(n)));
    const std::string shownValue = dataWordText(type(n), value(n));
    row.replace(kValueColumn, shownValue.size(), shownValue);
    const char* text = comment(n);
    // A cleared comment holds zeros and an edited one is padded with blanks. Measuring up to the
    // first zero handles both, and the blanks of the empty row fill what is left.
    const std::size_t length = strnlen(text, kDataCommentLength);
    row.replace(kCommentColumn, length, text, length);
    return row;
}

void DataBlockEditor::drawLine(int n) {
    // Word lines start below the three heading rows: with first_ 10, word 12 stands in row 5.
    // Words outside the view are dropped by the next test, so callers can ask for a line without
    // checking whether it is visible.
    const int row = n - first_ + 3;
    if (row < 3 || row >= 3 + shown()) return;
    const std::string text = line(n);
    win_writeText(data_, 0, static_cast<int16_t>(row), kAttrWindow, text.c_str());
    // The number of the current word and the marked cells are highlighted on the screen but not on
    // paper, and empty rows have neither.
    if (printing_ || n >= used_) return;
    if (n == cur_) {
        win_writeText(data_, 1, static_cast<int16_t>(row), g_colorEditorActive, text.substr(1, 4).c_str());
    }
    // The mark is drawn cell by cell over the finished line, as it may begin and end anywhere in
    // the comment.
    for (int c = 0; c < kDataCommentLength; ++c) {
        if (inMark(n, c)) {
            const char cell[2] = {text[static_cast<std::size_t>(kCommentColumn + c)], '\0'};
            win_writeText(data_, static_cast<int16_t>(kCommentColumn + c), static_cast<int16_t>(row),
                          g_colorEditorActive, cell);
        }
    }
}

void DataBlockEditor::drawTable() {
    win_writeText(data_, 0, 0, kAttrWindow, topRow().c_str());
    win_writeText(data_, 0, 1, kAttrWindow, titleRow().c_str());
    win_writeText(data_, 0, 2, kAttrWindow, frameRow('\xC3', '\xC5', '\xB4', '\xC4').c_str());
    for (int r = 0; r < shown(); ++r) drawLine(first_ + r);
    win_writeText(data_, 0, static_cast<int16_t>(3 + shown()), kAttrWindow,
                  frameRow('\xC0', '\xC1', '\xD9', '\xC4').c_str());
}

// Fills fixed columns, so each name is cut to its space: 9 characters from column 6 and 6 from
// column 15, right up to "DW" at column 21. The project name is the last part of the path, with
// one closing slash ignored: "/work/plant/" shows "plant".
void DataBlockEditor::drawStatusLine() {
    std::string row(72, ' ');
    row.replace(0, 6, "Proj.:");
    std::string path = session_.projectPath != nullptr ? session_.projectPath : "";
    if (!path.empty() && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 9) name.resize(9);
    row.replace(6, name.size(), name);
    std::string block = session_.lastBlockName != nullptr ? session_.lastBlockName : "";
    if (block.size() > 6) block.resize(6);
    row.replace(15, block.size(), block);
    row.replace(21, 2, "DW");
    const std::string word = std::to_string(cur_);
    row.replace(24, word.size(), word);
    row.replace(30, 4, "free");
    const std::string free = std::to_string(kMaxDataWords - used_);
    row.replace(36, free.size(), free);
    win_writeText(status_, 0, 0, kAttrWindow, row.substr(0, 71).c_str());
}

void DataBlockEditor::placeCursor() {
    win_setCursor(data_, static_cast<int16_t>(col_), static_cast<int16_t>(cur_ - first_ + 3));
}

// After a move: the view follows the current word one line at a time, a
// word without a type takes the cursor to the type column, and a value
// column stays inside the word's value.
void DataBlockEditor::moveCursor() {
    if (first_ < 0) first_ = 0;
    if (cur_ < used_ && type(cur_) == 0) col_ = kTypeColumn;
    // Needed because types differ in width. Coming from column 26 of a KM word to a KH word, the
    // cursor is set back to column 13, the last digit there.
    if (col_ >= kValueColumn && col_ < kCommentColumn) col_ = std::min<int>(col_, valueEnd(cur_));
    const int firstBefore = first_;
    while (cur_ < first_) --first_;
    while (cur_ > first_ + shown() - 1) ++first_;
    if (first_ != firstBefore) redraw_ = 2;
    placeCursor();
}

// Takes one letter as the type of the current word and moves on to its value. The 16 bits of the
// value are kept and just shown in the new form: KH 0102 becomes KY 001,002. A hotkey is handed
// back for run to leave with, and any other key brings up a message.
uint16_t DataBlockEditor::readDataWordType(uint16_t key) {
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
    if (hotkey != 0) return hotkey;
    if (key == kKeyEsc) return 0;
    static const char letters[] = "YCHMF";
    // Parallel to letters: the byte at the same index is the type stored for that letter, so the
    // two lists must be changed together.
    static const uint8_t bytes[] = {dbtype::kKY, dbtype::kKC, dbtype::kKH, dbtype::kKM, dbtype::kKF};
    for (int i = 0; i < 5; ++i) {
        // The size test comes first because toupper is defined for character values and not for
        // the larger key codes.
        if (key < 256 && std::toupper(key) == letters[i]) {
            types()[cur_] = bytes[i];
            col_ = kValueColumn;
            redraw_ = std::max(redraw_, 1);
            drawLine(cur_);
            return 0;
        }
    }
    showMessage(kMsgLine, msg::kDataTypeLetters);
    return 0;
}

// Edits the value in the table with the field editor, which gets the key that started it because
// run has pushed it back. The word must have a type, since the mask is empty otherwise; moveCursor
// sees to that by holding the cursor in the type column. Returns a hotkey for run to leave with,
// or 0.
uint16_t DataBlockEditor::editDataWordValue() {
    const uint8_t t = type(cur_);
    const char* mask = maskOf(t);
    char text[20] = {};
    const std::string entry = dataWordEntryText(t, value(cur_));
    std::snprintf(text, sizeof text, "%s", entry.c_str());
    ValueFieldState state;
    state.type = t;
    state.limits = limitsOf(t);
    // The cursor column becomes a place in the field, held to the last character of the mask.
    int16_t caret = static_cast<int16_t>(std::min<int>(col_ - kValueColumn, static_cast<int>(std::strlen(mask)) - 1));
    softKeys(0x200);
    g_currentHelpNumber = help::kDataBlockEditor;
    const uint16_t result = editFieldAtPosition(
        data_, kValueColumn, static_cast<int16_t>(cur_ - first_ + 3), kAttrWindow | kAttrCharsOnly,
        static_cast<int16_t>(inputsOf(mask)), caret, mask, text, checkDataWordValueKey, state, kFieldKeepOnTyping);
    const int before = cur_;
    // Turns the typed text into the 16-bit word and draws the line again from the stored value, so
    // that a short entry such as "1F" appears in its full form 001F.
    auto store = [&] {
        setValue(cur_, parseDataWordValue(t, text));
        drawLine(cur_);
    };
    switch (result) {
        case kFieldEsc:
            // Nothing is stored here, and drawing the line brings back the old value over what was
            // typed.
            col_ = kTypeColumn;
            drawLine(cur_);
            break;
        case kFieldEnter:
            store();
            col_ = kValueColumn;
            if (!isInsertMode()) {
                // Outside insert mode the step to the next word is left to run, which finds the
                // pushed key and stops at the last word. In insert mode a new word is put below
                // instead, and the cursor stays where it is if the block is full.
                pushKey(kKeyDown);
            } else if (insertDataWord(cur_ + 1)) {
                ++cur_;
                redraw_ = 2;
            }
            break;
        case kFieldOutAtStart:
            store();
            col_ = kTypeColumn;
            break;
        case kFieldOutAtEnd:
            store();
            col_ = kCommentColumn;
            break;
        case kFieldUp:
            store();
            if (cur_ > 0) --cur_;
            break;
        case kFieldDown:
            store();
            if (cur_ < used_ - 1) ++cur_;
            break;
        default:
            // Other ways of ending the field keep the value. With a hotkey the typed text is given
            // up and the word stays as it was.
            if (result < kHotkeyCommandBase) store();
            break;
    }
    // The highlighted word number has moved, so both the line left and the line reached are drawn
    // again. If the view has to scroll, moveCursor asks for the whole table later.
    if (cur_ != before) {
        drawLine(before);
        drawLine(cur_);
    }
    if (result >= kHotkeyCommandBase) return result;
    return 0;
}

// Edits the current comment and opens the field again until a key leads out of it. Esc and hotkeys
// end it without storing the text; the other endings store it first. After a block operation the
// table is drawn completely, as comments of other words may have changed.
uint16_t DataBlockEditor::editComment() {
    int16_t caret = static_cast<int16_t>(col_ - kCommentColumn);
    for (;;) {
        char text[kDataCommentSize] = {};
        std::memcpy(text, comment(cur_), kDataCommentLength);
        char before[kDataCommentSize] = {};
        std::memcpy(before, text, kDataCommentSize);
        CommentFieldState state;
        state.editor = this;
        softKeys(0x3E2);
        g_currentHelpNumber = help::kDataBlockEditor;
        const uint16_t result =
            editField(data_, kCommentColumn, static_cast<int16_t>(cur_ - first_ + 3), kAttrWindow | kAttrCharsOnly,
                      kDataCommentLength, caret, std::string(kDataCommentLength, '_').c_str(), text,
                      checkCommentFieldKey, state, kFieldBlankEmpty | kFieldPadded);
        if (result == kFieldEsc || result >= kHotkeyCommandBase) {
            drawLine(cur_);
            return result >= kHotkeyCommandBase ? result : 0;
        }
        storeComment(cur_, text, kDataCommentLength);
        markCommentsChanged();
        if (state.reopen) {
            drawTable();
            continue;
        }
        drawLine(cur_);
        switch (result) {
            case kFieldEnter:
                col_ = kCommentColumn;
                // The key is handed on to run, which moves to the next word or inserts one. Since
                // the column is set to the start of the comment first, comments can be typed one
                // below the other.
                pushKey(kKeyEnter);
                return 0;
            case kFieldOutAtStart: {
                // Reads back the key that led out of the field; checkCommentFieldKey pushes Left
                // for this purpose. Left goes to the last place of the value, so that the cursor
                // moves on by one step across the separator, and another key goes to the value's
                // start.
                const uint16_t key = rkeyin();
                col_ = key == kKeyLeft ? valueEnd(cur_) : kValueColumn;
                if (type(cur_) == 0) col_ = kTypeColumn;
                return 0;
            }
            case kFieldEndedByCheck:
                // The key that ended the field has been pushed back, so returning lets run carry
                // it out with the column unchanged.
                if (state.leaving) return 0;
                continue;
            default:
                continue;
        }
    }
}

// Carries out F2 to F5 for the comment field. F2 sets one end of the mark and then the other, F3
// copies the marked text to the cursor, F4 drops the mark and F5 deletes what is marked. Insert
// mode decides whether copying and deleting shift text or overwrite it. At the end the field is
// loaded from the current word, whose comment may have changed.
void DataBlockEditor::blockKey(uint16_t key, CommentFieldState& field) {
    const int position = field.caret;
    // The text in the field is the current word's comment.
    auto storeField = [&] { storeComment(cur_, field.buffer, kDataCommentLength); };
    // Always 45 characters, whether the slot holds zeros or blanks, so that the positions taken
    // from the mark and the cursor lie inside the string.
    auto padded = [&](int n) {
        std::string s(comment(n), strnlen(comment(n), kDataCommentLength));
        s.resize(kDataCommentLength, ' ');
        return s;
    };
    auto setComment = [&](int n, const std::string& s) { storeComment(n, s.c_str(), s.size()); };
    const bool insert = isInsertMode() != 0;
    switch (key) {
        case kKeyF2:
            if (!marked() || markComplete_) {
                // A new mark at the cursor, a single position.
                mark_[0] = mark_[2] = cur_;
                mark_[1] = mark_[3] = position;
                markComplete_ = false;
            } else {
                mark_[2] = cur_;
                mark_[3] = position;
                // The second end may be set before the first. Marking word 7 and then word 4 gives
                // 4 to 7, the order that inMark and the copy and delete steps count on.
                if (mark_[2] < mark_[0] || (mark_[2] == mark_[0] && mark_[3] < mark_[1])) {
                    std::swap(mark_[0], mark_[2]);
                    std::swap(mark_[1], mark_[3]);
                }
                if (mark_[0] != mark_[2]) {
                    // Over several words the mark takes whole comments.
                    mark_[1] = 0;
                    mark_[3] = kDataCommentLength - 1;
                }
                markComplete_ = true;
            }
            break;
        case kKeyF4:
            clearMark();
            break;
        case kKeyF3: {
            if (!marked()) break;
            // Puts what has been typed into the block first, so that copying works with the text
            // on the screen and not with the comment as it was when the field was opened.
            storeField();
            if (markInOneComment()) {
                const std::string copied =
                    padded(mark_[0]).substr(static_cast<std::size_t>(mark_[1]),
                                            static_cast<std::size_t>(mark_[3] - mark_[1] + 1));
                std::string text = padded(cur_);
                // Inserting pushes the rest of the comment to the right and overwriting replaces
                // it; in both cases setComment cuts the result at 45 characters. Five characters
                // copied to position 43 leave two of them in the comment.
                if (insert) text.insert(static_cast<std::size_t>(position), copied);
                else text.replace(static_cast<std::size_t>(position), copied.size(), copied);
                setComment(cur_, text);
                // The marked text itself may have been pushed right, and the mark follows it.
                // Inserting 5 characters at position 5 moves a mark from 10 to 14 on to 15 to 19,
                // held at the last column.
                if (insert && mark_[0] == cur_) {
                    const int length = static_cast<int>(copied.size());
                    for (int e : {1, 3})
                        if (mark_[e] >= position) mark_[e] = std::min(mark_[e] + length, kDataCommentLength - 1);
                }
                break;
            }
            // Copies no more comments than there are words from the cursor to the end, as copying
            // does not lengthen the block. With 20 words, the cursor at 18 and words 3 to 7
            // marked, two comments are copied.
            const int n = std::min(mark_[2] - mark_[0] + 1, used_ - cur_);
            if (n <= 0) break;
            // Taken as copies before anything is written, because the target words can overlap the
            // marked ones.
            std::vector<std::string> copies;
            for (int w = mark_[0]; w < mark_[0] + n; ++w) copies.push_back(padded(w));
            if (!insert) {
                if (cur_ == mark_[0]) break;
                for (int k = 0; k < n; ++k) setComment(cur_ + k, copies[static_cast<std::size_t>(k)]);
                break;
            }
            // The comments of the last n used words would be pushed out:
            // refused unless they are blank, so that no comment is lost.
            for (int w = used_ - n; w < used_; ++w) {
                if (w >= cur_ && padded(w).find_first_not_of(' ') != std::string::npos) {
                    showMessage(kMsgLine, msg::kBlockLimitExceeded);
                    return;
                }
            }
            // Shifts the comments down by n from the end backwards, so none is overwritten before
            // it is moved. Types and values stay with their words; a block operation concerns
            // comments alone.
            for (int w = used_ - 1; w >= cur_ + n; --w) std::memcpy(comment(w), comment(w - n), kDataCommentSize);
            for (int k = 0; k < n; ++k) setComment(cur_ + k, copies[static_cast<std::size_t>(k)]);
            // A mark below the cursor moves down with its comments: words 6 to 8 become 9 to 11
            // when three are inserted at word 2. The end is held at the last word, and a mark
            // pushed out of the block entirely is dropped.
            if (mark_[0] > cur_) {
                mark_[0] += n;
                if (mark_[0] < used_) {
                    if (mark_[2] > cur_) mark_[2] = std::min(mark_[2] + n, used_ - 1);
                } else {
                    clearMark();
                }
            }
            break;
        }
        case kKeyF5: {
            if (!marked()) break;
            storeField();
            if (markInOneComment()) {
                std::string text = padded(mark_[0]);
                const auto from = static_cast<std::size_t>(mark_[1]);
                const auto count = static_cast<std::size_t>(mark_[3] - mark_[1] + 1);
                if (insert) {
                    // Closes the gap and fills up with blanks at the end, so the comment keeps its
                    // length. With columns 10 to 14 marked, the text from column 15 moves to
                    // column 10 and five blanks follow at the end.
                    text.erase(from, count);
                    text.append(count, ' ');
                } else {
                    text.replace(from, count, std::string(count, ' '));
                }
                setComment(mark_[0], text);
            } else {
                // Words may have been deleted since the mark was set, so its end is held to the
                // last used word. A mark that lies wholly behind it gives an n of 0 or less and
                // changes nothing.
                const int last = std::min(mark_[2], used_ - 1);
                const int n = last - mark_[0] + 1;
                if (!insert) {
                    for (int w = mark_[0]; w <= last; ++w) storeComment(w, "", 0);
                } else if (n > 0) {
                    // Moves later comments up over the deleted ones and blanks the places set free
                    // at the end. With 10 words and 2 to 4 marked, words 2 to 6 take the comments
                    // of 5 to 9, and 7 to 9 become blank.
                    for (int w = mark_[0]; w + n < used_; ++w) std::memcpy(comment(w), comment(w + n), kDataCommentSize);
                    for (int w = std::max(mark_[0], used_ - n); w < used_; ++w) storeComment(w, "", 0);
                }
            }
            clearMark();
            break;
        }
        default:
            return;
    }
    // The field shows the comment that now stands at the current word.
    const std::string text = padded(cur_);
    std::memcpy(field.buffer, text.data(), kDataCommentLength);
    field.buffer[kDataCommentLength] = '\0';
}

// Shows the menu and carries out the chosen item. It returns 0 to go on editing, a hotkey for run
// to leave with, or one of the two kEnded values, for which the windows are already closed.
uint16_t DataBlockEditor::options() {
    softKeys(0x200);
    const uint16_t help = g_currentHelpNumber;
    // Its five items and frame end above the soft-key bar.
    const int16_t code = popupMenu(0, static_cast<int16_t>(columns_ - 34), static_cast<int16_t>(lines_ - 8),
                                   kOptionsMenu);
    g_currentHelpNumber = help;
    if (code == -2) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    if (code >= static_cast<int16_t>(kHotkeyCommandBase)) return static_cast<uint16_t>(code);
    switch (code) {
        case 5: {
            // The context must hold the current length before the block is saved, as the editor
            // has been changing the number of words in the meantime. The header item below does
            // the same before its editor opens.
            storeDataBlockLength(context_);
            const uint16_t r = saveEditorBlock(tables_, context_, session_, kSaveFromEditor);
            swapToComments(context_);
            setInsertMode(1);
            if (r >= kHotkeyCommandBase) return r;
            redraw_ = 2;
            break;
        }
        case 4: {
            storeDataBlockLength(context_);
            const uint16_t r = editBlockHeader(0, context_, session_);
            const char* name = session_.lastBlockName != nullptr ? session_.lastBlockName : "";
            // The first letter of the block name tells whether this is still a data block. If it
            // is not, the windows are closed without storing a data block length, since the header
            // now belongs to another kind of block.
            if (name[0] != 'D') {
                closeWindows();
                setInsertMode(0);
                return name[0] == '\0' ? kEndedEmpty : kEndedOtherKind;
            }
            if (r >= kHotkeyCommandBase) return r;
            // The length is read again after the header editor, and an empty block gets one KH
            // word of value 0 as at the start of run. The cursor must then be brought back inside
            // the words that exist.
            readUsed();
            if (used_ == 0) {
                types()[0] = dbtype::kKH;
                setValue(0, 0);
                std::memset(comment(0), 0, kDataCommentSize);
                setUsed(1);
                cur_ = 0;
            }
            if (cur_ >= used_) cur_ = used_ - 1;
            redraw_ = 2;
            setInsertMode(1);
            break;
        }
        case 1:
            defineDataBlockLength();
            break;
        case 2:
            editDataBlockComment();
            break;
        case 3:
            locateDataWord();
            break;
        default:
            break;
    }
    return 0;
}

// Checks the length field in two ways: on leaving, the whole number must be from 1 to
// kMaxDataWords, and before that each character must be a digit. atoi gives 0 for an empty field,
// so that is refused as well.
uint16_t checkLengthKey(FieldEditData& data) {
    if (data.event == kFieldEventLeave) {
        const int n = std::atoi(data.buffer);
        if (n < 1 || n > kMaxDataWords) {
            showMessage(kMsgTemporaryPrompt, msg::kDataBlockLengthRange);
            return kFieldReject;
        }
        return kFieldAccept;
    }
    if (data.key == kKeyBackspace || data.key == kKeyDel || data.key == kKeyLeft || data.key == kKeyRight)
        return kFieldAccept;
    // Enter and Esc end the dialog, also as its first key: an untouched
    // field shows them to this check before it handles them.
    if (data.key == kKeyEnter || data.key == kKeyEsc) return kFieldAccept;
    // The range message uses the same place as the prompt, so the prompt is put back with the next
    // key typed.
    showMessage(kMsgTemporaryPrompt, msg::kDataBlockLengthPrompt);
    if (data.key < 256 && std::isdigit(static_cast<unsigned char>(data.key)) == 0) return kFieldReject;
    return kFieldAccept;
}

// A framed dialog of `width` columns at the editor's lower right, on top,
// with its prompt shown and its label written: the window, or -1 when it
// cannot be made (message 902).
int16_t DataBlockEditor::openNumberDialog(int16_t width, uint16_t prompt, const char* label) {
    // Lies against the right edge of the screen; with 25 lines it takes rows 19 to 21, above the
    // prompt and the soft-key bar. The caller has to close both the window and the prompt shown
    // here.
    const int16_t window = openTopWindow(g_colorEditorPassive, 2, static_cast<int16_t>(columns_ - width),
                                         static_cast<int16_t>(lines_ - 6), width, 3);
    if (window < 0) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return -1;
    }
    showMessage(kMsgTemporaryPrompt, prompt);
    win_writeText(window, 1, 1, kAttrWindow, label);
    return window;
}

// Asks for a new length and changes the block to it. New words are KH with value 0 and no comment,
// while shortening needs the user's consent because words are lost. Entering the present length
// ends the method before the block is marked as modified.
void DataBlockEditor::defineDataBlockLength() {
    const int16_t window = openNumberDialog(25, msg::kDataBlockLengthPrompt, "Data Block length: ");
    if (window < 0) return;
    char text[5] = {};
    std::snprintf(text, sizeof text, "%d", used_);
    FieldEditData data;
    int16_t caret = 0;
    uint16_t result = kFieldEsc;
    for (;;) {
        // The field begins at column 20, right behind the 19 characters of the label written at
        // column 1, and its four places end just before the frame of the 25-column window.
        result = editField(window, 20, 1, kAttrWindow, 4, caret, "____", text, checkLengthKey, data,
                           kFieldZeroFill | kFieldBlankEmpty | kFieldKeepInside | kFieldKeepUpDown);
        // Any other way of ending the field opens it again with the text kept.
        if (result == kFieldEnter || result == kFieldEsc || result >= kHotkeyCommandBase) break;
    }
    win_close(window);
    closeTemporaryPrompt();
    if (result >= kHotkeyCommandBase) {
        // The dialog is closed first, and the hotkey is then pushed back so that run finds it as
        // its next key and leaves in the usual way.
        pushKey(result);
        return;
    }
    if (result != kFieldEnter) return;
    const int n = std::min(std::atoi(text), kMaxDataWords);
    if (n < 1 || n == used_) return;
    markBlockModified();
    if (n > used_) {
        for (int w = used_; w < n; ++w) {
            types()[w] = dbtype::kKH;
            setValue(w, 0);
            std::memset(comment(w), 0, kDataCommentSize);
        }
        setUsed(n);
    } else if (showMessage(kMsgQuestionYes, msg::kShortenDataBlockQuestion) == 0) {
        for (int w = n; w < used_; ++w) clearWord(w);
        setUsed(n);
        // The word under the cursor has been cut off, so the cursor goes to the new last word with
        // the view set around it.
        if (cur_ >= used_) centreOn(used_ - 1);
    }
    redraw_ = 2;
}

void DataBlockEditor::locateDataWord() {
    const int16_t window = openNumberDialog(15, msg::kDataWordNumberPrompt, "Position:");
    if (window < 0) return;
    char text[5] = {};
    int16_t caret = 0;
    const uint16_t result =
        editField(window, 10, 1, kAttrWindow, 4, caret, "____", text, "0-9", kFieldZeroFill | kFieldBlankEmpty | kFieldKeepInside);
    win_close(window);
    closeTemporaryPrompt();
    if (result >= kHotkeyCommandBase) {
        pushKey(result);
        return;
    }
    const int n = result == kFieldEsc ? 0 : std::atoi(text);
    // A number past the end goes to the last word: 80 in a block of 50 words selects word 49. The
    // view is centred on the word found.
    centreOn(std::clamp(n, 0, std::max(0, used_ - 1)));
    redraw_ = 2;
}

// Opens a window over the table and edits the block comment directly in the work area. The copy
// taken beforehand shows afterwards whether anything changed, so that just looking at the comment
// does not mark the block as modified.
void DataBlockEditor::editDataBlockComment() {
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1, kWindowWidth,
                  static_cast<int16_t>(h_)) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    std::string before(blockComment());
    InputAreaRecord area;
    area.text = blockComment();
    area.firstPosition = 0;
    area.maximum = kBlockCommentMax;
    area.caret = 0;
    area.growable = 0;
    area.f7Ends = 0;
    area.window = window;
    area.windowWidth = kWindowWidth;
    area.windowHeight = static_cast<uint16_t>(h_);
    area.attribute = 0x100;
    const uint16_t result = editInputField(area);
    // Sets the end of the text at the largest length before it is compared, so that the comparison
    // cannot run past the comment.
    blockComment()[kBlockCommentMax] = '\0';
    if (before != blockComment()) {
        markBlockModified();
        markCommentsChanged();
    }
    win_close(window);
    if (result >= kHotkeyCommandBase) pushKey(result);
    redraw_ = 2;
}

// The key loop. Each pass draws what redraw_ asks for, reads a key and acts on it. It returns 1
// after Esc, a hotkey for the caller to carry out, 2 when the block has become another kind of
// block, and 0 when the windows could not be opened or the block has no name left.
uint16_t DataBlockEditor::run() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    columns_ = static_cast<int16_t>(screen.columns);
    lines_ = static_cast<int16_t>(screen.rows);
    // The table ends above the prompt row and the message line, so that no
    // prompt or message is drawn over its lines and frame.
    h_ = lines_ - 4;
    // Insert mode starts off, with its indicator shown.
    setInsertMode(1);
    if (isInsertMode()) setInsertMode(2);
    readUsed();
    if (used_ == 0) {
        // An empty data block starts as one KH word of value 0.
        types()[0] = dbtype::kKH;
        setValue(0, 0);
        std::memset(comment(0), 0, kDataCommentSize);
        setUsed(1);
    }
    if (!openWindows()) return 0;
    markDataBlockChanged();
    cur_ = first_ = 0;
    col_ = kTypeColumn;
    clearMark();
    redraw_ = 2;
    for (;;) {
        drawStatusLine();
        if (cur_ >= used_) {
            insertDataWord(used_);
            redraw_ = 2;
        }
        // Comes before drawing because it can scroll the view and then asks for the whole table;
        // redraw_ is cleared just after the drawing is done.
        moveCursor();
        if (redraw_ == 2) drawTable();
        else if (redraw_ == 1) drawLine(cur_);
        redraw_ = 0;
        softKeysForColumn();
        placeCursor();
        g_currentHelpNumber = help::kDataBlockEditor;
        uint16_t key = rkeyin();
        uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkey == 0 && key >= kHotkeyCommandBase) hotkey = key;
        if (hotkey != 0) return leave(hotkey);
        const int before = cur_;
        switch (key) {
            case kKeyEsc:
                return leave(1);
            case kKeyDown:
                if (cur_ < used_ - 1) ++cur_;
                break;
            case kKeyUp:
                if (cur_ > 0) --cur_;
                break;
            case kKeyPgDn:
                // View and cursor move by a full page, and the cursor stops at the last word. With
                // 40 words, 17 lines, first_ 30 and cur_ 32, the view would begin at 47; it is set
                // back to 39, where the cursor now is.
                first_ += shown();
                cur_ = std::min(cur_ + shown(), used_ - 1);
                if (first_ > cur_) first_ = cur_;
                redraw_ = 2;
                break;
            case kKeyPgUp:
                first_ = std::max(0, first_ - shown());
                cur_ = std::max(0, cur_ - shown());
                redraw_ = 2;
                break;
            case kKeyRight:
                // A word without a type keeps the cursor in the type column. From the last place
                // of the value the cursor jumps to the comment, past the unused columns and the
                // separator; Left goes the same way back.
                if (col_ == kTypeColumn) col_ = type(cur_) != 0 ? kValueColumn : kTypeColumn;
                else if (col_ < kCommentColumn) col_ = col_ >= valueEnd(cur_) ? kCommentColumn : col_ + 1;
                else col_ = std::min(col_ + 1, static_cast<int>(kLastCommentColumn));
                break;
            case kKeyLeft:
                if (col_ == kCommentColumn) col_ = type(cur_) != 0 ? valueEnd(cur_) : kTypeColumn;
                else if (col_ == kValueColumn) col_ = kTypeColumn;
                else if (col_ > kTypeColumn) --col_;
                break;
            case kKeyTab:
                if (col_ == kTypeColumn) col_ = type(cur_) != 0 ? kValueColumn : kTypeColumn;
                else if (col_ < kCommentColumn) col_ = kCommentColumn;
                break;
            case kKeyEnter:
                if (!isInsertMode()) {
                    if (cur_ < used_ - 1) ++cur_;
                } else if (col_ == kTypeColumn) {
                    insertDataWord(cur_);
                    redraw_ = 2;
                } else if (insertDataWord(cur_ + 1)) {
                    ++cur_;
                    redraw_ = 2;
                }
                break;
            case kKeyDel:
                // Deletes the whole word in the type column. In the value and comment columns Del
                // belongs to the field and goes on to the default case like a typed character.
                if (col_ == kTypeColumn) {
                    deleteDataWord();
                    redraw_ = 2;
                    break;
                }
                [[fallthrough]];
            default: {
                if (key == kKeyCtrlC) break;
                if (key == kKeyF9) {
                    const uint16_t r = options();
                    // The header editor made the block another kind of block
                    // (or left it without a name): its header is its own now.
                    if (r == kEndedOtherKind || r == kEndedEmpty) return r == kEndedOtherKind ? 2 : 0;
                    if (r >= kHotkeyCommandBase) return leave(r);
                    break;
                }
                markBlockModified();
                if (cur_ >= used_) insertDataWord(used_);
                uint16_t r = 0;
                if (col_ == kTypeColumn) {
                    r = readDataWordType(key);
                } else if (col_ < kCommentColumn) {
                    // The key is pushed back so that the field editor reads it as its first key;
                    // otherwise the first character typed would be lost.
                    pushKey(key);
                    r = editDataWordValue();
                } else {
                    pushKey(key);
                    r = editComment();
                }
                if (r >= kHotkeyCommandBase) return leave(r);
                break;
            }
        }
        // A move inside the view needs two lines drawn, to take the highlight from the old word
        // number and give it to the new one.
        if (cur_ != before && redraw_ < 2) {
            drawLine(before);
            drawLine(cur_);
        }
    }
}

// Prints the words from first up to but not including last on as many pages as needed, with the
// block header on the first page and then the block comment. The printer page is a window, so line
// supplies the rows as for the screen. Returns 1 when all is printed, a hotkey that stopped it, or
// 0 after a failure or another stop.
uint16_t DataBlockEditor::print(int16_t first, int16_t last) {
    uint16_t pageWidth = 0;
    uint16_t pageLength = 0;
    printPageSize(pageWidth, pageLength);
    const int headerLines = session_.hardcopyHeader != 0 ? session_.headerLines : 0;
    const int footerLines = session_.hardcopyFooter != 0 ? session_.footerLines : 0;
    if (pageLength - (headerLines + 1 + footerLines) < 5) {
        showMessage(kMsgLine, msg::kPageTooShortForDataBlock);
        return 0;
    }
    uint16_t handle = kWinPrinterPage;
    if (setwindow(&handle, 0, 0, 0, 0, 1, static_cast<int16_t>(pageWidth), static_cast<int16_t>(pageLength - 1)) !=
        1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    data_ = static_cast<int16_t>(handle);
    printing_ = true;
    h_ = pageLength - 1;
    readUsed();
    // The end is held to the used words, so a range that is too large prints what exists.
    const int end = std::min<int>(last, used_);

    // The block comment, wrapped on a copy, line by line.
    std::vector<std::string> commentLines;
    if (session_.hardcopyComments != 0 && blockComment()[0] != '\0') {
        std::string copy(blockComment(), strnlen(blockComment(), kBlockCommentMax));
        copy.push_back('\0');
        uint16_t widest = 0;
        wrapText(copy.data(), &widest, static_cast<uint16_t>(std::max(1, pageWidth - 6)));
        std::string current;
        // Cuts the wrapped text into lines at each line end character. The terminating zero also
        // closes a line, so that text behind the last line end is not dropped.
        for (const char* p = copy.c_str(); ; ++p) {
            if (*p == '\r' || *p == '\n' || *p == '\0') {
                commentLines.push_back(current);
                current.clear();
                if (*p == '\0') break;
            } else {
                current.push_back(*p);
            }
        }
    }

    const int bottom = h_ - footerLines;  // the first row of the footer
    // Every return after the page window has been opened goes through here, so that the window is
    // closed and data_ no longer refers to it.
    auto finish = [&](uint16_t result) {
        win_close(data_);
        data_ = -1;
        setInsertMode(0);
        return result;
    };
    auto write = [&](int16_t row, const std::string& text) {
        return win_writeText(data_, 0, row, kAttrWindow, text.c_str()) != 0;
    };
    int next = std::max<int>(first, 0);
    std::size_t commentLine = 0;
    uint16_t page = 0;
    uint16_t hotkey = 0;
    for (;;) {
        ++page;
        if (printPageHeader(data_, &context_, session_, page) == 0) return finish(0);
        int16_t row = static_cast<int16_t>(headerLines);
        bool commentPrinted = false;
        if (page == 1) {
            int16_t counter = 0;
            if (showBlockHeader(data_, context_, session_, 0, counter, row, page) == 0) return finish(0);
            if (!write(row, "")) return finish(0);
            ++row;
        }
        while (commentLine < commentLines.size()) {
            // A long comment may fill several pages. When the footer row is reached, the page is
            // finished and the next one begun here, with the page number counted on for its header
            // and footer.
            if (row >= bottom) {
                if (printPageFooter(data_, &context_, session_, page) == 0 || printNewPage() == 0) return finish(0);
                ++page;
                if (printPageHeader(data_, &context_, session_, page) == 0) return finish(0);
                row = static_cast<int16_t>(headerLines);
            }
            if (!write(row, commentLines[commentLine])) return finish(0);
            ++row;
            ++commentLine;
            commentPrinted = true;
        }
        const int left = bottom - row;
        // The table starts just where it has room for its four frame rows and some words. If the
        // rest of the page is too short, it stays empty and the table begins on the next page,
        // with next unchanged.
        if (left > (page == 1 && !commentPrinted ? 6 : 5)) {
            first_ = next;
            if (!write(row++, topRow()) || !write(row++, titleRow()) ||
                !write(row++, frameRow('\xC3', '\xC5', '\xB4', '\xC4')))
                return finish(0);
            // Three heading rows and the bottom border leave left - 4 rows for words: 16 when 20
            // rows are free. Rows after the last word are printed as empty frame, so the table
            // reaches down to the footer; next may thus run past end.
            for (int k = 0; k < left - 4; ++k) {
                if (printingStopped(hotkey)) return finish(hotkey != 0 ? hotkey : 0);
                const std::string text = next < end ? line(next) : frameRow('\xB3', '\xB3', '\xB3', ' ');
                if (!write(row++, text)) return finish(0);
                ++next;
            }
            if (!write(row++, frameRow('\xC0', '\xC1', '\xD9', '\xC4'))) return finish(0);
        }
        if (printPageFooter(data_, &context_, session_, page) == 0) return finish(0);
        if (next >= end) return finish(1);
        if (printNewPage() == 0) return finish(0);
    }
}

}  // namespace

// Three characters in each case, as the type cell of the table has exactly that width.
std::string dataWordTypeText(uint8_t type) {
    switch (type) {
        case dbtype::kKY: return " Y ";
        case dbtype::kKC: return " C ";
        case dbtype::kKH: return " H ";
        case dbtype::kKM: return " M ";
        case dbtype::kKF: return " F ";
        default: return "   ";
    }
}

// The value as shown in the table, as wide as the mask of its type: 25 is 000,025 as KY, 0019 as
// KH and 000025 as KF. An unknown type gives an empty text.
std::string dataWordText(uint8_t type, uint16_t value) {
    char text[24] = {};
    switch (type) {
        case dbtype::kKY:
            std::snprintf(text, sizeof text, "%03u,%03u", value >> 8, value & 0xFF);
            break;
        case dbtype::kKC:
            text[0] = static_cast<char>(value >> 8);
            text[1] = static_cast<char>(value & 0xFF);
            // A zero byte would end the returned text early and make it shorter than two
            // characters, so it is shown as a blank.
            for (int i = 0; i < 2; ++i)
                if (text[i] == '\0') text[i] = ' ';
            break;
        case dbtype::kKH:
            std::snprintf(text, sizeof text, "%04X", value);
            break;
        case dbtype::kKM:
            // The highest bit comes first, and from the ninth bit on the place is one further
            // right to leave room for the blank: 8001 in hex gives 10000000 00000001.
            for (int b = 0; b < 16; ++b) text[b + (b >= 8 ? 1 : 0)] = (value & (0x8000 >> b)) != 0 ? '1' : '0';
            text[8] = ' ';
            break;
        case dbtype::kKF: {
            // The word is taken as a signed number. Negating it in an int is what allows -32768,
            // whose positive value does not fit into 16 bits.
            const int v = static_cast<int16_t>(value);
            if (v < 0) std::snprintf(text, sizeof text, "-%05d", -v);
            else std::snprintf(text, sizeof text, "%06d", v);
            break;
        }
        default:
            break;
    }
    return text;
}

// Removes the fixed character of the mask, the comma of KY or the blank of KM, because the field's
// text holds just the places that can be typed in. kyBytes and the KM reading depend on this form.
std::string dataWordEntryText(uint8_t type, uint16_t value) {
    std::string text = dataWordText(type, value);
    if (type == dbtype::kKY) text.erase(3, 1);
    if (type == dbtype::kKM) text.erase(8, 1);
    return text;
}

// The reverse of dataWordEntryText, always giving 16 bits. KY "012200" becomes 0CC8 in hex and KF
// "-25" becomes FFE7. Numbers that are too large are cut here, so the range has to be checked
// before, as checkDataWordValueKey does when the field is left.
uint16_t parseDataWordValue(uint8_t type, const char* text) {
    switch (type) {
        case dbtype::kKY: {
            int32_t high = 0;
            int32_t low = 0;
            kyBytes(text, high, low);
            return static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
        }
        case dbtype::kKC:
            return static_cast<uint16_t>((static_cast<uint8_t>(text[0]) << 8) |
                                         (text[0] != '\0' ? static_cast<uint8_t>(text[1]) : 0));
        case dbtype::kKH:
            return static_cast<uint16_t>(std::strtoul(rightAligned(text, 4).c_str(), nullptr, 16));
        case dbtype::kKM:
            return static_cast<uint16_t>(std::strtoul(rightAligned(text, 16).c_str(), nullptr, 2));
        case dbtype::kKF:
            return static_cast<uint16_t>(dataWordValueOfText(type, text));
        default:
            return 0;
    }
}

// The entered number before it is cut to 16 bits, for the range check: KF "40000" stays 40000
// here, whereas parseDataWordValue would turn it into a negative word.
int32_t dataWordValueOfText(uint8_t type, const char* text) {
    switch (type) {
        case dbtype::kKF: {
            // Reading starts at the sign wherever it stands in the field, so blanks or digits in
            // front of it do not count.
            const char* sign = std::strpbrk(text, "+-");
            const char* from = sign != nullptr ? sign : text;
            return readDecimal(from, std::strlen(from));
        }
        case dbtype::kKY: {
            int32_t high = 0;
            int32_t low = 0;
            kyBytes(text, high, low);
            return high * 256 + low;
        }
        default:
            return parseDataWordValue(type, text);
    }
}

// Checks the value field key by key and once more as a whole when it is left. The record must be a
// ValueFieldState, as editDataWordValue passes it. During typing the new character already stands
// in the buffer at the caret, which the tests below rely on.
uint16_t checkDataWordValueKey(FieldEditData& data) {
    auto& s = static_cast<ValueFieldState&>(data);
    const uint16_t key = s.key;
    if (key == kKeyBackspace || key == kKeyDel) return kFieldAccept;
    const bool arrow = key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown;
    if (s.event == kFieldEventLeave) {
        if (s.type == dbtype::kKY) {
            int32_t high = 0;
            int32_t low = 0;
            kyBytes(s.buffer, high, low);
            // Each byte is tested alone, because the combined number would hide an error: 1 and
            // 300 give 556, which is within 16 bits.
            if (high > 255 || low > 255) {
                showMessage(kMsgLine, msg::kByteRange);
                return kFieldReject;
            }
            return kFieldAccept;
        }
        const int32_t v = dataWordValueOfText(s.type, s.buffer);
        if (v < s.limits.minimum || v > s.limits.maximum) {
            const std::string minimum = std::to_string(s.limits.minimum);
            const std::string maximum = std::to_string(s.limits.maximum);
            showMessage(kMsgLine, msg::kValueOutOfRange, minimum.c_str(), maximum.c_str());
            return kFieldReject;
        }
        return kFieldAccept;
    }
    if (key > 255) return arrow ? kFieldAccept : kFieldReject;
    if (key == kKeyEnter) return kFieldAccept;
    // The first key is looked at again once it is typed.
    if (s.untouched == kFieldUntouched) return kFieldAccept;
    const char c = static_cast<char>(key);
    const int caret = s.caret;
    switch (s.type) {
        case dbtype::kKY:
            if (std::isdigit(static_cast<unsigned char>(c)) != 0) return kFieldAccept;
            if (c == ',') {
                // The comma ends the first number and begins the second:
                // the places of the first behind what was typed become
                // blanks, the second starts empty, and typing goes on at its
                // first place.  The comma itself is not kept, as the mask
                // shows it; left in the text it made the second number read
                // as 0, and old digits behind it were read as typed ones.
                const int end = std::min(caret, 3);
                for (int i = end; i < 6; ++i) s.buffer[i] = ' ';
                s.buffer[6] = '\0';
                s.caret = 2;  // the field editor steps on to place 3
                return kFieldAccept;
            }
            showMessage(kMsgLine, msg::kCharacterNotAllowed);
            return kFieldReject;
        case dbtype::kKM:
            if (c == '0' || c == '1') return kFieldAccept;
            showMessage(kMsgLine, msg::kNopOperandRange);
            return kFieldReject;
        case dbtype::kKC:
            return kFieldAccept;
        case dbtype::kKF: {
            const std::size_t length = std::strlen(s.buffer);
            if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                // A digit is refused if a sign stands further right, as it would come before the
                // sign and not be counted.
                for (std::size_t i = static_cast<std::size_t>(caret) + 1; i < length; ++i)
                    if (s.buffer[i] == '+' || s.buffer[i] == '-') {
                        showMessage(kMsgLine, msg::kCharacterNotAllowed);
                        return kFieldReject;
                    }
                return kFieldAccept;
            }
            if (c == '+' || c == '-') {
                // Allows one sign in the field. The caret's own place is left out, since the sign
                // just typed stands there and would be found as a second one.
                for (std::size_t i = 0; i < length; ++i)
                    if (static_cast<int>(i) != caret && (s.buffer[i] == '+' || s.buffer[i] == '-')) {
                        showMessage(kMsgLine, msg::kCharacterNotAllowed);
                        return kFieldReject;
                    }
                return kFieldAccept;
            }
            showMessage(kMsgLine, msg::kCharacterNotAllowed);
            return kFieldReject;
        }
        default:
            if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
                // The letter is changed in the buffer itself, so that the field shows capitals as
                // the table does.
                s.buffer[caret] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return kFieldAccept;
            }
            showMessage(kMsgLine, msg::kKhHexDigits);
            return kFieldReject;
    }
}

namespace {

// Sorts the keys of the comment field: moves between words and F9 end it and are left to run, F2
// to F5 go to blockKey, and characters from 32 to 255 are text. Other special keys are refused.
uint16_t checkCommentFieldKey(FieldEditData& data) {
    auto& s = static_cast<CommentFieldState&>(data);
    const uint16_t key = s.key;
    switch (key) {
        case kKeyUp:
        case kKeyDown:
        case kKeyPgUp:
        case kKeyPgDn:
        case kKeyF9:
            // The flag makes sure that the key is pushed back once, even if this check is called
            // again for the same key; twice would move the cursor by two words.
            if (!s.leaving) {
                pushKey(key);
                s.leaving = true;
            }
            std::memcpy(s.buffer, s.previousText, kDataCommentLength);
            return kFieldAcceptAndEnd;
        case kKeyF2:
        case kKeyF3:
        case kKeyF4:
        case kKeyF5:
            // Guards against a second call in the same way: copying or inserting twice for one key
            // would change the comments twice.
            if (!s.reopen) s.editor->blockKey(key, s);
            s.reopen = true;
            return kFieldAcceptAndEnd;
        case kKeyLeft:
            // Left at the start of the field ends it, and the pushed key tells editComment in
            // which direction the cursor went out.
            if (s.event == kFieldEventLeave) pushKey(kKeyLeft);
            return kFieldAccept;
        case kKeyRight:
        case kKeyDel:
        case kKeyBackspace:
            return kFieldAccept;
        default:
            break;
    }
    if (key >= 32 && key < 256) return kFieldAccept;
    return key == kKeyEnter || key == kKeyEsc ? kFieldAccept : kFieldReject;
}

}  // namespace

// Goes through the function held in g_editorStandIns, so the caller gets whatever is set there at
// the time of the call.
uint16_t dbedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from, int16_t to) {
    return g_editorStandIns.dbedit(tables, context, session, from, to);
}

uint16_t runDataBlockEditor(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
                            int16_t to) {
    // A block without a length gets the length of its header, which
    // differs between the program kinds.
    if (context.image[4].operand == 0) context.image[4].operand = g_headerUnits;
    DataBlockEditor editor(tables, context, session);
    // A range with from below to means printing, and `to` itself is not printed. Equal or reversed
    // numbers open the editor.
    if (from < to) return editor.print(from, to);
    return editor.run();
}
