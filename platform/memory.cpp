#include "platform/memory.h"

#include <cstdlib>

namespace plat {

namespace {
int g_failAt = 0;  // allocations left until the injected failure, 0 = none
}

void* allocateZeroed(std::size_t size) {
    if (g_failAt > 0 && --g_failAt == 0) return nullptr;
    return std::calloc(1, size == 0 ? 1 : size);
}

void freeMemory(void* block) { std::free(block); }

void failAllocationAt(int n) { g_failAt = n > 0 ? n : 0; }

}  // namespace plat
