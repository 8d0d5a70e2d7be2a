// The comparison report: the difference table, the general differences and
// the segment and data-word differences of a comparison written to the
// print channel page by page with the page header and footer, and in the
// printed comparison of two projects the differing statements or data
// words of each pair.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/editorwindows.h"
#include "link/compare.h"
#include "link/link.h"
#include "link/messages.h"
#include "online/records.h"
#include "print/print.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace {

// The report's own lines are at most this wide; the listing lines of the
// printed details reach kDetailsLineWidth.
constexpr int kLineWidth = 53;
// Side A's listing gets columns 0 to 28, column 29 is kept for the star that marks a difference,
// and side B gets the 40 columns from 30 on.
constexpr int kDetailsLineWidth = 70;
constexpr int kSideBListing = 30;
constexpr uint16_t kReportPageWidth = 76;
constexpr int16_t kReportColumn = 5;
constexpr int kReportMaxWidth = 75;
constexpr uint16_t kShortestPage = 15;
// printComparisonDetails prints only while record.navigation holds this value.
constexpr uint16_t kPrintingPass = 81;
constexpr int kMaxGridEntries = 999;
constexpr const char* kVerticalLine = "\xB3";
// The print output request that writes out what is left and closes it.
constexpr int16_t kCloseOutput = 5;

// Text beyond the line's width is cut, so a long title or path piece cannot widen a report line.
void put(std::string& text, size_t column, const std::string& part) {
    if (column >= text.size()) return;
    text.replace(column, std::min(part.size(), text.size() - column), part, 0, text.size() - column);
}

std::string blank(int width = kLineWidth) { return std::string(static_cast<size_t>(width), ' '); }

// Two columns shorter than a report line, with the label laid over the bar from column 2.
std::string rule(const char* label) {
    std::string line(kLineWidth - 2, '\xC4');
    put(line, 2, label);
    return line;
}

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// The eight characters of the block symbol in header words 10-13.
std::string blockSymbol(const uint16_t* image) {
    // Zero bytes become blanks, so the symbol is eight characters long even when the header words
    // are empty.
    std::string name;
    for (int w = 10; w < 14; ++w)
        for (int c : {image[w] >> 8, image[w] & 0xFF}) name += c == 0 ? ' ' : static_cast<char>(c);
    return name;
}

// Writes the report's lines onto printer pages: the page window, the line
// counter below the page header, the page breaks with footer and header.
class ReportPages {
public:
    // Window, page number and line counter live in the record, not here. Another object made over
    // the same record therefore continues on the same page, which is how the details follow the
    // block's report. Only the failed_ flag belongs to the single object.
    ReportPages(ComparisonRecord& record, SessionRecord& session) : r_(record), session_(session) {}

    bool open() const { return r_.reportWindow != kNoReportWindow; }
    // A header that is switched off takes no rows, even if the session still holds a line count
    // for it.
    int headerRows() const { return session_.hardcopyHeader != 0 ? session_.headerLines : 0; }
    int footerRows() const { return session_.hardcopyFooter != 0 ? session_.footerLines : 0; }
    // The last row of the page above the footer, which stays blank: lines
    // take the rows above it.
    int lastRow() const { return pageRows() - footerRows() - 1; }
    // The page window's rows: the page less the line the header starts
    // below.
    int pageRows() const { return std::max(0, static_cast<int>(session_.pageLength) - 1); }

    // Opens the page window and starts the first page: false after 902 or
    // 900 (or when the header could not be written).
    bool openPage() {
        uint16_t handle = kWinPrinterPage;
        const int width = std::min<int>(r_.pageWidth, kReportMaxWidth);
        if (setwindow(&handle, 0, 0, 0, kReportColumn, 0, static_cast<int16_t>(width),
                      static_cast<int16_t>(pageRows())) != 1) {
            const bool list = r_.kind == kKindControllerAll || r_.kind == kKindProjectsAll || r_.kind == kKindLinkedAll;
            showMessage(kMsgLine, list ? msg::kLinkNoWindow : msg::kLinkNoMemory);
            return false;
        }
        // Stored before the header is printed, so that fail() finds the window and closes it when
        // the header cannot be written.
        r_.reportWindow = static_cast<int16_t>(handle);
        // The job starts with page number 0, so the first page is number 1.
        ++r_.pageNumber;
        r_.lineCounter = 0;
        if (printPageHeader(r_.reportWindow, nullptr, session_, r_.pageNumber) == 0) return fail();
        return true;
    }

    // Room for a group of k lines: a page that is used to half its length
    // or more is ended first when the group would not fit on it.
    bool room(int k) {
        if (!open()) return false;
        const int used = r_.lineCounter + headerRows();
        // On a page less than half full the group starts even if it does not fit; line() then
        // breaks it where the page ends.
        if (used * 2 < r_.pageLength) return true;
        // With 40 rows used, a group of 20 and lastRow() at 58, the group would end at 60 and
        // starts on a new page instead.
        if (used + k > lastRow()) return newPage();
        return true;
    }

    // One line at the line counter; a line that would reach the footer
    // goes onto a new page.
    bool line(std::string text) {
        if (!open()) return false;
        // Uses the same limit as room(), so a caller that did not ask for room still cannot write
        // into the footer.
        if (r_.lineCounter + headerRows() >= lastRow() && !newPage()) return false;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // Computed only after a possible page break, which sets the line counter back to 0.
        const int16_t row = static_cast<int16_t>(headerRows() + r_.lineCounter);
        // Counted before the test for an empty line: a blank line takes up its row although
        // nothing is written.
        ++r_.lineCounter;
        if (text.empty()) return true;
        if (win_writeText(r_.reportWindow, 0, row, kAttrWindow, text.c_str()) == 0) return fail();
        return true;
    }

    // Ends the page: a blank on its last row, the footer, the new page, the
    // next page's header.
    bool newPage() {
        // The order matters: the footer needs the number of the page that ends, the header the
        // next one, so the number is raised between them, after the page has been put out. The
        // first step that fails ends the sequence.
        if (win_writeText(r_.reportWindow, 0, static_cast<int16_t>(lastRow()), kAttrWindow, " ") == 0) return fail();
        if (printPageFooter(r_.reportWindow, nullptr, session_, r_.pageNumber) == 0) return fail();
        if (printNewPage() == 0) return fail();
        ++r_.pageNumber;
        r_.lineCounter = 0;
        if (printPageHeader(r_.reportWindow, nullptr, session_, r_.pageNumber) == 0) return fail();
        return true;
    }

    // A failed output ends all output of the run; the print channel has
    // said so (message 125).
    bool fail() {
        // Closing the window makes open() false, so later calls of room() and line() on this
        // record write nothing. The false result lets callers return it directly.
        closeWindow();
        failed_ = true;
        return false;
    }
    void closeWindow() {
        // May be called repeatedly, because the window number is reset to the marker for no
        // window.
        if (r_.reportWindow != kNoReportWindow) win_close(r_.reportWindow);
        r_.reportWindow = kNoReportWindow;
    }
    bool failed() const { return failed_; }

private:
    ComparisonRecord& r_;
    SessionRecord& session_;
    bool failed_ = false;
};

// What a body step ended with.
enum class Written { Done, Failed, Stopped };

// Composes the report's text and hands it line by line to ReportPages, which alone decides about
// rows and page breaks. A false from there becomes Written::Failed; a stop by the user becomes
// Written::Stopped, with the key's command kept for the caller.
class ReportWriter {
public:
    ReportWriter(ComparisonRecord& record, SessionRecord& session)
        : r_(record), session_(session), pages_(record, session) {}

    ReportPages& pages() { return pages_; }
    uint16_t hotkey() const { return hotkey_; }

    bool heading() {
        const std::string nameA = directoryName(session_.projectPath);
        const std::string nameB = directoryName(r_.secondPath);
        const size_t width = std::max(nameA.size(), nameB.size());
        std::string title = blank();
        put(title, 12, compareTextTable[0]);
        // Room for the title, the two project lines and the counts together, so the heading is not
        // split near a page's end.
        if (!pages_.room(4) || !pages_.line(title)) return false;
        auto projectLine = [&](const std::string& name, const char* path) {
            std::string text = std::string("  ") + compareTextTable[1] + " " + name;
            // Pads to the longer name so that both colons stand in one column: with names of 1 and
            // 5 characters each line is filled to 2 + 7 + 1 + 5 = 15.
            text.resize(2 + std::strlen(compareTextTable[1]) + 1 + width, ' ');
            return text + " : " + (path != nullptr ? path : "");
        };
        uint16_t differing = 0;
        // Only pairs marked unequal are counted. Without a pair table the count stays 0.
        for (uint16_t i = 0; i < r_.pairCount; ++i)
            if (r_.pairs != nullptr && r_.pairs[i].equal == 0) ++differing;
        char counts[96];
        std::snprintf(counts, sizeof counts, "  %u %s %u %s", static_cast<unsigned>(r_.pairCount),
                      compareTextTable[10], static_cast<unsigned>(differing), compareTextTable[11]);
        // The first line that cannot be written ends the chain, and the lines behind it are not
        // tried.
        return pages_.line(projectLine(nameA, session_.projectPath)) &&
               pages_.line(projectLine(nameB, r_.secondPath)) && pages_.line(counts);
    }

    Written body() {
        switch (r_.kind) {
        case kKindControllerAll:
        case kKindProjectsAll:
        case kKindLinkedAll:
            return pairTable();
        case kKindLinkedPrograms:
        case kKindControllerProgram:
            return linkedPrograms();
        default:
            return singleBlock();
        }
    }

private:
    Written done(bool ok) { return ok ? Written::Done : Written::Failed; }

    bool titleLine() {
        char titleA[160] = {};
        char titleB[160] = {};
        sideTitles(r_, session_, titleA, titleB);
        std::string line = blank();
        put(line, 2, titleA);
        const std::string middle = " DIFFERENCE TABLE ";
        // The 18 characters are centred at column 17. The parts are laid over each other in order,
        // so a long side A title is cut by this text, and a long side B title covers both.
        put(line, (kLineWidth - middle.size()) / 2, middle);
        const size_t length = std::strlen(titleB);
        put(line, length < static_cast<size_t>(kLineWidth) ? kLineWidth - length : 0, titleB);
        return pages_.line(line);
    }

    std::string pairLine(uint16_t idA, int16_t classA, uint32_t stampA, uint16_t idB, int16_t classB,
                         uint32_t stampB) {
        // Side A's name and stamp stand left of the bar in column 27, side B's right of it.
        // Columns 1 and 29, just before the names, stay free for the star.
        std::string line = blank();
        put(line, 2, blockName(idA));
        put(line, 10, stampText(idA, classA, stampA));
        put(line, 27, kVerticalLine);
        put(line, 30, blockName(idB));
        put(line, 38, stampText(idB, classB, stampB));
        // The side with the later stamp (B's when they are equal).
        if (classA > kClassRead && classB > kClassRead) put(line, stampA > stampB ? 1 : 29, "*");
        return line;
    }

    bool stopAsked() {
        // Leaves the command that stopped the printing in hotkey_, from where writeCompareReport
        // returns it.
        if (!printingStopped(hotkey_)) return false;
        // Closing the window here means that no footer is written for the page the user broke off.
        pages_.closeWindow();
        return true;
    }

    Written pairTable() {
        if (!pages_.room(2) || !titleLine()) return Written::Failed;
        for (uint16_t i = 0; i < r_.pairCount; ++i) {
            const BlockPair& pair = r_.pairs[i];
            // The table lists differences only; equal pairs appear just in the total of the
            // heading.
            if (pair.equal != 0) continue;
            if (stopAsked()) return Written::Stopped;
            if (!pages_.line(pairLine(pair.idA, pair.classA, pair.stampA, pair.idB, pair.classB, pair.stampB)))
                return Written::Failed;
        }
        return Written::Done;
    }

    Written linkedPrograms() {
        if (!pages_.room(6) || !titleLine()) return Written::Failed;
        auto sides = [&](const std::string& a, const std::string& b, int valueColumn) {
            std::string line = blank();
            // Cut to 24 characters with a value column of 26, so side A ends right before the bar.
            put(line, 2, a.substr(0, static_cast<size_t>(valueColumn - 2)));
            put(line, 26, kVerticalLine);
            put(line, 28, b);
            return line;
        };
        auto nameAndStamp = [](bool present, const char* name, uint32_t stamp) {
            // Dashes in the shape of a name and its stamp keep the columns in place for a program
            // that is not there.
            if (!present) return std::string("-----    -------- -----");
            char text[16] = {};
            formatStampText(stamp, text);
            std::string line(name);
            // Pads or cuts the name to nine characters, so the stamps of both sides start at the
            // same offset.
            line.resize(9, ' ');
            return line + text;
        };
        auto value = [](const char* label, const std::string& v) {
            std::string line(13, ' ');
            put(line, 0, label);
            return line + v;
        };
        const bool a = r_.presentA;
        const bool b = r_.presentB;
        const std::string crcA = a ? hex4(r_.crcA) : "----";
        const std::string crcB = b ? hex4(r_.crcB) : "----";
        const bool ok = pages_.line(sides(nameAndStamp(a, r_.nameA, r_.stampA), nameAndStamp(b, r_.nameB, r_.stampB), 26)) &&
                        pages_.line(rule(" General differences   ")) &&
                        pages_.line(sides(value("CRC:", crcA), value("CRC:", crcB), 26)) &&
                        pages_.line(sides(value("CURRENT:", (r_.current & 1) != 0 ? "YES" : "NO"),
                                          value("CURRENT:", (r_.current & 2) != 0 ? "YES" : "NO"), 26));
        return done(ok);
    }

    Written singleBlock() {
        const bool printed = r_.mode == 5;
        if (printed) {
            // Four blank lines before the section, none at a page's top.
            if (!pages_.room(8)) return Written::Failed;
            // When room() has just started a page, the counter is 0 and the loop writes nothing.
            for (int i = 0; i < 4 && r_.lineCounter > 0; ++i)
                if (!pages_.line("")) return Written::Failed;
            std::string stars(kLineWidth, '*');
            put(stars, 24, blockName(r_.blockId));
            if (!pages_.line(stars)) return Written::Failed;
        }
        if (!pages_.room(3) || !titleLine()) return Written::Failed;
        if (!pages_.line(pairLine(r_.blockId, r_.classA, r_.stampA, r_.blockId, r_.classB, r_.stampB)))
            return Written::Failed;
        const bool hasA = r_.classA > kClassAbsent;
        const bool hasB = r_.classB > kClassAbsent;
        if (hasA || hasB) {
            // The kind is taken from a side that is present, since an absent block's class says
            // nothing about it.
            const bool data = ((hasA ? r_.classA : r_.classB) & 1) != 0;
            // The longest label ("Number of Seg.") ends at column 15.
            auto labelled = [&](const char* label, const std::string& a, const std::string& b) {
                std::string line = blank();
                put(line, 2, label);
                put(line, 16, " : ");
                // The value of an absent side is left blank. An eight-character symbol at column
                // 19 ends at 26, right before the bar.
                if (hasA) put(line, 19, a);
                put(line, 27, kVerticalLine);
                if (hasB) put(line, 33, b);
                return pages_.line(line);
            };
            const uint16_t* imageA = r_.imageA;
            const uint16_t* imageB = r_.imageB;
            bool ok = labelled(compareTextTable[3], blockSymbol(imageA), blockSymbol(imageB));
            if (data) {
                ok = ok && labelled(compareTextTable[2], std::to_string(usedTypeBytes(imageA)),
                                    std::to_string(usedTypeBytes(imageB)));
            } else {
                ListingMap map;
                // An absent side counts no segments. The map itself is only a by-product here: the
                // second call clears what the first one filled.
                r_.segmentsA = hasA ? buildListingMap(kListFromHeader, map, imageA) : 0;
                r_.segmentsB = hasB ? buildListingMap(kListFromHeader, map, imageB) : 0;
                ok = ok && labelled(compareTextTable[4], std::to_string(imageA[9]), std::to_string(imageB[9])) &&
                     labelled(compareTextTable[9], std::to_string(r_.segmentsA), std::to_string(r_.segmentsB));
            }
            // The checksum line appears as soon as one of the two blocks has reached the approved
            // class.
            if (ok && (r_.classA >= kClassApprovedCode || r_.classB >= kClassApprovedCode))
                ok = labelled(compareTextTable[8], hex4(imageA[5]), hex4(imageB[5]));
            // Entry 6, the block parameters, is looked for only in the first place of the list.
            // Word 4 is the same one the listing shows as the parameter checksum.
            if (ok && r_.differences[0] == 6)
                ok = labelled(compareTextTable[12], hex4(imageA[4]), hex4(imageB[4]));
            if (!ok) return Written::Failed;
        }
        // Keeps the heading bar together with its messages on one page where the page is already
        // half used.
        if (!pages_.room(1 + r_.messageCount) || !pages_.line(rule(" General differences   ")))
            return Written::Failed;
        char text[256];
        for (uint16_t i = 0; i < r_.messageCount; ++i) {
            // Emptied on each pass, so a message that leaves the buffer alone prints as blank and
            // not as the text before it.
            text[0] = '\0';
            messageText(r_.messages[i], text);
            // Text from column 2 on has 51 characters up to the line's right edge.
            text[kLineWidth - 2] = '\0';
            std::string line = blank();
            put(line, 2, text);
            if (!pages_.line(line)) return Written::Failed;
        }
        if (!pages_.room(2) || !pages_.line(rule(" SEG/DW difference "))) return Written::Failed;
        std::string line = blank();
        int i = 0;
        // The list ends at the first 0 or when the array is full, whichever comes first.
        for (; i < kMaxGridEntries && i < kDifferenceEntries && r_.differences[i] != 0; ++i) {
            if (stopAsked()) return Written::Stopped;
            const uint16_t entry = r_.differences[i];
            char cell[8];
            // Entry 7 has no number to show and must be tested before the entries below 8. The
            // others are shown less 8: entry 20 prints as "0012".
            if (entry == 7) std::strcpy(cell, "----");
            else if (entry < 8) std::strcpy(cell, "FPAR");
            else std::snprintf(cell, sizeof cell, "%04u", static_cast<unsigned>(entry - 8));
            // Ten cells of five columns to a line: difference number 13, counted from 0, stands at
            // column 3 * 5 + 2 = 17.
            put(line, static_cast<size_t>((i % 10) * 5 + 2), cell);
            if (i % 10 == 9) {
                if (!pages_.line(line)) return Written::Failed;
                line = blank();
            }
        }
        // Writes a last line that is only partly filled. After an exact multiple of ten the loop
        // has already written everything.
        if (i % 10 != 0 && !pages_.line(line)) return Written::Failed;
        if (printed) {
            for (int k = 0; k < 4; ++k)
                if (!pages_.line("")) return Written::Failed;
        }
        return Written::Done;
    }

    ComparisonRecord& r_;
    SessionRecord& session_;
    ReportPages pages_;
    uint16_t hotkey_ = 0;
};

// The job of the report: opened by code 1, given up after a refusal.
bool startReportJob(ComparisonRecord& r, SessionRecord& session) {
    if (startPrintJob(session) == 0) return false;
    // Set only once the job has started; the closing step of writeCompareReport does nothing
    // without it.
    r.reportJob = true;
    restartWaitProgress();
    r.pageWidth = kReportPageWidth;
    r.pageLength = 0;
    printPageSize(r.pageWidth, r.pageLength);
    // The header's lines are taken off here and the footer's only in the test below: 60 lines with
    // a header of 5 and a footer of 4 leave 55 here and 51 in the test. The clamp prevents a
    // negative number from wrapping in the unsigned field.
    if (session.hardcopyHeader != 0) r.pageLength = static_cast<uint16_t>(std::max(0, r.pageLength - session.headerLines));
    r.pageNumber = 0;
    r.lineCounter = 0;
    // The page must leave room for the report's rows between its header
    // and its footer.
    const int footer = session.hardcopyFooter != 0 ? session.footerLines : 0;
    if (r.pageLength < kShortestPage || r.pageLength - footer < 3) {
        showMessage(kMsgLine, msg::kComparePageTooShort);
        // The job is already running at this point, so the refusal has to undo it: output, prompt,
        // progress display and the flag.
        openPrintOutput(kCloseOutput, session);
        closeTemporaryPrompt();
        endWaitProgress();
        r.reportJob = false;
        return false;
    }
    return true;
}

// Closes what the report opened: the page window, the job and the output.
// false when what was left could not be written.
bool closeReport(ComparisonRecord& r, SessionRecord& session, bool finishPage, bool& failed) {
    // The last page is completed only if it is still open and nothing has failed; after a stop or
    // a failed write there is no footer to add.
    if (finishPage && r.reportWindow != kNoReportWindow && !failed) {
        ReportPages pages(r, session);
        // Footer, page feed and end of job in this order; the first one that fails skips the rest.
        if (printPageFooter(r.reportWindow, nullptr, session, r.pageNumber) == 0 || printNewPage() == 0 ||
            printEndOfJob() == 0)
            failed = true;
        pages.closeWindow();
    }
    // Reached with an open window when the page was not to be finished or an earlier step had
    // failed.
    if (r.reportWindow != kNoReportWindow) win_close(r.reportWindow);
    r.reportWindow = kNoReportWindow;
    endWaitProgress();
    return !failed;
}

}  // namespace

// The bits of codes are separate steps, carried out in this order: 1 starts the job, 2 opens the
// page, 4 writes the body, 8 finishes the page, 16 closes the output. They may come in one call or
// several, as the record keeps the state between them. Returns 0 on failure, 1 when done, or the
// command that stopped the printing.
uint16_t writeCompareReport(uint16_t codes, ComparisonRecord& record) {
    SessionRecord* session = record.context != nullptr ? record.context->session : nullptr;
    if (session == nullptr) return 0;
    ComparisonRecord& r = record;
    bool failed = false;
    uint16_t result = 1;
    bool stopped = false;
    // If the job is refused, nothing is open, so the remaining steps are skipped at once.
    if ((codes & 1) != 0 && !startReportJob(r, *session)) return 0;
    ReportWriter writer(r, *session);
    if ((codes & 2) != 0 && r.reportJob) {
        if (!writer.pages().openPage()) {
            failed = true;
        } else if (r.mode == 5 && !writer.heading()) {
            failed = true;
        }
    }
    if ((codes & 4) != 0 && !failed && r.reportWindow != kNoReportWindow) {
        switch (writer.body()) {
        case Written::Done:
            break;
        case Written::Failed:
            failed = true;
            break;
        case Written::Stopped:
            // A stop is not a failure: the result becomes the hotkey's command, and the steps for
            // closing still run.
            stopped = true;
            result = writer.hotkey();
            break;
        }
    }
    // Runs after a failure as well, so that the window and the progress display do not stay
    // behind.
    if ((codes & 8) != 0) closeReport(r, *session, !stopped, failed);
    // Not tied to the success of the steps above: the output has to be closed whenever a job was
    // started.
    if ((codes & 16) != 0 && r.reportJob) {
        if (r.reportWindow != kNoReportWindow) win_close(r.reportWindow);
        r.reportWindow = kNoReportWindow;
        if (openPrintOutput(kCloseOutput, *session) == 0) failed = true;
        closeTemporaryPrompt();
        r.reportJob = false;
    }
    if (failed) return 0;
    return result;
}

uint16_t printComparisonDetails(ComparisonRecord& record) {
    // Outside the printing pass, or with no page open, there is nothing to do, and this counts as
    // success.
    if (record.navigation != kPrintingPass || record.reportWindow == kNoReportWindow) return 1;
    SessionRecord* session = record.context != nullptr ? record.context->session : nullptr;
    if (session == nullptr) return 0;
    // Goes on at the record's line counter, below what the block's own report has written.
    ReportPages pages(record, *session);
    const uint16_t* a = record.imageA;
    const uint16_t* b = record.imageB;
    const std::string dashes(kDetailsLineWidth, '-');
    if ((record.classA & 1) != 0) {
        for (int i = 0; i < kDifferenceEntries && record.differences[i] != 0; ++i) {
            const uint16_t entry = record.differences[i];
            std::string line = blank(kDetailsLineWidth);
            std::string row;
            // A word that one block no longer has shows the end mark on that side, while the other
            // side still shows its row.
            if (formatDataBlockRow(row, entry, a)) put(line, 2, row);
            else put(line, 1, compareTextTable[15]);
            if (formatDataBlockRow(row, entry, b)) put(line, 32, row);
            else put(line, 31, compareTextTable[15]);
            if (!pages.line(line)) return 0;
        }
        return 1;
    }
    ListingMap mapA;
    ListingMap mapB;
    // Built from the header, unlike the view on the screen, so that entry 6 prints the block
    // parameters.
    record.segmentsA = buildListingMap(kListFromHeader, mapA, a);
    record.segmentsB = buildListingMap(kListFromHeader, mapB, b);
    for (int i = 0; i < kDifferenceEntries && record.differences[i] != 0; ++i) {
        const uint16_t entry = record.differences[i];
        size_t firstA = 0, lastA = 0, firstB = 0, lastB = 0;
        differenceRange(mapA, a, entry, firstA, lastA);
        differenceRange(mapB, b, entry, firstB, lastB);
        // The longer range decides; the shorter side is filled up with end marks.
        const size_t lines = std::max(lastA - firstA, lastB - firstB);
        // Two more than the listing lines, for the dashes above and below.
        if (!pages.room(static_cast<int>(lines) + 2)) return 0;
        // Dashes go above a group only at the start or at the top of a page. Elsewhere the closing
        // dashes of the group before already separate the two.
        if ((i == 0 || record.lineCounter == 0) && !pages.line(dashes)) return 0;
        for (size_t k = 0; k < lines; ++k) {
            std::string line = blank(kDetailsLineWidth);
            const bool hasA = firstA + k < lastA;
            const bool hasB = firstB + k < lastB;
            uint16_t wordsA[4] = {}, wordsB[4] = {};
            if (hasA) {
                put(line, 0, formatListingLine(mapA.lines[firstA + k], a, kSideBListing - 1));
                lineWords(mapA.lines[firstA + k], a, wordsA);
            } else {
                put(line, 0, compareTextTable[16]);
            }
            if (hasB) {
                put(line, kSideBListing,
                    formatListingLine(mapB.lines[firstB + k], b, kDetailsLineWidth - kSideBListing));
                lineWords(mapB.lines[firstB + k], b, wordsB);
            } else {
                put(line, kSideBListing, compareTextTable[16]);
            }
            // The star needs a line on both sides and a difference in the words themselves, not in
            // the formatted text. Where one side has ended, the end mark is enough.
            if (hasA && hasB && !std::equal(std::begin(wordsA), std::end(wordsA), std::begin(wordsB)))
                put(line, kSideBListing - 1, "*");
            if (!pages.line(line)) return 0;
        }
        if (!pages.line(dashes)) return 0;
    }
    return 1;
}
