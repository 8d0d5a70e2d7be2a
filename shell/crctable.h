// The block CRCs by bytes through a table, for the loops that feed many
// bytes: most significant bit first, no reflection, no final xor.
#pragma once

#include <array>
#include <cstdint>

namespace crctable {

// Entry i: what the register's top byte i leaves after eight shifts.
constexpr std::array<uint16_t, 256> make(uint16_t polynomial) {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        auto crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ polynomial)
                                 : static_cast<uint16_t>(crc << 1);
        table[i] = crc;
    }
    return table;
}

// The table for two bytes at a time: entry i is what the register's top
// byte i leaves after sixteen shifts.  The CRC is linear, so the low byte's
// share comes from the one-byte table apart, and the two look-ups of a
// pair do not wait for each other.
constexpr std::array<uint16_t, 256> makePairs(const std::array<uint16_t, 256>& table) {
    std::array<uint16_t, 256> pairs{};
    for (unsigned i = 0; i < 256; ++i)
        pairs[i] = static_cast<uint16_t>(((table[i] & 0xFF) << 8) ^ table[table[i] >> 8]);
    return pairs;
}

struct Tables {
    std::array<uint16_t, 256> bytes;
    std::array<uint16_t, 256> pairs;
};

constexpr Tables makeTables(uint16_t polynomial) {
    const std::array<uint16_t, 256> bytes = make(polynomial);
    return {bytes, makePairs(bytes)};
}

inline constexpr Tables k1201 = makeTables(0x1201);
inline constexpr Tables k8005 = makeTables(0x8005);

// One byte into the register.
inline uint16_t step(const Tables& t, uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ t.bytes[((crc >> 8) ^ byte) & 0xFF]);
}

// Two bytes into the register, `first` first: the same as two steps.
inline uint16_t step2(const Tables& t, uint16_t crc, uint8_t first, uint8_t second) {
    return static_cast<uint16_t>(t.pairs[((crc >> 8) ^ first) & 0xFF] ^ t.bytes[((crc & 0xFF) ^ second) & 0xFF]);
}

}  // namespace crctable
