// The side files of the working bus configuration: the device comments
// ("KOMMENT.AN0"), the device parameter blocks and device-object entries
// ("MFP.KN0") and the signal change behaviour of the device channels
// ("ADD.KN0").  Each file is mirrored by one table in memory that lives for
// the whole run; an access function reads the file into the table, writes
// the table to the file, or gets or sets one entry.
//
// Every function takes a device address: its low byte, 32 to 95, selects
// the device's entry; any other address selects the entry of address 32.
// The file lies in the project directory of the session's SessionRecord;
// without a session only the get and set operations work.
//
// A file that is missing gives the defaults (never another project's
// table).  A file that cannot be read whole stays on the disk as it is,
// message 318 names the file, and the table keeps what was read of it in
// whole records (comments, blocks, entries, channels) and takes the
// defaults for the rest, so that saving loses nothing that could be read.
// A write goes through a temporary file that replaces the old one only when
// it is complete; when it fails, or the file is write-protected, message
// 319 names the file and the old file and the table stay.
#pragma once

#include <cstdint>
#include <vector>

#include "buscfg/buscfg.h"

inline constexpr const char* kCommentFileName = "KOMMENT.AN0";
inline constexpr const char* kMfpFileName = "MFP.KN0";
inline constexpr const char* kAddFileName = "ADD.KN0";

inline constexpr int kCommentRecordBytes = 57;
inline constexpr int kCommentLineChars = 18;
inline constexpr int kCommentFileBytes = 64 * kCommentRecordBytes;  // 3648
inline constexpr int kMfpModeBytes = 64;
inline constexpr int kMfpBlockBytes = 130;
inline constexpr int kMfpEntryBytes = 6;
inline constexpr int kMfpEntries = 200;
inline constexpr int kMfpAreaBytes = kMfpEntries * kMfpEntryBytes;  // 1200 per device
inline constexpr int kMfpFileBytes = kMfpModeBytes + 64 * kMfpBlockBytes + 64 * kMfpAreaBytes;  // 85184
inline constexpr int kAddDataBytes = 128;
inline constexpr int kAddFileBytes = 6 + kAddDataBytes;  // 134

// Operations of the three functions.
inline constexpr uint16_t kSideRead = 1;
inline constexpr uint16_t kSideWrite = 2;
inline constexpr uint16_t kSideGet = 3;
inline constexpr uint16_t kSideSet = 4;
// Further operations of mfpFile.
inline constexpr uint16_t kMfpGetMode = 5;
inline constexpr uint16_t kMfpSetMode = 6;
inline constexpr uint16_t kMfpGetBlock = 7;
inline constexpr uint16_t kMfpSetBlock = 8;
inline constexpr uint16_t kMfpClearEntries = 9;
inline constexpr uint16_t kMfpClearBlock = 10;

// The comment lines (1 to 3; any other number means 1) of a device: read,
// write, get line (into the line buffer, 18 characters padded with blanks)
// or set line (the text, at most 18 characters; without a text the line
// buffer's contents).  The line buffer (19 bytes, the last a zero), or null
// when the file was found damaged (only its whole records were kept).
const char* deviceCommentFile(uint16_t operation, BusSession* session, uint16_t address, uint16_t line,
                              const char* text);
// The MFP entries (6 bytes), mode byte (1, 2 or 3) and 130-byte block of a
// device.  0, or 1 when a read or write failed.
uint16_t mfpFile(uint16_t operation, BusSession* session, uint16_t address, uint16_t index, uint8_t* data);
// The signal change behaviour of a device channel (channel 2 when the
// address's bits 0x300 are 0x200): 1 fast, 0 default.  0, or 1 when a read
// or write failed or the operation is unknown (message 984).
uint16_t addFile(uint16_t operation, BusSession* session, uint16_t address, uint8_t* value);

// What saving writes into the side file of this name (kCommentFileName,
// kMfpFileName, kAddFileName): the file form of its table.  Empty for
// another name, and for "ADD.KN0" read with a version this program does
// not know, which saving leaves as it is.
std::vector<uint8_t> sideFileContent(const char* name);

// The contents a side file of this name (kCommentFileName, kMfpFileName,
// kAddFileName) has when nothing was entered: what its table holds when
// the file is missing.  Empty for another name.
std::vector<uint8_t> sideFileDefaults(const char* name);
