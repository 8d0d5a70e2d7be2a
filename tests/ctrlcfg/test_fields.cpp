// The configurator's fields, keys and undo journal: the journal over every
// kind of item and its limit, the field cursor, the parser and validator
// of the field editor, the field editor with its digit shortcut and "---",
// the page key reader with its soft keys, the grid cursor and the error
// messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF9 = keyEvent(0, 67);
const plat::InputEvent kF10 = keyEvent(0, 68);

class ConfigFields : public testing_support::ConfigSessionFixture {
protected:
    ConfigWorkArea& area() { return area_; }
    uint16_t& page(int word) { return area_.pageState.word[word]; }
    std::string softKeys() const { return testing_support::screenRow(screen(), g_screenRows - 1); }
};

// ---------------------------------------------------------------------------
// The undo journal
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, EveryItemKindIsChangedAndTakenBack) {
    struct Case {
        uint16_t code;
        std::function<uint16_t()> read;
    };
    auto word = [](const uint8_t* table, int i) { return static_cast<uint16_t>(table[2 * i] | table[2 * i + 1] << 8); };
    const Case cases[] = {
        {0x1000 | 3, [&] { return area().basicDataValues[3]; }},
        {0x1400 | 8, [&] { return page(41 + 8); }},
        {0x2000 | 301, [&] { return uint16_t{area().pulseTable[301]}; }},
        {0x2400, [&] { return page(3); }},
        {0x2800, [&] { return page(2); }},
        {0x3000 | 351, [&] { return uint16_t{area().alarmTable[351]}; }},
        {0x3400, [&] { return page(1); }},
        {0x4000 | 287, [&] { return uint16_t{area().outputPairTable[287]}; }},
        {0x4400, [&] { return g_outputPairSelection; }},
        {0x5000 | 5, [&] { return uint16_t{area().signalGroupTable[5]}; }},
        {0x5400 | 31, [&] { return page(9 + 31); }},
        {0x6000 | 7, [&] { return uint16_t{area().xwChannelTable[7]}; }},
        {0x6400 | 215, [&] { return word(area().xwWordTable, 215); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        emptyUndoJournal();
        g_configPageMode = 0;
        const uint16_t before = c.read();
        setConfigItem(c.code, 0x1234);
        const bool byte = (c.code & 0x0C00) == 0 && (c.code & 0xF000) != 0x1000;
        EXPECT_EQ(c.read(), byte ? 0x34 : 0x1234);
        EXPECT_EQ(g_undoCount, 2);
        undoAllChanges(0);
        EXPECT_EQ(c.read(), before);
        EXPECT_EQ(g_undoCount, 0);
        // Taking back a pair selection redraws the output pairs.
        EXPECT_EQ(g_configPageMode, (c.code & 0xFC00) == 0x4400 ? 0x0004 : 0);
    }
}

TEST_F(ConfigFields, UndoGivesTheValueBeforeTheFirstChangeAndSameValuesAddNothing) {
    area().basicDataValues[0] = 10;
    for (uint16_t v : {20, 20, 30, 40}) setConfigItem(0x1000, v);
    EXPECT_EQ(g_undoCount, 6) << "the second 20 changed nothing";
    // F3 is offered while the journal has entries (option 0x8), and takes
    // them back.
    std::vector<std::string> bars;
    feedKeys({kF3, kEsc}, [&](int) { bars.push_back(softKeys()); });
    EXPECT_EQ(readConfigKey(4, 0), kKeyF3);
    EXPECT_EQ(area().basicDataValues[0], 10);
    EXPECT_EQ(readConfigKey(4, 0), kKeyLeavePage);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NE(bars[0].find("UNDO"), std::string::npos) << bars[0];
    EXPECT_EQ(bars[1].find("UNDO"), std::string::npos) << bars[1];
}

TEST_F(ConfigFields, ASnapshotBringsBackCursorsPositionsAndPulseTable) {
    g_configSlot = 7;
    g_configPageMode = 0x1001;
    g_configMaskSel = 3;
    g_configMaskBase = 32;
    g_configMask = 0xF0;
    page(2) = 4;
    page(3) = 9;
    area().pulseTable[0] = 33;
    area().pulseTable[287] = 0x45;
    area().pulseTable[288] = 0x77;  // behind the points: not in a snapshot
    setConfigItem(0x21FF, 0);
    setConfigItem(0x1000, 99);
    EXPECT_EQ(g_undoCount, kSnapshotWords + 2);
    g_configSlot = g_configPageMode = g_configMaskSel = g_configMaskBase = g_configMask = 0;
    page(2) = page(3) = 0;
    std::memset(area().pulseTable, 1, sizeof area().pulseTable);
    undoAllChanges(0);
    EXPECT_EQ(area().basicDataValues[0], 0);
    EXPECT_EQ(g_configSlot, 7);
    EXPECT_EQ(g_configPageMode, 0x1001);
    EXPECT_EQ(g_configMaskSel, 3);
    EXPECT_EQ(g_configMaskBase, 32);
    EXPECT_EQ(g_configMask, 0xF0);
    EXPECT_EQ(page(2), 4);
    EXPECT_EQ(page(3), 9);
    EXPECT_EQ(area().pulseTable[0], 33);
    EXPECT_EQ(area().pulseTable[287], 0x45);
    EXPECT_EQ(area().pulseTable[288], 1);
}

TEST_F(ConfigFields, AFullJournalStillAppliesEveryChangeAndTakesNoHalfOperationBack) {
    // 1024 changes fill 2048 words; one more entry still fits.
    for (int i = 0; i < 1025; ++i) setConfigItem(0x1000, static_cast<uint16_t>(i + 1));
    ASSERT_EQ(g_undoCount, 2050);
    // Beyond the limit: the change applies, the journal is emptied and off.
    setConfigItem(0x2000 | 5, 0x42);
    setConfigItem(0x1400 | 2, 9);
    EXPECT_EQ(area().pulseTable[5], 0x42);
    EXPECT_EQ(page(41 + 2), 9);
    EXPECT_EQ(g_undoCount, 0);
    undoAllChanges(0);
    EXPECT_EQ(area().pulseTable[5], 0x42) << "nothing of the operation is taken back";
    EXPECT_EQ(page(41 + 2), 9);
    EXPECT_EQ(area().basicDataValues[0], 1025);
    // The page empties the journal (a cursor move): it takes entries again.
    defineField(0, 3, 0, 1, 10, 2);
    defineField(1, 3, 1, 2, 10, 3);
    g_configSlot = 0;
    moveFieldCursor(kKeyDown, 0, 1);
    setConfigItem(0x1000, 7);
    EXPECT_EQ(g_undoCount, 2);
    undoAllChanges(0);
    EXPECT_EQ(area().basicDataValues[0], 1025);
}

// ---------------------------------------------------------------------------
// The field cursor
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, TheFieldCursorWrapsSkipsUnusedFieldsAndEmptiesTheJournal) {
    // Fields 0, 1, 3 and 4 in use; 2 and 5 not.
    for (uint16_t f : {0, 1, 3, 4}) defineField(f, 3, f, 1, 10, static_cast<uint16_t>(2 + f));
    struct Case {
        uint16_t from;
        uint16_t key;
        uint16_t low;
        uint16_t high;
        uint16_t to;
        uint16_t moved;
        bool journalKept;
    };
    const Case cases[] = {
        {0, kKeyUp, 0, 5, 4, 1, false},      // Up on the first: the last in use
        {1, kKeyDown, 0, 5, 3, 1, false},    // 2 is passed over
        {1, kKeyEnter, 0x20, 5, 3, 1, true}, // 0x20 keeps the journal
        {4, kKeyDown, 0, 5, 0, 1, false},    // 5 not in use: round to the first
        {3, kKeyHome, 1, 5, 1, 0, true},     // Home: the first of the range
        {3, kKeyLeft, 0, 5, 3, 0, true},     // not a cursor key
        {0, kKeyDown, 0, 0, 0, 0, true},     // a range of one field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        emptyUndoJournal();
        setConfigItem(0x1000 | 20, static_cast<uint16_t>(area().basicDataValues[20] + 1));
        g_configSlot = c.from;
        EXPECT_EQ(moveFieldCursor(c.key, c.low, c.high), c.moved);
        EXPECT_EQ(g_configSlot, c.to);
        EXPECT_EQ(g_undoCount != 0, c.journalKept);
    }
    clearFields(3, 5);
    g_configSlot = 1;
    EXPECT_EQ(moveFieldCursor(kKeyDown, 0, 4), 1);
    EXPECT_EQ(g_configSlot, 0) << "3 and 4 are no longer in use";
}

// ---------------------------------------------------------------------------
// Parsing and checking the field text
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, FieldTextsParseByMode) {
    defineField(4, 16, 7, 0, 10, 2);
    struct Case {
        const char* text;
        uint16_t kind;
        uint16_t mode;
        uint16_t value;
    };
    const Case cases[] = {
        {"042", 3, 0, 42},      {"  7", 3, 0, 7},       {"12 ", 3, 1, 12},   {"-", 3, 0, 0xFFFF},
        {" --", 3, 2, 0xFFFF},  {"", 3, 0, 0},          {"99999", 5, 0, 0xFFFE}, {"1x3", 3, 0, 1},
        {"0aF3", 6, 3, 0x0AF3}, {"12", 6, 3, 0x12},     {"g1", 6, 3, 0},
        {"1234ABCD", 16, 4, 0xABCD},  {"12345", 16, 4, 0x5},  {"12x4ABCD", 16, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFieldText(c.text, c.kind, c.mode), c.value);
    }
    // Mode 4's first word goes to value word 8 and field 4's second value.
    parseFieldText("BEEF0001", 16, 4);
    EXPECT_EQ(area().basicDataValues[8], 0xBEEF);
    EXPECT_EQ(g_formFields[4].secondValue, 0xBEEF);
}

TEST_F(ConfigFields, TheValidatorTakesDigitsDashOrHexAndANumberBetweenBlanks) {
    struct Case {
        uint16_t mode;
        uint16_t event;
        uint16_t key;
        const char* text;
        uint16_t answer;
        uint16_t message;
        int16_t caret;
    };
    const uint16_t dash = kFieldCheckDash;
    const Case cases[] = {
        {0, kFieldEventKey, '5', "5", kFieldAccept, 0, -1},
        {0, kFieldEventKey, 'a', "a", kFieldReject, msg::kFieldDigitsOnly, -1},
        {0, kFieldEventKey, '-', "-", kFieldReject, msg::kFieldDigitsOnly, -1},
        {static_cast<uint16_t>(0 | dash), kFieldEventKey, '-', "-", kFieldAccept, 0, -1},
        {static_cast<uint16_t>(1 | dash), kFieldEventKey, 'x', "x", kFieldReject, msg::kFieldDigitOrDash, -1},
        {3, kFieldEventKey, 'f', "f", kFieldAccept, 0, -1},
        {4, kFieldEventKey, 'g', "g", kFieldReject, msg::kFieldHexDigitsOnly, -1},
        {0, kFieldEventKey, ' ', "1 ", kFieldAccept, 0, -1},
        {0, kFieldEventKey, kKeyBackspace, "", kFieldAccept, 0, -1},
        {0, kFieldEventLeave, kKeyEnter, " 42 ", kFieldAccept, 0, -1},
        {0, kFieldEventLeave, kKeyEnter, "4 2", kFieldReject, msg::kFieldNumberOnly, 2},
        {0, kFieldEventLeave, kKeyDown, "--", kFieldReject, msg::kFieldNumberOnly, 0},
        {static_cast<uint16_t>(0 | dash), kFieldEventLeave, kKeyEnter, "---", kFieldAccept, 0, -1},
        {3, kFieldEventLeave, kKeyEnter, "a f", kFieldReject, msg::kFieldNumberOnly, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.key << " text '" << c.text << "'");
        clearMessageLines();
        char text[16] = {};
        std::strcpy(text, c.text);
        struct Record : FieldEditData {
            uint16_t mode = 0;
        } record;
        record.mode = c.mode;
        record.buffer = text;
        record.key = c.key;
        record.event = c.event;
        record.untouched = 0;
        record.caret = 0;
        EXPECT_EQ(checkFieldKey(record), c.answer);
        EXPECT_EQ(lastMessageNumber(), c.message);
        if (c.caret >= 0) {
            EXPECT_EQ(record.caret, c.caret);
        }
    }
}

// ---------------------------------------------------------------------------
// The field editor
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, ADigitOnAOneDigitFieldIsTakenWithoutTheEditor) {
    area().basicDataValues[4] = 2;
    defineField(4, 1, 4, 5, 40, 6);
    const std::string before = screen();
    editConfigField(4, '3', 0);
    EXPECT_EQ(area().basicDataValues[4], 3);
    EXPECT_EQ(g_formFields[4].value, 3);
    EXPECT_EQ(screen(), before) << "no edit window";
    EXPECT_EQ(g_undoCount, 2);
}

TEST_F(ConfigFields, TheDashSetsNoValueOnlyWhereNoValueIsAllowed) {
    // Check indexes 3 and 6 (minimum scan time, alarm reaction time) take
    // "---"; 8 and 9 (the DB numbers) open the editor, which refuses "-".
    for (uint16_t check : {3, 6, 8, 9}) {
        SCOPED_TRACE(check);
        clearMessageLines();
        area().basicDataValues[12] = 30;
        defineField(2, 3, 12, check, 40, 6);
        const bool allowed = check == 3 || check == 6;
        if (!allowed) feedKeys({});
        editConfigField(2, '-', 0);
        EXPECT_EQ(area().basicDataValues[12], allowed ? 0xFFFF : 30);
        EXPECT_EQ(g_formFields[2].value, allowed ? 0xFFFF : 30);
        EXPECT_EQ(lastMessageNumber(), allowed ? 0 : msg::kFieldDigitsOnly);
        EXPECT_TRUE(allKeysTaken());
    }
}

TEST_F(ConfigFields, TheEditorStoresTheEnteredNumberAndEscGivesTheOldOneBack) {
    area().basicDataValues[0] = 50;
    defineField(0, 3, 0, 1, 40, 6);
    std::string shown;
    feedKeys({keyEvent('0'), kEnter}, [&](int) {
        if (shown.empty()) shown = testing_support::screenRow(screen(), 6);
    });
    editConfigField(0, '7', 0);
    EXPECT_EQ(area().basicDataValues[0], 70);
    EXPECT_EQ(g_formFields[0].value, 70);
    // The edit window stands over the field: the digit typed in its place.
    ASSERT_GT(shown.size(), 40u);
    EXPECT_EQ(shown[40], '7') << shown;
    // Enter starts the editor from the value; Esc takes the old value back.
    feedKeys({keyEvent('1'), kEsc});
    editConfigField(0, 0, 0);
    EXPECT_EQ(area().basicDataValues[0], 70);
    EXPECT_EQ(g_formFields[0].value, 70);
}

TEST_F(ConfigFields, AHotkeyInTheEditorAsksWhetherToDropTheSession) {
    area().basicDataValues[0] = 50;
    defineField(0, 3, 0, 1, 40, 6);  // the editor starts from 50
    // No: the hotkey stays pending and the entry stands (the 3 typed on
    // the field).
    feedKeys({kAltP, kNo, kEnter});
    editConfigField(0, '3', 0);
    EXPECT_EQ(area().basicDataValues[0], 3);
    EXPECT_EQ(g_configResult, mainMenuHotkey(static_cast<int16_t>(kKeyAltP)));
    EXPECT_EQ(g_configFlags & kFlagAbandoned, 0);
    EXPECT_EQ(readConfigKey(4, 0), kKeyHotkeyPending);
    // Yes: the session is abandoned and the field keeps its value.
    g_configResult = 0;
    const uint16_t value = area().basicDataValues[0];
    feedKeys({keyEvent('9'), kAltP, kYes, kEnter});
    editConfigField(0, 0, 0);
    EXPECT_NE(g_configFlags & kFlagAbandoned, 0);
    EXPECT_EQ(area().basicDataValues[0], value);
}

// A number typed into a field and then a main-menu hotkey: no to dropping
// the session takes the number as typed, checked as after Enter (an
// invalid one is reported in the editor, which stays open; Esc there gives
// the old value back); yes drops it.  The fields of the pages that edit
// numbers: the basic data's FS program block runtime, the type page's
// selective-shutdown DB and the XW page's overwrite value (F6).
TEST_F(ConfigFields, ANumberTypedBeforeAHotkeyIsTakenWhenTheSessionIsKept) {
    using Keys = std::vector<plat::InputEvent>;
    constexpr uint16_t kOut0 = 56;  // XW output channel 0 of the AIO 4/2 in slot 3
    struct Field {
        const char* name;
        std::function<void()> run;        // the page, from the key that starts the entry
        std::function<uint16_t()> value;  // what the page keeps
        uint16_t before;
        bool ranged;          // the check refuses 300
        const char* leading;  // typed before the case's digits
        uint16_t taken;       // the value of the digits "42"
        Keys taking;          // the answer to the page's question on leaving
    };
    const Field fields[] = {
        {"basic data", [] { basicDataLoop(); }, [] { return g_ioPointTable[0]; }, 50, true, "", 42, {}},
        // The page is left for the pending hotkey as with Esc: its values
        // are taken after question 163 (asked here also without a new
        // number, since the page chooses the type's variant).
        {"type page DB", [] { editShutdownAndBusDb(kOpenTypePageAtDbNumber); },
         [this] { return uint16_t{area().params.shutdownDb}; }, 20, true, "", 42, {kYes, kEnter}},
        {"XW overwrite value",
         [] {
             showConfigPage(kPageXw);
             g_configSlot = kOut0;
             g_xwChannelCursor = kOut0;
             copyXwChannelToForm();
             xwPageKey(kKeyF6);
         },
         [this] {
             uint16_t w = 0;
             std::memcpy(&w, area().xwWordTable + 2 * kOut0, sizeof w);
             return w;
         },
         // Any hexadecimal word: "0042" fills its four places.
         0xFFFF, false, "00", 0x0042, {}},
    };
    struct Case {
        const char* name;
        const char* digits;
        bool kept;          // no to dropping the session
        bool takes;         // the digits are the page's value
        uint16_t reported;  // the check's message
    };
    const Case cases[] = {
        {"a valid number, no", "42", true, true, 0},
        {"a number out of range, no", "300", true, false, msg::kValueTooLarge},
        {"yes", "42", false, false, 0},
    };
    for (const Field& f : fields) {
        for (const Case& c : cases) {
            if (c.reported != 0 && !f.ranged) continue;
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            testing_support::SelectiveShutdownDb shutdownDb;
            shutdownDb.number = 20;
            writeProjectFile(testing_support::dbFileName(20), testing_support::selectiveShutdownDbFile(shutdownDb));
            prepare(testing_support::modularConfigDb());
            area().params.optionBits = 0xFFFE;
            area().params.shutdownDb = 20;
            g_configSession = {};
            g_configFlags = 0;
            g_configResult = 0;
            emptyUndoJournal();
            clearMessageLines();
            ASSERT_EQ(f.value(), f.before);
            const std::string typed = std::string(f.leading) + c.digits;
            Keys script = testing_support::keys::typed(typed) + Keys{kAltP, c.kept ? kNo : kYes, kEnter};
            if (c.reported != 0) script.push_back(kEsc);  // the editor stays open with the number
            if (c.kept) script = script + f.taking;
            size_t waits = 0;
            std::vector<uint16_t> messages;
            // An editor that lost the number would stay open: Esc closes it.
            feedKeys(script + Keys{kEsc, kEsc}, [&](int) {
                ++waits;
                messages.push_back(lastMessageNumber());
            });
            f.run();
            EXPECT_EQ(waits, script.size()) << "the keys read are not the entry's";
            EXPECT_EQ(f.value(), c.takes ? f.taken : f.before);
            EXPECT_EQ(g_configResult, mainMenuHotkey(static_cast<int16_t>(kKeyAltP)));
            EXPECT_EQ((g_configFlags & kFlagAbandoned) != 0, !c.kept);
            if (c.reported != 0) {
                // Shown at the wait after the answer, in the editor.
                ASSERT_GT(messages.size(), typed.size() + 3);
                EXPECT_EQ(messages[typed.size() + 3], c.reported);
            }
        }
    }
    g_configSession = {};
    g_configFlags = 0;
    g_configResult = 0;
}

TEST_F(ConfigFields, AnEditWindowThatCannotBeMadeShows902AndChangesNothing) {
    area().basicDataValues[0] = 50;
    defineField(0, 3, 0, 1, 40, 30);  // below the screen
    editConfigField(0, '7', 0);
    EXPECT_EQ(lastMessageNumber(), msg::kConfigNoWindow);
    EXPECT_EQ(area().basicDataValues[0], 50);
}

// ---------------------------------------------------------------------------
// The key reader
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, KeysThatLeaveGiveTheirMarkers) {
    const uint16_t altP = mainMenuHotkey(static_cast<int16_t>(kKeyAltP));
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> keys;
        uint16_t pending;
        uint16_t result;
        uint16_t configResult;
        bool abandoned;
    };
    const Case cases[] = {
        {"Esc", {kEsc}, 0, kKeyLeavePage, 0, false},
        {"F10", {kF10}, 0, kKeyLeavePage, 0, false},
        {"hotkey, yes to 164", {kAltP, kYes, kEnter}, 0, kKeySessionAbandoned, altP, true},
        {"hotkey, no to 164", {kAltP, kNo, kEnter}, 0, kKeyAltP, 0, false},
        {"a hotkey pending", {}, altP, kKeyHotkeyPending, altP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_configFlags = 0;
        g_configResult = c.pending;
        feedKeys(c.keys);
        EXPECT_EQ(readConfigKey(4, 0), c.result);
        EXPECT_EQ(g_configResult, c.configResult);
        EXPECT_EQ((g_configFlags & kFlagAbandoned) != 0, c.abandoned);
        EXPECT_TRUE(allKeysTaken());
    }
}

TEST_F(ConfigFields, TheSoftKeysFollowTheMaskRulesAndTheHelpThePage) {
    struct Case {
        const char* name;
        uint16_t context;
        std::function<void()> set;
        const char* shown;
        bool isShown;
    };
    const Case cases[] = {
        // Rule 4: F6 ("s. VAL") of the XW page only with selective shutdown.
        {"XW, no shutdown", 5, [&] { area().params.typeFlags = 0; }, "s. VAL", false},
        {"XW, shutdown", 5,
         [&] {
             area().params.typeFlags = 0x0200;
             area().params.optionBits = 0;
         },
         "s. VAL", true},
        // Rule 5: F5 ("DIO T") of the test pulses with two pulse positions.
        {"pulses, one position", 6, [&] { page(5) = 0x0401; }, "DIO T", false},
        {"pulses, two positions", 6, [&] { page(5) = 0x0803; }, "DIO T", true},
        // Rule 6: F6 ("DIF") of the alarms with two alarm positions.
        {"alarms, one position", 7, [&] { page(6) = 0x0401; }, "DIF", false},
        {"alarms, two positions", 7, [&] { page(6) = 0x0803; }, "DIF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        std::string bar;
        feedKeys({kEsc}, [&](int) { bar = softKeys(); });
        readConfigKey(c.context, 0);
        EXPECT_EQ(bar.find(c.shown) != std::string::npos, c.isShown) << bar;
    }
    // The page's help while the key is read, the context's without one;
    // the caller's afterwards.
    g_currentHelpNumber = 1234;
    std::vector<uint16_t> helps;
    for (uint16_t pageHelp : {uint16_t{6877}, uint16_t{0}}) {
        g_pageHelpNumber = pageHelp;
        feedKeys({kEsc}, [&](int) { helps.push_back(g_currentHelpNumber); });
        readConfigKey(8, 0);
    }
    EXPECT_EQ(helps, (std::vector<uint16_t>{6877, 6847}));
    EXPECT_EQ(g_currentHelpNumber, 1234);
}

TEST_F(ConfigFields, F9TogglesTheViewAndF3TakesTheChangesBackWhereTheContextSaysSo) {
    area().basicDataValues[0] = 10;
    setConfigItem(0x1000, 20);
    // Test pulses (options 11): F9 toggles, F3 undoes; both are returned.
    feedKeys({kF9});
    EXPECT_EQ(readConfigKey(6, 0), kKeyF9);
    EXPECT_EQ(g_configPageMode & 0x1000, 0x1000);
    feedKeys({kF3});
    EXPECT_EQ(readConfigKey(6, 0), kKeyF3);
    EXPECT_EQ(area().basicDataValues[0], 10);
    // Alarms (options 9): F9 leaves the view alone.
    feedKeys({kF9});
    EXPECT_EQ(readConfigKey(7, 0), kKeyF9);
    EXPECT_EQ(g_configPageMode & 0x1000, 0x1000);
    // Context 0 only draws.
    EXPECT_EQ(readConfigKey(0, 0), 0);
}

// ---------------------------------------------------------------------------
// The grid cursor
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, TheGridCursorStaysInsideItsRowsAndGrid) {
    page(8) = 2;  // slots 0-2: cells 0-95
    struct Case {
        uint16_t options;
        uint16_t from;
        uint16_t key;
        uint16_t result;
    };
    const Case cases[] = {
        {3, 5, kKeyRight, 6},    {3, 31, kKeyRight, 31},  {3, 32, kKeyLeft, 32},  {3, 0, kKeyLeft, 0},
        {3, 70, kKeyDown, 70},   {3, 40, kKeyDown, 72},   {3, 40, kKeyUp, 8},     {3, 8, kKeyUp, 8},
        {3, 77, kKeyHome, 0},    {3, 200, kKeyLeft, 95},  {3, 5, kKeyEnter, 0xFFF},
        {0x1000 | 4, 31, kKeyRight, 31}, {0x1000 | 4, 3, kKeyDown, 0xFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " from " << c.from << " key " << c.key);
        g_configSlot = c.from;
        EXPECT_EQ(moveGridCursor(c.options, c.key), c.result);
        if (c.result != 0xFFF) {
            EXPECT_EQ(g_configSlot, c.result);
            EXPECT_EQ(g_pageCursors[c.options & 31], c.result);
        }
    }
}

// ---------------------------------------------------------------------------
// Error messages
// ---------------------------------------------------------------------------

TEST_F(ConfigFields, ErrorsAreLineMessagesByTableOrNumber) {
    struct Case {
        uint16_t code;
        uint16_t message;
    };
    const Case cases[] = {
        {1, 404}, {2, 405}, {5, 408}, {12, 578}, {16, 686}, {20, 686}, {0x4000 | 683, 683}, {0x4000 | 1060, 1060},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clearMessageLines();
        showConfigError(c.code);
        EXPECT_EQ(lastMessageNumber(), c.message);
    }
}

TEST_F(ConfigFields, ALocationStaysMarkedForALineMessageOnly) {
    g_markLocation = 0;
    reportAtLocation(0x1005, kMsgLine, msg::kValueTooLarge, nullptr);
    EXPECT_EQ(g_markLocation, 0x1005);
    EXPECT_EQ(lastMessageNumber(), msg::kValueTooLarge);
    g_markLocation = 0;
    feedKeys({kNo, kEnter});
    EXPECT_EQ(reportAtLocation(0x1007, kMsgQuestionYes, msg::kPulsePositionQuestion, nullptr), kAnswerNo);
    EXPECT_EQ(g_markLocation, 0);
    // Location 1 marks nothing.
    reportAtLocation(1, kMsgLine, msg::kValueTooLarge, nullptr);
    EXPECT_EQ(g_markLocation, 0);
}

}  // namespace
