// Linker, comparison and rewiring: the project linker with the linked
// program file and the link report, the checks of a linked program against
// the project and the controller, the comparison of projects, blocks and
// programs, and the rewiring of operands.
#pragma once

#include <cstdint>

#include "shell/records.h"

// ---------------------------------------------------------------------------
// The last link, as the project settings file keeps it
// ---------------------------------------------------------------------------

// The date word and the time word of the last link (a block time stamp).
extern uint16_t g_linkStamp[2];
// The program CRC of the last link in its first two bytes, as the project
// settings file keeps them.
extern uint8_t g_linkCrc[4];

// The first 64 bytes of the project's linked program file.  Bytes 40-43:
// the time stamp of the link (date word, time word, each low byte first);
// bytes 62-63: the program CRC, high byte first.
inline constexpr int kLinkHeaderBytes = 64;
inline constexpr int kLinkStampOffset = 40;
inline constexpr int kLinkCrcOffset = 62;
struct LinkHeader {
    uint8_t bytes[kLinkHeaderBytes] = {};
};
// The date word (0) or the time word (1) of the header's link time stamp.
uint16_t linkHeaderStampWord(const LinkHeader& header, int word);
uint16_t linkHeaderCrc(const LinkHeader& header);

// What readLinkedProgramFile fills: the file's path, its name (the project's
// name, a full stop and "SPS") and its header.
struct LinkFileCursor {
    char path[kPathSize] = {};
    char name[13] = {};
    LinkHeader header;
};

// ---------------------------------------------------------------------------
// Entry functions
// ---------------------------------------------------------------------------

// The project linker: word 0 of the command words tells "Link project"
// (100), "View link report" (41) and the queued 102 and 105 apart.  2 when a
// block picked in the link report is loaded (the editor is to open on it),
// the main-menu command of an Alt hotkey, otherwise 0, 1 or 3.
uint16_t linkProject(EditorTables& tables, BlockContext& context, SessionRecord& session,
                     CommandWords& words);
// The comparisons: mode 0 two projects, 1 a block with the controller, 3
// the linked program with a block, 5 the printout of a project comparison.
uint32_t compareBlocks(uint16_t mode, BlockContext& context, uint16_t unused,
                       RequestContext& handle);
// The rewiring of operands over the project's blocks: 0, or the main-menu
// command of an Alt hotkey.
uint16_t rewireOperands(EditorTables& tables, BlockContext& context, SessionRecord& session);
// Checks the linked program file against the 512-byte project settings
// record: 4 missing or short, 1 the time stamp differs, 2 the CRC differs,
// 0 both agree.  Bytes 32-63 of the file go to `output` when one is given.
int16_t checkLinkedProgramFile(SessionRecord& session, const uint8_t* settings, uint8_t* output);
// Mode 1: the path, name and header of the project's linked program file
// into the cursor; 1 when the 64 header bytes were read, 0 otherwise.
int16_t readLinkedProgramFile(uint16_t mode, SessionRecord& session, LinkFileCursor& cursor);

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
    uint16_t mode = 0;
    uint16_t position = 0;
    uint16_t windowStart = 0;
    uint16_t windowEnd = 0;
    uint16_t block = 0;
    uint32_t windowEndOffset = 0;
    uint32_t windowOffset = 0;
    char* path = nullptr;
    char* fileName = nullptr;
    char* blockName = nullptr;
    uint8_t* window = nullptr;
    uint8_t* blockImage = nullptr;
    uint32_t* blockIndex = nullptr;
};

// The operations of the linked program with the controller: 11 and 48
// delete the controller's program, 47 and 111 transfer the linked program,
// 49 load the controller's program into the project, 51, 52 and 53 compare
// it with the project (the result then carries the differences in bits
// 0-7).  The reader's buffers come from the caller (none for 11).
uint16_t checkControllerProgram(uint16_t mode, RequestContext& context, LinkedProgramReader* reader);
