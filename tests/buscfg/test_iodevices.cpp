// The 8-input/8-output and the 16-input test-pulse devices behind
// udevice_xxxx: initialisation, the masks derived into the cursor and
// stored back, descriptions, checks, the InputObjectTable and the table
// layouts; the address-list writer they use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "busmodel.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fields.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/views.h"
#include "ui/ui.h"
#include "testpaths.h"

using namespace testing_support;

namespace {

// The kind word of a device decides whether its second side can be selected as a channel of its
// own. Initialisation writes 0x0305 when both channels come to exist and 0x0101 otherwise, so the
// tests compare against this pair instead of reading the split byte alone.
constexpr uint16_t kTwoChannels = 0x0305;
constexpr uint16_t kOneChannel = 0x0101;
// The DIO part of an I/O device of kinds 1 and 0x0305 lies here.
constexpr uint16_t kDio = 16;

// Base fixture of the device tests. It reaches a device in two ways: through the bytes of its
// record in the model, and through the cursor that udevice_xxxx works on. The two agree only after
// a selection has loaded the cursor or written it back, so a test that changes one side has to
// select again before it looks at the other.
class SpecificDevices : public BusScreenFixture {
protected:
    BusConfigModel& model() { return b.model(); }
    DeviceCursor& cursor() { return b.cursor(); }
    // The record is looked up on every access and no offset is kept, so these helpers stay correct
    // even if adding another device moves the records.
    uint16_t recordAt(uint16_t address) { return deviceTableEntry(address, model()); }
    uint8_t dioByte(uint16_t address, uint16_t at) { return model().byte(recordAt(address) + kDio + at); }
    void setDioByte(uint16_t address, uint16_t at, uint8_t value) { model().setByte(recordAt(address) + kDio + at, value); }
    uint16_t dioWord(uint16_t address, uint16_t at) { return model().word(recordAt(address) + kDio + at); }
    void setDioWord(uint16_t address, uint16_t at, uint16_t value) { model().setWord(recordAt(address) + kDio + at, value); }
    // The kind is the second word of the record, two bytes from its start and outside the DIO
    // part, which is why kDio is not added here.
    uint16_t kindOf(uint16_t address) { return model().word(recordAt(address) + 2u); }
    // Selects under a new token, so that the device selected before is
    // written back first.
    DeviceCursor& select(uint16_t addressWord) {
        // The token is counted up before the call, so no two selections in a test share one, and
        // selecting the same address twice is a real store and reload. Several tests use this: the
        // first select loads the record into the cursor, the next writes the cursor back and loads
        // again.
        selectDevice(++token, addressWord, cursor(), model());
        return cursor();
    }
    // An 8-input/8-output device of a valid variant.
    void ioDevice(uint16_t address, uint16_t kind = 0x0001, uint16_t type = 1) {
        // The order matters, since the two bytes can be set only once the record exists. Byte 12
        // holds the variant, for which 2 is accepted and 0 or 3 would raise questions. Byte 24
        // holds the split, where 0xFF means that the inputs are not divided between two channels.
        b.typedDevice(address, kind, type);
        setDioByte(address, 12, 2);
        setDioByte(address, 24, 0xFF);
    }
    // The page of the device before it is added, as answered.
    void answerPage(uint16_t value) {
        b.catalogue().changedWord = 0x40;
        b.catalogue().pageValues[0] = value;
    }
    std::string text() {
        // The length comes from textLength and not from a terminating zero, because appended and
        // wrapped texts are measured by that field and a wrapped text starts with count and length
        // bytes.
        return std::string(reinterpret_cast<const char*>(b.cursor().textBuffer.data()), b.cursor().textLength);
    }
    // The check lines of operation 5 with 0x100, read back from the view.
    std::vector<std::string> checkLines(uint16_t& result) {
        // The content is zeroed and the text area reset to empty first, so that neither old
        // entries nor old text can pass for lines of this call. Offsets in the view are relative
        // to the text area, hence the fixed start that is added again when the lines are read.
        BusView& view = b.view(4);
        std::fill_n(view.content, 400, uint8_t{0});
        constexpr uint16_t area = 25000;
        model().setHeader(ModelWord::TextAreaOffset, area);
        model().setHeader(ModelWord::TextAreaUsed, 0);
        result = udevice_xxxx(0x105, cursor());
        std::vector<std::string> lines;
        // The high byte of the result is 2 plus 2 for each line, while a line takes four bytes of
        // the view and has its text offset in the last two. A high byte of 6 therefore means two
        // lines: w = 2 reads content bytes 6 and 7, and w = 4 reads bytes 10 and 11. With no lines
        // the high byte is 2 and the loop does not run.
        for (uint16_t w = 2; w < (result >> 8); w += 2) {
            const uint16_t offset = static_cast<uint16_t>(view.content[2 * w + 2] | view.content[2 * w + 3] << 8);
            lines.emplace_back(reinterpret_cast<const char*>(model().span(area + offset, 100).data()));
        }
        return lines;
    }

    BusModelBuilder b;
    uint16_t token = 0;
};

// The words are put together byte by byte, low byte first, so the source may lie at an odd
// address, as tables inside the text buffer can. The caller must know that count words are there;
// nothing is checked here.
std::vector<uint16_t> wordsAt(const void* at, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(at);
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The address-list writer
// ---------------------------------------------------------------------------

TEST_F(SpecificDevices, AddressListsOfBitsAndWords) {
    // 0x01A7 has bits 0, 1, 2, 5, 7 and 8 set, which gives "0-2,5,7-8": neighbours join into a run
    // and the return value is the nine characters without a terminator. On channel B the same mask
    // is numbered from 16, so bit 0 prints as 16 and bit 8 as 24.
    DeviceCursor& c = cursor();
    EXPECT_EQ(formatAddressList(kListEndText | kListKeepZero, 0x01A7, c), 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.textBuffer.data())), "0-2,5,7-8");
    c.cursorFlags |= kCursorChannelB;
    formatAddressList(kListEndText | kListKeepZero, 0x01A7, c);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.textBuffer.data())), "16-18,21,23-24");
    c.cursorFlags = 0;
    formatAddressList(kListEndText, 0, c);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.textBuffer.data())), "---");
    // Group words: a master (no access flag) is marked; from a list the
    // channel-B numbering does not apply.
    WordList groups(0, {0x1004, 3});
    // 0x1004 is group 4 with the access flag and 3 is a group without it, so 3 is sorted first and
    // gets the ".M". If the channel-B numbering did apply to lists, the text would start at 19.
    // The flag itself must still be set afterwards, because formatting may not change the state of
    // the cursor.
    c.cursorFlags |= kCursorChannelB;
    formatAddressList(kListEndText | kListFromList | kListGroupWords, 0, c, &groups.list());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.textBuffer.data())), "3.M,4");
    EXPECT_EQ(c.cursorFlags, kCursorChannelB);
    // Address words: the second side marked (and sorted by its side bit),
    // a run closed at the marked entry.
    WordList addresses(0, {33, 34, 35 | 0x200, 36, 37, 38});
    // 35 with 0x200 has the value 547, so it is sorted behind 38 and cannot close the gap between
    // 34 and 36. The mark at 36 ends the run there, which is why 36 stands alone and 37-38 starts
    // a new run although the three follow on from each other.
    formatAddressList(kListEndText | kListFromList | kListAddressWords | kListCloseAtMark, 36, c, &addresses.list());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.textBuffer.data())), "33-34,36,37-38,35.B");
    // Appended behind what is there.
    c.cursorFlags = 0;
    // Appending starts at textLength, so it has to be zero for the result to begin with the two
    // blanks of the separator. Bits 8 and 9 of 0x0300 then follow as "8-9".
    c.textLength = 0;
    appendSeparator(2, c);
    formatAddressList(kListAppend, 0x0300, c);
    EXPECT_EQ(text(), "  8-9");
    // Wrapped: a byte with the number of pair bytes, the (length, start
    // column) pairs, then the text; a line ends after its last "," within
    // its width.
    c.firstWrapWidth = 8;
    // 0x5555 gives the 18 characters "0,2,4,6,8,10,12,14". The first line may hold 8, which is
    // just "0,2,4,6,", and the remaining "8,10,12,14" fills the second width of 10 exactly. In
    // front stand the count byte 4 and two pairs, five bytes in all, so the call returns 5 + 18 =
    // 23.
    c.wrapWidth = 10;
    EXPECT_EQ(formatAddressList(kListWrap | kListKeepZero, 0x5555, c), 5 + 18);
    EXPECT_EQ(c.lineCount, 2);
    EXPECT_EQ(std::vector<uint8_t>(c.textBuffer.begin(), c.textBuffer.begin() + 5), (std::vector<uint8_t>{4, 8, 4, 10, 4}));
    EXPECT_EQ(text().substr(5), "0,2,4,6,8,10,12,14");
    // A text that fits stays as it is.
    c.lineCount = 0;
    // Bits 1 and 2 give three characters, less than the first width. No count byte or pairs are
    // written then, and lineCount stays 0, which is how a reader of the buffer can tell plain text
    // from wrapped text.
    EXPECT_EQ(formatAddressList(kListWrap, 0x0006, c), 3);
    EXPECT_EQ(text(), "1-2");
    EXPECT_EQ(c.lineCount, 0);
}

// ---------------------------------------------------------------------------
// The 8-input/8-output device
// ---------------------------------------------------------------------------

TEST_F(SpecificDevices, InitialisationAndChannelsBySplit) {
    // One row is an answer on the separation page and what initialisation must make of it. For a
    // split at n, channel A gets the inputs below n and channel B the rest: n = 3 gives 0x07 and
    // 0xF8, n = 0 gives 0 and 0xFF. The value 0x88 stands for no split, and a value without the
    // 0x40 bit in the changed word is ignored, as the first row shows with 0x03.
    struct Case {
        const char* what;
        uint16_t changed;
        uint16_t value;
        uint8_t split;
        uint16_t kind;
        uint16_t inputsA;
        uint16_t inputsB;
    };
    const Case cases[] = {
        {"page not answered", 0, 0x03, 0xFF, kOneChannel, 0xFF, 0},
        {"not split", 0x40, 0x88, 0xFF, kOneChannel, 0xFF, 0},
        {"split at 0", 0x40, 0x80, 0, kTwoChannels, 0, 0xFF},
        {"split at 3", 0x40, 0x03, 3, kTwoChannels, 0x07, 0xF8},
    };
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ioDevice(address);
        b.catalogue().changedWord = c.changed;
        b.catalogue().pageValues[0] = c.value;
        // Operation 1 works on the cursor, so the device has to be selected before it. The second
        // selection further down loads the masks again from the record, which proves that the
        // split was stored there and does not live in the cursor alone.
        select(address);
        EXPECT_EQ(udevice_xxxx(1, cursor()), 0);
        EXPECT_EQ(dioByte(address, 24), c.split);
        EXPECT_EQ(dioByte(address, 25), 0xFF);
        EXPECT_EQ(kindOf(address), c.kind);
        select(address);
        EXPECT_EQ(cursor().scratch[kScratchInputMask], c.inputsA);
        EXPECT_EQ(cursor().scratch[kScratchOutputMask], 0xFF);
        EXPECT_EQ(cursor().channel, 0);
        if (c.kind == kTwoChannels) {
            // The outputs do not follow the split: channel A has the full output mask in every
            // row, and channel B, where it exists, has none.
            select(address | kSecondSide);
            EXPECT_EQ(cursor().scratch[kScratchInputMask], c.inputsB);
            EXPECT_EQ(cursor().scratch[kScratchOutputMask], 0);
            EXPECT_EQ(cursor().channel, 1);
            EXPECT_NE(cursor().cursorFlags & kCursorChannelB, 0);
        }
        // Each row gets a device of its own, so a split or kind stored by one row cannot make the
        // next one pass.
        ++address;
    }
}

TEST_F(SpecificDevices, PointBytesReadAndStored) {
    ioDevice(40);
    // 0x13: an untested output whose input the older code 3 (T0) tests.
    setDioByte(40, 14, 0x13);
    select(40);
    // The older code 3 is loaded as code 8. The bit of the point goes into scratch[8], and bit 8
    // of the test sources is set. The write-back knows code 8 alone, so 0x13 returns as 0x18 with
    // the upper digit, the untested output, unchanged.
    EXPECT_EQ(cursor().scratch[kScratchUntestedOutputs] & 1, 1);
    EXPECT_EQ(cursor().scratch[8] & 1, 1);
    EXPECT_EQ(cursor().scratch[kScratchTestSources], 1 << 8);
    select(40);  // under a new token: the device is written back first
    EXPECT_EQ(dioByte(40, 14), 0x18);
    EXPECT_EQ(dioByte(40, 13), 0);

    // Every value of a point byte, on both channels of a split device,
    // reads and stores to a byte that stays as it is from then on.
    ioDevice(41, kTwoChannels);
    // A split at 4 gives both channels four inputs, so each pass over a side has points that
    // belong to the selected channel and points that do not.
    setDioByte(41, 24, 4);
    for (uint16_t side : {uint16_t{0}, kSecondSide}) {
        for (unsigned value = 0; value < 256; ++value) {
            SCOPED_TRACE(std::to_string(side) + " " + std::to_string(value));
            for (uint16_t n = 0; n < 8; ++n) setDioByte(41, 14 + n, static_cast<uint8_t>(value));
            // The second selection writes back what the first one loaded, so the bytes kept in
            // once have been through a load and a store. The next two selections repeat the round
            // and must change nothing. Equality with the value set is not demanded, because some
            // values are converted on the way, as 0x13 to 0x18.
            select(41 | side);
            select(41 | side);
            std::vector<uint8_t> once;
            for (uint16_t n = 0; n < 8; ++n) once.push_back(dioByte(41, 14 + n));
            select(41 | side);
            select(41 | side);
            for (uint16_t n = 0; n < 8; ++n) EXPECT_EQ(dioByte(41, 14 + n), once[n]) << n;
        }
    }

    // A first pole marked untested stays a first pole; a second pole too.
    select(40);
    // The masks overlap on purpose: 0xA1 marks points 0, 5 and 7 as untested, while 5 is also a
    // first pole and 7 a second pole. The pole wins when the byte is formed. The upper digit is 1
    // for untested, 2 for a tested output, 4 for a first and 5 for a second pole, and the lower
    // digit is 8 for T0 or 14 for no pulse. After the reload only point 0 is left in the untested
    // mask.
    cursor().scratch[kScratchFirstPoles] = 0x20;
    cursor().scratch[kScratchSecondPoles] = 0x80;
    cursor().scratch[kScratchUntestedOutputs] = 0xA1;
    select(40);
    EXPECT_EQ(dioByte(40, 14 + 5), 0x40 | 14);
    EXPECT_EQ(dioByte(40, 14 + 7), 0x50 | 14);
    EXPECT_EQ(dioByte(40, 14 + 0), 0x10 | 8);  // still tested by T0
    EXPECT_EQ(dioByte(40, 14 + 1), 0x20 | 14);
    EXPECT_EQ(cursor().scratch[kScratchFirstPoles], 0x20);
    EXPECT_EQ(cursor().scratch[kScratchSecondPoles], 0x80);
    EXPECT_EQ(cursor().scratch[kScratchUntestedOutputs], 0x01);
}

// Storing the cursor turns the mask of first poles into the two-pole word. The masks 0x20, 0x30,
// 0x32 and 0x33 have one to four bits and go with 0x90, 0xA0, 0xB0 and 0xC0. Three and four pairs
// are stored for types 0x11 and 0x101 but not for type 1. Type 0x101 with 0x10 leaves the word
// alone although one bit is set, so the bit count by itself does not decide.
TEST_F(SpecificDevices, TwoPoleConfigurationByType) {
    struct Case {
        uint16_t type;
        uint16_t firstPoles;
        uint16_t word;
    };
    // This start value is none of the words that can be stored, so a word left alone can be told
    // from one that was written, including a written 0.
    constexpr uint16_t kUnchanged = 0x1234;
    const Case cases[] = {{1, 0x00, 0}, {1, 0x20, 0x90}, {1, 0x30, 0xA0}, {1, 0x32, kUnchanged}, {1, 0x33, kUnchanged},
                          {0x102, 0x32, kUnchanged}, {0x11, 0x20, 0x90}, {0x11, 0x32, 0xB0}, {0x11, 0x33, 0xC0},
                          {0x101, 0x32, 0xB0}, {0x101, 0x33, 0xC0}, {0x101, 0x10, kUnchanged}};
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.firstPoles));
        ioDevice(address, 0x0001, c.type);
        setDioWord(address, 0, kUnchanged);
        select(address);
        cursor().scratch[kScratchFirstPoles] = c.firstPoles;
        // The part 0x400 of the request stores from the cursor into the record; without it the
        // mask set just above would not reach the DIO word.
        EXPECT_EQ(udevice_xxxx(0x402, cursor()), 0);
        EXPECT_EQ(dioWord(address, 0), c.word);
        ++address;
    }
}

TEST_F(SpecificDevices, WrongVariantIsReportedOfflineOnly) {
    struct Case {
        uint8_t variant;
        uint16_t sessionFlags;
        uint16_t request;
        size_t questions;
    };
    // The questions add up by the parts of the request: 0x200 raises two, 0x400 raises one, and
    // 0x602, which has both, raises three. Variants 2 and 4 raise none, and while the session is
    // online even variant 0 passes without a question.
    const Case cases[] = {{0, 0, 0x202, 2}, {0, 0, 0x402, 1}, {3, 0, 0x602, 3},
                          {0, kBusOnline, 0x602, 0}, {2, 0, 0x602, 0}, {4, 0, 0x602, 0}};
    ioDevice(40);
    select(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.request));
        setDioByte(40, 12, c.variant);
        b.session().flags = c.sessionFlags;
        // The variant and the session flags are changed behind the cursor without a new selection,
        // so a question can only come from the request itself.
        const auto lines = questionsDuring(4, [&] { udevice_xxxx(c.request, cursor()); });
        ASSERT_EQ(lines.size(), c.questions);
        for (const std::string& line : lines) EXPECT_NE(line.find("RX16_TYP"), std::string::npos) << line;
    }
}

TEST_F(SpecificDevices, TestPulseDescriptionOfEachChannel) {
    // Points 0, 1 and 5 tested by T0, 2, 6 and 7 by T1, 3 and 4 not tested.
    const uint8_t points[8] = {0x28, 0x28, 0x29, 0x2E, 0x2E, 0x28, 0x29, 0x29};
    struct Case {
        uint8_t split;
        uint16_t side;
        const char* before;
        const char* text;
    };
    // The point bytes are the same in each row and just the split and the side differ. With a
    // split at 3, channel A keeps points 0 to 2, and points 5, 6 and 7 appear on channel B as 21,
    // 22 and 23. With a split at 0, channel A has no inputs and nothing is written, not even a
    // pulse name. Existing text is kept and followed by two blanks.
    const Case cases[] = {{0xFF, 0, "", "T0:0-1,5  T1:2,6-7"},
                          {3, 0, "", "T0:0-1  T1:2"},
                          {3, kSecondSide, "", "T0:21  T1:22-23"},
                          {0, 0, "", ""},
                          {0xFF, 0, "X", "X  T0:0-1,5  T1:2,6-7"}};
    ioDevice(40, kTwoChannels);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setDioByte(40, 24, c.split);
        for (uint16_t n = 0; n < 8; ++n) setDioByte(40, 14 + n, points[n]);
        select(40 | c.side);
        // The text is copied without its terminating zero; textLength, set next, is what tells the
        // operation where to append.
        std::memcpy(cursor().textBuffer.data(), c.before, std::strlen(c.before));
        cursor().textLength = static_cast<uint16_t>(std::strlen(c.before));
        EXPECT_EQ(udevice_xxxx(4, cursor()), 0);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(cursor().cursorFlags & kCursorChannelB, c.side != 0 ? kCursorChannelB : 0);
    }
}

TEST_F(SpecificDevices, TableLayoutsOfTheEightPointDevice) {
    // Columns a to n: (width, heading, field).
    const std::vector<std::vector<uint16_t>> columns = {
        {8, 25, 4},      {8, 12, 15},     {8, 10, 10},     {8, 14, 16},     {8, 6, 0x102},
        {9, 8, 14},      {9, 9, 0x10C},   {9, 7, 13},      {9, 11, 0x10B},  {9, 16, 0x107},
        {8, 0x17D, 0x180}, {8, 0x17E, 0x181}, {8, 0x17F, 0x182}, {8, 134, 0x183}};
    struct Case {
        const char* what;
        uint8_t split;
        uint16_t side;
        std::string letters;
    };
    // The missing letters follow from what a channel has. Channel B has no outputs and loses h, i
    // and j; channel A with a split at 0 has no inputs and loses f and g. The kind word says two
    // channels in each row, so the unsplit row also shows that the split byte decides, not the
    // kind.
    const Case cases[] = {{"channel B", 3, kSecondSide, "abcdefgklmn"},
                          {"channel A split at 0", 0, 0, "abcdehijklmn"},
                          {"channel A split at 3", 3, 0, "abcdefghijklmn"},
                          {"not split", 0xFF, 0, "abcdefghijklmn"}};
    ioDevice(40, kTwoChannels);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setDioByte(40, 24, c.split);
        select(40 | c.side);
        EXPECT_EQ(udevice_xxxx(0x20C, cursor()), 0);
        EXPECT_EQ(cursor().formNumber, 4000);
        // A layout starts with three words, the number of columns first, then three words for each
        // column. The count is checked along with them, so a surplus column is noticed even though
        // the comparison reads no further than the expected words.
        std::vector<uint16_t> expected = {static_cast<uint16_t>(c.letters.size()), 4, 42};
        for (char letter : c.letters) {
            const auto& column = columns[static_cast<size_t>(letter - 'a')];
            expected.insert(expected.end(), column.begin(), column.end());
        }
        EXPECT_EQ(wordsAt(cursor().formPointer, expected.size()), expected);
    }
}

// The group state of a device from its two side words of the usage table
// (rebuilt from the groups that hold its sides), and the check of both
// specific devices that reports it.
TEST_F(SpecificDevices, GroupStateFromTheUsageTable) {
    struct Case {
        std::vector<uint16_t> firstSideGroups;
        std::vector<uint16_t> secondSideGroups;
        uint16_t state;
    };
    // A single group that holds the first side is the normal case and gives 0, like no group at
    // all. A single group that holds the second side gives 2, because these devices have no second
    // side defined. Two groups give 4 whichever side they hold.
    const Case cases[] = {{{}, {}, 0}, {{5}, {}, 0}, {{}, {3}, 2}, {{5, 6}, {}, 4}, {{}, {3, 6}, 4}};
    ioDevice(40);
    b.typedDevice(41, 0x0001, 5);
    for (const Case& c : cases) {
        for (uint16_t address : {40, 41}) {
            SCOPED_TRACE(testing::Message() << address << " in " << c.firstSideGroups.size() << " + "
                                            << c.secondSideGroups.size() << " groups");
            // The whole group table is emptied for each device, since entries left from the row
            // before would count as further allocations and turn a state 0 or 2 into 4.
            for (uint16_t group = 0; group < kGroupTableEntries; ++group) setGroupTableEntry(group, 0, model());
            for (uint16_t group : c.firstSideGroups) b.group(group, {address});
            for (uint16_t group : c.secondSideGroups) b.group(group, {static_cast<uint16_t>(kSecondSide | address)});
            select(address);
            EXPECT_EQ(deviceGroupState(cursor()), c.state);
            // The low digit of the check code is the group state; the bits above it are left for
            // the findings of the particular device, so they are masked off here.
            EXPECT_EQ(udevice_xxxx(5, cursor()) & 0x0F, c.state);
            uint16_t result = 0;
            const auto lines = checkLines(result);
            if (c.state == 0) {
                EXPECT_TRUE(lines.empty());
                EXPECT_EQ(result, 0x0200);
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0], c.state == 4 ? "Device allocated several times to I/O group."
                                                 : "Device in I/O group, but not defined.");
                // With a single line the high byte is 4 and the low byte is the length of that
                // line. The form number is one more than this length, which leaves room for the
                // terminating zero in the text area.
                EXPECT_EQ(result, 0x0400 | lines[0].size());
                EXPECT_EQ(cursor().formNumber, lines[0].size() + 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The 16-input test-pulse device
// ---------------------------------------------------------------------------

namespace {

// One way of dividing 16 inputs, with a bit for each input in channelA and in the four pulse
// masks. Channel B is not listed, as setAllocation derives it as the complement. In terminals the
// lower digit belongs to X3 and the upper one to X4, with bit n of a digit standing for pulse Tn
// at 24 V.
struct InputAllocation {
    const char* name;
    uint16_t channelA;
    std::array<uint16_t, 4> pulses;
    uint8_t terminals;
};

// Allocations whose tables are committed.
const InputAllocation kAllocations[] = {
    {"A 0-7, B 8-15", 0x00FF, {0x000F, 0x0F00, 0, 0}, 0xEE},
    {"A 0-5, B 6-15", 0x003F, {0x0015, 0x002A, 0x0540, 0xA000}, 0x00},
    {"all in A", 0xFFFF, {0, 0, 0, 0xAAAA}, 0x77},
    {"all in B", 0x0000, {0, 0, 0, 0}, 0xFF},
};

}  // namespace

// The pages of the 8-input/8-output device, run through udevice_xxxx on the
// device form view.
class EightPointPages : public SpecificDevices {
protected:
    // Building a page sets the global help number, which outlives the fixture. It is saved before
    // the page view is prepared and put back in TearDown, so tests that run later do not see the
    // number of a page.
    void SetUp() override {
        SpecificDevices::SetUp();
        savedHelp_ = g_currentHelpNumber;
        b.pageView();
    }
    void TearDown() override {
        g_currentHelpNumber = savedHelp_;
        SpecificDevices::TearDown();
    }
    BusView& form() { return b.view(kFormView); }
    std::vector<std::string> open(uint16_t page) { return b.openDevicePage(page); }
    std::vector<std::string> build() { return b.buildDevicePage(); }
    // The edit action at a line and column, after the cursor is placed.
    uint16_t edit(int16_t line, int16_t column, uint16_t action) {
        // Lines and columns count from 1, so on the test-pulse rows column 3 is input 2. The
        // cursor check runs first, as it does before a key is handled, and the action is set after
        // it so that it reaches the edit unchanged. The result is 0x200 for refused input too, so
        // a caller has to look at the message number or the page values to see what happened.
        setViewCursor(line, column, form());
        udevice_xxxx(kPageCheckCursor, cursor());
        cursor().fieldAction = action;
        return udevice_xxxx(kPageEdit, cursor());
    }
    // The digit travels in the second hex digit of the action word: 3 gives kActionDigit with 0x30
    // added.
    static uint16_t digit(uint16_t d) { return static_cast<uint16_t>(kActionDigit | d << 4); }
    std::string title() {
        // The pointer is also used for layouts and object lists, so it is cleared first; otherwise
        // a request that sets no title would return whatever the last operation left there.
        cursor().formPointer = nullptr;
        udevice_xxxx(0x10C, cursor());
        return cursor().formPointer == nullptr ? "" : static_cast<const char*>(cursor().formPointer);
    }

    uint16_t savedHelp_ = 0;
};

// The separation page runs through a fixed order: operation 0 returns 1 until the page has been
// edited and applied, operation 11 applies it, and operation 1 stores the answer in the new device
// and clears the changed word. Without that clearing, the next device would be added with the
// split of this one and never be asked for its own.
TEST_F(EightPointPages, SeparationIsAnsweredBeforeTheDeviceIsAdded) {
    struct Case {
        const char* what;
        uint16_t action;
        char shown;
        uint8_t split;
        uint16_t kind;
    };
    const Case cases[] = {{"digit 3", digit(3), '3', 3, kTwoChannels},
                          {"N", kActionOtherKey, 'N', 0xFF, kOneChannel}};
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ioDevice(address);
        select(address);
        cursor().devicePage = 0;
        b.catalogue().changedWord = 0;
        EXPECT_EQ(udevice_xxxx(0, cursor()), 1) << "the page must be answered first";
        EXPECT_EQ(build(), std::vector<std::string>{"1st input in group B ( n,0-7 ) : N   "});
        EXPECT_EQ(udevice_xxxx(0, cursor()), 1) << "a page shown is not yet answered";
        EXPECT_EQ(title(), "Separation option");
        EXPECT_EQ(g_currentHelpNumber, 4001);
        // For the digit row this key has no effect, since the action already carries the digit.
        // For the other row the action only says that some key was pressed, and the page takes the
        // letter from lastKey, accepting the small n and showing it as a capital.
        form().lastKey = 'n';
        EXPECT_EQ(edit(1, 4, c.action), 0x200);
        // The edit was made in column 4, so finding the cursor in column 1 shows that the page
        // moved it back to the start of its field.
        int16_t column = 0;
        EXPECT_EQ(getViewCursor(&column, form()), 1);
        EXPECT_EQ(column, 1);
        EXPECT_EQ(build()[0], std::string("1st input in group B ( n,0-7 ) : ") + c.shown + "   ");
        EXPECT_EQ(udevice_xxxx(11, cursor()), 0);
        EXPECT_EQ(udevice_xxxx(0, cursor()), 0) << "answered: the device can be added";
        // Adding the device takes the answer.
        EXPECT_EQ(udevice_xxxx(1, cursor()), 0);
        EXPECT_EQ(dioByte(address, 24), c.split);
        EXPECT_EQ(kindOf(address), c.kind);
        EXPECT_EQ(b.catalogue().changedWord, 0) << "the answer was this device's only";
        EXPECT_EQ(udevice_xxxx(0, cursor()), 1) << "the next device asks again";
        ++address;
    }
}

TEST_F(EightPointPages, TestPulsePagesBySplit) {
    // The frame character is added as a separate string because a hex escape takes in every hex
    // digit that follows it: written in one literal with "01234567", it would be read as a single
    // number that is too large.
    const std::string v = "\xB3";
    struct Case {
        const char* what;
        uint8_t split;
        uint16_t form;
        std::vector<std::string> lines;
    };
    // A star marks an input tested by the pulse of that row, a dot one that is free for it, and a
    // blank one that the other pulse has taken. Hence point 4 is blank in the T0 row and point 1
    // in the T1 row. Points of channel B are numbered from 16, with the tens in a line of their
    // own, and the split also selects one of three forms and help numbers.
    const Case cases[] = {
        {"not split", 0xFF, 4004,
         {"Device        : " + v + "   40   " + v, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4" + v,
          "Inputs        : " + v + "01234567" + v,
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4[04]" + v,
          "Test pulse T0 : " + v + ".*.. ..." + v, "Test pulse T1 : " + v + ". ..*..." + v}},
        {"split at 0", 0, 4005,
         {"Device        : " + v + "  40.B  " + v, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4" + v,
          "                " + v + "1   2   " + v, "Inputs        : " + v + "67890123" + v,
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4[20]" + v,
          "Test pulse T0 : " + v + ".*.. ..." + v, "Test pulse T1 : " + v + ". ..*..." + v}},
        {"split at 3", 3, 4003,
         {"Device        : " + v + "  40.A  " + v + v + "  40.B  " + v,
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4" + v,
          "                " + v + "        " + v + v + "1   2   " + v,
          "Inputs        : " + v + "012....." + v + v + "...90123" + v,
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC5\xC4\xC4\xC4\xC4[20]" + v,
          // Points 0-2 left, 3-7 right, nothing behind the closing frame.
          "Test pulse T0 : " + v + ".*.     " + v + v + "   . ..." + v,
          "Test pulse T1 : " + v + ". .     " + v + v + "   .*..." + v}},
    };
    ioDevice(40, kTwoChannels);
    // Point 1 tested by T0, point 4 by T1.
    for (uint16_t n = 0; n < 8; ++n) setDioByte(40, 14 + n, n == 1 ? 0x28 : n == 4 ? 0x29 : 0x2E);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setDioByte(40, 24, c.split);
        select(40);
        cursor().devicePage = 12;
        b.catalogue().changedWord = 0;
        // The cursor has to be placed before the page is built, because the number in brackets on
        // the second rule comes from it. Column 5 is point 4, shown as [04] without a split. In
        // both split rows the point belongs to channel B and is shown as [20].
        setViewCursor(6, 5, form());
        EXPECT_EQ(build(), c.lines);
        EXPECT_EQ(title(), "Test pulses");
        EXPECT_EQ(g_currentHelpNumber, c.form);
    }
}

// The form view of a page shows every line of the form below its empty
// line 0, and the window stays on the 80 columns and 25 lines.
TEST_F(EightPointPages, TheFormViewShowsTheWholePage) {
    struct Case {
        uint16_t page;
        uint8_t split;
        int16_t formLines;
    };
    // The line counts are those of the built pages: the test-pulse page has six lines without a
    // split and seven with one, since the line of tens is added.
    const Case cases[] = {{0, 0xFF, 1}, {7, 0xFF, 7}, {12, 0xFF, 6}, {12, 0, 7}, {12, 3, 7}};
    ioDevice(40, kTwoChannels);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " split " << int{c.split});
        setDioByte(40, 24, c.split);
        select(40);
        cursor().devicePage = c.page;
        b.catalogue().changedWord = 0;
        // The view is set up by hand here because the page is not opened through the helper;
        // prepareFormView gets nothing but the view and the session, so the catalogue has to be
        // reachable through the context.
        b.catalogue().session = &b.session();
        form().context = &b.catalogue();
        form().viewKind = kFormDeviceSpecific;
        form().contentRow = 1;
        form().cursor = 0;
        EXPECT_EQ(prepareFormView(form(), b.session()), c.formLines + 1);
        EXPECT_EQ(form().endLine, c.formLines + 1);
        EXPECT_EQ(form().rows, form().endLine) << "line 0 and every form line";
        // The low byte of the position is the column and the high byte the row. The height adds
        // the row where the content starts and one more line below the content, so a page of seven
        // lines needs more than its eight rows.
        EXPECT_LE((form().position & 0xFF) + form().width, 80);
        EXPECT_LE((form().position >> 8) + form().rows + form().contentRow + 1, 25);
    }
}

// The form view hands a page its cursor and function keys as another key
// after the cursor has moved: they mark nothing and refuse nothing; a
// letter marks.
TEST_F(EightPointPages, CursorKeysAreNoInputOnAPage) {
    struct Case {
        const char* what;
        int16_t key;
        uint16_t t0;
    };
    // Every row uses the same action and differs only in lastKey, so the page itself must tell a
    // cursor key from input. The letter comes last and marks input 2, value 0x04, which shows that
    // the position could be marked and that the zeros before it mean something.
    const Case cases[] = {{"Down", kKeyDown, 0}, {"Right", kKeyRight, 0}, {"PgDn", kKeyPgDn, 0},
                          {"Home", kKeyHome, 0},  {"F2", kKeyF2, 0},       {"a letter", 'x', 0x04}};
    ioDevice(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(40);
        open(12);
        clearMessageLines();
        form().lastKey = c.key;
        EXPECT_EQ(edit(5, 3, kActionOtherKey), 0x200);
        EXPECT_EQ(b.catalogue().pageValues[2], c.t0);
        EXPECT_EQ(lastMessageNumber(), 0);
        // Bit 0x80 is masked off because the test asks which field changed; the same bit appears
        // beside the field bits when marks are made on this page.
        EXPECT_EQ(b.catalogue().changedWord & 0x7F, c.t0 != 0 ? 0x01 : 0);
    }
}

// An input can be tested by one pulse at most. After T0 has taken input 2, marking it for T1 is
// refused, and so is unmarking an input that carries no mark in that row. Refusals change nothing,
// so the finished page shows the two accepted marks, input 2 on T0 and input 7 on T1.
TEST_F(EightPointPages, MarkingInputsOnTheTestPulseRows) {
    ioDevice(40);
    select(40);
    open(12);
    EXPECT_EQ(edit(5, 3, kActionEnter), 0x200);   // T0 marks input 2
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(edit(6, 3, kActionEnter), 0x200);   // T1 on the same input
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    clearMessageLines();
    EXPECT_EQ(edit(6, 1, kActionDelete), 0x200);  // nothing to unmark
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    clearMessageLines();
    EXPECT_EQ(edit(6, 8, kActionEnter), 0x200);
    EXPECT_EQ(b.catalogue().changedWord, 0x80 | 0x01 | 0x02);
    EXPECT_EQ(build()[4], "Test pulse T0 : \xB3..*.... \xB3");
    EXPECT_EQ(build()[5], "Test pulse T1 : \xB3.. ....*\xB3");
    // Apply stores, and the page reads the same values back.
    EXPECT_EQ(udevice_xxxx(11, cursor()), 0);
    EXPECT_EQ(dioByte(40, 14 + 2), 0x28);
    EXPECT_EQ(dioByte(40, 14 + 7), 0x29);
    EXPECT_EQ(dioByte(40, 14 + 0), 0x2E);
    select(40);
    const auto lines = open(12);
    EXPECT_EQ(lines[4], "Test pulse T0 : \xB3..*.... \xB3");
    EXPECT_EQ(lines[5], "Test pulse T1 : \xB3.. ....*\xB3");
    EXPECT_EQ(udevice_xxxx(11, cursor()), 3) << "nothing changed";
}

TEST_F(EightPointPages, TwoPoleDigitByType) {
    struct Case {
        uint16_t type;
        uint16_t digit;
        uint16_t message;
        uint16_t twoPoleWord;
        char shown;
    };
    // The digit is the number of pole pairs, and the word for a digit d above 0 is 0x80 plus 0x10
    // times d, so 3 gives 0xB0. Type 1 refuses 3, and the pair that was there stays on the page
    // and in the record. The changed bit is expected in each row, the refused one included, so it
    // does not prove that a digit was accepted.
    const Case cases[] = {{1, 3, msg::kFieldInputRefused, 0x90, '1'}, {17, 3, 0, 0xB0, '3'},
                          {17, 4, 0, 0xC0, '4'},  {258, 2, 0, 0xA0, '2'}, {1, 0, 0, 0, '0'}};
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " digit " << c.digit);
        ioDevice(address, 0x0001, c.type);
        // The word and the point bytes have to describe the same state: 0x90 is one pair, formed
        // by point 5 as first pole and point 7 as second pole.
        setDioWord(address, 0, 0x90);  // one pair to start from
        setDioByte(address, 14 + 5, 0x4E);
        setDioByte(address, 14 + 7, 0x5E);
        select(address);
        EXPECT_EQ(open(11)[6], "          2-pole outputs : \xB3   1    \xB3");
        clearMessageLines();
        edit(7, 1, digit(c.digit));
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(b.catalogue().changedWord & 0x04, 0x04);
        EXPECT_EQ(build()[6], std::string("          2-pole outputs : \xB3   ") + c.shown + "    \xB3");
        EXPECT_EQ(udevice_xxxx(11, cursor()), 0);
        EXPECT_EQ(dioWord(address, 0), c.twoPoleWord);
        ++address;
    }
}

// pageValues[1] holds the untested outputs as a mask, with point n at bit n and in column n + 1.
// Marking needs a confirmed question, while a pole or a point already marked is refused before
// anything is asked.
TEST_F(EightPointPages, UntestedOutputsAskFirstAndLeaveThePolesAlone) {
    const plat::InputEvent yes = keyEvent('Y', 21), no = keyEvent('N', 49);
    ioDevice(40, 0x0001, 17);
    setDioWord(40, 0, 0x90);  // points 5 and 7 are poles
    setDioByte(40, 14 + 5, 0x4E);
    setDioByte(40, 14 + 7, 0x5E);
    select(40);
    EXPECT_EQ(open(7)[4], "        Untested outputs : \xB3..... . \xB3");
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, form()), 5) << "the page opens on its field";

    // A pole: refused without a question.
    waitScreens.clear();
    // The recorded screens are emptied before the edit, so an empty list afterwards proves that no
    // window waited for a key.
    edit(5, 6, kActionEnter);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    EXPECT_TRUE(waitScreens.empty());
    clearMessageLines();
    // A free output: the Info window and its question; No keeps it tested.
    feedKeys({no, keyEvent(13, 28)});
    edit(5, 2, kActionEnter);
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_THAT(waitScreens[0], testing::HasSubstr(" Info "));
    EXPECT_THAT(waitScreens[0], testing::HasSubstr("untested output"));
    EXPECT_THAT(waitScreens[0], testing::HasSubstr("Mark this output as untested?"));
    EXPECT_EQ(b.catalogue().pageValues[1], 0);
    // Yes marks it.
    waitScreens.clear();
    feedKeys({yes, keyEvent(13, 28)});
    edit(5, 2, kActionEnter);
    EXPECT_EQ(b.catalogue().pageValues[1], 0x02);
    EXPECT_EQ(build()[4], "        Untested outputs : \xB3.*... . \xB3");
    // Marked again: refused.
    clearMessageLines();
    edit(5, 2, kActionEnter);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);

    // Point 4 marked untested, then made a pole by the 2-pole digit 2: the
    // page no longer shows it untested, and apply keeps it a plain pole.
    feedKeys({yes, keyEvent(13, 28)});
    edit(5, 5, kActionEnter);
    EXPECT_EQ(b.catalogue().pageValues[1], 0x12);
    // The page number is changed directly, not through open(), so the mark on point 4 is still
    // pending in the catalogue when the two-pole digit is typed on the other page. The digit 2
    // then makes points 4 and 5 first poles and 6 and 7 second poles, and the two fields compete
    // for point 4.
    cursor().devicePage = 11;
    edit(7, 1, digit(2));
    EXPECT_EQ(build()[4], "        Untested outputs : \xB3.*..    \xB3");
    EXPECT_EQ(udevice_xxxx(11, cursor()), 0);
    EXPECT_EQ(dioWord(40, 0), 0xA0);
    EXPECT_EQ(dioByte(40, 14 + 1) & 0x70, 0x10) << "untested";
    EXPECT_EQ(dioByte(40, 14 + 4) & 0x70, 0x40) << "first pole, as the page showed";
    EXPECT_EQ(dioByte(40, 14 + 6) & 0x70, 0x50) << "second pole";
    // Selecting again writes the cursor back and reloads it. Point 4 has gone from the untested
    // mask for good, leaving 0x02 for point 1, and the page reopens with the same view as before
    // applying.
    select(40);
    EXPECT_EQ(cursor().scratch[kScratchUntestedOutputs], 0x02);
    EXPECT_EQ(open(7)[4], "        Untested outputs : \xB3.*..    \xB3");
    // Unmark takes it away again.
    edit(5, 2, kActionDelete);
    EXPECT_EQ(b.catalogue().pageValues[1], 0);
    EXPECT_EQ(b.catalogue().changedWord & 0x02, 0x02);
}

class InputDevices : public SpecificDevices {
protected:
    // A 16-input device with an extension of the given bytes behind its
    // record.
    void inputDevice(uint16_t address, uint16_t kind, uint16_t extensionBytes = 0) {
        const auto source = deviceSource(address, kind, {}, extensionBytes);
        // A fatal assertion inside a helper ends the helper but not the test that called it. If
        // the insertion fails, the test runs on with a device that is not there, so the first
        // failure reported is the one to look at.
        ASSERT_NE(insertDeviceRecord(0, 0xFF, source, {}, model()), 0);
        const uint16_t at = recordAt(address);
        model().setWord(at + 2u * kRecordManufacturerWord, 1);
        model().setWord(at + 2u * kRecordTypeWord, 5);
        // An extension holds a table: an empty one to begin with.
        for (uint16_t i = 2; i < extensionBytes; ++i) model().setByte(extensionAt(address) + i, 0);
    }
    void setAllocation(uint16_t address, const InputAllocation& a) {
        setDioByte(address, 9, a.terminals);
        setDioWord(address, 10, a.channelA);
        // Channel B is always written as the complement, so an input can be in neither both
        // channels nor none. The word 0x4321 at 14 belongs to no channel or pulse and lets a test
        // see whether it is carried along.
        setDioWord(address, 12, static_cast<uint16_t>(~a.channelA));
        setDioWord(address, 14, 0x4321);
        for (uint16_t n = 0; n < 4; ++n) setDioWord(address, 16 + 2 * n, a.pulses[n]);
    }
    std::vector<uint16_t> dioWords(uint16_t address) {
        // The terminal byte comes first, then the seven words from 10 to 22. The byte at 9 is read
        // by itself because it shares no word with the others.
        std::vector<uint16_t> out = {dioByte(address, 9)};
        for (uint16_t at = 10; at < 24; at += 2) out.push_back(dioWord(address, at));
        return out;
    }
    // The table that operation 6 built: its length word gives its bytes.
    std::vector<uint8_t> table() {
        // The bytes are copied out, because the table lies in the text buffer of the cursor and
        // later operations and selections write there.
        const uint8_t* at = cursor().textBuffer.data() + kObjectTableOffset;
        return {at, at + (at[0] | at[1] << 8)};
    }
    // The extension of a record, where a stored table lies.
    uint16_t extensionAt(uint16_t address) {
        // The extension word counts in bytes from the start of the record, not from the start of
        // the model, so the record address is added.
        return static_cast<uint16_t>(recordAt(address) + model().word(recordAt(address) + 2u * kRecordExtensionWord));
    }
};

TEST_F(InputDevices, ObjectDeclarationsOfTheChannels) {
    struct Case {
        uint16_t channelA;
        std::vector<std::vector<uint8_t>> declarations;  // code, index, channel
    };
    // Inputs are declared in the largest pieces a channel owns completely: code 4 for eight, 3 for
    // four and 2 for one, larger pieces first. For 0x003F channel B has the whole upper byte,
    // channel A inputs 0 to 3 as a four, and 4 and 5 go to A and 6 and 7 to B singly. Channel B
    // indexes are moved up by 2, 4 or 16 according to the piece, so input 6 becomes 22.
    const Case cases[] = {
        {0x00FF, {{4, 0, 0}, {4, 3, 1}}},
        {0x003F, {{4, 3, 1}, {3, 0, 0}, {2, 4, 0}, {2, 5, 0}, {2, 22, 1}, {2, 23, 1}}},
        {0xF0F0, {{3, 1, 0}, {3, 3, 0}, {3, 4, 1}, {3, 6, 1}}},
        {0xFFFF, {{4, 0, 0}, {4, 1, 0}}},
    };
    inputDevice(40, kOneChannel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channelA);
        setAllocation(40, {"", c.channelA, {}, 0xFF});
        select(40);
        EXPECT_EQ(udevice_xxxx(6, cursor()), 5);
        const auto t = table();
        ASSERT_EQ(t[2], c.declarations.size());
        for (size_t i = 0; i < c.declarations.size(); ++i) {
            // The declarations start behind the length word and the count, and take six bytes
            // each. The three bytes that are the same for each one are checked separately, so the
            // expected rows hold just what depends on the allocation.
            const uint8_t* d = t.data() + 3 + 6 * i;
            EXPECT_EQ((std::vector<uint8_t>{d[1], d[2], d[5]}), c.declarations[i]) << i;
            EXPECT_EQ(d[0], 0);
            EXPECT_EQ(d[3], 0xFF);
            EXPECT_EQ(d[4], 0xFF);
        }
    }
}

// The tables of four allocations, committed after review, and read back
// from a record's extension into the same DIO part.
TEST_F(InputDevices, CommittedTablesReadBackIntoTheSameDioPart) {
    // Each allocation is turned into a table, the table is placed in the extension of the same
    // record, and a new selection has to rebuild the DIO part from it. The dump of the tables is
    // compared with the committed text at the end, so a change in the format is noticed even when
    // writing and reading still agree.
    std::ostringstream out;
    uint16_t address = 40;
    for (const InputAllocation& a : kAllocations) {
        SCOPED_TRACE(a.name);
        // Selected first: its extension holds no table yet.
        inputDevice(address, kOneChannel, 200);
        select(address);
        setAllocation(address, a);
        EXPECT_EQ(udevice_xxxx(6, cursor()), 5);
        const auto t = table();
        out << a.name << ":";
        for (size_t i = 0; i < t.size(); ++i) out << (i % 16 == 0 ? "\n   " : "") << ' ' << std::hex << std::uppercase
                                                  << std::setw(2) << std::setfill('0') << int(t[i]);
        out << std::dec << "\n";
        // The parameter block is what the generated data takes.
        const size_t parameter = 3 + 6u * t[2];
        EXPECT_EQ(cursor().formPointer, cursor().textBuffer.data() + kObjectTableOffset + parameter);
        EXPECT_EQ(cursor().formNumber, (t.size() - parameter) & ~size_t{1});

        const auto before = dioWords(address);
        ASSERT_LE(t.size(), 200u);
        for (size_t i = 0; i < t.size(); ++i) model().setByte(extensionAt(address) + i, t[i]);
        // The DIO part is overwritten with a filler, so that values equal to the old ones can only
        // come from the stored table. Bytes 14 and 15 keep their value, and the comparison
        // therefore does not ask the table to bring that word back.
        for (uint16_t at = 9; at < 24; ++at) setDioByte(address, at, at == 14 || at == 15 ? dioByte(address, at) : 0x5A);
        select(address);
        EXPECT_EQ(dioWords(address), before);
        ++address;
    }
    const std::string golden = std::string(ZLKVG_SOURCE_DIR) + "/tests/buscfg/golden/input_object_tables.txt";
    // With the variable set to 1 the golden file is replaced by the present output. The temporary
    // stream is closed at the end of its statement, so the read below sees the new file and the
    // comparison passes by itself. Run the test again without the variable and look at the
    // difference before committing it.
    if (const char* write = std::getenv("ZLKVG_WRITE_GOLDEN"); write != nullptr && std::string(write) == "1")
        std::ofstream(golden) << out.str();
    std::ifstream in(golden);
    EXPECT_EQ(out.str(), std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(InputDevices, DamagedStoredTablesLeaveTheDioPart) {
    // The table of the first allocation: 2 declarations, P at 15, the pulse
    // table at P+10, blocks at P+16 and P+30, the terminal part at P+44.
    inputDevice(40, kOneChannel, 200);
    select(40);
    setAllocation(40, kAllocations[0]);
    udevice_xxxx(6, cursor());
    const auto good = table();
    ASSERT_EQ(good.size(), 72u);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Each row changes one byte of a good table so that a length, count or offset points outside
    // it. Offsets count from P, and 72 - 15 = 57 bytes lie from there to the end, so 0x46, which
    // is 70, or 0x3E, which is 62, is too far. Setting the high length byte to 1 makes 328 bytes
    // out of 72, more than the extension of 200.
    const Case cases[] = {
        {"length beyond the extension", 1, 0x01},
        {"declarations beyond the length", 2, 11},
        {"pulse table beyond", 15 + 3, 0x46},
        {"pulse count beyond", 15 + 11, 30},
        {"block offset beyond", 15 + 13, 0x45},
        {"block length beyond", 15 + 17, 0x40},
        {"entry count beyond", 15 + 21, 30},
        {"entry offset beyond", 15 + 23, 0x44},
        {"terminal part beyond", 15 + 7, 0x3E},
        {"terminal byte beyond", 15 + 51, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good table is written back before each change, so a row has exactly one damaged byte
        // and its question cannot stem from the row before.
        for (size_t i = 0; i < good.size(); ++i) model().setByte(extensionAt(40) + i, good[i]);
        model().setByte(extensionAt(40) + c.at, c.value);
        // The DIO part gets another allocation than the one in the table, so that even a partly
        // read table would show as a difference. A damaged table has to be dropped as a whole,
        // with one question.
        setAllocation(40, kAllocations[1]);
        const auto before = dioWords(40);
        const auto lines = questionsDuring(1, [&] { select(40); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("udevice_xxxx (EXT)"), std::string::npos) << lines[0];
        EXPECT_EQ(dioWords(40), before);
    }
}

TEST_F(InputDevices, ChecksOfAdjacentInputsAndTerminals) {
    struct Case {
        const char* what;
        std::array<uint16_t, 4> pulses;
        uint8_t terminals;
        uint16_t code;
        std::vector<std::string> lines;
    };
    const std::string adjacent = "Same test pulse used to test adajacent inputs.";
    const std::string terminals = "X3/X4 terminal blocks configured incorrectly.";
    // Pulse n reports adjacent inputs with 0x10 shifted left by n, and wrong terminals with 0x100
    // shifted left by n. In the last row T2 tests inputs 0 and 1, giving 0x40, and both T2 and T3
    // are at 24 V on X3 and X4, giving 0x0C00. A terminal setting counts only when the pulse is
    // used and both blocks have it, so 0x01 and 0xEE pass with T0 alone. Inputs 7 and 8 are
    // adjacent although they lie in different bytes.
    const Case cases[] = {
        {"nothing", {0x0001, 0x0004, 0, 0}, 0x00, 0, {}},
        {"T1 on 7 and 8", {0, 0x0180, 0, 0}, 0x00, 0x20, {adjacent}},
        {"T0 with X3 and X4 T0 at 24 V", {0x0001, 0, 0, 0}, 0x11, 0x100, {terminals}},
        {"T0 with X3 T0 at 24 V only", {0x0001, 0, 0, 0}, 0x01, 0, {}},
        {"unused pulses at 24 V", {0x0001, 0, 0, 0}, 0xEE, 0, {}},
        {"both, T2 and T3", {0, 0, 0x0003, 0x8000}, 0xCC, 0x0C40, {adjacent, terminals}},
    };
    inputDevice(40, kOneChannel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setAllocation(40, {"", 0xFFFF, c.pulses, c.terminals});
        select(40);
        EXPECT_EQ(udevice_xxxx(5, cursor()), c.code);
        uint16_t result = 0;
        EXPECT_EQ(checkLines(result), c.lines);
        EXPECT_EQ(result >> 8, 2 + 2 * c.lines.size());
    }
    // With a group state (the device in two groups) the group line comes
    // first.
    b.group(5, {40}).group(7, {40});
    setAllocation(40, {"", 0xFFFF, {0, 0x0180, 0, 0}, 0});
    select(40);
    // The group state 4 and the T1 finding 0x20 share one code, which works because the state
    // keeps to the low digit.
    EXPECT_EQ(udevice_xxxx(5, cursor()), 0x24);
    uint16_t result = 0;
    EXPECT_EQ(checkLines(result), (std::vector<std::string>{"Device allocated several times to I/O group.", adjacent}));
}

TEST_F(InputDevices, InitialisationFromThePageAndTheCursorsChannel) {
    struct Case {
        const char* what;
        uint16_t changed;
        uint16_t pageA;
        uint16_t kind;
        uint16_t channel;
        uint16_t inputs;
    };
    // The kind becomes two-channel only if both channels have inputs. If channel A is empty, the
    // single channel is B: the cursor gets channel 1 and the full mask. Without an answer the page
    // value 0x0F0F is ignored, and everything goes to channel A with the terminal byte at 0xFF.
    const Case cases[] = {
        {"page not answered: all in A", 0, 0x0F0F, kOneChannel, 0, 0xFFFF},
        {"A 0-7", 0x40, 0x00FF, kTwoChannels, 0, 0x00FF},
        {"empty channel A", 0x40, 0x0000, kOneChannel, 1, 0xFFFF},
        {"all in A", 0x40, 0xFFFF, kOneChannel, 0, 0xFFFF},
    };
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inputDevice(address, 0x0001);
        select(address);
        b.catalogue().changedWord = c.changed;
        // The page copy holds channel A, channel B, the four pulse masks, one more word and the
        // terminal byte. The second word, 0x1111, is deliberately not the complement of the first:
        // the stored channel B must still be the complement, so it is derived and not copied.
        const uint16_t copy[8] = {c.pageA, 0x1111, 0x0001, 0x0002, 0x0004, 0x0008, 0x7777, 0x00AB};
        for (uint16_t i = 0; i < 8; ++i) {
            cursor().textBuffer[kPageCopyOffset + 2 * i] = static_cast<uint8_t>(copy[i]);
            cursor().textBuffer[kPageCopyOffset + 2 * i + 1] = static_cast<uint8_t>(copy[i] >> 8);
        }
        EXPECT_EQ(udevice_xxxx(1, cursor()), 0);
        EXPECT_EQ(kindOf(address), c.kind);
        EXPECT_EQ(cursor().channel, c.channel);
        EXPECT_EQ(cursor().scratch[kScratchInputMask], c.inputs);
        EXPECT_EQ(cursor().scratch[kScratchOutputMask], 0);
        EXPECT_EQ(dioWord(address, 12), static_cast<uint16_t>(~dioWord(address, 10)));
        if (c.changed != 0) {
            EXPECT_EQ(dioWord(address, 10), c.pageA);
            EXPECT_EQ(dioWord(address, 16), 0x0001);
            EXPECT_EQ(dioWord(address, 22), 0x0008);
            EXPECT_EQ(dioWord(address, 14), 0x7777);
            EXPECT_EQ(dioByte(address, 9), 0xAB);
        } else {
            EXPECT_EQ(dioByte(address, 9), 0xFF);
        }
        ++address;
    }
    // The second instance of a device with both channels takes channel B;
    // loading fills the page copy from the DIO part.
    inputDevice(50, kTwoChannels);
    setAllocation(50, kAllocations[0]);
    select(50 | kSecondSide);
    EXPECT_EQ(cursor().channel, 1);
    EXPECT_EQ(cursor().scratch[kScratchInputMask], 0xFF00);
    EXPECT_EQ(wordsAt(cursor().textBuffer.data() + kPageCopyOffset, 8),
              (std::vector<uint16_t>{0x00FF, 0xFF00, 0x000F, 0x0F00, 0, 0, 0x4321, 0xEE}));
}

TEST_F(InputDevices, DescriptionAndObjectListsByChannel) {
    // A 0-5, B 6-15; T0 on 0, 2, 4, T1 on 1, 3, 5, T2 on 6, 8, 10, T3 on
    // 13 and 15.
    inputDevice(40, kTwoChannels);
    setAllocation(40, kAllocations[1]);
    struct Case {
        uint16_t side;
        const char* text;
        std::vector<uint16_t> objects;
    };
    // The first word of an object list is its length in words, itself included, followed by a zero
    // and pairs of code and index: three objects give 2 + 6 = 8. The objects are those of the
    // declarations, limited to the channel selected. In the text, inputs of channel B count from
    // 16, so input 6 prints as 22 and input 15 as 31.
    const Case cases[] = {
        {0, "T0:0,2,4  T1:1,3,5", {8, 0, 3, 0, 2, 4, 2, 5}},
        {kSecondSide, "T2:22,24,26  T3:29,31", {8, 0, 4, 3, 2, 22, 2, 23}},
    };
    // The list is filled with 0xEE so that a word the operation did not write shows up in the
    // comparison instead of passing as a zero.
    std::vector<uint8_t> list(kObjectListBytes, 0xEE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        select(40 | c.side);
        cursor().textLength = 0;
        EXPECT_EQ(udevice_xxxx(4, cursor()), 0);
        EXPECT_EQ(text(), c.text);
        cursor().formPointer = list.data();
        EXPECT_EQ(udevice_xxxx(7, cursor()), 5);
        EXPECT_EQ(wordsAt(list.data(), c.objects.size()), c.objects);
    }
    // One device with both channels' inputs (kind 0x0101, class 0x11)
    // lists both.
    inputDevice(41, kOneChannel);
    setAllocation(41, kAllocations[0]);
    select(41);
    cursor().formPointer = list.data();
    EXPECT_EQ(udevice_xxxx(7, cursor()), 5);
    EXPECT_EQ(wordsAt(list.data(), 6), (std::vector<uint16_t>{6, 0, 4, 0, 4, 3}));
    // The text keeps to the channel of the cursor even where the object list has both: T1 tests
    // inputs 8 to 11, which belong to channel B, and so does not appear.
    cursor().textLength = 0;
    udevice_xxxx(4, cursor());
    EXPECT_EQ(text(), "T0:0-3");
}

TEST_F(InputDevices, TableLayout) {
    inputDevice(40, kOneChannel);
    select(40);
    EXPECT_EQ(udevice_xxxx(0x20C, cursor()), 0);
    EXPECT_EQ(cursor().formNumber, 4000);
    // Compared with the eight-point layout, the output columns h, i and j are missing, as on a
    // channel without outputs. In their place stand two columns of this device with fields 0x149
    // and 0x14A, which makes 13 columns and 3 + 39 words.
    EXPECT_EQ(wordsAt(cursor().formPointer, 3 + 3 * 13),
              (std::vector<uint16_t>{13, 4, 42, 8, 25, 4, 8, 12, 15, 8, 10, 10, 8, 14, 16, 8, 6, 0x102, 9, 8, 14,
                                     9, 9, 0x10C, 8, 58, 0x149, 8, 59, 0x14A, 8, 0x17D, 0x180, 8, 0x17E, 0x181, 8,
                                     0x17F, 0x182, 8, 134, 0x183}));
}
