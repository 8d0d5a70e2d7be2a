// The catalogue of the shipped descriptions, the extraction of attributes
// and the adding of described devices to the bus model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <bit>
#include <sstream>

#include "busdescriptions.h"
#include "busmodel.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/files.h"
#include "testpaths.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// The shipped descriptions in the program folder, loaded into the
// catalogue of a fresh model's session.
class ShippedCatalogue : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        copyShippedDescriptions(dir.path());
        loaded = loadCatalogue(catalogue());
        savedIoPoints = g_ioPointTable;
    }
    void TearDown() override {
        g_ioPointTable = savedIoPoints;
        // The MFP table lives for the run: the devices added leave it as
        // they found it.
        for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
            mfpFile(kMfpClearEntries, nullptr, address, 0, nullptr);
            mfpFile(kMfpClearBlock, nullptr, address, 0, nullptr);
        }
        BusScreenFixture::TearDown();
    }
    DescriptionCatalogue& catalogue() { return builder.catalogue(); }
    DescriptionEntry entry(uint16_t number) { return readDescriptionEntry(catalogueEntry(catalogue(), number)); }
    uint16_t numberOf(const std::string& file) {
        for (uint16_t n = 1; n <= catalogue().descriptionCount; ++n) {
            const auto* image = catalogue().dataArea + entry(n).image;
            const std::string stored(reinterpret_cast<const char*>(image) + 16 + 8 * image[2], image[3]);
            if (stored == "SYS_KL\\" + file) return n;
        }
        ADD_FAILURE() << file << " is not in the catalogue";
        return 0;
    }
    // Adds the description's device with the activations at the address.
    uint16_t add(uint16_t number, uint16_t group, uint16_t activations, uint16_t addressWord) {
        catalogue().modeWord = static_cast<uint16_t>(1 | group << 4);
        catalogue().activationWord = activations;
        catalogue().addressWord = addressWord;
        return addDeviceFromEntry(builder.session(), number);
    }
    // The model of the session (a test may put another there).
    BusConfigModel& model() { return *builder.session().model; }
    std::vector<uint8_t> recordAt(uint16_t address) {
        const uint16_t at = deviceTableEntry(address, model());
        if (at == 0) return {};
        const uint16_t kind = model().word(at + 2u);
        uint16_t size = deviceRecordSize(kind);
        if (const uint16_t extension = model().word(at + 14u)) size = extension + model().word(at + extension);
        const auto bytes = model().span(at, size);
        return {bytes.begin(), bytes.end()};
    }
    std::string textOf(uint16_t address, uint8_t field) {
        const auto text = deviceText(static_cast<uint16_t>(0x6000 | field << 8 | address), model());
        return text.empty() ? std::string() : std::string(reinterpret_cast<const char*>(text.data()));
    }

    BusModelBuilder builder;
    LoadedCatalogue loaded;
    uint16_t* savedIoPoints = nullptr;
};

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char two[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        text += (i % 16 == 0 ? (i == 0 ? "    " : "\n    ") : " ") + std::string(two);
    }
    return text;
}

}  // namespace

TEST_F(ShippedCatalogue, EntriesGroupsOrderAndColumns) {
    ASSERT_EQ(loaded.measureResult, 0);
    ASSERT_EQ(loaded.loadResult, 0);
    struct Row {
        const char* file;
        uint16_t flags;
        uint16_t manufacturer, type, version;
        uint8_t groups[3];
        uint8_t blocks[5];  // MD, LD, IOD 1, IOD 2, SERVER
    };
    // In sorted order: flags (signed), manufacturer, type, version.  The
    // groups count the entries in the order of the files.
    const Row rows[] = {
        {"C_LD", 0x0004, 1, 0x0006, 0x0100, {1, 1, 1}, {0, 2, 0, 0, 0}},
        {"C_LDIOD", 0x0005, 1, 0x0007, 0x0100, {1, 2, 2}, {0, 2, 3, 0, 0}},
        {"C_MDLD", 0x000C, 1, 0x0003, 0x0100, {1, 5, 5}, {2, 3, 0, 0, 0}},
        {"C_MDIOD", 0x000D, 1, 0x0002, 0x0110, {1, 3, 3}, {2, 3, 4, 0, 0}},
        {"C_MDIOD2", 0x000F, 1, 0x0004, 0x0100, {1, 4, 4}, {2, 3, 4, 5, 0}},
        {"IO8_1A", 0x0100, 1, 0x0001, 0x0100, {1, 14, 14}, {0, 0, 0, 0, 2}},
        {"IO8_1B", 0x0100, 1, 0x0001, 0x0200, {1, 14, 15}, {0, 0, 0, 0, 2}},
        {"IN16_5", 0x0100, 1, 0x0005, 0x0100, {1, 10, 10}, {0, 0, 0, 0, 2}},
        {"IO8_11", 0x0100, 1, 0x0011, 0x0100, {1, 13, 13}, {0, 0, 0, 0, 2}},
        {"IO8_101", 0x0100, 1, 0x0101, 0x0100, {1, 11, 11}, {0, 0, 0, 0, 2}},
        {"IO8_102", 0x0100, 1, 0x0102, 0x0100, {1, 12, 12}, {0, 0, 0, 0, 2}},
        {"GEN_141", 0x0100, 1, 0x0141, 0x0100, {1, 7, 7}, {0, 0, 0, 0, 2}},
        {"GEN_501", 0x0100, 1, 0x0501, 0x0100, {1, 8, 8}, {0, 0, 0, 0, 2}},
        {"GEN_1001", 0x0100, 1, 0x1001, 0x0100, {1, 6, 6}, {0, 0, 0, 0, 2}},
        {"NV_1001", 0x0100, 2, 0x1001, 0x0100, {16, 16, 16}, {0, 0, 0, 0, 2}},
        {"NV_7FC1", 0x0100, 2, 0x7FC1, 0x0100, {16, 17, 17}, {0, 0, 0, 0, 2}},
        {"IN16_103", 0x0200, 1, 0x0103, 0x0100, {1, 9, 9}, {0, 0, 0, 0, 2}},
    };
    ASSERT_EQ(catalogue().descriptionCount, std::size(rows));
    for (uint16_t n = 1; n <= std::size(rows); ++n) {
        const Row& row = rows[n - 1];
        SCOPED_TRACE(row.file);
        EXPECT_EQ(numberOf(row.file), n);
        const DescriptionEntry e = entry(n);
        EXPECT_EQ(e.flags, row.flags);
        EXPECT_EQ(e.manufacturer, row.manufacturer);
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.version, row.version);
        EXPECT_EQ(e.manufacturerGroup, row.groups[0]);
        EXPECT_EQ(e.typeGroup, row.groups[1]);
        EXPECT_EQ(e.versionGroup, row.groups[2]);
        EXPECT_EQ(e.mdBlock, row.blocks[0]);
        EXPECT_EQ(e.ldBlock, row.blocks[1]);
        EXPECT_EQ(e.iodBlock1, row.blocks[2]);
        EXPECT_EQ(e.iodBlock2, row.blocks[3]);
        EXPECT_EQ(e.serverBlock, row.blocks[4]);
        // The positions lie in the image and name its strings: the length
        // byte follows the 0xEB byte.
        const uint8_t* image = catalogue().dataArea + e.image;
        for (uint16_t position : {e.manufacturerPosition, e.namePosition, e.versionPosition}) {
            ASSERT_NE(position, 0);
            ASSERT_LT(position, image[10] + (image[11] << 8) + image[12] + (image[13] << 8));
            EXPECT_EQ(image[position], 0xEB);
        }
    }
    // Longest first and second strings of MANUFACTURER, NAME, VERSION_DISPLAY.
    EXPECT_EQ(catalogue().columnWidths[0], 0x0016);  // "Norvan Elektronik GmbH"
    EXPECT_EQ(catalogue().columnWidths[1], 0x1509);  // "IO 8/8 CS", "Controller with 2 I/O"
    EXPECT_EQ(catalogue().columnWidths[2], 0x0004);
    EXPECT_EQ(catalogue().entriesEnd, catalogue().entriesOffset + 24 * std::size(rows));
    EXPECT_EQ(catalogue().dataCapacity, catalogue().entriesEnd);

    EXPECT_EQ(findDescription(7, catalogue(), 0, 0, 0), catalogueEntry(catalogue(), 1));
    EXPECT_EQ(findDescription(0, catalogue(), 1, 1, 0x200), catalogueEntry(catalogue(), 7));
    EXPECT_EQ(findDescription(4, catalogue(), 2, 0x1001, 0), catalogueEntry(catalogue(), 15));
    EXPECT_EQ(findDescription(1, catalogue(), 9, 0x103, 0x100), catalogueEntry(catalogue(), 17));
    EXPECT_EQ(findDescription(0, catalogue(), 3, 1, 0x100), nullptr);
}

TEST_F(ShippedCatalogue, NavigationOverAnImage) {
    DescriptionCatalogue& c = catalogue();
    c.imageOffset = entry(numberOf("IN16_103")).image;
    EXPECT_EQ(navigateDescription(0x4200 | 2, c), 1);  // the first SERVER block
    EXPECT_EQ(c.definitionIndex, 2);
    EXPECT_EQ(navigateDescription(0x2500 | 7, c), 1);   // its NAME and its string lengths
    EXPECT_EQ(c.stringLengths, 8);                      // "Inputs A"
    EXPECT_EQ(navigateDescription(0x1500 | 7, c), 3);   // no number
    EXPECT_EQ(navigateDescription(0x1500 | 9, c), 1);   // CLASS
    EXPECT_EQ(c.lastValueNumber, 1);
    EXPECT_EQ(navigateDescription(0x0200 | 2, c), 1);   // the second SERVER block
    EXPECT_EQ(c.definitionIndex, 3);
    EXPECT_EQ(navigateDescription(0x0200 | 2, c), 3);
    EXPECT_EQ(navigateDescription(0x3400 | 3, c), 1);   // MANUFACTURER in the head
    EXPECT_EQ(c.lastValueNumber, 1);
    EXPECT_EQ(c.stringLengths, 15);
    c.imageOffset = entry(numberOf("IO8_11")).image;
    EXPECT_EQ(navigateDescription(0x4200 | 2, c), 1);
    EXPECT_EQ(navigateDescription(0x0600 | 23, c), 0x101);  // OPTION = TRENNBAR
    // From the last image the next one is the end.
    c.imageOffset = 0;
    uint16_t steps = 0;
    while (navigateDescription(0x100, c) == 1) ++steps;
    EXPECT_EQ(steps, catalogue().descriptionCount - 1);
}

TEST(ExtractAttributes, BitLists) {
    // One SERVER definition holding I_BIT = <values>; the code given as it
    // would be compiled (some of it no compiler writes).
    struct Case {
        const char* what;
        std::vector<uint8_t> values;
        uint16_t status;
        uint16_t low, high;
    };
    const Case cases[] = {
        {"0-7", {0xE8, 0, 0xED, 0xE8, 7}, 0x44, 0x00FF, 0},
        {"3,5,9", {0xE8, 3, 0xEC, 0xE8, 5, 0xEC, 0xE8, 9}, 0x44, 0x0228, 0},
        {"14-17", {0xE8, 14, 0xED, 0xE8, 17}, 0x44, 0xC000, 0x0003},
        {"(2,31)", {0xEE, 0xE8, 2, 0xEC, 0xE8, 31, 0xEF}, 0x44, 0x0004, 0x8000},
        {"a word value or-ed", {0xE8, 0, 0xEC, 0xE9, 0x00, 0x12}, 0x44, 0x1201, 0},
        {"5-3", {0xE8, 5, 0xED, 0xE8, 3}, 0x43, 0, 0},
        {"40", {0xE8, 40}, 0x43, 0, 0},
        {"two numbers without a separator", {0xE8, 1, 0xE8, 2}, 0x43, 0, 0},
        {"a second '-'", {0xE8, 1, 0xED, 0xE8, 2, 0xED, 0xE8, 3}, 0x43, 0, 0},
        {"a double-word value", {0xEA, 0x01, 0x00, 0x00, 0x00}, 0x43, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DEVICE { SERVER { I_BIT = ... } } and a CLASS outside the SERVER.
        std::vector<uint8_t> code = {0xE2, 1, 0xE2, 9, 0xE8, 4, 0xE2, 2, 0xE2, 19};
        code.insert(code.end(), c.values.begin(), c.values.end());
        code.insert(code.end(), {0xE3, 2, 0xE3, 1});
        const auto size = static_cast<uint16_t>(code.size());
        const auto image = imageWithCode(code, {{0x2001, 2, size}, {0x2002, 8, static_cast<uint16_t>(size - 2)}});
        uint16_t kinds[kExtractionWords];
        uint16_t values[kExtractionWords];
        extractAttributesFrom(image, 2, ioDeviceAttributes(), kinds, values);
        // I_BIT is item 7 of the I/O device list.
        EXPECT_EQ(kinds[7] & 0xFF, c.status);
        EXPECT_EQ(kinds[7] >> 8, 19);
        if (c.status == 0x44) {
            EXPECT_EQ(values[7], c.low);
            EXPECT_EQ(values[8], c.high);
        }
        // CLASS stands outside the definition, the rest is missing.
        for (int item : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15}) {
            EXPECT_EQ(kinds[item], kNotFound) << item;
            EXPECT_EQ(values[item], kNotFound) << item;
        }
        EXPECT_EQ(kinds[0] >> 8, 15);
    }
}

TEST(ExtractAttributes, PlainAndTextItemsOfADefinition) {
    // LD { NAME = "L"  VERSION_DISPLAY = 0x0102  TYPE = 7 }
    const std::vector<uint8_t> code = {0xE2, 5, 0xE2, 7, 0xEB, 1, 'L', 0xE2, 8, 0xE9, 0x02, 0x01,
                                       0xE2, 11, 0xE8, 7, 0xE3, 5};
    const auto image = imageWithCode(code, {{0x2005, 2, static_cast<uint16_t>(code.size())}});
    uint16_t kinds[kExtractionWords];
    uint16_t values[kExtractionWords];
    extractAttributesFrom(image, 1, logicDeviceAttributes(), kinds, values);
    const uint16_t codeOffset = static_cast<uint16_t>(image[10] | image[11] << 8);
    EXPECT_EQ(kinds[0], 0x0300);
    EXPECT_EQ(kinds[1], 0x0720);
    EXPECT_EQ(values[1], codeOffset + 4);  // the 0xEB byte of "L"
    EXPECT_EQ(kinds[2], 0x0801);
    EXPECT_EQ(values[2], 0x0102);
    EXPECT_EQ(kinds[3], 0x0B01);
    EXPECT_EQ(values[3], 7);
    // Definition 0: the first eight bytes of the code only.
    extractAttributesFrom(image, 0, logicDeviceAttributes(), kinds, values);
    EXPECT_EQ(kinds[1], 0x0720);
    EXPECT_EQ(kinds[3], kNotFound);
}

// Every shipped description added with every activation choice it offers:
// the records and texts in a committed file.
TEST_F(ShippedCatalogue, EveryDescriptionWithEveryActivation) {
    uint16_t ioPoints[2] = {30, 5};
    g_ioPointTable = ioPoints;
    std::ostringstream out;
    for (uint16_t n = 1; n <= catalogue().descriptionCount; ++n) {
        const DescriptionEntry e = entry(n);
        const auto* image = catalogue().dataArea + e.image;
        const std::string name(reinterpret_cast<const char*>(image) + 16 + 8 * image[2] + 7, image[3] - 7u);
        const bool io = (e.flags & 0xFF) == 0;
        const int lines = io ? e.flags >> 8 : std::popcount(static_cast<unsigned>(e.flags & 0x0F));
        for (uint16_t activations = 1; activations < (1u << lines); ++activations) {
            SCOPED_TRACE(name + " " + std::to_string(activations));
            // A fresh model for each, the catalogue shared.
            BusModelBuilder fresh;
            fresh.session().catalogue = &catalogue();
            catalogue().modeWord = static_cast<uint16_t>(1 | (io ? 3 : 2) << 4);
            catalogue().activationWord = activations;
            catalogue().addressWord = 50;
            ASSERT_EQ(addDeviceFromEntry(fresh.session(), n), 1);
            std::swap(builder.session().model, fresh.session().model);
            const auto record = recordAt(50);
            out << name << " activations " << activations << ":\n" << hex(record) << "\n";
            // The text fields of I/O devices and of logic devices.
            const std::vector<uint8_t> fields = io ? std::vector<uint8_t>{2, 4, 16, 18, 20, 22}
                                                   : std::vector<uint8_t>{2, 4, 5, 7, 12, 14};
            for (uint8_t field : fields) {
                if (2u * textSlotForField(field) + 2 > deviceRecordSize(static_cast<uint16_t>(record[2] | record[3] << 8)))
                    continue;
                const std::string text = textOf(50, field);
                if (!text.empty()) out << "    text " << int(field) << " \"" << text << "\"\n";
            }
            std::swap(builder.session().model, fresh.session().model);
        }
    }
    const std::string golden = std::string(ZLKVG_SOURCE_DIR) + "/tests/buscfg/golden/added_devices.txt";
    if (const char* write = std::getenv("ZLKVG_WRITE_GOLDEN"); write != nullptr && std::string(write) == "1")
        std::ofstream(golden) << out.str();
    std::ifstream in(golden);
    EXPECT_EQ(out.str(), std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(ShippedCatalogue, KindRowsOfTheControllers) {
    // By flags and activation bits (bit 0 the first line: MD, LD, IOD 1,
    // IOD 2 as the description has them).
    struct Case {
        const char* file;
        std::vector<uint16_t> kinds;  // for activations 1, 2, 3, ...
    };
    const Case cases[] = {
        {"C_LD", {0x420}},
        {"C_LDIOD", {0x422, 0x521, 0x521}},
        {"C_MDLD", {0x850, 0x430, 0xC60}},
        {"C_MDIOD", {0x852, 0x432, 0xC62, 0x951, 0x951, 0x531, 0xD61}},
        {"C_MDIOD2", {0x854, 0x434, 0xC64, 0xA55, 0xA55, 0x635, 0xE65, 0x956, 0x956, 0x536, 0xD66, 0xB53, 0xB53,
                      0x733, 0xF63}},
    };
    for (const Case& c : cases) {
        for (uint16_t a = 1; a <= c.kinds.size(); ++a) {
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(a));
            ASSERT_EQ(add(numberOf(c.file), 2, a, 60), 1);
            EXPECT_EQ(builder.model().word(deviceTableEntry(60, builder.model()) + 2u), c.kinds[a - 1]);
        }
    }
}

TEST_F(ShippedCatalogue, ALogicDeviceGetsItsDefaults) {
    uint16_t ioPoints[2] = {30, 5};
    g_ioPointTable = ioPoints;
    // The device list shown: adding has it built again on its next pass.
    BusView list;
    list.style = kViewPrepared | kViewHandlerMoves;
    builder.session().views[0] = &list;
    ASSERT_EQ(add(numberOf("C_MDLD"), 1, 3, 33), 1);
    builder.session().views[0] = nullptr;
    EXPECT_EQ(list.style, kViewHandlerMoves);
    const auto r = recordAt(33);
    ASSERT_EQ(r.size(), 96u);
    const auto word = [&r](int w) { return r[2 * w] | r[2 * w + 1] << 8; };
    EXPECT_EQ(word(0), 33);
    EXPECT_EQ(word(1), 0xC60);
    EXPECT_EQ(word(2), 1);
    EXPECT_EQ(word(3), 3);
    EXPECT_EQ(word(4), 0x0100);
    EXPECT_EQ(word(12), 2);       // LD TYPE
    EXPECT_EQ(word(13), 0x0100);  // LD VERSION_DISPLAY
    EXPECT_EQ(word(14), 1);       // MD TYPE
    EXPECT_EQ(word(15), 0x0100);  // MD VERSION_DISPLAY
    EXPECT_EQ(word(17), 33);
    EXPECT_EQ(word(18), 100);     // EVENT_TIMEOUT
    EXPECT_EQ(word(19), 20);      // BYTE_TIMEOUT
    EXPECT_EQ(word(20), 250);     // not DOMAIN_TIMEOUT
    EXPECT_EQ(word(21), 45);      // not CYCLE_TIMEOUT: 30 + 5 + 10
    EXPECT_EQ(word(22), 3);
    EXPECT_EQ(word(24), 0xFFFF);
    EXPECT_EQ(word(27), 0xFFFF);
    for (int b : {50, 51, 52, 53, 56, 57, 58, 59}) EXPECT_EQ(r[b], 0xFF) << b;
    EXPECT_EQ(textOf(33, 2), "ZLK-C 20");
    EXPECT_EQ(textOf(33, 5), "Management device");
    EXPECT_EQ(textOf(33, 7), "Logic device");
    EXPECT_EQ(builder.model().header(ModelWord::ManagementDevice), 33);
    // Added again over itself, it stays the management device.
    ASSERT_EQ(add(numberOf("C_MDLD"), 1, 3, 33), 1);
    EXPECT_EQ(builder.model().header(ModelWord::ManagementDevice), 33);
}

TEST_F(ShippedCatalogue, AnIoDeviceWithTwoActivationsHasTwoItems) {
    // A device of a type without a handler keeps the two items that adding
    // builds.
    uint8_t* entry = catalogueEntry(catalogue(), numberOf("IN16_103"));
    DescriptionEntry e = readDescriptionEntry(entry);
    const DescriptionEntry shipped = e;
    e.type = 0x0104;
    writeDescriptionEntry(e, entry);
    ASSERT_EQ(add(numberOf("IN16_103"), 3, 3, 41), 1);
    writeDescriptionEntry(shipped, entry);
    const auto r = recordAt(41);
    ASSERT_EQ(r.size(), 68u);
    EXPECT_EQ(r[2] | r[3] << 8, 2);
    EXPECT_EQ(r[6] | r[7] << 8, 0x104);
    EXPECT_EQ(textOf(41, 16), "Inputs A");
    EXPECT_EQ(textOf(41, 18), "Inputs B");
    // One activation: one item.
    ASSERT_EQ(add(numberOf("IN16_103"), 3, 1, 42), 1);
    EXPECT_EQ(recordAt(42).size(), 42u);
}

// The 16-input device's handler decides its kind by the allocation that its
// page before adding was answered with: inputs in both channels make it a
// two-channel device, else one with a single item.
TEST_F(ShippedCatalogue, TheSixteenInputDeviceTakesItsKindFromItsPage) {
    DeviceCursor& cursor = *builder.session().cursor;
    struct Case {
        uint16_t changed;
        uint16_t channelA;
        uint16_t kind;
        uint16_t dioA;
        uint16_t dioB;
    };
    const Case cases[] = {{0x40, 0x00FF, 0x0305, 0x00FF, 0xFF00},
                          {0x40, 0x0000, 0x0101, 0x0000, 0xFFFF},
                          {0x00, 0x00FF, 0x0101, 0xFFFF, 0x0000}};
    uint16_t address = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channelA);
        catalogue().changedWord = c.changed;
        std::fill_n(cursor.textBuffer.begin() + kPageCopyOffset, kPageCopyBytes, uint8_t{0});
        cursor.textBuffer[kPageCopyOffset] = static_cast<uint8_t>(c.channelA);
        cursor.textBuffer[kPageCopyOffset + 1] = static_cast<uint8_t>(c.channelA >> 8);
        ASSERT_EQ(add(numberOf("IN16_5"), 3, 1, address), 1);
        const auto r = recordAt(address);
        EXPECT_EQ(r[2] | r[3] << 8, c.kind);
        EXPECT_EQ(r[16 + 10] | r[16 + 11] << 8, c.dioA);
        EXPECT_EQ(r[16 + 12] | r[16 + 13] << 8, c.dioB);
        ++address;
    }
    catalogue().changedWord = 0;
}

// The 8-input/8-output device is split by its page before adding.
TEST_F(ShippedCatalogue, TheEightPointDeviceTakesItsSplitFromItsPage) {
    struct Case {
        uint16_t changed;
        uint16_t value;
        uint16_t kind;
        uint8_t split;
    };
    const Case cases[] = {{0x40, 0x80, 0x0305, 0}, {0x40, 0x85, 0x0305, 5}, {0x40, 0x88, 0x0101, 0xFF},
                          {0x00, 0x83, 0x0101, 0xFF}};
    uint16_t address = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        catalogue().changedWord = c.changed;
        catalogue().pageValues[0] = c.value;
        ASSERT_EQ(add(numberOf("IO8_1A"), 3, 1, address), 1);
        const auto r = recordAt(address);
        EXPECT_EQ(r[2] | r[3] << 8, c.kind);
        EXPECT_EQ(r[16 + 24], c.split);
        EXPECT_EQ(r[16 + 14], 0x2E);  // a tested output, its input not tested
        ++address;
    }
    catalogue().changedWord = 0;
}

TEST_F(ShippedCatalogue, TheObjectSourceGoesBehindTheRecordAndTheMfpDefaultsAreWritten) {
    const uint16_t n = numberOf("NV_1001");
    ASSERT_EQ(add(n, 3, 1, 44), 1);
    const auto r = recordAt(44);
    // Type 0x1001 makes the kind 0x0302: a record of 68 bytes, the file's
    // 20 bytes behind it.
    EXPECT_EQ(r[2] | r[3] << 8, 0x0302);
    ASSERT_EQ(r.size(), 68u + 20u);
    EXPECT_EQ(r[14] | r[15] << 8, 68);
    const std::vector<uint8_t> objects(r.begin() + 68, r.end());
    EXPECT_EQ(objects, (std::vector<uint8_t>{0x14, 0x00, 0x41, 0x00, 0x02, 0x40, 0x00, 0x00, 0x41, 0x00, 0x25, 0x00,
                                             0x02, 0x01, 0x41, 0x00, 0x29, 0x00, 0x08, 0x01}));
    const std::vector<std::vector<uint8_t>> entries = {{0x41, 0, 0x02, 0x40, 0, 0},
                                                       {0x41, 0, 0x25, 0x00, 2, 1},
                                                       {0x41, 0, 0x29, 0x00, 8, 1},
                                                       {0, 0, 0, 0, 0, 0}};
    for (uint16_t i = 0; i < entries.size(); ++i) {
        std::vector<uint8_t> got(6);
        mfpFile(kSideGet, nullptr, 44, i, got.data());
        EXPECT_EQ(got, entries[i]) << i;
    }
    uint8_t mode = 0;
    mfpFile(kMfpGetMode, nullptr, 44, 0, &mode);
    EXPECT_EQ(mode, 1);
    // Manufacturer 1's type 0x1001 keeps the MFP table as it is.
    ASSERT_EQ(add(numberOf("GEN_1001"), 3, 1, 45), 1);
    mfpFile(kMfpGetMode, nullptr, 45, 0, &mode);
    EXPECT_EQ(mode, 3);
}

TEST_F(ShippedCatalogue, AddressesAndObjectFilesThatAreRefused) {
    // An address word without an address goes to 40 while it is free.
    ASSERT_EQ(add(numberOf("IO8_11"), 3, 1, 0x800), 1);
    EXPECT_EQ(recordAt(40).size(), 42u);
    EXPECT_EQ(textOf(40, 2), "IO 8/8 R");
    // On an occupied address 40 nothing is added or removed.
    const auto before = builder.area().contents();
    EXPECT_EQ(add(numberOf("IN16_5"), 3, 1, 0x400), 0);
    EXPECT_EQ(builder.area().contents(), before);
    EXPECT_EQ(textOf(40, 2), "IO 8/8 R");

    // A DEVICE_OBJ_SOURCE that names no bare file, or a file whose count
    // word does not fit, adds the device without objects.
    struct Case {
        const char* what;
        std::string source;
        std::vector<uint8_t> file;  // written as OBJ.DAT beside the descriptions when not empty
    };
    const std::vector<uint8_t> good = {6, 0, 1, 2, 3, 4};
    const Case cases[] = {
        {"a path up", "../JEMKX.TXT", {}},
        {"a path down", "sub/OBJ.DAT", {}},
        {"a backslash", "SYS_KL\\\\OBJ.DAT", {}},
        {"an odd count", "OBJ.DAT", {5, 0, 1, 2, 3, 4}},
        {"a count beyond the bytes", "OBJ.DAT", {8, 0, 1, 2, 3, 4}},
        {"a count of 0", "OBJ.DAT", {0, 0, 1, 2}},
        {"one byte", "OBJ.DAT", {2}},
        {"a missing file", "NONE.DAT", {}},
    };
    // Each description gets a time of its own, so that its image is
    // compiled again whatever the clock's resolution.
    int64_t time = 1000000000;
    const auto retime = [&] {
        ++time;
        plat::setFileTimes(descriptionFolder(dir.path()) + "/OBJ.KLD", time, time);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty())
            writeDescription(dir.path(), "OBJ.DAT", std::string(c.file.begin(), c.file.end()));
        writeDescription(dir.path(), "OBJ.KLD",
                         "// objects\nDEVICE\nMANUFACTURER = 3, \"M\"\nNAME = 0x7FC1, \"O\"\n"
                         "VERSION_DISPLAY = 1, \"1\"\nSERVER\nNAME = \"S\"\nDEVICE_OBJ_SOURCE = DATEI, \"" +
                             c.source + "\"\nEND_SERVER\nEND_DEVICE\n");
        retime();
        BusModelBuilder own;
        loaded = loadCatalogue(own.catalogue());
        own.catalogue().modeWord = 0x31;
        own.catalogue().activationWord = 1;
        own.catalogue().addressWord = 50;
        const uint16_t number = static_cast<uint16_t>(
            (findDescription(6, own.catalogue(), 3, 0, 0) - catalogueEntryBase(own.catalogue())) / 24 + 1);
        ASSERT_EQ(addDeviceFromEntry(own.session(), number), 1);
        const uint16_t at = deviceTableEntry(50, own.model());
        EXPECT_EQ(own.model().word(at + 14u), 0);
    }
    // The good file is taken.
    writeDescription(dir.path(), "OBJ.DAT", std::string(good.begin(), good.end()));
    writeDescription(dir.path(), "OBJ.KLD",
                     "// objects\nDEVICE\nMANUFACTURER = 3, \"M\"\nNAME = 0x7FC1, \"O\"\n"
                     "VERSION_DISPLAY = 1, \"1\"\nSERVER\nNAME = \"S\"\nDEVICE_OBJ_SOURCE = DATEI, \"OBJ.DAT\"\n"
                     "END_SERVER\nEND_DEVICE\n");
    retime();
    BusModelBuilder own;
    loaded = loadCatalogue(own.catalogue());
    own.catalogue().modeWord = 0x31;
    own.catalogue().activationWord = 1;
    own.catalogue().addressWord = 50;
    const uint16_t number = static_cast<uint16_t>(
        (findDescription(6, own.catalogue(), 3, 0, 0) - catalogueEntryBase(own.catalogue())) / 24 + 1);
    ASSERT_EQ(addDeviceFromEntry(own.session(), number), 1);
    const uint16_t at = deviceTableEntry(50, own.model());
    EXPECT_EQ(own.model().word(at + 14u), 68);
    EXPECT_EQ(own.model().word(at + 68u), 6);
}

// A SERVER block's VERSION_DISPLAY and TYPE go to DIO bytes 10 and 12 of
// the part.  The 8-input/8-output device reads them there later (byte 12
// its variant, bytes 10 to 13 the version and type words of its bus data):
// adding it keeps them.  A generic object type (0x0141 here; also 0x0501,
// 0x1001, 0x7FC1) keeps its input and output masks in those two words and
// reads them back from there, its bus data its own block: adding it
// leaves the masks there.
TEST_F(ShippedCatalogue, ServerVersionAndTypeStayWhereReadAndObjectTypesKeepTheirMasksThere) {
    writeDescription(dir.path(), "OBJ141.KLD",
                     "// object type\nDEVICE\nMANUFACTURER = 3, \"M\"\nNAME = 0x0141, \"O\"\n"
                     "VERSION_DISPLAY = 1, \"1\"\nSERVER\nNAME = \"S\"\nVERSION_DISPLAY = 0x10\nTYPE = 2\n"
                     "I_BIT = 0-3\nO_BIT = 8\nEND_SERVER\nEND_DEVICE\n");
    loaded = loadCatalogue(catalogue());
    const uint16_t objectType = static_cast<uint16_t>(
        (findDescription(6, catalogue(), 3, 0, 0) - catalogueEntryBase(catalogue())) / kCatalogueEntryBytes + 1);
    DeviceCursor& cursor = *builder.session().cursor;
    struct Case {
        const char* what;
        uint16_t description;
        uint16_t address;
        uint16_t word10, word12;  // DIO words 10 and 12 after adding
        uint16_t inputs, outputs;  // the masks that selecting the device loads
    } cases[] = {
        {"8 inputs, 8 outputs: version 0x10, type 2, byte 13 cleared", numberOf("IO8_1A"), 41, 0x0010, 0x0002, 0x00FF,
         0x00FF},
        {"type 0x0141: input mask, output mask", objectType, 42, 0x000F, 0x0100, 0x000F, 0x0100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(add(c.description, 3, 1, c.address), 1);
        const auto r = recordAt(c.address);
        ASSERT_GE(r.size(), 42u);
        EXPECT_EQ(r[16 + 10] | r[16 + 11] << 8, c.word10);
        EXPECT_EQ(r[16 + 12] | r[16 + 13] << 8, c.word12);
        selectDevice(1, static_cast<uint16_t>(c.address | kFirstSide), cursor, model());
        EXPECT_EQ(cursor.scratch[kScratchInputMask], c.inputs);
        EXPECT_EQ(cursor.scratch[kScratchOutputMask], c.outputs);
        flushCursorDevice(0, cursor, model());
        EXPECT_EQ(messageLine(), "");
    }
}

TEST_F(ShippedCatalogue, TheChosenEntryComesFromTheVersionView) {
    // The row under the cursor of the "Device version" view names the entry
    // in its second word.
    BusView& versions = builder.view(7);
    const uint16_t n = numberOf("IO8_1B");
    versions.content[4 * 2 + 2] = static_cast<uint8_t>(n);
    versions.cursor = 2;
    catalogue().modeWord = 0x31;
    catalogue().activationWord = 1;
    catalogue().addressWord = 55;
    EXPECT_EQ(addDeviceFromDescription(builder.session()), 1);
    EXPECT_EQ(builder.model().word(deviceTableEntry(55, builder.model()) + 8u), 0x0200);
    versions.cursor = 3;  // a row without an entry
    EXPECT_EQ(addDeviceFromDescription(builder.session()), 0);
}
