// The readers of the configuration blocks on one table of block files
// written from their layout (DB002 and the selective-shutdown DB of the
// test support, some with a header word changed or cut short), each file
// read by every reader that meets it: readDbFile, readBlockData (the first
// 40 bytes and all data), findConfigDbs and, for DB002, prepareConfigData
// at entry with the shipped catalogues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "blockfiles.h"
#include "catalogues.h"
#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "guardedbuffer.h"
#include "platform/files.h"
#include "programkind.h"
#include "ui/ui.h"

namespace {

using testing_support::ConfigDb;
using testing_support::GuardedBuffer;
using testing_support::kFs;
using testing_support::ProgramKind;
using testing_support::SelectiveShutdownDb;

constexpr size_t kFileHead = 32;
// Offsets in the block header behind the file header: the format units
// (byte 5) and the length word 9.
constexpr size_t kUnitsByte = kFileHead + 5;
constexpr size_t kLengthWord = kFileHead + 18;

std::string withByte(std::string file, size_t at, uint8_t value) {
    file[at] = static_cast<char>(value);
    return file;
}
std::string withWord(std::string file, size_t at, uint16_t value) {
    file[at] = static_cast<char>(value & 0xFF);
    file[at + 1] = static_cast<char>(value >> 8);
    return file;
}

// A DB002 of the type in the 888-word form with no module at all.
std::string emptyDb002(uint16_t type, uint16_t optionBits) {
    ConfigDb db;
    db.words = testing_support::kConfigDbLongWords;
    db.configFormat = 0x30;
    db.controllerType = type;
    db.optionBits = optionBits;
    return testing_support::configDbFile(db);
}

class ConfigReaders : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        g_configProject = &session();
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
    }
    void TearDown() override {
        bind_.reset();
        g_configProject = nullptr;
        BlockFileFixture::TearDown();
    }
    // A fresh work area with the shipped catalogues, as a session has it
    // at entry.
    void freshArea() {
        bind_.reset();
        area_ = ConfigWorkArea{};
        area_.moduleCatalogue.assign(modules_.begin(), modules_.end());
        area_.typeCatalogue.assign(types_.begin(), types_.end());
        area_.params.controllerType = 10;
        area_.params.optionBits = 0xFFFF;
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
        g_configFlags = 0;
    }

    ProgramKind kind_{kFs};
    const std::string modules_ = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    const std::string types_ = testing_support::compiledShippedCatalogue("JEVKF.TXT");
    ConfigWorkArea area_;
    std::unique_ptr<BoundConfigWorkArea> bind_;
};

TEST_F(ConfigReaders, EachReaderTakesTheBlockFilesAsTheirHeadersSay) {
    SelectiveShutdownDb shutdownDb;
    shutdownDb.number = 12;
    const std::string shutdown = testing_support::selectiveShutdownDbFile(shutdownDb);
    const std::string db002 = testing_support::configDbFile(ConfigDb{});

    struct Case {
        const char* what;
        uint8_t number;
        std::string file;
        uint16_t dbResult;
        uint16_t dbMessage;       // 0: none
        std::optional<size_t> first40At;  // the file offset of the 40 bytes read; none: 318
        uint16_t allResult;       // readBlockData of all data
        bool found;               // findConfigDbs(1) lists it
        std::optional<uint16_t> entry;  // DB002: prepareConfigData(0x1000)
        std::optional<uint16_t> session;  // DB002: prepareConfigData(0x187F)
        uint16_t presetSlot0 = 0;  // after 0x187F: the module put into slot 0
    };
    const Case cases[] = {
        // The header's units and length are read before the identification
        // is tested: data that are not the configuration's are invalid, a
        // file too short for what its header announces cannot be read.
        {"a selective-shutdown DB with 222 format units", 12, withByte(shutdown, kUnitsByte, 222), 8,
         msg::kDbNotValid, kFileHead + 4 * (9 + 222), 0, false, std::nullopt, std::nullopt},
        {"a DB002 of 100 format units cut to 2000 bytes", 2, withByte(db002.substr(0, 2000), kUnitsByte, 100), 3,
         msg::kDbFileNotRead, kFileHead + 4 * (9 + 100), 318, false, std::nullopt, std::nullopt},
        // A length word that leaves no data unit reads no data.
        {"a DB002 whose length word leaves no data unit", 2, withWord(db002, kLengthWord, 9 + 218), 0, 0,
         kFileHead + 4 * (9 + 218), 0, false, std::nullopt, std::nullopt},
        // Format units 0 are 256 to the block reader whatever the length;
        // the DB reader counts them so only above a length word of 9.
        {"a selective-shutdown DB with the length word 9", 12, withWord(shutdown, kLengthWord, 9), 8,
         msg::kDbNotValid, kFileHead + 4 * (9 + 256), 318, true, std::nullopt, std::nullopt},
        {"a selective-shutdown DB as built", 12, shutdown, 0, 0, kFileHead + 4 * (9 + 256), 0, true, std::nullopt,
         std::nullopt},
        // A configuration without any module is one: the type's preset
        // modules are put in, modules that would not fit do not count.
        {"DB002 of the compact type, no module", 2, emptyDb002(30, 0xFFFF), 0, 0, kFileHead + 4 * (9 + 222), 0,
         false, 0x80, 0x80, 40},
        {"DB002 of type 20, no module, selective shutdown on", 2, emptyDb002(20, 0xFFFE), 0, 0,
         kFileHead + 4 * (9 + 222), 0, false, 0x80, 0x80},
        {"DB002 of type 21, no module, selective shutdown on", 2, emptyDb002(21, 0xFFFE), 0, 0,
         kFileHead + 4 * (9 + 222), 0, false, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = testing_support::dbFileName(c.number);
        const auto blockId = static_cast<uint16_t>(0x0800 | c.number);
        writeProjectFile(name, c.file);
        freshArea();

        GuardedBuffer data(kDbDataCapacity);
        clearMessageLines();
        EXPECT_EQ(readDbFile(c.number, data.data(), nullptr, session()), c.dbResult);
        EXPECT_EQ(lastMessageNumber(), c.dbMessage);
        EXPECT_TRUE(data.guardIntact());

        uint8_t header[kBlockDataHeaderBytes] = {};
        GuardedBuffer first(40);
        const uint16_t firstResult = readBlockData(blockId, 40, header, first.data(), 40, session());
        if (c.first40At) {
            ASSERT_EQ(firstResult, 0);
            EXPECT_EQ(first.text(0, 40), c.file.substr(*c.first40At, 40));
        } else {
            EXPECT_EQ(firstResult, 318);
        }
        GuardedBuffer all(kDbDataCapacity);
        EXPECT_EQ(readBlockData(blockId, kAllBlockData, header, all.data(), kDbDataCapacity, session()),
                  c.allResult);
        EXPECT_TRUE(all.guardIntact());

        uint16_t list[kConfigDbListWords] = {};
        const uint16_t n = findConfigDbs(1, list, session());
        EXPECT_EQ(std::find(list, list + n, blockId) != list + n, c.found);

        if (c.entry) {
            EXPECT_EQ(prepareConfigData(0x1000), *c.entry);
        }
        if (c.session) {
            freshArea();
            EXPECT_EQ(prepareConfigData(0x187F), *c.session);
            // The slot's module: its number and the code the pages work on.
            EXPECT_EQ(area_.pageState.word[pagestate::kSlotModules], c.presetSlot0);
            EXPECT_EQ(area_.pageState.word[pagestate::kModuleCodes] != 0, c.presetSlot0 != 0);
        }
        plat::fileDelete(projectFile(name));
    }
}

}  // namespace
