// The colour roles of the windows, their slots and delivery values.
#pragma once

#include <cstdint>

#include "shell/records.h"

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

extern uint16_t g_colorMainMenuActive;
extern uint16_t g_colorPulldownActive;
extern uint16_t g_colorEditorActive;
extern uint16_t g_colorStatusLineActive;
extern uint16_t g_colorFootLineActive;
extern uint16_t g_colorSlot5;
extern uint16_t g_colorOperatorGuidance;
extern uint16_t g_colorOnlineActive;
extern uint16_t g_colorDynClosedCircuit;
extern uint16_t g_colorMainMenuPassive;
extern uint16_t g_colorPulldownPassive;
extern uint16_t g_colorEditorPassive;
extern uint16_t g_colorStatusLinePassive;
extern uint16_t g_colorFootLinePassive;
extern uint16_t g_colorHelpMessage;
extern uint16_t g_colorErrorMessage;
extern uint16_t g_colorOnlinePassive;
extern uint16_t g_colorDynExempt;
extern uint16_t g_colorDynOpenCircuit;
extern uint16_t g_colorSlot19;
extern uint16_t g_colorSlot20;

inline constexpr int kColourRoles = 21;
// The delivery values of the roles of slots 0 to 20.
extern const uint16_t colorDefaultTable[kColourRoles];
// The role global of each slot 0 to 20.
extern uint16_t* const colorRoleTable[kColourRoles];
// All 33 slots to 7, then every role and its slot to its delivery value.
void setDeliveryColors(SessionRecord& session);
