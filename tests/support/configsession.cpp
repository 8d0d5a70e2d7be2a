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
