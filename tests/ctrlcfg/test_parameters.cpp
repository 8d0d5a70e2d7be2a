// The controller parameters: an older settings record converted (mode 0),
// the values of DB002 (mode 1), the store into the global record (mode 2),
// and a fail-safe project opened with DB002 in both forms, whose settings
// file then stores the same 22 bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "blockfiles.h"
#include "catalogues.h"
#include "configdb.h"
#include "ctrlcfg/ctrlcfg.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "testsupport.h"

namespace {

using testing_support::ConfigDb;
using testing_support::kFs;
using testing_support::ProgramKind;
namespace pj = testing_support::project_settings;

// Lays a record out as the settings file stores it: type word, option word, the two DB numbers, 14
// reserved bytes and the format word, 2 + 2 + 1 + 1 + 14 + 2 = 22 bytes, words low byte first.
// typeEntry, typeFlags, typeName and configMarks are not part of it, so a test that cares about
// those has to compare them separately.
std::string bytesOf(const ControllerParameters& p) {
    std::string s;
    testing_support::appendWord(s, p.controllerType);
    testing_support::appendWord(s, p.optionBits);
    s += static_cast<char>(p.shutdownDb);
    s += static_cast<char>(p.busDb);
    s.append(reinterpret_cast<const char*>(p.reserved), sizeof p.reserved);
    testing_support::appendWord(s, p.configFormat);
    return s;
}
// Reserved bytes with none in use. The tests take it both as an expected result and as part of a
// stored record.
const std::string kAllUnused(14, '\xFF');

TEST(ControllerParameters, OlderSettingsRecordsAreConverted) {
    struct Case {
        const char* what;
        uint16_t word0, word1;
        uint16_t type, options;
        uint8_t shutdownDb;
    };
    // 0x0112 has bit 8 set and the low byte 0x12, so DB 18 is taken and bit 0 of the options is
    // cleared, giving 0xFFFE. 0x0015 lacks bit 8: DB 0x15 is still taken, but the options become
    // 0xFFFF. The type comes from the second word, where 0xFFFF gives 0.
    const Case cases[] = {
        {"selective shutdown in DB018", 0x0112, 0x0007, 7, 0xFFFE, 0x12},
        {"0x100 counts as none", 0x0100, 0x0007, 7, 0xFFFF, 10},
        {"0xFFFF counts as none", 0xFFFF, 0xFFFF, 0, 0xFFFF, 10},
        {"all zero", 0x0000, 0x0000, 0, 0xFFFF, 10},
        {"no bit 8: no selective shutdown", 0x0015, 0x0003, 3, 0xFFFF, 0x15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerParameters record;
        // The older layout has its DB word where the type now stands and its type where the
        // options now stand, hence the crossed assignment. shutdownDb and configFormat keep their
        // defaults, because a value in either one stops the conversion.
        record.controllerType = c.word0;
        record.optionBits = c.word1;
        // A leftover that the conversion has to overwrite with 0xFF, while typeEntry on the next
        // line has to survive it.
        record.reserved[4] = 0x44;
        record.typeEntry = 0x99;
        EXPECT_EQ(manageControllerParameters(0, record, nullptr), 0);
        EXPECT_EQ(record.controllerType, c.type);
        EXPECT_EQ(record.optionBits, c.options);
        EXPECT_EQ(record.shutdownDb, c.shutdownDb);
        EXPECT_EQ(record.busDb, 0xFF);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(record.reserved), 14), kAllUnused);
        EXPECT_EQ(record.configFormat, 0x10);
        EXPECT_EQ(record.typeEntry, 0x99);
    }
    // A record with a shutdown DB or a layout generation is left as it is.
    for (const auto& [shutdownDb, format] : {std::pair<uint8_t, uint16_t>{12, 0}, {0, 0x20}}) {
        ControllerParameters record;
        // The same word that the first case above converts, so a conversion run by mistake would
        // change the bytes compared below.
        record.controllerType = 0x0112;
        record.shutdownDb = shutdownDb;
        record.configFormat = format;
        const std::string before = bytesOf(record);
        manageControllerParameters(0, record, nullptr);
        EXPECT_EQ(bytesOf(record), before);
    }
}

TEST(ControllerParameters, TakenFromTheFirstWordsOfTheConfiguration) {
    struct Case {
        const char* what;
        uint16_t options;        // data word 6
        uint8_t byte14, byte15;  // data word 7
        uint16_t format;         // data word 19
        uint8_t shutdownDb, busDb;
    };
    // Bit 0 of the options clear means selective shutdown on, and then a DB number below 10 is
    // raised: 5 becomes 10, while 12 stays. With the bit set, 5 stays 5. Bytes 0x00 and 0x01 read
    // together as the word 0x0100, which is none. A bus DB of 0 becomes 0xFF. Generation 0x0040 is
    // unknown, so its 5 stays although the shutdown is on.
    const Case cases[] = {
        {"selective shutdown on: raised to 10", 0xFFFE, 5, 0x20, 0x0020, 10, 0x20},
        {"selective shutdown off: as stored", 0xFFFF, 5, 0x20, 0x0020, 5, 0x20},
        {"0xFFFF is none, then 10", 0xFFFF, 0xFF, 0xFF, 0x0030, 10, 0xFF},
        {"0x100 is none, then 10", 0xFFFC, 0x00, 0x01, 0x0230, 10, 0x01},
        {"on, 0 becomes 10, the bus DB unused", 0xFFFE, 0, 0, 0x0020, 10, 0xFF},
        {"on, 12 kept", 0xFFFE, 12, 30, 0x0030, 12, 30},
        {"bit 15 of the generation is left out", 0xFFFE, 3, 40, 0x8020, 10, 40},
        {"not yet set", 0xFFFE, 3, 40, 0x7FFF, 10, 40},
        {"not yet set, all bits", 0xFFFE, 3, 40, 0xFFFF, 10, 40},
        {"an unknown generation is not normalised", 0xFFFE, 5, 40, 0x0040, 5, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Data words 0 to 19, each low byte first, so word n lies at bytes 2n and 2n + 1: the
        // options of word 6 at 12 and 13, the format of word 19 at 38 and 39.
        std::array<uint8_t, 40> data{};
        data[12] = static_cast<uint8_t>(c.options & 0xFF);
        data[13] = static_cast<uint8_t>(c.options >> 8);
        data[14] = c.byte14;
        data[15] = c.byte15;
        // Each reserved byte carries its own offset, so a copy shifted by one would show. Byte 20
        // is 0 instead and has to arrive in reserved[4] as 0xFF.
        for (int i = 16; i < 30; ++i) data[static_cast<size_t>(i)] = i == 20 ? 0 : static_cast<uint8_t>(i);
        data[36] = 0x1E;  // the controller type 30
        data[38] = static_cast<uint8_t>(c.format & 0xFF);
        data[39] = static_cast<uint8_t>(c.format >> 8);
        ControllerParameters record;
        // Mode 1 takes over the configuration's values without deriving anything from the type, so
        // this mark must still be there afterwards.
        record.typeFlags = 0x77;
        EXPECT_EQ(manageControllerParameters(1, record, data.data()), 0);
        EXPECT_EQ(record.optionBits, c.options);
        EXPECT_EQ(record.shutdownDb, c.shutdownDb);
        EXPECT_EQ(record.busDb, c.busDb);
        EXPECT_EQ(record.controllerType, 30);
        // The format is kept with all its bits: 0x8020 is judged as generation 0x20 but still read
        // back as 0x8020.
        EXPECT_EQ(record.configFormat, c.format);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(record.reserved[i], i + 16 == 20 ? 0xFF : i + 16) << i;
        EXPECT_EQ(record.typeFlags, 0x77);
    }
}

class StoredParameters : public testing_support::BlockFileFixture {
protected:
    // The catalogues have to be in the directory before a test body runs, as the type's entry,
    // flags and name are looked up in them.
    void SetUp() override {
        BlockFileFixture::SetUp();
        testing_support::writeShippedCatalogues(dir.path());
    }
    ProgramKind kind_{kFs};
};

TEST_F(StoredParameters, StoreCleansTheRunAndDerivesTheType) {
    clearControllerParameterArea();
    // Set in the global record and not in the one being stored, so the check below shows that the
    // store leaves this field alone.
    g_controllerParams.configMarks = 0x0101;
    ControllerParameters record;
    record.controllerType = 11;
    record.optionBits = 0x0001;
    // With bit 0 of the options set there is no selective shutdown, so this 0 is stored as 0xFF
    // and not raised to 10.
    record.shutdownDb = 0;
    record.busDb = 20;
    record.reserved[3] = 7;
    record.configFormat = 0x30;
    // A wrong entry on purpose: the store has to find entry 9 from controller type 11 instead of
    // copying the 3.
    record.typeEntry = 3;
    EXPECT_EQ(manageControllerParameters(2, record, nullptr), 0);
    std::string reserved(14, '\xFF');
    reserved[3] = 7;
    // The lengths are passed explicitly because the literals contain zero bytes, at which a plain
    // C string would end.
    EXPECT_EQ(bytesOf(g_controllerParams),
              std::string("\x0B\x00\x01\x00\xFF\x14", 6) + reserved + std::string("\x30\x00", 2));
    EXPECT_EQ(g_controllerParams.typeEntry, 9);
    EXPECT_EQ(g_controllerParams.typeFlags, 0x025D);
    EXPECT_EQ(g_controllerParams.configMarks, 0x0101);
    EXPECT_STREQ(g_controllerParams.typeName, "ZLK-M300, M300 basic");
    // The global record stored onto itself.
    g_controllerParams.controllerType = 30;
    // Source and target are the same object here, so the store must not clear the target before it
    // has read the source. The new type brings its own name and flags, while bus DB 20 stays.
    EXPECT_EQ(manageControllerParameters(2, g_controllerParams, nullptr), 0);
    EXPECT_STREQ(g_controllerParams.typeName, "ZLK-C100");
    EXPECT_EQ(g_controllerParams.typeFlags, 0x0974);
    EXPECT_EQ(g_controllerParams.busDb, 20);
}

// A fail-safe project opened: the settings file's record first, then DB002
// and the catalogue; the settings file written afterwards stores the 22
// bytes as they were before the record had its field names.
class OpenedProject : public StoredParameters {
protected:
    void SetUp() override {
        StoredParameters::SetUp();
        std::strcpy(session().projectPath, projectFile("").c_str());
        // Cuts the last character of the directory path that projectFile("") returns. That path
        // must not be empty, or the index would wrap.
        session().projectPath[std::strlen(session().projectPath) - 1] = '\0';
    }
    // Puts the 22 stored bytes unchanged into an otherwise ordinary settings file, so that a test
    // can start from any record.
    void writeSettings(const std::string& stored) {
        testing_support::SettingsFile file = testing_support::projectSettingsFile(kFs);
        file.raw(pj::kControllerParams, stored);
        file.write(projectFile(kProjectSettingsFile));
    }
    // Writes the project settings from the global record and cuts the parameter bytes out of the
    // new file, whose data start 32 bytes in. It overwrites the file that writeSettings made.
    std::string storedAfterWrite() {
        g_projectState = 1;
        EXPECT_EQ(writeProjectSettings(session()), 1);
        return testing_support::readFile(projectFile(kProjectSettingsFile))
            .substr(32 + pj::kControllerParams, kStoredParameterBytes);
    }
};

TEST_F(OpenedProject, TakesItsParametersFromTheConfigurationBlock) {
    struct Case {
        const char* what;
        ConfigDb db;
        std::string stored;  // the 22 bytes of the settings file afterwards, by hand
        uint16_t typeEntry, typeFlags;
        const char* name;
    };
    ConfigDb shortForm;
    shortForm.optionBits = 0xFFFE;
    // The first byte, 5, is raised to 10 (0x0A) because the shutdown is on, and 0x20 is the bus
    // DB. Of the reserved bytes that follow, the zeros turn into 0xFF and 0x33 stays in fourth
    // place.
    shortForm.parameterBytes = {5, 0x20, 0, 0, 0, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    shortForm.controllerType = 11;
    shortForm.configFormat = 0x20;
    ConfigDb longForm;
    longForm.words = testing_support::kConfigDbLongWords;
    longForm.optionBits = 0xFFFF;
    // DB 12 stays, the bus DB 0 becomes 0xFF, and the reserved bytes 1 to 14 pass through
    // unchanged because none of them is 0.
    longForm.parameterBytes = {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    longForm.controllerType = 30;
    longForm.configFormat = 0x30;
    longForm.slotList = {40, 42};
    const Case cases[] = {
        {"872 words", shortForm,
         std::string("\x0B\x00\xFE\xFF\x0A\x20\xFF\xFF\xFF\x33\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x20\x00",
                     22),
         9, 0x025D, "ZLK-M300, M300 basic"},
        {"888 words", longForm,
         std::string("\x1E\x00\xFF\xFF\x0C\xFF\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x30\x00",
                     22),
         12, 0x0974, "ZLK-C100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings file still holds what an earlier configuration gave.
        writeSettings(std::string("\x14\x00\x03\x00\x0B\x0C", 6) + kAllUnused + std::string("\x20\x00", 2));
        writeProjectFile(testing_support::kConfigDbFileName, testing_support::configDbFile(c.db));
        // Clearing the global record between the cases keeps the first one's name and flags from
        // passing for the second's.
        clearControllerParameterArea();
        g_projectState = 7;
        std::array<uint8_t, 512> record{};
        ASSERT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
        EXPECT_EQ(bytesOf(g_controllerParams), c.stored);
        EXPECT_EQ(g_controllerParams.typeEntry, c.typeEntry);
        EXPECT_EQ(g_controllerParams.typeFlags, c.typeFlags);
        EXPECT_STREQ(g_controllerParams.typeName, c.name);
        // Writing must not alter the values again: the file has to hold the same bytes as the
        // record in memory.
        EXPECT_EQ(storedAfterWrite(), c.stored);
    }
}

// Without DB002 the settings file's record stays as it was stored, and the
// catalogue names its type.
TEST_F(OpenedProject, WithoutConfigurationBlockKeepsTheStoredRecord) {
    // DB 0x0B and format 0x20 each keep the older-record conversion away, and the 0x5A bytes would
    // show any cleaning of the reserved area.
    const std::string stored =
        std::string("\x14\x00\x01\x00\x0B\x0C", 6) + std::string(14, '\x5A') + std::string("\x20\x00", 2);
    writeSettings(stored);
    clearControllerParameterArea();
    g_projectState = 7;
    std::array<uint8_t, 512> record{};
    ASSERT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
    EXPECT_EQ(bytesOf(g_controllerParams), stored);
    EXPECT_STREQ(g_controllerParams.typeName, "ZLK-M500");
    EXPECT_EQ(storedAfterWrite(), stored);
}

}  // namespace
