// The allocation table in memory: the sections of operands, search,
// insertion in order, the entry helpers and the long-text records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "alloclistfile.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/files.h"
#include "screenfixture.h"
#include "shell/sharedstate.h"
#include "testsupport.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using testing_support::AllocationRow;

// Statements of the table's kinds (code word, operand word).
constexpr Statement kInputBit{0x1020, 1};          // U E 0.1
constexpr Statement kOutputBit{0x0830, 67};        // = A 2.3
constexpr Statement kMarkerWord{0x0448, 320};      // L MW 10.0
constexpr Statement kTimerStart{0x2C72, 0x0205};   // SE T 5.2
constexpr Statement kTimer{0x1070, 5};             // U T 5
constexpr Statement kJump{0xD400, 3};              // SPA =3
constexpr Statement kConstant{0x04E8, 100};        // L KF 100

class AllocationTable : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        savedKind_ = g_programKind;
        g_programKind = 2;
    }
    void TearDown() override {
        g_programKind = savedKind_;
        ScreenFixture::TearDown();
    }
    uint16_t insert(const Statement& s, const char* tag, uint16_t& position) {
        return insertAllocationEntry(s, tag, table.context, position, 0);
    }
    // The message a call showed (0 none), the line then cleared.
    static uint16_t takeMessage() {
        const uint16_t number = lastMessageNumber();
        clearMessageLines();
        return number;
    }

    testing_support::AllocationContext table;

private:
    uint16_t savedKind_ = 0;
};

TEST_F(AllocationTable, SectionsOfOperands) {
    const struct {
        Statement statement;
        uint16_t declarationMode;
        uint16_t programKind;
        uint16_t result;
        int16_t section, kind;
    } cases[] = {
        {{0x0418}, 0, 2, 1, 0, 27},   {{0x1020}, 0, 2, 1, 1, 7},    {{0x1024}, 0, 2, 1, 2, 8},
        {{0x0428}, 0, 2, 1, 3, 9},    {{0x0830}, 0, 2, 1, 4, 0},    {{0x0834}, 0, 2, 1, 5, 1},
        {{0x0838}, 0, 2, 1, 6, 2},    {{0x1040}, 0, 2, 1, 7, 17},   {{0x0444}, 0, 2, 1, 8, 18},
        {{0x0448}, 0, 2, 1, 9, 19},   {{0x0464}, 0, 2, 1, 13, 36},  {{0x0468}, 0, 2, 1, 14, 22},
        {{0x1070}, 0, 2, 1, 15, 24},  {{0x0478}, 0, 2, 1, 16, 26},  {{0x1080}, 0, 3, 1, 17, 28},
        {{0x0488}, 0, 3, 1, 18, 29},
        // Indirect operands stand under their marker word, whatever the area.
        {{0x0548}, 0, 2, 1, 9, 19},   {{0x0528}, 0, 2, 1, 9, 9},    {{0x0558}, 0, 2, 1, 9, 37},
        // No section: constants, data words, jumps, system instructions.
        {{0x04E8}, 0, 2, 0, -1, -1},  {{0x0458}, 0, 2, 0, -1, -1},  {{0xD400}, 0, 2, 0, -1, -1},
        {{0xD500}, 0, 2, 0, -1, -1},  {{0x7C10}, 0, 2, 0, -1, -1},  {{0xB848}, 0, 2, 0, -1, -1},
        // "A" through an indirect marker word: a marker word in ST only.
        {{0xE100}, 0, 3, 1, 9, 19},   {{0xE300}, 0, 3, 1, 9, 19},   {{0xE100}, 0, 2, 0, -1, -1},
        // Declarations: parameter lines alone, by their area bits.
        {{0xC120}, 1, 2, 1, 1, 7},    {{0xC248}, 2, 2, 1, 9, 19},   {{0xC170}, 1, 3, 1, 15, 24},
        {{0x1020}, 1, 2, 0, -1, -1},  {{0xC1E8}, 1, 2, 0, -1, -1},  {{0xC158}, 2, 2, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.statement.code << " mode "
                                        << c.declarationMode << " kind " << c.programKind);
        g_programKind = c.programKind;
        int16_t section = -1, kind = -1;
        EXPECT_EQ(getOperandSection(c.statement, section, kind, c.declarationMode), c.result);
        if (c.result == 1) {
            EXPECT_EQ(section, c.section);
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST_F(AllocationTable, InsertingIntoTheEmptyTable) {
    uint16_t position = kNoEntry;
    EXPECT_EQ(findOperandEntry(kInputBit, table.context, position, 0), 2);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(insert(kInputBit, "START", position), 1);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(takeMessage(), 0);
    EXPECT_EQ(table.sections(), (std::array<uint16_t, 21>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                          1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(table.rows(), (std::vector<AllocationRow>{{1, kNoLongText, "START"}}));
    EXPECT_EQ(isAllocationTableModified(), 1);
    EXPECT_EQ(isAllocListChanged(), 1);
    EXPECT_EQ(findOperandEntry(kInputBit, table.context, position, 0), 1);
    EXPECT_EQ(position, 0);
}

TEST_F(AllocationTable, TimersAreKeptByTheirNumberAndIndirectMarkerWordsUnderTheirWord) {
    uint16_t position = kNoEntry;
    ASSERT_EQ(insert(kMarkerWord, "COUNTER", position), 1);
    ASSERT_EQ(insert(kTimerStart, "DELAY", position), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(table.operandWords[1], 5);  // the time base is not kept

    // The timer with time base 0 is the same entry.
    EXPECT_EQ(findOperandEntry(kTimer, table.context, position, 0), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(insert(kTimer, "OTHER", position), 0);
    EXPECT_EQ(takeMessage(), msg::kAlreadyAllocated);
    EXPECT_EQ(position, kNoEntry);

    // L (MW 10.0) searches the marker word's entry.
    EXPECT_EQ(findOperandEntry(Statement{0x0548, 320}, table.context, position, 0), 1);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(table.count(), 2);
}

TEST_F(AllocationTable, InsertionsThatAreRefused) {
    uint16_t position = 0;
    ASSERT_EQ(insert(kInputBit, "START", position), 1);
    clearAllocationTableModified();
    const struct {
        const char* what;
        Statement statement;
        const char* tag;
        uint16_t result, message, position;
    } cases[] = {
        {"an empty tag does nothing", kOutputBit, "", 1, 0, 7},
        {"SPA has no section", kJump, "JUMP", 0, msg::kNotAllocatable, kNoEntry},
        {"a constant has no section", kConstant, "HUNDRED", 0, msg::kNotAllocatable, kNoEntry},
        {"the operand is there already", kInputBit, "AGAIN", 0, msg::kAlreadyAllocated, kNoEntry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        position = 7;
        EXPECT_EQ(insert(c.statement, c.tag, position), c.result);
        EXPECT_EQ(takeMessage(), c.message);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(table.rows(), (std::vector<AllocationRow>{{1, kNoLongText, "START"}}));
        EXPECT_EQ(isAllocationTableModified(), 0);
    }
}

// Random insertions against a reference kept in order of section and key:
// every section stays sorted, the starts follow the entries, the tags and
// long-text records travel with their entries, and the 4094th entry is
// refused with the table full.
TEST_F(AllocationTable, RandomInsertionsKeepEverySectionSortedAndTheStartsConsistent) {
    const uint16_t areaCodes[] = {0x0418, 0x1020, 0x0424, 0x0428, 0x0830, 0x0834, 0x0838,
                                  0x1040, 0x0444, 0x0448, 0x0464, 0x0468, 0x1070, 0x0478,
                                  0x1080, 0x0488};
    std::mt19937 random(20240315);
    std::map<std::pair<int16_t, uint16_t>, std::string> reference;
    uint16_t position = 0;
    for (int attempt = 0; reference.size() < kMaxAllocationEntries; ++attempt) {
        const Statement s{areaCodes[random() % std::size(areaCodes)],
                          static_cast<uint16_t>(random() % 600)};
        int16_t section = 0, kind = 0;
        ASSERT_EQ(getOperandSection(s, section, kind, 0), 1);
        const uint16_t key = section == 15 ? (s.operand & 0xFF) : s.operand;
        const std::string tag = "T" + std::to_string(attempt);
        const bool known = reference.count({section, key}) != 0;
        ASSERT_EQ(insert(s, tag.c_str(), position), known ? 0 : 1) << attempt;
        ASSERT_EQ(takeMessage(), known ? msg::kAlreadyAllocated : 0);
        if (known) continue;
        reference[{section, key}] = tag;
        // The new entry takes the record number of its attempt, so that the
        // records show that they move with their entries.
        table.longTextIndex[position] = static_cast<int16_t>(attempt);
        if (attempt % 500 != 0 && reference.size() != kMaxAllocationEntries) continue;

        std::vector<AllocationRow> expected;
        std::array<uint16_t, 21> starts{};
        for (const auto& [where, text] : reference) {
            for (int16_t later = where.first + 1; later <= 20; ++later) ++starts[later];
            expected.push_back({where.second, static_cast<uint16_t>(std::stoi(text.substr(1))), text});
        }
        ASSERT_EQ(table.rows(), expected) << "after " << reference.size() << " entries";
        ASSERT_EQ(table.sections(), starts);
    }
    EXPECT_EQ(insert(Statement{0x0418, 9999}, "FULL", position), 0);
    EXPECT_EQ(takeMessage(), msg::kAllocationTableFull);
    EXPECT_EQ(table.count(), kMaxAllocationEntries);
}

TEST_F(AllocationTable, EntryOperandsAndTags) {
    uint16_t position = 0;
    for (const auto& [s, tag] : {std::pair{kMarkerWord, "COUNTER"}, std::pair{kInputBit, "START"},
                                 std::pair{kTimerStart, "DELAY"}, std::pair{kOutputBit, "START2"}})
        ASSERT_EQ(insert(s, tag, position), 1);
    // START (E) 0, START2 (A) 1, COUNTER (MW) 2, DELAY (T) 3

    const struct {
        int16_t section;
        uint16_t result, code;
        int16_t kind;
    } sections[] = {
        {0, 1, 0x7C19, 27}, {1, 1, 0x7C21, 7},  {9, 1, 0x7C49, 19}, {13, 1, 0x7C65, 36},
        {15, 1, 0x7C71, 24}, {18, 1, 0x7C89, 29}, {10, 0, 0x7CFD, -5}, {12, 0, 0x7CFD, -5},
        {19, 0, 0x7CFD, -5}, {20, 0, 0x7CFD, -5}, {-1, 0, 0x7CFD, -5},
    };
    for (const auto& c : sections) {
        SCOPED_TRACE(c.section);
        uint16_t code = 0x7CFD;
        int16_t kind = -5;
        EXPECT_EQ(getSectionOperandCode(c.section, code, kind), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(kind, c.kind);
    }

    const struct {
        uint16_t entry, result;
        Statement operand;
        int16_t kind;
    } entries[] = {
        {0, 1, {0x420, 1}, 7}, {1, 1, {0x430, 67}, 0}, {2, 1, {0x448, 320}, 19},
        {3, 1, {0x470, 5}, 24}, {4, 0, {0x400, 0}, -5}, {4093, 0, {0x400, 0}, -5},
    };
    for (const auto& c : entries) {
        SCOPED_TRACE(c.entry);
        Statement s{0x400, 0};
        int16_t kind = -5;
        EXPECT_EQ(getEntryOperand(s, table.context, c.entry, kind), c.result);
        EXPECT_EQ(s.code, c.operand.code);
        EXPECT_EQ(s.operand, c.operand.operand);
        EXPECT_EQ(kind, c.kind);
    }

    const struct {
        const char* tag;
        uint16_t result, entry;
    } tags[] = {{"COUNTER", 1, 2}, {"START", 1, 0}, {"START2", 1, 1}, {"STAR", 0, 99},
                {"COUNTERS", 0, 99}, {"delay", 0, 99}};
    for (const auto& c : tags) {
        SCOPED_TRACE(c.tag);
        uint16_t entry = 99;
        Statement s{0x400, 0};
        int16_t kind = -5;
        EXPECT_EQ(findEntryByTag(c.tag, table.context, entry, s, kind), c.result);
        EXPECT_EQ(entry, c.entry);
        if (c.result == 1) {
            Statement expected{0x400, 0};
            int16_t expectedKind = 0;
            getEntryOperand(expected, table.context, c.entry, expectedKind);
            EXPECT_EQ(s.code, expected.code);
            EXPECT_EQ(s.operand, expected.operand);
            EXPECT_EQ(kind, expectedKind);
        }
    }
}

// A table of three entries with a long-text file in the program directory.
class LongTexts : public AllocationTable {
protected:
    void SetUp() override {
        AllocationTable::SetUp();
        uint16_t position = 0;
        for (const auto& [s, tag] : {std::pair{kInputBit, "START"}, std::pair{kOutputBit, "LAMP"},
                                     std::pair{kMarkerWord, "COUNTER"}})
            ASSERT_EQ(insert(s, tag, position), 1);
        table.openLongTexts(dir.file("LT.TMP"));
        ASSERT_GE(table.context.longTextFile, 0);
    }
    // A 41-byte buffer holding the text, and behind its zero what a
    // caller's buffer may still hold from an earlier text.
    static std::array<char, 41> buffer(const char* text) {
        std::array<char, 41> b;
        b.fill('#');
        std::memcpy(b.data(), text, std::strlen(text) + 1);
        return b;
    }
    std::string text(uint16_t entry) {
        char b[41];
        std::memset(b, 'x', sizeof b);
        const uint16_t result = readLongText(table.context, b, entry);
        EXPECT_EQ(b[40], '\0');
        return result == 1 ? std::string(b) : "<" + std::string(b) + ">";
    }
    std::string file() const { return testing_support::readFile(dir.file("LT.TMP")); }
    std::vector<int16_t> records() const {
        return {table.longTextIndex.begin(), table.longTextIndex.begin() + 3};
    }
};

TEST_F(LongTexts, RecordsAreAppendedOverwrittenAndPaddedWithZeros) {
    using testing_support::longTextRecord;
    EXPECT_EQ(writeLongText(table.context, buffer("").data(), 1), 1);  // nothing to delete
    EXPECT_EQ(table.context.longTextCount, 0);
    EXPECT_EQ(writeLongText(table.context, buffer("Lamp of the door").data(), 1), 1);
    EXPECT_EQ(writeLongText(table.context, buffer("Start button").data(), 0), 1);
    EXPECT_EQ(writeLongText(table.context, buffer("Cycles counted").data(), 2), 1);
    EXPECT_EQ(table.context.longTextCount, 3);
    EXPECT_EQ(records(), (std::vector<int16_t>{1, 0, 2}));
    // Behind each text's zero the file holds zeros, not the buffer's rest.
    EXPECT_EQ(file(), longTextRecord("Lamp of the door") + longTextRecord("Start button") +
                          longTextRecord("Cycles counted"));

    EXPECT_EQ(writeLongText(table.context, buffer("Stop").data(), 0), 1);
    EXPECT_EQ(file().substr(41, 41), longTextRecord("Stop"));
    const std::string forty(40, 'W');
    EXPECT_EQ(writeLongText(table.context, buffer(forty.c_str()).data(), 2), 1);
    EXPECT_EQ(text(2), forty);
    EXPECT_EQ(text(0), "Stop");
    EXPECT_EQ(text(1), "Lamp of the door");
    EXPECT_EQ(table.context.longTextCount, 3);
    EXPECT_EQ(file().size(), 3u * 41);
}

TEST_F(LongTexts, DeletingFillsTheHoleWithTheLastRecord) {
    for (uint16_t entry : {0, 1, 2})
        ASSERT_EQ(writeLongText(table.context, buffer(("text " + std::to_string(entry)).c_str()).data(), entry), 1);
    // Entry 0 owns record 0: record 2 moves into it, its owner takes 0.
    EXPECT_EQ(deleteLongText(table.context, 0), 1);
    EXPECT_EQ(records(), (std::vector<int16_t>{-1, 1, 0}));
    EXPECT_EQ(table.context.longTextCount, 2);
    EXPECT_EQ(text(2), "text 2");
    EXPECT_EQ(text(1), "text 1");
    EXPECT_EQ(text(0), "<>");
    EXPECT_EQ(file().size(), 3u * 41);  // the file keeps its length

    // The last record goes without a move; an empty text deletes too.
    EXPECT_EQ(writeLongText(table.context, buffer("").data(), 1), 1);
    EXPECT_EQ(records(), (std::vector<int16_t>{-1, -1, 0}));
    EXPECT_EQ(table.context.longTextCount, 1);
    EXPECT_EQ(deleteLongText(table.context, 1), 0);  // no record
    // A new text takes the next record number again.
    EXPECT_EQ(writeLongText(table.context, buffer("again").data(), 0), 1);
    EXPECT_EQ(records(), (std::vector<int16_t>{1, -1, 0}));
    EXPECT_EQ(text(0), "again");
}

// Only entries below the entry count have long texts; the stale record
// number behind the table is never followed.
TEST_F(LongTexts, EntriesOutsideTheTableAndAClosedFileAreRefused) {
    ASSERT_EQ(writeLongText(table.context, buffer("one").data(), 0), 1);
    table.longTextIndex[3] = 0;
    table.longTextIndex[4093] = 0;
    for (uint16_t entry : {3, 4093}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(text(entry), "<>");
        EXPECT_EQ(deleteLongText(table.context, entry), 0);
    }
    EXPECT_EQ(writeLongText(table.context, buffer("x").data(), 4093), 0);
    EXPECT_EQ(table.context.longTextCount, 1);
    EXPECT_EQ(text(0), "one");

    plat::fileClose(table.context.longTextFile);
    table.context.longTextFile = -1;
    EXPECT_EQ(text(0), "<>");
    EXPECT_EQ(writeLongText(table.context, buffer("two").data(), 1), 0);
    EXPECT_EQ(deleteLongText(table.context, 0), 0);
    EXPECT_EQ(records(), (std::vector<int16_t>{0, -1, -1}));
}

}  // namespace
