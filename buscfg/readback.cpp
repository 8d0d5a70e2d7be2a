// Reading the bus configuration back from the controller: the model is
// rebuilt from the configuration data block DB002 and the fieldbus data
// block it names, which hold the generated bus data (generator.cpp).
//
// A data block as request 11 returns it (controller order):
//
//   0                       header, g_headerBytes bytes, words high byte
//                           first; word 2's high byte (byte 5 once turned)
//                           the type-table units h (0 counts as 256), word 9
//                           the block length L in 4-byte units
//   g_headerBytes           type table, h units
//   (g_headerUnits + h) x 4 data, (L - g_headerUnits - h) x 4 bytes, in the
//                           workstation's byte order
//
// The fieldbus data block's data (words low byte first):
//
//   16   36   logic-device block: byte 8 MD flag, byte 10 the Project LD's
//             address; bytes 0-15, 12-21 (timings, when the MD flag word is
//             not 0) and 24-35 go back into the Project LD's record
//   54    2   all-LD section: bit 15 set, 0x8000 | its word offset in this
//             block; else the number of the block that starts its chain
//   60  256   device directory, 4 bytes per bus address 32..95: data block,
//             data length, word offset of the device's data (0 = none)
//
// A block of a section chain starts with 18 head bytes; bytes 16-17 name
// the next block of the chain (0xFFFF at the end) and the section goes on
// at byte 18.
//
// All-LD section: length word, number of LDs, then per LD its address and
// number of client objects (bytes) and the client objects: class (2), 0,
// group byte (bit 7: the LD is master), master LD, server count, then the
// servers: class (2), device, instance, item, slave count, slave LDs, a pad
// byte behind an odd number of slaves.
//
// Every offset, count and length read from the controller is checked
// against the bytes that hold data and against the buffers and tables it
// fills; a block that breaks them ends the read as damaged.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "shell/byteorder.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {

constexpr uint8_t kReadBlockRequest = 11;
constexpr uint8_t kReplyBlockRead = 0x8A;
constexpr int16_t kBlockReplyBytes = 3108;
// DB002, the configuration data block, and the byte of its data that
// names the fieldbus data block.
constexpr uint16_t kConfigDb = 0x0802;
constexpr uint16_t kConfigDbBytes = 40;
constexpr uint16_t kFieldbusDbByte = 15;
constexpr uint16_t kDataBlockKind = 0x0800;
// Bytes of the header-out area that hold word 18.
constexpr size_t kHeaderOutBytes = 38;

// The fieldbus data block's data and the buffer the sections are decoded
// from: the rest of a chain (fewer than 4000 bytes) and one more block.
constexpr size_t kDbDataBytes = 2048;
constexpr size_t kChainRefill = 4000;
constexpr size_t kSectionBufferBytes = kChainRefill + kBlockReplyBytes;
constexpr uint16_t kLogicDeviceBlock = 16;
constexpr uint16_t kLogicDeviceBlockBytes = 36;
constexpr uint16_t kAllLdSectionWord = 54;
constexpr uint16_t kDeviceDirectory = 60;
constexpr uint16_t kChainHeadBytes = 18;
constexpr uint16_t kChainNextWord = 16;
constexpr uint16_t kChainEnd = 0xFFFF;

// A standard module section: count and length (big-endian), then 16 bytes
// of the DIO part, of which the generator exchanged the two at 16 and 17.
constexpr uint16_t kModuleSectionBytes = 20;
constexpr uint16_t kModuleRecordByte = 22;
constexpr size_t kModuleExchanged = 16;

// Record sizes of reconstructed devices.
constexpr uint16_t kIoRecordBytes = 44;
constexpr uint16_t kLogicRecordBytes = 98;
constexpr uint16_t kLogicOwnAddressWord = 17;
constexpr uint16_t kGroupReserveWord = 0x7EEE;
constexpr uint16_t kGroupReserveWords = 2;
constexpr uint16_t kMarker = 0x8000;

// Flags of the address word given to ensureControllerDevice.
constexpr uint16_t kMarkerOnly = 0x4000;
constexpr uint16_t kIoDevice = 0x2000;
constexpr uint16_t kGroupMember = 0x1000;
constexpr uint16_t kRoleBits = 0xC00;

// Results of a reading step.
enum class Step { Done, Unreadable, Damaged, NoRoom };

uint16_t littleWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads a block: the header turned into the workstation's order, the data
// copied, and with `dataBytes` the data length of the block.
uint16_t readBlock(uint16_t identity, uint16_t byteCount, std::span<uint8_t> headerOut,
                   std::span<uint8_t> replyBuffer, std::span<uint8_t> dataOut, RequestContext& context,
                   size_t* dataBytes) {
    showWaitProgress(0);
    std::vector<uint8_t> ownReply;
    if (replyBuffer.size() < static_cast<size_t>(kBlockReplyBytes)) {
        ownReply.assign(kBlockReplyBytes, 0);
        replyBuffer = ownReply;
    }
    const uint8_t send[2] = {static_cast<uint8_t>(identity >> 8), static_cast<uint8_t>(identity)};
    const uint16_t result =
        onlineRequest(kReadBlockRequest, 2, kBlockReplyBytes, send, replyBuffer.data(), context);
    if (context.request == nullptr) return result != kRequestDone ? result : kRequestFailed;
    RequestRecord& record = *context.request;
    // The record must not keep pointers to these buffers.
    const size_t received = static_cast<size_t>(std::clamp<int>(record.replyLength, 0, kBlockReplyBytes));
    const bool read = result == kRequestDone && (record.replyCode & 0xFF) == kReplyBlockRead;
    record.sendData = nullptr;
    record.replyBuffer = nullptr;
    if (result != kRequestDone) return result;
    if (!read) return kRequestRejected;

    const size_t headerBytes = g_headerBytes;
    if (headerBytes < 20 || received < headerBytes) return kControllerBlockDamaged;
    std::array<uint8_t, 64> header{};
    if (headerBytes > header.size()) return kControllerBlockDamaged;
    copySwapWords(header.data(), replyBuffer.data(), static_cast<uint16_t>(headerBytes));
    const size_t typeUnits = header[5] == 0 ? 256 : header[5];
    const size_t units = littleWord(&header[18]);
    const size_t dataStart = (typeUnits + g_headerUnits) * 4;
    if (units * 4 > received || units < g_headerUnits + typeUnits) return kControllerBlockDamaged;
    const size_t length = (units - g_headerUnits - typeUnits) * 4;
    const size_t count = byteCount == kWholeBlock ? length : byteCount;
    if (count > length || count > dataOut.size()) return kControllerBlockDamaged;

    std::memcpy(headerOut.data(), header.data(), std::min(headerOut.size(), headerBytes));
    std::memmove(dataOut.data(), replyBuffer.data() + dataStart, count);
    if (byteCount == kWholeBlock && headerOut.size() >= kHeaderOutBytes) {
        // The length without the zero bytes that pad the type table.
        size_t zeros = 0;
        while (zeros < 7 && zeros < dataStart && replyBuffer[dataStart - 1 - zeros] == 0) ++zeros;
        const size_t bytes = length >= 2 * zeros ? length - 2 * zeros : 0;
        headerOut[36] = static_cast<uint8_t>(bytes);
        headerOut[37] = static_cast<uint8_t>(bytes >> 8);
    }
    if (dataBytes != nullptr) *dataBytes = count;
    return kRequestDone;
}

// The reader's state while one configuration is rebuilt.
struct ControllerBusReader {
    uint16_t loadedDb = 0;     // the data block now in the section buffer
    size_t validBytes = 0;     // bytes of the section buffer that hold data
    RequestContext* requestContext = nullptr;
    uint16_t nextDb = 0;       // the next block of a chain, 0 = none
    std::array<bool, 256> chained{};  // blocks of the chain read so far
    std::vector<uint8_t> dbData = std::vector<uint8_t>(kDbDataBytes, 0);
    size_t dbBytes = 0;
    std::vector<uint8_t> sectionBuffer = std::vector<uint8_t>(kSectionBufferBytes, 0);
    BusConfigModel* model = nullptr;
    BusSession* session = nullptr;

    bool has(size_t position, size_t bytes) const { return position + bytes <= validBytes; }
    uint8_t at(size_t position) const { return sectionBuffer[position]; }
};

// The raw device-table word of an address: 0, a record's offset or a
// marker (bit 15).
uint16_t tableWord(uint16_t address, const BusConfigModel& model) {
    return model.word(model.header(ModelWord::DeviceTableOffset) + 2u * (address - kFirstBusAddress));
}
void setTableWord(uint16_t address, uint16_t value, BusConfigModel& model) {
    model.setWord(model.header(ModelWord::DeviceTableOffset) + 2u * (address - kFirstBusAddress), value);
}

// Adds the address to the display index once; false when the index is full.
bool addToDisplayIndex(uint16_t address, BusConfigModel& model) {
    const uint16_t index = model.header(ModelWord::DisplayIndexOffset);
    const uint16_t count = model.word(index);
    for (uint16_t i = 1; i <= count; ++i)
        if (model.word(index + 2u * i) == address) return true;
    if (count + 1u >= kFreshDisplayIndexWords) return false;
    model.setWord(index + 2u * (count + 1), address);
    model.setWord(index, static_cast<uint16_t>(count + 1));
    return true;
}

Step ensureDevice(uint16_t request, BusConfigModel& model, uint16_t* recordOut = nullptr) {
    const uint16_t address = request & kAddressBits;
    if (!isBusAddress(address)) return Step::Damaged;
    const uint16_t record = ensureControllerDevice(request, model);
    // The index is full when the address is not in it.
    if (!addToDisplayIndex(address, model)) return Step::NoRoom;
    if ((request & kMarkerOnly) == 0 && record == 0) return Step::NoRoom;
    if (recordOut != nullptr) *recordOut = record;
    return Step::Done;
}

// Reads the next block of the chain behind the bytes from `position` on,
// which move to the buffer's start.
Step readNextInChain(ControllerBusReader& reader, size_t& position) {
    // A block met again would make the chain endless.
    if (reader.chained[reader.nextDb & 0xFF]) return Step::Damaged;
    reader.chained[reader.nextDb & 0xFF] = true;
    const size_t rest = reader.validBytes - position;
    std::memmove(reader.sectionBuffer.data(), reader.sectionBuffer.data() + position, rest);
    reader.validBytes = rest;
    position = 0;
    std::array<uint8_t, kHeaderOutBytes> header{};
    size_t bytes = 0;
    const uint16_t result = readBlock(static_cast<uint16_t>(kDataBlockKind | reader.nextDb), kWholeBlock, header, {},
                                      std::span(reader.sectionBuffer).subspan(rest), *reader.requestContext, &bytes);
    if (result == kControllerBlockDamaged) return Step::Damaged;
    if (result != kRequestDone) return Step::Unreadable;
    // The block's data are padded to a multiple of 8 bytes; word 18 of the
    // header tells how many of them the chain carries.
    bytes = std::min<size_t>(bytes, littleWord(&header[36]));
    if (bytes < kChainHeadBytes) return Step::Damaged;
    const uint8_t* head = reader.sectionBuffer.data() + rest;
    const uint16_t next = littleWord(head + kChainNextWord);
    if (next != kChainEnd && (next == 0 || next > 0xFF)) return Step::Damaged;
    reader.nextDb = next == kChainEnd ? 0 : next;
    reader.loadedDb = 0;
    std::memmove(reader.sectionBuffer.data() + rest, head + kChainHeadBytes, bytes - kChainHeadBytes);
    reader.validBytes = rest + bytes - kChainHeadBytes;
    return Step::Done;
}

// Enters the members in the group's record: a new record with two reserve
// words, new members in the reserve of an existing one, or the record
// moved to the free pointer with room for them.
Step addGroupMembers(uint16_t group, const std::vector<uint16_t>& members, BusConfigModel& model) {
    const uint16_t table = model.header(ModelWord::GroupTableOffset);
    const uint16_t record = model.word(table + 2u * group);
    if (record == 0) {
        const auto bytes = static_cast<uint16_t>(4 + 2 * (members.size() + kGroupReserveWords));
        const uint16_t made = model.allocate(bytes);
        if (made == 0) return Step::NoRoom;
        model.setWord(made, group);
        model.setWord(made + 2, static_cast<uint16_t>(members.size()));
        for (size_t i = 0; i < members.size(); ++i) model.setWord(made + 4 + 2 * i, members[i]);
        for (uint16_t i = 0; i < kGroupReserveWords; ++i)
            model.setWord(made + 4 + 2 * (members.size() + i), kGroupReserveWord);
        model.setWord(table + 2u * group, made);
        return Step::Done;
    }
    std::vector<uint16_t> fresh;
    const uint16_t count = model.word(record + 2);
    for (uint16_t member : members) {
        bool known = std::find(fresh.begin(), fresh.end(), member) != fresh.end();
        for (uint16_t i = 0; i < count && !known; ++i) known = model.word(record + 4 + 2u * i) == member;
        if (!known) fresh.push_back(member);
    }
    const uint16_t taken = model.allocationAt(record);
    size_t reserve = 0;
    while (4 + 2 * (count + reserve + 1) <= taken && model.word(record + 4 + 2 * (count + reserve)) == kGroupReserveWord)
        ++reserve;
    if (fresh.size() <= reserve) {
        for (size_t i = 0; i < fresh.size(); ++i) model.setWord(record + 4 + 2 * (count + i), fresh[i]);
        model.setWord(record + 2, static_cast<uint16_t>(count + fresh.size()));
        return Step::Done;
    }
    const size_t total = count + fresh.size();
    const uint16_t moved = model.allocate(static_cast<uint16_t>(4 + 2 * (total + kGroupReserveWords)));
    if (moved == 0) return Step::NoRoom;
    for (uint16_t i = 0; i < 2 + count; ++i) model.setWord(moved + 2u * i, model.word(record + 2u * i));
    for (size_t i = 0; i < fresh.size(); ++i) model.setWord(moved + 4 + 2 * (count + i), fresh[i]);
    for (uint16_t i = 0; i < kGroupReserveWords; ++i) model.setWord(moved + 4 + 2 * (total + i), kGroupReserveWord);
    model.setWord(moved + 2, static_cast<uint16_t>(total));
    model.setWord(table + 2u * group, moved);
    return Step::Done;
}

// The server objects of a group from the count byte at `position`.
Step decodeServers(uint16_t group, size_t& position, ControllerBusReader& reader) {
    if (!reader.has(position, 1)) return Step::Damaged;
    const uint8_t servers = reader.at(position++);
    std::vector<uint16_t> members;
    for (uint8_t s = 0; s < servers; ++s) {
        if (!reader.has(position, 6)) return Step::Damaged;
        const uint8_t slaves = reader.at(position + 5);
        const size_t bytes = 6u + slaves + (slaves & 1u);
        if (!reader.has(position, bytes)) return Step::Damaged;
        if (!isBusAddress(reader.at(position + 2))) return Step::Damaged;
        const bool logicServer = reader.at(position) == 0x04 && reader.at(position + 1) == 0x01;
        const auto member = static_cast<uint16_t>(reader.at(position + 2) | (reader.at(position + 4) ? kSecondSide : 0));
        const auto request = static_cast<uint16_t>(kMarkerOnly | kGroupMember | member | (logicServer ? 0x400 : 0));
        if (const Step step = ensureDevice(request, *reader.model); step != Step::Done) return step;
        if (std::find(members.begin(), members.end(), member) == members.end()) members.push_back(member);
        position += bytes;
    }
    return addGroupMembers(group, members, *reader.model);
}

// One LD entry of the all-LD section at `position`.
Step decodeLdEntry(size_t& position, ControllerBusReader& reader) {
    BusConfigModel& model = *reader.model;
    if (!reader.has(position, 2)) return Step::Damaged;
    const uint8_t ld = reader.at(position);
    const uint8_t clients = reader.at(position + 1);
    position += 2;
    if (!isBusAddress(ld)) return Step::Damaged;
    if (const Step step = ensureDevice(static_cast<uint16_t>(kMarkerOnly | 0x400 | ld), model); step != Step::Done)
        return step;
    const uint16_t list = model.header(ModelWord::LdListOffset);
    const uint16_t entries = ldListEntries(model);
    if (entries >= kLdListEntries) return Step::Damaged;
    const uint16_t record = model.allocate(static_cast<uint16_t>(4 + 2 * clients));
    if (record == 0) return Step::NoRoom;
    model.setWord(record, ld);
    model.setWord(record + 2, clients);
    model.setWord(list + 2u * (entries + 1), record);
    model.setWord(list, static_cast<uint16_t>(entries + 2));
    for (uint8_t c = 0; c < clients; ++c) {
        while (reader.validBytes - position < kChainRefill && reader.nextDb != 0)
            if (const Step step = readNextInChain(reader, position); step != Step::Done) return step;
        if (!reader.has(position, 6)) return Step::Damaged;
        const uint8_t groupByte = reader.at(position + 3);
        const uint16_t group = groupByte & 0x7F;
        if (group >= kGroupTableEntries) return Step::Damaged;
        model.setWord(record + 4 + 2u * c, static_cast<uint16_t>((groupByte & 0x80) ? group : group | kSlaveAccess));
        position += 5;
        if (const Step step = decodeServers(group, position, reader); step != Step::Done) return step;
    }
    return Step::Done;
}

// The logic-device block of the fieldbus data block: the Project LD and,
// when the controller is the management device, the MD.
Step decodeLogicDeviceBlock(ControllerBusReader& reader) {
    BusConfigModel& model = *reader.model;
    if (reader.dbBytes < kLogicDeviceBlock + kLogicDeviceBlockBytes) return Step::Damaged;
    const uint8_t* block = reader.dbData.data() + kLogicDeviceBlock;
    const uint8_t address = block[10];
    const bool management = block[8] != 0;
    if (!isBusAddress(address)) return Step::Damaged;
    uint16_t record = 0;
    const auto request = static_cast<uint16_t>(address | (management ? kRoleBits : 0x400));
    if (const Step step = ensureDevice(request, model, &record); step != Step::Done) return step;
    if (management) model.setHeader(ModelWord::ManagementDevice, address);
    model.setHeader(ModelWord::ProjectLd, address);
    const auto copy = [&](uint16_t from, uint16_t to, uint16_t bytes) {
        for (uint16_t i = 0; i < bytes; ++i) model.setByte(record + to + i, block[from + i]);
    };
    copy(24, 48, 12);
    if (littleWord(block + 8) != 0) copy(12, 36, 10);
    copy(0, 24, 16);
    return Step::Done;
}

// The device directory entry of an address: an I/O device, with its
// standard module section when it has one.
Step decodeDirectoryEntry(uint16_t address, ControllerBusReader& reader) {
    const uint8_t* entry = reader.dbData.data() + kDeviceDirectory + 4 * (address - kFirstBusAddress);
    const uint16_t offset = littleWord(entry + 2);
    if (offset == 0) return Step::Done;
    const uint8_t db = entry[0];
    if (db != reader.loadedDb) {
        std::array<uint8_t, kHeaderOutBytes> header{};
        size_t bytes = 0;
        const uint16_t result = readBlock(static_cast<uint16_t>(kDataBlockKind | db), kWholeBlock, header, {},
                                          reader.sectionBuffer, *reader.requestContext, &bytes);
        if (result == kControllerBlockDamaged) return Step::Damaged;
        if (result != kRequestDone) return Step::Unreadable;
        reader.loadedDb = db;
        reader.validBytes = bytes;
    }
    uint16_t record = 0;
    if (const Step step = ensureDevice(static_cast<uint16_t>(kIoDevice | address), *reader.model, &record);
        step != Step::Done)
        return step;
    const size_t at = 2u * offset;
    if (entry[1] != kModuleSectionBytes) return Step::Done;
    if (!reader.has(at, kModuleSectionBytes)) return Step::Damaged;
    std::array<uint8_t, kModuleSectionBytes> section{};
    std::memcpy(section.data(), reader.sectionBuffer.data() + at, section.size());
    if (section[19] != 0xFF || section[6] != 2) return Step::Done;
    // The generator exchanged these two bytes of the DIO part.
    std::swap(section[kModuleExchanged], section[kModuleExchanged + 1]);
    for (size_t i = 0; i < section.size(); ++i)
        reader.model->setByte(record + kModuleRecordByte + static_cast<uint32_t>(i), section[i]);
    return Step::Done;
}

// The display index's address words become 36-byte display entries; a
// device seen only on its second side becomes a first-side device.
Step makeDisplayEntries(BusConfigModel& model) {
    const uint16_t index = model.header(ModelWord::DisplayIndexOffset);
    const uint16_t count = model.word(index);
    const uint16_t groups = model.header(ModelWord::GroupTableOffset);
    for (uint16_t i = 1; i <= count; ++i) {
        const uint16_t address = model.word(index + 2u * i);
        const uint16_t record = isBusAddress(address) ? tableWord(address, model) : 0;
        if (record == 0 || (record & kMarker)) return Step::Damaged;
        uint16_t kind = model.word(record + 2);
        if (kind == 0x201) {
            kind = 0x101;
            model.setWord(record + 2, kind);
            for (uint16_t g = 0; g < kGroupTableEntries; ++g) {
                const uint16_t group = model.word(groups + 2u * g);
                if (group == 0) continue;
                const uint16_t members = model.word(group + 2);
                for (uint16_t m = 0; m < members; ++m) {
                    const uint16_t member = model.word(group + 4 + 2u * m);
                    if ((member & kAddressBits) == address)
                        model.setWord(group + 4 + 2u * m, static_cast<uint16_t>(member & ~kSecondSide));
                }
            }
        }
        const uint16_t display = model.allocate(kDisplayEntryBytes);
        if (display == 0) return Step::NoRoom;
        model.setWord(display, address);
        model.setWord(display + 2, kind);
        model.setWord(index + 2u * i, display);
    }
    return Step::Done;
}

Step readConfiguration(ControllerBusReader& reader) {
    BusConfigModel& model = *reader.model;
    if (!buildFreshModel(model)) return Step::NoRoom;
    std::array<uint8_t, kHeaderOutBytes> header{};

    // DB002 names the fieldbus data block; that block is read whole.
    uint16_t result = readBlock(kConfigDb, kConfigDbBytes, header, {}, reader.sectionBuffer, *reader.requestContext,
                                nullptr);
    if (result == kControllerBlockDamaged) return Step::Damaged;
    if (result != kRequestDone) return Step::Unreadable;
    const uint8_t fieldbusDb = reader.sectionBuffer[kFieldbusDbByte];
    result = readBlock(static_cast<uint16_t>(kDataBlockKind | fieldbusDb), kWholeBlock, header, {}, reader.dbData,
                       *reader.requestContext, &reader.dbBytes);
    if (result == kControllerBlockDamaged) return Step::Damaged;
    if (result != kRequestDone) return Step::Unreadable;
    if (reader.dbBytes < kDeviceDirectory + 4u * kDeviceTableEntries) return Step::Damaged;

    // The all-LD section: in this block, or at the start of a chain.
    const uint16_t sectionWord = littleWord(reader.dbData.data() + kAllLdSectionWord);
    size_t position = 0;
    if (sectionWord & 0x8000) {
        std::memcpy(reader.sectionBuffer.data(), reader.dbData.data(), reader.dbBytes);
        reader.validBytes = reader.dbBytes;
        reader.loadedDb = fieldbusDb;
        position = 2u * (sectionWord & 0x7FFF);
    } else {
        reader.validBytes = 0;
        reader.nextDb = sectionWord & 0xFF;
        if (reader.nextDb == 0) return Step::Damaged;
        if (const Step step = readNextInChain(reader, position); step != Step::Done) return step;
    }
    if (!reader.has(position, 4)) return Step::Damaged;
    const uint16_t lds = littleWord(reader.sectionBuffer.data() + position + 2);
    if (lds > kLdListEntries) return Step::Damaged;
    position += 4;
    for (uint16_t i = 0; i < lds; ++i)
        if (const Step step = decodeLdEntry(position, reader); step != Step::Done) return step;

    // The logic-device block and the device directory.
    std::memcpy(reader.sectionBuffer.data(), reader.dbData.data(), reader.dbBytes);
    reader.validBytes = reader.dbBytes;
    reader.loadedDb = fieldbusDb;
    reader.nextDb = 0;
    if (const Step step = decodeLogicDeviceBlock(reader); step != Step::Done) return step;
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address)
        if (const Step step = decodeDirectoryEntry(address, reader); step != Step::Done) return step;

    // Markers become records.
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address)
        if (tableWord(address, model) != 0)
            if (const Step step = ensureDevice(address, model); step != Step::Done) return step;
    return makeDisplayEntries(model);
}

}  // namespace

uint16_t controllerKindWord(uint16_t addressWord, uint16_t previousKind) {
    uint16_t role = addressWord & kRoleBits;
    if (addressWord & kGroupMember) role |= (addressWord & kSecondSide) ? kSecondSide : kFirstSide;
    const auto k = static_cast<uint16_t>(role | (previousKind & kSideBits));
    uint16_t low = 1;
    if (k & kRoleBits) low = static_cast<uint16_t>((previousKind & 0x0F) | (k >= 0x800 ? 0x60 : 0x30));
    const auto kind = static_cast<uint16_t>(k | low);
    return kind == 0x301 ? 0x305 : kind;
}

uint16_t ensureControllerDevice(uint16_t addressWord, BusConfigModel& model) {
    const uint16_t address = addressWord & kAddressBits;
    if (!isBusAddress(address)) return 0;
    const uint16_t entry = tableWord(address, model);
    const bool isRecord = entry != 0 && (entry & kMarker) == 0;
    uint16_t record = 0;
    if (isRecord) {
        record = entry;
        model.setWord(record + 2, controllerKindWord(addressWord, model.word(record + 2)));
    } else if (addressWord & kMarkerOnly) {
        setTableWord(address, static_cast<uint16_t>(controllerKindWord(addressWord, entry) | kMarker), model);
    } else {
        uint16_t kind = controllerKindWord(addressWord, entry);
        record = model.allocate((kind & 0xFF) < 32 ? kIoRecordBytes : kLogicRecordBytes);
        if (record == 0) return 0;
        model.setWord(record, address);
        if (kind & kRoleBits) {
            static constexpr uint16_t kSides[4][2] = {{0, 4}, {0x200, 5}, {0x100, 6}, {0x300, 3}};
            const auto& side = kSides[(kind >> 8) & 3];
            kind = static_cast<uint16_t>((kind & 0xCF0) | side[0] | side[1]);
            model.setWord(record + 2u * kLogicOwnAddressWord, address);
        }
        model.setWord(record + 2, kind);
        setTableWord(address, record, model);
    }
    if (!addToDisplayIndex(address, model)) return 0;
    return (addressWord & kMarkerOnly) ? 0 : record;
}

uint16_t readControllerBlock(uint16_t identity, uint16_t byteCount, std::span<uint8_t> headerOut,
                             std::span<uint8_t> replyBuffer, std::span<uint8_t> dataOut, RequestContext& context) {
    return readBlock(identity, byteCount, headerOut, replyBuffer, dataOut, context, nullptr);
}

uint16_t readBusConfigFromController(BusSession& session) {
    plat::noteCall("readBusConfigFromController");
    // Without a connection nothing can be read: the session reads the file.
    if (session.model == nullptr || session.request.request == nullptr) return kControllerReadFailed;
    ControllerBusReader reader;
    reader.requestContext = &session.request;
    reader.model = session.model;
    reader.session = &session;
    switch (readConfiguration(reader)) {
        case Step::Done: return 0;
        case Step::Damaged: showMessage(kMsgLine, msg::kBusImageDamaged); break;
        case Step::NoRoom: reportNoRoom(); break;
        case Step::Unreadable: break;  // the request layer said why
    }
    return kControllerReadFailed;
}
