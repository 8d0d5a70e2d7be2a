// The linked program file for the reader's and the controller operations'
// tests: a zeroed work area with a reader over it, laid out as the online
// session lays it out, and synthetic linked program files written block by
// block from their layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/link.h"

namespace testing_support {

// The reader's work area: window, block index, block image, path, file
// name and block name, zeroed, in one allocation.
class ReaderArea {
public:
    ReaderArea();
    LinkedProgramReader reader;
    // The window's bytes at an offset (the file's link header at 32, the
    // controller's at 68).
    const uint8_t* window(int offset = 0) const { return reader.window + offset; }

private:
    std::vector<uint32_t> area_;
};

// One block of a synthetic linked program file: a header of 36 bytes
// (0x5A5A, word 2, word 3 the type bits and number, word 9 the length in
// 4-byte units) and a body of filler bytes up to the length.
struct SyntheticBlock {
    uint16_t word2 = 0x0080;
    uint16_t word3 = 0;
    uint16_t units = 9;
    // The bytes written: 4 x units unless cut (truncated last block).
    size_t cutTo = SIZE_MAX;
    uint16_t magic = 0x5A5A;
};
// Program blocks by type bits (0x8000 OB, 0x2000 PB, 0x4000 FB, 0x1000 SB)
// and a data block (word 2 bit 0).
SyntheticBlock programBlock(uint16_t typeBits, uint8_t number, uint16_t units);
SyntheticBlock dataBlock(uint8_t number, uint16_t units);
// The 64 bytes of headers (the link header's name "PROJ", stamp words and
// CRC bytes as given) and the blocks.
std::string linkedProgramFile(const std::vector<SyntheticBlock>& blocks, uint16_t date = 0x3E61,
                              uint16_t time = 0x2A0C, uint16_t crc = 0x1234);

// The link header of a linked program file (its bytes 32-63), as the
// controller keeps it beside the program it was sent.
std::vector<uint8_t> linkHeaderOf(const std::string& linkedFile);

}  // namespace testing_support
