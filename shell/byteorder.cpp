// The byte order of block images.
#include "shell/byteorder.h"

#include "shell/records.h"

namespace {

constexpr std::size_t kLengthWord = 9;
constexpr std::size_t kMinimumWords = kLengthWord + 1;

uint16_t swapped(uint16_t word) { return static_cast<uint16_t>((word >> 8) | (word << 8)); }

void swapRun(uint16_t* words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) words[i] = swapped(words[i]);
}

// The number of words to turn for an image of length units whose kind is
// `kind`; false when the length is below the header or the words do not
// fit in the buffer.  A length word below the header would leave the
// header, the length word itself included, only partly turned, so that
// the way back would read another length and turn another span.
bool wordsToTurn(uint16_t kind, uint16_t length, std::size_t imageWords, std::size_t& count) {
    if (length < g_headerUnits) return false;
    const std::size_t whole = 2u * length;
    if (whole > imageWords) return false;
    count = kind == kKindData ? 2u * g_headerUnits : whole;
    return true;
}

}  // namespace

uint16_t blockKindOf(const uint16_t* image) {
    if (g_headerUnits != 7 && (image[2] & 0x0001) != 0) return kKindData;
    return static_cast<uint16_t>((image[3] >> 8) & 0xF8);
}

uint16_t blockKindOfController(const uint16_t* image) {
    if (g_headerUnits != 7 && (image[2] & 0x0100) != 0) return kKindData;
    return static_cast<uint16_t>(image[3] & 0xF8);
}

uint32_t swapBlockToController(uint16_t* image, std::size_t imageWords) {
    if (image == nullptr || imageWords < kMinimumWords) return 0;
    const uint16_t length = image[kLengthWord];
    std::size_t count = 0;
    if (!wordsToTurn(blockKindOf(image), length, imageWords, count)) return 0;
    swapRun(image, count);
    return 4u * length;
}

uint32_t swapBlockFromController(uint16_t* image, std::size_t imageWords) {
    if (image == nullptr || imageWords < kMinimumWords) return 0;
    const uint16_t length = swapped(image[kLengthWord]);
    std::size_t count = 0;
    if (!wordsToTurn(blockKindOfController(image), length, imageWords, count)) return 0;
    swapRun(image, count);
    return 4u * length;
}

void copySwapWords(void* destination, const void* source, uint16_t byteCount) {
    const std::size_t words = (static_cast<std::size_t>(byteCount) + 1) / 2;
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < words; ++i) {
        // Both bytes are read before either is written, so the two buffers
        // may be the same.
        const unsigned char low = in[2 * i];
        const unsigned char high = in[2 * i + 1];
        out[2 * i] = high;
        out[2 * i + 1] = low;
    }
}

void swapWords(void* buffer, uint16_t byteCount) { copySwapWords(buffer, buffer, byteCount); }
