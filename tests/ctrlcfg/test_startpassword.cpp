// The start-up password dialog on the in-memory console: the keys it takes
// and refuses, its lengths, the value of a password with its case rule,
// the warning before the online start, and what the dialog leaves in its
// buffer and on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "programkind.h"
#include "configsession.h"
#include "screenfixture.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::screenRow;

const plat::InputEvent kBackspace = keyEvent(8, 14);
const plat::InputEvent kDel = nav(83);

// What the dialog's buffer held each time it returned.
std::vector<std::vector<uint8_t>> g_buffersSeen;
void keepBuffer(const uint8_t* buffer, size_t size) { g_buffersSeen.emplace_back(buffer, buffer + size); }

class StartPassword : public testing_support::ScreenFixture {
protected:
    StartPassword() : testing_support::ScreenFixture(testing_support::MessageTexts::Shipped) {}
    void SetUp() override {
        ScreenFixture::SetUp();
        g_buffersSeen.clear();
        g_startupPasswordBufferSeen = keepBuffer;
    }
    void TearDown() override {
        g_startupPasswordBufferSeen = nullptr;
        kind_.reset();
        ScreenFixture::TearDown();
    }
    void setKind(uint16_t kind) {
        kind_.reset();
        kind_.emplace(kind);
    }

    // Runs the dialog in the mode on the keys: its result, entered and
    // value (which starts as 0x7777).
    struct Outcome {
        uint16_t result = 0;
        uint16_t entered = 0;
        uint16_t value = 0;
        uint16_t message = 0;
    };
    Outcome run(const std::vector<plat::InputEvent>& keys, uint16_t mode = 4) {
        clearMessageLines();
        waitScreens.clear();
        feedKeys(keys);
        Outcome o;
        o.entered = 0xAAAA;
        o.value = 0x7777;
        o.result = startupPasswordDialog(o.entered, o.value, mode);
        o.message = lastMessageNumber();
        EXPECT_TRUE(allKeysTaken());
        return o;
    }
    static bool allEmpty(const std::vector<uint8_t>& buffer) {
        return std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 13; });
    }

private:
    std::optional<ProgramKindScope> kind_{testing_support::kFs};
};

// ---------------------------------------------------------------------------
// Keys and lengths
// ---------------------------------------------------------------------------

TEST_F(StartPassword, TakesTwoToEightCharactersOfItsRangeAndEditsTheEntry) {
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        uint16_t value;    // 0x7777: unchanged
        uint16_t message;  // the line message left, 0 none
    };
    const Case cases[] = {
        {"eight characters", entered("abcdefgh"), 0, 0x4D59, 0},
        // The ninth character ends the entry: no Enter is read.
        {"a ninth character", typed("abcdefghi"), 1, 0x7777, msg::kStartPasswordNotTaken},
        {"one character", entered("a"), 1, 0x7777, msg::kStartPasswordTooShort},
        {"nothing", {kEnter}, 1, 0x7777, msg::kStartPasswordTooShort},
        // Blanks, punctuation below "0" and characters above "z" are passed
        // over.
        {"blanks and punctuation", entered(" a!/#b~{"), 0, 0x092D, 0},
        {"Home starts again", typed("xyz") + std::vector<plat::InputEvent>{kHome} + entered("ab"), 0, 0x092D, 0},
        {"Backspace", typed("abc") + std::vector<plat::InputEvent>{kBackspace, kEnter}, 0, 0x092D, 0},
        {"Left", typed("abc") + std::vector<plat::InputEvent>{kLeft, kEnter}, 0, 0x092D, 0},
        {"Del", typed("abc") + std::vector<plat::InputEvent>{kDel, kEnter}, 0, 0x092D, 0},
        {"Backspace on nothing", std::vector<plat::InputEvent>{kBackspace} + entered("ab"), 0, 0x092D, 0},
        {"Esc", typed("ab") + std::vector<plat::InputEvent>{kEsc}, 1, 0x7777, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_buffersSeen.clear();
        const Outcome o = run(c.keys);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.entered, c.result == 0 ? 1 : 0);
        EXPECT_EQ(o.value, c.value);
        EXPECT_EQ(o.message, c.message);
        // Every way out leaves the buffer empty and closes the windows.
        ASSERT_EQ(g_buffersSeen.size(), 1u);
        EXPECT_EQ(g_buffersSeen[0].size(), kStartupPasswordBufferBytes);
        EXPECT_TRUE(allEmpty(g_buffersSeen[0]));
        EXPECT_EQ(screen().find("Start-up password"), std::string::npos) << screen();
    }
}

TEST_F(StartPassword, AStandardProgramIsNotAskedAndSetsNothing) {
    setKind(testing_support::kSt);
    const Outcome o = run({});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.entered, 0);
    EXPECT_EQ(o.value, 0x7777);
    EXPECT_TRUE(waitScreens.empty());
}

// ---------------------------------------------------------------------------
// The value
// ---------------------------------------------------------------------------

TEST_F(StartPassword, CaseCountsOnlyInTheLastCharacter) {
    struct Case {
        const char* typedText;
        uint16_t value;
    };
    const Case cases[] = {
        {"ab", 0x092D},       {"Ab", 0x092D},   {"aB", 0x09ED},   {"start123", 0x25EF},
        {"START123", 0x25EF}, {"pass", 0x45D6}, {"PASS", 0x46D6}, {"PASs", 0x45D6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedText);
        const Outcome o = run(entered(c.typedText));
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.value, c.value);
    }
}

TEST_F(StartPassword, TheValueOfABufferFoldsEveryCharacterIn) {
    auto value = [](const std::string& text) {
        uint8_t buffer[kStartupPasswordBufferBytes] = {};
        buffer[0] = static_cast<uint8_t>(text.size());
        std::memcpy(buffer + 1, text.data(), text.size());
        return hashStartupPassword(buffer);
    };
    EXPECT_EQ(value("ab"), 0x092D);
    EXPECT_EQ(value("aB"), 0x09ED);
    EXPECT_EQ(value("start123"), 0x25EF);
    EXPECT_EQ(value("pass"), 0x45D6);
    EXPECT_EQ(value("pasS"), 0x46D6);
    // Each of eight characters changes the value: none is shifted out.
    const std::string base = "abcdefgh";
    for (size_t i = 0; i < base.size(); ++i) {
        std::string other = base;
        other[i] = 'x';
        EXPECT_NE(value(other), value(base)) << i;
    }
}

// ---------------------------------------------------------------------------
// Screens
// ---------------------------------------------------------------------------

TEST_F(StartPassword, TheOnlineStartShowsTheWarningBehindTheEntry) {
    std::vector<uint16_t> helps;
    std::string first;
    feedKeys(entered("start123"), [&](int) {
        helps.push_back(g_currentHelpNumber);
        if (first.empty()) first = screen();
    });
    g_currentHelpNumber = 1234;
    uint16_t entered = 0;
    uint16_t value = 0;
    EXPECT_EQ(startupPasswordDialog(entered, value, 5), 0);
    EXPECT_EQ(value, 0x25EF);
    EXPECT_EQ(g_currentHelpNumber, 1234);
    EXPECT_EQ(helps, std::vector<uint16_t>(helps.size(), help::kStartPasswordOnline));

    // The warning window at (2, 2), 70 x 20 with its frame: the title and
    // its underline from column 26 in rows 4 and 5, the seven lines from
    // row 7, all from column (71 - 54) / 2 = 8 of the window.
    EXPECT_EQ(screenRow(first, 6).substr(28, 17), "Start-up password") << first;
    EXPECT_EQ(screenRow(first, 7).substr(28, 17), "-----------------") << first;
    const char* lines[] = {"WARNING! ",
                           "Ensure that start-up cannot create a risk",
                           "to man or machine.",
                           "      ",
                           "Only give the start-up password to those with",
                           "thorough knowledge of the accident prevention measures",
                           "to be taken on start-up."};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(screenRow(first, 9 + i).substr(10, std::strlen(lines[i])), lines[i]) << i << "\n" << first;
    // The entry window in front: 23 x 3 at column 25, row 17, the title
    // from column 3 and the mask from column 7.
    EXPECT_EQ(screenRow(first, 17).substr(28, 17), "Start-up password") << first;
    EXPECT_EQ(screenRow(first, 18).substr(32, 8), "________") << first;
    EXPECT_EQ(screenRow(first, 21).find("WARNING"), std::string::npos) << first;
    // The warning stays until the dialog ends; the echo is stars only.
    const std::string& last = waitScreens.back();
    EXPECT_EQ(screenRow(last, 9).substr(10, 8), "WARNING!") << last;
    EXPECT_EQ(screenRow(last, 18).substr(32, 8), "********") << last;
    for (const std::string& s : waitScreens) EXPECT_EQ(s.find("tart1"), std::string::npos) << s;
    EXPECT_EQ(screen().find("WARNING"), std::string::npos) << screen();
}

TEST_F(StartPassword, TheConfiguratorAsksWithoutWarning) {
    std::vector<uint16_t> helps;
    feedKeys(entered("ab"), [&](int) { helps.push_back(g_currentHelpNumber); });
    uint16_t entered = 0;
    uint16_t value = 0;
    EXPECT_EQ(startupPasswordDialog(entered, value, 4), 0);
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_EQ(waitScreens[0].find("WARNING"), std::string::npos) << waitScreens[0];
    EXPECT_EQ(screenRow(waitScreens[0], 17).substr(28, 17), "Start-up password") << waitScreens[0];
    EXPECT_EQ(helps, std::vector<uint16_t>(helps.size(), help::kStartPassword));
}

// ---------------------------------------------------------------------------
// In the configurator
// ---------------------------------------------------------------------------

class PasswordInTheSession : public testing_support::ConfigProjectFixture {
protected:
    // Word 15 of the project's DB002: the data words follow the 32-byte
    // file header, the 36-byte block header and 4U format bytes (U the
    // high byte of block header word 2).
    uint16_t storedValue() const {
        const std::string file = readProjectFile("DB002.BIN");
        const size_t units = static_cast<uint8_t>(file.at(37));
        const size_t at = 68 + 4 * units + 2 * 15;
        return static_cast<uint16_t>(static_cast<uint8_t>(file.at(at)) | static_cast<uint8_t>(file.at(at + 1)) << 8);
    }
};

// "ZLK start-up password" is item "r" of the page menu; leaving writes
// DB002 after Y.
TEST_F(PasswordInTheSession, TheLastPasswordTakenIsStoredAndACancelledEntryKeepsIt) {
    const plat::InputEvent item = keyEvent('r');
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> keys;
        uint16_t stored;
    };
    const Case cases[] = {
        {"entered", std::vector<plat::InputEvent>{item} + entered("start123"), 0x25EF},
        {"entered, then Esc in the dialog",
         std::vector<plat::InputEvent>{item} + entered("start123") + std::vector<plat::InputEvent>{item, kEsc},
         0x25EF},
        {"entered, then too short",
         std::vector<plat::InputEvent>{item} + entered("start123") + std::vector<plat::InputEvent>{item} + entered("a"),
         0x25EF},
        {"entered twice", std::vector<plat::InputEvent>{item} + entered("start123") +
                              std::vector<plat::InputEvent>{item} + entered("pass"),
         0x45D6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareProject(20, 0xFFFF);
        feedKeys(c.keys + std::vector<plat::InputEvent>{kEsc, kYes, kEnter});
        words.word[0] = 24;
        EXPECT_EQ(konfig(session(), words), 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(storedValue(), c.stored);
    }
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST_F(StartPassword, EveryMessageAndHelpNumberHasItsText) {
    for (uint16_t number : msg::kBasicDataMessages) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
    const std::string help = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEHKX.TXT");
    for (uint16_t number : help::kBasicDataHelp)
        EXPECT_NE(help.find("\n@" + std::to_string(number) + " "), std::string::npos)
            << "JEHKX.TXT has no help text " << number;
}

}  // namespace
