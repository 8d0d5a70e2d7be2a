// The generated bus data for the controller as the fieldbus DB build reads it.
#include "busdata.h"

#include <algorithm>
#include <stdexcept>

#include "shell/records.h"
#include "testpaths.h"
#include "testsupport.h"

#include <cstdio>

namespace testing_support {

namespace {

// Low byte first: the bytes 0x70 0x01 give 0x0170. The casts keep bytes from 0x80 up from being
// sign-extended into the high byte. The caller must have checked that both bytes exist.
uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

bool readBusDataFile(const std::string& bytes, BusDataFile& file, std::string& problem) {
    if (bytes.size() < 56) {
        problem = "shorter than the 56-byte header";
        return false;
    }
    file.mark0 = u16(bytes, 0);
    file.mark2 = u16(bytes, 2);
    file.mainDb = u16(bytes, 16);
    file.headerPart = u16(bytes, 28);
    file.end1 = u32(bytes, 32);
    file.end2 = u32(bytes, 36);
    file.end3 = u32(bytes, 40);
    // Subtracting the header from the size, which is at least 56 here, avoids the 32-bit overflow
    // that adding 56 to a huge end3 could cause. On this failure the header fields are already
    // set, while data and listing keep their old contents.
    if (bytes.size() - 56 < file.end3) {
        problem = "the data region of " + std::to_string(file.end3) + " bytes is not there";
        return false;
    }
    file.data.assign(bytes.begin() + 56, bytes.begin() + 56 + file.end3);
    file.listing = bytes.substr(56 + file.end3);
    return true;
}

// Goes through the rules without stopping at the first failure. Since word() gives 0 behind the
// end of the data, short data shows up as wrong words and not as a read out of range.
std::vector<std::string> busDataProblems(const BusDataFile& f) {
    std::vector<std::string> problems;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok) problems.push_back(what);
    };
    expect(f.mark0 == 0x7070, "word 0 is " + hex(f.mark0) + ", not 0x7070");
    expect(f.mark2 != 0x7070, "word 1 is 0x7070");
    expect(f.headerPart == 478, "A is " + std::to_string(f.headerPart) + ", not 478");
    expect(f.headerPart <= f.end1 && f.end1 <= f.end2 && f.end2 <= f.end3, "the sections A <= B <= C <= D are out of order");
    expect(f.word(3) == 0, "data word 3 (next DB) is not 0");
    expect(f.word(238) == static_cast<uint16_t>(f.mainDb + 1), "data word 238 is not F + 1");
    const auto sectionWord = [&](uint32_t w, uint32_t start, uint32_t end, const char* name) {
        // An empty section has no place to check, so its word may hold anything. A section
        // starting at byte 578 must be noted as 0x8000 | 289, which is 0x8121.
        if (start == end) return;
        expect(f.word(w) == (0x8000 | (start / 2)),
               std::string("data word ") + std::to_string(w) + " is " + hex(f.word(w)) + ", not 0x8000 | the " + name +
                   " section's word offset");
    };
    sectionWord(26, f.end2, f.end3, "third");
    sectionWord(27, f.end1, f.end2, "second");
    // The module-section table: {size << 8 | F, word offset}, each inside
    // section 1, whose module sections follow each other.
    for (uint32_t entry = 0; entry < 64; ++entry) {
        // Entries are two words apart: entry 0 is in words 30 and 31, entry 63 in words 156 and
        // 157.
        const uint16_t sizeDb = f.word(30 + 2 * entry);
        const uint16_t offset = f.word(31 + 2 * entry);
        if (sizeDb == 0 && offset == 0) continue;
        const std::string name = "module-section entry " + std::to_string(entry);
        expect((sizeDb & 0xFF) == (f.mainDb & 0xFF), name + " names DB " + std::to_string(sizeDb & 0xFF));
        const uint32_t start = 2u * offset;
        const uint32_t size = sizeDb >> 8;
        // The first word of section 1 is not open to a module section: with A = 478 the lowest
        // start accepted is 480.
        expect(start >= f.headerPart + 2u && start + size <= f.end1, name + " lies outside section 1");
    }
    // 578 data bytes are 289 words and need a listing of 13005 bytes.
    expect(f.listing.size() == f.end3 / 2 * 45, "the listing has " + std::to_string(f.listing.size()) +
                                                     " bytes, not one 45-byte line per data word");
    return problems;
}

}  // namespace testing_support

namespace testing_support {

std::vector<uint8_t> controllerDataBlock(uint8_t number, const std::vector<uint8_t>& data) {
    // Rounds up to a multiple of 8 but never below 8: no data gives 8 bytes, 9 bytes give 16.
    const size_t rounded = std::max<size_t>(8, (data.size() + 7) / 8 * 8);
    const size_t headerBytes = g_headerBytes;
    // The length counts units of 4 bytes over header, format bytes and data. For 16 data bytes, 8
    // + 16 = 24 bytes add 6 units to the header's.
    const size_t units = (headerBytes + rounded / 2 + rounded) / 4;
    std::vector<uint16_t> header(headerBytes / 2, 0);
    header[0] = 0x5A5A;
    header[1] = 0xA5A5;
    // The count has only the high byte: 2048 data bytes make 256 units, which the cast cuts to 0.
    header[2] = static_cast<uint16_t>(0x97 | (rounded / 8) << 8);
    header[3] = number;
    header[9] = static_cast<uint16_t>(units);
    std::vector<uint8_t> image;
    for (uint16_t w : header) {
        image.push_back(static_cast<uint8_t>(w >> 8));
        image.push_back(static_cast<uint8_t>(w));
    }
    // A word that holds at least one data byte gets 0xC0, even when only half filled; words that
    // are pure padding get 0.
    for (size_t w = 0; w < rounded / 2; ++w) image.push_back(2 * w < data.size() ? 0xC0 : 0);
    image.insert(image.end(), data.begin(), data.end());
    image.resize(4 * units, 0);
    return image;
}

std::vector<uint8_t> generatedBusData(const std::string& name, uint16_t& mainDb) {
    BusDataFile file;
    std::string problem;
    const std::string bytes = readFile(std::string(testpaths::kSourceDir) + "/tests/buscfg/golden/" + name);
    if (!readBusDataFile(bytes, file, problem)) throw std::runtime_error(name + ": " + problem);
    mainDb = file.mainDb;
    return file.data;
}

std::vector<uint8_t> configurationDbData(uint8_t fieldbusDb) {
    std::vector<uint8_t> data(40, 0);
    data[15] = fieldbusDb;
    return data;
}

}  // namespace testing_support

namespace testing_support {

// The second term makes each stretch of 256 bytes differ from the one before, so data read from
// the wrong place is noticed: byte 0 is 1, byte 256 is 14.
uint8_t busDataByte(uint32_t k) { return static_cast<uint8_t>(k * 7 + (k >> 8) * 13 + 1); }

std::string busListingLine(uint32_t word) {
    char text[46];
    // 12 characters of text and a number padded to 33 make the 45; the buffer has one more for the
    // terminator.
    std::snprintf(text, sizeof text, "  data word %-33u", static_cast<unsigned>(word));
    return std::string(text, 45);
}

std::string busDataFile(const BusDataSpec& spec) {
    const uint32_t a = spec.headerPart;
    const uint32_t b = a + spec.length1;
    const uint32_t c = b + spec.length2;
    const uint32_t d = c + spec.length3;
    std::string data(d, '\0');
    // The pattern goes in first, and the fixed words then overwrite their places.
    for (uint32_t k = 0; k < d; ++k) data[k] = static_cast<char>(busDataByte(k));
    const auto put = [&](uint32_t at, uint16_t value) {
        // Words that fall behind the end of a small data region are dropped, so a short spec gives
        // a file without them.
        if (at + 1 < data.size()) {
            data[at] = static_cast<char>(value & 0xFF);
            data[at + 1] = static_cast<char>(value >> 8);
        }
    };
    put(0, 0x4C5A);  // "ZLK "
    put(2, 0x204B);
    put(4, 0xFFFD);
    put(6, 0);
    put(2 * 26, spec.length3 != 0 ? static_cast<uint16_t>(0x8000 | c / 2) : 0);
    put(2 * 27, spec.length2 != 0 ? static_cast<uint16_t>(0x8000 | b / 2) : 0);
    uint32_t moduleBytes = 0;
    for (uint8_t size : spec.moduleSizes) moduleBytes += size;
    // With the default A and length1, section 1 ends at 578. Module sizes 20 and 30 then start at
    // bytes 528 and 548, noted as word offsets 264 and 274. Sizes should be even, as the halving
    // drops an odd byte.
    uint32_t at = b - moduleBytes;
    for (size_t entry = 0; entry < 64; ++entry) {
        const bool used = entry < spec.moduleSizes.size();
        put(static_cast<uint32_t>(60 + 4 * entry), used ? static_cast<uint16_t>(spec.moduleSizes[entry] << 8 | (spec.mainDb & 0xFF)) : 0);
        put(static_cast<uint32_t>(62 + 4 * entry), used ? static_cast<uint16_t>(at / 2) : 0);
        if (used) at += spec.moduleSizes[entry];
    }
    put(2 * 238, static_cast<uint16_t>(spec.mainDb + 1));

    std::string file(56, '\0');
    const auto head = [&](size_t where, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file[where + i] = static_cast<char>(value >> (8 * i));
    };
    head(0, spec.mark0, 2);
    head(2, spec.mark2, 2);
    head(16, spec.mainDb, 2);
    head(28, a, 2);
    head(32, b, 4);
    head(36, c, 4);
    head(40, d, 4);
    file += data;
    // Leaving out more lines than there are gives an empty listing and does not wrap below zero.
    const uint32_t lines = d / 2 > spec.missingLines ? d / 2 - spec.missingLines : 0;
    for (uint32_t w = 0; w < lines; ++w) file += busListingLine(w);
    return file;
}

}  // namespace testing_support

namespace testing_support {

std::string fieldbusDbData(const std::string& file) {
    constexpr size_t kHeaders = 32 + 36;
    if (file.size() < kHeaders) return {};
    const size_t units = static_cast<uint8_t>(file[32 + 5]);
    // A count byte of 0 stands for 256 units, so R is 2048 bytes and not 0.
    const size_t r = (units == 0 ? 256 : units) * 8;
    const size_t notesAt = kHeaders + r / 2 + r;
    if (file.size() < notesAt) return {};
    // Four units give R = 32 and put the notes at byte 68 + 16 + 32 = 116; ten note lines behind
    // that give 20 data bytes. A file ending at the notes gives 128, and the result is cut to R in
    // either case.
    const size_t n = file.size() > notesAt ? 2 * ((file.size() - notesAt) / 45) : 128;
    return file.substr(kHeaders + r / 2, std::min(n, r));
}

}  // namespace testing_support
