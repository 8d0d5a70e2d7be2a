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

inline constexpr std::array<uint16_t, 256> k1201 = make(0x1201);
inline constexpr std::array<uint16_t, 256> k8005 = make(0x8005);

// One byte into the register.
inline uint16_t step(const std::array<uint16_t, 256>& table, uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ byte) & 0xFF]);
}

}  // namespace crctable
