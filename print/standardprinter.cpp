// The standard printer: the print channel's output of kind 2.  Each flush
// of the channel becomes a printed page of a PDF document, which goes to
// the system's default print queue when the output is closed; one document
// per opening, none when nothing was flushed.
#include <algorithm>

#include "print/print.h"
#include "print/printchannel.h"
#include "platform/printer_pdf.h"
#include "shell/shell.h"

namespace {

// A4 portrait in twips.
constexpr int kSheetWidth = 11906;
constexpr int kSheetHeight = 16838;
// The margin at the right and the bottom: 0.1 inch.
constexpr int kMargin = 144;
// The sheet holds the page, the page header and 7 lines more, at least 92.
constexpr int kExtraRows = 7;
constexpr int kMinimumRows = 92;
constexpr int kWidestCharacter = 90;
// Ten characters of margin at the left, three lines at the top.
constexpr int kLeftMarginCharacters = 10;
constexpr int kTopMarginLines = 3;

bool g_open = false;
uint16_t g_rowsPageLength = 0;
uint16_t g_rowsHeaderLines = 0;
std::unique_ptr<plat::PdfDocument> g_document;

}  // namespace

StandardPrinterLayout standardPrinterLayout(uint16_t pageLength, uint16_t headerLines,
                                            uint16_t pageWidth) {
    StandardPrinterLayout layout;
    layout.sheetWidth = kSheetWidth;
    layout.sheetHeight = kSheetHeight;
    layout.rows = std::max(kMinimumRows, pageLength + headerLines + kExtraRows);
    const int charHeight = std::max(1, (kSheetHeight - kMargin) / layout.rows);
    layout.fontHeight = -charHeight;
    layout.charWidth =
        std::clamp((kSheetWidth - kMargin) / (pageWidth + kLeftMarginCharacters), 1, kWidestCharacter);
    layout.left = kLeftMarginCharacters * layout.charWidth;
    layout.top = kTopMarginLines * charHeight;
    layout.right = kSheetWidth - kMargin;
    layout.bottom = kSheetHeight - kMargin;
    layout.linesPerSheet = std::max(1, (layout.bottom - layout.top) / charHeight);
    return layout;
}

int16_t openWindowsPrinter(const SessionRecord& session) {
    closeWindowsPrinter();
    if (!plat::printQueueAvailable()) return 1;
    // The rows are fixed now; the width of the characters when the
    // document starts, from the page width of the job.
    g_rowsPageLength = session.pageLength;
    g_rowsHeaderLines = session.headerLines;
    g_open = true;
    return 0;
}

int16_t printWindowsPage(const uint8_t* text, std::size_t length) {
    if (!g_open) return plat::PdfDocument::kPageNotStarted;
    if (length == 0) return 0;
    if (g_document == nullptr) {
        const StandardPrinterLayout layout =
            standardPrinterLayout(g_rowsPageLength, g_rowsHeaderLines, g_pageWidth);
        plat::PdfSheet sheet;
        sheet.sheetWidth = layout.sheetWidth;
        sheet.sheetHeight = layout.sheetHeight;
        sheet.left = layout.left;
        sheet.top = layout.top;
        sheet.right = layout.right;
        sheet.bottom = layout.bottom;
        sheet.cellWidth = layout.charWidth;
        sheet.cellHeight = -layout.fontHeight;
        plat::PrintQueueJob job;
        job.kind = plat::PrintQueueJob::Kind::Pdf;
        job.title = kPrintDocumentName;
        g_document = std::make_unique<plat::PdfDocument>(sheet, kPrintDocumentName,
                                                         plat::openPrintQueueJob(job));
    }
    return static_cast<int16_t>(g_document->printPage(text, length));
}

int16_t closeWindowsPrinter() {
    int result = plat::kPrintOk;
    if (g_document != nullptr) result = g_document->close();
    g_document.reset();
    g_open = false;
    return result == plat::kPrintOk ? 0 : 1;
}
