#include "busconfigsteps.h"

namespace e2e {

bool openBusConfigurator(Tmux& terminal) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Default directory settings")) return false;
    terminal.keys({"c"});
    return true;
}

bool addBusDevice(Tmux& terminal, const char* letter, const std::string& address, const std::string& listed,
                  bool fromList, const char* separation) {
    if (fromList) terminal.keys({"F7"});
    if (!terminal.waitForScreen(".M,Add Management Device")) return false;
    terminal.keys({letter});
    if (!terminal.waitForScreen("Device (32-95) : ") || !terminal.waitUntilGone(".M,Add Management Device"))
        return false;
    terminal.text(address);
    if (!terminal.waitForScreen("Device (32-95) : " + address)) return false;
    terminal.keys({"F10"});
    if (!terminal.waitForScreen("Device version")) return false;
    terminal.keys({"F10"});
    if (separation != nullptr) {
        if (!terminal.waitForScreen("1st input in group B ( n,0-7 ) : N")) return false;
        terminal.text(separation);
        terminal.keys({"F10"});
        if (!terminal.waitUntilGone("Separation option")) return false;
        terminal.keys({"F10"});
    }
    return terminal.waitUntilGone("Device version") && terminal.waitForScreen(listed);
}

bool leaveBusConfiguratorSaving(Tmux& terminal) {
    terminal.keys({"Escape"});
    if (!terminal.waitForScreen("Leave the bus configurator and save the configuration? (Y/N)")) return false;
    terminal.text("Y");
    terminal.keys({"Enter"});
    return terminal.waitUntilGone("Leave the bus configurator") && terminal.waitForScreen("FS-Project") &&
           terminal.waitForScreen("Project directory");
}

}  // namespace e2e
