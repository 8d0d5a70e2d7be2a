// Inside the documentation subsystem: the page header and footer templates,
// their files, their editor's pieces and the field texts of printed frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct BlockContext;
struct SessionRecord;

// A template: up to 8 lines of up to 132 cells.  A cell holds a character
// 0-255 of the console code page, kEmptyCell for an empty position (printed
// as a blank), or a field code; a field takes as many cells of one line as
// its width, all holding its code, and is printed once, at its first cell.
inline constexpr int kTemplateLines = 8;
inline constexpr int kTemplateColumns = 132;
inline constexpr int kTemplateCells = kTemplateLines * kTemplateColumns;
inline constexpr uint16_t kEmptyCell = 177;
inline constexpr uint16_t kMinTemplateWidth = 60;
inline constexpr uint16_t kMaxTemplateWidth = kTemplateColumns;
inline constexpr uint16_t kMinTemplateHeight = 1;
inline constexpr uint16_t kMaxTemplateHeight = kTemplateLines;

enum FieldCode : uint16_t {
    kFieldProjectName = 1000,
    kFieldBlockNumber = 1001,
    kFieldBlockName = 1002,
    kFieldDateCreated = 1003,
    kFieldCurrentDate = 1004,
    kFieldPageNumber = 1005,
    kFieldCrcSum = 1006,
};
inline bool isFieldCode(uint16_t cell) { return cell >= kFieldProjectName && cell <= kFieldCrcSum; }
// The cells a field takes.
int fieldWidth(uint16_t code);

struct PageFrame {
    uint16_t width = kMaxTemplateWidth;
    uint16_t height = kMaxTemplateHeight;
    std::array<uint16_t, kTemplateCells> cells{};
    uint16_t& at(int x, int y) { return cells[static_cast<size_t>(y * kTemplateColumns + x)]; }
    uint16_t at(int x, int y) const { return cells[static_cast<size_t>(y * kTemplateColumns + x)]; }
};

// Which template: the page header ("KPF") or the page footer ("FUS").
enum TemplateKind : uint16_t { kPageHeader = 1, kPageFooter = 2 };

// A template file in the project directory, named after the project with
// the extension KPF (header) or FUS (footer); little-endian, 2148 bytes:
//
//   offset  size  field
//        0    32  program file header; not checked when read
//       32     2  width (60 to 132)
//       34     2  height (1 to 8)
//       36  2112  the 1056 cells, line after line, 132 cells a line; all of
//                 them are kept whatever the width and height
inline constexpr int kTemplateFileSize = 2148;
inline constexpr int kTemplateSizeOffset = 32;
inline constexpr int kTemplateCellsOffset = 36;

// Every cell empty, 132 x 8.
void setDefaultTemplate(PageFrame& frame);
// Limits a size read from a file to the sizes a template can have.
uint16_t clampTemplateWidth(uint16_t width);
uint16_t clampTemplateHeight(uint16_t height);
// The path of the project's template file of the kind, as found on the disk
// when it is there; empty when the project gives no name.
std::string templateFilePath(uint16_t kind, const SessionRecord& session);
// The template from the file's bytes (sizes clamped).
void decodeTemplate(const uint8_t* bytes, PageFrame& frame);
std::vector<uint8_t> templateFileBytes(const SessionRecord& session, const PageFrame& frame);

// Reads the project's template of the kind into the frame, or sets the
// default template (330/334 when there is no file, 332/336 when it cannot
// be read); the file is only read.
void readHeaderFooter(uint16_t kind, const SessionRecord& session, PageFrame& frame);
// After the editor: not modified 0; otherwise question 808: Yes saves (0,
// or 1 back to the editor when the save failed and its message was shown),
// No 0, Esc 1, an Alt hotkey its command.
int16_t writeHeaderFooter(uint16_t kind, bool modified, SessionRecord& session,
                          const PageFrame& frame);

// The dialog of the template width (which = 1) or height (which = 0): 1
// changed, 0 cancelled, or an Alt hotkey's command.
int16_t askTemplateSize(uint16_t which, uint16_t& value);

// Line drawing: an arm is 0 none, 1 single, 2 double.  The arms the four
// neighbours of (x, y) extend towards it: the left neighbour's right arm,
// the right neighbour's left arm, the upper one's down arm and the lower
// one's up arm; none beyond the template's edges.
enum LineMode : uint16_t { kLineSingle = 1, kLineDouble = 2, kLineDelete = 3 };
int leftArm(const PageFrame& frame, int x, int y);
int rightArm(const PageFrame& frame, int x, int y);
int upArm(const PageFrame& frame, int x, int y);
int downArm(const PageFrame& frame, int x, int y);
// The box-drawing character that joins the arms in the mode, or -1.
int boxJunction(int left, int right, int up, int down, uint16_t mode);

// Clears the whole run of field cells that holds (x, y) to kEmptyCell,
// when (x, y) is a field cell.
void clearFieldRun(PageFrame& frame, int x, int y);
// After the width was set: every line with a field that crosses the new
// right edge loses that field.
void clearFieldsAtEdge(PageFrame& frame);

// The field texts of printed frames.
std::string projectNameField(const SessionRecord& session);
std::string blockNumberField(const SessionRecord& session);
std::string blockNameField(const BlockContext* block, const SessionRecord& session);
std::string blockDateField(const BlockContext* block, const SessionRecord& session);
std::string currentDateField();
std::string pageNumberField(uint16_t page);
std::string crcSumField();
// The text of a field code for the page.
std::string fieldText(uint16_t code, const BlockContext* block, const SessionRecord& session,
                      uint16_t page);

// Loads the project's page templates that the session switches on into the
// cell buffers of the session: 1, or 0 on any failure (the printout then
// does not start).
int16_t loadPageFrames(SessionRecord& session);
