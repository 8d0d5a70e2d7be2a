// The decoder of error stacks: the controller's own stack and the stack of
// any Keyralink device become display lines such as
//
//   F-23 │ 45 │ 0 │ <the entry's text with its parameters>
//
// with the texts taken from the bus message files.
//
// Error stack (bytes, words high byte first):
//   word 0          header length h in words, 5..16 accepted
//   word 2          & 0xFFC0 = 0x1000: a generic device (texts in JEKL_MFP)
//   byte 2h ...     entries:
//     word 0        code: bits 0-7 number, 0x100 "F" (else "S"), bits 9-11
//                   (or, when 0, bits 12-14) a sub number; 0x8800 invalid
//     word 1        bits 0-6 the station; bits 0-7 the low byte of the key
//     word 2        parameter bytes 0..15 (a bit of 0xFFF0 invalid)
//     bytes         the parameter bytes
//
// Text key: (low byte of word 0 << 8) | low byte of word 1; a key without
// text is tried a second time with bit 7 inverted.
//
// Message file "JEKL_xxx.TXT": entries "@<key in decimal>" and the text up
// to the next '@'.  Its index "JEKL_xxx.IND" (the indexer's mode 2):
//   count                     0   2          u16, not read here
//   records sorted by key     2   6 x count  {u16 key, u32 offset of the
//                                            first byte after the number}
// read in blocks of 600 bytes (100 records).
//
// Nothing read from the stack, the index or the text is trusted: every
// offset and count is held against the data, the file and the areas of
// the context, so that a damaged file or stack gives entries without text,
// never a write past an area.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "buscfg/buscfg.h"
#include "buscfg/configurator.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "buscfg/views.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The areas of a context: the index block and the text in the text area,
// the line table and the output behind it.
constexpr size_t kIndexBlockBytes = 600;
constexpr size_t kTextBytes = 1400;
constexpr size_t kTextAreaBytes = kIndexBlockBytes + kTextBytes;
constexpr size_t kLineTableAt = 2000;   // from the text area
constexpr size_t kOutputAt = 6000;      // from the text area
// The block the bus session's context keeps its areas in.
constexpr size_t kSessionBlockBytes = 10000;
constexpr int kRecordBytes = 6;
constexpr uint16_t kMinHeaderWords = 5;
constexpr uint16_t kMaxHeaderWords = 16;
constexpr uint16_t kGenericMark = 0x1000;
constexpr uint16_t kLogicDeviceFiles = 0x400;
constexpr uint16_t kControllerFiles = 0x800;
constexpr uint16_t kFailSafeEntry = 0x100;
constexpr uint16_t kInvalidCode = 0x8800;
constexpr uint16_t kInvalidCount = 0xFFF0;
constexpr uint16_t kSecondAttempt = 0x0001;
constexpr uint16_t kKeepBreaks = 0x0100;
constexpr uint16_t kOneBreak = 0x0010;
constexpr uint16_t kMoreBreaks = 0x0020;
constexpr uint16_t kWholeRange = 0x3FF0;
constexpr uint16_t kDecodedRange = 0x3FF2;
// A line is cut at a comma or blank at this column or later.
constexpr size_t kFirstCutColumn = 21;
constexpr char kBar = '\xB3';

constexpr const char* kFileNames[4][2] = {
    {"JEKL_DIO.TXT", "JEKL_DIO.IND"},
    {"JEKL_MFP.TXT", "JEKL_MFP.IND"},
    {"JEKL_FS.TXT", "JEKL_FS.IND"},
    {"JEKL_ST.TXT", "JEKL_ST.IND"},
};
enum FilePair { kDioPair, kMfpPair, kFsPair, kStPair };

// Results of fetchEntryText.
enum FetchResult : uint16_t {
    kEntryNoText = 0,
    kEntryWithText = 1,
    kSkippedThenText = 2,  // or nothing valid left
    kSkippedNoText = 3,
};

uint16_t wordAt(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }
uint16_t wordLow(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1A; }

// The bytes from one pointer of the context to the next area (or to its
// end), 0 when the pointer is not below it.
size_t roomFrom(const void* from, const void* to) {
    const auto* a = static_cast<const uint8_t*>(from);
    const auto* b = static_cast<const uint8_t*>(to);
    if (a == nullptr || b == nullptr || b <= a) return 0;
    return static_cast<size_t>(b - a);
}

size_t lineTableWords(const BusErrorStack& s) {
    const void* limit = s.end;
    if (s.output != nullptr && static_cast<const void*>(s.output) > static_cast<const void*>(s.lineTable) &&
        (s.end == nullptr || static_cast<const void*>(s.output) < s.end))
        limit = s.output;
    return roomFrom(s.lineTable, limit) / 2;
}

size_t outputBytes(const BusErrorStack& s) { return roomFrom(s.output, s.end); }

bool textAreaUsable(const BusErrorStack& s) {
    return s.textBuffer != nullptr && roomFrom(s.textBuffer, s.end) >= kTextAreaBytes;
}

void closeFiles(BusErrorStack& s) {
    for (int32_t& handle : s.files) {
        if (handle >= 0) plat::fileClose(handle);
        handle = -1;
    }
}

bool openFile(int32_t& handle, const char* name) {
    if (handle >= 0) return true;
    char path[kPathSize];
    std::string found;
    if (!programFilePath(path, name) || !plat::locateFile(path, found)) return false;
    handle = plat::fileOpen(found, plat::kOpenRead);
    return handle >= 0;
}

// Reads up to count bytes at the offset; the bytes read (0 on a failure).
size_t readAt(int handle, int64_t offset, uint8_t* buffer, size_t count) {
    if (handle < 0 || plat::fileSeek(handle, offset, 0) != offset) return 0;
    size_t done = 0;
    while (done < count) {
        const int n = plat::fileRead(handle, buffer + done, count - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// --- scanning and fetching ---

// Scans from `position` for the next valid entry: 0 when the first try was
// valid, 1 when bytes were skipped (also when none was found: then
// entryLength is 0 and position the end of the data).
uint16_t scanEntry(BusErrorStack& s) {
    s.skipped = 0;
    s.entryLength = 0;
    uint32_t at = s.position;
    while (at + 6 <= s.dataLength) {
        const uint16_t code = wordAt(s.data + at);
        const uint16_t count = wordAt(s.data + at + 4);
        if ((code & kInvalidCode) == 0 && (count & kInvalidCount) == 0) {
            s.codeWord = code;
            s.stationWord = wordAt(s.data + at + 2);
            s.paramCount = count;
            s.entryLength = static_cast<uint16_t>(count + 6);
            s.position = static_cast<uint16_t>(at);
            return s.skipped == 0 ? 0 : 1;
        }
        ++at;
        ++s.skipped;
    }
    s.skipped = static_cast<uint16_t>(s.skipped + (s.dataLength > at ? s.dataLength - at : 0));
    return 1;
}

// Looks the key up in the index of the file pair and reads its text into
// the text area (behind the index block), filtered; true when a text of at
// least two characters was read.
bool readEntryText(BusErrorStack& s, int pair, uint16_t key) {
    const int32_t text = s.files[2 * pair];
    const int32_t index = s.files[2 * pair + 1];
    if (text < 0 || index < 0 || !textAreaUsable(s)) return false;
    auto* block = reinterpret_cast<uint8_t*>(s.textBuffer);
    const int64_t indexSize = plat::fileSize(index);
    int64_t offset = -1;
    for (int64_t at = 2; at < indexSize && offset < 0; at += static_cast<int64_t>(kIndexBlockBytes)) {
        const size_t got = readAt(index, at, block, kIndexBlockBytes);
        const size_t records = got / kRecordBytes;
        if (records == 0) break;
        const bool full = got == kIndexBlockBytes;
        // A full block whose last key is below the wanted one cannot hold it.
        if (full && wordLow(block + (records - 1) * kRecordBytes) < key) continue;
        bool passed = false;
        for (size_t r = 0; r < records; ++r) {
            const uint8_t* record = block + r * kRecordBytes;
            const uint16_t found = wordLow(record);
            if (found == key) {
                offset = static_cast<int64_t>(record[2] | record[3] << 8 | record[4] << 16 |
                                              static_cast<uint32_t>(record[5]) << 24);
                break;
            }
            if (found > key) {
                passed = true;
                break;
            }
        }
        if (passed || !full) break;
    }
    if (offset < 0) return false;

    std::array<uint8_t, kTextBytes> raw{};
    const int64_t textSize = plat::fileSize(text);
    if (offset >= textSize) return false;
    const size_t got = readAt(text, offset, raw.data(), kTextBytes);

    // The filter: leading blanks dropped, runs of blanks made one, CR, LF
    // and Ctrl-Z taken as blanks unless line breaks are kept, '@' the end.
    char* out = s.textBuffer + kIndexBlockBytes;
    size_t length = 0;
    s.options = static_cast<uint16_t>(s.options & ~(kOneBreak | kMoreBreaks));
    for (size_t i = 0; i < got && length < kTextBytes - 1; ++i) {
        const uint8_t c = raw[i];
        if (c == '@') break;
        const bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd && (s.options & kKeepBreaks) && (length >= 3 || (length > 0 && out[length - 1] != ' '))) {
            out[length++] = static_cast<char>(c);
            s.options |= (s.options & kOneBreak) ? kMoreBreaks : kOneBreak;
            continue;
        }
        if (isBlank(c)) {
            if (length == 0 || out[length - 1] == ' ') continue;
            out[length++] = ' ';
            continue;
        }
        out[length++] = static_cast<char>(c);
    }
    // The blank of the line end behind the text is no part of it.
    while (length > 0 && out[length - 1] == ' ') --length;
    s.textLength = static_cast<uint16_t>(length);
    return length >= 2;
}


// --- expanding a text ---

// A bounded writer: what does not fit is left out.
class TextOut {
public:
    TextOut(char* to, size_t capacity) : to_(to), capacity_(capacity) {}
    void put(std::string_view text) {
        const size_t n = std::min(text.size(), capacity_ - length_);
        std::memcpy(to_ + length_, text.data(), n);
        length_ += n;
    }
    void put(char c) { put(std::string_view(&c, 1)); }
    size_t length() const { return length_; }

private:
    char* to_;
    size_t capacity_;
    size_t length_ = 0;
};

// The numbers of the set bits of `bits` (the lowest `width` of them) plus
// `add`, runs joined by "-", separated by ","; each item followed by the
// suffix.  Empty when no bit is set.
std::string bitList(uint64_t bits, int width, unsigned add, const char* suffix = "") {
    std::string text;
    int bit = 0;
    while (bit < width) {
        if (((bits >> bit) & 1) == 0) {
            ++bit;
            continue;
        }
        int last = bit;
        while (last + 1 < width && ((bits >> (last + 1)) & 1) != 0) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(bit + add);
        if (last > bit) text += '-' + std::to_string(last + add);
        text += suffix;
        bit = last + 1;
    }
    return text;
}

std::string hexDigits(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The default byte count of a conversion; 0 for a letter that is none.
size_t defaultBytes(char letter) {
    switch (letter) {
        case 'u': case 'd': case 'x': case 'G': case 'L': return 4;
        case 'N': case 'K': case 'M': case 'Z': return 2;
        case 'O': case 'b': return 1;
        default: return 0;
    }
}

// The parameter bytes of the current entry, as far as the data holds them.
struct Parameters {
    const uint8_t* bytes = nullptr;
    size_t count = 0;
    uint64_t value(size_t from, size_t n) const {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | bytes[from + i];
        return v;
    }
};

constexpr std::string_view kBeyond = " <****>";

// One conversion of a field of `cut` bytes at `start` (of `wanted`); the
// end of the bytes it read.
size_t convert(char letter, bool invert, const Parameters& p, size_t start, size_t wanted, size_t cut,
               TextOut& out) {
    const int width = static_cast<int>(8 * cut);
    const uint64_t mask = cut >= 8 ? ~0ull : (1ull << width) - 1;
    uint64_t v = p.value(start, cut);
    if (invert) v = ~v & mask;
    switch (letter) {
        case 'u': out.put(std::to_string(v)); break;
        case 'd': {
            const bool negative = width > 0 && ((v >> (width - 1)) & 1) != 0;
            const uint64_t magnitude = negative ? ((~v + 1) & mask) : v;
            if (negative) out.put('-');
            out.put(std::to_string(magnitude));
            break;
        }
        case 'x': out.put("$" + hexDigits(v, 2 * static_cast<int>(cut))); break;
        case 'N': {
            const std::string list = bitList(v, width, 0);
            out.put(list.empty() ? "---" : list);
            break;
        }
        case 'K': {
            int bit = 0;
            while (bit < width && ((v >> bit) & 1) == 0) ++bit;
            out.put(bit < width ? std::to_string(bit) : "---");
            break;
        }
        case 'O': {
            // The field is compared with the one of the same size behind it.
            if (start + 2 * cut > p.count) {
                out.put(kBeyond);
                return p.count;
            }
            uint64_t other = p.value(start + cut, cut);
            if (invert) other = ~other & mask;
            const uint64_t differ = v ^ other;
            int bit = 0;
            while (bit < width && ((differ >> bit) & 1) == 0) ++bit;
            out.put(bit < width ? std::to_string(bit) : "---");
            return start + 2 * cut;
        }
        case 'G':
        case 'L': {
            if (cut < wanted) {
                // The field runs beyond the entry: bits 8-11 name the range.
                const unsigned range = static_cast<unsigned>(v >> 8) & 0xF;
                if (letter == 'G')
                    out.put(range == 1 ? "0-15" : range == 2 ? "16-31" : "0-31");
                else
                    out.put(range == 1   ? "0-7+,0-7-"
                            : range == 2 ? "16-23+,16-23-"
                                         : "0-7+,16-23+,0-7-,16-23-");
                break;
            }
            const uint64_t byteNumber = v >> 16;
            const unsigned add = byteNumber > 0x1FF ? 16 : 0;
            out.put(std::to_string(byteNumber) + ".");
            std::string list;
            if (letter == 'G') {
                list = bitList(v & 0xFFFF, 16, add);
            } else {
                list = bitList(v & 0xFF, 8, add, "+");
                const std::string minus = bitList((v >> 8) & 0xFF, 8, add, "-");
                if (!list.empty() && !minus.empty()) list += ',';
                list += minus;
            }
            out.put(list.empty() ? "---" : list);
            break;
        }
        case 'M': out.put(std::to_string(v >> 5) + "." + std::to_string(v & 31)); break;
        case 'Z': {
            char name[6];
            formatBlockName(static_cast<uint16_t>(v), name);
            out.put(name);
            if (name[0] == '?') out.put(" <%Z(" + hexDigits(v & 0xFFFF, 4) + ")> ");
            break;
        }
        case 'b':
            for (size_t i = 0; i < cut; ++i) {
                const uint8_t byte = static_cast<uint8_t>(invert ? ~p.bytes[start + i] : p.bytes[start + i]);
                if (i > 0) out.put('.');
                for (int bit = 7; bit >= 0; --bit) {
                    if (bit == 3) out.put('.');
                    out.put(((byte >> bit) & 1) ? '1' : '0');
                }
            }
            break;
        default: break;
    }
    return start + wanted;
}

// A decimal number at `at` (digits only, held below 10000); false when
// there is no digit.
bool parseNumber(std::string_view text, size_t& at, size_t& value) {
    value = 0;
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = std::min<size_t>(value * 10 + static_cast<size_t>(text[at] - '0'), 9999);
        ++at;
    }
    return at > from;
}

// Replaces the directives of the fetched text by the formatted parameter
// bytes.  The text is expanded from a copy into the text area, so that an
// expansion longer than its directive never overruns the text still to be
// read; what does not fit the area is left out.  The text ends with a blank.
void expandTemplate(BusErrorStack& s) {
    char* area = s.textBuffer + kIndexBlockBytes;
    const std::string source(area, std::min<size_t>(s.textLength, kTextBytes));
    TextOut out(area, kTextBytes - 1);

    Parameters p;
    const size_t first = static_cast<size_t>(s.position) + 6;
    p.bytes = s.data + std::min<size_t>(first, s.dataLength);
    p.count = first >= s.dataLength ? 0 : std::min<size_t>(s.paramCount, s.dataLength - first);

    size_t next = 0;  // where a field without an offset begins
    size_t i = 0;
    while (i < source.size()) {
        if (source[i] != '%') {
            out.put(source[i++]);
            continue;
        }
        size_t at = i + 1;
        size_t offset = 0;
        size_t count = 0;
        const bool hasOffset = parseNumber(source, at, offset);
        bool hasCount = false;
        if (at < source.size() && source[at] == '.') {
            ++at;
            hasCount = parseNumber(source, at, count);
        }
        const bool invert = at < source.size() && source[at] == '~';
        if (invert) ++at;
        if (at < source.size() && source[at] == 'r') ++at;
        const char letter = at < source.size() ? source[at] : '\0';
        if (letter == '%') {
            out.put('%');
            i = at + 1;
            continue;
        }
        const size_t bytes = defaultBytes(letter);
        if (bytes == 0) {
            // Not a directive: the '%' and what follows stay as they are.
            out.put('%');
            ++i;
            continue;
        }
        const size_t start = hasOffset ? offset : next;
        const size_t wanted = std::min<size_t>(hasCount && count > 0 ? count : bytes, letter == 'b' ? 16 : 8);
        const size_t cut = start >= p.count ? 0 : std::min(wanted, p.count - start);
        if (cut == 0) {
            out.put(kBeyond);
            next = start + wanted;
        } else {
            next = convert(letter, invert, p, start, wanted, cut, out);
        }
        i = at + 1;
    }
    out.put(' ');
    s.textLength = static_cast<uint16_t>(out.length());
}

// --- lines ---

uint16_t lineWidthOf(const BusErrorStack& s) {
    return s.lineWidth > kFirstCutColumn && s.lineWidth <= 0xFF ? s.lineWidth : kErrorStackLineWidth;
}

// Appends one line: its line-table entry always, its text and key only for
// the lines of interest.  A full line table takes no more lines; once the
// output is full, the lines of interest keep their entries without text, so
// that the lines keep their numbers.
void appendLine(BusErrorStack& s, std::string_view text) {
    if (s.lineTable == nullptr || static_cast<size_t>(s.lineWords) + 2 > lineTableWords(s)) return;
    const uint16_t line = static_cast<uint16_t>(s.lineWords / 2);
    const bool shown = line >= s.firstLine && line <= s.lastLine;
    size_t length = std::min<size_t>(text.size(), 0xFF);
    if (shown) {
        const size_t room = outputBytes(s);
        if (static_cast<size_t>(s.outputPosition) + length > room) {
            length = 0;
            s.outputPosition = static_cast<uint16_t>(std::min<size_t>(room, 0xFFFF));
        }
        if (length > 0) std::memcpy(s.output + s.outputPosition, text.data(), length);
    }
    s.lineTable[s.lineWords] = static_cast<uint16_t>(kErrorLineMark + length);
    s.lineTable[s.lineWords + 1] = s.outputPosition;
    s.lineWords = static_cast<uint16_t>(s.lineWords + 2);
    if (!shown) return;
    s.outputPosition = static_cast<uint16_t>(s.outputPosition + length);
    // The caller gives room for a key per line of interest that the line
    // table can hold, and no line beyond it gets here.
    if (s.lineKeys != nullptr) s.lineKeys[line - s.firstLine] = s.textKey;
}

bool onlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The entry's text after its head, broken into lines of the line width:
// after the last comma or blank that fits (not before column 21), else at
// the width, and at a kept line break.
void appendTextLines(BusErrorStack& s, const std::string& head, std::string_view text) {
    static const std::string kContinuation =
        std::string("     ") + kBar + "    " + kBar + "   " + kBar + " ";
    const size_t width = lineWidthOf(s);
    const bool keepBreaks = (s.options & kKeepBreaks) != 0;
    bool first = true;
    while (first || !text.empty()) {
        std::string line = first ? head : kContinuation;
        const size_t room = width > line.size() ? width - line.size() : 0;
        size_t take = std::min(text.size(), room);
        size_t skip = take;
        if (keepBreaks) {
            const size_t lineEnd = text.substr(0, take).find_first_of("\r\n");
            if (lineEnd != std::string_view::npos) take = skip = lineEnd;
        }
        if (take == room && text.size() > room) {
            for (size_t k = take; k-- > 0;)
                if ((text[k] == ',' || text[k] == ' ') && line.size() + k >= kFirstCutColumn) {
                    take = skip = k + 1;
                    break;
                }
        }
        std::string_view piece = text.substr(0, take);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (first || !onlyBlanks(piece)) {
            line += piece;
            appendLine(s, line);
        }
        text.remove_prefix(skip);
        if (keepBreaks && !text.empty() && (text[0] == '\r' || text[0] == '\n')) {
            const bool pair = text.size() > 1 && text[0] == '\r' && text[1] == '\n';
            text.remove_prefix(pair ? 2 : 1);
        }
        while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
        first = false;
    }
}

// The file pair of the current entry: the second (standard) pair for an
// "S" entry of a logic device or the controller, else the first.
int filePairOf(const BusErrorStack& s) {
    const bool twoPairs = (s.addressWord & (kLogicDeviceFiles | kControllerFiles)) != 0;
    return twoPairs && (s.codeWord & kFailSafeEntry) == 0 ? 1 : 0;
}

// Scans for the next valid entry and reads its text, trying the key with
// bit 7 inverted when the first attempt finds none.
uint16_t fetchEntryText(BusErrorStack& s) {
    const bool skipped = scanEntry(s) != 0;
    if (s.entryLength == 0) return kSkippedThenText;
    const uint16_t key = static_cast<uint16_t>((s.codeWord & 0xFF) << 8 | (s.stationWord & 0xFF));
    s.options = static_cast<uint16_t>(s.options & ~kSecondAttempt);
    s.textKey = key;
    bool found = readEntryText(s, filePairOf(s), key);
    if (!found) {
        s.options |= kSecondAttempt;
        s.textKey = static_cast<uint16_t>(key ^ 0x80);
        found = readEntryText(s, filePairOf(s), s.textKey);
        if (!found) s.textKey = key;
    }
    if (!found) s.textLength = 0;
    if (skipped) return found ? kSkippedThenText : kSkippedNoText;
    return found ? kEntryWithText : kEntryNoText;
}

// The context of the bus session's error stack, with the block its areas
// lie in.
struct SessionStack {
    BusErrorStack context;
    alignas(8) uint8_t block[kSessionBlockBytes];
};
SessionStack& sessionStack() {
    static SessionStack stack;
    return stack;
}

void prepareSessionStack(BusSession& session) {
    SessionStack& stack = sessionStack();
    BusErrorStack& s = stack.context;
    s.lineWidth = kErrorStackLineWidth;
    s.options = 0;
    s.lineKeys = nullptr;
    s.data = session.replyBuffer;
    s.dataLength = session.replyBuffer == nullptr ? 0 : session.replyLength;
    if (session.replyCapacity != 0) s.dataLength = std::min(s.dataLength, session.replyCapacity);
    s.textBuffer = reinterpret_cast<char*>(stack.block);
    s.lineTable = reinterpret_cast<uint16_t*>(stack.block + kLineTableAt);
    s.output = reinterpret_cast<char*>(stack.block + kOutputAt);
    s.end = stack.block + kSessionBlockBytes;
    s.position = 0;
    s.outputPosition = 0;
    s.lineWords = 2;
    s.firstLine = 0;
    s.lastLine = kWholeRange;
}

bool holdsNoStack(uint16_t replyCode) {
    return replyCode == 0xC1 || replyCode == 0xC2 || replyCode == 0xCA || replyCode == 0xCC;
}

}  // namespace

uint16_t ukl_open_mess(BusErrorStack& s) {
    plat::noteCall("ukl_open_mess");
    int first = kDioPair;
    int second = -1;
    if ((s.addressWord & (kLogicDeviceFiles | kControllerFiles)) != 0) {
        first = kFsPair;
        second = kStPair;
    } else if (s.data != nullptr && s.dataLength >= 6 && wordAt(s.data) > 1 &&
               (wordAt(s.data + 4) & 0xFFC0) == kGenericMark) {
        first = kMfpPair;
    }
    bool open = openFile(s.files[0], kFileNames[first][0]) && openFile(s.files[1], kFileNames[first][1]);
    if (open && second >= 0)
        open = openFile(s.files[2], kFileNames[second][0]) && openFile(s.files[3], kFileNames[second][1]);
    if (!open) {
        closeFiles(s);
        g_busRepaint = 0;
        return 0;
    }
    s.outputPosition = 0;
    s.lineWords = 2;
    s.firstLine = 0;
    s.lastLine = kWholeRange;
    g_busRepaint = 1;
    return 1;
}

uint16_t formatBusErrorEntry(BusErrorStack& s) {
    if (s.data == nullptr || s.position >= s.dataLength) {
        s.position = s.dataLength;
        return 1;
    }
    const uint16_t fetched = fetchEntryText(s);
    if (s.skipped > 0) {
        char line[64];
        std::snprintf(line, sizeof line, "--------  %04u  Bytes not recognizable ",
                      static_cast<unsigned>(std::min<uint16_t>(s.skipped, 9999)));
        const uint16_t key = s.textKey;
        s.textKey = 0;
        appendLine(s, line);
        s.textKey = key;
    }
    if (s.entryLength == 0) {
        s.position = s.dataLength;
        return 1;
    }
    const bool withText = fetched == kEntryWithText || fetched == kSkippedThenText;
    if (withText) expandTemplate(s);

    const unsigned sub = (s.codeWord >> 9) & 7 ? (s.codeWord >> 9) & 7 : (s.codeWord >> 12) & 7;
    char head[32];
    std::snprintf(head, sizeof head, "%c-%02X %c %02X %c %X %c ", (s.codeWord & kFailSafeEntry) ? 'F' : 'S',
                  s.codeWord & 0xFF, kBar, s.stationWord & 0x7F, kBar, sub, kBar);
    if (withText)
        appendTextLines(s, head, std::string_view(s.textBuffer + kIndexBlockBytes, s.textLength));
    else
        appendLine(s, std::string(head) + "      --------------      ");
    s.position = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{s.position} + s.entryLength, s.dataLength));
    return 1;
}

uint16_t ukl_fstack(uint16_t mode, void* sessionOrContext, BusView* view) {
    plat::noteCall("ukl_fstack " + std::to_string(mode));
    switch (mode) {
        case 0:
            if (sessionOrContext != nullptr) prepareSessionStack(*static_cast<BusSession*>(sessionOrContext));
            return 0;
        case 1: closeFiles(sessionStack().context); return 0;
        case 2:
            if (sessionOrContext != nullptr) closeFiles(*static_cast<BusErrorStack*>(sessionOrContext));
            return 0;
        default: break;
    }
    if (sessionOrContext == nullptr) return 0;
    BusSession& session = *static_cast<BusSession*>(sessionOrContext);
    BusErrorStack& s = sessionStack().context;
    if (s.textBuffer == nullptr) prepareSessionStack(session);

    // 1. The device the list view selects; a logic device (class 8 or
    // more) has its texts in the fail-safe and standard files.
    BusView* list = session.views[kListView];
    uint16_t address = 0;
    if (list != nullptr && list->handler != nullptr) {
        list->drawFrom = 0;
        list->handler(*list, kViewUpdate);
        address = static_cast<uint16_t>(list->drawFrom);
    }
    if (session.model != nullptr && (deviceClassAt(address, *session.model) & 0x0F) >= 8)
        address |= kLogicDeviceFiles;
    s.addressWord = address;

    // 2. The files, opened anew.
    closeFiles(s);
    if (!ukl_open_mess(s)) {
        showMessage(kMsgLine, msg::kInternalError, "KLFSTACK : ukl_fstack : ukl_open_mess()");
        return 0;
    }
    // 3, 4. The header and the entries.
    uint16_t header = s.dataLength >= 2 ? wordAt(s.data) : 0;
    if (header < kMinHeaderWords || header > kMaxHeaderWords) header = 0;
    s.position = static_cast<uint16_t>(2 * header);
    if (!holdsNoStack(g_busLastReplyCode)) {
        if (header == 0) {
            showMessage(kMsgLine, msg::kInternalError, "klfstack : ERR 1");
        } else {
            while (s.position < s.dataLength) {
                const uint16_t before = s.position;
                formatBusErrorEntry(s);
                if (s.position <= before) break;
            }
        }
    }
    // 5.
    s.lastLine = kDecodedRange;
    if (view != nullptr) view->contentWidth = static_cast<int16_t>(lineWidthOf(s) + 2);
    return 0;
}

const BusErrorStack& busSessionErrorStack() { return sessionStack().context; }
