// The reader of the linked program file, block by block, and the check of
// the file against the stamp and CRC that the project settings keep.
//
// The file (layout in link/link.h): 64 bytes of headers, then the block
// images one behind the other, each as its block file holds it, words low
// byte first.  A block's header (kHeaderWords words):
//
//   word  content
//     0   0x5A5A
//     2   bit 0: a data block
//     3   type bits (0xF800) and number (low byte)
//     9   the block's length in 4-byte units, header included
//
// The reader keeps a window of 256 words of the file.  Its position is the
// word index of the current block's header in the window; a window that no
// longer holds a whole header behind the position is read again from the
// next block's offset.  Nothing in the file is trusted: a length below the
// header or above the block image, or a block that runs past the end of the
// file, is a damaged file, and the walk always moves forward.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/link.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/filewords.h"
#include "shell/paths.h"

namespace {

constexpr int kHeaderWords = 18;
constexpr int kHeaderUnits = kHeaderWords / 2;
constexpr int kWindowWords = kReaderWindowBytes / 2;
constexpr uint32_t kMaxBlockUnits = kReaderImageBytes / 4;  // 777
constexpr uint32_t kFirstBlockUnit = kLinkFileHeadBytes / 4;  // byte 64
constexpr uint16_t kMagic = 0x5A5A;

// Results of the modes.
constexpr int16_t kFailed = 0;
constexpr int16_t kDone = 1;
constexpr int16_t kEnd = 2;
constexpr int16_t kDamaged = 3;

// The block's identity from its header words 2 and 3.
uint16_t identityOf(const uint8_t* header) {
    const uint16_t w3 = getWord(header + 2 * 3);
    const uint16_t type = (getWord(header + 2 * 2) & 1) ? 0x0800 : static_cast<uint16_t>(w3 & 0xF800);
    return static_cast<uint16_t>(type | (w3 & 0xFF));
}

// The index slot of an identity, or -1 for an identity of no single type.
int indexSlot(uint16_t identity) {
    const int number = identity & 0xFF;
    switch (identity & 0xF800) {
        case 0x8000: return kIndexOb + number;
        case 0x2000: return kIndexPb + number;
        case 0x4000: return kIndexFb + number;
        case 0x1000: return kIndexSb + number;
        case 0x0800: return kIndexDb + number;
        default: return -1;
    }
}

class Reader {
public:
    Reader(SessionRecord& session, LinkedProgramReader& r) : session_(session), r_(r) {}

    int16_t headers() {
        r_.position = 0;
        r_.windowStart = 0;
        r_.windowEnd = kWindowStale;
        r_.windowOffset = kFirstBlockUnit;
        r_.windowEndOffset = kFirstBlockUnit;
        r_.block = 0;
        if (r_.path == nullptr || r_.fileName == nullptr || r_.window == nullptr) return kFailed;
        r_.path[0] = '\0';
        r_.fileName[0] = '\0';
        char path[kPathBufferSize] = {};
        const uint16_t named = projectNamedFilePath(session_, path, "SPS");
        if (named == kNoProjectName || path[0] == '\0') return kFailed;
        std::string found;
        plat::locateFile(path, found);
        if (found.size() >= static_cast<size_t>(kReaderPathBytes)) return kFailed;
        std::snprintf(r_.path, kReaderPathBytes, "%s", found.c_str());
        const size_t slash = found.find_last_of('/');
        std::snprintf(r_.fileName, kReaderNameBytes, "%s",
                      found.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
        plat::OpenFile file(plat::fileOpen(found, plat::kOpenRead));
        if (!file.isOpen() || !plat::readExactly(file.handle(), r_.window, kLinkFileHeadBytes))
            return kFailed;
        return kDone;
    }

    int16_t walk() {
        if (headers() != kDone || r_.blockIndex == nullptr) return kFailed;
        std::fill(r_.blockIndex, r_.blockIndex + kReaderIndexEntries, 0u);
        int16_t result = kFailed;
        for (;;) {
            result = nextHeader();
            if (result != kDone) break;
            const int slot = indexSlot(r_.block);
            const uint32_t offset = r_.windowOffset + r_.position / 2u;
            if (slot >= 0 && r_.blockIndex[slot] == 0) r_.blockIndex[slot] = offset;
            if (skip() != kDone) {
                result = kFailed;
                break;
            }
        }
        // The window shows the headers again, as after mode 1.
        const uint16_t block = r_.block;
        if (headers() != kDone) return kFailed;
        r_.block = block;
        return result == kEnd ? kDone : kFailed;
    }

    int16_t nextHeader() {
        if (r_.window == nullptr) return kFailed;
        plat::OpenFile file(open());
        if (!file.isOpen()) return kFailed;
        const int64_t size = plat::fileSize(file.handle());
        if (size < 0) return kFailed;
        if (r_.windowEnd == kWindowStale || r_.windowEnd > kWindowWords) {
            const int64_t at = static_cast<int64_t>(r_.windowOffset) * 4;
            if (at >= size) return kEnd;
            if (plat::fileSeek(file.handle(), at, 0) != at) return kFailed;
            const int got = readUpTo(file.handle(), r_.window, kReaderWindowBytes);
            if (got < 0) return kFailed;
            if (got == 0) return kEnd;
            r_.windowStart = 0;
            r_.position = 0;
            r_.windowEnd = static_cast<uint16_t>(got / 2);
            r_.windowEndOffset = r_.windowOffset + static_cast<uint32_t>(got / 4);
        }
        const int64_t here = static_cast<int64_t>(r_.windowOffset) * 4 + 2 * r_.position;
        if (here >= size) return kEnd;
        if (r_.position + kHeaderWords > r_.windowEnd) return kDamaged;  // a cut header
        const uint8_t* header = r_.window + 2 * r_.position;
        if (getWord(header) != kMagic) return kDamaged;
        const uint32_t units = getWord(header + 2 * 9);
        if (units < kHeaderUnits || units > kMaxBlockUnits) return kDamaged;
        if (here + 4 * static_cast<int64_t>(units) > size) return kDamaged;
        r_.block = identityOf(header);
        if (r_.blockName != nullptr) linkedBlockName(r_.block, r_.blockName);
        return kDone;
    }

    int16_t block() {
        const int16_t header = nextHeader();
        if (header == kEnd) return kEnd;
        if (header != kDone || r_.blockImage == nullptr) return kFailed;
        const uint32_t units = getWord(r_.window + 2 * r_.position + 2 * 9);
        plat::OpenFile file(open());
        const int64_t at = static_cast<int64_t>(r_.windowOffset) * 4 + 2 * r_.position;
        if (!file.isOpen() || plat::fileSeek(file.handle(), at, 0) != at ||
            !plat::readExactly(file.handle(), r_.blockImage, 4 * units))
            return kFailed;
        return kDone;
    }

    // Behind the current block.  Its length was checked when its header
    // was read (at least a header), so the position always moves on.
    int16_t skip() {
        if (r_.window == nullptr || r_.windowEnd == kWindowStale ||
            r_.position + kHeaderWords > r_.windowEnd)
            return kFailed;
        const uint32_t units = getWord(r_.window + 2 * r_.position + 2 * 9);
        if (units < kHeaderUnits || units > kMaxBlockUnits) return kFailed;
        const uint32_t next = r_.position + 2 * units;
        if (next + kHeaderWords > r_.windowEnd) {
            r_.windowOffset += next / 2;
            r_.windowEnd = kWindowStale;
            r_.position = 0;
        } else {
            r_.position = static_cast<uint16_t>(next);
        }
        return kDone;
    }

    int16_t seek() {
        const int slot = indexSlot(r_.block);
        if (slot < 0 || r_.blockIndex == nullptr || r_.blockIndex[slot] == 0) return kFailed;
        r_.windowOffset = r_.blockIndex[slot];
        r_.windowEnd = kWindowStale;
        r_.position = 0;
        const int16_t result = block();
        return result == kDone ? kDone : kFailed;
    }

private:
    int open() const {
        if (r_.path == nullptr || r_.path[0] == '\0') return -1;
        return plat::fileOpen(r_.path, plat::kOpenRead);
    }
    static int readUpTo(int handle, uint8_t* buffer, int count) {
        int total = 0;
        while (total < count) {
            const int got = plat::fileRead(handle, buffer + total, static_cast<size_t>(count - total));
            if (got < 0) return -1;
            if (got == 0) break;
            total += got;
        }
        // Whole words only.
        return total & ~1;
    }

    SessionRecord& session_;
    LinkedProgramReader& r_;
};

}  // namespace

LinkedProgramReader LinkedProgramHead::reader() {
    LinkedProgramReader r;
    r.window = window;
    r.path = path;
    r.fileName = fileName;
    r.blockName = blockName;
    return r;
}

void linkedBlockName(uint16_t identity, char* name) {
    const char* type = "??";
    switch (identity & 0xF800) {
        case 0x8000: type = "OB"; break;
        case 0x2000: type = "PB"; break;
        case 0x4000: type = "FB"; break;
        case 0x1000: type = "SB"; break;
        case 0x0800: type = "DB"; break;
        default: break;
    }
    std::snprintf(name, 6, "%s%03u", type, static_cast<unsigned>(identity & 0xFF));
}

int16_t readLinkedProgramFile(uint16_t mode, SessionRecord& session, LinkedProgramReader& reader) {
    reader.mode = mode;
    Reader r(session, reader);
    switch (mode) {
        case 0: return r.walk();
        case 1: return r.headers();
        case 2: return r.nextHeader();
        case 3: {
            const int16_t result = r.block();
            return result == kDone || result == kEnd ? result : kFailed;
        }
        case 4: return r.skip();
        case 5: return r.seek();
        default: return kFailed;
    }
}

uint16_t blockListFromIndex(const LinkedProgramReader& reader, uint16_t* list, uint16_t selector) {
    if (reader.blockIndex == nullptr || list == nullptr || selector == 0 || selector > 6) return 1;
    static constexpr uint16_t kTypes[5] = {0x8000, 0x2000, 0x4000, 0x1000, 0x0800};
    int n = 0;
    for (int t = 0; t < 5; ++t) {
        if (selector != 1 && selector != t + 2) continue;
        for (int number = 0; number < 256; ++number)
            if (reader.blockIndex[t * 256 + number] != 0)
                list[n++] = static_cast<uint16_t>(kTypes[t] | number);
    }
    return 1;
}

// The linked program file of an opened project against the stamp and CRC
// of its settings (kept there from g_linkStamp and g_linkCrc).
int16_t checkLinkedProgramFile(SessionRecord& session, const uint8_t* settings, uint8_t* output) {
    plat::noteCall("checkLinkedProgramFile");
    constexpr int kSettingsStamp = 257;
    constexpr int kSettingsCrc = 261;
    LinkedProgramHead head;
    LinkedProgramReader reader = head.reader();
    if (readLinkedProgramFile(1, session, reader) != 1) return 4;
    const uint8_t* header = head.window + kFileHeaderSize;
    if (output != nullptr) std::memcpy(output, header, kLinkHeaderBytes);
    if (settings == nullptr) return 4;
    if (std::memcmp(header + kLinkStampOffset, settings + kSettingsStamp, 4) != 0) return 1;
    if (std::memcmp(header + kLinkCrcOffset, settings + kSettingsCrc, 2) != 0) return 2;
    return 0;
}
