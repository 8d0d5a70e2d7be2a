// The shipped catalogues data/JEBKF.TXT and data/JEVKF.TXT: their text
// form, and what their compiled indexes hold, read with the tests' own
// reader of the two formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "catalogues.h"
#include "ctrlcfg/ctrlcfg.h"
#include "programkind.h"
#include "testsupport.h"

namespace {

using testing_support::ModuleEntry;
using testing_support::ModuleIndex;
using testing_support::TypeEntry;
using testing_support::TypeIndex;

// The controllers' readers take only this much of a catalogue.
constexpr size_t kReaderWindow = 4096;

// The values are the indexes into ModuleEntry::slots, so the order must stay as it is. Loops also
// run over a stretch of it, such as kI to kTA, which is 3 to 11.
enum Slot { kZ, kR, kW, kI, kS, kE, kA, kAE, kPE, kPA, kTE, kTA, kV };

std::string shippedText(const std::string& name) {
    return testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/" + name);
}

// The lines of a text, each without its CR LF.
std::vector<std::string> linesOf(const std::string& text) {
    // Text behind the last CR LF is not returned: "a\r\nb" gives only "a". A test that needs the
    // whole file has to compare the lengths as well.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Compiles both catalogues once for the suite and decodes the bytes again for every test, so that
// each test has its own modules and types. The helpers answer questions about these two members
// and change nothing.
class ShippedCatalogues : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        moduleBytes_ = testing_support::compiledShippedCatalogue("JEBKF.TXT");
        typeBytes_ = testing_support::compiledShippedCatalogue("JEVKF.TXT");
    }
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, so the tests can take modules and
        // types as decoded.
        std::string error;
        const auto m = testing_support::readModuleIndex(moduleBytes_, error);
        ASSERT_TRUE(m.has_value()) << error;
        modules = *m;
        const auto t = testing_support::readTypeIndex(typeBytes_, error);
        ASSERT_TRUE(t.has_value()) << error;
        types = *t;
    }

    // The points of a pair slot in the lower and the upper half of a
    // module, as the reader gives them.
    uint16_t lower(const ModuleEntry& e, Slot s) const {
        // The pair holds the upper half first: index 1 is the lower half and index 0 the upper
        // one.
        return testing_support::pairOfSlot(modules, e.slots[s])[1];
    }
    uint16_t upper(const ModuleEntry& e, Slot s) const {
        return testing_support::pairOfSlot(modules, e.slots[s])[0];
    }
    bool has(const ModuleEntry& e, Slot s) const { return lower(e, s) != 0 || upper(e, s) != 0; }
    // The W slot is an index into the groups. An index past their end means that the module has no
    // group, which the caller sees as a null pointer.
    const std::array<uint16_t, 11>* group(const ModuleEntry& e) const {
        return e.slots[kW] < modules.groups.size() ? &modules.groups[e.slots[kW]] : nullptr;
    }
    bool moduleExists(uint16_t number) const {
        return std::any_of(modules.entries.begin(), modules.entries.end(),
                           [&](const ModuleEntry& e) { return e.number == number; });
    }
    template <typename Match>
    int countModules(Match match) const {
        return static_cast<int>(
            std::count_if(modules.entries.begin(), modules.entries.end(), match));
    }
    // Finds the first type that is no variant and has all the given bits; it may have others too.
    // The pointer leads into types and holds as long as that member is not changed.
    const TypeEntry* typeWith(uint16_t flags) const {
        for (const TypeEntry& t : types.entries)
            if ((t.flags & flags) == flags && !t.base) return &t;
        return nullptr;
    }

    ModuleIndex modules;
    TypeIndex types;
    static std::string moduleBytes_, typeBytes_;
};
std::string ShippedCatalogues::moduleBytes_;
std::string ShippedCatalogues::typeBytes_;

// Checks the raw text and not the compiled form: the head line with its stamp of four hex digits,
// the closing line, and CR LF as the only line end.
TEST_F(ShippedCatalogues, TextsKeepTheirFormAndLineEnds) {
    const struct {
        const char* name;
        const char* head;
    } files[] = {
        {"JEBKF.TXT", R"(^/\* ZLKVG module catalogue, code page 850, stamp [0-9A-F]{4} ====\*/$)"},
        {"JEVKF.TXT",
         R"(^/\* ZLKVG controller-type catalogue, code page 850, stamp [0-9A-F]{4} ====\*/$)"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string text = shippedText(f.name);
        const auto lines = linesOf(text);
        // front() and back() below need at least one line.
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex(f.head))) << lines.front();
        EXPECT_EQ(lines.back(), "/* end of catalogue */");
        EXPECT_TRUE(text.ends_with("\r\n"));
        // Every line ends with CR LF, and no CR or LF stands alone.
        size_t joined = 0;
        for (const std::string& line : lines) {
            // Adds the two bytes of CR LF that linesOf took off. The sum equals the file size only
            // when nothing stands behind the last line end: "abc\r\n" gives 3 + 2 = 5.
            joined += line.size() + 2;
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        }
        EXPECT_EQ(joined, text.size());
    }
}

// A reader that takes 4096 bytes would lose the end of a longer index, so a new entry has to fit
// into what is left of that space.
TEST_F(ShippedCatalogues, CompiledIndexesFitTheReadersWindow) {
    EXPECT_LE(moduleBytes_.size(), kReaderWindow);
    EXPECT_LE(typeBytes_.size(), kReaderWindow);
}

// Holds each module to the ranges and text lengths that an entry may have. A new module in the
// text has to pass all of them.
TEST_F(ShippedCatalogues, ModuleEntriesKeepTheirLimits) {
    ASSERT_GE(modules.entries.size(), 20u);
    std::set<uint16_t> numbers;
    for (const ModuleEntry& e : modules.entries) {
        SCOPED_TRACE(e.number);
        EXPECT_TRUE(e.hasRecord);
        EXPECT_GE(e.number, 1);
        EXPECT_LE(e.number, 254);
        // insert reports false in second when the number is already in the set, which shows a
        // number used twice.
        EXPECT_TRUE(numbers.insert(e.number).second) << "twice";
        // One of the two identification words may be 0, but not both.
        EXPECT_TRUE(e.ident1 != 0 || e.ident2 != 0);
        EXPECT_LE(e.texts[0].size(), 32u);
        EXPECT_LE(e.texts[1].size(), 15u);  // the module list's name field
        EXPECT_LE(e.texts[2].size(), 80u);
        EXPECT_EQ(e.slots[kZ], 0);
        // The codes 0xF8-0xFB read back other words than were written.
        for (int s = kI; s <= kTA; ++s) {
            // Covers the slots from kI to kTA; the slots R, W and V are not held to this rule.
            EXPECT_FALSE(e.slots[s] >= 0xF8 && e.slots[s] <= 0xFB) << "slot " << s;
        }
        // Alarm inputs and pulsed inputs never meet in one module.
        EXPECT_FALSE(has(e, kI) && has(e, kTE));
    }
}

// Makes sure that the catalogue still offers a module of each sort. Most checks ask for at least
// one, so modules can be added freely, but taking out the last of a sort fails here.
TEST_F(ShippedCatalogues, ModuleKindsAreThere) {
    const auto points16 = [&](const ModuleEntry& e, Slot s) {
        // One bit stands for one point: 0xFFFF in the lower half and 0 in the upper half are 16
        // points, and 0xFFFF in both halves are 32.
        return lower(e, s) == 0xFFFF && upper(e, s) == 0;
    };
    const auto points32 = [&](const ModuleEntry& e, Slot s) {
        return lower(e, s) == 0xFFFF && upper(e, s) == 0xFFFF;
    };
    EXPECT_GE(countModules([&](const ModuleEntry& e) { return points16(e, kE); }), 1);
    EXPECT_GE(countModules([&](const ModuleEntry& e) { return points32(e, kE); }), 1);
    EXPECT_GE(countModules([&](const ModuleEntry& e) { return has(e, kE) && has(e, kTE); }), 1);
    EXPECT_GE(countModules([&](const ModuleEntry& e) { return has(e, kE) && has(e, kI); }), 1);
    // Outputs with allowed reactions, of the output kinds 2, 3 and 4.
    std::set<int> kinds, variants;
    for (const ModuleEntry& e : modules.entries)
        if (has(e, kA) && has(e, kS)) {
            // The low four bits of the R slot hold the output kind and those of the V slot the
            // variant, so the high bits are masked off before they are collected.
            kinds.insert(e.slots[kR] & 0x0F);
            variants.insert(e.slots[kV] & 0x0F);
        }
    for (int kind : {2, 3, 4}) EXPECT_EQ(kinds.count(kind), 1u) << kind;
    for (int v : {1, 2}) EXPECT_EQ(variants.count(v), 1u) << v;
    // Inputs in one half, outputs in the other.
    EXPECT_GE(countModules([&](const ModuleEntry& e) {
                  // Either half may hold the inputs, so both arrangements count. A module with
                  // inputs or outputs in both halves does not.
                  return (lower(e, kE) != 0 && upper(e, kE) == 0 && lower(e, kA) == 0 &&
                          upper(e, kA) != 0) ||
                         (upper(e, kE) != 0 && lower(e, kE) == 0 && upper(e, kA) == 0 &&
                          lower(e, kA) != 0);
              }),
              1);
    // Exactly two. Together with the test of entries 3 and 4, which expects this same word in
    // both, it means that no other module carries it.
    EXPECT_EQ(countModules([&](const ModuleEntry& e) { return e.ident1 == 0x8001; }), 2);
    EXPECT_GE(countModules(
                  [&](const ModuleEntry& e) { return has(e, kPE) && has(e, kPA) && has(e, kI); }),
              1);
    EXPECT_GE(countModules([&](const ModuleEntry& e) { return has(e, kAE); }), 1);
}

// Follows each set mask bit to the byte that names its channel, and checks the double words
// against the same mask. Modules without a group are passed over.
TEST_F(ShippedCatalogues, XwDescriptorsNameTheirChannels) {
    // Word 0 the channel mask (inputs in the high byte), word 1 the time
    // points, word 2 the double words; bytes 6-13 the output channels and
    // 14-21 the input channels of the mask bits, byte 14 bit 7: no
    // alignment or tolerance.
    int withBoth = 0, inputsOnly = 0;
    for (const ModuleEntry& e : modules.entries) {
        const auto* g = group(e);
        if (g == nullptr) continue;
        SCOPED_TRACE(e.number);
        const uint16_t mask = (*g)[0];
        // The words are taken low byte first: byte 6 is the low half of word 3 and byte 15 the
        // high half of word 7. The 11 words give the bytes 0 to 21.
        auto channelByte = [&](int byte) {
            const uint16_t word = (*g)[static_cast<size_t>(byte / 2)];
            return static_cast<uint8_t>(byte % 2 ? word >> 8 : word & 0xFF);
        };
        for (int bit = 0; bit < 16; ++bit) {
            if ((mask & (1 << bit)) == 0) continue;
            // Bits 0 to 7 lead to bytes 6 to 13 and bits 8 to 15 to bytes 14 to 21. Bit 9, for
            // example, leads to byte 15, which must name channel 1.
            const int byte = bit < 8 ? 6 + bit : 14 + bit - 8;
            // Only the low four bits are the channel; the high ones are masked off because byte 14
            // carries a flag in bit 7.
            EXPECT_EQ(channelByte(byte) & 0x0F, bit % 8) << "mask bit " << bit;
            // A double word starts on an even channel whose next one exists.
            if ((*g)[2] & (1 << bit)) {
                // With the mask 0x0300, a double word at bit 8 passes, because 8 is even and bit 9
                // is in the mask. At bit 9 it fails, since 9 is odd and bit 10 is not set.
                EXPECT_EQ(bit % 2, 0);
                EXPECT_NE(mask & (1 << (bit + 1)), 0);
            }
        }
        // Counted once for each module, after its bits: one with inputs, outputs and a double
        // word, and one with inputs alone and the flag in byte 14.
        if ((mask & 0xFF00) && (mask & 0x00FF) && (*g)[2] != 0) ++withBoth;
        if ((mask & 0xFF00) && !(mask & 0x00FF) && (channelByte(14) & 0x80)) ++inputsOnly;
    }
    EXPECT_GE(withBoth, 1);
    EXPECT_GE(inputsOnly, 1);
}

// These checks go by position and not by module number. A module put in before entry 19 shifts the
// ones behind it, so the order of the text and its free comment have to change together.
TEST_F(ShippedCatalogues, EntriesAskedAboutWhenChangedAreTheDocumentedOnes) {
    // Entries 3 and 4 are the test pulse modules, entry 19 the fieldbus
    // interface; the free comment of the text says so.
    ASSERT_GT(modules.entries.size(), 19u);
    for (size_t i : {3u, 4u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(modules.entries[i].ident1, 0x8001);
        EXPECT_TRUE(has(modules.entries[i], kTA));
        EXPECT_TRUE(has(modules.entries[i], kA));
    }
    EXPECT_NE(modules.entries[19].texts[0].find("Keyralink"), std::string::npos);
    const std::string text = shippedText("JEBKF.TXT");
    // The free comment is everything before the first '@', which begins the first entry.
    const std::string comment = text.substr(0, text.find('@'));
    EXPECT_NE(comment.find("Entries 3 and 4"), std::string::npos);
    EXPECT_NE(comment.find("entry 19"), std::string::npos);
    EXPECT_NE(comment.find("counted from 0"), std::string::npos);
}

// Checks each controller type on its own and then that a variant leads to a base. Names have
// different limits: 14 characters for a variant, 24 for another type.
TEST_F(ShippedCatalogues, TypesKeepTheirLimits) {
    int variants = 0;
    for (const TypeEntry& t : types.entries) {
        SCOPED_TRACE(t.number);
        EXPECT_LE(t.recordBytes, 256u);
        // Either bit may be set alone; only 0x0200 and 0x0400 together fail.
        EXPECT_NE(t.flags & 0x0600, 0x0600) << "selective shutdown and fieldbus";
        EXPECT_EQ(t.flags & 0x4080, 0) << "G lists and the letter 2 are not shipped";
        EXPECT_LE(t.title.size(), 80u);
        EXPECT_GE(t.lines.size(), 2u);
        EXPECT_LE(t.lines.size(), 5u);
        for (const std::string& line : t.lines) EXPECT_LE(line.size(), 60u) << line;
        if (t.base) {
            ++variants;
            // Bit 0x8000 of the number marks a variant, and the other branch expects it to be
            // clear.
            EXPECT_NE(t.number & 0x8000, 0);
            EXPECT_LE(t.name.size(), 14u);
            // The base exists and is no variant itself.
            const auto base = std::find_if(types.entries.begin(), types.entries.end(),
                                           [&](const TypeEntry& b) { return b.number == *t.base; });
            // The search compares whole numbers, bit 0x8000 included, so a base number without
            // that bit cannot match a variant's entry.
            EXPECT_NE(base, types.entries.end());
        } else {
            EXPECT_EQ(t.number & 0x8000, 0);
            EXPECT_LE(t.name.size(), 24u);
        }
    }
    EXPECT_GE(variants, 2);
}

// Keeps the two catalogues in step: a module taken out of the module catalogue fails here as long
// as a type still names it in its B list or its presets.
TEST_F(ShippedCatalogues, TypesNameExistingModules) {
    for (const TypeEntry& t : types.entries) {
        SCOPED_TRACE(t.number);
        if (t.b) {
            // Both ends of a range belong to it: 5 to 7 asks for the modules 5, 6 and 7. The
            // counter is wider than 16 bits, so that a range up to 65535 would end as well.
            for (const auto& [first, last] : *t.b)
                for (uint32_t n = first; n <= last; ++n) {
                    EXPECT_TRUE(moduleExists(static_cast<uint16_t>(n))) << n;
                }
        }
        if (t.presets) {
            for (const auto& p : *t.presets) {
                EXPECT_LE(p.slot, 8);
                EXPECT_TRUE(moduleExists(p.module)) << int{p.module};
                if (p.alternative) {
                    EXPECT_TRUE(moduleExists(*p.alternative)) << int{*p.alternative};
                }
            }
        }
    }
}

// Looks up three kinds of type by their flag bits and checks that each has the lists that go with
// it. The null checks come first because the pointers are used right after them.
TEST_F(ShippedCatalogues, TypeKindsAreThere) {
    const TypeEntry* shutdown = typeWith(0x0040 | 0x0200);
    ASSERT_NE(shutdown, nullptr);
    EXPECT_TRUE(shutdown->c && shutdown->d && shutdown->b);

    const TypeEntry* fieldbus = typeWith(0x0040 | 0x0400 | 0x1000);
    ASSERT_NE(fieldbus, nullptr);
    EXPECT_TRUE(fieldbus->c && fieldbus->b);

    const TypeEntry* compact = typeWith(0x0040 | 0x0100 | 0x0800);
    ASSERT_NE(compact, nullptr);
    ASSERT_TRUE(compact->presets && compact->b && compact->c);
    // Its B list is exactly the modules its presets name, and one preset
    // has an alternative module.
    std::set<uint16_t> named, allowed;
    bool alternative = false;
    for (const auto& p : *compact->presets) {
        named.insert(p.module);
        if (p.alternative) {
            named.insert(*p.alternative);
            alternative = true;
        }
    }
    for (const auto& [first, last] : *compact->b)
        for (uint32_t n = first; n <= last; ++n) allowed.insert(static_cast<uint16_t>(n));
    EXPECT_TRUE(alternative);
    // Equal sets rule out both errors: a preset with a module that the B list does not allow, and
    // an allowed module that no preset names.
    EXPECT_EQ(named, allowed);
    EXPECT_EQ(named.size(), 3u);
}

// Reads the text line by line beside the compiled entries. The keywords seen since the last head
// line are gathered in written and compared when the entry ends. An entry with V, C and F, for
// instance, must show 0x01 + 0x04 + 0x40 = 0x45.
TEST_F(ShippedCatalogues, EveryKeywordOfTheTextIsTaken) {
    // Keywords out of order or after a line end without its blank would be
    // passed over by the compiler: each one written must show in its flags.
    const std::map<char, uint16_t> flagOf = {{'V', 0x01}, {'C', 0x04}, {'D', 0x08}, {'B', 0x10},
                                             {'S', 0x20}, {'F', 0x40}, {'G', 0x80}};
    const std::regex keyword(R"(^ ;([A-Z]):(.*)$)");
    const std::regex headLine(R"(^@(\d+) ;[^;]*;.*$)");
    // Counts the head lines from 1, so the open entry is entries[entry - 1], and 0 means that no
    // head line has been read yet.
    size_t entry = 0;
    uint16_t written = 0;
    // Compares only the low byte of the flags, where the keyword bits lie. A failed ASSERT leaves
    // just this lambda, and the loop over the lines goes on.
    auto close = [&] {
        if (entry == 0) return;
        ASSERT_LE(entry, types.entries.size());
        EXPECT_EQ(types.entries[entry - 1].flags & 0xFF, written) << "entry " << entry - 1;
    };
    for (const std::string& line : linesOf(shippedText("JEVKF.TXT"))) {
        std::smatch m;
        if (std::regex_match(line, m, headLine)) {
            // The entry before has to be compared before the counter and the gathered bits move on
            // to the new one.
            close();
            ++entry;
            written = 0;
            continue;
        }
        if (entry == 0 || line == "/* end of catalogue */") continue;
        SCOPED_TRACE(line);
        // Every body line begins with a blank, and ";F:" ends its line.
        EXPECT_EQ(line.rfind(" ;", 0), 0u);
        if (std::regex_match(line, m, keyword)) {
            // at() throws for a letter that the map lacks, so an unknown keyword ends the test
            // with a failure.
            written |= flagOf.at(m[1].str()[0]);
            if (m[1] == "F") {
                EXPECT_EQ(m[2].str().find(' '), std::string::npos);
            }
        }
    }
    // No head line follows the last entry, so it is closed here.
    close();
    EXPECT_EQ(entry, types.entries.size());
}

// The shipped controller types through the program's own reader: code 22
// on the file, and fillControllerTypeRecord and typeDescriptionText on the
// image that code 24 loads, as the configurator loads it.
class ShippedTypesRead : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the catalogues are written to its folder, and
        // only then is the image sized and loaded.
        BlockFileFixture::SetUp();
        testing_support::writeShippedCatalogues(dir.path());
        std::string error;
        const auto t =
            testing_support::readTypeIndex(testing_support::compiledShippedCatalogue("JEVKF.TXT"), error);
        ASSERT_TRUE(t.has_value()) << error;
        types = *t;
        image.resize(catalogueImageSizes().types.bytes);
        ASSERT_FALSE(image.empty());
        // The length is handed over as a 16-bit value beside the real buffer size. Code 24 is
        // expected to return 0 here, while the test below expects 1 from code 22 for a type it
        // finds.
        const auto n = static_cast<uint16_t>(image.size());
        ASSERT_EQ(readConfigSection(24, image.data(), &n, image.size()), 0);
    }
    const TypeEntry* entryOf(uint16_t number) const {
        // Leaves out bit 0x8000, so variants are found by their plain number too.
        for (const TypeEntry& t : types.entries)
            if ((t.number & 0x7FFF) == number) return &t;
        return nullptr;
    }

    testing_support::ProgramKind kind_{testing_support::kFs};
    TypeIndex types;
    std::vector<uint8_t> image;
};

// Compares what the program's reader makes of each type with what the tests' own reader found, in
// the order of the file. The number is passed without bit 0x8000, for variants as well.
TEST_F(ShippedTypesRead, EveryTypeAndVariantIsFoundAndNamedByItsBase) {
    ASSERT_GE(types.entries.size(), 5u);
    for (size_t i = 0; i < types.entries.size(); ++i) {
        const TypeEntry& t = types.entries[i];
        const uint16_t number = t.number & 0x7FFF;
        SCOPED_TRACE(number);
        std::vector<uint8_t> copy(sizeof(ControllerTypeRecord));
        EXPECT_EQ(readConfigSection(22, copy.data(), &number, copy.size()), 1);

        ControllerParameters record;
        const uint16_t result = fillControllerTypeRecord(number, image.data(), image.size(), record);
        // Both bits must be set; other bits of the result are left to the checks below.
        EXPECT_EQ(result & (kTypeEntryFound | kTypeNameSet), kTypeEntryFound | kTypeNameSet);
        EXPECT_EQ(record.controllerType, number);
        // Entries are counted from 8, so the first type of the file is entry 8 and the third is
        // entry 10.
        EXPECT_EQ(record.typeEntry, i + 8);
        EXPECT_EQ(record.typeFlags, t.flags);
        const std::string name = record.typeName;
        // The joined name needs this limit of its own: a base of 24 characters, the comma and
        // blank, and a variant of 14 would make 40, although each part keeps its limit.
        EXPECT_LE(name.size(), 30u);
        if (t.base) {
            const TypeEntry* base = entryOf(*t.base);
            ASSERT_NE(base, nullptr);
            EXPECT_NE(result & kTypeVariantNamed, 0);
            EXPECT_EQ(name, base->name + ", " + t.name);
        } else {
            EXPECT_EQ(result & kTypeVariantNamed, 0);
            EXPECT_EQ(name, t.name);
        }
    }
}

// The same count from 8 picks the entry for typeDescriptionText, and its lines are compared one by
// one with those of the tests' reader.
TEST_F(ShippedTypesRead, EveryTypeHasTwoToFiveDescriptionLinesWithinItsWidth) {
    for (size_t i = 0; i < types.entries.size(); ++i) {
        const TypeEntry& t = types.entries[i];
        SCOPED_TRACE(t.number & 0x7FFF);
        const TypeDescription description =
            typeDescriptionText(static_cast<uint16_t>(i + 8), image.data(), image.size());
        EXPECT_EQ(description.width(), t.widest);
        EXPECT_GE(description.lineCount(), 2u);
        EXPECT_LE(description.lineCount(), 5u);
        // The loop uses one index for both lists, so their lengths must agree before it starts.
        ASSERT_EQ(description.lineCount(), t.lines.size());
        for (size_t k = 0; k < t.lines.size(); ++k) {
            EXPECT_EQ(description.line(k), t.lines[k]);
            EXPECT_LE(description.line(k).size(), description.width());
        }
    }
}

// Bit 0x2000, the letter '1', is the fieldbus option: the bus configurator
// offers alarms, the highest transmission rate and router correction times
// only with it.  Type 20 has it; its variant 21 offers the fieldbus
// without it.
TEST_F(ShippedTypesRead, TheFieldbusTypeHasTheFieldbusOptionAndItsSmallVariantNot) {
    const struct {
        uint16_t type;
        bool option;
    } cases[] = {{20, true}, {21, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ControllerParameters record;
        // A result of 0 would leave no record worth checking, so the test stops there.
        ASSERT_NE(fillControllerTypeRecord(c.type, image.data(), image.size(), record), 0);
        EXPECT_NE(record.typeFlags & 0x0400, 0) << "the fieldbus";
        EXPECT_EQ((record.typeFlags & 0x2000) != 0, c.option) << "the fieldbus option";
    }
}

// Each line inside an entry must be a blank, a known key, a colon and a value of hex digits, dots
// and slashes. " AE:0F" passes, while " X:1" or a line without its leading blank fails.
TEST_F(ShippedCatalogues, EveryOperandLineHasAKnownKey) {
    const std::regex operand(R"(^ ([ZRWISEAV]|AE|PE|PA|TE|TA):[0-9A-F./]+$)");
    bool inEntries = false;
    for (const std::string& line : linesOf(shippedText("JEBKF.TXT"))) {
        // The first '@' ends the free comment, whose lines are not checked; the head lines
        // themselves are passed over.
        if (line.starts_with("@")) {
            inEntries = true;
            continue;
        }
        if (!inEntries || line == "/* end of catalogue */") continue;
        EXPECT_TRUE(std::regex_match(line, operand)) << line;
    }
}

}  // namespace
