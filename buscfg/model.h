// The bus configuration model: one Keyralink bus configuration as a byte
// area of 16-bit little-endian words addressed by 16-bit offsets from its
// start, the device cursor that holds the selected device, the lists that
// the queries of groups and logic devices (LDs) fill, and the operations
// that change the model.  Only the fieldbus configurator and its tests use
// this header.
//
// Layout of the model (offsets in bytes):
//
//   0    header, 23 words (ModelWord)
//   46   fixed tables of a fresh model: group table (32 words, offset of
//        each group's record), LD list (65 words: number of entries + 1,
//        then offsets of LD records, 0 = empty slot), device table (64
//        words by bus address - 32, offset of the device record)
//   368  alarm table of the session (64 words, 0xFFFF until given)
//   dynamicStart
//        text pool index: word 0 next free index (from 2), word 1 its
//        capacity in words, words 2.. offsets of the pooled texts; a pooled
//        text is a reference-count byte, then the text and a NUL, and the
//        index points at the text
//        display index: word 0 count, words 1.. offsets of 36-byte display
//        entries (word 0 address, word 1 kind word)
//        then device, group and LD records, pooled texts, grown copies of
//        the indexes and the controller-data section, in the order made
//   freePointer
//        every allocation appends here; nothing is ever freed
//
// Device record: word 0 address word, 1 kind word, 2 manufacturer, 3 device
// type, 4 version, 5 and 6 text indexes of the name and second text, 7
// offset of the extension from the record start (its first word is its
// length), then device-specific words.  Group record: group number, member
// count n, n member address words, 20 bytes of 0x55.  LD record: LD
// address, count n, n group words (0x1000 = slave access), 20 bytes of
// 0x55.  Controller-data section: 64-word table by bus address - 32 of
// entry offsets counted from the table, then 13-word entries.
//
// The model never writes outside its area and reads 0 outside it.  Every
// allocation checks the room left first: when it is not there, message 900
// is shown and the operation changes nothing.  Every offset read back from
// the model is checked against the used area before it is followed; a bad
// one is reported (message 45 with the record's name) and counts as none.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>

#include "buscfg/buscfg.h"

// ---------------------------------------------------------------------------
// Sizes and fixed places
// ---------------------------------------------------------------------------

inline constexpr uint16_t kModelHeaderWords = 23;
inline constexpr uint16_t kModelHeaderBytes = 2 * kModelHeaderWords;
// Header and fixed tables of a fresh model.
inline constexpr uint16_t kModelFixedBytes = 368;
inline constexpr uint16_t kAlarmTableWords = 64;
inline constexpr uint16_t kDeviceTableEntries = 64;
inline constexpr uint16_t kGroupTableEntries = 32;
inline constexpr uint16_t kLdListWords = 65;
inline constexpr uint16_t kLdListEntries = kLdListWords - 1;
inline constexpr uint16_t kFirstBusAddress = 32;
inline constexpr uint16_t kLastBusAddress = 95;
// The group word of a device in no group.
inline constexpr uint16_t kNoGroup = 32;
// A group word of this number stands for no group and is passed over.
inline constexpr uint16_t kUnusedGroupNumber = 63;
// The group number of a group word (a group record's word 0, or a word of
// an LD record, whose 0x1000 marks slave access): bits 0-5.
inline constexpr uint16_t groupNumberOf(uint16_t groupWord) { return groupWord & 0x3F; }
// Text pool index of a fresh model: 100 words, of which indexes 2 to 94 can
// be given.
inline constexpr uint16_t kFreshTextIndexWords = 100;
inline constexpr uint16_t kFreshTextIndexCapacity = 95;
inline constexpr uint16_t kFirstTextIndex = 2;
// Display index of a fresh model: the count and 63 entries.
inline constexpr uint16_t kFreshDisplayIndexWords = 64;
inline constexpr uint16_t kDisplayEntryBytes = 36;
// Reserve behind every group and LD record.
inline constexpr uint16_t kListRecordReserveBytes = 20;
inline constexpr uint8_t kListRecordReserveByte = 0x55;
inline constexpr uint16_t kControllerTableBytes = 128;
inline constexpr uint16_t kControllerEntryBytes = 26;
// The header pseudo-device's record lies this far behind the free pointer
// and its DIO part as far again; the DIO part gets as many bytes.
inline constexpr uint16_t kHeaderScratchGap = 256;

// Words of the model header.
enum class ModelWord : uint16_t {
    DeviceTableOffset = 0,
    GroupTableOffset = 1,
    LdListOffset = 2,
    DisplayIndexOffset = 3,
    TextIndexOffset = 4,
    ControllerDataOffset = 5,   // 0 = none yet
    BusParameterTableOffset = 6,  // the alarm table
    ManagementDevice = 7,
    ProjectLd = 8,
    BusParameter3 = 9,
    AlteredFlags = 10,
    BusParameter5 = 11,
    BusParameter11 = 17,
    DeviceCount = 18,
    DynamicStart = 19,
    FreePointer = 20,
    TextAreaOffset = 21,
    TextAreaUsed = 22,
};

// Device record words.
inline constexpr uint16_t kRecordAddressWord = 0;
inline constexpr uint16_t kRecordKindWord = 1;
inline constexpr uint16_t kRecordManufacturerWord = 2;
inline constexpr uint16_t kRecordTypeWord = 3;
inline constexpr uint16_t kRecordVersionWord = 4;
inline constexpr uint16_t kRecordNameWord = 5;
inline constexpr uint16_t kRecordExtensionWord = 7;

// Address word bits.
inline constexpr uint16_t kAddressBits = 0x7F;
inline constexpr uint16_t kFirstSide = 0x100;
inline constexpr uint16_t kSecondSide = 0x200;
inline constexpr uint16_t kSideBits = 0xF00;
inline constexpr uint16_t kMemberWithIo = 0x1000;  // group member that is a logic device with I/O
inline constexpr uint16_t kGroupSelect = 0x2000;   // the value is a group number
inline constexpr uint16_t kAllSides = 0x4000;
// Group word of an LD record: the LD is a slave of the group.
inline constexpr uint16_t kSlaveAccess = 0x1000;

// Kind word capability bits.
inline constexpr uint16_t kMayBeProjectLd = 0x400;
inline constexpr uint16_t kMayBeManagement = 0x800;

// Names of the records in the consistency message.
namespace busrecord {
inline constexpr const char* kNoDeviceRecord = "ADV_ADR";
inline constexpr const char* kBadKind = "ADV_KENN";
inline constexpr const char* kBadOwnAddress = "ADV_DEV_NR";
inline constexpr const char* kCursorNoHeader = "ADEV_AHDR";
inline constexpr const char* kCursorNoMd = "ADEV_MD";
inline constexpr const char* kCursorNoDio = "ADEV_DIO";
inline constexpr const char* kPoolDamaged = "B0_TEXT_1";
inline constexpr const char* kBadTextIndex = "B0_TEXT_2";
inline constexpr const char* kRecordMoved = "ADV_ADR_WRTELM";
inline constexpr const char* kBadDisplayEntry = "AZ_I";
// Offsets the model keeps of its own tables, groups, LDs and controller
// data, found outside the used area.
inline constexpr const char* kBadTable = "AMOD_TAB";
inline constexpr const char* kBadGroupRecord = "AGRP_ADR";
inline constexpr const char* kBadLdRecord = "ALD_ADR";
inline constexpr const char* kBadControllerEntry = "ACTL_ADR";
}  // namespace busrecord

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------

// A bus model over a byte area that its owner keeps (the session's work
// buffer, or a test's).  At most 65535 bytes of the area are used.
class BusConfigModel {
public:
    explicit BusConfigModel(std::span<uint8_t> area);

    std::span<uint8_t> bytes() const { return area_; }
    uint32_t capacity() const { return static_cast<uint32_t>(area_.size()); }

    // Words and bytes at an offset; 0 outside the area, and writes outside
    // it change nothing (false).
    uint16_t word(uint32_t offset) const;
    bool setWord(uint32_t offset, uint16_t value);
    uint8_t byte(uint32_t offset) const;
    bool setByte(uint32_t offset, uint8_t value);
    uint16_t header(ModelWord w) const { return word(2u * static_cast<uint16_t>(w)); }
    void setHeader(ModelWord w, uint16_t value) { setWord(2u * static_cast<uint16_t>(w), value); }
    // The bytes from an offset, cut at the end of the area.
    std::span<uint8_t> span(uint32_t offset, uint32_t length) const;

    uint16_t freePointer() const { return header(ModelWord::FreePointer); }
    // True when the bytes lie in the used area: behind the header and
    // before the free pointer.
    bool inUse(uint32_t offset, uint32_t length) const;
    // True when that many bytes fit behind the free pointer.
    bool hasRoom(uint32_t bytes) const;
    // Takes bytes at the free pointer, cleared, and remembers their size;
    // 0 (and nothing changed) when they do not fit.  Callers check the room
    // of a whole operation first and show message 900 themselves.
    uint16_t allocate(uint16_t bytes);

    // The size of an area taken at an offset (device records, indexes), kept
    // beside the byte area; 0 when not known (an area placed by a reader).
    void noteAllocation(uint16_t offset, uint16_t bytes) { allocations_[offset] = bytes; }
    uint16_t allocationAt(uint16_t offset) const;
    void forgetAllocations() { allocations_.clear(); }

private:
    std::span<uint8_t> area_;
    std::map<uint16_t, uint16_t> allocations_;
};

// Message 45 (kind 5) naming a record that failed; the answer is ignored.
void reportInconsistency(const char* recordName);
// Message 900: the model has no room for what an operation needs.
void reportNoRoom();

// Lays out the session's part of the model (the 368 bytes of header and
// fixed tables, the alarm table filled with 0xFF behind them, the start of
// the dynamic area behind that) and a fresh model.  False (message 900)
// when the area is too small.
bool initBusModel(BusConfigModel& model);
// A fresh model over the dynamic area that the session laid out: the header
// cleared except the alarm table's offset and the dynamic area's start, the
// fixed tables behind the header, then the text pool index and the display
// index.  False (message 900) when the area is too small.
bool buildFreshModel(BusConfigModel& model);

// ---------------------------------------------------------------------------
// Checked access to the tables (offsets followed only inside the used area)
// ---------------------------------------------------------------------------

inline bool isBusAddress(uint16_t address) {
    return address >= kFirstBusAddress && address <= kLastBusAddress;
}

// Offset of a device record by bus address; 0 for none.
uint16_t deviceTableEntry(uint16_t address, const BusConfigModel& model);
void setDeviceTableEntry(uint16_t address, uint16_t offset, BusConfigModel& model);
// Offset of a group's record (number 0..31) whose members lie in the used
// area; 0 for none.
uint16_t groupRecordAt(uint16_t group, const BusConfigModel& model);
void setGroupTableEntry(uint16_t group, uint16_t offset, BusConfigModel& model);
// Number of entries of the LD list (0..64) and the offset of the LD record in
// slot 1..entries; 0 for an empty slot.
uint16_t ldListEntries(const BusConfigModel& model);
uint16_t ldRecordAt(uint16_t slot, const BusConfigModel& model);
// Number of display entries and the offset of the entry i (1..count).
uint16_t displayCount(const BusConfigModel& model);
uint16_t displayEntryAt(uint16_t index, const BusConfigModel& model);

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

// A word list in room the caller gives: word 0 the words used, the two
// header words included; word 1 the key it was built for; then the entries.
// It carries its capacity and never writes past it.
class BusList {
public:
    explicit BusList(std::span<uint8_t> room) : room_(room) {}

    uint16_t capacity() const { return static_cast<uint16_t>(room_.size() / 2); }
    uint16_t word(uint16_t index) const;
    void setWord(uint16_t index, uint16_t value);
    // Words used as word 0 says, at most the capacity.
    uint16_t used() const;
    uint16_t key() const { return word(1); }
    uint16_t entries() const { return used() > 2 ? static_cast<uint16_t>(used() - 2) : 0; }
    uint16_t entry(uint16_t index) const { return word(static_cast<uint16_t>(index + 2)); }
    // An empty list for a key.
    void start(uint16_t key);
    // Appends a word; false (and nothing written) when the list is full.
    bool append(uint16_t value);
    std::span<uint8_t> bytes() const { return room_; }

private:
    std::span<uint8_t> room_;
};

// ---------------------------------------------------------------------------
// The device cursor
// ---------------------------------------------------------------------------

// Bytes of the cursor's text and list buffer.
inline constexpr uint16_t kCursorTextBufferBytes = 1000;
inline constexpr uint16_t kCursorScratchWords = 25;
// Words of the scratch area: per test source j (0..9) the points whose input
// it tests in word j, then these.
inline constexpr uint16_t kScratchOutputMask = 16;
inline constexpr uint16_t kScratchInputMask = 17;
inline constexpr uint16_t kScratchTestSources = 18;
inline constexpr uint16_t kScratchTestedOutputs = 19;
inline constexpr uint16_t kScratchUntestedOutputs = 20;
inline constexpr uint16_t kScratchFirstPoles = 21;
inline constexpr uint16_t kScratchSecondPoles = 22;
inline constexpr uint16_t kScratchOutputFunction0 = 23;
inline constexpr uint16_t kScratchUntestedInputs = 24;

// Cursor flags.
inline constexpr uint16_t kCursorIoDevice = 0x01;
inline constexpr uint16_t kCursorLdWithIo = 0x02;
inline constexpr uint16_t kCursorGroupList = 0x04;
inline constexpr uint16_t kCursorChannelB = 0x10;

// The selected device and its scratch state; one per session.
struct DeviceCursor {
    uint16_t address = 0;          // address word of the selected device
    uint16_t kind = 0;             // kind word of its record
    uint16_t deviceClassCode = 0;  // class and sub value
    uint16_t group = 0;            // kNoGroup when none
    uint16_t groupMasterLd = 0;    // the group's master LD, 0 none
    uint16_t channel = 0;          // 0 = A, 1 = B
    uint16_t spare = 0;
    uint16_t manufacturer = 0;
    uint16_t deviceType = 0;
    uint16_t deviceVersion = 0;
    uint16_t devicePage = 0;
    uint16_t fieldAction = 0;
    uint16_t formLineCount = 0;
    std::span<const uint8_t> sourceRecord;  // the form in use; words 9-11 seed the header pseudo-device
    uint16_t textLength = 0;
    uint16_t formNumber = 0;
    uint16_t cursorFlags = 0;
    void* formPointer = nullptr;
    BusSession* session = nullptr;
    std::span<uint8_t> textBuffer;  // kCursorTextBufferBytes, text or a BusList
    uint16_t wrapWidth = 0;
    uint16_t firstWrapWidth = 0;
    uint16_t lineCount = 0;
    uint16_t pendingToken = 0;     // non-zero: write the device back before another is selected
    std::span<uint8_t> record;     // the device record in the model, empty for none
    std::span<uint8_t> dioPart;    // the record from its DIO part on
    std::array<uint16_t, kCursorScratchWords> scratch{};
};

// Requests of the device-specific configuration that the cursor makes.
inline constexpr uint16_t kDeviceLoadRequest = 0x302;   // load the device's values into the cursor
inline constexpr uint16_t kDeviceStoreRequest = 0x402;  // write the cursor's values back

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

// Flags of the accessors.
inline constexpr uint16_t kReportMissing = 1;
inline constexpr uint16_t kCheckRecord = 2;

// The device record of an address (bits 0-6), empty for none; with
// kReportMissing a missing record is reported, with kCheckRecord its own
// address and kind word are checked (and reported when wrong).
std::span<uint8_t> deviceRecord(uint16_t flags, uint16_t addressWord, const BusConfigModel& model);
// Word (index in bits 8-12) of the record of the address in bits 0-6; 0 for
// no record.
uint16_t deviceWord(uint16_t selector, const BusConfigModel& model);
// Class and sub value of the record at the address, its instance bits
// (0x200, 0x400, 0x800) taken as the role; 0 for no record.
uint16_t deviceClassAt(uint16_t addressWord, const BusConfigModel& model);
// Class code (bits 0-3) and sub value (from bit 4) of a kind word, its role
// in bits 12-13 (0x1000 role 1, 0x2000 role 2, 0x3000 role 3).
uint16_t deviceClass(uint16_t kindWord);
// Role bits of the device at the address by the request bits: 0x80 the sub
// value and 0x80, 0x1000 bit 1 (may be a group member), 0x2000 bit 2 (may
// be Project LD), 0x4000 bit 4 (may be management device).
uint16_t deviceRoleBits(uint16_t request, uint16_t address, const BusConfigModel& model);
// Number of bus addresses whose role bits (request 0x7080) have a bit of
// the mask.
uint16_t countDevicesWithRole(uint16_t mask, const BusConfigModel& model);
// By the selector's mode (bits 13-15): 0x4000 the device record of the
// address in bits 0-6; 0x2000 its name; 0x6000 the text in the slot of the
// field code in bits 8-12; 0 the pooled text of index bits 0-11.  A text
// comes with its NUL; empty for none.
std::span<uint8_t> deviceText(uint16_t selector, const BusConfigModel& model);
// The pooled text of an index with its NUL; empty for none.  With
// kReportMissing a damaged pool or an index not yet given is reported.
std::span<uint8_t> poolText(uint16_t flags, uint16_t index, const BusConfigModel& model);
uint16_t textSlotForField(uint16_t fieldCode);
uint16_t dioPartOffset(uint16_t deviceClass);
uint16_t compactRecordHeader(uint16_t kindWord);
uint16_t recordSizeFromHeader(uint16_t header);
uint16_t deviceRecordSize(uint16_t kindWord);
constexpr uint16_t deviceRecordReserve() { return 120; }

// The cursor's record, or its DIO part; with kReportMissing a missing one
// is reported under the accessor's name.
std::span<uint8_t> cursorMdRecord(uint16_t flags, const DeviceCursor& cursor);
std::span<uint8_t> cursorHeaderRecord(uint16_t flags, const DeviceCursor& cursor);
std::span<uint8_t> cursorDioPart(uint16_t flags, const DeviceCursor& cursor);

// Makes a device (address word), a group (0x2000 | group number) or the
// header pseudo-device (0) the cursor's device under a token; the device
// selected before is written back first when its token differs.
uint16_t selectDevice(uint16_t token, uint16_t addressWord, DeviceCursor& cursor, BusConfigModel& model);
// Writes the cursor's device back when it was selected under another token.
uint16_t flushCursorDevice(uint16_t token, DeviceCursor& cursor, BusConfigModel& model);

// The LDs that are master of a group: those of the model's LD list other
// than the LD of the current list, then that LD when the current list
// holds the group as master.  Word 1 of the output is the group.
uint16_t listGroupMasters(uint16_t group, const BusList& current, BusList& out,
                          const BusConfigModel& model);

// ---------------------------------------------------------------------------
// Group and LD list queries
// ---------------------------------------------------------------------------

// 0x104 (0x1104 with slave access) when the LD accesses the group, 0x100
// when the LD has a record without it, 0 when it has none.  LD address 96
// drops the group words of groups without a record from every LD.
uint16_t ldGroupAccess(uint16_t group, uint16_t ldAddress, BusConfigModel& model);
// Group word of the first group that holds the device side (0x100 first,
// 0x200 second), kNoGroup when none, 63 for a member whose device is gone;
// side 0x300 with a device that is gone removes it from every group.
uint16_t groupOfDevice(uint16_t addressWord, BusConfigModel& model);
// Builds a list by mode bits 8-10 (0x000 group/LD pairs, 0x100 devices,
// 0x200 masters of a group, 0x300 slaves, 0x400 group words of an LD, 0x500
// LD-capable devices, 0x600 groups used by LDs, 0x700 groups or members);
// bits 4-6 sort, bit 11 modifies modes 0x100 and 0x300.  Returns 0.
uint16_t buildBusList(uint16_t mode, uint16_t key, BusConfigModel& model, BusList& list);
// Pairs (group | 0x500, address | side) for every device side in display
// order; returns the side mode used.
uint16_t buildDeviceSideList(uint16_t selector, BusList& list, BusConfigModel& model);

// ---------------------------------------------------------------------------
// Edit operations
// ---------------------------------------------------------------------------

// Mode 0: enters a new device record (its text area behind it in the source,
// or the separate one) and returns the bytes they take in the source, 0 when
// the model has no room.  Mode 1: pools the texts of a record that a reader
// placed already (the source is its image record behind the compact header
// word given).
uint16_t insertDeviceRecord(uint16_t mode, uint16_t positionOrHeader, std::span<const uint8_t> source,
                            std::span<const uint8_t> separateTextArea, BusConfigModel& model);
uint16_t deleteDevice(uint16_t addressWord, BusConfigModel& model);
uint16_t removeDeviceFromGroups(uint16_t addressWord, BusConfigModel& model);
uint16_t removeGroup(uint16_t group, BusConfigModel& model);
uint16_t removeLdEntry(uint16_t ldAddress, BusConfigModel& model);
uint16_t storeGroup(const BusList& group, BusConfigModel& model);
uint16_t storeLdRecord(const BusList& ld, BusConfigModel& model);
uint16_t assignGroupToSingleLd(uint16_t group, BusList& scratch, BusSession& session);
uint16_t mergeDeviceIoBits(BusSession& session);

// The usage table in the catalogue's add-device area: two words per bus
// address, the second for the device's second side.
uint16_t usageWord(const BusSession& session, uint16_t address, bool secondSide);
inline constexpr uint16_t kUsageTableWords = 180;

// ---------------------------------------------------------------------------
// The device handlers and the usage table, built in files of their own
// ---------------------------------------------------------------------------

// The device-specific configuration: the operation in bits 0-7 of the
// request, options above.
uint16_t udevice_xxxx(uint16_t request, DeviceCursor& cursor);
// Rebuilds the usage table from the model.
void buildUsageTable(BusSession& session);
