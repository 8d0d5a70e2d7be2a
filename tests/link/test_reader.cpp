// The reader of the linked program file on synthetic files (the walk, the
// window, damaged files), the list of blocks by type, and the check of the
// file against the project's settings when a project is opened.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "link/link.h"
#include "linkedprogram.h"
#include "linkproject.h"
#include "settingsfiles.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"

using namespace testing_support;

namespace {

// The type part of a block's identity; the number is in the low bits, so OB101 is 0x8000 | 101 =
// 0x8065. Data blocks come from dataBlock() and carry 0x0800, as in 0x0805 for DB005.
constexpr uint16_t kOb = 0x8000, kPb = 0x2000, kFb = 0x4000, kSb = 0x1000;

// The tests drive the reader by mode numbers. Mode 0 walks the whole file and fills blockIndex.
// Mode 1 starts a walk by hand, mode 2 tells whether a block follows (1), the file ends (2) or it
// is damaged (3), mode 3 brings up that block's name, and mode 4 steps past it. Mode 5 fetches the
// block whose identity is in r().block.
class Reader : public LinkProjectFixture {
protected:
    void write(const std::vector<SyntheticBlock>& blocks) { writeProjectFile("PROJ.SPS", linkedProgramFile(blocks)); }
    // Successive calls work on the same area.reader, so the window and the place in the file carry
    // over and the order of the modes matters.
    int16_t read(uint16_t mode) { return readLinkedProgramFile(mode, session(), area.reader); }
    LinkedProgramReader& r() { return area.reader; }
    ReaderArea area;
};

TEST_F(Reader, IndexesEveryTypeAtItsPlace) {
    write({programBlock(kOb, 1, 10), programBlock(kPb, 2, 12), programBlock(kFb, 3, 9),
           programBlock(kSb, 4, 20), dataBlock(5, 11)});
    ASSERT_EQ(read(0), 1);
    // A slot is 256 times the type's place in the order OB, PB, FB, SB, DB, plus the number. The
    // headers take 64 bytes, or 16 units, and each block adds its length: 16 + 10 = 26, + 12 = 38,
    // + 9 = 47, + 20 = 67.
    const struct {
        int slot;
        uint32_t offset;  // 4-byte units
    } cases[] = {{1, 16}, {256 + 2, 26}, {512 + 3, 38}, {768 + 4, 47}, {1024 + 5, 67}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(r().blockIndex[c.slot], c.offset);
    }
    // A zero entry means that there is no such block. No block can really start at 0, because the
    // headers are there.
    int indexed = 0;
    for (int i = 0; i < kReaderIndexEntries; ++i) indexed += r().blockIndex[i] != 0;
    EXPECT_EQ(indexed, 5);
    // The window holds the headers again.
    EXPECT_EQ(std::memcmp(r().window + 32, "PROJ", 4), 0);
    EXPECT_STREQ(r().fileName, "PROJ.SPS");

    // Seeking: the block of the identity, whole; an absent one gives 0.
    r().block = 0x1004;
    ASSERT_EQ(read(5), 1);
    EXPECT_STREQ(r().blockName, "SB004");
    // The identity is in bytes 6 and 7 of the block, low byte first.
    EXPECT_EQ(r().blockImage[6] | r().blockImage[7] << 8, 0x1004);
    // SB004 has 20 units, or 80 bytes, so byte 79 is its last. The 3 is its place in the list
    // written above, counted from 0: 48 + 79 = 127.
    EXPECT_EQ(r().blockImage[79], static_cast<uint8_t>(3 * 16 + 79)) << "the body as written";
    r().block = 0x0805;
    ASSERT_EQ(read(5), 1);
    EXPECT_STREQ(r().blockName, "DB005");
    r().block = 0x8002;
    EXPECT_EQ(read(5), 0);
}

TEST_F(Reader, BlockEndingAtTheWindowEndMakesTheNextCallReadItAgain) {
    // 64 + 512: the first block fills the window that starts at byte 64.
    write({programBlock(kOb, 1, 128), programBlock(kPb, 7, 9)});
    ASSERT_EQ(read(1), 1);
    ASSERT_EQ(read(2), 1);
    // windowEnd counts 2-byte words: 256 of them are 512 bytes, exactly the 128 units of OB001.
    EXPECT_EQ(r().windowEnd, 256);
    ASSERT_EQ(read(4), 1);
    // Stepping past the block leaves nothing usable in the window, so it is only marked stale
    // here, with the offset already on the next block: 16 + 128 = 144 units, byte 576.
    EXPECT_EQ(r().windowEnd, kWindowStale);
    EXPECT_EQ(r().windowOffset, 16u + 128u);
    // This call has to fill the window from unit 144 before it can give a name, so PB007 starts at
    // position 0.
    ASSERT_EQ(read(3), 1);
    EXPECT_STREQ(r().blockName, "PB007");
    EXPECT_EQ(r().windowOffset, 144u);
    EXPECT_EQ(r().position, 0);
    ASSERT_EQ(read(4), 1);
    EXPECT_EQ(read(2), 2);
}

TEST_F(Reader, HeaderCutByTheWindowIsReadAgainWhole) {
    // The second header starts 8 words before the window's end.
    write({programBlock(kOb, 1, 124), programBlock(kFb, 9, 30), programBlock(kOb, 2, 9)});
    ASSERT_EQ(read(0), 1);
    // OB001 ends at unit 140 and the window from unit 16 ends at 144, which leaves 16 bytes of
    // FB009's header in it. A length taken from the cut header would also put OB002 in the wrong
    // place; it belongs at 140 + 30 = 170.
    EXPECT_EQ(r().blockIndex[512 + 9], 16u + 124u);
    EXPECT_EQ(r().blockIndex[2], 16u + 154u);
}

TEST_F(Reader, DamagedFilesEndTheWalk) {
    SyntheticBlock noMagic = programBlock(kPb, 2, 9);
    noMagic.magic = 0x1234;
    SyntheticBlock cut = programBlock(kPb, 2, 40);
    // The block has 40 units, or 160 bytes; the file ends after 100 of them, inside the body.
    cut.cutTo = 100;
    SyntheticBlock cutHeader = programBlock(kPb, 2, 9);
    cutHeader.cutTo = 20;
    const struct {
        const char* what;
        SyntheticBlock second;
    } cases[] = {
        {"0x5A5A missing", noMagic},
        {"word 9 of 0", programBlock(kPb, 2, 0)},
        {"word 9 of 5", programBlock(kPb, 2, 5)},
        {"word 9 of 800", programBlock(kPb, 2, 800)},
        {"last block truncated", cut},
        {"last header truncated", cutHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write({programBlock(kOb, 1, 10), c.second});
        // The walk stops (no endless loop) and tells.
        EXPECT_EQ(read(0), 0);
        // The same file step by step: OB001 is sound and can be passed, and the damage shows only
        // at the block behind it.
        ASSERT_EQ(read(1), 1);
        ASSERT_EQ(read(2), 1);
        ASSERT_EQ(read(4), 1);
        // 3 stands for damage, as against 2 for the regular end of the file.
        EXPECT_EQ(read(2), 3);
        EXPECT_EQ(read(3), 0);
    }
    // No file, or one without its 64 bytes of headers.
    std::filesystem::remove(projectFile("PROJ.SPS"));
    EXPECT_EQ(read(1), 0);
    EXPECT_EQ(read(0), 0);
    writeProjectFile("PROJ.SPS", std::string(63, '\0'));
    EXPECT_EQ(read(1), 0);
    // Headers only: an empty program.
    writeProjectFile("PROJ.SPS", linkedProgramFile({}));
    EXPECT_EQ(read(0), 1);
    ASSERT_EQ(read(1), 1);
    EXPECT_EQ(read(2), 2);
}

TEST_F(Reader, FileIsFoundWithoutRegardToCase) {
    writeProjectFile("proj.sps", linkedProgramFile({programBlock(kOb, 1, 10)}));
    ASSERT_EQ(read(0), 1);
    // The reader keeps the name as it is spelled on the disk, not as it was asked for.
    EXPECT_STREQ(r().fileName, "proj.sps");
    EXPECT_EQ(r().blockIndex[1], 16u);
}

TEST_F(Reader, BlockListByTypeInTypeOrderAndByNumber) {
    write({dataBlock(7, 9), programBlock(kOb, 101, 9), programBlock(kSb, 2, 9), programBlock(kOb, 1, 9),
           programBlock(kFb, 4, 9), programBlock(kPb, 3, 9), dataBlock(2, 9)});
    ASSERT_EQ(read(0), 1);
    // Selector 1 lists all types, 2 to 6 one type each, and 0 nothing. The order is by type and
    // then by number, not by the value of the identity: PB003 (0x2003) comes before FB004
    // (0x4004), though OB001 (0x8001) comes first.
    const struct {
        uint16_t selector;
        std::vector<uint16_t> list;
    } cases[] = {
        {0, {}},
        {1, {0x8001, 0x8065, 0x2003, 0x4004, 0x1002, 0x0802, 0x0807}},
        {2, {0x8001, 0x8065}},
        {3, {0x2003}},
        {4, {0x4004}},
        {5, {0x1002}},
        {6, {0x0802, 0x0807}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        std::vector<uint16_t> list(kReaderIndexEntries, 0);
        EXPECT_EQ(blockListFromIndex(r(), list.data(), c.selector), 1);
        std::vector<uint16_t> expected = c.list;
        // The comparison covers the full length, so the entries behind the list must be zero too.
        expected.resize(kReaderIndexEntries, 0);
        EXPECT_EQ(list, expected);
    }
}

// ---------------------------------------------------------------------------
// The file against the project's settings
// ---------------------------------------------------------------------------

TEST_F(Reader, FileAgainstTheSettingsStampAndCrc) {
    writeProjectFile("PROJ.SPS", linkedProgramFile({programBlock(kOb, 1, 10)}, 0x3E61, 0x2A0C, 0x1234));
    // Builds a settings record with the link stamp and CRC at bytes 257 to 262. The date and time
    // words have their low byte first, unlike the CRC.
    auto settings = [](uint16_t date, uint16_t time, uint16_t crc) {
        std::array<uint8_t, 512> record{};
        record[257] = static_cast<uint8_t>(date);
        record[258] = static_cast<uint8_t>(date >> 8);
        record[259] = static_cast<uint8_t>(time);
        record[260] = static_cast<uint8_t>(time >> 8);
        record[261] = static_cast<uint8_t>(crc >> 8);  // high byte first, as in the file
        record[262] = static_cast<uint8_t>(crc);
        return record;
    };
    // 0 is a match, 1 a different stamp, 2 a different CRC under the same stamp. The stamp decides
    // first: with both different the result is 1.
    const struct {
        const char* what;
        std::array<uint8_t, 512> record;
        int16_t result;
    } cases[] = {
        {"matching", settings(0x3E61, 0x2A0C, 0x1234), 0},
        {"restamped", settings(0x3E61, 0x2A0D, 0x1234), 1},
        {"stamp and CRC differ", settings(0x3E62, 0x2A0C, 0x9999), 1},
        {"re-CRC'd", settings(0x3E61, 0x2A0C, 0x1235), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t output[32] = {};
        EXPECT_EQ(checkLinkedProgramFile(session(), c.record.data(), output), c.result);
        // The output is filled whatever the result: the project name padded with blanks to 8
        // characters, and at byte 30 the high byte of the file's CRC, 0x12 even where the record
        // says 0x99.
        EXPECT_EQ(std::memcmp(output, "PROJ    ", 8), 0);
        EXPECT_EQ(output[30], 0x12);
    }
    std::filesystem::remove(projectFile("PROJ.SPS"));
    const auto record = settings(0x3E61, 0x2A0C, 0x1234);
    // Without the file the result is 4, and no output buffer is passed.
    EXPECT_EQ(checkLinkedProgramFile(session(), record.data(), nullptr), 4);
}

TEST_F(Reader, OpeningTheProjectSetsTheLinkedProgramState) {
    namespace pj = project_settings;
    const struct {
        const char* what;
        bool file;
        uint16_t time;  // the settings' link time word; the file has 0x2A0C
        uint16_t state;
    } cases[] = {
        {"current", true, 0x2A0C, 1},
        {"linked since", true, 0x2A0B, 0},
        {"no file", false, 0x2A0C, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(projectFile("PROJ.SPS"));
        if (c.file) writeProjectFile("PROJ.SPS", linkedProgramFile({programBlock(kOb, 1, 10)}, 0x3E61, 0x2A0C, 0x1234));
        // The settings claim a linked program (state 1) in every case, so a 0 or 2 afterwards can
        // only come from comparing them with the file.
        projectSettingsFile(kFs)
            .word(pj::kLinkedState, 1)
            .word(pj::kLinkStamp, 0x3E61)
            .word(pj::kLinkStamp + 2, c.time)
            .byte(pj::kLinkCrc, 0x12)
            .byte(pj::kLinkCrc + 1, 0x34)
            .write(projectFile(kProjectSettingsFile));
        std::array<uint8_t, 512> record{};
        setLinkedProgramState(1);
        EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
        EXPECT_EQ(getLinkedProgramState(), c.state);
    }
}

}  // namespace
