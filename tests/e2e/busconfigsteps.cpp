/*
 * Drives the bus configurator by sending keys and then waiting for the screen text that shows they
 * were taken, so that a key seldom goes to a screen that is still changing. Each terminal step
 * returns false at the first wait that fails and leaves the terminal where it stands, so a caller
 * has to stop there. The project must be on disk before the configurator is opened; adding and
 * viewing devices start from the device list, and leaving it comes last.
 */
#include "busconfigsteps.h"

#include <filesystem>

#include "configdb.h"
#include "programkind.h"
#include "settingsfiles.h"

namespace e2e {

void writeBusProject(const ProgramFolder& folder, const std::string& relative, uint16_t type) {
    std::filesystem::create_directories(folder.file(relative));
    testing_support::ConfigDb db;
    // The two bits count inversely: bit 0 set turns the selective shutdown off, bit 1 clear turns
    // the fieldbus on.
    db.optionBits = 0xFFFD;  // no selective shutdown, the fieldbus on
    db.parameterBytes[1] = 30;
    db.controllerType = type;
    db.configFormat = 0x20;
    db.identPairs[0] = {0x0110, 0x0001};  // DI 16
    folder.write(relative + "/" + testing_support::kConfigDbFileName, testing_support::configDbFile(db));
    testing_support::projectSettingsFile(testing_support::kFs).write(folder.file(relative + "/PPROJEKT.SET"));
}

bool chooseKeyralink(Tmux& terminal) {
    if (!terminal.waitForScreen("ZLK CONFIGURATION") || !terminal.waitForScreen("Keyralink")) return false;
    terminal.keys({"k"});
    // The password entry belongs to the page menu, so its disappearing tells that the menu has
    // been left; leaveBusConfiguratorSaving waits for the same text to come back.
    return terminal.waitUntilGone("ZLK start-up password");
}

bool openBusConfigurator(Tmux& terminal) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Default directory settings")) return false;
    terminal.keys({"c"});
    return chooseKeyralink(terminal);
}

// Both ways of adding end on the same pair of waits: the description views gone and `listed` on
// the screen. `listed` should therefore be text that only the new device brings, or an older row
// satisfies the wait.
bool addBusDevice(Tmux& terminal, const char* letter, const std::string& address, const std::string& listed,
                  bool fromList, const char* separation) {
    if (fromList) terminal.keys({"F7"});
    if (!terminal.waitForScreen(".M,Add Management Device")) return false;
    terminal.keys({letter});
    // Waiting for the menu to go as well keeps the address from being typed into a menu still on
    // the screen.
    if (!terminal.waitForScreen("Device (32-95) : ") || !terminal.waitUntilGone(".M,Add Management Device"))
        return false;
    terminal.text(address);
    // The echoed address proves that all its characters have arrived before F10 confirms them.
    if (!terminal.waitForScreen("Device (32-95) : " + address)) return false;
    terminal.keys({"F10"});
    if (!terminal.waitForScreen("Device version")) return false;
    terminal.keys({"F10"});
    if (separation != nullptr) {
        // The page is recognised by its offered answer N. The first F10 below closes this page,
        // the second confirms the description views behind it, and the wait between them keeps the
        // two apart.
        if (!terminal.waitForScreen("1st input in group B ( n,0-7 ) : N")) return false;
        terminal.text(separation);
        terminal.keys({"F10"});
        if (!terminal.waitUntilGone("Separation option")) return false;
        terminal.keys({"F10"});
    }
    return terminal.waitUntilGone("Device version") && terminal.waitForScreen(listed);
}

bool addDescribedDevice(Tmux& terminal, const std::string& address, const DescribedDevice& device,
                        const std::string& listed, const FirstPage& page) {
    terminal.keys({"F7"});
    if (!terminal.waitForScreen(".S,Add I/O Device")) return false;
    terminal.keys({"S"});
    if (!terminal.waitForScreen("Device (32-95) : ") || !terminal.waitUntilGone(".S,Add I/O Device"))
        return false;
    terminal.text(address);
    if (!terminal.waitForScreen("Device (32-95) : " + address)) return false;
    terminal.keys({"F10"});
    if (!terminal.waitForScreen("Device version")) return false;
    // The views keep their places from an earlier adding: up to the first
    // row of each (more Ups than rows stay on the first).
    terminal.keys(std::vector<std::string>(8, "Up"));
    // The manufacturer has to be chosen before Tab, because the names in the second view are those
    // of the chosen manufacturer; nameDowns counts from the first of them.
    terminal.keys(std::vector<std::string>(static_cast<size_t>(device.manufacturerDowns), "Down"));
    terminal.keys({"Tab"});
    terminal.keys(std::vector<std::string>(8, "Up"));
    terminal.keys(std::vector<std::string>(static_cast<size_t>(device.nameDowns), "Down"));
    terminal.keys({"F10"});
    if (page.shows != nullptr) {
        if (!terminal.waitForScreen(page.shows)) return false;
        // With nothing typed there is no echo to wait for, and the page is confirmed as offered.
        if (!page.typed.empty()) {
            terminal.text(page.typed);
            if (!terminal.waitForScreen(page.answered)) return false;
        }
        terminal.keys({"F10"});
        if (!terminal.waitUntilGone(page.shows)) return false;
        terminal.keys({"F10"});
    }
    return terminal.waitUntilGone("Device version") && terminal.waitForScreen(listed);
}

bool openDeviceView(Tmux& terminal, const std::string& address) {
    // Every instance of the list once at most.
    for (int tries = 0; tries < 16; ++tries) {
        terminal.keys({"Enter"});
        if (!terminal.waitForScreen("Device address")) return false;
        // The label can be drawn before its value, so the row is polled until ": " stands in it;
        // comparing earlier could pass over the right device.
        if (!e2e::waitUntil([&] { return contains(rowWith(terminal.screen(), "Device address"), ": "); }))
            return false;
        // A match on the beginning is enough: "50.A" finds just that instance, while "50" would
        // stop at the first instance of device 50 it meets.
        if (contains(rowWith(terminal.screen(), "Device address"), ": " + address)) return true;
        // F10 leaves the view unchanged (Esc may ask about changes after
        // an adding).
        terminal.keys({"F10"});
        if (!terminal.waitUntilGone("Device address")) return false;
        terminal.keys({"Right"});
    }
    return false;
}

bool leaveBusConfiguratorSaving(Tmux& terminal) {
    terminal.keys({"Escape"});
    if (!terminal.waitForScreen("Leave the bus configurator and save the configuration? (Y/N)")) return false;
    terminal.text("Y");
    terminal.keys({"Enter"});
    if (!terminal.waitUntilGone("Leave the bus configurator") || !terminal.waitForScreen("ZLK start-up password"))
        return false;
    // The page menu: Esc leaves the configuration, which writes its data
    // blocks where they differ, after a question.
    terminal.keys({"Escape"});
    bool asked = false;
    // Two outcomes are possible, the question or the main menu at once when no block differs. The
    // poll ends on either, and `asked` keeps which one the last screen showed, so that Y is typed
    // only to a question.
    if (!waitUntil([&] {
            const std::string screen = terminal.screen();
            asked = contains(screen, "Write the configuration data block");
            return asked || contains(screen, "Project directory");
        }))
        return false;
    if (asked) {
        terminal.text("Y");
        terminal.keys({"Enter"});
    }
    return terminal.waitUntilGone("ZLK CONFIGURATION") && terminal.waitForScreen("FS-Project") &&
           terminal.waitForScreen("Project directory");
}

}  // namespace e2e
