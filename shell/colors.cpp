// The colour roles: one global attribute per role, their delivery values
// and the start values.  The roles get their values at start-up.
#include <cstring>

#include "shell/shell.h"

uint16_t g_colorMainMenuActive = 0;
uint16_t g_colorPulldownActive = 0;
uint16_t g_colorEditorActive = 0;
uint16_t g_colorStatusLineActive = 0;
uint16_t g_colorFootLineActive = 0;
uint16_t g_colorSlot5 = 0;
uint16_t g_colorOperatorGuidance = 0;
uint16_t g_colorOnlineActive = 0;
uint16_t g_colorDynClosedCircuit = 0;
uint16_t g_colorMainMenuPassive = 0;
uint16_t g_colorPulldownPassive = 0;
uint16_t g_colorEditorPassive = 0;
uint16_t g_colorStatusLinePassive = 0;
uint16_t g_colorFootLinePassive = 0;
uint16_t g_colorHelpMessage = 0;
uint16_t g_colorErrorMessage = 0;
uint16_t g_colorOnlinePassive = 0;
uint16_t g_colorDynExempt = 0;
uint16_t g_colorDynOpenCircuit = 0;
uint16_t g_colorSlot19 = 0;
uint16_t g_colorSlot20 = 0;

const uint16_t colorDefaultTable[kColourRoles] = {
    0x4F, 0x1F, 0x4E, 0x74, 0x74, 0x70, 0x4E, 0x74, 0x1C, 0x70, 0x70,
    0x1E, 0x70, 0x70, 0x1B, 0x4E, 0x1F, 0x1B, 0x1E, 0x0D, 0x0A,
};

uint16_t* const colorRoleTable[kColourRoles] = {
    &g_colorMainMenuActive,   &g_colorPulldownActive,   &g_colorEditorActive,
    &g_colorStatusLineActive, &g_colorFootLineActive,   &g_colorSlot5,
    &g_colorOperatorGuidance, &g_colorOnlineActive,     &g_colorDynClosedCircuit,
    &g_colorMainMenuPassive,  &g_colorPulldownPassive,  &g_colorEditorPassive,
    &g_colorStatusLinePassive, &g_colorFootLinePassive, &g_colorHelpMessage,
    &g_colorErrorMessage,     &g_colorOnlinePassive,    &g_colorDynExempt,
    &g_colorDynOpenCircuit,   &g_colorSlot19,           &g_colorSlot20,
};

void setDeliveryColors(SessionRecord& session) {
    std::memset(session.colourSlots, 7, sizeof session.colourSlots);
    for (int slot = 0; slot < kColourRoles; ++slot) {
        *colorRoleTable[slot] = colorDefaultTable[slot];
        session.colourSlots[slot] = static_cast<uint8_t>(colorDefaultTable[slot]);
    }
}
