// The code letters: a code's letter in group 0, a letter's place in the
// other groups, and the code of a typed letter.
#include <gtest/gtest.h>

#include <cstdint>

#include "ctrlcfg/ctrlcfg.h"

namespace {

// In group 0 the code itself holds group and place as its two hex digits. In any other group the
// code is a typed character, and the expected byte is its place in that group's letters.
struct LetterCase {
    const char* name;
    uint16_t group;
    uint16_t code;
    uint8_t expected;
};

// Code 0x25 is place 5 of group 2, which gives '5'. A place past the end takes the last letter,
// while 0xFF reports no such group or letter.
TEST(CodeLetters, LetterForCode) {
    const LetterCase cases[] = {
        {"group 2, place 5", 0, 0x25, '5'},
        {"NRFA place 5 limited to A", 0, 0x35, 'A'},
        {"0123456 place 15 limited to 6", 0, 0x2F, '6'},
        {"NRFA place 0", 0, 0x30, 'N'},
        {"-WD place 2", 0, 0x02, 'D'},
        {"-SC place 1", 0, 0x11, 'S'},
        {"no group 4", 0, 0x41, 0xFF},
        {"code of 0x100", 0, 0x130, 0xFF},
        {"lower-case f in NRFA", 3, 'f', 2},
        {"R in NRFA", 3, 'R', 1},
        {"group 11 reads NRFA", 11, 'a', 3},
        {"group 8 reads -WD", 8, 'W', 1},
        {"X not in NRFA", 3, 'X', 0xFF},
        {"digit in its group", 2, '4', 4},
        {"no group 5", 5, 'N', 0xFF},
        {"letter of 0x100 or more", 3, 0x152, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(letterForCode(c.group, c.code), c.expected);
    }
}

// The result holds the group in the high byte and the place in the low byte: 'r' in group 11 is
// place 1 of NRFA, hence 0x0B01. A letter that is not found gives 0.
TEST(CodeLetters, CodeForLetter) {
    struct CodeCase {
        const char* name;
        uint16_t group;
        uint16_t letter;
        uint16_t expected;
    };
    // 0x141 is 'A' plus 0x100, so a lookup that cut the letter to a byte would wrongly find it.
    const CodeCase cases[] = {
        {"S in -SC", 1, 'S', 0x0101},
        {"X not in NRFA", 3, 'X', 0},
        {"typed r on the edge group", 11, 'r', 0x0B01},
        {"F on the edge group", 11, 'F', 0x0B02},
        {"N on the edge group", 11, 'N', 0x0B00},
        {"letter of 0x100 or more", 11, 0x141, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeForLetter(c.group, c.letter), c.expected);
    }
}

}  // namespace
