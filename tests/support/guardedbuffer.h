// An output buffer of a given capacity followed by a guard: a reader that
// is handed the capacity must write nothing into the guard.  Every byte
// starts as kFill.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct GuardedBuffer {
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kFill = 0xA5;

    explicit GuardedBuffer(size_t capacity) : capacity(capacity), bytes(capacity + kGuard, kFill) {}
    uint8_t* data() { return bytes.data(); }
    // Nothing written past the capacity.
    bool guardIntact() const {
        return std::all_of(bytes.begin() + static_cast<long>(capacity), bytes.end(),
                           [](uint8_t b) { return b == kFill; });
    }
    // Nothing written at all.
    bool untouched() const {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == kFill; });
    }
    std::string text(size_t from, size_t size) const {
        return std::string(bytes.begin() + static_cast<long>(from),
                           bytes.begin() + static_cast<long>(from + size));
    }
    // The little-endian word at a byte offset.
    uint16_t word(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

    size_t capacity;
    std::vector<uint8_t> bytes;
};

}  // namespace testing_support
