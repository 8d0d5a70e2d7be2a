// The allocation list of a full table, 4093 entries each with a long
// text, loaded into the table (with LT.TMP filled and the fail-safe check
// values verified) and saved (the whole file built and replaced).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "platform/files.h"
#include "shell/alloclist.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

// A program directory under /tmp with a project PLANT, and a table in the
// fail-safe program's form that fills all 4093 entries of the marker-word
// section, each with a 40-character long text.
class FullTable {
public:
    // Builds the whole table in memory, writes its long texts to LT.TMP and saves the list once,
    // so that a load finds a file at path() before the first timed pass.
    FullTable() {
        setProgramDirectoryText(directory_.path().c_str());
        directory_.openProject(session);
        session.versionWord = 0x04A0;
        // This is a global and keeps its value after the fixture is gone.
        g_programKind = 2;

        // The context only borrows these arrays. The vectors own the memory and must not be
        // resized while the context is in use.
        context.operandWords = operandWords_.data();
        context.longTextIndex = longTextIndex_.data();
        context.workArea = reinterpret_cast<char(*)[16]>(workArea_.data());
        context.sectionTable = sectionTable_.data();
        context.longTextFile = -1;
        setWorkAreaContent(kWorkAreaTags);

        std::string longTexts;
        for (uint16_t i = 0; i < kMaxAllocationEntries; ++i) {
            // Entry 4092, the last, gets 32736, which still fits the 16-bit word.
            operandWords_[i] = static_cast<uint16_t>(i * 8);
            longTextIndex_[i] = static_cast<int16_t>(i);
            std::snprintf(context.workArea[i], 16, "TAG%05u", static_cast<unsigned>(i));
            char text[41] = {};
            std::snprintf(text, sizeof text, "Long text of the entry %05u ..........", static_cast<unsigned>(i));
            // The full 41 bytes go in, zeros included, so the record of entry i starts at byte 41
            // * i: entry 100 at 4100.
            longTexts.append(text, sizeof text);
        }
        for (int s = 10; s < kSectionWordsUsed; ++s) sectionTable_[s] = kMaxAllocationEntries;
        context.longTextCount = kMaxAllocationEntries;
        const std::string longTextPath = directory_.path() + "/LT.TMP";
        plat::replaceFile(longTextPath, std::span(reinterpret_cast<const uint8_t*>(longTexts.data()),
                                                  longTexts.size()));
        context.longTextFile = plat::fileOpen(longTextPath, plat::kOpenReadWrite);
        markAllocationTableModified();
        saveAllocationList(path(), context, session);
    }
    // The body runs before the members are destroyed, so LT.TMP is closed before directory_
    // removes the directory.
    ~FullTable() {
        if (context.longTextFile >= 0) plat::fileClose(context.longTextFile);
    }
    // The pointer goes into listPath_ and holds until the next call or the end of the table; a
    // local string would leave it dangling.
    const char* path() const {
        listPath_ = directory_.path() + "/PLANT/PLANT.ZWL";
        return listPath_.c_str();
    }

    BlockContext context;
    SessionRecord session;

private:
    BenchDirectory directory_;
    mutable std::string listPath_;
    std::vector<uint16_t> operandWords_ = std::vector<uint16_t>(kAllocationSlots);
    // Slots that the constructor does not fill keep -1.
    std::vector<int16_t> longTextIndex_ = std::vector<int16_t>(kAllocationSlots, -1);
    std::vector<char> workArea_ = std::vector<char>(kWorkAreaBytes);
    std::vector<uint16_t> sectionTable_ = std::vector<uint16_t>(kSectionTableWords);
};

void LoadFullList(benchmark::State& state) {
    // Built once outside the loop, so the setup is not timed.
    FullTable table;
    for (auto _ : state) {
        if (loadAllocationList(table.path(), table.context, table.session) != 1 ||
            table.context.sectionTable[20] != kMaxAllocationEntries) {
            state.SkipWithError("the list did not load");
            break;
        }
    }
}
BENCHMARK(LoadFullList)->Unit(benchmark::kMillisecond);

void SaveFullList(benchmark::State& state) {
    FullTable table;
    for (auto _ : state) {
        // The first save was done by the constructor, so the table is marked again before every
        // pass. The marking is part of the measured time.
        markAllocationTableModified();
        if (saveAllocationList(table.path(), table.context, table.session) != 1) {
            state.SkipWithError("the list was not saved");
            break;
        }
    }
}
BENCHMARK(SaveFullList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
