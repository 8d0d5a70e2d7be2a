// Page frames in print: the start of a printout with the project's page
// templates, the header and footer of each page written into a printer-page
// window with their fields filled in, and the page break between the blocks
// of a printout of several blocks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "print/print.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "link/link.h"
#include "platform/files.h"
#include "platform/system.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

struct FrameFile {
    uint16_t kind;
    uint16_t createQuestion;
    uint16_t jezkxMode;
    uint16_t notRead;
    uint16_t notClosed;
    const char* extension;
};
// The footer is loaded first, then the header.
constexpr FrameFile kFrameFiles[] = {
    {kPageFooter, msg::kCreateFooterQuestion, kJezkxPageFooter, msg::kFooterFileNotRead,
     msg::kFooterFileNotClosed, "FUS"},
    {kPageHeader, msg::kCreateHeaderQuestion, kJezkxPageHeader, msg::kHeaderFileNotRead,
     msg::kHeaderFileNotClosed, "KPF"},
};
// "~ cannot be created or written.": the default template could not be made.
constexpr uint16_t kTemplateNotCreated = msg::kWorkFileNotCreated;

// The template's file name as the message names it: the last part of its
// path, or only its extension when the project gives no name.
std::string templateFileName(const FrameFile& f, const std::string& path) {
    if (path.empty()) return std::string("*.") + f.extension;
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A date and time as day "." month "." four-digit year " " hour ":" minute.
std::string dateText(int day, int month, int year, int hour, int minute) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", day % 100, month % 100,
                  year % 10000, hour % 100, minute % 100);
    return text;
}

// Header word n of the block in the context.
uint16_t headerWordOf(const BlockContext& block, int word) {
    const Statement& unit = block.image[word / 2];
    return word % 2 ? unit.operand : unit.code;
}

bool hasBlock(const BlockContext* block, const SessionRecord& session) {
    return block != nullptr && block->image != nullptr && session.lastBlockName != nullptr &&
           session.lastBlockName[0] != '\0';
}

// Loads one template: 1, or 0 when it is missing and not made, or cannot be
// read or closed.
int16_t loadFrame(const FrameFile& f, SessionRecord& session, uint16_t* cells, uint16_t& width,
                  uint16_t& height) {
    width = height = 0;
    if (cells == nullptr) return 0;
    std::string path = templateFilePath(f.kind, session);
    // A missing template may be made from the program's default; an existing
    // one is never replaced here.
    if (path.empty() || !plat::fileExists(path)) {
        if (showMessage(kMsgQuestionYes, f.createQuestion) != kAnswerYes) return 0;
        // A project folder that takes no file (write-protected, or a full
        // disk): the user learns why the printout does not start.
        if (!readJezkxFile(f.jezkxMode, session)) {
            showMessage(kMsgLine, kTemplateNotCreated, templateFileName(f, path).c_str());
            return 0;
        }
        path = templateFilePath(f.kind, session);
        if (path.empty()) return 0;
    }
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    std::vector<uint8_t> bytes(kTemplateFileSize);
    if (!file.isOpen() || !plat::readExactly(file.handle(), bytes.data(), bytes.size())) {
        showMessage(kMsgLine, f.notRead);
        return 0;
    }
    if (!file.close()) {
        showMessage(kMsgLine, f.notClosed);
        return 0;
    }
    PageFrame frame;
    decodeTemplate(bytes.data(), frame);
    std::copy(frame.cells.begin(), frame.cells.end(), cells);
    width = frame.width;
    height = frame.height;
    return 1;
}

// Writes a template's lines into the window from row `firstRow`.  With
// `raiseTop` (the page header) a window whose top line on the page is still
// 0 is moved down to line 1 before the template's first cell is written, so
// that the header starts on the page's second line.  The move comes before
// any cell, a field as well as a plain character: the page is printed line
// by line, so moving the window after a field of the first line would leave
// the field on line 0 and send the rest of that template line to line 1.
// 1, or 0 when a write failed.
int16_t printFrameLines(int16_t window, const uint16_t* cells, uint16_t width, uint16_t height,
                        int firstRow, bool raiseTop, const BlockContext* block,
                        const SessionRecord& session, uint16_t page, const WindowInfo& info) {
    const int columns = std::min<int>(width, info.width);
    if (raiseTop && columns > 0 && height > 0 && win_getTop(window) == 0) win_setTop(window, 1);
    for (int r = 0; r < height && r < kTemplateLines; ++r) {
        const auto row = static_cast<int16_t>(firstRow + r);
        for (int c = 0; c < columns; ++c) {
            const uint16_t cell = cells[r * kTemplateColumns + c];
            if (isFieldCode(cell)) {
                const std::string text = fieldText(cell, block, session, page);
                if (!win_writeText(window, static_cast<int16_t>(c), row, kAttrWindow, text.c_str()))
                    return 0;
                while (c + 1 < columns && cells[r * kTemplateColumns + c + 1] == cell) ++c;
                continue;
            }
            const char character = cell == kEmptyCell ? ' ' : static_cast<char>(cell & 0xFF);
            if (!win_writeCountedText(window, static_cast<int16_t>(c), row, kAttrWindow, &character, 1))
                return 0;
        }
    }
    return 1;
}

}  // namespace


std::string projectNameField(const SessionRecord& session) {
    char name[kProjectNameSize] = {};
    if (session.projectPath == nullptr || projectBareName(session.projectPath, name) == 0)
        name[0] = '\0';
    char text[16];
    std::snprintf(text, sizeof text, "%-8.8s", name);
    return text;
}

std::string blockNumberField(const SessionRecord& session) {
    const char* name = session.lastBlockName != nullptr ? session.lastBlockName : "";
    char text[8];
    std::snprintf(text, sizeof text, "%-5.5s", name);
    return text;
}

std::string blockNameField(const BlockContext* block, const SessionRecord& session) {
    if (!hasBlock(block, session)) return std::string(8, ' ');
    std::string text;
    for (int w = 10; w <= 13; ++w) {
        const uint16_t word = headerWordOf(*block, w);
        text += static_cast<char>(word >> 8);
        text += static_cast<char>(word & 0xFF);
    }
    // A name shorter than eight characters ends in zero bytes.
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

std::string blockDateField(const BlockContext* block, const SessionRecord& session) {
    if (!hasBlock(block, session)) return std::string(16, ' ');
    const uint16_t date = headerWordOf(*block, 6);
    const uint16_t time = headerWordOf(*block, 7);
    return dateText(time >> 11, date & 0x1F, date >> 5, (time >> 6) & 0x1F, time & 0x3F);
}

std::string currentDateField() {
    const plat::LocalTime now = plat::system().localTime();
    return dateText(now.day, now.month, now.year, now.hour, now.minute);
}

std::string pageNumberField(uint16_t page) {
    char text[8];
    if (page >= 1000)
        std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(page % 1000));
    else
        std::snprintf(text, sizeof text, "%3u", static_cast<unsigned>(page));
    return text;
}

std::string crcSumField() {
    if (getLinkedProgramState() >= 2) return "xxxx";
    char text[8];
    // The first byte of the program CRC is its high byte.
    std::snprintf(text, sizeof text, "%02X%02X", g_linkCrc[0], g_linkCrc[1]);
    return text;
}

std::string fieldText(uint16_t code, const BlockContext* block, const SessionRecord& session,
                      uint16_t page) {
    switch (code) {
    case kFieldProjectName: return projectNameField(session);
    case kFieldBlockNumber: return blockNumberField(session);
    case kFieldBlockName: return blockNameField(block, session);
    case kFieldDateCreated: return blockDateField(block, session);
    case kFieldCurrentDate: return currentDateField();
    case kFieldPageNumber: return pageNumberField(page);
    case kFieldCrcSum: return crcSumField();
    default: return std::string(1, static_cast<char>(code & 0xFF));
    }
}

int16_t loadPageFrames(SessionRecord& session) {
    for (const FrameFile& f : kFrameFiles) {
        const bool footer = f.kind == kPageFooter;
        uint16_t& width = footer ? session.footerWidth : session.headerWidth;
        uint16_t& height = footer ? session.footerLines : session.headerLines;
        width = height = 0;
        if ((footer ? session.hardcopyFooter : session.hardcopyHeader) == 0) continue;
        uint16_t* cells = footer ? session.footerCells : session.headerCells;
        if (!loadFrame(f, session, cells, width, height)) return 0;
    }
    return 1;
}

int16_t startPrintJob(SessionRecord& session) {
    if (!loadPageFrames(session)) return 0;
    if (!openPrintOutput(kOpenPrintOutput, session)) return 0;
    if (!startPrinterJob(session)) return 0;
    showMessage(kMsgTemporaryPrompt, msg::kPrinting);
    return 1;
}

int16_t printPageHeader(int16_t window, BlockContext* block, SessionRecord& session,
                        uint16_t pageNumber) {
    g_printLine = 0;
    if (session.hardcopyHeader == 0) return 1;
    WindowInfo info{};
    if (!win_getInfo(window, &info)) return 0;
    if (!sendPrinterString(session.printTexts[kStartOfHeader])) return 0;
    const uint16_t* cells = session.headerCells;
    if (cells != nullptr &&
        !printFrameLines(window, cells, session.headerWidth, session.headerLines, 0, true, block,
                         session, pageNumber, info))
        return 0;
    return sendPrinterString(session.printTexts[kEndOfHeader]);
}

int16_t printPageFooter(int16_t window, BlockContext* block, SessionRecord& session,
                        uint16_t pageNumber) {
    if (session.hardcopyFooter == 0) return 1;
    WindowInfo info{};
    if (!win_getInfo(window, &info)) return 0;
    if (!sendPrinterString(session.printTexts[kStartOfFooter])) return 0;
    const uint16_t* cells = session.footerCells;
    if (cells != nullptr &&
        !printFrameLines(window, cells, session.footerWidth, session.footerLines,
                         info.height - session.footerLines, false, block, session, pageNumber, info))
        return 0;
    return sendPrinterString(session.printTexts[kEndOfFooter]);
}

void separateBlockPages(SessionRecord& session) {
    const uint16_t flags = session.printRunFlags;
    if ((flags & kPrintSeveralBlocks) && !(flags & kPrintFirstBlockPending) &&
        session.hardcopyFooter == 0)
        printFooterEnd(session);
}
