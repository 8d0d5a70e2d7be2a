// A configurator session for the benchmarks: a fail-safe project whose
// DB002 holds a modular configuration (test pulse, alarm, pulsed input and
// XW modules in four slots), read with the shipped catalogues and message
// texts, the page window open.  `ready` says whether the work area was
// bound; the destructor releases what the constructor took.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "benchsupport.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "tools/configdb/configdb.h"

struct ModularConfigSession {
    BenchDirectory dir;
    BenchScreen screen{80, 25};
    SessionRecord session{};
    char blockName[16] = {};
    ConfigWorkArea area;
    uint16_t window = kWinOnTop;
    bool ready = false;

    ModularConfigSession() {
        namespace fs = std::filesystem;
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
    ~ModularConfigSession() {
        win_close(static_cast<int16_t>(window));
        g_configWindow = 0;
        if (ready) releaseConfigWorkArea();
        closeMessageFiles();
        g_configProject = nullptr;
    }
    ModularConfigSession(const ModularConfigSession&) = delete;
    ModularConfigSession& operator=(const ModularConfigSession&) = delete;
    void trimLogs() {
        if (screen.console().rectWrites().size() >= 4096) screen.console().clearLogs();
    }
};
