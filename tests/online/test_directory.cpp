// The controller's directory: read and indexed from the simulator's
// directory replies, searched by block name, the names of the controller's
// blocks from their first fragments, and the block selection window over
// the controller's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "online/messages.h"
#include "online_fixture.h"
#include "platform/calltrace.h"

namespace {

using online_test::blockImage;
using online_test::fault;
using online_test::LineFixture;
using sim::Fault;
using Entries = std::vector<std::pair<uint8_t, uint8_t>>;
using Index = std::array<uint16_t, kDirectoryIndexSlots>;

// A block image of the controller with its 8-character name.
std::vector<uint8_t> namedBlock(uint8_t type, uint8_t number, const char* name, size_t bytes = 100) {
    std::vector<uint8_t> image = blockImage(type, number, bytes);
    // The name fills bytes 20 to 27 of the image, so `name` must supply at least 8 characters
    // (shorter names are padded with blanks by the caller) and `bytes` must be at least 28.
    for (int i = 0; i < 8; ++i) image[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(name[i]);
    return image;
}

// Connects to the simulator before each test and keeps a directory buffer and helpers that feed
// entries in and read the sorted result back.
class Directory : public LineFixture {
protected:
    void SetUp() override {
        LineFixture::SetUp();
        g_programKind = 2;
        connect();
        blockStateRecord(&context);
        // A non-zero pattern, so that entries the read did not write cannot pass for zeros or for
        // real ones.
        directory.fill(0xEEEE);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
    }
    void TearDown() override {
        g_programKind = 0;
        g_onlineListFlag = 0;
        // The static kNoContext takes the place of the fixture's own context, which ends with the
        // test object.
        blockStateRecord(&kNoContext);
        LineFixture::TearDown();
    }
    Index read(const Entries& entries) {
        sim.setDirectoryEntries(entries);
        Index index{};
        // The filler makes a slot the read leaves out differ from every expected index, zeros
        // included.
        index.fill(0x7777);
        EXPECT_EQ(readControllerDirectory(bytes(), index.data(), context), 1);
        return index;
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(directory.data()); }
    // The sorted entries of a directory read with `count` entries.
    Entries sorted(int count) {
        Entries out;
        // Entries start behind the first word: entry 0 has its type in byte 2 and its number in
        // byte 3, entry 1 in bytes 4 and 5.
        for (int i = 0; i < count; ++i) out.emplace_back(bytes()[2 + 2 * i], bytes()[3 + 2 * i]);
        return out;
    }
    // Counts over all frames the simulator has received, so a test takes the count before and
    // after a step and compares the difference.
    int fragmentRequests() const {
        int n = 0;
        for (const auto& f : sim.receivedFrames())
            if (f.code() == 11 && f.kind() == 0xFF) ++n;
        return n;
    }

    std::array<uint16_t, kDirectoryBytes / 2> directory{};
    static inline const RequestContext kNoContext{};
};

// Slots k and k+1 of the index bound the entries of type group k, in the order 0x08, 0x10, 0x20,
// 0x40, 0x80. With OB1 and DB2 the index is 0,1,1,1,1,2: entry 0 is the DB, entry 1 the OB, and
// the three groups between have equal bounds and are empty.
TEST_F(Directory, IndexesTheGroupsOfTheBlockTypes) {
    struct Case {
        const char* what;
        Entries entries;
        Index index;
        Entries sorted;
    };
    const Case cases[] = {
        {"no block", {}, {0, 0, 0, 0, 0, 0}, {}},
        {"OB1 and DB2", {{0x80, 1}, {0x08, 2}}, {0, 1, 1, 1, 1, 2}, {{0x08, 2}, {0x80, 1}}},
        {"every type, unsorted",
         {{0x80, 3}, {0x40, 9}, {0x10, 1}, {0x20, 4}, {0x08, 7}, {0x80, 1}, {0x08, 2}},
         {0, 2, 3, 4, 5, 7},
         {{0x08, 2}, {0x08, 7}, {0x10, 1}, {0x20, 4}, {0x40, 9}, {0x80, 1}, {0x80, 3}}},
        // Bit 0 of the type byte is not part of the type.
        {"type 0x81 with the OBs", {{0x81, 5}, {0x40, 3}, {0x80, 2}}, {0, 0, 0, 0, 1, 3},
         {{0x40, 3}, {0x80, 2}, {0x81, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.entries), c.index);
        EXPECT_EQ(sorted(static_cast<int>(c.sorted.size())), c.sorted);
    }
}

// A reply of 0 to 2 bytes is still a successful read: the answer is 1 and the index is written
// with zeros, unlike a refused request, which answers 0.
TEST_F(Directory, RepliesTooShortForAnEntryGiveAnEmptyIndex) {
    for (size_t length : {0u, 1u, 2u}) {
        SCOPED_TRACE(length);
        // The reply below is built by hand with fixed numbers, so it fits only the first telegram
        // of a fresh connection.
        connect();  // the next telegram carries number 1
        std::vector<uint8_t> data(length, 0x40);
        Fault raw = fault(Fault::Type::Raw, 1, 85);
        raw.raw = sim::buildFrame(1, 1, 0x8A, 0xFF, 0, data);
        sim.inject(raw);
        Index index{};
        index.fill(0x7777);
        EXPECT_EQ(readControllerDirectory(bytes(), index.data(), context), 1);
        EXPECT_EQ(index, (Index{0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(Directory, AFailedRequestLeavesTheIndexAlone) {
    Fault refusal = fault(Fault::Type::Refuse, 1, 85);
    refusal.errorClass = 5;
    sim.inject(refusal);
    Index index{};
    index.fill(0x7777);
    EXPECT_EQ(readControllerDirectory(bytes(), index.data(), context), 0);
    EXPECT_EQ(index[0], 0x7777);
}

TEST_F(Directory, TypeRangesAndBlockNames) {
    // The low byte is the index slot where the type's group starts, the high byte the slot where
    // it ends: 0x0504 runs from slot 4 to slot 5. An unknown type gives 0x0500, from the first
    // slot to the last.
    EXPECT_EQ(blockTypeRange(0x08), 0x0100);
    EXPECT_EQ(blockTypeRange(0x10), 0x0201);
    EXPECT_EQ(blockTypeRange(0x20), 0x0302);
    EXPECT_EQ(blockTypeRange(0x40), 0x0403);
    EXPECT_EQ(blockTypeRange(0x80), 0x0504);
    EXPECT_EQ(blockTypeRange(0xFFFF), 0x0500);

    // Sorted, these are DB3, PB12 and OB12 with the index 0,1,1,2,2,3. Number 12 stands under two
    // types, so FB012 and SB012 show that the type limits the search.
    const Index index = read({{0x80, 12}, {0x20, 12}, {0x08, 3}});
    struct Case {
        const char* name;
        uint16_t found;
    };
    const Case cases[] = {{"OB012", 1}, {"ob012", 1}, {"PB012", 1}, {"DB003", 1},
                          {"OB013", 0}, {"FB012", 0}, {"SB012", 0}, {"XB012", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "XB" is no type: the whole directory is searched.
        EXPECT_EQ(isBlockInDirectory(bytes(), index.data(), c.name), c.found);
    }
}

TEST_F(Directory, TheNameComesFromTheFirstFragmentAlone) {
    // With 600 bytes the block has more to send than its first fragment, so fetching the rest
    // would show as further frames.
    sim.putBlock(0x20, 3, namedBlock(0x20, 3, "PUMPCTRL", 600));
    markFrames();
    char name[9] = "xxxxxxxx";
    EXPECT_EQ(readFirstFragment(0x20, 3, name), kRequestDone);
    EXPECT_STREQ(name, "PUMPCTRL");
    // One request, its first fragment taken and the rest not fetched.
    const auto frames = framesSinceMark();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].code(), 11);
    EXPECT_EQ(frames[0].data, (std::vector<uint8_t>{0x20, 3}));
    EXPECT_EQ(frames[1].kind(), 3);  // end telegram

    // Filled again so that the empty string proves a failed read clears the name.
    std::strcpy(name, "xxxxxxxx");
    EXPECT_NE(readFirstFragment(0x20, 4, name), kRequestDone);
    EXPECT_STREQ(name, "");
}

TEST_F(Directory, ListsTheControllersBlocksByNumberOrByName) {
    sim.putBlock(0x20, 12, namedBlock(0x20, 12, "ALPHA   "));
    sim.putBlock(0x20, 3, namedBlock(0x20, 3, "GAMMA   "));
    sim.putBlock(0x20, 7, namedBlock(0x20, 7, "BETA    "));
    sim.putBlock(0x80, 1, namedBlock(0x80, 1, "MAIN    "));
    const Index index = read({{0x20, 12}, {0x80, 1}, {0x20, 3}, {0x20, 7}});
    g_onlineListFlag = 1;

    struct Case {
        uint16_t options;
        std::vector<std::string> lines;  // as the window shows them, in order
        std::vector<uint16_t> list;
    };
    // Option 0x20 shows the names beside the numbers; 0x80 added to it sorts by name, which puts
    // 12 (ALPHA) before 7 and 3.
    const Case cases[] = {
        {0x00, {"003 007 012"}, {3, 7, 12}},
        {0x20, {"003  GAMMA", "007  BETA", "012  ALPHA"}, {3, 7, 12}},
        {0xA0, {"012  ALPHA", "007  BETA", "003  GAMMA"}, {12, 7, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        session.directoryOptions = c.options;
        // Three requests are expected in every case: the names are read afresh for each selection,
        // even with options 0x00, where only numbers are shown.
        const int before = fragmentRequests();
        std::string screen;
        // The cursor moves over the list (drawing its lines again), then
        // Enter takes the first block.
        feedKeys({testing_support::keys::kDown, testing_support::keys::kUp, testing_support::keys::kEnter},
                 [&](int) {
                     // Only the screen at the first wait is kept, before the cursor keys redraw
                     // the lines.
                     if (screen.empty()) screen = console.screenText();
                 });
        // Room for 256 numbers and the 0xFFFF that ends the list.
        std::array<uint16_t, 257> list{};
        uint16_t number = 0;
        EXPECT_EQ(selectBlocksWithState(&context, session, 0x20, list.data(), number,
                                        directory.data(), index.data()),
                  kSelectionOne);
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = screen.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << screen;
            // The next search starts here, so the lines must appear in this order; after a miss
            // the later searches fail too.
            at = found;
        }
        for (size_t i = 0; i < c.list.size(); ++i) EXPECT_EQ(list[i], c.list[i]) << i;
        EXPECT_EQ(number, c.list[0]);
        // One name request per block of the type, however often drawn.
        EXPECT_EQ(fragmentRequests() - before, 3);
    }
}

TEST_F(Directory, AtMost256BlocksOfAType) {
    Entries entries;
    for (int n = 0; n < 256; ++n) {
        entries.emplace_back(0x80, static_cast<uint8_t>(n));
        sim.putBlock(0x80, static_cast<uint8_t>(n), namedBlock(0x80, static_cast<uint8_t>(n), "OB      "));
    }
    // Type 0x80 has only 256 numbers; 0x81 falls into the same group and brings it to 300 entries,
    // more than the list takes.
    for (int n = 0; n < 44; ++n) entries.emplace_back(0x81, static_cast<uint8_t>(n));
    const Index index = read(entries);
    // The index itself is not cut to 256; controllerBlockNumbers applies the limit.
    EXPECT_EQ(index[5] - index[4], 300);

    std::array<uint16_t, 258> list{};
    list[257] = 0x1234;  // a guard behind the list
    const int before = fragmentRequests();
    EXPECT_EQ(controllerBlockNumbers(session, list.data(), 0x80, directory.data(), index.data()), 1);
    // The first 256 entries of the group, in number order (the 0x81
    // entries sort with the OBs of their numbers), each name read once.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + 256));
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 0);
    // Numbers 0 to 43 occur twice and fill positions 0 to 87; position 88 holds 44, so position
    // 255 holds 211.
    EXPECT_EQ(list[255], 255 - 44);
    EXPECT_EQ(list[256], 0xFFFF);
    EXPECT_EQ(list[257], 0x1234);
    EXPECT_EQ(fragmentRequests() - before, 256);
}

TEST_F(Directory, NoBlockOfTheTypeAndAnIndexRunningBackwards) {
    const Index index = read({{0x80, 1}});
    std::array<uint16_t, 257> list{};
    // An empty group is no error: the list holds just its end mark and no message appears.
    EXPECT_EQ(controllerBlockNumbers(session, list.data(), 0x20, directory.data(), index.data()), 0);
    EXPECT_EQ(list[0], 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), 0);

    // Type 0x10 is bounded by slots 1 and 2, here 5 and 3. A group that ends before it starts is
    // reported as message 901 and lists nothing.
    const Index backwards = {0, 5, 3, 3, 3, 5};
    EXPECT_EQ(controllerBlockNumbers(session, list.data(), 0x10, directory.data(), backwards.data()), 0);
    EXPECT_EQ(lastMessageNumber(), 901);
    EXPECT_NE(screen().find("controllerBlockNumbers"), std::string::npos) << screen();
}

}  // namespace
