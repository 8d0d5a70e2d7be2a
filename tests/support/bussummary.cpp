/*
 * Builds the bytes of a saved bus configuration from a list of entries and plants a reader that
 * serves them to the program. busSection lays out the offset table and the entries, and the other
 * answers are derived from it, so that the modes agree on one section. A SavedBusConfig keeps the
 * data, points g_data at it and installs serve, which answers from there until the scope ends.
 */
#include "bussummary.h"

#include <algorithm>
#include <utility>

namespace testing_support {

namespace {

void appendWord(std::string& bytes, uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

uint16_t wordOf(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

const BusSummaryData* g_data = nullptr;

// Needs g_data set and builds its answer afresh on each call. Modes other than 0x11 go out as the
// four head words followed by the mode words.
int16_t serve(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord&) {
    std::string bytes;
    if (mode == kBusSummaryData) {
        bytes = busSummaryBytes(*g_data);
    } else {
        KnfSummary summary = mode == kBusSummaryUntested ? untestedSummary(*g_data) : KnfSummary{};
        summary.error = 0;
        summary.formatMark = 0x302;
        summary.busParameter3 = g_data->testBits;
        summary.sectionBytes = static_cast<uint16_t>(busSection(*g_data).size());
        if (mode == kBusSummarySizes) summary.modeWords[kTableBytesWord] = g_data->interrupts ? 128 : 0;
        for (uint16_t w : {summary.error, summary.formatMark, summary.busParameter3, summary.sectionBytes})
            appendWord(bytes, w);
        for (uint16_t w : summary.modeWords) appendWord(bytes, w);
    }
    // The whole buffer is cleared first, so a short answer is followed by zeros; one longer than
    // the capacity is cut there and still returns 0.
    std::fill(buffer, buffer + capacity, uint8_t{0});
    std::copy_n(bytes.begin(), std::min(capacity, bytes.size()), buffer);
    return 0;
}

}  // namespace

BusEntry plainBusEntry(uint8_t address, uint16_t inputs, uint16_t outputs, uint16_t untested) {
    BusEntry e;
    e.address = address;
    e.flags = 0x0F;
    e.words[0] = inputs;
    e.words[2] = outputs;
    // The mask is stored twice over: word 6 belongs to the plain layout, while untestedSummary
    // reads words 11 and 12 whatever the flags say.
    e.words[5] = untested;
    e.words[10] = untested;  // words 11 and 12: the untested outputs of A and B
    e.words[11] = untested;
    return e;
}

BusEntry interleavedBusEntry(uint8_t address, std::array<uint16_t, 2> inputs, std::array<uint16_t, 2> outputs,
                             std::array<uint16_t, 2> untested) {
    BusEntry e;
    e.address = address;
    e.flags = 0x20 | 0x0F;
    // An array index is one below its word number: channel B (c = 1) gets its inputs in word 2,
    // its outputs in word 6 and its untested outputs in word 12.
    for (int c = 0; c < 2; ++c) {
        e.words[static_cast<size_t>(0 + c)] = inputs[static_cast<size_t>(c)];
        e.words[static_cast<size_t>(4 + c)] = outputs[static_cast<size_t>(c)];
        e.words[static_cast<size_t>(10 + c)] = untested[static_cast<size_t>(c)];
    }
    return e;
}

BusSummaryData busData(std::vector<BusEntry> entries, std::vector<std::pair<uint8_t, uint16_t>> offsets) {
    BusSummaryData data;
    data.entries = std::move(entries);
    data.offsets = std::move(offsets);
    return data;
}

std::string busSection(const BusSummaryData& data) {
    std::vector<BusEntry> entries = data.entries;
    std::sort(entries.begin(), entries.end(), [](const BusEntry& a, const BusEntry& b) { return a.address < b.address; });
    std::array<uint16_t, 64> table{};
    std::string body;
    for (const BusEntry& e : entries) {
        // Offsets count from the start of the 128-byte table and an entry takes 26 bytes, so the
        // first lies at 128 and the second at 154. The address has to be 32..95 to index the
        // table.
        table[static_cast<size_t>(e.address - 32)] = static_cast<uint16_t>(128 + body.size());
        appendWord(body, e.flags);
        for (uint16_t w : e.words) appendWord(body, w);
    }
    // Runs after the computed offsets, so a given word replaces them, and an address without an
    // entry can have one too.
    for (const auto& [address, offset] : data.offsets) table[static_cast<size_t>(address - 32)] = offset;
    std::string section;
    for (uint16_t w : table) appendWord(section, w);
    return section + body;
}

std::string busSummaryBytes(const BusSummaryData& data) {
    const std::string section = busSection(data);
    std::string bytes;
    appendWord(bytes, 0);
    appendWord(bytes, 0x302);
    appendWord(bytes, data.testBits);
    appendWord(bytes, static_cast<uint16_t>(section.size()));
    appendWord(bytes, data.interrupts ? 128 : 0);
    bytes += section;
    if (data.interrupts)
        for (uint16_t w : *data.interrupts) appendWord(bytes, w);
    return bytes + std::string(2, '\0');
}

KnfSummary untestedSummary(const BusSummaryData& data) {
    KnfSummary summary;
    summary.error = 0;
    summary.formatMark = 0x302;
    summary.busParameter3 = data.testBits;
    const std::string section = busSection(data);
    summary.sectionBytes = static_cast<uint16_t>(section.size());
    for (int a = 0; a < 64; ++a) {
        const uint16_t offset = wordOf(section, 2 * static_cast<size_t>(a));
        // Offset 0, an address without an entry, is dropped here, as is an entry that does not fit
        // whole: offset 128 needs a section of at least 154 bytes.
        if (offset < 64 || offset + 26u > section.size()) continue;
        // Word k of an entry lies at byte 2k, hence 22 and 24 for words 11 and 12. Address 33 (a =
        // 1) fills mode words 2 and 3.
        summary.modeWords[2 * a] = wordOf(section, offset + 22);
        summary.modeWords[2 * a + 1] = wordOf(section, offset + 24);
    }
    return summary;
}

SavedBusConfig::SavedBusConfig(BusSummaryData data) : saved_(g_busSummaryStandIns) {
    static BusSummaryData held;
    held = std::move(data);
    g_data = &held;
    g_busSummaryStandIns.readSavedBusConfig = serve;
}

SavedBusConfig::~SavedBusConfig() {
    g_busSummaryStandIns = saved_;
    g_data = nullptr;
}

}  // namespace testing_support
