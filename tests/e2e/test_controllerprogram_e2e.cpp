// The linked program with the controller, in a real terminal against the
// controller simulator, as a new user meets it: link an FS project, go
// "On-line", transfer the program, delete it in the controller, transfer
// it again and load it back into the project; then a transfer whose fifth
// block gets no reply is abandoned.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "configdb.h"
#include "linkproject.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using namespace testing_support;

// The standing prompts of the operations, as far as the online menu, which
// stays open over them, lets them be seen.
constexpr const char* kTransferred = "The linked program has been tr";
constexpr const char* kDeleted = "The controller's program has b";

// The menu item's hot letter in the online menu, and the screen that shows
// the operation ran.
void choose(e2e::Tmux& terminal, const std::string& letter) {
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();
    terminal.text(letter);
}

TEST(ControllerProgramE2e, NewUserTransfersDeletesAndLoadsTheLinkedProgram) {
    sim::Simulator controller;  // fail-safe, station 1
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    // Six blocks, linked in the order in which the controller lists them.
    e2e::writeLinkableFailSafeProject(folder, "projects/plant");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();

    // Link; the linked program file is the golden file of the load below.
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    const std::string golden = readFile(plant + "/PLANT.SPS");
    ASSERT_GT(golden.size(), 64u);

    // "On-line", "FS program : Harddisk => ZLK".
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("VG-FS")) << terminal.screen();
    choose(terminal, "F");
    ASSERT_TRUE(terminal.waitForScreen(kTransferred))
        << terminal.screen();
    // The transfer's progress window went with it.
    EXPECT_FALSE(contains(terminal.screen(), "Please wait")) << terminal.screen();
    EXPECT_EQ(controller.handledCount(23), 1);
    EXPECT_EQ(controller.blockCount(), 6u);

    // "Delete FS program in ZLK", Y.
    choose(terminal, "g");
    ASSERT_TRUE(terminal.waitForScreen("Delete the fail-safe program in the controller?")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(kDeleted)) << terminal.screen();
    EXPECT_EQ(controller.blockCount(), 0u);

    // Transfer again, then "FS program : ZLK => harddisk": the help, Y to
    // load and Y to replace the file.
    choose(terminal, "F");
    ASSERT_TRUE(e2e::waitUntil([&] { return controller.handledCount(23) == 2; })) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(kTransferred))
        << terminal.screen();
    std::filesystem::remove(plant + "/PLANT.SPS");
    folder.write("projects/plant/PLANT.SPS", "an older linked program");
    choose(terminal, "a");
    ASSERT_TRUE(e2e::confirmLoadOfControllerProgram(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::waitUntil([&] { return readFile(plant + "/PLANT.SPS") == golden; }))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Replace the project's linked program file?")) << terminal.screen();

    // No reply to the fifth block: the transfer is abandoned.
    sim::Fault lost;
    lost.type = sim::Fault::Type::LoseReply;
    lost.requestCode = 20;
    lost.after = 4;
    lost.count = 20;
    controller.inject(lost);
    const size_t framesBefore = controller.receivedFrames().size();
    choose(terminal, "F");
    ASSERT_TRUE(terminal.waitForScreen("Press any key")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Transfer failed: the controller discards the incomplete program."))
        << terminal.screen();
    // Behind the blocks, a connect telegram and then request 91.
    const auto frames = controller.receivedFrames();
    std::vector<int> codes;
    for (size_t i = framesBefore; i < frames.size(); ++i)
        if (frames[i].kind() != 3 && frames[i].kind() != 4)
            codes.push_back(frames[i].sequence() == 0 ? 0 : frames[i].code());
    const auto lastBlock = std::find(codes.rbegin(), codes.rend(), 20);
    ASSERT_NE(lastBlock, codes.rend()) << ::testing::PrintToString(codes);
    const std::vector<int> after(lastBlock.base(), codes.end());
    ASSERT_GE(after.size(), 2u) << ::testing::PrintToString(codes);
    EXPECT_EQ(after[0], 0) << ::testing::PrintToString(codes);
    EXPECT_EQ(after[1], 91) << ::testing::PrintToString(codes);
    EXPECT_EQ(controller.handledCount(23), 2);

    // Leave: the error stack of the failed transfer, the menu, the bar.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

}  // namespace
