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
#include "buscfg/model.h"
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

// An image record is decoded into the model record of its kind word: its
// base part and each item into the slots of the kind's family (16 bytes of
// base and 26-byte items below kind 32, 60 and 18 bytes from 32 on), the
// rest of the kind's record cleared.  A record that does not fit there
// cannot be kept: a kind word with bits that no kind word has, a base part
// or an item longer than the family's, or more items than the kind has.
// The writer lays every record out by its kind word, so such a record
// would be written back as another one; it is damage.
constexpr uint16_t kKindWordBits = 0x0F7F;  // the kind number and the capability bits

bool recordFitsItsKind(uint16_t header, uint16_t kindWord) {
    if ((kindWord & ~kKindWordBits) != 0) return false;
    const uint16_t own = compactRecordHeader(kindWord);
    return (header & 0x7F) <= (own & 0x7F) && ((header >> 7) & 0x3F) <= ((own >> 7) & 0x3F) &&
           (header >> 13) <= (own >> 13);
}

// The items of a text area: a field code and a text with its NUL each.  A
// code above 63 names no field; such an item is passed over like any other
// code without a text slot.  False when a text has no end.
bool walkTextItems(std::span<const uint8_t> image, size_t start, size_t bytes, uint16_t* items) {
    for (size_t at = start; at < start + bytes;) {
        const auto* end =
            static_cast<const uint8_t*>(std::memchr(image.data() + at + 1, 0, start + bytes - (at + 1)));
        if (end == nullptr) return false;
        at = static_cast<size_t>(end - image.data()) + 1;
        if (items != nullptr) ++*items;
    }
    return true;
}

// Device records (0x3000) until 0x7FFF: each its compact header, the base
// part and the items, the extension when the record has one, then the text
// area, whose items are a field code and a text with its NUL.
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
        if (!recordFitsItsKind(header, recordWord(1))) return false;
        if (!keepsNoExtension(recordWord(1) & 0x7F, recordWord(3)) && recordWord(7) != 0) {
            uint16_t length = 0;
            if (!reader.word(length) || length < 2 || !reader.skip(length - 2u)) return false;
        }
        uint16_t textBytes = 0;
        if (!reader.word(textBytes)) return false;
        const size_t textStart = reader.offset();
        if (!reader.skip(textBytes) || !walkTextItems(image, textStart, textBytes, nullptr)) return false;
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

// ---------------------------------------------------------------------------
// The writer
// ---------------------------------------------------------------------------

namespace {

// Appends words and bytes to the output; once the image would pass the
// output or 30000 bytes, nothing more is written and the writer fails.
class ImageWriter {
public:
    explicit ImageWriter(std::span<uint8_t> out) : out_(out.first(std::min(out.size(), kWorkingImageLimit))) {}
    void word(uint16_t value) {
        if (!room(2)) return;
        out_[at_] = static_cast<uint8_t>(value & 0xFF);
        out_[at_ + 1] = static_cast<uint8_t>(value >> 8);
        at_ += 2;
    }
    void bytes(std::span<const uint8_t> data) {
        if (!room(data.size())) return;
        std::copy(data.begin(), data.end(), out_.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ += data.size();
    }
    void setWord(size_t offset, uint16_t value) {
        if (offset + 2 > at_) return;
        out_[offset] = static_cast<uint8_t>(value & 0xFF);
        out_[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
    size_t size() const { return at_; }
    bool failed() const { return failed_; }
    std::span<uint8_t> rest() { return out_.subspan(at_); }
    void advance(size_t bytes) { if (room(bytes)) at_ += bytes; }
    std::span<const uint8_t> written() const { return out_.first(at_); }

private:
    bool room(size_t bytes) {
        if (failed_ || bytes > out_.size() - at_) failed_ = true;
        return !failed_;
    }
    std::span<uint8_t> out_;
    size_t at_ = 0;
    bool failed_ = false;
};

bool isIoKind(uint16_t kindWord) { return (kindWord & 0x7F) < 32; }

// The devices in the order they are written: those whose kind word may be
// management device, then those that may be Project LD, then all others,
// each in display order and each address once.
std::vector<uint16_t> writeOrder(const BusConfigModel& model) {
    std::vector<uint16_t> order;
    const uint16_t count = displayCount(model);
    for (const uint16_t capability : {kMayBeManagement, kMayBeProjectLd, uint16_t{0}}) {
        for (uint16_t i = 1; i <= count; ++i) {
            const uint16_t entry = displayEntryAt(i, model);
            if (entry == 0) continue;
            const uint16_t address = model.word(entry) & kAddressBits;
            if (capability != 0 && (model.word(entry + 2) & capability) == 0) continue;
            if (deviceTableEntry(address, model) == 0) continue;
            if (std::find(order.begin(), order.end(), address) == order.end()) order.push_back(address);
        }
    }
    return order;
}

// The text items of a device: field codes 1 to 4, then an I/O device's
// codes 16 and 17 for its first item up to 22 and 23 for the fourth, or a
// logic device's codes 5 to 15.
std::vector<uint16_t> textFieldCodes(uint16_t kindWord) {
    std::vector<uint16_t> codes = {1, 2, 3, 4};
    if (isIoKind(kindWord)) {
        const unsigned items = std::min<unsigned>(compactRecordHeader(kindWord) >> 13, 4);
        for (unsigned k = 0; k < items; ++k) {
            codes.push_back(static_cast<uint16_t>(16 + 2 * k));
            codes.push_back(static_cast<uint16_t>(17 + 2 * k));
        }
    } else {
        for (uint16_t code = 5; code <= 15; ++code) codes.push_back(code);
    }
    return codes;
}

bool typeKeepsExtension(uint16_t type) { return type > 1 && type != 17 && type != 257 && type != 258; }

}  // namespace

std::span<uint8_t> normaliseRecordExtension(uint16_t format, std::span<uint8_t> record) {
    if (record.size() < 2 * kRecordExtensionWord + 2) return record;
    const uint16_t kindWord = static_cast<uint16_t>(record[2] | record[3] << 8);
    const uint16_t type = static_cast<uint16_t>(record[6] | record[7] << 8);
    bool keep = true;
    if (format == kImageMagic || (format != 0 && format < kImageFormat))
        keep = false;
    else if (format == kImageFormat)
        keep = isIoKind(kindWord) && (type == 5 || type == 0x103);
    if (!keep) record[14] = record[15] = 0;
    return record;
}

uint16_t convertDeviceRecord(uint16_t format, uint16_t compactHeader, std::span<const uint8_t> record,
                             std::span<uint8_t> out) {
    auto wordIn = [](std::span<const uint8_t> bytes, size_t offset) -> uint16_t {
        return offset + 2 <= bytes.size() ? wordAt(bytes, offset) : 0;
    };
    if (compactHeader == 0) {
        // Encode: the compact header word, the record with its text slots
        // cleared, then the extension when the record keeps one.
        const uint16_t kindWord = wordIn(record, 2);
        const uint16_t header = compactRecordHeader(kindWord);
        const uint16_t size = recordSizeFromHeader(header);
        if (record.size() < size || out.size() < 2u + size) return 0;
        std::vector<uint8_t> copy(record.begin(), record.begin() + size);
        auto clearWord = [&](size_t index) {
            if (2 * index + 2 <= copy.size()) copy[2 * index] = copy[2 * index + 1] = 0;
        };
        if (format == kImageMagic || format < kImageFormat) clearWord(kRecordExtensionWord);
        const unsigned items = header >> 13;
        if (isIoKind(kindWord)) {
            if (!typeKeepsExtension(wordIn(record, 6))) clearWord(kRecordExtensionWord);
            clearWord(5);
            clearWord(6);
            for (unsigned k = 0; k < items; ++k) {
                clearWord(8 + 13 * k + 1);
                clearWord(8 + 13 * k + 2);
            }
        } else {
            // Base words 5 to 11 hold the text slots and the extension
            // offset; from word 12 on lies the logic-device block (type,
            // version, timeouts), which the bus data for the controller is
            // built from, so it is kept.
            for (size_t w = 5; w <= 11; ++w) clearWord(w);
            for (unsigned k = 0; k < items; ++k) {
                clearWord(30 + 9 * k + 1);
                clearWord(30 + 9 * k + 2);
            }
        }
        const uint16_t extension = static_cast<uint16_t>(copy[14] | copy[15] << 8);
        uint16_t extensionBytes = extension != 0 ? wordIn(record, extension) : 0;
        if (extension != 0 && (extensionBytes < 2 || extension + size_t{extensionBytes} > record.size())) {
            // An extension the record does not hold whole is not written.
            extensionBytes = 0;
            copy[14] = copy[15] = 0;
        }
        const size_t total = 2u + size + extensionBytes;
        if (total > out.size()) return 0;
        out[0] = static_cast<uint8_t>(header & 0xFF);
        out[1] = static_cast<uint8_t>(header >> 8);
        std::copy(copy.begin(), copy.end(), out.begin() + 2);
        if (extensionBytes != 0)
            std::copy_n(record.begin() + extension, extensionBytes, out.begin() + 2 + size);
        return static_cast<uint16_t>(total);
    }
    // Decode: word 0 of the output the image bytes taken, then the model
    // record with each item in its slot and the extension behind it.
    const size_t base = compactHeader & 0x7F;
    const size_t count = compactHeader >> 13;
    const size_t itemBytes = (compactHeader >> 7) & 0x3F;
    const size_t imageBytes = base + count * itemBytes;
    if (record.size() < imageBytes) return 0;
    const uint16_t kindWord = wordIn(record.first(std::min(base, record.size())), 2);
    const bool logic = !isIoKind(kindWord);
    const size_t slotBytes = logic ? 18 : 26;
    const size_t firstSlot = logic ? 60 : 16;
    // The record of the kind whole, also when the image gave fewer items.
    const size_t modelBytes = std::max<size_t>(firstSlot + count * slotBytes, deviceRecordSize(kindWord));
    const uint16_t type = base >= 8 ? wordIn(record, 6) : 0;
    const uint16_t offset = base >= 16 ? wordIn(record, 14) : 0;
    uint16_t extensionBytes = 0;
    if (!keepsNoExtension(kindWord & 0x7F, type) && offset != 0) {
        extensionBytes = wordIn(record, imageBytes);
        if (extensionBytes < 2 || imageBytes + extensionBytes > record.size()) return 0;
    }
    const size_t total = modelBytes + extensionBytes;
    if (out.size() < 2 + total || total > 0xFFFF) return 0;
    std::fill_n(out.begin(), 2 + total, uint8_t{0});
    auto model = out.subspan(2);
    std::copy_n(record.begin(), std::min(base, modelBytes), model.begin());
    for (size_t k = 0; k < count; ++k)
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(base + k * itemBytes), std::min(itemBytes, slotBytes),
                    model.begin() + static_cast<std::ptrdiff_t>(firstSlot + k * slotBytes));
    const uint16_t modelOffset = extensionBytes != 0 ? static_cast<uint16_t>(modelBytes) : 0;
    model[14] = static_cast<uint8_t>(modelOffset & 0xFF);
    model[15] = static_cast<uint8_t>(modelOffset >> 8);
    if (extensionBytes != 0)
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(imageBytes), extensionBytes,
                    model.begin() + static_cast<std::ptrdiff_t>(modelBytes));
    const size_t taken = imageBytes + extensionBytes;
    out[0] = static_cast<uint8_t>(taken & 0xFF);
    out[1] = static_cast<uint8_t>(taken >> 8);
    return static_cast<uint16_t>(total);
}

uint16_t encodeTextItem(uint16_t selector, std::span<uint8_t> out, const BusConfigModel& model) {
    const uint16_t code = (selector >> 8) & 0x1F;
    const auto text = deviceText(static_cast<uint16_t>(0x6000 | code << 8 | (selector & 0xFF)), model);
    if (text.empty() || out.size() < text.size() + 1) return 0;
    out[0] = static_cast<uint8_t>(code & 0x3F);
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return static_cast<uint16_t>(text.size() + 1);
}

uint16_t encodeDeviceRecord(uint16_t address, std::span<uint8_t> out, const BusConfigModel& model) {
    const uint16_t record = deviceTableEntry(address, model);
    if (record == 0) return 0;
    // The record with the bytes that an extension of it may take.
    const uint16_t used = static_cast<uint16_t>(model.freePointer() > record ? model.freePointer() - record : 0);
    return convertDeviceRecord(kImageFormat, 0, model.span(record, used), out);
}

uint16_t buildBusConfigImage(std::span<uint8_t> output, BusSession& session) {
    if (session.model == nullptr) return 0;
    BusConfigModel& model = *session.model;
    if (session.cursor != nullptr) flushCursorDevice(0, *session.cursor, model);
    ImageWriter out(output);

    // Step 3: the header.
    const uint16_t md = model.header(ModelWord::ManagementDevice);
    const uint16_t projectLd = model.header(ModelWord::ProjectLd);
    const bool mdAllowed = md != 0 && (deviceRoleBits(0x4000, md & kAddressBits, model) & 4) != 0;
    const bool ldAllowed = projectLd != 0 && (deviceRoleBits(0x2000, projectLd & kAddressBits, model) & 2) != 0;
    for (uint16_t w : {kImageMagic, kImageFormat, uint16_t{0x1070}, uint16_t{0x7EEE}, uint16_t{0x1001},
                       static_cast<uint16_t>(mdAllowed ? md : 0), uint16_t{0x1002},
                       static_cast<uint16_t>(ldAllowed ? projectLd : 0), uint16_t{0x1003},
                       model.header(ModelWord::BusParameter3), uint16_t{0x1030}, uint16_t{0x7EEE}})
        out.word(w);
    for (uint16_t i = 0; i < 8; ++i) {
        out.word(static_cast<uint16_t>(0x1004 + i));
        out.word(model.header(static_cast<ModelWord>(static_cast<uint16_t>(ModelWord::AlteredFlags) + i)));
    }

    // Step 4: the alarm table.
    const uint16_t alarms = model.header(ModelWord::BusParameterTableOffset);
    bool alarmsSet = false;
    for (uint16_t i = 0; alarms != 0 && i < kAlarmWords; ++i) alarmsSet |= model.word(alarms + 2u * i) != 0xFFFF;
    if (alarmsSet) {
        out.word(0x6001);
        for (uint16_t i = 0; i < kAlarmWords; ++i) out.word(model.word(alarms + 2u * i));
    }

    // Step 5: the groups with the members that may be group members.
    std::vector<uint16_t> writtenGroups;
    out.word(0x4000);
    for (uint16_t g = 0; g < kGroupTableEntries; ++g) {
        const uint16_t record = groupRecordAt(g, model);
        if (record == 0) continue;
        std::vector<uint16_t> members;
        const uint16_t count = model.word(record + 2);
        for (uint16_t k = 0; k < count; ++k) {
            const uint16_t member = model.word(record + 4u + 2u * k);
            if (deviceRoleBits(0x1000, member & 0x0FFF, model) & 1) members.push_back(member);
        }
        if (members.empty()) continue;
        const uint16_t groupWord = model.word(record);
        writtenGroups.push_back(groupNumberOf(groupWord));
        out.word(groupWord);
        out.word(static_cast<uint16_t>(members.size()));
        for (uint16_t m : members) out.word(m);
    }
    out.word(kImageEnd);

    // Step 6: the LDs with the groups written, matched by their group
    // numbers as the model and its reader know them, so that every group
    // word the model keeps for a group written is written too.
    const size_t ldTag = out.size();
    out.word(0x5001);
    uint16_t lds = 0;
    for (uint16_t slot = 1; slot <= ldListEntries(model); ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record == 0) continue;
        std::vector<uint16_t> groups;
        const uint16_t count = model.word(record + 2);
        for (uint16_t k = 0; k < count; ++k) {
            const uint16_t groupWord = model.word(record + 4u + 2u * k);
            if (std::find(writtenGroups.begin(), writtenGroups.end(), groupNumberOf(groupWord)) != writtenGroups.end())
                groups.push_back(groupWord);
        }
        if (groups.empty()) continue;
        out.word(model.word(record));
        out.word(static_cast<uint16_t>(groups.size()));
        for (uint16_t g : groups) out.word(g);
        ++lds;
    }
    out.word(kImageEnd);
    out.setWord(ldTag, static_cast<uint16_t>(0x5001 + lds));

    // Step 7: the devices with their text areas.
    bool filler = false;
    out.word(0x3000);
    for (const uint16_t address : writeOrder(model)) {
        const uint16_t taken = encodeDeviceRecord(address, out.rest(), model);
        if (taken == 0) {
            out.advance(out.rest().size() + 1);  // no room: the writer fails
            break;
        }
        out.advance(taken);
        const uint16_t record = deviceTableEntry(address, model);
        const uint16_t kindWord = model.word(record + 2);
        const uint16_t type = model.word(record + 6);
        if (isIoKind(kindWord) && (type == 5 || type == 0x103)) filler = true;
        const size_t lengthWord = out.size();
        out.word(0);
        for (const uint16_t code : textFieldCodes(kindWord)) {
            const uint16_t item = encodeTextItem(static_cast<uint16_t>(code << 8 | address), out.rest(), model);
            if (item == 0 && !deviceText(static_cast<uint16_t>(0x6000 | code << 8 | address), model).empty()) {
                out.advance(out.rest().size() + 1);  // no room: the writer fails
                break;
            }
            out.advance(item);
        }
        out.setWord(lengthWord, static_cast<uint16_t>(out.size() - lengthWord - 2));
    }

    // Step 8: the controller-data section in address order, or the end.
    const uint16_t section = model.header(ModelWord::ControllerDataOffset);
    std::vector<uint16_t> table(kControllerTableWords, 0);
    std::vector<uint8_t> entries;
    if (section != 0 && model.inUse(section, 2 * kControllerTableWords)) {
        for (uint16_t a = 0; a < kControllerTableWords; ++a) {
            const uint16_t offset = model.word(section + 2u * a);
            if (offset == 0 || !model.inUse(section + offset, 2 * kControllerEntryWords)) continue;
            table[a] = static_cast<uint16_t>(2 * kControllerTableWords + entries.size());
            const auto entry = model.span(section + offset, 2 * kControllerEntryWords);
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        out.word(kImageEnd);
        out.word(0x2001);
        out.word(kImageEnd);
        out.word(static_cast<uint16_t>(kControllerTableWords + entries.size() / 2));
        for (uint16_t w : table) out.word(w);
        out.bytes(entries);
        out.word(kImageEnd);
        out.word(kImageEnd);
    } else {
        for (int i = 0; i < 4; ++i) out.word(kImageEnd);
    }
    if (out.failed()) {
        reportNoRoom();
        return 0;
    }

    // Step 9: the filler mark and the checksum.
    if (filler) {
        out.setWord(20, 0x6000);
        out.setWord(22, 0x6000);
    }
    const auto image = out.written();
    const auto covered = static_cast<int32_t>(std::min(image.size(), kImageChecksumLimit) - 8);
    out.setWord(6, checksumTextSpan(0, image.data() + 8, covered, covered));
    return static_cast<uint16_t>(image.size());
}

// ---------------------------------------------------------------------------
// The parser
// ---------------------------------------------------------------------------

namespace {

// A device record of the image that the parser took into the model: where
// its record and its text area lie in the image.
struct TakenRecord {
    uint16_t header;
    size_t record;     // behind the compact header word
    size_t textArea;   // the length word of the text area
};

// The model's fixed tables laid out behind its header for a parse; the
// alarm table and the start of the dynamic area stay.
void clearForParse(BusConfigModel& model) {
    const uint16_t alarms = model.header(ModelWord::BusParameterTableOffset);
    const uint16_t dynamicStart = std::max(model.header(ModelWord::DynamicStart), kModelFixedBytes);
    auto area = model.bytes();
    std::fill_n(area.begin(), std::min<size_t>(kModelFixedBytes, area.size()), uint8_t{0});
    model.setHeader(ModelWord::BusParameterTableOffset, alarms);
    model.setHeader(ModelWord::DynamicStart, dynamicStart);
    constexpr uint16_t groupTable = kModelHeaderBytes;
    constexpr uint16_t ldList = groupTable + 2 * kGroupTableEntries;
    constexpr uint16_t deviceTable = ldList + 2 * kLdListWords;
    model.setHeader(ModelWord::GroupTableOffset, groupTable);
    model.setHeader(ModelWord::LdListOffset, ldList);
    model.setHeader(ModelWord::DeviceTableOffset, deviceTable);
    model.setWord(ldList, 1);
    model.setHeader(ModelWord::FreePointer, dynamicStart);
    model.forgetAllocations();
}

class ImageParser {
public:
    ImageParser(std::span<const uint8_t> image, BusConfigModel& model) : image_(image), model_(model) {}

    // Steps 3: the sections; false when the reading ended on damage.
    bool readSections() {
        ImageReader reader(image_, 4);
        for (;;) {
            uint16_t tag = 0;
            if (!reader.word(tag)) return false;
            if (tag == kImageEnd) return true;
            bool ok = true;
            switch (tag & 0x7000) {
            case 0x1000: {
                uint16_t value = 0;
                ok = reader.word(value);
                if (tag >= 0x1002 && tag <= 0x100B)
                    model_.setWord(2u * (static_cast<uint16_t>(ModelWord::ProjectLd) + tag - 0x1002), value);
                break;
            }
            case 0x2000:
                break;  // the section is not loaded; the next word is read as a tag
            case 0x3000: ok = readDevices(reader); break;
            case 0x4000: ok = readGroups(reader); break;
            case 0x5000: ok = readLds(reader); break;
            case 0x6000:
                if (tag == 0x6001) ok = readAlarms(reader);
                else ok = tag == 0x6000;
                break;
            default: ok = false;
            }
            if (!ok) return false;
        }
    }

    // Steps 4 to 6: the texts pooled, the display index, the roles.
    bool finish() {
        const uint16_t indexWords = static_cast<uint16_t>(102 + textItems_);
        if (!model_.hasRoom(2u * indexWords + 2u * 80 + kDisplayEntryBytes * records_.size())) {
            reportNoRoom();
            return false;
        }
        const uint16_t textIndex = model_.allocate(static_cast<uint16_t>(2 * indexWords));
        model_.setWord(textIndex, kFirstTextIndex);
        model_.setWord(textIndex + 2, static_cast<uint16_t>(indexWords - (kFreshTextIndexWords - kFreshTextIndexCapacity)));
        model_.setHeader(ModelWord::TextIndexOffset, textIndex);
        const uint16_t displayIndex = model_.allocate(2 * 80);
        model_.setHeader(ModelWord::DisplayIndexOffset, displayIndex);
        uint16_t shown = 0;
        for (const TakenRecord& taken : records_) {
            const uint16_t entry = model_.allocate(kDisplayEntryBytes);
            model_.setWord(entry, wordAt(image_, taken.record));
            model_.setWord(entry + 2, wordAt(image_, taken.record + 2));
            model_.setWord(displayIndex + 2u * ++shown, entry);
        }
        model_.setWord(displayIndex, shown);
        model_.setHeader(ModelWord::DeviceCount, shown);
        for (const TakenRecord& taken : records_) {
            const size_t textBytes = 2u + wordAt(image_, taken.textArea);
            insertDeviceRecord(1, taken.header, image_.subspan(taken.record), image_.subspan(taken.textArea, textBytes),
                               model_);
        }
        return true;
    }

    void settleRoles() {
        const uint16_t projectLd = model_.header(ModelWord::ProjectLd);
        if (projectLd != 0 && (deviceRoleBits(0x2000, projectLd & kAddressBits, model_) & 2) == 0)
            model_.setHeader(ModelWord::ProjectLd, 0);
        uint16_t candidate = candidate_;
        if (candidate != 0 && (deviceRoleBits(0x4000, candidate & kAddressBits, model_) & 4) == 0) candidate = 0;
        // The management device is the first device that may be one; the
        // image's tag 0x1001 is not read.  Coming after none (the header
        // was cleared), it clears the altered flags; without one they stay
        // as the image gave them.
        if (candidate != model_.header(ModelWord::ManagementDevice)) {
            model_.setHeader(ModelWord::ManagementDevice, candidate);
            model_.setHeader(ModelWord::AlteredFlags, 0);
        }
    }

private:
    // Group records until 0x7FFF: those with members and a group number
    // below 32 are taken.
    bool readGroups(ImageReader& reader) {
        for (;;) {
            uint16_t groupWord = 0, count = 0;
            if (!reader.word(groupWord)) return false;
            if (groupWord == kImageEnd) return true;
            const size_t members = reader.offset() + 2;
            if (!reader.word(count) || !reader.skip(2u * count)) return false;
            if (count == 0 || (groupWord & 0x3F) >= kGroupTableEntries) continue;
            const uint16_t record = listRecord(groupWord, count, members);
            if (record == 0) return false;
            setGroupTableEntry(groupWord & 0x3F, record, model_);
        }
    }

    // LD records until 0x7FFF: those with group words whose address is a bus
    // address not yet in the list are taken.
    bool readLds(ImageReader& reader) {
        for (;;) {
            uint16_t address = 0, count = 0;
            if (!reader.word(address)) return false;
            if (address == kImageEnd) return true;
            const size_t groups = reader.offset() + 2;
            if (!reader.word(count) || !reader.skip(2u * count)) return false;
            if (count == 0 || !isBusAddress(address)) continue;
            const uint16_t entries = ldListEntries(model_);
            bool known = false;
            for (uint16_t slot = 1; slot <= entries; ++slot)
                known |= ldRecordAt(slot, model_) != 0 && model_.word(ldRecordAt(slot, model_)) == address;
            if (known || entries >= kLdListEntries) continue;
            const uint16_t record = listRecord(address, count, groups);
            if (record == 0) return false;
            const uint16_t list = model_.header(ModelWord::LdListOffset);
            model_.setWord(list + 2u * (entries + 1), record);
            model_.setWord(list, static_cast<uint16_t>(entries + 2));
        }
    }

    // A group or LD record of the model: its first word, the count, the
    // words and the reserve.
    uint16_t listRecord(uint16_t first, uint16_t count, size_t words) {
        const uint32_t bytes = 4u + 2u * count + kListRecordReserveBytes;
        if (bytes > 0xFFFF || !model_.hasRoom(bytes)) {
            reportNoRoom();
            return 0;
        }
        const uint16_t record = model_.allocate(static_cast<uint16_t>(bytes));
        model_.setWord(record, first);
        model_.setWord(record + 2, count);
        for (uint16_t k = 0; k < count; ++k) model_.setWord(record + 4u + 2u * k, wordAt(image_, words + 2u * k));
        for (uint16_t k = 0; k < kListRecordReserveBytes; ++k)
            model_.setByte(record + 4u + 2u * count + k, kListRecordReserveByte);
        return record;
    }

    bool readAlarms(ImageReader& reader) {
        const size_t start = reader.offset();
        if (!reader.skip(2 * kAlarmWords)) return false;
        const uint16_t alarms = model_.header(ModelWord::BusParameterTableOffset);
        if (alarms != 0)
            for (uint16_t i = 0; i < kAlarmWords; ++i) model_.setWord(alarms + 2u * i, wordAt(image_, start + 2u * i));
        return true;
    }

    // Device records until 0x7FFF, each decoded into the model when its
    // address is a bus address that has no record yet.
    bool readDevices(ImageReader& reader) {
        for (;;) {
            uint16_t header = 0;
            if (!reader.word(header)) return false;
            if (header == kImageEnd) return true;
            const size_t record = reader.offset();
            const size_t base = header & 0x7F;
            const size_t count = header >> 13;
            const size_t itemBytes = (header >> 7) & 0x3F;
            if (!reader.skip(base + count * itemBytes)) return false;
            auto imageWord = [&](size_t index) -> uint16_t {
                return 2 * index + 2 <= base ? wordAt(image_, record + 2 * index) : 0;
            };
            const uint16_t kindWord = imageWord(kRecordKindWord);
            if (!recordFitsItsKind(header, kindWord)) return false;
            uint16_t extensionBytes = 0;
            if (!keepsNoExtension(kindWord & 0x7F, imageWord(kRecordTypeWord)) && imageWord(kRecordExtensionWord) != 0) {
                if (!reader.word(extensionBytes) || extensionBytes < 2 || !reader.skip(extensionBytes - 2u)) return false;
            }
            const size_t textArea = reader.offset();
            uint16_t textBytes = 0;
            if (!reader.word(textBytes) || !reader.skip(textBytes)) return false;
            if (!walkTextItems(image_, textArea + 2, textBytes, &textItems_)) return false;
            const uint16_t address = imageWord(kRecordAddressWord) & 0xFF;
            if (!isBusAddress(address) || deviceTableEntry(address, model_) != 0) continue;

            // The model record: the base part, each item in its slot, the
            // extension behind them.
            std::vector<uint8_t> decoded(2u + 60u + 7u * 26u + image_.size());
            const uint16_t total = convertDeviceRecord(wordAt(image_, 2), header, image_.subspan(record), decoded);
            if (total == 0 || !model_.hasRoom(total)) {
                reportNoRoom();
                return false;
            }
            const uint16_t place = model_.allocate(total);
            for (uint16_t b = 0; b < total; ++b) model_.setByte(place + b, decoded[2u + b]);
            setDeviceTableEntry(address, place, model_);
            records_.push_back({header, record, textArea});
            if (candidate_ == 0 && (kindWord & kMayBeManagement) != 0) candidate_ = imageWord(kRecordAddressWord);
        }
    }

    std::span<const uint8_t> image_;
    BusConfigModel& model_;
    std::vector<TakenRecord> records_;
    uint16_t candidate_ = 0;
    uint16_t textItems_ = 0;
};

}  // namespace

void parseBusConfigImage(std::span<const uint8_t> image, BusConfigModel& model, BusSession* session) {
    // The alarms are the image's own: a model parsed again (an imported
    // configuration) keeps none of the alarms it held before.
    const uint16_t alarms = model.header(ModelWord::BusParameterTableOffset);
    if (alarms != 0 && alarms + 2u * kAlarmWords <= model.capacity())
        for (uint16_t i = 0; i < kAlarmWords; ++i) model.setWord(alarms + 2u * i, 0xFFFF);
    if (image.size() < 10 || wordAt(image, 0) == kImageEnd) {
        buildFreshModel(model);
        return;
    }
    clearForParse(model);
    ImageParser parser(image, model);
    const bool whole = parser.readSections();
    if (!whole) showMessage(kMsgLine, msg::kBusImageDamaged);
    if (!parser.finish()) {
        buildFreshModel(model);
        return;
    }
    parser.settleRoles();
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address)
        groupOfDevice(static_cast<uint16_t>(address | 0x300), model);
    ldGroupAccess(0, 96, model);
    if (session != nullptr) buildUsageTable(*session);
}
