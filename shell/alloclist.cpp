// The allocation list file, its long-text work file and the template file.
//
// Allocation list (<project>.ZWL in the project directory), 16-bit words
// low byte first; n entries, at most 4093:
//
//   offset      size  content
//   0             32  ProgramFileHeader, stamp blank
//   32            28  list header, 14 words:
//                       0 0x5A5A   1 0xA5A5
//                       2 flags: 0x86 fail-safe, 0x44 standard (0 in a
//                         standard list counts as 0x44)
//                       3 0x12 fail-safe (0x10 | kind 2), 0x03 standard
//                       6-7 BlockTimeStamp of the last save after a change
//                       10-13 check values (fail-safe only, below)
//                       others 0 after a change, kept as read otherwise
//   60             6  three counts: 21, n, long-text count; a fail-safe
//                     list writes each 4 higher (25, n + 4, count + 4)
//   66            42  section table: 20 section starts and n
//   108           2n  operand words
//   108 + 2n      2n  long-text record of each entry, 0xFFFF none
//   108 + 4n     16n  tags, 16 bytes each
//   108 + 20n   rest  the long texts: the whole of LT.TMP, 41-byte records
//
// Check values, fold(x) = (x + (x >> 8)) & 0xFF, all sums 16-bit:
//   s1 = the 21 section-table words + 21 + n + long-text count
//   s2, s3 = the n operand words, the n long-text record words
//   s4 = the 8n tag words; L = the long-text bytes as words (an odd
//   length completed with a zero byte); s5 = list header words 0-9
//   word 10 = fold(s1) | fold(s2) << 8    word 11 = fold(s3) | fold(s4) << 8
//   word 12 = fold(L) | fold(s5) << 8     word 13 = s1 + s2 + s3 + s4 + L + s5
//
// A list is read whole and checked before anything of it goes into the
// table: every count and section start lies inside the table, every record
// number below the long-text count, and the file holds all n entries.  It
// is written whole through plat::replaceFile, its final header included.
//
// Template file JEZKX.TXT (program directory): a ProgramFileHeader, then
// sections, each a 16-byte record and its data:
//
//   record offset  size  content
//   0                12  not used
//   12                2  kind: 0 allocation list, 2 page header, 3 page footer
//   14                2  data length; 0 closes the file being made
//
// The data of a list section is a list without its ProgramFileHeader.  The
// data of a page template is read in pieces of at most 256 bytes, each a
// run-length code of 16-bit cells decoded on its own (decodeTemplatePiece
// below); the cells follow the file's ProgramFileHeader as its words: the
// width, the height and the 8 x 132 cells of the template.
#include "shell/alloclist.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

constexpr int kListHeaderWords = 14;
constexpr int kListHeaderBytes = 2 * kListHeaderWords;
constexpr int kCountBytes = 6;
constexpr int kSectionBytes = 2 * kSectionWordsUsed;
constexpr int kEntriesOffset = kFileHeaderSize + kListHeaderBytes + kCountBytes + kSectionBytes;
constexpr int kBytesPerEntry = 2 + 2 + 16;
constexpr uint16_t kSectionCount = 21;
constexpr uint16_t kFailSafeCountRaise = 4;
constexpr uint16_t kFailSafeFlags = 0x86;
constexpr uint16_t kStandardFlags = 0x44;
constexpr uint16_t kFailSafeKindWord = 0x10 | kFailSafe;
constexpr uint16_t kStandardKindWord = kStandard;
constexpr uint16_t kFailSafeKindBit = 0x10;
constexpr int kFirstCheckWord = 10;
constexpr int kCopyPiece = 4096;

constexpr const char* kLongTextFile = "LT.TMP";
constexpr const char* kTemplateFile = "JEZKX.TXT";
constexpr int kSectionRecordSize = 16;
constexpr int kTemplatePiece = 256;
// Cells a page template may give: its file size counted in cells.
constexpr std::size_t kTemplateCellBudget = 1074;

bool failSafe() { return g_programKind == kFailSafe; }

// The word sum of a run of bytes that comes in pieces of any length: the
// bytes pair up across the pieces, and an odd last byte is completed with
// a zero byte.
class WordSummer {
public:
    void add(const uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (pending_ < 0) {
                pending_ = bytes[i];
            } else {
                sum_ = static_cast<uint16_t>(sum_ + (pending_ | bytes[i] << 8));
                pending_ = -1;
            }
        }
    }
    uint16_t total() const { return static_cast<uint16_t>(sum_ + (pending_ < 0 ? 0 : pending_)); }

private:
    uint16_t sum_ = 0;
    int pending_ = -1;
};

// Reads the source from its position to its end in pieces, adds each
// piece to the word sum and hands it to `take`: false when a read fails or
// `take` refuses a piece.
template <typename Take>
bool sumToEnd(int source, WordSummer& sum, Take take) {
    uint8_t piece[kCopyPiece];
    for (;;) {
        const int n = plat::fileRead(source, piece, sizeof piece);
        if (n < 0) return false;
        if (n == 0) return true;
        sum.add(piece, static_cast<std::size_t>(n));
        if (!take(piece, n)) return false;
    }
}

// Copies the source from its position to its end onto the end of the
// destination handle, adding the bytes to the word sum: false when a read
// or write fails or comes up short.
bool copyToEnd(int source, int destination, WordSummer& sum) {
    return sumToEnd(source, sum, [destination](const uint8_t* piece, int n) {
        return plat::fileWrite(destination, piece, static_cast<std::size_t>(n)) == n;
    });
}

// Appends the whole long-text file to the content, adding it to the word
// sum.
bool appendLongTexts(int longTexts, std::vector<uint8_t>& content, WordSummer& sum) {
    return sumToEnd(longTexts, sum, [&content](const uint8_t* piece, int n) {
        content.insert(content.end(), piece, piece + n);
        return true;
    });
}

void closeLongTextFile(BlockContext& context) {
    if (context.longTextFile >= 0) plat::fileClose(static_cast<int>(context.longTextFile));
    context.longTextFile = -1;
}

uint8_t fold(uint16_t x) { return static_cast<uint8_t>((x + (x >> 8)) & 0xFF); }

// Words 10-13 of the list header for the table in the context.
std::array<uint16_t, 4> checkValues(const BlockContext& context, uint16_t longTextSum) {
    const uint16_t n = std::min<uint16_t>(context.sectionTable[kSectionWordsUsed - 1],
                                          kMaxAllocationEntries);
    uint16_t s1 = 0;
    for (int i = 0; i < kSectionWordsUsed; ++i) s1 = static_cast<uint16_t>(s1 + context.sectionTable[i]);
    s1 = static_cast<uint16_t>(s1 + kSectionCount + n + context.longTextCount);
    uint16_t s2 = 0;
    uint16_t s3 = 0;
    for (uint16_t i = 0; i < n; ++i) {
        s2 = static_cast<uint16_t>(s2 + context.operandWords[i]);
        s3 = static_cast<uint16_t>(s3 + static_cast<uint16_t>(context.longTextIndex[i]));
    }
    const uint16_t s4 = wordSum(reinterpret_cast<const uint8_t*>(context.workArea), 8u * n);
    uint16_t s5 = 0;
    for (int i = 0; i < kFirstCheckWord; ++i)
        s5 = static_cast<uint16_t>(s5 + context.allocationListHeader[i]);
    const uint16_t all = static_cast<uint16_t>(s1 + s2 + s3 + s4 + longTextSum + s5);
    return {static_cast<uint16_t>(fold(s1) | fold(s2) << 8),
            static_cast<uint16_t>(fold(s3) | fold(s4) << 8),
            static_cast<uint16_t>(fold(longTextSum) | fold(s5) << 8), all};
}

// What a list file gave, checked, before it goes into the table.
struct ListImage {
    uint16_t header[kListHeaderWords] = {};
    uint16_t longTextCount = 0;
    uint16_t sections[kSectionWordsUsed] = {};
    std::vector<uint8_t> entries;  // operand words, record words, tags
};

enum class ListRead { Read, Damaged, OtherKind };

// Reads the list header, the counts, the section table and the entries
// from the file (positioned behind its ProgramFileHeader) and checks them.
ListRead readListImage(int file, ListImage& list) {
    uint8_t head[kListHeaderBytes + kCountBytes];
    if (!plat::readExactly(file, head, sizeof head)) return ListRead::Damaged;
    for (int i = 0; i < kListHeaderWords; ++i) list.header[i] = getWord(head + 2 * i);
    uint16_t counts[3];
    for (int i = 0; i < 3; ++i) counts[i] = getWord(head + kListHeaderBytes + 2 * i);
    if (failSafe() && counts[0] == kSectionCount + kFailSafeCountRaise &&
        list.header[2] == kFailSafeFlags && (list.header[3] & kFailSafeKindBit) != 0) {
        for (uint16_t& count : counts) count = static_cast<uint16_t>(count - kFailSafeCountRaise);
    }
    const uint16_t flags = !failSafe() && list.header[2] == 0 ? kStandardFlags : list.header[2];
    if (flags != (failSafe() ? kFailSafeFlags : kStandardFlags) || counts[0] != kSectionCount)
        return ListRead::OtherKind;
    list.longTextCount = counts[2];

    uint8_t sections[kSectionBytes];
    if (!plat::readExactly(file, sections, sizeof sections)) return ListRead::Damaged;
    for (int i = 0; i < kSectionWordsUsed; ++i) list.sections[i] = getWord(sections + 2 * i);
    const uint16_t n = list.sections[kSectionWordsUsed - 1];
    if (n > kMaxAllocationEntries || list.longTextCount > kMaxAllocationEntries)
        return ListRead::Damaged;
    for (int i = 0; i + 1 < kSectionWordsUsed; ++i)
        if (list.sections[i] > list.sections[i + 1]) return ListRead::Damaged;

    list.entries.resize(static_cast<std::size_t>(n) * kBytesPerEntry);
    if (n > 0 && !plat::readExactly(file, list.entries.data(), list.entries.size()))
        return ListRead::Damaged;
    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t record = getWord(list.entries.data() + 2 * n + 2 * i);
        if (record != kNoLongText && record >= list.longTextCount) return ListRead::Damaged;
    }
    return ListRead::Read;
}

// Puts a checked list into the table of the context.
void storeListImage(const ListImage& list, BlockContext& context) {
    const uint16_t n = list.sections[kSectionWordsUsed - 1];
    const uint8_t* bytes = list.entries.data();
    for (uint16_t i = 0; i < n; ++i) {
        context.operandWords[i] = getWord(bytes + 2 * i);
        context.longTextIndex[i] = static_cast<int16_t>(getWord(bytes + 2 * n + 2 * i));
    }
    if (n > 0) std::memcpy(context.workArea, bytes + 4 * n, 16u * n);
    std::copy(std::begin(list.sections), std::end(list.sections), context.sectionTable);
    context.longTextCount = list.longTextCount;
    markAllocListChanged();
}

// --- the template file ---

constexpr uint8_t kEndOfPiece = 0;
constexpr uint8_t kLongCount = 0xFE;
constexpr uint8_t kLiteral = 0;
constexpr uint8_t kLiteralToo = 1;
constexpr uint8_t kEmptyRun = 8;
constexpr uint8_t kRuleRun = 9;
constexpr uint8_t kFirstField = 16;
constexpr uint8_t kLastField = 22;
constexpr uint16_t kEmptyCell = 0xB1;
constexpr uint16_t kRuleCell = 0xC4;
constexpr uint16_t kFieldCellBase = 984;  // field code k gives the cell k + 984 (1000-1006)

// One piece of a page template's run-length code, into cells (at most as
// many as the cells hold in all).  An item is a count byte m and a code
// byte k (a count byte 0xFE is followed by a 16-bit count, low byte
// first, before the code byte); k 0 or 1: m literal bytes follow, one cell
// each; 8: m empty cells 0xB1; 9: m rule cells 0xC4; 16-22: m field cells
// k + 984; any other k gives no cells.  A zero byte where an item would
// begin ends the piece.  An item cut by the end of the piece gives the
// cells it has; nothing is read beyond the piece.
void decodeTemplatePiece(std::span<const uint8_t> piece, std::vector<uint16_t>& cells) {
    const auto emit = [&](uint16_t value, std::size_t count) {
        count = std::min(count, kTemplateCellBudget - std::min(cells.size(), kTemplateCellBudget));
        cells.insert(cells.end(), count, value);
    };
    std::size_t at = 0;
    while (at < piece.size() && piece[at] != kEndOfPiece) {
        std::size_t count = piece[at++];
        if (count == kLongCount) {
            if (piece.size() - at < 2) return;
            count = getWord(piece.data() + at);
            at += 2;
        }
        if (at >= piece.size()) return;
        const uint8_t code = piece[at++];
        if (code == kLiteral || code == kLiteralToo) {
            const std::size_t available = std::min(count, piece.size() - at);
            for (std::size_t i = 0; i < available; ++i) emit(piece[at + i], 1);
            at += available;
        } else if (code == kEmptyRun) {
            emit(kEmptyCell, count);
        } else if (code == kRuleRun) {
            emit(kRuleCell, count);
        } else if (code >= kFirstField && code <= kLastField) {
            emit(static_cast<uint16_t>(code + kFieldCellBase), count);
        }
    }
}

// In a standard program the list of the template becomes a standard list:
// a fail-safe list's raised counts are lowered, and the flags and the
// program kind of its header are those of a standard list.  Only the
// bytes the piece holds are touched.
void makeStandardList(std::span<uint8_t> piece) {
    constexpr std::size_t kFlagByte = 4;
    constexpr std::size_t kKindByte = 6;
    constexpr std::size_t kCounts = kListHeaderBytes;
    if (piece.size() >= kCounts + kCountBytes && getWord(piece.data() + kCounts) == kSectionCount + kFailSafeCountRaise &&
        piece[kFlagByte] == kFailSafeFlags && (piece[kKindByte] & kFailSafeKindBit) != 0) {
        for (std::size_t i = 0; i < 3; ++i) {
            uint8_t* count = piece.data() + kCounts + 2 * i;
            putWord(count, static_cast<uint16_t>(getWord(count) - kFailSafeCountRaise));
        }
    }
    if (piece.size() > kFlagByte) piece[kFlagByte] = kStandardFlags;
    if (piece.size() > kKindByte) piece[kKindByte] = kStandardKindWord;
}

uint16_t modeBitOfSection(uint16_t kind) {
    switch (kind) {
        case 0: return kJezkxAllocationList;
        case 2: return kJezkxPageHeader;
        case 3: return kJezkxPageFooter;
        default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading and saving the list
// ---------------------------------------------------------------------------

namespace {

// The list file that exists but did not load, by its name on the disk;
// empty when none.  The table in memory is then not that list (it is
// empty, or holds what a damaged list gave), so the first save over the
// file asks before it replaces the user's list.
std::string g_unloadedList;

uint16_t readAllocationList(const char* path, BlockContext& context, SessionRecord& session) {
    // The tags go into the work area: the comments there are saved first,
    // before anything is read or written.
    if (!swapToAllocationList(context)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return 0;
    }

    closeLongTextFile(context);
    char longTextPath[kPathBufferSize] = {};
    if (programFilePath(longTextPath, kLongTextFile))
        context.longTextFile = plat::fileOpen(
            longTextPath, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate,
            plat::kModeReadWrite);
    if (context.longTextFile < 0) {
        context.longTextFile = -1;
        context.longTextCount = 0;
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return 0;
    }

    std::string listPath;
    if (!plat::locateFile(path, listPath)) {
        readJezkxFile(kJezkxAllocationList, session);
        plat::locateFile(path, listPath);
    }
    plat::OpenFile file(plat::fileOpen(listPath, plat::kOpenRead));
    if (file.handle() < 0) {
        showMessage(kMsgLine, msg::kAllocationListCannotBeOpened);
        return 0;
    }
    char fileHeader[kFileHeaderSize + 1];
    if (!readFileHeader(file.handle(), fileHeader)) {
        showMessage(kMsgLine, msg::kAllocationListDamaged);
        return 0;
    }
    clearAllocationTable(context);
    markAllocListChanged();

    ListImage list;
    const ListRead read = readListImage(file.handle(), list);
    std::copy(std::begin(list.header), std::end(list.header), context.allocationListHeader);
    if (read == ListRead::OtherKind) {
        showMessage(kMsgLine, msg::kNotAllocationListOfKind);
        return 2;
    }
    if (read == ListRead::Damaged) {
        showMessage(kMsgLine, msg::kAllocationListDamaged);
        return 0;
    }

    // The long texts: the rest of the file, into LT.TMP.
    WordSummer longTextSum;
    if (list.sections[kSectionWordsUsed - 1] > 0 &&
        !copyToEnd(file.handle(), static_cast<int>(context.longTextFile), longTextSum)) {
        closeLongTextFile(context);
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    storeListImage(list, context);
    clearAllocationTableModified();

    if (failSafe() && verifyAllocationList(context, longTextSum.total()) != 0)
        showMessage(kMsgLine, msg::kAllocationListDamaged);
    // Tags have at most 15 characters.
    for (uint16_t i = 0; i < context.sectionTable[kSectionWordsUsed - 1]; ++i)
        context.workArea[i][15] = '\0';
    return 1;
}

}  // namespace

uint16_t loadAllocationList(const char* path, BlockContext& context, SessionRecord& session) {
    if (path == nullptr) return 0;
    const uint16_t result = readAllocationList(path, context, session);
    std::string found;
    const bool exists = plat::locateFile(path, found);
    if (result == 1) {
        if (found == g_unloadedList) g_unloadedList.clear();
    } else if (exists) {
        g_unloadedList = found;
    }
    return result;
}

uint16_t saveAllocationList(const char* path, BlockContext& context, SessionRecord& session) {
    if (path == nullptr) return 0;
    // The list is saved under its name on the disk.
    const std::string target = locatedFile(path);
    if (!g_unloadedList.empty() && target == g_unloadedList) {
        const std::string name = target.substr(target.find_last_of('/') + 1);
        if (showMessage(kMsgQuestionNoEsc, msg::kReplaceUnloadedListQuestion, name.c_str()) !=
            kAnswerYes)
            return 0;  // the file stays, the table stays marked changed
        g_unloadedList.clear();
    }
    if (failSafe() && getLinkedProgramState() == 1) setLinkedProgramState(0);
    if (!swapToAllocationList(context)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return 0;
    }
    const uint16_t n = context.sectionTable[kSectionWordsUsed - 1];
    if (n > kMaxAllocationEntries) {
        showMessage(kMsgLine, msg::kAllocationTableCannotBeStored);
        return 0;
    }

    // A write-protected list only after the user agreed to make it
    // writable.
    if (!makeReplaceable(target.c_str(), 0)) {
        if (showMessage(kMsgQuestionYes, msg::kReloadAllocationListQuestion) == kAnswerYes)
            loadAllocationList(path, context, session);
        return 0;
    }

    uint16_t* header = context.allocationListHeader;
    if (isAllocationTableModified()) {
        std::fill(header, header + kListHeaderWords, 0);
        getBlockTimeStamp(header + 6);
    }
    header[0] = 0x5A5A;
    header[1] = 0xA5A5;
    header[2] = failSafe() ? kFailSafeFlags : kStandardFlags;
    header[3] = failSafe() ? kFailSafeKindWord : kStandardKindWord;

    std::vector<uint8_t> content;
    content.reserve(kEntriesOffset + static_cast<std::size_t>(n) * kBytesPerEntry);
    const auto fileHeader = fileHeaderBytes(session);
    content.assign(fileHeader.begin(), fileHeader.end());
    content.resize(content.size() + kListHeaderBytes);  // filled in last
    const uint16_t raise = failSafe() ? kFailSafeCountRaise : 0;
    appendWord(content, static_cast<uint16_t>(kSectionCount + raise));
    appendWord(content, static_cast<uint16_t>(n + raise));
    appendWord(content, static_cast<uint16_t>(context.longTextCount + raise));
    for (int i = 0; i < kSectionWordsUsed; ++i) appendWord(content, context.sectionTable[i]);
    for (uint16_t i = 0; i < n; ++i) appendWord(content, context.operandWords[i]);
    for (uint16_t i = 0; i < n; ++i) appendWord(content, static_cast<uint16_t>(context.longTextIndex[i]));
    const auto* tags = reinterpret_cast<const uint8_t*>(context.workArea);
    content.insert(content.end(), tags, tags + 16u * n);

    WordSummer longTextSum;
    if (context.longTextFile >= 0) {
        if (plat::fileSeek(static_cast<int>(context.longTextFile), 0, 0) != 0) return 0;
        if (!appendLongTexts(static_cast<int>(context.longTextFile), content, longTextSum)) {
            closeLongTextFile(context);
            showMessage(kMsgLine, msg::kNoMemory);
            return 0;
        }
    }
    if (failSafe()) computeAllocationListChecks(context, longTextSum.total());
    for (int i = 0; i < kListHeaderWords; ++i) putWord(content.data() + kFileHeaderSize + 2 * i, header[i]);

    if (plat::replaceFile(target, content) != 0) {
        showMessage(kMsgLine, msg::kAllocationTableCannotBeStored);
        return 0;
    }
    clearAllocationTableModified();
    return 1;
}

uint16_t verifyAllocationList(const BlockContext& context, uint16_t longTextSum) {
    const std::array<uint16_t, 4> expected = checkValues(context, longTextSum);
    const uint16_t* stored = context.allocationListHeader + kFirstCheckWord;
    uint16_t differs = 0;
    const auto compare = [&](int w, bool high, uint16_t bit) {
        const int shift = high ? 8 : 0;
        if (((stored[w] >> shift) & 0xFF) != ((expected[w] >> shift) & 0xFF)) differs |= bit;
    };
    compare(0, false, 0x02);
    compare(0, true, 0x04);
    compare(1, false, 0x08);
    compare(1, true, 0x10);
    compare(2, false, 0x20);
    compare(2, true, 0x01);
    if (stored[3] != expected[3]) differs |= 0x40;
    return differs;
}

void computeAllocationListChecks(BlockContext& context, uint16_t longTextSum) {
    const std::array<uint16_t, 4> values = checkValues(context, longTextSum);
    std::copy(values.begin(), values.end(), context.allocationListHeader + kFirstCheckWord);
}

// ---------------------------------------------------------------------------
// The template file
// ---------------------------------------------------------------------------

uint16_t openProjectNamedOutput(uint16_t modeBit, ProjectNamedOutput& output,
                                const SessionRecord& session) {
    const char* extension = modeBit == kJezkxAllocationList ? "ZWL"
                            : modeBit == kJezkxPageHeader   ? "KPF"
                            : modeBit == kJezkxPageFooter   ? "FUS"
                                                            : nullptr;
    output = ProjectNamedOutput{};
    char path[kPathBufferSize] = {};
    if (extension == nullptr || projectNamedFilePath(session, path, extension) == kNoProjectName)
        return 0;
    // The path names an existing file of the project's name in any case.
    // As an open for writing would fail on it, a write-protected file is
    // not replaced.
    output.path = path;
    if (isWriteProtected(output.path.c_str())) return 0;
    const auto header = fileHeaderBytes(session);
    output.content.assign(header.begin(), header.end());
    output.open = true;
    return 1;
}

uint16_t closeProjectNamedOutput(ProjectNamedOutput& output) {
    if (!output.open) return 1;
    output.open = false;
    return plat::replaceFile(output.path, output.content) == 0 ? 1 : 0;
}

uint16_t readJezkxFile(uint16_t mode, const SessionRecord& session) {
    mode &= kJezkxAllocationList | kJezkxPageHeader | kJezkxPageFooter;
    char path[kPathBufferSize] = {};
    if (!programFilePath(path, kTemplateFile)) return 0;
    plat::OpenFile file(plat::fileOpen(locatedFile(path), plat::kOpenRead));
    char fileHeader[kFileHeaderSize + 1];
    if (file.handle() < 0 || !readFileHeader(file.handle(), fileHeader)) return 0;
    const int64_t size = plat::fileSize(file.handle());

    ProjectNamedOutput output;
    std::vector<uint16_t> cells;
    uint16_t started = 0;
    // A page template's cells follow its file header as words.
    const auto closeOutput = [&]() {
        for (uint16_t cell : cells) appendWord(output.content, cell);
        cells.clear();
        return closeProjectNamedOutput(output) != 0;
    };

    while ((started & mode) != mode) {
        // The file ending before every requested section was found gives 0.
        uint8_t record[kSectionRecordSize];
        if (!plat::readExactly(file.handle(), record, sizeof record)) return 0;
        const uint16_t kind = getWord(record + 12);
        const uint16_t length = getWord(record + 14);
        if (length == 0) {
            if (!closeOutput()) return 0;
            continue;
        }
        const int64_t position = plat::fileSeek(file.handle(), 0, 1);
        if (position < 0 || length > size - position) return 0;

        const uint16_t bit = modeBitOfSection(kind);
        const bool wanted = (mode & bit) != 0 && (started & bit) == 0;
        uint8_t piece[kTemplatePiece];
        for (uint16_t left = length, first = 1; left > 0; first = 0) {
            const uint16_t count = std::min<uint16_t>(left, kTemplatePiece);
            if (!plat::readExactly(file.handle(), piece, count)) return 0;
            left = static_cast<uint16_t>(left - count);
            if (!wanted) continue;
            const std::span<uint8_t> bytes(piece, count);
            if (first) {
                if (!closeOutput() || !openProjectNamedOutput(bit, output, session)) return 0;
                started |= bit;
                if (bit == kJezkxAllocationList && g_programKind == kStandard) makeStandardList(bytes);
            }
            if (bit == kJezkxAllocationList)
                output.content.insert(output.content.end(), bytes.begin(), bytes.end());
            else
                decodeTemplatePiece(bytes, cells);
        }
    }
    return closeOutput() ? 1 : 0;
}
