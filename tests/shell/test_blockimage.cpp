/*
 * Checks how a block's header words are built, read, converted and reset, with the image seen as
 * 16-bit words, two to a Statement. Program kind 2 goes with a fail-safe header of 9 units and
 * kind 3 with a standard one of 7, so most expected values come in pairs. Kind, header length and
 * modified flag are state shared across tests: a test sets them before the call, and a guard
 * object or fixture cleans up afterwards. The conversion tests work on plain word vectors, the
 * new-block and init tests on a block context and session record.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "lang/lang.h"
#include "platform/system.h"
#include "programfixture.h"
#include "programkind.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

// The program kind for a test; the block-modified flag that the block
// functions set is cleared again at the end.
class ProgramKind : public testing_support::ProgramKind {
public:
    explicit ProgramKind(uint16_t kind) : testing_support::ProgramKind(kind) {}
    ~ProgramKind() { clearBlockModified(); }
};

// Owns the buffers that context and session point into. Don't move or copy an instance:
// session.lastBlockName would still point at the name array of the old object.
struct NewBlock {
    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    std::unique_ptr<char[][16]> texts = std::make_unique<char[][16]>(kStatementSlots);
    char name[kLastBlockNameSize] = {};
    BlockContext context;
    SessionRecord session;
    explicit NewBlock(const char* blockName) {
        context.image = image.data();
        context.statementTexts = texts.get();
        session.lastBlockName = name;
        // Copies at most size - 1 characters into a zeroed array, so the name stays terminated
        // even when cut.
        std::strncpy(name, blockName, sizeof name - 1);
        image[0] = {0x5A5A, 0xA5A5};
        // This is word 9, the block length in units. It is read from the global here, so the
        // program kind must be set up before a NewBlock is constructed.
        image[4].operand = g_headerUnits;
    }
    // Even words are the code and odd words the operand of a unit: word 9 is image[4].operand.
    uint16_t word(int i) const { return i % 2 ? image[i / 2].operand : image[i / 2].code; }
};

// Word 3 holds the type in its high byte and the number in its low byte: "OB007" gives 0x8007. A
// fail-safe data block has no type byte there, so DB12 gives 0x000C under kind 2 but 0x080C under
// kind 3. Data blocks also grow by two units, 7 to 9 or 9 to 11. An unknown or empty name leaves
// word 3 at zero.
TEST(NewBlockHeader, TypeFlagsAndNumberFromTheName) {
    const struct {
        uint16_t kind;
        const char* name;
        uint16_t word2, word3, word9;
    } cases[] = {
        {2, "OB007", 0x0094, 0x8007, 9},  {3, "DB12", 0x0044, 0x080C, 9},
        {2, "DB12", 0x0087, 0x000C, 11},  {2, "fb3", 0x0094, 0x4003, 9},
        {3, "PB255", 0x0050, 0x20FF, 7},  {3, "sb1", 0x0050, 0x1001, 7},
        {2, "XB12", 0x0084, 0x0000, 9},   {2, "", 0x0084, 0x0000, 9},
    };
    for (const auto& c : cases) {
        ProgramKind kind(c.kind);
        NewBlock block(c.name);
        block.image[7] = {0x1234, 0x5678};  // words 14-15
        // Cleared first, so that the flag seen below can only come from the call under test.
        clearBlockModified();
        setNewBlockTypeAndFlags(block.context, block.session);
        EXPECT_NE(isBlockModified(), 0) << c.name;
        EXPECT_EQ(block.word(0), 0x5A5A);
        EXPECT_EQ(block.word(1), 0xA5A5);
        EXPECT_EQ(block.word(2), c.word2) << c.kind << " " << c.name;
        EXPECT_EQ(block.word(3), c.word3) << c.kind << " " << c.name;
        EXPECT_EQ(block.word(9), c.word9) << c.kind << " " << c.name;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c.name[0])));
        // The type of a data block is taken from the name, because word 3 has a zero high byte for
        // it under kind 2.
        const uint16_t type = letter == 'D' ? kKindData : static_cast<uint16_t>(c.word3 >> 8);
        EXPECT_EQ(getBlockType(block.context), type) << c.kind << " " << c.name;
    }
}

TEST(NewBlockHeader, EmptyDataBlockGetsOneTypeAndOneDataUnit) {
    ProgramKind kind(3);
    NewBlock block("DB12");
    block.image[7] = {0x1111, 0x2222};  // the first data unit
    setNewBlockTypeAndFlags(block.context, block.session);
    EXPECT_EQ(block.word(9), 9);
    // The cast is needed where char is signed; 0xC0 would otherwise compare as a negative number.
    EXPECT_EQ(static_cast<uint8_t>(block.texts[0][0]), 0xC0);
    EXPECT_EQ(block.texts[0][1], 0);
    EXPECT_EQ(block.image[7].code, 0);
    EXPECT_EQ(block.image[7].operand, 0);
}

// Words 14 to 17 are units 7 and 8, the last two of the 9-unit header. An OB gets no data units,
// so the length stays 9.
TEST(NewBlockHeader, FailSafeHeaderWordsBehindTheNameAreCleared) {
    ProgramKind kind(2);
    NewBlock block("OB007");
    block.image[7] = {0x1234, 0x5678};
    block.image[8] = {0x9ABC, 0xDEF0};
    setNewBlockTypeAndFlags(block.context, block.session);
    for (int w = 14; w < 18; ++w) EXPECT_EQ(block.word(w), 0) << w;
    EXPECT_EQ(block.word(9), 9);
}

TEST(BlockAttributes, SelectorsAndMarks) {
    // The selector limits which result bits can appear: 0x0087 yields 1 for selector 3 but 0 for
    // selector 6. In marked blocks, word 1 of 0x01A6 or 0x02A6, selector 6 yields 0x1C or 0x2C
    // instead, while selector 3 still yields the plain bits.
    const struct {
        bool failSafe;
        uint16_t word1, word2, word3, selector, result;
    } cases[] = {
        {true, 0xA5A5, 0x0094, 0x4003, 6, 0},    {true, 0xA5A5, 0x0096, 0x4003, 6, 2},
        {true, 0xA5A5, 0x009C, 0x4003, 6, 4},    {true, 0xA5A5, 0x009E, 0x4003, 6, 6},
        {true, 0xA5A5, 0x0087, 0x000C, 3, 1},    {true, 0xA5A5, 0x0087, 0x000C, 6, 0},
        {true, 0xA5A5, 0x0096, 0x4003, 3, 2},    {false, 0xA5A5, 0x0044, 0x080C, 3, 1},
        {false, 0xA5A5, 0x0054, 0x4003, 6, 2},   {false, 0xA5A5, 0x0050, 0x4003, 6, 0},
        // Marked blocks: level 1 does not count for 0x14 and 0x16.
        {true, 0x01A6, 0x0094, 0x4003, 6, 0x1C}, {true, 0x02A6, 0x0094, 0x4003, 6, 0x2C},
        {true, 0x01A6, 0x0094, 0x4003, 0x16, 0}, {true, 0x02A6, 0x0094, 0x4003, 0x16, 0x2C},
        {true, 0x01A6, 0x009C, 0x4003, 0x14, 4}, {true, 0x02A6, 0x0094, 0x4003, 0x14, 0x2C},
        {true, 0x02A6, 0x0087, 0x000C, 3, 1},    {false, 0x01A6, 0x0050, 0x4003, 6, 0x1C},
    };
    for (const auto& c : cases) {
        const uint16_t header[4] = {0x5A5A, c.word1, c.word2, c.word3};
        EXPECT_EQ(attributeBitsOfHeader(header, c.selector, c.failSafe), c.result)
            << std::hex << c.word1 << " " << c.word2 << " sel " << c.selector;
    }
    const uint16_t standardDb[4] = {0x5A5A, 0xA5A5, 0x0044, 0x080C};
    // The table above gets 1 for this same header and selector with failSafe false.
    EXPECT_EQ(headerAttributeBits(standardDb, 3), 0);  // read with the fail-safe rows
    EXPECT_EQ(attributeSourceBits(standardDb, 6), 0x44);
}

std::vector<uint16_t> failSafeDb12() {
    // 18 header words plus 6 data words make 24, which is the 12 units in word 9. The sevens in
    // words 14 to 17 must not survive a round trip.
    std::vector<uint16_t> image = {0x5A5A, 0xA5A5, 0x0187, 0x000C, 0, 0, 0, 0, 0, 12,
                                   0,      0,      0,      0,      7, 7, 7, 7};
    image.insert(image.end(), {0x00C0, 0, 0x0102, 0x0304, 0, 0});
    return image;
}

// The second conversion works on the result of the first. Going to standard drops two header
// units, so the length falls from 12 to 10; going back needs 12 units, which exactly fill the
// 24-word buffer. Only the low byte of word 2 changes, 0x87 to 0x44, and the high byte 0x01 is
// kept.
TEST(ConvertBlockKind, DataBlockBothWays) {
    std::vector<uint16_t> image = failSafeDb12();
    {
        ProgramKind kind(3);
        EXPECT_EQ(convertBlockKind(image.data(), image.size(), 3), 0);
        EXPECT_EQ(image[2], 0x0144);
        EXPECT_EQ(image[3], 0x080C);
        EXPECT_EQ(image[9], 10);
        EXPECT_EQ(image[5], 0);  // a standard data block's check word
    }
    {
        ProgramKind kind(2);
        EXPECT_EQ(convertBlockKind(image.data(), image.size(), 2), 0);
        EXPECT_EQ(image[2], 0x0187);
        EXPECT_EQ(image[3], 0x000C);
        EXPECT_EQ(image[9], 12);
        for (int w = 14; w < 18; ++w) EXPECT_EQ(image[w], 0) << w;
        // Holds only if crcBlock gives the same value with the check word already stored in the
        // image.
        EXPECT_EQ(image[5], crcBlock(image.data(), image.size()));
        EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 0);
    }
}

TEST(ConvertBlockKind, Refusals) {
    // Results 1 to 3 are refusals. The last row is accepted with 0, yet must leave this image
    // unchanged too.
    const struct {
        uint16_t kind, word1, word2, word3, target, result;
    } cases[] = {
        {2, 0xA5A5, 0x0048, 0x080C, 2, 2},  // approved
        {3, 0xA5A5, 0x008F, 0x000C, 3, 2},
        {2, 0x01A6, 0x0044, 0x080C, 2, 1},  // marked
        {3, 0x02A6, 0x0087, 0x000C, 3, 1},
        {2, 0xA5A5, 0x0050, 0x8001, 2, 3},  // standard program block
        {2, 0xA5A5, 0x0094, 0x8001, 2, 1},  // already fail-safe
        {3, 0xA5A5, 0x0050, 0x8001, 3, 1},  // already standard
        {2, 0xA5A5, 0x0094, 0x8001, 0, 0},
    };
    for (const auto& c : cases) {
        ProgramKind kind(c.kind);
        std::vector<uint16_t> image(24, 0);
        image[0] = 0x5A5A;
        image[1] = c.word1;
        image[2] = c.word2;
        image[3] = c.word3;
        // 10 units are 20 words, and two more would still fit in 24, so no row here is refused for
        // its length.
        image[9] = 10;
        const std::vector<uint16_t> before = image;
        EXPECT_EQ(convertBlockKind(image.data(), image.size(), c.target), c.result)
            << std::hex << c.word2 << " to " << c.target;
        EXPECT_EQ(image, before);
    }
    // A length beyond the buffer is refused without a change.
    ProgramKind kind(2);
    std::vector<uint16_t> image = failSafeDb12();
    image[2] = 0x0144;
    image[3] = 0x080C;
    // 12 units already fill the buffer; the longer fail-safe header would need 14 units, or 28
    // words.
    image[9] = 12;
    EXPECT_EQ(convertBlockKind(image.data(), image.size(), 2), 4);
    EXPECT_EQ(image[2], 0x0144);
}

TEST(ConvertBlockKind, StandardCheckWordForTargetZero) {
    ProgramKind kind(3);
    // Word 9 gives 9 units, which is all 18 words. The stale 0x9999 in word 5 must be replaced.
    std::vector<uint16_t> image = {0x5A5A, 0xA5A5, 0x0050, 0x8001, 0, 0x9999, 0, 0, 0, 9,
                                   0,      0,      0,      0,      1, 2,      3, 4};
    EXPECT_EQ(convertBlockKind(image.data(), image.size(), 0), 0);
    EXPECT_EQ(image[5], 0x8059);
}

class FixedTime : public plat::System {
public:
    plat::LocalTime time;
    plat::LocalTime localTime() override { return time; }
};

TEST(BlockTimeStamp, PacksTheLocalTime) {
    // The previous system is put back at the end, because fixed is a local object and the global
    // pointer would outlive it.
    plat::System& before = plat::system();
    FixedTime fixed;
    fixed.time = plat::LocalTime{2002, 7, 23, 14, 35, 50};
    plat::setSystem(&fixed);
    uint16_t stamp[2] = {1, 1};
    getBlockTimeStamp(stamp);
    // Year above a 5-bit month: 2002 * 32 + 7 = 64071.
    EXPECT_EQ(stamp[0], (2002 << 5) | 7);
    // Day, 5-bit hour and 6-bit minute: 47104 + 896 + 35 = 48035. The 50 seconds are dropped.
    EXPECT_EQ(stamp[1], (23 << 11) | (14 << 6) | 35);
    fixed.time = plat::LocalTime{};
    getBlockTimeStamp(stamp);
    EXPECT_EQ(stamp[0], 0);
    EXPECT_EQ(stamp[1], 0);
    plat::setSystem(&before);
}

class InitBlock : public testing_support::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        savedKind_ = g_programKind;
        savedUnits_ = g_headerUnits;
        g_programKind = 3;
        g_headerUnits = 7;
        // The three paths share one buffer, each starting kPathSize after the one before.
        frame.startBlock.programDirectory = frame.directories;
        frame.startBlock.startDirectory = frame.directories + kPathSize;
        frame.startBlock.secondDirectory = frame.directories + 2 * kPathSize;
        g_startBlock = &frame.startBlock;
        setProgramDirectoryText(dir.path().c_str());
        dir.copyProgramTexts();
        // A failed ASSERT here skips the test body, but TearDown still runs and restores the
        // globals.
        ASSERT_EQ(initProgram(), 1);
    }
    void TearDown() override {
        g_programKind = savedKind_;
        g_headerUnits = savedUnits_;
        clearBlockModified();
        ProgramFixture::TearDown();
    }
    uint16_t savedKind_ = 0, savedUnits_ = 0;
};

TEST_F(InitBlock, StartsAnEmptyUnchangedBlock) {
    for (uint16_t programKind : {2, 3}) {
        g_programKind = programKind;
        // The header length has to follow the kind by hand, since the test sets the globals
        // directly.
        g_headerUnits = programKind == 2 ? 9 : 7;
        BlockContext& bc = frame.startBlock.blockContext;
        SessionRecord& sr = frame.startBlock.sessionRecord;
        // Everything the call should reset is first given a non-empty value: both files, the name,
        // the image, the first text and the modified flag.
        dir.write("K31KOM.TMP", "comments of the block before");
        dir.write("K31KOM.IND", "index");
        std::strcpy(sr.lastBlockName, "FB003");
        for (int unit = 0; unit < 40; ++unit) bc.image[unit] = {0x1234, 0x5678};
        bc.statementTexts[0][0] = 'x';
        markBlockModified();

        EXPECT_EQ(initBlockHeader(bc, sr), 1);
        EXPECT_FALSE(dir.exists("K31KOM.TMP"));
        EXPECT_FALSE(dir.exists("K31KOM.IND"));
        EXPECT_EQ(sr.lastBlockName[0], 0);
        EXPECT_EQ(isBlockModified(), 0);
        const uint16_t flags = programKind == 2 ? 0x0084 : 0x0040;
        // Beyond the two start words, only the flags and the length in word 9 are non-zero.
        const uint16_t expected[14] = {0x5A5A, 0xA5A5, flags, 0, 0, 0, 0, 0, 0, g_headerUnits, 0, 0, 0, 0};
        for (int w = 0; w < 14; ++w) {
            const Statement& s = bc.image[w / 2];
            EXPECT_EQ(w % 2 ? s.operand : s.code, expected[w]) << programKind << " word " << w;
        }
        EXPECT_EQ(bc.statementCount, static_cast<int16_t>(g_headerUnits));
        EXPECT_EQ(bc.statementTexts[0][0], 0);
    }
}

}  // namespace
