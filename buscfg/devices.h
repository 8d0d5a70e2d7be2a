// The device-specific configuration behind udevice_xxxx (buscfg/model.h):
// the handlers of the device types and the places in the cursor and the
// device record that they share.  Only the fieldbus configurator and its
// tests use this header.
#pragma once

#include <cstdint>

#include "buscfg/model.h"

// The cursor's channel when the address word names neither channel.
inline constexpr uint16_t kNoChannel = 99;
// Areas of the cursor's text buffer (kCursorTextBufferBytes).  Texts are
// written from its start; these areas lie side by side behind it and never
// overlap each other:
//   50   the generic parameter block of operation 6 (8 bytes)
//   60   the page copy of the 16-input device (8 words)
//   200  the two result words of the bus-load estimate
//   210  the InputObjectTable of the 16-input device
//   740  the scratch in which its test-pulse entries are assembled
inline constexpr uint16_t kGenericParameterOffset = 50;
inline constexpr uint16_t kGenericParameterBytes = 8;
inline constexpr uint16_t kPageCopyOffset = 60;
inline constexpr uint16_t kPageCopyBytes = 16;
inline constexpr uint16_t kBusLoadResultOffset = 200;
inline constexpr uint16_t kBusLoadResultBytes = 4;
inline constexpr uint16_t kObjectTableOffset = 210;
// The largest table: 32 single-input objects, each tested by one pulse,
// rounded up.
inline constexpr uint16_t kObjectTableBytes = 520;
inline constexpr uint16_t kEntryScratchOffset = 740;
inline constexpr uint16_t kEntryScratchEntries = 32;
inline constexpr uint16_t kEntryScratchBytes = 6 * kEntryScratchEntries;
static_assert(kGenericParameterOffset + kGenericParameterBytes <= kPageCopyOffset);
static_assert(kPageCopyOffset + kPageCopyBytes <= kBusLoadResultOffset);
static_assert(kBusLoadResultOffset + kBusLoadResultBytes <= kObjectTableOffset);
static_assert(kObjectTableOffset + kObjectTableBytes <= kEntryScratchOffset);
static_assert(kEntryScratchOffset + kEntryScratchBytes <= kCursorTextBufferBytes);
// The text of bus_txt: the first bytes of the buffer, blanked first.
inline constexpr uint16_t kBusTextBytes = 100;
static_assert(kBusTextBytes <= kBusLoadResultOffset);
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

// The device's state in the I/O groups, from its two side words of the
// usage table (rebuilt first): 4 a member of several groups, 2 a member
// without a device side, else 0.
uint16_t deviceGroupState(DeviceCursor& cursor);
// The line of a group state above 1.
const char* groupStateLine(uint16_t state);

// Check lines of operation 5 with 0x100: each line goes NUL-terminated into
// the model's view text area behind what is used there, and a plain-line
// entry into the line table of the session's check view.
struct CheckLines {
    uint16_t running = 0;  // bytes written into the text area
    uint16_t widest = 0;
    uint16_t words = 2;    // words of the line table used
};
void addCheckLine(DeviceCursor& cursor, CheckLines& lines, const char* text);
// formNumber = the text written; the result (words << 8) | widest.
uint16_t finishCheckLines(DeviceCursor& cursor, const CheckLines& lines);

// Little-endian words of a byte span; 0 and nothing written outside it.
uint16_t spanWord(std::span<const uint8_t> bytes, size_t at);
void setSpanWord(std::span<uint8_t> bytes, size_t at, uint16_t value);
// True when the session shows the saved configuration of the controller.
bool cursorOnline(const DeviceCursor& cursor);
