// Console user interface: the console screen and its windows, the keyboard,
// menus, input fields, the message service, the help viewer, the text files
// with their indexes, and number texts.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/system.h"

// ---------------------------------------------------------------------------
// Console access and screen buffer
// ---------------------------------------------------------------------------

// Screen mode: 0, 1, 2 for 25, 43, 50 rows.
extern uint16_t g_screenMode;
extern int16_t g_screenColumns;
extern int16_t g_screenRows;
// Size of a screen image in bytes (columns x rows x 4).
extern uint32_t g_screenImageSize;
// Platform identifier of the version record (2: the system family whose
// consoles write the last screen column like any other).
extern uint32_t g_osPlatformId;
// True once the window library has been started.
extern bool g_windowLibraryStarted;

// Starts the console side: creates and activates the screen buffer, checks
// its size and, with createTables, makes the window tables and window 0.
void _win__videohard(int16_t createTables);
void resizeConsole(int16_t columns, int16_t rows);
void clearConsole();
// The console failure box; No ends the program, Yes returns.
void consoleApiError(const char* unit, int line, const char* call, int errorCode);

// Version class: 1, 2, 4, 8, 16, 0 for any other version, -1 unreadable.
int16_t getWindowsVersionClass(plat::VersionInfo& version);

// The runtime's file-search record of one file.
struct FileStatus {
    uint32_t attributes = 0;
    int32_t creationTime = 0;
    int32_t accessTime = 0;
    int32_t writeTime = 0;
    uint32_t size = 0;
    char name[260] = {};
};
int16_t getFileStatus(const char* path, FileStatus& status);
int16_t setFileTime(const char* path, int32_t modificationTime, int32_t accessTime);

// ---------------------------------------------------------------------------
// Number text
// ---------------------------------------------------------------------------

// Signed decimal, right-aligned with leading zeros; nullptr when the width
// is above 17 or the number does not fit.
char* formatDecimalPadded(int16_t value, char* output, int16_t width);
// Digits of the 16-bit value in the radix, right-aligned with zeros; only the
// last width digits are kept.
char* formatRadixPadded(int16_t value, int16_t radix, char* output, int16_t width);

// ---------------------------------------------------------------------------
// Window library
// ---------------------------------------------------------------------------

int16_t setwindow(uint16_t* handle, uint16_t colour, uint16_t frameStyle, uint16_t frameColour,
                  int16_t x, int16_t y, int16_t width, int16_t height);
int16_t win_show(int16_t window);
int16_t win_close(int16_t window);
int16_t win_writeText(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                      const char* text);
void win_clearScreen(uint16_t attribute);
void win_resetTables();

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

extern uint16_t g_keyCount;
extern uint16_t g_altKeyHeld;
uint16_t rkeyin();

// ---------------------------------------------------------------------------
// Progress window
// ---------------------------------------------------------------------------

extern int16_t g_progressState;
extern int16_t g_progressWindow;

// ---------------------------------------------------------------------------
// Text files, messages and text-file indexes
// ---------------------------------------------------------------------------

// Handles of the open message text file and its index; 0 = not open.
extern int32_t g_messageTextFile;
extern int32_t g_messageIndexFile;

// A message laid out into lines.  capacity holds the record's size in its
// low 13 bits and the layout flag 0x4000.
inline constexpr int kMessageLineTextMax = 8191 - 16;
struct MessageLineRecord {
    uint16_t capacity = 0;
    uint16_t lastLineLength = 0;
    uint16_t lastLineOffset = 0x7777;
    uint16_t savedChar = 0;
    uint16_t textLength = 0;
    uint16_t lineCount = 0;
    uint16_t widestLine = 0;
    uint16_t messageNumber = 0;
    char text[kMessageLineTextMax] = {};
};

// The message kinds of showMessage.
enum MessageKind : uint16_t {
    kMsgLine = 0,
    kMsgStandingPrompt = 1,
    kMsgTemporaryPrompt = 2,
    kMsgWaitKey = 3,
    kMsgQuestionYes = 4,
    kMsgQuestionNo = 5,
    kMsgRemove = 6,
    kMsgRemoveByFlags = 7,
    kMsgQuestionYesEsc = 8,
    kMsgQuestionNoEsc = 9,
    kMsgToFront = 10,
};

uint16_t showMessage(uint16_t kind, uint16_t number, const char* argument1 = nullptr,
                     const char* argument2 = nullptr);
void closeTemporaryPrompt();
uint16_t loadMessageLines(uint16_t number, MessageLineRecord& record);
const char* getMessageLine(uint16_t index, MessageLineRecord& record);
void openMessageFiles();
void closeMessageFiles();
// Brings the indexes of the text files named by the code word up to date.
uint16_t abhilfe(uint16_t codeWord);

// ---------------------------------------------------------------------------
// Popup menus and the main menu bar
// ---------------------------------------------------------------------------

int16_t popupMenu(int16_t keepOpen, int16_t column, int16_t row, uint16_t request);
uint16_t enablePopupItems(uint16_t menu, uint16_t mask0, uint16_t mask1 = 0, uint16_t mask2 = 0);
uint16_t enablePulldownItems(uint16_t record, uint16_t mask0, uint16_t mask1 = 0,
                             uint16_t mask2 = 0);
// Colours a popup menu: selected and hotkey colours from `active`, the
// others from `passive`.
void setPopupMenuColors(uint16_t menu, uint16_t active, uint16_t passive);
