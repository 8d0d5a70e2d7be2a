// The configurator session as its tests meet it, on the configurator
// fixtures: for the tests of fields and keys, the pages' fixture with what a
// session adds for them (the undo journal and the soft-key window); for the
// tests that run konfig whole, the fixture project with a DB002 of a
// shipped type and the controller parameters a project of it holds.
#pragma once

#include <cstdint>
#include <vector>

#include "configfixture.h"
#include "linkproject.h"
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

    // DB002 of the controller type with a DI 16 (or the module given) in
    // slot 0 and the options as given (0xFFFD: no selective shutdown, the
    // fieldbus on), and g_controllerParams as a project of it holds them.
    void prepareProject(uint16_t type, uint16_t optionBits, uint8_t busDb = 30, uint8_t shutdownDb = 20,
                        ModuleIdent slot0 = kModuleDi16);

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
    // The same with another DB002 (its shutdownDb kOutputModulesShutdownDb).
    void load(const ConfigDb& db, const SelectiveShutdownDb& shutdown);
    // The pages' tables stored into the DB data (as leaving does).
    void store();
    uint8_t shutdownByte(int k) const;
    // Writes the data the pages stored (with store()) into the project as
    // the DB002 `db` and the selective-shutdown DB (DB 20).
    void writeStoredBlocks(ConfigDb db);
    // Links the project with the DB002 and selective-shutdown DB of the
    // data the pages stored (with store()), OB101 empty and the shutdown
    // OB of every group with a reaction, the project's parameters those of
    // type 10 with the selective shutdown in DB 20; the lines of the link
    // report.
    std::vector<ReportLine> linkStoredBlocks();
};

}  // namespace testing_support

// ---------------------------------------------------------------------------
// Every page table at once
// ---------------------------------------------------------------------------

namespace testing_support {

inline constexpr ModuleIdent kModuleDo32 = {0x0221, 0x0001};  // 16 "DO 32": kind 2 in both halves

// A DB002 and selective-shutdown DB (DB 20) that carry something in every
// table the pages keep, written from the layouts of the two blocks in the
// form the pages store them.  Type 10, the selective shutdown on; slots:
// 0 TP 8 (position 0, pulse outputs 0-7), 1 DI 16 A (position 2, alarm
// inputs 0-7), 2 DI 32 P (positions 4 and 5, pulsed inputs), 3 AIO 4/2
// (position 6, XW), 4 DO 16 (position 8, kind 2, V 1), 5 DO 8 (position
// 10, kind 4).
// - test pulses (word 550 = 0x0003): pulse 0 feeds inputs 4.0 and 4.2,
//   pulse 3 feeds 5.4 and 5.8;
// - alarms 0-2 on inputs 2.0-2.2 with the reactions R, A, F;
// - XW of slot 3: input 0 a double word on request (alignment 1,
//   tolerance 30, overwrite 0x1234 0x5678), input 2 (alignment 4,
//   tolerance 7, overwrite 0x0042), input 3 (tolerance 20); output 0
//   (overwrite 0x0100), output 1 on request;
// - groups: 1 (reaction 1) pulse outputs 0 and 3 with the inputs they
//   feed; 2 (reaction 2) DO 16 points 0 and 1 (8 and 9 by the V 1 mirror)
//   and DO 8 point 3; 3 (reaction 0) input 2.5, DO 8 points 0 and 2 and XW
//   input 3; 4 (reaction 2) XW input 0 and output 1; group 6 has reaction
//   1 and no point; the other pulse outputs are kept out of the groups;
// - pairs 8.0/8.8, 8.1/10.3 and 10.0/10.2, each lower point first.
ConfigDb pageTablesConfigDb();
SelectiveShutdownDb pageTablesShutdownDb();
// The DB data byte of the group of point i of position p, and of the
// reaction of group g.
constexpr uint16_t groupByteOf(int position, int point) { return static_cast<uint16_t>(42 + 16 * position + point); }
constexpr uint16_t reactionByteOf(int group) { return static_cast<uint16_t>(10 + group); }

}  // namespace testing_support
