// The editor tables and the STL line table: every statement of the block
// gets a display line, a block call a box of lines below its own line with
// one row for each pair of a left and a right parameter line, and the
// statement map says where each statement is shown and at which bracket
// depth.
#include <algorithm>
#include <cstring>

#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/memory.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr std::size_t kLineTableBytes = std::size_t{kLineTableRows} * kLineTableWords * sizeof(uint16_t);
constexpr std::size_t kLineMapBytes = std::size_t{kLineTableRows} * sizeof(uint16_t);
constexpr std::size_t kStatementMapBytes = std::size_t{kStatementMapEntries} * 2 * sizeof(uint16_t);

template <class T>
void allocateTable(T*& pointer, std::size_t bytes) {
    pointer = static_cast<T*>(plat::allocateZeroed(bytes));
}

template <class T>
void freeTable(T*& pointer) {
    plat::freeMemory(pointer);
    pointer = nullptr;
}

// Statement kinds (byte 0 of the kind entry) of the parameter lines of
// the left and the right side of a call box.
constexpr uint8_t kLeftParameter = 1;
constexpr uint8_t kRightParameter = 2;

constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

// Writes the rows of one layout.
class LineTableBuilder {
public:
    LineTableBuilder(const BlockContext& context, EditorTables& tables)
        : context_(context), table_(tables.lineTable), map_(tables.statementMap) {}

    uint16_t build();

private:
    // A row of the given code; false when it would stand in the last row,
    // which only the end row may take.
    bool row(uint16_t code, int first = -1, int second = -1) {
        if (row_ >= stlline::kLastRow) return false;
        uint16_t* words = table_[row_];
        words[stlline::kCodeWord] = code;
        if (first >= 0) words[stlline::kFirstStatementWord] = static_cast<uint16_t>(first);
        if (second >= 0) words[stlline::kSecondStatementWord] = static_cast<uint16_t>(second);
        ++row_;
        return true;
    }
    void end(int at) {
        std::memset(table_[at], 0, sizeof table_[at]);
        table_[at][stlline::kCodeWord] = stlline::kEnd;
    }
    void setColumns();
    // The box of the call whose header is at s; the result is the index
    // behind its last parameter line, or -1 when the layout ended.
    int box(int s);
    uint8_t kind(int s) const { return context_.statementKinds[s][0]; }

    const BlockContext& context_;
    uint16_t (*table_)[kLineTableWords];
    uint16_t (*map_)[2];
    int count_ = 0;
    int row_ = 0;
    uint16_t result_ = 1;
};

// The column word of each instruction: the bracket depth behind it.
void LineTableBuilder::setColumns() {
    int depth = 0;
    for (int s = blockCodeStart(context_); s < count_; ++s) {
        if (kind(s) != 0) continue;
        const int16_t cls = rgetlsym(context_, static_cast<int16_t>(s));
        if (cls >= 25 && cls <= 27) ++depth;
        if (cls == 28) --depth;
        map_[s][0] = static_cast<uint16_t>(depth);
    }
}

int LineTableBuilder::box(int s) {
    const uint16_t lines = context_.image[s].operand;
    if (lines > stlline::kMaxParameterLines) {
        showMessage(kMsgLine, msg::kTooManyParameterLines);
        end(0);
        result_ = 0;
        return -1;
    }
    const int e = s + lines;
    if (e >= count_) {
        showMessage(kMsgLine, msg::kParameterLinesPastEnd);
        end(0);
        result_ = 0;
        return -1;
    }
    const bool threeLines = g_programKind == kFailSafe || g_programKind == kStandard;
    bool placed = row(stlline::kBoxTop) && row(stlline::kBoxCall, s - 1) &&
                  row(stlline::kBoxCallHeader, s - 1, s);
    if (placed && threeLines)
        placed = row(stlline::kBoxLine1, s) && row(stlline::kBoxLine2, s) && row(stlline::kBoxLine3, s);
    placed = placed && row(stlline::kBoxAboveParameters);
    // Each row pairs the next left line with the next right one.
    int left = s + 1;
    int right = s + 1;
    while (placed) {
        while (left <= e && kind(left) != kLeftParameter) ++left;
        while (right <= e && kind(right) != kRightParameter) ++right;
        if (left > e && right > e) break;
        const int at = row_;
        placed = row(stlline::kBoxParameters, left <= e ? left : -1, right <= e ? right : -1);
        if (!placed) break;
        if (left <= e) {
            map_[left][0] = stlline::kLeftColumn;
            map_[left][1] = static_cast<uint16_t>(at);
            ++left;
        }
        if (right <= e) {
            map_[right][0] = stlline::kRightColumn;
            map_[right][1] = static_cast<uint16_t>(at);
            ++right;
        }
    }
    placed = placed && row(stlline::kBoxBottom);
    if (!placed) return -1;
    return e + 1;
}

uint16_t LineTableBuilder::build() {
    std::memset(table_, 0, kLineTableBytes);
    std::memset(map_, 0xFF, kStatementMapBytes);
    count_ = std::clamp<int>(context_.statementCount, 0, kMaxStatements);
    setColumns();
    int s = blockCodeStart(context_);
    while (s < count_) {
        if (kind(s) != 0) {
            s = box(s);
            if (s < 0) break;
            continue;
        }
        const int at = row_;
        const uint16_t code = rgetlsym(context_, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel
                                  ? stlline::kSegment
                                  : stlline::kStatement;
        if (!row(code, s)) break;
        map_[s][1] = static_cast<uint16_t>(at);
        ++s;
    }
    if (result_ == 0) return 0;  // ended at row 0 already
    if (s < count_) {
        showMessage(kMsgLine, msg::kBlockTooLongForDisplay);
        end(stlline::kLastRow);
        return 0;
    }
    end(row_);
    return 1;
}

}  // namespace

uint16_t allocEditorTables(EditorTables& tables, uint16_t online) {
    allocateTable(tables.lineTable, kLineTableBytes);
    allocateTable(tables.lineMap, kLineMapBytes);
    allocateTable(tables.statementMap, kStatementMapBytes);
    bool made = tables.lineTable != nullptr && tables.lineMap != nullptr && tables.statementMap != nullptr;
    if (online != 0) {
        allocateTable(tables.statusTable, std::size_t{kStatusTableRows} * kStatusTableRowBytes);
        allocateTable(tables.statusEntries, std::size_t{kStatusEntries} * kStatusEntryBytes);
        allocateTable(tables.statusOperands, std::size_t{kStatusOperands} * kStatusOperandBytes);
        allocateTable(tables.statusClasses, std::size_t{kStatementMapEntries} * sizeof(uint16_t));
        made = made && tables.statusTable != nullptr && tables.statusEntries != nullptr &&
               tables.statusOperands != nullptr && tables.statusClasses != nullptr;
    }
    if (made) return 1;
    showMessage(kMsgLine, msg::kNoMemory);
    freeEditorTables(tables, online);
    return 0;
}

void freeEditorTables(EditorTables& tables, uint16_t online) {
    freeTable(tables.lineTable);
    freeTable(tables.lineMap);
    freeTable(tables.statementMap);
    if (online != 0) {
        freeTable(tables.statusTable);
        freeTable(tables.statusEntries);
        freeTable(tables.statusOperands);
        freeTable(tables.statusClasses);
    }
}

void resetEditorTables(EditorTables& tables) {
    tables.firstLine = 0;
    tables.horizontalOffset = 0;
    tables.displayCounter1 = 0;
    tables.displayCounter2 = 1;
    tables.statusCounter = 0;
    tables.statusFirstStatement = 0;
    if (tables.lineTable != nullptr) std::memset(tables.lineTable, 0, kLineTableBytes);
    if (tables.statementMap != nullptr) std::memset(tables.statementMap, 0, kStatementMapBytes);
    if (tables.lineMap != nullptr) std::memset(tables.lineMap, 0, kLineMapBytes);
}

uint16_t buildStlLineTable(const BlockContext& context, EditorTables& tables) {
    if (tables.lineTable == nullptr || tables.statementMap == nullptr || context.image == nullptr ||
        context.statementKinds == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "linetable: buildStlLineTable");
        return 0;
    }
    LineTableBuilder builder(context, tables);
    return builder.build();
}
