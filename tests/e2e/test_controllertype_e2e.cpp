// A fail-safe project whose configuration data block names a controller type
// of the shipped catalogue, opened as a new user opens it: the information
// window beside the open pull-down names the project's controller type as
// the catalogue builds its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configdb.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

TEST(ControllerType, InformationWindowNamesTheTypeOfTheOpenedProject) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    // Type 11, a variant of type 10: named by its base type, then its own
    // name.  Selective shutdown in DB020, no fieldbus.
    testing_support::ConfigDb db;
    db.optionBits = 0xFFFE;
    db.parameterBytes[0] = 20;
    db.controllerType = 11;
    db.configFormat = 0x20;
    folder.write("projects/plant/" + std::string(testing_support::kConfigDbFileName),
                 testing_support::configDbFile(db));
    // The project's settings file, as a fail-safe project of an earlier run
    // left it: no controller type of its own yet.
    testing_support::projectSettingsFile(testing_support::kFs).write(plant + "/PPROJEKT.SET");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();

    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ZLK-M300, M300 basic")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "Controller")) << screen;
    EXPECT_TRUE(contains(screen, "without fieldbus")) << screen;

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
