// The error-stack decoder: entries, template directives, line breaking, the
// choice of the bus message files, and damaged files and stacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/session.h"
#include "online/info.h"
#include "ui/messages.h"
#include "ui/ui.h"
#include "busmodel.h"
#include "busstacks.h"
#include "controllerinfo.h"
#include "screenfixture.h"
#include "testsupport.h"

namespace {

// A single byte, 0xB3, the vertical line of the PC code pages 437 and 850. Because the bar takes
// one char, string sizes in these tests equal screen columns.
constexpr char kBar = '\xB3';
// Both 0x0800 and 0x0400 are set in this address word. With it the tests below get their S entries
// from the standard texts and their F entries from the fail-safe texts.
constexpr uint16_t kController = 0x0C00;

// An entry of a stack: code word, station word, parameter bytes.
using Entry = testing_support::BusStackEntry;

// Stack words stand high byte first, so 0x0123 becomes 01 23. The records of the index files,
// built by indexRecord(), have the opposite order.
void putWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// A stack with a header of `headerWords` words (word 2 = mark) and the
// entries; `garbage` stands between the header and the entries.
std::vector<uint8_t> stackOf(const std::vector<Entry>& entries, uint16_t mark = 0, uint16_t headerWords = 5,
                             const std::vector<uint8_t>& garbage = {}) {
    // The first word of a stack is its header length in words. With the default of 5 the decoding
    // starts at byte 10, at the garbage if there is one, otherwise at the first entry.
    return testing_support::busStackBytes(entries, mark, headerWords, garbage);
}

// The head of an entry line: "F-23 │ 45 │ 0 │ ".
std::string head(char kind, const char* code, const char* station, char sub = '0') {
    // The head is 16 columns wide, with bars in columns 6, 11 and 15. Of the 77 columns of a line,
    // 61 are thus left for text.
    return std::string(1, kind) + "-" + code + " " + kBar + " " + station + " " + kBar + " " + sub + " " + kBar + " ";
}
// Also 16 columns with bars in columns 6, 11 and 15, so that continued text stands exactly below
// the text of the first line.
const std::string kContinuation = std::string("     ") + kBar + "    " + kBar + "   " + kBar + " ";

// One decoding context over its own block, laid out as the error-stack
// screen lays it: the data, the 2000-byte text area, the line table up to
// 6000 bytes behind the text area, the output.  The block ends with the
// output, so that a write past any area is caught.
class Decoding {
public:
    // The data length is rounded up to an even number, for example 3 bytes to 4, because the line
    // table behind it is accessed as 16-bit words. A smaller outputBytes lets a test fill the
    // output early.
    Decoding(const std::vector<uint8_t>& data, uint16_t addressWord, size_t outputBytes = 4000)
        : areas_((data.size() + 1) / 2 * 2), block_(areas_ + 6000 + outputBytes) {
        // An empty vector may return a null pointer from data(), which memcpy must not get even
        // for a length of 0.
        if (!data.empty()) std::memcpy(block_.data(), data.data(), data.size());
        s.lineWidth = kErrorStackLineWidth;
        s.addressWord = addressWord;
        s.data = block_.data();
        s.dataLength = static_cast<uint16_t>(data.size());
        s.textBuffer = reinterpret_cast<char*>(block_.data() + areas_);
        // The table has the 4000 bytes from 2000 to 6000, which is 2000 words or 1000 pairs. Pair
        // 0 stays unused, so there is room for 999 lines.
        s.lineTable = reinterpret_cast<uint16_t*>(block_.data() + areas_ + 2000);
        s.output = reinterpret_cast<char*>(block_.data() + areas_ + 6000);
        // The decoder's limit for the output. It has to move with the block size, or the tests
        // with a small output would not test anything.
        s.end = block_.data() + block_.size();
    }
    // Runs after a failed open() too. The members are destroyed after this body, so the block that
    // the stack points into still exists during the call.
    ~Decoding() { ukl_fstack(2, &s, nullptr); }

    bool open() { return ukl_open_mess(s) == 1; }
    // Decodes every entry from behind the header, keeping the texts of
    // lines first to last.
    void decode(uint16_t first = 0, uint16_t last = 0x3FF0) {
        // The header length counts words and the position counts bytes, hence the factor 2: a
        // first word of 0x0005 starts the decoding at byte 10.
        s.position = static_cast<uint16_t>(2 * (s.data[0] << 8 | s.data[1]));
        s.outputPosition = 0;
        // The index of the next free word in the line table. Starting at 2 leaves pair 0 free, so
        // that line n has its pair at words 2n and 2n + 1.
        s.lineWords = 2;
        s.firstLine = first;
        s.lastLine = last;
        // A decoder that stops advancing the position would loop forever. The guard turns this
        // into a failed test.
        int guard = 0;
        while (s.position < s.dataLength && ++guard < 5000) formatBusErrorEntry(s);
        // A failed ASSERT returns from decode() alone. The calling test is marked as failed but
        // goes on with its next statement.
        ASSERT_LT(guard, 5000);
    }
    // Each line takes two words and pair 0 does not count: lineWords of 4 means one line, 2 means
    // none.
    int lineCount() const { return s.lineWords / 2 - 1; }
    // The text of line n (1 ..).
    std::string line(int n) const { return lineOf(s, n); }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (int n = 1; n <= lineCount(); ++n) all.push_back(line(n));
        return all;
    }
    // Static, because sessionLines() reads the session's own stack with it, which belongs to no
    // Decoding. The number is not checked, so callers must stay within 1 and the line count.
    static std::string lineOf(const BusErrorStack& stack, int n) {
        // The first word of a pair has the mark in its high byte and the length of the text in its
        // low byte. The second word is the offset of the text in the output. The text has no
        // terminator that this code relies on.
        const uint16_t mark = stack.lineTable[2 * n];
        EXPECT_EQ(mark & 0xFF00, kErrorLineMark);
        return std::string(stack.output + stack.lineTable[2 * n + 1], mark & 0xFF);
    }

    BusErrorStack s;

private:
    // Must stay declared before block_: members are initialized in the order of their declaration,
    // and the size of block_ is computed from this value.
    size_t areas_;  // the areas begin at an even offset behind the data
    // Must not be resized after construction, since the pointers set in the constructor would
    // dangle after a reallocation.
    std::vector<uint8_t> block_;
};

// The common ground of the tests: a screen, a directory whose message files a test may replace or
// remove, and saved globals. A test either builds a Decoding and drives the decoder entry by
// entry, or goes through sessionLines(), which takes the way of a bus session with its reply code,
// header check and messages.
class ErrorStackDecoder : public testing_support::ScreenFixture {
protected:
    // Tests that write no files of their own, such as the one for entry heads, compare with the
    // wording of the shipped texts.
    ErrorStackDecoder() : ScreenFixture(testing_support::MessageTexts::Shipped) {}
    void SetUp() override {
        ScreenFixture::SetUp();
        savedRepaint_ = g_busRepaint;
        savedReply_ = g_busLastReplyCode;
        // With this reply code the session's decoder takes the reply for a stack. After 0xC1 or
        // 0xCC it gives no lines, so a value left over from another test would change the results.
        g_busLastReplyCode = 0x8A;
    }
    void TearDown() override {
        // TearDown also runs when a test has stopped at a failed ASSERT, so the session's decoder
        // gets its request 1 in any case, and before the base fixture is taken down.
        ukl_fstack(1, nullptr, nullptr);
        g_busRepaint = savedRepaint_;
        g_busLastReplyCode = savedReply_;
        ScreenFixture::TearDown();
    }
    // Writes a bus message file of the test with its index.
    void writeTexts(const char* name, const std::string& text) {
        dir.write(name, text);
        // Within the same second the old index would count as current.
        std::string index = dir.file(name);
        // Replaces the last three characters, JEKL_DIO.TXT giving JEKL_DIO.IND. The name must
        // therefore end in an extension of three letters.
        index.replace(index.size() - 3, 3, "IND");
        std::remove(index.c_str());
        ASSERT_EQ(buildSortedTextIndex(3, dir.file(name).c_str()), 0);
    }
    // A DIO file with the one text for key 4097 (code 0x10, station 0x01).
    void dioTemplate(const std::string& text) { writeTexts("JEKL_DIO.TXT", "/* test */\r\n@4097\r\n" + text + "\r\n"); }
    // The first line of a DIO entry 0x10/0x01 with the parameters.
    std::string dioLine(const std::vector<uint8_t>& params) {
        // Address word 0 together with mark 0 leads to the DIO files. The key is the low byte of
        // the code word followed by that of the station word: 0x0010 and 0x0001 give 0x1001, which
        // is 4097.
        Decoding d(stackOf({{0x0010, 0x0001, params}}), 0);
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_TRUE(d.open());
        d.decode();
        return d.lineCount() > 0 ? d.line(1) : std::string();
    }
    // Decodes the data as the bus session's reply through ukl_fstack.
    std::vector<std::string> sessionLines(std::vector<uint8_t> reply) {
        // Request 0 and then request -6 go to ukl_fstack, and the lines are read from the shared
        // stack afterwards. The session points into the by-value parameter, which lives until the
        // return, so the lines are copied into strings before that.
        BusSession session;
        session.replyBuffer = reply.data();
        session.replyLength = static_cast<uint16_t>(reply.size());
        session.replyCapacity = 2000;
        ukl_fstack(0, &session, nullptr);
        // The request parameter is unsigned, so -6 travels as 0xFFFA. View handlers see it as a
        // signed number again.
        ukl_fstack(static_cast<uint16_t>(-6), &session, nullptr);
        const BusErrorStack& stack = busSessionErrorStack();
        std::vector<std::string> lines;
        for (int n = 1; n < stack.lineWords / 2; ++n) lines.push_back(Decoding::lineOf(stack, n));
        return lines;
    }

private:
    uint16_t savedRepaint_ = 0;
    uint16_t savedReply_ = 0;
};

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

TEST_F(ErrorStackDecoder, EntryHeadsKeysAndParameters) {
    struct Case {
        const char* what;
        Entry entry;
        // The key under which the text was found, which on a second attempt is not the key formed
        // from the entry.
        uint16_t key;
        std::string line;
    };
    // Bit 8 of the code word makes an F entry: 0x0123 gives F-23, 0x0021 gives S-21. In 0x0505
    // bits 9-11 hold 2, in 0x7105 bits 12-14 hold 7. The station 0x81 of the last case first gives
    // key 0x0581; with bit 7 inverted it becomes 0x0501, which has a text, and the head then shows
    // station 01.
    const Case cases[] = {
        {"F entry without parameters", {0x0123, 0x0045, {}}, 0x2345,
         head('F', "23", "45") + "Input fault on inputs  <****>"},
        {"%N on 00 0F", {0x0123, 0x0045, {0x00, 0x0F}}, 0x2345, head('F', "23", "45") + "Input fault on inputs 0-3"},
        {"%N on 00 00", {0x0123, 0x0045, {0x00, 0x00}}, 0x2345, head('F', "23", "45") + "Input fault on inputs ---"},
        {"%x on one byte, from the standard file", {0x0021, 0x0002, {0x7F}}, 0x2102,
         head('S', "21", "02") + "Peripheral access error at address $7F"},
        {"sub number from bits 9-11", {0x0505, 0x0001, {}}, 0x0501,
         head('F', "05", "01", '2') + "Processor discrepancy: channel A and channel B disagree"},
        {"sub number from bits 12-14, key on the second attempt", {0x7105, 0x0081, {}}, 0x0501,
         head('F', "05", "01", '7') + "Processor discrepancy: channel A and channel B disagree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoding d(stackOf({c.entry}), kController);
        ASSERT_TRUE(d.open());
        d.decode();
        ASSERT_EQ(d.lineCount(), 1);
        EXPECT_EQ(d.line(1), c.line);
        EXPECT_EQ(d.s.textKey, c.key);
    }
}

TEST_F(ErrorStackDecoder, GarbageBeforeAnEntryIsOneLineWithItsCount) {
    // Three bytes of garbage put the entry at the odd offset 13. The decoder must therefore search
    // byte by byte and not word by word.
    Decoding d(stackOf({{0x0021, 0x0002, {0x7F}}}, 0, 5, {0xFF, 0xFF, 0xFF}), kController);
    ASSERT_TRUE(d.open());
    d.decode();
    ASSERT_EQ(d.lineCount(), 2);
    EXPECT_EQ(d.line(1), "--------  0003  Bytes not recognizable ");
    EXPECT_EQ(d.line(2), head('S', "21", "02") + "Peripheral access error at address $7F");
}

TEST_F(ErrorStackDecoder, TrailingBytesWithoutAnEntryAreCounted) {
    std::vector<uint8_t> data = stackOf({{0x0021, 0x0002, {0x7F}}});
    // The bytes stand behind a complete entry, so the line with their count has to come after the
    // entry's own line.
    data.insert(data.end(), {0x88, 0x00, 0x00, 0x00});
    Decoding d(data, kController);
    ASSERT_TRUE(d.open());
    d.decode();
    EXPECT_EQ(d.lines(), (std::vector<std::string>{head('S', "21", "02") + "Peripheral access error at address $7F",
                                                    "--------  0004  Bytes not recognizable "}));
}

TEST_F(ErrorStackDecoder, RepliesWithoutAStackAndBadHeaders) {
    // A sound stack. It also serves the cases with other reply codes, which shows that the code
    // alone suppresses the lines.
    const std::vector<uint8_t> good = stackOf({{0x0010, 0x0001, {0x05}}});
    struct Case {
        const char* what;
        uint16_t replyCode;
        std::vector<uint8_t> reply;
        bool error;
        size_t lines;
    };
    // Headers of 4 and 17 words lie just outside the lengths 5 to 16 that other tests here open
    // with success. They and an empty reply bring a message, while the reply codes 0xC1 and 0xCC
    // give no lines without one.
    const Case cases[] = {
        {"a stack", 0x8A, good, false, 1},
        {"reply 0xC1", 0xC1, good, false, 0},
        {"reply 0xCC", 0xCC, good, false, 0},
        {"header of 4 words", 0x8A, stackOf({{0x0010, 0x0001, {0x05}}}, 0, 4), true, 0},
        {"header of 17 words", 0x8A, stackOf({{0x0010, 0x0001, {0x05}}}, 0, 17), true, 0},
        {"an empty reply", 0x8A, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the message of an earlier case could still be on the screen and satisfy or
        // spoil the checks of this one.
        clearMessageLines();
        g_busLastReplyCode = c.replyCode;
        EXPECT_EQ(sessionLines(c.reply).size(), c.lines);
        if (c.error) {
            EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
            EXPECT_NE(screen().find("klfstack : ERR 1"), std::string::npos) << screen();
        } else {
            EXPECT_EQ(screen().find("klfstack"), std::string::npos) << screen();
        }
        // Holds for refused headers too. Missing message files are different: there the value has
        // to become 0.
        EXPECT_EQ(g_busRepaint, 1);
    }
}

// ---------------------------------------------------------------------------
// Template directives
// ---------------------------------------------------------------------------

TEST_F(ErrorStackDecoder, Directives) {
    // In a directive such as %1.1u the number before the point is the offset of the first
    // parameter byte and the number behind it the count of bytes: on FF 05 it gives 5. Without
    // numbers, %u takes all four bytes 00 00 01 00 as 256. With the offset left out, as in %.1u,
    // it goes on behind the previous directive, so 07 09 gives 7,9.
    struct Case {
        const char* text;
        // Bits count from 0 at the lowest bit of the last byte. For %N, 80 01 gives 0,15, and A5,
        // binary 10100101, gives 0,2,5,7. Runs are joined, so 03 gives 0-1, and ~ inverts first,
        // so FE gives 0.
        std::vector<uint8_t> params;
        // Where the parameters do not reach, the mark <****> with a blank before it takes the
        // place of the value: %3u with one byte, or %2.2x with one byte. An unknown directive such
        // as %q stays as it is written.
        const char* expected;
    };
    // Some values traced: for %O the bytes 0F and 0B differ in bit 2 alone, which gives 2. For %L
    // the word 00 04 gives the number 4, the last byte 03 gives 0-1+, and the byte 81 before it
    // gives 0-,7-. For %0.2d, FF FE is signed and gives -2.
    const Case cases[] = {
        {"%u", {0x00, 0x00, 0x01, 0x00}, "256"},
        {"%0.2u", {0x12, 0x34}, "4660"},
        {"%1.1u", {0xFF, 0x05}, "5"},
        {"%0.1u,%.1u", {0x07, 0x09}, "7,9"},
        {"%1.1u-%0.1u", {0x01, 0x02}, "2-1"},
        {"%0.2ru", {0x00, 0x05}, "5"},
        {"%0.2d", {0xFF, 0xFE}, "-2"},
        {"%0.1d", {0x7F}, "127"},
        {"%x", {0x12, 0x34, 0x56, 0x78}, "$12345678"},
        {"%0.2x", {0x00, 0x0F}, "$000F"},
        {"%x cut", {0x7F}, "$7F cut"},
        {"A%2.2xB", {0x01}, "A <****>B"},
        {"%N", {0x00, 0x0F}, "0-3"},
        {"%N", {0x00, 0x00}, "---"},
        {"%0.1N", {0xA5}, "0,2,5,7"},
        {"%0.1N", {0x03}, "0-1"},
        {"%0.2N", {0x80, 0x01}, "0,15"},
        {"%0.1~N", {0xFE}, "0"},
        {"%K", {0x00, 0x08}, "3"},
        {"%K", {0x00, 0x00}, "---"},
        {"%O", {0x0F, 0x0B}, "2"},
        {"%0.1O", {0x0F}, " <****>"},
        {"%G", {0x00, 0x03, 0x00, 0x05}, "3.0,2"},
        {"%G", {0x02, 0x00, 0x00, 0x01}, "512.16"},
        {"%G", {0x00, 0x01, 0x01}, "0-15"},
        {"%G", {0x00, 0x02, 0x00}, "16-31"},
        {"%G", {0x00, 0x00, 0x00}, "0-31"},
        {"%L", {0x00, 0x04, 0x81, 0x03}, "4.0-1+,0-,7-"},
        {"%L", {0x00, 0x01, 0x01}, "0-7+,0-7-"},
        {"%L", {0x00, 0x02, 0x00}, "16-23+,16-23-"},
        {"%L", {0x00, 0x00, 0x00}, "0-7+,16-23+,0-7-,16-23-"},
        {"%M", {0x00, 0x47}, "2.7"},
        {"%Z", {0x20, 0x05}, "PB005"},
        {"%Z", {0x00, 0x07}, "?B007 <%Z(0007)> "},
        {"%b", {0xA5}, "1010.0101"},
        {"%0.2b", {0xA5, 0x0F}, "1010.0101.0000.1111"},
        {"100%%", {}, "100%"},
        {"%q stays", {}, "%q stays"},
        {"%3u", {0x01}, " <****>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " -> " + c.expected);
        // The angle brackets show lost or added blanks at both ends of the expansion. All cases
        // use the same key, so the file and its index are written anew for each.
        dioTemplate(std::string("<") + c.text + ">");
        EXPECT_EQ(dioLine(c.params), head('S', "10", "01") + "<" + c.expected + ">");
    }
}

TEST_F(ErrorStackDecoder, LongTextsBreakAtTheLineWidth) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // The first 57 characters, up to kappa, fit into the 61 columns behind the head. With a blank
    // and lambda it would be 64, so the line breaks at that blank, which is dropped.
    const std::string words = "alpha beta, gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi";
    // In the second case the one blank stands in column 20, too early for a break, so the text is
    // cut hard at 4 + 57 = 61 characters. In the third the comma stays at the end of its line.
    const Case cases[] = {
        {"after the last blank or comma", words,
         {head('S', "10", "01") + "alpha beta, gamma delta epsilon zeta eta theta iota kappa",
          kContinuation + "lambda mu nu xi omicron pi"}},
        {"not before column 21", "abc " + std::string(100, 'x'),
         {head('S', "10", "01") + "abc " + std::string(57, 'x'), kContinuation + std::string(43, 'x')}},
        {"at a comma", std::string(50, 'y') + "," + std::string(30, 'z'),
         {head('S', "10", "01") + std::string(50, 'y') + ",", kContinuation + std::string(30, 'z')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dioTemplate(c.text);
        Decoding d(stackOf({{0x0010, 0x0001, {}}}), 0);
        ASSERT_TRUE(d.open());
        d.decode();
        EXPECT_EQ(d.lines(), c.lines);
        // The limit includes the 16 columns of the head or of the continuation.
        for (const std::string& line : d.lines()) EXPECT_LE(line.size(), 77u);
    }
}

TEST_F(ErrorStackDecoder, KeptLineBreaksEndLines) {
    dioTemplate("First part,\r\nsecond part\r\nthird");
    Decoding d(stackOf({{0x0010, 0x0001, {}}}), 0);
    // Has to be set before the decoding. With this bit the line ends inside an entry of the text
    // file end lines on the screen as well.
    d.s.options = 0x100;
    ASSERT_TRUE(d.open());
    d.decode();
    EXPECT_EQ(d.lines(), (std::vector<std::string>{head('S', "10", "01") + "First part,", kContinuation + "second part",
                                                    kContinuation + "third"}));
    // The test itself stored just 0x100 here, so both of these bits were set by the decoder.
    EXPECT_EQ(d.s.options & 0x30, 0x30);
}

// A full line table takes no more lines, a full output no more text: the
// lines keep their numbers, and the decoding reaches the end of the stack.
TEST_F(ErrorStackDecoder, FullAreasTakeNoMoreLines) {
    std::string words;
    while (words.size() < 1300) words += "word ";
    // 1300 characters are 260 words. Twelve words fit on a line, which gives 22 lines for each
    // entry.
    dioTemplate(words);

    // 120 entries of 22 lines would need 2640 lines, far more than the 999 pairs of the table. The
    // output can be small because no text is kept.
    Decoding many(stackOf(std::vector<Entry>(120, Entry{0x0010, 0x0001, {}})), 0, 100);
    ASSERT_TRUE(many.open());
    // First and last line of interest lie beyond every line number reached here, so lines are
    // counted without their texts being written.
    many.decode(0x3FF0);
    EXPECT_EQ(many.lineCount(), 999);
    // With the table full, the entries left must still be consumed. A position that stood still
    // would keep the loop in decode() running up to its guard.
    EXPECT_EQ(many.s.position, many.s.dataLength);

    const std::vector<uint8_t> data = stackOf(std::vector<Entry>(10, Entry{0x0010, 0x0001, {}}));
    // Gives the number of lines to compare with: the same data, with no text written and thus no
    // limit from the output.
    Decoding counted(data, 0);
    ASSERT_TRUE(counted.open());
    counted.decode(0x3FF0);
    // Room for two full lines and 10 bytes more. The third line no longer fits and must come out
    // empty instead of cut.
    Decoding shown(data, 0, 2 * 77 + 10);
    ASSERT_TRUE(shown.open());
    shown.decode();
    ASSERT_EQ(shown.lineCount(), counted.lineCount());
    EXPECT_EQ(shown.line(1).substr(0, 20), head('S', "10", "01") + "word");
    EXPECT_EQ(shown.line(2).substr(0, 20), kContinuation + "word");
    EXPECT_EQ(shown.line(3), "");
    EXPECT_EQ(shown.line(shown.lineCount()), "");
    EXPECT_LE(shown.s.outputPosition, 2 * 77 + 10);
    EXPECT_EQ(shown.s.position, shown.s.dataLength);
}

TEST_F(ErrorStackDecoder, EntriesWithoutTextAndASecondAttempt) {
    // 4225 is 0x1081, the key 0x1001 of the first entry with bit 7 inverted. It stands before 4098
    // in the text, so the search also relies on the index being sorted by key.
    writeTexts("JEKL_DIO.TXT", "/* test */\r\n@4225\r\nFound with bit 7 inverted\r\n@4098\r\nX\r\n");
    // The second entry has parameters but no text under 0x1003 or 0x1083. Its parameters must be
    // skipped all the same, or the third entry would not be found at its place.
    Decoding d(stackOf({{0x0010, 0x0001, {}}, {0x0010, 0x0003, {0x01, 0x02}}, {0x0010, 0x0002, {}}}), 0);
    ASSERT_TRUE(d.open());
    d.decode();
    EXPECT_EQ(d.lines(), (std::vector<std::string>{
                             head('S', "10", "01") + "Found with bit 7 inverted",
                             head('S', "10", "03") + "      --------------      ",
                             // A text of one character counts as missing.
                             head('S', "10", "02") + "      --------------      ",
                         }));
    EXPECT_EQ(d.s.position, d.s.dataLength);
}

// Only the lines of interest keep their texts; every line has its entry.
TEST_F(ErrorStackDecoder, OnlyTheLinesOfInterestGetTextAndKey) {
    Decoding d(stackOf({{0x0105, 0x0001, {}}, {0x0130, 0x0003, {0x00, 0x10}}, {0x0021, 0x0002, {0x12, 0x34}}}),
               kController);
    std::vector<uint16_t> keys(4, 0);
    d.s.lineKeys = keys.data();
    ASSERT_TRUE(d.open());
    d.decode(2, 2);
    ASSERT_EQ(d.lineCount(), 3);
    EXPECT_EQ(d.line(2), head('F', "30", "03") + "Scan time exceeded: 16 ms");
    EXPECT_EQ(d.s.lineTable[2 * 1 + 1], 0);   // line 1: no text written
    // A line behind the range gets the current end of the output as its offset and does not move
    // it.
    EXPECT_EQ(d.s.lineTable[2 * 3 + 1], d.s.outputPosition);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x3003, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

TEST_F(ErrorStackDecoder, TheFilesFollowTheDeviceAndTheStackHeader) {
    // Each file holds both keys, 4097 for the S entry and 4353 for the F entry, and each text
    // names its file. The decoded line thus tells which file was opened.
    for (const char* name : {"JEKL_DIO.TXT", "JEKL_MFP.TXT", "JEKL_FS.TXT", "JEKL_ST.TXT"})
        writeTexts(name, std::string("@4097\r\nS from ") + name + "\r\n@4353\r\nF from " + name + "\r\n");
    struct Case {
        const char* what;
        uint16_t addressWord;
        uint16_t headerWords;
        uint16_t mark;
        const char* sText;
        const char* fText;
    };
    // The low six bits of the mark do not count: 0x103F still means a generic device, 0x1040 does
    // not. The address word goes first, since 0x0421 keeps the ST and FS files even with mark
    // 0x1000.
    const Case cases[] = {
        {"an I/O device", 0x0021, 5, 0, "JEKL_DIO.TXT", "JEKL_DIO.TXT"},
        {"a generic device", 0x0021, 5, 0x1000, "JEKL_MFP.TXT", "JEKL_MFP.TXT"},
        {"a generic device, low bits set", 0x0021, 5, 0x103F, "JEKL_MFP.TXT", "JEKL_MFP.TXT"},
        {"another mark", 0x0021, 5, 0x1040, "JEKL_DIO.TXT", "JEKL_DIO.TXT"},
        {"a logic device", 0x0421, 5, 0x1000, "JEKL_ST.TXT", "JEKL_FS.TXT"},
        {"the controller", 0x0800, 5, 0, "JEKL_ST.TXT", "JEKL_FS.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoding d(stackOf({{0x0010, 0x0001, {}}, {0x0111, 0x0001, {}}}, c.mark, c.headerWords), c.addressWord);
        ASSERT_TRUE(d.open());
        d.decode();
        EXPECT_EQ(d.lines(), (std::vector<std::string>{head('S', "10", "01") + "S from " + c.sText,
                                                        head('F', "11", "01") + "F from " + c.fText}));
    }
}

TEST_F(ErrorStackDecoder, MissingFilesCloseEverythingAndStopTheViews) {
    struct Case {
        const char* what;
        const char* removed;
        uint16_t addressWord;
    };
    const Case cases[] = {
        {"the DIO text", "JEKL_DIO.TXT", 0},
        {"the DIO index", "JEKL_DIO.IND", 0},
        {"the ST index of the controller", "JEKL_ST.IND", kController},
        {"the FS text of a logic device", "JEKL_FS.TXT", 0x0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the file that the previous case removed, so that exactly one is missing in
        // each case.
        dir.copyProgramTexts();
        ASSERT_EQ(abhilfe(0x22DF), 0);
        std::remove(dir.file(c.removed).c_str());
        // No entries are needed, because opening fails before any entry is read.
        Decoding d(stackOf({}), c.addressWord);
        // Set to 1 so that the 0 expected below can only come from the failed open.
        g_busRepaint = 1;
        EXPECT_FALSE(d.open());
        EXPECT_EQ(g_busRepaint, 0);
        // Covers the files opened before the missing one was reached: a failed open must not leave
        // a handle behind.
        for (int32_t handle : d.s.files) EXPECT_EQ(handle, -1);

        // Through the session's decoder (an I/O device): message 901 names
        // the place.
        if (c.addressWord != 0) continue;
        clearMessageLines();
        sessionLines(stackOf({{0x0010, 0x0001, {}}}));
        EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
        EXPECT_NE(screen().find("KLFSTACK : ukl_fstack : ukl_open_mess()"), std::string::npos) << screen();
    }
}

TEST_F(ErrorStackDecoder, IndexesOfManyBlocksAreSearchedToTheirEnd) {
    // 250 texts, keys 4096 + 2k: three blocks of 100, 100 and 50 records.
    std::string text = "/* many */\r\n";
    for (int k = 0; k < 250; ++k) text += "@" + std::to_string(4096 + 2 * k) + "\r\nText " + std::to_string(k) + "\r\n";
    writeTexts("JEKL_DIO.TXT", text);
    // The first and last record of each block, where an error in the block limits would show.
    for (int k : {0, 99, 100, 199, 200, 249}) {
        SCOPED_TRACE(k);
        // The key is split into the two bytes of an entry: k = 249 gives 4594, which is 0x11F2, so
        // code 0x11 and station 0xF2.
        const auto key = static_cast<uint16_t>(4096 + 2 * k);
        Decoding d(stackOf({{static_cast<uint16_t>(key >> 8), static_cast<uint16_t>(key & 0xFF), {}}}), 0);
        ASSERT_TRUE(d.open());
        d.decode();
        ASSERT_EQ(d.lineCount(), 1);
        // Drops the 16 columns of the head, which differ from key to key.
        EXPECT_EQ(d.line(1).substr(16), "Text " + std::to_string(k));
    }
    // An odd key lies between two records (and its second attempt too).
    Decoding odd(stackOf({{0x0011, 0x0003, {}}}), 0);
    ASSERT_TRUE(odd.open());
    odd.decode();
    EXPECT_EQ(odd.lines(), std::vector<std::string>{head('S', "11", "03") + "      --------------      "});
}

// The session's decoder takes the device from the list view: a logic
// device's stack has its texts in the fail-safe and standard files.
TEST_F(ErrorStackDecoder, TheSessionDecodesTheStackOfTheListedDevice) {
    // The same key in both files with different texts, so the line shows which device the decoder
    // assumed.
    writeTexts("JEKL_DIO.TXT", "@4353\r\nAn I/O device's text\r\n");
    writeTexts("JEKL_FS.TXT", "@4353\r\nA logic device's text\r\n");
    testing_support::BusModelBuilder bus;
    testing_support::exampleBus(bus);
    // Static, because the handler below captures nothing and can still reach a static variable.
    static uint16_t listed = 0;
    BusView list;
    // Stands in for the device list: on request -6 it reports the selected device in drawFrom,
    // from which the decoder takes its address.
    list.handler = [](BusView& view, int16_t request) -> uint16_t {
        if (request == -6) view.drawFrom = static_cast<int16_t>(listed);
        return 0;
    };
    BusSession& session = bus.session();
    session.views[0] = &list;
    std::vector<uint8_t> reply = stackOf({{0x0111, 0x0001, {}}});
    session.replyBuffer = reply.data();
    session.replyLength = static_cast<uint16_t>(reply.size());
    session.replyCapacity = 2000;
    for (auto [address, text] : {std::pair{33, "An I/O device's text"}, std::pair{40, "A logic device's text"}}) {
        SCOPED_TRACE(address);
        listed = static_cast<uint16_t>(address);
        BusView shown;
        ukl_fstack(0, &session, &shown);
        ukl_fstack(static_cast<uint16_t>(-6), &session, &shown);
        const BusErrorStack& stack = busSessionErrorStack();
        ASSERT_EQ(stack.lineWords, 4);
        EXPECT_EQ(Decoding::lineOf(stack, 1), head('F', "11", "01") + text);
        EXPECT_EQ(stack.lastLine, 0x3FF2);
        EXPECT_EQ(shown.contentWidth, 79);
        // Ends the pass for this device, so that the next one starts again with request 0 and its
        // own choice of files.
        ukl_fstack(1, &session, nullptr);
    }
    // The list is a local declared after the bus and is destroyed first. The session must not keep
    // a pointer to it.
    session.views[0] = nullptr;
}

// ---------------------------------------------------------------------------
// Damage
// ---------------------------------------------------------------------------

std::string indexRecord(uint16_t key, uint32_t offset) {
    // A record has 6 bytes, key and offset both low byte first: key 4097 with offset 5 gives 01 10
    // 05 00 00 00.
    std::string r;
    r += static_cast<char>(key & 0xFF);
    r += static_cast<char>(key >> 8);
    for (int shift = 0; shift < 32; shift += 8) r += static_cast<char>((offset >> shift) & 0xFF);
    return r;
}

TEST_F(ErrorStackDecoder, DamagedIndexesAndTextsGiveEntriesWithoutText) {
    const std::string text = "@4097\r\nFirst text %0.1u\r\n@4098\r\nSecond text\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::string index;
        // A null pointer stands for an entry without text, which is shown as the dashes.
        const char* first;
    };
    // An offset points right behind the key in the text file. "@4097" has 5 characters, which is
    // why the first record has offset 5.
    const auto second = static_cast<uint32_t>(text.find("@4098") + 5);
    // The length is given because the literal contains a zero byte, at which the string would
    // otherwise end. These two bytes are the count of records.
    const std::string two("\x02\x00", 2);
    const std::string one("\x01\x00", 2);
    const std::string good = two + indexRecord(4097, 5) + indexRecord(4098, second);
    // The cut index keeps 11 bytes: the count, the whole first record and half of the second, so
    // key 4097 is still found. The text cut at 16 keeps 7 bytes of key line and "First tex". Cut
    // at 8 it keeps a single character, which counts as missing.
    const Case cases[] = {
        {"a sound index", text, good, "First text 7"},
        {"cut in a record", text, good.substr(0, 2 + 6 + 3), "First text 7"},
        {"only the count", text, good.substr(0, 2), nullptr},
        {"empty", text, "", nullptr},
        {"unsorted", text, two + indexRecord(4098, second) + indexRecord(4097, 5), nullptr},
        {"offset beyond the text", text, one + indexRecord(4097, 5000), nullptr},
        {"offset 0xFFFFFFFF", text, one + indexRecord(4097, 0xFFFFFFFFu), nullptr},
        {"text cut mid-entry", text.substr(0, 16), good, "First tex"},
        {"text of one character at the end", text.substr(0, 8), good, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("JEKL_DIO.TXT", c.text);
        // Written directly, because writeTexts() would build a sound index in place of the damaged
        // one.
        dir.write("JEKL_DIO.IND", c.index);
        Decoding d(stackOf({{0x0010, 0x0001, {0x07}}, {0x0010, 0x0002, {}}}), 0);
        ASSERT_TRUE(d.open());
        d.decode();
        // Damage costs the text and not the line: both entries keep theirs.
        ASSERT_EQ(d.lineCount(), 2);
        const std::string expected = c.first != nullptr ? std::string(c.first) : "      --------------      ";
        EXPECT_EQ(d.line(1), head('S', "10", "01") + expected);
    }
}

// Random stacks of 2000 bytes, over texts whose expansion grows, decode
// without a write past any area: the block ends where the output ends.
TEST_F(ErrorStackDecoder, RandomStacksDecodeWithinTheirAreas) {
    std::string grow;
    // Each directive of 6 characters turns 15 bytes into 120 digits and 29 points. The 1800
    // characters of the text could thus grow to 44700, far beyond each area.
    for (int k = 0; k < 300; ++k) grow += "%0.15b";
    writeTexts("JEKL_DIO.TXT", "@4097\r\n" + grow + "\r\n@4098\r\n" + std::string(1390, 'w') + " %G%L%N\r\n");
    // The fixed seed gives the same stacks on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> data(2000);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        // The header length must be valid, or open() would refuse the stack. The rounds go through
        // all lengths from 5 to 16 words.
        data[0] = 0;
        data[1] = static_cast<uint8_t>(5 + round % 12);
        // Every third round plants entries that find a text.
        if (round % 3 == 0)
            for (size_t at = 40; at + 21 < data.size(); at += 21 + round % 7) {
                // Code 0x10 with station 1 or 2 in turn, which gives the keys 4097 and 4098 of the
                // file written above. Purely random bytes would seldom hit one of them.
                const uint8_t entry[6] = {0x00, 0x10, 0x00, static_cast<uint8_t>(1 + at % 2), 0x00, 0x0F};
                std::memcpy(data.data() + at, entry, sizeof entry);
            }
        // The output grows from 600 to 2370 bytes over the rounds, so that it fills up at
        // different places in the texts.
        Decoding d(data, 0, 600 + 30 * round);
        ASSERT_TRUE(d.open());
        d.decode(static_cast<uint16_t>(round % 5), 0x3FF0);
        EXPECT_EQ(d.s.position, d.s.dataLength);
        EXPECT_LE(d.s.outputPosition, 600 + 30 * round);
        // The line table has 2000 words, so the next free index may reach its end but not pass it.
        EXPECT_LE(d.s.lineWords, 2000);
    }
}

// ---------------------------------------------------------------------------
// The shipped files
// ---------------------------------------------------------------------------

// Every code the simulator's stacks use (tests/sim/README.md) has a text
// in the shipped files, except code 0x16 of the I/O devices, which has
// none on purpose.
TEST_F(ErrorStackDecoder, TheShippedFilesHoldTheSimulatorsCodes) {
    struct Case {
        const char* what;
        uint16_t addressWord;
        uint16_t mark;
        std::vector<Entry> entries;
    };
    // Eight bytes, enough for the directives of the texts used here. With fewer, <****> could
    // appear although the text itself exists.
    const std::vector<uint8_t> p = {0x00, 0x2A, 0x00, 0x0C, 0x00, 0x05, 0x00, 0x01};
    // Address word and mark choose the files: 0x21 with mark 0 the I/O texts, 0x22 with mark
    // 0x1000 the generic ones, 0x423 the fail-safe and standard ones.
    const Case cases[] = {
        {"I/O devices", 0x21, 0,
         {{0x10, 0x01, p}, {0x10, 0x02, p}, {0x11, 0x01, p}, {0x12, 0x21, p}, {0x13, 0x01, p}, {0x14, 0x01, p},
          {0x15, 0x01, p}}},
        {"generic devices", 0x22, 0x1000, {{0x50, 0x01, p}, {0x51, 0x01, p}, {0x52, 0x01, p}}},
        {"a logic device", 0x423, 0,
         {{0x105, 0x01, p}, {0x130, 0x03, p}, {0x123, 0x45, p}, {0x124, 0x01, p}, {0x125, 0x01, p},
          {0x126, 0x01, p}, {0x127, 0x01, p}, {0x128, 0x01, p}, {0x129, 0x01, p}, {0x21, 0x02, p}, {0x44, 0x04, p},
          {0x40, 0x01, p}, {0x41, 0x01, p}, {0x42, 0x01, p}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoding d(stackOf(c.entries, c.mark), c.addressWord);
        ASSERT_TRUE(d.open());
        d.decode();
        for (const std::string& line : d.lines()) {
            EXPECT_EQ(line.find("--------------"), std::string::npos) << line;
            EXPECT_EQ(line.find("<****>"), std::string::npos) << line;
        }
    }
    Decoding none(stackOf({{0x16, 0x01, p}}), 0x21);
    ASSERT_TRUE(none.open());
    none.decode();
    EXPECT_EQ(none.lines(), std::vector<std::string>{head('S', "16", "01") + "      --------------      "});
}

// The controller's stack as the error-stack screen builds it.
TEST_F(ErrorStackDecoder, TheControllersStackHasTextForEveryEntry) {
    // The way of the controller's entries: words to bytes, high byte first, then the selection,
    // then items laid out like a bus stack with a header, which the same decoder reads.
    std::vector<uint8_t> reply;
    for (const auto& entry : testing_support::controllerErrorStack())
        for (uint16_t w : entry) putWord(reply, w);
    const info::ErrorStackSelection selection =
        info::selectErrorEntries(reply.data(), static_cast<int>(reply.size()), 0);
    std::vector<uint8_t> items(info::kErrorItemBytes);
    const int length = info::buildErrorStackItems(reply.data(), selection, items.data(), items.size());
    // The buffer was allocated for the largest case. Cut to the length in use, since the decoder
    // would otherwise read the rest as part of the stack.
    items.resize(static_cast<size_t>(length));
    Decoding d(items, kController);
    ASSERT_TRUE(d.open());
    d.decode();
    EXPECT_EQ(d.lines(), (std::vector<std::string>{
                             head('S', "44", "04") + "Timer or counter 18 out of range: value 86",
                             head('F', "30", "03") + "Scan time exceeded: 4660 ms",
                             head('S', "21", "02") + "Peripheral access error at address $0007",
                             head('F', "05", "01") + "Processor discrepancy: channel A and channel B disagree",
                         }));
}

}  // namespace
