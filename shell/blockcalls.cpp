// The parameter lists of block calls and segment files.
//
// A call of a block with parameters occupies 2 + P statements:
//
//   statement   code word                       operand word
//   call        code & 0xFE0D = 0xEC00; bits    the called block's number
//               4-7 the called block's type:
//               2 OB, 3 PB, 4 FB, 5 SB
//   count       the called block's parameter    P, the number of parameters
//               check sum (its header word 4)
//   1 .. P      the actual parameter            its operand
//
// What the editors show of such a list is not stored in the calling block:
// every read takes it from the called block's file into the per-statement
// kind bytes and 5-byte fields:
//
//   statement   kind bytes 0-3                        5-byte field
//   call        byte 0 untouched; the called block's  its name characters 1-4
//               word 6 (low, high), low byte of       (words 10 and 11 as
//               word 7                                stored)
//   count       3; high byte of word 7; its check     name characters 5-8
//               word (word 5, low and high) when the  (words 12 and 13) and a
//               program is fail-safe and the block    zero
//               is approved (flag 0x08), else 0, 0
//   parameter   1, 2 or 3 for the parameter kind 1,   the declaration's four
//               2 or another; the operand kind 21-25  name characters and a
//               for the data type 1, 2, 4, 8, 16      zero
//               (another type leaves the byte)
//
// A list that cannot be resolved gets kind byte 0 = 3 on its count
// statement and kind byte 0 = 1 and the name "????" on each parameter.
// A statement whose kind byte 0 is not 0 belongs to a list and is never
// taken for an instruction, so a count statement whose check sum happens to
// look like a call or a jump stays what it is.
//
// Segment file (<name>.BNW in the program directory), numbers little-endian:
//
//   offset        size   content
//     0             32   program file header, stamp blank
//    32 + 20r        2   code word of record r
//    34 + 20r        2   operand word; 0xFC18 for a jump to a label
//                        (classes 80-85), whose label number has no meaning
//                        outside its block
//    36 + 20r       16   the statement's text
//
// The records are the statements of one segment behind its segment
// statement (from the code start for the block's opening part), up to the
// next segment statement or the end of the block.  A file whose length
// leaves part of a record, that holds a segment statement, or whose call
// lists reach beyond its records or name an unknown block type is damaged.
#include "shell/blockcalls.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/files.h"
#include "shell/blockfile.h"
#include "shell/blockimage.h"
#include "shell/checkwords.h"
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
constexpr int kUnitBytes = 4;
constexpr int kTextSize = 16;
constexpr int kFieldSize = 5;
constexpr int kLengthUnit = 4;  // header word 9, the operand of unit 4

// Block calls with parameters.
constexpr uint16_t kCallMask = 0xFE0D;
constexpr uint16_t kCallCode = 0xEC00;
// Bits in which two calls of the same block may differ (CAL and CALC).
constexpr uint16_t kCallVariantBits = 0x0102;
constexpr uint8_t kKindCount = 3;
constexpr uint8_t kKindUnresolvedParameter = 1;
constexpr const char kUnresolvedName[kFieldSize] = {'?', '?', '?', '?', '\0'};

// Header words of a called block.
constexpr int kFlagsWord = 2;
constexpr int kCheckSumWord = 4;
constexpr int kCheckWord = 5;
constexpr int kStampWord = 6;
constexpr int kNameWord = 10;
constexpr uint8_t kApprovedFlag = 0x08;
constexpr int kDeclarationBytes = 8;

// Segment files.
constexpr int kRecordBytes = 20;
constexpr uint16_t kDetachedJumpOperand = 0xFC18;
constexpr int kLabelEntries = kLabelSlots - 1;  // 100 labels and the end mark
constexpr char kLabelPlaceholder = '?';
constexpr int kLabelPlaceholderLength = 14;

uint16_t lengthWord(const BlockContext& context) { return context.image[kLengthUnit].operand; }

bool isJumpClass(int16_t cls) { return cls >= 80 && cls <= 85; }

bool isCallCode(uint16_t code) { return (code & kCallMask) == kCallCode; }

// A call statement: the call's code word on a statement that is not part
// of a list.
bool isCall(const BlockContext& context, int i) {
    return isCallCode(context.image[i].code) && context.statementKinds[i][0] == 0;
}

// The block type code of a call's type bits 4-7; 0 for an unknown type.
uint16_t calledTypeCode(uint16_t code) {
    switch ((code >> 4) & 0xF) {
        case 2: return kBlockOB >> 8;
        case 3: return kBlockPB >> 8;
        case 4: return kBlockFB >> 8;
        case 5: return kBlockSB >> 8;
        default: return 0;
    }
}

// The length of the list of the call at i, 2 + P; false when its count
// statement or parameters would reach `end`.
bool callListLength(const BlockContext& context, int i, int end, int& length) {
    if (i + 1 >= end) return false;
    length = 2 + context.image[i + 1].operand;
    return i + length <= end;
}

// The file name of a path without directory and extension, cut to its last
// five characters ("OB001" of ".../OB001.BIN").
std::string fiveCharacterName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name.size() > 5 ? name.substr(name.size() - 5) : name;
}

// Reads count bytes (at most 65535) from the current position: true when
// all of them were read.
bool readWhole(int handle, uint8_t* buffer, size_t count) {
    return readLargeBuffer(handle, buffer, static_cast<uint16_t>(count)) == static_cast<int32_t>(count);
}

// What the calls need of a called block: its header words and its
// declarations as they lie in its file.
struct CalledBlock {
    std::vector<uint16_t> header;
    std::array<uint8_t, 8> name{};  // words 10-13 as stored
    std::vector<uint8_t> declarations;
    uint8_t parameters = 0;
};

// Reads the called block's header and declarations from its file; the file
// is closed before anything of the block is changed.  0 after the message
// of the failure, with the file closed.
uint16_t readCalledBlock(const std::string& path, const char* name, uint16_t flags,
                         const BlockContext& context, CalledBlock& called) {
    const int handle = plat::fileOpen(locatedFile(path), plat::kOpenRead);
    if (handle < 0) {
        if (blockFileExpected(name)) showMessage(kMsgLine, msg::kBlockFileNotOpened, name);
        return 0;
    }
    auto closeWith = [handle](uint16_t result) {
        if (!plat::fileClose(handle)) {
            showMessage(kMsgLine, msg::kBlockFileNotClosed);
            return uint16_t{0};
        }
        return result;
    };
    auto damaged = [&] {
        showMessage(kMsgLine, msg::kFileDamaged);
        plat::fileClose(handle);
        return uint16_t{0};
    };

    const size_t headerWords = 2 * static_cast<size_t>(g_headerUnits);
    const size_t headerBytes = kFileHeaderSize + kUnitBytes * static_cast<size_t>(g_headerUnits);
    // The header and the most declarations a block can have (their number
    // is a byte), read at once; what the file does not hold stays zero.
    std::vector<uint8_t> bytes(headerBytes + 255 * static_cast<size_t>(kDeclarationBytes), 0);
    bool failed = false;
    size_t got = 0;
    while (got < bytes.size()) {
        const int n = plat::fileRead(handle, bytes.data() + got, bytes.size() - got);
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const bool whole = got >= headerBytes;
    called.header.resize(headerWords);
    for (size_t w = 0; w < headerWords; ++w)
        called.header[w] = getWord(bytes.data() + kFileHeaderSize + 2 * w);
    if (checkBlockMagic(called.header.data(), headerWords) != 0) {
        showMessage(kMsgLine, msg::kNotABlockFile, name);
        plat::fileClose(handle);
        return 0;
    }
    if (!whole) return damaged();
    std::memcpy(called.name.data(), bytes.data() + kFileHeaderSize + 2 * kNameWord, 8);
    called.parameters = static_cast<uint8_t>(called.header[kFlagsWord] >> 8);
    const int p = called.parameters;

    const int c = context.currentStatement;
    if (flags & kTransferCallParameters) {
        // The count statement and P parameters must fit the block.
        if (p + context.statementCount >= kMaxStatements) return closeWith(0);
    } else {
        // The call's list as it stands must be the one of these
        // declarations: the same check sum and the same number.
        const int limit = std::min<int>(context.statementCount, kMaxStatements);
        if (c + 2 + p > limit || context.image[c + 1].code != called.header[kCheckSumWord] ||
            context.image[c + 1].operand != p)
            return closeWith(0);
    }
    // The declarations belong to the block's image: a file that ends
    // inside them is damaged.
    const size_t declarationBytes = static_cast<size_t>(p) * kDeclarationBytes;
    if (failed || got < headerBytes + declarationBytes) return damaged();
    called.declarations.assign(bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes),
                               bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes + declarationBytes));
    return closeWith(1);
}

// The operand kind of a declaration's data type: 21 X, 22 B, 23 W, 24 Z,
// 25 D; 0 for another type.
uint8_t operandKindOfDataType(uint8_t type) {
    switch (type) {
        case 1: return 21;
        case 2: return 22;
        case 4: return 23;
        case 8: return 24;
        case 16: return 25;
        default: return 0;
    }
}

// Fills the call at c, its count statement and its parameters from the
// called block.
void fillCallList(BlockContext& context, int c, const CalledBlock& called) {
    const uint16_t stamp0 = called.header[kStampWord];
    const uint16_t stamp1 = called.header[kStampWord + 1];
    uint8_t* call = context.statementKinds[c];
    call[1] = static_cast<uint8_t>(stamp0 & 0xFF);
    call[2] = static_cast<uint8_t>(stamp0 >> 8);
    call[3] = static_cast<uint8_t>(stamp1 & 0xFF);
    std::memcpy(context.statementFields[c], called.name.data(), 4);

    const bool approved = g_programKind == kFailSafeProgram &&
                          (called.header[kFlagsWord] & kApprovedFlag) != 0;
    const uint16_t check = approved ? called.header[kCheckWord] : 0;
    uint8_t* count = context.statementKinds[c + 1];
    count[0] = kKindCount;
    count[1] = static_cast<uint8_t>(stamp1 >> 8);
    count[2] = static_cast<uint8_t>(check & 0xFF);
    count[3] = static_cast<uint8_t>(check >> 8);
    std::memcpy(context.statementFields[c + 1], called.name.data() + 4, 4);
    context.statementFields[c + 1][4] = '\0';

    for (int i = 0; i < called.parameters; ++i) {
        const uint8_t* declaration = called.declarations.data() + i * kDeclarationBytes;
        uint8_t* kinds = context.statementKinds[c + 2 + i];
        const uint8_t side = declaration[1];
        kinds[0] = side == 1 || side == 2 ? side : 3;
        if (const uint8_t kind = operandKindOfDataType(declaration[0]); kind != 0) kinds[1] = kind;
        std::memcpy(context.statementFields[c + 2 + i], declaration + 4, 4);
        context.statementFields[c + 2 + i][4] = '\0';
    }
}

// Marks the list of the call at c, of `length` statements, as unresolved.
void markUnresolved(BlockContext& context, int c, int length) {
    context.statementKinds[c + 1][0] = kKindCount;
    for (int p = c + 2; p < c + length; ++p) {
        context.statementKinds[p][0] = kKindUnresolvedParameter;
        std::memcpy(context.statementFields[p], kUnresolvedName, kFieldSize);
    }
}

// Two calls of the same block whose lists stand alike: the one can take
// the other's fields.
bool sameList(const BlockContext& context, int a, int b) {
    const Statement* image = context.image;
    return (image[a].code & ~kCallVariantBits) == (image[b].code & ~kCallVariantBits) &&
           image[a].operand == image[b].operand && image[a + 1].code == image[b + 1].code &&
           image[a + 1].operand == image[b + 1].operand;
}

uint16_t damagedBlock() {
    showMessage(kMsgLine, msg::kFileDamaged);
    return 0;
}

// A record of a segment file.
struct SegmentRecord {
    uint16_t code = 0;
    uint16_t operand = 0;
    const uint8_t* text = nullptr;
    bool listMember = false;  // a count or parameter statement of a call
};

// Takes the records apart and checks them: false for a damaged file.
// `jumps` counts the records that need a label.
bool parseSegmentRecords(const std::vector<uint8_t>& bytes, std::vector<SegmentRecord>& records,
                         int& jumps) {
    const size_t k = bytes.size() / kRecordBytes;
    records.resize(k);
    for (size_t r = 0; r < k; ++r) {
        const uint8_t* p = bytes.data() + r * kRecordBytes;
        records[r].code = getWord(p);
        records[r].operand = getWord(p + 2);
        records[r].text = p + 4;
    }
    jumps = 0;
    for (size_t r = 0; r < k; ++r) {
        if (records[r].listMember) continue;
        const uint16_t code = records[r].code;
        if (isCallCode(code)) {
            if (calledTypeCode(code) == 0 || r + 1 >= k) return false;
            const size_t length = 2 + static_cast<size_t>(records[r + 1].operand);
            if (r + length > k) return false;
            for (size_t m = r + 1; m < r + length; ++m) records[m].listMember = true;
            continue;
        }
        const int16_t cls = classifyInstruction(code);
        if (cls == iclass::kSegmentOrLabel) return false;
        if (isJumpClass(cls)) ++jumps;
    }
    return true;
}

// The index of the label table's end mark: the first free entry; 100 when
// all 100 entries are taken.
int freeLabelEntry(const BlockContext& context) {
    for (int i = 0; i < kLabelEntries; ++i)
        if (context.labelNumbers[i] == kLabelEndMark) return i;
    return kLabelEntries;
}

}  // namespace

uint16_t blockFileExpected(const char* blockName) {
    if (blockName == nullptr) return 1;
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(blockName, type, number);
    return type == (kBlockSB >> 8) && number >= 256 ? 0 : 1;
}

uint16_t insertStatementSlot(BlockContext& context, int16_t index) {
    const int count = context.statementCount;
    if (count >= kMaxStatements || count < 0 || index < 0 || index > count) return 0;
    const auto moved = static_cast<size_t>(count - index);
    std::memmove(context.image + index + 1, context.image + index, moved * sizeof(Statement));
    std::memmove(context.statementTexts[index + 1], context.statementTexts[index], moved * kTextSize);
    std::memmove(context.statementKinds[index + 1], context.statementKinds[index], moved * 4);
    std::memmove(context.statementFields[index + 1], context.statementFields[index],
                 moved * kFieldSize);
    context.image[index] = Statement{};
    std::memset(context.statementTexts[index], 0, kTextSize);
    // All four kind bytes: the ones behind byte 1 would otherwise repeat
    // those of the statement that moved up.
    std::memset(context.statementKinds[index], 0, 4);
    std::memset(context.statementFields[index], 0, kFieldSize);
    context.statementCount = static_cast<int16_t>(count + 1);
    context.image[kLengthUnit].operand = static_cast<uint16_t>(lengthWord(context) + 1);
    return 1;
}

uint16_t readCalledBlockParameters(uint16_t flags, const char* calledBlock, BlockContext& context,
                                   SessionRecord& session) {
    const char* shown = calledBlock != nullptr ? calledBlock : "";
    if ((flags & kTransferQuiet) == 0) showMessage(kMsgStandingPrompt, msg::kReadingBlock, shown);
    const int c = context.currentStatement;
    if (c + 1 >= kMaxStatements) {
        showMessage(kMsgLine, msg::kAllocationTableFull);
        return 0;
    }
    if (c < blockCodeStart(context) || c >= context.statementCount) return 0;

    // The file is named by the block the name stands for, never by the
    // text as it was given: "FB10" is FB010.BIN, and a name that is no
    // OB, PB, FB or SB of at most three digits names no file.
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(shown, type, number);
    const bool blockName = (type == kBlockOB >> 8 || type == kBlockPB >> 8 ||
                            type == kBlockFB >> 8 || type == kBlockSB >> 8) &&
                           number < 1000;
    char name[6] = {};
    makeBlockName(type, number, name);
    char path[kPathBufferSize] = {};
    if (!blockName || !blockFilePath(session, path, name)) {
        if (blockFileExpected(shown)) showMessage(kMsgLine, msg::kBlockFileNotOpened, shown);
        return 0;
    }
    CalledBlock called;
    if (!readCalledBlock(path, name, flags, context, called)) return 0;

    if (flags & kTransferCallParameters) {
        insertStatementSlot(context, static_cast<int16_t>(c + 1));
        context.image[c + 1].code = called.header[kCheckSumWord];
        context.image[c + 1].operand = called.parameters;
        for (int i = 0; i < called.parameters; ++i)
            insertStatementSlot(context, static_cast<int16_t>(c + 2 + i));
    }
    fillCallList(context, c, called);
    return 1;
}

uint16_t resolveBlockCalls(uint16_t flags, BlockContext& context, SessionRecord& session) {
    const int codeStart = static_cast<int>(blockCodeStart(context));
    int position = codeStart;
    if (flags & 0x001) {
        position = std::max<int>(context.workStatement, codeStart);
    } else {
        std::memset(context.statementFields, 0, static_cast<size_t>(kMaxStatements) * kFieldSize);
        std::memset(context.statementKinds, 0, static_cast<size_t>(kMaxStatements) * 4);
    }
    const int end = std::min<int>(lengthWord(context), kMaxStatements);

    for (;;) {
        // The next call whose list is not filled yet.
        int reference = -1;
        int length = 0;
        for (int i = position; i < end;) {
            if (!isCall(context, i)) {
                ++i;
                continue;
            }
            if (!callListLength(context, i, end, length)) return damagedBlock();
            if (context.statementKinds[i + 1][0] == 0) {
                reference = i;
                break;
            }
            i += length;
        }
        if (reference < 0) return 1;

        const uint16_t typeCode = calledTypeCode(context.image[reference].code);
        if (typeCode == 0) return 0;
        char name[6] = {};
        makeBlockName(typeCode, context.image[reference].operand, name);
        const int16_t current = context.currentStatement;
        context.currentStatement = static_cast<int16_t>(reference);
        const uint16_t resolved = readCalledBlockParameters(
            static_cast<uint16_t>(flags & ~kTransferCallParameters), name, context, session);
        context.currentStatement = current;
        if (!resolved) markUnresolved(context, reference, length);

        // Every later call of the same block with the same list takes the
        // fields of this one; the first other call is where the next pass
        // begins.
        int resume = -1;
        for (int j = reference + length; j < end;) {
            if (!isCall(context, j)) {
                ++j;
                continue;
            }
            int other = 0;
            if (!callListLength(context, j, end, other)) return damagedBlock();
            if (sameList(context, reference, j)) {
                for (int k = 0; k < length; ++k) {
                    std::memcpy(context.statementFields[j + k], context.statementFields[reference + k],
                                kFieldSize);
                    std::memcpy(context.statementKinds[j + k], context.statementKinds[reference + k], 4);
                }
            } else if (resume < 0) {
                resume = reference + length;
            }
            j += other;
        }
        if (resume < 0) return 1;
        position = resume;
    }
}

uint16_t putblock(const char* path, BlockContext& context, SessionRecord& session) {
    const std::string given = path != nullptr ? path : "";
    const std::string target = given.empty() ? given : locatedFile(given);
    if (target.empty() || !makeReplaceable(target.c_str(), 1)) {
        showMessage(kMsgLine, msg::kBlockFileNotOpened, fiveCharacterName(given).c_str());
        return 0;
    }
    char header[kFileHeaderSize];
    formatFileHeader(nullptr, session, header);
    std::vector<uint8_t> content(header, header + kFileHeaderSize);

    // The segment's statements: behind its segment statement, or from the
    // code start in the opening part of the block, which has none.
    const int codeStart = static_cast<int>(blockCodeStart(context));
    const int end = std::min<int>(context.statementCount, kMaxStatements);
    int s = std::max<int>(context.workStatement, codeStart);
    if (s < end && rgetlsym(context, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel) ++s;
    for (; s < end; ++s) {
        const int16_t cls = rgetlsym(context, static_cast<int16_t>(s));
        if (cls == iclass::kSegmentOrLabel) break;
        appendWord(content, context.image[s].code);
        appendWord(content, isJumpClass(cls) ? kDetachedJumpOperand : context.image[s].operand);
        const auto* text = reinterpret_cast<const uint8_t*>(context.statementTexts[s]);
        content.insert(content.end(), text, text + kTextSize);
    }
    if (plat::replaceFile(target, content) != 0) {
        showMessage(kMsgLine, msg::kFileNotWritten);
        return 0;
    }
    return 1;
}

uint16_t readSegmentFile(const char* path, BlockContext& context, SessionRecord& session) {
    if (path == nullptr || path[0] == '\0') return 0;
    std::vector<uint8_t> bytes;
    {
        const int handle = plat::fileOpen(locatedFile(path), plat::kOpenRead);
        if (handle < 0) return 0;
        const int64_t size = plat::fileSize(handle);
        uint8_t header[kFileHeaderSize];
        if (size < kFileHeaderSize || !readWhole(handle, header, sizeof header)) {
            plat::fileClose(handle);
            return 0;
        }
        // Behind the header whole records only; the records are read at
        // once, so that nothing is inserted from a file that ends early.
        const int64_t recordBytes = size - kFileHeaderSize;
        if (recordBytes % kRecordBytes != 0 ||
            recordBytes > static_cast<int64_t>(kMaxStatements) * kRecordBytes) {
            plat::fileClose(handle);
            if (recordBytes % kRecordBytes != 0) return damagedBlock();
            showMessage(kMsgLine, msg::kInsertionNotPossible);
            return 0;
        }
        bytes.resize(static_cast<size_t>(recordBytes));
        const bool whole = readWhole(handle, bytes.data(), bytes.size());
        plat::fileClose(handle);
        if (!whole) return damagedBlock();
    }

    trimStatementCount(context);
    const int k = static_cast<int>(bytes.size() / kRecordBytes);
    if (k + context.statementCount >= kMaxStatements) {
        showMessage(kMsgLine, msg::kInsertionNotPossible);
        return 0;
    }
    std::vector<SegmentRecord> records;
    int jumps = 0;
    if (!parseSegmentRecords(bytes, records, jumps)) return damagedBlock();

    // Every jump gets a label of its own: all of them are counted before
    // anything is inserted, after the unused unresolved labels are removed
    // when they do not all fit.
    int label = freeLabelEntry(context);
    if (label + jumps > kLabelEntries) {
        runSegmentLabelOperation(4, context, session, 0);
        label = freeLabelEntry(context);
        if (label + jumps > kLabelEntries) {
            showMessage(kMsgLine, msg::kNoFreeLabel);
            return 0;
        }
    }

    const int c = context.currentStatement;
    if (c < blockCodeStart(context) || c > context.statementCount) {
        showMessage(kMsgLine, msg::kInternalError, "blockcalls: readSegmentFile");
        return 0;
    }
    for (int r = 0; r < k; ++r) {
        const int s = c + r;
        insertStatementSlot(context, static_cast<int16_t>(s));
        context.image[s].code = records[r].code;
        context.image[s].operand = records[r].operand;
        if (!records[r].listMember && isJumpClass(classifyInstruction(records[r].code))) {
            // An unresolved label of its own: -(entry + 1), named by
            // question marks, with the end mark behind it.
            const auto number = static_cast<uint16_t>(-(label + 1));
            std::memset(context.labelNames[label], 0, 16);
            std::memset(context.labelNames[label], kLabelPlaceholder, kLabelPlaceholderLength);
            context.labelNumbers[label] = number;
            context.image[s].operand = number;
            ++label;
            std::memset(context.labelNames[label], 0, 16);
            context.labelNumbers[label] = kLabelEndMark;
        }
        std::memcpy(context.statementTexts[s], records[r].text, kTextSize);
    }

    // The lists of the inserted calls are filled from the segment start up
    // to the next segment statement behind the inserted ones.
    const int count = context.statementCount;
    int next = c + k;
    while (next < count && rgetlsym(context, static_cast<int16_t>(next)) != iclass::kSegmentOrLabel)
        ++next;
    context.image[kLengthUnit].operand = static_cast<uint16_t>(next);
    resolveBlockCalls(3, context, session);
    context.image[kLengthUnit].operand = static_cast<uint16_t>(count);
    context.currentStatement = static_cast<int16_t>(c);
    return 1;
}
