// The message and help numbers that the documentation subsystem can show.
// Every number here has its text in JEMKX.TXT (help in JEHKX.TXT); a test
// checks it.
#pragma once

#include <array>
#include <cstdint>

namespace msg {

// A print file exists already: replace it, or append (question).
inline constexpr uint16_t kPrintFileExists = 123;
// The print output cannot be opened.
inline constexpr uint16_t kPrintOutputNotOpened = 124;
// Writing to the print output failed; the rest was not printed.
inline constexpr uint16_t kPrintingFailed = 125;
// No printer has been selected.
inline constexpr uint16_t kNoPrinterSelected = 126;

inline constexpr uint16_t kDocMessages[] = {
    kPrintFileExists,
    kPrintOutputNotOpened,
    kPrintingFailed,
    kNoPrinterSelected,
};

}  // namespace msg

namespace help {

// The help numbers that the documentation subsystem sets.
inline constexpr std::array<uint16_t, 0> kDocHelp{};

}  // namespace help
