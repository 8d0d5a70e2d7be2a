// The block image in the BlockContext: the header, the parameter
// declarations of a program block and its statements behind them.
#pragma once

#include <cstdint>

#include "shell/records.h"

// The unit index of the first statement: the header's units and two units
// for each parameter declaration (the high byte of header word 2).
int32_t blockCodeStart(const BlockContext& context);
