// The line entry of the statement-list editor.  The user edits the four
// fields of a line (mnemonic, operand, tag, long text; a parameter line of
// a block call has operand and tag only) and may give the operand, its tag
// or both: before the line is stored, operand and tag are brought into
// agreement with the allocation table, questions settle contradictions and
// a new tag becomes a new entry.  A jump to a label name gets the label's
// segment number or a new unresolved label.
#include "lang/stlentry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

// Edits one statement line field by field in the caller's own text buffers and turns it into a
// statement. A LineEntry loops over drawing, input and field moves until a finishing key leads
// through resolve(), which settles the texts, and store(), which updates the label or allocation
// table and then hands out the statement. The mnemonic field has its own key check, which can end
// the field and push a typed character on to the operand. checkOperandEntry() runs the agreement
// alone, without a window. This first table is indexed by operand kind; a non-zero value lets the
// kind carry a tag.
const std::array<uint8_t, 38> operandSymbolFlagTable = {
    1, 1, 1, 2, 0, 0, 0, 1, 1, 1,  // 0 A, 1 AB, 2 AW, 3 DB, 7 E, 8 EB, 9 EW
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1,  // 17 M, 18 MB, 19 MW
    0, 0, 1, 0, 1, 1, 1, 1, 1, 1,  // 22 PW, 24 T, 25 T with time base, 26 TW, 27 XW, 28 Z, 29 ZW
    0, 0, 0, 0, 0, 0, 1, 1,        // 36 PB, 37 indirect
};

// Indexed by mnemonic group. A parameter line uses its size code 21 to 25 as its group, so the
// entries there decide about parameter lines: 21 to 24 take a tag, 25 does not.
const std::array<uint8_t, 40> mnemonicSymbolTable = {
    0, 1, 2, 1, 0, 1, 1, 1, 1, 1,  // 0, 4 none; 2 the accumulator group
    1, 0, 1, 0, 1, 1, 1, 1, 1, 0,  // 11, 13, 19 none
    0, 1, 1, 1, 1, 0, 1, 0, 0, 0,  // 20, 25, 27.. none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// The range test comes before the lookup because kind is -1 for an empty operand; that and kinds
// past the table count as taking no tag. The value 2 of kind 3 counts the same as a 1 here.
bool kindTakesTag(int16_t kind) {
    return kind >= 0 && kind < static_cast<int16_t>(operandSymbolFlagTable.size()) &&
           operandSymbolFlagTable[static_cast<size_t>(kind)] != 0;
}

// Group 100, the code for a mnemonic not yet complete, lies past the 40 entries and is refused by
// the range test, as is a negative group.
bool groupTakesTag(int16_t group) {
    return group >= 0 && group < static_cast<int16_t>(mnemonicSymbolTable.size()) &&
           mnemonicSymbolTable[static_cast<size_t>(group)] != 0;
}

// The area is padded or cut to exactly two characters, so the number starts at the same place for
// one-letter and two-letter areas: prefix "TAG " with area "M" gives "TAG M " and then the operand
// text. The result is cut so that it fits a tag buffer with its terminator.
std::string madeUpTag(const char* prefix, const char* area, const Statement& statement, int16_t kind, int16_t group,
                      const BlockContext& context) {
    std::string a(area);
    a.resize(2, ' ');
    std::string tag = std::string(prefix) + a + formatOperandText(statement, kind, group, &context);
    if (tag.size() > static_cast<size_t>(kTagTextSize - 1)) tag.resize(kTagTextSize - 1);
    return tag;
}

namespace {

// The label name of a jump operand text (" =" and the name from position 3).
void jumpLabelName(const char* operandText, char (&name)[16]) {
    // A text of three characters or fewer has nothing at position 3 and gives the empty name.
    const char* text = std::strlen(operandText) > 3 ? operandText + 3 : "";
    // The whole buffer is cleared because assignJumpLabel() copies all 16 bytes into the table;
    // with at most 14 characters copied, the last two bytes stay zero.
    std::memset(name, 0, sizeof name);
    std::memmove(name, text, strnlen(text, 14));
}

}  // namespace

// A name already in the table needs no new entry, so a full table is no obstacle to it. Otherwise
// a full table is purged of unused labels and counted again, which means that this question can
// change the label table.
bool jumpLabelRoom(BlockContext& context, const char* operandText) {
    char name[16];
    jumpLabelName(operandText, name);
    if (findLabelByText(context, name) >= 0 || countLabelEntries(context) < kLabelEntries) return true;
    purgeUnusedLabels(context);
    return countLabelEntries(context) < kLabelEntries;
}

// Returns 1 with the label's number in the statement's operand, or 0 after a message when the
// table stays full. The caller's statement is changed on success alone; putting it into the block
// is left to the caller.
uint16_t assignJumpLabel(BlockContext& context, const char* operandText, Statement& statement) {
    char name[16];
    jumpLabelName(operandText, name);
    // A known name takes whatever number the table holds for it, so further jumps to the same name
    // share one entry.
    if (const int16_t found = findLabelByText(context, name); found >= 0) {
        statement.operand = context.labelNumbers[found];
        return 1;
    }
    if (!jumpLabelRoom(context, operandText)) {
        showMessage(kMsgLine, msg::kNoFreeLabel);
        return 0;
    }
    const int16_t current = context.currentStatement;
    // Counted after jumpLabelRoom(), since a purge there may have shortened the table.
    const int16_t i = countLabelEntries(context);
    // Entry i gets the number -(i + 1): with two labels in the table the new one is entry 2 and
    // gets -3. releaseJumpLabel() relies on the same rule to get back from number to entry.
    const auto number = static_cast<int16_t>(-(i + 1));
    // Makes the new number free among the jumps: if it is -3, another jump holding -3 moves to -4,
    // one holding -4 to -5, while -1 and -2 stay. The start is clamped to 0 in case the block's
    // code start is negative.
    for (int s = std::max<int32_t>(blockCodeStart(context), 0); s < context.statementCount && s < kMaxStatements; ++s) {
        // The current statement is left out because the line being entered is about to replace its
        // operand.
        if (s == current || !isJumpStatement(context, static_cast<int16_t>(s))) continue;
        // The operand word is unsigned in the image; without the signed cast the comparison with a
        // negative label number would fail.
        const auto op = static_cast<int16_t>(context.image[s].operand);
        if (op <= number) context.image[s].operand = static_cast<uint16_t>(op - 1);
    }
    std::memcpy(context.labelNames[i], name, sizeof name);
    context.labelNumbers[i] = static_cast<uint16_t>(number);
    // The end mark moves one entry on. As there was room, i is at most kLabelEntries - 1, so the
    // mark may land at index kLabelEntries and the arrays need that extra place.
    std::memset(context.labelNames[i + 1], 0, 16);
    context.labelNumbers[i + 1] = kLabelEndMark;
    statement.operand = static_cast<uint16_t>(number);
    return 1;
}

// Removes the entry of an unresolved label that the current jump is about to leave, provided no
// other jump needs it. Zero and positive operands are not numbers of unresolved labels and are
// left alone.
void releaseJumpLabel(BlockContext& context, uint16_t oldOperand) {
    const auto number = static_cast<int16_t>(oldOperand);
    const int16_t current = context.currentStatement;
    // The current statement is handed to the count so that the jump being replaced does not keep
    // its own label alive.
    if (number >= 0 || countJumpsTo(context, oldOperand, current) != 0) return;
    // The reverse of the numbering in assignJumpLabel(): -3 leads to entry 2. A number past the
    // end of the table is ignored by the next test.
    const auto entry = static_cast<int16_t>(-number - 1);
    if (entry >= countLabelEntries(context)) return;
    // The current jump leaves the label: it is not renumbered with the
    // jumps behind it.
    if (current >= 0 && current < kMaxStatements && context.image[current].operand == oldOperand)
        context.image[current].operand = 0;
    // Done last, after the current operand was set to 0, because the removal renumbers jumps.
    removeLabelEntry(context, entry);
}

namespace {

// An operand of this kind makes store() go through the label table instead of parsing a number.
constexpr int16_t kKindLabel = 31;
constexpr int16_t kKindKm = 15;
constexpr int16_t kKindTimerWithBase = 25;
constexpr int16_t kKindIndirect = 37;
// Mnemonics of this group stand alone: operand, tag and long text are cleared when the line is
// moved on or finished.
constexpr int16_t kGroupNoOperand = 11;
// An operand taken from a tag's entry may lack its time base in this group; such a text is 7
// characters long and the user is sent to its end to complete it.
constexpr int16_t kGroupTimerStart = 15;
constexpr uint16_t kOrCode = 0x1400;
// The two declaration codes stand in for the mnemonic's code word on parameter lines of kind 1 and
// kind 2.
constexpr uint16_t kLeftDeclarationCode = 0xC100;
constexpr uint16_t kRightDeclarationCode = 0xC200;
constexpr int kUndoRingSize = 10;

// Field numbers of the line.
enum Field : int16_t { kMnemonic = 1, kOperand = 2, kTag = 3, kLongText = 4 };

// Results of the fields, in the mnemonic field's terms.
enum Result : uint16_t {
    // runMnemonicField() returns these values as bare numbers, and run() reads the results of the
    // other fields in the same terms, so the numbers must stay as they are.
    kEsc = 0,
    kEnter = 1,
    kOutAtStart = 2,
    kOutAtEnd = 3,
    kDown = 4,
    kUp = 5,
    kDot = 6,
    // Not produced by the mnemonic field; fieldOperand() lets it pass to the tag without testing
    // the mnemonic's group.
    kDotBehindBracket = 7,
};

// The target needs length + 1 bytes, as the terminator comes on top of the cut. The source need
// not be terminated within length, and memmove allows source and target to overlap.
void copyCut(char* target, const char* source, size_t length) {
    size_t n = strnlen(source, length);
    std::memmove(target, source, n);
    target[n] = '\0';
}

// The state of the mnemonic field's validator.
struct MnemonicFieldState : FieldEditData {
    bool dot = false;          // left towards the tag by a "."
    bool pushedKey = false;    // the typed character was pushed back for the operand
};

// Declared ahead because LineEntry::runField() calls it, while the body stands behind the key
// check it uses.
uint16_t runMnemonicField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* mnemonic,
                          bool& pushedKey);

// A negative group means no mnemonic; 100 means a text that can still become one.
bool complete(int16_t group) { return group >= 0 && group != 100; }

// A complete mnemonic that may still grow into a longer one keeps the
// field open after its last character.
bool mayGrow(const char* text, int16_t group) {
    // Compared with the whole text so far: "A" stays open because "AN" and "AND" may follow, and
    // "L" is not held open by the entry "LN".
    static const char* const kGrowing[] = {"*", "A", "U", "LN", "CAL", ">", "<", "AND", "OR", "T", "=", "S"};
    for (const char* g : kGrowing)
        if (std::strcmp(g, text) == 0) return true;
    // These groups stay open whatever their text is, in addition to the texts listed above.
    return group == 0 || (group >= 7 && group <= 17 && group != 16);
}

// One state of the undo ring.
struct UndoState {
    // The field that was being entered when the state was taken; Esc returns to it.
    int16_t field = 0;
    // remember() and restore() copy by the length constants, not by these array sizes, so each
    // array must hold its constant's length plus the terminator.
    char mnemonic[5] = {};
    char operand[25] = {};
    char tag[16] = {};
    char longText[41] = {};
};

// The information on a tag in the allocation table.
struct TagLookup {
    // Also false for an empty tag and for a closed allocation table, so callers treat these cases
    // like a tag that has no entry.
    bool known = false;
    uint16_t entry = kNoEntry;
    Statement operand{};
    int16_t kind = -1;
};

// One line under edit. The object keeps pointers to the caller's four buffers and references to
// block and session, which must outlive it, and what the user types is visible there at once.
// Moving between fields goes through fieldMnemonic(), fieldOperand() and fieldTag(), which fill in
// or question the texts early; finishing goes through resolve() and then store(). In these, a
// result of 0 means accepted and any other value is the field to go on in.
class LineEntry {
public:
    LineEntry(int16_t window, char* mnemonic, char* operand, char* tag, char* longText, BlockContext& context,
              SessionRecord& session, const OperandEntryStyle& style = {})
        : window_(window), mnemonic_(mnemonic), operand_(operand), tag_(tag), longText_(longText),
          context_(context), session_(session), style_(style) {}

    uint16_t run(Statement& statement, uint16_t& tableChanged);
    // The line drawn without input, its operand field at (x, y).
    void drawAt(int16_t x, int16_t y);
    // The agreement before storing on the line's texts: 0 accepted, else
    // the field to go on in; `built` receives the accepted statement.
    int16_t check(int16_t field, int16_t group, uint8_t lineKind, Statement* built);

private:
    // --- the line ---
    bool parameterLine() const { return lineKind_ == 1 || lineKind_ == 2; }
    // Parameter lines have no long-text field, whatever the display setting says.
    bool withLongText() const { return !parameterLine() && session_.longTextDisplay != 0; }
    // Both are tested because the tags are read straight out of the work area.
    bool tableOpen() const { return session_.allocationTableOpen != 0 && context_.workArea != nullptr; }
    // Without a mnemonic field of its own (a parameter line, the ladder
    // editor's dialog) the line starts with the operand.
    bool withMnemonicField() const { return !parameterLine() && style_.mnemonicField; }
    // With a mnemonic field at column x the operand stands at x + 5, the dot at x + 15, the tag at
    // x + 16 and the long text at x + 33. Without one, everything moves 5 columns to the left.
    int16_t operandColumn() const { return withMnemonicField() ? static_cast<int16_t>(x_ + 5) : x_; }
    int16_t dotColumn() const { return static_cast<int16_t>(operandColumn() + 10); }
    int16_t tagColumn() const { return static_cast<int16_t>(dotColumn() + 1); }
    int16_t longTextColumn() const { return static_cast<int16_t>(operandColumn() + 28); }

    void classify();
    int16_t operandKind() const;
    uint16_t lineCode() const;
    bool buildStatement(Statement& st, const char* operandText) const;
    TagLookup lookupTag(const char* tag) const;
    std::string entryOperandText(const TagLookup& t) const;
    bool operandEntry(const Statement& st, uint16_t& entry) const;
    void takeEntry(uint16_t entry, char* tag, char* longText) const;
    bool isOpenIndirect(const char* text) const;
    // Tests the upper six bits of the low code byte, so 0x48 to 0x4B match and the high byte does
    // not matter.
    bool isMarkerWord(const TagLookup& t) const { return t.known && (t.operand.code & 0xFC) == 0x48; }
    void completeIndirect(char* text, const TagLookup& t) const;
    void clearAll();
    uint16_t ask(uint16_t number, const char* a, const char* b) const;
    // The instruction a question names: the mnemonic, or a parameter
    // line's type letter.
    const char* instructionText() const { return mnemonic_[0] != '\0' ? mnemonic_ : letter_; }

    void draw();
    uint16_t runField();
    int16_t fieldMnemonic(uint16_t r);
    int16_t fieldOperand(uint16_t r);
    int16_t fieldTag(uint16_t r);
    int16_t resolve(int16_t finished);
    int16_t resolveInOperand();
    int16_t resolveInTag();
    int16_t store(Statement& statement, uint16_t& tableChanged, int16_t field, bool& givenUp);
    int16_t resolveJumpLabel(Statement& st);

    void remember(int16_t field);
    void restore(const UndoState& s);

    int16_t window_;
    char* mnemonic_;
    char* operand_;
    char* tag_;
    char* longText_;
    BlockContext& context_;
    SessionRecord& session_;
    OperandEntryStyle style_;
    int16_t x_ = 0;
    int16_t y_ = 0;
    // 1 and 2 are the two kinds of parameter lines; other values are handled as ordinary
    // statements.
    uint8_t lineKind_ = 0;
    // The group of the mnemonic, or on a parameter line its size code. Many decisions take this
    // one value, so it must be up to date before a kind is determined.
    int16_t group_ = -1;
    char letter_[2] = {};
    int16_t field_ = kMnemonic;
    // The carets outlive a single visit to a field, so a redraw or a refused finish returns to the
    // same place; moves that should start at the left reset them first.
    int16_t operandCaret_ = 0;
    int16_t tagCaret_ = 0;
    int16_t mnemonicCaret_ = 0;
    bool operandKeyPushed_ = false;  // the mnemonic field left its last key for the operand
    // The long text as it was when the entry began; store() compares with it to write back only a
    // changed text.
    char startLongText_[kLongTextBufferSize] = {};
    // The newest state is at the back.
    std::vector<UndoState> ring_;
};

// A parameter line keeps its group, which is the size code and not derived from the empty
// mnemonic.
void LineEntry::classify() {
    if (parameterLine()) return;
    group_ = classifyMnemonic(mnemonic_);
}

// Returns -1 for an empty operand.
int16_t LineEntry::operandKind() const {
    if (operand_[0] == '\0') return -1;
    char area[kAreaTextSize] = {};
    getOperandPrefix(operand_, area);
    // In groups 13 and 19 the operand has no area letters, so the kind follows from the group
    // alone.
    int16_t kind = (group_ == 13 || group_ == 19) ? operandKindFromText("", group_) : operandKindFromText(area, group_);
    // A bracket in the third position, as in "MW(", overrules the kind found from the area
    // letters.
    if (std::strlen(operand_) > 2 && operand_[2] == '(') kind = kKindIndirect;
    return kind;
}

// The code word of the line without its operand: the mnemonic's, or the
// declaration of a parameter line.
uint16_t LineEntry::lineCode() const {
    if (parameterLine()) return lineKind_ == 1 ? kLeftDeclarationCode : kRightDeclarationCode;
    // The code for "O" is given here directly and does not come from the mnemonic lookup.
    if (std::strcmp(mnemonic_, "O") == 0) return kOrCode;
    Statement st;
    lookupMnemonic(st, mnemonic_);
    return st.code;
}

// False when area or number does not fit the mnemonic; an empty operand is accepted and leaves the
// bare mnemonic. The text is a parameter, separate from operand_, because the callers also test
// copies, which is why the kind is worked out again here by the rules of operandKind().
bool LineEntry::buildStatement(Statement& st, const char* operandText) const {
    st = Statement{};
    if (!parameterLine()) lookupMnemonic(st, mnemonic_);
    if (operandText[0] == '\0') return true;
    char area[kAreaTextSize] = {};
    getOperandPrefix(operandText, area);
    int16_t kind = (group_ == 13 || group_ == 19) ? operandKindFromText("", group_) : operandKindFromText(area, group_);
    if (std::strlen(operandText) > 2 && operandText[2] == '(') kind = kKindIndirect;
    const char* areaText = (group_ == 13 || group_ == 19) ? "" : area;
    // The area goes into the code word first; parseOperand() then works on the statement so
    // prepared.
    if (encodeOperandArea(st.code, group_, areaText, lineKind_) == 0) return false;
    return parseOperand(&context_, st, operandText, kind, group_, lineKind_) == 1;
}

TagLookup LineEntry::lookupTag(const char* tag) const {
    TagLookup t;
    if (!tableOpen() || tag[0] == '\0') return t;
    t.operand = Statement{0x400, 0};
    // Any result other than 1 leaves known false, and entry and operand must then not be used.
    if (findEntryByTag(tag, context_, t.entry, t.operand, t.kind) == 1) t.known = true;
    return t;
}

// The operand text that the tag's entry stands for, with the line's code
// word and group.
std::string LineEntry::entryOperandText(const TagLookup& t) const {
    // Starting from the line's own code word gives the entry's operand as this instruction would
    // use it, not as the table alone would show it.
    Statement st{lineCode(), 0};
    int16_t kind = -1;
    // An empty string tells the caller that the entry gives no operand for this line.
    if (getEntryOperand(st, context_, t.entry, kind) == 0) return {};
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(st, mnemonic, area, indirect, lineKind_);
    // A timer's entry read for a timer start is written as a timer start
    // (with a time base), whose base the user then gives.
    if (operandKindFromText(area, group_) == kKindTimerWithBase) kind = kKindTimerWithBase;
    std::string text(area);
    // Padding the area to two characters puts the number at position 2, as in "M " followed by the
    // number.
    if (text.size() < 2) text.resize(2, ' ');
    text += formatOperandText(st, kind, group_, &context_);
    // Keeps the two area characters and five of the number and drops the time base. run() later
    // sets the caret to 7, just behind this text.
    if (kind == kKindTimerWithBase && text.size() > 7) text.resize(7);
    if (text.size() > static_cast<size_t>(kOperandTextSize - 1)) text.resize(kOperandTextSize - 1);
    // In the field form the checks read: a first number narrower than its
    // field is zero-padded ("E  2.00" in a fail-safe program is "E  02.00").
    char field[kOperandTextSize] = {};
    copyCut(field, text.c_str(), kOperandTextSize - 1);
    toOperandFieldForm(field, group_);
    return field;
}

// A closed table gives the same answer as an operand without an entry, so no question about tags
// arises then.
bool LineEntry::operandEntry(const Statement& st, uint16_t& entry) const {
    if (!tableOpen()) return false;
    return findOperandEntry(st, context_, entry, lineKind_) == 1;
}

// The targets are parameters because resolveInTag() fills its copies with it, while other callers
// fill the line itself. A parameter line's long text is left as it is.
void LineEntry::takeEntry(uint16_t entry, char* tag, char* longText) const {
    copyCut(tag, context_.workArea[entry], kTagTextSize - 1);
    if (!parameterLine()) {
        char buffer[kLongTextRecordSize] = {};
        readLongText(context_, buffer, entry);
        copyCut(longText, buffer, kLongTextMaxLength);
    }
}

// Exactly three characters: an area and the opening bracket with no number behind it yet, such as
// "MW(".
bool LineEntry::isOpenIndirect(const char* text) const {
    return std::strlen(text) == 3 && text[2] == '(';
}

// An open indirect operand completed by the number of the marker word the
// tag stands for, written as an indirect address ("(114.00)"), so that it
// encodes the marker word's operand word.
void LineEntry::completeIndirect(char* text, const TagLookup& t) const {
    const Statement word{t.operand.code, t.operand.operand};
    // Two characters of the text are kept, since the formatted number brings its own bracket:
    // "MW(" and "(114.00)" become "MW(114.00)".
    std::string completed = std::string(text, 2) + formatOperandText(word, kKindIndirect, group_, &context_);
    copyCut(text, completed.c_str(), kOperandTextSize - 1);
}

// The mnemonic stays, so the user can go on with the same instruction.
void LineEntry::clearAll() {
    operand_[0] = '\0';
    tag_[0] = '\0';
    longText_[0] = '\0';
}

// Callers compare the answer with kAnswerYes, so any other answer counts as a refusal.
uint16_t LineEntry::ask(uint16_t number, const char* a, const char* b) const {
    return showMessage(kMsgQuestionYes, number, a, b);
}

void LineEntry::draw() {
    if (withMnemonicField()) {
        // The field functions take their position from the window cursor, so it is set before each
        // of them here and in runField().
        win_setCursor(window_, x_, y_);
        int16_t caret = 0;
        editMnemonicField(window_, 0, 0, caret, mnemonic_);
    } else if (parameterLine() && style_.mnemonicField && letter_[0] != '\0') {
        // The type letter goes two columns left of the operand, but not beyond the window's edge.
        win_writeText(window_, static_cast<int16_t>(x_ - 2 < 0 ? 0 : x_ - 2), y_, kAttrWindow, letter_);
    }
    win_setCursor(window_, operandColumn(), y_);
    int16_t caret = 0;
    editOperandField(window_, operandfield::kKeepTagColumns, operandfield::kShowOnly, caret, operand_, context_,
                     group_, mnemonic_);
    const int16_t kind = operandKind();
    // An operand that cannot have a tag gets blanks over the tag columns, so that nothing of an
    // earlier tag stays on the screen. An empty operand is excluded, since its line can still be
    // given by a tag.
    if (operand_[0] != '\0' && !kindTakesTag(kind)) {
        if (parameterLine()) {
            win_writeText(window_, tagColumn(), y_, kAttrWindow, std::string(14, ' ').c_str());
        } else if (kind == kKindKm) {
            // This operand and the label below are wider than the usual field, so the blanks start
            // further right. With the mnemonic field all three variants end at column x + 31: 27 +
            // 5, 24 + 8 and 15 + 17 are each 32.
            win_writeText(window_, static_cast<int16_t>(x_ + 27), y_, kAttrWindow, std::string(5, ' ').c_str());
        } else if (kind == kKindLabel) {
            win_writeText(window_, static_cast<int16_t>(x_ + 24), y_, kAttrWindow, std::string(8, ' ').c_str());
        } else {
            win_writeText(window_, dotColumn(), y_, kAttrWindow, std::string(17, ' ').c_str());
        }
        if (!parameterLine())
            win_writeText(window_, longTextColumn(), y_, kAttrWindow, std::string(40, ' ').c_str());
        return;
    }
    win_writeText(window_, dotColumn(), y_, kAttrWindow, ".");
    win_setCursor(window_, tagColumn(), y_);
    // Needed for the call; the entry found while drawing is not used.
    uint16_t entry = kNoEntry;
    caret = 0;
    inputTagField(window_, 0, 0, caret, tag_, context_, entry);
    if (withLongText()) {
        win_setCursor(window_, longTextColumn(), y_);
        editLongText(window_, 0, 0, longText_, context_, 0);
    }
}

void LineEntry::remember(int16_t field) {
    UndoState s;
    s.field = field;
    copyCut(s.mnemonic, mnemonic_, kEntryMnemonicLength);
    copyCut(s.operand, operand_, kOperandTextSize - 1);
    copyCut(s.tag, tag_, kTagTextSize - 1);
    copyCut(s.longText, longText_, kLongTextMaxLength);
    // The mnemonic is the first step of a line, so the states of later fields are dropped on
    // returning to it, and Esc there leaves the line.
    if (field == kMnemonic) ring_.clear();
    // With ten states held, the oldest makes room for the new one.
    if (ring_.size() == kUndoRingSize) ring_.erase(ring_.begin());
    ring_.push_back(s);
}

// Restores the texts only; field, group and caret are up to run().
void LineEntry::restore(const UndoState& s) {
    copyCut(mnemonic_, s.mnemonic, kEntryMnemonicLength);
    copyCut(operand_, s.operand, kOperandTextSize - 1);
    copyCut(tag_, s.tag, kTagTextSize - 1);
    copyCut(longText_, s.longText, kLongTextMaxLength);
}

uint16_t LineEntry::runField() {
    uint16_t entry = kNoEntry;
    switch (field_) {
        case kMnemonic:
            win_setCursor(window_, x_, y_);
            return runMnemonicField(window_, 1, 1, mnemonicCaret_, mnemonic_, operandKeyPushed_);
        case kOperand:
            win_setCursor(window_, operandColumn(), y_);
            return editOperandField(window_, 0, 1, operandCaret_, operand_, context_, group_, mnemonic_);
        case kTag: {
            win_setCursor(window_, tagColumn(), y_);
            // The caret may leave the tag to the right only when a long-text field follows;
            // otherwise it stays at the end.
            const uint16_t options = withLongText() ? 0 : operandfield::kStayAtEnd;
            return inputTagField(window_, options, 1, tagCaret_, tag_, context_, entry);
        }
        default:
            win_setCursor(window_, longTextColumn(), y_);
            // The long text is the last field, so there is nothing to move on to at its end.
            return editLongText(window_, operandfield::kStayAtEnd, 1, longText_, context_, 0);
    }
}

// The mnemonic field's other results: the next field, or 0 to stay.
int16_t LineEntry::fieldMnemonic(uint16_t r) {
    classify();
    if (r == kOutAtEnd) {
        if (group_ == kGroupNoOperand) {
            // The key the field left for the operand goes with the operand:
            // the field stays, and must read the next key from the user.
            const bool typedOperand = operandKeyPushed_;
            if (typedOperand) clearPendingKey();
            operandKeyPushed_ = false;
            // The message appears only if something is actually being thrown away.
            if ((typedOperand || operand_[0] != '\0' || tag_[0] != '\0' || longText_[0] != '\0') &&
                mnemonic_[0] != '\0')
                showMessage(kMsgLine, msg::kNoOperandForMnemonic, mnemonic_);
            clearAll();
            return kMnemonic;
        }
        operandCaret_ = 0;
        return kOperand;
    }
    // A "." skips the operand and goes straight to the tag, which then has to supply the operand.
    // A group without symbolic operands refuses that and clears the line behind the mnemonic.
    if (r == kDot) {
        if (!groupTakesTag(group_)) {
            showMessage(kMsgLine, msg::kNoSymbolicOperand, mnemonic_);
            clearAll();
            return kMnemonic;
        }
        tagCaret_ = 0;
        return kTag;
    }
    return kMnemonic;
}

int16_t LineEntry::fieldOperand(uint16_t r) {
    if (r == kOutAtStart) return withMnemonicField() ? kMnemonic : kOperand;
    if (r == kOutAtEnd) {
        const int16_t kind = operandKind();
        // This also stops an empty operand, whose kind is -1. From there the tag field is reached
        // with a ".", which tests the group instead of the kind.
        if (!kindTakesTag(kind)) {
            char area[kAreaTextSize] = {};
            getOperandPrefix(operand_, area);
            showMessage(kMsgLine, msg::kNotAllocatable, area);
            tag_[0] = '\0';
            longText_[0] = '\0';
            return kOperand;
        }
        Statement st;
        uint16_t entry = kNoEntry;
        // An operand that cannot be built yet is no hindrance here; it goes on to the tag field
        // and is judged when the line is finished.
        if (buildStatement(st, operand_) && operandEntry(st, entry)) {
            if (tag_[0] == '\0') {
                // Only the tag is filled in; fieldTag() adds the long text when it finds the tag
                // known and the long text empty.
                copyCut(tag_, context_.workArea[entry], kTagTextSize - 1);
            } else if (std::strncmp(tag_, context_.workArea[entry], kTagTextSize - 1) != 0) {
                char entryTag[kTagTextSize] = {};
                copyCut(entryTag, context_.workArea[entry], kTagTextSize - 1);
                // Yes replaces the typed tag and long text by those of the entry; any other answer
                // keeps the user in the operand.
                if (ask(msg::kOperandHasOtherTag, operand_, entryTag) != kAnswerYes) {
                    showMessage(kMsgLine, msg::kOperandNotPermitted);
                    return kOperand;
                }
                takeEntry(entry, tag_, longText_);
            }
        }
        tagCaret_ = 0;
        return kTag;
    }
    if (r == kDot) {
        if (!groupTakesTag(group_)) {
            showMessage(kMsgLine, msg::kNotAllocatable, mnemonic_);
            tag_[0] = '\0';
            longText_[0] = '\0';
            return kOperand;
        }
        tagCaret_ = 0;
        return kTag;
    }
    if (r == kDotBehindBracket) {
        tagCaret_ = 0;
        return kTag;
    }
    return kOperand;
}

// The tag field's agreement step and its moves: the next field.
int16_t LineEntry::fieldTag(uint16_t r) {
    const TagLookup t = lookupTag(tag_);
    if (r == kOutAtStart) {
        // On the way back to the operand a known tag only fills gaps: an empty operand or an open
        // indirect one. A contradiction is not questioned here, since the user is about to edit
        // the operand.
        if (t.known) {
            if (operand_[0] == '\0') {
                copyCut(operand_, entryOperandText(t).c_str(), kOperandTextSize - 1);
            } else if (isOpenIndirect(operand_) && isMarkerWord(t)) {
                completeIndirect(operand_, t);
            }
            if (longText_[0] == '\0' && !parameterLine()) takeEntry(t.entry, tag_, longText_);
        }
        operandCaret_ = 0;
        return kOperand;
    }
    // Enter, Right at the end, Down, Up: the agreement step.
    if (!t.known) {
        int16_t kind = -1;
        int16_t caret = 0;
        // The check may work on the text it is given, so a copy keeps the displayed operand
        // unchanged.
        char copy[kOperandTextSize] = {};
        copyCut(copy, operand_, kOperandTextSize - 1);
        if (checkOperandInput(&context_, group_, kind, copy, mnemonic_, caret, 0) == 0) {
            // Neither a usable operand nor a tag: the line cannot be determined, so the user stays
            // here. With an unknown tag the flow goes on, and resolve() judges the operand.
            if (tag_[0] == '\0') return kTag;
        } else {
            Statement st;
            uint16_t entry = kNoEntry;
            if (buildStatement(st, copy) && operandEntry(st, entry)) {
                if (tag_[0] == '\0') {
                    takeEntry(entry, tag_, longText_);
                } else {
                    char entryTag[kTagTextSize] = {};
                    copyCut(entryTag, context_.workArea[entry], kTagTextSize - 1);
                    if (ask(msg::kOperandHasOtherTag, operand_, entryTag) != kAnswerYes) return kOperand;
                    takeEntry(entry, tag_, longText_);
                }
            }
        }
    } else {
        if (longText_[0] == '\0' && !parameterLine()) {
            char buffer[kLongTextRecordSize] = {};
            readLongText(context_, buffer, t.entry);
            copyCut(longText_, buffer, kLongTextMaxLength);
        }
        // The operand the tag stands for, used both to fill an empty field and to name it in the
        // questions.
        const std::string its = entryOperandText(t);
        int16_t kind = -1;
        int16_t caret = 0;
        char copy[kOperandTextSize] = {};
        copyCut(copy, operand_, kOperandTextSize - 1);
        if (checkOperandInput(&context_, group_, kind, copy, mnemonic_, caret, 0) == 0) {
            if (operand_[0] == '\0')
                copyCut(operand_, its.c_str(), kOperandTextSize - 1);
            else if (isOpenIndirect(operand_) && isMarkerWord(t))
                completeIndirect(operand_, t);
        } else {
            Statement st;
            const bool indirect = kind == kKindIndirect;
            if (buildStatement(st, copy)) {
                // Seeded with the line's code word, so that the entry's code can be compared
                // directly with the code built from the typed operand.
                Statement theirs{lineCode(), 0};
                int16_t theirKind = -1;
                getEntryOperand(theirs, context_, t.entry, theirKind);
                const bool sameCode = st.code == theirs.code || (indirect && isMarkerWord(t));
                // An indirect operand with a marker word's tag counts as agreeing without a
                // comparison of the numbers.
                const bool same = indirect && isMarkerWord(t) ? true : (sameCode && st.operand == theirs.operand);
                if (!same) {
                    // Two questions: the first points out that the tag belongs to another operand,
                    // the second asks whether to take that operand for this instruction. Both need
                    // a yes before the operand is overwritten.
                    if (ask(msg::kTagHasOtherOperand, tag_, its.c_str()) != kAnswerYes) {
                        showMessage(kMsgLine, msg::kOperandNotPermitted);
                        return kTag;
                    }
                    if (indirect && isMarkerWord(t)) {
                        completeIndirect(operand_, t);
                    } else if (ask(msg::kTakeTagOperand, its.c_str(), instructionText()) == kAnswerYes) {
                        copyCut(operand_, its.c_str(), kOperandTextSize - 1);
                    } else {
                        return kTag;
                    }
                }
            }
        }
    }
    return withLongText() ? kLongText : kTag;
}

// Operand and tag brought into agreement before the line is stored: 0
// accepted, else the field to go on in.
int16_t LineEntry::resolve(int16_t finished) {
    {
        const TagLookup t = lookupTag(tag_);
        if (t.known && longText_[0] == '\0' && !parameterLine()) {
            char buffer[kLongTextRecordSize] = {};
            readLongText(context_, buffer, t.entry);
            copyCut(longText_, buffer, kLongTextMaxLength);
        }
    }
    // Parameter lines are excluded because their group is a size code. For a mnemonic without
    // operand the line is accepted once the remaining texts are cleared.
    if (!parameterLine() && group_ == kGroupNoOperand) {
        if ((operand_[0] != '\0' || tag_[0] != '\0' || longText_[0] != '\0') && mnemonic_[0] != '\0')
            showMessage(kMsgLine, msg::kNoOperandForMnemonic, mnemonic_);
        clearAll();
        return 0;
    }
    // Relies on the order of the Field numbers: mnemonic and operand come before tag and long
    // text.
    return finished <= kOperand ? resolveInOperand() : resolveInTag();
}

// Finished in the mnemonic or operand field: the operand leads.
int16_t LineEntry::resolveInOperand() {
    const TagLookup t = lookupTag(tag_);
    int16_t kind = -1;
    int16_t caret = 0;
    // Works on the line's own operand and yields its kind, which the tests below depend on.
    if (checkOperandInput(&context_, group_, kind, operand_, mnemonic_, caret, 1) == 0) {
        if (operand_[0] == '\0') {
            // Without an operand and without a known tag there is nothing to store. A known tag
            // supplies the operand, which is then checked again to obtain its kind.
            if (!t.known) return kOperand;
            copyCut(operand_, entryOperandText(t).c_str(), kOperandTextSize - 1);
            if (checkOperandInput(&context_, group_, kind, operand_, mnemonic_, caret, 0) == 0) return kOperand;
        } else if (isOpenIndirect(operand_) && isMarkerWord(t)) {
            completeIndirect(operand_, t);
            // The check failed on the open text and gave no usable kind, so it is set by hand
            // after completion.
            kind = kKindIndirect;
        } else {
            showMessage(kMsgLine, msg::kAreaUnknown);
            // Puts the caret where the check stopped.
            operandCaret_ = caret;
            return kOperand;
        }
    }
    char area[kAreaTextSize] = {};
    getOperandPrefix(operand_, area);
    // A well-formed operand may still not suit the mnemonic; this tests the combination of group
    // and kind.
    if (testOperandPermission(group_, static_cast<uint16_t>(kind)) == 0) {
        showMessage(kMsgLine, msg::kAreaNotPermitted, area, mnemonic_);
        return kOperand;
    }
    // Such an operand is accepted alone; tag and long text are dropped, with a message if there
    // were any.
    if (!kindTakesTag(kind)) {
        if (tag_[0] != '\0' || longText_[0] != '\0') showMessage(kMsgLine, msg::kNotAllocatable, area);
        tag_[0] = '\0';
        longText_[0] = '\0';
        return 0;
    }
    Statement st;
    if (!buildStatement(st, operand_)) return kOperand;
    uint16_t entry = kNoEntry;
    const bool hasEntry = operandEntry(st, entry);
    // Without a typed tag the entry's tag and long text are taken over unasked, as they contradict
    // nothing.
    if (tag_[0] == '\0') {
        if (hasEntry) takeEntry(entry, tag_, longText_);
        return 0;
    }
    if (hasEntry && std::strncmp(tag_, context_.workArea[entry], kTagTextSize - 1) == 0) return 0;
    if (hasEntry) {
        char entryTag[kTagTextSize] = {};
        copyCut(entryTag, context_.workArea[entry], kTagTextSize - 1);
        // The operand leads, so its entry's tag is offered first. After a refusal an unknown tag
        // leaves only the operand to be changed, while a known tag leads on to the question about
        // the tag's own operand.
        if (ask(msg::kOperandHasOtherTag, operand_, entryTag) == kAnswerYes) {
            takeEntry(entry, tag_, longText_);
            return 0;
        }
        if (!t.known) return kOperand;
    } else if (!t.known) {
        return 0;  // a new entry when the line is stored
    }
    // The typed tag belongs to another operand.
    const std::string its = entryOperandText(t);
    if (ask(msg::kTagHasOtherOperand, tag_, its.c_str()) != kAnswerYes) {
        // If the operand has no entry, the tag is the part to correct. If it has one, both ways to
        // agree were refused, and the line is cleared to start afresh.
        if (!hasEntry) return kTag;
        showMessage(kMsgLine, msg::kAgreementRefused);
        clearAll();
        return kOperand;
    }
    if (kind == kKindIndirect && isMarkerWord(t)) {
        // Cuts the operand back to its open form, "MW(20.00)" to "MW(", so that the tag's number
        // can be put in. The temporary string keeps source and target apart.
        copyCut(operand_, std::string(operand_, 3).c_str(), 3);
        completeIndirect(operand_, t);
    } else if (ask(msg::kTakeTagOperand, its.c_str(), instructionText()) == kAnswerYes) {
        copyCut(operand_, its.c_str(), kOperandTextSize - 1);
    } else if (hasEntry) {
        showMessage(kMsgLine, msg::kAgreementRefused);
        clearAll();
        return kOperand;
    } else {
        return kTag;
    }
    // The operand has just been replaced by the tag's, which may not suit this mnemonic, so form
    // and permission are tested once more.
    if (checkOperandInput(&context_, group_, kind, operand_, mnemonic_, caret, 0) == 0 ||
        testOperandPermission(group_, static_cast<uint16_t>(kind)) == 0) {
        getOperandPrefix(operand_, area);
        showMessage(kMsgLine, msg::kAreaNotPermitted, area, mnemonic_);
        return kOperand;
    }
    return 0;
}

// Finished in the tag or long-text field: the tag leads; the work is done
// on copies that replace the fields only when accepted.
int16_t LineEntry::resolveInTag() {
    // Most early returns below leave the displayed line as the user typed it, because only these
    // copies have been changed so far.
    char operand[kOperandTextSize] = {};
    char tag[kTagTextSize] = {};
    char longText[kLongTextBufferSize] = {};
    copyCut(operand, operand_, kOperandTextSize - 1);
    copyCut(tag, tag_, kTagTextSize - 1);
    copyCut(longText, longText_, kLongTextMaxLength);
    int16_t kind = -1;
    int16_t caret = 0;
    const TagLookup t = lookupTag(tag);

    if (tag[0] == '\0') {
        if (operand[0] == '\0') return kOperand;
        if (checkOperandInput(&context_, group_, kind, operand, mnemonic_, caret, 1) == 0) {
            showMessage(kMsgLine, msg::kAreaUnknown);
            return kOperand;
        }
        Statement st;
        uint16_t entry = kNoEntry;
        // The empty tag is filled from the operand's entry if there is one; otherwise the line
        // goes on without a tag.
        if (buildStatement(st, operand) && operandEntry(st, entry)) takeEntry(entry, tag, longText);
    } else {
        if (operand[0] == '\0') {
            if (!t.known) return kOperand;
            copyCut(operand, entryOperandText(t).c_str(), kOperandTextSize - 1);
        }
        if (checkOperandInput(&context_, group_, kind, operand, mnemonic_, caret, 2) == 0) {
            if (!isOpenIndirect(operand)) {
                // The copy got its operand from a timer's entry and still lacks the time base. It
                // is shown in the line, so that the user only has to add the base; run() puts the
                // caret behind the 7 characters.
                if (group_ == kGroupTimerStart && std::strlen(operand) == 7) copyCut(operand_, operand, 7);
                return kOperand;
            }
            if (!isMarkerWord(t)) {
                showMessage(kMsgLine, msg::kAreaUnknown);
                return kOperand;
            }
            // The number comes from the marker word's entry; the kind is set by hand because the
            // check did not accept the open text.
            completeIndirect(operand, t);
            kind = kKindIndirect;
        } else {
            Statement st;
            if (!buildStatement(st, operand)) return kOperand;
            uint16_t entry = kNoEntry;
            const bool hasEntry = operandEntry(st, entry);
            // An unknown tag with a free operand passes without a question and becomes a new entry
            // in store().
            if (!t.known) {
                if (hasEntry) {
                    char entryTag[kTagTextSize] = {};
                    copyCut(entryTag, context_.workArea[entry], kTagTextSize - 1);
                    if (ask(msg::kOperandHasOtherTag, operand, entryTag) != kAnswerYes) {
                        showMessage(kMsgLine, msg::kOperandNotPermitted);
                        return kOperand;
                    }
                    takeEntry(entry, tag, longText);
                }
            } else {
                Statement theirs{lineCode(), 0};
                int16_t theirKind = -1;
                getEntryOperand(theirs, context_, t.entry, theirKind);
                const bool indirect = kind == kKindIndirect;
                const bool same = (indirect && isMarkerWord(t)) ||
                                  (st.code == theirs.code && st.operand == theirs.operand);
                if (!same) {
                    const std::string its = entryOperandText(t);
                    // Here the tag's operand is offered first, the reverse of resolveInOperand().
                    // After a no, the operand's own entry is offered if it has one; if that is
                    // refused too, the line is cleared.
                    if (ask(msg::kTagHasOtherOperand, tag, its.c_str()) == kAnswerYes) {
                        if (ask(msg::kTakeTagOperand, its.c_str(), instructionText()) == kAnswerYes)
                            copyCut(operand, its.c_str(), kOperandTextSize - 1);
                    } else if (hasEntry) {
                        char entryTag[kTagTextSize] = {};
                        copyCut(entryTag, context_.workArea[entry], kTagTextSize - 1);
                        if (ask(msg::kOperandHasOtherTag, operand, entryTag) != kAnswerYes) {
                            showMessage(kMsgLine, msg::kAgreementRefused);
                            clearAll();
                            return kOperand;
                        }
                        takeEntry(entry, tag, longText);
                    } else {
                        return kTag;
                    }
                    // The operand may have been exchanged above, so its kind is determined again
                    // for the permission and tag tests that follow.
                    checkOperandInput(&context_, group_, kind, operand, mnemonic_, caret, 0);
                }
            }
        }
    }
    char area[kAreaTextSize] = {};
    getOperandPrefix(operand, area);
    if (testOperandPermission(group_, static_cast<uint16_t>(kind)) == 0) {
        showMessage(kMsgLine, msg::kAreaNotPermitted, area, mnemonic_);
        return kOperand;
    }
    // Unlike resolveInOperand(), this does not accept the line: the tag just worked on is dropped
    // and the user goes on in the operand field.
    if (!kindTakesTag(kind)) {
        if (tag[0] != '\0' || longText[0] != '\0') showMessage(kMsgLine, msg::kNotAllocatable, operand);
        tag_[0] = '\0';
        longText_[0] = '\0';
        copyCut(operand_, operand, kOperandTextSize - 1);
        return kOperand;
    }
    // Everything agreed, so the copies now replace the line's texts.
    copyCut(operand_, operand, kOperandTextSize - 1);
    copyCut(tag_, tag, kTagTextSize - 1);
    copyCut(longText_, longText, kLongTextMaxLength);
    return 0;
}

// The operand of a jump to a label name: the label's number, or a new
// unresolved label.  0, or the field to go on in when the label table is
// full (nothing is stored then, and the old label stays).
int16_t LineEntry::resolveJumpLabel(Statement& st) {
    // Asked before the old label is released, so that a full table leaves the existing jump
    // untouched.
    if (!jumpLabelRoom(context_, operand_)) {
        showMessage(kMsgLine, msg::kNoFreeLabel);
        return kOperand;
    }
    const int16_t current = context_.currentStatement;
    // Only a statement that is already a jump has a label to give up. When the same unresolved
    // label is entered again and no other jump uses it, its entry is removed here and appended
    // anew by assignJumpLabel().
    if (isJumpStatement(context_, current)) releaseJumpLabel(context_, context_.image[current].operand);
    return assignJumpLabel(context_, operand_, st) == 1 ? 0 : kOperand;
}

// Stores the line: 0 stored, or the field to go on in.
int16_t LineEntry::store(Statement& statement, uint16_t& tableChanged, int16_t field, bool& givenUp) {
    Statement st;
    const int16_t kind = operandKind();
    // A label has no number to parse: mnemonic and area are encoded here, and the operand word
    // comes from the label table. The allocation table is not involved.
    if (kind == kKindLabel && !parameterLine()) {
        st = Statement{};
        lookupMnemonic(st, mnemonic_);
        char area[kAreaTextSize] = {};
        getOperandPrefix(operand_, area);
        encodeOperandArea(st.code, group_, area, 0);
        const int16_t back = resolveJumpLabel(st);
        if (back != 0) return back;
        // The caller's statement is written only after the label was assigned, so a refusal leaves
        // it unchanged.
        statement = st;
        return 0;
    }
    if (!buildStatement(st, operand_)) {
        showMessage(kMsgLine, msg::kAreaUnknown);
        return kOperand;
    }
    if (operand_[0] != '\0') {
        // Called without an output buffer, just for its check result. Results up to kExtendedRange
        // are accepted without a message.
        const uint16_t check = formatOperand(nullptr, st, kind, group_, &context_);
        if (check > opcheck::kExtendedRange) {
            showMessage(kMsgLine, check);
            // An ordinary line goes back to its field. A parameter line is stored despite the
            // message, and it returns before the allocation table is touched.
            if (!parameterLine()) return field;
            statement = st;
            return 0;
        }
    }
    if (tableOpen() && kindTakesTag(kind)) {
        // A long text needs an entry to belong to, and an entry needs a tag, so one is made up
        // from area and number.
        if (tag_[0] == '\0' && longText_[0] != '\0') {
            char area[kAreaTextSize] = {};
            char mnemonic[kMnemonicTextSize] = {};
            int16_t indirect = 0;
            decodeInstruction(st, mnemonic, area, indirect, lineKind_);
            const std::string generated = madeUpTag(style_.madeUpTagPrefix, area, st, kind, group_, context_);
            // Looked up before use: if the made-up tag already belongs to an entry, the user finds
            // it in the tag field and can change it.
            const TagLookup clash = lookupTag(generated.c_str());
            copyCut(tag_, generated.c_str(), kTagTextSize - 1);
            if (clash.known) {
                showMessage(kMsgLine, msg::kGeneratedTagUsed, tag_, entryOperandText(clash).c_str());
                return kTag;
            }
        }
        if (tag_[0] != '\0') {
            const TagLookup t = lookupTag(tag_);
            if (t.known) {
                // The entry's long text is rewritten only if it is shown, not empty and different
                // from the one at the start. Emptying the field therefore does not erase the text
                // in the table.
                if (session_.longTextDisplay != 0 && longText_[0] != '\0' &&
                    std::strcmp(longText_, startLongText_) != 0 && writeLongText(context_, longText_, t.entry) == 1)
                    tableChanged = 0x4D;
            } else {
                uint16_t position = kNoEntry;
                // If the entry cannot be inserted, the line is given up: the caller's statement
                // stays as it was and run() returns 0, as after Esc.
                if (insertAllocationEntry(st, tag_, context_, position, lineKind_) != 1) {
                    givenUp = true;
                    return 0;
                }
                // Set as soon as the entry exists, whether or not a long text follows.
                tableChanged = 0x4D;
                if (session_.longTextDisplay != 0 && longText_[0] != '\0' && !parameterLine())
                    writeLongText(context_, longText_, position);
            }
        }
    }
    statement = st;
    return 0;
}

// The line drawn without input at (x, y), for the current statement.
void LineEntry::drawAt(int16_t x, int16_t y) {
    x_ = x;
    y_ = y;
    // Kind and size come from the current statement, so currentStatement must point to the line
    // being drawn. The type letter is not set here, so a parameter line drawn this way shows none.
    lineKind_ = context_.statementKinds[context_.currentStatement][0];
    if (parameterLine()) {
        group_ = context_.statementKinds[context_.currentStatement][1];
    } else {
        classify();
    }
    draw();
}

// Needs neither window nor cursor of its own, but its questions and messages still appear. Kind
// and group come from the caller, not from the current statement.
int16_t LineEntry::check(int16_t field, int16_t group, uint8_t lineKind, Statement* built) {
    lineKind_ = lineKind;
    group_ = group;
    // The allocation list has to be in place before tags are looked up; run() does the same.
    if (tableOpen()) swapToAllocationList(context_);
    const int16_t back = resolve(field);
    // A label operand is not built, since its number would require a change of the label table;
    // built then keeps what it held.
    if (back == 0 && built != nullptr && operandKind() != kKindLabel) buildStatement(*built, operand_);
    return back;
}

// Returns 0 when the line is left by Esc or given up, 1 when it is stored, 3 when an ordinary line
// is stored with Up, and a hotkey's command otherwise. Enter and Down give the same result. The
// statement is written in the stored cases only, but the four texts may have changed in the others
// too.
uint16_t LineEntry::run(Statement& statement, uint16_t& tableChanged) {
    tableChanged = 0;
    win_getCursor(window_, &x_, &y_);
    // Terminates the caller's buffers at their greatest length, so each must really have that
    // size.
    mnemonic_[kEntryMnemonicLength] = '\0';
    operand_[kOperandTextSize - 1] = '\0';
    tag_[kTagTextSize - 1] = '\0';
    longText_[kLongTextMaxLength] = '\0';
    copyCut(startLongText_, longText_, kLongTextMaxLength);
    if (tableOpen()) swapToAllocationList(context_);

    const int16_t current = context_.currentStatement;
    lineKind_ = context_.statementKinds[current][0];
    if (parameterLine()) {
        mnemonic_[0] = '\0';
        longText_[0] = '\0';
        const uint8_t size = context_.statementKinds[current][1];
        // The size code serves as the group, so the group table and operand functions treat
        // parameter lines without a special case.
        group_ = size;
        static const char kLetters[] = "XBWTD";
        // Codes 21 to 25 select the letter: 23 is index 2 and gives "W". Other codes give an empty
        // string, and no letter is drawn.
        letter_[0] = size >= 21 && size <= 25 ? kLetters[size - 21] : '\0';
        field_ = kOperand;
    } else {
        classify();
        field_ = withMnemonicField() ? kMnemonic : kOperand;
    }

    // No field has this number, so the first pass records the starting state.
    int16_t entered = -1;
    bool fromEsc = false;
    bool escStepped = false;
    for (;;) {
        draw();
        // A state is recorded on entering a different field, not on a redraw of the same one, so
        // Esc goes back to the text found on entry. States reached by Esc are not recorded again.
        if (field_ != entered && !fromEsc) {
            remember(field_);
            escStepped = false;
        }
        entered = field_;
        fromEsc = false;
        const uint16_t r = runField();
        // A hotkey command leaves at once with the line unstored, and the texts stay as typed.
        if (r >= kHotkeyCommandBase) return r;
        if (r == kEsc) {
            if (field_ == kMnemonic) return 0;
            // The first Esc undoes the changes in this field, the next ones step back a field
            // each. With mnemonic, operand and tag recorded and the caret in the tag, Esc first
            // restores the tag, then returns to the operand, then to the mnemonic, and a fourth
            // one leaves the line.
            if (!escStepped && !ring_.empty()) {
                restore(ring_.back());
                escStepped = true;
                fromEsc = true;
                continue;
            }
            // Drops the state of the field being left; the one before it becomes current. If there
            // is none, the entry is cancelled.
            if (!ring_.empty()) ring_.pop_back();
            if (ring_.empty()) return 0;
            restore(ring_.back());
            field_ = ring_.back().field;
            // Prevents the next pass from taking the step back for a newly entered field.
            entered = field_;
            fromEsc = true;
            escStepped = true;
            if (field_ == kMnemonic) classify();
            continue;
        }
        int16_t next = field_;
        bool finish = r == kEnter || r == kDown || r == kUp;
        if (field_ == kMnemonic) {
            classify();
            if (!finish) next = fieldMnemonic(r);
        } else if (field_ == kOperand) {
            if (!finish) next = fieldOperand(r);
        } else if (field_ == kTag) {
            // Unlike the other fields, the tag runs its agreement step on finishing keys too, so
            // an empty operand can be filled from the tag before resolve() sees it.
            next = fieldTag(r);
            if (!finish) {
                field_ = next;
                // Right at the end without a long-text field stays in the tag; the caret is put
                // behind its last character.
                if (field_ == kTag && r == kOutAtEnd) tagCaret_ = static_cast<int16_t>(std::strlen(tag_));
                continue;
            }
            // Any field other than tag and long text means that the operand needs attention, so
            // the line is not finished yet.
            if (next != kLongText && next != kTag) {
                field_ = next;
                continue;
            }
            next = kTag;  // finished in the tag field
        } else {
            if (!finish) next = r == kOutAtStart ? kTag : kLongText;
        }
        if (!finish) {
            field_ = next;
            continue;
        }
        const int16_t back = resolve(field_);
        if (back != 0) {
            field_ = back;
            // The timer operand still lacks its time base; the caret goes to the place where it is
            // to be typed.
            if (back == kOperand && group_ == kGroupTimerStart && std::strlen(operand_) == 7) operandCaret_ = 7;
            continue;
        }
        bool givenUp = false;
        const int16_t stay = store(statement, tableChanged, field_, givenUp);
        if (givenUp) return 0;
        if (stay != 0) {
            field_ = stay;
            continue;
        }
        // The caller learns of Up by the 3, but on a parameter line Up is reported like Enter.
        return (r == kUp && !parameterLine()) ? 3 : 1;
    }
}

}  // namespace

// Called by editField() for each key and on leaving the field. The cast requires that the field
// was started with a MnemonicFieldState, as runMnemonicField() does.
uint16_t checkMnemonicKey(FieldEditData& data) {
    auto& s = static_cast<MnemonicFieldState&>(data);
    const uint16_t key = s.key;
    if (key == kKeyBackspace || key == kKeyDel) return kFieldAccept;
    // The first key is seen before it changes the text.
    if (s.untouched == kFieldUntouched && s.event == kFieldEventKey && key < 256) return kFieldAccept;
    char* text = s.buffer;
    const int length = static_cast<int>(std::strlen(text));
    // The field cannot be finished with an incomplete mnemonic, so store() does not meet one typed
    // here.
    if (s.event == kFieldEventLeave && (key == kKeyEnter || key == kKeyUp || key == kKeyDown)) {
        if (!complete(classifyMnemonic(text))) {
            showMessage(kMsgLine, msg::kMnemonicInvalid);
            return kFieldReject;
        }
        return kFieldAccept;
    }
    if (key == '.') {
        char prefix[kEntryMnemonicLength + 1] = {};
        // Only the text left of the caret counts; what stands behind it is cut off if that part is
        // a complete mnemonic.
        copyCut(prefix, text, std::min<size_t>(static_cast<size_t>(s.caret), kEntryMnemonicLength));
        if (prefix[0] != '\0' && complete(classifyMnemonic(prefix))) {
            copyCut(text, prefix, kEntryMnemonicLength);
            s.dot = true;
            return kFieldAcceptAndEnd;
        }
        showMessage(kMsgLine, msg::kMnemonicInvalid);
        return kFieldReject;
    }
    if (key == kKeyRight) {
        // Within the text, Right just moves the caret. At the end a complete mnemonic leads on to
        // the operand; an incomplete one is refused only if the caret would leave the field.
        if (s.caret >= length || s.event == kFieldEventLeave) {
            if (complete(classifyMnemonic(text)) && text[0] != '\0') return kFieldAcceptAndEnd;
            if (s.event == kFieldEventLeave) {
                showMessage(kMsgLine, msg::kMnemonicInvalid);
                return kFieldReject;
            }
        }
        return kFieldAccept;
    }
    if (key >= 256) return kFieldAccept;
    // A typed character: the text up to the cursor decides.
    char prefix[kEntryMnemonicLength + 1] = {};
    // The typed character stands at the caret, so one more is included: with the caret at 1 the
    // first two characters are judged.
    const size_t upTo = std::min<size_t>(static_cast<size_t>(s.caret) + 1, kEntryMnemonicLength);
    copyCut(prefix, text, upTo);
    const int16_t group = classifyMnemonic(prefix);
    // Not a mnemonic yet, but the beginning of one: wait for more.
    if (group == 100) return kFieldAccept;
    if (group >= 0) {
        // A mnemonic that cannot grow ends the field at once, without a further key. One that may
        // grow keeps it open until the field's last position is left.
        if (mayGrow(prefix, group) && s.event != kFieldEventLeave) return kFieldAccept;
        copyCut(text, prefix, kEntryMnemonicLength);
        return kFieldAcceptAndEnd;
    }
    const size_t n = std::strlen(prefix);
    if (n >= 2) {
        const char typed = prefix[n - 1];
        prefix[n - 1] = '\0';
        // The new character does not fit, but the text before it is a complete mnemonic, so the
        // character already belongs to the operand. After "A", an "M" that continues no mnemonic
        // leaves "A" here and goes on as the operand's first letter.
        if (complete(classifyMnemonic(prefix))) {
            copyCut(text, prefix, kEntryMnemonicLength);
            // A blank or dot merely separates and is not passed on. The cast keeps characters
            // above 127 from becoming negative key codes.
            if (typed != ' ' && typed != '.') {
                pushKey(static_cast<uint8_t>(typed));
                s.pushedKey = true;
            }
            return kFieldAcceptAndEnd;
        }
    }
    showMessage(kMsgLine, msg::kMnemonicInvalid);
    return kFieldReject;
}

namespace {

uint16_t runMnemonicField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* mnemonic,
                          bool& pushedKey) {
    int16_t column = 0;
    int16_t row = 0;
    win_getCursor(window, &column, &row);
    mnemonic[kEntryMnemonicLength] = '\0';
    // Lower-case input is raised, so the comparisons with upper-case mnemonics hold.
    uint16_t fieldOptions = kFieldUpperCase;
    // The option bits 1, 2, 4 and 8 keep the caret in the field at the start, at the end, on Down
    // and on Up.
    if (options & 1) fieldOptions |= kFieldKeepAtStart;
    if (options & 2) fieldOptions |= kFieldKeepAtEnd;
    if (options & 4) fieldOptions |= kFieldKeepDown;
    if (options & 8) fieldOptions |= kFieldKeepUp;
    if (mode == 0) fieldOptions |= kFieldShowOnly;
    // The help number is global; it is put back after the field so that the caller's help stays in
    // force.
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = help::kMnemonicField;
    MnemonicFieldState state;
    const uint16_t result = editField(window, column, row, kAttrWindow, kEntryMnemonicLength, caret, "____",
                                      mnemonic, checkMnemonicKey, state, fieldOptions);
    g_currentHelpNumber = savedHelp;
    pushedKey = state.pushedKey;
    switch (result) {
        case kFieldEnter: return 1;
        case kFieldOutAtStart: return 2;
        case kFieldOutAtEnd:
        case kFieldTypedPastEnd: return 3;
        case kFieldUp: return 5;
        case kFieldDown: return 4;
        // The key check ends the field for two reasons, told apart by the dot flag: towards the
        // tag, or on to the operand like leaving at the end.
        case kFieldEndedByCheck: return state.dot ? 6 : 3;
        default: return result;  // 0 or a hotkey's command
    }
}

}  // namespace

uint16_t editMnemonicField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* mnemonic) {
    bool pushedKey = false;
    // The flag is dropped here, but a pushed-back key remains pending for whatever reads the next
    // key.
    return runMnemonicField(window, options, mode, caret, mnemonic, pushedKey);
}

uint16_t editOperandOrSymbol(int16_t window, char* mnemonic, char* operand, char* tag, char* longText,
                             Statement& statement, BlockContext& context, SessionRecord& session,
                             uint16_t& tableChanged) {
    // The default style is used: the line starts with its mnemonic field unless it is a parameter
    // line.
    LineEntry entry(window, mnemonic, operand, tag, longText, context, session);
    return entry.run(statement, tableChanged);
}

uint16_t runOperandEntry(int16_t window, char* mnemonic, char* operand, char* tag, char* longText,
                         Statement& statement, BlockContext& context, SessionRecord& session,
                         uint16_t& tableChanged, const OperandEntryStyle& style) {
    LineEntry entry(window, mnemonic, operand, tag, longText, context, session, style);
    return entry.run(statement, tableChanged);
}

void drawOperandEntry(int16_t window, int16_t column, int16_t row, char* mnemonic, char* operand, char* tag,
                      char* longText, BlockContext& context, SessionRecord& session, const OperandEntryStyle& style) {
    LineEntry entry(window, mnemonic, operand, tag, longText, context, session, style);
    entry.drawAt(column, row);
}

int16_t checkOperandEntry(BlockContext& context, SessionRecord& session, int16_t group, uint8_t lineKind,
                          int16_t field, char* mnemonic, char* operand, char* tag, char* longText,
                          Statement* built) {
    // Window -1 is enough because check() neither draws nor reads input fields. The caller's texts
    // are brought into agreement in place, and they may be filled or cleared even when the result
    // is not 0.
    LineEntry entry(-1, mnemonic, operand, tag, longText, context, session, OperandEntryStyle{false, "TAG "});
    return entry.check(field, group, lineKind, built);
}
