// The catalogue of the loaded description images: one 24-byte entry per
// image with its manufacturer, type, version and block definitions,
// grouped and sorted for the add-device views; the navigation over an
// image's code, the extraction of a definition's attributes, and the adding
// of a described device to the bus model.
//
// Catalogue entry (24 bytes, words little-endian):
//   0  image offset in the data area     2  flags (8 MD, 4 LD, 1 and 2 the
//   4  manufacturer group (1-based)         first and second IOD; high
//   5  type group   6 version group          byte the SERVER count)
//   7  MD block   8 LD block   9 IOD block 1   10 IOD block 2
//   11 SERVER block (definition numbers, 1-based; 0 none)
//   12 manufacturer position   14 name position   16 version position
//      (offsets in the image of the value's first string, its 0xEB byte)
//   18 manufacturer   20 type   22 version
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "buscfg/bytes.h"
#include "buscfg/descriptions.h"
#include "buscfg/devicelist.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/paths.h"

namespace {

using buscfg_bytes::setWordAt;
using buscfg_bytes::wordAt;

// ---------------------------------------------------------------------------
// Walking an image's code
// ---------------------------------------------------------------------------

// The bytes of the code item at a position; 0 when it is damaged or runs
// past the end.
size_t itemBytes(std::span<const uint8_t> code, size_t at) {
    // Walkers advance by the returned size, so 0 tells them to stop. Reading past the end also
    // gives 0, which lets a caller ask for the item at the very end of the code.
    if (at >= code.size()) return 0;
    size_t bytes = 0;
    const uint8_t c = code[at];
    // These codes have one operand byte behind them. The string case further down needs the length
    // byte plus the text, so a string of 5 characters takes 2 + 5 = 7 bytes; without its length
    // byte the size stays 0.
    if (c >= 0xE0 && c <= 0xE8) bytes = 2;
    else if (c == kld::kWordCode) bytes = 3;
    else if (c == kld::kDoubleCode) bytes = 5;
    else if (c == kld::kStringCode) bytes = at + 1 < code.size() ? 2u + code[at + 1] : 0;
    else if (c >= kld::kCommaCode && c <= kld::kCloseCode) bytes = 1;
    // An unknown code still has size 0 here. A known item must fit whole: a 12-byte string item at
    // position 95 of a 100-byte code would end at 107 and gives 0, so callers may read the
    // operands of an item with a nonzero size without a further check.
    return at + bytes <= code.size() ? bytes : 0;
}

// One statement of the code: its position (from the code start), its form
// (0 identifier, 1 END_ identifier, 2 keyword, 3 END_ keyword), its index
// and its value items.
struct CatalogueStatement {
    size_t position = 0;
    uint8_t form = 0;
    uint8_t index = 0;
    // The values lie in [valuesFrom, valuesTo), also counted from the code start; both are equal
    // for a statement without values.
    size_t valuesFrom = 0;
    size_t valuesTo = 0;
};

// A valid image: its header, code and the range of a definition.
struct ImageView {
    // Empty bytes mark an image that could not be read, and callers test this before they use the
    // rest. The span refers to the catalogue's memory and owns nothing.
    std::span<const uint8_t> bytes;
    uint16_t codeOffset = 0;
    uint16_t codeLength = 0;

    // The range needs no check here because viewImage sets both numbers from a header whose total
    // size fits the buffer.
    std::span<const uint8_t> code() const { return bytes.subspan(codeOffset, codeLength); }
    // The count is one byte of the header, so definition numbers fit the one-byte block fields of
    // a catalogue entry.
    uint16_t definitions() const { return bytes.empty() ? 0 : bytes[2]; }
    uint16_t definitionWord(uint16_t number, int word) const {
        // The number is 1-based and must not be 0, as the subtraction would wrap. Word 0 is the
        // token of the opening statement, words 2 and 3 are the start and end of the block in the
        // code.
        return wordAt(bytes, kld::kImageHeaderBytes + kld::kDefinitionBytes * (number - 1u) + 2u * word);
    }
    uint16_t definitionToken(uint16_t number) const { return definitionWord(number, 0); }
    // The code range of a definition (1-based); number 0 gives the first
    // eight bytes.  Always within the code.
    std::pair<size_t, size_t> range(uint16_t number) const {
        if (number == 0 || number > definitions()) return {0, std::min<size_t>(8, codeLength)};
        // Both ends are cut to the code length, and an end before the start becomes an empty
        // range, so damaged definition words cannot lead a walk outside the code.
        const size_t from = std::min<size_t>(definitionWord(number, 2), codeLength);
        const size_t to = std::min<size_t>(definitionWord(number, 3), codeLength);
        return {from, std::max(from, to)};
    }
};

ImageView viewImage(std::span<const uint8_t> bytes) {
    ImageView view;
    if (bytes.size() < kld::kImageHeaderBytes) return view;
    // The three header words are the code offset, the code length and the length of what follows
    // the code. They are added as size_t so that the sum cannot wrap at 16 bits: 0x60 + 0x100 +
    // 0x40 makes an image of 0x1A0 bytes.
    const size_t size = static_cast<size_t>(wordAt(bytes, 10)) + wordAt(bytes, 12) + wordAt(bytes, 14);
    if (size > bytes.size() || !imageHeaderValid(bytes.subspan(0, size))) return view;
    // The buffer usually runs on into the following images. Cutting it to this image's size lets
    // buildCatalogue and navigateDescription use bytes.size() as the step to the next one.
    view.bytes = bytes.subspan(0, size);
    view.codeOffset = wordAt(bytes, 10);
    view.codeLength = wordAt(bytes, 12);
    return view;
}

// Calls f(statement) for every statement that begins in [from, to).
template <typename F>
void forEachStatement(const ImageView& image, size_t from, size_t to, F f) {
    const auto code = image.code();
    // The end bounds where a statement may begin, not where its values end: the values of the last
    // statement are read on to the next statement code, even behind the end of the range.
    size_t at = from;
    while (at < to) {
        const size_t bytes = itemBytes(code, at);
        // Without a size the next item cannot be found, so the walk ends quietly at damaged code;
        // the statements before it have already been handed out.
        if (bytes == 0) return;
        if (code[at] > 0xE3) {  // a value outside a statement is passed over
            at += bytes;
            continue;
        }
        CatalogueStatement s;
        s.position = at;
        s.form = static_cast<uint8_t>(code[at] - kld::kStatementCode);
        s.index = code[at + 1];
        at += bytes;
        s.valuesFrom = at;
        // Codes above 0xE3 are values, so a statement owns the items up to the next statement
        // code. A damaged value ends the list, but the statement is still passed on with the
        // values read so far.
        while (at < code.size() && code[at] > 0xE3) {
            const size_t value = itemBytes(code, at);
            if (value == 0) break;
            at += value;
        }
        s.valuesTo = at;
        // The callback returns false to end the walk early, as findStatement does at its first
        // hit.
        if (!f(s)) return;
        if (at == s.valuesFrom && itemBytes(code, at) == 0) return;
    }
}

// Form 2 is required because the other forms share the index numbers: an END_ keyword or an
// identifier with the same index must not match.
bool isKeywordStatement(const CatalogueStatement& s, uint8_t keyword) { return s.form == 2 && s.index == keyword; }

// What a statement's values hold: the first number, the positions (from the
// code start) and lengths of its first two strings, and its name values.
struct Values {
    bool hasNumber = false;
    uint32_t number = 0;
    // Counts the strings found, also those behind the second, whose position and length are not
    // kept. Test this before using stringPosition, since position 0 is not a marker for a missing
    // string.
    size_t strings = 0;
    size_t stringPosition[2] = {};
    uint8_t stringLength[2] = {};
    std::vector<uint8_t> names;
};

Values readValues(const ImageView& image, const CatalogueStatement& s) {
    Values v;
    const auto code = image.code();
    // The step relies on the range coming from forEachStatement, which admits just items with a
    // nonzero size; a range made in another way could make this loop endless.
    for (size_t at = s.valuesFrom; at < s.valuesTo; at += itemBytes(code, at)) {
        const uint8_t c = code[at];
        // The first number of the statement wins, whatever its width; numbers behind it are passed
        // over.
        if (!v.hasNumber && c == kld::kByteCode) {
            v.hasNumber = true;
            v.number = code[at + 1];
        } else if (!v.hasNumber && c == kld::kWordCode) {
            v.hasNumber = true;
            v.number = wordAt(code, at + 1);
        } else if (!v.hasNumber && c == kld::kDoubleCode) {
            v.hasNumber = true;
            // The high word comes first although the words themselves are little-endian: the bytes
            // 01 00 02 00 give 0x00010002.
            v.number = static_cast<uint32_t>(wordAt(code, at + 1)) << 16 | wordAt(code, at + 3);
        } else if (c == kld::kStringCode) {
            if (v.strings < 2) {
                v.stringPosition[v.strings] = at;
                v.stringLength[v.strings] = code[at + 1];
            }
            ++v.strings;
        } else if (c >= kld::kNameValueCode && c < kld::kByteCode) {
            v.names.push_back(code[at + 1]);
        }
    }
    return v;
}

// The first keyword statement of a range: true and the statement when found.
bool findStatement(const ImageView& image, size_t from, size_t to, uint8_t keyword, CatalogueStatement& found) {
    bool hit = false;
    // The callback returns true to go on and false to stop, so the first match in code order is
    // kept. When nothing matches, the caller's statement stays as it was.
    forEachStatement(image, from, to, [&](const CatalogueStatement& s) {
        if (!isKeywordStatement(s, keyword)) return true;
        found = s;
        hit = true;
        return false;
    });
    return hit;
}

// The definitions (1-based) whose statement opens a keyword block, in order.
std::vector<uint16_t> blocksOf(const ImageView& image, uint8_t keyword) {
    // The numbers come out ascending, so element 0 is the first such block in the definition
    // table; entryOf and its flags rely on this.
    std::vector<uint16_t> blocks;
    for (uint16_t n = 1; n <= image.definitions(); ++n)
        if (image.definitionToken(n) == (kld::kKeywordToken | keyword)) blocks.push_back(n);
    return blocks;
}

// The head of the DEVICE block: from behind its statement to the statement
// of the second definition.
std::pair<size_t, size_t> headRange(const ImageView& image) {
    const auto [from, to] = image.range(1);
    if (image.definitions() < 2) return {from, to};
    const size_t second = image.definitionWord(2, 2);
    // A definition's start lies behind its two-byte opening statement, so 2 is taken off to leave
    // that statement out: with a start of 40 the head ends at 38. The clamp makes the range empty
    // when the second block claims to start before the first.
    return {from, std::clamp<size_t>(second >= 2 ? second - 2 : 0, from, image.codeLength)};
}

std::span<const uint8_t> catalogueImage(const DescriptionCatalogue& catalogue, uint16_t offset) {
    if (catalogue.dataArea == nullptr) return {};
    // Images may use the data area up to two bytes before the entries. The returned span reaches
    // to that limit and not just to the end of one image, so it has to go through viewImage before
    // use.
    const size_t end = catalogue.entriesOffset >= 2 ? catalogue.entriesOffset - 2u : 0;
    if (offset >= end) return {};
    return {catalogue.dataArea + offset, end - offset};
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

DescriptionEntry readDescriptionEntry(const uint8_t* b) {
    // The pointer must have a whole entry of 24 bytes behind it. Fields are picked by byte offset,
    // so neither alignment nor the layout of the struct matters, and writeDescriptionEntry has to
    // keep to the same offsets.
    const std::span<const uint8_t> s(b, kCatalogueEntryBytes);
    DescriptionEntry e;
    e.image = wordAt(s, 0);
    e.flags = wordAt(s, 2);
    e.manufacturerGroup = b[4];
    e.typeGroup = b[5];
    e.versionGroup = b[6];
    e.mdBlock = b[7];
    e.ldBlock = b[8];
    e.iodBlock1 = b[9];
    e.iodBlock2 = b[10];
    e.serverBlock = b[11];
    e.manufacturerPosition = wordAt(s, 12);
    e.namePosition = wordAt(s, 14);
    e.versionPosition = wordAt(s, 16);
    e.manufacturer = wordAt(s, 18);
    e.type = wordAt(s, 20);
    e.version = wordAt(s, 22);
    return e;
}

void writeDescriptionEntry(const DescriptionEntry& e, uint8_t* b) {
    const std::span<uint8_t> s(b, kCatalogueEntryBytes);
    setWordAt(s, 0, e.image);
    setWordAt(s, 2, e.flags);
    b[4] = e.manufacturerGroup;
    b[5] = e.typeGroup;
    b[6] = e.versionGroup;
    b[7] = e.mdBlock;
    b[8] = e.ldBlock;
    b[9] = e.iodBlock1;
    b[10] = e.iodBlock2;
    b[11] = e.serverBlock;
    setWordAt(s, 12, e.manufacturerPosition);
    setWordAt(s, 14, e.namePosition);
    setWordAt(s, 16, e.versionPosition);
    setWordAt(s, 18, e.manufacturer);
    setWordAt(s, 20, e.type);
    setWordAt(s, 22, e.version);
}

uint16_t widenColumn(uint16_t lengths, uint16_t column) {
    // The two bytes are separate widths, the first string's in the low byte and the second's in
    // the high one, and each grows on its own: 0x0508 merged into 0x0A03 gives 0x0A08. Comparing
    // the whole words would lose the wider low byte.
    const auto low = std::max<uint16_t>(lengths & 0xFF, column & 0xFF);
    const auto high = std::max<uint16_t>(lengths >> 8, column >> 8);
    return static_cast<uint16_t>(high << 8 | low);
}

namespace {

// The entry of one image (whose header was checked).
DescriptionEntry entryOf(const ImageView& image, uint16_t imageOffset, uint16_t columns[3]) {
    DescriptionEntry e;
    e.image = imageOffset;
    const auto md = blocksOf(image, kld::kMd);
    const auto ld = blocksOf(image, kld::kLd);
    const auto servers = blocksOf(image, kld::kServer);
    const auto iods = blocksOf(image, kld::kIod);
    // An image with none of these three blocks still gets an entry holding its offset, with flags,
    // blocks and numbers 0, so the entries stay one per image read.
    if (md.empty() && ld.empty() && servers.empty()) return e;
    e.mdBlock = md.empty() ? 0 : static_cast<uint8_t>(md[0]);
    e.ldBlock = ld.empty() ? 0 : static_cast<uint8_t>(ld[0]);
    e.serverBlock = servers.empty() ? 0 : static_cast<uint8_t>(servers[0]);
    e.iodBlock1 = iods.size() > 0 ? static_cast<uint8_t>(iods[0]) : 0;
    e.iodBlock2 = iods.size() > 1 ? static_cast<uint8_t>(iods[1]) : 0;

    const auto [from, to] = headRange(image);
    // Reads one head statement into its three targets. A missing statement leaves them untouched,
    // so number and position stay 0 and the column keeps its width.
    const auto head = [&](uint8_t keyword, uint16_t& number, uint16_t& position, uint16_t& column) {
        CatalogueStatement s;
        if (!findStatement(image, from, to, keyword, s)) return;
        const Values v = readValues(image, s);
        number = static_cast<uint16_t>(v.number);
        // String positions are counted from the code start, while the entry stores them from the
        // image start, hence the added code offset. That also keeps a real position from being
        // confused with 0, which stands for no string.
        if (v.strings > 0) position = static_cast<uint16_t>(image.codeOffset + v.stringPosition[0]);
        column = widenColumn(static_cast<uint16_t>(v.stringLength[1] << 8 | v.stringLength[0]), column);
    };
    head(kld::kManufacturer, e.manufacturer, e.manufacturerPosition, columns[0]);
    head(kld::kName, e.type, e.namePosition, columns[1]);
    head(kld::kVersionDisplay, e.version, e.versionPosition, columns[2]);

    // The SERVER blocks count when the first of them has a NAME.
    uint16_t serverCount = 0;
    CatalogueStatement name;
    if (!servers.empty()) {
        // Without a NAME in the first block the count stays 0, and addDeviceFromEntry, which takes
        // its number of SERVER parts from this byte, then extracts none.
        const auto [sf, st] = image.range(servers[0]);
        if (findStatement(image, sf, st, kld::kName, name)) serverCount = static_cast<uint16_t>(servers.size());
    }
    // An image with MD, LD and one IOD but no counted SERVER gets 8 + 4 + 1 = 13, one of the
    // combinations startRow knows; two counted SERVER blocks add 0x0200.
    e.flags = static_cast<uint16_t>(serverCount << 8 | (md.empty() ? 0 : 8) | (ld.empty() ? 0 : 4) |
                                    (iods.size() > 0 ? 1 : 0) | (iods.size() > 1 ? 2 : 0));
    return e;
}

}  // namespace

void buildCatalogue(DescriptionCatalogue& catalogue) {
    // The widths must start from 0 because widenColumn can only make them larger; otherwise a
    // rebuild would keep the widths of images that are gone.
    std::fill(std::begin(catalogue.columnWidths), std::end(catalogue.columnWidths), 0);
    std::vector<DescriptionEntry> entries;
    uint16_t offset = 0;
    const size_t end = catalogue.entriesOffset >= 2 ? catalogue.entriesOffset - 2u : 0;
    // The count serves as the upper limit on entry and is replaced by the number of entries made.
    // Images lie back to back, so each size leads to the next image.
    while (offset < end && entries.size() < catalogue.descriptionCount) {
        const ImageView image = viewImage(catalogueImage(catalogue, offset));
        // An invalid image has no usable size to step over, so the catalogue ends with the last
        // good image before it.
        if (image.bytes.empty()) break;
        entries.push_back(entryOf(image, offset, catalogue.columnWidths));
        offset = static_cast<uint16_t>(offset + image.bytes.size());
    }

    // Groups, on the entries in the order of the images.
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& e = entries[i];
        const auto number = static_cast<uint8_t>(i + 1);
        // A group is named after the 1-based place of its first member, and later entries that
        // already have a group are skipped. Manufacturers 2, 5, 2 give the groups 1, 2, 1, so the
        // numbers can have gaps and serve just to tell groups apart.
        if (e.manufacturerGroup == 0) {
            e.manufacturerGroup = number;
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[j].manufacturerGroup == 0 && entries[j].manufacturer == e.manufacturer)
                    entries[j].manufacturerGroup = number;
        }
        // Equal type numbers of different manufacturers are different devices, so the manufacturer
        // group must match too and has to be settled first.
        if (e.typeGroup == 0) {
            e.typeGroup = number;
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[j].typeGroup == 0 && entries[j].manufacturerGroup == e.manufacturerGroup &&
                    entries[j].type == e.type)
                    entries[j].typeGroup = number;
        }
        // Comparing the type group is enough here, since that group already lies within one
        // manufacturer.
        if (e.versionGroup == 0) {
            e.versionGroup = number;
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[j].versionGroup == 0 && entries[j].typeGroup == e.typeGroup &&
                    entries[j].version == e.version)
                    entries[j].versionGroup = number;
        }
    }
    // The flags lead the order, so flags 4 (LD alone) come before 8 (MD alone), and both before
    // 0x0100 with a counted SERVER. Within equal flags the devices follow by manufacturer, type
    // and version, and complete duplicates keep the order of their images.
    std::stable_sort(entries.begin(), entries.end(), [](const DescriptionEntry& a, const DescriptionEntry& b) {
        const auto fa = static_cast<int16_t>(a.flags);
        const auto fb = static_cast<int16_t>(b.flags);
        if (fa != fb) return fa < fb;
        if (a.manufacturer != b.manufacturer) return a.manufacturer < b.manufacturer;
        if (a.type != b.type) return a.type < b.type;
        return a.version < b.version;
    });
    catalogue.descriptionCount = static_cast<uint16_t>(entries.size());
    // The data area must have room for 24 bytes per entry behind entriesOffset; ten entries take
    // 240 bytes.
    catalogue.entriesEnd = static_cast<uint16_t>(catalogue.entriesOffset + kCatalogueEntryBytes * entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        writeDescriptionEntry(entries[i], catalogue.dataArea + catalogue.entriesOffset + kCatalogueEntryBytes * i);
}

uint8_t* catalogueEntryBase(DescriptionCatalogue& catalogue) {
    // Null stands for an empty catalogue as well as for one without a data area, so callers have
    // one test for both.
    if (catalogue.dataArea == nullptr || catalogue.descriptionCount == 0) return nullptr;
    return catalogue.dataArea + catalogue.entriesOffset;
}

uint8_t* catalogueEntry(DescriptionCatalogue& catalogue, uint16_t number) {
    uint8_t* base = catalogueEntryBase(catalogue);
    // The number is 1-based and refers to the sorted entries, not to the order of the images;
    // entry 3 lies 48 bytes behind the base.
    if (base == nullptr || number == 0 || number > catalogue.descriptionCount) return nullptr;
    return base + kCatalogueEntryBytes * (number - 1u);
}

uint8_t* findDescription(uint16_t wildcards, DescriptionCatalogue& catalogue, uint16_t manufacturer,
                         uint16_t type, uint16_t version) {
    for (uint16_t n = 1; n <= catalogue.descriptionCount; ++n) {
        uint8_t* bytes = catalogueEntry(catalogue, n);
        if (bytes == nullptr) return nullptr;
        const DescriptionEntry e = readDescriptionEntry(bytes);
        // A set wildcard bit drops its comparison: 1 the manufacturer, 2 the type, 4 the version.
        // With 4 set, the first entry of manufacturer and type in sorted order is taken, which is
        // the lowest version among entries with equal flags.
        if (!(wildcards & 1) && e.manufacturer != manufacturer) continue;
        if (!(wildcards & 2) && e.type != type) continue;
        if (!(wildcards & 4) && e.version != version) continue;
        return bytes;
    }
    return nullptr;
}

uint8_t* currentDescriptionEntry(BusSession& session) {
    if (session.catalogue == nullptr || session.views[7] == nullptr || session.views[7]->content == nullptr)
        return nullptr;
    const BusView& view = *session.views[7];
    // The style bit decides how many bits of the cursor are the row: 8 with it, 10 without. The
    // bits above are something else and must be masked off before the row is used as an index.
    const uint16_t row = (view.style & 0x2000) ? view.cursor & 0xFF : view.cursor & 0x3FF;
    // A row takes four bytes, and its second word is the entry number: row 5 reads bytes 22 and
    // 23. A row with number 0 or one beyond the catalogue gives null through catalogueEntry.
    const uint8_t* line = view.content + 4u * row;
    return catalogueEntry(*session.catalogue, static_cast<uint16_t>(line[2] | line[3] << 8));
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

uint16_t navigateDescription(uint16_t request, DescriptionCatalogue& catalogue) {
    const ImageView image = viewImage(catalogueImage(catalogue, catalogue.imageOffset));
    // The results are 1 for found, 2 for no valid image, 3 for no further block or no number, and
    // 0 for a missing statement or an unknown request.
    if (image.bytes.empty()) return 2;
    // The rewind comes before the request itself, so one call can both reset the position and find
    // the first block of a keyword.
    if (request & 0x4000) catalogue.definitionIndex = 0;
    const auto keyword = static_cast<uint8_t>(request & 0xFF);
    switch (request & 0x0700) {
        case 0x100: {
            // The offset moves on even when no image follows, so a further call starts at that
            // place and gives 2 again until imageOffset is set anew.
            catalogue.imageOffset = static_cast<uint16_t>(catalogue.imageOffset + image.bytes.size());
            catalogue.definitionIndex = 0;
            return viewImage(catalogueImage(catalogue, catalogue.imageOffset)).bytes.empty() ? 2 : 1;
        }
        case 0x200:
            // The search begins behind the current definition, so repeated calls walk through the
            // blocks of one keyword. A failed search leaves the index where it was.
            for (uint16_t n = static_cast<uint16_t>(catalogue.definitionIndex + 1); n <= image.definitions(); ++n) {
                if (image.definitionToken(n) == (kld::kKeywordToken | keyword)) {
                    catalogue.definitionIndex = n;
                    return 1;
                }
            }
            return 3;
        case 0x400:
        case 0x500:
        case 0x600: {
            // Request 0x400 looks in the head of the image, 0x500 and 0x600 in the current
            // definition. With definitionIndex 0 the latter two see just the first eight code
            // bytes, so a block has to be chosen first.
            const auto [from, to] =
                (request & 0x700) == 0x400 ? headRange(image) : image.range(catalogue.definitionIndex);
            CatalogueStatement s;
            if (!findStatement(image, from, to, keyword, s)) return 0;
            const Values v = readValues(image, s);
            // The position points to the first string, or to the first value when there is no
            // string. It is stored before the number is asked for, so it has changed even when the
            // call returns 3.
            catalogue.valuePosition =
                static_cast<uint16_t>(image.codeOffset + (v.strings > 0 ? v.stringPosition[0] : s.valuesFrom));
            // This request answers in its result word: 1 for the statement, with 0x100 and 0x200
            // added for the two names, so 0x301 means that both are there.
            if ((request & 0x700) == 0x600) {
                uint16_t result = 1;
                for (uint8_t name : v.names) {
                    if (name == kld::kTrennbar) result |= 0x100;
                    if (name == kld::kSteckplatz) result |= 0x200;
                }
                return result;
            }
            // The packing, first string low and second high, is the one widenColumn expects.
            if (request & 0x2000) catalogue.stringLengths = static_cast<uint16_t>(v.stringLength[1] << 8 | v.stringLength[0]);
            if (request & 0x1000) {
                if (!v.hasNumber) return 3;
                catalogue.lastValueNumber = static_cast<uint16_t>(v.number);
            }
            return 1;
        }
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

namespace {

// Word 0 is the number of slots behind it, so an item has the same index in the list as in the
// extracted kinds and values. The low five bits of an item are the keyword, the higher bits say
// how its values are read.
constexpr std::array<uint16_t, 8> kManagementList = {
    7, kld::kName | kTextItem, kld::kVersionDisplay, kld::kType, kld::kEventTimeout, kld::kByteTimeout,
    kld::kDomainTimeout, kld::kCycleTimeout};
constexpr std::array<uint16_t, 4> kLogicList = {3, kld::kName | kTextItem, kld::kVersionDisplay, kld::kType};
// A bit list needs two slots, and the 0 behind it keeps the second one free for the high word of
// the mask. The count includes these zeros.
constexpr std::array<uint16_t, 9> kIoPartList = {
    8, kld::kName | kTextItem, kld::kClass, kld::kInstance, kld::kType, kld::kIBit | kBitListItem, 0,
    kld::kOBit | kBitListItem, 0};
constexpr std::array<uint16_t, 16> kIoDeviceList = {
    15, kld::kName | kTextItem, kld::kClass, kld::kInstance, kld::kVersionDisplay, kld::kType,
    kld::kDeviceObjSource | kTextItem, kld::kIBit | kBitListItem, 0, kld::kOBit | kBitListItem, 0,
    kld::kBitTe | kBitListItem, 0, kld::kBitTa | kBitListItem, 0, kld::kOption | kTextItem};

// The used-byte flags of a 32-bit mask: 1, 2 the bytes of its low word, 4,
// 8 those of its high word.
uint16_t usedBytes(uint32_t mask) {
    // The mask 0x00010080 has bits in its bytes 0 and 2 and gives 1 + 4 = 5. A result of 4 or more
    // therefore means that the high word is in use, which mergeBitWord tests.
    uint16_t flags = 0;
    for (int b = 0; b < 4; ++b)
        if (mask >> (8 * b) & 0xFF) flags |= static_cast<uint16_t>(1u << b);
    return flags;
}

}  // namespace

std::span<const uint16_t> managementDeviceAttributes() { return kManagementList; }
std::span<const uint16_t> logicDeviceAttributes() { return kLogicList; }
std::span<const uint16_t> ioPartAttributes() { return kIoPartList; }
std::span<const uint16_t> ioDeviceAttributes() { return kIoDeviceList; }

void extractAttributesFrom(std::span<const uint8_t> bytes, uint16_t definition, std::span<const uint16_t> list,
                           uint16_t* kinds, uint16_t* values) {
    // The results are filled in advance, so a keyword that does not occur, and an image that is
    // invalid, leave kNotFound for slotOf to recognise.
    std::fill_n(kinds, kExtractionWords, kNotFound);
    std::fill_n(values, kExtractionWords, kNotFound);
    // The limit keeps a list with too large a count inside the two result arrays, whose slot 0 is
    // taken by the summary word.
    const uint16_t count = list.empty() ? 0 : std::min<uint16_t>(list[0], kExtractionWords - 1);
    uint16_t flags = 0;
    const ImageView image = viewImage(bytes);
    if (!image.bytes.empty()) {
        const auto [from, to] = image.range(definition);
        const auto code = image.code();
        forEachStatement(image, from, to, [&](const CatalogueStatement& s) {
            if (s.form != 2) return true;
            // When a keyword occurs twice, the later statement with a usable value overwrites the
            // earlier one, unlike findStatement, which keeps the first.
            for (uint16_t i = 1; i <= count && i < list.size(); ++i) {
                const uint16_t item = list[i];
                // A 0 is the reserved second slot of a bit list and must not be matched against a
                // statement of index 0.
                if (item == 0 || (item & 0x1F) != s.index) continue;
                const auto keyword = static_cast<uint16_t>((item & 0x1F) << 8);
                const Values v = readValues(image, s);
                if (item & kTextItem) {
                    kinds[i] = keyword | 0x20;
                    // A text is passed on as its position in the image and not copied; 0 stands
                    // for a statement without a string, and appendTextItem and stringAt refuse it.
                    values[i] = v.strings > 0 ? static_cast<uint16_t>(image.codeOffset + v.stringPosition[0]) : 0;
                } else if (item & kBitListItem) {
                    uint32_t mask = 0;
                    // The kind ends in 0x44 for a good list and 0x43 for a bad one. The mask
                    // 0x00010080 is stored as 0x0080 in this slot and 0x0001 in the next, whose
                    // kind carries the used-byte flags.
                    const bool good = bitListMask(code.subspan(s.valuesFrom, s.valuesTo - s.valuesFrom), mask);
                    const uint16_t used = usedBytes(mask);
                    kinds[i] = static_cast<uint16_t>(keyword | 0x40 | (good ? 4 : 3));
                    values[i] = static_cast<uint16_t>(mask);
                    if (i + 1 < kExtractionWords) {
                        kinds[i + 1] = keyword | used;
                        values[i + 1] = static_cast<uint16_t>(mask >> 16);
                    }
                    // The flags of the bit lists are joined, so the summary word tells whether
                    // some list of the part reaches into the high word.
                    flags |= used;
                } else if (v.hasNumber && v.number <= 0xFFFF) {
                    kinds[i] = keyword | 1;
                    values[i] = static_cast<uint16_t>(v.number);
                }
            }
            return true;
        });
    }
    // Fifteen items with used-byte flags 5 give 0x0F05; addDeviceFromEntry takes the flags from
    // the low four bits.
    kinds[0] = static_cast<uint16_t>(count << 8 | flags);
    values[0] = 0;
}

void extractAttributes(uint16_t, uint16_t definition, std::span<const uint16_t> list, uint16_t* kinds,
                       uint16_t* values, DescriptionCatalogue& catalogue) {
    extractAttributesFrom(catalogueImage(catalogue, catalogue.imageOffset), definition, list, kinds, values);
}

uint16_t appendTextItem(uint8_t fieldCode, uint16_t position, std::span<const uint8_t> image,
                        std::span<uint8_t> textList) {
    // The text list starts with a word that counts the bytes behind it, followed by entries of a
    // field code, the characters and a closing 0. A position that does not point to a string code
    // is refused, and the list stays unchanged.
    if (position == 0 || position + 2u > image.size() || image[position] != kld::kStringCode) return 0;
    const uint8_t length = image[position + 1];
    if (length == 0 || position + 2u + length > image.size()) return 0;
    const uint16_t used = wordAt(textList, 0);
    // For the first text of 5 characters the code goes to byte 2, the characters to 3..7 and the
    // closing 0 to 8; the count becomes 7. The room test includes the two extra bytes of code and
    // closing 0.
    const size_t at = 2u + used;
    if (at + length + 2u > textList.size()) return 0;
    textList[at] = fieldCode;
    std::memcpy(&textList[at + 1], &image[position + 2], length);
    textList[at + 1 + length] = 0;
    setWordAt(textList, 0, static_cast<uint16_t>(used + length + 2));
    return 1;
}

void mergeBitWord(uint16_t partFlags, uint16_t& target, uint16_t low, uint16_t high) {
    // Flags below 4 mean that just the low word is used, so that word is taken, otherwise the high
    // one. Flags 3 pick the low word, 4 and 5 the high one. The word is ORed in, so bits already
    // collected stay.
    target |= (partFlags & 0x0F) < 4 ? low : high;
}

// ---------------------------------------------------------------------------
// Adding a described device
// ---------------------------------------------------------------------------

namespace {

// Part codes of the extracted parts.
constexpr uint16_t kFirstIoPart = 0x0000;
constexpr uint16_t kSecondIoPart = 0x1000;
constexpr uint16_t kLdPart = 0x2000;
constexpr uint16_t kMdPart = 0x3000;
constexpr uint16_t kServerPart = 0x4000;
constexpr uint16_t kSecondServerPart = 0x5000;

// The kind word of a management or logic device by its row: start row of
// the entry's flags plus the activation bits.
constexpr std::array<uint16_t, 57> kKindRows = {
    0,     0x420, 0x420, 0x422, 0x422, 0x521, 0x521, 0x424, 0x424, 0x626, 0x626, 0x625, 0x625,
    0x723, 0x723, 0x840, 0x840, 0x842, 0x842, 0x941, 0x941, 0x844, 0x844, 0xA46, 0xA46, 0x945,
    0x945, 0xB43, 0xB43, 0x850, 0x850, 0x430, 0xC60, 0x852, 0x852, 0x432, 0xC62, 0x951, 0x951,
    0x531, 0xD61, 0x854, 0x854, 0x434, 0xC64, 0xA55, 0xA55, 0x635, 0xE65, 0x956, 0x956, 0x536,
    0xD66, 0xB53, 0xB53, 0x733, 0xF63};

uint16_t startRow(uint16_t flags) {
    // Each result is the first of a run of rows that the activation bits count through. Flags 13
    // start at row 33, and activations 3 lead to row 36 with kind 0xC62, whose bits 0x800 and
    // 0x400 switch on the MD and the LD part.
    switch (flags & 0x0F) {
        case 4: return 1;
        case 5: return 3;
        case 7: return 7;
        case 8: return 15;
        case 9: return 17;
        case 11: return 21;
        case 12: return 29;
        case 13: return 33;
        case 15: return 41;
        default: return 0;
    }
}

// The extraction of one part: 96 bytes as the list's kinds and values.
struct ExtractedPart {
    // The part code chooses the bit that applies the part, and shifted right by four it also goes
    // into the first word of the part's record area.
    uint16_t part = 0;
    uint16_t kinds[kExtractionWords] = {};
    uint16_t values[kExtractionWords] = {};
};
// Parts are extracted into a scratch area of their own, never into the
// model's free space.
constexpr size_t kMaxParts = kld::kMaxDefinitions;

// The slot of a keyword in a list's results; 0 when not found.
uint16_t slotOf(std::span<const uint16_t> list, uint16_t keyword, const ExtractedPart& part) {
    // 0 can stand for not found because slot 0 is the count. Callers must test it, since kinds[0]
    // and values[0] hold the summary and not an attribute.
    for (uint16_t i = 1; i < list.size() && i < kExtractionWords; ++i)
        if (list[i] != 0 && (list[i] & 0x1F) == keyword) return part.kinds[i] == kNotFound ? 0 : i;
    return 0;
}

// The bytes of the device's object file named by a bare file name in
// "SYS_KL": word 0 their count (even, at least 2, at most the bytes read).
// Empty for anything else.
std::vector<uint8_t> deviceObjectSource(std::string_view name) {
    constexpr size_t kMaxObjectBytes = 2050;
    // The name comes out of a description image, so names with path parts are refused and the
    // lookup stays directly in the one directory.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return {};
    char path[kPathBufferSize];
    if (!programFilePath(path, ("SYS_KL/" + std::string(name)).c_str())) return {};
    std::string found;
    if (!plat::locateFile(path, found)) return {};
    plat::OpenFile file(plat::fileOpen(found, plat::kOpenRead));
    if (!file.isOpen()) return {};
    std::vector<uint8_t> bytes(kMaxObjectBytes);
    size_t got = 0;
    // A read may deliver fewer bytes than asked for, so reading goes on until the end of the file
    // or a full buffer; a read error drops what was read.
    for (;;) {
        const int n = plat::fileRead(file.handle(), bytes.data() + got, bytes.size() - got);
        if (n < 0) return {};
        if (n == 0 || got + static_cast<size_t>(n) == bytes.size()) {
            got += static_cast<size_t>(n);
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got < 2) return {};
    // The count includes its own two bytes. If it says 10 and 12 bytes were read, the first 10 are
    // kept; if it says 14, the file counts as damaged and nothing is returned.
    const uint16_t count = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    if (count < 2 || (count & 1) != 0 || count > got) return {};
    bytes.resize(count);
    return bytes;
}

std::string_view stringAt(std::span<const uint8_t> image, uint16_t position) {
    if (position == 0 || position + 2u > image.size() || image[position] != kld::kStringCode) return {};
    const uint8_t length = image[position + 1];
    if (position + 2u + length > image.size()) return {};
    // The view points into the image and has no closing 0, so it has to be used with its length
    // and while the image is still there.
    return {reinterpret_cast<const char*>(&image[position + 2]), length};
}

void setRecordByte(std::span<uint8_t> record, size_t at, uint8_t value) {
    // The part area is empty when its offset lies outside the record; such a write is dropped, as
    // with setWordAt.
    if (at < record.size()) record[at] = value;
}

}  // namespace

uint16_t addDeviceFromDescription(BusSession& session) {
    if (session.catalogue == nullptr) return 0;
    uint8_t* entry = currentDescriptionEntry(session);
    const uint8_t* base = catalogueEntryBase(*session.catalogue);
    if (entry == nullptr || base == nullptr) return 0;
    // Turns the distance back into the 1-based number: an entry 48 bytes behind the base is number
    // 3.
    return addDeviceFromEntry(session, static_cast<uint16_t>((entry - base) / kCatalogueEntryBytes + 1));
}

uint16_t addDeviceFromEntry(BusSession& session, uint16_t entryNumber) {
    if (session.catalogue == nullptr || session.model == nullptr || session.cursor == nullptr) return 0;
    DescriptionCatalogue& catalogue = *session.catalogue;
    BusConfigModel& model = *session.model;
    DeviceCursor& cursor = *session.cursor;
    const uint8_t* entryBytes = catalogueEntry(catalogue, entryNumber);
    if (entryBytes == nullptr) return 0;
    const DescriptionEntry entry = readDescriptionEntry(entryBytes);
    const ImageView image = viewImage(catalogueImage(catalogue, entry.image));
    if (image.bytes.empty()) return 0;

    // 1. The choice: activations, address and device group.  An address
    // outside 32..95 falls back to 40, but never onto a device that is
    // there already.
    const uint16_t activations = catalogue.activationWord & 0x0F;
    uint16_t address = catalogue.addressWord & kAddressBits;
    if (!isBusAddress(address)) {
        address = 40;
        // A valid address chosen by the user is treated differently: a device already there is
        // replaced in step 7.
        if (deviceTableEntry(address, model) != 0) return 0;
    }
    const uint16_t deviceGroup = (catalogue.modeWord >> 4) & 0x0F;
    const bool ioDevice = deviceGroup == 3;

    // 2. The parts.
    std::vector<ExtractedPart> parts;
    parts.reserve(kMaxParts);
    std::vector<std::span<const uint16_t>> lists;
    // Parts and lists grow together, so the same index gives a part and the list it was read with;
    // slotOf needs that very list to find the slots.
    const auto extract = [&](uint16_t part, uint16_t definition, std::span<const uint16_t> list) {
        if (parts.size() >= kMaxParts) return;
        ExtractedPart p;
        p.part = part;
        extractAttributesFrom(image.bytes, definition, list, p.kinds, p.values);
        parts.push_back(p);
        lists.push_back(list);
    };
    if (ioDevice) {
        const uint16_t servers = entry.flags >> 8;
        // The SERVER blocks are taken as consecutive definitions from the first one: block 3 with
        // a count of 2 means definitions 3 and 4.
        for (uint16_t i = 0; i < servers && entry.serverBlock + i <= image.definitions(); ++i) {
            const auto definition = static_cast<uint16_t>(entry.serverBlock + i);
            extract(kServerPart, definition, kIoDeviceList);
            ExtractedPart& p = parts.back();
            for (uint16_t keyword : {kld::kOBit, kld::kIBit}) {
                const uint16_t slot = slotOf(kIoDeviceList, keyword, p);
                if (slot == 0) continue;
                // A mask that reaches into the high word moves the part to the second side, which
                // is applied with activation bit 2 instead of 1.
                if (p.values[slot + 1] != 0) p.part = kSecondServerPart;
                // When both words are in use, fixed patterns replace the bits of the description.
                // The high word makes the flags 4 or more, so mergeBitWord later takes 0x5555.
                if (p.values[slot] != 0 && p.values[slot + 1] != 0) {
                    p.values[slot] = 0xAAAA;
                    p.values[slot + 1] = 0x5555;
                }
            }
            const auto [from, to] = image.range(definition);
            CatalogueStatement option;
            uint16_t optionResult = 0;
            if (findStatement(image, from, to, kld::kOption, option)) {
                optionResult = 1;
                for (uint8_t name : readValues(image, option).names) {
                    if (name == kld::kTrennbar) optionResult |= 0x100;
                    if (name == kld::kSteckplatz) optionResult |= 0x200;
                }
            }
            p.kinds[kExtractionWords - 1] = optionResult;
        }
    } else {
        // The four parts are extracted even for a block number 0, which reads just the first eight
        // code bytes. The bits of the kind word decide in step 5 which of them are applied.
        extract(kMdPart, entry.mdBlock, kManagementList);
        extract(kLdPart, entry.ldBlock, kLogicList);
        extract(kFirstIoPart, entry.iodBlock1, kIoPartList);
        extract(kSecondIoPart, entry.iodBlock2, kIoPartList);
    }

    // 3. The kind word.
    uint16_t kind = 0;
    if (ioDevice)
        kind = static_cast<uint16_t>(std::popcount(activations));
    else
        kind = kKindRows[std::min<size_t>(startRow(entry.flags) + activations, kKindRows.size() - 1)];

    // 4. The record: address, kind, manufacturer, type, version.
    std::vector<uint8_t> record(256, 0);
    // The span and the cursor's part area point into this vector, so it must not be resized while
    // the parts are applied.
    const std::span<uint8_t> rec(record);
    setWordAt(rec, 0, address);
    setWordAt(rec, 2, kind);
    setWordAt(rec, 4, entry.manufacturer);
    setWordAt(rec, 6, entry.type);
    setWordAt(rec, 8, entry.version);
    const bool mfpDefaults = entry.manufacturer == 2 && entry.type == 0x1001;
    if (mfpDefaults) {
        // The old entries at this address are cleared before the three defaults are set, so none
        // of an earlier device remain.
        mfpFile(kMfpClearEntries, &session, address, 0, nullptr);
        const uint16_t classes[3] = {0x4002, 0x0025, 0x0029};
        const uint8_t instances[3] = {0, 2, 8};
        const uint8_t items[3] = {0, 1, 1};
        for (uint16_t i = 0; i < 3; ++i) {
            // The class is stored low byte first: the second entry becomes 41 00 25 00 02 01.
            uint8_t e[kMfpEntryBytes] = {0x41, 0, static_cast<uint8_t>(classes[i]),
                                         static_cast<uint8_t>(classes[i] >> 8), instances[i], items[i]};
            mfpFile(kSideSet, &session, address, i, e);
        }
        uint8_t mode = 1;
        mfpFile(kMfpSetMode, &session, address, 0, &mode);
    }

    std::vector<uint8_t> texts(1000, 0);
    appendTextItem(2, entry.namePosition, image.bytes, texts);
    std::vector<uint8_t> objects;
    bool becomesManagement = false;
    uint16_t serverIndex = 0;
    bool ioWordsCleared = false;

    // 5. and 6. Each part whose bit applies.
    for (size_t n = 0; n < parts.size(); ++n) {
        ExtractedPart& p = parts[n];
        const auto list = lists[n];
        uint16_t bit = 0;
        switch (p.part) {
            case kMdPart: bit = kind & 0x800; break;
            case kLdPart: bit = kind & 0x400; break;
            case kFirstIoPart: bit = kind & 0x200; break;
            case kSecondIoPart: bit = kind & 0x100; break;
            case kServerPart: bit = activations & 1; break;
            case kSecondServerPart: bit = activations & 2; break;
        }
        const bool server = p.part == kServerPart || p.part == kSecondServerPart;
        // Parts that are not activated are counted too, so a SERVER block keeps its text code
        // whichever others are switched on.
        if (server) ++serverIndex;
        if (bit == 0) continue;
        const uint16_t roleBits = (p.part == kSecondIoPart || p.part == kSecondServerPart) ? 0x1000 : 0;
        // The kind is read from the record for each part and not from the variable above, because
        // the calls at the end of a part work on the record through the cursor.
        const uint16_t currentKind = static_cast<uint16_t>(rec[2] | rec[3] << 8);
        const uint16_t classCode = deviceClass(static_cast<uint16_t>(currentKind | roleBits));
        const uint16_t dio = dioPartOffset(classCode & 15);
        // Activation bits 1 and 2 name the first and second side.
        const uint16_t side = bit < 0x100 ? static_cast<uint16_t>(bit << 8) : bit;
        cursor.address = static_cast<uint16_t>(address | side);
        cursor.deviceClassCode = classCode;
        cursor.kind = currentKind;
        cursor.record = rec;
        cursor.dioPart = dio < rec.size() ? rec.subspan(dio) : std::span<uint8_t>{};
        cursor.session = &session;
        const bool ioPart = p.part != kLdPart && p.part != kMdPart;
        // Each IOD part starts with empty masks. The SERVER parts share one clearing, so the bits
        // of a later block are ORed to what the earlier ones left.
        if (p.part == kFirstIoPart || p.part == kSecondIoPart || (server && !ioWordsCleared)) {
            cursor.scratch[kScratchOutputMask] = 0;
            cursor.scratch[kScratchInputMask] = 0;
            if (server) ioWordsCleared = true;
        }

        // Gives false and leaves the target alone when the keyword is missing. The variable v is
        // reused for the keywords, so its value counts just after a true result; the record keeps
        // its 0 otherwise.
        const auto value = [&](uint16_t keyword, uint16_t& out) {
            const uint16_t slot = slotOf(list, keyword, p);
            if (slot == 0) return false;
            out = p.values[slot];
            return true;
        };
        uint16_t v = 0;
        switch (p.part) {
            case kMdPart:
                if (value(kld::kName, v)) appendTextItem(5, v, image.bytes, texts);
                if (value(kld::kVersionDisplay, v)) setWordAt(rec, 30, v);
                if (value(kld::kType, v)) setWordAt(rec, 28, v);
                if (value(kld::kEventTimeout, v)) setWordAt(rec, 36, v);
                if (value(kld::kByteTimeout, v)) setWordAt(rec, 38, v);
                if (value(kld::kDomainTimeout, v)) setWordAt(rec, 40, v);
                if (value(kld::kCycleTimeout, v)) setWordAt(rec, 42, v);
                break;
            case kLdPart:
                if (value(kld::kName, v)) appendTextItem(7, v, image.bytes, texts);
                if (value(kld::kVersionDisplay, v)) setWordAt(rec, 26, v);
                if (value(kld::kType, v)) setWordAt(rec, 24, v);
                break;
            case kFirstIoPart:
            case kSecondIoPart:
                if (value(kld::kName, v)) appendTextItem(p.part == kFirstIoPart ? 12 : 14, v, image.bytes, texts);
                if (value(kld::kType, v)) setRecordByte(cursor.dioPart, 10, static_cast<uint8_t>(v));
                if (value(kld::kClass, v)) setWordAt(cursor.dioPart, 6, v);
                if (value(kld::kInstance, v)) setWordAt(cursor.dioPart, 8, v);
                break;
            default: {
                // The SERVER blocks one to four get their own text codes; a name from the fifth
                // block on is not stored.
                static constexpr uint8_t kServerTexts[4] = {16, 18, 20, 22};
                if (value(kld::kName, v) && serverIndex <= 4)
                    appendTextItem(kServerTexts[serverIndex - 1], v, image.bytes, texts);
                if (value(kld::kVersionDisplay, v)) setRecordByte(cursor.dioPart, 10, static_cast<uint8_t>(v));
                if (value(kld::kType, v)) setRecordByte(cursor.dioPart, 12, static_cast<uint8_t>(v));
                if (value(kld::kClass, v)) setWordAt(cursor.dioPart, 6, v);
                if (value(kld::kInstance, v)) setRecordByte(cursor.dioPart, 8, static_cast<uint8_t>(v));
                // The first block that yields object bytes supplies them for the whole device; a
                // file that could not be read lets a later block try.
                if (value(kld::kDeviceObjSource, v) && objects.empty())
                    objects = deviceObjectSource(stringAt(image.bytes, v));
                break;
            }
        }
        if (ioPart) {
            const uint16_t used = p.kinds[0] & 0x0F;
            for (auto [keyword, scratch] : {std::pair{kld::kOBit, kScratchOutputMask}, std::pair{kld::kIBit, kScratchInputMask}}) {
                const uint16_t slot = slotOf(list, keyword, p);
                if (slot != 0) mergeBitWord(used, cursor.scratch[scratch], p.values[slot], p.values[slot + 1]);
            }
            // Combines the used-byte flags with the part code: a second SERVER part 0x5000 with
            // flags 4 gives 0x0504.
            setWordAt(cursor.dioPart, 0, static_cast<uint16_t>(used | p.part >> 4));
            // A new device starts without a group and without a master.
            cursor.group = kNoGroup;
            cursor.groupMasterLd = 0;
            // The third SERVER block of this one device type gets the four lowest output bits in
            // addition, if it lies on the first side. This has to happen before the calls below,
            // which receive the masks through the cursor.
            if (mfpDefaults && serverIndex == 3 && (cursor.address & kFirstSide))
                cursor.scratch[kScratchOutputMask] |= 0x000F;
            udevice_xxxx(1, cursor);
            udevice_xxxx(0x602, cursor);
        } else {
            if (p.part == kMdPart) becomesManagement = true;
            setWordAt(rec, 34, address);
            setWordAt(rec, 40, 250);
            const uint16_t* points = g_ioPointTable;
            // A missing point table counts as zero points and leaves 10; with 100 and 50 points
            // the word becomes 160.
            setWordAt(rec, 42, static_cast<uint16_t>((points != nullptr ? points[0] + points[1] : 0) + 10));
            setWordAt(rec, 44, 3);
            setWordAt(rec, 48, 0xFFFF);
            for (size_t b = 50; b < 54; ++b) rec[b] = 0xFF;
            setWordAt(rec, 54, 0xFFFF);
            for (size_t b = 56; b < 60; ++b) rec[b] = 0xFF;
        }
    }

    // The device-object bytes go behind the record at the size of its
    // final kind.
    const uint16_t finalKind = static_cast<uint16_t>(rec[2] | rec[3] << 8);
    const uint16_t size = deviceRecordSize(finalKind);
    // The scratch record has a fixed 256 bytes. It is cut or filled with zeros to the exact size
    // of the kind, because the object bytes and texts begin right behind it.
    std::vector<uint8_t> source(record.begin(), record.begin() + std::min<size_t>(size, record.size()));
    source.resize(size, 0);
    if (!objects.empty()) {
        // Word 14 tells where the object bytes begin, which is the record size. It is set before
        // the bytes are appended and just when there are some.
        setWordAt(source, 14, size);
        source.insert(source.end(), objects.begin(), objects.end());
    }
    // The text list goes along with its count word, so a device without texts still adds two
    // bytes; a count of 7 adds nine.
    const uint16_t textBytes = wordAt(texts, 0);
    source.insert(source.end(), texts.begin(), texts.begin() + 2 + textBytes);

    // 7. The new record replaces any device at the address.
    cursor.record = {};
    cursor.dioPart = {};
    // Checked before the old device goes, so that a full model keeps it:
    // the record, its display entry, its texts and a grown index.
    constexpr uint32_t kIndexSlack = 300;
    // The larger of the actual size and the general reserve is asked for, with the slack on top:
    // 500 bytes against a reserve of 400 would need 800.
    if (!model.hasRoom(static_cast<uint32_t>(std::max<size_t>(source.size(), deviceRecordReserve())) + kIndexSlack)) {
        reportNoRoom();
        return 0;
    }
    deleteDevice(address, model);
    if (insertDeviceRecord(0, 0xFF, source, {}, model) == 0) return 0;
    // The device becomes the management device just when its MD part was applied, and after it has
    // been inserted, so the header does not name a device that failed to go in.
    if (becomesManagement) {
        model.setHeader(ModelWord::AlteredFlags, 0);
        model.setHeader(ModelWord::ManagementDevice, address);
    }
    // The device list is prepared last, since it has to reflect the removed and the inserted
    // device as well as a new management device.
    prepareDeviceList(session);
    return 1;
}
