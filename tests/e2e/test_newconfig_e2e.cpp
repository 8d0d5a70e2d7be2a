// A new fail-safe project configured from nothing in a real terminal, as a
// new user would: "Configuration" opens on the controller type page with
// its message, a variant with the selective shutdown in DB020 is chosen,
// three modules are placed through the module chooser, leaving writes DB002
// and the selective-shutdown DB after one question, and the next start
// names the controller type.
#include <gtest/gtest.h>

#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

const char* const kPassword = "Relay7";

uint16_t dataWord(const std::string& file, size_t word) {
    // Behind the file header, the block header of 9 units and one format
    // byte per data word (872).
    const size_t at = 32 + 36 + 872 + 2 * word;
    return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
}

// In the registry, Enter on the slot under the cursor opens the chooser;
// Down `downs` times and Enter take a module, whose name then shows.
bool chooseModule(e2e::Tmux& terminal, int downs, const std::string& name) {
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen("Module         Description")) return false;
    for (int i = 0; i < downs; ++i) terminal.keys({"Down"});
    terminal.keys({"Enter"});
    return terminal.waitForScreen("Slot   Module") && terminal.waitForScreen(name);
}

TEST(NewConfiguration, ANewProjectIsConfiguredFromNothing) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, plant, kPassword)) << terminal.screen();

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
    ASSERT_TRUE(chooseModule(terminal, 3, "Test pulse module 8")) << terminal.screen();
    ASSERT_TRUE(chooseModule(terminal, 1, "Digital input 32 x 24 V, pulsed")) << terminal.screen();
    ASSERT_TRUE(chooseModule(terminal, 5, "Digital output 16 x 0.5 A")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Slot   Module")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();

    // Leaving: DB002 after Y; DB020 follows without a question.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Write the configuration data block DB002? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "(Y/N)")) << terminal.screen();
    ASSERT_TRUE(folder.exists("projects/plant/DB002.BIN"));
    EXPECT_TRUE(folder.exists("projects/plant/DB020.BIN"));
    const std::string db002 = testing_support::readFile(plant + "/DB002.BIN");
    // Type 11, the selective shutdown on (option bit 0 clear) in DB020.
    EXPECT_EQ(dataWord(db002, 18), 11);
    EXPECT_EQ(dataWord(db002, 6) & 1, 0);
    EXPECT_EQ(dataWord(db002, 7) & 0xFF, 20);
    // The identification pairs of slots 0-2.
    EXPECT_EQ(dataWord(db002, 20), 0x8001);
    EXPECT_EQ(dataWord(db002, 21), 0x0008);
    EXPECT_EQ(dataWord(db002, 22), 0x0120);
    EXPECT_EQ(dataWord(db002, 24), 0x0210);

    // The next start: the information window beside "FS-Project" names the
    // controller type.
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Program password")) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK-M300, M300 basic")) << terminal.screen();
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
