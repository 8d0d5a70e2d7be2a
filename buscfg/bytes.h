// Little-endian words in the byte buffers of the bus configuration
// (descriptions, images, device records).  Reads and writes past the end
// of the buffer do nothing: a read gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace buscfg_bytes {

inline uint16_t wordAt(std::span<const uint8_t> bytes, size_t at) {
    if (at + 2 > bytes.size()) return 0;
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline void setWordAt(std::span<uint8_t> bytes, size_t at, uint16_t value) {
    if (at + 2 > bytes.size()) return;
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace buscfg_bytes
