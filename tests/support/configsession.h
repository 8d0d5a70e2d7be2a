// The configurator session as its tests meet it, on the configurator
// fixtures: for the tests of fields and keys, the pages' fixture with what a
// session adds for them (the undo journal and the soft-key window); for the
// tests that run konfig whole, the fixture project with a DB002 of a
// shipped type and the controller parameters a project of it holds.
#pragma once

#include <cstdint>

#include "configfixture.h"
#include "ctrlcfg/configurator.h"

namespace testing_support {

class ConfigSessionFixture : public ConfigPageFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Form field f of the kind at (column, row), its value word `word` and
    // check index `check`; the value taken from the value word.
    void defineField(uint16_t f, uint16_t kind, uint16_t word, uint16_t check, uint16_t column, uint16_t row);

private:
    uint16_t journal_[kUndoJournalWords] = {};
};

class ConfigProjectFixture : public ConfigFixture {
protected:
    void TearDown() override;

    // DB002 of the controller type with a DI 16 in slot 0 and the options
    // as given (0xFFFD: no selective shutdown, the fieldbus on), and
    // g_controllerParams as a project of it holds them.
    void prepareProject(uint16_t type, uint16_t optionBits, uint8_t busDb = 30, uint8_t shutdownDb = 20);

    CommandWords words;
};

}  // namespace testing_support
