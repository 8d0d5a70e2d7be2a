// A program directory for the text-file indexer and the catalogue
// compilers: texts written with fixed times, abhilfe run with the end of the
// process caught, the folder's files read and listed.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/files.h"
#include "programfixture.h"

namespace testing_support {

// Words of an index, low byte first.
inline std::string le16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string le32(uint32_t v) {
    return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16));
}

// The 0x1201 CRC, written here again byte by byte.
uint16_t crc1201(uint16_t crc, const std::string& bytes);
// The catalogue check word continued over a span: its bytes in pairs, the
// second byte of each pair first (an odd last byte left out).
uint16_t spanCheck(uint16_t crc, const std::string& bytes);

// The times that the fixture's texts get.
inline constexpr int64_t kTextTime = 1500000000;
inline constexpr int64_t kTextAccess = 1500000777;

class IndexFixture : public ProgramFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a text and gives it fixed times.
    void text(const std::string& name, const std::string& content, int64_t time = kTextTime);
    std::string file(const std::string& name) const;
    plat::FileEntry status(const std::string& name) const;
    // abhilfe's result, or 1000 + the exit code when it ended the program.
    int run(uint16_t codeWord);
    // The names of the files in the program directory.
    std::set<std::string> files() const;
    // Copies a run-time file from data/ into the program directory.
    void copyData(const std::string& name);
};

}  // namespace testing_support
