// Serial ports: COM1 to COM8 as the telegram library uses them.
//
// A port is opened by its COM number; by default COMn is the device
// /dev/ttyS(n-1), and the environment variable ZLKVG_COMn names another
// device (a USB adapter such as /dev/ttyUSB0, or the slave of a
// pseudo-terminal in tests).  The open is exclusive.  The port offers what
// a half-duplex telegram exchange needs: the line set-up, the two
// modem-control lines that switch the line driver, discarding stale input,
// writing a whole buffer, waiting until the transmitter is empty and
// reading with a deadline.  Nothing here waits by spinning: every wait
// blocks in poll or a sleep until its event or its deadline.
//
// Every operation returns 0 or a Windows error number (never an errno
// value), because the callers read the low bits of the result.
//
// Two implementations stand behind the interface: the device port on
// termios (serial_linux.cpp) and MemorySerialPort (serial_memory.h) for
// tests, which records every call.  setSerialOpener lets a test hand its own
// port to whoever opens one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

// Results of the serial operations.
enum SerialResult : int {
    kSerialOk = 0,
    kSerialNoDevice = 2,          // no such device
    kSerialAccessDenied = 5,      // no permission to open it
    kSerialInvalidData = 13,      // the line status could not be read
    kSerialCrc = 23,              // reply checksum wrong
    kSerialBadLength = 24,        // reply end byte or length wrong
    kSerialReadFault = 30,        // fewer bytes than asked before the deadline
    kSerialInUse = 32,            // another user holds the port
    kSerialFailure = 31,          // any other failed system call
    kSerialInvalidParameter = 87, // port number or length out of range
    kSerialTimeout = 1460,        // the transmitter did not empty in time
};

// The COM numbers a port can have.
constexpr int kFirstComPort = 1;
constexpr int kLastComPort = 8;

// The controller's line: 19200 baud, 8 data bits, even parity, 1 stop bit;
// 11 bits on the line per character.
constexpr uint32_t kSerialBaud = 19200;
constexpr uint32_t kSerialBitsPerChar = 11;

// Milliseconds the line needs for count characters, rounded up.
constexpr uint32_t serialLineTimeMs(size_t count) {
    return static_cast<uint32_t>((count * kSerialBitsPerChar * 1000 + kSerialBaud - 1) / kSerialBaud);
}

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // The descriptor of the open device (0 when there is none).
    virtual int descriptor() const = 0;
    // Raw mode, 19200 baud, 8 data bits, even parity checked, 1 stop bit,
    // no flow control, reads that do not block.  The settings are not read
    // back: a pseudo-terminal keeps neither speed nor parity.
    virtual int setup() = 0;
    // Raises or drops RTS / DTR.  A device without modem lines (a
    // pseudo-terminal) accepts both as done.
    virtual int setRts(bool on) = 0;
    virtual int setDtr(bool on) = 0;
    // Throws away every byte received and not yet read.
    virtual int discardInput() = 0;
    // Writes all count bytes, the rest after a partial write, within
    // timeoutMs; 1460 when the device takes no more in time.
    virtual int write(const uint8_t* data, size_t count, uint32_t timeoutMs) = 0;
    // Waits until the last bit written has left the line, at most
    // timeoutMs; 1460 when it has not, 13 when the device cannot tell.
    virtual int waitSent(uint32_t timeoutMs) = 0;
    // Reads up to count bytes, waiting at most timeoutMs for all of them.
    // received tells how many came; fewer than count means the deadline
    // passed (result 0) or the device failed (its error).
    virtual int read(uint8_t* data, size_t count, uint32_t timeoutMs, size_t& received) = 0;
};

// The device path of a COM number 1..8: ZLKVG_COMn if set and not empty,
// else /dev/ttyS(n-1).  Empty for a number out of range.
std::string serialDevicePath(int port);

// Opens the device of COM number port exclusively.  Returns 0 and the port,
// 87 for a number out of range, 2 when there is no such device, 5 without
// permission, 32 when the port is in use, 31 on any other failure.
int openSerialPort(int port, std::unique_ptr<SerialPort>& opened);

// Opens a device path as openSerialPort does.
int openSerialDevice(const std::string& path, std::unique_ptr<SerialPort>& opened);

// Tests put their own ports under openSerialPort; an empty function
// restores the devices.
using SerialOpener = std::function<int(int port, std::unique_ptr<SerialPort>& opened)>;
void setSerialOpener(SerialOpener opener);

}  // namespace plat
