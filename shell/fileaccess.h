// File access shared by the block files, the comment files, the segment
// files, the allocation list and the settings files: opening with the
// write-protection question, the test before a whole file is replaced, whole
// file copies, files found without regard to case, the read of a file's
// start and the word sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The file exists and is write-protected.
bool isWriteProtected(const char* path);

// Opens the file (plat::fileOpen flags and permission).  When it is to be
// written but exists write-protected, the protection is removed first (at
// once with ask mode 1, otherwise only after Y to question 970); a refused
// question gives -1.  The handle, or -1.
int32_t openFileRetry(const char* path, uint16_t askMode, int flags, int permission);

// Before a whole file is replaced (plat::replaceFile keeps the permission
// bits of the file it replaces): true when the file is missing or writable,
// or was made writable (at once with ask mode 1, otherwise after Y to
// question 970); false when it stays protected, and nothing is to be
// written.
bool makeReplaceable(const char* path, uint16_t askMode);

// Copies a whole file, the destination replaced whole (the old one stays
// until the copy is complete): 0 done, 1 the source cannot be opened or is
// empty, 2 the destination cannot be written, 0xFFFF the source could not
// be read to its end.
uint16_t copyFile(const char* destination, const char* source);

// The path of an existing file of the path's name in any case; the path as
// given when there is none (the name a new file gets).
std::string locatedFile(const std::string& path);
// The same for a file of the program directory; empty when its path is
// refused.
std::string locatedProgramFile(const char* name);

// Reads up to `limit` bytes of a file from its start into `content`.
// False when it cannot be opened or a read fails; a short file is no
// failure.
bool readFileStart(const std::string& path, std::size_t limit, std::vector<uint8_t>& content);

// The 16-bit sum of count little-endian words.
uint16_t wordSum(const uint8_t* buffer, std::size_t count);
