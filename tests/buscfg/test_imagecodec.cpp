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

// Filling the buffer with 0xEE makes a byte that the writer skips stand out, since cleared text
// slots and unset words are expected to be 0. Only the first `length` bytes come back; a length of
// 0 gives an empty string, which is how the tests see that the writer refused.
std::string writeImage(BusModelBuilder& builder, size_t capacity = 30000) {
    std::vector<uint8_t> out(capacity, 0xEE);
    const uint16_t length = buildBusConfigImage(out, builder.session());
    return std::string(out.begin(), out.begin() + length);
}

// The span only points into the string, so the image must be a named object that outlives the call
// it is passed to.
std::span<const uint8_t> bytesOf(const std::string& image) {
    return {reinterpret_cast<const uint8_t*>(image.data()), image.size()};
}

// Words are little-endian: bytes 0x3C 0x49 give 0x493C. The casts to uint8_t keep a byte of 0x80
// or more from being sign-extended and spilling ones into the high byte. The caller must make sure
// that offset + 1 lies within the image.
uint16_t wordOf(const std::string& image, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(image[offset]) | static_cast<uint8_t>(image[offset + 1]) << 8);
}

class BusImageCodec : public BusScreenFixture {};

// A device of the model and of the expected image, field by field.
struct LaidOutDevice {
    uint16_t address;
    // The low seven bits choose the layout: below 32 it is an I/O device, otherwise a logic
    // device. The bits above them do not affect that choice.
    uint16_t kind;
    uint16_t type;
    std::vector<std::pair<uint8_t, std::string>> texts;  // in field-code order
    // The count includes the extension's own length word, so 4 means the length word and two
    // further bytes.
    uint16_t extensionBytes = 0;                         // 0: none
};

// The words of a record: address, kind, manufacturer, type and version,
// then each word a value of its own (the address in the high byte, the
// word's index in the low byte), except the words of the text slots (5 and
// 6, words 1 and 2 of each I/O item; a logic device's words 5 to 11 and
// words 1 and 2 of its two items), which are 0 in the image; word 7 the
// extension's offset.
std::vector<uint16_t> layoutWords(const LaidOutDevice& d, size_t words, uint16_t extensionAt) {
    std::vector<uint16_t> w(words);
    // Each word names its device and its place, so a shifted or swapped word shows in the
    // comparison: word 12 of device 40 is 0x280C. The fixed words and the text slots are
    // overwritten below.
    for (size_t i = 0; i < words; ++i) w[i] = static_cast<uint16_t>(d.address << 8 | i);
    w[0] = d.address;
    w[1] = d.kind;
    w[2] = 0x0001;
    w[3] = d.type;
    w[4] = 0x0123;
    std::vector<size_t> slots;
    if ((d.kind & 0x7F) < 32) {
        slots = {5, 6};
        // An I/O record has a base of 8 words and items of 13. With 34 words the items start at 8
        // and 21, which clears words 9, 10, 22 and 23; with 21 words there is only the item at 8.
        for (size_t item = 8; item + 13 <= words; item += 13) slots.insert(slots.end(), {item + 1, item + 2});
    } else {
        // A logic device has a base of 30 words and two items of 9, starting at words 30 and 39,
        // hence 31, 32, 40 and 41.
        slots = {5, 6, 7, 8, 9, 10, 11, 31, 32, 40, 41};
    }
    for (size_t slot : slots) w[slot] = 0;
    // This must follow the clearing loop, because word 7 is also in the logic device's list and
    // the offset would be lost.
    w[7] = extensionAt;
    return w;
}

// An extension of 6 bytes becomes 06 00 E2 E3 E4 E5: the length word, then bytes that tell their
// own position. A device without an extension gives no bytes at all, not even a length.
std::string extensionOf(const LaidOutDevice& d) {
    if (d.extensionBytes == 0) return {};
    std::string bytes;
    appendImageWord(bytes, d.extensionBytes);
    for (uint16_t i = 2; i < d.extensionBytes; ++i) bytes.push_back(static_cast<char>(0xE0 + i));
    return bytes;
}

// The device entered into the model: its words, its extension behind the
// record when it has one, and its texts as items.
void enterLaidOut(BusModelBuilder& builder, const LaidOutDevice& d) {
    const uint16_t size = deviceRecordSize(d.kind);
    std::string source;
    // The extension follows the record directly, so its offset from the start of the record equals
    // the record's size. This is the size for the kind in the model, which need not be the size of
    // the compact record in an image.
    for (uint16_t w : layoutWords(d, size / 2u, d.extensionBytes != 0 ? size : 0)) appendImageWord(source, w);
    source += extensionOf(d);
    std::string area;
    // A text item is its code byte, the text and a closing NUL, so "Inputs" takes 8 bytes. The
    // length word written before the area counts the items but not itself.
    for (const auto& [code, text] : d.texts) area += std::string(1, static_cast<char>(code)) + text + '\0';
    appendImageWord(source, static_cast<uint16_t>(area.size()));
    source += area;
    const std::vector<uint8_t> bytes(source.begin(), source.end());
    // A return of 0 means that the record was not entered. ASSERT leaves only this helper, so the
    // calling test goes on after reporting the failure.
    ASSERT_NE(insertDeviceRecord(0, 0xFF, bytes, {}, builder.model()), 0);
}

// The index of the first byte where two images differ, for the message.
std::string firstDifference(const std::string& a, const std::string& b) {
    // When one image is the beginning of the other, the index ends at the shorter size; for equal
    // images it is the common size.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

// The writer's image of a model that has each kind of record, against the
// image laid out here from the format: header words, alarm table, groups
// and LDs with what may stay, device records in their order with their
// compact headers, cleared text slots, extensions and text items, the
// controller-data section in address order, the checksum.
TEST_F(BusImageCodec, WrittenImageIsTheFormatFieldByField) {
    // The six devices cover both layouts, extensions that are kept and extensions that are
    // dropped. "Inputs" is the text of two of them on purpose, for the check of shared texts after
    // reading back.
    const LaidOutDevice md{33, 0x0C20, 2, {{2, "Controller"}, {5, "MD part"}, {7, "LD part"}}};
    const LaidOutDevice ld{34, buskind::kLogic, 2, {{2, "Logic"}}, 4};  // a logic device's extension is dropped
    const LaidOutDevice gateway{36, buskind::kLogicWithIo, 7, {{2, "Gateway"}, {12, "Side A"}, {14, "Side B"}}};
    const LaidOutDevice plain{41, buskind::kIo, 1, {{2, "Inputs"}, {17, "Lamp"}}, 6};  // type 1: no extension
    const LaidOutDevice objects{50, buskind::kIoTwoItems, 0x1001, {{2, "Drive"}, {4, "Hall 2"}, {16, "A"}, {18, "B"}}, 8};
    const LaidOutDevice inputs{40, buskind::kIoTwoChannel, 5, {{2, "Inputs"}, {16, "Chan"}}, 6};

    BusModelBuilder builder;
    BusConfigModel& model = builder.model();
    // Display order: the I/O devices first, then the logic devices.
    for (const LaidOutDevice* d : {&plain, &objects, &inputs, &gateway, &ld, &md}) enterLaidOut(builder, *d);
    builder.group(1, {40, 50 | kFirstSide});
    builder.group(2, {50 | kSecondSide, 36 | kMemberWithIo});
    builder.group(3, {34});  // no member that may be one: not written
    // Group 3 is dropped by the writer, so this LD keeps group 1 alone and its expected record is
    // 33, 1, 1.
    builder.ld(33, {1, 3});
    builder.ld(34, {2 | kSlaveAccess});
    builder.ld(36, {3});  // no group left: not written
    model.setHeader(ModelWord::ManagementDevice, 33);
    model.setHeader(ModelWord::ProjectLd, 34);
    model.setHeader(ModelWord::BusParameter3, 0x0800);
    // The eight header words from AlteredFlags on lie next to each other and are set by index, to
    // 0x1100 up to 0x1107. The second of them is BusParameter5, which is therefore 0x1101 after
    // reading back.
    for (uint16_t i = 0; i < 8; ++i)
        model.setHeader(static_cast<ModelWord>(static_cast<uint16_t>(ModelWord::AlteredFlags) + i),
                        static_cast<uint16_t>(0x1100 + i));
    // The table holds words, so entry 5 is 10 bytes in. One entry that differs from 0xFFFF is
    // enough to have the whole table written.
    model.setWord(model.header(ModelWord::BusParameterTableOffset) + 2 * 5, 0x0003);
    // The controller-data section with its entries in the model in falling
    // address order.
    const BusEntry entry40 = plainBusEntry(40, 0x00FF, 0x000F, 0x0001);
    const BusEntry entry50 = interleavedBusEntry(50, {0x0003, 0x000C}, {0x0001, 0x0002});
    {
        // The section starts with 64 offset words, one for each address from 32 on, followed here
        // by two entries of 26 bytes: device 40 at 128 and device 50 at 154. The next line swaps
        // the entries and leaves the offset words alone.
        const std::string ordered = busSection(busData({entry40, entry50}));
        std::string reversed = ordered.substr(0, 128) + ordered.substr(128 + 26, 26) + ordered.substr(128, 26);
        // The offset words must follow the swapped entries: device 40 has its word at byte 16 and
        // now points to 154, device 50 has its word at byte 36 and now points to 128. Both offsets
        // are below 256, so changing the low byte is enough.
        reversed[2 * (40 - 32)] = static_cast<char>(128 + 26);
        reversed[2 * (50 - 32)] = static_cast<char>(128);
        const uint16_t place = model.allocate(static_cast<uint16_t>(reversed.size()));
        for (size_t i = 0; i < reversed.size(); ++i) model.setByte(static_cast<uint32_t>(place + i), static_cast<uint8_t>(reversed[i]));
        // The model refers to the section through this header word, so it is set once the bytes
        // are in the allocated place.
        model.setHeader(ModelWord::ControllerDataOffset, place);
    }

    // The expected image is put together from parts, without the writer, so that a mistake in the
    // writer cannot appear on both sides of the comparison.
    BusImageParts parts;
    parts.managementDevice = 33;
    parts.projectLd = 34;
    parts.testBits = 0x0800;
    parts.filler = true;  // a device of type 5
    for (uint16_t i = 0; i < 8; ++i) parts.busWords[i] = static_cast<uint16_t>(0x1100 + i);
    std::array<uint16_t, 64> alarms{};
    alarms.fill(0xFFFF);
    alarms[5] = 0x0003;
    parts.alarms = alarms;
    // A group is its number, its member count and its members: 1, 2, then 40 and 50 with its side
    // bit; then 2, 2 and the two members of group 2. Group 3 is absent.
    for (uint16_t w : {1, 2, 40, 50 | kFirstSide, 2, 2, 50 | kSecondSide, 36 | kMemberWithIo}) appendImageWord(parts.groups, w);
    // An LD record is its address, its group count and its group words, with access bits kept in
    // the group word.
    for (uint16_t w : {33, 1, 1, 34, 1, 2 | kSlaveAccess}) appendImageWord(parts.lds, w);
    parts.ldCount = 2;
    // Management device, then those that may be Project LD, then the rest,
    // each in display order.  Compact headers: a 60-byte base and two
    // 18-byte items; a 16-byte base and one or two 26-byte items.
    const auto laidOut = [](const LaidOutDevice& d, uint16_t header, size_t words, bool extension) {
        // In the image the extension offset counts from the start of the compact record behind its
        // header: 68 for the 34 words of device 50, 42 for the 21 words of device 40.
        return imageRecord(header, layoutWords(d, words, extension ? static_cast<uint16_t>(2 * words) : 0),
                           extension ? extensionOf(d) : std::string(), d.texts);
    };
    // The low seven bits of a compact header are the base size, the next six the item size and the
    // top three the item count. 0x493C is 60 + 2 * 18 = 96 bytes or 48 words, 0x2D10 is 16 + 26 =
    // 42 bytes, and 0x4D10 is 16 + 2 * 26 = 68 bytes.
    parts.devices = laidOut(md, 0x493C, 48, false) + laidOut(gateway, 0x493C, 48, false) +
                    laidOut(ld, 0x493C, 48, false) + laidOut(plain, 0x2D10, 21, false) +
                    laidOut(objects, 0x4D10, 34, true) + laidOut(inputs, 0x2D10, 21, true);
    parts.section = busData({entry40, entry50});
    const std::string expected = busImage(parts);

    const std::string image = writeImage(builder);
    EXPECT_EQ(image, expected) << firstDifference(image, expected);
    EXPECT_EQ(messageLine(), "");
    ImageLayout layout;
    // The hand-made image must pass the check as well, or the reading below would start from an
    // image that is not sound.
    EXPECT_EQ(checkBusImage(bytesOf(expected), layout), ImageCheck::Valid);

    // Read back: the same devices, groups, LDs, texts and roles; with a
    // management device the altered flags are cleared.
    BusModelBuilder read;
    // The expected image is read, not the written one, so the reading is tested independently of
    // the writer's result.
    parseBusConfigImage(bytesOf(expected), read.model(), nullptr);
    EXPECT_EQ(messageLine(), "");
    BusConfigModel& back = read.model();
    // The model read takes the order of the image as its display order, so it differs from the
    // order in which the devices were entered.
    EXPECT_EQ(displayAddresses(back), (std::vector<uint16_t>{33, 36, 34, 41, 50, 40}));
    EXPECT_EQ(groupMembers(2, back), (std::vector<uint16_t>{50 | kSecondSide, 36 | kMemberWithIo}));
    EXPECT_EQ(ldGroupWords(34, back), (std::vector<uint16_t>{2 | kSlaveAccess}));
    EXPECT_EQ(back.header(ModelWord::ManagementDevice), 33);
    EXPECT_EQ(back.header(ModelWord::ProjectLd), 34);
    EXPECT_EQ(back.header(ModelWord::AlteredFlags), 0);
    EXPECT_EQ(back.header(ModelWord::BusParameter5), 0x1101);
    EXPECT_EQ(back.header(ModelWord::ControllerDataOffset), 0) << "the section is not loaded";
    const auto name40 = deviceText(0x2000 | 40, back);
    const auto name41 = deviceText(0x2000 | 41, back);
    ASSERT_FALSE(name40.empty());
    // Devices 40 and 41 carry the same text "Inputs". The image holds it once for each device, but
    // the model stores it once, and the byte in front of the text counts its two users.
    EXPECT_EQ(name40.data(), name41.data());
    EXPECT_EQ(name40.data()[-1], 2) << "reference count";
    // The shift binds before the ORs, so the key is 0x6E24, and it must find the text entered
    // under code 14.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(deviceText(0x6000 | 14 << 8 | 36, back).data())), "Side B");
    // With the section and the altered flags as they were, the model read
    // writes the same bytes again.
    setControllerSection(back, {entry40, entry50});
    for (uint16_t i = 0; i < 8; ++i)
        back.setHeader(static_cast<ModelWord>(static_cast<uint16_t>(ModelWord::AlteredFlags) + i),
                       static_cast<uint16_t>(0x1100 + i));
    const std::string again = writeImage(read);
    EXPECT_EQ(again, expected) << firstDifference(again, expected);
}

// Reading a configuration: the management device is the first device that
// may be one, whatever tag 0x1001 says; finding one clears the altered
// flags, finding none leaves them as the image gave them.
TEST_F(BusImageCodec, ReadingSettlesTheManagementDeviceAndItsAlteredFlags) {
    // This image comes from the writer, which stores a management device only if the device may be
    // one.
    const auto written = [](uint16_t kind, uint16_t managementDevice, uint16_t flags) {
        BusModelBuilder builder;
        addBusDevice(builder, 40, kind, {{2, "Device"}});
        builder.model().setHeader(ModelWord::ManagementDevice, managementDevice);
        builder.model().setHeader(ModelWord::AlteredFlags, flags);
        return writeImage(builder);
    };
    // This image is laid out by hand, because the writer puts 0 in place of a device that may not
    // hold the role and so cannot produce such a tag 0x1001.
    const auto byHand = [](uint16_t kind, uint16_t tag1001, uint16_t flags) {
        BusImageParts parts;
        parts.devices = imageDevice(40, kind, 2);
        parts.managementDevice = tag1001;
        parts.busWords[0] = flags;
        return busImage(parts);
    };
    struct Case {
        const char* what;
        std::string image;
        uint16_t managementDevice;
        uint16_t flags;
    } cases[] = {
        {"a management device saved as such", written(buskind::kManagement, 40, 1), 40, 0},
        {"no device that may be management device", written(buskind::kIo, 0, 2), 0, 2},
        {"tag 0x1001 names none", byHand(buskind::kManagement, 0, 5), 40, 0},
        {"tag 0x1001 names a device that may not be one", byHand(buskind::kIo, 40, 3), 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder read;
        parseBusConfigImage(bytesOf(c.image), read.model(), nullptr);
        EXPECT_EQ(messageLine(), "");
        EXPECT_EQ(read.model().header(ModelWord::ManagementDevice), c.managementDevice);
        EXPECT_EQ(read.model().header(ModelWord::AlteredFlags), c.flags);
    }
}

// A text item whose code byte names no field (above 63) is passed over:
// its device and the devices behind it are read.
TEST_F(BusImageCodec, TextItemWithACodeAbove63IsPassedOver) {
    BusModelBuilder builder;
    addBusDevice(builder, 40, buskind::kIo, {{2, "A"}});
    addBusDevice(builder, 41, buskind::kIo, {{2, "B"}});
    std::string image = writeImage(builder);
    // The literal is split because A is a hex digit and "\x02A" would be read as a single escape.
    // The length of 3 takes in the closing NUL, which a plain C string would lose.
    const size_t item = image.find(std::string("\x02" "A\0", 3));
    ASSERT_NE(item, std::string::npos);
    // 0x82 is 130, while its low six bits are still 2. A parser that masked the code instead of
    // refusing it would store the text as field 2, and the check for an empty text below would
    // fail.
    image[item] = static_cast<char>(0x82);
    // The changed byte no longer agrees with the checksum, so the image is sealed again; otherwise
    // the check would fail on the checksum and not get to show how the item is treated.
    sealImage(image);

    ImageLayout layout;
    EXPECT_EQ(checkBusImage(bytesOf(image), layout), ImageCheck::Valid);
    BusModelBuilder read;
    parseBusConfigImage(bytesOf(image), read.model(), &read.session());
    EXPECT_EQ(messageLine(), "");
    EXPECT_EQ(displayAddresses(read.model()), (std::vector<uint16_t>{40, 41}));
    EXPECT_TRUE(deviceText(0x2000 | 40, read.model()).empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(deviceText(0x2000 | 41, read.model()).data())), "B");
}

TEST_F(BusImageCodec, WriterRules) {
    struct Case {
        const char* what;
        std::function<void(BusModelBuilder&)> build;
        std::function<void(const std::string&, BusConfigModel&)> check;  // the image and the model read back
    } cases[] = {
        {"devices that may be management device first, then Project LD, then the others",
         [](BusModelBuilder& b) {
             // The devices are entered in the reverse of the expected order, so an order merely
             // carried over from the model would fail.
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
             // The bytes read as tag 0x5002, address 34, one group, group 4 and the end word
             // 0x7FFF. The explicit length of 10 is needed because the string contains NULs.
             EXPECT_NE(image.find(std::string("\x02\x50\x22\x00\x01\x00\x04\x00\xFF\x7F", 10)), std::string::npos)
                 << "tag 0x5001 + 1 LD record";
         }},
        {"a logic device's block (type, version, timeouts) from base word 12 on is kept",
         [](BusModelBuilder& b) {
             addBusDevice(b, 34, buskind::kLogic, {});
             const auto record = deviceRecord(0, 34, b.model());
             // The record is a view into the model, so this changes the model itself. Only the low
             // byte of each word is set, to the word's own index, and only that byte is compared
             // after reading.
             for (size_t w = 12; w <= 15; ++w) record[2 * w] = static_cast<uint8_t>(w);
         },
         [](const std::string&, BusConfigModel& read) {
             const auto record = deviceRecord(0, 34, read);
             for (size_t w : {12, 13, 14, 15}) EXPECT_EQ(record[2 * w], w) << "word " << w;
         }},
        {"a type 5 device writes 0x6000 0x6000 in words 10 and 11",
         [](BusModelBuilder& b) { addBusDevice(b, 40, buskind::kIo, {}, 5); },
         [](const std::string& image, BusConfigModel&) {
             // Words 10 and 11 are at bytes 20 and 22 of the image.
             EXPECT_EQ(wordOf(image, 20), 0x6000);
             EXPECT_EQ(wordOf(image, 22), 0x6000);
         }},
        {"type 0x103 too, a type 2 device does not",
         [](BusModelBuilder& b) {
             // The device of type 2 comes first, so the writer has to look beyond the first device
             // to find the one that calls for the filler.
             addBusDevice(b, 40, buskind::kIo, {}, 2);
             addBusDevice(b, 41, buskind::kIo, {}, 0x103);
         },
         [](const std::string& image, BusConfigModel&) { EXPECT_EQ(wordOf(image, 20), 0x6000); }},
        {"no device of type 5: tag 0x1030 and 0x7EEE; no alarm word set: no table",
         [](BusModelBuilder& b) { addBusDevice(b, 40, buskind::kIo, {}, 2); },
         [](const std::string& image, BusConfigModel&) {
             EXPECT_EQ(wordOf(image, 20), 0x1030);
             EXPECT_EQ(wordOf(image, 22), 0x7EEE);
             // Word 28, at byte 56, is where the alarm table would begin. Without the table the
             // tag of the groups, 0x4000, moves up to this place.
             EXPECT_EQ(wordOf(image, 56), 0x4000);
         }},
        {"an alarm word set writes the table",
         [](BusModelBuilder& b) {
             // Byte 126 is word 63, the last of the 64, so a search for set words that stops one
             // short would miss it. In the image the table follows its tag at byte 58, which puts
             // this word at byte 184.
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
             // Header word 5 is at byte 10 and word 7 at byte 14; they hold the management device
             // and the Project LD.
             EXPECT_EQ(wordOf(image, 10), 0);
             EXPECT_EQ(wordOf(image, 14), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder builder;
        c.build(builder);
        const std::string image = writeImage(builder);
        // An empty image must stop the test here, because the checks read words at fixed offsets
        // without testing the size.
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
    // The I/O device stands before the management device, so the expected order {40, 33} shows
    // that reading does not sort the devices by role, and that the search for a management device
    // goes past the first record.
    base.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + imageDevice(33, buskind::kManagement, 0);
    struct Case {
        const char* what;
        std::string image;
        bool damaged;
        // For a damaged image an empty list means that the devices are not compared; for a sound
        // one it means that there must be none.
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
             // Group 1 has members 40 and 45, group 2 only 46. Neither 45 nor 46 is a device of
             // this image, so group 1 shrinks to 40 and group 2 disappears.
             p.groups = words({1, 2, 40, 45, 2, 1, 46});
             // LD 33 appears twice, first with groups 1 and 2, then with group 1. The first record
             // loses group 2 because that group is left empty, and the second record must not add
             // group 1 again.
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
             // The offset of 2 keeps the 0x7FFF that ends the groups and replaces only the tag
             // behind it, so the reader meets the unknown tag exactly where it expects a new
             // section.
             bytes.replace(at + 2, 2, words({0x0123}));
             return bytes;
         }(), true, {}, nullptr},
        {"member count one past the end", [&] {
             BusImageParts p = base;
             std::string bytes = image(p);
             // Group 1 is inserted with a count of 0x3FFF, that is 16383 members or 32766 bytes,
             // far more than the image has left.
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
             // The top three bits of the header become 7 and the next six 62, so the items alone
             // would take 434 bytes. Device 40 in front is whole and must still be read.
             d[1] = static_cast<char>(0xFF);  // seven items of 62 bytes
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
        {"extension length past the end", [&] {
             BusImageParts p;
             std::string d = imageDevice(41, buskind::kIo, 5, {}, 8);
             // Behind the 2-byte compact header, byte 14 of the record is the low byte of word 7.
             // The offset of 16 points directly behind the base, where the next line puts a length
             // word of 0x7000, or 28672 bytes.
             d[2 + 14] = 16;
             d.insert(2 + 16, words({0x7000}));
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
        {"text area length past the end", [&] {
             BusImageParts p;
             std::string d = imageDevice(41, buskind::kIo, 2, {{2, "X"}});
             // Byte 18 follows the compact header and 16 bytes of record and is the low byte of
             // the text area's length. It now claims 64 bytes, while the one item there takes 3.
             d[18] = 0x40;
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + d;
             return image(p);
         }(), true, {40}, nullptr},
        {"a record that does not fit the record of its kind", [&] {
             BusImageParts p;
             p.devices = imageDevice(40, buskind::kIo, 2, {{2, "IO"}}) + imageDevice(41, 0x5F44, 2);
             return image(p);
         }(), true, {40}, nullptr},
        {"a text item without its end", [&] {
             BusImageParts p;
             std::string d = imageDevice(41, buskind::kIo, 2, {{2, "X"}});
             // The last byte is the NUL that closes the text "X". The area's length stays right,
             // so the only fault is that the item runs to the end of the area without being
             // closed.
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
        // The message is cleared before the model is used further, so that it cannot be taken for
        // a message of the next case.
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
    // The rows show that the format decides first: 0 and 0x7003 keep the extension even for type
    // 2, 0x7070 and 0x7001 drop it even for type 5. With 0x7002 the device decides: types 5 and
    // 0x103 of an I/O device keep it, type 2 does not, and kind 0x0420, a logic device by its low
    // bits, loses it.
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
        // Byte 14 is the low byte of word 7, the extension's offset. Any value other than 0 says
        // that there is an extension, and dropping it means setting this word to 0.
        record[14] = 16;
        normaliseRecordExtension(c.format, record);
        EXPECT_EQ(record[14], c.kept ? 16 : 0);
    }
}

TEST_F(BusImageCodec, ExtensionTravelsWithItsDevice) {
    BusModelBuilder builder;
    // Both devices are entered with 6 extension bytes and differ in type: 5 keeps its extension in
    // the image, 1 does not.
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
    // The offset counts from the start of the record, so the record's place in the model is added
    // to it. The 6 bytes are the length word, which counts itself, and four bytes of content.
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
        // This device lies behind the one with the extension. If the extension's length were
        // written or read wrongly, its record would start at the wrong place and 51 would be
        // missing from the addresses below.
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
    // The output of 40000 bytes is larger than the image needs, so the refusal comes from the
    // limit on the image and not from the size of the buffer.
    EXPECT_EQ(writeImage(big, 40000), "");
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
    // Without this the message of the first half would satisfy the last check even if the small
    // output produced none.
    clearMessageLines();
    // A small model into an output too small for it.
    BusModelBuilder small;
    addBusDevice(small, 40, buskind::kIo, {{2, "IO"}});
    EXPECT_EQ(writeImage(small, 100), "");
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
}

}  // namespace
