// The cross-reference list printed: the sorted work file read window by
// window onto printer pages, each page with its header and footer, each
// group of operands or blocks with its legend and heading, each area with
// its table.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/editorwindows.h"
#include "lang/messages.h"
#include "platform/files.h"
#include "print/crossref.h"
#include "print/crossreflist.h"
#include "print/messages.h"
#include "print/print.h"
#include "shell/messages.h"
#include "shell/records.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The legend of the operand lists: its first line, then the box from
// character 10; beside its lines 1 to 4 the note on skipped assembler
// modules from character 69.
constexpr const char* kLegendTitle = "Abbreviation: ";
constexpr size_t kLegendColumn = 10;
constexpr size_t kLegendWidth = 54;  // between the box's two sides
constexpr const char* kLegendTexts[] = {
    "\xB3 A: Querry of operand status                          \xB3",
    "\xB3 S: Change operand status                             \xB3",
    "\xB3 P: Apply operand as parameter                        \xB3",
    "\xB3 L: Load operand content to accumulator               \xB3",
    "\xB3 T: Modify operand content                            \xB3",
    "\xB3 I: Apply operand as address pointer                  \xB3",
};
constexpr size_t kNoteColumn = 69;
constexpr const char* kNote[] = {"NOTE: ", "Assembler modules", "were disregarded", "in cross-references"};
constexpr const char* kOperandHeading = "Cross-reference of operands : ";
constexpr const char* kBlockHeading = "Cross-reference of segments : ";
// The lines of a legend, and a new group needs more than this many lines
// left to begin on the page.
constexpr int kLegendLines = 9;
// A new area within a group needs its separator, title line, separator and
// one item on the page.
constexpr int kAreaChangeLines = 4;
// The smallest page body that lets the printout go on: a table's head, one
// item and the bottom frame (the legend and the heading wait for room).
constexpr int kShortestBody = 3 + 1 + 1;


constexpr uint16_t kSkippedAssemblerModules = 0x2000;

// What ended the printout.
enum class Printed { Done, Stopped, Failed };

class CrossRefPrinter {
public:
    CrossRefPrinter(int16_t window, CrossRefRequest& request, SessionRecord& session, int32_t total)
        : window_(window), r_(request), session_(session), total_(total), tags_(request) {}

    uint16_t run();

private:
    // The item of the file index; false after message 318 when it cannot
    // be read.
    bool itemAt(int32_t index, CrossRefItem& item);
    // The rows left for lines above the bottom frame.
    int remaining() const { return limit_ - 1 - row_; }
    bool line(std::string text);
    bool bottomFrame() {
        tableOpen_ = false;
        return line(crossRefFrameLine(XrefFrame::Bottom, blockLayout_));
    }
    bool printCrossRefHeading(uint16_t area, bool newPage, bool newGroup);
    Printed printItems();

    int16_t window_;
    CrossRefRequest& r_;
    SessionRecord& session_;
    int32_t total_;
    CrossRefTags tags_;
    uint16_t page_ = 1;
    int row_ = 0;
    int firstRow_ = 0;
    int limit_ = 0;
    bool blockLayout_ = false;
    uint16_t area_ = 0;
    bool firstOnPage_ = true;
    bool tableOpen_ = false;
    uint16_t hotkey_ = 0;
    CrossRefItem last_{};
};

bool CrossRefPrinter::itemAt(int32_t index, CrossRefItem& item) {
    if (index < r_.windowFirst || index >= r_.windowEnd) {
        // The next part of the file into the window.
        const int32_t n = std::min<int32_t>(r_.capacity, total_ - index);
        if (n <= 0 || !readCrossRefItems(r_.workFile, index, r_.windowStorage + 1, n)) {
            showMessage(kMsgLine, msg::kFileDamaged, kDocumentationWorkFile);
            return false;
        }
        r_.windowStorage[0] = last_;
        r_.windowFirst = index;
        r_.windowEnd = index + n;
        r_.windowItems = static_cast<uint16_t>(n);
    }
    item = r_.windowStorage[1 + index - r_.windowFirst];
    last_ = item;
    return true;
}

bool CrossRefPrinter::line(std::string text) {
    const auto row = static_cast<int16_t>(row_++);
    if (text.find_first_not_of(' ') == std::string::npos) return true;
    return win_writeText(window_, 0, row, kAttrWindow, text.c_str()) != 0;
}

// The page frame of a table: a new page when asked (the open table's
// bottom frame, the footer, the new page and its header), the legend
// (operand lists) and the heading when a group begins with room for them,
// then the top frame, the title line of the area and the separator.
bool CrossRefPrinter::printCrossRefHeading(uint16_t area, bool newPage, bool newGroup) {
    if (newPage) {
        if (tableOpen_ && !bottomFrame()) return false;
        if (printPageFooter(window_, nullptr, session_, page_) == 0) return false;
        if (printNewPage() == 0) return false;
        ++page_;
        if (printPageHeader(window_, nullptr, session_, page_) == 0) return false;
        row_ = firstRow_;
    }
    const bool blocks = isCrossRefBlockArea(area);
    if (newGroup && remaining() > kLegendLines) {
        if (!blocks) {
            const bool note = (r_.stateFlags & kSkippedAssemblerModules) != 0;
            if (!line(kLegendTitle)) return false;
            std::vector<std::string> box;
            box.push_back("\xDA" + std::string(kLegendWidth, '\xC4') + "\xBF");
            for (const char* text : kLegendTexts) box.emplace_back(text);
            box.push_back("\xC0" + std::string(kLegendWidth, '\xC4') + "\xD9");
            for (size_t i = 0; i < box.size(); ++i) {
                std::string text(kLegendColumn, ' ');
                text += box[i];
                if (note && i >= 1 && i <= 4) {
                    text.resize(kNoteColumn, ' ');
                    text += kNote[i - 1];
                }
                if (!line(text)) return false;
            }
        }
        if (!line(blocks ? kBlockHeading : kOperandHeading)) return false;
    }
    blockLayout_ = blocks;
    area_ = area;
    firstOnPage_ = true;
    tableOpen_ = true;
    return line(crossRefFrameLine(XrefFrame::Top, blockLayout_)) && line(crossRefTitleLine(area)) &&
           line(crossRefFrameLine(XrefFrame::Separator, blockLayout_));
}

Printed CrossRefPrinter::printItems() {
    CrossRefItem previous{};
    for (int32_t i = 0; i < total_; ++i) {
        CrossRefItem item{};
        if (!itemAt(i, item)) return Printed::Failed;
        if (i > 0 && printingStopped(hotkey_)) return Printed::Stopped;
        const bool blocks = isCrossRefBlockArea(item.area);
        bool written = true;
        if (i == 0) {
            written = printCrossRefHeading(item.area, false, true);
        } else if (blocks != blockLayout_) {
            // Another group: on this page when its legend finds room.
            written = bottomFrame() && printCrossRefHeading(item.area, remaining() <= kLegendLines, true);
        } else if (item.area != area_) {
            if (remaining() >= kAreaChangeLines) {
                written = line(crossRefFrameLine(XrefFrame::Separator, blockLayout_)) &&
                          line(crossRefTitleLine(item.area)) &&
                          line(crossRefFrameLine(XrefFrame::Separator, blockLayout_));
                area_ = item.area;
            } else {
                written = printCrossRefHeading(item.area, true, false);
            }
        }
        if (written && remaining() < 1) written = printCrossRefHeading(area_, true, false);
        if (!written) return Printed::Failed;
        const uint16_t marks = firstOnPage_ ? kXrefShowAll : crossRefItemMarks(item, i > 0 ? &previous : nullptr);
        if (!line(crossRefItemLine(item, marks, &tags_))) return Printed::Failed;
        firstOnPage_ = false;
        previous = item;
    }
    return Printed::Done;
}

uint16_t CrossRefPrinter::run() {
    WindowInfo info{};
    if (!win_getInfo(window_, &info)) return 0;
    firstRow_ = session_.hardcopyHeader != 0 ? session_.headerLines : 0;
    const int footerRows = session_.hardcopyFooter != 0 ? session_.footerLines : 0;
    limit_ = info.height - footerRows;
    if (limit_ - firstRow_ < kShortestBody) {
        showMessage(kMsgLine, msg::kPageTooShortForTable);
        return 0;
    }
    showMessage(kMsgTemporaryPrompt, msg::kPrinting);
    if (printPageHeader(window_, nullptr, session_, page_) == 0) {
        closeTemporaryPrompt();
        return 0;
    }
    row_ = firstRow_;
    const Printed printed = printItems();
    bool ended = printed != Printed::Failed;
    if (ended) ended = bottomFrame() && printPageFooter(window_, nullptr, session_, page_) != 0;
    closeTemporaryPrompt();
    if (!ended) return 0;
    return hotkey_ != 0 ? hotkey_ : 1;
}

}  // namespace

uint16_t printCrossReference(uint16_t window, CrossRefRequest& request) {
    if (request.session == nullptr) return 0;
    if (!sortCrossRefFile(request)) return 0;
    if (request.windowItems == 0) {
        showMessage(kMsgStandingPrompt, msg::kNoCrossReferences);
        return 1;
    }
    const int64_t size = plat::fileSize(request.workFile);
    const auto total = static_cast<int32_t>(std::max<int64_t>(0, size) / kCrossRefItemBytes);
    CrossRefPrinter printer(static_cast<int16_t>(window), request, *request.session, total);
    return printer.run();
}
