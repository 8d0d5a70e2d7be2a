// The window library: up to 30 windows with their own cell buffers, stacked
// in z levels on the console screen, and printer-page windows whose text
// goes to the print channel.
//
// The owner map names, for every screen cell, the visible window on top
// there.  Drawing goes into a window's buffer first; only the cells that the
// window owns reach the console, so a covered window can be drawn into
// cheaply and what covers it stays as it is.  Every uncovered stretch of
// written cells and every repaint is one block write to the console.
#include "ui/window.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/console.h"
#include "platform/memory.h"
#include "ui/ui.h"
#include "ui/ui_private.h"

using plat::Cell;

namespace {

constexpr uint16_t kNoLevel = 0xFFFF;
constexpr int kHighestLevel = kMaxWindows - 1;
constexpr uint8_t kNoOwner = 255;
// Screen cells that no window covers.
constexpr Cell kBareCell{' ', 7};
constexpr int kCursorSize = 95;
constexpr char kCursorShown = 'J';
constexpr char kCursorHidden = 'N';
// The platform family whose consoles write the last screen column like any
// other; on the others a written run that ends there is sent one cell short
// and its last cell apart.
constexpr uint32_t kPlatformNt = 2;

struct FreeBlock {
    void operator()(void* block) const { plat::freeMemory(block); }
};
using CellBuffer = std::unique_ptr<Cell[], FreeBlock>;
using ByteBuffer = std::unique_ptr<uint8_t[], FreeBlock>;

CellBuffer allocateCells(size_t count) {
    return CellBuffer(static_cast<Cell*>(plat::allocateZeroed(count * sizeof(Cell))));
}

struct Window {
    uint16_t width = 0;  // 0: the entry is free
    uint16_t height = 0;
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    CellBuffer cells;  // width x height, row by row; none for printer pages
    uint16_t colour = 0;
    uint16_t frameStyle = 0;
    uint16_t frameColour = 0;
    bool visible = false;
    bool printerPage = false;
    uint16_t level = kNoLevel;

    bool inUse() const { return width != 0; }
    bool isScreenWindow() const { return inUse() && !printerPage; }
    Cell& at(int column, int row) { return cells[static_cast<size_t>(row) * width + column]; }
    const Cell& at(int column, int row) const {
        return cells[static_cast<size_t>(row) * width + column];
    }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

Window g_windows[kMaxWindows];
ByteBuffer g_ownerMap;    // screen columns x rows
CellBuffer g_composition; // screen columns x rows
int g_mapColumns = 0;     // the screen size the two tables were made for
int g_mapRows = 0;
int16_t g_cursorColumn = 0;  // the last cursor position set, on the screen
int16_t g_cursorRow = 0;
char g_cursorState = kCursorShown;
char g_savedCursorState = kCursorShown;

void ensureStarted() {
    if (!g_windowLibraryStarted) win_videohard(1);
}

bool tablesReady() { return g_ownerMap != nullptr && g_composition != nullptr; }

Window* findWindow(int16_t window) {
    if (window < 0 || window >= kMaxWindows) return nullptr;
    Window& w = g_windows[window];
    return w.inUse() ? &w : nullptr;
}

// Starts the library when needed and looks the window up.
Window* startAndFind(int16_t window) {
    ensureStarted();
    return findWindow(window);
}

// --- cells ---

struct FrameChars {
    uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};
constexpr FrameChars kSingleFrame{218, 196, 191, 179, 192, 217};
constexpr FrameChars kDoubleFrame{201, 205, 187, 186, 200, 188};

const FrameChars* frameChars(uint16_t style) {
    if (style == 1) return &kSingleFrame;
    if (style == 2) return &kDoubleFrame;
    return nullptr;
}

// The cell of the frame model at (column, row) of a window of this size and
// these colours: frame characters in the frame colour on the outer cells
// when there is a frame, blanks in the window colour everywhere else.
Cell frameCell(uint16_t style, uint16_t colour, uint16_t frameColour, int width, int height,
               int column, int row) {
    const FrameChars* f = frameChars(style);
    if (f == nullptr) return Cell{' ', static_cast<uint8_t>(colour)};
    const uint8_t fc = static_cast<uint8_t>(frameColour);
    const bool first = column == 0;
    const bool last = column == width - 1;
    if (row == 0)
        return Cell{last ? f->topRight : first ? f->topLeft : f->horizontal, fc};
    if (row == height - 1)
        return Cell{last ? f->bottomRight : first ? f->bottomLeft : f->horizontal, fc};
    if (first || last) return Cell{f->vertical, fc};
    return Cell{' ', static_cast<uint8_t>(colour)};
}

Cell frameCell(const Window& w, int column, int row) {
    return frameCell(w.frameStyle, w.colour, w.frameColour, w.width, w.height, column, row);
}

bool hasFrame(const Window& w) { return frameChars(w.frameStyle) != nullptr; }

// Resets the cells [from, to) of the window, counted row by row, to the frame
// model.
void resetCells(Window& w, int from, int to) {
    for (int i = from; i < to; ++i) {
        const int column = i % w.width;
        const int row = i / w.width;
        w.at(column, row) = frameCell(w, column, row);
    }
}

// The attribute of a write: 0..255 as given; above that the window's colour
// with the requested bits inverted.
uint8_t resolveAttribute(uint16_t attribute, uint16_t colour) {
    if (attribute <= 0xFF) return static_cast<uint8_t>(attribute);
    uint16_t a = colour;
    if (attribute & kAttrInverse) a ^= 0x77;
    if (attribute & kAttrIntense) a ^= 0x08;
    if (attribute & kAttrBlink) a ^= 0x80;
    return static_cast<uint8_t>(a);
}

// 164 and 165 show as the two T-junction line characters.
uint8_t mapCharacter(uint8_t ch) {
    if (ch == 164) return 180;
    if (ch == 165) return 195;
    return ch;
}

// --- stacking ---

int highestLevelInUse() {
    int highest = -1;
    for (const Window& w : g_windows)
        if (w.isScreenWindow()) highest = std::max<int>(highest, w.level);
    return highest;
}

bool levelInUse(int level) {
    for (const Window& w : g_windows)
        if (w.isScreenWindow() && w.level == level) return true;
    return false;
}

// Gives the screen windows the levels 0, 1, 2, ... in their present order.
// Of two windows on one level the higher-numbered one comes first, as the
// lower-numbered one is the one on top there.
void renumberLevels() {
    int order[kMaxWindows];
    int count = 0;
    for (int n = 0; n < kMaxWindows; ++n)
        if (g_windows[n].isScreenWindow()) order[count++] = n;
    std::sort(order, order + count, [](int a, int b) {
        if (g_windows[a].level != g_windows[b].level)
            return g_windows[a].level < g_windows[b].level;
        return a > b;
    });
    for (int i = 0; i < count; ++i) g_windows[order[i]].level = static_cast<uint16_t>(i);
}

// Rebuilds the owner map in the screen rectangle from (left, top) to
// (right, bottom): level by level from the lowest, the lowest-numbered
// visible window of the level takes the cells of its rectangle.
void rebuildOwnerRect(int left, int top, int right, int bottom) {
    if (!tablesReady()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, g_mapColumns - 1);
    bottom = std::min(bottom, g_mapRows - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y)
        std::memset(&g_ownerMap[static_cast<size_t>(y) * g_mapColumns + left], kNoOwner,
                    static_cast<size_t>(right - left + 1));
    // The lowest-numbered visible window of each level.
    int ofLevel[kHighestLevel + 1];
    std::fill_n(ofLevel, kHighestLevel + 1, -1);
    for (int n = kMaxWindows - 1; n >= 0; --n) {
        const Window& w = g_windows[n];
        if (w.isScreenWindow() && w.visible && w.level <= kHighestLevel) ofLevel[w.level] = n;
    }
    for (const int n : ofLevel) {
        if (n < 0) continue;
        const Window& w = g_windows[n];
        const int from = std::max<int>(w.left, left);
        const int to = std::min<int>(w.right, right);
        if (from > to) continue;
        for (int y = std::max<int>(w.top, top); y <= std::min<int>(w.bottom, bottom); ++y)
            std::memset(&g_ownerMap[static_cast<size_t>(y) * g_mapColumns + from], n,
                        static_cast<size_t>(to - from + 1));
    }
}

void rebuildOwnerMap() { rebuildOwnerRect(0, 0, g_mapColumns - 1, g_mapRows - 1); }

uint8_t ownerAt(int x, int y) { return g_ownerMap[static_cast<size_t>(y) * g_mapColumns + x]; }

// The cell that the console shows at a screen position.
Cell screenCell(int x, int y) {
    const uint8_t owner = ownerAt(x, y);
    if (owner == kNoOwner) return kBareCell;
    const Window& o = g_windows[owner];
    return o.at(x - o.left, y - o.top);
}

bool ownsAnyCell(int n) {
    const Window& w = g_windows[n];
    for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right; ++x)
            if (ownerAt(x, y) == n) return true;
    return false;
}

// --- drawing on the console ---

// Paints the rows [firstRow, lastRow] of a visible window across its whole
// width: each cell comes from the window that owns it, and the rows go to
// the console in one block.
void paintRows(int n, int firstRow, int lastRow) {
    const Window& w = g_windows[n];
    if (!w.visible || w.printerPage || !tablesReady()) return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, w.height - 1);
    if (firstRow > lastRow) return;
    Cell* out = g_composition.get();
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = w.top + row;
        for (int column = 0; column < w.width; ++column) {
            const int x = w.left + column;
            *out++ = ownerAt(x, y) == n ? w.at(column, row) : screenCell(x, y);
        }
    }
    plat::console().writeRect(w.left, static_cast<int16_t>(w.top + firstRow), w.width,
                              static_cast<int16_t>(lastRow - firstRow + 1), g_composition.get());
}

void paintWindow(int n) { paintRows(n, 0, g_windows[n].height - 1); }

// Writes count of the window's own cells of a row from column on.  With
// lastColumnApart, on the platform family whose consoles mishandle a block
// that ends in the last screen column, such a block is sent one cell short
// and its last cell is written by its character and its attribute.
void writeOwnCells(const Window& w, int row, int column, int count, bool lastColumnApart) {
    plat::Console& con = plat::console();
    const Cell* cells = &w.at(column, row);
    const int16_t x = static_cast<int16_t>(w.left + column);
    const int16_t y = static_cast<int16_t>(w.top + row);
    if (lastColumnApart && g_osPlatformId != kPlatformNt && x + count == g_mapColumns) {
        if (count > 1) con.writeRect(x, y, static_cast<int16_t>(count - 1), 1, cells);
        const Cell& last = cells[count - 1];
        const int16_t lastX = static_cast<int16_t>(x + count - 1);
        con.fillCharacter(last.ch, 1, lastX, y);
        con.fillAttribute(last.attr, 1, lastX, y);
        return;
    }
    con.writeRect(x, y, static_cast<int16_t>(count), 1, cells);
}

// Sends the written cells [first, last] of a row of a visible window to the
// console.  Only the stretches that the window owns are sent, each as one
// block; cells under another window are left to it.
void sendRun(int n, int row, int first, int last, bool lastColumnApart) {
    const Window& w = g_windows[n];
    if (!w.visible || w.printerPage || !tablesReady()) return;
    const int y = w.top + row;
    int column = first;
    while (column <= last) {
        while (column <= last && ownerAt(w.left + column, y) != n) ++column;
        const int start = column;
        while (column <= last && ownerAt(w.left + column, y) == n) ++column;
        if (column > start) writeOwnCells(w, row, start, column - start, lastColumnApart);
    }
}

// Takes a window off the screen, hiding it or freeing its entry.  When it
// owned cells, its rectangle is blanked and every window that now owns a
// cell of it is painted again.
void uncover(int n, bool close) {
    Window& w = g_windows[n];
    const bool shown = w.visible && w.isScreenWindow() && tablesReady() && ownsAnyCell(n);
    const int left = w.left, top = w.top, width = w.width, height = w.height;
    if (close)
        w = Window{};
    else
        w.visible = false;
    if (!shown) return;
    rebuildOwnerMap();
    std::fill_n(g_composition.get(), static_cast<size_t>(width) * height, kBareCell);
    plat::console().writeRect(static_cast<int16_t>(left), static_cast<int16_t>(top),
                              static_cast<int16_t>(width), static_cast<int16_t>(height),
                              g_composition.get());
    bool owners[kMaxWindows] = {};
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const uint8_t owner = ownerAt(x, y);
            if (owner != kNoOwner) owners[owner] = true;
        }
    for (int o = 0; o < kMaxWindows; ++o)
        if (owners[o]) paintWindow(o);
}

// --- printer pages ---

// Prints length characters (charAt(i) gives the i-th) at (column, row) of a
// printer-page window: new lines down to the window's row, characters that
// fall before the current print column skipped, blanks up to the first
// column, then the characters, with limited up to the window's right edge or
// the page's width, each advancing the print column.  A character goes to
// the channel as its unsigned byte value, a text character's print code.
// 0 when the print channel fails, else 1.
template <class CharAt>
int16_t printIntoPage(const Window& w, int column, int row, size_t length, bool limited,
                      CharAt charAt) {
    const int line = w.top + row;
    const int startColumn = w.left + column;
    if (row < 0 || row >= w.height || line >= g_pageLength || line < g_printLine ||
        column < 0 || column >= w.width || startColumn >= g_pageWidth)
        return 1;
    const WindowPrintCalls& calls = g_uiHooks.print;
    // Counted before the first call, so that the line is reached whatever the
    // channel does with its counter.
    for (int lines = line - g_printLine; lines > 0; --lines)
        if (!calls.printNewLine()) return 0;
    const size_t skip = static_cast<size_t>(std::max(0, g_printColumn - startColumn));
    if (length <= skip) return 1;
    const int firstColumn = startColumn + static_cast<int>(skip);
    size_t count = length - skip;
    if (limited) {
        const int lastColumn = std::min<int>(w.right, g_pageWidth - 1);
        count = std::min(count, static_cast<size_t>(lastColumn - firstColumn + 1));
    }
    if (g_printColumn < firstColumn &&
        !calls.printPadToColumn(static_cast<uint16_t>(firstColumn)))
        return 0;
    for (size_t i = skip; i < skip + count; ++i) {
        if (!calls.printChar(static_cast<uint8_t>(charAt(i)))) return 0;
        ++g_printColumn;
    }
    return 1;
}

// A negative column -n drops the first n of length items and starts at column
// 0; false when nothing is left.
bool skipNegativeColumn(int16_t& column, size_t length, size_t& skip) {
    skip = 0;
    if (column >= 0) return true;
    skip = static_cast<size_t>(-static_cast<int>(column));
    if (length <= skip) return false;
    column = 0;
    return true;
}

// Writes count characters into a screen window's row from column on, cut at
// its right edge, and sends the run.
template <class CharAt>
void storeRun(int n, int column, int row, size_t length, CharAt cellAt, bool lastColumnApart) {
    Window& w = g_windows[n];
    if (row >= w.height || column >= w.width) return;
    const int count = static_cast<int>(std::min(length, static_cast<size_t>(w.width - column)));
    if (count == 0) return;
    for (int i = 0; i < count; ++i) cellAt(static_cast<size_t>(i), w.at(column + i, row));
    sendRun(n, row, column, column + count - 1, lastColumnApart);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

bool win_createScreenTables() {
    g_ownerMap.reset();
    g_composition.reset();
    if (g_screenColumns <= 0 || g_screenRows <= 0) return false;
    const size_t cells = static_cast<size_t>(g_screenColumns) * g_screenRows;
    g_ownerMap.reset(static_cast<uint8_t*>(plat::allocateZeroed(cells)));
    g_composition = allocateCells(cells);
    if (!tablesReady()) {
        g_ownerMap.reset();
        g_composition.reset();
        return false;
    }
    g_mapColumns = g_screenColumns;
    g_mapRows = g_screenRows;
    std::memset(g_ownerMap.get(), kNoOwner, cells);
    uint16_t handle = 0;  // request 0: level 0, below every other window
    if (!setwindow(&handle, 7, 0, 7, 0, 0, g_screenColumns, g_screenRows)) return false;
    win_show(static_cast<int16_t>(handle));
    return true;
}

void win_resetTables() {
    for (Window& w : g_windows) w = Window{};
    g_ownerMap.reset();
    g_composition.reset();
    g_mapColumns = 0;
    g_mapRows = 0;
    g_pageWidth = 132;
    g_pageLength = 70;
    g_printJobOpen = 0;
    g_printLine = 0;
    g_printColumn = 0;
    g_windowLibraryStarted = false;
    // Every window is gone, the menus' windows with them.
    closeMainMenuRecords();
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

int16_t setwindow(uint16_t* handle, uint16_t colour, uint16_t frameStyle, uint16_t frameColour,
                  int16_t x, int16_t y, int16_t width, int16_t height) {
    ensureStarted();
    if (handle == nullptr) return 0;
    if (static_cast<uint16_t>(y) & kFromBottom)
        y = static_cast<int16_t>((g_screenRows - 1) - (static_cast<uint16_t>(y) & 0x7FFF));
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    const uint16_t request = *handle;
    if (request & kWinWorldCoordinates) return 0;

    int entry = -1;
    for (int n = 0; n < kMaxWindows && entry < 0; ++n)
        if (!g_windows[n].inUse()) entry = n;
    if (entry < 0) return 0;

    const bool printerPage = (request & kWinPrinterPage) != 0;
    CellBuffer cells;
    uint16_t level = kNoLevel;
    if (printerPage) {
        if (!g_printJobOpen || y >= g_pageLength || x >= g_pageWidth) return 0;
        width = static_cast<int16_t>(std::min<int>(width, g_pageWidth - x));
        height = static_cast<int16_t>(std::min<int>(height, g_pageLength - y));
    } else {
        if (!tablesReady() || y >= g_mapRows || x >= g_mapColumns) return 0;
        width = static_cast<int16_t>(std::min<int>(width, g_mapColumns - x));
        height = static_cast<int16_t>(std::min<int>(height, g_mapRows - y));
        if (request <= kHighestLevel) {
            if (levelInUse(request)) return 0;
            level = request;
        } else if (request == kWinLowestFreeLevel) {
            for (int l = 0; l <= kHighestLevel && level == kNoLevel; ++l)
                if (!levelInUse(l)) level = static_cast<uint16_t>(l);
            if (level == kNoLevel) return 0;
        } else if (request != kWinOnTop) {
            return 0;
        }
        cells = allocateCells(static_cast<size_t>(width) * height);
        if (cells == nullptr) return 0;
        if (request == kWinOnTop) {
            int above = highestLevelInUse() + 1;
            if (above > kHighestLevel) {
                renumberLevels();
                rebuildOwnerMap();
                above = highestLevelInUse() + 1;
            }
            if (above > kHighestLevel) return 0;
            level = static_cast<uint16_t>(above);
        }
    }

    Window& w = g_windows[entry];
    w.width = static_cast<uint16_t>(width);
    w.height = static_cast<uint16_t>(height);
    w.left = x;
    w.top = y;
    w.right = static_cast<int16_t>(x + width - 1);
    w.bottom = static_cast<int16_t>(y + height - 1);
    w.cells = std::move(cells);
    w.colour = colour;
    w.frameStyle = frameStyle;
    w.frameColour = frameColour;
    w.visible = false;
    w.printerPage = printerPage;
    w.level = level;
    if (!printerPage) resetCells(w, 0, width * height);
    *handle = static_cast<uint16_t>(entry);
    return 1;
}

int16_t win_show(int16_t window) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage || w->visible) return 0;
    w->visible = true;
    rebuildOwnerMap();
    paintWindow(window);
    return 1;
}

int16_t win_hide(int16_t window) {
    Window* w = startAndFind(window);
    if (w == nullptr || !w->visible) return 0;
    uncover(window, false);
    return 1;
}

int16_t win_close(int16_t window) {
    Window* w = startAndFind(window);
    if (w == nullptr) return 0;
    w->cells.reset();
    uncover(window, true);
    return 1;
}

void win_closeEach(std::initializer_list<int16_t*> windows) {
    for (int16_t* w : windows) {
        if (*w >= 0) win_close(*w);
        *w = -1;
    }
}

int16_t win_toFront(int16_t window) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage) return 0;
    bool moved = false;
    for (Window& other : g_windows)
        if (other.isScreenWindow() && &other != w && other.level > w->level) {
            --other.level;
            moved = true;
        }
    if (!moved) return 1;
    w->level = static_cast<uint16_t>(highestLevelInUse() + 1);
    rebuildOwnerMap();
    paintWindow(window);
    return 1;
}

int16_t win_refresh(int16_t window) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage) return 0;
    resetCells(*w, 0, w->width * w->height);
    paintWindow(window);
    return 1;
}

int16_t win_repaintFrom(int16_t window, int16_t column, int16_t row) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage) return 0;
    if (row < 0) {
        row = 0;
        column = 0;
    }
    if (row >= w->height) return 1;
    const int from = row * w->width + std::clamp<int>(column, 0, w->width);
    resetCells(*w, from, w->width * w->height);
    paintRows(window, row, w->height - 1);
    return 1;
}

int16_t win_repaintRow(int16_t window, int16_t row) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage) return 0;
    if (row < 0 || row >= w->height) return 1;
    resetCells(*w, row * w->width, (row + 1) * w->width);
    paintRows(window, row, row);
    return 1;
}

int16_t win_writeText(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                      const char* text) {
    Window* w = startAndFind(window);
    if (w == nullptr || text == nullptr || row < 0) return 1;
    size_t length = std::strlen(text);
    size_t skip = 0;
    if (!skipNegativeColumn(column, length, skip)) return 1;
    text += skip;
    length -= skip;
    if (w->printerPage)
        return printIntoPage(*w, column, row, length, true, [&](size_t i) { return text[i]; });
    const uint8_t attr = resolveAttribute(attribute, w->colour);
    const bool charactersOnly = (attribute & kAttrCharsOnly) != 0;
    storeRun(
        window, column, row, length,
        [&](size_t i, Cell& cell) {
            cell.ch = mapCharacter(static_cast<uint8_t>(text[i]));
            if (!charactersOnly) cell.attr = attr;
        },
        true);
    return 1;
}

int16_t win_writeCountedText(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                             const char* text, int16_t count) {
    Window* w = startAndFind(window);
    if (w == nullptr) return 0;
    if (text == nullptr || row < 0 || count <= 0) return 1;
    size_t length = static_cast<size_t>(count);
    size_t skip = 0;
    if (!skipNegativeColumn(column, length, skip)) return 1;
    text += skip;
    length -= skip;
    if (w->printerPage)
        return printIntoPage(*w, column, row, length, true,
                             [&](size_t i) { return text[i] == '\0' ? ' ' : text[i]; });
    const uint8_t attr = resolveAttribute(attribute, w->colour);
    storeRun(
        window, column, row, length,
        [&](size_t i, Cell& cell) {
            cell.ch = mapCharacter(static_cast<uint8_t>(text[i]));
            cell.attr = attr;
        },
        false);
    return 1;
}

int16_t win_writeCells(int16_t window, int16_t column, int16_t row, const uint8_t* cells) {
    Window* w = startAndFind(window);
    if (w == nullptr) return 0;
    if (cells == nullptr || row < 0) return 1;
    // The line ends at its first zero byte; a zero attribute still belongs to
    // its pair.
    size_t pairs = 0;
    while (cells[2 * pairs] != 0) {
        ++pairs;
        if (cells[2 * pairs - 1] == 0) break;
    }
    size_t skip = 0;
    if (!skipNegativeColumn(column, pairs, skip)) return 1;
    const uint8_t* line = cells + 2 * skip;
    pairs -= skip;
    if (w->printerPage)
        return printIntoPage(*w, column, row, pairs, true,
                             [&](size_t i) { return static_cast<char>(line[2 * i]); });
    storeRun(
        window, column, row, pairs,
        [&](size_t i, Cell& cell) {
            cell.ch = mapCharacter(line[2 * i]);
            cell.attr = line[2 * i + 1];
        },
        true);
    return 1;
}

int16_t win_fillCells(int16_t window, uint8_t* cells, int16_t cell, uint16_t attribute,
                      const char* text) {
    Window* w = startAndFind(window);
    if (w == nullptr || cells == nullptr || text == nullptr || cell < 0) return 0;
    const uint8_t attr = resolveAttribute(attribute, w->colour);
    uint8_t* out = cells + 2 * static_cast<size_t>(cell);
    int16_t count = 0;
    for (; text[count] != '\0' && count < INT16_MAX; ++count) {
        *out++ = static_cast<uint8_t>(text[count]);
        *out++ = attr;
    }
    return count;
}

int16_t win_writeTextBlock(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                           const char* text) {
    Window* w = startAndFind(window);
    if (w == nullptr) return 0;
    if (text == nullptr) return 1;
    if (w->printerPage) {
        size_t length = std::strlen(text);
        size_t skip = 0;
        if (row < 0 || !skipNegativeColumn(column, length, skip)) return 1;
        text += skip;
        return printIntoPage(*w, column, row, length - skip, false,
                             [&](size_t i) { return text[i]; });
    }

    const uint8_t attr = resolveAttribute(attribute, w->colour);
    const int width = w->width;
    const int height = w->height;
    // Blank from the start to the end of the window, all but its last cell.
    const int startRow = std::max<int>(row, 0);
    const int startColumn = std::clamp<int>(column, 0, width);
    const Cell blank{' ', static_cast<uint8_t>(w->colour)};
    for (int i = startRow * width + startColumn; i < width * height - 1; ++i)
        w->at(i % width, i / width) = blank;

    int c = column;
    int r = row;
    for (const char* p = text; *p != '\0'; ++p) {
        if (r >= height) break;
        if (*p == '\r') {
            c = 0;
            ++r;
            continue;
        }
        if (c >= width) {
            c = 0;
            if (++r >= height) break;
        }
        if (c >= 0 && r >= 0) w->at(c, r) = Cell{static_cast<uint8_t>(*p), attr};
        ++c;
    }
    paintWindow(window);
    return 1;
}

int16_t win_scrollArea(int16_t window, int16_t column, int16_t row, int16_t width, int16_t height,
                       int16_t n) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage) return 0;
    if (n == 0 || width <= 0 || height <= 0 || column < 0 || row < 0 || column >= w->width ||
        row >= w->height)
        return 1;
    const int cols = std::min<int>(width, w->width - column);
    const int rows = std::min<int>(height, w->height - row);
    const int shift = std::min(std::abs(static_cast<int>(n)), rows);
    auto moveRow = [&](int from, int to) {
        std::copy_n(&w->at(column, from), cols, &w->at(column, to));
    };
    if (n < 0) {
        for (int r = row; r < row + rows - shift; ++r) moveRow(r + shift, r);
    } else {
        for (int r = row + rows - 1; r >= row + shift; --r) moveRow(r - shift, r);
    }
    const int freeFrom = n < 0 ? row + rows - shift : row;
    const Cell blank{' ', static_cast<uint8_t>(w->colour)};
    for (int r = freeFrom; r < freeFrom + shift; ++r) std::fill_n(&w->at(column, r), cols, blank);
    paintRows(window, row, row + rows - 1);
    return 1;
}

int16_t win_moveResize(int16_t window, int16_t x, int16_t y, int16_t width, int16_t height) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage || !tablesReady()) return 0;
    if (x < 0 || y < 0 || x >= g_mapColumns || y >= g_mapRows || width <= 0 || height <= 0)
        return 0;
    width = static_cast<int16_t>(std::min<int>(width, g_mapColumns - x));
    height = static_cast<int16_t>(std::min<int>(height, g_mapRows - y));
    CellBuffer cells = allocateCells(static_cast<size_t>(width) * height);
    if (cells == nullptr) return 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            cells[static_cast<size_t>(r) * width + c] =
                frameCell(w->frameStyle, w->colour, w->frameColour, width, height, c, r);
    // A framed window keeps its interior, the new frame stays; a frameless
    // one keeps everything that fits.
    const int inset = hasFrame(*w) ? 1 : 0;
    const int keepRows = std::min<int>(w->height, height) - inset;
    const int keepColumns = std::min<int>(w->width, width) - inset;
    for (int r = inset; r < keepRows; ++r)
        for (int c = inset; c < keepColumns; ++c)
            cells[static_cast<size_t>(r) * width + c] = w->at(c, r);

    const int oldLeft = w->left, oldTop = w->top, oldWidth = w->width, oldHeight = w->height;
    w->cells = std::move(cells);
    w->left = x;
    w->top = y;
    w->width = static_cast<uint16_t>(width);
    w->height = static_cast<uint16_t>(height);
    w->right = static_cast<int16_t>(x + width - 1);
    w->bottom = static_cast<int16_t>(y + height - 1);
    rebuildOwnerMap();
    if (!w->visible) return 1;

    // Cells of the old place that no window covers any more are blanked;
    // every window that owns a cell of the old or the new place is painted.
    bool owners[kMaxWindows] = {};
    bool bare = false;
    auto collect = [&](int left, int top, int cols, int rows) {
        for (int yy = top; yy < top + rows; ++yy)
            for (int xx = left; xx < left + cols; ++xx) {
                const uint8_t owner = ownerAt(xx, yy);
                if (owner == kNoOwner)
                    bare = true;
                else
                    owners[owner] = true;
            }
    };
    collect(oldLeft, oldTop, oldWidth, oldHeight);
    if (bare) {
        std::fill_n(g_composition.get(), static_cast<size_t>(oldWidth) * oldHeight, kBareCell);
        plat::console().writeRect(static_cast<int16_t>(oldLeft), static_cast<int16_t>(oldTop),
                                  static_cast<int16_t>(oldWidth), static_cast<int16_t>(oldHeight),
                                  g_composition.get());
    }
    collect(x, y, width, height);
    for (int o = 0; o < kMaxWindows; ++o)
        if (owners[o]) paintWindow(o);
    return 1;
}

int16_t win_replaceLineOnTop(int16_t window, uint16_t colour, const char* text, uint16_t attribute) {
    Window* w = startAndFind(window);
    if (w == nullptr || text == nullptr || text[0] == '\0' || !tablesReady() || w->printerPage ||
        !w->visible || w->height != 1 || hasFrame(*w))
        return -1;
    // Above every other window, hidden ones too: then the new window takes
    // its place in the order, one above the highest other level.
    int highestOther = -1;
    for (int n = 0; n < kMaxWindows; ++n) {
        const Window& other = g_windows[n];
        if (n == window || !other.isScreenWindow()) continue;
        if (other.level >= w->level) return -1;
        highestOther = std::max<int>(highestOther, other.level);
    }
    const auto length = static_cast<int>(std::min<size_t>(std::strlen(text), INT16_MAX));
    const int width = std::min(length, g_mapColumns - w->left);
    CellBuffer cells = allocateCells(static_cast<size_t>(width));
    if (cells == nullptr) return -1;

    // The entry a new window takes: the first free one, the window's own
    // counted as free.
    int entry = window;
    for (int n = 0; n < window; ++n)
        if (!g_windows[n].inUse()) {
            entry = n;
            break;
        }
    const int oldWidth = w->width;
    if (entry != window) {
        g_windows[entry] = std::move(*w);
        *w = Window{};
    }
    Window& fresh = g_windows[entry];
    fresh.cells = std::move(cells);
    fresh.width = static_cast<uint16_t>(width);
    fresh.right = static_cast<int16_t>(fresh.left + width - 1);
    fresh.colour = colour;
    fresh.frameColour = colour;
    fresh.level = static_cast<uint16_t>(highestOther + 1);
    resetCells(fresh, 0, width);
    const uint8_t attr = resolveAttribute(attribute, colour);
    const bool charactersOnly = (attribute & kAttrCharsOnly) != 0;
    for (int i = 0; i < width; ++i) {
        Cell& cell = fresh.at(i, 0);
        cell.ch = mapCharacter(static_cast<uint8_t>(text[i]));
        if (!charactersOnly) cell.attr = attr;
    }

    // The row the two windows cover: its owners again, and its cells to the
    // console in one block.
    const int span = std::max(oldWidth, width);
    const int right = fresh.left + span - 1;
    rebuildOwnerRect(fresh.left, fresh.top, right, fresh.top);
    Cell* out = g_composition.get();
    for (int x = fresh.left; x <= right; ++x) *out++ = screenCell(x, fresh.top);
    plat::console().writeRect(fresh.left, fresh.top, static_cast<int16_t>(span), 1, g_composition.get());
    return static_cast<int16_t>(entry);
}

int16_t win_setColors(int16_t window, uint16_t colour, uint16_t frameColour) {
    Window* w = startAndFind(window);
    if (w == nullptr) return 0;
    if (!w->printerPage) {
        const uint8_t oldColour = static_cast<uint8_t>(w->colour);
        const uint8_t oldFrame = static_cast<uint8_t>(w->frameColour);
        auto recolour = [](Cell& cell, uint8_t from, uint16_t to) {
            if (cell.attr == from) cell.attr = static_cast<uint8_t>(to);
        };
        const int width = w->width;
        const int height = w->height;
        if (!hasFrame(*w)) {
            if (colour != w->colour)
                for (int i = 0; i < width * height; ++i)
                    recolour(w->at(i % width, i / width), oldColour, colour);
        } else {
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c) {
                    const bool edge = r == 0 || r == height - 1 || c == 0 || c == width - 1;
                    recolour(w->at(c, r), edge ? oldFrame : oldColour, edge ? frameColour : colour);
                }
        }
    }
    w->colour = colour;
    w->frameColour = frameColour;
    paintWindow(window);
    return 1;
}

int16_t win_getInfo(int16_t window, WindowInfo* info) {
    Window* w = startAndFind(window);
    if (w == nullptr || info == nullptr) return 0;
    *info = WindowInfo{static_cast<uint16_t>(w->left), static_cast<uint16_t>(w->top),
                       w->width, w->height, w->colour, w->frameStyle, w->frameColour,
                       static_cast<uint16_t>(w->visible ? 1 : 0)};
    return 1;
}

int16_t win_getTop(int16_t window) {
    const Window* w = startAndFind(window);
    return w == nullptr ? 0 : w->top;
}

int16_t win_setTop(int16_t window, int16_t top) {
    Window* w = startAndFind(window);
    if (w == nullptr) return 0;
    if (!w->printerPage) return win_moveResize(window, w->left, top, static_cast<int16_t>(w->width),
                                               static_cast<int16_t>(w->height));
    w->top = top;
    w->bottom = static_cast<int16_t>(top + w->height - 1);
    return 1;
}

void win_getScreenInfo(ScreenInfo* info) {
    ensureStarted();
    if (info == nullptr) return;
    info->columns = static_cast<uint16_t>(g_screenColumns);
    info->rows = static_cast<uint16_t>(g_screenRows);
    info->mode = 0;
    info->reserved = 0;
    info->imageSize = static_cast<uint16_t>(g_screenImageSize);
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

int16_t win_setCursor(int16_t window, int16_t column, int16_t row) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage || !w->visible) return 0;
    column = static_cast<int16_t>(std::clamp<int>(column, 0, w->width - 1));
    row = static_cast<int16_t>(std::clamp<int>(row, 0, w->height - 1));
    g_cursorColumn = static_cast<int16_t>(w->left + column);
    g_cursorRow = static_cast<int16_t>(w->top + row);
    plat::console().setCursorPosition(g_cursorColumn, g_cursorRow);
    return 1;
}

int16_t win_getCursor(int16_t window, int16_t* column, int16_t* row) {
    Window* w = startAndFind(window);
    if (w == nullptr || w->printerPage || !w->contains(g_cursorColumn, g_cursorRow)) return 0;
    if (column != nullptr) *column = static_cast<int16_t>(g_cursorColumn - w->left);
    if (row != nullptr) *row = static_cast<int16_t>(g_cursorRow - w->top);
    return 1;
}

void win_getScreenCursor(int16_t* column, int16_t* row) {
    ensureStarted();
    if (column != nullptr) *column = g_cursorColumn;
    if (row != nullptr) *row = g_cursorRow;
}

void win_setScreenCursor(int16_t column, int16_t row) {
    ensureStarted();
    const int lastColumn = std::max(g_screenColumns - 1, 0);
    const int lastRow = std::max(g_screenRows - 1, 0);
    g_cursorColumn = static_cast<int16_t>(std::clamp<int>(column, 0, lastColumn));
    g_cursorRow = static_cast<int16_t>(std::clamp<int>(row, 0, lastRow));
    plat::console().setCursorPosition(g_cursorColumn, g_cursorRow);
}

void win_cursorOn() {
    ensureStarted();
    if (g_cursorState == kCursorShown) return;
    plat::console().setCursorInfo(kCursorSize, true);
    g_cursorState = kCursorShown;
}

void win_cursorOff() {
    ensureStarted();
    if (g_cursorState == kCursorHidden) return;
    plat::Console& con = plat::console();
    int size = kCursorSize;
    bool visible = true;
    if (!con.getCursorInfo(size, visible)) size = kCursorSize;
    con.setCursorInfo(size, false);
    g_cursorState = kCursorHidden;
}

void win_saveCursorState(int16_t request) {
    ensureStarted();
    if (request == 1) {
        g_savedCursorState = g_cursorState;
    } else if (request == 2) {
        if (g_savedCursorState == kCursorShown)
            win_cursorOn();
        else
            win_cursorOff();
        g_savedCursorState = g_cursorState;
    }
}

// ---------------------------------------------------------------------------
// End of the screen
// ---------------------------------------------------------------------------

void win_clearScreen(uint16_t attribute) {
    if (!g_windowLibraryStarted) win_videohard(0);
    plat::Console& con = plat::console();
    if (!con.isScreenOpen()) return;
    const uint8_t attr = static_cast<uint8_t>(attribute);
    if (g_osPlatformId != kPlatformNt && g_screenColumns > 0 && g_screenRows > 0) {
        // On the 95 family the first and the last row are blanked in the
        // given attribute before the screen is given back.
        std::unique_ptr<Cell[]> row(new (std::nothrow) Cell[static_cast<size_t>(g_screenColumns)]);
        if (row) {
            std::fill_n(row.get(), g_screenColumns, Cell{' ', attr});
            con.writeRect(0, 0, g_screenColumns, 1, row.get());
            con.writeRect(0, static_cast<int16_t>(g_screenRows - 1), g_screenColumns, 1,
                          row.get());
        }
    }
    con.setTextAttribute(attr);
    con.closeScreen();
}

// ---------------------------------------------------------------------------
// Views for tests
// ---------------------------------------------------------------------------

uint16_t windowLevel(int16_t window) {
    const Window* w = findWindow(window);
    return w == nullptr || w->printerPage ? kNoLevel : w->level;
}

uint8_t windowOwnerAt(int16_t column, int16_t row) {
    if (!tablesReady() || column < 0 || row < 0 || column >= g_mapColumns || row >= g_mapRows)
        return kNoOwner;
    return ownerAt(column, row);
}
