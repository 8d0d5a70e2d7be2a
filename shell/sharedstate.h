// Shared state flags, the work area and its swap files, buffers and timing.
#pragma once

#include <cstdint>

#include "shell/records.h"

// ---------------------------------------------------------------------------
// Shared state flags, work area, timing
// ---------------------------------------------------------------------------

extern uint16_t g_blockModified;
extern uint16_t g_allocTableModified;
extern uint16_t g_allocListChanged;
extern uint16_t g_commentsChanged;
extern uint16_t g_segmentCommentRequest;
extern uint16_t g_workAreaContent;
extern uint16_t g_insertMode;
extern uint16_t g_savedInsertMode;
extern uint16_t g_indicatorShown;
extern uint16_t g_indicatorWindow;

void resetSharedFlags();
// The input area asks for the segment comment to be saved: it changed.
void setSegmentCommentRequest();
void clearSegmentCommentRequest();
uint16_t isSegmentCommentRequest();
void setProgramDirectoryText(const char* path);
const char* getProgramDirectoryText();
inline constexpr int kProgramDirectoryTextSize = 118;
extern char g_programDirectoryText[kProgramDirectoryTextSize];
extern char g_stationText[3];
const char* getStationText();
void fillLargeBuffer(void* buffer, uint8_t value, uint16_t count);

// The editors' insert mode and its indicator "MODIF."/"Insert" at the top
// right.  Request 2 toggles the mode while the indicator is shown, 1 shows
// it, 0 hides it; 0x4000 first saves the mode, 0x8000 first restores it.
void setInsertMode(uint16_t request);
uint16_t isInsertMode();
void showModeIndicator(uint16_t visible);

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

struct ConnectionRecord;
extern TimerRecord g_pollTimer;
// Refreshes the controller state while the online functions wait for a key:
// 0 refreshed now, 1 not now, 2 polling is off.
uint16_t onlinePollTick(ConnectionRecord& connection);

