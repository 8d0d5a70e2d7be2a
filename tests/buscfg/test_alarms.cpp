// The alarm page of the properties view: alarm words and their texts, the
// page's lines, placing the cursor, typing edges, addresses and inputs,
// F8, and question 510 on an incomplete alarm when the cursor moves on and
// when the page is left (F10 or Esc).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buscfg/alarms.h"
#include "buscfg/buscfg.h"
#include "buscfg/configurator.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "support/keyfeeder.h"
#include "support/busconfigurator.h"
#include "support/tableview.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

constexpr int kCode = 4;
constexpr int kStatus = 5;
constexpr int kAddress = 6;
constexpr int kInput = 7;

TEST(AlarmWords, StatesAndTexts) {
    struct Case {
        const char* name;
        uint16_t index;
        uint16_t word;
        uint16_t state;
        const char* text;
    };
    const Case cases[] = {
        {"no alarm", 0, 0xFFFF, kAlarmEmpty, "Alarm OB 10: ------    "},
        {"input 7 of device 34, rising", 2, 0x2247, 0, "Alarm OB 12: E34.07 - R"},
        {"channel B of device 40, any edge", 63, 0xA8D0, 0, "Alarm OB 73: 40.B   - A"},
        {"channel A, falling", 5, 0xA880, 0, "Alarm OB 15: 40.A   - F"},
        {"address but no edge", 1, 0x2207, kAlarmNoEdge, "Alarm OB 11: E34.07 - -"},
        {"channel word with input 3", 1, 0xA8C3, kAlarmBadChannel, "Alarm OB 11: 40.-   - A"},
        {"address 16", 1, 0x1047, kAlarmBadAddress, "Alarm OB 11: E--.07 - R"},
        {"nothing but an edge", 1, 0x0040, kAlarmBadAddress, "Alarm OB 11: E--.00 - R"},
        {"channel, no edge, address 96", 1, 0xE005, kAlarmNoEdge + kAlarmBadChannel + kAlarmBadAddress,
         "Alarm OB 11: --.-   - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alarmWordState(c.word), c.state);
        EXPECT_EQ(alarmStatusText(c.index, c.word), c.text);
    }
}

// The alarm page in the properties view of a small bus, its lines built,
// the fieldbus option set.
class AlarmPage : public TableViewFixture {
protected:
    void SetUp() override {
        TableViewFixture::SetUp();
        savedTypeFlags = g_configDbHeader->typeFlags;
        g_configDbHeader->typeFlags |= 0x2000;
        exampleBus();
        setUpTable(0x6120, kViewFormLayout);
        ASSERT_EQ(prepare(), 0);
        ASSERT_EQ(editBusAlarms(8, bus.cursor()), 0);
    }
    void TearDown() override {
        g_configDbHeader->typeFlags = savedTypeFlags;
        TableViewFixture::TearDown();
    }
    DeviceCursor& cursor() { return bus.cursor(); }
    // Puts the view's cursor on a form line (from 1) and lets the page
    // place it; the page's answer.
    uint16_t placeOn(int line, int16_t column, std::vector<plat::InputEvent> answers = {}) {
        setViewCursor(static_cast<int16_t>(view->firstLine + line - 1), column, *view);
        return withAnswers(std::move(answers), [&] { return editBusAlarms(9, cursor()); });
    }
    int formLine() const { return getViewCursor(nullptr, *view) - view->firstLine + 1; }
    int16_t column() const {
        int16_t c = 0;
        getViewCursor(&c, *view);
        return c;
    }
    // An edit as the field editor hands it over: a digit, or a key.
    void digit(uint16_t d) {
        view->lastKey = static_cast<int16_t>(d < 10 ? '0' + d : 'A' + d - 10);
        cursor().fieldAction = static_cast<uint16_t>(kActionDigit | d << 4 | kPropertiesView);
        editBusAlarms(10, cursor());
    }
    void key(int16_t k, uint16_t action = kActionOtherKey) {
        view->lastKey = k;
        cursor().fieldAction = static_cast<uint16_t>(action | kPropertiesView);
        editBusAlarms(10, cursor());
    }
    uint16_t leave(std::vector<plat::InputEvent> answers = {}) {
        return withAnswers(std::move(answers), [&] { return editBusAlarms(11, cursor()); });
    }
    template <class Operation>
    uint16_t withAnswers(std::vector<plat::InputEvent> answers, Operation operation) {
        helpAtWaits.clear();
        linesAtWaits.clear();
        feedKeys(std::move(answers), [this](int) {
            helpAtWaits.push_back(g_currentHelpNumber);
            linesAtWaits.push_back(messageLine());
        });
        const uint16_t result = operation();
        EXPECT_TRUE(allKeysTaken());
        feedKeys({});
        return result;
    }
    // Types an alarm on the page: the edge on the code row, then address
    // and input, and back to the code row.
    void typeAlarm(int16_t codeColumn, char edge, const char* address, const char* input) {
        ASSERT_EQ(placeOn(kCode, codeColumn), 0);
        key(edge);
        ASSERT_EQ(placeOn(kAddress, 1), 0);
        for (const char* c = address; *c != 0; ++c) digit(static_cast<uint16_t>(*c - '0'));
        ASSERT_EQ(placeOn(kInput, 1), 0);
        for (const char* c = input; *c != 0; ++c) {
            if (*c >= '0' && *c <= '9') digit(static_cast<uint16_t>(*c - '0'));
            else if (*c == 'A') digit(0xA);
            else key(*c);
        }
    }
    std::string line(int n) { return alarmPageLine(bus.model(), cursor().session->catalogue->changedWord & 0x3F, n); }
    uint16_t word(uint16_t index) { return alarmWord(bus.model(), index); }

    uint16_t savedTypeFlags = 0;
    std::vector<uint16_t> helpAtWaits;
    std::vector<std::string> linesAtWaits;
};

TEST_F(AlarmPage, BuildsItsFormIntoTheViewsLines) {
    const auto lines = lineTable();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kAlarmPageLines));
    const BusConfigModel& model = bus.model();
    const uint16_t area = model.header(ModelWord::TextAreaOffset);
    for (int n = 1; n <= kAlarmPageLines; ++n) {
        SCOPED_TRACE(n);
        const auto [descriptor, offset] = lines[static_cast<size_t>(n - 1)];
        const std::string text = line(n);
        EXPECT_EQ(descriptor, kLineFormText + text.size());
        for (size_t i = 0; i <= text.size(); ++i)
            ASSERT_EQ(model.byte(area + offset + static_cast<uint32_t>(i)), i < text.size() ? uint8_t(text[i]) : 0);
    }
    EXPECT_EQ(line(kCode), "Code : \xB3" + std::string(64, '.') + "\xB3");
    EXPECT_NE(line(kStatus).find("[ Alarm OB 10: ------     ]"), std::string::npos) << line(kStatus);
    EXPECT_EQ(line(kAddress), "Device address  (32-95) :  \xB3 -- \xB3");
    EXPECT_EQ(line(kInput), "Alarm input  (0-31,A,B) :  \xB3 -- \xB3");
    EXPECT_EQ(line(14), "   the ZLK alarm reaction time and the event timeout in MD");
}

TEST_F(AlarmPage, InputAlarmAndChannelAlarmAsTyped) {
    typeAlarm(3, 'r', "34", "07");
    EXPECT_EQ(word(2), 0x2247);
    EXPECT_NE(alarmPageLine(bus.model(), 2, kStatus).find("[ Alarm OB 12: E34.07 - R ]"), std::string::npos);
    EXPECT_EQ(alarmPageLine(bus.model(), 2, kAddress), "Device address  (32-95) :  \xB3 34 \xB3");
    // Back on the code row the cursor goes on to the next alarm, asking
    // nothing about a complete one.
    EXPECT_EQ(placeOn(kCode, 1), 0);
    EXPECT_TRUE(linesAtWaits.empty());
    EXPECT_EQ(column(), 4);
    EXPECT_EQ(line(kCode)[8 + 2], 'R');

    typeAlarm(4, 'A', "40", "B");
    EXPECT_EQ(word(3), 0xA8D0);
    EXPECT_EQ(alarmPageLine(bus.model(), 3, kInput), "Alarm input  (0-31,A,B) :  \xB3 B  \xB3");
    EXPECT_NE(alarmPageLine(bus.model(), 3, kStatus).find("40.B   - A"), std::string::npos);

    // An input number is held to 31: 3 typed as the tens of 09.
    ASSERT_EQ(placeOn(kInput, 1), 0);
    digit(0);
    digit(9);
    ASSERT_EQ(placeOn(kInput, 1), 0);
    digit(3);
    EXPECT_EQ(word(3), 0x28DF);
}

TEST_F(AlarmPage, RefusedKeysShow914AndChangeNothing) {
    struct Case {
        const char* name;
        int line;
        int16_t key;
        bool isDigit;
    };
    const Case cases[] = {
        {"N on the code row", kCode, 'N', false},
        {"X on the code row", kCode, 'x', false},
        {"a digit on the code row", kCode, 5, true},
        {"a letter on the address line", kAddress, 'R', false},
        {"C on the input line", kInput, 'C', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setAlarmWord(bus.model(), 0, 0x2247);
        ASSERT_EQ(placeOn(c.line, 1), 0);
        clearMessageLines();
        if (c.isDigit) digit(static_cast<uint16_t>(c.key));
        else key(c.key);
        EXPECT_EQ(word(0), 0x2247);
        EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    }
}

TEST_F(AlarmPage, PlacesTheCursorWithTheHelpOfEachLine) {
    struct Case {
        const char* name;
        int line;
        int16_t column;
        uint16_t result;
        int16_t placed;
        uint16_t help;
    };
    const Case cases[] = {
        {"code row", kCode, 5, 0, 5, 7225},
        {"code row left of the first alarm wraps", kCode, 0, 0, 64, 7225},
        {"code row right of the last alarm wraps", kCode, 65, 0, 1, 7225},
        {"device address", kAddress, 7, 0, 2, 7227},
        {"alarm input", kInput, 1, 0, 1, 7228},
        {"the ruler", 2, 3, 1, 3, 0},
        {"the status line", kStatus, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_currentHelpNumber = 0;
        view->markedCell = 0x0105;
        EXPECT_EQ(placeOn(c.line, c.column), c.result);
        EXPECT_EQ(column(), c.placed);
        EXPECT_EQ(g_currentHelpNumber, c.help);
        if (c.result != 0) EXPECT_EQ(view->markedCell, 0) << "the highlight is removed";
        else EXPECT_NE(view->markedCell, 0x0105);
        // Go back to the code row as a key would, so the next case starts
        // from there.
        placeOn(kCode, 1);
    }
}

TEST_F(AlarmPage, MovingOffAnIncompleteAlarmAsks510) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Y deletes it" : "N keeps it");
        ASSERT_EQ(placeOn(kCode, 2), 0);
        key('F');
        EXPECT_EQ(word(1), 0x0080);
        EXPECT_EQ(placeOn(kCode, 3, {yes ? kYes : kNo, kEnter}), 0);
        ASSERT_FALSE(linesAtWaits.empty());
        EXPECT_NE(linesAtWaits[0].find("incomplete"), std::string::npos) << linesAtWaits[0];
        EXPECT_EQ(helpAtWaits[0], help::kDeleteIncompleteAlarm);
        EXPECT_EQ(word(1), yes ? 0xFFFF : 0x0080);
        EXPECT_EQ(column(), 3) << "the cursor goes on";
        setAlarmWord(bus.model(), 1, 0xFFFF);
    }
}

TEST_F(AlarmPage, LeavingAsks510OnAnIncompleteAlarm) {
    EXPECT_EQ(leave(), 3) << "nothing changed";
    ASSERT_EQ(editBusAlarms(8, cursor()), 0);
    ASSERT_EQ(placeOn(kCode, 1), 0);
    key('R');
    EXPECT_EQ(leave({kNo, kEnter}), 1) << "N stays on the page";
    EXPECT_EQ(word(0), 0x0040);
    EXPECT_EQ(leave({kEnter}), 1) << "the default answer is No";
    EXPECT_EQ(leave({kYes, kEnter}), 0) << "Y deletes and leaves";
    EXPECT_EQ(word(0), 0xFFFF);

    // A complete alarm leaves without a question.
    ASSERT_EQ(editBusAlarms(8, cursor()), 0);
    typeAlarm(3, 'R', "34", "07");
    EXPECT_EQ(placeOn(kCode, 3), 0);
    EXPECT_EQ(leave(), 0);
    EXPECT_TRUE(linesAtWaits.empty());
    EXPECT_EQ(word(2), 0x2247);
}

TEST_F(AlarmPage, F8AndDelete) {
    for (uint16_t i = 0; i < kAlarmCount; ++i) setAlarmWord(bus.model(), i, 0x2247);
    ASSERT_EQ(placeOn(kCode, 5), 0);
    key(kKeyDel, kActionDelete);
    EXPECT_EQ(word(4), 0xFFFF) << "Del deletes the alarm under the cursor";
    EXPECT_EQ(word(5), 0x2247);
    key(kKeyF8, kActionDelete);
    for (uint16_t i = 0; i < kAlarmCount; ++i) ASSERT_EQ(word(i), 0xFFFF) << i;
    EXPECT_EQ(line(kCode), "Code : \xB3" + std::string(64, '.') + "\xB3");
    EXPECT_EQ(leave(), 0);
}

}  // namespace

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using namespace testing_support::buskeys;

// The whole configurator on the example bus, the fieldbus option set.
class AlarmsInTheConfigurator : public BusConfiguratorFixture {
protected:
    void SetUp() override {
        BusConfiguratorFixture::SetUp();
        exampleBus(bus);
        writeConfiguration(bus);
        savedTypeFlags = g_configDbHeader->typeFlags;
        g_configDbHeader->typeFlags |= 0x2000;
    }
    void TearDown() override {
        g_configDbHeader->typeFlags = savedTypeFlags;
        BusConfiguratorFixture::TearDown();
    }
    BusModelBuilder bus;
    uint16_t savedTypeFlags = 0;
};

TEST_F(AlarmsInTheConfigurator, TypedAlarmIsShownSavedAndShownAgain) {
    std::vector<std::string> screens;
    std::vector<uint16_t> helps;
    const auto note = [&](int) {
        screens.push_back(screen());
        helps.push_back(g_currentHelpNumber);
    };
    // F7 "Alarms"; R on OB 10, Down to the address 34, Down to the input
    // 07, Up back to the code row; Esc to the list, Esc and Y leave.
    run({function(7), keyEvent('a'), keyEvent('r'), kDown, keyEvent('3'), keyEvent('4'), kDown, keyEvent('0'),
         keyEvent('7'), kUp, kUp, kEsc, kEsc, kEnter},
        note);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_THAT(screens, testing::Contains(testing::HasSubstr("[ Alarm OB 10: E34.07 - R ]")));
    EXPECT_THAT(helps, testing::Contains(uint16_t{7225}));
    EXPECT_THAT(helps, testing::Contains(uint16_t{7227}));
    EXPECT_THAT(helps, testing::Contains(uint16_t{7228}));

    screens.clear();
    run({function(7), keyEvent('a'), kEsc, kEsc, kEnter}, note);
    EXPECT_THAT(screens, testing::Contains(testing::HasSubstr("R...............")));
}

TEST_F(AlarmsInTheConfigurator, F10OnAnIncompleteAlarmAsks510) {
    std::vector<std::string> lines;
    std::vector<uint16_t> views;
    const auto note = [&](int) {
        lines.push_back(messageLine());
        views.push_back(session().currentView);
    };
    // R alone on OB 10; F10 and N stay on the page; F10 and Y delete the
    // alarm and go back to the list; Esc and Y leave.
    run({function(7), keyEvent('a'), keyEvent('r'), function(10), kNo, kEnter, function(10), kYes, kEnter, kEsc,
         kEnter},
        note);
    EXPECT_TRUE(allKeysTaken());
    std::vector<size_t> asked;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("incomplete") != std::string::npos) asked.push_back(i);
    ASSERT_GE(asked.size(), 2u);
    // After N the next wait is on the page again (view 3), after Y on the list.
    const size_t afterNo = asked.front() + 2;
    ASSERT_LT(afterNo, views.size());
    EXPECT_EQ(views[afterNo], kPropertiesView);
    EXPECT_EQ(views[asked.back() + 1], kListView);

    std::vector<std::string> screens;
    run({function(7), keyEvent('a'), kEsc, kEsc, kEnter}, [&](int) { screens.push_back(screen()); });
    EXPECT_THAT(screens, testing::Contains(testing::HasSubstr(std::string(64, '.'))));
    EXPECT_THAT(screens, testing::Not(testing::Contains(testing::HasSubstr("R......"))));
}

TEST_F(AlarmsInTheConfigurator, EscOnAnIncompleteAlarmAsks510AndSavesNothingOfIt) {
    const struct {
        const char* what;
        std::vector<plat::InputEvent> typed;
    } cases[] = {
        {"an edge without a device", {keyEvent('r')}},
        {"a device without an edge", {kDown, keyEvent('3'), keyEvent('4')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        std::vector<uint16_t> views;
        const auto note = [&](int) {
            lines.push_back(messageLine());
            views.push_back(session().currentView);
        };
        // F7 "Alarms", the alarm of OB 10 typed; Esc and N stay on the
        // page; Esc and Y delete the alarm and go back to the list; Esc and
        // Y leave.
        std::vector<plat::InputEvent> keys = {function(7), keyEvent('a')};
        keys.insert(keys.end(), c.typed.begin(), c.typed.end());
        keys.insert(keys.end(), {kEsc, kNo, kEnter, kEsc, kYes, kEnter, kEsc, kEnter});
        run(keys, note);
        EXPECT_TRUE(allKeysTaken());
        std::vector<size_t> asked;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("incomplete") != std::string::npos) asked.push_back(i);
        // Two questions, each seen at two waits: the answer and Enter.
        ASSERT_EQ(asked.size(), 4u);
        // After N the next wait is on the page again, after Y on the list.
        ASSERT_LT(asked.back() + 1, views.size());
        EXPECT_EQ(views[asked.front() + 2], kPropertiesView);
        EXPECT_EQ(views[asked.back() + 1], kListView);

        BusModelBuilder saved;
        saved.session().request.session = &project();
        ASSERT_TRUE(loadBusConfig(saved.session()));
        EXPECT_EQ(alarmWord(saved.model(), 0), kNoAlarm);
    }
}

TEST_F(AlarmsInTheConfigurator, F8AndYTo974EmptyThePage) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Y" : "N");
        std::vector<std::string> screens;
        // A on OB 10, kept when the cursor moves on (N to 510), F on OB 11,
        // then F8 answered; Esc, Esc and Y leave.
        // Esc on F alone asks 510 (unless F8 emptied the page): Y deletes it.
        std::vector<plat::InputEvent> keys = {function(7), keyEvent('a'), keyEvent('a'), kRight, kNo,
                                              kEnter,      keyEvent('f'), function(8),  yes ? kYes : kNo,
                                              kEnter,      kEsc};
        if (!yes) keys.insert(keys.end(), {kYes, kEnter});
        keys.insert(keys.end(), {kEsc, kEnter});
        run(keys, [&](int) { screens.push_back(screen()); });
        EXPECT_TRUE(allKeysTaken());
        ASSERT_GE(screens.size(), 11u);
        const std::string& afterF8 = screens[10];
        EXPECT_NE(afterF8.find(yes ? std::string(64, '.') : "AF" + std::string(62, '.')), std::string::npos)
            << afterF8;
    }
}

}  // namespace
