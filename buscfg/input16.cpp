// The 16-input test-pulse bus device: sixteen inputs, each in channel A or
// channel B and each tested by one of the test pulses T0..T3, which leave
// the device on the terminal blocks X3 and X4.  The handler keeps the
// allocation in the DIO part, shows and edits it on the device's pages, and
// writes the device's InputObjectTable, the object declarations and
// test-pulse blocks that the controller reads.
//
// DIO part (byte offsets; masks have bit n = input n):
//   9      u8   terminal byte: bits 0-3 T0..T3 of X3, bits 4-7 of X4; a set
//               bit is a 24 VDC terminal, a clear bit a test-pulse terminal
//   10     u16  inputs of channel A
//   12     u16  inputs of channel B
//   14     u16  carried unchanged
//   16-22  u16  inputs tested by T0, T1, T2, T3
//
// Page copy (eight words at kPageCopyOffset of the text buffer): channel A,
// channel B, T0..T3, the word of offset 14, the terminal byte.
//
// InputObjectTable (the length word and the count in the program's order,
// every other word big-endian; P-offsets count from the parameter block):
//   0      u16  total length in bytes, even
//   2      u8   number n of declarations
//   3      n x  object code (word: 4 byte, 3 nibble, 2 single input), object
//               index (u8), 0xFF 0xFF, channel (u8: 0 A, 1 B)
//   P      parameter block: 2, P-offset of the test-pulse table (10), length
//          of the test-pulse part, P-offset of the terminal part, its length
//          (12)
//   P+10   test-pulse table: m, then m P-offsets of the pulse blocks
//          pulse block: length, 5, pulse number (u8), k (u8), k P-offsets of
//          the entries, k entries of {6, object code, index (u8), mask (u8)}
//          terminal part: 1, manufacturer, 5, P-offset of the terminal
//          byte, 2, the terminal byte, 0
//   end    a 0 byte; the total length rounded up to even
//
// Object indices: bytes 0, 1 are inputs 0-7 and 8-15 of channel A, 2, 3 of
// channel B; nibbles 0-3 of A, 4-7 of B; single inputs 0-15 of A, 16-31 of
// B.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/fields.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/pages.h"
#include "buscfg/views.h"
#include "ui/ui.h"

namespace {

constexpr size_t kTerminalByte = 9;
constexpr size_t kChannelAWord = 10;
constexpr size_t kChannelBWord = 12;
constexpr size_t kCarriedWord = 14;
constexpr size_t kPulseWords = 16;
constexpr uint16_t kPulses = 4;
constexpr size_t kDioBytes = kPulseWords + 2 * kPulses;

constexpr uint16_t kByteObject = 4;
constexpr uint16_t kNibbleObject = 3;
constexpr uint16_t kSingleObject = 2;

constexpr size_t kDeclarationBytes = 6;
constexpr size_t kEntryBytes = 6;
constexpr uint16_t kParameterBlockBytes = 10;
constexpr uint16_t kTerminalPartBytes = 12;
constexpr uint8_t kScratchFill = 0x55;

constexpr const char* kExtensionRecord = "udevice_xxxx (EXT)";
constexpr const char* kAdjacentLine = "Same test pulse used to test adajacent inputs.";
constexpr const char* kTerminalLine = "X3/X4 terminal blocks configured incorrectly.";

// The allocation as the DIO part and the page copy hold it.
struct Allocation {
    uint16_t channelA = 0;
    uint16_t channelB = 0;
    std::array<uint16_t, kPulses> pulses{};
    uint16_t carried = 0;
    uint8_t terminals = 0;
};

Allocation readDio(std::span<const uint8_t> dio) {
    Allocation a;
    a.terminals = dio.size() > kTerminalByte ? dio[kTerminalByte] : 0;
    a.channelA = spanWord(dio, kChannelAWord);
    a.channelB = spanWord(dio, kChannelBWord);
    a.carried = spanWord(dio, kCarriedWord);
    for (uint16_t n = 0; n < kPulses; ++n) a.pulses[n] = spanWord(dio, kPulseWords + 2u * n);
    return a;
}

void writeDio(std::span<uint8_t> dio, const Allocation& a) {
    if (dio.size() < kDioBytes) return;
    dio[kTerminalByte] = a.terminals;
    setSpanWord(dio, kChannelAWord, a.channelA);
    setSpanWord(dio, kChannelBWord, a.channelB);
    setSpanWord(dio, kCarriedWord, a.carried);
    for (uint16_t n = 0; n < kPulses; ++n) setSpanWord(dio, kPulseWords + 2u * n, a.pulses[n]);
}

std::span<uint8_t> pageCopy(DeviceCursor& cursor) {
    if (cursor.textBuffer.size() < kPageCopyOffset + kPageCopyBytes) return {};
    return cursor.textBuffer.subspan(kPageCopyOffset, kPageCopyBytes);
}

Allocation readPageCopy(std::span<const uint8_t> copy) {
    Allocation a;
    a.channelA = spanWord(copy, 0);
    a.channelB = spanWord(copy, 2);
    for (uint16_t n = 0; n < kPulses; ++n) a.pulses[n] = spanWord(copy, 4 + 2u * n);
    a.carried = spanWord(copy, 12);
    a.terminals = static_cast<uint8_t>(spanWord(copy, 14));
    return a;
}

void writePageCopy(std::span<uint8_t> copy, const Allocation& a) {
    setSpanWord(copy, 0, a.channelA);
    setSpanWord(copy, 2, a.channelB);
    for (uint16_t n = 0; n < kPulses; ++n) setSpanWord(copy, 4 + 2u * n, a.pulses[n]);
    setSpanWord(copy, 12, a.carried);
    setSpanWord(copy, 14, a.terminals);
}

// The cursor's channel: B when channel A is empty, or when both have inputs
// and the address word names the second instance; else A.
void setChannel(DeviceCursor& cursor, uint16_t channelA, uint16_t channelB) {
    const bool channelBSelected = channelA == 0 || (channelB != 0 && (cursor.address & kSecondSide));
    cursor.channel = channelBSelected ? 1 : 0;
    cursor.scratch[kScratchInputMask] = channelBSelected ? channelB : channelA;
    cursor.scratch[kScratchOutputMask] = 0;
    if (channelBSelected) cursor.cursorFlags |= kCursorChannelB;
    else cursor.cursorFlags &= ~kCursorChannelB;
}

uint16_t neighbourBits(uint16_t mask) { return static_cast<uint16_t>(mask << 1 | mask >> 1); }
uint16_t adjacentBits(uint16_t mask) { return mask & neighbourBits(mask); }

// ---------------------------------------------------------------------------
// The InputObjectTable
// ---------------------------------------------------------------------------

struct InputObject {
    uint16_t code;
    uint8_t index;
    uint8_t channel;
};

// The inputs an object stands for, and the first of them.
uint16_t objectInputs(uint16_t code, uint8_t index) {
    switch (code) {
        case kByteObject: return static_cast<uint16_t>(0xFFu << (8 * (index & 1)));
        case kNibbleObject: return static_cast<uint16_t>(0xFu << (4 * (index & 3)));
        default: return static_cast<uint16_t>(1u << (index & 15));
    }
}
uint16_t objectShift(uint16_t code, uint8_t index) {
    switch (code) {
        case kByteObject: return static_cast<uint16_t>(8 * (index & 1));
        case kNibbleObject: return static_cast<uint16_t>(4 * (index & 3));
        default: return index & 15;
    }
}
// The channel an index belongs to (index ranges above); 2 for none.
uint8_t channelOfIndex(uint16_t code, uint16_t index) {
    const uint16_t count = code == kByteObject ? 2 : code == kNibbleObject ? 4 : code == kSingleObject ? 16 : 0;
    if (count == 0 || index >= 2 * count) return 2;
    return index < count ? 0 : 1;
}

// Objects of both channels: whole bytes, then whole nibbles of the rest,
// then single inputs; channel A before B within each kind.
std::vector<InputObject> groupObjects(uint16_t channelA, uint16_t channelB) {
    std::vector<InputObject> objects;
    const uint16_t masks[2] = {channelA, channelB};
    uint16_t rest[2] = {channelA, channelB};
    for (uint8_t c = 0; c < 2; ++c)
        for (uint8_t b = 0; b < 2; ++b) {
            const auto inputs = static_cast<uint16_t>(0xFFu << (8 * b));
            if ((masks[c] & inputs) == inputs) {
                objects.push_back({kByteObject, static_cast<uint8_t>(2 * c + b), c});
                rest[c] &= static_cast<uint16_t>(~inputs);
            }
        }
    for (uint8_t c = 0; c < 2; ++c)
        for (uint8_t q = 0; q < 4; ++q) {
            const auto inputs = static_cast<uint16_t>(0xFu << (4 * q));
            if ((rest[c] & inputs) == inputs) {
                objects.push_back({kNibbleObject, static_cast<uint8_t>(4 * c + q), c});
                rest[c] &= static_cast<uint16_t>(~inputs);
            }
        }
    for (uint8_t c = 0; c < 2; ++c)
        for (uint8_t i = 0; i < 16; ++i)
            if (rest[c] & (1u << i)) objects.push_back({kSingleObject, static_cast<uint8_t>(16 * c + i), c});
    return objects;
}

void putBig(std::span<uint8_t> at, size_t offset, uint16_t value) {
    if (offset + 2 > at.size()) return;
    at[offset] = static_cast<uint8_t>(value >> 8);
    at[offset + 1] = static_cast<uint8_t>(value);
}
uint16_t getBig(std::span<const uint8_t> at, size_t offset) {
    if (offset + 2 > at.size()) return 0;
    return static_cast<uint16_t>(at[offset] << 8 | at[offset + 1]);
}

// What the table writer leaves: the declarations, and the bytes written
// (0 when the table does not fit its area).
struct BuiltTable {
    std::vector<InputObject> objects;
    uint16_t length = 0;
    uint16_t parameterOffset = 0;
};

BuiltTable buildObjectTable(DeviceCursor& cursor, const Allocation& a) {
    BuiltTable built;
    if (cursor.textBuffer.size() < kEntryScratchOffset + kEntryScratchBytes) return built;
    const std::span<uint8_t> table = cursor.textBuffer.subspan(kObjectTableOffset, kObjectTableBytes);
    const std::span<uint8_t> scratch = cursor.textBuffer.subspan(kEntryScratchOffset, kEntryScratchBytes);
    built.objects = groupObjects(a.channelA, a.channelB);

    // 1 and 2. The test-pulse entries, per pulse in object order, assembled
    // in the scratch: pulse, code, index, mask.
    std::fill(scratch.begin(), scratch.end(), kScratchFill);
    std::array<uint16_t, kPulses> entries{};
    uint16_t total = 0;
    for (uint16_t n = 0; n < kPulses; ++n)
        for (const InputObject& o : built.objects) {
            const uint16_t inputs = objectInputs(o.code, o.index) & (o.channel == 0 ? a.channelA : a.channelB);
            const uint16_t tested = a.pulses[n] & inputs;
            if (tested == 0) continue;
            if (total == kEntryScratchEntries) return BuiltTable{};
            uint8_t* e = scratch.data() + kEntryBytes * total;
            e[0] = static_cast<uint8_t>(n);
            e[1] = static_cast<uint8_t>(o.code);
            e[2] = o.index;
            e[3] = static_cast<uint8_t>(tested >> objectShift(o.code, o.index));
            ++entries[n];
            ++total;
        }

    // 3 and 4. The sizes, then the table.
    const uint16_t pulsesUsed = static_cast<uint16_t>(std::count_if(entries.begin(), entries.end(), [](uint16_t k) { return k != 0; }));
    uint32_t pulsePart = 2u + 2u * pulsesUsed;
    for (uint16_t k : entries)
        if (k != 0) pulsePart += 6u + 2u * k + kEntryBytes * k;
    const uint32_t parameter = 3u + kDeclarationBytes * built.objects.size();
    uint32_t length = parameter + kParameterBlockBytes + pulsePart + kTerminalPartBytes;
    const uint32_t written = length + 1;  // the 0 byte behind
    length = (length + 1) & ~1u;
    if (written > table.size()) return BuiltTable{};

    std::fill(table.begin(), table.begin() + written, uint8_t{0});
    table[0] = static_cast<uint8_t>(length);
    table[1] = static_cast<uint8_t>(length >> 8);
    table[2] = static_cast<uint8_t>(built.objects.size());
    size_t at = 3;
    for (const InputObject& o : built.objects) {
        putBig(table, at, o.code);
        table[at + 2] = o.index;
        table[at + 3] = 0xFF;
        table[at + 4] = 0xFF;
        table[at + 5] = o.channel;
        at += kDeclarationBytes;
    }
    const std::span<uint8_t> p = table.subspan(parameter);
    const auto terminalOffset = static_cast<uint16_t>(kParameterBlockBytes + pulsePart);
    putBig(p, 0, 2);
    putBig(p, 2, kParameterBlockBytes);
    putBig(p, 4, static_cast<uint16_t>(pulsePart));
    putBig(p, 6, terminalOffset);
    putBig(p, 8, kTerminalPartBytes);
    putBig(p, kParameterBlockBytes, pulsesUsed);
    uint16_t slot = 0;
    uint16_t block = static_cast<uint16_t>(kParameterBlockBytes + 2 + 2 * pulsesUsed);
    uint16_t scratchEntry = 0;
    for (uint16_t n = 0; n < kPulses; ++n) {
        const uint16_t k = entries[n];
        if (k == 0) continue;
        putBig(p, kParameterBlockBytes + 2u + 2u * slot++, block);
        putBig(p, block, static_cast<uint16_t>(6 + 2 * k + kEntryBytes * k));
        putBig(p, block + 2u, 5);
        p[block + 4u] = static_cast<uint8_t>(n);
        p[block + 5u] = static_cast<uint8_t>(k);
        const auto first = static_cast<uint16_t>(block + 6 + 2 * k);
        for (uint16_t i = 0; i < k; ++i, ++scratchEntry) {
            const uint8_t* e = scratch.data() + kEntryBytes * scratchEntry;
            const auto entry = static_cast<uint16_t>(first + kEntryBytes * i);
            putBig(p, block + 6u + 2u * i, entry);
            putBig(p, entry, 6);
            putBig(p, entry + 2u, e[1]);
            p[entry + 4u] = e[2];
            p[entry + 5u] = e[3];
        }
        block = static_cast<uint16_t>(first + kEntryBytes * k);
    }
    putBig(p, terminalOffset, 1);
    putBig(p, terminalOffset + 2u, cursor.manufacturer);
    putBig(p, terminalOffset + 4u, 5);
    putBig(p, terminalOffset + 6u, static_cast<uint16_t>(terminalOffset + 10));
    putBig(p, terminalOffset + 8u, 2);
    p[terminalOffset + 10u] = a.terminals;
    p[terminalOffset + 11u] = 0;
    built.length = static_cast<uint16_t>(length);
    built.parameterOffset = static_cast<uint16_t>(parameter);
    return built;
}

// Reads a stored table (the record's extension) into an allocation.  The
// table comes from a file or from the controller: every count, offset and
// length is checked to lie within the extension before anything is taken;
// false when one does not.
bool readObjectTable(std::span<const uint8_t> table, const Allocation& before, Allocation& out) {
    if (table.size() < 3) return false;
    const uint16_t length = static_cast<uint16_t>(table[0] | table[1] << 8);
    if (length < 3 || length > table.size()) return false;
    table = table.first(length);
    const uint16_t declarations = table[2];
    const size_t parameter = 3 + kDeclarationBytes * declarations;
    if (parameter + kParameterBlockBytes > length) return false;
    const std::span<const uint8_t> p = table.subspan(parameter);
    const auto inside = [&](size_t offset, size_t bytes) { return offset + bytes <= p.size(); };

    Allocation a = before;
    a.channelA = 0;
    a.channelB = 0;
    a.pulses = {};
    for (uint16_t i = 0; i < declarations; ++i) {
        const size_t at = 3 + kDeclarationBytes * i;
        const uint16_t code = getBig(table, at);
        const uint8_t index = table[at + 2];
        const uint8_t channel = channelOfIndex(code, index);
        if (channel == 0) a.channelA |= objectInputs(code, index);
        else if (channel == 1) a.channelB |= objectInputs(code, index);
    }
    // An input in both channels stays with A when B has inputs of its own.
    const uint16_t both = a.channelA & a.channelB;
    if (a.channelB & static_cast<uint16_t>(~a.channelA)) a.channelB &= static_cast<uint16_t>(~both);
    else a.channelA &= static_cast<uint16_t>(~both);

    const uint16_t pulseTable = getBig(p, 2);
    if (!inside(pulseTable, 2)) return false;
    const uint16_t pulseBlocks = getBig(p, pulseTable);
    if (!inside(pulseTable + 2u, 2u * pulseBlocks)) return false;
    for (uint16_t b = 0; b < pulseBlocks; ++b) {
        const uint16_t block = getBig(p, pulseTable + 2u + 2u * b);
        if (!inside(block, 6)) return false;
        const uint16_t blockLength = getBig(p, block);
        const uint8_t pulse = p[block + 4u];
        const uint8_t count = p[block + 5u];
        if (!inside(block, blockLength) || !inside(block + 6u, 2u * count)) return false;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t entry = getBig(p, block + 6u + 2u * i);
            if (!inside(entry, kEntryBytes)) return false;
            const uint16_t code = getBig(p, entry + 2u);
            const uint8_t index = p[entry + 4u];
            const uint8_t mask = p[entry + 5u];
            if (pulse >= kPulses || channelOfIndex(code, index) > 1) continue;
            a.pulses[pulse] |= static_cast<uint16_t>((mask << objectShift(code, index)) & objectInputs(code, index));
        }
    }
    const uint16_t terminal = getBig(p, 6);
    if (!inside(terminal, kTerminalPartBytes)) return false;
    const uint16_t terminalByte = getBig(p, terminal + 6u);
    if (!inside(terminalByte, 1)) return false;
    a.terminals = p[terminalByte];
    out = a;
    return true;
}

// ---------------------------------------------------------------------------
// The operations
// ---------------------------------------------------------------------------

void storeAllocation(DeviceCursor& cursor, std::span<uint8_t> dio, Allocation a) {
    a.channelB = static_cast<uint16_t>(~a.channelA);
    writeDio(dio, a);
    setChannel(cursor, a.channelA, a.channelB);
}

void initialise(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() < kDioBytes) return;
    // The page copy as page 0 left it; before page 0 is answered, what the
    // page starts with: every input in channel A, every terminal 24 VDC.
    const DescriptionCatalogue* catalogue = cursor.session != nullptr ? cursor.session->catalogue : nullptr;
    Allocation a;
    if (catalogue != nullptr && (catalogue->changedWord & kPageAnswered)) {
        a = readPageCopy(pageCopy(cursor));
    } else {
        a.channelA = 0xFFFF;
        a.terminals = 0xFF;
    }
    storeAllocation(cursor, dio, a);
    const bool twoChannels = a.channelA != 0 && a.channelA != 0xFFFF;
    cursor.kind = twoChannels ? 0x0305 : 0x0101;
    setSpanWord(cursorMdRecord(0, cursor), 2 * kRecordKindWord, cursor.kind);
}

void transfer(uint16_t request, DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() < kDioBytes) return;
    if (request & 0x100) writePageCopy(pageCopy(cursor), readDio(dio));
    if (!(request & 0x200)) return;
    const auto record = cursorMdRecord(0, cursor);
    const uint16_t extension = spanWord(record, 2 * kRecordExtensionWord);
    if (extension != 0) {
        Allocation read;
        if (extension < record.size() && readObjectTable(record.subspan(extension), readDio(dio), read))
            writeDio(dio, read);
        else
            reportInconsistency(kExtensionRecord);
    }
    const Allocation a = readDio(dio);
    setChannel(cursor, a.channelA, a.channelB);
}

void describe(DeviceCursor& cursor) {
    const Allocation a = readDio(cursorDioPart(kReportMissing, cursor));
    const uint16_t inputs = cursor.scratch[kScratchInputMask];
    const uint16_t savedFlags = cursor.cursorFlags;
    for (uint16_t n = 0; n < kPulses; ++n) {
        const uint16_t tested = a.pulses[n] & inputs;
        if (tested == 0) continue;
        if (cursor.textLength != 0) appendSeparator(2, cursor);
        const char head[] = {'T', static_cast<char>('0' + n), ':'};
        for (char c : head)
            if (cursor.textLength < cursor.textBuffer.size()) cursor.textBuffer[cursor.textLength++] = static_cast<uint8_t>(c);
        const uint16_t inA = tested & a.channelA;
        const uint16_t inB = tested & a.channelB & static_cast<uint16_t>(~a.channelA);
        cursor.cursorFlags &= ~kCursorChannelB;
        if (inA != 0) formatAddressList(kListAppend | kListKeepZero, inA, cursor);
        if (inA != 0 && inB != 0) appendSeparator(1, cursor);
        cursor.cursorFlags |= kCursorChannelB;
        if (inB != 0) formatAddressList(kListAppend | kListKeepZero, inB, cursor);
    }
    cursor.cursorFlags = savedFlags;
}

uint16_t check(uint16_t request, DeviceCursor& cursor) {
    const uint16_t state = deviceGroupState(cursor);
    uint16_t code = state > 1 ? state : 0;
    const Allocation a = readDio(cursorDioPart(kReportMissing, cursor));
    for (uint16_t n = 0; n < kPulses; ++n) {
        if (adjacentBits(a.pulses[n]) != 0) code |= static_cast<uint16_t>(0x10u << n);
        const bool x3Supply = (a.terminals >> n) & 1;
        const bool x4Supply = (a.terminals >> (n + 4)) & 1;
        if (a.pulses[n] != 0 && x3Supply && x4Supply) code |= static_cast<uint16_t>(0x100u << n);
    }
    if (!(request & 0x100)) return code;
    CheckLines lines;
    if ((code & 0x0F) > 1) addCheckLine(cursor, lines, groupStateLine(code & 0x0F));
    if (code & 0xF0) addCheckLine(cursor, lines, kAdjacentLine);
    if (code & 0xF00) addCheckLine(cursor, lines, kTerminalLine);
    return finishCheckLines(cursor, lines);
}

uint16_t parameters(DeviceCursor& cursor) {
    const BuiltTable built = buildObjectTable(cursor, readDio(cursorDioPart(kReportMissing, cursor)));
    if (built.length == 0) {
        cursor.formNumber = 0;
        cursor.formPointer = cursor.textBuffer.size() > kObjectTableOffset ? cursor.textBuffer.data() + kObjectTableOffset : nullptr;
        return cursor.deviceType;
    }
    cursor.formPointer = cursor.textBuffer.data() + kObjectTableOffset + built.parameterOffset;
    const int remaining = built.length - static_cast<int>(3 + kDeclarationBytes * built.objects.size());
    cursor.formNumber = static_cast<uint16_t>(std::max(remaining, 0) & ~1);
    return cursor.deviceType;
}

uint16_t objects(DeviceCursor& cursor) {
    auto* list = static_cast<uint8_t*>(cursor.formPointer);
    if (list == nullptr) return 0;
    const std::span<uint8_t> words(list, kObjectListBytes);
    const BuiltTable built = buildObjectTable(cursor, readDio(cursorDioPart(kReportMissing, cursor)));
    const bool bothChannels = ((cursor.deviceClassCode >> 4) & 0x0F) == 1;
    const uint8_t onlyChannel = (cursor.deviceClassCode & 0x0F) == 5 ? 1 : 0;
    setSpanWord(words, 2, 0);
    uint16_t used = 2;
    for (const InputObject& o : built.objects) {
        if (!bothChannels && o.channel != onlyChannel) continue;
        if (2u * (used + 2) > words.size()) break;
        setSpanWord(words, 2u * used, o.code);
        setSpanWord(words, 2u * used + 2, o.index);
        used = static_cast<uint16_t>(used + 2);
    }
    setSpanWord(words, 0, used);
    return cursor.deviceType;
}

// ---------------------------------------------------------------------------
// The pages: 0 the A/B-allocation before the device is added, 12 and 73 the
// test pulses with the A/B-allocation, 74 the X3/X4 terminal blocks.  They
// edit the page copy; apply stores it into the DIO part.
// ---------------------------------------------------------------------------

#define V "\xB3"  // vertical line
#define H "\xC4"  // horizontal line
#define X "\xC5"  // cross
#define T "\xC2"  // down and horizontal
#define U "\xC1"  // up and horizontal
#define R "\xBF"  // down and left
#define J "\xD9"  // up and left
#define H4 H H H H
#define H8 H4 H4

// The inputs box below the page's own rows: the channels' devices, the
// A/B-allocation and the test pulses of all sixteen inputs, channel A in
// the left half and channel B in the right.
#define INPUTS_BOX_TOP {0, H8 H8 T H8 H8 H T T H8 H8 H R}
#define INPUTS_BOX                                                                        \
    {8, "Device         :" V "       xx.A      " V V "      xx.B       " V},                \
    {0, H8 H8 X H8 T H8 X X H8 T H8 V},                                                      \
    {0, "                " V "        " V "  1     " V V "1   2   " V "2     3 " V},         \
    {0, "Inputs         :" V "01234567" V "89012345" V V "67890123" V "45678901" V},         \
    {0, H8 H8 X H8 X H8 X X H8 X H8 V},                                                      \
    {21, "A/B-allocation :" V "........" V "........" V V "........" V "........" V}

constexpr PageLine kAllocationLines[] = {
    {0, "                  " V "        " V "  1     " V},
    {0, "Input terminals : " V "01234567" V "89012345" V},
    {20, H8 H8 H H X H8 X H4 "[xx]" V},
    {3, "Section A       : " V "........" V "........" V},
    {2, "Section B       : " V "........" V "........" V},
    INPUTS_BOX_TOP,
    INPUTS_BOX,
};
constexpr PageLine kPulseLines[] = {
    {0, "                  " V "        " V "  1     " V},
    {0, "Input terminals : " V "01234567" V "89012345" V},
    {0, H8 H8 H H X H8 X H8 V},
    {3, "Section A       : " V "........" V "........" V},
    {2, "Section B       : " V "........" V "........" V},
    {20, H8 H8 H H X H8 X H4 "[xx]" V},
    {4, "Test pulse  T0  : " V "........" V "........" V},
    {5, "Test pulse  T1  : " V "........" V "........" V},
    {6, "Test pulse  T2  : " V "........" V "........" V},
    {7, "Test pulse  T3  : " V "........" V "........" V},
    INPUTS_BOX_TOP,
    INPUTS_BOX,
    {9, "T0-3           :" V "........" V "........" V V "........" V "........" V},
};
constexpr PageLine kTerminalLines[] = {
    {0, "Terminal blocks      :" V " X3        " V " " V " X4        " V},
    {0, H8 H8 H4 H H X H H T H H T H H T H H X H X H H T H H T H H T H H V},
    {0, "Terminal description :" V "T0" V "T1" V "T2" V "T3" V " " V "T0" V "T1" V "T2" V "T3" V},
    {0, H8 H8 H4 H H X H H X H H X H H X H H X H X H H X H H X H H X H H V},
    {24, "Assignment           :" V ". " V ". " V ". " V ". " V " " V ". " V ". " V ". " V ". " V},
    {0, H8 H8 H4 H H U H H U H H U H H U H H U H U H H U H H U H H U H H J},
    {0, "        *   Test pulse terminals   "},
    {0, "        .   24 VDC terminals   "},
    INPUTS_BOX_TOP,
    INPUTS_BOX,
    {9, "T0-3           :" V "........" V "........" V V "........" V "........" V},
};

#undef INPUTS_BOX
#undef INPUTS_BOX_TOP
#undef H8
#undef H4
#undef V
#undef H
#undef X
#undef T
#undef U
#undef R
#undef J

constexpr PageForm kAllocationForm{4011, "A/B-allocation", kAllocationLines};
constexpr PageForm kPulseForm{4012, "Test pulses / A/B-allocation", kPulseLines};
constexpr PageForm kTerminalForm{4015, "X3,X4  terminal blocks", kTerminalLines};

constexpr uint16_t kAllocationPage = 0;
constexpr uint16_t kPulsePage = 12;
constexpr uint16_t kChannelPage = 73;
constexpr uint16_t kTerminalPage = 74;
constexpr uint16_t kEditBits = kMarked | kUnmarked | kValueSet;

// Fields of the page rows.
constexpr uint16_t kFieldSectionB = 2;
constexpr uint16_t kFieldSectionA = 3;
constexpr uint16_t kFieldPulseT0 = 4;
constexpr uint16_t kFieldPulseT3 = 7;
constexpr uint16_t kFieldDevice = 8;
constexpr uint16_t kFieldPulses = 9;
constexpr uint16_t kFieldInputNumber = 20;
constexpr uint16_t kFieldAllocation = 21;
constexpr uint16_t kFieldTerminals = 24;
constexpr uint16_t kInputs = 16;
constexpr uint16_t kTerminals = 8;

constexpr const char* kAlreadyConfigured = "Already configured. Change";
constexpr const char* kSaveAnyway = "Save anyway";

DescriptionCatalogue* catalogueOf(const DeviceCursor& cursor) {
    return cursor.session != nullptr ? cursor.session->catalogue : nullptr;
}

BusView* formViewOf(const DeviceCursor& cursor) {
    return cursor.session != nullptr ? cursor.session->views[kFormView] : nullptr;
}

const PageForm* formOf(uint16_t page) {
    switch (page) {
        case kAllocationPage: return &kAllocationForm;
        case kPulsePage:
        case kChannelPage: return &kPulseForm;
        case kTerminalPage: return &kTerminalForm;
        default: return nullptr;
    }
}

bool isPulseRow(uint16_t field) { return field >= kFieldPulseT0 && field <= kFieldPulseT3; }
bool isSectionRow(uint16_t field) { return field == kFieldSectionA || field == kFieldSectionB; }

// The own mask of an input row and the masks of its other rows.
template <typename A>
auto& ownMask(A& a, uint16_t field) {
    if (field == kFieldSectionA) return a.channelA;
    if (field == kFieldSectionB) return a.channelB;
    return a.pulses[field - kFieldPulseT0];
}
uint16_t otherMasks(const Allocation& a, uint16_t field) {
    if (field == kFieldSectionA) return a.channelB;
    if (field == kFieldSectionB) return a.channelA;
    uint16_t others = 0;
    for (uint16_t n = 0; n < kPulses; ++n)
        if (n != field - kFieldPulseT0) others |= a.pulses[n];
    return others;
}
uint16_t anyPulse(const Allocation& a) { return a.pulses[0] | a.pulses[1] | a.pulses[2] | a.pulses[3]; }

// An input row: '*' in the row's own mask, blank in one of its other
// masks, '.' in neither, '-' for an input of no channel.
void formatInputRow(std::string& text, const Allocation& a, uint16_t field) {
    const uint16_t own = ownMask(a, field);
    const uint16_t others = otherMasks(a, field);
    const auto channels = static_cast<uint16_t>(a.channelA | a.channelB);
    formatMaskRow(text, '.', [&](int n) {
        const auto bit = static_cast<uint16_t>(1u << (n & 15));
        if (!(channels & bit)) return '-';
        if (own & bit) return '*';
        return others & bit ? ' ' : '.';
    });
}

// A row of 32 places: channel A's view of the sixteen inputs, then channel
// B's, each leaving the other channel's inputs blank.  `shown` gives the
// character of an input of the half's channel.
void formatChannelRow(std::string& text, const Allocation& a, const std::function<char(int input, int half)>& shown) {
    const auto channels = static_cast<uint16_t>(a.channelA | a.channelB);
    formatMaskRow(text, '.', [&](int place) {
        const int half = place / kInputs;
        const int input = place % kInputs;
        const auto bit = static_cast<uint16_t>(1u << input);
        if (!(channels & bit)) return '-';
        const uint16_t channel = half == 0 ? a.channelA : a.channelB;
        return channel & bit ? shown(input, half) : ' ';
    });
}

void fillField(uint16_t field, std::string& text, const DeviceCursor& cursor, const Allocation& a,
               const BusView* view) {
    switch (field) {
        case kFieldSectionA:
        case kFieldSectionB:
        case 4:
        case 5:
        case 6:
        case kFieldPulseT3: formatInputRow(text, a, field); break;
        case kFieldDevice: formatChannelAddresses(text, cursor.address); break;
        case kFieldPulses:
            formatChannelRow(text, a, [&](int input, int) {
                for (uint16_t n = 0; n < kPulses; ++n)
                    if (a.pulses[n] >> input & 1) return static_cast<char>('0' + n);
                return '.';
            });
            break;
        case kFieldAllocation:
            formatChannelRow(text, a, [](int, int half) { return half == 0 ? 'A' : 'B'; });
            break;
        case kFieldTerminals:
            formatMaskRow(text, '.', [&](int n) { return a.terminals >> n & 1 ? '.' : '*'; });
            break;
        case kFieldInputNumber: {
            int16_t column = 0;
            if (view != nullptr) getViewCursor(&column, *view);
            const auto input = static_cast<uint16_t>(std::clamp<int>(column - 1, 0, kInputs - 1));
            const size_t at = text.find("xx");
            if (at != std::string::npos) {
                text[at] = static_cast<char>('0' + input / 10);
                text[at + 1] = static_cast<char>('0' + input % 10);
            }
            break;
        }
        default: break;
    }
}

uint16_t buildDevicePage(DeviceCursor& cursor) {
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    if (catalogue == nullptr) return 0;
    if (catalogue->formResult != nullptr) std::fill_n(catalogue->formResult, 5, uint16_t{0});
    const PageForm* form = formOf(cursor.devicePage);
    if (form == nullptr) return 0;
    const std::span<uint8_t> copy = pageCopy(cursor);
    if (catalogue->changedWord == 0) {
        if (cursor.devicePage == kAllocationPage) {
            // The device is not added yet: the page starts with every input
            // in channel A and every terminal a 24 VDC terminal, at the
            // address the add-device views chose.
            Allocation start;
            start.channelA = 0xFFFF;
            start.terminals = 0xFF;
            writePageCopy(copy, start);
            cursor.address = catalogue->addressWord & kAddressBits;
        } else {
            writePageCopy(copy, readDio(cursorDioPart(kReportMissing, cursor)));
        }
        catalogue->changedWord = kStateLoaded;
    }
    const Allocation a = readPageCopy(copy);
    const BusView* view = formViewOf(cursor);
    buildPage(*form, cursor, [&](uint16_t field, std::string& text) { fillField(field, text, cursor, a, view); });
    return 0;
}

uint16_t placePageCursor(DeviceCursor& cursor) {
    BusView* view = formViewOf(cursor);
    const PageForm* form = formOf(cursor.devicePage);
    if (view == nullptr || form == nullptr) return 1;
    if (clampPageCursor(form->number, *view) != 0) return 1;
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, *view);
    if (row < 1 || static_cast<size_t>(row) > form->lines.size()) return 1;
    const uint16_t field = form->lines[static_cast<size_t>(row - 1)].field;
    const int16_t places = field == kFieldTerminals ? kTerminals : (isPulseRow(field) || isSectionRow(field)) ? kInputs : 32;
    if (column < 1 || column > places) {
        column = 1;
        setViewCursor(row, column, *view);
    }
    const uint16_t position = locatePagePosition(*form, row, column, '.');
    if (position > 0x7FF0) return 1;
    // The highlight covers the mark, counted from the view's own column 1
    // (two columns before the text).
    view->markedCell = static_cast<uint16_t>(1 << 8 | ((position & 0xFF) + 2));
    return 0;
}

void refuseEdit() { showMessage(kMsgLine, msg::kFieldInputRefused); }
void refuseAdjacent() { showMessage(kMsgLine, msg::kPageLine, kAdjacentLine); }
bool confirmChange() { return showMessage(kMsgQuestionYes, msg::kPageQuestion, kAlreadyConfigured) == kAnswerYes; }

// Puts the input into a channel: an input that has one already is moved
// only after the question.
bool assignChannel(Allocation& a, uint16_t bit, bool channelB) {
    if ((a.channelA | a.channelB) & bit) {
        if (!confirmChange()) return false;
        a.channelA &= static_cast<uint16_t>(~bit);
        a.channelB &= static_cast<uint16_t>(~bit);
    }
    (channelB ? a.channelB : a.channelA) |= bit;
    return true;
}

// Gives the input test pulse n in place of the one it has (after the
// question); a pulse that tests a neighbour already refuses it.
bool assignPulse(Allocation& a, uint16_t bit, uint16_t n, uint16_t page) {
    if (page == kAllocationPage || !((a.channelA | a.channelB) & bit)) {
        refuseEdit();
        return false;
    }
    if ((anyPulse(a) & bit) && !confirmChange()) return false;
    if (neighbourBits(bit) & a.pulses[n]) {
        refuseAdjacent();
        return false;
    }
    for (uint16_t& pulse : a.pulses) pulse &= static_cast<uint16_t>(~bit);
    a.pulses[n] |= bit;
    return true;
}

// Enter on an input row: an input in none of the row's masks joins its own
// mask; one in any of them moves there after the question.
bool markInput(Allocation& a, uint16_t bit, uint16_t field) {
    uint16_t& own = ownMask(a, field);
    const bool pulseRow = isPulseRow(field);
    if (pulseRow && !((a.channelA | a.channelB) & bit)) {
        refuseEdit();
        return false;
    }
    const bool placed = ((own | otherMasks(a, field)) & bit) != 0;
    if (placed && !confirmChange()) return false;
    if (pulseRow && (neighbourBits(bit) & own)) {
        refuseAdjacent();
        return false;
    }
    if (placed) {
        if (pulseRow) {
            for (uint16_t& pulse : a.pulses) pulse &= static_cast<uint16_t>(~bit);
        } else {
            a.channelA &= static_cast<uint16_t>(~bit);
            a.channelB &= static_cast<uint16_t>(~bit);
        }
    }
    own |= bit;
    return true;
}

uint16_t editPage(DeviceCursor& cursor) {
    constexpr uint16_t kRepaint = 0x200;
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    BusView* view = formViewOf(cursor);
    const PageForm* form = formOf(cursor.devicePage);
    if (catalogue == nullptr || view == nullptr || form == nullptr) return kRepaint;
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, *view);
    if (row < 1 || static_cast<size_t>(row) > form->lines.size() || column < 1) return kRepaint;
    // A cursor key has moved the cursor and is no input.
    if (!isPageInput(cursor.fieldAction, *view)) return kRepaint;
    const uint16_t field = form->lines[static_cast<size_t>(row - 1)].field;
    const uint16_t action = cursor.fieldAction & kActionKindBits;
    const uint16_t digit = (cursor.fieldAction >> 4) & 0x0F;
    const std::span<uint8_t> copy = pageCopy(cursor);
    Allocation a = readPageCopy(copy);
    uint16_t changed = 0;

    if (field == kFieldTerminals) {
        // Enter makes the terminal a test-pulse terminal, Del a 24 VDC
        // terminal.
        const auto bit = static_cast<uint8_t>(column <= kTerminals ? 1u << (column - 1) : 0);
        if (action == kActionEnter && bit != 0) {
            a.terminals &= static_cast<uint8_t>(~bit);
            changed = kMarked;
        } else if (action == kActionDelete && bit != 0) {
            a.terminals |= bit;
            changed = kUnmarked;
        } else if (action == kActionDigit) {
            refuseEdit();
        }
    } else if (isSectionRow(field) || isPulseRow(field)) {
        const auto bit = static_cast<uint16_t>(1u << ((column - 1) % kInputs));
        switch (action) {
            case kActionOtherKey: {
                const uint16_t letter = actionLetter(action, static_cast<uint16_t>(view->lastKey));
                if ((letter == 'H' || letter == 'L') && assignChannel(a, bit, letter == 'H')) changed = kValueSet;
                break;
            }
            case kActionDigit:
                if (digit < kPulses) {
                    if (assignPulse(a, bit, digit, cursor.devicePage)) changed = kValueSet;
                } else if (digit == 0xA || digit == 0xB) {
                    if (assignChannel(a, bit, digit == 0xB)) changed = kValueSet;
                } else {
                    refuseEdit();
                }
                break;
            case kActionEnter:
                if (markInput(a, bit, field)) changed = kMarked;
                break;
            case kActionDelete:
                if (isPulseRow(field) && (ownMask(a, field) & bit)) {
                    ownMask(a, field) &= static_cast<uint16_t>(~bit);
                    changed = kUnmarked;
                } else {
                    refuseEdit();
                }
                break;
            default: break;
        }
    }
    if (changed != 0) {
        writePageCopy(copy, a);
        catalogue->changedWord |= changed;
    }
    return kRepaint;
}

// Apply.  The checks and the question come first: the record's extension,
// the kind word, the groups and the DIO part change only once the page is
// to be stored, so that a refused question leaves the device as it was.
uint16_t applyPage(DeviceCursor& cursor) {
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    const uint16_t page = cursor.devicePage;
    // The allocation page is applied unchanged as well: F10 on the offered
    // allocation answers it, and the device is added only once it is.
    if (catalogue == nullptr || (page != kAllocationPage && (catalogue->changedWord & kEditBits) == 0)) return 3;
    const Allocation a = readPageCopy(pageCopy(cursor));
    bool adjacent = false;
    bool unpowered = false;
    for (uint16_t n = 0; n < kPulses; ++n) {
        adjacent = adjacent || adjacentBits(a.pulses[n]) != 0;
        const bool x3Supply = (a.terminals >> n) & 1;
        const bool x4Supply = (a.terminals >> (n + 4)) & 1;
        unpowered = unpowered || (a.pulses[n] != 0 && x3Supply && x4Supply);
    }
    std::vector<const char*> findings;
    if (adjacent && page != kTerminalPage) findings.push_back(kAdjacentLine);
    if (unpowered && page != kPulsePage) findings.push_back(kTerminalLine);
    for (const char* finding : findings) {
        const std::string question = std::string(finding) + kSaveAnyway;
        const uint16_t answer = showMessage(kMsgQuestionYesEsc, msg::kSaveAnywayQuestion, question.c_str());
        if (answer != kAnswerYes) return answer;
    }

    if (page == kAllocationPage) {
        // The device is not in the model yet: adding it (operation 1) takes
        // the page copy.
        catalogue->changedWord = static_cast<uint16_t>((catalogue->changedWord & ~0x0F) | kPageAnswered);
    } else {
        const auto dio = cursorDioPart(kReportMissing, cursor);
        if (dio.size() < kDioBytes) return 3;
        const auto record = cursorMdRecord(0, cursor);
        // A stored table would rebuild the DIO part on the next selection.
        setSpanWord(record, 2 * kRecordExtensionWord, 0);
        const Allocation before = readDio(dio);
        const auto channelsOf = [](uint16_t channelA, uint16_t channelB) {
            return (channelA != 0 ? 1 : 0) | (channelB != 0 ? 2 : 0);
        };
        const int had = channelsOf(before.channelA, before.channelB);
        const int has = channelsOf(a.channelA, static_cast<uint16_t>(~a.channelA));
        if (had != has) {
            if (had == 3 && cursor.session != nullptr && cursor.session->model != nullptr)
                removeDeviceFromGroups(static_cast<uint16_t>((cursor.address & kAddressBits) | kSecondSide),
                                       *cursor.session->model);
            cursor.kind = has == 3 ? 0x0305 : 0x0101;
            setSpanWord(record, 2 * kRecordKindWord, cursor.kind);
        }
        storeAllocation(cursor, dio, a);
    }
    if (cursor.session != nullptr)
        cursor.session->pendingViewMask = static_cast<uint16_t>(cursor.session->pendingViewMask | 1u << kListView);
    return 0;
}

// The table of the device: the first seven and the last four columns of the
// 8-input/8-output device's, with "A/B-allocation" and "X3,X4 terminal
// blocks" between them.
constexpr uint16_t kCollapsible = 0x100;
constexpr uint16_t kEditable = 0x100;
constexpr std::array<uint16_t, 3 + 3 * 13> kLayout = {
    13, 4, 42,
    8, 25, 4,
    8, 12, 15,
    8, 10, 10,
    8, 14, 16,
    8, 6, 2 | kEditable,
    9, 8, 14,
    9, 9, 12 | kEditable,
    8, 58, 73 | kEditable,
    8, 59, 74 | kEditable,
    8, 125 | kCollapsible, 128 | kEditable,
    8, 126 | kCollapsible, 129 | kEditable,
    8, 127 | kCollapsible, 130 | kEditable,
    8, 134, 131 | kEditable};

void pageInformation(uint16_t request, DeviceCursor& cursor) {
    if (request & 0x100) {
        if (const PageForm* form = formOf(cursor.devicePage); form != nullptr) {
            cursor.formPointer = const_cast<char*>(form->title);
            g_currentHelpNumber = form->number;
        }
    }
    if (!(request & 0x200)) return;
    cursor.formNumber = kIoDeviceTableHelp;
    cursor.formPointer = const_cast<uint16_t*>(kLayout.data());
}

}  // namespace

uint16_t inputDevice16(uint16_t request, DeviceCursor& cursor) {
    switch (request & 0xFF) {
        case 1: initialise(cursor); return 0;
        case 2: transfer(request, cursor); return 0;
        case 4: describe(cursor); return 0;
        case 5: return check(request, cursor);
        case 6: return parameters(cursor);
        case 7: return objects(cursor);
        case 12: pageInformation(request, cursor); return 0;
        // The A/B-allocation is answered before the device is added.
        case 0: {
            const DescriptionCatalogue* catalogue = catalogueOf(cursor);
            return catalogue != nullptr && !(catalogue->changedWord & kPageAnswered) ? 1 : 0;
        }
        case 8: return buildDevicePage(cursor);
        case 9: return placePageCursor(cursor);
        case 10: return editPage(cursor);
        case 11: return applyPage(cursor);
        default: return 0;
    }
}
