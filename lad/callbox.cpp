// The parts of the ladder grid that the scan and the editor share: the
// element of a statement, the call box with its parameter rows, and the
// operand list behind a rung.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "lad/placement.h"
#include "lang/alloctable.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "shell/records.h"

using namespace ladgrid;

uint16_t ladgrid::elementCodeOf(int16_t instructionClass) {
    switch (instructionClass) {
        case 1: case 2: case 4: case 6: return kContactOpen;
        case 3: case 5: case 7: case 9: return kContactClosed;
        case 10: return kCoil;
        case 12: return kCoilSet;
        case 13: case 14: case 15: case 16: case 17: return static_cast<uint16_t>(164 + instructionClass - 13);
        case 18: return 170;
        case 19: return 171;
        case 20: return kCoilReset;
        case 21: return kCoilNegated;
        // Class 42 is written "!=" and compares for equal; 43 is "<" and 44
        // "<=": the codec's class numbers, drawn as what they test.
        case 40: return kCompareGreater;
        case 41: return kCompareGreaterEqual;
        case 42: return kCompareEqual;
        case 43: return kCompareLess;
        case 44: return kCompareLessEqual;
        case 45: return kCompareNotEqual;
        case 63: return 186;
        case 64: return 187;
        case 75: return 174;
        case 76: return 175;
        case 81: return kJumpConditional;
        default: return 0;
    }
}

bool Placement::setGridElement() {
    const int s = current();
    const uint16_t code = elementCodeOf(rgetlsym(block_, static_cast<int16_t>(s)));
    if (code != 0) putCell(s_.row, s_.column, code);
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(s));
    return true;
}

// The box rows of a call from the current row on.  n, the number of
// parameter lines, comes from a file or the controller: it is checked
// before any row is written.
bool Placement::placeCallBox() {
    const int call = current();
    const int count = std::min<int>(block_.statementCount, kStatementMapEntries);
    if (call + 1 >= count || block_.statementKinds[call + 1][0] != 3) return false;
    const uint16_t n = block_.image[call + 1].operand;
    if (n > kMaxCallParameters) return false;
    const int end = call + n + 2;
    if (end > count) return false;

    const uint16_t box[] = {kCallTop, kCallInstruction, kCallName, kCallLine1, kCallLine2, kCallLine3, kCallBlank};
    for (size_t i = 0; i < std::size(box); ++i) {
        if (i > 0 && !advanceDown()) return false;
        putCell(s_.row, 0, kCallRow);
        putCell(s_.row, 1, box[i]);
        if (box[i] == kCallInstruction) {
            putLink(s_.row, 17, static_cast<uint16_t>(call));
            setMapEntry(call, 1, s_.row);
        } else if (box[i] == kCallName) {
            putLink(s_.row, 17, static_cast<uint16_t>(call));
            putLink(s_.row, 18, static_cast<uint16_t>(call + 1));
            setMapEntry(call + 1, 1, s_.row);
        }
    }
    // Left and right parameter lines pair up row by row, each side in its
    // own order.
    int left = call + 2;
    int right = call + 2;
    while (left < end || right < end) {
        while (left < end && block_.statementKinds[left][0] != 1) ++left;
        while (right < end && block_.statementKinds[right][0] != 2) ++right;
        if (left >= end && right >= end) break;
        if (!advanceDown()) return false;
        putCell(s_.row, 0, kCallRow);
        if (left < end) {
            putLink(s_.row, 17, static_cast<uint16_t>(left));
            putCell(s_.row, 1, kCallParameter);
            setMapEntry(left, 1, s_.row);
            ++left;
        }
        if (right < end) {
            putLink(s_.row, 18, static_cast<uint16_t>(right));
            putCell(s_.row, 2, kCallParameter);
            setMapEntry(right, 2, s_.row);
            ++right;
        }
    }
    if (!advanceDown()) return false;
    putCell(s_.row, 0, kCallRow);
    putCell(s_.row, 1, kCallBottom);
    block_.currentStatement = static_cast<int16_t>(end - 1);
    callBoxPlaced = true;
    return true;
}

// The operand list of the rung that ends above the current row: every
// allocated operand of its elements and box rows once, sorted by area and
// size, then number.  Only while the session shows long texts.
bool Placement::appendOperandList() {
    LadderView& view = viewOf(s_);
    if (view.session == nullptr || view.session->longTextDisplay == 0 || block_.sectionTable == nullptr) return true;
    int first = -1;
    const int last = s_.row;
    for (int r = s_.rungRow; r < last; ++r) {
        if (cell(r, 0) != kJunction && cell(r, 1) != kBoxText) continue;
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            const uint16_t s = link(r, w);
            if (s == 0 || s >= kStatementMapEntries) continue;
            uint16_t entry = 0;
            if (findOperandEntry(block_.image[s], block_, entry, 0) != 1) continue;
            const Statement& st = block_.image[s];
            if (first < 0) {
                putCell(s_.row, 0, kListRow);
                putCell(s_.row, 1, kListTop);
                if (!advanceDown()) return false;
                first = s_.row;
            } else {
                bool named = false;
                for (int l = first; l < s_.row && !named; ++l) {
                    const Statement& other = block_.image[link(l, kFirstLinkWord)];
                    named = (other.code & 0xFC) == (st.code & 0xFC) && other.operand == st.operand;
                }
                if (named) continue;
            }
            putCell(s_.row, 0, kListRow);
            putCell(s_.row, 1, kListOperand);
            putLink(s_.row, kFirstLinkWord, s);
            if (!advanceDown()) return false;
        }
    }
    if (first < 0) return true;
    // Neighbours exchanged until the list is in order.
    auto key = [&](int r) {
        const Statement& st = block_.image[link(r, kFirstLinkWord)];
        return static_cast<uint32_t>((st.code & 0xFC) << 16 | st.operand);
    };
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int r = first; r + 1 < s_.row; ++r) {
            if (key(r) > key(r + 1)) {
                const uint16_t s = link(r, kFirstLinkWord);
                putLink(r, kFirstLinkWord, link(r + 1, kFirstLinkWord));
                putLink(r + 1, kFirstLinkWord, s);
                swapped = true;
            }
        }
    }
    putCell(s_.row, 0, kListRow);
    putCell(s_.row, 1, kListBottom);
    return advanceDown();
}

uint16_t placeCallBox(BlockContext& block, EditorTables& tables, LadderScanState& state) {
    return Placement(block, tables, state).run(&Placement::placeCallBox);
}

uint16_t setGridElement(BlockContext& block, EditorTables& tables, LadderScanState& state) {
    return Placement(block, tables, state).run(&Placement::setGridElement);
}
