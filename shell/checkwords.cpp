// Check words: the CRC with the polynomial 0x1201.
#include "shell/shell.h"

uint16_t crcByte1201(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1201)
                             : static_cast<uint16_t>(crc << 1);
    return crc;
}

uint16_t crcOfBuffer(const uint16_t* words, int16_t count, uint16_t start) {
    uint16_t crc = start;
    for (int16_t i = 0; i < count; ++i) {
        crc = crcByte1201(crc, static_cast<uint8_t>(words[i] >> 8));
        crc = crcByte1201(crc, static_cast<uint8_t>(words[i] & 0xFF));
    }
    return crc;
}
