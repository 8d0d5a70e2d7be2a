// The bus configurator entered from the main menu as a user enters it: the
// project pull-down, its information window beside it, "Configuration".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyfeeder.h"
#include "shell/mainloop.h"
#include "startedprogram.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

class ConfigurationFromTheMainMenu : public StartedProgramFixture {
protected:
    void TearDown() override {
        g_keyPollMode = 0;
        win_resetTables();
        StartedProgramFixture::TearDown();
    }
};

TEST_F(ConfigurationFromTheMainMenu, OpensTheBusConfiguratorWithNothingOfTheMainMenuOnScreen) {
    start(2);
    openProject("PLANT");
    // Alt+P: the project pull-down with the information window beside it;
    // "Configuration": the empty configuration shows its message and its
    // menu; Esc, and Y to the question, leave it.
    std::vector<std::string> screens;
    KeyFeeder feeder(console);
    g_keyPollMode = 1;  // key reads wait with a time-out, where the keys are given
    feeder.feed({kAltP, keyEvent('c'), kEsc, kYes, kEnter}, [&](int) { screens.push_back(console.screenText()); });
    for (int pass = 0; pass < 3 && !feeder.allTaken(); ++pass) mainMenuPass(frame);
    EXPECT_TRUE(feeder.allTaken());

    ASSERT_EQ(screens.size(), 5u);
    EXPECT_NE(screens[1].find("Linked program"), std::string::npos) << screens[1];
    ASSERT_NE(screens[2].find("There is no Keyralink configuration yet."), std::string::npos) << screens[2];
    // Each wait of the configurator: its menu, its test form and question.
    for (size_t i = 2; i < screens.size(); ++i) {
        for (const char* mainMenu : {"FS-Project", "Project directory", "Link project", "Settings", "Fail-safe",
                                     "Protected by", "Linked program", "Controller"})
            EXPECT_EQ(screens[i].find(mainMenu), std::string::npos) << mainMenu << "\n" << screens[i];
    }
}

}  // namespace
