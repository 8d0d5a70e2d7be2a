// Block check words: the fail-safe CRC, the standard word sum, the
// parameter check sum, and the CRCs built from the same primitive.
#pragma once

#include <cstdint>

// One byte into the CRC with the polynomial 0x1201 (most significant bit
// first, no reflection, no final xor).
uint16_t crcByte1201(uint16_t crc, uint8_t byte);
// The 0x1201 CRC over count words, each fed by value (high byte first),
// continued from start.
uint16_t crcOfBuffer(const uint16_t* words, int16_t count, uint16_t start);
