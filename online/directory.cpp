// The controller's block directory: read (request 85), sorted and indexed
// by block type; whether a block is in it; the name of a block in the
// controller, from the first fragment of its image; and the list of one
// type's blocks for the block selection window, with the names read from
// the controller kept beside it.
//
// The directory reply, at most 1028 bytes:
//
//   byte     content
//   0        free program memory in percent
//   1        not used
//   2 + 2i   entry i: the block's type byte (OB 0x80, FB 0x40, PB 0x20,
//            SB 0x10, DB 0x08; bit 0 is not part of the type)
//   3 + 2i   entry i: the block's number
//
// The index: six entry positions; the group of slot g runs from index[g] to
// index[g + 1] - 1, slot 0 DB, 1 SB, 2 PB, 3 FB, 4 OB, and slot 5 holds the
// number of entries.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "online/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kDirectoryRequest = 85;
constexpr int kMaxEntries = (kDirectoryBytes - kDirectoryHead) / 2;
constexpr int kEndSlot = kDirectoryIndexSlots - 1;

// The first fragment of a block: its header, with the 8-character name at
// bytes 20-27 (header words 10-13 in the controller's order).
constexpr uint16_t kReadFirstFragment = 11 | kOptionFirstFragment;
constexpr int16_t kFirstFragmentBytes = 1026;
constexpr int kNameOffset = 20;
constexpr int kNameBytes = 8;

// The online directory options that ask for names in name order.
constexpr uint16_t kOnlineNamesInNameOrder = 0x20 | 0x80;

uint8_t entryType(const uint8_t* directory, int i) { return directory[kDirectoryHead + 2 * i]; }
uint8_t entryNumber(const uint8_t* directory, int i) { return directory[kDirectoryHead + 2 * i + 1]; }

// The sort key of an entry: by type in the order DB, SB, PB, FB, OB (bit 0
// of the type byte left out), then by number.
int sortKey(uint8_t type, uint8_t number) { return number + 256 * (type & 0xFE); }

// The group that the index gives the range: its first and end position,
// false when the index does not describe a group of the directory.
bool groupOf(const uint16_t* index, uint16_t range, int& first, int& end) {
    const int firstSlot = range & 0xFF;
    const int lastSlot = range >> 8;
    if (firstSlot > kEndSlot || lastSlot > kEndSlot) return false;
    first = index[firstSlot];
    end = index[lastSlot];
    return first <= end && end <= kMaxEntries;
}

// The names that the last controllerBlockNumbers read, beside its list.
std::array<BlockListEntry, kBlockListSlots> g_controllerNames;
int g_controllerNameCount = 0;

}  // namespace

uint16_t readControllerDirectory(uint8_t* buffer, uint16_t* index, RequestContext& context) {
    if (onlineRequest(kDirectoryRequest, 0, kDirectoryBytes, nullptr, buffer, context) != kRequestDone)
        return 0;
    const int received = std::clamp<int>(context.request->replyLength, 0, kDirectoryBytes);
    const int count = std::max(0, received / 2 - 1);

    std::vector<std::pair<uint8_t, uint8_t>> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) entries.emplace_back(entryType(buffer, i), entryNumber(buffer, i));
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return sortKey(a.first, a.second) < sortKey(b.first, b.second);
    });
    for (int i = 0; i < count; ++i) {
        buffer[kDirectoryHead + 2 * i] = entries[static_cast<size_t>(i)].first;
        buffer[kDirectoryHead + 2 * i + 1] = entries[static_cast<size_t>(i)].second;
    }

    // Each boundary value names its slot (low four bits) and the type that
    // ends the group before it (value >> 4): DB up to SB, and so on.
    constexpr uint16_t kBoundaries[] = {0x100, 0x201, 0x402, 0x803};
    int i = 0;
    for (uint16_t value : kBoundaries) {
        index[value & 0xF] = static_cast<uint16_t>(i);
        while (i < count && entryType(buffer, i) < (value >> 4)) ++i;
    }
    index[4] = static_cast<uint16_t>(i);
    index[kEndSlot] = static_cast<uint16_t>(count);
    return 1;
}

uint16_t blockTypeRange(uint16_t typeCode) {
    switch (typeCode) {
        case 0x08: return 0x0100;
        case 0x10: return 0x0201;
        case 0x20: return 0x0302;
        case 0x40: return 0x0403;
        case 0x80: return 0x0504;
        default: return 0x0500;
    }
}

uint16_t isBlockInDirectory(const uint8_t* directory, const uint16_t* index, const char* name) {
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(name, type, number);
    int first = 0;
    int end = 0;
    if (!groupOf(index, blockTypeRange(type), first, end)) return 0;
    for (int i = first; i < end; ++i)
        if (entryNumber(directory, i) == number) return 1;
    return 0;
}

uint16_t readFirstFragment(uint16_t typeCode, uint16_t number, char* name) {
    std::vector<uint8_t> reply(kFirstFragmentBytes, 0);
    const uint8_t data[2] = {static_cast<uint8_t>(typeCode), static_cast<uint8_t>(number)};
    RequestContext& context = blockStateRecord(nullptr);
    const uint16_t result =
        onlineRequest(kReadFirstFragment, 2, kFirstFragmentBytes, data, reply.data(), context);
    // The request's record must not keep pointers to these buffers.
    if (context.request != nullptr) {
        context.request->sendData = nullptr;
        context.request->replyBuffer = nullptr;
    }
    if (result != kRequestDone) {
        name[0] = '\0';
        return result;
    }
    std::memcpy(name, reply.data() + kNameOffset, kNameBytes);
    name[kNameBytes] = '\0';
    return result;
}

int16_t controllerBlockNumbers(const SessionRecord& session, uint16_t* list, uint16_t typeWord,
                               const uint16_t* directoryWords, const uint16_t* index) {
    plat::noteCall("controllerBlockNumbers " + std::to_string(typeWord));
    std::fill(list, list + kBlockListSlots, kBlockListEnd);
    BlockListEntry unread;
    std::memset(&unread, 0xFF, sizeof unread);
    g_controllerNames.fill(unread);
    g_controllerNameCount = 0;

    const auto* directory = reinterpret_cast<const uint8_t*>(directoryWords);
    const auto type = static_cast<uint16_t>(typeWord & 0xFF);
    int first = 0;
    int end = 0;
    if (!groupOf(index, blockTypeRange(type), first, end)) {
        showMessage(kMsgLine, msg::kInternalError, "directory: controllerBlockNumbers");
        return 0;
    }
    const int count = std::min(end - first, kMaxListedBlocks);
    if (count <= 0) return 0;

    // The names come through the request context that the selection keeps;
    // without one they cannot be read, and the blocks are listed unnamed.
    const bool canRead = blockStateRecord(nullptr).request != nullptr;
    if (!canRead) showMessage(kMsgLine, msg::kInternalError, "directory: controllerBlockNumbers");
    for (int k = 0; k < count; ++k) {
        BlockListEntry& entry = g_controllerNames[static_cast<size_t>(k)];
        entry.number = entryNumber(directory, first + k);
        entry.name[0] = '\0';
        if (canRead) readFirstFragment(type, entry.number, entry.name);
    }
    auto* begin = g_controllerNames.data();
    if ((session.directoryOptions & kOnlineNamesInNameOrder) == kOnlineNamesInNameOrder) {
        std::stable_sort(begin, begin + count, [](const BlockListEntry& a, const BlockListEntry& b) {
            return compareBlockNames(a, b) < 0;
        });
    } else {
        std::stable_sort(begin, begin + count, [](const BlockListEntry& a, const BlockListEntry& b) {
            return compareBlockNumbers(a.number, b.number) < 0;
        });
    }
    for (int k = 0; k < count; ++k) list[k] = g_controllerNames[static_cast<size_t>(k)].number;
    g_controllerNameCount = count;
    return 1;
}

bool controllerBlockName(uint16_t number, char* name) {
    for (int k = 0; k < g_controllerNameCount; ++k) {
        const BlockListEntry& entry = g_controllerNames[static_cast<size_t>(k)];
        if (entry.number != number) continue;
        std::memcpy(name, entry.name, kNameBytes);
        name[kNameBytes] = '\0';
        return true;
    }
    return false;
}
