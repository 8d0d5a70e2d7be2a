// The configurator's menus, actions and forms run one at a time on a
// session opened by the shared configurator fixture: a command with the
// keys given at its waits, what each wait showed, and the devices of the
// shipped descriptions added as the add-device views add them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "busconfigurator.h"
#include "keyfeeder.h"

namespace testing_support {

class BusMenuFixture : public BusConfiguratorFixture {
protected:
    // The session opened in mode 0 on the project without configuration.
    void SetUp() override;

    DescriptionCatalogue& catalogue() { return *session().catalogue; }

    // Runs the menu command of the key with the keys given at its waits,
    // noting the message line, the last message's number and the screen at
    // each wait; the keys not taken are dropped.
    uint16_t menu(int16_t key, std::vector<plat::InputEvent> script);
    // The same for F10.
    uint16_t finish(std::vector<plat::InputEvent> script = {});
    // Adds the device of a shipped description (file name without its
    // extension) as the add-device views add it, and has the list prepared
    // again.
    void addDevice(const char* file, uint16_t group, uint16_t activations, uint16_t address);
    // Puts the list view's cursor on the device of the address.
    void pointListAt(uint16_t address);
    // Sets the fieldbus option of the configuration data block.
    void setFieldbusOption(bool on);
    // The key a command left for the session's next read: the key pushed,
    // else the Esc given here.
    uint16_t pushedKey();

    std::vector<std::string> waitLines;
    std::vector<uint16_t> waitMessages;
    std::vector<std::string> menuScreens;

private:
    template <class Command>
    uint16_t withWaits(std::vector<plat::InputEvent> script, Command command);
};

}  // namespace testing_support
