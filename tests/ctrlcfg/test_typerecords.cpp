// Controller types read from a loaded controller-type catalogue image: the
// parameter record filled from a type, the walk over all types, the
// description blocks, the sizes of the two catalogue images, and images
// whose offsets, counts or lengths do not hold.  The catalogues are the
// fixture texts of tests/ctrlcfg/catalogues and the shipped ones, compiled
// by the program's own indexer; expected values are written by hand or
// come from the tests' own index reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "blockfiles.h"
#include "catalogues.h"
#include "ctrlcfg/ctrlcfg.h"
#include "programkind.h"
#include "testsupport.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::TypeIndex;
using testing_support::wordAt;

// Checks catalogue lookups against images compiled once per process and copied to exact-size heap
// buffers. Record and description lookups take the image directly, while section reads and size
// queries go through the JEVKF.IND and JEBKF.IND files that a test first writes into the fixture's
// directory. The layout helpers locate words and blocks in the image, both to compute expected
// positions and to damage one chosen field in a copy. Entry codes run 8 above the directory index,
// so index 0 is entry 8; a lookup by number stores that code in the record, and a walk with type 0
// continues from it.
std::string typeFixtureText(const std::string& name) {
    return testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/tests/ctrlcfg/catalogues/" + name);
}
// The text is compiled under the name JEVKF.TXT whichever fixture it comes from. A non-fatal
// EXPECT is used because gtest's ASSERT macros need a function returning void; after a failure the
// empty bytes still reach the caller.
std::string compiledTypeFixture(const std::string& fixture) {
    const std::string bytes = testing_support::compiledCatalogue("JEVKF.TXT", typeFixtureText(fixture));
    EXPECT_FALSE(bytes.empty()) << fixture;
    return bytes;
}
// Compiled on first use and kept for the whole process. The case tables store pointers to this
// string, so it must stay a static object returned by reference.
const std::string& smallTypeCatalogue() {
    static const std::string bytes = compiledTypeFixture("JEVKF_SMALL.TXT");
    return bytes;
}
const std::string& paddedTypeCatalogue() {
    static const std::string bytes = compiledTypeFixture("JEVKF_PADDED.TXT");
    return bytes;
}
const std::string& shippedTypeCatalogue() {
    static const std::string bytes = testing_support::compiledShippedCatalogue("JEVKF.TXT");
    return bytes;
}
// A reader failure is reported here but gives an empty index, so a caller that subscripts entries
// should first assert their number, or a failure turns into an out-of-range access.
TypeIndex indexOfTypes(const std::string& bytes) {
    std::string error;
    const auto index = testing_support::readTypeIndex(bytes, error);
    EXPECT_TRUE(index.has_value()) << error;
    return index.value_or(TypeIndex{});
}
// Stores the low byte first: 0xF000 becomes the bytes 00 F0. Nothing is range-checked, so both at
// and at + 1 must lie inside the string.
void setWordAt(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
// Directory words of entry i: its number, record offset and text offset.
size_t recordOffsetAt(size_t i) { return 18 + 6 * i; }
// Directory entries are 6 bytes each from byte 16 on. For i = 8, the small catalogue's last entry,
// the record offset is at byte 66 and the text offset at byte 68.
size_t textOffsetAt(size_t i) { return 20 + 6 * i; }
// Where the text block of entry i starts in the file.
size_t textBlockAt(const std::string& bytes, size_t i) {
    // Word 6 gives the start of the record area and word 8 its length, so their sum is where the
    // text area begins; the entry's text offset counts from there. The sum is formed in size_t
    // because it may exceed 16 bits.
    return static_cast<size_t>(wordAt(bytes, 6)) + wordAt(bytes, 8) + wordAt(bytes, textOffsetAt(i));
}

// An image of exactly the catalogue's bytes on the heap, so that a read
// past its end is caught by the sanitizer.
struct ExactImage {
    // Inside the initialiser's parentheses, bytes means the parameter, which hides the member of
    // the same name.
    explicit ExactImage(const std::string& bytes) : bytes(bytes.begin(), bytes.end()) {}
    // The pointer is good only while this object lives. A TypeDescription points into this buffer,
    // so the image must outlive the description.
    const uint8_t* data() const { return bytes.data(); }
    size_t size() const { return bytes.size(); }
    std::vector<uint8_t> bytes;
};

// The whole 32-byte name field: the name, its terminator, blanks behind.
std::string nameField(const ControllerParameters& record) {
    // Built with an explicit length so that the terminator and the blanks behind it take part in
    // the comparison; construction from the pointer alone would stop at the terminator.
    return std::string(record.typeName, sizeof record.typeName);
}
std::string blankedName(const std::string& name) {
    // Fills up to 32 bytes: "Described" gives 9 characters, 1 terminator and 22 blanks. The name
    // must not exceed 31 characters, or the unsigned subtraction wraps.
    return name + '\0' + std::string(sizeof(ControllerParameters::typeName) - 1 - name.size(), ' ');
}

// Copies each line into its own string, so the result no longer depends on the image.
std::vector<std::string> descriptionLines(const TypeDescription& description) {
    std::vector<std::string> lines;
    for (size_t k = 0; k < description.lineCount(); ++k) lines.emplace_back(description.line(k));
    return lines;
}

// Tests that read sections or ask for image sizes must install the files first, because those
// calls take no image. The lookups that are handed an image need no file at all.
class TypeRecords : public testing_support::BlockFileFixture {
protected:
    void installTypes(const std::string& bytes) { dir.write("JEVKF.IND", bytes); }
    void installModules(const std::string& bytes) { dir.write("JEBKF.IND", bytes); }
    // Sets the program kind for each test in the fixture. The size queries depend on it: under kSt
    // the same files give sizes of zero.
    ProgramKind kind_{kFs};
};

// ---------------------------------------------------------------------------
// fillControllerTypeRecord
// ---------------------------------------------------------------------------

TEST_F(TypeRecords, FillControllerTypeRecordByTypeNumber) {
    const ExactImage image(smallTypeCatalogue());
    const TypeIndex index = indexOfTypes(smallTypeCatalogue());
    ASSERT_EQ(index.entries.size(), 9u);
    struct Case {
        uint16_t asked;
        uint16_t result;
        uint16_t type;
        std::optional<uint16_t> entry;  // none: not found, the entry and flags kept
        std::string name;
    };
    // The result is 1 for a type found without a name, 3 for a name without a base part and 7 for
    // "base, variant"; 0 means not found. Bit 15 of the asked number is ignored, so 0x8007 finds
    // type 7. A base missing from the catalogue is replaced by the variant's own name, as in
    // "Orphan, Orphan". The base part is cut to 24 characters and the whole to 30: "Controller
    // type of 32 ch" is 24, the separator 2, and "Twen" fills the remaining 4.
    const Case cases[] = {
        {5, 3, 5, 8, "Plain"},
        {6, 3, 6, 9, "Described"},
        {7, 7, 7, 10, "Described, Small"},
        {0x8007, 7, 7, 10, "Described, Small"},
        {8, 7, 8, 11, "Orphan, Orphan"},
        {9, 3, 9, 12, "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {10, 7, 10, 13, "ABCDEFGHIJKLMNOPQRSTUVWX, abcd"},
        {11, 1, 11, 14, ""},
        {12, 3, 12, 15, "Controller type of 32 characte"},
        {13, 7, 13, 16, "Controller type of 32 ch, Twen"},
        {99, 0, 0, std::nullopt, ""},
        {0x8063, 0, 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.asked));
        ControllerParameters record;
        // Distinct values in the fields show which ones the call writes. The old name must vanish
        // completely, even for an unknown type, where the field becomes a terminator followed by
        // 31 blanks.
        record.controllerType = 0x4444;
        record.optionBits = 0x1234;
        record.busDb = 30;
        record.typeEntry = 0x5555;
        record.typeFlags = 0x6666;
        record.configMarks = 0x7777;
        std::strcpy(record.typeName, "old name");
        EXPECT_EQ(fillControllerTypeRecord(c.asked, image.data(), image.size(), record), c.result);
        EXPECT_EQ(record.controllerType, c.type);
        if (c.entry) {
            EXPECT_EQ(record.typeEntry, *c.entry);
            // The stored entry code is 8 above the index, so type 5 with code 8 is compared with
            // index.entries[0].
            EXPECT_EQ(record.typeFlags, index.entries[*c.entry - 8u].flags);
        } else {
            EXPECT_EQ(record.typeEntry, 0x5555);
            EXPECT_EQ(record.typeFlags, 0x6666);
        }
        EXPECT_EQ(nameField(record), blankedName(c.name));
        EXPECT_LE(c.name.size(), 30u);
        // The stored fields and the configurator's marks are not touched.
        EXPECT_EQ(record.optionBits, 0x1234);
        EXPECT_EQ(record.busDb, 30);
        EXPECT_EQ(record.configMarks, 0x7777);
    }
}

// What code 23 derives from the file, fillControllerTypeRecord derives
// from the image; only a type without base type keeps 30 characters of its
// name where code 23 keeps 24.
TEST_F(TypeRecords, FilledFieldsMatchTheDerivedParametersOfTheSameType) {
    for (const std::string* bytes : {&smallTypeCatalogue(), &paddedTypeCatalogue(), &shippedTypeCatalogue()}) {
        // The section read below takes the type from the installed file, so the file must hold the
        // same bytes as the image or the two records would describe different catalogues.
        installTypes(*bytes);
        const ExactImage image(*bytes);
        const TypeIndex index = indexOfTypes(*bytes);
        ASSERT_FALSE(index.entries.empty());
        for (const auto& e : index.entries) {
            // Bit 15 of the directory number is not part of the type number and is masked off
            // before asking.
            const uint16_t type = e.number & 0x7FFF;
            SCOPED_TRACE("type " + std::to_string(type));
            ControllerParameters filled, derived;
            ASSERT_NE(fillControllerTypeRecord(type, image.data(), image.size(), filled), 0);
            ASSERT_EQ(readConfigSection(23, &derived, &type, sizeof derived), 0);
            EXPECT_EQ(filled.controllerType, derived.controllerType);
            EXPECT_EQ(filled.typeEntry, derived.typeEntry);
            EXPECT_EQ(filled.typeFlags, derived.typeFlags);
            const std::string name = filled.typeName;
            // The name copy ends at the terminator, so the blanks behind it play no part here.
            // Type 12, without a base, is filled as "Controller type of 32 characte" and derived
            // as "Controller type of 32 ch"; names with a base must agree in full.
            EXPECT_EQ(derived.typeName, e.base ? name : name.substr(0, 24));
        }
    }
}

TEST_F(TypeRecords, TypeZeroWalksEveryEntryInOrderThenGivesZero) {
    for (const std::string* bytes : {&smallTypeCatalogue(), &shippedTypeCatalogue()}) {
        const ExactImage image(*bytes);
        const TypeIndex index = indexOfTypes(*bytes);
        ControllerParameters record;
        // The walk fills in number, entry and flags but leaves the name alone, which is why its
        // result is 1 and this text must survive each step.
        std::strcpy(record.typeName, "kept");
        for (size_t i = 0; i < index.entries.size(); ++i) {
            SCOPED_TRACE(i);
            // The same record has to be passed on every step: its typeEntry is the walk's only
            // position. A fresh record gives entry 8, and a record holding 8 gives 9.
            ASSERT_EQ(fillControllerTypeRecord(0, image.data(), image.size(), record), 1);
            EXPECT_EQ(record.controllerType, index.entries[i].number & 0x7FFF);
            EXPECT_EQ(record.typeEntry, i + 8);
            EXPECT_EQ(record.typeFlags, index.entries[i].flags);
            EXPECT_STREQ(record.typeName, "kept");
        }
        const ControllerParameters last = record;
        EXPECT_EQ(fillControllerTypeRecord(0, image.data(), image.size(), record), 0);
        // At the end of the walk nothing in the record changes, so typeEntry still names the last
        // entry rather than one beyond it.
        EXPECT_EQ(std::memcmp(&record, &last, sizeof record), 0);
    }
    // An entry word below 8 names no entry: the walk starts at the first.
    const ExactImage image(smallTypeCatalogue());
    for (const uint16_t entry : {0, 3, 7}) {
        SCOPED_TRACE(entry);
        ControllerParameters record;
        record.typeEntry = entry;
        ASSERT_EQ(fillControllerTypeRecord(0, image.data(), image.size(), record), 1);
        EXPECT_EQ(record.controllerType, 5);
        EXPECT_EQ(record.typeEntry, 8);
    }
}

TEST_F(TypeRecords, DamagedRecordsAreNotFound) {
    const std::string good = smallTypeCatalogue();
    // Record offsets count from this position, the start of the record area.
    const size_t areaA = wordAt(good, 6);
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t asked;
        uint16_t result;
        std::string name;
    };
    std::vector<Case> cases;
    std::string past = good;
    setWordAt(past, recordOffsetAt(1), 0xF000);
    cases.push_back({"a record offset past the image", past, 6, 0, ""});
    std::string backwards = good;
    // A record ends where the next entry's record begins. Moving the start one byte past that
    // point would make the length negative, which must be refused rather than wrap to a huge
    // unsigned value.
    setWordAt(backwards, recordOffsetAt(1), static_cast<uint16_t>(wordAt(good, recordOffsetAt(2)) + 1));
    cases.push_back({"a record ending before it begins", backwards, 6, 0, ""});
    // Type 7 has type 6 as its base. With the base's record unreadable the variant itself is still
    // found, and its name stands in both places, just as for a base that is absent.
    cases.push_back({"its variant names itself in the base's place", backwards, 7, 7, "Small, Small"});
    std::string count = good;
    // 0x7000 entries of 6 bytes would need a directory of 172032 bytes, so even the intact first
    // type is refused.
    setWordAt(count, 4, 0x7000);
    cases.push_back({"a directory past the image", count, 5, 0, ""});
    // Keeps 5 bytes of the record at index 7, which is type 12. The text area is cut off as well,
    // yet type 6 is still found in the next case: a record lookup needs only the directory and
    // that record.
    const std::string cut = good.substr(0, areaA + wordAt(good, recordOffsetAt(7)) + 5);
    cases.push_back({"a record cut by the image's end", cut, 12, 0, ""});
    cases.push_back({"a record before the cut", cut, 6, 3, "Described"});
    cases.push_back({"an empty image", "", 5, 0, ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExactImage image(c.bytes);
        ControllerParameters record;
        // A nonzero start value shows that a failed lookup sets the type to 0 rather than leaving
        // it as it was.
        record.controllerType = 9;
        EXPECT_EQ(fillControllerTypeRecord(c.asked, image.data(), image.size(), record), c.result);
        EXPECT_EQ(record.controllerType, c.result != 0 ? c.asked : 0);
        EXPECT_EQ(nameField(record), blankedName(c.name));
    }
    // The walk ends at an entry that cannot be read.
    const ExactImage image(backwards);
    ControllerParameters walk;
    ASSERT_EQ(fillControllerTypeRecord(0, image.data(), image.size(), walk), 1);
    EXPECT_EQ(walk.controllerType, 5);
    // The walk stops at the unreadable entry 9 and does not skip it, so later types stay out of
    // its reach although a lookup by number finds them. The position remains at 8.
    EXPECT_EQ(fillControllerTypeRecord(0, image.data(), image.size(), walk), 0);
    EXPECT_EQ(walk.typeEntry, 8);
    ControllerParameters none;
    // A null image is refused whatever size comes with it, both in a lookup by number and in a
    // walk.
    EXPECT_EQ(fillControllerTypeRecord(5, nullptr, 100, none), 0);
    EXPECT_EQ(fillControllerTypeRecord(0, nullptr, 100, none), 0);
}

// ---------------------------------------------------------------------------
// typeDescriptionText
// ---------------------------------------------------------------------------

TEST_F(TypeRecords, DescriptionBlocksOfTheFixtureTypes) {
    struct Case {
        const std::string* bytes;
        uint16_t entry;
        uint8_t width;
        std::vector<std::string> lines;
    };
    // The width is the length of the longest line: for entry 9 the lines have 11, 33 and 6
    // characters, so it is 33. A type without a description has a block too, with width 0 and no
    // lines.
    const Case cases[] = {
        {&smallTypeCatalogue(), 8, 0, {}},
        {&smallTypeCatalogue(), 9, 33, {"First line.", "The second line, a little longer.", "Third."}},
        {&smallTypeCatalogue(), 10, 17, {"A variant's line.", "And its second."}},
        {&smallTypeCatalogue(), 11, 38, {"Its base type is not in the catalogue."}},
        {&smallTypeCatalogue(), 12, 15, {"Long base name."}},
        {&smallTypeCatalogue(), 13, 0, {}},
        {&smallTypeCatalogue(), 14, 9, {"Nameless."}},
        {&smallTypeCatalogue(), 16, 0, {}},
        {&paddedTypeCatalogue(), 52, 46,
         {"The last type of the padded catalogue.", "Its record and its lines lie behind byte 4096."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        const ExactImage image(*c.bytes);
        const TypeDescription description = typeDescriptionText(c.entry, image.data(), image.size());
        const size_t at = textBlockAt(*c.bytes, c.entry - 8u);
        // The block has to point into the image itself; a copy with the same content would fail
        // here.
        ASSERT_EQ(description.block, image.data() + at);
        EXPECT_EQ(description.width(), c.width);
        EXPECT_EQ(descriptionLines(description), c.lines);
        // Asking for the line just behind the last one gives an empty text instead of reading on.
        EXPECT_EQ(description.line(c.lines.size()), "");
    }
    // The padded catalogue's last type lies behind byte 4096: its record
    // and its text block.
    const std::string& padded = paddedTypeCatalogue();
    // With 45 entries the last has index 44 and entry code 52. These checks guard the fixture: if
    // it shrank, the case for entry 52 would pass without reaching beyond byte 4096.
    ASSERT_EQ(wordAt(padded, 4), 45);
    EXPECT_GT(wordAt(padded, 6) + wordAt(padded, recordOffsetAt(44)), 4096);
    EXPECT_GT(textBlockAt(padded, 44), 4096u);

    // Codes that name no entry.
    const ExactImage image(smallTypeCatalogue());
    // The small catalogue has 9 entries with the codes 8 to 16, so 7 and 17 are the nearest codes
    // outside on either side.
    for (const uint16_t entry : {0, 7, 17, 0xFFFF}) {
        SCOPED_TRACE(entry);
        const TypeDescription description = typeDescriptionText(entry, image.data(), image.size());
        EXPECT_EQ(description.block, nullptr);
        EXPECT_EQ(description.lineCount(), 0u);
    }
}

// Two kinds of damage are told apart. If the block's own bounds do not hold or leave the image,
// there is no line at all; if only a count or length inside a sound block is too large, reading
// stops at the block's end.
TEST_F(TypeRecords, DamagedDescriptionsGiveNoLinesOrTheLinesInsideTheBlock) {
    const std::string good = smallTypeCatalogue();
    const size_t described = textBlockAt(good, 1);  // entry 9: three lines
    const size_t blockEnd = textBlockAt(good, 2);
    // Byte 1 of a block is the line count, byte 2 the first line's length, and the first line's
    // text starts at byte 3. This is all from there to the block's end, including the length bytes
    // of the second and third lines.
    const std::string rest = good.substr(described + 3, blockEnd - described - 3);
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t entry;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    std::string past = good;
    setWordAt(past, textOffsetAt(1), 0xF000);
    cases.push_back({"a text offset past the image", past, 9, {}});
    std::string backwards = good;
    setWordAt(backwards, textOffsetAt(1), static_cast<uint16_t>(wordAt(good, textOffsetAt(2)) + 1));
    cases.push_back({"a block ending before it begins", backwards, 9, {}});
    std::string count = good;
    count[described + 1] = static_cast<char>(200);
    cases.push_back({"a line count past the block", count, 9,
                     {"First line.", "The second line, a little longer.", "Third."}});
    std::string length = good;
    length[described + 2] = static_cast<char>(200);
    // The first line claims 200 characters and is shortened to what the block still holds. It
    // swallows the other two lines, so one line is left although the count still says three.
    cases.push_back({"a line longer than the block", length, 9, {rest}});
    // The last entry's block ends with the image: a count of 5 finds no
    // line there.
    std::string last = good;
    last[textBlockAt(good, 8) + 1] = 5;
    cases.push_back({"a line count at the image's end", last, 16, {}});
    // The cut falls 5 characters into the second line: 2 head bytes, 12 for the first line, 1
    // length byte, then 5 of text. The first line is complete, but the block is not, so no line is
    // given.
    cases.push_back({"a block cut by the image's end", good.substr(0, described + 20), 9, {}});
    cases.push_back({"a block before the cut", good.substr(0, described + 20), 8, {}});
    std::string directory = good;
    setWordAt(directory, 4, 0x7000);
    cases.push_back({"a directory past the image", directory, 9, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExactImage image(c.bytes);
        const TypeDescription description = typeDescriptionText(c.entry, image.data(), image.size());
        EXPECT_EQ(descriptionLines(description), c.lines);
        if (description.block != nullptr) {
            EXPECT_GE(description.block, image.data());
            // A pointer equal to the image's end is allowed, since the last block may finish
            // exactly there.
            EXPECT_LE(description.block + description.size, image.data() + image.size());
        }
    }
    // The block before the cut is whole.
    const ExactImage cut(good.substr(0, described + 20));
    // A block without lines is just 2 bytes long. Its end comes from the text offset of entry 9,
    // which is still readable in the cut image's directory.
    EXPECT_EQ(typeDescriptionText(8, cut.data(), cut.size()).size, 2u);
    EXPECT_EQ(typeDescriptionText(9, nullptr, 100).block, nullptr);
}

// ---------------------------------------------------------------------------
// The sizes of the catalogue images
// ---------------------------------------------------------------------------

size_t roundedTo16(size_t bytes) { return (bytes + 15) / 16 * 16; }

TEST_F(TypeRecords, ImageSizesAreTheLengthsTheHeadsGive) {
    const std::string shippedModules = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    const std::string smallModules = testing_support::compiledCatalogue(
        "JEBKF.TXT", "/* m ====*/\r\n@1 <0123-0001> DI 16;DI 16;Digital input\r\n E:FFFF/0\r\n"
                     "/* end of catalogue */\r\n");
    ASSERT_FALSE(smallModules.empty());
    struct Case {
        const char* what;
        const std::string* modules;
        const std::string* types;
    };
    const Case cases[] = {
        {"the shipped catalogues", &shippedModules, &shippedTypeCatalogue()},
        {"small fixtures", &smallModules, &smallTypeCatalogue()},
        {"a type catalogue beyond 4096 bytes", &shippedModules, &paddedTypeCatalogue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        installModules(*c.modules);
        installTypes(*c.types);
        std::string error;
        const auto modules = testing_support::readModuleIndex(*c.modules, error);
        ASSERT_TRUE(modules.has_value()) << error;
        const CatalogueImageSizes sizes = catalogueImageSizes();
        EXPECT_EQ(sizes.modules.bytes, modules->headLength);
        EXPECT_EQ(sizes.types.bytes, indexOfTypes(*c.types).headLength);
        // The buffer size is the byte count raised to the next multiple of 16: 33 gives 48, while
        // 32 stays 32 and 0 stays 0.
        EXPECT_EQ(sizes.modules.buffer, roundedTo16(modules->headLength));
        EXPECT_EQ(sizes.types.buffer, roundedTo16(indexOfTypes(*c.types).headLength));
        // The images load whole into buffers of those sizes.
        for (const auto& [code, size, file] :
             {std::tuple{uint16_t{8}, sizes.modules, c.modules}, {uint16_t{24}, sizes.types, c.types}}) {
            // The buffer may be up to 15 bytes longer than the catalogue. The read is told the
            // exact byte count through n, and only that many bytes are compared with the file.
            std::vector<uint8_t> buffer(size.buffer);
            const auto n = static_cast<uint16_t>(size.bytes);
            ASSERT_EQ(readConfigSection(code, buffer.data(), &n, buffer.size()), 0) << code;
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(size.bytes)), *file);
        }
    }
    // Relies on the files left by the last pass of the loop, so the padded catalogue must remain
    // the last case.
    EXPECT_GT(catalogueImageSizes().types.bytes, 4096u);
}

TEST_F(TypeRecords, ImageSizesOfCataloguesThatCannotServeAreZero) {
    const std::string modules = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    const std::string types = shippedTypeCatalogue();
    // Heads whose words sum to the limit, and one byte beyond it.
    const auto headSumming = [](std::string bytes, size_t lastWord, size_t sum) {
        for (size_t word = 3; word <= lastWord; ++word) {
            const size_t part = std::min<size_t>(sum, 0xFFFF);
            setWordAt(bytes, 2 * word, static_cast<uint16_t>(part));
            sum -= part;
        }
        return bytes;
    };
    struct Case {
        const char* what;
        std::optional<std::string> modules, types;
        uint16_t kind;
        size_t modulesBytes, typesBytes;
    };
    // The limit itself is still accepted and one byte more gives 0. The altered files keep the
    // length of the shipped ones, so the expected sizes follow from the head words. The short
    // files still contain all the summed words, which end at byte 13, and are refused all the
    // same.
    const Case cases[] = {
        {"no catalogue files", std::nullopt, std::nullopt, kFs, 0, 0},
        {"30-byte files", modules.substr(0, 30), types.substr(0, 30), kFs, 0, 0},
        {"39-byte files", modules.substr(0, 39), types.substr(0, 39), kFs, 0, 0},
        {"heads of 0xFFFF words", headSumming(modules, 6, 4 * 0xFFFF), headSumming(types, 5, 3 * 0xFFFF),
         kFs, 0, 0},
        {"heads summing one byte beyond the limit", headSumming(modules, 6, kCatalogueFileLimit + 1),
         headSumming(types, 5, kCatalogueFileLimit + 1), kFs, 0, 0},
        {"heads summing to the limit", headSumming(modules, 6, kCatalogueFileLimit),
         headSumming(types, 5, kCatalogueFileLimit), kFs, kCatalogueFileLimit, kCatalogueFileLimit},
        {"a standard program", modules, types, kSt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory is shared by all cases of this test. Without the removal, a case that
        // installs no file would find the catalogues of the case before it.
        std::remove(dir.file("JEBKF.IND").c_str());
        std::remove(dir.file("JEVKF.IND").c_str());
        if (c.modules) installModules(*c.modules);
        if (c.types) installTypes(*c.types);
        // Must be set before the sizes are asked for. It takes the place of the fixture's kFs,
        // which only the last case needs to change.
        ProgramKind kind(c.kind);
        const CatalogueImageSizes sizes = catalogueImageSizes();
        EXPECT_EQ(sizes.modules.bytes, c.modulesBytes);
        EXPECT_EQ(sizes.types.bytes, c.typesBytes);
        // A refused catalogue must also report a buffer of 0, because 0 rounds to 0; no minimum
        // buffer is offered.
        EXPECT_EQ(sizes.modules.buffer, roundedTo16(c.modulesBytes));
        EXPECT_EQ(sizes.types.buffer, roundedTo16(c.typesBytes));
    }
}

}  // namespace
