// The " Please wait : " progress window.  Long operations call one step at
// a time; the window opens by itself on the first step once the online
// functions have enabled it, and the key reader and the popup menus close
// it before they wait for the user.
#include "ui/ui.h"
#include "ui/ui_private.h"

namespace {

constexpr int16_t kNoWindow = 0x7777;
constexpr int16_t kFirstColumn = 3;
constexpr int16_t kLastColumn = 30;
constexpr uint8_t kShadedBlock = 177;

}  // namespace

int16_t g_waitBarState = kWaitBarNotEnabled;
int16_t g_waitBarWindow = kNoWindow;

void showWaitProgress(uint8_t character) {
    if (g_waitBarState == kWaitBarClosed) {
        uint16_t window = kWinOnTop;
        if (!setwindow(&window, g_colorPulldownPassive, 2, g_colorPulldownPassive, 40, 18, 35, 4)) {
            g_waitBarState = kWaitBarFailed;
            return;
        }
        g_waitBarWindow = static_cast<int16_t>(window);
        win_show(g_waitBarWindow);
        g_waitBarState = 40;  // past the last column: the next action writes the text
    }
    if (g_waitBarState >= kWaitBarOpenLimit) return;
    if (g_waitBarState <= kLastColumn) {
        const char text[2] = {static_cast<char>(character ? character : kShadedBlock), '\0'};
        win_writeText(g_waitBarWindow, g_waitBarState, 2, kAttrWindow, text);
        ++g_waitBarState;
    } else {
        win_refresh(g_waitBarWindow);
        win_writeText(g_waitBarWindow, 1, 1, kAttrWindow, " Please wait : ");
        g_waitBarState = kFirstColumn;
    }
    // The window moves while the program works without reading keys: each
    // step is shown at once.
    showScreenNow();
}

void restartWaitProgress() {
    if (g_waitBarState > kWaitBarOpenLimit) g_waitBarState = kWaitBarClosed;
    showWaitProgress(0);
}

void closeWaitProgress() {
    if (g_waitBarState >= kWaitBarOpenLimit) return;
    g_waitBarState = kWaitBarClosed;
    win_close(g_waitBarWindow);
    g_waitBarWindow = kNoWindow;
}

void endWaitProgress() {
    if (g_waitBarWindow != kNoWindow) {
        win_close(g_waitBarWindow);
        g_waitBarWindow = kNoWindow;
    }
    g_waitBarState = kWaitBarEnded;
}
