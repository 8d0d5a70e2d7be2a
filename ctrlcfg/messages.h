// The message and help numbers of the controller configurator.  Every number
// in kConfigMessages has its text in JEMKX.TXT and every number in
// kConfigHelp its text in JEHKX.TXT; a test checks both.  "~" in a text
// stands for the block name.
#pragma once

#include <cstdint>

namespace msg {

// Questions before a configuration data block is written (default yes).
inline constexpr uint16_t kWriteConfigDbQuestion = 35;
inline constexpr uint16_t kWriteDespiteErrorsQuestion = 166;
inline constexpr uint16_t kSkipDespiteErrorsQuestion = 167;
// A data block number outside its range.
inline constexpr uint16_t kDbNumberOutOfRange = 169;
// The block file cannot be opened or created; cannot be closed; cannot be
// read; cannot be created or written (an existing file is kept).
inline constexpr uint16_t kDbFileNotOpened = 310;
inline constexpr uint16_t kDbFileNotClosed = 311;
inline constexpr uint16_t kDbFileNotRead = 312;
inline constexpr uint16_t kDbFileNotWritten = 313;
// The block is approved, or marked: it may not be saved.
inline constexpr uint16_t kDbApprovedNotSaved = 425;
inline constexpr uint16_t kDbMarkedNotSaved = 482;
// Not a valid block.
inline constexpr uint16_t kDbNotValid = 832;
inline constexpr uint16_t kConfigNoMemory = 900;
// The bus configuration could not be saved (or is empty).
inline constexpr uint16_t kBusConfigNotSaved = 905;
inline constexpr uint16_t kDbWriteProtected = 970;
inline constexpr uint16_t kDbNoAccess = 972;

inline constexpr uint16_t kConfigMessages[] = {
    kWriteConfigDbQuestion, kWriteDespiteErrorsQuestion, kSkipDespiteErrorsQuestion, kDbNumberOutOfRange,
    kDbFileNotOpened,       kDbFileNotClosed,            kDbFileNotRead,             kDbFileNotWritten,
    kDbApprovedNotSaved,    kDbMarkedNotSaved,           kDbNotValid,                kConfigNoMemory,
    kBusConfigNotSaved,     kDbWriteProtected,           kDbNoAccess,
};

}  // namespace msg

namespace help {

// While the questions 35, 166 and 167 are asked.
inline constexpr uint16_t kWriteConfigDb = 7282;
inline constexpr uint16_t kWriteDespiteErrors = 7280;
inline constexpr uint16_t kSkipDespiteErrors = 7283;

inline constexpr uint16_t kConfigHelp[] = {kWriteConfigDb, kWriteDespiteErrors, kSkipDespiteErrors};

}  // namespace help
