// The inside of the print channel, for the documentation subsystem's own
// printing code and its tests: the buffer, the control strings, the
// translation table, the flush, and the standard printer that turns each
// flush into a printed page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/printer.h"

struct SessionRecord;

// ---------------------------------------------------------------------------
// The channel
// ---------------------------------------------------------------------------

// The output kinds (only the low 4 bits of g_printOutputKind are read).
enum PrintOutputKind : uint16_t {
    kPrintToNothing = 0,         // none selected yet
    kPrintToDevice = 1,          // a printer port or another device, by name
    kPrintToStandardPrinter = 2, // the system's print queue, as PDF pages
    kPrintToProgramFile = 3,     // a file in the program directory
    kPrintToProjectFile = 4,     // a file in the project directory
    kPrintToQueue = 8,           // a print queue by name, the bytes raw
};

// What g_printHandle holds while the standard printer or a queue is open.
inline constexpr int32_t kQueueHandle = 2;

// The requests of openPrintOutput.
enum PrintOutputRequest : int16_t {
    kOpenPrintOutput = 1,
    kFlushPrintOutput = 3,
    kClosePrintOutput = 5,
};

// Pending output: at most kPrintBufferSize bytes; the line-end mark is the
// position just behind the last complete line, kNoLineEnd when there is
// none.
inline constexpr int kPrintBufferSize = 32001;
inline constexpr int16_t kNoLineEnd = 32767;
extern int16_t g_printBufferCount;
extern int16_t g_printLineEndMark;
// The bytes held, from the start.
const uint8_t* printBufferData();

// Print codes: the low byte is the byte; a byte of a control string carries
// one of these marks and bypasses the translation table.
inline constexpr uint16_t kEscapeStringByte = 0x100;  // of a string that begins with ESC
inline constexpr uint16_t kControlStringByte = 0x200; // of any other control string
inline constexpr uint8_t kFormFeed = 12;
inline constexpr uint8_t kEscape = 27;

// A control string: byte 0 the count n (at most kControlStringMax), bytes 1
// to n the bytes to send.  The SessionRecord's printTexts hold seven of
// them, in the order of ControlStringSlot.
inline constexpr int kControlStringMax = 56;
enum ControlStringSlot : int {
    kStartOfPrinting = 0,
    kEndOfPrinting = 1,
    kStartOfNewPage = 2,
    kStartOfHeader = 3,
    kEndOfHeader = 4,
    kStartOfFooter = 5,
    kEndOfFooter = 6,
};

// The name as last opened: the device name itself for kinds 1, 2 and 8,
// the full path for kinds 3 and 4.
extern char g_printOpenPath[];

// The translation of text characters into the bytes sent; initially the
// identity, except 164 -> 180 and 165 -> 195.
extern std::array<uint8_t, 256> printTranslationTable;
void setPrintTranslation(const uint8_t* table);

// Hands the first n bytes of the buffer to the output and keeps the rest;
// message 125 when the output fails.  1 success, 0 failure.
int16_t flushPrintOutput(int16_t n);
// Sends a control string (nullptr or a count of 0 sends nothing).
int16_t sendPrinterString(const char* controlString);
// As printNewPage, with the session's end-of-footer string: ends a page
// that has no footer.
int16_t printFooterEnd(const SessionRecord& session);

// Tests put an output of their own under the channel: while an opener is
// set, opening kinds 1, 3, 4 and 8 takes its output from it (nullptr: the
// open fails).  An empty function restores the system's outputs.
using PrintOutputOpener = std::function<std::unique_ptr<plat::PrintSink>()>;
void setPrintOutputOpener(PrintOutputOpener opener);

// ---------------------------------------------------------------------------
// The standard printer
// ---------------------------------------------------------------------------

// The document name of every printout on the standard printer.
inline constexpr const char* kPrintDocumentName = "ZLKVG-NT: Printing";

// The layout of a sheet of the standard printer in twips: A4 portrait; rows
// to fit = page length + page-header lines + 7, at least 92; the character
// height (a negative font height) shares the sheet's height less 144 twips
// among them; the character width is 90 twips, less where the page width
// and ten more characters would not fit across the sheet less 144 twips.
// The text rectangle leaves ten characters at the left, three lines at the
// top and 144 twips at the right and the bottom.
struct StandardPrinterLayout {
    int sheetWidth = 0, sheetHeight = 0;
    int rows = 0;
    int fontHeight = 0;
    int charWidth = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int linesPerSheet = 0;
};
StandardPrinterLayout standardPrinterLayout(uint16_t pageLength, uint16_t headerLines,
                                            uint16_t pageWidth);

// 0 success, 1 failure: the queue cannot take a job (no client).  Nothing
// is printed yet.
int16_t openWindowsPrinter(const SessionRecord& session);
// Prints length bytes as one page, one sheet: 0 success, 1 the document
// could not be started, 3 the page could not be printed.
int16_t printWindowsPage(const uint8_t* text, std::size_t length);
// Ends the document and hands it to the queue: 0 when it was taken (or
// nothing was printed), 1 when the hand-off failed.
int16_t closeWindowsPrinter();
