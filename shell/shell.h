// Program shell, projects and block storage: start-up, the main menu loop,
// exit, the run-time records, the settings files, the program password,
// colours, projects, block files, block names and lists, the work files,
// the shared state flags and the Ctrl+C handling.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/console.h"
#include "shell/records.h"

// ---------------------------------------------------------------------------
// Start-up and exit
// ---------------------------------------------------------------------------

// The console whose input mode start-up saved, and that mode.
extern plat::Console* g_consoleInput;
extern uint32_t g_savedConsoleMode;
// Version class of the system (1, 2, 4, 8, 16 accepted; 0xFFFF unreadable).
extern uint16_t g_windowsVersionClass;
// -1: Ctrl+C handler not installed, 0: installed, 1: a Ctrl+C arrived.
extern std::atomic<int32_t> g_breakFlag;
// The item masks of the online menus.
extern uint16_t g_onlineMenuMasks[11];
// The title text of the status line.
extern char g_titleText[27];

// The program: checks the system, starts up and runs the main loop.  It
// returns (0) only when the system is not supported; otherwise the program
// ends through exitProgram().  The frame holds what lives for the whole run.
int programMain(int argc, char** argv, MainFrame& frame);
void startUpProgram();
uint16_t initProgram();
void chooseProgramKind();
void applyProgramKind(uint16_t kind);
void setOnlineMenuDefaults(uint16_t kind, uint16_t* masks);
[[noreturn]] void quitProgram();
[[noreturn]] void exitProgram();
void installBreakHandler();
void removeBreakHandler();
int breakHandler(uint32_t event);

// ---------------------------------------------------------------------------
// Main menu loop (its placeholder until it is built)
// ---------------------------------------------------------------------------

// The main-menu command of a hotkey result: Alt+P, I, D, O, E and their
// commands 1280 + the letter; 0 for anything else.
uint16_t mainMenuHotkey(int16_t code);

// 1 from the entry into the online session until a popup menu is left with
// Esc; the block lists then use the online directory options.
extern uint16_t g_onlineListFlag;
extern uint16_t g_openAtLinkError;
extern uint16_t g_longTextDisplay;
void mainMenuLoop(MainFrame& frame);
int16_t confirmSaveChanges(BlockContext& context, SessionRecord& session, uint16_t mode);
void reopenLastBlock(BlockContext& context, SessionRecord& session);
void drawStatusLine(int16_t window, SessionRecord& session);

// ---------------------------------------------------------------------------
// Settings, projects, password
// ---------------------------------------------------------------------------

void readCarriedBlock();
uint16_t readSettings(uint16_t mode, SessionRecord& session, BlockContext& context);
uint16_t writeSettings(uint16_t code, SessionRecord& session, BlockContext& context);
uint16_t changeProject(EditorTables& tables, BlockContext& context, SessionRecord& session);
uint16_t openProject(uint16_t mode, BlockContext& context, SessionRecord& session,
                     const char* path);
// The settings information window: 0 closed, else the mode shown.
extern uint16_t g_mainInfoWindowOpen;
// Closes an open information window; modes 1-4 then show that window.
uint16_t showSettingsInfo(uint16_t mode);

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

// ---------------------------------------------------------------------------
// Check words
// ---------------------------------------------------------------------------

// One byte into the CRC with the polynomial 0x1201 (most significant bit
// first, no reflection, no final xor).
uint16_t crcByte1201(uint16_t crc, uint8_t byte);
// The 0x1201 CRC over count words, each fed by value (high byte first),
// continued from start.
uint16_t crcOfBuffer(const uint16_t* words, int16_t count, uint16_t start);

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
