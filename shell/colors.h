// The colour roles of the windows, their slots and delivery values.
#pragma once

#include <cstdint>

struct SessionRecord;

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

inline constexpr int kColourRoles = 21;
// The delivery values of the roles of slots 0 to 20.
extern const uint16_t colorDefaultTable[kColourRoles];
// The role global of each slot 0 to 20.
extern uint16_t* const colorRoleTable[kColourRoles];
// All 33 slots to 7, then every role and its slot to its delivery value.
void setDeliveryColors(SessionRecord& session);

// The colour items of the main menu: codes 120 to 137 change one role,
// 138 restores the delivery values of slots 0 to 18.
inline constexpr uint16_t kFirstColourCode = 120;
inline constexpr uint16_t kLastColourCode = 137;
inline constexpr uint16_t kRestoreColoursCode = 138;
// The roles with a menu item: slots 0 to 18.
inline constexpr int kMenuColourRoles = 19;

// Runs the colour item of the code and colours the menus from the roles
// again: 1, or the main-menu command of an Alt hotkey that ended the picker.
uint16_t editColors(SessionRecord& session, uint16_t code);
// The 16 x 16 colour picker for a role and its slot: the chosen colour (the
// role and the slot then hold it), the role's unchanged colour, or the
// main-menu command of an Alt hotkey.
uint16_t pickColor(uint8_t* slots, uint16_t slot, uint16_t count, uint16_t& role);
// 0, or the number (index + 1) of the first slot other than `slot` that
// holds the colour.
uint16_t colorInUse(const uint8_t* slots, uint16_t slot, uint16_t count, uint16_t colour);
