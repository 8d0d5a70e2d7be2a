// The program file header, the paths of project, program and block files,
// and block names.
#pragma once

#include <array>
#include <cstdint>

struct BlockContext;
struct SessionRecord;

// Every path built here has at most kPathMaxLength characters; the buffers
// that receive one hold kPathBufferSize bytes.
inline constexpr int kPathMaxLength = 130;
inline constexpr int kPathBufferSize = kPathMaxLength + 1;

// The text header in front of block, comment and other program files:
// 32 bytes of text at offset 0, no terminator in the file; every byte not
// listed is a blank.
//
//   field                                       offset  size  form
//   high byte of the session's version word        0     2   decimal, zero-padded:
//                                                             "04" for 0x04A0
//   bits 4-7 of the version word                   2     1   hex digit, upper case:
//                                                             "A" for 0x04A0
//   the character '0'                              3     1
//   blanks                                         4     4
//   program kind: "FS " fail-safe, "ST "           8     3
//   standard, three blanks for none
//   blanks                                        11    16
//   stamp: header word 8 of the block written     27     5   decimal, zero-padded;
//   with the file (its comment key counter)                   blanks without a block
//                                                             or for 32768 and above
//
// Readers take the header as text and test neither the version nor the
// letters.
inline constexpr int kFileHeaderSize = 32;

// What projectNamedFilePath gives when it builds no path.
inline constexpr uint16_t kNoProjectName = 255;

// Writes the 32-byte header at offset 0 of the file: version digits,
// program-kind letters and the stamp from header word 8 of the context's
// block (blank without a context or for a word of 32768 or more).
// 1 on success, 0 when the write fails.
uint16_t writeFileHeader(int handle, const BlockContext* context, const SessionRecord& session);
// The same 32 bytes into a buffer, for a file that is written whole.
void formatFileHeader(const BlockContext* context, const SessionRecord& session,
                      char header[kFileHeaderSize]);
// The header bytes of a file written without a block (no stamp).
std::array<uint8_t, kFileHeaderSize> fileHeaderBytes(const SessionRecord& session);
// Reads up to 32 bytes at the current position into a buffer of 33 bytes
// and ends them with a zero.  0 only when the read fails.
uint16_t readFileHeader(int handle, char* buffer);

// Appends text to the path in destination (a buffer of kPathBufferSize
// bytes) when the result has at most kPathMaxLength characters: 1.
// Otherwise nothing is built: message 40 shows the shortened path, the
// destination is left empty and the result is 0.
uint16_t appendPathLimited(char* destination, const char* text);

// The path builders: 1 when built, 0 when refused (destination empty).
uint16_t projectFilePath(const SessionRecord& session, char* destination, const char* name);
uint16_t programFilePath(char* destination, const char* name);
uint16_t programFilePathWithExt(char* destination, const char* name, const char* extension);
// The block file <name>.BIN in the project directory.
uint16_t blockFilePath(const SessionRecord& session, char* destination, const char* blockName);
// The comment work file K31KOM.<extension> in the program directory.
uint16_t commentFilePath(char* destination, const char* extension);
// The allocation list: 0 without touching destination when there is no
// project path; the extension ".ZWL" is added to a name without one.
uint16_t allocationListPath(const SessionRecord& session, char* destination, const char* name);
// The project's own name, the one name that every file named after the
// project carries: the last component of the project path (one trailing
// '/' removed first), its first 8 characters, an 8th character that is a
// blank turned into '_', letters in upper case ("/projects/plant1234"
// gives "PLANT123").  Written with its zero into a buffer of
// kProjectNameSize bytes; the length, 0 when the path has no name ("/" or
// empty).
inline constexpr int kProjectNameLength = 8;
inline constexpr int kProjectNameSize = kProjectNameLength + 1;
uint16_t projectBareName(const char* projectPath, char* destination);
// <project path>/<project name>[.<extension>], the extension in upper case:
// the path a new file of the project gets, or the path of the existing file
// whose name differs from it only in case, so that such a file is read and
// replaced under its own name.  The length of the name used, or
// kNoProjectName when there is no project path or the path has no name
// (destination untouched both times) or the path is refused (destination
// empty).
uint16_t projectNamedFilePath(const SessionRecord& session, char* destination, const char* extension);

// Block identity words: the type bit in the high byte, the number 0-255 in
// the low byte.
inline constexpr uint16_t kBlockOB = 0x8000;
inline constexpr uint16_t kBlockFB = 0x4000;
inline constexpr uint16_t kBlockPB = 0x2000;
inline constexpr uint16_t kBlockSB = 0x1000;
inline constexpr uint16_t kBlockDB = 0x0800;

// The identity of a block name such as "OB1" or "db012"; 0 for an unknown
// type letter or a number outside 0-255.
uint16_t parseBlockName(const char* text);
// Writes the five-character name ("OB001", "?B???") of an identity and a
// terminating zero into a buffer of 6 bytes.
void formatBlockName(uint16_t identity, char* destination);
// The same from a block type code (its low byte: 0x80 OB, 0x40 FB, 0x20 PB,
// 0x10 SB, 0x08 DB, any other "?B???") and a number; the number 0xFFFF
// leaves "???" ("OB???", the pattern of all blocks of the type), as does a
// number of four digits.
void makeBlockName(uint16_t typeCode, uint16_t number, char* destination);
// The type code of a name's first letter in either case (D 0x08, F 0x40,
// O 0x80, P 0x20, S 0x10, any other 0) and the number from its third
// character on, as it stands: "OB300" gives 300.  A negative number gives
// 0xFFFF.
void blockCodeFromLetter(const char* name, uint16_t& typeCode, uint16_t& number);

// 0 for 'Y'/'y', 1 for 'N'/'n', any other key unchanged.
uint16_t mapYesNoKey(uint16_t key);
