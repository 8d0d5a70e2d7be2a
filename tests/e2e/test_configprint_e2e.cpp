// "Print configuration" as a new user meets it in a real terminal: a
// linkable fail-safe project opened, linked, the print output redirected to
// a file of the project, the configuration printed into it with the
// project's path, the controller type, the current linked program and the
// basic data; a second printout stopped with Esc and Y ends with its page
// footer, and the main menu answers again.  In a new project of M300's
// analog variant, the XW channels put into a signal group on the signal
// groups page are printed in that group, and the others in group 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// The file's bytes once they hold the text (empty when they do not within
// the terminal wait): the program writes the printout while the screen
// stays as it is.
std::string waitForFileWith(const std::string& path, const std::string& text) {
    std::string bytes;
    const bool done = e2e::waitUntil([&] {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return false;
        bytes = testing_support::readFile(path);
        return contains(bytes, text);
    });
    return done ? bytes : std::string();
}

// The last two lines of a printout file (from the "\r\n" before them).
std::string lastLines(const std::string& bytes) {
    const size_t last = bytes.rfind("\r\n");
    const size_t before = last == std::string::npos ? std::string::npos : bytes.rfind("\r\n", last - 1);
    return before == std::string::npos ? std::string() : bytes.substr(before);
}

// The whole printout file once the program has closed it: its last lines
// are a page footer's, its rule and the line below it.
std::string waitForClosedPrintout(const std::string& path) {
    std::string bytes;
    const bool done = e2e::waitUntil([&] {
        bytes = testing_support::readFile(path);
        return contains(lastLines(bytes), "\xC4\xC4\xC4\xC4");
    });
    return done ? bytes : std::string();
}

// Documentation > "Print configuration".
bool chooseConfigurationPrintout(e2e::Tmux& terminal) {
    terminal.keys({"M-d"});
    if (!terminal.waitForScreen("Print configuration")) return false;
    terminal.keys({"g"});
    return true;
}

TEST(ConfigurationPrintout, NewUserPrintsTheConfigurationAndStopsASecondPrintout) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    e2e::writeLinkableFailSafeProject(folder, "projects/plant");
    const std::string printFile = plant + "/druck_PJ.tmp";

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();

    // The first printout makes the project's page footer and header.
    ASSERT_TRUE(chooseConfigurationPrintout(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::acceptDefaultPageTemplates(terminal)) << terminal.screen();
    ASSERT_FALSE(waitForFileWith(printFile, "Registered hardware setup.").empty()) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Printing")) << terminal.screen();
    // A page ends with its footer: the footer's rule and the line below it.
    // The file is read once its output is closed, its last lines the
    // footer's.
    const std::string first = waitForClosedPrintout(printFile);
    EXPECT_FALSE(first.empty()) << terminal.screen();
    for (const std::string& text :
         {"Project      : " + plant + "/", std::string("ZLK_TYP      : ZLK-M300 with"),
          std::string("Linked program : PLANT,  CRC: "), std::string(", CURRENT,  "), std::string("      Basic data."),
          std::string(" FS program block runtime ........  [ms][1-100]  =  050"),
          std::string(" ST program block runtime ........ [ms][0,5-99]  =  050"),
          std::string(" Minimum scan time ............ [ms][1-100,---]  =  030"),
          std::string(" Input register read attempts .......... [1-50]  =  002"),
          std::string(" Digital input test period .......... [ms][1-5]  =  003"),
          std::string(" Max. alarm reaction time...... [ms][2-100,---]  =  005")})
        EXPECT_TRUE(contains(first, text)) << text;

    // The second printout, over a new file: Esc as it starts (the Up behind
    // it only lets the terminal tell the Esc at once), then Y to stop.
    std::filesystem::remove(printFile);
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print configuration")) << terminal.screen();
    terminal.keys({"g", "Escape", "Up"});
    ASSERT_TRUE(terminal.waitForScreen("Stop printing")) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Stop printing")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Printing")) << terminal.screen();
    // The stopped page ends with its footer, as the whole printout's one
    // page does.
    std::string stopped;
    EXPECT_TRUE(e2e::waitUntil([&] {
        stopped = testing_support::readFile(printFile);
        return lastLines(stopped) == lastLines(first);
    })) << terminal.screen();
    EXPECT_LT(stopped.size(), first.size());
    EXPECT_FALSE(contains(stopped, "Registered hardware setup."));
    EXPECT_FALSE(contains(first, "\f"));

    // The main menu answers.
    terminal.keys({"M-d"});
    EXPECT_TRUE(terminal.waitForScreen("Print configuration")) << terminal.screen();
    terminal.keys({"Escape"});
}

TEST(ConfigurationPrintout, XwChannelsArePrintedInTheGroupsTheSignalGroupsPageShows) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/analog");
    const std::string printFile = plant + "/druck_PJ.tmp";
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // "M300 analog" with the selective shutdown, the analog module 4 in / 2
    // out in slot 0.
    ASSERT_TRUE(e2e::configureM300AnalogModule(terminal, true)) << terminal.screen();

    // "Signal groups": group 2 with reaction type 1, then XW-A 00 (where the
    // point grid starts) and XW-E 02 put into it with Enter.
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    terminal.keys({"Right", "Right"});
    ASSERT_TRUE(terminal.waitForScreen("[Signal group 02]")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Reaction type 1.")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "0.1.....")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("[XW-A 00]")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("[XW-A 01]")) << terminal.screen();
    // Past the six points without I/O, XW-E 00 and its second word.
    terminal.keys(std::vector<std::string>(9, "Right"));
    ASSERT_TRUE(terminal.waitForScreen("[XW-E 02]")) << terminal.screen();
    terminal.keys({"Enter"});
    // The current group's points are marked X: XW-A 00 and XW-E 02.
    ASSERT_TRUE(terminal.waitForRowWith("Analog mod", "X.      \xE2\x94\x82. X.")) << terminal.screen();

    // Leaving: Esc past the check's warnings (no overwrite values), and Y
    // writes DB002 and DB010.
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("error message/Warnings")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::answerWriteQuestion(terminal, "DB002", "Y")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Escape"});

    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();
    ASSERT_TRUE(chooseConfigurationPrintout(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::acceptDefaultPageTemplates(terminal)) << terminal.screen();
    ASSERT_FALSE(waitForFileWith(printFile, "Signal groups (Reaction type).").empty()) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Printing")) << terminal.screen();
    const std::string printed = waitForClosedPrintout(printFile);
    ASSERT_FALSE(printed.empty()) << terminal.screen();
    for (const char* line : {"   0 (00 ) :    XWA 01, XWE 00, XWE 03\r\n", "   2 (01 ) :    XWA 00, XWE 02\r\n",
                             "  XWA 00     02  01   202    FFFF\r\n", "  XWA 01     -   -    -      FFFF\r\n",
                             "  XWE 00     -   -    -      FFFFFFFF\r\n", "  XWE 02     02  01   202    FFFF\r\n",
                             "  XWE 03     -   -    -      FFFF\r\n"})
        EXPECT_TRUE(contains(printed, std::string("\r\n") + line)) << line;
}

}  // namespace
