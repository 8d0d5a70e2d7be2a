// The message service on the in-memory console: line messages and their
// acknowledgement, the text arguments, questions, the two prompts and the
// removals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "online/online.h"
#include "platform/files.h"
#include "screenfixture.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/message.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace {

// The messages of these tests.
constexpr uint16_t kFirst = 3;
constexpr uint16_t kSecond = 4;
constexpr uint16_t kBlockNotFound = 7;
constexpr uint16_t kSaveQuestion = 8;
constexpr uint16_t kStanding = 10;
constexpr uint16_t kOtherStanding = 11;
constexpr uint16_t kTemporary = 12;
constexpr uint16_t kThreeMarks = 13;
constexpr uint16_t kPercent = 14;
constexpr uint16_t kTrailingPercent = 15;
constexpr uint16_t kOnlyMark = 16;
constexpr uint16_t kMarkInside = 17;
constexpr uint16_t kPressKey = 18;
constexpr uint16_t kNoText = 42;

const std::map<uint16_t, std::string> kTexts = {
    {kFirst, "First message"},
    {kSecond, "Second message"},
    {kBlockNotFound, "Block ~ not found ~"},
    {kSaveQuestion, "Save the changes? [ ]"},
    {kStanding, "Choose a block"},
    {kOtherStanding, "Pick"},
    {kTemporary, "Working on it"},
    {kThreeMarks, "~-~-~"},
    {kPercent, "Done 100%d now %%"},
    {kTrailingPercent, "Rate 5%"},
    {kOnlyMark, "~"},
    {kMarkInside, "Prefix ~ suffix"},
    {kPressKey, "Press a key"},
};

// Flags of kind 7.
constexpr uint16_t kFlagStanding = 0x1;
constexpr uint16_t kFlagLine = 0x2;

constexpr int16_t kLineRow = 23;    // rows - 2
constexpr int16_t kPromptRow = 22;  // rows - 3

plat::InputEvent key(uint8_t ch, uint16_t scan = 0, bool alt = false) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Key;
    e.key = plat::KeyEvent{true, ch, scan, alt, false, false, false};
    return e;
}
const plat::InputEvent kEnter = key(13, 28);
const plat::InputEvent kEsc = key(27, 1);
const plat::InputEvent kCtrlC = key(3, 46);
const plat::InputEvent kF1 = key(0, 59);
const plat::InputEvent kAltP = key('p', 25, true);
const plat::InputEvent kAltD = key('d', 32, true);

// What the screen showed while the program waited for a key.
struct Snapshot {
    std::string screen;
    std::vector<uint8_t> attributes;  // row by row
    int16_t cursorX, cursorY;
    std::string row(int16_t y) const { return screen.substr(static_cast<size_t>(y) * 81, 80); }
    uint8_t attr(int16_t x, int16_t y) const { return attributes[static_cast<size_t>(y) * 80 + x]; }
};

// The message file holds the texts above.
class MessageService : public testing_support::ScreenFixture {
protected:
    MessageService() : ScreenFixture(kTexts) {}

    // Gives the keys one at a time, each when the program waits for one,
    // and records the screen at every wait.  A wait beyond the keys is a
    // fault of the test.
    void feedKeys(std::vector<plat::InputEvent> keys) {
        snapshots.clear();
        ScreenFixture::feedKeys(std::move(keys), [this](int) {
            if (beforeWait) beforeWait(snapshots.size());
            Snapshot snapshot{console.screenText(), {}, console.cursorX(), console.cursorY()};
            for (int16_t y = 0; y < 25; ++y)
                for (int16_t x = 0; x < 80; ++x) snapshot.attributes.push_back(console.cellAt(x, y).attr);
            snapshots.push_back(std::move(snapshot));
        });
    }

    std::string row(int16_t y) const { return console.rowText(y); }
    // The text at the right end of a row.
    std::string rightEnd(int16_t y, size_t length) const { return row(y).substr(80 - length); }
    static std::string blanks(size_t n) { return std::string(n, ' '); }
    static std::string text(uint16_t number) { return kTexts.at(number); }

    std::vector<Snapshot> snapshots;
    // Runs at each wait (numbered from 0) before the screen is recorded.
    std::function<void(size_t)> beforeWait;
};

TEST_F(MessageService, LineMessageStandsAtTheBottomRightInTheErrorColour) {
    EXPECT_EQ(showMessage(kMsgLine, kFirst), 1);
    const std::string shown = text(kFirst);
    EXPECT_EQ(row(kLineRow), blanks(80 - shown.size()) + shown);
    EXPECT_EQ(console.cellAt(80 - static_cast<int16_t>(shown.size()), kLineRow).attr,
              g_colorErrorMessage);
    EXPECT_EQ(console.cellAt(79, kLineRow).attr, g_colorErrorMessage);
    EXPECT_EQ(lastMessageNumber(), kFirst);
}

TEST_F(MessageService, ArgumentsPercentAndLength) {
    const std::string x100(100, 'x');
    const struct {
        uint16_t number;
        const char* first;
        const char* second;
        std::string expected;
    } cases[] = {
        {kBlockNotFound, "OB001", nullptr, "Block OB001 not found "},
        {kBlockNotFound, "OB001", "in FB2", "Block OB001 not found in FB2"},
        // A missing first argument stops the list: the second is never used.
        {kBlockNotFound, nullptr, "FB2", "Block  not found "},
        {kThreeMarks, "a", "b", "a-b-"},
        {kPercent, "a", nullptr, "Done 100 now "},
        {kTrailingPercent, nullptr, nullptr, "Rate 5"},
        {kOnlyMark, x100.c_str(), nullptr, std::string(80, 'x')},
        {kMarkInside, x100.c_str(), nullptr, "Prefix " + std::string(73, 'x')},
        {kNoText, "a", nullptr, "Message 0042   "},
    };
    for (const auto& c : cases) {
        const char* const arguments[2] = {c.first, c.second};
        char output[kMessageTextMax + 1];
        formatMessage(c.number, arguments, output);
        EXPECT_EQ(std::string(output), c.expected) << c.number;
    }

    showMessage(kMsgLine, kBlockNotFound, "OB001");
    EXPECT_EQ(rightEnd(kLineRow, 23), " Block OB001 not found ");
}

TEST_F(MessageService, SecondLineMessageWaitsForAKeyAndEscReachesTheCaller) {
    showMessage(kMsgLine, kFirst);
    showMessage(kMsgStandingPrompt, kStanding);
    feedKeys({kCtrlC, kEsc});
    EXPECT_EQ(showMessage(kMsgLine, kSecond), 1);

    ASSERT_EQ(snapshots.size(), 2u);  // Ctrl+C did not count
    for (const Snapshot& s : snapshots) {
        EXPECT_EQ(s.row(kPromptRow).substr(55, 24), "<... Press any key >    ");
        EXPECT_EQ(s.attr(55, kPromptRow), g_colorOperatorGuidance);
        EXPECT_EQ(s.attr(74, kPromptRow), g_colorOperatorGuidance);
        EXPECT_EQ(s.attr(78, kPromptRow), g_colorErrorMessage);
    }
    EXPECT_EQ(snapshots[0].row(kLineRow), blanks(80 - text(kFirst).size()) + text(kFirst));
    EXPECT_EQ(row(kPromptRow), blanks(80));  // the key took the standing prompt as well
    EXPECT_EQ(row(kLineRow), blanks(80 - text(kSecond).size()) + text(kSecond));
    EXPECT_EQ(lastMessageNumber(), kSecond);

    // The Esc of the acknowledgement is the caller's next key, and reading
    // it leaves the new message on show.
    EXPECT_EQ(rkeyin(), kKeyEsc);
    EXPECT_EQ(lastMessageNumber(), kSecond);
}

TEST_F(MessageService, NumberZeroAcknowledgesAndShowsNothing) {
    showMessage(kMsgLine, kFirst);
    feedKeys({key('x')});
    EXPECT_EQ(showMessage(kMsgLine, 0), 1);
    EXPECT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(row(kLineRow), blanks(80));
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(pollKey(), 0);  // the key went to the acknowledgement

    EXPECT_EQ(showMessage(kMsgLine, 0), 1);  // nothing on show: no key read
}

TEST_F(MessageService, AnyKeyReadRemovesTheMessageLine) {
    showMessage(kMsgLine, kFirst);
    EXPECT_EQ(lastMessageNumber(), kFirst);
    console.scriptKey('k');
    EXPECT_EQ(rkeyin(), 'k');
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(row(kLineRow), blanks(80));

    showMessage(kMsgLine, kFirst);
    console.scriptKey(3);  // Ctrl+C leaves it
    EXPECT_EQ(rkeyin(), kKeyCtrlC);
    EXPECT_EQ(lastMessageNumber(), kFirst);
}

TEST_F(MessageService, QuestionsByKindAndKeys) {
    const std::string question = text(kSaveQuestion);
    const int16_t left = static_cast<int16_t>(80 - question.size());
    const struct {
        uint16_t kind;
        std::vector<plat::InputEvent> keys;
        uint16_t answer;
        std::string letters;  // the answer letter at each wait
    } cases[] = {
        {kMsgQuestionNo, {kEnter}, kAnswerNo, "N"},
        {kMsgQuestionNo, {key('Y'), key('N'), kEnter}, kAnswerNo, "NYN"},
        {kMsgQuestionNo, {key('y'), kEnter}, kAnswerYes, "NY"},
        {kMsgQuestionYes, {kEsc, key('E'), key('e'), kEnter}, kAnswerYes, "YYYY"},
        {kMsgQuestionYes, {kAltP, kCtrlC, key('n'), kEnter}, kAnswerNo, "YYYN"},
        {kMsgQuestionYesEsc, {key('n'), kEsc}, kAnswerEsc, "YN"},
        {kMsgQuestionNoEsc, {kAltD}, 1348, "N"},
        {kMsgQuestionYesNoE, {key('E'), kEnter}, kAnswerThird, "YE"},
        {kMsgQuestionYesNoE, {kEsc, key('n'), kEnter}, kAnswerNo, "YYN"},
        {kMsgQuestionYesNoEEsc, {kAltP}, 1360, "N"},
        {kMsgQuestionYesNoEEsc, {key('e'), key('y'), kEnter}, kAnswerYes, "NEY"},
    };
    for (const auto& c : cases) {
        const std::string name = "kind " + std::to_string(c.kind) + ", " + c.letters;
        win_setScreenCursor(3, 4);
        feedKeys(c.keys);
        EXPECT_EQ(showMessage(c.kind, kSaveQuestion), c.answer) << name;
        ASSERT_EQ(snapshots.size(), c.letters.size()) << name;
        for (size_t i = 0; i < snapshots.size(); ++i) {
            std::string expected = question;
            expected[expected.size() - 2] = c.letters[i];
            EXPECT_EQ(snapshots[i].row(kLineRow).substr(static_cast<size_t>(left)), expected)
                << name << " wait " << i;
            EXPECT_EQ(snapshots[i].attr(left, kLineRow), g_colorOperatorGuidance) << name;
            EXPECT_EQ(snapshots[i].cursorX, 78) << name;
            EXPECT_EQ(snapshots[i].cursorY, kLineRow) << name;
        }
        EXPECT_EQ(row(kLineRow), blanks(80)) << name;
        EXPECT_EQ(lastMessageNumber(), 0) << name;
        EXPECT_EQ(console.cursorX(), 3) << name;
        EXPECT_EQ(console.cursorY(), 4) << name;
    }
}

TEST_F(MessageService, WaitForAKey) {
    const struct {
        plat::InputEvent key;
        uint16_t result;
    } cases[] = {
        {key('k'), 'k'},
        {kEsc, kKeyEsc},
        {kAltP, 1360},
        {kAltD, 1348},
    };
    for (const auto& c : cases) {
        pushKey('z');  // dropped
        feedKeys({c.key});
        EXPECT_EQ(showMessage(kMsgWaitKey, kPressKey), c.result);
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(snapshots[0].row(kLineRow), blanks(80 - text(kPressKey).size()) + text(kPressKey));
        EXPECT_EQ(snapshots[0].attr(79, kLineRow), g_colorOperatorGuidance);
        EXPECT_EQ(row(kLineRow), blanks(80));
        EXPECT_EQ(lastMessageNumber(), 0);
    }
}

TEST_F(MessageService, StandingAndTemporaryPrompts) {
    const std::string standing = text(kStanding);
    const std::string temporary = text(kTemporary);
    auto promptRow = [&] { return row(kPromptRow); };
    auto leftText = [&](const std::string& t) { return t + blanks(80 - t.size()); };

    EXPECT_EQ(showMessage(kMsgStandingPrompt, kStanding), 1);
    EXPECT_EQ(promptRow(), leftText(standing));
    EXPECT_EQ(console.cellAt(0, kPromptRow).attr, g_colorOperatorGuidance);
    showMessage(kMsgStandingPrompt, kOtherStanding);  // replaced, nothing of the old left
    EXPECT_EQ(promptRow(), leftText(text(kOtherStanding)));

    // A temporary prompt takes the standing prompt's place for good.
    EXPECT_EQ(showMessage(kMsgTemporaryPrompt, kTemporary), 1);
    EXPECT_EQ(promptRow(), leftText(temporary));
    EXPECT_EQ(showMessage(kMsgTemporaryPrompt, 0), 0);
    EXPECT_EQ(promptRow(), blanks(80));

    // A standing prompt behind a temporary one comes out when it goes.
    showMessage(kMsgTemporaryPrompt, kTemporary);
    EXPECT_EQ(showMessage(kMsgStandingPrompt, kStanding), 1);
    EXPECT_EQ(promptRow(), leftText(temporary));
    closeTemporaryPrompt();
    EXPECT_EQ(promptRow(), leftText(standing));

    // A key read removes the standing prompt, never the temporary one.
    console.scriptKey('k');
    rkeyin();
    EXPECT_EQ(promptRow(), blanks(80));
    showMessage(kMsgTemporaryPrompt, kTemporary);
    console.scriptKey('k');
    rkeyin();
    EXPECT_EQ(promptRow(), leftText(temporary));
    closeTemporaryPrompt();

    // A countdown, or the blocks of a read one after the other: each prompt
    // of either kind replaces the one before, of the same width or not,
    // and stands over a window opened over the one before.
    for (const uint16_t kind : {kMsgTemporaryPrompt, kMsgStandingPrompt}) {
        SCOPED_TRACE(kind);
        for (const char* left : {"12", "11", "9"}) {
            SCOPED_TRACE(left);
            showMessage(kind, kBlockNotFound, left, "yet");
            EXPECT_EQ(promptRow(), leftText(std::string("Block ") + left + " not found yet"));
        }
        uint16_t cover = kWinOnTop;
        ASSERT_EQ(setwindow(&cover, 0x70, 0, 0x70, 0, kPromptRow, 12, 1), 1);
        win_show(static_cast<int16_t>(cover));
        showMessage(kind, kBlockNotFound, "8", "yet");
        EXPECT_EQ(promptRow(), leftText("Block 8 not found yet"));
        win_close(static_cast<int16_t>(cover));
        closeTemporaryPrompt();
        showMessage(kMsgRemoveByFlags, 0);
        EXPECT_EQ(promptRow(), blanks(80));
    }
}

// A prompt of another width over the one before while it stands on top:
// the screen and the windows are as closing the old prompt's window and
// opening one for the new leave them (the new window takes the first free
// entry and the level above every other window; what the old one covered
// comes back), and only the prompt's line reaches the console.  Over a
// window opened on top of the old prompt the new one opens on top again.
TEST_F(MessageService, APromptOfAnotherWidthRedrawsOnlyItsLine) {
    uint16_t under = kWinOnTop;
    ASSERT_EQ(setwindow(&under, 0x1E, 0, 0x1E, 6, kPromptRow, 20, 1), 1);
    win_show(static_cast<int16_t>(under));
    win_writeText(static_cast<int16_t>(under), 0, 0, kAttrWindow, "abcdefghijklmnopqrst");
    const std::string underText = "abcdefghijklmnopqrst";
    auto expectOnlyThePromptLine = [&] {
        ASSERT_FALSE(console.rectWrites().empty());
        for (const auto& write : console.rectWrites()) {
            EXPECT_EQ(write.y, kPromptRow);
            EXPECT_EQ(write.h, 1);
        }
    };

    showMessage(kMsgStandingPrompt, kStanding);
    EXPECT_EQ(row(kPromptRow), text(kStanding) + underText.substr(8) + blanks(54));
    const struct {
        uint16_t number;
        const char* argument;
        std::string row;
    } steps[] = {
        {kOtherStanding, nullptr, "Pick" + blanks(2) + underText + blanks(54)},
        {kBlockNotFound, "PB001", "Block PB001 not found " + underText.substr(16) + blanks(54)},
        {kStanding, nullptr, text(kStanding) + underText.substr(8) + blanks(54)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        console.clearLogs();
        EXPECT_EQ(showMessage(kMsgStandingPrompt, step.number, step.argument), 1);
        EXPECT_EQ(row(kPromptRow), step.row);
        EXPECT_EQ(console.cellAt(0, kPromptRow).attr, g_colorOperatorGuidance);
        expectOnlyThePromptLine();
    }
    EXPECT_EQ(console.cellAt(25, kPromptRow).attr, 0x1E);

    // The window under it closed, the next prompt takes its entry and the
    // level above every other window.
    win_close(static_cast<int16_t>(under));
    console.clearLogs();
    showMessage(kMsgStandingPrompt, kOtherStanding);
    EXPECT_EQ(row(kPromptRow), "Pick" + blanks(76));
    expectOnlyThePromptLine();
    EXPECT_EQ(windowOwnerAt(0, kPromptRow), under);
    uint16_t highestOther = 0;
    for (int16_t window = 0; window < kMaxWindows; ++window)
        if (window != static_cast<int16_t>(under) && windowLevel(window) != 0xFFFF)
            highestOther = std::max(highestOther, windowLevel(window));
    EXPECT_EQ(windowLevel(static_cast<int16_t>(under)), highestOther + 1);

    // A window opened since stands above the prompt, beside it: the next
    // prompt, wide enough to reach it, stands over it.
    uint16_t beside = kWinOnTop;
    ASSERT_EQ(setwindow(&beside, 0x4F, 0, 0x4F, 30, kPromptRow, 10, 1), 1);
    win_show(static_cast<int16_t>(beside));
    showMessage(kMsgStandingPrompt, kBlockNotFound, "PB001", "yet, then again");
    EXPECT_EQ(row(kPromptRow), "Block PB001 not found yet, then again" + blanks(43));
    EXPECT_EQ(console.cellAt(35, kPromptRow).attr, g_colorOperatorGuidance);
    EXPECT_EQ(console.cellAt(39, kPromptRow).attr, 0x4F);
    win_close(static_cast<int16_t>(beside));
}

TEST_F(MessageService, RemovalByFlags) {
    const struct {
        uint16_t kind;
        uint16_t number;
        bool lineStays;
        bool promptStays;
    } cases[] = {
        {kMsgRemoveByFlags, 0, true, false},
        {kMsgRemoveByFlags, kFlagStanding, true, false},
        {kMsgRemoveByFlags, kFlagLine, false, true},
        {kMsgRemoveByFlags, kFlagLine | kFlagStanding, false, false},
        {kMsgRemove, 0, false, false},
        {kMsgRemove, kFlagLine, false, true},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.kind) + "/" + std::to_string(c.number);
        showMessage(kMsgLine, kFirst);
        showMessage(kMsgStandingPrompt, kStanding);
        EXPECT_EQ(showMessage(c.kind, c.number), 1) << name;
        EXPECT_EQ(row(kLineRow) != blanks(80), c.lineStays) << name;
        EXPECT_EQ(lastMessageNumber() == kFirst, c.lineStays) << name;
        EXPECT_EQ(row(kPromptRow) != blanks(80), c.promptStays) << name;
        showMessage(kMsgRemoveByFlags, kFlagLine | kFlagStanding);
    }
}

TEST_F(MessageService, WithHelpShowsThatHelpAndRestoresTheNumber) {
    const struct {
        bool withArgument;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        g_currentHelpNumber = 5;
        feedKeys({kF1, key('x'), kEnter});  // x closes the help
        const uint16_t answer =
            c.withArgument ? showMessageArgWithHelp(kMsgQuestionNo, kSaveQuestion, "arg", 77)
                           : showMessageWithHelp(kMsgQuestionNo, kSaveQuestion, 77);
        EXPECT_EQ(answer, kAnswerNo);
        ASSERT_EQ(snapshots.size(), 3u);
        const std::string line = "Help number = 77, Message = " + std::to_string(kSaveQuestion);
        EXPECT_NE(snapshots[1].screen.find(line), std::string::npos) << snapshots[1].screen;
        // The question is still on show after the help.
        EXPECT_NE(snapshots[2].row(kLineRow).find("Save the changes? [N]"), std::string::npos);
        EXPECT_EQ(g_currentHelpNumber, 5);
    }
}

TEST_F(MessageService, AnswerLetterNeverLandsInAnotherMessage) {
    // While the question waits, every window but one is taken: F1 then
    // cannot show the help, and its message 902 takes the message line from
    // the question, in the window number the question had.
    beforeWait = [](size_t wait) {
        if (wait != 0) return;
        uint16_t last = 0;
        for (;;) {
            uint16_t handle = kWinLowestFreeLevel;
            if (!setwindow(&handle, 7, 0, 7, 0, 0, 1, 1)) break;
            last = handle;
        }
        win_close(static_cast<int16_t>(last));
    };
    g_currentHelpNumber = 5;
    feedKeys({kF1, key('k'), key('y'), kEnter});
    EXPECT_EQ(showMessage(kMsgQuestionNo, kSaveQuestion), kAnswerYes);
    ASSERT_EQ(snapshots.size(), 4u);
    EXPECT_EQ(snapshots[1].row(kPromptRow).substr(55, 20), "<... Press any key >");
    const std::string noText = "Message 0902   ";
    EXPECT_EQ(snapshots[2].row(kLineRow), blanks(80 - noText.size()) + noText);
    EXPECT_EQ(snapshots[3].row(kLineRow), blanks(80 - noText.size()) + noText);
    EXPECT_EQ(row(kLineRow), blanks(80));
}

TEST_F(MessageService, WindowsThatCannotBeMadeGiveZero) {
    for (int i = 1; i < kMaxWindows; ++i) {
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 1);
    }
    EXPECT_EQ(showMessage(kMsgLine, kFirst), 0);
    EXPECT_EQ(showMessage(kMsgStandingPrompt, kStanding), 0);
    EXPECT_EQ(showMessage(kMsgTemporaryPrompt, kTemporary), 0);
    // No window on show: the next line message does not wait for a key.
    EXPECT_EQ(showMessage(kMsgLine, kSecond), 0);
    EXPECT_EQ(row(kLineRow), blanks(80));
    // A question without its window still takes its answer.
    feedKeys({key('y'), kEnter});
    EXPECT_EQ(showMessage(kMsgQuestionNo, kSaveQuestion), kAnswerYes);
}

TEST_F(MessageService, ToFrontRaisesTheMessageAndTheStandingPrompt) {
    showMessage(kMsgLine, kFirst);
    showMessage(kMsgStandingPrompt, kStanding);
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, 0x17, 0, 0x17, 0, 20, 80, 5), 1);
    win_show(static_cast<int16_t>(handle));
    EXPECT_EQ(windowOwnerAt(79, kLineRow), handle);
    EXPECT_EQ(windowOwnerAt(0, kPromptRow), handle);

    EXPECT_EQ(showMessage(kMsgToFront, 0), 1);
    EXPECT_NE(windowOwnerAt(79, kLineRow), handle);
    EXPECT_NE(windowOwnerAt(0, kPromptRow), handle);
    EXPECT_EQ(rightEnd(kLineRow, text(kFirst).size()), text(kFirst));
    EXPECT_EQ(row(kPromptRow).substr(0, text(kStanding).size()), text(kStanding));
}

// The message file changes only between runs, so a message's text is read
// from it once per run: rewritten under the open files, the file's new
// texts reach a message not shown before, while a message shown before
// keeps the text first read and still takes its arguments anew, and a text
// the file lacks still shows its number.  Files opened anew are read anew.
TEST_F(MessageService, AMessageTextIsReadFromTheFileOncePerRun) {
    const auto promptText = [&] { return row(kPromptRow).substr(0, 20); };
    showMessage(kMsgStandingPrompt, kMarkInside, "one");
    EXPECT_EQ(promptText(), "Prefix one suffix   ");
    showMessage(kMsgStandingPrompt, kNoText, "one");
    EXPECT_EQ(promptText(), "Message 0042        ");

    // The same offsets, other words: the open handles read the new bytes.
    std::map<uint16_t, std::string> changed = kTexts;
    changed[kFirst] = "Fresh message";
    changed[kMarkInside] = "Change ~ suffix";
    testing_support::writeMessageFiles(dir, changed);

    showMessage(kMsgStandingPrompt, kMarkInside, "two");
    EXPECT_EQ(promptText(), "Prefix two suffix   ");
    showMessage(kMsgStandingPrompt, kNoText, "two");
    EXPECT_EQ(promptText(), "Message 0042        ");
    showMessage(kMsgStandingPrompt, kFirst);
    EXPECT_EQ(promptText(), "Fresh message       ");

    closeMessageFiles();
    g_messageTextFile = plat::fileOpen(dir.file("JEMKX.TXT"), plat::kOpenRead);
    g_messageIndexFile = plat::fileOpen(dir.file("JEMKX.IND"), plat::kOpenRead);
    ASSERT_GT(g_messageTextFile, 0);
    ASSERT_GT(g_messageIndexFile, 0);
    showMessage(kMsgStandingPrompt, kMarkInside, "three");
    EXPECT_EQ(promptText(), "Change three suffix ");
}

TEST_F(MessageService, OtherKindsDoNothing) {
    showMessage(kMsgLine, kFirst);
    const std::string before = console.screenText();
    for (uint16_t kind : {11, 13, 16, 255}) {
        EXPECT_EQ(showMessage(kind, kSecond), 0) << kind;
        EXPECT_EQ(console.screenText(), before) << kind;
        EXPECT_EQ(lastMessageNumber(), kFirst) << kind;
    }
}

TEST_F(MessageService, AnswerKeys) {
    const struct {
        uint16_t key;
        uint16_t mapped;
    } cases[] = {
        {'Y', 0}, {'y', 0}, {'N', 1}, {'n', 1}, {'E', 3}, {'e', 3},
        {'x', 'x'}, {kKeyEsc, kKeyEsc}, {kKeyF1, kKeyF1}, {0x159, 0x159},
    };
    for (const auto& c : cases) EXPECT_EQ(mapAnswerKey(c.key), c.mapped) << c.key;
}

}  // namespace
