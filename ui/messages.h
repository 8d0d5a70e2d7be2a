// The message numbers that the console user interface can show.  Every
// number here has its text in the message file JEMKX.TXT; a test checks it.
#pragma once

#include <cstdint>

namespace msg {

// The text is full: no further character fits here.
inline constexpr uint16_t kTextFull = 67;
// This text has no room for input.
inline constexpr uint16_t kNoRoomForInput = 198;
inline constexpr uint16_t kHelpTextTooLong = 274;
inline constexpr uint16_t kNoMemory = 900;
// "Internal error at ~": the argument names the place, as "unit: function".
inline constexpr uint16_t kInternalError = 901;
inline constexpr uint16_t kKeyQueueFull = 965;
// Pasted keys still waiting were dropped with a key typed ahead.
inline constexpr uint16_t kPasteRestNotTaken = 966;
// The program directory path is too long for the program.
inline constexpr uint16_t kDirectoryPathTooLong = 60;
// No further window can be opened.
inline constexpr uint16_t kNoMoreWindows = 902;

inline constexpr uint16_t kUiMessages[] = {kTextFull, kNoRoomForInput, kHelpTextTooLong, kNoMemory, kInternalError,
                                           kKeyQueueFull, kPasteRestNotTaken, kDirectoryPathTooLong, kNoMoreWindows};

// Messages with a help text of their own: while one of them is on the
// message line, F1 shows the help text of the same number.
inline constexpr uint16_t kMessagesWithOwnHelp[] = {46, 49, 74, 100, 101, 103, 106, 107, 118, 121, 224};

}  // namespace msg
