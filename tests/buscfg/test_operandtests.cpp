// The bus operand tests: the I/O points of a bus address and channel
// (isBusOperand) and the untested outputs an operand touches
// (isBusIoOperand), from summaries written apart from the program.
#include <gtest/gtest.h>

#include "buscfg/buscfg.h"
#include "bussummary.h"
#include "shell/records.h"

using namespace testing_support;

namespace {

uint16_t ask(const std::string& summary, uint16_t kind, uint8_t address, bool channelB = false) {
    const auto query = static_cast<uint16_t>(kind << 8 | (channelB ? 0x80 : 0) | address);
    return isBusOperand(query, reinterpret_cast<const uint8_t*>(summary.data()));
}

// Entry words 1-12 as masks m0..m5 of channel A (and B where the layout
// has them): every mask a different bit so that each kind shows which it
// combines.
constexpr uint16_t kM[6] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020};

}  // namespace

TEST(BusOperand, KindsOverTheThreeLayouts) {
    // The plain layout: words 1-6 for either channel.
    BusEntry plain{40, 0x0F, {kM[0], kM[1], kM[2], kM[3], kM[4], kM[5]}};
    // Interleaved: A in the odd words, B (shifted left by 8) in the even.
    BusEntry interleaved{41, 0x2F, {}};
    for (int i = 0; i < 6; ++i) {
        interleaved.words[static_cast<size_t>(2 * i)] = kM[i];
        interleaved.words[static_cast<size_t>(2 * i + 1)] = static_cast<uint16_t>(kM[i] << 8);
    }
    // The byte layout: six bytes from word 1, into the high byte when
    // channel A has points in its high byte (0x02).
    BusEntry bytes{42, 0x11, {0x0201, 0x0804, 0x2010}};
    BusEntry highBytes{43, 0x12, {0x0201, 0x0804, 0x2010}};
    const std::string summary = busSummaryBytes(busData({plain, interleaved, bytes, highBytes}));
    struct Case {
        uint16_t kind;
        uint16_t expected;  // from the masks m0..m5 = bits 0..5
    } cases[] = {
        {0x05, 0x03}, {0x06, 0x1C}, {0x07, 0x15}, {0x08, 0x07}, {0x09, 0x1C}, {0x0A, 0x02},
        {0x0B, 0x10}, {0x12, 0x20}, {0x14, 0x08}, {0x00, 0}, {0x04, 0}, {0x0C, 0},
        {0x10, 0},    {0x11, 0},    {0x13, 0},    {0x15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ask(summary, c.kind, 40), c.expected) << "plain, A";
        EXPECT_EQ(ask(summary, c.kind, 40, true), c.expected) << "plain, B";
        EXPECT_EQ(ask(summary, c.kind, 41), c.expected) << "interleaved, A";
        EXPECT_EQ(ask(summary, c.kind, 41, true), c.expected << 8) << "interleaved, B";
        EXPECT_EQ(ask(summary, c.kind, 42), c.expected) << "bytes";
        EXPECT_EQ(ask(summary, c.kind, 42, true), 0) << "bytes: channel B has no points";
        EXPECT_EQ(ask(summary, c.kind, 43), c.expected << 8) << "high bytes";
    }
}

TEST(BusOperand, NothingOutsideTheSummary) {
    const BusEntry entry = plainBusEntry(40, 0xFFFF, 0xFFFF);
    struct Case {
        const char* what;
        BusSummaryData data;
        uint8_t address;
    } cases[] = {
        {"address 31", busData({entry}), 31},
        {"address 96", busData({entry}), 96},
        {"an address without entry", busData({entry}), 41},
        {"table word 0", busData({entry}, {{40, 0}}), 40},
        {"table word below 64", busData({entry}, {{40, 63}}), 40},
        {"table word past the section", busData({entry}, {{40, 128 + 26}}), 40},
        {"entry running past the section", busData({entry}, {{40, 128 + 2}}), 40},
        {"channel without points", busData({BusEntry{40, 0x00, {0xFFFF, 0, 0xFFFF}}}), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string summary = busSummaryBytes(c.data);
        EXPECT_EQ(ask(summary, 0x05, c.address), 0);
        EXPECT_EQ(ask(summary, 0x06, c.address, true), 0);
    }
    // A summary whose section is shorter than the table: no table word is
    // read beyond it.
    std::string shortSection(10, '\0');
    shortSection[6] = 20;  // sectionBytes 20: the words of addresses 32-41
    EXPECT_EQ(ask(shortSection + std::string(20, '\x40'), 0x05, 42), 0);
}

TEST(BusIoOperand, UntestedOutputsByAreaAndSize) {
    // Device 40: channel B's untested outputs have bit 3 (point 19).
    const BusSummaryData data = busData({interleavedBusEntry(40, {}, {0xFFFF, 0xFFFF}, {0x0000, 0x0008})});
    SessionRecord session;
    KnfSummary summary = untestedSummary(data);
    session.busSummary = &summary;
    const uint16_t device = 40 << 5;
    struct Case {
        const char* what;
        uint16_t selector, code, operand;
        int16_t expected;
    } cases[] = {
        {"byte from bit 16", 2, 0x34, device | 16, 1},
        {"byte from bit 0", 2, 0x34, device | 0, 0},
        {"word from bit 8 reaches bit 19", 2, 0x38, device | 8, 1},
        {"bit 19", 2, 0x30, device | 19, 1},
        {"bit 18", 2, 0x30, device | 18, 0},
        {"inputs with mask 1", 1, 0x24, device | 16, 1},
        {"inputs without mask 1", 6, 0x24, device | 16, 0},
        {"periphery with mask 4", 4, 0x64, device | 16, 1},
        {"periphery without mask 4", 3, 0x64, device | 16, 0},
        {"outputs without mask 2", 5, 0x34, device | 16, 0},
        {"marker area", 7, 0x44, device | 16, 0},
        {"size code 12", 2, 0x3C, device | 16, 0},
        {"address 31", 2, 0x34, 31 << 5 | 16, 0},
        {"another device", 2, 0x34, 41 << 5 | 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isBusIoOperand(c.selector, c.code, c.operand, &session), c.expected);
    }
    // Channel A's bits 0-7 make the byte from bit 0 answer.
    summary.modeWords[2 * (40 - 32)] = 0x0080;
    EXPECT_EQ(isBusIoOperand(2, 0x34, device, &session), 1);
    // A summary that is not usable answers 0.
    summary.sectionBytes = 0;
    EXPECT_EQ(isBusIoOperand(2, 0x34, device | 16, &session), 0);
    summary = untestedSummary(data);
    summary.error = 1;
    EXPECT_EQ(isBusIoOperand(2, 0x34, device | 16, &session), 0);
    session.busSummary = nullptr;
    EXPECT_EQ(isBusIoOperand(2, 0x34, device | 16, &session), 0);
}

TEST(BusIoOperand, WithoutSessionTheRunsSummary) {
    const KnfSummary saved = g_busSummary;
    g_busSummary = untestedSummary(busData({plainBusEntry(33, 0, 0xFFFF, 0x0020)}));
    EXPECT_EQ(isBusIoOperand(2, 0x30, 33 << 5 | 5, nullptr), 1);
    EXPECT_EQ(isBusIoOperand(2, 0x30, 33 << 5 | 4, nullptr), 0);
    g_busSummary = saved;
}

TEST(SavedBusSummary, RecordTakesTheFieldsOfTheByteForm) {
    BusSummaryData data = busData({plainBusEntry(50, 1, 2, 0x0300)});
    data.interrupts = std::array<uint16_t, 64>{};
    data.testBits = 0x0800;
    SavedBusConfig saved(data);
    SessionRecord session;
    KnfSummary sizes;
    EXPECT_EQ(readSavedBusConfig(kBusSummarySizes, sizes, session), 0);
    EXPECT_EQ(sizes.error, 0);
    EXPECT_EQ(sizes.formatMark, 0x302);
    EXPECT_EQ(sizes.busParameter3, 0x0800);
    EXPECT_EQ(sizes.sectionBytes, 128 + 26);
    EXPECT_EQ(sizes.modeWords[kTableBytesWord], 128);
    KnfSummary untested;
    readSavedBusConfig(kBusSummaryUntested, untested, session);
    EXPECT_EQ(untested.modeWords[2 * (50 - 32)], 0x0300);
    EXPECT_EQ(untested.modeWords[2 * (50 - 32) + 1], 0x0300);
}
