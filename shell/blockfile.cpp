// Block files and their transfer: the block file of the block being edited
// and, for a program block, its comment file and comment index, read into
// the BlockContext and written back.
//
// Block file of a program block (OB, FB, PB, SB), numbers little-endian:
//
//   offset       size            content
//     0            32            program file header (paths.h), stamp blank
//    32          4 x L           the image: header (g_headerUnits units),
//                                parameter declarations, statements;
//                                L = header word 9, g_headerUnits <= L <= 521
//    32 + 4L     16 x (L - D)    the 16-byte statement texts of units D to
//                                L - 1; D = g_headerUnits - 7 (2 fail-safe,
//                                0 standard)
//
// Block file of a data block:
//
//   offset       size            content
//     0            32            program file header, stamp blank
//    32          4 x H           header, H = g_headerUnits
//    32 + 4H     4 x T           type table, T = typeTableUnits (at most 256);
//                                with T = 0 nothing more follows
//    then        4 x n           data, n = L - H - T units (0 when negative,
//                                at most 512)
//    then        45 x 2n         the data word comments, 45 bytes each (a
//                                typed comment padded with blanks, an
//                                empty slot zeros), written as read
//    then        to the end      the block comment, without its terminator
//                                (at most 18399 characters)
//
// In the BlockContext a data block keeps its type table at the start of
// statementTexts and its data behind the header in the image; the work
// area, holding the comment texts, keeps the data word comments in 46-byte
// slots from offset 0 and the block comment from offset 47104.
//
// The header and the image must be whole: a file that ends inside them, or
// whose lengths do not fit the context's buffers, is damaged (message 318).
// The statement texts and comments behind them may be missing or short (a
// block file written from the controller's image has none); what is missing
// stays empty.
//
// Every block file, comment file and comment index is written whole through
// plat::replaceFile, so that a failed save leaves the old file as it was.
#include "shell/blockfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "shell/alloclist.h"
#include "shell/blockcalls.h"
#include "shell/blockimage.h"
#include "shell/byteorder.h"
#include "shell/checkwords.h"
#include "shell/comments.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kFailSafeProgram = 2;
// Header words by number: word 2w is the code word of unit w, word 2w + 1
// its operand word.
constexpr int kIdentityUnit = 1;       // word 3, the operand of unit 1
constexpr int kTimeStampUnit = 3;      // words 6 and 7
constexpr int kStampUnit = 4;          // word 8, the code of unit 4
constexpr int kLengthUnit = 4;         // word 9, the operand of unit 4

constexpr int kStatementTextSize = 16;
constexpr int kUnitBytes = 4;
// Data blocks: 2n comments in the 1024 slots of 46 bytes, and the block
// comment with its terminator in the rest of the work area.
constexpr int kMaxDataUnits = 512;
constexpr int kDataCommentSlot = 46;
constexpr int kDataCommentChars = 45;
constexpr int kBlockCommentOffset = 47104;
constexpr int kBlockCommentMax = kWorkAreaBytes - kBlockCommentOffset - 1;
constexpr int kMaxTypeTableUnits = 256;

// Block calls with parameters, and the kind bytes that mark their lists.
constexpr uint16_t kCallMask = 0xFE0D;
constexpr uint16_t kCallCode = 0xEC00;
constexpr uint8_t kKindCountStatement = 3;
constexpr uint8_t kKindParameterStatement = 1;
constexpr uint8_t kTableDataAttribute = 0x15;

// blockAttributeBits: data block or locked.
constexpr uint16_t kDataOrLockedSelector = 3;
constexpr uint8_t kLabelAtSign = 0x01;
constexpr uint16_t kLabelTableSize = 100;

uint16_t lengthWord(const BlockContext& context) { return context.image[kLengthUnit].operand; }
uint16_t stampWord(const BlockContext& context) { return context.image[kStampUnit].code; }

bool isDataBlockName(const char* name) {
    return name != nullptr && (name[0] == 'D' || name[0] == 'd');
}

// The file name of a path, without its directory.
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The block name a path shows: the five characters in front of its
// extension ("OB001").
std::string blockNameOfPath(const char* path) {
    std::string name = fileNameOf(path != nullptr ? path : "");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name.size() > 5 ? name.substr(name.size() - 5) : name;
}

// The path with another extension in place of its own.
std::string withExtension(const std::string& path, const char* extension) {
    if (path.empty()) return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                : path;
    return stem + "." + extension;
}

void internalError(const char* where) { showMessage(kMsgLine, msg::kInternalError, where); }

// Reads from the current position: the bytes read, which fall short only
// at the end of the file; `failed` is set when a read reports an error.
size_t readUpTo(int handle, void* buffer, size_t count, bool& failed) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const int n = plat::fileRead(handle, bytes + done, count - done);
        if (n < 0) {
            failed = true;
            return done;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// A block file read whole into memory, taken from the front: each take
// copies what is left of the bytes asked for, as a read at the end of the
// file would.
class FileBytes {
public:
    FileBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t take(void* destination, size_t count) {
        const size_t n = std::min(count, size_ - at_);
        if (n > 0) std::memcpy(destination, data_ + at_, n);
        at_ += n;
        return n;
    }
    // The next `count` bytes in place; nullptr, taking nothing, when fewer
    // are left.
    const uint8_t* takeWhole(size_t count) {
        if (size_ - at_ < count) return nullptr;
        const uint8_t* bytes = data_ + at_;
        at_ += count;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Image units from little-endian file bytes and back.
void unitsFromBytes(const uint8_t* bytes, size_t units, Statement* image) {
    for (size_t u = 0; u < units; ++u, bytes += kUnitBytes) {
        image[u].code = getWord(bytes);
        image[u].operand = getWord(bytes + 2);
    }
}

void appendUnits(std::vector<uint8_t>& out, const Statement* image, size_t units) {
    for (size_t u = 0; u < units; ++u) {
        appendWord(out, image[u].code);
        appendWord(out, image[u].operand);
    }
}

// The units of a data block behind its header: the type table T and the
// data n, by the header.
struct DataLayout {
    int typeUnits = 0;
    int dataUnits = 0;
};
DataLayout dataLayoutOf(const BlockContext& context) {
    DataLayout layout;
    layout.typeUnits = typeTableUnits(context);
    layout.dataUnits = std::max(0, lengthWord(context) - g_headerUnits - layout.typeUnits);
    return layout;
}

// Reads units into the image from the unit `first` on: false when the
// file ends first or a read fails.
bool readUnits(FileBytes& file, BlockContext& context, int first, int units) {
    const uint8_t* bytes = file.takeWhole(static_cast<size_t>(units) * kUnitBytes);
    if (bytes == nullptr) return false;
    unitsFromBytes(bytes, static_cast<size_t>(units), context.image + first);
    return true;
}

// The parts of a data block behind its header.  The work area is made to
// hold the comments before this.  false for a damaged file.
bool readDataBlockBody(FileBytes& file, BlockContext& context) {
    auto* texts = reinterpret_cast<uint8_t*>(context.statementTexts);
    fillLargeBuffer(texts, 0, kMaxStatements * kStatementTextSize);
    const DataLayout layout = dataLayoutOf(context);
    if (layout.typeUnits == 0) return true;
    if (layout.typeUnits > kMaxTypeTableUnits) return false;
    const size_t typeBytes = static_cast<size_t>(layout.typeUnits) * kUnitBytes;
    if (file.take(texts, typeBytes) != typeBytes) return false;
    const int n = layout.dataUnits;
    if (n == 0) return true;
    if (n > kMaxDataUnits) return false;
    if (!readUnits(file, context, g_headerUnits, n)) return false;
    auto* area = reinterpret_cast<uint8_t*>(context.workArea);
    for (int i = 0; i < 2 * n; ++i) {
        if (file.take(area + i * kDataCommentSlot, kDataCommentChars) <
            static_cast<size_t>(kDataCommentChars))
            return true;
    }
    // One byte more than fits: a longer comment is a damaged file.
    const size_t comment = file.take(area + kBlockCommentOffset, kBlockCommentMax + 1);
    if (comment > static_cast<size_t>(kBlockCommentMax)) {
        area[kBlockCommentOffset + kBlockCommentMax] = 0;
        return false;
    }
    return true;
}

// The parts of a program block behind its header.  false for a damaged
// file.
bool readProgramBlockBody(FileBytes& file, BlockContext& context) {
    const int length = lengthWord(context);
    if (length > kMaxStatements) return false;
    if (length == g_headerUnits) return true;
    if (!readUnits(file, context, g_headerUnits, length - g_headerUnits)) return false;
    // The texts of units D to L - 1: those the writer wrote.
    const int first = g_headerUnits - 7;
    file.take(context.statementTexts[first], static_cast<size_t>(length - first) * kStatementTextSize);
    return true;
}

// The most of a block file that is read: a data block with the longest
// header, type table, data, data word comments and block comment, and one
// byte more; a program block's file is shorter.
constexpr size_t kMaxBlockFileRead =
    kFileHeaderSize +
    static_cast<size_t>(kUnitBytes) * (kMaxStatements + kMaxTypeTableUnits + kMaxDataUnits) +
    static_cast<size_t>(2 * kMaxDataUnits) * kDataCommentChars + kBlockCommentMax + 1;
static_assert(kMaxBlockFileRead >= kFileHeaderSize + static_cast<size_t>(kMaxStatements) *
                                                         (kUnitBytes + kStatementTextSize));

// The buffer a block file is read into, kept between reads.
std::vector<uint8_t>& blockFileBuffer() {
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

// The block's name against its identity word 3: the number with the low
// byte, the type (except D) with the high byte.
bool nameMatchesIdentity(const std::string& name, const BlockContext& context) {
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(name.c_str(), type, number);
    const uint16_t identity = context.image[kIdentityUnit].operand;
    if (number != (identity & 0xFF)) return false;
    return type == 0x08 || type == (identity >> 8);
}

}  // namespace

bool contextHoldsBlock(const BlockContext& context, const char* name) {
    if (name == nullptr || context.image == nullptr) return false;
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(name, type, number);
    if (type == 0) return false;
    const uint16_t words[4] = {context.image[0].code, context.image[0].operand, context.image[1].code,
                               context.image[1].operand};
    if (words[0] != 0x5A5A || number != (words[3] & 0xFF)) return false;
    // A data block's identity carries no type in a fail-safe program (its
    // header flags name it), and a data block file is not read as a
    // program block: a D name takes an image of no program block type.
    const uint16_t kind = blockKindOf(words);
    if (type == kKindData) return kind == kKindData || kind == 0;
    return kind == type;
}

namespace {

// The block file's content from the context.  false when the context's
// lengths do not fit its buffers.
bool buildBlockFile(const BlockContext& context, const SessionRecord& session, bool dataBlock,
                    std::vector<uint8_t>& out) {
    char header[kFileHeaderSize];
    formatFileHeader(nullptr, session, header);
    out.assign(header, header + kFileHeaderSize);
    if (dataBlock) {
        appendUnits(out, context.image, g_headerUnits);
        const DataLayout layout = dataLayoutOf(context);
        if (layout.typeUnits == 0) return true;
        if (layout.typeUnits > kMaxTypeTableUnits || layout.dataUnits > kMaxDataUnits) return false;
        const auto* texts = reinterpret_cast<const uint8_t*>(context.statementTexts);
        out.insert(out.end(), texts, texts + layout.typeUnits * kUnitBytes);
        const int n = layout.dataUnits;
        if (n == 0) return true;
        appendUnits(out, context.image + g_headerUnits, static_cast<size_t>(n));
        const auto* area = reinterpret_cast<const uint8_t*>(context.workArea);
        // Each slot's 45 bytes as they stand: a comment typed in the editor
        // is padded with blanks there, a slot read from a file keeps its
        // zeros, so that a block read and saved unchanged stays the same.
        for (int i = 0; i < 2 * n; ++i) {
            const auto* slot = area + i * kDataCommentSlot;
            out.insert(out.end(), slot, slot + kDataCommentChars);
        }
        const auto* comment = area + kBlockCommentOffset;
        const size_t length =
            strnlen(reinterpret_cast<const char*>(comment), static_cast<size_t>(kBlockCommentMax));
        out.insert(out.end(), comment, comment + length);
        return true;
    }
    const int count = context.statementCount;
    if (count < g_headerUnits || count > kMaxStatements) return false;
    appendUnits(out, context.image, static_cast<size_t>(count));
    const int first = g_headerUnits - 7;
    const auto* texts = reinterpret_cast<const uint8_t*>(context.statementTexts[first]);
    out.insert(out.end(), texts, texts + (count - first) * kStatementTextSize);
    return true;
}

// The 14 label characters of a segment: the label table's entry whose
// number is the segment number, blank-padded; '@' as the byte 0x01.
void labelOfSegment(const BlockContext& context, uint16_t segment, char label[kLabelCharacters]) {
    std::memset(label, ' ', kLabelCharacters);
    for (int i = 0; i < kLabelSlots && context.labelNumbers[i] != kLabelEndMark; ++i) {
        if (context.labelNumbers[i] != segment) continue;
        const char* name = context.labelNames[i];
        for (int c = 0; c < kLabelCharacters && c < 16 && name[c] != '\0'; ++c)
            label[c] = name[c] == '@' ? static_cast<char>(kLabelAtSign) : name[c];
        return;
    }
}

// Walks the segment statements of the block from its last statement to the
// first; the current statement is put back afterwards.
template <class Visit>
void forEachSegmentFromLast(BlockContext& context, Visit&& visit) {
    const int16_t current = context.currentStatement;
    context.currentStatement =
        static_cast<int16_t>(std::min<int>(context.statementCount, kMaxStatements) - 1);
    for (;;) {
        const int16_t s = findPrevSegmentStatement(context);
        if (s == 0 || !visit(s)) break;
        context.currentStatement = static_cast<int16_t>(s - 1);
    }
    context.currentStatement = current;
}

// Puts the work file in the place of the block's comment file or index:
// copied whole, or the block's file removed when the work file is missing
// or empty (the block has no comments).  false when the block's file
// could not be brought up to date; it then stays as it was.
bool updateCompanionFile(const std::string& destination, const std::string& workFile) {
    if (!makeReplaceable(destination.c_str(), 0)) return false;
    const uint16_t copied = copyFile(destination.c_str(), workFile.c_str());
    if (copied == 0) return true;
    if (copied != 1) return false;
    plat::FileEntry entry;
    if (plat::fileStatus(workFile, entry) && entry.size > 0) return false;  // there, not readable
    return !plat::fileExists(destination) || plat::fileDelete(destination);
}

// Copies the block's comment file and index into the comment work files;
// a work file whose copy fails is removed.
void copyCommentsToWorkFiles(const std::string& blockPath, const std::string& commentPath) {
    const struct {
        const char* block;
        const char* work;
    } pairs[] = {{"KOM", "TMP"}, {"IND", "IND"}};
    for (const auto& pair : pairs) {
        const std::string work = withExtension(commentPath, pair.work);
        if (copyFile(work.c_str(), locatedFile(withExtension(blockPath, pair.block)).c_str()) != 0)
            plat::fileDelete(work);
    }
}

// The block part of a read (flag 0x002).
uint16_t readBlock(uint16_t flags, BlockContext& context, SessionRecord& session,
                   const char* blockPath, const char* commentPath, const char* name) {
    if ((flags & kTransferQuiet) == 0) showMessage(kMsgStandingPrompt, msg::kReadingBlock, name);
    // The block's file, its comment files and the called blocks lie in one
    // folder: it is read at most once for the whole read.
    plat::FolderListingScope listing;
    clearBlockContext(context);
    if (session.allocationTableOpen == 0) clearAllocationTable(context);
    const bool dataBlock = isDataBlockName(name);

    if (flags & kTransferFileAlone) {
        fillLargeBuffer(context.image, 0, kMaxStatements * sizeof(Statement));
        if (!getzwcode(flags, blockPath, context)) return 0;
        if (!dataBlock && !markTableData(context)) {
            showMessage(kMsgLine, msg::kFileDamaged);
            return 0;
        }
        return 1;
    }
    if (!dataBlock) {
        copyCommentsToWorkFiles(blockPath, commentPath != nullptr ? commentPath : "");
        if (!getzwcode(flags, blockPath, context)) return 0;
        if (!checkCompanionFileStamp(commentPath, context, session, blockPath)) return 0;
        context.statementCount = static_cast<int16_t>(lengthWord(context));
        if (!resolveBlockCalls(0, context, session)) return 0;
        // Without comment files the block has no labels.
        buildLabelList(context);
    } else {
        if (!getzwcode(flags, blockPath, context)) return 0;
        context.statementCount = static_cast<int16_t>(lengthWord(context));
    }
    context.currentStatement = static_cast<int16_t>(blockCodeStart(context));
    return 1;
}

// The comment files of a saved program block: the work files copied into
// the block's comment file and index, and the comment file's stamp.
uint16_t saveCommentFiles(BlockContext& context, SessionRecord& session, const char* blockPath,
                          const char* commentPath) {
    const std::string work = commentPath != nullptr ? commentPath : "";
    const std::string commentFile = locatedFile(withExtension(blockPath, "KOM"));
    if (!updateCompanionFile(commentFile, work)) {
        showMessage(kMsgLine, msg::kFileNotWritten);
        return 0;
    }
    if (!writeCommentFileStamp(commentFile.c_str(), context, session)) return 0;
    if (!updateCompanionFile(locatedFile(withExtension(blockPath, "IND")), withExtension(work, "IND"))) {
        showMessage(kMsgLine, msg::kFileNotWritten);
        return 0;
    }
    return 1;
}

std::string segmentFilePath(const char* name) {
    char path[kPathBufferSize] = {};
    programFilePathWithExt(path, name != nullptr ? name : "", "BNW");
    return path;
}

uint16_t loadList(uint16_t flags, BlockContext& context, SessionRecord& session,
                  const char* name) {
    if (session.projectPath == nullptr || session.projectPath[0] == '\0') return 1;
    char path[kPathBufferSize] = {};
    allocationListPath(session, path, name != nullptr ? name : "");
    const bool quiet = (flags & kTransferQuiet) != 0;
    if (!quiet) showMessage(kMsgTemporaryPrompt, msg::kLoadingAllocationList, session.projectPath);
    const uint16_t result = loadAllocationList(path, context, session);
    if (!quiet) closeTemporaryPrompt();
    return result;
}

uint16_t saveList(uint16_t flags, BlockContext& context, SessionRecord& session,
                  const char* name) {
    if (session.projectPath == nullptr || session.projectPath[0] == '\0') return 0;
    char path[kPathBufferSize] = {};
    allocationListPath(session, path, name != nullptr ? name : "");
    if ((flags & kTransferQuiet) == 0)
        showMessage(kMsgStandingPrompt, msg::kSavingAllocationList, session.projectPath);
    return saveAllocationList(path, context, session);
}

}  // namespace

uint16_t transferBlockFile(uint16_t flags, BlockContext& context, SessionRecord& session,
                           const char* name) {
    char blockPath[kPathBufferSize] = {};
    char commentPath[kPathBufferSize] = {};
    const char* blockName = session.lastBlockName;
    const bool named = blockName != nullptr && blockName[0] != '\0';
    // A path that its builder refused stays empty: no file.
    if (named) blockFilePath(session, blockPath, blockName);
    commentFilePath(commentPath, "TMP");
    const char* block = named ? blockPath : nullptr;
    if (flags & kTransferSave) return sichern(flags, context, session, block, commentPath, name);
    return lesen(flags, context, session, block, commentPath, name);
}

uint16_t lesen(uint16_t flags, BlockContext& context, SessionRecord& session,
               const char* blockPath, const char* commentPath, const char* name) {
    const bool quiet = (flags & kTransferQuiet) != 0;
    if (flags & kTransferCallParameters) {
        if (!quiet) showMessage(kMsgStandingPrompt, msg::kReadingCallParameters, name);
        const uint16_t result = readCalledBlockParameters(flags, name, context, session);
        if (!quiet) showMessage(kMsgStandingPrompt, msg::kReadDone);
        return result;
    }
    if (flags & kTransferSegmentFile) {
        if (!quiet) showMessage(kMsgStandingPrompt, msg::kReadingSegmentFile, name);
        return readSegmentFile(segmentFilePath(name).c_str(), context, session);
    }
    if (flags & kTransferBlock) {
        if (blockPath == nullptr) {
            internalError("transfer: lesen");
            return 0;
        }
        if (!readBlock(flags, context, session, blockPath, commentPath, name)) return 0;
        if (flags & kTransferFileAlone) return 1;
    }
    if (flags & kTransferAllocationList) return loadList(flags, context, session, name);
    if (!quiet) showMessage(kMsgStandingPrompt, msg::kReadDone);
    return 1;
}

uint16_t getzwcode(uint16_t flags, const char* blockPath, BlockContext& context) {
    if (blockPath == nullptr) {
        internalError("transfer: getzwcode");
        return 0;
    }
    const std::string name = blockNameOfPath(blockPath);
    plat::OpenFile file(blockPath[0] != '\0' ? plat::fileOpen(locatedFile(blockPath), plat::kOpenRead) : -1);
    if (!file.isOpen()) {
        if ((flags & kTransferNoMissingMessage) == 0)
            showMessage(kMsgLine, msg::kBlockFileNotOpened, name.c_str());
        return 0;
    }
    const bool dataBlock = isDataBlockName(name.c_str());
    // The work area holds the data block's comments; nothing is read into
    // the context when it cannot be switched to them.
    if (dataBlock) {
        if (!swapToComments(context)) {
            showMessage(kMsgLine, msg::kWorkFileFailed);
            return 0;
        }
        fillLargeBuffer(context.workArea, 0, kWorkAreaBytes);
        markCommentsChanged();
    }

    // The file is read whole at once, as far as a block file can reach:
    // beyond that a longer comment is damaged whatever follows.
    bool failed = false;
    const int64_t fileSize = plat::fileSize(file.handle());
    const size_t readSize = fileSize >= 0 ? std::min(static_cast<size_t>(fileSize), kMaxBlockFileRead)
                                          : kMaxBlockFileRead;
    std::vector<uint8_t>& content = blockFileBuffer();
    content.resize(readSize);
    content.resize(readUpTo(file.handle(), content.data(), readSize, failed));
    FileBytes bytes(content.data(), content.size());
    bool whole = bytes.takeWhole(kFileHeaderSize) != nullptr &&
                 readUnits(bytes, context, 0, g_headerUnits);
    if (whole) {
        const auto* words = reinterpret_cast<const uint16_t*>(context.image);
        if (checkBlockMagic(words, 2 * static_cast<size_t>(g_headerUnits)) != 0) {
            showMessage(kMsgLine, msg::kNotABlockFile, name.c_str());
            return 0;
        }
        whole = lengthWord(context) >= g_headerUnits &&
                (dataBlock ? readDataBlockBody(bytes, context) : readProgramBlockBody(bytes, context));
    }
    if (!whole || failed) {
        showMessage(kMsgLine, msg::kFileDamaged);
        return 0;
    }
    if (!file.close()) {
        showMessage(kMsgLine, msg::kBlockFileNotClosed);
        return 0;
    }
    if (!nameMatchesIdentity(name, context)) {
        showMessage(kMsgLine, msg::kNameAndNumberDisagree, name.c_str());
        markBlockModified();
        return 0;
    }
    if ((flags & kTransferNoCheckWord) == 0 && blockCheckDiffers(context) != 0) {
        showMessage(kMsgLine, msg::kWrongCheckWord, name.c_str());
        markBlockModified();
        return 0;
    }
    return 1;
}

uint16_t sichern(uint16_t flags, BlockContext& context, SessionRecord& session,
                 const char* blockPath, const char* commentPath, const char* name) {
    const bool quiet = (flags & kTransferQuiet) != 0;
    if (flags & kTransferSegmentFile) {
        if (!quiet) showMessage(kMsgStandingPrompt, msg::kSavingSegmentFile, name);
        return putblock(segmentFilePath(name).c_str(), context, session);
    }
    if (flags & kTransferBlock) {
        if (blockPath == nullptr) {
            internalError("transfer: sichern");
            return 0;
        }
        // Every save of a block file comes here: an image is never written
        // under a name that is not its own, whoever set the name.
        const std::string fileName = blockNameOfPath(blockPath);
        if (blockPath[0] != '\0' && !contextHoldsBlock(context, fileName.c_str())) {
            showMessage(kMsgLine, msg::kNotTheBlockInTheEditor, fileName.c_str());
            return 0;
        }
        if (!quiet) showMessage(kMsgStandingPrompt, msg::kSavingBlock, name);
        if (flags & kTransferFileAlone) return putzwcode(blockPath, context, session);
        if (!isDataBlockName(name) && !storeBlockComments(context, session)) return 0;
        const uint16_t written = putzwcode(blockPath, context, session);
        if (written != 1) return written;
        if (!isDataBlockName(name) && !saveCommentFiles(context, session, blockPath, commentPath))
            return 0;
    }
    if (flags & kTransferAllocationList) {
        const uint16_t saved = saveList(flags, context, session, name);
        if (saved != 1) return saved;
    }
    if (!quiet) showMessage(kMsgStandingPrompt, msg::kSaveDone);
    return 1;
}

uint16_t putzwcode(const char* blockPath, BlockContext& context, SessionRecord& session) {
    if (blockPath == nullptr) {
        internalError("transfer: putzwcode");
        return 0;
    }
    const std::string name = blockNameOfPath(blockPath);
    const bool dataBlock = isDataBlockName(name.c_str());
    // The data block's comments are in the work area while it is written;
    // nothing is written when it cannot be switched to them.
    if (dataBlock && !swapToComments(context)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return 0;
    }
    if (g_programKind == kFailSafeProgram && getLinkedProgramState() == 1) setLinkedProgramState(0);
    if (isBlockModified() != 0) {
        uint16_t stamp[2] = {};
        getBlockTimeStamp(stamp);
        context.image[kTimeStampUnit].code = stamp[0];
        context.image[kTimeStampUnit].operand = stamp[1];
        updateBlockCheckWords(context);
    } else if (blockCheckDiffers(context) != 0) {
        const uint16_t answer = showMessage(kMsgQuestionNo, msg::kRecomputeCheckWordsQuestion);
        if (answer != kAnswerYes) return mainMenuHotkey(static_cast<int16_t>(answer));
        updateBlockCheckWords(context);
    }

    std::vector<uint8_t> content;
    const bool built = buildBlockFile(context, session, dataBlock, content);
    if (dataBlock) swapToAllocationList(context);
    const std::string path = blockPath[0] != '\0' ? locatedFile(blockPath) : std::string();
    if (path.empty() || !makeReplaceable(path.c_str(), 1)) {
        showMessage(kMsgLine, msg::kBlockFileNotOpened, name.c_str());
        return 0;
    }
    if (!built || plat::replaceFile(path, content) != 0) {
        showMessage(kMsgLine, msg::kFileNotWritten);
        return 0;
    }
    return 1;
}

uint16_t checkCompanionFileStamp(const char* commentPath, BlockContext& context,
                                 SessionRecord& session, const char* blockPath) {
    if (commentPath == nullptr || commentPath[0] == '\0') return 1;
    int32_t stamp = -1;
    {
        plat::OpenFile work(plat::fileOpen(commentPath, plat::kOpenRead));
        if (!work.isOpen()) return 1;  // the block has no comments
        if (!readCommentStamp(work.handle(), stamp)) return 0;
    }
    const uint16_t word8 = stampWord(context);
    if (stamp == word8) return 1;
    const std::string name = blockNameOfPath(blockPath);
    if (showMessage(kMsgQuestionYes, msg::kForeignCommentsQuestion, name.c_str()) == kAnswerYes) {
        if (stamp > word8) {
            // The comments are further on than the block: the block takes
            // their stamp, a change to be saved.
            context.image[kStampUnit].code = static_cast<uint16_t>(stamp);
            markBlockModified();
        } else {
            plat::OpenFile work(plat::fileOpen(commentPath, plat::kOpenReadWrite));
            if (!work.isOpen() || !writeFileHeader(work.handle(), &context, session)) return 0;
        }
    } else {
        plat::fileDelete(commentPath);
        plat::fileDelete(withExtension(commentPath, "IND"));
    }
    return 1;
}

uint16_t storeBlockComments(BlockContext& context, SessionRecord& session) {
    if (blockAttributeBits(context, kDataOrLockedSelector) != 0) return 1;
    int32_t segmentCount = 0;
    forEachSegmentFromLast(context, [&](int16_t) {
        ++segmentCount;
        return true;
    });
    if (segmentCount == 0) return 1;

    auto fail = [] {
        showMessage(kMsgLine, msg::kLabelsNotStored);
        return uint16_t{0};
    };
    char path[kPathBufferSize] = {};
    if (!commentFilePath(path, "TMP")) return fail();

    // The stamp of an existing work file; a missing or headless one is new.
    int32_t fileStamp = -1;
    bool newFile = true;
    auto readWorkStamp = [&] {
        fileStamp = -1;
        newFile = true;
        plat::OpenFile work(plat::fileOpen(path, plat::kOpenRead));
        if (!work.isOpen()) return true;
        newFile = plat::fileSize(work.handle()) < kFileHeaderSize;
        return newFile || readCommentStamp(work.handle(), fileStamp);
    };
    if (!readWorkStamp()) return fail();
    // Each segment whose comment number has no entry yet gets a new number
    // below; numbers beyond the highest stamp would be lost, so the block's
    // comments are numbered afresh first when they would run past it.
    auto lastNumber = [&] { return std::max<int32_t>(std::max(fileStamp, 0), stampWord(context)); };
    if (lastNumber() + segmentCount > kMaxCommentStamp) {
        int32_t newNumbers = 0;
        {
            plat::OpenFile work(newFile ? -1 : plat::fileOpen(path, plat::kOpenRead));
            forEachSegmentFromLast(context, [&](int16_t s) {
                uint32_t offset = 0;
                if (!work.isOpen() || !findCommentEntry(work.handle(), context.image[s].operand, offset))
                    ++newNumbers;
                return true;
            });
        }
        if (lastNumber() + newNumbers > kMaxCommentStamp &&
            (!renumberBlockComments(context, session) || !readWorkStamp()))
            return fail();
    }
    const uint16_t word8 = stampWord(context);
    uint16_t stamp = static_cast<uint16_t>(std::max<int32_t>(std::max(fileStamp, 0), word8));

    plat::OpenFile work(plat::fileOpen(path, plat::kOpenReadWrite | plat::kOpenCreate,
                                 plat::kModeReadWrite));
    if (!work.isOpen()) return fail();
    if (newFile) {
        if (!writeFileHeader(work.handle(), &context, session)) return fail();
    } else {
        // An existing file needs its index.
        char indexPath[kPathBufferSize] = {};
        commentFilePath(indexPath, "IND");
        if (!plat::fileExists(indexPath) && !rebuildCommentIndex()) return fail();
    }
    const int64_t size = plat::fileSize(work.handle());
    bool appended = false;
    bool written = true;
    forEachSegmentFromLast(context, [&](int16_t s) {
        char head[kCommentHeadSize];
        head[0] = '@';
        head[6] = ' ';
        labelOfSegment(context, context.image[s].code & 0x1FF, head + 7);
        uint32_t offset = 0;
        if (!newFile && findCommentEntry(work.handle(), context.image[s].operand, offset) &&
            offset + kCommentLabelField <= size) {
            written = plat::fileSeek(work.handle(), offset, 0) == offset &&
                      plat::fileWrite(work.handle(), head + 6, kCommentLabelField) ==
                          kCommentLabelField;
            return written;
        }
        ++stamp;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(stamp));
        std::memcpy(head + 1, digits, kCommentStampDigits);
        written = plat::fileSeek(work.handle(), 0, 2) >= 0 &&
                  plat::fileWrite(work.handle(), head, kCommentHeadSize) == kCommentHeadSize;
        if (written) {
            context.image[s].operand = stamp;
            appended = true;
        }
        return written;
    });
    if (!written) return fail();
    if (stamp != fileStamp && !writeCommentStamp(work.handle(), stamp)) return fail();
    if (!work.close()) return fail();
    if (stamp != word8) {
        context.image[kStampUnit].code = stamp;
        markBlockModified();
    }
    if (appended) rebuildCommentIndex();
    return 1;
}

uint16_t writeCommentFileStamp(const char* commentFile, BlockContext& context,
                               SessionRecord& session) {
    if (blockAttributeBits(context, kDataOrLockedSelector) != 0 || stampWord(context) == 0)
        return 1;
    const std::string path = commentFile != nullptr ? commentFile : "";
    bool written = false;
    if (!path.empty() && plat::fileExists(path)) {
        plat::OpenFile file(openFileRetry(path.c_str(), 0, plat::kOpenReadWrite, plat::kModeReadWrite));
        written = file.isOpen() && writeFileHeader(file.handle(), &context, session) != 0 &&
                  file.close();
    } else if (!path.empty()) {
        char header[kFileHeaderSize];
        formatFileHeader(&context, session, header);
        written = plat::replaceFile(path, std::span<const uint8_t>(
                                              reinterpret_cast<const uint8_t*>(header),
                                              kFileHeaderSize)) == 0;
    }
    if (!written) showMessage(kMsgLine, msg::kFileNotWritten);
    return written ? 1 : 0;
}

uint16_t buildLabelList(BlockContext& context) {
    int count = 0;
    auto finish = [&](uint16_t result) {
        context.labelNames[count][0] = '\0';
        context.labelNumbers[count] = kLabelEndMark;
        return result;
    };
    char path[kPathBufferSize] = {};
    commentFilePath(path, "TMP");
    plat::OpenFile work(path[0] != '\0' ? plat::fileOpen(path, plat::kOpenRead) : -1);
    if (!work.isOpen()) return finish(0);
    forEachSegmentFromLast(context, [&](int16_t s) {
        uint32_t offset = 0;
        if (!findCommentEntry(work.handle(), context.image[s].operand, offset)) return true;
        char label[kLabelCharacters];
        std::memset(label, ' ', sizeof label);
        bool failed = false;
        if (plat::fileSeek(work.handle(), offset + 1, 0) != offset + 1) return true;
        readUpTo(work.handle(), label, sizeof label, failed);
        if (label[0] == ' ') return true;
        int length = kLabelCharacters;
        while (length > 0 && label[length - 1] == ' ') --length;
        char* name = context.labelNames[count];
        std::memset(name, 0, 16);
        for (int c = 0; c < length; ++c)
            name[c] = label[c] == static_cast<char>(kLabelAtSign) ? '@' : label[c];
        context.labelNumbers[count] = context.image[s].code & 0x1FF;
        return ++count < kLabelTableSize;
    });
    return finish(1);
}

int16_t findPrevSegmentStatement(const BlockContext& context) {
    const int32_t start = blockCodeStart(context);
    for (int32_t i = std::min<int32_t>(context.currentStatement, kMaxStatements - 1); i >= start;
         --i) {
        if (rgetlsym(context, static_cast<int16_t>(i)) == iclass::kSegmentOrLabel)
            return static_cast<int16_t>(i);
    }
    return 0;
}

uint16_t indexLookup(int32_t indexHandle, uint16_t key, uint32_t& offset) {
    if (key == 0 || plat::fileSeek(indexHandle, 0, 0) != 0) return 0;
    uint8_t countBytes[2];
    bool failed = false;
    if (readUpTo(indexHandle, countBytes, 2, failed) != 2) return 0;
    size_t remaining = getWord(countBytes);
    constexpr size_t kRecord = 6;
    constexpr size_t kPieceRecords = 256;
    uint8_t piece[kPieceRecords * kRecord];
    while (remaining > 0) {
        const size_t want = std::min(remaining, kPieceRecords);
        // A count larger than the file holds ends the search at its end.
        const size_t records = readUpTo(indexHandle, piece, want * kRecord, failed) / kRecord;
        for (size_t r = 0; r < records; ++r) {
            const uint8_t* p = piece + r * kRecord;
            const uint16_t number = getWord(p);
            if (number == key) {
                offset = static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[3]) << 8 |
                         static_cast<uint32_t>(p[4]) << 16 | static_cast<uint32_t>(p[5]) << 24;
                return 1;
            }
            if (number > key) return 0;
        }
        if (records < want) return 0;
        remaining -= records;
    }
    return 0;
}

uint16_t markTableData(BlockContext& context) {
    const int length = std::min<int>(lengthWord(context), kMaxStatements);
    const Statement* image = context.image;
    for (int i = static_cast<int>(blockCodeStart(context)); i < length;) {
        if ((image[i].code & kCallMask) != kCallCode) {
            ++i;
            continue;
        }
        // The count statement and its N parameter statements lie inside
        // the block.
        if (i + 1 >= length) return 0;
        const int parameters = image[i + 1].operand;
        if (i + 2 + parameters > length) return 0;
        context.statementKinds[i + 1][0] = kKindCountStatement;
        context.statementKinds[i + 1][1] = kTableDataAttribute;
        for (int p = 0; p < parameters; ++p) {
            context.statementKinds[i + 2 + p][0] = kKindParameterStatement;
            context.statementKinds[i + 2 + p][1] = kTableDataAttribute;
        }
        i += 2 + parameters;
    }
    return 1;
}
