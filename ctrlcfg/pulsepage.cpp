// The test pulse page: the pulse module (the position whose module has
// pulse outputs) and the pulsed inputs of every module, each fed by one of
// the module's up to 16 test pulses.  A compact type has no pulse module:
// its six fixed pulsed inputs are fed by T0 or T1.
//
// g_pulseTable (304 bytes), one byte per point (16 x position + bit):
//   '!'        no pulsed input
//   '"'  '#'   a free pulsed input (of the second class)
//   n, 0x40+n  an input fed by pulse n (of the second class)
//   ' '        a pulse output of the pulse module that feeds nothing
//   0x10+n     pulse output n feeding the first class, 0x50+n the second
//   Bit 0x20 marks a free cell, 0x10 a pulse output, 0x40 the second
//   class, the low four bits the pulse.  The second class of an input is
//   the bit of the pulse number in catalogue property 3 of its position.
//   Bytes 288 and 289 are T0 and T1 of a compact type.
//
// DB002: word 550 the highest pulse used | the pulse position << 8
// (0xFFFF none); word 551 + 16p + n the points of position p fed by pulse
// n.  A compact type: word 550 0xFFFF, word 544 bit i input i on T0, bit
// i + 8 input i on T1.
//
// Page cursor: g_configMaskBase the pulse base (16 x pulse position, 288 on
// a compact type), g_configMask the pulse outputs, g_configMaskSel the
// current pulse, g_configPageValue the current point, g_configSlot the
// cursor; bit 0 of g_configPageMode set while the cursor is on the inputs.
#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "shell/filewords.h"
#include "ui/ui.h"

namespace pulsepage {

constexpr uint8_t kNoInput = '!';
constexpr uint8_t kFreeInput = '"';
constexpr uint8_t kFreeSecond = '#';
constexpr uint8_t kFreeOutput = ' ';
constexpr uint8_t kFreeBit = 0x20;
constexpr uint8_t kOutputBit = 0x10;
constexpr uint8_t kSecondClass = 0x40;
constexpr int kCompactBase = kConfigPoints;  // bytes 288, 289: T0, T1
constexpr uint16_t kCompactMask = 3;
constexpr int kCompactInputs = 6;
constexpr int kImagePulseWord = 550;
constexpr int kImageMasks = 551;
constexpr int kImageCompact = 544;
constexpr uint16_t kPulseModuleIdent = 0x8001;
constexpr uint16_t kOnInputs = 0x0001;
constexpr uint16_t kShowNumbers = 0x1000;
constexpr uint16_t kOutputRow = 0x1000;
constexpr uint16_t kInputGrid = 17;
constexpr uint16_t kOutputGrid = 11;
constexpr uint16_t kTypeCompact = 0x0800;
constexpr uint16_t kMarkPoint = 0x1000;
constexpr uint16_t kMarkPair = 0x2000;
// A pair number: below kPairFree.
constexpr uint8_t kPairMark = 8;

bool ready() { return g_pulseTable != nullptr && g_configPageState != nullptr && g_ioPointTable != nullptr; }
uint8_t* table() { return g_pulseTable; }
uint16_t& stateWord(int n) { return g_configPageState->word[n]; }
bool compact() { return g_configDbHeader != nullptr && (g_configDbHeader->typeFlags & kTypeCompact) != 0; }
bool assigned(uint8_t b) { return (b & (kFreeBit | kOutputBit)) == 0; }
bool onInputs() { return (g_configPageMode & kOnInputs) != 0; }
uint16_t pulsePosition() { return stateWord(pagestate::kPulsePosition) & 0xFF; }

uint16_t property(uint16_t number, uint16_t position) {
    return position < kConfigPositions ? getConfigWord(static_cast<uint16_t>(number << 8 | position)) : 0;
}

// The first identification word of the module in the position's slot; 0
// for none.
uint16_t moduleIdent(uint16_t position) {
    const int slot = position / 2;
    if (slot >= kConfigSlots || g_hwCatalogue == nullptr || g_hwCatalogueSize < 16) return 0;
    const uint16_t code = stateWord(pagestate::kModuleCodes + slot);
    if (code < kFirstModuleCode) return 0;
    const size_t entry = code - kFirstModuleCode;
    if (entry >= getWord(g_hwCatalogue + 4) || 16 + 4 * entry + 4 > g_hwCatalogueSize) return 0;
    const size_t at = getWord(g_hwCatalogue + 16 + 4 * entry + 2);
    if (at < 16 || at + 2 > g_hwCatalogueSize) return 0;
    return getWord(g_hwCatalogue + at);
}

// Whether a table index is one of the pulse module's pulse outputs.
bool isPulseOutput(int index) {
    const int n = index - g_configMaskBase;
    return n >= 0 && n < 16 && (g_configMask & (1u << n)) != 0;
}

void put(int index, uint8_t value) { setConfigItem(static_cast<uint16_t>(kChangePulsePoint | index), value); }

uint8_t freeOfClass(uint8_t b) { return (b & kSecondClass) ? kFreeSecond : kFreeInput; }

// The points of the selective shutdown: with it in use the signal groups
// and output pairs take part in the conflicts.
bool shutdownInUse() { return pageCondition(4) != 0; }

uint8_t groupOf(uint16_t point) {
    if (g_signalGroupTable == nullptr || point >= kConfigPoints) return 0;
    const uint8_t g = g_signalGroupTable[point];
    return g == '?' ? 0 : g;
}

bool paired(uint16_t point) { return g_outputPairTable != nullptr && point < kConfigPoints && g_outputPairTable[point] < kPairFree; }

void loadCompact() {
    uint16_t word = g_ioPointTable[kImageCompact];
    if (word == 0xFFFF) word = 0;
    for (int i = 0; i < kCompactInputs; ++i) {
        uint8_t b = kFreeOutput;
        if (word & (1u << i)) b = 0;
        else if (word & (1u << (i + 8))) b = 1;
        table()[i] = b;
        if (b <= 1) table()[kCompactBase + b] = static_cast<uint8_t>(kOutputBit | b);
    }
    g_configMaskBase = kCompactBase;
    g_configMask = kCompactMask;
    g_configMaskSel = 0;
    g_configPageValue = 0;
}

}  // namespace pulsepage

void nextPulseModule() {
    using namespace pulsepage;
    if (g_configPageState == nullptr) return;
    const uint16_t from = pulsePosition();
    for (int step = 1; step <= kConfigPositions; ++step) {
        const auto p = static_cast<uint16_t>(((from < kConfigPositions ? from : kConfigPositions - 1) + step) %
                                             kConfigPositions);
        if (property(kPropertyPulseOutputs, p) == 0) continue;
        setConfigItem(kChangePulsePosition, static_cast<uint16_t>((stateWord(pagestate::kPulsePosition) & 0xFF00) | p));
        return;
    }
    setConfigItem(kChangePulsePosition, 0xFFFF);
    setConfigItem(kChangePulseHighest, 0xFFFF);
}

uint16_t sameSignalGroup(uint16_t a, uint16_t b) { return pulsepage::groupOf(a) == pulsepage::groupOf(b) ? 0 : 1; }

void loadPulseTable() {
    using namespace pulsepage;
    if (!ready()) return;
    for (int i = 0; i < kPulseTableBytes; ++i) table()[i] = kNoInput;
    table()[kCompactBase] = kFreeOutput;
    table()[kCompactBase + 1] = kFreeOutput;
    updatePulseModuleMask();
    if (compact()) {
        loadCompact();
        return;
    }
    const uint16_t position = pulsePosition();
    const bool module = position < kConfigPositions;
    g_configMaskBase = module ? static_cast<uint16_t>(16 * position) : 0;
    g_configMask = module ? property(kPropertyPulseOutputs, position) : 0;
    uint16_t firstClass = 0;
    uint16_t secondClass = 0;
    int current = -1;
    for (uint16_t p = 0; p < kConfigPositions; ++p) {
        if (property(0, p) == 0) continue;
        if (module && p / 2 == position / 2 && moduleIdent(p) == kPulseModuleIdent) continue;
        const uint16_t inputs = property(kPropertyPulsedInputs, p);
        const uint16_t classes = property(kPropertyAlarmInputs, p);
        for (int n = 0; n < 16; ++n) {
            if (!(g_configMask & (1u << n))) continue;
            const uint16_t fed = g_ioPointTable[kImageMasks + 16 * p + n];
            for (int b = 0; b < 16; ++b) {
                if (!(inputs & (1u << b))) continue;
                uint8_t& cell = table()[16 * p + b];
                if (fed & (1u << b)) {
                    const bool second = (classes & (1u << n)) != 0;
                    cell = static_cast<uint8_t>(n | (second ? kSecondClass : 0));
                    (second ? secondClass : firstClass) |= static_cast<uint16_t>(1u << n);
                    current = n;
                } else if (cell == kNoInput) {
                    cell = classes != 0 ? kFreeSecond : kFreeInput;
                }
            }
        }
    }
    for (int n = 0; n < 16; ++n) {
        if (!(g_configMask & (1u << n))) continue;
        uint8_t b = kFreeOutput;
        if (firstClass & (1u << n)) b = static_cast<uint8_t>(kOutputBit | n);
        else if (secondClass & (1u << n)) b = static_cast<uint8_t>(kSecondClass | kOutputBit | n);
        table()[g_configMaskBase + n] = b;
    }
    g_configMaskSel = static_cast<uint16_t>(current < 0 ? 0 : current);
    g_configPageValue = 0;
    int firstFree = -1;
    for (int i = 0; i < kConfigPoints; ++i) {
        if (isPulseOutput(i)) continue;
        const uint8_t b = table()[i];
        if (assigned(b) && (b & 15) == g_configMaskSel) {
            g_configPageValue = static_cast<uint16_t>(i);
            firstFree = -2;
            break;
        }
        if (firstFree == -1 && (b == kFreeInput || b == kFreeSecond)) firstFree = i;
    }
    if (firstFree >= 0) g_configPageValue = static_cast<uint16_t>(firstFree);
}

void storePulseTable() {
    using namespace pulsepage;
    if (!ready()) return;
    for (int w = kImageMasks; w < kImageMasks + kConfigPoints; ++w) g_ioPointTable[w] = 0;
    if (compact()) {
        g_ioPointTable[kImagePulseWord] = 0xFFFF;
        uint16_t word = 0;
        for (int i = 0; i < kCompactInputs; ++i) {
            if (table()[i] == 0) word = static_cast<uint16_t>(word | 1u << i);
            if (table()[i] == 1) word = static_cast<uint16_t>(word | 1u << (i + 8));
        }
        g_ioPointTable[kImageCompact] = word;
        return;
    }
    const uint16_t position = pulsePosition();
    int highest = -1;
    if (position < kConfigPositions) {
        for (int i = 0; i < kConfigPoints; ++i) {
            const uint8_t b = table()[i];
            if (!assigned(b)) continue;
            const int n = b & 15;
            uint16_t& mask = g_ioPointTable[kImageMasks + 16 * (i / 16) + n];
            mask = static_cast<uint16_t>(mask | 1u << (i % 16));
            if (n > highest) highest = n;
        }
    }
    g_ioPointTable[kImagePulseWord] = highest < 0 ? uint16_t{0xFFFF} : static_cast<uint16_t>(highest | position << 8);
}

namespace pulsepage {

// The question of a conflict that can be resolved, by its bits.
uint16_t conflictQuestion(uint16_t bits) {
    switch (bits) {
    case 5: return msg::kPulseFromOtherPulseQuestion;
    case 6: return msg::kPulseOtherGroupOnlyQuestion;
    case 7: return msg::kPulseOtherPulseAndGroupQuestion;
    default: return msg::kPulseConflictsQuestion;
    }
}

// Assigns input i to the current pulse, after the conflicts are resolved.
void assignInput(uint16_t i) {
    const uint16_t n = g_configMaskSel & 15;
    const uint16_t o = static_cast<uint16_t>(g_configMaskBase + n);
    if (!(g_configMask & (1u << n))) {
        showConfigError(0x4000 | msg::kNotPossibleHere);
        return;
    }
    const uint8_t before = table()[i];
    uint16_t bits = 0;
    if (shutdownInUse() && g_configBuf288 != nullptr && o < kConfigPoints) {
        for (int k = 0; k < kConfigPoints; ++k) g_configBuf288[k] = 0;
        const uint16_t first = static_cast<uint16_t>(g_configMaskBase + (n < 8 ? 0 : 8));
        for (uint16_t x = first; x < first + 8 && x < kConfigPoints; ++x) {
            if (!paired(x)) continue;
            g_configBuf288[x] |= kPairMark;
            const uint16_t partner = findPairPartner(0, x);
            if (partner < kConfigPoints) g_configBuf288[partner] |= kPairMark;
            bits |= 8;
        }
    }
    if (assigned(before)) {
        bits |= 4;
        if ((before & 15) != n) bits |= 1;
        if (shutdownInUse() && sameSignalGroup(i, o) != 0) bits |= 2;
    }
    if (bits == 4) {
        showConfigError(0x4000 | msg::kAlreadyOnPulse);
        return;
    }
    if (bits != 0) {
        // A conflict with output pairs is listed beside its question: the
        // reasons and the points concerned.
        if (bits >= 8) {
            g_infoConflictBits = bits;
            showPointList(kConflictPointList);
        }
        const uint16_t answer = reportAtLocation(static_cast<uint16_t>(kMarkPoint | i), kMsgQuestionYes,
                                                 conflictQuestion(bits), nullptr);
        if (bits >= 8) showPointList(0);
        if (answer != kAnswerYes) return;
        if (bits & 8)
            for (uint16_t x = 0; x < kConfigPoints; ++x)
                if ((g_configBuf288[x] & kPairMark) && paired(x)) unpairPoint(x);
        if (bits & 2) {
            const uint8_t group = groupOf(o);
            const uint16_t result = assignSignalGroup(kAssignNoPartner | kAssignNoFollowers | kAssignMoveAgreed, i, group);
            if (result == 0) setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | i), group);
            else if (result != 1) return;
        }
    }
    const uint8_t cls = (before == kFreeSecond || (assigned(before) && (before & kSecondClass))) ? kSecondClass : 0;
    const uint8_t output = o < kPulseTableBytes ? table()[o] : kNoInput;
    const bool outputFree = output == kFreeOutput;
    const bool sameClass = (output & kOutputBit) && !(output & kFreeBit) && (output & kSecondClass) == cls;
    if (!outputFree && !sameClass) {
        showConfigError(0x4000 | msg::kPulseNotForClass);
        return;
    }
    const auto fed = static_cast<uint8_t>(cls | n);
    put(i, fed);
    put(o, static_cast<uint8_t>(cls | kOutputBit | n));
    g_configPageValue = i;
    if (i >= kCompactBase) return;
    const int b = i % 16;
    const bool left = b > 0 && table()[i - 1] == fed;
    const bool right = b < 15 && table()[i + 1] == fed;
    if (left || right) showConfigError(0x4000 | msg::kNeighbouringInputs);
}

void deleteCell(uint16_t cell) {
    const uint8_t b = table()[cell];
    if (isPulseOutput(cell) && !onInputs()) {
        if (b == kFreeOutput) {
            showConfigError(0x4000 | msg::kNotPossibleHere);
            return;
        }
        const int n = cell - g_configMaskBase;
        put(cell, kFreeOutput);
        for (int i = 0; i < kConfigPoints; ++i)
            if (!isPulseOutput(i) && assigned(table()[i]) && (table()[i] & 15) == n) put(i, freeOfClass(table()[i]));
        return;
    }
    if (!assigned(b) || isPulseOutput(cell)) {
        showConfigError(0x4000 | msg::kNotPossibleHere);
        return;
    }
    put(cell, freeOfClass(b));
    for (int i = 0; i < kConfigPoints; ++i)
        if (!isPulseOutput(i) && table()[i] == b) return;
    const int o = g_configMaskBase + (b & 15);
    if (o < kPulseTableBytes) put(o, kFreeOutput);
}

// The pulse outputs of the pulse module can belong to no output pair.
void unpairPulseOutputs() {
    bool reported = false;
    for (int n = 0; n < 16; ++n) {
        if (!(g_configMask & (1u << n))) continue;
        const auto point = static_cast<uint16_t>(g_configMaskBase + n);
        if (!paired(point)) continue;
        if (!reported) {
            reportAtLocation(static_cast<uint16_t>(kMarkPair | point), kMsgLine, msg::kPulseOutputPaired, nullptr);
            reported = true;
        }
        unpairPoint(point);
    }
}

}  // namespace pulsepage

uint16_t pulsePageKey(uint16_t key) {
    using namespace pulsepage;
    if (!ready()) return key;
    const uint16_t cell = g_configSlot < kPulseTableBytes ? g_configSlot : 0;
    switch (key) {
    case kKeyTab:
    case kKeyF7:
        g_configPageMode ^= kOnInputs;
        return kKeyHome;
    case kKeyEnter: {
        emptyUndoJournal();
        const uint8_t b = table()[cell];
        if (!onInputs() || isPulseOutput(cell)) {
            g_configPageMode |= kOnInputs;
            return kKeyHome;
        }
        if (b == kNoInput) {
            showConfigError(0x4000 | msg::kNotPossibleHere);
            return key;
        }
        assignInput(cell);
        return key;
    }
    case kKeyF5: {
        if (compact()) return key;
        nextPulseModule();
        setConfigItem(kChangeSnapshot, 0);
        storePulseTable();
        loadPulseTable();
        unpairPulseOutputs();
        return key;
    }
    case kKeyF8:
    case kKeyDel: deleteCell(cell); return key;
    default: return key;
    }
}

void movePulseCursor(uint16_t key) {
    using namespace pulsepage;
    if (!ready()) return;
    if (onInputs()) {
        if (key == kKeyHome || key == kKeyOpenPage) {
            if (key == kKeyHome) g_configSlot = g_configPageValue < kConfigPoints ? g_configPageValue : 0;
            g_pageCursors[kInputGrid] = g_configSlot;
            return;
        }
        if (moveGridCursor(kInputGrid, key) != 0xFFF) g_configPageValue = g_configSlot;
        return;
    }
    if (g_configMask == 0) return;
    int n = g_configMaskSel & 15;
    if (!(g_configMask & (1u << n))) {
        n = 0;
        while (n < 16 && !(g_configMask & (1u << n))) ++n;
    }
    if (key == kKeyRight || key == kKeyLeft) {
        const int step = key == kKeyRight ? 1 : -1;
        for (int k = n + step; k >= 0 && k < 16; k += step)
            if (g_configMask & (1u << k)) {
                n = k;
                break;
            }
    }
    g_configMaskSel = static_cast<uint16_t>(n);
    g_configSlot = static_cast<uint16_t>(g_configMaskBase + n);
    g_pageCursors[kOutputGrid] = g_configSlot;
}

namespace pulsepage {

uint8_t glyph(uint16_t cell) {
    if (g_pulseTable == nullptr) return ' ';
    static constexpr char kHex[] = "0123456789ABCDEF";
    int index = cell & 0x1FF;
    if (cell & kOutputRow) {
        // The pulse-output row: pulse n of the pulse module.
        const int n = index & 15;
        if (!(g_configMask & (1u << n))) return ' ';
        index = g_configMaskBase + n;
        if (index >= kPulseTableBytes) return ' ';
        const uint8_t b = table()[index];
        if (n == (g_configMaskSel & 15)) return 'X';
        if (b == kFreeOutput || (b & kFreeBit)) return '.';
        return (g_configPageMode & kShowNumbers) ? static_cast<uint8_t>(kHex[b & 15]) : '*';
    }
    if (index >= kConfigPoints) return ' ';
    const uint8_t b = table()[index];
    if (b == kNoInput || isPulseOutput(index)) return ' ';
    if (b & kFreeBit) return '.';
    if ((b & 15) == (g_configMaskSel & 15)) return 'X';
    return (g_configPageMode & kShowNumbers) ? static_cast<uint8_t>(kHex[b & 15]) : '*';
}

}  // namespace pulsepage

uint8_t pulseCellGlyph(uint16_t cell) {
    // A page asks for hundreds of glyphs: they are noted only while a test
    // reads the trace.
    if (plat::callTraceEnabled()) plat::noteCall("pulseCellGlyph " + std::to_string(cell));
    return pulsepage::glyph(cell);
}

void drawPulseCell(uint16_t highlight) {
    using namespace pulsepage;
    if (plat::callTraceEnabled()) plat::noteCall("drawPulseCell " + std::to_string(highlight));
    if (g_pulseTable == nullptr) return;
    const uint16_t keep = highlight ? 0 : kFieldTextKeepCursor;
    const uint16_t cell = g_configSlot;
    if (highlight && !onInputs() && isPulseOutput(cell)) {
        const auto n = static_cast<uint16_t>(cell - g_configMaskBase);
        drawGridText(static_cast<uint16_t>(kOutputGrid | keep), n, glyph(static_cast<uint16_t>(kOutputRow | n)));
        return;
    }
    if (cell >= kConfigPoints) return;
    drawGridText(static_cast<uint16_t>(kInputGrid | keep), cell, glyph(cell));
}
