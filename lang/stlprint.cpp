// The statement-list printout.  The rows of the STL line table are drawn by
// the display's own drawStlLine in print mode into a printer-page window;
// this file keeps the pages around them.
//
// A segment is measured before it is printed (statement lines S, comment
// lines C, operand-list lines O, total T).  A segment that fits the rest of
// the page is printed as one unit; one that does not starts a new page; one
// longer than a page is judged piece by piece: its head (segment line,
// comment and the statements up to the first call box) and each call box
// are kept together where they fit.  After every printed line the page
// check finishes a full page, finishes a range at its last row and lets the
// user stop with Esc.
#include "lang/stlprint.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "print/print.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/memory.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// The narrowest page window the printout writes into.
constexpr uint16_t kMinPrintWidth = 10;
// The comment lines are written from this column, wrapped to the width
// less this.
constexpr int16_t kCommentColumn = 6;
// The frame of an operand list.
constexpr int kFrameWidth = 75;
constexpr int kAreaPosition = 3;
constexpr int kOperandPosition = 5;
constexpr int kOperandWidth = 8;
constexpr int kDotPosition = 13;
constexpr int kTagPosition = 14;
constexpr int kTagWidth = 16;
constexpr int kLongTextPosition = 31;
constexpr int kMarkerEnd = 78;
constexpr const char* kErrorMarker = " ** E **";
constexpr const char* kUntestedMarker = " **untested output**";
// The mnemonic group that formats an operand of the allocation table.
constexpr int16_t kEntryOperandGroup = 28;
constexpr uint16_t kBusSelectorOutputs = 6;
// A statement of the operand list: filled from its entry.
constexpr uint16_t kEntryCodeWord = 0x400;

// The page check's results.
constexpr uint16_t kGoOn = 2;
constexpr uint16_t kRangeDone = 1;
constexpr uint16_t kStopped = 0;
// A row counter that never finishes a range.
constexpr int16_t kNoRowCounter = -1;

uint16_t codeOf(const EditorTables& tables, int row) {
    if (row < 0 || row >= kLineTableRows) return stlline::kEnd;
    return tables.lineTable[row][stlline::kCodeWord];
}

// The statement a word of the row names, or -1 (0 names none).
int16_t statementOf(const BlockContext& context, const EditorTables& tables, int row, int word) {
    const uint16_t s = tables.lineTable[row][word];
    if (s == 0 || s >= kMaxStatements || s >= static_cast<uint16_t>(std::max<int16_t>(context.statementCount, 0)))
        return -1;
    return static_cast<int16_t>(s);
}

// A statement row whose statement is a block call ("CAL", "CALC").
bool isCallRow(const BlockContext& context, const EditorTables& tables, int row) {
    if (codeOf(tables, row) != stlline::kStatement) return false;
    const int16_t s = statementOf(context, tables, row, stlline::kFirstStatementWord);
    if (s < 0) return false;
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(context.image[s], mnemonic, area, indirect, 0);
    return std::strncmp(mnemonic, "CAL", 3) == 0;
}

// The row of the box bottom behind a call row (the end row when the box is
// cut short), and the box lines B = 8 + the longer side.
struct CallBox {
    int bottom;
    int16_t lines;
};
CallBox callBox(const EditorTables& tables, int callRow) {
    int left = 0;
    int right = 0;
    int r = callRow + 1;
    for (; r < kLineTableRows; ++r) {
        const uint16_t code = codeOf(tables, r);
        if (code == stlline::kBoxBottom || code == stlline::kEnd) break;
        if (code == stlline::kBoxParameters) {
            if (tables.lineTable[r][stlline::kFirstStatementWord] != 0) ++left;
            if (tables.lineTable[r][stlline::kSecondStatementWord] != 0) ++right;
        }
    }
    if (codeOf(tables, r) == stlline::kEnd) --r;
    return {std::min(r, kLineTableRows - 1), static_cast<int16_t>(8 + std::max(left, right))};
}


// The distinct allocation-table entries that the statements of rows
// first .. end - 1 use, in ascending order.
std::vector<uint16_t> usedEntries(const BlockContext& context, const EditorTables& tables, int first, int end) {
    std::vector<uint16_t> entries;
    for (int r = std::max(first, 0); r < end && r < kLineTableRows; ++r) {
        for (const int word : {stlline::kFirstStatementWord, stlline::kSecondStatementWord}) {
            const int16_t s = statementOf(context, tables, r, word);
            if (s < 0) continue;
            uint16_t entry = 0;
            if (findOperandEntry(context.image[s], context, entry, context.statementKinds[s][0]) != 1) continue;
            if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](uint16_t a, uint16_t b) { return compareEntryNumbers(a, b) < 0; });
    return entries;
}

// Copies the text into the line from the position, at most `limit`
// characters, never past the line's end.
void place(std::string& line, int at, const std::string& text, size_t limit = std::string::npos) {
    const size_t count = std::min({text.size(), limit, line.size() > static_cast<size_t>(at) ? line.size() - at : 0});
    line.replace(static_cast<size_t>(at), count, text, 0, count);
}

}  // namespace

char* wrappedSegmentComment(BlockContext& context, int16_t segment, uint16_t width) {
    context.workStatement = segment;
    if (context.image[segment].operand == 0) return nullptr;
    uint32_t offset = 0;
    char* text = nullptr;
    readSegmentComment(0, segment, offset, text, context);
    if (text != nullptr && (offset == 0 || text[0] == '\0')) {
        plat::freeMemory(text);
        text = nullptr;
    }
    if (text == nullptr) return nullptr;
    uint16_t widest = 0;
    wrapText(text, &widest, static_cast<uint16_t>(std::max<int>(width - kCommentColumn, 1)));
    return text;
}

std::string operandListLine(BlockContext& context, SessionRecord& session, uint16_t entry) {
    std::string line(kFrameWidth, ' ');
    line.front() = '*';
    line.back() = '*';
    Statement st{kEntryCodeWord, 0};
    int16_t kind = 0;
    getEntryOperand(st, context, entry, kind);
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(st, mnemonic, area, indirect, 0);
    std::string areaText(area, strnlen(area, 2));
    areaText.resize(2, ' ');
    std::string operand;
    const uint16_t result = formatOperand(&operand, st, kind, kEntryOperandGroup, &context);
    place(line, kAreaPosition, areaText);
    place(line, kOperandPosition, operand, kOperandWidth);
    place(line, kDotPosition, ".");
    if (const char* tag = workAreaEntry(context, static_cast<int16_t>(entry)); tag != nullptr)
        place(line, kTagPosition, std::string(tag, strnlen(tag, kTagWidth)));
    char longText[kLongTextRecordSize] = {};
    if (readLongText(context, longText, entry) == 1)
        place(line, kLongTextPosition, std::string(longText, strnlen(longText, kLongTextMaxLength)));
    const char* marker = nullptr;
    if (result > 4)
        marker = kErrorMarker;
    else if (result == opcheck::kExtendedRange &&
             isBusIoOperand(kBusSelectorOutputs, st.code, st.operand, &session) != 0)
        marker = kUntestedMarker;
    if (marker != nullptr) {
        line.resize(kMarkerEnd + 1, ' ');
        place(line, kMarkerEnd + 1 - static_cast<int>(std::strlen(marker)), marker);
    }
    return line;
}

namespace {

// One printout of a block.
class StlPrintout {
public:
    StlPrintout(uint16_t window, BlockContext& context, EditorTables& tables, SessionRecord& session)
        : window_(window), context_(context), tables_(tables), session_(session) {}
    uint16_t run(uint16_t from, uint16_t to);

private:
    // The page check after a printed line; in a range the row counter is
    // the row.
    uint16_t check(int16_t row) {
        const int16_t counter = rangeEnd_ >= 0 ? row : kNoRowCounter;
        return checkPrintPage(window_, context_, tables_, session_, counter, line_, page_, rangeEnd_,
                              previousSegment_, row);
    }
    // A page break: the line behind the body end makes the page check
    // finish the page.  It never finishes the range: the row before which
    // it breaks is still to print.
    uint16_t pageBreak(int16_t row) {
        line_ = static_cast<int16_t>(session_.pageLength + printFooterReserve(session_) + 2);
        return checkPrintPage(window_, context_, tables_, session_, kNoRowCounter, line_, page_, rangeEnd_,
                              previousSegment_, row);
    }
    uint16_t segmentStep(int16_t row, int16_t startRow);
    uint16_t commentLines(int16_t row);

    uint16_t window_;
    BlockContext& context_;
    EditorTables& tables_;
    SessionRecord& session_;
    WindowInfo info_{};
    PrintLayout layout_{};
    int16_t bodyEnd_ = 0;
    int16_t line_ = 0;
    uint16_t page_ = 1;
    int16_t rangeEnd_ = -1;
    int16_t previousSegment_ = -1;
    bool first_ = true;
};

// A stop of the page check (0 or a hotkey's command) or a finished range
// ends the printout with that result.
bool ends(uint16_t result) { return result != kGoOn; }

uint16_t StlPrintout::segmentStep(int16_t row, int16_t startRow) {
    layout_.previousOperandLines = layout_.operandLines;
    measurePrintSegment(context_, tables_, session_, info_, row, layout_);
    if (line_ + layout_.previousOperandLines + 1 >= bodyEnd_ && line_ >= 2) {
        if (const uint16_t r = pageBreak(row); ends(r)) return r;
    }
    if (row != startRow && previousSegment_ >= 0) {
        const uint16_t r =
            printSegmentOperands(window_, context_, tables_, session_, previousSegment_, row, line_, page_);
        if (r != kRangeDone) return r;
    }
    layout_.previousOperandLines = 0;
    previousSegment_ = row;
    if (layout_.totalLines + line_ + 3 < bodyEnd_) {
        layout_.unitEnd = layout_.segmentEnd;
        layout_.unitFlags |= 1;
    } else {
        if (!first_ && line_ > 1) {
            if (const uint16_t r = pageBreak(row); ends(r)) return r;
        }
        if (layout_.totalLines + 1 < bodyEnd_) {
            layout_.unitEnd = layout_.segmentEnd;
            layout_.unitFlags |= 1;
        } else {
            layout_.unitEnd = row;
        }
    }
    first_ = false;
    return kGoOn;
}

uint16_t StlPrintout::commentLines(int16_t row) {
    const int16_t segment = statementOf(context_, tables_, row, stlline::kFirstStatementWord);
    if (segment < 0) return kGoOn;
    char* text = wrappedSegmentComment(context_, segment, info_.width);
    if (text == nullptr) return kGoOn;
    const int width = std::max<int>(info_.width - kCommentColumn, 1);
    uint16_t result = kGoOn;
    const char* p = text;
    do {
        int n = 0;
        while (p[n] != '\0' && p[n] != '\r' && n < width) ++n;
        if (win_writeCountedText(static_cast<int16_t>(window_), kCommentColumn, line_, kAttrWindow, p,
                                 static_cast<int16_t>(n)) == 0) {
            result = kStopped;
            break;
        }
        ++line_;
        p += n;
        if (*p == '\r') ++p;
        if (result = check(row); ends(result)) break;
    } while (*p != '\0');
    plat::freeMemory(text);
    if (ends(result)) return result;
    ++line_;
    return check(row);
}

uint16_t StlPrintout::run(uint16_t from, uint16_t to) {
    bodyEnd_ = printBodyEnd(session_);
    const int16_t firstLine = static_cast<int16_t>((session_.hardcopyHeader != 0 ? session_.headerLines : 0) + 1);
    line_ = firstLine;
    const auto window = static_cast<int16_t>(window_);
    if (win_getInfo(window, &info_) == 0) return 0;
    if (info_.width < kMinPrintWidth) {
        showMessage(kMsgLine, msg::kPageTooNarrow);
        return 0;
    }
    if (printPageHeader(window, &context_, session_, page_) == 0) return 0;
    if (const uint16_t r = check(-1); ends(r)) return r;
    if (win_getInfo(window, &info_) == 0) return 0;
    int16_t headerLineCount = 0;
    if (showBlockHeader(window, context_, session_, from, headerLineCount, line_, page_) == 0) return 0;
    buildStlLineTable(context_, tables_);

    // The rows of the range: from its first statement's row to the row
    // before the statement behind its last.
    int16_t startRow = 0;
    if (from != 0) {
        auto names = [&](int row, uint16_t statement) {
            return tables_.lineTable[row][stlline::kFirstStatementWord] == statement ||
                   tables_.lineTable[row][stlline::kSecondStatementWord] == statement;
        };
        startRow = -1;
        for (int r = 0; r < kLineTableRows && startRow < 0; ++r)
            if (names(r, from)) startRow = static_cast<int16_t>(r);
        rangeEnd_ = stlline::kLastRow;
        for (int r = 0; r < kLineTableRows; ++r) {
            if (names(r, static_cast<uint16_t>(to + 1))) {
                rangeEnd_ = static_cast<int16_t>(r - 1);
                break;
            }
        }
        // A range whose first statement has no row prints its frame only.
        if (startRow < 0) return printPageFooter(window, &context_, session_, page_) != 0 ? 1 : 0;
    }

    int16_t row = startRow;
    for (; row < kLineTableRows && codeOf(tables_, row) != stlline::kEnd; ++row) {
        const bool segmentRow = codeOf(tables_, row) == stlline::kSegment;
        if (row == startRow || segmentRow) {
            if (const uint16_t r = segmentStep(row, startRow); ends(r)) return r;
        }
        if (fitPrintUnit(context_, tables_, row, session_, info_, line_, layout_) != 1 && line_ > 1) {
            if (const uint16_t r = pageBreak(row); ends(r)) return r;
        }
        if (drawStlLine(window_, context_, session_, tables_, row, 0, line_,
                        stldraw::kEditor | stldraw::kPrinting) == 0)
            return 0;
        ++line_;
        if (const uint16_t r = check(row); ends(r)) return r;
        if (segmentRow && session_.hardcopyComments != 0) {
            if (const uint16_t r = commentLines(row); ends(r)) return r;
        }
    }
    if (previousSegment_ >= 0) {
        if (line_ + layout_.operandLines >= bodyEnd_) {
            if (const uint16_t r = pageBreak(row); ends(r)) return r;
        }
        const uint16_t r =
            printSegmentOperands(window_, context_, tables_, session_, previousSegment_, row, line_, page_);
        if (r != kRangeDone) return r;
    }
    return printPageFooter(window, &context_, session_, page_) != 0 ? 1 : 0;
}

}  // namespace

int16_t printFooterReserve(const SessionRecord& session) {
    return static_cast<int16_t>(session.hardcopyFooter != 0 ? session.footerLines + 2 : 1);
}

int16_t printBodyEnd(const SessionRecord& session) {
    return static_cast<int16_t>(session.pageLength - printFooterReserve(session));
}

int16_t compareEntryNumbers(uint16_t a, uint16_t b) {
    return static_cast<int16_t>(static_cast<int16_t>(a) - static_cast<int16_t>(b));
}

int16_t measurePrintSegment(BlockContext& context, EditorTables& tables, const SessionRecord& session,
                            const WindowInfo& info, int16_t row, PrintLayout& layout) {
    const bool segmentRow = codeOf(tables, row) == stlline::kSegment;
    const int first = segmentRow ? row + 1 : row;
    // The comment lines: the lines of the wrapped comment that end in a CR,
    // and one more; 2 without a comment.
    layout.commentLines = 2;
    if (session.hardcopyComments != 0 && segmentRow) {
        const int16_t segment = statementOf(context, tables, row, stlline::kFirstStatementWord);
        if (segment >= 0) {
            if (char* text = wrappedSegmentComment(context, segment, info.width); text != nullptr) {
                const auto k = static_cast<int16_t>(std::count(text, text + std::strlen(text), '\r'));
                layout.commentLines = static_cast<int16_t>(k > 0 ? k + 1 : 2);
                plat::freeMemory(text);
            }
        }
    }
    // The statement lines, up to the next segment row or the end row.
    int16_t lines = 1;
    int r = first;
    while (r < kLineTableRows) {
        const uint16_t code = codeOf(tables, r);
        if (code == stlline::kEnd || code == stlline::kSegment) break;
        if (isCallRow(context, tables, r)) {
            const CallBox box = callBox(tables, r);
            lines = static_cast<int16_t>(lines + box.lines);
            r = box.bottom + 1;
            continue;
        }
        ++lines;
        ++r;
    }
    layout.segmentEnd = static_cast<int16_t>(std::min(r, kLineTableRows - 1));
    // The operand list: its entries and four lines of frame and space.
    layout.operandLines = 1;
    if (session.longTextDisplay != 0) {
        const size_t n = usedEntries(context, tables, first, layout.segmentEnd).size();
        layout.operandLines = static_cast<int16_t>(n > 0 ? n + 3 : 0);
    }
    layout.totalLines = static_cast<int16_t>(lines + layout.commentLines + layout.operandLines);
    return lines;
}

int16_t fitPrintUnit(BlockContext& context, EditorTables& tables, int16_t row, const SessionRecord& session,
                     const WindowInfo&, int16_t line, PrintLayout& layout) {
    const int16_t end = printBodyEnd(session);
    if (row >= layout.unitEnd) layout.unitFlags &= static_cast<uint16_t>(~1u);
    if ((layout.unitFlags & 1) != 0) return 1;
    layout.unitFlags |= 1;
    const uint16_t code = codeOf(tables, row);
    if (code == stlline::kEnd) {
        layout.unitEnd = row;
        return 2;
    }
    if (code == stlline::kSegment) {
        // The head: the segment line, its comment and the statements up to
        // the first call box.
        int head = layout.commentLines + 3;
        if (line + head >= end) {
            layout.unitEnd = static_cast<int16_t>(row + 1);
            return 1;
        }
        int r = row + 1;
        for (;; ++r) {
            layout.unitEnd = static_cast<int16_t>(std::min(r, kLineTableRows - 1));
            if (line + head >= end) return 1;
            const uint16_t c = codeOf(tables, r);
            if (c == stlline::kEnd || c == stlline::kSegment || r >= kLineTableRows - 1) return 1;
            if (isCallRow(context, tables, r)) break;
            ++head;
        }
        const CallBox box = callBox(tables, r);
        layout.unitEnd = static_cast<int16_t>(box.bottom + 1);
        if (line + head + box.lines + 3 < end || (box.lines < end && head + box.lines + 3 < end)) return 1;
        layout.unitEnd = static_cast<int16_t>(r);
        return 1;
    }
    if (isCallRow(context, tables, row)) {
        const CallBox box = callBox(tables, row);
        layout.unitEnd = static_cast<int16_t>(box.bottom + 1);
        return line + box.lines + 3 >= end ? 0 : 1;
    }
    return 1;
}

uint16_t finishPrintPage(uint16_t window, BlockContext& context, SessionRecord& session, uint16_t& pageNumber) {
    if (printPageFooter(static_cast<int16_t>(window), &context, session, pageNumber) == 0) return 0;
    if (printNewPage() == 0) return 0;
    ++pageNumber;
    return 1;
}

uint16_t checkPrintPage(uint16_t window, BlockContext& context, EditorTables& tables, SessionRecord& session,
                        int16_t rowCounter, int16_t& line, uint16_t& pageNumber, int16_t rangeEndRow,
                        int16_t previousSegmentRow, int16_t row) {
    const auto w = static_cast<int16_t>(window);
    if (rowCounter >= 0 && rangeEndRow >= 0 && rowCounter >= rangeEndRow) {
        if (previousSegmentRow >= 0) {
            const uint16_t r = printSegmentOperands(window, context, tables, session, previousSegmentRow,
                                                    static_cast<int16_t>(row + 1), line, pageNumber);
            if (r != kRangeDone) return r;
        }
        if (printPageFooter(w, &context, session, pageNumber) == 0 || printNewPage() == 0) return kStopped;
        return kRangeDone;
    }
    if (line >= printBodyEnd(session)) {
        if (finishPrintPage(window, context, session, pageNumber) == 0) return kStopped;
        line = static_cast<int16_t>(session.hardcopyHeader != 0 ? session.headerLines + 1 : 1);
        if (printPageHeader(w, &context, session, pageNumber) == 0) return kStopped;
    }
    const uint16_t key = pollKey();
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
    if (key == kKeyEsc || hotkey != 0) {
        if (showMessage(kMsgQuestionNo, msg::kStopPrintingQuestion) == kAnswerYes)
            return hotkey != 0 ? hotkey : kStopped;
    }
    return kGoOn;
}

uint16_t printSegmentOperands(uint16_t window, BlockContext& context, EditorTables& tables,
                              SessionRecord& session, int16_t first, int16_t end, int16_t& line,
                              uint16_t& pageNumber) {
    if (session.longTextDisplay == 0) return kRangeDone;
    const std::vector<uint16_t> entries = usedEntries(context, tables, first, end);
    if (entries.empty()) return kRangeDone;
    const auto w = static_cast<int16_t>(window);
    auto check = [&] {
        return checkPrintPage(window, context, tables, session, kNoRowCounter, line, pageNumber, -1, -1, end);
    };
    auto writeLine = [&](const std::string& text) -> uint16_t {
        if (win_writeText(w, 0, line, kAttrWindow, text.c_str()) == 0) return kStopped;
        ++line;
        return check();
    };
    const std::string frame(kFrameWidth, '*');
    ++line;
    if (const uint16_t r = check(); ends(r)) return r;
    if (const uint16_t r = writeLine(frame); ends(r)) return r;
    for (const uint16_t entry : entries) {
        if (const uint16_t r = writeLine(operandListLine(context, session, entry)); ends(r)) return r;
    }
    if (const uint16_t r = writeLine(frame); ends(r)) return r;
    ++line;
    if (const uint16_t r = check(); ends(r)) return r;
    return kRangeDone;
}

uint16_t printStlBlock(uint16_t window, BlockContext& context, EditorTables& tables, uint16_t from, uint16_t to,
                       SessionRecord& session) {
    StlPrintout printout(window, context, tables, session);
    return printout.run(from, to);
}
