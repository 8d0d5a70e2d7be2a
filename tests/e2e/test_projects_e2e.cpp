// Fail-safe work as a new user meets it in a real terminal: the program
// password chosen and asked for, projects made in the project selection and
// by a project change, the project directory, the remembered project, and
// the switch to the standard kind and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::rowWith;

const char* const kNoProjectText = "No project is open. Please choose a project.";
const char* const kWrongPasswordText = "Wrong password, or the confirmation differs.";

// Box-drawing characters as the terminal shows them.
const char* const kCross = "\xE2\x94\xBC";             // ┼
const char* const kBottomLeftCorner = "\xE2\x95\x9A";  // ╚

// The status line (the screen's last row) names the project by its last two
// path components.
bool waitForProjectInStatusLine(e2e::Tmux& terminal, const std::string& name) {
    return terminal.waitForScreen("Project: /.../projects/" + name);
}

// The first run in a fresh program folder: the first password is chosen,
// the project selection makes the project "first", "Project directory"
// shows its empty columns, and "Change project" makes the project "second",
// which is then open, in the main menu, until Exit ends the run.
void makeTwoProjectsAndExit(e2e::Tmux& terminal, const e2e::ProgramFolder& folder) {
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(terminal.waitForScreen("New password:")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Program password")) << terminal.screen();
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPlantPassword)) << terminal.screen();

    // The password is kept at once, and not as it was typed.
    ASSERT_TRUE(terminal.waitForScreen(kNoProjectText)) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Select project:")) << terminal.screen();
    const std::string settings = testing_support::readFile(folder.file("PV_KFS.SET"));
    EXPECT_TRUE(contains(settings, "$y$"));
    EXPECT_FALSE(contains(settings, "RELAY7"));
    EXPECT_FALSE(contains(settings, e2e::kPlantPassword));

    const std::string first = folder.file("projects/first");
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), first)) << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "first")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    EXPECT_TRUE(folder.waitForFile("projects/first/FIRST.ZWL"));

    // "Project directory": the path, no linked program, the column titles,
    // and no block below them.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("Directory of project:")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Data Block     DB")) << terminal.screen();
    // The rows below the titles are drawn after them: the window's bottom
    // frame comes last.
    std::string screen;
    e2e::waitUntil([&] {
        screen = terminal.screen();
        const auto all = e2e::rows(screen);
        for (size_t r = 0; r + 2 < all.size(); ++r)
            if (contains(all[r], "Function Block FB")) return all[r + 2].find(kBottomLeftCorner) == 0;
        return false;
    });
    EXPECT_TRUE(contains(rowWith(screen, "Directory of project:"), first)) << screen;
    EXPECT_TRUE(contains(screen, "Linked progr : not found")) << screen;
    const auto lines = e2e::rows(screen);
    size_t titles = 0;
    while (titles < lines.size() && !contains(lines[titles], "Function Block FB")) ++titles;
    ASSERT_LT(titles + 2, lines.size()) << screen;
    for (const char* title : {"OB", "Program Block  PB", "Standard fnct. SB", "Data Block     DB"})
        EXPECT_TRUE(contains(lines[titles], title)) << title << "\n" << screen;
    EXPECT_TRUE(contains(lines[titles + 1], kCross)) << screen;
    EXPECT_EQ(lines[titles + 2].find(kBottomLeftCorner), 0u) << screen;
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of project:")) << terminal.screen();

    // "Change project" makes a second project, which is open: the main
    // menu stays, and its directory is the new project's.
    ASSERT_TRUE(terminal.waitForScreen("Change project")) << terminal.screen();
    terminal.keys({"h"});
    ASSERT_TRUE(e2e::createProject(terminal, first, folder.file("projects/second")))
        << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "second")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("Directory of project:")) << terminal.screen();
    EXPECT_TRUE(contains(rowWith(terminal.screen(), "Directory of project:"),
                         folder.file("projects/second")))
        << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of project:")) << terminal.screen();
    EXPECT_TRUE(folder.waitForFile("projects/first/PPROJEKT.SET"));
    EXPECT_TRUE(folder.waitForFile("projects/second/SECOND.ZWL"));

    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(FailSafeProject, NewUserMakesProjectsAndIsAskedForThePasswordAtTheNextStart) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_NO_FATAL_FAILURE(makeTwoProjectsAndExit(terminal, folder));

    // The next start asks for the password that was chosen: a wrong one is
    // refused, and Esc ends the program.
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, "wrong9")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(kWrongPasswordText)) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Password:")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

// The project that a change made is remembered as the open one: the work
// files go at Exit, and the next start opens that project.
TEST(FailSafeProject, ProjectMadeByAChangeIsOpenedAgainAtTheNextStart) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_NO_FATAL_FAILURE(makeTwoProjectsAndExit(terminal, folder));
    for (const char* name : e2e::kWorkFiles) EXPECT_FALSE(folder.exists(name)) << name;
    EXPECT_TRUE(folder.exists("projects/second/PPROJEKT.SET"));

    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Program password")) << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "second")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), kNoProjectText)) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(FailSafeProject, RememberedProjectOpensWithThePasswordAndTheSwitchBackFromStandardAsksAgain) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string plant = folder.file("projects/plant");
    // A directory that the user keeps for standard programs, still empty.
    const std::string line = folder.file("projects/line");
    std::filesystem::create_directories(line);

    // A first run: the password chosen, a project made, Exit.
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "plant")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The second run: a wrong password is refused; the right one, in other
    // letter case, opens the remembered project.
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, "wrong9")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(kWrongPasswordText)) << terminal.screen();
    ASSERT_TRUE(e2e::enterPassword(terminal, "rELAY7")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Program password")) << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "plant")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), kNoProjectText)) << terminal.screen();

    // "ST programming": no standard project is known yet, so the project
    // selection opens; the empty directory is chosen by its typed path.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    terminal.keys({"m"});
    ASSERT_TRUE(e2e::typeProjectPath(terminal, plant, line)) << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "line")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Password:")) << terminal.screen();

    // "FS programming": the password is asked for again, and the fail-safe
    // project comes back.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("FS programming")) << terminal.screen();
    terminal.keys({"m"});
    ASSERT_TRUE(terminal.waitForScreen("Program password")) << terminal.screen();
    ASSERT_TRUE(e2e::enterPassword(terminal, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Program password")) << terminal.screen();
    ASSERT_TRUE(waitForProjectInStatusLine(terminal, "plant")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    for (const char* name : e2e::kWorkFiles) EXPECT_FALSE(folder.exists(name)) << name;
    // Each kind's settings name its own project.
    EXPECT_TRUE(contains(testing_support::readFile(folder.file("PV_KFS.SET")), plant));
    EXPECT_TRUE(contains(testing_support::readFile(folder.file("PV_KST.SET")), line));
}

}  // namespace
