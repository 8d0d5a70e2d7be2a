// "Link project" as a new user meets it in a real terminal, on a fail-safe
// project copied in: the link ends with "End of link.", Enter keeps the
// linked program file and the report; linking a current program again
// asks first; a block whose brackets nest too deeply stops the link, Enter
// on the line opens the editor on it, F6 and Esc bring the report back, and
// F8 prints it into a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configdb.h"
#include "linkproject.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using namespace testing_support;

uint16_t wordAt(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// "FS-Project" > "Link project".
bool startLink(e2e::Tmux& terminal) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Link project")) return false;
    terminal.text("l");
    return true;
}

TEST(LinkProject, NewUserLinksReadsTheReportAndPrintsIt) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    ConfigDb db;
    db.controllerType = 10;
    // A configuration without findings: input test time 1 ms, the test
    // pulses of a test-pulse module in slot 4.
    db.identPairs[2] = {0x8001, 0x0008};
    db.setWords = {{4, 1}, {550, 0x0400}};
    folder.write("projects/plant/DB002.BIN", configDbFile(db));
    folder.write("projects/plant/OB101.BIN", programBlockFile("OB101", body({call("PB001")})));
    const std::string pb001 = programBlockFile("PB001", body({{openDb(10)}}));
    folder.write("projects/plant/PB001.BIN", pb001);
    folder.write("projects/plant/DB010.BIN", dataBlockFile(10, 1, {0x1234, 0x5678}));
    projectSettingsFile(kFs).write(plant + "/PPROJEKT.SET");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();

    // The print output: a file in the project directory, the shipped
    // printer file STANDARD.
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Load printer file")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("STANDARD")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Done.")) << terminal.screen();

    // A sound project links; Enter leaves the report and keeps it.
    ASSERT_TRUE(startLink(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("End of link.")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "9 LINK")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Project link report")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/plant/PLANT.SPS"));
    const std::string sps = readFile(folder.file("projects/plant/PLANT.SPS"));
    ASSERT_GT(sps.size(), 64u);
    EXPECT_EQ(sps.substr(32, 8), "PLANT   ");
    // DB002, OB101, PB001, DB010 as their files hold them.
    std::string images;
    for (const char* name : {"DB002", "OB101", "PB001", "DB010"}) {
        const std::string file = readFile(folder.file(std::string("projects/plant/") + name + ".BIN"));
        images += file.substr(32, 4u * wordAt(file, 32 + 18));
    }
    EXPECT_EQ(sps.substr(64), images);
    const std::string report = readFile(folder.file("projects/plant/BINDER.PRO"));
    EXPECT_EQ(report, linkReportFile({{"End of link.", 0, 0, 605}}, 0, 1));

    // Linking the current program again asks; Enter keeps No.
    ASSERT_TRUE(startLink(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Link again?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Link again?")) << terminal.screen();
    EXPECT_EQ(readFile(folder.file("projects/plant/PLANT.SPS")), sps);

    // Four nested brackets in PB001: the link stops at them, the linked
    // program file stays as it was.
    folder.write("projects/plant/PB001.BIN",
                 programBlockFile("PB001", body({{kOpenBracket, kOpenBracket, kOpenBracket, kOpenBracket,
                                                  kCloseBracket, kCloseBracket, kCloseBracket, kCloseBracket}})));
    ASSERT_TRUE(startLink(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Link again?")) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Brackets nested too deeply")) << terminal.screen();
    EXPECT_EQ(readFile(folder.file("projects/plant/PLANT.SPS")), sps);
    // Enter opens the editor on PB001.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("PB001")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();

    // Linked again: F6 edits the block, Esc brings the report back.
    ASSERT_TRUE(startLink(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Link again?")) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Brackets nested too deeply")) << terminal.screen();
    terminal.keys({"F6"});
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Brackets nested too deeply")) << terminal.screen();

    // F8 prints the report into the file: the project has no page frames
    // yet, and the default ones are taken.  The list goes on until Esc.
    terminal.keys({"F8"});
    for (const char* question : {"no page footer", "no page header"}) {
        ASSERT_TRUE(terminal.waitForScreen(question)) << terminal.screen();
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitUntilGone(question)) << terminal.screen();
    }
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project link report")) << terminal.screen();
    // The printout is in the file once its output is closed.
    std::string printed;
    EXPECT_TRUE(e2e::waitUntil([&] {
        printed = readFile(folder.file("projects/plant/druck_PJ.tmp"));
        return contains(printed, "Brackets nested too deeply");
    })) << terminal.screen();
    EXPECT_TRUE(contains(printed, "Link report")) << printed;
    EXPECT_TRUE(contains(printed, "Brackets nested too deeply")) << printed;

    EXPECT_FALSE(contains(terminal.screen(), "Printing")) << terminal.screen();

    // The pull-down closed, Exit.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
