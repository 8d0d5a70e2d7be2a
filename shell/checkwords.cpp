// Check words: the CRC with the polynomial 0x1201, the word sum of a
// standard program and the parameter check sum.
#include "shell/checkwords.h"

#include <array>
#include <memory>

#include "shell/blockimage.h"
#include "shell/byteorder.h"
#include "shell/crctable.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr size_t kHeaderWordsFs = 18;
constexpr size_t kContextWords = 2 * static_cast<size_t>(kImageUnits);
// The context keeps a data block's type table (one byte per data word)
// in statementTexts, apart from the image.
constexpr size_t kTypeTableBytes = sizeof(char[16]) * static_cast<size_t>(kStatementSlots);

// The number of words of the image that its length word 9 claims, or 0
// when that length is below the header or beyond the buffer.
size_t fittingWords(const uint16_t* image, size_t words) {
    if (words < 10) return 0;
    const size_t length = 2 * static_cast<size_t>(image[9]);
    if (length < 2 * static_cast<size_t>(g_headerUnits) || length > words) return 0;
    return length;
}

bool isDataBlockImage(const uint16_t* image) { return blockKindOf(image) == kKindData; }

// The units of a fail-safe block header.
constexpr size_t kHeaderUnitsFs = kHeaderWordsFs / 2;

// The 0x1201 CRC straight from the units of a context's image, four units
// a step: each word by value (high byte first) or in stored order (low
// byte first, its bytes swapped).
template <bool byValue>
uint16_t crcUnits(uint16_t crc, const Statement* units, size_t count) {
    const auto pair = [](uint16_t word) {
        return byValue ? word : static_cast<uint16_t>((word & 0xFF) << 8 | word >> 8);
    };
    size_t u = 0;
    for (; u + 4 <= count; u += 4) {
        const Statement* q = units + u;
        const uint16_t p[8] = {pair(q[0].code), pair(q[0].operand), pair(q[1].code), pair(q[1].operand),
                               pair(q[2].code), pair(q[2].operand), pair(q[3].code), pair(q[3].operand)};
        crc = crctable::stepPairs8(crctable::k1201, crc, p);
    }
    for (; u < count; ++u)
        for (const uint16_t word : {pair(units[u].code), pair(units[u].operand)})
            crc = crctable::step2(crctable::k1201, crc, static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word & 0xFF));
    return crc;
}

uint16_t crcUnitsByValue(uint16_t crc, const Statement* units, size_t count) {
    return crcUnits<true>(crc, units, count);
}

uint16_t crcUnitsStored(uint16_t crc, const Statement* units, size_t count) {
    return crcUnits<false>(crc, units, count);
}

// Bytes as they lie, eight a step.
uint16_t crcBytes(uint16_t crc, const uint8_t* bytes, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) crc = crctable::step8(crctable::k1201, crc, *reinterpret_cast<const uint8_t(*)[8]>(bytes + i));
    for (; i < count; ++i) crc = crctable::step(crctable::k1201, crc, bytes[i]);
    return crc;
}

// The CRC of a fail-safe header from 0: words 0-4 and 6-17 by value (word 5
// is the check word itself).
uint16_t crcHeaderUnits(const Statement* units) {
    uint16_t crc = crcUnitsByValue(0, units, 2);
    crc = crctable::step2(crctable::k1201, crc, static_cast<uint8_t>(units[2].code >> 8),
                          static_cast<uint8_t>(units[2].code & 0xFF));
    return crcUnitsByValue(crc, units + 3, kHeaderUnitsFs - 3);
}

// The context's image as a row of words.
using ContextWords = std::array<uint16_t, kContextWords>;
void copyImage(const BlockContext& context, ContextWords& words) {
    for (int unit = 0; unit < kImageUnits; ++unit) {
        words[2 * unit] = context.image[unit].code;
        words[2 * unit + 1] = context.image[unit].operand;
    }
}

}  // namespace

uint16_t crcByte8005(uint16_t crc, uint8_t byte) { return crctable::step(crctable::k8005, crc, byte); }

uint16_t crcOfBuffer(const uint16_t* words, int16_t count, uint16_t start) {
    uint16_t crc = start;
    for (int16_t i = 0; i < count; ++i) {
        crc = crctable::step2(crctable::k1201, crc, static_cast<uint8_t>(words[i] >> 8),
                              static_cast<uint8_t>(words[i] & 0xFF));
    }
    return crc;
}

void crcWords(int16_t count, CrcState& state) {
    // Four words a step, each word's bytes in the order of the mode.
    const bool highFirst = (state.mode & 1) != 0;
    int16_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Each word with its bytes in feeding order, first byte high.
        uint16_t w[8];
        for (int k = 0; k < 8; ++k) {
            const uint16_t word = *state.position++;
            w[k] = highFirst ? word : static_cast<uint16_t>((word & 0xFF) << 8 | word >> 8);
        }
        state.crc = crctable::stepPairs8(crctable::k1201, state.crc, w);
    }
    for (; i < count; ++i) {
        const uint16_t word = *state.position++;
        const auto high = static_cast<uint8_t>(word >> 8);
        const auto low = static_cast<uint8_t>(word & 0xFF);
        if (state.mode & 1) {
            state.crc = crctable::step2(crctable::k1201, state.crc, high, low);
        } else {
            state.crc = crctable::step2(crctable::k1201, state.crc, low, high);
        }
    }
}

void crcBlockHeader(const uint16_t* image, CrcState& state) {
    state.bodyWords = static_cast<uint16_t>((image[9] - g_headerUnits) * 2);
    state.position = image;
    state.crc = 0;
    // Header words go by value; the body of a data block in stored order,
    // the body of every other block by value.
    state.mode = (image[2] & 0x01) ? 1 : 3;
    crcWords(5, state);
    ++state.position;  // word 5, the check word itself
    crcWords(12, state);
    state.mode >>= 1;
}

uint16_t crcBlock(const uint16_t* image, size_t words) {
    const size_t length = fittingWords(image, words);
    if (length < kHeaderWordsFs) return 0;
    CrcState state;
    crcBlockHeader(image, state);
    crcWords(static_cast<int16_t>(length - kHeaderWordsFs), state);
    return state.crc;
}

uint16_t wordSumBlock(const uint16_t* image, size_t words) {
    const size_t length = fittingWords(image, words);
    if (length == 0) return 0;
    if (isDataBlockImage(image)) return 0;
    uint16_t sum = 0;
    // The sum leaves out the last six words of the image.
    for (size_t i = 0; i + 6 < length; ++i) sum = static_cast<uint16_t>(sum + image[i]);
    return static_cast<uint16_t>(sum - image[5]);
}

uint16_t parameterCheckSum(const BlockContext& context) {
    const int count = context.image[1].code >> 8;
    const int first = g_headerUnits;  // a declaration takes two units
    uint16_t sum = 0;
    for (int i = 1; i <= count; ++i) {
        const int unit = first + 2 * (i - 1);
        if (unit + 1 >= kImageUnits) break;
        const uint32_t d0 = context.image[unit].code, d1 = context.image[unit].operand;
        const uint32_t d2 = context.image[unit + 1].code, d3 = context.image[unit + 1].operand;
        sum = static_cast<uint16_t>(sum + (d0 * d2 + 4 * d1 + d3) * static_cast<uint32_t>(i));
    }
    return sum;
}

uint16_t computeBlockCheckWord(const BlockContext& context) {
    const Statement* units = context.image;
    if (g_programKind != 2) {
        auto words = std::make_unique<ContextWords>();
        copyImage(context, *words);
        return wordSumBlock(words->data(), kContextWords);
    }
    // The fail-safe CRC straight from the context's units, as crcBlock
    // takes it from the words of a copy: header words 0-4 and 6-17 by
    // value, then the body.
    const uint16_t header[4] = {units[0].code, units[0].operand, units[1].code, units[1].operand};
    const size_t lengthUnits = units[4].operand;
    if (blockKindOf(header) != kKindData) {
        const size_t length = 2 * lengthUnits;
        if (length < 2 * static_cast<size_t>(g_headerUnits) || length > kContextWords || length < kHeaderWordsFs)
            return 0;
        return crcUnitsByValue(crcHeaderUnits(units), units + kHeaderUnitsFs, lengthUnits - kHeaderUnitsFs);
    }

    // A fail-safe data block: header, then the type table kept apart in
    // statementTexts, then the data behind the header in the image, in
    // stored order.  Each part is measured against the buffer it lies in:
    // the data of a block of up to 1024 words fit the image although the
    // whole block, with its type table, is longer than the image buffer.
    if (lengthUnits < static_cast<size_t>(g_headerUnits)) return 0;
    const size_t bodyWords = 2 * (lengthUnits - static_cast<size_t>(g_headerUnits));
    const size_t tableWords = 2 * static_cast<size_t>(typeTableUnits(context));
    const size_t dataWords = bodyWords > tableWords ? bodyWords - tableWords : 0;
    if (2 * tableWords > kTypeTableBytes) return 0;
    if (kHeaderWordsFs + dataWords > kContextWords) return 0;
    uint16_t crc = crcHeaderUnits(units);
    crc = crcBytes(crc, reinterpret_cast<const uint8_t*>(context.statementTexts), 2 * tableWords);
    return crcUnitsStored(crc, units + kHeaderUnitsFs, dataWords / 2);
}

void updateBlockCheckWords(BlockContext& context) {
    Statement* image = context.image;
    context.statementCount = static_cast<int16_t>(image[4].operand);
    const uint16_t header[4] = {image[0].code, image[0].operand, image[1].code, image[1].operand};
    const bool dataBlock = isDataBlockImage(header);
    if (g_programKind != 2 && dataBlock) {
        image[2].code = 0;
        image[2].operand = 0;
        return;
    }
    // Word 4 is covered by word 5, so it is stored first.
    if (!dataBlock) image[2].code = parameterCheckSum(context);
    image[2].operand = computeBlockCheckWord(context);
}

void updateRecordCheckWord(uint16_t* image, size_t words) {
    if (words < 6) return;
    image[5] = crcBlock(image, words);
}

uint16_t isBlockCheckWrong(const uint16_t* image, size_t words) {
    const size_t length = fittingWords(image, words);
    if (length == 0) return 1;
    const uint16_t check =
        g_programKind == 2 ? crcBlock(image, words) : wordSumBlock(image, words);
    return check != image[5] ? 1 : 0;
}

uint16_t blockCheckDiffers(const BlockContext& context) {
    return computeBlockCheckWord(context) != context.image[2].operand ? 1 : 0;
}

uint16_t checkBlockMagic(const uint16_t* image, size_t words) {
    if (words < 3 || image[0] != 0x5A5A) return 2;
    if (g_programKind != 2) return 0;
    return (image[2] & 0x84) == 0x84 ? 0 : 1;
}

uint16_t crc16(uint16_t start, const uint8_t* image, size_t bytes) {
    if (bytes < 20) return 0;
    const size_t length = 4 * static_cast<size_t>((image[18] << 8) | image[19]);
    if (length > bytes) return 0;
    uint16_t crc = start;
    size_t i = 0;
    for (; i + 1 < length; i += 2) crc = crctable::step2(crctable::k8005, crc, image[i], image[i + 1]);
    if (i < length) crc = crctable::step(crctable::k8005, crc, image[i]);
    return crc;
}
