// The 16-bit words of the program's files, low byte first, read and
// written one at a time at a byte position.
#pragma once

#include <cstdint>
#include <vector>

// The word at the two bytes.
inline uint16_t getWord(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Stores the word in the two bytes.
inline void putWord(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Appends the word to the end of the content.
inline void appendWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
