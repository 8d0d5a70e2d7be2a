// The generated bus data for the controller ("KR_LNK.KN1") as the fieldbus
// DB build of the controller configurator reads it: the marks, the DB
// number, the header length and the section ends of the file header, the
// data region and the listing behind it.  Written from the build's view of
// the file, not from the generator, so that tests of either side read the
// same files the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct BusDataFile {
    uint16_t mark0 = 0;      // 0x7070
    uint16_t mark2 = 0;      // anything but 0x7070
    uint16_t mainDb = 0;     // F
    uint16_t headerPart = 0; // A: where section 1 (the device data) starts
    uint32_t end1 = 0;       // B, C, D: where sections 1, 2 and 3 end
    uint32_t end2 = 0;
    uint32_t end3 = 0;
    std::vector<uint8_t> data;  // D bytes from file offset 56
    std::string listing;        // everything behind the data

    uint16_t word(uint32_t w) const {
        return 2 * w + 1 < data.size() ? static_cast<uint16_t>(data[2 * w] | data[2 * w + 1] << 8) : 0;
    }
    // The listing line of data byte k: 45 characters from (k / 2) x 45.
    std::string lineOfByte(uint32_t k) const {
        const size_t at = (k / 2) * 45u;
        return at + 45 <= listing.size() ? listing.substr(at, 45) : std::string();
    }
};

// Reads the file's bytes; false (and `problem` says why) when they are too
// short for the header or for the data it announces.
bool readBusDataFile(const std::string& bytes, BusDataFile& file, std::string& problem);

// What the fieldbus DB build relies on, each failed rule as one line: the
// marks, the section order, the overwrite DB number in word 238, the
// section places in words 26 and 27, the module-section table against the
// data it points at, and one 45-character listing line per data word.
std::vector<std::string> busDataProblems(const BusDataFile& file);

}  // namespace testing_support

namespace testing_support {

// A fieldbus data block as the controller holds it and request 11 returns
// it: a header of g_headerBytes bytes (words high byte first: 0x5A5A,
// 0xA5A5, flags 0x97 with the type-table units R / 8 in the high byte, the
// number, L in word 9), one format byte 0xC0 per data word, then the data
// padded with zeros to R bytes, a multiple of 8.
std::vector<uint8_t> controllerDataBlock(uint8_t number, const std::vector<uint8_t>& data);

// The data region of a committed generated file in tests/buscfg/golden
// and the main fieldbus DB number its header names; throws when the file
// is missing or damaged.
std::vector<uint8_t> generatedBusData(const std::string& name, uint16_t& mainDb);
// The data of the configuration DB (DB002) as far as the read-back of the
// bus configuration looks at it: byte 15 names the fieldbus data block.
std::vector<uint8_t> configurationDbData(uint8_t fieldbusDb);

}  // namespace testing_support

namespace testing_support {

// A small "KR_LNK.KN1" written from its layout, for the fieldbus DB build:
// the 56-byte header (0x7070, a second mark, F at 16, A at 28, B, C and D
// at 32, 36 and 40), D data bytes and one 45-character listing line per
// data word.  The data: "ZLK " and 0xFFFD in words 0-2, word 3 0, words 26
// and 27 0x8000 | the word offsets of sections 3 and 2 when they are not
// empty, the module-section table in words 30-157 and F + 1 in word 238;
// every other byte k is busDataByte(k).  The module sections lie back to
// back at the end of section 1, entry 0 first.  Listing line w is
// busListingLine(w).
struct BusDataSpec {
    uint16_t mainDb = 20;
    uint16_t headerPart = 478;        // A
    uint32_t length1 = 100;           // section 1, module sections included
    uint32_t length2 = 0;
    uint32_t length3 = 0;
    std::vector<uint8_t> moduleSizes;  // in bytes, entry 0 first
    uint16_t mark0 = 0x7070;
    uint16_t mark2 = 0x0170;
    // Listing lines left out at the end.
    uint32_t missingLines = 0;
};
std::string busDataFile(const BusDataSpec& spec);
uint8_t busDataByte(uint32_t k);
std::string busListingLine(uint32_t word);

}  // namespace testing_support

namespace testing_support {

// The data of a fieldbus DB block file of a fail-safe project (32-byte file
// header, 36-byte block header whose byte 5 gives R / 8, R / 2 format
// bytes, R data bytes, 45-character note lines): two data bytes per note
// line, or the 128 bytes of the overwrite DB, which has none.
std::string fieldbusDbData(const std::string& file);

}  // namespace testing_support
