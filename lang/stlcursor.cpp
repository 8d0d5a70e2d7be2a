// The cursor of the statement-list display.  It moves by statements, not
// by screen rows: the rows of a call box are two columns of parameter
// lines, the left one (input parameters) visited before the right one
// (output parameters).  Every move ends by placing the cursor, which
// scrolls the display so that the cursor's line stays between its second
// and its second-to-last row, keeps the segment start of the current
// statement and shows or hides the parameter line window.
#include <algorithm>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/stldisplay.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Statement kinds (kind byte 0).
constexpr uint8_t kInstruction = 0;
constexpr uint8_t kInputLine = 1;
constexpr uint8_t kOutputLine = 2;
// The header sits directly behind its call, and its operand holds the number of parameter lines
// that follow. It is no place for the cursor: place() moves from it to the call in front.
constexpr uint8_t kParameterHeader = 3;

// One page is this many cursor steps, not screen rows, so the frame and heading rows of a call box
// cost nothing.
constexpr int kPageSteps = 18;
constexpr int16_t kSegmentCursorColumn = 16;
constexpr int16_t kStatementCursorColumn = 6;

// The cursor functions of one call.
class Cursor {
public:
    Cursor(int16_t display, int16_t parameters, BlockContext& context, SessionRecord& session,
           EditorTables& tables, uint16_t drawMode)
        : display_(display), parameters_(parameters), context_(context), session_(session), tables_(tables),
          drawMode_(drawMode) {}

    void place();
    void lineDown();
    void lineUp();
    void page(bool up);
    void segment(bool up);
    // With a block that has no statements, last() lies in front of the code start; place() clamps
    // the index, so it needs no check here.
    void firstOrLast(bool up) {
        context_.currentStatement = static_cast<int16_t>(up ? codeStart() : last());
        place();
    }

private:
    int codeStart() const { return blockCodeStart(context_); }
    int last() const { return context_.statementCount - 1; }
    // An index outside the arrays reads as 0, the same value as kInstruction. Callers can
    // therefore look at the neighbour s + 1 or s - 1 without a range check.
    uint8_t kind(int s) const { return s >= 0 && s < kMaxStatements ? context_.statementKinds[s][0] : 0; }
    int16_t cls(int s) const { return rgetlsym(context_, static_cast<int16_t>(s)); }
    // The line of a statement, -1 when it has none.
    int line(int s) const {
        if (s < 0 || s >= kMaxStatements) return -1;
        const uint16_t l = tables_.statementMap[s][1];
        return l == stlline::kNoEntry ? -1 : l;
    }
    // The row number is clamped, so a wrong number gives an edge row instead of a read outside the
    // table. Use code() to detect the end, because it reports kEnd for such numbers.
    const uint16_t* row(int l) const { return tables_.lineTable[std::clamp(l, 0, kLineTableRows - 1)]; }
    uint16_t code(int l) const { return l < 0 || l >= kLineTableRows ? stlline::kEnd : row(l)[stlline::kCodeWord]; }
    // Only the upper six bits are compared, the lower ten may hold anything: 0xEC05 & 0xFC00 gives
    // 0xEC00 and counts as a call. The kind test comes first, since the image word of a parameter
    // line could carry the same bits.
    bool isCall(int s) const { return kind(s) == kInstruction && (context_.image[s].code & 0xFC00) == 0xEC00; }
    void scroll(int lines) {
        if (lines > 0)
            drawStlDisplay(static_cast<uint16_t>(display_), context_, tables_, static_cast<int16_t>(lines),
                           stlop::kScrollForward, 0, 0, session_, drawMode_);
        else if (lines < 0)
            drawStlDisplay(static_cast<uint16_t>(display_), context_, tables_, static_cast<int16_t>(-lines),
                           stlop::kScrollBack, 0, 0, session_, drawMode_);
    }
    // Appends an empty statement at s (behind the last one) and makes it
    // current, with its row opened: true, or false when refused.
    bool appendAt(int s) {
        // A refusal leaves the current statement and the tables as they were, so callers may still
        // call place() afterwards.
        if (insertStatementAt(context_, static_cast<int16_t>(s)) == 0) return false;
        context_.currentStatement = static_cast<int16_t>(s);
        // The insertion shifts the line layout, so the table and the statement map are rebuilt
        // before the display is drawn from them and before line() is asked about the new
        // statement.
        buildStlLineTable(context_, tables_);
        drawStlDisplay(static_cast<uint16_t>(display_), context_, tables_, static_cast<int16_t>(s), stlop::kOpenGap, 0,
                       0, session_, drawMode_);
        return true;
    }
    // The header of the box whose parameter line is s.
    int headerOf(int s) const {
        while (s > codeStart() && kind(s) != kParameterHeader) --s;
        // The search stops at the code start even when no header was met, so the result is a
        // header only if s really belongs to a box.
        return s;
    }
    // The header's operand counts the parameter lines. A header at 10 with operand 3 owns the
    // statements 11 to 13, and the result is 14. The index may lie behind the last statement.
    int behindBox(int header) const { return header + context_.image[header].operand + 1; }
    // The first and the last parameter row of the box whose row is l.
    int firstParameterRow(int l) const {
        while (l > 0 && code(l - 1) == stlline::kBoxParameters) --l;
        return l;
    }
    // The loop needs no bound of its own, because code() returns kEnd for a row behind the table.
    int lastParameterRow(int l) const {
        while (code(l + 1) == stlline::kBoxParameters) ++l;
        return l;
    }
    // The last statement of a side (word 16 left, 17 right) in the rows
    // first..lastRow; -1 when the side has none.
    int lastOfSide(int firstRow, int lastRow, int word) const {
        // A word of 0 means that this side has no parameter line in the row. The shorter side
        // leaves such words, so the rows are searched from the bottom up.
        for (int l = lastRow; l >= firstRow; --l)
            if (row(l)[word] != 0) return row(l)[word];
        return -1;
    }
    // Behind the box of the header: the statement there, or a new empty
    // one when the box ends the block.
    void toBehindBox(int header) {
        // If the box ends the block and the append is refused, the current statement stays on the
        // parameter line.
        const int behind = behindBox(header);
        if (behind <= last())
            context_.currentStatement = static_cast<int16_t>(behind);
        else
            appendAt(behind);
    }

    int16_t display_;
    int16_t parameters_;
    BlockContext& context_;
    SessionRecord& session_;
    EditorTables& tables_;
    uint16_t drawMode_;
};

// Every move ends here. The method first turns the current statement into one that has a line,
// then updates the parameter window, scrolls, finds the segment start and sets the window cursor.
// Moves may therefore leave an index that is out of range or on a header.
void Cursor::place() {
    const int start = codeStart();
    // The upper bound is raised to the start for a block without statements; std::clamp requires
    // that the upper bound is not below the lower one.
    int current = std::clamp<int>(context_.currentStatement, start, std::max(start, last()));
    if (kind(current) == kParameterHeader) --current;
    while (current > start && line(current) < 0) --current;
    // Stored before the parameter window is drawn, because showParameterLine takes its statement
    // from the context.
    context_.currentStatement = static_cast<int16_t>(current);

    // The parameter line; a handle that is no window (the online display
    // has none) means no parameter line.
    const uint8_t k = kind(current);
    if (parameters_ >= 0) {
        if ((k == kInputLine || k == kOutputLine) && session_.longTextDisplay != 0) {
            win_show(parameters_);
            showParameterLine(parameters_, context_);
        } else {
            win_hide(parameters_);
        }
    }

    WindowInfo info{};
    const int height = win_getInfo(display_, &info) != 0 ? info.height : 1;
    const int l = line(current);
    if (l >= 0) {
        const int top = tables_.firstLine;
        if (l > top + height - 2)
            scroll(l - (top + height - 2));
        else if (l < top + 1)
            scroll(-(top - l + 1));
    }

    // Searches back from the current statement to the segment that contains it. Without a segment
    // in front, the code start serves as the work statement.
    int work = current;
    while (work > start && cls(work) != iclass::kSegmentOrLabel) --work;
    context_.workStatement = static_cast<int16_t>(cls(work) == iclass::kSegmentOrLabel ? work : start);

    // A statement without a line leaves the window cursor where it was; the work statement above
    // is already updated.
    if (l < 0) return;
    int16_t column = kStatementCursorColumn;
    if (k == kInputLine || k == kOutputLine)
        column = static_cast<int16_t>(tables_.statementMap[current][0]);
    else if (code(l) == stlline::kSegment)
        column = kSegmentCursorColumn;
    // firstLine is read again instead of using top, since the scroll above may have changed it.
    win_setCursor(display_, column, static_cast<int16_t>(l - tables_.firstLine));
}

// Steps down in reading order: through the left column of a box, then the right one, then behind
// the box. At the end of the block it opens an empty statement. The line table decides the order
// inside a box, as neighbours in a column need not be neighbours in the statement arrays.
void Cursor::lineDown() {
    const int current = context_.currentStatement;
    const int l = line(current);
    if (l < 0) return;
    switch (kind(current)) {
        case kInputLine: {
            const int header = headerOf(current);
            // The next row's left word continues the column. When it is 0 or the parameter rows
            // end, the cursor goes to the top of the right column, and without output parameters
            // behind the box.
            if (code(l + 1) == stlline::kBoxParameters && row(l + 1)[stlline::kFirstStatementWord] != 0) {
                context_.currentStatement = static_cast<int16_t>(row(l + 1)[stlline::kFirstStatementWord]);
            } else if (const int first = firstParameterRow(l); row(first)[stlline::kSecondStatementWord] != 0) {
                context_.currentStatement = static_cast<int16_t>(row(first)[stlline::kSecondStatementWord]);
            } else {
                toBehindBox(header);
            }
            break;
        }
        case kOutputLine:
            if (code(l + 1) == stlline::kBoxParameters && row(l + 1)[stlline::kSecondStatementWord] != 0)
                context_.currentStatement = static_cast<int16_t>(row(l + 1)[stlline::kSecondStatementWord]);
            else
                toBehindBox(headerOf(current));
            break;
        default:
            if (code(l + 1) == stlline::kEnd) {
                // An empty last statement is not followed by another one, so repeated steps down
                // do not pile up empty statements.
                if (cls(current) == iclass::kEmptyStatement) {
                    place();
                    showMessage(kMsgStandingPrompt, msg::kEndOfBlock);
                    return;
                }
                appendAt(current + 1);
            } else if (isCall(current) && kind(current + 1) == kParameterHeader) {
                // The header is skipped: from a call at 9 with its header at 10 the cursor goes to
                // 11. That is the first parameter line or, for a box without parameters, the
                // statement behind the box.
                const int next = current + 2;
                if (next <= last())
                    context_.currentStatement = static_cast<int16_t>(next);
                else
                    appendAt(next);
            } else {
                context_.currentStatement = static_cast<int16_t>(current + 1);
            }
            break;
    }
    place();
}

// The reverse of lineDown: up the right column, then from the bottom of the left one up to the
// call. It adds no statements.
void Cursor::lineUp() {
    const int current = context_.currentStatement;
    const int l = line(current);
    if (l < 0) return;
    switch (kind(current)) {
        case kOutputLine: {
            if (code(l - 1) == stlline::kBoxParameters && row(l - 1)[stlline::kSecondStatementWord] != 0) {
                context_.currentStatement = static_cast<int16_t>(row(l - 1)[stlline::kSecondStatementWord]);
            } else {
                // From the top of the right column the cursor goes to the lowest input line, which
                // may be in a lower row than the cursor. Without input lines it goes to the call,
                // directly in front of the header.
                const int input = lastOfSide(firstParameterRow(l), lastParameterRow(l), stlline::kFirstStatementWord);
                context_.currentStatement = static_cast<int16_t>(input >= 0 ? input : headerOf(current) - 1);
            }
            break;
        }
        case kInputLine:
            if (code(l - 1) == stlline::kBoxParameters && row(l - 1)[stlline::kFirstStatementWord] != 0)
                context_.currentStatement = static_cast<int16_t>(row(l - 1)[stlline::kFirstStatementWord]);
            else
                context_.currentStatement = static_cast<int16_t>(headerOf(current) - 1);
            break;
        default:
            if (l == 0) {
                place();
                showMessage(kMsgStandingPrompt, msg::kStartOfBlock);
                return;
            }
            if (code(l - 1) == stlline::kBoxBottom) {
                // Row l - 1 is the bottom of a box, so l - 2 is its lowest parameter row if it has
                // any. The right column is tried first because it is the last one visited on the
                // way down.
                const int lastRow = l - 2;
                const int firstRow = firstParameterRow(lastRow);
                int target = -1;
                if (code(lastRow) == stlline::kBoxParameters) {
                    target = lastOfSide(firstRow, lastRow, stlline::kSecondStatementWord);
                    if (target < 0) target = lastOfSide(firstRow, lastRow, stlline::kFirstStatementWord);
                }
                // Without parameter lines only the header lies between this statement and the
                // call, so the call is at current - 2.
                context_.currentStatement = static_cast<int16_t>(target >= 0 ? target : current - 2);
            } else {
                context_.currentStatement = static_cast<int16_t>(current - 1);
            }
            break;
    }
    place();
}

// Walks up to kPageSteps steps over the statement kinds, without the line table, and then scrolls
// by the distance covered. Inputs and outputs may be mixed in the arrays, yet a box is walked
// inputs first. Example: header 10, inputs 11 and 13, outputs 12 and 14 give the order 11, 13, 12,
// 14 downwards.
void Cursor::page(bool up) {
    const int start = codeStart();
    // Taken before anything moves or is appended, as the scroll distance at the end is measured
    // from it.
    const int oldLine = line(context_.currentStatement);
    int pos = context_.currentStatement;
    if (!up) {
        if (pos >= last()) {
            if (cls(pos) == iclass::kEmptyStatement) {
                showMessage(kMsgStandingPrompt, msg::kEndOfBlock);
                return;
            }
            if (!appendAt(last() + 1)) return;
            // The new statement is now the last one, so the loop below makes no step.
            pos = context_.currentStatement;
        }
        for (int step = 0; step < kPageSteps && pos < last(); ++step) {
            const uint8_t k = kind(pos);
            if (k == kInstruction) {
                if (isCall(pos) && kind(pos + 1) == kParameterHeader) {
                    pos += 2;
                    if (kind(pos) == kInputLine || kind(pos) == kOutputLine) {
                        // The first parameter line may be an output. The search looks for the
                        // first input of the box and keeps pos on the output when there is none.
                        int p = pos;
                        while (p <= last() && kind(p) != kInstruction && kind(p) != kInputLine) ++p;
                        if (p <= last() && kind(p) == kInputLine) pos = p;
                    }
                } else {
                    ++pos;
                }
            } else if (k == kInputLine) {
                // Skips outputs to reach the next input. If none follows, the scan restarts behind
                // the header and passes the inputs to the first output. In the example, 13 finds
                // no input after 14, and the restart at 11 ends on 12. A box without outputs is
                // left this way too.
                int p = pos + 1;
                while (p <= last() && kind(p) == kOutputLine) ++p;
                if (kind(p) != kInputLine) {
                    p = headerOf(pos) + 1;
                    while (p <= last() && kind(p) == kInputLine) ++p;
                }
                pos = p;
            } else {
                // The next output, past any inputs between; behind the last output this is the
                // statement after the box.
                int p = pos + 1;
                while (p <= last() && kind(p) == kInputLine) ++p;
                pos = p;
            }
        }
    } else {
        if (pos <= start) {
            showMessage(kMsgStandingPrompt, msg::kStartOfBlock);
            return;
        }
        for (int step = 0; step < kPageSteps && pos > start; ++step) {
            const uint8_t k = kind(pos);
            if (k == kInstruction) {
                --pos;
            } else if (k == kOutputLine) {
                // Looks for the previous output. Reaching the header means this was the first one,
                // so the scan goes on from the end of the box to its last input: from 12 to the
                // header 10, then from 14 back to 13. Without inputs it ends on the header, and
                // the extra step leads to the call.
                int p = pos - 1;
                while (p > start && kind(p) == kInputLine) --p;
                if (kind(p) == kParameterHeader) {
                    p = behindBox(p) - 1;
                    while (p > start && kind(p) == kOutputLine) --p;
                    if (kind(p) != kInputLine) --p;
                }
                pos = p;
            } else {
                // The previous input, past any outputs between. From the first input the scan
                // stops on the header, and one step more gives the call.
                int p = pos - 1;
                while (p > start && kind(p) == kOutputLine) --p;
                if (kind(p) != kInputLine) --p;
                pos = p;
            }
        }
    }
    // A scan may have ended one behind the last statement, so the index is brought back into the
    // block before its kind and line are used.
    pos = std::clamp(pos, start, std::max(start, last()));
    if (kind(pos) == kParameterHeader) --pos;
    context_.currentStatement = static_cast<int16_t>(std::max(pos, start));
    const int newLine = line(context_.currentStatement);
    // Scrolling by the same distance as the cursor aims to keep it on its screen row. place() then
    // corrects what is left at the edges.
    if (oldLine >= 0 && newLine >= 0) scroll(newLine - oldLine);
    place();
}

void Cursor::segment(bool up) {
    const int start = codeStart();
    const int current = context_.currentStatement;
    if (up) {
        // The search begins in front of the current statement, so a cursor on a segment start goes
        // to the previous segment. If none is found it stops at the code start without a message.
        if (current - 1 > start) {
            int s = current - 1;
            while (s > start && cls(s) != iclass::kSegmentOrLabel) --s;
            context_.currentStatement = static_cast<int16_t>(s);
        } else {
            showMessage(kMsgStandingPrompt, msg::kNoFurtherSegmentUp);
            context_.currentStatement = static_cast<int16_t>(start);
        }
    } else {
        if (current + 1 <= last()) {
            // Stops at the last statement when no further segment follows; the message comes only
            // if the cursor already stood there.
            int s = current + 1;
            while (s < last() && cls(s) != iclass::kSegmentOrLabel) ++s;
            context_.currentStatement = static_cast<int16_t>(s);
        } else {
            showMessage(kMsgStandingPrompt, msg::kNoFurtherSegmentDown);
            context_.currentStatement = static_cast<int16_t>(last());
        }
    }
    place();
}

}  // namespace

void moveStlCursor(int16_t displayWindow, int16_t parameterWindow, BlockContext& context, SessionRecord& session,
                   EditorTables& tables, uint16_t operation, uint16_t up, uint16_t drawMode) {
    // The object lives for one call. What lasts between calls is the current and work statement in
    // the context and the state in the tables.
    Cursor cursor(displayWindow, parameterWindow, context, session, tables, drawMode);
    switch (operation) {
        case stlcursor::kPlace: cursor.place(); break;
        case stlcursor::kLine:
            if (up != 0)
                cursor.lineUp();
            else
                cursor.lineDown();
            break;
        case stlcursor::kPage: cursor.page(up != 0); break;
        case stlcursor::kFirstOrLast: cursor.firstOrLast(up != 0); break;
        case stlcursor::kSegment: cursor.segment(up != 0); break;
        default: showMessage(kMsgLine, msg::kInternalError, "AC"); break;
    }
}

// Builds the whole line in an 80 column buffer and writes it once, so blanks overwrite what an
// earlier, longer text left. Operand, symbol and long text each have fixed columns, and put() cuts
// them to their limits.
void showParameterLine(int16_t parameterWindow, BlockContext& context) {
    std::string text(80, ' ');
    auto put = [&text](size_t at, const std::string& part, size_t limit) {
        for (size_t i = 0; i < part.size() && i < limit && at + i < text.size(); ++i) text[at + i] = part[i];
    };
    put(0, "Parameter:", 10);
    const int s = context.currentStatement;
    if (s >= 0 && s < kMaxStatements) {
        const Statement& statement = context.image[s];
        const auto group = static_cast<int16_t>(context.statementKinds[s][1]);
        char mnemonic[kMnemonicTextSize] = {};
        char area[kAreaTextSize] = {};
        int16_t indirect = 0;
        decodeInstruction(statement, mnemonic, area, indirect, 1);
        int16_t kind = operandKindFromText(area, group);
        // An indirect operand overrides the kind found from the area text.
        if (indirect != 0) kind = 37;
        const std::string operand = formatOperandText(statement, kind, group, &context);
        put(11, std::string(area, strnlen(area, kAreaTextSize)), 2);
        // A long operand of kind 15 is split with a blank column between: of 12 characters, the
        // first nine go to columns 13 to 21 and the other three to 23 to 25.
        if (kind == 15 && operand.size() > 9) {
            put(13, operand.substr(0, 9), 9);
            put(23, operand.substr(9), 8);
        } else {
            put(13, operand, 8);
        }
        uint16_t entry = kNoEntry;
        // The symbol and the long text are shown only for an operand with an allocation entry. The
        // work area pointer and the entry's range are checked before the entry is used as an
        // index.
        if (findOperandEntry(statement, context, entry, 1) == 1 && context.workArea != nullptr &&
            entry < kMaxAllocationEntries) {
            put(21, ".", 1);
            put(22, std::string(context.workArea[entry], strnlen(context.workArea[entry], 16)), 14);
            char longText[kLongTextRecordSize] = {};
            readLongText(context, longText, entry);
            put(39, longText, kLongTextMaxLength);
        }
    }
    win_writeCountedText(parameterWindow, 0, 0, kAttrWindow, text.c_str(), static_cast<int16_t>(text.size()));
}

// Places the cursor, redraws its row and returns that row's screen position, the window's y plus
// the row within the window. For a statement without a line it returns the window's y and draws
// nothing.
int16_t syncStlDisplay(LocateView& view) {
    const int16_t display = *view.displayWindow;
    BlockContext& context = *view.context;
    EditorTables& tables = *view.tables;
    moveStlCursor(display, *view.parameterWindow, context, *view.session, tables, stlcursor::kPlace, 0,
                  *view.drawMode);
    // Read after the placing, which may have changed both the current statement and the first line
    // shown.
    const int s = context.currentStatement;
    const uint16_t l = s >= 0 && s < kMaxStatements ? tables.statementMap[s][1] : stlline::kNoEntry;
    WindowInfo info{};
    win_getInfo(display, &info);
    if (l == stlline::kNoEntry) return static_cast<int16_t>(info.y);
    const auto row = static_cast<int16_t>(l - tables.firstLine);
    drawStlDisplay(static_cast<uint16_t>(display), context, tables, row, stlop::kDrawRow, 0, 0, *view.session,
                   view.highlight != 0 ? stldraw::kHighlightCurrent : stldraw::kEditor);
    return static_cast<int16_t>(info.y + row);
}
