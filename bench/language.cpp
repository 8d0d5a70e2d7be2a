// The statement-list language on a full block: every one of 521 statements
// decoded, classified, its operand formatted and checked, and the fail-safe
// check word of the largest block image.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "lang/codec.h"
#include "lang/operand.h"
#include "lang/operandcheck.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "ui/runstate.h"

namespace {

// Runs the benchmarks as a fail-safe program (header of 9 units).
void useFailSafeProgram() {
    g_programKind = 2;
    g_headerUnits = 9;
    g_headerBytes = 36;
}

// A block of kMaxStatements statements, cycling through the code words of
// the encoding table that the fail-safe program accepts and decodes.
std::vector<Statement> fullBlock() {
    useFailSafeProgram();
    std::vector<Statement> valid;
    for (const MnemonicLookupRow& row : mnemonicLookupTable) {
        if (row.name[0] == '\0') break;
        Statement statement;
        if (lookupMnemonic(statement, row.name) != 1) continue;
        char mnemonic[kMnemonicTextSize];
        char area[kAreaTextSize];
        int16_t indirect = 0;
        if (decodeInstruction(statement, mnemonic, area, indirect, 0) == 1) valid.push_back(statement);
    }
    std::vector<Statement> block;
    for (int i = 0; i < kMaxStatements && !valid.empty(); ++i) block.push_back(valid[i % valid.size()]);
    return block;
}

void BM_DecodeClassifyFormatCheck(benchmark::State& state) {
    const std::vector<Statement> block = fullBlock();
    std::string text;
    for (auto _ : state) {
        for (const Statement& statement : block) {
            char mnemonic[kMnemonicTextSize];
            char area[kAreaTextSize];
            int16_t indirect = 0;
            decodeInstruction(statement, mnemonic, area, indirect, 0);
            const int16_t instructionClass = classifyInstruction(statement.code);
            const int16_t group = classifyMnemonic(mnemonic);
            const int16_t kind = operandKindFromText(area, group);
            text.clear();
            benchmark::DoNotOptimize(formatOperand(&text, statement, kind, group, nullptr));
            benchmark::DoNotOptimize(
                validateOperand(instructionClass, statement.code, statement.operand, 0));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_DecodeClassifyFormatCheck);

// crcBlock over the largest image: kImageUnits units, its length word set
// to the whole image and the statements filled from the full block.
void BM_CrcLargestBlock(benchmark::State& state) {
    const std::vector<Statement> block = fullBlock();
    std::vector<uint16_t> image(2 * static_cast<std::size_t>(kImageUnits), 0);
    for (std::size_t i = 0; i < block.size(); ++i) {
        const std::size_t word = 2 * (g_headerUnits + i);
        if (word + 1 >= image.size()) break;
        image[word] = block[i].code;
        image[word + 1] = block[i].operand;
    }
    image[9] = static_cast<uint16_t>(kImageUnits);
    for (auto _ : state) benchmark::DoNotOptimize(crcBlock(image.data(), image.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size() * 2));
}
BENCHMARK(BM_CrcLargestBlock);

}  // namespace

BENCHMARK_MAIN();
