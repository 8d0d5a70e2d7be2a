// Steps through the bus configurator in a real terminal that more than one
// end-to-end test takes: opening it from the main menu, adding a device
// through the address form and the description views, leaving it with the
// configuration saved.
#pragma once

#include <string>

#include "terminal.h"

namespace e2e {

// From the main menu: "FS-Project" > "Configuration".
bool openBusConfigurator(Tmux& terminal);
// Menu 24 (F7 from the list, or shown by itself), the item's letter, the
// address typed into "Select device", F10 there and F10 in the description
// views (a device that can be split answers its separation page with
// `separation` and F10 first): the list shows the device by `listed`.
bool addBusDevice(Tmux& terminal, const char* letter, const std::string& address, const std::string& listed,
                  bool fromList = true, const char* separation = nullptr);
// Leaves the configurator from its list: Esc, Y and Enter to question 955;
// the main menu is back.
bool leaveBusConfiguratorSaving(Tmux& terminal);

}  // namespace e2e
