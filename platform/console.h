// The console: a screen of character cells and the keyboard.
//
// The program draws into a screen buffer of cells (one code page 850 byte and
// one attribute byte each: foreground in the low nibble, background in the
// high nibble, bit 7 a bright background) and reads input events.  Two
// implementations stand behind this interface: TerminalConsole on a real
// terminal (terminal_console.h) and MemoryConsole for tests
// (memory_console.h).
//
// Every call answers true on success; on failure lastError() holds the
// Windows-style error number of the failure and errorText() can word it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Error numbers reported by the console and the other platform services.
// They keep the numbering that the program's callers test.
enum ErrorCode : int {
    kErrNone = 0,
    kErrFileNotFound = 2,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrWriteProtect = 19,
    kErrGenFailure = 31,
    kErrInvalidParameter = 87,
    kErrNotSupported = 50,
};

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

struct ScreenBufferInfo {
    int16_t cols = 0;        // size of the screen buffer
    int16_t rows = 0;
    int16_t cursorX = 0;
    int16_t cursorY = 0;
    uint8_t attribute = 7;   // the attribute that fills and printed text use
    int16_t windowLeft = 0;  // the part of the buffer that is on view
    int16_t windowTop = 0;
    int16_t windowRight = 0;
    int16_t windowBottom = 0;
};

// One key as the keyboard delivers it: the character byte (0 for keys
// without a character), the PC scan code and the state of the modifiers.
struct KeyEvent {
    bool keyDown = true;
    uint8_t ch = 0;
    uint16_t scanCode = 0;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool enhanced = false;   // a key of the extended block (arrows, Ins, ...)
};

struct InputEvent {
    enum class Kind { None, Key, Paste, Resize };
    Kind kind = Kind::None;
    KeyEvent key;            // Kind::Key
    std::string text;        // Kind::Paste: pasted text, code page 850
    int16_t cols = 0;        // Kind::Resize: the new size
    int16_t rows = 0;
};

// Console input mode bits (the values the program saves and restores).
enum InputMode : uint32_t {
    kProcessedInput = 0x0001,   // Ctrl+C raises the break signal
    kLineInput = 0x0002,        // input is collected into lines
    kEchoInput = 0x0004,        // typed characters are echoed
};

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Exclamation };
// Answers of messageBox().
enum BoxAnswer : int { kBoxFailed = 0, kBoxOk = 1, kBoxYes = 6, kBoxNo = 7 };

class Console {
public:
    virtual ~Console() = default;

    virtual int lastError() const = 0;
    // The system's own text for an error number; false when it has none.
    virtual bool errorText(int code, std::string& text) = 0;

    // --- the program's screen ---
    // Creates the program's screen buffer; the terminal's own contents are
    // kept and come back with closeScreen().
    virtual bool createScreen() = 0;
    virtual bool activateScreen() = 0;
    virtual bool closeScreen() = 0;
    virtual bool isScreenOpen() const = 0;
    virtual bool getScreenInfo(ScreenBufferInfo& info) = 0;
    // The largest window that the terminal can show.
    virtual bool largestWindowSize(int16_t& cols, int16_t& rows) = 0;
    // Shows the part (0, 0) - (right, bottom) of the buffer.
    virtual bool setWindowRect(int16_t right, int16_t bottom) = 0;
    virtual bool setBufferSize(int16_t cols, int16_t rows) = 0;
    virtual bool setTextAttribute(uint8_t attr) = 0;
    // Fills count cells row by row from (x, y), characters or attributes.
    virtual bool fillCharacter(uint8_t ch, int count, int16_t x, int16_t y) = 0;
    virtual bool fillAttribute(uint8_t attr, int count, int16_t x, int16_t y) = 0;
    // Writes a rectangle of w x h cells, row by row, in one operation.
    virtual bool writeRect(int16_t x, int16_t y, int16_t w, int16_t h, const Cell* cells) = 0;
    // Reads a rectangle back; consoles that cannot answer false.
    virtual bool readRect(int16_t x, int16_t y, int16_t w, int16_t h, Cell* cells) {
        (void)x, (void)y, (void)w, (void)h, (void)cells;
        return false;
    }
    virtual bool setCursorPosition(int16_t x, int16_t y) = 0;
    virtual bool getCursorInfo(int& size, bool& visible) = 0;
    virtual bool setCursorInfo(int size, bool visible) = 0;
    virtual bool setTitle(std::string_view title) = 0;

    // --- input ---
    virtual bool getInputMode(uint32_t& mode) = 0;
    virtual bool setInputMode(uint32_t mode) = 0;
    // Waits up to timeoutMs (-1: without limit, 0: only looks) for the next
    // input event.  1: an event was read, 0: none within the time, -1: error.
    virtual int readInput(InputEvent& event, int timeoutMs) = 0;

    // Brings the terminal up to date at once.  Drawing otherwise reaches the
    // terminal when the program waits for input; a change that must be seen
    // before a stretch of work that neither draws nor reads input (the
    // progress window opening before a serial exchange, a prompt before a
    // file is read) calls this.  Asked again before the program next waits
    // for input, as a prompt for each block of a long operation asks, the
    // terminal may follow at the pace at which it follows drawing during
    // long work.  Consoles without a terminal do nothing.
    virtual void showNow() {}

    // --- the rest ---
    virtual bool clipboardText(std::string& text) = 0;
    virtual void bell() = 0;
    // A modal box drawn on the terminal; answers a BoxAnswer.
    virtual int messageBox(std::string_view title, std::string_view text, BoxButtons buttons,
                           BoxIcon icon) = 0;

    // Prints text as a program prints to its standard output: on the
    // program's screen at the cursor while the screen is open (with line
    // feeds and scrolling), else on the terminal.
    void printText(std::string_view text);

    // Puts the terminal back as it was before the program started: normal
    // screen, input mode, cursor and colours.  Safe to call more than once.
    virtual void restoreTerminal() = 0;

protected:
    // Writes text on the terminal itself (the program's screen is closed).
    virtual void writeTerminal(std::string_view text) = 0;
};

// The console that the program uses.  Set once at start (or by a test).
Console& console();
void setConsole(Console* console);
bool hasConsole();

}  // namespace plat
