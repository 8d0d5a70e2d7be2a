// The cross-reference service's core: the area indexes, the instruction
// class table, the order of items and the choice of the uses a run lists.
#include "print/crossref.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "platform/files.h"
#include "print/messages.h"
#include "shell/messages.h"
#include "ui/ui.h"

namespace {

// Area indexes 1..33; 28 and 29 are given to no area (code 0).
constexpr std::array<CrossRefArea, 34> kAreas = {{
    {0, nullptr, -1},
    {32, "Input", 7},
    {36, "Input byte", 8},
    {40, "Input Word", 9},
    {48, "Output", 0},
    {52, "Output byte", 1},
    {56, "Output Word", 2},
    {64, "Flag", 17},
    {68, "Flag byte", 18},
    {72, "Flag Word", 19},
    {112, "Timer", 24},
    {120, "Timer Word", 26},
    {128, "Counter", 28},
    {136, "Counter Word", 29},
    {100, "Periphery byte", 36},
    {104, "Periphery Word", 22},
    {24, "Free address space", 27},
    {88, "Data Word", 6},
    {84, "Data Right", 5},
    {148, "Data Left", 4},
    {112, "Timer", 25},
    {168, "KY constants", 16},
    {184, "KC constants", 12},
    {200, "KH constants", 14},
    {216, "KM constants", 15},
    {228, "KB constants", 11},
    {232, "KF constants", 13},
    {27, "SSNR", -1},
    {0, nullptr, -1},
    {0, nullptr, -1},
    {16, "D-Block", 3},
    {48, "P-Block", 35},
    {64, "F-Block", 10},
    {80, "S-Block", 23},
}};

// Group and usage byte of the classes 0..131.
constexpr std::array<InstructionClassEntry, kXrefClassCount> kClassTable = {{
    {10, 0x00}, {1, 0x01}, {1, 0x00}, {1, 0x01}, {1, 0x01}, {1, 0x01},  // 0-5
    {1, 0x01}, {1, 0x01}, {1, 0x00}, {1, 0x00}, {1, 0x10}, {3, 0x00},  // 6-11
    {1, 0x10}, {2, 0x12}, {2, 0x12}, {2, 0x12}, {2, 0x12}, {2, 0x12},  // 12-17
    {2, 0x10}, {2, 0x10}, {1, 0x10}, {1, 0x10}, {10, 0x00}, {10, 0x00},  // 18-23
    {10, 0x00}, {1, 0x00}, {1, 0x00}, {1, 0x00}, {1, 0x00}, {10, 0x00},  // 24-29
    {5, 0x20}, {5, 0x20}, {5, 0x20}, {5, 0x20}, {10, 0x00}, {10, 0x00},  // 30-35
    {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {4, 0x20}, {4, 0x20},  // 36-41
    {4, 0x20}, {4, 0x20}, {4, 0x20}, {4, 0x20}, {10, 0x00}, {10, 0x00},  // 42-47
    {10, 0x00}, {10, 0x00}, {7, 0x00}, {7, 0x00}, {7, 0x00}, {7, 0x00},  // 48-53
    {7, 0x00}, {7, 0x00}, {7, 0x00}, {5, 0x40}, {5, 0x40}, {7, 0x00},  // 54-59
    {7, 0x00}, {7, 0x00}, {7, 0x00}, {7, 0x00}, {7, 0x00}, {10, 0x20},  // 60-65
    {10, 0x20}, {10, 0x00}, {10, 0x00}, {5, 0x00}, {5, 0x00}, {9, 0x44},  // 66-71
    {9, 0x15}, {9, 0x26}, {9, 0x00}, {9, 0x00}, {9, 0x00}, {9, 0x00},  // 72-77
    {10, 0x00}, {10, 0x00}, {8, 0x00}, {8, 0x00}, {8, 0x00}, {8, 0x00},  // 78-83
    {8, 0x00}, {8, 0x00}, {3, 0x20}, {6, 0x20}, {6, 0x20}, {6, 0x20},  // 84-89
    {3, 0x40}, {9, 0x00}, {9, 0x00}, {9, 0x00}, {9, 0x00}, {9, 0x00},  // 90-95
    {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {9, 0x00}, {3, 0x00},  // 96-101
    {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00},  // 102-107
    {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00},  // 108-113
    {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00},  // 114-119
    {10, 0x03}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00},  // 120-125
    {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x00}, {10, 0x08}, {10, 0x08},  // 126-131

}};

// Code words (AND 0xFC00) that never name a use, and those of the block
// statements ("A" and "CAL"/"CALC").
bool neverListed(uint16_t code) {
    const uint16_t op = code & 0xFC00;
    return op == 0xF800 || op == 0x7C00 || op == 0xD400 || op == 0xD800;
}
bool blockStatement(uint16_t code) {
    const uint16_t op = code & 0xFC00;
    return op == 0xE000 || op == 0xEC00;
}

// first <= value < first + count in 32 bits, or the one value or the whole
// area by the named counts.
bool inRange(int32_t value, int32_t first, uint32_t count) {
    if (count == kCrossRefWholeArea) return true;
    if (count == kCrossRefOneValue) return value == first;
    return value >= first && static_cast<int64_t>(value) < static_cast<int64_t>(first) + count;
}

// Rule of an area index 1..27: uses of its own area in the range and, for a
// range over inputs, outputs or flags, the uses of the other sizes of that
// area that overlap it.
bool areaSelects(uint16_t index, uint16_t first, uint32_t count, uint16_t area, uint16_t operand) {
    const CrossRefArea* own = crossRefArea(index);
    if (own == nullptr) return false;
    if (area == own->code) {
        if ((own->code & 0xF0) == 0x70) return inRange(operand & 0xFF, first & 0xFF, count);
        return inRange(crossRefValue(area, operand), crossRefValue(area, first), count);
    }
    if (index > 9 || count == kCrossRefOneValue || count == kCrossRefWholeArea) return false;
    const uint16_t base = static_cast<uint16_t>(index - (index - 1) % 3);  // the bit area
    int32_t from;
    if (area == kAreas[base].code) {
        from = first;
    } else if (area == kAreas[base + 1].code) {
        from = first & 0xFFF8;
    } else if (area == kAreas[base + 2].code) {
        from = first & 0xFFF0;
        if ((first & 31) >= 16 && (first & 31) <= 23) from -= 8;
    } else {
        return false;
    }
    return operand >= from && static_cast<int64_t>(operand) < static_cast<int64_t>(first) + count;
}

}  // namespace

const CrossRefArea* crossRefArea(uint16_t index) {
    if (index >= kAreas.size() || kAreas[index].name == nullptr) return nullptr;
    return &kAreas[index];
}

uint16_t crossRefAreaOfKind(uint16_t operandKind) {
    for (uint16_t i = 1; i < kAreas.size(); ++i)
        if (kAreas[i].name != nullptr && kAreas[i].operandKind == static_cast<int16_t>(operandKind)) return i;
    return 0;
}

InstructionClassEntry instructionClassEntry(int cls) {
    if (cls < 0 || cls >= kXrefClassCount) return {10, 0};
    return kClassTable[static_cast<std::size_t>(cls)];
}

int32_t crossRefValue(uint16_t area, uint16_t operand) {
    if (area == kXrefKfArea) return static_cast<int16_t>(operand);
    return operand;
}

int compareCrossRefItems(const CrossRefItem& a, const CrossRefItem& b) {
    const uint64_t ka = crossRefSortKey(a);
    const uint64_t kb = crossRefSortKey(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

bool selectReference(const CrossRefRequest& request, uint16_t codeWord, uint16_t operand, uint16_t area,
                     uint16_t statementKind) {
    const uint16_t s = request.selection;
    const bool ordinary = statementKind == 0;
    if (ordinary && neverListed(codeWord)) return false;
    const int cls = ordinary ? classifyInstruction(codeWord) : 130;

    if (s == kXrefInstructions) {
        const int marked = cls > 120 ? 120 : cls;
        return (request.classMask[marked / 16] >> (marked % 16) & 1) != 0;
    }
    if (s == kXrefIndirect) {
        // An indirect use names its pointer, as the scan marks it: an
        // operand of a query or change with the indirect bit ("NOP" 1 is
        // all bits and no operand).
        const int kind = instructionClassEntry(cls).usage & 0x0F;
        if (!ordinary || kind > 2 || (codeWord & 0x100) == 0 || codeWord == 0xFFFF) return false;
    }

    const uint16_t nibble = area & 0xF0;
    if (ordinary && blockStatement(codeWord)) {
        const uint16_t number = operand & 0x7FF;
        if ((nibble != 0x10 && nibble != 0x30 && nibble != 0x40 && nibble != 0x50) || number > 255) return false;
        if (s == kXrefAllBlocks || s == kXrefIndirect) return true;
        if (s < kXrefFirstBlockArea || s > kXrefLastBlockArea) return false;
        return nibble == kAreas[s].code && inRange(number, request.firstOperand & 0x7FF, request.count);
    }
    const bool blockSelection = s >= kXrefFirstBlockArea && s <= kXrefLastBlockArea;
    if (nibble >= 0x10 && nibble <= 0x90) {
        if (blockSelection || s == kXrefAllBlocks || s == kXrefAllConstants) return false;
        if (s == kXrefAllOperands || s == kXrefIndirect) return true;
        return s < kXrefFirstBlockArea && areaSelects(s, request.firstOperand, request.count, area, operand);
    }
    if (nibble >= 0xA0 && nibble <= 0xE0) {
        if (s == kXrefAllConstants) return true;
        return s < kXrefFirstBlockArea && areaSelects(s, request.firstOperand, request.count, area, operand);
    }
    if (nibble == 0xF0) return s == kXrefFirstBlockArea || s == kXrefAllBlocks || s == kXrefIndirect;
    return false;
}

// --- The work files ----------------------------------------------------------

namespace {

// Items coded per read or write of the work file: as many as the largest
// count of one large-buffer transfer holds, a whole window.
constexpr int32_t kItemsPerPiece = 65535 / kCrossRefItemBytes;

void putWord(uint8_t* at, uint16_t w) {
    at[0] = static_cast<uint8_t>(w & 0xFF);
    at[1] = static_cast<uint8_t>(w >> 8);
}
uint16_t getWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

bool placeAt(int32_t file, int32_t at) {
    const int64_t offset = static_cast<int64_t>(at) * kCrossRefItemBytes;
    return plat::fileSeek(file, offset, 0) == offset;
}

}  // namespace

void encodeCrossRefItem(const CrossRefItem& item, uint8_t* bytes) {
    putWord(bytes, item.area);
    putWord(bytes + 2, item.operand);
    putWord(bytes + 4, item.block);
    putWord(bytes + 6, item.classAndSegment);
    putWord(bytes + 8, item.statement);
    putWord(bytes + 10, item.usage);
}

CrossRefItem decodeCrossRefItem(const uint8_t* bytes) {
    return CrossRefItem{getWord(bytes),     getWord(bytes + 2), getWord(bytes + 4),
                        getWord(bytes + 6), getWord(bytes + 8), getWord(bytes + 10)};
}

namespace {

// An item as the sort holds it: its sort key, which keeps area, operand,
// block and statement, and the two words the key leaves out.  Items are
// compared and moved as such, not decoded for every comparison.
struct KeyedItem {
    uint64_t key;
    uint16_t classAndSegment;
    uint16_t usage;
};

// The six little-endian words of an item's bytes.
std::array<uint16_t, 6> itemWords(const uint8_t* bytes) {
    std::array<uint16_t, 6> words;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(words.data(), bytes, kCrossRefItemBytes);
    } else {
        for (size_t i = 0; i < words.size(); ++i) words[i] = getWord(bytes + 2 * i);
    }
    return words;
}

void putItemWords(const std::array<uint16_t, 6>& words, uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, words.data(), kCrossRefItemBytes);
    } else {
        for (size_t i = 0; i < words.size(); ++i) putWord(bytes + 2 * i, words[i]);
    }
}

KeyedItem keyedItem(const uint8_t* bytes) {
    const std::array<uint16_t, 6> w = itemWords(bytes);
    const CrossRefItem item{w[0], w[1], w[2], w[3], w[4], w[5]};
    return KeyedItem{crossRefSortKey(item), item.classAndSegment, item.usage};
}

CrossRefItem unkeyedItem(const KeyedItem& keyed) {
    CrossRefItem item;
    item.area = static_cast<uint16_t>(keyed.key >> 48);
    const auto value = static_cast<uint16_t>(keyed.key >> 32);
    item.operand = item.area == kXrefKfArea ? static_cast<uint16_t>(value ^ 0x8000) : value;
    item.block = static_cast<uint16_t>(keyed.key >> 16);
    item.statement = static_cast<uint16_t>(keyed.key);
    item.classAndSegment = keyed.classAndSegment;
    item.usage = keyed.usage;
    return item;
}

void putKeyedItem(const KeyedItem& keyed, uint8_t* bytes) {
    const CrossRefItem item = unkeyedItem(keyed);
    putItemWords({item.area, item.operand, item.block, item.classAndSegment, item.statement, item.usage}, bytes);
}

// The order of the sort, as a type of its own so that the sort calls it
// inline.
struct KeyedBefore {
    bool operator()(const KeyedItem& a, const KeyedItem& b) const { return a.key < b.key; }
};

// An item as the work file holds it, its 12 bytes (kept in three 32-bit
// cells, so that the item is moved as a whole).
struct FileItem {
    uint32_t cells[3];
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(cells); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(cells); }
};
static_assert(sizeof(FileItem) == kCrossRefItemBytes);

// Sorts keyed items that come mostly in ordered runs, as a chunk of the
// collection does (each block's items in order): the runs are merged two
// by two through `spare`.  Items in many short runs are sorted plainly.
void sortKeyedRuns(std::vector<KeyedItem>& items, std::vector<KeyedItem>& spare) {
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].key < items[i - 1].key) starts.push_back(i);
    if (starts.size() == 1) return;
    if (starts.size() > items.size() / 16) {
        std::sort(items.begin(), items.end(), KeyedBefore{});
        return;
    }
    spare.resize(items.size());
    std::vector<size_t> merged;
    while (starts.size() > 1) {
        merged.clear();
        for (size_t r = 0; r < starts.size(); r += 2) {
            const size_t from = starts[r];
            const size_t middle = r + 1 < starts.size() ? starts[r + 1] : items.size();
            const size_t to = r + 2 < starts.size() ? starts[r + 2] : items.size();
            std::merge(items.begin() + static_cast<long>(from), items.begin() + static_cast<long>(middle),
                       items.begin() + static_cast<long>(middle), items.begin() + static_cast<long>(to),
                       spare.begin() + static_cast<long>(from), KeyedBefore{});
            merged.push_back(from);
        }
        items.swap(spare);
        starts.swap(merged);
    }
}

}  // namespace

void sortCrossRefItems(CrossRefItem* items, int n) {
    if (n < 2) return;
    // Kept from call to call: the collection sorts the items of every block.
    static std::vector<KeyedItem> keyed;
    keyed.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keyed[i] = KeyedItem{crossRefSortKey(items[i]), items[i].classAndSegment, items[i].usage};
    std::sort(keyed.begin(), keyed.end(), KeyedBefore{});
    for (int i = 0; i < n; ++i) items[i] = unkeyedItem(keyed[i]);
}

bool readCrossRefItems(int32_t file, int32_t at, CrossRefItem* items, int32_t n, LargeBufferReader read) {
    if (n <= 0) return true;
    if (!placeAt(file, at)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(n, kItemsPerPiece)) * kCrossRefItemBytes);
    for (int32_t done = 0; done < n;) {
        const int32_t piece = std::min(n - done, kItemsPerPiece);
        const auto count = static_cast<uint16_t>(piece * kCrossRefItemBytes);
        if (readLargeBuffer(file, bytes.data(), count, read) != count) return false;
        for (int32_t i = 0; i < piece; ++i)
            items[done + i] = decodeCrossRefItem(&bytes[static_cast<size_t>(i) * kCrossRefItemBytes]);
        done += piece;
    }
    return true;
}

bool writeCrossRefItems(int32_t file, int32_t at, const CrossRefItem* items, int32_t n, LargeBufferWriter write) {
    if (n <= 0) return true;
    if (!placeAt(file, at)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(n, kItemsPerPiece)) * kCrossRefItemBytes);
    for (int32_t done = 0; done < n;) {
        const int32_t piece = std::min(n - done, kItemsPerPiece);
        for (int32_t i = 0; i < piece; ++i)
            encodeCrossRefItem(items[done + i], &bytes[static_cast<size_t>(i) * kCrossRefItemBytes]);
        const auto count = static_cast<uint16_t>(piece * kCrossRefItemBytes);
        if (writeLargeBuffer(file, bytes.data(), count, write) != count) return false;
        done += piece;
    }
    return true;
}

namespace {

// How a sort ended: done, or by a short read or write of the work file.
enum class SortEnd { Done, ReadFailed, WriteFailed };

// Sorts the file's `total` items in a window of the request's capacity (at
// least two items).  A file that does not fit is cut into chunks of half
// the window; chunk i meets every later chunk j once in the two halves,
// keeps the smaller part and gives the larger back to j, so that after its
// last j chunk i holds the smallest items left, in order.  Message 559
// counts those n(n-1)/2 steps down.
//
// Only the first pass meets unsorted chunks: chunk 0 and each chunk j are
// sorted alone when they first come into the window.  Every chunk the
// first pass gives back is in order, and so is the lower half after each
// step, so a step merges its two sorted halves.
SortEnd sortWholeFile(CrossRefRequest& r, int32_t total, LargeBufferReader read, LargeBufferWriter write) {
    // The window holds the items as the file does, so that a step moves
    // them between the file and the window without coding them.
    std::vector<FileItem> window(static_cast<size_t>(std::min<int32_t>(r.capacity, total)));
    // Where the last transfer left the file (-1: not known), so that a
    // transfer that goes on from there needs no seek.
    int32_t position = -1;
    const auto moved = [&](int32_t at, int32_t first, int32_t n, bool reading) {
        if (n <= 0) return true;
        if (at != position && !placeAt(r.workFile, at)) return false;
        position = -1;
        auto* bytes = reinterpret_cast<uint8_t*>(window.data() + first);
        const auto count = static_cast<uint16_t>(n * kCrossRefItemBytes);
        // Half a window at a time, in one call: a step fails on any short
        // transfer.
        const int done = reading ? (read != nullptr ? read : plat::fileRead)(r.workFile, bytes, count)
                                 : (write != nullptr ? write : plat::fileWrite)(r.workFile, bytes, count);
        if (done != count) return false;
        position = at + n;
        return true;
    };
    // The sort key of each item of the window, taken once when it is read.
    std::vector<uint64_t> keys(window.size());
    const auto readInto = [&](int32_t at, int32_t first, int32_t n) {
        if (!moved(at, first, n, true)) return false;
        for (int32_t i = first; i < first + n; ++i) keys[i] = keyedItem(window[i].bytes()).key;
        return true;
    };
    const auto writeFrom = [&](int32_t at, int32_t first, int32_t n) { return moved(at, first, n, false); };
    // An unsorted part is sorted by its keys.
    std::vector<KeyedItem> keyed;
    std::vector<KeyedItem> spareKeyed;
    const auto sortPart = [&](int32_t first, int32_t n) {
        keyed.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) keyed[i] = keyedItem(window[first + i].bytes());
        sortKeyedRuns(keyed, spareKeyed);
        for (int32_t i = 0; i < n; ++i) {
            putKeyedItem(keyed[i], window[first + i].bytes());
            keys[first + i] = keyed[i].key;
        }
    };
    // Merges the two sorted halves [0, half) and [half, half + upper), an
    // item of the lower half first among equal keys.  The lower items up to
    // the first whose key is above the upper half's first stay where they
    // are; the rest of the lower half goes aside and is merged with the
    // upper half from its old place on, and the upper items behind the last
    // one it gives stay too.
    std::vector<FileItem> asideItems(window.size());
    std::vector<uint64_t> asideKeys(window.size());
    const auto mergeHalves = [&](int32_t half, int32_t upper) {
        const int32_t end = half + upper;
        const auto from = static_cast<int32_t>(std::upper_bound(keys.begin(), keys.begin() + half, keys[half]) -
                                               keys.begin());
        const int32_t aside = half - from;
        if (aside == 0) return;
        std::copy(window.begin() + from, window.begin() + half, asideItems.begin());
        std::copy(keys.begin() + from, keys.begin() + half, asideKeys.begin());
        int32_t a = 0;
        int32_t b = half;
        int32_t out = from;
        while (a < aside && b < end) {
            if (asideKeys[a] <= keys[b]) {
                window[out] = asideItems[a];
                keys[out++] = asideKeys[a++];
            } else {
                window[out] = window[b];
                keys[out++] = keys[b++];
            }
        }
        std::copy(asideItems.begin() + a, asideItems.begin() + aside, window.begin() + out);
        std::copy(asideKeys.begin() + a, asideKeys.begin() + aside, keys.begin() + out);
    };
    const int32_t capacity = r.capacity;
    if (total <= capacity) {
        if (!readInto(0, 0, total)) return SortEnd::ReadFailed;
        sortPart(0, total);
        return writeFrom(0, 0, total) ? SortEnd::Done : SortEnd::WriteFailed;
    }
    const int32_t half = capacity / 2;
    const int32_t chunks = (total + half - 1) / half;
    const auto chunkSize = [&](int32_t c) { return std::min(half, total - c * half); };
    int64_t stepsLeft = static_cast<int64_t>(chunks) * (chunks - 1) / 2;
    for (int32_t i = 0; i + 1 < chunks; ++i) {
        if (!readInto(i * half, 0, half)) return SortEnd::ReadFailed;
        const bool firstPass = i == 0;
        if (firstPass) sortPart(0, half);
        for (int32_t j = i + 1; j < chunks; ++j) {
            const std::string left = std::to_string(stepsLeft);
            showMessage(kMsgTemporaryPrompt, msg::kSortingCrossReferences, left.c_str());
            const int32_t upper = chunkSize(j);
            SortEnd end = SortEnd::Done;
            if (!readInto(j * half, half, upper)) {
                end = SortEnd::ReadFailed;
            } else {
                if (firstPass) sortPart(half, upper);
                mergeHalves(half, upper);
                if (!writeFrom(j * half, half, upper)) end = SortEnd::WriteFailed;
            }
            if (end != SortEnd::Done) {
                closeTemporaryPrompt();
                return end;
            }
            --stepsLeft;
        }
        // The count of the next step is written over the last one's; the
        // prompt goes at the end of the pass.
        closeTemporaryPrompt();
        if (!writeFrom(i * half, 0, half)) return SortEnd::WriteFailed;
    }
    return SortEnd::Done;
}

}  // namespace

bool sortCrossRefFile(CrossRefRequest& r, LargeBufferReader read, LargeBufferWriter write) {
    const bool rewiring = (r.requestFlags & (kCrossRefShow | kCrossRefReload)) != 0;
    const char* name = rewiring ? kRewiringWorkFile : kDocumentationWorkFile;
    if (r.windowStorage == nullptr || r.capacity < 2 || r.workFile < 0) {
        r.windowItems = 0;
        return false;
    }
    const auto fail = [&](SortEnd how) {
        // Nothing of a half-sorted file is shown.
        r.windowItems = 0;
        r.windowFirst = 0;
        r.windowEnd = 0;
        showMessage(kMsgLine, how == SortEnd::ReadFailed ? msg::kFileDamaged : msg::kFileNotWritten, name);
        return false;
    };

    if ((r.requestFlags & kCrossRefWindowChanged) != 0) {
        if (!writeCrossRefItems(r.workFile, r.windowFirst, r.windowStorage + 1, r.windowEnd - r.windowFirst, write))
            return fail(SortEnd::WriteFailed);
        r.requestFlags = static_cast<uint16_t>(r.requestFlags & ~kCrossRefWindowChanged);
    }

    const int64_t size = plat::fileSize(r.workFile);
    if (size < 0) return fail(SortEnd::ReadFailed);
    const auto total = static_cast<int32_t>(size / kCrossRefItemBytes);
    int32_t first = 0;
    int32_t end = total;
    if (rewiring) {
        first = std::clamp(r.rangeStart, 0, total);
        end = std::clamp(r.rangeEnd, first, total);
    } else {
        const SortEnd sorted = sortWholeFile(r, total, read, write);
        if (sorted != SortEnd::Done) return fail(sorted);
    }

    const int32_t n = std::min<int32_t>(end - first, r.capacity);
    if (!readCrossRefItems(r.workFile, first, r.windowStorage + 1, n, read)) return fail(SortEnd::ReadFailed);
    r.windowFirst = first;
    r.windowEnd = first + n;
    r.windowItems = static_cast<uint16_t>(n);
    r.windowStorage[0] = n > 0 ? r.windowStorage[1] : CrossRefItem{};
    r.windowStorage[0].area = 0xFFFF;
    return true;
}
