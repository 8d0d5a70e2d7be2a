// The interactive bus configurator session: its views laid out over 25, 43
// and 50 lines, the key loop with its soft keys and helps, leaving with the
// configuration test and question 955, and saving.  The menus, actions and
// the field editor are reached through their entries and seen in the call
// trace where the loop hands a key to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "busconfigurator.h"
#include "busimage.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/devicelist.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

// The list (device and group list), catalogue and table handlers by name.
enum class Handler { List, Form, Table };

Handler handlerOf(const BusView& view) {
    if (view.handler == listViewHandler) return Handler::List;
    if (view.handler == catalogueFormHandler) return Handler::Form;
    return Handler::Table;
}

constexpr uint16_t rc(int row, int column) { return static_cast<uint16_t>(row << 8 | column); }

class ConfiguratorLayout : public BusConfiguratorFixture, public testing::WithParamInterface<int16_t> {
protected:
    void SetUp() override {
        screenSize(GetParam());
        BusConfiguratorFixture::SetUp();
    }
};

TEST_P(ConfiguratorLayout, TheTwelveViewsTakeTheirPlacesForTheScreensLines) {
    const int mode = GetParam() == 25 ? 0 : GetParam() == 43 ? 1 : 2;
    struct Row {
        Handler handler;
        uint16_t viewKind;
        int16_t contentRow;
        uint16_t style;
        uint16_t position[3];
        uint16_t sizeLimit[3];
    };
    // Written by hand from the configurator's layout.
    const Row rows[kConfiguratorViews] = {
        {Handler::List, 0, 1, 0x0004, {0, 0, 0}, {rc(18, 80), rc(27, 80), rc(32, 80)}},
        {Handler::Table, 0x100, 3, 0, {rc(13, 0), rc(17, 0), rc(22, 0)}, {rc(9, 79), rc(9, 79), rc(9, 79)}},
        {Handler::Table, 0x100, 1, 0x110, {0, 0, 0}, {rc(22, 64), rc(22, 64), rc(22, 64)}},
        {Handler::Table, 0x100, 1, 0x10, {0, 0, 0}, {rc(22, 48), rc(22, 48), rc(22, 48)}},
        {Handler::Table, 0x100, 3, 0x10, {rc(10, 0), rc(10, 0), rc(10, 0)}, {rc(12, 79), rc(12, 79), rc(12, 79)}},
        {Handler::Form, 0x201, 1, 0, {rc(8, 0), rc(8, 0), rc(8, 0)}, {rc(3, 32), rc(3, 32), rc(3, 32)}},
        {Handler::Form, 0x202, 1, 0, {rc(12, 0), rc(12, 0), rc(12, 0)}, {rc(5, 79), rc(5, 79), rc(5, 79)}},
        {Handler::Form, 0x203, 1, 0, {rc(18, 0), rc(18, 0), rc(18, 0)}, {rc(3, 79), rc(3, 79), rc(3, 79)}},
        {Handler::Form, 0x204, 1, 0x10, {rc(8, 48), rc(8, 48), rc(8, 48)}, {rc(8, 32), rc(8, 32), rc(8, 32)}},
        {Handler::Form, 0x205, 1, 0x1010, {rc(11, 48), rc(11, 48), rc(11, 48)}, {rc(8, 50), rc(8, 50), rc(8, 50)}},
        {Handler::Table, 0x100, 3, 0, {rc(13, 0), rc(29, 0), rc(34, 0)}, {rc(7, 48), rc(9, 48), rc(11, 48)}},
        {Handler::Table, 0x100, 3, 0, {rc(13, 30), rc(29, 30), rc(34, 30)}, {rc(7, 48), rc(9, 48), rc(11, 48)}},
    };
    // The list comes back with the cursor and display mode it was left
    // with.
    setBusConfigSummaryWord(kSummaryListCursor, 0x0102);
    setBusConfigSummaryWord(kSummaryListKind, kListByGroup | kListHighlightGroups);
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(session().flags & kBusOpen);
    for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
        SCOPED_TRACE(slot);
        const BusView& v = view(slot);
        const Row& r = rows[slot];
        EXPECT_EQ(v.slot, slot);
        EXPECT_EQ(handlerOf(v), r.handler);
        EXPECT_EQ(v.contentRow, r.contentRow);
        EXPECT_EQ(v.style, r.style);
        EXPECT_EQ(v.position, r.position[mode]);
        EXPECT_EQ(v.sizeLimit, r.sizeLimit[mode]);
        EXPECT_EQ(v.window, kViewNoWindow);
        EXPECT_EQ(v.width, 40);
        EXPECT_NE(v.content, nullptr);
        EXPECT_EQ(v.sharedArea, view(0).sharedArea);
        if (slot != kListView) {
            EXPECT_EQ(v.viewKind, r.viewKind);
        }
        if (r.handler == Handler::Table) {
            const auto& table = *static_cast<const TableContext*>(v.context);
            EXPECT_EQ(table.view, &v);
            EXPECT_EQ(table.model, session().model);
            EXPECT_EQ(table.session, &session());
            EXPECT_NE(table.cellText, nullptr);
            EXPECT_EQ(table.cellTextBytes, 400);
            // Offline the overview holds the whole bus.
            const uint16_t contentBytes = slot == kPropertiesView ? 1000 : slot == kOverviewView ? 20000 : 400;
            EXPECT_EQ(table.contentBytes, contentBytes);
        } else if (r.handler == Handler::List) {
            EXPECT_EQ(v.context, &session());
        } else {
            EXPECT_EQ(v.context, session().catalogue);
        }
    }
    for (uint16_t slot = kConfiguratorViews; slot < 16; ++slot) EXPECT_EQ(session().views[slot], nullptr);
    EXPECT_EQ(view(kListView).cursor, 0x0102);
    EXPECT_EQ(view(kListView).viewKind, kListByGroup | kListHighlightGroups);
    // The foot line on the screen's last row.
    WindowInfo foot{};
    ASSERT_TRUE(win_getInfo(static_cast<int16_t>(session().footLineWindow), &foot));
    EXPECT_EQ(foot.y, GetParam() - 1);
    EXPECT_EQ(foot.width, 80);
    EXPECT_EQ(foot.height, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConfiguratorLayout, testing::Values<int16_t>(25, 43, 50));

class ConfiguratorSession : public BusConfiguratorFixture {};

TEST_F(ConfiguratorSession, OpeningRefusesAnUnusableConfigurationAndWritesNothing) {
    BusModelBuilder bus;
    exampleBus(bus);
    writeConfiguration(bus);
    const std::string good = readFile(projectFile(kWorkingImageName));
    const std::string badChecksum = withBadChecksum(good);
    const std::string tooLong = overTheImageLimit(good);
    struct Case {
        const char* what;
        std::string content;
        bool directory;  // a directory of the name: it cannot be read
    };
    const Case cases[] = {
        {"bad checksum", badChecksum, false},
        {"30001 bytes", tooLong, false},
        {"unreadable", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(projectFile(kWorkingImageName));
        if (c.directory)
            std::filesystem::create_directory(projectFile(kWorkingImageName));
        else
            writeProjectFile(kWorkingImageName, c.content);
        clearMessageLines();

        EXPECT_EQ(run({}), 0);

        EXPECT_THAT(messageLine(), HasSubstr(kWorkingImageName));
        if (!c.directory) {
            EXPECT_EQ(readFile(projectFile(kWorkingImageName)), c.content);
        }
        EXPECT_EQ(session().workBuffer, nullptr);
        EXPECT_EQ(session().views[kListView], nullptr);
        EXPECT_FALSE(session().flags & kBusOpen);
        EXPECT_EQ(footLine().find("Help"), std::string::npos);
        EXPECT_FALSE(projectFileExists(kCommentFileName));
    }
}

}  // namespace

namespace {

using namespace testing_support::keys;
using buskeys::function;

// The devices of the project's configuration as the session would open it.
std::vector<uint16_t> savedDevices(SessionRecord& project) {
    BusModelBuilder reopened;
    reopened.session().request.session = &project;
    if (!loadBusConfig(reopened.session())) return {0xFFFF};
    return displayAddresses(reopened.model());
}

// The configurator on a project whose configuration is the small example
// bus (a management device, two LDs, three I/O devices in two groups).
class ConfiguratorOnExampleBus : public BusConfiguratorFixture {
protected:
    void SetUp() override {
        BusConfiguratorFixture::SetUp();
        exampleBus(bus);
        writeConfiguration(bus);
    }
    BusModelBuilder bus;
};

TEST_F(ConfiguratorOnExampleBus, LeavingShowsTheTestFormAndAsks955ThenSavesTheListsState) {
    struct Wait {
        bool form;
        std::vector<int> softKeys;
        std::string message;
        uint16_t helpNumber;
        uint16_t view;
    };
    std::vector<Wait> waits;
    uint16_t listCursor = 0, listKind = 0, listSize = 0;
    g_currentHelpNumber = 1234;
    // Esc from the list, N keeps the configurator open, Esc and Enter (Yes)
    // leave.
    const uint16_t result = run({kEsc, kNo, kEnter, kEsc, kEnter}, [&](int) {
        waits.push_back({screen().find("Config. test") != std::string::npos, softKeysShown(), messageLine(),
                         g_currentHelpNumber, session().currentView});
        listCursor = view(kListView).cursor;
        listKind = view(kListView).viewKind;
        listSize = view(kListView).sizeLimit;
    });

    EXPECT_EQ(result, kLeaveBack);
    EXPECT_EQ(g_currentHelpNumber, 1234);
    ASSERT_EQ(waits.size(), 5u);
    // The list first, with its soft keys.
    EXPECT_FALSE(waits[0].form);
    EXPECT_EQ(waits[0].softKeys, (std::vector<int>{1, 2, 5, 6, 7, 9, 10}));
    EXPECT_EQ(waits[0].helpNumber, help::kViewHelpBase);
    // The test form with F1 only and the question.
    for (size_t w : {1u, 2u, 4u}) {
        SCOPED_TRACE(w);
        EXPECT_TRUE(waits[w].form);
        EXPECT_EQ(waits[w].softKeys, std::vector<int>{1});
        EXPECT_THAT(waits[w].message, HasSubstr("Leave the bus configurator"));
        EXPECT_EQ(waits[w].helpNumber, help::kLeaveBusConfigurator);
    }
    // No: the list again, the form gone.
    EXPECT_FALSE(waits[3].form);
    EXPECT_EQ(waits[3].view, kListView);
    EXPECT_EQ(waits[3].message, "");

    // The configuration saved opens to the same devices, groups, LDs and
    // header words.
    BusModelBuilder reopened;
    reopened.session().request.session = &project();
    ASSERT_TRUE(loadBusConfig(reopened.session()));
    EXPECT_EQ(displayAddresses(reopened.model()), displayAddresses(bus.model()));
    for (uint16_t group : {1, 2}) EXPECT_EQ(groupMembers(group, reopened.model()), groupMembers(group, bus.model()));
    for (uint16_t ld : {40, 41}) EXPECT_EQ(ldGroupWords(ld, reopened.model()), ldGroupWords(ld, bus.model()));
    // The configuration test shown at leaving chose the Project LD the bus
    // lacked; the other header words are as they were.
    EXPECT_EQ(reopened.model().header(ModelWord::ProjectLd), 40);
    for (uint16_t w = 7; w <= 17; ++w) {
        if (w == static_cast<uint16_t>(ModelWord::ProjectLd)) continue;
        EXPECT_EQ(reopened.model().word(2u * w), bus.model().word(2u * w)) << w;
    }
    for (const char* name : {kCommentFileName, kMfpFileName, kAddFileName}) EXPECT_TRUE(projectFileExists(name)) << name;
    EXPECT_EQ(busConfigSummaryWord(kSummaryListCursor), listCursor);
    EXPECT_EQ(busConfigSummaryWord(kSummaryListKind), listKind);
    EXPECT_EQ(busConfigSummaryWord(kSummaryListSize), listSize);
    EXPECT_EQ(session().workBuffer, nullptr);
    EXPECT_FALSE(session().flags & kBusOpen);
    EXPECT_EQ(screen().find("Config. test"), std::string::npos);
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(ConfiguratorSession, AnEmptyConfigurationLeavesWithResult10AndIsSavedEmpty) {
    struct Wait {
        std::vector<int> softKeys;
        bool question;
        bool form;
        uint16_t view;
    };
    std::vector<Wait> waits;
    // Esc leaves the empty configuration; N to the question keeps it open,
    // Esc and Yes leave.
    const uint16_t result = run({kEsc, kNo, kEnter, kEsc, kEnter}, [&](int) {
        waits.push_back({softKeysShown(), messageLine().find("Leave the bus configurator") != std::string::npos,
                         screen().find("Config. test") != std::string::npos, session().currentView});
    });

    EXPECT_EQ(result, kLeaveEmpty);
    ASSERT_EQ(waits.size(), 5u);
    for (size_t w : {1u, 2u, 4u}) {
        SCOPED_TRACE(w);
        EXPECT_TRUE(waits[w].question);
        EXPECT_TRUE(waits[w].form);
        EXPECT_EQ(waits[w].softKeys, std::vector<int>{1});
    }
    EXPECT_FALSE(waits[3].question);
    EXPECT_FALSE(waits[3].form);
    EXPECT_EQ(waits[3].view, kListView);
    ASSERT_TRUE(projectFileExists(kWorkingImageName));
    EXPECT_EQ(savedDevices(project()), std::vector<uint16_t>{});
    EXPECT_TRUE(allKeysTaken());
}

// Every adding of a device past the fourth first compacts the model, which
// places its records anew; the list, prepared again after each, keeps the
// model whole up to a full bus and still shows the devices behind the
// add-device views, and all 64 devices are saved.
TEST_F(ConfiguratorSession, TheWholeBusIsFilledDeviceByDeviceAndSaved) {
    using namespace keys;
    std::vector<plat::InputEvent> script;
    std::vector<uint16_t> addresses;
    for (uint16_t address = 32; address <= 95; ++address) {
        // The menu shows by itself on the empty list; F7 opens it later.
        // The address form, "IO 8/8 R" in the views, its separation page
        // answered N.
        if (address != 32) script.push_back(buskeys::function(7));
        script = script + typed("s") + typed(std::to_string(address)) +
                 std::vector{buskeys::function(10), kTab, kUp, kUp, kUp, kUp, kDown, kDown, buskeys::function(10),
                             keyEvent('n', 49), buskeys::function(10), buskeys::function(10)};
        addresses.push_back(address);
    }
    script = script + std::vector{kEsc, kYes, kEnter};
    std::vector<std::string> inconsistencies;
    std::vector<std::string> listsBehindTheViews;
    run(script, [&](int) {
        if (lastMessageNumber() == msg::kBusDataInconsistent) inconsistencies.push_back(messageLine());
        if (displayCount(model()) > 4 && screen().find("Manufacturer") != std::string::npos)
            listsBehindTheViews.push_back(screenRow(screen(), 1));
    });
    EXPECT_TRUE(allKeysTaken());
    EXPECT_THAT(inconsistencies, testing::IsEmpty());
    EXPECT_FALSE(listsBehindTheViews.empty());
    for (const std::string& row : listsBehindTheViews) EXPECT_THAT(row, HasSubstr("32:")) << row;
    EXPECT_EQ(savedDevices(project()), addresses);
}

TEST_F(ConfiguratorSession, AnEmptyListWaitsForEachKeyAndTakesItOnce) {
    // The empty list reads no key itself: a key that does nothing there is
    // taken once, and the next one is waited for.
    EXPECT_EQ(run({keyEvent('x'), keyEvent('7'), kEsc, kEnter}), kLeaveEmpty);
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(ConfiguratorSession, SoftKeysAndHelpFollowTheViewAndItsState) {
    enum class Bus { Empty, IoOnly, Example };
    struct Case {
        const char* what;
        Bus bus;
        bool online;
        uint16_t screenMode;  // 0 25 lines, 2 50 lines
        uint16_t view;
        uint16_t kind;        // view 9's content kind, view 3's table kind
        uint16_t formFrom;    // the view the form was opened from
        uint16_t context;
        uint16_t mask;
        uint16_t help;
    };
    // Masks written by hand: F1 = 0x200 ... F10 = 0x001; F5 0x020 only with
    // an LD, F6 0x010 only with a group.
    const Case cases[] = {
        {"empty list", Bus::Empty, false, 0, 0, 0, 0, 92, 0x209, 7310},
        {"list", Bus::Example, false, 0, 0, 0, 0, 92, 0x33B, 7310},
        {"list without LD and group", Bus::IoOnly, false, 0, 0, 0, 0, 92, 0x30B, 7310},
        {"overview, 25 lines", Bus::Example, false, 0, 1, 0, 0, 92, 0x301, 7311},
        {"overview, 50 lines", Bus::Example, false, 2, 1, 0, 0, 92, 0x331, 7311},
        {"info", Bus::Example, false, 0, 2, 0, 0, 92, 0x231, 7312},
        {"properties", Bus::Example, false, 0, 3, 0x2021, 0, 7, 0x231, 7313},
        {"alarm list", Bus::Example, false, 0, 3, 0x6120, 0, 7, 0x235, 7313},
        {"second table", Bus::Example, false, 0, 4, 0, 0, 92, 0x231, 7314},
        {"LD panel", Bus::Example, false, 2, 10, 0, 0, 92, 0x231, 7320},
        {"group panel", Bus::Example, false, 2, 11, 0, 0, 92, 0x231, 7321},
        {"manufacturers, 25 lines", Bus::Example, false, 0, 5, 0, 0, 92, 0x201, 7315},
        {"manufacturers, 50 lines", Bus::Example, false, 2, 5, 0, 0, 92, 0x231, 7315},
        {"activation, 25 lines", Bus::Example, false, 0, 8, 0, 0, 92, 0x201, 7318},
        {"address form, 25 lines", Bus::Example, false, 0, 9, 0x3000, 5, 92, 0x201, 7333},
        {"address form, 50 lines", Bus::Example, false, 2, 9, 0x3000, 5, 92, 0x231, 7333},
        {"group form, 25 lines", Bus::Example, false, 0, 9, 0x4000, 0, 92, 0x205, 7334},
        {"LD form, 50 lines", Bus::Example, false, 2, 9, 0x5000, 0, 92, 0x235, 7335},
        {"test form", Bus::Example, false, 0, 9, 0x6000, 0, 92, 0x201, 7336},
        {"device form from the versions", Bus::Example, false, 0, 9, 0x7000, 7, 92, 0x201, 7333},
        {"device form from the list", Bus::Example, false, 0, 9, 0x7000, 0, 92, 0x231, 7333},
        {"online list", Bus::Example, true, 0, 0, 0, 0, 93, 0x237, 7300},
        {"online list without LD and group", Bus::IoOnly, true, 0, 0, 0, 0, 93, 0x207, 7300},
        {"online properties", Bus::Example, true, 0, 3, 0x62CF, 0, 93, 0x235, 7300},
    };
    const uint16_t savedMode = g_screenMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder bus;
        if (c.bus == Bus::Example) exampleBus(bus);
        if (c.bus == Bus::IoOnly) bus.typedDevice(33, buskind::kIo, 0x0999);
        writeConfiguration(bus);
        ASSERT_EQ(open(), 0);
        g_screenMode = c.screenMode;
        session().flags = static_cast<uint16_t>(session().flags | (c.online ? kBusOnline : 0));
        session().currentView = c.view;
        if (c.view == kFormView) {
            view(kFormView).viewKind = static_cast<uint16_t>((view(kFormView).viewKind & 0x0FFF) | c.kind);
            session().formViewWord = static_cast<uint16_t>(kFormView << 8 | c.formFrom);
        }
        if (c.view == kPropertiesView) static_cast<TableContext*>(view(3).context)->tableKind = c.kind;

        const BusSoftKeys keys = busSoftKeys(session());

        EXPECT_EQ(keys.context, c.context);
        EXPECT_EQ(keys.mask, c.mask);
        EXPECT_EQ(keys.help, c.help);
        g_screenMode = savedMode;
        session().flags = static_cast<uint16_t>(session().flags & ~kBusOnline);
        close();
    }
}

TEST_F(ConfiguratorSession, ThePropertiesViewShowsTheHelpItsTableChose) {
    BusModelBuilder bus;
    exampleBus(bus);
    writeConfiguration(bus);
    ASSERT_EQ(open(), 0);
    session().currentView = kPropertiesView;
    view(kPropertiesView).helpNumber = 7602;
    EXPECT_EQ(busSoftKeys(session()).help, 7602);
}

// The keys of the list view that the loop hands on: to the actions, the
// menus and the form completion, whose calls the trace shows.
TEST_F(ConfiguratorOnExampleBus, TheKeyTableHandsEachKeyToItsCommand) {
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;  // then Esc and Enter leave
        std::vector<std::string> calls;      // in this order
        bool opensProperties = false;        // view 3 current, then the list again
    };
    const Case cases[] = {
        {"F8 deletes in the list", {function(8)}, {"dispatchBusAction 26368"}},
        {"Del deletes in the list", {buskeys::kDel}, {"dispatchBusAction 26368"}},
        {"a hex digit", {keyEvent('7')}, {"dispatchBusAction 24688"}},
        {"another key", {keyEvent('x')}, {"dispatchBusAction 25856"}},
        {"F2 opens the info", {function(2)}, {"dispatchBusAction 18432"}},
        {"F9 on 25 lines: the panels park around the menu, Esc closes it",
         {function(9), kEsc},
         {"parkSidePanels 1", "parkSidePanels 2", "busMenuCommand 835", "parkSidePanels 3"}},
        {"F7, Esc closes the menu", {function(7), kEsc}, {"busMenuCommand 833"}},
        {"Enter shows the entry in view 3, Esc comes back",
         {kEnter, kEsc},
         {"dispatchBusAction 25600", "dispatchBusAction 16384"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::clearCallTrace();
        std::vector<uint16_t> views;
        const uint16_t result = run(c.keys + std::vector<plat::InputEvent>{kEsc, kEnter},
                                    [&](int) { views.push_back(session().currentView); });
        EXPECT_EQ(result, kLeaveBack);
        EXPECT_TRUE(allKeysTaken());
        // The calls appear in the trace in this order (others between them).
        size_t next = 0;
        for (const std::string& call : trace())
            if (next < c.calls.size() && call == c.calls[next]) ++next;
        EXPECT_EQ(next, c.calls.size()) << testing::PrintToString(trace());
        if (c.opensProperties) {
            // Enter made view 3 current; Esc in it went back to the list.
            ASSERT_GE(views.size(), 3u);
            EXPECT_EQ(views[1], kPropertiesView);
            EXPECT_EQ(views[2], kListView);
        }
    }
}

TEST_F(ConfiguratorOnExampleBus, F10InTheListLeavesThroughTheQuestion) {
    std::vector<std::string> messages;
    EXPECT_EQ(run({function(10), kEnter}, [&](int) { messages.push_back(messageLine()); }), kLeaveBack);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[1], HasSubstr("Leave the bus configurator"));
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(ConfiguratorOnExampleBus, F5AndF6OpenAndCloseTheSidePanelsOnlyWhenOffered) {
    struct Seen {
        bool ldPanel;
        bool groupPanel;
    };
    std::vector<Seen> seen;
    const auto atWait = [&](int) {
        seen.push_back({viewOpen(kLdPanelView), viewOpen(kGroupPanelView)});
    };
    run({function(5), function(6), function(5), function(6), kEsc, kEnter}, atWait);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_FALSE(seen[0].ldPanel);
    EXPECT_TRUE(seen[1].ldPanel);
    EXPECT_FALSE(seen[1].groupPanel);
    EXPECT_TRUE(seen[2].ldPanel);
    EXPECT_TRUE(seen[2].groupPanel);
    EXPECT_FALSE(seen[3].ldPanel);
    EXPECT_TRUE(seen[3].groupPanel);
    EXPECT_FALSE(seen[4].groupPanel);
}

TEST_F(ConfiguratorOnExampleBus, OnTwentyFiveLinesThePanelsMakeWayForAMenu) {
    std::vector<std::pair<bool, bool>> seen;  // LD panel, group panel open at each wait
    run({function(5), function(6), function(7), kEsc, kEsc, kEnter},
        [&](int) { seen.emplace_back(viewOpen(kLdPanelView), viewOpen(kGroupPanelView)); });
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[2], std::make_pair(true, true)) << "both panels open before F7";
    EXPECT_EQ(seen[3], std::make_pair(false, false)) << "parked while the menu shows";
    EXPECT_EQ(seen[4], std::make_pair(true, true)) << "back after the menu";
    EXPECT_TRUE(allKeysTaken());
}

// "Group-IOD allocation" as a user walks it: the form opens with the
// cursor on group 0, past the headings above the matrix; Enter chooses
// the group; the cursor keys move to device 50's cell without a message;
// Enter there shows the device in the group's line at once.
TEST_F(ConfiguratorSession, TheGroupFormOpensOnGroupZeroAndShowsTheDeviceTakenIntoTheGroup) {
    BusModelBuilder bus;
    exampleBus(bus);
    bus.typedDevice(50, buskind::kIo, 0x0999, 1, 0x0123);
    writeConfiguration(bus);
    std::vector<plat::InputEvent> keys{function(7), keyEvent('g'), kEnter, keys::kDown, keys::kDown};
    keys.insert(keys.end(), 10, keys::kRight);
    keys.insert(keys.end(), {kEnter, kEsc, kEsc, kEnter});
    struct Seen {
        int16_t row, column;
        uint16_t markedCell;
        bool chosen;
        uint16_t group;
        std::string message;
        std::string screen;
    };
    std::vector<Seen> seen;
    // Adding a device leaves the catalogue's current number elsewhere.
    ASSERT_EQ(open(), 0);
    session().catalogue->listCursor = 99;
    run(keys, [&](int) {
        if (session().currentView != kFormView) return;
        int16_t column = 0;
        const int16_t row = getViewCursor(&column, view(kFormView));
        const DescriptionCatalogue& catalogue = *session().catalogue;
        seen.push_back({row, column, view(kFormView).markedCell, (catalogue.commandWord & kAllocationChosen) != 0,
                        catalogue.activationWord, messageLine(), screen()});
    });
    // The opening, Enter, two rows down, ten columns right, Enter (then the
    // test form of leaving).
    ASSERT_GE(seen.size(), 15u);
    // Group 0 is the first cell of the matrix's first row, marked alone.
    EXPECT_EQ(seen[0].row, 4);
    EXPECT_EQ(seen[0].column, 1);
    EXPECT_EQ(seen[0].markedCell, 0x0105);
    EXPECT_THAT(seen[0].screen, HasSubstr("[00]"));
    EXPECT_FALSE(seen[0].chosen);
    EXPECT_TRUE(seen[1].chosen);
    EXPECT_EQ(seen[1].group, 0);
    EXPECT_THAT(seen[1].screen, HasSubstr(": 00 : ---"));
    for (size_t i = 2; i < 15; ++i) EXPECT_EQ(seen[i].message, "") << i;
    EXPECT_EQ(seen[13].row, 6);
    EXPECT_EQ(seen[13].column, 11);
    EXPECT_THAT(seen[14].screen, HasSubstr(": 00 : 50 "));
}

TEST_F(ConfiguratorOnExampleBus, TabMovesIntoAnOpenPanelAndClosingItGivesTheFocusBack) {
    std::vector<uint16_t> views;
    run({function(5), keyEvent(9, 15), function(5), kEsc, kEnter},
        [&](int) { views.push_back(session().currentView); });
    EXPECT_EQ(views, (std::vector<uint16_t>{kListView, kListView, kLdPanelView, kListView, kFormView}));
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(ConfiguratorSession, F5AndF6DoNothingWithoutLdOrGroup) {
    BusModelBuilder bus;
    bus.typedDevice(33, buskind::kIo, 0x0999);
    writeConfiguration(bus);
    bool panelSeen = false;
    run({function(5), function(6), kEsc, kEnter},
        [&](int) { panelSeen = panelSeen || viewOpen(kLdPanelView) || viewOpen(kGroupPanelView); });
    EXPECT_FALSE(panelSeen);
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(ConfiguratorOnExampleBus, F8InTheAlarmListDeletesOnlyAfterYesTo974) {
    // The alarm list needs the fieldbus option of the configuration data.
    const uint16_t flags = g_configDbHeader->typeFlags;
    g_configDbHeader->typeFlags = static_cast<uint16_t>(flags | 0x2000);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        plat::clearCallTrace();
        std::vector<std::string> messages;
        // F7, "Alarms": view 3 shows the alarm list; F8 asks 974; Esc goes
        // back to the list and leaves.
        run({function(7), keyEvent('a'), function(8), yes ? kYes : kNo, kEnter, kEsc, kEsc, kEnter},
            [&](int) { messages.push_back(messageLine()); });
        EXPECT_TRUE(allKeysTaken());
        EXPECT_THAT(messages, testing::Contains(HasSubstr("alarm")));
        EXPECT_EQ(traced("dispatchBusAction 26371"), yes);
    }
    g_configDbHeader->typeFlags = flags;
}

// The online session (mode 201) on the saved configuration, its online
// functions scripted: the results of step 3 in turn (0 once they run out).
class OnlineConfigurator : public BusConfiguratorFixture {
protected:
    void SetUp() override {
        BusConfiguratorFixture::SetUp();
        saved_ = g_busOnlineStandIns;
        savedOnlineRecord_ = g_configOnlineRecord;
        stepResults().clear();
        g_busOnlineStandIns.busOnlineStep = [](uint16_t step, BusSession&) -> uint16_t {
            auto& results = stepResults();
            if (step != kOnlineRunFunction || results.empty()) return 0;
            const uint16_t result = results.front();
            results.erase(results.begin());
            return result;
        };
        exampleBus(bus);
        writeConfiguration(bus, kSavedImageName);
        g_configRequest = 0;
        session().deviceMasks = &masks;
    }
    void TearDown() override {
        g_busOnlineStandIns = saved_;
        g_configOnlineRecord = savedOnlineRecord_;
        BusConfiguratorFixture::TearDown();
    }
    static std::vector<uint16_t>& stepResults() {
        static std::vector<uint16_t> results;
        return results;
    }
    // The release call that follows an online session still open.
    void release() {
        session().mode = 202;
        EXPECT_EQ(busConfigSession(session()), 0);
    }

    BusModelBuilder bus;
    BusDeviceMasks masks;
    BusOnlineStandIns saved_{};
    RequestContext* savedOnlineRecord_ = nullptr;
};

TEST_F(OnlineConfigurator, AStepResultOfOneEndsTheSessionWithZeroAndNothingIsWritten) {
    stepResults() = {0, 1};
    std::vector<int> softKeys;
    uint16_t helpNumber = 0;
    ASSERT_EQ(open(201, kBusOnline), 0);
    const uint16_t result = run({function(8)}, [&](int) {
        softKeys = softKeysShown();
        helpNumber = g_currentHelpNumber;
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(softKeys, (std::vector<int>{1, 5, 6, 8, 9, 10}));
    EXPECT_EQ(helpNumber, 7300);
    // The masks read at the opening, the status shown, F8 refreshes.
    const std::vector<std::string> calls = trace();
    EXPECT_THAT(calls, testing::IsSupersetOf({"busOnlineStep 4", "busOnlineStep 1", "busOnlineStep 3"}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "busOnlineStep 4"), 2);
    // The configured devices of the model.
    EXPECT_EQ(masks.bytes[BusDeviceMasks::kConfigured], 0x0F);  // 32 to 35
    EXPECT_EQ(masks.bytes[BusDeviceMasks::kConfigured + 1], 0x03);  // 40, 41
    // Open until the release call; nothing written.
    EXPECT_TRUE(session().flags & kBusOpen);
    EXPECT_NE(session().workBuffer, nullptr);
    release();
    EXPECT_EQ(session().flags, 0);
    EXPECT_EQ(session().workBuffer, nullptr);
    EXPECT_EQ(session().views[kListView], nullptr);
    EXPECT_FALSE(projectFileExists(kWorkingImageName));
    for (uint8_t b : g_busConfigSummary) EXPECT_EQ(b, 0);
}

TEST_F(OnlineConfigurator, EscLeavesWithoutTheQuestion) {
    ASSERT_EQ(open(201, kBusOnline), 0);
    std::vector<std::string> messages;
    EXPECT_EQ(run({kEsc}, [&](int) { messages.push_back(messageLine()); }), kLeaveBack);
    EXPECT_THAT(messages, testing::Each(testing::Not(HasSubstr("Leave the bus configurator"))));
    EXPECT_TRUE(allKeysTaken());
    release();
    EXPECT_FALSE(projectFileExists(kWorkingImageName));
}

TEST_F(OnlineConfigurator, TheControllersConfigurationIsAskedForFirstWhenFlaggedOrFromTheOnlineMenu) {
    uint16_t sequence = 0;
    RequestContext online;
    online.sequenceCounter = &sequence;
    online.session = &project();
    struct Case {
        const char* what;
        uint16_t flags;
        uint16_t request;
        bool asked;
    };
    const Case cases[] = {
        {"the same program", kBusOnline, 0, false},
        {"another program in the controller", kBusOnline | kBusFromController, 0, true},
        {"the configurator from the online menu", 0, kConfigFromOnline, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::clearCallTrace();
        g_configRequest = c.request;
        g_configOnlineRecord = c.request == kConfigFromOnline ? &online : nullptr;
        session().request = RequestContext{};
        session().request.session = &project();
        ASSERT_EQ(open(0, c.flags), 0);
        EXPECT_EQ(traced("readBusConfigFromController"), c.asked);
        EXPECT_EQ(session().request.sequenceCounter, c.request == kConfigFromOnline ? &sequence : nullptr);
        // Nothing came from the controller: the file was read.
        EXPECT_FALSE(displayAddresses(model()).empty() && (c.flags & kBusOnline));
        close();
    }
}

TEST_F(ConfiguratorSession, Modes4And5RunWithoutAWindow) {
    BusModelBuilder bus;
    exampleBus(bus);
    bus.model().setHeader(ModelWord::ProjectLd, 40);
    writeConfiguration(bus);
    session().mode = 5;
    EXPECT_EQ(busConfigSession(session()), 5);
    ASSERT_NE(session().model, nullptr);
    EXPECT_EQ(displayAddresses(model()), displayAddresses(bus.model()));
    releaseBusWork(session());

    const std::string before = readFile(projectFile(kWorkingImageName));
    session() = BusSession{};
    session().request.session = &project();
    session().mode = 4;
    EXPECT_EQ(busConfigSession(session()), 4);
    EXPECT_EQ(session().workBuffer, nullptr);
    EXPECT_TRUE(projectFileExists(kBusDataFileName));
    EXPECT_EQ(readFile(projectFile(kWorkingImageName)), before);
    EXPECT_FALSE(projectFileExists(kCommentFileName));
}

}  // namespace

TEST_F(ConfiguratorOnExampleBus, LeavingAgainWithoutChangesRewritesTheSameBytes) {
    ASSERT_EQ(run({kEsc, kEnter}), kLeaveBack);
    const char* names[] = {kWorkingImageName, kCommentFileName, kMfpFileName, kAddFileName};
    std::vector<std::string> first;
    for (const char* name : names) first.push_back(readFile(projectFile(name)));
    ASSERT_EQ(run({kEsc, kEnter}), kLeaveBack);
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(readFile(projectFile(names[i])), first[i]);
    }
}
