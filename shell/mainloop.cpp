// State of the main menu loop.
#include "shell/shell.h"

uint16_t g_onlineListFlag = 0;
uint16_t g_openAtLinkError = 0;
uint16_t g_longTextDisplay = 0;

namespace {

struct HotkeyCommand {
    uint16_t key;
    uint16_t command;  // 0: the key itself
};

// The Alt hotkeys of the main menu bar and the commands that open their
// pull-downs (1280 + the letter's character code), ended by key 0.
constexpr HotkeyCommand hotkeyCommandTable[] = {
    {1360, 0},    {1353, 0},    {1348, 0},    {1359, 0},    {1349, 0},
    {793, 1360},  {791, 1353},  {800, 1348},  {792, 1359},  {786, 1349},
    {0, 0},
};

}  // namespace

uint16_t mainMenuHotkey(int16_t code) {
    if (code < 32) return 0;
    for (const HotkeyCommand* p = hotkeyCommandTable; p->key != 0; ++p)
        if (p->key == static_cast<uint16_t>(code)) return p->command ? p->command : p->key;
    return 0;
}
