// Inside the linker: the state of one link run, its work area, the link
// report, the link and block lists, and the configuration and operand
// checks that run during a link.  The linker's own parts and their tests
// include it; other folders use link/link.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"
#include "link/checks.h"
#include "link/link.h"

// ---------------------------------------------------------------------------
// Limits and codes
// ---------------------------------------------------------------------------

// The block list: word 0 the count, then at most this many identities.
inline constexpr int kBlockListCapacity = 1280;
// The link list: {identity, flag} entries, the end mark (identity 0)
// included.
inline constexpr int kLinkListEntries = 1281;
inline constexpr size_t kLinkListBytes = 4 * kLinkListEntries;
// The output usage map: untested fieldbus outputs, then the fieldbus
// outputs used as bits, bytes and words (one bit per operand - 1024).
inline constexpr size_t kUsageMapBytes = 1024;
inline constexpr size_t kUsageSectionBytes = 256;
// The bus part without a readable saved bus configuration.
inline constexpr size_t kBusPartWithoutConfig = 10;
// The controller-type record of code 22 and, behind kTypeRecordSpan, the
// module-limit image of codes 2 and 3.
inline constexpr size_t kTypeBufferBytes = 1018;

// The link report: records of 52 bytes, at most 305; the report window
// shows kReportPage of them.
inline constexpr int kReportRecordLimit = 305;
inline constexpr size_t kReportRecordBytes = 52;
inline constexpr size_t kReportTextBytes = 46;
inline constexpr int kReportLineLength = 44;
inline constexpr size_t kReportAreaBytes = kReportRecordLimit * kReportRecordBytes;  // 15860
inline constexpr size_t kReportAreaCheckMode = 8;
inline constexpr int16_t kReportColumn = 27;
inline constexpr int16_t kReportRow = 2;
inline constexpr int16_t kReportWidth = 46;
inline constexpr int16_t kReportHeight = 20;
inline constexpr int kReportPage = kReportHeight - 2;
// The message of a report line, and the flag that runs the list after it.
inline constexpr uint16_t kReportErrorFlag = 0x4000;
inline constexpr uint16_t kReportMessageMask = 0x3FFF;

// The command words the linker reads and writes.
namespace linkcmd {
inline constexpr uint16_t kCheckMode = 7;
inline constexpr uint16_t kLoadBlock = 10;
inline constexpr uint16_t kEdit = 35;
inline constexpr uint16_t kViewReport = 41;
inline constexpr uint16_t kLink = 100;
inline constexpr uint16_t kBackToReport = 102;
inline constexpr uint16_t kConfigure = 103;
inline constexpr uint16_t kLinkFromOnline = 105;
inline constexpr uint16_t kOnlineAfterLink = 111;
}  // namespace linkcmd

// Position codes of report lines beyond statement indices.
inline constexpr uint16_t kPositionSlot = 16384;       // + slot (or 16382 + E of DB002)
inline constexpr uint16_t kPositionListEntry = 28672;  // + entry of an interrupt or shutdown list

// ---------------------------------------------------------------------------
// One link run
// ---------------------------------------------------------------------------

struct LinkReportRecord {
    char text[kReportTextBytes] = {};  // zero-terminated, at most 44 characters
    uint16_t block = 0;                // identity, 0 none
    uint16_t position = 0;             // statement index or position code
    uint16_t message = 0;              // without the flag bits
};

struct LinkRun {
    EditorTables* tables = nullptr;
    BlockContext* context = nullptr;
    SessionRecord* session = nullptr;
    CommandWords* words = nullptr;
    uint16_t command = 0;     // word 0 once the command words are settled
    bool checkMode = false;   // command 7
    bool freshLink = false;   // the report is saved when it is left
    bool fromOnline = false;  // a modified block is saved without asking
    // The user chose to link without the editor's changes: they are given
    // up when the run first takes the editor's block or name, and kept
    // (the block still changed) by a run that stops before that.
    bool changesGivenUp = false;

    // The work area: one zero-filled allocation of the report records, the
    // bus part, the usage map and the link list, in this order.
    uint8_t* workArea = nullptr;
    size_t recordBytes = 0;
    uint8_t* busPart = nullptr;
    size_t busBytes = 0;
    uint8_t* usageMap = nullptr;
    uint16_t* linkList = nullptr;  // 2 x kLinkListEntries words

    // The report and its list state; the record under the cursor is
    // top + cursor - 1.
    uint16_t count = 0;
    uint16_t top = 0;
    uint16_t cursor = 1;
    int16_t window = -1;
    int16_t foot = -1;

    // The project's blocks, sorted: word 0 the count.
    uint16_t blockList[kBlockListCapacity + 1] = {};
    // Interface numbers 1-200: {calling block, called block}.
    uint16_t interfaces[200][2] = {};
    // The module interrupt list: word 0 the count of the words behind it.
    uint16_t moduleInterrupts[kModuleInterruptWords] = {};
    LinkAreaTables areas;
    // Warning 636 (an interrupt kind not used) is given once per link.
    bool interruptKindWarned = false;
    // The shutdown bytes of the selective-shutdown DB (OB200 + i).
    uint8_t shutdownBytes[32] = {};

    // The configuration: DB002's length L in bytes, the selective-shutdown
    // DB (identity, 0 none), whether the fieldbus takes part.
    uint16_t configLength = 0;
    uint16_t shutdownDb = 0;
    bool fieldbus = false;
    uint16_t busTestWord = 0;
    // Code 22's record and the image of code 2 or 3.
    alignas(8) uint8_t typeBuffer[kTypeBufferBytes] = {};
    // The two function-number lists of the type record (fields 2 and 3),
    // [start, end) in the record; empty when the record's flags lack them.
    uint16_t functionLists[2][2] = {};
    bool indirectWarned = false;
    // Message 606 is shown once, when the report first runs full.
    bool reportFullShown = false;
    uint8_t fieldbusFlags = 0;
};

// The run in progress, or nullptr.
extern LinkRun* g_linkRun;

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

// Fills the block list with the project's block files "?B???.BIN": 1, or
// 0 when the project directory gives no path.
uint16_t collectLinkBlockList(const SessionRecord& session, uint16_t* list);
// 1 when the identity is in the sorted block list.
uint16_t isInBlockList(uint16_t identity, const uint16_t* list);
// 1 when the identity is in the link list.
uint16_t isInLinkList(uint16_t identity, const uint16_t* linkList);
// Appends {identity, flag} unless it is there: 1 appended or there, 0 when
// the list is full.
uint16_t appendToLinkList(uint16_t identity, uint16_t flag, uint16_t* linkList);
// 1 for DB000, DB001, DB003, DB004, DB005, DB009 and identities with any of
// the bits 0x0700: never linked because a statement opens them.
uint16_t isNotLinkedDb(uint16_t identity);
// readBlockImage reading the block file into `fileBytes`, a buffer that
// the caller may keep for the next block: after a read that succeeded its
// bytes from kFileHeaderSize on are the block image as the file holds it,
// 4 x word 9 bytes (of a data block its header, format bytes and data).
uint16_t readBlockImageInto(BlockContext& context, const SessionRecord& session, const char* blockName,
                            char* errorText, std::vector<uint8_t>& fileBytes);
// checkBlockHeader with the block's check word worked out already.
uint16_t checkBlockHeaderWith(const BlockContext& context, const char* blockName, uint16_t checkWord);
// The check word of a fail-safe block (checkwords' computeBlockCheckWord)
// and the program CRC continued over it, in one pass over the block image
// as its file holds it (`bytes`, 4 x word 9 of them, a header of 9 units):
// both run over the header's words high byte first (the check word leaves
// out word 5, itself) and then over the same bytes, every word high byte
// first for a program block, as stored for a data block.
struct BlockCrcs {
    uint16_t checkWord = 0;
    uint16_t program = 0;
};
BlockCrcs failSafeBlockCrcs(uint16_t programCrc, const uint8_t* bytes, size_t count, bool dataBlock);
// The program CRC continued over the bytes of a block image as stored:
// of a data block only the header words taken high byte first, of any
// other block every word.
uint16_t programCrcOfImage(uint16_t crc, const uint8_t* image, size_t bytes, size_t headerBytes,
                           bool dataBlock);

// The run takes the editor's block or its name: changes the user gave up
// at the link's save question are dropped now.
void takeEditorBlock(LinkRun& run);

// ---------------------------------------------------------------------------
// Messages and the report
// ---------------------------------------------------------------------------

// A message of the link run (kind and number as showMessage takes them);
// in check mode the number goes into command word 4, resp. 3 for one about
// a block, and nothing is shown.
void reportLinkError(uint16_t kind, uint16_t message);
void reportLinkBlockError(uint16_t kind, uint16_t message, const char* text);
// Adds the lines of a message to the report (nothing for number 0) and
// shows them; with kReportErrorFlag it then runs the list until it is
// left and gives its result, else 0.  In check mode the number goes into
// command word 6 and the result is 0.
uint16_t linkReportList(uint16_t message, uint16_t block, uint16_t position, const char* text);
// The report window and its soft keys: 1 opened, 0 after message 902.
uint16_t openLinkReportWindow();
void closeLinkReportWindows();
// "View link report" and the way back to it: BINDER.PRO read, shown from
// its line (command 102: the cursor row of command word 5), the list run;
// its result, or 0 after message 97.
uint16_t showSavedLinkReport();
// After a link: one message 650 naming the project's blocks that the link
// list lacks (it sorts the link list).
void reportUnlinkedBlocks(uint16_t* linkList, const uint16_t* blockList);
// The printout: phase 0 starts it (1 when printing can go on), 1 prints,
// 2 ends it.
uint16_t writeLinkReport(uint16_t phase);

// The message text lines of a report line: the text with its layout codes
// ("%" and the character behind) dropped, the first "~" replaced by the
// argument ("aaaa" without one) and the second by the block name ("bbbb"
// without one), cut into lines of at most 44 characters at the last blank
// (a longer word at 44), each further line beginning with two blanks.
std::vector<std::string> reportTextLines(const std::string& text, const char* argument,
                                         const char* blockName);
// The lines of message 650 around the names: the names wrapped at
// `nameWidth`, the text behind "~" at 44.
std::vector<std::string> unlinkedBlockLines(const std::string& text,
                                            const std::vector<std::string>& names, int nameWidth);
// The help of a report line's message: 6300 + n for the messages that have
// one (612, 613, 617-649, 655-682), else 0; numbers outside 600-699 count
// as 600.
uint16_t linkReportHelpNumber(uint16_t message);
// The records in the work area.
LinkReportRecord linkReportRecord(int index);
void putLinkReportRecord(int index, const LinkReportRecord& record);

// ---------------------------------------------------------------------------
// The configuration and operand checks of a link: link/checks.h
// ---------------------------------------------------------------------------
