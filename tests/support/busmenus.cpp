/*
 * Runs single menu commands and the F10 finish on an opened configurator session and notes what
 * the screen showed at each wait for a key. Both go through withWaits, which fills three lists in
 * step and leaves them for the test until the next run. The other helpers bring the session into
 * the state a command needs.
 */
#include "busmenus.h"

#include <gtest/gtest.h>

#include "busdescriptions.h"
#include "buscfg/configurator.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ui/ui.h"

namespace testing_support {

void BusMenuFixture::SetUp() {
    BusConfiguratorFixture::SetUp();
    ASSERT_EQ(open(), 0);
    // The panels start as not open: nothing remembered from another test.
    parkSidePanels(1, session());
    parkSidePanels(2, session());
}

template <class Command>
uint16_t BusMenuFixture::withWaits(std::vector<plat::InputEvent> script, Command command) {
    waitLines.clear();
    waitMessages.clear();
    menuScreens.clear();
    feedKeys(std::move(script), [this](int) {
        waitLines.push_back(messageLine());
        waitMessages.push_back(lastMessageNumber());
        menuScreens.push_back(screen());
    });
    const uint16_t result = command();
    feedKeys({});
    return result;
}

uint16_t BusMenuFixture::menu(int16_t key, std::vector<plat::InputEvent> script) {
    return withWaits(std::move(script), [&] { return busMenuCommand(key, session()); });
}

uint16_t BusMenuFixture::finish(std::vector<plat::InputEvent> script) {
    return withWaits(std::move(script), [&] { return finishBusForm(session()); });
}

void BusMenuFixture::addDevice(const char* file, uint16_t group, uint16_t activations, uint16_t address) {
    // A failed assertion leaves only this helper, before the list is prepared; the calling test
    // goes on.
    ASSERT_EQ(addDescribedDevice(session(), file, group, activations, address), 1) << file;
    view(kListView).handler(view(kListView), kViewPrepare);
}

void BusMenuFixture::pointListAt(uint16_t address) {
    BusView& list = view(kListView);
    list.handler(list, kViewPrepare);
    list.drawFrom = static_cast<int16_t>(address);
    list.handler(list, -7);
}

void BusMenuFixture::setFieldbusOption(bool on) {
    ControllerParameters& params = *g_configDbHeader;
    params.typeFlags = static_cast<uint16_t>(on ? params.typeFlags | 0x2000 : params.typeFlags & ~0x2000);
}

uint16_t BusMenuFixture::pushedKey() {
    // The Esc gives the read something to take when no key was pushed, so an Esc result can also
    // mean that nothing was pushed.
    feedKeys({keys::kEsc});
    const uint16_t key = rkeyin();
    feedKeys({});
    return key;
}

}  // namespace testing_support
