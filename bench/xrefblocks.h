// The program blocks of the cross-reference benchmarks: block files of
// statements that use inputs, outputs, flag words, timers, KF constants
// and data blocks, each with an operand that changes from statement to
// statement and block to block, so that a whole project gives many
// thousands of uses over many operands.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/checkwords.h"

namespace xrefblocks {

constexpr uint16_t kFailSafeFlags = 0x94;
constexpr int kHeaderUnits = 9;
constexpr int kBlockUnits = 521;
constexpr uint16_t kBlockEnd = 0xF400;

// Statement n of the block numbered `block`.
inline void addStatement(std::vector<uint16_t>& words, int block, int n) {
    const auto byte = static_cast<uint16_t>((block * 7 + n) % 128);
    const auto bitNo = static_cast<uint16_t>(n % 8);
    switch (n % 6) {
    case 0: words.insert(words.end(), {0x1020, static_cast<uint16_t>(byte * 32 + bitNo)}); break;  // U E
    case 1: words.insert(words.end(), {0x0830, static_cast<uint16_t>(byte * 32 + bitNo)}); break;  // = A
    case 2: words.insert(words.end(), {0x0448, static_cast<uint16_t>(byte * 32)}); break;          // L MW
    case 3: words.insert(words.end(), {0x04E8, static_cast<uint16_t>(n - 250)}); break;            // L KF
    case 4: words.insert(words.end(), {0x1070, static_cast<uint16_t>(byte)}); break;               // U T
    default: words.insert(words.end(), {0xE010, static_cast<uint16_t>(byte % 64)}); break;         // A DB
    }
}

// The file of a fail-safe program block of `units` units: the 32-byte file
// header, the sealed block image and its empty statement texts.
inline std::vector<uint8_t> blockFileBytes(uint16_t identity, int units) {
    std::vector<uint16_t> words(2 * kHeaderUnits, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = kFailSafeFlags;
    words[3] = identity;
    for (int n = 0; n < units - kHeaderUnits - 1; ++n) addStatement(words, identity & 0xFF, n);
    words.insert(words.end(), {kBlockEnd, 0});
    words[9] = static_cast<uint16_t>(words.size() / 2);
    words[5] = 0;
    words[5] = crcBlock(words.data(), words.size());
    const char* header = "04A0    FS                      ";
    std::vector<uint8_t> bytes(header, header + 32);
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    bytes.resize(bytes.size() + 16 * (words.size() / 2 - 2), 0);
    return bytes;
}

}  // namespace xrefblocks
