// The page menu of a configurator session offers a module's pages as soon
// as the module is placed in the hardware registry, without leaving and
// reopening the configuration (a new configuration too), and stops offering
// them once the module is removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configurator.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using MenuKeys = std::vector<plat::InputEvent>;

bool menuShows(const std::string& screen, const std::string& item) { return screen.find(item) != std::string::npos; }

class PageMenuAfterRegistry : public testing_support::ConfigProjectFixture {};

TEST_F(PageMenuAfterRegistry, AModulePlacedOrRemovedChangesTheMenuAtOnce) {
    const plat::InputEvent hardware = keyEvent('h', 35);
    const plat::InputEvent f8 = keyEvent(0, 66);
    struct Case {
        const char* item;
        int downs;  // in the chooser, from the first module the type allows
    };
    // Type 20 allows the catalogue's modules 1-20, which the chooser lists
    // in order: DI 16 A (an alarm module), TP 8 (test pulses), AIO 4/2 (XW
    // channels).
    const Case cases[] = {{"Alarms", 2}, {"Test pulses", 3}, {"XW-Addresses", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        prepareProject(20, 0xFFFF);  // DI 16 in slot 0 only
        // The registry from the menu: the module into slot 1, leave; the
        // registry again: F8 removes it, leave; Esc leaves the session with
        // the configuration that DB002 holds (nothing to write).
        MenuKeys keys = {hardware, kDown, kEnter};
        for (int i = 0; i < c.downs; ++i) keys.push_back(kDown);
        keys.insert(keys.end(), {kEnter, kEsc});
        const size_t placed = keys.size();
        keys.insert(keys.end(), {hardware, kDown, f8});
        // Removing a test-pulse module is asked first.
        if (std::string(c.item) == "Test pulses") keys.insert(keys.end(), {kYes, kEnter});
        keys.push_back(kEsc);
        const size_t removed = keys.size();
        keys.push_back(kEsc);
        waitScreens.clear();
        feedKeys(keys);
        words.word[0] = 24;
        konfig(session(), words);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_EQ(waitScreens.size(), keys.size());
        // The menu at the start, after the module was placed, after it was
        // removed.
        for (size_t at : {size_t{0}, placed, removed})
            ASSERT_TRUE(menuShows(waitScreens[at], "ZLK start-up password")) << waitScreens[at];
        EXPECT_FALSE(menuShows(waitScreens[0], c.item)) << waitScreens[0];
        EXPECT_TRUE(menuShows(waitScreens[placed], c.item)) << waitScreens[placed];
        EXPECT_FALSE(menuShows(waitScreens[removed], c.item)) << waitScreens[removed];
    }
}

TEST_F(PageMenuAfterRegistry, ANewConfigurationOffersTestPulsesOnceItsModuleIsPlaced) {
    prepareProject(20, 0xFFFF);
    std::remove(projectFile(testing_support::kConfigDbFileName).c_str());
    // No DB002: the type page, its type taken with Y; the registry follows
    // with every slot empty: TP 8 into slot 0, leave; Esc and N to writing
    // DB002.
    MenuKeys keys = {kEsc, kYes, kEnter, kEnter, kDown, kDown, kDown, kEnter, kEsc};
    const size_t menu = keys.size();
    keys.insert(keys.end(), {kEsc, kNo, kEnter});
    waitScreens.clear();
    feedKeys(keys);
    words.word[0] = 24;
    konfig(session(), words);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_EQ(waitScreens.size(), keys.size());
    EXPECT_TRUE(menuShows(waitScreens[menu - 1], "Test pulse module 8")) << waitScreens[menu - 1];
    ASSERT_TRUE(menuShows(waitScreens[menu], "ZLK start-up password")) << waitScreens[menu];
    EXPECT_TRUE(menuShows(waitScreens[menu], "Test pulses")) << waitScreens[menu];
}

}  // namespace
