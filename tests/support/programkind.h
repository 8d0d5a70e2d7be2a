// Sets the program kind (and the header length that goes with it) for the
// length of a test scope, and puts the one before back.
#pragma once

#include <cstdint>

#include "shell/records.h"
#include "ui/runstate.h"

namespace testing_support {

inline constexpr uint16_t kFs = 2;
inline constexpr uint16_t kSt = 3;

// A scope with the program kind (and its header length) of a test.
using ProgramKind = ProgramKindScope;

}  // namespace testing_support
