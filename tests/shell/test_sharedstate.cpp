// The shared state flags, the work area with its two swap files, the
// piece-wise buffer routines, the statement count trimming and the two
// character tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "testsupport.h"

namespace {

using testing_support::readFile;

// ---------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------

TEST(SharedFlags, MarkClearAndRead) {
    markBlockModified();
    EXPECT_EQ(isBlockModified(), 'M');
    clearBlockModified();
    EXPECT_EQ(isBlockModified(), 0);

    // A changed allocation table has changed tags as well; saving the table
    // does not make the tags match their swap file.
    markAllocationTableModified();
    EXPECT_EQ(isAllocationTableModified(), 1);
    EXPECT_EQ(isAllocListChanged(), 1);
    clearAllocationTableModified();
    EXPECT_EQ(isAllocationTableModified(), 0);
    EXPECT_EQ(isAllocListChanged(), 1);
    clearAllocListChanged();
    EXPECT_EQ(isAllocListChanged(), 0);
    markAllocListChanged();
    EXPECT_EQ(isAllocListChanged(), 1);
    EXPECT_EQ(isAllocationTableModified(), 0);

    markDataBlockChanged();
    EXPECT_EQ(isCommentsChanged(), 1);
    clearCommentsChanged();
    EXPECT_EQ(isCommentsChanged(), 0);
    markCommentsChanged();
    EXPECT_EQ(isCommentsChanged(), 1);
    EXPECT_EQ(isBlockModified(), 0);

    setLinkedProgramState(2);  // unknown, as start-up leaves it
    EXPECT_EQ(getLinkedProgramState(), 2);
    setLinkedProgramState(0);
    EXPECT_EQ(getLinkedProgramState(), 0);
    setWorkAreaContent(kWorkAreaComments);
    EXPECT_EQ(getWorkAreaContent(), 2);
}

TEST(CharacterTests, DigitsAndUpperCaseOnlyInAscii) {
    const struct {
        int16_t c;
        uint16_t digit;
        int16_t upper;
    } cases[] = {
        {'0', 1, '0'},   {'9', 1, '9'},   {'/', 0, '/'},   {':', 0, ':'},
        {'a', 0, 'A'},   {'z', 0, 'Z'},   {'m', 0, 'M'},   {'`', 0, '`'},
        {'{', 0, '{'},   {'A', 0, 'A'},   {'Z', 0, 'Z'},   {0, 0, 0},
        // Code page bytes above 127: letters and the superscript digits
        // stay as they are and are no digits.
        {0x81, 0, 0x81}, {0xE1, 0, 0xE1}, {0xFB, 0, 0xFB}, {0xFD, 0, 0xFD},
        {0xB0, 0, 0xB0}, {0xFF, 0, 0xFF}, {0x80, 0, 0x80},
        // The same bytes as signed characters, and values that only a byte
        // cut would take for a digit or a letter.
        {-31, 0, -31},   {-1, 0, -1},     {-128, 0, -128},
        {'0' + 256, 0, '0' + 256},        {'a' + 256, 0, 'a' + 256},
        {'5' - 256, 0, '5' - 256},        {'q' - 256, 0, 'q' - 256},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDigitChar(c.c), c.digit) << c.c;
        EXPECT_EQ(toUpperAscii(c.c), c.upper) << c.c;
    }
    noOp();
}

// ---------------------------------------------------------------------------
// The piece-wise buffer routines
// ---------------------------------------------------------------------------

// A file stand-in that records every call and answers from a plan.
struct PieceCall {
    size_t offset;  // where in the buffer the call was pointed
    size_t size;
};
std::vector<PieceCall> g_calls;
const uint8_t* g_base = nullptr;
// The answer of each call by its number: -1 fails, a value moves that many
// bytes, anything else (or a call past the plan) moves the whole piece.
std::vector<int> g_plan;

int answer(const void* buffer, size_t size) {
    g_calls.push_back({static_cast<size_t>(static_cast<const uint8_t*>(buffer) - g_base), size});
    const size_t n = g_calls.size() - 1;
    if (n < g_plan.size() && g_plan[n] != -2) return g_plan[n];
    return static_cast<int>(size);
}
int recordingRead(int, void* buffer, size_t size) { return answer(buffer, size); }
int recordingWrite(int, const void* buffer, size_t size) { return answer(buffer, size); }

constexpr int kWhole = -2;

TEST(LargeBuffer, PiecesOfReadsAndWrites) {
    std::vector<uint8_t> buffer(65536);
    g_base = buffer.data();
    const std::vector<PieceCall> whole = {{0, 16384}, {16384, 16384}, {32768, 16384}, {49152, 16352}};
    const struct {
        const char* name;
        bool write;
        uint16_t count;
        std::vector<int> plan;
        int32_t result;
        std::vector<PieceCall> calls;
    } cases[] = {
        {"read of the work area", false, 65504, {}, 65504, whole},
        {"write of the work area", true, 65504, {}, 65504, whole},
        {"read of the largest buffer", false, 65535, {}, 65535,
         {{0, 16384}, {16384, 16384}, {32768, 16384}, {49152, 16383}}},
        {"read without a remainder", false, 32768, {}, 32768, {{0, 16384}, {16384, 16384}}},
        {"write of a remainder only", true, 100, {}, 100, {{0, 100}}},
        {"nothing", false, 0, {}, 0, {}},
        {"read failing at once", false, 65504, {-1}, -1, {{0, 16384}}},
        {"read failing in the third piece", false, 65504, {kWhole, kWhole, -1}, 32768,
         {{0, 16384}, {16384, 16384}, {32768, 16384}}},
        {"read failing in the remainder", false, 65504, {kWhole, kWhole, kWhole, -1}, 49152, whole},
        // A short read is no failure: the next piece starts where it ended.
        {"short read", false, 65504, {kWhole, 100, 0}, 16384 + 100 + 16352,
         {{0, 16384}, {16384, 16384}, {16484, 16384}, {16484, 16352}}},
        {"write failing at once", true, 65504, {-1}, -1, {{0, 16384}}},
        {"write failing in the second piece", true, 65504, {kWhole, -1}, 16384,
         {{0, 16384}, {16384, 16384}}},
        {"remainder written short", true, 65504, {kWhole, kWhole, kWhole, 16351}, -1, whole},
        {"remainder write failing", true, 65504, {kWhole, kWhole, kWhole, -1}, -1, whole},
        {"short piece write", true, 65504, {kWhole, 10}, 16384 + 10 + 16384 + 16352,
         {{0, 16384}, {16384, 16384}, {16394, 16384}, {32778, 16352}}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        g_plan = c.plan;
        const int32_t result = c.write ? writeLargeBuffer(5, buffer.data(), c.count, recordingWrite)
                                       : readLargeBuffer(5, buffer.data(), c.count, recordingRead);
        EXPECT_EQ(result, c.result) << c.name;
        ASSERT_EQ(g_calls.size(), c.calls.size()) << c.name;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(g_calls[i].offset, c.calls[i].offset) << c.name << " call " << i;
            EXPECT_EQ(g_calls[i].size, c.calls[i].size) << c.name << " call " << i;
        }
    }
}

std::vector<uint8_t> pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed + i / 256) & 0xFF);
    return bytes;
}

TEST(LargeBuffer, RealFilesAndTheFill) {
    testing_support::TempDir dir;
    const std::string path = dir.file("DATA");
    const std::vector<uint8_t> data = pattern(65504, 3);

    int file = plat::fileOpen(path, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    ASSERT_GE(file, 0);
    EXPECT_EQ(writeLargeBuffer(file, data.data(), 65504), 65504);
    plat::fileClose(file);
    EXPECT_EQ(readFile(path), std::string(data.begin(), data.end()));

    std::vector<uint8_t> back(65536, 0xEE);
    file = plat::fileOpen(path, plat::kOpenRead);
    ASSERT_GE(file, 0);
    EXPECT_EQ(readLargeBuffer(file, back.data(), 65504), 65504);
    plat::fileClose(file);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    EXPECT_EQ(back[65504], 0xEE);

    // A shorter file: what it has, the rest of the buffer untouched.
    dir.write("SHORT", std::string(20000, 'x'));
    std::vector<uint8_t> part(65504, 0);
    file = plat::fileOpen(dir.file("SHORT"), plat::kOpenRead);
    EXPECT_EQ(readLargeBuffer(file, part.data(), 65504), 20000);
    plat::fileClose(file);
    EXPECT_EQ(part[19999], 'x');
    EXPECT_EQ(part[20000], 0);

    // A handle that cannot be read or written.
    EXPECT_EQ(readLargeBuffer(-1, part.data(), 65504), -1);
    EXPECT_EQ(writeLargeBuffer(-1, part.data(), 65504), -1);

    std::vector<uint8_t> fill(65536, 0x11);
    fillLargeBuffer(fill.data(), 0xA5, 65504);
    EXPECT_EQ(std::count(fill.begin(), fill.begin() + 65504, 0xA5), 65504);
    EXPECT_EQ(fill[65504], 0x11);
    fillLargeBuffer(fill.data(), 0x5A, 65535);
    EXPECT_EQ(std::count(fill.begin(), fill.begin() + 65535, 0x5A), 65535);
    EXPECT_EQ(fill[65535], 0x11);
}

// ---------------------------------------------------------------------------
// The work area and its swap files
// ---------------------------------------------------------------------------

// A BlockContext with the arrays that these routines use.
class WorkArea : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramDirectoryText(dir.path().c_str());
        g_allocListChanged = 0;  // an earlier test in the process may have left them set
        g_commentsChanged = 0;
        context.workArea = reinterpret_cast<char(*)[16]>(area.data());
        context.image = image.data();
        context.statementKinds = reinterpret_cast<uint8_t(*)[4]>(kinds.data());
    }
    void TearDown() override { plat::failReplaceFileAt(plat::ReplaceStep::None); }

    void fillArea(const std::vector<uint8_t>& bytes) { std::copy(bytes.begin(), bytes.end(), area.begin()); }
    std::vector<uint8_t> areaBytes() const { return {area.begin(), area.begin() + kWorkAreaBytes}; }
    bool areaIsZero() const { return std::all_of(area.begin(), area.end(), [](uint8_t b) { return b == 0; }); }
    std::string file(const char* name) const { return readFile(dir.file(name)); }
    static std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

    testing_support::TempDir dir;
    std::vector<uint8_t> area = std::vector<uint8_t>(kWorkAreaBytes);
    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    std::vector<uint8_t> kinds = std::vector<uint8_t>(kStatementSlots * 4);
    BlockContext context;
};

// The two directions of the swap: the content that goes out, the one that
// comes in, their files and the flag of the one that goes out.
struct Direction {
    const char* name;
    uint16_t (*swap)(BlockContext&);
    uint16_t wanted, other;
    const char* wantedFile;
    const char* otherFile;
    uint16_t& otherChanged;
};
const Direction kDirections[] = {
    {"to the comments", swapToComments, kWorkAreaComments, kWorkAreaTags, kCommentSwapFile,
     kTagSwapFile, g_allocListChanged},
    {"to the tags", swapToAllocationList, kWorkAreaTags, kWorkAreaComments, kTagSwapFile,
     kCommentSwapFile, g_commentsChanged},
};

TEST_F(WorkArea, EntriesOfSixteenBytes) {
    EXPECT_EQ(workAreaEntry(context, 0), reinterpret_cast<char*>(area.data()));
    EXPECT_EQ(workAreaEntry(context, 4093), reinterpret_cast<char*>(area.data()) + 4093 * 16);
    EXPECT_EQ(workAreaEntry(context, 4094), nullptr);
    EXPECT_EQ(workAreaEntry(context, -1), nullptr);
}

TEST_F(WorkArea, ChangedContentGoesToItsFileByteForByteAndComesBack) {
    for (const Direction& d : kDirections) {
        SCOPED_TRACE(d.name);
        const std::vector<uint8_t> outgoing = pattern(kWorkAreaBytes, 1);
        const std::vector<uint8_t> incoming = pattern(kWorkAreaBytes, 2);
        dir.write(d.wantedFile, text(incoming));
        fillArea(outgoing);
        setWorkAreaContent(d.other);
        d.otherChanged = 1;

        EXPECT_EQ(d.swap(context), 1);
        EXPECT_EQ(file(d.otherFile), text(outgoing));
        EXPECT_EQ(d.otherChanged, 0);
        EXPECT_EQ(areaBytes(), incoming);
        EXPECT_EQ(getWorkAreaContent(), d.wanted);

        // A second swap the same way does nothing: no file is read again.
        area[0] = 0x77;
        dir.write(d.wantedFile, std::string(kWorkAreaBytes, 'q'));
        d.otherChanged = 1;
        const std::string saved = file(d.otherFile);
        EXPECT_EQ(d.swap(context), 1);
        EXPECT_EQ(area[0], 0x77);
        EXPECT_EQ(area[1], incoming[1]);
        EXPECT_EQ(file(d.otherFile), saved);
        d.otherChanged = 0;
        std::filesystem::remove(dir.file(d.wantedFile));
        std::filesystem::remove(dir.file(d.otherFile));
    }
}

TEST_F(WorkArea, UnchangedContentIsNotWritten) {
    // Tags loaded and not changed: to the comments and back writes neither
    // file, and the tags come back from where they were.
    const std::vector<uint8_t> tags = pattern(kWorkAreaBytes, 9);
    dir.write(kTagSwapFile, text(tags));
    fillArea(tags);
    setWorkAreaContent(kWorkAreaTags);
    const auto before = std::filesystem::last_write_time(dir.file(kTagSwapFile));

    EXPECT_EQ(swapToComments(context), 1);
    EXPECT_TRUE(areaIsZero());  // no comment file yet: empty comments
    EXPECT_EQ(swapToAllocationList(context), 1);
    EXPECT_FALSE(dir.exists(kCommentSwapFile));
    EXPECT_EQ(std::filesystem::last_write_time(dir.file(kTagSwapFile)), before);
    EXPECT_EQ(areaBytes(), tags);

    // Nothing loaded yet: a changed flag has no content to save.
    std::filesystem::remove(dir.file(kTagSwapFile));
    setWorkAreaContent(kWorkAreaEmpty);
    g_allocListChanged = 1;
    EXPECT_EQ(swapToComments(context), 1);
    EXPECT_FALSE(dir.exists(kTagSwapFile));
    EXPECT_EQ(getWorkAreaContent(), kWorkAreaComments);
}

TEST_F(WorkArea, FailedWriteKeepsTheWorkAreaAndTheOldFile) {
    for (const Direction& d : kDirections) {
        for (plat::ReplaceStep step :
             {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
            SCOPED_TRACE(d.name);
            const std::vector<uint8_t> current = pattern(kWorkAreaBytes, 4);
            dir.write(d.otherFile, "old content");
            dir.write(d.wantedFile, std::string(kWorkAreaBytes, 'w'));
            fillArea(current);
            setWorkAreaContent(d.other);
            d.otherChanged = 1;

            plat::failReplaceFileAt(step);
            EXPECT_EQ(d.swap(context), 0);
            EXPECT_EQ(areaBytes(), current);
            EXPECT_EQ(getWorkAreaContent(), d.other);
            EXPECT_EQ(d.otherChanged, 1);
            EXPECT_EQ(file(d.otherFile), "old content");
            d.otherChanged = 0;
        }
    }
}

TEST_F(WorkArea, WhatTheFileOfTheWantedContentGives) {
    for (const Direction& d : kDirections) {
        SCOPED_TRACE(d.name);
        const std::vector<uint8_t> leftover = pattern(kWorkAreaBytes, 5);

        // Missing: empty content.
        std::filesystem::remove_all(dir.file(d.wantedFile));
        fillArea(leftover);
        setWorkAreaContent(d.other);
        EXPECT_EQ(d.swap(context), 1);
        EXPECT_TRUE(areaIsZero());
        EXPECT_EQ(getWorkAreaContent(), d.wanted);

        // Short: what it has, the rest zero.
        dir.write(d.wantedFile, "ABC");
        fillArea(leftover);
        setWorkAreaContent(d.other);
        EXPECT_EQ(d.swap(context), 1);
        EXPECT_EQ(area[0], 'A');
        EXPECT_EQ(area[2], 'C');
        EXPECT_TRUE(std::all_of(area.begin() + 3, area.end(), [](uint8_t b) { return b == 0; }));

        // Longer than the work area: its first 65504 bytes.
        dir.write(d.wantedFile, std::string(kWorkAreaBytes + 100, 'L'));
        setWorkAreaContent(d.other);
        EXPECT_EQ(d.swap(context), 1);
        EXPECT_EQ(areaBytes(), std::vector<uint8_t>(kWorkAreaBytes, 'L'));

        // There but unreadable: nothing loaded, and the changed content
        // that went out is saved all the same.
        std::filesystem::remove(dir.file(d.wantedFile));
        std::filesystem::create_directory(dir.file(d.wantedFile));
        fillArea(leftover);
        setWorkAreaContent(d.other);
        d.otherChanged = 1;
        EXPECT_EQ(d.swap(context), 0);
        EXPECT_EQ(getWorkAreaContent(), kWorkAreaEmpty);
        EXPECT_TRUE(areaIsZero());
        EXPECT_EQ(file(d.otherFile), text(leftover));
        EXPECT_EQ(d.otherChanged, 0);

        // With nothing loaded a stray changed flag writes no zeros over the
        // other content's file.
        d.otherChanged = 1;
        EXPECT_EQ(d.swap(context), 0);
        EXPECT_EQ(file(d.otherFile), text(leftover));
        d.otherChanged = 0;
        std::filesystem::remove_all(dir.file(d.wantedFile));
        std::filesystem::remove(dir.file(d.otherFile));
    }
}

// ---------------------------------------------------------------------------
// Statement count and code start
// ---------------------------------------------------------------------------

TEST_F(WorkArea, TrimStatementCount) {
    const struct {
        const char* name;
        uint16_t headerUnits;
        uint16_t word2;                // flags and declaration count
        int16_t usedImage;             // last unit with a code word, -1 none
        int16_t usedKind;              // last statement with a kind, -1 none
        int16_t count, current;
        int16_t expected;
    } cases[] = {
        {"empty fail-safe block", 9, 0x0094, -1, -1, 0, 0, 9},
        {"empty standard block", 7, 0x0050, -1, -1, 0, 0, 7},
        {"fail-safe FB with three declarations", 9, 0x0394, -1, -1, 0, 0, 15},
        {"standard FB with three declarations", 7, 0x0350, -1, -1, 0, 0, 13},
        {"last code word", 9, 0x0094, 30, -1, 0, 0, 31},
        {"last statement kind", 9, 0x0094, 30, 40, 0, 0, 41},
        {"cursor behind the end", 9, 0x0094, 30, -1, 0, 50, 51},
        {"cursor on the last statement", 9, 0x0094, 30, -1, 0, 30, 31},
        {"last statement of the image", 7, 0x0050, 520, -1, 0, 0, 521},
        {"a count above the used end is cut", 9, 0x0094, 30, -1, 200, 0, 31},
    };
    for (const auto& c : cases) {
        std::fill(image.begin(), image.end(), Statement{});
        std::fill(kinds.begin(), kinds.end(), 0);
        g_headerUnits = c.headerUnits;
        image[0].code = 0x5A5A;
        image[0].operand = 0xA5A5;
        image[1].code = c.word2;
        image[1].operand = 0x8007;
        if (c.usedImage >= 0) image[static_cast<size_t>(c.usedImage)].code = 0x1234;
        if (c.usedKind >= 0) kinds[static_cast<size_t>(c.usedKind) * 4] = 1;
        context.statementCount = c.count;
        context.currentStatement = c.current;
        trimStatementCount(context);
        EXPECT_EQ(context.statementCount, c.expected) << c.name;
    }

    // A block without a single used entry keeps its count.
    std::fill(image.begin(), image.end(), Statement{});
    g_headerUnits = 9;
    context.statementCount = 12;
    context.currentStatement = 0;
    trimStatementCount(context);
    EXPECT_EQ(context.statementCount, 12);
    EXPECT_EQ(blockCodeStart(context), 9);
}

}  // namespace
