// The bus configurator entered from the main menu as a user enters it: the
// project pull-down, its information window beside it, "Configuration",
// "Keyralink".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogues.h"
#include "configdb.h"
#include "keyfeeder.h"
#include "shell/mainloop.h"
#include "startedprogram.h"
#include "ui/runstate.h"
#include "ctrlcfg/ctrlcfg.h"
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
    // A project of the fieldbus type 20 with a DI 16 in slot 0.
    testing_support::ConfigDb db;
    db.optionBits = 0xFFFD;
    db.parameterBytes[1] = 30;
    db.controllerType = 20;
    db.identPairs[0] = {0x0110, 0x0001};
    writeWholeFile(dir.file("PLANT/DB002.BIN"), testing_support::configDbFile(db));
    g_controllerParams = testing_support::shippedTypeParameters(dir.path(), 20);
    g_controllerParams.optionBits = 0xFFFD;
    g_controllerParams.busDb = 30;
    g_controllerParams.configFormat = 0x20;
    // Alt+P: the project pull-down with the information window beside it;
    // "Configuration", "Keyralink": the empty configuration shows its
    // message and its menu; Esc, and Y to the question, leave it; Esc
    // leaves the configuration, N to writing its data blocks.
    std::vector<std::string> screens;
    KeyFeeder feeder(console);
    g_keyPollMode = 1;  // key reads wait with a time-out, where the keys are given
    feeder.feed({kAltP, keyEvent('c'), keyEvent('k'), kEsc, kYes, kEnter, kEsc, kNo, kEnter},
                [&](int) { screens.push_back(console.screenText()); });
    for (int pass = 0; pass < 3 && !feeder.allTaken(); ++pass) mainMenuPass(frame);
    EXPECT_TRUE(feeder.allTaken());
    clearControllerParameterArea();

    ASSERT_EQ(screens.size(), 9u);
    EXPECT_NE(screens[1].find("Linked program"), std::string::npos) << screens[1];
    ASSERT_NE(screens[3].find("There is no Keyralink configuration yet."), std::string::npos) << screens[3];
    // Each wait of the configuration and the bus configurator: their
    // menus, the test form and the questions.
    for (size_t i = 2; i < screens.size(); ++i) {
        for (const char* mainMenu : {"FS-Project", "Project directory", "Link project", "Settings", "Fail-safe",
                                     "Protected by", "Linked program", "Controller"})
            EXPECT_EQ(screens[i].find(mainMenu), std::string::npos) << mainMenu << "\n" << screens[i];
    }
}

}  // namespace
