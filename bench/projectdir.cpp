// The project directory's scan of a project that holds every possible block
// file: 256 of each of the five types, 1280 in all, as the display scans
// them (all five types, one after the other) with the options that open no
// file, that read each file's marks, and that read names and dates and sort
// by name; each against its floor, the folder read with readdir in the same
// run.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "shell/paths.h"
#include "shell/projectdir.h"
#include "shell/records.h"
#include "ui/runstate.h"

namespace {

constexpr uint16_t kTypeCodes[kDirectoryTypes] = {0x80, 0x40, 0x20, 0x10, 0x08};
constexpr char kTypeLetters[kDirectoryTypes] = {'O', 'F', 'P', 'S', 'D'};

void appendWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

// A fail-safe program block file without statements: the 32-byte file
// header and the 36-byte block header with a name and a time stamp.
std::vector<uint8_t> blockFileBytes(uint16_t typeBit, int number) {
    const std::string text = "04A0    FS                      ";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    char name[16];
    std::snprintf(name, sizeof name, "BLK%05u", static_cast<unsigned>(number * 7919) % 100000u);
    uint16_t words[18] = {0x5A5A, 0xA5A5, 0x94, static_cast<uint16_t>(typeBit << 8 | number)};
    words[6] = static_cast<uint16_t>(2024 << 5 | 6);          // June 2024
    words[7] = static_cast<uint16_t>(15 << 11 | 8 << 6 | 30);  // the 15th, 8:30
    words[9] = 9;                                              // L: the header alone
    for (int k = 0; k < 4; ++k)
        words[10 + k] = static_cast<uint16_t>(name[2 * k] << 8 | name[2 * k + 1]);
    for (uint16_t w : words) appendWord(bytes, w);
    return bytes;
}

// A program directory under /tmp with the project PLANT full of block files.
class FullProject {
public:
    FullProject() {
        const std::string project = directory_.openProject(session);
        project_ = project;
        g_programKind = 2;
        g_headerUnits = 9;
        for (int t = 0; t < kDirectoryTypes; ++t) {
            for (int n = 0; n < kMaxDirectoryBlocks; ++n) {
                char file[16];
                std::snprintf(file, sizeof file, "/%cB%03d.BIN", kTypeLetters[t], n);
                const std::vector<uint8_t> bytes = blockFileBytes(kTypeCodes[t], n);
                plat::replaceFile(project + file, std::span(bytes));
            }
        }
    }
    // The folder's names read plainly.
    void plainReaddir() const {
        DIR* dir = ::opendir(project_.c_str());
        if (dir == nullptr) return;
        size_t names = 0;
        while (::readdir(dir) != nullptr) ++names;
        ::closedir(dir);
        benchmark::DoNotOptimize(names);
    }

    SessionRecord session;

private:
    BenchDirectory directory_;
    std::string project_;
};

void ScanAllTypes(benchmark::State& state) {
    FullProject project;
    const auto options = static_cast<uint16_t>(state.range(0));
    std::vector<DirectoryLine> lines(static_cast<size_t>(kDirectoryTypes) * kDirectoryLinesPerType);
    auto scan = [&] {
        // The display keeps the folder's listing for the scan of all types.
        plat::FolderListingScope listing;
        scanAllBlockFiles(options, project.session, lines.data());
        for (int t = 0; t < kDirectoryTypes; ++t) {
            const DirectoryLine* run = lines.data() + t * kDirectoryLinesPerType;
            if (run[0].number == kDirectoryLineEnd ||
                run[kMaxDirectoryBlocks - 1].number == kDirectoryLineEnd)
                return false;
        }
        benchmark::DoNotOptimize(lines.data());
        return true;
    };
    benchrun::runAgainstFloor(state, scan, [&] { project.plainReaddir(); },
                              "a type's block files were not all found");
    state.SetItemsProcessed(state.iterations() * kDirectoryTypes * kMaxDirectoryBlocks);
}

}  // namespace

// 0: numbers only, no file opened; 0x01: the marks, each file read;
// 0x0F: marks, names and dates, sorted by name.
int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("ScanAllTypes", ScanAllTypes),
                        {0, kDirectoryMarks, kDirectoryOptionBits})
            ->Unit(benchmark::kMillisecond);
    });
}
