// Three roads of the controller configurator in a real terminal, tried as a
// new user would:
// - a new project of the fieldbus controller ZLK-M500 with a management
//   device only: leaving writes DB002 and says that the bus data lack the
//   Project LD, the session staying open; a logic device made the Project
//   LD, leaving writes the chain of fieldbus DBs, and the project links;
// - a new project of M300's analog variant: the analog module placed, one
//   of its XW channels made a double word, kept when reopened;
// - a project without settings whose damaged DB002 names the first
//   fieldbus DB 255: leaving refuses the number on the type page's DB
//   field, and a main-menu hotkey there leaves the configurator without
//   writing;
// - the demo as `make run` gives it: the list window of an output pair
//   assigned to a signal group goes with its page, "Configuration" and Esc
//   ask nothing, the link names nothing but its end, and the controller
//   starts with the start-up password README names;
// - the demo's basic data: a runtime typed, then Alt+O and N to dropping
//   the session: the runtime is taken and written when the configurator is
//   left, and the main menu then runs "On-line";
// - the demo's DB020 changed in the header editor: "Configuration" asks to
//   save it first; Esc leaves the configurator unopened and the block
//   changed, Y writes the change into DB020.BIN and opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busconfigsteps.h"
#include "configdb.h"
#include "linkproject.h"
#include "sim/simulator.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// From a configuration page back to the menu and out with Esc, which asks
// nothing of a configuration left unchanged, then out of the program.
bool leaveUnchangedAndExit(e2e::Tmux& terminal) {
    if (!e2e::backToConfigurationMenu(terminal)) return false;
    terminal.keys({"Escape"});
    if (!terminal.waitUntilGone("ZLK CONFIGURATION") || !terminal.waitForScreen("Project directory")) return false;
    if (contains(terminal.screen(), "(Y/N)")) return false;
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    return terminal.waitForScreen("FINISHED");
}


TEST(ConfigRoads, AFieldbusProjectNeedsItsProjectLdAndThenLinks) {
    e2e::ProgramFolder folder;
    const std::string bus = folder.file("projects/bus");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, bus, e2e::kPlantPassword)) << terminal.screen();

    // ZLK-M500 with the Keyralink fieldbus in DB200: a new project has
    // neither option, so the fieldbus is switched on in the [Y,N] field
    // (behind the variant list), and the type page offers DB200; a DI 16 in
    // slot 0.
    ASSERT_TRUE(e2e::openConfiguration(terminal, false)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Controller type       Description")) << terminal.screen();
    terminal.keys({"Down"});
    ASSERT_TRUE(terminal.waitForRowWith("Keyralink  ", ": no")) << terminal.screen();
    terminal.keys({"Tab", "Tab"});
    terminal.text("Y");
    ASSERT_TRUE(terminal.waitForRowWith("Keyralink - DB", "200")) << terminal.screen();
    ASSERT_TRUE(e2e::takeControllerType(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Slot   Module")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 0, "Digital input 16 x 24 V")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // "Keyralink": a management device at 34, saved on leaving.
    ASSERT_TRUE(e2e::chooseKeyralink(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "M", "34", " 34MD ", false)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Leave the bus configurator and save the configuration? (Y/N)"))
        << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();

    // Leaving writes DB002; the bus data need a Project LD, which is said,
    // and the session stays at its menu.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::answerWriteQuestion(terminal, "DB002", "Y")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Bus configuration test: no Project logic device.")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "ZLK start-up password")) << terminal.screen();
    EXPECT_TRUE(folder.exists("projects/bus/DB002.BIN"));
    EXPECT_FALSE(folder.exists("projects/bus/DB200.BIN"));

    // A logic device at 41 made the Project LD ("Select Project-LD" on it).
    ASSERT_TRUE(e2e::chooseKeyralink(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(" 34MD ")) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "L", "41", "41LD")) << terminal.screen();
    terminal.keys({"Right", "F7"});
    ASSERT_TRUE(terminal.waitForScreen(".J,Select Project-LD")) << terminal.screen();
    terminal.keys({"J"});
    ASSERT_TRUE(terminal.waitForScreen("Project LD : 41")) << terminal.screen();

    // Leaving now writes the fieldbus DBs: DB200 with the bus data and
    // DB201 for the outputs' overrun; DB002 is as written.
    ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();
    for (const char* name : {"DB200.BIN", "DB201.BIN", "KR_LNK.KNF"})
        EXPECT_TRUE(folder.exists(std::string("projects/bus/") + name)) << name;
    EXPECT_FALSE(folder.exists("projects/bus/KR_LNK.KN1"));

    // With its organisation block the project links, the chain included:
    // the report ends with its end and names no block of the chain (its
    // other lines are the checks' findings on the configuration).
    folder.write("projects/bus/OB101.BIN",
                 testing_support::programBlockFile("OB101", testing_support::body({})));
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    const auto lines = testing_support::linkReportLines(testing_support::readFile(bus + "/BINDER.PRO"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "End of link.");
    for (const auto& line : lines) EXPECT_FALSE(contains(line.text, "DB20")) << line.text;
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(ConfigRoads, TheAnalogVariantReachesTheXwChannelsOfANewProject) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/analog");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // ZLK-M300 "M300 analog" without the selective shutdown, the analog
    // module in slot 0.
    ASSERT_TRUE(e2e::configureM300AnalogModule(terminal, false)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("XW-Addresses")) << terminal.screen();

    // Input channel 2 a double word (channel 1 is the second word of 0).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "x", "XW addresses")) << terminal.screen();
    terminal.keys({"Right", "d"});
    ASSERT_TRUE(terminal.waitForRowWith("Analog module", "D D ")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::answerWriteQuestion(terminal, "DB002", "Y")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();

    // Reopened: the channel as set, and leaving asks nothing.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "x", "XW addresses")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Analog module", "D D ")) << terminal.screen();
    ASSERT_TRUE(leaveUnchangedAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(ConfigRoads, ARefusedDbNumberLeadsToItsFieldAndAHotkeyLeavesWritingNothing) {
    e2e::ProgramFolder folder;
    const std::string relative = "projects/damaged";
    const std::string damaged = folder.file(relative);
    std::filesystem::create_directories(damaged);
    // ZLK-M500 with the fieldbus on and a DI 16 in slot 0; the fieldbus DB
    // number (data byte 15, file byte 955) 0xFF; no project settings.
    testing_support::ConfigDb db;
    db.controllerType = 20;
    db.optionBits = 0xFFFD;
    db.identPairs[0] = {0x0110, 0x0001};
    const std::string db002 = testing_support::configDbFile(db);
    ASSERT_EQ(static_cast<uint8_t>(db002.at(955)), 0xFF);
    folder.write(relative + "/" + testing_support::kConfigDbFileName, db002);

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, damaged, e2e::kPlantPassword)) << terminal.screen();

    // The type page says the options are faulty; Esc and N keep them.
    ASSERT_TRUE(e2e::openConfiguration(terminal, false)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Controller type or options missing")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Take the new controller type and options? (Y/N)")) << terminal.screen();
    terminal.text("N");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();

    // Esc at the menu: the number is refused on the type page, the cursor
    // on its DB field, which offers 200.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("DB number out of range")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Keyralink - DB", ": 200")) << terminal.screen();
    const std::string shown = terminal.screen();
    const std::vector<std::string> rows = e2e::rows(shown);
    const auto fieldRow = std::find(rows.begin(), rows.end(), e2e::rowWith(shown, "Keyralink - DB")) - rows.begin();
    EXPECT_TRUE(e2e::waitUntil([&] {
        const std::string at = terminal.cursor();
        return at.substr(at.find(',') + 1) == std::to_string(fieldRow);
    })) << terminal.cursor() << "\n" << terminal.screen();

    // Alt+P asks to drop the session; Y leaves it for the project menu,
    // with nothing written.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Leave the configuration and drop its changes? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Default directory settings")) << terminal.screen();
    EXPECT_TRUE(testing_support::readFile(damaged + "/DB002.BIN") == db002);
    EXPECT_FALSE(folder.exists(relative + "/DB200.BIN"));
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(ConfigRoads, ARuntimeTypedBeforeAHotkeyIsKeptWhenTheSessionIsKept) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();
    const std::string runtime = "FS program block runtime";

    // "Basic data", 4 typed on the FS program block runtime (1-100), Alt+O:
    // the question stands over the 4; N keeps the session, and the 4 is
    // taken.  The pending Alt+O leaves the page for the menu.
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "b", "Basic data")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith(runtime, " 50 ")) << terminal.screen();
    terminal.text("4");
    ASSERT_TRUE(terminal.waitForRowWith(runtime, "4▒▒")) << terminal.screen();
    terminal.keys({"M-o"});
    ASSERT_TRUE(terminal.waitForScreen("Leave the configuration and drop its changes? (Y/N)")) << terminal.screen();
    EXPECT_TRUE(contains(e2e::rowWith(terminal.screen(), runtime), "4▒▒")) << terminal.screen();
    terminal.text("N");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Too long, or 0")) << terminal.screen();

    // Esc leaves: DB002 written with the 4, then Alt+O runs "On-line",
    // which finds no controller.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::answerWriteQuestion(terminal, "DB002", "Y")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The controller does not answer.")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("The controller does not answer.")) << terminal.screen();

    // Reopened, the page shows the 4.
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "b", "Basic data")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith(runtime, " 4 ")) << terminal.screen();
    ASSERT_TRUE(leaveUnchangedAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(ConfigRoads, TheDemoConfiguresLinksAndStartsWithItsPassword) {
    sim::Simulator controller;  // fail-safe, station 1, no program
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();
    const std::string accepted = "Output pair accepted";

    // The selective shutdown switched on; A4.01 and A4.09 of the DO 16 an
    // output pair; group 1 with reaction type 1 takes A4.01, its partner
    // with it: the list window says so.
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    terminal.text("z");
    ASSERT_TRUE(terminal.waitForScreen("Controller type       Description")) << terminal.screen();
    terminal.keys({"Tab", "Tab"});
    terminal.text("y");
    ASSERT_TRUE(terminal.waitForScreen("Selective Shutdown - DB")) << terminal.screen();
    ASSERT_TRUE(e2e::takeControllerType(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "o", "Output pairs")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Right", "Enter"});
    for (int i = 0; i < 8; ++i) terminal.keys({"Right"});
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("[A4.01,A4.09]")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("1 Reaction type 1.")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "01......")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen(accepted)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("A4.01, A4.09")) << terminal.screen();

    // The page menu takes it away; no later page brings it back, nor does
    // leaving (N keeps the demo's blocks as they are).
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), accepted)) << terminal.screen();
    terminal.text("b");
    ASSERT_TRUE(terminal.waitForScreen("Basic data of the controller")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), accepted)) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::answerWriteQuestion(terminal, "DB002", "N")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), accepted)) << terminal.screen();

    // "Configuration" and Esc: the demo's DB002 is what the configurator
    // makes of it, nothing is asked.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "(Y/N)")) << terminal.screen();

    // "Link project": its end alone.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    const std::string report = testing_support::readFile(folder.file("build/demo/BINDER.PRO"));
    std::string lines;
    for (const auto& line : testing_support::linkReportLines(report)) lines += line.text + "\n";
    EXPECT_TRUE(report == testing_support::linkReportFile({{"End of link.", 0, 0, 605}}, 0, 1)) << lines;

    // Sent to the controller, which starts with "START1".
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();
    terminal.text("F");
    ASSERT_TRUE(terminal.waitForScreen("The linked program has been tr")) << terminal.screen();
    terminal.text("r");
    ASSERT_TRUE(terminal.waitForScreen("Ensure that start-up cannot create a risk")) << terminal.screen();
    terminal.text("START1");
    ASSERT_TRUE(terminal.waitForScreen("******")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("WARNING!")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("VG-FS", "FS   RUN")) << terminal.screen();
    EXPECT_EQ(controller.handledCount(4), 1);

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

TEST(ConfigRoads, AChangedDataBlockIsSavedOrKeptBeforeTheConfigurator) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startDemo(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::loadBlockOffline(terminal, "d", "D-BLOCKs", {"Right"})) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("DB020 DW")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("DB020 DW")) << terminal.screen();

    // The title typed over in the header editor: DB020 changed.  (The
    // pull-down's cursor stays on "Load block": the editor by its letter.)
    ASSERT_TRUE(e2e::openOfflinePulldown(terminal)) << terminal.screen();
    terminal.keys({"h"});
    ASSERT_TRUE(terminal.waitForScreen("Edit Block Header")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("SETTINGS")) << terminal.screen();
    terminal.keys({"Down"});
    terminal.text("X");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("XSETTING")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Edit Block Header")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();

    const std::string question = "Block DB020 has been changed. Save it?";
    auto chooseConfiguration = [&terminal, &question] {
        terminal.keys({"M-p"});
        if (!terminal.waitForScreen("Default directory settings")) return false;
        terminal.keys({"c"});
        return terminal.waitForScreen(question);
    };
    // Esc: the configurator does not open, and the block stays changed.
    ASSERT_TRUE(chooseConfiguration()) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(question)) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "ZLK CONFIGURATION")) << terminal.screen();
    const std::string before = testing_support::readFile(folder.file("build/demo/DB020.BIN"));
    ASSERT_GT(before.size(), 32u + 21u);
    EXPECT_EQ(before[32 + 21], 'S');

    // Y: saved over the block's file, then the configurator.
    terminal.keys({"Escape"});
    ASSERT_TRUE(chooseConfiguration()) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Block DB020 exists already. Overwrite it?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "b", "Basic data")) << terminal.screen();
    const std::string after = testing_support::readFile(folder.file("build/demo/DB020.BIN"));
    ASSERT_GT(after.size(), 32u + 21u);
    EXPECT_EQ(after[32 + 21], 'X');
    ASSERT_TRUE(leaveUnchangedAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
