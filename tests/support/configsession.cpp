#include "configsession.h"

#include "catalogues.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ui/ui.h"

namespace testing_support {

// ---------------------------------------------------------------------------
// The bound records
// ---------------------------------------------------------------------------

struct BoundSessionRecords::Records {
    uint16_t journal[kUndoJournalWords] = {};
    FormField fields[kFormFields] = {};
    PageTextAreas textAreas;
};

BoundSessionRecords::BoundSessionRecords()
    : area_(std::make_unique<ConfigWorkArea>()), records_(std::make_unique<Records>()) {
    bindConfigWorkArea(*area_);
    g_configFlags = 0;
    g_configSlot = g_configPageMode = g_configMaskSel = g_configMaskBase = g_configMask = 0;
    g_configResult = 0;
    g_pageHelpNumber = 0;
    g_undoJournal = records_->journal;
    emptyUndoJournal();
    for (FormField& f : records_->fields) f.row = 0xFF;
    g_formFields = records_->fields;
    bindPageTextAreas(&records_->textAreas);
    uint16_t handle = kWinOnTop;
    EXPECT_NE(setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                        static_cast<int16_t>(g_screenRows - 1), g_screenColumns, 1),
              0);
    g_softKeyWindow = handle;
    win_show(static_cast<int16_t>(handle));
    handle = kWinOnTop;
    EXPECT_NE(setwindow(&handle, g_colorEditorPassive, 2, g_colorEditorActive, 0, 0, 80, 23), 0);
    g_configWindow = handle;
    win_show(static_cast<int16_t>(handle));
}

BoundSessionRecords::~BoundSessionRecords() {
    win_close(static_cast<int16_t>(g_configWindow));
    win_close(static_cast<int16_t>(g_softKeyWindow));
    g_formFields = nullptr;
    bindPageTextAreas(nullptr);
    g_undoJournal = nullptr;
    g_undoCount = 0;
    g_configResult = 0;
    g_pageHelpNumber = 0;
    releaseConfigWorkArea();
}

void BoundSessionRecords::defineField(uint16_t f, uint16_t kind, uint16_t word, uint16_t check, uint16_t column,
                                      uint16_t row) {
    FormField& field = records_->fields[f];
    field.kind = kind;
    field.parameter = word;
    field.column = column;
    field.row = row;
    field.checkIndex = check;
    field.value = area_->basicDataValues[word & 31];
}

// ---------------------------------------------------------------------------
// The project
// ---------------------------------------------------------------------------

void ConfigProjectFixture::SetUp() {
    BlockFileFixture::SetUp();
    writeShippedCatalogues(dir.path());
    words = CommandWords{};
}

void ConfigProjectFixture::TearDown() {
    clearControllerParameterArea();
    g_configProject = nullptr;
    BlockFileFixture::TearDown();
}

void ConfigProjectFixture::prepareProject(uint16_t type, uint16_t optionBits, uint8_t busDb, uint8_t shutdownDb) {
    ConfigDb db;
    db.optionBits = optionBits;
    db.parameterBytes[0] = shutdownDb;
    db.parameterBytes[1] = busDb;
    db.controllerType = type;
    db.configFormat = 0x20;
    db.identPairs[0] = {0x0110, 0x0001};  // DI 16, module 1
    writeProjectFile(kConfigDbFileName, configDbFile(db));
    g_controllerParams = shippedTypeParameters(dir.path(), type);
    g_controllerParams.optionBits = optionBits;
    g_controllerParams.shutdownDb = shutdownDb;
    g_controllerParams.busDb = busDb;
    g_controllerParams.configFormat = 0x20;
}

uint16_t ConfigProjectFixture::runKonfig(uint16_t code, std::vector<plat::InputEvent> keys) {
    words.word[0] = code;
    feedKeys(std::move(keys));
    return konfig(session(), words);
}

}  // namespace testing_support
