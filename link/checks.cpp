// The configuration and operand checks of a link (see link/checks.h).
//
// Every finding is a line of the link report for DB002 (its position code
// tells the controller configurator where to go when the user jumps from
// the line): an error line (kReportErrorFlag) ends the link and gives the
// report list's result, a warning only adds to the report.
//
// Position codes:
//   4096 + n            basic data word n
//   16384 + n           slot n (16404 and 16406 the test-pulse fields)
//   24576 + 16 s + n    test-pulse entry n of slot s
//   28672 + n           entry n of an interrupt list
//   32768 + output      an output (slot x 16 + point)
//   36864 + n           byte n of the shutdown allocation (an output)
//   37376 + n           shutdown group n
//   45056 + n, 49152 + n entries of the shutdown DB's tables
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/alloctable.h"
#include "lang/classes.h"
#include "lang/codec.h"
#include "lang/lang.h"
#include "lang/operand.h"
#include "lang/operandcheck.h"
#include "link/checks.h"
#include "link/linker.h"
#include "link/messages.h"
#include "shell/filewords.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// A block identity holds the type bits in its high byte and the block number in its low byte:
// 0x0800 with number 2 is DB002, and 0x8000 with number 10 is OB 10.
constexpr uint16_t kDb002 = 0x0802;
constexpr uint16_t kTypeOB = 0x8000;
constexpr uint16_t kTypeDB = 0x0800;

constexpr uint16_t kPosBasicData = 4096;
constexpr uint16_t kPosSlot = 16384;
constexpr uint16_t kPosTestPulseSlot = 16404;
constexpr uint16_t kPosTestPulseCount = 16406;
constexpr uint16_t kPosTestPulse = 24576;
constexpr uint16_t kPosEntry = 28672;
constexpr uint16_t kPosOutput = 32768;
constexpr uint16_t kPosAllocation = 36864;
constexpr uint16_t kPosGroup = 37376;
constexpr uint16_t kPosTwoPole = 45056;
constexpr uint16_t kPosPulseTable = 49152;

// DB002's configuration words.
constexpr int kBasicWords = 6;
// These are word numbers for linkDb002Word and configWord, counted from the first data word behind
// the header and format bytes, not byte offsets.
constexpr int kPulseModeWord = 544;
constexpr int kPulseAssignWord = 550;
constexpr int kPulseMaskWord = 551;
constexpr int kModuleInterruptWord = 840;
constexpr int kModuleInterruptEntries = 32;
// Marks an unassigned configuration word or interrupt entry. In the shutdown DB the same value
// ends the pair list and marks a 2-pole table word without a counterpart.
constexpr uint16_t kUnset = 0xFFFF;

// The bus interrupts: OB 10 + i for the entries of the bus summary's
// 64-word table; the module interrupts OB 140 + i.
constexpr uint16_t kFirstBusInterruptOb = 10;
constexpr int kBusInterruptEntries = 64;
constexpr uint16_t kFirstModuleInterruptOb = 140;

// The controller type's feature word: the second test-pulse layout.
constexpr uint16_t kSecondPulseLayout = 0x800;
// The section-22 record's flag: periphery interrupt inputs checked.
constexpr uint16_t kCheckInterruptPeriphery = 0x1000;

// The selective-shutdown DB: 2048 data bytes behind its 1024 format bytes.
constexpr uint32_t kShutdownDataOffset = 1092;
constexpr int kShutdownDataBytes = 2048;
// Byte offsets into the shutdown data. The 32 reaction bytes fill 10 to 41, so the group bytes of
// the 288 outputs follow at once, from 42 to 329.
constexpr int kGroupBytesAt = 10;
constexpr int kGroups = 32;
constexpr int kOutputGroupsAt = 42;
constexpr int kOutputs = 18 * 16;
// Word indexes, unlike the byte offsets above. The pair list may run from word 789 to the last
// word, 1023, which leaves room for 117 pairs and the end mark.
constexpr int kPairWordFirst = 789;
constexpr int kShutdownWords = kShutdownDataBytes / 2;
// Indexed by 4 * slot + entry with even slots up to 16 and entries up to 7, plus one for the
// second word of a double record. The highest words read are 669 and 477, well inside the 1024
// data words.
constexpr int kTwoPoleTable1 = 597;
constexpr int kTwoPoleTable2 = 405;
// Both values lie above the highest group, 31, so a test against kGroups skips them together. The
// rules still tell them apart: 0xFF is accepted on test-pulse points, 0xFE on 2-pole outputs whose
// record belongs to another slot.
constexpr uint8_t kNoGroup = 0xFF;
constexpr uint8_t kNoGroupOther = 0xFE;
// DB002's file: the block's data behind its 36-byte header and the format
// bytes; the 2-pole records in it.
constexpr uint32_t kDb002HeaderEnd = 68;
// Byte offsets into DB002's data. Each list has room for 72 records, one for each of the 8 entries
// of the 9 even slots; records are 4 bytes apart in list 1 and 8 bytes apart in list 2.
constexpr int kTwoPoleList1At = 800;
constexpr int kTwoPoleList1Bytes = 72 * 4;
constexpr int kTwoPoleList2At = 200;
constexpr int kTwoPoleList2Bytes = 72 * 8;
constexpr uint8_t kTwoPoleEnd = 0xFF;
constexpr uint8_t kTwoPoleDouble = 2;

// The allocation-table sections with an area name.
struct AllocSection {
    // Index into the context's section table; the next element of that table is where the section
    // ends. The operand check also picks its area table by this number: up to 3 inputs, up to 6
    // outputs, above that periphery.
    int16_t section;
    const char* area;
    uint16_t busKinds;  // the bus points it may use: 1 inputs, 2 outputs
    int points;         // 1, 8 or 16
};
// The section numbers are not contiguous: 7 to 12 have no entry here and are passed over by the
// allocation check.
constexpr AllocSection kAllocSections[] = {
    {0, "XW", 0, 16}, {1, "E", 1, 1},  {2, "EB", 1, 8},  {3, "EW", 1, 16}, {4, "A", 2, 1},
    {5, "AB", 2, 8},  {6, "AW", 2, 16}, {13, "PB", 3, 8}, {14, "PW", 3, 16},
};
constexpr int16_t kAllocFormatGroup = 28;

// validateOperand results the checks read beside opcheck's.
constexpr uint16_t kFormatEndsCheck = 4;
constexpr uint16_t kFormatHighestValid = 6;

// Operand codes of the statement check.
constexpr uint16_t kCodeNotAllowed = 21;

// Needs a link under way, since the pointer is used without a test. linkDb002Word, linkConfigWord
// and testPulseBits test it themselves and give 0 outside a link.
LinkRun& run() { return *g_linkRun; }
LinkAreaTables& areas() { return g_linkRun->areas; }

std::string blockNameOf(uint16_t identity) {
    char name[kBlockErrorTextSize + 2] = {};
    formatBlockName(identity, name);
    return name;
}

std::string decimal(unsigned value) { return std::to_string(value); }

// A line for DB002: with `error` it ends the link.
uint16_t line(uint16_t message, uint16_t position, const std::string& text = {}, bool error = false,
              uint16_t block = kDb002) {
    // The error flag travels inside the message number, so the same call serves warnings and
    // errors. Callers drop the result of a warning and return that of an error, which ends their
    // check.
    const auto number = static_cast<uint16_t>(message | (error ? kReportErrorFlag : 0));
    return linkReportList(number, block, position, text.empty() ? nullptr : text.c_str());
}
uint16_t errorLine(uint16_t message, uint16_t position, const std::string& text = {}) {
    return line(message, position, text, true);
}

// The module-limit image of the type buffer: header, nine slot words.
uint8_t* moduleImage() { return run().typeBuffer + kTypeRecordSpan; }

// The controller-type record of code 22 in the type buffer.
const ControllerTypeRecord& typeRecord() {
    return *reinterpret_cast<const ControllerTypeRecord*>(run().typeBuffer);
}

// A fieldbus query's mask from the bus summary of the work area.
uint16_t busMask(uint16_t kind, unsigned address, bool channelB) {
    // The summary counts only if its first word is 0 and the section length in the word at byte 6
    // fits into the bytes held. Otherwise the mask is 0, so every bus operand looks unconfigured
    // instead of being looked up beyond the buffer.
    const uint8_t* summary = run().busPart;
    if (summary == nullptr || run().busBytes < kBusSummaryHeadBytes || getWord(summary) != 0 ||
        kBusSummaryHeadBytes + getWord(summary + 6) > run().busBytes)
        return 0;
    const auto query = static_cast<uint16_t>(kind | (channelB ? kBusQueryChannelB : 0) | (address & 0x7F));
    return isBusOperand(query, run().busPart);
}
// Whether point p (0-31) of a bus address is among the points of the kind.
bool busPoint(uint16_t kind, unsigned address, unsigned point) {
    // A mask covers 16 points, so points 16 to 31 are asked for as channel B: point 21 is bit 5 of
    // the channel B mask.
    return (busMask(kind, address, point >= 16) >> (point & 15) & 1) != 0;
}

// "A dd.pp": a bus output by its address and point.
std::string busOutputText(unsigned address, unsigned point) {
    // The remainders hold both numbers to two digits, so the text, such as "A 33.05", has a fixed
    // length of seven characters and fits the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "A %02u.%02u", address % 100, point % 100);
    return text;
}

void setBit(uint8_t* map, unsigned bit) { map[bit / 8] = static_cast<uint8_t>(map[bit / 8] | 1u << (bit % 8)); }

// The usage map of the work area: the untested outputs, then the outputs
// used as bits, bytes and words.
uint8_t* usageSection(int section) {
    // Null when the link keeps no usage map; callers then skip the marking and carry on with their
    // check.
    return run().usageMap != nullptr ? run().usageMap + section * kUsageSectionBytes : nullptr;
}

// The points an operand covers by its size bits (code bits 2-3).
int pointsOfSize(uint16_t code) {
    switch (code & 0x0C) {
    case 0x00: return 1;
    case 0x04: return 8;
    default: return 16;
    }
}

// 1 when the area table has bit `bit` in byte `index`; an index beyond the
// table counts as a missing byte.
bool tableHas(const uint8_t* table, int size, int index, uint8_t bit = 1) {
    // The bit argument is a mask and one matching bit is enough: the XW lookups pass 3 to accept a
    // point configured in either half.
    return index >= 0 && index < size && (table[index] & bit) != 0;
}

// ---------------------------------------------------------------------------
// The selective-shutdown DB
// ---------------------------------------------------------------------------

// The shutdown DB's data and DB002's configuration area as the check reads
// them.  Every cursor and index stays inside what was read: a list that
// runs to the end of its area without its end mark makes the DB damaged.
class ShutdownCheck {
public:
    // The configuration length is in words, so the area takes two bytes for each. It is sized here
    // because readAreas asks the file for exactly as many bytes as the vector holds.
    ShutdownCheck(uint16_t shutdownDb, uint16_t configLength)
        : db_(shutdownDb), area_(2u * configLength, 0) {}
    uint16_t run();

private:
    // The result by which a step lets the next one run. Another value is the report list's result
    // for an error line and is handed up unchanged.
    enum : uint16_t { kGoOn = 1 };
    // A read error or a damaged DB: its number with the block name, then
    // the error line 605.
    uint16_t damaged(uint16_t read, uint16_t block) {
        const std::string name = blockNameOf(block);
        reportLinkBlockError(kMsgLine, read, name.c_str());
        return line(msg::kEndOfLink, 0, name, true, block);
    }
    uint16_t shutdownWord(int n) const { return getWord(data_.data() + 2 * n); }
    uint16_t configWord(int n) const {
        // A word beyond a short configuration area reads as 0, which the test-pulse rule takes as
        // a pulse that feeds no inputs.
        return 2 * static_cast<size_t>(n) + 2 <= area_.size() ? getWord(area_.data() + 2 * n) : 0;
    }
    uint8_t reaction(int group) const { return data_[kGroupBytesAt + group]; }
    uint8_t groupOf(int output) const { return data_[kOutputGroupsAt + output]; }
    // Whether bit `reaction` of the slot's type-4 word allows the reaction.
    static bool reactionAllowed(int slot, uint8_t reaction) {
        // Reaction r is allowed when bit r of the slot's word is set. The range test comes before
        // the shift because the bytes 0xFE and 0xFF can arrive here as well and are refused.
        const uint16_t allowed = linkConfigWord(static_cast<uint16_t>(cfgword::kGroups << 8 | slot));
        return reaction < 16 && (allowed >> reaction & 1) != 0;
    }
    uint16_t readAreas();
    uint16_t groupRules();
    uint16_t pairRules();
    uint16_t testPulseRule();
    uint16_t slotRules();
    uint16_t twoPoleHalf(int slot, int d, bool second, size_t& cursor, bool& ended);
    uint16_t warnings();

    uint16_t db_;
    std::array<uint8_t, kShutdownDataBytes> data_{};
    std::vector<uint8_t> area_;
    // Pairs of the list: {first, second} outputs.
    std::vector<std::array<uint16_t, 2>> pairs_;
    // Filled by groupRules while it checks the outputs' group bytes; a group counts as used once
    // one output names it.
    bool used_[kGroups] = {};
    // The first 2-pole entries without a counterpart (0 none).
    uint16_t alone1_ = 0;
    // Positions of 2-pole entries start at 45056, so 0 can stand for no finding.
    uint16_t alone2_ = 0;
    // Set by twoPoleHalf so that slotRules and run stop on a damaged DB002 whatever value the
    // report list returned, even one equal to kGoOn.
    bool damaged_ = false;
};

// Loads both areas and the pair list that the later steps work on, so it has to be the first step.
uint16_t ShutdownCheck::readAreas() {
    SessionRecord& session = *g_linkRun->session;
    uint16_t read = readBlockFileBytes(session, data_.data(), db_, kShutdownDataOffset, kShutdownDataBytes);
    if (read != kBlockRead) return damaged(read, db_);
    // The length of DB002's format part is taken from the context, which must therefore still hold
    // DB002. With 2 format units the data begins at file byte 68 + 8 = 76.
    const uint32_t prefix = 4u * dataBlockPrefixUnits(*g_linkRun->context);
    read = readBlockFileBytes(session, area_.data(), kDb002, kDb002HeaderEnd + prefix,
                              static_cast<uint16_t>(area_.size()));
    if (read != kBlockRead) return damaged(read, kDb002);
    // The output pairs, two words each, up to the end mark 0xFFFF.
    int w = kPairWordFirst;
    // The index starts odd and moves by two, so it can land on the last word, 1023. That word may
    // hold the end mark but not a pair, because its second word would lie outside the data.
    for (; w < kShutdownWords && shutdownWord(w) != kUnset; w += 2) {
        if (w + 1 >= kShutdownWords) break;
        pairs_.push_back({shutdownWord(w), shutdownWord(w + 1)});
    }
    // Reached either at the end mark or with the area used up. Without the mark in place the
    // length of the list is unknown, so the pairs gathered so far are not checked.
    if (w >= kShutdownWords || shutdownWord(w) != kUnset) return damaged(kBlockDamaged, db_);
    return kGoOn;
}

uint16_t ShutdownCheck::groupRules() {
    // Each rule runs over all groups before the next rule starts, so the first broken rule decides
    // the reported line, not the lowest group number. Reactions 7, 11 and 15 are refused even in a
    // group that no output uses.
    for (int g = 0; g < kGroups; ++g) {
        const uint8_t r = reaction(g);
        if (r == 7 || r == 11 || r == 15) return errorLine(msg::kReactionForbidden, static_cast<uint16_t>(kPosGroup + g));
    }
    for (int g = 0; g < kGroups; ++g) {
        const uint8_t r = reaction(g);
        if (r > 15 && r != kNoGroupOther && r != kNoGroup)
            return errorLine(msg::kReactionAbove15, static_cast<uint16_t>(kPosGroup + g));
    }
    // Besides the range check this loop records which groups are used, which the three rules after
    // it depend on.
    for (int o = 0; o < kOutputs; ++o) {
        const uint8_t g = groupOf(o);
        if (g >= kGroups && g != kNoGroupOther && g != kNoGroup)
            return errorLine(msg::kGroupAbove31, static_cast<uint16_t>(kPosAllocation + o));
        if (g < kGroups) used_[g] = true;
    }
    // An unused group must hold exactly 0xFF; 0xFE passed the range rule above but is refused
    // here.
    for (int g = 0; g < kGroups; ++g)
        if (!used_[g] && reaction(g) != kNoGroup)
            return errorLine(msg::kUnusedGroupReaction, static_cast<uint16_t>(kPosGroup + g));
    // Only 0xFE and 0xFF can still be above 15 at this point, so this catches a used group that
    // was given no reaction.
    for (int g = 0; g < kGroups; ++g)
        if (used_[g] && reaction(g) > 15) return errorLine(msg::kUsedGroupNoReaction, static_cast<uint16_t>(kPosGroup + g));
    // Group 0 is tied to reaction 0 when it is used. slotRules in turn demands group 0 for the
    // points of slots without any points.
    if (used_[0] && reaction(0) != 0) return errorLine(msg::kGroup0Reaction, kPosGroup);
    return kGoOn;
}

// The output number of a pair's output (slot << 8 | point).
uint16_t outputNumber(uint16_t output) { return static_cast<uint16_t>((output >> 8) * 16 + (output & 0xFF)); }

uint16_t ShutdownCheck::pairRules() {
    for (const auto& pair : pairs_) {
        const uint16_t code = checkOutputPair(pair[0], pair[1]);
        if (code != 0) {
            // checkOutputPair gives 1 to 4 when the first output is at fault and 17 to 20 for the
            // second, so 17 separates them. The output 0x0305, slot 3 point 5, is number 53 and
            // gives position 32821.
            const uint16_t faulty = code < 17 ? pair[0] : pair[1];
            return errorLine(msg::kPairInvalid, static_cast<uint16_t>(kPosOutput + outputNumber(faulty)));
        }
    }
    // A separate pass, because only pairs that got through the first loop have slots below 18 and
    // points up to 15. Without that the output number could index past the 288 group bytes.
    for (const auto& pair : pairs_)
        if (groupOf(outputNumber(pair[0])) != groupOf(outputNumber(pair[1])))
            return errorLine(msg::kPairGroupsDiffer, static_cast<uint16_t>(kPosOutput + outputNumber(pair[0])));
    return kGoOn;
}

// Every point that a test pulse reads must be in the group of the pulse's
// output.
uint16_t ShutdownCheck::testPulseRule() {
    const uint8_t slot = areas().inputs[kTestPulseSlotByte];
    const uint8_t count = areas().inputs[kTestPulseCountByte];
    // The slot byte is 0xFF as long as no test pulses are assigned, or when the controller uses
    // the second layout; there is nothing to compare then.
    if (slot >= kConfigSlots18 || count > 15) return kGoOn;
    // The count byte holds the number of the highest pulse, not how many there are, hence the
    // inclusive end.
    for (int c = 0; c <= count; ++c) {
        const uint8_t g = groupOf(16 * slot + c);
        // A pulse output without a group puts no demand on the points that read it.
        if (g >= kGroups) continue;
        for (int k = 0; k < kConfigSlots18; ++k) {
            // One mask per slot and pulse, one bit per point. Pulse 2 on slot 3 is word 551 + 48 +
            // 2 = 601; if bit 4 is set there, output number 52 must be in the same group as the
            // pulse.
            const uint16_t mask = configWord(kPulseMaskWord + 16 * k + c);
            for (int j = 0; j < 16; ++j)
                if ((mask >> j & 1) != 0 && groupOf(16 * k + j) != g)
                    return errorLine(msg::kTestPulseGroups, static_cast<uint16_t>(kPosPulseTable + 16 * k + j));
        }
    }
    return kGoOn;
}

uint16_t ShutdownCheck::slotRules() {
    auto word = [](int type, int slot) { return linkConfigWord(static_cast<uint16_t>(type << 8 | slot)); };
    // XW points are kept under the even slot of a slot pair, so an odd slot counts as having none.
    auto xwPoints = [&](int slot) { return slot % 2 == 0 ? word(cfgword::kXw, slot) : uint16_t{0}; };
    auto points = [&](int slot) { return static_cast<uint16_t>(word(cfgword::kInputs, slot) | word(cfgword::kOutputs, slot)); };
    // A slot with no points at all must carry group 0 on all 16 points; even the no-group values
    // are refused here.
    for (int s = 0; s < kConfigSlots18; ++s) {
        if (points(s) != 0 || xwPoints(s) != 0) continue;
        for (int p = 0; p < 16; ++p)
            if (groupOf(16 * s + p) != 0) return errorLine(msg::kGroupOnEmptySlot, static_cast<uint16_t>(kPosAllocation + 16 * s + p));
    }
    // Slots without XW points that have inputs or outputs.
    auto plain = [&](int s) { return xwPoints(s) == 0 && points(s) != 0; };
    // A real group needs a configured point. The values 0xFE and 0xFF pass this loop and are dealt
    // with by later ones.
    for (int s = 0; s < kConfigSlots18; ++s) {
        if (!plain(s)) continue;
        for (int p = 0; p < 16; ++p) {
            const uint8_t g = groupOf(16 * s + p);
            if (g < kGroups && (points(s) >> p & 1) == 0)
                return errorLine(msg::kGroupOnUnconfigured, static_cast<uint16_t>(kPosAllocation + 16 * s + p));
        }
    }
    for (int s = 0; s < kConfigSlots18; ++s) {
        if (!plain(s)) continue;
        // The word narrows which points are held to the slot's allowed reactions: 1 leaves points
        // 8 to 15 out, 2 leaves out the test-pulse points, and other values check all 16.
        const uint16_t check = word(cfgword::kGroupCheck, s);
        for (int p = 0; p < 16; ++p) {
            const uint8_t g = groupOf(16 * s + p);
            if (g >= kGroups) continue;
            if (check == 1 && p >= 8) continue;
            if (check == 2 && (testPulseBits(static_cast<uint16_t>(s)) >> p & 1) != 0) continue;
            if (!reactionAllowed(s, reaction(g)))
                return errorLine(msg::kGroupNotAllowed, static_cast<uint16_t>(kPosAllocation + 16 * s + p));
        }
    }
    // Only a test-pulse point may hold 0xFF. The test is for that value alone, so 0xFE gets
    // through.
    for (int s = 0; s < kConfigSlots18; ++s) {
        if (!plain(s)) continue;
        for (int p = 0; p < 16; ++p)
            if (groupOf(16 * s + p) == kNoGroup && (testPulseBits(static_cast<uint16_t>(s)) >> p & 1) == 0)
                return errorLine(msg::kUngroupedNotTestPulse, static_cast<uint16_t>(kPosAllocation + 16 * s + p));
    }
    // Both cursors are set once and run on through all slots, because each list is one sequence of
    // records in slot order. Resetting them per slot would match records to the wrong outputs.
    size_t cursor1 = kTwoPoleList1At;
    size_t cursor2 = kTwoPoleList2At;
    for (int s = 0; s < kConfigSlots18; s += 2) {
        if (xwPoints(s) == 0) continue;
        for (int d = 0; d < 8; ++d) {
            bool ended = false;
            uint16_t result = twoPoleHalf(s, d, false, cursor1, ended);
            if (result != kGoOn || damaged_) return result;
            // The cursor stays on an end record, so once list 1 has ended, all remaining entries
            // stop here as well.
            if (ended) continue;  // list 2 is not looked at for this entry
            result = twoPoleHalf(s, d, true, cursor2, ended);
            if (result != kGoOn || damaged_) return result;
        }
    }
    return kGoOn;
}

// One step of the 2-pole allocation of slot s, entry d: the record at the
// cursor of list 1 (first) or list 2 (second).  The cursor stays inside its
// list: one that reaches the list's end without an end record makes DB002
// damaged.  `ended`: the record is the end record.
uint16_t ShutdownCheck::twoPoleHalf(int s, int d, bool second, size_t& cursor, bool& ended) {
    // List 1 describes points 0 to 7 of the slot and list 2 points 8 to 15; the group byte and the
    // XW bits are chosen by that split.
    const size_t listStart = second ? kTwoPoleList2At : kTwoPoleList1At;
    const size_t listEnd = listStart + (second ? kTwoPoleList2Bytes : kTwoPoleList1Bytes);
    const size_t step = second ? 8 : 4;
    // Four bytes are read from either list, although list 2's records are 8 apart. The second test
    // covers a configuration area that is shorter than the list's full extent.
    if (cursor + 4 > listEnd || cursor + 4 > area_.size()) {
        damaged_ = true;
        return damaged(kBlockDamaged, kDb002);
    }
    const uint8_t* record = area_.data() + cursor;
    ended = record[2] == kTwoPoleEnd;
    if (ended) return kGoOn;
    const uint8_t q = record[3];
    const uint16_t x = linkConfigWord(static_cast<uint16_t>(cfgword::kXw << 8 | s));
    // List 2 takes the first eight positions of a slot and list 1 the next eight: slot 2, list 1
    // and q = 3 give 45056 + 16 + 8 + 3 = 45083.
    const auto position = static_cast<uint16_t>(kPosTwoPole + 8 * s + (second ? 0 : 8) + q);
    // The entry must have its XW point, in the low byte of the word for list 1 and in the high
    // byte for list 2. A value of 8 or more names no bit in that half and skips the test.
    if (q < 8 && (x >> (q + (second ? 8 : 0)) & 1) == 0)
        return errorLine(second ? msg::kTwoPoleSecondNoXw : msg::kTwoPoleFirstNoXw, position);
    const uint8_t g = groupOf(16 * s + (second ? 8 : 0) + d);
    // Byte 1 holds half the slot number. If the record is for another slot, this output must be
    // marked 0xFE and the cursor stays, so the same record is tried again for the next entry: a
    // record with 3 waits until slot 6 is reached.
    if (2 * record[1] != s) {
        if (g != kNoGroupOther)
            return errorLine(second ? msg::kTwoPoleSecondOtherSlot : msg::kTwoPoleFirstOtherSlot, position);
        return kGoOn;
    }
    if (g < kGroups && !reactionAllowed(s, reaction(g)))
        return errorLine(second ? msg::kTwoPoleSecondGroup : msg::kTwoPoleFirstGroup, static_cast<uint16_t>(kPosGroup + g));
    // The even slots make 4 * s a stride of eight words per slot pair: slot 2, entry 1 of list 1
    // reads word 597 + 9 = 606.
    const int table = (second ? kTwoPoleTable2 : kTwoPoleTable1) + 4 * s + d;
    bool alone = shutdownWord(table) == kUnset;
    // A double record has two table words and counts as alone only when both are unset.
    if (record[2] == kTwoPoleDouble) alone = alone && shutdownWord(table + 1) == kUnset;
    // Only the first position of each list is kept; warnings reports it later, so that no warning
    // appears ahead of an error found in a following slot.
    uint16_t& first = second ? alone2_ : alone1_;
    if (alone && first == 0) first = position;
    // Only a record that was matched to this slot uses up its place in the list.
    cursor += step;
    return kGoOn;
}

uint16_t ShutdownCheck::warnings() {
    if (alone2_ != 0) line(msg::kTwoPoleSecondAlone, alone2_);
    if (alone1_ != 0) line(msg::kTwoPoleFirstAlone, alone1_);
    // One line for the whole range: the first group found is named and the loop stops. The
    // forbidden reactions 7 and 11 cannot occur here, since groupRules ended the check on them.
    for (int g = 0; g < kGroups; ++g)
        if (reaction(g) >= 3 && reaction(g) <= 11) {
            line(msg::kGroupsReaction3To11, static_cast<uint16_t>(kPosGroup + g));
            break;
        }
    for (int g = 0; g < kGroups; ++g)
        if (reaction(g) >= 12 && reaction(g) <= 14) {
            line(msg::kGroupsReaction12To14, static_cast<uint16_t>(kPosGroup + g));
            break;
        }
    return kGoOn;
}

uint16_t ShutdownCheck::run() {
    // The order matters: reading fills the data and the pairs, the group rules make the group and
    // reaction bytes usable as indexes, and the warnings come last because slotRules finds the
    // lone 2-pole entries.
    for (auto step : {&ShutdownCheck::readAreas, &ShutdownCheck::groupRules, &ShutdownCheck::pairRules,
                      &ShutdownCheck::testPulseRule, &ShutdownCheck::slotRules, &ShutdownCheck::warnings}) {
        const uint16_t result = (this->*step)();
        if (result != kGoOn || damaged_) return result;
    }
    return kGoOn;
}

}  // namespace

// ---------------------------------------------------------------------------
// Configuration words and area tables
// ---------------------------------------------------------------------------

uint16_t linkDb002Word(int n) {
    if (g_linkRun == nullptr || n < 0 || n >= g_linkRun->configLength) return 0;
    // Two words lie in one unit, the even word in its code half and the odd one in its operand
    // half. Word 551 is the operand of unit 275 behind the header. The context must hold DB002.
    const Statement& unit = g_linkRun->context->image[g_headerUnits + n / 2];
    return n % 2 == 0 ? unit.code : unit.operand;
}

uint16_t linkConfigWord(uint16_t code) {
    const unsigned slot = code & 0xFF;
    if (g_linkRun == nullptr || slot >= kConfigSlots18) return 0;
    uint8_t* image = moduleImage();
    // One word serves two neighbouring slots: slots 6 and 7 both use the word at byte 16 + 6 = 22.
    // A 0 there means nothing is configured, so all their configuration words read as 0.
    const uint16_t record = getWord(image + 16 + 2 * (slot / 2));
    if (record == 0) return 0;
    // The slot pair is already settled by the record, so only the low bit of the slot goes along
    // with the type.
    return lookupConfigWord(static_cast<uint16_t>((code & 0x0F00) | (slot & 1)), record, image);
}

uint16_t testPulseBits(uint16_t slot) {
    // The slot byte is set by checkPulseMasks. Before that, and with the second pulse layout, it
    // is 0xFF and every configured slot gets 0, so checks that depend on test-pulse points must
    // follow checkTestPulseConfig.
    if (g_linkRun == nullptr || slot != areas().inputs[kTestPulseSlotByte]) return 0;
    return linkConfigWord(static_cast<uint16_t>(cfgword::kTestPulses << 8 | slot));
}

uint16_t buildAreaTables() {
    LinkAreaTables& t = areas();
    // Starts from cleared tables, so a new build also wipes the pulse slot, the pulse count and
    // the bits with value 4 that checkPulseMasks adds. The test-pulse check therefore has to run
    // after this function.
    t = LinkAreaTables{};
    t.inputs[kTestPulseSlotByte] = 0xFF;
    t.inputs[kTestPulseCountByte] = 0xFF;
    auto word = [](int type, int slot) { return linkConfigWord(static_cast<uint16_t>(type << 8 | slot)); };
    for (int s = 0; s < kConfigSlots18; ++s) {
        const uint16_t outputs = word(cfgword::kOutputs, s) | word(cfgword::kUntestedOut, s);
        const uint16_t inputs = word(cfgword::kInputs, s);
        const uint16_t periphery = word(cfgword::kPeriphIn, s) | word(cfgword::kPeriphOut, s);
        const uint16_t interrupts = word(cfgword::kInterrupts, s);
        for (int half = 0; half < 2; ++half) {
            const int shift = 8 * half;
            // Each slot gives two table bytes, one for points 0 to 7 and one for 8 to 15: slot 3
            // fills bytes 6 and 7. A bit says that some point of the half is configured, not which
            // one.
            const int byte = 2 * s + half;
            if ((outputs >> shift & 0xFF) != 0) t.outputs[byte] |= 1;
            if ((inputs >> shift & 0xFF) != 0) t.inputs[byte] |= 1;
            if ((periphery >> shift & 0xFF) != 0) t.periphery[byte] |= 1;
            // The periphery table uses value 1 for periphery points and value 2 for interrupt
            // inputs; the interrupt test in localOperandCode looks for the 2 alone.
            if ((interrupts >> shift & 0xFF) != 0) t.periphery[byte] |= 2;
        }
        // Even slots fill eight entries each from 4 * s, so slot 16 ends at entry 71. Value 1
        // stands for the low half of the XW word and value 2 for the high half.
        if (s % 2 == 0) {
            const uint16_t xw = word(cfgword::kXw, s);
            for (int j = 0; j < 8; ++j)
                t.xw[4 * s + j] = static_cast<uint8_t>((xw >> j & 1) | (xw >> (8 + j) & 1) << 1);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The allocation table
// ---------------------------------------------------------------------------

uint16_t checkAllocationOperands() {
    const BlockContext& context = *run().context;
    const uint16_t* sections = context.sectionTable;
    for (const AllocSection& section : kAllocSections) {
        const uint16_t first = sections[section.section];
        // The end is held to the table's entry count, so a section start beyond the used entries
        // is not followed. An empty section has equal bounds and is skipped.
        const uint16_t end = std::min<uint16_t>(sections[section.section + 1], sections[kEntryCountWord]);
        for (uint16_t n = first; n < end; ++n) {
            Statement st{0x400, 0};
            int16_t kind = 0;
            if (getEntryOperand(st, context, n, kind) == 0) continue;
            std::string operand;
            const uint16_t r = formatOperand(&operand, st, kind, kAllocFormatGroup, nullptr);
            const std::string text = section.area + operand;
            // This result ends the whole check as passed, including the sections not yet looked
            // at.
            if (r == kFormatEndsCheck) return 1;
            if (r > kFormatHighestValid) return errorLine(msg::kAllocOperandInvalid, 0, text);
            const uint16_t o = st.operand;
            bool configured = true;
            if (r == opcheck::kExtendedRange && section.section != 0) {
                // A bus operand packs the address above five point bits: 1061 is address 33, point
                // 5.
                const unsigned address = o >> 5;
                const unsigned firstPoint = o & 31;
                // Every covered point up to 31 must be configured in a kind the section admits.
                // This is stricter than busOperandCode, where one usable point is enough for a
                // byte or word.
                for (unsigned p = firstPoint; p < firstPoint + static_cast<unsigned>(section.points) && p < 32; ++p) {
                    const bool input = (section.busKinds & 1) != 0 && busPoint(kBusQueryInputs, address, p);
                    const bool output = (section.busKinds & 2) != 0 && busPoint(kBusQueryOutputs, address, p);
                    if (!input && !output) configured = false;
                }
                if (configured && section.section == 4 && busPoint(kBusQueryUntested, address, firstPoint)) {
                    linkReportList(msg::kUntestedBusOutput, 0, 0, busOutputText(address, firstPoint).c_str());
                    // The untested-output map begins at address 32 with 32 bits per address, so
                    // address 33, point 5 is bit 37.
                    if (uint8_t* map = usageSection(0)) setBit(map, (address - 32) * 32 + firstPoint);
                }
            } else if (section.section == 0) {
                configured = r != opcheck::kExtendedRange && tableHas(areas().xw, kXwPoints, o, 3);
            } else {
                const uint8_t* table = section.section <= 3 ? areas().inputs
                                       : section.section <= 6 ? areas().outputs
                                                              : areas().periphery;
                // The table has one byte per eight points: operand 35 falls into byte 4, the low
                // half of slot 2. A 16-point operand needs the next byte too.
                const int byte = o >> 3;
                configured = tableHas(table, kAreaTableBytes, byte) &&
                             (section.points < 16 || tableHas(table, kAreaTableBytes, byte + 1));
            }
            if (!configured) return errorLine(msg::kAllocOperandNotConfigured, 0, text);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Basic data
// ---------------------------------------------------------------------------

uint16_t checkBasicData() {
    uint16_t w[kBasicWords];
    for (int i = 0; i < kBasicWords; ++i) w[i] = linkDb002Word(i);
    // Word 1 is left out because 0 is accepted there and leads to a warning further down.
    for (int i : {0, 2, 3, 4})
        if (w[i] == 0) return errorLine(msg::kBasicValueZero, static_cast<uint16_t>(kPosBasicData + i));
    if (w[0] > 100) return errorLine(msg::kFsRuntimeTooLong, kPosBasicData);
    // Accepts 0 or 5 to 99, and both values together may not exceed 100: 60 with 40 passes, 60
    // with 41 does not.
    if (w[1] > 99 || (w[1] >= 1 && w[1] <= 4) || w[0] + w[1] > 100)
        return errorLine(msg::kStRuntimeInvalid, kPosBasicData + 1);
    if (w[2] > 100 && w[2] != kUnset) return errorLine(msg::kMinScanTimeTooLong, kPosBasicData + 2);
    if (w[3] > 50) return errorLine(msg::kReadAttemptsTooMany, kPosBasicData + 3);
    if (w[4] > 10) return errorLine(msg::kInputTestTimeTooLong, kPosBasicData + 4);
    if (w[5] != kUnset && (w[5] < 1 || w[5] > 100)) return errorLine(msg::kAlarmReactionInvalid, kPosBasicData + 5);
    // The warnings come after the errors, so they appear only for basic data that passed all the
    // limits.
    if (w[1] == 0) line(msg::kNoStRuntime, kPosBasicData + 1);
    if (w[4] > 1) line(msg::kInputTestTimeAbove1, kPosBasicData + 4);
    if (w[3] > 2) line(msg::kReadAttemptsAbove2, kPosBasicData + 3);
    return 1;
}

// ---------------------------------------------------------------------------
// Interrupt organisation blocks
// ---------------------------------------------------------------------------

uint16_t checkBusInterruptBlocks(const uint16_t* blockList, uint16_t* linkList) {
    // The 64-word table behind the section, when the summary carries it and
    // the bus part holds it.
    const uint8_t* summary = run().busPart;
    // Stays null without a usable table. The loop still runs then, with every entry read as unset,
    // and reports the bus interrupt OBs that exist in the project but are not used.
    const uint8_t* table = nullptr;
    if (summary != nullptr && run().busBytes >= kBusSummaryHeadBytes && getWord(summary) == 0) {
        const size_t at = kBusSummaryHeadBytes + getWord(summary + 6);
        if (getWord(summary + 8) == 2 * kBusInterruptEntries && at + 2 * kBusInterruptEntries <= run().busBytes)
            table = summary + at;
    }
    // The findings about place, block and point are reported as warnings so that all 64 entries
    // are seen in one link; this flag then turns the result to 0.
    bool counted = false;
    for (int i = 0; i < kBusInterruptEntries; ++i) {
        const uint16_t v = table != nullptr ? getWord(table + 2 * i) : kUnset;
        const auto ob = static_cast<uint16_t>(kTypeOB | (kFirstBusInterruptOb + i));
        const bool exists = isInBlockList(ob, blockList) != 0;
        const std::string name = blockNameOf(ob);
        const auto position = static_cast<uint16_t>(kPosEntry + i);
        if (v == kUnset) {
            if (exists) line(msg::kInterruptObNotUsed, position, name);
            continue;
        }
        // The entry 0x2185 reads as address 33, point 5 and kind 2: the high byte without its top
        // bit, the low five bits, and bits 6 and 7.
        const unsigned a = (v >> 8) & 0x7F;
        const unsigned p = v & 31;
        const unsigned k = (v >> 6) & 3;
        if (a < 32 || a > 95) {
            line(msg::kInterruptPlaceInvalid, position, name);
            counted = true;
        }
        if (!exists) {
            line(msg::kInterruptObMissing, position, name);
            counted = true;
        }
        if (a >= 32 && a <= 95) {
            bool input;
            // With the top bit set the entry stands for a whole channel, and one input anywhere in
            // it is enough. The point number then only selects channel B when it is not 0.
            if ((v & 0x8000) != 0) input = busMask(kBusQueryInputs, a, p != 0) != 0;
            else input = busPoint(kBusQueryInputs, a, p);
            if (!input) {
                line(msg::kInterruptPointInvalid, position, name);
                counted = true;
            }
        }
        if (k == 0) {
            line(msg::kInterruptKindNone, static_cast<uint16_t>(kPosSlot + a), name);
        } else if (k != 2 && !run().interruptKindWarned) {
            line(msg::kInterruptKindUnused, position, name);
            // Shared with the module interrupt check, so the line about this kind comes once in a
            // link.
            run().interruptKindWarned = true;
        }
        // The block is linked even if its entry had findings; only its absence from the project
        // prevents that.
        if (exists) appendToLinkList(ob, 1, linkList);
    }
    return counted ? 0 : 1;
}

uint16_t checkModuleInterruptBlocks(const uint16_t* blockList, uint16_t* linkList, uint16_t* moduleInterrupts) {
    // Element 0 counts the words in use behind it. The entries follow as pairs of input number and
    // report position, which checkPulseMasks reads back.
    moduleInterrupts[0] = 0;
    int previous = -1;
    int ordinal = 0;
    for (int i = 0; i < kModuleInterruptEntries; ++i) {
        const uint16_t entry = linkDb002Word(kModuleInterruptWord + i);
        // The entry 0x0203 is slot 3 with kind 2.
        const int s = entry & 0xFF;
        const int kind = entry >> 8;
        const auto ob = static_cast<uint16_t>(kTypeOB | (kFirstModuleInterruptOb + i));
        const bool exists = isInBlockList(ob, blockList) != 0;
        const std::string name = blockNameOf(ob);
        const auto position = static_cast<uint16_t>(kPosEntry + i);
        if (s == 0xFF) {
            if (exists) line(msg::kInterruptObNotUsed, position, name);
            // As 0xFF is above any slot, a used entry after an unused one fails the order test.
            // The used entries must thus stand at the front, in ascending slot order.
            previous = 0xFF;
            continue;
        }
        if (s >= kConfigSlots18) return errorLine(msg::kInterruptPlaceInvalid, position, name);
        if (s < previous) return errorLine(msg::kInterruptOrder, position, name);
        if (s == previous) {
            // Repeated entries of a slot count through its inputs: the first is input 0, the
            // second input 1. A seventeenth entry would exceed the 16 points of a slot.
            if (++ordinal > 15) return errorLine(msg::kInterruptPointInvalid, position, name);
        } else {
            ordinal = 0;
        }
        previous = s;
        if (linkConfigWord(static_cast<uint16_t>(cfgword::kInterrupts << 8 | s)) == 0)
            return errorLine(msg::kInterruptSlotNoInputs, static_cast<uint16_t>(kPosSlot + s), name);
        if (!exists) return errorLine(msg::kInterruptObMissing, position, name);
        switch (kind) {
        case 0:
            line(msg::kInterruptKindNone, static_cast<uint16_t>(kPosSlot + s), name);
            break;
        case 1:
        case 3:
            if (!run().interruptKindWarned) line(msg::kInterruptKindUnused, position, name);
            run().interruptKindWarned = true;
            break;
        case 2: {
            uint16_t& words = moduleInterrupts[0];
            // The pair goes to elements 1 + words and 2 + words, so the higher one must lie inside
            // the array. When it is full, further entries are still linked but not recorded for
            // the test-pulse check.
            if (words + 2 < kModuleInterruptWords) {
                moduleInterrupts[1 + words] = static_cast<uint16_t>(16 * s + ordinal);
                moduleInterrupts[2 + words] = position;
                words = static_cast<uint16_t>(words + 2);
            }
            break;
        }
        default:
            return errorLine(msg::kInterruptKindUnknown, position, name);
        }
        appendToLinkList(ob, 1, linkList);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Test pulses
// ---------------------------------------------------------------------------

namespace {

// The first layout: word 550 names the slot and the highest pulse, the
// words 551 + 16 s + j the inputs of slot s that pulse j feeds.
uint16_t checkPulseMasks(uint16_t* moduleInterrupts) {
    LinkAreaTables& t = areas();
    uint16_t served[kConfigSlots18] = {};
    const uint16_t assignment = linkDb002Word(kPulseAssignWord);
    const unsigned n = assignment & 0xFF;
    const unsigned slot = assignment >> 8;
    // The value 0xFF in the low byte means that no pulses are assigned; the area tables then keep
    // their 0xFF marks.
    if (n != 0xFF) {
        if (n > 15) return errorLine(msg::kTestPulseBeyondCount, kPosTestPulseCount);
        if (slot >= kConfigSlots18 || linkConfigWord(static_cast<uint16_t>(cfgword::kTestPulses << 8 | slot)) == 0)
            return errorLine(msg::kTestPulseSlotInvalid, kPosTestPulseSlot);
        // From here on testPulseBits answers for this slot, which the pair, shutdown and statement
        // checks rely on.
        t.inputs[kTestPulseSlotByte] = static_cast<uint8_t>(slot);
        t.inputs[kTestPulseCountByte] = static_cast<uint8_t>(n);
        for (int s = 0; s < kConfigSlots18; ++s) {
            uint16_t taken = 0;
            for (unsigned j = 0; j < 16; ++j) {
                const uint16_t m = linkDb002Word(kPulseMaskWord + 16 * s + static_cast<int>(j));
                if (m == 0) continue;
                const auto position = static_cast<uint16_t>(kPosTestPulse + 16 * s + j);
                if (j > n) return errorLine(msg::kTestPulseBeyondCount, position);
                // Leaves the upper bit of two neighbours set: inputs 1 and 2, mask 0x0006, give
                // 0x0004, so the reported position names input 2.
                const auto adjacent = static_cast<uint16_t>(m & (m << 1));
                if (adjacent != 0)
                    return errorLine(msg::kTestPulseAdjacent,
                                     static_cast<uint16_t>(kPosTestPulse + 16 * s + std::countr_zero(adjacent)));
                if ((t.inputs[2 * s] & 1) == 0) return errorLine(msg::kTestPulseSlotNoInputs, position, decimal(j));
                // Collects the slot's inputs over all pulses; a bit that turns up again would be
                // fed by two pulses.
                if ((taken & m) != 0) return errorLine(msg::kInputTwoPulses, position, decimal(static_cast<unsigned>(s / 2)));
                taken |= m;
            }
            served[s] = taken;
            // Value 4 marks a half slot with pulsed inputs. localOperandCode uses it to find
            // periphery reads of pulsed inputs that are not interrupt inputs.
            if ((taken & 0xFF) != 0) t.inputs[2 * s] |= 4;
            if ((taken >> 8) != 0) t.inputs[2 * s + 1] |= 4;
        }
    } else {
        line(msg::kNoTestPulses, kPosTestPulseCount);
    }
    // The first interrupt input that no test pulse serves.
    const uint16_t words = std::min<uint16_t>(moduleInterrupts[0], kModuleInterruptWords - 1);
    // With no pulses assigned nothing is served, so the first recorded interrupt input is
    // reported. The loop stops at the first finding.
    for (uint16_t w = 0; w + 1 < words; w += 2) {
        const uint16_t point = moduleInterrupts[1 + w];
        const unsigned s = point / 16;
        if (s >= kConfigSlots18 || (served[s] >> (point % 16) & 1) == 0) {
            line(msg::kInterruptNotPulsed, moduleInterrupts[2 + w]);
            break;
        }
    }
    return 1;
}

// The second layout: word 544 holds the pulsed inputs of two pulses, low
// byte L and high byte H; word 550 must be unused.  Only the first finding
// is reported.
uint16_t checkPulseModeWord() {
    if (linkDb002Word(kPulseAssignWord) != kUnset) return errorLine(msg::kTestPulseSlotInvalid, kPosTestPulseSlot);
    const uint16_t v = linkDb002Word(kPulseModeWord);
    const unsigned low = v & 0xFF;
    const unsigned high = v >> 8;
    // Both values stand for an unused word. The test must come first, because 0xFFFF would
    // otherwise be taken for inputs fed by both pulses.
    if (v == 0 || v == kUnset) {
        line(msg::kNoTestPulses, kPosTestPulse);
        return 1;
    }
    if ((low & high) != 0) {
        line(msg::kInputTwoPulses, kPosTestPulse, decimal(static_cast<unsigned>(std::countr_zero(low & high))));
        return 1;
    }
    // Compares each input with the next one, up to inputs 5 and 6, for both pulses: a low byte of
    // 0x18 is found at bit 3 and gives position 24579.
    for (unsigned bit = 0; bit <= 5; ++bit) {
        if ((low >> bit & 3) == 3) return errorLine(msg::kTestPulseAdjacent, static_cast<uint16_t>(kPosTestPulse + bit));
        if ((high >> bit & 3) == 3) return errorLine(msg::kTestPulseAdjacent, static_cast<uint16_t>(kPosTestPulse + 8 + bit));
    }
    // Inputs 6 and 7 of either pulse lead to a warning only. The remainder makes the text the
    // input number within its byte: bit 14 is shown as 6.
    if ((v & 0xC0C0) != 0)
        line(msg::kTestPulseSlotNoInputs, kPosTestPulse, decimal(static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(v & 0xC0C0)) % 8)));
    return 1;
}

}  // namespace

uint16_t checkTestPulseConfig(uint16_t* moduleInterrupts) {
    // The second layout takes no part in the interrupt input test, so the recorded module
    // interrupts are left unread, and it leaves the test-pulse slot at 0xFF.
    if ((g_controllerParams.typeFlags & kSecondPulseLayout) != 0) return checkPulseModeWord();
    return checkPulseMasks(moduleInterrupts);
}

// ---------------------------------------------------------------------------
// Output pairs and the selective shutdown
// ---------------------------------------------------------------------------

uint16_t checkOutputPair(uint16_t first, uint16_t second) {
    const unsigned b1 = first >> 8, p1 = first & 0xFF;
    const unsigned b2 = second >> 8, p2 = second & 0xFF;
    // Returns 0 for a valid pair. A fault of the second output has the code of the same fault of
    // the first plus 16, which pairRules uses to name the output.
    if (b1 >= kConfigSlots18) return 1;
    if (b2 >= kConfigSlots18) return 17;
    if (p1 > 15) return 2;
    if (p2 > 15) return 18;
    if ((testPulseBits(static_cast<uint16_t>(b1)) >> p1 & 1) != 0) return 3;
    if ((testPulseBits(static_cast<uint16_t>(b2)) >> p2 & 1) != 0) return 19;
    // For outputs of one slot the module kind decides: 2 wants them in different halves, such as
    // points 3 and 11; 3 wants neighbours, such as 6 and 7; 4 refuses neighbours. In different
    // slots each module merely needs a kind other than 0.
    auto fits = [&](unsigned slot) {
        const uint16_t kind = linkConfigWord(static_cast<uint16_t>(cfgword::kModuleKind << 8 | slot));
        if (kind == 0) return false;
        if (b1 != b2) return true;
        const unsigned distance = p1 > p2 ? p1 - p2 : p2 - p1;
        switch (kind) {
        case 2: return (p1 < 8) != (p2 < 8);
        case 3: return distance == 1;
        case 4: return distance != 1;
        default: return true;
        }
    };
    if (!fits(b1)) return 4;
    // For a pair within one slot this repeats the answer above, so 20 arises only when the outputs
    // are in different slots.
    if (!fits(b2)) return 20;
    return 0;
}

uint16_t checkSelectiveShutdownDb(uint16_t shutdownDb, uint16_t configLength) {
    return ShutdownCheck(shutdownDb, configLength).run();
}

// ---------------------------------------------------------------------------
// Function numbers and statement operands
// ---------------------------------------------------------------------------

uint16_t checkFunctionNumber(uint16_t value) {
    // Returns 0 for an admitted number and 1 for a refused one, the reverse of the checks that
    // return 1 when they pass.
    const ControllerTypeRecord& record = typeRecord();
    const uint16_t flags = record.cursor.flags;
    const uint16_t(&lists)[2][2] = run().functionLists;
    auto admits = [&](int list) {
        return findValueInList(value, lists[list][0], lists[list][1], record.bytes) == 0;
    };
    // With the first flag, list 0 is searched and list 1 serves as an addition that
    // kParamsNoShutdownDb switches off. Without it, list 1 alone decides and that option has no
    // influence.
    if ((flags & 0x04) != 0) {
        if (admits(0)) return 0;
        if ((g_controllerParams.optionBits & kParamsNoShutdownDb) == 0 && (flags & 0x08) != 0 && admits(1)) return 0;
        return 1;
    }
    return (flags & 0x08) != 0 && admits(1) ? 0 : 1;
}

namespace {

// The operand code of a fieldbus operand (0 when it may be used); marks the
// outputs it uses and reports its untested outputs.
[[gnu::noinline]] uint16_t busOperandCode(uint16_t code, uint16_t o, int16_t cls, uint16_t identity, int unit) {
    const unsigned area = code & 0xF0;
    const unsigned form = code & 0xFC;
    const unsigned address = o >> 5;
    const unsigned first = o & 31;
    if (area == 0x10) return 22;
    if (form == 0x60) return 31;
    const int points = pointsOfSize(code);
    auto usable = [&](unsigned p) {
        return busPoint(kBusQueryInputs, address, p) || busPoint(kBusQueryOutputs, address, p);
    };
    if (form == 0x20 || form == 0x30) {
        if (!usable(first)) return 23;
    } else {
        bool any = false;
        // A byte or word is accepted as soon as one of its points is usable, whether as input or
        // output. Points beyond 31 would belong to the next address and are left out.
        for (unsigned p = first; p < first + static_cast<unsigned>(points) && p < 32; ++p) any = any || usable(p);
        if (!any) return 24;
    }
    // The class is checked against the table size first, as it may lie outside the table.
    const bool descriptor = cls >= 0 && cls < kOperandRuleClassCount && operandLimitTable[static_cast<size_t>(cls)] != 0;
    if (area == 0x30 || (area == 0x60 && descriptor)) {
        const int section = points == 1 ? 1 : points == 8 ? 2 : 3;
        // The map sections 1 to 3 hold bits, bytes and words. Subtracting 1024, which is 32
        // addresses of 32 points, gives the same numbering as the untested outputs: operand 1061
        // is bit 37.
        if (uint8_t* map = usageSection(section)) setBit(map, static_cast<unsigned>(o - 1024));
        for (unsigned p = first; p < first + static_cast<unsigned>(points) && p < 32; ++p) {
            if (!busPoint(kBusQueryUntested, address, p)) continue;
            const std::string text = busOutputText(address, p) + " in " + blockNameOf(identity);
            linkReportList(msg::kUntestedBusOutput, identity, static_cast<uint16_t>(unit), text.c_str());
            if (uint8_t* map = usageSection(0)) setBit(map, (address - 32) * 32 + p);
        }
    }
    return 0;
}

// Error line 615 of a data block operand whose DB the project lacks.
[[gnu::noinline]] uint16_t reportMissingDataBlock(uint16_t db, uint16_t identity, int unit) {
    return linkReportList(msg::kDataBlockMissing | kReportErrorFlag, identity, static_cast<uint16_t>(unit),
                          blockNameOf(db).c_str());
}

// The operand code of an operand of the controller's own modules.
uint16_t localOperandCode(uint16_t code, uint16_t o, int16_t cls, uint16_t flag, uint16_t identity, int unit,
                          bool& stopped, uint16_t& result) {
    const LinkAreaTables& t = areas();
    const unsigned area = code & 0xF0;
    const unsigned form = code & 0xFC;
    const int byte = o >> 3;
    switch (area) {
    case 0x10: if (!tableHas(t.xw, kXwPoints, o, 3)) return 22; break;
    case 0x20: if (!tableHas(t.inputs, kAreaTableBytes, byte)) return 23; break;
    case 0x30: if (!tableHas(t.outputs, kAreaTableBytes, byte)) return 24; break;
    case 0x60: if (!tableHas(t.periphery, kAreaTableBytes, byte)) return 25; break;
    case 0xF0: {
        // A data block operand: the DB is linked like an opened one.
        const auto db = static_cast<uint16_t>(o <= 255 ? kTypeDB | o : kTypeDB | 0x0700);
        // A DB that is exempt from linking or already in the link list is settled before the
        // project is searched, so neither leads to the error below.
        if (isNotLinkedDb(db) != 0 || isInLinkList(db, run().linkList) != 0) return 0;
        if (isInBlockList(db, run().blockList) == 0) {
            // The error line has been written here, so the caller must return its result and not
            // report the operand a second time.
            stopped = true;
            result = reportMissingDataBlock(db, identity, unit);
            return 0;
        }
        appendToLinkList(db, flag, run().linkList);
        return 0;
    }
    default: break;
    }
    const bool writes = cls >= 0 && cls < kOperandRuleClassCount &&
                        (operandLimitTable[static_cast<size_t>(cls)] & 0x80) != 0;
    const uint8_t pulseSlot = t.inputs[kTestPulseSlotByte];
    // Writing to the test-pulse outputs is refused, also where a byte or word merely overlaps
    // them.
    if (writes && area == 0x30 && pulseSlot < kConfigSlots18) {
        const int low = 16 * pulseSlot;
        // With a highest pulse up to 7 only the lower half of the slot is reserved. For slot 3
        // that is 48 to 55: a byte at 40 ends at 47 and passes, a word at 40 reaches 55 and gives
        // 26.
        const int high = low + (t.inputs[kTestPulseCountByte] > 7 ? 15 : 7);
        const int last = o + pointsOfSize(code) - 1;
        if (o <= high && last >= low) return 26;
    }
    switch (form) {
    case 0x10: case 0x14: case 0x60: return 31;
    case 0x18: if (o > 71) return 32; break;
    // The area test above covered the first byte; a word also needs the one behind it.
    case 0x28: if (!tableHas(t.inputs, kAreaTableBytes, byte + 1)) return 35; break;
    case 0x38: if (!tableHas(t.outputs, kAreaTableBytes, byte + 1)) return 38; break;
    case 0x64: case 0x68:
        if (!tableHas(t.periphery, kAreaTableBytes, byte)) return 39;
        // A word starting at 272 ends at 287, the last point of the 18 slots.
        if (form == 0x68 && (!tableHas(t.periphery, kAreaTableBytes, byte + 1) || o > 272)) return 40;
        break;
    default: break;
    }
    if (flag == 1 && cls == 86 && area == 0x60 && (typeRecord().cursor.flags & kCheckInterruptPeriphery) != 0) {
        auto lacks = [&](int b) {
            // A byte fails when its inputs are pulsed but it has no interrupt inputs. A byte
            // without pulsed inputs passes either way.
            return !tableHas(t.periphery, kAreaTableBytes, b, 2) && tableHas(t.inputs, kAreaTableBytes, b, 4);
        };
        if (lacks(byte) || ((code & 0x0C) == 0x08 && lacks(byte + 1))) return 41;
    }
    return 0;
}

// The report line of a statement operand that failed the check with the
// code: the mnemonic's operand area and the operand, as the report shows
// them.  Apart from the check, which runs for every statement.
[[gnu::noinline]] uint16_t reportStatementOperand(int unit, int16_t cls, uint16_t code) {
    const BlockContext& context = *run().context;
    const Statement st = context.image[unit];
    const uint16_t identity = context.image[1].operand;
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    // A parameter line names its area as a declaration does.
    const bool parameterLine = cls == iclass::kParameterLine1 || cls == iclass::kParameterLine2;
    decodeInstruction(st, mnemonic, area, indirect, parameterLine ? 1 : 0);
    int16_t kind = operandKindFromText(area, parameterLine ? context.statementKinds[unit][1] : classifyMnemonic(mnemonic));
    // Indirect addressing overrides the kind derived from the operand area.
    if (indirect != 0) kind = 37;
    std::string operand;
    formatOperand(&operand, st, kind, 9, &context);
    std::string text = area;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += operand;
    // Of all the codes only 21 has its own message; the others share one, and the code itself does
    // not appear in the line.
    const uint16_t message = code == kCodeNotAllowed ? msg::kOperandNotAllowed : msg::kOperandNotConfigured;
    return linkReportList(static_cast<uint16_t>(message | kReportErrorFlag), identity, static_cast<uint16_t>(unit),
                          text.c_str());
}

}  // namespace

uint16_t checkStatementOperand(int unit, int16_t cls, uint16_t flag) {
    const BlockContext& context = *run().context;
    const Statement st = context.image[unit];
    uint16_t parameterType = 0;
    if ((st.code & 0xF0) == 0 && (st.operand & 0xFF) != 0) {
        // A nonzero low byte with area 0 is a parameter number, and each declaration takes two
        // units behind the header. With a header of 9 units, parameter 3 is declared at unit 13,
        // whose code word is passed on as its type.
        const int entry = g_headerUnits + 2 * ((st.operand & 0xFF) - 1);
        if (entry >= 0 && entry < kImageUnits) parameterType = context.image[entry].code;
    }
    const uint16_t r = validateOperand(cls, st.code, st.operand, parameterType);
    const uint16_t options = g_controllerParams.optionBits;
    uint16_t code = 0;
    // Results above 4 are refused outright. The two markers and the extended range are refused
    // only when the controller options exclude the feature they depend on.
    if (r > 4 || (r == opcheck::kMarker115 && (options & kParamsNoShutdownDb) != 0) ||
        (r == opcheck::kMarker116 && (options & kParamsNoBusConfig) != 0) ||
        (r == opcheck::kExtendedRange && (options & kParamsNoBusConfig) != 0))
        code = kCodeNotAllowed;
    // Header word 3: the block's type and number, as its identity.
    const uint16_t identity = context.image[1].operand;
    if (code == 0) {
        // Extended-range operands are looked up in the bus summary, all others in the area tables,
        // so buildAreaTables and the test-pulse check must have run before statements are checked.
        if (r == opcheck::kExtendedRange) {
            code = busOperandCode(st.code, st.operand, cls, identity, unit);
        } else {
            bool stopped = false;
            uint16_t result = 1;
            code = localOperandCode(st.code, st.operand, cls, flag, identity, unit, stopped, result);
            if (stopped) return result;
        }
    }
    if (code == 0) return 1;
    return reportStatementOperand(unit, cls, code);
}
