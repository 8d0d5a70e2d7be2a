// The controller configuration in a real terminal, tried as a new user
// would: a fail-safe project whose DB002 fits a shipped controller type
// without selective shutdown; "Configuration" with its title, soft keys and
// page menu and the help of an item; leaving with Esc rewrites a DB002 with
// a stale word after the question and leaves an unchanged one alone; Alt+P
// leaves like Esc onto the pull-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "configdb.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::rowWith;


// Type 20 with neither the selective shutdown nor the fieldbus, a DI 16 in
// slot 0; the words given set last.
testing_support::ConfigDb plantDb(std::vector<std::pair<uint16_t, uint16_t>> words = {}) {
    testing_support::ConfigDb db;
    db.optionBits = 0xFFFF;
    db.controllerType = 20;
    db.configFormat = 0x20;
    db.identPairs[0] = {0x0110, 0x0001};
    db.setWords = std::move(words);
    return db;
}

void writePlant(const e2e::ProgramFolder& folder, const testing_support::ConfigDb& db) {
    std::filesystem::create_directories(folder.file("projects/plant"));
    folder.write("projects/plant/DB002.BIN", testing_support::configDbFile(db));
    testing_support::projectSettingsFile(testing_support::kFs).write(folder.file("projects/plant/PPROJEKT.SET"));
}

uint16_t dataWord(const std::string& file, size_t word) {
    // Behind the file header, the block header of 9 units and one format
    // byte per data word (872).
    const size_t at = 32 + 36 + 872 + 2 * word;
    return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
}

TEST(Configurator, NewUserOpensTheConfigurationAndLeavesIt) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    writePlant(folder, plantDb({{16, 0x5555}}));
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // The title centred on the top row, the page menu with its frame at
    // column 3 of row 3, the soft keys on the bottom row; no output pairs
    // or signal groups for a type without selective shutdown.
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    std::string screen = terminal.screen();
    EXPECT_TRUE(contains(e2e::row(screen, 0), "  ZLK CONFIGURATION ")) << screen;
    EXPECT_TRUE(contains(e2e::row(screen, 3), "Configuration")) << screen;
    EXPECT_TRUE(contains(e2e::row(screen, 24), "Help")) << screen;
    EXPECT_TRUE(contains(e2e::row(screen, 24), "cont.")) << screen;
    for (const char* item : {"ZLK type", "Hardware registry", "Basic data", "ZLK start-up password"})
        EXPECT_TRUE(contains(screen, item)) << item << "\n" << screen;
    for (const char* item : {"Output pairs", "Signal groups", "Keyralink"})
        EXPECT_FALSE(contains(screen, item)) << item << "\n" << screen;

    // F1 on "ZLK type" shows its help.
    terminal.keys({"F1"});
    ASSERT_TRUE(terminal.waitForScreen("Chooses the controller type")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Chooses the controller type")) << terminal.screen();

    // Esc: the stale word 16 makes DB002 differ; Y rewrites it reset.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Write the configuration data block DB002? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    const std::string rewritten = testing_support::readFile(plant + "/DB002.BIN");
    EXPECT_NE(dataWord(rewritten, 16), 0x5555);

    // Again with nothing changed: Esc leaves without a question and DB002
    // stays as it is.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Write the configuration")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(plant + "/DB002.BIN"), rewritten);

    // Alt+P at the page menu leaves the same way and opens "FS-Project".
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Default directory settings")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(plant + "/DB002.BIN"), rewritten);

    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
