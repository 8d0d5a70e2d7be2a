/*
 * Sets up the global state that the configurator and the linker work on, and clears it after each
 * test. The fixtures build on one another: project and catalogues first, then the bound work area,
 * then the page window, with teardown in the opposite order. A page test calls prepare to bring a
 * DB002 into the work area.
 */
#include "configfixture.h"

#include <algorithm>
#include <iterator>

#include "catalogues.h"
#include "ctrlcfg/configpage.h"
#include "link/link.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace testing_support {

ConfigDb modularConfigDb() {
    ConfigDb db;
    db.controllerType = kTypeModularShutdown;
    db.optionBits = 0xFFFE;  // the selective-shutdown DB in use, no fieldbus
    db.parameterBytes[0] = 20;
    db.identPairs[0] = kModuleTestPulse8;
    db.identPairs[1] = kModuleDi16Alarm;
    db.identPairs[2] = kModuleDi32Pulsed;
    db.identPairs[3] = kModuleAio;
    return db;
}

ConfigDb compactConfigDb() {
    ConfigDb db;
    db.controllerType = kTypeCompact;
    // An option is on when its bit is 0: bit 0 is the selective shutdown, bit 1 the fieldbus, so
    // 0xFFFF has neither.
    db.optionBits = 0xFFFF;
    db.identPairs[0] = kModuleCompactBase;
    db.identPairs[1] = kModuleCompactExt;
    return db;
}

void ConfigFixture::SetUp() {
    BlockFileFixture::SetUp();
    writeShippedCatalogues(dir.path());
    g_configProject = &session();
}

void ConfigFixture::TearDown() {
    g_configProject = nullptr;
    BlockFileFixture::TearDown();
}

void ConfigFixture::writeDb002(const ConfigDb& db) const { writeProjectFile(kConfigDbFileName, configDbFile(db)); }

// The message window is replaced and the key queued before linkProject runs, so that both are
// waiting when it asks. The report is read back from BINDER.PRO before the link globals are
// cleared.
std::vector<ReportLine> ConfigFixture::linkAsItStands() {
    const BusStandIns standIns = g_busStandIns;
    g_busStandIns.showMessageWindow = [](uint16_t, uint16_t, uint16_t, uint16_t, const char*) -> uint16_t {
        return kAnswerYes;
    };
    // F9 leaves the report window.
    feedKeys({keyEvent(0, 67)});
    CommandWords link;
    link.word[0] = 100;
    linkProject(frame.startBlock.editorTables, context(), session(), link);
    std::vector<ReportLine> lines = linkReportLines(readProjectFile("BINDER.PRO"));
    g_busStandIns = standIns;
    g_linkStamp[0] = g_linkStamp[1] = 0;
    for (uint8_t& b : g_linkCrc) b = 0;
    setLinkedProgramState(0);
    return lines;
}

void ConfigPageFixture::SetUp() {
    ConfigFixture::SetUp();
    // Needs the indexes that ConfigFixture::SetUp wrote; a failed ASSERT leaves this method at
    // once and the steps below do not run.
    ASSERT_EQ(loadConfigCatalogues(area_), 1);
    bind_ = std::make_unique<BoundConfigWorkArea>(area_);
    g_configFlags = 0;
    g_configPageMode = 0;
    // Goes into setwindow as kWinOnTop; the calls after it use the same variable as the window's
    // handle.
    pageWindow_ = kWinOnTop;
    ASSERT_NE(setwindow(&pageWindow_, g_colorEditorPassive, 2, g_colorEditorActive, 0, 0, 80, 23), 0);
    win_show(static_cast<int16_t>(pageWindow_));
    g_configWindow = pageWindow_;
    // The page engine's state as a session starts it: nothing loaded, no
    // field, no grid, no mark, no cursor of a page.
    releasePageStorage();
    for (int f = 0; f < kFormFieldCount; ++f) g_formFields[f] = FormField{0, 0, 0, kFieldUnused};
    std::fill(std::begin(g_gridOrigins), std::end(g_gridOrigins), kNoGridOrigin);
    std::fill(std::begin(g_pageCursors), std::end(g_pageCursors), 0);
    g_fieldAttribute = kAttrWindow;
    g_markLocation = 0;
    g_configSlot = 0;
    g_configMaskBase = 0;
    g_xwChannelCursor = 0;
    g_xwChannelBits = 0;
    g_currentSignalGroup = 0xFFFF;
}

void ConfigPageFixture::TearDown() {
    win_close(static_cast<int16_t>(pageWindow_));
    g_configWindow = 0;
    releasePageStorage();
    bind_.reset();
    ConfigFixture::TearDown();
}

uint16_t ConfigPageFixture::prepare(const ConfigDb& db) {
    writeDb002(db);
    ControllerParameters params;
    const uint16_t type = db.controllerType;
    // The parameters depend on the type alone, not on the DB002 just written. A failure here is
    // recorded, but the method still goes on to prepareConfigData.
    EXPECT_EQ(readConfigSection(23, &params, &type, sizeof params), 0);
    area_.params = params;
    return prepareConfigData(0x187F);
}

}  // namespace testing_support
