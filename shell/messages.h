// The message numbers that the program shell can show.  Every number here
// has its text in the message file JEMKX.TXT; a test checks that.
#pragma once

#include <cstdint>

namespace msg {

inline constexpr uint16_t kPathTooLong = 40;
inline constexpr uint16_t kDirectoryPathTooLong = 60;
inline constexpr uint16_t kProjectCannotBeOpened = 131;
inline constexpr uint16_t kNoProjectOpen = 386;
inline constexpr uint16_t kNoMoreWindows = 902;
inline constexpr uint16_t kStartScreenTexts = 1040;

inline constexpr uint16_t kShellMessages[] = {
    kPathTooLong, kDirectoryPathTooLong, kProjectCannotBeOpened, kNoProjectOpen,
    kNoMoreWindows, kStartScreenTexts,
};

}  // namespace msg
