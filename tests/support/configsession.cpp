#include "configsession.h"

#include "catalogues.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ui/ui.h"

namespace testing_support {

void ConfigSessionFixture::SetUp() {
    ConfigPageFixture::SetUp();
    g_undoJournal = journal_;
    emptyUndoJournal();
    g_configResult = 0;
    g_pageHelpNumber = 0;
    uint16_t handle = kWinOnTop;
    ASSERT_NE(setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                        static_cast<int16_t>(g_screenRows - 1), g_screenColumns, 1),
              0);
    g_softKeyWindow = handle;
    win_show(static_cast<int16_t>(handle));
}

void ConfigSessionFixture::TearDown() {
    win_close(static_cast<int16_t>(g_softKeyWindow));
    g_undoJournal = nullptr;
    g_undoCount = 0;
    g_configResult = 0;
    g_pageHelpNumber = 0;
    ConfigPageFixture::TearDown();
}

void ConfigSessionFixture::defineField(uint16_t f, uint16_t kind, uint16_t word, uint16_t check, uint16_t column,
                                       uint16_t row) {
    FormField& field = g_formFields[f];
    field.kind = kind;
    field.parameter = word;
    field.column = column;
    field.row = row;
    field.checkIndex = check;
    field.value = area_.basicDataValues[word & 31];
}

void ConfigProjectFixture::TearDown() {
    clearControllerParameterArea();
    ConfigFixture::TearDown();
}

void ConfigProjectFixture::prepareProject(uint16_t type, uint16_t optionBits, uint8_t busDb, uint8_t shutdownDb) {
    ConfigDb db;
    db.optionBits = optionBits;
    db.parameterBytes[0] = shutdownDb;
    db.parameterBytes[1] = busDb;
    db.controllerType = type;
    db.identPairs[0] = kModuleDi16;
    writeDb002(db);
    g_controllerParams = shippedTypeParameters(dir.path(), type);
    g_controllerParams.optionBits = optionBits;
    g_controllerParams.shutdownDb = shutdownDb;
    g_controllerParams.busDb = busDb;
    g_controllerParams.configFormat = db.configFormat;
}

}  // namespace testing_support

// ---------------------------------------------------------------------------
// Output pairs and signal groups
// ---------------------------------------------------------------------------

namespace testing_support {

ConfigDb outputModulesConfigDb() {
    ConfigDb db;
    db.controllerType = kTypeModularShutdown;
    db.optionBits = 0xFFFE;
    db.parameterBytes[0] = kOutputModulesShutdownDb;
    db.identPairs[0] = kModuleTestPulse8;
    db.identPairs[1] = kModuleDo16;
    db.identPairs[2] = kModuleDo16Relay;
    db.identPairs[3] = kModuleDo8;
    db.identPairs[4] = kModuleDi16;
    return db;
}

void OutputModulesFixture::TearDown() {
    g_configSession = {};
    g_configPageMode = 0;
    g_outputPairSelection = 0;
    ConfigSessionFixture::TearDown();
}

void OutputModulesFixture::load(const SelectiveShutdownDb& shutdown) {
    SelectiveShutdownDb db = shutdown;
    db.number = kOutputModulesShutdownDb;
    writeProjectFile(dbFileName(kOutputModulesShutdownDb), selectiveShutdownDbFile(db));
    g_configSession = {};
    g_configSession.prepResult = prepare(outputModulesConfigDb());
    g_configFlags = 0;
    g_configSlot = 0;
    g_configPageMode = 0;
    g_outputPairSelection = 0;
    emptyUndoJournal();
}

void OutputModulesFixture::store() { prepareConfigData(0x400); }

uint8_t OutputModulesFixture::shutdownByte(int k) const {
    const uint16_t word = area_.ioTableB[k / 2];
    return static_cast<uint8_t>(k % 2 == 0 ? word & 0xFF : word >> 8);
}

}  // namespace testing_support
