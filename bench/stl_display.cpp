// The statement-list display of a full block: the STL line table of a
// 521-unit fail-safe block with a call box every eight statements built,
// then the whole display window drawn from it, as the editor does after
// every stored statement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "benchsupport.h"
#include "lang/lang.h"
#include "shell/records.h"

namespace {

// A BlockContext with arrays of its own.
struct BenchBlock {
    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    std::vector<char> texts = std::vector<char>(kStatementSlots * 16);
    std::vector<char> fields = std::vector<char>(kStatementSlots * 5);
    std::vector<uint8_t> kinds = std::vector<uint8_t>(kStatementSlots * 4);
    std::vector<char> labelNames = std::vector<char>(kLabelSlots * 16);
    std::vector<uint16_t> labelNumbers = std::vector<uint16_t>(kLabelSlots, kLabelEndMark);
    BlockContext context;

    BenchBlock() {
        context.image = image.data();
        context.statementTexts = reinterpret_cast<char(*)[16]>(texts.data());
        context.statementFields = reinterpret_cast<char(*)[5]>(fields.data());
        context.statementKinds = reinterpret_cast<uint8_t(*)[4]>(kinds.data());
        context.labelNames = reinterpret_cast<char(*)[16]>(labelNames.data());
        context.labelNumbers = labelNumbers.data();
    }
};


Statement parameter(uint8_t side, int16_t group, const char* area, const char* operand) {
    Statement s;
    encodeOperandArea(s.code, group, area, side);
    parseOperand(nullptr, s, operand, operandKindFromText(area, group), group, side);
    return s;
}

// Header of 9 units, then statements up to 521 units: three instructions
// and a call of FB 10 with an input bit and an output word, over and over.
void fillBlock(BenchBlock& block) {
    g_programKind = 2;
    g_headerUnits = 9;
    g_headerBytes = 36;
    applyOperandTables(2);
    BlockContext& c = block.context;
    c.image[0] = Statement{0x5A5A, 0xA5A5};
    int s = g_headerUnits;
    auto kindOf = [&](int i, uint8_t k0, uint8_t k1) {
        c.statementKinds[i][0] = k0;
        c.statementKinds[i][1] = k1;
    };
    while (s + 8 < kMaxStatements) {
        c.image[s++] = instruction("U", "E", "E  1.0");
        c.image[s++] = instruction("U", "M", "M  10.3");
        c.image[s++] = instruction("=", "A", "A  2.0");
        c.image[s] = instruction("CAL", "FB", "FB 10");
        c.statementKinds[s][1] = 0x21;
        std::memcpy(c.statementFields[s], "IXIM", 4);
        ++s;
        c.image[s] = Statement{0x3A17, 2};
        kindOf(s++, 3, 0x4A);
        c.image[s] = parameter(1, 21, "E", "E  3.1");
        kindOf(s++, 1, 21);
        c.image[s] = parameter(2, 23, "AW", "AW 4.0");
        kindOf(s++, 2, 23);
    }
    while (s < kMaxStatements - 1) c.image[s++] = instruction("U", "E", "E  1.0");
    c.image[s++] = instruction("BE", "", "");
    c.statementCount = static_cast<int16_t>(s);
    c.image[4].operand = static_cast<uint16_t>(s);
}

void BM_LineTableAndRepaint(benchmark::State& state) {
    BenchScreen screen(80, 25);
    BenchBlock block;
    fillBlock(block);
    EditorTables tables;
    SessionRecord session;
    if (allocEditorTables(tables, 0) == 0) {
        state.SkipWithError("no editor tables");
        return;
    }
    uint16_t handle = kWinLowestFreeLevel;
    setwindow(&handle, 0x1F, 0, 0x1F, 0, 1, 80, 22);
    win_show(static_cast<int16_t>(handle));
    if (buildStlLineTable(block.context, tables) != 1) {
        state.SkipWithError("the block does not lay out");
        freeEditorTables(tables, 0);
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildStlLineTable(block.context, tables));
        drawStlDisplay(handle, block.context, tables, 0, stlop::kRepaint, 0, 0, session, stldraw::kEditor);
    }
    freeEditorTables(tables, 0);
}
BENCHMARK(BM_LineTableAndRepaint);

}  // namespace

BENCHMARK_MAIN();
