// A fail-safe project whose configuration data block names a controller type
// of the shipped catalogue, opened as a new user opens it: the information
// window beside the open pull-down names the project's controller type as
// the catalogue builds its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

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

// A project whose DB002 names the fieldbus controller type 20 with the
// fieldbus on (its first bus DB DB030), then, by "Change project", one whose
// DB002 names a type the catalogue lacks.
TEST(ControllerType, InformationWindowNamesTheFieldbusTypeAndNoUnknownType) {
    e2e::ProgramFolder folder;
    const std::string m500 = folder.file("projects/m500");
    const std::string unknown = folder.file("projects/unknown");
    for (const auto& [path, type] : {std::pair{m500, uint16_t{20}}, {unknown, uint16_t{99}}}) {
        std::filesystem::create_directories(path);
        testing_support::ConfigDb db;
        db.optionBits = 0xFFFD;  // no selective shutdown, the fieldbus on
        db.parameterBytes[1] = 30;
        db.controllerType = type;
        db.configFormat = 0x20;
        folder.write(path.substr(folder.path().size() + 1) + "/" + testing_support::kConfigDbFileName,
                     testing_support::configDbFile(db));
        testing_support::projectSettingsFile(testing_support::kFs).write(path + "/PPROJEKT.SET");
    }

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, m500, "Relay7")) << terminal.screen();

    // The screen once the settings window is drawn whole: its bottom frame
    // `rows` below "Controller".
    std::string screen;
    auto below = [&](const std::string& text, size_t rows) {
        const auto all = e2e::rows(screen);
        for (size_t r = 0; r + rows < all.size(); ++r)
            if (contains(all[r], text)) return all[r + rows];
        return std::string();
    };
    auto windowDrawn = [&](size_t rows) {
        return e2e::waitUntil([&] {
            screen = terminal.screen();
            return contains(below("Controller", rows), "\xE2\x95\x9A");  // the bottom frame
        });
    };

    // Below "Controller" the window names the type, then the fieldbus.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    ASSERT_TRUE(windowDrawn(3)) << screen;
    EXPECT_TRUE(contains(below("Controller", 1), "ZLK-M500")) << screen;
    EXPECT_TRUE(contains(below("Controller", 2), "Keyralink")) << screen;
    EXPECT_FALSE(contains(screen, "without fieldbus")) << screen;

    // The unknown type: no name, the fieldbus directly below "Controller".
    terminal.keys({"h"});
    ASSERT_TRUE(e2e::typeProjectPath(terminal, m500, unknown)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../projects/unknown")) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    ASSERT_TRUE(windowDrawn(2)) << screen;
    EXPECT_TRUE(contains(below("Controller", 1), "Keyralink")) << screen;
    EXPECT_FALSE(contains(screen, "ZLK-")) << screen;

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
