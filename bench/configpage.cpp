// The configurator's page engine: each shipped page drawn from its page
// description into the page window, on a modular configuration (test pulse,
// alarm, pulsed input and XW modules) read from the project's DB002 with the
// shipped catalogues and message texts.  Once with every text area loaded
// (a redraw, as a page loop does after each key) and once with the areas
// emptied first (the first drawing of a page).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>

#include "benchsupport.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "tools/configdb/configdb.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kPages[] = {kPageBasicData, kPageHardware, kPageTestPulses, kPageAlarms,
                               kPageXw,        kPageSignalGroups, kPageOutputPairs,
                               2 /* basic data info */, 12 /* alarm info */, 7 /* alignment info */};

struct PageSession {
    BenchDirectory dir;
    BenchScreen screen{80, 25};
    SessionRecord session{};
    char blockName[16] = {};
    ConfigWorkArea area;
    uint16_t window = kWinOnTop;
    bool ready = false;

    PageSession() {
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
        setwindow(&window, g_colorEditorPassive, 2, g_colorEditorActive, 0, 0, 80, 23);
        win_show(static_cast<int16_t>(window));
        g_configWindow = window;
        ready = true;
    }
    ~PageSession() {
        win_close(static_cast<int16_t>(window));
        g_configWindow = 0;
        if (ready) releaseConfigWorkArea();
        releasePageStorage();
        closeMessageFiles();
        g_configProject = nullptr;
    }
    void trimLogs() {
        if (screen.console().rectWrites().size() >= 4096) screen.console().clearLogs();
    }
};

void RedrawShippedPages(benchmark::State& state) {
    PageSession s;
    if (!s.ready) {
        state.SkipWithError("the configuration was not read");
        return;
    }
    for (auto _ : state) {
        for (const uint16_t page : kPages) showConfigPage(page);
        s.trimLogs();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kPages)));
}
BENCHMARK(RedrawShippedPages)->Unit(benchmark::kMicrosecond);

void DrawShippedPagesFirstTime(benchmark::State& state) {
    PageSession s;
    if (!s.ready) {
        state.SkipWithError("the configuration was not read");
        return;
    }
    for (auto _ : state) {
        releasePageStorage();
        for (const uint16_t page : kPages) showConfigPage(page);
        s.trimLogs();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kPages)));
}
BENCHMARK(DrawShippedPagesFirstTime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
