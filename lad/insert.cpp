// Changing the contact or compare under the cursor into another one: a
// contact only changes its negation, a contact that becomes a compare is
// put into an AND bracket where it would otherwise stand alone in series,
// a compare keeps its operand when it becomes another compare, and a
// compare that becomes a contact leaves its bracket and asks for the
// contact's operand.  The statement list changes first, then the grid is
// patched in place.
#include <algorithm>
#include <utility>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {

constexpr uint16_t kInsAndBracket = 0x1200;    // U(
constexpr uint16_t kInsOrBracketCode = 0x1600;  // O(
constexpr uint16_t kInsBracketClose = 0x4C00;  // )
constexpr uint16_t kInsEmptyCode = 0xF820;
constexpr uint16_t kInsNegationBit = 0x0001;
constexpr uint16_t kInsOperandBits = 0x03FF;
constexpr int kInsOpcodeShift = 10;

// Attribute groups of the logic instructions.
constexpr int16_t kInsGroupLoad = 1;
constexpr int16_t kInsGroupLoadBracket = 2;
constexpr int16_t kInsGroupAndBracket = 4;
constexpr int16_t kInsGroupOrBracket = 6;
constexpr int16_t kInsGroupOrAlone = 8;
constexpr int16_t kInsGroupOrContact = 5;

// Instruction classes a compare turned into a contact takes.
constexpr uint16_t kInsClassL = 1;
constexpr uint16_t kInsClassLN = 3;
constexpr uint16_t kInsClassU = 4;
constexpr uint16_t kInsClassUN = 5;
constexpr uint16_t kInsClassO = 6;
constexpr uint16_t kInsClassON = 7;

bool insIsContact(uint16_t code) { return code == kContactOpen || code == kContactClosed; }
bool insIsCompare(uint16_t code) { return code >= kCompareGreater && code <= kCompareNotEqual; }

// The group of statement s; 0 outside the block's code.
int16_t insGroup(const BlockContext& block, int s) {
    if (s < std::max<int>(blockCodeStart(block), 0) || s >= block.statementCount) return 0;
    return getClassAttribute(rgetlsym(block, static_cast<int16_t>(s)));
}

int16_t insClass(const BlockContext& block, int s) {
    if (s < 0 || s >= block.statementCount) return 0;
    return rgetlsym(block, static_cast<int16_t>(s));
}

// The compare opcodes by element code 154-159.
constexpr uint16_t kInsCompareOpcodes[] = {40, 41, 42, 43, 44, 45};

// An empty statement turned into `code` at index, with the map entry of
// statement `mapFrom` (taken after the insertion): false when refused.
bool insInsertCode(BlockContext& block, EditorTables& tables, int index, uint16_t code, int mapFrom) {
    if (ladInsertStatement(block, tables, static_cast<int16_t>(index)) == 0) return false;
    block.image[index].code = code;
    if (mapFrom >= 0 && mapFrom < block.statementCount) {
        tables.statementMap[index][0] = tables.statementMap[mapFrom][0];
        tables.statementMap[index][1] = tables.statementMap[mapFrom][1];
    }
    return true;
}

bool insDepthHolds(const BlockContext& block) {
    int16_t lowest = 0;
    int16_t highest = 0;
    return ladCheckBracketDepth(block, lowest, highest) != 0;
}

// A contact under the cursor becomes a compare: 1, or 0 when the bracket
// could not be made (the undo set restored).
bool insContactToCompare(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int& s) {
    const int16_t before = insGroup(block, s - 1);
    const bool opensTerm = before == kInsGroupLoadBracket || before == kInsGroupAndBracket ||
                           before == kInsGroupOrBracket || before == kInsGroupOrAlone;
    if (!opensTerm && insGroup(block, s) != kInsGroupLoad) {
        // An O contact stays ORed: its compare goes into O( ).
        const uint16_t opening = insGroup(block, s) == kInsGroupOrContact ? kInsOrBracketCode : kInsAndBracket;
        if (!insInsertCode(block, tables, s, opening, s + 1) ||
            !insInsertCode(block, tables, s + 2, kInsBracketClose, s + 3) || !insDepthHolds(block)) {
            ladRestoreUndo(window, block, tables, view);
            return false;
        }
        ++s;
    }
    block.image[s] = Statement{kInsEmptyCode, 0};
    view.operandPending = 1;
    return true;
}

// A compare under the cursor becomes a contact: its bracket pair goes
// when it stood alone in it, and the contact takes the form its place
// asks for.  A contact that follows a rung's first statement after its
// bracket went is ANDed or ORed with it, never loaded: a load there would
// start a rung of its own.
bool insCompareToContact(BlockContext& block, EditorTables& tables, LadderView& view, int& s, uint16_t code) {
    const int16_t before = insGroup(block, s - 1);
    bool removed = false;
    if ((before == kInsGroupAndBracket || before == kInsGroupOrBracket) &&
        insClass(block, s + 1) == iclass::kBracketClose) {
        if (ladDeleteStatements(block, tables, static_cast<int16_t>(s - 1), 1) == 0 ||
            ladDeleteStatements(block, tables, static_cast<int16_t>(s), 1) == 0)
            return false;
        --s;
        removed = true;
    }
    const bool negated = code == kContactClosed;
    if (!removed && ladNewRungIndex(block, tables, view) == s - 1)
        view.pendingClass = negated ? kInsClassLN : kInsClassL;
    else if (before == kInsGroupOrBracket)
        view.pendingClass = negated ? kInsClassON : kInsClassO;
    else
        view.pendingClass = negated ? kInsClassUN : kInsClassU;
    block.image[s] = Statement{kInsEmptyCode, 0};
    view.operandPending = 1;
    return true;
}

}  // namespace

void ladReplaceElement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                       int16_t onCompare) {
    const int16_t r = view.scan.row;
    const int16_t c = view.scan.column;
    const uint16_t code = view.pendingElement;
    if (gridWord(tables, r, c) == code) return;
    int s = block.currentStatement;
    if (s < std::max<int>(blockCodeStart(block), 0) || s >= block.statementCount) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return;
    }
    if (!insIsContact(code) && !insIsCompare(code)) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return;
    }
    ladSaveUndo(block, tables, view);
    view.operandPending = 0;
    if (onCompare == 0) {
        if (insIsContact(code)) {
            Statement& statement = block.image[s];
            statement.code = code == kContactClosed ? static_cast<uint16_t>(statement.code | kInsNegationBit)
                                                    : static_cast<uint16_t>(statement.code & ~kInsNegationBit);
        } else if (!insContactToCompare(window, block, tables, view, s)) {
            return;
        }
    } else if (insIsContact(code)) {
        if (!insCompareToContact(block, tables, view, s, code)) {
            ladRestoreUndo(window, block, tables, view);
            return;
        }
    } else {
        Statement& statement = block.image[s];
        const uint16_t opcode = kInsCompareOpcodes[code - kCompareGreater];
        statement.code = static_cast<uint16_t>((opcode << kInsOpcodeShift) | (statement.code & kInsOperandBits));
    }
    // A contact or compare changed in place keeps its operand: a statement
    // the diagram cannot show there (an O( behind ON and O that becomes one
    // behind two O) is taken back at once.  One that waits for its operand
    // is checked once the operand is in.
    if (view.operandPending == 0 && ladBlockDrawable(block, view) == 0) {
        ladRestoreUndo(window, block, tables, view);
        block.currentStatement = static_cast<int16_t>(s);
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        return;
    }
    if (r >= 0 && r < kRows && c >= 0 && c <= kLastCell) tables.lineTable[r][c] = code;
    ladRedraw(window, block, tables, view, static_cast<int16_t>(r - 2), ladrender::kFourLines,
              ladrender::kPlainColours);
    view.scan.row = static_cast<int16_t>(std::max(r - 2, 0));
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    view.scan.row = r;
    block.currentStatement = static_cast<int16_t>(s);
}

// ---------------------------------------------------------------------------
// Inserting a contact or a compare at a wire slot.
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kInsLoadOpcode = 0x0400;     // L, with bits 9-0 kept
constexpr uint16_t kInsOrBracket = 0x1600;      // O(
constexpr uint16_t kInsLoadBracket = 0x0600;    // L(
constexpr uint16_t kInsOpcodeMask = 0xFC00;
constexpr int16_t kInsGroupAnd = 3;
constexpr int16_t kInsGroupOr = 5;
constexpr int16_t kInsGroupCompare = 11;
constexpr int16_t kInsGroupClose = 17;
constexpr int16_t kInsGroupOutput = 9;

int insCodeStart(const BlockContext& block) { return std::max<int>(blockCodeStart(block), 0); }

// The nearest statement before s that takes part in the logic, not below
// the code start; -1 for none.
int insPrevious(const BlockContext& block, int s) {
    for (int i = s - 1; i >= insCodeStart(block); --i)
        if (insGroup(block, i) != 0) return i;
    return -1;
}

int insNext(const BlockContext& block, int s) {
    for (int i = s + 1; i < block.statementCount; ++i)
        if (insGroup(block, i) != 0) return i;
    return -1;
}

bool insOpensTerm(int16_t group) {
    return group == kInsGroupLoadBracket || group == kInsGroupAndBracket || group == kInsGroupOrBracket;
}

void insMakeLoad(BlockContext& block, int s) {
    block.image[s].code = static_cast<uint16_t>(kInsLoadOpcode | (block.image[s].code & kInsOperandBits));
}

bool insElementCell(uint16_t code) { return code >= kContactOpen && code <= kCompareNotEqual; }

// An element (contact, compare, or a wire standing for a statement) at
// (r, c): its statement link, else 0.
uint16_t insElementLink(const EditorTables& tables, int r, int c) {
    const uint16_t code = gridWord(tables, r, c);
    const uint16_t link = columnLink(tables, r - 2, c);
    if (insElementCell(code) || (code == kWire && link != 0)) return link;
    return 0;
}

}  // namespace

uint16_t ladNeighbourLeft(EditorTables& tables, LadderView& view, int16_t& statement, uint16_t& parallelLeft) {
    parallelLeft = 0;
    const int r = view.scan.row;
    for (int c = view.scan.column - 1; c >= 1; --c) {
        const uint16_t code = gridWord(tables, r, c);
        if (const uint16_t link = insElementLink(tables, r, c); link != 0 || insElementCell(code)) {
            statement = static_cast<int16_t>(link);
            return 1;
        }
        if (code != kJunction) continue;
        if (gridWord(tables, r + 1, c) == kJunction) {
            for (int below = r + 1; below < kRows && gridWord(tables, below, c) == kJunction; ++below)
                if (gridWord(tables, below, c - 1) != 0 || gridWord(tables, below, c + 1) != 0) {
                    parallelLeft = 1;
                    return 0;
                }
        }
        if (gridWord(tables, r - 1, c) == kJunction) return 0;
    }
    return 0;
}

uint16_t ladNeighbourRight(EditorTables& tables, LadderView& view, int16_t& statement, uint16_t& parallelRight) {
    parallelRight = 0;
    const int r = view.scan.row;
    for (int c = view.scan.column + 1; c <= kLastCell; ++c) {
        const uint16_t code = gridWord(tables, r, c);
        if (code == kJunction) {
            if (gridWord(tables, r + 1, c) == kJunction) {
                parallelRight = 1;
                return 0;
            }
            if (gridWord(tables, r - 1, c) == kJunction) return 0;
            continue;
        }
        const uint16_t link = columnLink(tables, r - 2, c);
        if ((code >= kContactOpen && code <= kCoil) || code == kCoilSet || code == kCoilReset ||
            (code == kWire && link != 0)) {
            statement = static_cast<int16_t>(link);
            return 1;
        }
    }
    return 0;
}

uint16_t ladFindCompareBrackets(BlockContext& block, int16_t index, int16_t& opening, int16_t& closing) {
    const int16_t cls = insClass(block, index);
    if (cls != iclass::kLoadEdge && cls != iclass::kLoadNotEdge && !(cls >= 40 && cls <= 45)) return 0;
    const int p = insPrevious(block, index);
    const int n = insNext(block, index);
    if (p < 0 || n < 0) return 0;
    const int16_t pc = insClass(block, p);
    if (pc < 25 || pc > 27 || insClass(block, n) != iclass::kBracketClose) return 0;
    opening = static_cast<int16_t>(p);
    closing = static_cast<int16_t>(n);
    return 1;
}

uint16_t ladOpenOrGroup(BlockContext& block, EditorTables& tables, int16_t& index, int16_t& value) {
    value = 0;
    const int s = index;
    if (insGroup(block, s) != kInsGroupOr) return 1;
    if (insOpensTerm(insGroup(block, insPrevious(block, s)))) {
        insMakeLoad(block, s);
        return 1;
    }
    const uint16_t column = tables.statementMap[s][0];
    const uint16_t row = tables.statementMap[s][1];
    if (!insInsertCode(block, tables, s, kInsOrBracket, -1) ||
        !insInsertCode(block, tables, s + 2, kInsBracketClose, -1))
        return 0;
    for (int at : {s, s + 2}) {
        tables.statementMap[at][0] = column;
        tables.statementMap[at][1] = row;
    }
    if (!insDepthHolds(block)) {
        showMessage(kMsgLine, msg::kLadNoFurtherElement);
        return 0;
    }
    insMakeLoad(block, s + 1);
    index = static_cast<int16_t>(s + 1);
    value = 1;
    return 1;
}

uint16_t ladWrapCompare(BlockContext& block, EditorTables& tables, int16_t& index, uint16_t& shifted) {
    shifted = 0;
    const int s = index;
    if (insGroup(block, s) != kInsGroupCompare) return 1;
    shifted = 1;
    const uint16_t column = tables.statementMap[s][0];
    const uint16_t row = tables.statementMap[s][1];
    if (!insInsertCode(block, tables, s, kInsAndBracket, -1)) return 0;
    if (!insInsertCode(block, tables, s + 2, kInsBracketClose, -1)) return 0;
    for (int at : {s, s + 2}) {
        tables.statementMap[at][0] = column;
        tables.statementMap[at][1] = row;
    }
    index = static_cast<int16_t>(s + 1);
    if (!insDepthHolds(block)) {
        showMessage(kMsgLine, msg::kLadNoFurtherElement);
        return 0;
    }
    return 1;
}

// A U( that opens a term is made L( where nothing stands in front of it to
// AND with, or where the statement behind it is itself ANDed or ORed.
void insLoadBracketWhereAlone(BlockContext& block, int opening) {
    const int16_t before = insGroup(block, opening - 1);
    const int16_t after = insGroup(block, opening + 1);
    const bool alone = opening <= insCodeStart(block) ||
                       (before != kInsGroupLoad && before != kInsGroupAnd && before != kInsGroupOr);
    if (alone || after == kInsGroupAnd || after == kInsGroupOr) block.image[opening].code = kInsLoadBracket;
}

uint16_t ladWrapOrTerms(BlockContext& block, EditorTables& tables, int16_t& index, int16_t& opening,
                        int16_t& closing, int16_t flag) {
    if (flag == 0) return 1;
    const int segment = block.workStatement;  // the current segment
    const int p = insPrevious(block, index);
    if (p < 0) return 1;
    const int floor = insClass(block, segment) == iclass::kSegmentOrLabel ? segment + 1 : segment;
    if (p <= floor) return 1;
    int depth = 0;
    bool orAlone = false;
    int end = p;
    // Without a segment statement the segment's first statement is logic
    // of its own and belongs to the walk.
    for (int i = p; i >= floor && i >= insCodeStart(block); --i) {
        const int16_t g = insGroup(block, i);
        // An output, box, jump or call ends the rung in front of this one.
        if (depth == 0 && g == kInsGroupOutput) break;
        if (depth == 0 && g == 0) {
            const int16_t cls = insClass(block, i);
            if (!iclass::isNop(cls)) break;
        }
        end = i;
        if (g == kInsGroupLoad) {
            // A load inside a bracket starts the bracket's logic, not a term
            // of the walk's own level.
            if (depth == 0) break;
        } else if (g == kInsGroupLoadBracket || g == kInsGroupAndBracket || g == kInsGroupOrBracket) {
            // The terms are that bracket's: they begin behind it, and so
            // does the bracket that wraps them.
            if (depth == 0) {
                end = i + 1;
                break;
            }
            --depth;
        } else if (g == kInsGroupClose) {
            ++depth;
        } else if (g == kInsGroupOrAlone && depth == 0) {
            orAlone = true;
        }
    }
    if (!orAlone) return 1;
    if (!insInsertCode(block, tables, index, kInsBracketClose, -1) ||
        !insInsertCode(block, tables, end, kInsAndBracket, end + 1))
        return 0;
    opening = static_cast<int16_t>(end);
    closing = static_cast<int16_t>(index + 1);
    index = static_cast<int16_t>(index + 2);
    if (!insDepthHolds(block)) {
        showMessage(kMsgLine, msg::kLadNoFurtherElement);
        return 0;
    }
    insLoadBracketWhereAlone(block, opening);
    return 1;
}

uint16_t ladFindAndBracket(BlockContext& block, int16_t first, int16_t last, int16_t& opening, int16_t& closing) {
    int o = first - 1;
    while (o > insCodeStart(block) && insGroup(block, o) == 0) --o;
    if (o <= insCodeStart(block) - 1 || insClass(block, o) != 26) return 0;
    int c = last + 1;
    while (c < block.statementCount && insGroup(block, c) == 0) ++c;
    if (insClass(block, c) != iclass::kBracketClose) return 0;
    opening = static_cast<int16_t>(o);
    closing = static_cast<int16_t>(c);
    return 1;
}

uint16_t ladBalanceRange(BlockContext& block, int16_t& first, int16_t& last) {
    auto opens = [&](int i) {
        const int16_t cls = insClass(block, i);
        return cls >= 25 && cls <= 27;
    };
    for (int guard = 0; guard <= block.statementCount; ++guard) {
        int depth = 0;
        bool restarted = false;
        for (int i = first; i < last; ++i) {
            if (opens(i)) ++depth;
            else if (insClass(block, i) == iclass::kBracketClose) --depth;
            if (depth >= 0) continue;
            int count = 0;
            int f = first - 1;
            for (;;) {
                if (f < insCodeStart(block)) return 0;
                if (opens(f)) {
                    if (count == 0) break;
                    --count;
                } else if (insClass(block, f) == iclass::kBracketClose) {
                    ++count;
                }
                if (f == insCodeStart(block)) return 0;
                --f;
            }
            first = static_cast<int16_t>(f);
            restarted = true;
            break;
        }
        if (restarted) continue;
        while (depth != 0) {
            if (last >= block.statementCount - 1) return 0;
            ++last;
            const int16_t g = insGroup(block, last);
            if (g == kInsGroupLoad || g == kInsGroupLoadBracket) return 0;
            if (g == kInsGroupAndBracket || g == kInsGroupOrBracket) ++depth;
            else if (g == kInsGroupClose) --depth;
        }
        return 1;
    }
    return 0;
}

namespace {

// The latest statement of the elements that feed the vertical line in
// column j, rows top to bottom, from the left: each line reached through
// an element or a wire slot on its left leads on to the line or rail
// beyond it, whole.  0 when nothing feeds it.
int insLatestFeeding(const EditorTables& tables, int j, int top, int bottom) {
    auto cell = [&](int row, int column) { return gridWord(tables, row, column); };
    std::vector<uint8_t> seen(static_cast<size_t>(kRows) * kCells, 0);
    std::vector<std::pair<int, int>> lines;  // (column, a row of the line)
    int latest = 0;
    for (int row = top; row <= bottom; ++row) lines.emplace_back(j, row);
    while (!lines.empty()) {
        const auto [c, start] = lines.back();
        lines.pop_back();
        if (c <= 0 || seen[static_cast<size_t>(start) * kCells + c]) continue;
        // The whole line through (start, c); of the group's own line the
        // rows given.
        int from = start;
        int to = start;
        if (c != j) {
            while (from > 0 && cell(from - 1, c) == kJunction) --from;
            while (to + 1 < kRows && cell(to + 1, c) == kJunction) ++to;
        }
        for (int row = from; row <= to; ++row) {
            seen[static_cast<size_t>(row) * kCells + c] = 1;
            const uint16_t slot = cell(row, c - 1);
            if (!insElementCell(slot) && slot != kWire) continue;
            latest = std::max<int>(latest, insElementLink(tables, row, c - 1));
            if (c - 2 > 0 && cell(row, c - 2) == kJunction) lines.emplace_back(c - 2, row);
        }
    }
    return latest;
}

// Decision for an O alone: the ladder editor never writes one (no program
// kind accepts it), so a group that would need it refuses the insertion.
constexpr uint16_t kInsOrAloneRefused = 2;

// Whether the range [f, l] lies inside the last AND term of an OR of AND
// terms: walking back from l at its bracket level, an O alone comes
// before f.  What is ANDed behind such a range belongs inside that term,
// where the diagram cannot show it.
bool insInsideLastOrTerm(const BlockContext& block, int f, int l) {
    int depth = 0;
    for (int i = l; i >= insCodeStart(block); --i) {
        const int16_t g = insGroup(block, i);
        if (g == kInsGroupClose) {
            ++depth;
        } else if (g == kInsGroupLoad || g == kInsGroupCompare) {
            if (depth == 0) return false;
        } else if (insOpensTerm(g)) {
            if (depth == 0) return false;
            --depth;
        } else if (g == kInsGroupOrAlone) {
            if (depth == 0) return i < f;
        } else if (g != 0 && g != kInsGroupAnd && g != kInsGroupOr && depth == 0) {
            return false;  // the rung before
        }
    }
    return false;
}

// 1 with the index behind the group, 0 when there is none, or
// kInsOrAloneRefused.
uint16_t insFindParallelLeft(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index) {
    const int r = view.scan.row;
    auto cell = [&](int row, int column) { return gridWord(tables, row, column); };
    int j = view.scan.column;
    while (j > 0 && cell(r + 1, j) != kJunction) --j;
    if (j <= 0) return 0;
    int first = 0;
    bool found = false;
    // The first element of the upper line: the leftmost one right of the
    // group's left-hand vertical line (or the rail).
    for (int c = j - 1; c >= 1; --c) {
        if (found && cell(r + 1, c) == kJunction) break;
        if (const uint16_t link = insElementLink(tables, r, c); link != 0) {
            first = link;
            found = true;
        }
    }
    if (!found) return 0;
    int bottom = r + 1;
    while (bottom + 1 < kRows && cell(bottom + 1, j) == kJunction) ++bottom;
    if (cell(bottom, j + 1) != 0) return 0;
    int last = 0;
    for (int c = j - 1; c >= 1 && last == 0; --c) last = insElementLink(tables, bottom, c);
    if (last == 0) return 0;
    // Everything that feeds the line from the left belongs to the group:
    // branches that hang from its lines below its lower line, and one
    // joined on a line left of the group's own (an O behind the O of the
    // lower line) too.  Its last statement is the latest of them.
    last = std::max(last, insLatestFeeding(tables, j, r, bottom));
    int16_t f = static_cast<int16_t>(first);
    int16_t l = static_cast<int16_t>(last);
    if (ladBalanceRange(block, f, l) == 0) return 0;
    const int16_t firstClass = insClass(block, f);
    if (f > insCodeStart(block) && (firstClass == 6 || firstClass == 7)) {
        const int16_t before = insClass(block, insPrevious(block, f));
        if (before != iclass::kOrAlone && !(before >= 25 && before <= 27)) {
            if (!insInsertCode(block, tables, l + 1, kInsBracketClose, l) ||
                !insInsertCode(block, tables, f, kInsOrBracket, f + 1))
                return 0;
            l = static_cast<int16_t>(l + 1);
            const int16_t g = insGroup(block, f + 1);
            if (g == kInsGroupAnd || g == kInsGroupOr) insMakeLoad(block, f + 1);
        }
    }
    int16_t opening = 0;
    int16_t closing = 0;
    if (ladFindAndBracket(block, f, l, opening, closing) != 0) {
        l = closing;
    } else {
        if (insInsideLastOrTerm(block, f, l)) return kInsOrAloneRefused;
        int16_t at = static_cast<int16_t>(l + 1);
        if (ladWrapOrTerms(block, tables, at, opening, closing, 1) == 0) return 0;
        l = static_cast<int16_t>(at - 1);
    }
    index = static_cast<int16_t>(l + 1);
    return 1;
}

}  // namespace

uint16_t ladFindParallelLeft(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index) {
    return insFindParallelLeft(block, tables, view, index) == 1 ? 1 : 0;
}

// 1 with the index in front of the group, 0 when there is none, or
// kInsOrAloneRefused.
uint16_t insFindParallelRight(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index) {
    const int r = view.scan.row;
    auto cell = [&](int row, int column) { return gridWord(tables, row, column); };
    int j = view.scan.column;
    while (j <= kLastCell && cell(r + 1, j) != kJunction) ++j;
    if (j > kLastCell) return 0;
    int first = 0;
    for (int c = j + 1; c <= kLastCell && first == 0; ++c) first = insElementLink(tables, r, c);
    if (first == 0) return 0;
    // The lower line, traced from the left-hand vertical line.
    int last = 0;
    int row = r;
    int c = j;
    for (int guard = 0; guard < kRows * 2 && c <= kLastCell; ++guard) {
        if (cell(row + 1, c) == kJunction && row + 1 < kRows) {
            while (row + 1 < kRows && cell(row + 1, c) == kJunction) ++row;
            ++c;
        } else if (row > r && cell(row - 1, c) == kJunction) {
            while (row > 0 && cell(row - 1, c) == kJunction) --row;
            if (row <= r) break;
            ++c;
        } else {
            ++c;
        }
        if (row > r && c <= kLastCell) {
            if (const uint16_t link = insElementLink(tables, row, c); link != 0) last = link;
        }
    }
    if (last == 0) return 0;
    int16_t f = static_cast<int16_t>(first);
    int16_t l = static_cast<int16_t>(last);
    if (ladBalanceRange(block, f, l) == 0) return 0;
    const int16_t firstClass = insClass(block, f);
    if (f > insCodeStart(block) && (firstClass == 6 || firstClass == 7)) {
        const int16_t before = insClass(block, insPrevious(block, f));
        if (before != iclass::kOrAlone && !(before >= 25 && before <= 27)) return kInsOrAloneRefused;
    }
    int16_t opening = 0;
    int16_t closing = 0;
    if (ladFindAndBracket(block, f, l, opening, closing) != 0) {
        f = opening;
    } else {
        if (!insInsertCode(block, tables, l + 1, kInsBracketClose, l)) return 0;
        if (!insInsertCode(block, tables, f, kInsAndBracket, f + 1)) {
            ladDeleteStatements(block, tables, static_cast<int16_t>(l + 1), 1);
            return 0;
        }
        if (!insDepthHolds(block)) {
            ladDeleteStatements(block, tables, static_cast<int16_t>(l + 2), 1);
            ladDeleteStatements(block, tables, f, 1);
            return 0;
        }
        insLoadBracketWhereAlone(block, f);
    }
    index = f;
    return 1;
}

uint16_t ladFindParallelRight(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index) {
    return insFindParallelRight(block, tables, view, index) == 1 ? 1 : 0;
}

uint16_t ladInsertElementStatement(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index,
                                   int16_t firstForm, uint16_t& wrap) {
    if (ladInsertStatement(block, tables, index) == 0) return 0;
    if (firstForm != 0) {
        wrap = 0;
        return ladElementToInstruction(block, tables, view, index, 1, wrap);
    }
    const int16_t before = insGroup(block, insPrevious(block, index));
    if (insOpensTerm(before) || before == kInsGroupOrAlone) {
        wrap = 0;
        return ladElementToInstruction(block, tables, view, index, 1, wrap);
    }
    wrap = 1;
    return ladElementToInstruction(block, tables, view, index, 0, wrap);
}

uint16_t ladInsertElement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session) {
    const int16_t c = view.scan.column;
    const int16_t r = view.scan.row;
    ladSaveUndo(block, tables, view);
    auto refuse = [&]() -> uint16_t {
        ladRestoreUndo(window, block, tables, view);
        return 0;
    };
    int16_t fresh = block.currentStatement;
    int16_t firstForm = 0;
    if (const uint16_t stale = columnLink(tables, r - 2, c); stale != 0) {
        if (ladDeleteStatements(block, tables, static_cast<int16_t>(stale), 1) == 0) return refuse();
        tables.lineTable[r - 2][kFirstLinkWord + c / 2] = 0;
    }
    int16_t s = 0;
    uint16_t parallelLeft = 0;
    uint16_t parallelRight = 0;
    uint16_t wrap = 0;
    int16_t opening = 0;
    int16_t closing = 0;
    int16_t value = 0;
    if (ladNeighbourLeft(tables, view, s, parallelLeft) != 0) {
        // Behind a compare bracketed in series the element follows the
        // bracket; behind one that is an OR term of its own it joins that
        // term inside the bracket.
        if (ladFindCompareBrackets(block, s, opening, closing) != 0 &&
            (block.image[opening].code & 0xFF00) != kInsOrBracket)
            s = closing;
        if (ladOpenOrGroup(block, tables, s, value) == 0) return refuse();
        fresh = static_cast<int16_t>(s + 1);
        if (ladInsertElementStatement(block, tables, view, fresh, 0, wrap) == 0) return refuse();
    } else if (ladNeighbourRight(tables, view, s, parallelRight) != 0) {
        uint16_t wrapped = 0;
        const uint16_t series = ladMakeSeriesStart(block, tables, view, s, wrapped, 1);
        if (series == 0) return refuse();
        firstForm = series == 1 ? 1 : 0;
        if (ladFindCompareBrackets(block, s, opening, closing) != 0) s = opening;
        uint16_t shifted = 0;
        if (ladOpenOrGroup(block, tables, s, value) == 0 || ladWrapCompare(block, tables, s, shifted) == 0 ||
            ladWrapOrTerms(block, tables, s, opening, closing, static_cast<int16_t>(parallelLeft)) == 0)
            return refuse();
        fresh = shifted != 0 ? static_cast<int16_t>(s - 1) : s;
        if (ladInsertElementStatement(block, tables, view, fresh, firstForm, wrap) == 0) return refuse();
    } else if (const uint16_t left = parallelLeft != 0 ? insFindParallelLeft(block, tables, view, s) : 0; left != 0) {
        if (left == kInsOrAloneRefused) {
            showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
            return refuse();
        }
        fresh = s;
        if (ladInsertElementStatement(block, tables, view, fresh, 0, wrap) == 0) return refuse();
    } else if (parallelRight != 0) {
        const uint16_t found = insFindParallelRight(block, tables, view, s);
        if (found == kInsOrAloneRefused) {
            showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
            return refuse();
        }
        if (found == 0) return refuse();
        fresh = s;
        uint16_t wrapped = 0;
        const uint16_t series = ladMakeSeriesStart(block, tables, view, s, wrapped, 1);
        if (series == 0) return refuse();
        firstForm = series == 1 ? 1 : 0;
        if (ladInsertElementStatement(block, tables, view, fresh, firstForm, wrap) == 0) return refuse();
    } else {
        fresh = ladNewRungIndex(block, tables, view);
        if (ladInsertElementStatement(block, tables, view, fresh, 1, wrap) == 0) return refuse();
    }
    if (r >= 0 && r < kRows && c >= 0 && c <= kLastCell) tables.lineTable[r][c] = view.pendingElement;
    ladRedraw(window, block, tables, view, static_cast<int16_t>(r - 2), ladrender::kFourLines,
              ladrender::kPlainColours);
    view.scan.row = static_cast<int16_t>(std::max(r - 2, 0));
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    view.scan.row = r;
    block.currentStatement = fresh;
    view.operandPending = 1;
    uint16_t result = kGetAdr(window, block, tables, view, session);
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
    if (hotkey != 0) result = 0;
    if (result == 0) {
        view.operandPending = 0;
        ladRestoreUndo(window, block, tables, view);
        return hotkey != 0 ? hotkey : 0;
    }
    view.operandPending = 0;
    // Statements the diagram cannot show again would shut the block out
    // of it: the insertion is taken back.
    if (ladBlockDrawable(block, view) == 0) {
        ladRestoreUndo(window, block, tables, view);
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        return 0;
    }
    return 1;
}
