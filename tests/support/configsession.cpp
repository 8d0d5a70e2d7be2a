#include "configsession.h"

#include "catalogues.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/ctrlcfg.h"
#include "link/link.h"
#include "shell/sharedstate.h"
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

void ConfigProjectFixture::prepareProject(uint16_t type, uint16_t optionBits, uint8_t busDb, uint8_t shutdownDb,
                                          ModuleIdent slot0) {
    ConfigDb db;
    db.optionBits = optionBits;
    db.parameterBytes[0] = shutdownDb;
    db.parameterBytes[1] = busDb;
    db.controllerType = type;
    db.identPairs[0] = slot0;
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

void OutputModulesFixture::load(const SelectiveShutdownDb& shutdown) { load(outputModulesConfigDb(), shutdown); }

void OutputModulesFixture::load(const ConfigDb& config, const SelectiveShutdownDb& shutdown) {
    SelectiveShutdownDb db = shutdown;
    db.number = kOutputModulesShutdownDb;
    writeProjectFile(dbFileName(kOutputModulesShutdownDb), selectiveShutdownDbFile(db));
    g_configSession = {};
    g_configSession.prepResult = prepare(config);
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

void OutputModulesFixture::writeStoredBlocks(ConfigDb db) {
    for (uint16_t w = 0; w < kConfigDbShortWords; ++w) db.setWords.push_back({w, area_.ioPointTable[w]});
    writeProjectFile(kConfigDbFileName, configDbFile(db));
    SelectiveShutdownDb shutdown;
    shutdown.number = kOutputModulesShutdownDb;
    for (uint16_t w = 0; w < kShutdownDbWords; ++w) shutdown.setWords.push_back({w, area_.ioTableB[w]});
    writeProjectFile(dbFileName(kOutputModulesShutdownDb), selectiveShutdownDbFile(shutdown));
}

std::vector<ReportLine> OutputModulesFixture::linkStoredBlocks() {
    writeStoredBlocks(outputModulesConfigDb());
    writeProjectFile("OB101.BIN", programBlockFile("OB101", {kBlockEndUnit}));
    auto writeOb = [&](int number) {
        const std::string name = "OB" + std::to_string(number);
        writeProjectFile(name + ".BIN", programBlockFile(name, {kBlockEndUnit}));
    };
    for (int g = 1; g < 32; ++g)
        if (shutdownByte(10 + g) < 16) writeOb(200 + g);
    for (int a = 0; a < 32; ++a)
        if (area_.ioPointTable[840 + a] != 0xFFFF) writeOb(140 + a);
    const ControllerParameters kept = g_controllerParams;
    EXPECT_EQ(putControllerParameters(kParamsNoBusConfig, kOutputModulesShutdownDb), 0);
    std::vector<ReportLine> lines = linkAsItStands();
    clearControllerParameterArea();
    g_controllerParams = kept;
    return lines;
}

}  // namespace testing_support

// ---------------------------------------------------------------------------
// Every page table at once
// ---------------------------------------------------------------------------

namespace testing_support {

ConfigDb pageTablesConfigDb() {
    ConfigDb db;
    db.controllerType = kTypeModularShutdown;
    db.optionBits = 0xFFFE;
    // Bytes 14-29 as the parameters of the shipped type hold them, with
    // the shutdown DB: no fieldbus DB, the rest 0.
    db.parameterBytes.fill(0);
    db.parameterBytes[0] = kOutputModulesShutdownDb;
    // Basic data: an input test time of 1 ms.
    db.setWords.push_back({4, 1});
    db.identPairs[0] = kModuleTestPulse8;
    db.identPairs[1] = kModuleDi16Alarm;
    db.identPairs[2] = kModuleDi32Pulsed;
    db.identPairs[3] = kModuleAio;
    db.identPairs[4] = kModuleDo16;
    db.identPairs[5] = kModuleDo8;
    // Test pulses: the highest pulse 3 on position 0.
    db.setWords.push_back({550, 0x0003});
    setPulseMask(db, 4, 0, 0x0005);
    setPulseMask(db, 5, 3, 0x0110);
    // Alarms on position 2: R, A, F.
    setAlarm(db, 0, 2, 1);
    setAlarm(db, 1, 2, 3);
    setAlarm(db, 2, 2, 2);
    // XW of slot 3, in channel order; input 1 is the second word of input 0.
    setXwInput(db, 0, 3, 0, 2, 2, 1, 30);
    setXwInput(db, 1, 3, 2, 1, 1, 4, 7);
    setXwInput(db, 2, 3, 3, 1, 1, 0, 20);
    setXwOutput(db, 0, 3, 0, 1, 1);
    setXwOutput(db, 1, 3, 1, 1, 2);
    return db;
}

SelectiveShutdownDb pageTablesShutdownDb() {
    SelectiveShutdownDb db;
    db.number = kOutputModulesShutdownDb;
    // Word 4 repeats DB002's layout generation (word 19).
    db.setWords.push_back({4, 0x0020});
    // XW overwrite values: inputs from word 405, outputs from word 597, 8
    // per slot; input 0 is a double word.
    db.setWords.insert(db.setWords.end(), {{405 + 24 + 0, 0x1234}, {405 + 24 + 1, 0x5678}, {405 + 24 + 2, 0x0042},
                                           {597 + 24 + 0, 0x0100}});
    // Pairs from word 789.
    const uint16_t pairs[] = {0x0800, 0x0808, 0x0801, 0x0A03, 0x0A00, 0x0A02};
    for (uint16_t k = 0; k < 6; ++k) db.setWords.push_back({static_cast<uint16_t>(789 + k), pairs[k]});
    auto set = [&](uint16_t byte, uint8_t value) { db.setBytes.push_back({byte, value}); };
    // Reactions: group 0 has 0; 1-4 and the unused 6; the rest undefined.
    set(reactionByteOf(0), 0);
    set(reactionByteOf(1), 1);
    set(reactionByteOf(2), 2);
    set(reactionByteOf(3), 0);
    set(reactionByteOf(4), 2);
    set(reactionByteOf(6), 1);
    // Position 0, TP 8: outputs 0-7, of which 0 and 3 feed inputs; points
    // 8-15 lie outside its I/O.
    for (int i = 0; i < 8; ++i) set(groupByteOf(0, i), i == 0 || i == 3 ? 1 : 0xFF);
    for (int i = 8; i < 16; ++i) set(groupByteOf(0, i), 0xFE);
    set(groupByteOf(2, 5), 3);
    set(groupByteOf(4, 0), 1);
    set(groupByteOf(4, 2), 1);
    set(groupByteOf(5, 4), 1);
    set(groupByteOf(5, 8), 1);
    // Position 6, AIO 4/2: its ordinary XW channels packed from the start
    // of each half, outputs 0 and 1 in the lower half, inputs 0, 2 and 3 in
    // the upper (input 1 is a second word); the rest outside its I/O.
    for (int i = 0; i < 16; ++i) set(groupByteOf(6, i), 0xFE);
    set(groupByteOf(6, 0), 0);
    set(groupByteOf(6, 1), 4);
    set(groupByteOf(6, 8), 4);
    set(groupByteOf(6, 9), 0);
    set(groupByteOf(6, 10), 3);
    // Position 8, DO 16 with V 1: bytes 8-15 repeat bytes 0-7.
    for (int half : {0, 8}) {
        set(groupByteOf(8, half + 0), 2);
        set(groupByteOf(8, half + 1), 2);
    }
    // Position 10, DO 8: outputs 0-7.
    set(groupByteOf(10, 0), 3);
    set(groupByteOf(10, 2), 3);
    set(groupByteOf(10, 3), 2);
    for (int i = 8; i < 16; ++i) set(groupByteOf(10, i), 0xFE);
    return db;
}

}  // namespace testing_support
