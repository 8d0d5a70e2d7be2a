// VGCOMM: the serial telegram library.  It opens a COM port, sets it up and
// exchanges one framed telegram at a time with the controller, half duplex.
// Its exported interface is plain C; buffers belong to the caller and are
// used only during a call.
//
// Every result is 0 or a Windows error number: 2 no such port device, 5 no
// permission, 13 line status unreadable, 23 reply checksum wrong, 24 reply
// end byte wrong or reply longer than 512 bytes, 30 a read got fewer bytes
// than asked within the time-out, 31 any other failed system call (also: no
// port open), 32 port in use, 87 port number out of 1..8 or outgoing data
// longer than 512 bytes, 1460 the transmitter did not empty in time.
//
// Frame on the wire: 0x0A, the 6 header bytes (bytes 1-2 the data length L,
// low byte first, at most 512), L data bytes, the checksum (two's complement
// of the 8-bit sum of header and data), 0x0D.
#pragma once

#include <cstdint>

#if defined(VGCOMM_BUILD)
#define VGCOMM_API __attribute__((visibility("default")))
#else
#define VGCOMM_API
#endif

extern "C" {

// Opens COM port 1..8 exclusively (87 for any other number, touching
// nothing).  A failed open leaves CommInfo as it was.
VGCOMM_API int ifuOpenCommDevice(int port);
// Sets the open port up for the controller's line (19200 baud, 8E1, raw),
// puts the line into receive direction and keeps the read time-out of
// seconds.  The next telegram is the first after a set-up.
VGCOMM_API int ifuInitCommDevice(int seconds);
// Sends one telegram (headerOut and the L bytes of dataOut, which may be
// null when L is 0) and reads the reply into headerIn (may be headerOut)
// and dataIn (room for 512 bytes).  0 when a whole, well-formed reply came.
VGCOMM_API int ifuTelegSendEmpf(uint8_t* headerOut, const uint8_t* dataOut, uint8_t* headerIn,
                                uint8_t* dataIn);
// Closes the port, if one is open, and clears CommInfo.  Always 0.
VGCOMM_API int ifuCloseCommDevice(void);
// Sends the low byte of value alone, without frame.
VGCOMM_API int ifuSendByte(int value);

// The open port: bytes 0-3 the device descriptor and bytes 4-7 the port
// number (both low byte first), every other byte zero; all zero when no
// port is open.
VGCOMM_API extern uint8_t CommInfo[64];
// 1 once the library is loaded and ready for the serial line.
VGCOMM_API extern int32_t boDriverLoaded;
// The library's own module handle (as dlopen would return it).
VGCOMM_API extern void* hDll;
}
