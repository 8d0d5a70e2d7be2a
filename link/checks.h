// Inside the linker: the configuration and operand checks of a link.  They
// prove that the program fits the configured controller (DB002's basic
// data, the interrupt organisation blocks, the test pulses, the selective
// shutdown and every operand against the hardware and the fieldbus) and
// record the fieldbus and untested outputs that the program uses.
//
// Every check works on the run in progress (g_linkRun): DB002's image in
// its BlockContext (read before the checks, replaced only by the block
// pass), the module-limit image behind the controller-type record in its
// type buffer, the bus summary and the usage map of its work area.
#pragma once

#include <cstdint>

// The area tables, rebuilt at every link (buildAreaTables): one byte per
// slot byte, two per slot (slot s: bytes 2s and 2s + 1).
inline constexpr int kConfigSlots18 = 18;
inline constexpr int kAreaTableBytes = 2 * kConfigSlots18;
inline constexpr int kXwPoints = 72;
// Bytes 36 and 37 of the input table: the test-pulse slot and the number of
// the highest test pulse (0xFF when there is none).
inline constexpr int kTestPulseSlotByte = 36;
inline constexpr int kTestPulseCountByte = 37;
struct LinkAreaTables {
    uint8_t outputs[kAreaTableBytes] = {};     // bit 0: outputs in the byte
    uint8_t inputs[kAreaTableBytes + 2] = {};  // bit 0 inputs, bit 2 read by a test pulse
    uint8_t periphery[kAreaTableBytes] = {};   // bit 0 periphery points, bit 1 interrupt inputs
    uint8_t xw[kXwPoints] = {};                // per XW point: bit 0 low byte, bit 1 high byte
};

// The module interrupt list: word 0 the number of words behind it, then
// {slot x 16 + ordinal, position} pairs, one per interrupt entry (32).
inline constexpr int kModuleInterruptWords = 1 + 2 * 32;

// Configuration word types of linkConfigWord.
namespace cfgword {
inline constexpr uint16_t kModuleKind = 1;    // R: 0 none, 2, 3, 4 (output pairs)
inline constexpr uint16_t kXw = 2;            // W: XW points of an even slot
inline constexpr uint16_t kInterrupts = 3;    // I: interrupt inputs
inline constexpr uint16_t kGroups = 4;        // S: the reactions a group may have
inline constexpr uint16_t kInputs = 5;        // E
inline constexpr uint16_t kOutputs = 6;       // A
inline constexpr uint16_t kUntestedOut = 7;   // AE
inline constexpr uint16_t kPeriphIn = 8;      // PE
inline constexpr uint16_t kPeriphOut = 9;     // PA
inline constexpr uint16_t kTestPulses = 11;   // TA
inline constexpr uint16_t kGroupCheck = 12;   // V: 1 points 8-15 unchecked, 2 test pulses unchecked
}  // namespace cfgword

// The configuration word of a type for a slot 0-17 (code: type << 8 |
// slot): the slot is the upper half of module slot `slot / 2` when odd.
// 0 for an empty slot or a slot above 17.
uint16_t linkConfigWord(uint16_t code);
// The test-pulse outputs of a slot when it is the test-pulse slot, else 0.
uint16_t testPulseBits(uint16_t slot);
// Word n of DB002's configuration (0 beyond the words read).
uint16_t linkDb002Word(int n);

// Each check gives 1 when the link may go on, otherwise the result of the
// report list that its error line opened.
uint16_t buildAreaTables();
uint16_t checkAllocationOperands();
uint16_t checkBasicData();
// 1 when no counted finding, else 0 (its lines carry no error flag);
// appends the bus interrupt OBs.
uint16_t checkBusInterruptBlocks(const uint16_t* blockList, uint16_t* linkList);
// Appends the module interrupt OBs and lists their entries of kind 2.
uint16_t checkModuleInterruptBlocks(const uint16_t* blockList, uint16_t* linkList,
                                    uint16_t* moduleInterrupts);
uint16_t checkTestPulseConfig(uint16_t* moduleInterrupts);
uint16_t checkSelectiveShutdownDb(uint16_t shutdownDb, uint16_t configLength);
// 0 when the two outputs (slot << 8 | point) may form an output pair, else
// 1, 2, 3 or 4 for a fault of the first and 17-20 of the second.
uint16_t checkOutputPair(uint16_t first, uint16_t second);
// 0 when the function number of an SB255 call is allowed.
uint16_t checkFunctionNumber(uint16_t value);
// The operand check of the statement at `unit` of the block in the
// context (instruction class `cls`) during the block pass; `flag` is the
// link-list flag of the block (1: reached from an interrupt OB).
uint16_t checkStatementOperand(int unit, int16_t cls, uint16_t flag);
