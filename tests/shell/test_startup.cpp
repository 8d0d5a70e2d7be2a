#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "programfixture.h"
#include "screenwrites.h"
#include "projectchoice.h"
#include "settingsfiles.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/shell_private.h"
#include "ui/popupmenu.h"
#include "ui/menubar.h"
#include "ui/ui.h"

namespace {

using testing_support::ProcessEnded;

namespace ps = testing_support::program_settings;

class Startup : public testing_support::ProgramFixture {
protected:
    // A fresh program directory has no project: the user chooses one in
    // the project selection by typing the path of a directory, one for
    // each program kind.
    void SetUp() override {
        ProgramFixture::SetUp();
        std::filesystem::create_directory(project);
        std::filesystem::create_directory(failSafeProject);
        testing_support::copyListTemplate(dir.path());
    }
    // A fail-safe program's settings with a chosen password, and the keys
    // that type it at the check.
    void chosenPassword() {
        testing_support::programSettingsFile(2)
            .raw(ps::kPasswordHash, testing_support::yescryptHash("AB12"))
            .write(dir.file(kFailSafeSettingsFile));
    }
    void typePassword() {
        for (char c : std::string("ab12")) console.scriptKey(static_cast<uint8_t>(c));
        console.scriptKey(13, 28);
    }
    // The project chosen in the project selection, then Exit in the main
    // menu bar.
    void chooseProjectAndExit(bool failSafe = false) {
        testing_support::scriptTypedProject(console, failSafe ? failSafeProject : project, false);
        console.scriptKey('e');
    }
    const std::string project = dir.file("PROJ");
    const std::string failSafeProject = dir.file("FSPROJ");
};

TEST_F(Startup, ProgramKindFromTheArgument) {
    const struct {
        std::vector<std::string> args;
        uint16_t kind;
        uint16_t headerUnits;
    } cases[] = {
        {{"st"}, 3, 7}, {{"ST"}, 3, 7}, {{"FSX"}, 2, 9}, {{"fs"}, 2, 9},
        {{"XS"}, 0, 7}, {{}, 0, 7},     {{"ST", "FS"}, 0, 7}, {{"S"}, 0, 7},
    };
    chosenPassword();
    bool projectChosen[4] = {};
    for (const auto& c : cases) {
        // The password of a fail-safe program, then Esc on the start
        // screen, or Exit in the main menu bar; the first run of a kind
        // chooses its project, which the later ones reopen.
        if (c.kind == 2) typePassword();
        if (c.kind == 0) {
            console.scriptKey(27, 1);
        } else if (!projectChosen[c.kind]) {
            chooseProjectAndExit(c.kind == 2);
            projectChosen[c.kind] = true;
        } else {
            console.scriptKey('e');
        }
        EXPECT_EQ(runProgram(c.args), 1);
        EXPECT_EQ(console.pendingEvents(), 0u);
        EXPECT_EQ(g_programKind, c.kind) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(g_headerUnits, c.headerUnits);
        EXPECT_EQ(g_headerBytes, 4 * c.headerUnits);
        removeBreakHandler();
        programDirectoryLock().release();
        testing_support::freeRunTimeRecords(frame.startBlock);
    }
}

TEST_F(Startup, RunsInTheOrderOfStartUpAndExit) {
    // Settings without a project, with a carried block whose word 0 is made
    // anew before the run's records are set up, and without the flag that
    // every write sets.
    testing_support::programSettingsFile(3)
        .word(ps::kFlags, 0x11)
        .word(ps::kOnlineTimeout, 9)
        .word(ps::kCarriedBlock, 0xFFFF)
        .word(ps::kCarriedBlock + 2, 0x0101)
        .write(dir.file(kStandardSettingsFile));
    // No project is named: the project selection opens, and the project
    // chosen there is opened.  The main loop shows the main menu bar with
    // the status line; Exit ends the program.
    chooseProjectAndExit();
    EXPECT_EQ(runProgram({"ST"}), 1);
    // No project follows from the settings: no part that is not built yet
    // was reached.
    EXPECT_TRUE(trace().empty()) << trace().size();
    // Both catalogues were compiled from their texts.
    EXPECT_TRUE(plat::fileExists(dir.file("JEVKF.IND")));
    EXPECT_TRUE(plat::fileExists(dir.file("JEBKF.IND")));
    EXPECT_EQ(checkTextIndexStamps(), 0);
    // The print page that start-up set.
    EXPECT_EQ(g_pageWidth, 132);
    EXPECT_EQ(g_pageLength, 70);
    EXPECT_EQ(g_carriedBlock[0], 0x0003);
    EXPECT_EQ(frame.startBlock.sessionRecord.onlineTimeout, 9);
    // Exit wrote the settings.
    const std::string saved = testing_support::readFile(dir.file(kStandardSettingsFile));
    EXPECT_EQ(testing_support::wordAt(saved, 32 + ps::kFlags), 0x31);
    EXPECT_EQ(testing_support::wordAt(saved, 32 + ps::kCarriedBlock), 0x0003);
    EXPECT_EQ(std::string(frame.startBlock.sessionRecord.projectPath), project);
    EXPECT_TRUE(plat::fileExists(project + "/PROJ.ZWL"));
    EXPECT_EQ(console.pendingEvents(), 0u);
    // What the screen showed on its first and last rows before exit cleared it.
    auto shownOnRow = [&](const std::string& text, int16_t row) {
        for (const auto& rect : console.rectWrites()) {
            if (rect.y > row || rect.y + rect.h <= row) continue;
            std::string line;
            for (int16_t x = 0; x < rect.w; ++x)
                line += static_cast<char>(
                    rect.cells[static_cast<size_t>((row - rect.y) * rect.w + x)].ch);
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(shownOnRow("ST-Project", 0));
    EXPECT_TRUE(shownOnRow("F1 HELP", 24));
    EXPECT_TRUE(shownOnRow("Project:", 24));
    // The hidden mode indicator opened the console screen; exit closed it.
    EXPECT_NE(g_indicatorWindow, 0);
    EXPECT_TRUE(console.wasCreated());
    EXPECT_FALSE(console.isScreenOpen());
    EXPECT_STREQ(getStationText(), "00");
    EXPECT_STREQ(g_titleText, "Quon   ZLK SW VG  (WIN)  V");
    EXPECT_STREQ(getProgramDirectoryText(), dir.path().c_str());
    EXPECT_EQ(frame.startBlock.sessionRecord.versionWord, 0x04A0);
    EXPECT_EQ(g_onlineMenuMasks[1], 0xFFF1);
    EXPECT_EQ(g_onlineMenuMasks[2], 0x0006);
    EXPECT_EQ(g_onlineMenuMasks[5], 0x03FF);
    // The input mode of the start is back, and no line input or echo was
    // on while the program ran.
    EXPECT_EQ(console.inputMode(), plat::kProcessedInput | plat::kLineInput | plat::kEchoInput);
}

// A settings file cut short: the start says that it is damaged and that
// the defaults are used, and goes on as without one (a first password is
// chosen, a project too).  Exit writes a whole file; the damaged one stays
// beside it as a copy.
TEST_F(Startup, DamagedSettingsAreReportedAndKeptBesideTheNewOnes) {
    chosenPassword();
    const std::string damaged = testing_support::readFile(dir.file(kFailSafeSettingsFile)).substr(0, 100);
    dir.write(kFailSafeSettingsFile, damaged);
    for (char c : std::string("new1\rnew1\r")) console.scriptKey(static_cast<uint8_t>(c), c == '\r' ? 28 : 0);
    chooseProjectAndExit(true);
    EXPECT_EQ(runProgram({"FS"}), 1);
    EXPECT_EQ(console.pendingEvents(), 0u);
    const std::string message = "PV_KFS.SET is damaged: defaults used. Contents kept in PV_KFS.SET.damaged";
    bool shown = false;
    for (const auto& rect : console.rectWrites()) {
        std::string text;
        for (const auto& cell : rect.cells) text += static_cast<char>(cell.ch);
        shown = shown || text.find(message) != std::string::npos;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(testing_support::readFile(dir.file(std::string(kFailSafeSettingsFile) + ".damaged")), damaged);
    const std::string saved = testing_support::readFile(dir.file(kFailSafeSettingsFile));
    ASSERT_EQ(saved.size(), 1032u);
    EXPECT_NE(saved.find(failSafeProject), std::string::npos);
    EXPECT_EQ(saved.substr(32 + ps::kPasswordHash, 7), "$y$j9T$");
}

// The program kind shows exactly the menu items of its kind.
TEST_F(Startup, ProgramKindSetsTheMenuMasks) {
    auto pulldownShown = [](int record, int item) {
        return (mainMenuTable[record]->items[item].code & kItemHidden) == 0;
    };
    auto popupRowShown = [](int menu, int row) {
        return (popupItem(static_cast<int16_t>(row), *popupMenuTable[menu])->code & kPopupRowHidden) == 0;
    };
    chosenPassword();
    for (const bool failSafe : {true, false}) {
        if (failSafe) typePassword();
        chooseProjectAndExit(failSafe);
        EXPECT_EQ(runProgram({failSafe ? "FS" : "ST"}), 1);
        EXPECT_EQ(pulldownShown(0, 0), failSafe);   // "FS-Project"
        EXPECT_EQ(pulldownShown(0, 1), !failSafe);  // "ST-Project"
        EXPECT_EQ(pulldownShown(8, 3), failSafe);
        EXPECT_FALSE(pulldownShown(8, 4));
        EXPECT_EQ(pulldownShown(9, 17), failSafe);
        EXPECT_EQ(popupRowShown(4, 6), failSafe);
        EXPECT_EQ(popupRowShown(16, 0), failSafe);
        EXPECT_EQ(g_onlineMenuMasks[1], failSafe ? 0xFFEE : 0xFFF1);
        EXPECT_EQ(g_onlineMenuMasks[2], failSafe ? 0x0019 : 0x0006);
        removeBreakHandler();
        programDirectoryLock().release();
        testing_support::freeRunTimeRecords(frame.startBlock);
    }
}

TEST_F(Startup, WithoutKindTheStartScreenIsShownAndExitFollows) {
    console.scriptKey(27, 1);  // Esc on the start screen
    EXPECT_EQ(runProgram({}), 1);
    const auto t = trace();
    auto has = [&](const std::string& e) { return std::find(t.begin(), t.end(), e) != t.end(); };
    EXPECT_EQ(console.pendingEvents(), 0u);
    EXPECT_EQ(popupMenuTable[20]->window, kPopupClosed);
    EXPECT_TRUE(console.wasCreated());
    EXPECT_FALSE(console.isScreenOpen());
    EXPECT_FALSE(has("changeProject"));   // no project step without a kind
    // Exit at once, which writes no settings without a kind.
    EXPECT_FALSE(dir.exists(kStandardSettingsFile));
    EXPECT_FALSE(dir.exists(kFailSafeSettingsFile));
    EXPECT_EQ(g_programKind, 0);
}

TEST_F(Startup, WorkFilesGoAtStartAndWithAKindAtExit) {
    const char* names[] = {"LT.TMP", "K31KOM.TMP", "K31KOM.IND", "TEMPKOMM", "TEMPZULI"};
    for (const char* n : names) dir.write(n, "x");
    chooseProjectAndExit();
    EXPECT_EQ(runProgram({"ST"}), 1);
    for (const char* n : names) EXPECT_FALSE(dir.exists(n)) << n;
    EXPECT_TRUE(dir.exists("ZLKVG.LCK"));

    removeBreakHandler();
    programDirectoryLock().release();
    testing_support::freeRunTimeRecords(frame.startBlock);
    for (const char* n : names) dir.write(n, "x");
    console.scriptKey(27, 1);  // Esc on the start screen
    EXPECT_EQ(runProgram({}), 1);  // no program kind
    EXPECT_FALSE(dir.exists("K31KOM.TMP"));
    EXPECT_FALSE(dir.exists("K31KOM.IND"));
    for (const char* n : {"LT.TMP", "TEMPKOMM", "TEMPZULI"}) EXPECT_TRUE(dir.exists(n)) << n;
}

TEST_F(Startup, UnsupportedSystemShowsItsBoxAndReturns) {
    const struct {
        std::optional<plat::VersionInfo> version;
        const char* text;
    } cases[] = {
        {plat::VersionInfo{2, 6, 0, 0}, "This program requires Windows-NT"},
        {std::nullopt, "GetOsVerInfo failed..."},
    };
    for (const auto& c : cases) {
        console.clearLogs();
        system.extendedVersion = c.version;
        system.basicVersion = c.version;
        console.scriptBoxAnswer(plat::kBoxOk);
        EXPECT_EQ(runProgram({"ST"}), 1000);
        ASSERT_EQ(console.boxes().size(), 1u);
        EXPECT_EQ(console.boxes()[0].title, "ZLK Programmer");
        EXPECT_EQ(console.boxes()[0].text, c.text);
        EXPECT_EQ(console.boxes()[0].buttons, plat::BoxButtons::Ok);
        EXPECT_TRUE(trace().empty());
    }
}

TEST_F(Startup, SecondProgramInTheDirectoryIsRefused) {
    plat::DirectoryLock other;
    std::string reason;
    ASSERT_TRUE(other.acquire(dir.path(), reason));
    dir.write("K31KOM.TMP", "work of the running program");
    EXPECT_EQ(runProgram({"ST"}), 1);
    EXPECT_NE(console.terminalOutput().find(dir.path()), std::string::npos);
    EXPECT_EQ(console.terminalOutput().back(), '\n');
    EXPECT_TRUE(dir.exists("K31KOM.TMP"));
    EXPECT_TRUE(console.restored());
    EXPECT_EQ(console.inputMode(), plat::kProcessedInput | plat::kLineInput | plat::kEchoInput);
}

TEST_F(Startup, ProgramDirectoryOfMoreThan117CharactersIsRefused) {
    // A folder whose path has exactly `length` characters, with the program in it.
    auto folderOf = [&](size_t length) {
        std::string path = dir.path() + "/" + std::string(length - dir.path().size() - 1, 'd');
        std::filesystem::create_directories(path);
        system.exePath = path + "/zlkvg";
        return path;
    };
    const std::string tooLong = folderOf(118);
    std::ofstream(tooLong + "/K31KOM.TMP") << "x";
    EXPECT_EQ(runProgram({"ST"}), 1);
    EXPECT_NE(console.terminalOutput().find(tooLong), std::string::npos);
    EXPECT_NE(console.terminalOutput().find("117"), std::string::npos);
    EXPECT_TRUE(plat::fileExists(tooLong + "/K31KOM.TMP"));
    EXPECT_TRUE(trace().empty());
    EXPECT_FALSE(console.wasCreated());

    const std::string fits = folderOf(117);
    testing_support::copyListTemplate(fits);
    console.clearLogs();
    chooseProjectAndExit();
    EXPECT_EQ(runProgram({"ST"}), 1);
    EXPECT_STREQ(getProgramDirectoryText(), fits.c_str());
}

TEST_F(Startup, ProgramNameWithoutDirectoryUsesTheStartDirectory) {
    system.exePath.clear();
    dir.copyProgramTexts();
    ASSERT_TRUE(plat::changeDirectory(dir.path()));
    std::vector<std::string> args{"zlkvg", "ST"};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    chooseProjectAndExit();
    try {
        programMain(2, argv.data(), frame);
    } catch (const ProcessEnded&) {
    }
    EXPECT_STREQ(getProgramDirectoryText(), dir.path().c_str());
}

class StartProject : public testing_support::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        g_programKind = 3;
        frame.startBlock.programDirectory = frame.directories;
        frame.startBlock.startDirectory = frame.directories + kPathSize;
        frame.startBlock.secondDirectory = frame.directories + 2 * kPathSize;
        g_startBlock = &frame.startBlock;
        setProgramDirectoryText(dir.path().c_str());
        dir.copyProgramTexts();
        testing_support::copyListTemplate(dir.path());
        ASSERT_EQ(initProgram(), 1);
        plat::clearCallTrace();
    }
    void open(const std::string& path) {
        std::strcpy(frame.startBlock.sessionRecord.projectPath, path.c_str());
        openStartProject(frame.startBlock);
    }
    std::string projectPath() const { return frame.startBlock.sessionRecord.projectPath; }
    // The project path as the status line shows it: the root, "..." and
    // the path from its second-last '/' on, 18 characters at most.
    static std::string statusLinePath(const std::string& path) {
        const size_t from = path.rfind('/', path.rfind('/') - 1);
        return "Project: /..." + path.substr(from, 18);
    }
    // A project directory whose path has exactly `length` characters.
    std::string directoryOf(size_t length) {
        const std::string path = dir.path() + "/" + std::string(length - dir.path().size() - 1, 'p');
        std::filesystem::create_directories(path);
        return path;
    }
    // True when some text written to the console held the text.
    bool written(const std::string& text) const { return testing_support::written(console, text); }
};

// The project is opened as it stands, without the project selection
// (which would wait for keys that the test does not give).
TEST_F(StartProject, StoredPathOf117CharactersIsUsed) {
    const std::string path = directoryOf(117);
    open(path);
    EXPECT_EQ(projectPath(), path);
    EXPECT_EQ(plat::currentDirectory(), path);
    // Opened with its allocation list, which the template made.
    EXPECT_TRUE(plat::fileExists(path + "/PPPPPPPP.ZWL"));
    EXPECT_FALSE(written("cannot be opened"));
    EXPECT_NE(console.rowText(24).find(statusLinePath(path)), std::string::npos)
        << console.rowText(24);
}

TEST_F(StartProject, StoredPathOf118CharactersIsNoProject) {
    // The stored directory exists, beside the one that its first 117
    // characters name.
    const std::string cut = directoryOf(117);
    const std::string path = cut + "q";
    std::filesystem::create_directory(path);
    // The project selection starts on the cut path: "." chooses it.
    console.scriptKey(13, 28);
    open(path);
    EXPECT_EQ(console.pendingEvents(), 0u);
    // Message 40 with the path, then the selection for no project (386).
    const std::string message = "Path too long, it is not used: " + path;
    EXPECT_TRUE(written(message.substr(0, 80))) << message;
    EXPECT_TRUE(written("No project is open"));
    // Nothing of the stored project was opened.
    EXPECT_TRUE(std::filesystem::is_empty(path));
    EXPECT_EQ(projectPath(), cut);
    EXPECT_EQ(projectPath().size(), 117u);
    EXPECT_TRUE(plat::fileExists(cut + "/PPPPPPPP.ZWL"));
    // The status line is drawn with the path as it is now.
    EXPECT_TRUE(written(statusLinePath(cut)));
}

}  // namespace
