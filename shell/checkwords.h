// Block check words: the fail-safe CRC, the standard word sum, the
// parameter check sum, and the CRCs built from the same primitive.
//
// Functions over a whole image take the number of words (or bytes) the
// buffer holds: the length word 9 comes from a file or from the
// controller, and a length that does not fit the buffer gives 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct BlockContext;

// One byte into the CRC with the polynomial 0x8005 (most significant bit
// first, no reflection, no final xor; crcByte1201 of the console library is
// the same with 0x1201).
uint16_t crcByte8005(uint16_t crc, uint8_t byte);
// The 0x1201 CRC over count words, each fed by value (high byte first),
// continued from start.
uint16_t crcOfBuffer(const uint16_t* words, int16_t count, uint16_t start);

// The running state of the block check-word CRC.
struct CrcState {
    uint16_t mode = 0;                  // bit 0: by value, high byte first
    const uint16_t* position = nullptr; // next word to feed
    uint16_t crc = 0;
    uint16_t bodyWords = 0;             // words behind the header
};

// Feeds count words from position (in the order bit 0 of mode selects)
// and advances position; a count of 0 or less feeds nothing.
void crcWords(int16_t count, CrcState& state);
// Starts the CRC of a fail-safe block: header words 0-4 and 6-17; the
// image holds at least 18 words.
void crcBlockHeader(const uint16_t* image, CrcState& state);
// The fail-safe check word of a contiguous image of `words` words; 0 when
// its length word is below the header or beyond the buffer.
uint16_t crcBlock(const uint16_t* image, size_t words);
// The standard check word: 0 for a data block, else the sum of the first
// 2L - 6 words less word 5; 0 when the length does not fit the buffer.
uint16_t wordSumBlock(const uint16_t* image, size_t words);
// Header word 4: the check sum over the parameter declarations.
uint16_t parameterCheckSum(const BlockContext& context);
// The check word of the block in the context as it would be stored (a
// fail-safe data block's type table lies apart in statementTexts, so its
// data and its type table are each measured against their own buffer);
// 0 when the length word is below the header or a part does not fit.
uint16_t computeBlockCheckWord(const BlockContext& context);
// Sets the statement count to word 9 and stores words 4 and 5.
void updateBlockCheckWords(BlockContext& context);
// Word 5 = crcBlock of the image, whatever the program kind.
void updateRecordCheckWord(uint16_t* image, size_t words);
// 1 when the recomputed check word differs from word 5 (or the length
// does not fit the buffer), else 0.
uint16_t isBlockCheckWrong(const uint16_t* image, size_t words);
// 1 when computeBlockCheckWord differs from word 5 of the context's image.
uint16_t blockCheckDiffers(const BlockContext& context);
// 2 bad magic word, 1 a fail-safe flag byte without 0x80 and 0x04, else 0.
uint16_t checkBlockMagic(const uint16_t* image, size_t words);
// The running 0x8005 CRC of a controller program over an image in the
// controller's byte order: its first 4 x L bytes, continued from start;
// 0 when the length word (bytes 18-19, high byte first) does not fit.
uint16_t crc16(uint16_t start, const uint8_t* image, size_t bytes);
