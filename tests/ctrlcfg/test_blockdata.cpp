// readBlockData: the header and data of a project's block file, DB002 in
// both forms, all data with the unused words at the end left out of the
// length, a format area of 256 units, missing and short files, and buffers
// too small for the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "configdb.h"
#include "ctrlcfg/ctrlcfg.h"
#include "guardedbuffer.h"
#include "programkind.h"

namespace {

using testing_support::ConfigDb;
using testing_support::GuardedBuffer;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::wordAt;

constexpr uint16_t kDb002 = 0x0802;
constexpr uint16_t kDb007 = 0x0807;

// A data block of the kind in force: `formats` (4 per unit) in front of
// `dataWords` words 0x1100 + i; header byte 5 as given (the format units
// unless set otherwise).
std::string dataBlockFile(uint16_t kind, const std::string& formats, size_t dataWords,
                          int byte5 = -1) {
    const auto units = static_cast<uint8_t>(byte5 >= 0 ? byte5 : formats.size() / 4);
    std::vector<uint16_t> words =
        testing_support::blockHeader(testing_support::dataBlockFlags(kind), units, 0x0007);
    for (size_t i = 0; i + 1 < formats.size(); i += 2) words.push_back(wordAt(formats, i));
    for (size_t i = 0; i < dataWords; ++i) words.push_back(static_cast<uint16_t>(0x1100 + i));
    testing_support::sealImage(words, true);
    return testing_support::blockFile(kind, words);
}

class BlockData : public testing_support::BlockFileFixture {
protected:
    ProgramKind kind_{kFs};
    uint8_t header_[kBlockDataHeaderBytes] = {};
    std::string header() const { return std::string(reinterpret_cast<const char*>(header_), sizeof header_); }
};

TEST_F(BlockData, ConfigurationBlockInBothForms) {
    for (const uint16_t words : {testing_support::kConfigDbShortWords, testing_support::kConfigDbLongWords}) {
        SCOPED_TRACE(words);
        ConfigDb db;
        db.words = words;
        db.controllerType = 10;
        db.identPairs[3] = {0x0110, 0x0001};
        const std::string file = testing_support::configDbFile(db);
        writeProjectFile(testing_support::kConfigDbFileName, file);
        const size_t bytes = 2u * words;

        GuardedBuffer all(bytes);
        ASSERT_EQ(readBlockData(kDb002, kAllBlockData, header_, all.data(), bytes, session()), 0);
        EXPECT_EQ(all.text(0, bytes), testing_support::configDbData(db));
        EXPECT_TRUE(all.guardIntact());
        // Header words 0-17 as in the file; word 18 the used data length
        // (no format byte of DB002 is 0).
        EXPECT_EQ(header().substr(0, 36), file.substr(32, 36));
        EXPECT_EQ(wordAt(header(), 36), bytes);
        EXPECT_EQ(header_[5], words / 4);

        // The first 40 bytes: the header as in the file, word 18 included.
        GuardedBuffer first(40);
        ASSERT_EQ(readBlockData(kDb002, 40, header_, first.data(), 40, session()), 0);
        EXPECT_EQ(first.text(0, 40), testing_support::configDbData(db).substr(0, 40));
        EXPECT_EQ(header(), file.substr(32, 38));
    }
}

// Unused words (format byte 0) at the end of the data are left out of the
// length in header word 18, counted from the last format byte back, never
// the first of the last eight.
TEST_F(BlockData, UnusedWordsAtTheEndLeaveTheLength) {
    const std::string E = "\xE0";
    const std::string Z(1, '\0');
    struct Case {
        const char* what;
        std::string formats;
        size_t dataWords;
        uint16_t used;
    };
    const Case cases[] = {
        {"no unused word", std::string(8, '\xE0'), 8, 16},
        {"three unused words", E + E + E + E + E + Z + Z + Z, 8, 10},
        {"a zero before a used word does not count", E + E + E + Z + E + E + Z + E, 8, 16},
        {"all unused: the first of the eight is not counted", std::string(8, '\0'), 8, 2},
        {"only the last eight are looked at", std::string(4, '\xE0') + std::string(12, '\0'), 16, 18},
        {"a format area of 4 bytes", E + Z + Z + Z, 4, 2},
        {"a zero-format count of 0 with no data", E + E + E + E, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile("DB007.BIN", dataBlockFile(kFs, c.formats, c.dataWords));
        GuardedBuffer data(2 * c.dataWords);
        ASSERT_EQ(readBlockData(kDb007, kAllBlockData, header_, data.data(), data.capacity, session()), 0);
        EXPECT_EQ(wordAt(header(), 36), c.used);
        for (size_t i = 0; i < c.dataWords; ++i) EXPECT_EQ(data.word(2 * i), 0x1100 + i) << i;
        EXPECT_TRUE(data.guardIntact());
    }
}

TEST_F(BlockData, HeaderByteFiveZeroIsAFormatAreaOf256Units) {
    // 1024 format bytes, the last eight with two unused words, then 20 units
    // of data: the length word 9 + 256 + 20 = 285 is above 9 + 20.
    std::string formats(1024, '\xA0');
    formats[1022] = formats[1023] = '\0';
    writeProjectFile("DB007.BIN", dataBlockFile(kFs, formats, 40, 0));
    GuardedBuffer data(80);
    ASSERT_EQ(readBlockData(kDb007, kAllBlockData, header_, data.data(), data.capacity, session()), 0);
    EXPECT_EQ(header_[5], 0);
    EXPECT_EQ(wordAt(header(), 18), 285);
    EXPECT_EQ(wordAt(header(), 36), 76);
    EXPECT_EQ(data.word(0), 0x1100);
    EXPECT_EQ(data.word(78), 0x1100 + 39);
}

TEST_F(BlockData, StandardProgramHasTheShorterHeader) {
    ProgramKind standard(kSt);
    writeProjectFile("DB007.BIN", dataBlockFile(kSt, std::string(8, '\xC0'), 8));
    GuardedBuffer data(16);
    ASSERT_EQ(readBlockData(kDb007, kAllBlockData, header_, data.data(), data.capacity, session()), 0);
    EXPECT_EQ(data.word(0), 0x1100);
    EXPECT_EQ(data.word(14), 0x1107);
    EXPECT_EQ(wordAt(header(), 36), 16);
}

TEST_F(BlockData, MissingShortAndTooLarge) {
    // Missing: the block name for the caller's message.
    GuardedBuffer name(16);
    EXPECT_EQ(readBlockData(kDb007, 40, header_, name.data(), name.capacity, session()), 310);
    EXPECT_EQ(name.text(0, 6), std::string("DB007\0", 6));
    EXPECT_EQ(name.bytes[6], GuardedBuffer::kFill);
    GuardedBuffer three(3);
    EXPECT_EQ(readBlockData(kDb007, 40, header_, three.data(), three.capacity, session()), 310);
    EXPECT_EQ(three.text(0, 3), std::string("DB\0", 3));
    EXPECT_TRUE(three.guardIntact());

    ConfigDb db;
    const std::string file = testing_support::configDbFile(db);
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t count;
        size_t capacity;
    };
    std::string lengthBelowHeader = file;
    lengthBelowHeader[32 + 18] = 9;  // word 9 below the header and format units
    lengthBelowHeader[32 + 19] = 0;
    const Case cases[] = {
        {"a file header only", file.substr(0, 32), 40, 100},
        {"a block header cut short", file.substr(0, 60), 40, 100},
        {"data cut short", file.substr(0, file.size() - 1), kAllBlockData, 1744},
        {"data cut short, first bytes", file.substr(0, 68 + 872 + 20), 40, 100},
        {"a length word below the header", lengthBelowHeader, kAllBlockData, 1744},
        {"all data into a buffer one byte short", file, kAllBlockData, 1743},
        {"a count past the buffer", file, 100, 99},
        {"all data into no buffer", file, kAllBlockData, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile(testing_support::kConfigDbFileName, c.bytes);
        GuardedBuffer data(c.capacity);
        EXPECT_EQ(readBlockData(kDb002, c.count, header_, data.data(), c.capacity, session()), 318);
        EXPECT_TRUE(data.guardIntact());
    }
    // Data that do not fit are not read at all.
    writeProjectFile(testing_support::kConfigDbFileName, file);
    GuardedBuffer small(1743);
    EXPECT_EQ(readBlockData(kDb002, kAllBlockData, header_, small.data(), small.capacity, session()), 318);
    EXPECT_TRUE(small.untouched());
}

}  // namespace
