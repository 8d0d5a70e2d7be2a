// The controller type page and the module chooser on the configurator's
// page fixture: the lists and their lines, the option rows, the field
// order, leaving with and without changes, the DB numbers with their
// checks and the question about an existing block, the chooser's modules
// and its refusal on a type with preset modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogues.h"
#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "terminalkeys.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::screenRow;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF2 = keyEvent(0, 60);
const plat::InputEvent kShiftTab = testing_support::terminalKey(testing_support::terminal::kShiftTab);
// A question is answered with its letter and Enter.
const Keys kAnswerY = {kYes, kEnter};
const Keys kAnswerN = {kNo, kEnter};

constexpr uint16_t kTypePage = 0x4000;
constexpr uint16_t kNothingTaken = 0x7F6F;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Type 10 with two variants, 11 and 12; type 20 with the fieldbus and its
// variant 21; type 30 without options.
const char* const kTwoVariants =
    "/* Controller types with two variants, code page 850 ====*/\r\n"
    "@10 ;ZLK-M300;Modular controller with selective shutdown\r\n"
    " ;B:1-12,14-19\r\n ;F:G\r\n"
    "@11 ;M300 basic;Basic variant\r\n ;V:10\r\n ;B:1-9\r\n ;F:G\r\n"
    "@12 ;M300 large;Large variant\r\n ;V:10\r\n ;B:1-19\r\n ;F:G\r\n"
    "@20 ;ZLK-M500;Modular controller with Keyralink fieldbus\r\n ;B:1-20\r\n ;F:F01\r\n"
    "@21 ;M500 small;Small variant\r\n ;V:20\r\n ;B:1-10,20\r\n ;F:F0\r\n"
    "@30 ;ZLK-C100;Compact controller\r\n ;B:40-42\r\n ;S:0=40,1=41+42\r\n ;F:BS\r\n"
    "/* end of catalogue */\r\n";

class TypePage : public testing_support::ConfigSessionFixture {
protected:
    void SetUp() override {
        ConfigSessionFixture::SetUp();
        g_configSession = {};
        plat::clearCallTrace();
    }
    void TearDown() override {
        g_configSession = {};
        ConfigSessionFixture::TearDown();
    }

    // The project of the type with the options and DB numbers as given,
    // prepared as a session prepares it.
    void project(uint16_t type, uint16_t optionBits, uint8_t shutdownDb = 20, uint8_t busDb = 30) {
        testing_support::ConfigDb db;
        db.controllerType = type;
        db.optionBits = optionBits;
        db.parameterBytes[0] = shutdownDb;
        db.parameterBytes[1] = busDb;
        db.identPairs[0] = testing_support::kModuleDi16;
        prepare(db);
        area_.params.optionBits = optionBits;
        area_.params.shutdownDb = shutdownDb;
        area_.params.busDb = busDb;
        g_configFlags = 0;
    }
    void useTwoVariants() {
        dir.write("JEVKF.IND", testing_support::compiledCatalogue("JEVKF.TXT", kTwoVariants));
        ASSERT_EQ(loadConfigCatalogues(area_), 1);
    }
    // The entry code of a type number in the loaded catalogue.
    uint16_t entryOf(uint16_t type) const {
        ControllerParameters p;
        return fillControllerTypeRecord(type, g_hwCatalogue2, g_hwCatalogue2Size, p) ? p.typeEntry : 0;
    }

    // Runs the page with the keys, keeping the message shown at each wait.
    uint16_t run(uint16_t argument, Keys keys) {
        messages.clear();
        helps.clear();
        clearMessageLines();
        feedKeys(std::move(keys), [&](int) {
            messages.push_back(lastMessageNumber());
            helps.push_back(g_currentHelpNumber);
        });
        const uint16_t result = editShutdownAndBusDb(argument);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    bool asked(uint16_t message) const { return std::count(messages.begin(), messages.end(), message) > 0; }

    std::vector<uint16_t> messages;
    std::vector<uint16_t> helps;
};

// ---------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------

TEST_F(TypePage, LeavingAsksOnlyAfterAChangeAndTakesTheChosenEntry) {
    useTwoVariants();
    struct Case {
        const char* name;
        uint16_t storedType;
        Keys keys;
        bool asks163;
        uint16_t takenType;  // 0: nothing taken
    };
    const Case cases[] = {
        {"no change", 11, {kEsc}, false, 11},
        {"only the variant changed", 11, Keys{kTab, kDown, kEsc} + kAnswerY, true, 12},
        {"the variant changed, not taken", 11, Keys{kTab, kDown, kEsc} + kAnswerN, true, 0},
        {"another type, its last variant", 11, Keys{kDown, kEsc} + kAnswerY, true, 21},
        {"back to the type list with Shift+Tab, another type", 11, Keys{kTab, kShiftTab, kDown, kEsc} + kAnswerY, true,
         21},
        {"a type without variants", 30, {kEsc}, false, 30},
        // A stored base type whose family has variants opens on its first
        // variant: taking that is a change and is asked.
        {"a base type that has variants", 10, Keys{kEsc} + kAnswerY, true, 11},
        {"a base type that has variants, not taken", 10, Keys{kEsc} + kAnswerN, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project(c.storedType, c.storedType == 30 ? 0xFFFF : c.storedType >= 20 ? 0xFFFD : 0xFFFE);
        const ControllerParameters before = area_.params;
        const uint16_t result = run(kTypePage, c.keys);
        EXPECT_EQ(asked(msg::kTakeTypeQuestion), c.asks163);
        if (c.takenType == 0) {
            EXPECT_EQ(result, kNothingTaken);
            EXPECT_EQ(area_.params.controllerType, before.controllerType);
            EXPECT_EQ(area_.params.typeEntry, before.typeEntry);
            EXPECT_EQ(g_configFlags & kFlagTypeChanged, 0);
            continue;
        }
        EXPECT_EQ(result, entryOf(c.takenType));
        EXPECT_EQ(area_.params.controllerType, c.takenType);
        EXPECT_EQ(area_.params.typeEntry, entryOf(c.takenType));
        EXPECT_NE(g_configFlags & kFlagTypeChanged, 0);
    }
}

TEST_F(TypePage, ATypeWithoutOptionsShowsNoOptionRowsAndTakesBothOptionBits) {
    // Type 30 stored with both options on, as a damaged settings file may
    // hold them: nothing else changes, so leaving asks nothing.
    project(30, 0xFFFC);
    const uint16_t result = run(kTypePage, {kTab, kTab, kF2, kEnter, kEsc});
    EXPECT_EQ(result, entryOf(30));
    // Tab stays on the type list (F2 works there only).
    EXPECT_EQ(std::count(helps.begin(), helps.end(), help::kTypeLists), 4);
    EXPECT_EQ(std::count(plat::callTrace().begin(), plat::callTrace().end(), "showPointInfo"), 1);
    for (const std::string& s : waitScreens) EXPECT_FALSE(contains(s, "[Y,N]")) << s;
    EXPECT_EQ(area_.params.optionBits & 3, 3);
}

TEST_F(TypePage, TheOptionRowsStandWhereTheirLayoutPutsThem) {
    // A stored selective-shutdown DB of 255 (none) is shown as 010.
    project(11, 0xFFFE, 255);
    // Type list (10), variant list (11), [Y,N], DB number.
    run(kTypePage, Keys{kTab, kTab, kTab, kEsc} + kAnswerN);
    ASSERT_GE(waitScreens.size(), 4u);
    const std::string& s = waitScreens[0];
    // Rows: type head 3, its rule 4, types 5-7, end 8; variant head 9,
    // the two variants 10 and 11, end 12, an empty row 13; the options at 14
    // and 15.
    EXPECT_TRUE(contains(screenRow(s, 3), "Controller type")) << s;
    EXPECT_TRUE(contains(screenRow(s, 9), "Variant")) << s;
    // Labels at column 5, the value 8 columns behind the longer one, the
    // separator 3 before the value, the range 8 behind it.
    const std::string label = std::string(4, ' ') + "Selective Shutdown";
    const std::string dbLabel = std::string(4, ' ') + "Selective Shutdown - DB";
    EXPECT_EQ(screenRow(s, 14).substr(1, 49), label + std::string(10, ' ') + " : yes" + std::string(5, ' ') + " [Y,N]")
        << s;
    EXPECT_EQ(screenRow(s, 15).substr(1, 52), dbLabel + std::string(5, ' ') + " : 010" + std::string(5, ' ') + " [10-255]")
        << s;
    // The soft keys of the type page: F1, F2, F7 and F10.
    EXPECT_TRUE(contains(screenRow(s, 24), "2Info")) << s;
    EXPECT_TRUE(contains(screenRow(s, 24), "7Cursor")) << s;
    EXPECT_TRUE(contains(screenRow(s, 24), "10cont.")) << s;
    // The help follows the field.
    EXPECT_EQ(helps[0], help::kTypeLists);
    EXPECT_EQ(helps[1], help::kTypeLists);
    EXPECT_EQ(helps[2], help::kShutdownOption);
    EXPECT_EQ(helps[3], help::kShutdownDb);

    // The fieldbus pair: its labels are shorter.
    project(21, 0xFFFD);
    run(kTypePage, {kEsc});
    const std::string& bus = waitScreens[0];
    const std::string busLabel = std::string(4, ' ') + "Keyralink";
    const std::string busDbLabel = std::string(4, ' ') + "Keyralink - DB";
    EXPECT_EQ(screenRow(bus, 13).substr(1, 39), busLabel + std::string(10, ' ') + " : yes" + std::string(5, ' ') + "[Y,N]")
        << bus;
    EXPECT_EQ(screenRow(bus, 14).substr(1, 42),
              busDbLabel + std::string(5, ' ') + " : 030" + std::string(5, ' ') + "[10-250]")
        << bus;
}

TEST_F(TypePage, YesAndNoSwitchTheOptionAndItsDbRow) {
    project(11, 0xFFFE);
    // N switches the selective shutdown off: its DB row goes, Tab goes
    // from the option back to the type list.
    run(kTypePage, Keys{kTab, kTab, kNo, kTab, kTab, kEsc} + kAnswerY);
    ASSERT_GE(waitScreens.size(), 5u);
    EXPECT_TRUE(contains(waitScreens[3], "Selective Shutdown")) << waitScreens[3];
    EXPECT_FALSE(contains(waitScreens[3], "Selective Shutdown - DB")) << waitScreens[3];
    EXPECT_EQ(helps[4], help::kTypeLists);
    EXPECT_EQ(area_.params.optionBits & kParamsNoShutdownDb, kParamsNoShutdownDb);

    project(11, 0xFFFF);
    run(kTypePage, Keys{kTab, kTab, kYes, kEsc} + kAnswerY);
    EXPECT_EQ(area_.params.optionBits & 3, 2);
    EXPECT_EQ(area_.params.shutdownDb, 20);
}

// ---------------------------------------------------------------------------
// DB numbers
// ---------------------------------------------------------------------------

TEST_F(TypePage, ANumberOfAnExistingBlockIsTakenOnlyAfter165) {
    writeProjectFile(testing_support::dbFileName(30), "block");
    struct Case {
        const char* name;
        Keys answer;
        uint8_t shutdownDb;
    };
    const Case cases[] = {
        {"no discards the number", kAnswerN + Keys{kEsc}, 20},
        {"Esc discards it too", {kEsc, kEsc}, 20},
        {"yes keeps it", kAnswerY + Keys{kEsc} + kAnswerY, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project(11, 0xFFFE);
        const Keys keys = Keys{kTab, kTab, kTab} + testing_support::keys::entered("30") + c.answer;
        run(kTypePage, keys);
        EXPECT_TRUE(asked(msg::kBlockExistsQuestion));
        EXPECT_EQ(area_.params.shutdownDb, c.shutdownDb);
    }
    // A number without a block file is taken as it is; 0 never (the field
    // refuses it, Esc gives up the entry).
    project(11, 0xFFFE);
    run(kTypePage, Keys{kTab, kTab, kTab} + testing_support::keys::entered("40") + Keys{kEsc} + kAnswerY);
    EXPECT_FALSE(asked(msg::kBlockExistsQuestion));
    EXPECT_EQ(area_.params.shutdownDb, 40);
    project(11, 0xFFFE);
    run(kTypePage, Keys{kTab, kTab, kTab} + testing_support::keys::entered("0") + Keys{kEsc, kEsc});
    EXPECT_EQ(area_.params.shutdownDb, 20);
}

TEST_F(TypePage, ASelectiveShutdownDbOf255IsRefusedOnLeavingWith169) {
    project(11, 0xFFFE);
    // 255 passes the field; leaving refuses it and the number entry opens
    // at once over the number; a new one is then taken.
    const Keys keys = Keys{kTab, kTab, kTab} + testing_support::keys::entered("255") +
                      Keys{kEsc} + testing_support::keys::entered("025") + Keys{kEsc} + kAnswerY;
    const uint16_t result = run(kTypePage, keys);
    EXPECT_TRUE(asked(msg::kDbNumberOutOfRange));
    EXPECT_EQ(result, entryOf(11));
    EXPECT_EQ(area_.params.shutdownDb, 25);
}

// A number typed, then a main-menu hotkey and no to dropping the session:
// the hotkey stays pending, and the page is left as with Esc, its values
// taken after question 163.  A number the leaving refuses (255) is
// reported and can be corrected once at its field; given up there, the
// page is left without taking anything, reading no more keys.
TEST_F(TypePage, AHotkeyKeepingTheSessionLeavesThePageWithItsValues) {
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(kKeyAltP));
    const Keys toField = {kTab, kTab, kTab};
    const Keys keepSession = {kAltP, kNo, kEnter};
    struct Case {
        const char* name;
        bool pending;  // the hotkey pending when the page opens
        Keys keys;
        bool refused;  // message 169
        bool taken;
        uint8_t shutdownDb;
    };
    const Case cases[] = {
        {"a number in range", false, toField + typed("42") + keepSession + kAnswerY, false, true, 42},
        {"refused, corrected", false, toField + typed("255") + keepSession + entered("042") + kAnswerY, true, true,
         42},
        {"refused, given up", false, toField + typed("255") + keepSession + Keys{kEsc}, true, false, 20},
        {"no change", true, {}, false, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project(11, 0xFFFE);
        g_configResult = c.pending ? hotkey : 0;
        run(kTypePage, c.keys);
        EXPECT_EQ(g_configResult, hotkey);
        EXPECT_EQ(g_configFlags & kFlagAbandoned, 0);
        EXPECT_EQ(asked(msg::kDbNumberOutOfRange), c.refused);
        EXPECT_EQ((g_configFlags & kFlagTypeChanged) != 0, c.taken);
        EXPECT_EQ(area_.params.shutdownDb, c.shutdownDb);
    }
    g_configResult = 0;
}

TEST_F(TypePage, TheFieldbusDbTakesTenToTwoHundredFifty) {
    struct Case {
        const char* number;
        uint8_t busDb;
    };
    // A number outside the range is refused while it is typed; Esc then
    // gives up the entry.
    const Case cases[] = {{"10", 10}, {"250", 250}, {"9", 30}, {"251", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        project(21, 0xFFFD);
        Keys keys = Keys{kTab, kTab, kTab} + testing_support::keys::entered(c.number);
        if (c.busDb == 30) keys.push_back(kEsc);
        keys = keys + Keys{kEsc};
        if (c.busDb != 30) keys = keys + kAnswerY;
        run(kTypePage, keys);
        EXPECT_EQ(area_.params.busDb, c.busDb);
        EXPECT_EQ(asked(msg::kValueTooLarge) || asked(msg::kValueNotAllowed), c.busDb == 30);
    }
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

TEST_F(TypePage, ListLinesShowTheCatalogueNamesAndF2ShowsThePointInformation) {
    project(21, 0xFFFD);
    // Enter closes each information window.
    run(kTypePage, {kF2, kEnter, kTab, kF2, kEnter, kTab, kF2, kEsc});
    const std::string& s = waitScreens.at(0);
    for (uint16_t type : {10, 20, 30}) {
        ControllerParameters p;
        ASSERT_NE(fillControllerTypeRecord(type, g_hwCatalogue2, g_hwCatalogue2Size, p) & kTypeNameSet, 0);
        EXPECT_TRUE(contains(s, p.typeName)) << p.typeName << "\n" << s;
    }
    EXPECT_TRUE(contains(s, "M500 small")) << s;
    // F2 on the type and variant lists, not on an option field.
    const auto& calls = plat::callTrace();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showPointInfo"), 2);
    // The information window's cursors: the type and the variant.
    EXPECT_EQ(g_pageCursors[14], entryOf(20));
    EXPECT_EQ(g_pageCursors[15], entryOf(21));
}

TEST_F(TypePage, AnAbandonedSessionEndsThePageAtOnce) {
    project(11, 0xFFFE);
    const ControllerParameters before = area_.params;
    g_configFlags |= kFlagAbandoned;
    EXPECT_EQ(run(kTypePage, {}), kNothingTaken);
    EXPECT_TRUE(waitScreens.empty());
    // A main-menu hotkey confirmed on the page abandons the session.
    g_configFlags = 0;
    EXPECT_EQ(run(kTypePage, Keys{kTab, kAltP} + kAnswerY), kNothingTaken);
    EXPECT_NE(g_configFlags & kFlagAbandoned, 0);
    EXPECT_EQ(area_.params.controllerType, before.controllerType);
    EXPECT_EQ(area_.params.optionBits, before.optionBits);
}

TEST_F(TypePage, WithoutAnyTypeToOfferLeavingEndsTheSession) {
    project(11, 0xFFFE);
    const ControllerParameters before = area_.params;
    dir.write("JEVKF.IND", "not a catalogue");
    loadConfigCatalogues(area_);
    ASSERT_EQ(g_hwCatalogue2, nullptr);
    EXPECT_EQ(run(kTypePage, {kTab, kEsc}), kNothingTaken);
    EXPECT_NE(g_configFlags & kFlagAbandoned, 0);
    EXPECT_EQ(area_.params.controllerType, before.controllerType);
}

// ---------------------------------------------------------------------------
// The module chooser
// ---------------------------------------------------------------------------

TEST_F(TypePage, TheChooserOffersTheAllowedModulesAndGivesTheChosenOne) {
    project(10, 0xFFFE);
    prepareConfigData(0x40);  // the hidden flags of the type
    const uint16_t di16 = moduleCodeForId(1, 1);
    const uint16_t di32p = moduleCodeForId(2, 1);
    EXPECT_EQ(run(di16, {kDown, kEnter}), di32p);
    const std::string& s = waitScreens.at(0);
    EXPECT_TRUE(contains(s, "Test pulse module 8")) << s;
    EXPECT_FALSE(contains(s, "Periphery module")) << s;  // module 13: not for type 10
    EXPECT_FALSE(contains(s, "Keyralink interface")) << s;
    EXPECT_EQ(helps.at(0), help::kModuleChooser);
    // The soft keys of the chooser: F1 and F10 only.
    EXPECT_FALSE(contains(screenRow(s, 24), "2Info")) << s;
    EXPECT_TRUE(contains(screenRow(s, 24), "10cont.")) << s;
    EXPECT_EQ(run(di16, {kEsc}), kNothingTaken);
}

// With the shipped catalogues a user reaches the analog modules, and with
// them the XW channels: M300's variant "M300 analog", taken on the type
// page, lets the chooser offer them.
TEST_F(TypePage, AShippedVariantOffersTheAnalogModules) {
    const std::string analog = "Analog module 4 in / 2 out";
    project(11, 0xFFFE);
    prepareConfigData(0x40);
    const uint16_t di16 = moduleCodeForId(1, 1);
    run(di16, {kEsc});
    EXPECT_FALSE(contains(waitScreens.at(0), analog)) << waitScreens.at(0);
    // To the variant list, down to "M300 analog", Esc and Y take it.
    const uint16_t taken = run(kTypePage, Keys{kTab, kDown, kEsc} + kAnswerY);
    EXPECT_EQ(area_.params.controllerType, 12);
    EXPECT_EQ(taken, entryOf(12));
    prepareConfigData(0x40);
    // Down past the DI 16 to the analog module, the eleventh module.
    Keys toAnalog(10, kDown);
    toAnalog.push_back(kEnter);
    EXPECT_EQ(run(di16, toAnalog), moduleCodeForId(11, 1));
    EXPECT_TRUE(contains(waitScreens.at(0), analog)) << waitScreens.at(0);
}

TEST_F(TypePage, TheChooserOfATypeWithPresetModulesRefusesEnterWith158) {
    project(30, 0xFFFF);
    prepareConfigData(0x40);
    EXPECT_EQ(run(moduleCodeForId(40, 1), {kEnter, kEsc}), kNothingTaken);
    EXPECT_TRUE(asked(msg::kFixedModules));
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST_F(TypePage, EveryMessageAndHelpOfThePagesHasItsText) {
    for (uint16_t number : msg::kTypePageMessages) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
    const std::string help = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEHKX.TXT");
    for (uint16_t number : help::kTypePageHelp)
        EXPECT_NE(help.find("\n@" + std::to_string(number) + " "), std::string::npos)
            << "JEHKX.TXT has no help text " << number;
}

}  // namespace
