/*
 * Checks how the console side comes up, reports failed console calls and resizes, and also the
 * version class and the file times. The console tests share one pattern: script the size, the
 * failing calls and the box answers, run the code, then read back the logged calls, cells and
 * boxes. The scripting has to come first, because a box is answered while the call under test is
 * still running. The end of the process arrives as a thrown ProcessEnded, so a test can go on
 * after it. The last two tests stand outside the fixture, one with its own system object, the
 * other in a temporary directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/calltrace.h"
#include "programfixture.h"
#include "ui/ui.h"

using testing_support::ProcessEnded;

namespace {

class ConsoleStart : public testing_support::ProgramFixture {
protected:
    // The window library not started yet, as at the program's start.
    void SetUp() override {
        ProgramFixture::SetUp();
        win_resetTables();
    }

    // Starts the console side; the process's exit code, or -1 when it
    // returned.
    int start(int16_t createTables = 1) {
        try {
            win_videohard(createTables);
            return -1;
        } catch (const ProcessEnded& end) {
            return end.code;
        }
    }
    // Position of the first logged call of that name. A call that was not logged gives the log's
    // length, which is above any real position, so EXPECT_LT fails when its left call is missing.
    size_t callIndex(const std::string& call) const {
        auto& calls = console.calls();
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }
};

TEST_F(ConsoleStart, AcceptedSizesSetTheScreenMode) {
    const struct {
        int16_t rows;
        uint16_t mode;
    } cases[] = {{25, 0}, {43, 1}, {50, 2}};
    for (const auto& c : cases) {
        console.setSize(80, c.rows);
        ASSERT_EQ(start(), -1) << c.rows;
        EXPECT_EQ(g_screenMode, c.mode);
        EXPECT_EQ(g_screenRows, c.rows);
        // Four per cell: 25 rows give 8000, 43 give 13760 and 50 give 16000.
        EXPECT_EQ(g_screenImageSize, 80u * c.rows * 4);
        console.closeScreen();
    }
}

TEST_F(ConsoleStart, ClearsInAttribute30ThenShowsWindowZero) {
    ASSERT_EQ(start(), -1);
    EXPECT_TRUE(console.wasActivated());
    // Cleared in attribute 0x30 first, then window 0 covers it in colour 7.
    plat::ScreenBufferInfo info;
    console.getScreenInfo(info);
    EXPECT_EQ(info.attribute, 0x30);
    EXPECT_LT(callIndex("setTextAttribute"), callIndex("fillCharacter"));
    EXPECT_LT(callIndex("fillAttribute"), callIndex("writeRect"));
    // ASSERT stops at the first wrong cell; EXPECT could report up to 2000 of them.
    for (int16_t y = 0; y < 25; ++y)
        for (int16_t x = 0; x < 80; ++x) ASSERT_EQ(console.cellAt(x, y), (plat::Cell{' ', 7}));
    EXPECT_TRUE(g_windowLibraryStarted);
    EXPECT_EQ(console.cursorSize(), 95);
    EXPECT_EQ(console.cursorX(), 0);
    EXPECT_EQ(console.cursorY(), 0);
}

TEST_F(ConsoleStart, WithoutTablesMakesNoWindow) {
    ASSERT_EQ(start(0), -1);
    EXPECT_TRUE(console.rectWrites().empty());
    EXPECT_FALSE(g_windowLibraryStarted);
}

TEST_F(ConsoleStart, RefusesOtherSizesOnTheRestoredTerminal) {
    const struct {
        int16_t cols, rows;
        const char* text;
    } cases[] = {
        {100, 25, "WINDOW::_win__videohard(): Window width not supported"},
        {60, 25, "WINDOW::_win__videohard(): Window width not supported"},
        {80, 30, "WINDOW::_win__videohard(): Window height not supported"},
        {80, 20, "WINDOW::_win__videohard(): Window height not supported"},
    };
    // The width must be exactly 80, so it is tried on both sides. Of the heights, 20 lies below
    // the accepted ones and 30 between 25 and 43. The terminal text is compared in full, hence the
    // cleared logs before each case.
    for (const auto& c : cases) {
        console.clearLogs();
        plat::clearCallTrace();
        console.setSize(c.cols, c.rows);
        EXPECT_EQ(start(), 1);
        EXPECT_EQ(console.terminalOutput(), c.text);
        EXPECT_TRUE(console.restored());
        EXPECT_TRUE(console.rectWrites().empty());
    }
}

TEST_F(ConsoleStart, FailedConsoleCallAsksWhetherToGoOn) {
    console.setErrorText(87, "The parameter is incorrect.");
    console.failCall("fillCharacter", 87);
    console.scriptBoxAnswer(plat::kBoxYes);
    ASSERT_EQ(start(), -1);  // Yes: the start goes on
    ASSERT_EQ(console.boxes().size(), 1u);
    const auto& box = console.boxes()[0];
    EXPECT_EQ(box.title, "Console API Error");
    EXPECT_EQ(box.buttons, plat::BoxButtons::YesNo);
    EXPECT_EQ(box.icon, plat::BoxIcon::Exclamation);
    // rfind with start 0 can match only at the front, so this is a "starts with" test. It ends
    // before the line number, which moves whenever the source of the call is edited.
    EXPECT_EQ(box.text.rfind("CONSOLE: Error 87 from FillConsoleOutputCharacter on line ", 0), 0u);
    EXPECT_NE(box.text.find(":\nThe parameter is incorrect.\n\nContinue execution?"),
              std::string::npos);
    EXPECT_EQ(console.bellCount(), 1);

    console.failCall("fillAttribute", 87);
    console.scriptBoxAnswer(plat::kBoxNo);
    console.closeScreen();
    EXPECT_EQ(start(), 1);  // No ends the program
}

TEST_F(ConsoleStart, ErrorTextIsBrokenAt40Characters) {
    const std::string text =
        "The console could not complete the request because the screen buffer is not "
        "large enough for the window that was asked for.\r\n";
    console.setErrorText(87, text);
    console.scriptBoxAnswer(plat::kBoxYes);
    consoleApiError("SIZE", 12, "SetConsoleWindowInfo", 87);
    const std::string& shown = console.boxes().at(0).text;
    std::istringstream lines(shown);
    std::string line, words;
    std::getline(lines, line);
    EXPECT_EQ(line, "SIZE: Error 87 from SetConsoleWindowInfo on line 12:");
    // The wrapped text runs up to the first empty line. Its lines are joined again with one blank
    // each, so the comparison below shows that wrapping only replaced blanks by line breaks and
    // lost no word.
    while (std::getline(lines, line) && !line.empty()) {
        EXPECT_LE(line.size(), 40u) << line;
        words += (words.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(words + "\r\n", text);
    std::getline(lines, line);
    EXPECT_EQ(line, "Continue execution?");
}

TEST_F(ConsoleStart, MissingErrorTextIsReported) {
    console.setErrorText(87, "");
    console.scriptBoxAnswer(plat::kBoxYes);
    consoleApiError("CONSOLE", 7, "FillConsoleOutputAttribute", 87);
    const std::string& shown = console.boxes().at(0).text;
    // The replacement text reports a failed call of its own, FormatMessage with error 317, and
    // again the match stops before the line number.
    EXPECT_NE(shown.find("Unable to obtain error message text! \nCONSOLE: Error 317 from "
                         "FormatMessage on line "),
              std::string::npos);
}

TEST_F(ConsoleStart, ResizeToTheCurrentSizeChangesNothing) {
    ASSERT_EQ(start(), -1);
    // Drops the calls made by the start, so that the loop sees those of resizeConsole alone.
    console.clearLogs();
    resizeConsole(80, 25);
    for (const auto& call : console.calls()) {
        EXPECT_NE(call, "setWindowRect");
        EXPECT_NE(call, "setBufferSize");
    }
}

TEST_F(ConsoleStart, ResizeShrinksTheWindowBeforeTheBuffer) {
    console.setSize(80, 50);
    ASSERT_EQ(start(), -1);
    console.clearLogs();
    resizeConsole(80, 25);
    // Windows refuses a screen buffer smaller than the window on it. Going from 50 to 25 rows the
    // window must therefore shrink first; going from 25 to 43 the buffer must grow first.
    EXPECT_LT(callIndex("setWindowRect"), callIndex("setBufferSize"));
    EXPECT_EQ(console.rows(), 25);

    console.clearLogs();
    resizeConsole(80, 43);
    EXPECT_LT(callIndex("setBufferSize"), callIndex("setWindowRect"));
    EXPECT_EQ(console.rows(), 43);
}

TEST_F(ConsoleStart, FailedResizeReportsUnitSize) {
    ASSERT_EQ(start(), -1);
    console.failCall("largestWindowSize", 6);
    console.scriptBoxAnswer(plat::kBoxYes);
    resizeConsole(80, 25);
    ASSERT_EQ(console.boxes().size(), 1u);
    EXPECT_EQ(console.boxes()[0].text.rfind("SIZE: Error 6 from GetLargestConsoleWindowSize", 0),
              0u);
}

TEST(VersionClass, ClassesOfTheVersionRecord) {
    // In these rows platform 1 is told apart by the minor number and platform 2 by the major one.
    // An unknown combination such as 1, 4, 3 gives 0, while -1 is kept for a version that cannot
    // be read at all.
    const struct {
        uint32_t platform, major, minor;
        int16_t expected;
    } cases[] = {
        {1, 4, 0, 1},  {1, 4, 10, 4}, {1, 4, 90, 16}, {1, 4, 3, 0},
        {2, 4, 0, 2},  {2, 5, 0, 8},  {2, 6, 0, 0},   {0, 5, 0, 0},
        {3, 5, 0, 0},
    };
    testing_support::TestSystem sys;
    // The pointer refers to a local object, so it has to be taken back before the test returns.
    // The checks in between are EXPECTs, which do not leave the function early.
    plat::setSystem(&sys);
    for (const auto& c : cases) {
        sys.extendedVersion = plat::VersionInfo{c.platform, c.major, c.minor, 0};
        plat::VersionInfo v;
        EXPECT_EQ(getWindowsVersionClass(v), c.expected) << c.platform << " " << c.major << "."
                                                          << c.minor;
    }
    // The basic form is read when the extended one cannot be.
    sys.extendedVersion.reset();
    sys.basicVersion = plat::VersionInfo{1, 4, 10, 0};
    plat::VersionInfo v;
    EXPECT_EQ(getWindowsVersionClass(v), 4);
    sys.basicVersion.reset();
    EXPECT_EQ(getWindowsVersionClass(v), -1);
    plat::setSystem(nullptr);
}

TEST(FileTimes, StatusAndSetTime) {
    testing_support::TempDir dir;
    FileStatus status;
    // Starts from 99 so that the zeros below prove that the failed call cleared both times.
    status.accessTime = status.writeTime = 99;
    EXPECT_EQ(getFileStatus(dir.file("MISSING.TXT").c_str(), status), -1);
    EXPECT_EQ(status.accessTime, 0);
    EXPECT_EQ(status.writeTime, 0);

    dir.write("JEMKX.TXT", "@1 x");
    // The write time comes before the access time. Two different values are used because equal
    // ones would hide a swap.
    ASSERT_EQ(setFileTime(dir.file("JEMKX.TXT").c_str(), 1000000000, 1100000000), 0);
    ASSERT_EQ(getFileStatus(dir.file("JEMKX.TXT").c_str(), status), 0);
    EXPECT_EQ(status.writeTime, 1000000000);
    EXPECT_EQ(status.accessTime, 1100000000);
    EXPECT_EQ(status.size, 4u);
    EXPECT_STREQ(status.name, "JEMKX.TXT");
    EXPECT_EQ(setFileTime(dir.file("MISSING.TXT").c_str(), 1, 1), -1);
}

}  // namespace
