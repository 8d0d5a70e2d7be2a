// The console's shared parts: printing text like a program's standard
// output, and the console in use.
#include "platform/console.h"

#include <cstdlib>
#include <vector>

namespace plat {

namespace {
Console* g_console = nullptr;
}

Console& console() {
    if (g_console == nullptr) std::abort();
    return *g_console;
}

void setConsole(Console* c) { g_console = c; }

bool hasConsole() { return g_console != nullptr; }

// While the program's screen is open, text goes onto it at the cursor as a
// teletype would write it: a line feed moves to the start of the next row,
// a carriage return to the start of the row, and writing below the last row
// scrolls the screen up by one row.  Characters take the screen's current
// attribute.
void Console::printText(std::string_view text) {
    if (!isScreenOpen()) {
        writeTerminal(text);
        return;
    }
    ScreenBufferInfo info;
    if (!getScreenInfo(info) || info.cols <= 0 || info.rows <= 0) return;
    int16_t x = info.cursorX;
    int16_t y = info.cursorY;
    auto scroll = [&]() {
        // Moves every row up by one and blanks the last row.  A console that
        // cannot read its cells back only gets the last row blanked.
        const int16_t keep = static_cast<int16_t>(info.rows - 1);
        std::vector<Cell> rows(static_cast<size_t>(info.cols) * keep);
        if (keep > 0 && readRect(0, 1, info.cols, keep, rows.data()))
            writeRect(0, 0, info.cols, keep, rows.data());
        std::vector<Cell> blank(static_cast<size_t>(info.cols), Cell{' ', info.attribute});
        writeRect(0, keep, info.cols, 1, blank.data());
        y = keep;
    };
    for (char c : text) {
        if (c == '\n') {
            x = 0;
            if (++y >= info.rows) scroll();
        } else if (c == '\r') {
            x = 0;
        } else {
            Cell cell{static_cast<uint8_t>(c), info.attribute};
            writeRect(x, y, 1, 1, &cell);
            if (++x >= info.cols) {
                x = 0;
                if (++y >= info.rows) scroll();
            }
        }
    }
    setCursorPosition(x, y);
}

}  // namespace plat
