// The bus configuration image: the file form of the bus model, kept in
// "KR_LNK.KN0" (working) and "KR_LNK.KNF" (saved).  This file holds the
// check of an image read from a file and the reader of the saved
// configuration's summary.
//
// An image is a stream of 16-bit little-endian words that is not aligned:
// the text areas of the device records have any byte length, so every word
// is read at a byte offset, and every count and length is checked against
// the bytes read before it is followed.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/fileaccess.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {

uint16_t wordAt(std::span<const uint8_t> image, size_t offset) {
    return static_cast<uint16_t>(image[offset] | image[offset + 1] << 8);
}

void putWord(uint8_t* bytes, size_t capacity, size_t offset, uint16_t value) {
    if (offset + 2 > capacity) return;
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A cursor over the image that refuses to read past its end.
class ImageReader {
public:
    explicit ImageReader(std::span<const uint8_t> image, size_t offset = 0) : image_(image), at_(offset) {}
    bool word(uint16_t& value) {
        if (at_ + 2 > image_.size()) return false;
        value = wordAt(image_, at_);
        at_ += 2;
        return true;
    }
    bool skip(size_t bytes) {
        if (bytes > image_.size() - std::min(at_, image_.size())) return false;
        at_ += bytes;
        return true;
    }
    size_t offset() const { return at_; }

private:
    std::span<const uint8_t> image_;
    size_t at_;
};

// Records of a group (0x4000) or LD (0x5000) section: a first word, a count
// n and n words each, until 0x7FFF.
bool skipListRecords(ImageReader& reader) {
    for (;;) {
        uint16_t first = 0;
        if (!reader.word(first)) return false;
        if (first == kImageEnd) return true;
        uint16_t count = 0;
        if (!reader.word(count) || !reader.skip(2u * count)) return false;
    }
}

bool keepsNoExtension(uint16_t kind, uint16_t type) {
    return kind >= 32 || type == 0 || type == 1 || type == 17 || type == 257 || type == 258;
}

// Device records (0x3000) until 0x7FFF: each its compact header, the base
// part and the items, the extension when the record has one, then the text
// area, whose items are a field code (0..63) and a text with its NUL.
bool skipDeviceRecords(std::span<const uint8_t> image, ImageReader& reader) {
    for (;;) {
        uint16_t header = 0;
        if (!reader.word(header)) return false;
        if (header == kImageEnd) return true;
        const size_t start = reader.offset();
        const size_t base = header & 0x7F;
        const size_t bytes = base + static_cast<size_t>(header >> 13) * ((header >> 7) & 0x3F);
        if (!reader.skip(bytes)) return false;
        auto recordWord = [&](size_t index) -> uint16_t {
            return 2 * index + 2 <= base ? wordAt(image, start + 2 * index) : 0;
        };
        if (!keepsNoExtension(recordWord(1), recordWord(3)) && recordWord(7) != 0) {
            uint16_t length = 0;
            if (!reader.word(length) || length < 2 || !reader.skip(length - 2u)) return false;
        }
        uint16_t textBytes = 0;
        if (!reader.word(textBytes)) return false;
        const size_t textStart = reader.offset();
        if (!reader.skip(textBytes)) return false;
        for (size_t at = textStart; at < textStart + textBytes;) {
            if (image[at] > 63) return false;
            const auto* end = static_cast<const uint8_t*>(
                std::memchr(image.data() + at + 1, 0, textStart + textBytes - (at + 1)));
            if (end == nullptr) return false;
            at = static_cast<size_t>(end - image.data()) + 1;
        }
    }
}

// The controller-data section behind its tag: 0x7FFF, the count word c
// (64 + 13 per entry), then c words whose offset table names entries
// inside the section.
ImageCheck checkSection(std::span<const uint8_t> image, ImageReader& reader, ImageLayout& layout) {
    uint16_t mark = 0;
    uint16_t count = 0;
    if (!reader.word(mark) || mark != kImageEnd || !reader.word(count)) return ImageCheck::Invalid;
    if (count < kControllerTableWords || (count - kControllerTableWords) % kControllerEntryWords != 0)
        return ImageCheck::Invalid;
    const size_t start = reader.offset();
    if (!reader.skip(2u * count)) return ImageCheck::Invalid;
    for (size_t a = 0; a < kControllerTableWords; ++a) {
        const uint16_t offset = wordAt(image, start + 2 * a);
        if (offset == 0) continue;
        if (offset < 2 * kControllerTableWords || offset + 2u * kControllerEntryWords > 2u * count)
            return ImageCheck::Invalid;
    }
    layout.sectionOffset = start;
    layout.sectionWords = count;
    return ImageCheck::Valid;
}

// The path of the project's saved configuration, found in any case.
std::string savedConfigPath(const SessionRecord& session) {
    char path[kPathBufferSize] = {};
    if (!projectFilePath(session, path, kSavedImageName)) return {};
    return locatedFile(path);
}

// Reads the saved configuration into the byte layout of the summary.
int16_t readSavedFile(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord& session) {
    const bool fill = (mode & 0x0F) != 0;
    if (fill) {
        std::memset(buffer, 0, capacity);
        putWord(buffer, capacity, 0, 1);
    }
    if ((g_controllerParams.optionBits & kParamsNoBusConfig) != 0) return 1;
    const std::string path = savedConfigPath(session);
    std::vector<uint8_t> image;
    if (path.empty() || !readFileStart(path, kSavedImageLimit + 1, image) || image.size() > kSavedImageLimit)
        return 1;
    ImageLayout layout;
    const ImageCheck check = checkBusImage(image, layout);
    if (check == ImageCheck::Damaged) showMessage(kMsgLine, msg::kBusImageDamaged);
    if (check != ImageCheck::Valid) return 1;
    if (!fill) return 0;

    putWord(buffer, capacity, 0, 0);
    const uint16_t tableBytes = layout.tableOffset != 0 ? 2 * kAlarmWords : 0;
    if (mode != kBusSummaryUntested) putWord(buffer, capacity, 8, tableBytes);
    if (layout.sectionOffset == 0) return 0;
    const std::span<const uint8_t> section(image.data() + layout.sectionOffset, 2u * layout.sectionWords);
    putWord(buffer, capacity, 2, static_cast<uint16_t>(0x300 | (layout.formatWord & 0xFF)));
    putWord(buffer, capacity, 4, layout.busParameter3);
    putWord(buffer, capacity, 6, static_cast<uint16_t>(section.size()));
    if (mode == kBusSummaryUntested) {
        for (size_t a = 0; a < kControllerTableWords; ++a) {
            const uint16_t offset = wordAt(section, 2 * a);
            if (offset == 0) continue;
            putWord(buffer, capacity, 8 + 4 * a, wordAt(section, offset + 22u));
            putWord(buffer, capacity, 10 + 4 * a, wordAt(section, offset + 24u));
        }
    } else if (mode == kBusSummaryData) {
        size_t at = kBusSummaryHeadBytes;
        auto copy = [&](const uint8_t* from, size_t bytes) {
            const size_t room = at < capacity ? capacity - at : 0;
            std::memcpy(buffer + at, from, std::min(bytes, room));
            at += bytes;
        };
        copy(section.data(), section.size());
        if (layout.tableOffset != 0) copy(image.data() + layout.tableOffset, 2 * kAlarmWords);
    }
    return 0;
}

}  // namespace

ImageCheck checkBusImage(std::span<const uint8_t> image, ImageLayout& layout) {
    layout = ImageLayout{};
    if (image.size() < kImageHeaderBytes || image.size() > kSavedImageLimit) return ImageCheck::Invalid;
    if (wordAt(image, 0) != kImageMagic) return ImageCheck::Invalid;
    const auto covered = static_cast<int32_t>(std::min(image.size(), kImageChecksumLimit) - 8);
    if (checksumTextSpan(0, image.data() + 8, covered, covered) != wordAt(image, 6)) return ImageCheck::Invalid;
    layout.formatWord = wordAt(image, 2);
    ImageReader reader(image, 4);
    for (;;) {
        uint16_t tag = 0;
        if (!reader.word(tag)) return ImageCheck::Damaged;
        if (tag == kImageEnd) return ImageCheck::Valid;
        uint16_t value = 0;
        bool ok = true;
        switch (tag & 0x7000) {
        case 0x1000:
            ok = reader.word(value);
            if (tag == 0x1003) layout.busParameter3 = value;
            break;
        case 0x2000:
            return checkSection(image, reader, layout);
        case 0x3000:
            ok = tag == 0x3000 && skipDeviceRecords(image, reader);
            break;
        case 0x4000:
            ok = tag == 0x4000 && skipListRecords(reader);
            break;
        case 0x5000:
            ok = skipListRecords(reader);
            break;
        case 0x6000:
            if (tag == 0x6001) {
                layout.tableOffset = reader.offset();
                ok = reader.skip(2 * kAlarmWords);
            } else {
                ok = tag == 0x6000;
            }
            break;
        default:
            ok = false;
        }
        if (!ok) return ImageCheck::Damaged;
    }
}

// Until a test hands in summaries of its own, the summaries come from the
// project's saved configuration file.
BusSummaryStandIns g_busSummaryStandIns = {readSavedFile};

int16_t readSavedBusConfig(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord& session) {
    plat::noteCall("readSavedBusConfig " + std::to_string(mode));
    return g_busSummaryStandIns.readSavedBusConfig(mode, buffer, capacity, session);
}

// The record's fields are taken from the byte form word by word.
int16_t readSavedBusConfig(int16_t mode, KnfSummary& summary, SessionRecord& session) {
    uint8_t bytes[sizeof(KnfSummary)] = {};
    auto word = [&](size_t i) { return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    uint16_t* fields[4] = {&summary.error, &summary.formatMark, &summary.busParameter3, &summary.sectionBytes};
    for (size_t i = 0; i < 4; ++i) putWord(bytes, sizeof bytes, 2 * i, *fields[i]);
    for (size_t i = 0; i < std::size(summary.modeWords); ++i) putWord(bytes, sizeof bytes, 8 + 2 * i, summary.modeWords[i]);
    const int16_t result = readSavedBusConfig(mode, bytes, sizeof bytes, session);
    for (size_t i = 0; i < 4; ++i) *fields[i] = word(i);
    for (size_t i = 0; i < std::size(summary.modeWords); ++i) summary.modeWords[i] = word(4 + i);
    return result;
}
