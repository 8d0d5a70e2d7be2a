// The run state that the console library shares with the rest of the
// program: the colour roles of the windows, the editors' insert mode and its
// indicator, the program directory text, the elapsed-time measure, the key
// reader's poll mode, the open information window, the menu state the
// popups read and write, and the page state of printer-page windows.  The
// console library owns these; the program above it sets and reads them.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Colour roles: one console attribute per role of the windows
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

// ---------------------------------------------------------------------------
// The editors' insert mode and its indicator
// ---------------------------------------------------------------------------

extern uint16_t g_insertMode;
extern uint16_t g_savedInsertMode;
extern uint16_t g_indicatorShown;
extern uint16_t g_indicatorWindow;

// The indicator "MODIF."/"Insert" at the top right.  Request 2 toggles the
// mode while the indicator is shown, 1 shows it, 0 hides it; 0x4000 first
// saves the mode, 0x8000 first restores it.
void setInsertMode(uint16_t request);
uint16_t isInsertMode();
void showModeIndicator(uint16_t visible);

// ---------------------------------------------------------------------------
// The program directory and the segment comment request
// ---------------------------------------------------------------------------

inline constexpr int kProgramDirectoryTextSize = 118;
extern char g_programDirectoryText[kProgramDirectoryTextSize];
void setProgramDirectoryText(const char* path);
const char* getProgramDirectoryText();

// The input area asks for the segment comment to be saved: it changed.
extern uint16_t g_segmentCommentRequest;
void setSegmentCommentRequest();
void clearSegmentCommentRequest();
uint16_t isSegmentCommentRequest();

// ---------------------------------------------------------------------------
// Elapsed time
// ---------------------------------------------------------------------------

// A time of the process clock: hour (127 = not started), minute, second,
// hundredths.
struct TimerRecord {
    uint8_t hour = 127;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};
// Hundredths of a second since the timer was started (6000 and more for a
// minute, 6100 for longer); a timer that is not started is started, 0.
uint16_t elapsedTime(TimerRecord& timer);

// The timer of the online poll tick; the key reader waits for input at most
// until the next tick is due.
extern TimerRecord g_pollTimer;

// ---------------------------------------------------------------------------
// Program and menu state that the console library reads and writes
// ---------------------------------------------------------------------------

// 1 while the online session runs: keys are then read by polling.
extern uint16_t g_keyPollMode;
// The program kind: 0 none, 2 FS, 3 ST.  The instruction menu shows the
// rows of the kind.
extern uint16_t g_programKind;
// 1 from the entry into the online session until a popup menu is left with
// Esc; the block lists then use the online directory options.
extern uint16_t g_onlineListFlag;
// The settings information window beside the pull-downs: 0 closed, else the
// mode shown.
extern uint16_t g_mainInfoWindowOpen;

// ---------------------------------------------------------------------------
// The print page that printer-page windows write into
// ---------------------------------------------------------------------------

extern uint16_t g_printJobOpen;  // 1 while a print job is open
extern uint16_t g_pageWidth;     // print page in characters
extern uint16_t g_pageLength;    // print page in lines
extern uint16_t g_printLine;     // current line of the print page
extern uint16_t g_printColumn;   // current column of the print line
