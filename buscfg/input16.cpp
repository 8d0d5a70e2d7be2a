// The 16-input test-pulse bus device: sixteen inputs, each in channel A or
// channel B and each tested by one of the test pulses T0..T3, which leave
// the device on the terminal blocks X3 and X4.  The handler keeps the
// allocation in the DIO part and writes the device's InputObjectTable, the
// object declarations and test-pulse blocks that the controller reads.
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

#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fields.h"
#include "buscfg/model.h"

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
    if (catalogue != nullptr && (catalogue->changedWord & 0x40)) {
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
    if (request & 0x100) pageOperationAsGeneric(0x10C, cursor);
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
        default: return pageOperationAsGeneric(request, cursor);
    }
}
