// The ladder printout: the grid of a block drawn row by row with the
// renderer's drawLadderRow into a printer-page window, between page header
// and footer, with the block header first, each segment's comment under its
// segment row and each segment's operand list behind it.
//
// Every segment is measured before it is printed (rows, comment lines,
// operand-list lines).  A segment that fits the rest of the page is kept
// together; one that does not begins a new page and is kept together when
// it fits a page; a longer one runs across page breaks, piece by piece: a
// call box, or the rest of a rung, moves to the next page whole where the
// page allows.  After every printed line the page is checked and the user
// may stop with Esc.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/lang.h"
#include "platform/memory.h"
#include "print/print.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using namespace ladgrid;

constexpr uint16_t kMinPrintWidth = 10;
constexpr int16_t kCommentColumn = 6;
constexpr int kListFrameWidth = 75;
// The whole block: no range end the row counter can reach.
constexpr int kNoRangeEnd = 9999;

// What a printing step ends with; nothing while the printout goes on.
using Outcome = std::optional<uint16_t>;

uint16_t wordOf(const EditorTables& tables, int row, int word) {
    if (row < 0 || row >= kRows) return kEnd;
    return tables.lineTable[row][word];
}
bool segmentRow(const EditorTables& tables, int row) {
    return wordOf(tables, row, 0) == kSegment && wordOf(tables, row, 1) == kSegment;
}
// A row that ends the grid: the end code, or a row left zero.
bool endRow(const EditorTables& tables, int row) {
    const uint16_t code = wordOf(tables, row, 0);
    return code == kEnd || code == 0;
}

// The statement a link word names, or -1.
int16_t linked(const BlockContext& context, uint16_t word) {
    if (word == 0 || word >= kMaxStatements || word >= static_cast<uint16_t>(std::max<int16_t>(context.statementCount, 0)))
        return -1;
    return static_cast<int16_t>(word);
}

// The rows of the call box whose first row (101) is `top`: its bottom row
// (109, or the row before the grid's end) and the larger of its numbers of
// left and right parameter rows.
struct CallBoxExtent {
    int bottom;
    int parameterRows;
};
CallBoxExtent callBoxExtent(const EditorTables& tables, int top) {
    int left = 0;
    int right = 0;
    int r = top;
    for (; r < kLastRow && wordOf(tables, r, 0) == kCallRow; ++r) {
        if (wordOf(tables, r, 1) == kCallBottom) break;
        if (wordOf(tables, r, 1) == kCallParameter) ++left;
        if (wordOf(tables, r, 2) == kCallParameter) ++right;
    }
    if (wordOf(tables, r, 0) != kCallRow) --r;
    return {std::max(r, top), std::max(left, right)};
}

class LadPrintout {
public:
    LadPrintout(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view,
                SessionRecord& session)
        : window_(window), context_(context), tables_(tables), view_(view), session_(session) {}
    uint16_t run(uint16_t first, uint16_t last);

private:
    struct Measure {
        int listLines = 0;
        int commentLines = 0;
        int totalLines = 0;
        int endRow = 0;
    };

    int16_t firstLine() const {
        return static_cast<int16_t>(session_.hardcopyHeader != 0 ? session_.headerLines + 1 : 1);
    }
    Outcome advance(bool rangeCheck = true);
    Outcome newPage();
    Outcome printList(int from, int to, bool rangeCheck);
    Outcome printComment(int row);
    Outcome segmentStep(int row, bool firstRow);
    bool fits(int row);
    Measure measure(int from);
    std::vector<uint16_t> entriesOf(int from, int to) const;

    int16_t window_;
    BlockContext& context_;
    EditorTables& tables_;
    LadderView& view_;
    SessionRecord& session_;
    WindowInfo info_{};
    LadderLines lines_;
    int usable_ = 0;
    int16_t line_ = 0;
    uint16_t page_ = 1;
    int rowCounter_ = 0;
    int last_ = kNoRangeEnd;
    bool rangePrint_ = false;
    int pending_ = -1;  // the first row of the segment whose list is still to print
    Measure segment_;
    bool keep_ = false;
    int keepEnd_ = 0;
};

Outcome LadPrintout::advance(bool rangeCheck) {
    if (rangeCheck && rowCounter_ >= last_) {
        if (session_.hardcopyComments != 0 && pending_ >= 0) {
            const int from = pending_;
            pending_ = -1;
            if (Outcome o = printList(from, rowCounter_ + 1, false)) return o;
        }
        return printPageFooter(window_, &context_, session_, page_) != 0 ? 1 : 0;
    }
    if (line_ >= usable_) {
        if (finishPrintPage(static_cast<uint16_t>(window_), context_, session_, page_) == 0) return 0;
        line_ = firstLine();
        if (printPageHeader(window_, &context_, session_, page_) == 0) return 0;
    }
    const uint16_t key = pollKey();
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
    if (key == kKeyEsc || hotkey != 0) {
        if (showMessage(kMsgQuestionYes, msg::kLadStopPrintingQuestion) == kAnswerYes)
            return hotkey != 0 ? hotkey : uint16_t{0};
    }
    return std::nullopt;
}

// A page break: the line behind the page makes the next advance finish
// the page.  The row before which it breaks is still to print, so the
// range's end is not looked at.
Outcome LadPrintout::newPage() {
    line_ = static_cast<int16_t>(session_.pageLength + 2 + printFooterReserve(session_));
    return advance(false);
}

std::vector<uint16_t> LadPrintout::entriesOf(int from, int to) const {
    std::vector<uint16_t> entries;
    for (int r = std::max(from, 0); r < to && r < kRows; ++r) {
        for (int word = kFirstLinkWord; word <= kOutputLinkWord; ++word) {
            const int16_t s = linked(context_, tables_.lineTable[r][word]);
            if (s < 0) continue;
            uint16_t entry = 0;
            if (findOperandEntry(context_.image[s], context_, entry, context_.statementKinds[s][0] == 0 ? 0 : 1) != 1)
                continue;
            if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
        }
    }
    std::sort(entries.begin(), entries.end(), [](uint16_t a, uint16_t b) { return compareEntryNumbers(a, b) < 0; });
    return entries;
}

LadPrintout::Measure LadPrintout::measure(int from) {
    Measure m;
    const int segment = segmentRow(tables_, from) ? from : -1;
    const int start = segment >= 0 ? from + 1 : from;
    int rows = 0;
    int r = start;
    while (r < kRows && !endRow(tables_, r) && !segmentRow(tables_, r)) {
        if (wordOf(tables_, r, 0) == kCallRow && wordOf(tables_, r, 1) == kCallTop) {
            const CallBoxExtent box = callBoxExtent(tables_, r);
            rows += 7 + box.parameterRows;
            r = box.bottom + 1;
            continue;
        }
        ++rows;
        ++r;
    }
    m.endRow = std::min(r, kLastRow);
    m.commentLines = 2;
    if (session_.hardcopyComments != 0 && segment >= 0) {
        const int16_t s = linked(context_, wordOf(tables_, segment, kFirstLinkWord));
        if (s >= 0) {
            if (char* text = wrappedSegmentComment(context_, s, info_.width); text != nullptr) {
                m.commentLines = static_cast<int>(std::count(text, text + std::strlen(text), '\r')) + 1;
                plat::freeMemory(text);
            }
        }
    }
    m.listLines = 1;
    if (session_.longTextDisplay != 0) {
        const size_t n = entriesOf(from, m.endRow).size();
        m.listLines = n > 0 ? static_cast<int>(n) + 3 : 0;
    }
    m.totalLines = 1 + rows + m.commentLines + m.listLines;
    return m;
}

Outcome LadPrintout::printList(int from, int to, bool rangeCheck) {
    if (session_.longTextDisplay == 0) return std::nullopt;
    const std::vector<uint16_t> entries = entriesOf(from, to);
    if (entries.empty()) return std::nullopt;
    auto write = [&](const std::string& text) -> Outcome {
        if (win_writeText(window_, 0, line_, kAttrWindow, text.c_str()) == 0) return 0;
        ++line_;
        return advance(rangeCheck);
    };
    const std::string frame(kListFrameWidth, '*');
    ++line_;
    if (Outcome o = advance(rangeCheck)) return o;
    if (Outcome o = write(frame)) return o;
    for (const uint16_t entry : entries)
        if (Outcome o = write(operandListLine(context_, session_, entry))) return o;
    if (Outcome o = write(frame)) return o;
    ++line_;
    return advance(rangeCheck);
}

Outcome LadPrintout::printComment(int row) {
    const int16_t s = linked(context_, wordOf(tables_, row, kFirstLinkWord));
    if (s < 0) return std::nullopt;
    char* text = wrappedSegmentComment(context_, s, info_.width);
    if (text == nullptr) return std::nullopt;
    const int width = std::max<int>(info_.width - kCommentColumn, 1);
    Outcome outcome;
    const char* p = text;
    do {
        int n = 0;
        while (p[n] != '\0' && p[n] != '\r' && n < width) ++n;
        if (win_writeCountedText(window_, kCommentColumn, line_, kAttrWindow, p, static_cast<int16_t>(n)) == 0) {
            outcome = 0;
            break;
        }
        ++line_;
        p += n;
        if (*p == '\r') ++p;
        if ((outcome = advance())) break;
    } while (*p != '\0');
    plat::freeMemory(text);
    if (outcome) return outcome;
    ++line_;
    return advance();
}

Outcome LadPrintout::segmentStep(int row, bool firstRow) {
    const int previousListLines = segment_.listLines;
    segment_ = measure(row);
    if (!(rangePrint_ && firstRow) && usable_ <= previousListLines + 1 + line_ && line_ > 1) {
        if (Outcome o = newPage()) return o;
    }
    if (pending_ >= 0) {
        const int from = pending_;
        pending_ = -1;
        if (Outcome o = printList(from, row, true)) return o;
    }
    pending_ = row;
    if (segment_.totalLines + 3 + line_ < usable_) {
        keep_ = true;
        keepEnd_ = segment_.endRow;
        return std::nullopt;
    }
    if (line_ > 1 && !firstRow) {
        if (Outcome o = newPage()) return o;
    }
    keep_ = segment_.totalLines + 1 < usable_;
    keepEnd_ = segment_.endRow;
    return std::nullopt;
}

// Whether the piece that begins at the row fits the rest of the page.
bool LadPrintout::fits(int row) {
    if (keep_ && row >= keepEnd_) keep_ = false;
    if (keep_) return true;
    const uint16_t code = wordOf(tables_, row, 0);
    if (code == kRungHead || code == kEnd || code == 0 || segmentRow(tables_, row)) return true;
    keep_ = true;
    bool fit = line_ + 3 < usable_;
    if (code == kCallRow) {
        const CallBoxExtent box = callBoxExtent(tables_, row);
        keepEnd_ = box.bottom;
        const int n = box.parameterRows;
        return fit && n + 10 < usable_ && line_ + 3 + n + 8 < usable_;
    }
    int r = row + 1;
    while (r < kRows && wordOf(tables_, r, 0) != kRungHead && !endRow(tables_, r)) ++r;
    keepEnd_ = r;
    return fit && line_ + 3 + (r - row) < usable_;
}

uint16_t LadPrintout::run(uint16_t first, uint16_t last) {
    usable_ = printBodyEnd(session_);
    line_ = firstLine();
    if (win_getInfo(window_, &info_) == 0) return 0;
    if (info_.width < kMinPrintWidth) {
        showMessage(kMsgLine, msg::kLadPageTooNarrow);
        return 0;
    }
    // The printout prints its own operand list per segment: the grid is
    // built without them.  The flag is back whatever the scan gives.
    const uint16_t longTexts = session_.longTextDisplay;
    session_.longTextDisplay = 0;
    const uint16_t scanned = kscan(context_, tables_, view_);
    session_.longTextDisplay = longTexts;
    if (scanned == 0) {
        session_.chosenPresentation = 1;
        return 2;
    }
    if (printPageHeader(window_, &context_, session_, page_) == 0) return 0;
    if (Outcome o = advance(false)) return *o;
    int16_t headerLines = 0;
    if (showBlockHeader(window_, context_, session_, 0, headerLines, line_, page_) == 0) return 0;
    initLadderLines(lines_, info_.colour);

    int startRow = 0;
    if (first != 0) {
        rangePrint_ = true;
        startRow = -1;
        int r = 0;
        for (; r < kRows && wordOf(tables_, r, 0) != 0; ++r) {
            if (startRow < 0) {
                if (segmentRow(tables_, r) && wordOf(tables_, r, kFirstLinkWord) == first) startRow = r;
                continue;
            }
            const uint16_t s = wordOf(tables_, r, kFirstLinkWord);
            if (segmentRow(tables_, r) && (s == last || s == last + 1)) break;
        }
        // A range whose first segment is not in the block prints its frame.
        if (startRow < 0) return printPageFooter(window_, &context_, session_, page_) != 0 ? 1 : 0;
        last_ = r - 1;
    } else {
        last_ = last;
    }

    int row = startRow;
    for (; row < kRows && !endRow(tables_, row); ++row) {
        rowCounter_ = row;
        const bool isSegment = segmentRow(tables_, row);
        if (isSegment || row == startRow) {
            if (Outcome o = segmentStep(row, row == startRow)) return *o;
        }
        if (row <= last_) {
            if (!fits(row)) {
                if (Outcome o = newPage()) return *o;
            }
            drawLadderRow(context_, tables_, view_, static_cast<int16_t>(row), info_.colour, lines_, 0);
            if (win_writeCells(window_, 0, line_, lines_.currentLine()) == 0) return 0;
            ++line_;
            // The comment follows its segment row; the range's end is
            // looked at once it is printed.
            if (Outcome o = advance(!(isSegment && session_.hardcopyComments != 0))) return *o;
        }
        if (isSegment && session_.hardcopyComments != 0 && row <= last_) {
            if (Outcome o = printComment(row)) return *o;
        }
    }
    // A list that has nothing to print is not pending: it does not begin a
    // page of its own.
    if (pending_ >= 0 && session_.longTextDisplay != 0 && !entriesOf(pending_, row).empty()) {
        const int from = pending_;
        pending_ = -1;
        if (line_ + segment_.listLines >= usable_) {
            if (Outcome o = newPage()) return *o;
        }
        if (Outcome o = printList(from, row, false)) return *o;
    }
    return printPageFooter(window_, &context_, session_, page_) != 0 ? 1 : 0;
}

}  // namespace

uint16_t ladPrintBlock(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view,
                       uint16_t first, uint16_t last) {
    if (view.session == nullptr) return 0;
    LadPrintout printout(window, context, tables, view, *view.session);
    return printout.run(first, last);
}
