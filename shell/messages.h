// The message numbers that the program shell can show.  Every number here
// has its text in the message file JEMKX.TXT; a test checks that.
#pragma once

#include <cstdint>

namespace msg {

inline constexpr uint16_t kPathTooLong = 40;
inline constexpr uint16_t kNotAvailable = 82;
inline constexpr uint16_t kSaveBlockQuestion = 98;
inline constexpr uint16_t kSaveAllocationTableQuestion = 119;
inline constexpr uint16_t kAllocationTableNotOpen = 133;
inline constexpr uint16_t kColourInUseQuestion = 977;
inline constexpr uint16_t kColourUnreadableQuestion = 978;
inline constexpr uint16_t kProjectCannotBeOpened = 131;
inline constexpr uint16_t kNoProjectOpen = 386;
inline constexpr uint16_t kStartScreenTexts = 1040;
// Question: a file to be written is write-protected; make it writable?
inline constexpr uint16_t kWriteProtectedQuestion = 970;

inline constexpr uint16_t kShellMessages[] = {
    kPathTooLong, kNotAvailable, kSaveBlockQuestion, kSaveAllocationTableQuestion,
    kAllocationTableNotOpen, kColourInUseQuestion, kColourUnreadableQuestion, kProjectCannotBeOpened, kNoProjectOpen,
    kStartScreenTexts, kWriteProtectedQuestion,
};

}  // namespace msg

namespace help {

// Help while question 98 (save the changed block?) is asked.
inline constexpr uint16_t kSaveBlockQuestion = 7238;

inline constexpr uint16_t kShellHelp[] = {kSaveBlockQuestion};

}  // namespace help
