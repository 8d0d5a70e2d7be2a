// The CRC with the polynomial 0x1201 that stamps the text files and their
// indexes (and that the block check words are built from).
#include "ui/ui.h"

uint16_t crcByte1201(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1201)
                             : static_cast<uint16_t>(crc << 1);
    return crc;
}
