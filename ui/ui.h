// Console user interface: the console screen and its windows, the keyboard,
// menus, input fields, the message service, the help viewer, the text files
// with their indexes, and number texts.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/console.h"
#include "platform/system.h"
#include "ui/runstate.h"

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
void win_videohard(int16_t createTables);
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
// Hooks: where the console library reaches the program above it
// ---------------------------------------------------------------------------

// The calls of the print channel that printer-page windows write through.
// Each answers 0 when the output fails, else 1.  printChar takes a print
// code: a text byte is its unsigned value 0-255 (the bits above mark bytes
// of control strings); it does not move the print column.
struct WindowPrintCalls {
    int16_t (*printChar)(uint16_t code);
    int16_t (*printNewLine)();
    int16_t (*printPadToColumn)(uint16_t column);
    int16_t (*printText)(uint16_t limitColumn, const char* text, uint16_t options);
};

// The calls the console library makes into the program above it.  Each has
// a neutral default, so the console library runs with nothing installed;
// the program installs its own once at start, before the first window
// opens.  A hook is called exactly where the console library needs the
// service.
struct UiHooks {
    // The online poll tick of the key reader: 0 the controller state was
    // refreshed now, 1 not now, 2 polling is off.  Default: 2.
    uint16_t (*pollTick)();
    // While the key reader waits in poll mode, the connection's interactive
    // flag is taken away and given back afterwards: suspendInteractive
    // clears it and answers whether it was set.  Default: not set.
    bool (*suspendInteractive)();
    void (*resumeInteractive)();
    // The settings information window beside the pull-downs (mode 0
    // closes it).  Default: nothing shown, 0.
    uint16_t (*showInfoWindow)(uint16_t mode);
    // Ends the program after a fatal failure of the text files; it does not
    // return.  Default: ends the process with exit code 1.
    void (*exitProgram)();
    // The print channel.  Default: every output fails.
    WindowPrintCalls print;
};
extern UiHooks g_uiHooks;
// The mode of showInfoWindow that closes the window.
inline constexpr uint16_t kInfoWindowClose = 0;
// The neutral defaults of every hook.
UiHooks defaultUiHooks();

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

inline constexpr int kMaxWindows = 30;

// Attribute arguments above 255: the window's colour, modified.
enum WindowAttribute : uint16_t {
    kAttrWindow = 0x100,     // the window's own colour
    kAttrInverse = 0x200,    // both colours inverted (xor 0x77)
    kAttrIntense = 0x400,    // intensity (xor 0x08)
    kAttrBlink = 0x800,      // blink bit (xor 0x80)
    kAttrCharsOnly = 0x1000, // win_writeText: characters only
};

// Requests of setwindow's handle word.
enum WindowRequest : uint16_t {
    kWinLowestFreeLevel = 0x100,
    kWinOnTop = 0x200,
    kWinPrinterPage = 0x400,
    kWinWorldCoordinates = 0x800,
};
// A y coordinate with this bit counts from the bottom row.
inline constexpr uint16_t kFromBottom = 0x8000;

struct WindowInfo {
    uint16_t x, y, width, height, colour, frameStyle, frameColour, visible;
};

struct ScreenInfo {
    uint16_t columns;
    uint16_t rows;
    uint8_t mode;       // always 0
    uint16_t reserved;  // always 0
    uint16_t imageSize; // columns x rows x 4
};

int16_t setwindow(uint16_t* handle, uint16_t colour, uint16_t frameStyle, uint16_t frameColour,
                  int16_t x, int16_t y, int16_t width, int16_t height);
int16_t win_show(int16_t window);
int16_t win_hide(int16_t window);
int16_t win_close(int16_t window);
// Closes each of the windows that is open and marks it closed (-1).
void win_closeEach(std::initializer_list<int16_t*> windows);
int16_t win_toFront(int16_t window);
int16_t win_refresh(int16_t window);
int16_t win_repaintFrom(int16_t window, int16_t column, int16_t row);
int16_t win_repaintRow(int16_t window, int16_t row);
int16_t win_writeText(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                      const char* text);
int16_t win_writeCountedText(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                             const char* text, int16_t count);
int16_t win_writeCells(int16_t window, int16_t column, int16_t row, const uint8_t* cells);
int16_t win_fillCells(int16_t window, uint8_t* cells, int16_t cell, uint16_t attribute,
                      const char* text);
int16_t win_writeTextBlock(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                           const char* text);
int16_t win_scrollArea(int16_t window, int16_t column, int16_t row, int16_t width, int16_t height,
                       int16_t n);
int16_t win_moveResize(int16_t window, int16_t x, int16_t y, int16_t width, int16_t height);
int16_t win_setColors(int16_t window, uint16_t colour, uint16_t frameColour);
int16_t win_setCursor(int16_t window, int16_t column, int16_t row);
int16_t win_getCursor(int16_t window, int16_t* column, int16_t* row);
int16_t win_getInfo(int16_t window, WindowInfo* info);
// The top line of a window: for a printer-page window its first line on the
// print page.  win_getTop gives 0 for a window that does not exist;
// win_setTop moves the window (its height kept) and answers 1, or 0 when
// the window does not exist.
int16_t win_getTop(int16_t window);
int16_t win_setTop(int16_t window, int16_t top);
void win_getScreenInfo(ScreenInfo* info);
void win_getScreenCursor(int16_t* column, int16_t* row);
void win_setScreenCursor(int16_t column, int16_t row);
void win_cursorOn();
void win_cursorOff();
void win_saveCursorState(int16_t request);
void win_clearScreen(uint16_t attribute);
void win_resetTables();

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

// Key codes of keys without a character: 768 + the scan code.
enum KeyCode : uint16_t {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEsc = 27,
    kKeyCtrlC = 3,
    kKeyCtrlV = 22,
    kKeyF1 = 827,
    kKeyF2 = 828,
    kKeyF3 = 829,
    kKeyF4 = 830,
    kKeyF5 = 831,
    kKeyF6 = 832,
    kKeyF7 = 833,
    kKeyF8 = 834,
    kKeyF9 = 835,
    kKeyF10 = 836,
    kKeyHome = 839,
    kKeyUp = 840,
    kKeyPgUp = 841,
    kKeyLeft = 843,
    kKeyRight = 845,
    kKeyEnd = 847,
    kKeyDown = 848,
    kKeyPgDn = 849,
    kKeyInsert = 850,
    kKeyDel = 851,
    kKeyAltD = 800,
    kKeyAltE = 786,
    kKeyAltF = 801,
    kKeyAltI = 791,
    kKeyAltO = 792,
    kKeyAltP = 793,
    // The keys with a modifier that screens use; every other key without a
    // character gives no code while Alt, Ctrl or Shift is held.
    kKeyShiftTab = 783,
    kKeyCtrlPgUp = 900,
    kKeyCtrlPgDn = 886,
    kKeyShiftF10 = 861,
    // The arrow keys' second codes, which lists and views take like the
    // arrows.
    kKeyUpAlt = kKeyUp + 256,
    kKeyLeftAlt = kKeyLeft + 256,
    kKeyRightAlt = kKeyRight + 256,
    kKeyDownAlt = kKeyDown + 256,
};

struct KeyNameEntry {
    char name[14];
    uint16_t code;
};
inline constexpr int kKeyNameCount = 26;
extern const KeyNameEntry keyNameTable[kKeyNameCount];

extern uint16_t g_keyCount;
extern uint16_t g_altKeyHeld;
// 1 when rkeyin or pollKey last returned Esc; its users clear it.
extern uint16_t g_escapeSeen;

uint16_t rkeyin();
uint16_t pollKey();
// Waits up to timeoutMs for input without taking it: true when a key or an
// event is there for the next read, false after the time-out.
bool waitForKeyInput(int timeoutMs);
void pushKey(uint16_t key);
void clearPendingKey();
// A field refused the key last read: when it came from pasted text, the
// rest of that text goes (the text would no longer be what was pasted) and
// the user is told once.
void refusePastedKey();
// Mode 1 appends clipboard text, mode 2 a key script; with no text the next
// queued key becomes the pending key.
void queueKeys(uint16_t mode, const char* text);
uint16_t readConsoleKey(uint16_t* eventFlag);
uint16_t keyNameToCode(const char* text);
const char* keyCodeToName(uint16_t code);

// ---------------------------------------------------------------------------
// Progress window
// ---------------------------------------------------------------------------

// The state: below kWaitBarOpenLimit the window is open (the column of the
// next character); else one of the states below.
inline constexpr int16_t kWaitBarOpenLimit = 0x100;
inline constexpr int16_t kWaitBarNotEnabled = 0x7776;
inline constexpr int16_t kWaitBarClosed = 0x7777;  // enabled and closed
inline constexpr int16_t kWaitBarFailed = 0x7778;  // could not be made
inline constexpr int16_t kWaitBarEnded = 0x7779;
extern int16_t g_waitBarState;
extern int16_t g_waitBarWindow;
void showWaitProgress(uint8_t character);
void restartWaitProgress();
void closeWaitProgress();
void endWaitProgress();

// ---------------------------------------------------------------------------
// Help viewer
// ---------------------------------------------------------------------------

extern uint16_t g_currentHelpNumber;
// A help number that replaces the current one for the next help only.
extern uint32_t g_helpMessageNumber;
void rhilfe();
// Breaks a text into lines no wider than width by writing CR into it; the
// number of lines, the widest in *widest.
uint16_t wrapText(char* text, uint16_t* widest, uint16_t width);
// Moves *position by `lines` lines (back when negative): 1 when the whole
// count was moved.
uint16_t scrollTextLines(const char* text, int16_t lines, uint16_t width, const char** position,
                         const char* lastPosition);

// ---------------------------------------------------------------------------
// Text-file indexes
// ---------------------------------------------------------------------------

// One byte into the CRC with the polynomial 0x1201 (most significant bit
// first, no reflection, no final xor): the stamps of the text files.
uint16_t crcByte1201(uint16_t crc, uint8_t byte);

// Brings the indexes of the text files named by the code word up to date
// (bits 0-4 file index, 31 the bus message files; bit 7 also the next file;
// bits 8-11 its mode; bits 12-15 the mode of the file itself).  0 when every
// index concerned is current; when one cannot be made (bus message files
// excepted) it prints the reason, waits for a key and ends the program.
uint16_t abhilfe(uint16_t codeWord);
// A mode-2 index beside any text file: 0 current or rebuilt, 2 text missing,
// empty or unreadable, 3 index not writable, 4 no memory.
uint16_t buildSortedTextIndex(uint16_t kind, const char* textPath);
// Bit 0x1: the module catalogue's index does not belong to its text; bit
// 0x2: the same for the controller-type catalogue; 0 when both belong.
uint16_t checkTextIndexStamps(uint16_t mask = 0x3);

// One file under inspection.
struct FileContext {
    const char* path = nullptr;
    int32_t handle = -1;
    int32_t search = -1;          // index of its open directory search, -1 none
    int32_t writeTime = 0;        // as found
    int32_t accessTime = 0;
    int32_t compareTime = 0;      // 0 when missing or empty
    uint16_t completed = 0;       // a rebuilt index is ready for its times
    FileStatus found;
};
void initFileContext(FileContext& context, const char* path);
// 0 found, 1 found but empty, 2 no match.
uint16_t findFirstFile(FileContext& context);
uint16_t findNextFile(FileContext& context);
void findCloseFile(FileContext& context);
void finishIndexFile(FileContext& index, FileContext& text);
// Copies count x unit bytes from the source offset: 0 done, 1 fewer bytes
// written than read, 2 read error, 3 nothing to read or a write error.
uint16_t copyFileSpan(int32_t destination, int32_t source, uint16_t count, uint16_t unit,
                      int32_t sourceOffset);
uint16_t parseHex4(const char* text);
// The catalogue check word continued over the bytes of a span.
uint16_t checksumTextSpan(uint16_t checkWord, const uint8_t* buffer, int32_t byteCount,
                          int32_t bytesLeft);

// ---------------------------------------------------------------------------
// Text files and the message text reader
// ---------------------------------------------------------------------------

// Handles of the open message text file and its index; 0 = not open.
extern int32_t g_messageTextFile;
extern int32_t g_messageIndexFile;

inline constexpr uint16_t kMessageCount = 1200;
inline constexpr uint16_t kLineLayout = 0x4000;
inline constexpr uint16_t kCapacityMask = 0x1FFF;

// A message laid out into lines: a 16-byte header at the start of a
// caller-owned buffer, the text area behind it in the same buffer.
// `capacity` holds the buffer's size in bytes (header included) in its low
// 13 bits and the layout flag 0x4000.
struct MessageLineRecord {
    uint16_t capacity = 0;
    uint16_t lastLineLength = 0;
    uint16_t lastLineOffset = 0x7777;  // 0x7777: no line handed out
    uint16_t savedChar = 0;
    uint16_t textLength = 0;
    uint16_t lineCount = 0;
    uint16_t widestLine = 0;
    uint16_t messageNumber = 0;
    char* textArea() { return reinterpret_cast<char*>(this + 1); }
    const char* textArea() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(MessageLineRecord) == 16);

// A record with its text area, for callers that keep one as a variable.
template <uint16_t Capacity>
struct MessageLineBuffer {
    static_assert(Capacity > sizeof(MessageLineRecord) && Capacity <= kCapacityMask);
    MessageLineRecord record{Capacity};
    char text[Capacity - sizeof(MessageLineRecord)] = {};
};

// 1 when a non-empty text was read.  The capacity word's low 13 bits are the
// buffer's size; 0x4000 lays the text out into lines in a MessageLineRecord.
uint16_t readTextEntry(uint16_t number, uint16_t capacityWord, void* buffer);
// The message flowed into one line (buffer of 90 bytes); the placeholder
// "Message 0042   " and 0 when there is no text.
uint16_t messageText(uint16_t number, char* buffer);
uint16_t loadMessageLines(uint16_t number, MessageLineRecord& record);
const char* getMessageLine(uint16_t index, MessageLineRecord& record);
uint16_t getMessageLineLength(uint16_t index, const MessageLineRecord& record);
void centreText(char* field, const char* text, int16_t width);
void openMessageFiles();
void closeMessageFiles();

// ---------------------------------------------------------------------------
// Message service
// ---------------------------------------------------------------------------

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
    kMsgCopy = 12,
    kMsgQuestionYesNoE = 14,
    kMsgQuestionYesNoEEsc = 15,
};

// The flags of kMsgRemoveByFlags (number 0 removes the standing prompt).
enum RemoveFlags : uint16_t { kRemoveStandingPrompt = 0x1, kRemoveMessageLine = 0x2 };

// Answers of questions.
enum MessageAnswer : uint16_t { kAnswerYes = 0, kAnswerNo = 1, kAnswerEsc = 2, kAnswerThird = 3 };

uint16_t showMessage(uint16_t kind, uint16_t number, const char* argument1 = nullptr,
                     const char* argument2 = nullptr);
uint16_t showMessageWithHelp(uint16_t kind, uint16_t number, uint16_t helpNumber);
uint16_t showMessageArgWithHelp(uint16_t kind, uint16_t number, const char* argument,
                                uint16_t helpNumber);
void clearMessageLines();
void closeTemporaryPrompt();
uint16_t lastMessageNumber();
uint16_t mapAnswerKey(uint16_t key);

// ---------------------------------------------------------------------------
// Popup menus, the main menu bar, the soft-key bar, input fields, the input
// area and the list view
// ---------------------------------------------------------------------------

#include "ui/popupmenu.h"
#include "ui/menubar.h"
#include "ui/softkeys.h"
#include "ui/field.h"
#include "ui/listview.h"
