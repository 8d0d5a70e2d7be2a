// What the controller simulator reports about itself in the tests of the
// information screens and in the end-to-end tests: the module registry of
// each controller kind and an error stack.  The standard modules carry the
// text numbers of the shipped data/JEBKS.TXT, the fail-safe modules the
// identification pairs of the shipped data/JEBKF.TXT; each registry has one
// module that neither file knows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace testing_support {

// Module words: text number (a multiple of 128) in the high nine bits.
inline std::array<uint16_t, 64> standardRegistry() {
    std::array<uint16_t, 64> words{};
    words[0] = 1536;    // central unit
    words[1] = 1408;    // power supply
    words[2] = 128;     // DI 16
    words[3] = 0xFF80;  // the module before, a second position
    words[4] = 384;     // DO 16
    words[5] = 1280;    // bus interface
    words[16] = 768;    // AI 8
    words[17] = 896;    // AO 4
    words[18] = 1024;   // counter
    words[32] = 1152;   // serial interface
    words[33] = 1664;   // memory card
    words[48] = 0x7F80; // no text
    return words;
}

// Identification pairs {id1, id2}.
inline std::array<std::array<uint16_t, 2>, 64> failSafeRegistry() {
    std::array<std::array<uint16_t, 2>, 64> pairs{};
    pairs[0] = {0x0110, 0x0001};  // digital input 16
    pairs[1] = {0x0120, 0x0001};  // digital input 32, pulsed
    pairs[2] = {0x0210, 0x0001};  // digital output 16
    pairs[3] = {0x8001, 0x0008};  // test pulse module 8
    pairs[16] = {0x8001, 0x0003}; // not in the catalogue
    return pairs;
}

// The error stack {w0, w1, w2, w3}: four filled entries, one for each way
// the details may be absent, then two empty ones.  The text keys (low byte
// of w0, low byte of w1) are listed in tests/sim/README.md.
inline std::vector<std::array<uint16_t, 4>> controllerErrorStack() {
    return {
        {0x0105, 0x0001, 0xFFFF, 0xFFFF},  // key 0x0501: no details
        {0x0021, 0x0002, 0xFFFF, 0x0007},  // key 0x2102: w3 only
        {0x0130, 0x0003, 0x1234, 0xFFFF},  // key 0x3003: w2 only
        {0x0044, 0x0004, 0x0012, 0x0056},  // key 0x4404: both
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    };
}

}  // namespace testing_support
