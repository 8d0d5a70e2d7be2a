// VGCOMM: the serial telegram library.  It opens a COM port, sets it up and
// exchanges one framed telegram at a time with the controller, half duplex.
// Its exported interface is plain C; buffers belong to the caller and are
// used only during a call.
#pragma once

#include <cstdint>

#if defined(VGCOMM_BUILD)
#define VGCOMM_API __attribute__((visibility("default")))
#else
#define VGCOMM_API
#endif

extern "C" {

VGCOMM_API int ifuOpenCommDevice(int port);
VGCOMM_API int ifuInitCommDevice(int seconds);
VGCOMM_API int ifuTelegSendEmpf(uint8_t* headerOut, const uint8_t* dataOut, uint8_t* headerIn,
                                uint8_t* dataIn);
VGCOMM_API int ifuCloseCommDevice(void);
VGCOMM_API int ifuSendByte(int value);

// The open port: handle, port number, saved time-outs and event mask.
VGCOMM_API extern uint8_t CommInfo[64];
// 1 while the library is ready for the serial line.
VGCOMM_API extern int32_t boDriverLoaded;
// The library's own module handle.
VGCOMM_API extern void* hDll;
}
