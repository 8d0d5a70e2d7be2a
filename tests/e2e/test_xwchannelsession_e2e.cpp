// The XW channels of a new project of M300's analog variant with the
// selective shutdown, in a real terminal as a new user tries them: a
// channel of the analog module changed, leaving writes DB002 and the
// selective-shutdown DB010, and the configuration opened again and left
// without a change asks nothing and writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// The selective-shutdown DB file: the 32-byte file header, the 36-byte
// block header and 1024 format bytes lie in front of its data; the group
// bytes of position 0 (slot 0) are data bytes 42-57.
constexpr size_t kShutdownDataAt = 32 + 36 + 1024;

// Leaving: Esc at the page menu, and Esc past the configuration check's
// warnings (the module's XW channels have no overwrite values).
bool leaveConfigurationPastTheWarnings(e2e::Tmux& terminal) {
    terminal.keys({"Escape"});
    if (!terminal.waitForScreen("error message/Warnings")) return false;
    terminal.keys({"Escape"});
    return terminal.waitUntilGone("error message/Warnings");
}

TEST(XwChannelSession, AChannelChangedInANewProjectAsksNothingTheNextTime) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/analog");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // ZLK-M300 "M300 analog" with the selective shutdown (DB010), the
    // analog module in slot 0.
    ASSERT_TRUE(e2e::configureM300AnalogModule(terminal, true)) << terminal.screen();

    // XW-E 00, a double word, made one word: its second word, XW-E 01,
    // becomes a channel of its own.
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "x", "XW addresses")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Analog module", "D WW")) << terminal.screen();
    terminal.text("W");
    ASSERT_TRUE(terminal.waitForRowWith("Analog module", "WWWW")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Leaving asks for DB002, and Y writes DB010 too.
    ASSERT_TRUE(leaveConfigurationPastTheWarnings(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::answerWriteQuestion(terminal, "DB002", "Y")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    ASSERT_TRUE(folder.exists("projects/analog/DB010.BIN"));
    const std::string db002 = testing_support::readFile(plant + "/DB002.BIN");
    const std::string db010 = testing_support::readFile(plant + "/DB010.BIN");
    // The outputs 0 and 1 packed from byte 0, the four inputs from byte 8,
    // none in a group; the rest outside the module's I/O.
    const std::string groups = std::string("\x00\x00", 2) + std::string(6, '\xFE') + std::string(4, '\x00') +
                               std::string(4, '\xFE');
    ASSERT_GE(db010.size(), kShutdownDataAt + 42 + 16);
    EXPECT_EQ(db010.substr(kShutdownDataAt + 42, 16), groups);

    // Opened again and left without a change: no question, and the blocks
    // are as they were written.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    ASSERT_TRUE(leaveConfigurationPastTheWarnings(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "(Y/N)")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(plant + "/DB002.BIN"), db002);
    EXPECT_EQ(testing_support::readFile(plant + "/DB010.BIN"), db010);

    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
