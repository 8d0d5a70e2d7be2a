// The catalogue compilers: the module catalogue "JEBKF.TXT" becomes
// "JEBKF.IND" (compileModuleCatalogue, index mode 3) and the controller-type
// catalogue "JEVKF.TXT" becomes "JEVKF.IND" (uinit4, index mode 4).  The
// indexer has opened the text, scanned its entries and closed the list with
// its sentinel; a compiler reads the entries in file order through the
// indexer's window (which keeps the check word running), appends the whole
// index to scan.output behind placeholder bytes for the header and
// directory, and leaves those in scan.head for the indexer to put in front.
//
// Module catalogue text: an entry's head line is
//     @<module number> <XXXX-YYYY> text 1;text 2;text 3
// with the two identification words in hexadecimal (up to 16 blanks before
// the '<'; the character after the '>' is passed over), followed by operand
// lines "key:values" whose key is the two characters before the ':'
// (" Z", " R", " W", " I", " S", " E", " A", "AE", "PE", "PA", "TE", "TA",
// " V").  An entry without the identification, or with both words 0, has no
// record.
//
// "JEBKF.IND" (16-bit words low byte first, no padding):
//
//   magic word 0x7888                       0    2
//   check word                              2    2
//   N, entries                              4    2
//   H = 20 + 4 N, offset of the records     6    2
//   R, bytes of the records                 8    2
//   P, bytes of the pair table             10    2
//   G, bytes of the group table            12    2
//   0xFCFC                                 14    2
//   directory, file order                  16    4 (N + 1)  {u16 module number,
//     (the last element {0, H + R}; an                          u16 offset of its
//     entry without a record has the                            record}
//     offset of the entry after it)
//   records                                 H    R
//   pair table, in order of first use   H + R    P    {u16 low word, u16 high word}
//   group table, in order of first use  H+R+P    G    11 u16 each
//
//   record:
//     identification words 1 and 2          0    2 + 2
//     lengths of texts 1, 2, 3              4    1 each
//     slot bytes 0-12                       7   13    Z, R, V: low byte of the
//                                                     value; W: group index or
//                                                     0xFC; pairs: a special
//                                                     code 0xF8-0xFF or a pair
//                                                     index
//     texts 1, 2, 3, no terminators        20
//
// Controller-type catalogue text: an entry's head line is
//     @<type number> anything;name;title
// and its body holds keywords after a ';', in the order V, C, D, B, S, F, G,
// each at most once, and text lines "; text" for the information window.
// The character after each line end is passed over, so body lines begin
// with a blank.
//
// "JEVKF.IND":
//
//   magic word 0x7887                       0    2
//   check word                              2    2
//   N, entries                              4    2
//   H = 16 + 6 (N + 1), offset of area A    6    2
//   bytes of area A                         8    2
//   bytes of area B                        10    2
//   0xFCFC, 0xFCFC                         12    4
//   directory, file order                  16    6 (N + 1)  {u16 type number
//     (the last element {0, size A,                              (bit 15: V),
//     size B})                                                   u16 offset in A,
//                                                                u16 offset in B}
//   area A, one record per type             H
//   area B, one text block per type
//
//   record: u16 flags (0x0001 V, 0x0004 C, 0x0008 D, 0x0010 B, 0x0020 S,
//   0x0040 F, 0x0080 G, option letters 0x0100 B, 0x0200 G, 0x0400 F, 0x0800
//   S, 0x1000 '0', 0x2000 '1', 0x4000 '2'); u8 name length, name; u8 title
//   length, title; with V its u16 value; then each list present, a length
//   byte and its bytes, in the order C, D, B, S, G.
//     C, D, B: groups, either a count k (never 0x40) and k values, or 0x40
//     and the two ends of a range; a value below 255 is one byte, else 255
//     and the 16-bit value.
//     S: per preset the slot digit (0x40 added when an alternative module
//     follows), the module, the alternative module.
//     G: one byte per value.
//   text block: u8 widest line, u8 line count, then per line a length byte
//   and its characters.
//
// Both areas are built in buffers; after an entry a buffer holding more than
// 3000 bytes goes to a work file beside the text (its name with "_I0" or
// "_I1" for the last three characters) and is read back when the index is
// put together.  The work files are removed however the build ends.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/catalogues.h"
#include "ui/messages.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
// Blanks passed over before a module's identification and before each text.
constexpr int kIdentBlanks = 16;
constexpr int kTextBlanks = 32;

void putWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putText(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

bool isHexDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool isLineEnd(uint8_t c) { return c == kCr || c == kLf; }

}  // namespace

// ---------------------------------------------------------------------------
// Pieces shared by both compilers
// ---------------------------------------------------------------------------

int32_t splitEntryTexts(const std::array<int, 3>& limits, const uint8_t* text, int32_t length,
                        int32_t from, EntryTexts& out) {
    out = EntryTexts{};
    int32_t p = std::clamp(from, 0, length);
    for (int k = 0; k < 3; ++k) {
        for (int blanks = 0; blanks < kTextBlanks && p < length && text[p] == ' '; ++blanks) ++p;
        const int32_t start = p;
        // Texts 1 and 2 end at their ';', text 3 at the end of the line.
        while (p < length && !isLineEnd(text[p]) && (k == 2 || text[p] != ';')) ++p;
        int32_t end = p;
        while (end > start && text[end - 1] == ' ') --end;
        out.texts[static_cast<size_t>(k)] = std::string_view(
            reinterpret_cast<const char*>(text + start), static_cast<size_t>(end - start));
        if (end - start > limits[static_cast<size_t>(k)]) out.beyondLimits = true;
        if (p >= length || isLineEnd(text[p])) break;
        ++p;  // the ';'
    }
    // Whatever else the line holds is passed over, up to its end.
    while (p < length && !isLineEnd(text[p])) ++p;
    if (p < length && text[p] == kCr) ++p;
    if (p < length && text[p] == kLf) ++p;
    return p;
}

// ---------------------------------------------------------------------------
// The module catalogue
// ---------------------------------------------------------------------------

uint32_t parseHexList(uint8_t kind, uint16_t values[kGroupValues], const uint8_t* text,
                      int32_t length) {
    std::fill_n(values, kGroupValues, uint16_t{0});
    int32_t p = 0;
    uint32_t count = 0;
    for (;;) {
        // A value: up to five hexadecimal digits, the low 16 bits kept.
        uint32_t value = 0;
        int digits = 0;
        while (digits < 5 && p < length && isHexDigit(text[p])) {
            value = (value << 4) | static_cast<uint32_t>(hexValue(text[p]));
            ++p;
            ++digits;
        }
        if (digits == 0) break;  // the character here ends the list
        const uint8_t next = p < length ? text[p] : 0;
        const auto word = static_cast<uint16_t>(value & 0xFFFF);
        switch (kind) {
            case kHexPair: values[next == '.' ? 0 : 1] = word; break;
            case kHexGroup:
                if (count < static_cast<uint32_t>(kGroupValues)) values[count] = word;
                break;
            default:
                if (count == 0) values[0] = word;
                break;
        }
        ++count;
        // A fifth digit ends the list; so does any character but '.' or '/'.
        if (digits == 5 || (next != '.' && next != '/')) break;
        ++p;
    }
    if (p < length) ++p;  // the terminating character
    // Values kept in the array: a pair fills two words, a one-value kind one.
    const uint32_t room = kind == kHexGroup ? kGroupValues : kind == kHexPair ? 2 : 1;
    const uint32_t stored = std::min(count, room);
    return static_cast<uint32_t>(p) * 256 + stored;
}

namespace {

// The operand keys: the two characters before the ':' as a word, the first
// in the high byte.
struct OperandKey {
    uint16_t key;
    uint8_t kind;
};
constexpr OperandKey kOperandKeys[kModuleSlots] = {
    {0x205A, kHexByte},     // " Z"
    {0x2052, kHexNibbles},  // " R"
    {0x2057, kHexGroup},    // " W"
    {0x2049, kHexPair},     // " I"
    {0x2053, kHexPair},     // " S"
    {0x2045, kHexPair},     // " E"
    {0x2041, kHexPair},     // " A"
    {0x4145, kHexPair},     // "AE"
    {0x5045, kHexPair},     // "PE"
    {0x5041, kHexPair},     // "PA"
    {0x5445, kHexPair},     // "TE"
    {0x5441, kHexPair},     // "TA"
    {0x2056, kHexNibbles},  // " V"
};

// Slot bytes of a new record: Z, R and V 0, the others "no group, no pair".
constexpr uint8_t kNoPair = 0xFC;

// The pairs with codes of their own; the code of pair i is 0xF8 + i.
struct SpecialPair {
    uint16_t low, high;
};
constexpr SpecialPair kSpecialPairs[8] = {
    {0, 0xFF00}, {0xFF00, 0}, {0xFF00, 0xFFFF}, {0, 0xFF0F},
    {0, 0},      {0, 0xFFFF}, {0xFFFF, 0},      {0xFFFF, 0xFFFF},
};
constexpr uint8_t kFirstSpecialCode = 0xF8;

using Group = std::array<uint16_t, kGroupValues>;

struct ModuleTables {
    std::vector<uint8_t> records;
    std::vector<SpecialPair> pairs;
    std::vector<Group> groups;

    size_t bytes() const { return records.size() + 4 * pairs.size() + 22 * groups.size(); }

    // The slot byte of a pair: its special code or its index in the pair
    // table, appended when new.  False when the table is full.
    bool pairCode(uint16_t low, uint16_t high, uint8_t& code) {
        for (int i = 0; i < 8; ++i)
            if (kSpecialPairs[i].low == low && kSpecialPairs[i].high == high) {
                code = static_cast<uint8_t>(kFirstSpecialCode + i);
                return true;
            }
        for (size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].low == low && pairs[i].high == high) {
                code = static_cast<uint8_t>(i);
                return true;
            }
        if (pairs.size() >= static_cast<size_t>(kMaxPairs)) return false;
        pairs.push_back({low, high});
        code = static_cast<uint8_t>(pairs.size() - 1);
        return true;
    }

    // The slot byte of a group: its index, the group appended when new.
    bool groupCode(const Group& group, uint8_t& code) {
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i] == group) {
                code = static_cast<uint8_t>(i);
                return true;
            }
        if (groups.size() >= static_cast<size_t>(kMaxGroups)) return false;
        groups.push_back(group);
        code = static_cast<uint8_t>(groups.size() - 1);
        return true;
    }
};

// One module entry: its record, when it has one, goes into the tables.
// 0, or 7 when a limit of the index is exceeded.
uint16_t compileModuleEntry(const uint8_t* text, int32_t length, ModuleTables& tables) {
    // The identification "<XXXX-YYYY>" after at most 16 blanks.
    int32_t p = 0;
    for (int blanks = 0; blanks < kIdentBlanks && p < length && text[p] == ' '; ++blanks) ++p;
    if (p + 10 >= length || text[p] != '<' || text[p + 5] != '-' || text[p + 10] != '>')
        return kIndexDone;
    const char* ident = reinterpret_cast<const char*>(text + p);
    const uint16_t first = parseHex4(ident + 1);
    const uint16_t second = parseHex4(ident + 6);
    if (first == 0 && second == 0) return kIndexDone;

    std::array<uint8_t, kModuleSlots> slots;
    slots.fill(kNoPair);
    slots[0] = slots[1] = slots[12] = 0;
    EntryTexts head;
    int32_t q = splitEntryTexts(kModuleTextLimits, text, length, std::min(p + 12, length), head);
    if (head.beyondLimits) return kIndexBeyondLimits;

    // Operand lines: the two characters before each ':' are its key.
    while (q < length) {
        if (text[q] != ':') {
            ++q;
            continue;
        }
        const uint16_t key =
            q >= 2 ? static_cast<uint16_t>(text[q - 2] << 8 | text[q - 1]) : uint16_t{0};
        int slot = -1;
        for (int k = 0; k < kModuleSlots; ++k)
            if (kOperandKeys[k].key == key) slot = k;
        ++q;
        if (slot < 0) continue;  // not a key of the table
        const uint8_t kind = kOperandKeys[slot].kind;
        uint16_t values[kGroupValues];
        q += static_cast<int32_t>(parseHexList(kind, values, text + q, length - q) >> 8);
        uint8_t& byte = slots[static_cast<size_t>(slot)];
        switch (kind) {
            case kHexPair:
                if (!tables.pairCode(values[0], values[1], byte)) return kIndexBeyondLimits;
                break;
            case kHexGroup: {
                Group group;
                std::copy_n(values, kGroupValues, group.begin());
                if (!tables.groupCode(group, byte)) return kIndexBeyondLimits;
                break;
            }
            default: byte = static_cast<uint8_t>(values[0] & 0xFF); break;
        }
    }

    std::vector<uint8_t>& out = tables.records;
    putWord(out, first);
    putWord(out, second);
    for (const std::string_view t : head.texts) out.push_back(static_cast<uint8_t>(t.size()));
    out.insert(out.end(), slots.begin(), slots.end());
    for (const std::string_view t : head.texts) putText(out, t);
    return tables.bytes() > static_cast<size_t>(kMaxModuleData) ? kIndexBeyondLimits : kIndexDone;
}

}  // namespace

uint16_t compileModuleCatalogue(CatalogueScan& scan) {
    const uint16_t count = scan.entryCount();
    const uint32_t headBytes = 20 + 4u * count;
    ModuleTables tables;
    std::vector<uint16_t> offsets(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* text = nullptr;
        int32_t length = 0;
        if (const uint16_t result = readCatalogueEntry(scan, i, text, length)) return result;
        offsets[i] = static_cast<uint16_t>(headBytes + tables.records.size());
        if (const uint16_t result = compileModuleEntry(text, length, tables)) return result;
    }

    std::vector<uint8_t>& out = scan.output;
    out.assign(headBytes, 0);
    out.insert(out.end(), tables.records.begin(), tables.records.end());
    for (const SpecialPair& pair : tables.pairs) {
        putWord(out, pair.low);
        putWord(out, pair.high);
    }
    for (const Group& group : tables.groups)
        for (const uint16_t value : group) putWord(out, value);

    std::vector<uint8_t>& head = scan.head;
    head.clear();
    const auto recordBytes = static_cast<uint16_t>(tables.records.size());
    for (const uint16_t word :
         {kModuleCatalogueMagic, scan.checkWord, count, static_cast<uint16_t>(headBytes),
          recordBytes, static_cast<uint16_t>(4 * tables.pairs.size()),
          static_cast<uint16_t>(22 * tables.groups.size()), uint16_t{0xFCFC}})
        putWord(head, word);
    for (uint16_t i = 0; i < count; ++i) {
        putWord(head, scan.entries[i].number);
        putWord(head, offsets[i]);
    }
    putWord(head, 0);
    putWord(head, static_cast<uint16_t>(headBytes + recordBytes));
    return kIndexDone;
}

// ---------------------------------------------------------------------------
// The controller-type catalogue
// ---------------------------------------------------------------------------

uint16_t parseDecimalValue(const uint8_t* text, int32_t length, int32_t& position) {
    uint16_t value = 0;
    for (int digits = 0; digits < 6 && position < length && isDigit(text[position]); ++digits)
        value = static_cast<uint16_t>(value * 10 + (text[position++] - '0'));
    if (value == 0 && position + 1 < length && text[position] == 'm') {
        value = static_cast<uint16_t>(-static_cast<int>(text[position + 1]));
        position += 2;
    }
    return value;
}

namespace {

// Record flags of a type.
enum TypeFlags : uint16_t {
    kFlagV = 0x0001,
    kFlagC = 0x0004,
    kFlagD = 0x0008,
    kFlagB = 0x0010,
    kFlagS = 0x0020,
    kFlagF = 0x0040,
    kFlagG = 0x0080,
};
// A keyword is taken only while no flag from its own up to 0x4000 is set;
// V only while no flag at all is.
constexpr uint16_t kFlagsFrom(uint16_t flag) { return static_cast<uint16_t>(0x7FFF & ~(flag - 1)); }

// Option letters of F.
struct OptionLetter {
    uint8_t letter;
    uint16_t flag;
};
constexpr OptionLetter kOptionLetters[] = {{'0', 0x1000}, {'1', 0x2000}, {'2', 0x4000},
                                           {'B', 0x0100}, {'G', 0x0200}, {'F', 0x0400},
                                           {'S', 0x0800}};

// A count group holds at most this many values: its count byte never
// reaches 0x40, which marks a range.
constexpr int kMaxCountGroup = 0x3F;
constexpr uint8_t kRangeMark = 0x40;
constexpr uint8_t kWideValue = 255;

void putListValue(std::vector<uint8_t>& list, uint16_t value) {
    if (value < kWideValue) {
        list.push_back(static_cast<uint8_t>(value));
        return;
    }
    list.push_back(kWideValue);
    putWord(list, value);
}

// A number list "1,2,5-9,12" from text[p]: false when it is invalid (a '-'
// after a range's end).  The character that ends it is consumed.
bool parseNumberList(const uint8_t* text, int32_t length, int32_t& p, std::vector<uint8_t>& list) {
    size_t countAt = 0;  // the count byte of the open count group
    bool countOpen = false;
    for (;;) {
        const uint16_t value = parseDecimalValue(text, length, p);
        uint8_t next = p < length ? text[p] : 0;
        if (next == '-') {
            ++p;
            const uint16_t last = parseDecimalValue(text, length, p);
            list.push_back(kRangeMark);
            putListValue(list, value);
            putListValue(list, last);
            countOpen = false;
            next = p < length ? text[p] : 0;
            if (p < length) ++p;
            if (next == '-') return false;
            if (next != ',') return true;
            continue;
        }
        if (!countOpen || list[countAt] == kMaxCountGroup) {
            countAt = list.size();
            list.push_back(0);
            countOpen = true;
        }
        ++list[countAt];
        putListValue(list, value);
        if (p < length) ++p;
        if (next != ',') return true;
    }
}

// Slot presets "1=4+6,2=5" from the ':' at text[p]; p stays at the
// character that ended them.
void parsePresets(const uint8_t* text, int32_t length, int32_t& p, std::vector<uint8_t>& list) {
    for (;;) {
        if (p >= length || text[p] == ' ') return;
        if (p + 2 >= length || text[p + 2] != '=' || !isDigit(text[p + 1])) return;
        const auto slot = static_cast<uint8_t>(text[p + 1] - '0');
        int32_t q = p + 3;
        const uint16_t module = parseDecimalValue(text, length, q);
        if (q < length && text[q] == '+') {
            ++q;
            const uint16_t alternative = parseDecimalValue(text, length, q);
            list.push_back(static_cast<uint8_t>(slot | 0x40));
            list.push_back(static_cast<uint8_t>(module));
            list.push_back(static_cast<uint8_t>(alternative));
        } else {
            list.push_back(slot);
            list.push_back(static_cast<uint8_t>(module));
        }
        p = q;  // the separator
    }
}

// Decimal values "1,2,3" as bytes; the character after the last is consumed.
void parseByteList(const uint8_t* text, int32_t length, int32_t& p, std::vector<uint8_t>& list) {
    for (;;) {
        list.push_back(static_cast<uint8_t>(parseDecimalValue(text, length, p)));
        const uint8_t next = p < length ? text[p] : 0;
        if (p < length) ++p;
        if (next != ',') return;
    }
}

// One type entry compiled: its record for area A, its text block for
// area B, and whether it names a base type.
struct TypeEntry {
    std::vector<uint8_t> record;
    std::vector<uint8_t> textBlock;
    bool variant = false;
};

bool appendList(std::vector<uint8_t>& record, const std::vector<uint8_t>& list) {
    if (list.size() > static_cast<size_t>(kMaxListBytes)) return false;
    record.push_back(static_cast<uint8_t>(list.size()));
    record.insert(record.end(), list.begin(), list.end());
    return true;
}

// 0, or 7 when a limit of the index is exceeded.
uint16_t compileTypeEntry(const uint8_t* text, int32_t length, TypeEntry& entry) {
    EntryTexts head;
    int32_t p = splitEntryTexts(kTypeTextLimits, text, length, 0, head);
    if (head.beyondLimits) return kIndexBeyondLimits;
    std::vector<uint8_t>& record = entry.record;
    record.assign(2, 0);  // the flags, filled in at the end
    for (const std::string_view t : {head.texts[1], head.texts[2]}) {
        record.push_back(static_cast<uint8_t>(t.size()));
        putText(record, t);
    }

    std::vector<std::string_view> lines;
    uint16_t flags = 0;
    while (p < length) {
        const uint8_t c = text[p];
        if (c == kCr) {
            // The line end and the character after it are passed over.
            ++p;
            if (p < length && text[p] == kLf) ++p;
            ++p;
            continue;
        }
        ++p;
        if (c != ';' || p >= length) continue;

        const uint8_t after = text[p];
        if (after == ' ') {
            // A text line: the rest of the line without trailing blanks.
            const int32_t start = p + 1;
            int32_t end = start;
            while (end < length && !isLineEnd(text[end])) ++end;
            p = end;
            while (end > start && text[end - 1] == ' ') --end;
            if (end == start) continue;
            if (end - start > kMaxListBytes) return kIndexBeyondLimits;
            lines.emplace_back(reinterpret_cast<const char*>(text + start),
                               static_cast<size_t>(end - start));
            continue;
        }
        // A keyword: its letter in either case and a ':', taken in order.
        if (p + 1 >= length || text[p + 1] != ':') continue;
        const uint8_t letter = static_cast<uint8_t>(after & ~0x20);
        uint16_t flag = 0;
        switch (letter) {
            case 'V': flag = kFlagV; break;
            case 'C': flag = kFlagC; break;
            case 'D': flag = kFlagD; break;
            case 'B': flag = kFlagB; break;
            case 'S': flag = kFlagS; break;
            case 'F': flag = kFlagF; break;
            case 'G': flag = kFlagG; break;
            default: continue;
        }
        if ((flags & kFlagsFrom(flag)) != 0) continue;  // out of order or twice
        p += 2;
        std::vector<uint8_t> list;
        switch (flag) {
            case kFlagV:
                flags |= kFlagV;
                entry.variant = true;
                putWord(record, parseDecimalValue(text, length, p));
                break;
            case kFlagC:
            case kFlagD:
            case kFlagB:
                // An invalid list is left out and its flag stays clear.
                if (!parseNumberList(text, length, p, list)) break;
                if (!appendList(record, list)) return kIndexBeyondLimits;
                flags |= flag;
                break;
            case kFlagS:
                --p;  // the presets are read from the ':'
                parsePresets(text, length, p, list);
                if (!appendList(record, list)) return kIndexBeyondLimits;
                flags |= kFlagS;
                break;
            case kFlagF:
                flags |= kFlagF;
                for (; p < length && text[p] != ' '; ++p)
                    for (const OptionLetter& option : kOptionLetters)
                        if (text[p] == option.letter) flags |= option.flag;
                break;
            case kFlagG:
                parseByteList(text, length, p, list);
                if (!appendList(record, list)) return kIndexBeyondLimits;
                flags |= kFlagG;
                break;
        }
    }
    record[0] = static_cast<uint8_t>(flags & 0xFF);
    record[1] = static_cast<uint8_t>(flags >> 8);

    if (lines.size() > 255) return kIndexBeyondLimits;
    std::vector<uint8_t>& block = entry.textBlock;
    size_t widest = 0;
    for (const std::string_view line : lines) widest = std::max(widest, line.size());
    block.push_back(static_cast<uint8_t>(widest));
    block.push_back(static_cast<uint8_t>(lines.size()));
    for (const std::string_view line : lines) {
        block.push_back(static_cast<uint8_t>(line.size()));
        putText(block, line);
    }
    return kIndexDone;
}

// One area of the type index: a buffer that goes to its work file when it
// passes the mark.  The work file is removed when the area goes.
class SpilledArea {
public:
    explicit SpilledArea(std::string path) : path_(std::move(path)) {}
    ~SpilledArea() {
        if (handle_ >= 0) plat::fileClose(handle_);
        if (created_) plat::fileDelete(path_);
    }
    SpilledArea(const SpilledArea&) = delete;
    SpilledArea& operator=(const SpilledArea&) = delete;

    // Creates the work file, emptying an old one.
    bool create() {
        handle_ =
            plat::fileOpen(path_, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
        created_ = handle_ >= 0;
        return created_;
    }
    uint32_t size() const { return spilled_ + static_cast<uint32_t>(buffer_.size()); }
    // False when the bytes would not fit into what is left of the buffer.
    bool append(const std::vector<uint8_t>& bytes) {
        if (buffer_.size() + bytes.size() > static_cast<size_t>(kAreaBuffer)) return false;
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }
    // A buffer past the mark goes to the work file: false on a write error.
    bool spillPastMark() {
        if (buffer_.size() <= static_cast<size_t>(kAreaSpillMark)) return true;
        const int written = plat::fileWrite(handle_, buffer_.data(), buffer_.size());
        if (written < 0 || static_cast<size_t>(written) != buffer_.size()) return false;
        spilled_ += static_cast<uint32_t>(buffer_.size());
        buffer_.clear();
        return true;
    }
    // The whole area, the work file first: false on a read error.
    bool appendTo(std::vector<uint8_t>& out) {
        const size_t at = out.size();
        out.resize(at + spilled_);
        if (spilled_ > 0 && (plat::fileSeek(handle_, 0, 0) != 0 ||
                             !plat::readExactly(handle_, out.data() + at, spilled_)))
            return false;
        out.insert(out.end(), buffer_.begin(), buffer_.end());
        return true;
    }

private:
    std::string path_;
    int handle_ = -1;
    bool created_ = false;
    std::vector<uint8_t> buffer_;
    uint32_t spilled_ = 0;
};

struct TypeDirectoryEntry {
    uint16_t number;
    uint16_t recordOffset;
    uint16_t textOffset;
};

}  // namespace

uint16_t uinit4(CatalogueScan& scan) {
    const size_t pathLength = scan.textPath == nullptr ? 0 : std::strlen(scan.textPath);
    if (pathLength < 3) {
        showMessage(kMsgLine, msg::kInternalError, "rinx3: uinit4");
        return kIndexNotCreatable;
    }
    const std::string stem(scan.textPath, pathLength - 3);
    SpilledArea areaA(stem + "_I0");
    SpilledArea areaB(stem + "_I1");
    if (!areaA.create() || !areaB.create()) return kIndexNotCreatable;

    const uint16_t count = scan.entryCount();
    std::vector<TypeDirectoryEntry> directory;
    directory.reserve(count + 1u);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* text = nullptr;
        int32_t length = 0;
        if (const uint16_t result = readCatalogueEntry(scan, i, text, length)) return result;
        TypeEntry entry;
        if (const uint16_t result = compileTypeEntry(text, length, entry)) return result;
        if (areaA.size() > 0xFFFF || areaB.size() > 0xFFFF) return kIndexBeyondLimits;
        directory.push_back(
            {static_cast<uint16_t>(scan.entries[i].number | (entry.variant ? 0x8000 : 0)),
             static_cast<uint16_t>(areaA.size()), static_cast<uint16_t>(areaB.size())});
        if (!areaA.append(entry.record) || !areaB.append(entry.textBlock))
            return kIndexBeyondLimits;
        if (!areaA.spillPastMark() || !areaB.spillPastMark()) return kIndexWriteError;
    }
    if (areaA.size() > 0xFFFF || areaB.size() > 0xFFFF) return kIndexBeyondLimits;
    const auto sizeA = static_cast<uint16_t>(areaA.size());
    const auto sizeB = static_cast<uint16_t>(areaB.size());
    directory.push_back({0, sizeA, sizeB});

    const auto headBytes = static_cast<uint16_t>(16 + 6 * directory.size());
    std::vector<uint8_t>& out = scan.output;
    out.assign(headBytes, 0);
    if (!areaA.appendTo(out) || !areaB.appendTo(out)) return kIndexReadError;

    std::vector<uint8_t>& head = scan.head;
    head.clear();
    for (const uint16_t word : {kTypeCatalogueMagic, scan.checkWord, count, headBytes, sizeA, sizeB,
                                uint16_t{0xFCFC}, uint16_t{0xFCFC}})
        putWord(head, word);
    for (const TypeDirectoryEntry& element : directory) {
        putWord(head, element.number);
        putWord(head, element.recordOffset);
        putWord(head, element.textOffset);
    }
    return kIndexDone;
}
