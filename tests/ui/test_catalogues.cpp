// The two catalogue compilers: whole indexes of small fixtures written byte
// for byte, the worked cases of the text syntax, the limits of the indexes,
// the work files of the controller-type catalogue, the check word and the
// end of the last entry.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "catalogues.h"
#include "indexfixture.h"
#include "screenfixture.h"
#include "ui/catalogues.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

using testing_support::le16;
using testing_support::spanCheck;
using testing_support::wordAt;

// Start-up code words of the two catalogues alone, without the files that
// follow them in the tables.
constexpr uint16_t kModules = 0x3000;
constexpr uint16_t kTypes = 0x4008;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += static_cast<char>(v);
    return out;
}

class Catalogues : public testing_support::IndexFixture {
protected:
    // Compiles a text as the catalogue of the code word: the index, or the
    // line that ended the program.
    std::string compile(uint16_t code, const std::string& content) {
        const bool modules = code == kModules;
        const std::string name = modules ? "JEBKF" : "JEVKF";
        text(name + ".TXT", content, testing_support::kTextTime + ++builds_);
        if (console.pendingEvents() == 0) console.scriptKey('x');  // read after a fatal line
        console.clearLogs();
        if (run(code) != 0) return console.terminalOutput();
        return file(name + ".IND");
    }
    testing_support::ModuleIndex modules(const std::string& content) {
        std::string error;
        const auto index = testing_support::readModuleIndex(compile(kModules, content), error);
        EXPECT_TRUE(index.has_value()) << error;
        return index.value_or(testing_support::ModuleIndex{});
    }
    testing_support::TypeIndex types(const std::string& content) {
        std::string error;
        const auto index = testing_support::readTypeIndex(compile(kTypes, content), error);
        EXPECT_TRUE(index.has_value()) << error;
        return index.value_or(testing_support::TypeIndex{});
    }

private:
    int builds_ = 0;
};

const std::string kModuleHead = "/* m stamp 0000 ====*/\r\n";
const std::string kTypeHead = "/* t stamp 0000 ====*/\r\n";
const std::string kEnd = "/* end of catalogue */\r\n";
const std::string kBeyondModules = "\n\n\nERROR: JEBKF.TXT IS BEYOND THE CATALOGUE LIMITS!\n\n";
const std::string kBeyondTypes = "\n\n\nERROR: JEVKF.TXT IS BEYOND THE CATALOGUE LIMITS!\n\n";

// ---------------------------------------------------------------------------
// Whole indexes, byte for byte
// ---------------------------------------------------------------------------

TEST_F(Catalogues, ModuleIndexOfAFixture) {
    const std::string t = kModuleHead +
                          "@3 <0012-00F0> First;Second;A longer third text\r\n"
                          " E:0.FF\r\n"
                          " A:0.FFFF\r\n"
                          " W:1.2.3\r\n"
                          " R:25\r\n"
                          " Z:1FF\r\n"
                          "XY:12\r\n"
                          "@4 <0000-0000> x;y;z\r\n"
                          "@9 <0001-0002> Two;;\r\n"
                          " E:0.FF\r\n"
                          " I:FF.0\r\n"
                          " W:4/5\r\n"
                          " V:2\r\n" +
                          kEnd;
    // The first entry's window holds the whole rest of the text.
    const uint16_t check = spanCheck(0, t.substr(t.find("@3") + 2));
    const std::string expected =
        // magic, check word, N 3, H 32, R 73, P 8, G 44, 0xFCFC
        le16(0x7888) + le16(check) + le16(3) + le16(32) + le16(73) + le16(8) + le16(44) +
        le16(0xFCFC) +
        // directory: @4 has no record and the offset of @9; the sentinel
        le16(3) + le16(32) + le16(4) + le16(82) + le16(9) + le16(82) + le16(0) + le16(105) +
        // @3: words, text lengths, slots Z R W I S E A AE PE PA TE TA V, texts
        le16(0x0012) + le16(0x00F0) + bytes({5, 6, 19}) +
        bytes({0xFF, 0x25, 0, 0xFC, 0xFC, 0, 0xFD, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0}) +
        "FirstSecondA longer third text" +
        // @9: its E reuses pair 0, its I is pair 1, its W group 1
        le16(1) + le16(2) + bytes({3, 0, 0}) +
        bytes({0, 0, 1, 1, 0xFC, 0, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 2}) + "Two" +
        // pairs in order of first use {low, high}
        le16(0) + le16(0xFF) + le16(0xFF) + le16(0) +
        // groups in order of first use
        le16(1) + le16(2) + le16(3) + std::string(16, '\0') + le16(4) + le16(5) +
        std::string(18, '\0');
    EXPECT_EQ(compile(kModules, t), expected);
}

TEST_F(Catalogues, TypeIndexOfAFixture) {
    const std::string t = kTypeHead +
                          "@10 ;Alpha;First type\r\n"
                          " ;C:1,2,5-9,12\r\n"
                          " ;B:300\r\n"
                          " ;S:1=4+6,2=5\r\n"
                          " ;F:0S\r\n"
                          " ;G:7\r\n"
                          " ; Line one  \r\n"
                          " ;    \r\n"
                          " ; x\r\n"
                          "@11 ;Beta;Variant\r\n"
                          " ;V:10\r\n"
                          " ;C:3\r\n"
                          " ;G:1,2\r\n"
                          "@12 ;;\r\n" +
                          kEnd;
    const uint16_t check = spanCheck(0, t.substr(t.find("@10") + 3));
    const std::string expected =
        // magic, check word, N 3, H 40, area A 66, area B 17, 0xFCFC 0xFCFC
        le16(0x7887) + le16(check) + le16(3) + le16(40) + le16(66) + le16(17) + le16(0xFCFC) +
        le16(0xFCFC) +
        // directory {number, offset in A, offset in B}; @11 names a base
        le16(10) + le16(0) + le16(0) + le16(0x800B) + le16(39) + le16(13) + le16(12) + le16(62) +
        le16(15) + le16(0) + le16(66) + le16(17) +
        // @10: flags C B S F, '0', 'S'; name; title; C; B; S (G after F is
        // not taken)
        le16(0x1874) + bytes({5}) + "Alpha" + bytes({10}) + "First type" +
        bytes({8, 2, 1, 2, 0x40, 5, 9, 1, 12}) + bytes({4, 1, 255, 0x2C, 0x01}) +
        bytes({5, 0x41, 4, 6, 2, 5}) +
        // @11: flags V C G, its base, C, G
        le16(0x0085) + bytes({4}) + "Beta" + bytes({7}) + "Variant" + le16(10) + bytes({2, 1, 3}) + bytes({2, 1, 2}) +
        // @12: nothing but its flags and two empty texts
        le16(0) + bytes({0, 0}) +
        // area B: @10's two lines (the blank one is left out), then none
        bytes({8, 2, 8}) + "Line one" + bytes({1}) + "x" + bytes({0, 0, 0, 0});
    EXPECT_EQ(compile(kTypes, t), expected);
}

TEST_F(Catalogues, CataloguesWithoutEntriesAreHeadersAndSentinels) {
    EXPECT_EQ(compile(kModules, kModuleHead), le16(0x7888) + le16(0) + le16(0) + le16(20) +
                                                  le16(0) + le16(0) + le16(0) + le16(0xFCFC) +
                                                  le16(0) + le16(20));
    EXPECT_EQ(compile(kTypes, kTypeHead), le16(0x7887) + le16(0) + le16(0) + le16(22) + le16(0) +
                                              le16(0) + le16(0xFCFC) + le16(0xFCFC) + le16(0) +
                                              le16(0) + le16(0));
}

// ---------------------------------------------------------------------------
// The module catalogue's cases
// ---------------------------------------------------------------------------

TEST_F(Catalogues, ModuleHeadLines) {
    const auto index = modules(kModuleHead + "@3 <0012-00F0> First;Second;A longer third text\r\n" +
                               "@4 <0000-0000> x;y;z\r\n" + "@5" + std::string(16, ' ') +
                               "<ab12-CD34>  Pad ;  ; third ;x\r\n" + "@6" + std::string(17, ' ') +
                               "<0001-0001> too far\r\n" + "@7 <12-0034> broken\r\n" +
                               "@8 <0001-0000> only one text\r\n" + kEnd);
    ASSERT_EQ(index.entries.size(), 6u);
    const auto& first = index.entries[0];
    EXPECT_EQ(first.ident1, 0x12);
    EXPECT_EQ(first.ident2, 0xF0);
    EXPECT_EQ(first.texts, (std::array<std::string, 3>{"First", "Second", "A longer third text"}));
    EXPECT_FALSE(index.entries[1].hasRecord);  // both words 0
    // Up to 16 blanks before '<', either case of hexadecimal digits; blanks
    // around the texts dropped; text 3 runs to the end of the line.
    const auto& padded = index.entries[2];
    EXPECT_EQ(padded.ident1, 0xAB12);
    EXPECT_EQ(padded.ident2, 0xCD34);
    EXPECT_EQ(padded.texts, (std::array<std::string, 3>{"Pad", "", "third ;x"}));
    EXPECT_FALSE(index.entries[3].hasRecord);  // 17 blanks
    EXPECT_FALSE(index.entries[4].hasRecord);  // not the form <XXXX-YYYY>
    EXPECT_EQ(index.entries[5].texts, (std::array<std::string, 3>{"only one text", "", ""}));
}

TEST_F(Catalogues, ModuleOperandLines) {
    const struct {
        const char* lines;
        int slot;
        uint8_t byte;
        std::array<uint16_t, 2> pair;  // the words of a pair slot
    } cases[] = {
        {" E:0.FF\r\n", 5, 0, {0, 0xFF}},
        {" A:0.FFFF\r\n", 6, 0xFD, {0, 0xFFFF}},
        {" A:FFFF\r\n", 6, 0xFD, {0, 0xFFFF}},  // one value is the high word
        {" I:FF.0\r\n", 3, 0, {0xFF, 0}},
        {" S:1/2\r\n", 4, 0, {0, 2}},  // later values overwrite
        {" TA:3.4.5\r\n", 11, 0, {4, 5}},
        {"TE:FFFF.FFFF\r\n", 10, 0xFF, {0xFFFF, 0xFFFF}},
        {"AE:0.0\r\n", 7, 0xFC, {0, 0}},
        {"PE:FF00.0\r\n", 8, 0xF9, {0xFF00, 0}},
        {"PA:fffff\r\n", 9, 0xFD, {0, 0xFFFF}},  // five digits, the low 16 bits
        {" R:25\r\n", 1, 0x25, {}},
        {" Z:1FF\r\n", 0, 0xFF, {}},
        {" V:2.7\r\n", 12, 2, {}},  // the first value only
        {"XY:12\r\n", -1, 0, {}},   // not a key
        {"E:12\r\n", -1, 0, {}},    // a one-letter key needs its blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto index = modules(kModuleHead + "@1 <0001-0002> a;b;c\r\n" + c.lines + kEnd);
        ASSERT_EQ(index.entries.size(), 1u);
        const auto& slots = index.entries[0].slots;
        for (int s = 0; s < 13; ++s) {
            const uint8_t fresh = (s == 0 || s == 1 || s == 12) ? 0 : 0xFC;
            if (s != c.slot) {
                EXPECT_EQ(slots[static_cast<size_t>(s)], fresh) << s;
            }
        }
        if (c.slot < 0) continue;
        EXPECT_EQ(slots[static_cast<size_t>(c.slot)], c.byte);
        if (c.slot >= 3 && c.slot <= 11) {
            EXPECT_EQ(testing_support::pairOfSlot(index, c.byte), c.pair);
        }
    }
}

TEST_F(Catalogues, PairsAndGroupsAreSharedInOrderOfFirstUse) {
    const auto index =
        modules(kModuleHead + "@1 <0001-0001> a;b;c\r\n E:0.FF\r\n W:1.2.3\r\n" +
                "@2 <0002-0002> a;b;c\r\n A:1.1\r\n E:0.FF\r\n W:1.2.3\r\n" +
                "@3 <0003-0003> a;b;c\r\n W:1.2.3.4.5.6.7.8.9.A.B.C\r\n W:\r\n" + kEnd);
    ASSERT_EQ(index.entries.size(), 3u);
    EXPECT_EQ(index.entries[0].slots[5], 0);
    EXPECT_EQ(index.entries[1].slots[5], 0);  // the same pair
    EXPECT_EQ(index.entries[1].slots[6], 1);
    EXPECT_EQ(index.entries[0].slots[2], 0);
    EXPECT_EQ(index.entries[1].slots[2], 0);  // the same group
    // A group keeps eleven values; an empty W is a group of zeros, and the
    // later W of a module decides its slot.
    EXPECT_EQ(index.entries[2].slots[2], 2);
    ASSERT_EQ(index.groups.size(), 3u);
    EXPECT_EQ(index.groups[1], (std::array<uint16_t, 11>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(index.groups[2], (std::array<uint16_t, 11>{}));
    EXPECT_EQ(index.pairs, (std::vector<std::array<uint16_t, 2>>{{0, 0xFF}, {1, 1}}));
}

TEST_F(Catalogues, ParseHexListReportsWhatItConsumed) {
    const struct {
        uint8_t kind;
        const char* text;
        uint32_t result;
        std::vector<uint16_t> values;
    } cases[] = {
        {kHexPair, "0.FF\r\n", 5 * 256 + 2, {0, 0xFF}},
        {kHexPair, "FFFF\r\n", 5 * 256 + 1, {0, 0xFFFF}},
        {kHexGroup, "1.2/3 x", 6 * 256 + 3, {1, 2, 3}},
        {kHexByte, "1FF:", 4 * 256 + 1, {0x1FF}},
        {kHexNibbles, "12345678", 6 * 256 + 1, {0x2345}},  // five digits end it
        {kHexPair, "\r\n", 1 * 256 + 0, {0, 0}},
        {kHexPair, "", 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint16_t values[kGroupValues] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        const auto* text = reinterpret_cast<const uint8_t*>(c.text);
        EXPECT_EQ(parseHexList(c.kind, values, text, static_cast<int32_t>(std::strlen(c.text))),
                  c.result);
        for (size_t i = 0; i < kGroupValues; ++i)
            EXPECT_EQ(values[i], i < c.values.size() ? c.values[i] : 0) << i;
    }
}

// ---------------------------------------------------------------------------
// The controller-type catalogue's cases
// ---------------------------------------------------------------------------

TEST_F(Catalogues, TypeKeywords) {
    const struct {
        const char* body;
        uint16_t flags;
        std::string fields;  // the record after flags, name "N" and title "T"
    } cases[] = {
        // V, C and G in this order; the number gets bit 15 (checked below)
        {" ;V:7\r\n ;C:1\r\n ;G:4,5\r\n", 0x0085, le16(7) + bytes({2, 1, 1}) + bytes({2, 4, 5})},
        // C after B, and a second B, are passed over
        {" ;B:2\r\n ;C:1\r\n ;B:3\r\n", 0x0010, bytes({2, 1, 2})},
        // F with '0' and 'S'; a G after it is passed over
        {" ;F:0S\r\n ;G:1\r\n", 0x1840, ""},
        {" ;F:BGF12x\r\n", 0x6740, ""},
        {" ;F: ;G:9\r\n", 0x00C0, bytes({1, 9})},  // F without letters leaves G
        // an invalid list is left out with its flag
        {" ;C:3-5-7\r\n", 0x0000, ""},
        {" ;C:300\r\n", 0x0004, bytes({4, 1, 255, 0x2C, 0x01})},
        {" ;C:m5,0m5\r\n", 0x0004, bytes({7, 2, 255, 0xCB, 0xFF, 255, 0xCB, 0xFF})},
        {" ;S:1=4+6,2=5\r\n", 0x0020, bytes({5, 0x41, 4, 6, 2, 5})},
        {" ;S:0=40 ,1=41\r\n", 0x0020, bytes({2, 0, 40})},  // a blank ends the presets
        {" ;d:8 ;b:9\r\n", 0x0018, bytes({2, 1, 8}) + bytes({2, 1, 9})},  // either case
        {" ;X:1 ;C 2 ;C:3\r\n", 0x0004, bytes({2, 1, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto index = types(kTypeHead + "@5 ;N;T\r\n" + c.body + kEnd);
        ASSERT_EQ(index.entries.size(), 1u);
        const auto& entry = index.entries[0];
        EXPECT_EQ(entry.flags, c.flags);
        EXPECT_EQ(entry.record, le16(c.flags) + "\x01N\x01T" + c.fields);
        EXPECT_EQ(entry.number, (c.flags & 1) ? 0x8005 : 5);
    }
}

TEST_F(Catalogues, TypeTextLines) {
    const auto index = types(kTypeHead + "@1 part one;Name ;  Title  \r\n" +
                             " ;   \r\n"  // blanks only: not stored
                             " ; a\r\n"   // one character
                             " ;  indented  \r\n"
                             ";  not seen: the first character after a line end\r\n"
                             " ;V:2\r\n"
                             "; not seen after a V line\r\n"
                             " ;C:1\r\n"
                             "; seen after a list that ends its line\r\n"
                             " ;S:1=2\r\n"
                             "; not seen after an S line\r\n" +
                             kEnd);
    ASSERT_EQ(index.entries.size(), 1u);
    const auto& entry = index.entries[0];
    EXPECT_EQ(entry.name, "Name");
    EXPECT_EQ(entry.title, "Title");
    EXPECT_EQ(entry.lines,
              (std::vector<std::string>{"a", " indented", "seen after a list that ends its line"}));
    EXPECT_EQ(entry.widest, 36);
    // Text lines set no flag: V, the first keyword, is taken after them.
    EXPECT_EQ(entry.base, 2);
}

TEST_F(Catalogues, ParseDecimalValue) {
    const struct {
        const char* text;
        uint16_t value;
        int32_t end;
    } cases[] = {
        {"12,", 12, 2},
        {"123456", static_cast<uint16_t>(123456), 6},
        {"1234567", 57920, 6},
        {"mA", static_cast<uint16_t>(-65), 2},
        {"00mA", static_cast<uint16_t>(-65), 4},
        {"1mA", 1, 1},
        {"x", 0, 0},
        {"m", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t position = 0;
        EXPECT_EQ(parseDecimalValue(reinterpret_cast<const uint8_t*>(c.text),
                                    static_cast<int32_t>(std::strlen(c.text)), position),
                  c.value);
        EXPECT_EQ(position, c.end);
    }
}

TEST_F(Catalogues, LongCountGroupsAreSplitBeforeTheRangeMark) {
    // 64 single values would give the count 0x40, which marks a range: the
    // 64th value opens a new count group.
    std::string values;
    for (int i = 1; i <= 64; ++i) values += (i > 1 ? "," : "") + std::to_string(i);
    const auto index = types(kTypeHead + "@1 ;N;T\r\n ;C:" + values + "\r\n" + kEnd);
    ASSERT_EQ(index.entries.size(), 1u);
    const std::string& record = index.entries[0].record;
    const size_t list = 2 + 2 + 2;
    EXPECT_EQ(static_cast<uint8_t>(record[list]), 66);
    EXPECT_EQ(static_cast<uint8_t>(record[list + 1]), 63);
    EXPECT_EQ(static_cast<uint8_t>(record[list + 65]), 1);
    EXPECT_EQ(static_cast<uint8_t>(record[list + 66]), 64);
    ASSERT_TRUE(index.entries[0].c.has_value());
    EXPECT_EQ(index.entries[0].c->size(), 64u);
}

// ---------------------------------------------------------------------------
// The work files of the controller-type catalogue
// ---------------------------------------------------------------------------

TEST_F(Catalogues, BothAreasSpillPastTheirMarkAndLeaveNoWorkFiles) {
    // 40 types, each a record of 2 + 3 + 81 bytes and a text block of 2 +
    // 2 x 41 bytes: both areas pass 3000 bytes and go to their work files.
    std::string t = kTypeHead;
    std::string records, blocks, directory;
    const std::string title(80, 'T');
    const std::string line(40, 'L');
    for (int i = 0; i < 40; ++i) {
        const std::string name = "N" + std::to_string(10 + i);
        t += "@" + std::to_string(100 + i) + " ;" + name + ";" + title + "\r\n ; " + line +
             "\r\n ; " + line + "\r\n";
        directory += le16(static_cast<uint16_t>(100 + i)) +
                     le16(static_cast<uint16_t>(records.size())) +
                     le16(static_cast<uint16_t>(blocks.size()));
        records += le16(0) + bytes({3}) + name + bytes({80}) + title;
        blocks += bytes({40, 2, 40}) + line + bytes({40}) + line;
    }
    t += kEnd;
    ASSERT_GT(records.size(), 3000u);
    ASSERT_GT(blocks.size(), 3000u);
    directory += le16(0) + le16(static_cast<uint16_t>(records.size())) +
                 le16(static_cast<uint16_t>(blocks.size()));
    const std::string index = compile(kTypes, t);
    ASSERT_GE(index.size(), 4u);
    const uint16_t check = wordAt(index, 2);
    EXPECT_EQ(index, le16(0x7887) + le16(check) + le16(40) + le16(16 + 6 * 41) +
                         le16(static_cast<uint16_t>(records.size())) +
                         le16(static_cast<uint16_t>(blocks.size())) + le16(0xFCFC) + le16(0xFCFC) +
                         directory + records + blocks);
    EXPECT_EQ(files(), (std::set<std::string>{"JEVKF.TXT", "JEVKF.IND"}));

    // A failed build removes them as well: the last entry breaks a limit
    // after both areas went to their files.
    const std::string failing =
        t.substr(0, t.size() - kEnd.size()) + "@999 ;" + std::string(33, 'n') + ";t\r\n" + kEnd;
    EXPECT_EQ(compile(kTypes, failing), kBeyondTypes);
    EXPECT_EQ(files(), (std::set<std::string>{"JEVKF.TXT", "JEVKF.IND"}));
    EXPECT_EQ(file("JEVKF.IND"), index);  // the old index stays
}

TEST_F(Catalogues, WorkFilesAreNamedAfterTheTextAndEmptiedFirst) {
    // Old work files are emptied and then removed; a work file that cannot
    // be made fails the build.
    dir.write("JEVKF._I0", std::string(5000, 'z'));
    dir.write("JEVKF._I1", "old");
    ASSERT_EQ(compile(kTypes, kTypeHead + "@1 ;N;T\r\n ; line\r\n" + kEnd).size(), 28u + 6 + 7);
    EXPECT_EQ(files(), (std::set<std::string>{"JEVKF.TXT", "JEVKF.IND"}));

    ASSERT_TRUE(plat::makeDirectory(dir.file("JEVKF._I1")));
    EXPECT_EQ(compile(kTypes, kTypeHead + "@2 ;N;T\r\n" + kEnd),
              "\n\n\nERROR: JEVKF.IND CANNOT BE WRITTEN IN THE PROGRAM DIRECTORY!\n\n");
    EXPECT_FALSE(dir.exists("JEVKF._I0"));
}

class CatalogueMessages : public testing_support::ScreenFixture {
protected:
    CatalogueMessages() : ScreenFixture(testing_support::MessageTexts::Shipped) {}
};

TEST_F(CatalogueMessages, TextPathTooShortForTheWorkFilesIsAnInternalError) {
    CatalogueScan scan;
    scan.textPath = "TX";
    EXPECT_EQ(uinit4(scan), kIndexNotCreatable);
    EXPECT_NE(screen().find("Internal error at rinx3: uinit4."), std::string::npos) << screen();
}

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

TEST_F(Catalogues, ModuleLimitsEndTheBuildWithTheirReason) {
    auto moduleWith = [](const std::string& head, const std::string& lines) {
        return kModuleHead + "@1 <0001-0001> " + head + "\r\n" + lines + kEnd;
    };
    auto repeated = [](int count, auto line) {
        std::string out;
        for (int i = 0; i < count; ++i) out += line(i);
        return out;
    };
    const auto pairLine = [](int i) { return " E:" + std::to_string(i + 1) + ".0\r\n"; };
    const auto groupLine = [](int i) { return " W:" + std::to_string(i + 1) + "\r\n"; };
    const std::string t32(32, 'a'), t80(80, 'c');
    // Records of 164 bytes: 24 of them fit into 4096 bytes, 25 do not.
    auto fullModules = [&](int count) {
        std::string out = kModuleHead;
        for (int i = 0; i < count; ++i)
            out += "@" + std::to_string(i + 1) + " <0001-0001> " + t32 + ";" + t32 + ";" + t80 +
                   "\r\n";
        return out + kEnd;
    };
    const struct {
        const char* what;
        std::string fits, beyond;
    } cases[] = {
        {"200 pairs", moduleWith("a;b;c", repeated(200, pairLine)),
         moduleWith("a;b;c", repeated(201, pairLine))},
        {"36 groups", moduleWith("a;b;c", repeated(36, groupLine)),
         moduleWith("a;b;c", repeated(37, groupLine))},
        {"text 1", moduleWith(t32 + ";b;c", ""), moduleWith(t32 + "a;b;c", "")},
        {"text 2", moduleWith("a;" + t32 + ";c", ""), moduleWith("a;" + t32 + "b;c", "")},
        {"text 3", moduleWith("a;b;" + t80, ""), moduleWith("a;b;" + t80 + "c", "")},
        {"4096 bytes", fullModules(24), fullModules(25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wordAt(compile(kModules, c.fits), 0), 0x7888);
        EXPECT_EQ(compile(kModules, c.beyond), kBeyondModules);
    }
}

TEST_F(Catalogues, TypeLimitsEndTheBuildWithTheirReason) {
    auto typeWith = [](const std::string& head, const std::string& body) {
        return kTypeHead + "@1 " + head + "\r\n" + body + kEnd;
    };
    // A list of n single values below 255 takes n bytes and a count byte
    // for every 63 of them.
    auto list = [](int count) {
        std::string out = " ;C:";
        for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::string("1");
        return out + "\r\n";
    };
    // Text lines of area B: the first type fills its buffer to exactly
    // 3000 bytes (no spill), so the next may add at most 1096.
    auto lines = [](std::vector<int> lengths) {
        std::string out;
        for (const int n : lengths)
            out += " ; " + std::string(static_cast<size_t>(n), 'x') + "\r\n";
        return out;
    };
    const std::vector<int> eleven(11, 255);
    std::vector<int> toMark = eleven;
    toMark.push_back(181);  // 2 + 11 x 256 + 182 = 3000
    auto twoTypes = [&](int lastLine) {
        return kTypeHead + "@1 ;a;b\r\n" + lines(toMark) + "@2 ;c;d\r\n" +
               lines({255, 255, 255, 255, lastLine}) + kEnd;
    };
    const std::string t32(32, 'n'), t80(80, 't');
    const struct {
        const char* what;
        std::string fits, beyond;
    } cases[] = {
        {"list of 255 bytes", typeWith(";n;t", list(251)), typeWith(";n;t", list(252))},
        {"text line of 255", typeWith(";n;t", lines({255})), typeWith(";n;t", lines({256}))},
        {"buffer above the mark", twoTypes(69), twoTypes(70)},
        {"part before the name", typeWith(t32 + ";n;t", ""), typeWith(t32 + "x;n;t", "")},
        {"name", typeWith(";" + t32 + ";t", ""), typeWith(";" + t32 + "x;t", "")},
        {"title", typeWith(";n;" + t80, ""), typeWith(";n;" + t80 + "x", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wordAt(compile(kTypes, c.fits), 0), 0x7887);
        EXPECT_EQ(compile(kTypes, c.beyond), kBeyondTypes);
    }
}

// ---------------------------------------------------------------------------
// The check word and the end of the last entry
// ---------------------------------------------------------------------------

TEST_F(Catalogues, CheckWordFollowsTheWindowLoads) {
    // The first module's operand lines fill most of a window; the second
    // ends beyond it and is loaded again from its own text, the third lies
    // inside the second load.
    std::string first = "@1 <0001-0001> a;b;c\r\n";
    while (first.size() < 3000) first += " Z:12\r\n";
    const std::string second =
        "@2 <0002-0002> d;e;" + std::string(70, 'f') + "\r\n" + std::string(1100, ' ') + "\r\n";
    const std::string t = kModuleHead + first + second + "@3 <0003-0003> g;h;i\r\n" + kEnd;
    const size_t one = t.find("@1") + 2, two = t.find("@2") + 2;
    const uint16_t expected = spanCheck(spanCheck(0, t.substr(one, 4096)), t.substr(two, 4096));
    const std::string index = compile(kModules, t);
    EXPECT_EQ(wordAt(index, 2), expected);
    EXPECT_EQ(wordAt(index, 4), 3);
}

TEST_F(Catalogues, EndOfTheLastEntryCutsItsLastPrintableCharacter) {
    // The last printable character of the final 8 bytes ends the last
    // entry: a catalogue that ends with its data loses that character, one
    // that ends with a closing comment loses only the comment's.
    const std::string last = "@1 <0001-0001> a;b;xyz\r\n";
    EXPECT_EQ(modules(kModuleHead + last).entries.at(0).texts[2], "xy");
    EXPECT_EQ(modules(kModuleHead + last + kEnd).entries.at(0).texts[2], "xyz");
    const std::string type = "@1 ;n;t\r\n ; line\r\n";
    EXPECT_EQ(types(kTypeHead + type).entries.at(0).lines, std::vector<std::string>{"lin"});
    EXPECT_EQ(types(kTypeHead + type + kEnd).entries.at(0).lines, std::vector<std::string>{"line"});
}

}  // namespace
