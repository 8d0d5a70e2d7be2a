/*
 * Builds linked program files in memory and gives a reader the buffers to read them with. A test
 * describes blocks with programBlock or dataBlock, turns them into file bytes with
 * linkedProgramFile, and can cut out the link header with linkHeaderOf.
 */
#include "linkedprogram.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

// Words of 32 bits keep the block index aligned; the size is rounded up to whole words. The
// reader's pointers aim into area_, so a copy of this object would still point into the original's
// buffer.
ReaderArea::ReaderArea() : area_((kLinkedProgramAreaBytes + 3) / 4, 0u) {
    auto* bytes = reinterpret_cast<uint8_t*>(area_.data());
    reader.window = bytes;
    reader.blockIndex = area_.data() + kReaderWindowBytes / 4;
    reader.blockImage = bytes + kReaderWindowBytes + 4 * kReaderIndexEntries;
    reader.path = reinterpret_cast<char*>(reader.blockImage + kReaderImageBytes);
    reader.fileName = reader.path + kReaderPathBytes;
    reader.blockName = reader.fileName + kReaderNameBytes;
}

SyntheticBlock programBlock(uint16_t typeBits, uint8_t number, uint16_t units) {
    SyntheticBlock block;
    block.word3 = static_cast<uint16_t>(typeBits | number);
    block.units = units;
    return block;
}

SyntheticBlock dataBlock(uint8_t number, uint16_t units) {
    SyntheticBlock block;
    block.word2 = 0x0081;
    block.word3 = number;
    block.units = units;
    return block;
}

namespace {
void putWord(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
}  // namespace

std::string linkedProgramFile(const std::vector<SyntheticBlock>& blocks, uint16_t date, uint16_t time,
                              uint16_t crc) {
    std::string file(64, '\0');
    std::memcpy(file.data(), "04A0", 4);
    std::memcpy(file.data() + 32, "PROJ            ", 16);
    // The stamps overwrite part of the 16 name bytes, so they must follow the copy.
    putWord(file, 40, date);
    putWord(file, 42, time);
    // The CRC is stored high byte first, unlike the other words: 0x1234 becomes 0x12, 0x34.
    file[62] = static_cast<char>(crc >> 8);
    file[63] = static_cast<char>(crc & 0xFF);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const SyntheticBlock& block = blocks[b];
        // At least 36 bytes, so that the header words fit even when units is 0.
        std::string image(std::max<size_t>(4u * block.units, 36), '\0');
        for (size_t i = 36; i < image.size(); ++i) image[i] = static_cast<char>(b * 16 + i);
        putWord(image, 0, block.magic);
        putWord(image, 4, block.word2);
        putWord(image, 6, block.word3);
        putWord(image, 18, block.units);
        // Cutting shortens only the bytes; the header still states the full length.
        file += image.substr(0, std::min(image.size(), block.cutTo));
    }
    return file;
}

std::vector<uint8_t> linkHeaderOf(const std::string& linkedFile) {
    if (linkedFile.size() < 64) return {};
    return std::vector<uint8_t>(linkedFile.begin() + 32, linkedFile.begin() + 64);
}

}  // namespace testing_support
