// The ladder scan of a full block: the grid and statement map of a
// 521-unit fail-safe block built from scratch, as the ladder editor does
// after every structural change.  Six mixes (rungs of contacts in series,
// nested brackets, call boxes, one rung of many operands: AND terms of
// five contacts joined by O alone down the whole block, and rungs of
// crossed operands: too many to decide, refused at the first rung, and
// the most that are decided, drawn, filling the block), each without and
// with the operand lists behind the rungs, and each scanned with and
// without comparing the logic of every rung with its statements (kscan,
// and the placement rules alone, side by side).  Five repetitions of
// each: the median, the fastest and the slowest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "lad/grid.h"
#include "lang/lang.h"
#include "shell/ownedcontext.h"
#include "shell/records.h"
#include "ui/runstate.h"

namespace {

enum Mix { kSeries, kBrackets, kCalls, kManyOperands, kCrossedOperands, kCrossedDrawn };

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
        case kManyOperands: {
            // Every contact its own input: E 1.0, E 1.1, ... E 53.x.
            int next = 0;
            auto contact = [&](const char* op) {
                char operand[24];
                std::snprintf(operand, sizeof operand, "E  %d.%d", 1 + next / 8, next % 8);
                ++next;
                return instruction(op, "E", operand);
            };
            put(contact("L"));
            for (int i = 0; i < 4; ++i) put(contact("U"));
            while (s + 8 < kMaxStatements) {
                put(instruction("O", "", ""));
                for (int i = 0; i < 5; ++i) put(contact("U"));
            }
            put(coil);
            break;
        }
        case kCrossedOperands:
        case kCrossedDrawn:
            // Rungs of n inputs ORed, then AND with n AND terms that pair
            // each with an input of its own: (a1 or ... or an) and
            // ((a1 and b1) or ... or (an and bn)), whose decision diagram
            // grows as 2^n in the order the inputs first appear.  Sixteen
            // pairs are more than a rung's budget decides, thirteen are
            // decided.
            for (const int n = mix == kCrossedOperands ? 16 : 13; s + 4 * n + 3 < kMaxStatements;) {
                auto input = [](int area, int i) {
                    char operand[24];
                    std::snprintf(operand, sizeof operand, "E  %d.%d", area + i / 8, i % 8);
                    return std::string(operand);
                };
                for (int i = 0; i < n; ++i) put(instruction(i == 0 ? "L" : "O", "E", input(1, i).c_str()));
                put(instruction("U(", "", ""));
                for (int i = 0; i < n; ++i) {
                    if (i > 0) put(instruction("O", "", ""));
                    put(instruction(i == 0 ? "L" : "U", "E", input(1, i).c_str()));
                    put(instruction("U", "E", input(3, i).c_str()));
                }
                put(instruction(")", "", ""));
                put(coil);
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
    const auto scan = state.range(2) != 0 ? kscan : ladScanByRules;
    // Sixteen crossed pairs are too many to decide: kscan refuses them at
    // the first rung; the counter says whether the block was drawn.
    const uint16_t drawn = scan(block.context, tables, view);
    if (drawn != 1 && state.range(0) != kCrossedOperands) {
        state.SkipWithError("the block does not draw");
        freeEditorTables(tables, 0);
        return;
    }
    state.counters["drawn"] = drawn;
    for (auto _ : state) benchmark::DoNotOptimize(scan(block.context, tables, view));
    freeEditorTables(tables, 0);
}
// Arguments: the mix (0 series, 1 brackets, 2 calls, 3 many operands, 4
// crossed operands refused, 5 crossed operands drawn), operand lists off
// or on, the rules alone (0) or kscan (1).
void mixes(benchmark::internal::Benchmark* b) {
    for (int mix : {kSeries, kBrackets, kCalls, kManyOperands, kCrossedOperands, kCrossedDrawn})
        for (int lists : {0, 1})
            for (int logic : {0, 1}) b->Args({mix, lists, logic});
}
BENCHMARK(BM_LadderScan)
    ->Apply(mixes)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
