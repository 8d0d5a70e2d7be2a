// The block CRCs by bytes through a table, for the loops that feed many
// bytes: most significant bit first, no reflection, no final xor.
#pragma once

#include <array>
#include <cstddef>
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

// The tables for up to sixteen bytes at a time: slice k, entry i is what
// byte i leaves in an empty register when k zero bytes follow it.
inline constexpr std::size_t kSlices = 16;
constexpr std::array<std::array<uint16_t, 256>, kSlices> makeSlices(const std::array<uint16_t, 256>& table) {
    std::array<std::array<uint16_t, 256>, kSlices> slices{};
    slices[0] = table;
    for (size_t k = 1; k < slices.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t before = slices[k - 1][i];
            slices[k][i] = static_cast<uint16_t>((before << 8) ^ table[before >> 8]);
        }
    return slices;
}

struct Tables {
    std::array<uint16_t, 256> bytes;
    std::array<uint16_t, 256> pairs;
    std::array<std::array<uint16_t, 256>, kSlices> slices;
};

constexpr Tables makeTables(uint16_t polynomial) {
    const std::array<uint16_t, 256> bytes = make(polynomial);
    return {bytes, makePairs(bytes), makeSlices(bytes)};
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

// Eight bytes into the register, b[0] first: the same as eight steps.  The
// register meets the first two bytes; the other six go through their
// slices apart, so that the look-ups do not wait for each other.
inline uint16_t step8(const Tables& t, uint16_t crc, const uint8_t (&b)[8]) {
    const auto x = static_cast<uint16_t>(crc ^ ((b[0] << 8) | b[1]));
    return static_cast<uint16_t>(t.slices[7][x >> 8] ^ t.slices[6][x & 0xFF] ^ t.slices[5][b[2]] ^
                                 t.slices[4][b[3]] ^ t.slices[3][b[4]] ^ t.slices[2][b[5]] ^
                                 t.slices[1][b[6]] ^ t.slices[0][b[7]]);
}

// Sixteen bytes into the register as eight pairs, each with its first byte
// in the high byte (p[0] first): the same as sixteen steps, the register
// meeting only the first pair.
inline uint16_t stepPairs8(const Tables& t, uint16_t crc, const uint16_t (&p)[8]) {
    const auto x = static_cast<uint16_t>(crc ^ p[0]);
    const auto& s = t.slices;
    return static_cast<uint16_t>(s[15][x >> 8] ^ s[14][x & 0xFF] ^ s[13][p[1] >> 8] ^ s[12][p[1] & 0xFF] ^
                                 s[11][p[2] >> 8] ^ s[10][p[2] & 0xFF] ^ s[9][p[3] >> 8] ^ s[8][p[3] & 0xFF] ^
                                 s[7][p[4] >> 8] ^ s[6][p[4] & 0xFF] ^ s[5][p[5] >> 8] ^ s[4][p[5] & 0xFF] ^
                                 s[3][p[6] >> 8] ^ s[2][p[6] & 0xFF] ^ s[1][p[7] >> 8] ^ s[0][p[7] & 0xFF]);
}

}  // namespace crctable
