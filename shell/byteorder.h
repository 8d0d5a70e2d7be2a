// The byte order of block images: the controller's words are big-endian.
//
// Images in the workstation hold their 16-bit words low byte first; the
// controller stores and transfers them high byte first.  The whole-image
// functions take the size of the buffer in words and never touch a word
// beyond it: a length word (header word 9) below the header or beyond the
// buffer turns nothing and gives the length 0.
//
// The header fields read here (the whole header is in blockimage.h), by
// byte offset in the image:
//
//   field              word  workstation order       controller order
//   flags                2   byte 4 (bit 0x0001      byte 5 (bit 0x0100 of
//                            of the word: fail-safe  the word as read here)
//                            data block)
//   parameter or type-   2   byte 5                  byte 4
//   table units
//   block number         3   byte 6                  byte 7
//   type bits            3   byte 7 (word >> 8)      byte 6 (word & 0xF8)
//   L, 4-byte units      9   bytes 18-19, low first  bytes 18-19, high first
//
// What a turn covers:
//
//   data block      the header alone: 2 x g_headerUnits words (36 bytes in
//                   a fail-safe, 28 in a standard program); its type table
//                   and data keep the workstation's byte order
//   other blocks    all 2 x L words: header, declarations and statements
#pragma once

#include <cstddef>
#include <cstdint>

// Block kinds: the high byte of the identity word with its low three bits
// cleared.
inline constexpr uint16_t kKindOrganisation = 0x80;
inline constexpr uint16_t kKindFunction = 0x40;
inline constexpr uint16_t kKindProgram = 0x20;
inline constexpr uint16_t kKindStandardFunction = 0x10;
inline constexpr uint16_t kKindData = 0x08;

// The kind of a block whose header is in the workstation's order.  In a
// fail-safe program (g_headerUnits != 7) bit 0 of word 2 alone marks a data
// block.  The image holds at least 4 words.
uint16_t blockKindOf(const uint16_t* image);
// The same on a header in the controller's order.
uint16_t blockKindOfController(const uint16_t* image);

// Turns an image of imageWords words into the controller's order, in place:
// a data block's header only, any other block all 2 x L words (L = word 9
// as read).  The result is 4 x L bytes, or 0 with nothing turned when L is
// below the header units or the 2 x L words do not fit in imageWords.
uint32_t swapBlockToController(uint16_t* image, std::size_t imageWords);
// The inverse, from the controller's order into the workstation's.
uint32_t swapBlockFromController(uint16_t* image, std::size_t imageWords);

// Copies (byteCount + 1) / 2 words from source to destination, the two
// bytes of each exchanged; an odd count covers the whole last word.
void copySwapWords(void* destination, const void* source, uint16_t byteCount);
// The same in place.
void swapWords(void* buffer, uint16_t byteCount);
