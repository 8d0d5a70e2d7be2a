/*
 * Writes bus configuration images byte by byte, finds the device records inside such an image, and
 * fills bus models that can be saved as one. The record helpers return byte strings that a test
 * joins into the parts; busImage sets these in section order and seals the checksum last, over the
 * finished bytes. The walk in imageDeviceRecords relies on the same tags, counts and end words, so
 * a change of layout has to be made in both. The model helpers go the other way: they fill a
 * builder's model, which imageModelFile turns into bytes through buildBusConfigImage.
 */
#include "busimage.h"

#include <stdexcept>

#include "buscfg/image.h"
#include "buscfg/model.h"
#include "ui/ui.h"

namespace testing_support {

void appendImageWord(std::string& bytes, uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

namespace {

// A record's text area behind its length word: each item its code byte,
// the text and a zero byte.
std::string textArea(const std::vector<std::pair<uint8_t, std::string>>& texts) {
    // The items are collected first because their total length goes in front, without its own two
    // bytes: {2, "AB"} gives 04 00 and then 02 41 42 00.
    std::string area;
    for (const auto& [code, text] : texts) {
        area.push_back(static_cast<char>(code));
        area += text;
        area.push_back('\0');
    }
    std::string bytes;
    appendImageWord(bytes, static_cast<uint16_t>(area.size()));
    return bytes + area;
}

}  // namespace

std::string imageDevice(uint8_t address, uint16_t kind, uint16_t type,
                        std::vector<std::pair<uint8_t, std::string>> texts, uint16_t baseWords) {
    std::string record;
    // The base size in bytes has to fit the header's low seven bits, so baseWords stays below 64:
    // the default 8 gives 0x0010, while 64 would give 0x0080 and spill into the next field.
    appendImageWord(record, static_cast<uint16_t>(2 * baseWords));
    const uint16_t head[4] = {address, kind, 0x0001, type};
    for (uint16_t i = 0; i < baseWords; ++i) appendImageWord(record, i < 4 ? head[i] : 0);
    return record + textArea(texts);
}

std::string imageRecord(uint16_t compactHeader, const std::vector<uint16_t>& words, const std::string& extension,
                        const std::vector<std::pair<uint8_t, std::string>>& texts) {
    std::string record;
    appendImageWord(record, compactHeader);
    for (uint16_t w : words) appendImageWord(record, w);
    record += extension;
    return record + textArea(texts);
}

std::string withBadChecksum(std::string image) {
    // Flipping a bit changes the byte whatever its value, while the stored checksum stays as it
    // was. at() throws when the image is too short to have this byte.
    image.at(kImageHeaderBytes + 2) ^= 0x01;
    return image;
}

std::string overTheImageLimit(std::string image) {
    image.resize(kWorkingImageLimit + 1, '\0');
    return image;
}

std::string busImage(const BusImageParts& parts) {
    std::string image;
    // The first four words fill eight bytes. The fourth is only the checksum's place, bytes 6 and
    // 7, until sealImage sets it.
    for (uint16_t w : {0x7070, 0x7002, 0x1070, 0, 0x1001}) appendImageWord(image, w);
    appendImageWord(image, parts.managementDevice);
    appendImageWord(image, 0x1002);
    appendImageWord(image, parts.projectLd);
    appendImageWord(image, 0x1003);
    appendImageWord(image, parts.testBits);
    // Both forms take four bytes, but they read differently: a tag 0x1030 with the value 0x7EEE,
    // or two tags 0x6000 without a value.
    appendImageWord(image, parts.filler ? 0x6000 : 0x1030);
    appendImageWord(image, parts.filler ? 0x6000 : 0x7EEE);
    for (uint16_t tag = 0x1004; tag <= 0x100B; ++tag) {
        appendImageWord(image, tag);
        appendImageWord(image, parts.busWords[tag - 0x1004]);
    }
    if (parts.alarms) {
        appendImageWord(image, 0x6001);
        for (uint16_t w : *parts.alarms) appendImageWord(image, w);
    }
    appendImageWord(image, 0x4000);
    image += parts.groups;
    appendImageWord(image, 0x7FFF);
    // The count is part of the tag: three LD records give 0x5004. It is taken from ldCount and not
    // checked against the bytes in lds.
    appendImageWord(image, static_cast<uint16_t>(0x5001 + parts.ldCount));
    image += parts.lds;
    appendImageWord(image, 0x7FFF);
    appendImageWord(image, 0x3000);
    image += parts.devices;
    appendImageWord(image, 0x7FFF);
    if (parts.section) {
        const std::string section = busSection(*parts.section);
        appendImageWord(image, 0x2001);
        appendImageWord(image, 0x7FFF);
        appendImageWord(image, static_cast<uint16_t>(section.size() / 2));
        image += section;
        appendImageWord(image, 0x7FFF);
        appendImageWord(image, 0x7FFF);
    } else {
        for (int i = 0; i < 3; ++i) appendImageWord(image, 0x7FFF);
    }
    sealImage(image);
    return image;
}

std::vector<size_t> imageDeviceRecords(const std::string& image) {
    const auto word = [&](size_t at) -> uint16_t {
        if (at + 2 > image.size()) throw std::runtime_error("the image ends inside a word");
        return static_cast<uint16_t>(static_cast<uint8_t>(image[at]) | static_cast<uint8_t>(image[at + 1]) << 8);
    };
    std::vector<size_t> records;
    // Behind the first two words, the word 0x1070 passes as an ordinary tag and the checksum as
    // its value.
    size_t at = 4;
    for (;;) {
        const uint16_t tag = word(at);
        at += 2;
        if (tag == 0x7FFF) return records;
        switch (tag & 0x7000) {
        case 0x1000: at += 2; break;
        // Tag 0x6001 carries 64 alarm words, 128 bytes; the filler 0x6000 stands alone.
        case 0x6000: at += tag == 0x6001 ? 128 : 0; break;
        case 0x4000:
        case 0x5000:
            while (word(at) != 0x7FFF) at += 4 + 2u * word(at + 2);
            at += 2;
            break;
        case 0x3000:
            while (word(at) != 0x7FFF) {
                records.push_back(at);
                const uint16_t header = word(at);
                const size_t record = at + 2;
                // The low seven bits are the base bytes; the top three bits times the six between
                // give the items' bytes. Header 0x4210 means 16 + 2 * 4 = 24 bytes.
                at = record + (header & 0x7F) + (header >> 13) * ((header >> 7) & 0x3F);
                // Word 7, the extension's offset, of an I/O device whose type
                // keeps one.
                const uint16_t kind = word(record + 2) & 0x7F;
                const uint16_t type = word(record + 6);
                // Kind and type are tested first, so word 7 is read only where it can be an
                // extension's offset. The extension's length word counts itself, so adding it
                // lands on the text area.
                if (kind < 32 && type > 1 && type != 17 && type != 257 && type != 258 && word(record + 14) != 0)
                    at += word(at);
                at += 2 + word(at);
            }
            at += 2;
            break;
        default: return records;  // the controller-data section: no records behind it
        }
    }
}

void sealImage(std::string& image) {
    // The sum starts behind the checksum word, so an old checksum never enters the new one, and it
    // stops at byte 30000: an image of 100 bytes has 92 covered, one of 40000 has 29992. The image
    // must already have its eight leading bytes.
    const auto covered = static_cast<int32_t>(std::min<size_t>(image.size(), 30000) - 8);
    const uint16_t sum = checksumTextSpan(0, reinterpret_cast<const uint8_t*>(image.data()) + 8, covered, covered);
    image[6] = static_cast<char>(sum & 0xFF);
    image[7] = static_cast<char>(sum >> 8);
}

}  // namespace testing_support

#include <cstring>

namespace testing_support {

BusProject::BusProject(const std::string& directory) {
    // path_ starts zeroed and its last byte is left alone, so a directory name that is too long is
    // cut but still terminated.
    std::strncpy(path_, directory.c_str(), sizeof path_ - 1);
    record_.projectPath = path_;
    session_.request.session = &record_;
}

}  // namespace testing_support

namespace testing_support {

void addBusDevice(BusModelBuilder& builder, uint16_t address, uint16_t kindWord,
                  const std::vector<std::pair<uint8_t, std::string>>& texts, uint16_t type,
                  uint16_t extensionBytes) {
    std::vector<uint8_t> source = deviceSource(address, kindWord, texts, extensionBytes);
    // Word 3 takes the type, low byte first; the source has to be complete before insertion, since
    // the model is given these bytes.
    source[6] = static_cast<uint8_t>(type & 0xFF);
    source[7] = static_cast<uint8_t>(type >> 8);
    source[4] = 0x11;  // a manufacturer
    if (insertDeviceRecord(0, 0xFF, source, {}, builder.model()) == 0)
        throw std::runtime_error("the fixture model is full");
}

void setControllerSection(BusConfigModel& model, const std::vector<BusEntry>& entries) {
    BusSummaryData data;
    data.entries = entries;
    const std::string section = busSection(data);
    const uint16_t place = model.allocate(static_cast<uint16_t>(section.size()));
    for (size_t i = 0; i < section.size(); ++i)
        model.setByte(static_cast<uint32_t>(place + i), static_cast<uint8_t>(section[i]));
    // The header is pointed at the section only after its bytes are in place; a second call moves
    // it to a newly allocated section.
    model.setHeader(ModelWord::ControllerDataOffset, place);
}

void buildImageModel(BusModelBuilder& builder) {
    BusConfigModel& model = builder.model();
    addBusDevice(builder, 33, 0x0C20, {{2, "Controller"}});
    addBusDevice(builder, 34, buskind::kLogic, {{2, "Logic device"}});
    addBusDevice(builder, 40, buskind::kIo, {{2, "IO 8/8"}, {4, "Pump hall"}}, 2);
    addBusDevice(builder, 41, buskind::kIo, {{2, "IO 8/8"}}, 2);
    builder.group(1, {40, 41});
    builder.group(2, {41});
    builder.ld(33, {1});
    builder.ld(34, {2 | kSlaveAccess});
    model.setHeader(ModelWord::ManagementDevice, 33);
    model.setHeader(ModelWord::ProjectLd, 33);
    model.setHeader(ModelWord::BusParameter3, 0x0800);
    model.setWord(model.header(ModelWord::BusParameterTableOffset) + 2 * 5, 0x0003);
    setControllerSection(model, {plainBusEntry(40, 0x00FF, 0x00FF, 0)});
    // Channel A's output 3 untested: word 6 and word 11 of the entry.
    const uint16_t entry = static_cast<uint16_t>(model.header(ModelWord::ControllerDataOffset) + 128);
    // Bit 3 stands for output 3, counted from 0. The entry starts 128 bytes into the section, so
    // these words lie at its bytes 140 and 150, and the section has to be set before.
    model.setWord(entry + 2 * 6, 0x0008);
    model.setWord(entry + 2 * 11, 0x0008);
}

std::string imageModelFile() {
    BusModelBuilder builder;
    buildImageModel(builder);
    // The buffer offers the full working limit and is then cut to the length the writer returns.
    std::vector<uint8_t> image(kWorkingImageLimit);
    image.resize(buildBusConfigImage(image, builder.session()));
    return std::string(image.begin(), image.end());
}

}  // namespace testing_support
