// The library's exported data items and what happens when it is loaded.
#include <dlfcn.h>

#include "comm/vgcomm.h"

extern "C" {
uint8_t CommInfo[64] = {};
int32_t boDriverLoaded = 0;
void* hDll = nullptr;
}

namespace {

// Runs when the library is loaded.  The kernel's serial driver reports the
// line status, so nothing more is needed to work with the line: the load
// cannot fail.  hDll gets the library's own handle, the one dlopen returns
// for it; linked into a program, the program's handle.
__attribute__((constructor)) void libraryLoaded() {
    void* self = nullptr;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&libraryLoaded), &info) != 0 && info.dli_fname != nullptr)
        self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (self == nullptr) self = ::dlopen(nullptr, RTLD_LAZY);
    // Only the handle is wanted, not a further reference: the object stays
    // loaded as long as this code runs at all.
    if (self != nullptr) ::dlclose(self);
    hDll = self;
    boDriverLoaded = 1;
}

}  // namespace
