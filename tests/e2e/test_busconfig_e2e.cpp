// The bus configurator as a new user meets it in a real terminal: a
// fail-safe project of a fieldbus controller, "Configuration" >
// "Keyralink" with no bus configuration yet, a
// management, a logic and an I/O device added from the descriptions, the
// I/O device put into a group and the group seen at the logic device, the
// configuration test, leaving with the configuration saved, and the saved
// devices back at the next entry; on 50 lines the LD and group panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busconfigsteps.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::rowWith;

const std::string kFrameSide = "\xE2\x94\x82";  // │

// The coloured row of the screen that shows the text (colours left in).
std::string colouredRowWith(const std::string& coloured, const std::string& text) {
    for (const std::string& line : e2e::rows(coloured))
        if (contains(line, text)) return line;
    return {};
}

TEST(BusConfigurator, NewUserBuildsABusSavesItAndFindsItAgain) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    {
        e2e::writeBusProject(folder, "projects/plant");
        e2e::Tmux terminal(80, 25, folder.path());
        terminal.start(e2e::programLine("./zlkvg FS"));
        ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

        // No configuration yet: the message and the menu show.
        ASSERT_TRUE(e2e::openBusConfigurator(terminal)) << terminal.screen();
        ASSERT_TRUE(terminal.waitForScreen("There is no Keyralink configuration yet.")) << terminal.screen();
        ASSERT_TRUE(terminal.waitForScreen(" Configuration ")) << terminal.screen();
        // Nothing of the main menu stays: its information window went
        // before the configurator drew, under its menu and under its list.
        const auto nothingOfTheMainMenu = [&] {
            const std::string screen = terminal.screen();
            for (const char* mainMenu : {"FS-Project", "Fail-safe programming", "Linked program", "Controller"})
                EXPECT_FALSE(contains(screen, mainMenu)) << mainMenu << "\n" << screen;
        };
        nothingOfTheMainMenu();

        // The management device at 40, the logic device at 41, the I/O
        // device at 50, each through address form and description views.
        ASSERT_TRUE(e2e::addBusDevice(terminal, "M", "40", " 40MD ", false)) << terminal.screen();
        nothingOfTheMainMenu();
        ASSERT_TRUE(e2e::addBusDevice(terminal, "L", "41", "41LD")) << terminal.screen();
        ASSERT_TRUE(e2e::addBusDevice(terminal, "S", "50", "50:--", true, "N")) << terminal.screen();
        EXPECT_TRUE(contains(terminal.screen(), "Device:group & name")) << terminal.screen();

        // "Group-IOD allocation" opens on group 0, highlighted alone; Enter
        // chooses it; device 50's cell is two rows down and ten columns to
        // the right; Enter takes the device, F10 stores the group.
        terminal.keys({"F7"});
        ASSERT_TRUE(terminal.waitForScreen(".G,Group-IOD allocation")) << terminal.screen();
        terminal.keys({"G"});
        ASSERT_TRUE(terminal.waitForScreen("Group-IOD allocation")) << terminal.screen();
        ASSERT_TRUE(terminal.waitUntilGone(".G,Group-IOD allocation")) << terminal.screen();
        // The cell right of " 0.│" starts another colour: the highlight.
        std::string coloured;
        EXPECT_TRUE(e2e::waitUntil([&] {
            coloured = colouredRowWith(terminal.screenWithColours(), " 0.");
            return contains(coloured, " 0." + kFrameSide + "\x1b[");
        })) << coloured;
        EXPECT_TRUE(contains(terminal.screen(), "[00]")) << terminal.screen();
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitForScreen(": 00 : ")) << terminal.screen();
        terminal.keys({"Down", "Down"});
        terminal.keys(std::vector<std::string>(10, "Right"));
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitForScreen(": 00 : 50")) << terminal.screen();
        terminal.keys({"F10"});
        ASSERT_TRUE(terminal.waitForScreen("50:00")) << terminal.screen();
        ASSERT_TRUE(terminal.waitUntilGone("Group-IOD allocation")) << terminal.screen();
        // The only logic device got the group and is the Project LD.
        EXPECT_TRUE(contains(terminal.screen(), "Project LD : 41")) << terminal.screen();

        // "Group-LD allocation": LD 41 typed and chosen shows its group 0
        // as master; Esc asks whether to leave without storing, Y leaves.
        terminal.keys({"F7"});
        ASSERT_TRUE(terminal.waitForScreen(".P,Group-LD allocation")) << terminal.screen();
        terminal.keys({"P"});
        ASSERT_TRUE(terminal.waitForScreen("Select LD (32-95) : ")) << terminal.screen();
        terminal.text("41");
        ASSERT_TRUE(terminal.waitForScreen("Select LD (32-95) : 41")) << terminal.screen();
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitForScreen(": 41 : 0.M")) << terminal.screen();
        terminal.keys({"Escape"});
        ASSERT_TRUE(terminal.waitForScreen("Leave without storing the changes? (Y/N)")) << terminal.screen();
        terminal.text("Y");
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitUntilGone("Group-LD allocation")) << terminal.screen();

        // "Configuration test": the checks that pass read "ok".
        terminal.keys({"F7"});
        ASSERT_TRUE(terminal.waitForScreen(".C,Configuration test")) << terminal.screen();
        terminal.keys({"C"});
        ASSERT_TRUE(terminal.waitForScreen("Config. test results")) << terminal.screen();
        for (const char* check : {"LD read/write access", "Group-LD allocation"})
            EXPECT_TRUE(terminal.waitForRowWith(check, ": ok")) << check << "\n" << terminal.screen();
        terminal.keys({"Escape"});
        ASSERT_TRUE(terminal.waitUntilGone("Config. test results")) << terminal.screen();

        // The list by groups (F9, "Display groups"), the mode it is saved in.
        terminal.keys({"F9"});
        ASSERT_TRUE(terminal.waitForScreen("Display groups")) << terminal.screen();
        terminal.keys({"G"});
        ASSERT_TRUE(terminal.waitForScreen("Display by group (Project LD : 41)")) << terminal.screen();
        ASSERT_TRUE(terminal.waitUntilGone("Display groups")) << terminal.screen();
        const std::string byGroup = terminal.screen();

        ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();
        // Leaving the configuration saved the bus files and removed the
        // working ones.
        for (const char* name : {"KR_LNK.KNF", "ADD.KNF", "MFP.KNF", "KOMMENT.ANW"})
            EXPECT_TRUE(folder.waitForFile(std::string("projects/plant/") + name)) << name;
        EXPECT_TRUE(folder.waitUntilFileGone("projects/plant/KR_LNK.KN0"));

        // Entering again shows the three devices in the same list mode.
        terminal.keys({"c"});
        ASSERT_TRUE(e2e::chooseKeyralink(terminal)) << terminal.screen();
        ASSERT_TRUE(terminal.waitForScreen("Display by group (Project LD : 41)")) << terminal.screen();
        std::string again;
        EXPECT_TRUE(e2e::waitUntil([&] {
            again = terminal.screen();
            return e2e::rows(again).size() > 3 && e2e::row(again, 1) == e2e::row(byGroup, 1) &&
                   e2e::row(again, 2) == e2e::row(byGroup, 2);
        })) << again << "\n" << byGroup;
        for (const char* text : {"40", "41", "50"})
            EXPECT_TRUE(contains(e2e::row(again, 1) + e2e::row(again, 2), text)) << text << "\n" << again;
        ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();
        terminal.keys({"M-e"});
        ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
        e2e::expectEndedWithTerminalRestored(folder);
    }

    // On 50 lines the LD panel (F5) and the group panel (F6) show side by
    // side below the list, the list keeping the focus.
    e2e::Tmux terminal(80, 50, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(e2e::openBusConfigurator(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("50:00")) << terminal.screen();
    terminal.keys({"F5"});
    ASSERT_TRUE(terminal.waitForScreen("LD access rights")) << terminal.screen();
    terminal.keys({"F6"});
    ASSERT_TRUE(terminal.waitForScreen("Group access")) << terminal.screen();
    // Both panels drawn: their titles on one row, their data row three rows
    // below them.
    std::string panels;
    std::vector<std::string> lines;
    size_t titles = 0;
    ASSERT_TRUE(e2e::waitUntil([&] {
        panels = terminal.screen();
        lines = e2e::rows(panels);
        titles = 0;
        while (titles < lines.size() && !contains(lines[titles], "LD access rights")) ++titles;
        return titles + 3 < lines.size() && contains(lines[titles], "Group access") &&
               contains(lines[titles + 3], "50");
    })) << panels;
    // Both panels' headings on one row, the LD's and the group's data row
    // below: LD 41 and group 0 with its master 41 and its device 50.
    EXPECT_TRUE(contains(lines[titles + 1], "LD address")) << panels;
    EXPECT_TRUE(contains(lines[titles + 1], "I/O Device")) << panels;
    const std::string data = lines[titles + 3];
    EXPECT_TRUE(contains(data, "41")) << panels;
    EXPECT_TRUE(contains(data, "00")) << panels;
    EXPECT_TRUE(contains(data, "50")) << panels;
    // The panels are drawn below the list, apart from its window.
    EXPECT_GT(titles, 30u) << panels;
    ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
