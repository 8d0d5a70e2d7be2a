// The editor of a generic device's device-object table and its helpers.
#pragma once

#include <cstdint>

// The value as digits of the base (16, 10 or 2), letters in lower case,
// right-aligned in width characters (at most 16) with the fill character in
// front; destination holds width + 1 bytes.  A value with more digits than
// the width keeps its last digits.
void formatRadixField(uint32_t value, char* destination, uint16_t base, char fill, uint16_t width);

// Shortens a path for display, in place (the buffer holds at least the
// path, the prefix and a zero).  The root "/" is kept; while the rest is
// longer than length, its first directory name is removed with the '/'
// behind it; then the prefix goes behind the root.  When the last name
// alone is still too long, only its last characters are shown.  A path of
// at most one character stays as it is.
void shortenPath(char* path, uint16_t length, const char* prefix);

// The editor's access key from the setting file DEVOBJ.KEY in the program
// directory: its first non-blank character, a letter, in upper case; 0 when
// the file or the letter is missing.
uint16_t deviceObjectAccessKey();
