// The basic data: the check of the six values and of the DB numbers with
// its options, the page "Basic data" on the in-memory console with the
// field editor, its faults, undo, help and leaving, and the session that
// keeps faulty basic data from being left.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::screenRow;

const plat::InputEvent kF3 = keyEvent(0, 61);
plat::InputEvent letter(char c) { return keyEvent(static_cast<uint8_t>(c)); }
constexpr uint16_t kDash = 0xFFFF;
constexpr uint16_t kTypeShutdown = 0x0200;

using Values = std::array<uint16_t, 6>;

class BasicDataCheck : public testing_support::ConfigSessionFixture {
protected:
    void setValues(const Values& v, uint16_t dbNumber = 0) {
        std::copy(v.begin(), v.end(), area_.basicDataValues);
        area_.basicDataValues[12] = dbNumber;
    }
};

// ---------------------------------------------------------------------------
// The check
// ---------------------------------------------------------------------------

TEST_F(BasicDataCheck, EveryRangeAtBothEndsAndTheChecksInOrder) {
    const Values ok = {10, 0, 10, 3, 2, 50};  // S = 20 without selective shutdown
    auto with = [&ok](int word, uint16_t value) {
        Values v = ok;
        v[static_cast<size_t>(word)] = value;
        return v;
    };
    struct Case {
        const char* name;
        Values values;
        uint16_t options;
        uint16_t result;
        uint16_t typeFlags = 0;
        uint16_t dbNumber = 0;
    };
    const Case cases[] = {
        {"all valid", ok, 0x3F, 0},
        {"FS 1", with(0, 1), 0x3F, 0},
        {"FS 100 with ST 0", Values{100, 0, 20, 3, 2, 50}, 0x3F, 0},
        {"FS 101", with(0, 101), 0x3F, 0x10},
        {"FS 0", with(0, 0), 0x3F, 0x20},
        {"ST 1", with(1, 1), 0x3F, 0x31},
        {"ST 3", with(1, 3), 0x3F, 0x31},
        {"ST 4", with(1, 4), 0x3F, 0x31},
        {"ST 5", with(1, 5), 0x3F, 0},
        {"ST 0", with(1, 0), 0x3F, 0},
        {"ST 101", with(1, 101), 0x3F, 0x11},
        {"FS 60 with ST 50, FS asked", Values{60, 50, 20, 3, 2, 50}, 0x8001, 0x50},
        {"FS 60 with ST 50, ST asked", Values{60, 50, 20, 3, 2, 50}, 0x8002, 0x50},
        {"FS 60 with ST 40", Values{60, 40, 20, 3, 2, 50}, 0x3F, 0},
        {"scan time ---", with(2, kDash), 0x3F, 0},
        {"scan time 0", with(2, 0), 0x3F, 0x22},
        {"scan time 1", with(2, 1), 0x3F, 0},
        {"scan time 101", Values{100, 0, 101, 3, 2, 50}, 0x3F, 0x12},
        {"scan time 100 of S 110", Values{100, 0, 100, 3, 2, 50}, 0x3F, 0},
        {"scan time 60 above S 50", Values{40, 0, 60, 3, 2, 50}, 0x3F, 0x62},
        {"scan time 50 of S 50", Values{40, 0, 50, 3, 2, 50}, 0x3F, 0},
        {"scan time 55 of S 55 with shutdown", Values{40, 0, 55, 3, 2, 50}, 0x3F, 0, kTypeShutdown},
        {"scan time 56 above S 55 with shutdown", Values{40, 0, 56, 3, 2, 50}, 0x3F, 0x62, kTypeShutdown},
        {"read attempts 0", with(3, 0), 0x3F, 0x23},
        {"read attempts 1", with(3, 1), 0x3F, 0},
        {"read attempts 50", with(3, 50), 0x3F, 0},
        {"read attempts 51", with(3, 51), 0x3F, 0x13},
        {"test period 0", with(4, 0), 0x3F, 0x24},
        {"test period 1", with(4, 1), 0x3F, 0},
        {"test period 5", with(4, 5), 0x3F, 0},
        {"test period 6", with(4, 6), 0x3F, 0x14},
        {"alarm time 1", with(5, 1), 0x3F, 0x45},
        {"alarm time 2", with(5, 2), 0x3F, 0},
        {"alarm time 100", with(5, 100), 0x3F, 0},
        {"alarm time 101", with(5, 101), 0x3F, 0x15},
        {"alarm time ---", with(5, kDash), 0x3F, 0},
        // The first fault in the order of the checks, and only the asked.
        {"FS 0 and read attempts 0", Values{0, 0, 20, 0, 2, 50}, 0x3F, 0x20},
        {"FS 0 not asked", with(0, 0), 0x3E, 0},
        {"only the scan time", with(0, 0), 0x8003, 0},
        {"single check 0: none", with(0, 0), 0x8000, 0},
        {"no check bit", with(0, 0), 0x4000, 0},
        // The selective-shutdown DB (check bit 7) and the fieldbus DB (8).
        {"shutdown DB 9", ok, 0x8008, 0x28, 0, 9},
        {"shutdown DB 10", ok, 0x8008, 0, 0, 10},
        {"shutdown DB 250", ok, 0x8008, 0, 0, 250},
        {"shutdown DB 251", ok, 0x8008, 0, 0, 251},
        {"shutdown DB 255", ok, 0x8008, 0, 0, 255},
        {"shutdown DB 256", ok, 0x8008, 0x15, 0, 256},
        {"fieldbus DB 9", ok, 0x8009, 0x28, 0, 9},
        {"fieldbus DB 10", ok, 0x8009, 0, 0, 10},
        {"fieldbus DB 250", ok, 0x8009, 0, 0, 250},
        {"fieldbus DB 251", ok, 0x8009, 0x15, 0, 251},
        {"fieldbus DB 255", ok, 0x8009, 0x15, 0, 255},
        {"fieldbus DB 256", ok, 0x8009, 0x15, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area_.params.typeFlags = c.typeFlags;
        setValues(c.values, c.dbNumber);
        EXPECT_EQ(ctrlcfg::checkBasicData(c.options), c.result);
    }
}

TEST_F(BasicDataCheck, ADashMarkBecomesTheUnusedValue) {
    setValues({10, 0, 0x12FF, 3, 2, 0x00FF});
    EXPECT_EQ(ctrlcfg::checkBasicData(0x3F), 0);
    EXPECT_EQ(area_.basicDataValues[2], kDash);
    EXPECT_EQ(area_.basicDataValues[5], kDash);
}

TEST_F(BasicDataCheck, LoadsStoresTheSumsAndStoresTheImageOnlyWhenValid) {
    const Values image = {40, 0, 30, 4, 1, 20};
    std::copy(image.begin(), image.end(), area_.ioPointTable);
    area_.ioPointTable[6] = 0xABCD;  // beyond the six: the option bits
    setValues({1, 1, 1, 1, 1, 1});

    // 0x1000 loads the six words; 0x4000 stores the controller's share, S
    // and min(S, 100).
    EXPECT_EQ(ctrlcfg::checkBasicData(0x503F), 0);
    for (int w = 0; w < 6; ++w) EXPECT_EQ(area_.basicDataValues[w], image[static_cast<size_t>(w)]) << w;
    EXPECT_EQ(area_.basicDataValues[8], 10);
    EXPECT_EQ(area_.basicDataValues[6], 50);
    EXPECT_EQ(area_.basicDataValues[7], 50);

    area_.params.typeFlags = kTypeShutdown;
    setValues({60, 40, 30, 4, 1, 20});
    EXPECT_EQ(ctrlcfg::checkBasicData(0x4000), 0);
    EXPECT_EQ(area_.basicDataValues[8], 15);
    EXPECT_EQ(area_.basicDataValues[6], 115);
    EXPECT_EQ(area_.basicDataValues[7], 100);

    // 0x2000 stores the six only when every asked check passes.
    setValues({60, 50, 30, 4, 1, 20});
    EXPECT_EQ(ctrlcfg::checkBasicData(0x203F), 0x50);
    EXPECT_EQ(area_.ioPointTable[0], 40);
    setValues({60, 40, 30, 4, 1, 20});
    EXPECT_EQ(ctrlcfg::checkBasicData(0x203F), 0);
    for (int w = 0; w < 6; ++w) EXPECT_EQ(area_.ioPointTable[w], area_.basicDataValues[w]) << w;
    EXPECT_EQ(area_.ioPointTable[6], 0xABCD);
}

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

class BasicDataPage : public BasicDataCheck {
protected:
    void SetUp() override {
        BasicDataCheck::SetUp();
        g_configSession = {};
        area_.params.typeFlags = 0;
    }
    void TearDown() override {
        g_configSession = {};
        BasicDataCheck::TearDown();
    }
    void setImage(const Values& v) { std::copy(v.begin(), v.end(), area_.ioPointTable); }
    Values image() const {
        Values v{};
        std::copy(area_.ioPointTable, area_.ioPointTable + 6, v.begin());
        return v;
    }
    // Runs the page from the cursor on the keys; at every wait the message
    // shown since the last wait, the cursor and the help number are kept.
    void runPage(uint16_t cursor, const std::vector<plat::InputEvent>& keys) {
        messages.clear();
        cursors.clear();
        helps.clear();
        values.clear();
        g_configSession.savedCursor = cursor;
        clearMessageLines();
        feedKeys(keys, [this](int) {
            messages.push_back(lastMessageNumber());
            cursors.push_back(g_configSlot);
            helps.push_back(g_currentHelpNumber);
            Values v{};
            std::copy(area_.basicDataValues, area_.basicDataValues + 6, v.begin());
            values.push_back(v);
            clearMessageLines();
        });
        basicDataLoop();
        EXPECT_TRUE(allKeysTaken());
    }
    // The text of a field on a screen.
    std::string fieldOn(const std::string& screen, int field, size_t length) const {
        const FormField& f = g_formFields[field];
        return screenRow(screen, f.row).substr(f.column, length);
    }

    std::vector<uint16_t> messages;
    std::vector<uint16_t> cursors;
    std::vector<uint16_t> helps;
    std::vector<Values> values;
};

TEST_F(BasicDataPage, ADigitOnTheTestPeriodIsTakenAtOnceAndAValueOutOfRangeIsRefused) {
    setImage({50, 50, 30, 2, 1, 5});
    // "3" on the test period; "7" opens the editor with the 7, whose Enter
    // is refused; Esc in the editor, Esc on the page.
    runPage(4, {letter('3'), letter('7'), kEnter, kEsc, kEsc});
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[1][4], 3);  // no editor for the 3
    EXPECT_EQ(fieldOn(waitScreens[1], 4, 1), "3") << waitScreens[1];
    EXPECT_EQ(messages[2], 0);   // the editor waits with the 7
    EXPECT_EQ(messages[3], msg::kValueTooLarge);
    EXPECT_EQ(values[4][4], 3);  // Esc gives the field back its value
    EXPECT_EQ(g_configSession.leaveState, 1);
    EXPECT_EQ(g_configSession.basicIssue, 0);
    EXPECT_EQ(image(), (Values{50, 50, 30, 2, 3, 5}));
}

TEST_F(BasicDataPage, ADashSetsTheMinimumScanTimeUnused) {
    setImage({50, 50, 30, 2, 1, 5});
    runPage(2, {letter('-'), kEsc});
    EXPECT_EQ(fieldOn(waitScreens[1], 2, 3), "---") << waitScreens[1];
    EXPECT_EQ(image()[2], kDash);
}

TEST_F(BasicDataPage, RuntimesAboveOneHundredAreRefusedOnEitherField) {
    setImage({60, 50, 30, 2, 1, 5});
    runPage(0, {
                   letter('6'), letter('0'), kEnter, kEsc,  // FS 60 again: refused
                   kDown,                                   // to ST
                   letter('5'), letter('0'), kEnter, kEsc,  // ST 50 again: refused
                   letter('4'), letter('0'), kEnter,        // ST 40
                   kEsc,
               });
    // The page opens on the fault; each refusal is shown in the editor.
    EXPECT_EQ(messages[0], msg::kRuntimesTooLong);
    EXPECT_EQ(cursors[0], 0);
    EXPECT_EQ(messages[3], msg::kRuntimesTooLong);
    EXPECT_EQ(cursors[5], 1);
    EXPECT_EQ(messages[8], msg::kRuntimesTooLong);
    EXPECT_EQ(g_configSession.basicIssue, 0);
    EXPECT_EQ(image(), (Values{60, 40, 30, 2, 1, 5}));
}

TEST_F(BasicDataPage, F3TakesBackTheChangesOfTheField) {
    setImage({50, 50, 30, 2, 1, 5});
    runPage(3, {letter('9'), kEnter, kF3, kEsc});
    EXPECT_EQ(values[2][3], 9);
    EXPECT_EQ(values[3][3], 2);
    EXPECT_EQ(fieldOn(waitScreens[3], 3, 2), " 2") << waitScreens[3];
    EXPECT_EQ(image()[3], 2);
}

TEST_F(BasicDataPage, TheHelpFollowsTheFieldAndACursorBeyondTheFieldsStartsAtTheFirst) {
    setImage({50, 50, 30, 2, 1, 5});
    g_currentHelpNumber = 1234;
    runPage(6, {kDown, kDown, kDown, kDown, kDown, kDown, kEsc});
    EXPECT_EQ(cursors, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 0}));
    for (size_t i = 0; i < helps.size(); ++i) EXPECT_EQ(helps[i], help::kBasicDataFields + cursors[i]) << i;
    EXPECT_EQ(g_currentHelpNumber, 1234);
}

// A main-menu hotkey left pending by the field editor gives every later
// key read at once: the page is left instead of being read again and again.
TEST_F(BasicDataPage, APendingHotkeyLeavesThePage) {
    setImage({50, 50, 30, 2, 1, 5});
    g_configResult = 0x0500;
    feedKeys({});
    basicDataLoop();
    g_configResult = 0;
    EXPECT_EQ(g_configSession.leaveState, 1);
    EXPECT_TRUE(waitScreens.empty());
}

// ---------------------------------------------------------------------------
// The session
// ---------------------------------------------------------------------------

class BasicDataSession : public testing_support::ConfigProjectFixture {};

TEST_F(BasicDataSession, FaultyBasicDataAreLeftOnlyByDroppingTheSession) {
    testing_support::ConfigDb db;
    db.optionBits = 0xFFFF;
    db.controllerType = 20;
    db.identPairs[0] = testing_support::kModuleDi16;
    db.setWords = {{0, 60}};  // FS 60 with ST 50
    prepareProject(20, 0xFFFF);
    writeDb002(db);
    const std::string before = readProjectFile("DB002.BIN");
    std::vector<uint16_t> messages;
    feedKeys({kEsc, kNo, kEnter, kEsc, kYes, kEnter}, [&](int) {
        messages.push_back(lastMessageNumber());
        clearMessageLines();
    });
    words.word[0] = 24;
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_EQ(waitScreens.size(), 6u);
    // The session opens on the page with the fault; Esc asks 164; "no"
    // shows the page again, with its fault, "yes" drops the session.
    for (size_t wait : {size_t{0}, size_t{3}}) {
        EXPECT_NE(waitScreens[wait].find("Basic data of the controller"), std::string::npos) << waitScreens[wait];
        EXPECT_EQ(messages[wait], msg::kRuntimesTooLong) << wait;
    }
    EXPECT_EQ(messages[1], msg::kAbandonQuestion);
    EXPECT_EQ(messages[4], msg::kAbandonQuestion);
    EXPECT_EQ(readProjectFile("DB002.BIN"), before);
}

}  // namespace
