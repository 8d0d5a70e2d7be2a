// The bus configuration image written from a model and read back: the
// committed image byte for byte, the writer's rules, and the parser on
// sound and damaged images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "busimage.h"
#include "busmodel.h"
#include "buscfg/image.h"
#include "buscfg/model.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

std::string writeImage(BusModelBuilder& builder, size_t capacity = 30000) {
    std::vector<uint8_t> out(capacity, 0xEE);
    const uint16_t length = buildBusConfigImage(out, builder.session());
    return std::string(out.begin(), out.begin() + length);
}

std::span<const uint8_t> bytesOf(const std::string& image) {
    return {reinterpret_cast<const uint8_t*>(image.data()), image.size()};
}

uint16_t wordOf(const std::string& image, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(image[offset]) | static_cast<uint8_t>(image[offset + 1]) << 8);
}

class BusImageCodec : public BusScreenFixture {};

TEST_F(BusImageCodec, CommittedImageWrittenAndReadBack) {
    BusModelBuilder builder;
    buildImageModel(builder);
    const std::string image = writeImage(builder);
    expectGoldenIn("buscfg", "KR_LNK.KN0", image);
    ImageLayout layout;
    EXPECT_EQ(checkBusImage(bytesOf(image), layout), ImageCheck::Valid);
    EXPECT_EQ(messageLine(), "");

    BusModelBuilder read;
    parseBusConfigImage(bytesOf(image), read.model(), nullptr);
    EXPECT_EQ(messageLine(), "");
    BusConfigModel& model = read.model();
    EXPECT_EQ(displayAddresses(model), (std::vector<uint16_t>{33, 34, 40, 41}));
    EXPECT_EQ(groupMembers(1, model), (std::vector<uint16_t>{40, 41}));
    EXPECT_EQ(ldGroupWords(34, model), (std::vector<uint16_t>{2 | kSlaveAccess}));
    EXPECT_EQ(model.header(ModelWord::ManagementDevice), 33);
    EXPECT_EQ(model.header(ModelWord::ProjectLd), 33);
    EXPECT_EQ(model.header(ModelWord::AlteredFlags), 0x0001);
    EXPECT_EQ(model.header(ModelWord::BusParameter3), 0x0800);
    EXPECT_EQ(model.header(ModelWord::ControllerDataOffset), 0) << "the section is not loaded";
    EXPECT_EQ(model.word(model.header(ModelWord::BusParameterTableOffset) + 10), 0x0003);
    // The two devices of one name share one pooled text.
    const auto name40 = deviceText(0x2000 | 40, model);
    const auto name41 = deviceText(0x2000 | 41, model);
    ASSERT_FALSE(name40.empty());
    EXPECT_EQ(name40.data(), name41.data());
    EXPECT_EQ(name40.data()[-1], 2) << "reference count";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(deviceText(0x6000 | 4 << 8 | 40, model).data())), "Pump hall");

    // With the section rebuilt (as the session does before it writes), the
    // model writes the same bytes again.
    setControllerSection(model, {plainBusEntry(40, 0x00FF, 0x00FF, 0)});
    const uint16_t entry = static_cast<uint16_t>(model.header(ModelWord::ControllerDataOffset) + 128);
    model.setWord(entry + 2 * 6, 0x0008);
    model.setWord(entry + 2 * 11, 0x0008);
    EXPECT_EQ(writeImage(read), image);

    // Tag 0x1001 naming another device: the altered flags are cleared.
    std::string other = image;
    other[10] = 34;
    sealImage(other);
    BusModelBuilder again;
    parseBusConfigImage(bytesOf(other), again.model(), nullptr);
    EXPECT_EQ(again.model().header(ModelWord::ManagementDevice), 33);
    EXPECT_EQ(again.model().header(ModelWord::AlteredFlags), 0);
}

TEST_F(BusImageCodec, WriterRules) {
    struct Case {
        const char* what;
        std::function<void(BusModelBuilder&)> build;
        std::function<void(const std::string&, BusConfigModel&)> check;  // the image and the model read back
    } cases[] = {
        {"devices that may be management device first, then Project LD, then the others",
         [](BusModelBuilder& b) {
             addBusDevice(b, 40, buskind::kIo, {});
             addBusDevice(b, 34, buskind::kLogic, {});
             addBusDevice(b, 33, buskind::kManagement, {});
         },
         [](const std::string&, BusConfigModel& read) {
             EXPECT_EQ(displayAddresses(read), (std::vector<uint16_t>{33, 34, 40}));
         }},
        {"a group without possible members and an LD left without groups are not written",
         [](BusModelBuilder& b) {
             addBusDevice(b, 33, buskind::kManagement, {});
             addBusDevice(b, 34, buskind::kLogic, {});
             addBusDevice(b, 40, buskind::kIo, {});
             b.group(3, {34});
             b.group(4, {40});
             b.ld(33, {3});
             b.ld(34, {3, 4});
         },
         [](const std::string& image, BusConfigModel& read) {
             EXPECT_TRUE(groupMembers(3, read).empty());
             EXPECT_EQ(groupMembers(4, read), std::vector<uint16_t>{40});
             EXPECT_TRUE(ldGroupWords(33, read).empty());
             EXPECT_EQ(ldGroupWords(34, read), std::vector<uint16_t>{4});
             EXPECT_NE(image.find(std::string("\x02\x50\x22\x00\x01\x00\x04\x00\xFF\x7F", 10)), std::string::npos)
                 << "tag 0x5001 + 1 LD record";
         }},
        {"a logic device's block (type, version, timeouts) from base word 12 on is kept",
         [](BusModelBuilder& b) {
             addBusDevice(b, 34, buskind::kLogic, {});
             const auto record = deviceRecord(0, 34, b.model());
             for (size_t w = 12; w <= 15; ++w) record[2 * w] = static_cast<uint8_t>(w);
         },
         [](const std::string&, BusConfigModel& read) {
             const auto record = deviceRecord(0, 34, read);
             for (size_t w : {12, 13, 14, 15}) EXPECT_EQ(record[2 * w], w) << "word " << w;
         }},
        {"a type 5 device writes 0x6000 0x6000 in words 10 and 11",
         [](BusModelBuilder& b) { addBusDevice(b, 40, buskind::kIo, {}, 5); },
         [](const std::string& image, BusConfigModel&) {
             EXPECT_EQ(wordOf(image, 20), 0x6000);
             EXPECT_EQ(wordOf(image, 22), 0x6000);
         }},
        {"type 0x103 too, a type 2 device does not",
         [](BusModelBuilder& b) {
             addBusDevice(b, 40, buskind::kIo, {}, 2);
             addBusDevice(b, 41, buskind::kIo, {}, 0x103);
         },
         [](const std::string& image, BusConfigModel&) { EXPECT_EQ(wordOf(image, 20), 0x6000); }},
        {"no device of type 5: tag 0x1030 and 0x7EEE; no alarm word set: no table",
         [](BusModelBuilder& b) { addBusDevice(b, 40, buskind::kIo, {}, 2); },
         [](const std::string& image, BusConfigModel&) {
             EXPECT_EQ(wordOf(image, 20), 0x1030);
             EXPECT_EQ(wordOf(image, 22), 0x7EEE);
             EXPECT_EQ(wordOf(image, 56), 0x4000);
         }},
        {"an alarm word set writes the table",
         [](BusModelBuilder& b) {
             b.model().setWord(b.model().header(ModelWord::BusParameterTableOffset) + 126, 0);
         },
         [](const std::string& image, BusConfigModel&) {
             EXPECT_EQ(wordOf(image, 56), 0x6001);
             EXPECT_EQ(wordOf(image, 58 + 126), 0);
         }},
        {"header words 5 and 7 are 0 for a device that may not hold the role",
         [](BusModelBuilder& b) {
             addBusDevice(b, 40, buskind::kIo, {});
             b.model().setHeader(ModelWord::ManagementDevice, 40);
             b.model().setHeader(ModelWord::ProjectLd, 40);
         },
         [](const std::string& image, BusConfigModel&) {
             EXPECT_EQ(wordOf(image, 10), 0);
             EXPECT_EQ(wordOf(image, 14), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder builder;
        c.build(builder);
        const std::string image = writeImage(builder);
        ASSERT_FALSE(image.empty());
        ImageLayout layout;
        EXPECT_EQ(checkBusImage(bytesOf(image), layout), ImageCheck::Valid);
        BusModelBuilder read;
        parseBusConfigImage(bytesOf(image), read.model(), nullptr);
        c.check(image, read.model());
        EXPECT_EQ(messageLine(), "");
    }
}

TEST_F(BusImageCodec, ParserOnSoundAndDamagedImages) {
    auto words = [](std::initializer_list<uint16_t> list) {
        std::string bytes;
        for (uint16_t w : list) appendImageWord(bytes, w);
        return bytes;
    };
    auto image = [](BusImageParts parts) { return busImage(parts); };
    BusImageParts base;
    base.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + imageDevice(33, buskind::kManagement, 0);
    struct Case {
        const char* what;
        std::string image;
        bool damaged;
        std::vector<uint16_t> devices;
        std::function<void(BusConfigModel&)> check;
    } cases[] = {
        {"fewer than 10 bytes: a fresh model", std::string("\x70\x70\x02\x70", 4), false, {}, nullptr},
        {"an image that begins with the end tag", words({0x7FFF, 0x7002, 0, 0, 0}), false, {}, nullptr},
        {"a record at address 20 is skipped", [&] {
             BusImageParts p = base;
             p.devices = imageDevice(20, buskind::kIo, 2, {{2, "Gone"}}) + p.devices;
             return image(p);
         }(), false, {40, 33}, nullptr},
        {"a repeated LD record is dropped, stale members and groups too", [&] {
             BusImageParts p = base;
             p.groups = words({1, 2, 40, 45, 2, 1, 46});
             p.lds = words({33, 2, 1, 2, 33, 1, 1});
             p.ldCount = 2;
             return image(p);
         }(), false, {40, 33},
         [](BusConfigModel& m) {
             EXPECT_EQ(groupMembers(1, m), std::vector<uint16_t>{40});
             EXPECT_TRUE(groupMembers(2, m).empty());
             EXPECT_EQ(ldGroupWords(33, m), std::vector<uint16_t>{1});
             EXPECT_EQ(m.header(ModelWord::ManagementDevice), 33);
         }},
        {"an unknown tag ends the reading", [&] {
             BusImageParts p = base;
             std::string bytes = image(p);
             const size_t at = bytes.find(words({0x7FFF, 0x5001}));
             bytes.replace(at + 2, 2, words({0x0123}));
             return bytes;
         }(), true, {}, nullptr},
        {"member count one past the end", [&] {
             BusImageParts p = base;
             std::string bytes = image(p);
             bytes.replace(bytes.find(words({0x4000})), 2, words({0x4000, 1, 0x3FFF}));
             return bytes;
         }(), true, {}, nullptr},
        {"LD group count past the end", image([&] {
             BusImageParts p = base;
             p.lds = words({33, 0x7FF0});
             p.ldCount = 1;
             return p;
         }()), true, {}, nullptr},
        {"compact header past the end", [&] {
             BusImageParts p = base;
             p.devices = p.devices.substr(0, p.devices.size() - 1);
             std::string d = imageDevice(41, buskind::kIo, 2);
             d[1] = static_cast<char>(0xFF);  // seven items of 62 bytes
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
        {"extension length past the end", [&] {
             BusImageParts p;
             std::string d = imageDevice(41, buskind::kIo, 5, {}, 8);
             d[2 + 14] = 16;
             d.insert(2 + 16, words({0x7000}));
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
        {"text area length past the end", [&] {
             BusImageParts p;
             std::string d = imageDevice(41, buskind::kIo, 2, {{2, "X"}});
             d[18] = 0x40;
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
        {"a text item without its end", [&] {
             BusImageParts p;
             std::string d = imageDevice(41, buskind::kIo, 2, {{2, "X"}});
             d.back() = 'Y';
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder read;
        parseBusConfigImage(bytesOf(c.image), read.model(), &read.session());
        if (c.damaged) {
            EXPECT_THAT(messageLine(), HasSubstr("damaged"));
        } else {
            EXPECT_EQ(messageLine(), "");
        }
        clearMessageLines();
        if (!c.damaged || !c.devices.empty()) {
            EXPECT_EQ(displayAddresses(read.model()), c.devices);
        }
        if (c.check) c.check(read.model());
        // A usable model: a device can be entered and the model written.
        addBusDevice(read, 50, buskind::kIo, {{2, "Added"}});
        EXPECT_FALSE(writeImage(read).empty());
        EXPECT_TRUE(read.area().guardsIntact());
    }
}

TEST(BusRecordCodec, ExtensionsByFormatAndType) {
    struct Case {
        uint16_t format;
        uint16_t kind;
        uint16_t type;
        bool kept;
    } cases[] = {
        {0, 0x0001, 2, true},       {0x7070, 0x0001, 5, false}, {0x7001, 0x0001, 5, false},
        {0x7002, 0x0001, 5, true},  {0x7002, 0x0001, 0x103, true}, {0x7002, 0x0001, 2, false},
        {0x7002, 0x0420, 5, false}, {0x7003, 0x0001, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << c.kind << " " << c.type);
        std::vector<uint8_t> record(32, 0);
        record[2] = static_cast<uint8_t>(c.kind);
        record[3] = static_cast<uint8_t>(c.kind >> 8);
        record[6] = static_cast<uint8_t>(c.type);
        record[7] = static_cast<uint8_t>(c.type >> 8);
        record[14] = 16;
        normaliseRecordExtension(c.format, record);
        EXPECT_EQ(record[14], c.kept ? 16 : 0);
    }
}

TEST_F(BusImageCodec, ExtensionTravelsWithItsDevice) {
    BusModelBuilder builder;
    addBusDevice(builder, 40, buskind::kIo, {{2, "Drive"}}, 5, 6);
    addBusDevice(builder, 41, buskind::kIo, {{2, "Plain"}}, 1, 6);
    const std::string image = writeImage(builder);
    BusModelBuilder read;
    parseBusConfigImage(bytesOf(image), read.model(), nullptr);
    EXPECT_EQ(messageLine(), "");
    const auto drive = deviceRecord(0, 40, read.model());
    ASSERT_FALSE(drive.empty());
    const uint16_t offset = static_cast<uint16_t>(drive[14] | drive[15] << 8);
    ASSERT_NE(offset, 0);
    const auto extension = read.model().span(deviceTableEntry(40, read.model()) + offset, 6);
    EXPECT_EQ(std::vector<uint8_t>(extension.begin(), extension.end()),
              (std::vector<uint8_t>{6, 0, 0x3C, 0x3C, 0x3C, 0x3C}));
    // Type 1 keeps no extension: it is not written and reads as none.
    const auto plain = deviceRecord(0, 41, read.model());
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain[14] | plain[15] << 8, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(deviceText(0x2000 | 41, read.model()).data())), "Plain");
}

// A device whose kind word carries role and side bits above its kind (two
// items, two channels) keeps its extension too: the file the configurator
// writes passes the check that reading it again makes, and the extension
// comes back.
TEST_F(BusImageCodec, ExtensionOfADeviceWithRoleBitsPassesTheCheck) {
    struct Case {
        uint16_t kind;
        uint16_t type;
    } cases[] = {
        {buskind::kIo, 5}, {buskind::kIoTwoItems, 5}, {buskind::kIoTwoItems, 0x1001}, {buskind::kIoTwoChannel, 0x103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind << " type " << c.type);
        BusModelBuilder builder;
        addBusDevice(builder, 40, buskind::kManagement, {{2, "Controller"}});
        addBusDevice(builder, 50, c.kind, {{2, "Drive"}}, c.type, 6);
        addBusDevice(builder, 51, buskind::kIo, {{2, "Plain"}}, 1);
        const std::string image = writeImage(builder);
        ImageLayout layout;
        EXPECT_EQ(checkBusImage(bytesOf(image), layout), ImageCheck::Valid);
        BusModelBuilder read;
        parseBusConfigImage(bytesOf(image), read.model(), nullptr);
        EXPECT_EQ(displayAddresses(read.model()), (std::vector<uint16_t>{40, 50, 51}));
        const auto drive = deviceRecord(0, 50, read.model());
        ASSERT_FALSE(drive.empty());
        EXPECT_NE(drive[14] | drive[15] << 8, 0);
    }
}

TEST_F(BusImageCodec, ImageOverItsLimitIsNotWritten) {
    // 64 devices of four items, each with ten texts of 40 characters: more
    // than 30000 bytes.
    BusModelBuilder big(65000);
    for (uint16_t address = 32; address <= 95; ++address) {
        std::vector<std::pair<uint8_t, std::string>> texts;
        for (uint8_t code : {2, 4, 16, 17, 18, 19, 20, 21, 22, 23})
            texts.emplace_back(code, std::string(36, 'a' + code % 26) + std::to_string(address * 100 + code));
        addBusDevice(big, address, buskind::kIoFourItems, texts);
    }
    EXPECT_EQ(writeImage(big, 40000), "");
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
    clearMessageLines();
    // A small model into an output too small for it.
    BusModelBuilder small;
    addBusDevice(small, 40, buskind::kIo, {{2, "IO"}});
    EXPECT_EQ(writeImage(small, 100), "");
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
}

}  // namespace
