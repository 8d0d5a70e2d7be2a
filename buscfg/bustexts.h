// The bus texts of the configurator beside tabtxt: the usage table of the
// groups and bus addresses, the cell marks and line templates of the
// overview matrices, the form tables and the form builder with the
// configuration test.  Only the fieldbus configurator and its tests use
// this header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "buscfg/model.h"

// ---------------------------------------------------------------------------
// The usage table (kUsageTableWords words in the catalogue's add-device area)
// ---------------------------------------------------------------------------

// Group words 0..31.
inline constexpr uint16_t kUsageGroupExists = 0x01;
inline constexpr uint16_t kUsageHasMaster = 0x04;
inline constexpr uint16_t kUsageSeveralMasters = 0x08;
inline constexpr uint16_t kUsageAccessed = 0x10;
inline constexpr uint16_t kUsageSeveralAccessors = 0x20;
inline constexpr uint16_t kUsageProjectLdSlave = 0x40;
inline constexpr uint16_t kUsageProjectLd = 0x80;
// Address words: device present, class 8, member of a group (the group in
// the high byte), member of more than one.
inline constexpr uint16_t kUsageDevice = 0x04;
inline constexpr uint16_t kUsageClass8 = 0x08;
inline constexpr uint16_t kUsageMember = 0x01;
inline constexpr uint16_t kUsageSeveralGroups = 0x02;
// A word that stands for nothing to show.
inline constexpr uint16_t kUsageNone = 0x7F00;

// The word of group 0..31, or of the first/second side of a bus address
// 30..99; kUsageNone outside.
uint16_t usageGroupWord(const BusSession& session, uint16_t group);

// ---------------------------------------------------------------------------
// Cell marks and line templates of the matrices
// ---------------------------------------------------------------------------

// Options of matrixCell.
inline constexpr uint16_t kCellLdAddress = 0x40;  // group cells: the first accessing LD's address
inline constexpr uint16_t kCellBothSides = 0x700;  // address cells: the second side's mark follows
// Cell keys of matrixCell: a group, or an address (bit 0x80).
inline constexpr uint16_t kCellGroup = 0x1000;
inline constexpr uint16_t kCellAddress = 0x80;

// The mark of a group cell: "" (blank) for kUsageNone, "F", "M", "." for a
// group that does not exist, the first accessor's address in two digits
// with kCellLdAddress, else "*".
std::string groupCellMark(uint16_t options, uint16_t word);
// The mark of one side of an address cell: ' ' for kUsageNone, 'F', 'L',
// '?', '*' or '.'.
char deviceCellMark(uint16_t word);
// Writes the one or two characters of a cell into out; their number.  A
// group that does not exist shows blank, and so does an unused address in
// the two-side rows.
uint16_t matrixCell(uint16_t options, uint16_t key, const BusSession& session, std::span<char> out);

// The line template of a code: the line into out (up to its size) and
// flags << 8 | length; the flags give the cell step of the first part
// (bits 4-5) and of the second (bits 0-1).  0 for a code without one.
uint16_t gridTemplate(uint16_t code, std::string& out);

// ---------------------------------------------------------------------------
// Small formatters of the form lines
// ---------------------------------------------------------------------------

// The value length and the field code behind a form text; 4.  Nothing is
// written outside place (0 when it is too small).
uint16_t storeFieldTrailer(uint16_t valueLength, uint16_t fieldCode, std::span<uint8_t> place);
// "nn" and ".B" for side 0x200: 2 or 4 characters.
uint16_t formatAddressSide(uint16_t word, char* out);
// One digit below 10, else two, then a blank: 2 or 3 characters; the
// number of digits.
uint16_t formatSmallNumber(uint16_t n, char* out);
// "[nn]": with kBracketAddress the address bounded to 32 and to 99 above
// 95, without it 99 for values of 32 and above.  4 characters.
inline constexpr uint16_t kBracketAddress = 0x4000;
uint16_t formatBracket(uint16_t word, char* out);

// ---------------------------------------------------------------------------
// Form tables and the form builder
// ---------------------------------------------------------------------------

// Content kinds of the form view (viewKind bits 12-15).
inline constexpr uint16_t kFormCalculationBasics = 0x2000;
inline constexpr uint16_t kFormSelectDevice = 0x3000;
inline constexpr uint16_t kFormGroupIoAllocation = 0x4000;
inline constexpr uint16_t kFormGroupLdAllocation = 0x5000;
inline constexpr uint16_t kFormConfigTest = 0x6000;
inline constexpr uint16_t kFormDeviceSpecific = 0x7000;
// A text line of a form table: label tabtxt index | kFormTextLine, then the
// field code.
inline constexpr uint16_t kFormTextLine = 0xC000;

// The form table of a content kind (its closing 0 included); empty for a
// kind without one.
std::span<const uint16_t> formTable(uint16_t kind);

// Line kinds of the form view's content (word 0 of a line pair).
inline constexpr uint16_t kFormLineLabelValue = 0x5100;  // | text length; word 1 the text offset
inline constexpr uint16_t kFormLinePlain = 0x5200;       // | text length; word 1 the text offset
inline constexpr uint16_t kFormLineTabtxt = 0x5300;      // | label tabtxt; word 1 as below
inline constexpr uint16_t kFormValueTabtxt = 0x4000;     // word 1: value tabtxt index in the low byte
inline constexpr uint16_t kFormNoValue = 0x2000;         // word 1: no value

// The state of the allocation forms in the catalogue record: the option
// word (commandWord), the current number (listCursor), the address word
// (addressWord), the chosen group or LD (activationWord) and the pending
// entry to add (allowedActivations): a device word or a group word.
inline constexpr uint16_t kAllocationChosen = 0x01;
inline constexpr uint16_t kAllocationPending = 0x04;
inline constexpr uint16_t kAllocationChoosing = 0x10;
inline constexpr uint16_t kAllocationChanged = 0x20;

// The form view's content: 500 line pairs (the form text offsets are 12
// bits, so the form text holds at most kFormTextBytes).
inline constexpr uint16_t kFormViewLines = 500;
inline constexpr uint16_t kFormContentBytes = 4 * kFormViewLines;
inline constexpr uint16_t kFormTextBytes = 4096;
// The form text lies this far behind the model's free pointer.
inline constexpr uint16_t kFormTextGap = 10000;
// Style bit of the form view: the allocation matrix marks are drawn.
inline constexpr uint16_t kViewMatrixMarks = 0x0080;

// The form result record (the catalogue's formResult, 5 words).
struct FormResult {
    uint16_t textLength = 0;
    uint16_t labelWidth = 0;
    uint16_t valueWidth = 0;
    uint16_t textWidth = 0;
    uint16_t lineWords = 0;
};
inline constexpr int kFormResultWords = 5;

// Offset of the form text in the model (0 when the model has no room
// behind its free pointer), and its capacity.
uint32_t formTextOffset(const BusConfigModel& model);
uint32_t formTextCapacity(const BusConfigModel& model);

// Fills the form view's lines (view.content, kFormContentBytes) and the
// form text from the form table of the view's content kind, then the
// result record (the catalogue's when it has one).  A form that would pass
// its lines or its text ends at its last whole line, and message 900 is
// shown once.  The number of lines.
uint16_t buildForm(BusSession& session, BusView& view, FormResult* result = nullptr);

// Flags of the configuration test (model header word 9).
inline constexpr uint16_t kTestSeveralMasters = 0x0001;
inline constexpr uint16_t kTestNoMaster = 0x0002;
inline constexpr uint16_t kTestOwnIoDevice = 0x0004;
inline constexpr uint16_t kTestCrossConnection = 0x0008;
inline constexpr uint16_t kTestNoAccessor = 0x0010;
inline constexpr uint16_t kTestNoGroup = 0x0100;
inline constexpr uint16_t kTestSeveralGroups = 0x0200;
inline constexpr uint16_t kTestMisconfiguredMd = 0x0400;
inline constexpr uint16_t kTestMisconfigured = 0x0800;
inline constexpr uint16_t kTestNoProjectLd = 0x1000;
inline constexpr uint16_t kTestNoManagement = 0x2000;
inline constexpr uint16_t kTestSecondManagement = 0x4000;

// The configuration test: corrects an invalid management device and Project
// LD from the first capable device, checks groups and devices against the
// usage table (rebuilt first) and runs the cross-checks; the entries it
// lists go into `entries` (group | 0x1000 several masters, | 0x2000 no
// master, group alone without accessor, address | 0x4000 a side in no
// group, 0x4200 its second side; the cross-checks' words behind).  The
// flag word, also stored in the model's header word 9.
uint16_t runConfigTest(BusSession& session, std::vector<uint16_t>& entries);
