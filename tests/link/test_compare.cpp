// The comparison's pure parts: block classes, the outcome table and its
// messages, stamps, pair equality, the content comparison of program and
// data blocks, the merge of two block lists, and the last path component.
// Expected values are written by hand from the block layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/compare.h"
#include "link/link.h"
#include "programkind.h"

using namespace testing_support;

namespace {

constexpr uint16_t kOb1 = 0x8001;
constexpr uint16_t kDb5 = 0x0805;

// An image buffer with a header of the program kind in force.
struct Image {
    std::vector<uint16_t> w = std::vector<uint16_t>(kCompareImageWords, 0);
    uint16_t& operator[](size_t i) { return w[i]; }
    uint16_t* data() { return w.data(); }
};

// A valid program block image: header, then the statements; word 9 the
// length in units.
Image codeImage(uint16_t id, const std::vector<std::pair<uint16_t, uint16_t>>& statements,
                uint16_t extraFlags = 0) {
    Image image;
    image[0] = 0x5A5A;
    image[2] = static_cast<uint16_t>((g_headerUnits == 7 ? 0x50 : 0x90) | extraFlags);
    image[3] = id;
    size_t unit = g_headerUnits;
    for (auto [code, operand] : statements) {
        image[2 * unit] = code;
        image[2 * unit + 1] = operand;
        ++unit;
    }
    image[9] = static_cast<uint16_t>(unit);
    return image;
}

// A valid data block image with n type units and the given type bytes and
// data words (one data word per type byte).
Image dataImage(uint16_t id, uint16_t typeUnits, const std::vector<uint8_t>& types,
                const std::vector<uint16_t>& words) {
    Image image;
    image[0] = 0x5A5A;
    if (g_headerUnits == 7) {
        image[2] = static_cast<uint16_t>(0x44 | typeUnits << 8);
        image[3] = id;
    } else {
        image[2] = static_cast<uint16_t>(0x83 | typeUnits << 8);
        image[3] = static_cast<uint16_t>(id & 0xF7FF);
    }
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    for (size_t i = 0; i < types.size(); ++i) bytes[g_headerUnits * 4 + i] = types[i];
    const size_t first = g_headerUnits * 2u + typeUnits * 2u;
    for (size_t i = 0; i < words.size(); ++i) image[first + i] = words[i];
    image[9] = static_cast<uint16_t>(g_headerUnits + typeUnits + (words.size() + 1) / 2);
    return image;
}

struct Compared {
    Image a, b;
    std::vector<uint16_t> messages = std::vector<uint16_t>(kGeneralMessages);
    std::vector<uint16_t> differences = std::vector<uint16_t>(kDifferenceEntries, 0xEEEE);
    ComparisonRecord record;

    Compared(Image a_, Image b_, uint16_t mode = 0) : a(std::move(a_)), b(std::move(b_)) {
        record.imageA = a.data();
        record.imageB = b.data();
        record.messages = messages.data();
        record.differences = differences.data();
        record.mode = mode;
    }
    std::vector<uint16_t> list() const {
        std::vector<uint16_t> out;
        for (int i = 0; i < kDifferenceEntries && differences[static_cast<size_t>(i)] != 0; ++i)
            out.push_back(differences[static_cast<size_t>(i)]);
        return out;
    }
    std::vector<uint16_t> general() const {
        return {messages.begin(), messages.begin() + record.messageCount};
    }
};

TEST(CompareClasses, EveryMarkOfBothProgramKinds) {
    struct Case {
        uint16_t kind;
        const char* what;
        uint16_t word1, word2, word3, expected;
        int16_t cls;
    };
    // Standard: 0x40 standard block, 0x10 program block, 0x04 locked (on a
    // data block: the data block bit), 0x08 approved.  Fail-safe: 0x80,
    // 0x10 program block, 0x02 locked, 0x01|0x02 data block.
    const Case cases[] = {
        {kSt, "plain OB", 0, 0x50, kOb1, kOb1, 2},
        {kSt, "locked OB", 0, 0x54, kOb1, kOb1, 4},
        {kSt, "approved OB", 0, 0x5C, kOb1, kOb1, 6},
        {kSt, "level 1 OB", 422, 0x5C, kOb1, kOb1, 8},
        {kSt, "level 2 OB", 678, 0x50, kOb1, kOb1, 10},
        {kSt, "OB without program bit", 0, 0x40, kOb1, kOb1, 5},
        {kSt, "wrong id", 0, 0x50, kOb1, 0x8002, 5},
        {kSt, "fail-safe header", 0, 0x90, kOb1, kOb1, 5},
        {kSt, "plain DB", 0, 0x44, kDb5, kDb5, 3},
        {kSt, "approved DB", 0, 0x4C, kDb5, kDb5, 7},
        {kSt, "level 1 DB", 422, 0x44, kDb5, kDb5, 9},
        {kSt, "level 2 DB", 678, 0x44, kDb5, kDb5, 11},
        {kSt, "DB without data bit", 0, 0x40, kDb5, kDb5, 5},
        {kFs, "plain OB", 0, 0x90, kOb1, kOb1, 2},
        {kFs, "locked OB", 0, 0x92, kOb1, kOb1, 4},
        {kFs, "approved OB", 0, 0x98, kOb1, kOb1, 6},
        {kFs, "level 1 OB", 422, 0x90, kOb1, kOb1, 8},
        {kFs, "level 2 OB", 678, 0x92, kOb1, kOb1, 10},
        {kFs, "OB without program bit", 0, 0x80, kOb1, kOb1, 5},
        {kFs, "standard header", 0, 0x50, kOb1, kOb1, 5},
        {kFs, "wrong id", 0, 0x90, kOb1, 0x4001, 5},
        {kFs, "plain DB", 0, 0x83, 0x0005, kDb5, 3},
        {kFs, "approved DB", 0, 0x8B, 0x0005, kDb5, 7},
        {kFs, "level 1 DB", 422, 0x83, 0x0005, kDb5, 9},
        {kFs, "level 2 DB", 678, 0x83, 0x0005, kDb5, 11},
        {kFs, "DB without 0x02", 0, 0x81, 0x0005, kDb5, 5},
        {kFs, "DB of another number", 0, 0x83, 0x0006, kDb5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind == kFs ? "FS " : "ST ") + c.what);
        const ProgramKind scope(c.kind);
        Image image;
        image[0] = 0x5A5A;
        image[1] = c.word1;
        image[2] = c.word2;
        image[3] = c.word3;
        EXPECT_EQ(classifyBlockImage(image.data(), c.expected), c.cls);
        image[0] = 0x5A5B;
        EXPECT_EQ(classifyBlockImage(image.data(), c.expected), 5) << "wrong magic word";
    }
}

TEST(CompareOutcome, EveryCellWithItsIndexAndMessages) {
    struct Cell {
        int16_t a, b;
        uint16_t word, index, all, first;
    };
    // Every non-zero cell of the table, its outcome index and the message
    // of both presentations.
    const Cell cells[] = {
        {2, 2, 0x0002, 0, 0, 0},       {2, 4, 0x0004, 1, 440, 441},   {2, 6, 0x4012, 3, 446, 447},
        {2, 8, 0x0042, 6, 492, 493},   {2, 10, 0x4102, 9, 492, 493},  {3, 3, 0x0003, 0, 0, 0},
        {3, 4, 0x0004, 1, 440, 441},   {3, 7, 0x4013, 3, 446, 447},   {3, 9, 0x0043, 6, 492, 493},
        {3, 11, 0x4103, 9, 492, 493},  {4, 2, 0x0004, 1, 440, 441},   {4, 3, 0x0004, 1, 440, 441},
        {4, 4, 0x0001, 1, 440, 441},   {4, 6, 0x0004, 1, 440, 441},   {4, 7, 0x0004, 1, 440, 441},
        {4, 8, 0x0004, 1, 440, 441},   {4, 9, 0x0004, 1, 440, 441},   {4, 10, 0x0004, 1, 440, 441},
        {4, 11, 0x0004, 1, 440, 441},  {6, 2, 0x400A, 2, 444, 445},   {6, 4, 0x0004, 1, 440, 441},
        {6, 6, 0x401A, 4, 448, 449},   {6, 8, 0x404A, 2, 444, 445},   {6, 10, 0x410A, 2, 444, 445},
        {7, 3, 0x400B, 2, 444, 445},   {7, 4, 0x0004, 1, 440, 441},   {7, 7, 0x401B, 4, 448, 449},
        {7, 9, 0x404B, 2, 444, 445},   {7, 11, 0x410B, 2, 444, 445},  {8, 2, 0x0022, 5, 490, 491},
        {8, 4, 0x0004, 1, 440, 441},   {8, 6, 0x0032, 3, 446, 447},   {8, 8, 0x0062, 7, 494, 495},
        {8, 10, 0x4122, 5, 490, 491},  {9, 3, 0x0023, 5, 490, 491},   {9, 4, 0x0004, 1, 440, 441},
        {9, 7, 0x0033, 3, 446, 447},   {9, 9, 0x0063, 7, 494, 495},   {9, 11, 0x4123, 5, 490, 491},
        {10, 2, 0x4082, 8, 490, 491},  {10, 4, 0x0004, 1, 440, 441},  {10, 6, 0x4092, 3, 446, 447},
        {10, 8, 0x40C2, 6, 492, 493},  {10, 10, 0x4182, 10, 494, 495}, {11, 3, 0x4083, 8, 490, 491},
        {11, 4, 0x0004, 1, 440, 441},  {11, 7, 0x4093, 3, 446, 447},  {11, 9, 0x40C3, 6, 492, 493},
        {11, 11, 0x4183, 10, 494, 495},
    };
    int nonZero = 0;
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        EXPECT_EQ(compareOutcome(c.a, c.b), c.word);
        EXPECT_EQ(outcomeIndex(c.word), c.index);
        EXPECT_EQ(outcomeMessage(c.word, kAllDifferences), c.all);
        EXPECT_EQ(outcomeMessage(c.word, kFirstDifference), c.first);
    }
    // Every other cell is 0, rows and columns 0, 1 and 5 included.
    for (int16_t a = 0; a < 12; ++a)
        for (int16_t b = 0; b < 12; ++b)
            if (compareOutcome(a, b) != 0) ++nonZero;
    EXPECT_EQ(nonZero, static_cast<int>(std::size(cells)));
    for (int16_t x = 0; x < 12; ++x)
        for (int16_t gap : {0, 1, 5}) {
            EXPECT_EQ(compareOutcome(x, gap), 0);
            EXPECT_EQ(compareOutcome(gap, x), 0);
        }
}

TEST(CompareTexts, StampsNamesAndLastComponents) {
    // 15.07.2023 08:05: date word (2023 << 5) | 7, time word (15 << 11) |
    // (8 << 6) | 5.
    const uint32_t stamp = static_cast<uint32_t>((2023u << 5) | 7u) << 16 | ((15u << 11) | (8u << 6) | 5u);
    char text[16] = {};
    formatStampText(stamp, text);
    EXPECT_STREQ(text, "15.07.23 08:05");
    formatStampText(0, text);
    EXPECT_STREQ(text, "00.00.00 00:00");

    const struct {
        uint16_t id;
        const char* name;
    } names[] = {{0x8001, "OB001"}, {0x2010, "PB016"}, {0x40FF, "FB255"}, {0x1002, "SB002"},
                 {0x0805, "DB005"}, {0, "-----"}};
    for (const auto& n : names) {
        char name[8] = {};
        compareBlockName(n.id, name);
        EXPECT_STREQ(name, n.name);
    }

    const struct {
        const char* path;
        int16_t index;
        const char* last;
    } paths[] = {{"/a/b", 2, "b"}, {"/a", 0, "a"}, {"ab", -1, "ab"}, {"", -1, ""}};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        const int16_t index = findLastBackslash(p.path);
        EXPECT_EQ(index, p.index);
        EXPECT_STREQ(p.path + index + 1, p.last);
    }
}

TEST(ComparePair, EqualityByClassCheckWordsAndContent) {
    const ProgramKind scope(kSt);
    struct Case {
        const char* what;
        Image a, b;
        bool equal;
    };
    Image code = codeImage(kOb1, {{0x1000, 1}, {0xF400, 0}});
    Image codeOtherStamp = code;
    codeOtherStamp[7] = 99;
    Image codeOtherCheck = code;
    codeOtherCheck[5] = 0x1111;
    Image locked = codeImage(kOb1, {{0x1000, 1}}, 0x04);
    Image lockedChanged = locked;
    lockedChanged[2 * g_headerUnits + 1] = 2;
    Image data = dataImage(kDb5, 1, {0xC0, 0xC0}, {0x1234, 0x0001});
    Image dataOtherStamp = data;
    dataOtherStamp[6] = 1;
    Image dataChanged = data;
    dataChanged[2 * g_headerUnits + 2 + 1] = 0x0002;
    const Case cases[] = {
        {"same program block", code, code, true},
        // Plain program blocks are equal by their check words alone.
        {"program block, other stamp", code, codeOtherStamp, true},
        {"program block, other check word", code, codeOtherCheck, false},
        {"locked, same", locked, locked, true},
        {"locked, one statement changed", locked, lockedChanged, false},
        {"data, same", data, data, true},
        {"data, other stamp", data, dataOtherStamp, false},
        {"data, one word changed", data, dataChanged, false},
        {"program and data block", code, data, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compared cmp(c.a, c.b);
        BlockPair pair;
        pair.idA = c.a.w[3];
        pair.idB = c.b.w[3];
        pair.classA = kClassRead;
        pair.classB = kClassRead;
        comparePair(cmp.record, pair);
        EXPECT_EQ(pair.equal, c.equal ? 1 : 0);
        EXPECT_EQ(cmp.record.pairsCompared, 1);
        EXPECT_EQ(cmp.record.pairsEqual, c.equal ? 1 : 0);
    }
    // A side that was not read never makes a pair equal.
    Compared cmp(code, code);
    BlockPair oneSided;
    oneSided.idA = kOb1;
    oneSided.classA = kClassRead;
    comparePair(cmp.record, oneSided);
    EXPECT_EQ(oneSided.equal, 0);
}

TEST(ComparePair, DataBlocksEqualDespiteTrailingZeroTypeBytes) {
    const ProgramKind scope(kSt);
    // Two data words in one type unit against the same two words in two
    // units whose last unit holds only zero type bytes: the used lengths
    // agree... but the data words start one unit later, so lay them out
    // by hand.
    Image a = dataImage(kDb5, 1, {0xC0, 0xC0, 0, 0}, {0x1234, 0x5678});
    Image b = dataImage(kDb5, 1, {0xC0, 0xC0}, {0x1234, 0x5678});
    Compared cmp(a, b);
    EXPECT_EQ(usedTypeBytes(a.data()), 2);
    EXPECT_TRUE(dataBlocksEqual(cmp.record));
    // A zero type byte inside the used length counts.
    Image c = dataImage(kDb5, 1, {0xC0, 0, 0xC0}, {0x1234, 0, 0x5678});
    Compared other(a, c);
    EXPECT_FALSE(dataBlocksEqual(other.record));
}

TEST(CompareContent, ProgramBlocks) {
    const ProgramKind scope(kSt);
    constexpr uint16_t kU = 0x1000;   // an ordinary statement
    auto seg = [](uint16_t n) { return std::pair<uint16_t, uint16_t>{static_cast<uint16_t>(0xFA00 | n), 0}; };
    using S = std::vector<std::pair<uint16_t, uint16_t>>;
    struct Case {
        const char* what;
        S a, b;
        uint16_t presentation;
        std::vector<uint16_t> general;
        std::vector<uint16_t> differences;
    };
    const S two = {{kU, 1}, seg(1), {kU, 2}, seg(2), {kU, 3}};
    const S three = {{kU, 1}, seg(1), {kU, 2}, seg(2), {kU, 3}, seg(3), {kU, 4}};
    // A call with parameters: the call, the count statement (2), then two
    // parameter statements, one of which looks like a segment statement.
    const S call = {{kU, 1}, {0xEC00, 5}, {0x0000, 2}, {0xFA07, 1}, {0x0001, 10}, seg(1), {kU, 2}};
    S callChanged = call;
    callChanged[4].second = 11;
    const Case cases[] = {
        {"first has more segments", three, two, kAllDifferences, {592}, {10}},
        {"first has more segments, first difference", three, two, kFirstDifference, {593}, {10}},
        {"second has more segments", two, three, kAllDifferences, {594}, {10}},
        {"second has more segments, first difference", two, three, kFirstDifference, {595}, {10}},
        {"before the first segment", {{kU, 1}, {kU, 2}}, {{kU, 1}, {kU, 3}}, kAllDifferences, {}, {7}},
        // The stretch that ends at segment statement 2 has the key 2 + 7.
        {"stretch ending at segment statement 2", two, S{{kU, 1}, seg(1), {kU, 9}, seg(2), {kU, 3}},
         kAllDifferences, {}, {9}},
        {"behind the last segment statement", two, S{{kU, 1}, seg(1), {kU, 2}, seg(2), {kU, 9}},
         kAllDifferences, {}, {10}},
        // The parameter statement 0xFA07 is no segment: the stretches stay
        // aligned and the changed parameter shows in its stretch.
        {"changed parameter of a call", call, callChanged, kAllDifferences, {}, {8}},
        {"same calls", call, call, kAllDifferences, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compared cmp(codeImage(kOb1, c.a), codeImage(kOb1, c.b));
        compareCodeBlocks(cmp.record, c.presentation);
        EXPECT_EQ(cmp.general(), c.general);
        EXPECT_EQ(cmp.list(), c.differences);
    }
}

TEST(CompareContent, ProgramBlockHeaders) {
    const ProgramKind scope(kSt);
    Image a = codeImage(kOb1, {{0x1000, 1}});
    // Only the stamp.
    Image stamped = a;
    stamped[6] = 5;
    for (uint16_t p : {kAllDifferences, kFirstDifference}) {
        Compared cmp(a, stamped);
        compareCodeBlocks(cmp.record, p);
        EXPECT_EQ(cmp.general(), std::vector<uint16_t>{static_cast<uint16_t>(p == kAllDifferences ? 584 : 585)});
    }
    // A different parameter check sum: 580, and the entry 6 first in the
    // printed comparison (mode 5) only.
    Image sum = a;
    sum[4] = 0x0101;
    Compared view(a, sum, 0);
    compareCodeBlocks(view.record, kAllDifferences);
    EXPECT_EQ(view.general(), std::vector<uint16_t>{580});
    EXPECT_TRUE(view.list().empty());
    Compared printed(a, sum, 5);
    compareCodeBlocks(printed.record, kAllDifferences);
    EXPECT_EQ(printed.list(), std::vector<uint16_t>{6});
    // Other block names.
    Image named = a;
    named[10] = 0x4142;
    Compared names(a, named);
    compareCodeBlocks(names.record, kFirstDifference);
    EXPECT_EQ(names.general(), std::vector<uint16_t>{587});
}

TEST(CompareContent, ListStopsAtItsRoom) {
    const ProgramKind scope(kSt);
    // The largest data block an image holds: 256 type units (high byte 0,
    // a long block), 1024 words, every one different.  The list keeps 1023
    // entries and its terminating 0.
    Compared cmp(dataImage(kDb5, 256, std::vector<uint8_t>(1024, 0xC0), std::vector<uint16_t>(1024, 1)),
                 dataImage(kDb5, 256, std::vector<uint8_t>(1024, 0xC0), std::vector<uint16_t>(1024, 2)));
    ASSERT_EQ(usedTypeBytes(cmp.a.data()), 1024);
    compareDataBlocks(cmp.record, kAllDifferences);
    const std::vector<uint16_t> listed = cmp.list();
    ASSERT_EQ(listed.size(), static_cast<size_t>(kDifferenceEntries - 1));
    EXPECT_EQ(listed.front(), 8);
    EXPECT_EQ(listed.back(), 8 + 1022);
    EXPECT_EQ(cmp.differences[kDifferenceEntries - 1], 0);
}

TEST(CompareContent, DataBlocks) {
    const ProgramKind scope(kSt);
    const Image base = dataImage(kDb5, 2, {0xC0, 0xC0, 0xC0, 0xC0, 0xC0}, {1, 2, 3, 4, 5});
    Image changed = base;
    const size_t first = g_headerUnits * 2u + 4u;
    changed[first + 1] = 20;
    changed[first + 3] = 40;
    Compared words(base, changed);
    compareDataBlocks(words.record, kAllDifferences);
    EXPECT_EQ(words.list(), (std::vector<uint16_t>{9, 11}));
    EXPECT_TRUE(words.general().empty());

    // A longer second block: 588, the changed words and one entry past the
    // shorter one.
    const Image longer = dataImage(kDb5, 2, {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0}, {1, 9, 3, 4, 5, 6, 7});
    Compared lengths(base, longer);
    compareDataBlocks(lengths.record, kAllDifferences);
    EXPECT_EQ(lengths.general(), std::vector<uint16_t>{588});
    EXPECT_EQ(lengths.list(), (std::vector<uint16_t>{9, 13}));

    // The read-only mark (0x10 of word 2).
    Image readOnly = base;
    readOnly[2] |= 0x10;
    Compared mark(base, readOnly);
    compareDataBlocks(mark.record, kFirstDifference);
    EXPECT_EQ(mark.general(), std::vector<uint16_t>{591});

    // A type byte that differs is a difference of its word.
    Image typed = base;
    reinterpret_cast<uint8_t*>(typed.data())[g_headerUnits * 4 + 2] = 0xA0;
    Compared type(base, typed);
    compareDataBlocks(type.record, kAllDifferences);
    EXPECT_EQ(type.list(), std::vector<uint16_t>{10});
}

TEST(ComparePairs, MergesPerTypeAndKeepsEveryPair) {
    // OB1 both, OB2 A only, PB1 B only, FB3 both, DB5 A only.
    const uint16_t listA[] = {0x8001, 0x8002, 0x4003, 0x0805, 0};
    const uint16_t listB[] = {0x8001, 0x2001, 0x4003, 0};
    std::vector<BlockPair> pairs(16);
    const uint16_t count = mergeBlockLists(listA, listB, pairs.data(), 16);
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x8001, 0x8001}, {0x8002, 0}, {0, 0x2001}, {0x4003, 0x4003}, {0x0805, 0}};
    ASSERT_EQ(count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pairs[i].idA, expected[i].first);
        EXPECT_EQ(pairs[i].idB, expected[i].second);
    }
    EXPECT_EQ(pairs[count].idA, 0);
    EXPECT_EQ(pairs[count].idB, 0);

    // Every block in the project against a list that names each even
    // block twice (a damaged directory): more pairs than one list holds,
    // and none is lost.
    std::vector<uint16_t> full, doubled;
    for (uint8_t type : {0x80, 0x20, 0x40, 0x10, 0x08})
        for (int n = 0; n < 256; ++n) {
            full.push_back(static_cast<uint16_t>(type << 8 | n));
            if (n % 2 == 0) doubled.insert(doubled.end(), 2, static_cast<uint16_t>(type << 8 | n));
        }
    // OB000 is id 0x8000, not the end mark; every type's 256 blocks plus
    // the 128 second mentions.
    full.push_back(0);
    doubled.push_back(0);
    std::vector<BlockPair> all(kMaxBlockPairs + 1);
    EXPECT_EQ(mergeBlockLists(full.data(), doubled.data(), all.data(), kMaxBlockPairs), 5 * (256 + 128));
}

}  // namespace
