// The configuration check run when a configuration with selective shutdown
// is left: the signal groups, their reactions, the output pairs, the test
// pulses and the XW channels checked against each other and against the
// modules' properties.  What it finds is listed with wrapped texts; Enter
// on a line sends the user to the page at fault (mapConfigLocation, which
// also opens the pages that the link report names).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/listview.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

// Runs a fixed series of checks over the tables in memory and gathers the findings as four-word
// entries in the undo journal, which serves as scratch memory here. This counter is the word index
// where the next entry goes, and so the end of the entries. Once the checks are done, the wrapped
// report lines are written directly behind the entries, each tagged with the entry it came from.
// The list window works from those lines, and Enter turns the tag back into the entry, whose
// location selects a page. An entry added after the lines are built would overwrite them.
uint16_t g_checkListWords = kCheckListFirstEntry;

namespace {

// The selective-shutdown DB's data (bytes) and the configuration image
// (words) as the check reads them.
constexpr int kCheckReactionByte = 10;   // reactions of groups 0-31
// One byte per point, directly behind the 32 reaction bytes (10 + 32 = 42). Point 3 is byte 45,
// the high half of word 22.
constexpr int kCheckGroupByte = 42;      // group byte of points 0-287
// Word index, not byte index, like the output overwrites, pair list and pulse masks below; only
// the entry tables are addressed in bytes.
constexpr int kCheckInputOverwrite = 405;
constexpr int kCheckOutputOverwrite = 597;
constexpr int kCheckPairList = 789;
constexpr int kCheckPairListEnd = 1023;
// In both entry tables byte 1 is the slot, byte 2 the length and byte 3 the channel;
// checkXwChannel reads no other bytes.
constexpr int kCheckInputEntries = 200;  // bytes, 8 each
constexpr int kCheckOutputEntries = 800; // bytes, 4 each
constexpr int kCheckEntryCount = 72;
constexpr int kCheckPulseMasks = 551;
constexpr int kCheckGroups = 32;
// Kept apart from 255: the position check accepts 254 on an ordinary channel, but 255 only on a
// pulse output.
constexpr uint8_t kCheckNoGroup = 254;
constexpr uint8_t kCheckUndefined = 255;
constexpr uint16_t kCheckProperties = 4;  // the reactions allowed at a position
constexpr uint16_t kCheckVariant = 12;
// Test pulses of one pulse position: 0-15.
constexpr unsigned kCheckHighestPulse = 15;

// The list window.
constexpr uint16_t kCheckWrapWidth = 64;
constexpr uint16_t kCheckTextCapacity = 1000;
constexpr uint16_t kCheckInfoWidth = 66;
constexpr int16_t kCheckListColumn = 9;
constexpr int16_t kCheckListRow = 2;
constexpr int16_t kCheckListWidth = 68;
constexpr int kCheckListPage = 14;
// The 14 text lines of a page plus the two frame rows, so this and kCheckListPage have to change
// together.
constexpr int kCheckListMostRows = 16;
constexpr uint16_t kCheckDoubleFrame = 2;

// Detail kinds of the entries.
constexpr uint16_t kDetailGroupOfPoint = 1;
constexpr uint16_t kDetailTestedPoint = 2;
constexpr uint16_t kDetailXwChannel = 3;
constexpr uint16_t kDetailPair = 4;
constexpr uint16_t kDetailPointOfGroup = 5;
constexpr uint16_t kDetailGroupReaction = 6;
constexpr uint16_t kDetailPointReaction = 7;

// The top four bits choose the page in mapConfigLocation and the low nine carry the index. A point
// is below 288 and so never reaches bit 0x200, which marks a group: group 5 is 0x9205, point 5 is
// 0x9005.
constexpr uint16_t kLocPair = 0x8000;
constexpr uint16_t kLocPoint = 0x9000;
constexpr uint16_t kLocGroup = 0x9200;
constexpr uint16_t kLocXw = 0xB000;
constexpr uint16_t kLocTested = 0xC000;

// These four messages are listed without setting kFlagCheckFailed. A message added to the checks
// counts as an error unless it is named here.
bool isCheckWarning(uint16_t message) {
    return message == msg::kCheckXwOutputNoOverwrite || message == msg::kCheckXwInputNoOverwrite ||
           message == msg::kCheckReactions3To11 || message == msg::kCheckReactions12To14;
}

// Bytes are packed two to a word with the even index in the low half, so byte 11 is the high byte
// of word 5.
uint8_t checkShutdownByte(int k) {
    const uint16_t word = g_ioTableB[k / 2];
    return static_cast<uint8_t>(k % 2 == 0 ? word & 0xFF : word >> 8);
}
uint8_t checkImageByte(int k) {
    const uint16_t word = g_ioPointTable[k / 2];
    return static_cast<uint8_t>(k % 2 == 0 ? word & 0xFF : word >> 8);
}
// A group number outside 0-31, such as the 254 or 255 of a point without a group, gives 255
// instead of reading beyond the reaction bytes.
uint8_t checkReactionOf(unsigned g) { return g < kCheckGroups ? checkShutdownByte(kCheckReactionByte + static_cast<int>(g)) : kCheckUndefined; }
uint8_t checkGroupOf(unsigned p) {
    return p < kConfigPoints ? checkShutdownByte(kCheckGroupByte + static_cast<int>(p)) : kCheckNoGroup;
}
// The word number has the property in its high byte and the position in its low byte: property 4
// at position 3 is word 0x0403.
uint16_t checkProperty(uint16_t property, unsigned position) {
    return getConfigWord(static_cast<uint16_t>(property << 8 | position));
}
// Whether reaction r is allowed by the mask s (16 or more never is).
bool checkReactionAllowed(uint16_t s, unsigned r) { return r < 16 && (s >> r & 1) != 0; }

uint16_t listWord(int index) { return g_undoJournal[index]; }

// ---------------------------------------------------------------------------
// The detail texts
// ---------------------------------------------------------------------------

std::string checkPointText(unsigned point) {
    const auto p = static_cast<uint16_t>(point & 0x1FF);
    return pointEntryText(pointKind(p), p);
}
std::string checkTwoDigits(uint16_t value) {
    // Only the low byte is tested, so an undefined group or reaction (255) appears as -1, while
    // 254 is printed as a number.
    if ((value & 0xFF) == 0xFF) return "-1";
    char text[8];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// The meaning of location and value depends on the kind: for kDetailPointOfGroup the location
// holds the group and the value the point, the reverse of kDetailGroupOfPoint. A new kind needs a
// case here, or its entries fall to the hexadecimal default.
std::string checkDetailText(uint16_t location, uint16_t kind, uint16_t value) {
    const unsigned loc = location & 0x1FF;
    switch (kind) {
        case kDetailGroupOfPoint: return "I/O point : " + checkPointText(loc) + ", Signal group : " + checkTwoDigits(value);
        case kDetailTestedPoint: return "I/O point : " + checkPointText(loc) + ", " + checkPointText(value);
        case kDetailXwChannel: {
            // An XW channel code: slot << 4, 8 for the output side, the
            // channel; named as the page names the channel.
            const uint16_t kind = (loc & 8) != 0 ? kPointIsXwOutput : kPointIsXwInput;
            // Code 0x2B is slot 2, output side, channel 3, which gives point number 32 * 2 + 3 =
            // 67.
            return "I/O point : " + pointEntryText(kind, static_cast<uint16_t>(32 * (loc >> 4) + (loc & 7)));
        }
        case kDetailPair: return "Output pair : " + checkPointText(loc) + ", " + checkPointText(value);
        case kDetailPointOfGroup:
            return "I/O point : " + checkPointText(value) + ", Signal group : " + checkTwoDigits(static_cast<uint16_t>(loc));
        case kDetailGroupReaction:
            return "Signal group : " + checkTwoDigits(static_cast<uint16_t>(loc)) + ", reaction type : " + checkTwoDigits(value);
        case kDetailPointReaction: return "I/O point : " + checkPointText(loc) + ", reaction type : " + checkTwoDigits(value);
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "%04X,%02u,%04X", static_cast<unsigned>(location), static_cast<unsigned>(kind),
                          static_cast<unsigned>(value));
            return text;
        }
    }
}

// Records one finding. The error flag is set before anything can return, so it holds even when the
// entry is dropped as a repeat, for lack of room or for lack of a journal.
void addCheckMessage(uint16_t message, uint16_t location, uint16_t kind, uint16_t value) {
    if (!isCheckWarning(message)) g_configFlags |= kFlagCheckFailed;
    if (g_undoJournal == nullptr) return;
    const uint16_t used = g_checkListWords;
    if (used > kCheckListFirstEntry) {
        // Only the last two entries are compared. A fault found on many neighbouring points is
        // thus listed once, at its first place, even when two messages alternate, but the same
        // message can return after two others.
        if (listWord(used - 4) == message) return;
        if (used > kCheckListFirstEntry + 4 && listWord(used - 8) == message) return;
    }
    // The tags of the report lines address the entries by half their word
    // index in 8 bits: entries behind the last one they reach are left out
    // (the flag above still tells of their errors).
    if (used + 4 > kCheckListEntryWordsEnd) return;
    g_undoJournal[used] = message;
    g_undoJournal[used + 1] = location;
    g_undoJournal[used + 2] = kind;
    g_undoJournal[used + 3] = value;
    g_checkListWords = static_cast<uint16_t>(used + 4);
}

namespace {

// ---------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------

void checkReactionsAndGroups() {
    for (unsigned g = 0; g < kCheckGroups; ++g) {
        const uint8_t r = checkReactionOf(g);
        const auto loc = static_cast<uint16_t>(g | kLocGroup);
        // 254 and 255 pass this first loop; whether a group may go without a reaction depends on
        // its use, which is known only after the points have been read.
        if (r == 7 || r == 11 || r == 15) addCheckMessage(msg::kCheckReactionForbidden, loc, kDetailGroupReaction, r);
        else if (r >= 16 && r != kCheckNoGroup && r != kCheckUndefined)
            addCheckMessage(msg::kCheckReactionUnknown, loc, kDetailGroupReaction, r);
    }
    // Filled from the group bytes of the points, so a group counts as used as soon as one point
    // names it.
    bool used[kCheckGroups] = {};
    for (unsigned p = 0; p < kConfigPoints; ++p) {
        const uint8_t g = checkGroupOf(p);
        if (g >= kCheckGroups && g != kCheckNoGroup && g != kCheckUndefined)
            addCheckMessage(msg::kCheckGroupInvalid, static_cast<uint16_t>(p | kLocPoint), kDetailGroupOfPoint, g);
        if (g < kCheckGroups) used[g] = true;
    }
    for (unsigned g = 0; g < kCheckGroups; ++g) {
        const uint8_t r = checkReactionOf(g);
        const auto loc = static_cast<uint16_t>(g | kLocGroup);
        // An unused group must hold exactly 255; even 254 is reported. A used group needs a
        // reaction below 16, so a value such as 20 there brings this message as well as the
        // unknown-reaction one above.
        if (!used[g] && r != kCheckUndefined) addCheckMessage(msg::kCheckUnusedGroupReaction, loc, kDetailGroupReaction, r);
        else if (used[g] && r >= 16) addCheckMessage(msg::kGroupWithoutReaction, loc, kDetailGroupReaction, r);
    }
    // Group 0 is tied to reaction 0: once a point uses it, any other value is an error, including
    // one that the rules above accept for other groups.
    if (used[0] && checkReactionOf(0) != 0) addCheckMessage(msg::kCheckGroup0Reaction, kLocGroup, kDetailGroupReaction, checkReactionOf(0));
}

// The high byte is the position and the low byte the channel: 0x0205 is 16 * 2 + 5 = point 37. A
// word out of range gives kConfigPoints, one past the last point, which callers have to test
// before using it as an index.
unsigned pairWordPoint(uint16_t w) {
    const unsigned position = w >> 8, channel = w & 0xFF;
    return position < kConfigPositions && channel < 16 ? 16 * position + channel : kConfigPoints;
}

void checkOutputPairs() {
    struct RuleMessage {
        uint16_t bits;
        uint16_t message;
    };
    // Each mask has the same bits in its high and low byte, so a finding in either byte matches.
    // The order matters: the loop below does not stop at a match, so the last matching rule
    // supplies the message and a pair gets at most one from this table.
    static constexpr RuleMessage kRules[] = {{0x0505, msg::kOutputNotPairable}, {0x0808, msg::kPairSameHalf},
                                             {0x1010, msg::kPairNotNeighbours}, {0x2020, msg::kPairNeighbours},
                                             {0x4040, msg::kPairWithPulseOutput}};
    for (int w = kCheckPairList; w + 1 <= kCheckPairListEnd; w += 2) {
        const uint16_t a = g_ioTableB[w], b = g_ioTableB[w + 1];
        // The first pair with an unset word ends the list; pairs stored behind a gap are not
        // looked at.
        if (a == 0xFFFF || b == 0xFFFF) break;
        const unsigned pa = pairWordPoint(a), pb = pairWordPoint(b);
        const auto loc = static_cast<uint16_t>((pa & 0x1FF) | kLocPair);
        // The outputs of a stored pair carry pair numbers, not the free mark.
        const auto f = static_cast<uint16_t>(ctrlcfg::checkOutputPair(a, b) & ~0x0202);
        uint16_t message = 0;
        for (const RuleMessage& rule : kRules)
            if (f & rule.bits) message = rule.message;
        if (message != 0) addCheckMessage(message, loc, kDetailPair, static_cast<uint16_t>(pb));
        // Independent of the rules above, so one pair can bring two entries. Both words must be
        // valid points, since checkGroupOf would return 254 for two bad ones and make them look
        // equal.
        if (pa < kConfigPoints && pb < kConfigPoints && checkGroupOf(pa) != checkGroupOf(pb))
            addCheckMessage(msg::kCheckPairGroupsDiffer, loc, kDetailPair, static_cast<uint16_t>(pb));
    }
}

// Compares the group of each pulse output with the groups of the points it tests. A position or
// highest pulse of 0xFF means none is set, and the check ends without findings.
void checkTestPulses() {
    const unsigned position = g_configPageState->word[pagestate::kPulsePosition] & 0xFF;
    const unsigned highest = g_configPageState->word[pagestate::kPulseHighest] & 0xFF;
    if (position == 0xFF || highest == 0xFF || position >= kConfigPositions) return;
    // A position has 16 test pulses at most, whatever the word says.
    const unsigned last = std::min(highest, kCheckHighestPulse);
    for (unsigned t = 0; t <= last; ++t) {
        const unsigned q = 16 * position + t;
        const uint8_t g = checkGroupOf(q);
        // A pulse output without a valid group sets no requirement on the points it tests.
        if (g >= kCheckGroups) continue;
        for (unsigned j = 0; j < kConfigPositions; ++j) {
            // There are 16 mask words per position, one per pulse, with a bit for each channel
            // tested. With pulse position 2, pulse 3 is point 35; its mask for position 1 is word
            // 551 + 16 + 3 = 570, and bit 5 there stands for point 21.
            const uint16_t mask = g_ioPointTable[kCheckPulseMasks + 16 * j + t];
            for (unsigned bit = 0; bit < 16; ++bit) {
                const unsigned c = 16 * j + bit;
                if ((mask >> bit & 1) && checkGroupOf(c) != g)
                    addCheckMessage(msg::kCheckTestPulseGroups, static_cast<uint16_t>(c | kLocTested), kDetailTestedPoint,
                                    static_cast<uint16_t>(q));
            }
        }
    }
}

// One side of the XW entries: the entry that is current, taken in table
// order across all positions.
struct CheckXwSide {
    int firstByte;
    int entryBytes;
    // Only moves forward, and only when checkXwChannel finds an entry for the slot it is at, so
    // the entries have to be stored in ascending slot order.
    int current = 0;
    uint8_t entryByte(int k) const {
        // Behind the last entry each byte reads as 255, which checkXwChannel takes as an empty
        // entry, so the cursor needs no separate end test.
        return current < kCheckEntryCount ? checkImageByte(firstByte + entryBytes * current + k) : kCheckUndefined;
    }
};

// Checks one channel against the side's current entry. The caller passes only even positions, so 8
// * j equals slot << 4 in the location: position 4, output channel 3 gives 0xB02B. An entry is
// used up when its slot matches, so the calls must come in position and channel order.
void checkXwChannel(CheckXwSide& side, bool input, unsigned j, unsigned c, uint16_t w, uint16_t s) {
    const uint8_t length = side.entryByte(2);
    if (length == kCheckUndefined) return;
    const unsigned h = side.entryByte(3);
    const unsigned slot = side.entryByte(1);
    const auto x = static_cast<uint16_t>((h + 8 * j + (input ? 0 : 8)) | kLocXw);
    // The property word has the output channels in bits 0-7 and the input channels in bits 8-15;
    // input channel 2 is bit 0x400.
    const uint16_t channelBit = input ? 0x100 : 0x001;
    if (h < 8 && (w & channelBit << h) == 0)
        addCheckMessage(input ? msg::kCheckXwInputNoChannel : msg::kCheckXwOutputNoChannel, x, kDetailXwChannel, 0);
    // Outputs take the lower eight points of the position and inputs the upper eight.
    const unsigned point = 16 * j + (input ? 8 : 0) + c;
    const uint8_t g = checkGroupOf(point);
    if (slot == j / 2) {
        if (g < kCheckGroups && !checkReactionAllowed(s, checkReactionOf(g)))
            addCheckMessage(input ? msg::kCheckXwInputReaction : msg::kCheckXwOutputReaction,
                            static_cast<uint16_t>(g | kLocGroup), kDetailPointOfGroup, static_cast<uint16_t>(point));
        const int n = static_cast<int>(4 * j + c);
        const int overwrite = (input ? kCheckInputOverwrite : kCheckOutputOverwrite) + n;
        // Each slot has eight overwrite words per side: position 2, channel 3 gives n = 11, so
        // word 416 for an input and 608 for an output. An entry of length 2 also covers the
        // following word, and one set word of the two is enough.
        if (g_ioTableB[overwrite] == 0xFFFF && (length != 2 || g_ioTableB[overwrite + 1] == 0xFFFF))
            addCheckMessage(input ? msg::kCheckXwInputNoOverwrite : msg::kCheckXwOutputNoOverwrite, x, kDetailXwChannel, 0);
        ++side.current;
    } else if (g != kCheckNoGroup) {
        addCheckMessage(input ? msg::kCheckXwInputGroupNoEntry : msg::kCheckXwOutputGroupNoEntry, x, kDetailXwChannel, g);
    }
}

void checkPositions() {
    // Both sides live outside the loop because their cursors run on from one position to the next;
    // created anew for each position, they would start at the first entry again.
    CheckXwSide outputs{kCheckOutputEntries, 4};
    CheckXwSide inputs{kCheckInputEntries, 8};
    for (unsigned j = 0; j < kConfigPositions; ++j) {
        const uint16_t a = checkProperty(kPropertyOutputs, j);
        const uint16_t e = checkProperty(kPropertyInputs, j);
        // The XW property is read at even positions only, since an XW slot spans two positions
        // (slot = j / 2).
        const uint16_t w = j % 2 == 0 ? checkProperty(kPropertyXw, j) : 0;
        const uint16_t v = checkProperty(kCheckVariant, j);
        const uint16_t s = checkProperty(kCheckProperties, j);
        const uint16_t m = a | e | w;
        const uint16_t pulses = pulseOutputMask(static_cast<uint16_t>(j));
        if (m == 0)
            for (unsigned c = 0; c < 16; ++c) {
                const unsigned p = 16 * j + c;
                // Every point of a position without channels must be in group 0; 254 and 255 are
                // reported too.
                if (checkGroupOf(p) != 0)
                    addCheckMessage(msg::kCheckGroupWithoutIo, static_cast<uint16_t>(p | kLocPoint), kDetailGroupOfPoint, checkGroupOf(p));
            }
        // A position without inputs and outputs has its own rule above.
        if (w == 0 && m != 0) {
            for (unsigned c = 0; c < 16; ++c) {
                // With variant 1 the upper eight channels are exempt from all three rules below.
                if (v == 1 && c >= 8) continue;
                const unsigned p = 16 * j + c;
                const uint8_t g = checkGroupOf(p);
                const auto loc = static_cast<uint16_t>(p | kLocPoint);
                const bool pulseOutput = (pulses >> c & 1) != 0;
                // The point has a group but no input or output bit: with m = 0x00FF, a group on
                // channel 9 is reported.
                if (g < kCheckGroups && (m >> c & 1) == 0)
                    addCheckMessage(msg::kCheckGroupOnMissingChannel, loc, kDetailGroupOfPoint, g);
                // Reactions of 16 and above are left to the group check, which reports them once
                // for the group instead of at its points. Pulse outputs are exempt only in variant
                // 2.
                if (!(v == 2 && pulseOutput) && g < kCheckGroups && checkReactionOf(g) < 16 && !checkReactionAllowed(s, checkReactionOf(g)))
                    addCheckMessage(msg::kCheckReactionNotAllowed, loc, kDetailPointReaction, checkReactionOf(g));
                if (g == kCheckUndefined && !pulseOutput)
                    addCheckMessage(msg::kCheckNotPulseOutput, loc, kDetailPointReaction, g);
            }
        } else if (w != 0) {
            for (unsigned c = 0; c < 8; ++c) {
                // Outputs and inputs advance independently, each through its own table, so
                // interleaving them does not mix their entries.
                checkXwChannel(outputs, false, j, c, w, s);
                checkXwChannel(inputs, true, j, c, w, s);
            }
        }
    }
}

// Each range is reported for its first group only. The warnings depend on the reaction bytes
// alone, whether or not a point uses the group.
void checkReactionsInUse() {
    for (unsigned g = 0; g < kCheckGroups; ++g)
        if (checkReactionOf(g) >= 3 && checkReactionOf(g) <= 11) {
            addCheckMessage(msg::kCheckReactions3To11, static_cast<uint16_t>(g | kLocGroup), kDetailGroupReaction, checkReactionOf(g));
            break;
        }
    for (unsigned g = 0; g < kCheckGroups; ++g)
        if (checkReactionOf(g) >= 12 && checkReactionOf(g) <= 14) {
            addCheckMessage(msg::kCheckReactions12To14, static_cast<uint16_t>(g | kLocGroup), kDetailGroupReaction, checkReactionOf(g));
            break;
        }
}

// ---------------------------------------------------------------------------
// The report lines and the list
// ---------------------------------------------------------------------------

std::string checkMessageText(uint16_t message) {
    // The extra zeroed character and the bounded strnlen keep the length within the buffer even if
    // the text fills the whole capacity.
    std::vector<char> text(kCheckTextCapacity + 1, '\0');
    messageTextOrNumber(message, kCheckTextCapacity, text.data());
    return std::string(text.data(), strnlen(text.data(), kCheckTextCapacity));
}

// The report lines of every entry behind the entries, as far as the
// buffer holds them; words 2 and 3 the first and end line.
void buildCheckReportLines() {
    // A line takes two words and is addressed by number, line n at words 2n and 2n + 1, so the
    // lines must start at an even word. Four-word entries keep that so, provided the first one
    // starts at an even index.
    const uint16_t first = g_checkListWords / 2;
    int at = g_checkListWords;
    for (int entry = kCheckListFirstEntry; entry < g_checkListWords; entry += 4) {
        const uint16_t message = listWord(entry);
        if (message == 0) continue;
        const std::string text = checkMessageText(message);
        // The offset of a line within its text has to fit the kWrapOffsetBits field, so a longer
        // text is cut there.
        const auto length = static_cast<uint16_t>(std::min<size_t>(text.size(), kWrapOffsetBits));
        std::vector<uint16_t> lines(2 * static_cast<size_t>(length) + 2);
        const uint16_t words =
            wrapTextLines(text.c_str(), lines.data(), static_cast<uint16_t>(kCheckWrapWidth | (entry / 2) << 8),
                          static_cast<uint16_t>(length | kWrapHanging));
        // Lines are copied in whole pairs, and those that no longer fit into the journal are
        // dropped, so a long list ends early.
        for (uint16_t k = 0; k + 1 < words && at + 2 <= kUndoJournalWords; k += 2) {
            g_undoJournal[at++] = lines[k];
            g_undoJournal[at++] = lines[k + 1];
        }
    }
    g_undoJournal[2] = first;
    g_undoJournal[3] = static_cast<uint16_t>(at / 2);
}

// What line n of the list shows: its indent, and its characters, or the
// entry's detail where the text has "%4".
std::string checkReportLineText(int line) {
    // The first word holds the tag and the number of characters, the second the offset and the
    // indent flags. The text itself is not stored but fetched again by message number.
    const uint16_t w0 = listWord(2 * line), w1 = listWord(2 * line + 1);
    const int entry = 2 * (w0 >> 8);
    const std::string text = checkMessageText(listWord(entry));
    std::string shown = (w1 & (kWrapIndented | kWrapContinuation)) ? "  " : "";
    const size_t offset = std::min<size_t>(w1 & kWrapOffsetBits, text.size());
    const size_t end = std::min(text.size(), offset + (w0 & 0xFF));
    for (size_t i = offset; i < end; ++i) {
        if (text[i] != '%') {
            shown += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '4') {
            // The detail replaces the whole line: what stood before "%4" is discarded, and what
            // follows is not shown.
            shown = (w1 & (kWrapIndented | kWrapContinuation)) ? "  " : "";
            return shown + checkDetailText(listWord(entry + 1), listWord(entry + 2), listWord(entry + 3));
        }
        // For any other "%" the sign is dropped and the next character shown as it is, so "%%"
        // gives one "%".
        if (++i < end) shown += text[i];
    }
    return shown;
}

// Not a mere lookup: mapConfigLocation also sets the page state, so this is called only for the
// entry the user is to be sent to.
uint16_t checkEntryResult(int entry) { return mapConfigLocation(listWord(entry + 1), listWord(entry)); }

uint16_t runCheckList() {
    const int first = listWord(2);
    const int count = listWord(3) - first;
    showInfoMessage(g_configWindow, msg::kCheckListShown, kCheckInfoWidth);
    uint16_t footHandle = kWinOnTop;
    if (!setwindow(&footHandle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0, static_cast<int16_t>(kFromBottom),
                   80, 1)) {
        showMessage(kMsgLine, msg::kConfigNoWindow);
        // Without a window the user cannot choose, so the first finding is treated as if Enter had
        // been pressed on it.
        return checkEntryResult(kCheckListFirstEntry);
    }
    const auto foot = static_cast<int16_t>(footHandle);
    uint16_t handle = kWinOnTop;
    const auto height = static_cast<int16_t>(std::min(count + 2, kCheckListMostRows));
    if (!setwindow(&handle, g_colorEditorPassive, kCheckDoubleFrame, g_colorEditorActive, kCheckListColumn, kCheckListRow,
                   kCheckListWidth, height)) {
        // The foot window is already open at this point and has to be closed before leaving.
        win_close(foot);
        showMessage(kMsgLine, msg::kConfigNoWindow);
        return checkEntryResult(kCheckListFirstEntry);
    }
    win_show(foot);
    win_show(static_cast<int16_t>(handle));
    drawFunctionKeyBar(foot, 40, 0x201);
    const uint16_t savedHelp = g_currentHelpNumber;
    ListView view;
    view.window = static_cast<int16_t>(handle);
    view.itemCount = static_cast<int16_t>(count);
    view.pageSize = kCheckListPage;
    view.firstListRow = 1;
    view.cursor = 0;
    // The drawing code reads the report lines straight from the journal, so the journal must stay
    // unchanged while the list is open.
    view.draw = [first](ListView& v, int16_t code) -> uint16_t {
        if (code == kListClear || code == kListFrame) {
            static const std::string title = " error message/Warnings ";
            win_writeText(v.window, static_cast<int16_t>((kCheckListWidth - static_cast<int>(title.size()) - 1) / 2), 0,
                          kAttrWindow, title.c_str());
            return code == kListClear ? 1 : 0;
        }
        if (code < kListCursorLine) return 0;
        const int16_t index = code == kListCursorLine ? v.cursor : code;
        // Lines outside the visible page count as handled but are not drawn, so nothing is written
        // beyond the frame.
        if (index < 0 || index < v.top || index >= v.itemCount || index - v.top >= kCheckListPage) return 1;
        const int line = first + index;
        const uint16_t message = listWord(2 * (listWord(2 * line) >> 8));
        // The help number follows the cursor line, which is why the previous one is saved before
        // the list and restored after it.
        if (code == kListCursorLine) g_currentHelpNumber = static_cast<uint16_t>(help::kCheckMessageHelpBase + message);
        std::string text = checkReportLineText(line);
        // Padding to the full width wipes the rest of a longer line drawn there before; a detail
        // text longer than 64 characters is cut.
        text.resize(kCheckWrapWidth, ' ');
        const auto row = static_cast<int16_t>(index - v.top + 1);
        const uint16_t attribute = code == kListCursorLine ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
        win_writeText(v.window, 2, row, attribute, text.c_str());
        if (code == kListCursorLine) win_setCursor(v.window, 2, row);
        return 1;
    };
    uint16_t result = 0;
    for (;;) {
        runListView(view);
        if (view.key == kKeyEnter && view.itemCount > 0) {
            result = checkEntryResult(2 * (listWord(2 * (first + view.cursor)) >> 8));
            break;
        }
        // Leaving this way keeps the result at 0, which means no page is requested. Other keys
        // return to the list at the same cursor line.
        if (view.key == kKeyEsc || view.key == kKeyF10 || view.hotkeyCommand != 0) break;
    }
    g_currentHelpNumber = savedHelp;
    win_close(static_cast<int16_t>(handle));
    win_close(foot);
    return result;
}

}  // namespace

// Returns the page request for the chosen finding, or 0 when nothing was found or the list was
// left without a choice. The two zeros differ only in kFlagCheckFailed, so a caller that must know
// of errors has to look at the flag. The undo journal's former contents are lost.
uint16_t checkConfiguration() {
    if (plat::callTraceEnabled()) plat::noteCall("checkConfiguration");
    g_configFlags &= static_cast<uint16_t>(~kFlagCheckFailed);
    g_checkListWords = kCheckListFirstEntry;
    if (g_undoJournal == nullptr || g_ioTableB == nullptr || g_ioPointTable == nullptr || g_configPageState == nullptr)
        return 0;
    for (int w = 0; w < kCheckListFirstEntry; ++w) g_undoJournal[w] = 0;
    checkReactionsAndGroups();
    checkOutputPairs();
    checkTestPulses();
    checkPositions();
    checkReactionsInUse();
    if (g_checkListWords == kCheckListFirstEntry) return 0;
    buildCheckReportLines();
    return runCheckList();
}

// Turns a location into a page request and prepares the state that page starts from. A rejected
// message, page code or index returns 0 before any of that state is changed.
uint16_t mapConfigLocation(uint16_t location, uint16_t message) {
    if (plat::callTraceEnabled())
        plat::noteCall("mapConfigLocation " + std::to_string(location) + " " + std::to_string(message));
    // Locations also come from the link report: only an index inside its
    // page and a message number of the file are taken.
    if (message >= kCheckHighestMessage) return 0;
    const uint16_t index = location & 0x1FF;
    const bool group = (location & 0x200) != 0;
    uint16_t request = 0;
    uint16_t slot = index;
    switch (location >> 12) {
        case 0x4:
            // The lowest index bit is not part of the slot here: indexes 6 and 7 both lead to slot
            // 3.
            if (index >> 1 >= 9) return 0;
            request = kRequestMappedHardware;
            slot = index >> 1;
            break;
        case 0x6:
        case 0xC:
            if (index >= kConfigPoints) return 0;
            request = kRequestMappedTestPulses;
            break;
        case 0x7:
            if (index >= 32) return 0;
            request = kRequestMappedAlarms;
            slot = static_cast<uint16_t>(index + 32);
            break;
        case 0x8:
        case 0xA:
            if (index >= kConfigPoints) return 0;
            request = kRequestMappedOutputPairs;
            break;
        case 0x9:
            // With the group bit set the index is reduced to 0-31 rather than rejected; 0x9205
            // selects group 5.
            if (group) slot = index % 32;
            else if (index >= kConfigPoints) return 0;
            request = kRequestMappedSignalGroups;
            break;
        case 0xB:
            if (index >> 4 >= 9) return 0;
            request = kRequestMappedXw;
            break;
        default: return 0;
    }
    g_configPageMode = 0x2000;
    g_configSlot = slot;
    if (request == kRequestMappedSignalGroups) {
        if (group) g_currentSignalGroup = slot;
        else g_configPageMode |= 0x0008;
    }
    if (request == kRequestMappedXw) g_xwChannelCursor = index;
    // The request, counted from 23, goes into the top four bits and the message below it; the
    // limit checked at the start keeps the message number bounded.
    return static_cast<uint16_t>((request - 23) << 12 | message);
}
