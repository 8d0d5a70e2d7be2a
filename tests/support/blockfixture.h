// A program block in a BlockContext of its own, for the tests of operand
// texts: a label table and block parameters behind the header, as the
// statement editors find them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "shell/records.h"

namespace testing_support {

// A label of the block's label table: its name (up to 16 characters) and
// the number its jumps carry.
struct FixtureLabel {
    const char* name;
    uint16_t number;
};

// A block parameter: its type (1 bit, 2 byte, 4 word, 8 timer or counter,
// 16 data block, anything else a type no statement takes) and its name of
// up to 4 characters.
struct FixtureParameter {
    uint16_t type;
    const char* name;
};

// The parameters sit behind the header of the program kind in force when
// the fixture is made: set the kind first.  The labels fill the label
// table from its start, ended by kLabelEndMark.
struct BlockFixture {
    BlockFixture(std::span<const FixtureLabel> labels, std::span<const FixtureParameter> parameters);
    BlockFixture(const BlockFixture&) = delete;
    BlockFixture& operator=(const BlockFixture&) = delete;

    std::array<Statement, kImageUnits> image{};
    char labelNames[kLabelSlots][16] = {};
    uint16_t labelNumbers[kLabelSlots] = {};
    BlockContext context;
};

}  // namespace testing_support
