// The configurator's page engine: page descriptions read from the message
// file and drawn into the page window, the form fields they define, the grid
// rows of the point pages, the information boxes, and the page state that
// the fields, keys and page loops share with the engine.
//
// Storage.  The engine works on 30 form fields and 16,000 bytes of page
// text areas.  Outside a configurator session these are storage of the
// engine's own, so that the engine runs (and is tested) without a session.
// A session hands over the parts of its work buffer with bindPageStorage
// and gives them back with releasePageStorage before it frees the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ctrlcfg/configurator.h"
#include "ui/ui.h"

// ---------------------------------------------------------------------------
// Form fields
// ---------------------------------------------------------------------------

// One field of a page, written by showConfigPage when the page text defines
// it and edited by the field editor.  16 bytes.
struct FormField {
    uint16_t kind = 0;         // 1-5 decimal digits, 6 hex word, 16 two hex words, 7-15 texts
    uint16_t parameter = 0;    // bits 0-4: its value word in g_basicDataValues
    uint16_t column = 0;       // where its text starts in the page window
    uint16_t row = 0;          // kFieldUnused: no field
    uint16_t checkIndex = 0;   // kinds below 7: the check of checkBasicData
    uint16_t secondValue = 0;  // kind 16: the first hex word
    uint16_t value = 0;
    uint16_t reserved = 0;
};
static_assert(sizeof(FormField) == 16);
inline constexpr int kFormFieldCount = 30;
inline constexpr uint16_t kFieldUnused = 0xFF;
extern FormField* g_formFields;

// The basic-data value words that the engine itself reads.
inline constexpr int kValueLineCounter = 17;  // the line counter of 0x7D01 and 0x7D09 lines
inline constexpr int kValueHexSecond = 8;     // the first word of a kind-16 field
inline constexpr int kValueLabel = 4;         // the label of drawGridText option 0x2000

// ---------------------------------------------------------------------------
// Page text areas
// ---------------------------------------------------------------------------

// A page text area is a message laid out into lines.  It carries no status
// word: its message number word is kPageNotLoaded until a message was
// loaded into it, and the engine keeps the load's result beside it.
using PageTextArea = MessageLineRecord;
inline constexpr int kPageTextAreaCount = 12;
inline constexpr size_t kPageTextBytes = 16000;
inline constexpr uint16_t kPageNotLoaded = 0x7777;
// Capacity in bytes of each area, header and line table included.
inline constexpr uint16_t kPageTextAreaCapacity[kPageTextAreaCount] = {
    1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 3000, 1000, 2000, 2000};
// The areas the engine loads pages into.
inline constexpr int kSubPageArea = 8;   // message 1008
inline constexpr int kInfoPageArea = 9;  // the information boxes
// The 12 areas, laid end to end over the current storage.
extern PageTextArea* g_pageTextAreaTable[kPageTextAreaCount];
// Lays the 12 areas out end to end over `storage` (kPageTextBytes bytes,
// 2-byte aligned) into `table`: each area gets its capacity, nothing loaded.
void layoutPageTextAreas(uint8_t* storage, PageTextArea* table[kPageTextAreaCount]);
// The result of the last load of each area (1 loaded, 0 placeholder).
uint16_t pageTextAreaLoadResult(int area);

// Points g_formFields at `fields` (kFormFieldCount entries) and the text
// areas over `textAreas` (kPageTextBytes bytes, 2-byte aligned), laid out
// anew with nothing loaded.  The fields are taken as they are (a session
// clears its buffer).  releasePageStorage points both back at the engine's
// own storage and marks its areas as holding nothing.  Binds do not nest.
void bindPageStorage(FormField* fields, uint8_t* textAreas);
void releasePageStorage();

// ---------------------------------------------------------------------------
// Page state shared with the fields, keys and page loops
// ---------------------------------------------------------------------------

// The page window the engine draws into (set by the session).
extern uint16_t g_configWindow;

// Screen position (row << 8 | column, in the page window) of the first
// cell of each grid, 0xFFFF none; recorded the first time a page draws it
// and cleared when a page clears the window.  Word 0 holds the number of
// the grid an element recorded last.  The grids: 5 the alarm rows, 11 the
// pulse-output row, 13 the signal-group header, 17 test pulses, 18 XW
// channels, 19 alarm inputs, 21 signal groups, 22 output pairs.
inline constexpr int kGridOriginCount = 32;
inline constexpr uint16_t kNoGridOrigin = 0xFFFF;
extern uint16_t g_gridOrigins[kGridOriginCount];
// The cursor remembered per grid or list (the session clears them at its
// entry; word 14 the type list's entry code, 15 the variant list's).
inline constexpr int kPageCursorCount = 32;
extern uint16_t g_pageCursors[kPageCursorCount];

// The attribute of field texts: kAttrWindow while no field is highlighted.
extern uint16_t g_fieldAttribute;
// The help number of the page (0: the key context's default).
extern uint16_t g_pageHelpNumber;
// A configuration location to mark after the next redraw; 0 none.
extern uint16_t g_markLocation;
// Where writeFieldText last put the field cursor, and its kind.
extern uint16_t g_fieldCursorColumn;
extern uint16_t g_fieldCursorRow;
extern uint16_t g_fieldCursorKind;

// The seven labels of the XW alignments 0-6 (loadPageLabels), at most 23
// characters each, zero-terminated.
inline constexpr int kPageLabelCount = 7;
inline constexpr int kPageLabelLength = 23;
extern char g_pageLabelTexts[kPageLabelCount][kPageLabelLength + 1];

// The XW page's cursor state (the channel list's saved cursor and the form
// bits) and the signal-group page's current group, read by the engine.
extern uint16_t g_xwChannelCursor;
extern uint16_t g_xwChannelBits;
extern uint16_t g_currentSignalGroup;

// The letter groups of letterForCode and codeForLetter.
inline constexpr uint16_t kLetterGroupLength = 0;     // "-WD"
inline constexpr uint16_t kLetterGroupTimePoint = 1;  // "-SC"
inline constexpr uint16_t kLetterGroupAlignment = 2;  // "0123456"
inline constexpr uint16_t kLetterGroupReaction = 3;   // "NRFA"

// ---------------------------------------------------------------------------
// Page codes and messages
// ---------------------------------------------------------------------------

// Numbered pages (bit 0x4000): page p = bits 8-13, first line bits 0-7,
// message 1000 + p.  Info pages (bit 0x4000 clear): index 0-19.
inline constexpr uint16_t kPageNumbered = 0x4000;
inline constexpr uint16_t kPageKeepCursor = 0x8000;  // field texts leave the cursor alone
inline constexpr uint16_t kPageMessageBase = 1000;
inline constexpr uint16_t kPageBasicData = 0x4200;
inline constexpr uint16_t kPageLists = 0x4300;
inline constexpr uint16_t kPageTestPulses = 0x4400;
inline constexpr uint16_t kPageAlarms = 0x4500;
inline constexpr uint16_t kPageHardware = 0x4600;
inline constexpr uint16_t kPageXw = 0x4700;
inline constexpr uint16_t kPageSubPages = 0x4800;
inline constexpr uint16_t kPageSignalGroups = 0x5100;
inline constexpr uint16_t kPageOutputPairs = 0x5300;
inline constexpr uint16_t kPagePresets = 0x7C00;
inline constexpr int kInfoPageCount = 20;

// The page descriptions and information boxes the engine reads from the
// message file (every one has its text in JEMKX.TXT).
inline constexpr uint16_t kPageMessages[] = {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1017,
                                             1019, 1026, 1028, 1030, 1031, 1032, 1033, 1034,
                                             1035, 1060};
// The alignment labels' message (lines 2-8, behind the first six bytes).
inline constexpr uint16_t kPageLabelMessage = 1030;

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------

// Draws a page, or the part of one that starts at the code's line.
void showConfigPage(uint16_t pageCode);
// Clears the window (blank interior, frame redrawn), clears the signal-group
// mark flag and writes the title centred in row 0.
void drawConfigFrame(uint16_t window);
inline constexpr uint16_t kFlagGroupMark = 0x0080;  // g_configFlags: a signal-group mark is shown
inline constexpr uint16_t kFlagVariantFocus = 0x0200;  // g_configFlags: the variant list has the focus

// Non-zero when page condition n holds: 1 XW modules, 2 test-pulse modules,
// 3 alarm modules, 4 selective shutdown in use, 5 a page mode of 0x0F00,
// 6 pairable outputs, 7 true, 8 false, 9 field value word 2, others true.
uint16_t pageCondition(uint16_t n);

// Shows a message wrapped to `width` columns as an information box at
// column 75 - width (4 with option 0x1000), ending above row 20.  Without
// option 0x4000 it is drawn into the window whose handle is the options
// word; with it, in a window of its own, and question options & 0xFFF is
// asked (default yes with 0x2000, else no) and answered.  0 or the answer.
uint16_t showInfoMessage(uint16_t options, uint16_t message, uint16_t width);
inline constexpr uint16_t kInfoBoxLeft = 0x1000;
inline constexpr uint16_t kInfoBoxDefaultYes = 0x2000;
inline constexpr uint16_t kInfoBoxOwnWindow = 0x4000;

// The text of a message flowed into one line of at most `capacity` bytes
// (zero-terminated); when the file has none, " message " and the number.
// Non-zero when the text exists.
uint16_t messageTextOrNumber(uint16_t number, uint16_t capacity, char* text);

// Writes text at position (row << 8 | column) of the page window in
// g_fieldAttribute; unless options has 0x4000 the field cursor (kind
// options & 31) goes there.
inline constexpr uint16_t kFieldTextKeepCursor = 0x4000;
void writeFieldText(uint16_t options, uint16_t position, const char* text);
// Writes one character (or with option 0x2000 the label of field value
// word 4, five columns to the left) at cell `position` (bits 0-4 the
// column, 5-9 the row) of grid options & 31; option 0x1000 spaces the cells
// in tens, else in eights.
inline constexpr uint16_t kGridTens = 0x1000;
inline constexpr uint16_t kGridLabel = 0x2000;
void drawGridText(uint16_t options, uint16_t position, uint8_t character);
// Draws the mark of g_markLocation (by bits 12-15: 1 test-pulse cell, 2
// output pair, 3 point list, 4 signal group) while selective shutdown is
// in use, then clears it.
void markLocation();

namespace ctrlcfg {
// The text of a form field (code below 0x100) or of an inline code (kind <<
// 8 | parameter) into buffer of `capacity` bytes, zero-terminated; its
// length.
uint16_t fieldText(uint16_t code, char* buffer, size_t capacity);
}  // namespace ctrlcfg

// A value as a field shows it: width = kindFlags & 31; flag 0x20 blanks
// leading zeros, 0x40 a second value is given, 0x80 the first word is 0.
// Zero-terminated in buffer (at least 24 bytes); its length.
inline constexpr uint16_t kValueBlankZeros = 0x20;
inline constexpr uint16_t kValueSecond = 0x40;
inline constexpr uint16_t kValueFirstZero = 0x80;
uint16_t formatFieldValue(uint16_t value, char* buffer, uint16_t kindFlags);

// A grid row of kind 0x11-0x17 for the slot (or cell-code base) laid into
// buffer from `position` (capacity bytes); screenPosition is where the
// buffer's start stands (row << 8 | column).  The new line length, or 0
// when the row is dropped (a slot beyond the configured ones).
uint16_t gridLine(uint16_t kind, uint16_t slot, char* buffer, size_t capacity, uint16_t position,
                  uint16_t screenPosition);
// The slot line of the preset comparison for slot (line counter - 1): the
// current module and the preset one, laid into buffer from `position`.
// The new line length, or 0 when there is no such slot.
uint16_t slotLine(char* buffer, size_t capacity, uint16_t position);
// Where the page put information field `field` (row << 8 | column).
uint16_t infoFieldPosition(uint16_t field);
// The slots up to the last configured one (page-state word 8 + 1).
uint16_t configuredSlotCount();

// ---------------------------------------------------------------------------
// Functions of the pages that the page engine calls
// ---------------------------------------------------------------------------

// The cell glyphs of the grid rows.
uint8_t pulseCellGlyph(uint16_t cell);     // 0x1000: the pulse-output row
uint8_t xwCellGlyph(uint16_t cell);        // slot x 16 + channel
uint8_t alarmCellGlyph(uint16_t cell);     // 0-63 the alarm rows, 64 + point the inputs
uint8_t signalGroupGlyph(uint16_t code);   // a point; 0x2000 | group; 0x4000 | group
uint8_t outputPairGlyph(uint16_t point);
// The bracketed information field of a page field into out (capacity
// bytes, zero-terminated); its length.
uint16_t drawInfoField(uint16_t field, char* out, size_t capacity);
void drawPulseCell(uint16_t highlight);
void drawOutputPairMark();
void drawSignalGroupMark();
void showPointList(uint16_t code);
// The code of the list of a test-pulse conflict (its reasons from
// g_infoConflictBits, its points marked in g_configBuf288).
inline constexpr uint16_t kConflictPointList = 5;
void copyXwChannelToForm();
void loadPageLabels();
