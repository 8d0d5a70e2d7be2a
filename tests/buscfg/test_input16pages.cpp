// The pages of the 16-input test-pulse device, run through udevice_xxxx on
// the device form view: the A/B-allocation before the device is added, the
// test pulses with the A/B-allocation, the X3/X4 terminal blocks, their
// edits and questions, and what apply stores.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "busconfigurator.h"
#include "busmodel.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/devices.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/views.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

constexpr uint16_t kTwoChannels = 0x0305;
constexpr uint16_t kOneChannel = 0x0101;
// The DIO part of a device of kinds 1, 0x0101 and 0x0305 lies here.
constexpr uint16_t kDio = 16;

const std::string V = "\xB3";
const std::string kAdjacent = "Same test pulse used to test adajacent inputs.";
const std::string kTerminals = "X3/X4 terminal blocks configured incorrectly.";

// The allocation as the DIO part holds it; channel B is the complement of
// channel A.
struct Allocation {
    uint16_t channelA;
    std::array<uint16_t, 4> pulses;
    uint8_t terminals;
};

class InputPages : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        savedHelp_ = g_currentHelpNumber;
        b.pageView();
    }
    void TearDown() override {
        g_currentHelpNumber = savedHelp_;
        BusScreenFixture::TearDown();
    }

    BusConfigModel& model() { return b.model(); }
    DeviceCursor& cursor() { return b.cursor(); }
    BusView& form() { return b.view(kFormView); }
    uint16_t recordAt(uint16_t address) { return deviceTableEntry(address, model()); }
    uint16_t recordWord(uint16_t address, uint16_t word) { return model().word(recordAt(address) + 2u * word); }

    // A 16-input device of type 5 with the allocation in its DIO part, and
    // an extension of the given bytes behind its record.
    void inputDevice(uint16_t address, uint16_t kind, const Allocation& a, uint16_t extensionBytes = 0) {
        ASSERT_NE(insertDeviceRecord(0, 0xFF, deviceSource(address, kind, {}, extensionBytes), {}, model()), 0);
        const uint16_t at = recordAt(address);
        model().setWord(at + 2u * kRecordManufacturerWord, 1);
        model().setWord(at + 2u * kRecordTypeWord, 5);
        // An extension holds a table: an empty one to begin with.
        const uint16_t extension = at + recordWord(address, kRecordExtensionWord);
        for (uint16_t i = 2; i < extensionBytes; ++i) model().setByte(extension + i, 0);
        setAllocation(address, a);
    }
    void setAllocation(uint16_t address, const Allocation& a) {
        const uint16_t dio = recordAt(address) + kDio;
        model().setByte(dio + 9, a.terminals);
        model().setWord(dio + 10, a.channelA);
        model().setWord(dio + 12, static_cast<uint16_t>(~a.channelA));
        model().setWord(dio + 14, 0x4321);
        for (uint16_t n = 0; n < 4; ++n) model().setWord(dio + 16 + 2 * n, a.pulses[n]);
    }
    // Terminal byte, channels A and B, the carried word, T0..T3.
    std::vector<uint16_t> dioWords(uint16_t address) {
        const uint16_t dio = recordAt(address) + kDio;
        std::vector<uint16_t> out = {model().byte(dio + 9)};
        for (uint16_t at = 10; at < 24; at += 2) out.push_back(model().word(dio + at));
        return out;
    }
    // Selects under a new token, so that the device selected before is
    // written back first.
    void select(uint16_t addressWord) { selectDevice(++token_, addressWord, cursor(), model()); }

    std::vector<std::string> open(uint16_t page) { return b.openDevicePage(page); }
    std::vector<std::string> build() { return b.buildDevicePage(); }
    // The edit action at a line and column, after the cursor is placed;
    // `key` is the view's last key of an action "another key".
    uint16_t edit(int16_t line, int16_t column, uint16_t action, int16_t key = 0) {
        setViewCursor(line, column, form());
        udevice_xxxx(kPageCheckCursor, cursor());
        cursor().fieldAction = action;
        form().lastKey = key;
        return udevice_xxxx(kPageEdit, cursor());
    }
    static uint16_t digit(uint16_t d) { return static_cast<uint16_t>(kActionDigit | d << 4); }
    std::string title() {
        cursor().formPointer = nullptr;
        udevice_xxxx(0x10C, cursor());
        return cursor().formPointer == nullptr ? "" : static_cast<const char*>(cursor().formPointer);
    }
    // The page copy: channel A, channel B, T0..T3, the carried word, the
    // terminal byte.
    std::vector<uint16_t> copy() {
        std::vector<uint16_t> words;
        for (uint16_t i = 0; i < 8; ++i)
            words.push_back(static_cast<uint16_t>(cursor().textBuffer[kPageCopyOffset + 2 * i] |
                                                  cursor().textBuffer[kPageCopyOffset + 2 * i + 1] << 8));
        return words;
    }
    // The device as it is about to be added: a record of its identification
    // only, without a DIO part, at the address of the add-device views.
    void addingDevice(uint16_t address) {
        identification_.fill(0);
        identification_[0] = static_cast<uint8_t>(address);
        identification_[4] = 1;
        identification_[6] = 5;
        b.catalogue().addressWord = address;
        cursor().record = identification_;
        cursor().dioPart = {};
        cursor().address = 0;
        cursor().devicePage = 0;
    }

    BusModelBuilder b;

private:
    uint16_t token_ = 0;
    uint16_t savedHelp_ = 0;
    std::array<uint8_t, 24> identification_{};
};

// Rows of the pages, with the bar characters written out.
std::string row(const std::string& label, const std::string& left, const std::string& right) {
    return label + V + left + V + right + V;
}
std::string wideRow(const std::string& label, const std::string& a1, const std::string& a2, const std::string& b1,
                    const std::string& b2) {
    return label + V + a1 + V + a2 + V + V + b1 + V + b2 + V;
}

}  // namespace

// ---------------------------------------------------------------------------
// Page 0: the A/B-allocation before the device is added
// ---------------------------------------------------------------------------

TEST_F(InputPages, AllocationPageStartsWithEveryInputInChannelA) {
    addingDevice(45);
    EXPECT_EQ(udevice_xxxx(0, cursor()), 1) << "the page is to be answered first";
    const auto lines = open(0);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3], row("Section A       : ", "********", "********"));
    EXPECT_EQ(lines[4], row("Section B       : ", "        ", "        "));
    EXPECT_EQ(lines[6], "Device         :" + V + "       45.A      " + V + V + "      45.B       " + V);
    EXPECT_EQ(lines[11], wideRow("A/B-allocation :", "AAAAAAAA", "AAAAAAAA", "        ", "        "));
    EXPECT_EQ(title(), "A/B-allocation");
    EXPECT_EQ(g_currentHelpNumber, 4011);
    EXPECT_EQ(copy(), (std::vector<uint16_t>{0xFFFF, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(b.catalogue().changedWord, 0x80);

    // Inputs 8-15 to channel B: each is moved after the question.
    for (int16_t column = 9; column <= 16; ++column)
        EXPECT_EQ(questionsAnswered("Y", [&] { edit(5, column, kActionEnter); }).size(), 1u);
    EXPECT_EQ(build()[11], wideRow("A/B-allocation :", "AAAAAAAA", "        ", "        ", "BBBBBBBB"));
    EXPECT_EQ(udevice_xxxx(0, cursor()), 1) << "not applied yet";
    EXPECT_EQ(udevice_xxxx(11, cursor()), 0);
    EXPECT_EQ(b.catalogue().changedWord & 0x4F, 0x40);
    EXPECT_EQ(udevice_xxxx(0, cursor()), 0) << "answered";

    // Adding the device takes the page's allocation: two channels.
    b.device(45, 0x0001);
    model().setWord(recordAt(45) + 2u * kRecordTypeWord, 5);
    cursor().record = model().span(recordAt(45), 40);
    cursor().dioPart = cursor().record.subspan(kDio);
    EXPECT_EQ(udevice_xxxx(1, cursor()), 0);
    EXPECT_EQ(dioWords(45), (std::vector<uint16_t>{0xFF, 0x00FF, 0xFF00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(recordWord(45, kRecordKindWord), kTwoChannels);
}

// F10 on the allocation as offered answers the page: the device can be
// added with every input in channel A.
TEST_F(InputPages, AllocationPageAppliedUnchangedAnswersIt) {
    addingDevice(45);
    open(0);
    EXPECT_TRUE(questionsAnswered("", [&] { EXPECT_EQ(udevice_xxxx(11, cursor()), 0); }).empty());
    EXPECT_EQ(udevice_xxxx(0, cursor()), 0) << "answered";
    EXPECT_EQ(copy(), (std::vector<uint16_t>{0xFFFF, 0, 0, 0, 0, 0, 0, 0xFF}));
}

TEST_F(InputPages, ChannelsByLetterTypedValueAndMark) {
    struct Case {
        const char* what;
        uint16_t action;
        int16_t key;
        const char* answers;  // to "Already configured. Change?"
        uint16_t channelA;    // input 3 starts in A
        uint16_t changed;
    };
    const uint16_t all = 0xFFFF;
    const uint16_t without3 = 0xFFF7;
    const Case cases[] = {
        {"H, yes", kActionOtherKey, 'H', "Y", without3, 0x04},
        {"h, no", kActionOtherKey, 'h', "N", all, 0},
        {"L, yes: back into A", kActionOtherKey, 'L', "Y", all, 0x04},
        {"another letter", kActionOtherKey, 'X', "", all, 0},
        {"typed B, yes", digit(0xB), 0, "Y", without3, 0x04},
        {"typed A, no", digit(0xA), 0, "N", all, 0},
        {"Enter on section B, yes", kActionEnter, 0, "Y", without3, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addingDevice(45);
        open(0);
        const int16_t line = c.action == kActionEnter ? 5 : 4;
        clearMessageLines();
        const auto questions = questionsAnswered(c.answers, [&] { EXPECT_EQ(edit(line, 4, c.action, c.key), 0x200); });
        ASSERT_EQ(questions.size(), std::string(c.answers).size());
        if (!questions.empty()) {
            EXPECT_EQ(questions[0].find("Already configured. Change? (Y/N)"), 0u) << questions[0];
        }
        EXPECT_EQ(copy()[0], c.channelA);
        EXPECT_EQ(copy()[1], static_cast<uint16_t>(all & ~c.channelA));
        EXPECT_EQ(b.catalogue().changedWord, 0x80 | c.changed);
        EXPECT_EQ(lastMessageNumber(), 0);
    }
    // A value that is neither a test pulse nor a channel, and a test pulse
    // before the device is added, are refused.
    for (uint16_t value : {uint16_t{0x4}, uint16_t{0xC}, uint16_t{0}, uint16_t{3}}) {
        SCOPED_TRACE(value);
        open(0);
        clearMessageLines();
        edit(4, 1, digit(value));
        EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
        EXPECT_EQ(copy()[0], 0xFFFF);
        EXPECT_EQ(b.catalogue().changedWord, 0x80);
    }
}

// ---------------------------------------------------------------------------
// Pages 12 and 73: the test pulses and the A/B-allocation
// ---------------------------------------------------------------------------

TEST_F(InputPages, PulseRowsAndTheWideRowsOfBothChannels) {
    // A 0-5, B 6-15; T0 on 0, 2, 4, T1 on 1, 3, 5, T2 on 6, 8, 10, T3 on
    // 13 and 15.
    inputDevice(40, kTwoChannels, {0x003F, {0x0015, 0x002A, 0x0540, 0xA000}, 0x00});
    select(40);
    setViewCursor(7, 11, form());
    cursor().devicePage = 12;
    b.catalogue().changedWord = 0;
    const auto lines = build();
    const std::string dash = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
    const std::vector<std::string> expected = {
        "                  " + V + "        " + V + "  1     " + V,
        "Input terminals : " + V + "01234567" + V + "89012345" + V,
        dash + dash + "\xC4\xC4\xC5" + dash + "\xC5" + dash + V,
        row("Section A       : ", "******  ", "        "),
        row("Section B       : ", "      **", "********"),
        dash + dash + "\xC4\xC4\xC5" + dash + "\xC5\xC4\xC4\xC4\xC4[10]" + V,
        row("Test pulse  T0  : ", "* * *  .", " . .. . "),
        row("Test pulse  T1  : ", " * * * .", " . .. . "),
        row("Test pulse  T2  : ", "      *.", "*.*.. . "),
        row("Test pulse  T3  : ", "       .", " . ..*.*"),
        dash + dash + "\xC2" + dash + dash + "\xC4\xC2\xC2" + dash + dash + "\xC4\xBF",
        "Device         :" + V + "       40.A      " + V + V + "      40.B       " + V,
        dash + dash + "\xC5" + dash + "\xC2" + dash + "\xC5\xC5" + dash + "\xC2" + dash + V,
        "                " + V + "        " + V + "  1     " + V + V + "1   2   " + V + "2     3 " + V,
        "Inputs         :" + V + "01234567" + V + "89012345" + V + V + "67890123" + V + "45678901" + V,
        dash + dash + "\xC5" + dash + "\xC5" + dash + "\xC5\xC5" + dash + "\xC5" + dash + V,
        // Channel A's view, then channel B's: nothing lands on a frame.
        wideRow("A/B-allocation :", "AAAAAA  ", "        ", "      BB", "BBBBBBBB"),
        wideRow("T0-3           :", "010101  ", "        ", "      2.", "2.2..3.3"),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(title(), "Test pulses / A/B-allocation");
    EXPECT_EQ(g_currentHelpNumber, 4012);

    // An input of no channel (a table read from the controller) shows '-'.
    model().setWord(recordAt(40) + kDio + 12, 0x7FC0);
    const auto partial = open(73);
    EXPECT_EQ(partial[3], row("Section A       : ", "******  ", "       -"));
    EXPECT_EQ(partial[6], row("Test pulse  T0  : ", "* * *  .", " . .. .-"));
    EXPECT_EQ(partial[16], wideRow("A/B-allocation :", "AAAAAA  ", "       -", "      BB", "BBBBBBB-"));
    EXPECT_EQ(title(), "Test pulses / A/B-allocation");
}

TEST_F(InputPages, TestPulsesTypedAndMarked) {
    struct Case {
        const char* what;
        int16_t line;        // 7 T0 .. 10 T3
        int16_t column;      // input + 1
        uint16_t action;
        const char* answers;
        uint16_t message;    // of the message line, 0 none
        std::array<uint16_t, 4> pulses;
        uint16_t changed;
    };
    // T0 on input 0, T1 on input 7, nothing on 15 (no channel).
    const std::array<uint16_t, 4> start = {0x0001, 0x0080, 0, 0};
    const Case cases[] = {
        {"typed 2 on a free input", 7, 4, digit(2), "", 0, {0x0001, 0x0080, 0x0008, 0}, 0x04},
        {"typed 0 next to input 0", 7, 2, digit(0), "", msg::kPageLine, start, 0},
        {"typed 1 on input 8, next to 7", 7, 9, digit(1), "", msg::kPageLine, start, 0},
        {"typed 1 on input 6, next to 7", 7, 7, digit(1), "", msg::kPageLine, start, 0},
        {"typed 2 on input 0, yes", 9, 1, digit(2), "Y", 0, {0, 0x0080, 0x0001, 0}, 0x04},
        {"typed 2 on input 0, no", 9, 1, digit(2), "N", 0, start, 0},
        {"typed 0 on input 7, yes", 7, 8, digit(0), "Y", 0, {0x0081, 0, 0, 0}, 0x04},
        {"typed 3 on an input without channel", 7, 16, digit(3), "", msg::kFieldInputRefused, start, 0},
        {"Enter on T3 row, free input", 10, 11, kActionEnter, "", 0, {0x0001, 0x0080, 0, 0x0400}, 0x01},
        {"Enter on T0 row next to input 0", 7, 2, kActionEnter, "", msg::kPageLine, start, 0},
        {"Enter on T1 row at 8, next to 7", 8, 9, kActionEnter, "", msg::kPageLine, start, 0},
        {"Enter on T2 row where T0 tests, yes", 9, 1, kActionEnter, "Y", 0, {0, 0x0080, 0x0001, 0}, 0x01},
        {"Enter on T0 row on the free input 5", 7, 6, kActionEnter, "", 0, {0x0021, 0x0080, 0, 0}, 0x01},
        {"Enter on T0 row on input without channel", 7, 16, kActionEnter, "", msg::kFieldInputRefused, start, 0},
        {"Del on T1 row at 7", 8, 8, kActionDelete, "", 0, {0x0001, 0, 0, 0}, 0x02},
        {"Del on T1 row where it does not test", 8, 1, kActionDelete, "", msg::kFieldInputRefused, start, 0},
        {"Del on section A", 4, 1, kActionDelete, "", msg::kFieldInputRefused, start, 0},
        {"Del on section B", 5, 10, kActionDelete, "", msg::kFieldInputRefused, start, 0},
    };
    inputDevice(40, kOneChannel, {0xFFFF, start, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setAllocation(40, {0xFFFF, start, 0});
        // Input 15 belongs to no channel.
        model().setWord(recordAt(40) + kDio + 10, 0x7FFF);
        model().setWord(recordAt(40) + kDio + 12, 0);
        select(40);
        open(12);
        clearMessageLines();
        const auto questions = questionsAnswered(c.answers, [&] { EXPECT_EQ(edit(c.line, c.column, c.action), 0x200); });
        EXPECT_EQ(questions.size(), std::string(c.answers).size());
        for (const std::string& q : questions) {
            EXPECT_EQ(q.find("Already configured. Change?"), 0u) << q;
        }
        EXPECT_EQ(lastMessageNumber(), c.message);
        if (c.message == msg::kPageLine) {
            EXPECT_EQ(messageLine().find(kAdjacent), 0u) << messageLine();
        }
        const auto words = copy();
        EXPECT_EQ((std::array<uint16_t, 4>{words[2], words[3], words[4], words[5]}), c.pulses);
        EXPECT_EQ(b.catalogue().changedWord, 0x80 | c.changed);
    }
}

TEST_F(InputPages, CursorStaysOnTheEditableRowsAndPlaces) {
    inputDevice(40, kOneChannel, {0xFFFF, {}, 0xFF});
    select(40);
    b.catalogue().addressWord = 40;
    struct Case {
        uint16_t page;
        int16_t line, column;
        uint16_t result;
        int16_t toLine, toColumn;
        uint16_t cell;  // the highlight: 1 << 8 | the mark's text column + 2
    };
    const Case cases[] = {
        {0, 1, 1, 0, 4, 1, 0x100 | 21},       // above the rows: Section A
        {0, 12, 40, 0, 5, 16, 0x100 | 37},    // below them: Section B, its last input
        {12, 4, 9, 0, 4, 9, 0x100 | 30},      // input 8: behind the frame
        {12, 6, 3, 1, 6, 3, 0},               // the input-number line is skipped
        {12, 10, 20, 0, 10, 16, 0x100 | 37},
        {12, 18, 1, 0, 10, 1, 0x100 | 21},    // the wide rows show only
        {73, 8, 0, 0, 8, 1, 0x100 | 21},
        {74, 5, 8, 0, 5, 8, 0x100 | 48},      // X4:T3
        {74, 5, 12, 0, 5, 8, 0x100 | 48},
        {74, 2, 2, 0, 5, 2, 0x100 | 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " line " << c.line << " column " << c.column);
        open(c.page);
        form().markedCell = 0;
        setViewCursor(c.line, c.column, form());
        EXPECT_EQ(udevice_xxxx(kPageCheckCursor, cursor()), c.result);
        int16_t column = 0;
        EXPECT_EQ(getViewCursor(&column, form()), c.toLine);
        EXPECT_EQ(column, c.toColumn);
        if (c.result == 0) {
            EXPECT_EQ(form().markedCell, c.cell);
        }
    }
    // The input number under the cursor stands in the brackets.
    open(12);
    setViewCursor(9, 14, form());
    EXPECT_EQ(build()[5].substr(build()[5].find('[')), "[13]" + V);
}

// ---------------------------------------------------------------------------
// Page 74: the X3/X4 terminal blocks
// ---------------------------------------------------------------------------

TEST_F(InputPages, TerminalRowMarksAndUnmarks) {
    inputDevice(40, kOneChannel, {0xFFFF, {0x0001, 0, 0, 0}, 0xEE});
    select(40);
    auto lines = open(74);
    ASSERT_EQ(lines.size(), 16u);
    const std::string assignment = "Assignment           :" + V;
    auto terminals = [&](const std::string& x3, const std::string& x4) {
        std::string out = assignment;
        for (char c : x3) out += std::string(1, c) + " " + V;
        out += " " + V;
        for (char c : x4) out += std::string(1, c) + " " + V;
        return out;
    };
    EXPECT_EQ(lines[4], terminals("*...", "*..."));
    EXPECT_EQ(lines[15], wideRow("T0-3           :", "0.......", "........", "        ", "        "));
    EXPECT_EQ(title(), "X3,X4  terminal blocks");
    EXPECT_EQ(g_currentHelpNumber, 4015);

    edit(5, 3, kActionEnter);    // X3:T2 a test-pulse terminal
    edit(5, 5, kActionDelete);   // X4:T0 a 24 VDC terminal
    EXPECT_EQ(build()[4], terminals("*.*.", "...."));
    EXPECT_EQ(copy()[7], 0xFA);
    EXPECT_EQ(b.catalogue().changedWord, 0x80 | 0x01 | 0x02);
    // A digit is no input of the terminal row.
    clearMessageLines();
    edit(5, 2, digit(1));
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    EXPECT_EQ(udevice_xxxx(11, cursor()), 0);
    EXPECT_EQ(dioWords(40)[0], 0xFA);
}

// ---------------------------------------------------------------------------
// Apply
// ---------------------------------------------------------------------------

TEST_F(InputPages, ApplyChecksAndAsksBeforeAnythingChanges) {
    // Channel A 1-15, channel B input 0: a device of two channels, its
    // second instance in group 5, its table stored in the record's
    // extension.  T1 tests the neighbours 3 and 4 (as read from a stored
    // table): a finding of the adjacency check.
    const Allocation before = {0xFFFE, {0x0001, 0x0018, 0, 0}, 0xCC};
    inputDevice(40, kTwoChannels, before, 200);
    b.group(5, {40 | kSecondSide, 33});
    select(40);
    setAllocation(40, before);
    ASSERT_EQ(udevice_xxxx(6, cursor()), 5);
    const uint8_t* table = cursor().textBuffer.data() + kObjectTableOffset;
    const uint16_t extension = recordAt(40) + recordWord(40, kRecordExtensionWord);
    for (size_t i = 0; i < static_cast<size_t>(table[0] | table[1] << 8); ++i) model().setByte(extension + i, table[i]);
    select(40);
    const auto dioBefore = dioWords(40);
    const uint16_t extensionWord = recordWord(40, kRecordExtensionWord);
    ASSERT_NE(extensionWord, 0);

    // Input 0 into channel A: the device keeps one channel only.
    open(73);
    ASSERT_EQ(questionsAnswered("Y", [&] { edit(4, 1, kActionEnter); }).size(), 1u);
    ASSERT_EQ(copy()[0], 0xFFFF);

    // No: nothing of the device changes, and the page stays.
    uint16_t result = 0;
    auto questions = questionsAnswered("N", [&] { result = udevice_xxxx(11, cursor()); });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].find(kAdjacent + "Save anyway? (Y/N)"), 0u) << questions[0];
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dioWords(40), dioBefore);
    EXPECT_EQ(recordWord(40, kRecordKindWord), kTwoChannels);
    EXPECT_EQ(recordWord(40, kRecordExtensionWord), extensionWord);
    EXPECT_EQ(groupMembers(5, model()), (std::vector<uint16_t>{40 | kSecondSide, 33}));

    // Esc as well.
    feedKeys({keys::kEsc});
    EXPECT_EQ(udevice_xxxx(11, cursor()), 2);
    feedKeys({});
    EXPECT_EQ(dioWords(40), dioBefore);
    EXPECT_EQ(recordWord(40, kRecordExtensionWord), extensionWord);

    // Yes: stored, the extension dropped, one channel, out of its group.
    questions = questionsAnswered("Y", [&] { result = udevice_xxxx(11, cursor()); });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dioWords(40), (std::vector<uint16_t>{0xCC, 0xFFFF, 0, 0x4321, 0x0001, 0x0018, 0, 0}));
    EXPECT_EQ(recordWord(40, kRecordKindWord), kOneChannel);
    EXPECT_EQ(recordWord(40, kRecordExtensionWord), 0);
    EXPECT_EQ(groupMembers(5, model()), std::vector<uint16_t>{33});
    EXPECT_EQ(cursor().channel, 0);
    EXPECT_NE(b.session().pendingViewMask & 1u, 0) << "the device list is drawn again";
    // The page reads back what was stored.
    select(40);
    EXPECT_EQ(open(73)[16], wideRow("A/B-allocation :", "AAAAAAAA", "AAAAAAAA", "        ", "        "));
    EXPECT_EQ(udevice_xxxx(11, cursor()), 3) << "nothing changed";
}

TEST_F(InputPages, EachPageAppliesItsOwnChecks) {
    // T2 tests the neighbours 5 and 6 (a finding of the adjacency check),
    // and both its terminals are 24 VDC terminals (a finding of the
    // terminal check).
    const Allocation faulty = {0xFFFF, {0x0001, 0, 0x0060, 0}, 0xEE};
    struct Case {
        uint16_t page;
        int16_t line, column;
        uint16_t action;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {12, 7, 9, kActionEnter, {kAdjacent}},                // T0 marks input 8
        {74, 5, 2, kActionDelete, {kTerminals}},              // X3:T1 stays 24 VDC
        {73, 7, 9, kActionEnter, {kAdjacent, kTerminals}},
    };
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        inputDevice(address, kOneChannel, faulty);
        select(address);
        open(c.page);
        edit(c.line, c.column, c.action);
        ASSERT_NE(b.catalogue().changedWord & 0x07, 0);
        uint16_t result = 0xFFFF;
        const auto questions =
            questionsAnswered(std::string(c.findings.size(), 'Y'), [&] { result = udevice_xxxx(11, cursor()); });
        ASSERT_EQ(questions.size(), c.findings.size());
        for (size_t i = 0; i < questions.size(); ++i)
            EXPECT_EQ(questions[i].find(c.findings[i] + "Save anyway?"), 0u) << questions[i];
        EXPECT_EQ(result, 0);
        EXPECT_EQ(dioWords(address)[4], 0x0001 | (c.page == 74 ? 0 : 0x0100)) << "stored";
        ++address;
    }
    // Without a finding nothing is asked.
    inputDevice(50, kOneChannel, {0xFFFF, {0x0001, 0, 0, 0}, 0xCC});
    select(50);
    open(12);
    edit(8, 3, kActionEnter);
    EXPECT_TRUE(questionsAnswered("", [&] { EXPECT_EQ(udevice_xxxx(11, cursor()), 0); }).empty());
    EXPECT_EQ(dioWords(50)[5], 0x0004);
}

// ---------------------------------------------------------------------------
// Through the running configurator
// ---------------------------------------------------------------------------

namespace {

using namespace testing_support::keys;
using namespace testing_support::buskeys;

// A 16-input device at address 40, every input in channel A, T0 on input
// 0, every terminal a test-pulse terminal, in the project's configuration.
class InputPagesInTheConfigurator : public BusConfiguratorFixture {
protected:
    void SetUp() override {
        BusConfiguratorFixture::SetUp();
        BusModelBuilder bus;
        bus.typedDevice(40, kOneChannel, 5);
        const uint16_t dio = deviceTableEntry(40, bus.model()) + kDio;
        bus.model().setByte(dio + 9, 0x00);
        bus.model().setWord(dio + 10, 0xFFFF);
        bus.model().setWord(dio + 16, 0x0001);
        writeConfiguration(bus);
    }
    // Enter shows the device's table; its rows from "Group" on: Down to
    // "Test pulses", "A/B-allocation", "X3,X4 terminal blocks".
    static std::vector<plat::InputEvent> openRow(int downs) {
        std::vector<plat::InputEvent> keys = {kEnter};
        keys.insert(keys.end(), static_cast<size_t>(downs), kDown);
        keys.push_back(kEnter);
        return keys;
    }
    // From the device's table: F10 back to the list, F10 and Enter leave
    // and save.
    static std::vector<plat::InputEvent> leave() { return {function(10), function(10), kEnter}; }
    struct Wait {
        uint16_t view;
        uint16_t help;
        std::string messageLine;
        std::string screen;
    };
    std::vector<Wait> runNoting(const std::vector<plat::InputEvent>& keys) {
        std::vector<Wait> waits;
        run(keys, [&](int) { waits.push_back({session().currentView, g_currentHelpNumber, messageLine(), screen()}); });
        EXPECT_TRUE(allKeysTaken());
        return waits;
    }
};

TEST_F(InputPagesInTheConfigurator, TestPulsesTypedAppliedSavedAndShownAgain) {
    // "Test pulses": on input 3 the digit 2, on input 4 the digit 2 again
    // (refused: its neighbour 3 has T2), F10.
    std::vector<plat::InputEvent> keys = openRow(1);
    keys.insert(keys.end(), {kRight, kRight, kRight, keyEvent('2'), kRight, keyEvent('2'), function(10)});
    const auto waits = runNoting(keys + leave());
    ASSERT_GE(waits.size(), 10u);
    EXPECT_EQ(waits[3].view, kFormView);
    EXPECT_EQ(waits[3].help, 4012);
    EXPECT_NE(waits[3].screen.find("Test pulses / A/B-allocation"), std::string::npos);
    EXPECT_EQ(waits[9].messageLine, kAdjacent);
    EXPECT_NE(waits[9].screen.find("Test pulse  T2  : " + V + " ..*...." + V), std::string::npos);
    EXPECT_EQ(waits[10].view, kPropertiesView) << "F10 applied the page";
    EXPECT_NE(waits[10].screen.find("T0:0  T2:3"), std::string::npos);

    // Entered again, the page shows what was saved.
    const auto again = runNoting(openRow(1) + std::vector<plat::InputEvent>{kEsc} + leave());
    ASSERT_GE(again.size(), 4u);
    EXPECT_EQ(again[3].view, kFormView);
    EXPECT_NE(again[3].screen.find("Test pulse  T2  : " + V + " ..*...." + V), std::string::npos);
    EXPECT_NE(again[3].screen.find("Test pulse  T0  : " + V + "*.. ...." + V), std::string::npos);
}

TEST_F(InputPagesInTheConfigurator, AFindingAsksBeforeTheTerminalsAreStored) {
    // "X3,X4 terminal blocks": Del on X3:T0 and X4:T0 leaves T0 without a
    // test-pulse terminal; F10 asks: N stays on the page, then F10 and Y
    // store.
    std::vector<plat::InputEvent> keys = openRow(3);
    keys.insert(keys.end(), {kDel, kRight, kRight, kRight, kRight, kDel, function(10), kNo, kEnter, function(10),
                             kEnter});
    const auto waits = runNoting(keys + leave());
    std::vector<size_t> asked;
    for (size_t i = 0; i < waits.size(); ++i)
        if (waits[i].messageLine.find(kTerminals + "Save anyway? (Y/N)") == 0) asked.push_back(i);
    ASSERT_GE(asked.size(), 3u);  // N is typed, then Enter; then Enter
    EXPECT_EQ(waits[asked[0]].help, 4015);
    EXPECT_EQ(waits[asked[1] + 1].view, kFormView) << "N: the page stays";
    EXPECT_EQ(waits[asked.back() + 1].view, kPropertiesView) << "Y: stored";
    EXPECT_NE(waits[asked.back() + 1].screen.find("X3:T1,2,3, X4:T1,2,"), std::string::npos);

    const auto again = runNoting(openRow(3) + std::vector<plat::InputEvent>{kEsc} + leave());
    ASSERT_GE(again.size(), 6u);
    EXPECT_NE(again[5].screen.find("Assignment           :" + V + ". " + V + "* " + V), std::string::npos);
}

}  // namespace

namespace {

// Adding a 16-input device: its A/B-allocation page opens before it is
// added; H moves input 8 into channel B (after the question), and the
// device is added with both channels.
TEST_F(InputPagesInTheConfigurator, TheAllocationPageDecidesTheChannelsOfANewDevice) {
    std::vector<plat::InputEvent> keys = {function(7)};
    keys = keys + typed("s") + typed("41") + std::vector{function(10), kTab, kUp, kUp, kUp, kUp, kDown, function(10)};
    const auto page = keys.size();
    keys.insert(keys.end(), 8, kRight);
    keys = keys + std::vector{keyEvent('h', 35), kYes, kEnter, function(10), function(10), kEsc, kYes, kEnter};
    const auto waits = runNoting(keys);
    ASSERT_GT(waits.size(), page);
    EXPECT_EQ(waits[page].view, kFormView);
    EXPECT_EQ(waits[page].help, 4011);
    EXPECT_TRUE(std::any_of(waits.begin(), waits.end(), [](const Wait& w) {
        return w.messageLine.find("Already configured. Change? (Y/N)") == 0;
    }));

    const std::string bytes = readFile(projectFile(kWorkingImageName));
    BusModelBuilder b;
    parseBusConfigImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), b.model(),
                        &b.session());
    const uint16_t at = deviceTableEntry(41, b.model());
    ASSERT_NE(at, 0);
    EXPECT_EQ(b.model().word(at + 2u * kRecordTypeWord), 5);
    EXPECT_EQ(b.model().word(at + kDio + 10), 0xFEFF) << "channel A";
    EXPECT_EQ(b.model().word(at + kDio + 12), 0x0100) << "channel B";
    EXPECT_EQ(b.model().word(at + 2u * kRecordKindWord) & 0x0F00, 0x0300) << "two sides";
}

}  // namespace
