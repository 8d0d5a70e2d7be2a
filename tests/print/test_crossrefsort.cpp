// The cross-reference work file: its sort in a small window against a sort
// in memory, the countdown of the steps, and what a short read or write of
// the file leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "print/crossref.h"
#include "print/messages.h"
#include "screenfixture.h"
#include "shell/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::MessageTexts;
using testing_support::ScreenFixture;

// Items of every kind the sort meets: operands either side of 0x7FFF and
// 0x8000, KF constants below and above 0, block items of every type, with
// few areas and values so that many items share them.  The statement index
// is unique, so that the order of the items is complete.
std::vector<CrossRefItem> randomItems(int n, unsigned seed) {
    std::mt19937 random(seed);
    const uint16_t areas[] = {1, 3, 4, 5, 32, 64, 72, 232, 240};
    const uint16_t operands[] = {0x0000, 0x0005, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xFFFB, 0xFFFF};
    const uint16_t blocks[] = {0x8001, 0x4005, 0x2000, 0x10FF};
    std::vector<CrossRefItem> items;
    for (int i = 0; i < n; ++i) {
        CrossRefItem item;
        item.area = areas[random() % std::size(areas)];
        item.operand = operands[random() % std::size(operands)];
        item.block = blocks[random() % std::size(blocks)];
        item.classAndSegment = static_cast<uint16_t>(random());
        item.statement = static_cast<uint16_t>(1000 - i);
        item.usage = static_cast<uint16_t>(random());
        items.push_back(item);
    }
    return items;
}

// The list's order, written out here rather than taken from the program:
// by area, then by the operand's value (the word of a KF constant, area
// 232, as a signed number, every other operand word unsigned), then by the
// block word, then by the statement index, each ascending.
int32_t operandValue(const CrossRefItem& item) {
    return item.area == 232 ? static_cast<int16_t>(item.operand) : static_cast<int32_t>(item.operand);
}
bool inListOrder(const CrossRefItem& a, const CrossRefItem& b) {
    return std::tuple(a.area, operandValue(a), a.block, a.statement) <
           std::tuple(b.area, operandValue(b), b.block, b.statement);
}
bool sameListPlace(const CrossRefItem& a, const CrossRefItem& b) { return !inListOrder(a, b) && !inListOrder(b, a); }

std::string encoded(const std::vector<CrossRefItem>& items) {
    std::string bytes(items.size() * kCrossRefItemBytes, '\0');
    for (size_t i = 0; i < items.size(); ++i)
        encodeCrossRefItem(items[i], reinterpret_cast<uint8_t*>(bytes.data()) + i * kCrossRefItemBytes);
    return bytes;
}

bool sameItem(const CrossRefItem& a, const CrossRefItem& b) {
    return a.area == b.area && a.operand == b.operand && a.block == b.block &&
           a.classAndSegment == b.classAndSegment && a.statement == b.statement && a.usage == b.usage;
}

// Reads of the work file as the tests see them: every read is counted, the
// screen row of the sort's prompt noted, and the read numbered `failAt`
// fails or comes back short.
struct ReadProbe {
    const plat::MemoryConsole* console = nullptr;
    int reads = 0;
    int writes = 0;
    int failAt = 0;
    bool shortRead = false;
    std::vector<std::string> prompts;
};
ReadProbe g_probe;

int probedRead(int handle, void* buffer, std::size_t count) {
    ++g_probe.reads;
    const std::string screen = g_probe.console->screenText();
    const auto at = screen.find(" steps left");
    if (at != std::string::npos) {
        const auto from = screen.rfind(' ', at - 1) + 1;
        g_probe.prompts.push_back(screen.substr(from, at - from));
    }
    if (g_probe.reads == g_probe.failAt) {
        if (!g_probe.shortRead) return -1;
        return plat::fileRead(handle, buffer, count - 1);
    }
    return plat::fileRead(handle, buffer, count);
}

int countedWrite(int handle, const void* buffer, std::size_t count) {
    ++g_probe.writes;
    return plat::fileWrite(handle, buffer, count);
}

class CrossRefSort : public ScreenFixture {
protected:
    CrossRefSort()
        : ScreenFixture({{msg::kSortingCrossReferences, "Sorting: ~ steps left"},
                         {msg::kFileDamaged, "Cannot read ~"},
                         {msg::kFileNotWritten, "Cannot write ~"}}) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        g_probe = ReadProbe{};
        g_probe.console = &console;
    }
    void TearDown() override {
        plat::failFileWriteAt(0);
        if (request.workFile >= 0) plat::fileClose(request.workFile);
        ScreenFixture::TearDown();
    }

    // A work file holding the items, and a request with a window of
    // `capacity` items behind the previous-item slot.
    void prepare(const std::vector<CrossRefItem>& items, int capacity, uint16_t flags = 0) {
        path = dir.file(flags == 0 ? kDocumentationWorkFile : kRewiringWorkFile);
        testing_support::writeWholeFile(path, encoded(items));
        storage.assign(static_cast<size_t>(capacity) + 1, CrossRefItem{});
        request = CrossRefRequest{};
        request.workFile = plat::fileOpen(path, plat::kOpenReadWrite);
        ASSERT_GE(request.workFile, 0);
        request.requestFlags = flags;
        request.windowStorage = storage.data();
        request.windowBytes = static_cast<uint32_t>(storage.size() * kCrossRefItemBytes);
        request.capacity = static_cast<uint16_t>(capacity);
    }

    std::string fileBytes() const { return testing_support::readFile(path); }

    std::string path;
    std::vector<CrossRefItem> storage;
    CrossRefRequest request;
};

TEST_F(CrossRefSort, SmallWindowWritesTheFileOfAnInMemorySort) {
    // Files that fit the window, that fill whole chunks and that end in a
    // short chunk.
    for (int n : {0, 1, 6, 7, 9, 10, 31, 100}) {
        SCOPED_TRACE(n);
        const auto items = randomItems(n, static_cast<unsigned>(n) + 7);
        prepare(items, 6);
        g_probe.failAt = -1;
        ASSERT_TRUE(sortCrossRefFile(request, probedRead));

        auto sorted = items;
        std::sort(sorted.begin(), sorted.end(), inListOrder);
        EXPECT_EQ(fileBytes(), encoded(sorted));

        // The first window, behind a previous item that starts a new operand.
        const int held = std::min(n, 6);
        ASSERT_EQ(request.windowItems, held);
        EXPECT_EQ(request.windowFirst, 0);
        EXPECT_EQ(request.windowEnd, held);
        for (int i = 0; i < held; ++i) EXPECT_TRUE(sameItem(storage[i + 1], sorted[i])) << i;
        EXPECT_EQ(storage[0].area, 0xFFFF);
        if (n > 0) {
            EXPECT_EQ(storage[0].operand, sorted[0].operand);
        }

        plat::fileClose(request.workFile);
        request.workFile = -1;
    }
}

TEST_F(CrossRefSort, StepsLeftCountDownFromEveryPairOfChunks) {
    // 16 items in chunks of 3: 6 chunks, 15 steps.
    prepare(randomItems(16, 3), 6);
    g_probe.failAt = -1;
    ASSERT_TRUE(sortCrossRefFile(request, probedRead));
    std::vector<std::string> expected;
    for (int left = 15; left >= 1; --left) expected.push_back(std::to_string(left));
    EXPECT_EQ(g_probe.prompts, expected);
    EXPECT_EQ(screen().find("steps left"), std::string::npos) << "the prompt stays after the sort";
}

// Fails each read (or write) of the work file in turn: every one of them
// ends the sort with the work file's name and an empty window.
TEST_F(CrossRefSort, ShortReadOrWriteReportsTheFileAndShowsNothing) {
    struct Case {
        const char* what;
        bool write;
        bool shortRead;
        uint16_t flags;
        uint16_t message;
        const char* name;
    };
    const Case cases[] = {
        {"failed read", false, false, 0, msg::kFileDamaged, kDocumentationWorkFile},
        {"short read", false, true, 0, msg::kFileDamaged, kDocumentationWorkFile},
        {"failed write", true, false, 0, msg::kFileNotWritten, kDocumentationWorkFile},
        {"rewiring's read", false, true, kCrossRefReload, msg::kFileDamaged, kRewiringWorkFile},
        {"rewiring's write-back", true, false, kCrossRefReload | kCrossRefWindowChanged, msg::kFileNotWritten,
         kRewiringWorkFile},
    };
    const auto items = randomItems(10, 11);
    for (const Case& c : cases) {
        // The run with no failure, to count its reads and writes; then one
        // run per read or write, failing it.
        int calls = 0;
        for (int step = 0; step <= calls; ++step) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(step));
            prepare(items, 6, c.flags);
            request.rangeEnd = 10;
            if ((c.flags & kCrossRefWindowChanged) != 0) {
                request.windowFirst = 2;
                request.windowEnd = 4;
                request.windowItems = 2;
            }
            g_probe = ReadProbe{};
            g_probe.console = &console;
            g_probe.failAt = c.write ? 0 : step;
            g_probe.shortRead = c.shortRead;
            if (c.write) plat::failFileWriteAt(step);
            const bool sorted = sortCrossRefFile(request, probedRead, countedWrite);
            plat::failFileWriteAt(0);
            plat::fileClose(request.workFile);
            request.workFile = -1;
            if (step == 0) {
                ASSERT_TRUE(sorted);
                calls = c.write ? g_probe.writes : g_probe.reads;
                ASSERT_GT(calls, 0);
                continue;
            }
            EXPECT_FALSE(sorted);
            EXPECT_EQ(lastMessageNumber(), c.message);
            const std::string report = (c.write ? "Cannot write " : "Cannot read ") + std::string(c.name);
            EXPECT_NE(screen().find(report), std::string::npos) << screen();
            EXPECT_EQ(request.windowItems, 0);
            EXPECT_EQ(request.windowEnd, request.windowFirst);
            EXPECT_EQ(screen().find("steps left"), std::string::npos) << "the prompt stays after the failure";
            clearMessageLines();
        }
    }
}

// The work file after every write of the sort, as the tests see it.
std::vector<std::string> g_writtenFiles;
std::string g_sortedPath;

int snapshotWrite(int handle, const void* buffer, std::size_t count) {
    const int written = plat::fileWrite(handle, buffer, count);
    g_writtenFiles.push_back(testing_support::readFile(g_sortedPath));
    return written;
}

// The file's items with every run of neighbours that share their place in
// the list's order put in the order of their bytes: two sorts may take
// such items in either order.
std::string withEqualRunsInByteOrder(const std::string& bytes) {
    std::vector<CrossRefItem> items;
    for (size_t at = 0; at + kCrossRefItemBytes <= bytes.size(); at += kCrossRefItemBytes)
        items.push_back(decodeCrossRefItem(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
    for (size_t first = 0; first < items.size();) {
        size_t end = first + 1;
        while (end < items.size() && sameListPlace(items[first], items[end])) ++end;
        std::sort(items.begin() + static_cast<long>(first), items.begin() + static_cast<long>(end),
                  [](const CrossRefItem& a, const CrossRefItem& b) { return encoded({a}) < encoded({b}); });
        first = end;
    }
    return encoded(items);
}

// The file after each write of a sort that sorts the whole window anew in
// every step: the two halves of the window are chunk i and chunk j.
std::vector<std::string> wholeWindowSortSteps(std::vector<CrossRefItem> file, int capacity) {
    std::vector<std::string> steps;
    const auto total = static_cast<int>(file.size());
    if (total <= capacity) {
        std::sort(file.begin(), file.end(), inListOrder);
        steps.push_back(encoded(file));
        return steps;
    }
    const int half = capacity / 2;
    const int chunks = (total + half - 1) / half;
    for (int i = 0; i + 1 < chunks; ++i) {
        std::vector<CrossRefItem> lower(file.begin() + i * half, file.begin() + (i + 1) * half);
        for (int j = i + 1; j < chunks; ++j) {
            const int upper = std::min(half, total - j * half);
            std::vector<CrossRefItem> window = lower;
            window.insert(window.end(), file.begin() + j * half, file.begin() + j * half + upper);
            std::sort(window.begin(), window.end(), inListOrder);
            lower.assign(window.begin(), window.begin() + half);
            std::copy(window.begin() + half, window.end(), file.begin() + j * half);
            steps.push_back(encoded(file));
        }
        std::copy(lower.begin(), lower.end(), file.begin() + i * half);
        steps.push_back(encoded(file));
    }
    return steps;
}

TEST_F(CrossRefSort, EveryStepLeavesTheFileOfAWholeWindowSort) {
    const auto checkSteps = [&](const std::vector<CrossRefItem>& items, int capacity) {
        prepare(items, capacity);
        g_sortedPath = path;
        g_writtenFiles.clear();
        ASSERT_TRUE(sortCrossRefFile(request, nullptr, snapshotWrite));
        const std::vector<std::string> expected = wholeWindowSortSteps(items, capacity);
        ASSERT_EQ(g_writtenFiles.size(), expected.size());
        for (size_t step = 0; step < expected.size(); ++step)
            EXPECT_EQ(withEqualRunsInByteOrder(g_writtenFiles[step]), withEqualRunsInByteOrder(expected[step]))
                << "after write " << step;
        plat::fileClose(request.workFile);
        request.workFile = -1;
    };
    // Items that often share area, value, block and statement, in files
    // that fit the window, fill whole chunks or end in a short chunk, with
    // windows of odd and even sizes.
    for (int capacity : {6, 7, 10}) {
        for (int n : {5, 12, 30, 43, 100}) {
            SCOPED_TRACE("window " + std::to_string(capacity) + ", items " + std::to_string(n));
            auto items = randomItems(n, static_cast<unsigned>(n * 31 + capacity));
            for (size_t i = 0; i < items.size(); ++i) items[i].statement = static_cast<uint16_t>(i * 7 % 3);
            checkSteps(items, capacity);
        }
    }
    // Files in ordered runs, as the collection leaves each block's items,
    // in chunks that hold several runs and cut some.  As in a collected
    // file, no two items are equal, so that every step has one result.
    for (int n : {450, 700}) {
        SCOPED_TRACE("runs, items " + std::to_string(n));
        auto items = randomItems(n, static_cast<unsigned>(n));
        for (size_t i = 0; i < items.size(); ++i) items[i].statement = static_cast<uint16_t>(i);
        for (size_t first = 0; first < items.size(); first += 40)
            std::sort(items.begin() + static_cast<long>(first),
                      items.begin() + static_cast<long>(std::min(first + 40, items.size())), inListOrder);
        checkSteps(items, 200);
    }
}

TEST_F(CrossRefSort, RewiringRangeIsReadUnsortedAfterTheChangedWindowGoesBack) {
    auto items = randomItems(10, 5);
    prepare(items, 6, kCrossRefReload | kCrossRefWindowChanged);
    // The caller changed the window that holds items 4 and 5.
    request.windowFirst = 4;
    request.windowEnd = 6;
    request.windowItems = 2;
    storage[1] = items[4];
    storage[1].usage = 0x3040;
    storage[2] = items[5];
    storage[2].usage = 0x1001;
    items[4].usage = 0x3040;
    items[5].usage = 0x1001;
    request.rangeStart = 3;
    request.rangeEnd = 8;

    ASSERT_TRUE(sortCrossRefFile(request));
    EXPECT_EQ(fileBytes(), encoded(items));
    EXPECT_EQ(request.requestFlags & kCrossRefWindowChanged, 0);
    ASSERT_EQ(request.windowItems, 5);
    EXPECT_EQ(request.windowFirst, 3);
    EXPECT_EQ(request.windowEnd, 8);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameItem(storage[i + 1], items[i + 3])) << i;
    EXPECT_EQ(storage[0].area, 0xFFFF);
}

}  // namespace
