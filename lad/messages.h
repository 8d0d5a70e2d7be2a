// The message and help numbers that the ladder diagram editor can show.
// Every number here has its text in JEMKX.TXT (help in JEHKX.TXT); a test
// checks it.
#pragma once

#include <array>
#include <cstdint>

namespace msg {

// Internal: a ladder redraw without its window or with an operation it does
// not know, or a status byte of a call-box parameter out of range.
inline constexpr uint16_t kLadInternalError = 901;
// The printer page is too narrow for the ladder printout.
inline constexpr uint16_t kLadPageTooNarrow = 515;
// Esc while the ladder printout runs: stop printing? (question)
inline constexpr uint16_t kLadStopPrintingQuestion = 81;

inline constexpr uint16_t kLadMessages[] = {kLadInternalError, kLadPageTooNarrow, kLadStopPrintingQuestion};

}  // namespace msg

namespace help {

// No help text of its own yet.
inline constexpr std::array<uint16_t, 0> kLadHelp{};

}  // namespace help
