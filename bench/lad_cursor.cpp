// The ladder cursor and the undo set on a full block: a 521-unit fail-safe
// block of rungs with a parallel branch scanned once into a 47-line ladder
// window, then one cursor step down with its partial redraw (the window
// scrolls by a line when the cursor reaches its foot; back to the first
// row at the end row), and one copy of the undo set with the whole grid.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "benchsupport.h"
#include "lad/grid.h"
#include "lad/render.h"
#include "lang/lang.h"
#include "shell/ownedcontext.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// Header of 9 units, then rungs of a load, a parallel contact, four
// contacts and a coil up to 521 units, BE last.
void fillBlock(OwnedBlockContext& block) {
    const Statement u = instruction("U", "E", "E  1.0");
    fillLadderRungs(block.context, {instruction("L", "E", "E  1.1"), instruction("O", "E", "E  1.2"), u, u, u, u,
                                    instruction("=", "A", "A  2.0")});
}

struct CursorSetup {
    CursorSetup() : screen(80, 50) {
        fillBlock(block);
        view.session = &session;
        ready = allocEditorTables(block.tables, 0) != 0 && kscan(block.context, block.tables, view) == 1;
        uint16_t handle = kWinLowestFreeLevel;
        setwindow(&handle, 0x1F, 0, 0x1F, 0, 1, 80, 47);
        window = static_cast<int16_t>(handle);
        win_show(window);
        undoStatements.reset(new Statement[kMaxStatements]());
        undoTexts.reset(new char[kMaxStatements][16]());
        undoFields.reset(new char[kMaxStatements][5]());
        undoKinds.reset(new uint8_t[kMaxStatements][4]());
        undoGrid.reset(new uint16_t[kLineTableRows][26]());
        undoMap.reset(new uint16_t[kMaxStatements][2]());
        view.undoStatements = undoStatements.get();
        view.undoTexts = undoTexts.get();
        view.undoFields = undoFields.get();
        view.undoKinds = undoKinds.get();
        view.undoGrid = undoGrid.get();
        view.undoMap = undoMap.get();
        if (ready) {
            ladRedraw(window, block.context, block.tables, view, 0, ladrender::kWholeWindow, 0);
            view.scan.column = 1;
            view.scan.row = 3;
            ladMoveCursor(window, block.context, block.tables, view, ladcursor::kNormalise, 0);
        }
    }
    ~CursorSetup() { freeEditorTables(block.tables, 0); }
    BenchScreen screen;
    OwnedBlockContext block;
    SessionRecord session;
    LadderView view;
    int16_t window = -1;
    bool ready = false;
    std::unique_ptr<Statement[]> undoStatements;
    std::unique_ptr<char[][16]> undoTexts;
    std::unique_ptr<char[][5]> undoFields;
    std::unique_ptr<uint8_t[][4]> undoKinds;
    std::unique_ptr<uint16_t[][26]> undoGrid;
    std::unique_ptr<uint16_t[][2]> undoMap;
};

void BM_CursorStepDown(benchmark::State& state) {
    CursorSetup setup;
    if (!setup.ready) {
        state.SkipWithError("the block does not draw");
        return;
    }
    BlockContext& block = setup.block.context;
    EditorTables& tables = setup.block.tables;
    const int end = ladgrid::endRow(tables);
    for (auto _ : state) {
        if (setup.view.scan.row + 8 >= end)
            ladMoveCursor(setup.window, block, tables, setup.view, ladcursor::kFirstOrEnd, ladcursor::kBackward);
        else
            ladMoveCursor(setup.window, block, tables, setup.view, ladcursor::kStep, ladcursor::kDown);
        benchmark::DoNotOptimize(setup.view.scan.row);
    }
}
BENCHMARK(BM_CursorStepDown);

void BM_SaveUndo(benchmark::State& state) {
    CursorSetup setup;
    if (!setup.ready) {
        state.SkipWithError("the block does not draw");
        return;
    }
    for (auto _ : state) {
        ladSaveUndo(setup.block.context, setup.block.tables, setup.view);
        benchmark::DoNotOptimize(setup.view.undoGrid[0][0]);
    }
}
BENCHMARK(BM_SaveUndo);

}  // namespace

BENCHMARK_MAIN();
