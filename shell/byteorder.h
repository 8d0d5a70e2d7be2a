// The byte order of block images: the controller's words are big-endian.
//
// Images in the workstation hold their 16-bit words low byte first; the
// controller stores and transfers them high byte first.  The whole-image
// functions take the size of the buffer in words and never touch a word
// beyond it: a length word (header word 9) that does not fit the buffer
// turns nothing and gives the length 0.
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
// as read).  The result is 4 x L bytes, or 0 with nothing turned when the
// header or the 2 x L words do not fit in imageWords.
uint32_t swapBlockToController(uint16_t* image, std::size_t imageWords);
// The inverse, from the controller's order into the workstation's.
uint32_t swapBlockFromController(uint16_t* image, std::size_t imageWords);

// Copies (byteCount + 1) / 2 words from source to destination, the two
// bytes of each exchanged; an odd count covers the whole last word.
void copySwapWords(void* destination, const void* source, uint16_t byteCount);
// The same in place.
void swapWords(void* buffer, uint16_t byteCount);
