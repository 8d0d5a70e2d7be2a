/*
 * Tests validateOperand, which judges a code word together with its operand word and returns 0, a
 * small result from 1 to 3 or a message number. A table of single cases goes through a helper that
 * sets the program kind and has the class worked out from the code word, while the parameter lines
 * name their class directly. A final sweep takes one code word of each shape and demands a known
 * result for thousands of operand words. The program kind must be set around each call, because
 * the same words can be judged differently in FS and ST.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/shell.h"

#include "programkind.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;

// A code word from its fields.
constexpr uint16_t codeWord(unsigned opcode, unsigned area, unsigned size, bool indirect = false,
                            unsigned low = 0) {
    // The opcode takes bits 10 to 15, the indirect mark bit 8, the area bits 4 to 7 and the size
    // bits 2 and 3. Opcode 1 with area 1 and size 2 gives 0x0400 + 0x10 + 0x08 = 0x0418. The
    // fields are not masked, so a value too large for its field would spill into the next one.
    return static_cast<uint16_t>((opcode << 10) | (indirect ? 0x100 : 0) | (area << 4) |
                                 (size << 2) | low);
}
// An operand word of a unit and bit number.
constexpr uint16_t unitBit(unsigned unit, unsigned bit) {
    // The bit number must stay below 32, or it would count as the next unit. Unit 8 with bit 24
    // gives 280.
    return static_cast<uint16_t>(unit * 32 + bit);
}

// The kind is set before classifyInstruction runs, so classifying and checking see the same
// program kind, and it stays set until the result is there.
uint16_t check(uint16_t kind, uint16_t code, uint16_t operand, uint16_t parameterType = 0) {
    ProgramKind scope(kind);
    return validateOperand(classifyInstruction(code), code, operand, parameterType);
}

// One call and its result. The parameter type is 0 except in rows with area 0, where the operand
// names a block parameter: 1 stands for a bit, 4 for a word and 16 for a data block.
struct Case {
    const char* what;
    uint16_t kind;
    uint16_t code;
    uint16_t operand;
    uint16_t parameterType;
    uint16_t expected;
};

constexpr unsigned kLoad = 1, kAssign = 2, kAnd = 4, kTimerStart = 11, kBlockOpen = 56;
// The low byte 0x08 given with this opcode falls on the same bit as size 2. The word is 0xC800 +
// 0xE0 + 0x08 = 0xC8E8, the same one the row for SLV 16 writes out, so those two rows differ only
// in the operand.
constexpr unsigned kShiftLeft = 50;

// Many rows come in pairs around a limit or with the same words in both program kinds. XW in FS
// passes at 71, gives a message from 72, the result 3 at 256 and 760, and the message again at
// 761. For a timer start the high byte is the time base: 0x0246 is timer 70 with base 2. An
// indirect operand is the address of the marker word, so 0x0E50 is 114 * 32 + 16, MW 114.16.
const Case kCases[] = {
    // XW: the operand word is the word number.
    {"XW 71 FS", kFs, codeWord(kLoad, 1, 2), 71, 0, 0},
    {"XW 72 FS", kFs, codeWord(kLoad, 1, 2), 72, 0, msg::kXwOutOfRangeFs},
    {"XW 255 FS", kFs, codeWord(kLoad, 1, 2), 255, 0, msg::kXwOutOfRangeFs},
    {"XW 256 FS", kFs, codeWord(kLoad, 1, 2), 256, 0, 3},
    {"XW 760 FS", kFs, codeWord(kLoad, 1, 2), 760, 0, 3},
    {"XW 761 FS", kFs, codeWord(kLoad, 1, 2), 761, 0, msg::kXwOutOfRangeFs},
    {"XW 16383 ST", kSt, codeWord(kLoad, 1, 2), 16383, 0, 0},
    {"XW 16384 ST", kSt, codeWord(kLoad, 1, 2), 16384, 0, msg::kXwOutOfRangeSt},
    // Inputs, outputs.
    {"EW 8.24 FS", kFs, codeWord(kLoad, 2, 2), unitBit(8, 24), 0, msg::kByteOffset0To16},
    {"EW 8.16 FS", kFs, codeWord(kLoad, 2, 2), unitBit(8, 16), 0, 0},
    {"E 40.00 FS", kFs, codeWord(kAnd, 2, 0), unitBit(40, 0), 0, 3},
    {"E 40.00 ST", kSt, codeWord(kAnd, 2, 0), unitBit(40, 0), 0, 3},
    {"E 100.00 FS", kFs, codeWord(kAnd, 2, 0), unitBit(100, 0), 0, msg::kUnitOutOfRangeFs},
    {"E 100.00 ST", kSt, codeWord(kAnd, 2, 0), unitBit(100, 0), 0, msg::kUnitOutOfRangeSt},
    {"EW 40.08 ST", kSt, codeWord(kLoad, 2, 2), unitBit(40, 8), 0, msg::kByteOffset0Or16},
    {"EB 2.12 FS", kFs, codeWord(kLoad, 2, 1), unitBit(2, 12), 0, msg::kByteOffset0To24},
    // Markers.
    {"MB 70.08 L FS", kFs, codeWord(kLoad, 4, 1), unitBit(70, 8), 0, 0},
    {"MB 70.08 L ST", kSt, codeWord(kLoad, 4, 1), unitBit(70, 8), 0, 0},
    {"MB 70.08 T ST", kSt, codeWord(kAssign, 4, 1), unitBit(70, 8), 0, msg::kMarkerNotWritable},
    {"M 10.00 U FS", kFs, codeWord(kAnd, 4, 0), unitBit(10, 0), 0, msg::kMarkerNotAccessible},
    {"M 10.00 U ST", kSt, codeWord(kAnd, 4, 0), unitBit(10, 0), 0, 0},
    {"M 107.00 FS", kFs, codeWord(kAnd, 4, 0), unitBit(107, 0), 0, msg::kMarkerUnitNoRangeFs},
    {"M 107.00 ST", kSt, codeWord(kAnd, 4, 0), unitBit(107, 0), 0, msg::kMarkerUnitNoRangeSt},
    {"M 117.00 ST", kSt, codeWord(kAnd, 4, 0), unitBit(117, 0), 0, msg::kMarkerUnitNoRangeSt},
    {"M 110.02 FS", kFs, codeWord(kAnd, 4, 0), unitBit(110, 2), 0, msg::kBitNumberAbove1},
    {"MB 110.00 FS", kFs, codeWord(kLoad, 4, 1), unitBit(110, 0), 0, msg::kByteFormNotAllowed},
    {"MW 114.08 FS", kFs, codeWord(kLoad, 4, 2), unitBit(114, 8), 0, msg::kByteOffset0Or16},
    {"M 115.00 FS", kFs, codeWord(kAnd, 4, 0), unitBit(115, 0), 0, 1},
    {"M 116.00 ST", kSt, codeWord(kAnd, 4, 0), unitBit(116, 0), 0, 2},
    // Timers and counters.
    {"T 50 FS", kFs, codeWord(kAnd, 7, 0), 50, 0, msg::kTimerCounterOutOfRangeFs},
    {"T 128 FS", kFs, codeWord(kAnd, 7, 0), 128, 0, msg::kTimerCounterOutOfRangeFs},
    {"T 70 FS", kFs, codeWord(kAnd, 7, 0), 70, 0, 0},
    {"SE T 70 ST", kSt, codeWord(kTimerStart, 7, 0, false, 2), 0x0246, 0,
     msg::kTimerCounterReadOnlyInSt},
    {"SE T 63 ST", kSt, codeWord(kTimerStart, 7, 0, false, 2), 0x023F, 0, 0},
    {"SE time base 5", kSt, codeWord(kTimerStart, 7, 0, false, 2), 0x0501, 0,
     msg::kTimeBaseAbove4},
    {"L T 70 ST", kSt, codeWord(kLoad, 7, 0), 70, 0, 0},
    {"L T 128 ST", kSt, codeWord(kLoad, 7, 0), 128, 0, msg::kTimerCounterOutOfRangeSt},
    // Indirect operands.
    {"U E [MW 114.16]", kFs, codeWord(kAnd, 2, 0, true), 0x0E50, 0, 0},
    {"U E [0x0E48]", kFs, codeWord(kAnd, 2, 0, true), 0x0E48, 0, msg::kIndirectAddressMw114},
    {"L PW [MW 114.00]", kSt, codeWord(kLoad, 6, 2, true), 0x0E40, 0, msg::kIndirectNotPermitted},
    // Data blocks, shifts.
    {"A DB 5 FS", kFs, codeWord(kBlockOpen, 1, 0), 5, 0, msg::kOperandNotPermitted},
    {"A DB 0 FS", kFs, codeWord(kBlockOpen, 1, 0), 0, 0, msg::kOperandNotPermitted},
    {"A DB 10 FS", kFs, codeWord(kBlockOpen, 1, 0), 10, 0, 0},
    {"A DB 2 ST", kSt, codeWord(kBlockOpen, 1, 0), 2, 0, msg::kOperandNotPermitted},
    {"A DB 5 ST", kSt, codeWord(kBlockOpen, 1, 0), 5, 0, 0},
    {"A parameter DB", kSt, codeWord(kBlockOpen, 0, 0), 1, 16, 0},
    {"A parameter word", kSt, codeWord(kBlockOpen, 0, 0), 1, 4, msg::kOperandNotPermitted},
    {"SLV 16", kFs, 0xC8E8, 16, 0, msg::kOperandNotPermitted},
    {"SLV 15", kFs, codeWord(kShiftLeft, 14, 2, false, 0x08), 15, 0, 0},
    // Block parameters.
    {"U parameter bit", kSt, codeWord(kAnd, 0, 0), 1, 1, 0},
    {"U parameter word", kSt, codeWord(kAnd, 0, 0), 1, 4, msg::kOperandNotPermitted},
    {"L parameter word", kSt, codeWord(kLoad, 0, 2), 1, 4, 0},
    // Classes and code words the program kind does not know.
    {"DEF FS", kFs, 0x60E8, 0, 0, msg::kOperandNotPermitted},
    {"O without operand FS", kFs, 0x4800, 0, 0, msg::kOperandNotPermitted},
    {"O without operand ST", kSt, 0x4800, 0, 0, msg::kOperandNotPermitted},
    {"0x1C00 FS", kFs, 0x1C00, 0, 0, msg::kOperandNotPermitted},
    {"0x7C00 ST", kSt, 0x7C00, 0, 0, msg::kOperandNotPermitted},
    {"0xDC00 ST", kSt, 0xDC00, 0, 0, msg::kOperandNotPermitted},
    {"0xF800 FS", kFs, 0xF800, 0, 0, msg::kOperandNotPermitted},
    {"SPN FS", kFs, 0xD410, 0, 0, msg::kOperandNotPermitted},
    {"SPN ST", kSt, 0xD410, 0, 0, msg::kOperandNotPermitted},
    {"NOP 1 FS", kFs, 0xFFFF, 0x1234, 0, 0},
    {"NOP 1 ST", kSt, 0xFFFF, 0xFFFF, 0, 0},
};

TEST(OperandCheck, CaseTable) {
    for (const Case& c : kCases) {
        EXPECT_EQ(check(c.kind, c.code, c.operand, c.parameterType), c.expected) << c.what;
    }
}

TEST(OperandCheck, ParameterLines) {
    // The class is part of the row and is not derived from the code word. Each row has a result
    // for each program kind: EW 8.24 and T 50 are refused in FS and pass in ST.
    struct LineCase {
        const char* what;
        int16_t cls;
        uint16_t code;
        uint16_t operand;
        uint16_t expectedFs;
        uint16_t expectedSt;
    };
    constexpr uint16_t kNo = msg::kOperandNotPermitted;
    const LineCase cases[] = {
        {"AW 0", iclass::kParameterLine2, 0xC238, 0, 0, 0},
        {"size 3", iclass::kParameterLine2, 0xC23C, 0, kNo, kNo},
        {"area 0", iclass::kParameterLine1, 0xC208, 0, kNo, kNo},
        {"low bits", iclass::kParameterLine1, 0xC239, 0, kNo, kNo},
        {"bit of DW", iclass::kParameterLine1, 0xC250, 0, kNo, kNo},
        {"EW 8.24", iclass::kParameterLine1, 0xC228, unitBit(8, 24), msg::kByteOffset0To16, 0},
        {"T 50", iclass::kParameterLine1, 0xC270, 50, msg::kTimerCounterOutOfRangeFs, 0},
    };
    for (uint16_t kind : {kFs, kSt}) {
        for (const LineCase& c : cases) {
            ProgramKind scope(kind);
            EXPECT_EQ(validateOperand(c.cls, c.code, c.operand, 0),
                      kind == kFs ? c.expectedFs : c.expectedSt)
                << c.what << " kind " << kind;
        }
    }
    // The loop's own scopes have ended by now, so the kind must be set again. A parameter header
    // passes with arbitrary words.
    ProgramKind scope(kSt);
    EXPECT_EQ(validateOperand(iclass::kParameterHeader, 0x1234, 0x5678, 0), 0);
}

// One code word of each class, area, size, indirect bit and permission
// (and kind of low byte, which the accumulator and shift forms test), over
// every operand word of the units 0..127 and a spread of the words above:
// the result is 0..3 or a known message, and no code
// word the decoder refuses passes.
TEST(OperandCheck, EveryCodeWordShapeGivesKnownResult) {
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind scope(kind);
        // The shapes met so far. The decoder's verdict is part of the key, so a permitted and a
        // refused code word that otherwise look alike are both tried.
        std::set<std::tuple<int16_t, unsigned, unsigned, bool, bool, unsigned>> seen;
        std::vector<uint16_t> codes;
        // The counter is wider than the code word; a 16-bit one would wrap to 0 after 0xFFFF and
        // the loop would not end.
        for (uint32_t word = 0; word <= 0xFFFF; ++word) {
            const uint16_t code = static_cast<uint16_t>(word);
            char mnemonic[kMnemonicTextSize];
            char area[kAreaTextSize];
            int16_t indirect = 0;
            const bool permitted =
                decodeInstruction(Statement{code, 0}, mnemonic, area, indirect, 0) != 0;
            const unsigned low = code & 0xFF;
            // 0xE8 is kept apart because shift and accumulator code words such as 0xC8E8 carry it
            // as their low byte.
            const unsigned lowKind = low == 0 ? 0 : low == 0xE8 ? 1 : 2;
            // The insert reports true only for a new shape, so the lowest code word of each shape
            // is the one kept.
            if (seen.insert({classifyInstruction(code), (code >> 4) & 0x0F, (code >> 2) & 0x03,
                             (code & 0x100) != 0, permitted, lowKind})
                    .second) {
                codes.push_back(code);
            }
        }
        std::vector<uint16_t> operands;
        // Takes each word below 4096, which is 128 units of 32, and then every 61st. As 61 is odd,
        // the steps still run through all 32 bit numbers.
        for (uint32_t word = 0; word <= 0xFFFF; word += word < 4096 ? 1 : 61) {
            operands.push_back(static_cast<uint16_t>(word));
        }
        // The wide steps miss these three: they go from 16357 to 16418 and end at 65523. 16383 and
        // 16384 are the two sides of the XW limit in ST.
        for (uint16_t word : {16383, 16384, 0xFFFF}) operands.push_back(word);
        for (uint16_t code : codes) {
            const int16_t cls = classifyInstruction(code);
            char mnemonic[kMnemonicTextSize];
            char area[kAreaTextSize];
            int16_t indirect = 0;
            const bool permitted =
                decodeInstruction(Statement{code, 0}, mnemonic, area, indirect, 0) != 0;
            int failures = 0;
            for (uint16_t operand : operands) {
                // One faulty code word could fail for thousands of operands, so its reports stop
                // after three.
                if (failures >= 3) break;
                // The parameter type 0x1F has all five low bits set, which include the types 1, 4
                // and 16 used in the case table.
                const uint16_t result = validateOperand(cls, code, operand, 0x1F);
                bool ok = result <= 3 || std::find(std::begin(msg::kLangMessages),
                                                   std::end(msg::kLangMessages),
                                                   result) != std::end(msg::kLangMessages);
                // For classes below kOperandRuleClassCount a code word the decoder refuses must
                // give a message; 0 to 3 would let it through. The classes above are held only to
                // a known result.
                if (cls < kOperandRuleClassCount && !permitted && result <= 3) ok = false;
                if (!ok) {
                    ++failures;
                    ADD_FAILURE() << "kind " << kind << " code " << std::hex << code
                                  << " operand " << operand << " result " << std::dec << result;
                }
            }
        }
    }
}

}  // namespace
