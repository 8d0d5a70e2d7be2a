// The standard printer: a printout of 200 pages of 66 lines, 120 characters
// each with line-drawing characters among the text, through the print
// channel into a PDF in a print folder.  Reports pages per second and the
// process's peak memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "benchsupport.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "shell/records.h"
#include "shell/settings.h"

namespace {

constexpr int kPages = 200;
constexpr int kLinesPerPage = 66;

// A line of a statement-list printout with a box around it.
std::string pageLine(int page, int line) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "\xB3 %03d.%02d  A    E 12.%d   U    M 100.%d   = A 4.%d   "
                  "Segment %d, statement %d of the block OB001",
                  page, line, line % 8, page % 8, (page + line) % 8, page, line);
    std::string s = text;
    s.resize(118, ' ');
    return s + " \xB3";
}

int64_t peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void PrintPdf200Pages(benchmark::State& state) {
    BenchDirectory folder;
    ::setenv("ZLKVG_PRINT_DIR", folder.path().c_str(), 1);
    SessionRecord session{};
    session.pageWidth = 132;
    session.pageLength = 70;
    g_printOutputKind = kPrintToStandardPrinter;
    std::snprintf(g_printDeviceName, kPathSize, "Standard");
    std::uintmax_t pdfBytes = 0;
    for (auto _ : state) {
        if (openPrintOutput(kOpenPrintOutput, session) != 1 || startPrinterJob(session) != 1) {
            state.SkipWithError("the standard printer did not open");
            break;
        }
        std::string rule = "\xDA" + std::string(118, '\xC4') + "\xBF";
        for (int page = 0; page < kPages; ++page) {
            printText(131, rule.c_str(), 1);
            printNewLine();
            for (int line = 0; line < kLinesPerPage; ++line) {
                printText(131, pageLine(page, line).c_str(), 1);
                printNewLine();
            }
            printChar(kFormFeed);
        }
        if (openPrintOutput(kClosePrintOutput, session) != 1) {
            state.SkipWithError("the printout failed");
            break;
        }
        state.PauseTiming();
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            pdfBytes = entry.file_size();
            std::filesystem::remove(entry.path());
        }
        state.ResumeTiming();
    }
    ::unsetenv("ZLKVG_PRINT_DIR");
    state.counters["pages"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kPages),
                           benchmark::Counter::kIsRate);
    state.counters["peak_KiB"] = static_cast<double>(peakKiB());
    state.counters["pdf_KiB"] = static_cast<double>(pdfBytes / 1024);
}
BENCHMARK(PrintPdf200Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
