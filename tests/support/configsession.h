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

// ---------------------------------------------------------------------------
// Output pairs and signal groups
// ---------------------------------------------------------------------------

namespace testing_support {

inline constexpr ModuleIdent kModuleDo16Relay = {0x0211, 0x0001}; // 7 "DO 16 R": kind 3, S 0xF, V 2
inline constexpr ModuleIdent kModuleDo8 = {0x0212, 0x0001};       // 8 "DO 8": kind 4, S 0x1F

// A selective-shutdown type (DB 20) with the test-pulse module TP 8 in slot
// 0, DO 16 in slot 1 (position 2), DO 16 R in slot 2 (position 4), DO 8 in
// slot 3 (position 6) and DI 16 in slot 4 (position 8).
ConfigDb outputModulesConfigDb();
inline constexpr uint8_t kOutputModulesShutdownDb = 20;
// A point word of the DB data and a point index.
constexpr uint16_t pointWord(int position, int point) { return static_cast<uint16_t>(position << 8 | point); }
constexpr uint16_t pointIndex(int position, int point) { return static_cast<uint16_t>(16 * position + point); }

class OutputModulesFixture : public ConfigSessionFixture {
protected:
    void TearDown() override;
    // Writes the DB002 of outputModulesConfigDb and the selective-shutdown
    // DB, and reads them as a session does; the page globals as a session
    // starts them.
    void load(const SelectiveShutdownDb& shutdown);
    // The pages' tables stored into the DB data (as leaving does).
    void store();
    uint8_t shutdownByte(int k) const;
};

}  // namespace testing_support
