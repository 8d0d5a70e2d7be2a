// One statement of a block: a code word and an operand word.
#pragma once

#include <cstdint>

struct Statement {
    uint16_t code = 0;
    uint16_t operand = 0;
};
