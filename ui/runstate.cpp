// The run state shared with the program: colour roles, the insert mode and
// its indicator, the program directory text, the segment comment request,
// the elapsed-time measure and the flags the console library reads.
#include "ui/runstate.h"

#include <cstring>

#include "platform/system.h"
#include "ui/messages.h"
#include "ui/ui.h"

// Defines the plain globals through which the console library and the program exchange state, with
// small functions over some of them. Insert mode changes go through setInsertMode, which updates
// the mode first and then has showModeIndicator draw it, so the text on screen matches the stored
// mode. The directory text and the comment request are simple stores with a setter and a getter.
// elapsedTime keeps nothing here: it works on the record its caller passes.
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

uint16_t g_insertMode = 0;
uint16_t g_savedInsertMode = 0;
uint16_t g_indicatorShown = 0;
uint16_t g_indicatorWindow = 0;

char g_programDirectoryText[kProgramDirectoryTextSize] = {};
uint16_t g_segmentCommentRequest = 0;

// Starts with hour 127, so the first elapsedTime call on it records the time and returns 0.
TimerRecord g_pollTimer;

uint16_t g_keyPollMode = 0;
uint16_t g_programKind = 0;
uint16_t g_onlineListFlag = 0;
uint16_t g_mainInfoWindowOpen = 0;

uint16_t g_printJobOpen = 0;
uint16_t g_pageWidth = 132;
uint16_t g_pageLength = 70;
uint16_t g_printLine = 0;
uint16_t g_printColumn = 0;

// Saving and restoring come before the switch, so a window drawn below already shows the restored
// mode. The low 14 bits then choose the action: 0x4001 saves and shows, while 0x8000 alone
// restores and hides, its low bits being 0.
void setInsertMode(uint16_t request) {
    if (request & 0x4000) g_savedInsertMode = g_insertMode;
    if (request & 0x8000) g_insertMode = g_savedInsertMode;
    switch (request & 0x3FFF) {
        case 2:
            // With the indicator hidden, a toggle request leaves the mode as it is.
            if (g_indicatorShown) {
                g_insertMode = g_insertMode ? 0 : 1;
                showModeIndicator(1);
            }
            break;
        case 0:
        case 1:
            g_indicatorShown = request & 0x3FFF;
            showModeIndicator(g_indicatorShown);
            break;
        default:
            break;
    }
}

uint16_t isInsertMode() { return g_insertMode; }

// The indicator is a one-line window at column 71 of the top row, made on
// first use and kept on top while it is shown.
void showModeIndicator(uint16_t visible) {
    // Handle 0 means not made yet. When creation fails it stays 0, so the next call tries again.
    if (g_indicatorWindow == 0) {
        ScreenInfo screen;
        win_getScreenInfo(&screen);
        uint16_t window = kWinOnTop;
        if (!setwindow(&window, g_colorStatusLinePassive, 0, g_colorStatusLinePassive, 71, 0,
                       static_cast<int16_t>(screen.columns - 9), 1)) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return;
        }
        g_indicatorWindow = window;
    }
    const int16_t window = static_cast<int16_t>(g_indicatorWindow);
    if (!visible) {
        win_hide(window);
        return;
    }
    win_show(window);
    win_toFront(window);
    // Both words have six characters, so each fully overwrites the other.
    if (g_insertMode)
        win_writeText(window, 0, 0, g_colorStatusLineActive, "Insert");
    else
        win_writeText(window, 0, 0, g_colorStatusLinePassive, "MODIF.");
}

void setProgramDirectoryText(const char* path) {
    // Strictly less leaves room for the terminator: at most 117 characters fit. A longer path
    // empties the text instead of being cut.
    if (std::strlen(path) < kProgramDirectoryTextSize) {
        std::strcpy(g_programDirectoryText, path);
    } else {
        showMessage(kMsgLine, msg::kDirectoryPathTooLong);
        g_programDirectoryText[0] = '\0';
    }
}

const char* getProgramDirectoryText() { return g_programDirectoryText; }

void setSegmentCommentRequest() { g_segmentCommentRequest = 1; }
void clearSegmentCommentRequest() { g_segmentCommentRequest = 0; }
uint16_t isSegmentCommentRequest() { return g_segmentCommentRequest; }

// A started record is not changed, so later calls measure from the same start until hour is set to
// 127 again.
uint16_t elapsedTime(TimerRecord& timer) {
    const uint64_t t = plat::system().clockMs();
    const TimerRecord now{static_cast<uint8_t>((t / 3600000) % 24),
                          static_cast<uint8_t>((t / 60000) % 60),
                          static_cast<uint8_t>((t / 1000) % 60),
                          static_cast<uint8_t>((t / 10) % 100)};
    if (timer.hour == 127) {
        timer = now;
        return 0;
    }
    // The differences borrow from the next larger unit, as a subtraction
    // by hand does; anything of a minute or more is reported as such.
    int16_t dh = static_cast<int16_t>(now.hour - timer.hour);
    int16_t dm = static_cast<int16_t>(now.minute - timer.minute);
    int16_t ds = static_cast<int16_t>(now.second - timer.second);
    int16_t dc = static_cast<int16_t>(now.hundredths - timer.hundredths);
    // From 10:59:59.50 to 11:00:00.20 the differences are 1, -59, -59, -30; the borrows turn them
    // into 0, 0, 0, 70, and the result is 70.
    if (dh != 0) {
        dm = static_cast<int16_t>(dm + 60);
        --dh;
    }
    if (dm != 0) {
        ds = static_cast<int16_t>(ds + 60);
        --dm;
    }
    if (ds != 0) {
        dc = static_cast<int16_t>(dc + 100);
        --ds;
    }
    if (dh != 0 || dm != 0) return 6100;
    // The casts make negative differences large, so -30 hundredths becomes 65506 and also gives
    // 6000.
    if (static_cast<uint16_t>(ds) > 60 || static_cast<uint16_t>(dc) > 200) return 6000;
    return static_cast<uint16_t>(ds * 100 + dc);
}
