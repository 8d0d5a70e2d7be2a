// The bus configuration read back from the controller's DB002 and fieldbus
// data blocks, against the controller simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "busconfigurator.h"
#include "busdata.h"
#include "busmodel.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "busimage.h"
#include "ctrlcfg/configurator.h"
#include "online/online_fixture.h"
#include "programkind.h"
#include "shell/records.h"
#include "testpaths.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using testing_support::BusModelBuilder;
using testing_support::controllerDataBlock;

constexpr uint8_t kFieldbusDb = 20;

// The devices, groups and LDs of a model, as a test compares them: kind
// words by address, group members (side 0 counted as the first side) by
// group number, group words by LD.
struct ModelContents {
    std::map<uint16_t, uint16_t> kinds;
    std::map<uint16_t, std::vector<uint16_t>> groups;
    std::map<uint16_t, std::vector<uint16_t>> lds;
    uint16_t projectLd = 0;
    uint16_t managementDevice = 0;
};

ModelContents contentsOf(const BusConfigModel& model) {
    ModelContents c;
    for (uint16_t i = 1; i <= displayCount(model); ++i) {
        const uint16_t entry = displayEntryAt(i, model);
        const uint16_t address = model.word(entry);
        const uint16_t record = deviceTableEntry(address, model);
        c.kinds[address] = record ? model.word(record + 2) : 0xFFFF;
        EXPECT_EQ(model.word(entry + 2), c.kinds[address]) << address;
    }
    for (uint16_t g = 0; g < kGroupTableEntries; ++g) {
        const uint16_t record = groupRecordAt(g, model);
        if (record == 0) continue;
        auto& members = c.groups[model.word(record)];
        for (uint16_t m = 0; m < model.word(record + 2); ++m) {
            const uint16_t member = model.word(record + 4 + 2u * m);
            members.push_back((member & kSideBits) == 0 ? member | kFirstSide : member & (kAddressBits | kSideBits));
        }
        std::sort(members.begin(), members.end());
    }
    for (uint16_t slot = 1; slot <= ldListEntries(model); ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        auto& words = c.lds[model.word(record)];
        for (uint16_t w = 0; w < model.word(record + 2); ++w) words.push_back(model.word(record + 4 + 2u * w));
    }
    c.projectLd = model.header(ModelWord::ProjectLd);
    c.managementDevice = model.header(ModelWord::ManagementDevice);
    return c;
}

class ReadBack : public testing_support::BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        kind_.emplace(testing_support::kFs);
        ASSERT_TRUE(line.open(record));
        bus.session().request = line.context;
    }
    void TearDown() override {
        line.close();
        kind_.reset();
        BusScreenFixture::TearDown();
    }
    // DB002 naming the fieldbus data block, and that block.
    void putConfiguration(const std::vector<uint8_t>& data, uint8_t db = kFieldbusDb) {
        line.sim.putBlock(0x08, 2, controllerDataBlock(2, testing_support::configurationDbData(db)));
        line.sim.putBlock(0x08, db, controllerDataBlock(db, data));
    }
    uint16_t readBack() { return readBusConfigFromController(bus.session()); }

    SessionRecord record;
    online_test::ControllerLine line;
    BusModelBuilder bus{30000};

private:
    // Fail-safe block headers: 36 bytes.
    std::optional<testing_support::ProgramKind> kind_;
};

// The data region of a committed generated file.
std::vector<uint8_t> goldenData(const std::string& name, uint16_t& mainDb) {
    return testing_support::generatedBusData(name, mainDb);
}

// The generated files of the shipped-description models (the controller at
// 33 the Project LD, a second LD at 34 slave of group 2, the other MD at
// 35; 8-in/8-out devices at 40 and 41, the one at 41 on both groups; a
// 16-input device at 42, a 0x1001 and a 0x141 device at 43 and 44) give
// back their devices, groups, LDs, Project LD and MD.
TEST_F(ReadBack, EachGeneratedFileGivesBackItsModel) {
    const std::vector<uint16_t> group1 = {40 | kFirstSide, 41 | kFirstSide, 44 | kFirstSide, 40 | kSecondSide};
    const std::vector<uint16_t> group2 = {42 | kFirstSide, 43 | kFirstSide, 41 | kSecondSide};
    struct Case {
        const char* golden;
        uint16_t managementDevice;
        std::map<uint16_t, std::vector<uint16_t>> groups;
        std::map<uint16_t, std::vector<uint16_t>> lds;
    };
    const Case cases[] = {
        {"KN1_CONTROLLER_MD.KN1", 33, {{1, group1}, {2, group2}}, {{33, {1, 2}}, {34, {2 | kSlaveAccess}}}},
        {"KN1_OTHER_MD.KN1", 0, {{1, group1}, {2, group2}}, {{33, {1, 2}}, {34, {2 | kSlaveAccess}}}},
        {"KN1_TWO_SLAVES.KN1", 33, {{1, group1}, {2, group2}},
         {{33, {1, 2}}, {34, {2 | kSlaveAccess}}, {36, {2 | kSlaveAccess}}}},
        {"KN1_ONLY_ITSELF.KN1", 33, {{1, group1}, {2, group2}}, {{33, {1, 2}}, {34, {2 | kSlaveAccess}}, {37, {1 | kSlaveAccess}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        uint16_t mainDb = 0;
        const std::vector<uint8_t> data = goldenData(c.golden, mainDb);
        ASSERT_LE(data.size(), 2048u);
        putConfiguration(data, static_cast<uint8_t>(mainDb));
        ASSERT_EQ(readBack(), 0) << messageLine();
        const ModelContents got = contentsOf(bus.model());
        EXPECT_EQ(got.projectLd, 33);
        EXPECT_EQ(got.managementDevice, c.managementDevice);
        EXPECT_EQ(got.groups, c.groups);
        EXPECT_EQ(got.lds, c.lds);
        for (uint16_t io : {40, 41, 42, 43, 44}) EXPECT_LT(got.kinds.at(io) & 0xFF, 32) << io;
        EXPECT_EQ(got.kinds.at(41), 0x305);
        std::vector<uint16_t> addresses = {40, 41, 42, 43, 44};
        for (const auto& [ld, words] : c.lds) addresses.push_back(ld);
        std::sort(addresses.begin(), addresses.end());
        std::vector<uint16_t> gotAddresses;
        for (const auto& [address, kind] : got.kinds) gotAddresses.push_back(address);
        EXPECT_EQ(gotAddresses, addresses);
        EXPECT_NE(got.kinds.at(33) & 0x400, 0);
        // The standard module sections of the 8-in/8-out devices, byte for
        // byte as the source model's DIO part, the generator's exchange undone.
        for (uint16_t io : {40, 41}) {
            SCOPED_TRACE(io);
            const uint16_t recordAt = deviceTableEntry(io, bus.model());
            const uint8_t* entry = data.data() + 60 + 4 * (io - 32);
            const size_t at = 2u * (entry[2] | entry[3] << 8);
            ASSERT_EQ(entry[1], 20);
            std::vector<uint8_t> expected(data.begin() + at, data.begin() + at + 20);
            std::swap(expected[16], expected[17]);
            std::vector<uint8_t> got20;
            for (uint16_t i = 0; i < 20; ++i) got20.push_back(bus.model().byte(recordAt + 22 + i));
            EXPECT_EQ(got20, expected);
        }
    }
}

// The large generated file (24 devices at 64-87 with module sections of
// 250 bytes, group 4 of all of them) cut by the configurator's fieldbus DB
// build into a chain of blocks, put into the controller as it holds
// blocks: read back, it gives its devices and their group.
TEST_F(ReadBack, TheChainBuiltFromTheLargeGeneratedFileReadsBack) {
    const std::string folder = dir.file("PROJ");
    std::filesystem::create_directories(folder);
    testing_support::BusProject project(folder);
    const std::string generated =
        testing_support::readFile(std::string(testpaths::kSourceDir) + "/tests/buscfg/golden/KN1_LARGE.KN1");
    testing_support::writeWholeFile(project.file("KR_LNK.KN1"), generated);
    ConfigWorkArea area;
    area.params.busDb = kFieldbusDb;
    area.params.shutdownDb = 11;
    {
        BoundConfigWorkArea bound(area);
        SessionRecord* saved = g_configProject;
        g_configProject = &project.record();
        const uint16_t built = buildBusDbs();
        g_configProject = saved;
        ASSERT_EQ(built, 0) << messageLine();
    }
    std::vector<uint8_t> chain;
    for (uint8_t number = kFieldbusDb; number < kFieldbusDb + 8; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "DB%03u.BIN", static_cast<unsigned>(number));
        if (!std::filesystem::exists(project.file(name))) continue;
        chain.push_back(number);
        const std::string data = testing_support::fieldbusDbData(testing_support::readFile(project.file(name)));
        line.sim.putBlock(0x08, number, controllerDataBlock(number, std::vector<uint8_t>(data.begin(), data.end())));
    }
    ASSERT_EQ(chain, (std::vector<uint8_t>{20, 21, 22, 23, 24})) << "the main DB, its overwrite DB and three pieces";
    line.sim.putBlock(0x08, 2, controllerDataBlock(2, testing_support::configurationDbData(kFieldbusDb)));

    ASSERT_EQ(readBack(), 0) << messageLine();
    const ModelContents got = contentsOf(bus.model());
    std::vector<uint16_t> group4;
    for (uint16_t address = 64; address < 88; ++address) {
        group4.push_back(address | kFirstSide);
        EXPECT_EQ(got.kinds.count(address), 1u) << address;
    }
    EXPECT_EQ(got.groups.at(4), group4);
    for (uint16_t io : {40, 41, 42, 43, 44}) EXPECT_EQ(got.kinds.count(io), 1u) << io;
    EXPECT_EQ(got.projectLd, 33);
    EXPECT_TRUE(line.sim.verdicts().empty());
}

// Hand-made data of a fieldbus block: the fixed part up to the device
// directory, the logic-device block (the controller at 33, MD) and the
// all-LD section word.
std::vector<uint8_t> mainBlock(uint16_t sectionWord) {
    std::vector<uint8_t> data(478, 0);
    data[16 + 8] = 1;    // MD flag
    data[16 + 10] = 33;  // the controller's address
    data[54] = static_cast<uint8_t>(sectionWord);
    data[55] = static_cast<uint8_t>(sectionWord >> 8);
    return data;
}
// One server of a client object: class, device, instance, item, no slaves.
void server(std::vector<uint8_t>& out, uint8_t device, uint8_t item) {
    out.insert(out.end(), {0x00, 0x07, device, 0x22, item, 0});
}
// A chain block: 18 head bytes (the next block in bytes 16-17), then the
// section bytes.
std::vector<uint8_t> chainBlock(uint16_t next, const std::vector<uint8_t>& section) {
    std::vector<uint8_t> data(18, 0);
    data[16] = static_cast<uint8_t>(next);
    data[17] = static_cast<uint8_t>(next >> 8);
    data.insert(data.end(), section.begin(), section.end());
    return data;
}

// The all-LD section in a chain of its own: two LDs, group 3 spread over
// both of them (its members collected once), a device only on its second
// side, and a directory entry with offset 0.
TEST_F(ReadBack, AChainedSectionCollectsGroupMembersOnceAndSecondSideDevicesBecomeFirstSide) {
    std::vector<uint8_t> data = mainBlock(30);  // the section starts in DB 30
    data[60 + 4 * (50 - 32)] = kFieldbusDb;      // 50: a directory entry without data
    std::vector<uint8_t> first = {0, 0, 2, 0};   // length word, two LDs
    // LD 33, one client object of group 3 (master): 45 on its second side, 46.
    first.insert(first.end(), {33, 1, 0x00, 0x03, 0, 0x83, 0, 2});
    server(first, 45, 1);
    server(first, 46, 0);
    std::vector<uint8_t> second;
    // LD 34, slave of group 3: 46 again and 47.
    second.insert(second.end(), {34, 1, 0x00, 0x03, 0, 0x03, 33, 2});
    server(second, 46, 0);
    server(second, 47, 0);
    putConfiguration(data);
    line.sim.putBlock(0x08, 30, controllerDataBlock(30, chainBlock(31, first)));
    line.sim.putBlock(0x08, 31, controllerDataBlock(31, chainBlock(0xFFFF, second)));

    ASSERT_EQ(readBack(), 0) << messageLine();
    const ModelContents got = contentsOf(bus.model());
    EXPECT_EQ(got.groups, (std::map<uint16_t, std::vector<uint16_t>>{
                              {3, {45 | kFirstSide, 46 | kFirstSide, 47 | kFirstSide}}}));
    EXPECT_EQ(got.lds, (std::map<uint16_t, std::vector<uint16_t>>{{33, {3}}, {34, {3 | kSlaveAccess}}}));
    EXPECT_EQ(got.kinds.at(45), 0x101);
    EXPECT_EQ(got.kinds.count(50), 0u);
    EXPECT_EQ(got.projectLd, 33);
    EXPECT_EQ(got.managementDevice, 33);
}

// Controller data that would index past the data or the tables end the
// read as a damaged configuration.
TEST_F(ReadBack, DamagedBlocksEndTheReadWithMessage885) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> chain;
    };
    std::vector<uint8_t> pastTheEnd = mainBlock(0x8000 | 400);
    std::vector<uint8_t> tooManyLds = mainBlock(0x8000 | 239);
    tooManyLds.insert(tooManyLds.end(), {0, 0, 65, 0});
    std::vector<uint8_t> cutServer = mainBlock(0x8000 | 239);
    cutServer.insert(cutServer.end(), {0, 0, 1, 0, 33, 1, 0x00, 0x03, 0, 0x83, 0, 3, 0x00, 0x07, 45});
    std::vector<uint8_t> badGroup = mainBlock(0x8000 | 239);
    badGroup.insert(badGroup.end(), {0, 0, 1, 0, 33, 1, 0x00, 0x40, 0, 0xC0, 0, 0});
    std::vector<uint8_t> badDevice = mainBlock(0x8000 | 239);
    badDevice.insert(badDevice.end(), {0, 0, 1, 0, 33, 1, 0x00, 0x03, 0, 0x83, 0, 1, 0x00, 0x07, 200, 0, 0, 0});
    std::vector<uint8_t> badDirectory = mainBlock(0x8000 | 239);
    badDirectory.insert(badDirectory.end(), {0, 0, 0, 0});
    badDirectory[60 + 4 * 8] = kFieldbusDb;
    badDirectory[60 + 4 * 8 + 1] = 20;
    badDirectory[60 + 4 * 8 + 2] = 0xF0;  // far behind the data
    std::vector<uint8_t> selfChain = mainBlock(30);
    std::vector<uint8_t> endless = {0, 0, 1, 0, 33, 200};
    const Case cases[] = {
        {"a section word behind the data", pastTheEnd, {}},
        {"more LDs than the list holds", tooManyLds, {}},
        {"a server cut by the end of the data", cutServer, {}},
        {"a group number beyond the group table", badGroup, {}},
        {"a server that is no bus address", badDevice, {}},
        {"a module section behind the data", badDirectory, {}},
        {"a block too short for the directory", std::vector<uint8_t>(100, 0), {}},
        {"a chain that names itself", selfChain, {{30, chainBlock(30, endless)}}},
        {"a chain block shorter than its head", mainBlock(30), {{30, std::vector<uint8_t>(10, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessageLines();
        putConfiguration(c.data);
        for (const auto& [number, block] : c.chain) line.sim.putBlock(0x08, number, controllerDataBlock(number, block));
        EXPECT_EQ(readBack(), kControllerReadFailed);
        EXPECT_EQ(lastMessageNumber(), msg::kBusImageDamaged);
    }
}

// A block that is not there is reported by the request layer and ends the
// read; a header whose length does not fit the reply is damaged.
TEST_F(ReadBack, MissingOrBrokenBlocksEndTheRead) {
    EXPECT_EQ(readBack(), kControllerReadFailed);  // no DB002
    EXPECT_NE(lastMessageNumber(), msg::kBusImageDamaged);

    std::vector<uint8_t> config = controllerDataBlock(2, std::vector<uint8_t>(40, 0));
    config[19] = 0xFF;  // L far beyond the image
    line.sim.putBlock(0x08, 2, config);
    clearMessageLines();
    EXPECT_EQ(readBack(), kControllerReadFailed);
    EXPECT_EQ(lastMessageNumber(), msg::kBusImageDamaged);
}

// Word 18 goes only into a header area that has room for it, and data
// that would pass the data area make a failed read with nothing written.
TEST_F(ReadBack, ReadControllerBlockWritesOnlyIntoItsAreas) {
    for (const uint16_t kind : {testing_support::kFs, testing_support::kSt}) {
        SCOPED_TRACE(kind);
        const testing_support::ProgramKind programKind(kind);
        std::vector<uint8_t> data(36);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
        line.sim.putBlock(0x08, 7, controllerDataBlock(7, data));

        std::vector<uint8_t> header(40, 0xEE);
        std::vector<uint8_t> out(48, 0xEE);
        ASSERT_EQ(readControllerBlock(0x0807, kWholeBlock, std::span(header).first(36), {}, out, line.context), 0);
        EXPECT_EQ(std::vector<uint8_t>(header.begin() + 36, header.end()), std::vector<uint8_t>(4, 0xEE));
        EXPECT_EQ(header[18], (g_headerBytes + 20 + 40) / 4);  // L in the workstation's order
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 36), data);

        // 40 data bytes (36 and two padding words, whose format bytes in
        // front of the data are zero): the length is 40 - 2 x 2.
        ASSERT_EQ(readControllerBlock(0x0807, kWholeBlock, std::span(header).first(38), {}, out, line.context), 0);
        EXPECT_EQ(header[36] | header[37] << 8, 36);
        EXPECT_EQ(std::vector<uint8_t>(header.begin() + 38, header.end()), std::vector<uint8_t>(2, 0xEE));

        std::vector<uint8_t> small(41, 0xEE);
        EXPECT_EQ(readControllerBlock(0x0807, kWholeBlock, header, {}, std::span(small).first(39), line.context),
                  kControllerBlockDamaged);
        EXPECT_EQ(small, std::vector<uint8_t>(41, 0xEE));
        // A count of the caller's reads only that many bytes.
        std::vector<uint8_t> five(8, 0xEE);
        ASSERT_EQ(readControllerBlock(0x0807, 5, header, {}, std::span(five).first(5), line.context), 0);
        EXPECT_EQ(std::vector<uint8_t>(five.begin(), five.begin() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE}));
    }
}

// The online configurator asked for the controller's configuration opens
// on what the controller holds, with its device count; when the blocks are
// damaged it says so and opens on the saved configuration instead.
class ReadBackSession : public testing_support::BusConfiguratorFixture {
protected:
    void SetUp() override {
        BusConfiguratorFixture::SetUp();
        kind_.emplace(testing_support::kFs);
        ASSERT_TRUE(line.open(project()));
        session().request = line.context;
        session().deviceMasks = &masks;
        g_configRequest = 0;
        // The online steps (the status line of the device under the
        // cursor) would show their own messages over the one looked for.
        savedSteps_ = g_busOnlineStandIns;
        g_busOnlineStandIns.busOnlineStep = [](uint16_t, BusSession&) -> uint16_t { return 0; };
    }
    void TearDown() override {
        g_busOnlineStandIns = savedSteps_;
        line.close();
        kind_.reset();
        BusConfiguratorFixture::TearDown();
    }

    online_test::ControllerLine line;
    BusDeviceMasks masks;

private:
    // Fail-safe block headers: 36 bytes.
    std::optional<testing_support::ProgramKind> kind_;
    BusOnlineStandIns savedSteps_{};
};

TEST_F(ReadBackSession, TheControllersConfigurationOrTheSavedOneWhenItIsDamaged) {
    BusModelBuilder saved;
    saved.device(50, testing_support::buskind::kIo);
    writeConfiguration(saved, kSavedImageName);
    uint16_t mainDb = 0;
    const std::vector<uint8_t> data = goldenData("KN1_CONTROLLER_MD.KN1", mainDb);
    struct Case {
        const char* what;
        bool damaged;
        std::vector<uint16_t> addresses;
    };
    const Case cases[] = {
        {"the controller's blocks", false, {33, 34, 40, 41, 42, 43, 44}},
        {"a damaged fieldbus block", true, {50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block = data;
        if (c.damaged) block[54] = 0xFF;  // the section far behind the data
        line.sim.putBlock(0x08, 2,
                          controllerDataBlock(2, testing_support::configurationDbData(static_cast<uint8_t>(mainDb))));
        line.sim.putBlock(0x08, static_cast<uint8_t>(mainDb), controllerDataBlock(static_cast<uint8_t>(mainDb), block));
        clearMessageLines();
        ASSERT_EQ(open(201, kBusOnline | kBusFromController), 0);
        std::vector<uint16_t> addresses = testing_support::displayAddresses(model());
        std::sort(addresses.begin(), addresses.end());
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(model().header(ModelWord::DeviceCount), c.addresses.size());
        EXPECT_EQ(lastMessageNumber() == msg::kBusImageDamaged, c.damaged);
        session().mode = 202;
        EXPECT_EQ(busConfigSession(session()), 0);
        EXPECT_FALSE(projectFileExists(kWorkingImageName));
    }
}

}  // namespace
