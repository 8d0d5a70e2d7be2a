// The colour roles: one global attribute per role, their delivery values
// and the start values, the colour items of the main menu with their
// 16 x 16 colour picker, and the menu colours taken from the roles.
#include <cstring>

#include "shell/messages.h"
#include "ui/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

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

namespace {

// The slot of each colour item, by menu code 120 to 137.
constexpr uint16_t kSlotOfCode[kLastColourCode - kFirstColourCode + 1] = {
    0, 9,   // 120, 121 main menu active, passive
    1, 10,  // 122, 123 pull-down menu active, passive
    2, 11,  // 124, 125 editors active, passive
    3, 12,  // 126, 127 status lines active, passive
    4, 13,  // 128, 129 foot lines active, passive
    14,     // 130 help messages
    15,     // 131 error messages
    7, 16,  // 132, 133 online active, passive
    8,      // 134 dynamic program display, closed circuit
    18,     // 135 dynamic program display, open circuit
    17,     // 136 dynamic program display, instruction exempt
    6,      // 137 messages for operator guidance
};

// The slot whose role the status line is drawn in: "Foot lines passive".
constexpr uint16_t kStatusLineSlot = 13;

// The picker: a double frame of 34 x 18 cells whose inside holds one cell
// of two characters for every foreground (column) and background (row).
constexpr uint16_t kPickerFrame = 2;
constexpr int16_t kPickerWidth = 34;
constexpr int16_t kPickerHeight = 18;
constexpr int16_t kPickerRightMargin = 35;
constexpr int16_t kPickerBottomMargin = 20;
constexpr const char kCursorCell[] = "\x11\x10";
constexpr const char kColourCell[] = "\xC5\xC5";

void drawColourGrid(int16_t window, uint16_t foreground, uint16_t background) {
    for (uint16_t y = 0; y < 16; ++y) {
        for (uint16_t x = 0; x < 16; ++x) {
            const bool cursor = x == foreground && y == background;
            win_writeCountedText(window, static_cast<int16_t>(2 * x + 1), static_cast<int16_t>(y + 1),
                                 static_cast<uint16_t>((y << 4) | x),
                                 cursor ? kCursorCell : kColourCell, 2);
        }
    }
}

bool answeredYes(uint16_t question) { return showMessage(kMsgQuestionNo, question) == kAnswerYes; }

}  // namespace

uint16_t colorInUse(const uint8_t* slots, uint16_t slot, uint16_t count, uint16_t colour) {
    for (uint16_t i = 0; i < count; ++i)
        if (i != slot && slots[i] == colour) return static_cast<uint16_t>(i + 1);
    return 0;
}

uint16_t pickColor(uint8_t* slots, uint16_t slot, uint16_t count, uint16_t& role) {
    ScreenInfo screen;
    win_getScreenInfo(&screen);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, kPickerFrame, g_colorPulldownPassive,
                   static_cast<int16_t>(screen.columns - kPickerRightMargin),
                   static_cast<int16_t>(screen.rows - kPickerBottomMargin), kPickerWidth,
                   kPickerHeight)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return role;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);

    uint16_t foreground = role & 0x0F;
    uint16_t background = (role & 0xF0) >> 4;
    uint16_t hotkeyCommand = 0;
    for (;;) {
        drawColourGrid(window, foreground, background);
        const uint16_t key = rkeyin();
        // A main-menu hotkey leaves the picker as Esc does; its command goes
        // up to the main loop.
        hotkeyCommand = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkeyCommand != 0 || key == kKeyEsc) break;
        switch (key) {
            case kKeyUp: background = (background + 15) % 16; break;
            case kKeyDown: background = (background + 1) % 16; break;
            case kKeyLeft: foreground = (foreground + 15) % 16; break;
            case kKeyRight: foreground = (foreground + 1) % 16; break;
            case kKeyEnter: {
                const auto colour = static_cast<uint16_t>((background << 4) | foreground);
                if (colorInUse(slots, slot, count, colour) != 0 &&
                    !answeredYes(msg::kColourInUseQuestion))
                    break;
                // Text in the colour of its background cannot be read.
                if (foreground == background && !answeredYes(msg::kColourUnreadableQuestion))
                    break;
                role = colour;
                if (slot < count) slots[slot] = static_cast<uint8_t>(colour);
                win_close(window);
                return colour;
            }
            default: break;
        }
    }
    win_close(window);
    return hotkeyCommand != 0 ? hotkeyCommand : role;
}

uint16_t editColors(SessionRecord& session, uint16_t code) {
    if (code >= kFirstColourCode && code <= kLastColourCode) {
        const uint16_t slot = kSlotOfCode[code - kFirstColourCode];
        const uint16_t result =
            pickColor(session.colourSlots, slot, kColourSlots, *colorRoleTable[slot]);
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(result))) return command;
        if (slot == kStatusLineSlot) drawStatusLine(0, session);
    } else if (code == kRestoreColoursCode) {
        // The roles without a menu item (slots 19 and 20) keep their values.
        for (int slot = 0; slot < kMenuColourRoles; ++slot) {
            *colorRoleTable[slot] = colorDefaultTable[slot];
            session.colourSlots[slot] = static_cast<uint8_t>(colorDefaultTable[slot]);
        }
        drawStatusLine(0, session);
    }
    refreshPopupMenuColors();
    setMainMenuColors();
    return 1;
}
