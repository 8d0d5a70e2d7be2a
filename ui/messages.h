// The message numbers that the console user interface can show.  Every
// number here has its text in the message file JEMKX.TXT; a test checks it.
#pragma once

#include <cstdint>

namespace msg {

inline constexpr uint16_t kKeyQueueFull = 965;

inline constexpr uint16_t kUiMessages[] = {kKeyQueueFull};

}  // namespace msg
