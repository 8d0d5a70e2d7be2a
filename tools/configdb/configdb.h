// The configuration data block DB002 of a fail-safe project, written from
// its layout apart from the program's configurator: the block file header,
// the block header (name "SYS-DB2", 218 or 222 format units, sealed with
// its length and check word), one format byte per data word, and the data
// words with the values of a new configuration, of which a caller sets the
// option bits (word 6), the bytes 14-29 (shutdownDb, busDb and 14 more),
// the controller type (word 18), the layout generation (word 19), the nine
// module identification pairs (words 20-37), in the 888-word form the nine
// slot module words (words 872-880), and any further words.  No note lines
// follow the data.
//
// The demo generator writes the demo's DB002 with it, and the tests write
// the DB002 of their projects with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace configdb {

inline constexpr const char* kConfigDbFileName = "DB002.BIN";
inline constexpr uint16_t kConfigDbShortWords = 872;
inline constexpr uint16_t kConfigDbLongWords = 888;

struct ConfigDb {
    uint16_t words = kConfigDbShortWords;  // 872 or 888
    uint16_t optionBits = 0xFFFF;
    // Data bytes 14-29: shutdownDb, busDb, then 14 bytes carried.
    std::array<uint8_t, 16> parameterBytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint16_t controllerType = 0xFFFF;
    uint16_t configFormat = 0x20;
    // {first, second} identification word of the module of each slot; {0, 0}
    // an empty slot.
    std::array<std::array<uint16_t, 2>, 9> identPairs{};
    // The 888-word form only: the module number of each slot, 0 for none.
    std::array<uint16_t, 9> slotList{};
    // Any further data words {word, value}, set last (basic data 0-5, test
    // pulses 544-838, interrupts 840-871, the 2-pole lists from word 100 and
    // 400, ...).
    std::vector<std::pair<uint16_t, uint16_t>> setWords;
    // The block's time stamp, header words 6 and 7: (year << 5) | month and
    // (day << 11) | (hour << 6) | minute; 0 for none.
    std::array<uint16_t, 2> stamp{};
};

// The data words, low byte first as they lie in the file.
std::string configDbData(const ConfigDb& db);
// The format bytes of the form: one per data word.
std::string configDbFormats(uint16_t words);
// The whole block file: the fail-safe file header without stamp, the block
// header (sealed with its length and check word), format bytes and data.
std::string configDbFile(const ConfigDb& db);

}  // namespace configdb
