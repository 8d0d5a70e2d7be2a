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
#include "buscfg/buscfg.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/fields.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/pages.h"
#include "buscfg/views.h"
#include "ui/ui.h"

namespace {

// Offsets into the DIO part count bytes. The functions that write it first ask for more than
// kSecondSplitByte bytes, that is at least 26, so every offset listed here is then within the
// part.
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
// The source numbers double as indexes into the cursor's scratch words: s[8] is the mask of points
// tested by T0 and s[9] of those tested by T1, bit n standing for point n.
constexpr uint16_t kSourceT1 = 9;
// Written by store for a point that is in no source mask. When read back, every source other than
// 3, 4, 8 and 9 counts as untested, so 14 comes back the same way.
constexpr uint16_t kNotTested = 14;
// Output functions of bits 4-6.
constexpr uint8_t kFunctionNone = 0x00;
// The function codes already stand in their place in bits 4-6, so a point byte is simply function
// | source: a tested output whose input uses T0 is 0x20 | 8 = 0x28.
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

// Gives the first input of channel B, 0 to 7, or kNotSplit when the part is too short or holds any
// larger value. 0 is a real split, with all inputs in channel B, so callers must compare with
// kNotSplit and not test for zero.
uint8_t splitOf(std::span<const uint8_t> dio) {
    const uint8_t split = dio.size() > kSplitByte ? dio[kSplitByte] : kNotSplit;
    return split > 7 ? kNotSplit : split;
}

// The device variant is checked on the workstation's own configuration
// only; the controller's is shown as it is.
void checkVariant(const DeviceCursor& cursor, std::span<const uint8_t> dio) {
    if (cursorOnline(cursor)) return;
    // A part too short to hold the variant byte reads as variant 0 and is reported like a wrong
    // one.
    const uint8_t variant = dio.size() > kVariantByte ? dio[kVariantByte] : 0;
    if (variant != 2 && variant != 4) reportInconsistency(kVariantRecord);
}

// Sets up the split bytes and the record kind of a new device. The split comes from the separation
// page, whose answer waits in the catalogue; it is used up here, so a second device does not
// inherit it.
void initialise(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kSecondSplitByte) return;
    DescriptionCatalogue* catalogue = cursor.session != nullptr ? cursor.session->catalogue : nullptr;
    // The value when no answer is waiting: its low nibble is 8, which is above 7 and so becomes
    // "not split" below. An answer of 0x83 would give the split 3.
    uint16_t value = 0x88;
    if (catalogue != nullptr && (catalogue->changedWord & 0x40)) {
        value = catalogue->pageValues[0];
        // The answer belongs to this device only.
        catalogue->changedWord = 0;
    }
    uint8_t split = static_cast<uint8_t>(value & 0x0F);
    if (split > 7) split = kNotSplit;
    dio[kSplitByte] = split;
    dio[kSecondSplitByte] = kNotSplit;
    // The kind tells the unsplit device from the two-channel one. It goes both into the cursor and
    // into the record, so that the two agree; the record offset is doubled because kRecordKindWord
    // counts words while setSpanWord takes bytes.
    cursor.kind = split == kNotSplit ? 0x0101 : 0x0305;
    setSpanWord(cursorMdRecord(0, cursor), 2 * kRecordKindWord, cursor.kind);
}

// Unpacks the DIO part into the scratch words that describe, the pages and store work on. The
// channel masks come from the split and the class code, the point masks from the eight point
// bytes. A part that is too short leaves the scratch words untouched.
void derive(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kSecondSplitByte) return;
    checkVariant(cursor, dio);
    dio[kSecondSplitByte] = kNotSplit;
    auto& s = cursor.scratch;
    const uint8_t split = splitOf(dio);
    // Bit 7 of the class code is left out of the comparison, so 0x25 and 0xA5 both select channel
    // B.
    if ((cursor.deviceClassCode & 0x7F) == kChannelBClass) {
        // Inputs from the split on: split 3 gives 0xFF - 0x07 = 0xF8, split 0 gives 0xFF. Without
        // a split, channel B has no inputs, and it has no outputs in any case.
        s[kScratchInputMask] = split == kNotSplit ? 0 : static_cast<uint16_t>(0xFF - ((1u << split) - 1));
        s[kScratchOutputMask] = 0;
        cursor.channel = 1;
        cursor.cursorFlags |= kCursorChannelB;
    } else {
        // Inputs below the split: split 3 gives 0x07, split 0 gives 0, so together with channel
        // B's mask each input belongs to exactly one channel. The outputs all stay with channel A.
        s[kScratchInputMask] = split == kNotSplit ? 0xFF : static_cast<uint16_t>((1u << split) - 1);
        s[kScratchOutputMask] = 0xFF;
        cursor.channel = 0;
        cursor.cursorFlags &= ~kCursorChannelB;
    }
    s[kScratchUntestedOutputs] &= s[kScratchOutputMask];

    // The point bytes, every mask built afresh.
    for (uint16_t j = 0; j < 10; ++j) s[j] = 0;
    // These words are only ever OR-ed into below, so each must start at zero or points from an
    // earlier pass would stay set.
    for (uint16_t w : {kScratchTestSources, kScratchTestedOutputs, kScratchUntestedOutputs, kScratchFirstPoles,
                       kScratchSecondPoles, kScratchOutputFunction0, kScratchUntestedInputs})
        s[w] = 0;
    for (uint16_t n = 0; n < kPoints; ++n) {
        const uint8_t point = dio[kPointBytes + n];
        const auto bit = static_cast<uint16_t>(1u << n);
        uint16_t source = point & 0x0F;
        // Sources 3 and 4 are folded into T0 and T1. As store writes the source from the mask's
        // index, a byte 0x23 goes back as 0x28.
        if (source == 3) source = kSourceT0;
        else if (source == 4) source = kSourceT1;
        if (source == kSourceT0 || source == kSourceT1) {
            s[source] |= bit;
            // One bit per source in use, at the source's own number: 0x100 for T0 and 0x200 for
            // T1. applyPage builds the same word from the page values.
            s[kScratchTestSources] |= static_cast<uint16_t>(1u << source);
        } else {
            s[kScratchUntestedInputs] |= bit;
        }
        // Only bits 4-6 choose the function; bit 7 is ignored. Codes without a case of their own,
        // 0x00 among them, are gathered in the function-0 mask.
        switch (point & 0x70) {
            case kFunctionUntested: s[kScratchUntestedOutputs] |= bit; break;
            case kFunctionTested: s[kScratchTestedOutputs] |= bit; break;
            case kFunctionFirstPole: s[kScratchFirstPoles] |= bit; break;
            case kFunctionSecondPole: s[kScratchSecondPoles] |= bit; break;
            case kFunctionSecondPoleUntested:
                // The point enters both masks here. Since store asks the pole masks first, a byte
                // 0x68 is written back as 0x58.
                s[kScratchSecondPoles] |= bit;
                s[kScratchUntestedOutputs] |= bit;
                break;
            default: s[kScratchOutputFunction0] |= bit; break;
        }
    }
    checkVariant(cursor, dio);
}

// Packs the scratch words into the DIO part, the reverse of derive. It reads nothing from the
// pages, so the masks must be up to date first: applyPage updates them before it calls this.
void store(DeviceCursor& cursor) {
    auto dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kSecondSplitByte) return;
    checkVariant(cursor, dio);
    const auto& s = cursor.scratch;
    dio[kZeroByte] = 0;
    const bool fourPairs = takesFourPairs(cursor.deviceType);
    // The first poles alone identify the 2-pole setting, as each second pole lies two points
    // higher. 0x30, for instance, is points 4 and 5, paired with 6 and 7, and is stored as 0xA0.
    // Patterns with no entry leave the stored word as it was, and so do 0x32 and 0x33 on a type
    // with only two pairs.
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
        // The lowest source whose mask holds the point wins, so a point in both s[8] and s[9]
        // would be stored as T0. Index 0 is left out of the search.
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
        // Function and source occupy separate bits and are stored together even for a pole: point
        // 5 as a first pole with its input tested by T1 becomes 0x40 | 9 = 0x49.
        dio[kPointBytes + n] = static_cast<uint8_t>(function | source);
    }
}

// The test-pulse description: "T0:" and "T1:" with the channel's inputs
// each tests.
void describe(DeviceCursor& cursor) {
    for (uint16_t source : {kSourceT0, kSourceT1}) {
        // The source masks cover the whole device, so they are cut down to this channel's inputs.
        // With split 3 and T0 on points 0 to 3 (0x0F), channel A lists 0x07 and channel B 0x08. A
        // pulse with no input in the channel gets no entry.
        const uint16_t points = cursor.scratch[source] & cursor.scratch[kScratchInputMask];
        if (points == 0) continue;
        // The separator is needed before T1's list and also before T0's when the buffer already
        // holds text from elsewhere.
        if (cursor.textLength != 0) appendSeparator(2, cursor);
        const char head[] = {'T', static_cast<char>('0' + source - kSourceT0), ':'};
        for (char c : head)
            if (cursor.textLength < cursor.textBuffer.size()) cursor.textBuffer[cursor.textLength++] = static_cast<uint8_t>(c);
        formatAddressList(kListAppend | kListKeepZero, points, cursor);
    }
}

// Reports the group state. States 0 and 1 both count as nothing to report and give 0. Without
// 0x100 in the request the bare code is returned; with it the code becomes a check line and the
// result is that of finishCheckLines.
uint16_t check(uint16_t request, DeviceCursor& cursor) {
    const uint16_t state = deviceGroupState(cursor);
    const uint16_t code = state > 1 ? state : 0;
    if (!(request & 0x100)) return code;
    CheckLines lines;
    if (code > 1) addCheckLine(cursor, lines, groupStateLine(code));
    return finishCheckLines(cursor, lines);
}


// ---------------------------------------------------------------------------
// The pages: 0 the separation before the device is added, 7 and 11 the
// outputs, 12 the test pulses
// ---------------------------------------------------------------------------

#define V "\xB3"  // vertical line
// Each line character is a string literal of its own, because a hex escape takes in all hex digits
// after it: joined to the "01234567" of a row, "\xB3" would be read as one oversized number.
#define H "\xC4"  // horizontal line
#define X "\xC5"  // cross

// The first value of each row is its field number, which ties the row to its cases in fillField,
// markOf and editPage; 0 marks rows of fixed text. The view's row number is the position in the
// table, counted from 1.
constexpr PageLine kSeparationLines[] = {{1, "1st input in group B ( n,0-7 ) : .   "}};
// buildDevicePage places the cursor on rows 5 and 7, the untested outputs and the 2-pole outputs.
// Inserting or removing a row above them means changing those numbers too.
constexpr PageLine kOutputLines[] = {
    {2, "                  Device : " V "  xx?   " V},
    {0, H H H H H H H H H H H H H H H H H H H H H H H H H H H X H H H H H H H H V},
    {0, "                 Outputs : " V "01234567" V},
    {15, H H H H H H H H H H H H H H H H H H H H H H H H H H H X H H H H "[xx]" V},
    {3, "        Untested outputs : " V "........" V},
    {0, H H H H H H H H H H H H H H H H H H H H H H H H H H H X H H H H H H H H V},
    {4, "          2-pole outputs : " V "   x    " V},
};
// The left half shows channel A and the right half channel B, whose inputs are numbered from 16:
// the tens stand in the row above, so the right-hand heads read 16 to 23. Both halves have eight
// marks, whatever the split.
constexpr PageLine kSplitPulseLines[] = {
    {5, "Device        : " V "  xx.A  " V V "  xx.B  " V},
    {0, H H H H H H H H H H H H H H H H X H H H H H H H H X X H H H H H H H H V},
    {0, "                " V "        " V V "1   2   " V},
    {14, "Inputs        : " V "01234567" V V "67890123" V},
    {16, H H H H H H H H H H H H H H H H X H H H H H H H H X X H H H H "[xx]" V},
    {6, "Test pulse T0 : " V "........" V V "........" V},
    {7, "Test pulse T1 : " V "........" V V "........" V},
};
constexpr PageLine kPulseLines[] = {
    {8, "Device        : " V "   xx   " V},
    {0, H H H H H H H H H H H H H H H H X H H H H H H H H V},
    {0, "Inputs        : " V "01234567" V},
    {15, H H H H H H H H H H H H H H H H X H H H H "[xx]" V},
    {9, "Test pulse T0 : " V "........" V},
    {10, "Test pulse T1 : " V "........" V},
};
constexpr PageLine kChannelBPulseLines[] = {
    {11, "Device        : " V "  xx.B  " V},
    {0, H H H H H H H H H H H H H H H H X H H H H H H H H V},
    {0, "                " V "1   2   " V},
    {0, "Inputs        : " V "67890123" V},
    {15, H H H H H H H H H H H H H H H H X H H H H "[xx]" V},
    {12, "Test pulse T0 : " V "........" V},
    {13, "Test pulse T1 : " V "........" V},
};

#undef V
#undef H
#undef X

// The form number also serves as the help number and as the key for clamping the cursor, and the
// title is what pageInformation hands out.
constexpr PageForm kSeparationForm{4001, "Separation option", kSeparationLines};
constexpr PageForm kOutputForm{4002, "Outputs", kOutputLines};
constexpr PageForm kSplitPulseForm{4003, "Test pulses", kSplitPulseLines};
constexpr PageForm kPulseForm{4004, "Test pulses", kPulseLines};
constexpr PageForm kChannelBPulseForm{4005, "Test pulses", kChannelBPulseLines};

// Pages of the device.
constexpr uint16_t kSeparationPage = 0;
// Pages 7 and 11 show the same form and differ only in the row on which the cursor starts.
constexpr uint16_t kUntestedPage = 7;
constexpr uint16_t kTwoPolePage = 11;
constexpr uint16_t kPulsePage = 12;
// The page values: the split (page 0) or the 2-pole union, the untested
// outputs, the inputs tested by T0 and by T1.
constexpr int kValueUnion = 0;
constexpr int kValueUntested = 1;
constexpr int kValueT0 = 2;
constexpr int kValueT1 = 3;

// The message window before an output is marked untested.
constexpr uint16_t kInfoWindowFlags = 0x2000 | 0x800;
constexpr uint16_t kInfoWidth = 35;

// The 2-pole settings: first poles, second poles, their union; the page
// digit is the index.
struct TwoPole {
    uint16_t first, second, both;
};
// Point n is paired with point n + 2, so each second mask is the first shifted left by two: 0x32
// gives 0xC8. No two rows have the same union, which lets the page keep only the union and
// applyPage find both masks again.
constexpr TwoPole kTwoPoles[] = {{0x00, 0x00, 0x00}, {0x20, 0x80, 0xA0}, {0x30, 0xC0, 0xF0},
                                 {0x32, 0xC8, 0xFA}, {0x33, 0xCC, 0xFF}};

// Counts the usable rows of kTwoPoles from the top, "no pairs" included. Types with two pairs take
// digits 0 to 2, those with four take 0 to 4.
uint16_t twoPoleSettings(uint16_t type) { return takesFourPairs(type) ? 5 : 3; }

DescriptionCatalogue* catalogueOf(const DeviceCursor& cursor) {
    return cursor.session != nullptr ? cursor.session->catalogue : nullptr;
}

BusView* formViewOf(const DeviceCursor& cursor) {
    return cursor.session != nullptr ? cursor.session->views[kFormView] : nullptr;
}

// The split the pages show: 8 (not split) unless the device says otherwise.
uint16_t pageSplit(const DeviceCursor& cursor, const DescriptionCatalogue& catalogue) {
    if (cursor.devicePage == kSeparationPage)
        return catalogue.changedWord != 0 ? (catalogue.pageValues[kValueUnion] >> 4) & 0x0F : 8;
    // A valid split becomes 0 to 7 and "not split" becomes 8, so that point < split holds for all
    // eight points when there is no channel B and the page code needs no special case.
    const uint8_t split = splitOf(cursor.dioPart);
    return split == kNotSplit ? 8 : split;
}

const PageForm* formOf(const DeviceCursor& cursor, uint16_t split) {
    switch (cursor.devicePage) {
        case kSeparationPage: return &kSeparationForm;
        case kUntestedPage:
        case kTwoPolePage: return &kOutputForm;
        // With no split only channel A has inputs, with split 0 only channel B; any split between
        // needs the form with both halves.
        case kPulsePage: return split >= 8 ? &kPulseForm : split == 0 ? &kChannelBPulseForm : &kSplitPulseForm;
        default: return nullptr;
    }
}

// The mark each field is found by.
char markOf(uint16_t field) {
    // These characters must match the placeholders in the page rows: the cursor's place is found
    // by counting them, and fillField replaces the same ones.
    switch (field) {
        case 1:
        case 3:
        case 6:
        case 7:
        case 9:
        case 10:
        case 12:
        case 13: return '.';
        case 14: return '0';
        default: return 'x';
    }
}

bool isSplitRow(uint16_t field) { return field == 6 || field == 7; }

// The mark of point n on a row: on a split row the points below the split
// stand in the left half, the others in the right half.
int16_t markColumn(uint16_t field, uint16_t split, int16_t point) {
    // Marks are counted from 1 across both halves. With split 3, point 1 is mark 2 in the left
    // half, while point 5 is mark 14, the sixth of the right half.
    if (isSplitRow(field) && point >= split) return static_cast<int16_t>(point + 9);
    return static_cast<int16_t>(point + 1);
}

// Turns the union back into the digit shown, for example 0xF0 into 2. A union that is not among
// the settings of this device type shows as 0.
uint16_t twoPoleDigit(uint16_t both, uint16_t type) {
    for (uint16_t digit = 0; digit < twoPoleSettings(type); ++digit)
        if (kTwoPoles[digit].both == both) return digit;
    return 0;
}

void loadPageState(const DeviceCursor& cursor, DescriptionCatalogue& catalogue) {
    // A non-zero word means the page values are already loaded and may hold edits. Loading again
    // on every rebuild of the page would overwrite them with the device's stored state.
    if (catalogue.changedWord != 0) return;
    if (cursor.devicePage == kSeparationPage) {
        catalogue.pageValues[kValueUnion] = 0x88;
    } else {
        const auto& s = cursor.scratch;
        catalogue.pageValues[kValueUnion] = static_cast<uint16_t>(s[kScratchFirstPoles] | s[kScratchSecondPoles]);
        catalogue.pageValues[kValueUntested] = s[kScratchUntestedOutputs];
        catalogue.pageValues[kValueT0] = s[kSourceT0];
        catalogue.pageValues[kValueT1] = s[kSourceT1];
    }
    catalogue.changedWord = kStateLoaded;
}

// Replaces the placeholders of one row by the current page values. It reads the edited values from
// the catalogue and not the scratch words, so the page shows input that has not been applied yet.
void fillField(uint16_t field, std::string& text, const DeviceCursor& cursor, const DescriptionCatalogue& catalogue,
               uint16_t split, BusView* view) {
    const uint16_t* v = catalogue.pageValues;
    int16_t column = 0;
    if (view != nullptr) getViewCursor(&column, *view);
    switch (field) {
        case 1: {
            // The low nibble is the split; 8 and above show as "N", not split.
            const uint16_t digit = v[kValueUnion] & 0x0F;
            formatMaskRow(text, '.', [&](int) { return digit < 8 ? static_cast<char>('0' + digit) : 'N'; });
            break;
        }
        case 2:
        case 8:
        case 11: formatFormAddress(text, cursor.address); break;
        case 5: formatChannelAddresses(text, cursor.address); break;
        case 3:
            // The 2-pole outputs are shown by their own field.
            formatMaskRow(text, '.', [&](int n) {
                // Poles are tested first: a point that is both a pole and marked untested is left
                // blank here, in line with editPage, which refuses to mark a pole.
                if (v[kValueUnion] >> n & 1) return ' ';
                return v[kValueUntested] >> n & 1 ? '*' : '.';
            });
            break;
        case 4: {
            const uint16_t digit = twoPoleDigit(v[kValueUnion], cursor.deviceType);
            formatMaskRow(text, 'x', [&](int) { return static_cast<char>('0' + digit); });
            break;
        }
        case 6:
        case 7:
        case 9:
        case 10:
        case 12:
        case 13: {
            const bool t0 = field == 6 || field == 9 || field == 12;
            const uint16_t own = t0 ? v[kValueT0] : v[kValueT1];
            const uint16_t other = t0 ? v[kValueT1] : v[kValueT0];
            formatMaskRow(text, '.', [&](int mark) {
                int point = mark;
                if (isSplitRow(field)) {
                    // Left half: the points below the split; right half:
                    // the others.
                    point = mark < 8 ? mark : mark - 8;
                    // A mark is blank when its half does not hold the point. With split 3, mark 5
                    // (point 5) is blank on the left and mark 13, also point 5, is shown on the
                    // right.
                    if ((mark < 8) != (point < split)) return ' ';
                }
                if (own >> point & 1) return '*';
                // A blank says that the other pulse already tests this input, so it cannot be
                // marked here; '.' is an input still free.
                return other >> point & 1 ? ' ' : '.';
            });
            break;
        }
        case 14: {
            // The heads of the points a half does not hold become '.'.
            int n = 0;
            for (size_t i = 0; i < text.size() && n < 16; ++i) {
                if (text[i] < '0' || text[i] > '9') continue;
                const int point = n < 8 ? n : n - 8;
                // The first eight digits are the left half, the next eight the right. With split 3
                // the heads become "012....." and "...90123".
                if ((n < 8) != (point < split)) text[i] = '.';
                ++n;
            }
            break;
        }
        case 15:
        case 16: {
            const int point = std::clamp<int>(column - 1, 0, 7);
            // The number in the frame follows the cursor. Points from the split on count from 16:
            // with split 3, column 6 is point 5 and shows as 21, column 2 is point 1 and shows as
            // 01.
            const auto input = static_cast<uint16_t>(point + (point >= split ? 16 : 0));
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

// The separation page must be answered before the device is added: 1
// until it has been.
uint16_t hasUnansweredPage(const DeviceCursor& cursor) {
    // Without a catalogue no answer can be held, so the page counts as unanswered.
    const DescriptionCatalogue* catalogue = catalogueOf(cursor);
    return catalogue != nullptr && (catalogue->changedWord & kPageAnswered) != 0 ? 0 : 1;
}

// Builds the current page: the page values are loaded if they are not yet there, the split chooses
// the form, and fillField completes its rows. The values must be loaded before the rows are
// filled, as those show nothing else.
uint16_t buildDevicePage(DeviceCursor& cursor) {
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    if (catalogue == nullptr) return 0;
    if (catalogue->formResult != nullptr) std::fill_n(catalogue->formResult, 5, uint16_t{0});
    loadPageState(cursor, *catalogue);
    const uint16_t split = pageSplit(cursor, *catalogue);
    const PageForm* form = formOf(cursor, split);
    if (form == nullptr) return 0;
    BusView* view = formViewOf(cursor);
    // The outputs pages open on the field they were chosen for.
    if (view != nullptr && (cursor.devicePage == kUntestedPage || cursor.devicePage == kTwoPolePage)) {
        int16_t column = 0;
        getViewCursor(&column, *view);
        // Column 0 means the cursor has not been placed yet. Once it has a column it is left
        // alone, so a rebuild after an edit does not move it.
        if (column == 0) setViewCursor(cursor.devicePage == kUntestedPage ? 5 : 7, 1, *view);
    }
    buildPage(*form, cursor, [&](uint16_t field, std::string& text) {
        fillField(field, text, cursor, *catalogue, split, view);
    });
    return 0;
}

// Puts the cursor on a mark of the current row and sets the highlight there. It returns 0 when a
// position was found and 1 when there is no view, form, row or mark to stand on.
uint16_t placePageCursor(DeviceCursor& cursor) {
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    BusView* view = formViewOf(cursor);
    if (catalogue == nullptr || view == nullptr) return 1;
    const uint16_t split = pageSplit(cursor, *catalogue);
    const PageForm* form = formOf(cursor, split);
    if (form == nullptr) return 1;
    if (clampPageCursor(form->number, *view) != 0) return 1;
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, *view);
    // Columns count points, 1 to 8, not screen cells. The separation page has a single mark, so
    // its column is always 1.
    if (column == 0 || column > 8 || cursor.devicePage == kSeparationPage) {
        column = 1;
        setViewCursor(row, column, *view);
    }
    if (row < 1 || static_cast<size_t>(row) > form->lines.size()) return 1;
    const uint16_t field = form->lines[static_cast<size_t>(row - 1)].field;
    // The logical column is turned into the place of the mark in the row's text. On a split row
    // this can lie in either half, which is why the split is needed here.
    const uint16_t position =
        locatePagePosition(*form, row, markColumn(field, split, static_cast<int16_t>(column - 1)), markOf(field));
    if (position > 0x7FF0) return 1;
    switch (field) {
        case 1:
        case 3:
        case 4:
        case 6:
        case 7:
        case 9:
        case 10:
        case 12:
        case 13:
            // The highlight covers the mark, counted from the view's own
            // column 1 (two columns before the text).
            view->markedCell = static_cast<uint16_t>(1 << 8 | ((position & 0xFF) + 2));
            break;
        default: break;
    }
    return 0;
}

void refuseEdit() { showMessage(kMsgLine, msg::kFieldInputRefused); }

// Applies one key to the page values in the catalogue. The device itself stays unchanged until
// applyPage. Every path returns the same value, whether the key was taken, refused or ignored.
uint16_t editPage(DeviceCursor& cursor) {
    constexpr uint16_t kChanged = 0x200;
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    BusView* view = formViewOf(cursor);
    if (catalogue == nullptr || view == nullptr) return kChanged;
    const uint16_t split = pageSplit(cursor, *catalogue);
    const PageForm* form = formOf(cursor, split);
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, *view);
    if (form == nullptr || row < 1 || static_cast<size_t>(row) > form->lines.size() || column < 1) return kChanged;
    // A cursor key has moved the cursor and is no input.
    if (!isPageInput(cursor.fieldAction, *view)) return kChanged;
    const uint16_t field = form->lines[static_cast<size_t>(row - 1)].field;
    const uint16_t action = cursor.fieldAction & kActionKindBits;
    // For a digit key the digit itself travels in bits 4-7 of the action.
    const uint16_t digit = (cursor.fieldAction >> 4) & 0x0F;
    const bool mark = action == kActionEnter || action == kActionOtherKey;
    const bool unmark = action == kActionDelete;
    const int point = column - 1;
    // A column beyond the eighth gives an empty bit, which the branches that mark or unmark a
    // point answer with a refusal.
    const auto bit = static_cast<uint16_t>(point < 8 ? 1u << point : 0);
    uint16_t* v = catalogue->pageValues;
    uint16_t& changed = catalogue->changedWord;
    switch (field) {
        case 1:
            // Only the low nibble is replaced: digit 3 turns 0x88 into 0x83. Any other key gives
            // 8, no split, and also counts as an answer.
            v[kValueUnion] = static_cast<uint16_t>((v[kValueUnion] & ~0x0F) | (action == kActionDigit ? digit : 8));
            changed |= kPageAnswered;
            setViewCursor(1, 1, *view);
            break;
        case 3:
            if (mark) {
                // Poles and outputs already marked are refused before the window opens, so the
                // question is asked only when a yes has an effect.
                if ((v[kValueUnion] & bit) || (v[kValueUntested] & bit) || bit == 0) {
                    refuseEdit();
                } else if (showMessageWindow(kInfoWindowFlags, msg::kUntestedOutputInfo,
                                             msg::kMarkUntestedOutput, kInfoWidth, " Info ") == kAnswerYes) {
                    v[kValueUntested] |= bit;
                    changed |= kMarked;
                }
            } else if (unmark) {
                if (v[kValueUntested] & bit) v[kValueUntested] &= static_cast<uint16_t>(~bit);
                else refuseEdit();
                changed |= kUnmarked;
            }
            break;
        case 4:
            if (action == kActionDigit) {
                // The digit is checked against the device type before it is used as an index, so 3
                // and 4 are refused on a type with two pairs. Digit 2 sets the union 0xF0.
                if (digit < twoPoleSettings(cursor.deviceType)) v[kValueUnion] = kTwoPoles[digit].both;
                else refuseEdit();
                changed |= kValueSet;
            } else if (unmark) {
                v[kValueUnion] = 0;
                changed |= kUnmarked;
            }
            break;
        case 6:
        case 7:
        case 9:
        case 10:
        case 12:
        case 13: {
            const bool t0 = field == 6 || field == 9 || field == 12;
            uint16_t& own = t0 ? v[kValueT0] : v[kValueT1];
            if (mark) {
                // An input may be tested by one pulse only, so it must be free in both masks. To
                // move it from T0 to T1 it has to be deleted on the T0 row first.
                if (bit != 0 && !((v[kValueT0] | v[kValueT1]) & bit)) {
                    own |= bit;
                    changed |= kMarked;
                } else {
                    refuseEdit();
                }
            } else if (unmark) {
                // Only the row's own pulse can be removed; deleting on a blank that belongs to the
                // other pulse is refused.
                if (own & bit) own &= static_cast<uint16_t>(~bit);
                else refuseEdit();
                changed |= kUnmarked;
            }
            break;
        }
        default: break;
    }
    return kChanged;
}

// Carries the page values into the scratch words and writes the device. It returns 3 when there is
// nothing to apply and 0 when the page was accepted. The separation page only records its answer,
// which initialise reads later.
uint16_t applyPage(DeviceCursor& cursor) {
    DescriptionCatalogue* catalogue = catalogueOf(cursor);
    if (catalogue == nullptr) return 3;
    // F10 on the separation page answers it, its offered "N" included: the
    // device is added only once it is answered.
    if (cursor.devicePage == kSeparationPage) {
        catalogue->changedWord |= kPageAnswered;
        return 0;
    }
    // Loading the page state is no change of the page.
    if ((catalogue->changedWord & ~kStateLoaded) == 0) return 3;
    const uint16_t* v = catalogue->pageValues;
    auto& s = cursor.scratch;
    // Finds both pole masks from the union: 0xF0 gives first poles 0x30 and second poles 0xC0. A
    // union that is not a setting of this type matches no row and leaves the device's poles as
    // they are.
    for (uint16_t digit = 0; digit < twoPoleSettings(cursor.deviceType); ++digit) {
        if (kTwoPoles[digit].both != v[kValueUnion]) continue;
        s[kScratchFirstPoles] = kTwoPoles[digit].first;
        s[kScratchSecondPoles] = kTwoPoles[digit].second;
    }
    // The page shows untested outputs without the 2-pole points, and that
    // is what is stored: a point that became a pole stays a plain pole.
    const auto poles = static_cast<uint16_t>(s[kScratchFirstPoles] | s[kScratchSecondPoles]);
    // This must follow the loop above, since it needs the new poles. With outputs 0 and 5 marked
    // untested (0x21) and the pair 5/7 chosen (0xA0), only 0x01 remains.
    s[kScratchUntestedOutputs] = static_cast<uint16_t>(v[kValueUntested] & ~poles & 0xFF);
    s[kSourceT0] = v[kValueT0];
    // T0 has precedence, so that no input ends up in both masks.
    s[kSourceT1] = v[kValueT1] & static_cast<uint16_t>(~v[kValueT0]);
    s[kScratchTestSources] = static_cast<uint16_t>((s[kSourceT0] ? 1u << kSourceT0 : 0) |
                                                   (s[kSourceT1] ? 1u << kSourceT1 : 0));
    // The device is written back at once (as operation 2 with 0x400).
    store(cursor);
    if (cursor.session != nullptr)
        cursor.session->pendingViewMask = static_cast<uint16_t>(cursor.session->pendingViewMask | 1u << kPropertiesView);
    return 0;
}

// ---------------------------------------------------------------------------
// Column layouts of the device's I/O device table
// ---------------------------------------------------------------------------

constexpr uint16_t kCollapsible = 0x100;
// The same bit as kCollapsible but in another word: this one belongs to a column's field, the
// other to its heading.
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

// Flattens the columns into one row of words: three leading words, the first being the column
// count, then width, heading and field of each column. Column i starts at word 3 + 3 * i, so 11
// columns take 36 words.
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
// Leaves out columns F and G. It is chosen for split 0, where channel A has no inputs.
constexpr auto kLayoutNoInputs = layoutOf(std::array<Column, 12>{kColumnA, kColumnB, kColumnC, kColumnD, kColumnE,
                                                                 kColumnH, kColumnI, kColumnJ, kColumnK, kColumnL,
                                                                 kColumnM, kColumnN});
constexpr auto kLayoutFull = layoutOf(std::array<Column, 14>{kColumnA, kColumnB, kColumnC, kColumnD, kColumnE,
                                                             kColumnF, kColumnG, kColumnH, kColumnI, kColumnJ,
                                                             kColumnK, kColumnL, kColumnM, kColumnN});

// Hands out the page's title and help number for 0x100 and the table layout for 0x200. Both use
// formPointer, so if both bits are set the layout replaces the title.
void pageInformation(uint16_t request, DeviceCursor& cursor) {
    if (request & 0x100) {
        const DescriptionCatalogue* catalogue = catalogueOf(cursor);
        const PageForm* form = catalogue != nullptr ? formOf(cursor, pageSplit(cursor, *catalogue)) : nullptr;
        if (form != nullptr) {
            cursor.formPointer = const_cast<char*>(form->title);
            g_currentHelpNumber = form->number;
        }
    }
    if (!(request & 0x200)) return;
    cursor.formNumber = kIoDeviceTableHelp;
    const uint16_t* layout = kLayoutFull.data();
    // The second side is asked for first, as it has the same layout for every split. A missing
    // part reads as not split and gives the full layout.
    if (cursor.address & kSecondSide) layout = kLayoutChannelB.data();
    else if (splitOf(cursorDioPart(0, cursor)) == 0) layout = kLayoutNoInputs.data();
    // The cast only fits the pointer's type. The layouts are constants and must not be written
    // through it; they live as long as the program, so the pointer stays valid.
    cursor.formPointer = const_cast<uint16_t*>(layout);
}

}  // namespace

// The entry point of the device: the low byte of the request is the operation, the bits above it
// are flags. Operations 0 and 8 to 11 work with the page state in the catalogue, 1 takes the
// separation answer from there, and 2 moves data between the DIO part and the scratch words that 4
// describes.
uint16_t ioDevice8x8(uint16_t request, DeviceCursor& cursor) {
    switch (request & 0xFF) {
        case 1: initialise(cursor); return 0;
        case 2:
            // The order matters when both bits are set: store writes what is in the scratch words,
            // so they must be derived from the part first.
            if (request & 0x200) derive(cursor);
            if (request & 0x400) store(cursor);
            return 0;
        case 4: describe(cursor); return 0;
        case 5: return check(request, cursor);
        case 0: return hasUnansweredPage(cursor);
        case 8: return buildDevicePage(cursor);
        case 9: return placePageCursor(cursor);
        case 10: return editPage(cursor);
        case 11: return applyPage(cursor);
        case 12: pageInformation(request, cursor); return 0;
        default: return 0;
    }
}
