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
// to the controller-data section or the end tag.  A device record that does
// not fit the record of its kind word (a kind word with other bits than the
// kind number and the capability bits, a base part or item longer than
// its kind's, more items than its kind has) is damage.
ImageCheck checkBusImage(std::span<const uint8_t> image, ImageLayout& layout);

class BusConfigModel;
struct BusSession;

// Writes the image of the session's model into the output (after the
// cursor's pending device data is written back) and gives its length: the
// header, the alarm table when one of its words is not 0xFFFF, the groups
// that keep a member that may be one, the LDs that keep such a group, the
// devices (those that may be management device first, then those that may
// be Project LD, then the others, each once) with their texts as text
// items, the controller-data section or the end words, and the checksum.
// An image that would pass 30000 bytes or the output's end gives message
// 900 and 0, and the caller writes nothing.
uint16_t buildBusConfigImage(std::span<uint8_t> output, BusSession& session);

// Rebuilds the model from an image of `bytesRead` bytes: fewer than 10
// bytes, or an image that begins with the end tag, give a fresh model.
// Groups and LDs without members, repeated LDs and records at addresses
// outside 32..95 are left out; each record is read into the whole record
// of its kind (what the image does not give is 0); the texts are pooled
// again, text items whose code names no field passed over; the management
// device is the first device that may be one (tag 0x1001 is not read), and
// when there is one the altered flags are cleared; members and group words
// whose device or group is gone are dropped; the session's usage table is
// rebuilt when a session is given.  An unknown section, a count or length
// that runs past the bytes read, or a record that does not fit its kind
// ends the reading with message 885 and leaves a usable model of what was
// read.
void parseBusConfigImage(std::span<const uint8_t> image, BusConfigModel& model, BusSession* session);

// The device record at the address encoded for the image into `out`: the
// compact header word, the record with its text slots (and a logic
// device's base words 5 to 15) cleared, and the extension when the device
// type keeps one.  The bytes written, 0 when they do not fit.
uint16_t encodeDeviceRecord(uint16_t address, std::span<uint8_t> out, const BusConfigModel& model);

// With compact header 0, encodes a model record (the span holding the
// record and the extension its word 7 names) for an image of the format
// into `out`: the compact header word, the record with its text slots
// cleared, the extension when the record keeps one; the bytes written.
// With a compact header, decodes the image record behind it into `out`:
// word 0 the image bytes taken, then the model record with each item in
// its slot and the extension behind it; the model record's size with its
// extension.  0 when the record or `out` is too short.
uint16_t convertDeviceRecord(uint16_t format, uint16_t compactHeader, std::span<const uint8_t> record,
                             std::span<uint8_t> out);
// Clears the record's extension offset when the format allows it no
// extension: format 0 keeps it; 0x7070 and the formats below 0x7002 clear
// it; 0x7002 keeps it only for I/O devices of type 5 and 0x103.
std::span<uint8_t> normaliseRecordExtension(uint16_t format, std::span<uint8_t> record);
// The text item of a device's field code (selector bits 8-12, the address
// in bits 0-7): the field code, the text and its NUL; its length, 0 when
// the device has no text there or it does not fit.
uint16_t encodeTextItem(uint16_t selector, std::span<uint8_t> out, const BusConfigModel& model);
