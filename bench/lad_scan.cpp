// The ladder scan of a full block: the grid and statement map of a
// 521-unit fail-safe block built from scratch, as the ladder editor does
// after every structural change.  Three mixes (rungs of contacts in
// series, nested brackets, call boxes), each without and with the operand
// lists behind the rungs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "benchsupport.h"
#include "lad/grid.h"
#include "lang/lang.h"
#include "shell/ownedcontext.h"
#include "shell/records.h"
#include "ui/runstate.h"

namespace {

enum Mix { kSeries, kBrackets, kCalls };

// Header of 9 units, then rungs of the mix up to 521 units, BE last.
void fillBlock(OwnedBlockContext& block, Mix mix) {
    g_programKind = 2;
    g_headerUnits = 9;
    g_headerBytes = 36;
    applyOperandTables(2);
    BlockContext& c = block.context;
    c.image[0] = Statement{0x5A5A, 0xA5A5};
    int s = g_headerUnits;
    const Statement contact = instruction("U", "E", "E  1.0");
    const Statement load = instruction("L", "E", "E  1.1");
    const Statement orContact = instruction("O", "E", "E  1.2");
    const Statement coil = instruction("=", "A", "A  2.0");
    auto put = [&](Statement st, uint8_t kind = 0) {
        c.image[s] = st;
        c.statementKinds[s][0] = kind;
        ++s;
    };
    switch (mix) {
        case kSeries:
            while (s + 9 < kMaxStatements) {
                put(load);
                for (int i = 0; i < 6; ++i) put(contact);
                put(coil);
            }
            break;
        case kBrackets:
            while (s + 12 < kMaxStatements) {
                put(load);
                put(instruction("U(", "", ""));
                put(load);
                put(instruction("O(", "", ""));
                put(load);
                put(instruction("U(", "", ""));
                put(orContact);
                put(instruction(")", "", ""));
                put(instruction(")", "", ""));
                put(instruction(")", "", ""));
                put(coil);
            }
            break;
        case kCalls:
            while (s + 7 < kMaxStatements) {
                put(instruction("CAL", "FB", "FB 10"));
                put(Statement{0x3A17, 4}, 3);
                put(instruction("U", "E", "E  3.1"), 1);
                put(instruction("U", "E", "E  3.2"), 1);
                put(instruction("=", "A", "A  4.0"), 2);
                put(instruction("=", "A", "A  4.1"), 2);
            }
            break;
    }
    put(instruction("BE", "", ""));
    c.statementCount = static_cast<int16_t>(s);
    c.image[4].operand = static_cast<uint16_t>(s);
}

void BM_LadderScan(benchmark::State& state) {
    OwnedBlockContext block;
    fillBlock(block, static_cast<Mix>(state.range(0)));
    SessionRecord session;
    session.longTextDisplay = static_cast<uint16_t>(state.range(1));
    // The operands of the block in the allocation table.
    for (const char* operand : {"E  1.0", "E  1.1", "E  1.2", "A  2.0"}) {
        uint16_t position = 0;
        const char area[] = {operand[0], 0};
        insertAllocationEntry(instruction("U", area, operand), operand, block.context, position, 0);
    }
    EditorTables& tables = block.tables;
    if (allocEditorTables(tables, 0) == 0) {
        state.SkipWithError("no editor tables");
        return;
    }
    LadderView view;
    view.session = &session;
    if (kscan(block.context, tables, view) != 1) {
        state.SkipWithError("the block does not draw");
        freeEditorTables(tables, 0);
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kscan(block.context, tables, view));
    freeEditorTables(tables, 0);
}
// Arguments: the mix (0 series, 1 brackets, 2 calls), operand lists off or on.
BENCHMARK(BM_LadderScan)->ArgsProduct({{kSeries, kBrackets, kCalls}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
