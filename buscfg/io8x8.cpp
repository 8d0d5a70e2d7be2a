// The 8-input/8-output bus I/O device: eight points, each with one input
// and one output.  The device can be split at an input into channel A (the
// inputs below the split and all outputs) and channel B (the inputs from the
// split on, the second instance).  Per point its DIO part holds one byte:
// the output function in bits 4-6 and the input's test source in bits 0-3.
//
// DIO part (byte offsets):
//   0      u16  2-pole configuration: 0, 0x90 (points 5/7), 0xA0 (also 4/6),
//                0xB0 (also 1/3), 0xC0 (also 0/2)
//   12     u8   device variant, 2 or 4
//   13     u8   0
//   14-21  u8   point bytes of points 0..7
//   24     u8   first input of channel B, 0xFF = not split
//   25     u8   0xFF
#include <array>

#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fields.h"
#include "buscfg/model.h"

namespace {

constexpr size_t kTwoPoleWord = 0;
constexpr size_t kVariantByte = 12;
constexpr size_t kZeroByte = 13;
constexpr size_t kPointBytes = 14;
constexpr size_t kSplitByte = 24;
constexpr size_t kSecondSplitByte = 25;
constexpr uint8_t kNotSplit = 0xFF;
constexpr uint16_t kPoints = 8;

// Test sources of a point byte's low nibble.
constexpr uint16_t kSourceT0 = 8;
constexpr uint16_t kSourceT1 = 9;
constexpr uint16_t kNotTested = 14;
// Output functions of bits 4-6.
constexpr uint8_t kFunctionNone = 0x00;
constexpr uint8_t kFunctionUntested = 0x10;
constexpr uint8_t kFunctionTested = 0x20;
constexpr uint8_t kFunctionFirstPole = 0x40;
constexpr uint8_t kFunctionSecondPole = 0x50;
// A second pole marked untested, as stored by earlier versions.
constexpr uint8_t kFunctionSecondPoleUntested = 0x60;

// The class code of the channel-B instance of a two-channel device.
constexpr uint16_t kChannelBClass = 0x25;

constexpr const char* kVariantRecord = "RX16_TYP";

// Types 17 and 257 take four 2-pole pairs, types 1 and 258 two.
bool takesFourPairs(uint16_t type) { return type == 0x0011 || type == 0x0101; }

uint8_t splitOf(std::span<const uint8_t> dio) {
    const uint8_t split = dio.size() > kSplitByte ? dio[kSplitByte] : kNotSplit;
    return split > 7 ? kNotSplit : split;
}

// The device variant is checked on the workstation's own configuration
// only; the controller's is shown as it is.
void checkVariant(const DeviceCursor& cursor, std::span<const uint8_t> dio) {
    if (cursorOnline(cursor)) return;
    const uint8_t variant = dio.size() > kVariantByte ? dio[kVariantByte] : 0;
    if (variant != 2 && variant != 4) reportInconsistency(kVariantRecord);
}

void initialise(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kSecondSplitByte) return;
    const DescriptionCatalogue* catalogue = cursor.session != nullptr ? cursor.session->catalogue : nullptr;
    uint16_t value = 0x88;
    if (catalogue != nullptr && (catalogue->changedWord & 0x40)) value = catalogue->pageValues[0];
    uint8_t split = static_cast<uint8_t>(value & 0x0F);
    if (split > 7) split = kNotSplit;
    dio[kSplitByte] = split;
    dio[kSecondSplitByte] = kNotSplit;
    cursor.kind = split == kNotSplit ? 0x0101 : 0x0305;
    setSpanWord(cursorMdRecord(0, cursor), 2 * kRecordKindWord, cursor.kind);
}

void derive(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kSecondSplitByte) return;
    checkVariant(cursor, dio);
    dio[kSecondSplitByte] = kNotSplit;
    auto& s = cursor.scratch;
    const uint8_t split = splitOf(dio);
    if ((cursor.deviceClassCode & 0x7F) == kChannelBClass) {
        s[kScratchInputMask] = split == kNotSplit ? 0 : static_cast<uint16_t>(0xFF - ((1u << split) - 1));
        s[kScratchOutputMask] = 0;
        cursor.channel = 1;
        cursor.cursorFlags |= kCursorChannelB;
    } else {
        s[kScratchInputMask] = split == kNotSplit ? 0xFF : static_cast<uint16_t>((1u << split) - 1);
        s[kScratchOutputMask] = 0xFF;
        cursor.channel = 0;
        cursor.cursorFlags &= ~kCursorChannelB;
    }
    s[kScratchUntestedOutputs] &= s[kScratchOutputMask];

    // The point bytes, every mask built afresh.
    for (uint16_t j = 0; j < 10; ++j) s[j] = 0;
    for (uint16_t w : {kScratchTestSources, kScratchTestedOutputs, kScratchUntestedOutputs, kScratchFirstPoles,
                       kScratchSecondPoles, kScratchOutputFunction0, kScratchUntestedInputs})
        s[w] = 0;
    for (uint16_t n = 0; n < kPoints; ++n) {
        const uint8_t point = dio[kPointBytes + n];
        const auto bit = static_cast<uint16_t>(1u << n);
        uint16_t source = point & 0x0F;
        if (source == 3) source = kSourceT0;
        else if (source == 4) source = kSourceT1;
        if (source == kSourceT0 || source == kSourceT1) {
            s[source] |= bit;
            s[kScratchTestSources] |= static_cast<uint16_t>(1u << source);
        } else {
            s[kScratchUntestedInputs] |= bit;
        }
        switch (point & 0x70) {
            case kFunctionUntested: s[kScratchUntestedOutputs] |= bit; break;
            case kFunctionTested: s[kScratchTestedOutputs] |= bit; break;
            case kFunctionFirstPole: s[kScratchFirstPoles] |= bit; break;
            case kFunctionSecondPole: s[kScratchSecondPoles] |= bit; break;
            case kFunctionSecondPoleUntested:
                s[kScratchSecondPoles] |= bit;
                s[kScratchUntestedOutputs] |= bit;
                break;
            default: s[kScratchOutputFunction0] |= bit; break;
        }
    }
    checkVariant(cursor, dio);
}

void store(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kSecondSplitByte) return;
    checkVariant(cursor, dio);
    const auto& s = cursor.scratch;
    dio[kZeroByte] = 0;
    const bool fourPairs = takesFourPairs(cursor.deviceType);
    switch (s[kScratchFirstPoles]) {
        case 0x00: setSpanWord(dio, kTwoPoleWord, 0); break;
        case 0x20: setSpanWord(dio, kTwoPoleWord, 0x90); break;
        case 0x30: setSpanWord(dio, kTwoPoleWord, 0xA0); break;
        case 0x32:
            if (fourPairs) setSpanWord(dio, kTwoPoleWord, 0xB0);
            break;
        case 0x33:
            if (fourPairs) setSpanWord(dio, kTwoPoleWord, 0xC0);
            break;
        default: break;
    }
    for (uint16_t n = 0; n < kPoints; ++n) {
        const auto bit = static_cast<uint16_t>(1u << n);
        uint16_t source = kNotTested;
        for (uint16_t j = 1; j <= 9; ++j) {
            if (s[j] & bit) {
                source = j;
                break;
            }
        }
        // A pole stays the pole it is, whether or not it is also marked
        // untested: the controller pairs its 2-pole outputs by these codes.
        uint8_t function = kFunctionTested;
        if (s[kScratchFirstPoles] & bit) function = kFunctionFirstPole;
        else if (s[kScratchSecondPoles] & bit) function = kFunctionSecondPole;
        else if (s[kScratchUntestedOutputs] & bit) function = kFunctionUntested;
        dio[kPointBytes + n] = static_cast<uint8_t>(function | source);
    }
}

// The test-pulse description: "T0:" and "T1:" with the channel's inputs
// each tests.
void describe(DeviceCursor& cursor) {
    for (uint16_t source : {kSourceT0, kSourceT1}) {
        const uint16_t points = cursor.scratch[source] & cursor.scratch[kScratchInputMask];
        if (points == 0) continue;
        if (cursor.textLength != 0) appendSeparator(2, cursor);
        const char head[] = {'T', static_cast<char>('0' + source - kSourceT0), ':'};
        for (char c : head)
            if (cursor.textLength < cursor.textBuffer.size()) cursor.textBuffer[cursor.textLength++] = static_cast<uint8_t>(c);
        formatAddressList(kListAppend | kListKeepZero, points, cursor);
    }
}

uint16_t check(uint16_t request, DeviceCursor& cursor) {
    const uint16_t state = deviceGroupState(cursor);
    const uint16_t code = state > 1 ? state : 0;
    if (!(request & 0x100)) return code;
    CheckLines lines;
    if (code > 1) addCheckLine(cursor, lines, groupStateLine(code));
    return finishCheckLines(cursor, lines);
}

// ---------------------------------------------------------------------------
// Column layouts of the device's I/O device table
// ---------------------------------------------------------------------------

constexpr uint16_t kCollapsible = 0x100;
constexpr uint16_t kEditable = 0x100;

struct Column {
    uint16_t width, heading, field;
};
constexpr Column kColumnA{8, 25, 4};
constexpr Column kColumnB{8, 12, 15};
constexpr Column kColumnC{8, 10, 10};
constexpr Column kColumnD{8, 14, 16};
constexpr Column kColumnE{8, 6, 2 | kEditable};
constexpr Column kColumnF{9, 8, 14};
constexpr Column kColumnG{9, 9, 12 | kEditable};
constexpr Column kColumnH{9, 7, 13};
constexpr Column kColumnI{9, 11, 11 | kEditable};
constexpr Column kColumnJ{9, 16, 7 | kEditable};
constexpr Column kColumnK{8, 125 | kCollapsible, 128 | kEditable};
constexpr Column kColumnL{8, 126 | kCollapsible, 129 | kEditable};
constexpr Column kColumnM{8, 127 | kCollapsible, 130 | kEditable};
constexpr Column kColumnN{8, 134, 131 | kEditable};

template <size_t N>
constexpr std::array<uint16_t, 3 + 3 * N> layoutOf(const std::array<Column, N>& columns) {
    std::array<uint16_t, 3 + 3 * N> words{};
    words[0] = N;
    words[1] = 4;
    words[2] = 42;
    for (size_t i = 0; i < N; ++i) {
        words[3 + 3 * i] = columns[i].width;
        words[4 + 3 * i] = columns[i].heading;
        words[5 + 3 * i] = columns[i].field;
    }
    return words;
}

constexpr auto kLayoutChannelB = layoutOf(std::array<Column, 11>{
    kColumnA, kColumnB, kColumnC, kColumnD, kColumnE, kColumnF, kColumnG, kColumnK, kColumnL, kColumnM, kColumnN});
constexpr auto kLayoutNoInputs = layoutOf(std::array<Column, 12>{kColumnA, kColumnB, kColumnC, kColumnD, kColumnE,
                                                                 kColumnH, kColumnI, kColumnJ, kColumnK, kColumnL,
                                                                 kColumnM, kColumnN});
constexpr auto kLayoutFull = layoutOf(std::array<Column, 14>{kColumnA, kColumnB, kColumnC, kColumnD, kColumnE,
                                                             kColumnF, kColumnG, kColumnH, kColumnI, kColumnJ,
                                                             kColumnK, kColumnL, kColumnM, kColumnN});

void pageInformation(uint16_t request, DeviceCursor& cursor) {
    if (request & 0x100) pageOperationAsGeneric(0x10C, cursor);
    if (!(request & 0x200)) return;
    cursor.formNumber = kIoDeviceTableHelp;
    const uint16_t* layout = kLayoutFull.data();
    if (cursor.address & kSecondSide) layout = kLayoutChannelB.data();
    else if (splitOf(cursorDioPart(0, cursor)) == 0) layout = kLayoutNoInputs.data();
    cursor.formPointer = const_cast<uint16_t*>(layout);
}

}  // namespace

uint16_t ioDevice8x8(uint16_t request, DeviceCursor& cursor) {
    switch (request & 0xFF) {
        case 1: initialise(cursor); return 0;
        case 2:
            if (request & 0x200) derive(cursor);
            if (request & 0x400) store(cursor);
            return 0;
        case 4: describe(cursor); return 0;
        case 5: return check(request, cursor);
        case 12: pageInformation(request, cursor); return 0;
        default: return pageOperationAsGeneric(request, cursor);
    }
}
