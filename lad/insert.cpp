// Changing the contact or compare under the cursor into another one: a
// contact only changes its negation, a contact that becomes a compare is
// put into an AND bracket where it would otherwise stand alone in series,
// a compare keeps its operand when it becomes another compare, and a
// compare that becomes a contact leaves its bracket and asks for the
// contact's operand.  The statement list changes first, then the grid is
// patched in place.
#include <algorithm>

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
constexpr int16_t kInsClassBracketClose = 28;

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
        if (!insInsertCode(block, tables, s, kInsAndBracket, s + 1) ||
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
        insClass(block, s + 1) == kInsClassBracketClose) {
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
    if (r >= 0 && r < kRows && c >= 0 && c <= kLastCell) tables.lineTable[r][c] = code;
    ladRedraw(window, block, tables, view, static_cast<int16_t>(r - 2), ladrender::kFourLines,
              ladrender::kPlainColours);
    view.scan.row = static_cast<int16_t>(std::max(r - 2, 0));
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    view.scan.row = r;
    block.currentStatement = static_cast<int16_t>(s);
}
