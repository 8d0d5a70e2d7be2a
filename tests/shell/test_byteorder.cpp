// The byte order of block images: the block kind in either order, the
// whole-image turns and the word runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/byteorder.h"
#include "shell/records.h"

namespace {

uint16_t swapped(uint16_t w) { return static_cast<uint16_t>((w >> 8) | (w << 8)); }

// An image of `units` units with header words 2, 3 and 9 set and every
// other word distinct, in a buffer of `bufferWords` words (at least 2 x units).
std::vector<uint16_t> makeImage(uint16_t flags, uint16_t identity, uint16_t units, size_t bufferWords = 0) {
    std::vector<uint16_t> image(bufferWords ? bufferWords : 2u * units);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(0x1100 + i * 0x0103);
    image[2] = flags;
    image[3] = identity;
    image[9] = units;
    return image;
}

class ByteOrder : public ::testing::Test {
protected:
    void SetUp() override { saved_ = g_headerUnits; }
    void TearDown() override { g_headerUnits = saved_; }
    void failSafe() { g_headerUnits = 9; }
    void standard() { g_headerUnits = 7; }

private:
    uint16_t saved_ = 0;
};

TEST_F(ByteOrder, ProgramBlocksTurnWholeAndBackUnchanged) {
    for (uint16_t headerUnits : {9, 7}) {
        g_headerUnits = headerUnits;
        for (uint16_t identity : {0x8001, 0x4002, 0x2003, 0x1004}) {
            const auto original = makeImage(0x0094, identity, 30, 60);
            auto image = original;
            EXPECT_EQ(blockKindOf(image.data()), identity >> 8);
            EXPECT_EQ(swapBlockToController(image.data(), image.size()), 120u);
            for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], swapped(original[i])) << i;
            EXPECT_EQ(blockKindOfController(image.data()), identity >> 8);
            EXPECT_EQ(swapBlockFromController(image.data(), image.size()), 120u);
            EXPECT_EQ(image, original) << identity;
        }
    }
}

TEST_F(ByteOrder, FailSafeDataBlockIsKnownByFlagBitAloneAndTurnsEighteenWords) {
    failSafe();
    // Word 3 carries a program-block type bit: bit 0 of word 2 still wins.
    const auto original = makeImage(0x0087, 0x800C, 25);
    auto image = original;
    EXPECT_EQ(blockKindOf(image.data()), kKindData);
    EXPECT_EQ(swapBlockToController(image.data(), image.size()), 100u);
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_EQ(image[i], i < 18 ? swapped(original[i]) : original[i]) << i;
    EXPECT_EQ(blockKindOfController(image.data()), kKindData);
    EXPECT_EQ(swapBlockFromController(image.data(), image.size()), 100u);
    EXPECT_EQ(image, original);

    // Without bit 0 the type bit decides: a program block turns whole.
    auto program = makeImage(0x0086, 0x800C, 25);
    EXPECT_EQ(blockKindOf(program.data()), kKindOrganisation);
}

TEST_F(ByteOrder, StandardDataBlockIsKnownByTypeBitAndTurnsFourteenWords) {
    standard();
    const auto original = makeImage(0x0045, 0x080C, 20);  // bit 0 set but not looked at
    auto image = original;
    EXPECT_EQ(blockKindOf(image.data()), kKindData);
    EXPECT_EQ(swapBlockToController(image.data(), image.size()), 80u);
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_EQ(image[i], i < 14 ? swapped(original[i]) : original[i]) << i;
    EXPECT_EQ(swapBlockFromController(image.data(), image.size()), 80u);
    EXPECT_EQ(image, original);

    auto program = makeImage(0x0045, 0x200C, 20);
    EXPECT_EQ(blockKindOf(program.data()), kKindProgram);
}

TEST_F(ByteOrder, LengthsThatGiveNothingToTurn) {
    failSafe();
    // L = 0 on a program block: nothing changes, the length is 0.
    {
        const auto original = makeImage(0x0094, 0x8001, 0, 40);
        auto image = original;
        EXPECT_EQ(swapBlockToController(image.data(), image.size()), 0u);
        EXPECT_EQ(image, original);
    }
    // A length word beyond the buffer, in either order, turns nothing.
    {
        const auto original = makeImage(0x0094, 0x8001, 21, 40);
        auto image = original;
        EXPECT_EQ(swapBlockToController(image.data(), image.size()), 0u);
        EXPECT_EQ(image, original);
        for (auto& w : image) w = swapped(w);
        const auto controller = image;
        EXPECT_EQ(swapBlockFromController(image.data(), image.size()), 0u);
        EXPECT_EQ(image, controller);
    }
    // A data block whose length word overruns the buffer is refused too,
    // and so is a buffer too small for the header.
    {
        const auto original = makeImage(0x0087, 0x000C, 0xFFFF, 40);
        auto image = original;
        EXPECT_EQ(swapBlockToController(image.data(), image.size()), 0u);
        EXPECT_EQ(image, original);
        auto shortImage = makeImage(0x0087, 0x000C, 5, 12);
        const auto shortOriginal = shortImage;
        EXPECT_EQ(swapBlockToController(shortImage.data(), shortImage.size()), 0u);
        EXPECT_EQ(shortImage, shortOriginal);
    }
}

// Every length word from 0 to one above the header, the buffer's own
// length and one past it, for a program block and a data block of each
// program kind: a length below the header or beyond the buffer is refused
// in both directions with nothing turned; any other turns the header (and
// a program block's body) and comes back unchanged.
TEST_F(ByteOrder, RoundTripOrRefusalForEveryLengthWord) {
    constexpr uint16_t kBufferUnits = 20;
    const struct {
        uint16_t headerUnits;
        const char* what;
        uint16_t flags, identity;
        bool data;
    } blocks[] = {
        {9, "FS OB", 0x0094, 0x8001, false},
        {9, "FS DB", 0x0087, 0x000C, true},
        {7, "ST PB", 0x0050, 0x2002, false},
        {7, "ST DB", 0x0044, 0x080C, true},
    };
    for (const auto& block : blocks) {
        g_headerUnits = block.headerUnits;
        std::vector<uint16_t> lengths;
        for (uint16_t length = 0; length <= block.headerUnits + 1; ++length) lengths.push_back(length);
        lengths.push_back(kBufferUnits);
        lengths.push_back(kBufferUnits + 1);
        for (uint16_t length : lengths) {
            SCOPED_TRACE(testing::Message() << block.what << " length " << length);
            const bool accepted = length >= block.headerUnits && length <= kBufferUnits;
            const size_t turned = !accepted ? 0 : block.data ? 2u * block.headerUnits : 2u * length;
            const auto original = makeImage(block.flags, block.identity, length, 2 * kBufferUnits);

            auto image = original;
            ASSERT_EQ(swapBlockToController(image.data(), image.size()), accepted ? 4u * length : 0u);
            for (size_t i = 0; i < image.size(); ++i)
                ASSERT_EQ(image[i], i < turned ? swapped(original[i]) : original[i]) << "word " << i;
            if (accepted) {
                EXPECT_EQ(swapBlockFromController(image.data(), image.size()), 4u * length);
                EXPECT_EQ(image, original);
                continue;
            }
            // The same header as the controller sends it is refused too.
            auto controller = original;
            for (auto& w : controller) w = swapped(w);
            const auto sent = controller;
            EXPECT_EQ(swapBlockFromController(controller.data(), controller.size()), 0u);
            EXPECT_EQ(controller, sent);
        }
    }
}

TEST_F(ByteOrder, WordRunsWithOddAndEvenCounts) {
    // The block name of a header: "OB1 TEST" kept as byte-exchanged words.
    const char name[8] = {'O', 'B', '1', ' ', 'T', 'E', 'S', 'T'};
    char kept[8];
    copySwapWords(kept, name, 8);
    EXPECT_EQ(std::string(kept, 8), "BO 1ETTS");

    // An odd count covers the whole last word, and no byte beyond it.
    const unsigned char source[6] = {1, 2, 3, 4, 5, 6};
    unsigned char destination[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    copySwapWords(destination, source, 3);
    EXPECT_EQ(std::vector<unsigned char>(destination, destination + 6),
              (std::vector<unsigned char>{2, 1, 4, 3, 0xEE, 0xEE}));

    unsigned char buffer[4] = {1, 2, 3, 4};
    swapWords(buffer, 4);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4), (std::vector<unsigned char>{2, 1, 4, 3}));
    swapWords(buffer, 0);
    EXPECT_EQ(buffer[0], 2);
}

}  // namespace
