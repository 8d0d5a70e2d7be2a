// The message text reader: entries read through the direct index, flowed
// into one line or laid out into lines, the lines handed out of a record,
// the placeholders of missing messages, the limits of the layout, damaged
// files, and the start screen drawn from the shipped message file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "screenfixture.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using testing_support::TempDir;

constexpr uint8_t kGuardByte = 0xA5;
constexpr size_t kGuardSize = 64;

// The direct index of a message file: for every entry number below 1200 the
// u32 little-endian offset of the first character after its number,
// 0xFFFFFFFF for none.  "@@" opens no entry; a later entry of a number wins.
std::string buildIndex(const std::string& text) {
    std::vector<uint32_t> offsets(kMessageCount, 0xFFFFFFFF);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@') continue;
        if (i + 1 < text.size() && text[i + 1] == '@') {
            ++i;
            continue;
        }
        size_t p = i + 1;
        uint32_t number = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            if (number < 100000) number = number * 10 + static_cast<uint32_t>(text[p] - '0');
            ++p;
        }
        if (number < kMessageCount) offsets[number] = static_cast<uint32_t>(p);
        i = p - 1;
    }
    std::string index;
    for (uint32_t offset : offsets)
        for (int b = 0; b < 4; ++b) index += static_cast<char>((offset >> (8 * b)) & 0xFF);
    return index;
}

// A caller's buffer of `capacity` bytes followed by guard bytes that no
// read may touch.
struct GuardedBuffer {
    explicit GuardedBuffer(uint16_t capacity)
        : size(capacity), bytes(capacity + kGuardSize, kGuardByte) {}
    bool guardIntact() const {
        return std::all_of(bytes.begin() + size, bytes.end(),
                           [](uint8_t b) { return b == kGuardByte; });
    }
    char* data() { return reinterpret_cast<char*>(bytes.data()); }
    size_t size;
    std::vector<uint8_t> bytes;
};

// A MessageLineRecord of `capacity` bytes, header included, with guard
// bytes behind it.
struct GuardedRecord : GuardedBuffer {
    explicit GuardedRecord(uint16_t capacity) : GuardedBuffer(capacity) {
        new (bytes.data()) MessageLineRecord{capacity};
    }
    MessageLineRecord& record() {
        return *std::launder(reinterpret_cast<MessageLineRecord*>(bytes.data()));
    }
    // The text area up to and including the closing 0xFF.
    std::string areaBytes() {
        const MessageLineRecord& r = record();
        return std::string(r.textArea(), r.textLength + r.lineCount + 3u);
    }
};

// What a laid-out text's area holds: the text, its zero, one length byte
// per line, 0 and 0xFF.
std::string laidOut(const std::string& text, const std::vector<int>& lines) {
    std::string bytes = text + '\0';
    for (int length : lines) bytes += static_cast<char>(length);
    bytes += '\0';
    bytes += '\xFF';
    return bytes;
}

// A laid-out record that is whole: every count fits the capacity, the
// lines add up to the text, and the area ends as the layout says.
void expectConsistentRecord(GuardedRecord& buffer, const std::string& what) {
    MessageLineRecord& r = buffer.record();
    const int area = static_cast<int>(buffer.size) - 16;
    ASSERT_LE(r.textLength + r.lineCount + 3, area) << what;
    ASSERT_LE(r.lineCount, 99) << what;
    const auto* area8 = reinterpret_cast<const uint8_t*>(r.textArea());
    EXPECT_EQ(area8[r.textLength], 0) << what;
    int sum = 0, widest = 0;
    for (int i = 0; i < r.lineCount; ++i) {
        sum += area8[r.textLength + 1 + i];
        widest = std::max<int>(widest, area8[r.textLength + 1 + i]);
    }
    EXPECT_EQ(sum, r.textLength) << what;
    EXPECT_EQ(widest, r.widestLine) << what;
    EXPECT_EQ(area8[r.textLength + 1 + r.lineCount], 0) << what;
    EXPECT_EQ(area8[r.textLength + 2 + r.lineCount], 0xFF) << what;
    EXPECT_EQ(r.lastLineOffset, 0x7777) << what;
}

// A program directory holding a message file and its index, opened as the
// message files.
class MessageFiles : public ::testing::Test {
protected:
    void TearDown() override { closeMessageFiles(); }
    void install(const std::string& text) { install(text, buildIndex(text)); }
    void install(const std::string& text, const std::string& index) {
        dir.write("JEMKX.TXT", text);
        dir.write("JEMKX.IND", index);
        setProgramDirectoryText(dir.path().c_str());
        openMessageFiles();
    }
    TempDir dir;
};

// --- Interpretation of one entry ---

struct EntryCase {
    const char* name;
    std::string text;  // what follows "@12" in the file
    bool last;         // the entry ends the file; else "@2 next" follows
    bool layout;
    uint16_t result;
    std::string bytes;       // the text written
    std::vector<int> lines;  // with the layout: the line lengths
    uint16_t widest;
};

const EntryCase kEntryCases[] = {
    {"blanks and line ends flow into single blanks", " First  line\r\n   second", false, false, 1,
     "First line second", {}, 0},
    {"a tab is a blank", " a\tb", false, false, 1, "a b", {}, 0},
    {"backslash and blank end a line", " Abc \\ def", false, true, 1, "Abcdef", {3, 3}, 3},
    {"backslashes in a row stay one", " a \\\\ b", false, true, 1, "ab", {1, 1}, 1},
    {"B code ended by a character", " \\B3x", false, true, 1, "   x", {4}, 4},
    {"B code ended by a blank", " \\B3 x", false, true, 1, "   x", {4}, 4},
    {"B code cut at the unread input", " \\B999x", false, true, 1, std::string(106, ' '), {106},
     106},
    {"plain code", " \\65 ", false, true, 1, "A", {1}, 1},
    {"plain code without digits writes a zero byte", " a\\xb", false, true, 1,
     std::string("a\0xb", 4), {4}, 4},
    {"H code ended by the next entry", " \\H4142", false, true, 1, "BA", {2}, 2},
    {"H code ended by the end of the file", " \\H4142", true, true, 1, "BA", {2}, 2},
    {"H code takes lower-case digits", " \\Hff", false, true, 1, std::string("\xFF\0", 2), {2}, 2},
    {"Z field of nine", " \\Z---------\\Title\\", false, true, 1, "- Title -", {9}, 9},
    {"Z field of seven", " \\Z-------\\Title\\", false, true, 1, "-Title-", {7}, 7},
    {"Z field of six", " \\Z------\\Title\\", false, true, 1, "Title-", {6}, 6},
    {"Z field narrower than its text keeps the text inside", " \\Z---\\Title\\x", false, true, 1,
     "Titx", {4}, 4},
    {"Z field of no characters", " \\Z\\Title\\", false, true, 1, "Title", {5}, 5},
    {"Z field drops its blanks", " \\Z- - - - -\\ab\\", false, true, 1, " ab -", {5}, 5},
    {"Z text ended by a line end is not centred", " \\Z---\\ab\r\ncd", false, true, 1, "---abcd",
     {7}, 7},
    {"Z text ended by an at sign keeps it", " \\Z-----\\ab", false, true, 1, "-----ab@", {8}, 8},
    {"K comment up to the backslash", " a\\Kcomment\\b", false, true, 1, "ab", {2}, 2},
    {"K comment up to the line end", " a\\Kcomment\r\nb", false, true, 1, "ab", {2}, 2},
    {"T code moves on to its column", " ab\\T10x", false, true, 1, "ab        x", {11}, 11},
    {"T code counts from the start of its line", " ab \\ cd\\T5x", false, true, 1, "abcd   x",
     {2, 6}, 6},
    {"T code sets a write position beyond it back", " abcdefghij\\T5x", false, true, 1,
     "abcdex", {6}, 6},
    {"T code 51 bytes behind the read position", " ab\\T57x", false, true, 1,
     "ab" + std::string(55, ' ') + "x", {58}, 58},
    {"T code 50 bytes behind the read position does nothing", " ab\\T58x", false, true, 1, "abx",
     {3}, 3},
    {"Ctrl+Z inside a text is a blank", " Abc \\\x1A" "def", false, true, 1, "Abcdef", {3, 3}, 3},
    {"Ctrl+Z as the last byte of the file is no part of it", " Abc \\\x1A", true, true, 1, "Abc",
     {3}, 3},
    {"blanks only, laid out", "   \r\n \t ", false, true, 0, "", {}, 0},
    {"blanks only, flowed", "   \r\n \t ", false, false, 0, "", {}, 0},
    {"backslash without the layout is a character", " Abc \\ def", false, false, 1,
     "Abc \\ def", {}, 0},
};

class EntryInterpretation : public MessageFiles {};

TEST_F(EntryInterpretation, CasesOfTheLayoutAndTheFlowedLine) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.name);
        closeMessageFiles();
        install("Head comment\r\n@12" + c.text + (c.last ? "" : "@2 next\r\n"));
        if (c.layout) {
            GuardedRecord buffer(2000);
            buffer.record().messageNumber = 0x7777;
            EXPECT_EQ(readTextEntry(12, 2000 | kLineLayout, buffer.data()), c.result);
            const MessageLineRecord& r = buffer.record();
            if (c.result == 1) {
                EXPECT_EQ(buffer.areaBytes(), laidOut(c.bytes, c.lines));
                EXPECT_EQ(r.lineCount, c.lines.size());
                EXPECT_EQ(r.widestLine, c.widest);
                EXPECT_EQ(r.messageNumber, 12);
                expectConsistentRecord(buffer, c.name);
            } else {
                EXPECT_EQ(r.messageNumber, 0x7777);
            }
            EXPECT_TRUE(buffer.guardIntact());
        } else {
            GuardedBuffer buffer(90);
            EXPECT_EQ(readTextEntry(12, 90, buffer.data()), c.result);
            if (c.result == 1) {
                EXPECT_EQ(std::string(buffer.data()), c.bytes);
            }
            EXPECT_TRUE(buffer.guardIntact());
        }
    }
}

// Texts longer than the buffer: the pieces read and where the text stops.
TEST_F(EntryInterpretation, LongEntriesAreCutAtTheCapacity) {
    // One line of 200 characters flowed into 90 bytes: 85 bytes are read.
    install("@12" + std::string(200, 'x') + "@2 next");
    GuardedBuffer line(90);
    EXPECT_EQ(messageText(12, line.data()), 1);
    EXPECT_EQ(std::string(line.data()), std::string(85, 'x'));
    EXPECT_TRUE(line.guardIntact());

    // Lines of 9 characters, 12 bytes each in the file, into a record of
    // 400: one piece of 284 bytes, 23 whole lines and 8 characters.
    std::string file = "@12";
    for (int i = 0; i < 40; ++i) file += "abcdefghi \\ ";
    closeMessageFiles();
    install(file + "@2 next");
    GuardedRecord small(400);
    EXPECT_EQ(loadMessageLines(12, small.record()), 1);
    std::string text;
    for (int i = 0; i < 23; ++i) text += "abcdefghi";
    text += "abcdefgh";
    std::vector<int> lines(23, 9);
    lines.push_back(8);
    EXPECT_EQ(small.areaBytes(), laidOut(text, lines));
    EXPECT_TRUE(small.guardIntact());

    // Lines of 30 characters, 33 bytes each, into a record of 2000: the
    // first piece of 1884 bytes leaves the write position at 1713, the
    // second of 171 bytes at 1869, and no third one is read.
    file = "@12";
    text.clear();
    for (int i = 0; i < 80; ++i) {
        std::string line = "line " + std::to_string(100 + i);
        line += std::string(30 - line.size(), '-');
        file += line + " \\ ";
        text += line;
    }
    closeMessageFiles();
    install(file + "@2 next");
    GuardedRecord large(2000);
    EXPECT_EQ(loadMessageLines(12, large.record()), 1);
    lines.assign(62, 30);
    lines.push_back(9);
    EXPECT_EQ(large.areaBytes(), laidOut(text.substr(0, 62 * 30 + 9), lines));
    EXPECT_TRUE(large.guardIntact());
}

TEST_F(EntryInterpretation, TheLineTableEndsTheTextAtItsHundredthLineStart) {
    std::string file = "@12";
    for (int i = 0; i < 150; ++i) file += " a \\";
    install(file + "@2 next");
    MessageLineBuffer<2000> buffer;
    EXPECT_EQ(loadMessageLines(12, buffer.record), 1);
    EXPECT_EQ(buffer.record.lineCount, 99);
    EXPECT_EQ(buffer.record.textLength, 99);
    EXPECT_EQ(std::string(buffer.record.textArea(), 99 + 99 + 3),
              laidOut(std::string(99, 'a'), std::vector<int>(99, 1)));
}

TEST_F(EntryInterpretation, ALineEndsTheTextWhenItWouldPass255Characters) {
    const struct {
        const char* name;
        std::string text;
        std::vector<int> lines;
    } cases[] = {
        {"255 characters and a break", std::string(255, 'x') + "\\ more", {255, 4}},
        {"a blank as the 256th character", std::string(255, 'x') + " \\ more", {255}},
        {"300 characters", std::string(300, 'x') + " \\ more", {255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeMessageFiles();
        install("@12 " + c.text + "@2 next");
        GuardedRecord buffer(2000);
        EXPECT_EQ(loadMessageLines(12, buffer.record()), 1);
        EXPECT_EQ(buffer.record().lineCount, c.lines.size());
        EXPECT_EQ(buffer.record().widestLine, 255);
        EXPECT_EQ(buffer.record().textLength, c.lines.size() == 2 ? 259 : 255);
        expectConsistentRecord(buffer, c.name);
    }
}

// A B code cut at the unread input leaves the output level with the read
// position; in a record of 201 bytes the text then fills the 181 bytes in
// front of the room that one line's table needs, and the line break behind
// it, which would need one more length byte, ends the text.
TEST_F(EntryInterpretation, ABreakWithTheAreaFullEndsTheText) {
    install("@12" + std::string(10, 'y') + "\\B999" + std::string(66, 'q') + "\\ z@2 next");
    GuardedRecord buffer(201);
    EXPECT_EQ(loadMessageLines(12, buffer.record()), 1);
    const std::string text = std::string(10, 'y') + std::string(106, ' ') + std::string(65, 'q');
    EXPECT_EQ(buffer.areaBytes(), laidOut(text, {181}));
    EXPECT_TRUE(buffer.guardIntact());
}

// Codes that expand far beyond the bytes they take, in records of every
// size: the output stays inside the capacity and the record stays whole.
TEST_F(EntryInterpretation, ExpansionsNeverLeaveTheBuffer) {
    const char* tokens[] = {"\\B",  "\\T",   "\\H",  "\\Z",  "\\K", "\\",   " ",    "\r\n",
                            "\x1A", "word", "\\ ",  "9",    "999", "65535", "fFfF", "\t",
                            "0",    "\\\\", "-----", "x",   "\\Z\\", "255",  "8191"};
    std::mt19937 random(1040);
    std::string file;
    for (int entry = 1; entry <= 40; ++entry) {
        file += "@" + std::to_string(entry);
        const int count = static_cast<int>(random() % 1500);
        for (int i = 0; i < count; ++i) file += tokens[random() % std::size(tokens)];
    }
    install(file);
    for (uint16_t capacity : {201, 202, 257, 400, 1000, 2000, 8191}) {
        for (uint16_t entry = 1; entry <= 40; ++entry) {
            const std::string what =
                "entry " + std::to_string(entry) + " capacity " + std::to_string(capacity);
            GuardedRecord buffer(capacity);
            if (loadMessageLines(entry, buffer.record()) == 1) expectConsistentRecord(buffer, what);
            EXPECT_TRUE(buffer.guardIntact()) << what;
        }
    }
    for (uint16_t capacity : {0, 1, 5, 6, 90, 300}) {
        for (uint16_t entry = 1; entry <= 40; ++entry) {
            GuardedBuffer buffer(capacity);
            if (readTextEntry(entry, capacity, buffer.data()) == 1) {
                EXPECT_LT(std::strlen(buffer.data()), capacity);
            }
            EXPECT_TRUE(buffer.guardIntact()) << entry << " " << capacity;
        }
    }
}

// --- Lines handed out of a record ---

class MessageLines : public MessageFiles {
protected:
    void SetUp() override { install("@12 Abc \\ def \\ ghi\r\n@13 Other"); }
};

TEST_F(MessageLines, EachLineIsCutAndTheOneBeforeMadeWholeAgain) {
    MessageLineBuffer<300> buffer;
    MessageLineRecord& r = buffer.record;
    r.messageNumber = 0x7777;
    ASSERT_EQ(loadMessageLines(12, r), 1);
    EXPECT_EQ(r.messageNumber, 12);
    EXPECT_EQ(r.lineCount, 3);
    EXPECT_EQ(r.lastLineOffset, 0x7777);

    EXPECT_STREQ(getMessageLine(1, r), "def");
    EXPECT_EQ(r.lastLineLength, 3);
    EXPECT_EQ(r.lastLineOffset, 16 + 3);
    EXPECT_EQ(r.savedChar, 'g');

    // An index equal to lineCount: the empty line, and line 1 is whole.
    EXPECT_STREQ(getMessageLine(3, r), "");
    EXPECT_EQ(std::string(r.textArea() + 3, 4), "defg");

    EXPECT_STREQ(getMessageLine(0, r), "Abc");
    EXPECT_STREQ(getMessageLine(2, r), "ghi");
    EXPECT_EQ(std::string(r.textArea(), 9), "Abcdefghi");
    for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(getMessageLineLength(i, r), 3);
    EXPECT_EQ(getMessageLineLength(3, r), 0);

    // A new text starts with no line handed out.
    ASSERT_EQ(loadMessageLines(13, r), 1);
    EXPECT_EQ(r.lastLineOffset, 0x7777);
    EXPECT_STREQ(getMessageLine(0, r), "Other");
}

TEST_F(MessageLines, RecordsWithoutRoomForATextHandOutEmptyLines) {
    MessageLineRecord bare{};  // no text area at all
    EXPECT_STREQ(getMessageLine(0, bare), "");
    EXPECT_EQ(getMessageLineLength(0, bare), 0);

    MessageLineBuffer<2000> neverLoaded;
    EXPECT_STREQ(getMessageLine(5, neverLoaded.record), "");

    // Below the layout's least capacity the text would be flowed over the
    // header: such a record gets the placeholder, or no line at all.
    GuardedRecord small(100);
    small.record().messageNumber = 0x7777;
    EXPECT_EQ(loadMessageLines(12, small.record()), 0);
    EXPECT_EQ(small.record().capacity, 100 | kLineLayout);
    EXPECT_EQ(small.record().messageNumber, 0x7777);
    EXPECT_STREQ(getMessageLine(0, small.record()), "Message 0012");
    EXPECT_TRUE(small.guardIntact());

    GuardedRecord tiny(20);
    EXPECT_EQ(loadMessageLines(12, tiny.record()), 0);
    EXPECT_EQ(tiny.record().lineCount, 0);
    EXPECT_STREQ(getMessageLine(0, tiny.record()), "");
    EXPECT_TRUE(tiny.guardIntact());
}

TEST(CentreText, CopiesIntoTheFieldAndLeavesTheRest) {
    const struct {
        const char* text;
        int16_t width;
        const char* field;  // a field of '=' afterwards
    } cases[] = {
        {"ab", 8, "== ab =="},    {"Title", 9, "= Title ="}, {"Title", 7, "=Title="},
        {"Title", 6, "Title="},   {"Title", 3, "Tit"},       {"", 4, "=  ="},
        {"Title", 0, ""},
    };
    for (const auto& c : cases) {
        std::string field(static_cast<size_t>(c.width), '=');
        field += '|';  // the byte behind the field stays
        centreText(field.data(), c.text, c.width);
        EXPECT_EQ(field, std::string(c.field) + "|") << c.text << " in " << c.width;
    }
}

// --- Placeholders of messages without a text ---

class Placeholders : public MessageFiles {};

TEST_F(Placeholders, MissingOutOfRangeAndClosedGiveTheNumber) {
    const struct {
        const char* name;
        uint16_t number;
        bool closeFiles;
        const char* line;
    } cases[] = {
        {"no entry", 42, false, "Message 0042"},
        {"entry 1200 in the file", 1200, false, "Message 1200"},
        {"largest number", 65535, false, "Message 5535"},
        {"files closed", 12, true, "Message 0012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeMessageFiles();
        install("@12 Twelve\r\n@1200 Too far\r\n");
        if (c.closeFiles) closeMessageFiles();

        char text[90];
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(messageText(c.number, text), 0);
        EXPECT_STREQ(text, (std::string(c.line) + "   ").c_str());

        GuardedRecord buffer(300);
        buffer.record().messageNumber = 0x7777;
        buffer.record().lastLineOffset = 16;
        EXPECT_EQ(loadMessageLines(c.number, buffer.record()), 0);
        EXPECT_EQ(buffer.areaBytes(), laidOut(c.line, {12}));
        EXPECT_EQ(buffer.record().lineCount, 1);
        EXPECT_EQ(buffer.record().widestLine, 12);
        EXPECT_EQ(buffer.record().lastLineOffset, 0x7777);
        EXPECT_EQ(buffer.record().messageNumber, 0x7777);
        EXPECT_TRUE(buffer.guardIntact());
    }
}

// --- Opening the message files ---

class OpeningFiles : public MessageFiles {};

TEST_F(OpeningFiles, BothOrNeither) {
    const struct {
        const char* name;
        const char* textName;  // nullptr: missing
        const char* indexName;
        bool open;
    } cases[] = {
        {"both", "JEMKX.TXT", "JEMKX.IND", true},
        {"names in another case", "jemkx.txt", "Jemkx.Ind", true},
        {"index missing", "JEMKX.TXT", nullptr, false},
        {"text missing", nullptr, "JEMKX.IND", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir place;
        const std::string text = "@12 Twelve";
        if (c.textName) place.write(c.textName, text);
        if (c.indexName) place.write(c.indexName, buildIndex(text));
        setProgramDirectoryText(place.path().c_str());
        openMessageFiles();
        EXPECT_EQ(g_messageTextFile != 0, c.open);
        EXPECT_EQ(g_messageIndexFile != 0, c.open);
        char line[90];
        EXPECT_EQ(messageText(12, line), c.open ? 1 : 0);
        closeMessageFiles();
        EXPECT_EQ(g_messageTextFile, 0);
        EXPECT_EQ(g_messageIndexFile, 0);
    }
}

// With standard input closed the system hands out descriptor 0 first, but
// 0 means "not open" to the program.
TEST_F(OpeningFiles, AClosedStandardInputNeverGivesHandleZero) {
    const int saved = ::dup(0);
    ::close(0);
    install("@12 Twelve");
    EXPECT_GT(g_messageTextFile, 0);
    EXPECT_GT(g_messageIndexFile, 0);
    EXPECT_EQ(::fcntl(0, F_GETFD), -1);  // descriptor 0 is free again
    char line[90];
    EXPECT_EQ(messageText(12, line), 1);
    EXPECT_STREQ(line, "Twelve");
    closeMessageFiles();
    if (saved >= 0) {
        ::dup2(saved, 0);
        ::close(saved);
    }
}

// --- Damaged index files ---

class DamagedIndex : public MessageFiles {
protected:
    // Every number read both ways into guarded buffers: nothing outside
    // them is written, and what is read is a whole text or a placeholder.
    void readAll(const std::string& what) {
        for (uint16_t number = 0; number < kMessageCount; ++number) {
            GuardedBuffer line(90);
            messageText(number, line.data());
            EXPECT_LT(std::strlen(line.data()), 90u) << what << " " << number;
            EXPECT_TRUE(line.guardIntact()) << what << " " << number;
            for (uint16_t capacity : {201, 2000}) {
                GuardedRecord record(capacity);
                loadMessageLines(number, record.record());
                expectConsistentRecord(record, what + " " + std::to_string(number));
                EXPECT_TRUE(record.guardIntact()) << what << " " << number;
            }
        }
    }
    std::string text_ =
        "Head\r\n@1 One\r\n@12 Twelve \\ two\r\n@1040 Start \\B200 \\Z----\\x\\\r\n";
};

TEST_F(DamagedIndex, TruncatedIndexKeepsTheEntriesItStillHolds) {
    install(text_, buildIndex(text_).substr(0, 4 * 2 + 3));
    char line[90];
    EXPECT_EQ(messageText(1, line), 1);
    EXPECT_STREQ(line, "One");
    EXPECT_EQ(messageText(12, line), 0);
    EXPECT_STREQ(line, "Message 0012   ");
    readAll("truncated");
}

TEST_F(DamagedIndex, EmptyIndexGivesPlaceholders) {
    install(text_, "");
    char line[90];
    EXPECT_EQ(messageText(1, line), 0);
    readAll("empty");
}

TEST_F(DamagedIndex, OffsetsBeyondTheTextGivePlaceholders) {
    for (uint32_t offset : {0x00001000u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
        std::string index;
        for (int i = 0; i < kMessageCount; ++i)
            for (int b = 0; b < 4; ++b) index += static_cast<char>((offset >> (8 * b)) & 0xFF);
        closeMessageFiles();
        install(text_, index);
        char line[90];
        EXPECT_EQ(messageText(1, line), 0) << offset;
        EXPECT_STREQ(line, "Message 0001   ");
        MessageLineBuffer<300> buffer;
        EXPECT_EQ(loadMessageLines(1040, buffer.record), 0);
        EXPECT_STREQ(getMessageLine(0, buffer.record), "Message 1040");
    }
}

TEST_F(DamagedIndex, RandomOffsetsReadFromAnywhereInsideTheBuffers) {
    std::mt19937 random(42);
    std::string index;
    for (int i = 0; i < kMessageCount; ++i) {
        // Half of the offsets fall inside the text file, the rest anywhere.
        const uint32_t offset = i % 2 ? static_cast<uint32_t>(random() % (text_.size() + 8))
                                      : static_cast<uint32_t>(random());
        for (int b = 0; b < 4; ++b) index += static_cast<char>((offset >> (8 * b)) & 0xFF);
    }
    install(text_, index);
    readAll("random");
}

// --- The start screen from the shipped message file ---

class StartScreen : public testing_support::ScreenFixture {
protected:
    // The screen rows as the console's writes left them while the window's
    // double-frame corner stood at column 2, row 2.
    std::vector<std::string> rowsWhileShown() {
        std::vector<std::string> rows(25, std::string(80, ' '));
        std::vector<std::string> shown;
        for (const auto& rect : console.rectWrites()) {
            for (int y = 0; y < rect.h; ++y)
                for (int x = 0; x < rect.w; ++x)
                    if (rect.y + y < 25 && rect.x + x < 80)
                        rows[static_cast<size_t>(rect.y + y)][static_cast<size_t>(rect.x + x)] =
                            static_cast<char>(rect.cells[static_cast<size_t>(y * rect.w + x)].ch);
            if (static_cast<uint8_t>(rows[2][2]) == 201) shown = rows;
        }
        return shown;
    }
};

TEST_F(StartScreen, ShowsLinesZeroAndSevenOfMessage1040Centred) {
    const std::string text =
        testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEMKX.TXT");
    ASSERT_FALSE(text.empty());
    dir.write("JEMKX.TXT", text);
    dir.write("JEMKX.IND", buildIndex(text));
    setProgramDirectoryText(dir.path().c_str());
    openMessageFiles();
    ASSERT_NE(g_messageTextFile, 0);

    g_programKind = 0;
    console.scriptKey(27, 1);  // Esc leaves the start screen
    chooseProgramKind();
    EXPECT_EQ(g_programKind, 0);  // the menu answered Esc

    const auto rows = rowsWhileShown();
    ASSERT_EQ(rows.size(), 25u);
    // The window's inside spans screen columns 3 to 70; a line of length n
    // stands at window column (71 - n) / 2, screen column 2 + that.
    auto centred = [](const std::string& line) {
        std::string inside(68, ' ');
        inside.replace(static_cast<size_t>(2 + (71 - static_cast<int>(line.size())) / 2 - 3),
                       line.size(), line);
        return inside;
    };
    EXPECT_EQ(rows[4].substr(3, 68), centred("ZLK Programmer"));
    EXPECT_EQ(rows[5].substr(3, 68), centred("Please choose the program kind"));
    EXPECT_EQ(rows[12].substr(3, 68), centred("Please choose the program kind"));
}

}  // namespace
