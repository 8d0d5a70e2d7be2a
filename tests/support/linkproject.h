// Fail-safe projects for the linker's tests, written block file by block
// file from their layouts: program blocks of statements (calls with their
// parameter lists, data block openings, brackets), data blocks of format
// bytes and data, the configuration DB002, a selective-shutdown DB with its
// shutdown bytes and fieldbus DBs with a successor and a chain; and a
// fixture with the shipped catalogues, the controller parameters of such
// a project and the command words of a link.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "buscfg/buscfg.h"
#include "configdb.h"
#include "programkind.h"
#include "shell/records.h"

namespace testing_support {

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

inline constexpr Unit kBlockEndUnit{0xF400, 0};
inline constexpr Unit kOpenBracket{0x1200, 0};   // "U("
inline constexpr Unit kCloseBracket{0x4C00, 0};  // ")"
// "A DB n": opens data block n.
inline Unit openDb(uint16_t number) { return {0xE010, number}; }
// A parameter line of a call: the actual operand with the area/size byte
// of a parameter line (below), a left-side line unless said.
inline Unit parameterLine(uint8_t areaSize, uint16_t operand, bool right = false) {
    return {static_cast<uint16_t>(0xC000 | (right ? 0x200 : 0x100) | areaSize), operand};
}
namespace actual {
inline constexpr uint8_t kE = 0x20;   // an input bit
inline constexpr uint8_t kM = 0x40;   // a marker bit
inline constexpr uint8_t kKF = 0xE8;  // KF, a signed word
inline constexpr uint8_t kDB = 0xF0;  // DB, the block number
}  // namespace actual
// A call of a PB, FB or SB (by the name's letter) without parameters: the
// call and its count statement.
std::vector<Unit> call(const std::string& name);
// A call with parameter lines: the count statement carries the called
// block's parameter sum (its header word 4).
std::vector<Unit> callWith(const std::string& name, uint16_t parameterSum, const std::vector<Unit>& parameters);
// Statements joined in order, the block end last.
std::vector<Unit> body(std::initializer_list<std::vector<Unit>> parts);

// ---------------------------------------------------------------------------
// Block files
// ---------------------------------------------------------------------------

// The identity of a block name as the block list holds it ("OB101" 0x8065,
// "DB002" 0x0802).
uint16_t blockIdentity(const std::string& name);
// A program block file of the fail-safe kind: header, declarations (four
// words each, see parameterDeclaration) and statements, sealed, with empty
// statement texts behind the image.
std::string programBlockFile(const std::string& name, const std::vector<Unit>& statements,
                             const std::vector<std::vector<uint16_t>>& declarations = {});
// The parameter sum (header word 4) of a block with these declarations.
uint16_t parameterSum(const std::vector<std::vector<uint16_t>>& declarations);
// A fail-safe data block file of `formatUnits` units of format bytes (each
// `format`) and one data word per format byte, the data given from word 0
// on (the rest 0).
std::string dataBlockFile(uint16_t number, uint16_t formatUnits, const std::vector<uint16_t>& data,
                          uint8_t format = 0xC0);
// The selective-shutdown DB (1024 data words behind 256 format units, data
// from file offset 1092): the reactions of groups 0-31 (bytes 10-41, which
// also name the shutdown OBs OB200 + i), the group of each of the 288
// outputs (bytes 42-329, 0xFE and 0xFF none), the output pairs (words
// 789-1022, two words each, ended by 0xFFFF) and the two 2-pole tables
// (words 597 + 4 slot + d and 405 + 4 slot + d).  Every other word 0xFFFF.
struct ShutdownDb {
    std::array<uint8_t, 32> reactions{};
    std::array<uint8_t, 288> groups{};
    std::vector<std::array<uint16_t, 2>> pairs;  // {slot << 8 | point, ...}
    bool endPairs = true;                        // the 0xFFFF behind the pairs
    std::vector<std::pair<uint16_t, uint16_t>> setWords;  // further data words
};
std::string shutdownDbFile(uint16_t number, const ShutdownDb& db);
// The shutdown DB that fits the fixture's default hardware (see
// defaultConfigDb): group g (0-31) has the reaction shutdownBytes[g];
// every group 1-16 with a reaction 0-15 is given output g - 1 of the output
// module in slot 2, the other outputs of that module and the empty slots
// group 0, the test-pulse outputs no group.
ShutdownDb fittingShutdownDb(const std::array<uint8_t, 32>& shutdownBytes);
std::string shutdownDbFile(uint16_t number, const std::array<uint8_t, 32>& shutdownBytes);
// A fieldbus DB with its successor (data word 238, 0xFFFF none) and the
// next DB of its chain (data word 3, 0 none).
std::string fieldbusDbFile(uint16_t number, uint16_t successor, uint16_t chainNext);
// A DB of a fieldbus chain: 50 data bytes and more, data word 3 the next.
std::string chainDbFile(uint16_t number, uint16_t chainNext);

// One line of a link report file BINDER.PRO.
struct ReportLine {
    std::string text;  // at most 44 characters
    uint16_t block = 0;
    uint16_t position = 0;
    uint16_t message = 0;
};
// BINDER.PRO from its layout: count, top, cursor, the 52-byte records and
// the 10 bytes behind them.
std::string linkReportFile(const std::vector<ReportLine>& lines, uint16_t top, uint16_t cursor,
                           const std::string& tail = std::string(10, '\0'));
// The records of a BINDER.PRO, as many as its count says and it holds.
std::vector<ReportLine> linkReportLines(const std::string& file);

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

// A fail-safe project "PROJ" with the shipped catalogues in the program
// directory, controller type 10 without selective shutdown and fieldbus
// (g_controllerParams as the project settings give them), the link state,
// stamp and CRC cleared and put back afterwards; the questions of the
// message window are answered Yes (g_busStandIns) unless a test says else.
class LinkProjectFixture : public BlockFileFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // OB101 of these statements and a DB002 of the configuration.  The
    // default configuration is one that gives no finding: basic data in
    // range, a 16-output module (pairs of outputs from different halves,
    // group reactions 0-4) in module slot 1 (slot 2), a test-pulse module
    // with 8 outputs in module slot 2 (slot 4) whose pulse 0 is set up,
    // no interrupts.
    void writeRootBlocks(const std::vector<Unit>& ob101 = {kBlockEndUnit}, const ConfigDb& db = defaultConfigDb());
    void writeBlock(const std::string& name, const std::string& bytes) { writeProjectFile(name + ".BIN", bytes); }
    static ConfigDb defaultConfigDb();
    // The controller parameters of the project: type 10, the option bits,
    // the two DB numbers (0xFF none).
    void setParameters(uint16_t optionBits, uint8_t shutdownDb = 0xFF, uint8_t busDb = 0xFF);
    // linkProject with the command in word 0 (the other words as they are).
    uint16_t link(uint16_t command);
    // The project's linked program file (PROJ.SPS unless the folder was
    // renamed).
    std::string linkedFile();

    ProgramKind kind_{kFs};
    CommandWords words;
    BusStandIns savedBusStandIns_{};
};

// ---------------------------------------------------------------------------
// Whole projects, for the benchmarks as for the tests
// ---------------------------------------------------------------------------

// The configuration DB002 of a project that gives no finding (the
// fixture's default, see LinkProjectFixture::writeRootBlocks).
ConfigDb linkableConfigDb();
// The controller parameters of a fail-safe project of controller type 10
// put into force: the option bits and the two DB numbers (0xFF none); 0 or
// the error of manageControllerParameters.
int16_t putControllerParameters(uint16_t optionBits, uint8_t shutdownDb = 0xFF, uint8_t busDb = 0xFF);
// A linkable fail-safe project of `blocks` block files (at least 2) of the
// largest sizes, written into a project folder: OB101, which calls the
// program blocks from PB001 on, the configuration DB002 of
// linkableConfigDb, and program blocks and data blocks (from DB010 on) in
// turn, each program block of 521 units opening one data block of 256
// format units and 1024 data words.  Without shutdown and fieldbus DBs
// (the parameters of putControllerParameters(kParamsNoShutdownDb |
// kParamsNoBusConfig)).  The names of the blocks written, OB101 first.
std::vector<std::string> writeLinkableProject(const std::string& folder, int blocks);

// The program CRC as the controller computes it (polynomial 0x8005, start
// 0xFFFF, most significant bit first), bit by bit, over bytes in the
// controller's order.
uint16_t controllerCrc(const std::string& bytes, uint16_t crc = 0xFFFF);
// The bytes of a block image (file order, words low byte first) in the
// controller's order: every word swapped, or of a data block only the
// header's words.
std::string controllerOrder(const std::string& image, bool dataBlock);

}  // namespace testing_support
