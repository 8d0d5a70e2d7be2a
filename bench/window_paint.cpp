// The window library on an 80 x 50 in-memory screen: text written into an
// uncovered, a partly covered and a wholly covered window, and repaints of
// whole windows.  Then the same library on the real terminal console over a
// pseudo-terminal: the bytes and write calls that reach the terminal for a
// move of a menu's highlight and for a repaint of the whole screen.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "benchsupport.h"
#include "ptyscreen.h"
#include "platform/memory_console.h"
#include "platform/terminal_console.h"
#include "ui/ui.h"

namespace {

// A framed window on top of the others, shown.
int16_t openShownWindow(uint16_t colour, int16_t x, int16_t y, int16_t width, int16_t height) {
    uint16_t handle = kWinOnTop;
    setwindow(&handle, colour, 2, colour, x, y, width, height);
    win_show(static_cast<int16_t>(handle));
    return static_cast<int16_t>(handle);
}

constexpr int16_t kColumns = 80;
constexpr int16_t kRows = 50;
constexpr const char* kLine =
    "The quick brown fox jumps over the lazy dog 0123456789 abcdefghijklm";

// The started library on its own screen.  The console logs every block it
// is sent; the logs are emptied now and then so that they do not grow.
class Screen : public BenchScreen {
public:
    Screen() : BenchScreen(kColumns, kRows) {}
    int16_t open(uint16_t colour, int16_t x, int16_t y, int16_t width, int16_t height) {
        return openShownWindow(colour, x, y, width, height);
    }
    void trimLogs() {
        if (console().rectWrites().size() >= 4096) console().clearLogs();
    }
};

void writeLines(benchmark::State& state, Screen& screen, int16_t window) {
    int16_t row = 1;
    for (auto _ : state) {
        win_writeText(window, 1, row, kAttrWindow, kLine);
        row = static_cast<int16_t>(row % (kRows - 2) + 1);
        screen.trimLogs();
    }
    state.SetItemsProcessed(state.iterations());
}

void WriteUncovered(benchmark::State& state) {
    Screen screen;
    const int16_t window = screen.open(0x1F, 0, 0, kColumns, kRows);
    writeLines(state, screen, window);
}
BENCHMARK(WriteUncovered);

void WritePartlyCovered(benchmark::State& state) {
    Screen screen;
    const int16_t window = screen.open(0x1F, 0, 0, kColumns, kRows);
    screen.open(0x2E, 20, 0, 10, kRows);  // splits every line in two
    screen.open(0x4E, 50, 0, 10, kRows);  // and in three
    writeLines(state, screen, window);
}
BENCHMARK(WritePartlyCovered);

void WriteCovered(benchmark::State& state) {
    Screen screen;
    const int16_t window = screen.open(0x1F, 0, 0, kColumns, kRows);
    screen.open(0x2E, 0, 0, kColumns, kRows);
    writeLines(state, screen, window);
}
BENCHMARK(WriteCovered);

void RepaintWhole(benchmark::State& state) {
    Screen screen;
    const int16_t window = screen.open(0x1F, 0, 0, kColumns, kRows);
    for (auto _ : state) {
        win_refresh(window);
        screen.trimLogs();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RepaintWhole);

// Hiding and showing the top one of a stack of ten windows: each time the
// windows below are painted again.
void RepaintStack(benchmark::State& state) {
    Screen screen;
    for (int16_t n = 0; n < 10; ++n)
        screen.open(static_cast<uint16_t>(0x10 + n), static_cast<int16_t>(n * 4),
                    static_cast<int16_t>(n * 2), 40, 25);
    const int16_t top = screen.open(0x70, 10, 10, 60, 30);
    for (auto _ : state) {
        win_hide(top);
        win_show(top);
        screen.trimLogs();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RepaintStack);

// --- on a terminal ---

// The started library on the terminal console of a new 80 x 50
// pseudo-terminal; keys are typed on the master side.
class TerminalScreen : public PtyScreen<> {
public:
    TerminalScreen() : PtyScreen(kColumns, kRows) {}

    int16_t open(uint16_t colour, int16_t x, int16_t y, int16_t width, int16_t height) {
        return openShownWindow(colour, x, y, width, height);
    }

    // Types a key and reads it as the key reader does, waiting for it: the
    // moment at which the terminal must show the screen.
    void typeAndRead() {
        const char key = 'x';
        if (::write(master(), &key, 1) != 1) return;
        plat::InputEvent event;
        console().readInput(event, -1);
    }
};

// Runs the loop of a terminal case and reports the terminal's bytes and
// write calls per iteration.  Each iteration types one key, a write of one
// byte that is not the console's: it is taken off.
template <typename Step>
void countTerminalWrites(benchmark::State& state, Step step) {
    const std::optional<WriteCount> before = processWrites();
    if (!before) {
        state.SkipWithError("no I/O counters in /proc/self/io");
        return;
    }
    for (auto _ : state) step();
    const std::optional<WriteCount> after = processWrites();
    if (!after) return;
    const auto n = static_cast<uint64_t>(state.iterations());
    const double bytes = static_cast<double>(after->bytes - before->bytes - n);
    const double calls = static_cast<double>(after->calls - before->calls - n);
    state.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    state.counters["writes"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
}

// A menu move as the popup menu draws it: the item left loses the
// highlight, the item reached gets it (each item its text and its hotkey
// letter in another colour), the cursor goes to the item's text, the key
// reader waits for the next key and the cursor goes back where it was.
void TerminalMenuMove(benchmark::State& state) {
    TerminalScreen screen;
    if (!screen.ready()) {
        state.SkipWithError("no terminal screen");
        return;
    }
    constexpr uint16_t kPassive = 0x70, kActive = 0x1F;
    constexpr int16_t kItemWidth = 28;
    const char* items[] = {"Open block", "Save block"};
    const int16_t menu = screen.open(kPassive, 20, 5, kItemWidth + 2, 4);
    auto drawItem = [&](int index, bool selected) {
        char line[kItemWidth + 1];
        std::snprintf(line, sizeof line, ".%-*s", kItemWidth - 1, items[index]);
        const auto row = static_cast<int16_t>(1 + index);
        win_writeCountedText(menu, 1, row, selected ? kActive : kPassive, line, kItemWidth);
        win_writeCountedText(menu, 2, row, selected ? kPassive : kActive, items[index], 1);
    };
    drawItem(0, true);
    drawItem(1, false);
    int16_t screenColumn = 0, screenRow = 0;
    win_getScreenCursor(&screenColumn, &screenRow);
    screen.typeAndRead();
    int selected = 0;
    countTerminalWrites(state, [&] {
        const int next = 1 - selected;
        drawItem(selected, false);
        drawItem(next, true);
        win_setCursor(menu, 2, static_cast<int16_t>(1 + next));
        screen.typeAndRead();
        win_setScreenCursor(screenColumn, screenRow);
        selected = next;
    });
}
BENCHMARK(TerminalMenuMove);

// Every cell of the screen changes: two whole-screen windows of different
// colours and texts, the upper one hidden and shown in turn, then a wait
// for a key.
void TerminalRepaint(benchmark::State& state) {
    TerminalScreen screen;
    if (!screen.ready()) {
        state.SkipWithError("no terminal screen");
        return;
    }
    const int16_t lower = screen.open(0x1F, 0, 0, kColumns, kRows);
    const int16_t upper = screen.open(0x4E, 0, 0, kColumns, kRows);
    for (int16_t row = 1; row < kRows - 1; ++row) {
        win_writeText(lower, 1, row, kAttrWindow, kLine);
        win_writeText(upper, 3, row, kAttrWindow, kLine + 10);
    }
    screen.typeAndRead();
    bool shown = true;
    countTerminalWrites(state, [&] {
        if (shown)
            win_hide(upper);
        else
            win_show(upper);
        shown = !shown;
        screen.typeAndRead();
    });
}
BENCHMARK(TerminalRepaint);

}  // namespace

BENCHMARK_MAIN();
