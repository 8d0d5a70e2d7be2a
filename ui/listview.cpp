// The list view: a scrolling list of items in a window whose lines the
// caller draws through a callback.  The list keeps the cursor inside the
// items and the visible page around the cursor, scrolls the window by whole
// rows and has the callback draw only the items that a scroll uncovered.
// In idle mode a step also returns after ten seconds without a key.
#include <algorithm>
#include <cstdlib>

#include "platform/system.h"
#include "ui/ui.h"

namespace {

// Idle mode: a step returns kKeyIdleTimeout after this long without a key.
constexpr uint16_t kIdleHundredths = 1000;
// Idle mode waits for input in rounds of at most this long, so that every
// round polls once and the key reader's online poll tick keeps its rhythm.
constexpr int kIdleWaitMs = 150;

int itemsPerRow(const ListView& list) { return std::max<int>(list.itemsPerRow, 1); }

// A page holds at least one row.
int pageSize(const ListView& list) { return std::max<int>(list.pageSize, itemsPerRow(list)); }

int roundDown(int step, int value) { return step <= 1 ? value : (value / step) * step; }

uint16_t callDraw(ListView& list, int16_t code) { return list.draw ? list.draw(list, code) : 1; }

bool isEmpty(const ListView& list) { return list.itemCount <= list.firstItem; }

// Draws the items from..to - 1 that are visible and exist.
void drawItems(ListView& list, int from, int to) {
    from = std::max({from, static_cast<int>(list.top), static_cast<int>(list.firstItem)});
    to = std::min(to, static_cast<int>(list.end));
    for (int item = from; item < to; ++item) callDraw(list, static_cast<int16_t>(item));
}

// Clamps the cursor to the items and moves the visible page so that the
// cursor lies on it, its top on a multiple of the items per row.
void placeView(ListView& list, int cursor) {
    const int first = list.firstItem;
    const int count = list.itemCount;
    if (count <= first) {
        list.cursor = list.top = list.end = list.firstItem;
        return;
    }
    const int perRow = itemsPerRow(list);
    const int page = pageSize(list);
    cursor = std::clamp(cursor, first, count - 1);
    int top = list.top;
    if (cursor < top) top = roundDown(perRow, cursor);
    int end = std::min(std::max(top + page, cursor + 1), count);
    top = roundDown(perRow, std::max({end - page, 0, first}));
    // The rounding can leave the cursor below the page; move on by rows.
    while (cursor > top + page - 1) top += perRow;
    end = std::min(top + page, count);
    list.cursor = static_cast<int16_t>(cursor);
    list.top = static_cast<int16_t>(top);
    list.end = static_cast<int16_t>(end);
}

// The key of an idle-mode step: polls, and between polls waits on the
// console for at most kIdleWaitMs.  Ten seconds without a key read anywhere
// give kKeyIdleTimeout.
uint16_t readIdleKey(ListView& list) {
    IdleTimer& idle = list.idleTimer;
    for (;;) {
        const uint16_t key = pollKey();
        if (key != 0) return key;
        if (g_keyCount != idle.keyCount) {
            resetIdleTimer(idle);  // keys were read elsewhere
        } else if (elapsedTime(idle.timer) > kIdleHundredths) {
            resetIdleTimer(idle);
            return kKeyIdleTimeout;
        }
        waitForKeyInput(kIdleWaitMs);
    }
}

// The cursor after a key, before it is clamped.
int movedCursor(const ListView& list) {
    const int perRow = itemsPerRow(list);
    const int page = pageSize(list);
    const int cursor = list.cursor;
    switch (list.key) {
        case kKeyHome: return list.firstItem;
        case kKeyEnd: return list.itemCount - 1;
        case kKeyUp: return cursor - perRow;
        case kKeyDown: return cursor + perRow;
        case kKeyPgUp: return cursor - (page - perRow);
        case kKeyPgDn: return cursor + (page - perRow);
        case kKeyLeft: return list.leftRight ? cursor - 1 : cursor;
        case kKeyRight: return list.leftRight ? cursor + 1 : cursor;
        default: return cursor;
    }
}

// Clears the list and draws it whole: frame and headings, then the items.
void drawWholeList(ListView& list) {
    callDraw(list, kListClear);
    callDraw(list, kListFrame);
    drawItems(list, list.top, list.end);
}

// Brings the window up to date after the top moved: scrolls the list area
// and draws the uncovered items, or repaints the whole list.
void followTop(ListView& list) {
    const int move = list.top - list.previousTop;
    if (move == 0) return;
    const int rows = move / itemsPerRow(list);
    const WindowInfo& info = list.windowInfo;
    const bool whole = (list.flags & kListRedrawOnScroll) ||
                       (list.firstListRow == 1 && std::abs(rows) > info.height - 2);
    if (whole) {
        win_refresh(list.window);
        drawWholeList(list);
    } else {
        win_scrollArea(list.window, 1, list.firstListRow, static_cast<int16_t>(info.width - 2),
                       static_cast<int16_t>(info.height - 1 - list.firstListRow),
                       static_cast<int16_t>(-rows));
        const int16_t code = move > 0 ? kListScrolledBottom : kListScrolledTop;
        const int previousEnd = list.previousTop + pageSize(list);
        if (callDraw(list, code) == 0)
            drawItems(list, list.top, list.end);
        else if (move > 0)
            drawItems(list, previousEnd, list.end);
        else
            drawItems(list, list.top, list.previousTop);
    }
    list.previousTop = list.top;
}

// Sets the list up as on its first step: the first page, the window shown
// and its size read.
void setUpList(ListView& list) {
    list.top = list.firstItem;
    list.end = static_cast<int16_t>(
        std::min(list.firstItem + pageSize(list), static_cast<int>(list.itemCount)));
    win_show(list.window);
    win_getInfo(list.window, &list.windowInfo);
}

}  // namespace

int16_t roundDownToMultiple(int16_t step, int16_t value) {
    return static_cast<int16_t>(roundDown(step, value));
}

void resetIdleTimer(IdleTimer& timer) {
    timer.timer.hour = 127;
    timer.keyCount = g_keyCount;
}

uint16_t stepListView(ListView& list) {
    list.hotkeyCommand = 0;
    int cursor = list.cursor;
    if (!(list.flags & kListDrawn)) {
        setUpList(list);
        list.key = 0;
    } else if (list.flags & kListNoKey) {
        list.key = 0;
    } else {
        list.key = (list.flags & kListIdle) ? readIdleKey(list) : rkeyin();
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(list.key))) {
            list.key = kKeyEsc;
            list.hotkeyCommand = command;
            return command;
        }
        cursor = movedCursor(list);
    }
    placeView(list, cursor);
    return 0;
}

void runListView(ListView& list) {
    if (!(list.flags & kListDrawn)) {
        stepListView(list);
        list.flags |= kListDrawn;
        drawWholeList(list);
        list.previousTop = list.top;
    } else if (list.cursor < list.top || list.cursor >= list.end || list.end > list.itemCount) {
        // The caller moved the cursor or changed the items: bring the page
        // to the cursor before the cursor line is drawn.
        placeView(list, list.cursor);
        followTop(list);
    }
    list.shownCursor = list.cursor;
    if (!isEmpty(list)) callDraw(list, kListCursorLine);
    if (stepListView(list) == 0) followTop(list);
    if (list.shownCursor >= list.top && list.shownCursor < list.end)
        callDraw(list, list.shownCursor);
}

void redrawListView(uint16_t redraw, ListView& list) {
    if (redraw & 0x1) {
        setUpList(list);
        placeView(list, list.cursor);
        list.flags |= kListDrawn;
    }
    drawItems(list, list.top, list.end);
    list.previousTop = list.top;
}
