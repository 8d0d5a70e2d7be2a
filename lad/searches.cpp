// The backward searches of the ladder scan: where the AND term, the OR of
// AND terms and the branch that a parallel element attaches to begin.  All
// three walk backwards over the attribute groups of the statements.
//
// A search "from" a statement examines that statement first; when no start
// is given it is the statement before the current one.  The walks examine
// statements down to and including the code start, so that a rung at the
// code start draws; a walk that runs off the start ends there.
//
// All three treat the start of a rung alike, so that no walk runs on into
// the rung before: a compare opens a term as a load does (group 11 stops
// where group 1 stops), and an L( stops the walk at depth 0 or 1 (an L(
// stands only at the start of a rung or directly behind another bracket,
// which the walk passes over forward again).
#include "lad/grid.h"
#include "lang/classes.h"
#include "shell/blockimage.h"
#include "shell/records.h"

namespace {

int groupAt(const BlockContext& block, int s) { return getClassAttribute(rgetlsym(block, static_cast<int16_t>(s))); }

bool opensBracket(int group) { return group == 2 || group == 4 || group == 6; }

// Forward past the bracket openers, O alone and ")" to the first element
// of the term, not beyond the statement count.
int forwardPastOpeners(const BlockContext& block, int i) {
    while (i < block.statementCount - 1) {
        const int g = groupAt(block, i);
        if (!opensBracket(g) && g != 8 && g != 17) break;
        ++i;
    }
    return i;
}

int startOf(const BlockContext& block, int from) { return from < 0 ? block.currentStatement - 1 : from; }

}  // namespace

uint16_t findTermStart(const BlockContext& block, int from) {
    const int start = blockCodeStart(block);
    int depth = 0;
    int i = startOf(block, from);
    for (; i >= start; --i) {
        const int g = groupAt(block, i);
        if ((g == 1 || g == 11) && depth == 0) break;
        if (g == 2 && depth <= 1) break;
        if (opensBracket(g)) {
            if (depth == 0) break;
            --depth;
        } else if (g == 17) {
            ++depth;
        }
    }
    if (i < start) return static_cast<uint16_t>(start);
    return static_cast<uint16_t>(forwardPastOpeners(block, i));
}

uint16_t findOrGroupStart(const BlockContext& block, int from) {
    const int start = blockCodeStart(block);
    int i = startOf(block, from);
    while (i >= start && groupAt(block, i) == 0) --i;
    if (i < start) return 0;
    int depth = 0;
    bool orSeen = false;
    for (; i >= start; --i) {
        const int g = groupAt(block, i);
        if ((g == 1 || g == 11) && depth == 0) {
            // An L directly behind O alone does not begin the group.
            int earlier = i - 1;
            while (earlier >= start && groupAt(block, earlier) == 0) --earlier;
            if (earlier < start || groupAt(block, earlier) != 8) break;
        } else if (g == 2 && depth <= 1) {
            break;
        } else if (opensBracket(g)) {
            if (depth == 0) break;
            --depth;
        } else if (g == 8 && depth == 0) {
            orSeen = true;
        } else if (g == 17) {
            ++depth;
        }
    }
    if (!orSeen) return 0;
    if (i < start) i = start;
    return static_cast<uint16_t>(forwardPastOpeners(block, i));
}

uint16_t findBranchStart(const BlockContext& block, int from) {
    const int start = blockCodeStart(block);
    const int current = block.currentStatement;
    if (current <= start) return 0;
    int i = startOf(block, from);
    while (i >= start && groupAt(block, i) == 0) --i;
    int depth = 0;
    for (; i >= start; --i) {
        const int g = groupAt(block, i);
        if ((g == 1 || g == 11) && depth == 0) return static_cast<uint16_t>(i);
        if (g == 2) {
            if (depth <= 1) break;
            --depth;
        } else if (g == 4 || g == 6) {
            if (depth == 0) break;
            --depth;
        } else if (g == 8) {
            if (depth == 0) break;
        } else if (g == 17) {
            ++depth;
        }
    }
    if (i < start) i = start;
    // Forward to the first element behind the openers, or onto the first
    // statement of group 0 behind one.
    for (;;) {
        const int g = groupAt(block, i);
        if (!(g == 0 || opensBracket(g) || g == 8 || g == 10 || g == 17 || g == 23)) break;
        ++i;
        if (i > current) return 0;
        if (groupAt(block, i) == 0) break;
    }
    if (i > current) return 0;
    return static_cast<uint16_t>(i);
}
