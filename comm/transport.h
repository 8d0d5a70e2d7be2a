// The library's private pieces that its tests reach: the frame's limits and
// the checksum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vgcomm {

constexpr uint8_t kStartByte = 0x0A;
constexpr uint8_t kEndByte = 0x0D;
constexpr size_t kHeaderSize = 6;
// The longest data part of a telegram in either direction.
constexpr size_t kMaxData = 512;
// Start byte, header, checksum and end byte around the data.
constexpr size_t kFrameOverhead = 1 + kHeaderSize + 1 + 1;
// The buffer the outgoing frame is built in.
constexpr size_t kFrameBufferSize = 600;
static_assert(kMaxData + kFrameOverhead <= kFrameBufferSize);
// The line stays in receive direction this long before the first telegram
// after a set-up, so that the controller's receiver settles.
constexpr uint32_t kFirstTelegramPauseMs = 500;
// What the transmitter wait allows beyond the line time of the frame.
constexpr uint32_t kSendSlackMs = 500;

// The data length L in bytes 1-2 of a header, low byte first.
inline uint16_t headerLength(const uint8_t* header) {
    return static_cast<uint16_t>(header[1] | (header[2] << 8));
}

// The two's complement of the 8-bit sum of the six header bytes and the
// length data bytes: header, data and checksum sum to 0 modulo 256.
uint8_t telegramChecksum(const uint8_t* header, const uint8_t* data, size_t length);

}  // namespace vgcomm
