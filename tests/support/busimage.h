// Bus configuration images ("KR_LNK.KN0" / "KR_LNK.KNF") written by hand
// from their layout, for the readers' tests and the programs' end-to-end
// fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bussummary.h"

namespace testing_support {

// Appends a little-endian word.
void appendImageWord(std::string& bytes, uint16_t value);

// A device record of the image: the compact header, a base part of
// `baseWords` words (address, kind, manufacturer, type, then zeros), no
// items, no extension, and a text area of the items {field code, text}.
std::string imageDevice(uint8_t address, uint16_t kind, uint16_t type,
                        std::vector<std::pair<uint8_t, std::string>> texts = {}, uint16_t baseWords = 8);

// A device record of the image laid out field by field: the compact header
// word as given, the record's words, the extension's bytes (its length word
// first) when not empty, and the text area of the items {field code, text}.
std::string imageRecord(uint16_t compactHeader, const std::vector<uint16_t>& words, const std::string& extension,
                        const std::vector<std::pair<uint8_t, std::string>>& texts);

struct BusImageParts {
    uint16_t managementDevice = 0;  // tag 0x1001
    uint16_t projectLd = 0;         // tag 0x1002
    uint16_t testBits = 0;          // tag 0x1003
    bool filler = false;            // 0x6000 0x6000 in place of tag 0x1030 and 0x7EEE
    std::array<uint16_t, 8> busWords{};  // tags 0x1004 to 0x100B
    std::optional<std::array<uint16_t, 64>> alarms;
    std::string groups;      // the records of the 0x4000 section, without its end tag
    std::string lds;         // the LD records, without the tag and end
    uint16_t ldCount = 0;
    std::string devices;     // the device records, without the tag and end
    std::optional<BusSummaryData> section;  // the controller-data section
};

// The byte offsets of the device records of an image (each at its compact
// header word), found by walking its sections as the format lays them out.
std::vector<size_t> imageDeviceRecords(const std::string& image);

// The image: header, sections in the written order, end words, checksum.
std::string busImage(const BusImageParts& parts);
// Sets the checksum word of an image (after a test changed its bytes).
void sealImage(std::string& image);
// Damaged forms of a sound image: one byte behind the header changed, so
// that its checksum no longer fits; the image padded with zeros to one byte
// over the working image's limit.
std::string withBadChecksum(std::string image);
std::string overTheImageLimit(std::string image);

}  // namespace testing_support

#include "shell/paths.h"
#include "shell/records.h"

namespace testing_support {

// A project directory as the bus configurator's files see it: a session
// record whose project path is the directory and a bus session around it.
class BusProject {
public:
    explicit BusProject(const std::string& directory);
    BusProject(const BusProject&) = delete;
    BusProject& operator=(const BusProject&) = delete;
    SessionRecord& record() { return record_; }
    BusSession& session() { return session_; }
    std::string file(const std::string& name) const { return std::string(path_) + "/" + name; }

private:
    char path_[kPathBufferSize] = {};
    SessionRecord record_;
    BusSession session_;
};

}  // namespace testing_support

#include "busmodel.h"

namespace testing_support {

// Enters a device with its texts and device type (word 3) into the model.
void addBusDevice(BusModelBuilder& builder, uint16_t address, uint16_t kindWord,
                  const std::vector<std::pair<uint8_t, std::string>>& texts, uint16_t type = 0,
                  uint16_t extensionBytes = 0);
// Gives the model a controller-data section of these entries.
void setControllerSection(BusConfigModel& model, const std::vector<BusEntry>& entries);

// A model as reading a saved configuration leaves it: a controller at 33
// (management device and Project LD, so no altered flags), an LD at 34, an 8-in/8-out device at 40
// with a name and a second text whose controller-data entry marks output 3
// of channel A untested, a second device of the same name at 41, groups 1
// and 2, LD records of 33 and 34, alarm word 5 set.
void buildImageModel(BusModelBuilder& builder);
// That model as the bytes of a saved configuration file ("KR_LNK.KNF").
std::string imageModelFile();

}  // namespace testing_support
