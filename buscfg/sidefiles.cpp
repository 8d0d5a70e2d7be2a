// The side files of the working bus configuration and their tables.
#include "buscfg/sidefiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "buscfg/messages.h"
#include "platform/files.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {

// Masks off everything above the low byte, so 0x225 gives 37 and entry 5, while 0x10 falls below
// 32 and gives entry 0. The result is below 64 for every address, which is why the table offsets
// built from it need no further range check.
size_t entryIndex(uint16_t address) {
    const unsigned a = address & 0xFF;
    return a >= 32 && a <= 95 ? a - 32 : 0;
}

// The path of a side file of the session's project, an existing file found
// in any case; empty without a session or when the path is refused.
std::string sideFilePath(const BusSession* session, const char* name) {
    // An empty path tells the read and write operations to touch neither the disk nor their table.
    if (session == nullptr || session->request.session == nullptr) return {};
    char path[kPathBufferSize] = {};
    if (!projectFilePath(*session->request.session, path, name)) return {};
    return locatedFile(path);
}

// Missing leads the callers to plain defaults and success; Damaged leads them to defaults overlaid
// with what was read, plus a message.
enum class ReadResult { Done, Missing, Damaged };

// Reads exactly `bytes` bytes of the file's start.  A missing file is no
// damage; one that cannot be opened or read, or is shorter, is.
ReadResult readWhole(const std::string& path, size_t bytes, std::vector<uint8_t>& content) {
    if (!plat::fileExists(path)) return ReadResult::Missing;
    // On damage `content` still goes back to the caller, whose recovery depends on its size.
    if (!readFileStart(path, bytes, content) || content.size() < bytes) return ReadResult::Damaged;
    return ReadResult::Done;
}

void reportDamaged(const std::string& path) { showMessage(kMsgLine, msg::kFileDamaged, path.c_str()); }

// Replaces the file whole; false (message 319, the old file as it was)
// when it is write-protected or cannot be written.
bool writeWhole(const std::string& path, std::span<const uint8_t> data) {
    // The protection test comes first, so a protected file is never handed to the replacement.
    if (isWriteProtected(path.c_str()) || plat::replaceFile(path, data) != 0) {
        showMessage(kMsgLine, msg::kFileNotWritten, path.c_str());
        return false;
    }
    return true;
}

// --- Device comments ---

std::array<uint8_t, kCommentFileBytes> g_comments;
// Shared by all devices and lines: the pointer deviceCommentFile returns refers to this buffer, so
// the next get, or set with a text, overwrites what an earlier caller was given.
char g_commentLine[kCommentLineChars + 1];

// Builds 64 records of three 18-character lines followed by '*', CR and LF. Entry 5 starts at byte
// 285 and has "Device 37" as its first line, the other two being blank.
void fillDefaultComments(uint8_t* table) {
    for (int i = 0; i < 64; ++i) {
        uint8_t* record = table + i * kCommentRecordBytes;
        std::memset(record, ' ', 54);
        char name[16];
        const int length = std::snprintf(name, sizeof name, "Device %d", 32 + i);
        // Copies only the characters, not the terminating zero, so the rest of the line keeps its
        // blanks.
        std::memcpy(record, name, static_cast<size_t>(length));
        record[54] = '*';
        record[55] = '\r';
        record[56] = '\n';
    }
}

void defaultComments() { fillDefaultComments(g_comments.data()); }

// --- MFP ---

std::vector<uint8_t>& mfpTable() {
    // Created on first use and never resized; mfpBlock and mfpArea compute raw offsets that rely
    // on the full 85184 bytes.
    static std::vector<uint8_t> table(kMfpFileBytes);
    return table;
}

// Zeroes the whole table first and then sets the 64 mode bytes at its start to 3; the other order
// would wipe the modes.
void fillDefaultMfp(std::vector<uint8_t>& table) {
    std::fill(table.begin(), table.end(), uint8_t{0});
    std::fill_n(table.begin(), kMfpModeBytes, uint8_t{3});
}

void defaultMfp() { fillDefaultMfp(mfpTable()); }

// The blocks follow the 64 mode bytes, so block 1 starts at 64 + 130 = 194. The entry areas follow
// all the blocks: area 0 starts at 8384 and area 1 at 9584.
uint8_t* mfpBlock(size_t index) { return mfpTable().data() + kMfpModeBytes + index * kMfpBlockBytes; }
uint8_t* mfpArea(size_t index) {
    return mfpTable().data() + kMfpModeBytes + 64 * kMfpBlockBytes + index * kMfpAreaBytes;
}
// Mode 3 is also the default, so an invalid byte acts like a device with nothing entered.
uint8_t validMode(uint8_t mode) { return mode >= 1 && mode <= 3 ? mode : 3; }

// Of the first `bytes` bytes of an MFP file, those that make whole units:
// every mode byte, whole blocks, whole device-object entries.
size_t wholeMfpUnits(size_t bytes) {
    // A 200-byte file has 136 bytes after the modes, one block and 6 bytes over, so 194 are kept.
    // With 8400 bytes, 16 lie past the blocks, two entries and 4 bytes over, so 8396 are kept. The
    // final limit keeps the copy inside the table.
    constexpr size_t blocksEnd = kMfpModeBytes + 64 * kMfpBlockBytes;
    if (bytes <= kMfpModeBytes) return bytes;
    if (bytes <= blocksEnd) return bytes - (bytes - kMfpModeBytes) % kMfpBlockBytes;
    return std::min<size_t>(bytes - (bytes - blocksEnd) % kMfpEntryBytes, kMfpFileBytes);
}

// --- ADD ---

std::array<uint8_t, kAddDataBytes> g_add;
// Non-zero after reading a file of an unknown version; it then blocks both addFile's write and
// sideFileContent until another read resets it.
uint16_t g_addVersion = 0;

// Its constructor fills the comment and MFP tables at program start, so a get before the first
// read finds the defaults. The ADD table needs no such step, because its default is all zeros.
struct StartDefaults {
    StartDefaults() {
        defaultComments();
        defaultMfp();
    }
} g_startDefaults;

// Low byte first: 0x80, 0x00 gives 128. The caller must have checked that offset + 1 lies inside
// the content.
uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Reads "ADD.KN0": version word, record kind, data length, the data.  A
// kind other than 1 leaves the table clear without a message.
uint16_t readAdd(const std::string& path) {
    // Cleared before anything is tested, so a missing file, or one rejected below, leaves no
    // channels from the table's previous contents.
    g_add.fill(0);
    g_addVersion = 0;
    std::vector<uint8_t> content;
    if (!plat::fileExists(path)) return 0;
    if (!readFileStart(path, kAddFileBytes, content) || content.size() < 2) {
        reportDamaged(path);
        return 1;
    }
    // Judged before the full 6-byte header is required, so a file of another version is recognised
    // by its first two bytes alone and not reported as damaged.
    const uint16_t version = wordAt(content, 0);
    if (version != 0) {
        g_addVersion = version;
        showMessage(kMsgLine, msg::kAddFileVersion);
        return 0;
    }
    if (content.size() < 6) {
        reportDamaged(path);
        return 1;
    }
    if (wordAt(content, 2) != 1) return 0;
    if (wordAt(content, 4) != kAddDataBytes) {
        showMessage(kMsgLine, msg::kAddFileLength);
        return 1;
    }
    // Here the header is complete but the data is cut: a 40-byte file supplies 34 channels, and
    // the others stay 0 from the clearing above.
    if (content.size() < kAddFileBytes) {
        // The channels read are kept.
        std::copy(content.begin() + 6, content.end(), g_add.begin());
        reportDamaged(path);
        return 1;
    }
    std::copy_n(content.begin() + 6, kAddDataBytes, g_add.begin());
    return 0;
}

// The file form of the ADD table.
std::array<uint8_t, kAddFileBytes> addFileBytes(const std::array<uint8_t, kAddDataBytes>& data) {
    // Version 0, kind 1 and length 128, each low byte first: exactly the header that readAdd
    // accepts.
    std::array<uint8_t, kAddFileBytes> file{0, 0, 1, 0, kAddDataBytes, 0};
    std::copy(data.begin(), data.end(), file.begin() + 6);
    return file;
}

}  // namespace

std::vector<uint8_t> sideFileContent(const char* name) {
    const std::string_view n(name);
    if (n == kCommentFileName) return {g_comments.begin(), g_comments.end()};
    if (n == kMfpFileName) return mfpTable();
    if (n == kAddFileName && g_addVersion == 0) {
        const auto file = addFileBytes(g_add);
        return {file.begin(), file.end()};
    }
    return {};
}

// Builds the defaults in separate storage, so the tables in use are not disturbed.
std::vector<uint8_t> sideFileDefaults(const char* name) {
    const std::string_view n(name);
    if (n == kCommentFileName) {
        std::vector<uint8_t> table(kCommentFileBytes);
        fillDefaultComments(table.data());
        return table;
    }
    if (n == kMfpFileName) {
        std::vector<uint8_t> table(kMfpFileBytes);
        fillDefaultMfp(table);
        return table;
    }
    if (n == kAddFileName) {
        const auto file = addFileBytes({});
        return {file.begin(), file.end()};
    }
    return {};
}

const char* deviceCommentFile(uint16_t operation, BusSession* session, uint16_t address, uint16_t line,
                              const char* text) {
    uint8_t* record = g_comments.data() + entryIndex(address) * kCommentRecordBytes;
    const size_t lineOffset = (line >= 1 && line <= 3 ? line - 1 : 0) * kCommentLineChars;
    switch (operation) {
    case kSideRead: {
        const std::string path = sideFilePath(session, kCommentFileName);
        if (path.empty()) break;
        std::vector<uint8_t> content;
        switch (readWhole(path, kCommentFileBytes, content)) {
        case ReadResult::Done:
            std::copy_n(content.begin(), kCommentFileBytes, g_comments.begin());
            break;
        case ReadResult::Missing:
            defaultComments();
            break;
        case ReadResult::Damaged:
            // The records read whole are kept, the others get their
            // defaults, so that saving writes back what could be read.
            defaultComments();
            // The division rounds down to whole records: 200 bytes hold three, so 171 are copied
            // over the defaults and the cut fourth record keeps its default.
            std::copy_n(content.begin(), content.size() / kCommentRecordBytes * kCommentRecordBytes,
                        g_comments.begin());
            reportDamaged(path);
            return nullptr;
        }
        break;
    }
    case kSideWrite: {
        const std::string path = sideFilePath(session, kCommentFileName);
        if (!path.empty()) writeWhole(path, g_comments);
        break;
    }
    case kSideGet: {
        const auto* from = record + lineOffset;
        // A zero byte inside a stored line ends it early, and the remainder is returned as blanks.
        size_t length = 0;
        while (length < kCommentLineChars && from[length] != 0) ++length;
        std::memcpy(g_commentLine, from, length);
        std::memset(g_commentLine + length, ' ', kCommentLineChars - length);
        g_commentLine[kCommentLineChars] = '\0';
        break;
    }
    case kSideSet: {
        if (text != nullptr) {
            const size_t length = strnlen(text, kCommentLineChars);
            std::memcpy(g_commentLine, text, length);
            std::memset(g_commentLine + length, ' ', kCommentLineChars - length);
            g_commentLine[kCommentLineChars] = '\0';
        }
        // Stores the 18 characters without the buffer's closing zero, then renews the record's
        // ending, which may have come from a file with other bytes there.
        std::memcpy(record + lineOffset, g_commentLine, kCommentLineChars);
        record[54] = '*';
        record[55] = '\r';
        record[56] = '\n';
        break;
    }
    default:
        break;
    }
    return g_commentLine;
}

uint16_t mfpFile(uint16_t operation, BusSession* session, uint16_t address, uint16_t index, uint8_t* data) {
    const size_t device = entryIndex(address);
    std::vector<uint8_t>& table = mfpTable();
    // Relies on the numbering: operations 3 to 8 use `data`, while read, write and the two clears
    // do not. A new operation that uses `data` must be covered by this test too.
    if (operation >= kSideGet && operation <= kMfpSetBlock && data == nullptr) return 0;
    switch (operation) {
    case kSideRead: {
        const std::string path = sideFilePath(session, kMfpFileName);
        if (path.empty()) return 0;
        std::vector<uint8_t> content;
        switch (readWhole(path, kMfpFileBytes, content)) {
        case ReadResult::Done:
            std::copy_n(content.begin(), kMfpFileBytes, table.begin());
            return 0;
        case ReadResult::Missing:
            defaultMfp();
            return 0;
        case ReadResult::Damaged:
            defaultMfp();
            // The defaults go in first, so whatever the file did not supply in whole units keeps
            // them.
            std::copy_n(content.begin(), wholeMfpUnits(content.size()), table.begin());
            reportDamaged(path);
            return 1;
        }
        return 0;
    }
    case kSideWrite: {
        const std::string path = sideFilePath(session, kMfpFileName);
        return path.empty() || writeWhole(path, table) ? 0 : 1;
    }
    case kSideGet:
        // An index of 200 or more leaves the caller's buffer unchanged, and the result is still 0.
        if (index < kMfpEntries) std::memcpy(data, mfpArea(device) + index * kMfpEntryBytes, kMfpEntryBytes);
        return 0;
    case kSideSet:
        // An entry whose last byte is above 1 is ignored without a message, and the result is
        // still 0.
        if (index < kMfpEntries && data[5] <= 1)
            std::memcpy(mfpArea(device) + index * kMfpEntryBytes, data, kMfpEntryBytes);
        return 0;
    case kMfpGetMode:
        data[0] = validMode(table[device]);
        return 0;
    case kMfpSetMode:
        // The corrected mode also goes back to the caller, so both sides hold the same value.
        data[0] = validMode(data[0]);
        table[device] = data[0];
        return 0;
    case kMfpGetBlock:
        // The zero is put into the table itself, so a get changes the stored block and the caller
        // receives one that ends in zero.
        mfpBlock(device)[kMfpBlockBytes - 1] = 0;
        std::memcpy(data, mfpBlock(device), kMfpBlockBytes);
        return 0;
    case kMfpSetBlock:
        std::memcpy(mfpBlock(device), data, kMfpBlockBytes);
        return 0;
    case kMfpClearEntries:
        // Clearing the entries also resets the device's mode to 3, but its block stays until
        // kMfpClearBlock.
        table[device] = 3;
        std::memset(mfpArea(device), 0, kMfpAreaBytes);
        return 0;
    case kMfpClearBlock:
        std::memset(mfpBlock(device), 0, kMfpBlockBytes);
        return 0;
    default:
        return 0;
    }
}

uint16_t addFile(uint16_t operation, BusSession* session, uint16_t address, uint8_t* value) {
    // Two bytes per device: address 0x021 gives slot 2, 0x221 gives slot 3, and 0x321 gives slot 2
    // again because both bits are set. The highest slot is 127, the table's last byte.
    const size_t slot = 2 * entryIndex(address) + ((address & 0x300) == 0x200 ? 1 : 0);
    switch (operation) {
    case kSideRead: {
        const std::string path = sideFilePath(session, kAddFileName);
        return path.empty() ? 0 : readAdd(path);
    }
    case kSideWrite: {
        const std::string path = sideFilePath(session, kAddFileName);
        // A file of a version this program does not know is left as it is.
        if (path.empty() || g_addVersion != 0) return 0;
        return writeWhole(path, addFileBytes(g_add)) ? 0 : 1;
    }
    case kSideGet:
        // readAdd copies channel bytes unchecked, so a value above 1 can be in the table; it is
        // reported as 0 but not altered there.
        if (value != nullptr) *value = g_add[slot] <= 1 ? g_add[slot] : 0;
        return 0;
    case kSideSet:
        if (value == nullptr) return 0;
        // The caller's value is corrected as well, so it matches what is stored.
        if (*value > 1) *value = 0;
        g_add[slot] = *value;
        return 0;
    default:
        showMessage(kMsgLine, msg::kAddFileOperation);
        return 1;
    }
}
