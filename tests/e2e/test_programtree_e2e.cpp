// The program structure of the demo project as a new user meets it in a
// real terminal: shown with its calls, the cursor moved and the window
// left, offered again from its saved files the second time, and printed
// with its page frames into the project's print file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "projectpair.h"
#include "shell/byteorder.h"
#include "shell/records.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"
#include "treeproject.h"

namespace {

using e2e::contains;
using e2e::row;


void openDocumentation(e2e::Tmux& terminal) {
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Display program structure")) << terminal.screen();
}

TEST(ProgramStructure, NewUserShowsAndPrintsTheDemosStructure) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");
    const std::string printFile = project + "/druck_PJ.tmp";

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    // "Display program structure": OB101 with its calls of FB010 (CAL) and
    // PB001 below it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"m"});
    ASSERT_TRUE(terminal.waitForScreen("E 0     E 1")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("OB101", "\u2502")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("\u2500\u2500FB010")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("PB001")) << terminal.screen();
    // The cursor to the last call, PB001, and the window left.
    terminal.keys({"End"});
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("E 0     E 1")) << terminal.screen();
    EXPECT_TRUE(folder.waitForFile("build/demo/ZLBAUM.KT"));
    EXPECT_TRUE(folder.waitForFile("build/demo/ZLBAUM.NT"));

    // The second time the saved structure is offered: yes shows it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"m"});
    ASSERT_TRUE(terminal.waitForScreen("A saved program structure exists")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("\u2500\u2500FB010")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("E 0     E 1")) << terminal.screen();

    // "Print program structure" into the project's print file: the page
    // templates are made from the default first.
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"p"});
    ASSERT_TRUE(e2e::acceptDefaultPageTemplates(terminal)) << terminal.screen();
    std::string printed;
    ASSERT_TRUE(e2e::waitUntil([&] {
        std::error_code ec;
        if (!std::filesystem::exists(printFile, ec)) return false;
        printed = testing_support::readFile(printFile);
        return contains(printed, "PB001");
    })) << printed;
    EXPECT_TRUE(contains(printed, "OB101"));
    EXPECT_TRUE(contains(printed, "\xC4\xC4" "FB010"));
    EXPECT_TRUE(contains(printed, "E 0     E 1"));
}

// "Block selection" of the dynamic program display against the controller
// simulator: the tree built from the controller's blocks, FB011 picked as
// the first call of FB10 under OB1, its call path sent as the trigger and
// the block shown.
TEST(ProgramStructure, TheDynamicDisplayShowsACallPickedInTheControllersTree) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    {
        ProgramKindScope kind(3);
        for (const testing_support::TreeBlock& block : testing_support::treeCallsProject()) {
            std::vector<uint16_t> words = testing_support::treeBlockImage(block);
            swapBlockToController(words.data(), words.size());
            std::vector<uint8_t> bytes(words.size() * 2);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const uint16_t identity = testing_support::identityOf(block.name);
            controller.putBlock(static_cast<uint8_t>(identity >> 8), static_cast<uint8_t>(identity), bytes);
        }
    }
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/tree"), controller.devicePath()))
        << terminal.screen();

    // "On-line", "Dynamic program display", "Block selection", "ZLK
    // program structure".
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();
    terminal.keys({"n"});
    ASSERT_TRUE(terminal.waitForScreen("Block selection")) << terminal.screen();
    terminal.keys({"b"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK program structure")) << terminal.screen();
    terminal.keys({"g"});
    ASSERT_TRUE(terminal.waitForScreen("E 0     E 1")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("\u2500\u2500FB011")) << terminal.screen();

    // The cursor to FB011 and Enter: the display shows FB011.
    terminal.keys({"Down"});
    terminal.keys({"Down"});
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Ind.Adr Stat RLO")) << terminal.screen();
    EXPECT_TRUE(contains(row(terminal.screen(), 2), "FB011")) << terminal.screen();
    std::vector<uint8_t> path(64, 0xFF);
    const uint8_t groups[] = {0x80, 1, 0, 0, 0x40, 10, 1, 0, 0x40, 11, 1, 0};
    std::memcpy(path.data(), groups, sizeof groups);
    EXPECT_EQ(controller.trigger(), path);
    // The four blocks of the tree, then FB011 for the display.
    EXPECT_EQ(controller.handledCount(11), 5);

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Ind.Adr Stat RLO")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    controller.stop();
}

}  // namespace
