/*
 * Builds settings files as one in-memory byte string, a 32-byte header with the record behind it,
 * and saves it to disk. The setters take record offsets, add the 32 header bytes themselves and
 * return the object, so calls chain and a later call overwrites what an earlier one put at the
 * same place. Two builders chain these setters to fill in start values, and a caller can go on
 * changing the result before writing it. The hash function stands apart: its result is a plain
 * text that raw() can place in a record.
 */
#include "settingsfiles.h"

#include <crypt.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "blockfiles.h"

namespace testing_support {

SettingsFile::SettingsFile(int recordSize) : bytes_(32 + static_cast<size_t>(recordSize), '\0') {}

// The text is cut or padded with blanks to exactly 32 bytes, because a replacement of another
// length would shift the whole record. Ten characters get 22 blanks; forty are cut to 32 and get
// none.
SettingsFile& SettingsFile::header(const std::string& text) {
    bytes_.replace(0, 32, text.substr(0, 32) + std::string(32 - std::min<size_t>(text.size(), 32), ' '));
    return *this;
}

// Low byte first: 0x1234 at offset 2 puts 0x34 into file byte 34 and 0x12 into byte 35. An offset
// behind the record makes at() throw std::out_of_range instead of growing the file.
SettingsFile& SettingsFile::word(int offset, uint16_t value) {
    bytes_.at(32 + static_cast<size_t>(offset)) = static_cast<char>(value & 0xFF);
    bytes_.at(32 + static_cast<size_t>(offset) + 1) = static_cast<char>(value >> 8);
    return *this;
}

SettingsFile& SettingsFile::byte(int offset, uint8_t value) {
    bytes_.at(32 + static_cast<size_t>(offset)) = static_cast<char>(value);
    return *this;
}

SettingsFile& SettingsFile::raw(int offset, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes_.at(32 + static_cast<size_t>(offset) + i) = bytes[i];
    return *this;
}

SettingsFile& SettingsFile::text(int offset, const std::string& text) {
    return raw(offset, text + std::string(1, '\0'));
}

// With a size of 65, a text of 64 characters still fits with its zero. One of 70 leaves 64
// characters and a zero in the field and puts 6 at the overflow offset; no zero is written behind
// those, they rely on the zeros the constructor filled in.
SettingsFile& SettingsFile::spilled(int offset, int size, int overflow, const std::string& text) {
    const auto field = static_cast<size_t>(size);
    if (text.size() < field) return this->text(offset, text);
    raw(offset, text.substr(0, field - 1) + std::string(1, '\0'));
    return raw(overflow, text.substr(field - 1));
}

// Setters that reach behind the new end throw, so the cut belongs last in a chain. A size above
// the present one appends zeros.
SettingsFile& SettingsFile::cut(size_t fileSize) {
    bytes_.resize(fileSize);
    return *this;
}

uint16_t SettingsFile::wordAt(int offset) const {
    return testing_support::wordAt(bytes_, 32 + static_cast<size_t>(offset));
}

// A path that cannot be opened is noticed here too, since writing to an unopened stream sets its
// fail state.
void SettingsFile::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {
// The delivery colours of slots 0-20; slots 21-32 hold 7.
constexpr uint8_t kDeliveryColours[21] = {0x4F, 0x1F, 0x4E, 0x74, 0x74, 0x70, 0x4E,
                                          0x74, 0x1C, 0x70, 0x70, 0x1E, 0x70, 0x70,
                                          0x1B, 0x4E, 0x1F, 0x1B, 0x1E, 0x0D, 0x0A};
}  // namespace

SettingsFile programSettingsFile(uint16_t kind, const std::string& projectPath) {
    namespace p = program_settings;
    SettingsFile file(p::kRecordSize);
    file.header(fileHeader(kind))
        .word(p::kFlags, 0x31)
        .word(p::kChosenPresentation, 1)
        .word(p::kHardcopyFooter, 1)
        .word(p::kHardcopyHeader, 1)
        .byte(p::kStation, kind == 2 ? 1 : 0)
        .spilled(p::kProjectPath, 65, p::kProjectPathOverflow, projectPath)
        .word(p::kAllocationTableOpen, 1)
        .word(p::kOnlineTimeout, 3);
    // The table covers slots 0 to 20, so the test on the slot also keeps the index inside it. The
    // 33 bytes end at offset 244, before the allocation table word at 247.
    for (int slot = 0; slot < 33; ++slot)
        file.byte(p::kColourSlots + slot, slot < 21 ? kDeliveryColours[slot] : 7);
    return file;
}

SettingsFile projectSettingsFile(uint16_t kind) {
    namespace p = project_settings;
    SettingsFile file(p::kRecordSize);
    file.header(fileHeader(kind))
        .word(p::kPresentation, 1)
        .word(p::kChosenPresentation, 1)
        .word(p::kHardcopyFooter, 1)
        .word(p::kHardcopyHeader, 1)
        .word(p::kAllocationTableOpen, 1)
        .word(p::kLinkedState, 2)
        .word(p::kProgramKind, kind);
    return file;
}

std::string yescryptHash(const std::string& phrase, unsigned long cost) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    // Without random bytes from the caller libcrypt draws its own, so two calls with the same
    // phrase give different hashes.
    if (crypt_gensalt_rn("$y$", cost, nullptr, 0, setting, sizeof setting) == nullptr)
        throw std::runtime_error("no salt");
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(phrase.c_str(), setting, data.get(), sizeof *data);
    if (hash == nullptr) throw std::runtime_error("no hash");
    // The hash lies inside the crypt_data block; the returned std::string copies it before that
    // block is freed.
    return hash;
}

}  // namespace testing_support
