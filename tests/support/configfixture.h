// The controller configurator on a fixture project: a fail-safe program
// with the shipped catalogues indexed in its program directory and the
// shipped message texts open, and a project whose DB002 is written from
// its layout (configdb.h).  ConfigPageFixture adds what a configurator
// session sets up for its pages: a work area holding the catalogue images
// and the project's configuration, bound, and the page window open.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "blockfiles.h"
#include "configdb.h"
#include "linkproject.h"
#include "ctrlcfg/configurator.h"
#include "programkind.h"

namespace testing_support {

// Identification pairs of shipped modules (data/JEBKF.TXT).
using ModuleIdent = std::array<uint16_t, 2>;
inline constexpr ModuleIdent kModuleDi16 = {0x0110, 0x0001};         // 1 "DI 16"
inline constexpr ModuleIdent kModuleDi32Pulsed = {0x0120, 0x0001};   // 2 "DI 32 P"
inline constexpr ModuleIdent kModuleDi16Alarm = {0x0111, 0x0001};    // 3 "DI 16 A"
inline constexpr ModuleIdent kModuleTestPulse8 = {0x8001, 0x0008};   // 4 "TP 8"
inline constexpr ModuleIdent kModuleDo16 = {0x0210, 0x0001};         // 6 "DO 16"
inline constexpr ModuleIdent kModuleAio = {0x0410, 0x0001};          // 11 "AIO 4/2"
inline constexpr ModuleIdent kModuleCompactBase = {0x0710, 0x0001};  // 40 "C IO"
inline constexpr ModuleIdent kModuleCompactExt = {0x0711, 0x0001};   // 41 "C EXT"

// Shipped controller types (data/JEVKF.TXT).
inline constexpr uint16_t kTypeModularShutdown = 10;  // selective shutdown
inline constexpr uint16_t kTypeModularBus = 20;       // Keyralink fieldbus
inline constexpr uint16_t kTypeCompact = 30;          // compact, fixed preset modules

// A DB002 of type 10 with the selective shutdown on (DB 20): the test
// pulse module TP 8 in slot 0, the alarm module DI 16 A in slot 1, a DI 32 P
// in slot 2 and the XW module AIO 4/2 in slot 3.
ConfigDb modularConfigDb();
// A DB002 of the compact type 30 with its two preset modules.
ConfigDb compactConfigDb();

class ConfigFixture : public BlockFileFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The project's DB002.
    void writeDb002(const ConfigDb& db) const;
    // Links the project's blocks as they stand, with the controller
    // parameters in force; the bus configurator's questions answered yes
    // and the report window left with F9.  The lines of the link report;
    // the link stamp, CRC and the linked program's state are reset after.
    std::vector<ReportLine> linkAsItStands();

    ProgramKind failSafe_{kFs};
};

class ConfigPageFixture : public ConfigFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the DB002, takes the parameters of its type from the shipped
    // catalogues and reads the project's configuration into the area as a
    // session does at its entry (prepareConfigData(0x187F)); its result.
    uint16_t prepare(const ConfigDb& db);
    uint16_t pageWord(int word) const { return area_.pageState.word[word]; }

    ConfigWorkArea area_;
    std::unique_ptr<BoundConfigWorkArea> bind_;
    // The page window: 80 x 23 at the top left, double frame.
    uint16_t pageWindow_ = 0;
};

}  // namespace testing_support
