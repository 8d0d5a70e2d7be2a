// The window library on an 80 x 50 in-memory screen: text written into an
// uncovered, a partly covered and a wholly covered window, and repaints of
// whole windows.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/memory_console.h"
#include "ui/ui.h"

namespace {

constexpr int16_t kColumns = 80;
constexpr int16_t kRows = 50;
constexpr const char* kLine =
    "The quick brown fox jumps over the lazy dog 0123456789 abcdefghijklm";

// The started library on its own screen.  The console logs every block it
// is sent; the logs are emptied now and then so that they do not grow.
class Screen {
public:
    Screen() {
        plat::setConsole(&console_);
        g_osPlatformId = 2;
        win_resetTables();
        ScreenInfo info{};
        win_getScreenInfo(&info);
    }
    ~Screen() {
        win_resetTables();
        plat::setConsole(nullptr);
    }
    int16_t open(uint16_t colour, int16_t x, int16_t y, int16_t width, int16_t height) {
        uint16_t handle = kWinOnTop;
        setwindow(&handle, colour, 2, colour, x, y, width, height);
        win_show(static_cast<int16_t>(handle));
        return static_cast<int16_t>(handle);
    }
    void trimLogs() {
        if (console_.rectWrites().size() >= 4096) console_.clearLogs();
    }

private:
    plat::MemoryConsole console_{kColumns, kRows};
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

}  // namespace

BENCHMARK_MAIN();
