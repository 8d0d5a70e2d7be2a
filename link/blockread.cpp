// The block files as the linker and the documentation read them: a called
// block's header and parameter declarations, a whole block into the
// BlockContext, some bytes of a block file, the parameter lists of a
// block's calls, and the test of a block header against its name.
//
// Block file (shell/blockfile.cpp has the whole layout), words low byte
// first:
//
//   offset          size     content
//     0               32     program file header
//    32             4 x H    block header, H = g_headerUnits; word 2's high
//                            byte P counts the parameter declarations of a
//                            program block (2 units each) or the format
//                            units of a data block (typeTableUnits); word 9
//                            is the length L in units, header included
//    32 + 4H          ...    program block: declarations and statements up
//                            to unit L - 1 (L at most 521); data block: 4P
//                            format bytes (P at most 256), then the data,
//                            4 (L - H - P) bytes (at most 512 units)
//
// Every length taken from a file is checked against these limits and the
// buffer it fills before anything is read into it: a file that does not
// keep them is damaged (318), and nothing is read past a buffer.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/linker.h"
#include "platform/files.h"
#include "shell/filewords.h"
#include "shell/shell.h"

namespace {

constexpr int kLengthWord = 9;
constexpr int kUnitBytes = 4;
constexpr uint16_t kMagic = 0x5A5A;
constexpr uint16_t kFailSafeMask = 0xC0;
constexpr uint16_t kFailSafeFlag = 0x80;
// blockAttributeBits: a data block or a locked one has no calls to mark.
constexpr uint16_t kNoCallsSelector = 3;
constexpr size_t kNameLength = 5;

bool isDataBlockName(const char* name) { return name != nullptr && std::toupper(static_cast<unsigned char>(name[0])) == 'D'; }

// The block name (at most five characters) into the error text.
void nameInto(char* errorText, const char* name) {
    if (errorText == nullptr) return;
    size_t n = 0;
    for (; name != nullptr && n < kNameLength && name[n] != '\0'; ++n) errorText[n] = name[n];
    errorText[n] = '\0';
}

// Opens the project's block file of the name; -1 when it cannot be opened
// or its path cannot be built.
int openBlockFile(const SessionRecord& session, const char* name) {
    char path[kPathBufferSize] = {};
    if (name == nullptr || name[0] == '\0' || blockFilePath(session, path, name) == 0) return -1;
    return plat::fileOpen(locatedFile(path), plat::kOpenRead);
}

// The header words as they lie in the file.
uint16_t headerWord(const uint8_t* header, int word) { return getWord(header + 2 * word); }

// Word 9 within the block-file limits of a data block (with its format
// units) or a program block.
bool lengthFits(const uint8_t* header, bool dataBlock) {
    const int units = g_headerUnits;
    const int length = headerWord(header, kLengthWord);
    if (length < units) return false;
    if (!dataBlock) return length <= kMaxProgramBlockUnits;
    uint16_t words[kLengthWord + 1];
    for (int w = 0; w <= kLengthWord; ++w) words[w] = headerWord(header, w);
    const int format = typeTableUnitsOfImage(words, kLengthWord + 1);
    return format <= kMaxFormatUnits && length >= units + format &&
           length - units - format <= kMaxDataUnits;
}

// The front of a block file, read in one read as far as the largest block
// reaches; the file's comments behind the block are not read.  More is read
// only where the file gave less than its header asks for and a further read
// may still deliver it.  The bytes go into a buffer of the caller's, which
// may keep it for the next file.
class FileFront {
public:
    FileFront(int handle, std::vector<uint8_t>& bytes, size_t capacity)
        : handle_(handle), bytes_(bytes), capacity_(capacity) {
        if (bytes_.size() < capacity_) bytes_.resize(capacity_);
        const int n = plat::fileRead(handle_, bytes_.data(), capacity_);
        failed_ = n < 0;
        have_ = n > 0 ? static_cast<size_t>(n) : 0;
    }

    // Whether the first `count` bytes are there (read now if need be).
    bool ensure(size_t count) {
        if (failed_ || count > capacity_) return false;
        if (count <= have_) return true;
        if (!plat::readExactly(handle_, bytes_.data() + have_, count - have_)) return false;
        have_ = count;
        return true;
    }

    const uint8_t* at(size_t offset) const { return bytes_.data() + offset; }

private:
    int handle_;
    std::vector<uint8_t>& bytes_;
    size_t capacity_;
    size_t have_ = 0;
    bool failed_ = false;
};

// A unit of the image is its code word and its operand word as a file
// holds them, low byte first: on a processor of that byte order the units
// are copied as they lie.
constexpr bool kUnitsAsStored = std::endian::native == std::endian::little && sizeof(Statement) == kUnitBytes &&
                                offsetof(Statement, code) == 0 && offsetof(Statement, operand) == 2;

// The units from byte `offset` of the front into the image from `first` on.
void takeUnits(const FileFront& front, size_t offset, BlockContext& context, int first, int count) {
    const uint8_t* bytes = front.at(offset);
    if (count <= 0) return;
    if constexpr (kUnitsAsStored) {
        std::memcpy(static_cast<void*>(context.image + first), bytes, static_cast<size_t>(count) * kUnitBytes);
        return;
    }
    for (int u = 0; u < count; ++u) {
        context.image[first + u].code = getWord(bytes + kUnitBytes * u);
        context.image[first + u].operand = getWord(bytes + kUnitBytes * u + 2);
    }
}

// The largest block file that a block's units can fill: a data block with
// all its format and data units, or a program block of the longest length.
size_t largestBlockFile() {
    const int body = std::max(kMaxFormatUnits + kMaxDataUnits, kMaxProgramBlockUnits);
    return kFileHeaderSize + static_cast<size_t>(g_headerUnits + body) * kUnitBytes;
}

}  // namespace

uint16_t readBlockFile(const char* blockName, const SessionRecord& session, uint8_t* header,
                       char* errorText, size_t limit) {
    nameInto(errorText, blockName);
    plat::OpenFile file(openBlockFile(session, blockName));
    if (!file.isOpen()) return kBlockNotOpened;
    const size_t headerBytes = static_cast<size_t>(g_headerUnits) * kUnitBytes;
    // The header and at most 255 declarations of two units each.
    std::vector<uint8_t> bytes;
    FileFront front(file.handle(), bytes, kFileHeaderSize + headerBytes + 255 * 2 * kUnitBytes);
    if (header == nullptr || limit < headerBytes || !front.ensure(kFileHeaderSize + headerBytes))
        return kBlockDamaged;
    std::memcpy(header, front.at(kFileHeaderSize), headerBytes);
    const bool dataBlock = isDataBlockName(blockName);
    if (!lengthFits(header, dataBlock)) return kBlockDamaged;
    // A data block's high byte counts format units, not declarations.
    if (!dataBlock) {
        const size_t declarations = header[5];
        const size_t bytes = 2 * kUnitBytes * declarations;
        if (g_headerUnits + 2 * declarations > headerWord(header, kLengthWord) ||
            headerBytes + bytes > limit || !front.ensure(kFileHeaderSize + headerBytes + bytes))
            return kBlockDamaged;
        std::memcpy(header + headerBytes, front.at(kFileHeaderSize + headerBytes), bytes);
    }
    if (!file.close()) return kBlockNotClosed;
    return kBlockRead;
}

uint16_t readBlockImage(BlockContext& context, const SessionRecord& session, const char* blockName,
                        char* errorText) {
    std::vector<uint8_t> fileBytes;
    return readBlockImageInto(context, session, blockName, errorText, fileBytes);
}

uint16_t readBlockImageInto(BlockContext& context, const SessionRecord& session, const char* blockName,
                            char* errorText, std::vector<uint8_t>& fileBytes) {
    nameInto(errorText, blockName);
    clearBlockContext(context);
    plat::OpenFile file(openBlockFile(session, blockName));
    if (!file.isOpen()) return kBlockNotOpened;
    const int units = g_headerUnits;
    FileFront front(file.handle(), fileBytes, largestBlockFile());
    if (!front.ensure(kFileHeaderSize + static_cast<size_t>(units) * kUnitBytes)) return kBlockDamaged;
    takeUnits(front, kFileHeaderSize, context, 0, units);
    uint8_t header[kUnitBytes * (kLengthWord / 2 + 1)];
    for (int u = 0; u <= kLengthWord / 2; ++u) {
        putWord(header + kUnitBytes * u, context.image[u].code);
        putWord(header + kUnitBytes * u + 2, context.image[u].operand);
    }
    const bool dataBlock = isDataBlockName(blockName);
    if (!lengthFits(header, dataBlock)) return kBlockDamaged;
    const int length = context.image[kLengthWord / 2].operand;
    // A data block's format bytes and data, or a program block's units,
    // fill the file up to the block's length.
    const size_t bodyStart = kFileHeaderSize + static_cast<size_t>(units) * kUnitBytes;
    if (!front.ensure(kFileHeaderSize + static_cast<size_t>(length) * kUnitBytes)) return kBlockDamaged;
    if (dataBlock) {
        const int format = dataBlockPrefixUnits(context);
        const size_t formatBytes = static_cast<size_t>(format) * kUnitBytes;
        std::memcpy(context.statementTexts, front.at(bodyStart), formatBytes);
        takeUnits(front, bodyStart + formatBytes, context, units, length - units - format);
    } else {
        takeUnits(front, bodyStart, context, units, length - units);
    }
    if (!file.close()) return kBlockNotClosed;
    context.statementCount = static_cast<int16_t>(length);
    if (markInlineDataStatements(context) == 0) return kBlockDamaged;
    return kBlockRead;
}

uint16_t readBlockFileBytes(const SessionRecord& session, uint8_t* buffer, uint16_t identity,
                            uint32_t offset, uint16_t count) {
    char name[kBlockErrorTextSize] = {};
    formatBlockName(identity, name);
    plat::OpenFile file(openBlockFile(session, name));
    if (!file.isOpen()) {
        if (buffer != nullptr && count >= kBlockErrorTextSize) std::memcpy(buffer, name, sizeof name);
        return kBlockNotOpened;
    }
    if (buffer == nullptr ||
        plat::fileSeek(file.handle(), offset, 0) != static_cast<int64_t>(offset) ||
        !plat::readExactly(file.handle(), buffer, count))
        return kBlockDamaged;
    return kBlockRead;
}

uint16_t dataBlockPrefixUnits(const BlockContext& context) { return typeTableUnits(context); }

uint16_t markInlineDataStatements(BlockContext& context) {
    if (blockAttributeBits(context, kNoCallsSelector) != 0) return 1;
    return markTableData(context);
}

namespace {

// The tests of checkBlockHeader, the check word's by the test given.
template <class CheckWordDiffers>
uint16_t checkBlockHeaderBeside(const BlockContext& context, const char* blockName, CheckWordDiffers checkWordDiffers) {
    const Statement* image = context.image;
    if (image[0].code != kMagic) return headercheck::kMagic;
    if ((image[1].code & kFailSafeMask) != kFailSafeFlag) return headercheck::kNotFailSafe;
    const uint16_t identity = image[1].operand;
    uint16_t typeCode = 0;
    uint16_t number = 0;
    blockCodeFromLetter(blockName, typeCode, number);
    if ((identity & 0xFF) != number) return headercheck::kNumber;
    // The type bit of the identity by the name's letter; a data block of a
    // fail-safe program has none.
    const char letter = blockName != nullptr ? static_cast<char>(std::toupper(static_cast<unsigned char>(blockName[0]))) : 0;
    int expected = -1;
    switch (letter) {
    case 'D': expected = 0x00; break;
    case 'O': expected = 0x80; break;
    case 'P': expected = 0x20; break;
    case 'F': expected = 0x40; break;
    case 'S': expected = 0x10; break;
    default: break;
    }
    if (expected < 0 || (identity >> 8) != expected) return headercheck::kType;
    const uint16_t sum = (letter == 'F' || letter == 'S') ? parameterCheckSum(context) : 0;
    if (image[2].code != sum) return headercheck::kParameterSum;
    if (checkWordDiffers()) return headercheck::kCheckWord;
    return headercheck::kSound;
}

}  // namespace

uint16_t checkBlockHeader(const BlockContext& context, const char* blockName) {
    return checkBlockHeaderBeside(context, blockName, [&] { return blockCheckDiffers(context) != 0; });
}

uint16_t checkBlockHeaderWith(const BlockContext& context, const char* blockName, uint16_t checkWord) {
    return checkBlockHeaderBeside(context, blockName, [&] { return checkWord != context.image[2].operand; });
}
