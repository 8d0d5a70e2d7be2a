// The pieces of the controller information screens: the module texts read
// through their index (also from damaged indexes), the fail-safe modules'
// names from the catalogue's module list, the marks of the system
// configuration, and the error stack's selection, item list and record.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "fileopens.h"
#include "online/info.h"
#include "online_fixture.h"
#include "ui/ui.h"

namespace {

using namespace info;

// Module texts: a text file of the test's own and its index made by the
// program's indexer.
class ModuleTexts : public online_test::ScreenFixture {
protected:
    // The base set-up has to run first, since the text file and its index go into the fixture's
    // directory. The number 3 is skipped, which leaves 24 records: 24 is the 23rd and 25 the 24th,
    // both behind the first 20.
    void SetUp() override {
        ScreenFixture::SetUp();
        // 25 numbers, so that the last ones lie in the index's second block
        // of 20 records; 384 has no text.
        std::string text = "/* module texts */\r\n";
        // The numbers are multiples of 128 because the low seven bits of a module word do not
        // belong to its number. The special bodies serve one case each: a doubled "@", a text of
        // 15 characters that is one too long to show, and one found in a later block.
        for (int k = 1; k <= 25; ++k) {
            if (k == 3) continue;
            std::string body = "Module " + std::to_string(k);
            if (k == 2) body = "A@@B";
            if (k == 4) body = "Fifteen chars!!";
            if (k == 24) body = "Late module";
            text += "@" + std::to_string(128 * k) + "\r\n" + body + "\r\n";
        }
        dir.write("JEBKS.TXT", text);
        // A fatal failure in the set-up makes the framework skip the test body, so no test runs
        // without an index.
        ASSERT_EQ(buildSortedTextIndex(3, dir.file("JEBKS.TXT").c_str()), 0);
    }
    // The lookup keeps its two files open between calls. Every test here uses the same two names,
    // so a pair left open would answer the next test from this test's files.
    void TearDown() override {
        closeNumberedText();
        ScreenFixture::TearDown();
    }
    // Gives a failed lookup a text of its own, so that it can't be mistaken for an entry whose
    // text is empty. The extra byte of the buffer is for the closing zero.
    std::string lookup(uint16_t number) {
        char text[kNumberedTextRead + 1];
        return lookupNumberedText(kModuleTextName, kModuleIndexName, number, text) ? text : "<not found>";
    }
};

TEST_F(ModuleTexts, AModuleWordShowsItsTextCutOrItsNumber) {
    struct Case {
        uint16_t word;
        const char* shown;
    };
    // In registry order: the memory of the previous text carries on.
    const Case cases[] = {
        {128, "Module 1"},
        {0xFF80, "Module 1"},          // the module before, again
        {256 | 0x25, "A@B"},           // low bits are no part of the number; "@@" is one '@'
        {384, "@-00384"},              // no text
        {512, "Fifteen chars!"},       // cut at 14
        {0, ""},                       // empty position
        {0xFF80, "Fifteen chars!"},
        {128 * 24, "Late module"},     // a later block of the index
        {128 * 25, "Module 25"},
    };
    // One memory serves the whole table; made anew for each word it would leave 0xFF80 nothing to
    // repeat. The second 0xFF80 follows 512 and then 0 and still shows the text of 512, so an
    // empty position must not clear the memory.
    ModuleTextMemory previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        char text[kModuleTextShown + 1];
        standardModuleText(c.word, previous, text);
        EXPECT_STREQ(text, c.shown);
    }
}

TEST_F(ModuleTexts, ATextEndsAtItsLineEndAndASingleAt) {
    // Three ways for a text to end. That of 128 stops at its line end, so "second" is dropped;
    // that of 256 stops at the "@" of the next number; that of 384 stops at 0x1A, the DOS
    // end-of-file character. The escape ends before "more" because "m" is no hex digit.
    dir.write("JEBKS.TXT", "@128\r\nfirst\tline\r\nsecond@256\r\nnext@384\r\nlast\x1Amore");
    ::unlink(dir.file("JEBKS.IND").c_str());
    // The index from the set-up describes the old text and is removed first, so the lookups below
    // depend on the one built here.
    ASSERT_EQ(buildSortedTextIndex(3, dir.file("JEBKS.TXT").c_str()), 0);
    closeNumberedText();
    EXPECT_EQ(lookup(128), "first line");  // the tab shows as a blank
    EXPECT_EQ(lookup(256), "next");
    EXPECT_EQ(lookup(384), "last");
}

TEST_F(ModuleTexts, ADamagedIndexFindsNothing) {
    const std::string good = testing_support::readFile(dir.file("JEBKS.IND"));
    // Shows that the intact index finds 640, so that the failures below come from the damage and
    // not from a missing entry.
    ASSERT_EQ(lookup(640), "Module 5");
    // The index begins with its count, low byte first. The change is made in a copy, so each case
    // starts from the good index.
    auto withCount = [&](uint16_t count) {
        std::string index = good;
        index[0] = static_cast<char>(count & 0xFF);
        index[1] = static_cast<char>(count >> 8);
        return index;
    };
    // The record of 640 pointing far behind the text's end.
    std::string offsetPast = good;
    // Records of 6 bytes follow the 2-byte count, each starting with its number low byte first, so
    // 640 = 0x0280 is found as 80 02. Both sides of the comparison are char, so it holds whether
    // char is signed or not. Only the last byte of the record is changed; the number still
    // matches.
    for (size_t at = 2; at + 6 <= good.size(); at += 6)
        if (good[at] == '\x80' && good[at + 1] == '\x02') offsetPast[at + 5] = '\x7F';
    struct Case {
        const char* what;
        std::string index;
        uint16_t number;
    };
    // The first case keeps the count and three records, 128, 256 and 512, so 640, the fourth, is
    // cut off. With the count 0xFFFF the record of 640 is still whole, yet nothing may be found: a
    // count that doesn't fit the file rules out the entire index.
    const Case cases[] = {
        {"cut in its first block", good.substr(0, 2 + 6 * 3), 640},
        {"cut after the count", good.substr(0, 2), 128},
        {"only one byte", good.substr(0, 1), 128},
        {"empty", "", 128},
        {"a count past its end", withCount(0xFFFF), 640},
        {"an offset past the text", offsetPast, 640},
        {"foreign bytes", std::string(300, '\xFF'), 0xFF80 & 0xFF80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without closing, the lookup would go on with the pair it already holds and would not see
        // the damaged file.
        closeNumberedText();
        dir.write("JEBKS.IND", c.index);
        EXPECT_EQ(lookup(c.number), "<not found>");
    }
    // The same holds for the missing index: only a closed pair makes the lookup try to open the
    // file again.
    closeNumberedText();
    ::unlink(dir.file("JEBKS.IND").c_str());
    EXPECT_EQ(lookup(128), "<not found>");  // no index at all
}

TEST_F(ModuleTexts, ThePairIsOpenedAgainOnlyForAnotherPair) {
    dir.write("OTHER.TXT", "@7\r\nseven\r\n");
    ASSERT_EQ(buildSortedTextIndex(3, dir.file("OTHER.TXT").c_str()), 0);
    // The counter starts after both indexes are built, so the indexer's own opening of the files
    // is not counted.
    testing_support::FileOpenCounter opens(dir.path());
    ASSERT_TRUE(opens.watching());
    EXPECT_EQ(lookup(128), "Module 1");
    EXPECT_EQ(lookup(640), "Module 5");
    EXPECT_EQ(lookup(384), "<not found>");
    // Three lookups, one of them without a result, cost one opening of each file. A number that
    // isn't found must not make the pair open again.
    EXPECT_EQ(opens.take(), (std::map<std::string, int>{{"JEBKS.TXT", 1}, {"JEBKS.IND", 1}}));
    char text[kNumberedTextRead + 1];
    ASSERT_TRUE(lookupNumberedText("OTHER.TXT", "OTHER.IND", 7, text));
    EXPECT_STREQ(text, "seven");
    EXPECT_EQ(lookup(128), "Module 1");
    // Taking the counts also resets them, which is why JEBKS stands at 1 here and not at 2. It is
    // opened again at all because only one pair is remembered: going to OTHER gave it up.
    EXPECT_EQ(opens.take(), (std::map<std::string, int>{
                                {"OTHER.TXT", 1}, {"OTHER.IND", 1}, {"JEBKS.TXT", 1}, {"JEBKS.IND", 1}}));
}

// --- fail-safe module names ---

// A module list as section 1 of the catalogue lays it out: 0xFF00, the
// count, then {number, id1, id2, name length, 15 name bytes}, low byte
// first.
struct ListEntry {
    uint16_t id1, id2;
    std::string name;
};
// A mark or count other than the default makes a damaged list; a count of -1 stands for the real
// number of entries.
std::vector<uint8_t> moduleList(const std::vector<ListEntry>& entries, uint16_t mark = 0xFF00,
                                int count = -1) {
    // An entry has 2 + 2 + 2 + 1 + 15 = 22 bytes behind the 4 bytes of mark and count. The zero
    // fill leaves the unused name bytes at 0.
    std::vector<uint8_t> list(4 + 22 * entries.size(), 0);
    auto put = [&](size_t at, uint16_t w) {
        list[at] = static_cast<uint8_t>(w & 0xFF);
        list[at + 1] = static_cast<uint8_t>(w >> 8);
    };
    put(0, mark);
    put(2, static_cast<uint16_t>(count < 0 ? static_cast<int>(entries.size()) : count));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry i starts at 4 + 22 * i, the fourth of four at 70, and the list then ends at 92.
        const size_t at = 4 + 22 * i;
        put(at, static_cast<uint16_t>(i + 1));
        put(at + 2, entries[i].id1);
        put(at + 4, entries[i].id2);
        list[at + 6] = static_cast<uint8_t>(entries[i].name.size());
        // The copy goes by the length of the name alone, so a name may have at most 15 bytes; a
        // longer one would run into the next entry or past the list.
        std::memcpy(&list[at + 7], entries[i].name.data(), entries[i].name.size());
    }
    return list;
}

TEST(FailSafeModuleNames, FromTheModuleListOrTheIdentification) {
    const std::vector<ListEntry> entries = {
        {0x0110, 0x0001, "DI 16"},
        {0x0120, 0x0001, "Fifteen chars!!"},
        {0x0210, 0x0001, ""},
        {0x8001, 0x0008, "TP 8"},
    };
    const std::vector<uint8_t> list = moduleList(entries);
    struct Case {
        const char* what;
        std::vector<uint8_t> section;
        uint16_t id1, id2;
        const char* shown;
    };
    // Both identification words must match in their order. Without a usable name they are shown in
    // hex: "@@-0210.0001" fills exactly the 12 characters a name may have. An overlong count is
    // cut to the entries in the buffer, so "TP 8" is still found. With 91 bytes instead of 92 the
    // last entry is incomplete and does not count.
    const Case cases[] = {
        {"found", list, 0x0110, 0x0001, "DI 16"},
        {"the last entry", list, 0x8001, 0x0008, "TP 8"},
        {"cut at 12", list, 0x0120, 0x0001, "Fifteen char"},
        {"an empty name", list, 0x0210, 0x0001, "@@-0210.0001"},
        {"unknown", list, 0x8001, 0x0003, "@@-8001.0003"},
        {"the pair swapped", list, 0x0001, 0x0110, "@@-0001.0110"},
        {"empty position", list, 0, 0, ""},
        {"no 0xFF00 at its start", moduleList(entries, 0xFF01), 0x0110, 0x0001, "@@-0110.0001"},
        {"a cleared section", std::vector<uint8_t>(100, 0), 0x0110, 0x0001, "@@-0110.0001"},
        // A count beyond the buffer: only the entries in it are read.
        {"count past the buffer", moduleList(entries, 0xFF00, 5000), 0x8001, 0x0008, "TP 8"},
        {"count past the buffer, not found", moduleList(entries, 0xFF00, 5000), 0x1234, 0x0001,
         "@@-1234.0001"},
        {"cut in an entry", std::vector<uint8_t>(list.begin(), list.end() - 1), 0x8001, 0x0008,
         "@@-8001.0008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char name[kModuleNameShown + 1];
        failSafeModuleName(c.section.data(), c.section.size(), c.id1, c.id2, name);
        EXPECT_STREQ(name, c.shown);
    }
}

// --- system configuration marks ---

TEST(ConfigurationMarks, EverySizeCodeOfTheThreeTables) {
    // The place of a mark and its text. The texts are seven characters wide, blanks included, so a
    // shifted blank counts as an error: code 12 of the fail-safe table is "  256k " but code 17 is
    // "   256k".
    struct Expected {
        int column, row;
        const char* text;
    };
    // Written from the table of memory sizes, code 1 to 31.
    const Expected standard[31] = {
        {30, 8, "  64k  "},  {30, 8, "  64k  "},  {30, 10, "  64k  "}, {38, 8, "  128k "},
        {38, 10, "  128k "}, {46, 8, "  256k "},  {46, 10, "  256k "}, {54, 8, "  512k "},
        {54, 10, "  512k "}, {62, 8, "Adapter"},  {62, 10, " 1024k "}, {46, 8, "  256k "},
        {54, 8, "  512k "},  {62, 8, "  ?0E? "},  {62, 8, "  ---- "},  {62, 8, "  ?10? "},
        {62, 8, "  ?11? "},  {62, 8, "  ?12? "},  {62, 8, "  ?13? "},  {62, 8, "  ?14? "},
        {62, 8, "  ?15? "},  {62, 8, "  ?16? "},  {62, 8, "  ?17? "},  {62, 8, "  ?18? "},
        {62, 8, "  ?19? "},  {62, 8, "  ?1A? "},  {62, 8, "  ?1B? "},  {62, 8, "  ?1C? "},
        {62, 8, "  ?1D? "},  {62, 8, "  ?1E? "},  {62, 8, "  ?1F? "},
    };
    const Expected failSafe[31] = {
        {30, 14, "  64k  "}, {30, 14, "  ---- "}, {46, 14, "  256k "}, {30, 14, "  ---- "},
        {30, 14, "  ---- "}, {30, 14, "  ---- "}, {30, 14, "  ---- "}, {30, 14, "  ---- "},
        {30, 14, "  ---- "}, {30, 14, "  ---- "}, {30, 14, "  ---- "}, {46, 14, "  256k "},
        {54, 14, "  512k "}, {62, 14, " 1024k "}, {30, 14, "  ---- "}, {62, 14, "   2M  "},
        {46, 14, "   256k"}, {62, 14, "   4M  "}, {62, 14, "   8M  "}, {62, 14, "  16M  "},
        {62, 14, "  ?14? "}, {62, 14, "  ?15? "}, {62, 14, "  ?16? "}, {62, 14, "  ?17? "},
        {62, 14, "  ?18? "}, {62, 14, "  ?19? "}, {62, 14, "  ?1A? "}, {62, 14, "  ?1B? "},
        {62, 14, "  ?1C? "}, {62, 14, "  ?1D? "}, {62, 14, "  ?1E? "},
    };
    // The same columns and texts as the first table, one row lower: rows 9 and 11 for 8 and 10.
    // Code 11 is the exception, with row 9 here and row 10 there, so this table can't be derived
    // from the first by adding 1.
    const Expected standardOfFailSafe[31] = {
        {30, 9, "  64k  "},  {30, 9, "  64k  "},  {30, 11, "  64k  "}, {38, 9, "  128k "},
        {38, 11, "  128k "}, {46, 9, "  256k "},  {46, 11, "  256k "}, {54, 9, "  512k "},
        {54, 11, "  512k "}, {62, 9, "Adapter"},  {62, 9, " 1024k "},  {46, 9, "  256k "},
        {54, 9, "  512k "},  {62, 9, "  ?0E? "},  {62, 9, "  ---- "},  {62, 9, "  ?10? "},
        {62, 9, "  ?11? "},  {62, 9, "  ?12? "},  {62, 9, "  ?13? "},  {62, 9, "  ?14? "},
        {62, 9, "  ?15? "},  {62, 9, "  ?16? "},  {62, 9, "  ?17? "},  {62, 9, "  ?18? "},
        {62, 9, "  ?19? "},  {62, 9, "  ?1A? "},  {62, 9, "  ?1B? "},  {62, 9, "  ?1C? "},
        {62, 9, "  ?1D? "},  {62, 9, "  ?1E? "},  {62, 9, "  ?1F? "},
    };
    const std::pair<SizeTable, const Expected*> tables[] = {
        {SizeTable::Standard, standard},
        {SizeTable::FailSafe, failSafe},
        {SizeTable::StandardOfFailSafe, standardOfFailSafe},
    };
    for (const auto& [table, expected] : tables) {
        // Runs one code past each end. 0 and 32 must be refused, and their mark is not looked at;
        // code 1 is element 0 of the expected table.
        for (int code = 0; code <= 32; ++code) {
            SCOPED_TRACE(testing::Message() << "table " << static_cast<int>(table) << " code " << code);
            Mark mark;
            const bool valid = code >= 1 && code <= 31;
            ASSERT_EQ(memorySizeMark(table, code, mark), valid);
            if (!valid) continue;
            EXPECT_EQ(mark.column, expected[code - 1].column);
            EXPECT_EQ(mark.row, expected[code - 1].row);
            EXPECT_STREQ(mark.text, expected[code - 1].text);
        }
    }
}

TEST(ConfigurationMarks, TheStateByteMarksStateControlAndBattery) {
    struct Case {
        bool failSafe;
        uint8_t state;
        std::vector<std::string> marks;  // "column,row:text"
    };
    // On the fail-safe side the values 0, 2 and 4 give STOP, RUN and ERROR, and 6 gives no state
    // mark, so the number of marks varies; bit 0x80 has no effect there. On the standard side 0x80
    // decides RUN and 0x40 ON, while 0x06 changes nothing. Bit 0x10 is the battery on both.
    const Case cases[] = {
        {true, 0x02, {"23,19:  RUN  ", "70,19: EMPTY  "}},
        {true, 0x00 | 0x10, {"31,19:  STOP  ", "61,19:   OK   "}},
        {true, 0x04 | 0x80, {"31,19: ERROR  ", "70,19: EMPTY  "}},
        {true, 0x06 | 0x10, {"61,19:   OK   "}},  // no state of the three
        {false, 0x80 | 0x40 | 0x10, {"2,19:  RUN  ", "31,19:   ON   ", "61,19:   OK   "}},
        {false, 0x00, {"10,19:  STOP  ", "40,19:   OFF  ", "70,19:  LEER  "}},
        {false, 0x06, {"10,19:  STOP  ", "40,19:   OFF  ", "70,19:  LEER  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.failSafe ? "FS " : "ST ") << int(c.state));
        Mark marks[3];
        // The count returned tells how many of the three places are filled. It is checked too,
        // since the list compared below has just that many elements.
        const int n = stateMarks(c.failSafe, c.state, marks);
        std::vector<std::string> got;
        for (int i = 0; i < n; ++i)
            got.push_back(std::to_string(marks[i].column) + "," + std::to_string(marks[i].row) + ":" + marks[i].text);
        EXPECT_EQ(got, c.marks);
    }
}

// The number is right-aligned in five places with at least three digits, and two blanks follow: 5
// gives "  005  " and 65534 gives "65534  ". Only 0xFFFF means not available. Seven characters and
// the closing zero fill the buffer of 8.
TEST(ConfigurationMarks, ValuesShowInThreeDigitsOrAsNotAvailable) {
    const std::pair<uint16_t, const char*> cases[] = {
        {5, "  005  "}, {0, "  000  "}, {999, "  999  "}, {0xFFFF, "  ---  "}, {1000, " 1000  "}, {65534, "65534  "},
    };
    for (const auto& [value, shown] : cases) {
        char text[8];
        formatValue(value, text);
        EXPECT_STREQ(text, shown) << value;
    }
}

// --- error stack ---

// A stack reply of entries {w0, w1, w2, w3}, each word high byte first.
std::vector<uint8_t> stackReply(const std::vector<std::array<uint16_t, 4>>& entries) {
    // Eight bytes per entry, in the opposite byte order to the module list above: 0x0105 becomes
    // 01 05.
    std::vector<uint8_t> reply;
    for (const auto& e : entries)
        for (uint16_t w : e) {
            reply.push_back(static_cast<uint8_t>(w >> 8));
            reply.push_back(static_cast<uint8_t>(w & 0xFF));
        }
    return reply;
}

TEST(ErrorStackItems, TheItemListOfSixEntriesTheLastTwoEmpty) {
    const std::vector<uint8_t> reply = stackReply({
        {0x0105, 0x0001, 0xFFFF, 0xFFFF},
        {0x0021, 0x0002, 0xFFFF, 0x0007},
        {0x0130, 0x0003, 0x1234, 0xFFFF},
        {0x0044, 0x0004, 0x0012, 0x0056},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0xFFFF, 0x0000, 0x0000, 0x0000},
    });
    const ErrorStackSelection selection = selectErrorEntries(reply.data(), static_cast<int>(reply.size()), 0);
    EXPECT_EQ(selection.count, 6);
    // The last entry counts as empty although its other words are 0: 0xFFFF in w0 alone decides.
    // The newest filled entry is then 6 - 2 - 1 = 3.
    EXPECT_EQ(selection.empty, 2);
    EXPECT_EQ(selection.first, 3);
    // The filler 0xEE shows at the end of the test that nothing is written behind the returned
    // length.
    std::vector<uint8_t> items(kErrorItemBytes, 0xEE);
    const int length = buildErrorStackItems(reply.data(), selection, items.data(), items.size());
    // 20 bytes of preamble, then for each entry w0, w1, the number of detail bytes and those of w2
    // and w3 that are not 0xFFFF. The entries take 10 + 8 + 8 + 6 = 32 bytes, 52 in all. Where a
    // single detail is left, only its length is given and not which word it came from.
    const std::vector<uint8_t> golden = {
        0x00, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x54, 0x00, 0x54, 0x00, 0x47, 0x00, 0x1B, 0x00, 0x1B,
        // newest first: entry 3, both details
        0x00, 0x44, 0x00, 0x04, 0x00, 0x04, 0x00, 0x12, 0x00, 0x56,
        // entry 2, w2 only
        0x01, 0x30, 0x00, 0x03, 0x00, 0x02, 0x12, 0x34,
        // entry 1, w3 only
        0x00, 0x21, 0x00, 0x02, 0x00, 0x02, 0x00, 0x07,
        // entry 0, no details
        0x01, 0x05, 0x00, 0x01, 0x00, 0x00,
    };
    ASSERT_EQ(length, static_cast<int>(golden.size()));
    EXPECT_EQ(std::vector<uint8_t>(items.begin(), items.begin() + length), golden);
    EXPECT_EQ(items[static_cast<size_t>(length)], 0xEE);
}

TEST(ErrorStackItems, TheShownEntries) {
    // An entry without details takes 6 bytes in the item list, so the length checked below tells
    // how many entries were written.
    const std::array<uint16_t, 4> filled = {0x0101, 0x0001, 0xFFFF, 0xFFFF};
    const std::array<uint16_t, 4> empty = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    auto stack = [&](int filledCount, int emptyCount) {
        std::vector<std::array<uint16_t, 4>> entries(static_cast<size_t>(filledCount), filled);
        entries.insert(entries.end(), static_cast<size_t>(emptyCount), empty);
        return stackReply(entries);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        uint16_t withheld;
        int first;  // shown: first down to 0
    };
    // Empty entries are taken off before the withheld ones: 10 filled and 3 empty with 8 withheld
    // leave 10 - 8 = 2, so first is 1. If no more are filled than withheld, all filled ones are
    // shown, so 8 filled give first 7 and not -1.
    const Case cases[] = {
        {"8 filled, 8 withheld: all shown", stack(8, 0), 8, 7},
        {"5 filled and 5 empty, 8 withheld: the filled ones", stack(5, 5), 8, 4},
        {"8 filled and 2 empty, 8 withheld", stack(8, 2), 8, 7},
        {"10 filled, 8 withheld: entries 1 and 0", stack(10, 0), 8, 1},
        {"10 filled and 3 empty, 8 withheld", stack(10, 3), 8, 1},
        {"none withheld", stack(3, 1), 0, 2},
        {"entry 0 is never empty", stack(0, 3), 0, 0},
        {"no entries", {}, 8, -1},
        {"a half entry at the end does not count", [&] {
             // Two entries and 5 bytes make 21 bytes, and 21 / 8 gives 2 whole entries.
             auto r = stack(2, 0);
             r.resize(r.size() + 5, 0xFF);
             return r;
         }(), 0, 1},
        {"at most 128 entries of a long reply", stack(130, 0), 0, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorStackSelection s = selectErrorEntries(c.reply.data(), static_cast<int>(c.reply.size()), c.withheld);
        EXPECT_EQ(s.first, c.first);
        std::vector<uint8_t> items(kErrorItemBytes);
        const int length = buildErrorStackItems(c.reply.data(), s, items.data(), items.size());
        // With no entries first is -1 and the preamble stands alone. The data pointer of an empty
        // reply may be null, so neither function may read through it.
        EXPECT_EQ(length, kErrorPreambleBytes + 6 * (c.first + 1));
    }
}

// Checks how one record is divided: the bus reply in front, then the items, the text area, the
// line table and the output up to the end. Overlapping areas would let one step overwrite what
// another still needs.
TEST(ErrorStackItems, TheRecordHoldsTheLargestStackAndTheDecodersAreas) {
    const ErrorStackLayout layout = errorStackLayout(kErrorItemBytes);
    // The items start behind a whole BusErrorStack and at an address offset that suits its
    // alignment.
    EXPECT_GE(layout.items, sizeof(BusErrorStack));
    EXPECT_EQ(layout.items % alignof(BusErrorStack), 0u);
    // Room for the longest item list: the 20 bytes of preamble and 128 entries with both details,
    // 10 bytes each, 1300 bytes together.
    EXPECT_EQ(layout.textArea, layout.items + 20 + 128 * 10);
    EXPECT_EQ(layout.lineTable, layout.textArea + 2000);  // index block and text
    // The text area takes 2000 bytes and the line table the next 4000, so the output starts 6000
    // behind the start of the text area.
    EXPECT_EQ(layout.output, layout.textArea + 6000);     // the line table
    EXPECT_EQ(layout.lineTable % 2, 0u);
    // The output keeps at least the lines of a 25-row screen's window at
    // their full width of 77 characters; the decoder stops at the record's
    // end.
    EXPECT_GE(layout.outputBytes, 21u * 77u);
    // The output takes all that is left of the record, so enlarging an area before it shortens the
    // output, which needs at least 21 * 77 = 1617 bytes.
    EXPECT_EQ(layout.output + layout.outputBytes, static_cast<size_t>(kErrorStackRecordBytes));
}

}  // namespace
