// Blocks sent from the project to the controller simulator: one block
// file by type through menu 14, the block files' failures, an OB with the
// blocks it calls, every block file of the project with the error window,
// blocks deleted in the controller and the block in the editor.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lang/dispatcher.h"
#include "online/messages.h"
#include "platform/calltrace.h"
#include "transfer_fixture.h"
#include "ui/popupmenu.h"

namespace {

using namespace testing_support::keys;
using online_test::TransferFixture;
using testing_support::dataBlockOfKind;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::programBlockOfKind;
using testing_support::ProgramKind;

constexpr int kOB = 0x80, kFB = 0x40, kPB = 0x20, kSB = 0x10, kDB = 0x08;

// The little-endian word at a byte offset of a string of bytes.
void setWord(std::string& bytes, size_t offset, uint16_t word) {
    bytes[offset] = static_cast<char>(word & 0xFF);
    bytes[offset + 1] = static_cast<char>(word >> 8);
}

class Transfer : public TransferFixture {
protected:
    // The directory read into the state buffer and its index.
    std::array<uint16_t, kDirectoryIndexSlots> readDirectory() {
        std::array<uint16_t, kDirectoryIndexSlots> index{};
        EXPECT_EQ(readControllerDirectory(state(), index.data(), request), 1);
        return index;
    }
    int written() const { return static_cast<int>(writtenImages().size()); }
    uint16_t menu14(std::vector<plat::InputEvent> keys) {
        feedKeys(std::move(keys), [this](int) { waitScreens.push_back(screen()); });
        return transferToController(frame.startBlock.editorTables, context(), state(), request);
    }
};

// The road of one request: "OB => ZLK", Enter on 001.  The write request
// carries the file's image behind its header, every word turned; a second
// run finds the block in the controller and N to question 704 sends
// nothing.
TEST_F(Transfer, OneOrganisationBlockByTheMenu) {
    putProgramBlock("OB001", 0x8001, {{0xF400, 0}});
    markBlockModified();
    ASSERT_EQ(transferBlockFile(kTransferSave | kTransferBlock | kTransferFileAlone, context(), session(),
                                "OB001"),
              1);
    const std::string file = readProjectFile("OB001.BIN");
    clearBlockModified();
    clearMessageLines();

    EXPECT_EQ(menu14({kEnter, kEnter}), 1u);
    EXPECT_EQ(requestCodes(), (std::vector<int>{82, 85, 10}));
    const auto images = writtenImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], inController(file, false));
    // By hand: the magic words, flags 0x50 of a standard program block, the
    // identity 0x8001 and the length of 8 units, high byte first.
    const std::vector<uint8_t> head = {0x5A, 0x5A, 0xA5, 0xA5, 0x00, 0x50, 0x80, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(images[0].begin(), images[0].begin() + 8), head);
    EXPECT_EQ(images[0][18], 0x00);
    EXPECT_EQ(images[0][19], 0x08);
    EXPECT_EQ(images[0].size(), 32u);
    EXPECT_TRUE(shows("The transfer is complete.")) << screen();
    EXPECT_EQ(sim.block(kOB, 1), inController(file, false));

    EXPECT_EQ(menu14({kEnter, kEnter, kNo, kEnter}), 1u);
    EXPECT_NE(waitScreens.back().find("Block OB001 exists in the controller"), std::string::npos)
        << waitScreens.back();
    EXPECT_EQ(written(), 1);
    EXPECT_TRUE(allKeysTaken());
}

// Each failure of one block file is reported with its message and the
// transfer goes on (result 1); a data block goes out with only its header
// turned.
TEST_F(Transfer, BlockFilesThatCannotBeSent) {
    const std::string db = dataBlockOfKind(kSt, "DB010");
    std::string badMagic = programBlockOfKind(kSt, "PB001");
    badMagic[32] = 0x12;
    std::string badCheck = programBlockOfKind(kSt, "PB002");
    setWord(badCheck, 32 + 10, 0x1234);
    const std::string shortBody = programBlockOfKind(kSt, "PB003").substr(0, 32 + 28 + 2);
    std::string tooLong = programBlockOfKind(kSt, "PB004");
    setWord(tooLong, 32 + 18, 1025);
    tooLong += std::string(5000, '\0');
    const struct {
        const char* name;
        std::string bytes;  // empty: no file
        int sent;
        const char* message;
    } cases[] = {
        {"DB010", db, 1, "The transfer is complete."},
        {"PB001", badMagic, 0, "PB001 is not a valid block."},
        {"PB002", badCheck, 0, "The check word of PB002 is wrong."},
        {"PB003", shortBody, 0, "The file cannot be read or is damaged. PB003"},
        {"PB004", tooLong, 0, "The file cannot be read or is damaged. PB004"},
        {"PB005", "", 0, "File PB005 cannot be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) writeBlock(c.name, c.bytes);
        const auto index = readDirectory();
        const int before = written();
        const std::string path = projectFile(std::string(c.name) + ".BIN");
        EXPECT_EQ(sendBlockFile(state(), index.data(), path.c_str(), request), 1u);
        EXPECT_EQ(written() - before, c.sent);
        EXPECT_TRUE(shows(c.message)) << screen();
        clearMessageLines();
    }
    // The data block's type table and data keep the workstation's order.
    EXPECT_EQ(sim.block(kDB, 10), inController(db, true));
}

// A multiple selection sends every marked block; a refused write ends the
// transfer, and the session's block name is the one from before.
TEST_F(Transfer, MarkedBlocksAndARefusedWrite) {
    for (const char* name : {"PB001", "PB002", "PB003"}) writeBlock(name, programBlockOfKind(kSt, name));
    std::strcpy(session().lastBlockName, "FB009");
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        toggleBlockMark(0x3020, 1);
        toggleBlockMark(0x3020, 3);
        const int before = written();
        if (refused) {
            sim.takeVerdicts();
            sim.refuseBlock(kPB, 1, 10, 2);
        }
        // Enter in the list; the blocks sent in the first run are in the
        // controller then: Y to question 704 for each.
        feedKeys(refused ? std::vector<plat::InputEvent>{kEnter, kEnter} :
                           std::vector<plat::InputEvent>{kEnter});
        EXPECT_EQ(transferBlocksOfType(state(), kPB, request), 1u);
        EXPECT_EQ(written() - before, refused ? 1 : 2);
        EXPECT_STREQ(session().lastBlockName, "FB009");
        EXPECT_TRUE(allKeysTaken());
        clearMessageLines();
    }
    EXPECT_FALSE(sim.block(kPB, 2).has_value());
}

// With an EPROM as program memory every item of menus 14 and 15 is
// refused before anything else goes out; a fail-safe program asks nothing.
TEST_F(Transfer, AnEpromRefusesEveryItem) {
    sim.setMemoryType(4);
    for (const uint16_t menu : {14, 15}) {
        const int items = menu == 14 ? 14 : 6;
        for (int i = 0; i < items; ++i) {
            SCOPED_TRACE(std::to_string(menu) + " item " + std::to_string(i));
            std::vector<plat::InputEvent> keys(static_cast<size_t>(i), kDown);
            keys.push_back(kEnter);
            feedKeys(keys);
            if (menu == 14)
                transferToController(frame.startBlock.editorTables, context(), state(), request);
            else
                loadBackFromController(context(), state(), request);
            EXPECT_EQ(lastMessageNumber(), msg::kProgramMemoryIsEprom);
            EXPECT_EQ(requestCodes().back(), 82);
            clearMessageLines();
        }
    }
    for (int code : requestCodes()) EXPECT_EQ(code, 82);
    for (const uint8_t type : {1, 2, 4, 6, 8}) {
        sim.setMemoryType(type);
        EXPECT_EQ(controllerHasEprom(state(), request), type == 1 ? 0u : 1u) << int(type);
    }
    const size_t before = requestCodes().size();
    ProgramKind failSafe(kFs);
    EXPECT_EQ(controllerHasEprom(state(), request), 0u);
    EXPECT_EQ(requestCodes().size(), before);
}

// "OB with all blocks": OB1 and the blocks it calls, in the order O, F, P,
// S, D; afterwards no block is left in the editor.
TEST_F(Transfer, AnOrganisationBlockWithTheBlocksItCalls) {
    writeBlock("OB001", programBlockOfKind(kSt, "OB001",
                                           {{0xEC40, 3}, {0, 0}, {0xEC30, 2}, {0, 0}, {0xEC50, 5}, {0, 0},
                                            {0xE010, 10}}));
    for (const char* name : {"FB003", "PB002", "SB005"}) writeBlock(name, programBlockOfKind(kSt, name));
    writeBlock("DB010", dataBlockOfKind(kSt, "DB010"));
    feedKeys({kEnter});
    EXPECT_EQ(transferAllBlocks(context(), state(), request), 1u);
    std::vector<std::pair<int, int>> order;
    for (const auto& image : writtenImages()) order.emplace_back(image[6] & 0xF8, image[7]);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{kOB, 1}, {kFB, 3}, {kPB, 2}, {kSB, 5}, {kDB, 10}}));
    EXPECT_STREQ(session().lastBlockName, "");
    EXPECT_EQ(context().image[0].code, 0);
    EXPECT_TRUE(allKeysTaken());

    // FB3 now in the controller: Esc to question 704 stops after OB1.
    clearMessageLines();
    const int before = written();
    feedKeys({kEnter, kEnter, kEsc});
    EXPECT_EQ(transferAllBlocks(context(), state(), request), 1u);
    EXPECT_EQ(written() - before, 1);
    EXPECT_TRUE(allKeysTaken());

    // An OB that cannot be read ends the function with the name emptied.
    clearMessageLines();
    writeBlock("OB001", "damaged");
    feedKeys({kEnter});
    EXPECT_EQ(transferAllBlocks(context(), state(), request), 0u);
    EXPECT_STREQ(session().lastBlockName, "");
    EXPECT_EQ(written() - before, 1);
}

// "All blocks in the project": the system data blocks stay home; the
// failures are collected and listed, sorted, in their window.
TEST_F(Transfer, EveryBlockFileOfTheProject) {
    for (int n = 0; n <= 10; ++n) {
        char name[6];
        std::snprintf(name, sizeof name, "DB%03d", n);
        writeBlock(name, dataBlockOfKind(kSt, name));
    }
    for (const char* name : {"OB012", "OB003", "FB004"}) writeBlock(name, programBlockOfKind(kSt, name));
    writeBlock("PB005", programBlockOfKind(kSt, "PB005").substr(0, 40));
    std::string badMagic = programBlockOfKind(kSt, "SB006");
    badMagic[33] = 0;
    writeBlock("SB006", badMagic);
    // The same block under a second name in another case goes out once.
    writeProjectFile("db010.bin", dataBlockOfKind(kSt, "DB010"));
    sim.refuseBlock(kOB, 3, 10, 1);
    sim.refuseBlock(kOB, 12, 10, 0x81);
    sim.refuseBlock(kFB, 4, 10, 0x99);

    std::string window;
    feedKeys({kEsc}, [&](int) { window = screen(); });
    EXPECT_EQ(sendAllProjectBlocks(state(), request), 1u);
    std::vector<std::pair<int, int>> sent;
    for (const auto& image : writtenImages()) sent.emplace_back(image[6] & 0xF8, image[7]);
    const std::vector<std::pair<int, int>> expected = {
        {kDB, 4}, {kDB, 5}, {kDB, 10}, {kFB, 4}, {kOB, 3}, {kOB, 12}};
    std::sort(sent.begin(), sent.end());
    auto sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sent, sortedExpected);

    // The window: full width from row 2 to the second-last row, the title
    // centred on its frame, one line per failure in the order OB, FB, PB,
    // SB, DB.
    const std::string title = testing_support::screenRow(window, 2);
    EXPECT_EQ(title.find(" Transmission error "), (80u - 20u) / 2) << window;
    const std::vector<std::string> lines = {
        "OB003: The controller refused the block (error 10/1).",
        "OB012: The controller refused the block (error 10/81).",
        "FB004: Controller error ",
        "PB005: The file cannot be read or is damaged. PB005",
        "SB006: SB006 is not a valid block.",
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string row = testing_support::screenRow(window, static_cast<int>(3 + i));
        EXPECT_EQ(row.substr(1, lines[i].size()), lines[i]) << window;
    }
    EXPECT_EQ(testing_support::screenRow(window, 23).find_first_not_of("\xC4\xCD\xC8\xBC\n "),
              std::string::npos) << window;
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(Transfer, EveryBlockFileWithoutFailuresOrFiles) {
    feedKeys({});
    EXPECT_EQ(sendAllProjectBlocks(state(), request), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockFiles);
    clearMessageLines();

    writeBlock("PB001", programBlockOfKind(kSt, "PB001"));
    writeBlock("PB002", programBlockOfKind(kSt, "PB002"));
    EXPECT_EQ(sendAllProjectBlocks(state(), request), 1u);
    EXPECT_EQ(written(), 2);
    EXPECT_TRUE(shows("The transfer is complete.")) << screen();

    // Esc, and Y to question 356, stop before the next file.
    console.scriptEvent(kEsc);
    feedKeys({kEnter});
    EXPECT_EQ(sendAllProjectBlocks(state(), request), 1u);
    EXPECT_EQ(written(), 2);
    EXPECT_TRUE(allKeysTaken());
}

// The error window's keys move the cursor line, and the list scrolls to
// keep it visible.
TEST_F(Transfer, TheErrorWindowScrolls) {
    TransmissionErrorList list;
    for (int n = 0; n < 50; ++n) {
        char name[6];
        std::snprintf(name, sizeof name, "PB%03d", 49 - n);
        recordTransmissionError(list, name, msg::kBlockFileDamaged);
    }
    // 22 rows, 20 lines shown, a page of 18.
    const struct {
        std::vector<plat::InputEvent> keys;
        const char* top;
    } cases[] = {
        {{kEnd}, "PB030"},
        {{kEnd, kHome}, "PB000"},
        {{kPgDn}, "PB000"},
        {{kPgDn, kPgDn}, "PB017"},
        {{kEnd, kPgUp, kPgUp}, "PB013"},
        {{kDown, kDown}, "PB000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        std::string last;
        auto keys = c.keys;
        keys.push_back(kEsc);
        feedKeys(keys, [&](int) { last = screen(); });
        EXPECT_EQ(showTransmissionErrors(list), 1u);
        EXPECT_EQ(testing_support::screenRow(last, 3).substr(1, 5), c.top) << last;
    }
    // Never more than 1280 entries.
    TransmissionErrorList full;
    for (int i = 0; i < 1300; ++i) recordTransmissionError(full, "OB001", 318);
    EXPECT_EQ(full.count, kMaxTransmissionErrors);
}

// Deleting all blocks asks first (No by default); one block of a type is
// chosen from the controller's directory, DB0-DB9 never offered.
TEST_F(Transfer, DeletingBlocksInTheController) {
    for (const auto& [type, number] : std::vector<std::pair<int, int>>{{kDB, 2}, {kDB, 4}, {kDB, 12}, {kPB, 7}})
        sim.putBlock(static_cast<uint8_t>(type), static_cast<uint8_t>(number),
                     online_test::blockImage(static_cast<uint8_t>(type), static_cast<uint8_t>(number), 40));
    feedKeys({kEnter});
    EXPECT_EQ(deleteControllerBlocks(state(), 0xFFFF, request), 1u);
    EXPECT_EQ(sim.handledCount(14), 0);

    g_onlineListFlag = 1;
    std::string list;
    feedKeys({kEsc}, [&](int) { list = screen(); });
    EXPECT_EQ(deleteControllerBlocks(state(), kDB, request), 0u);
    EXPECT_NE(list.find("012"), std::string::npos) << list;
    EXPECT_EQ(list.find("002"), std::string::npos) << list;
    EXPECT_EQ(list.find("004"), std::string::npos) << list;

    feedKeys({kEnter});
    EXPECT_EQ(deleteControllerBlocks(state(), kPB, request), 1u);
    const auto frames = sim.receivedFrames();
    const auto del = std::find_if(frames.begin(), frames.end(), [](const sim::Frame& f) { return f.code() == 12; });
    ASSERT_NE(del, frames.end());
    EXPECT_EQ(del->data, (std::vector<uint8_t>{0x20, 7}));
    EXPECT_TRUE(shows("The PB has been deleted in the controller.")) << screen();

    feedKeys({kYes, kEnter});
    EXPECT_EQ(deleteControllerBlocks(state(), 0xFFFF, request), 1u);
    EXPECT_EQ(sim.blockCount(), 0u);
    EXPECT_TRUE(shows("All blocks in the controller are deleted.")) << screen();
    EXPECT_TRUE(allKeysTaken());
}

// "VG => ZLK": the block in the editor, checked, stamped when changed, and
// the reply code judged.
class EditorBlock : public Transfer {
protected:
    void SetUp() override {
        Transfer::SetUp();
        session().presentation = 1;
        savedEditors_ = g_editorStandIns;
    }
    void TearDown() override {
        g_editorStandIns = savedEditors_;
        Transfer::TearDown();
    }
    uint16_t send() {
        return writeBlockToController(0, frame.startBlock.editorTables, context(), state(), request);
    }
    EditorStandIns savedEditors_{};
};

TEST_F(EditorBlock, WhatGoesOutAndWhatIsShown) {
    feedKeys({});
    EXPECT_EQ(send(), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockUnnamed);
    clearMessageLines();

    // A structure error (no block end) opens the editor instead.
    g_editorStandIns.aedit = [](EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t) -> uint16_t {
        plat::noteCall("aedit");
        return 1;
    };
    plat::enableCallTrace(true);
    plat::clearCallTrace();
    putProgramBlock("PB001", 0x2001, {{0x7000, 0}});
    // The check's message is acknowledged when the editor's comes.
    feedKeys({kEnter});
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(plat::callTrace(), (std::vector<std::string>{"aedit"}));
    plat::enableCallTrace(false);
    EXPECT_EQ(written(), 0);
    clearMessageLines();

    // Unchanged with a wrong check word: 831.
    putProgramBlock("PB001", 0x2001, {{0xF400, 0}});
    context().image[2].operand ^= 1;  // word 5
    EXPECT_EQ(send(), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockCheckWrong);
    EXPECT_EQ(written(), 0);
    clearMessageLines();

    // Changed: a new time stamp and check words, then sent; 0xCB shows 747.
    markBlockModified();
    EXPECT_EQ(send(), 1u);
    ASSERT_EQ(written(), 1);
    std::vector<uint8_t> stored = *sim.block(kPB, 1);
    EXPECT_NE(stored[12] | stored[13] | stored[14] | stored[15], 0);
    BlockImageBuffer back{};
    std::memcpy(back.data(), stored.data(), stored.size());
    swapBlockFromController(back.data(), back.size());
    EXPECT_EQ(isBlockCheckWrong(back.data(), back.size()), 0u);
    EXPECT_TRUE(shows("The transfer is complete.")) << screen();
    // The editor's image is in the workstation's order again.
    EXPECT_EQ(context().image[0].code, 0x5A5A);
    EXPECT_EQ(context().image[1].operand, 0x2001);
    clearMessageLines();
    showMessage(kMsgRemoveByFlags, 0);

    // 0x8A: nothing shown; 0xCC: its message.  PB1 is in the controller
    // now: Y to question 704.
    sim.setStoreAnswer(0x8A);
    feedKeys({kEnter});
    EXPECT_EQ(send(), 1u);
    EXPECT_FALSE(shows("The transfer is complete.")) << screen();
    sim.refuseBlock(kPB, 1, 10, 3);
    sim.takeVerdicts();
    feedKeys({kEnter});
    EXPECT_EQ(send(), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockRefused1 + 2);
    EXPECT_TRUE(allKeysTaken());
}

// A data block from the editor goes out as its file holds it: header,
// type table, data.
TEST_F(EditorBlock, ADataBlockAsItsFileHoldsIt) {
    const std::string file = dataBlockOfKind(kSt, "DB020");
    writeBlock("DB020", file);
    nameBlock("DB020");
    ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB020"), 1);
    feedKeys({});
    EXPECT_EQ(send(), 1u);
    const auto images = writtenImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], inController(file, true));
}

}  // namespace

namespace {

// The road of one request through the online session: "On-line", "Transfer
// blocks to the ZLK", "OB => ZLK", Enter on 001, then Esc out of the
// session.  The prompts show 457 while the block goes out, then 747.
class TransferSession : public online_test::SessionFixture {
protected:
    static sim::Config standardController() {
        sim::Config config;
        config.failSafe = false;
        config.station = 0;
        return config;
    }
    TransferSession() : SessionFixture(kSt, standardController()) {}
};

TEST_F(TransferSession, OneOrganisationBlockFromTheOnlineMenu) {
    const std::string file = programBlockOfKind(kSt, "OB001");
    {
        std::FILE* out = std::fopen((std::string(session().projectPath) + "/OB001.BIN").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    std::vector<std::string> screens;
    feedKeys({testing_support::keyEvent('t'), kEnter, kEnter, kEsc},
             [&](int) { screens.push_back(console.screenText()); });
    EXPECT_EQ(runSession(), 1);
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_NE(screens[3].find("The transfer is complete."), std::string::npos) << screens[3];
    EXPECT_TRUE(online_test::written(console, "Sending block OB001 ..."));
    const std::vector<int> codes = requestCodes();
    const auto at85 = std::find(codes.begin(), codes.end(), 85);
    ASSERT_NE(at85, codes.end());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 10), 1);
    EXPECT_EQ(*(at85 + 1), 10);
    EXPECT_EQ(sim.block(0x80, 1), online_test::controllerOrder(file, false, g_headerBytes));
    EXPECT_TRUE(allKeysTaken());
}

}  // namespace
