// The settings files.
//
// Program settings, PV_KFS.SET (fail-safe) and PV_KST.SET (standard) in the
// program directory: a 32-byte ProgramFileHeader (no stamp), then a record
// of 1000 bytes, words low byte first.  Record offsets:
//
//   offset  size  content
//   0          2  flags word: bits 0-2 presentation, bits 4-15 settingsFlags
//                 (0x10: offsets 155-186 are valid; the writer sets 0x10
//                 and 0x20)
//   2          2  chosenPresentation         4  2  hardcopyComments
//   6          2  hardcopyFooter             8  2  hardcopyHeader
//   10        65  printer file path, spilled (overflow at 600)
//   75         4  reserved
//   79         2  comPort (0-3)
//   81         1  low byte of stationAddress (not used when read)
//   82        65  project path, spilled (overflow at 700)
//   147        6  last block name, 5 characters and a zero
//   153        2  reserved
//   155        2  print output kind
//   157       30  print device or file name, spilled (overflow at 800)
//   187       25  reserved
//   212       33  colour slots 0-32
//   245        2  reserved
//   247        2  allocationTableOpen      249  2  directoryOptions
//   251        2  printTags
//   253      135  program password hash, zero-terminated, zero-padded;
//                 in PV_KFS.SET only, zeros in PV_KST.SET
//   388      170  the block selection memory (5 x 17 words)
//   558       10  an old password record: written as zeros, not read
//   568        2  onlineTimeout in seconds
//   570       30  the carried block, 15 words
//   600       66  overflow of the printer file path (characters 64-129)
//   666       34  reserved
//   700       66  overflow of the project path (characters 64-129)
//   766       34  reserved
//   800      101  overflow of the print device name (characters 29-129)
//   901       99  reserved
//
// A spilled text shorter than its field is stored with its zero and zero
// padding; a longer one as its first (field size - 1) characters and a
// zero, the rest in the overflow area.  A field that holds exactly (field
// size - 1) characters continues in its overflow area.
//
// Project settings, PPROJEKT.SET in the project directory: a 32-byte
// ProgramFileHeader (no stamp), then a record of 512 bytes:
//
//   offset  size  content
//   0          2  presentation (read back masked with 7)
//   2          2  chosenPresentation         4  2  hardcopyComments
//   6          2  hardcopyFooter             8  2  hardcopyHeader
//   10        65  last block name (an empty name is 65 zero bytes)
//   75         2  allocationTableOpen       77  2  directoryOptions
//   79         2  printTags
//   81       170  the block selection memory
//   251        4  g_projectSettingsStamp (date word, time word)
//   255        2  g_linkedProgramState
//   257        4  g_linkStamp               261  4  g_linkCrc
//   265        2  the project's program kind (2 or 3)
//   267       22  the controller parameters: type, flags, 16 slot bytes,
//                 value
//   289       15  reserved
//   304       16  g_busConfigSummary
//   320      192  reserved
//
// The files come from the disk and may be cut, hand-edited or from
// another version.  A program settings file that is shorter than 1032
// bytes or holds a field that no writer stores (programSettingsDamaged) is
// damaged: none of it is used, the user is told, and its contents are kept
// in a copy beside it ("PV_KFS.SET.damaged") before anything writes over
// it; without such a copy it is not written over at all.  Of a project
// settings file the reader takes only the fields that the file holds
// whole; a value outside its range takes its start value and the rest is
// still used; a text without its terminating zero, or one that needs an
// overflow area the file does not hold, is no text.  Every file is
// written whole through plat::replaceFile.
#include "shell/settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "print/print.h"
#include "link/link.h"
#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/colors.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/messages.h"
#include "shell/password.h"
#include "shell/paths.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

uint16_t g_carriedBlock[kCarriedBlockWords] = {};
char g_printDeviceName[kPathSize] = {};
uint16_t g_projectSettingsStamp[2] = {};

namespace {

constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;
constexpr uint16_t kSwitchKindCommand = 45;

// Values of g_projectState that these files set and read.
constexpr uint16_t kProjectSettingsUnread = 0;
constexpr uint16_t kProjectSettingsMatch = 1;
constexpr uint16_t kNoProgramSettings = 2;
constexpr uint16_t kNoUsableProject = 3;
constexpr uint16_t kOtherKindProject = 4;
// g_linkedProgramState: no linked program known for the project.
constexpr uint16_t kLinkedProgramNotFound = 2;

bool projectSettingsNotWritten(uint16_t state) {
    return state == 2 || state == 3 || state == 4 || state == 6;
}
bool projectSettingsNotRead(uint16_t state) {
    return state == 2 || state == 3 || state == 4 || state == 6 || state == 8;
}

// --- program settings record ---
constexpr int kFlagsWord = 0;
constexpr int kChosenPresentation = 2;
constexpr int kHardcopyComments = 4;
constexpr int kHardcopyFooter = 6;
constexpr int kHardcopyHeader = 8;
constexpr int kComPort = 79;
constexpr int kStationByte = 81;
constexpr int kLastBlock = 147;
constexpr int kLastBlockField = 6;
constexpr int kPrintOutputKind = 155;
constexpr int kColourSlotsOffset = 212;
constexpr int kAllocationTableOpen = 247;
constexpr int kDirectoryOptions = 249;
constexpr int kPrintTags = 251;
constexpr int kSelectionMemory = 388;
constexpr int kOnlineTimeout = 568;
constexpr int kCarriedBlock = 570;
// The COM word of a program settings file, counted from the file's start.
constexpr int kComPortInFile = kFileHeaderSize + kComPort;

constexpr uint16_t kPrintFieldsValid = 0x10;
constexpr uint16_t kWrittenFlags = 0x30;
constexpr uint16_t kPresentationMask = 7;

struct SpilledField {
    int offset;
    int size;
    int overflow;
    int overflowSize;
};
constexpr SpilledField kPrinterFileField{10, 65, 600, 66};
constexpr SpilledField kProjectPathField{82, 65, 700, 66};
constexpr SpilledField kPrintDeviceField{157, 30, 800, 101};

// --- project settings record ---
constexpr int kProjectPresentation = 0;
constexpr int kProjectLastBlock = 10;
constexpr int kProjectLastBlockField = 65;
constexpr int kProjectAllocationTableOpen = 75;
constexpr int kProjectDirectoryOptions = 77;
constexpr int kProjectPrintTags = 79;
constexpr int kProjectSelectionMemory = 81;
constexpr int kProjectStamp = 251;
constexpr int kProjectLinkedState = 255;
constexpr int kProjectLinkStamp = 257;
constexpr int kProjectLinkCrc = 261;
constexpr int kProjectKind = 265;
constexpr int kProjectControllerParams = 267;
constexpr int kProjectBusSummary = 304;

// The configuration data block, whose controller parameters the project
// settings reader takes.
constexpr const char* kConfigurationBlock = "DB002";
constexpr int kConfigHeadBytes = 66;
constexpr int kTypeTableUnitsOffset = 37;
constexpr int kConfigParamsBase = 68;
constexpr int kConfigParamsBytes = 40;
constexpr uint16_t kControllerTypeSection = 0x17;
constexpr int16_t kBusSummaryMode = 2;

// The limits of the values the settings hold.
constexpr uint16_t kPresentationStl = 1;
constexpr uint16_t kPresentationLad = 3;
constexpr uint16_t kComPorts = 4;
constexpr uint16_t kMinTimeout = 3;
constexpr uint16_t kMaxLongTimeout = 99;  // two digits in the time-out dialog
constexpr uint16_t kStoredDirectoryOptionBits = 0xFF;
constexpr int kUsedColourSlots = 21;
constexpr uint8_t kUnusedColourSlot = 7;
constexpr size_t kMaxProjectPath = 117;
constexpr size_t kLastBlockNameLength = 5;

const char* settingsFileOf(uint16_t kind) {
    if (kind == kFailSafe) return kFailSafeSettingsFile;
    if (kind == kStandard) return kStandardSettingsFile;
    return nullptr;
}

std::string projectSettingsPath(const SessionRecord& session) {
    if (session.projectPath == nullptr || session.projectPath[0] == '\0') return {};
    char path[kPathBufferSize] = {};
    if (!projectFilePath(session, path, kProjectSettingsFile)) return {};
    return locatedFile(path);
}

// Writes the whole file through replaceFile, after the write-protection
// test (a protected settings file is made writable, so that it does not
// stay protected).  True when written.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& content) {
    if (path.empty()) return false;
    if (!makeReplaceable(path.c_str(), 1)) return false;
    return plat::replaceFile(path, content) == 0;
}

std::vector<uint8_t> withHeader(const uint8_t* header, const uint8_t* record, size_t size) {
    std::vector<uint8_t> content(kFileHeaderSize + size);
    std::memcpy(content.data(), header, kFileHeaderSize);
    if (size > 0) std::memcpy(content.data() + kFileHeaderSize, record, size);
    return content;
}

// --- spilled texts ---

void putSpilled(uint8_t* record, const SpilledField& field, const char* text) {
    const size_t length = text != nullptr ? strnlen(text, kPathMaxLength) : 0;
    const auto inField = static_cast<size_t>(field.size - 1);
    if (length < static_cast<size_t>(field.size)) {
        std::memcpy(record + field.offset, text, length);
        return;
    }
    std::memcpy(record + field.offset, text, inField);
    const size_t rest = std::min(length - inField, static_cast<size_t>(field.overflowSize));
    std::memcpy(record + field.overflow, text + inField, rest);
}

enum class TextField { Absent, Damaged, Read };

// A spilled text of a record of which `available` bytes were read, into
// a buffer of kPathSize bytes (only when Read).
TextField getSpilled(const uint8_t* record, size_t available, const SpilledField& field,
                     char* text) {
    if (static_cast<size_t>(field.offset + field.size) > available) return TextField::Absent;
    const uint8_t* start = record + field.offset;
    const auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(field.size)));
    if (end == nullptr) return TextField::Damaged;
    const auto length = static_cast<size_t>(end - start);
    std::string value(reinterpret_cast<const char*>(start), length);
    if (length == static_cast<size_t>(field.size - 1)) {
        if (static_cast<size_t>(field.overflow + field.overflowSize) > available)
            return TextField::Damaged;
        const uint8_t* more = record + field.overflow;
        const auto* stop =
            static_cast<const uint8_t*>(std::memchr(more, 0, static_cast<size_t>(field.overflowSize)));
        const size_t moreLength =
            stop != nullptr ? static_cast<size_t>(stop - more) : static_cast<size_t>(field.overflowSize);
        value.append(reinterpret_cast<const char*>(more), moreLength);
    }
    std::snprintf(text, kPathSize, "%s", value.c_str());
    return TextField::Read;
}

// --- the block selection memory as bytes ---

void putSelectionMemory(uint8_t* bytes) {
    for (int t = 0; t < kBlockSelectionTypes; ++t)
        for (int w = 0; w < kBlockSelectionWords; ++w)
            putWord(bytes + 2 * (t * kBlockSelectionWords + w), g_blockSelectionMemory[t][w]);
}

void getSelectionMemory(const uint8_t* bytes) {
    for (int t = 0; t < kBlockSelectionTypes; ++t)
        for (int w = 0; w < kBlockSelectionWords; ++w)
            g_blockSelectionMemory[t][w] = getWord(bytes + 2 * (t * kBlockSelectionWords + w));
}

// One word of a record that may be cut short, checked by `valid`: its value,
// the start value when it is out of range, the present value when the
// record does not hold it.
template <typename Valid>
uint16_t takeWord(const uint8_t* record, size_t available, int offset, uint16_t present,
                  uint16_t startValue, Valid valid) {
    if (static_cast<size_t>(offset + 2) > available) return present;
    const uint16_t value = getWord(record + offset);
    return valid(value) ? value : startValue;
}

bool isFlag(uint16_t value) { return value <= 1; }
bool isPresentation(uint16_t value) { return value == kPresentationStl || value == kPresentationLad; }

// The words at offsets 2 to 8, the same in both records: the chosen
// presentation and the three hardcopy switches.
void putPresentationAndHardcopy(uint8_t* record, const SessionRecord& session) {
    putWord(record + kChosenPresentation, session.chosenPresentation);
    putWord(record + kHardcopyComments, session.hardcopyComments);
    putWord(record + kHardcopyFooter, session.hardcopyFooter);
    putWord(record + kHardcopyHeader, session.hardcopyHeader);
}

void takePresentationAndHardcopy(SessionRecord& session, const uint8_t* record, size_t available) {
    session.chosenPresentation = takeWord(record, available, kChosenPresentation,
                                          session.chosenPresentation, kPresentationStl, isPresentation);
    session.hardcopyComments =
        takeWord(record, available, kHardcopyComments, session.hardcopyComments, 0, isFlag);
    session.hardcopyFooter = takeWord(record, available, kHardcopyFooter, session.hardcopyFooter, 1, isFlag);
    session.hardcopyHeader = takeWord(record, available, kHardcopyHeader, session.hardcopyHeader, 1, isFlag);
}

// A spilled text into a buffer of kPathSize bytes: the text when the record
// holds it, empty when it is damaged, unchanged when the record is too short.
void takeSpilled(const uint8_t* record, size_t available, const SpilledField& field,
                 char* destination) {
    char text[kPathSize];
    switch (getSpilled(record, available, field, text)) {
        case TextField::Read: std::snprintf(destination, kPathSize, "%s", text); break;
        case TextField::Damaged: destination[0] = '\0'; break;
        case TextField::Absent: break;
    }
}

// Takes the fields of a program settings record of which `available`
// bytes were read.
void takeProgramSettings(SessionRecord& session, const uint8_t* record, size_t available,
                         uint16_t kind) {
    auto has = [&](int offset, int size) { return static_cast<size_t>(offset + size) <= available; };

    bool printFields = true;
    if (has(kFlagsWord, 2)) {
        const uint16_t flags = getWord(record + kFlagsWord);
        const uint16_t presentation = flags & kPresentationMask;
        session.presentation = isPresentation(presentation) ? presentation : kPresentationStl;
        session.settingsFlags = flags & static_cast<uint16_t>(~kPresentationMask);
        // An older file without the print fields.
        printFields = (session.settingsFlags & kPrintFieldsValid) != 0;
        if (!printFields) session.settingsFlags = kPrintFieldsValid;
    }

    takePresentationAndHardcopy(session, record, available);
    takeSpilled(record, available, kPrinterFileField, session.printerFile);
    session.comPort = takeWord(record, available, kComPort, session.comPort, 0,
                               [](uint16_t v) { return v < kComPorts; });
    char text[kPathSize];
    switch (getSpilled(record, available, kProjectPathField, text)) {
        case TextField::Read:
            // A path that leaves no room for the names of the project's
            // files is not used.
            if (std::strlen(text) > kMaxProjectPath) {
                showMessage(kMsgLine, msg::kPathTooLong, text);
                session.projectPath[0] = '\0';
            } else {
                std::snprintf(session.projectPath, kPathSize, "%s", text);
            }
            break;
        case TextField::Damaged: session.projectPath[0] = '\0'; break;
        case TextField::Absent: break;
    }
    if (has(kLastBlock, kLastBlockField))
        settingsTextField(record + kLastBlock, session.lastBlockName, kLastBlockField,
                          kLastBlockNameSize, 0);

    if (printFields) {
        if (has(kPrintOutputKind, 2)) g_printOutputKind = getWord(record + kPrintOutputKind);
        takeSpilled(record, available, kPrintDeviceField, g_printDeviceName);
    }
    if (has(kColourSlotsOffset, kColourSlots)) {
        std::memcpy(session.colourSlots, record + kColourSlotsOffset, kColourSlots);
        for (int slot = kUsedColourSlots; slot < kColourSlots; ++slot)
            session.colourSlots[slot] = kUnusedColourSlot;
    }
    session.allocationTableOpen = takeWord(record, available, kAllocationTableOpen,
                                           session.allocationTableOpen, 1, isFlag);
    session.directoryOptions = takeWord(record, available, kDirectoryOptions, session.directoryOptions,
                                        0, [](uint16_t v) { return (v & ~kStoredDirectoryOptionBits) == 0; });
    session.printTags = takeWord(record, available, kPrintTags, session.printTags, 0, isFlag);
    if (kind == kFailSafe && has(kPasswordHashOffset, kPasswordHashBytes))
        std::memcpy(g_passwordHash, record + kPasswordHashOffset, kPasswordHashBytes);
    if (has(kSelectionMemory, kBlockSelectionBytes)) getSelectionMemory(record + kSelectionMemory);
    session.onlineTimeout = takeWord(record, available, kOnlineTimeout, session.onlineTimeout,
                                     kMinTimeout, [](uint16_t v) { return v <= kMaxLongTimeout; });
    if (session.onlineTimeout < kMinTimeout) session.onlineTimeout = kMinTimeout;
    std::snprintf(session.rememberedProjectPath, kPathSize, "%s", session.projectPath);
}

// The project settings record of the session.
void buildProjectSettingsRecord(const SessionRecord& session, uint8_t* record) {
    std::memset(record, 0, kProjectSettingsRecord);
    putWord(record + kProjectPresentation, session.presentation);
    putPresentationAndHardcopy(record, session);
    if (session.lastBlockName != nullptr)
        std::memcpy(record + kProjectLastBlock, session.lastBlockName,
                    strnlen(session.lastBlockName, kProjectLastBlockField - 1));
    putWord(record + kProjectAllocationTableOpen, session.allocationTableOpen);
    putWord(record + kProjectDirectoryOptions, session.directoryOptions);
    putWord(record + kProjectPrintTags, session.printTags);
    putSelectionMemory(record + kProjectSelectionMemory);
    putWord(record + kProjectStamp, g_projectSettingsStamp[0]);
    putWord(record + kProjectStamp + 2, g_projectSettingsStamp[1]);
    putWord(record + kProjectLinkedState, g_linkedProgramState);
    putWord(record + kProjectLinkStamp, g_linkStamp[0]);
    putWord(record + kProjectLinkStamp + 2, g_linkStamp[1]);
    std::memcpy(record + kProjectLinkCrc, g_linkCrc, sizeof g_linkCrc);
    putWord(record + kProjectKind, g_programKind);
    uint8_t* params = record + kProjectControllerParams;
    putWord(params, g_controllerParams.controllerType);
    putWord(params + 2, g_controllerParams.optionBits);
    params[4] = g_controllerParams.shutdownDb;
    params[5] = g_controllerParams.busDb;
    std::memcpy(params + 6, g_controllerParams.reserved, kParameterReservedBytes);
    putWord(params + 6 + kParameterReservedBytes, g_controllerParams.configFormat);
    std::memcpy(record + kProjectBusSummary, g_busConfigSummary, kBusConfigSummaryBytes);
}

// Takes the fields of a project settings record of which `available`
// bytes were read.
void takeProjectSettings(SessionRecord& session, const uint8_t* record, size_t available) {
    auto has = [&](int offset, int size) { return static_cast<size_t>(offset + size) <= available; };
    session.presentation = takeWord(record, available, kProjectPresentation, session.presentation,
                                    kPresentationStl,
                                    [](uint16_t v) { return isPresentation(v & kPresentationMask); }) &
                           kPresentationMask;
    takePresentationAndHardcopy(session, record, available);
    if (has(kProjectLastBlock, kLastBlockField))
        settingsTextField(record + kProjectLastBlock, session.lastBlockName, kLastBlockField,
                          kLastBlockNameSize, 0);
    session.allocationTableOpen = takeWord(record, available, kProjectAllocationTableOpen,
                                           session.allocationTableOpen, 1, isFlag);
    session.directoryOptions =
        takeWord(record, available, kProjectDirectoryOptions, session.directoryOptions, 0,
                 [](uint16_t v) { return (v & ~kStoredDirectoryOptionBits) == 0; });
    session.printTags = takeWord(record, available, kProjectPrintTags, session.printTags, 0, isFlag);
    if (has(kProjectSelectionMemory, kBlockSelectionBytes))
        getSelectionMemory(record + kProjectSelectionMemory);
    if (has(kProjectStamp, 4)) {
        g_projectSettingsStamp[0] = getWord(record + kProjectStamp);
        g_projectSettingsStamp[1] = getWord(record + kProjectStamp + 2);
    }
    g_linkedProgramState = takeWord(record, available, kProjectLinkedState, g_linkedProgramState, 2,
                                    [](uint16_t v) { return v <= 2; });
    if (has(kProjectLinkStamp, 4)) {
        g_linkStamp[0] = getWord(record + kProjectLinkStamp);
        g_linkStamp[1] = getWord(record + kProjectLinkStamp + 2);
    }
    if (has(kProjectLinkCrc, 4)) std::memcpy(g_linkCrc, record + kProjectLinkCrc, sizeof g_linkCrc);
    if (has(kProjectControllerParams, kStoredParameterBytes)) {
        const uint8_t* params = record + kProjectControllerParams;
        g_controllerParams.controllerType = getWord(params);
        g_controllerParams.optionBits = getWord(params + 2);
        g_controllerParams.shutdownDb = params[4];
        g_controllerParams.busDb = params[5];
        std::memcpy(g_controllerParams.reserved, params + 6, kParameterReservedBytes);
        g_controllerParams.configFormat = getWord(params + 6 + kParameterReservedBytes);
    }
    if (has(kProjectBusSummary, kBusConfigSummaryBytes))
        std::memcpy(g_busConfigSummary, record + kProjectBusSummary, kBusConfigSummaryBytes);
}

// The controller parameters of a fail-safe project: defaults, then those of
// its configuration data block, completed from the controller-type
// catalogue; then the summary of its saved bus configuration.
void readControllerParameters(SessionRecord& session) {
    manageControllerParameters(0, g_controllerParams, nullptr);
    char path[kPathBufferSize] = {};
    if (blockFilePath(session, path, kConfigurationBlock)) {
        const int handle = plat::fileOpen(locatedFile(path), plat::kOpenRead);
        if (handle >= 0) {
            uint8_t head[kConfigHeadBytes] = {};
            const int got = plat::fileRead(handle, head, sizeof head);
            // A damaged header does not say where the parameters lie: the
            // defaults stay rather than bytes from elsewhere in the file.
            if (got > kTypeTableUnitsOffset && isDb002Header(head + kFileHeaderSize)) {
                const int64_t at = kConfigParamsBase + 4 * head[kTypeTableUnitsOffset];
                uint8_t params[kConfigParamsBytes] = {};
                if (plat::fileSeek(handle, at, 0) == at &&
                    plat::fileRead(handle, params, sizeof params) > 0)
                    manageControllerParameters(1, g_controllerParams, params);
            }
            plat::fileClose(handle);
        }
    }
    readConfigSection(kControllerTypeSection, &g_controllerParams, &g_controllerParams.controllerType,
                      sizeof g_controllerParams);
    // A project without bus configuration has no summary: nothing of the
    // project opened before may stay in it.
    if (session.busSummary == nullptr) return;
    if ((g_controllerParams.optionBits & kParamsNoBusConfig) == 0)
        readSavedBusConfig(kBusSummaryMode, *session.busSummary, session);
    else
        *session.busSummary = KnfSummary{};
}

uint16_t popcount(uint16_t value) {
    uint16_t count = 0;
    for (; value != 0; value = static_cast<uint16_t>(value & (value - 1))) ++count;
    return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// Field copies
// ---------------------------------------------------------------------------

const uint8_t* getSettingsBytes(void* destination, std::size_t count, const uint8_t* source) {
    std::memcpy(destination, source, count);
    return source + count;
}

uint8_t* putSettingsBytes(uint8_t* destination, std::size_t count, const void* source) {
    std::memcpy(destination, source, count);
    return destination + count;
}

std::size_t settingsTextField(const uint8_t* source, char* destination, std::size_t scanLength,
                              std::size_t clearLength, uint16_t flags) {
    if (clearLength != 0) std::memset(destination, 0, clearLength);
    // The destination's room for a text and its zero: a text that does not
    // fit is cut, so that nothing is written past it.
    const std::size_t room = clearLength != 0 ? clearLength : scanLength + 1;
    auto copyText = [&](std::size_t length) {
        const std::size_t kept = std::min(length, room - 1);
        std::memcpy(destination, source, kept);
        destination[kept] = '\0';
    };
    const auto* zero = static_cast<const uint8_t*>(std::memchr(source, 0, scanLength));
    if (zero != nullptr) {
        const auto length = static_cast<std::size_t>(zero - source);
        if (length > 0) copyText(length);
        return length;
    }
    if ((flags & 0x20) == 0) return scanLength;
    // The text runs on past the scan length up to a zero before clearLength;
    // without one it ends at the scan length.
    std::size_t end = scanLength;
    while (end < clearLength && source[end] != 0) ++end;
    if (end >= clearLength) end = scanLength;
    copyText(end);
    return scanLength;
}

// ---------------------------------------------------------------------------
// Damaged program settings
// ---------------------------------------------------------------------------

bool programSettingsDamaged(const uint8_t* file, std::size_t size, uint16_t kind) {
    if (size < static_cast<std::size_t>(kProgramSettingsFileSize)) return true;
    const uint8_t* record = file + kFileHeaderSize;
    auto word = [&](int offset) { return getWord(record + offset); };
    auto text = [&](const SpilledField& field) {
        char value[kPathSize];
        return getSpilled(record, kProgramSettingsRecord, field, value) == TextField::Read;
    };
    const uint16_t flags = word(kFlagsWord);
    if (!isPresentation(flags & kPresentationMask) || !isPresentation(word(kChosenPresentation)))
        return true;
    for (const int offset :
         {kHardcopyComments, kHardcopyFooter, kHardcopyHeader, kAllocationTableOpen, kPrintTags})
        if (!isFlag(word(offset))) return true;
    if (word(kComPort) >= kComPorts) return true;
    if ((word(kDirectoryOptions) & ~kStoredDirectoryOptionBits) != 0) return true;
    if (word(kOnlineTimeout) > kMaxLongTimeout) return true;
    if (!text(kPrinterFileField) || !text(kProjectPathField)) return true;
    if (std::memchr(record + kLastBlock, 0, kLastBlockField) == nullptr) return true;
    // An older file without the print fields: they are not read, whatever
    // they hold.
    if ((flags & kPrintFieldsValid) != 0 && !text(kPrintDeviceField)) return true;
    // An empty hash field: no password chosen yet, or a file of the old
    // form.  Any other value must be a hash the check may run.
    if (kind == kFailSafe && record[kPasswordHashOffset] != 0 &&
        !isAcceptedPasswordHash(reinterpret_cast<const char*>(record + kPasswordHashOffset),
                                kPasswordHashBytes))
        return true;
    return false;
}

namespace {

using plat::readWholeFile;

std::string fileNameOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

DamagedSettings keepDamagedSettings(const std::string& path, uint16_t kind, std::string* copyName) {
    if (copyName != nullptr) copyName->clear();
    std::vector<uint8_t> content;
    if (!readWholeFile(path, content)) return DamagedSettings::None;
    const std::size_t start = std::min<std::size_t>(content.size(), kProgramSettingsFileSize);
    if (!programSettingsDamaged(content.data(), start, kind)) return DamagedSettings::None;
    // The first name that is free or holds these contents already (a
    // damaged file met again, at the next start or at Exit).
    for (int n = 1; n <= kDamagedCopies; ++n) {
        const std::string copy = path + kDamagedCopySuffix + (n > 1 ? std::to_string(n) : "");
        std::vector<uint8_t> existing;
        if (plat::fileExists(copy)) {
            if (!readWholeFile(copy, existing) || existing != content) continue;
        } else if (plat::replaceFile(copy, content) != 0) {
            return DamagedSettings::NotKept;
        }
        if (copyName != nullptr) *copyName = fileNameOf(copy);
        return DamagedSettings::Kept;
    }
    return DamagedSettings::NotKept;
}

// ---------------------------------------------------------------------------
// The program settings
// ---------------------------------------------------------------------------

void buildProgramSettingsRecord(const SessionRecord& session, uint16_t kind, uint8_t* record) {
    std::memset(record, 0, kProgramSettingsRecord);
    putWord(record + kFlagsWord, static_cast<uint16_t>((session.presentation & kPresentationMask) |
                                                        (session.settingsFlags & 0xFFF0)));
    putPresentationAndHardcopy(record, session);
    putSpilled(record, kPrinterFileField, session.printerFile);
    putWord(record + kComPort, session.comPort);
    record[kStationByte] = static_cast<uint8_t>(session.stationAddress & 0xFF);
    putSpilled(record, kProjectPathField, session.projectPath);
    if (session.lastBlockName != nullptr)
        std::memcpy(record + kLastBlock, session.lastBlockName,
                    strnlen(session.lastBlockName, kLastBlockNameLength));
    putWord(record + kPrintOutputKind, g_printOutputKind);
    putSpilled(record, kPrintDeviceField, g_printDeviceName);
    std::memcpy(record + kColourSlotsOffset, session.colourSlots, kColourSlots);
    putWord(record + kAllocationTableOpen, session.allocationTableOpen);
    putWord(record + kDirectoryOptions, session.directoryOptions);
    putWord(record + kPrintTags, session.printTags);
    if (kind == kFailSafe) std::memcpy(record + kPasswordHashOffset, g_passwordHash, kPasswordHashBytes);
    putSelectionMemory(record + kSelectionMemory);
    putWord(record + kOnlineTimeout, session.onlineTimeout);
    for (int i = 0; i < kCarriedBlockWords; ++i) putWord(record + kCarriedBlock + 2 * i, g_carriedBlock[i]);
}

namespace {

// Writes the settings file of the program kind from the session, its
// record into `record`: true when written.  A damaged file there is written
// over only when its contents are kept in a copy.
bool writeKindSettings(SessionRecord& session, uint16_t kind, std::array<uint8_t, kProgramSettingsRecord>& record) {
    session.colourSlots[19] = static_cast<uint8_t>(g_colorSlot19);
    session.colourSlots[20] = static_cast<uint8_t>(g_colorSlot20);
    session.settingsFlags |= kWrittenFlags;
    buildProgramSettingsRecord(session, kind, record.data());
    const std::string path = locatedProgramFile(settingsFileOf(kind));
    if (keepDamagedSettings(path, kind) == DamagedSettings::NotKept) return false;
    const auto header = fileHeaderBytes(session);
    return writeWholeFile(path, withHeader(header.data(), record.data(), record.size()));
}

}  // namespace

uint16_t writeProgramSettings(SessionRecord& session) {
    if (settingsFileOf(g_programKind) == nullptr) return 0;
    std::array<uint8_t, kProgramSettingsRecord> record;
    return writeKindSettings(session, g_programKind, record) ? 1 : 0;
}

uint16_t writeSettings(uint16_t command, SessionRecord& session, BlockContext& context) {
    const uint16_t kind = g_programKind;
    if (settingsFileOf(kind) == nullptr) return 1;  // no program kind: nothing is written

    std::array<uint8_t, kProgramSettingsRecord> record;
    if (!writeKindSettings(session, kind, record))
        showMessage(kMsgWaitKey, msg::kSettingsNotSaved, settingsFileOf(kind));

    writeProjectSettings(session);

    // The serial port is the same for both program kinds: the other kind's
    // file gets this kind's port, or is made from this kind's settings
    // without project, block and password when there is none.
    const std::string other =
        locatedProgramFile(settingsFileOf(kind == kFailSafe ? kStandard : kFailSafe));
    std::vector<uint8_t> content;
    if (!other.empty() && !plat::fileExists(other)) {
        uint8_t* r = record.data();
        std::memset(r + kProjectPathField.offset, 0, static_cast<size_t>(kProjectPathField.size));
        std::memset(r + kProjectPathField.overflow, 0, static_cast<size_t>(kProjectPathField.overflowSize));
        std::memset(r + kLastBlock, 0, kLastBlockField);
        std::memset(r + kPasswordHashOffset, 0, kPasswordHashBytes);
        const uint8_t zeros[kFileHeaderSize] = {};
        writeWholeFile(other, withHeader(zeros, r, record.size()));
    } else if (readFileStart(other, kLargestSettingsFile, content) &&
               content.size() < kLargestSettingsFile &&
               content.size() >= static_cast<size_t>(kComPortInFile + 2) &&
               getWord(content.data() + kComPortInFile) != session.comPort) {
        // Only the port changes; the file is written back as it was read.
        // One that exists but cannot be read is left alone.
        putWord(content.data() + kComPortInFile, session.comPort);
        writeWholeFile(other, content);
    }

    if (command == kSwitchKindCommand) {
        g_programKind = kind == kFailSafe ? kStandard : kFailSafe;
        g_headerUnits = g_programKind == kFailSafe ? 9 : 7;
        g_headerBytes = static_cast<uint16_t>(4 * g_headerUnits);
        mainMenu(kMenuCloseAll);
        applyProgramKind(g_programKind);
        readSettings(1, session, context);
    }
    return 1;
}

uint16_t readSettings(uint16_t mode, SessionRecord& session, BlockContext& context) {
    clearControllerParameterArea();
    const uint16_t kind = g_programKind;
    if (kind == kFailSafe) std::memset(g_passwordHash, 0, kPasswordHashBytes);

    bool read = false;
    if (const char* name = settingsFileOf(kind)) {
        const std::string path = locatedProgramFile(name);
        std::vector<uint8_t> content;
        if (!readFileStart(path, kProgramSettingsFileSize, content)) {
            // No settings of this kind yet.
        } else if (programSettingsDamaged(content.data(), content.size(), kind)) {
            // Nothing of a damaged file is used: the run goes on as without
            // one, and its contents stay in a copy for the user.
            std::string copy;
            if (keepDamagedSettings(path, kind, &copy) == DamagedSettings::NotKept)
                showMessage(kMsgLine, msg::kSettingsDamagedNotCopied, fileNameOf(path).c_str());
            else
                showMessage(kMsgLine, msg::kSettingsDamagedKept, fileNameOf(path).c_str(), copy.c_str());
        } else {
            read = true;
            std::array<uint8_t, kProgramSettingsRecord> record{};
            const size_t available =
                content.size() > kFileHeaderSize ? content.size() - kFileHeaderSize : 0;
            std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(content.size() - available),
                        available, record.begin());
            takeProgramSettings(session, record.data(), available, kind);
        }
    }
    if (!read) g_projectState = kNoProgramSettings;

    // The colours of the settings; a slot of 0 leaves its role as it is.
    for (int slot = 0; slot < kColourRoles; ++slot)
        if (session.colourSlots[slot] != 0) *colorRoleTable[slot] = session.colourSlots[slot];
    loadSessionPrinterFile(session);
    refreshPopupMenuColors();
    setMainMenuColors();

    if (read) {
        setOnlineMenuDefaults(kind, g_onlineMenuMasks);
        if (checkProjectDrive(session.projectPath) == 0) session.projectPath[0] = '\0';
        if (session.projectPath[0] == '\0')
            g_projectState = kNoUsableProject;
        else
            std::snprintf(session.rememberedProjectPath, kPathSize, "%s", session.projectPath);
    }

    session.stationAddress = kind == kFailSafe ? 1 : 0;
    session.allocationTableOpen = 1;
    markOptionItems(session);

    if (mode == 1) {
        showSettingsInfo(0);
        drawStatusLine(0, session);
    }

    // The password comes before anything of a fail-safe project is read: a
    // refused password leaves the program with no kind, and it ends.
    passwordGate(0x30);
    if (g_programKind == 0 && kind != 0) return read ? 1 : 0;

    std::array<uint8_t, kProjectSettingsRecord> projectRecord{};
    readProjectSettings(0x0F, session, context, projectRecord.data());

    if (mode == 1) {
        if (session.projectPath[0] != '\0') {
            // The opening sets projectPath from the path it gets.
            char path[kPathSize];
            std::snprintf(path, sizeof path, "%s", session.projectPath);
            openProject(1, context, session, path);
        }
        if (session.lastBlockName[0] != '\0' &&
            transferBlockFile(kTransferBlock, context, session, session.lastBlockName) == 0)
            session.lastBlockName[0] = '\0';
        showMessage(kMsgRemoveByFlags, 0);
        showSettingsInfo(1);
    }
    return read ? 1 : 0;
}

void readCarriedBlock() {
    std::vector<uint8_t> content;
    if (!readFileStart(locatedProgramFile(kFailSafeSettingsFile), kProgramSettingsFileSize, content))
        readFileStart(locatedProgramFile(kStandardSettingsFile), kProgramSettingsFileSize, content);
    constexpr size_t start = kFileHeaderSize + kCarriedBlock;
    for (int i = 0; i < kCarriedBlockWords; ++i) {
        const size_t at = start + 2 * static_cast<size_t>(i);
        const uint8_t low = at < content.size() ? content[at] : 0;
        const uint8_t high = at + 1 < content.size() ? content[at + 1] : 0;
        g_carriedBlock[i] = static_cast<uint16_t>(low | high << 8);
    }
    summariseCarriedBlock();
}

void summariseCarriedBlock() {
    struct Group {
        int first, last;
    };
    constexpr Group groups[] = {{1, 4}, {5, 8}, {9, 10}};
    uint16_t summary = 0;
    for (int g = 0; g < 3; ++g) {
        uint16_t bits = 0;
        for (int w = groups[g].first; w <= groups[g].last; ++w) bits += popcount(g_carriedBlock[w]);
        if (bits > 0) summary |= static_cast<uint16_t>(1u << (2 * g));
        if (bits > 1) summary |= static_cast<uint16_t>(2u << (2 * g));
    }
    g_carriedBlock[0] = summary;
}

// ---------------------------------------------------------------------------
// The project settings
// ---------------------------------------------------------------------------

uint16_t writeProjectSettings(SessionRecord& session) {
    if (projectSettingsNotWritten(g_projectState)) return 0;
    if (g_programKind != kFailSafe && g_programKind != kStandard) return 0;
    const std::string path = projectSettingsPath(session);
    if (path.empty()) return 0;
    if (g_projectState != kProjectSettingsMatch) {
        getBlockTimeStamp(g_projectSettingsStamp);
        g_projectState = kProjectSettingsMatch;
        if (g_programKind == kFailSafe && g_linkedProgramState != 1) {
            g_linkStamp[0] = g_linkStamp[1] = 0;
            std::memset(g_linkCrc, 0, sizeof g_linkCrc);
        }
    }
    std::array<uint8_t, kProjectSettingsRecord> record;
    buildProjectSettingsRecord(session, record.data());
    const auto header = fileHeaderBytes(session);
    return writeWholeFile(path, withHeader(header.data(), record.data(), record.size())) ? 1 : 0;
}

void takeProjectWithoutSettings(SessionRecord& session, BlockContext& context) {
    if (session.lastBlockName != nullptr) session.lastBlockName[0] = '\0';
    clearBlockContext(context);
    g_linkedProgramState = kLinkedProgramNotFound;
    g_linkStamp[0] = g_linkStamp[1] = 0;
    std::memset(g_linkCrc, 0, sizeof g_linkCrc);
    g_projectSettingsStamp[0] = g_projectSettingsStamp[1] = 0;
    std::memset(g_busConfigSummary, 0, sizeof g_busConfigSummary);
    // Nothing of the project open before stays in the controller
    // parameters.  A fail-safe project has its defaults, then those of its
    // own configuration data block, when it has one, with the summary of
    // its bus configuration; any other project has none.
    clearControllerParameterArea();
    if (g_programKind == kFailSafe)
        readControllerParameters(session);
    else if (session.busSummary != nullptr)
        *session.busSummary = KnfSummary{};
}

uint16_t readProjectSettings(uint16_t flags, SessionRecord& session, BlockContext& context, uint8_t* record) {
    // In these states nothing is read.  Asked only for the kind, the answer
    // is then "no kind" (0), so that the project's other files decide it.
    if (projectSettingsNotRead(g_projectState)) return (flags & 0x10) ? 0 : 1;
    if (flags & 0x01) g_projectState = kProjectSettingsUnread;

    std::array<uint8_t, kProjectSettingsRecord> ownRecord{};
    if (record == nullptr) record = ownRecord.data();

    bool read = false;
    size_t available = 0;
    if (flags & (0x02 | 0x10)) {
        const std::string path = projectSettingsPath(session);
        std::vector<uint8_t> content;
        const bool opened = readFileStart(path, kProjectSettingsFileSize, content);
        // Asked only for the kind, the read names no block: the session's
        // name stays that of the block in the editor.
        if (flags & 0x10) {
            constexpr size_t kindAt = kFileHeaderSize + kProjectKind;
            return opened && content.size() > kindAt ? static_cast<uint16_t>(0x100 + content[kindAt]) : 0;
        }
        if (!opened && (path.empty() || !plat::fileExists(path))) session.lastBlockName[0] = '\0';
        available = content.size() > kFileHeaderSize ? content.size() - kFileHeaderSize : 0;
        std::memset(record, 0, kProjectSettingsRecord);
        if (available > 0)
            std::memcpy(record, content.data() + kFileHeaderSize, available);
        // A file too short to name its program kind is no settings file.
        read = opened && available >= static_cast<size_t>(kProjectKind + 2);
    }

    if (read) {
        if (flags & 0x01) {
            if (getWord(record + kProjectKind) != g_programKind) {
                g_projectState = kOtherKindProject;
                return 1;
            }
            g_projectState = kProjectSettingsMatch;
        }
    } else {
        g_projectState = kProjectSettingsUnread;
    }

    if ((flags & 0x04) && !read) takeProjectWithoutSettings(session, context);
    if ((flags & 0x04) && read) {
        takeProjectSettings(session, record, available);
        if (g_programKind == kFailSafe) readControllerParameters(session);
        session.allocationTableOpen = 1;
        session.lastBlockName[kLastBlockNameLength] = '\0';
        std::snprintf(session.rememberedProjectPath, kPathSize, "%s", session.projectPath);
    }

    if ((flags & 0x08) && g_programKind == kFailSafe) {
        const int16_t check = checkLinkedProgramFile(session, record, nullptr);
        if (check == 4) g_linkedProgramState = 2;
        if (check == 1 || check == 2) g_linkedProgramState = 0;
    }
    return read ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The online time-out dialog and the project drive
// ---------------------------------------------------------------------------

uint16_t checkTimeoutKey(FieldEditData& data) {
    if (data.buffer == nullptr) return kFieldReject;
    const size_t length = strnlen(data.buffer, 3);
    auto digits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (data.buffer[i] < '0' || data.buffer[i] > '9') return false;
        return true;
    };
    if (data.event == kFieldEventLeave)
        return length >= 1 && length <= 2 && digits(0, length) ? kFieldAccept : kFieldReject;
    if (data.key >= 256 || data.key < ' ') return kFieldAccept;
    return digits(0, length) ? kFieldAccept : kFieldReject;
}

uint16_t editOnlineTimeout(SessionRecord& session) {
    const uint16_t savedHelp = g_currentHelpNumber;
    uint16_t window = kWinOnTop;
    if (!setwindow(&window, g_colorEditorPassive, 2, g_colorEditorPassive, 46, 16, 16, 3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 1;
    }
    const auto handle = static_cast<int16_t>(window);
    win_writeText(handle, 1, 0, kAttrWindow, "Online Timeout");
    win_show(handle);

    char text[3] = {};
    const unsigned shown = std::min<unsigned>(session.onlineTimeout, kMaxLongTimeout);
    text[0] = static_cast<char>('0' + (shown >= 10 ? shown / 10 : shown));
    if (shown >= 10) text[1] = static_cast<char>('0' + shown % 10);
    uint16_t command = 0;
    bool promptShown = false;
    for (bool editing = true; editing;) {
        int16_t caret = 0;
        FieldEditData data;
        const uint16_t result =
            editField(handle, 6, 1, kAttrWindow, 2, caret, "__", text, checkTimeoutKey, data,
                      kFieldKeepInside | kFieldKeepUpDown | kFieldKeepOnTyping);
        command = mainMenuHotkey(static_cast<int16_t>(result));
        if (command != 0 || result == kFieldEsc) break;
        if (result != kFieldEnter) {
            showMessage(kMsgLine, msg::kInternalError, "V1");
            break;
        }
        const auto value = static_cast<uint16_t>(std::atoi(text));
        if (value < kMinTimeout) {
            showMessage(kMsgStandingPrompt, msg::kTimeoutTooShort);
            promptShown = true;
        } else if (value <= 10) {
            session.onlineTimeout = value;
            editing = false;
        } else if (showMessage(kMsgQuestionYesEsc, msg::kLongTimeoutQuestion) == kAnswerYes) {
            session.onlineTimeout = value;
            editing = false;
        }
    }
    if (promptShown) showMessage(kMsgRemoveByFlags, 0);
    win_close(handle);
    g_currentHelpNumber = savedHelp;
    return command != 0 ? command : 1;
}

uint16_t checkProjectDrive(const char* path) {
    if (path == nullptr || path[0] == '\0') return 1;
    return plat::mediaType(path) == plat::MediaType::Removable ? 0 : 1;
}
