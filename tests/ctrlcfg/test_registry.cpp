// The hardware registry on the configurator's page fixture: a module chosen
// through the chooser and stored, a module removed with its test-pulse
// position in one undoable step, the question before the test-pulse and
// fieldbus modules change, the fixed slots of a compact type, and the ways
// out of a configuration without a module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF8 = keyEvent(0, 66);
const plat::InputEvent kDel = nav(83);
const Keys kAnswerY = {kYes, kEnter};
const Keys kAnswerN = {kNo, kEnter};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Registry : public testing_support::ConfigSessionFixture {
protected:
    void SetUp() override {
        ConfigSessionFixture::SetUp();
        plat::clearCallTrace();
    }
    void TearDown() override {
        g_configSession = {};
        ConfigSessionFixture::TearDown();
    }

    // The project prepared as the session prepares it, the registry chosen
    // from the page menu.
    void project(const testing_support::ConfigDb& db) {
        g_configSession = {};
        g_configSession.prepResult = prepare(db);
        g_configSession.keyWord = kKeyMenuChoice;
        g_configFlags = 0;
        g_configSlot = 0;
        emptyUndoJournal();
    }
    // Runs the registry with the keys; at each wait the message shown, the
    // help and the module codes and test-pulse position of slot 0.
    void run(Keys keys) {
        waits.clear();
        clearMessageLines();
        feedKeys(std::move(keys), [&](int) {
            waits.push_back({lastMessageNumber(), g_currentHelpNumber, pageWord(pagestate::kModuleCodes),
                             pageWord(pagestate::kPulsePosition), screen()});
        });
        hardwareRegistryLoop();
        EXPECT_TRUE(allKeysTaken());
    }
    std::vector<uint16_t> messagesAsked() const {
        std::vector<uint16_t> asked;
        for (const Wait& w : waits)
            if (w.message != 0 && (asked.empty() || asked.back() != w.message)) asked.push_back(w.message);
        return asked;
    }

    struct Wait {
        uint16_t message;
        uint16_t help;
        uint16_t slot0;
        uint16_t pulsePosition;
        std::string screen;
    };
    std::vector<Wait> waits;
};

TEST_F(Registry, EnterChoosesAModuleAmongTheAllowedOnesAndStoresIt) {
    project(testing_support::modularConfigDb());
    // Slot 4 is empty: the chooser starts on the first module; Down, Enter
    // takes the second; Esc leaves the registry.
    run({kDown, kDown, kDown, kDown, kEnter, kDown, kEnter, kEsc});
    const Wait& chooser = waits.at(5);
    EXPECT_EQ(chooser.help, help::kModuleChooser);
    EXPECT_TRUE(contains(chooser.screen, "Digital input 16 x 24 V")) << chooser.screen;
    EXPECT_FALSE(contains(chooser.screen, "Periphery module")) << chooser.screen;  // not for type 10
    EXPECT_EQ(pageWord(pagestate::kModuleCodes + 4), moduleCodeForId(2, 1));
    EXPECT_TRUE(contains(waits.back().screen, "Digital input 32 x 24 V, pulsed")) << waits.back().screen;
    const auto& calls = plat::callTrace();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "recheckPulseOutputPairs 1"), calls.end());
    EXPECT_EQ(g_configSession.keyWord, kKeyLeavePage);
}

TEST_F(Registry, RemovingTheTestPulseModuleClearsItsPositionInOneUndoableStep) {
    project(testing_support::modularConfigDb());
    const uint16_t tp8 = pageWord(pagestate::kModuleCodes);
    const uint16_t position = pageWord(pagestate::kPulsePosition);
    ASSERT_EQ(position / 2, 0);
    // F8, Y to 54: removed; F3 takes back both.
    run(Keys{kF8} + kAnswerY + Keys{kF3, kEsc});
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_EQ(waits[3].slot0, 0);
    EXPECT_EQ(waits[3].pulsePosition, 0xFFFF);
    EXPECT_EQ(waits[4].slot0, tp8);
    EXPECT_EQ(waits[4].pulsePosition, position);
}

TEST_F(Registry, TheTestPulseAndFieldbusModulesChangeOnlyAfterYesTo54) {
    const uint16_t tp8Code = 11;  // catalogue entry 3
    struct Case {
        const char* name;
        Keys keys;
        bool removed;
    };
    const Case cases[] = {
        {"F8, no", Keys{kF8} + kAnswerN + Keys{kEsc}, false},
        {"Del, Esc", Keys{kDel, kEsc, kEsc}, false},
        // Enter, no: the chooser does not open.
        {"Enter, no", Keys{kEnter} + kAnswerN + Keys{kEsc}, false},
        {"Del, yes", Keys{kDel} + kAnswerY + Keys{kEsc}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project(testing_support::modularConfigDb());
        ASSERT_EQ(pageWord(pagestate::kModuleCodes), tp8Code);
        run(c.keys);
        EXPECT_EQ(waits.at(1).message, msg::kChangeModuleQuestion);
        EXPECT_EQ(waits.at(1).help, help::kChangeModule);
        EXPECT_EQ(pageWord(pagestate::kModuleCodes), c.removed ? 0 : tp8Code);
        EXPECT_EQ(waits.back().help, help::kHardwareRegistry);
    }
}

TEST_F(Registry, TheSlotsOfACompactTypeAreFixed) {
    project(testing_support::compactConfigDb());
    const uint16_t slot0 = pageWord(pagestate::kModuleCodes);
    ASSERT_NE(slot0, 0);
    run({kF8, kEsc});
    EXPECT_EQ(waits.at(1).message, msg::kFixedModules);
    EXPECT_EQ(pageWord(pagestate::kModuleCodes), slot0);
}

TEST_F(Registry, LeavingWithoutAModuleAsks168Then160Then164) {
    testing_support::ConfigDb empty;
    empty.controllerType = testing_support::kTypeModularBus;
    empty.optionBits = 0xFFFF;
    struct Case {
        const char* name;
        Keys keys;
        std::vector<uint16_t> asked;
        uint16_t leaveState;
        uint16_t flags;  // of kFlagFormatBit, kFlagToTypePage and kFlagAbandoned
    };
    const Case cases[] = {
        {"no to all three stays; then yes to 168",
         Keys{kEsc} + kAnswerN + kAnswerN + kAnswerN + Keys{kEsc} + kAnswerY,
         {msg::kLeaveWithoutModuleQuestion, msg::kGoToTypePageQuestion, msg::kAbandonQuestion,
          msg::kLeaveWithoutModuleQuestion},
         4, kFlagFormatBit},
        {"yes to 160 goes to the type page", Keys{kEsc} + kAnswerN + kAnswerY + kAnswerN,
         {msg::kLeaveWithoutModuleQuestion, msg::kGoToTypePageQuestion, msg::kAbandonQuestion}, 5, kFlagToTypePage},
        {"yes to 164 abandons", Keys{kEsc} + kAnswerN + kAnswerN + kAnswerY,
         {msg::kLeaveWithoutModuleQuestion, msg::kGoToTypePageQuestion, msg::kAbandonQuestion}, 0, kFlagAbandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project(empty);
        // As the session enters it: preset, with message 686 pending.
        g_configSession.keyWord = kKeyOpenPage;
        g_configSession.message = msg::kNoModuleConfigured;
        run(c.keys);
        EXPECT_EQ(messagesAsked(), c.asked);
        EXPECT_EQ(g_configSession.leaveState, c.leaveState);
        EXPECT_EQ(g_configFlags & (kFlagFormatBit | kFlagToTypePage | kFlagAbandoned), c.flags);
        EXPECT_EQ((area_.params.configMarks & 0x0010) != 0, c.flags == kFlagFormatBit);
        if (c.flags == kFlagToTypePage) {
            EXPECT_EQ(g_configSession.request, kRequestType);
        }
    }
}

}  // namespace
