// Blocks loaded from the controller simulator: one block into the editor
// with the labels of its calls, replies that are no valid block, every
// block into the project's block files, and the controller's copy read for
// the editor and the dynamic display.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "online/messages.h"
#include "ui/messages.h"
#include "transfer_fixture.h"

namespace {

using namespace testing_support::keys;
using online_test::TransferFixture;
using testing_support::blockFile;
using testing_support::dataBlockOfKind;
using testing_support::kSt;
using testing_support::parameterDeclaration;
using testing_support::programBlockOfKind;
using testing_support::programImage;

constexpr uint8_t kOB = 0x80, kFB = 0x40, kDB = 0x08;
constexpr uint16_t kBE = 0xF400;

std::string field(const BlockContext& context, int index) {
    return std::string(context.statementFields[index], 4);
}

class LoadBack : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        g_onlineListFlag = 1;
    }
    // Loads the first block of the type that the controller lists.
    uint16_t loadFirst(uint8_t type, std::vector<plat::InputEvent> extra = {}) {
        std::vector<plat::InputEvent> keys = {kEnter};
        keys.insert(keys.end(), extra.begin(), extra.end());
        feedKeys(keys);
        return loadBlocksOfType(context(), state(), type, request);
    }

    // FB3 with two parameters (EIN1, a bit on the left; AUS1, a word on the
    // right), named "VALVECTL"; and OB1 calling it.
    std::string fb3(uint16_t flags = 0) {
        return blockFile(kSt, programImage(0x4003, {parameterDeclaration(1, 1, "EIN1"),
                                                    parameterDeclaration(4, 2, "AUS1")},
                                           {{kBE, 0}}, 0, "VALVECTL", static_cast<uint8_t>(flags)));
    }
    std::string ob1(uint16_t checkValue) {
        return blockFile(kSt, programImage(0x8001, {},
                                           {{0xEC40, 3}, {checkValue, 2}, {0, 0x11}, {0, 0x22}, {kBE, 0}},
                                           0, "MAIN"));
    }
    static uint16_t word4(const std::string& file) {
        return static_cast<uint16_t>(static_cast<uint8_t>(file[32 + 8]) |
                                     static_cast<uint8_t>(file[32 + 9]) << 8);
    }
};

// The call's label is FB3's name characters 1-4, the count statement's
// 5-8 (in the fields' order, as the block files keep names), the
// parameters' their kinds, types and names.
TEST_F(LoadBack, AnOrganisationBlockWithTheLabelsOfItsCall) {
    const std::string fb = fb3();
    putInController(fb, false);
    putInController(ob1(word4(fb)), false);
    EXPECT_EQ(loadFirst(kOB), 1u);
    EXPECT_STREQ(session().lastBlockName, "OB001");
    const int c = blockCodeStart(context());
    EXPECT_EQ(context().image[c].code, 0xEC40);
    EXPECT_EQ(field(context(), c), fb.substr(32 + 20, 4));
    EXPECT_EQ(field(context(), c + 1), fb.substr(32 + 24, 4));
    char readable[9] = {};
    copySwapWords(readable, fb.data() + 32 + 20, 8);
    EXPECT_STREQ(readable, "VALVECTL");
    EXPECT_EQ(context().statementKinds[c + 1][0], 3);
    EXPECT_EQ(context().statementKinds[c + 2][0], 1);
    EXPECT_EQ(context().statementKinds[c + 2][1], 0x15);
    EXPECT_EQ(field(context(), c + 2), fb.substr(32 + 28 + 4, 4));
    EXPECT_EQ(context().statementKinds[c + 3][0], 2);
    EXPECT_EQ(context().statementKinds[c + 3][1], 0x17);
    EXPECT_EQ(field(context(), c + 3), fb.substr(32 + 28 + 8 + 4, 4));
    EXPECT_EQ(context().statementCount, context().image[4].operand);
    EXPECT_EQ(context().currentStatement, c);
    EXPECT_TRUE(shows("The transfer is complete.")) << screen();
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(LoadBack, CallsThatCannotBeAnswered) {
    const std::string fb = fb3();
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "FB3 missing" : "another check value");
        putInController(ob1(static_cast<uint16_t>(word4(fb) + 1)), false);
        if (!missing) putInController(fb, false);
        EXPECT_EQ(loadFirst(kOB), 1u);
        const int c = blockCodeStart(context());
        for (int i = c; i < c + 4; ++i) EXPECT_EQ(field(context(), i), "????") << i;
        EXPECT_EQ(context().statementKinds[c + 1][0], 3);
        EXPECT_EQ(context().statementKinds[c + 2][0], 1);
        EXPECT_EQ(context().statementKinds[c + 3][0], 1);
        clearMessageLines();
    }
}

// A data block: the header turned, the type table in the text area, the
// data in stored order, the comment area cleared and marked changed.
TEST_F(LoadBack, ADataBlock) {
    const std::string db = dataBlockOfKind(kSt, "DB012");
    putInController(db, true);
    std::memset(context().workArea, 'x', kWorkAreaBytes);
    g_commentsChanged = 0;
    EXPECT_EQ(loadFirst(kDB), 1u);
    const auto* words = reinterpret_cast<const uint16_t*>(context().image);
    EXPECT_EQ(words[0], 0x5A5A);
    EXPECT_EQ(words[3], 0x080C);
    const auto* texts = reinterpret_cast<const uint8_t*>(context().statementTexts);
    EXPECT_EQ(texts[0], 0xC0);  // the first type byte
    EXPECT_EQ(words[2 * g_headerUnits], 0x1234);  // the first data word
    EXPECT_EQ(context().workArea[0][0], '\0');
    EXPECT_NE(isCommentsChanged(), 0);
    EXPECT_STREQ(session().lastBlockName, "DB012");
}

// A data block whose comments find no room (the changed tags in the work
// area cannot be put aside) is not loaded: the editor's block is gone, and
// its name with it.
TEST_F(LoadBack, ADataBlockWithoutRoomForItsCommentsLeavesNoName) {
    putInController(dataBlockOfKind(kSt, "DB012"), true);
    std::strcpy(session().lastBlockName, "FB003");
    ASSERT_EQ(swapToAllocationList(context()), 1);
    markAllocListChanged();
    plat::failReplaceFileAt(plat::ReplaceStep::Create);
    EXPECT_EQ(loadFirst(kDB), 0u);
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_STREQ(session().lastBlockName, "");
    EXPECT_NE(context().image[0].code, 0x5A5A);
    clearAllocListChanged();
    clearMessageLines();
}

// Replies that are no valid block: a wrong magic word empties the name; a
// wrong check word keeps the block; a length word that disagrees with the
// bytes, or lies beyond a block's limits, loads nothing.
TEST_F(LoadBack, RepliesThatAreNoValidBlock) {
    std::string badCheck = fb3();
    badCheck[32 + 10] ^= 1;
    putInController(badCheck, false);
    EXPECT_EQ(loadFirst(kFB), 1u);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockCheckWrong);
    EXPECT_STREQ(session().lastBlockName, "FB003");
    clearMessageLines();

    auto wrongMagic = online_test::blockImage(kOB, 2, 100);
    wrongMagic[0] = 0x12;
    auto inconsistent = online_test::blockImage(kOB, 2, 100);
    inconsistent[19] = 200;  // 800 bytes said, 100 sent
    auto oversized = online_test::blockImage(kOB, 2, 2400);
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        bool nameKept;
    } cases[] = {
        {"wrong magic word", wrongMagic, false},
        {"length beyond the reply", inconsistent, true},
        {"longer than a block", oversized, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::strcpy(session().lastBlockName, "FB003");
        context().image[0].code = 0x5A5A;
        sim.putBlock(kOB, 2, c.image);
        EXPECT_EQ(loadFirst(kOB), 0u);
        EXPECT_EQ(lastMessageNumber(), msg::kNotAValidBlock);
        EXPECT_TRUE(shows("OB002 is not a valid block.")) << screen();
        EXPECT_STREQ(session().lastBlockName, c.nameKept ? "FB003" : "");
        clearMessageLines();
    }
}

// "All blocks => disk": every block of the controller into its file, the
// question 122 only for files that exist.
TEST_F(LoadBack, EveryBlockToDisk) {
    const std::string ob = programBlockOfKind(kSt, "OB001", {{0xEC40, 3}, {0, 0}});
    const std::string db = dataBlockOfKind(kSt, "DB012");
    putInController(ob, false);
    putInController(db, true);
    writeBlock("DB012", "the old file");
    feedKeys({kNo, kEnter});
    EXPECT_EQ(loadAllBlocksToDisk(state(), request), 1u);
    EXPECT_EQ(readProjectFile("DB012.BIN"), "the old file");
    const std::string written = readProjectFile("OB001.BIN");
    testing_support::expectGoldenIn("online", "OB001.BIN", written);
    // The image as the block file holds it, and 16 zero bytes per unit.
    const size_t units = ob[32 + 18];
    EXPECT_EQ(written.substr(32, 4 * units), ob.substr(32, 4 * units));
    EXPECT_EQ(written.substr(32 + 4 * units), std::string(16 * units, '\0'));

    feedKeys({kEnter, kEnter});
    EXPECT_EQ(loadAllBlocksToDisk(state(), request), 1u);
    const std::string dbWritten = readProjectFile("DB012.BIN");
    testing_support::expectGoldenIn("online", "DB012.BIN", dbWritten);
    const size_t dbUnits = db[32 + 18];
    EXPECT_EQ(dbWritten.size(), 32 + 4 * dbUnits);
    EXPECT_EQ(dbWritten.substr(32), db.substr(32, 4 * dbUnits));
    // The files the program writes read back as the block they hold.
    nameBlock("DB012");
    EXPECT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB012"), 1);
    EXPECT_TRUE(allKeysTaken());
}

// A block with a wrong magic or check word, or a file that cannot be
// replaced, leaves the project's file as it was.
TEST_F(LoadBack, BlocksThatAreNotWritten) {
    std::string badCheck = programBlockOfKind(kSt, "PB004");
    badCheck[32 + 10] ^= 1;
    putInController(badCheck, false);
    auto badMagic = online_test::blockImage(0x20, 5, 40);
    badMagic[1] = 0;
    sim.putBlock(0x20, 5, badMagic);
    writeBlock("PB004", "old 4");
    writeBlock("PB005", "old 5");
    // Question 122 for each; the first message acknowledged when the
    // second comes.
    feedKeys({kEnter, kEnter, kEnter});
    EXPECT_EQ(loadAllBlocksToDisk(state(), request), 1u);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(readProjectFile("PB004.BIN"), "old 4");
    EXPECT_EQ(readProjectFile("PB005.BIN"), "old 5");
    clearMessageLines();

    putInController(programBlockOfKind(kSt, "PB004"), false);
    for (const auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        plat::failReplaceFileAt(step);
        feedKeys({kEnter});
        EXPECT_EQ(loadBlockToDisk(0x20, 4, request), 0u);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_EQ(lastMessageNumber(), msg::kBlockFileNotWritten);
        EXPECT_EQ(readProjectFile("PB004.BIN"), "old 4");
        EXPECT_EQ(projectFiles("*"), (std::vector<std::string>{"PB004.BIN", "PB005.BIN"}));
        clearMessageLines();
    }
}

// The controller's copy of the session's block for the editor and the
// dynamic display.
TEST_F(LoadBack, TheControllerCopyOfTheSessionsBlock) {
    putInController(fb3(), false);
    std::strcpy(session().lastBlockName, "FB003");
    feedKeys({});
    EXPECT_EQ(readBlockFromController(context(), request), 1u);
    EXPECT_EQ(context().image[1].operand, 0x4003);
    EXPECT_EQ(context().statementCount, context().image[4].operand);

    auto wrongMagic = online_test::blockImage(kOB, 2, 100);
    wrongMagic[0] = 0;
    sim.putBlock(kOB, 2, wrongMagic);
    sim.putBlock(kOB, 3, online_test::blockImage(kOB, 3, 2400));
    const struct {
        const char* name;
        uint16_t message;
        size_t keys;
    } cases[] = {
        {"OB009", msg::kBlockNotRead, 1},    // missing: 529 first, then 715
        {"OB002", msg::kNotAValidBlock, 0},
        {"OB003", msg::kBlockNotRead, 1},    // longer than 2084 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(session().lastBlockName, c.name);
        feedKeys(std::vector<plat::InputEvent>(c.keys, kEnter));
        EXPECT_EQ(readBlockFromController(context(), request), 0u);
        EXPECT_EQ(lastMessageNumber(), c.message);
        // The block as it was.
        EXPECT_EQ(context().image[1].operand, 0x4003);
        clearMessageLines();
    }
}

}  // namespace

namespace {

// The block's own labels come from its comment files when their stamp is
// the block's; without a block name there is nothing to look up.
TEST_F(LoadBack, TheBlocksOwnLabelsFromItsCommentFiles) {
    const std::string ob = testing_support::blockFile(
        kSt, programImage(0x8001, {}, {{0xFA01, 1}, {kBE, 0}}, 5, "MAIN"));
    putInController(ob, false);
    const std::string comments = testing_support::fileHeader(kSt, 5) +
                                 testing_support::commentEntry(1, "START", "the first segment");
    writeProjectFile("OB001.KOM", comments);
    writeProjectFile("OB001.IND", testing_support::commentIndex(comments));
    EXPECT_EQ(loadFirst(kOB), 1u);
    EXPECT_STREQ(context().labelNames[0], "START");
    EXPECT_EQ(context().labelNumbers[0], 1);
    EXPECT_EQ(context().labelNumbers[1], kLabelEndMark);

    session().lastBlockName[0] = '\0';
    fillLabel(context(), session());
    EXPECT_EQ(lastMessageNumber(), 901);
    EXPECT_TRUE(shows("uebert0: fillLabel")) << screen();
}

}  // namespace
