// The configurator's twelve views around a bus model, for the tests of its
// menus, actions and forms: each view with its handler, its context (the
// session, a table context or the description catalogue) and its content
// as the session lays them out on a 25-line screen, a project directory
// for the files, and the shipped device descriptions loaded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "busdescriptions.h"
#include "busimage.h"
#include "busmodel.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"

namespace testing_support {

class BusMenuFixture : public BusScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    BusSession& session() { return b->session(); }
    BusConfigModel& model() { return b->model(); }
    BusView& view(uint16_t slot) { return *session().views[slot]; }
    TableContext& table(uint16_t slot);
    std::string projectFile(const std::string& name) const { return project->file(name); }

    // Runs the menu command of the key with the keys given at its waits,
    // noting the message line, the last message's number and the screen at
    // each wait;
    // the keys not taken are dropped.
    uint16_t menu(int16_t key, std::vector<plat::InputEvent> script);
    // The same for F10.
    uint16_t finish(std::vector<plat::InputEvent> script = {});
    // Sets the fieldbus option of the configuration data block.
    void setFieldbusOption(bool on);
    // Puts the list view's cursor on the device of the address.
    void pointListAt(uint16_t address);

    std::unique_ptr<BusProject> project;
    std::unique_ptr<BusModelBuilder> b;
    LoadedCatalogue loaded;
    // The message line and the number of the last message at each wait.
    std::vector<std::string> waitLines;
    std::vector<uint16_t> waitMessages;
    std::vector<std::string> menuScreens;

private:
    std::array<TableContext, 16> tables_{};
    std::array<std::vector<uint8_t>, 16> cellText_{};
    ControllerParameters* savedHeader_ = nullptr;
    ControllerParameters savedParams_{};
    ControllerParameters params_{};
};

// Function keys and Alt letters of the key scripts.
plat::InputEvent functionKey(int n);
plat::InputEvent altKey(char letter, uint16_t scan);

}  // namespace testing_support
