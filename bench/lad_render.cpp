// The ladder renderer and printout on a full block: a 521-unit fail-safe
// block of series rungs scanned once, then a whole-window redraw of a
// 47-line ladder window, a scroll by one line (one window scroll and one
// line drawn) and the printout of the whole block into a print file of the
// program directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "benchsupport.h"
#include "lad/grid.h"
#include "lad/render.h"
#include "lang/lang.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "shell/colors.h"
#include "shell/ownedcontext.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// Header of 9 units, then rungs of a load, six contacts and a coil up to
// 521 units, BE last.
void fillBlock(OwnedBlockContext& block) {
    block.context.image[0] = Statement{0x5A5A, 0xA5A5};
    const Statement u = instruction("U", "E", "E  1.0");
    fillLadderRungs(block.context, {instruction("L", "E", "E  1.1"), u, u, u, u, u, u, instruction("=", "A", "A  2.0")});
}

// The block scanned into the grid, a ladder window of 47 lines on a screen
// of 80 x 50.
struct RenderSetup {
    RenderSetup() : screen(80, 50) {
        // The colours the program starts with: a cell of colour 0 would end
        // a line of cells, and every line would stop at its first element.
        setDeliveryColors(session);
        fillBlock(block);
        view.session = &session;
        ready = allocEditorTables(block.tables, 0) != 0 && kscan(block.context, block.tables, view) == 1;
        uint16_t handle = kWinLowestFreeLevel;
        setwindow(&handle, 0x1F, 0, 0x1F, 0, 1, 80, 47);
        window = static_cast<int16_t>(handle);
        win_show(window);
    }
    ~RenderSetup() { freeEditorTables(block.tables, 0); }
    BenchScreen screen;
    OwnedBlockContext block;
    SessionRecord session;
    LadderView view;
    int16_t window = -1;
    bool ready = false;
};

void BM_WholeWindow(benchmark::State& state) {
    RenderSetup setup;
    if (!setup.ready) {
        state.SkipWithError("the block does not draw");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ladRedraw(setup.window, setup.block.context, setup.block.tables, setup.view, 0,
                                           ladrender::kWholeWindow, 0));
}
BENCHMARK(BM_WholeWindow);

void BM_ScrollOneLine(benchmark::State& state) {
    RenderSetup setup;
    if (!setup.ready) {
        state.SkipWithError("the block does not draw");
        return;
    }
    EditorTables& tables = setup.block.tables;
    for (auto _ : state) {
        // Down the block and back to its start, as the cursor scrolls.
        tables.firstLine = static_cast<uint16_t>(tables.firstLine < 1000 ? tables.firstLine + 1 : 0);
        benchmark::DoNotOptimize(
            ladRedraw(setup.window, setup.block.context, tables, setup.view, 1, ladrender::kScrollUp, 0));
    }
}
BENCHMARK(BM_ScrollOneLine);

void BM_Printout(benchmark::State& state) {
    BenchDirectory directory;
    RenderSetup setup;
    if (!setup.ready) {
        state.SkipWithError("the block does not draw");
        return;
    }
    setProgramDirectoryText(directory.path().c_str());
    // The print channel under the printer pages, as the program has it.
    installUiHooks();
    SessionRecord& session = setup.session;
    session.pageLength = 70;
    session.pageWidth = 132;
    g_printOutputKind = kPrintToProgramFile;
    std::strcpy(g_printDeviceName, "LAD.PRN");
    const std::string printFile = directory.path() + "/LAD.PRN";
    for (auto _ : state) {
        // The file of the run before would be asked about (replace or
        // append): each run writes a new one.
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove(printFile, ec);
        state.ResumeTiming();
        if (openPrintOutput(kOpenPrintOutput, session) != 1 || startPrinterJob(session) != 1) {
            state.SkipWithError("no print output");
            return;
        }
        uint16_t handle = 0x600;
        setwindow(&handle, 0x1F, 0, 0x1F, 0, 1, 132, 70);
        const uint16_t result =
            ladPrintBlock(static_cast<int16_t>(handle), setup.block.context, setup.block.tables, setup.view, 0, 9999);
        win_close(static_cast<int16_t>(handle));
        printEndOfJob();
        openPrintOutput(kClosePrintOutput, session);
        if (result != 1) {
            state.SkipWithError("the block was not printed");
            break;
        }
    }
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(printFile, ec));
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
}
BENCHMARK(BM_Printout);

}  // namespace

BENCHMARK_MAIN();
