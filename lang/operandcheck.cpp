// The operand check of a statement: operand areas per instruction class and
// program kind, unit, timer and counter ranges, the marker ranges and their
// access, indirect addressing, block parameter types and bit numbers.

#include "lang/operandcheck.h"

#include <array>

#include "lang/classes.h"
#include "lang/codec.h"
#include "lang/messages.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

// Decides whether an operand suits its instruction class and the program kind in force, giving a
// small result code when it does and a message number when it does not. validateOperand reads the
// rule word of the class and either settles the operand by category or selects an area mask and
// hands over to checkArea. The parameter-line classes skip the rule word and reach checkArea
// through checkParameterLine. Timers, counters and data words are ranged there, while XW, E, A, P
// and M go on to checkUnit and checkBitNumber. The first failing check determines the message, so
// the order of the checks matters.
constexpr uint16_t kFailSafe = 2;

// Rule word bits.
constexpr uint16_t kRuleNotFs = 0x100;
constexpr uint16_t kRuleNotSt = 0x200;
constexpr uint16_t kRuleTimeBase = 0x20;
constexpr uint16_t kRuleWrites = 0x80;
// Covers kRuleTimeBase and kRuleWrites as well as bit 0x40, so a class that loads a time base also
// counts as altering the timer.
constexpr uint16_t kRuleTimerBits = 0xE0;  // time base, counting, writing
constexpr uint16_t kRuleCategory = 0x1F;

// Operand categories of the rule word.
constexpr unsigned kCategoryFirstWord = 8;
constexpr unsigned kCategoryNoOperand = 16;
constexpr unsigned kCategoryAccumulator = 17;
constexpr unsigned kCategoryShift = 18;
constexpr unsigned kCategoryOperandZero = 19;
constexpr unsigned kCategoryDataBlock = 20;
constexpr unsigned kCategoryCall = 21;
constexpr unsigned kCategoryJump = 22;
constexpr unsigned kCategoryNop1 = 23;
// The category field leaves room for eight values per group but the mask table holds six, so
// validateOperand must refuse indexes 6 and 7 before it reads the table.
constexpr unsigned kCategoriesPerGroup = 6;  // mask entries per size group

// Operand areas.
constexpr unsigned kAreaParameter = 0;
constexpr unsigned kAreaXw = 1;
constexpr unsigned kAreaInput = 2;
constexpr unsigned kAreaOutput = 3;
constexpr unsigned kAreaMarker = 4;
constexpr unsigned kAreaDataWordFirst = 5;
constexpr unsigned kAreaPeripheral = 6;
constexpr unsigned kAreaTimer = 7;
constexpr unsigned kAreaCounter = 8;
constexpr unsigned kAreaDataWordSecond = 9;
constexpr unsigned kAreaConstant = 15;

// Operand sizes (code word bits 3-2).
constexpr unsigned kSizeBit = 0;
constexpr unsigned kSizeByte = 1;
constexpr unsigned kSizeWord = 2;

// Area masks: per program kind 5 parameter-line masks, then 6 each for the
// bit, byte and word categories 0..5; FS first, then ST.
constexpr std::array<uint16_t, 46> operandAreaMaskTable = {
    // FS
    0x001C, 0x423C, 0x7F3E, 0x0180, 0x8000,
    0x019D, 0x0019, 0x0199, 0x0019, 0x0081, 0x0101,
    0x427D, 0x027D, 0x423D, 0x0019, 0x423D, 0x023D,
    0x7D7F, 0x017F, 0x7D3D, 0x0039, 0x413F, 0x313D,
    // ST
    0x001C, 0x423C, 0x7F3E, 0x0180, 0x8000,
    0x019D, 0x001D, 0x019D, 0x019D, 0x0081, 0x0101,
    0x427D, 0x027D, 0x423D, 0x001D, 0x423D, 0x023D,
    0x7D7F, 0x017F, 0x7D3D, 0x003D, 0x413F, 0x313D,
};
// The FS half has 5 + 6 + 6 + 6 = 23 masks. The start values below are offsets within one half, so
// adding a mask to a group means moving this value and the starts after that group.
constexpr unsigned kMaskStartSt = 23;
constexpr unsigned kMaskStartParameter = 0;
constexpr unsigned kMaskStartBit = 5;
constexpr unsigned kMaskStartByte = 11;
constexpr unsigned kMaskStartWord = 17;

// Block parameter type bits an operand of the bit categories 0..7 may name.
constexpr std::array<uint16_t, 8> parameterTypeMaskTable = {9, 1, 9, 1, 8, 8, 0, 0};
constexpr uint16_t kTypeByte = 2;
constexpr uint16_t kTypeWord = 4;
constexpr uint16_t kTypeDataBlock = 16;

// Marker ranges; entry 0 is no range.
constexpr std::array<uint16_t, 14> markerRangeTable = {
    0,      0x1849, 0x1889, 0x1649, 0x1689, 0x1C49, 0x1C49,
    0x1402, 0x1403, 0x1404, 0x1404, 0x1EC8, 0x14C9, 0x14C9,
};
// Access bits of a range entry. 0x1849 (units 0 to 62) carries 0x1800, ST read and write without
// FS access, while 0x1402 (unit 110) carries 0x1400, read-only in both program kinds.
constexpr uint16_t kMarkerWriteFs = 0x200;
constexpr uint16_t kMarkerReadFs = 0x400;
constexpr uint16_t kMarkerWriteSt = 0x800;
constexpr uint16_t kMarkerReadSt = 0x1000;

// The range of a marker unit number, 0 for none.
unsigned markerRange(int32_t unit) {
    // The tests run upward, so each upper bound relies on the ones before it. Units 105 to 109 and
    // those above 116 fall through to 0.
    if (unit < 0) return 0;
    if (unit <= 62) return 1;
    if (unit == 63) return 2;
    if (unit <= 98) return 3;
    if (unit == 99) return 4;
    if (unit <= 103) return 5;
    if (unit == 104) return 6;
    // Each unit from 110 to 116 has its own entry: unit 114 gives 114 - 103 = 11, whose entry is
    // 0x1EC8.
    if (unit >= 110 && unit <= 116) return static_cast<unsigned>(unit - 103);
    return 0;
}

// The indirect address words: MW 114.00 and MW 114.16.
constexpr uint16_t kIndirectWordLow = 0x0E40;
// An address word is unit * 32 + bit: 114 * 32 = 3648 = 0x0E40, and adding 16 gives 0x0E50.
constexpr uint16_t kIndirectWordHigh = 0x0E50;

// The bit-number sub-check: `result` when the bit number passes, else the
// message of the sub-check.
uint16_t checkBitNumber(unsigned subCheck, unsigned bit, uint16_t result) {
    // Markers number their sub-checks by form: the bit form uses its field as it stands, the byte
    // form adds 6 and the word form adds 8. The E, A and P checks pass 1, 9, 10 or 11 directly.
    switch (subCheck) {
    case 1: return bit <= 31 ? result : msg::kBitNumberAbove31;
    case 2: return bit <= 1 ? result : msg::kBitNumberAbove1;
    case 3: return bit <= 3 ? result : msg::kBitNumberAbove3;
    case 4: return bit <= 5 ? result : msg::kBitNumberAbove5;
    case 5: return bit <= 4 ? result : msg::kBitNumberAbove4;
    case 7:
    case 9: return bit % 8 == 0 ? result : msg::kByteOffset0To24;
    case 10: return bit % 8 == 0 && bit <= 16 ? result : msg::kByteOffset0To16;
    case 11: return bit == 0 || bit == 16 ? result : msg::kByteOffset0Or16;
    default: return result;
    }
}

// Step 8 for the areas X, E, A, P and M.
uint16_t checkUnit(unsigned area, unsigned size, uint16_t operand, uint16_t rule, bool fs) {
    if (area == kAreaXw) {
        // The XW operand word is the word number itself.
        if (fs) {
            // FS accepts 0 to 71 as normal and 256 to 760 as extended; the gap from 72 to 255 and
            // everything above 760 is refused.
            if (operand <= 71) return opcheck::kValid;
            if (operand >= 256 && operand <= 760) return opcheck::kExtendedRange;
            return msg::kXwOutOfRangeFs;
        }
        return operand > 16383 ? msg::kXwOutOfRangeSt : opcheck::kValid;
    }
    // The low five bits are the bit number and the rest is the unit: 0x0E50 gives unit 114, bit
    // 16.
    const unsigned n = operand >> 5;
    const unsigned bit = operand & 31;
    if (area == kAreaMarker) {
        uint16_t result = opcheck::kValid;
        // Units 115 and 116 keep their own success code, which is returned only if the form,
        // access and bit number checks all pass.
        if (n == 115) result = opcheck::kMarker115;
        if (n == 116) result = opcheck::kMarker116;
        const uint16_t entry = markerRangeEntry(static_cast<int32_t>(n));
        if (entry == 0) return fs ? msg::kMarkerUnitNoRangeFs : msg::kMarkerUnitNoRangeSt;
        unsigned subCheck;
        // A zero field means the range lacks that form. Entry 0x1EC8 of unit 114 has bit field 0,
        // so M 114 has no bit form; its word field is 3, giving sub-check 11, which admits only
        // offsets 0 and 16.
        if (size == kSizeBit) {
            subCheck = entry & 7;
            if (subCheck == 0) return msg::kBitFormNotAllowed;
        } else if (size == kSizeByte) {
            subCheck = ((entry >> 3) & 7) + 6;
            if (subCheck == 6) return msg::kByteFormNotAllowed;
        } else {
            subCheck = ((entry >> 6) & 7) + 8;
            if (subCheck == 8) return msg::kWordFormNotAllowed;
        }
        const uint16_t write = fs ? kMarkerWriteFs : kMarkerWriteSt;
        const uint16_t read = fs ? kMarkerReadFs : kMarkerReadSt;
        const bool writes = (rule & kRuleWrites) != 0;
        // A class without the write bit is treated as reading. The opposite access serves only to
        // choose the message: writing unit 110 in FS reports not writable, because reading is
        // allowed, while unit 0 in FS reports not accessible.
        const uint16_t needed = writes ? write : read;
        const uint16_t other = writes ? read : write;
        if ((entry & needed) == 0) {
            return (entry & other) != 0 ? msg::kMarkerNotWritable : msg::kMarkerNotAccessible;
        }
        return checkBitNumber(subCheck, bit, result);
    }
    // E, A, P.
    const unsigned limit = fs ? 8 : 23;
    uint16_t result = opcheck::kValid;
    if (n > limit) {
        // Units between the limit and 32 are refused, as are those above 95. Units 32 to 95 pass
        // as extended, so in ST unit 23 is normal, 24 is refused and 32 is extended.
        if (n < 32 || n > 95) return fs ? msg::kUnitOutOfRangeFs : msg::kUnitOutOfRangeSt;
        result = opcheck::kExtendedRange;
    }
    unsigned subCheck;
    if (size == kSizeBit) {
        subCheck = 1;
    } else if (size == kSizeByte) {
        subCheck = 9;
    } else if (area == kAreaPeripheral && fs) {
        subCheck = 11;
    } else if (result == opcheck::kExtendedRange) {
        subCheck = 11;
    } else {
        // A word at offset 24 runs into the next unit. That is accepted below the limit, but the
        // last normal unit has no valid successor, so in ST a word at 22.24 passes and one at
        // 23.24 is refused.
        subCheck = n == limit ? 10 : 9;
    }
    return checkBitNumber(subCheck, bit, result);
}

// Steps 5 to 9: the area mask and the checks by area.
[[gnu::noinline]] uint16_t checkArea(unsigned area, unsigned size, bool indirect, uint16_t operand, uint16_t rule,
                   uint16_t mask, uint16_t typeMask, uint16_t parameterType, bool fs) {
    const bool unitArea = area >= 1 && area <= 9;
    // Tested before the area mask, so a wrong address word is reported as such even where the area
    // is not permitted either.
    if (indirect && unitArea && operand != kIndirectWordLow && operand != kIndirectWordHigh) {
        return msg::kIndirectAddressMw114;
    }
    if ((mask & (1u << area)) == 0) return msg::kOperandNotPermitted;
    // An indirect operand word holds the address of the pointer, not a unit of the area, so the
    // range checks below must not see it.
    if (indirect && unitArea) {
        return area == kAreaPeripheral ? msg::kIndirectNotPermitted : opcheck::kValid;
    }
    switch (area) {
    case kAreaParameter:
        if (indirect) return msg::kIndirectNotPermitted;
        // One shared type bit is enough: a mask of 9 accepts a parameter type of 1 or of 8.
        return (parameterType & typeMask) != 0 ? opcheck::kValid : msg::kOperandNotPermitted;
    case kAreaDataWordFirst:
    case kAreaDataWordSecond:
        return operand > 1023 ? msg::kOperandNotPermitted : opcheck::kValid;
    case kAreaTimer:
    case kAreaCounter:
        if (fs) {
            return operand < 64 || operand > 127 ? msg::kTimerCounterOutOfRangeFs
                                                 : opcheck::kValid;
        }
        if (operand > 127) return msg::kTimerCounterOutOfRangeSt;
        // In ST, numbers 64 to 127 may be used only by classes with none of the timer bits.
        // Operand 0x0350 of a time base class arrives here as 0x50 = 80 and is refused as
        // read-only.
        if (operand >= 64 && (rule & kRuleTimerBits) != 0) return msg::kTimerCounterReadOnlyInSt;
        return opcheck::kValid;
    case kAreaXw:
    case kAreaInput:
    case kAreaOutput:
    case kAreaPeripheral:
    case kAreaMarker:
        return checkUnit(area, size, operand, rule, fs);
    default:
        return opcheck::kValid;  // constants and area 15
    }
}

// Classes 130 and 131.
[[gnu::noinline]] uint16_t checkParameterLine(uint16_t code, uint16_t operand, uint16_t parameterType, bool fs) {
    const unsigned area = (code >> 4) & 0x0F;
    const unsigned size = (code >> 2) & 0x03;
    // Bits 8 and 9 are left out of the comparison, so they may hold any value. Area 0 is refused
    // here, which is why the zero type mask passed to checkArea below never decides anything.
    if ((code & 0xFC03) != 0xC000 || area == 0) return msg::kOperandNotPermitted;
    // The category doubles as the column of the parameter-line masks. For example, 0xC070 has size
    // 0 and area 7, giving category 3, whose mask 0x0180 admits timers and counters.
    unsigned category;
    if (size == kSizeBit) {
        if (area >= kAreaInput && area <= kAreaMarker) {
            category = 0;
        } else if (area == kAreaTimer || area == kAreaCounter) {
            category = 3;
        } else if (area == kAreaConstant) {
            category = 4;
        } else {
            return msg::kOperandNotPermitted;
        }
    } else if (size == kSizeByte) {
        category = 1;
    } else if (size == kSizeWord) {
        category = 2;
    } else {
        return msg::kOperandNotPermitted;
    }
    const unsigned start = (fs ? 0 : kMaskStartSt) + kMaskStartParameter;
    // Rule 0 makes checkArea treat the operand as read: read-only markers pass, and so do timers
    // and counters 64 to 127 in ST.
    return checkArea(area, size, false, operand, 0, operandAreaMaskTable[start + category], 0,
                     parameterType, fs);
}

}  // namespace

uint16_t validateOperand(int16_t instructionClass, uint16_t code, uint16_t operand,
                         uint16_t parameterType) {
    const bool fs = g_programKind == kFailSafe;
    if (instructionClass == iclass::kParameterLine2 || instructionClass == iclass::kParameterLine1) {
        return checkParameterLine(code, operand, parameterType, fs);
    }
    // This bound also protects the table index below; classes outside the table are accepted
    // without a check.
    if (instructionClass < 0 || instructionClass >= kOperandRuleClassCount) return opcheck::kValid;

    // A code word the program kind does not know carries no valid operand.
    if (!isInstructionPermitted(code)) return msg::kOperandNotPermitted;

    const uint16_t rule = operandLimitTable[static_cast<std::size_t>(instructionClass)];
    const unsigned category = rule & kRuleCategory;
    if ((fs && (rule & kRuleNotFs) != 0) || (!fs && (rule & kRuleNotSt) != 0) || category == 31) {
        return msg::kOperandNotPermitted;
    }
    const unsigned area = (code >> 4) & 0x0F;
    const unsigned size = (code >> 2) & 0x03;
    const bool indirect = (code & 0x0100) != 0;
    // The high byte holds the time base and the low byte the number, so 0x0350 is base 3, number
    // 80. Indirect operands must skip this: 0x0E40 has high byte 14 and would fail as a time base.
    if ((rule & kRuleTimeBase) != 0 && !indirect) {
        if ((operand >> 8) > 4) return msg::kTimeBaseAbove4;
        operand &= 0xFF;
    }

    if (category >= kCategoryNoOperand) {
        // Comes before the indirect test, so bit 8 of the code word does not matter for this
        // category either.
        if (category == kCategoryNop1) return opcheck::kValid;  // any operand
        if (indirect && !(category == kCategoryDataBlock && !fs)) {
            return msg::kIndirectNotPermitted;
        }
        const unsigned low = code & 0xFF;
        switch (category) {
        case kCategoryNoOperand:
            return low == 0 && operand == 0 ? opcheck::kValid : msg::kOperandNotPermitted;
        case kCategoryAccumulator:
            return low == 0xE8 && operand == 0 ? opcheck::kValid : msg::kOperandNotPermitted;
        case kCategoryShift:
            return low == 0xE8 && operand < 16 ? opcheck::kValid : msg::kOperandNotPermitted;
        case kCategoryOperandZero:
            return operand == 0 ? opcheck::kValid : msg::kOperandNotPermitted;
        case kCategoryDataBlock:
            if (indirect) return opcheck::kValid;
            if (area == kAreaParameter) {
                // Unlike the mask test in checkArea, this compares the whole low byte, so a type
                // with further bits set there is refused.
                return (parameterType & 0xFF) == kTypeDataBlock ? opcheck::kValid
                                                                : msg::kOperandNotPermitted;
            }
            if (fs) {
                // FS refuses data blocks 0 and 4 to 9, whereas ST refuses only 2.
                return operand == 0 || (operand >= 4 && operand <= 9) ? msg::kOperandNotPermitted
                                                                      : opcheck::kValid;
            }
            return operand == 2 ? msg::kOperandNotPermitted : opcheck::kValid;
        case kCategoryCall:
        case kCategoryJump:
            return opcheck::kValid;
        default:
            return msg::kOperandNotPermitted;
        }
    }

    unsigned start = fs ? 0 : kMaskStartSt;
    unsigned index;
    uint16_t typeMask;
    // Categories 8 to 15 serve both bytes and words, and the size in the code word picks the
    // group. Category 10 with byte size in ST reads entry 23 + 11 + 2 = 36, which is 0x423D.
    if (category >= kCategoryFirstWord) {
        index = category - kCategoryFirstWord;
        start += size == kSizeByte ? kMaskStartByte : kMaskStartWord;
        typeMask = size == kSizeByte ? kTypeByte : kTypeWord;
    } else {
        index = category;
        start += kMaskStartBit;
        typeMask = parameterTypeMaskTable[category];
    }
    // Categories without a mask of their own (6 and 7 of each group) take no operand.
    if (index >= kCategoriesPerGroup) return msg::kOperandNotPermitted;
    return checkArea(area, size, indirect, operand, rule, operandAreaMaskTable[start + index],
                     typeMask, parameterType, fs);
}

// markerRange yields 0 to 13 for any input, negative numbers included, so the index stays within
// the table and entry 0 answers for units without a range.
uint16_t markerRangeEntry(int32_t unit) { return markerRangeTable[markerRange(unit)]; }

uint16_t parameterLineAreaMask(unsigned column) {
    if (column >= kMaskStartBit - kMaskStartParameter) return 0;
    // Reads the same masks as checkParameterLine, so callers see the areas that check applies. The
    // program kind is read on each call, so a result must not be kept across a change of it.
    const unsigned start = (g_programKind == kFailSafe ? 0 : kMaskStartSt) + kMaskStartParameter;
    return operandAreaMaskTable[start + column];
}
