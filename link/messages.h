// The message and help numbers that the linker, comparison and rewiring
// can show.  Every number here has its text in JEMKX.TXT (help in
// JEHKX.TXT); a test checks it.
#pragma once

#include <cstdint>

namespace msg {

// One text argument that is the whole line (a line message or a standing
// prompt).
inline constexpr uint16_t kRewiringLine = 55;
// A question whose whole text is the argument, with the answer slot.
inline constexpr uint16_t kRewiringQuestion = 56;
// The list has more lines than its window can show.
inline constexpr uint16_t kListTooLong = 379;
// Question: replace a list file that did not load?
inline constexpr uint16_t kLinkReplaceUnloadedList = 315;
// The allocation table cannot be stored (a long text not written).
inline constexpr uint16_t kAllocationTableNotStored = 323;
// An operand text that does not suit the field.
inline constexpr uint16_t kOperandNotAccessible = 873;
inline constexpr uint16_t kLinkNoMemory = 900;
// Internal error at a place named by the argument.
inline constexpr uint16_t kInternalErrorAt = 901;
inline constexpr uint16_t kLinkNoWindow = 902;

inline constexpr uint16_t kLinkMessages[] = {
    kRewiringLine,         kRewiringQuestion, kListTooLong,    kLinkReplaceUnloadedList,
    kAllocationTableNotStored, kOperandNotAccessible, kLinkNoMemory, kInternalErrorAt,
    kLinkNoWindow,
};

}  // namespace msg

namespace help {

inline constexpr uint16_t kRewiringEditor = 6200;
inline constexpr uint16_t kRewiringTable = 6201;
inline constexpr uint16_t kRewiringTooComplex = 6202;
inline constexpr uint16_t kRewiringOperandEntry = 6203;
inline constexpr uint16_t kRewiringLeave = 6204;
inline constexpr uint16_t kRewiringErase = 6205;
inline constexpr uint16_t kRewiringMode = 6206;
inline constexpr uint16_t kRewiringErrors = 6207;

inline constexpr uint16_t kLinkHelp[] = {
    kRewiringEditor, kRewiringTable, kRewiringTooComplex, kRewiringOperandEntry,
    kRewiringLeave,  kRewiringErase, kRewiringMode,       kRewiringErrors,
};

}  // namespace help
