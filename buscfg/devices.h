// The device-specific configuration behind udevice_xxxx (buscfg/model.h):
// the handlers of the device types and the places in the cursor and the
// device record that they share.  Only the fieldbus configurator and its
// tests use this header.
#pragma once

#include <cstdint>

#include "buscfg/model.h"

// The cursor's channel when the address word names neither channel.
inline constexpr uint16_t kNoChannel = 99;
// The parameter block of operation 6 stands this far into the cursor's
// text buffer; the specific handlers lay their areas out beside it.
inline constexpr uint16_t kGenericParameterOffset = 50;
// The object list of operation 7 at the cursor's formPointer: word 0 the
// words used, word 1 0, then at most 200 pairs.  The caller gives this many
// bytes.
inline constexpr uint16_t kObjectListBytes = 2 * (2 + 2 * 200);
// The device's assignment slot in its record (six bytes): the first, or,
// for a DIO part of the second I/O part, the second.
inline constexpr uint16_t kAssignmentSlotFirst = 48;
inline constexpr uint16_t kAssignmentSlotSecond = 54;
// The help number of a device's I/O device table.
inline constexpr uint16_t kIoDeviceTableHelp = 4000;
// Words of a table view's content (its key list and line table).
inline constexpr uint16_t kViewLineTableWords = 200;
// The bus-load estimate's work area: its usage table and its list space.
inline constexpr uint16_t kBusLoadWorkBytes = 4096;

// The handlers of the 8-input/8-output and the 16-input test-pulse devices.
uint16_t ioDevice8x8(uint16_t request, DeviceCursor& cursor);
uint16_t inputDevice16(uint16_t request, DeviceCursor& cursor);
