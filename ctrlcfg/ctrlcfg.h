// Controller configurator: the configuration pages from controller type to
// start-up password, the page texts, the configuration checks, the reader of
// the module and controller-type catalogues, and the configuration data
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct SessionRecord;
struct CommandWords;
struct RequestContext;

// ---------------------------------------------------------------------------
// The controller parameters
// ---------------------------------------------------------------------------

// Bit 0 of optionBits: no selective-shutdown data block; bit 1: no fieldbus
// data block, so the saved bus configuration is not read.
inline constexpr uint16_t kParamsNoShutdownDb = 0x0001;
inline constexpr uint16_t kParamsNoBusConfig = 0x0002;
// The bytes behind busDb, carried as stored; 0xFF marks one unused.
inline constexpr int kParameterReservedBytes = 14;
inline constexpr uint8_t kUnusedParameterByte = 0xFF;
// The bytes of the record that the project settings file stores
// (controllerType through configFormat); the rest is derived from the
// controller-type catalogue.
inline constexpr int kStoredParameterBytes = 22;
inline constexpr int kTypeNameSize = 32;

// For which controller type the project is configured and whether, under
// which block numbers, it has the selective-shutdown and the fieldbus data
// blocks.  60 bytes in memory.
struct ControllerParameters {
    uint16_t controllerType = 0;  // number in the controller-type catalogue; 0 none
    uint16_t optionBits = 0;      // kParamsNoShutdownDb, kParamsNoBusConfig; others carried
    uint8_t shutdownDb = 0;       // block number of the selective-shutdown DB
    uint8_t busDb = 0;            // block number of the first fieldbus DB
    uint8_t reserved[kParameterReservedBytes] = {};
    // 0x20 DB002 of 872 data words; 0x30, 0x230 and others 888; 0x10 taken
    // from an older settings record; 0x7FFF or 0xFFFF not yet set.
    uint16_t configFormat = 0;
    // Derived from the catalogue by readConfigSection code 23.
    uint16_t typeEntry = 0;   // index of the type's catalogue entry + 8
    uint16_t typeFlags = 0;   // the flags word of the type's catalogue record
    uint16_t configMarks = 0; // the configurator's marks
    char typeName[kTypeNameSize] = {};  // zero-terminated
};
static_assert(sizeof(ControllerParameters) == 60);
static_assert(offsetof(ControllerParameters, configFormat) == 20);
static_assert(offsetof(ControllerParameters, typeName) == 28);
// The fieldbus configurator reads busDb and typeFlags of the record behind
// g_configDbHeader at these places.
static_assert(offsetof(ControllerParameters, busDb) == 5);
static_assert(offsetof(ControllerParameters, typeFlags) == 24);

// The parameters of the open project, for the whole run.
extern ControllerParameters g_controllerParams;
// Clears the whole record, derived fields included.
void clearControllerParameterArea();
// The parameters the bus data generator takes the fieldbus DB number from
// (busDb): g_controllerParams until the controller configurator points it
// at its working copy.
extern ControllerParameters* g_configDbHeader;

// The controller's basic-data value words (32): words 0 and 1 in
// milliseconds plus 10 give its maximum scan time.  Points at a zeroed
// record until the configurator points it at its own.
extern uint16_t* g_basicDataValues;
inline constexpr int kBasicDataValueWords = 32;
// The configurator's I/O point table: the sum of its first two words plus
// 10 goes into new logic and management device records.  Points at a zeroed
// record until the configurator points it at its own.
extern uint16_t* g_ioPointTable;

// Mode 0: normalises a record just read from a project settings file (an
// older record is converted).  Mode 1: fills the record from `source`, the
// first 40 bytes (data words 0-19) of the project's DB002.  Mode 2: stores
// the record into g_controllerParams and derives its catalogue fields.
// Always 0.
int16_t manageControllerParameters(int16_t mode, ControllerParameters& record,
                                   const uint8_t* source);

// ---------------------------------------------------------------------------
// The catalogues
// ---------------------------------------------------------------------------

// Where locateRecordField found a field of a controller-type record.  The
// offsets count from the record.  A cursor over a loaded "JEVKF.IND" image
// has the image and its size; a cursor over a record copied by
// readConfigSection code 22 has no image, only the record.
struct CatalogueCursor {
    const uint8_t* image = nullptr;
    const uint8_t* record = nullptr;
    uint32_t imageSize = 0;   // bytes at image
    uint32_t recordSize = 0;  // bytes of the record at `record`
    uint16_t start = 0;       // the field
    uint16_t end = 0;
    uint16_t baseType = 0;    // field 1: the base type (the V value)
    uint16_t flags = 0;       // the record's flags word
};

// The record of one controller type, as readConfigSection code 22 gives
// it.  The cursor's record points to `bytes`, so that locateRecordField
// (entry -2) walks the copy.
inline constexpr int kTypeRecordBytes = 256;
struct ControllerTypeRecord {
    CatalogueCursor cursor;  // baseType: the type asked for; flags: word 0 of the record
    uint16_t length = 0;     // bytes copied
    uint8_t bytes[kTypeRecordBytes] = {};
};
// Codes 2 and 3 take the type record from this many bytes in front of their
// output: the caller lays both into one buffer.
inline constexpr size_t kTypeRecordSpan = 300;
static_assert(sizeof(ControllerTypeRecord) <= kTypeRecordSpan);

// The module list of code 1: the word 0xFF00, the count, then per module
// its number, the two identification words, a name length (0-15) and 15
// name bytes, zero padded; words low byte first.
inline constexpr size_t kModuleListHeadBytes = 4;
inline constexpr size_t kModuleListEntryBytes = 22;
inline constexpr int kModuleListNameBytes = 15;

// The image of codes 2 and 3: the catalogue's 16 header bytes (word 3 0,
// word 4 the offset of the tables), nine slot words, one 14-byte block per
// module used, then the pair and group tables.  lookupConfigWord reads it
// like the catalogue.
inline constexpr int kConfigSlots = 9;
inline constexpr size_t kModuleLimitHeadBytes = 16 + 2 * kConfigSlots;
// Bytes of DB002's data that codes 2 and 3 read: the identification pairs
// (data byte 40 on) and, for code 2, the slot list at data byte 1744.
inline constexpr size_t kConfigPairsAt = 40;
inline constexpr size_t kConfigSlotListAt = 1744;
inline constexpr size_t kConfigDataForSlotList = kConfigSlotListAt + 2 * kConfigSlots;

// Largest catalogue file the readers take: the largest directory the
// compilers write (799 entries) and two areas of 16-bit size.
inline constexpr size_t kCatalogueFileLimit = 16 + 6 * (799 + 1) + 2 * 0xFFFF;

// Reads one section of the compiled module catalogue "JEBKF.IND" or, with
// code bit 0x10, of the controller-type catalogue "JEVKF.IND", into
// `output` of `capacity` bytes.  `argument` points to what the code needs:
//   1   module list                        -          0; 2
//   2   module limits of DB002 (slot list  DB002's    0 fitting; 256 unknown or
//       when set, else the id pairs)       data       not fitting by ids;
//                                          (1762 B)   1-9 slots not fitting
//                                                     by the slot list; 2
//   3   module limits by the id pairs      DB002's    as 2
//                                          data (76 B)
//   8   the first n bytes                  u16 n      0; 2
//   22  a ControllerTypeRecord             u16 type   0 not found, 1 found,
//                                                     2 length out of range
//                                                     (80 bytes copied)
//   23  the derived fields of a            u16 type   0; 2
//       ControllerParameters
//   24  the first n bytes                  u16 n      0; 2
// 2 also when the catalogue cannot be read or is damaged, and when the
// output does not fit its capacity: nothing is then written past it.  A
// program that is not fail-safe reads no catalogue.
uint16_t readConfigSection(uint16_t code, void* output, const void* argument, size_t capacity);

// Field 1 the name and title (the result is the base type), 2-6 the C, D,
// B, S and G lists (the result is 0).  entry: the catalogue entry's index
// + 8, or -2 for the record already in the cursor.
uint16_t locateRecordField(uint16_t field, int16_t entry, CatalogueCursor& cursor);
// 0 when the value lies in the number list that occupies bytes start to
// end - 1 of the record, else 1.
uint16_t findValueInList(uint16_t value, uint16_t start, uint16_t end, const uint8_t* record);
// One property of a module record (code bits 8-11 the property, bit 0 the
// upper half) in a loaded module catalogue or a code 2/3 image.  A group
// property leaves the group's offset in image word 7.
uint16_t lookupConfigWord(uint16_t code, uint16_t recordOffset, uint8_t* image);

// The sizes of the two catalogue images that the configurator and the
// configuration printout load, read from the 40-byte heads of the compiled
// catalogues (codes 8 and 24 with a capacity of 40).  `bytes` is the whole
// file as its head gives it, the n to read the image with; `buffer` is
// that rounded up to 16.  Both are 0 for a catalogue that cannot be read,
// a head shorter than 40 bytes, a length beyond kCatalogueFileLimit, and
// in a program that is not fail-safe.
struct CatalogueImageSize {
    size_t bytes = 0;
    size_t buffer = 0;
};
struct CatalogueImageSizes {
    CatalogueImageSize modules;  // B: "JEBKF.IND", head words 3 + 4 + 5 + 6
    CatalogueImageSize types;    // A: "JEVKF.IND", head words 3 + 4 + 5
};
CatalogueImageSizes catalogueImageSizes();

// The bits of fillControllerTypeRecord's result.
inline constexpr uint16_t kTypeEntryFound = 0x0001;
inline constexpr uint16_t kTypeNameSet = 0x0002;
inline constexpr uint16_t kTypeVariantNamed = 0x0004;  // ", " and the variant's own name appended

// Fills controllerType (the entry's number without the variant mark, bit
// 15), typeEntry (its index + 8) and typeFlags (its record's flags) of the
// record from the controller-type catalogue image of `size` bytes (as code
// 24 loads it).  A non-zero type is looked up by its number (bit 15 left
// out on both sides); controllerType is set to 0 and typeName blanked
// first, then the name is built: a variant's base type name (at most 24
// characters, the variant's own name in its place when the catalogue lacks
// the base type), ", " and the own name (at most 14, and the whole at most
// 30); a type without base its own name, at most 30.  Type 0 takes the
// entry after the record's typeEntry (the first when it is below 8) and
// leaves the name alone, so that callers walk all types.  0 when no entry
// was found (or its record does not lie inside the image), else
// kTypeEntryFound, with kTypeNameSet when a name was written and
// kTypeVariantNamed when it is a variant's.
uint16_t fillControllerTypeRecord(uint16_t typeId, const uint8_t* catalogue, size_t size,
                                  ControllerParameters& record);

// The description block of a controller type inside a catalogue image: the
// width of its widest line, its line count, then each line as a length
// byte and its characters.  A block that does not lie inside the image is
// empty; a line count or a line that runs past the block's end is cut
// there.
struct TypeDescription {
    const uint8_t* block = nullptr;  // the width byte, in the image; null when empty
    size_t size = 0;                 // bytes of the block
    uint8_t width() const;
    // The lines whose length byte lies inside the block, at most the count.
    size_t lineCount() const;
    // Line k (from 0), cut at the block's end; empty past the last.
    std::string_view line(size_t k) const;
};
// The block of the type entry whose code (entry index + 8) is given, in the
// controller-type catalogue image of `size` bytes.
TypeDescription typeDescriptionText(uint16_t entry, const uint8_t* catalogue, size_t size);

// ---------------------------------------------------------------------------
// Block data
// ---------------------------------------------------------------------------

// The header buffer of readBlockData: the 38 bytes behind the file header;
// with kAllBlockData, word 18 receives the used data length.
inline constexpr size_t kBlockDataHeaderBytes = 38;
inline constexpr uint16_t kAllBlockData = 32767;

// Reads the header and the first `count` data bytes (kAllBlockData: all of
// them) of a block file of the project into `data` of `capacity` bytes.
// 0; 310 the file cannot be opened (data holds the block name); 318 the
// file is short, or the data do not fit the capacity (nothing is read into
// data then).
uint16_t readBlockData(uint16_t blockId, uint16_t count, uint8_t* header, uint8_t* data,
                       size_t capacity, const SessionRecord& project);

// Whether a block header (its first 6 bytes at least) is one that DB002 can
// have: the block mark, and a type table of one of DB002's two sizes.  A
// header damaged there does not say where the DB's data lie.
bool isDb002Header(const uint8_t* blockHeader);

// ---------------------------------------------------------------------------
// The configurator
// ---------------------------------------------------------------------------

// Word 0 of the command words is its entry code: 24 the configuration, 25
// from the online session, 103 from the link report, 69 only the fieldbus
// part; it does not write the command words.  0, or the main-menu command
// of an Alt hotkey.
uint16_t konfig(SessionRecord& session, CommandWords& words);

// ---------------------------------------------------------------------------
// What the online session uses
// ---------------------------------------------------------------------------

// The online session's request context while the session runs the
// configurator from its menu (code 25); null at every other time.
extern RequestContext* g_configOnlineRecord;
// The project the configurator works on, and the command word 0 it was
// entered with (kConfigFromOnline from the online menu).
extern SessionRecord* g_configProject;
extern uint16_t g_configRequest;
inline constexpr uint16_t kConfigFromOnline = 25;

// 1 when the block file of the name ("DB002") in the project's directory
// opens for reading, else 0.
int16_t blockFileExists(const SessionRecord& session, const char* name);

// The controller's start-up password: mode 4 from the configurator, 5 for
// the online start (with a safety warning first).  0 when a password of 2
// to 8 characters was taken (entered 1, value its 16-bit value), 1
// otherwise (entered 0, value unchanged): Esc, a password too short or too
// long, no window, or a program that is not fail-safe.  The password
// itself is kept nowhere.
uint16_t startupPasswordDialog(uint16_t& entered, uint16_t& value, uint16_t mode);

// ---------------------------------------------------------------------------
// Wrapped message lines
// ---------------------------------------------------------------------------

// Bits of a wrapped line's second word.
inline constexpr uint16_t kWrapOffsetBits = 0x1FFF;
inline constexpr uint16_t kWrapIndented = 0x2000;      // set by "%M", cleared by "%N"
inline constexpr uint16_t kWrapContinuation = 0x4000;  // a hanging paragraph's later line, or a cut word
// Bit of lengthAndFlags: every line after the first is a hanging line.
inline constexpr uint16_t kWrapHanging = 0x4000;

// Cuts a text into lines of at most the width (widthAndTag bits 0-7)
// columns, two of which an indented or continuation line gives to its
// indent.  A line breaks behind a run of blanks, at the codes "%M" (the
// following lines are indented) and "%N" (they are not), which are left
// out with the blanks behind them; a word longer than the line is cut into
// pieces of width - 1 characters marked kWrapContinuation.  Each line is
// two words: the tag (widthAndTag bits 8-15) << 8 | its length, and the
// offset of its first character | its flags.  lengthAndFlags: bits 0-12
// the text's length, kWrapHanging.  The number of words written into
// `lines`, which has room for 2 words per character of the text (and at
// least 2).
uint16_t wrapTextLines(const char* text, uint16_t* lines, uint16_t widthAndTag, uint16_t lengthAndFlags);

// ---------------------------------------------------------------------------
// Code letters
// ---------------------------------------------------------------------------

// The letters of the configuration codes, in four groups: 0 "-WD", 1 "-SC",
// 2 "0123456", 3 "NRFA".  Group 0: code (g << 4) | i gives letter i of
// group g (g bits 4-6, i bits 0-3, i limited to the group's last letter).
// Groups 1 to 7: code is a letter (upper case taken for one above 0x60)
// and the result its place in group (group & 7); groups 8 and up search
// group (group & 7) too.  0xFF for a letter not in the group, a group that
// does not exist or a code of 0x100 or more.
uint8_t letterForCode(uint16_t group, uint16_t code);
// (group << 8) | the letter's place as letterForCode gives it; 0 for a
// letter not in the group or one of 0x100 or more.
uint16_t codeForLetter(uint16_t group, uint16_t letter);

// ---------------------------------------------------------------------------
// The configuration image
// ---------------------------------------------------------------------------

// The records one configurator session, or one configuration printout,
// works on (the image, the page tables, the catalogue images, a working
// copy of the parameters).
struct ConfigWorkArea;
ConfigWorkArea* newConfigWorkArea();
void deleteConfigWorkArea(ConfigWorkArea* area);
// Loads the module and the controller-type catalogue images into the area
// (codes 8 and 24, sized by catalogueImageSizes).  1 when both were read,
// else 0 (an image that cannot be read stays empty).
uint16_t loadConfigCatalogues(ConfigWorkArea& area);
// Runs the steps of the mode on the area (see ctrlcfg/configimage.cpp);
// the printout uses 0x1140.  The 16-bit result of the steps.
uint16_t prepareConfigData(ConfigWorkArea& area, uint16_t mode);
// The area's signal-group table (ConfigWorkArea::signalGroupTable) as a
// configurator session loads it for the signal groups page, from the
// area's image and selective-shutdown data: its XW channels first, then
// the group of every point, an XW channel's at the channel's own point
// (xwPointOfChannel: output channel c at point c of the slot, input
// channel c at point 8 + c).  The configuration printout takes the groups
// of the XW channels from there.  The page cursors of a session stay as
// they were.
void loadSignalGroupTable(ConfigWorkArea& area);
