// A configuration file that the configurator wrote, with one device record
// changed as a damaged file may change it, opened and saved twice: a record
// that the model cannot hold as it stands is refused when the file is
// opened and nothing is written; any other file opens without a consistency
// question and the configuration it is saved as saves back to the same
// bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "busconfigurator.h"
#include "busimage.h"
#include "busmodel.h"
#include "keyfeeder.h"
#include "buscfg/configurator.h"
#include "buscfg/image.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using testing::HasSubstr;
using testing::Not;

uint16_t wordOf(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
void setWordOf(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// The device record of an address: its compact header and its record bytes.
std::string recordOf(const std::string& image, uint16_t address) {
    for (size_t at : imageDeviceRecords(image)) {
        if ((wordOf(image, at + 2) & 0x7F) != address) continue;
        const uint16_t header = wordOf(image, at);
        return image.substr(at, 2u + (header & 0x7F) + (header >> 13) * ((header >> 7) & 0x3F));
    }
    return {};
}

constexpr uint16_t kPlainType = 0x0999;

class ReopenedConfiguration : public BusConfiguratorFixture {
protected:
    // The example bus with a device of two items and a device with an
    // extension, saved by leaving the configurator.
    std::string programsFile() {
        BusModelBuilder bus;
        exampleBus(bus);
        bus.typedDevice(51, buskind::kIoTwoItems, kPlainType);
        addBusDevice(bus, 50, buskind::kIo, {{2, "Drive"}}, kPlainType, 6);
        writeConfiguration(bus);
        leave();
        return readFile(projectFile(kWorkingImageName));
    }
    // Opens the configurator and leaves it, saving; the message line at
    // every wait.
    std::vector<std::string> leave() {
        std::vector<std::string> messages;
        run({kEsc, kEnter}, [&](int) { messages.push_back(messageLine()); });
        close();
        return messages;
    }
};

// The record of the address in the file with its kind word changed, and
// the file's check made right again.
std::string withKind(std::string image, uint16_t address, uint16_t kind) {
    for (size_t at : imageDeviceRecords(image))
        if ((wordOf(image, at + 2) & 0x7F) == address) setWordOf(image, at + 4, kind);
    sealImage(image);
    return image;
}

TEST_F(ReopenedConfiguration, ARecordThatDoesNotFitItsKindIsRefusedAndNothingWritten) {
    const std::string saved = programsFile();
    struct Case {
        const char* what;
        uint16_t address;
        uint16_t kind;
    } cases[] = {
        {"an unknown kind word on an I/O device", 33, 0x5F44},
        {"an unknown kind word on a device with an extension", 50, 0x5F44},
        {"an unknown kind word on a logic device", 40, 0x5F44},
        {"a logic device's kind on an I/O device's record", 33, buskind::kLogic},
        {"an I/O device's kind on a logic device's record", 41, buskind::kIo},
        {"fewer items in the kind than in the record", 51, buskind::kIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = withKind(saved, c.address, c.kind);
        ImageLayout layout;
        EXPECT_EQ(checkBusImage(std::span(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()), layout),
                  ImageCheck::Damaged);
        writeProjectFile(kWorkingImageName, damaged);
        clearMessageLines();
        EXPECT_EQ(open(), 1);
        EXPECT_THAT(messageLine(), HasSubstr(kWorkingImageName));
        close();
        EXPECT_EQ(readFile(projectFile(kWorkingImageName)), damaged);
    }
}

TEST_F(ReopenedConfiguration, ARecordShorterThanItsKindIsSavedWholeAndThenAsItWasRead) {
    const std::string saved = programsFile();
    const std::string zeros(26 * 3, '\0');
    struct Case {
        const char* what;
        std::function<std::string(std::string)> edit;
        uint16_t address;
        std::string record;  // the record as the first save writes it
    } cases[] = {
        {"more items in the kind than in the record",
         [](std::string image) { return withKind(image, 33, buskind::kIoFourItems); }, 33,
         "\x10\x8D" + recordOf(saved, 33).substr(2, 2) + std::string("\x04\x00", 2) + recordOf(saved, 33).substr(6) +
             zeros},
        {"a base part only",
         [](std::string image) {
             for (size_t at : imageDeviceRecords(image)) {
                 if ((wordOf(image, at + 2) & 0x7F) != 34) continue;
                 setWordOf(image, at, 0x0010);
                 image.erase(at + 2 + 16, 26);
             }
             sealImage(image);
             return image;
         },
         34, recordOf(saved, 34).substr(0, 2 + 16) + std::string(26, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile(kWorkingImageName, c.edit(saved));
        const std::vector<std::string> first = leave();
        const std::string once = readFile(projectFile(kWorkingImageName));
        EXPECT_EQ(recordOf(once, c.address), c.record);
        const std::vector<std::string> second = leave();
        EXPECT_EQ(readFile(projectFile(kWorkingImageName)), once);
        for (const auto* messages : {&first, &second})
            for (const std::string& message : *messages) EXPECT_THAT(message, Not(HasSubstr("inconsistent")));
    }
}

// A damaged configuration file of a logic device (33, the Project LD,
// whose base words hold stray text slots) and an "IO 8/8" device (40) in
// group 1, which the LD reaches through a group word with a stray bit 6
// (0x41): the first save writes the LD's group word and the controller data
// of device 40 that it gives, and the file so saved opens as it was saved,
// so that every later save writes the same bytes.
TEST_F(ReopenedConfiguration, ADamagedFileSavedOnceReopensAsSaved) {
    auto bytes = [](const char* hex) {
        std::string out;
        for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2)
            out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
        return out;
    };
    std::string image =
        bytes("707002707010a6d70110210002102100091000ff00400100020028002900020001002900ff7f0350210001004100220001"
              "000210ff7f00303c492100200c110000000000000079792d00406000feffffff") +
        std::string(73, '\0') + bytes("0e00024c6f6769632064657669636500102d28000100110002") + std::string(15, '\0') +
        bytes("01000100000c") + std::string(14, '\0') + bytes("080002494f20382f3800ff7f0120ff7f4d") +
        std::string(17, '\0') + bytes("80") + std::string(136, '\0') + bytes("40");
    sealImage(image);
    writeProjectFile(kWorkingImageName, image);
    // The first save: Esc and Y to leaving, then N to each report of the
    // LD's stray text slots (45), ten in all.
    std::vector<plat::InputEvent> keys = {kEsc, kEnter};
    for (int i = 0; i < 10; ++i) keys.insert(keys.end(), {kNo, kEnter});
    std::vector<std::string> first;
    run(keys, [&](int) { first.push_back(messageLine()); });
    close();
    const std::string once = readFile(projectFile(kWorkingImageName));
    for (size_t wait = 2; wait < first.size(); ++wait) EXPECT_THAT(first[wait], HasSubstr("inconsistent")) << wait;
    // The LD keeps its group word, and device 40 its controller data.
    EXPECT_THAT(once, HasSubstr(std::string("\x21\x00\x01\x00\x41\x00\xff\x7f", 8)));
    EXPECT_THAT(once, HasSubstr(std::string("\x01\x20\xff\x7f\x4d\x00", 6)));
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        for (const std::string& message : leave()) EXPECT_THAT(message, Not(HasSubstr("inconsistent")));
        EXPECT_EQ(readFile(projectFile(kWorkingImageName)), once);
    }
}

}  // namespace
