/*
 * Cuts a data block out of a block file by the length in the block's own header, and turns its
 * header words into the controller's byte order.
 */
#include "controllerdb.h"

#include <utility>

namespace testing_support {

std::vector<uint8_t> controllerDbImage(const std::string& blockFile) {
    constexpr size_t kFileHeader = 32;
    constexpr size_t kHeaderWords = 18;
    constexpr size_t kLengthWord = 9;
    if (blockFile.size() < kFileHeader + 2 * kHeaderWords) return {};
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(blockFile[i]); };
    const size_t units = byteAt(kFileHeader + 2 * kLengthWord) | byteAt(kFileHeader + 2 * kLengthWord + 1) << 8;
    // A length below 9 units (36 bytes) could not hold the 18 words swapped below.
    if (4 * units < 2 * kHeaderWords || blockFile.size() < kFileHeader + 4 * units) return {};
    std::vector<uint8_t> image(blockFile.begin() + kFileHeader, blockFile.begin() + kFileHeader + 4 * units);
    for (size_t w = 0; w < kHeaderWords; ++w) std::swap(image[2 * w], image[2 * w + 1]);
    return image;
}

}  // namespace testing_support
