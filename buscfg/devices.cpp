// The device-specific configuration: the one entry that every part of the
// configurator calls with an operation and the device cursor, which picks
// the handler of the device type, and the generic device handler with the
// column layouts of its I/O device tables.
//
// Request word: the operation in bits 0-7 (0 probe, 1 initialise, 2
// transfer, 4 I/O description, 5 check, 6 parameter block, 7 object list,
// 8 build page, 9 place cursor, 10 edit, 11 apply, 12 page information),
// options in bits 8-10.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "buscfg/bytes.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/paths.h"

namespace {

using buscfg_bytes::setWordAt;
using buscfg_bytes::wordAt;

// An offset beyond the span is ignored, so genericTransfer can fill the assignment slot of a short
// or empty record without testing each byte.
void setByteAt(std::span<uint8_t> bytes, size_t at, uint8_t value) {
    if (at < bytes.size()) bytes[at] = value;
}

// The high byte goes first whatever the host order, so 0x1001 is stored as 10 01. Two writable
// bytes must exist at the pointer; genericParameters checks the buffer size before its calls.
void putBigEndian(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// Types 1 and 5 are left out because handlerOf sends them to handlers of their own.
bool isClassicGenericType(uint16_t type) {
    return (type >= 2 && type <= 4) || (type >= 6 && type <= 9);
}
bool isObjectGenericType(uint16_t type) {
    return type == 0x0141 || type == 0x0501 || type == 0x1001 || type == 0x7FC1;
}

// None makes udevice_xxxx answer 0; for a probe it does so before the cursor is changed.
enum class Handler { None, IoDevice8x8, InputDevice16, Generic };

Handler handlerOf(uint16_t type) {
    switch (type) {
        case 0x0001:
        case 0x0011:
        case 0x0101:
        case 0x0102: return Handler::IoDevice8x8;
        case 0x0005:
        case 0x0103: return Handler::InputDevice16;
        default: return isClassicGenericType(type) || isObjectGenericType(type) ? Handler::Generic : Handler::None;
    }
}

// The channel that the address word's high byte names: 0 or 1 channel A,
// 2 channel B, any other value none (99).
uint16_t channelOfAddress(uint16_t addressWord) {
    // The whole high byte is compared without a mask: 0x0205 gives 1, but 0x1205 gives kNoChannel
    // because its high byte is 0x12.
    switch (addressWord >> 8) {
        case 0:
        case 1: return 0;
        case 2: return 1;
        default: return kNoChannel;
    }
}

// ---------------------------------------------------------------------------
// Column layouts of the generic I/O device tables
// ---------------------------------------------------------------------------

constexpr uint16_t kCollapsible = 0x100;
// The same bit as kCollapsible; the two are told apart by the word that carries them, a heading
// for kCollapsible and a field for kEditable. Heading 125 thus becomes 0x17D and field 128 becomes
// 0x180.
constexpr uint16_t kEditable = 0x100;

// Word 0 columns, word 1 title, word 2 key field, then per column minimum
// width, heading and field.
constexpr std::array<uint16_t, 3 + 3 * 11> layout(uint16_t columns, uint16_t keyField) {
    // The array has room for 11 columns whatever count is passed: 3 + 3 * 11 = 36 words. With a
    // count of 10 the last triple (8, 132, 133) is still stored but lies beyond the count in word
    // 0.
    return {columns, 4, keyField,
            8, 25, 4,
            8, 12, 15,
            8, 10, 10,
            8, 14, 16,
            8, 6, 33 | kEditable,
            9, 7, 13,
            9, 8, 14,
            8, 125 | kCollapsible, 128 | kEditable,
            8, 126 | kCollapsible, 129 | kEditable,
            8, 127 | kCollapsible, 130 | kEditable,
            8, 132, 133 | kEditable};
}

// Differs from kLayoutGeneric only in the key field, 127 instead of 42.
constexpr auto kLayout1001 = layout(11, 127);
constexpr auto kLayoutChannels = layout(10, 126);
constexpr auto kLayoutGeneric = layout(11, 42);

// genericDevice hands this out through the cursor's non-const formPointer, so it needs static
// storage and must not be written through that pointer.
constexpr char kPageTitle[] = "Error in ";

// The check rows of the management device: the warning bits that the bus
// load estimate leaves and the text of each.
struct CheckRow {
    // May hold several bits; one of them is enough for the row, so 0x000C yields a single line
    // whether bit 2, bit 3 or both are set.
    uint16_t bits;
    uint16_t text;
};
// The order here is the order of the lines shown. The first row carries text 74, which is
// kScanTimeText, so its line also gets the scan time.
constexpr std::array<CheckRow, 9> kCheckRows = {{{0x4000, 74},
                                                {0x2000, 71},
                                                {0x1000, 72},
                                                {0x000C, 100},
                                                {0x0002, 101},
                                                {0x0020, 102},
                                                {0x0010, 103},
                                                {0x0040, 104},
                                                {0x0080, 105}}};
constexpr uint16_t kScanTimeText = 74;
// Index into the session's views; addCheckLine writes the line table into the content of this
// view.
constexpr uint16_t kCheckView = 4;
// Line-table entry of a plain text line: this mark plus its length.
constexpr uint16_t kPlainLine = 0x5200;

// The block read from "devobj.mfp" for type 0x7FC1: it stays until the next
// parameter block of such a device replaces it.
std::vector<uint8_t>& objectFileBlock() {
    // One block shared by all cursors. formPointer points straight into it after a successful
    // genericParameters call, so the next such call for type 0x7FC1 makes that pointer invalid.
    static std::vector<uint8_t> block;
    return block;
}

// ---------------------------------------------------------------------------
// The generic device handler
// ---------------------------------------------------------------------------

uint16_t genericTransfer(uint16_t request, DeviceCursor& cursor) {
    // Option 0x100 loads the masks from the I/O part into the scratch words and 0x400 stores them
    // back; with both set the load runs first. The byte offsets depend on the type family: classic
    // types keep outputs at 12 and inputs at 14, object types inputs at 10 and outputs at 12.
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.empty()) return 0;
    // A low nibble of 0 to 3 gives channel 0, and 4 or more gives channel 1. For object types the
    // load below replaces this with the channel of the address.
    cursor.channel = (wordAt(dio, 0) & 0x0F) > 3 ? 1 : 0;
    const uint16_t type = cursor.deviceType;
    const uint16_t classCode = cursor.deviceClassCode & 0x0F;
    // A classic type with class code 0 or 8 matches neither branch, so only its channel is set and
    // no masks are moved.
    if (isClassicGenericType(type) && classCode != 0 && classCode != 8) {
        if (request & 0x100) {
            cursor.scratch[kScratchOutputMask] = wordAt(dio, 12);
            cursor.scratch[kScratchInputMask] = wordAt(dio, 14);
            cursor.scratch[kScratchUntestedOutputs] = wordAt(dio, 16);
        }
        if (request & 0x400) {
            setWordAt(dio, 12, cursor.scratch[kScratchOutputMask]);
            setWordAt(dio, 14, cursor.scratch[kScratchInputMask]);
            setWordAt(dio, 16, cursor.scratch[kScratchUntestedOutputs]);
            // The device's assignment slot in its record.
            auto record = cursorMdRecord(0, cursor);
            // Bits 8-10 of the first word choose the slot: 0x0104 gives 1 and the second slot,
            // while any other value gives the first.
            const size_t slot = ((wordAt(dio, 0) >> 8) & 7) == 1 ? kAssignmentSlotSecond : kAssignmentSlotFirst;
            setByteAt(record, slot, dio.size() > 6 ? dio[6] : 0);
            setByteAt(record, slot + 1, dio.size() > 7 ? dio[7] : 0);
            setByteAt(record, slot + 2, dio.size() > 8 ? dio[8] : 0);
            setByteAt(record, slot + 3, static_cast<uint8_t>(cursor.groupMasterLd));
            // The slot is six bytes: three copied from the I/O part, with 0 where that part is too
            // short, then these three values from the cursor, each cut to its low byte.
            setByteAt(record, slot + 4, static_cast<uint8_t>(cursor.group));
            setByteAt(record, slot + 5, static_cast<uint8_t>(cursor.channel));
        }
    } else if (isObjectGenericType(type)) {
        if (request & 0x100) {
            cursor.scratch[kScratchOutputMask] = wordAt(dio, 12);
            cursor.scratch[kScratchInputMask] = wordAt(dio, 10);
            cursor.channel = channelOfAddress(cursor.address);
            // Leaves before the store below, so a request with both options writes nothing back
            // when the address names no channel.
            if (cursor.channel == kNoChannel) return 0;
            if (cursor.channel != 0) cursor.cursorFlags |= kCursorChannelB;
        }
        if (request & 0x400) {
            setWordAt(dio, 10, cursor.scratch[kScratchInputMask]);
            setWordAt(dio, 12, cursor.scratch[kScratchOutputMask]);
        }
    }
    return 0;
}

uint16_t genericCheck(uint16_t request, DeviceCursor& cursor) {
    // Runs only with option 0x200, for a classic type whose kind has the kMayBeManagement bit.
    // Without option 0x100 the result is just a number derived from the warnings; with it the text
    // lines are built as well.
    if (!(request & 0x200) || !(cursor.kind & kMayBeManagement) || !isClassicGenericType(cursor.deviceType)) return 0;
    if (cursor.session == nullptr || cursor.session->model == nullptr) return 0;
    BusConfigModel& model = *cursor.session->model;
    selectDevice(cursor.pendingToken, cursor.address & 0x0FFF, cursor, model);
    std::vector<uint8_t> workArea(kBusLoadWorkBytes, 0);
    bus_last(workArea.data(), cursor, model);
    // Must be read after bus_last, whose estimate leaves the warning bits in this word.
    const uint16_t flags = model.header(ModelWord::AlteredFlags);
    uint16_t count = 0;
    for (const CheckRow& row : kCheckRows)
        if (flags & row.bits) ++count;
    // One more than the number of matching rows: two warnings give 3, and none gives 0, so 1 is
    // never returned here.
    if (!(request & 0x100)) return count == 0 ? 0 : static_cast<uint16_t>(count + 1);

    CheckLines lines;
    for (const CheckRow& row : kCheckRows) {
        if (!(flags & row.bits)) continue;
        std::string line = tabtxt(row.text);
        if (row.text == kScanTimeText) {
            // The two basic values plus 10: 20 and 15 give " (045 ms)". Without the basic data the
            // sum counts as 0 and the line shows 010.
            const unsigned scan = (g_basicDataValues != nullptr ? g_basicDataValues[0] + g_basicDataValues[1] : 0) + 10u;
            char time[24];
            std::snprintf(time, sizeof time, " (%03u ms)", scan);
            line += time;
        }
        addCheckLine(cursor, lines, line.c_str());
    }
    return finishCheckLines(cursor, lines);
}

uint16_t genericParameters(DeviceCursor& cursor) {
    // Eight bytes is the longest block written into the buffer, that of type 0x1001, so this one
    // test covers the writes below.
    if (cursor.textBuffer.size() < kGenericParameterOffset + 8) return 0;
    uint8_t* block = cursor.textBuffer.data() + kGenericParameterOffset;
    const uint16_t type = cursor.deviceType;
    // Set before the type is examined, so a type that returns 0, or a failed file read for 0x7FC1,
    // leaves the pointer at this block.
    cursor.formPointer = block;
    switch (type) {
        case 0x1001:
            // Four big-endian words, the first holding the same 8 that formNumber reports.
            putBigEndian(block, 8);
            putBigEndian(block + 2, cursor.manufacturer);
            putBigEndian(block + 4, cursor.deviceType);
            putBigEndian(block + 6, cursor.deviceVersion);
            cursor.formNumber = 8;
            return type;
        case 0x0141:
        case 0x0501:
            block[0] = 0;
            block[1] = 0;
            cursor.formNumber = 2;
            return type;
        case 0x7FC1: break;
        default: return 0;
    }
    // Type 0x7FC1: the whole "devobj.mfp" of the device's directory.
    cursor.formNumber = 0;
    // The old block is given up before the new file is looked for, so a failure from here on
    // leaves no block, and formNumber stays 0 although the type is returned.
    std::vector<uint8_t>& previous = objectFileBlock();
    std::fill_n(previous.begin(), std::min<size_t>(6, previous.size()), uint8_t{0x77});
    previous.clear();
    previous.shrink_to_fit();

    // One byte longer than the block and zeroed, so a directory name that fills the whole block is
    // still terminated.
    uint8_t directory[kMfpBlockBytes + 1] = {};
    if (cursor.session == nullptr ||
        mfpFile(kMfpGetBlock, cursor.session, cursor.address, 0, directory) != 0)
        return type;
    const size_t length = strnlen(reinterpret_cast<const char*>(directory), kMfpBlockBytes);
    if (length == 0) return type;
    std::string path(reinterpret_cast<const char*>(directory), length);
    path += "/devobj.mfp";
    char checked[kPathBufferSize] = {};
    if (!appendPathLimited(checked, path.c_str())) return type;
    // The editor takes the directory when it holds the object file in any
    // case of its name: the file is found here the same way.
    std::string found;
    if (!plat::locateFile(checked, found)) return type;

    plat::OpenFile file(plat::fileOpen(found.c_str(), plat::kOpenRead));
    if (!file.isOpen()) return type;
    const int64_t size = plat::fileSize(file.handle());
    // The upper limit of 65528 keeps the length, pad byte included, within the 16 bits of
    // formNumber. An empty file is turned away as well.
    if (size <= 0 || size > 0xFFFF - 7) return type;
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 7, 0);
    if (!plat::readExactly(file.handle(), bytes.data(), static_cast<size_t>(size))) return type;
    size_t blockLength = static_cast<size_t>(size);
    // Pads an odd length to an even one: 101 bytes become 102, with 0x4A at index 101. The 7 extra
    // bytes allocated above leave room for it.
    if (blockLength & 1) bytes[blockLength++] = 0x4A;
    // The block is replaced only after a complete read, and formPointer is taken from the stored
    // vector, which lives on after the local one is gone.
    previous = std::move(bytes);
    cursor.formPointer = previous.data();
    cursor.formNumber = static_cast<uint16_t>(blockLength);
    return type;
}

uint16_t genericObjects(DeviceCursor& cursor) {
    // The caller must have pointed formPointer at kObjectListBytes writable bytes, since the
    // pointer carries no size. Word 0 becomes the number of words used, header included, word 1 is
    // 0, and pairs of class and instance follow.
    auto* list = static_cast<uint8_t*>(cursor.formPointer);
    if (list == nullptr) return 0;
    const std::span<uint8_t> words(list, kObjectListBytes);
    const uint16_t type = cursor.deviceType;
    setWordAt(words, 2, 0);
    uint16_t used = 2;
    const auto add = [&](uint16_t serverClass, uint16_t instance) {
        // A pair that does not fit whole is dropped, so the count in word 0 never covers half a
        // pair.
        if (2u * (used + 2) > words.size()) return;
        setWordAt(words, 2u * used, serverClass);
        setWordAt(words, 2u * used + 2, instance);
        used = static_cast<uint16_t>(used + 2);
    };
    if (type == 0x0141 || type == 0x0501) {
        cursor.channel = channelOfAddress(cursor.address);
        // Returns before word 0 is written, so the caller must go by the result of 0 and not read
        // a count from the list.
        if (cursor.channel == kNoChannel) return 0;
        // Channel A uses instances 0 and 1, channel B 4 and 5, for both classes. The four pairs
        // bring the word count to 2 + 8 = 10.
        const uint16_t base = cursor.channel == 0 ? 0 : 4;
        add(12, base);
        add(12, static_cast<uint16_t>(base + 1));
        add(8, base);
        add(8, static_cast<uint16_t>(base + 1));
    } else if (type == 0x1001 || type == 0x7FC1) {
        cursor.channel = channelOfAddress(cursor.address);
        if (cursor.channel == kNoChannel) return 0;
        uint8_t mode = 0;
        // In any other mode, or when the mode cannot be read, the list stays empty with a count of
        // 2, yet the type is still returned.
        if (cursor.session != nullptr && mfpFile(kMfpGetMode, cursor.session, cursor.address, 0, &mode) == 0 &&
            (mode == 1 || mode == 2)) {
            for (uint16_t i = 0; i < kMfpEntries; ++i) {
                uint8_t entry[kMfpEntryBytes] = {};
                if (mfpFile(kSideGet, cursor.session, cursor.address, i, entry) != 0) break;
                // Low byte first: bytes 0C 00 give class 12. Byte 4 is the instance and byte 5 the
                // channel.
                const uint16_t serverClass = static_cast<uint16_t>(entry[2] | entry[3] << 8);
                // An entry with class, instance and channel all 0 ends the list; class 0 alone
                // does not.
                if (serverClass == 0 && entry[4] == 0 && entry[5] == 0) break;
                if (entry[5] == cursor.channel) add(serverClass, entry[4]);
            }
        }
    } else {
        return 0;
    }
    setWordAt(words, 0, used);
    return type;
}

// Operations without a case of their own, the probe among them, change nothing here and give 0.
uint16_t genericDevice(uint16_t request, DeviceCursor& cursor) {
    switch (request & 0xFF) {
        case 1: {
            if ((cursor.kind & 0xFF) == 2 || isObjectGenericType(cursor.deviceType)) {
                // Record and cursor are set together so that both hold the same kind word
                // afterwards.
                setWordAt(cursorMdRecord(0, cursor), 2 * kRecordKindWord, 0x0302);
                cursor.kind = 0x0302;
            }
            return 0;
        }
        case 2: return genericTransfer(request, cursor);
        case 5: return genericCheck(request, cursor);
        case 6: return genericParameters(cursor);
        case 7: return genericObjects(cursor);
        case 8:
            if (cursor.session != nullptr && cursor.session->catalogue != nullptr &&
                cursor.session->catalogue->formResult != nullptr)
                std::fill_n(cursor.session->catalogue->formResult, 5, uint16_t{0});
            return 0;
        case 12:
            if (request & 0x100) cursor.formPointer = const_cast<char*>(kPageTitle);
            // Both options answer through formPointer, so with both set the column layout replaces
            // the title.
            if (request & 0x200) {
                cursor.formNumber = kIoDeviceTableHelp;
                const uint16_t* columns = kLayoutGeneric.data();
                if (cursor.deviceType == 0x1001) columns = kLayout1001.data();
                else if (cursor.deviceType == 0x0141 || cursor.deviceType == 0x0501) columns = kLayoutChannels.data();
                cursor.formPointer = const_cast<uint16_t*>(columns);
            }
            return 0;
        default: return 0;
    }
}

}  // namespace

uint16_t spanWord(std::span<const uint8_t> bytes, size_t at) { return wordAt(bytes, at); }
void setSpanWord(std::span<uint8_t> bytes, size_t at, uint16_t value) { setWordAt(bytes, at, value); }

bool cursorOnline(const DeviceCursor& cursor) {
    return cursor.session != nullptr && (cursor.session->flags & kBusOnline) != 0;
}

// The usage table is built first because usageWord reads from the session. Bit 0x02 in either word
// gives 4 at once, even after the first word gave 2; bit 0x01 without 0x04 gives 2. Words 0x01 and
// then 0x02 therefore give 4.
uint16_t deviceGroupState(DeviceCursor& cursor) {
    if (cursor.session == nullptr) return 0;
    buildUsageTable(*cursor.session);
    const uint16_t address = cursor.address & kAddressBits;
    uint16_t state = 0;
    for (bool second : {false, true}) {
        const uint16_t word = usageWord(*cursor.session, address, second);
        if (word & 0x02) return 4;
        if ((word & 0x01) && !(word & 0x04)) state = 2;
    }
    return state;
}

const char* groupStateLine(uint16_t state) {
    if (state == 4) return "Device allocated several times to I/O group.";
    if (state == 2 || state == 3) return "Device in I/O group, but not defined.";
    return "------";
}

// Appends the text behind the used part of the model's text area without raising TextAreaUsed;
// lines.running alone tracks the growth, so one CheckLines must serve all lines of a check. With
// 100 bytes used, a 5-character text lands at 100 and the next at 106, its NUL included.
void addCheckLine(DeviceCursor& cursor, CheckLines& lines, const char* text) {
    if (cursor.session == nullptr || cursor.session->model == nullptr) return;
    BusConfigModel& model = *cursor.session->model;
    const uint16_t area = model.header(ModelWord::TextAreaOffset);
    const uint16_t used = model.header(ModelWord::TextAreaUsed);
    const auto length = static_cast<uint16_t>(std::strlen(text));
    const auto offset = static_cast<uint16_t>(used + lines.running);
    for (size_t i = 0; i <= length; ++i)
        model.setByte(static_cast<uint32_t>(area) + offset + i, i < length ? static_cast<uint8_t>(text[i]) : 0);
    BusView* view = cursor.session->views[kCheckView];
    // When the view has no content or its table is full, the line gets no entry, but its text is
    // stored and still counts in the width and the running length.
    if (view != nullptr && view->content != nullptr && lines.words + 2u <= kViewLineTableWords) {
        const std::span<uint8_t> table(view->content, 2u * kViewLineTableWords);
        // A 20-character line gives 0x5214. The length must stay below 256, or it would carry into
        // the mark in the high byte.
        setWordAt(table, 2u * lines.words, static_cast<uint16_t>(kPlainLine + length));
        setWordAt(table, 2u * lines.words + 2, offset);
        lines.words = static_cast<uint16_t>(lines.words + 2);
    }
    lines.widest = std::max(lines.widest, length);
    lines.running = static_cast<uint16_t>(lines.running + length + 1);
}

// Table words go in the high byte and the widest line in the low byte: three lines, the widest 40
// characters, give 0x0628. formNumber receives the bytes of text including the NULs.
uint16_t finishCheckLines(DeviceCursor& cursor, const CheckLines& lines) {
    cursor.formNumber = lines.running;
    return static_cast<uint16_t>(lines.words << 8 | (lines.widest & 0xFF));
}

uint16_t udevice_xxxx(uint16_t request, DeviceCursor& cursor) {
    // Each call is noted for the tests of its callers.
    char note[48];
    std::snprintf(note, sizeof note, "udevice_xxxx 0x%X %u", static_cast<unsigned>(request),
                  static_cast<unsigned>(cursor.address));
    plat::noteCall(note);
    auto record = cursorMdRecord(0, cursor);
    if (record.empty()) {
        reportInconsistency("udevice_xxxx (AMDLD)");
        return 0;
    }
    // Zero words are replaced in the record itself, not just in the cursor, so even a probe leaves
    // the defaults behind.
    if (wordAt(record, 2 * kRecordManufacturerWord) == 0) setWordAt(record, 2 * kRecordManufacturerWord, 1);
    // The low byte of the kind decides: kind 0x0302 gets type 1 and the 8x8 handler, while a low
    // byte of 32 or more gets type 2 and the generic handler.
    if (wordAt(record, 2 * kRecordTypeWord) == 0)
        setWordAt(record, 2 * kRecordTypeWord, (cursor.kind & 0xFF) < 32 ? 1 : 2);
    const uint16_t type = wordAt(record, 2 * kRecordTypeWord);
    const Handler handler = handlerOf(type);
    // A probe of a type without a handler stops before the cursor fields are overwritten; other
    // operations still refresh them and then return 0.
    if ((request & 0xFF) == 0 && handler == Handler::None) return 0;
    // These fields must be filled before the dispatch, because the generic handler takes type,
    // manufacturer and version from the cursor and not from the record.
    cursor.manufacturer = wordAt(record, 2 * kRecordManufacturerWord);
    cursor.deviceType = type;
    cursor.deviceVersion = wordAt(record, 2 * kRecordVersionWord);
    switch (handler) {
        case Handler::IoDevice8x8: return ioDevice8x8(request, cursor);
        case Handler::InputDevice16: return inputDevice16(request, cursor);
        case Handler::Generic: return genericDevice(request, cursor);
        default: return 0;
    }
}
