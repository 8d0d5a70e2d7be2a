// prepareConfigData on fixture projects and the shipped catalogues: DB002
// and the selective-shutdown DB read into the image, the slot modules, the
// fitting controller type, the hidden modules, the preset comparison, the
// position checks and the kind from the pages; and its small tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "catalogues.h"
#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "shell/filewords.h"

namespace {

using testing_support::ConfigDb;
using testing_support::kFs;
using testing_support::ProgramKind;
using testing_support::SelectiveShutdownDb;

// The function-local static compiles the catalogue on the first call only. Later tests get a
// reference to the same bytes, which stays valid until the program ends.
const std::string& shippedModules() {
    static const std::string bytes = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    return bytes;
}
const std::string& shippedTypes() {
    static const std::string bytes = testing_support::compiledShippedCatalogue("JEVKF.TXT");
    return bytes;
}

// Identification pairs of shipped modules.
constexpr std::array<uint16_t, 2> kDi16 = {0x0110, 0x0001};  // module 1
constexpr std::array<uint16_t, 2> kDo16 = {0x0210, 0x0001};  // module 6
constexpr std::array<uint16_t, 2> kPio = {0x0510, 0x0001};   // module 13
constexpr std::array<uint16_t, 2> kTp8 = {0x8001, 0x0008};   // module 4

// Fixture that gives each test its own work area with both shipped catalogues. Configuration
// functions take no project argument, so the session, the flags and the bound area reach them
// through globals that SetUp sets and TearDown undoes.
class ConfigImage : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an empty
        // catalogue; TearDown still runs.
        ASSERT_FALSE(shippedModules().empty());
        ASSERT_FALSE(shippedTypes().empty());
        area_.moduleCatalogue.assign(shippedModules().begin(), shippedModules().end());
        area_.typeCatalogue.assign(shippedTypes().begin(), shippedTypes().end());
        area_.params.controllerType = 10;
        // Bit 0 is inverted: 0xFFFF means selective shutdown off, and the cases that turn it on
        // use 0xFFFE.
        area_.params.optionBits = 0xFFFF;
        area_.params.shutdownDb = 20;
        g_configProject = &session();
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
        g_configFlags = 0;
    }
    void TearDown() override {
        // The binding refers to area_, so it is dropped while area_ and the session still exist.
        // If SetUp stopped early, bind_ is empty and reset does nothing.
        bind_.reset();
        g_configProject = nullptr;
        plat::enableCallTrace(false);
        BlockFileFixture::TearDown();
    }
    void writeDb002(const ConfigDb& db) { writeProjectFile("DB002.BIN", testing_support::configDbFile(db)); }
    uint16_t page(int word) const { return area_.pageState.word[word]; }
    // Writable access, used to put in the page state that earlier pages would have left before
    // prepareConfigData works on it.
    uint16_t& pageWord(int word) { return area_.pageState.word[word]; }

    ProgramKind kind_{kFs};
    ConfigWorkArea area_;
    std::unique_ptr<BoundConfigWorkArea> bind_;
};

TEST_F(ConfigImage, CataloguesLoadIntoTheArea) {
    testing_support::writeShippedCatalogues(dir.path());
    ConfigWorkArea* loaded = newConfigWorkArea();
    ASSERT_EQ(loadConfigCatalogues(*loaded), 1);
    // Only the length of the compiled catalogue is compared, so bytes that may follow it in the
    // loaded buffer play no part.
    EXPECT_EQ(std::string(loaded->moduleCatalogue.begin(), loaded->moduleCatalogue.begin() + shippedModules().size()),
              shippedModules());
    EXPECT_EQ(std::string(loaded->typeCatalogue.begin(), loaded->typeCatalogue.begin() + shippedTypes().size()),
              shippedTypes());
    deleteConfigWorkArea(loaded);
}

TEST_F(ConfigImage, NoDb002GivesTheDefaults) {
    // None of the values expected below is 0x1234, so each table check proves that the defaults
    // really wrote that word.
    std::fill(std::begin(area_.ioPointTable), std::end(area_.ioPointTable), 0x1234);
    const uint16_t result = prepareConfigData(0x187F);
    EXPECT_NE(result & 0x100, 0);
    EXPECT_NE(g_configFlags & kFlagDb002Defaults, 0);
    EXPECT_EQ(area_.ioPointTable[0], 50);
    EXPECT_EQ(area_.ioPointTable[5], 5);
    EXPECT_EQ(area_.ioPointTable[18], 0xFFFF);
    EXPECT_EQ(area_.ioPointTable[551], 0);
    EXPECT_EQ(area_.ioPointTable[887], 0);
    EXPECT_EQ(page(pagestate::kDbFormatUnits), 0);
}

// The work area starts with shutdownDb 20, which names neither file, so the search decides and DB
// 12 comes before DB 13. The second call starts from 13 and must keep it.
TEST_F(ConfigImage, TheFirstConfigurationDbFoundIsTakenAndWrittenBack) {
    ConfigDb db;
    db.controllerType = 10;
    db.optionBits = 0xFFFE;
    // One module that type 10 allows is needed for a result of 0; a configuration without any
    // module returns 0x80.
    db.identPairs[0] = kDi16;
    writeDb002(db);
    SelectiveShutdownDb first;
    first.number = 12;
    first.setWords = {{5, 0x0302}};
    SelectiveShutdownDb second;
    second.number = 13;
    writeProjectFile("DB012.BIN", testing_support::selectiveShutdownDbFile(first));
    writeProjectFile("DB013.BIN", testing_support::selectiveShutdownDbFile(second));
    EXPECT_EQ(prepareConfigData(0x1000), 0);
    EXPECT_EQ(area_.params.shutdownDb, 12);
    EXPECT_EQ(area_.ioTableB[5], 0x0302);
    EXPECT_EQ(g_configFlags & (kFlagDb002Defaults | kFlagNoShutdownDb), 0);
    // The length word counts units: 9 for the header, 872 / 4 = 218 format units and 872 * 2 / 4 =
    // 436 data units, together 663.
    EXPECT_EQ(page(pagestate::kDb002Header + 9), 663);
    EXPECT_EQ(page(pagestate::kShutdownHeader + 3), 12);
    EXPECT_EQ(page(pagestate::kDbFormatUnits), 218);
    // shutdownDb naming one of them: that one.
    area_.params.shutdownDb = 13;
    EXPECT_EQ(prepareConfigData(0x1000), 0);
    EXPECT_EQ(area_.params.shutdownDb, 13);
    // DB 13 sets no words, so its word 5 is 0xFFFF. This also shows that the 0x0302 from the first
    // call was overwritten.
    EXPECT_EQ(area_.ioTableB[5], 0xFFFF);
}

TEST_F(ConfigImage, NoConfigurationDbLeavesTheSecondTable) {
    ConfigDb db;
    db.controllerType = 10;
    db.identPairs[0] = kDi16;
    writeDb002(db);
    area_.ioTableB[0] = 0x4242;
    // The missing selective-shutdown DB shows only in g_configFlags; the return value stays 0.
    EXPECT_EQ(prepareConfigData(0x1000), 0);
    EXPECT_NE(g_configFlags & kFlagNoShutdownDb, 0);
    EXPECT_EQ(area_.ioTableB[0], 0x4242);
}

TEST_F(ConfigImage, TheControllerTypeThatFitsBest) {
    struct Case {
        const char* what;
        uint16_t type;
        uint16_t optionBits;
        std::vector<std::array<uint16_t, 2>> modules;
        uint16_t expectedType;
        // 0 when the chosen type fits the modules, 0x100 when even the chosen type has a mismatch.
        uint16_t result;
    };
    const Case cases[] = {
        {"the named type", 10, 0xFFFF, {kDi16, kDo16}, 10, 0},
        {"an unknown type: the first that fits", 99, 0xFFFF, {kDi16, kDo16}, 10, 0},
        {"an unknown type: the only type with the module", 99, 0xFFFF, {kPio}, 20, 0},
        // Selective shutdown on: type 20 lacks it (0x40); types 10 and 11
        // each lack the module: the earlier of the equal counts, and a
        // mismatch.
        {"selective shutdown counts 0x40", 99, 0xFFFE, {kPio}, 10, 0x100},
        {"a named type that does not fit", 11, 0xFFFF, {kPio}, 11, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDb db;
        db.controllerType = c.type;
        db.optionBits = c.optionBits;
        for (size_t s = 0; s < c.modules.size(); ++s) db.identPairs[s] = c.modules[s];
        writeDb002(db);
        // The flags are global and outlast a call, so each case starts from zero.
        g_configFlags = 0;
        EXPECT_EQ(prepareConfigData(0x1000), c.result);
        // The choice is written back to the parameters. For type 99 with DI 16 and DO 16 the call
        // returns 0, yet the type has changed to 10, so the return value alone does not reveal the
        // replacement.
        EXPECT_EQ(area_.params.controllerType, c.expectedType);
    }
}

TEST_F(ConfigImage, SlotWordsAndIdentificationPairs) {
    struct Case {
        const char* what;
        uint16_t words;
        // Slots not listed in a case are zero-filled, and the pair {0, 0} stands for an empty
        // slot.
        std::array<std::array<uint16_t, 2>, 9> pairs;
        std::array<uint16_t, 9> slotList;
        std::array<uint16_t, 9> expected;  // page-state words 50-58
        // 0x80 reports that no slot holds a module, 0x100 that a pair was not found in the
        // catalogue.
        uint16_t result;
    };
    const Case cases[] = {
        {"pairs", 872, {{kDi16, {0, 0}, kDo16}}, {}, {1, 0, 6}, 0},
        {"an unknown pair leaves its slot empty", 872, {{kDi16, {0x0999, 0x0001}}}, {}, {1, 0}, 0x100},
        {"no module at all", 872, {}, {}, {}, 0x80},
        {"the slot list wins over the pairs", 888, {{kDi16}}, {6, 0, 1}, {6, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDb db;
        db.words = c.words;
        // The format must agree with the length: 0x20 goes with 872 words, 0x30 with the long form
        // of 888 words.
        db.configFormat = c.words == 872 ? 0x20 : 0x30;
        db.controllerType = 10;
        db.identPairs = c.pairs;
        db.slotList = c.slotList;
        writeDb002(db);
        EXPECT_EQ(prepareConfigData(0x1000), c.result);
        // All nine slots are compared, and the work area is not reset between cases, so modules
        // left over from the case before would show up here. In the last case slot 0 has the pair
        // of module 1 but must hold 6 from the list.
        for (int s = 0; s < 9; ++s) EXPECT_EQ(page(pagestate::kSlotModules + s), c.expected[s]) << "slot " << s;
    }
}

TEST_F(ConfigImage, ModulesTheTypeDoesNotAllowAreHidden) {
    ConfigDb db;
    db.controllerType = 11;  // modules 1-9 and 14-17
    db.identPairs[0] = kDi16;
    writeDb002(db);
    EXPECT_EQ(prepareConfigData(0x1040) & 0xFF00, 0);
    // The second argument selects the lookup: 1 passes over hidden modules, 2 finds them as well.
    // Equal codes therefore mean that the module is visible.
    EXPECT_EQ(moduleCodeForId(1, 1), moduleCodeForId(1, 2));
    EXPECT_EQ(moduleCodeForId(10, 1), kUnknownModuleCode) << "module 10 is hidden";
    EXPECT_GE(moduleCodeForId(10, 2), kFirstModuleCode);
    EXPECT_EQ(page(pagestate::kModuleCodes + 0), moduleCodeForId(1, 2));
    // Another type shows it again.
    area_.params.controllerType = 10;
    // Without bit 0x1000 DB002 is not read again; reading it would bring back type 11 from the
    // file.
    prepareConfigData(0x4040);
    EXPECT_EQ(moduleCodeForId(10, 1), moduleCodeForId(10, 2));
}

TEST_F(ConfigImage, PresetTypeShowsTheComparisonAndTakesListB) {
    // After the controller type page: type 30 has the presets slot 0
    // module 40, slot 1 module 41 or 42; the pages hold 40 and 6.
    area_.params.controllerType = 30;
    pageWord(pagestate::kModuleCodes + 0) = moduleCodeForId(40, 2);
    pageWord(pagestate::kModuleCodes + 1) = moduleCodeForId(6, 2);
    // The comparison is shown until a key is pressed.
    feedKeys({testing_support::keys::kEsc});
    prepareConfigData(0x4860);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(page(pagestate::kSlotModules + 0), 40);
    // Slot 1 held module 6, which is neither preset. List B supplies 42, the second of the two
    // choices.
    EXPECT_EQ(page(pagestate::kSlotModules + 1), 42);
    // The comparison: the current words, then the presets of list B.
    EXPECT_EQ(getWord(area_.configBuf288 + 2), 6);
    // The buffer holds nine words of current modules followed by nine of list B, so slot 1 of list
    // B is word 9 + 1 = 10, at byte 20.
    EXPECT_EQ(getWord(area_.configBuf288 + 2 * 10), 42);
}

TEST_F(ConfigImage, PositionChecks) {
    // Slot 0 a DI 16 with alarm inputs (module 3), slot 1 a test pulse
    // module (module 4), slot 2 a module the catalogue does not know.
    area_.params.controllerType = 10;
    prepareConfigData(0x4000);
    struct Case {
        const char* what;
        // Bit 0x08 turns on the test for unknown modules: code 3 in slot 2 is reported with mode
        // 0x0F but passes with 0x07 when the pulse position is 0xFF.
        uint16_t mode;
        uint16_t code2;
        // The values fit two positions per slot: 2 / 2 = 1 is the test pulse module, 0 / 2 = 0 is
        // not, and 17 is the last position of nine slots. 0xFF means none.
        uint16_t pulsePosition;
        uint16_t alarmPosition;
        uint16_t result;
    };
    const Case cases[] = {
        {"an unknown module", 0x0F, 3, 2, 0, 6 | 0x12 << 8},
        {"pulse position without pulse outputs", 0x07, 3, 0, 0, 2},
        {"pulse position above 17", 0x07, 3, 18, 0, 2},
        {"pulse position none", 0x07, 3, 0xFF, 0, 0},
        {"alarm position without alarm inputs", 0x07, 0, 2, 3, 1},
        {"alarm position none", 0x07, 0, 2, 0xFF, 0},
        {"all fit", 0x0F, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pageWord(pagestate::kModuleCodes + 0) = moduleCodeForId(3, 2);
        pageWord(pagestate::kModuleCodes + 1) = moduleCodeForId(4, 2);
        pageWord(pagestate::kModuleCodes + 2) = c.code2;
        pageWord(pagestate::kPulsePosition) = c.pulsePosition;
        pageWord(pagestate::kAlarmPosition) = c.alarmPosition;
        EXPECT_EQ(prepareConfigData(c.mode), c.result);
    }
}

TEST_F(ConfigImage, KindFromThePages) {
    struct Case {
        const char* what;
        uint16_t module;
        uint16_t format;
    };
    // Module 13 fits type 20 only: with type 11 named, both matches differ.
    const Case cases[] = {{"fitting", 1, 32}, {"not fitting", 13, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        area_.params.controllerType = 11;
        area_.params.optionBits = 0xFFFF;
        // Each word holds its own index, so a changed word stands out. Word 840 still being 840
        // shows that the reset ends at word 839.
        for (int w = 0; w < kConfigImageWords; ++w) area_.ioPointTable[w] = static_cast<uint16_t>(w);
        // Lookup 2 is needed because module 13 may be hidden for type 11, and lookup 1 would then
        // not return its code.
        pageWord(pagestate::kModuleCodes + 0) = moduleCodeForId(c.module, 2);
        prepareConfigData(0x2000);
        EXPECT_EQ(area_.params.configFormat, c.format);
        EXPECT_EQ(area_.ioPointTable[0], 0);
        EXPECT_EQ(area_.ioPointTable[6], 0xFFFF);
        EXPECT_EQ(area_.ioPointTable[839], 0xFFFF);
        EXPECT_EQ(area_.ioPointTable[840], 840);
    }
}

TEST_F(ConfigImage, SmallTables) {
    struct FormatClass {
        uint16_t format;
        uint16_t expected;
    };
    // The low byte alone does not decide: 0x0030 gives class 3 but 0x0230 gives 1. The top bit and
    // the last digit make no difference in 0x8030 and 0x0021.
    for (const FormatClass& f : std::initializer_list<FormatClass>{
             {0x0000, 1}, {0x0230, 1}, {0x7FF0, 1}, {0x7FFF, 1}, {0x0020, 2}, {0x0021, 2}, {0x0030, 3},
             {0x8030, 3}, {0x0010, 4}, {0x0040, 4}})
        EXPECT_EQ(configFormatClass(f.format), f.expected) << f.format;

    EXPECT_EQ(moduleCodeForId(0, 1), 0);
    EXPECT_EQ(moduleCodeForId(999, 2), kUnknownModuleCode);
    EXPECT_EQ(moduleCodeForId(1, 2), kFirstModuleCode);
    // Modules 41 and 42 share their identification pair, not their number.
    EXPECT_NE(moduleCodeForId(41, 2), moduleCodeForId(42, 2));

    struct Count {
        std::array<uint16_t, 9> codes;
        uint16_t flags;
        // 0x80 for no module at all, unless kFlagFormatBit is set. Otherwise it is a count of
        // doubtful codes: in {8, 3, 0, 0, 1} the codes 3 and 1 count and 8 does not, giving 2.
        uint16_t result;
        // Index of the last slot in use; gaps before it do not matter. It is 0 both for slot 0 and
        // for no module.
        uint16_t last;
    };
    const Count counts[] = {
        {{}, 0, 0x80, 0},
        {{}, kFlagFormatBit, 0, 0},
        {{8, 0, 9}, 0, 0, 2},
        {{8, 3, 0, 0, 1}, 0, 2, 4},
    };
    for (const Count& c : counts) {
        for (int s = 0; s < 9; ++s) pageWord(pagestate::kModuleCodes + s) = c.codes[s];
        g_configFlags = c.flags;
        EXPECT_EQ(countSlotModules(), c.result);
        EXPECT_EQ(page(pagestate::kLastModuleSlot), c.last);
    }
}

}  // namespace
