// Linker, comparison and rewiring: the project linker with the linked
// program file and the link report, the checks of a linked program against
// the project and the controller, the comparison of projects, blocks and
// programs, and the rewiring of operands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/records.h"

// ---------------------------------------------------------------------------
// The last link, as the project settings file keeps it
// ---------------------------------------------------------------------------

// The date word and the time word of the last link (a block time stamp).
extern uint16_t g_linkStamp[2];
// The program CRC of the last link in its first two bytes as the link
// header holds them: the high byte first.  The last two bytes are 0.
extern uint8_t g_linkCrc[4];

// ---------------------------------------------------------------------------
// The linked program file
// ---------------------------------------------------------------------------
//
// "<project name>.SPS" in the project directory (check mode: ".~" files
// beside "<project name>._SS", never kept).  Words little-endian unless
// said:
//
//   offset  size  content
//      0     32   program file header (writeFileHeader, stamp blank)
//     32     32   LinkHeader, below
//     64    ...   the block images in link order, each as its block file
//                 holds it: a program block's header, parameters and
//                 statements; a data block's header, format bytes and data
//
// LinkHeader (bytes 0-15 blanks, 16-31 zero unless set):
//
//   bytes  field
//    0-7   the project directory's last component, at most 8 characters
//          in capitals, blank-padded (a blank stays a blank)
//    8-9   link date: (year << 5) | month
//   10-11  link time: (day << 11) | (hour << 6) | minute
//    12    "Link project": the catalogue index check (checkTextIndexStamps)
//    13    fieldbus flags: 0x01 fieldbus DB read, 0x02 its successor (data
//          word 238) linked, 0x08 a DB of its chain (data word 3) followed
//   14-15  controllerType
//   16-17  configFormat (word 10, the stored record's last word)
//   18-19  optionBits
//    20    shutdownDb
//    21    busDb
//   22-25  0
//   26-27  the bus configuration's test bits (summary word 2), high byte first
//   28-29  0
//   30-31  the program CRC, high byte first
//
// The program CRC (polynomial 0x8005, start 0xFFFF, most significant bit
// first, no reflection, no final xor) runs over the blocks in link order
// as the controller holds them: a program block's every word high byte
// first; a data block's header words high byte first, then its format
// bytes and data as stored.
inline constexpr int kLinkHeaderBytes = 32;
inline constexpr int kLinkStampOffset = 8;
inline constexpr int kLinkCrcOffset = 30;
struct LinkHeader {
    uint8_t bytes[kLinkHeaderBytes] = {};
};
// The head of the file: the program file header and the LinkHeader.
inline constexpr int kLinkFileHeadBytes = 64;
struct LinkFileHead {
    uint8_t bytes[kLinkFileHeadBytes] = {};
};
// The date word (0) or the time word (1) of the link's time stamp, low
// byte first; the program CRC, high byte first.  Of the head, the
// LinkHeader's bytes (file bytes 40-43 and 62-63).
uint16_t linkHeaderStampWord(const LinkHeader& header, int word);
uint16_t linkHeaderCrc(const LinkHeader& header);
uint16_t linkHeaderStampWord(const LinkFileHead& head, int word);
uint16_t linkHeaderCrc(const LinkFileHead& head);

// The link report file in the project directory.
inline constexpr const char* kLinkReportFileName = "BINDER.PRO";

// ---------------------------------------------------------------------------
// Entry functions
// ---------------------------------------------------------------------------

// The project linker of a fail-safe program.  Word 0 of the command words
// tells "Link project" (100), "View link report" (41), the queued 102 (back
// to the report) and 105 (a link the online session asked for) and the
// check mode 7 apart; the words it reads and writes are in link/linker.cpp.
// 2 when a block picked in the link report is loaded (the editor is to open
// on it), 3 when the report was left with a command queued, the main-menu
// command of an Alt hotkey, otherwise 0 (cancelled or failed) or 1
// (linked, or a current program not linked again).
uint16_t linkProject(EditorTables& tables, BlockContext& context, SessionRecord& session,
                     CommandWords& words);
// The comparisons: mode 0 the current project with a second one, 1 the
// block in the editor with its file, 2 the controller's blocks with the
// project (standard program), 3 the linked program file with the project's
// blocks, 4 the controller's linked program with the project's (fail-safe
// program), 5 the printout of a project comparison.  The low 16 bits: the
// main-menu command of an Alt hotkey pressed inside, 1 after a comparison,
// 0 when the run ended before anything was compared or was stopped.
uint32_t compareBlocks(uint16_t mode, BlockContext& context, uint16_t unused,
                       RequestContext& handle);
// The index of the last "/" of a path, -1 when it has none: text + index +
// 1 is the path's last component.
int16_t findLastBackslash(const char* text);
struct ComparisonRecord;
// The two blocks of a single comparison side by side: the list's hotkey
// command, 0 when left, 1 for another pass.
uint16_t showComparisonDetails(ComparisonRecord& record);
// The comparison report by code bits (1 open the job, 2 the page, 4 the
// body, 8 end the page and job, 16 close the output): 1 written, 0 refused,
// or the main-menu command of a hotkey.
uint16_t writeCompareReport(uint16_t codes, ComparisonRecord& record);
// The rewiring of operands over the project's blocks: 0, or the main-menu
// command of an Alt hotkey.
uint16_t rewireOperands(EditorTables& tables, BlockContext& context, SessionRecord& session);
// Checks the linked program file against the 512-byte project settings
// record (the stamp at its bytes 257-260, the CRC at 261-262): 4 the file
// cannot be read, 1 the time stamp differs, 2 the CRC differs, 0 both
// agree.  The link header (bytes 32-63 of the file) goes to `output` (32
// bytes) when one is given.
int16_t checkLinkedProgramFile(SessionRecord& session, const uint8_t* settings, uint8_t* output);

// ---------------------------------------------------------------------------
// The linked program with the controller
// ---------------------------------------------------------------------------

// The reader of the linked program file: its own position and window, and
// the buffers of its caller, given in one zeroed work area of
// kLinkedProgramAreaBytes, in this order: the window (512 bytes; after the
// headers are read its first 64 bytes are the file header and the link
// header, and the controller operations keep the controller's link header
// at its byte 68), the block index (1280 offsets in 4-byte units, OB, PB,
// FB, SB, DB by number), the block image (3108), the path (130), the file
// name (64) and the block name (64).
inline constexpr int kReaderWindowBytes = 512;
inline constexpr int kReaderIndexEntries = 1280;
inline constexpr int kReaderImageBytes = 3108;
inline constexpr int kReaderPathBytes = 130;
inline constexpr int kReaderNameBytes = 64;
inline constexpr int kLinkedProgramAreaBytes = kReaderWindowBytes + 4 * kReaderIndexEntries +
                                               kReaderImageBytes + kReaderPathBytes +
                                               2 * kReaderNameBytes;
// Where the controller operations keep the controller's link header in the
// window.
inline constexpr int kControllerLinkHeaderOffset = 68;
struct LinkedProgramReader {
    uint16_t mode = 0;           // the mode of the last call
    uint16_t position = 0;       // word index of the current block's header in the window
    uint16_t windowStart = 0;    // first valid word of the window
    uint16_t windowEnd = 0;      // valid words in the window; kWindowStale: read it again
    uint16_t block = 0;          // identity of the current block
    uint32_t windowEndOffset = 0;  // file offset of the word behind the window, 4-byte units
    uint32_t windowOffset = 0;     // file offset of the window's first word, 4-byte units
    char* path = nullptr;          // kReaderPathBytes
    char* fileName = nullptr;      // kReaderNameBytes: the name without its directory
    char* blockName = nullptr;     // kReaderNameBytes: "OB001"
    uint8_t* window = nullptr;     // kReaderWindowBytes
    uint8_t* blockImage = nullptr;   // kReaderImageBytes
    uint32_t* blockIndex = nullptr;  // kReaderIndexEntries offsets, 0 absent
    // The comparison that relinks the project (mode 52 of
    // checkControllerProgram) links in these, the caller's.
    BlockContext* linkContext = nullptr;
    EditorTables* linkTables = nullptr;
};
inline constexpr uint16_t kWindowStale = 0xFFFF;
// Where each type's blocks begin in the block index, by number.
inline constexpr int kIndexOb = 0;
inline constexpr int kIndexPb = 256;
inline constexpr int kIndexFb = 512;
inline constexpr int kIndexSb = 768;
inline constexpr int kIndexDb = 1024;

// The buffers that reading the headers alone (mode 1) needs, with a reader
// over them: for callers that look at the link header only.
struct LinkedProgramHead {
    uint8_t window[kReaderWindowBytes] = {};
    char path[kReaderPathBytes] = {};
    char fileName[kReaderNameBytes] = {};
    char blockName[kReaderNameBytes] = {};
    LinkedProgramReader reader();
};

// Reads the project's linked program file ("<project name>.SPS", found
// without regard to case); every call opens, reads and closes it.
//   1 the headers: names the file, reads its first 64 bytes into the
//     window (the program file header and the link header), the window to
//     be read again from byte 64.  1, or 0 when the file cannot be named,
//     opened or its 64 bytes read.
//   0 as 1, then walks the blocks and notes each one's file offset in the
//     block index: 1 when the walk reached the end of the file, else 0.
//     The window holds the headers again afterwards.
//   2 the next block's header: 1 with its identity and name; 2 at the end
//     of the file; 3 when no block header (0x5A5A) stands there, its
//     length is below a header or above kReaderImageBytes, or the block
//     runs past the end of the file; 0 when the file cannot be read.
//   3 as 2, then the whole block into the block image: 1, 2 at the end, 0
//     on any failure (a damaged block included).
//   4 behind the current block: 1 (0 when no header is at the position).
//   5 the block whose identity is in `block`, by the index: 0 when absent,
//     else as 3.
int16_t readLinkedProgramFile(uint16_t mode, SessionRecord& session, LinkedProgramReader& reader);
// The identities of the indexed blocks of a type into the caller's zeroed
// list (kReaderIndexEntries words at most), in the order OB, PB, FB, SB, DB
// and by number.  Selector 1 all types, 2 OB, 3 PB, 4 FB, 5 SB, 6 DB, 0
// none.  1.
uint16_t blockListFromIndex(const LinkedProgramReader& reader, uint16_t* list, uint16_t selector);
// The block name of an identity ("OB001", "DB002"; "??nnn" for no type)
// into six bytes.
void linkedBlockName(uint16_t identity, char* name);

// The operations of the linked program with the controller: 11 and 48
// delete the controller's program, 47 and 111 transfer the linked program,
// 49 load the controller's program into the project, 51, 52 and 53 compare
// it with the project (the result then carries the differences in bits
// 0-7 and the result of reading the file's headers in bits 8-15: see
// link/controllerprogram.cpp).  The reader's buffers come from the caller
// (none for 11); mode 52 also needs its linkContext and linkTables.
uint16_t checkControllerProgram(uint16_t mode, RequestContext& context, LinkedProgramReader* reader);

// ---------------------------------------------------------------------------
// Block files as the linker and the documentation read them
// ---------------------------------------------------------------------------

// Results of the readers: 0, or the message that tells why.
inline constexpr uint16_t kBlockRead = 0;
inline constexpr uint16_t kBlockNotOpened = 310;
inline constexpr uint16_t kBlockNotClosed = 311;
inline constexpr uint16_t kBlockDamaged = 318;
// The block-file limits: a program block of at most 521 units; a data
// block's format bytes of at most 256 units and data of at most 512.
inline constexpr int kMaxProgramBlockUnits = 521;
inline constexpr int kMaxFormatUnits = 256;
inline constexpr int kMaxDataUnits = 512;
// The error text of the readers: a block name.
inline constexpr size_t kBlockErrorTextSize = 6;

// Reads a block file's header (g_headerUnits units) and the parameter
// declarations behind it (8 bytes each, as many as the high byte of header
// word 2 counts) into `header` of `limit` bytes.  0; 310 the file cannot be
// opened; 318 the file or block header is short, word 9 lies below the
// header or beyond the block-file limits, or the declarations do not fit
// the block, the file or the limit; 311 the file cannot be closed.  On
// every failure the error text (kBlockErrorTextSize bytes) receives the
// block name.
uint16_t readBlockFile(const char* blockName, const SessionRecord& session, uint8_t* header,
                       char* errorText, size_t limit);
// Empties the BlockContext and reads the whole block into it: a data
// block's format bytes into its data area (statementTexts) and its data
// behind the header, any other block's parameters and statements behind
// the header; then marks the parameter lists of its calls.  Results as
// readBlockFile's (318 also for a parameter list that runs past the block).
uint16_t readBlockImage(BlockContext& context, const SessionRecord& session, const char* blockName,
                        char* errorText);
// Reads count bytes at the file offset of a block's file: 0, 310 (the
// buffer then receives the block name when it has room for it) or 318.
uint16_t readBlockFileBytes(const SessionRecord& session, uint8_t* buffer, uint16_t identity,
                            uint32_t offset, uint16_t count);
// The format units of the data block in the context (typeTableUnits).
uint16_t dataBlockPrefixUnits(const BlockContext& context);
// Unless the block is a data block or locked (blockAttributeBits selector
// 3), marks the parameter list behind each call: its count statement kind
// 3 and its parameter lines kind 1, both with attribute 21, so that the
// instruction classes see data.  0 when a list runs past the block.
uint16_t markInlineDataStatements(BlockContext& context);

// The tests of checkBlockHeader in their order, each failure's code.
namespace headercheck {
inline constexpr uint16_t kSound = 0;
inline constexpr uint16_t kMagic = 1;          // word 0 is not 0x5A5A
inline constexpr uint16_t kNotFailSafe = 2;    // word 2 & 0xC0 is not 0x80
inline constexpr uint16_t kNumber = 3;         // word 3's low byte is not the name's number
inline constexpr uint16_t kType = 4;           // word 3's high byte is not the name's type
inline constexpr uint16_t kParameterSum = 5;   // word 4 (0, or the parameter sum of FB and SB)
inline constexpr uint16_t kCheckWord = 21;     // the check word
}  // namespace headercheck
// The header of the block in the context against its name ("OB101").
uint16_t checkBlockHeader(const BlockContext& context, const char* blockName);
