// File access shared by the block files, the comment files, the segment
// files, the allocation list and the settings files: opening with the
// write-protection question, the test before a whole file is replaced, whole
// file copies and the word sum.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The 16-bit sum of count little-endian words.
uint16_t wordSum(const uint8_t* buffer, std::size_t count);
