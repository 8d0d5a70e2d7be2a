// The bus configurator's menus, actions and forms: every refusal leaves the
// model as it was, the display items set the list's mode, adding goes
// through the address form and the description views, deleting clears the
// device's side-file entries, and an import changes nothing until the
// chosen configuration was read whole and checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "busmenus.h"
#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/devicelist.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/sidefiles.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;
using testing::ElementsAre;

namespace {

const plat::InputEvent kF7 = functionKey(7);
const plat::InputEvent kF9 = functionKey(9);

std::vector<uint8_t> modelBytes(const BusConfigModel& model) {
    return {model.bytes().begin(), model.bytes().begin() + model.freePointer()};
}

class BusMenus : public BusMenuFixture {
protected:
    // Devices added from the shipped descriptions as the add-device views
    // add them.
    void add(const char* file, uint16_t group, uint16_t activations, uint16_t address) {
        ASSERT_EQ(addDescribedDevice(session(), file, group, activations, address), 1) << file;
        view(kListView).handler(view(kListView), kViewPrepare);
    }
    void ioDevice(uint16_t address = 40) { add("IO8_1A", 3, 1, address); }
    // A controller that is management device and LD at 33 and an 8-in/
    // 8-out device at 40.
    void controllerAndIo() {
        add("C_MDLD", 2, 3, 33);
        ioDevice();
    }
    // The key the command left for the session's next read: F7 when it
    // asked for the menu again, else the Esc given here.
    uint16_t pushedKey() {
        feedKeys({kEsc});
        const uint16_t key = rkeyin();
        feedKeys({});
        return key;
    }
};

TEST_F(BusMenus, AnEmptyConfigurationShowsMessage905BeforeTheConfigurationMenu) {
    EXPECT_EQ(menu(kViewNoKey, {kEsc}), kLeaveEmpty);
    ASSERT_EQ(waitMessages.size(), 1u);
    EXPECT_EQ(waitMessages[0], msg::kNoDeviceConfigured);
    ASSERT_EQ(menuScreens.size(), 1u);
    EXPECT_NE(menuScreens[0].find(" Configuration "), std::string::npos);
    // F9 does nothing on an empty model.
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF9), {}), 0);
    EXPECT_TRUE(waitMessages.empty());
}

TEST_F(BusMenus, RefusedCommandsLeaveTheModelAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* item;
        uint16_t message;
        bool menuAgain;  // F7 pushed
    };
    const std::vector<Case> cases = {
        {"a second management device", [this] { controllerAndIo(); }, "m", msg::kManagementDeviceExists, false},
        {"no descriptions", [this] { controllerAndIo(); b->catalogue().descriptionCount = 0; }, "l",
         msg::kNoDescriptions, false},
        {"group-LD allocation without an LD", [this] { ioDevice(); }, "p", msg::kNeedsLdAndGroup,
         true},
        {"an I/O device as Project LD", [this] { controllerAndIo(); pointListAt(40); }, "j", msg::kNotProjectLd,
         true},
        {"alarms without an LD", [this] { ioDevice(); }, "a", msg::kNeedsLdAndGroup, true},
        {"alarms without the fieldbus option", [this] { controllerAndIo(); b->group(0, {40 | kFirstSide}); }, "a",
         msg::kFieldbusOptionOff, false},
        {"alarms without a group", [this] { controllerAndIo(); setFieldbusOption(true); }, "a",
         msg::kNeedsLdAndGroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.arrange();
        view(kListView).handler(view(kListView), kViewPrepare);
        const std::vector<uint8_t> before = modelBytes(model());
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed(c.item)), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(modelBytes(model()), before);
        EXPECT_EQ(session().currentView, kListView);
        EXPECT_EQ(session().formView, 0x7FFF);
        EXPECT_EQ(pushedKey(), c.menuAgain ? kKeyF7 : kKeyEsc);
        clearMessageLines();
    }
}

TEST_F(BusMenus, AnAltHotkeyInTheMenuEndsTheCommandWithItsCommand) {
    controllerAndIo();
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), {kAltP}), 1280 + 'P');
    EXPECT_EQ(session().currentView, kListView);
}

TEST_F(BusMenus, TheDisplayItemsSetTheListsModeAndOptions) {
    controllerAndIo();
    const struct {
        const char* item;
        uint16_t mode;
        uint16_t options;
    } cases[] = {
        {"g", kListByGroup, 0},  {"f", 4, 0}, {"d", kListByDevice, 0}, {"n", kListWithNames, 0},
        {"2", kListWithNames, kListHighlightGroups}, {"0", kListWithNames, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF9), typed(c.item)), 0);
        EXPECT_EQ(view(kListView).viewKind & kListModeBits, c.mode);
        EXPECT_EQ(view(kListView).viewKind & kListOptionBits, c.options);
        EXPECT_TRUE(session().pendingViewMask & 1);
    }
}

}  // namespace
