// Allocation without exceptions, with a failure that tests can inject.
#pragma once

#include <cstddef>

namespace plat {

// Zero-filled memory of size bytes, or nullptr.  Free with freeMemory().
void* allocateZeroed(std::size_t size);
void freeMemory(void* block);

// Makes the n-th following allocation (1 = the next one) fail; 0 turns the
// injected failure off.
void failAllocationAt(int n);

}  // namespace plat
