// The texts of the comparison's details: the rows of a data block for every
// type byte, the listing lines of a program block (statements, a call's
// parameter table, segment statements and the header's block parameters)
// and the map of listing lines with the ranges of the difference entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/operand.h"
#include "link/compare.h"
#include "programkind.h"
#include "stlblock.h"

using namespace testing_support;

namespace {

// A standard program's data block image: the types (one byte per data
// word, in units of four) and the data words behind them.
std::vector<uint16_t> dataImage(const std::vector<uint8_t>& types, const std::vector<uint16_t>& values) {
    std::vector<uint16_t> image(kCompareImageWords, 0);
    const uint16_t units = static_cast<uint16_t>((types.size() + 3) / 4);
    image[0] = 0x5A5A;
    image[2] = static_cast<uint16_t>(units << 8 | 0x44);
    image[3] = 0x0805;
    image[9] = static_cast<uint16_t>(7 + units + (values.size() + 1) / 2);
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    for (size_t i = 0; i < types.size(); ++i) bytes[28 + i] = types[i];
    for (size_t i = 0; i < values.size(); ++i) image[14 + 2 * units + i] = values[i];
    return image;
}

// A program block image of the statements (and block parameters).
std::vector<uint16_t> codeImage(const std::vector<Statement>& statements, const std::vector<uint16_t>& parameters = {}) {
    const std::vector<Statement> units = stlImage(statements, parameters);
    std::vector<uint16_t> image(kCompareImageWords, 0);
    for (size_t u = 0; u < units.size() && 2 * u + 1 < image.size(); ++u) {
        image[2 * u] = units[u].code;
        image[2 * u + 1] = units[u].operand;
    }
    return image;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class CompareDetailsText : public ::testing::Test {
protected:
    void SetUp() override { applyOperandTables(kSt); }
    // The operand tables as before any program kind was applied.
    void TearDown() override { applyOperandTables(0); }
    ProgramKind kind_{kSt};
};

TEST_F(CompareDetailsText, DataBlockRowForEveryTypeByte) {
    const std::vector<uint8_t> types = {0x00, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xE0, 0x55, 0xB0};
    const std::vector<uint16_t> values = {0x1234, 0x0102, 0x4142, 0xBEEF, 0x8001, 0xFFFB, 0x0007, 0x9999, 0x4100};
    const std::vector<uint16_t> image = dataImage(types, values);
    const struct {
        uint16_t word;
        const char* row;
    } cases[] = {
        {0, "0000 \xB3   \xB3 "},
        {1, "0001 \xB3 Y \xB3 001,002"},
        {2, "0002 \xB3 C \xB3 AB"},
        {3, "0003 \xB3 H \xB3 BEEF"},
        {4, "0004 \xB3 M \xB3 10000000 00000001"},
        {5, "0005 \xB3 F \xB3 -00005"},
        {6, "0006 \xB3 F \xB3 000007"},
        {7, "0007 \xB3???\xB3 "},
        {8, "0008 \xB3 C \xB3 A "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::string row;
        ASSERT_TRUE(formatDataBlockRow(row, static_cast<uint16_t>(c.word + 8), image.data()));
        EXPECT_EQ(row, c.row);
    }
    // The last unit's trailing zero types are not used: word 9 lies past
    // the end.
    std::string row = "x";
    EXPECT_FALSE(formatDataBlockRow(row, 8 + 9, image.data()));
    EXPECT_EQ(row, "");
    // Entries below 8 show the first data word.
    ASSERT_TRUE(formatDataBlockRow(row, 7, image.data()));
    EXPECT_EQ(row, cases[0].row);
}

TEST_F(CompareDetailsText, ListingLinesOfEveryKind) {
    // Two block parameters: an input bit and an output word.
    const std::vector<uint16_t> image = codeImage(
        {stl("*** 1"), stl("U E 1.0"), stl("L KH 12AB"), stl("SPA 2"), stl("CAL FB 10"), callHeader(2),
         parameterLine(), Statement{0x0000, 5}, stl("*** 2"), stl("L KM 1010"), stl("BE")},
        {0x0101, 0x0204});
    ListingMap map;
    EXPECT_EQ(buildListingMap(kListFromHeader, map, image.data()), 2);
    const uint16_t start = static_cast<uint16_t>(7 + 2 * 2);
    const struct {
        uint16_t statement;
        uint16_t kind;
        const char* line;
    } expected[] = {
        {7, kLineBlockParameter << 8 | 0, "    Par. checksum: 0000"},
        {7, kLineBlockParameter << 8 | 1, "  1 Fpar(E,X) = P1"},
        {9, kLineBlockParameter << 8 | 2, "  2 Fpar(A,W) = P2"},
        {start, kLineSegment << 8 | 1, " :Segment 1  Seg. tag: 0"},
        {uint16_t(start + 1), kLineStatement << 8, "     :U    E  01.00"},
        {uint16_t(start + 2), kLineStatement << 8, "     :L    KH 12AB"},
        {uint16_t(start + 3), kLineStatement << 8, "     :SPA   =SEG 2"},
        {uint16_t(start + 4), kLineCall << 8, "     :CAL  FB 010"},
        {uint16_t(start + 5), kLineTableCount << 8, "    Par. checksum: 3A17"},
        {uint16_t(start + 6), kLineTableWord << 8 | 1, "    Par.(X): E  01.00"},
        {uint16_t(start + 7), kLineTableWord << 8 | 2, "    Par.( ):  = ????"},
        {uint16_t(start + 8), kLineSegment << 8 | 2, " :Segment 2  Seg. tag: 0"},
        {uint16_t(start + 9), kLineStatement << 8, "     :L    KM 0000000000001010"},
        {uint16_t(start + 10), kLineStatement << 8, "     :BE"},
    };
    ASSERT_EQ(map.lines.size(), std::size(expected));
    for (size_t i = 0; i < map.lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.lines[i].statement, expected[i].statement);
        EXPECT_EQ(map.lines[i].kind, expected[i].kind);
        EXPECT_EQ(trimmed(formatListingLine(map.lines[i], image.data(), 40)), expected[i].line);
    }
    // From the code start the header's entries are left out.
    ListingMap fromCode;
    EXPECT_EQ(buildListingMap(kListFromCode, fromCode, image.data()), 2);
    ASSERT_EQ(fromCode.lines.size(), std::size(expected) - 3);
    EXPECT_EQ(fromCode.lines[0].statement, start);
    // A line is as wide as asked, cut where its text is longer.
    EXPECT_EQ(formatListingLine(map.lines[4], image.data(), 12), "     :U    E");
    EXPECT_EQ(formatListingLine(ListingLine{}, image.data(), 5), "     ");
}

TEST_F(CompareDetailsText, ParameterNamesAndDeclaredTypes) {
    // A reference to block parameter 2 names it; parameter 3 is out of
    // range.
    const std::vector<uint16_t> image =
        codeImage({Statement{0x1000, 2}, Statement{0x1000, 3}, stl("BE")}, {0x0101, 0x0102});
    ListingMap map;
    buildListingMap(kListFromCode, map, image.data());
    ASSERT_GE(map.lines.size(), 2u);
    EXPECT_EQ(trimmed(formatListingLine(map.lines[0], image.data(), 40)), "     :U     = P2");
    EXPECT_EQ(trimmed(formatListingLine(map.lines[1], image.data(), 40)), "     :U     = ????");
}

TEST_F(CompareDetailsText, DeclarationLetterOfAParameterStatement) {
    const struct {
        uint16_t code;
        char letter;
    } cases[] = {
        {0xC000, 'X'}, {0xC004, 'B'}, {0xC008, 'W'}, {0xC00C, 'W'}, {0xC070, 'Z'},
        {0xC080, 'Z'}, {0xC0F0, 'D'}, {0xC0F4, 'B'}, {0x1000, ' '}, {0xC400, ' '},
    };
    std::vector<uint16_t> image = codeImage({stl("BE")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        image[2 * 7] = c.code;
        ListingLine line;
        line.statement = 7;
        line.kind = kLineTableWord << 8 | 1;
        EXPECT_EQ(formatListingLine(line, image.data(), 12), std::string("    Par.(") + c.letter + "):");
    }
}

TEST_F(CompareDetailsText, ACallsTableCoversItsCountAndItsParameters) {
    // CAL with a count of 3: the count statement and three parameter
    // statements are its table, the statement behind them is a statement
    // again; a count beyond the block's end stops at the end.
    const std::vector<uint16_t> image = codeImage({stl("CAL FB 1"), callHeader(3), parameterLine(), parameterLine(),
                                                   parameterLine(), stl("U E 1.0"), stl("CAL FB 2"),
                                                   callHeader(40), parameterLine()});
    ListingMap map;
    buildListingMap(kListFromCode, map, image.data());
    std::vector<uint8_t> kinds;
    for (const ListingLine& line : map.lines) kinds.push_back(line.lineKind());
    EXPECT_EQ(kinds, (std::vector<uint8_t>{kLineCall, kLineTableCount, kLineTableWord, kLineTableWord,
                                           kLineTableWord, kLineStatement, kLineCall, kLineTableCount,
                                           kLineTableWord}));
    EXPECT_EQ(map.lines[4].kind & 0xFF, 3);
}

TEST_F(CompareDetailsText, RangesOfTheDifferenceEntries) {
    const std::vector<uint16_t> image = codeImage(
        {stl("U E 1.0"), stl("*** 1"), stl("U E 1.1"), stl("*** 2"), stl("U E 1.2"), stl("U E 1.3"), stl("BE")},
        {0x0101});
    ListingMap map;
    buildListingMap(kListFromHeader, map, image.data());
    // Lines: checksum, entry 1, then the statements from the code start.
    const struct {
        uint16_t entry;
        size_t first, last;
    } cases[] = {
        {6, 0, 2},   // the header's parameters
        {8, 2, 4},   // the code start through segment statement 1
        {9, 3, 6},   // segment 1 through segment 2
        {10, 5, 9},  // segment 2 to the end
        {7, 2, 4},   // before any segment: the code start through the first
        {20, 9, 9},  // no such stretch: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        size_t first = 0, last = 0;
        differenceRange(map, image.data(), c.entry, first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

}  // namespace
