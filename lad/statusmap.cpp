// The ladder view's part of the dynamic program display that needs no
// controller: the block made ready for the view, the header line, the
// statements recorded for the rows on the screen, and the online status
// table that colours the ladder from the recorded values.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/statusview.h"
#include "lang/classes.h"
#include "lang/codec.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "online/online.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace ladstatusmap {
namespace {

using namespace ladgrid;
using ladstatus::kRowBytes;
using ladstatus::kTableRows;

constexpr const char* kLocation = "C:\\VG\\KOEDIT";

// Instruction classes with a value of their own.
constexpr int16_t kFirstCompare = 40;
constexpr int16_t kLastCompare = 45;
constexpr int16_t kConditionalJump = 81;  // SPB

// Cell codes the recorded range and the map pass over.
bool isElement(uint16_t cell) { return cell != 0 && cell != kJunction && cell != kWire; }

uint16_t word(const EditorTables& tables, int row, int w) { return gridWord(tables, row, w); }

// The statement of element cell c of rung row r: its link two rows above.
uint16_t elementLink(const EditorTables& tables, int r, int c) { return columnLink(tables, r - 2, c); }

// The first row of the call box that row r belongs to (the row with the
// box's top edge), -1 when there is none.
int callBoxTop(const EditorTables& tables, int r) {
    for (int q = r; q >= 0 && word(tables, q, 0) == kCallRow; --q)
        if (word(tables, q, 1) == kCallTop) return q;
    for (int q = r; q < kRows && word(tables, q, 0) == kCallRow; ++q)
        if (word(tables, q, 1) == kCallTop) return q;
    return -1;
}

// The online status table of one computation: the rows from the first row
// shown, each cell taking the larger of its value and the one given.
class StatusMap {
public:
    StatusMap(const BlockContext& block, EditorTables& tables, int rows)
        : block_(block), tables_(tables), top_(tables.firstLine), rows_(std::clamp(rows, 0, kTableRows)) {
        const int end = endRow(tables);
        last_ = top_ + rows_ - 1;
        if (end >= 0) last_ = std::min(last_, end - 1);
    }

    void compute();

private:
    bool shown(int r) const { return r >= top_ && r <= last_; }
    uint8_t* at(int r, int index) {
        const int record = r - top_;
        if (record < 0 || record >= kTableRows || index < 0 || index >= kRowBytes) {
            // A row or cell the table does not hold: nothing changes.
            showMessage(kMsgLine, msg::kLadInternalError, kLocation);
            return nullptr;
        }
        return &tables_.statusTable[0][0] + static_cast<size_t>(record) * kRowBytes + static_cast<size_t>(index);
    }
    uint8_t get(int r, int index) {
        const uint8_t* cell = shown(r) ? at(r, index) : nullptr;
        return cell == nullptr ? 0 : *cell;
    }
    // Cell (r, index) takes v: true when that raised it.
    bool take(int r, int index, uint8_t v) {
        if (!shown(r)) return false;
        uint8_t* cell = at(r, index);
        if (cell == nullptr || *cell >= v) return false;
        *cell = v;
        return true;
    }
    uint16_t cell(int r, int c) const { return word(tables_, r, c); }
    bool value(int statement, uint8_t& v) const {
        return statementStatusValue(block_, tables_, statement, v) != 0;
    }

    void rungRow(int r);
    void leftJunction(int r, int c, uint8_t v);
    void flow(int r, int i, uint8_t v);
    void boxRow(int r);
    void callRow(int r);

    const BlockContext& block_;
    EditorTables& tables_;
    int top_;
    int rows_;
    int last_;
};

void StatusMap::compute() {
    std::memset(&tables_.statusTable[0][0], 0, static_cast<size_t>(kStatusTableRows) * kStatusTableRowBytes);
    tables_.statusFirstLine = static_cast<uint16_t>(top_);
    for (int r = top_; r <= last_; ++r) {
        uint8_t v = 0;
        switch (cell(r, 0)) {
            case kSegment:
            case kJump:
                if (value(word(tables_, r, kFirstLinkWord), v)) take(r, 0, v);
                break;
            case kJunction:
                rungRow(r);
                break;
            case kBoxSide:
                boxRow(r);
                break;
            case kCallRow:
                callRow(r);
                break;
            default:
                break;
        }
    }
}

void StatusMap::rungRow(int r) {
    for (int c = 1; c <= kLastCell; ++c) {
        if (!isElement(cell(r, c))) continue;
        uint8_t v = 0;
        if (!value(elementLink(tables_, r, c), v)) continue;
        take(r, c, v);
        leftJunction(r, c, v);
        if (c < kLastCell) flow(r, c + 1, v);
    }
    // The rail always carries 1.
    if (uint8_t* rail = at(r, 0)) *rail = ladstatus::kClosed;
}

void StatusMap::leftJunction(int r, int c, uint8_t v) {
    if (r == top_) {
        take(r, c - 1, v);
        return;
    }
    if (c <= 1) return;
    const int j = c - 1;
    if (!take(r, j, v)) return;
    // The line of the junction up and down, as far as nothing joins it from
    // the right.
    for (int q = r - 1; q >= r - 4 && q >= top_; --q) {
        if (cell(q, j) != kJunction || cell(q, c) != 0) break;
        take(q, j, v);
    }
    for (int q = r + 1; q <= r + 3 && q <= last_; ++q) {
        if (cell(q, j) != kJunction || cell(q, c) != 0) break;
        take(q, j, v);
    }
}

// The value flows right from column i of row r through wires and
// junctions; a vertical line met on the way is followed down afterwards,
// the line of the highest column first.
void StatusMap::flow(int r, int i, uint8_t v) {
    int pending[kCells];
    std::fill(std::begin(pending), std::end(pending), -1);
    // A bound on the steps, so that no grid, however damaged, keeps it going.
    int steps = kRows * kCells * 4;
    bool onRow = true;
    while (steps-- > 0) {
        if (onRow) {
            if (pending[i] < 0) {
                while (r - 1 >= top_ && cell(r - 1, i) == kJunction) --r;
                if (r + 1 <= last_ && cell(r + 1, i) == kJunction) pending[i] = r + 1;
            }
            take(r, i, v);
            if (i < kLastElementCell && cell(r, i + 1) == kWire) {
                take(r, i + 1, v);
                i += 2;
                continue;
            }
            onRow = false;
        }
        // The pending line of the highest column.
        int column = -1;
        for (int k = kCells - 1; k >= 0; --k) {
            if (pending[k] >= 0) {
                column = k;
                break;
            }
        }
        if (column < 0) return;
        int q = pending[column];
        pending[column] = -1;
        for (; q <= last_; ++q) {
            const uint16_t here = cell(q, column);
            if (here == kEnableWire) {
                for (int k = column; k >= 1; --k) take(q, k, v);
                break;
            }
            if (here != kJunction) break;
            take(q, column, v);
            if (column < kLastCell && cell(q, column + 1) != 0) {
                if (q + 1 <= last_ && cell(q + 1, column) == kJunction) pending[column] = q + 1;
                // The flow goes on to the right on this row.
                r = q;
                i = column;
                if (i < kLastElementCell && cell(r, i + 1) == kWire) {
                    take(r, i + 1, v);
                    i += 2;
                    onRow = true;
                }
                break;
            }
        }
    }
}

void StatusMap::boxRow(int r) {
    if (cell(r, 1) == kBoxBottom) {
        take(r, 1, get(r - 1, 1));
        return;
    }
    uint8_t v = 0;
    if (!value(word(tables_, r, kFirstLinkWord), v)) return;
    for (int q = r; q >= top_ && cell(q, 0) == kBoxSide; --q) take(q, 1, v);
}

void StatusMap::callRow(int r) {
    const int boxTop = callBoxTop(tables_, r);
    uint8_t v = 0;
    if (boxTop >= 0 && value(word(tables_, boxTop + 1, 17), v)) {
        take(r, 1, v);
        take(r, 2, v);
    }
    // Bit parameters: the signal state of their operand.
    for (int side = 0; side < 2; ++side) {
        if (cell(r, 1 + side) != kCallParameter) continue;
        const int s = word(tables_, r, 17 + side);
        if (s <= 0 || s >= std::min<int>(block_.statementCount, kStatementMapEntries)) continue;
        if (block_.statementKinds[s][1] != 21) continue;
        const uint8_t* record = statusRecordOfStatement(tables_, static_cast<int16_t>(s));
        take(r, 17 + side, record != nullptr ? static_cast<uint8_t>(1 + (record[5] & 1)) : 0);
    }
}

// The statement of the first element found in row r going down from it
// (the row whose links name it in `linkRow`), 0 at the end of the grid.
int firstStatementFrom(const EditorTables& tables, int r, int& linkRow) {
    for (; r < kRows; ++r) {
        switch (word(tables, r, 0)) {
            case kEnd:
                return 0;
            case kJunction:
                for (int c = 1; c <= kLastCell; ++c) {
                    if (!isElement(word(tables, r, c))) continue;
                    if (const uint16_t s = elementLink(tables, r, c); s != 0) {
                        linkRow = r - 2;
                        return s;
                    }
                }
                break;
            case kBoxSide:
                if (word(tables, r, 1) == kBoxText && word(tables, r, kFirstLinkWord) != 0) {
                    linkRow = r;
                    return word(tables, r, kFirstLinkWord);
                }
                break;
            case kCallRow:
                if (const int boxTop = callBoxTop(tables, r); boxTop >= 0 && word(tables, boxTop + 1, 17) != 0) {
                    linkRow = boxTop + 1;
                    return word(tables, boxTop + 1, 17);
                }
                break;
            case kJump:
                if (word(tables, r, kFirstLinkWord) != 0) {
                    linkRow = r;
                    return word(tables, r, kFirstLinkWord);
                }
                break;
            default:  // empty rows, segment rows, rung heads and operand lists
                break;
        }
    }
    return 0;
}

}  // namespace
}  // namespace ladstatusmap

using namespace ladstatusmap;

void prepareStatusBlock(BlockContext& block, EditorTables& tables, int16_t& codeStart) {
    const int start = std::clamp<int>(blockCodeStart(block), 0, kMaxStatements - 1);
    codeStart = static_cast<int16_t>(start);
    int count = std::min<int>(block.image[4].operand, kMaxStatements);
    if (count <= start) {
        // Nothing behind the header: one empty statement is shown.
        block.image[start] = Statement{kEmptyStatementCode, 0};
        std::memset(block.statementTexts[start], 0, sizeof block.statementTexts[start]);
        std::memset(block.statementKinds[start], 0, sizeof block.statementKinds[start]);
        std::memset(block.statementFields[start], 0, sizeof block.statementFields[start]);
        count = start + 1;
    }
    block.statementCount = static_cast<int16_t>(count);
    auto isSegment = [&](int s) { return rgetlsym(block, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel; };
    int current = std::max<int>(block.currentStatement, start);
    if (current < count && isSegment(current)) ++current;
    current = std::min(current, count - 1);
    block.currentStatement = static_cast<int16_t>(current);
    int segment = current;
    while (segment > start && !isSegment(segment)) --segment;
    block.workStatement = static_cast<int16_t>(segment);
    if (tables.statusClasses != nullptr)
        for (int s = start; s < count; ++s)
            tables.statusClasses[s] = static_cast<uint16_t>(rgetlsym(block, static_cast<int16_t>(s)));
    tables.statusCounter = 0;
    tables.firstLine = 0;
}

void drawStatusHeader(int16_t window, const BlockContext& block, const SessionRecord& session, uint16_t loops) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0) return;
    const int width = std::clamp<int>(info.width, 0, 132);
    char text[133] = {};
    std::memset(text, ' ', static_cast<size_t>(width));
    auto put = [&](int column, const char* part) {
        for (int i = 0; part[i] != '\0' && column + i < width; ++i) text[column + i] = part[i];
    };
    put(0, session.lastBlockName != nullptr ? session.lastBlockName : "");
    put(ladstatus::kSegmentLabelColumn, "SEG: ");
    put(ladstatus::kLoopLabelColumn, "<Last loop>");
    const int segment = block.workStatement;
    if (segment > 0 && segment < block.statementCount &&
        rgetlsym(block, static_cast<int16_t>(segment)) == iclass::kSegmentOrLabel) {
        char number[8] = {};
        std::snprintf(number, sizeof number, "%2u", static_cast<unsigned>((block.image[segment].code & 0x1FF) % 100));
        put(ladstatus::kSegmentColumn, number);
    }
    char count[16] = {};
    if (loops == kLastLoop)
        std::snprintf(count, sizeof count, " last loop>");
    else
        std::snprintf(count, sizeof count, "%6u.", static_cast<unsigned>(loops));
    put(ladstatus::kLoopColumn, count);
    win_writeText(window, 0, 0, kAttrWindow, text);
}

int16_t statusRangeFromView(const BlockContext& block, const EditorTables& tables, const LadderView& view,
                            uint16_t& count, int16_t windowRows) {
    count = 0;
    const int end = endRow(tables);
    if (end < 0) {
        showMessage(kMsgLine, msg::kLadInternalError, kLocation);
        return 0;
    }
    const int top = tables.firstLine;
    if (top > end) return 0;
    const int bottom = std::min(top + std::max<int>(windowRows, 1) - 1, end);
    int r = std::clamp<int>(view.scan.row, top, end);
    while (r > top && word(tables, r, 0) != kSegment) --r;
    int linkRow = r;
    const int first = firstStatementFrom(tables, r, linkRow);
    if (first <= 0) return 0;
    int last = first;
    for (int q = std::max(linkRow, 0); q <= bottom; ++q) {
        const uint16_t kind = word(tables, q, 0);
        if (kind == kEnd) break;
        int largest = 0;
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) largest = std::max<int>(largest, word(tables, q, w));
        if (kind == kSegment && q > r) {
            // The next segment: the recording ends in front of it.
            last = std::max(last, largest) - 1;
            break;
        }
        last = std::max(last, largest);
    }
    last = std::min<int>(last, block.statementCount - 1);
    count = static_cast<uint16_t>(std::clamp(last - first + 1, 0, kStatusMaxStatements));
    return static_cast<int16_t>(first);
}

void computeStatusMap(int16_t windowRows, const BlockContext& block, EditorTables& tables) {
    if (tables.statusTable == nullptr) return;
    StatusMap(block, tables, windowRows).compute();
}

uint16_t statementStatusValue(const BlockContext& block, const EditorTables& tables, int statement,
                              uint8_t& value) {
    value = ladstatus::kNoStatus;
    if (statement <= 0 || statement >= std::min<int>(block.statementCount, kStatementMapEntries)) return 0;
    // Outside the recorded range (the records a recording can hold, as
    // far as they came) there is no value.
    const uint8_t* record = statusRecordOfStatement(tables, static_cast<int16_t>(statement));
    if (record == nullptr) return 0;
    const int first = tables.statusFirstStatement;
    const int cls = tables.statusClasses != nullptr ? tables.statusClasses[statement]
                                                    : rgetlsym(block, static_cast<int16_t>(statement));
    auto fromRlo = [](const uint8_t* r) { return (r[0] & 1) != 0 ? ladstatus::kClosed : ladstatus::kOpen; };
    if (cls >= kFirstCompare && cls <= kLastCompare) {
        value = fromRlo(record);
    } else if (cls == kConditionalJump) {
        // A conditional jump goes by the result of the statement before it.
        const uint8_t* before = statement > first ? statusRecordOfStatement(tables, static_cast<int16_t>(statement - 1))
                                                  : nullptr;
        value = before != nullptr ? fromRlo(before) : ladstatus::kOpen;
    } else {
        value = static_cast<uint8_t>(1 + (record[5] & 1));
        // Bit 0 of the code word negates, except in a segment or label
        // statement, whose low bits are its number.
        if (cls != iclass::kSegmentOrLabel && (block.image[statement].code & 1) != 0)
            value = static_cast<uint8_t>(3 - value);
    }
    return 1;
}

uint16_t cellStatusValue(const BlockContext& block, const EditorTables& tables, int linkWord, int row,
                         uint8_t& value) {
    value = ladstatus::kNoStatus;
    if (linkWord < kFirstLinkWord || linkWord >= kLineTableWords) return 0;
    return statementStatusValue(block, tables, gridWord(tables, row, linkWord), value);
}
