// The link report: the lines of a link's messages in records of at most 44
// characters, the scrolling list "Project link report" with its keys, the
// report file BINDER.PRO and the printed report.
//
// BINDER.PRO (project directory, no file header, words low byte first):
//
//   offset        size        content
//      0            2         count: records in use, at most 305
//      2            2         top: the first record shown
//      4            2         cursor: the cursor's row, from 1
//      6       52 x count     the records, each:
//                               0-45  text, zero-terminated (44 characters)
//                              46-47  block identity, 0 none
//                              48-49  position: statement or position code
//                              50-51  message number
//   6 + 52 x count   10       the bytes behind the last record in the record
//                             area (zeros past the area); never read
//
// The reader takes a file as damaged (message 97) when the count is above
// 305, top or cursor lie outside the records, the records are short or a
// text lacks its zero.  The file is written through plat::replaceFile, so
// a failed write keeps the previous report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "link/linker.h"
#include "link/messages.h"
#include "platform/files.h"
#include "print/print.h"
#include "shell/filewords.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kDoubleFrame = 2;
constexpr uint16_t kSoftKeyContext = 42;
constexpr uint16_t kSoftKeyMask = 663;  // F1, F3, F6, F8, F9, F10
constexpr size_t kMessageLimit = 1000;
constexpr size_t kArgumentLimit = 65;
constexpr int kReportFileHead = 6;
constexpr int kReportFileTail = 10;
// A block identity keeps the type in its high byte and the number in its low byte, so 0x0802 is
// number 2 of type 0x0800. The DB test in leaveWithAction splits an identity the same way.
constexpr uint16_t kDb002 = 0x0802;
constexpr uint16_t kTypeDB = 0x0800;
constexpr uint16_t kSelectiveShutdownFeature = 0x200;
// Message 650's names wrap this many columns short of the window.
constexpr int kUnlinkedNameMargin = 9;
// The printed lists of fieldbus outputs: an entry starts no further right.
constexpr size_t kOutputListColumn = 65;
constexpr const char* kOutputIndent = "        ";

// Dereferences g_linkRun without a test, so a link run must exist before a method that uses it is
// called. recordCapacity and closeLinkReportWindows test the pointer themselves first.
LinkRun& run() { return *g_linkRun; }

uint8_t* recordAt(int index) { return run().workArea + kReportRecordBytes * static_cast<size_t>(index); }

// The number of whole records that fit the record area, within kReportRecordLimit: an area of
// 1,000 bytes holds 19 records of 52. Without a run or an area it is 0, so the loops that add
// records stop at once and loadLinkReport takes no report with lines.
int recordCapacity() {
    if (g_linkRun == nullptr || g_linkRun->workArea == nullptr) return 0;
    return static_cast<int>(std::min<size_t>(kReportRecordLimit, g_linkRun->recordBytes / kReportRecordBytes));
}

std::string blockNameOf(uint16_t identity) {
    char name[kBlockErrorTextSize] = {};
    formatBlockName(identity, name);
    return name;
}

void clearSessionBlockName() {
    takeEditorBlock(run());
    if (run().session->lastBlockName != nullptr) run().session->lastBlockName[0] = '\0';
}

// The message's text as the message file holds it; "Message " and the
// number when it has none.
std::string readReportMessageText(uint16_t number) {
    std::vector<char> buffer(kMessageLimit + 1, '\0');
    if (readTextEntry(number, static_cast<uint16_t>(kMessageLimit), buffer.data()) == 0 || buffer[0] == '\0')
        return "Message " + std::to_string(number);
    buffer[kMessageLimit] = '\0';
    return std::string(buffer.data());
}

// Cuts a text into lines of at most `width` characters at the last blank
// before the limit (a longer word at the limit); every line after the
// first begins with two blanks, which count into the width.
void wrapInto(std::vector<std::string>& lines, std::string text, size_t width, bool continued) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    while (!text.empty()) {
        const std::string lead = continued ? "  " : "";
        // The lead counts into the width, so the width must be above 2. With no room left, a
        // continued line would take nothing from the text and the loop would not end.
        const size_t room = width - lead.size();
        if (text.size() <= room) {
            lines.push_back(lead + text);
            return;
        }
        // The search starts at index room, one past the last character that fits, because a blank
        // there allows a full line. With width 10, "alpha beta gamma" has its second blank at
        // index 10: the first line is "alpha beta" and the next "  gamma". A blank at index 0 is
        // no use as a cut, since the line would be empty, so the text is then cut at room
        // characters.
        size_t cut = text.rfind(' ', room);
        size_t next = cut + 1;
        if (cut == std::string::npos || cut == 0) {
            cut = room;
            next = room;
        }
        lines.push_back(lead + text.substr(0, cut));
        text.erase(0, next);
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        continued = true;
    }
}

// ---------------------------------------------------------------------------
// The window and its lines
// ---------------------------------------------------------------------------

int16_t rows() { return kReportPage; }

void drawRecord(int index, int16_t row, uint16_t colour) {
    char text[kReportTextBytes + 1] = {};
    std::memcpy(text, recordAt(index), kReportTextBytes);
    text[kReportTextBytes - 1] = '\0';
    std::string line(text);
    line.resize(kReportWidth - 2, ' ');
    win_writeText(run().window, 1, row, colour, line.c_str());
}

void drawEmptyRow(int16_t row) {
    const std::string blank(kReportWidth - 2, ' ');
    win_writeText(run().window, 1, row, g_colorStatusLinePassive, blank.c_str());
}

void drawLinkReportCursor() {
    const int index = run().top + run().cursor - 1;
    if (index >= run().count) return;
    drawRecord(index, static_cast<int16_t>(run().cursor), g_colorStatusLineActive);
    win_setCursor(run().window, 1, static_cast<int16_t>(run().cursor));
}

// Gives the cursor's row the colour of the other rows. It works from the current top and cursor,
// so it must run before either changes; afterwards it would repaint the wrong row.
void redrawLinkReportCursor() {
    const int index = run().top + run().cursor - 1;
    if (index < run().count) drawRecord(index, static_cast<int16_t>(run().cursor), g_colorStatusLinePassive);
}

void drawLinkReport() {
    for (int16_t row = 1; row <= rows(); ++row) {
        const int index = run().top + row - 1;
        if (index < run().count)
            drawRecord(index, row, g_colorStatusLinePassive);
        else
            drawEmptyRow(row);
    }
    drawLinkReportCursor();
}

// A new last record: the cursor goes onto it, the window scrolling up by
// one when the cursor stands on the last row.
void appendLinkReportLine() {
    if (run().window < 0) return;
    const int last = run().count - 1;
    if (last < 0) return;
    if (last == 0) {
        run().top = 0;
        run().cursor = 1;
        drawLinkReport();
        return;
    }
    redrawLinkReportCursor();
    // Past the last row the whole window is redrawn, since each row then shows another record.
    // With a page of 10 rows, top 0 and the eleventh record, last is 10 and 10 - 0 reaches the
    // page size: top becomes 1 and the cursor row 10. Otherwise only the old and the new cursor
    // row are painted.
    if (last - run().top >= rows()) {
        run().top = static_cast<uint16_t>(last - rows() + 1);
        run().cursor = static_cast<uint16_t>(rows());
        drawLinkReport();
        return;
    }
    run().cursor = static_cast<uint16_t>(last - run().top + 1);
    drawLinkReportCursor();
}

void openSoftKeys() {
    // Called after a message and again by the list, so a bar that is already open is kept. If no
    // window can be had, the list still runs and takes its keys without the bar.
    if (run().foot >= 0) return;
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                  static_cast<int16_t>(kFromBottom), 80, 1) != 1)
        return;
    run().foot = static_cast<int16_t>(handle);
    win_show(run().foot);
    drawFunctionKeyBar(run().foot, kSoftKeyContext, kSoftKeyMask);
}

// ---------------------------------------------------------------------------
// BINDER.PRO
// ---------------------------------------------------------------------------

bool reportFilePath(std::string& path) {
    char buffer[kPathBufferSize] = {};
    if (projectFilePath(*run().session, buffer, kLinkReportFileName) == 0) return false;
    path = buffer;
    plat::locateFile(path, path);
    return true;
}

void saveLinkReport() {
    std::string path;
    bool written = false;
    if (reportFilePath(path)) {
        std::vector<uint8_t> bytes(kReportFileHead);
        putWord(bytes.data(), run().count);
        putWord(bytes.data() + 2, run().top);
        putWord(bytes.data() + 4, run().cursor);
        const size_t records = kReportRecordBytes * run().count;
        bytes.insert(bytes.end(), run().workArea, run().workArea + records);
        // The bytes behind the last record: of the record area, zeros past it.
        for (int i = 0; i < kReportFileTail; ++i)
            bytes.push_back(records + i < run().recordBytes ? run().workArea[records + i] : 0);
        written = plat::replaceFile(path, bytes) == 0;
    }
    if (!written) showMessage(kMsgLine, msg::kFileNotWritten, kLinkReportFileName);
}

// The saved report into the record area: false when it is missing or
// damaged.
bool loadLinkReport() {
    std::string path;
    if (!reportFilePath(path)) return false;
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    if (!file.isOpen()) return false;
    uint8_t head[kReportFileHead];
    if (!plat::readExactly(file.handle(), head, sizeof head)) return false;
    const uint16_t count = getWord(head);
    const uint16_t top = getWord(head + 2);
    const uint16_t cursor = getWord(head + 4);
    // Checked before the records are read, because they go straight into the record area and count
    // decides how many bytes are taken.
    if (count > recordCapacity()) return false;
    // The cursor must stand on a record: with count 20 and top 15, row 5 is the last one allowed,
    // since 15 + 5 = 20. An empty report has to carry the values that openLinkReportWindow sets,
    // top 0 and cursor 1.
    if (count > 0 && (top >= count || cursor < 1 || cursor > rows() || top + cursor > count)) return false;
    if (count == 0 && (top != 0 || cursor != 1)) return false;
    const size_t bytes = kReportRecordBytes * count;
    if (!plat::readExactly(file.handle(), run().workArea, bytes)) return false;
    for (int i = 0; i < count; ++i)
        if (std::memchr(recordAt(i), '\0', kReportLineLength + 1) == nullptr) return false;
    // Taken over only after all records have passed, so a refused file leaves count, top and
    // cursor as they were. The record area itself has been written by then.
    run().count = count;
    run().top = top;
    run().cursor = cursor;
    return true;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

// Leaving with Enter, F3, F6 or F9: the report saved after a fresh link,
// the command words set, the block of the line loaded.  kStay when the
// list goes on.
constexpr uint16_t kStay = 0xFFFF;

// Returns what the list hands on: 2 when Enter loaded the line's block, 3 when F6 did, kStay when
// the list goes on, and 0 otherwise. The command words carry the rest: for F3, F6 and F9 w[1]
// holds the next command, and for F3 and F6 w[2] holds the way back to the report and w[3] the
// line's position.
uint16_t leaveWithAction(uint16_t key) {
    uint16_t* w = run().words->word;
    SessionRecord& session = *run().session;
    const int index = run().top + run().cursor - 1;
    LinkReportRecord record;
    if (index < run().count) record = linkReportRecord(index);
    // The configuration DB is edited in the controller configurator.
    if (key == kKeyEnter && record.block == kDb002) {
        // Tested before anything is saved or set, so a refused Enter leaves the command words and
        // the editor's block untouched.
        showMessage(kMsgLine, msg::kDb002InConfigurator);
        return kStay;
    }
    if (run().freshLink) saveLinkReport();
    // showSavedLinkReport reads this row back when the user returns to the report.
    w[5] = run().cursor;
    if (key == kKeyF1 + 8) {  // F9
        w[1] = linkcmd::kLink;
        w[2] = w[4];
    } else if (key == kKeyF1 + 2) {  // F3
        w[1] = linkcmd::kConfigure;
        w[8] = record.message;
        w[2] = linkcmd::kBackToReport;
        w[3] = record.position;
    } else if (key == kKeyF1 + 5) {  // F6
        w[1] = linkcmd::kLoadBlock;
        w[2] = linkcmd::kBackToReport;
        w[3] = record.position;
    }
    bool loaded = false;
    // The editor's block gives way to the line's, or its name is forgotten.
    takeEditorBlock(run());
    if (record.block != 0) {
        const std::string name = blockNameOf(record.block);
        if (session.lastBlockName != nullptr)
            std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name.c_str());
        // Numbers 0 to 3 of the DB type are not loaded here, which leaves only the command words
        // to act. F9 loads nothing either, because it starts a new link.
        const bool systemDb = (record.block & 0xFF00) == kTypeDB && (record.block & 0xFF) <= 3;
        if (!systemDb && key != kKeyF1 + 8 &&
            transferBlockFile(kTransferBlock, *run().context, session, session.lastBlockName) == 1) {
            run().context->currentStatement = static_cast<int16_t>(record.position);
            loaded = true;
        }
    }
    if (loaded && key == kKeyEnter) return 2;
    if (loaded && key == kKeyF1 + 5 && w[1] == linkcmd::kLoadBlock) {
        // The block is loaded already, so the load command set above gives way to editing. If the
        // load failed or was not tried, kLoadBlock stays in w[1] for the caller and 0 is returned.
        w[1] = linkcmd::kEdit;
        return 3;
    }
    if (session.lastBlockName != nullptr) session.lastBlockName[0] = '\0';
    return 0;
}

void printReport() {
    SessionRecord& session = *run().session;
    // The page frames go into buffers of the printout's own; the block
    // name field of the page header shows "B-PRO".
    std::vector<uint16_t> headerCells(8 * 132, 0);
    std::vector<uint16_t> footerCells(8 * 132, 0);
    uint16_t* savedHeader = session.headerCells;
    uint16_t* savedFooter = session.footerCells;
    session.headerCells = headerCells.data();
    session.footerCells = footerCells.data();
    std::string savedName = session.lastBlockName != nullptr ? session.lastBlockName : "";
    if (session.lastBlockName != nullptr) std::snprintf(session.lastBlockName, kLastBlockNameSize, "B-PRO");
    // Phase 1 prints only when phase 0 has set up the job and the page window. Phase 2 runs in
    // either case, since it ends what phase 0 may have started before it gave up.
    if (writeLinkReport(0) == 1) writeLinkReport(1);
    writeLinkReport(2);
    session.headerCells = savedHeader;
    session.footerCells = savedFooter;
    if (session.lastBlockName != nullptr)
        std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", savedName.c_str());
    if (run().window >= 0) {
        win_show(run().window);
        drawLinkReport();
    }
}

// Runs until a key leaves the list. The result is a main menu hotkey, 0 after Esc or F10, or what
// leaveWithAction returns. The list window stays open at the end; only the key bar is closed and
// the help number put back. While there are records, the moves keep the cursor between 1 and the
// page size and top + cursor at or below count.
uint16_t runLinkReportList() {
    if (run().window < 0) return 0;
    openSoftKeys();
    const uint16_t savedHelp = g_currentHelpNumber;
    drawLinkReport();
    uint16_t result = 0;
    for (;;) {
        const int index = run().top + run().cursor - 1;
        g_currentHelpNumber = index < run().count ? linkReportHelpNumber(linkReportRecord(index).message) : 0;
        const uint16_t key = rkeyin();
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkey != 0) {
            result = hotkey;
            break;
        }
        const int count = run().count;
        const int page = rows();
        uint16_t& top = run().top;
        uint16_t& cursor = run().cursor;
        if (key == kKeyEsc || key == kKeyF10) {
            clearSessionBlockName();
            result = 0;
            break;
        }
        if (key == kKeyEnter || key == kKeyF1 + 2 || key == kKeyF1 + 5 || key == kKeyF1 + 8) {
            result = leaveWithAction(key);
            if (result == kStay) continue;
            break;
        }
        if (key == kKeyF1 + 7) {
            printReport();
            continue;
        }
        // The moves below expect the cursor to stand on a record. In an empty list End would set
        // the cursor to row 0, which no row of the window has.
        if (count == 0) continue;
        redrawLinkReportCursor();
        switch (key) {
        case kKeyHome:
            top = 0;
            cursor = 1;
            break;
        case kKeyUp:
            if (cursor > 1) --cursor;
            else if (top > 0) --top;
            break;
        case kKeyPgUp:
            if (cursor > 1) cursor = 1;
            else top = static_cast<uint16_t>(std::max(0, top - page));
            break;
        case kKeyEnd:
            top = static_cast<uint16_t>(std::max(0, count - page));
            cursor = static_cast<uint16_t>(count - top);
            break;
        case kKeyDown:
            if (top + cursor < count) {
                if (cursor < page) ++cursor;
                else ++top;
            }
            break;
        case kKeyPgDn: {
            // Mirrors PgUp: first to the last filled row, then a page on. With 25 records and a
            // page of 10, top goes from 0 to 10 and then to 15, not 20, so that the last page
            // stays full.
            const int lastRow = std::min(page, count - top);
            if (cursor < lastRow) {
                cursor = static_cast<uint16_t>(lastRow);
            } else {
                const int newTop = std::min(top + page, std::max(0, count - page));
                // A saved report may have been loaded with top beyond count - page; the maximum
                // keeps PgDn from scrolling backwards there. With 12 records, a page of 10 and top
                // 11, newTop is 2 and top stays 11.
                top = static_cast<uint16_t>(std::max<int>(top, newTop));
                cursor = static_cast<uint16_t>(std::min(page, count - top));
            }
            break;
        }
        default:
            break;
        }
        drawLinkReport();
    }
    g_currentHelpNumber = savedHelp;
    if (run().foot >= 0) {
        win_close(run().foot);
        run().foot = -1;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The printout
// ---------------------------------------------------------------------------

struct Printout {
    int16_t window = -1;
    int pageLines = 0;
    int headerLines = 0;
    int row = 0;
    uint16_t page = 0;
    uint16_t width = 80;
    bool failed = false;
    bool stopped = false;
    bool refused = false;  // phase 0 told why nothing is printed
};
Printout g_printout;

void startPage() {
    Printout& p = g_printout;
    ++p.page;
    if (printPageHeader(p.window, nullptr, *run().session, p.page) == 0) p.failed = true;
    p.row = p.headerLines;
}

void endPage() {
    Printout& p = g_printout;
    if (printPageFooter(p.window, nullptr, *run().session, p.page) == 0) p.failed = true;
}

// Esc (or an Alt hotkey) while printing asks question 81: yes stops.
void pollStop() {
    const uint16_t key = pollKey();
    if (key == 0) return;
    if (key != kKeyEsc && mainMenuHotkey(static_cast<int16_t>(key)) == 0) return;
    if (showMessage(kMsgQuestionYes, msg::kLinkStopPrintingQuestion) == kAnswerYes) g_printout.stopped = true;
}

// After a failure or a stop this does nothing, so callers can go on printing without testing each
// call. The page is changed before a line that no longer fits, not after the last one that does,
// so a report that exactly fills a page is not followed by an empty one. Text beyond the page
// width is dropped, not wrapped.
void printLine(const std::string& text) {
    Printout& p = g_printout;
    if (p.failed || p.stopped) return;
    if (p.row >= p.headerLines + p.pageLines) {
        endPage();
        if (p.failed || printNewPage() == 0) {
            p.failed = true;
            return;
        }
        startPage();
        if (p.failed) return;
    }
    std::string line = text.substr(0, p.width);
    if (win_writeText(p.window, 0, static_cast<int16_t>(p.row), kAttrWindow, line.c_str()) == 0) p.failed = true;
    ++p.row;
    pollStop();
}

// The used outputs of a section of the usage map as "A 33.04" entries.
void outputEntries(std::vector<std::string>& entries, const uint8_t* section, const char* kind) {
    for (int bit = 0; bit < 8 * static_cast<int>(kUsageSectionBytes); ++bit) {
        if ((section[bit / 8] & (1u << (bit % 8))) == 0) continue;
        // Each group of 32 bits is one address from 32 up, and the bit within the group is the
        // point: bit 36 gives address 32 + 1 = 33 and point 4, printed as "A 33.04".
        const int address = 32 + bit / 32;
        const int point = bit % 32;
        char entry[24];
        std::snprintf(entry, sizeof entry, "%s %02d.%02d", kind, address % 100, point);
        entries.push_back(entry);
    }
}

void printOutputList(const std::vector<std::string>& entries) {
    std::string line = kOutputIndent;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string piece = entries[i] + (i + 1 < entries.size() ? ", " : "");
        // The test looks at where the entry would start, not where it ends. Entries such as "A
        // 33.04, " take 9 characters after the indent of 8: after six of them the line is 62 long
        // and takes a seventh, and at 71 the eighth opens a new line.
        if (line.size() > strlen(kOutputIndent) && line.size() > kOutputListColumn) {
            printLine(line);
            line = kOutputIndent;
        }
        line += piece;
    }
    if (line.size() > strlen(kOutputIndent)) printLine(line);
}

std::string dashes(const std::string& above) { return std::string(above.size(), '-'); }

}  // namespace

// ---------------------------------------------------------------------------
// Records and texts
// ---------------------------------------------------------------------------

LinkReportRecord linkReportRecord(int index) {
    LinkReportRecord record;
    const uint8_t* bytes = recordAt(index);
    std::memcpy(record.text, bytes, kReportTextBytes);
    record.text[kReportTextBytes - 1] = '\0';
    record.block = getWord(bytes + 46);
    record.position = getWord(bytes + 48);
    record.message = getWord(bytes + 50);
    return record;
}

void putLinkReportRecord(int index, const LinkReportRecord& record) {
    uint8_t* bytes = recordAt(index);
    // Clearing the record first and copying at most kReportLineLength characters leaves a zero
    // behind every text, which loadLinkReport insists on when the report is read back.
    std::memset(bytes, 0, kReportRecordBytes);
    std::memcpy(bytes, record.text, strnlen(record.text, kReportLineLength));
    putWord(bytes + 46, record.block);
    putWord(bytes + 48, record.position);
    putWord(bytes + 50, record.message);
}

// Fills in a message text and cuts it to record lines. The first '~' takes the argument, the
// second the block name: "~ not in ~" with "M 1.0" and no name gives "M 1.0 not in bbbb". A third
// '~' is kept as it stands, and '%' is dropped with the character after it. The result has at
// least one line, so even an empty text gets a record.
std::vector<std::string> reportTextLines(const std::string& text, const char* argument, const char* blockName) {
    std::string expanded;
    int marks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            ++i;  // a layout code and the character behind it
            continue;
        }
        if (c == '~' && marks < 2) {
            const char* value = marks == 0 ? argument : blockName;
            std::string part = value != nullptr && value[0] != '\0' ? value : (marks == 0 ? "aaaa" : "bbbb");
            if (part.size() > kArgumentLimit) part.resize(kArgumentLimit);
            expanded += part;
            ++marks;
            continue;
        }
        expanded.push_back(c);
    }
    std::vector<std::string> lines;
    wrapInto(lines, expanded, kReportLineLength, false);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// Sets the names in at the '~' of the text, or behind the text when it has none, and starts a new
// line where the next name would pass the width. With "Not linked: ", a width of 20 and the names
// PB 1, PB 2 and PB 3, the first line is 18 long after PB 1; 18 + 4 passes 20, so it ends as "Not
// linked: PB 1," and the next is "  PB 2, PB 3".
std::vector<std::string> unlinkedBlockLines(const std::string& text, const std::vector<std::string>& names,
                                            int nameWidth) {
    const size_t mark = text.find('~');
    std::string before = text.substr(0, mark);
    const std::string behind = mark == std::string::npos ? "" : text.substr(mark + 1);
    if (before.empty() || before.back() != ' ') before.push_back(' ');
    std::vector<std::string> lines;
    std::string line = before;
    bool fresh = true;  // no name on the line yet
    const size_t width = static_cast<size_t>(std::max(nameWidth, 12));
    for (size_t i = 0; i < names.size(); ++i) {
        if (!fresh && line.size() + names[i].size() > width) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line = "  ";
        }
        line += names[i] + (i + 1 < names.size() ? ", " : "");
        fresh = false;
    }
    // The text behind the names follows them, wrapped at word boundaries.
    std::string rest = line + behind;
    const bool continued = !lines.empty();
    // The line already begins with two blanks, and wrapInto puts its own two in front of a
    // continued text; without the erase they would double.
    if (continued) rest.erase(0, 2);
    wrapInto(lines, rest, kReportLineLength, continued);
    return lines;
}

uint16_t linkReportHelpNumber(uint16_t message) {
    // A number outside 600 to 699 is treated as 600, which has no help, so the result is 0.
    if (message < 600 || message > 699) message = 600;
    const bool hasHelp = message == 612 || message == 613 || (message >= 617 && message <= 649) ||
                         (message >= 655 && message <= 682);
    return hasHelp ? static_cast<uint16_t>(help::kLinkReportHelpBase + message) : 0;
}

// ---------------------------------------------------------------------------
// The report during a link
// ---------------------------------------------------------------------------

uint16_t openLinkReportWindow() {
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorStatusLinePassive, kDoubleFrame, g_colorStatusLinePassive, kReportColumn,
                  kReportRow, kReportWidth, kReportHeight) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    run().window = static_cast<int16_t>(handle);
    win_show(run().window);
    const std::string title = " Project link report ";
    win_writeText(run().window, static_cast<int16_t>((kReportWidth - static_cast<int>(title.size())) / 2), 0,
                  kAttrWindow, title.c_str());
    // Opening the window also empties the report, so it must come before the first message or the
    // loading of a saved report.
    run().count = 0;
    run().top = 0;
    run().cursor = 1;
    return 1;
}

void closeLinkReportWindows() {
    if (g_linkRun == nullptr) return;
    if (run().foot >= 0) win_close(run().foot);
    if (run().window >= 0) win_close(run().window);
    run().foot = -1;
    run().window = -1;
}

// Takes a message of the link into the report. The number is the part of message under
// kReportMessageMask. With kReportErrorFlag set the list takes the keys at once and its result is
// returned; otherwise the result is 0 and the caller can go on. In check mode only w[6] gets the
// number, and nothing is recorded or shown.
uint16_t linkReportList(uint16_t message, uint16_t block, uint16_t position, const char* text) {
    uint16_t* w = run().words->word;
    const uint16_t number = message & kReportMessageMask;
    if (run().checkMode) {
        w[6] = number;
        return 0;
    }
    if (number != 0) {
        // Ten records are held back so that a message of several lines has room to be stored
        // whole: with a limit of 305, nothing more is taken from 295 records on. The record area
        // can be smaller than the limit, hence the second test before each line.
        if (run().count + 10 >= kReportRecordLimit) {
            // Told once: every further line is dropped the same way.
            if (!run().reportFullShown) reportLinkError(kMsgLine, msg::kLinkReportFull);
            run().reportFullShown = true;
        } else {
            const char* name = run().session->lastBlockName;
            const auto lines = reportTextLines(readReportMessageText(number), text, name);
            for (const std::string& line : lines) {
                if (run().count >= recordCapacity()) break;
                LinkReportRecord record;
                std::snprintf(record.text, sizeof record.text, "%s", line.c_str());
                record.block = block;
                record.position = position;
                record.message = number;
                putLinkReportRecord(run().count, record);
                ++run().count;
                appendLinkReportLine();
            }
        }
    }
    openSoftKeys();
    if ((message & kReportErrorFlag) != 0) return runLinkReportList();
    clearSessionBlockName();
    return 0;
}

uint16_t showSavedLinkReport() {
    if (!loadLinkReport()) {
        closeLinkReportWindows();
        showMessage(kMsgLine, msg::kNoSavedLinkReport);
        return 0;
    }
    if (run().command == linkcmd::kBackToReport && run().count > 0) {
        // The row left by leaveWithAction is used only if it points at a record under the loaded
        // top; otherwise the cursor of the file stays.
        const int row = run().words->word[5];
        if (row >= 1 && row <= rows() && run().top + row <= run().count) run().cursor = static_cast<uint16_t>(row);
    } else {
        run().top = 0;
        run().cursor = 1;
    }
    return runLinkReportList();
}

// linkList holds pairs of identity and flags, ended by an identity of 0 or by its full length, and
// is left sorted for the caller. blockList has its length in word 0 and the identities from word
// 1. The identities missing in the link list are named together in one message; in check mode
// nothing is recorded, but the sorting is still done.
void reportUnlinkedBlocks(uint16_t* linkList, const uint16_t* blockList) {
    int entries = 0;
    while (entries < kLinkListEntries && linkList[2 * entries] != 0) ++entries;
    // Sorted by identity, flags with their blocks.
    std::vector<std::pair<uint16_t, uint16_t>> sorted;
    for (int e = 0; e < entries; ++e) sorted.emplace_back(linkList[2 * e], linkList[2 * e + 1]);
    std::sort(sorted.begin(), sorted.end());
    for (int e = 0; e < entries; ++e) {
        linkList[2 * e] = sorted[static_cast<size_t>(e)].first;
        linkList[2 * e + 1] = sorted[static_cast<size_t>(e)].second;
    }
    std::vector<std::string> names;
    for (int i = 1; i <= std::min<int>(blockList[0], kBlockListCapacity); ++i) {
        const uint16_t identity = blockList[i];
        const bool linked = std::binary_search(sorted.begin(), sorted.end(), std::make_pair(identity, uint16_t{0}),
                                               [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!linked) names.push_back(blockNameOf(identity));
    }
    if (names.empty() || run().checkMode) return;
    const auto lines = unlinkedBlockLines(readReportMessageText(msg::kNotLinked), names,
                                          kReportWidth - kUnlinkedNameMargin);
    for (const std::string& line : lines) {
        if (run().count >= recordCapacity()) {
            if (!run().reportFullShown) reportLinkError(kMsgLine, msg::kLinkReportFull);
            run().reportFullShown = true;
            return;
        }
        LinkReportRecord record;
        std::snprintf(record.text, sizeof record.text, "%s", line.c_str());
        record.message = msg::kNotLinked;
        putLinkReportRecord(run().count, record);
        ++run().count;
        appendLinkReportLine();
    }
}

uint16_t writeLinkReport(uint16_t phase) {
    SessionRecord& session = *run().session;
    Printout& p = g_printout;
    if (phase == 0) {
        p = Printout{};
        if (startPrintJob(session) == 0) return 0;
        uint16_t pageWidth = 0;
        uint16_t pageLength = 0;
        printPageSize(pageWidth, pageLength);
        p.width = pageWidth;
        p.headerLines = session.hardcopyHeader != 0 ? session.headerLines : 0;
        const int footerLines = session.hardcopyFooter != 0 ? session.footerLines : 0;
        // The window below is pageLength - 1 rows high, and header, text and footer share it: a
        // page of 72 lines with 8 for the header and 4 for the footer leaves 72 - 8 - 4 - 1 = 59
        // for text.
        p.pageLines = pageLength - p.headerLines - footerLines - 1;
        if (p.pageLines < 4) {
            showMessage(kMsgLine, msg::kLinkPageTooShort);
            p.refused = true;
            return 0;
        }
        uint16_t handle = kWinPrinterPage;
        if (setwindow(&handle, 0, 0, 0, 0, 0, static_cast<int16_t>(pageWidth),
                      static_cast<int16_t>(pageLength - 1)) != 1) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            p.refused = true;
            return 0;
        }
        p.window = static_cast<int16_t>(handle);
        return 1;
    }
    if (phase == 1) {
        startPage();
        const std::string title = "Link report";
        printLine(title);
        printLine(dashes(title));
        printLine(std::string("Project      : ") + (session.projectPath != nullptr ? session.projectPath : ""));
        std::string type = std::string("ZLK_TYP      : ") + g_controllerParams.typeName;
        if ((g_controllerParams.typeFlags & kSelectiveShutdownFeature) != 0)
            type += std::string((g_controllerParams.optionBits & kParamsNoShutdownDb) == 0 ? " with " : " without ") +
                    "Selective Shutdown";
        printLine(type);
        printLine("");
        const std::string heading = "Error message";
        printLine(heading);
        printLine(dashes(heading));
        for (int i = 0; i < run().count && !p.failed && !p.stopped; ++i) {
            const LinkReportRecord first = linkReportRecord(i);
            std::string line = first.text;
            // A continuation line that fits goes onto the line before it.
            while (i + 1 < run().count) {
                // Undoes the wrapping of the records for the wider page. A following record
                // belongs to this one if it carries the same number and begins with two blanks; a
                // second message of the same number begins with its own text and stays apart. The
                // width test leaves out the two blanks and counts one joining blank instead.
                const LinkReportRecord next = linkReportRecord(i + 1);
                const std::string more = next.text;
                if (next.message != first.message || more.size() < 2 || more.compare(0, 2, "  ") != 0 ||
                    line.size() + 1 + more.size() - 2 >= p.width)
                    break;
                if (!line.empty() && line.back() == '-') line.pop_back();
                else if (line.empty() || line.back() != ' ') line.push_back(' ');
                line += more.substr(2);
                ++i;
            }
            printLine(line);
        }
        if (run().fieldbus && run().usageMap != nullptr) {
            printLine("");
            const std::string heading2 = "Keyralink Outputs";
            printLine(heading2);
            printLine(dashes(heading2));
            std::vector<std::string> used;
            // Four sections of the usage map are read: the first holds the untested outputs, the
            // next three the used ones, listed as A, AB and AW.
            outputEntries(used, run().usageMap + kUsageSectionBytes, "A");
            outputEntries(used, run().usageMap + 2 * kUsageSectionBytes, "AB");
            outputEntries(used, run().usageMap + 3 * kUsageSectionBytes, "AW");
            if (used.empty()) {
                printLine("No Keyralink outputs are used in the program. ");
            } else {
                printLine("The following Keyralink outputs are used in the program: ");
                printOutputList(used);
                printLine("");
                std::vector<std::string> untested;
                outputEntries(untested, run().usageMap, "A");
                if (untested.empty()) {
                    printLine("No UNTESTED outputs are used in the program. ");
                } else {
                    printLine("The following UNTESTED outputs are used in the program: ");
                    printOutputList(untested);
                }
                printLine("");
            }
        }
        if (!p.failed) endPage();
        return p.failed ? 0 : 1;
    }
    // Phase 2: the end-of-job string goes out before the output closes.
    printEndOfJob();
    openPrintOutput(5, session);
    // The prompt of the printout goes; a message that told why nothing was
    // printed stays.
    if (!p.refused) closeTemporaryPrompt();
    if (p.window >= 0) win_close(p.window);
    p.window = -1;
    return 1;
}
