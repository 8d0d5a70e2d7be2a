// The segment statement operations of the STL editor: a segment start
// inserted in front of the current statement, a segment start or a whole
// segment deleted, and the numbering of a segment statement that the line
// entry or the undo put at the cursor.  Each keeps the segment numbers,
// labels and jumps together through runSegmentLabelOperation and leaves
// the display and cursor up to date.
#include <algorithm>

#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/statementarrays.h"
#include "lang/stldisplay.h"
#include "lang/stleditor.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// A negative result of blockCodeStart becomes 0, so the value can serve directly as a statement
// index and loop bound.
int16_t codeStart(const BlockContext& context) {
    return static_cast<int16_t>(std::max<int32_t>(blockCodeStart(context), 0));
}

// Any number from 0 up counts as a segment statement; only a negative one means that the statement
// is something else.
bool isSegment(const BlockContext& context, int s) { return segmentStatementNumber(context, static_cast<int16_t>(s)) >= 0; }

// The nearest segment statement above s, or the code start.
int16_t segmentStartAbove(const BlockContext& context, int s) {
    // The code start itself is returned untested, so callers ask isSegment about the result. With
    // the code start at 4 and a segment statement at 6, s = 9 tests 8, 7 and 6 and gives 6; s = 5
    // tests nothing and gives 4.
    const int start = codeStart(context);
    for (int t = s - 1; t > start; --t)
        if (isSegment(context, t)) return static_cast<int16_t>(t);
    return static_cast<int16_t>(start);
}

void appendEmptyStatement(BlockContext& context) { insertStatementAt(context, context.statementCount); }

// No block without a statement behind the code start.
void ensureStatement(BlockContext& context, int16_t at) {
    // Deleting can leave the count at or below the code start. The count is first set to the code
    // start, so that the new statement does not land in front of it.
    const int16_t start = codeStart(context);
    if (context.statementCount <= start) {
        context.statementCount = start;
        insertStatementAt(context, std::max(at, start));
    }
}

// Rebuilds the line table and redraws the display from the window row of
// the statement (the whole display when it is not shown).
void redrawFrom(int16_t display, BlockContext& context, EditorTables& tables, SessionRecord& session, int s,
                int rowOffset) {
    // The table comes first: the statement map and the first line read below must already reflect
    // the inserted or deleted statements.
    buildStlLineTable(context, tables);
    const int clamped = std::clamp(s, 0, kStatementMapEntries - 1);
    const uint16_t line = tables.statementMap[clamped][1];
    WindowInfo info{};
    const bool known = win_getInfo(display, &info) == 1 && line != stlline::kNoEntry;
    const int row = static_cast<int>(line) - static_cast<int>(tables.firstLine) + rowOffset;
    if (known && row >= 0 && row < static_cast<int>(info.height)) {
        drawStlDisplay(static_cast<uint16_t>(display), context, tables, static_cast<int16_t>(row),
                       stlop::kDrawFromRow, 0, 0, session, 0);
    } else {
        drawStlDisplay(static_cast<uint16_t>(display), context, tables, 0, stlop::kRepaint, 0, 0, session, 0);
    }
}

void placeCursor(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                 SessionRecord& session) {
    moveStlCursor(display, parameter, context, session, tables, stlcursor::kPlace, 0, 0);
}

}  // namespace

// Gives 0 with the block unchanged when no statement can be inserted, otherwise 1. The new
// statement gets its segment code before the label operation runs on it, and the redraw waits
// until all statements are in place.
uint16_t insertSegmentStart(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                            SessionRecord& session) {
    const int16_t start = codeStart(context);
    int16_t c = context.currentStatement;
    // A segment begins in front of a call, never among its parameter lines.
    while (c > start && c < kMaxStatements && context.statementKinds[c][0] != 0) --c;
    if (insertStatementAt(context, c) != 1) return 0;
    context.image[c].code = kSegmentCode;
    runSegmentLabelOperation(0, context, session, c);
    // A segment statement at the very end gets an empty statement behind it, so that its segment
    // has a line to work on.
    if (c == context.statementCount - 1) appendEmptyStatement(context);
    context.workStatement = c;
    context.currentStatement = c;
    redrawFrom(display, context, tables, session, c, 0);
    moveStlCursor(display, parameter, context, session, tables, stlcursor::kLine, 0, 0);
    markBlockModified();
    return 1;
}

// Joins a segment to the one above by removing only its segment statement; the statements below it
// remain. It acts on the work statement, not on the cursor, and gives 0 if that is no segment
// statement.
uint16_t deleteSegmentStart(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                            SessionRecord& session) {
    const int16_t removed = context.workStatement;
    if (!isSegment(context, removed)) return 0;
    // The label operation takes the statement's index, so it must run while the statement is still
    // there; after the deletion the index names the following one.
    runSegmentLabelOperation(1, context, session, removed);
    deleteStatements(context, removed, 1);
    ensureStatement(context, removed);
    const int16_t s = segmentStartAbove(context, removed);
    // Two segment statements may now be neighbours: with segments at 3, 4 and 5, removing 4 brings
    // the last one up to 4. An empty statement put at 4 keeps segment 3 from having no line.
    if (isSegment(context, s) && s + 1 < context.statementCount && isSegment(context, s + 1))
        insertStatementAt(context, static_cast<int16_t>(s + 1));
    // The cursor stays on its statement.
    if (context.currentStatement > removed) --context.currentStatement;
    // If the last statement was the one removed, the cursor moves back to the new last one. If it
    // then rests on a segment statement, it goes on to the line behind it where there is one.
    if (context.currentStatement >= context.statementCount)
        context.currentStatement = static_cast<int16_t>(context.statementCount - 1);
    if (isSegment(context, context.currentStatement) && context.currentStatement + 1 < context.statementCount)
        ++context.currentStatement;
    context.workStatement = s;
    buildStlLineTable(context, tables);
    drawStlDisplay(static_cast<uint16_t>(display), context, tables, 0, stlop::kRepaint, 0, 0, session, 0);
    placeCursor(display, parameter, context, tables, session);
    markBlockModified();
    return 1;
}

// The segment runs from the work statement to just before the next segment statement or the end of
// the block. Anything but a yes to the question gives 0, and nothing has been changed by then.
uint16_t deleteSegment(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                       SessionRecord& session) {
    int16_t s = context.workStatement;
    const int16_t start = codeStart(context);
    int16_t e = static_cast<int16_t>(s + 1);
    while (e < context.statementCount && !isSegment(context, e)) ++e;
    if (showMessage(kMsgQuestionNo, msg::kDeleteSegmentQuestion) != kAnswerYes) return 0;
    if (isSegment(context, s)) {
        // The body goes first and the segment statement last, so that s still names it for the
        // label operation. With s = 10 and e = 14, three statements go at 11, then one at 10.
        if (e - s - 1 > 0) deleteStatements(context, static_cast<int16_t>(s + 1), static_cast<int16_t>(e - s - 1));
        runSegmentLabelOperation(1, context, session, s);
        deleteStatements(context, s, 1);
    } else {
        // A work statement that is no segment statement stands for the lines in front of the first
        // one, so the deletion begins at the code start.
        s = start;
        deleteStatements(context, s, static_cast<int16_t>(e - s));
    }
    ensureStatement(context, s);
    // After the last segment is deleted, s lies behind the end; the segment above, or the code
    // start, takes its place.
    if (s >= context.statementCount) s = segmentStartAbove(context, s);
    // A segment whose statement is the last one, or is directly followed by another segment
    // statement, gets an empty line of its own.
    if (isSegment(context, s) && (s + 1 >= context.statementCount || isSegment(context, s + 1))) {
        if (s + 1 >= context.statementCount)
            appendEmptyStatement(context);
        else
            insertStatementAt(context, static_cast<int16_t>(s + 1));
    }
    context.workStatement = s;
    context.currentStatement = isSegment(context, s) ? static_cast<int16_t>(s + 1) : s;
    // The offset of -1 starts the drawing one row above the cursor's line, where the segment
    // statement stands.
    redrawFrom(display, context, tables, session, context.currentStatement, -1);
    placeCursor(display, parameter, context, tables, session);
    markBlockModified();
    return 1;
}

// The segment statement is already at the cursor when this runs; only its numbering, the line
// behind it and the display are still to be done.
void afterSegmentStatement(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                           SessionRecord& session) {
    const int16_t x = context.currentStatement;
    runSegmentLabelOperation(0, context, session, x);
    // This also provides the statement x + 1, to which the cursor moves below.
    if (x == context.statementCount - 1) appendEmptyStatement(context);
    context.workStatement = x;
    redrawFrom(display, context, tables, session, x, 0);
    if (isSegment(context, x)) context.currentStatement = static_cast<int16_t>(x + 1);
    placeCursor(display, parameter, context, tables, session);
}
