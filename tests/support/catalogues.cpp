/*
 * Reads compiled catalogue indexes back into structures, checking their layout on the way, and
 * compiles catalogue texts with the program's buildCatalogue. Both readers settle the header and
 * the total size before they touch the directory, then walk each record with a Cursor that has to
 * stop exactly where the next one begins. The first mismatch ends the read with its reason in
 * `error` and no result. The other functions compile a text through a temporary folder, store the
 * shipped indexes as .IND files and fetch one controller type's parameters from them.
 */
#include "catalogues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "shell/records.h"
#include "testsupport.h"
#include "ui/textindex.h"

namespace testing_support {

namespace {

// Reads words and bytes of an index, noting the first place where it runs
// out.
class Cursor {
public:
    // Keeps a reference to the bytes, so the string has to outlive the cursor. `end` is the first
    // offset that may not be read, which confines a cursor to one record or table.
    Cursor(const std::string& bytes, size_t from, size_t end)
        : bytes_(bytes), at_(from), end_(end) {}
    // Once false it stays false, so a caller can read a run of fields and check once at the end;
    // until then failed reads give 0 or an empty text.
    bool ok() const { return ok_; }
    size_t at() const { return at_; }
    uint8_t byte() {
        if (at_ + 1 > end_) {
            ok_ = false;
            return 0;
        }
        return static_cast<uint8_t>(bytes_[at_++]);
    }
    uint16_t word() {
        // The low byte is read in a statement of its own because C++ leaves the order of the two
        // operands of | open, and both reads move the cursor.
        const uint8_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    std::string text(size_t length) {
        if (at_ + length > end_) {
            ok_ = false;
            return {};
        }
        at_ += length;
        return bytes_.substr(at_ - length, length);
    }

private:
    const std::string& bytes_;
    size_t at_;
    size_t end_;
    bool ok_ = true;
};

// Does not check its range; the readers compare the size with the header's lengths before using it
// on the directory.
uint16_t wordOf(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// The special pair codes 0xF8-0xFF and the words they stand for as written
// in the text, {low word, high word}.
constexpr std::array<uint16_t, 2> kSpecialPairs[8] = {
    {0x0000, 0xFF00}, {0xFF00, 0x0000}, {0xFF00, 0xFFFF}, {0x0000, 0xFF0F},
    {0x0000, 0x0000}, {0x0000, 0xFFFF}, {0xFFFF, 0x0000}, {0xFFFF, 0xFFFF},
};

// A list value: one byte below 255, else 255 and a word.
uint16_t listValue(Cursor& in) {
    // The byte 255 is only a prefix, so 255 itself takes the long form too: FF FF 00. The bytes FF
    // 2C 01 give 300.
    const uint8_t first = in.byte();
    return first == 255 ? in.word() : first;
}

// Reads up to `end`, which may lie before the cursor's own limit. Single values are stored as
// ranges of one: 40 0A 14 gives {10, 20}, and 02 05 09 gives {5, 5} and {9, 9}.
bool readNumberList(Cursor& in, size_t end, NumberList& list) {
    while (in.ok() && in.at() < end) {
        const uint8_t head = in.byte();
        if (head == 0x40) {
            const uint16_t first = listValue(in);
            list.push_back({first, listValue(in)});
        } else {
            // A count of 0 would add nothing, so it is taken as a broken list.
            if (head == 0) return false;
            for (int k = 0; k < head; ++k) {
                const uint16_t v = listValue(in);
                list.push_back({v, v});
            }
        }
    }
    // A value that runs over the list's end into the next field is still inside the record, so
    // ok() alone would not notice it.
    return in.ok() && in.at() == end;
}

}  // namespace

// The index is a 16-byte header, a directory of N + 1 pairs {number, offset}, then the records (R
// bytes), the pair table (P) and the group table (G). `error` is written only on failure.
std::optional<ModuleIndex> readModuleIndex(const std::string& bytes, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = why;
        return std::nullopt;
    };
    if (bytes.size() < 20) return fail("shorter than its header");
    if (wordOf(bytes, 0) != 0x7888) return fail("no magic word");
    ModuleIndex index;
    index.checkWord = wordOf(bytes, 2);
    const size_t n = wordOf(bytes, 4), h = wordOf(bytes, 6), r = wordOf(bytes, 8),
                 p = wordOf(bytes, 10), g = wordOf(bytes, 12);
    // The 20 is the 16-byte header plus the 4-byte sentinel; two modules give H = 28. With the
    // size check below, this keeps the directory reads inside the bytes.
    if (h != 20 + 4 * n) return fail("H is not 20 + 4 N");
    if (wordOf(bytes, 14) != 0xFCFC) return fail("no 0xFCFC");
    index.headLength = h + r + p + g;
    if (bytes.size() != index.headLength) return fail("size is not H + R + P + G");
    if (p % 4 != 0 || g % 22 != 0) return fail("pair or group table of a broken size");
    std::vector<uint16_t> offsets;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n) {
            ModuleEntry entry;
            entry.number = wordOf(bytes, 16 + 4 * i);
            index.entries.push_back(entry);
        }
        offsets.push_back(wordOf(bytes, 18 + 4 * i));
    }
    // The sentinel's offset is the end of the last record, so entry i can take its end from offset
    // i + 1 without a special case for the last.
    if (wordOf(bytes, 16 + 4 * n) != 0 || offsets[n] != h + r)
        return fail("no sentinel {0, H + R}");
    if (!offsets.empty() && n > 0 && offsets[0] != h) return fail("first record not at H");
    for (size_t i = 0; i < n; ++i) {
        if (offsets[i] > offsets[i + 1]) return fail("offsets out of order");
        // Two equal offsets mean a number listed without a record: the entry stays in the index
        // with hasRecord unset, and findModule passes over it.
        if (offsets[i] == offsets[i + 1]) continue;
        ModuleEntry& e = index.entries[i];
        e.hasRecord = true;
        Cursor in(bytes, offsets[i], offsets[i + 1]);
        e.ident1 = in.word();
        e.ident2 = in.word();
        uint8_t lengths[3];
        // All three lengths come first, then the slots, and only then the texts, so the lengths
        // have to be held until the slots are read.
        for (uint8_t& l : lengths) l = in.byte();
        for (uint8_t& s : e.slots) s = in.byte();
        for (int k = 0; k < 3; ++k) e.texts[static_cast<size_t>(k)] = in.text(lengths[k]);
        if (!in.ok() || in.at() != offsets[i + 1])
            return fail("record " + std::to_string(i) + " is not its texts' length");
    }
    // Pairs and groups lie back to back, so one cursor reads both, pairs first. P and G were
    // checked to be multiples of 4 and 22 bytes, so no part of an element is left over.
    Cursor tables(bytes, h + r, bytes.size());
    for (size_t i = 0; i < p / 4; ++i) {
        const uint16_t low = tables.word();
        index.pairs.push_back({low, tables.word()});
    }
    for (size_t i = 0; i < g / 22; ++i) {
        std::array<uint16_t, 11> group{};
        for (uint16_t& v : group) v = tables.word();
        index.groups.push_back(group);
    }
    return index;
}

// Slots from 0xF8 up stand for fixed pairs and never reach the table: 0xFA gives {0xFF00, 0xFFFF}.
// A lower slot beyond the table gives {0xDEAD, 0xDEAD} instead of reading outside it.
std::array<uint16_t, 2> pairOfSlot(const ModuleIndex& index, uint8_t slot) {
    if (slot >= 0xF8) return kSpecialPairs[slot - 0xF8];
    return slot < index.pairs.size() ? index.pairs[slot] : std::array<uint16_t, 2>{0xDEAD, 0xDEAD};
}

// Here the directory has three words per entry: the number, the record's offset within the record
// area (A bytes) and the text block's offset within the text area (B bytes). Both are relative to
// their area, unlike the module index, whose offsets count from the start of the file.
std::optional<TypeIndex> readTypeIndex(const std::string& bytes, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = why;
        return std::nullopt;
    };
    if (bytes.size() < 22) return fail("shorter than its header");
    if (wordOf(bytes, 0) != 0x7887) return fail("no magic word");
    TypeIndex index;
    index.checkWord = wordOf(bytes, 2);
    const size_t n = wordOf(bytes, 4), h = wordOf(bytes, 6), a = wordOf(bytes, 8),
                 b = wordOf(bytes, 10);
    if (h != 16 + 6 * (n + 1)) return fail("H is not 16 + 6 (N + 1)");
    if (wordOf(bytes, 12) != 0xFCFC || wordOf(bytes, 14) != 0xFCFC) return fail("no 0xFCFC");
    index.headLength = h + a + b;
    if (bytes.size() != index.headLength) return fail("size is not H + A + B");
    std::vector<std::array<uint16_t, 3>> directory;
    for (size_t i = 0; i <= n; ++i)
        directory.push_back(
            {wordOf(bytes, 16 + 6 * i), wordOf(bytes, 18 + 6 * i), wordOf(bytes, 20 + 6 * i)});
    // The sentinel holds the ends of both areas, which gives the last entry its record end and
    // text end like any other.
    if (directory[n] !=
        std::array<uint16_t, 3>{0, static_cast<uint16_t>(a), static_cast<uint16_t>(b)})
        return fail("no sentinel {0, A, B}");
    for (size_t i = 0; i < n; ++i) {
        const auto& [number, recordAt, textAt] = directory[i];
        const size_t recordEnd = h + directory[i + 1][1], textEnd = h + a + directory[i + 1][2];
        if (recordAt > directory[i + 1][1] || textAt > directory[i + 1][2])
            return fail("offsets out of order");
        TypeEntry e;
        e.number = number;
        e.recordBytes = recordEnd - (h + recordAt);
        e.record = bytes.substr(h + recordAt, e.recordBytes);
        Cursor in(bytes, h + recordAt, recordEnd);
        e.flags = in.word();
        e.name = in.text(in.byte());
        e.title = in.text(in.byte());
        if (e.flags & 0x0001) e.base = in.word();
        // The order of this list is the order of the fields in the record, c, d, b, and follows
        // the flag bits. Each list present has a length byte in front, and a flag not set leaves
        // no byte behind.
        for (const auto& [flag, list] : {std::pair{0x0004, &e.c}, {0x0008, &e.d}, {0x0010, &e.b}}) {
            if ((e.flags & flag) == 0) continue;
            const uint8_t length = in.byte();
            NumberList values;
            if (!readNumberList(in, in.at() + length, values))
                return fail("a broken number list in entry " + std::to_string(i));
            *list = values;
        }
        if (e.flags & 0x0020) {
            const uint8_t length = in.byte();
            const size_t end = in.at() + length;
            std::vector<Preset> presets;
            while (in.ok() && in.at() < end) {
                const uint8_t slot = in.byte();
                // The low six bits are the slot, and bit 0x40 says that a third byte follows: 45
                // 07 09 is slot 5 with 7 and the alternative 9, while 05 07 ends after two bytes.
                Preset preset{static_cast<uint8_t>(slot & 0x3F), in.byte(), std::nullopt};
                if (slot & 0x40) preset.alternative = in.byte();
                presets.push_back(preset);
            }
            if (in.at() != end) return fail("broken presets in entry " + std::to_string(i));
            e.presets = presets;
        }
        if (e.flags & 0x0080) {
            const std::string g = in.text(in.byte());
            e.g = std::vector<uint8_t>(g.begin(), g.end());
        }
        // Catches a flag that does not match the fields stored, since a field too many or too few
        // moves the cursor off the record's end.
        if (!in.ok() || in.at() != recordEnd)
            return fail("record " + std::to_string(i) + " is not its fields' length");

        // A text block is the widest line's length, the number of lines, then each line behind its
        // length byte. An entry without lines still needs the two leading bytes, both 0.
        Cursor lines(bytes, h + a + textAt, textEnd);
        e.widest = lines.byte();
        const uint8_t count = lines.byte();
        size_t widest = 0;
        for (int k = 0; k < count; ++k) {
            e.lines.push_back(lines.text(lines.byte()));
            widest = std::max(widest, e.lines.back().size());
        }
        if (!lines.ok() || lines.at() != textEnd)
            return fail("text block " + std::to_string(i) + " is not its lines' length");
        if (widest != e.widest) return fail("widest line of text block " + std::to_string(i));
        index.entries.push_back(e);
    }
    return index;
}

// The name chooses the kind: exactly "JEBKF.TXT" is built as 3, any other name as 4. An empty
// string means that the file did not open or the build failed.
std::string compiledCatalogue(const std::string& name, const std::string& text) {
    TempDir folder("zlkvg-catalogue");
    const std::string path = folder.file(name);
    folder.write(name, text);
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    std::vector<uint8_t> index;
    if (!file.isOpen() ||
        buildCatalogue(name == "JEBKF.TXT" ? 3 : 4, file.handle(), path, index) != 0)
        return {};
    return std::string(index.begin(), index.end());
}

std::string compiledShippedCatalogue(const std::string& name) {
    return compiledCatalogue(name, readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/" + name));
}

// Stays a void function because ASSERT_NE returns from it; a caller goes on after such a failure.
// An empty index is reported, but its file is written all the same.
void writeShippedCatalogues(const std::string& folder) {
    for (const char* name : {"JEBKF", "JEVKF"}) {
        const std::string index = compiledShippedCatalogue(std::string(name) + ".TXT");
        EXPECT_FALSE(index.empty()) << name;
        // Binary mode keeps the C library from changing bytes of the index that look like line
        // ends.
        std::FILE* out = std::fopen((folder + "/" + name + ".IND").c_str(), "wb");
        ASSERT_NE(out, nullptr) << folder;
        std::fwrite(index.data(), 1, index.size(), out);
        std::fclose(out);
    }
}

ControllerParameters shippedTypeParameters(const std::string& folder, uint16_t type) {
    writeShippedCatalogues(folder);
    // Program kind 2 is set before the section is read and holds until the function returns.
    ProgramKindScope failSafe(2);
    ControllerParameters record;
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; after a
    // failure the record is handed back as it is.
    EXPECT_EQ(readConfigSection(23, &record, &type, sizeof record), 0) << type;
    EXPECT_EQ(record.controllerType, type);
    return record;
}

// Gives the first match that has a record, or null. The pointer leads into index.entries, so it is
// good only while that vector lives unchanged.
const ModuleEntry* findModule(const ModuleIndex& index, uint16_t number) {
    for (const ModuleEntry& entry : index.entries)
        if (entry.number == number && entry.hasRecord) return &entry;
    return nullptr;
}

}  // namespace testing_support
