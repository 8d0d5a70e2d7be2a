// The bus configuration model: the byte area and its checked access, the
// fresh layout, the accessors of devices, texts and classes, and the device
// cursor.
#include "buscfg/model.h"

#include <algorithm>
#include <cstring>

#include "buscfg/messages.h"
#include "ui/messages.h"
#include "ui/ui.h"

// ---------------------------------------------------------------------------
// The byte area
// ---------------------------------------------------------------------------

BusConfigModel::BusConfigModel(std::span<uint8_t> area)
    : area_(area.first(std::min<size_t>(area.size(), 0xFFFF))) {}

// Words are stored low byte first. A word that does not lie wholly inside the area reads as 0,
// which the table accessors below take as "no record".
uint16_t BusConfigModel::word(uint32_t offset) const {
    if (offset + 2 > area_.size()) return 0;
    return static_cast<uint16_t>(area_[offset] | area_[offset + 1] << 8);
}

// The bounds check comes before both writes, so a word at the edge of the area is refused whole
// and not half written.
bool BusConfigModel::setWord(uint32_t offset, uint16_t value) {
    if (offset + 2 > area_.size()) return false;
    area_[offset] = static_cast<uint8_t>(value);
    area_[offset + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

uint8_t BusConfigModel::byte(uint32_t offset) const {
    return offset < area_.size() ? area_[offset] : 0;
}

bool BusConfigModel::setByte(uint32_t offset, uint8_t value) {
    if (offset >= area_.size()) return false;
    area_[offset] = value;
    return true;
}

// A length that runs past the area is cut, not refused, so callers must look at the size of the
// span they get. The span is a view: writing to it changes the model.
std::span<uint8_t> BusConfigModel::span(uint32_t offset, uint32_t length) const {
    if (offset >= area_.size()) return {};
    return area_.subspan(offset, std::min<size_t>(length, area_.size() - offset));
}

// The used area runs from the end of the header to the free pointer, which is itself limited to
// the capacity because it is read from the area. Offset 0 lies in the header and so fails. Testing
// offset <= end first keeps end - offset from wrapping.
bool BusConfigModel::inUse(uint32_t offset, uint32_t length) const {
    const uint32_t end = std::min<uint32_t>(freePointer(), capacity());
    return offset >= kModelHeaderBytes && offset <= end && length <= end - offset;
}

// The free pointer is data of the area and may be damaged, so it must lie between header and
// capacity before the subtraction means anything.
bool BusConfigModel::hasRoom(uint32_t bytes) const {
    const uint32_t free = freePointer();
    return free >= kModelHeaderBytes && free <= capacity() && bytes <= capacity() - free;
}

// Takes bytes from the free pointer upwards and clears them. A return of 0 means no room and
// cannot be a real offset, since room is given only behind the header; no message is shown here.
// The constructor limits the area to 0xFFFF bytes, so the new free pointer fits in 16 bits.
uint16_t BusConfigModel::allocate(uint16_t bytes) {
    if (!hasRoom(bytes)) return 0;
    const uint16_t offset = freePointer();
    std::fill_n(area_.begin() + offset, bytes, uint8_t{0});
    setHeader(ModelWord::FreePointer, static_cast<uint16_t>(offset + bytes));
    // The size is kept by start offset, so that recordBytes can later return the full size taken,
    // not one worked out from the kind.
    noteAllocation(offset, bytes);
    return offset;
}

// Finds exact start offsets only; an offset inside an allocation gives 0, like one that was not
// noted.
uint16_t BusConfigModel::allocationAt(uint16_t offset) const {
    const auto it = allocations_.find(offset);
    return it == allocations_.end() ? 0 : it->second;
}

void reportInconsistency(const char* recordName) {
    showMessage(kMsgQuestionNo, msg::kBusDataInconsistent, recordName);
}

void reportNoRoom() { showMessage(kMsgLine, msg::kNoMemory); }

// ---------------------------------------------------------------------------
// Fresh model
// ---------------------------------------------------------------------------

namespace {

// Fixed tables of a fresh model, behind the header.
constexpr uint16_t kFreshGroupTable = kModelHeaderBytes;
constexpr uint16_t kFreshLdList = kFreshGroupTable + 2 * kGroupTableEntries;
constexpr uint16_t kFreshDeviceTable = kFreshLdList + 2 * kLdListWords;
// The three tables follow each other without gaps and must end exactly at kModelFixedBytes: that
// many bytes are cleared for a fresh model, and initBusModel puts the alarm table right behind
// them.
static_assert(kFreshDeviceTable + 2 * kDeviceTableEntries == kModelFixedBytes);

constexpr uint16_t kFreshDynamicBytes = 2 * kFreshTextIndexWords + 2 * kFreshDisplayIndexWords;

}  // namespace

// Sets up an area from nothing: fixed tables, then the alarm table, then the dynamic part. Nothing
// is written when the capacity is too small.
bool initBusModel(BusConfigModel& model) {
    constexpr uint16_t dynamicStart = kModelFixedBytes + 2 * kAlarmTableWords;
    if (model.capacity() < dynamicStart + kFreshDynamicBytes) {
        reportNoRoom();
        return false;
    }
    auto area = model.bytes();
    std::fill_n(area.begin(), kModelFixedBytes, uint8_t{0});
    // Alarm words start as 0xFFFF, not 0, unlike the rest of the fresh model.
    std::fill_n(area.begin() + kModelFixedBytes, 2 * kAlarmTableWords, uint8_t{0xFF});
    // These two header words must be set before buildFreshModel runs, because it reads them to
    // find the alarm table and the start of the dynamic part.
    model.setHeader(ModelWord::BusParameterTableOffset, kModelFixedBytes);
    model.setHeader(ModelWord::DynamicStart, dynamicStart);
    return buildFreshModel(model);
}

// Empties the model but leaves the bytes between the fixed tables and the dynamic start alone, so
// an alarm table lying there survives. It can therefore also run on a model already in use.
bool buildFreshModel(BusConfigModel& model) {
    // A dynamic start of 0 or one inside the fixed tables is raised to their end; otherwise the
    // text index would be laid over them.
    const uint16_t dynamicStart =
        std::max(model.header(ModelWord::DynamicStart), kModelFixedBytes);
    if (model.capacity() < static_cast<uint32_t>(dynamicStart) + kFreshDynamicBytes) {
        reportNoRoom();
        return false;
    }
    // Must be read before the fill below, which clears the header along with the fixed tables.
    const uint16_t alarmTable = model.header(ModelWord::BusParameterTableOffset);
    auto area = model.bytes();
    std::fill_n(area.begin(), kModelFixedBytes, uint8_t{0});
    std::fill_n(area.begin() + dynamicStart, kFreshDynamicBytes, uint8_t{0});
    model.setHeader(ModelWord::BusParameterTableOffset, alarmTable);
    model.setHeader(ModelWord::DynamicStart, dynamicStart);
    model.setHeader(ModelWord::GroupTableOffset, kFreshGroupTable);
    model.setHeader(ModelWord::LdListOffset, kFreshLdList);
    model.setHeader(ModelWord::DeviceTableOffset, kFreshDeviceTable);
    model.setWord(kFreshLdList, 1);  // no entries

    const uint16_t textIndex = dynamicStart;
    const uint16_t displayIndex = textIndex + 2 * kFreshTextIndexWords;
    // Word 0 of the text index is the next index to give out and word 1 its capacity. poolText
    // refuses indexes from word 0 upwards, so a fresh pool holds no text.
    model.setWord(textIndex, kFirstTextIndex);
    model.setWord(textIndex + 2, kFreshTextIndexCapacity);
    model.setHeader(ModelWord::TextIndexOffset, textIndex);
    model.setHeader(ModelWord::DisplayIndexOffset, displayIndex);
    // The free pointer goes directly behind the display index; that index is empty because its
    // count word was cleared above.
    model.setHeader(ModelWord::FreePointer, displayIndex + 2 * kFreshDisplayIndexWords);
    // The offsets are handed out again from here on. A size left from the former model would give
    // recordBytes a wrong length for a new record at the same offset.
    model.forgetAllocations();
    model.noteAllocation(textIndex, 2 * kFreshTextIndexWords);
    model.noteAllocation(displayIndex, 2 * kFreshDisplayIndexWords);
    return true;
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

namespace {

// Offset of a table the header names when the table lies in the used area;
// 0 (reported) when not.
uint16_t tableAt(ModelWord which, uint16_t bytes, const BusConfigModel& model) {
    // A header word of 0 fails the check too, so a table that was not set up is reported like a
    // damaged one.
    const uint16_t offset = model.header(which);
    if (model.inUse(offset, bytes)) return offset;
    reportInconsistency(busrecord::kBadTable);
    return 0;
}

// The bytes a device record takes: the size taken for it when it was
// entered, else its size by kind with its extension.
uint16_t recordBytes(uint16_t offset, const BusConfigModel& model) {
    // The size taken at entry wins, as it may be larger than the kind asks for. Records that were
    // not allocated in this model fall through to the calculation.
    if (const uint16_t taken = model.allocationAt(offset)) return taken;
    uint32_t bytes = deviceRecordSize(model.word(offset + 2));
    // The extension word counts from the start of the record, and the extension begins with its
    // own length. A 42-byte record with an extension at 42 of length 10 takes 52 bytes.
    const uint16_t extension = model.word(offset + 2 * kRecordExtensionWord);
    if (extension != 0 && model.inUse(offset + extension, 2))
        bytes = std::max<uint32_t>(bytes, extension + model.word(offset + extension));
    return static_cast<uint16_t>(std::min<uint32_t>(bytes, 0xFFFF));
}

}  // namespace

// Returns 0 both for an address without a device and for a damaged entry, but reports only the
// damaged one. Callers can walk through the addresses without raising messages for the free ones.
uint16_t deviceTableEntry(uint16_t address, const BusConfigModel& model) {
    if (!isBusAddress(address)) return 0;
    const uint16_t table = tableAt(ModelWord::DeviceTableOffset, 2 * kDeviceTableEntries, model);
    if (table == 0) return 0;
    const uint16_t offset = model.word(table + 2u * (address - kFirstBusAddress));
    if (offset == 0) return 0;
    // The first four bytes are checked before the kind word in them is read; only then is the size
    // known that the second check needs.
    if (model.inUse(offset, 4) && model.inUse(offset, deviceRecordSize(model.word(offset + 2))))
        return offset;
    reportInconsistency(busrecord::kNoDeviceRecord);
    return 0;
}

// The offset is stored unchecked; deviceTableEntry checks it when it is read. Storing 0 removes
// the device from the table, but frees no bytes.
void setDeviceTableEntry(uint16_t address, uint16_t offset, BusConfigModel& model) {
    if (!isBusAddress(address)) return;
    const uint16_t table = tableAt(ModelWord::DeviceTableOffset, 2 * kDeviceTableEntries, model);
    if (table != 0) model.setWord(table + 2u * (address - kFirstBusAddress), offset);
}

uint16_t groupRecordAt(uint16_t group, const BusConfigModel& model) {
    if (group >= kGroupTableEntries) return 0;
    const uint16_t table = tableAt(ModelWord::GroupTableOffset, 2 * kGroupTableEntries, model);
    if (table == 0) return 0;
    const uint16_t offset = model.word(table + 2u * group);
    if (offset == 0) return 0;
    // A group record has two words in front, the second being the number of entries, then one word
    // per entry: three entries take 4 + 6 = 10 bytes.
    if (model.inUse(offset, 4) && model.inUse(offset, 4 + 2u * model.word(offset + 2))) return offset;
    reportInconsistency(busrecord::kBadGroupRecord);
    return 0;
}

void setGroupTableEntry(uint16_t group, uint16_t offset, BusConfigModel& model) {
    if (group >= kGroupTableEntries) return;
    const uint16_t table = tableAt(ModelWord::GroupTableOffset, 2 * kGroupTableEntries, model);
    if (table != 0) model.setWord(table + 2u * group, offset);
}

uint16_t ldListEntries(const BusConfigModel& model) {
    const uint16_t list = tableAt(ModelWord::LdListOffset, 2 * kLdListWords, model);
    if (list == 0) return 0;
    // The first word holds the number of entries plus one, so 1 is an empty list and 3 means two
    // entries. A 0 is caught apart, since subtracting from it would wrap to a huge count.
    const uint16_t first = model.word(list);
    return first == 0 ? 0 : std::min<uint16_t>(first - 1, kLdListEntries);
}

uint16_t ldRecordAt(uint16_t slot, const BusConfigModel& model) {
    // Slots start at 1 because word 0 of the list is its count. The slot is checked against the
    // size of the table, not against ldListEntries; callers that want the entries in use limit the
    // slot themselves.
    if (slot < 1 || slot > kLdListEntries) return 0;
    const uint16_t list = tableAt(ModelWord::LdListOffset, 2 * kLdListWords, model);
    if (list == 0) return 0;
    const uint16_t offset = model.word(list + 2u * slot);
    if (offset == 0) return 0;
    if (model.inUse(offset, 4) && model.inUse(offset, 4 + 2u * model.word(offset + 2))) return offset;
    reportInconsistency(busrecord::kBadLdRecord);
    return 0;
}

uint16_t displayCount(const BusConfigModel& model) {
    // tableAt has made sure that the count word lies in the used area, so the subtraction below
    // cannot go under zero. With 12 bytes from the index to the end, at most 12 / 2 - 1 = 5
    // entries count, whatever the count word says.
    const uint16_t index = tableAt(ModelWord::DisplayIndexOffset, 2, model);
    if (index == 0) return 0;
    // Entries beyond the used area are not there.
    const uint32_t inUse = (std::min<uint32_t>(model.freePointer(), model.capacity()) - index) / 2 - 1;
    return static_cast<uint16_t>(std::min<uint32_t>(model.word(index), inUse));
}

uint16_t displayEntryAt(uint16_t index, const BusConfigModel& model) {
    if (index < 1 || index > displayCount(model)) return 0;
    // The header word can be used directly here: displayCount has checked it, and returns 0 when
    // it is bad, which ends the function above.
    const uint16_t offset = model.word(model.header(ModelWord::DisplayIndexOffset) + 2u * index);
    if (model.inUse(offset, kDisplayEntryBytes)) return offset;
    reportInconsistency(busrecord::kBadDisplayEntry);
    return 0;
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

uint16_t BusList::word(uint16_t index) const {
    if (index >= capacity()) return 0;
    return static_cast<uint16_t>(room_[2u * index] | room_[2u * index + 1] << 8);
}

void BusList::setWord(uint16_t index, uint16_t value) {
    if (index >= capacity()) return;
    room_[2u * index] = static_cast<uint8_t>(value);
    room_[2u * index + 1] = static_cast<uint8_t>(value >> 8);
}

// Word 0 counts the used words including itself and the key. Limiting it to the capacity keeps a
// damaged count from leading readers past the buffer.
uint16_t BusList::used() const { return std::min(word(0), capacity()); }

void BusList::start(uint16_t key) {
    setWord(0, 2);
    setWord(1, key);
}

// A full list is left unchanged and false is returned. After start(5), append(12) leaves the words
// 3, 5, 12.
bool BusList::append(uint16_t value) {
    // A zeroed buffer that was not started has a count of 0; the minimum of 2 still puts the first
    // value behind count and key.
    const uint16_t at = std::max<uint16_t>(used(), 2);
    if (at >= capacity()) return false;
    setWord(at, value);
    setWord(0, static_cast<uint16_t>(at + 1));
    return true;
}

// ---------------------------------------------------------------------------
// Record sizes, classes, slots
// ---------------------------------------------------------------------------

uint16_t compactRecordHeader(uint16_t kindWord) {
    const uint16_t kind = kindWord & 0x7F;
    // The layout is packed as base size in bits 0-6, item size in bits 7-12 and number of items in
    // bits 13-15.
    if (kind >= 32) return 0x493C;  // 60-byte base, two 18-byte items
    switch (kind & 15) {
        case 2: return 0x4D10;  // 16-byte base, 26-byte items
        case 3: return 0x6D10;
        case 4: return 0x8D10;
        default: return 0x2D10;  // one item, also for the kinds without a layout of their own
    }
}

uint16_t recordSizeFromHeader(uint16_t header) {
    // Base plus items times item size: 0x4D10 gives 16 + 2 * 26 = 68 bytes, 0x493C gives 60 + 2 *
    // 18 = 96.
    return static_cast<uint16_t>((header & 127) + (header >> 13) * ((header >> 7) & 63));
}

uint16_t deviceRecordSize(uint16_t kindWord) {
    return recordSizeFromHeader(compactRecordHeader(kindWord));
}

// Bits 0-3 of the result are the class code, which also chooses the DIO part in dioPartOffset; the
// bits from 4 up are a sub code. The role in bits 12-14 says which instance of the device is
// meant.
uint16_t deviceClass(uint16_t kindWord) {
    const uint16_t roleBits = kindWord & 0x7000;
    if (roleBits > 0x3000) return roleBits;
    const uint16_t role = roleBits >> 12;
    const uint16_t kind = kindWord & 0x7F;
    if (kind >= 32) {
        switch (kind & 15) {
            case 1:
            case 5: return 9 | 1 << 4;
            // Kind 35 has two instances. Role 0 with bit 0x200 gives 0x29, while role 1, or a kind
            // word without that bit, gives 0x2A; the codes 9 and 10 lead to the first and the
            // second 18-byte item.
            case 3: return (role != 1 && (kindWord & 0x200) ? 9 : 10) | 2 << 4;
            case 6: return 10 | 1 << 4;
            default: return 8;
        }
    }
    uint16_t code = 1;
    uint16_t sub = kind & 31;
    switch (kind) {
        case 0: code = 0; break;
        case 1: code = 1; break;
        case 2: code = role == 1 ? 2 : 1; break;
        case 3: code = role == 2 ? 3 : role == 1 ? 2 : 1; break;
        // The role picks one of four items, role 0 the first. A role that the smaller kinds above
        // do not have falls back to code 1.
        case 4: code = role == 3 ? 4 : role == 2 ? 3 : role == 1 ? 2 : 1; break;
        case 5:
            code = role == 1 ? 5 : 6;
            sub = 2;
            break;
        default: code = 1; break;
    }
    return static_cast<uint16_t>(code | sub << 4);
}

// For codes 1 to 4 the offset is the 16-byte base plus 26 for each item before: code 3 gives 16 +
// 2 * 26 = 68. Codes 9 and 10 give 60 and 60 + 18 = 78. Codes 5 and 6 share the first item.
uint16_t dioPartOffset(uint16_t deviceClassCode) {
    switch (deviceClassCode & 15) {
        case 0:
        case 8:
        case 9: return 60;
        case 1:
        case 5:
        case 6: return 16;
        case 2: return 42;
        case 3: return 68;
        case 4: return 94;
        case 10: return 78;
        default: return 0;  // no such class: no DIO part
    }
}

uint16_t textSlotForField(uint16_t fieldCode) {
    struct Slot {
        uint8_t code, word;
    };
    // The second number is the word of the device record that holds the pool index of the text.
    // Different field codes may share a word, as 5 and 17 share word 10, since what a word means
    // depends on the kind of device.
    static constexpr Slot kSlots[] = {
        {2, 5},   {4, 6},   {5, 10},  {6, 11},  {7, 8},   {8, 9},   {12, 31}, {13, 32}, {14, 40},
        {15, 41}, {16, 9},  {17, 10}, {18, 22}, {19, 23}, {20, 35}, {21, 36}, {22, 48}, {23, 49},
    };
    for (const Slot& s : kSlots)
        if (s.code == fieldCode) return s.word;
    return 0;
}

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

namespace {

// An empty or short record reads as 0, so the callers below can pass on the result of deviceRecord
// without testing it.
uint16_t recordWord(std::span<const uint8_t> record, uint16_t index) {
    if (2u * index + 2 > record.size()) return 0;
    return static_cast<uint16_t>(record[2u * index] | record[2u * index + 1] << 8);
}

void setRecordWord(std::span<uint8_t> record, uint16_t index, uint16_t value) {
    if (2u * index + 2 > record.size()) return;
    record[2u * index] = static_cast<uint8_t>(value);
    record[2u * index + 1] = static_cast<uint8_t>(value >> 8);
}

// The role bits of deviceClass for the instance bits of an address word.
uint16_t roleOfInstance(uint16_t addressWord) {
    // The lowest bit that is set decides; the address word 0x0600 therefore gives role 1, not role
    // 2.
    if (addressWord & 0x200) return 0x1000;
    if (addressWord & 0x400) return 0x2000;
    if (addressWord & 0x800) return 0x3000;
    return 0;
}

uint16_t classOfRecord(std::span<const uint8_t> record, uint16_t addressWord) {
    if (record.empty()) return 0;
    // The top bits of the stored kind word are masked off because the role comes from the address
    // word. A device of kind 4 addressed with 0x400 has role 2 and so class 0x43, whose DIO part
    // starts at byte 68.
    return deviceClass(static_cast<uint16_t>((recordWord(record, kRecordKindWord) & 0x0FFF) |
                                             roleOfInstance(addressWord)));
}

// Kinds from 32 up must carry at least one of the two flags; the kinds below must carry neither,
// and kind 0 is not valid.
bool kindWordConsistent(uint16_t kindWord) {
    const uint16_t kind = kindWord & 0x7F;
    if (kind >= 32) return (kindWord & (kMayBeProjectLd | kMayBeManagement)) != 0;
    return kind != 0 && (kindWord & (kMayBeProjectLd | kMayBeManagement)) == 0;
}

}  // namespace

// Returns a view of the record in the model, empty when there is none. kCheckRecord only adds
// messages: a record with a wrong address or kind is still returned.
std::span<uint8_t> deviceRecord(uint16_t flags, uint16_t addressWord, const BusConfigModel& model) {
    const uint16_t address = addressWord & kAddressBits;
    const uint16_t offset = deviceTableEntry(address, model);
    if (offset == 0) {
        if (flags & kReportMissing) reportInconsistency(busrecord::kNoDeviceRecord);
        return {};
    }
    const uint32_t end = std::min<uint32_t>(model.freePointer(), model.capacity());
    // The record is cut at the end of the used area, since an extension length may be wrong.
    // deviceTableEntry has checked the offset, so end - offset does not wrap.
    auto record = model.span(offset, std::min<uint32_t>(recordBytes(offset, model), end - offset));
    if (flags & kCheckRecord) {
        const uint16_t own = recordWord(record, kRecordAddressWord) & kAddressBits;
        if (!isBusAddress(own) || own != address) reportInconsistency(busrecord::kBadOwnAddress);
        if (!kindWordConsistent(recordWord(record, kRecordKindWord)))
            reportInconsistency(busrecord::kBadKind);
    }
    return record;
}

uint16_t deviceWord(uint16_t selector, const BusConfigModel& model) {
    // Bits 8 to 12 of the selector number the word, so words 0 to 31 can be reached; a device that
    // does not exist gives 0.
    return recordWord(deviceRecord(0, selector & kAddressBits, model), (selector >> 8) & 31);
}

uint16_t deviceClassAt(uint16_t addressWord, const BusConfigModel& model) {
    return classOfRecord(deviceRecord(kCheckRecord, addressWord, model), addressWord);
}

// The request bits choose what is worked out: 0x80 the sub code with 0x80 as a mark, 0x1000 bit 1
// for inputs and outputs, 0x2000 bit 2 for a possible Project LD, 0x4000 bit 4 for possible
// management. Kind 35 with bit 0x200 that may be Project LD but not management answers 0xA3 to
// request 0x7080.
uint16_t deviceRoleBits(uint16_t request, uint16_t address, const BusConfigModel& model) {
    const uint16_t kindWord = recordWord(deviceRecord(0, address, model), kRecordKindWord);
    if (kindWord == 0) return 0;
    // The role bits are masked off, so the answer describes the first instance of the device.
    const uint16_t classAndSub = deviceClass(kindWord & 0x0FFF);
    const uint16_t code = classAndSub & 15;
    uint16_t result = 0;
    if (request & 0x80) result = (classAndSub & 0x70) | 0x80;
    if ((request & 0x1000) && (code < 8 || (code >= 9 && (kindWord & 0x300)))) result |= 1;
    if ((request & 0x2000) && code >= 8 && (kindWord & kMayBeProjectLd)) result |= 2;
    if ((request & 0x4000) && code >= 8 && (kindWord & kMayBeManagement)) result |= 4;
    return result;
}

// The mask uses the result bits of deviceRoleBits, and a device that matches several of them
// counts once. Mask 0x80 counts the devices whose kind word is not 0.
uint16_t countDevicesWithRole(uint16_t mask, const BusConfigModel& model) {
    uint16_t count = 0;
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address)
        if (deviceRoleBits(0x7080, address, model) & mask) ++count;
    return count;
}

// The returned span includes the closing zero byte, so an empty text has length 1 and an empty
// span means that there is none.
std::span<uint8_t> poolText(uint16_t flags, uint16_t index, const BusConfigModel& model) {
    const uint16_t pool = tableAt(ModelWord::TextIndexOffset, 4, model);
    if (pool == 0) return {};
    const uint16_t next = model.word(pool);
    if (next < 1) {
        if (flags & kReportMissing) reportInconsistency(busrecord::kPoolDamaged);
        return {};
    }
    // Low indexes stand for "no text" and are not reported, even with kReportMissing; a record
    // word of 0 is thus a normal case.
    if (index < kFirstTextIndex) return {};
    if (index >= next) {
        if (flags & kReportMissing) reportInconsistency(busrecord::kBadTextIndex);
        return {};
    }
    const uint32_t slot = pool + 2u * index;
    const uint16_t text = model.inUse(slot, 2) ? model.word(slot) : 0;
    // The test for 0 keeps text - 1u from wrapping. Checking the byte before the text also ensures
    // that text is not beyond the end, so end - text cannot go under zero.
    if (text > 0 && model.inUse(text - 1u, 1)) {
        const uint32_t end = std::min<uint32_t>(model.freePointer(), model.capacity());
        auto rest = model.span(text, end - text);
        const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
        // The closing zero must lie in the used area. A text without one is reported, not returned
        // up to the end.
        if (nul != rest.end()) return rest.first(static_cast<size_t>(nul - rest.begin()) + 1);
    }
    reportInconsistency(busrecord::kBadTextIndex);
    return {};
}

// The top three bits of the selector choose the source: 0x4000 the whole record, 0x2000 the name,
// 0x6000 the text of the field code in bits 8-12, and 0 a pool text by its index in the low 12
// bits. Other values give an empty span without a message.
std::span<uint8_t> deviceText(uint16_t selector, const BusConfigModel& model) {
    const uint16_t address = selector & kAddressBits;
    switch (selector & 0xE000) {
        case 0x4000: return deviceRecord(kCheckRecord, address, model);
        case 0x2000: {
            auto record = deviceRecord(kCheckRecord, address, model);
            if (record.empty()) return {};
            return poolText(kReportMissing, recordWord(record, kRecordNameWord), model);
        }
        case 0x6000: {
            const uint16_t slot = textSlotForField((selector >> 8) & 31);
            if (slot == 0) return {};
            auto record = deviceRecord(kCheckRecord, address, model);
            if (record.empty()) return {};
            return poolText(kReportMissing, recordWord(record, slot), model);
        }
        case 0: return poolText(kReportMissing, selector & 0x0FFF, model);
        default: return {};
    }
}

// Differs from cursorHeaderRecord only in the record name that is reported; both return the same
// span, which the caller must test for empty.
std::span<uint8_t> cursorMdRecord(uint16_t flags, const DeviceCursor& cursor) {
    if (cursor.record.empty() && (flags & kReportMissing)) reportInconsistency(busrecord::kCursorNoMd);
    return cursor.record;
}

std::span<uint8_t> cursorHeaderRecord(uint16_t flags, const DeviceCursor& cursor) {
    if (cursor.record.empty() && (flags & kReportMissing))
        reportInconsistency(busrecord::kCursorNoHeader);
    return cursor.record;
}

std::span<uint8_t> cursorDioPart(uint16_t flags, const DeviceCursor& cursor) {
    if (cursor.dioPart.empty() && (flags & kReportMissing))
        reportInconsistency(busrecord::kCursorNoDio);
    return cursor.dioPart;
}

// ---------------------------------------------------------------------------
// The device cursor
// ---------------------------------------------------------------------------

namespace {

// The masters of the cursor's group into the text buffer; the first of them
// is the group's master LD.
void loadGroupList(DeviceCursor& cursor, BusConfigModel& model) {
    BusList list(cursor.textBuffer);
    buildBusList(0x200, cursor.group, model, list);
    // Words 0 and 1 are count and key, so the first master stands in word 2; a count of 2 or less
    // means that the group has none.
    cursor.groupMasterLd = list.used() > 2 ? list.word(2) & 0xFF : 0;
}

}  // namespace

// Points the cursor at the header (0), a group (kGroupSelect) or a device. The token names the
// holder of the cursor: the former device is stored when the token changes, and not when it stays
// the same.
uint16_t selectDevice(uint16_t token, uint16_t addressWord, DeviceCursor& cursor, BusConfigModel& model) {
    // Must come first, while address and record still describe the former device; the flush also
    // clears pendingToken, which is set anew below.
    flushCursorDevice(token, cursor, model);
    if (!cursor.textBuffer.empty()) cursor.textBuffer[0] = 0;
    cursor.pendingToken = token;
    cursor.cursorFlags &= ~0x0F;

    if (addressWord == 0) {
        // The header pseudo-device: its record and DIO part are scratch
        // space behind the free pointer, which must lie in the area.
        if (!model.hasRoom(3u * kHeaderScratchGap)) {
            reportNoRoom();
            cursor.record = {};
            cursor.dioPart = {};
            return 0;
        }
        // The record starts one gap behind the free pointer and the DIO part two gaps behind, so
        // both end at the three gaps checked above. The free pointer is not moved, so a later
        // allocation can overwrite them.
        const uint32_t at = model.freePointer() + kHeaderScratchGap;
        cursor.address = 0;
        cursor.record = model.span(at, kHeaderScratchGap);
        cursor.dioPart = model.span(at + kHeaderScratchGap, kHeaderScratchGap);
        // Words 9 to 11 are copied, which are bytes 18 to 23; hence the 24 bytes.
        if (cursor.sourceRecord.size() >= 24) {
            for (uint16_t w = 0; w < 3; ++w)
                setRecordWord(cursor.record, kRecordManufacturerWord + w,
                              recordWord(cursor.sourceRecord, 9 + w));
        }
        cursor.scratch.fill(0);
        cursor.group = kNoGroup;
        cursor.groupMasterLd = 0;
    } else if (addressWord & kGroupSelect) {
        // Only the group data changes here; address, record and DIO part stay those of the device
        // selected before.
        cursor.group = addressWord & 0x0FFF;
        cursor.cursorFlags |= kCursorGroupList;
        loadGroupList(cursor, model);
    } else {
        cursor.scratch.fill(0);
        // The instance bits stay in the address, since they choose the class; deviceRecord masks
        // them off when the record is looked up again.
        cursor.address = addressWord & 0x0FFF;
        cursor.cursorFlags = 0;
        auto record = deviceRecord(kCheckRecord, addressWord, model);
        cursor.deviceClassCode = classOfRecord(record, addressWord);
        cursor.record = record;
        cursor.kind = recordWord(record, kRecordKindWord);
        const uint16_t code = cursor.deviceClassCode & 15;
        const uint16_t dio = dioPartOffset(code);
        // The class code chooses the item this instance edits. A record too short to reach it, or
        // none at all, leaves the DIO part empty.
        cursor.dioPart = dio != 0 && dio < record.size() ? record.subspan(dio) : std::span<uint8_t>{};
        if (code >= 1 && code <= 7) {
            cursor.cursorFlags |= kCursorIoDevice | kCursorGroupList;
            cursor.group = groupOfDevice(cursor.address, model);
            loadGroupList(cursor, model);
        } else if (code == 9 || code == 10) {
            cursor.cursorFlags |= kCursorLdWithIo;
            cursor.group = groupOfDevice(cursor.address, model);
            // Such a device need not be in a group. Without one the buffer is cleared, so that no
            // list of the former group remains in it.
            if (cursor.group < kGroupTableEntries) {
                loadGroupList(cursor, model);
            } else {
                std::fill(cursor.textBuffer.begin(), cursor.textBuffer.end(), uint8_t{0});
                cursor.groupMasterLd = 0;
            }
        } else if (code == 8) {
            cursor.group = kNoGroup;
            cursor.groupMasterLd = 0;
        }
        // The load request goes out last, when address, class, record, DIO part and group are set
        // in the cursor. Class code 0, which a device without a record has, is not loaded.
        if (code >= 1 && code <= 10) udevice_xxxx(kDeviceLoadRequest, cursor);
    }
    // Set again on this path because selecting a device has cleared the flags; the channel field
    // is what decides.
    if (cursor.channel != 0)
        cursor.cursorFlags |= kCursorChannelB;
    else
        cursor.cursorFlags &= ~kCursorChannelB;
    return 0;
}

// Stores the device under the cursor when the cursor passes to another token. A pending token of 0
// means that nothing waits to be stored.
uint16_t flushCursorDevice(uint16_t token, DeviceCursor& cursor, BusConfigModel& model) {
    if (cursor.pendingToken == 0 || cursor.pendingToken == token) return 0;
    // The header pseudo-device (address 0) is scratch space: nothing to
    // write back.
    if (!cursor.record.empty() && cursor.address != 0) {
        // The record is looked up again and must still lie at the same bytes. If the table now
        // points elsewhere, the cursor's view is out of date and storing through it would write to
        // the old place, so this is reported instead.
        auto record = deviceRecord(kReportMissing | kCheckRecord, cursor.address, model);
        if (!record.empty() && record.data() == cursor.record.data())
            udevice_xxxx(kDeviceStoreRequest, cursor);
        else
            reportInconsistency(busrecord::kRecordMoved);
    }
    // Cleared after a failure as well, so the same record is not reported again at the next flush.
    cursor.pendingToken = 0;
    return 0;
}

// Lists the LDs that are masters of the group. The LD being edited is judged by the list in
// current, not by its stored record, so changes that are not stored yet count.
uint16_t listGroupMasters(uint16_t group, const BusList& current, BusList& out,
                          const BusConfigModel& model) {
    const uint16_t currentLd = current.key() & 0xFF;
    auto isMasterWord = [group](uint16_t word) {
        // The low six bits of an entry are the group number; an entry with kSlaveAccess names the
        // group but does not make the LD its master.
        return (word & 0x3F) == group && (word & kSlaveAccess) == 0;
    };
    out.start(group);
    bool full = false;
    const uint16_t entries = ldListEntries(model);
    for (uint16_t slot = 1; slot <= entries; ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record == 0) continue;
        const uint16_t ld = model.word(record) & 0xFF;
        // The stored record of the edited LD is passed over here; its entries in current are
        // looked at after the loop.
        if (ld == currentLd) continue;
        const uint16_t count = model.word(record + 2);
        for (uint16_t i = 0; i < count; ++i) {
            if (isMasterWord(model.word(record + 4 + 2u * i))) {
                // A full list does not end the search; the flag collects the failures so that one
                // message is shown at the end. The break enters an LD once, even if its record
                // names the group twice.
                full |= !out.append(ld);
                break;
            }
        }
    }
    for (uint16_t i = 0; i < current.entries(); ++i) {
        if (isMasterWord(current.entry(i))) {
            full |= !out.append(currentLd);
            break;
        }
    }
    if (full) showMessage(kMsgLine, msg::kInternalError, "model: listGroupMasters");
    // When the list was too small, this is the number of masters that fitted, not the number
    // found.
    return out.entries();
}
