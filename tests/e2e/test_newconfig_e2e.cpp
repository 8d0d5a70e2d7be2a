// A new fail-safe project configured from nothing in a real terminal, as a
// new user would: "Configuration" opens on the controller type page with
// its message, a variant with the selective shutdown in DB020 is chosen,
// three modules are placed through the module chooser, two basic data
// values and the start-up password are set, leaving writes DB002 (as its
// golden file has it) and the selective-shutdown DB after one question, and
// the next start names the controller type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


uint16_t dataWord(const std::string& file, size_t word) {
    // Behind the file header, the block header of 9 units and one format
    // byte per data word (872).
    const size_t at = 32 + 36 + 872 + 2 * word;
    return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
}

// The block image of a DB002 file (872 data words) with its check word and
// time stamp (header words 5-7) set to 0.
std::string maskedImage(const std::string& file) {
    const size_t image = 36 + 3 * 872;
    std::string bytes = file.substr(32, image);
    for (size_t at = 10; at < 16 && at < bytes.size(); ++at) bytes[at] = '\0';
    return bytes;
}

TEST(NewConfiguration, ANewProjectIsConfiguredFromNothing) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // The project has no controller type: the type page, with its message.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Default directory settings")) << terminal.screen();
    terminal.keys({"c"});
    ASSERT_TRUE(terminal.waitForScreen("Controller type or options missing")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Controller type       Description")) << terminal.screen();

    // The first type's variant, the selective shutdown on in DB020.
    terminal.keys({"Tab"});
    terminal.keys({"Tab"});
    ASSERT_TRUE(terminal.waitForScreen("Selective Shutdown")) << terminal.screen();
    terminal.text("y");
    ASSERT_TRUE(terminal.waitForScreen("Selective Shutdown - DB")) << terminal.screen();
    terminal.keys({"Tab"});
    terminal.text("20");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(": 020")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Take the new controller type and options? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});

    // The registry follows, as no module is there: TP 8 in slot 0, DI 32 P
    // in slot 1 and DO 16 in slot 2 (the cursor goes on after each).
    ASSERT_TRUE(terminal.waitForScreen("Slot   Module")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 3, "Test pulse module 8")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 1, "Digital input 32 x 24 V, pulsed")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 5, "Digital output 16 x 0.5 A")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Slot   Module")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();

    // Basic data: FS 40 ms, ST 20 ms.
    terminal.text("b");
    ASSERT_TRUE(terminal.waitForScreen("Basic data of the controller")) << terminal.screen();
    terminal.text("40");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("FS program block runtime", " 40 ")) << terminal.screen();
    terminal.keys({"Down"});
    terminal.text("20");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("ST program block runtime", " 20 ")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Basic data of the controller")) << terminal.screen();

    // The start-up password, echoed as stars.
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();
    terminal.text("r");
    ASSERT_TRUE(terminal.waitForScreen("Start-up password")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "WARNING!")) << terminal.screen();
    terminal.text("start123");
    ASSERT_TRUE(terminal.waitForScreen("********")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "start123")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("********")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();

    // Leaving: DB002 after Y; DB020 follows without a question.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Write the configuration data block DB002? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "(Y/N)")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/plant/DB002.BIN"));
    EXPECT_TRUE(folder.waitForFile("projects/plant/DB020.BIN"));
    const std::string db002 = testing_support::readFile(plant + "/DB002.BIN");
    // Saved with its own check word; as the golden file has it.
    testing_support::maskedBlockFile(db002, testing_support::kFs);
    const std::string golden =
        testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/tests/ctrlcfg/golden/DB002_NEWCONFIG.golden");
    ASSERT_GT(db002.size(), golden.size());
    EXPECT_TRUE(maskedImage(db002) == maskedImage(golden));
    for (size_t w = 0; w < 40; ++w)
        EXPECT_EQ(dataWord(db002, w), dataWord(golden, w)) << "data word " << w;
    EXPECT_EQ(dataWord(db002, 15), 0x25EF);

    // The next start: the information window beside "FS-Project" names the
    // controller type.
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Program password")) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK-M300, M300 basic")) << terminal.screen();
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
