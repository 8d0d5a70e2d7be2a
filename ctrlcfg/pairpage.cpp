// The output pairs page: two outputs of the configured modules joined into
// a pair under the output-kind rules of their positions, the pair table's
// load from and store into the selective-shutdown DB data, and the helpers
// through which the test-pulse, signal-group and registry pages consult and
// repair the pairs.
#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/runstate.h"
#include "ui/ui.h"

// Lets the user join two outputs into a pair and keeps the result as one byte per point in
// g_outputPairTable. Two points holding the same number form a pair; kPairFree marks an unpaired
// usable output and kPairNone a point that cannot be paired. loadOutputPairs rebuilds the table
// from the DB words and storeOutputPairs writes it back. In between, outputPairsLoop hands keys to
// outputPairKey, which checks a choice and submits changes through setConfigItem. The choice takes
// two Enter presses, so kModeSelecting and g_outputPairSelection carry the first output from one
// key to the next.
uint16_t g_lastPairNumber = 0xFFFF;

namespace {

constexpr uint16_t kPropKind = 1;
// The list occupies words 789 to 1022, which gives (1023 - 789) / 2 = 117 pairs.
constexpr int kPairListWord = 789;
constexpr int kPairListEnd = 1023;  // the list's words stay below this one
// Pairs the DB data can hold: two words each between the list's bounds.
constexpr int kMaxStoredPairs = (kPairListEnd - kPairListWord) / 2;
// Set while the first output of a pair is chosen and the second is still awaited.
constexpr uint16_t kModeSelecting = 0x0004;
// Makes outputPairGlyph show a digit for the pair number instead of '*'.
constexpr uint16_t kModeNumbers = 0x1000;
// Serves both as the grid number for drawing and as the index of this page's entry in
// g_pageCursors.
constexpr uint16_t kGridPairs = 0x16;

uint16_t pairPageWord(int n) { return g_configPageState != nullptr ? g_configPageState->word[n] : 0; }
// The property goes into the high byte and the position into the low five bits: property 1 at
// position 3 asks for word 0x0103.
uint16_t positionProperty(uint16_t property, unsigned position) {
    return getConfigWord(static_cast<uint16_t>(property << 8 | (position & 31)));
}
// A missing table or a point out of range reads as kPairNone, so callers may pass kConfigPoints
// for "no point".
uint8_t pairByte(unsigned point) {
    return g_outputPairTable != nullptr && point < kConfigPoints ? g_outputPairTable[point] : kPairNone;
}
bool pairablePosition(unsigned p) {
    return positionProperty(kPropertyOutputs, p) != 0 && positionProperty(kPropertyXw, p) == 0 &&
           positionProperty(kPropKind, p) != 0;
}
// A DB point word as a point index, or kConfigPoints when it names none.
unsigned pointOfWord(uint16_t word) {
    // Word 0x0305 is position 3, point 5, hence index 16 * 3 + 5 = 53. The list's end word 0xFFFF
    // names no point, as its low byte is not below 16.
    const unsigned position = word >> 8, point = word & 0xFF;
    return position < kConfigPositions && point < 16 ? 16 * position + point : kConfigPoints;
}
uint16_t wordOfPoint(unsigned point) { return static_cast<uint16_t>((point / 16) << 8 | (point % 16)); }

// Both members of a pair carry its number, so the points counted are halved.
unsigned pairCount() {
    unsigned paired = 0;
    for (unsigned i = 0; i < kConfigPoints; ++i)
        if (pairByte(i) <= kHighestPairNumber) ++paired;
    return paired / 2;
}

void updatePairableMask() {
    if (g_configPageState == nullptr) return;
    uint16_t mask = 0;
    // Two positions share one bit, that of their slot: position 6 or 7 sets bit 3.
    for (unsigned p = 0; p < kConfigPositions; ++p)
        if (pairablePosition(p)) mask = static_cast<uint16_t>(mask | 1u << (p / 2));
    g_configPageState->word[pagestate::kPairableSlots] = mask;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rules
// ---------------------------------------------------------------------------

namespace ctrlcfg {

// Returns 0 when the pair is allowed. The low byte holds the objections from a's side, the high
// byte the same bits from b's side. With a == 0xFFFF the first point is the current selection and
// b is a point index; otherwise both are DB words.
uint16_t checkOutputPair(uint16_t a, uint16_t b) {
    unsigned pa, pb;
    if (a == 0xFFFF) {
        pa = g_outputPairSelection < kConfigPoints ? g_outputPairSelection : kConfigPoints;
        pb = b < kConfigPoints ? b : kConfigPoints;
    } else {
        pa = pointOfWord(a);
        pb = pointOfWord(b);
    }
    auto bitsOf = [&](unsigned self, unsigned other) -> uint16_t {
        const uint8_t byte = pairByte(self);
        uint16_t bits = 0;
        if (byte == kPairNone) bits |= 0x01;
        // A point that already has a pair number fails here too, so a pair must be dissolved
        // before its points can be used again.
        if (byte != kPairFree) bits |= 0x02;
        // A point out of range has no position, so the property lookups below must not be reached.
        if (self >= kConfigPoints) return bits;
        const unsigned position = self / 16, point = self % 16;
        const uint16_t kind = positionProperty(kPropKind, position) & 0xF;
        const bool samePosition = other < kConfigPoints && other / 16 == position;
        const unsigned otherPoint = other % 16;
        const unsigned distance = point > otherPoint ? point - otherPoint : otherPoint - point;
        if (kind == 0) bits |= 0x04;
        // Kind 2 wants the points of one position in different halves: 0 and 7 are refused, 0 and
        // 8 pass.
        if (kind == 2 && samePosition && (point < 8) == (otherPoint < 8)) bits |= 0x08;
        // Kind 3 accepts direct neighbours within a position, such as 4 and 5; kind 4 below
        // refuses just those.
        if (kind == 3 && samePosition && distance != 1) bits |= 0x10;
        if (kind == 4 && samePosition && distance == 1) bits |= 0x20;
        if (pulseOutputMask(static_cast<uint16_t>(position)) >> point & 1) bits |= 0x40;
        return bits;
    };
    // The shift binds tighter than the |, so b's bits alone move to the high byte.
    return static_cast<uint16_t>(bitsOf(pa, pb) | bitsOf(pb, pa) << 8);
}

}  // namespace ctrlcfg

uint16_t newPairNumber() {
    unsigned n = g_lastPairNumber;
    for (unsigned tries = 0; tries <= kHighestPairNumber + 1u; ++tries) {
        // The search goes on from the last number given and wraps to 0. The start value 0xFFFF is
        // above the highest number, so the first one given is 0.
        n = n >= kHighestPairNumber ? 0 : n + 1;
        bool used = false;
        for (unsigned i = 0; i < kConfigPoints && !used; ++i) used = pairByte(i) == n;
        if (!used) break;
    }
    g_lastPairNumber = static_cast<uint16_t>(n);
    return g_lastPairNumber;
}

// The start index lets a caller choose between finding the partner wherever it lies (0) and
// finding it just behind the point (point + 1).
uint16_t findPairPartner(uint16_t start, uint16_t point) {
    // pairByte yields kPairNone without a table or for a point out of range, so the return below
    // also protects the direct table access in the loop.
    const uint8_t byte = pairByte(point);
    if (byte == kPairNone || byte == kPairFree) return kNoPartner;
    for (unsigned i = start; i < kConfigPoints; ++i)
        if (i != point && g_outputPairTable[i] == byte) return static_cast<uint16_t>(i);
    return kNoPartner;
}

// The low nine bits of the code are the point, the bits above are the kUnpair flags.
void unpairPoint(uint16_t code) {
    const uint16_t point = code & 0x1FF;
    // While a second output is awaited, this flag withdraws the first choice and leaves the pair
    // table as it is.
    if ((code & kUnpairCancelSelection) && (g_configPageMode & kModeSelecting)) {
        setConfigItem(kChangePairSelection, kPairFree);
        g_configPageMode &= static_cast<uint16_t>(~kModeSelecting);
        return;
    }
    // The partner must be found before either byte changes, because the shared number is the one
    // link between the two points.
    const uint16_t partner = findPairPartner(0, point);
    if (partner == kNoPartner) return;
    // The former partner becomes the first output of the next pair, so the user just picks its new
    // companion.
    if (code & kUnpairSelectPartner) {
        setConfigItem(kChangePairSelection, partner);
        g_configPageMode |= kModeSelecting;
    }
    setConfigItem(kChangeOutputPair | partner, kPairFree);
    setConfigItem(kChangeOutputPair | point, kPairFree);
}

// Gives the outputs of a position that are taken by test pulses, 0 for a position other than the
// pulse position. Position 0x4000 asks instead for the size of the pulse group, 8 or 16.
uint16_t pulseOutputMask(uint16_t position) {
    const uint16_t pulsePosition = pairPageWord(pagestate::kPulsePosition) & 0xFF;
    if (position != 0x4000 && (pulsePosition == 0xFF || position != pulsePosition)) return 0;
    if (g_pulseTable == nullptr) return 0;
    // The highest cell in use decides the group: with 5 the low eight outputs count, with 9 all
    // sixteen.
    int highest = -1;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned at = g_configMaskBase + i;
        if (at < 304 && (g_pulseTable[at] & 0x10)) highest = static_cast<int>(i);
    }
    if (highest < 0) return 0;
    if (position == 0x4000) return highest < 8 ? 8 : 16;
    const uint16_t outputs = positionProperty(kPropertyPulseOutputs, pulsePosition);
    return highest < 8 ? outputs & 0xFF : outputs;
}

// Takes the test-pulse outputs out of pairing. With repair 0 the first one still paired is
// reported and the run ends there with that pair intact; otherwise such pairs are dissolved.
void recheckPulseOutputPairs(uint16_t repair) {
    if (plat::callTraceEnabled()) plat::noteCall("recheckPulseOutputPairs " + std::to_string(repair));
    if (!pageCondition(4) || (pairPageWord(pagestate::kPulseHighest) & 0xFF) == 0xFF) return;
    const uint16_t mask = pulseOutputMask(pairPageWord(pagestate::kPulsePosition) & 0xFF);
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned point = g_configMaskBase + i;
        if (point >= kConfigPoints || !(mask >> i & 1)) continue;
        if (findPairPartner(0, static_cast<uint16_t>(point)) != kNoPartner) {
            if (repair == 0) {
                reportAtLocation(static_cast<uint16_t>(point | 0x2000), kMsgLine, msg::kPairWithPulseOutput, nullptr);
                return;
            }
            unpairPoint(static_cast<uint16_t>(point));
        }
        // Must follow unpairPoint, which leaves the point as kPairFree and thus open to pairing.
        setConfigItem(static_cast<uint16_t>(kChangeOutputPair | point), kPairNone);
    }
}

// Returns 0 when the point is free, if need be after the user agreed to dissolve its pair, 4 when
// it is no pairable output and 5 when the user declined.
uint16_t checkPairPoint(uint16_t point) {
    const uint8_t byte = pairByte(point);
    if (byte == kPairNone) {
        showConfigError(13);
        return 4;
    }
    if (byte == kPairFree) return 0;
    if (reportAtLocation(static_cast<uint16_t>(point | 0x2000), kMsgQuestionYes, msg::kDissolvePairQuestion,
                         nullptr) != kAnswerYes)
        return 5;
    unpairPoint(point);
    return 0;
}

// ---------------------------------------------------------------------------
// Load and store
// ---------------------------------------------------------------------------

void loadOutputPairs() {
    if (g_outputPairTable == nullptr) return;
    updatePairableMask();
    // Positions skipped below and pulsed outputs keep this value, which bars them from pairing.
    for (unsigned i = 0; i < kConfigPoints; ++i) g_outputPairTable[i] = kPairNone;
    for (unsigned p = 0; p < kConfigPositions; ++p) {
        if (!pairablePosition(p)) continue;
        const uint16_t outputs = positionProperty(kPropertyOutputs, p);
        const uint16_t pulsed = pulseOutputMask(static_cast<uint16_t>(p));
        for (unsigned i = 0; i < 16; ++i)
            if ((outputs >> i & 1) && !(pulsed >> i & 1)) g_outputPairTable[16 * p + i] = kPairFree;
    }
    // Numbering starts again at 0 for the pairs read from the DB data.
    g_lastPairNumber = 0xFFFF;
    if (g_ioTableB == nullptr) return;
    for (int w = kPairListWord; w + 1 < kPairListEnd; w += 2) {
        const uint16_t first = g_ioTableB[w], second = g_ioTableB[w + 1];
        if (first == 0xFFFF || second == 0xFFFF) break;
        // A word naming no point, or a point paired with itself, is dropped
        // with the pairs that break a rule.
        if (first == second || ctrlcfg::checkOutputPair(first, second) != 0) continue;
        // A number is given after the rule check, which refuses points that are not free. A point
        // named in two entries therefore keeps its first pair.
        const uint8_t n = static_cast<uint8_t>(newPairNumber());
        g_outputPairTable[pointOfWord(first)] = n;
        g_outputPairTable[pointOfWord(second)] = n;
    }
}

void storeOutputPairs() {
    if (g_ioTableB == nullptr || g_outputPairTable == nullptr) return;
    int w = kPairListWord;
    for (unsigned i = 0; i < kConfigPoints && w + 1 < kPairListEnd; ++i) {
        // Searching behind i writes a pair once, lower point first: 10 and 53 are stored at i =
        // 10, and i = 53 finds nothing.
        const uint16_t j = findPairPartner(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i));
        if (j == kNoPartner) continue;
        g_ioTableB[w++] = wordOfPoint(i);
        g_ioTableB[w++] = wordOfPoint(j);
    }
    // Overwrites what a longer list left behind and supplies the 0xFFFF at which loadOutputPairs
    // stops.
    for (; w < kPairListEnd; ++w) g_ioTableB[w] = 0xFFFF;
}

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

uint8_t outputPairGlyph(uint16_t point) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    if ((g_configPageMode & kModeSelecting) && point == g_outputPairSelection) return 'X';
    const uint8_t byte = pairByte(point);
    if (byte == kPairNone) return ' ';
    if (byte == kPairFree) return '.';
    // The digits repeat after 32 numbers, so pair 33 shows '1' like pair 1.
    return (g_configPageMode & kModeNumbers) ? static_cast<uint8_t>(kDigits[byte % 32]) : '*';
}

namespace {

// The grid has one row of 32 cells per slot, so a point's index is its
// cell (row in bits 5-9, column in bits 0-4).
uint16_t pairCellOf(uint16_t point) { return point; }

void drawOutputPairCell(uint16_t highlight) {
    const uint16_t point = g_configSlot;
    const bool keepCursor = (g_configPageMode & 0x0440) == 0x0040;
    const uint16_t options = static_cast<uint16_t>(kGridPairs | (keepCursor ? 0x4000 : 0));
    (void)highlight;
    // With the cursor on a paired output and no selection under way, both members show 'X'. The
    // point's own cell is drawn last.
    if (g_fieldAttribute == g_colorEditorActive && !(g_configPageMode & kModeSelecting) && !keepCursor) {
        const uint16_t partner = findPairPartner(0, point);
        if (partner != kNoPartner) {
            drawGridText(static_cast<uint16_t>(kGridPairs | 0x4000), pairCellOf(partner), 'X');
            drawGridText(options, pairCellOf(point), 'X');
            return;
        }
    }
    drawGridText(options, pairCellOf(point), outputPairGlyph(point));
}

void refusePair(uint16_t errors) {
    static const struct {
        uint16_t bits;
        uint16_t message;
    } kRules[] = {{0x0404, msg::kOutputNotPairable},
                  {0x0808, msg::kPairSameHalf},
                  {0x1010, msg::kPairNotNeighbours},
                  {0x2020, msg::kPairNeighbours},
                  {0x4040, msg::kPairWithPulseOutput}};
    // A rule's mask has its bit in both bytes, so it matches whichever point objects. The last
    // matching rule wins: a pulse output outranks the neighbour rules.
    uint16_t message = 0;
    for (const auto& rule : kRules)
        if (errors & rule.bits) message = rule.message;
    // A point that is no free output has spoken already through
    // checkPairPoint; what is left is the rule of the other point.
    if (message == 0) message = msg::kOutputNotPairable;
    showConfigError(static_cast<uint16_t>(0x4000 | message));
}

// Brings the first output s and the second output p into one signal group
// before they are paired; false when the user declines or the group cannot
// take s.
bool joinPairGroups(uint16_t s, uint16_t p) {
    if (g_signalGroupTable == nullptr) return true;
    const uint8_t gs = g_signalGroupTable[s], gp = g_signalGroupTable[p];
    // Groups 1 to 31 count as membership; 0 and values from 32 up do not.
    auto grouped = [](uint8_t g) { return g != 0 && g < 32; };
    if (gs == gp) return true;
    if (!grouped(gs) && !grouped(gp)) return true;
    // If just one output has a group, the other takes it over without a question.
    if (!grouped(gp)) {
        setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | p), gs);
        return true;
    }
    if (!grouped(gs)) {
        setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | s), gp);
        return true;
    }
    if (assignSignalGroup(kAssignNoPartner, s, gp) != 0) return false;
    setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | s), gp);
    return true;
}

uint16_t outputPairKey(uint16_t key) {
    const uint16_t p = g_configSlot;
    if (key == kKeyEnter) {
        // Emptied before checkPairPoint, which may already change the table by dissolving a pair.
        emptyUndoJournal();
        if (!(g_configPageMode & kModeSelecting)) {
            if (checkPairPoint(p) == 0) {
                g_configPageMode |= kModeSelecting;
                setConfigItem(kChangePairSelection, p);
            }
            return key;
        }
        const uint16_t s = g_outputPairSelection;
        if (checkPairPoint(p) != 0) return key;
        if (p == s) {
            showConfigError(static_cast<uint16_t>(0x4000 | msg::kAlreadyFirstOfPair));
            return key;
        }
        const uint16_t errors = ctrlcfg::checkOutputPair(0xFFFF, p);
        if (errors != 0) {
            // Selecting mode stays on after a refusal, so another second output can be tried
            // against the same first one.
            refusePair(errors);
            return key;
        }
        // Every pair shown must reach the controller: the DB data hold no
        // more than this many.
        if (pairCount() >= static_cast<unsigned>(kMaxStoredPairs)) {
            showConfigError(static_cast<uint16_t>(0x4000 | msg::kNoMoreRoom));
            return key;
        }
        // Settled before a number is given, so declining leaves both outputs unpaired.
        if (!joinPairGroups(s, p)) return key;
        // Fetched once for both writes, since a second call would give a different number and the
        // outputs would not match.
        const uint16_t n = newPairNumber();
        setConfigItem(static_cast<uint16_t>(kChangeOutputPair | s), n);
        setConfigItem(static_cast<uint16_t>(kChangeOutputPair | p), n);
        g_configPageMode &= static_cast<uint16_t>(~kModeSelecting);
        return key;
    }
    // During a selection this just cancels it; otherwise the pair is dissolved and its partner
    // stays selected.
    if (key == kKeyF8 || key == kKeyDel) unpairPoint(static_cast<uint16_t>(p | kUnpairCancelSelection | kUnpairSelectPartner));
    return key;
}

}  // namespace

// The mark of a location among the output pairs: its cell drawn again.
void drawOutputPairMark() {
    if (plat::callTraceEnabled()) plat::noteCall("drawOutputPairMark");
    drawOutputPairCell(0);
}

void outputPairsLoop() {
    ConfigSession& s = g_configSession;
    if (!pageCondition(4)) return;
    // Opened at a location (a line of the check or of the link report): the
    // page's field names the point there, not the one of an earlier visit.
    if (s.keyWord == kKeyOpenPage && g_configSlot < kConfigPoints) g_pageCursors[kGridPairs] = g_configSlot;
    showConfigPage(kPageOutputPairs);
    moveGridCursor(kGridPairs, s.keyWord);
    while (s.keyWord < kKeyPageLimit) {
        g_fieldAttribute = g_colorEditorActive;
        drawOutputPairCell(1);
        g_pageHelpNumber = help::kOutputPairs;
        uint16_t key = readConfigKey(14, (g_configPageMode & kModeSelecting) ? 15 : 14);
        // Checked before the key is acted on, so an abandoned session changes no pair.
        if (g_configFlags & kFlagAbandoned) break;
        key = outputPairKey(key);
        // The loop condition reads keyWord, so a key from kKeyPageLimit up leaves the page after
        // this round.
        s.keyWord = key;
        moveGridCursor(kGridPairs, key);
        showConfigPage(kPageOutputPairs);
    }
}
