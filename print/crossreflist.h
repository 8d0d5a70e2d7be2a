// The cross-reference list of the documentation menu: the selection
// dialog of a run.
#pragma once

#include <cstdint>

struct BlockContext;
struct CrossRefRequest;

// The text of message 55 when the last value of a range is refused.
inline constexpr const char* kXrefLastValueRefused =
    "The last value must be of the first one's kind and not below it.";

// Asks the selection of a run for the mode 230..238 and fills the
// request's selection, operand kind, first operand, count and class mask.
// 230, 231 and 236 ask the first and last value of a range of operands,
// blocks or constants, 232 one area in the area menu, 238 instructions by
// group or singly; the other modes ask nothing and select the whole area.
// Result: 1 selected, 0 Esc or no window, or the main-menu command of an
// Alt hotkey.
uint16_t askCrossRefRange(CrossRefRequest& request, BlockContext& context, uint16_t mode);
