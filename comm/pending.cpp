// Placeholders of the serial telegram library until it is built: every
// port operation fails as "not supported", closing succeeds.
#include "comm/vgcomm.h"

#include "platform/console.h"

extern "C" {

uint8_t CommInfo[64] = {};
int32_t boDriverLoaded = 0;
void* hDll = nullptr;

int ifuOpenCommDevice(int) { return plat::kErrNotSupported; }
int ifuInitCommDevice(int) { return plat::kErrNotSupported; }
int ifuTelegSendEmpf(uint8_t*, const uint8_t*, uint8_t*, uint8_t*) {
    return plat::kErrNotSupported;
}
int ifuCloseCommDevice(void) { return 0; }
int ifuSendByte(int) { return plat::kErrNotSupported; }
}
