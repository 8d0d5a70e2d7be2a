// The program structure tree: building it from the project's block files or
// the controller's blocks with a cache of the blocks' calls, and keeping it
// in the project as the pair ZLBAUM.KT / ZLBAUM.NT.
#include "print/programtree.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lang/editorwindows.h"
#include "lang/lang.h"
#include "online/online.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "print/messages.h"
#include "shell/blockfile.h"
#include "shell/blocklist.h"
#include "shell/filewords.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

using namespace programtree;

namespace {

// Every array of the tree stays below 64 KB: 1927 grid rows of 34 bytes.
constexpr size_t kArrayLimit = 65536;
constexpr uint16_t kOrganisationBlock = 0x80;
constexpr uint16_t kReadBlockFile = kTransferBlock | kTransferFileAlone;
constexpr int kLengthUnit = 4;         // header word 9: the image length in units
constexpr int kNameUnit = 5;           // header words 10 to 13: the block's name
constexpr int kParameterSelector = 2;  // attribute bits of an assembler module's internal block
constexpr int kFlagsSelector = 6;
// The calls that the block format follows with a count statement.
constexpr uint16_t kCountedCallMask = 0xFE0D;
constexpr uint16_t kCountedCallCode = 0xEC00;

// Statements of a block end at its length word, never past the slots.
int statementEnd(const BlockContext& block) {
    const int length = block.image[kLengthUnit].operand;
    return std::min(length, kMaxStatements);
}

// The block identity of a tree entry: the type bit in the high byte, the
// number in the low bits.
uint16_t entryIdentity(uint16_t code, uint16_t operand) {
    return static_cast<uint16_t>(callBlockType(code) | (operand & kBlockNumberMask));
}

// The path of a file of the pair in the project directory as the program
// writes it, and the path of the one found there in any case.
std::string pairPath(const SessionRecord& session, const char* name) {
    char path[kPathBufferSize] = {};
    if (projectFilePath(session, path, name) == 0) return {};
    return path;
}

bool locatePairFile(const SessionRecord& session, const char* name, std::string& found) {
    const std::string path = pairPath(session, name);
    if (path.empty()) return false;
    return plat::locateFile(path, found);
}

// Removes the file of the pair under every spelling of its name.
void removePairFile(const SessionRecord& session, const char* name) {
    std::string found;
    // Each pass removes one spelling; a file that cannot be removed ends it.
    for (int pass = 0; pass < 64 && locatePairFile(session, name, found); ++pass)
        if (!plat::fileDelete(found)) break;
}

// Inserts `count` empty rows at row `after`: the rows from there to the
// last row in use and their names move down.  The capacity holds them.
void insertRows(ProgramTree& tree, int after, int count) {
    const auto words = static_cast<size_t>(kRowWords);
    const auto from = static_cast<size_t>(after);
    const auto used = static_cast<size_t>(tree.rows);
    const auto by = static_cast<size_t>(count);
    std::copy_backward(tree.grid.begin() + static_cast<std::ptrdiff_t>(from * words),
                       tree.grid.begin() + static_cast<std::ptrdiff_t>(used * words),
                       tree.grid.begin() + static_cast<std::ptrdiff_t>((used + by) * words));
    std::fill(tree.grid.begin() + static_cast<std::ptrdiff_t>(from * words),
              tree.grid.begin() + static_cast<std::ptrdiff_t>((from + by) * words), uint16_t{0});
    std::copy_backward(tree.nodes.begin() + static_cast<std::ptrdiff_t>(from),
                       tree.nodes.begin() + static_cast<std::ptrdiff_t>(used),
                       tree.nodes.begin() + static_cast<std::ptrdiff_t>(used + by));
    std::fill(tree.nodes.begin() + static_cast<std::ptrdiff_t>(from),
              tree.nodes.begin() + static_cast<std::ptrdiff_t>(from + by), std::array<char, kNodeBytes>{});
}

// The OB numbers that become the roots, in ascending order.  False after
// message 363 when the controller's directory cannot be read.
bool collectRoots(TreeSource source, RequestContext& request, std::vector<uint16_t>& roots) {
    if (source == TreeSource::Project) {
        std::vector<uint16_t> list(kBlockListSlots, kBlockListEnd);
        // No block file of an OB leaves the list empty: no root.
        if (collectBlockList(*request.session, list.data(), kOrganisationBlock | kListByNumber) != 0)
            for (uint16_t number : list) {
                if (number == kBlockListEnd) break;
                roots.push_back(number);
            }
        std::sort(roots.begin(), roots.end());
        return true;
    }
    std::vector<uint16_t> buffer(kDirectoryBytes / 2, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
    uint16_t index[kDirectoryIndexSlots] = {};
    if (readControllerDirectory(bytes, index, request) == 0) {
        showMessage(kMsgLine, msg::kTreeDirectoryNotRead);
        return false;
    }
    const int count = std::min<int>(index[5], (kDirectoryBytes - kDirectoryHead) / 2);
    for (int i = std::min<int>(index[4], count); i < count; ++i)
        if (bytes[kDirectoryHead + 2 * i] == kOrganisationBlock) roots.push_back(bytes[kDirectoryHead + 2 * i + 1]);
    return true;
}

// Reads the block of the identity into the build's context.  1 read; 0
// when it cannot be read (the loader or the online layer has told why) or
// Esc stopped the build; or the hotkey's main-menu command.
uint16_t readTreeBlock(TreeSource source, uint16_t identity, BlockContext& block, RequestContext& request) {
    SessionRecord& session = *request.session;
    char name[kLastBlockNameSize] = {};
    formatBlockName(identity, name);
    if (session.lastBlockName != nullptr) std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name);
    uint16_t read = 0;
    if (source == TreeSource::Controller) {
        showMessage(kMsgTemporaryPrompt, msg::kReadingBlock, name);
        read = readBlockFromController(block, request) != 0 ? 1 : 0;
        showMessage(kMsgTemporaryPrompt, 0);
    } else {
        uint16_t hotkey = 0;
        if (printingStopped(hotkey)) return hotkey;
        read = transferBlockFile(kReadBlockFile, block, session, name) == 1 ? 1 : 0;
    }
    showMessage(kMsgRemoveByFlags, 0);
    return read;
}

// The calls of the block in the context that the tree shows: CAL and CALC
// of blocks numbered below 256, in statement order; none for an assembler
// module's internal block.
std::vector<std::pair<uint16_t, uint16_t>> blockCalls(BlockContext& block) {
    std::vector<std::pair<uint16_t, uint16_t>> calls;
    if (blockAttributeBits(block, kParameterSelector) != 0) return calls;
    const int end = statementEnd(block);
    for (int i = static_cast<int>(blockCodeStart(block)); i >= 0 && i < end; ++i) {
        const Statement& statement = block.image[i];
        if (!isTreeCallCode(statement.code)) continue;
        if ((statement.operand & kBlockNumberMask) < kBlockNumberLimit)
            calls.emplace_back(statement.code, statement.operand);
        // A direct call is followed by its count statement and the
        // parameter lines it counts (an FB or SB call has parameters).
        if ((statement.code & kCountedCallMask) == kCountedCallCode && i + 1 < end)
            i += block.image[i + 1].operand + 1;
    }
    return calls;
}

}  // namespace

uint16_t callBlockType(uint16_t code) {
    switch ((code >> 4) & 0x0F) {
        case 1: return kBlockDB;
        case 2: return kBlockOB;
        case 3: return kBlockPB;
        case 4: return kBlockFB;
        case 5: return kBlockSB;
        default: return 0;
    }
}

bool isTreeCallCode(uint16_t code) {
    return classifyInstruction(static_cast<uint16_t>(code & ~kCalcVariantBit)) == iclass::kCall;
}

int cachedRecordSize(const CallCache& cache, int index) {
    int end = std::min(index + kCacheRecordHead, cache.filled);
    while (end < cache.filled && isTreeCallCode(cache.entries[static_cast<size_t>(end)].first)) ++end;
    return end - index;
}

int findCachedBlock(const CallCache& cache, uint16_t identity) {
    for (int i = 0; i < cache.filled; i += cachedRecordSize(cache, i))
        if (cache.entries[static_cast<size_t>(i)].first == identity) return i;
    return -1;
}

bool dropCachedBlock(CallCache& cache) {
    if (cache.filled == 0) return false;
    const int size = cachedRecordSize(cache, 0);
    std::copy(cache.entries.begin() + size, cache.entries.begin() + cache.filled, cache.entries.begin());
    cache.filled -= size;
    return true;
}

bool cacheBlockCalls(CallCache& cache, uint16_t identity, BlockContext& block) {
    const auto calls = blockCalls(block);
    const int needed = kCacheRecordHead + static_cast<int>(calls.size());
    while (cache.filled + needed > cache.capacity()) {
        if (!dropCachedBlock(cache)) {
            showMessage(kMsgLine, msg::kTreeTooLarge);
            return false;
        }
    }
    auto* at = &cache.entries[static_cast<size_t>(cache.filled)];
    at[0] = {identity, block.image[kNameUnit].code};
    at[1] = {block.image[kNameUnit].operand, block.image[kNameUnit + 1].code};
    at[2] = {block.image[kNameUnit + 1].operand, 0};
    for (size_t k = 0; k < calls.size(); ++k) at[kCacheRecordHead + k] = calls[k];
    cache.filled += needed;
    return true;
}

bool growProgramTree(ProgramTree& tree, int capacity) {
    const auto rows = static_cast<size_t>(std::max(capacity, 0));
    if (rows * kRowWords * sizeof(uint16_t) >= kArrayLimit) return false;
    tree.grid.assign(rows * kRowWords, 0);
    tree.nodes.assign(rows, {});
    tree.positions.assign(rows, {});
    tree.rows = 0;
    tree.flags = 0;
    return true;
}

void freeProgramTree(ProgramTree& tree) {
    tree.grid.clear();
    tree.grid.shrink_to_fit();
    tree.nodes.clear();
    tree.nodes.shrink_to_fit();
    tree.positions.clear();
    tree.positions.shrink_to_fit();
    tree.rows = 0;
    tree.flags = 0;
}

int firstCallOfParent(const ProgramTree& tree, int row, int column) {
    if (column <= 0 || column >= kLevels) return -1;
    int r = std::min<int>(row, tree.rows - 1);
    while (r >= 1 && tree.word(r - 1, column - 1) == 0) {
        // The calls of a parent follow each other in the column, each
        // after the rows of the calls below the one before.
        int previous = r - 1;
        while (previous >= 0 && !isTreeCallCode(tree.word(previous, column))) --previous;
        r = previous;
    }
    return r;
}

bool isCalledByAncestor(const ProgramTree& tree, int row, int column) {
    if (row < 0 || row + 1 >= tree.rows || column <= 0 || column >= kLevels) return false;
    const uint16_t code = tree.word(row, column) & kCallIdentityMask;
    const uint16_t operand = tree.word(row + 1, column);
    int r = row;
    int c = column;
    // The parent stands diagonally above the first call of its calls; the
    // roots in column 0 are never compared.
    while (c > 1) {
        r = firstCallOfParent(tree, r, c);
        if (r < 1) return false;
        --r;
        --c;
        if (r + 1 < tree.rows && (tree.word(r, c) & kCallIdentityMask) == code && tree.word(r + 1, c) == operand)
            return true;
    }
    return false;
}

uint16_t buildProgramTree(TreeSource source, ProgramTree& tree, BlockContext& block, RequestContext& request,
                          int cacheCapacity) {
    if (request.session == nullptr) return 0;
    // The blocks of the project lie in one folder: it is listed once for
    // the whole tree, not again for every block read.
    plat::FolderListingScope listing;
    if (!growProgramTree(tree, kBuildRows)) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    std::vector<uint16_t> roots;
    if (!collectRoots(source, request, roots)) return 0;
    if (roots.empty()) {
        showMessage(kMsgLine, msg::kNoOrganisationBlock);
        return 0;
    }
    if (roots.size() * 3 > static_cast<size_t>(tree.capacity())) {
        showMessage(kMsgLine, msg::kTreeTooLarge);
        return 0;
    }
    for (uint16_t number : roots) {
        tree.word(tree.rows, 0) = kRootCode;
        tree.word(tree.rows + 1, 0) = number;
        tree.word(tree.rows + 2, 0) = 0;
        tree.rows = static_cast<uint16_t>(tree.rows + 3);
    }

    CallCache cache(cacheCapacity);
    for (int column = 0; column < kLevels; ++column) {
        for (int head = 0; head + 2 < tree.rows;) {
            if (tree.word(head, column) == 0) {
                ++head;
                continue;
            }
            const uint16_t identity = entryIdentity(tree.word(head, column), tree.word(head + 1, column));
            int record = findCachedBlock(cache, identity);
            if (record < 0) {
                const uint16_t read = readTreeBlock(source, identity, block, request);
                if (read != 1) return read;
                tree.flags = static_cast<uint16_t>(tree.flags | blockAttributeBits(block, kFlagsSelector));
                if (!cacheBlockCalls(cache, identity, block)) return 0;
                record = findCachedBlock(cache, identity);
                if (record < 0) return 0;
            }
            // The name's words hold their first character in the high byte.
            auto& node = tree.nodes[static_cast<size_t>(head)];
            const uint16_t nameWords[4] = {cache.entries[static_cast<size_t>(record)].second,
                                           cache.entries[static_cast<size_t>(record) + 1].first,
                                           cache.entries[static_cast<size_t>(record) + 1].second,
                                           cache.entries[static_cast<size_t>(record) + 2].first};
            for (int w = 0; w < 4; ++w) {
                node[static_cast<size_t>(2 * w)] = static_cast<char>(nameWords[w] >> 8);
                node[static_cast<size_t>(2 * w + 1)] = static_cast<char>(nameWords[w] & 0xFF);
            }
            if (isCalledByAncestor(tree, head, column)) {
                tree.word(head, kRecursionWord) = kRecursiveCall;
                head += 3;
                continue;
            }
            const int calls = cachedRecordSize(cache, record) - kCacheRecordHead;
            if (column + 1 < kLevels && calls > 0) {
                const int added = 3 * calls - 2;
                if (tree.rows + added > tree.capacity()) {
                    showMessage(kMsgLine, msg::kTreeTooLarge);
                    return 0;
                }
                insertRows(tree, head + 3, added);
                tree.rows = static_cast<uint16_t>(tree.rows + added);
                for (int k = 0; k < calls; ++k) {
                    const auto& call = cache.entries[static_cast<size_t>(record + kCacheRecordHead + k)];
                    const int row = head + 1 + 3 * k;
                    tree.word(row, column + 1) = call.first;
                    tree.word(row + 1, column + 1) = call.second;
                    tree.word(row + 2, column + 1) = static_cast<uint16_t>(k + 1);
                }
            }
            head += 3;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The saved pair
// ---------------------------------------------------------------------------
//
// ZLBAUM.KT:  u16 rows, then the grid rows 0 to rows - 1, 17 u16 each.
// ZLBAUM.NT:  the 8 name bytes of rows 0 to rows - 1 (zero but in head
//             rows), then the u16 program flags.
// Words low byte first, no file header.

uint16_t saveProgramTree(const ProgramTree& tree, const SessionRecord& session) {
    const std::string treePath = pairPath(session, kTreeFileName);
    const std::string namesPath = pairPath(session, kNamesFileName);
    // The names go first, so that no new tree is ever read with old names.
    removePairFile(session, kNamesFileName);

    std::vector<uint8_t> treeBytes;
    treeBytes.reserve(2 + static_cast<size_t>(tree.rows) * kRowWords * 2);
    appendWord(treeBytes, tree.rows);
    for (int row = 0; row < tree.rows; ++row)
        for (int column = 0; column < kRowWords; ++column) appendWord(treeBytes, tree.word(row, column));

    std::vector<uint8_t> nameBytes;
    nameBytes.reserve(static_cast<size_t>(tree.rows) * kNodeBytes + 2);
    for (int row = 0; row < tree.rows; ++row)
        for (char ch : tree.nodes[static_cast<size_t>(row)]) nameBytes.push_back(static_cast<uint8_t>(ch));
    appendWord(nameBytes, tree.flags);

    const char* failed = nullptr;
    if (treePath.empty() || plat::replaceFile(treePath, treeBytes) != 0)
        failed = kTreeFileName;
    else if (namesPath.empty() || plat::replaceFile(namesPath, nameBytes) != 0)
        failed = kNamesFileName;
    if (failed == nullptr) return 1;
    removePairFile(session, kTreeFileName);
    removePairFile(session, kNamesFileName);
    showMessage(kMsgLine, msg::kFileNotWritten, failed);
    return 0;
}

bool savedProgramTreeExists(const SessionRecord& session) {
    std::string found;
    return locatePairFile(session, kTreeFileName, found) && locatePairFile(session, kNamesFileName, found);
}

uint16_t loadProgramTree(ProgramTree& tree, const SessionRecord& session) {
    std::string treePath;
    std::vector<uint8_t> treeBytes;
    if (!locatePairFile(session, kTreeFileName, treePath) || !plat::readWholeFile(treePath, treeBytes)) {
        showMessage(kMsgStandingPrompt, msg::kTreeFileNotOpened);
        return 0;
    }
    if (treeBytes.empty()) {
        showMessage(kMsgStandingPrompt, msg::kTreeFileEmpty);
        return 0;
    }
    if (treeBytes.size() > static_cast<size_t>(kMaxTreeFileBytes)) {
        showMessage(kMsgLine, msg::kTreeFileTooLong);
        return 0;
    }
    if (treeBytes.size() < 2) return 0;
    const uint16_t rows = getWord(treeBytes.data());
    if (rows >= kReadRowLimit || treeBytes.size() < 2 + static_cast<size_t>(rows) * kRowWords * 2) return 0;

    std::string namesPath;
    std::vector<uint8_t> nameBytes;
    if (!locatePairFile(session, kNamesFileName, namesPath) || !plat::readWholeFile(namesPath, nameBytes)) {
        showMessage(kMsgLine, msg::kTreeNamesNotOpened);
        return 0;
    }
    if (nameBytes.size() < static_cast<size_t>(rows) * kNodeBytes + 2) return 0;

    if (!growProgramTree(tree, rows)) return 0;
    tree.rows = rows;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < kRowWords; ++column)
            tree.word(row, column) =
                getWord(treeBytes.data() + 2 + (static_cast<size_t>(row) * kRowWords + static_cast<size_t>(column)) * 2);
    for (int row = 0; row < rows; ++row)
        std::memcpy(tree.nodes[static_cast<size_t>(row)].data(), nameBytes.data() + static_cast<size_t>(row) * kNodeBytes,
                    kNodeBytes);
    tree.flags = getWord(nameBytes.data() + static_cast<size_t>(rows) * kNodeBytes);
    return 1;
}
