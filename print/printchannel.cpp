// The print channel: every printout goes through it.  Text characters are
// translated and collected with the control strings of the printer file in
// one buffer, which goes to the chosen output when it is full (complete
// lines only), on request and at the close; on the standard printer every
// form feed, and every page end of the printout, ends a page.  The channel
// owns its output: the close always gives it up, whatever happened before.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/ui.h"

uint16_t g_printOutputKind = kPrintToNothing;
int32_t g_printHandle = -1;
char g_printOpenPath[kPathSize] = {};
int16_t g_printBufferCount = 0;
int16_t g_printLineEndMark = kNoLineEnd;

namespace {

constexpr std::array<uint8_t, 256> initialTranslation() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // The ladder's junction characters as the printer's line characters.
    table[164] = 180;
    table[165] = 195;
    return table;
}

uint8_t g_printBuffer[kPrintBufferSize];

// The output of kinds 1, 3, 4 and 8, and whether the standard printer is
// open; at most one of the two at a time.
std::unique_ptr<plat::PrintSink> g_output;
bool g_standardPrinterOpen = false;
PrintOutputOpener g_opener;
// A failure of the open output has been reported: it is reported once, and
// nothing more is written to that output.
bool g_outputFailed = false;

// The job's start-of-printing, end-of-printing and new-page strings, taken
// from the session when the job starts.
using ControlString = std::array<char, kControlStringMax + 1>;
ControlString g_startOfPrintingString{};
ControlString g_endOfPrintingString{};
ControlString g_newPageString{};

uint16_t outputKind() { return g_printOutputKind & 0x0F; }

// A control string of the session; a missing buffer is an empty string.
ControlString sessionString(const SessionRecord& session, int slot) {
    ControlString copy{};
    const char* text = session.printTexts[slot];
    if (text == nullptr) return copy;
    const int count = std::min<int>(static_cast<uint8_t>(text[0]), kControlStringMax);
    std::memcpy(copy.data(), text, static_cast<size_t>(count) + 1);
    copy[0] = static_cast<char>(count);
    return copy;
}

void emptyBuffer() {
    g_printBufferCount = 0;
    g_printLineEndMark = kNoLineEnd;
}

bool outputOpen() {
    return g_printHandle != -1 && g_printHandle != 0 && (g_output || g_standardPrinterOpen);
}

// Gives the output up: true when it took everything (a queue job was
// handed over).
bool closeOutput() {
    bool ok = true;
    if (g_standardPrinterOpen) ok = closeWindowsPrinter() == 0;
    if (g_output) ok = g_output->finish() == plat::kPrintOk && ok;
    g_standardPrinterOpen = false;
    g_output.reset();
    g_printHandle = -1;
    return ok;
}

// Reports that the output failed, once per opening: with the print queue's
// own reason when it refused the job and gave one.
void reportOutputFailure() {
    if (g_outputFailed) return;
    g_outputFailed = true;
    const uint16_t kind = outputKind();
    const bool queue = (kind == kPrintToStandardPrinter || kind == kPrintToQueue) && !g_opener;
    const std::string& reason = plat::lastQueueComplaint();
    if (queue && !reason.empty())
        showMessage(kMsgLine, msg::kPrintQueueRefused, g_printDeviceName, reason.c_str());
    else
        showMessage(kMsgLine, msg::kPrintingFailed, g_printDeviceName);
}

int16_t cannotOpen() {
    showMessage(kMsgLine, msg::kPrintOutputNotOpened, g_printDeviceName);
    return 0;
}

// Kinds 3 and 4: an existing file is replaced or extended, as the user
// answers (Yes, the default, replaces it; No or Esc keeps it and appends);
// a new one is created.
bool openFileOutput(const char* path, std::unique_ptr<plat::PrintSink>& sink) {
    bool replace = true;
    const int existing = plat::fileOpen(path, plat::kOpenRead);
    if (existing >= 0) {
        plat::fileClose(existing);
        replace = showMessage(kMsgQuestionYesEsc, msg::kPrintFileExists, g_printDeviceName) ==
                  kAnswerYes;
    }
    if (g_opener) {
        sink = g_opener();
        return sink != nullptr;
    }
    return plat::openPrintFile(path, replace, sink);
}

int16_t openOutput(SessionRecord& session) {
    emptyBuffer();
    closeOutput();  // an output that an earlier opening left open
    g_outputFailed = false;
    if (outputKind() == kPrintToNothing) selectPrinter();
    if (outputKind() == kPrintToNothing) {
        showMessage(kMsgLine, msg::kNoPrinterSelected);
        return 0;
    }
    std::unique_ptr<plat::PrintSink> sink;
    g_printOpenPath[0] = '\0';
    switch (outputKind()) {
    case kPrintToDevice:
        std::snprintf(g_printOpenPath, kPathSize, "%s", g_printDeviceName);
        if (g_opener)
            sink = g_opener();
        else
            plat::openPrinterDevice(g_printDeviceName, sink);
        if (sink == nullptr) return cannotOpen();
        break;
    case kPrintToStandardPrinter:
        std::snprintf(g_printOpenPath, kPathSize, "%s", g_printDeviceName);
        if (openWindowsPrinter(session) != 0) {
            // Shown until a key is pressed; the key changes nothing.
            showMessage(kMsgWaitKey, msg::kPrintOutputNotOpened, g_printDeviceName);
            return 0;
        }
        g_standardPrinterOpen = true;
        g_printHandle = kQueueHandle;
        return 1;
    case kPrintToProgramFile:
    case kPrintToProjectFile: {
        const uint16_t built = outputKind() == kPrintToProgramFile
                                   ? programFilePath(g_printOpenPath, g_printDeviceName)
                                   : projectFilePath(session, g_printOpenPath, g_printDeviceName);
        if (!built || !openFileOutput(g_printOpenPath, sink)) return cannotOpen();
        break;
    }
    case kPrintToQueue:
        std::snprintf(g_printOpenPath, kPathSize, "%s", g_printDeviceName);
        if (g_opener) {
            sink = g_opener();
        } else if (plat::printQueueAvailable()) {
            plat::PrintQueueJob job;
            job.kind = plat::PrintQueueJob::Kind::Raw;
            job.destination = g_printDeviceName;
            sink = plat::openPrintQueueJob(job);
        }
        if (sink == nullptr) return cannotOpen();
        break;
    default:
        // Kinds the printer selection never makes: nothing is opened.
        return 1;
    }
    g_printHandle = sink->descriptor() > 0 ? sink->descriptor() : kQueueHandle;
    g_output = std::move(sink);
    return 1;
}

}  // namespace

std::array<uint8_t, 256> printTranslationTable = initialTranslation();

const uint8_t* printBufferData() { return g_printBuffer; }

void setPrintTranslation(const uint8_t* table) {
    if (table != nullptr) std::copy_n(table, printTranslationTable.size(), printTranslationTable.begin());
}

void setPrintOutputOpener(PrintOutputOpener opener) { g_opener = std::move(opener); }

void printPageSize(uint16_t& pageWidth, uint16_t& pageLength) {
    if (pageWidth != 0)
        g_pageWidth = pageWidth;
    else
        pageWidth = g_pageWidth;
    if (pageLength != 0)
        g_pageLength = pageLength;
    else
        pageLength = g_pageLength;
}

int16_t flushPrintOutput(int16_t n) {
    if (n == 0) return 1;
    if (n < 0 || n > g_printBufferCount || !outputOpen() || g_outputFailed) return 0;
    showWaitProgress(0);
    bool written;
    if (g_standardPrinterOpen)
        written = printWindowsPage(g_printBuffer, static_cast<size_t>(n)) == 0;
    else
        written = g_output->write(g_printBuffer, static_cast<size_t>(n)) == plat::kPrintOk;
    if (!written) {
        reportOutputFailure();
        return 0;
    }
    std::memmove(g_printBuffer, g_printBuffer + n, static_cast<size_t>(g_printBufferCount - n));
    g_printBufferCount = static_cast<int16_t>(g_printBufferCount - n);
    if (g_printLineEndMark != kNoLineEnd)
        g_printLineEndMark =
            g_printLineEndMark > n ? static_cast<int16_t>(g_printLineEndMark - n) : kNoLineEnd;
    return 1;
}

int16_t printChar(uint16_t code) {
    const uint8_t low = static_cast<uint8_t>(code & 0xFF);
    const bool control = (code & (kEscapeStringByte | kControlStringByte)) != 0;
    const uint8_t byte = control ? low : printTranslationTable[low];
    if (outputKind() == kPrintToStandardPrinter) {
        // A form feed ends the page; escape sequences mean nothing to it.
        if (code == kFormFeed || code == (kControlStringByte | kFormFeed))
            return g_printBufferCount == 0 ? 1 : flushPrintOutput(g_printBufferCount);
        if (code & kEscapeStringByte) return 1;
    }
    if (g_printBufferCount >= kPrintBufferSize) {
        // Full: the complete lines go, the line being built stays.
        const int16_t n = g_printLineEndMark == kNoLineEnd || g_printLineEndMark <= 0
                              ? g_printBufferCount
                              : g_printLineEndMark;
        if (!flushPrintOutput(n)) return 0;
        if (g_printBufferCount >= kPrintBufferSize) return 0;
    }
    g_printBuffer[g_printBufferCount++] = byte;
    return 1;
}

int16_t printNewLine() {
    g_printLineEndMark = g_printBufferCount;
    if (!printChar('\r') || !printChar('\n')) return 0;
    g_printLineEndMark = g_printBufferCount;
    ++g_printLine;
    g_printColumn = 0;
    return 1;
}

int16_t printPadToColumn(uint16_t column) {
    while (g_printColumn < column) {
        if (!printChar(' ')) return 0;
        ++g_printColumn;
    }
    return 1;
}

int16_t printText(uint16_t lastColumn, const char* text, uint16_t flags) {
    if (text == nullptr) return 1;
    // A stride of 0 would never leave the first character.
    size_t stride = flags & 0x03;
    if (stride == 0) stride = 1;
    if (flags & 0x10) {
        for (size_t i = 0; text[i] != '\0'; i += stride)
            if (!printChar(static_cast<uint8_t>(text[i]))) return 0;
        return g_printColumn >= lastColumn ? printNewLine() : 1;
    }
    for (size_t i = 0; g_printColumn <= lastColumn && text[i] != '\0'; i += stride) {
        if (!printChar(static_cast<uint8_t>(text[i]))) return 0;
        ++g_printColumn;
    }
    return 1;
}

int16_t sendPrinterString(const char* controlString) {
    if (controlString == nullptr) return 1;
    const int count = std::min<int>(static_cast<uint8_t>(controlString[0]), kControlStringMax);
    if (count == 0) return 1;
    const uint16_t mark =
        static_cast<uint8_t>(controlString[1]) == kEscape ? kEscapeStringByte : kControlStringByte;
    for (int i = 1; i <= count; ++i)
        if (!printChar(static_cast<uint16_t>(mark | static_cast<uint8_t>(controlString[i]))))
            return 0;
    return 1;
}

int16_t startPrinterJob(const SessionRecord& session) {
    g_printLine = 0;
    g_printColumn = 0;
    g_startOfPrintingString = sessionString(session, kStartOfPrinting);
    g_endOfPrintingString = sessionString(session, kEndOfPrinting);
    g_newPageString = sessionString(session, kStartOfNewPage);
    g_pageWidth = session.pageWidth;
    g_pageLength = session.pageLength;
    if (!sendPrinterString(g_startOfPrintingString.data())) return 0;
    g_printJobOpen = 1;
    return 1;
}

int16_t printEndOfJob() {
    if (!g_printJobOpen) return 0;
    return sendPrinterString(g_endOfPrintingString.data());
}

namespace {

// The printout's page ends here.  On the standard printer the page is a
// sheet of its own whatever the printer file's string holds (no printer
// file at all gives empty strings): what the buffer holds goes out as one
// page, as at a form feed; a string that held a form feed has sent it
// already, and an empty buffer makes no blank sheet.  Other outputs get
// the string alone.
int16_t endPrintedPage() {
    if (outputKind() == kPrintToStandardPrinter && !printChar(kFormFeed)) return 0;
    g_printLine = 0;
    g_printColumn = 0;
    return 1;
}

}  // namespace

int16_t printNewPage() {
    if (!g_printJobOpen) return 0;
    if (!sendPrinterString(g_newPageString.data())) return 0;
    return endPrintedPage();
}

int16_t printFooterEnd(const SessionRecord& session) {
    if (!g_printJobOpen) return 0;
    if (!sendPrinterString(sessionString(session, kEndOfFooter).data())) return 0;
    return endPrintedPage();
}

int16_t openPrintOutput(int16_t request, SessionRecord& session) {
    switch (request) {
    case 0:
    case 1:
    case 2:
        return openOutput(session);
    case kFlushPrintOutput: {
        const int16_t flushed = flushPrintOutput(g_printBufferCount);
        emptyBuffer();
        return flushed;
    }
    case kClosePrintOutput: {
        // The output is given up even when the rest could not be written:
        // a later printout starts on a fresh one.
        const int16_t flushed = flushPrintOutput(g_printBufferCount);
        const bool handedOver = closeOutput();
        emptyBuffer();
        g_printJobOpen = 0;
        if (!handedOver) reportOutputFailure();
        g_outputFailed = false;
        return flushed && handedOver ? 1 : 0;
    }
    default:
        return 1;
    }
}
