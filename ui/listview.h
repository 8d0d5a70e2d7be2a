// The multi-line input area and the scrolling list view.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/runstate.h"
#include "ui/ui.h"

// ---------------------------------------------------------------------------
// Input area
// ---------------------------------------------------------------------------

// A multi-line text edited in a window; lines end with CR.  The caller owns
// the record and the text.  A growable text is a block of `allocated` bytes
// from plat::allocateZeroed; the input area may replace it by a larger block
// (freeing the old one), so the caller frees `text` afterwards.
struct InputAreaRecord {
    char* text = nullptr;
    uint16_t firstPosition = 0;       // the caret never goes before it
    uint16_t maximum = 0;             // growable: 0 or not above firstPosition = no limit
    uint16_t caret = 0;
    uint16_t growable = 0;
    uint16_t firstShown = 0;          // offset of the first character in the window
    uint16_t lastTypingPosition = 0;  // maximum - 1, or 0x7FFE without a limit
    uint16_t firstShownLine = 0;      // display lines scrolled out above the window
    uint16_t cursorColumn = 0;
    uint16_t cursorRow = 0;
    uint16_t f7Ends = 0;
    int16_t window = 0;
    uint16_t windowWidth = 0;
    uint16_t windowHeight = 0;
    uint16_t attribute = 0x100;
    uint32_t allocated = 0;           // bytes of a growable text's block
};

// Results of editInputField besides a main-menu command.
enum InputAreaResult : uint16_t {
    kInputAreaFailed = 0,  // could not start, or memory ran out
    kInputAreaLeft = 1,    // Esc or Ctrl+C
    kInputAreaF7 = 2,      // F7, only with f7Ends
};

uint16_t editInputField(InputAreaRecord& area);

// ---------------------------------------------------------------------------
// List view
// ---------------------------------------------------------------------------

// The idle timer of a list view: the elapsed-time record (hour 127 marks a
// fresh interval) and the key count at the last reset.
struct IdleTimer {
    TimerRecord timer;
    uint16_t keyCount = 0;
};

enum ListViewFlags : uint16_t {
    kListDrawn = 0x1,
    kListRedrawOnScroll = 0x2,  // repaint the whole list whenever it scrolls
    kListNoKey = 0x4,           // take no key in this step
    kListIdle = 0x100,          // wait for keys with a time-out
};

// The key of a list view step after ten seconds without a key.
inline constexpr uint16_t kKeyIdleTimeout = 0x7FFE;

// Line codes of the draw callback besides item indexes.
enum ListLineCode : int16_t {
    kListCursorLine = -1,  // the cursor item, highlighted
    kListFrame = -2,       // frame and headings of the whole list
    kListScrolledTop = -3,     // after a scroll: new items at the top
    kListScrolledBottom = -4,  // after a scroll: new items at the bottom
    kListClear = -5,       // clear the list area
};

struct ListView;
// Draws one line of the list; for kListFrame, kListScrolledTop and
// kListScrolledBottom a result of 0 asks for every visible item.
using ListDrawCallback = std::function<uint16_t(ListView& list, int16_t lineCode)>;

struct ListView {
    uint16_t flags = 0;
    uint16_t key = 0;            // the key of the last step
    int16_t window = 0;
    WindowInfo windowInfo{};     // read when the list is set up
    uint16_t hotkeyCommand = 0;  // main-menu command of the last key, else 0
    int16_t cursor = 0;
    uint16_t leftRight = 0;      // Left and Right move by one item
    int16_t itemsPerRow = 1;
    int16_t pageSize = 1;
    int16_t firstItem = 0;
    int16_t itemCount = 0;       // items are firstItem .. itemCount - 1
    int16_t top = 0;             // first visible item
    int16_t end = 0;             // one behind the last visible item
    int16_t shownCursor = 0;     // the cursor before the last key
    int16_t firstListRow = 1;
    int16_t previousTop = 0;     // the top when the list was last drawn
    IdleTimer idleTimer;
    ListDrawCallback draw;
};

// One step: sets the list up on its first call, else reads a key (unless
// kListNoKey) and moves the cursor.  0, or the main-menu command of a
// hotkey (the key is then Esc).
uint16_t stepListView(ListView& list);
// Draws the list the first time, highlights the cursor, takes one step and
// redraws what changed.
void runListView(ListView& list);
// Redraws every visible item; bit 0x1 of the redraw word sets the list up
// again first.
void redrawListView(uint16_t redraw, ListView& list);
void resetIdleTimer(IdleTimer& timer);
int16_t roundDownToMultiple(int16_t step, int16_t value);
