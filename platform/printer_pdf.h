// PDF pages of the standard printer: text of code page 850 drawn on a grid
// of character cells in DejaVu Sans Mono, the line-drawing characters as
// vector lines, shades and blocks, so that lines join whatever the font.
// The PDF goes to a PrintSink (a print queue job) as it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer.h"

namespace plat {

// ---------------------------------------------------------------------------
// Line-drawing characters
// ---------------------------------------------------------------------------

// The codes 176 to 223 carry the shapes of code page 437 (some of them are
// letters in code page 850; printouts use them as lines).
constexpr uint8_t kFirstLineDrawingCode = 176;
constexpr uint8_t kLastLineDrawingCode = 223;

// The arms of a line-drawing character reach from the cell's centre to the
// middle of one edge: 0 none, 1 a single line, 2 a double line.  A shade
// fills the cell with 1, 2 or 3 quarters of ink; a block fills the halves
// named by its bits.
enum BlockHalves : uint8_t { kBlockUpper = 1, kBlockLower = 2, kBlockLeft = 4, kBlockRight = 8 };
struct LineDrawingShape {
    uint8_t up = 0, down = 0, left = 0, right = 0;
    uint8_t shade = 0;
    uint8_t block = 0;
};
// The shape of a code 176..223; nullptr for any other byte.
const LineDrawingShape* lineDrawingShape(uint8_t code);

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

// The sheet in twips (1/1440 inch) from its top left corner, y growing
// downwards: its size, the rectangle that holds the text, and the cell of
// one character.  Rows of cells start at the rectangle's top left.
struct PdfSheet {
    int sheetWidth = 0, sheetHeight = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int cellWidth = 0, cellHeight = 0;
    // The rows of cells that fit in the rectangle (at least 1).
    int rowsPerSheet() const;
};

class PdfDocument {
public:
    // Results of printPage.
    enum PageResult : int { kPageOk = 0, kPageNotStarted = 1, kPageNotDrawn = 3 };

    // Nothing is made before the first page.
    PdfDocument(const PdfSheet& sheet, std::string title, std::unique_ptr<PrintSink> sink);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Draws length bytes of text as one sheet, from the top of the
    // rectangle: a line ends at CR LF, a lone CR or a lone LF; tabs are
    // drawn, not expanded; a line is cut at the rectangle's right edge.  A
    // page of more lines than the rows of the sheet is drawn smaller, all
    // of it on the sheet.  The first page starts the document:
    // kPageNotStarted when it cannot; kPageNotDrawn when the page could not
    // be drawn or written.
    int printPage(const uint8_t* text, std::size_t length);
    // Ends the document and its output: kPrintOk when it arrived.  A
    // document without pages hands nothing over.
    int close();
    // Sheets made so far.
    int sheets() const { return sheets_; }

private:
    struct Drawing;
    PdfSheet sheet_;
    std::string title_;
    std::unique_ptr<PrintSink> sink_;
    std::unique_ptr<Drawing> drawing_;
    int sheets_ = 0;
    bool started_ = false;
    bool writeFailed_ = false;
    bool closed_ = false;
};

}  // namespace plat
