// The controller configurator's own records: the work-area record that one
// configurator session (or the configuration printout) works on, the page
// state, the session globals that point into the current work area, and the
// functions of the configuration image and its data blocks that only the
// configurator calls.
#pragma once

#include <cstddef>
#include <cstdint>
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
inline constexpr uint16_t kFlagSkipWrite = 0x0010;
inline constexpr uint16_t kFlagWrite = 0x0020;
inline constexpr uint16_t kFlagAbandoned = 0x0040;
inline constexpr uint16_t kFlagCheckFailed = 0x0800;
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
inline constexpr size_t kDbDataCapacity = 2048;
inline constexpr size_t kDbHeaderCapacity = 2 * pagestate::kHeaderWords;

// Reads the configuration DB of the number (DB002, or a selective-shutdown
// DB) of the project: its data (at most kDbDataCapacity bytes) into
// dataOut, its block header (38 bytes) into headerOut when given.  0,
// kDbMissing (no message), kDbReadError, kDbInvalid, kDbSize; the results
// other than kDbMissing are reported.  For DB002 page-state word 0 (when a
// work area is bound) takes the format units, 0 on failure.
uint16_t readDbFile(uint16_t dbNumber, uint8_t* dataOut, uint8_t* headerOut, const SessionRecord& project);
// Results 1-8 shown with the block name (0); others nothing (1).
uint16_t reportDbFileResult(uint16_t result, uint16_t blockId);

// Removes the fieldbus DB file of the number: only a block whose header
// names "KL-BUS-1" or "PAA-OVRR" and whose number is neither 2 nor the
// configured shutdownDb.  0 (also when nothing was removed), -1 after
// message 972 when the file cannot be removed.  name receives the block
// name.
int16_t deleteDbFile(uint16_t dbNumber, char* name, const SessionRecord& project);

// Writes a configuration DB when it is out of date, after asking: code's
// low byte the DB number (2, or 10-254 for the selective-shutdown DB), bit
// 0x4000 the fieldbus DBs; count the data words (872, 888 or 1024); table
// its data words.  See configdb.cpp for the results.
inline constexpr uint16_t kBuildBusDbs = 0x4000;
uint16_t buildConfigurationDb(uint16_t code, uint16_t count, const uint16_t* table);

// Placeholders until the pages and the fieldbus DBs are built.
uint16_t readConfigKey(uint16_t context, uint16_t infoPage);
uint16_t buildBusDbs();
uint16_t checkBusDbStamps(uint16_t mode);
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
