// A data block as the controller holds it after a transfer, made from its
// block file: the block behind the 32-byte file header, 4 x header word 9
// bytes, with the 18 header words high byte first and the type table and
// data words as they lie in the file (low byte first).  For the controller
// simulator's block memory (putBlock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Empty when the file is too short for its header or its length.
std::vector<uint8_t> controllerDbImage(const std::string& blockFile);

}  // namespace testing_support
