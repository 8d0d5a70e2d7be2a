// The bus configuration image (the file form of the bus model): its names,
// sizes and the check that runs before an image read from a file is used.
// Only the fieldbus configurator and its tests use this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr const char* kWorkingImageName = "KR_LNK.KN0";
inline constexpr const char* kSavedImageName = "KR_LNK.KNF";

inline constexpr uint16_t kImageMagic = 0x7070;
inline constexpr uint16_t kImageFormat = 0x7002;
inline constexpr uint16_t kImageEnd = 0x7FFF;
inline constexpr size_t kImageHeaderBytes = 8;  // magic, format, checksum tag and word
// The session reads at most this much of the working file, the writer
// writes no more, and the checksum covers no more.
inline constexpr size_t kImageChecksumLimit = 30000;
inline constexpr size_t kWorkingImageLimit = 30000;
// The saved configuration's reader takes files of at most this size.
inline constexpr size_t kSavedImageLimit = 32000;
inline constexpr uint16_t kControllerTableWords = 64;
inline constexpr uint16_t kControllerEntryWords = 13;
inline constexpr uint16_t kAlarmWords = 64;

enum class ImageCheck {
    Valid,
    Invalid,  // size, magic word, checksum or controller-data section wrong
    Damaged,  // an unknown section, or a count or length past the bytes read
};

// What the check found on its way through a valid image (byte offsets).
struct ImageLayout {
    uint16_t formatWord = 0;
    uint16_t busParameter3 = 0;  // the last value of tag 0x1003
    size_t tableOffset = 0;      // the alarm table's 64 words, 0 none
    size_t sectionOffset = 0;    // the controller-data section's words, 0 none
    uint16_t sectionWords = 0;
};

// Checks an image before it is used: at least the 8 bytes of its head and
// at most 32000, the magic word, the checksum (bytes 8 to the end, at most
// to byte 30000) and every section, count and length within the bytes, up
// to the controller-data section or the end tag.
ImageCheck checkBusImage(std::span<const uint8_t> image, ImageLayout& layout);
