// The bus-load estimate of the management device: how long a bus cycle and
// an event take at the configured transmission rate, the bus load for the
// configured number of events, the theoretical cycle and event timeouts,
// and the warnings about the configured timeouts (bits of the model's
// alteredFlags word).  Beside it the texts of the timing fields of the
// management device's form and the cross-checks of the configuration test.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/busload.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/model.h"
#include "ctrlcfg/ctrlcfg.h"

// The estimate is computed in 32-bit floats in the order written below; no
// multiply-add may be fused, so the results are the same on every machine.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace {

// kBit/s of the rate codes 0..4, and the part of the cycle timeout each
// rate takes.
constexpr std::array<float, 5> kRateFactor = {20.0f, 50.0f, 125.0f, 250.0f, 500.0f};
constexpr std::array<int, 5> kRateCorrection = {25, 20, 15, 10, 10};
// Also the highest index of both tables. rateCode() and estimateBusLoad() clamp to it, so a record
// word of 7 is computed as 500 kBit/s instead of reading behind the arrays.
constexpr uint16_t kHighestRate = 4;

// Time constants of the telegrams (ms at 1 kBit/s).
constexpr float kTelegramTime = 95.7f;
constexpr float kLdTime = 113.3f;
constexpr float kDeviceTime = 86.9f;
constexpr float kEventTime = 122.1f;
constexpr float kOne = 1.0f;
constexpr float kHundred = 100.0f;

// Basis in ms for a load of 100 percent, taken when the basis word of the model is 0. With it, 45
// ms of bus time are a load of 50.
constexpr uint16_t kDefaultBasis = 90;
// Results of the estimate that compute nothing.
constexpr uint16_t kNoManagementDevice = 0x4000;
// Lies outside the mask 0x50FE of the normal result of bus_last(), so it cannot be mistaken for a
// combination of warnings.
constexpr uint16_t kNoGroupMembers = 0x2000;
constexpr uint16_t kTimeoutLimit = 300;
constexpr uint16_t kSlowTimeoutLimit = 500;

// The model words of the estimate.
constexpr ModelWord kBasisWord = ModelWord::BusParameter5;  // word 11
constexpr uint16_t kEventsWord = 12;
// Stored in the order of the counts array in bus_last(): LDs, singles, doubles, groups,
// connections. Changing that order makes counts saved earlier look like a changed bus.
constexpr uint16_t kSavedCountsWord = 13;  // words 13-17

uint16_t rateCode(std::span<const uint8_t> record) {
    return std::min<uint16_t>(spanWord(record, 2 * kMdRateWord), kHighestRate);
}

// Lower bound for the configured cycle timeout. Without basic data the sum counts as 0 and the
// bound is 10.
uint16_t scanTime() {
    return static_cast<uint16_t>((g_basicDataValues != nullptr ? g_basicDataValues[0] + g_basicDataValues[1] : 0) + 10);
}

// Low byte first, written bytewise, so the table needs no alignment and does not depend on the
// byte order of the machine.
void setUsage(uint8_t* work, uint16_t index, uint16_t value) {
    work[2 * index] = static_cast<uint8_t>(value);
    work[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}
uint16_t usage(const uint8_t* work, uint16_t index) {
    return static_cast<uint16_t>(work[2 * index] | work[2 * index + 1] << 8);
}

// Room for one list of the usage count behind the table.
constexpr size_t kUsageListBytes = 2 * (2 + 2 * kLdListEntries);

// Looks at the low byte alone, so flags in the high byte do not disturb the test. A low byte
// outside the group table means that the side belongs to no group.
bool isGroupNumber(uint16_t groupWord) { return (groupWord & 0xFF) < kGroupTableEntries; }

}  // namespace

// Fills one word per bus address: bits 12-14 the device class bits, bits 8-11 the number of
// groups, the low byte the connections. The caller must provide 2 * kBusUsageWords bytes for the
// table and four lists of kUsageListBytes behind it. The result is 2, with the table all zero,
// when the management device has no valid bus address, otherwise 0.
uint16_t countBusUsage(uint8_t* work, BusConfigModel& model) {
    std::fill_n(work, 2 * kBusUsageWords, uint8_t{0});
    if (!isBusAddress(model.header(ModelWord::ManagementDevice) & 0xFF)) return 2;

    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
        const uint16_t kindWord = deviceWord(static_cast<uint16_t>(kRecordKindWord << 8 | address), model);
        const uint16_t sub = deviceClass(kindWord) & 0x70;
        if (kindWord == 0 || sub == 0) continue;
        const uint16_t first = groupOfDevice(address | kFirstSide, model);
        uint16_t groups = isGroupNumber(first) ? 1 : 0;
        if (sub == 0x20) {
            const uint16_t second = groupOfDevice(address | kSecondSide, model);
            // The second side counts only when it brings a group of its own: sides in groups 3 and
            // 5 give 2, both sides in group 5 give 1.
            if (isGroupNumber(second) && (!isGroupNumber(first) || (second & 0xFF) != (first & 0xFF))) ++groups;
        }
        // A two-sided device in two groups gives (0x20 | 2) << 8 = 0x2200. This assignment
        // overwrites the word, so it must be finished for all addresses before the connections are
        // added below.
        setUsage(work, address - kFirstBusAddress, static_cast<uint16_t>((sub | groups) << 8));
    }

    // The four lists lie one behind the other after the table. The last three are rebuilt inside
    // the loops, so their contents hold only for the current LD or group.
    uint8_t* space = work + 2 * kBusUsageWords;
    BusList lds({space, kUsageListBytes});
    BusList groupWords({space + kUsageListBytes, kUsageListBytes});
    BusList slaves({space + 2 * kUsageListBytes, kUsageListBytes});
    BusList members({space + 3 * kUsageListBytes, kUsageListBytes});
    buildBusList(0x500, 0, model, lds);
    for (uint16_t l = 0; l < lds.entries(); ++l) {
        const uint16_t ld = lds.entry(l) & kAddressBits;
        buildBusList(0x430, ld, model, groupWords);
        for (uint16_t g = 0; g < groupWords.entries(); ++g) {
            const uint16_t word = groupWords.entry(g);
            const uint16_t group = word & 0x3F;
            buildBusList(0x300, group, model, slaves);
            buildBusList(0x700, group, model, members);
            // An LD that accesses the group as a slave adds no connections; its members then get a
            // count of 0.
            const bool ldIsSlave = (word & kSlaveAccess) != 0;
            for (uint16_t m = 0; m < members.entries(); ++m) {
                const uint16_t member = members.entry(m) & kAddressBits;
                // The LD is no partner of itself.
                if (member == ld) continue;
                uint16_t count = 0;
                // A member is connected to each slave of the group except itself. With slaves 10
                // and 11, member 10 gets 1 and member 12 gets 2. This is repeated for each LD that
                // is not a slave there, so two such LDs double the counts.
                if (!ldIsSlave)
                    for (uint16_t s = 0; s < slaves.entries(); ++s)
                        if ((slaves.entry(s) & kAddressBits) != member) ++count;
                // Members outside the bus address range are collected in the last word, which
                // bus_last() leaves out of its sums.
                const uint16_t index = isBusAddress(member) ? member - kFirstBusAddress : kBusUsageWords - 1;
                setUsage(work, index, static_cast<uint16_t>(usage(work, index) + count));
            }
        }
    }
    return 0;
}

// The base time is one share per LD, one telegram and one share per device channel, doubles
// counting twice. At rate code 2 with 1 LD, 2 singles and 1 double this is 0.9064 + 0.7656 + 4 *
// 0.6952 = 4.4528 ms.
BusLoadEstimate estimateBusLoad(const BusCounts& counts, uint16_t rate, uint16_t events, uint16_t basis) {
    BusLoadEstimate e;
    // Length of one time unit at this rate, 0.008 at 125 kBit/s. Dividing each constant by the
    // rate instead could round differently and change the results.
    const float r = kOne / kRateFactor[std::min(rate, kHighestRate)];
    e.baseTime = static_cast<float>(counts.lds) * (kLdTime * r) + kTelegramTime * r +
                 static_cast<float>(counts.singles + 2 * counts.doubles) * (kDeviceTime * r);
    // Mean number of connections per group. Without groups it is 0, which also avoids the division
    // by zero.
    const float share = counts.groups != 0 ? static_cast<float>(counts.connections) / static_cast<float>(counts.groups) : 0.0f;
    // With 6 connections in 3 groups at 125 kBit/s: 1.9536 + 0.7656 * 2 = 3.4848 ms per event.
    e.timePerEvent = 2.0f * (kEventTime * r) + (kTelegramTime * r) * share;
    e.eventTime = static_cast<float>(events) * e.timePerEvent;
    // Percent of the basis. Continuing the example, 10 events take 34.848 ms, and (4.4528 +
    // 34.848) * 100 / 90 gives about 43.67. A basis of 0 is replaced here too, so direct callers
    // cannot divide by zero.
    e.load = (e.baseTime + e.eventTime) * kHundred / static_cast<float>(basis != 0 ? basis : kDefaultBasis);
    return e;
}

// Signed on purpose of the comparison in bus_last(): a timeout of 20 at rate code 0 gives 20 - 25
// = -5, which must show up as below 1 and not wrap round.
int cycleTimeAvailable(std::span<const uint8_t> record) {
    return spanWord(record, 2 * kMdCycleTimeoutWord) - kRateCorrection[rateCode(record)];
}

// Computes the theoretical timeouts into the text buffer, the cycle timeout at byte 0 and the
// event timeout at byte 2 of the result area, where bus_txt() picks them up. The work area must
// satisfy countBusUsage(). The return value is one of the two special codes or the warning bits.
uint16_t bus_last(uint8_t* work, DeviceCursor& cursor, BusConfigModel& model) {
    const auto results = cursor.textBuffer.size() >= kBusLoadResultOffset + kBusLoadResultBytes
                             ? cursor.textBuffer.subspan(kBusLoadResultOffset, kBusLoadResultBytes)
                             : std::span<uint8_t>{};
    // Cleared before the first early return, so that no times of an earlier run remain.
    setSpanWord(results, 0, 0);
    setSpanWord(results, 2, 0);
    if (countBusUsage(work, model) != 0) return kNoManagementDevice;

    // The counts of the configured bus.
    const uint16_t lds = countDevicesWithRole(2, model);
    uint16_t singles = 0;
    uint16_t doubles = 0;
    uint16_t groups = 0;
    uint16_t connections = 0;
    // Stops before the last word, the collector for members outside the address range.
    for (uint16_t i = 0; i < kBusUsageWords - 1; ++i) {
        const uint16_t word = usage(work, i);
        // A word of 0x2205 counts as one double with 2 groups and 5 connections.
        const uint16_t channels = (word >> 12) & 7;
        if (channels == 1) ++singles;
        else if (channels == 2) ++doubles;
        groups = static_cast<uint16_t>(groups + ((word >> 8) & 15));
        connections = static_cast<uint16_t>(connections + (word & 0xFF));
    }

    const auto record = cursorMdRecord(0, cursor);
    if (record.empty()) {
        reportInconsistency("bus_last (amdld)");
        return 0;
    }
    // Up to here this function has written neither the flags nor the saved counts, so the early
    // returns leave both as they were.
    if (groups == 0) return kNoGroupMembers;

    // The flags: the counts saved when the number of events was entered are
    // compared with the bus as it is now.  Counts saved just now by a new
    // entry are the bus as it is, so that entry is not reported as changed.
    uint16_t flags = model.header(ModelWord::AlteredFlags);
    const std::array<uint16_t, 5> counts = {lds, singles, doubles, groups, connections};
    bool changed = false;
    // The entry mark is used up by one run. That run saves the counts, and later runs compare
    // against them while the valid bit is set.
    if (flags & kBusEventsEntered) {
        flags = static_cast<uint16_t>((flags | kBusCountsValid) & ~kBusEventsEntered);
        for (uint16_t i = 0; i < counts.size(); ++i) model.setWord(2u * (kSavedCountsWord + i), counts[i]);
    } else if (flags & kBusCountsValid) {
        for (uint16_t i = 0; i < counts.size(); ++i)
            if (model.word(2u * (kSavedCountsWord + i)) != counts[i]) changed = true;
    }
    // Keeps bit 0 and bits 8-11. The bits returned through 0x50FE are all cleared here and set
    // anew below, so a warning disappears once its cause is gone.
    flags &= 0x0F01;
    const uint16_t events = model.word(2u * kEventsWord);
    if (events == 0) flags |= kBusNoEvents;
    if (changed) flags |= kBusConfigChanged;

    // The estimate.
    const uint16_t rate = rateCode(record);
    const uint16_t basis = model.header(kBasisWord) != 0 ? model.header(kBasisWord) : kDefaultBasis;
    const BusLoadEstimate estimate = estimateBusLoad({lds, singles, doubles, groups, connections}, rate, events, basis);
    const float eventTime = estimate.eventTime;
    const float load = estimate.load;

    const uint16_t router = spanWord(record, 2 * kMdRouterWord);
    // The fraction is cut off before the margin is added: 34.848 gives 34 + 10 = 44.
    const auto eventTimeout = static_cast<uint16_t>(static_cast<int>(eventTime) + 10);
    // The rate terms add up to 25, 20, 15, 10 and 10 for codes 0 to 4, the same values as
    // kRateCorrection, so cycleTimeAvailable() takes off exactly what is added here. Change both
    // together. A load of 43.67 at code 2 with a router word of 0 gives 43 + 10 + 5 = 58.
    const auto cycleTimeout = static_cast<uint16_t>(static_cast<int>(load) + (kHighestRate - rate) * 5 + 5 + router +
                                                    (rate == kHighestRate ? 5 : 0));
    setSpanWord(results, 0, cycleTimeout);
    setSpanWord(results, 2, eventTimeout);

    // The configured timeouts.
    const int available = cycleTimeAvailable(record);
    // At most one of these three is set, the most serious first. A cycle timeout of 30 at code 2
    // leaves 15: a router word of 15 leaves no time, while 8 leaves 7 but exceeds half, since 15
    // >> 1 is 7.
    if (available < 1) flags |= kBusCycleTooSmall;
    else if (available - router < 1) flags |= kBusRouterNoTimeLeft;
    else if ((available >> 1) < router) flags |= kBusRouterAboveHalf;
    const uint16_t cycle = spanWord(record, 2 * kMdCycleTimeoutWord);
    // The limits themselves already count as too large: 299 passes, 300 is reported.
    if (spanWord(record, 2 * kMdEventTimeoutWord) >= kTimeoutLimit) flags |= kBusEventTooLarge;
    if (cycle >= kTimeoutLimit) flags |= kBusCycleTooLarge;
    if (cycle < scanTime()) flags |= kBusBelowScanTime;
    if (spanWord(record, 2 * kMdDomainTimeoutWord) >= kSlowTimeoutLimit) flags |= kBusDomainTooLarge;
    if (spanWord(record, 2 * kMdByteTimeoutWord) >= kSlowTimeoutLimit) flags |= kBusByteTooLarge;

    // The model keeps the whole word, including the kept bits that the return value masks out.
    model.setHeader(ModelWord::AlteredFlags, flags);
    return flags & 0x50FE;
}

// ---------------------------------------------------------------------------
// The bus texts
// ---------------------------------------------------------------------------

namespace {

// Three digits, the leading zeros blanked.
std::string blankedNumber(uint16_t value) {
    char digits[8];
    // The modulo holds the width at three characters so the columns stay aligned: 7 becomes two
    // blanks and a 7, 1234 becomes 234.
    std::snprintf(digits, sizeof digits, "%3u", static_cast<unsigned>(value % 1000));
    return digits;
}

// Both forms are five characters wide. Parentheses mark a value that was not entered by hand, as
// in (120).
std::string enteredValue(uint16_t value, bool byHand) {
    return byHand ? " " + blankedNumber(value) + " " : "(" + blankedNumber(value) + ")";
}

// Dashes stand for a value that cannot be calculated because no events are entered, stars for one
// at or above the timeout limit. Unlike entered values, these keep their leading zeros: 45 becomes
// 045.
std::string calculatedValue(uint16_t value, bool available) {
    if (!available) return " ---";
    if (value >= kTimeoutLimit) return "***";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(value));
    return digits;
}

}  // namespace

// Writes the text of one field to the start of the text buffer, zero-terminated, and sets its
// length. Fields 118 and 119 show what bus_last() left in the result area of the same buffer, so
// that must have run before. An unknown field number gives an empty text.
void bus_txt(uint16_t field, DeviceCursor& cursor) {
    if (cursor.textBuffer.size() < kBusTextBytes) return;
    std::fill_n(cursor.textBuffer.begin(), kBusTextBytes, uint8_t{' '});
    // Without a session or model the three words read as 0, and the texts are those of a bus with
    // no events and no basis entered.
    const BusConfigModel* model = cursor.session != nullptr ? cursor.session->model : nullptr;
    const uint16_t flags = model != nullptr ? model->header(ModelWord::AlteredFlags) : 0;
    const uint16_t events = model != nullptr ? model->word(2u * kEventsWord) : 0;
    const uint16_t basis = model != nullptr ? model->header(kBasisWord) : 0;
    const auto results = cursor.textBuffer.subspan(kBusLoadResultOffset, kBusLoadResultBytes);

    std::span<const uint8_t> record;
    if (field == 118 || field == 119) {
        record = cursorMdRecord(0, cursor);
        if (record.empty()) reportInconsistency("bus_txt (amdld)");
    }
    std::string text;
    switch (field) {
        case 118:
            // The configured value comes first, then the calculated one. The event timeout is the
            // second result word, at byte 2; the cycle timeout of field 119 is the first.
            text = enteredValue(spanWord(record, 2 * kMdEventTimeoutWord), flags & kBusEventTimeoutEntered) + " " +
                   "      " + calculatedValue(spanWord(results, 2), events != 0) + " ";
            break;
        case 119:
            text = enteredValue(spanWord(record, 2 * kMdCycleTimeoutWord), flags & kBusCycleTimeoutEntered) + " " +
                   "      " + calculatedValue(spanWord(results, 0), events != 0) + " ";
            break;
        case 120: text = std::string(tabtxt(basis == 0 ? 20 : 21)) + " "; break;
        case 121: text = (events == 0 ? std::string(" ---") : " " + blankedNumber(events) + " ") + " "; break;
        default: break;
    }
    // The texts built above end in a blank that is taken off here. The test is needed because
    // pop_back() on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    // One byte stays reserved for the terminating zero; longer texts are cut.
    const size_t length = std::min(text.size(), size_t{kBusTextBytes - 1});
    std::memcpy(cursor.textBuffer.data(), text.data(), length);
    cursor.textBuffer[length] = 0;
    cursor.textLength = static_cast<uint16_t>(length);
}

// ---------------------------------------------------------------------------
// The cross-checks of the configuration test
// ---------------------------------------------------------------------------

uint16_t sameDeviceInstance(uint16_t deviceClass, uint16_t a, uint16_t b) {
    // The result 0 means the same instance. The other codes give the reason for a difference: 1 no
    // device class, 2 another address, 3 another side.
    if (deviceClass == 0) return 1;
    if ((a & kAddressBits) != (b & kAddressBits)) return 2;
    // Only classes from 32 up are told apart by side; below that the address decides alone.
    if (deviceClass >= 32) {
        const auto instance = [](uint16_t word) {
            const uint16_t bits = word & kSideBits;
            // A word without side bits stands for the first side, so a bare address matches the
            // same address marked as first side.
            return bits == 0 ? kFirstSide : bits;
        };
        if (instance(a) != instance(b)) return 3;
    }
    return 0;
}

namespace {

// A stage of the cross-checks appends at most kCrossCheckStageWords words
// behind what the stages before it wrote.
class StageWriter {
public:
    // The limit is fixed from the fill level at construction. A writer must therefore be created
    // after the previous stage has finished, as the separate blocks in configCrossCheck() ensure.
    StageWriter(std::span<uint16_t> list, uint16_t& used)
        : list_(list), used_(used), limit_(static_cast<uint16_t>(used + kCrossCheckStageWords)) {}
    bool add(uint16_t word) {
        // Checks the share of the stage and the end of the caller's list. Words beyond either are
        // dropped, but the summary bits are still set, so the kind of finding is reported even
        // when its details no longer fit.
        if (used_ >= limit_ || used_ >= list_.size()) return false;
        list_[used_++] = word;
        return true;
    }

private:
    std::span<uint16_t> list_;
    uint16_t& used_;
    uint16_t limit_;
};

// The groups of a device's own sides (below 32, without the slave flag).
std::vector<uint16_t> ownGroups(uint16_t address, BusConfigModel& model) {
    std::vector<uint16_t> groups;
    // Class 0x20 has two sides; for other classes just the first is asked.
    const uint16_t sides = (deviceClassAt(address, model) & 0x70) == 0x20 ? 2 : 1;
    for (uint16_t k = 0; k < sides; ++k) {
        const uint16_t word = groupOfDevice(static_cast<uint16_t>(address | (kFirstSide << k)), model);
        if ((word & kSlaveAccess) || !isGroupNumber(word)) continue;
        const uint16_t group = word & 0xFF;
        // Both sides may lie in the same group, which is then listed once.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    return groups;
}

}  // namespace

// Each finding starts with a word 0x3xxx naming a device, followed by words 0x7xxx with the groups
// or the partner device. Without a model the result is 0.
uint16_t configCrossCheck(std::span<uint16_t> list, BusSession& session) {
    if (session.model == nullptr) return 0;
    BusConfigModel& model = *session.model;
    uint16_t used = 0;
    uint16_t summary = 0;
    constexpr size_t kListBytes = 2 * (2 + 2 * kLdListEntries);
    // The lists work in this memory, so it must keep its size and outlive them.
    std::vector<uint8_t> room(4 * kListBytes, 0);
    BusList lds({room.data(), kListBytes});
    BusList groupWords({room.data() + kListBytes, kListBytes});
    BusList masters({room.data() + 2 * kListBytes, kListBytes});

    // 1. Logic devices that process their own I/O device, and cross
    // connections between two LDs and the groups of their own devices.
    {
        StageWriter out(list, used);
        buildBusList(0x500, 0, model, lds);
        for (uint16_t l = 0; l < lds.entries(); ++l) {
            const uint16_t ld = lds.entry(l) & kAddressBits;
            buildBusList(0x430, ld, model, groupWords);
            // Groups this LD accesses other than as a slave. They are compared with the groups its
            // own sides belong to.
            std::vector<uint16_t> mastered;
            for (uint16_t g = 0; g < groupWords.entries(); ++g)
                if (!(groupWords.entry(g) & kSlaveAccess)) mastered.push_back(groupWords.entry(g) & 0x3F);
            const std::vector<uint16_t> own = ownGroups(ld, model);
            bool named = false;
            for (uint16_t group : mastered) {
                if (std::find(own.begin(), own.end(), group) == own.end()) continue;
                // The device word is written once, before the first group. LD 3 that is master of
                // its own group 5 gives 0x3503, 0x7005.
                if (!named) out.add(static_cast<uint16_t>(0x3500 | ld));
                named = true;
                out.add(static_cast<uint16_t>(0x7000 | group));
                summary |= 0x04;
            }
            for (uint16_t g : own) {
                buildBusList(0xB10, g, model, masters);
                for (uint16_t m = 0; m < masters.entries(); ++m) {
                    const uint16_t master = masters.entry(m) & kAddressBits;
                    // Leaves out the LD itself and reports each pair from the lower address only,
                    // so LDs 10 and 12 do not appear a second time when the loop reaches 12.
                    if (master <= ld) continue;
                    for (uint16_t other : ownGroups(master, model)) {
                        // The connection is crossed only if this LD in turn masters a group of the
                        // other one. LD 10 in group 1 and LD 12 in group 2, each master of the
                        // other's group, give 0x340A, 0x7001, 0x700C, 0x7002.
                        if (std::find(mastered.begin(), mastered.end(), other) == mastered.end()) continue;
                        for (uint16_t word : {static_cast<uint16_t>(0x3400 | ld), static_cast<uint16_t>(0x7000 | g),
                                              static_cast<uint16_t>(0x7000 | master),
                                              static_cast<uint16_t>(0x7000 | other)})
                            out.add(word);
                        summary |= 0x08;
                    }
                }
            }
        }
    }

    // 2. Devices allocated to several I/O groups.
    {
        StageWriter out(list, used);
        std::vector<std::pair<uint16_t, uint16_t>> memberships;  // (group, member word)
        for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
            const uint16_t record = groupRecordAt(group, model);
            if (record == 0) continue;
            // The member count is at byte 2 of the group record and the member words follow from
            // byte 4, so member 3 is at byte 10. The top four bits of a member word are masked
            // off.
            const uint16_t count = model.word(record + 2u);
            for (uint16_t i = 0; i < count; ++i)
                memberships.emplace_back(group, model.word(record + 4u + 2u * i) & 0x0FFF);
        }
        for (size_t i = 0; i < memberships.size(); ++i) {
            const auto [group, member] = memberships[i];
            const uint16_t cls = deviceClassAt(member, model);
            bool named = false;
            // Compares with later memberships only. A device in groups 1, 2 and 5 gives its device
            // word with 0x7002 and 0x7005, then its device word again with 0x7005.
            for (size_t j = i + 1; j < memberships.size(); ++j) {
                if (sameDeviceInstance(cls, member, memberships[j].second) != 0) continue;
                if (!named) out.add(static_cast<uint16_t>(0x3000 | member));
                named = true;
                out.add(static_cast<uint16_t>(0x7000 | memberships[j].first));
                summary |= 0x10;
            }
        }
    }

    // 3. Devices whose own check finds a fault.
    if (session.cursor != nullptr) {
        // This stage needs a cursor; without one it is skipped and summary bits 0x01 and 0x02 stay
        // clear.
        StageWriter out(list, used);
        DeviceCursor& cursor = *session.cursor;
        for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
            if (deviceTableEntry(address, model) == 0) continue;
            // The check works on the device the cursor stands on, so selection must come first.
            // The previous selection is not restored afterwards.
            selectDevice(cursor.pendingToken, address, cursor, model);
            if (cursor.deviceClassCode == 0) continue;
            // Results 0 and 1 are not treated as a fault.
            if (udevice_xxxx(0x205, cursor) <= 1) continue;
            const bool management = deviceRoleBits(0x4000, address, model) != 0;
            // Bit 0x80 marks the management device: address 5 gives 0x3685 for it and 0x3605 for
            // another device.
            out.add(static_cast<uint16_t>(0x3600 | address | (management ? 0x80 : 0)));
            summary |= management ? 0x01 : 0x02;
        }
    }
    // The five summary bits go to bits 11-15, the number of words used to the bits below. Summary
    // 0x0C with 7 words gives 0x6007; the count must stay below 2048 to keep the two apart.
    return static_cast<uint16_t>(summary << 11 | used);
}
