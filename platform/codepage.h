// Code page 850, the character set of every text of the program, and its
// mapping to Unicode for the terminal.  Bytes 1-31 and 127 map to the
// glyphs that a PC console shows for them (0x10 is a right-pointing
// triangle, 0x19 a down arrow, ...), so every byte has one code point and
// one code point maps back to one byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The glyph of a byte on the screen.  Byte 0 maps to U+0000.  The PC glyphs
// of 0x14 and 0x15 (pilcrow and section sign) are code page 850's own 0xF4
// and 0xF5, so those two control bytes take the Unicode control pictures
// U+2414 and U+2415 to keep the mapping one to one.
char32_t cp850ToUnicode(uint8_t byte);
// The byte of a code point, or -1 when code page 850 has none.  The C0
// control characters and DEL map to their own bytes as well as the glyphs.
int unicodeToCp850(char32_t codePoint);

// The code point a terminal draws for a byte: cp850ToUnicode(), except that
// byte 0 is a blank and the soft hyphen 0xF0 a hyphen, so that every cell
// takes exactly one column.
char32_t cp850DisplayGlyph(uint8_t byte);

// Whole texts: code page 850 to UTF-8 and back (characters without a byte
// become '?').  Texts keep their control characters (line feed, tab, ...)
// as they are; only single cells drawn on the screen show them as glyphs.
std::string cp850ToUtf8(std::string_view text);
std::string utf8ToCp850(std::string_view text);

// Appends the UTF-8 form of a code point (U+FFFD for one that is not a
// Unicode scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// Reads one UTF-8 character from the start of text into codePoint.  Answers
// the number of bytes it took (1-4); 0 when text is the incomplete start of
// a character (more bytes may follow).  Broken input gives U+FFFD: a byte
// that cannot start a character, or a second byte that makes an overlong
// form, a surrogate or a value above U+10FFFF, takes one byte; a character
// cut short by a byte that does not continue it takes the bytes before.
int decodeUtf8(std::string_view text, char32_t& codePoint);

}  // namespace plat
