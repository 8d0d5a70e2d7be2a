// Block files and their transfer: the block file with its comment file and
// comment index read into the BlockContext and saved from it, the checks of
// a block file, the segment labels in the comment entries, damaged files,
// failed and protected writes, and the other transfers of the same entry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "shell/comments.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::appendWord;
using testing_support::blockFile;
using testing_support::blockHeader;
using testing_support::commentEntry;
using testing_support::commentIndex;
using testing_support::dataBlockFlags;
using testing_support::expectGolden;
using testing_support::fileHeader;
using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::programImage;
using testing_support::readFile;
using testing_support::sealImage;
using testing_support::statementTexts;
using testing_support::Unit;
using testing_support::wordAt;
using namespace testing_support::keys;

class BlockFiles : public testing_support::BlockFileFixture {
protected:
    uint16_t transfer(uint16_t flags, const char* name) {
        nameBlock(name);
        return transferBlockFile(flags, context(), session(), name);
    }
    uint16_t word(int w) const {
        const Statement& s = frame.startBlock.blockContext.image[w / 2];
        return w % 2 ? s.operand : s.code;
    }
    std::vector<uint16_t> imageWords() const {
        std::vector<uint16_t> words;
        for (int w = 0; w < 2 * word(9); ++w) words.push_back(word(w));
        return words;
    }
    std::string texts() {
        return std::string(&context().statementTexts[0][0], 16 * kMaxStatements);
    }
    std::string labels() {
        std::string all;
        for (int i = 0; i < kLabelSlots && context().labelNumbers[i] != kLabelEndMark; ++i)
            all += std::to_string(context().labelNumbers[i]) + ":" + context().labelNames[i] + " ";
        return all;
    }
    void acknowledge() { clearMessageLines(); }
    // The row of the standing and temporary prompts.
    std::string promptRow() const { return console.rowText(22); }
};

// ---------------------------------------------------------------------------
// Golden files
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, ProgramBlocksWithDeclarationsAndTexts) {
    struct Case {
        uint16_t kind;
        const char* name;
        uint16_t identity;
        std::vector<std::vector<uint16_t>> declarations;
        std::vector<Unit> statements;
        const char* golden;
    };
    const Case cases[] = {
        {kFs, "FB010", 0x400A,
         {{0x0001, 0x0000, 0x494E, 0x3120}, {0x0104, 0x0002, 0x4F55, 0x5420}},
         {{0x1000, 0x0010}, {0x0800, 0x0020}, {0xF400, 0x0000}}, "FB010_FS.BIN"},
        {kSt, "SB020", 0x1014, {{0x0002, 0x0001, 0x5052, 0x4553}},
         {{0x1000, 0x0011}, {0x0800, 0x0021}, {0xF400, 0x0000}}, "SB020_ST.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramKind kind(c.kind);
        std::vector<uint16_t> words = programImage(c.identity, c.declarations, c.statements, 0, "MIXER");
        words[6] = 0x3F21;  // a time stamp of an earlier save
        words[7] = 0x4A8C;
        sealImage(words, false);
        const size_t units = words.size() / 2;
        const size_t codeStart = g_headerUnits + 2 * c.declarations.size();
        const std::string file =
            blockFile(c.kind, words, statementTexts(units, codeStart, {"first", "second", "end"}));
        writeProjectFile(std::string(c.name) + ".BIN", file);

        ASSERT_EQ(transfer(2, c.name), 1);
        EXPECT_EQ(isBlockModified(), 0);
        EXPECT_EQ(context().statementCount, static_cast<int16_t>(units));
        EXPECT_EQ(context().currentStatement, static_cast<int16_t>(codeStart));
        EXPECT_EQ(promptRow().substr(0, 6), "Done. ");
        ASSERT_EQ(transfer(3, c.name), 1);
        EXPECT_EQ(promptRow().substr(0, 7), "Saved. ");
        EXPECT_EQ(lastMessageNumber(), 0);
        const std::string saved = readProjectFile(std::string(c.name) + ".BIN");
        expectGolden(c.golden, saved);

        // The golden read by its layout: file header, image, texts.
        EXPECT_EQ(saved.substr(0, 32), fileHeader(c.kind));
        const size_t h = g_headerUnits;
        EXPECT_EQ(wordAt(saved, 32 + 0), 0x5A5A);
        EXPECT_EQ(wordAt(saved, 32 + 2), 0xA5A5);
        EXPECT_EQ(wordAt(saved, 32 + 4) >> 8, c.declarations.size());
        EXPECT_EQ(wordAt(saved, 32 + 6), c.identity);
        EXPECT_EQ(wordAt(saved, 32 + 12), 0x3F21);  // words 6-7 kept
        EXPECT_EQ(wordAt(saved, 32 + 14), 0x4A8C);
        EXPECT_EQ(wordAt(saved, 32 + 18), units);
        // The name in controller order: the first of two characters in the
        // high byte of its word.
        EXPECT_EQ(saved.substr(32 + 20, 8), "IMEX R  ");
        const size_t declarationsAt = 32 + 4 * h;
        for (size_t d = 0; d < c.declarations.size(); ++d)
            for (size_t w = 0; w < 4; ++w)
                EXPECT_EQ(wordAt(saved, declarationsAt + 8 * d + 2 * w), c.declarations[d][w]);
        for (size_t s = 0; s < c.statements.size(); ++s) {
            EXPECT_EQ(wordAt(saved, 32 + 4 * (codeStart + s)), c.statements[s].code);
            EXPECT_EQ(wordAt(saved, 32 + 4 * (codeStart + s) + 2), c.statements[s].operand);
        }
        const size_t textsAt = 32 + 4 * units;
        const size_t d = h - 7;
        EXPECT_EQ(saved.size(), textsAt + 16 * (units - d));
        EXPECT_EQ(saved.substr(textsAt + 16 * (codeStart - d), 6), std::string("first\0", 6));
        EXPECT_EQ(saved.substr(textsAt + 16 * (units - 1 - d), 4), std::string("end\0", 4));
        EXPECT_EQ(saved, file);
    }
}

TEST_F(BlockFiles, DataBlocksHeaderAloneAndWithTableDataAndComments) {
    {
        SCOPED_TRACE("fail-safe DB 3 with T = 0");
        ProgramKind kind(kFs);
        std::vector<uint16_t> words = blockHeader(dataBlockFlags(kFs), 0, 0x0003);
        sealImage(words, true);
        writeProjectFile("DB003.BIN", blockFile(kFs, words));
        ASSERT_EQ(transfer(2, "DB003"), 1);
        ASSERT_EQ(transfer(3, "DB003"), 1);
        const std::string saved = readProjectFile("DB003.BIN");
        expectGolden("DB003_T0.BIN", saved);
        EXPECT_EQ(saved.size(), 32u + 36u);  // the header alone
        EXPECT_EQ(wordAt(saved, 32 + 4), 0x0087);
        EXPECT_EQ(wordAt(saved, 32 + 6), 0x0003);
        EXPECT_EQ(wordAt(saved, 32 + 18), 9);
    }
    {
        SCOPED_TRACE("standard DB 4 with a type table, data and comments");
        ProgramKind kind(kSt);
        // T = 1 unit: four type bytes; n = 2 units: four data words, each
        // with a comment of 45 characters padded with blanks; then the
        // block comment.
        std::vector<uint16_t> words = blockHeader(dataBlockFlags(kSt), 1, 0x0804);
        words.insert(words.end(), {0x0201, 0x0403, 0x1234, 0xABCD, 0x0001, 0xFFFF});
        sealImage(words, true);
        auto comments = [](char padding) {
            std::string tail;
            for (const char* comment : {"Level tank 1", "Pressure", "", "Spare"})
                tail += (std::string(comment) + std::string(45, padding)).substr(0, 45);
            return tail + "Tank levels\rsecond line";
        };
        // The type table bytes as they lie in the file, before the data.
        // Comments padded with zeros (an older writer, an empty slot) read
        // alike and are saved as they were, as are those padded with blanks.
        for (const char padding : {'\0', ' '}) {
            SCOPED_TRACE(padding == ' ' ? "padded with blanks" : "padded with zeros");
            const std::string file = blockFile(kSt, words, comments(padding));
            writeProjectFile("DB004.BIN", file);
            ASSERT_EQ(transfer(2, "DB004"), 1);
            EXPECT_EQ(getWorkAreaContent(), kWorkAreaComments);
            const char* area = reinterpret_cast<char*>(context().workArea);
            auto slot = [area](int n) { return std::string(area + 46 * n, strnlen(area + 46 * n, 46)); };
            EXPECT_EQ(slot(0), (std::string("Level tank 1") + std::string(45, padding)).substr(0, 45).c_str());
            EXPECT_EQ(slot(3), (std::string("Spare") + std::string(45, padding)).substr(0, 45).c_str());
            EXPECT_EQ(area[46 * 3 + 45], '\0');
            EXPECT_STREQ(area + 47104, "Tank levels\rsecond line");
            EXPECT_EQ(context().image[7].code, 0x1234);  // the data behind the header
            EXPECT_EQ(static_cast<uint8_t>(context().statementTexts[0][0]), 0x01);  // the type table
            ASSERT_EQ(transfer(3, "DB004"), 1);
            EXPECT_EQ(readProjectFile("DB004.BIN"), file);
        }
        const std::string saved = readProjectFile("DB004.BIN");
        expectGolden("DB004_ST.BIN", saved);
        // By the layout: header 28 bytes, type table 4, data 8, comments.
        EXPECT_EQ(wordAt(saved, 32 + 4), 0x0144);
        EXPECT_EQ(wordAt(saved, 32 + 18), 10);
        EXPECT_EQ(wordAt(saved, 32 + 8), 0);  // a standard data block: words 4 and 5 are 0
        EXPECT_EQ(wordAt(saved, 32 + 10), 0);
        EXPECT_EQ(saved.substr(60, 4), std::string("\x01\x02\x03\x04", 4));
        EXPECT_EQ(wordAt(saved, 64), 0x1234);
        EXPECT_EQ(wordAt(saved, 70), 0xFFFF);
        EXPECT_EQ(saved.substr(72, 12), "Level tank 1");
        EXPECT_EQ(saved.substr(72 + 12, 33), std::string(33, ' '));
        EXPECT_EQ(saved.substr(72 + 45, 8), "Pressure");
        EXPECT_EQ(saved.substr(72 + 90, 45), std::string(45, ' '));
        EXPECT_EQ(saved.substr(72 + 180), "Tank levels\rsecond line");
    }
}

// A data block read and saved unchanged is written back as it was read:
// each comment slot's 45 bytes as they stand, so that the zeros of an empty
// slot (the padding word's comment behind an odd number of data words)
// stay zeros.  The same for every data block file that the tests and the
// demo keep.
TEST_F(BlockFiles, DataBlocksReadAndSavedUnchangedStayByteForByte) {
    struct Case {
        std::string what;
        std::string file;
    };
    std::vector<Case> cases;
    // One KH data word with the comment "abc" (padded with blanks, as the
    // editor's field leaves it) and its padding word without a comment: the
    // second slot is 45 zeros, at bytes 113-157 (ST) or 121-165 (FS).
    for (const uint16_t k : {kSt, kFs}) {
        ProgramKind kind(k);
        std::vector<uint16_t> words = blockHeader(dataBlockFlags(k), 1, 0x0805);
        words.insert(words.end(), {0x00C0, 0x0000, 0x1234, 0x0000});
        sealImage(words, true);
        const std::string file =
            blockFile(k, words, "abc" + std::string(42, ' ') + std::string(45, '\0'));
        EXPECT_EQ(file.size(), k == kSt ? 158u : 166u);
        cases.push_back({k == kSt ? "one KH word, ST" : "one KH word, FS", file});
    }
    // The data block files among the goldens and the demo: named DBnnn
    // somewhere in their names.
    const std::string source = ZLKVG_SOURCE_DIR;
    std::vector<std::filesystem::path> folders = {source + "/data/demo"};
    for (const auto& folder : std::filesystem::directory_iterator(source + "/tests"))
        if (std::filesystem::is_directory(folder.path() / "golden")) folders.push_back(folder.path() / "golden");
    for (const auto& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const size_t db = name.find("DB");
            const bool dataBlock = db != std::string::npos && db + 5 <= name.size() &&
                                   std::all_of(name.begin() + static_cast<long>(db) + 2,
                                               name.begin() + static_cast<long>(db) + 5, ::isdigit);
            if (dataBlock && entry.path().extension() == ".BIN")
                cases.push_back({entry.path().lexically_relative(source).string(), readFile(entry.path().string())});
        }
    }
    EXPECT_GE(cases.size(), 9u) << "the data blocks of the goldens and the demo were found";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.file.size(), 32u + 36u);
        const uint16_t k = c.file.substr(8, 2) == "FS" ? kFs : kSt;
        ProgramKind kind(k);
        char name[8];
        std::snprintf(name, sizeof name, "DB%03u", static_cast<unsigned>(wordAt(c.file, 32 + 6) & 0xFF));
        writeProjectFile(std::string(name) + ".BIN", c.file);
        ASSERT_EQ(transfer(2, name), 1);
        EXPECT_EQ(isBlockModified(), 0);
        ASSERT_EQ(transfer(3, name), 1);
        EXPECT_EQ(lastMessageNumber(), 0);
        // Every save writes the program file header anew (its stamp blank);
        // the block behind it is the one read, byte for byte.  A block
        // loaded from the controller has no comments in its file (it ends
        // with its image): it gains its 2n empty comment slots, zeros.
        const std::string saved = readProjectFile(std::string(name) + ".BIN");
        EXPECT_EQ(saved.substr(0, 32), fileHeader(k));
        std::string expected = c.file.substr(32);
        const size_t units = wordAt(c.file, 32 + 18);
        if (c.file.size() == 32 + 4 * units) {
            const size_t dataUnits = units - g_headerUnits - static_cast<uint8_t>(c.file[32 + 5]);
            expected += std::string(2 * dataUnits * 45, '\0');
        }
        EXPECT_EQ(saved.substr(32), expected);
        std::filesystem::remove(projectFile(std::string(name) + ".BIN"));
    }
}

TEST_F(BlockFiles, SegmentLabelsAreStoredInTheCommentEntries) {
    ProgramKind kind(kFs);
    // Segment 0 has comment 1 with the label START; segments 1 and 2 have
    // no comment yet; segment 2 gets the label E@ND in the editor.
    const std::vector<uint16_t> words = programImage(
        0x2007, {},
        {{0xFA00, 1}, {0x1000, 0x10}, {0xFA01, 0}, {0x0800, 0x20}, {0xFA02, 0}, {0xF400, 0}}, 1);
    writeProjectFile("PB007.BIN", blockFile(kFs, words, statementTexts(15, 9, {})));
    writeProjectFile("PB007.KOM", fileHeader(kFs, 1) + commentEntry(1, "START", "first comment"));
    ASSERT_EQ(transfer(2, "PB007"), 1);
    EXPECT_EQ(labels(), "0:START ");
    std::strcpy(context().labelNames[1], "E@ND");
    context().labelNumbers[1] = 2;
    context().labelNumbers[2] = kLabelEndMark;

    ASSERT_EQ(transfer(3, "PB007"), 1);
    // From the last segment to the first: segment 2 gets comment 2, segment
    // 1 comment 3; segment 0 keeps its entry with its label written over.
    EXPECT_EQ(word(8), 3);
    EXPECT_EQ(context().image[13].operand, 2);
    EXPECT_EQ(context().image[11].operand, 3);
    EXPECT_EQ(context().image[9].operand, 1);
    EXPECT_EQ(isBlockModified(), 'M');
    const std::string kom = readProjectFile("PB007.KOM");
    const std::string ind = readProjectFile("PB007.IND");
    expectGolden("PB007.KOM", kom);
    expectGolden("PB007.IND", ind);
    const std::string expected = fileHeader(kFs, 3) + commentEntry(1, "START", "first comment") +
                                 commentEntry(2, "E\x01ND", "") + commentEntry(3, "", "");
    EXPECT_EQ(kom, expected);
    EXPECT_EQ(ind, commentIndex(expected));
    EXPECT_EQ(readFile(programFile("K31KOM.TMP")), expected);

    // Read again: the labels come back from the entries.
    ASSERT_EQ(transfer(2, "PB007"), 1);
    EXPECT_EQ(labels(), "2:E@ND 0:START ");
    EXPECT_EQ(word(8), 3);
}

TEST_F(BlockFiles, CommentWorkFileAppendAndReplace) {
    ProgramKind kind(kFs);
    writeProjectFile("PB001.BIN",
                     blockFile(kFs, programImage(0x2001, {},
                                                 {{0xFA00, 1}, {0xFA01, 2}, {0xFA02, 3}, {0xFA03, 0}},
                                                 3),
                               statementTexts(13, 9, {})));
    writeProjectFile("PB001.KOM", fileHeader(kFs, 3) + commentEntry(1, "", "one") +
                                      commentEntry(2, "", "two") + commentEntry(3, "", "three"));
    ASSERT_EQ(transfer(2, "PB001"), 1);
    clearBlockModified();
    const std::string work = programFile("K31KOM.TMP");

    // Append: the first comment of segment 3 gets number word 8 + 1.
    ASSERT_EQ(writeSegmentComment(0, 12, 0, "four@", context(), session()), 1);
    EXPECT_EQ(context().image[12].operand, 4);
    EXPECT_EQ(word(8), 4);
    std::string expected = fileHeader(kFs, 4) + commentEntry(1, "", "one") + commentEntry(2, "", "two") +
                           commentEntry(3, "", "three") + commentEntry(4, "", "four@");
    EXPECT_EQ(readFile(work), expected);
    expectGolden("K31KOM_APPEND.TMP", readFile(work));

    // Replace the middle entry: everything behind it moves.
    uint32_t offset = 0;
    char* text = nullptr;
    readSegmentComment(0, 10, offset, text, context());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(offset, 32u + 21u + 3u + 21u);
    plat::freeMemory(text);
    ASSERT_EQ(writeSegmentComment(0, 10, offset, "TWO\rlines", context(), session()), 1);
    expected = fileHeader(kFs, 4) + commentEntry(1, "", "one") + commentEntry(2, "", "TWO\rlines") +
               commentEntry(3, "", "three") + commentEntry(4, "", "four@");
    EXPECT_EQ(readFile(work), expected);
    expectGolden("K31KOM_MIDDLE.TMP", readFile(work));

    // Replace the last: nothing is left behind the new text.
    readSegmentComment(0, 12, offset, text, context());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "four@");
    plat::freeMemory(text);
    ASSERT_EQ(writeSegmentComment(0, 12, offset, "4", context(), session()), 1);
    expected = fileHeader(kFs, 4) + commentEntry(1, "", "one") + commentEntry(2, "", "TWO\rlines") +
               commentEntry(3, "", "three") + commentEntry(4, "", "4");
    EXPECT_EQ(readFile(work), expected);
    expectGolden("K31KOM_LAST.TMP", readFile(work));
    EXPECT_EQ(readFile(programFile("K31KOM.IND")), commentIndex(expected));
    EXPECT_EQ(word(8), 4);
}

// ---------------------------------------------------------------------------
// Read, save, read
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, ReadSaveReadKeepsTheContextAndAChangeGetsAFreshStamp) {
    ProgramKind kind(kFs);
    std::vector<uint16_t> words = programImage(0x8001, {{0x0001, 0, 0x4142, 0x4344}},
                                               {{0xFA00, 1}, {0x1000, 0x10}, {0xF400, 0}}, 1, "MAIN");
    words[6] = 0x1111;
    words[7] = 0x2222;
    sealImage(words, false);
    writeProjectFile("OB001.BIN", blockFile(kFs, words, statementTexts(14, 11, {"a", "b", "c"})));
    writeProjectFile("OB001.KOM", fileHeader(kFs, 1) + commentEntry(1, "BEGIN", "text"));
    ASSERT_EQ(transfer(2, "OB001"), 1);
    const std::vector<uint16_t> firstWords = imageWords();
    const std::string firstTexts = texts();
    const std::string firstLabels = labels();
    EXPECT_EQ(firstLabels, "0:BEGIN ");

    ASSERT_EQ(transfer(3, "OB001"), 1);
    ASSERT_EQ(transfer(2, "OB001"), 1);
    EXPECT_EQ(imageWords(), firstWords);
    EXPECT_EQ(texts(), firstTexts);
    EXPECT_EQ(labels(), firstLabels);
    EXPECT_EQ(word(6), 0x1111);  // words 4-7 kept by the save of the unchanged block
    EXPECT_EQ(word(7), 0x2222);

    // A changed block: the time stamp of the save and fresh check words; a
    // linked program is no longer current.
    context().image[12].operand = 0x0011;
    markBlockModified();
    setLinkedProgramState(1);
    uint16_t before[2] = {};
    getBlockTimeStamp(before);
    ASSERT_EQ(transfer(3, "OB001"), 1);
    uint16_t after[2] = {};
    getBlockTimeStamp(after);
    EXPECT_TRUE((word(6) == before[0] && word(7) == before[1]) ||
                (word(6) == after[0] && word(7) == after[1]));
    EXPECT_EQ(getLinkedProgramState(), 0);
    clearBlockModified();
    ASSERT_EQ(transfer(2, "OB001"), 1);  // the check word is tested on the way in
    EXPECT_EQ(context().image[12].operand, 0x0011);
}

// ---------------------------------------------------------------------------
// Checks of a block file read
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, ChecksOfTheBlockFile) {
    struct Case {
        const char* what;
        uint16_t kind;
        const char* name;      // the block read
        const char* fileName;  // the file written, "" none
        uint16_t identity;
        uint8_t flags;         // 0: a valid program or data block of the kind
        bool breakCheckWord;
        uint16_t transferFlags;
        uint16_t result;
        uint16_t message;
        bool modified;
    };
    const Case cases[] = {
        {"a valid block", kSt, "OB001", "OB001.BIN", 0x8001, 0, false, 2, 1, 0, false},
        {"a name in lower case", kSt, "OB001", "ob001.bin", 0x8001, 0, false, 2, 1, 0, false},
        {"missing", kSt, "OB001", "", 0, 0, false, 2, 0, msg::kBlockFileNotOpened, false},
        {"missing, 0x200", kSt, "OB001", "", 0, 0, false, 0x202, 0, 0, false},
        {"another block's file", kSt, "OB001", "OB001.BIN", 0x8002, 0, false, 2, 0,
         msg::kNameAndNumberDisagree, true},
        {"another type", kSt, "OB001", "OB001.BIN", 0x2001, 0, false, 2, 0,
         msg::kNameAndNumberDisagree, true},
        {"a file name number above 255", kSt, "OB300", "OB300.BIN", 0x802C, 0, false, 2, 0,
         msg::kNameAndNumberDisagree, true},
        {"fail-safe DB: the number alone", kFs, "DB005", "DB005.BIN", 0x0005, 0, false, 2, 1, 0,
         false},
        {"fail-safe DB of another number", kFs, "DB006", "DB006.BIN", 0x0005, 0, false, 2, 0,
         msg::kNameAndNumberDisagree, true},
        {"standard DB", kSt, "DB005", "DB005.BIN", 0x0805, 0, false, 2, 1, 0, false},
        {"wrong check word", kFs, "FB002", "FB002.BIN", 0x4002, 0, true, 2, 0, msg::kWrongCheckWord,
         true},
        {"wrong check word, 0x400", kFs, "FB002", "FB002.BIN", 0x4002, 0, true, 0x402, 1, 0,
         false},
        {"fail-safe flags missing", kFs, "FB002", "FB002.BIN", 0x4002, 0x10, false, 2, 0,
         msg::kNotABlockFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(c.kind);
        const bool dataBlock = c.name[0] == 'D';
        std::vector<uint16_t> words;
        if (dataBlock) {
            words = blockHeader(dataBlockFlags(c.kind), 0, c.identity);
            sealImage(words, true);
        } else {
            words = programImage(c.identity, {}, {{0x1000, 1}, {0xF400, 0}});
        }
        if (c.flags != 0) words[2] = c.flags;
        if (c.breakCheckWord) words[5] ^= 1;
        const size_t units = words.size() / 2;
        if (c.fileName[0] != '\0')
            writeProjectFile(c.fileName,
                             blockFile(c.kind, words, dataBlock ? "" : statementTexts(units, units, {})));
        clearBlockModified();
        EXPECT_EQ(transfer(c.transferFlags, c.name), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(isBlockModified() != 0, c.modified);
        if (c.result == 1) {
            EXPECT_EQ(word(3), c.identity);
        }
        acknowledge();
        if (c.fileName[0] != '\0') std::remove(projectFile(c.fileName).c_str());
    }
}

TEST_F(BlockFiles, NoBlockNameIsAnInternalError) {
    ProgramKind kind(kSt);
    nameBlock("");
    EXPECT_EQ(transferBlockFile(2, context(), session(), ""), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
    EXPECT_NE(screen().find("transfer: lesen"), std::string::npos);
    acknowledge();
    EXPECT_EQ(transferBlockFile(3, context(), session(), ""), 0);
    EXPECT_NE(screen().find("transfer: sichern"), std::string::npos);
}

TEST_F(BlockFiles, CommentStampOfAnotherStateOfTheBlock) {
    ProgramKind kind(kFs);
    const std::vector<uint16_t> words = programImage(0x2003, {}, {{0xFA00, 1}, {0xF400, 0}}, 40);
    struct Case {
        const char* what;
        int fileStamp;
        std::vector<plat::InputEvent> keys;
        uint16_t word8;
        bool modified;
        bool comments;      // the work file is kept
        int workStamp;      // its stamp afterwards
    };
    const Case cases[] = {
        {"greater stamp, Y", 41, {kYes, kEnter}, 41, true, true, 41},
        {"greater stamp, the default", 41, {kEnter}, 41, true, true, 41},
        {"greater stamp, N", 41, {kNo, kEnter}, 40, false, false, -1},
        {"smaller stamp, Y", 39, {kYes, kEnter}, 40, false, true, 40},
        {"equal stamp", 40, {}, 40, false, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile("PB003.BIN", blockFile(kFs, words, statementTexts(11, 9, {})));
        writeProjectFile("PB003.KOM", fileHeader(kFs, c.fileStamp) + commentEntry(1, "LOOP", "text"));
        clearBlockModified();
        feedKeys(c.keys);
        ASSERT_EQ(transfer(2, "PB003"), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(word(8), c.word8);
        EXPECT_EQ(isBlockModified() != 0, c.modified);
        EXPECT_EQ(dir.exists("K31KOM.TMP"), c.comments);
        EXPECT_EQ(labels(), c.comments ? "0:LOOP " : "");
        if (c.comments) {
            EXPECT_EQ(readFile(programFile("K31KOM.TMP")).substr(0, 32), fileHeader(kFs, c.workStamp));
        }
    }
}

TEST_F(BlockFiles, AHundredLabelsAtMost) {
    ProgramKind kind(kSt);
    std::vector<Unit> statements;
    std::string kom = fileHeader(kSt, 101);
    for (uint16_t n = 0; n <= 100; ++n) {
        statements.push_back({static_cast<uint16_t>(0xFA00 | n), static_cast<uint16_t>(n + 1)});
        kom += commentEntry(static_cast<uint16_t>(n + 1), "L" + std::to_string(n) + "@", "");
    }
    const std::vector<uint16_t> words = programImage(0x2009, {}, statements, 101);
    writeProjectFile("PB009.BIN", blockFile(kSt, words));
    writeProjectFile("PB009.KOM", kom);
    ASSERT_EQ(transfer(2, "PB009"), 1);
    // From the last segment backwards: segments 100 down to 1.
    EXPECT_EQ(context().labelNumbers[0], 100);
    EXPECT_STREQ(context().labelNames[0], "L100@");
    EXPECT_EQ(context().labelNumbers[99], 1);
    EXPECT_EQ(context().labelNumbers[100], kLabelEndMark);
    EXPECT_STREQ(context().labelNames[100], "");
}

TEST_F(BlockFiles, UncheckedBlockAskedBeforeItsCheckWordsAreRecomputed) {
    ProgramKind kind(kSt);
    std::vector<uint16_t> words = programImage(0x8001, {}, {{0x1000, 1}, {0xF400, 0}});
    words[5] ^= 0x100;
    const std::string file = blockFile(kSt, words, statementTexts(9, 9, {}));
    writeProjectFile("OB001.BIN", file);
    ASSERT_EQ(transfer(0x402, "OB001"), 1);
    feedKeys({kNo, kEnter});
    EXPECT_EQ(transfer(3, "OB001"), 0);
    EXPECT_EQ(readProjectFile("OB001.BIN"), file);
    feedKeys({kYes, kEnter});
    EXPECT_EQ(transfer(3, "OB001"), 1);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(transfer(2, "OB001"), 1);  // now with a right check word
}

TEST_F(BlockFiles, FilesWithLowerCaseNamesAreReadAndSavedUnderTheirNames) {
    ProgramKind kind(kSt);
    const std::string kom = fileHeader(kSt, 1) + commentEntry(1, "TOP", "text");
    writeProjectFile("pb012.bin", blockFile(kSt, programImage(0x200C, {}, {{0xFA00, 1}, {0x1000, 1}}, 1)));
    writeProjectFile("Pb012.Kom", kom);
    writeProjectFile("pb012.ind", commentIndex(kom));
    ASSERT_EQ(transfer(2, "PB012"), 1);
    EXPECT_EQ(labels(), "0:TOP ");
    context().image[8].operand = 5;
    markBlockModified();
    ASSERT_EQ(transfer(3, "PB012"), 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pb012.Kom", "pb012.bin", "pb012.ind"}));
    EXPECT_EQ(wordAt(readProjectFile("pb012.bin"), 32 + 4 * 8 + 2), 5);
    EXPECT_EQ(readProjectFile("Pb012.Kom"), kom);
}

// ---------------------------------------------------------------------------
// Damaged files
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, DamagedBlockFilesAreRefused) {
    struct Case {
        const char* what;
        uint16_t kind;
        const char* name;
        std::string file;
        uint16_t flags;
        uint16_t result;
    };
    std::vector<Case> cases;
    {
        ProgramKind kind(kSt);
        const std::vector<uint16_t> good = programImage(0x8001, {}, {{0x1000, 1}, {0xF400, 0}});
        const std::string goodFile = blockFile(kSt, good, statementTexts(9, 9, {}));
        cases.push_back({"good", kSt, "OB001", goodFile, 2, 1});
        cases.push_back({"file header cut", kSt, "OB001", goodFile.substr(0, 20), 2, 0});
        cases.push_back({"block header cut", kSt, "OB001", goodFile.substr(0, 32 + 20), 2, 0});
        cases.push_back({"statements cut", kSt, "OB001", goodFile.substr(0, 32 + 28 + 6), 2, 0});
        // Texts that are missing stay empty.
        cases.push_back({"texts missing", kSt, "OB001", goodFile.substr(0, 32 + 36), 2, 1});
        std::vector<uint16_t> words = good;
        words[9] = 522;
        cases.push_back({"length 522", kSt, "OB001", blockFile(kSt, words), 0x402, 0});
        words[9] = 6;
        cases.push_back({"length below the header", kSt, "OB001", blockFile(kSt, words), 0x402, 0});
        // A call whose parameter list reaches beyond the block, read alone.
        std::vector<uint16_t> call = programImage(0x8001, {}, {{0xEC40, 3}, {0x1234, 1}, {0x1000, 1}});
        cases.push_back({"call list within", kSt, "OB001", blockFile(kSt, call), 0x102, 1});
        call = programImage(0x8001, {}, {{0xEC40, 3}, {0x1234, 2}, {0x1000, 1}});
        cases.push_back({"call list beyond", kSt, "OB001", blockFile(kSt, call), 0x102, 0});
        call = programImage(0x8001, {}, {{0x1000, 1}, {0xEC40, 3}});
        cases.push_back({"call without count", kSt, "OB001", blockFile(kSt, call), 0x102, 0});

        // Data blocks: n = L - H - T at most 512 units, the block comment
        // at most 18399 characters.
        auto dataFile = [](size_t dataUnits, const std::string& tail, uint16_t length = 0) {
            std::vector<uint16_t> d = blockHeader(dataBlockFlags(kSt), 1, 0x0801);
            d.insert(d.end(), 2 + 2 * dataUnits, 0);
            sealImage(d, true);
            if (length != 0) d[9] = length;
            return blockFile(kSt, d, tail);
        };
        cases.push_back({"512 data units", kSt, "DB001", dataFile(512, ""), 2, 1});
        cases.push_back({"513 data units", kSt, "DB001", dataFile(512, "", 7 + 1 + 513), 2, 0});
        const std::string comments(2 * 2 * 45, 'c');
        cases.push_back({"block comment of 18399", kSt, "DB001",
                         dataFile(2, comments + std::string(18399, 'b')), 2, 1});
        cases.push_back({"block comment of 18400", kSt, "DB001",
                         dataFile(2, comments + std::string(18400, 'b')), 2, 0});
        // Far longer than any block file: read only as far as one reaches.
        cases.push_back({"block comment far beyond", kSt, "DB001",
                         dataFile(2, comments + std::string(200000, 'b')), 2, 0});
        cases.push_back({"data cut", kSt, "DB001", dataFile(2, "").substr(0, 32 + 28 + 4 + 5), 2, 0});
        cases.push_back({"comments short", kSt, "DB001", dataFile(2, "short"), 2, 1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(c.kind);
        writeProjectFile(std::string(c.name) + ".BIN", c.file);
        const auto before = allFiles();
        EXPECT_EQ(transfer(c.flags, c.name), c.result);
        if (c.result == 0) {
            EXPECT_EQ(lastMessageNumber(), msg::kFileDamaged);
        }
        acknowledge();
        // Nothing in the project changes.
        auto after = allFiles();
        std::erase_if(after, [](const auto& f) { return f.first.find("/PROJ/") == std::string::npos; });
        auto projectBefore = before;
        std::erase_if(projectBefore,
                      [](const auto& f) { return f.first.find("/PROJ/") == std::string::npos; });
        EXPECT_EQ(after, projectBefore);
        std::remove(projectFile(std::string(c.name) + ".BIN").c_str());
    }
}

TEST_F(BlockFiles, CommentIndexLongerThanItsFileEndsTheSearch) {
    ProgramKind kind(kSt);
    const std::string kom = fileHeader(kSt, 2) + commentEntry(1, "", "one") + commentEntry(2, "", "two");
    std::string index = commentIndex(kom);
    index[0] = 50;  // 50 entries claimed, 2 there
    writeProjectFile("PB002.BIN",
                     blockFile(kSt, programImage(0x2002, {}, {{0xFA00, 2}, {0xFA01, 7}}, 2)));
    writeProjectFile("PB002.KOM", kom);
    writeProjectFile("PB002.IND", index);
    ASSERT_EQ(transfer(2, "PB002"), 1);
    for (const auto& [segment, expected] : {std::pair{7, "two"}, std::pair{8, ""}}) {
        uint32_t offset = 1;
        char* text = nullptr;
        readSegmentComment(0, static_cast<int16_t>(segment), offset, text, context());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, expected);
        EXPECT_EQ(offset != 0, expected[0] != '\0');
        plat::freeMemory(text);
    }
}

TEST_F(BlockFiles, AnIndexOfAnotherStateOfTheCommentsIsNotTrusted) {
    ProgramKind kind(kSt);
    // The index was made when the first comment was shorter: its second
    // offset points into the first text.
    const std::string kom =
        fileHeader(kSt, 2) + commentEntry(1, "ONE", "a longer text") + commentEntry(2, "TWO", "b");
    const std::string stale =
        commentIndex(fileHeader(kSt, 2) + commentEntry(1, "ONE", "a") + commentEntry(2, "TWO", "b"));
    writeProjectFile("PB013.BIN", blockFile(kSt, programImage(0x200D, {}, {{0xFA00, 1}, {0xFA01, 2}}, 2)));
    writeProjectFile("PB013.KOM", kom);
    writeProjectFile("PB013.IND", stale);
    ASSERT_EQ(transfer(2, "PB013"), 1);
    EXPECT_EQ(labels(), "1:TWO 0:ONE ");
    std::strcpy(context().labelNames[0], "SECOND");
    ASSERT_EQ(transfer(3, "PB013"), 1);
    EXPECT_EQ(readProjectFile("PB013.KOM"),
              fileHeader(kSt, 2) + commentEntry(1, "ONE", "a longer text") + commentEntry(2, "SECOND", "b"));
    EXPECT_EQ(readProjectFile("PB013.IND"), commentIndex(kom));
}

// ---------------------------------------------------------------------------
// Failed and protected writes, failed swaps
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, AFailedWriteLeavesTheOldFiles) {
    ProgramKind kind(kFs);
    const std::vector<uint16_t> words = programImage(0x2004, {}, {{0x1000, 1}, {0xF400, 0}}, 1);
    writeProjectFile("PB004.BIN", blockFile(kFs, words, statementTexts(11, 9, {})));
    writeProjectFile("PB004.KOM", fileHeader(kFs, 1) + commentEntry(1, "", "old"));
    writeProjectFile("PB004.IND", commentIndex(fileHeader(kFs, 1) + commentEntry(1, "", "old")));
    ASSERT_EQ(transfer(2, "PB004"), 1);
    const auto before = allFiles();
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        context().image[9].operand = 0x0022;  // a change
        markBlockModified();
        plat::failReplaceFileAt(step);
        EXPECT_EQ(transfer(3, "PB004"), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kFileNotWritten);
        acknowledge();
        EXPECT_EQ(allFiles(), before);
    }
}

TEST_F(BlockFiles, AFailedReplaceOfACommentLeavesTheWorkFile) {
    ProgramKind kind(kSt);
    writeProjectFile("PB005.BIN", blockFile(kSt, programImage(0x2005, {}, {{0xFA00, 1}, {0xFA01, 2}}, 2)));
    writeProjectFile("PB005.KOM", fileHeader(kSt, 2) + commentEntry(1, "", "one") + commentEntry(2, "", "two"));
    ASSERT_EQ(transfer(2, "PB005"), 1);
    const std::string work = readFile(programFile("K31KOM.TMP"));
    uint32_t offset = 0;
    char* text = nullptr;
    readSegmentComment(0, 7, offset, text, context());
    plat::freeMemory(text);
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        plat::failReplaceFileAt(step);
        EXPECT_EQ(writeSegmentComment(0, 7, offset, "new", context(), session()), 0);
        EXPECT_EQ(readFile(programFile("K31KOM.TMP")), work);
    }
}

TEST_F(BlockFiles, ACommentFileThatCannotBeWrittenFailsTheSaveAndKeepsTheOldOne) {
    ProgramKind kind(kSt);
    const std::string oldKom = fileHeader(kSt, 1) + commentEntry(1, "", "old");
    writeProjectFile("PB006.BIN", blockFile(kSt, programImage(0x2006, {}, {{0xFA00, 1}}, 1)));
    writeProjectFile("PB006.KOM", oldKom);
    ASSERT_EQ(transfer(2, "PB006"), 1);
    uint32_t offset = 0;
    char* text = nullptr;
    readSegmentComment(0, 7, offset, text, context());
    plat::freeMemory(text);
    ASSERT_EQ(writeSegmentComment(0, 7, offset, "new", context(), session()), 1);
    markBlockModified();
    ::chmod(projectFile("PB006.KOM").c_str(), 0444);

    // N to question 970: the comment file stays, the save fails and the
    // block stays changed; the work file keeps the comment for another try.
    feedKeys({kNo, kEnter});
    EXPECT_EQ(transfer(3, "PB006"), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(lastMessageNumber(), msg::kFileNotWritten);
    EXPECT_EQ(readProjectFile("PB006.KOM"), oldKom);
    EXPECT_EQ(isBlockModified(), 'M');
    acknowledge();

    // Y: it is made writable and written.
    feedKeys({kYes, kEnter});
    EXPECT_EQ(transfer(3, "PB006"), 1);
    EXPECT_EQ(readProjectFile("PB006.KOM"), fileHeader(kSt, 1) + commentEntry(1, "", "new"));
}

TEST_F(BlockFiles, AWriteProtectedBlockFileIsMadeWritableAtOnce) {
    ProgramKind kind(kSt);
    writeProjectFile("OB001.BIN", blockFile(kSt, programImage(0x8001, {}, {{0x1000, 1}})));
    ASSERT_EQ(transfer(2, "OB001"), 1);
    ::chmod(projectFile("OB001.BIN").c_str(), 0444);
    context().image[7].operand = 2;
    markBlockModified();
    EXPECT_EQ(transfer(3, "OB001"), 1);  // no question: ask mode 1
    struct stat st {};
    ASSERT_EQ(::stat(projectFile("OB001.BIN").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(wordAt(readProjectFile("OB001.BIN"), 32 + 30), 2);
}

TEST_F(BlockFiles, AFailedSwapOfTheWorkAreaReadsAndWritesNothing) {
    ProgramKind kind(kSt);
    std::vector<uint16_t> words = blockHeader(dataBlockFlags(kSt), 1, 0x0802);
    words.insert(words.end(), {0x0101, 0x0101, 0x1111, 0x2222});
    sealImage(words, true);
    const std::string file = blockFile(kSt, words);
    writeProjectFile("DB002.BIN", file);
    // The tags in the work area changed and their swap file cannot be
    // written: a folder stands in its place.
    std::filesystem::create_directories(programFile("TEMPZULI/x"));
    auto tagsChanged = [this] {
        setWorkAreaContent(kWorkAreaTags);
        markAllocListChanged();
    };
    tagsChanged();
    EXPECT_EQ(transfer(2, "DB002"), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kWorkFileFailed);
    EXPECT_EQ(word(0), 0);  // nothing read
    acknowledge();

    std::filesystem::remove_all(programFile("TEMPZULI"));
    ASSERT_EQ(transfer(2, "DB002"), 1);
    ASSERT_EQ(swapToAllocationList(context()), 1);
    std::filesystem::remove_all(programFile("TEMPZULI"));
    std::filesystem::create_directories(programFile("TEMPZULI/x"));
    tagsChanged();
    context().image[7].code = 0x3333;
    markBlockModified();
    EXPECT_EQ(transfer(3, "DB002"), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kWorkFileFailed);
    EXPECT_EQ(readProjectFile("DB002.BIN"), file);
}

// ---------------------------------------------------------------------------
// The other transfers of the entry
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, CallParametersSegmentFilesAndTheAllocationList) {
    ProgramKind kind(kSt);
    // FB 10 with one parameter "IN1"; a block with a segment of two
    // statements; a segment file of one statement.
    const std::vector<uint16_t> fb10 = programImage(0x400A, {{0x0101, 0x0000, 0x494E, 0x3120}}, {{0xF400, 0}});
    writeProjectFile("FB010.BIN", blockFile(kSt, fb10));
    writeProjectFile("PB001.BIN", blockFile(kSt, programImage(0x2001, {}, {{0xFA00, 0}, {0x1000, 1}, {0xF400, 0}})));
    std::string segment = fileHeader(kSt);
    appendWord(segment, 0x2000);
    appendWord(segment, 2);
    segment += std::string("seg") + std::string(13, '\0');
    dir.write("SEGM.BNW", segment);
    struct Case {
        uint16_t flags;
        const char* name;
        std::string prompt;  // the prompt standing afterwards
        std::function<void()> effect;
    };
    // A call of FB 10 typed at statement 8: its count statement and its
    // parameter are inserted behind it.
    auto listInserted = [&] {
        EXPECT_EQ(context().statementCount, 12);
        EXPECT_EQ(context().image[9].code, fb10[4]);
        EXPECT_EQ(context().image[9].operand, 1);
        EXPECT_EQ(context().statementKinds[10][0], 1);
        EXPECT_STREQ(context().statementFields[10], "NI 1");
        EXPECT_EQ(context().image[11].code, 0xF400);
    };
    const Case cases[] = {
        {0x020, "FB010", "Done. ", listInserted},
        {0x820, "FB010", "      ", listInserted},
        {0x040, "SEGM", "Reading segment file SEGM ...",
         [&] {
             EXPECT_EQ(context().statementCount, 11);
             EXPECT_EQ(context().image[8].code, 0x2000);
             EXPECT_STREQ(context().statementTexts[8], "seg");
             EXPECT_EQ(context().image[9].code, 0x1000);
         }},
        {0x041, "SEGM", "Saving segment file SEGM ...",
         [&] {
             std::string expected = fileHeader(kSt);
             for (uint16_t w : {0x1000, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xF400, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                 appendWord(expected, w);
             EXPECT_EQ(readFile(programFile("SEGM.BNW")), expected);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(transfer(2, "PB001"), 1);
        if (c.flags & 0x020) context().image[8] = {0xEC40, 10};
        context().workStatement = 7;
        context().currentStatement = 8;
        showMessage(kMsgRemoveByFlags, 0);
        EXPECT_EQ(transferBlockFile(c.flags, context(), session(), c.name), 1);
        EXPECT_EQ(lastMessageNumber(), 0);
        c.effect();
        EXPECT_EQ(promptRow().substr(0, c.prompt.size()), c.prompt);
    }
    // The allocation list: saved under the project's name, then loaded from
    // there; the temporary prompt of the load goes when it is done.
    EXPECT_EQ(transferBlockFile(0x009, context(), session(), "PLANT"), 1);
    EXPECT_TRUE(plat::fileExists(projectFile("PLANT.ZWL")));
    EXPECT_EQ(promptRow().substr(0, 7), "Saved. ");
    showMessage(kMsgRemoveByFlags, 0);
    EXPECT_EQ(transferBlockFile(0x008, context(), session(), "PLANT"), 1);
    EXPECT_EQ(promptRow().substr(0, 7), "       ");
    // Without a project the list is not loaded (1) and not saved (0).
    session().projectPath[0] = '\0';
    plat::clearCallTrace();
    EXPECT_EQ(transferBlockFile(0x008, context(), session(), "PLANT"), 1);
    EXPECT_EQ(transferBlockFile(0x009, context(), session(), "PLANT"), 0);
    EXPECT_TRUE(trace().empty());
}

// ---------------------------------------------------------------------------
// Segment comments
// ---------------------------------------------------------------------------

TEST_F(BlockFiles, CommentsKeepTheirAtSignsAndAnUnknownNumberReadsEmpty) {
    ProgramKind kind(kSt);
    // Segment statements at units 7 to 10; the one at 10 names comment 9,
    // which the comment file does not hold.
    writeProjectFile("PB011.BIN", blockFile(kSt, programImage(0x200B, {},
                                                              {{0xFA00, 0}, {0xFA01, 0}, {0xFA02, 0}, {0xFA03, 9}},
                                                              9)));
    writeProjectFile("PB011.KOM", fileHeader(kSt, 9));
    ASSERT_EQ(transfer(2, "PB011"), 1);
    std::string longText(250, 'x');
    longText[98] = '@';  // stored as a pair across the first piece of 99 bytes
    longText[199] = '@';
    const std::string texts[] = {"a@b", longText, "ends with @"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto segment = static_cast<int16_t>(7 + i);
        ASSERT_EQ(writeSegmentComment(0, segment, 0, texts[i].c_str(), context(), session()), 1);
        EXPECT_EQ(context().image[segment].operand, 10 + i);
        uint32_t offset = 0;
        char* text = nullptr;
        readSegmentComment(0, segment, offset, text, context());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), texts[i]);
        EXPECT_NE(offset, 0u);
        plat::freeMemory(text);
    }
    EXPECT_NE(readFile(programFile("K31KOM.TMP")).find(commentEntry(10, "", "a@b")), std::string::npos);

    uint32_t offset = 1;
    char* text = nullptr;
    readSegmentComment(0, 10, offset, text, context());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(offset, 0u);
    plat::freeMemory(text);
    ASSERT_EQ(writeSegmentComment(0, 10, offset, "new", context(), session()), 1);
    EXPECT_EQ(context().image[10].operand, 13);
    EXPECT_EQ(word(8), 13);
}

// The comment counter at its top: word 8 at 32766 still gives 32767, the
// highest stamp a comment file can carry; from 32767 on the next number
// would pass it (0xFFFF + 1 even wraps to 0, "no comment"), so the block's
// comments are numbered afresh in the order of their segments and the new
// comment follows them.  The same through the comment window and through a
// save, which numbers a segment without comment.
TEST_F(BlockFiles, ACommentIsKeptWhenTheCommentCounterIsAtItsTop) {
    ProgramKind kind(kFs);
    struct Case {
        uint16_t word8;
        bool entry;  // segment 1 with comment 7 in the work file; else no segment 1
    };
    const Case cases[] = {{32766, true}, {32767, true}, {0xFFFE, true}, {0xFFFF, true}, {0xFFFF, false}};
    enum class Road { CommentWindow, Save };
    for (const Road road : {Road::CommentWindow, Road::Save}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road == Road::Save ? "save, " : "comment window, ") +
                         std::to_string(c.word8) + (c.entry ? "" : ", empty work file"));
            // Segment 1 with comment 7 (or a statement) at unit 9, segment
            // 2 without a comment at unit 11, BE.  Segment 1 comes first,
            // so it gets 1.
            putProgramBlock("PB006", 0x2006,
                            {c.entry ? Statement{0xFA01, 7} : Statement{0x1000, 0x11}, Statement{0x1000, 0x10},
                             Statement{0xFA02, 0}, Statement{0x0800, 0x20}, Statement{0xF400, 0}});
            context().image[4].code = c.word8;
            std::filesystem::remove(programFile("K31KOM.IND"));
            const std::string before = c.entry ? commentEntry(7, "", "first") : "";
            // A header cannot carry a stamp above 32767: it is blank then.
            dir.write("K31KOM.TMP", fileHeader(kFs, c.word8 <= 32767 ? c.word8 : -1) + before);
            clearBlockModified();
            const std::string added = road == Road::Save ? "" : "new @";
            if (road == Road::CommentWindow) {
                context().currentStatement = 12;
                std::vector<plat::InputEvent> keys;
                for (char ch : added) keys.push_back(keyEvent(static_cast<uint8_t>(ch)));
                keys.push_back(keyEvent(27, 1));
                feedKeys(keys);
                ASSERT_EQ(editSegmentComment(0, context(), session()), 1);
                EXPECT_TRUE(allKeysTaken());
            } else {
                ASSERT_EQ(transfer(3, "PB006"), 1);
            }
            EXPECT_NE(isBlockModified(), 0);

            const bool renumbered = c.word8 >= 32767;
            const uint16_t first = renumbered ? 1 : 7;
            const uint16_t second = renumbered ? (c.entry ? 2 : 1) : 32767;
            EXPECT_EQ(context().image[9].operand, c.entry ? first : 0x11);
            EXPECT_EQ(context().image[11].operand, second);
            EXPECT_EQ(word(8), second);
            const std::string expected = fileHeader(kFs, second) + (c.entry ? commentEntry(first, "", "first") : "") +
                                         commentEntry(second, "", added);
            EXPECT_EQ(readFile(programFile("K31KOM.TMP")), expected);
            EXPECT_EQ(readFile(programFile("K31KOM.IND")), commentIndex(expected));
            for (const auto& [unit, text] : {std::pair{9, std::string("first")}, std::pair{11, added}}) {
                if (unit == 9 && !c.entry) continue;
                uint32_t offset = 0;
                char* read = nullptr;
                readSegmentComment(0, static_cast<int16_t>(unit), offset, read, context());
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(std::string(read), text) << unit;
                plat::freeMemory(read);
            }

            // Saved and read again: the stamps agree (no question), and a
            // second save numbers nothing anew.
            if (road == Road::CommentWindow) {
                ASSERT_EQ(transfer(3, "PB006"), 1);
            }
            ASSERT_EQ(transfer(2, "PB006"), 1);
            EXPECT_EQ(lastMessageNumber(), 0);
            EXPECT_EQ(word(8), second);
            EXPECT_EQ(readProjectFile("PB006.KOM"), expected);
            ASSERT_EQ(transfer(3, "PB006"), 1);
            EXPECT_EQ(word(8), second);
            EXPECT_EQ(context().image[11].operand, second);
            EXPECT_EQ(readProjectFile("PB006.KOM"), expected);
        }
    }
}

TEST_F(BlockFiles, CommentWindow) {
    ProgramKind kind(kSt);
    writeProjectFile("PB008.BIN",
                     blockFile(kSt, programImage(0x2008, {},
                                                 {{0xFA00, 1}, {0x1000, 1}, {0xFA01, 0}, {0x0800, 2}}, 1)));
    writeProjectFile("PB008.KOM", fileHeader(kSt, 1) + commentEntry(1, "", "old text"));
    ASSERT_EQ(transfer(2, "PB008"), 1);
    const plat::InputEvent esc = keyEvent(27, 1);

    // A new comment for the segment at unit 9, typed and left with Esc.
    clearBlockModified();
    context().currentStatement = 10;
    feedKeys({keyEvent('H', 35), keyEvent('i', 23), esc});
    EXPECT_EQ(editSegmentComment(0, context(), session()), 1);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_FALSE(waitScreens.empty());
    const std::string& shown = waitScreens[0];
    EXPECT_EQ(testing_support::screenRow(shown, 1), std::string(80, ' '));
    EXPECT_EQ(testing_support::screenRow(shown, 24).substr(0, 8), "1Help   ");
    EXPECT_EQ(testing_support::screenRow(shown, 24).substr(8), std::string(72, ' '));  // F1 alone
    EXPECT_EQ(context().image[9].operand, 2);
    EXPECT_EQ(word(8), 2);
    EXPECT_EQ(isBlockModified(), 'M');
    EXPECT_EQ(context().currentStatement, 10);
    EXPECT_EQ(readFile(programFile("K31KOM.TMP")),
              fileHeader(kSt, 2) + commentEntry(1, "", "old text") + commentEntry(2, "", "Hi"));

    // Shown and left without a change: nothing is written.
    clearBlockModified();
    const std::string before = readFile(programFile("K31KOM.TMP"));
    context().currentStatement = 7;
    feedKeys({keyEvent(0, 0x4D, false, false, false, true), esc});  // a cursor move
    EXPECT_EQ(editSegmentComment(0, context(), session()), 1);
    EXPECT_EQ(waitScreens[0].substr(81, 8), "old text");
    EXPECT_EQ(readFile(programFile("K31KOM.TMP")), before);
    EXPECT_EQ(isBlockModified(), 0);

    // An Alt hotkey ends the window with its main-menu command.
    feedKeys({keyEvent('p', 25, true)});
    EXPECT_EQ(editSegmentComment(0, context(), session()), 1360);

    // Above the first segment statement there is no segment.
    context().image[7].code = 0x1000;
    context().currentStatement = 7;
    EXPECT_EQ(editSegmentComment(0, context(), session()), 0);
}

}  // namespace
