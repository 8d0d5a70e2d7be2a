// Error stacks of bus devices as a controller answers request 100 for them,
// laid out byte for byte: a header of 5 to 16 big-endian words (word 0 its
// length in words, word 2 0x1000 for a generic device), then entries of a
// code word, a station word and a parameter count word, each followed by
// its parameter bytes.  The sample devices, one of each kind, carry stacks
// whose entries together use every code the shipped bus message files
// know, and the one code they leave without text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One entry of a device's stack; bit 0x100 of the code marks an F entry.
struct BusStackEntry {
    uint16_t code = 0;
    uint16_t station = 0;
    std::vector<uint8_t> params;
};

// The stack bytes: a header of `headerWords` words whose word 2 is `mark`,
// then `garbage` (bytes a decoder cannot read as an entry), then the
// entries.
std::vector<uint8_t> busStackBytes(const std::vector<BusStackEntry>& entries, uint16_t mark = 0,
                                   uint16_t headerWords = 5, const std::vector<uint8_t>& garbage = {});

// The word of a generic device's stack header (word 2).
inline constexpr uint16_t kGenericStackMark = 0x1000;
// The code byte of the I/O devices that has no text in the shipped files.
inline constexpr uint8_t kStackCodeWithoutText = 0x16;

// A device of the sample bus: its address, its kind word, manufacturer and
// type in the configuration, and the stack it answers with.
struct SampleStackDevice {
    const char* what;
    uint8_t address;
    uint16_t kindWord;
    uint16_t manufacturer;
    uint16_t type;
    std::vector<BusStackEntry> entries;
    uint16_t mark;
    uint16_t headerWords;
    std::vector<uint8_t> stack() const { return busStackBytes(entries, mark, headerWords); }
};

// The sample bus: the management device (32, the Project LD), a logic
// device (40), an 8-input/8-output device (33), a 16-input device (34) and
// a generic device (36).
const std::vector<SampleStackDevice>& sampleStackDevices();

// The head of a decoded entry line, as "F-23 │ 45 │ 0 │ " ('S' for an
// entry without bit 0x100; the bar is the line character of code page 850),
// for entries without the sub bits (9-14) of the code word, as the
// samples' are.
std::string busStackLineHead(const BusStackEntry& entry);

}  // namespace testing_support
