// Deleting a contact or compare in the ladder editor: the element's
// statement goes, the rung is patched in place so that no gap and no empty
// parallel line is left, and the statements around the deleted one are
// tidied until the logic is well formed again (no empty, single-element or
// redundant bracket, no term that begins with U or O, no stray O alone).
//
// Nothing is touched before every statement the deletion removes has been
// found deletable; a refusal that only a later tidying step can meet
// leaves the statements as far as they got and the grid built anew from
// them, so that grid and statements never disagree.  Tidied statements
// that the ladder diagram cannot draw are never left behind: such a
// deletion is refused, and the block stays as it was, not even marked
// modified.  NOPs stand for wires, empty slots and empty branches; the
// tidying reads past them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/runglogic.h"
#include "platform/calltrace.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {


constexpr uint16_t kOpcodeBits = 0xFC00;
constexpr uint16_t kLoadOpcode = 0x0400;
constexpr uint16_t kLoadBracketCode = 0x0600;

constexpr int kRowBytes = kLineTableWords * sizeof(uint16_t);
constexpr int kMapBytes = 2 * sizeof(uint16_t);
constexpr int kWalkLimit = 20000;

bool openingBracket(int16_t cls) { return cls >= iclass::kLoadBracket && cls <= iclass::kOrBracket; }
bool contactClass(int16_t cls) { return cls == iclass::kLoad || (cls >= iclass::kLoadNot && cls <= iclass::kOrNot); }
bool andContact(int16_t cls) {
    return cls == iclass::kLoad || cls == iclass::kLoadNot || cls == iclass::kAnd || cls == iclass::kAndNot;
}
bool orContact(int16_t cls) {
    return cls == iclass::kLoad || cls == iclass::kLoadNot || cls == iclass::kOr || cls == iclass::kOrNot;
}
// A statement that ends a term the O alone behind it can join: a contact,
// a compare, a load of its own or a closed bracket.
bool compareClass(int16_t cls) { return cls >= iclass::kFirstCompare && cls <= iclass::kLastCompare; }
bool endsTerm(int16_t cls) {
    return contactClass(cls) || cls == iclass::kLoadEdge || cls == iclass::kLoadNotEdge ||
           cls == iclass::kBracketClose || compareClass(cls);
}

// A statement that can begin a term behind an O alone.
bool beginsTerm(int16_t cls) {
    return contactClass(cls) || cls == iclass::kLoadEdge || cls == iclass::kLoadNotEdge ||
           openingBracket(cls) || compareClass(cls);
}
// A statement of a rung's logic, in front of its outputs, boxes or calls.
bool logicClass(int16_t cls) { return beginsTerm(cls) || cls == iclass::kOrAlone || cls == iclass::kBracketClose; }

// The grid, the statement map and the statement arrays as they were before
// the deletion, to go back to when the block could not be drawn at all.
struct Snapshot {
    std::vector<unsigned char> grid, map, image, texts, fields, kinds;
    int16_t count = 0;
    int16_t current = 0;
};

void take(std::vector<unsigned char>& into, const void* from, std::size_t bytes) {
    into.resize(bytes);
    std::memcpy(into.data(), from, bytes);
}

Snapshot snapshotOf(const BlockContext& block, const EditorTables& tables) {
    Snapshot s;
    take(s.grid, tables.lineTable, static_cast<std::size_t>(kRows) * kRowBytes);
    take(s.map, tables.statementMap, static_cast<std::size_t>(kMaxStatements) * kMapBytes);
    take(s.image, block.image, kMaxStatements * sizeof(Statement));
    take(s.texts, block.statementTexts, kMaxStatements * 16);
    take(s.fields, block.statementFields, kMaxStatements * 5);
    take(s.kinds, block.statementKinds, kMaxStatements * 4);
    s.count = block.statementCount;
    s.current = block.currentStatement;
    return s;
}

void restoreGrid(const Snapshot& s, EditorTables& tables) {
    std::memcpy(tables.lineTable, s.grid.data(), s.grid.size());
    std::memcpy(tables.statementMap, s.map.data(), s.map.size());
}

void restoreAll(const Snapshot& s, BlockContext& block, EditorTables& tables) {
    restoreGrid(s, tables);
    std::memcpy(block.image, s.image.data(), s.image.size());
    std::memcpy(block.statementTexts, s.texts.data(), s.texts.size());
    std::memcpy(block.statementFields, s.fields.data(), s.fields.size());
    std::memcpy(block.statementKinds, s.kinds.data(), s.kinds.size());
    block.statementCount = s.count;
    block.currentStatement = s.current;
}

// The grid patch of one deletion: the cells, links and map columns of the
// rung under the cursor.
class RungPatch {
public:
    RungPatch(BlockContext& block, EditorTables& tables) : block_(block), tables_(tables) {}

    void closeGap(int row, int column);
    void removeEmptiedLine(int row, int column, int firstElementRow);
    void moveLinesUp(int r0, int lc, int rc);
    // Statements drawn as wire whose junction moved over them.
    const std::vector<int>& wireStatements() const { return wires_; }
    // The rung had a shape the patch does not take apart in place.
    bool irregular() const { return irregular_; }

private:
    uint16_t cell(int r, int c) const { return gridWord(tables_, r, c); }
    void set(int r, int c, uint16_t v) { setGridWord(tables_, r, c, v); }
    uint16_t link(int r, int c) const { return columnLink(tables_, r, c); }
    void setLink(int r, int c, uint16_t v) { setGridWord(tables_, r, kFirstLinkWord + c / 2, v); }
    bool verticalAt(int q, int c) const { return cell(q - 1, c) == kJunction || cell(q + 1, c) == kJunction; }
    bool freeAt(int q, int c) const { return cell(q - 1, c) == 0 && cell(q + 1, c) == 0; }
    bool continuesRight(int q, int c) const { return c < kLastCell && cell(q, c + 1) != 0; }
    bool rowHoldsNothing(int q) const {
        for (int k = 1; k <= kLastCell; ++k)
            if (cell(q, k) != 0) return false;
        return true;
    }
    void setMapColumn(uint16_t s, int delta) {
        if (s >= kMaxStatements || s >= static_cast<uint16_t>(block_.statementCount)) return;
        tables_.statementMap[s][0] = static_cast<uint16_t>(tables_.statementMap[s][0] + delta);
    }
    void setMapRow(uint16_t s, int row) {
        if (s >= kMaxStatements || s >= static_cast<uint16_t>(block_.statementCount)) return;
        tables_.statementMap[s][1] = static_cast<uint16_t>(row);
    }
    // Whether the line going down column c from row q (q itself included)
    // reaches a row that continues right of c.
    bool lineReachesRight(int q, int c) const {
        for (int k = 0; k < kWalkLimit && q < kLastRow; ++k, ++q) {
            if (continuesRight(q, c)) return true;
            if (cell(q + 1, c) != kJunction) return false;
        }
        return false;
    }
    void clearColumnUp(int from, int c, bool needEmptyLeft, bool needEmptyRight) {
        for (int q = from; q > 0; --q) {
            if (cell(q, c) != kJunction) break;
            if (needEmptyRight && c < kLastCell && cell(q, c + 1) != 0) break;
            if (needEmptyLeft && c > 0 && cell(q, c - 1) != 0) break;
            set(q, c, 0);
        }
    }

    BlockContext& block_;
    EditorTables& tables_;
    std::vector<int> wires_;
    bool irregular_ = false;
};

// Closing the gap: the elements behind the deleted one move one pair left
// up to the next junction that a line enters; such a junction moves left
// with its line as long as no element enters it from the left, and the
// rows that continue right of a moved junction are compacted in turn, the
// rightmost column first.
void RungPatch::closeGap(int row, int column) {
    uint16_t pending[kCells + 1] = {};
    auto takePending = [&](int k, int& r, int& c) {
        const int p = pending[k];
        r = p;
        c = k + 1;
        pending[k] = 0;
        int q = p + 1;
        while (q < kLastRow && cell(q, k) == kJunction && cell(q, k + 1) == 0) ++q;
        if (cell(q, k) == kJunction && q > p && continuesRight(q, k)) pending[k] = static_cast<uint16_t>(q);
    };
    auto rightmostPending = [&](int from, int& r, int& c) {
        for (int k = std::min(from, kCells); k >= 0; --k)
            if (pending[k] != 0) {
                takePending(k, r, c);
                return true;
            }
        return false;
    };
    int r = row;
    int c = column;
    for (int guard = 0; guard < kWalkLimit; ++guard) {
        if (c < 1 || c > kLastElementCell - 1 || cell(r, c) != kWire) return;
        const int j = c + 1;
        bool junctionLine = false;
        if (cell(r - 1, j) == kJunction) {
            while (r > 0 && cell(r - 1, j) == kJunction) --r;
            junctionLine = true;
        } else if (cell(r + 1, j) == kJunction) {
            junctionLine = true;
        } else if (j == kLastElementCell) {
            if (!rightmostPending(kLastElementCell, r, c)) return;
            continue;
        }
        if (!junctionLine) {
            // The pair behind the junction moves one pair left.
            if (cell(r, j) != kJunction) return;
            set(r, c, cell(r, c + 2));
            set(r, c + 2, kWire);
            const uint16_t moved = link(r - 2, c + 2);
            if (moved != 0) {
                setLink(r - 2, c, moved);
                setLink(r - 2, c + 2, 0);
                setMapColumn(moved, -2);
            }
            c += 2;
            continue;
        }
        int bottom = r;
        while (bottom < kLastRow && cell(bottom + 1, j) == kJunction) ++bottom;
        bool stays = false;
        for (int q = r; q <= bottom; ++q) {
            const uint16_t left = cell(q, j - 1);
            if (left != 0 && left != kWire) stays = true;
        }
        if (stays || j < 2) {
            if (!rightmostPending(j, r, c)) return;
            continue;
        }
        // The junction moves one pair left with its line.  A line that
        // already runs in the column it moves into is kept as it was.
        std::vector<bool> hadLine;
        for (int q = r; q <= bottom; ++q) hadLine.push_back(cell(q, j - 2) == kJunction);
        for (int q = r; q <= bottom; ++q) {
            const uint16_t wireLink = link(q - 2, j - 1);
            if (cell(q, j - 1) == kWire && wireLink != 0) {
                wires_.push_back(wireLink);
                setLink(q - 2, j - 1, 0);
            }
            set(q, j - 2, kJunction);
            set(q, j - 1, 0);
            if (j < kLastElementCell) {
                if (continuesRight(q, j)) {
                    set(q, j - 1, kWire);
                    set(q, j, kJunction);
                    if (pending[j] == 0) pending[j] = static_cast<uint16_t>(q);
                } else {
                    set(q, j, 0);
                }
            }
        }
        if (j == kLastElementCell) {
            for (int q = bottom; q > r && cell(q, j - 3) == 0; --q)
                if (!hadLine[static_cast<size_t>(q - r)]) set(q, j - 2, 0);
            set(r, kLastElementCell, kJunction);
            set(r, kLastElementCell - 1, kWire);
            if (cell(bottom + 1, kLastElementCell) != kEnableWire)
                for (int q = bottom; q > r && cell(q, kLastCell) == 0; --q) set(q, kLastElementCell, 0);
        }
        if (pending[j] != 0 && pending[j - 2] == 0) pending[j - 2] = pending[j];
        pending[j] = 0;
        if (!rightmostPending(kLastElementCell, r, c)) return;
    }
}

// The lines hanging between columns lc and rc below the removed line on
// row r0 move up into it, as one piece: their cells and links, and the
// lines in lc and rc shortened below them.  Nothing moves when anything
// else enters the piece from the left or leaves it to the right, or when
// anything stands between the removed line and the piece: the lines then
// stay where they are, which conducts the same.
void RungPatch::moveLinesUp(int r0, int lc, int rc) {
    int s = r0;
    while (s < kLastRow && cell(s + 1, lc) == kJunction && cell(s, lc + 1) == 0) ++s;
    const int delta = s - r0;
    if (delta <= 0 || rc - lc < 2) return;
    auto lineEnd = [&](int c) {
        int q = r0;
        while (q < kLastRow && cell(q + 1, c) == kJunction) ++q;
        return q;
    };
    const int lcEnd = lineEnd(lc);
    const int rcEnd = lineEnd(rc);
    const int linesEnd = std::max(lcEnd, rcEnd);
    // The piece takes along what hangs from its own junctions below the
    // two lines.
    auto insideOnly = [&](int q) {
        bool inside = false;
        for (int k = lc + 1; k < rc; ++k) inside = inside || cell(q, k) != 0;
        return inside;
    };
    int bottom = linesEnd;
    while (bottom < kLastRow && insideOnly(bottom + 1) && cell(bottom + 1, lc) == 0 && cell(bottom + 1, rc) == 0)
        ++bottom;
    if (bottom < kLastRow && insideOnly(bottom + 1)) {
        irregular_ = true;
        return;
    }
    for (int q = r0 + 1; q <= linesEnd; ++q) {
        bool blocked = false;
        for (int k = lc + 1; k < rc; ++k) {
            if (q < s && cell(q, k) != 0) blocked = true;
            if ((k & 1) != 0 && q < s && link(q - 2, k) != 0) blocked = true;
        }
        // Nothing else hangs on the two lines that are shortened.
        if (lc > 0 && cell(q, lc - 1) != 0) blocked = true;
        if (cell(q, rc + 1) != 0) blocked = true;
        if (blocked) {
            irregular_ = true;
            return;
        }
    }
    for (int q = s; q <= bottom; ++q)
        for (int k = lc + 1; k < rc; ++k) {
            set(q - delta, k, cell(q, k));
            set(q, k, 0);
            if ((k & 1) == 0) continue;
            const uint16_t moved = link(q - 2, k);
            setLink(q - 2, k, 0);
            setLink(q - 2 - delta, k, moved);
            if (moved != 0) setMapRow(moved, q - delta);
        }
    auto shorten = [&](int c, int end) {
        if (c == 0) return;  // the rail is trimmed afterwards
        for (int q = r0 + 1; q <= end - delta; ++q) set(q, c, cell(q + delta, c));
        if (cell(end + 1, c) != kJunction)
            for (int q = std::max(end - delta + 1, r0 + 1); q <= end; ++q) set(q, c, 0);
    };
    shorten(lc, lcEnd);
    shorten(rc, rcEnd);
}

// Removing an emptied line: a line of wire left between two junctions (or
// from the rail) goes, and the lines below move up into its place when
// both of its ends lead down to them.
void RungPatch::removeEmptiedLine(int row, int column, int firstElementRow) {
    // The test: the line through the cursor holds nothing but wire.
    int r = row;
    int c = column;
    if (cell(r, c) == 0)
        while (c > 0 && cell(r, c) == 0) --c;
    while (c < kLastElementCell && cell(r, c + 1) != 0 && freeAt(r, c)) ++c;
    if (cell(r, c) == kJunction) --c;
    for (int guard = 0; guard < kWalkLimit; ++guard) {
        while (c > 0 && cell(r, c) != 0 && !verticalAt(r, c)) {
            const uint16_t code = cell(r, c);
            if (code != kWire && code != kJunction) return;
            --c;
        }
        if (c < 1 || cell(r - 1, c) == kJunction) break;
        // Down the line from the stop: another line leaving it to the
        // right ends the test; else a row with something on its left
        // carries the walk on.
        int endRowFound = -1;
        int walkRow = -1;
        for (int q = r + 1; q < kLastRow && cell(q, c) == kJunction; ++q) {
            if (continuesRight(q, c)) {
                endRowFound = q;
                break;
            }
            if (walkRow < 0 && cell(q, c - 1) != 0) walkRow = q;
        }
        if (endRowFound >= 0) {
            r = endRowFound;
            break;
        }
        if (walkRow < 0) break;
        r = walkRow;
        c = c - 1;
    }
    if (r == firstElementRow) {
        int q = r + 1;
        while (q < kLastRow && cell(q, c) == kJunction && !continuesRight(q, c)) ++q;
        if (cell(q, c) != kJunction || !continuesRight(q, c)) return;
    }

    // The removal on the cursor row.
    const int r0 = row;
    int lc = column;
    while (lc > 0 && freeAt(r0, lc) && cell(r0, lc) != 0) --lc;
    int rc = column;
    while (rc < kLastElementCell && freeAt(r0, rc) && cell(r0, rc) != 0) ++rc;
    for (int k = lc + 1; k < rc; ++k) {
        set(r0, k, 0);
        if ((k & 1) != 0) setLink(r0 - 2, k, 0);
    }
    const int firstLc = lc;

    // The left end.
    int r1 = r0;
    bool leftJoined = false;
    if (cell(r0 + 1, lc) == kJunction || (lc > 0 && cell(r0, lc - 1) != 0)) {
        leftJoined = cell(r0 + 1, lc) != kJunction || lineReachesRight(r0, lc);
    } else {
        if (cell(r0, lc + 1) == 0) set(r0, lc, 0);
        int q = r0 - 1;
        for (; q > 0; --q) {
            if (cell(q, lc) != kJunction || cell(q, lc + 1) != 0 || (lc > 0 && cell(q, lc - 1) != 0)) break;
            set(q, lc, 0);
        }
        r1 = q;
    }

    // The right end.
    while (rc < kLastElementCell && !verticalAt(r0, rc) && cell(r0, rc) != 0) {
        set(r0, rc, 0);
        if ((rc & 1) != 0) setLink(r0 - 2, rc, 0);
        ++rc;
    }
    bool rightJoined = false;
    if (cell(r0 + 1, rc) == kJunction || (rc < kLastCell && cell(r0, rc + 1) != 0)) {
        // A right line that comes down from above carries what moves up
        // into the removed line on just as well.
        rightJoined = cell(r0 + 1, rc) != kJunction || lineReachesRight(r0, rc) || cell(r0 - 1, rc) == kJunction;
    } else {
        clearColumnUp(r0, rc, true, true);
    }

    // Both ends lead down: the lines below move up into the removed one.
    if (leftJoined && rightJoined) moveLinesUp(r0, lc, rc);

    // The rail follows the rows that still lead to it.
    if (firstLc == 0) {
        for (int q = r1 + 1; q < kLastRow; ++q) {
            bool line = false;
            for (int k = 1; k <= kLastCell; ++k)
                if (cell(q, k) == kJunction) line = true;
            if (!line) break;
            if (cell(q, 0) == 0) set(q, 0, kJunction);
        }
    }
    int last = r1;
    while (last + 1 < kLastRow && cell(last + 1, 0) == kJunction) ++last;
    for (int q = last; q >= r1 && q > 0; --q) {
        if (!rowHoldsNothing(q)) break;
        set(q, 0, 0);
    }
}

// The statement clean-up after the element's statement went.
class Tidy {
public:
    Tidy(BlockContext& block, EditorTables& tables, LadderView& view, int current)
        : block_(block), tables_(tables), view_(view), current_(current) {}

    // 1 done, 0 refused (the message shown).
    bool run();

private:
    int16_t cls(int s) const {
        if (s < 0 || s >= block_.statementCount) return -1;
        return rgetlsym(block_, static_cast<int16_t>(s));
    }
    int start() const { return std::max<int>(blockCodeStart(block_), 0); }
    int count() const { return block_.statementCount; }
    // The nearest statement before s that is no NOP; start() - 1 when
    // there is none.
    int before(int s) const {
        int b = s - 1;
        while (b >= start() && iclass::isNop(cls(b))) --b;
        return std::max(b, start() - 1);
    }
    // The first statement from s on that is no NOP; count() when none.
    int from(int s) const {
        while (s < count() && iclass::isNop(cls(s))) ++s;
        return s;
    }
    bool remove(int s, int n = 1) {
        // A NOP that goes may be drawn as a wire: its link goes with it (a
        // refused deletion has the grid built anew anyway).
        const int end = std::max(endRow(tables_), 0);
        for (int r = 0; r < end; ++r)
            for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w)
                if (const uint16_t link = gridWord(tables_, r, w); link >= s && link < s + n)
                    setGridWord(tables_, r, w, 0);
        if (ladDeleteStatements(block_, tables_, static_cast<int16_t>(s), static_cast<int16_t>(n)) == 0) return false;
        if (current_ > s) current_ = std::max(s, current_ - n);
        return true;
    }
    void takeOpcode(int s, uint16_t code) {
        block_.image[s].code = static_cast<uint16_t>((code & kOpcodeBits) | (block_.image[s].code & ~kOpcodeBits));
    }
    int matchingClose(int opening) const {
        int depth = 0;
        for (int s = opening + 1; s < count(); ++s) {
            const int16_t k = cls(s);
            if (openingBracket(k)) ++depth;
            if (k == iclass::kBracketClose) {
                if (depth == 0) return s;
                --depth;
            }
        }
        return -1;
    }
    // Whether the bracket from opening to close holds an O alone of its own.
    bool holdsOrAlone(int opening, int close) const {
        int depth = 0;
        for (int s = opening + 1; s < close; ++s) {
            const int16_t k = cls(s);
            if (openingBracket(k)) ++depth;
            if (k == iclass::kBracketClose) --depth;
            if (k == iclass::kOrAlone && depth == 0) return true;
        }
        return false;
    }

    // Whether statement s is an OR element (O, ON or O() that makes up the
    // whole term behind an O alone: before it only NOPs up to the O alone,
    // behind it (and its bracket) nothing that ANDs.
    bool loneOrTerm(int s) const {
        const int16_t k = cls(s);
        if (k != iclass::kOr && k != iclass::kOrNot && k != iclass::kOrBracket) return false;
        if (before(s) < start() || cls(before(s)) != iclass::kOrAlone) return false;
        const int end = k == iclass::kOrBracket ? matchingClose(s) : s;
        if (end < 0) return false;
        const int16_t next = cls(from(end + 1));
        return next != iclass::kAnd && next != iclass::kAndNot && next != iclass::kAndBracket && !compareClass(next);
    }

    enum class Step { None, Applied, Refused };
    // rungStart: the index of the rung's first statement.
    Step rungBracket(int rungStart);
    Step pass();
    Step rulesAt(int cur, bool elsewhere, int rungStart);

    BlockContext& block_;
    EditorTables& tables_;
    LadderView& view_;
    int current_;
};

// A rung whose whole logic stands in a bracket loses it: its logic reads
// the same without it.
Tidy::Step Tidy::rungBracket(const int first) {
    if (!openingBracket(cls(first))) return Step::None;
    const int close = matchingClose(first);
    if (close < 0) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return Step::Refused;
    }
    // Only a bracket around the rung's whole logic goes: one with more
    // logic behind it draws as it is (a U( or O( there has become L().
    if (logicClass(cls(from(close + 1)))) return Step::None;
    if (!remove(close)) return Step::Refused;
    if (!remove(first)) return Step::Refused;
    return Step::Applied;
}

Tidy::Step Tidy::pass() {
    // Where the rung's statements begin; a pass ends with its first change.
    const int first = ladNewRungIndex(block_, tables_, view_);
    const Step bracket = rungBracket(from(first));
    if (bracket != Step::None) return bracket;
    const Step here = rulesAt(current_, false, first);
    if (here != Step::None) return here;
    // The statement in front of the gap: a bracket left around it alone.
    if (current_ - 1 >= start()) {
        const Step front = rulesAt(current_ - 1, false, first);
        if (front != Step::None) return front;
    }
    // The rest of the rung's logic: a deletion can leave an empty term or
    // bracket or a term start further off as well.  Brackets that only
    // group are left as they are there.
    for (int s = std::max(first, start()); s < count(); ++s) {
        const Step step = rulesAt(s, true, first);
        if (step != Step::None) return step;
        if (!logicClass(cls(s)) && !iclass::isNop(cls(s))) break;
    }
    return Step::None;
}

Tidy::Step Tidy::rulesAt(const int cur, const bool elsewhere, const int rungStart) {
    const bool atCurrent = cur == current_;
    const int16_t here = cls(cur);
    // An O alone that no term precedes.  A NOP between them is no term:
    // NOP 0 behind an O alone stands for an empty branch.
    if (here == iclass::kOrAlone && cur >= start() && (before(cur) < start() || !endsTerm(cls(before(cur)))))
        return remove(cur) ? Step::Applied : Step::Refused;
    // An O alone in front of the current statement with no term behind it;
    // a term behind the NOPs of an empty branch is one.
    if (cur > start() && cls(cur - 1) == iclass::kOrAlone && !beginsTerm(cls(from(cur)))) {
        if (!remove(cur - 1)) return Step::Refused;
        if (atCurrent) current_ = cur - 1;
        return Step::Applied;
    }
    // An O alone in front of a term that is one OR element alone (an O or
    // ON contact, or an O( bracket, with nothing ANDed behind it) adds
    // nothing: the element ORs just as well without it, and an O( or an
    // ON behind an O alone has no drawing of its own.
    if (!elsewhere && loneOrTerm(cur)) {
        if (!remove(before(cur))) return Step::Refused;
        return Step::Applied;
    }
    // An empty bracket.
    if (here == iclass::kBracketClose && cur > start() && openingBracket(cls(cur - 1))) {
        if (!remove(cur - 1, 2)) return Step::Refused;
        if (atCurrent) current_ = cur - 1;
        return Step::Applied;
    }
    // A bracket that the deletion left holding NOPs alone: its NOPs would
    // wire it through (an O( of them would make the whole OR true), so it
    // goes with them.  Elsewhere such a bracket is the block's own.
    if (!elsewhere && (here == iclass::kBracketClose || iclass::isNop(here)) && before(cur) >= start() &&
        openingBracket(cls(before(cur))) && cls(from(cur)) == iclass::kBracketClose) {
        const int opening = before(cur);
        if (!remove(opening, from(cur) - opening + 1)) return Step::Refused;
        if (atCurrent) current_ = opening;
        return Step::Applied;
    }
    // A bracket around a single contact: the contact takes its opcode.
    if (!elsewhere && contactClass(here) && cur > start() && cur + 1 < count() && openingBracket(cls(cur - 1)) &&
        cls(cur + 1) == iclass::kBracketClose) {
        takeOpcode(cur, block_.image[cur - 1].code);
        if (!remove(cur + 1)) return Step::Refused;
        if (!remove(cur - 1)) return Step::Refused;
        if (atCurrent) current_ = cur - 1;
        return Step::Applied;
    }
    // A U or O that begins a term becomes L; NOPs in front of it do not
    // begin the term.
    if (here >= iclass::kAnd && here <= iclass::kOrNot) {
        const int16_t front = cls(before(cur));
        if (cur <= start() || before(cur) < start() || openingBracket(front) || front == iclass::kSegmentOrLabel ||
            cur == from(rungStart)) {
            takeOpcode(cur, kLoadOpcode);
            return Step::Applied;
        }
    }
    // A U( or O( that begins the rung becomes L(.
    if ((here == iclass::kAndBracket || here == iclass::kOrBracket) && cur >= start() &&
        (before(cur) < start() || cls(before(cur)) == iclass::kSegmentOrLabel || cur == from(rungStart))) {
        block_.image[cur].code = kLoadBracketCode;
        return Step::Applied;
    }
    // A bracket that begins a bracket only groups what the outer one reads
    // left to right anyway: it goes, unless an O alone in it would then
    // join the outer bracket's terms or a bracket follows it (which draws
    // only behind a bracket).
    if (openingBracket(here) && before(cur) >= start() && openingBracket(cls(before(cur)))) {
        const int close = matchingClose(cur);
        if (close >= 0 && !holdsOrAlone(cur, close) && !openingBracket(cls(close + 1))) {
            if (!remove(close)) return Step::Refused;
            if (!remove(cur)) return Step::Refused;
            return Step::Applied;
        }
    }
    // A bracket that only repeats the kind of its content.
    if (!elsewhere && cur >= start() && cur < count()) {
        int a = cur;
        while (a >= start() && contactClass(cls(a))) --a;
        int b = cur;
        while (b < count() && contactClass(cls(b))) ++b;
        if (a >= start() && b < count() && a + 1 < b && cls(b) == iclass::kBracketClose) {
            bool ands = true;
            bool ors = true;
            for (int s = a + 1; s < b; ++s) {
                ands = ands && andContact(cls(s));
                ors = ors && orContact(cls(s));
            }
            const int16_t opening = cls(a);
            if ((ands && (opening == iclass::kLoadBracket || opening == iclass::kAndBracket)) ||
                (ors && (opening == iclass::kLoadBracket || opening == iclass::kOrBracket))) {
                takeOpcode(a + 1, block_.image[a].code);
                if (!remove(b)) return Step::Refused;
                if (!remove(a)) return Step::Refused;
                return Step::Applied;
            }
        }
    }
    return Step::None;
}

bool Tidy::run() {
    for (int guard = 0; guard < kWalkLimit; ++guard) {
        const Step step = pass();
        if (step == Step::Refused) return false;
        if (step == Step::None) break;
    }
    block_.currentStatement = static_cast<int16_t>(std::clamp(current_, start(), std::max(count() - 1, start())));
    return true;
}

// Whether the rung of head h holds a contact or compare besides cell
// (row, column).
bool otherLogicInRung(const EditorTables& tables, int h, int row, int column) {
    for (int q = h + 1; q < kRows; ++q) {
        const uint16_t rail = gridWord(tables, q, 0);
        if (rail == kRungHead || rail == kEnd) break;
        if (rail != kJunction) continue;
        for (int k = 1; k <= kLastElementCell - 1; k += 2) {
            const uint16_t code = gridWord(tables, q, k);
            if (code == 0 || code == kWire || code == kJunction || (q == row && k == column)) continue;
            return true;
        }
    }
    return false;
}

// Whether the patched rung of head row h gives its statements' logic, its
// statements read from the first one that is no NOP: a rung whose logic
// the deletion left behind NOPs drawn as wires is compared as well.
bool rungDrawnRight(const BlockContext& block, const EditorTables& tables, int h) {
    const int start = std::max<int>(blockCodeStart(block), 0);
    int end = endRow(tables);
    if (end < 0) end = kRows;
    int next = h + 1;
    while (next < end && gridWord(tables, next, 0) != kRungHead) ++next;
    const auto [lowest, highest] = RungLogic::rungLinks(block, tables, h, next);
    int first = lowest;
    while (first < highest && iclass::isNop(rgetlsym(block, static_cast<int16_t>(first)))) ++first;
    while (first > start && openingBracket(rgetlsym(block, static_cast<int16_t>(first - 1)))) --first;
    if (highest < 0 || first == lowest) return true;  // no NOP in front: gridMismatch has compared it
    const int16_t cls = rgetlsym(block, static_cast<int16_t>(first));
    if (cls != iclass::kLoad && cls != iclass::kLoadNot && cls != iclass::kLoadEdge && cls != iclass::kLoadNotEdge &&
        !compareClass(cls) && cls != iclass::kLoadBracket)
        return true;
    return RungLogic().firstMismatch(block, tables, first, highest + 1, h + 1) == RungLogic::kDrawnRight;
}

// The grid built anew from the statements after a refusal that came too
// late to leave everything as it was.
void rebuild(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, const Snapshot& before) {
    const int16_t current = block.currentStatement;
    if (kscan(block, tables, view) == 0) {
        // Statements that cannot be drawn are not left behind.
        restoreAll(before, block, tables);
    } else {
        block.currentStatement = current;
    }
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladCursorToStatement(window, block, tables, view);
}

enum class Deletion { Done, Refused };

// The deletion of ladDeleteContact: Refused when the statements it would
// leave could not be drawn, the block and its grid then as they were.
Deletion deleteContact(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    if (tables.lineTable == nullptr || tables.statementMap == nullptr) return Deletion::Done;
    int c = view.scan.column;
    int r = view.scan.row;
    if (c < 1 || c > kLastElementCell - 1 || r < 0 || r > kLastRow) {
        showMessage(kMsgStandingPrompt, msg::kLadNothingToDeleteHere);
        return Deletion::Done;
    }
    if (gridWord(tables, r, c) == 0 && columnLink(tables, r, c) != 0) r += 2;
    const uint16_t code = gridWord(tables, r, c);
    if (code == 0 || code == kJunction) {
        showMessage(kMsgStandingPrompt, msg::kLadNothingToDeleteHere);
        return Deletion::Done;
    }
    const int head = rungHeadAbove(tables, r);
    const int firstElementRow = head + 3;
    view.scan.row = static_cast<int16_t>(r);
    view.scan.rungRow = static_cast<int16_t>(head);

    // The rung's last contact: the rung goes as a whole or not at all.
    bool onlyWire = r == firstElementRow;
    for (int k = 1; onlyWire && k <= kLastElementCell - 1; ++k) {
        const uint16_t w = gridWord(tables, r, k);
        if ((w != kJunction && w != kWire) || gridWord(tables, r + 1, k) == kJunction) onlyWire = false;
    }
    if (onlyWire || !otherLogicInRung(tables, head, r, c)) {
        ladDeleteRung(window, block, tables, view);
        return Deletion::Done;
    }

    const uint16_t element = columnLink(tables, r - 2, c);
    if (element != 0 && !ladStatementDeletable(block, element)) {
        showMessage(kMsgLine, msg::kLadDeletionRefused);
        return Deletion::Done;
    }
    const Snapshot before = snapshotOf(block, tables);
    setGridWord(tables, r - 2, kFirstLinkWord + c / 2, 0);
    setGridWord(tables, r, c, kWire);
    RungPatch patch(block, tables);
    patch.closeGap(r, c);
    patch.removeEmptiedLine(r, c, firstElementRow);

    std::vector<int> doomed = patch.wireStatements();
    if (element != 0) doomed.push_back(element);
    for (const int s : doomed)
        if (!ladStatementDeletable(block, s)) {
            restoreGrid(before, tables);
            showMessage(kMsgLine, msg::kLadDeletionRefused);
            return Deletion::Done;
        }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    int current = element != 0 ? element : block.currentStatement;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        if (ladDeleteStatements(block, tables, static_cast<int16_t>(*it), 1) == 0) {
            rebuild(window, block, tables, view, before);
            return Deletion::Done;
        }
        if (current > *it) --current;
    }
    block.currentStatement = static_cast<int16_t>(current);

    Tidy tidy(block, tables, view, current);
    if (!tidy.run()) {
        rebuild(window, block, tables, view, before);
        return Deletion::Done;
    }

    // Statements the ladder diagram cannot show are not left behind: the
    // block stays as it was.
    if (ladBlockDrawable(block, view) == 0) {
        restoreAll(before, block, tables);
        showMessage(kMsgStandingPrompt, msg::kLadNothingToDeleteHere);
        return Deletion::Refused;
    }
    // A rung the patch could not close up in place, or that it left with
    // another logic than its statements', is drawn anew.
    if (patch.irregular() || RungLogic().gridMismatch(block, tables) != RungLogic::kDrawnRight ||
        !rungDrawnRight(block, tables, head)) {
        rebuild(window, block, tables, view, before);
        return Deletion::Done;
    }

    // The operand lists of the rung follow the statements it lost.
    const int16_t after = block.currentStatement;
    updateOperandLists(block, tables, view);
    const int16_t first = ladNewRungIndex(block, tables, view);
    if (first >= 0 && first < block.statementCount && first != after) {
        block.currentStatement = first;
        updateOperandLists(block, tables, view);
        block.currentStatement = after;
    }
    view.scan.column = static_cast<int16_t>(c);
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    return Deletion::Done;
}

}  // namespace

// Every deletion marks the block modified but one refused for what it
// would leave.
void ladDeleteContact(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteContact");
    if (deleteContact(window, block, tables, view) == Deletion::Done) markBlockModified();
}
