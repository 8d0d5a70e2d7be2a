// The commands of the bus configurator: the view operations of the
// session, its menus, its action words and the completion of its forms.
#include <cstdint>
#include <string>

#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/model.h"
#include "buscfg/views.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

void closeBusViews(uint16_t mask, BusSession& session) {
    for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
        if ((mask & (1u << slot)) == 0) continue;
        BusView* view = session.views[slot];
        if (view == nullptr) continue;
        if (view->window != kViewNoWindow) win_close(static_cast<int16_t>(view->window));
        view->window = kViewNoWindow;
        view->style = static_cast<uint16_t>(view->style & ~(kViewShown | kViewPassiveColours));
    }
    session.pendingViewMask = static_cast<uint16_t>(session.pendingViewMask & ~mask);
}

uint16_t activateFormView(uint16_t kind, uint16_t viewWord, BusSession& session) {
    BusView* current = session.currentView < kConfiguratorViews ? session.views[session.currentView] : nullptr;
    if (current != nullptr && session.model != nullptr && displayCount(*session.model) != 0 &&
        (session.flags & kBusOnline) == 0)
        showViewPassive(0, *current);
    if (kind != kFormSelectDevice && session.catalogue != nullptr) session.catalogue->activationWord = 0;
    BusView* form = session.views[kFormView];
    if (form != nullptr) form->viewKind = static_cast<uint16_t>((form->viewKind & 0x0FFF) | (kind & 0xF000));
    session.formView = kFormView;
    session.pendingViewMask = static_cast<uint16_t>(session.pendingViewMask | (1u << kFormView));
    session.formViewWord = viewWord;
    return kFormView;
}

uint16_t countGroups(const BusConfigModel& model) {
    uint16_t groups = 0;
    for (uint16_t g = 0; g < 32; ++g)
        if (groupRecordAt(g, model) != 0) ++groups;
    return groups;
}

// The menus, actions and forms are not built yet: each notes its call and
// changes nothing.
uint16_t busMenuCommand(int16_t key, BusSession&) {
    plat::noteCall("busMenuCommand " + std::to_string(key));
    return 0;
}

uint16_t dispatchBusAction(uint16_t action, BusSession&) {
    plat::noteCall("dispatchBusAction " + std::to_string(action));
    return 0;
}

uint16_t openFormForEntry(uint16_t fromTo, uint16_t action, BusSession&) {
    plat::noteCall("openFormForEntry " + std::to_string(fromTo) + " " + std::to_string(action));
    return 0;
}

uint16_t finishBusForm(BusSession&) {
    plat::noteCall("finishBusForm");
    return kLeaveBack;
}

void parkSidePanels(uint16_t operation, BusSession&) { plat::noteCall("parkSidePanels " + std::to_string(operation)); }
