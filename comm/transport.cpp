// The telegram transport: opening and setting up the port, and the
// exchange of one framed telegram with the controller, half duplex.
//
// The line driver is switched with the modem-control lines: RTS on and DTR
// off sends, RTS off and DTR on receives.  The line rests in receive
// direction between telegrams.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "comm/transport.h"
#include "comm/vgcomm.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace vgcomm {

uint8_t telegramChecksum(const uint8_t* header, const uint8_t* data, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; i < kHeaderSize; ++i) sum = static_cast<uint8_t>(sum + header[i]);
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return static_cast<uint8_t>(0x100 - sum);
}

namespace {

std::unique_ptr<plat::SerialPort> g_port;
// Set by every set-up, cleared by the first telegram after it.
uint16_t g_firstTelegram = 0;
// How long each read step waits for its bytes.
uint32_t g_readTimeoutMs = 0;

void putLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

int transmitDirection() {
    if (int rc = g_port->setRts(true)) return rc;
    return g_port->setDtr(false);
}

int receiveDirection() {
    if (int rc = g_port->setRts(false)) return rc;
    return g_port->setDtr(true);
}

// Reads exactly count bytes within the read time-out of one step; fewer is
// the read fault 30.
int readStep(uint8_t* data, size_t count) {
    size_t got = 0;
    if (int rc = g_port->read(data, count, g_readTimeoutMs, got)) return rc;
    return got < count ? plat::kSerialReadFault : plat::kSerialOk;
}

// Waits for the start byte of the reply within the read time-out.  Bytes
// before it (noise on the line, the tail of a reply that came too late) are
// dropped.
int readStartByte() {
    plat::System& clock = plat::system();
    const uint64_t deadline = clock.clockMs() + g_readTimeoutMs;
    for (;;) {
        const uint64_t now = clock.clockMs();
        const uint32_t left = now < deadline ? static_cast<uint32_t>(deadline - now) : 0;
        uint8_t byte = 0;
        size_t got = 0;
        if (int rc = g_port->read(&byte, 1, left, got)) return rc;
        if (got == 0) return plat::kSerialReadFault;
        if (byte == kStartByte) return plat::kSerialOk;
    }
}

// Reads and drops count bytes: the rest of a reply too long to keep.
void dropBytes(size_t count) {
    std::array<uint8_t, 256> scratch{};
    while (count > 0) {
        size_t chunk = std::min(count, scratch.size());
        size_t got = 0;
        if (g_port->read(scratch.data(), chunk, g_readTimeoutMs, got) != 0 || got < chunk) break;
        count -= chunk;
    }
    g_port->discardInput();
}

}  // namespace
}  // namespace vgcomm

using namespace vgcomm;

extern "C" {

int ifuOpenCommDevice(int port) {
    if (port < plat::kFirstComPort || port > plat::kLastComPort) return plat::kSerialInvalidParameter;
    std::unique_ptr<plat::SerialPort> opened;
    if (int rc = plat::openSerialPort(port, opened)) return rc;
    g_port = std::move(opened);
    std::memset(CommInfo, 0, sizeof CommInfo);
    putLe32(CommInfo, static_cast<uint32_t>(g_port->descriptor()));
    putLe32(CommInfo + 4, static_cast<uint32_t>(port));
    return 0;
}

int ifuInitCommDevice(int seconds) {
    if (!g_port) return plat::kSerialFailure;
    g_firstTelegram = 1;
    if (int rc = g_port->setup()) return rc;
    const int64_t ms = static_cast<int64_t>(std::max(seconds, 0)) * 1000;
    g_readTimeoutMs = static_cast<uint32_t>(std::min<int64_t>(ms, UINT32_MAX));
    return receiveDirection();
}

int ifuTelegSendEmpf(uint8_t* headerOut, const uint8_t* dataOut, uint8_t* headerIn, uint8_t* dataIn) {
    if (!g_port) return plat::kSerialFailure;
    const size_t length = headerLength(headerOut);
    if (length > kMaxData || (length > 0 && dataOut == nullptr)) return plat::kSerialInvalidParameter;

    // Checksum, transmit direction, start of the frame.
    const uint8_t checksum = telegramChecksum(headerOut, dataOut, length);
    if (int rc = transmitDirection()) return rc;
    std::array<uint8_t, kFrameBufferSize> frame{};
    size_t size = 0;
    frame[size++] = kStartByte;
    for (size_t i = 0; i < kHeaderSize; ++i) frame[size++] = headerOut[i];

    // Before the first telegram after a set-up the line rests in
    // receive direction for 500 ms, then goes back to transmit.
    if (g_firstTelegram != 0) {
        if (int rc = receiveDirection()) return rc;
        plat::system().sleepMs(kFirstTelegramPauseMs);
        g_firstTelegram = 0;
    }
    if (int rc = transmitDirection()) return rc;

    // The whole frame in one write, after throwing away whatever came in
    // since the last reply, so that a late reply cannot pass for this one.
    if (length > 0) std::memcpy(frame.data() + size, dataOut, length);
    size += length;
    frame[size++] = checksum;
    frame[size++] = kEndByte;
    const uint32_t sendTimeoutMs = plat::serialLineTimeMs(size) + kSendSlackMs;
    if (int rc = g_port->discardInput()) return rc;
    if (int rc = g_port->write(frame.data(), size, sendTimeoutMs)) return rc;

    // Keep transmitting until the last stop bit has left, then listen.
    if (int rc = g_port->waitSent(sendTimeoutMs)) return rc;
    if (int rc = receiveDirection()) return rc;

    // The reply frame.
    if (int rc = readStartByte()) return rc;
    if (int rc = readStep(headerIn, kHeaderSize)) return rc;
    const size_t replyLength = headerLength(headerIn);
    if (replyLength > kMaxData) {
        // More than the caller's buffer holds: refused, and the rest of the
        // frame (data, checksum, end byte) does not stay on the line.
        dropBytes(replyLength + 2);
        return plat::kSerialBadLength;
    }
    if (replyLength > 0)
        if (int rc = readStep(dataIn, replyLength)) return rc;
    uint8_t received[2] = {};
    if (int rc = readStep(&received[0], 1)) return rc;
    if (int rc = readStep(&received[1], 1)) return rc;

    // The end byte first, then the checksum.
    if (received[1] != kEndByte) return plat::kSerialBadLength;
    if (received[0] != telegramChecksum(headerIn, dataIn, replyLength)) return plat::kSerialCrc;
    return 0;
}

int ifuCloseCommDevice(void) {
    g_port.reset();
    std::memset(CommInfo, 0, sizeof CommInfo);
    return 0;
}

int ifuSendByte(int value) {
    if (!g_port) return plat::kSerialFailure;
    if (int rc = transmitDirection()) return rc;
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    const uint32_t sendTimeoutMs = plat::serialLineTimeMs(1) + kSendSlackMs;
    if (int rc = g_port->write(&byte, 1, sendTimeoutMs)) return rc;
    if (int rc = g_port->waitSent(sendTimeoutMs)) return rc;
    g_port->setRts(false);
    g_port->setDtr(true);
    return 0;
}

}  // extern "C"
