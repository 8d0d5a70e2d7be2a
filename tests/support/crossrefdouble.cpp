/*
 * Answers cross-reference requests from a fixed list of uses while keeping the found items in a
 * real work file. The constructor puts a static function into the service's hook, and that
 * function passes each request to the one current instance. A request first writes back a changed
 * window, then opens the work file or moves the range on, appends the matching uses and loads the
 * window again. Items lie in the file as six words, low byte first, and the request's positions
 * count items, not bytes.
 */
#include "crossrefdouble.h"

#include <algorithm>

#include "platform/files.h"
#include "shell/paths.h"

namespace testing_support {

namespace {

// The hook is a plain function without an instance argument, so it finds its double here; only one
// double may exist at a time.
CrossRefDouble* g_current = nullptr;

// The area of a bit of the request's operand kind: E 7, A 0, M 17.
uint16_t bitArea(uint16_t kind) {
    switch (kind) {
    case 7: return 0x20;
    case 0: return 0x30;
    case 17: return 0x40;
    // The areas compared with this are masked to 0xFC, so a request of another kind matches no
    // use.
    default: return 0xFFFF;
    }
}

void putWord(uint8_t* at, uint16_t w) {
    at[0] = static_cast<uint8_t>(w & 0xFF);
    at[1] = static_cast<uint8_t>(w >> 8);
}
uint16_t getWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void encode(const CrossRefItem& item, uint8_t* out) {
    const uint16_t words[6] = {item.area, item.operand, item.block, item.classAndSegment,
                               item.statement, item.usage};
    for (int i = 0; i < 6; ++i) putWord(out + 2 * i, words[i]);
}
CrossRefItem decode(const uint8_t* in) {
    return CrossRefItem{getWord(in),     getWord(in + 2), getWord(in + 4),
                        getWord(in + 6), getWord(in + 8), getWord(in + 10)};
}

int32_t itemsInFile(int handle) {
    return static_cast<int32_t>(plat::fileSize(handle) / kCrossRefItemBytes);
}

void writeItems(int handle, int32_t at, const CrossRefItem* items, int32_t n) {
    plat::fileSeek(handle, static_cast<int64_t>(at) * kCrossRefItemBytes, 0);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t bytes[kCrossRefItemBytes];
        encode(items[i], bytes);
        plat::fileWrite(handle, bytes, sizeof bytes);
    }
}

// The window from the range start to the end of the file, as far as it
// holds; slot 0 is the previous-item slot.
void reloadWindow(CrossRefRequest& r) {
    const int32_t total = itemsInFile(r.workFile);
    // A range start at or past the end of the file gives an empty window. With 10 items, start 7
    // and capacity 5, three items are read.
    const int32_t n = std::max<int32_t>(0, std::min<int32_t>(total - r.rangeStart, r.capacity));
    plat::fileSeek(r.workFile, static_cast<int64_t>(r.rangeStart) * kCrossRefItemBytes, 0);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t bytes[kCrossRefItemBytes];
        plat::fileRead(r.workFile, bytes, sizeof bytes);
        // The items start at slot 1, so the storage needs one slot more than the capacity.
        r.windowStorage[i + 1] = decode(bytes);
    }
    r.windowFirst = r.rangeStart;
    // The window end is exclusive, so end minus first is the number of items that a changed window
    // writes back.
    r.windowEnd = r.rangeStart + n;
    r.windowItems = static_cast<uint16_t>(n);
}

}  // namespace

CrossRefItem use(uint16_t area, uint16_t operand, uint16_t block, uint8_t instructionClass,
                 uint16_t statement, uint16_t blockMark) {
    // The instruction class goes into the high byte over a low byte of 1: class 3 gives 0x0301.
    return CrossRefItem{area, operand, block, static_cast<uint16_t>(instructionClass << 8 | 1),
                        statement, static_cast<uint16_t>(0x0001 | blockMark)};
}

CrossRefDouble::CrossRefDouble(std::vector<CrossRefItem> given) : uses(std::move(given)) {
    saved_ = g_crossRefStandIn;
    g_current = this;
    g_crossRefStandIn = serve;
}

CrossRefDouble::~CrossRefDouble() {
    g_crossRefStandIn = saved_;
    g_current = nullptr;
}

uint16_t CrossRefDouble::serve(CrossRefRequest& request) { return g_current->handle(request); }

std::string CrossRefDouble::workFilePath() const {
    char path[kPathBufferSize] = {};
    programFilePath(path, kRewiringWorkFile);
    return path;
}

std::vector<CrossRefItem> CrossRefDouble::fileItems() const {
    std::vector<CrossRefItem> out;
    plat::OpenFile file(plat::fileOpen(workFilePath(), plat::kOpenRead));
    if (!file.isOpen()) return out;
    uint8_t bytes[kCrossRefItemBytes];
    // A short read ends the loop, so an incomplete item at the end of the file is left out.
    while (plat::fileRead(file.handle(), bytes, sizeof bytes) == kCrossRefItemBytes)
        out.push_back(decode(bytes));
    return out;
}

uint16_t CrossRefDouble::handle(CrossRefRequest& r) {
    // Recorded before anything changes the request, so the call shows the range as the caller
    // passed it.
    calls.push_back({r.requestFlags, r.operandKind, r.firstOperand, r.count, r.rangeStart, r.rangeEnd});
    // A changed window goes back to its place in the file first.
    if (r.workFile >= 0 && (r.requestFlags & kCrossRefWindowChanged) != 0)
        writeItems(r.workFile, r.windowFirst, r.windowStorage + 1, r.windowEnd - r.windowFirst);
    // Show and reload requests keep the range they bring. Any other request starts a new, empty
    // work file if none is open, or else continues where the last range ended.
    if ((r.requestFlags & (kCrossRefShow | kCrossRefReload)) == 0) {
        if (r.workFile < 0 && r.operandKind != kCrossRefFinished) {
            r.workFile = plat::fileOpen(workFilePath(),
                                        plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
            if (r.workFile < 0) return 0;
            r.rangeStart = 0;
            r.rangeEnd = 0;
        } else if (r.workFile >= 0) {
            r.rangeStart = r.rangeEnd;
        }
    }
    if (r.operandKind == kCrossRefFinished) return 1;
    if ((r.requestFlags & kCrossRefCollect) != 0) {
        // One bit also lists the byte and the word uses over it.
        const uint16_t area = bitArea(r.operandKind);
        // The low five bits are cleared to get the byte's operand, and neighbouring bytes lie 32
        // apart. For operand 0x0065 the byte is 0x0060, and word uses at 0x0060 and 0x0040 both
        // match, since a word also covers the byte after its own.
        const uint16_t bytePart = r.firstOperand & 0xFFE0;
        std::vector<CrossRefItem> found;
        for (const CrossRefItem& u : uses) {
            const uint16_t a = u.area & 0xFC;
            const bool bit = a == area && u.operand == r.firstOperand;
            const bool byte = a == (area | 0x04) && u.operand == bytePart;
            const bool word = a == (area | 0x08) && (u.operand == bytePart || u.operand + 32 == bytePart);
            if (bit || byte || word) found.push_back(u);
        }
        // New items go behind those of earlier requests; the range then covers just the new ones,
        // and is empty when nothing was found.
        const int32_t end = itemsInFile(r.workFile);
        writeItems(r.workFile, end, found.data(), static_cast<int32_t>(found.size()));
        r.collected = static_cast<int32_t>(found.size());
        r.rangeStart = end;
        r.rangeEnd = itemsInFile(r.workFile);
        reloadWindow(r);
    }
    if ((r.requestFlags & (kCrossRefShow | kCrossRefReload)) != 0) reloadWindow(r);
    return 1;
}

}  // namespace testing_support
