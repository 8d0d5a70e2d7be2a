/*
 * Turns a block file into the bytes the controller simulator holds.
 */
#include "controllerblocks.h"

#include <algorithm>
#include <cstring>

#include "shell/byteorder.h"

namespace e2e {

std::vector<uint8_t> controllerBlock(const std::string& file) {
    std::vector<uint16_t> words;
    for (size_t at = 32; at + 1 < file.size(); at += 2)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(file[at]) |
                                              static_cast<uint8_t>(file[at + 1]) << 8));
    // Word 9 counts pairs of words: a value of 20 keeps 40 words, 80 bytes. The minimum keeps a
    // short file from being padded with zeros.
    if (words.size() > 9) words.resize(std::min<size_t>(words.size(), 2u * words[9]));
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

}  // namespace e2e
