// Blocks of the project as the controller simulator holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// The block of a block file as the controller holds it: the block words
// behind the file's 32-byte header, as many as its header word 9 names,
// in the controller's byte order.
std::vector<uint8_t> controllerBlock(const std::string& file);

}  // namespace e2e
