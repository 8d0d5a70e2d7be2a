// Windows and the printout's stop question of the table editors.
#include "lang/editorwindows.h"

#include "lang/messages.h"
#include "ui/ui.h"

// Opens topmost windows for the table editors and polls the keyboard between printed lines; the
// window library's handle is turned into a signed number so that -1 can report failure.
int16_t openTopWindow(uint16_t colour, uint16_t frameStyle, int16_t column, int16_t row, int16_t width,
                      int16_t height) {
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, colour, frameStyle, colour, column, row, width, height) != 1) return -1;
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    return window;
}

bool printingStopped(uint16_t& hotkey) {
    const uint16_t key = pollKey();
    if (key == 0) return false;
    const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key));
    // Esc has to be tested by itself, since its command is 0 like that of an ordinary key.
    if (key != kKeyEsc && command == 0) return false;
    if (showMessage(kMsgQuestionYes, msg::kStopPrintingQuestion) != 0) return false;
    hotkey = command;
    return true;
}
