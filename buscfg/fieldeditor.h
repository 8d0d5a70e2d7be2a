// The field editor of the bus configurator: the small functions that turn
// a typed key into a field's value, and the key filter of its text fields.
// The form view's cursor check, checkFormCursor, is declared in
// buscfg/views.h beside the view engine that calls it.  Only the fieldbus
// configurator and its tests use this header.
#pragma once

#include <cstdint>

// Action words handed to the field editor: bits 0-3 the view, bits 8-14
// the action.
inline constexpr uint16_t kActionKindBits = 0x7F00;
inline constexpr uint16_t kActionDigit = 0x6000;  // a hex digit typed, the digit in bits 4-7
inline constexpr uint16_t kActionEnter = 0x6400;
inline constexpr uint16_t kActionOtherKey = 0x6500;  // the view's lastKey holds the key
inline constexpr uint16_t kActionDelete = 0x6700;
inline constexpr uint16_t kActionDevicePage = 0x7000;

// Modes of enterDecimalDigit: bits 0-3 the digit's place, bits 8-11 the
// bounds of the result.
inline constexpr uint16_t kDigitTens = 0x1;
inline constexpr uint16_t kDigitUnits = 0x2;
inline constexpr uint16_t kBoundAddress = 0x100;     // 32..95
inline constexpr uint16_t kBoundGroup = 0x200;       // at most 31
inline constexpr uint16_t kBoundPercentage = 0x300;  // 10..99

// Results of enterDecimalDigit.
inline constexpr uint16_t kDigitEntered = 0;
inline constexpr uint16_t kDigitNotDecimal = 1;
inline constexpr uint16_t kActionNotDigit = 2;

// Puts the digit of a digit action into the tens or the units of value and
// bounds the result by the mode.  Another action, or a digit above 9,
// leaves value as it is.
uint16_t enterDecimalDigit(uint16_t& value, uint16_t action, uint16_t mode);
// The column of a two-digit field: 1 for 0 and 1, else 2.
uint16_t oneOrTwo(uint16_t n);
// For an action "another key" the key, a..z as A..Z, when it is below 256;
// else 0.
uint16_t actionLetter(uint16_t action, uint16_t key);
// 1 for the keys a text field takes: printable characters, Backspace,
// Enter, Esc, the umlauts and sharp s of the console code page, Home,
// Left, Right, End, Del and the alternative arrow codes; else 0.
uint16_t isTextFieldKey(uint16_t key);

// The page operations that the field editor asks of a device page
// (udevice_xxxx) and of the alarm page (editBusAlarms): place the cursor
// on an editable position (non-zero: the view moves on), and apply the
// cursor's fieldAction to the position under the cursor.
inline constexpr uint16_t kPageCheckCursor = 9;
inline constexpr uint16_t kPageEdit = 10;

struct DeviceCursor;
// The alarm page of the configurator's properties view: the page
// operation in the request's low byte (8 build, 9 place the cursor, 10
// edit, 11 confirm on leaving).
uint16_t editBusAlarms(uint16_t request, DeviceCursor& cursor);
// The editor of the device-object table of the cursor's device.
void editDeviceObjects(DeviceCursor& cursor);
