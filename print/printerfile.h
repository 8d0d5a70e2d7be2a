// Inside the documentation subsystem: printer files, the printer selection
// and its name forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SessionRecord;

// A printer file ("<name>.DRU" in the program directory), little-endian,
// 1242 bytes; every text ends with a zero inside its field.
//
//   offset  size  field
//        0    32  program file header, as writeFileHeader writes it without
//                 a block; not checked when read
//       32    81  description, first line (up to 80 characters)
//      113    81  description, second line
//      194     4  characters per line, decimal text ("132"; 60 to 132)
//      198     4  lines per page, decimal text ("70"; 20 to 999)
//      202   784  14 control-string lines of 56 bytes (up to 55 characters):
//                 two lines each for start of printing, end of printing,
//                 new page, start and end of header, start and end of footer
//      986   256  translation table: byte i is sent for the text character i
inline constexpr int kPrinterFileSize = 1242;
inline constexpr int kDescriptionSize = 81;
inline constexpr int kNumberFieldSize = 4;
inline constexpr int kControlLineCount = 14;
inline constexpr int kControlLineSize = 56;
inline constexpr int kControlLineScan = 55;
inline constexpr int kPrinterNameLength = 8;
inline constexpr int kDescriptionOffset = 32;
inline constexpr int kWidthOffset = 194;
inline constexpr int kLengthOffset = 198;
inline constexpr int kControlLinesOffset = 202;
inline constexpr int kTranslationOffset = 986;
// The control strings that the 14 lines make, two lines each.
inline constexpr int kPrintStrings = 7;

// The page sizes that a printer file may give.
inline constexpr int kMinPageWidth = 60;
inline constexpr int kMaxPageWidth = 132;
inline constexpr int kMinPageLength = 20;
inline constexpr int kMaxPageLength = 999;

// The contents of a printer file in memory.
struct PrinterSettings {
    char name[kPrinterNameLength + 1] = {};
    char descriptions[2][kDescriptionSize] = {};
    char width[kNumberFieldSize] = {};
    char length[kNumberFieldSize] = {};
    char controlLines[kControlLineCount][kControlLineSize] = {};
    std::array<uint8_t, 256> table{};
};

// The translation table of a printer file without one of its own: the
// identity, with the ladder's junction characters 164 and 165 sent as the
// line characters 180 and 195.
std::array<uint8_t, 256> defaultTranslationTable();
// Empty descriptions and control lines, "132" x "70", the default table;
// the name is kept.
void setPrinterDefaults(PrinterSettings& settings);

// The bytes of a control string from its two lines: every run of decimal
// digits among the first 55 characters of a line (up to a zero byte) is one
// value, of which the low 8 bits are taken; every other character is
// skipped.
std::vector<uint8_t> parseControlLines(const char* first, const char* second);

// Reads the printer file of settings.name (program directory, ".DRU") into
// settings; an empty name, a file that cannot be opened (338) or read (342),
// or one that cannot be closed (339) gives the defaults.  The file is only
// read.
void readPrinterFile(PrinterSettings& settings);
// The 1242 bytes of the printer file for the settings.
std::vector<uint8_t> printerFileBytes(const SessionRecord& session, const PrinterSettings& settings);
// Saves the printer file when it was modified: 1 when the editor is to be
// left (saved, nothing to save, or left without a name), 0 when editing is
// to go on (a name is to be entered, or the save failed: the old file then
// stays whole).
int16_t writePrinterFile(SessionRecord& session, bool modified, const PrinterSettings& settings);

// The room for a name of the printer-file list: up to 14 characters and
// the zero.
inline constexpr int kListNameBytes = 15;

// Lists the printer files of the program directory and puts the chosen
// name (without its extension) into `name` (kListNameBytes): 1 chosen
// (or no choice needed; an empty name when there is none), 0 cancelled, or
// the main-menu command of an Alt hotkey.
int16_t choosePrinterFileName(char* name);

// The name forms of the printer selection: mode 1 a print queue, 3 a file
// in the program directory, 4 one in the project directory, 5 another
// printer device.  1 accepted (the name is then g_printDeviceName), 2
// cancelled, 0 an internal failure (901 shown), or the main-menu command of
// an Alt hotkey pressed in the form.
int16_t enterPrintTargetName(uint16_t mode);
// The input line of a name form: 1 accepted, 0 cancelled, an Alt hotkey's
// command, or -1 when the field ended in a way it does not offer.  The text holds up to `longest` characters.
int16_t editPrintTargetName(int16_t window, int16_t longest, char* text);
