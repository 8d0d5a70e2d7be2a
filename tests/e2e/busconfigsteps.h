// Steps through the bus configurator in a real terminal that more than one
// end-to-end test takes: opening it from the main menu, adding a device
// through the address form and the description views, leaving it with the
// configuration saved.
#pragma once

#include <cstdint>
#include <string>

#include "terminal.h"

namespace e2e {

// A fail-safe project for the bus configurator in the program folder's
// directory `relative` (made when missing): DB002 of the controller type
// with the Keyralink fieldbus on (its first DB DB030), no selective
// shutdown and a DI 16 in slot 0, and the project settings of an earlier
// run.
void writeBusProject(const ProgramFolder& folder, const std::string& relative, uint16_t type = 20);
// From the main menu: "FS-Project" > "Configuration", then "Keyralink" in
// the configuration's page menu.
bool openBusConfigurator(Tmux& terminal);
// "Keyralink" in the configuration's page menu, once the menu shows.
bool chooseKeyralink(Tmux& terminal);
// Menu 24 (F7 from the list, or shown by itself), the item's letter, the
// address typed into "Select device", F10 there and F10 in the description
// views (a device that can be split answers its separation page with
// `separation` and F10 first): the list shows the device by `listed`.
bool addBusDevice(Tmux& terminal, const char* letter, const std::string& address, const std::string& listed,
                  bool fromList = true, const char* separation = nullptr);
// A device of the descriptions, as the add-device views find it: the
// manufacturer `manufacturerDowns` rows below the first, the device name
// `nameDowns` rows below the first of that manufacturer's.
struct DescribedDevice {
    int manufacturerDowns = 0;
    int nameDowns = 0;
};
// The page a device shows before it is added: the text that shows it, the
// answer typed (none: the page taken as offered) and the text that shows
// the answer typed.
struct FirstPage {
    const char* shows = nullptr;
    std::string typed;
    std::string answered;
};
// Menu 24 (F7 from the list), "S", the address typed into "Select device",
// F10; in the description views the device chosen (Up to the first
// manufacturer and the first name, then Down); F10.  A device with a page
// before it is added gets it answered and F10, then F10 in the description
// views adds it.  The list shows the device by `listed`.
bool addDescribedDevice(Tmux& terminal, const std::string& address, const DescribedDevice& device,
                        const std::string& listed, const FirstPage& page = {});
// From the list: Enter on a device shows its view; while the view's
// "Device address" does not start with `address` (as "50.A"), F10 and
// Right to the next device of the list.  The view of `address` is shown.
bool openDeviceView(Tmux& terminal, const std::string& address);
// Leaves the configurator from its list: Esc, Y and Enter to question 955;
// then the configuration from its page menu with Esc, and Y and Enter to
// writing its data blocks when that is asked; the main menu is back.
bool leaveBusConfiguratorSaving(Tmux& terminal);

}  // namespace e2e
