// The reader of the two compiled catalogues in the program directory, the
// module catalogue "JEBKF.IND" and the controller-type catalogue
// "JEVKF.IND", and the accessors of the images it gives.  The whole
// layouts are written at the head of ui/catalogues.cpp, which compiles
// them; these are the parts read here (16-bit words low byte first,
// offsets from the start of the file):
//
//   "JEBKF.IND"
//     word 2 (byte 4)   N, entries
//     word 3 (byte 6)   H, offset of the records
//     word 4 (byte 8)   bytes of the records
//     word 5 (byte 10)  bytes of the pair table (4 bytes a pair)
//     word 6 (byte 12)  bytes of the group table (22 bytes a group)
//     word 7 (byte 14)  0xFCFC; lookupConfigWord leaves a group's offset here
//     byte 16           directory, N + 1 elements {u16 module number, u16 offset
//                       of its record}; a record ends where the next begins
//     H + word 4        pair table, then group table
//     record            u16 ident 1, u16 ident 2, u8 text lengths 1-3,
//                       13 property bytes, texts 1-3
//
//   "JEVKF.IND"
//     word 2 (byte 4)   N, entries
//     word 3 (byte 6)   offset of area A
//     word 4 (byte 8)   bytes of area A; area B, the text blocks, follows it
//     word 5 (byte 10)  bytes of area B
//     byte 16           directory, N + 1 elements {u16 type number (bit 15: a
//                       variant), u16 offset of its record in area A, u16 offset
//                       of its text block in area B}; a record or text block
//                       ends where the next begins
//     record            u16 flags, u8 name length, name, u8 title length, title,
//                       u16 base type (flag 0x01), then the lists present, each a
//                       length byte and its bytes: C 0x04, D 0x08, B 0x10,
//                       S 0x20, G 0x80
//     text block        u8 width of the widest line, u8 line count, then each
//                       line as a length byte and its characters
//
// Every offset, length and count taken from a file is checked against the
// bytes read before it is used: a catalogue that does not hold what it
// claims reads as unreadable (2), and no output is written past its
// capacity.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/records.h"
#include "ui/runstate.h"

namespace {

constexpr const char* kModuleCatalogue = "JEBKF.IND";
constexpr const char* kTypeCatalogue = "JEVKF.IND";
constexpr uint16_t kTypeCatalogueBit = 0x10;
constexpr uint16_t kFailSafeProgram = 2;

constexpr uint16_t kRead = 0;
constexpr uint16_t kUnreadable = 2;
constexpr uint16_t kTypeNotFound = 0;
constexpr uint16_t kTypeFound = 1;
constexpr uint16_t kModulesNotFitting = 256;

// The entry codes count from 8.
constexpr int kEntryBase = 8;
constexpr int16_t kKeepRecord = -2;
constexpr size_t kHeaderBytes = 16;

// Record flags of a controller type.
constexpr uint16_t kHasBaseType = 0x0001;
constexpr uint16_t kHasPresets = 0x0020;
// The lists of a type record in their order, fields 2 to 6.
constexpr std::array<uint16_t, 5> kListFlags = {0x0004, 0x0008, 0x0010, 0x0020, 0x0080};
constexpr uint16_t kFieldNames = 1;
constexpr uint16_t kFieldModules = 4;
constexpr uint16_t kFieldPresets = 5;

// A code 22 record out of range is copied this far.
constexpr size_t kDamagedRecordCopy = 80;
// The name of code 23: the first part, an own name, the whole.
constexpr size_t kNamePart = 24;
constexpr size_t kOwnNamePart = 14;
constexpr size_t kNameWhole = 30;

// Number lists: a range group, and a number written as 0xFF and a word.
constexpr uint8_t kRangeGroup = 0x40;
constexpr uint8_t kWideNumber = 0xFF;
// A preset with an alternative module has 0x40 added to its slot digit.
constexpr uint8_t kPresetAlternative = 0x40;

// Module records: the property bytes and the texts.
constexpr size_t kTextLengthsAt = 4;
constexpr size_t kPropertiesAt = 7;
constexpr size_t kModuleRecordHead = 20;
constexpr size_t kModuleBlockFrom = 6;  // the bytes of a module block in a limit image
constexpr size_t kModuleBlockBytes = 14;
constexpr size_t kFirstTextCut = 14;
constexpr int kProperties = 13;
constexpr size_t kPairBytes = 4;
constexpr size_t kGroupBytes = 22;
constexpr uint16_t kModuleListMark = 0xFF00;

// Property numbers and their kinds.
enum class PropertyKind { Byte, Nibble, Group, Pair };
PropertyKind kindOf(int property) {
    if (property == 0) return PropertyKind::Byte;
    if (property == 1 || property == 12) return PropertyKind::Nibble;
    if (property == 2) return PropertyKind::Group;
    return PropertyKind::Pair;
}
constexpr uint8_t kCatalogueNoGroup = 0xFC;
constexpr uint8_t kFirstSpecialPair = 0xF8;
// The values of the special pair codes 0xF8-0xFF: {lower half, upper half}.
constexpr std::array<std::array<uint16_t, 2>, 8> kSpecialPairs = {{
    {255, 0}, {0, 255}, {0xFFFF, 255}, {4095, 0}, {0, 0}, {0xFFFF, 0}, {0, 0xFFFF}, {0xFFFF, 0xFFFF},
}};

// Bytes read from a file; reads past their end give 0.
class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }
    bool has(size_t at, size_t count) const { return at <= size_ && count <= size_ - at; }
    uint8_t byte(size_t at) const { return at < size_ ? data_[at] : 0; }
    uint16_t word(size_t at) const { return has(at, 2) ? getWord(data_ + at) : 0; }

private:
    const uint8_t* data_;
    size_t size_;
};

struct Span {
    size_t at = 0;
    size_t size = 0;
};

// The module catalogue as read.
class ModuleCatalogue {
public:
    explicit ModuleCatalogue(const std::vector<uint8_t>& file) : file_(file) {}
    const Bytes& bytes() const { return file_; }
    size_t count() const { return file_.word(4); }
    bool directoryFits() const { return file_.has(kHeaderBytes, 4 * (count() + 1)); }
    uint16_t number(size_t i) const { return file_.word(kHeaderBytes + 4 * i); }
    // The record of entry i (empty for an entry without one); false when it
    // lies outside the file.
    bool record(size_t i, Span& out) const {
        const size_t from = file_.word(kHeaderBytes + 4 * i + 2);
        const size_t to = file_.word(kHeaderBytes + 4 * (i + 1) + 2);
        if (from > to || to > file_.size()) return false;
        out = {from, to - from};
        return true;
    }
    // The pair and group tables, behind the records.
    bool tables(Span& out) const {
        const size_t from = static_cast<size_t>(file_.word(6)) + file_.word(8);
        const size_t size = static_cast<size_t>(file_.word(10)) + file_.word(12);
        if (!file_.has(from, size)) return false;
        out = {from, size};
        return true;
    }

private:
    Bytes file_;
};

// The controller-type catalogue as read.
class TypeCatalogue {
public:
    explicit TypeCatalogue(const std::vector<uint8_t>& file) : file_(file) {}
    TypeCatalogue(const uint8_t* image, size_t size) : file_(image, image != nullptr ? size : 0) {}
    const Bytes& bytes() const { return file_; }
    size_t count() const { return file_.word(4); }
    bool directoryFits() const { return file_.has(kHeaderBytes, 6 * (count() + 1)); }
    uint16_t number(size_t i) const { return file_.word(kHeaderBytes + 6 * i); }
    size_t recordAt(size_t i) const {
        return static_cast<size_t>(file_.word(6)) + file_.word(kHeaderBytes + 6 * i + 2);
    }
    // The record's length by the directory: the next entry's offset minus
    // this one's, below 0 in a damaged file.
    long recordLength(size_t i) const {
        return static_cast<long>(file_.word(kHeaderBytes + 6 * (i + 1) + 2)) -
               static_cast<long>(file_.word(kHeaderBytes + 6 * i + 2));
    }
    // The text block of entry i, from its offset in area B (behind area A)
    // to the next entry's; false when it does not lie inside the file.
    bool textBlock(size_t i, Span& out) const {
        const size_t areaB = static_cast<size_t>(file_.word(6)) + file_.word(8);
        const size_t from = areaB + file_.word(kHeaderBytes + 6 * i + 4);
        const size_t to = areaB + file_.word(kHeaderBytes + 6 * (i + 1) + 4);
        if (from > to || to > file_.size()) return false;
        out = {from, to - from};
        return true;
    }
    // The first entry whose number equals the type, bit 15 (the mark of a
    // variant) left out on both sides.
    std::optional<size_t> find(uint16_t type) const {
        for (size_t i = 0; i < count(); ++i)
            if ((number(i) & 0x7FFF) == (type & 0x7FFF)) return i;
        return std::nullopt;
    }

private:
    Bytes file_;
};

// The whole catalogue file, up to the limit; false when it cannot be read
// or is too short for its header.
bool loadCatalogue(uint16_t code, std::vector<uint8_t>& content) {
    const std::string path =
        locatedProgramFile((code & kTypeCatalogueBit) ? kTypeCatalogue : kModuleCatalogue);
    return readFileStart(path, kCatalogueFileLimit, content) && content.size() >= kHeaderBytes;
}

uint16_t argumentWord(const void* argument) {
    uint16_t value = 0;
    if (argument != nullptr) std::memcpy(&value, argument, sizeof value);
    return value;
}

// The record's name as the cursor's field 1 found it.
std::string_view recordName(const CatalogueCursor& cursor) {
    if (cursor.record == nullptr || cursor.start == 0) return {};
    const Bytes record(cursor.record, cursor.recordSize);
    const size_t from = cursor.start + 1u;
    if (from > record.size()) return {};
    const size_t length = std::min<size_t>(record.byte(cursor.start), record.size() - from);
    return {reinterpret_cast<const char*>(cursor.record + from), length};
}

// --- code 1 -----------------------------------------------------------------

uint16_t moduleList(const std::vector<uint8_t>& file, uint8_t* out, size_t capacity) {
    const ModuleCatalogue catalogue(file);
    if (!catalogue.directoryFits()) return kUnreadable;
    const size_t count = catalogue.count();
    const size_t need = kModuleListHeadBytes + kModuleListEntryBytes * count;
    if (need > capacity) return kUnreadable;
    std::vector<uint8_t> list(need, 0);
    putWord(list.data(), kModuleListMark);
    putWord(list.data() + 2, static_cast<uint16_t>(count));
    const Bytes& bytes = catalogue.bytes();
    for (size_t i = 0; i < count; ++i) {
        uint8_t* entry = list.data() + kModuleListHeadBytes + kModuleListEntryBytes * i;
        putWord(entry, catalogue.number(i));
        Span record;
        if (!catalogue.record(i, record)) return kUnreadable;
        // An entry without a record (its identification was missing or 0)
        // is listed with identification 0, 0 and no name.
        if (record.size == 0) continue;
        if (record.size < kModuleRecordHead) return kUnreadable;
        const size_t first = bytes.byte(record.at + kTextLengthsAt);
        const size_t second = bytes.byte(record.at + kTextLengthsAt + 1);
        if (kModuleRecordHead + first + second > record.size) return kUnreadable;
        putWord(entry + 2, bytes.word(record.at));
        putWord(entry + 4, bytes.word(record.at + 2));
        // The short name of the second text, else the first cut to 14.
        const size_t textAt = record.at + kModuleRecordHead;
        const size_t from = second > 0 ? textAt + first : textAt;
        const size_t length =
            second > 0 ? std::min<size_t>(second, kModuleListNameBytes) : std::min(first, kFirstTextCut);
        entry[6] = static_cast<uint8_t>(length);
        std::memcpy(entry + 7, bytes.data() + from, length);
    }
    std::memcpy(out, list.data(), need);
    return kRead;
}

// --- codes 2 and 3 ----------------------------------------------------------

// The modules of the nine slots fitted to the controller type; the result
// as code 2 or 3 gives it.
uint16_t moduleLimits(uint16_t code, const std::vector<uint8_t>& file, const uint8_t* db,
                      uint8_t* out, size_t capacity) {
    const ModuleCatalogue catalogue(file);
    const Bytes& bytes = catalogue.bytes();
    Span tables;
    if (db == nullptr || capacity < kModuleLimitHeadBytes || !catalogue.directoryFits() ||
        !catalogue.tables(tables))
        return kUnreadable;
    std::memcpy(out, bytes.data(), kHeaderBytes);

    // The slot modules: from the slot list, or by the identification pairs.
    std::array<uint16_t, kConfigSlots> modules{};
    bool slotList = false;
    if (code == 2)
        for (int s = 0; s < kConfigSlots; ++s)
            slotList = slotList || getWord(db + kConfigSlotListAt + 2 * s) != 0;
    bool unknown = false;
    for (int s = 0; s < kConfigSlots; ++s) {
        if (slotList) {
            modules[s] = getWord(db + kConfigSlotListAt + 2 * s);
            continue;
        }
        const uint16_t first = getWord(db + kConfigPairsAt + 4 * s);
        const uint16_t second = getWord(db + kConfigPairsAt + 4 * s + 2);
        if (first == 0 && second == 0) continue;
        bool found = false;
        for (size_t i = 0; i < catalogue.count() && !found; ++i) {
            Span record;
            if (!catalogue.record(i, record)) return kUnreadable;
            if (record.size >= 4 && bytes.word(record.at) == first &&
                bytes.word(record.at + 2) == second) {
                modules[s] = catalogue.number(i);
                found = true;
            }
        }
        unknown = unknown || !found;
    }

    // Fitted to the type record that code 22 laid 300 bytes in front.
    ControllerTypeRecord type;
    std::memcpy(&type, out - kTypeRecordSpan, sizeof type);
    CatalogueCursor cursor;
    cursor.record = type.bytes;
    cursor.recordSize = std::min<uint32_t>(type.length, kTypeRecordBytes);
    std::array<uint16_t, kConfigSlots> slots{};
    int count = 0;
    if (type.cursor.flags & kHasPresets) {
        // Presets: slot digit and module, or slot digit + 0x40, module and
        // alternative module.
        std::array<uint16_t, kConfigSlots> first{}, second{};
        locateRecordField(kFieldPresets, kKeepRecord, cursor);
        const Bytes record(type.bytes, cursor.recordSize);
        for (size_t p = cursor.start + 1u; p + 2 <= cursor.end;) {
            const uint8_t head = record.byte(p);
            const bool alternative = (head & kPresetAlternative) != 0;
            const size_t size = alternative ? 3 : 2;
            if (p + size > cursor.end) break;
            const size_t slot = static_cast<uint8_t>(head & ~kPresetAlternative);
            if (slot < kConfigSlots) {
                first[slot] = record.byte(p + 1);
                second[slot] = alternative ? record.byte(p + 2) : record.byte(p + 1);
            }
            p += size;
        }
        slots = second;
        for (int s = 0; s < kConfigSlots; ++s)
            if (modules[s] != (slotList ? second[s] : first[s])) ++count;
    } else {
        locateRecordField(kFieldModules, kKeepRecord, cursor);
        slots = modules;
        for (int s = 0; s < kConfigSlots; ++s)
            if (modules[s] != 0 &&
                findValueInList(modules[s], static_cast<uint16_t>(cursor.start + 1), cursor.end,
                                type.bytes) != 0)
                ++count;
    }
    for (int s = 0; s < kConfigSlots; ++s) putWord(out + kHeaderBytes + 2 * s, slots[s]);
    const uint16_t result =
        slotList ? static_cast<uint16_t>(count) : (unknown || count != 0 ? kModulesNotFitting : 0);
    if (result != 0) return result;

    // The image: one block per module used, in catalogue order; every slot
    // of that module addresses it (its offset - 6, as if it were a record).
    size_t pos = kModuleLimitHeadBytes;
    std::array<bool, kConfigSlots> mapped{};
    for (size_t i = 0; i < catalogue.count(); ++i) {
        const uint16_t number = catalogue.number(i);
        bool used = false;
        for (int s = 0; s < kConfigSlots; ++s)
            used = used || (!mapped[s] && slots[s] != 0 && slots[s] == number);
        if (!used) continue;
        Span record;
        if (!catalogue.record(i, record)) return kUnreadable;
        if (record.size < kModuleRecordHead) continue;
        if (pos + kModuleBlockBytes > capacity) return kUnreadable;
        for (int s = 0; s < kConfigSlots; ++s) {
            if (mapped[s] || slots[s] == 0 || slots[s] != number) continue;
            putWord(out + kHeaderBytes + 2 * s, static_cast<uint16_t>(pos - kModuleBlockFrom));
            mapped[s] = true;
        }
        std::memcpy(out + pos, bytes.data() + record.at + kModuleBlockFrom, kModuleBlockBytes);
        pos += kModuleBlockBytes;
    }
    // A slot whose module has no record in the catalogue has no block to
    // address: it reads as empty.
    for (int s = 0; s < kConfigSlots; ++s)
        if (!mapped[s]) putWord(out + kHeaderBytes + 2 * s, 0);
    if (pos + tables.size > capacity) return kUnreadable;
    putWord(out + 6, 0);
    putWord(out + 8, static_cast<uint16_t>(pos));
    std::memcpy(out + pos, bytes.data() + tables.at, tables.size);
    return kRead;
}

// --- code 22 ----------------------------------------------------------------

uint16_t typeRecord(const std::vector<uint8_t>& file, uint16_t type, uint8_t* out) {
    const TypeCatalogue catalogue(file);
    if (!catalogue.directoryFits()) return kUnreadable;
    const std::optional<size_t> found = catalogue.find(type);
    if (!found) return kTypeNotFound;
    const Bytes& bytes = catalogue.bytes();
    const size_t at = catalogue.recordAt(*found);
    const long length = catalogue.recordLength(*found);
    const size_t inFile = at <= bytes.size() ? bytes.size() - at : 0;
    size_t copied = 0;
    uint16_t result = kTypeFound;
    if (length >= 0 && length <= kTypeRecordBytes && static_cast<size_t>(length) <= inFile) {
        copied = static_cast<size_t>(length);
    } else {
        // Out of range: the first 80 bytes, as far as the file holds them.
        copied = std::min(kDamagedRecordCopy, inFile);
        result = kUnreadable;
    }
    uint8_t* copy = out + offsetof(ControllerTypeRecord, bytes);
    if (copied > 0) std::memcpy(copy, bytes.data() + at, copied);
    ControllerTypeRecord head;
    head.cursor.record = copy;
    head.cursor.recordSize = static_cast<uint32_t>(copied);
    head.cursor.baseType = type;
    head.cursor.flags = Bytes(copy, copied).word(0);
    head.length = static_cast<uint16_t>(copied);
    std::memcpy(out, &head, offsetof(ControllerTypeRecord, bytes));
    return result;
}

// --- code 23 ----------------------------------------------------------------

void blankName(ControllerParameters& record) {
    std::memset(record.typeName, ' ', sizeof record.typeName);
    record.typeName[0] = '\0';
}

uint16_t deriveParameters(const std::vector<uint8_t>& file, uint16_t type,
                          ControllerParameters& record) {
    const TypeCatalogue catalogue(file);
    if (!catalogue.directoryFits()) return kUnreadable;
    const bool noType = type == 0 || type == 0xFFFF;
    const std::optional<size_t> found = noType ? std::nullopt : catalogue.find(type);
    CatalogueCursor cursor;
    cursor.image = file.data();
    cursor.imageSize = static_cast<uint32_t>(file.size());
    if (found) {
        const size_t at = catalogue.recordAt(*found);
        const long length = catalogue.recordLength(*found);
        if (length < 0 || !catalogue.bytes().has(at, static_cast<size_t>(length))) return kUnreadable;
    }
    record.controllerType = 0;
    blankName(record);
    if (!found) return kRead;

    // The type's number without the catalogue's mark of a variant.
    record.controllerType = catalogue.number(*found) & 0x7FFF;
    locateRecordField(kFieldNames, static_cast<int16_t>(*found + kEntryBase), cursor);
    record.typeFlags = cursor.flags;
    record.typeEntry = static_cast<uint16_t>(*found + kEntryBase);

    // A variant is named by its base type, then its own name.
    std::string own;
    if ((cursor.flags & kHasBaseType) && !recordName(cursor).empty()) {
        own = std::string(recordName(cursor).substr(0, kOwnNamePart));
        if (const std::optional<size_t> base = catalogue.find(cursor.baseType & 0x7FFF)) {
            CatalogueCursor baseCursor = cursor;
            locateRecordField(kFieldNames, static_cast<int16_t>(*base + kEntryBase), baseCursor);
            if (baseCursor.record != nullptr) cursor = baseCursor;
        }
    }
    const std::string_view first = recordName(cursor).substr(0, kNamePart);
    if (first.empty()) return kRead;
    std::string name(first);
    if (!own.empty()) {
        if (name.size() + 2 + own.size() > kNameWhole) own.resize(kNameWhole - 2 - name.size());
        name += ", " + own;
    }
    std::memcpy(record.typeName, name.data(), name.size());
    record.typeName[name.size()] = '\0';
    return kRead;
}

}  // namespace

// ---------------------------------------------------------------------------
// readConfigSection
// ---------------------------------------------------------------------------

uint16_t readConfigSection(uint16_t code, void* output, const void* argument, size_t capacity) {
    auto* out = static_cast<uint8_t*>(output);
    const bool failSafe = g_programKind == kFailSafeProgram;
    switch (code) {
    case 23:
    case 55: {
        if (out == nullptr || capacity < sizeof(ControllerParameters)) return kUnreadable;
        auto& record = *static_cast<ControllerParameters*>(output);
        if (!failSafe) {
            record.controllerType = record.optionBits = 0;
            record.shutdownDb = record.busDb = 0;
            std::memset(record.reserved, 0, sizeof record.reserved);
            record.configFormat = record.typeEntry = record.typeFlags = 0;
            blankName(record);
            return kRead;
        }
        // The type is taken before the record is written: it may be the
        // record's own.
        const uint16_t type = argumentWord(argument);
        std::vector<uint8_t> file;
        if (!loadCatalogue(code, file)) return kUnreadable;
        return deriveParameters(file, type, record);
    }
    case 1:
    case 2:
    case 3:
    case 8:
    case 22:
    case 24:
        if (!failSafe) return kRead;
        break;
    default: {
        // Any other code reads the catalogue and gives nothing.
        std::vector<uint8_t> file;
        return loadCatalogue(code, file) ? kRead : kUnreadable;
    }
    }

    if (out == nullptr) return kUnreadable;
    if (code == 8 || code == 24) {
        const size_t n = argumentWord(argument);
        if (n > capacity) return kUnreadable;
        std::vector<uint8_t> file;
        const std::string path =
            locatedProgramFile((code & kTypeCatalogueBit) ? kTypeCatalogue : kModuleCatalogue);
        if (!readFileStart(path, n, file) || file.size() < n) return kUnreadable;
        // No bytes asked for: nothing is copied, the output stays as it
        // was.
        if (n > 0) std::memcpy(out, file.data(), n);
        return kRead;
    }
    if (code == 22) {
        if (capacity < sizeof(ControllerTypeRecord)) return kUnreadable;
        // The cursor and the length are cleared before the catalogue is read.
        const ControllerTypeRecord cleared;
        std::memcpy(out, &cleared, offsetof(ControllerTypeRecord, bytes));
        const uint16_t type = argumentWord(argument);
        std::vector<uint8_t> file;
        if (!loadCatalogue(code, file)) return kUnreadable;
        return typeRecord(file, type, out);
    }
    std::vector<uint8_t> file;
    if (!loadCatalogue(code, file)) return kUnreadable;
    if (code == 1) return moduleList(file, out, capacity);
    return moduleLimits(code, file, static_cast<const uint8_t*>(argument), out, capacity);
}

// ---------------------------------------------------------------------------
// The sizes of the catalogue images
// ---------------------------------------------------------------------------

namespace {

constexpr size_t kCatalogueHead = 40;
constexpr size_t kImageRounding = 16;

// The length of a catalogue by the sum of its head words from word 3 up to
// the last given, from the head that the section code reads.
CatalogueImageSize imageSize(uint16_t code, size_t lastWord) {
    // A program that is not fail-safe gets no head: it stays zeroed.
    std::array<uint8_t, kCatalogueHead> head{};
    const auto n = static_cast<uint16_t>(kCatalogueHead);
    if (readConfigSection(code, head.data(), &n, head.size()) != kRead) return {};
    size_t bytes = 0;
    for (size_t word = 3; word <= lastWord; ++word) bytes += getWord(head.data() + 2 * word);
    if (bytes > kCatalogueFileLimit) return {};
    return {bytes, (bytes + kImageRounding - 1) / kImageRounding * kImageRounding};
}

}  // namespace

CatalogueImageSizes catalogueImageSizes() {
    CatalogueImageSizes sizes;
    sizes.modules = imageSize(8, 6);
    sizes.types = imageSize(24, 5);
    return sizes;
}

// ---------------------------------------------------------------------------
// Controller types from a loaded catalogue image
// ---------------------------------------------------------------------------

uint16_t fillControllerTypeRecord(uint16_t typeId, const uint8_t* catalogue, size_t size,
                                  ControllerParameters& record) {
    const TypeCatalogue types(catalogue, size);
    if (typeId != 0) {
        record.controllerType = 0;
        blankName(record);
    }
    if (!types.directoryFits()) return 0;
    std::optional<size_t> found;
    if (typeId != 0) {
        found = types.find(typeId);
    } else {
        // The entry after the record's; below 8 the record has none yet.
        const size_t next = record.typeEntry < kEntryBase ? 0 : record.typeEntry - kEntryBase + 1u;
        if (next < types.count()) found = next;
    }
    if (!found) return 0;
    CatalogueCursor cursor;
    cursor.image = catalogue;
    cursor.imageSize = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    locateRecordField(kFieldNames, static_cast<int16_t>(*found + kEntryBase), cursor);
    // A record that does not lie inside the image is not there.
    if (cursor.record == nullptr) return 0;

    record.controllerType = types.number(*found) & 0x7FFF;
    record.typeEntry = static_cast<uint16_t>(*found + kEntryBase);
    record.typeFlags = cursor.flags;
    uint16_t result = kTypeEntryFound;
    const std::string_view own = recordName(cursor);
    if (typeId == 0 || own.empty()) return result;

    std::string name;
    if (cursor.flags & kHasBaseType) {
        // The base type's name; the variant's own when the base is missing.
        std::string_view base = own;
        if (const std::optional<size_t> at = types.find(cursor.baseType & 0x7FFF)) {
            CatalogueCursor baseCursor = cursor;
            locateRecordField(kFieldNames, static_cast<int16_t>(*at + kEntryBase), baseCursor);
            if (baseCursor.record != nullptr) base = recordName(baseCursor);
        }
        name = std::string(base.substr(0, kNamePart)) + ", ";
        name += own.substr(0, std::min(kOwnNamePart, kNameWhole - name.size()));
        result |= kTypeVariantNamed;
    } else {
        name = std::string(own.substr(0, kNameWhole));
    }
    std::memcpy(record.typeName, name.data(), name.size());
    record.typeName[name.size()] = '\0';
    return static_cast<uint16_t>(result | kTypeNameSet);
}

uint8_t TypeDescription::width() const { return size > 0 ? block[0] : 0; }

size_t TypeDescription::lineCount() const {
    const size_t count = size > 1 ? block[1] : 0;
    size_t lines = 0;
    for (size_t at = 2; lines < count && at < size; at += 1u + block[at]) ++lines;
    return lines;
}

std::string_view TypeDescription::line(size_t k) const {
    if (k >= lineCount()) return {};
    size_t at = 2;
    for (size_t i = 0; i < k; ++i) at += 1u + block[at];
    const size_t from = at + 1;
    const size_t length = from <= size ? std::min<size_t>(block[at], size - from) : 0;
    return {reinterpret_cast<const char*>(block + std::min(from, size)), length};
}

TypeDescription typeDescriptionText(uint16_t entry, const uint8_t* catalogue, size_t size) {
    const TypeCatalogue types(catalogue, size);
    const long index = static_cast<long>(entry) - kEntryBase;
    Span span;
    if (index < 0 || static_cast<size_t>(index) >= types.count() || !types.directoryFits() ||
        !types.textBlock(static_cast<size_t>(index), span) || span.size == 0)
        return {};
    return {catalogue + span.at, span.size};
}

// ---------------------------------------------------------------------------
// The accessors
// ---------------------------------------------------------------------------

uint16_t locateRecordField(uint16_t field, int16_t entry, CatalogueCursor& cursor) {
    if (entry != kKeepRecord) {
        cursor.record = nullptr;
        cursor.recordSize = 0;
        const Bytes image(cursor.image, cursor.image != nullptr ? cursor.imageSize : 0);
        const long index = static_cast<long>(entry) - kEntryBase;
        const size_t count = image.word(4);
        if (cursor.image != nullptr && index >= 0 && static_cast<size_t>(index) < count &&
            image.has(kHeaderBytes, 6 * (count + 1))) {
            const size_t areaA = image.word(6);
            const size_t from = areaA + image.word(kHeaderBytes + 6 * index + 2);
            const size_t to = areaA + image.word(kHeaderBytes + 6 * (index + 1) + 2);
            if (from <= to && to <= image.size()) {
                cursor.record = cursor.image + from;
                cursor.recordSize = static_cast<uint32_t>(std::min<size_t>(to - from, 0xFFFF));
            }
        }
    }
    const Bytes record(cursor.record, cursor.record != nullptr ? cursor.recordSize : 0);
    const auto clip = [&](size_t offset) { return static_cast<uint16_t>(std::min(offset, record.size())); };
    const uint16_t flags = record.word(0);
    const size_t nameLength = record.byte(2);
    const size_t titleAt = 3 + nameLength;
    const size_t titleLength = record.byte(titleAt);
    const size_t behindTitle = titleAt + 1 + titleLength;
    cursor.flags = flags;

    if (field <= kFieldNames) {
        cursor.start = nameLength > 0 ? clip(2) : 0;
        cursor.end = titleLength > 0 ? clip(titleAt) : 0;
        cursor.baseType = (flags & kHasBaseType) ? record.word(behindTitle) : 0;
        return cursor.baseType;
    }
    size_t at = behindTitle + ((flags & kHasBaseType) ? 2 : 0);
    const size_t wanted = std::min<size_t>(field, 6) - 2;
    for (size_t list = 0; list < wanted; ++list)
        if (flags & kListFlags[list]) at += 1 + record.byte(at);
    cursor.start = clip(at);
    cursor.end = (flags & kListFlags[wanted]) ? clip(at + 1 + record.byte(at)) : cursor.start;
    return 0;
}

uint16_t findValueInList(uint16_t value, uint16_t start, uint16_t end, const uint8_t* record) {
    if (record == nullptr) return 1;
    // A number: one byte below 0xFF, or 0xFF and a word; false when it runs
    // past the end.
    size_t at = start;
    auto number = [&](uint16_t& out) {
        if (at >= end) return false;
        if (record[at] != kWideNumber) {
            out = record[at++];
            return true;
        }
        if (at + 3 > end) return false;
        out = getWord(record + at + 1);
        at += 3;
        return true;
    };
    while (at < end) {
        const uint8_t head = record[at++];
        if (head == kRangeGroup) {
            uint16_t low = 0, high = 0;
            if (!number(low) || !number(high)) return 1;
            const auto v = static_cast<int16_t>(value);
            if (static_cast<int16_t>(low) <= v && v <= static_cast<int16_t>(high)) return 0;
            continue;
        }
        // A count larger than the bytes left reads what is there.
        for (int k = 0; k < head; ++k) {
            uint16_t n = 0;
            if (!number(n)) break;
            if (n == value) return 0;
        }
    }
    return 1;
}

uint16_t lookupConfigWord(uint16_t code, uint16_t recordOffset, uint8_t* image) {
    if (image == nullptr) return 0;
    // The image bounds itself by its header: records up to P, then the pair
    // and the group table of the sizes in words 5 and 6.
    const size_t records = static_cast<size_t>(getWord(image + 6)) + getWord(image + 8);
    const size_t pairBytes = getWord(image + 10);
    const size_t groupBytes = getWord(image + 12);
    const int property = (code >> 8) & 15;
    if (recordOffset < 8 || recordOffset >= records || property >= kProperties) return 0;
    const size_t at = recordOffset + kPropertiesAt + static_cast<size_t>(property);
    if (at >= records) return 0;
    const uint8_t b = image[at];
    const bool upper = (code & 1) != 0;
    switch (kindOf(property)) {
    case PropertyKind::Byte:
        return b;
    case PropertyKind::Nibble:
        return upper ? b >> 4 : b & 0x0F;
    case PropertyKind::Group: {
        const size_t group = records + pairBytes + kGroupBytes * b;
        if (b == kCatalogueNoGroup || group + kGroupBytes > records + pairBytes + groupBytes || group > 0xFFFF) {
            putWord(image + 14, 0);
            return 0;
        }
        putWord(image + 14, static_cast<uint16_t>(group));
        return getWord(image + group);
    }
    case PropertyKind::Pair:
        break;
    }
    if (b >= kFirstSpecialPair) return kSpecialPairs[b - kFirstSpecialPair][upper ? 1 : 0];
    const size_t pair = records + kPairBytes * b;
    if (pair + kPairBytes > records + pairBytes) return 0;
    return getWord(image + pair + (upper ? 0 : 2));
}
