// The two blocks of a single comparison side by side: the listing of a
// program block image line by line (statements, the parameter tables of
// block calls, segment statements and the header's block parameters), the
// rows of a data block image, and the details view that shows both sides
// positioned at a difference.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/codec.h"
#include "lang/operand.h"
#include "link/compare.h"
#include "link/link.h"
#include "link/messages.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/listview.h"
#include "ui/menubar.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

// Both comparison files pick these texts by fixed index, so entries must keep their places. Rows 7
// and 14 are templates: character 5, and in row 14 also character 7, is overwritten with a letter,
// so changing their wording moves those positions.
const char* const compareTextTable[45] = {
    "Compare the projects",
    "Project",
    "Length",
    "Block Symbol",
    "Max. Seg. tag",
    "Par. checksum: ",
    "  Seg. tag: ",
    "Par.( ):        ",
    "CRC",
    "Number of Seg.",
    "Blocks compared, of these",
    "are different",
    "Fpar CRC",
    "Number of Fpar",
    "Fpar( , ) = ",
    "***  DB End  ***",
    "***  Block End  ***",
    // Row 17 is empty; rows 18-44 belong to other parts of the program.
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "",
};

namespace {

// A segment statement: code word & 0xFE00, its number the low 9 bits.
constexpr uint16_t kSegmentMask = 0xFE00;
// The mask leaves the number out of the test: 0xFB03 & 0xFE00 gives 0xFA00, and its low nine bits
// 0x103 make it segment 259.
constexpr uint16_t kSegmentCode = 0xFA00;
// A block call with a parameter table: its count statement follows with the
// number N of parameter statements behind it.
constexpr uint16_t kCallMask = 0xFE0D;
// Bits 1 and 4 to 8 of the code word are ignored: 0xEC02 and 0xEDF2 both match, 0xEC01 does not.
constexpr uint16_t kCallCode = 0xEC00;
// The operand group of a parameter statement.
constexpr int16_t kParameterGroup = 0x15;
// The longest block the image buffer holds, in statements.
constexpr uint32_t kImageStatements = kCompareImageWords / 2;

// Packs the kind into the high byte and the counter into the low byte. The counter wraps at 256,
// so the 300th parameter of a call table carries 44; block parameters stay within the byte because
// their number comes from one.
ListingLine makeLine(uint32_t statement, uint8_t kind, uint32_t counter = 0) {
    ListingLine line;
    line.statement = static_cast<uint16_t>(statement);
    line.kind = static_cast<uint16_t>(kind << 8 | (counter & 0xFF));
    return line;
}

// Counted in units of two words, as statements are. A header whose word 2 is 0x0300 has three
// block parameters of two units each, so the code starts six units behind the header.
uint32_t codeStart(const uint16_t* image) { return g_headerUnits + 2u * (image[2] >> 8); }
// The end is exclusive and clipped to the buffer, so a length word larger than the image cannot
// lead the listing past it.
uint32_t blockEnd(const uint16_t* image) { return std::min<uint32_t>(image[9], kImageStatements); }

// Overwrites in place and never lengthens the line: a part that runs over the right edge is cut,
// and one that starts behind it is dropped. In a ten-character line, "abcd" at column 8 leaves
// only "ab".
void put(std::string& text, size_t column, const std::string& part) {
    if (column >= text.size()) return;
    text.replace(column, std::min(part.size(), text.size() - column), part, 0, text.size() - column);
}

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// The four characters of a name unit (high byte first in each word).
std::string unitName(const uint16_t* image, uint32_t unit) {
    std::string name;
    // Zero bytes turn into blanks, so the result is four characters long whatever the name:
    // 0x4142, 0x4300 gives "ABC ".
    for (uint16_t w : {image[2 * unit], image[2 * unit + 1]}) {
        for (int c : {w >> 8, w & 0xFF}) name += c == 0 ? ' ' : static_cast<char>(c);
    }
    return name;
}

// The letter of a parameter type: X 1, B 2, W 4, Z 8, D 16.
char typeLetter(uint16_t type) {
    // Only the low five bits count, since the high byte of the same word tells E from A: 0x0102 is
    // still B. Combined bits such as 3 have no letter.
    switch (type & 0x1F) {
    case 1: return 'X';
    case 2: return 'B';
    case 4: return 'W';
    case 8: return 'Z';
    case 16: return 'D';
    default: return ' ';
    }
}

// The letter a parameter statement declares: only declaration code words
// (bits 0xFC00 equal to 0xC000) have one.
char declarationLetter(uint16_t code) {
    if ((code & 0xFC00) != 0xC000) return ' ';
    const uint16_t bits = code & 0xFC;
    // These patterns must be tested before the two-bit switch below, which looks only at 0x0C and
    // would call 0x70, 0x80 and 0xF0 all X.
    if (bits == 0x70 || bits == 0x80) return 'Z';
    if (bits == 0xF0) return 'D';
    switch (code & 0x0C) {
    case 0x00: return 'X';
    case 0x04: return 'B';
    default: return 'W';
    }
}

// The statement's area and operand text as the editors show it; block
// parameters are named from the image's header.
std::string operandText(const Statement& s, const uint16_t* image, bool declaration,
                        char (&mnemonic)[kMnemonicTextSize]) {
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    // Fills the caller's mnemonic as well as the area, so the mnemonic is there even when the
    // operand text comes back empty.
    decodeInstruction(s, mnemonic, area, indirect, declaration ? 1 : 0);
    const int16_t group = declaration ? kParameterGroup : classifyMnemonic(mnemonic);
    int16_t kind = operandKindFromText(area, group);
    // An indirect operand overrides whatever kind the area text suggested.
    if (indirect != 0) kind = 37;
    // Groups 13 and 19 go on without an area text and get two blanks in its place; for the others
    // an empty area means there is no operand to show.
    if (area[0] == '\0' && group != 13 && group != 19) return {};
    // The header's parameter entries as a block context sees them.
    std::vector<Statement> units(static_cast<size_t>(kImageUnits));
    // Units behind the end of the image buffer keep their initial zeros, so the copy never reads
    // past the image.
    for (size_t u = 0; u < units.size() && u < kImageStatements; ++u)
        units[u] = Statement{image[2 * u], image[2 * u + 1]};
    BlockContext context;
    // The context only points into the local copy, so the vector has to live until
    // formatOperandText has returned.
    context.image = units.data();
    std::string text = (group == 13 || group == 19) ? std::string("  ") : std::string(area);
    // Forces the area to exactly two characters, so the operand behind it starts in the same
    // column on each line.
    text.resize(2, ' ');
    return text + formatOperandText(s, kind, group, &context);
}

}  // namespace

// Walks the block once and records what each line shows, not its text; formatListingLine makes the
// text later from the same image, which must therefore stay unchanged. Earlier contents of the map
// are dropped, and the number of segment statements is returned.
uint16_t buildListingMap(uint16_t options, ListingMap& map, const uint16_t* image) {
    map.lines.clear();
    map.segments = 0;
    const uint32_t start = codeStart(image);
    const uint32_t end = blockEnd(image);
    if (options == kListFromHeader) {
        const uint32_t entries = image[2] >> 8;
        if (entries > 0) {
            // Counter 0 marks the checksum line that leads the block parameters; the parameters
            // themselves count from 1. A block without parameters gets neither.
            map.lines.push_back(makeLine(g_headerUnits, kLineBlockParameter, 0));
            // Both units of an entry must fit in the buffer, because the name is read from the
            // unit behind the type.
            for (uint32_t p = 1; p <= entries && g_headerUnits + 2 * p <= kImageStatements; ++p)
                map.lines.push_back(makeLine(g_headerUnits + 2 * (p - 1), kLineBlockParameter, p));
        }
    }
    map.firstStatement = static_cast<uint16_t>(start);
    map.lastStatement = static_cast<uint16_t>(start);
    uint32_t s = start;
    while (s < end) {
        const uint16_t code = image[2 * s];
        if ((code & kSegmentMask) == kSegmentCode) {
            map.lines.push_back(makeLine(s, kLineSegment, ++map.segments));
            ++s;
            continue;
        }
        // A call in the block's last statement has no count statement behind it and falls through
        // to an ordinary line.
        if ((code & kCallMask) == kCallCode && s + 1 < end) {
            // The call, its count statement and the N parameter statements
            // behind it (as many as the block holds).
            const uint32_t count = image[2 * (s + 1) + 1];
            // With a call at statement 20 and N = 2, the lines are 20 (call), 21 (count), 22 and
            // 23 (parameters), and the walk goes on at 24.
            map.lines.push_back(makeLine(s, kLineCall));
            map.lines.push_back(makeLine(s + 1, kLineTableCount));
            uint32_t p = 0;
            // A count larger than the rest of the block stops at the block's end; p then holds the
            // parameters really listed, and the step below relies on it.
            for (; p < count && s + 2 + p < end; ++p) map.lines.push_back(makeLine(s + 2 + p, kLineTableWord, p + 1));
            s += 2 + p;
            continue;
        }
        map.lines.push_back(makeLine(s, kLineStatement));
        ++s;
    }
    // Unlike the end used above, this one is inclusive; a block without code reports its start for
    // both first and last statement.
    map.lastStatement = static_cast<uint16_t>(end > start ? end - 1 : start);
    return map.segments;
}

// The result is exactly width characters long, because the text starts as blanks and put cannot
// lengthen it. Callers rely on this to overwrite what stood on the row before. A line past the end
// gives blanks only.
std::string formatListingLine(const ListingLine& line, const uint16_t* image, int width) {
    std::string text(static_cast<size_t>(std::max(width, 0)), ' ');
    const uint32_t s = line.statement;
    if (line.lineKind() == kLinePastEnd || s >= kImageStatements) return text;
    const Statement statement{image[2 * s], image[2 * s + 1]};
    char mnemonic[kMnemonicTextSize] = {};
    switch (line.lineKind()) {
    case kLineTableCount:
        // In a count statement the code word holds the checksum shown here, while the operand word
        // holds N.
        put(text, 4, compareTextTable[5] + hex4(statement.code));
        break;
    case kLineTableWord: {
        std::string label = compareTextTable[7];
        // Fills the blank between the brackets in the copied label. The operand goes to column 13,
        // right behind "Par.(W): " when the label starts at column 4.
        label[5] = declarationLetter(statement.code);
        put(text, 4, label);
        put(text, 13, operandText(statement, image, true, mnemonic));
        break;
    }
    case kLineSegment: {
        put(text, 1, ":");
        // Code 0xFA05 with operand 120 reads "Segment 5  Seg. tag: 120".
        put(text, 2, "Segment " + std::to_string(statement.code & 0x1FF) + compareTextTable[6] +
                         std::to_string(statement.operand));
        break;
    }
    case kLineBlockParameter: {
        const uint16_t counter = line.kind & 0xFF;
        if (counter == 0) {
            put(text, 4, compareTextTable[5] + hex4(image[4]));
            break;
        }
        char index[8];
        std::snprintf(index, sizeof index, "%3u", static_cast<unsigned>(counter));
        std::string label = compareTextTable[14];
        // The high byte of the type word chooses E or A and the low byte the type letter:
        // parameter 1 with 0x0104 and the name ABCD reads "  1 Fpar(E,W) = ABCD".
        label[5] = (statement.code >> 8) == 1 ? 'E' : 'A';
        label[7] = typeLetter(statement.code);
        put(text, 0, index);
        put(text, 4, label + unitName(image, s + 1));
        break;
    }
    default: {
        // Has to run before the mnemonic is written below, because this call is what fills it.
        const std::string operand = operandText(statement, image, false, mnemonic);
        put(text, 5, ":");
        put(text, 6, mnemonic);
        put(text, 11, operand);
        break;
    }
    }
    return text;
}

bool formatDataBlockRow(std::string& text, uint16_t entry, const uint16_t* image) {
    text.clear();
    // Entry numbers are the data word plus 8: entry 20 is word 12. Entries below 8 name no word
    // and fall back to word 0.
    const uint16_t word = entry >= 8 ? static_cast<uint16_t>(entry - 8) : 0;
    if (word >= usedTypeBytes(image)) return false;
    // The type table (one byte per data word) lies behind the header, the
    // data words behind the type table.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image);
    // This offset counts bytes, four to a header unit, while valueWord below counts 16-bit words.
    const uint32_t typeOffset = g_headerUnits * 4u + word;
    uint32_t units = image[2] >> 8;
    // The unit count of the type table has only one byte, so 0 in a block longer than the header
    // plus 20 units is taken as 256. With a count of 3 the table takes 12 bytes and the values
    // start six words behind the header.
    if (units == 0 && image[9] > g_headerUnits + 20) units = 256;
    const uint32_t valueWord = g_headerUnits * 2u + units * 2u + word;
    if (typeOffset >= kCompareImageBytes || valueWord >= kCompareImageWords) return false;
    const uint8_t type = bytes[typeOffset];
    const uint16_t value = image[valueWord];
    char number[8];
    std::snprintf(number, sizeof number, "%04u", static_cast<unsigned>(word));
    // Shown for a type byte without a case below, together with an empty content column.
    std::string typeText = "???";
    char valueText[24] = {};
    switch (type) {
    case 0:
        typeText = "   ";
        break;
    case 0xA0:
        typeText = " Y ";
        // The two bytes in decimal, high byte first: 0x0C05 gives "012,005".
        std::snprintf(valueText, sizeof valueText, "%03u,%03u", value >> 8, value & 0xFFu);
        break;
    case 0xB0:
        typeText = " C ";
        valueText[0] = static_cast<char>(value >> 8);
        valueText[1] = static_cast<char>(value & 0xFF);
        // A zero byte would end the C string and cut off the character behind it.
        for (int i = 0; i < 2; ++i)
            if (valueText[i] == '\0') valueText[i] = ' ';
        break;
    case 0xC0:
        typeText = " H ";
        std::snprintf(valueText, sizeof valueText, "%04X", static_cast<unsigned>(value));
        break;
    case 0xD0: {
        typeText = " M ";
        int at = 0;
        for (int bit = 15; bit >= 0; --bit) {
            valueText[at++] = ((value >> bit) & 1) != 0 ? '1' : '0';
            if (bit == 8) valueText[at++] = ' ';
        }
        break;
    }
    case 0xE0: {
        typeText = " F ";
        const int v = static_cast<int16_t>(value);
        // Both forms are six characters wide: 5 gives "000005", -5 gives "-00005". The value is
        // held as int, so negating -32768 does not overflow.
        if (v < 0) std::snprintf(valueText, sizeof valueText, "-%05d", -v);
        else std::snprintf(valueText, sizeof valueText, "%06d", v);
        break;
    }
    default:
        break;
    }
    text = std::string(number) + " \xB3" + typeText + "\xB3 " + valueText;
    return true;
}

// Finds the lines of one difference entry as the half-open range first to last. When the entry
// matches nothing, both are set to the number of lines, which gives an empty range.
void differenceRange(const ListingMap& map, const uint16_t* image, uint16_t entry, size_t& first,
                     size_t& last) {
    const size_t lines = map.lines.size();
    first = last = lines;
    size_t codeFirst = 0;
    while (codeFirst < lines && map.lines[codeFirst].lineKind() == kLineBlockParameter) ++codeFirst;
    if (entry == 6) {
        // The header's block parameter entries (none when the map starts at
        // the code).
        first = 0;
        last = codeFirst;
        return;
    }
    // The stretches as the comparison keys them: one that ends at segment
    // statement n has the key n + 7, the one behind the last segment
    // statement its number + 8, a block without any the key 7.  A range
    // shows the segment statement before its stretch too.
    size_t stretchStart = codeFirst;
    uint16_t key = 7;
    size_t firstSegment = lines;
    for (size_t i = codeFirst; i < lines; ++i) {
        const ListingLine& l = map.lines[i];
        if (l.lineKind() != kLineSegment) continue;
        if (firstSegment == lines) firstSegment = i;
        const uint16_t number = image[2 * l.statement] & 0x1FF;
        if (number + 7 == entry) {
            first = stretchStart;
            last = i + 1;
            return;
        }
        stretchStart = i;
        key = static_cast<uint16_t>(number + 8);
    }
    if (key == entry) {
        first = stretchStart;
        last = lines;
    } else if (entry == 7) {
        // Entry 7 in a block that does have segment statements means the code up to and including
        // the first of them.
        first = codeFirst;
        last = firstSegment < lines ? firstSegment + 1 : lines;
    }
}

bool lineWords(const ListingLine& line, const uint16_t* image, uint16_t (&words)[4]) {
    // Cleared first because callers ignore the result and compare the four words: a line outside
    // the buffer then counts as zeros, and a plain statement leaves the last two words equal.
    words[0] = words[1] = words[2] = words[3] = 0;
    if (line.lineKind() == kLinePastEnd || line.statement >= kImageStatements) return false;
    const uint32_t s = line.statement;
    if (line.lineKind() == kLineBlockParameter && (line.kind & 0xFF) == 0) {
        // The header's parameter checksum.
        words[0] = image[4];
        return true;
    }
    words[0] = image[2 * s];
    words[1] = image[2 * s + 1];
    // A block parameter entry is two units: the type and the name.
    if (line.lineKind() == kLineBlockParameter && s + 1 < kImageStatements) {
        words[2] = image[2 * s + 2];
        words[3] = image[2 * s + 3];
    }
    return true;
}

// ---------------------------------------------------------------------------
// The details view
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kCompareSoftKeys = 15;
constexpr uint16_t kBarF1 = 0x200;
constexpr uint16_t kBarF4 = 0x040;
constexpr uint16_t kBarF5 = 0x020;
// Left and Right, plain and with Ctrl.
constexpr uint16_t kKeyCtrlLeft = kKeyLeft + 256;
constexpr uint16_t kKeyCtrlRight = kKeyRight + 256;
constexpr int kDetailsWidth = 35;
// Side A takes columns 0 to 34, which leaves a gap of five columns between the windows.
constexpr int16_t kSideBColumn = 40;

// Sets the global help number for the life of the object and puts the old one back on whichever
// way the function is left.
struct HelpScope {
    uint16_t saved;
    explicit HelpScope(uint16_t number) : saved(g_currentHelpNumber) { g_currentHelpNumber = number; }
    ~HelpScope() { g_currentHelpNumber = saved; }
};

// One side of the view: its window, its lines and its list.
struct DetailsSide {
    // Borrowed from the comparison record, which must outlive the view.
    const uint16_t* image = nullptr;
    ListingMap map;
    std::vector<std::string> rows;  // data block rows
    bool data = false;
    int16_t window = -1;
    ListView list;

    int lineCount() const { return data ? static_cast<int>(rows.size()) : static_cast<int>(map.lines.size()); }
    std::string text(int item, int width) const {
        if (data) {
            std::string t = rows[static_cast<size_t>(item)];
            // Cut or padded to the full width, so a short row leaves nothing of the longer row
            // drawn there before.
            t.resize(static_cast<size_t>(width), ' ');
            return t;
        }
        return formatListingLine(map.lines[static_cast<size_t>(item)], image, width);
    }
};

// The first line of each side for the difference entry: data blocks at the
// word, program blocks at the first statement of the entry's range where
// the two sides differ (the range's end when none does).
void startLines(DetailsSide& a, DetailsSide& b, uint16_t entry) {
    if (a.data) {
        const int word = entry >= 8 ? entry - 8 : 0;
        a.list.cursor = static_cast<int16_t>(std::clamp(word, 0, std::max(a.lineCount() - 1, 0)));
        b.list.cursor = static_cast<int16_t>(std::clamp(word, 0, std::max(b.lineCount() - 1, 0)));
        return;
    }
    size_t firstA = 0, lastA = 0, firstB = 0, lastB = 0;
    differenceRange(a.map, a.image, entry, firstA, lastA);
    differenceRange(b.map, b.image, entry, firstB, lastB);
    // An entry that has no range on this side starts at the first line with an empty range, so the
    // loop below does not step.
    if (firstA >= a.map.lines.size()) firstA = lastA = 0;
    if (firstB >= b.map.lines.size()) firstB = lastB = 0;
    size_t i = 0;
    // Steps through both ranges in parallel and stops at the first pair of lines whose words
    // differ, or where the shorter range ends.
    while (firstA + i < lastA && firstB + i < lastB) {
        uint16_t wa[4], wb[4];
        lineWords(a.map.lines[firstA + i], a.image, wa);
        lineWords(b.map.lines[firstB + i], b.image, wb);
        if (!std::equal(std::begin(wa), std::end(wa), std::begin(wb))) break;
        ++i;
    }
    auto at = [](size_t first, size_t last, size_t step, int count) {
        const size_t line = std::min(first + step, last);
        return static_cast<int16_t>(std::clamp<int>(static_cast<int>(line), 0, std::max(count - 1, 0)));
    };
    a.list.cursor = at(firstA, lastA, i, a.lineCount());
    b.list.cursor = at(firstB, lastB, i, b.lineCount());
}

}  // namespace

// Returns 0 when the user leaves or the view cannot open, 1 when record.navigation tells the
// caller where to go next, or the command of a menu hotkey.
uint16_t showComparisonDetails(ComparisonRecord& record) {
    // Must come before navigation is cleared below, because the printing pass is recognized by the
    // value in that field.
    if (record.mode == 5) return printComparisonDetails(record);
    const bool fromList = (record.navigation & 0x20) != 0;
    record.navigation = 0;
    const SessionRecord* session = record.context != nullptr ? record.context->session : nullptr;
    if (session == nullptr) return 0;
    ScreenInfo info{};
    win_getScreenInfo(&info);
    const int height = std::max(4, static_cast<int>(info.rows) - 3);

    DetailsSide sides[2];
    sides[0].image = record.imageA;
    sides[1].image = record.imageB;
    const bool data = (record.classA & 1) != 0;
    for (DetailsSide& side : sides) {
        side.data = data;
        if (data) {
            std::string row;
            // Entry 8 is word 0. The formatter ends the loop by returning false behind the last
            // used word.
            for (uint16_t e = 8; formatDataBlockRow(row, e, side.image); ++e) side.rows.push_back(row);
        } else {
            // The listing leaves out the header's block parameters, so difference entry 6 has no
            // lines here and the view starts at the first statement.
            buildListingMap(kListFromCode, side.map, side.image);
        }
    }

    // Titles: "../PROJECT/OB001" and side B's by kind.
    char titleA[160] = {};
    char titleB[160] = {};
    sideTitles(record, *session, titleA, titleB);
    char name[8] = {};
    compareBlockName(record.blockId, name);
    std::string first = std::string(titleA) + "/" + name;
    std::string second = titleB;
    if (record.kind == kKindProjectsOne || record.kind == kKindProjectsAll || record.kind == kKindLinkedPrograms)
        second += "/..";

    for (int s = 0; s < 2; ++s) {
        const int16_t column = s == 0 ? 0 : kSideBColumn;
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, g_colorEditorPassive, 1, g_colorEditorPassive, column, 2, kDetailsWidth,
                      static_cast<int16_t>(height)) != 1) {
            showMessage(kMsgLine, msg::kLinkNoWindow);
            // The guard that closes both windows does not exist yet, so a failure on side B has to
            // close side A's window by hand.
            if (sides[0].window >= 0) win_close(sides[0].window);
            return 0;
        }
        sides[s].window = static_cast<int16_t>(handle);
        win_show(sides[s].window);
    }
    struct CloseBoth {
        DetailsSide* sides;
        ~CloseBoth() {
            for (int s = 1; s >= 0; --s) win_close(sides[s].window);
        }
    } closeBoth{sides};

    // A grid cursor on an empty cell, where the entry is 0, falls back to the first difference.
    const uint16_t entry = record.differences[std::min<int>(record.gridCursor, kDifferenceEntries - 1)] != 0
                               ? record.differences[std::min<int>(record.gridCursor, kDifferenceEntries - 1)]
                               : record.differences[0];
    startLines(sides[0], sides[1], entry);

    const int inner = kDetailsWidth - 2;
    const int16_t firstRow = data ? 3 : 1;
    int active = 0;
    for (int s = 0; s < 2; ++s) {
        DetailsSide& side = sides[s];
        const std::string& title = s == 0 ? first : second;
        win_writeText(side.window, 2, 0, kAttrWindow, title.substr(0, static_cast<size_t>(inner - 2)).c_str());
        if (data) {
            win_writeText(side.window, 1, 1, kAttrWindow, "  DW  \xB3Type\xB3 Content           ");
            win_writeText(side.window, 1, 2, kAttrWindow,
                          "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
        }
        ListView& list = side.list;
        list.window = side.window;
        list.itemCount = static_cast<int16_t>(side.lineCount());
        // The frame takes two rows and the data heading two more: a height of 22 shows 20
        // statements or 18 data words.
        list.pageSize = static_cast<int16_t>(std::max(1, height - 2 - (firstRow - 1)));
        list.firstListRow = firstRow;
        list.flags = kListRedrawOnScroll;
        // Puts the line of the difference at the top of the window; startLines must have set the
        // cursor before.
        list.top = list.cursor;
        const int index = s;
        // The callback refers to sides and active instead of copying them, so it sees a change of
        // side at once. Both outlive the lists, which run only inside this function.
        list.draw = [&sides, index, inner, firstRow, &active](ListView& v, int16_t code) -> uint16_t {
            DetailsSide& me = sides[index];
            if (code == kListClear || code == kListFrame) {
                for (int r = firstRow; r < firstRow + v.pageSize; ++r)
                    win_writeText(v.window, 1, static_cast<int16_t>(r), kAttrWindow,
                                  std::string(static_cast<size_t>(inner), ' ').c_str());
                return code == kListClear ? 1 : 0;
            }
            // The code is either the request for the cursor line or an item number; items outside
            // the visible page are reported as handled without drawing.
            const bool cursor = code == kListCursorLine;
            const int item = cursor ? v.cursor : code;
            if (item < v.top || item >= v.end || item >= me.lineCount()) return 1;
            const bool highlight = cursor && index == active;
            win_writeText(v.window, 1, static_cast<int16_t>(item - v.top + firstRow),
                          highlight ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow),
                          me.text(item, inner).c_str());
            return 1;
        };
    }

    HelpScope help(help::kCompareDetails);
    uint16_t mask = kBarF1 | kBarF5;
    if (fromList) mask |= kBarF4;
    drawFunctionKeyBar(record.window, kCompareSoftKeys, mask);

    // The passive list is drawn once with the active one's first step.
    {
        DetailsSide& other = sides[1];
        other.list.flags |= kListNoKey;
        runListView(other.list);
        other.list.flags &= static_cast<uint16_t>(~kListNoKey);
    }
    uint16_t result = 0;
    for (;;) {
        DetailsSide& side = sides[active];
        if (side.lineCount() == 0) {
            // An empty list takes its key here.
            side.list.key = rkeyin();
            // runListView is not called for an empty list, so the hotkey is looked up here to
            // leave key and command filled for the tests below.
            side.list.hotkeyCommand = mainMenuHotkey(static_cast<int16_t>(side.list.key));
        } else {
            if ((side.list.flags & kListDrawn) != 0) redrawListView(0, side.list);
            runListView(side.list);
        }
        const uint16_t key = side.list.key;
        if (side.list.hotkeyCommand != 0) {
            result = side.list.hotkeyCommand;
            record.navigation = 0;
            break;
        }
        if (key == kKeyLeft || key == kKeyRight || key == kKeyCtrlLeft || key == kKeyCtrlRight) {
            // Switched before the redraw, because the draw callback highlights the cursor line
            // only on the active side. With two sides, left and right do the same.
            active = 1 - active;
            // The cursor line of the list left behind loses its highlight.
            if ((side.list.flags & kListDrawn) != 0) redrawListView(0, side.list);
            continue;
        }
        if (key == kKeyF5) {
            // Bit 0x20 is passed back so that the next view still knows it was reached from a
            // list.
            record.navigation = static_cast<uint16_t>((fromList ? 0x20 : 0) | 2);
            result = 1;
            break;
        }
        if (key == kKeyF4 && fromList) {
            record.kind = static_cast<uint16_t>(record.kind - 1);
            record.navigation = 0x21;
            result = 1;
            break;
        }
        // Enter leaves the view only from side A; from side B it falls through to the test below
        // and returns 1 with navigation bit 1.
        if (key == kKeyEsc || (key == kKeyEnter && active == 0)) {
            record.navigation = 0;
            break;
        }
        if (key == kKeyEnter) {
            record.navigation = static_cast<uint16_t>((fromList ? 0x20 : 0) | 1);
            result = 1;
            break;
        }
    }
    return result;
}
