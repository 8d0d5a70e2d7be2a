// The configuration checks of "Link project" as a new user meets them in a
// real terminal: a DB002 with a basic-data value of 0 stops the link at
// that value's line, Enter on the line says that DB002 belongs to the
// controller configurator, and once the value is set F9 links the project.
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

// DB002 of controller type 10 without selective shutdown and fieldbus,
// a test-pulse module in slot 4 and the FS block runtime given.
std::string db002(uint16_t fsRuntime) {
    ConfigDb db;
    db.controllerType = 10;
    db.identPairs[2] = {0x8001, 0x0008};
    db.setWords = {{0, fsRuntime}, {4, 1}, {550, 0x0400}};
    return configDbFile(db);
}

TEST(LinkChecks, ZeroBasicDataValueStopsTheLinkUntilItIsSet) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    folder.write("projects/plant/DB002.BIN", db002(0));
    folder.write("projects/plant/OB101.BIN", programBlockFile("OB101", body({})));
    projectSettingsFile(kFs).write(plant + "/PPROJEKT.SET");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();

    // "FS-Project" > "Link project": the report stops at the value.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Link project")) << terminal.screen();
    terminal.text("l");
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("A basic data value is 0.")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "End of link.")) << terminal.screen();
    EXPECT_FALSE(folder.exists("projects/plant/PLANT.SPS"));

    // Enter on the line: DB002 is the controller configurator's; the list
    // stays.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("DB002 is edited in the controller configurator.")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Project link report")) << terminal.screen();

    // The value set (as the configurator would write it), F9 links again.
    folder.write("projects/plant/DB002.BIN", db002(50));
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("End of link.")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "A basic data value is 0.")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Project link report")) << terminal.screen();
    EXPECT_TRUE(folder.waitForFile("projects/plant/PLANT.SPS"));
    const std::string report = readFile(folder.file("projects/plant/BINDER.PRO"));
    EXPECT_EQ(linkReportLines(report).size(), 1u);
}

}  // namespace
