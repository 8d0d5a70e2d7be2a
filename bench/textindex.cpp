// Text-file indexes on a large generated text: the rebuild of a mode-1
// index (the message file) and of a mode-2 index (buildSortedTextIndex),
// and 10,000 messages read through the finished message index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "benchsupport.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// A program directory under /tmp with a message file of 1200 entries of
// some 120 bytes each and a second text of 20,000 entries (about 2.4 MB),
// numbered out of order with repeats, for the sorted index.
class TextFolder {
public:
    TextFolder() {
        setProgramDirectoryText(directory_.path().c_str());
        std::string messages = "Messages of the benchmark, code page 850.\r\n";
        for (int n = 0; n < 1200; ++n)
            messages += "@" + std::to_string(n) + " Message number " + std::to_string(n) +
                        " of the benchmark: a line of text that the reader flows into one"
                        " line.\r\n";
        write("JEMKX.TXT", messages);
        std::string comments;
        for (int n = 0; n < 20000; ++n)
            comments += "@" + std::to_string((n * 7919) % 15000) +
                        " Comment text of a segment, some words long, as a block has them.\r\n";
        write("K31KOM.TMP", comments);
    }
    std::string file(const char* name) const { return directory_.path() + "/" + name; }
    uint64_t size(const char* name) const {
        plat::FileEntry entry;
        return plat::fileStatus(file(name), entry) ? entry.size : 0;
    }

private:
    void write(const char* name, const std::string& content) {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    BenchDirectory directory_;
};

void RebuildMessageIndex(benchmark::State& state) {
    TextFolder folder;
    const std::string index = folder.file("JEMKX.IND");
    for (auto _ : state) {
        state.PauseTiming();
        plat::fileDelete(index);
        state.ResumeTiming();
        abhilfe(0x1002);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder.size("JEMKX.TXT")));
}
BENCHMARK(RebuildMessageIndex)->Unit(benchmark::kMillisecond);

void RebuildSortedIndex(benchmark::State& state) {
    TextFolder folder;
    const std::string text = folder.file("K31KOM.TMP");
    const std::string index = folder.file("K31KOM.IND");
    for (auto _ : state) {
        state.PauseTiming();
        plat::fileDelete(index);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buildSortedTextIndex(3, text.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder.size("K31KOM.TMP")));
}
BENCHMARK(RebuildSortedIndex)->Unit(benchmark::kMillisecond);

// An up-to-date index costs two directory look-ups and nothing else.
void CurrentIndexIsNotRebuilt(benchmark::State& state) {
    TextFolder folder;
    abhilfe(0x1002);
    for (auto _ : state) abhilfe(0x1002);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CurrentIndexIsNotRebuilt);

void ReadTenThousandMessages(benchmark::State& state) {
    TextFolder folder;
    abhilfe(0x1002);
    openMessageFiles();
    char line[90];
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(messageText(static_cast<uint16_t>((i * 37) % 1200), line));
    }
    closeMessageFiles();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ReadTenThousandMessages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
