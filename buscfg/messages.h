// The message numbers of the fieldbus configurator.  Every number in
// kBusMessages has its text in the message file JEMKX.TXT; a test checks
// it.  The configurator also shows numbers that other folders name:
// msg::kNoMemory (900) and msg::kInternalError (901) of ui/messages.h,
// msg::kFileDamaged (318, a device description that cannot be compiled) and
// msg::kPathTooLong (40) of shell/messages.h.
#pragma once

#include <cstdint>

namespace msg {

// Question after an inconsistency in the bus model; the argument names the
// record that failed ("ADV_KENN", "B0_TEXT_2", ...).  The answer changes
// nothing.
inline constexpr uint16_t kBusDataInconsistent = 45;
// The configuration holds no device yet.  Entering a device removes it from
// the message line.
inline constexpr uint16_t kNoDeviceConfigured = 905;

// The bus configuration file is damaged or holds a section this program does
// not know; what was read up to there is kept.
inline constexpr uint16_t kBusImageDamaged = 885;
// "ADD.KN0" has a version this program does not know: it is left unchanged.
inline constexpr uint16_t kAddFileVersion = 982;
// "ADD.KN0" has a wrong data length.
inline constexpr uint16_t kAddFileLength = 983;
// Internal: an operation on the ADD side file that does not exist.
inline constexpr uint16_t kAddFileOperation = 984;

inline constexpr uint16_t kBusMessages[] = {kBusDataInconsistent, kBusImageDamaged, kAddFileVersion,
                                            kAddFileLength, kAddFileOperation};

}  // namespace msg
