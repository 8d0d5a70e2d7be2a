// The controller configurator's own records: the work-area record that one
// configurator session (or the configuration printout) works on, the page
// state, the session globals that point into the current work area, and the
// functions of the configuration image and its data blocks that only the
// configurator calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"

// ---------------------------------------------------------------------------
// The page state
// ---------------------------------------------------------------------------

// 97 words, cleared at the session's entry.  The words named here are those
// the image preparation reads or writes; the pages name the others.
inline constexpr int kPageStateWords = 97;
struct ConfigPageState {
    uint16_t word[kPageStateWords] = {};
};
namespace pagestate {
inline constexpr int kDbFormatUnits = 0;   // format units of the DB002 read last
inline constexpr int kAlarmPosition = 1;   // 2 x slot + half; low byte 0xFF none
inline constexpr int kPulsePosition = 2;   // the same for the test-pulse outputs
inline constexpr int kPulseHighest = 3;    // highest pulse number; low byte 0xFF none
inline constexpr int kXwModules = 4;
inline constexpr int kPulseModules = 5;    // slot bits + 1024 per position with pulse outputs
inline constexpr int kAlarmModules = 6;    // slot bits + 1024 per position with alarm inputs
inline constexpr int kPairableSlots = 7;
inline constexpr int kLastModuleSlot = 8;  // the last slot that has a module code
inline constexpr int kModuleCodes = 41;    // 41-49: module code of slots 0-8 (entry + 8; below 8 none)
inline constexpr int kSlotModules = 50;    // 50-58: module id word of slots 0-8
inline constexpr int kDb002Header = 59;    // 59-77: DB002's block header as read
inline constexpr int kShutdownHeader = 78; // 78-96: the selective-shutdown DB's
inline constexpr int kHeaderWords = 19;
}  // namespace pagestate

// Module codes: a catalogue entry's index + 8; 1 to 7 a module the catalogue
// does not know; 0 an empty slot.
inline constexpr uint16_t kFirstModuleCode = 8;
inline constexpr uint16_t kUnknownModuleCode = 1;

// ---------------------------------------------------------------------------
// The work area
// ---------------------------------------------------------------------------

inline constexpr int kConfigImageWords = 1024;  // 2048 bytes each
inline constexpr int kConfigPoints = 288;
inline constexpr int kConfigPositions = 18;

// Everything one configurator session, or one configuration printout, works
// on.  bindConfigWorkArea points the session globals into it.
struct ConfigWorkArea {
    std::vector<uint8_t> moduleCatalogue;  // "JEBKF.IND" image (code 8)
    std::vector<uint8_t> typeCatalogue;    // "JEVKF.IND" image (code 24)
    ControllerParameters params;           // the working copy of the parameters
    ConfigPageState pageState;
    uint16_t basicDataValues[kBasicDataValueWords] = {};
    uint8_t configBuf288[288] = {};
    uint8_t pulseTable[304] = {};
    uint8_t xwChannelTable[288] = {};
    uint8_t xwWordTable[432] = {};
    uint8_t alarmTable[352] = {};
    uint16_t ioPointTable[kConfigImageWords] = {};  // the ConfigDataImage: DB002's data
    uint16_t ioTableB[kConfigImageWords] = {};      // the selective-shutdown DB's data
    uint8_t signalGroupTable[288] = {};
    uint8_t outputPairTable[288] = {};
    uint16_t configFlags = 0;
};

// The globals of the current work area; outside a session they point at
// zeroed records (g_configPageState and the tables at null).
extern ConfigWorkArea* g_configWork;
extern ConfigPageState* g_configPageState;
extern uint8_t* g_hwCatalogue;
extern size_t g_hwCatalogueSize;
extern uint8_t* g_hwCatalogue2;
extern size_t g_hwCatalogue2Size;
extern uint16_t* g_ioTableB;
extern uint8_t* g_configBuf288;
extern uint8_t* g_pulseTable;
extern uint8_t* g_xwChannelTable;
extern uint8_t* g_xwWordTable;
extern uint8_t* g_alarmTable;
extern uint8_t* g_signalGroupTable;
extern uint8_t* g_outputPairTable;

// The session flags.
extern uint16_t g_configFlags;
inline constexpr uint16_t kFlagDb002Defaults = 0x0001;
inline constexpr uint16_t kFlagNoShutdownDb = 0x0002;
inline constexpr uint16_t kFlagTypeChanged = 0x0004;
inline constexpr uint16_t kFlagToTypePage = 0x0008;   // the user asked to go to the type page
inline constexpr uint16_t kFlagSkipWrite = 0x0010;
inline constexpr uint16_t kFlagWrite = 0x0020;
inline constexpr uint16_t kFlagAbandoned = 0x0040;
inline constexpr uint16_t kFlagModuleChooser = 0x0100;
inline constexpr uint16_t kFlagOtherListField = 0x0400;
inline constexpr uint16_t kFlagCheckFailed = 0x0800;
// A data block of this leaving was to be written and was not (or not
// whole): the session stays open with its changes.
inline constexpr uint16_t kFlagBuildFailed = 0x1000;
// A data block of this leaving was written (a configuration DB replaced, or
// the fieldbus DBs' chain rebuilt, also halfway): the blocks on file then
// hold the parameters of the working copy.
inline constexpr uint16_t kFlagBlockWritten = 0x2000;
inline constexpr uint16_t kFlagFormatBit = 0x4000;

// The page cursors of the session.
extern uint16_t g_configSlot;
extern uint16_t g_configPageMode;
extern uint16_t g_configMaskSel;
extern uint16_t g_configMaskBase;
extern uint16_t g_configMask;
extern uint16_t g_configPageValue;
extern uint16_t g_configResult;

// Points the globals (g_configDbHeader, g_basicDataValues, g_ioPointTable,
// the tables, the catalogue images, g_configPageState) into the area and
// takes its flags; releaseConfigWorkArea stores the flags back and points
// the globals where they pointed before.  Binds nest.
void bindConfigWorkArea(ConfigWorkArea& area);
void releaseConfigWorkArea();

// Binds an area for one scope.
class BoundConfigWorkArea {
public:
    explicit BoundConfigWorkArea(ConfigWorkArea& area) { bindConfigWorkArea(area); }
    ~BoundConfigWorkArea() { releaseConfigWorkArea(); }
    BoundConfigWorkArea(const BoundConfigWorkArea&) = delete;
    BoundConfigWorkArea& operator=(const BoundConfigWorkArea&) = delete;
};

// ---------------------------------------------------------------------------
// Catalogue words of the configured modules
// ---------------------------------------------------------------------------

// Bits 0-4 of code a position (2 x slot + half), bits 8-15 a property
// number: that property of the module of the position's slot, or with
// property 0 the module's number.  0 for a slot of 9 or more, or a slot
// without a known module.
uint16_t getConfigWord(uint16_t code);
// Property numbers.
inline constexpr uint16_t kPropertyXw = 2;
inline constexpr uint16_t kPropertyAlarmInputs = 3;
inline constexpr uint16_t kPropertyInputs = 5;
inline constexpr uint16_t kPropertyOutputs = 6;
inline constexpr uint16_t kPropertyPulsedInputs = 10;
inline constexpr uint16_t kPropertyPulseOutputs = 11;

// Page-state word 5 from the pulse outputs of the positions, and word 2
// moved to the first position with pulse outputs when it names none.
void updatePulseModuleMask();
// Page-state word 6 from the alarm inputs, and word 1 the same way.
void updateAlarmModuleMask();

// The module of a slot (or a controller type for layouts 14 and 15) written
// into a text line of `capacity` bytes: the slot digit, the name and the
// comment at the layout's places; the right edge of the layout.
// Flag 0x20 of slotFlags takes the module code (or the type code) from
// basic-data value word (slot & 31).
uint16_t formatModuleDescription(uint16_t slotFlags, uint16_t layout, uint16_t column, char* out,
                                 size_t capacity);

// Point kinds from the catalogue (pointKind) and the forms of a point name.
inline constexpr uint16_t kPointIsNone = 0;
inline constexpr uint16_t kPointIsOutput = 1;
inline constexpr uint16_t kPointIsInput = 2;
inline constexpr uint16_t kPointIsXwOutput = 3;
inline constexpr uint16_t kPointIsXwInput = 4;
inline constexpr uint16_t kPointFormOutput = 0x1000;
inline constexpr uint16_t kPointFormInput = 0x2000;
inline constexpr uint16_t kPointFormPair = 0x3000;  // "A" when the output has a pair
inline constexpr uint16_t kPointEntryAtStart = 0x1000;
// The highest output-pair number; a pair byte above it means no pair.
inline constexpr uint8_t kHighestPairNumber = 250;
// What point (0-287) is at its position: an input, an XW channel (the
// first sixteen points of a slot; bit 3 set an input channel), an output,
// or none.
uint16_t pointKind(uint16_t point);
// The five characters of a point's name ("E3.05"): the letter by the form
// (0 blank), the slot digit, "." and the point in two digits.
void formatPointName(uint16_t formIndex, char* out);
// A point's text by its kind (0-2 the name with no, "A" or "E" letter; 3
// and 4 "XW-A nn"/"XW-E nn"), written from column 0 with
// kPointEntryAtStart, else from column 3 (a name) or 5 (XW); the width.
uint16_t formatPointEntry(uint16_t kindFlags, uint16_t point, char* out);
// formatPointEntry from column 0 as a string.
std::string pointEntryText(uint16_t kind, uint16_t point);

// "OB 140:E1.03": the alarm OB of an alarm row or input cell (as
// alarmEntryInfo takes it) and its input's name; 12 characters, the width.
inline constexpr uint16_t kAlarmObWidth = 12;
uint16_t formatAlarmOb(uint16_t flags, uint16_t cell, char* out);
// "Pulse05: A0.05": the pulse of a point (a pulse output's own, an input's
// assigned one, "--" for none) and the pulse output's name, or on a compact
// type "T" and its digit and three blanks; 14 characters, the width.  With
// kPulseEntryOutputRow the index is the pulse's number on the pulse-output
// row, counted from the pulse base.
inline constexpr uint16_t kPulseEntryWidth = 14;
inline constexpr uint16_t kPulseEntryOutputRow = 0x1000;
uint16_t formatPulseEntry(uint16_t flags, uint16_t index, char* out);
// Copies text into out so that it starts at the column (bits 0-11), or with
// kLabelEndsAt ends just before it, with a blank behind it when
// kLabelBlankBehind is set.  The column behind the text (and blank), or
// with kLabelEndsAt the column where the text starts.
inline constexpr uint16_t kLabelEndsAt = 0x2000;
inline constexpr uint16_t kLabelBlankBehind = 0x4000;
uint16_t insertLabel(uint16_t columnFlags, char* out, const char* text);

// The information window.  Information kinds: 0 a pulse output, 1 an
// alarm-capable input, 2 an input, 3 an output, 4 a signal group, 5 an XW
// channel, 6 a controller type (the value its entry code), 8-15 the point
// lists of showPointList.  One line of the window as the measuring pass
// lays it out: a label (aligned on the widest one, ":" behind it when the
// line has a value), or an indent of its own.
struct PointInfoLine {
    std::string label;
    std::string value;
    int16_t indent = -1;  // -1 behind the label; else the column of the value
};
struct PointInfoRecord {
    uint16_t code = 0;         // kind << 9 | value
    uint16_t widthLimit = 0;   // where a list of points wraps
    uint16_t widestLabel = 0;
    uint16_t widestValue = 0;
    uint16_t widestLine = 0;
    std::string title;
    std::vector<PointInfoLine> lines;
    size_t descriptionLine = 0;  // the next line of the description block
    int16_t window = -1;
};
// Placing modes of infoLine (with the line code).
inline constexpr uint16_t kInfoAddValue = 0x000;
inline constexpr uint16_t kInfoEndLine = 0x100;
inline constexpr uint16_t kInfoLabelLine = 0x200;
inline constexpr uint16_t kInfoEmptyLine = 0x300;
inline constexpr uint16_t kInfoIndentedLine = 0x400;
inline constexpr uint16_t kInfoTitle = 0x600;
inline constexpr int kInfoIndent = 11;
inline constexpr int kInfoWindowLines = 18;
// The measuring pass: the lines of the kind and value into the record
// (cleared first, its width limit kept, 48 when 0): the title, then the
// kind's four sections; the number of lines.  The windows draw from the
// measured record, so the mode is not read.
uint16_t buildPointInfo(uint16_t kindValue, PointInfoRecord& record, uint16_t mode = 0);
// One line (or, with kInfoAddValue, one entry of a list line).
void infoLine(uint16_t codeMode, uint16_t value, PointInfoRecord& record);
// The list view's drawing of the window of a measured record: the title on
// the frame, the lines, the cursor's line highlighted with the screen
// cursor on it.
struct ListView;
uint16_t drawInfoWindowLine(ListView& list, int16_t lineCode, const PointInfoRecord& record);
// The text of line k of a measured record as the window shows it.
std::string infoLineText(const PointInfoRecord& record, size_t k);
// What the test-pulse page hands the point list of a conflict: the cell of
// the pulse output and the conflict bits (1 other pulse, 2 other signal
// group, 8 an output pair in the group of eight).
extern uint16_t g_infoConflictCell;
extern uint16_t g_infoConflictBits;

// The code of the first catalogue module whose number is id (how 1: whose
// hidden flag is clear; how 2: any); 1 when none; 0 for id 0.
uint16_t moduleCodeForId(uint16_t id, uint16_t how);

// ---------------------------------------------------------------------------
// The configuration image
// ---------------------------------------------------------------------------

// The steps of prepareConfigData by its mode bits (see configimage.cpp).
uint16_t prepareConfigData(uint16_t mode);
// 0x80 when no slot has a module code (0 while kFlagFormatBit is set), plus
// 1 for every slot whose code is 1 to 7; page-state word 8 the last slot
// with a code.
uint16_t countSlotModules();
// The class of a configFormat value: 1, 2, 3 or 4.
uint16_t configFormatClass(uint16_t format);

// The configuration data blocks of the project (kind word 2 without the
// mask bits) into list[0..n-1]; list holds kConfigDbListWords words.  n.
inline constexpr int kConfigDbListWords = 257;
uint16_t findConfigDbs(uint16_t mask, uint16_t* list, const SessionRecord& project);

// ---------------------------------------------------------------------------
// The configuration data blocks
// ---------------------------------------------------------------------------

// Template codes of fillConfigSection.
inline constexpr uint16_t kDb002Header872 = 1;
inline constexpr uint16_t kDb002Formats872 = 2;
inline constexpr uint16_t kDb002Copy872 = 6;
inline constexpr uint16_t kDb002Reset = 9;
inline constexpr uint16_t kDb002Header888 = 129;
inline constexpr uint16_t kDb002Formats888 = 130;
inline constexpr uint16_t kDb002Defaults = 133;
inline constexpr uint16_t kDb002Copy888 = 134;
inline constexpr uint16_t kDb002ResetAlso = 137;
inline constexpr uint16_t kShutdownHeader = 257;
inline constexpr uint16_t kShutdownFormats = 258;
inline constexpr uint16_t kShutdownDefaults = 261;
inline constexpr uint16_t kShutdownCopy = 262;

// Runs the template of the code's key into dest of `capacity` bytes: bytes,
// or with code bit 0 16-bit words low byte first.  The copy keys copy the
// `table` (DB002's or the selective-shutdown DB's data words) behind the
// format bytes at dest and give the length of the block image (header,
// format bytes and data); the others give 0.  Nothing is written past the
// capacity.
uint16_t fillConfigSection(uint16_t code, uint8_t* dest, size_t capacity, const uint16_t* table = nullptr);
// The same into data words (codes 9, 133, 137, 261).
void fillConfigWords(uint16_t code, uint16_t* words, size_t count);

// The note lines of DB002 (872) and of the selective-shutdown DB (1024),
// 45 characters each, from the current work area's image and alarm table.
inline constexpr size_t kNoteLineBytes = 45;
inline constexpr size_t kDb002NoteLines = 872;
inline constexpr size_t kShutdownNoteLines = 1024;
std::vector<uint8_t> configDbNotes(const uint16_t* image);
std::vector<uint8_t> shutdownDbNotes();

// The 16 bytes from shutdownDb on as the stored parameters hold them: each
// 0 (unused) becomes kUnusedParameterByte.
void markUnusedParameterBytes(ControllerParameters& record);

// Results of readDbFile and buildConfigurationDb.
inline constexpr uint16_t kDbDone = 0;
inline constexpr uint16_t kDbMissing = 1;
inline constexpr uint16_t kDbReadError = 3;
inline constexpr uint16_t kDbWriteError = 4;
inline constexpr uint16_t kDbMarked = 6;
inline constexpr uint16_t kDbApproved = 7;
inline constexpr uint16_t kDbInvalid = 8;
inline constexpr uint16_t kDbSize = 11;
inline constexpr uint16_t kDbDiffers = 12;
inline constexpr uint16_t kDbCancelled = 13;
inline constexpr uint16_t kDbBusNotSaved = 100;

inline constexpr uint16_t kDb002 = 2;
// The most data a configuration DB file can announce: 2048 units of 4
// bytes.  A reader's buffer holds that much, so that every header the
// reader takes is read whole.
inline constexpr size_t kDbMostDataUnits = 2048;
inline constexpr size_t kDbDataCapacity = 4 * kDbMostDataUnits;
inline constexpr size_t kDbHeaderCapacity = 2 * pagestate::kHeaderWords;

// The format units of a configuration DB's block header words (at least
// 10): the high byte of word 2, 0 counting as 256 when the length word 9
// is above 9.
uint16_t configDbFormatUnits(const uint16_t* headerWords);

// Reads the configuration DB of the number (DB002, or a selective-shutdown
// DB) of the project: its data (at most kDbDataCapacity bytes) into
// dataOut, its block header (38 bytes) into headerOut when given.  0,
// kDbMissing (no message), kDbReadError, kDbInvalid, kDbSize; the results
// other than kDbMissing are reported (kDbSize as an invalid block).  The header is checked for its magic
// word and a data length within kDbDataCapacity, the data are read, and
// only then the identification and the format units decide.  For DB002
// page-state word 0 (when a work area is bound) takes the format units, 0
// on failure.
uint16_t readDbFile(uint16_t dbNumber, uint8_t* dataOut, uint8_t* headerOut, const SessionRecord& project);
// Results 1-8 shown with the block name (0); others nothing (1).
uint16_t reportDbFileResult(uint16_t result, uint16_t blockId);

// Removes the fieldbus DB file of the number: only a block whose header
// names "KL-BUS-1" or "PAA-OVRR" and whose number is neither 2 nor the
// configured shutdownDb.  0 (also when nothing was removed), -1 after
// message 972 when the file cannot be removed.  name receives the block
// name.
int16_t deleteDbFile(uint16_t dbNumber, char* name, const SessionRecord& project);
// Whether a block header (the block's first bytes, behind the file
// header) is a fieldbus DB's: the DB mark and the name "KL-BUS-1" or
// "PAA-OVRR".  The only DBs deleteDbFile removes.
bool isFieldbusDbHeader(const uint8_t* blockHeader);

// Writes a configuration DB when it is out of date, after asking: code's
// low byte the DB number (2, or 10-254 for the selective-shutdown DB), bit
// 0x4000 the fieldbus DBs; count the data words (872, 888 or 1024); table
// its data words.  See configdb.cpp for the results.
inline constexpr uint16_t kBuildBusDbs = 0x4000;
uint16_t buildConfigurationDb(uint16_t code, uint16_t count, const uint16_t* table);

// The fieldbus DBs (busdbs.cpp): the chain cut from "KR_LNK.KN1", and its
// time stamps checked against the saved bus configuration (mode 2) or set
// to its time (mode 3).
uint16_t buildBusDbs();
uint16_t checkBusDbStamps(uint16_t mode);
// The tables of the pages (test pulses, XW channels, alarms, signal groups,
// output pairs), each loaded from the configuration image for its page and
// stored back into it.
void loadPulseTable();
void storePulseTable();
void loadXwTable();
void storeXwTable();
void loadAlarmTable();
void storeAlarmTable();
void loadSignalGroups();
void storeSignalGroups();
void loadOutputPairs();
void storeOutputPairs();

// ---------------------------------------------------------------------------
// The session
// ---------------------------------------------------------------------------

// Key words of the page loops: a loop runs while its key word is below
// kKeyPageLimit.
inline constexpr uint16_t kKeyOpenPage = 0x7773;       // open the page fresh (entered by a preset)
inline constexpr uint16_t kKeyPageLimit = 0x7774;
inline constexpr uint16_t kKeyLeavePage = 0x7775;      // Esc or F10
inline constexpr uint16_t kKeySessionAbandoned = 0x7776;
inline constexpr uint16_t kKeyHotkeyPending = 0x7777;
inline constexpr uint16_t kKeyMenuChoice = 0x0347;     // Home: a page chosen from the menu

// The requests of the session: the page menu's codes, and 23 + the high
// nibble of a mapped configuration location.
enum ConfigRequest : uint16_t {
    kRequestNone = 0,
    kRequestBasicData = 1,
    kRequestHardware = 2,
    kRequestTestPulses = 3,
    kRequestAlarms = 4,
    kRequestXw = 5,
    kRequestType = 6,
    kRequestLeave = 8,
    kRequestBus = 11,
    kRequestOutputPairs = 14,
    kRequestSignalGroups = 15,
    kRequestPassword = 16,
    kRequestMappedHardware = 24,
    kRequestMappedXw = 25,
    kRequestMappedTestPulses = 26,
    kRequestMappedAlarms = 27,
    kRequestMappedOutputPairs = 28,
    kRequestMappedSignalGroups = 29,
};

// The words konfig keeps for its page loops between the passes of the
// session.
struct ConfigSession {
    uint16_t request = 0;       // pending request, kRequestNone none
    uint16_t message = 0;       // pending message, shown with every later request
    uint16_t keyWord = 0;
    uint16_t savedCursor = 0;   // g_configSlot for the pending request
    // 0 while a page runs; 1 Basic data left with Esc; 2 a page to be shown
    // again; 4 message 168 or 160 confirmed; 5 the type page follows; 6, 7,
    // 8 a leaving that did not finish; 12 the data blocks built.  10 or
    // more ends the session (unless the basic data are faulty).
    uint16_t leaveState = 0;
    uint16_t prepResult = 0;    // the last result of prepareConfigData the pages act on
    uint16_t basicIssue = 0;    // checkBasicData's result: non-zero keeps the session open
    uint16_t passwordEntered = 0;
    uint16_t passwordHash = 0;
    // Non-zero: the pending type page opens on its DB number field (a
    // leaving refused the number).
    uint16_t typePageAtDbNumber = 0;
    // The working copy of the parameters as the last leaving that wrote a
    // data block had it (parametersWritten non-zero): the session stores
    // them at its exit even when a later leaving writes nothing.
    uint16_t parametersWritten = 0;
    ControllerParameters writtenParameters{};
};
extern ConfigSession g_configSession;
inline constexpr uint16_t kLeaveStateEnds = 10;

// The soft-key window of the session, and the key the pages read last.
extern uint16_t g_softKeyWindow;
extern uint16_t g_lastConfigKey;

// The page menu's item mask from the page conditions and the controller
// type: a type without selective shutdown, or without fieldbus, also gets
// the option bit that says the project has none.  Bit n shows item n.
uint16_t pageMenuMask();

// The session's work buffer comes from here: `bytes` bytes, or null.
// Tests put one here that fails.
extern void* (*g_configBufferAllocator)(size_t bytes);

// ---------------------------------------------------------------------------
// Fields, keys and the undo journal
// ---------------------------------------------------------------------------

// The undo journal: a stack of 16-bit words, an ordinary entry {old value,
// change code}, a snapshot entry kSnapshotWords words ending in the code
// kChangeSnapshot.  An entry is taken while fewer than kUndoJournalLimit
// words are in use; when one no longer fits the journal is emptied and
// stays off (changes still apply) until the page empties it again
// (emptyUndoJournal), so that F3 never takes back half of an operation.
inline constexpr int kUndoJournalWords = 4096;  // 8192 bytes
inline constexpr uint16_t kUndoJournalLimit = 2049;
inline constexpr uint16_t kSnapshotWords = 152;
extern uint16_t* g_undoJournal;
extern uint16_t g_undoCount;
// Whether the journal takes entries (see above).
extern bool g_undoJournalOn;
void emptyUndoJournal();

// Change codes of setConfigItem: target | index.
inline constexpr uint16_t kChangeValueWord = 0x1000;      // field value word [index]
inline constexpr uint16_t kChangeSlotModule = 0x1400;     // page-state word 41 + index
inline constexpr uint16_t kChangePulsePoint = 0x2000;     // g_pulseTable byte [index]
inline constexpr uint16_t kChangePulseHighest = 0x2400;   // page-state word 3
inline constexpr uint16_t kChangePulsePosition = 0x2800;  // page-state word 2
inline constexpr uint16_t kChangeAlarmEntry = 0x3000;     // g_alarmTable byte [index]
inline constexpr uint16_t kChangeAlarmPosition = 0x3400;  // page-state word 1
inline constexpr uint16_t kChangeOutputPair = 0x4000;     // g_outputPairTable byte [index]
inline constexpr uint16_t kChangePairSelection = 0x4400;  // the output-pair selection word
inline constexpr uint16_t kChangeSignalGroup = 0x5000;    // g_signalGroupTable byte [index]
inline constexpr uint16_t kChangeGroupReaction = 0x5400;  // page-state word 9 + index
inline constexpr uint16_t kChangeXwChannel = 0x6000;      // g_xwChannelTable byte [index]
inline constexpr uint16_t kChangeXwWord = 0x6400;         // g_xwWordTable word [index]
inline constexpr uint16_t kChangeSnapshot = 0x21FF;
// The output-pair selection word (the output-pair page's).
extern uint16_t g_outputPairSelection;

// Reads a key for a page: context below 100 draws the info page, the
// soft-key bar of the context and sets the page's help; 0 only draws.
// Esc and F10 give kKeyLeavePage; a main-menu hotkey asks message 164 (yes:
// kKeySessionAbandoned, no: the key); kKeyHotkeyPending while a hotkey is
// pending.  F9 and F3 act by the context's options, F2 shows the point
// information and reads again.
uint16_t readConfigKey(uint16_t context, uint16_t infoPage);
void setConfigItem(uint16_t code, uint16_t value);
// Takes back every journalled change; option 0x4 copies the XW channel
// under the cursor into the form again.
void undoAllChanges(uint16_t options);

// Draws form field (options & 0xF), or the one under the cursor for 0;
// 0x40 highlighted, 0x20 the cursor kind of an input.
void drawField(uint16_t options);
// 0 when the cursor stayed, 1 when it moved to a field in use.  low: the
// first field (bits 0-4), 0x20 keeps the journal.
uint16_t moveFieldCursor(uint16_t key, uint16_t low, uint16_t high);
// Marks fields first to end - 1 as not in use.
void clearFields(uint16_t first, uint16_t end);
// Edits a form field from the key that started it (0 for Enter); mode 0-2
// decimal, 3 one hexadecimal word, 4 two.
void editConfigField(uint16_t field, uint16_t key, uint16_t mode);
uint16_t parseFieldText(const char* text, uint16_t kind, uint16_t mode);
// The field editor's validator: the record is a ConfigFieldCheck.
struct FieldEditData;
uint16_t checkFieldKey(FieldEditData& record);
// The number kind a field edit checks: the mode, and kFieldCheckDash when
// a "-" ("---") is allowed.
inline constexpr uint16_t kFieldCheckDash = 0x20;
// The grid cursor: the new cell, or 0xFFF when the key moves nothing.
uint16_t moveGridCursor(uint16_t options, uint16_t key);

// Shows a configurator error as a line message: below 0x4000 the message
// of configErrorMessageTable (above 16 counts as 16), with 0x4000 the
// message number in the low bits.
void showConfigError(uint16_t code);
inline constexpr int kConfigErrorMessages = 17;
extern const uint16_t configErrorMessageTable[kConfigErrorMessages];
// Marks the location (above 1) on the page, then shows the message: the
// answer of showMessage.
uint16_t reportAtLocation(uint16_t location, uint16_t kind, uint16_t message, const char* argument);

// ---------------------------------------------------------------------------
// The page loops and page keys the session calls (those the page engine
// calls are in configpage.h)
// ---------------------------------------------------------------------------

void basicDataLoop();
void hardwareRegistryLoop();
// argument: a module code below kOpenTypePage opens the module chooser with
// it preselected; kOpenTypePage the controller-type page, and
// kOpenTypePageAtDbNumber the type page with the cursor on its DB number
// field (where there is one).
uint16_t editShutdownAndBusDb(uint16_t argument);
inline constexpr uint16_t kOpenTypePage = 0x4000;
inline constexpr uint16_t kOpenTypePageAtDbNumber = 0x4001;
// The numbers a data block of the configuration can have: the
// selective-shutdown DB 10-254, the first of the fieldbus DBs 10-250.
inline constexpr bool shutdownDbNumberValid(uint16_t number) { return number >= 10 && number <= 254; }
inline constexpr bool busDbNumberValid(uint16_t number) { return number >= 10 && number <= 250; }
void outputPairsLoop();
void signalGroupsLoop();
void movePulseCursor(uint16_t key);
uint16_t pulsePageKey(uint16_t key);
void moveAlarmCursor(uint16_t key);
void drawAlarmCell(uint16_t highlight);
uint16_t alarmPageKey(uint16_t key);
uint16_t moveXwCursor(uint16_t key);
void drawXwCell();
uint16_t xwPageKey(uint16_t key);
uint16_t checkConfiguration();
uint16_t mapConfigLocation(uint16_t location, uint16_t message);
void loadReactionTexts();
void showPointInfo();

// ---------------------------------------------------------------------------
// Basic data and the start-up password
// ---------------------------------------------------------------------------

namespace ctrlcfg {
// Checks the basic-data value words (and a DB number under edit in value
// word 12).  Options: bits 0-8 the checks (bit i value word i for 0-5, bit
// 7 the selective-shutdown DB number, 10-255, bit 8 the first fieldbus DB
// number, 10-250), run only when options & 0xFF is not 0; kSingleCheck
// 0x8000 asks only check bit (options & 0xF) - 1 (none for 0); 0x1000 loads
// value words 0-5 from the configuration image first; 0x4000 stores the
// controller's share (value word 8: 15 with selective shutdown, else 10),
// S = words 0 + 1 + 8 (word 6) and min(S, 100) (word 7); 0x2000 stores
// value words 0-5 into the image when every asked check passed.  A value
// word 2 or 5 whose low byte is 0xFF becomes 0xFFFF ("---") and passes.
// 0, or the first fault: its error kind (configErrorMessageTable) << 4 |
// its field.
uint16_t checkBasicData(uint16_t options);
}  // namespace ctrlcfg

// The password buffer: its length, then up to 9 characters.
inline constexpr size_t kStartupPasswordBufferBytes = 10;
inline constexpr uint16_t kStartupPasswordMinLength = 2;
inline constexpr uint16_t kStartupPasswordMaxLength = 8;
// The 16-bit value of a password buffer (length, characters) that the
// controller checks its start by: the length << 8 XOR the last character,
// then, from the last character to the first, shifted left by one and
// XORed with the character.  0 for an empty buffer.
uint16_t hashStartupPassword(const uint8_t* buffer);
// Called, when set, with the dialog's password buffer as the dialog
// returns (tests look at what it still holds).
extern void (*g_startupPasswordBufferSeen)(const uint8_t* buffer, size_t size);

// ---------------------------------------------------------------------------
// The test-pulse, alarm and XW channel pages
// ---------------------------------------------------------------------------

// Test pulses.  g_pulseTable byte per point: '!' no pulsed input, '"' a
// free input, '#' a free input of the second class, n or 0x40 + n an input
// fed by pulse n; the pulse module's outputs ' ' free, 0x10 + n or 0x50 +
// n pulse n feeding the first or the second class.  Bytes 288 and 289 are
// T0 and T1 of a compact type.
inline constexpr int kPulseTableBytes = 304;
// The next position with pulse outputs after page-state word 2 (cyclic);
// words 2 and 3 0xFFFF when there is none.
void nextPulseModule();
// 0 when points a and b lie in the same signal group, else 1.
uint16_t sameSignalGroup(uint16_t a, uint16_t b);

// Alarms.  Alarm a on input bit of position with the reaction (0-3), or
// cleared; the input after the previous alarm's for alarm a (reaction 255
// the default, 2): its bit, 0xFFFF when none is left.
void setAlarmEntry(uint16_t a, uint16_t position, uint16_t bit, uint16_t reaction);
void clearAlarmEntry(uint16_t a);
uint16_t assignNextAlarmInput(uint16_t a, uint16_t reaction);
// The alarm module after position `from` (cyclic) in the low byte, with
// 0x100 another one found, 0x200 none found from none, 0x400 the same one,
// 0x800 none at all.
uint16_t nextAlarmModule(uint16_t from);
// Alarm << 11 | position << 6 | bit << 2 | reaction of an alarm row or an
// input cell (64 + point); for a free alarm the input it would take; 0 for
// no position.
uint16_t alarmEntryInfo(uint16_t cell);

// XW channels.  g_xwChannelTable byte 16 x slot + channel (inputs 0-7,
// outputs 8-15): 0x80 no such channel, 0x40 the second word of the
// channel before, bits 0-1 the length (1 one word, 2 a double word, 0 not
// configured), bit 2 read on request, bits 3-5 the alignment.
// g_xwWordTable: word 16 x slot + channel the overwrite value (the next
// word the second of a double word), word 144 + 8 x slot + channel the
// tolerance of an input channel.
inline constexpr int kXwChannels = 144;
// The point of an XW channel and back.  The XW mask of a module (its first
// position, 2 x slot) has the output channels in bits 0-7 and the input
// channels in bits 8-15, so output channel c is point c and input channel
// c point 8 + c of that position: channel 16 x slot + i is point
// 32 x slot + (i XOR 8).  The signal-group table and the group data of the
// selective-shutdown DB keep a channel's group at its point.
inline constexpr uint16_t xwPointOfChannel(uint16_t channel) {
    return static_cast<uint16_t>(32 * (channel / 16) + ((channel % 16) ^ 8));
}
// The channel of a point of a slot's first position (points 0-15 of
// 32 x slot onward).
inline constexpr uint16_t xwChannelOfPoint(uint16_t point) {
    return static_cast<uint16_t>(16 * (point / 32) + ((point % 16) ^ 8));
}
// Page-state word 4: a bit per slot whose module has XW channels.
void updateXwModuleMask();
// The next (Right) or previous (Left) form field that applies to the
// channel, not `skip`; it becomes the form cursor.
uint16_t nextXwFormField(uint16_t key, uint16_t skip);
// A change of the channel under the form cursor: field 0 length, 1 time
// point, 2 alignment, 3 tolerance, 4 overwrite value.
void setXwChannelField(uint16_t field, uint16_t value);
// Writes a channel byte and, with the selective shutdown in use, mirrors
// its second-word mark into the signal-group table at the channel's point
// (xwPointOfChannel).
void setXwChannelByte(uint16_t index, uint16_t value);

// ---------------------------------------------------------------------------
// The controller type page, the module chooser and the hardware registry
// ---------------------------------------------------------------------------

// configErrorMessageTable's entry of message 158 (the type's modules are
// fixed).
inline constexpr uint16_t kFixedModulesError = 15;
// Lets the user choose the module of the slot under the cursor through the
// module chooser and stores it (unless the type's slots are fixed), then
// redraws the hardware registry.
void changeSlotModule();
// The output pairs checked again after a module changed; repair 1 mends
// pairs that no longer fit.
void recheckPulseOutputPairs(uint16_t repair);

// ---------------------------------------------------------------------------
// The fieldbus DB chain (busdbs.cpp)
// ---------------------------------------------------------------------------

// The DB numbers of the fieldbus DB chain of the configuration: the main
// DB, its overwrite DB and the DBs its word 3 leads to, each once, at most
// `capacity` (kBusChainCapacity holds every DB number).  The count.
inline constexpr size_t kBusChainCapacity = 256;
uint16_t collectBusDbChain(uint16_t* list, size_t capacity);

// ---------------------------------------------------------------------------
// Output pairs and signal groups (pairpage.cpp, grouppage.cpp) as the other
// pages consult and repair them
// ---------------------------------------------------------------------------

// Points are 16 x position + point (0-287); in the DB data a point is the
// word position << 8 | point.
// g_outputPairTable: 0xFF not a pairable output, 0xFE a free output, 0-250
// the number of the pair.
inline constexpr uint8_t kPairNone = 0xFF;
inline constexpr uint8_t kPairFree = 0xFE;
inline constexpr uint16_t kNoPartner = 0xFFF;
// The partner of the point: the first index from start to 287, other than
// point, with the same pair number; kNoPartner for none.
uint16_t findPairPartner(uint16_t start, uint16_t point);
// Dissolves the pair of point (code & 0x1FF); bit 0x2000 cancels a pending
// selection instead when there is one; bit 0x4000 selects the partner.
inline constexpr uint16_t kUnpairCancelSelection = 0x2000;
inline constexpr uint16_t kUnpairSelectPartner = 0x4000;
void unpairPoint(uint16_t code);
// The test-pulse outputs in use of the position: only the test-pulse
// position has some (0x4000: their count, 8 or 16, instead of the mask).
uint16_t pulseOutputMask(uint16_t position);
// 0 the point may be paired (after dissolving its pair when the user
// agrees), 4 not an output, 5 paired and kept.
uint16_t checkPairPoint(uint16_t point);
// A pair number used by no point, after the last one given.
uint16_t newPairNumber();
namespace ctrlcfg {
// Error bits of joining a and b (a's in the low byte, b's in the high
// byte); a = 0xFFFF takes the pending selection and b as point indexes,
// otherwise both are DB point words.
uint16_t checkOutputPair(uint16_t a, uint16_t b);
}  // namespace ctrlcfg

// g_signalGroupTable: bit 0x40 not assignable, 0x3F a test-pulse output
// kept out of the groups, 0xFE outside the position's I/O, else the group.
inline constexpr uint8_t kGroupPulseOutput = 0x3F;
inline constexpr uint8_t kGroupNotAssignable = 0x40;
// Modes of assignSignalGroup.
inline constexpr uint16_t kAssignNoPartner = 0x2;
inline constexpr uint16_t kAssignNoFollowers = 0x4;
inline constexpr uint16_t kAssignCheckOnly = 0x8;
// The user has already agreed to move the point out of its group (the
// test-pulse page's question): it is not asked again.
inline constexpr uint16_t kAssignMoveAgreed = 0x10;
// Whether point may join group, moving its pair partner and its test-pulse
// followers; the caller writes the point itself on 0.  1 already there, 3
// not assignable, 6 the group has no reaction, 9 the user declined, 10 the
// reaction is not allowed there, 11 the partner cannot follow; check-only
// gives flags 2 (in another group) and 4 (reaction not allowed).
uint16_t assignSignalGroup(uint16_t mode, uint16_t point, uint16_t group);
// Every group 1-31 that no point names loses its reaction.
void releaseUnusedGroups();
// A point leaves its group (a test-pulse output goes back to 0x3F).
void releaseSignalGroupPoint(uint16_t point);
// The reaction list: the type chosen (the cursor starts on `current` when
// it is below 16), or 0xFFFF when the user cancels.
uint16_t chooseGroupReaction(uint16_t current);
// The help of reaction type r (6860-6867), 0 for r of 16 or more.
uint16_t groupReactionHelp(uint16_t r);
// The last pair number given (0xFFFF after loading), the saved point cursor
// of the signal-group grid and the point last assigned with its followers.
extern uint16_t g_lastPairNumber;
extern uint16_t g_signalGroupPoint;
extern uint16_t g_lastAssignedPoint;

// ---------------------------------------------------------------------------
// The configuration check
// ---------------------------------------------------------------------------

// The check list lives in g_undoJournal: words 2 and 3 the first and end
// report line (line n in words 2n, 2n + 1), the entries {message, location,
// detail kind, value} from word 4 up to g_checkListWords, the report lines
// (WrappedLine, tagged with half the entry's word index) behind them.  The
// tags reach entries up to word 508: 127 entries at most.
inline constexpr uint16_t kCheckListFirstEntry = 4;
inline constexpr uint16_t kCheckListEntryWordsEnd = 512;
extern uint16_t g_checkListWords;
// Message numbers a location may carry into the configurator.
inline constexpr uint16_t kCheckHighestMessage = 1200;
// Appends an entry (an error, unless it is one of the warnings, sets
// kFlagCheckFailed); nothing when the message is that of the last entry or
// of the one before it, or the list is full.
void addCheckMessage(uint16_t message, uint16_t location, uint16_t kind, uint16_t value);
// The detail text of an entry (kinds 1-7; others the three words in hex).
std::string checkDetailText(uint16_t location, uint16_t kind, uint16_t value);
