// The cross-reference list of a whole project, "3, All operands ": the
// uses of 255 generated blocks of 521 statements (and of a project with
// all 1024 code block numbers; one of 16 short blocks for the smoke run of
// the tests) collected into the work file, the work file
// sorted through the item window in its chunks, the sorted list printed
// into a file of the project (output kind 4), and the list's first window
// on the screen.  Reports the items, the work file's and the printout's
// bytes and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "xrefblocks.h"
#include "platform/files.h"
#include "print/crossref.h"
#include "print/print.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using xrefblocks::blockFileBytes;
using xrefblocks::kBlockUnits;

int64_t peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The generated project: `blocks` program blocks of `units` units each,
// OB, FB, PB and SB from number 0 on (PB 1 to 255 for the 255 blocks).
class XrefProject {
public:
    XrefProject(int blocks, int units) {
        project_ = directory_.openFailSafeProject(session, blockName_);
        session.allocationTableOpen = 1;
        buffers_.attach(context);
        const char letters[] = {'P', 'O', 'F', 'S'};
        const uint16_t types[] = {0x2000, 0x8000, 0x4000, 0x1000};
        for (int b = 0; b < blocks; ++b) {
            const int type = blocks <= 255 ? 0 : b / 256;
            const int number = blocks <= 255 ? b + 1 : b % 256;
            char name[32];
            std::snprintf(name, sizeof name, "/%cB%03d.BIN", letters[type], number);
            const std::vector<uint8_t> bytes = blockFileBytes(static_cast<uint16_t>(types[type] | number), units);
            plat::replaceFile(project_ + name, std::span<const uint8_t>(bytes));
            files_.push_back(project_ + name);
        }
        workFile_ = directory_.path() + "/" + kDocumentationWorkFile;
    }

    // A documentation run's request on a fresh work file.
    bool open(CrossRefRequest& r) {
        r = CrossRefRequest{};
        r.context = &context;
        r.session = &session;
        r.selection = kXrefAllOperands;
        r.count = kCrossRefWholeArea;
        r.workFile = plat::fileOpen(workFile_, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
        return r.workFile >= 0;
    }
    static void close(CrossRefRequest& r) {
        freeCrossRefWindow(r);
        if (r.workFile >= 0) plat::fileClose(r.workFile);
        r.workFile = -1;
    }

    const std::string& projectPath() const { return project_; }
    // The block files read once, plainly: the floor of the collection.
    void plainRead() const { readFilesPlainly(files_); }

    BlockContext context;
    SessionRecord session;

private:
    BenchScreen screen_{80, 25};
    BenchDirectory directory_;
    std::string project_;
    std::string workFile_;
    std::vector<std::string> files_;  // the block files' paths
    char blockName_[kLastBlockNameSize] = {};
    BenchBlockBuffers buffers_;
};

void reportFile(benchmark::State& state, int64_t bytes) {
    state.counters["items"] = static_cast<double>(bytes / kCrossRefItemBytes);
    state.counters["work_file_bytes"] = static_cast<double>(bytes);
    state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}

void Collect(benchmark::State& state) {
    XrefProject project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int64_t bytes = 0;
    for (auto _ : state) {
        CrossRefRequest r;
        state.PauseTiming();
        const bool opened = project.open(r);
        state.ResumeTiming();
        if (!opened || !collectCrossReferences(r)) {
            state.SkipWithError("the uses were not collected");
            break;
        }
        state.PauseTiming();
        bytes = plat::fileSize(r.workFile);
        XrefProject::close(r);
        state.ResumeTiming();
    }
    reportFile(state, bytes);
}

// The work file as the collection leaves it, before it is sorted; empty
// after an error.
std::vector<uint8_t> collectedItems(XrefProject& project, benchmark::State& state) {
    CrossRefRequest collected;
    if (!project.open(collected) || !collectCrossReferences(collected)) {
        XrefProject::close(collected);
        state.SkipWithError("the uses were not collected");
        return {};
    }
    const int64_t bytes = plat::fileSize(collected.workFile);
    std::vector<uint8_t> unsorted(static_cast<size_t>(bytes));
    plat::fileSeek(collected.workFile, 0, 0);
    plat::readExactly(collected.workFile, unsorted.data(), unsorted.size());
    XrefProject::close(collected);
    return unsorted;
}

// A fresh work file holding the collected items, with its item window.
bool prepare(XrefProject& project, CrossRefRequest& r, const std::vector<uint8_t>& unsorted) {
    return project.open(r) &&
           plat::fileWrite(r.workFile, unsorted.data(), unsorted.size()) == static_cast<int>(unsorted.size()) &&
           allocCrossRefWindow(r);
}

void Sort(benchmark::State& state) {
    XrefProject project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<uint8_t> unsorted = collectedItems(project, state);
    if (unsorted.empty()) return;
    for (auto _ : state) {
        CrossRefRequest r;
        state.PauseTiming();
        const bool ready = prepare(project, r, unsorted);
        state.ResumeTiming();
        if (!ready || !sortCrossRefFile(r)) {
            state.SkipWithError("the work file was not sorted");
            break;
        }
        state.PauseTiming();
        XrefProject::close(r);
        state.ResumeTiming();
    }
    reportFile(state, static_cast<int64_t>(unsorted.size()));
}

// "3, All operands " printed as the documentation menu prints it: the job
// started, the work file sorted and printed on pages of 80 x 72 without
// page frames into a file of the project, the job ended.
void Print(benchmark::State& state) {
    XrefProject project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<uint8_t> unsorted = collectedItems(project, state);
    if (unsorted.empty()) return;
    // The print channel under the printer pages, as the program has it.
    installUiHooks();
    SessionRecord& session = project.session;
    session.pageWidth = 80;
    session.pageLength = 72;
    session.hardcopyHeader = session.hardcopyFooter = 0;
    g_printOutputKind = 4;
    std::snprintf(g_printDeviceName, kPathSize, "%s", "XREF.PRN");
    const std::string printFile = project.projectPath() + "/XREF.PRN";
    uint64_t printed = 0;
    for (auto _ : state) {
        CrossRefRequest r;
        state.PauseTiming();
        std::remove(printFile.c_str());
        const bool ready = prepare(project, r, unsorted);
        state.ResumeTiming();
        uint16_t handle = kWinPrinterPage;
        if (!ready || startPrintJob(session) != 1 ||
            setwindow(&handle, 0, 0, 0, 0, 0, 80, static_cast<int16_t>(session.pageLength - 1)) != 1) {
            state.SkipWithError("the printout could not be started");
            break;
        }
        const uint16_t result = printCrossReference(handle, r);
        win_close(static_cast<int16_t>(handle));
        closeTemporaryPrompt();
        printEndOfJob();
        openPrintOutput(5, session);
        if (result != 1) {
            state.SkipWithError("the list was not printed");
            break;
        }
        state.PauseTiming();
        printed = std::filesystem::exists(printFile) ? std::filesystem::file_size(printFile) : 0;
        XrefProject::close(r);
        state.ResumeTiming();
    }
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
    g_uiHooks = defaultUiHooks();
    reportFile(state, static_cast<int64_t>(unsorted.size()));
    state.counters["print_bytes"] = static_cast<double>(printed);
}

// The list on the screen up to its first window: the work file sorted, the
// first window read and its page drawn, then left with Esc.  A list that
// does not fit the window with its margin ends with message 379 instead
// ("shown" 0).
void Display(benchmark::State& state) {
    XrefProject project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<uint8_t> unsorted = collectedItems(project, state);
    if (unsorted.empty()) return;
    bool shown = false;
    for (auto _ : state) {
        CrossRefRequest r;
        state.PauseTiming();
        const bool ready = prepare(project, r, unsorted);
        uint16_t handle = kWinOnTop;
        const bool opened = setwindow(&handle, 7, 0, 7, 0, 1, 80, 23) == 1;
        clearMessageLines();
        pushKey(kKeyEsc);
        state.ResumeTiming();
        if (!ready || !opened) {
            state.SkipWithError("the list could not be opened");
            break;
        }
        shown = displayCrossReference(handle, r) == 1;
        state.PauseTiming();
        win_close(static_cast<int16_t>(handle));
        // A list that was not shown left its key.
        while (pollKey() != 0) {
        }
        XrefProject::close(r);
        state.ResumeTiming();
    }
    reportFile(state, static_cast<int64_t>(unsorted.size()));
    state.counters["shown"] = shown ? 1 : 0;
}

// The whole list's work before it is printed or shown, against a plain
// read of the block files in the same run: the uses collected into a fresh
// work file and the file sorted through the item window.  As in Collect
// and Sort, opening the work file is not counted: "floor_ms" is the plain
// read's CPU time, "x_floor" the collection's and the sort's together over
// it.
void CollectAndSort(benchmark::State& state) {
    XrefProject project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const double floorTime = benchrun::floorSeconds([&] { project.plainRead(); });
    double spent = 0;
    for (auto _ : state) {
        CrossRefRequest r;
        state.PauseTiming();
        const bool opened = project.open(r);
        state.ResumeTiming();
        const double start = benchrun::threadCpuSeconds();
        const bool done = opened && collectCrossReferences(r) && allocCrossRefWindow(r) && sortCrossRefFile(r);
        spent += benchrun::threadCpuSeconds() - start;
        state.PauseTiming();
        XrefProject::close(r);
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the list was not collected and sorted");
            return;
        }
    }
    state.counters["floor_ms"] = floorTime * 1e3;
    state.counters["x_floor"] = floorTime > 0 ? spent / static_cast<double>(state.iterations()) / floorTime : 0;
}

// 255 blocks of 521 units, and every code block number with blocks of 40.
BENCHMARK(Collect)->Args({255, kBlockUnits})->Args({1024, 40})->Args({16, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(CollectAndSort)
    ->Args({255, kBlockUnits})
    ->Args({16, 40})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
BENCHMARK(Sort)->Args({255, kBlockUnits})->Args({1024, 40})->Args({16, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(Print)->Args({255, kBlockUnits})->Args({1024, 40})->Args({16, 40})->Unit(benchmark::kMillisecond);
// The display takes what fits its window: the two projects end with 379;
// 15 blocks of 521 units fit and show their first page.
BENCHMARK(Display)->Args({255, kBlockUnits})->Args({1024, 40})->Args({15, kBlockUnits})->Args({16, 40})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
