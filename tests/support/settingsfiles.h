// The settings files written byte by byte from their layout, apart from the
// program's writers: PV_KFS.SET and PV_KST.SET (a 32-byte header and a
// 1000-byte record) and PPROJEKT.SET (a 32-byte header and a 512-byte
// record).  Offsets are record offsets.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// Record offsets of the program settings file.
namespace program_settings {
inline constexpr int kFlags = 0, kChosenPresentation = 2, kHardcopyComments = 4,
                     kHardcopyFooter = 6, kHardcopyHeader = 8;
inline constexpr int kPrinterFile = 10, kPrinterFileOverflow = 600;
inline constexpr int kComPort = 79, kStation = 81;
inline constexpr int kProjectPath = 82, kProjectPathOverflow = 700;
inline constexpr int kLastBlock = 147;
inline constexpr int kPrintOutputKind = 155, kPrintDevice = 157, kPrintDeviceOverflow = 800;
inline constexpr int kColourSlots = 212;
inline constexpr int kAllocationTableOpen = 247, kDirectoryOptions = 249, kPrintTags = 251;
inline constexpr int kPasswordHash = 253, kPasswordHashBytes = 135;
inline constexpr int kSelectionMemory = 388, kOldPasswordRecord = 558;
inline constexpr int kOnlineTimeout = 568, kCarriedBlock = 570;
inline constexpr int kRecordSize = 1000;
}  // namespace program_settings

// Record offsets of the project settings file.
namespace project_settings {
inline constexpr int kPresentation = 0, kChosenPresentation = 2, kHardcopyComments = 4,
                     kHardcopyFooter = 6, kHardcopyHeader = 8;
inline constexpr int kLastBlock = 10, kAllocationTableOpen = 75, kDirectoryOptions = 77,
                     kPrintTags = 79, kSelectionMemory = 81, kStamp = 251, kLinkedState = 255,
                     kLinkStamp = 257, kLinkCrc = 261, kProgramKind = 265,
                     kControllerParams = 267, kBusSummary = 304;
inline constexpr int kRecordSize = 512;
}  // namespace project_settings

// A settings file of `recordSize` record bytes behind a 32-byte header,
// all zero until the setters write into it.
class SettingsFile {
public:
    explicit SettingsFile(int recordSize);
    SettingsFile& header(const std::string& text);
    SettingsFile& word(int offset, uint16_t value);
    SettingsFile& byte(int offset, uint8_t value);
    // The bytes as they stand, no terminating zero added.
    SettingsFile& raw(int offset, const std::string& bytes);
    // A text and its zero.
    SettingsFile& text(int offset, const std::string& text);
    // A spilled text: shorter than the field with its zero in the field;
    // otherwise (size - 1) characters and a zero in the field and the rest
    // with its zero, where there is room, in the overflow area.
    SettingsFile& spilled(int offset, int size, int overflow, const std::string& text);
    // The file cut to this many bytes.
    SettingsFile& cut(size_t fileSize);

    uint16_t wordAt(int offset) const;
    const std::string& bytes() const { return bytes_; }
    void write(const std::string& path) const;

private:
    std::string bytes_;
};

// A program settings file as a program of the kind (2 or 3) writes it with
// the start values of a new run: presentation 1 with the flags 0x30,
// hardcopy footer and header on, the delivery colours, the allocation
// table open, the online time-out 3.  With a project path when one is
// given.
SettingsFile programSettingsFile(uint16_t kind, const std::string& projectPath = "");
// A project settings file of the kind with the start values.
SettingsFile projectSettingsFile(uint16_t kind);

// The yescrypt hash of a phrase with a fresh salt, as the system's
// password tools make it: at libcrypt's default cost (count 0), or at the
// count given (1 to 11; 5 is the default of today).
std::string yescryptHash(const std::string& phrase, unsigned long cost = 0);

}  // namespace testing_support
