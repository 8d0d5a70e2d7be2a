// The configuration check on a full modular configuration (test pulse,
// alarm, pulsed input and XW modules in four slots, the tables as the
// pages store them, every XW channel with its overwrite value) read from
// the project's DB002 with the shipped catalogues and message texts: once
// without a fault (the check alone, as every leaving runs it) and once
// with a fault in every signal group, the list built, shown and left with
// Esc.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "benchsupport.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "tools/configdb/configdb.h"

namespace {

namespace fs = std::filesystem;

struct CheckSession {
    BenchDirectory dir;
    BenchScreen screen{80, 25};
    SessionRecord session{};
    char blockName[16] = {};
    ConfigWorkArea area;
    uint16_t journal[kUndoJournalWords] = {};
    uint16_t window = kWinOnTop;
    bool ready = false;

    CheckSession() {
        const std::string project = dir.openFailSafeProject(session, blockName);
        for (const char* name : {"JEMKX.TXT", "JEBKF.TXT", "JEBKS.TXT", "JEVKF.TXT"})
            fs::copy_file(fs::path(ZLKVG_SOURCE_DIR) / "data" / name, fs::path(dir.path()) / name);
        abhilfe(0x1002);
        abhilfe(0x4048);
        abhilfe(0x32C0);
        openMessageFiles();
        configdb::ConfigDb db;
        db.controllerType = 10;
        db.optionBits = 0xFFFE;
        db.parameterBytes[0] = 20;
        db.identPairs[0] = {0x8001, 0x0008};
        db.identPairs[1] = {0x0111, 0x0001};
        db.identPairs[2] = {0x0120, 0x0001};
        db.identPairs[3] = {0x0410, 0x0001};
        const std::string bytes = configdb::configDbFile(db);
        plat::replaceFile(project + "/DB002.BIN",
                          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        g_configProject = &session;
        if (loadConfigCatalogues(area) != 1) return;
        const uint16_t type = 10;
        readConfigSection(23, &area.params, &type, sizeof area.params);
        bindConfigWorkArea(area);
        prepareConfigData(0x187F);
        prepareConfigData(0x400);
        // Every XW channel given its overwrite value.
        for (int w = 405; w < 789; ++w) area.ioTableB[w] = 0;
        setwindow(&window, g_colorEditorPassive, 2, g_colorEditorActive, 0, 0, 80, 23);
        win_show(static_cast<int16_t>(window));
        g_configWindow = window;
        g_undoJournal = journal;
        ready = true;
    }
    ~CheckSession() {
        g_undoJournal = nullptr;
        win_close(static_cast<int16_t>(window));
        g_configWindow = 0;
        if (ready) releaseConfigWorkArea();
        closeMessageFiles();
        g_configProject = nullptr;
    }
    void setShutdownByte(int k, uint8_t value) {
        uint16_t& w = area.ioTableB[k / 2];
        w = k % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | value) : static_cast<uint16_t>((w & 0x00FF) | value << 8);
    }
    void trimLogs() {
        if (screen.console().rectWrites().size() >= 4096) screen.console().clearLogs();
    }
};

void CheckFaultlessConfiguration(benchmark::State& state) {
    CheckSession s;
    if (!s.ready || checkConfiguration() != 0 || g_checkListWords != kCheckListFirstEntry) {
        state.SkipWithError("the configuration was not read, or the check found faults");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(checkConfiguration());
        s.trimLogs();
    }
}
BENCHMARK(CheckFaultlessConfiguration)->Unit(benchmark::kMicrosecond);

void CheckAndListFaults(benchmark::State& state) {
    CheckSession s;
    if (!s.ready) {
        state.SkipWithError("the configuration was not read");
        return;
    }
    // Every group given a reaction that is not allowed, in turn with one no
    // controller knows.
    for (int g = 0; g < 32; ++g) s.setShutdownByte(10 + g, g % 2 == 0 ? 7 : 20);
    for (auto _ : state) {
        s.screen.console().scriptKey(27);
        benchmark::DoNotOptimize(checkConfiguration());
        if (g_checkListWords == kCheckListFirstEntry) {
            state.SkipWithError("the check found nothing");
            break;
        }
        s.trimLogs();
    }
}
BENCHMARK(CheckAndListFaults)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
