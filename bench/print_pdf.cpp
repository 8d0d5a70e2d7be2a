// The standard printer: a printout of 200 pages of 66 lines, 120 characters
// each with line-drawing characters among the text, through the print
// channel into a PDF in a print folder.  Reports pages per second, the
// process's peak memory and the file's size, against its floor: the same
// text as plain cairo pages (one text call per line, the line-drawing
// characters as the font's glyphs) in the same run.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "benchrun.h"
#include "benchsupport.h"
#include "platform/codepage.h"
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

// The same pages through plain cairo: A4, the text in 8-point DejaVu Sans
// Mono, one text call per line; the bytes of the PDF.
size_t plainCairoBytes(int pages) {
    size_t bytes = 0;
    auto count = [](void* closure, const unsigned char*, unsigned int length) {
        *static_cast<size_t*>(closure) += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(count, &bytes, 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 8);
    auto show = [&](const std::string& line, int row) {
        std::string utf8;
        for (const char c : line) plat::appendUtf8(utf8, plat::cp850DisplayGlyph(static_cast<uint8_t>(c)));
        cairo_move_to(cr, 20, 20 + 11.5 * row);
        cairo_show_text(cr, utf8.c_str());
    };
    const std::string rule = "\xDA" + std::string(118, '\xC4') + "\xBF";
    for (int page = 0; page < pages; ++page) {
        show(rule, 0);
        for (int line = 0; line < kLinesPerPage; ++line) show(pageLine(page, line), line + 1);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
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
    const int pages = benchrun::smoke() ? 1 : kPages;
    std::uintmax_t pdfBytes = 0;
    size_t plainBytes = 0;
    const double plainSeconds = benchrun::floorSeconds([&] { plainBytes = plainCairoBytes(pages); });
    const double start = benchrun::threadCpuSeconds();
    for (auto _ : state) {
        if (openPrintOutput(kOpenPrintOutput, session) != 1 || startPrinterJob(session) != 1) {
            state.SkipWithError("the standard printer did not open");
            break;
        }
        std::string rule = "\xDA" + std::string(118, '\xC4') + "\xBF";
        for (int page = 0; page < pages; ++page) {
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
    const double each = (benchrun::threadCpuSeconds() - start) / static_cast<double>(state.iterations());
    ::unsetenv("ZLKVG_PRINT_DIR");
    state.counters["pages"] =
        benchmark::Counter(static_cast<double>(state.iterations() * pages),
                           benchmark::Counter::kIsRate);
    state.counters["peak_KiB"] = static_cast<double>(peakKiB());
    state.counters["pdf_KiB"] = static_cast<double>(pdfBytes / 1024);
    state.counters["floor_KiB"] = static_cast<double>(plainBytes / 1024);
    state.counters["x_floor_size"] = plainBytes > 0 ? static_cast<double>(pdfBytes) / static_cast<double>(plainBytes) : 0;
    state.counters["x_floor_cpu"] = plainSeconds > 0 ? each / plainSeconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("PrintPdf200Pages", PrintPdf200Pages))
            ->Unit(benchmark::kMillisecond);
    });
}
