// The catalogue reader: the accessors of the catalogue images, every
// section code over the shipped catalogues and small ones of the tests'
// own, outputs too small for their section, and damaged catalogue files.
// Expected values come from the tests' own index reader or are written by
// hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "catalogues.h"
#include "configdb.h"
#include "ctrlcfg/ctrlcfg.h"
#include "guardedbuffer.h"
#include "programkind.h"

namespace {

using testing_support::ConfigDb;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ModuleIndex;
using testing_support::ProgramKind;
using testing_support::TypeIndex;
using testing_support::wordAt;

// The head and end lines frame a small source text before it is compiled. typesOf and modulesOf
// add them, so a test body holds just the "@number" entries, with a CR LF of its own at the end of
// each line.
const std::string kModuleHead = "/* m stamp 0000 ====*/\r\n";
const std::string kTypeHead = "/* t stamp 0000 ====*/\r\n";
const std::string kEnd = "/* end of catalogue */\r\n";

// The source text is compiled on the first call and the bytes are kept for the rest of the run.
// Callers get a reference to one constant string, so a test that wants to damage the catalogue, or
// hand it to lookupConfigWord, has to take a copy first.
const std::string& shippedModules() {
    static const std::string bytes = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    return bytes;
}
const std::string& shippedTypes() {
    static const std::string bytes = testing_support::compiledShippedCatalogue("JEVKF.TXT");
    return bytes;
}
// ASSERT cannot be used in a function that returns a value, so a failed read is reported with
// EXPECT and an empty index is returned. Loops over its entries then run zero times, but the test
// is already marked as failed.
ModuleIndex moduleIndex(const std::string& bytes) {
    std::string error;
    const auto index = testing_support::readModuleIndex(bytes, error);
    EXPECT_TRUE(index.has_value()) << error;
    return index.value_or(ModuleIndex{});
}
TypeIndex typeIndex(const std::string& bytes) {
    std::string error;
    const auto index = testing_support::readTypeIndex(bytes, error);
    EXPECT_TRUE(index.has_value()) << error;
    return index.value_or(TypeIndex{});
}
std::string typesOf(const std::string& body) {
    return testing_support::compiledCatalogue("JEVKF.TXT", kTypeHead + body + kEnd);
}
std::string modulesOf(const std::string& body) {
    return testing_support::compiledCatalogue("JEBKF.TXT", kModuleHead + body + kEnd);
}

// The vector is a separate, writable copy. lookupConfigWord needs that, because it stores a word
// in the image it reads from.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
// The low byte goes first, so 0x1234 is stored as 34 12. The string is not extended: at + 1 must
// already lie inside it.
void putWordAt(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

using Guarded = testing_support::GuardedBuffer;

// The record of a code 22 read, copied out of the output bytes.
ControllerTypeRecord typeRecordIn(const uint8_t* bytes) {
    // The output is a plain byte buffer, so the record is copied out with memcpy instead of being
    // read through a cast pointer. The cursor in the copy still points into the output buffer,
    // which must therefore outlive any walk that starts from the returned record.
    ControllerTypeRecord record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

// No catalogue is installed by default, so a test decides which of the two files exist, and the
// test of missing catalogues depends on that. Installing again replaces the earlier file, which
// lets the damage tests run through their cases in one directory.
class Catalogues : public testing_support::BlockFileFixture {
protected:
    void installShipped() { testing_support::writeShippedCatalogues(dir.path()); }
    void installModules(const std::string& bytes) { dir.write("JEBKF.IND", bytes); }
    void installTypes(const std::string& bytes) { dir.write("JEVKF.IND", bytes); }
    // Declares a fail-safe program before the test body runs. Under a standard program the
    // sections return 0 without any catalogue data, so tests of the contents would fail without
    // this member.
    ProgramKind kind_{kFs};
};

// ---------------------------------------------------------------------------
// The accessors
// ---------------------------------------------------------------------------

TEST(CatalogueLists, FindValueInList) {
    // A list is a run of groups. A count byte is followed by that many single numbers, while 0x40
    // is followed by the two ends of a range. A number takes one byte, or 0xFF and a word with the
    // low byte first: FF 2C 01 is 0x012C, or 300.
    struct Case {
        const char* what;
        std::vector<uint8_t> list;
        // Offset of the first byte behind the list. It outranks the count byte: with a count of 5
        // and an end of 4 the numbers 7, 8 and 9 are compared, but the 0x0A at offset 4 is not. A
        // number or range that the end cuts through does not match.
        uint16_t end;
        uint16_t value;
        uint16_t expected;
    };
    const Case cases[] = {
        {"5 in the range 1..10", {0x40, 0x01, 0x0A}, 3, 5, 0},
        {"11 past the range", {0x40, 0x01, 0x0A}, 3, 11, 1},
        {"5 not among 3 and 4", {0x02, 0x03, 0x04}, 3, 5, 1},
        {"4 among 3 and 4", {0x02, 0x03, 0x04}, 3, 4, 0},
        {"300 as 0xFF and a word", {0x01, 0xFF, 0x2C, 0x01}, 4, 300, 0},
        {"44, the low byte of 300", {0x01, 0xFF, 0x2C, 0x01}, 4, 44, 1},
        {"a count of 5 with 3 numbers before the end", {0x05, 0x07, 0x08, 0x09, 0x0A}, 4, 9, 0},
        {"the byte at the end is not read", {0x05, 0x07, 0x08, 0x09, 0x0A}, 4, 10, 1},
        {"ranges compare signed: -1 in -10..10", {0x40, 0xFF, 0xF6, 0xFF, 0x0A}, 5, 0xFFFF, 0},
        {"a wide number cut by the end", {0x01, 0xFF, 0x2C, 0x01}, 3, 300, 1},
        {"a range cut by the end", {0x40, 0x01}, 2, 1, 1},
        {"a later group", {0x01, 0x02, 0x40, 0x05, 0x09}, 5, 7, 0},
        {"an empty list", {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result reads the other way round from a truth value: 0 means the value was found, 1
        // that it was not.
        EXPECT_EQ(findValueInList(c.value, 0, c.end, c.list.data()), c.expected);
    }
    // A null list counts as one without the value, even though the end offset of 3 claims three
    // bytes.
    EXPECT_EQ(findValueInList(1, 0, 3, nullptr), 1);
}

// Field offsets of three records written out by hand.
TEST(CatalogueLists, LocateRecordFieldWalksTheFieldsOfARecord) {
    // @7: flags 0x0004, name "Seven" (length at 2), title "Title" (length at
    // 8), the C list 0x40 1 3 with its length byte at 14.
    // @8: flags 0x0011, name "Eight", title "T" (length at 8), base type 7 at
    // 10, the B list 2 5 0xFF 0x2C 0x01 with its length byte at 12.
    // @9: no name, no title.
    const std::string bytes =
        typesOf("@7 ;Seven;Title\r\n ;C:1-3\r\n@8 ;Eight;T\r\n ;V:7\r\n ;B:5,300\r\n@9 ;;\r\n");
    ASSERT_FALSE(bytes.empty());
    struct Case {
        // Directory entries are counted from 8, so 8, 9 and 10 here are the records of types 7, 8
        // and 9.
        int16_t entry;
        uint16_t field;
        // The result is the base type for field 1 and 0 for the other fields. A field the record
        // lacks comes back as an empty span at the place it would have had: type 8 has no C list,
        // so field 2 gives 12 to 12, exactly where its B list begins.
        uint16_t result, start, end, flags;
    };
    const Case cases[] = {
        {8, 1, 0, 2, 8, 0x0004},   {8, 2, 0, 14, 18, 0x0004}, {8, 3, 0, 18, 18, 0x0004},
        {8, 4, 0, 18, 18, 0x0004}, {8, 6, 0, 18, 18, 0x0004}, {8, 9, 0, 18, 18, 0x0004},
        {9, 1, 7, 2, 8, 0x0011},   {9, 2, 0, 12, 12, 0x0011}, {9, 4, 0, 12, 18, 0x0011},
        {9, 5, 0, 18, 18, 0x0011}, {10, 1, 0, 0, 0, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + " field " + std::to_string(c.field));
        // A fresh cursor for each case keeps a record or base type found earlier from hiding a
        // lookup that sets nothing.
        CatalogueCursor cursor;
        cursor.image = reinterpret_cast<const uint8_t*>(bytes.data());
        cursor.imageSize = static_cast<uint32_t>(bytes.size());
        EXPECT_EQ(locateRecordField(c.field, c.entry, cursor), c.result);
        EXPECT_EQ(cursor.start, c.start);
        EXPECT_EQ(cursor.end, c.end);
        EXPECT_EQ(cursor.flags, c.flags);
    }

    // Entry -2 keeps the record; the base type word stays for later fields.
    CatalogueCursor cursor;
    cursor.image = reinterpret_cast<const uint8_t*>(bytes.data());
    cursor.imageSize = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(locateRecordField(1, 9, cursor), 7);
    EXPECT_EQ(locateRecordField(4, -2, cursor), 0);
    EXPECT_EQ(cursor.baseType, 7);
    // The span of a list field begins with its length byte, so the list itself starts at
    // cursor.start + 1. Here the field starts at 12 and the list at 13 with 02 05 FF 2C 01: two
    // numbers, 5 and 300. Passing start itself would take the length 5 for a count.
    EXPECT_EQ(findValueInList(300, static_cast<uint16_t>(cursor.start + 1), cursor.end, cursor.record), 0);
    EXPECT_EQ(findValueInList(5, static_cast<uint16_t>(cursor.start + 1), cursor.end, cursor.record), 0);
    EXPECT_EQ(findValueInList(6, static_cast<uint16_t>(cursor.start + 1), cursor.end, cursor.record), 1);

    // Entries outside the directory, and no image at all, give empty fields.
    for (const int16_t entry : {int16_t{7}, int16_t{11}, int16_t{900}}) {
        // The cursor still holds the record of type 8 from the steps above, so these checks show
        // that an entry out of range clears it. The directory has three entries, 8 to 10, which
        // makes 7 and 11 the nearest numbers outside.
        SCOPED_TRACE(entry);
        EXPECT_EQ(locateRecordField(4, entry, cursor), 0);
        EXPECT_EQ(cursor.record, nullptr);
        EXPECT_EQ(cursor.start, cursor.end);
    }
    CatalogueCursor none;
    EXPECT_EQ(locateRecordField(1, 8, none), 0);
    EXPECT_EQ(none.start, 0);
}

// A module image written out by hand: two records, one pair, one group.
TEST(CatalogueLists, LookupConfigWordReadsThePropertiesOfAModule) {
    // With H at 16 the records follow the header directly and there is no directory, so the cases
    // pass record offsets themselves. The tables begin at P = word 3 + word 4 = 16 + 40 = 56; the
    // pair takes 4 bytes there and the group the 22 bytes from 60 on.
    std::string image(16, '\0');
    putWordAt(image, 6, 16);       // H
    putWordAt(image, 8, 40);       // two records of 20 bytes
    putWordAt(image, 10, 4);       // one pair
    putWordAt(image, 12, 22);      // one group
    putWordAt(image, 14, 0xFCFC);
    // Record 1 at 16: Z 0x12, R 0x34, W group 0, I 0xFB, S pair 0, E pair 5
    // (past the table), A 0xFC, AE-TA 0xFC, V 0x56.
    std::string record1(20, '\0');
    const uint8_t props1[13] = {0x12, 0x34, 0x00, 0xFB, 0x00, 0x05, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0x56};
    // The 13 property bytes start 7 bytes into a record. Four identification bytes and three text
    // lengths, all zero here, come before them, and the record would carry its texts behind them.
    // That makes 7 + 13 = 20 bytes per record.
    std::memcpy(record1.data() + 7, props1, 13);
    // Record 2 at 36: W group 1 (past the table), I 0xF8.
    std::string record2(20, '\0');
    const uint8_t props2[13] = {0, 0, 0x01, 0xF8, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0};
    std::memcpy(record2.data() + 7, props2, 13);
    image += record1 + record2;
    // P = 56: the pair {0x1111, 0x2222}, then the group {0x0A0A, 0x0B0B, ...}.
    std::string tables(26, '\0');
    // The first word of a pair is the upper half of the value and the second the lower half, so
    // code 0x401 gives 0x1111 and code 0x400 gives 0x2222.
    putWordAt(tables, 0, 0x1111);
    putWordAt(tables, 2, 0x2222);
    putWordAt(tables, 4, 0x0A0A);
    putWordAt(tables, 6, 0x0B0B);
    image += tables;
    std::vector<uint8_t> bytes = bytesOf(image);

    struct Case {
        const char* what;
        // The code holds the property number in its high byte and the choice of half in its low
        // bit: 0xC01 is property 12, upper half, so the byte 0x56 gives 5. The offset is that of
        // the record in the image. Offset 37 puts property 12 at 37 + 7 + 12 = 56, the first byte
        // that is no longer a record byte.
        uint16_t code, offset, expected;
        // What a lookup leaves in word 7 of the image. No value means the word must stay as it
        // was. Property 2 stores the offset of its group there: 56 + 4 = 60 for group 0, and 0 for
        // a group past the table.
        std::optional<uint16_t> word7;
    };
    const Case cases[] = {
        {"Z", 0x000, 16, 0x12, {}},
        {"R lower nibble", 0x100, 16, 0x4, {}},
        {"R upper nibble", 0x101, 16, 0x3, {}},
        {"V upper nibble", 0xC01, 16, 0x5, {}},
        {"W group 0: its first word, its offset in word 7", 0x200, 16, 0x0A0A, 60},
        {"I 0xFB, lower half", 0x300, 16, 4095, {}},
        {"I 0xFB, upper half", 0x301, 16, 0, {}},
        {"S pair 0, lower half: the second word", 0x400, 16, 0x2222, {}},
        {"S pair 0, upper half: the first word", 0x401, 16, 0x1111, {}},
        {"E pair 5, past the pair table", 0x500, 16, 0, {}},
        {"A 0xFC", 0x600, 16, 0, {}},
        {"W group 1, past the group table", 0x200, 36, 0, 0},
        {"I 0xF8, lower half", 0x300, 36, 255, {}},
        {"I 0xF8, upper half", 0x301, 36, 0, {}},
        {"record offset below 8", 0x000, 7, 0, {}},
        {"record offset at P", 0x000, 56, 0, {}},
        {"property byte at P", 0xC00, 37, 0, {}},
        {"property 13", 0xD00, 16, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Word 7 is put back before each case. Otherwise the 60 left by the group lookup would
        // still be there in the next case and would look like a write of its own.
        bytes[14] = bytes[15] = 0xFC;
        EXPECT_EQ(lookupConfigWord(c.code, c.offset, bytes.data()), c.expected);
        EXPECT_EQ(wordAt(std::string(bytes.begin(), bytes.end()), 14), c.word7.value_or(0xFCFC));
    }
    // W 0xFC: no group, and word 7 is set to 0.
    bytes[16 + 7 + 2] = 0xFC;
    EXPECT_EQ(lookupConfigWord(0x200, 16, bytes.data()), 0);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 0);
}

// Every property of every shipped module against the tests' own reader.
TEST(CatalogueLists, LookupConfigWordOverTheShippedModules) {
    const ModuleIndex index = moduleIndex(shippedModules());
    std::vector<uint8_t> image = bytesOf(shippedModules());
    // The values of the special pair codes 0xF8-0xFF, {lower half, upper half}.
    const std::array<std::array<uint16_t, 2>, 8> special = {{
        {255, 0}, {0, 255}, {0xFFFF, 255}, {4095, 0}, {0, 0}, {0xFFFF, 0}, {0, 0xFFFF}, {0xFFFF, 0xFFFF},
    }};
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const auto& entry = index.entries[i];
        if (!entry.hasRecord) continue;
        // Directory entries of the module catalogue are 4 bytes each from offset 16, with the
        // number first and the record offset second. The offset counts from the start of the file,
        // so it can be passed to lookupConfigWord as it is.
        const uint16_t offset = wordAt(shippedModules(), 18 + 4 * i);
        for (int property = 0; property < 13; ++property) {
            for (const int upper : {0, 1}) {
                SCOPED_TRACE("module " + std::to_string(entry.number) + " property " +
                             std::to_string(property) + (upper ? " upper" : " lower"));
                const uint8_t b = entry.slots[static_cast<size_t>(property)];
                // The expected value depends on the kind of property: 0 is the whole byte, 1 and
                // 12 are split into nibbles, 2 gives the first word of a group for either half,
                // and the rest are pairs. Pair codes from 0xF8 upwards have fixed values and must
                // be sorted out before the pair table is indexed.
                uint16_t expected = 0;
                if (property == 0)
                    expected = b;
                else if (property == 1 || property == 12)
                    expected = upper ? b >> 4 : b & 15;
                else if (property == 2)
                    expected = b == 0xFC ? 0 : index.groups.at(b)[0];
                else if (b >= 0xF8)
                    expected = special[b - 0xF8][static_cast<size_t>(upper)];
                else
                    expected = testing_support::pairOfSlot(index, b)[upper ? 0 : 1];
                EXPECT_EQ(lookupConfigWord(static_cast<uint16_t>(property << 8 | upper), offset, image.data()),
                          expected);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sections of the shipped catalogues
// ---------------------------------------------------------------------------

TEST_F(Catalogues, ModuleListNamesEachModuleByItsShortName) {
    installShipped();
    const ModuleIndex index = moduleIndex(shippedModules());
    // The size is computed from the tests' own index and is exact, so the read must succeed with
    // no byte to spare and the guard shows any write beyond the last entry.
    const size_t need = kModuleListHeadBytes + kModuleListEntryBytes * index.entries.size();
    Guarded out(need);
    ASSERT_EQ(readConfigSection(1, out.data(), nullptr, need), 0);
    EXPECT_TRUE(out.guardIntact());
    EXPECT_EQ(out.word(0), 0xFF00);
    ASSERT_EQ(out.word(2), index.entries.size());
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const auto& e = index.entries[i];
        SCOPED_TRACE("module " + std::to_string(e.number));
        const size_t at = kModuleListHeadBytes + kModuleListEntryBytes * i;
        EXPECT_EQ(out.word(at), e.number);
        EXPECT_EQ(out.word(at + 2), e.ident1);
        EXPECT_EQ(out.word(at + 4), e.ident2);
        // The second text is the short name and is used up to 15 characters. Without one the first
        // text stands in, cut to 14. An entry has one length byte and 15 characters, and the
        // unused ones are zero.
        const std::string name = e.texts[1].empty() ? e.texts[0].substr(0, 14) : e.texts[1].substr(0, 15);
        EXPECT_EQ(out.bytes[at + 6], name.size());
        EXPECT_EQ(out.text(at + 7, 15), name + std::string(15 - name.size(), '\0'));
    }
    // Written by hand: the first and the last module.
    EXPECT_EQ(out.text(kModuleListHeadBytes + 6, 6), "\x05" "DI 16");
    // The literal is in two pieces because C is a hex digit and would otherwise be taken into the
    // escape before it.
    EXPECT_EQ(out.text(need - kModuleListEntryBytes + 6, 8), std::string("\x07" "C EXT S"));

    // One byte short: nothing written.
    Guarded small(need - 1);
    EXPECT_EQ(readConfigSection(1, small.data(), nullptr, need - 1), 2);
    EXPECT_TRUE(small.untouched());
}

TEST_F(Catalogues, ModuleListOfModulesWithoutShortNameOrRecord) {
    // Module 5 has no second text and falls back to its first, cut to "Digital input " with 14
    // characters. Module 6 has identification 0000-0000 and therefore no record, so its entry
    // keeps the number alone. Module 7 has a second text, cut to 15 characters.
    installModules(modulesOf("@5 <0123-0001> Digital input very long;;third\r\n"
                             "@6 <0000-0000> no record;x;y\r\n"
                             "@7 <0124-0002> Input;A second text of twenty;z\r\n"));
    Guarded out(4 + 3 * 22);
    ASSERT_EQ(readConfigSection(1, out.data(), nullptr, out.capacity), 0);
    // The explicit count of 7 is needed because the literals contain zero bytes, at which a string
    // built from a bare literal would stop. The seven bytes are three words, low byte first, and
    // the length of the name.
    const std::string expected[] = {
        std::string("\x05\x00\x23\x01\x01\x00\x0E", 7) + "Digital input " + std::string(1, '\0'),
        std::string("\x06\x00\x00\x00\x00\x00\x00", 7) + std::string(15, '\0'),
        std::string("\x07\x00\x24\x01\x02\x00\x0F", 7) + "A second text o",
    };
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out.text(4 + 22 * i, 22), expected[i]) << i;
}

TEST_F(Catalogues, FirstBytesOfEitherFile) {
    installShipped();
    for (const auto& [code, file] : {std::pair{uint16_t{8}, &shippedModules()}, {uint16_t{24}, &shippedTypes()}}) {
        SCOPED_TRACE(code);
        // The sizes of the whole file from its first 40 bytes.
        uint16_t n = 40;
        // The third argument of codes 8 and 24 points to the number of bytes wanted, which is
        // separate from the capacity in the fourth. The loop uses both: the count may not exceed
        // the capacity, nor may it go past the end of the file.
        Guarded head(n);
        ASSERT_EQ(readConfigSection(code, head.data(), &n, n), 0);
        EXPECT_EQ(head.text(0, 40), file->substr(0, 40));
        EXPECT_TRUE(head.guardIntact());
        // The header gives the length of each part of the file, four for the modules and three for
        // the types. A caller can thus read 40 bytes first, add up the lengths and ask for the
        // whole file in a second call.
        const size_t whole = code == 8 ? head.word(6) + head.word(8) + head.word(10) + head.word(12)
                                       : head.word(6) + head.word(8) + head.word(10);
        EXPECT_EQ(whole, file->size());
        n = static_cast<uint16_t>(whole);
        Guarded all(whole);
        ASSERT_EQ(readConfigSection(code, all.data(), &n, whole), 0);
        EXPECT_EQ(all.text(0, whole), *file);
        // More than the capacity, more than the file.
        Guarded small(39);
        n = 40;
        EXPECT_EQ(readConfigSection(code, small.data(), &n, 39), 2);
        EXPECT_TRUE(small.untouched());
        n = static_cast<uint16_t>(whole + 1);
        Guarded past(whole + 1);
        EXPECT_EQ(readConfigSection(code, past.data(), &n, whole + 1), 2);
        EXPECT_TRUE(past.guardIntact());
        // No bytes asked for (a size from a first read that failed): done,
        // and the buffer as it was.
        n = 0;
        Guarded none(40);
        EXPECT_EQ(readConfigSection(code, none.data(), &n, 40), 0);
        EXPECT_TRUE(none.untouched());
    }
}

TEST_F(Catalogues, TypeRecordOfEveryShippedType) {
    installShipped();
    const TypeIndex index = typeIndex(shippedTypes());
    ASSERT_EQ(index.entries.size(), 6u);
    for (const auto& e : index.entries) {
        // The number in the directory may have its top bit set. A type is found by the number with
        // or without that bit, so both forms are asked for.
        for (const uint16_t asked : {static_cast<uint16_t>(e.number & 0x7FFF), e.number}) {
            SCOPED_TRACE("type " + std::to_string(asked));
            Guarded out(kTypeRecordSpan);
            // For code 22 a result of 1 means found, 0 not found and 2 a failed read or too small
            // an output. This differs from the list codes, where 0 is success.
            ASSERT_EQ(readConfigSection(22, out.data(), &asked, out.capacity), 1);
            const ControllerTypeRecord record = typeRecordIn(out.data());
            // The record handed out stands by itself: its cursor has no image and points at the
            // bytes copied into the output. Entry -2, which keeps the current record, is therefore
            // the way to walk it.
            EXPECT_EQ(record.cursor.image, nullptr);
            EXPECT_EQ(record.cursor.record, out.data() + offsetof(ControllerTypeRecord, bytes));
            EXPECT_EQ(record.cursor.baseType, asked);
            EXPECT_EQ(record.cursor.flags, e.flags);
            EXPECT_EQ(record.length, e.recordBytes);
            EXPECT_EQ(out.text(offsetof(ControllerTypeRecord, bytes), e.recordBytes), e.record);
            EXPECT_TRUE(out.guardIntact());
            // The copy is walked like the catalogue: its B list.
            CatalogueCursor cursor = record.cursor;
            EXPECT_EQ(locateRecordField(1, -2, cursor), e.base.value_or(0));
            locateRecordField(4, -2, cursor);
            ASSERT_TRUE(e.b.has_value());
            for (uint16_t module = 0; module < 50; ++module) {
                // The tests' index keeps the list as pairs of first and last number, both
                // included. Trying 0 to 49 checks modules outside the list as well as those in it.
                const bool listed = std::any_of(e.b->begin(), e.b->end(), [&](const auto& r) {
                    return r[0] <= module && module <= r[1];
                });
                EXPECT_EQ(findValueInList(module, static_cast<uint16_t>(cursor.start + 1), cursor.end,
                                          cursor.record),
                          listed ? 0 : 1)
                    << module;
            }
        }
    }
    // Not found: the cursor and the length are cleared, the bytes left.
    for (const uint16_t asked : {0, 13, 0xFFFF}) {
        SCOPED_TRACE(asked);
        Guarded out(kTypeRecordSpan);
        EXPECT_EQ(readConfigSection(22, out.data(), &asked, out.capacity), 0);
        const ControllerTypeRecord record = typeRecordIn(out.data());
        EXPECT_EQ(record.cursor.record, nullptr);
        EXPECT_EQ(record.length, 0);
        EXPECT_EQ(out.bytes[offsetof(ControllerTypeRecord, bytes)], Guarded::kFill);
    }
    // Too small for the record: nothing written.
    const uint16_t type = 10;
    Guarded small(sizeof(ControllerTypeRecord) - 1);
    EXPECT_EQ(readConfigSection(22, small.data(), &type, small.capacity), 2);
    EXPECT_TRUE(small.untouched());
}

TEST_F(Catalogues, DerivedParametersOfEveryShippedType) {
    installShipped();
    const TypeIndex index = typeIndex(shippedTypes());
    // Written by hand: a variant is named by its base type, then its own name.
    const std::map<uint16_t, std::string> names = {
        {10, "ZLK-M300"}, {11, "ZLK-M300, M300 basic"}, {12, "ZLK-M300, M300 analog"}, {20, "ZLK-M500"},
        {21, "ZLK-M500, M500 small"}, {30, "ZLK-C100"},
    };
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const auto& e = index.entries[i];
        const uint16_t type = e.number & 0x7FFF;
        SCOPED_TRACE("type " + std::to_string(type));
        ControllerParameters record;
        // Values no lookup would produce are put into two fields beforehand, so that a read which
        // cleared or rewrote the whole record would show.
        record.optionBits = 0x1234;
        record.configMarks = 0x5678;
        ASSERT_EQ(readConfigSection(23, &record, &type, sizeof record), 0);
        EXPECT_EQ(record.controllerType, type);
        EXPECT_EQ(record.typeEntry, i + 8);
        EXPECT_EQ(record.typeFlags, e.flags);
        EXPECT_STREQ(record.typeName, names.at(type).c_str());
        // The stored fields and the configurator's marks are not touched.
        EXPECT_EQ(record.optionBits, 0x1234);
        EXPECT_EQ(record.configMarks, 0x5678);
    }
    // No type, or one the catalogue lacks: type 0, an empty name, the entry
    // and flags kept.
    for (const uint16_t type : {0, 0xFFFF, 99}) {
        SCOPED_TRACE(type);
        ControllerParameters record;
        record.controllerType = 5;
        record.typeEntry = 9;
        record.typeFlags = 0x40;
        std::strcpy(record.typeName, "old");
        ASSERT_EQ(readConfigSection(23, &record, &type, sizeof record), 0);
        EXPECT_EQ(record.controllerType, 0);
        EXPECT_EQ(record.typeEntry, 9);
        EXPECT_EQ(record.typeFlags, 0x40);
        // An empty name is not a field full of zeros: it is one zero byte followed by 31 spaces.
        // The comparison takes all 32 bytes, since a string compare would stop at the zero.
        EXPECT_EQ(std::string(record.typeName, sizeof record.typeName), '\0' + std::string(31, ' '));
    }
    // The type asked for may be the record's own: it is taken first.
    ControllerParameters own;
    own.controllerType = 11;
    // Input and output overlap here. If the record were cleared before the number was read, type 0
    // would be looked up and the name would come out empty.
    ASSERT_EQ(readConfigSection(23, &own, &own.controllerType, sizeof own), 0);
    EXPECT_STREQ(own.typeName, "ZLK-M300, M300 basic");
    // Too small for the record.
    Guarded small(sizeof(ControllerParameters) - 1);
    const uint16_t type = 10;
    EXPECT_EQ(readConfigSection(23, small.data(), &type, small.capacity), 2);
    EXPECT_TRUE(small.untouched());
}

TEST_F(Catalogues, NamesOfVariants) {
    // A variant's name is base name, comma, space and own name. The own name is cut to 14
    // characters, as in type 43, and the whole to 30: 24 + 2 leaves 4 letters of type 41. With the
    // base missing, type 42 puts its own name in both places. Type 46 has no own name and gets
    // none at all. Type 43 also shows that the base may stand later in the file.
    installTypes(typesOf("@40 ;ABCDEFGHIJKLMNOPQRSTUVWX;base of 24\r\n"
                         "@41 ;abcdefghij;variant of 10\r\n ;V:40\r\n"
                         "@42 ;Orphan;its base is missing\r\n ;V:99\r\n"
                         "@43 ;ownnamelongerthan14;long own name\r\n ;V:44\r\n"
                         "@44 ;Base;t\r\n"
                         "@45 ;;no name\r\n"
                         "@46 ;;variant without a name\r\n ;V:44\r\n"));
    const std::pair<uint16_t, std::string> cases[] = {
        {41, "ABCDEFGHIJKLMNOPQRSTUVWX, abcd"},
        {42, "Orphan, Orphan"},
        {43, "Base, ownnamelongert"},
        {44, "Base"},
        {45, ""},
        {46, ""},
    };
    for (const auto& [type, name] : cases) {
        SCOPED_TRACE(type);
        ControllerParameters record;
        ASSERT_EQ(readConfigSection(23, &record, &type, sizeof record), 0);
        EXPECT_EQ(record.controllerType, type);
        EXPECT_STREQ(record.typeName, name.c_str());
    }
    EXPECT_EQ(std::strlen("ABCDEFGHIJKLMNOPQRSTUVWX, abcd"), 30u);
}

// The catalogues belong to fail-safe programs: a standard program reads
// none.
TEST_F(Catalogues, StandardProgramReadsNoCatalogue) {
    installShipped();
    // Declared after the fixture's kind_, so the standard program is the one in force during the
    // reads below. The catalogues are installed all the same, which shows that the untouched
    // output comes from the program kind and not from missing files.
    ProgramKind standard(kSt);
    const uint16_t type = 10;
    for (const uint16_t code : {1, 2, 3, 8, 22, 24}) {
        SCOPED_TRACE(code);
        Guarded out(1018);
        // The output starts kTypeRecordSpan bytes into the buffer and has 718 bytes left, the
        // layout codes 2 and 3 work with. Checking the whole buffer covers the part in front as
        // well.
        EXPECT_EQ(readConfigSection(code, out.data() + kTypeRecordSpan, &type, 718), 0);
        EXPECT_TRUE(out.untouched());
    }
    for (const uint16_t code : {23, 55}) {
        SCOPED_TRACE(code);
        ControllerParameters record;
        // Each field starts with a nonzero value, so the zeros expected below must have been
        // written by the read. In contrast to an unknown type in a fail-safe program, the entry
        // and the flags are cleared here too; configMarks alone keeps its 7.
        record.controllerType = record.optionBits = record.configFormat = 7;
        record.typeEntry = record.typeFlags = record.configMarks = 7;
        record.shutdownDb = 7;
        std::strcpy(record.typeName, "ZLK");
        EXPECT_EQ(readConfigSection(code, &record, &type, sizeof record), 0);
        EXPECT_EQ(record.controllerType, 0);
        EXPECT_EQ(record.optionBits, 0);
        EXPECT_EQ(record.shutdownDb, 0);
        EXPECT_EQ(record.configFormat, 0);
        EXPECT_EQ(record.typeEntry, 0);
        EXPECT_EQ(record.typeFlags, 0);
        EXPECT_EQ(record.configMarks, 7);
        EXPECT_EQ(std::string(record.typeName, sizeof record.typeName), '\0' + std::string(31, ' '));
    }
}

TEST_F(Catalogues, MissingCatalogueGivesTwoAndWritesNothing) {
    const uint16_t type = 10;
    for (const uint16_t code : {1, 2, 3, 8, 24, 23, 7}) {
        SCOPED_TRACE(code);
        Guarded out(1018);
        // Code 7 has no section of its own, yet it fails like the others while the file is absent.
        // Once the catalogues are installed the same code returns 0, at the end of this test.
        EXPECT_EQ(readConfigSection(code, out.data() + kTypeRecordSpan, &type, 718), 2);
        EXPECT_TRUE(out.untouched());
    }
    // Code 22 clears its cursor and length before it reads.
    Guarded out(kTypeRecordSpan);
    EXPECT_EQ(readConfigSection(22, out.data(), &type, out.capacity), 2);
    EXPECT_EQ(typeRecordIn(out.data()).length, 0);
    EXPECT_EQ(out.bytes[offsetof(ControllerTypeRecord, bytes)], Guarded::kFill);
    // Another code reads the catalogue and gives nothing.
    installShipped();
    EXPECT_EQ(readConfigSection(7, out.data(), nullptr, 0), 0);
}

// ---------------------------------------------------------------------------
// Module limits (codes 2 and 3)
// ---------------------------------------------------------------------------

// The linker's buffer: the type record of code 22, and 300 bytes further the
// image of codes 2 and 3.
class ModuleLimits : public Catalogues {
protected:
    void SetUp() override {
        // The base fixture is set up first, since the catalogues are written into its directory.
        Catalogues::SetUp();
        installShipped();
        index_ = moduleIndex(shippedModules());
    }
    std::array<uint16_t, 2> ids(uint16_t module) const {
        const auto* entry = testing_support::findModule(index_, module);
        // A module the catalogue lacks would come back as a pair of zeros and look like an empty
        // slot. The EXPECT makes such a slip in a test fail instead of quietly testing another
        // configuration.
        EXPECT_NE(entry, nullptr) << module;
        return entry != nullptr ? std::array<uint16_t, 2>{entry->ident1, entry->ident2}
                                : std::array<uint16_t, 2>{};
    }
    // Reads the type record and then the section into a buffer of 1018
    // bytes (or `capacity` bytes for the image) behind a guard.
    uint16_t run(uint16_t code, uint16_t type, const ConfigDb& db, size_t capacity = 718) {
        out_ = std::make_unique<Guarded>(kTypeRecordSpan + capacity);
        // The type goes into this first read alone; the section read then gets the data block and
        // the place behind the type record, so the order of the two calls matters. The result is
        // not checked on purpose: type 99 is not found, and the section must answer its cleared
        // record with 256.
        readConfigSection(22, out_->data(), &type, kTypeRecordSpan);
        data_ = testing_support::configDbData(db);
        return readConfigSection(code, out_->data() + kTypeRecordSpan, data_.data(), capacity);
    }
    uint16_t imageWord(size_t at) const { return out_->word(kTypeRecordSpan + at); }

    ModuleIndex index_;
    std::unique_ptr<Guarded> out_;
    std::string data_;
};

TEST_F(ModuleLimits, SlotModulesFittedToTheControllerType) {
    struct Case {
        const char* what;
        uint16_t code, type;
        std::vector<std::pair<int, uint16_t>> idSlots;  // slot, module by its ids
        std::vector<uint16_t> slotList;                 // the 888-word form's slot words
        // 0 means the configuration fits. When the modules come from the identification pairs, a
        // misfit gives 256. With the slot list the cases give small numbers instead: 2 for modules
        // 10 and 13 under type 11, and 1 for the single wrong preset.
        uint16_t expected;
    };
    const Case cases[] = {
        {"ids, fitting, empty slots in between", 3, 10, {{0, 1}, {4, 6}}, {}, 0},
        {"ids, nine slots occupied and fitting", 3, 10,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}, {}, 0},
        {"ids, a module the type does not allow", 3, 11, {{0, 1}, {3, 10}}, {}, 256},
        {"ids, a type the catalogue lacks", 3, 99, {{0, 1}}, {}, 256},
        {"ids, no module at all", 3, 10, {}, {}, 0},
        {"code 2 without a slot list reads the ids", 2, 10, {{0, 1}}, {}, 0},
        {"code 3 passes the slot list by", 3, 11, {{0, 1}}, {10, 13}, 0},
        {"slot list, fitting", 2, 10, {}, {1, 6, 0, 6}, 0},
        {"slot list, two modules not allowed", 2, 11, {{0, 1}}, {1, 10, 13}, 2},
        {"presets by ids", 3, 30, {{0, 40}, {1, 41}}, {}, 0},
        {"presets by ids, the second slot empty", 3, 30, {{0, 40}}, {}, 256},
        {"presets by ids, a module in a slot without preset", 3, 30, {{0, 40}, {1, 41}, {2, 1}}, {}, 256},
        {"presets by the slot list, the alternative module", 2, 30, {}, {40, 42}, 0},
        {"presets by the slot list, the first module", 2, 30, {}, {40, 41}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDb db;
        // A case with slot words gets the long form of the data block, the one that has room for
        // them. Code 2 uses the list when it is there and the identification pairs otherwise,
        // while code 3 keeps to the pairs in both forms.
        db.words = c.slotList.empty() ? testing_support::kConfigDbShortWords
                                      : testing_support::kConfigDbLongWords;
        for (const auto& [slot, module] : c.idSlots) db.identPairs[static_cast<size_t>(slot)] = ids(module);
        std::copy(c.slotList.begin(), c.slotList.end(), db.slotList.begin());
        EXPECT_EQ(run(c.code, c.type, db), c.expected);
        EXPECT_TRUE(out_->guardIntact());
    }
    // An identification pair that no module has.
    ConfigDb unknown;
    unknown.identPairs[2] = {0x1234, 0x0001};
    EXPECT_EQ(run(3, 10, unknown), 256);
}

// The image of a fitting configuration, by hand: the catalogue's header
// with word 3 = 0 and word 4 = the tables' offset, the slot words, one block
// per module in catalogue order, the tables.
TEST_F(ModuleLimits, ImageSharesOneBlockPerModuleAndReadsLikeTheCatalogue) {
    ConfigDb db;
    // Module 6 sits in two slots but gets one block, which both slot words name. Slot order does
    // not matter to the blocks: module 1 comes first because it is first in the catalogue.
    db.identPairs[0] = ids(6);
    db.identPairs[1] = ids(1);
    db.identPairs[4] = ids(6);
    ASSERT_EQ(run(3, 10, db), 0);
    const std::string& catalogue = shippedModules();
    const size_t tablesAt = wordAt(catalogue, 6) + wordAt(catalogue, 8);
    const size_t tableBytes = catalogue.size() - tablesAt;
    // Module 1 first (catalogue order), at 34; module 6 at 48.
    const std::array<uint16_t, 9> slots = {42, 28, 0, 0, 42, 0, 0, 0, 0};
    // A slot word points 6 bytes before its block: 34 - 6 = 28 and 48 - 6 = 42. The block is the
    // tail of a catalogue record from its third text length on, so the property bytes again lie 7
    // bytes past the offset. Empty slots hold 0, which lookupConfigWord rejects as an offset below
    // 8.
    for (size_t s = 0; s < 9; ++s) EXPECT_EQ(imageWord(16 + 2 * s), slots[s]) << s;
    EXPECT_EQ(imageWord(6), 0);
    // Nine slot words from 16 end at 34, and two blocks of 14 bytes end at 62. lookupConfigWord
    // adds words 3 and 4 to find the tables, so 0 + 62 leads it to the right place without any
    // change to its rule.
    EXPECT_EQ(imageWord(8), 62);
    // Word 7, at offset 14, must be compared here, ahead of the lookups below: reading property 2
    // overwrites it with the offset of a group.
    for (size_t w : {0, 2, 4, 10, 12, 14}) EXPECT_EQ(imageWord(w), wordAt(catalogue, w)) << w;
    for (const auto& [at, module] : {std::pair{34, 1}, {48, 6}}) {
        const auto* entry = testing_support::findModule(index_, static_cast<uint16_t>(module));
        ASSERT_NE(entry, nullptr);
        std::string block(1, static_cast<char>(entry->texts[2].size()));
        block.append(entry->slots.begin(), entry->slots.end());
        EXPECT_EQ(out_->text(kTypeRecordSpan + at, 14), block) << module;
    }
    EXPECT_EQ(out_->text(kTypeRecordSpan + 62, tableBytes), catalogue.substr(tablesAt));
    EXPECT_TRUE(out_->guardIntact());

    // lookupConfigWord reads a slot's module in the image as in the
    // catalogue.
    std::vector<uint8_t> moduleImage = bytesOf(catalogue);
    uint8_t* image = out_->data() + kTypeRecordSpan;
    size_t recordOfModule6 = 0;
    // The image gives the offset of module 6 in its slot word, but in the catalogue it has to be
    // taken from the directory entry with that number.
    for (size_t i = 0; i < index_.entries.size(); ++i)
        if (index_.entries[i].number == 6) recordOfModule6 = wordAt(catalogue, 18 + 4 * i);
    for (int property = 0; property < 13; ++property)
        for (const int upper : {0, 1}) {
            const auto code = static_cast<uint16_t>(property << 8 | upper);
            EXPECT_EQ(lookupConfigWord(code, imageWord(16), image),
                      lookupConfigWord(code, static_cast<uint16_t>(recordOfModule6), moduleImage.data()))
                << property << " " << upper;
        }
}

TEST_F(ModuleLimits, PresetsPutTheAlternativeModuleIntoTheImage) {
    ConfigDb db;
    db.identPairs[0] = ids(40);
    db.identPairs[1] = ids(41);
    ASSERT_EQ(run(3, 30, db), 0);
    // Slot 1 holds module 42, the preset's alternative: 40 at 34, 42 at 48.
    EXPECT_EQ(imageWord(16), 28);
    EXPECT_EQ(imageWord(18), 42);
    EXPECT_EQ(imageWord(8), 62);
    const auto* entry = testing_support::findModule(index_, 42);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(out_->bytes[kTypeRecordSpan + 48], entry->texts[2].size());
}

TEST_F(ModuleLimits, ImageTooLargeForItsOutputGivesTwo) {
    ConfigDb db;
    db.identPairs[0] = ids(1);
    db.identPairs[1] = ids(6);
    const size_t tableBytes = shippedModules().size() - wordAt(shippedModules(), 6) - wordAt(shippedModules(), 8);
    // Header and slot words take 34 bytes, each of the two different modules a block of 14, and
    // the pair and group tables are copied whole. A read with exactly this capacity has to
    // succeed.
    const size_t need = 34 + 2 * 14 + tableBytes;
    ASSERT_EQ(run(3, 10, db, need), 0);
    EXPECT_TRUE(out_->guardIntact());
    // The capacities stop the image at different parts: one byte short of the tables' end, after
    // one of two blocks, right after the slot words, one byte inside them, and with no room at
    // all. Some of the image may have been written by then, so the guard is checked and not the
    // contents.
    for (const size_t capacity : {need - 1, size_t{34 + 14}, size_t{34}, size_t{33}, size_t{0}}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(run(3, 10, db, capacity), 2);
        EXPECT_TRUE(out_->guardIntact());
    }
}

// ---------------------------------------------------------------------------
// Damaged catalogues
// ---------------------------------------------------------------------------

TEST_F(Catalogues, DamagedModuleCatalogues) {
    const std::string good = shippedModules();
    const size_t tablesAt = wordAt(good, 6) + wordAt(good, 8);
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t list;    // code 1
        uint16_t limits;  // code 3 for a module behind the damage
    };
    std::vector<Case> cases;
    cases.push_back({"an empty file", "", 2, 2});
    cases.push_back({"a header cut short", good.substr(0, 15), 2, 2});
    std::string count = good;
    putWordAt(count, 4, 0xFFF0);
    cases.push_back({"a count past the file", count, 2, 2});
    std::string entry = good;
    // Damages the third directory entry. The offset is still a valid word but points 100 bytes
    // past the end of the file.
    putWordAt(entry, 18 + 4 * 2, static_cast<uint16_t>(good.size() + 100));
    cases.push_back({"an entry offset past the file's end", entry, 2, 2});
    std::string backwards = good;
    // The second entry takes the offset of the fourth and so lies behind the third.
    putWordAt(backwards, 18 + 4 * 1, wordAt(good, 18 + 4 * 3));
    cases.push_back({"offsets out of order", backwards, 2, 2});
    // The cut falls 2 bytes into the tables. Code 1 needs just the directory and the records and
    // still succeeds, while code 3 copies the tables into its image and fails.
    cases.push_back({"a truncated pair table", good.substr(0, tablesAt + 2), 0, 2});
    std::string texts = good;
    // Byte 4 of a record is the length of its first text. At 200 it breaks the module list, but
    // code 3 looks for module 10 and passes the first record without using its texts.
    texts[wordAt(good, 18) + 4] = static_cast<char>(200);
    cases.push_back({"a text longer than its record", texts, 2, 0});

    // The type catalogue stays whole, since code 3 needs the record of type 10 from it. Any
    // failure below then comes from the module file.
    installTypes(shippedTypes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        installModules(c.bytes);
        // Room for 800 entries, so that a result of 2 comes from the damage and not from a small
        // output.
        Guarded list(4 + 22 * 800);
        EXPECT_EQ(readConfigSection(1, list.data(), nullptr, list.capacity), c.list);
        EXPECT_TRUE(c.list == 0 ? list.guardIntact() : list.untouched());
        // Module 10, the tenth entry: the search passes the damaged ones.
        ConfigDb db;
        db.identPairs[0] = {0x0121, 0x0001};
        Guarded image(kTypeRecordSpan + 718);
        const uint16_t type = 10;
        ASSERT_EQ(readConfigSection(22, image.data(), &type, kTypeRecordSpan), 1);
        const std::string data = testing_support::configDbData(db);
        EXPECT_EQ(readConfigSection(3, image.data() + kTypeRecordSpan, data.data(), 718), c.limits);
        EXPECT_TRUE(image.guardIntact());
    }
}

TEST_F(Catalogues, DamagedTypeCatalogues) {
    const std::string good = typesOf("@7 ;Seven;Title\r\n ;B:1-3\r\n@8 ;Eight;T\r\n");
    ASSERT_FALSE(good.empty());
    const size_t h = wordAt(good, 6);
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t code22;  // for type 7
        uint16_t code23;
    };
    std::vector<Case> cases;
    cases.push_back({"an empty file", "", 2, 2});
    std::string count = good;
    putWordAt(count, 4, 0x7000);
    cases.push_back({"a count past the file", count, 2, 2});
    std::string offset = good;
    // Directory entries of the type catalogue are 6 bytes each from offset 16, so the record
    // offsets of types 7 and 8 are the words at 18 and 24. Unlike those of the modules, they count
    // from the end of the directory, the value held in word 3.
    putWordAt(offset, 18, 0xF000);
    cases.push_back({"a record offset past the file's end", offset, 2, 2});
    std::string length = good;
    // A record has no stored length: it reaches to the offset of the next one. Moving the second
    // offset to the first plus 300 makes the record of type 7 300 bytes long.
    putWordAt(length, 18 + 6, static_cast<uint16_t>(wordAt(good, 18) + 300));
    cases.push_back({"a record length of 300", length, 2, 2});
    std::string negative = good;
    // The first record now starts one byte behind the second, so the difference is -1. Taken as an
    // unsigned word it would be 65535.
    putWordAt(negative, 18, static_cast<uint16_t>(wordAt(good, 24) + 1));
    cases.push_back({"a record length below 0", negative, 2, 2});
    cases.push_back({"a record cut by the file's end", good.substr(0, h + 10), 2, 2});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        installTypes(c.bytes);
        const uint16_t type = 7;
        Guarded out(kTypeRecordSpan);
        EXPECT_EQ(readConfigSection(22, out.data(), &type, out.capacity), c.code22);
        const ControllerTypeRecord record = typeRecordIn(out.data());
        // The record has room for 80 bytes, and the length must stay within that whatever the
        // directory says, since later walks rely on it.
        EXPECT_LE(record.length, 80);
        EXPECT_TRUE(out.guardIntact());
        ControllerParameters parameters;
        // A failed read with code 23 leaves the record alone. An unknown type is another matter:
        // it gives 0 and empties the name.
        std::strcpy(parameters.typeName, "kept");
        EXPECT_EQ(readConfigSection(23, &parameters, &type, sizeof parameters), c.code23);
        EXPECT_STREQ(parameters.typeName, "kept");
    }
    // A length of 300: the first 80 bytes, as far as the file holds them.
    installTypes(length);
    const uint16_t type = 7;
    Guarded out(kTypeRecordSpan);
    ASSERT_EQ(readConfigSection(22, out.data(), &type, out.capacity), 2);
    const ControllerTypeRecord record = typeRecordIn(out.data());
    // The file may end before 80 bytes are reached, so the smaller number counts. Sizes and bytes
    // can be taken from the undamaged catalogue, because the damage changed a directory word and
    // neither the records nor the file's length.
    const size_t held = std::min<size_t>(80, good.size() - h - wordAt(good, 18));
    EXPECT_EQ(record.length, held);
    EXPECT_EQ(out.text(offsetof(ControllerTypeRecord, bytes), held), good.substr(h + wordAt(good, 18), held));
    EXPECT_EQ(out.bytes[offsetof(ControllerTypeRecord, bytes) + held], Guarded::kFill);
}

// The readers take the whole catalogue, not only its first 4096 bytes: a
// type whose record lies further is found.
TEST_F(Catalogues, RecordsBeyondTheFirst4096BytesAreFound) {
    std::string body;
    // Fifty types are needed to get past 4096 bytes. Code 22 holds records of up to 80 bytes, so
    // 49 of them make at most 3920; with 16 bytes of header and 300 of directory the last record
    // starts at 4236 at the latest. Fewer types or short titles would miss the mark, and the
    // ASSERT_GT below would stop the test.
    for (int i = 0; i < 50; ++i)
        body += "@" + std::to_string(100 + i) + " ;Type " + std::to_string(100 + i) + ";" +
                std::string(80, 't') + "\r\n ;B:1-9\r\n";
    const std::string bytes = typesOf(body);
    const TypeIndex index = typeIndex(bytes);
    ASSERT_EQ(index.entries.size(), 50u);
    // The last entry is number 49 counted from 0. Its record offset is the second word of the
    // 6-byte entry and is added to word 3, where the records begin.
    const size_t lastRecord = wordAt(bytes, 6) + wordAt(bytes, 16 + 6 * 49 + 2);
    ASSERT_GT(lastRecord, 4096u);
    installTypes(bytes);
    const uint16_t type = 149;
    Guarded out(kTypeRecordSpan);
    ASSERT_EQ(readConfigSection(22, out.data(), &type, out.capacity), 1);
    EXPECT_EQ(out.text(offsetof(ControllerTypeRecord, bytes), index.entries[49].recordBytes),
              index.entries[49].record);
    ControllerParameters record;
    ASSERT_EQ(readConfigSection(23, &record, &type, sizeof record), 0);
    EXPECT_STREQ(record.typeName, "Type 149");
    EXPECT_EQ(record.typeEntry, 49 + 8);
}

}  // namespace
