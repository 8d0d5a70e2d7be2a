// The data of a block file of the project, as the linker reads DB002 and
// the data blocks chained to it.
//
// Block file (16-bit words low byte first):
//   0                      32 bytes  program file header
//   32                     block header, g_headerUnits units of 4 bytes: word 2
//                          high byte = P, the format units (0 counts as 256,
//                          whatever the length), word 9 = the block's length
//                          in units
//   32 + 4 x units         format bytes, 4 P: one per data word, 0 for a word
//                          that is not used
//   32 + 4 (units + P)     the data: 4 (word 9 - units - P) bytes
//
// The header buffer receives the 38 bytes behind the file header (the
// fail-safe block header and two bytes more); for all data its word 18 (bytes
// 36-37) receives the data length without the unused words at the end.
#include <algorithm>
#include <cstring>
#include <string>

#include "ctrlcfg/ctrlcfg.h"
#include "platform/files.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/paths.h"
#include "shell/records.h"

namespace {

constexpr uint16_t kReadDone = 0;
constexpr uint16_t kBlockFileMissing = 310;
constexpr uint16_t kBlockFileShort = 318;

constexpr size_t kBlockNameSize = 6;
constexpr int kHeaderWords = kBlockDataHeaderBytes / 2;
constexpr int kLengthWord = 9;
constexpr size_t kUsedLengthAt = 36;
constexpr size_t kMostFormatUnits = 256;
// The format bytes in front of the data looked at for unused words.
constexpr size_t kFormatTail = 8;

}  // namespace

uint16_t readBlockData(uint16_t blockId, uint16_t count, uint8_t* header, uint8_t* data,
                       size_t capacity, const SessionRecord& project) {
    char name[kBlockNameSize] = {};
    formatBlockName(blockId, name);
    char path[kPathBufferSize] = {};
    const bool named = blockFilePath(project, path, name) != 0;
    plat::OpenFile file(named ? plat::fileOpen(locatedFile(path), plat::kOpenRead) : -1);
    if (!file.isOpen()) {
        // The caller names the block in its message.
        if (data != nullptr && capacity > 0) {
            const size_t length = std::min(capacity - 1, std::strlen(name));
            std::memcpy(data, name, length);
            data[length] = '\0';
        }
        return kBlockFileMissing;
    }

    char fileHeader[kFileHeaderSize + 1];
    if (readFileHeader(file.handle(), fileHeader) == 0 ||
        !plat::readExactly(file.handle(), header, kBlockDataHeaderBytes))
        return kBlockFileShort;
    uint16_t words[kHeaderWords];
    for (int i = 0; i < kHeaderWords; ++i) words[i] = getWord(header + 2 * i);
    const size_t units = g_headerUnits;
    // The configuration and fieldbus DBs of 256 format units have 0 here.
    const size_t format = (words[2] >> 8) != 0 ? (words[2] >> 8) : kMostFormatUnits;
    const size_t dataAt = kFileHeaderSize + 4 * (units + format);

    size_t length = count;
    if (count == kAllBlockData) {
        if (words[kLengthWord] < units + format) return kBlockFileShort;
        length = 4 * (words[kLengthWord] - units - format);
        // Unused words at the end of the data have the format byte 0: count
        // them back from the last format byte, never the first of the tail.
        const size_t tail = std::min(kFormatTail, 4 * format);
        uint8_t formats[kFormatTail] = {};
        size_t unused = 0;
        if (tail > 0) {
            if (plat::fileSeek(file.handle(), static_cast<int64_t>(dataAt - tail), 0) !=
                    static_cast<int64_t>(dataAt - tail) ||
                !plat::readExactly(file.handle(), formats, tail))
                return kBlockFileShort;
            for (size_t i = tail - 1; i >= 1 && formats[i] == 0; --i) ++unused;
        }
        putWord(header + kUsedLengthAt, static_cast<uint16_t>(length - 2 * unused));
    }
    // Data that do not fit the buffer are not read at all.
    if (length > capacity || (length > 0 && data == nullptr)) return kBlockFileShort;
    if (plat::fileSeek(file.handle(), static_cast<int64_t>(dataAt), 0) != static_cast<int64_t>(dataAt) ||
        !plat::readExactly(file.handle(), data, length))
        return kBlockFileShort;
    return kReadDone;
}
