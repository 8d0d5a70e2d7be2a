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
    for (; i + 4 <= count; i += 4) {
        uint8_t bytes[8];
        for (int w = 0; w < 4; ++w) {
            const uint16_t word = *state.position++;
            bytes[2 * w] = static_cast<uint8_t>(highFirst ? word >> 8 : word & 0xFF);
            bytes[2 * w + 1] = static_cast<uint8_t>(highFirst ? word & 0xFF : word >> 8);
        }
        state.crc = crctable::step8(crctable::k1201, state.crc, bytes);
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
    auto words = std::make_unique<ContextWords>();
    copyImage(context, *words);
    const uint16_t* image = words->data();
    if (g_programKind != 2) return wordSumBlock(image, kContextWords);
    if (!isDataBlockImage(image)) return crcBlock(image, kContextWords);

    // A fail-safe data block: header, then the type table kept apart in
    // statementTexts, then the data behind the header in the image.  Each
    // part is measured against the buffer it lies in: the data of a block
    // of up to 1024 words fit the image although the whole block, with its
    // type table, is longer than the image buffer.
    const size_t lengthUnits = image[9];
    if (lengthUnits < static_cast<size_t>(g_headerUnits)) return 0;
    const size_t bodyWords = 2 * (lengthUnits - static_cast<size_t>(g_headerUnits));
    const size_t tableWords = 2 * static_cast<size_t>(typeTableUnits(context));
    const size_t dataWords = bodyWords > tableWords ? bodyWords - tableWords : 0;
    if (2 * tableWords > kTypeTableBytes) return 0;
    if (kHeaderWordsFs + dataWords > kContextWords) return 0;

    CrcState state;
    crcBlockHeader(image, state);
    auto table = std::make_unique<std::array<uint16_t, kTypeTableBytes / 2>>();
    const auto* bytes = reinterpret_cast<const uint8_t*>(context.statementTexts);
    for (size_t i = 0; i < tableWords; ++i)
        (*table)[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    state.position = table->data();
    crcWords(static_cast<int16_t>(tableWords), state);
    state.position = image + kHeaderWordsFs;
    crcWords(static_cast<int16_t>(dataWords), state);
    return state.crc;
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
