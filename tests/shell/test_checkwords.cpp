#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "shell/shell.h"

#include "indexfixture.h"
#include "programkind.h"

namespace {

using testing_support::ProgramKind;

// A BlockContext with its own image and type-table buffers.
struct ContextBuffers {
    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    std::unique_ptr<char[][16]> texts = std::make_unique<char[][16]>(kStatementSlots);
    BlockContext context;
    ContextBuffers() {
        context.image = image.data();
        context.statementTexts = texts.get();
    }
    void setWords(const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) {
            Statement& s = image[i / 2];
            (i % 2 ? s.operand : s.code) = words[i];
        }
    }
    uint16_t word(size_t i) const { return i % 2 ? image[i / 2].operand : image[i / 2].code; }
    uint16_t& word(size_t i) { return i % 2 ? image[i / 2].operand : image[i / 2].code; }
    char& typeByte(size_t i) { return reinterpret_cast<char*>(texts.get())[i]; }
};

// The fail-safe FB 3 with two statements; word 5 holds a stale value.
std::vector<uint16_t> failSafeFb3() {
    return {0x5A5A, 0xA5A5, 0x0094, 0x4003, 0, 0xCCCC, 0, 0, 0, 0x000B, 0, 0,
            0,      0,      0,      0,      0, 0,      0x1111, 0x2222, 0x3333, 0x4444};
}

// The standard OB 1 with two statements.
std::vector<uint16_t> standardOb1() {
    return {0x5A5A, 0xA5A5, 0x0050, 0x8001, 0, 0, 0, 0, 0, 0x0009,
            0,      0,      0,      0,      0x1111, 0x2222, 0x3333, 0x4444};
}

TEST(CrcPrimitives, ReproduceTheKnownValues) {
    const uint16_t word = 0x1234;
    EXPECT_EQ(crcOfBuffer(&word, 1, 0), 0x5320);
    CrcState state;
    state.position = &word;
    state.mode = 0;  // stored order: 34 12
    crcWords(1, state);
    EXPECT_EQ(state.crc, 0xEF0C);
    EXPECT_EQ(state.position, &word + 1);
    crcWords(0, state);
    crcWords(-3, state);
    EXPECT_EQ(state.crc, 0xEF0C);

    uint16_t crc = 0;
    for (char c : std::string("123456789")) crc = crcByte8005(crc, static_cast<uint8_t>(c));
    EXPECT_EQ(crc, 0xFEE8);
}

// Runs of words of every length up to a few steps of several words, in
// both byte orders, against the CRC computed bit by bit.
TEST(CrcPrimitives, WordRunsMatchTheBitwiseCrc) {
    std::vector<uint16_t> words(23);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0x9E37 * (i + 1) ^ (i << 3));
    for (int16_t count = 0; count <= static_cast<int16_t>(words.size()); ++count)
        for (int mode : {0, 1}) {
            std::string bytes;
            for (int16_t i = 0; i < count; ++i) {
                const auto high = static_cast<char>(words[i] >> 8);
                const auto low = static_cast<char>(words[i] & 0xFF);
                bytes += mode ? std::string{high, low} : std::string{low, high};
            }
            CrcState state;
            state.position = words.data();
            state.mode = static_cast<uint16_t>(mode);
            state.crc = 0x4321;
            crcWords(count, state);
            EXPECT_EQ(state.crc, testing_support::crc1201(0x4321, bytes)) << count << " " << mode;
            EXPECT_EQ(state.position, words.data() + count);
        }
}

TEST(FailSafeCheckWord, WorkedExampleAndTheWordsItCovers) {
    ProgramKind kind(2);
    std::vector<uint16_t> image = failSafeFb3();
    EXPECT_EQ(crcBlock(image.data(), image.size()), 0xAB93);

    image[5] = 0x0000;
    EXPECT_EQ(crcBlock(image.data(), image.size()), 0xAB93);
    EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 1);
    updateRecordCheckWord(image.data(), image.size());
    EXPECT_EQ(image[5], 0xAB93);
    EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 0);

    // Every other header word counts; word 9 keeps a length that fits.
    std::vector<uint16_t> room = failSafeFb3();
    room.resize(40);
    for (size_t w = 0; w < 18; ++w) {
        if (w == 5) continue;
        std::vector<uint16_t> changed = room;
        changed[w] = static_cast<uint16_t>(changed[w] + 1);
        EXPECT_NE(crcBlock(changed.data(), changed.size()), 0xAB93) << w;
    }
}

// The check word of a program block in a context, taken from its units as
// they lie, for bodies of an even and an odd number of units: the CRC of
// header words 0-4 and 6-17 and of the body words, each high byte first.
TEST(FailSafeCheckWord, ProgramBlockInAContextCoversEveryWordButTheCheckWord) {
    ProgramKind kind(2);
    for (uint16_t length : {9, 10, 11, 12, 13, 200, 521}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        ContextBuffers b;
        std::vector<uint16_t> words(2 * static_cast<size_t>(length));
        for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0x9E37 * (i + 3) ^ (i << 5));
        words[0] = 0x5A5A;
        words[2] = 0x0094;
        words[9] = length;
        b.setWords(words);
        std::string bytes;
        for (size_t i = 0; i < words.size(); ++i)
            if (i != 5) bytes += std::string{static_cast<char>(words[i] >> 8), static_cast<char>(words[i] & 0xFF)};
        const uint16_t expected = testing_support::crc1201(0, bytes);
        EXPECT_EQ(computeBlockCheckWord(b.context), expected);
        b.word(5) = static_cast<uint16_t>(expected ^ 0x5555);
        EXPECT_EQ(computeBlockCheckWord(b.context), expected);
        b.word(words.size() - 1) ^= 0x0100;
        EXPECT_NE(computeBlockCheckWord(b.context), expected);
    }
}

TEST(FailSafeCheckWord, LengthWordThatDoesNotFitGivesZero) {
    ProgramKind kind(2);
    for (uint16_t length : {0, 8, 12, 0xFFFF}) {
        std::vector<uint16_t> image = failSafeFb3();
        image[9] = length;
        EXPECT_EQ(crcBlock(image.data(), image.size()), 0) << length;
        EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 1) << length;
    }
    std::vector<uint16_t> image = failSafeFb3();
    EXPECT_EQ(crcBlock(image.data(), 5), 0);
    EXPECT_EQ(checkBlockMagic(image.data(), 2), 2);
}

TEST(StandardCheckWord, WorkedExampleDataBlocksAndLength) {
    ProgramKind kind(3);
    std::vector<uint16_t> image = standardOb1();
    EXPECT_EQ(wordSumBlock(image.data(), image.size()), 0x8059);
    image[5] = 0x1234;
    EXPECT_EQ(wordSumBlock(image.data(), image.size()), 0x8059);
    EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 1);
    image[5] = 0x8059;
    EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 0);
    // The last six words are not summed.
    image[17] = 0x7777;
    EXPECT_EQ(wordSumBlock(image.data(), image.size()), 0x8059);

    image[9] = 10;  // beyond the buffer
    EXPECT_EQ(wordSumBlock(image.data(), image.size()), 0);
    EXPECT_EQ(isBlockCheckWrong(image.data(), image.size()), 1);

    std::vector<uint16_t> data = standardOb1();
    data[2] = 0x0044;
    data[3] = 0x080C;
    EXPECT_EQ(wordSumBlock(data.data(), data.size()), 0);
    data[5] = 0x0001;
    EXPECT_EQ(isBlockCheckWrong(data.data(), data.size()), 1);
    data[5] = 0;
    EXPECT_EQ(isBlockCheckWrong(data.data(), data.size()), 0);
}

TEST(ParameterCheckSum, WeighsEachDeclarationByItsPosition) {
    ProgramKind kind(2);
    ContextBuffers b;
    std::vector<uint16_t> words(18 + 12 + 4, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = 0x0394;
    words[3] = 0x4003;
    words[9] = 9 + 6 + 2;
    const uint16_t declarations[] = {1, 0, 2, 3, 0, 1, 0, 0, 0, 0, 0, 5};
    std::copy(std::begin(declarations), std::end(declarations), words.begin() + 18);
    b.setWords(words);
    EXPECT_EQ(parameterCheckSum(b.context), 28);
    EXPECT_EQ(blockCodeStart(b.context), 15);

    updateBlockCheckWords(b.context);
    EXPECT_EQ(b.word(4), 28);
    EXPECT_EQ(b.context.statementCount, 17);
    words[4] = 28;
    EXPECT_EQ(b.word(5), crcBlock(words.data(), words.size()));
    EXPECT_EQ(blockCheckDiffers(b.context), 0);
    b.image[2].operand ^= 1;
    EXPECT_EQ(blockCheckDiffers(b.context), 1);

    b.setWords({0, 0, 0x0094});
    EXPECT_EQ(parameterCheckSum(b.context), 0);
}

TEST(FailSafeDataBlock, TypeTableApartGivesTheFileCheckWord) {
    ProgramKind kind(2);
    // DB 12: one type-table unit, two data units; word 4 carries a value.
    std::vector<uint16_t> header = {0x5A5A, 0xA5A5, 0x0187, 0x000C, 0x4321, 0, 0, 0, 0, 12,
                                    0,      0,      0,      0,      0,      0, 0, 0};
    const uint8_t types[] = {0xC0, 0x20, 0x00, 0x00};
    const std::vector<uint16_t> data = {0x0102, 0x0304, 0, 0};

    std::vector<uint16_t> file = header;
    file.push_back(static_cast<uint16_t>(types[0] | (types[1] << 8)));
    file.push_back(static_cast<uint16_t>(types[2] | (types[3] << 8)));
    file.insert(file.end(), data.begin(), data.end());

    ContextBuffers b;
    std::vector<uint16_t> apart = header;
    apart.insert(apart.end(), data.begin(), data.end());
    b.setWords(apart);
    std::copy(std::begin(types), std::end(types), b.texts[0]);

    const uint16_t expected = crcBlock(file.data(), file.size());
    EXPECT_EQ(computeBlockCheckWord(b.context), expected);
    updateBlockCheckWords(b.context);
    EXPECT_EQ(b.word(4), 0x4321);
    EXPECT_EQ(b.word(5), expected);

    // Data bytes go in stored order: swapping a data word's bytes counts.
    file[20] = 0x0201;
    EXPECT_NE(crcBlock(file.data(), file.size()), expected);
}

// A fail-safe DB 12 of `dataWords` data words with the smallest type table
// that holds them (T = 256 is written as a size byte of 0), laid out as
// the context keeps it and as a file holds it.  Type bytes and data words
// all differ, so that a word left out or fed twice changes the CRC.
struct LargeDataBlock {
    std::vector<uint16_t> file;
    ContextBuffers buffers;

    explicit LargeDataBlock(int dataWords) {
        const int tableUnits = (dataWords + 3) / 4;
        const int dataUnits = (dataWords + 1) / 2;
        std::vector<uint16_t> header(18, 0);
        header[0] = 0x5A5A;
        header[1] = 0xA5A5;
        header[2] = static_cast<uint16_t>(((tableUnits & 0xFF) << 8) | 0x87);
        header[3] = 0x000C;
        header[4] = 0x4321;
        header[9] = static_cast<uint16_t>(9 + tableUnits + dataUnits);

        std::vector<uint8_t> types(4 * static_cast<size_t>(tableUnits), 0);
        for (int i = 0; i < dataWords; ++i) types[static_cast<size_t>(i)] = static_cast<uint8_t>(0x20 + i % 0x9F);
        std::vector<uint16_t> data(2 * static_cast<size_t>(dataUnits), 0);
        for (int i = 0; i < dataWords; ++i) data[static_cast<size_t>(i)] = static_cast<uint16_t>(0x1357 * (i + 1));

        file = header;
        for (size_t i = 0; i < types.size(); i += 2)
            file.push_back(static_cast<uint16_t>(types[i] | (types[i + 1] << 8)));
        file.insert(file.end(), data.begin(), data.end());

        std::vector<uint16_t> apart = header;
        apart.insert(apart.end(), data.begin(), data.end());
        buffers.setWords(apart);
        std::memcpy(buffers.texts.get(), types.data(), types.size());
    }
};

// The data of a block of up to 1024 words fit the image although the whole
// block with its type table does not (above 692 data words): the check
// word is the same with the type table apart and contiguous, and updating
// it leaves no difference behind.
TEST(FailSafeDataBlock, LargeBlocksGetTheFileCheckWordWithTheTypeTableApart) {
    ProgramKind kind(2);
    for (int dataWords : {1, 692, 693, 1024}) {
        SCOPED_TRACE(testing::Message() << dataWords << " data words");
        LargeDataBlock block(dataWords);
        const uint16_t expected = crcBlock(block.file.data(), block.file.size());
        EXPECT_NE(expected, 0);
        EXPECT_EQ(computeBlockCheckWord(block.buffers.context), expected);

        updateBlockCheckWords(block.buffers.context);
        EXPECT_EQ(block.buffers.word(4), 0x4321);
        EXPECT_EQ(block.buffers.word(5), expected);
        EXPECT_EQ(blockCheckDiffers(block.buffers.context), 0);
        block.file[5] = expected;
        EXPECT_EQ(isBlockCheckWrong(block.file.data(), block.file.size()), 0);

        // The last data word and the last type byte are covered.
        const size_t lastData = 18 + static_cast<size_t>(dataWords) - 1;
        block.buffers.word(lastData) ^= 1;
        EXPECT_EQ(blockCheckDiffers(block.buffers.context), 1);
        LargeDataBlock typeChanged(dataWords);
        typeChanged.buffers.typeByte(static_cast<size_t>(dataWords) - 1) = 0;
        EXPECT_NE(computeBlockCheckWord(typeChanged.buffers.context), expected);
    }
}

// Lengths around the image buffer: data that fill it to its last word still
// count, one unit more (or a length below the header) gives 0.
TEST(FailSafeDataBlock, LengthWordThatFitsNeitherBufferGivesZero) {
    ProgramKind kind(2);
    const int imageDataWords = 2 * kImageUnits - 18;  // 1040
    const struct {
        uint16_t length;
        bool fits;
    } cases[] = {
        {static_cast<uint16_t>(9 + 256 + imageDataWords / 2), true},
        {static_cast<uint16_t>(9 + 256 + imageDataWords / 2 + 1), false},
        {0xFFFF, false},
        {8, false},
        {0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        LargeDataBlock block(1024);
        block.buffers.image[4].operand = c.length;
        // The same block as a file: header, the 256 type-table units, and
        // the data the context holds behind its header.
        std::vector<uint16_t> file(block.file.begin(), block.file.begin() + 18 + 512);
        for (size_t w = 18; w < 2 * static_cast<size_t>(kImageUnits); ++w) file.push_back(block.buffers.word(w));
        file[9] = c.length;
        const uint16_t check = computeBlockCheckWord(block.buffers.context);
        if (c.fits) {
            EXPECT_NE(check, 0);
            EXPECT_EQ(check, crcBlock(file.data(), file.size()));
        } else {
            EXPECT_EQ(check, 0);
        }
    }
}

TEST(StandardDataBlock, UpdateClearsBothCheckWords) {
    ProgramKind kind(3);
    ContextBuffers b;
    b.setWords({0x5A5A, 0xA5A5, 0x0144, 0x080C, 0x1111, 0x2222, 0, 0, 0, 10, 0, 0, 0, 0});
    updateBlockCheckWords(b.context);
    EXPECT_EQ(b.word(4), 0);
    EXPECT_EQ(b.word(5), 0);
    EXPECT_EQ(b.context.statementCount, 10);
}

TEST(CheckBlockMagic, FlagsAndMagicWord) {
    const struct {
        uint16_t kind, word0, flags, result;
    } cases[] = {
        {2, 0x5A5A, 0x84, 0}, {2, 0x5A5A, 0x87, 0}, {2, 0x5A5A, 0x80, 1}, {2, 0x5A5A, 0x04, 1},
        {2, 0x5A5A, 0x40, 1}, {2, 0x5A5B, 0x84, 2}, {3, 0x5A5A, 0x40, 0}, {3, 0x5A5A, 0x00, 0},
        {3, 0x0000, 0x40, 2},
    };
    for (const auto& c : cases) {
        ProgramKind kind(c.kind);
        const uint16_t image[3] = {c.word0, 0x1234, c.flags};
        EXPECT_EQ(checkBlockMagic(image, 3), c.result) << c.kind << " " << c.flags;
    }
}

TEST(ProgramCrc, RunsOverTheLengthInControllerOrderAndChains) {
    std::vector<uint8_t> image(48, 0);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    image[18] = 0x00;
    image[19] = 0x0A;  // 10 units = 40 bytes
    uint16_t expected = 0x1111;
    for (size_t i = 0; i < 40; ++i) expected = crcByte8005(expected, image[i]);
    EXPECT_EQ(crc16(0x1111, image.data(), image.size()), expected);

    image[19] = 0x0D;  // 52 bytes, beyond the buffer
    EXPECT_EQ(crc16(0x1111, image.data(), image.size()), 0);
    EXPECT_EQ(crc16(0x1111, image.data(), 10), 0);
}

TEST(DataBlockLength, TypeTableUnitsUsedLengthAndConsistency) {
    ProgramKind kind(2);
    ContextBuffers b;
    b.setWords({0x5A5A, 0xA5A5, 0x0087, 0x000C, 0, 0, 0, 0, 0, 29});
    EXPECT_EQ(typeTableUnits(b.context), 0);
    b.image[4].operand = 30;
    EXPECT_EQ(typeTableUnits(b.context), 256);
    const uint16_t words[10] = {0, 0, 0x0087, 0, 0, 0, 0, 0, 0, 30};
    EXPECT_EQ(typeTableUnitsOfImage(words, 10), 256);
    EXPECT_EQ(typeTableUnitsOfImage(words, 9), 0);

    // Two type-table units, three used words: 9 + 2 + 2 units.
    b.setWords({0x5A5A, 0xA5A5, 0x0287, 0x000C, 0, 0, 0, 0, 0, 13});
    b.texts[0][0] = static_cast<char>(0xC0);
    b.texts[0][2] = static_cast<char>(0xC0);
    EXPECT_EQ(getDataBlockUsedLength(b.context), 3);
    EXPECT_EQ(checkDataBlockLength(b.context), 1);
    b.image[4].operand = 14;
    EXPECT_EQ(checkDataBlockLength(b.context), 0);
    b.image[4].operand = 0;
    EXPECT_EQ(checkDataBlockLength(b.context), 0);

    // A size byte of 0 counts 256 units only in a block longer than its header.
    b.setWords({0x5A5A, 0xA5A5, 0x0087, 0x000C, 0, 0, 0, 0, 0, 9});
    EXPECT_EQ(getDataBlockUsedLength(b.context), 0);
    b.image[4].operand = 10;
    b.texts[63][15] = 1;
    EXPECT_EQ(getDataBlockUsedLength(b.context), 1024);
}

}  // namespace
