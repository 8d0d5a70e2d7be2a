// The field editor on the in-memory console: templates and their groups,
// the built-in character check, the ways out of a field and its options,
// insert and overwrite typing, group mode, the validator's events and
// answers, the caret as a template column, and the scrolling field.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// Differs from the windows' own 0x17, so a cell's attribute tells whether the field or the window
// drew it.
constexpr uint16_t kAttr = 0x4E;
// The window opens at 0, 0, so column and row hold for the window and for the screen alike.
constexpr int16_t kFieldColumn = 2;
constexpr int16_t kFieldRow = 1;
constexpr size_t kBufferSize = 256;

// ch is 0 for keys that give no character; the scan code then tells them apart.
struct Key {
    uint8_t ch;
    uint16_t scan;
    bool alt;
};

const std::map<std::string, Key> kNamedKeys = {
    {"Left", {0, 75, false}},   {"Right", {0, 77, false}}, {"Up", {0, 72, false}},
    {"Down", {0, 80, false}},   {"Home", {0, 71, false}},  {"End", {0, 79, false}},
    {"Del", {0, 83, false}},    {"Back", {8, 14, false}},  {"Tab", {9, 15, false}},
    {"Enter", {13, 28, false}}, {"Esc", {27, 1, false}},   {"Clear", {127, 0, false}},
    {"F5", {0, 63, false}},     {"AltP", {'p', 25, true}},
};

class Field : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        window = openWindow(0, 0, 80, 10);
    }

    // setwindow takes the place in the stacking order and gives back the new handle through the
    // same variable. The check is an EXPECT because gtest's ASSERT needs a function returning
    // void.
    int16_t openWindow(int16_t x, int16_t y, int16_t width, int16_t height) {
        uint16_t handle = kWinOnTop;
        EXPECT_EQ(setwindow(&handle, 0x17, 0, 0x17, x, y, width, height), 1);
        win_show(static_cast<int16_t>(handle));
        return static_cast<int16_t>(handle);
    }

    // Scripts keys written as text: "{Name}" is a named key, any other
    // character is typed as it stands.
    void script(const std::string& keys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == '{') {
                const size_t close = keys.find('}', i);
                // at() throws on a name that is not in the table, so a misspelt key fails the test
                // instead of scripting something else.
                const Key& k = kNamedKeys.at(keys.substr(i + 1, close - i - 1));
                console.scriptKey(k.ch, k.scan, k.alt);
                // Leaves i on the closing brace; the loop's own step then moves past it.
                i = close;
            } else {
                // char may be signed. The cast keeps codes such as 0x81 at 129 instead of a
                // negative number.
                console.scriptKey(static_cast<uint8_t>(keys[i]));
            }
        }
    }

    // Returns the raw screen bytes, so an empty position appears as 0xB1, or as a blank under
    // option 0x4.
    std::string shown(int16_t length, int16_t row = kFieldRow, int16_t column = kFieldColumn) {
        return console.rowText(row).substr(static_cast<size_t>(column),
                                           static_cast<size_t>(length));
    }

    int16_t window = 0;
};

// ---------------------------------------------------------------------------
// The built-in character check
// ---------------------------------------------------------------------------

TEST(CharSet, ParsesRangesAndSingles) {
    struct Case {
        const char* text;
        uint16_t valid;
        std::vector<std::pair<int, int>> ranges;
        std::string singles;
    };
    // A reversed range is put in order, a range of one character becomes a single, and an empty
    // text stands for 0 to 255. An error gives 0 but keeps what was read before it: "ab" leaves
    // the single a. The capacity is five ranges and ten singles, so the sixth range and the
    // eleventh single count as errors.
    const std::vector<Case> cases = {
        {"0-9", 1, {{'0', '9'}}, ""},
        {"9-0", 1, {{'0', '9'}}, ""},
        {"a-a", 1, {}, "a"},
        {"0-9,a-f,x", 1, {{'0', '9'}, {'a', 'f'}}, "x"},
        {"x,y,-", 1, {}, "xy-"},
        {"0-9,", 1, {{'0', '9'}}, ""},
        {"", 1, {{0, 255}}, ""},
        {"0-9, ", 1, {{'0', '9'}}, " "},
        {"ab", 0, {}, "a"},
        {"0-9a", 0, {{'0', '9'}}, ""},
        {"a-b,c-d,e-f,g-h,i-j,k-l", 0, {{'a', 'b'}, {'c', 'd'}, {'e', 'f'}, {'g', 'h'}, {'i', 'j'}},
         ""},
        {"a,b,c,d,e,f,g,h,i,j,k", 0, {}, "abcdefghij"},
    };
    for (const Case& c : cases) {
        CharRanges ranges;
        CharSingles singles;
        EXPECT_EQ(parseCharSet(c.text, ranges, singles), c.valid) << c.text;
        std::vector<std::pair<int, int>> gotRanges;
        // Only the first count entries are compared; what lies in the slots behind them is of no
        // concern.
        for (int i = 0; i < ranges.count; ++i)
            gotRanges.emplace_back(ranges.items[i].low, ranges.items[i].high);
        EXPECT_EQ(gotRanges, c.ranges) << c.text;
        EXPECT_EQ(std::string(singles.items.begin(), singles.items.begin() + singles.count),
                  c.singles)
            << c.text;
    }
}

TEST(CharSet, CheckAcceptsTheSetAndFindsTheFirstCharacterOutsideIt) {
    FieldEditData data;
    parseCharSet("0-9,x", data.ranges, data.singles);
    // Against the set 0-9,x the one character outside is the a at index 4. The x at index 2 is
    // allowed as a single.
    char text[8] = "12x4a6";
    data.buffer = text;
    data.untouched = 0;

    // Plays the call made after a typed key, when the character is already in the buffer. The
    // caret therefore decides what is checked: with caret 4 it is text[4], the a.
    auto typed = [&](uint16_t key, int16_t caret) {
        data.key = key;
        data.caret = caret;
        data.event = kFieldEventKey;
        return checkCharSet(data);
    };
    EXPECT_EQ(typed('2', 1), kFieldAccept);  // the character now at the caret counts
    EXPECT_EQ(typed('x', 2), kFieldAccept);
    EXPECT_EQ(typed('a', 4), kFieldReject);
    EXPECT_EQ(typed(kKeyF1 + 4, 1), kFieldReject);  // a key without a character
    // Keys that move or remove are accepted even though the caret stands on the a, which is not
    // allowed; otherwise the user could not get away from it or delete it.
    for (uint16_t key : {kKeyBackspace, kKeyUp, kKeyRight, kKeyDown, kKeyDel})
        EXPECT_EQ(typed(key, 4), kFieldAccept) << key;

    data.key = kKeyEnter;
    data.event = kFieldEventLeave;
    data.caret = 0;
    // On leaving, the whole text is searched, not just the caret's place. The caret goes from 0 to
    // 4, the first offender, which is how Enter takes the user to the character to correct.
    EXPECT_EQ(checkCharSet(data), kFieldReject);
    EXPECT_EQ(data.caret, 4);
    text[4] = '5';
    EXPECT_EQ(checkCharSet(data), kFieldAccept);

    data.untouched = kFieldUntouched;  // an untouched field accepts anything
    EXPECT_EQ(typed('a', 4), kFieldAccept);
}

// ---------------------------------------------------------------------------
// Editing with the built-in check
// ---------------------------------------------------------------------------

struct EditCase {
    const char* name;
    // An underscore is an input position; other characters are literals that are shown but not
    // stored in the text.
    const char* fieldTemplate;
    int16_t width;
    std::string text;
    // Counted in input positions, without the literals: in "__.__.____" position 7 is template
    // column 9.
    int16_t caret;
    // Bits as the rows show them: 0x1 fills with zeros instead of blanks, 0x2 takes upper case,
    // 0x4 shows empty positions blank, 0x8 pads the text, 0x40 is group mode. 0x10 keeps the caret
    // in the field at both ends, 0x400 only at the start, 0x100 when typing on the last position,
    // 0x200 for Right and Tab. 0x20 holds both Up and Down, 0x1000 Up, 0x800 Down. 0x4000 keeps
    // the typed text on Alt+P, but not on Esc.
    uint16_t options;
    bool insert;
    const char* allowed;
    std::string keys;
    // 0 is Esc, 1 Enter, 2 leaving at the start, 3 leaving at the end by Right or Tab, 4 typing on
    // the last position, 5 Up and 6 Down. A menu hotkey gives its own command, 1360 for Alt+P.
    uint16_t result;
    std::string textAfter;
    int16_t caretAfter;
    std::string screen;  // the field as shown afterwards; empty: not checked
};

// Worked row, "caret skips the dots": two Rights go from position 0 to 2, the 7 replaces the 0
// there and moves on to 3, three more Rights reach 6, and the 8 replaces the 9. That makes
// 12731989 with the caret on 7. Inserting into an inner group stays inside it: X before "abc" in
// "___.__" pushes out the c and leaves "de" alone, whereas in the last group the text's end is
// pushed out.
const std::vector<EditCase> kEditCases = {
    // Templates and the caret
    {"date holds eight positions", "__.__.____", 8, "", 0, 0x100, false, "0-9",
     "12031999{Enter}", 1, "12031999", 7, "12.03.1999"},
    {"caret skips the dots", "__.__.____", 8, "12031999", 0, 0, false, "0-9",
     "{Right}{Right}7{Right}{Right}{Right}8{Enter}", 1, "12731989", 7, "12.73.1989"},
    {"template shorter than the width", "___", 10, "abcdefghij", 0, 0, false, "",
     "{Enter}", 1, "abc", 0, "abc"},
    {"Home and End", "______", 6, "abc", 1, 0, false, "", "{End}x{Home}y{Enter}", 1, "ybcx",
     1, "ybcx\xB1\xB1"},
    {"End on a full text stays on the last position", "___", 3, "abc", 0, 0x100, false, "",
     "{End}z{Enter}", 1, "abz", 2, "abz"},
    {"typing behind the end fills the gap with blanks", "______", 6, "ab", 4, 0, false, "",
     "x{Enter}", 1, "ab  x", 5, "ab  x\xB1"},
    {"typing behind the end fills the gap with zeros", "______", 6, "ab", 4, 0x1, false, "",
     "x{Enter}", 1, "ab00x", 5, "ab00x\xB1"},
    {"empty positions blank", "__.__", 4, "1", 0, 0x4, false, "", "{Enter}", 1, "1", 0,
     "1 .  "},
    // The allowed characters
    {"a letter refused by 0-9", "____", 4, "12", 2, 0, false, "0-9", "a{Enter}", 1, "12", 2,
     "12\xB1\xB1"},
    {"a letter refused in insert mode", "____", 4, "12", 0, 0, true, "0-9", "a{Enter}", 1,
     "12", 0, "12\xB1\xB1"},
    {"an empty set accepts everything", "____", 4, "", 0, 0, false, "", "a#\x81{Enter}", 1,
     "a#\x81", 3, "a#\x81\xB1"},
    {"Enter moves the caret to the character not allowed", "____", 4, "1x3", 0, 0, false,
     "0-9", "5{Enter}2{Enter}", 1, "523", 2, "523\xB1"},
    {"Enter goes back to the character not allowed", "____", 4, "12x4", 0, 0, false, "0-9",
     "1{End}{Enter}3{Enter}", 1, "1234", 3, "1234"},
    {"untouched field leaves with a character not allowed", "____", 4, "12x4", 0, 0, false,
     "0-9", "{Enter}", 1, "12x4", 0, "12x4"},
    {"keys without a character are refused", "____", 4, "ABC", 1, 0, true, "", "{F5}{Enter}",
     1, "ABC", 1, "ABC\xB1"},
    // Esc and the main menu hotkeys
    {"Esc restores the text", "______", 6, "ab", 2, 0, false, "", "cd{Back}{Esc}", 0, "ab", 3,
     "ab\xB1\xB1\xB1\xB1"},
    {"Alt+P gives its command", "______", 6, "ab", 2, 0, false, "", "cd{AltP}", 1360, "ab", 4,
     "ab\xB1\xB1\xB1\xB1"},
    {"Alt+P keeps the typed text with 0x4000", "______", 6, "ab", 2, 0x4000, false, "", "cd{AltP}",
     1360, "abcd", 4, ""},
    {"Esc restores the text also with 0x4000", "______", 6, "ab", 2, 0x4000, false, "",
     "cd{Esc}", 0, "ab", 4, ""},
    // Ways out and the options that keep the field
    {"typing on the last position leaves", "__.__.____", 8, "", 0, 0, false, "0-9",
     "12031999", 4, "12031999", 7, "12.03.1999"},
    {"typing on the last position stays with 0x100", "___", 3, "ab", 2, 0x100, false, "",
     "xy{Enter}", 1, "aby", 2, "aby"},
    {"typing on the last position stays with 0x10", "___", 3, "ab", 2, 0x10, false, "",
     "x{Enter}", 1, "abx", 2, "abx"},
    {"Left on the first position leaves", "____", 4, "ab", 0, 0, false, "", "{Left}", 2, "ab",
     0, ""},
    {"Left on the first position stays with 0x400", "____", 4, "ab", 0, 0x400, false, "",
     "{Left}{Enter}", 1, "ab", 0, ""},
    {"Left on the first position stays with 0x10", "____", 4, "ab", 0, 0x10, false, "",
     "{Left}{Enter}", 1, "ab", 0, ""},
    {"Backspace on the first position leaves", "____", 4, "ab", 0, 0, false, "", "{Back}", 2,
     "ab", 0, ""},
    {"Backspace on the first position stays with 0x400", "____", 4, "ab", 0, 0x400, false, "",
     "{Back}{Enter}", 1, "ab", 0, ""},
    {"Right walks to the last position and leaves", "___", 3, "ab", 0, 0, false, "",
     "{Right}{Right}{Right}", 3, "ab", 2, ""},
    {"Right on the last position stays with 0x200", "___", 3, "ab", 2, 0x200, false, "",
     "{Right}{Enter}", 1, "ab", 2, ""},
    {"Tab goes from group to group and leaves", "__.__.____", 8, "12031999", 0, 0, false,
     "0-9", "{Tab}{Tab}9{Tab}", 3, "12039999", 5, "12.03.9999"},
    {"Tab in the last group stays with 0x200", "__.__", 4, "1234", 2, 0x200, false, "",
     "{Tab}{Enter}", 1, "1234", 2, ""},
    {"Up leaves", "____", 4, "ab", 1, 0, false, "", "{Up}", 5, "ab", 1, ""},
    {"Down leaves", "____", 4, "ab", 1, 0, false, "", "{Down}", 6, "ab", 1, ""},
    {"Up and Down stay with 0x20", "____", 4, "ab", 1, 0x20, false, "", "{Up}{Down}{Enter}",
     1, "ab", 1, ""},
    {"Up stays with 0x1000", "____", 4, "ab", 1, 0x1000, false, "", "{Up}{Down}", 6, "ab", 1,
     ""},
    {"Down stays with 0x800", "____", 4, "ab", 1, 0x800, false, "", "{Down}{Up}", 5, "ab", 1,
     ""},
    // Insert and overwrite
    {"overwrite replaces", "_____", 5, "abc", 1, 0, false, "", "X{Enter}", 1, "aXc", 2,
     "aXc\xB1\xB1"},
    {"insert moves the rest right", "_____", 5, "abc", 1, 0, true, "", "X{Enter}", 1, "aXbc",
     2, "aXbc\xB1"},
    {"insert in a full last group loses its last character", "____", 4, "abcd", 0, 0, true,
     "", "X{Enter}", 1, "Xabc", 1, "Xabc"},
    {"insert in an inner group loses the group's last character", "___.__", 5, "abcde", 0, 0,
     true, "", "X{Enter}", 1, "Xabde", 1, "Xab.de"},
    // Removing characters
    {"Backspace removes before the caret", "____", 4, "abcd", 2, 0, false, "",
     "{Back}{Enter}", 1, "acd", 1, "acd\xB1"},
    {"Backspace in an inner group fills its end", "___.__", 5, "abcde", 2, 0, false, "",
     "{Back}{Enter}", 1, "ac de", 1, "ac .de"},
    {"Backspace in a padded text fills with the fill character", "____", 4, "ab", 1, 0x9,
     false, "", "{Back}{Enter}", 1, "b000", 0, "b000"},
    {"Backspace behind the text only moves back", "_____", 5, "ab", 4, 0, false, "",
     "{Back}{Enter}", 1, "ab", 3, "ab\xB1\xB1\xB1"},
    {"Del removes at the caret", "____", 4, "abcd", 1, 0, false, "", "{Del}{Enter}", 1, "acd",
     1, "acd\xB1"},
    {"Del behind the text does nothing", "____", 4, "ab", 3, 0, false, "", "{Del}{Enter}", 1,
     "ab", 3, "ab\xB1\xB1"},
    {"key 127 clears the text", "____", 4, "abcd", 2, 0, false, "", "{Clear}x{Enter}", 1, "x",
     1, "x\xB1\xB1\xB1"},
    {"key 127 fills a padded text", "____", 4, "abcd", 2, 0x9, false, "", "{Clear}{Enter}", 1,
     "0000", 0, "0000"},
    // Upper case
    {"option 0x2 takes letters in upper case", "______", 6, "", 0, 0x2, false, "",
     "a\x81\x84\x94z{Enter}", 1, "A\x9A\x8E\x99Z", 5, "A\x9A\x8E\x99Z\xB1"},
    // Group mode
    {"group mode enters numbers right-aligned", "__.__", 4, "", 1, 0x48, true, "0-9, ",
     "12{Tab}5{Enter}", 1, "12 5", 3, "12. 5"},
    {"group mode jumps on the literal with 0x1", "__.__", 4, "", 1, 0x49, true, "0-9",
     "7.5{Enter}", 1, "0705", 3, "07.05"},
    {"group mode Tab goes to the end of the group first", "___.__", 5, "12345", 0, 0x40, false,
     "", "{Tab}9{Tab}8{Enter}", 1, "12948", 4, "129.48"},
    {"group mode Tab stops at the text's end", "___.__", 5, "123", 0, 0x40, false, "",
     "{Tab}{Tab}{Enter}", 1, "123", 3, "123.\xB1\xB1"},
    {"group mode Backspace keeps the entry right-aligned", "___", 3, "123", 2, 0x40, false,
     "", "{Back}{Back}{Enter}", 1, "  1", 2, "  1"},
    {"group mode overwrite writes at the caret", "__.__", 4, "1234", 1, 0x40, false, "",
     "9{Enter}", 1, "1934", 1, "19.34"},
};

TEST_F(Field, EditsWithTheBuiltInCheck) {
    for (const EditCase& c : kEditCases) {
        // Adds the row's name to each failure, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        // The mode is a global that outlives a call, so it is set for each row, also when it is
        // off.
        g_insertMode = c.insert ? 1 : 0;
        // A fresh zeroed buffer per row supplies the terminator that memcpy does not copy and
        // keeps the previous row's text out.
        char buffer[kBufferSize] = {};
        std::memcpy(buffer, c.text.data(), c.text.size());
        int16_t caret = c.caret;
        script(c.keys);
        const uint16_t result = editField(window, kFieldColumn, kFieldRow, kAttr, c.width, caret,
                                          c.fieldTemplate, buffer, c.allowed, c.options);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(std::string(buffer), c.textAfter);
        EXPECT_EQ(caret, c.caretAfter);
        // A key left over would mean that the field ended too early, and it would be read by the
        // next row.
        EXPECT_EQ(console.pendingEvents(), 0u);
        if (!c.screen.empty()) {
            EXPECT_EQ(shown(static_cast<int16_t>(c.screen.size())), c.screen);
        }
        // Repaints the window, so that the next row's screen check does not meet the remains of
        // this field.
        win_refresh(window);
    }
}

TEST_F(Field, DrawsTheFieldInItsAttributeAndCutsTheTemplate) {
    char text[8] = "12";
    int16_t caret = 0;
    EXPECT_EQ(editField(window, kFieldColumn, kFieldRow, kAttr, 4, caret, "(__.__)", text, "",
                        kFieldShowOnly),
              0);
    // Literals behind the last input position are not shown.
    EXPECT_EQ(shown(7), "(12.\xB1\xB1 ");
    // Six columns belong to the field: the opening bracket, two digits, the dot and two empty
    // positions. The column after them, where the closing bracket would stand, keeps the window's
    // attribute.
    for (int16_t x = kFieldColumn; x < kFieldColumn + 6; ++x)
        EXPECT_EQ(console.cellAt(x, kFieldRow).attr, kAttr) << x;
    EXPECT_EQ(console.cellAt(kFieldColumn + 6, kFieldRow).attr, 0x17);
}

TEST_F(Field, ShowOnlyReadsNoKeyAndPadsTheText) {
    char text[8] = "7";
    int16_t caret = 2;
    // No key is scripted: reading one would end the test.
    EXPECT_EQ(editField(window, kFieldColumn, kFieldRow, kAttr, 4, caret, "____", text, "0-9",
                        kFieldShowOnly | kFieldPadded | kFieldZeroFill),
              0);
    // The padding goes into the caller's buffer, not just onto the screen: "7" grows to the width
    // of 4 even though no key was read. The caret is handed back as it came.
    EXPECT_STREQ(text, "7000");
    EXPECT_EQ(caret, 2);
    EXPECT_EQ(shown(4), "7000");
}

TEST_F(Field, FixedLengthCountsZeroBytesAsPositions) {
    char text[8] = {'A', 0, 'C', 0, 0};
    int16_t caret = 0;
    // As a string the text would end after the A, and End would stop on position 1. With the
    // length fixed it goes on to position 3, the last of the four.
    script("{End}{Enter}");
    EXPECT_EQ(editField(window, kFieldColumn, kFieldRow, kAttr, 4, caret, "____", text, "",
                        kFieldFixedLength),
              1);
    EXPECT_EQ(caret, 3);
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the C would become part of the escape.
    EXPECT_EQ(shown(4), "A\xB1" "C\xB1");
}

TEST_F(Field, WidthIsLimitedToEightyPositions) {
    const std::string longTemplate(100, '_');
    char text[kBufferSize] = {};
    // Text, template and width all ask for 100 positions and the caret for 200. The text comes
    // back cut to 80 characters and the caret on 79, the last position.
    std::memset(text, 'a', 100);
    int16_t caret = 200;
    script("{Enter}");
    EXPECT_EQ(editField(window, 0, kFieldRow, kAttr, 100, caret, longTemplate.c_str(), text, "",
                        0),
              1);
    EXPECT_EQ(std::strlen(text), 80u);
    EXPECT_EQ(caret, 79);
}

// ---------------------------------------------------------------------------
// The validator
// ---------------------------------------------------------------------------

struct ValidatorCall {
    uint16_t key;
    uint16_t event;
    uint16_t untouched;
    int16_t caret;
    std::string text;
    std::string previous;
    // EXPECT_EQ on two vectors of calls needs this; it compares all six members.
    bool operator==(const ValidatorCall&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidatorCall. Without it a failure would print raw bytes.
void PrintTo(const ValidatorCall& c, std::ostream* os) {
    *os << "{key " << c.key << ", event " << c.event << ", untouched " << c.untouched
        << ", caret " << c.caret << ", \"" << c.text << "\", \"" << c.previous << "\"}";
}

// A record extended by its caller: the calls seen and the answer to give.
struct Recorder : FieldEditData {
    std::vector<ValidatorCall> calls;
    std::function<uint16_t(Recorder&)> answer = [](Recorder&) { return kFieldAccept; };
};

uint16_t recordCall(FieldEditData& data) {
    // The cast holds because the tests pass recordCall together with a Recorder; with a plain
    // FieldEditData it would be undefined.
    auto& r = static_cast<Recorder&>(data);
    // The call is stored before the answer is asked for, so an answer that looks at calls.size()
    // counts the current call too.
    r.calls.push_back({r.key, r.event, r.untouched, r.caret, r.buffer, r.previousText});
    return r.answer(r);
}

class FieldCheck : public Field {
protected:
    void SetUp() override {
        Field::SetUp();
        // The flag lives in the fixture next to the record, so the pointer stays good across
        // several edits.
        record.modifiedFlag = &modified;
    }

    // Text, caret, modified flag and recorded calls carry over from one edit to the next. A test
    // that edits twice has to reset those it checks again.
    uint16_t edit(const char* fieldTemplate, int16_t width, const std::string& keys,
                  uint16_t options = 0) {
        script(keys);
        const uint16_t result = editField(window, kFieldColumn, kFieldRow, kAttr, width, caret,
                                          fieldTemplate, text, recordCall, record, options);
        EXPECT_EQ(console.pendingEvents(), 0u);
        return result;
    }

    void setText(const char* value) { std::strcpy(text, value); }

    Recorder record;
    char text[kBufferSize] = {};
    int16_t caret = 0;
    uint16_t modified = 0;
};

TEST_F(FieldCheck, SeesTheUntouchedFieldThenEveryChangeThenTheLeaving) {
    setText("ab");
    caret = 2;
    EXPECT_EQ(edit("____", 4, "x{Enter}"), 1);
    // The x is asked about twice. While the field is untouched the text is still "ab"; then the
    // change is in place, but the caret is still on 2. Once accepted, the caret moves to 3 and
    // "abx" becomes the previous text. Enter is asked about once, because the field is no longer
    // untouched.
    const std::vector<ValidatorCall> expected = {
        {'x', kFieldEventKey, kFieldUntouched, 2, "ab", "ab"},  // first, while untouched
        {'x', kFieldEventKey, 0, 2, "abx", "ab"},               // the change
        {kKeyEnter, kFieldEventLeave, 0, 3, "abx", "abx"},      // about to leave
    };
    EXPECT_EQ(record.calls, expected);
    EXPECT_STREQ(text, "abx");
    EXPECT_EQ(caret, 3);
    EXPECT_EQ(modified, kFieldModified);
}

TEST_F(FieldCheck, BackspaceOnTheFirstPositionHasItsOwnEvent) {
    setText("ab");
    EXPECT_EQ(edit("____", 4, "{Back}"), kFieldOutAtStart);
    // Both calls see an unchanged text and an untouched field; only the event differs. Leaving
    // this way is announced as kFieldEventBackAtStart and not as kFieldEventLeave.
    const std::vector<ValidatorCall> expected = {
        {kKeyBackspace, kFieldEventKey, kFieldUntouched, 0, "ab", "ab"},
        {kKeyBackspace, kFieldEventBackAtStart, kFieldUntouched, 0, "ab", "ab"},
    };
    EXPECT_EQ(record.calls, expected);
    EXPECT_EQ(modified, 0);
}

TEST_F(FieldCheck, LeavingByTabClearsUntouchedAndByRightDoesNot) {
    setText("ab");
    EXPECT_EQ(edit("____", 4, "{Tab}"), kFieldOutAtEnd);
    ASSERT_EQ(record.calls.size(), 2u);
    EXPECT_EQ(record.calls[1].event, kFieldEventLeave);
    EXPECT_EQ(record.calls[1].untouched, 0);

    record.calls.clear();
    // Position 3 is the last of the four, behind the text "ab", so a single Right already leaves
    // the field.
    caret = 3;
    EXPECT_EQ(edit("____", 4, "{Right}"), kFieldOutAtEnd);
    ASSERT_EQ(record.calls.size(), 2u);
    EXPECT_EQ(record.calls[1].event, kFieldEventLeave);
    EXPECT_EQ(record.calls[1].untouched, kFieldUntouched);
}

TEST_F(FieldCheck, RefusedFirstKeyEndsAndKeepsTheCallersCaret) {
    setText("ab");
    caret = 9;  // outside the field: used as the last position, not written back
    // Refusing the call made while the field is untouched ends the edit at once. The x is never
    // put into the text, hence the single recorded call.
    record.answer = [](Recorder&) { return kFieldReject; };
    EXPECT_EQ(edit("____", 4, "x"), kFieldEndedByCheck);
    EXPECT_EQ(caret, 9);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(record.calls.size(), 1u);
    EXPECT_EQ(modified, 0);
}

TEST_F(FieldCheck, RefusedChangeIsUndoneAndTheCaretStays) {
    g_insertMode = 1;
    setText("abcd");
    caret = 1;
    // Lets the untouched call through, since a refusal there would end the edit, and refuses the x
    // only once it stands in the text.
    record.answer = [](Recorder& r) {
        return r.key == 'x' && !r.untouched ? kFieldReject : kFieldAccept;
    };
    EXPECT_EQ(edit("_____", 5, "xy{Enter}"), 1);
    // The x makes "axbcd", is refused, and the text goes back to "abcd" with the caret on 1. The y
    // is then inserted at the same place, giving "aybcd" and caret 2.
    EXPECT_STREQ(text, "aybcd");
    EXPECT_EQ(caret, 2);
    ASSERT_GE(record.calls.size(), 3u);
    EXPECT_EQ(record.calls[1].text, "axbcd");  // what was refused
}

TEST_F(FieldCheck, AnswerTwoKeepsTheChangeAndEnds) {
    setText("ab");
    caret = 2;
    record.answer = [](Recorder& r) {
        return r.key == 'x' && !r.untouched ? kFieldAcceptAndEnd : kFieldAccept;
    };
    EXPECT_EQ(edit("____", 4, "x"), kFieldEndedByCheck);
    EXPECT_STREQ(text, "abx");
    // The edit ends before the caret moves on, so it stays on 2, where the x was put.
    EXPECT_EQ(caret, 2);
    EXPECT_EQ(modified, kFieldModified);

    // Tab moves first, then ends.
    setText("1234");
    caret = 0;
    record.calls.clear();
    record.answer = [](Recorder& r) {
        // The second call is the one made for the move itself; the first comes while the field is
        // still untouched. The caret has then reached position 2, the start of the second group,
        // and stays there.
        return r.calls.size() == 2 ? kFieldAcceptAndEnd : kFieldAccept;
    };
    EXPECT_EQ(edit("__.__", 4, "{Tab}"), kFieldEndedByCheck);
    EXPECT_EQ(caret, 2);
}

TEST_F(FieldCheck, CaretMovedByTheValidatorStaysInsideTheField) {
    setText("ab");
    record.answer = [](Recorder& r) {
        // The condition on Enter lets the z through later: typing on the last position raises the
        // leave event as well, but with the key z.
        if (r.key != kKeyEnter || r.event != kFieldEventLeave) return kFieldAccept;
        r.caret = 200;
        return kFieldReject;
    };
    EXPECT_EQ(edit("____", 4, "{Enter}z"), kFieldTypedPastEnd);
    // Caret 200 is cut to 3, the last position. The z goes there, position 2 is filled with a
    // blank, and typing on the last position leaves the field.
    EXPECT_STREQ(text, "ab z");
    EXPECT_EQ(caret, 3);

    setText("ab");
    caret = 2;
    record.calls.clear();
    record.answer = [](Recorder& r) {
        // Only the first Enter is refused, with the caret before the field.
        if (r.key != kKeyEnter || r.event != kFieldEventLeave || r.calls.size() > 2)
            return kFieldAccept;
        r.caret = -5;
        return kFieldReject;
    };
    EXPECT_EQ(edit("____", 4, "{Enter}z{Enter}"), kFieldEnter);
    // The caret is brought from -5 to 0, so the z overwrites the a. The second Enter is past the
    // limit of two calls and gets through.
    EXPECT_STREQ(text, "zb");
}

TEST_F(FieldCheck, TextChangedByTheValidatorOnLeavingIsKept) {
    setText("ab  ");
    // Strips the trailing blanks when the field is about to be left. No key changes the text here,
    // so the modified flag below can come only from the validator's own edit.
    record.answer = [](Recorder& r) {
        if (r.event == kFieldEventLeave)
            for (size_t n = std::strlen(r.buffer); n > 0 && r.buffer[n - 1] == ' '; --n)
                r.buffer[n - 1] = '\0';
        return kFieldAccept;
    };
    EXPECT_EQ(edit("______", 6, "{Enter}"), kFieldEnter);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(modified, kFieldModified);
    EXPECT_EQ(shown(6), "ab\xB1\xB1\xB1\xB1");
}

TEST_F(FieldCheck, TextCutShortByTheValidatorLeavesNothingBehindItsEnd) {
    setText("abcd");
    caret = 4;
    // The x first makes "abcdx". The validator cuts that to "a" and sets the caret to 1, from
    // where it moves on to 2. The y then lands on 2 with a blank filled in at 1, and the old "dx"
    // must not reappear behind it.
    record.answer = [](Recorder& r) {
        if (r.key == 'x' && !r.untouched) {
            r.buffer[1] = '\0';
            r.caret = 1;
        }
        return kFieldAccept;
    };
    EXPECT_EQ(edit("______", 6, "xy{Enter}"), kFieldEnter);
    EXPECT_STREQ(text, "a y");
    EXPECT_EQ(shown(6), "a y\xB1\xB1\xB1");
}

TEST_F(FieldCheck, ModifiedFlagOnlyForAChangedTextNotLeftByEsc) {
    struct Case {
        const char* keys;
        uint16_t result;
        uint16_t modified;
    };
    // What counts is whether the final text differs from the one at the start, not whether keys
    // were typed: x and Backspace give "ab" again, and so does typing a over a. Esc and Alt+P
    // restore the old text and leave the flag at 0.
    const std::vector<Case> cases = {
        {"{Enter}", kFieldEnter, 0},
        {"x{Enter}", kFieldEnter, kFieldModified},
        {"x{Esc}", kFieldEsc, 0},
        {"x{AltP}", 1360, 0},
        {"x{Back}{Enter}", kFieldEnter, 0},
        {"x{Up}", kFieldUp, kFieldModified},
        {"{Home}a{Enter}", kFieldEnter, 0},  // the same character again
    };
    for (const Case& c : cases) {
        setText("ab");
        caret = 2;
        // Cleared per case, as a flag set by the case before would otherwise show up here.
        modified = 0;
        EXPECT_EQ(edit("______", 6, c.keys), c.result) << c.keys;
        EXPECT_EQ(modified, c.modified) << c.keys;
    }
}

// Keys without a character reach the typing: nothing may move and nothing
// be written, whatever the mode; the validator is still asked.
TEST_F(FieldCheck, KeyWithoutCharacterChangesNothing) {
    struct Case {
        const char* name;
        const char* fieldTemplate;
        int16_t width;
        const char* text;
        int16_t caret;
        uint16_t options;
        bool insert;
        uint16_t result;
        // The caret may still advance: this validator accepts the key, so from position 1 it goes
        // to 2, except in group mode, where it stays. The built-in check refuses such a key, and
        // the caret does not move at all.
        int16_t caretAfter;
        uint16_t event;
    };
    // On the last position the key counts as typing past the end, so the second call is the
    // leaving one and no Enter is scripted for it. In the other rows the field stays open and
    // needs the Enter.
    const std::vector<Case> cases = {
        {"insert", "____", 4, "ABC", 1, 0, true, kFieldEnter, 2, kFieldEventKey},
        {"overwrite", "____", 4, "ABC", 1, 0, false, kFieldEnter, 2, kFieldEventKey},
        {"insert in an inner group", "___.__", 5, "ABCDE", 0, 0, true, kFieldEnter, 1,
         kFieldEventKey},
        {"group mode", "___", 3, "ABC", 1, kFieldGroupMode, true, kFieldEnter, 1,
         kFieldEventKey},
        {"behind the end", "______", 6, "AB", 4, 0, true, kFieldEnter, 5, kFieldEventKey},
        {"on the last position", "____", 4, "ABCD", 3, 0, true, kFieldTypedPastEnd, 3,
         kFieldEventLeave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_insertMode = c.insert ? 1 : 0;
        setText(c.text);
        caret = c.caret;
        record.calls.clear();
        const uint16_t result = edit(c.fieldTemplate, c.width,
                                     c.result == kFieldEnter ? "{F5}{Enter}" : "{F5}", c.options);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(caret, c.caretAfter);
        // Guards the access to calls[1]. The first call is the one for the untouched field; the
        // second shows how the key itself was treated.
        ASSERT_GE(record.calls.size(), 2u);
        EXPECT_EQ(record.calls[1].key, kKeyF1 + 4);
        EXPECT_EQ(record.calls[1].event, c.event);
        EXPECT_EQ(record.calls[1].text, c.text);
        win_refresh(window);
    }
}

// ---------------------------------------------------------------------------
// The caret as a template column
// ---------------------------------------------------------------------------

TEST_F(Field, CaretAsTemplateColumn) {
    struct Case {
        int16_t column;
        const char* keys;
        int16_t columnAfter;
        const char* textAfter;
    };
    // In "__.__.____" the positions 0 to 7 lie in columns 0, 1, 3, 4, 6, 7, 8 and 9. Column 5 is a
    // dot, so the caret starts on column 6, which is position 4; the 7 replaces the 1 there and
    // the caret ends on position 5, given back as column 7. Values outside are moved to the
    // nearest end.
    const std::vector<Case> cases = {
        {0, "{Enter}", 0, "12031999"},
        {3, "{Enter}", 3, "12031999"},
        {2, "{Enter}", 3, "12031999"},   // a dot: the next input position
        {5, "7{Enter}", 7, "12037999"},  // typed on position 4, the caret on 5
        {0, "{Right}{Right}{Enter}", 3, "12031999"},
        {-4, "{Enter}", 0, "12031999"},
        {40, "{Enter}", 9, "12031999"},  // behind the field: the last position
    };
    for (const Case& c : cases) {
        char text[kBufferSize] = "12031999";
        int16_t caret = c.column;
        script(c.keys);
        EXPECT_EQ(editFieldAtPosition(window, kFieldColumn, kFieldRow, kAttr, 8, caret,
                                      "__.__.____", text, "0-9", 0),
                  1)
            << c.column;
        EXPECT_EQ(caret, c.columnAfter) << c.column;
        EXPECT_STREQ(text, c.textAfter) << c.column;
    }
}

// ---------------------------------------------------------------------------
// The scrolling field
// ---------------------------------------------------------------------------

class ScrollingField : public Field {
protected:
    static constexpr int16_t kLeft = 0;
    static constexpr int16_t kTop = 12;
    static constexpr int16_t kWidth = 40;  // 37 positions visible

    void SetUp() override {
        Field::SetUp();
        scrollWindow = openWindow(kLeft, kTop, kWidth, 3);
        // Neighbouring letters differ, so a view that is off by one position shows a different
        // text.
        for (int i = 0; i < kScrollingFieldMaxWidth; ++i)
            longText += static_cast<char>('A' + i % 26);
        std::strcpy(text, longText.c_str());
    }

    // Text and caret stay as the previous edit left them, so a test can continue from there. Each
    // call must still bring its own key that ends the field.
    uint16_t edit(const std::string& keys, uint16_t options = 0, int16_t width = 129) {
        script(keys);
        const uint16_t result = editFieldScrolling(scrollWindow, 1, 1, kAttr, width, caret,
                                                   fieldTemplate.c_str(), text, "", options);
        EXPECT_EQ(console.pendingEvents(), 0u);
        return result;
    }

    // What the field shows: the 37 visible positions and the column after.
    std::string visible() { return console.rowText(kTop + 1).substr(1, 38); }
    // The added blank stands for the column behind the 37 visible positions and fails the test if
    // the scrolled text spills over into it.
    std::string expectVisible(size_t first) { return longText.substr(first, 37) + " "; }

    int16_t scrollWindow = 0;
    std::string fieldTemplate = std::string(kScrollingFieldMaxWidth, '_');
    std::string longText;
    char text[kBufferSize] = {};
    int16_t caret = 0;
};

TEST_F(ScrollingField, HomeShowsTheStartAndEndTheEnd) {
    EXPECT_EQ(edit("{End}{Enter}"), 1);
    EXPECT_EQ(caret, 128);
    // With the caret on 128 at the right edge, the first visible position is 128 - 36 = 92.
    EXPECT_EQ(visible(), expectVisible(92));
    EXPECT_EQ(console.cursorX(), kLeft + 1 + 36);
    EXPECT_EQ(console.cursorY(), kTop + 1);

    EXPECT_EQ(edit("{End}{Home}{Enter}"), 1);
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(visible(), expectVisible(0));
    EXPECT_EQ(console.cursorX(), kLeft + 1);
}

TEST_F(ScrollingField, TheVisiblePartShiftsByOneAtItsEdges) {
    // Starting on position 0, 36 Rights reach the right edge without scrolling; the 37th moves the
    // view by one, so it begins at position 1 and the cursor stays on the edge.
    const std::string right37 = [] {
        std::string keys;
        for (int i = 0; i < 37; ++i) keys += "{Right}";
        return keys;
    }();
    EXPECT_EQ(edit(right37 + "{Enter}"), 1);
    EXPECT_EQ(caret, 37);
    EXPECT_EQ(visible(), expectVisible(1));
    EXPECT_EQ(console.cursorX(), kLeft + 1 + 36);

    // Back to position 1 the view stays; one more and it follows.
    std::string left36;
    // From 37 down to 1 the caret crosses the whole visible part and reaches its left edge. The
    // view has to move only when the caret goes to 0.
    for (int i = 0; i < 36; ++i) left36 += "{Left}";
    EXPECT_EQ(edit(left36 + "{Enter}"), 1);
    EXPECT_EQ(visible(), expectVisible(1));
    EXPECT_EQ(console.cursorX(), kLeft + 1);
    EXPECT_EQ(edit("{Left}{Enter}"), 1);
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(visible(), expectVisible(0));
}

TEST_F(ScrollingField, UpDownAndTabAreIgnoredAndEnterAsksNoValidator) {
    Recorder record;
    // Would refuse any leave event. Enter still ends the field with 1, and the loop at the end
    // confirms that the validator never received that key.
    record.answer = [](Recorder& r) {
        return r.event == kFieldEventLeave ? kFieldReject : kFieldAccept;
    };
    script("{Up}{Down}{Tab}x{Enter}");
    EXPECT_EQ(editFieldScrolling(scrollWindow, 1, 1, kAttr, 129, caret, fieldTemplate.c_str(),
                                 text, recordCall, record, kFieldKeepUpDown),
              1);
    // One typed character from position 0 gives caret 1, so Up, Down and Tab before it did not
    // move the caret.
    EXPECT_EQ(caret, 1);
    EXPECT_EQ(text[0], 'x');
    for (const ValidatorCall& call : record.calls) EXPECT_NE(call.key, kKeyEnter);
}

TEST_F(ScrollingField, GapIsFilledAndTheWidthEndsAt129) {
    std::strcpy(text, "ab");
    caret = 5;
    EXPECT_EQ(edit("x{Enter}", 0, 200), 1);
    // The caret stood on 5 behind the two characters, so positions 2 to 4 are filled with blanks
    // and the x follows them.
    EXPECT_STREQ(text, "ab   x");
    EXPECT_EQ(caret, 6);

    std::strcpy(text, longText.c_str());
    // Width 200 is limited to 129 and the caret to 128. The z replaces the last character there,
    // the length stays 129, and typing on the last position leaves the field.
    caret = 300;
    EXPECT_EQ(edit("z", 0, 200), kFieldTypedPastEnd);
    EXPECT_EQ(caret, 128);
    EXPECT_EQ(std::strlen(text), 129u);
    EXPECT_EQ(text[128], 'z');
}

TEST_F(ScrollingField, OptionsItDoesNotHave) {
    caret = 0;
    // In the plain field this option keeps Left on the first position inside; here the field is
    // left all the same.
    EXPECT_EQ(edit("{Left}", kFieldKeepAtStart), kFieldOutAtStart);
    // No group mode: insert moves the rest of the text.
    g_insertMode = 1;
    std::strcpy(text, "abc");
    caret = 1;
    EXPECT_EQ(edit("X{Enter}", kFieldGroupMode), 1);
    // The X goes in at the caret and pushes "bc" to the right, as insert mode does without the
    // group option.
    EXPECT_STREQ(text, "aXbc");
}

}  // namespace
