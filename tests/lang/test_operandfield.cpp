// The operand, tag and long-text fields on the in-memory console: typing
// guided key by key (area letters, the number part from position 3, the
// zero padding of a first field, the template switches), the messages of
// refused keys, and the full check of a finished operand text.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "blockfixture.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "programkind.h"
#include "screenfixture.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::BlockFixture;
using testing_support::FixtureParameter;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;

constexpr int16_t kFieldColumn = 4;
constexpr int16_t kFieldRow = 2;

const plat::InputEvent kBackspace = testing_support::keyEvent(8, 14);

int16_t groupOf(const char* mnemonic) { return classifyMnemonic(mnemonic); }

// The message numbers shown at the waits of a key script (the texts are
// the placeholders "Message 0229").
std::set<uint16_t> messagesIn(const std::vector<std::string>& screens) {
    std::set<uint16_t> numbers;
    static const std::regex number("Message 0*([0-9]+)");
    for (const std::string& screen : screens) {
        for (auto it = std::sregex_iterator(screen.begin(), screen.end(), number); it != std::sregex_iterator(); ++it)
            numbers.insert(static_cast<uint16_t>(std::stoi((*it)[1])));
    }
    return numbers;
}

class OperandField : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        uint16_t handle = kWinOnTop;
        ASSERT_EQ(setwindow(&handle, 0x17, 0, 0x17, 0, 0, 80, 10), 1);
        window = static_cast<int16_t>(handle);
        win_show(window);
        setInsertMode(0);
    }

    struct Run {
        uint16_t result;
        std::string text;              // the text when the field returned
        std::string shownBeforeLast;   // the field on the screen at the last wait
        int16_t cursorBeforeLast;      // the screen cursor's field column then
        std::set<uint16_t> messages;
    };

    // Runs the operand field of the mnemonic on the text with the keys.
    Run run(BlockContext& context, const char* mnemonic, const std::string& start,
            std::vector<plat::InputEvent> keys, uint16_t mode = 1) {
        char text[kOperandTextSize] = {};
        std::strncpy(text, start.c_str(), kOperandTextSize - 1);
        int16_t caret = 0;
        int16_t cursor = -1;
        feedKeys(std::move(keys), [&](int) { cursor = static_cast<int16_t>(console.cursorX() - kFieldColumn); });
        win_setCursor(window, kFieldColumn, kFieldRow);
        const uint16_t result = editOperandField(window, 0, mode, caret, text, context, groupOf(mnemonic), mnemonic);
        EXPECT_TRUE(allKeysTaken());
        const std::string last = waitScreens.empty() ? std::string() : waitScreens.back();
        const std::string row = testing_support::screenRow(last, kFieldRow);
        // Empty input positions show as "_".
        std::string shown = row.substr(kFieldColumn, 20);
        for (char& ch : shown)
            if (ch == '\xB1') ch = '_';
        return {result, text, shown, cursor, messagesIn(waitScreens)};
    }

    int16_t window = 0;
};

// The parameters that the fixtures' blocks declare: a bit and a word.
const FixtureParameter kParameters[] = {{1, "BIT"}, {4, "W1"}};

// One script of keys typed into an empty field: the field as shown before
// the last key (Esc), the screen cursor's field column then, the messages.
struct TypingCase {
    const char* mnemonic;
    std::vector<plat::InputEvent> keys;
    std::string shown;    // "" not checked; "_" an empty input position
    int16_t cursor;       // -1 not checked
    std::set<uint16_t> messages;
};

class OperandTyping : public OperandField {
protected:
    void runTable(uint16_t programKind, const std::vector<TypingCase>& cases) {
        for (const TypingCase& c : cases) {
            SCOPED_TRACE(std::string(c.mnemonic) + ", shown " + c.shown);
            ProgramKind kind(programKind);
            applyOperandTables(programKind);
            BlockFixture block({}, kParameters);
            const Run r = run(block.context, c.mnemonic, "", c.keys + std::vector<plat::InputEvent>{kEsc});
            if (!c.shown.empty()) {
                EXPECT_EQ(r.shownBeforeLast.substr(0, c.shown.size()), c.shown);
            }
            if (c.cursor >= 0) {
                EXPECT_EQ(r.cursorBeforeLast, c.cursor);
            }
            EXPECT_EQ(r.messages, c.messages);
            EXPECT_EQ(r.result, 0);
        }
    }
};

TEST_F(OperandTyping, FailSafeProgram) {
    runTable(kFs, {
        // A shift has no area: the digit lands at position 3.
        {"RL", typed("5"), "   5______", 4, {}},
        // A digit behind a one-letter area moves to the number part.
        {"U", typed("E5"), "E  5______", 4, {}},
        // The separator pads the first field with zeros; the caret goes behind it.
        {"U", typed("E  5."), "E  05.____", 6, {}},
        // An indirect operand of "L"; KF may not be indirect.
        {"L", typed("A ("), "A (_______", 3, {}},
        {"L", typed("KF("), "KF________", 2, {msg::kIndirectNotPermitted}},
        // KM switches to its template of 16 digits.
        {"L", typed("KM"), "KM 00000000 00000000", 3, {}},
        // The field checks a unit only up to 95: 40 passes, 100 does not.
        {"U", typed("E  40.0"), "E  40.0___", -1, {}},
        {"U", typed("E  100"), "E  10_____", -1, {msg::kUnitOutOfRangeFs}},
        // A digit where the separator belongs.
        {"U", typed("E  057"), "", -1, {msg::kSeparatorExpected}},
        // A byte offset is judged when the operand is complete: 16 and 13
        // are both typed through.
        {"L", typed("EB 01.16"), "EB 01.16__", -1, {}},
        {"L", typed("EB 01.13"), "EB 01.13__", -1, {}},
        // Areas the group does not know or permit.
        {"U", typed("Q"), "__________", 0, {msg::kAreaUnknown}},
        {"U", typed("KF"), "K_________", 1, {msg::kAreaNotPermitted}},
        // A timer of FS is typed digit by digit; its range 64..127 is
        // judged when the operand is complete.
        {"L", typed("T  64"), "T  64_____", -1, {}},
        {"L", typed("T  130"), "T  130____", -1, {}},
        {"L", typed("KH 1G"), "KH 1______", -1, {msg::kKhHexDigits}},
        {"L", typed("KM2"), "", -1, {msg::kKmBinaryDigits}},
        {"L", typed("KF 1A"), "KF 1______", -1, {msg::kDigitsOnly}},
        {"U", typed("E  ."), "E  _______", -1, {msg::kNumberMustFollow}},
    });
}

TEST_F(OperandTyping, StandardProgram) {
    runTable(kSt, {
        {"RL", typed("7"), "   7______", 4, {}},
        {"U", typed("e  5."), "E  05.____", 6, {}},
        {"L", typed("KF("), "KF________", 2, {msg::kIndirectNotPermitted}},
        // Marker unit 70 in ST may be read but not written: that is judged
        // when the operand is complete, not while it is typed.
        {"U", typed("M  070.0"), "M  070.0__", -1, {}},
        {"=", typed("M  070"), "M  070____", -1, {}},
        {"U", typed("E  100"), "E  10_____", -1, {msg::kUnitOutOfRangeSt}},
        // Timers of ST start at 0; XW words have five digits.
        {"L", typed("T  10"), "T  10_____", -1, {}},
        {"L", typed("XW 16384"), "XW 16384__", -1, {}},
    });
}

// The ranges of the areas with a range check, written out by hand from the
// marker range table and the area tables.
struct RangeCase {
    const char* mnemonic;
    std::string keys;  // the operand as a user types it
    uint16_t message;  // 0: valid
};

// A marker range: its units, what FS and ST may do with it, and its forms:
// the largest bit number (-1: no bit form) with the message of one more,
// the byte offsets and the word offsets (none: no such form) with the
// message of an offset outside them.
struct MarkerRange {
    int first, last;
    bool fsRead, fsWrite, stRead, stWrite;
    int maxBit;
    uint16_t bitMessage;
    std::vector<int> byteOffsets, wordOffsets;
    int badWordOffset;
    uint16_t wordMessage;
};

const std::vector<int> kAnyByte = {0, 8, 16, 24};
const MarkerRange kMarkerRanges[] = {
    {0, 62, false, false, true, true, 31, msg::kBitNumberAbove31, kAnyByte, kAnyByte, 4, msg::kByteOffset0To24},
    {63, 63, false, false, true, true, 31, msg::kBitNumberAbove31, kAnyByte, {0, 8, 16}, 24, msg::kByteOffset0To16},
    {64, 98, true, true, true, false, 31, msg::kBitNumberAbove31, kAnyByte, kAnyByte, 4, msg::kByteOffset0To24},
    {99, 99, true, true, true, false, 31, msg::kBitNumberAbove31, kAnyByte, {0, 8, 16}, 24, msg::kByteOffset0To16},
    {100, 104, true, false, true, true, 31, msg::kBitNumberAbove31, kAnyByte, kAnyByte, 4, msg::kByteOffset0To24},
    {110, 110, true, false, true, false, 1, msg::kBitNumberAbove1, {}, {}, 0, 0},
    {111, 111, true, false, true, false, 3, msg::kBitNumberAbove3, {}, {}, 0, 0},
    {112, 113, true, false, true, false, 5, msg::kBitNumberAbove5, {}, {}, 0, 0},
    {114, 114, true, true, true, true, -1, 0, kAnyByte, {0, 16}, 8, msg::kByteOffset0Or16},
    {115, 116, true, false, true, false, 31, msg::kBitNumberAbove31, kAnyByte, {0, 16}, 8, msg::kByteOffset0Or16},
};

std::string unitText(const char* area, int unit, int second) {
    return std::string(area) + std::to_string(unit) + "." + std::to_string(second);
}

// The marker cases of a program kind: each range at its first and last
// unit, each form read and written, and a unit in no range.
std::vector<RangeCase> markerCases(bool fs) {
    std::vector<RangeCase> cases;
    for (const MarkerRange& r : kMarkerRanges) {
        const bool read = fs ? r.fsRead : r.stRead;
        const bool write = fs ? r.fsWrite : r.stWrite;
        // Written where only reading is allowed: 867; no access at all: 873.
        const uint16_t noRead = msg::kMarkerNotAccessible;
        const uint16_t noWrite = read ? msg::kMarkerNotWritable : msg::kMarkerNotAccessible;
        for (const int unit : std::set<int>{r.first, r.last}) {
            if (r.maxBit < 0) {
                cases.push_back({"U", unitText("M", unit, 0), msg::kMarkerNotAccessible});
            } else {
                cases.push_back({"U", unitText("M", unit, r.maxBit), read ? uint16_t{0} : noRead});
                cases.push_back({"=", unitText("M", unit, 0), write ? uint16_t{0} : noWrite});
                if (read) cases.push_back({"U", unitText("M", unit, r.maxBit + 1), r.bitMessage});
            }
            if (r.byteOffsets.empty()) {
                cases.push_back({"L", unitText("MB", unit, 0), msg::kMarkerNotAccessible});
            } else {
                cases.push_back({"L", unitText("MB", unit, r.byteOffsets.back()), read ? uint16_t{0} : noRead});
                cases.push_back({"T", unitText("MB", unit, 0), write ? uint16_t{0} : noWrite});
                if (read) cases.push_back({"L", unitText("MB", unit, 4), msg::kByteOffset0To24});
            }
            if (r.wordOffsets.empty()) {
                cases.push_back({"L", unitText("MW", unit, 0), msg::kMarkerNotAccessible});
            } else {
                cases.push_back({"L", unitText("MW", unit, r.wordOffsets.back()), read ? uint16_t{0} : noRead});
                cases.push_back({"T", unitText("MW", unit, 0), write ? uint16_t{0} : noWrite});
                if (read) cases.push_back({"L", unitText("MW", unit, r.badWordOffset), r.wordMessage});
            }
        }
    }
    const uint16_t noRange = fs ? msg::kMarkerUnitNoRangeFs : msg::kMarkerUnitNoRangeSt;
    for (const int unit : {105, 109, 117}) cases.push_back({"U", unitText("M", unit, 0), noRange});
    return cases;
}

// Inputs, outputs, peripheral bytes and words, timers, counters, data
// words and XW words of a program kind.
std::vector<RangeCase> areaCases(bool fs) {
    const uint16_t unit = fs ? msg::kUnitOutOfRangeFs : msg::kUnitOutOfRangeSt;
    std::vector<RangeCase> cases = {
        {"U", "E0.0", 0},
        {"U", "E95.31", 0},
        {"U", "E96.0", unit},
        {"U", "E5.32", msg::kBitNumberAbove31},
        {"=", "A95.0", 0},
        {"=", "A96.0", unit},
        {"L", "EB95.24", 0},
        {"L", "EB5.12", msg::kByteOffset0To24},
        {"L", "AW94.24", 0},
        {"L", "EW95.16", 0},
        {"L", "EW95.24", msg::kByteOffset0To16},
        {"L", "PB5.24", 0},
        {"L", "PB96.0", unit},
        {"L", "PW5.16", 0},
        {"L", "T127", 0},
        {"L", "Z127", 0},
        {"L", "DW0", 0},
        {"L", "DW1023", 0},
        {"L", "DL1024", msg::kDataWordRange},
        {"L", "DR1024", msg::kDataWordRange},
    };
    if (fs) {
        const uint16_t timer = msg::kTimerCounterOutOfRangeFs;
        cases.insert(cases.end(), {
            {"L", "PW5.08", msg::kByteOffset0Or16},
            {"L", "T64", 0},
            {"L", "T63", timer},
            {"L", "T128", timer},
            {"U", "Z64", 0},
            {"U", "Z10", timer},
            {"L", "XW767", 0},
            {"L", "XW768", msg::kXwOutOfRangeFs},
        });
    } else {
        const uint16_t timer = msg::kTimerCounterOutOfRangeSt;
        cases.insert(cases.end(), {
            {"L", "PW5.08", 0},
            {"L", "PW95.24", msg::kByteOffset0To16},
            {"L", "T0", 0},
            {"L", "T128", timer},
            {"U", "Z0", 0},
            {"U", "Z200", timer},
            {"L", "XW16383", 0},
            {"L", "XW16384", msg::kXwOutOfRangeSt},
        });
    }
    return cases;
}

// Each valid operand can be typed key by key (in overwrite and insert
// mode) and is taken with Enter; each invalid one is typed whole and
// refused with its message when it is complete, not before.
TEST_F(OperandField, RangesAreJudgedWhenTheOperandIsComplete) {
    for (const uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        BlockFixture block({}, kParameters);
        std::vector<RangeCase> cases = markerCases(programKind == kFs);
        const std::vector<RangeCase> areas = areaCases(programKind == kFs);
        cases.insert(cases.end(), areas.begin(), areas.end());
        for (const RangeCase& c : cases) {
            // Insert mode moves a digit typed behind a one-letter area on
            // to the number part in a way of its own.
            const bool oneLetterArea = c.keys.size() > 1 && c.keys[1] >= '0' && c.keys[1] <= '9';
            for (const uint16_t insert : {0, 1}) {
                if (insert == 1 && (c.message != 0 || !oneLetterArea)) continue;
                SCOPED_TRACE(std::string(programKind == kFs ? "FS " : "ST ") + c.mnemonic + " " + c.keys +
                             (insert ? " (insert mode)" : ""));
                g_insertMode = insert;
                const std::vector<plat::InputEvent> keys =
                    typed(c.keys) + std::vector{kEnter} + (c.message != 0 ? std::vector{kEsc} : std::vector<plat::InputEvent>{});
                const Run r = run(block.context, c.mnemonic, "", keys);
                if (c.message == 0) {
                    EXPECT_EQ(r.result, 1);
                    EXPECT_EQ(r.messages, std::set<uint16_t>{});
                    continue;
                }
                EXPECT_EQ(r.result, 0);
                // Nothing is refused while the operand is typed; Enter shows
                // the message.
                const size_t enterWait = c.keys.size();
                ASSERT_EQ(waitScreens.size(), enterWait + 2);
                EXPECT_EQ(messagesIn({waitScreens.begin(), waitScreens.begin() + static_cast<long>(enterWait) + 1}),
                          std::set<uint16_t>{});
                EXPECT_EQ(messagesIn({waitScreens.back()}), std::set<uint16_t>{c.message});
            }
        }
        g_insertMode = 0;
    }
}

// In insert mode a character typed behind a one-letter area moves on with
// the rest of the text to position 3, where the number starts; what stands
// there then decides.  A second area letter stays where it is.
TEST_F(OperandField, InsertModeMovesTheTypedTextToThePositionOfTheNumber) {
    struct Case {
        const char* mnemonic;
        std::string start;
        std::vector<plat::InputEvent> keys;
        std::string shown;
        int16_t cursor;
        std::set<uint16_t> messages;
    };
    const std::vector<Case> cases = {
        {"U", "", typed("E5"), "E  5______", 4, {}},
        {"U", "", typed("M64.0"), "M  064.0__", 8, {}},
        {"L", "", typed("EB"), "EB________", 2, {}},
        {"U", "", typed("EX"), "E_________", 1, {msg::kKeyNotPermitted}},
        {"U", "", typed("E("), "E_________", 1, {msg::kAreaUnknown}},
        // The old operand moves right with the typed digit.
        {"U", "E  05.17", std::vector{kRight} + typed("3"), "E  3  05.1", 4, {}},
    };
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    BlockFixture block({}, kParameters);
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.start + "\" -> " + c.shown);
        g_insertMode = 1;
        const Run r = run(block.context, c.mnemonic, c.start, c.keys + std::vector{kEsc});
        g_insertMode = 0;
        EXPECT_EQ(r.shownBeforeLast.substr(0, c.shown.size()), c.shown);
        EXPECT_EQ(r.cursorBeforeLast, c.cursor);
        EXPECT_EQ(r.messages, c.messages);
    }
}

// "=" typed over an old operand starts a label of its own: nothing of the
// old operand stays behind the typed name.
TEST_F(OperandField, EqualsSignOverAnOldOperandStartsAFreshLabel) {
    for (uint16_t programKind : {kFs, kSt}) {
        SCOPED_TRACE(programKind);
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        BlockFixture block({}, kParameters);
        const Run r = run(block.context, "SPB", "E  01.02", typed("=LOOP") + std::vector{kEsc});
        EXPECT_EQ(r.shownBeforeLast.substr(0, 17), " = LOOP__________");
        EXPECT_EQ(r.messages, std::set<uint16_t>{});
    }
}

TEST_F(OperandField, LeavesByItsResults) {
    struct Case {
        uint16_t programKind;
        const char* mnemonic;
        std::string start;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        std::string text;
        std::set<uint16_t> messages;
    };
    const std::vector<Case> cases = {
        {kFs, "U", "", typed("E  05.17") + std::vector{kEnter}, 1, "E  05.17", {}},
        // The display form of FS is taken in the field form (one digit more).
        {kFs, "U", "E  5.17", {kEnter}, 1, "E  05.17", {}},
        {kFs, "U", "E  5.17", {kDown}, 4, "E  05.17", {}},
        {kFs, "U", "E  5.17", {kUp}, 5, "E  05.17", {}},
        // An incomplete operand is refused on Enter.
        {kFs, "U", "", typed("E  05") + std::vector{kEnter, kEsc}, 0, "", {msg::kOperandIncomplete}},
        // "." into an empty field and behind an open bracket.
        {kFs, "U", "", typed("."), 6, "", {}},
        {kFs, "L", "", typed("A (."), 7, "A (", {}},
        // Right at the end of a valid text leaves after the full check;
        // mode 5 refuses it.
        {kFs, "U", "", typed("E  1.1") + std::vector{kRight}, 3, "E  01.1", {}},
        {kFs, "U", "E  01.1", {kEnd, kRight, kEsc}, 0, "E  01.1", {msg::kNotBehindText}},
        // Left on the first position.
        {kFs, "U", "E  01.1", {kLeft}, 2, "E  01.1", {}},
        // An indirect operand gets its ")" and two digits.
        {kFs, "U", "", typed("E (114.0") + std::vector{kEnter}, 1, "E (114.00)", {}},
        {kFs, "U", "", typed("E (113.0") + std::vector{kEnter, kEsc}, 0, "", {msg::kIndirectAddressMw114}},
        // Block parameters: " =" switches to the parameter template.
        {kFs, "U", "", typed("=BIT") + std::vector{kEnter}, 1, " = BIT", {}},
                // Esc gives back the text the template was switched with.
        {kFs, "U", "", typed("=XX") + std::vector{kEnter, kEsc}, 0, " = ", {msg::kParameterNotDeclared}},
        {kFs, "U", "", typed("=W1") + std::vector{kEnter, kEsc}, 0, " = ", {msg::kParameterTypeNotPermitted}},
        // Operands of "I" may be empty.
        {kSt, "I", "", {kEnter}, 1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mnemonic) + " \"" + c.start + "\" -> " + c.text);
        ProgramKind kind(c.programKind);
        applyOperandTables(c.programKind);
        BlockFixture block({}, kParameters);
        const Run r = run(block.context, c.mnemonic, c.start, c.keys, c.start.empty() ? 1 : 5);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.messages, c.messages);
    }
}

TEST_F(OperandField, ModeZeroOnlyShowsTheField) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    BlockFixture block({}, {});
    char text[kOperandTextSize] = "E  5.17";
    int16_t caret = 0;
    win_setCursor(window, kFieldColumn, kFieldRow);
    EXPECT_EQ(editOperandField(window, 0, 0, caret, text, block.context, groupOf("U"), "U"), 0);
    EXPECT_EQ(console.rowText(kFieldRow).substr(kFieldColumn, 10), "E  05.17\xB1\xB1");
}

// The full check of a finished text: valid, or the message and the caret
// of the fault.
TEST_F(OperandField, FullCheckGivesTheMessageAndTheCaret) {
    struct Case {
        uint16_t programKind;
        const char* mnemonic;
        std::string text;
        uint16_t message;  // 0 valid
        int16_t caret;     // of the fault, or the kind when valid
        std::string after = "";  // the text after a valid check ("" unchanged)
    };
    const std::vector<Case> cases = {
        {kFs, "U", "E  05.17", 0, 7},
        {kSt, "U", "E  05.17", 0, 7},
        {kFs, "U", "E  5.17", msg::kSeparatorExpected, 5},
        {kFs, "U", "E  100.0", msg::kUnitOutOfRangeFs, 3},
        {kFs, "U", "E  01.32", msg::kBitNumberAbove31, 6},
        {kFs, "L", "EB 01.3", msg::kByteOffset0To24, 6},
        {kFs, "U", "", msg::kAreaUnknown, 0},
        {kSt, "I", "", 0, 30},
        {kFs, "U", "E", msg::kAreaUnknown, 0},
        {kFs, "U", "EX 1", msg::kAreaUnknown, 0},
        {kFs, "U", "KF 5", msg::kAreaNotPermitted, 0},
        {kFs, "U", "E ", msg::kOperandIncomplete, 2},
        {kFs, "U", "E  05.", msg::kOperandIncomplete, 6},
        {kFs, "U", "E  05", msg::kOperandIncomplete, 3},
        {kFs, "L", "KF(5", msg::kIndirectNotPermitted, 2},
        {kFs, "L", "KF 40000", msg::kKfOutOfRange, 3},
        {kFs, "L", "KF -5", 0, 13},
        {kFs, "L", "KF 12A", msg::kDigitsOnly, 5},
        {kFs, "L", "KH 12G", msg::kKhHexDigits, 5},
        {kFs, "L", "KH 12345", msg::kKhTooLong, 7},
        {kFs, "L", "KM 0102", msg::kKmBinaryDigits, 6},
        {kFs, "L", "KC A", msg::kKcTwoCharacters, 3},
        {kFs, "L", "KC AB", 0, 12},
        {kFs, "L", "T  10", msg::kTimerCounterOutOfRangeFs, 3},
        {kSt, "L", "T  10", 0, 24},
        {kFs, "L", "DW 1024", msg::kDataWordRange, 3},
        {kFs, "U", "E (114.0", 0, 37, "E (114.00)"},
        {kFs, "U", "E (113.00", msg::kIndirectAddressMw114, 3},
        {kSt, "U", "M  070.0", 0, 17},
        {kSt, "=", "M  070.0", msg::kMarkerNotWritable, 3},
        {kSt, "U", "M  105.0", msg::kMarkerUnitNoRangeSt, 3},
        {kFs, "RL", "   5", 0, 33},
        {kFs, "RL", "   16", msg::kShiftCountRange, 3},
        {kFs, "SPA", " =", msg::kOperandIncomplete, 2},
        {kFs, "SPA", " =    ", msg::kLabelEmpty, 3},
        {kFs, "SPA", " = NEXT  ", 0, 31, " = NEXT"},
        {kFs, "U", " = BIT", 0, 32},
        {kFs, "U", " = W1", msg::kParameterTypeNotPermitted, 3},
        {kFs, "U", " = NONE", msg::kParameterNotDeclared, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mnemonic) + " \"" + c.text + "\"");
        ProgramKind kind(c.programKind);
        applyOperandTables(c.programKind);
        BlockFixture block({}, kParameters);
        char text[kOperandTextSize] = {};
        std::strncpy(text, c.text.c_str(), kOperandTextSize - 1);
        int16_t found = -1;
        int16_t caret = -1;
        const uint16_t valid = checkOperandInput(&block.context, groupOf(c.mnemonic), found, text, c.mnemonic, caret, 1);
        EXPECT_EQ(valid, c.message == 0 ? 1 : 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        if (c.message == 0) {
            EXPECT_EQ(found, c.caret);
            EXPECT_EQ(std::string(text), c.after.empty() ? c.text : c.after);
        } else {
            EXPECT_EQ(caret, c.caret);
        }
        clearMessageLines();
    }
}

TEST(OperandFieldForm, DisplayFormComesBackInFieldFormAndPasses) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    const int16_t group = classifyMnemonic("U");
    Statement statement;
    lookupMnemonic(statement, "U");
    statement.operand = 5 * 32 + 17;
    encodeOperandArea(statement.code, group, "E", 0);
    std::string operand;
    formatOperand(&operand, statement, 7, group, nullptr);
    char text[kOperandTextSize] = {};
    std::snprintf(text, sizeof text, "E %s", operand.c_str());
    EXPECT_STREQ(text, "E  5.17");
    toOperandFieldForm(text, group);
    EXPECT_STREQ(text, "E  05.17");
    int16_t found = 0;
    int16_t caret = 0;
    EXPECT_EQ(checkOperandInput(nullptr, group, found, text, "U", caret, 0), 1);
    Statement parsed = statement;
    parsed.operand = 0;
    EXPECT_EQ(parseOperand(nullptr, parsed, text, found, group, 0), 1);
    EXPECT_EQ(parsed.operand, statement.operand);
}

TEST_F(OperandField, LongTextMayBeEmptyButNotBeginWithABlank) {
    ProgramKind kind(kFs);
    BlockFixture block({}, {});
    struct Case {
        std::vector<plat::InputEvent> keys;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{kEnter}, ""},
        {typed(" abc") + std::vector{kEnter}, "abc"},
        {typed("Pump 1   ") + std::vector{kEnter}, "Pump 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[kLongTextBufferSize] = {};
        feedKeys(c.keys);
        win_setCursor(window, kFieldColumn, kFieldRow);
        EXPECT_EQ(editLongText(window, 0, 1, text, block.context, 0), 1);
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_TRUE(allKeysTaken());
    }
}

TEST_F(OperandField, TagFieldEndsAtTheEndOfItsTextAndRefusesALeadingBlank) {
    ProgramKind kind(kFs);
    BlockFixture block({}, {});
    uint16_t sections[kSectionTableWords] = {};
    block.context.sectionTable = sections;
    struct Case {
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        std::string tag;
    };
    const std::vector<Case> cases = {
        {typed("PUMP  ") + std::vector{kRight}, 3, "PUMP"},
        {typed(" X") + std::vector{kEnter}, 1, "X"},
        {typed("A") + std::vector{kDown}, 4, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        char tag[kTagTextSize] = {};
        int16_t caret = 0;
        uint16_t entry = 0;
        feedKeys(c.keys);
        win_setCursor(window, kFieldColumn, kFieldRow);
        EXPECT_EQ(inputTagField(window, 0, 1, caret, tag, block.context, entry), c.result);
        EXPECT_EQ(std::string(tag), c.tag);
        EXPECT_EQ(entry, kNoEntry);
        EXPECT_TRUE(allKeysTaken());
    }
}

// A tag of the allocation table gives its entry; another tag, kNoEntry.
TEST_F(OperandField, TagFieldGivesTheEntryOfAKnownTag) {
    ProgramKind kind(kFs);
    testing_support::AllocationContext table;
    uint16_t position = 0;
    // U E 0.1 and = A 2.3: the inputs' section comes first.
    ASSERT_EQ(insertAllocationEntry(Statement{0x1020, 1}, "START", table.context, position, 0), 1);
    ASSERT_EQ(insertAllocationEntry(Statement{0x0830, 67}, "VALVE", table.context, position, 0), 1);
    struct Case {
        const char* tag;
        uint16_t entry;
    };
    for (const Case& c : {Case{"VALVE", 1}, Case{"START", 0}, Case{"STAR", kNoEntry}}) {
        SCOPED_TRACE(c.tag);
        char tag[kTagTextSize] = {};
        int16_t caret = 0;
        uint16_t entry = 77;
        feedKeys(typed(c.tag) + std::vector{kEnter});
        win_setCursor(window, kFieldColumn, kFieldRow);
        EXPECT_EQ(inputTagField(window, 0, 1, caret, tag, table.context, entry), 1);
        EXPECT_EQ(std::string(tag), c.tag);
        EXPECT_EQ(entry, c.entry);
        EXPECT_TRUE(allKeysTaken());
    }
}

}  // namespace
