// The configuration printout: the controller configuration of a fail-safe
// project (controller type, linked program, basic data, hardware, XW
// segments, test pulses, alarms and, with the selective shutdown, overwrite
// values, output pairs, signal groups and one table of I/O points per
// module) printed onto pages with the project's page header and footer.
//
// The printout reads DB002, the selective-shutdown DB and the catalogues
// into a work area of its own and prepares it as the configurator does;
// the project's controller parameters and the configurator's globals are
// left as they were.  The document is a list of sections; each section is
// first counted without output and printed on a new page when it does not
// fit the rest of the page but would fit a page of its own.
#include "print/configprint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ctrlcfg/configurator.h"
#include "ctrlcfg/xwalign.h"
#include "lang/editorwindows.h"
#include "link/link.h"
#include "platform/memory.h"
#include "print/messages.h"
#include "print/print.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace configprint {

namespace {

constexpr char kUnderlineCharacter = '\xC4';

// Image words (the data words of DB002).
constexpr int kXwInputs = 100;      // 72 entries of 4 words
constexpr int kXwOutputs = 400;     // 72 entries of 2 words
constexpr int kXwEntries = 72;
constexpr int kPulseWord = 550;     // highest pulse | position << 8
constexpr int kPulseMasks = 551;    // 551 + 16 x position + pulse
constexpr int kAlarmWords = 840;
constexpr int kAlarms = 32;
constexpr uint16_t kUnused = 0xFFFF;
// Second-table words (the data of the selective-shutdown DB).
constexpr int kReactionBytes = 10;   // byte 10 + group
constexpr int kGroupBytes = 42;      // byte 42 + point
constexpr int kXwInputValues = 405;  // 405 + 8 x slot + channel
constexpr int kXwOutputValues = 597;
constexpr int kPairWords = 789;      // two words a pair, ended by 0xFFFF
constexpr int kPairWordsEnd = 1023;
constexpr unsigned kGroups = 32;

char digit(unsigned value) { return static_cast<char>('0' + value % 10); }

std::string twoDigits(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// Writes text into the line from the column, growing the line with blanks.
void place(std::string& line, size_t column, std::string_view text) {
    if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
    line.replace(column, text.size(), text);
}

unsigned slotOf(uint16_t point) { return point / 32u; }
unsigned numberOf(uint16_t point) { return point % 32u; }

// Whether the XW channel at a point of a slot's first sixteen is an input:
// the configurator's channel of the point (xwChannelOfPoint) is one of the
// slot's inputs 0-7, not of its outputs 8-15.
bool isXwInputPoint(uint16_t point) { return xwChannelOfPoint(point) % 16 < 8; }

// One XW entry of the image.
struct XwEntry {
    unsigned timePoint, slot, length, channel, alignment, tolerance;
    bool output;
    // A double word: length 2 (3 read as 2) on an even channel.
    bool isDouble() const { return (length == 2 || length == 3) && channel % 2 == 0; }
    // The channel's point as the configurator keeps it (xwPointOfChannel):
    // output channel c is point c of the slot, input channel c point 8 + c.
    uint16_t point() const {
        return xwPointOfChannel(static_cast<uint16_t>(16 * slot + (output ? 8 : 0) + channel % 8));
    }
    unsigned number() const { return 8 * slot + channel % 8; }
};

// The input (or output) entries, up to the first whose first word is 0xFFFF.
std::vector<XwEntry> xwEntries(const uint16_t* image, bool output) {
    std::vector<XwEntry> entries;
    for (int e = 0; e < kXwEntries; ++e) {
        const int at = output ? kXwOutputs + 2 * e : kXwInputs + 4 * e;
        if (image[at] == kUnused) break;
        XwEntry x{};
        x.output = output;
        x.timePoint = image[at] & 0xFF;
        x.slot = image[at] >> 8;
        x.length = image[at + 1] & 0xFF;
        x.channel = image[at + 1] >> 8;
        if (!output) {
            x.alignment = image[at + 2] & 0xFF;
            x.tolerance = image[at + 3];
        }
        entries.push_back(x);
    }
    return entries;
}

uint8_t secondByte(const uint16_t* second, int byte) {
    const uint16_t word = second[byte / 2];
    return static_cast<uint8_t>(byte % 2 ? word >> 8 : word & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Line templates
// ---------------------------------------------------------------------------

std::string expandTemplate(std::string_view pattern, std::initializer_list<FieldValue> values, size_t width) {
    std::string line(width, ' ');
    size_t column = 0;
    const FieldValue* value = values.begin();
    auto put = [&](char c) {
        if (column < width) line[column] = c;
        ++column;
    };
    auto putText = [&](std::string_view text) {
        for (char c : text) put(c);
    };
    for (char c : pattern) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 8) {
            put(c);
            continue;
        }
        if (code == kFieldEnd) break;
        const FieldValue none{0u};
        const FieldValue& v = value != values.end() ? *value++ : none;
        switch (code) {
        case 1:
            put(digit(v.number));
            break;
        case 2: {
            const bool blankBefore = column > 0 && column - 1 < width && line[column - 1] == ' ';
            const unsigned n = v.number % 100;
            put(n < 10 && blankBefore ? ' ' : digit(n / 10));
            put(digit(n));
            put(' ');
            break;
        }
        case 3:
            putText(v.text.substr(0, std::min(v.text.size(), v.text.find('\0'))));
            break;
        case 4:
        case 6:
        case 7:
            put(digit(slotOf(static_cast<uint16_t>(v.number))));
            put('.');
            putText(twoDigits(numberOf(static_cast<uint16_t>(v.number))));
            put(' ');
            break;
        case 5: {
            char text[16];
            std::snprintf(text, sizeof text, "%3u", v.number % 1000);
            putText(text);
            break;
        }
        }
    }
    return line;
}

std::string underline(std::string_view title) {
    const size_t first = title.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = title.find_last_not_of(' ');
    const size_t from = first > 0 ? first - 1 : 0;
    return std::string(from, ' ') + std::string(last + 1 - from, kUnderlineCharacter);
}

std::string formatDateStamp(uint16_t date, uint16_t time) {
    if (date == 0 && time == 0) return std::string(8, ' ');
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%02u", static_cast<unsigned>(time >> 11),
                  static_cast<unsigned>(date & 0x1F), static_cast<unsigned>((date >> 5) % 100));
    return text;
}

// ---------------------------------------------------------------------------
// The points
// ---------------------------------------------------------------------------

void clearPointTables(PointTables& tables) {
    const uint16_t* second = tables.second;
    tables = PointTables{};
    tables.second = second;
    std::fill(std::begin(tables.partners), std::end(tables.partners), kNoPoint);
}

void buildPointTables(PointTables& tables, const uint16_t* image, const uint16_t* second,
                      const uint8_t* signalGroups) {
    tables.second = second;
    clearPointTables(tables);
    // Inputs and outputs by the catalogue properties of each position.
    for (int position = 0; position < kConfigPositions; ++position) {
        const uint16_t inputs = getConfigWord(static_cast<uint16_t>(kPropertyInputs << 8 | position));
        const uint16_t outputs = getConfigWord(static_cast<uint16_t>(kPropertyOutputs << 8 | position));
        for (int bit = 0; bit < 16; ++bit) {
            uint8_t& kind = tables.kinds[16 * position + bit];
            if (inputs & (1u << bit)) kind |= kPointInput;
            if (outputs & (1u << bit)) kind |= kPointOutput;
        }
    }
    // XW channels by the entries of the image, each at its channel's point.
    for (bool output : {false, true}) {
        for (const XwEntry& x : xwEntries(image, output)) {
            if (x.slot >= static_cast<unsigned>(kConfigSlots)) continue;
            tables.kinds[x.point()] |=
                static_cast<uint8_t>(kPointXw | (x.channel % 8) << 4 | (x.isDouble() ? kPointXwDouble : 0));
        }
    }
    // Signal groups: a point's byte of the selective-shutdown DB's data; an
    // XW channel's group from the configurator's table at its point, since
    // the data keep the groups of a slot's XW channels packed.
    for (int point = 0; point < kPoints; ++point) {
        const uint8_t group =
            (tables.kinds[point] & kPointXw) ? signalGroups[point] : secondByte(second, kGroupBytes + point);
        tables.groups[point] = group >= 1 && group < kGroups ? group : 0;
    }
    // Test pulses: the inputs each pulse feeds, and its output when it feeds
    // any.
    if (image[kPulseWord] != kUnused) {
        const unsigned outputPosition = image[kPulseWord] >> 8;
        for (int position = 0; position < kConfigPositions; ++position)
            for (unsigned pulse = 0; pulse < 16; ++pulse) {
                const uint16_t mask = image[kPulseMasks + 16 * position + static_cast<int>(pulse)];
                for (int bit = 0; bit < 16; ++bit)
                    if (mask & (1u << bit)) tables.pulses[16 * position + bit] = static_cast<uint8_t>(kPulseFed + pulse);
            }
        if (outputPosition < static_cast<unsigned>(kConfigPositions))
            for (unsigned pulse = 0; pulse < 16; ++pulse)
                for (int position = 0; position < kConfigPositions; ++position)
                    if (image[kPulseMasks + 16 * position + static_cast<int>(pulse)] != 0)
                        tables.pulses[16 * outputPosition + pulse] = static_cast<uint8_t>(kPulseOutput + pulse);
    }
    // Alarms: the k-th alarm of a position stands on its point k.
    unsigned onPosition[kConfigPositions] = {};
    for (int a = 0; a < kAlarms && image[kAlarmWords + a] != kUnused; ++a) {
        const unsigned position = image[kAlarmWords + a] & 0xFF;
        const unsigned reaction = (image[kAlarmWords + a] >> 8) & 3;
        if (position >= static_cast<unsigned>(kConfigPositions)) continue;
        const unsigned k = onPosition[position]++;
        if (k < 16) tables.alarms[16 * position + k] = static_cast<uint8_t>(kAlarmMark | a | reaction << 5);
    }
    // Output pairs: two words a pair, each (position << 8) | point.
    for (int w = kPairWords; w + 1 < kPairWordsEnd; w += 2) {
        const uint16_t a = second[w];
        const uint16_t b = second[w + 1];
        if (a == kUnused || b == kUnused) break;
        const auto pointOf = [](uint16_t word) {
            const unsigned position = word >> 8;
            const unsigned bit = word & 0xFF;
            return position < static_cast<unsigned>(kConfigPositions) && bit < 16 ? static_cast<uint16_t>(16 * position + bit)
                                                                                  : kNoPoint;
        };
        const uint16_t pa = pointOf(a);
        const uint16_t pb = pointOf(b);
        if (pa == kNoPoint || pb == kNoPoint) continue;
        tables.partners[pa] = pb;
        tables.partners[pb] = pa;
    }
}

uint16_t printPointKind(const PointTables& tables, uint16_t point) {
    if (point >= kPoints) return 0;
    const uint8_t kind = tables.kinds[point];
    if (kind & kPointInput) return 2;
    if ((kind & kPointXw) && numberOf(point) < 16) return isXwInputPoint(point) ? 4 : 3;
    if (kind & kPointOutput) return 1;
    return 0;
}

unsigned xwNumber(uint16_t point) { return 8 * slotOf(point) + xwChannelOfPoint(point) % 8; }

std::string printPointName(const PointTables& tables, uint16_t point) {
    switch (printPointKind(tables, point)) {
    case 1:
    case 2:
        return std::string(printPointKind(tables, point) == 2 ? "E" : "A") + digit(slotOf(point)) + "." +
               twoDigits(numberOf(point));
    case 3:
        return "XWA " + twoDigits(xwNumber(point));
    case 4:
        return "XWE " + twoDigits(xwNumber(point));
    default:
        return {};
    }
}

unsigned groupReaction(const PointTables& tables, unsigned group) {
    if (tables.second == nullptr || group >= kGroups) return 0xFF;
    return secondByte(tables.second, kReactionBytes + static_cast<int>(group));
}

std::string overwriteText(const PointTables& tables, uint16_t point) {
    if (tables.second == nullptr) return {};
    const int word = (isXwInputPoint(point) ? kXwInputValues : kXwOutputValues) + static_cast<int>(xwNumber(point));
    if (tables.kinds[point] & kPointXwDouble) return hex4(tables.second[word + 1]) + hex4(tables.second[word]);
    return hex4(tables.second[word]);
}

std::string_view substituteText(unsigned reaction) {
    switch (reaction) {
    case 5:
    case 9:
    case 13:
        return "1";
    case 6:
    case 10:
    case 14:
        return "ALT";
    default:
        return "0";
    }
}

void ColumnLine::printColumnField(int column, std::string_view text) {
    if (column <= last_ || column >= kColumns) return;
    for (int skipped = last_ + 1; skipped < column; ++skipped) place(line_, static_cast<size_t>(kColumnAt[skipped]), "-");
    place(line_, static_cast<size_t>(kColumnAt[column]), text);
    last_ = column;
}

std::string ColumnLine::text() const {
    std::string line = line_;
    if (last_ >= 0) {
        const size_t end = static_cast<size_t>(last_ + 1 < kColumns ? kColumnAt[last_ + 1] : kLineEnd);
        if (line.size() < end) line.resize(end, ' ');
    }
    return line;
}

std::string printPointEntry(const PointTables& tables, uint16_t point) {
    ColumnLine line;
    const uint16_t kind = printPointKind(tables, point);
    if (kind == 0) return {};
    line.printColumnField(0, printPointName(tables, point));
    const unsigned group = tables.groups[point];
    const unsigned reaction = group != 0 ? groupReaction(tables, group) : 0xFF;
    if (group != 0) {
        line.printColumnField(1, twoDigits(group));
        if (reaction < 16) line.printColumnField(2, twoDigits(reaction));
        char ob[16];
        std::snprintf(ob, sizeof ob, "%03u", 200 + group);
        line.printColumnField(3, ob);
    }
    if (kind >= 3) line.printColumnField(4, overwriteText(tables, point));
    else if (reaction < 16) line.printColumnField(4, substituteText(reaction));
    if (tables.partners[point] != kNoPoint) {
        const uint16_t partner = tables.partners[point];
        line.printColumnField(5, std::string("A") + digit(slotOf(partner)) + "." + twoDigits(numberOf(partner)));
    }
    if (tables.pulses[point] != 0) line.printColumnField(6, twoDigits(tables.pulses[point] & 0x0F));
    if (tables.alarms[point] & kAlarmMark) {
        char ob[16];
        std::snprintf(ob, sizeof ob, "%03u", 140u + (tables.alarms[point] & 0x1F));
        line.printColumnField(7, ob);
    }
    return line.text();
}

void ItemList::printListItem(std::string_view item) {
    if (current_.empty()) {
        current_ = item;
        return;
    }
    if (current_.size() + 2 + item.size() > width_) {
        lines_.push_back(current_ + ",");
        current_ = item;
        return;
    }
    current_ += ", ";
    current_ += item;
}

void ItemList::printNumberItem(unsigned number) { printListItem(twoDigits(number)); }

const std::vector<std::string>& ItemList::lines() {
    if (!current_.empty() || lines_.empty()) {
        lines_.push_back(current_);
        current_.clear();
    }
    return lines_;
}

std::vector<std::string> printPointRef(const PointTables& tables, unsigned group, unsigned slot, size_t width) {
    ItemList list(width);
    bool first = true;
    const int start = static_cast<int>(32 * slot);
    for (int i = start; i < start + 32 && i < kPoints; ++i) {
        const auto point = static_cast<uint16_t>(i);
        if (tables.groups[point] != group) continue;
        const uint16_t kind = printPointKind(tables, point);
        if (kind == 0) continue;
        if (kind >= 3) {
            list.printListItem(printPointName(tables, point));
            continue;
        }
        // A run of neighbouring plain points of the group.
        int last = i;
        while (last + 1 < start + 32 && tables.groups[last + 1] == group &&
               (printPointKind(tables, static_cast<uint16_t>(last + 1)) == 1 ||
                printPointKind(tables, static_cast<uint16_t>(last + 1)) == 2))
            ++last;
        std::string item = first ? std::string(1, digit(slot)) + "." : std::string();
        item += twoDigits(numberOf(point));
        if (last > i) item += "-" + twoDigits(numberOf(static_cast<uint16_t>(last)));
        list.printListItem(item);
        first = false;
        i = last;
    }
    return list.lines();
}

// ---------------------------------------------------------------------------
// The document and its job
// ---------------------------------------------------------------------------

namespace {

// A section: the lines that are kept on one page when they fit; "" is an
// empty line.
using Section = std::vector<std::string>;

constexpr const char* kModuleCatalogueName = "JEBKF.IND";
constexpr const char* kTypeCatalogueName = "JEVKF.IND";
constexpr uint16_t kPrintMode = 0x1140;  // read DB002 keeping the parameters, derive the slot modules
constexpr uint16_t kSlotModulesMode = 0x40;
constexpr uint16_t kTypeShutdown = 0x0200;
constexpr int kShortestBody = 4;
constexpr size_t kListWidth = 40;

constexpr const char* kBasicDataLines[] = {
    " FS program block runtime ........  [ms][1-100]  =  \x03  ",
    " ST program block runtime ........ [ms][0,5-99]  =  \x03  ",
    " Minimum scan time ............ [ms][1-100,---]  =  \x03  ",
    " Input register read attempts .......... [1-50]  =  \x03  ",
    " Digital input test period .......... [ms][1-5]  =  \x03  ",
    " Max. alarm reaction time...... [ms][2-100,---]  =  \x03  ",
};
constexpr const char* kReactionTexts[] = {"No alarm", "Rising edge ", "Falling edge ", "Any edge"};
constexpr const char* kTimePointTexts[] = {"Scan end ", "Requested"};
constexpr const char* kLegend[] = {
    "I/O point-oriented documentation.",
    "---------------------------------------------------------------",
    "Legend :   ",
    "    SG     : Signal group,            RT : Reaction type  ",
    "    PAS OB : Deactivation OB,      VALUE : Overwite value ",
    "    Pair   : Output pair,          Pulse : Test pulses",
    "    A OB   : Alarm OB ",
    "---------------------------------------------------------------",
};
constexpr const char* kModuleHeading = "  I/O point  SG  RT  PAS OB  S-VALUE   Pair     pulse  A OB ";

// Builds the sections of the document from the prepared work area (bound
// while it runs).
class ConfigDocument {
public:
    ConfigDocument(const ConfigWorkArea& area, const PointTables& points, SessionRecord& session, size_t width)
        : area_(area), image_(area.ioPointTable), second_(area.ioTableB), points_(points), session_(session),
          width_(width) {}

    std::vector<Section> build();

private:
    std::string line(std::string_view pattern, std::initializer_list<FieldValue> values = {}) const {
        return expandTemplate(pattern, values, width_);
    }
    // A section's empty line, its title and the title's underline.
    Section titled(std::string title) const {
        Section s{""};
        s.push_back(std::move(title));
        s.push_back(underline(s.back()));
        return s;
    }
    std::string typeLine() const;
    std::string linkedProgramLine() const;
    void basicData();
    void hardware();
    void xwSegments(bool output);
    void testPulses();
    void alarms();
    void overwriteValues(bool output);
    void outputPairs();
    void signalGroups();
    Section moduleTable(unsigned slot) const;

    const ConfigWorkArea& area_;
    const uint16_t* image_;
    const uint16_t* second_;
    const PointTables& points_;
    SessionRecord& session_;
    size_t width_;
    std::vector<Section> sections_;
};

std::string ConfigDocument::typeLine() const {
    const ControllerParameters& p = area_.params;
    std::string text(p.typeName, strnlen(p.typeName, sizeof p.typeName));
    if (p.typeFlags & kTypeShutdown) {
        text += (p.optionBits & kParamsNoShutdownDb) ? " without " : " with ";
        text += "Selective Shutdown";
    }
    const bool read = (area_.configFlags & kFlagDb002Defaults) == 0;
    const uint16_t* header = area_.pageState.word + pagestate::kDb002Header;
    text += ",  " + (read ? formatDateStamp(header[6], header[7]) : std::string(8, ' '));
    return line("ZLK_TYP      : \x03 ", {text});
}

std::string ConfigDocument::linkedProgramLine() const {
    LinkedProgramHead head;
    LinkedProgramReader reader = head.reader();
    std::string text = "not found";
    if (readLinkedProgramFile(1, session_, reader) == 1) {
        LinkFileHead file;
        std::memcpy(file.bytes, reader.window, sizeof file.bytes);
        std::string name(reader.fileName, strnlen(reader.fileName, kReaderNameBytes));
        if (name.size() > 4) name.resize(name.size() - 4);
        text = name + ",  CRC: " + hex4(linkHeaderCrc(file)) + ", " +
               (getLinkedProgramState() == 1 ? "CURRENT" : "obsolete") + ",  " +
               formatDateStamp(linkHeaderStampWord(file, 0), linkHeaderStampWord(file, 1));
    }
    return line("Linked program : \x03 ", {text});
}

void ConfigDocument::basicData() {
    Section s = titled(line("      Basic data.  "));
    s.emplace_back("");
    for (int w = 0; w < 6; ++w) {
        char value[16];
        if (image_[w] == kUnused) std::snprintf(value, sizeof value, "None");
        else std::snprintf(value, sizeof value, "%03u", static_cast<unsigned>(image_[w]));
        s.push_back(line(kBasicDataLines[w], {value}));
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::hardware() {
    Section s = titled(line("      Registered hardware setup. "));
    s.push_back(line("Slot  no.,    Description,     Comment"));
    s.emplace_back("");
    for (uint16_t slot = 0; slot < kConfigSlots; ++slot) {
        char text[kLineWidthLimit + 1] = {};
        formatModuleDescription(slot, 0, 13, text, sizeof text);
        text[7] = ':';
        s.push_back(line(" \x03 ", {text}));
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::xwSegments(bool output) {
    const std::vector<XwEntry> entries = xwEntries(image_, output);
    if (entries.empty()) return;
    Section s;
    if (!output) {
        s = titled(line("      XW  read-in segments. "));
        s.push_back(line("XWI-    Slot  Time-    Start-     Tolerance"));
        s.push_back(line("addr,   no.,  point,   addr, Len,      ,  Alignment"));
    } else {
        s = titled(line("      XW  output segments. "));
        s.push_back(line("XWO-    Slot  Time-      Start-"));
        s.push_back(line("addr,   no.,  point,     addr,    Len "));
    }
    s.emplace_back("");
    for (const XwEntry& x : entries) {
        std::string text;
        place(text, 0, std::string(1, digit(x.slot)));
        place(text, 6, kTimePointTexts[x.timePoint > 1 ? 1 : 0]);
        place(text, output ? 19 : 17, std::string(1, digit(x.channel)));
        place(text, output ? 26 : 22, std::string(1, digit(x.length)));
        if (!output) {
            char tolerance[16];
            std::snprintf(tolerance, sizeof tolerance, "%05u", x.tolerance);
            place(text, 26, tolerance);
            place(text, 33, xwAlignmentText(static_cast<uint16_t>(x.alignment)));
        }
        s.push_back(line(output ? "XWO \x02  \x03 " : "XWI \x02  \x03 ", {x.number(), text}));
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::testPulses() {
    const uint16_t word = image_[kPulseWord];
    bool any = false;
    for (int w = kPulseMasks; w < kPulseMasks + 16 * kConfigPositions; ++w) any = any || image_[w] != 0;
    if (word == kUnused || !any) return;
    const unsigned outputPosition = word >> 8;
    Section s = titled(line("      Test pulse allocation. ( DOT in slot \x01 , max.puls = \x02 ) ",
                            {outputPosition / 2, word & 0xFFu}));
    s.push_back(line("Pulse, Output,  Slot,          Entries  ......."));
    s.emplace_back("");
    for (unsigned pulse = 0; pulse < 16; ++pulse) {
        bool firstSlot = true;
        for (unsigned slot = 0; slot < static_cast<unsigned>(kConfigSlots); ++slot) {
            ItemList list(kListWidth);
            bool fed = false;
            for (unsigned half = 0; half < 2; ++half) {
                const uint16_t mask = image_[kPulseMasks + 16 * static_cast<int>(2 * slot + half) + static_cast<int>(pulse)];
                for (unsigned bit = 0; bit < 16; ++bit)
                    if (mask & (1u << bit)) {
                        list.printNumberItem(bit + 16 * half);
                        fed = true;
                    }
            }
            if (!fed) continue;
            const std::vector<std::string>& parts = list.lines();
            const unsigned outputPoint = (16 * outputPosition + pulse) % kPoints;
            if (firstSlot) s.push_back(line(" \x02    \x04:    goes to   \x01:   \x03 ", {pulse, outputPoint, slot, parts[0]}));
            else s.push_back(line("                        \x01:    \x03 ", {slot, parts[0]}));
            for (size_t k = 1; k < parts.size(); ++k) s.push_back(line("                              \x03 ", {parts[k]}));
            firstSlot = false;
        }
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::alarms() {
    if (image_[kAlarmWords] == kUnused) return;
    Section s = titled(line("      Alarm configuration.  "));
    s.push_back(line("Alarm OB, Slot,       Alarm entry  , Release"));
    s.emplace_back("");
    unsigned onPosition[256] = {};
    for (unsigned a = 0; a < static_cast<unsigned>(kAlarms) && image_[kAlarmWords + a] != kUnused; ++a) {
        const unsigned position = image_[kAlarmWords + a] & 0xFF;
        const unsigned reaction = (image_[kAlarmWords + a] >> 8) & 3;
        const unsigned point = onPosition[position]++ + 16 * (position % 2);
        const std::string text = twoDigits(point) + " " + kReactionTexts[reaction];
        s.push_back(line("   1\x02  ...  \x01  .........    \x03  ", {a + 40, position / 2, text}));
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::overwriteValues(bool output) {
    const std::vector<XwEntry> entries = xwEntries(image_, output);
    if (entries.empty()) return;
    Section s = titled(line(output ? "Overwrite values for XW write segments." : "Overwrite values for XW read segments."));
    for (const XwEntry& x : entries) {
        // 72 values each: 8 channels of 9 slots.
        const int word = (output ? kXwOutputValues : kXwInputValues) + static_cast<int>(x.number());
        std::string value = x.number() < static_cast<unsigned>(kXwEntries) ? hex4(second_[word]) : "----";
        if (x.isDouble() && x.number() + 1 < static_cast<unsigned>(kXwEntries)) value = hex4(second_[word + 1]) + value;
        s.push_back(line(output ? "XWO \x02  ...  \x03 " : "XWI \x02  ...  \x03 ", {x.number(), value}));
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::outputPairs() {
    if (second_[kPairWords] == kUnused) return;
    Section s = titled(line("Output pairs."));
    unsigned k = 1;
    for (int w = kPairWords; w + 1 < kPairWordsEnd; w += 2, ++k) {
        const uint16_t a = second_[w];
        const uint16_t b = second_[w + 1];
        if (a == kUnused || b == kUnused) break;
        const auto point = [](uint16_t word) { return 16u * (word >> 8) + (word & 0xFFu); };
        s.push_back(line(" \x05 :    \x06, \x07 ", {k, point(a), point(b)}));
    }
    sections_.push_back(std::move(s));
}

void ConfigDocument::signalGroups() {
    Section s = titled(line("Signal groups (Reaction type)."));
    for (unsigned group = 0; group < kGroups; ++group) {
        bool first = true;
        for (unsigned slot = 0; slot < static_cast<unsigned>(kConfigSlots); ++slot) {
            bool has = false;
            for (unsigned n = 0; n < 32; ++n) {
                const auto point = static_cast<uint16_t>(32 * slot + n);
                has = has || (points_.groups[point] == group && printPointKind(points_, point) != 0);
            }
            if (!has) continue;
            const std::vector<std::string> parts = printPointRef(points_, group, slot, kListWidth);
            for (const std::string& part : parts) {
                if (first) s.push_back(line(" \x05 (\x02) :    \x03 ", {group, groupReaction(points_, group), part}));
                else s.push_back(line("               \x03 ", {part}));
                first = false;
            }
        }
    }
    sections_.push_back(std::move(s));
}

Section ConfigDocument::moduleTable(unsigned slot) const {
    char description[kLineWidthLimit + 1] = {};
    formatModuleDescription(static_cast<uint16_t>(slot), 0, 5, description, sizeof description);
    std::string name(description + 5, strnlen(description + 5, 20));
    name.erase(name.find_last_not_of(' ') + 1);
    // The blank line behind the legend or the table before stands in front.
    Section s{line("Module  \x01 :  \x03.", {slot, "     " + name})};
    s.push_back(underline(s.back()));
    const std::string heading = line(kModuleHeading);
    s.push_back(heading);
    s.push_back(underline(heading));
    for (unsigned n = 0; n < 32; ++n) {
        const auto point = static_cast<uint16_t>(32 * slot + n);
        if (printPointKind(points_, point) != 0) s.push_back(line("  \x03  ", {printPointEntry(points_, point)}));
    }
    s.emplace_back("");
    return s;
}

std::vector<Section> ConfigDocument::build() {
    char path[kPathBufferSize] = {};
    projectFilePath(session_, path, "");
    sections_ = {{""}, {""}, {line("Project      : \x03 ", {path})}, {typeLine()}, {linkedProgramLine()}};
    basicData();
    hardware();
    xwSegments(false);
    xwSegments(true);
    testPulses();
    alarms();
    if (area_.params.optionBits & kParamsNoShutdownDb) return std::move(sections_);
    overwriteValues(false);
    overwriteValues(true);
    outputPairs();
    signalGroups();
    // The legend goes with the first module table.
    Section legend{""};
    for (const char* text : kLegend) legend.push_back(line(text));
    legend.emplace_back("");
    bool first = true;
    for (unsigned slot = 0; slot < static_cast<unsigned>(kConfigSlots); ++slot) {
        if (area_.pageState.word[pagestate::kModuleCodes + slot] == 0) continue;
        Section table = moduleTable(slot);
        if (first) {
            legend.insert(legend.end(), table.begin(), table.end());
            sections_.push_back(std::move(legend));
        } else {
            sections_.push_back(std::move(table));
        }
        first = false;
    }
    if (first) sections_.push_back(std::move(legend));
    return std::move(sections_);
}

// The block of the printout: its work area and its point tables, in one
// allocation that the printout frees on every way out.
struct PrintBlock {
    ConfigWorkArea area;
    PointTables points;
};
struct PrintBlockDeleter {
    void operator()(PrintBlock* block) const {
        block->~PrintBlock();
        plat::freeMemory(block);
    }
};
using PrintBlockOwner = std::unique_ptr<PrintBlock, PrintBlockDeleter>;

PrintBlockOwner allocatePrintBlock() {
    void* memory = plat::allocateZeroed(sizeof(PrintBlock));
    if (memory == nullptr) return nullptr;
    return PrintBlockOwner(new (memory) PrintBlock());
}

// Puts a pointer back when it goes.
template <class T>
class Restore {
public:
    explicit Restore(T& place) : place_(place), saved_(place) {}
    ~Restore() { place_ = saved_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& place_;
    T saved_;
};

// The print state of one printout, from its start to the end of its job.
class ConfigPrintJob {
public:
    explicit ConfigPrintJob(SessionRecord& session) : session_(session) {}
    ~ConfigPrintJob() { runConfigPrintJob(2); }
    ConfigPrintJob(const ConfigPrintJob&) = delete;
    ConfigPrintJob& operator=(const ConfigPrintJob&) = delete;

    uint16_t print();

private:
    // Flag word.
    static constexpr uint16_t kBodyOpen = 0x01;
    static constexpr uint16_t kHeaderOpen = 0x02;
    static constexpr uint16_t kFooterOpen = 0x04;
    static constexpr uint16_t kFailed = 0x10;
    static constexpr uint16_t kMeasuring = 0x100;
    static constexpr uint16_t kMeasured = 0x200;
    static constexpr uint16_t kFooterDue = 0x1000;
    static constexpr uint16_t kHeaderDue = 0x2000;
    static constexpr uint16_t kNewPageDue = 0x4000;
    static constexpr uint16_t kNoBreak = 0x7FFF;

    // The producer's position: the section, its next line, and whether the
    // section's start has been marked.
    struct Position {
        size_t section = 0;
        size_t line = 0;
        bool begun = false;
    };

    // 0 opens the page windows, 1 prints the document, 2 ends the job
    // (once, on every way out).
    uint16_t runConfigPrintJob(int mode);
    // The next line of the document into line_: 1 a line, 0 the section
    // being counted is complete, 2 the end of the document.
    int printConfiguration();
    // 1 at a section's start: count it first, unless it has just been
    // counted; 2 once it is counted: back to its start, and a new page when
    // it does not fit the rest of this one.
    void markPrintSection(int mode);
    // With lines: a new page when that many do not fit the rest of the
    // page (kNoBreak: never); then the footer, new page and header that are
    // due.  false when a frame or the new page could not be printed.
    bool printPageBreak(uint16_t lines);
    // The line at the line counter; a section longer than the page goes on
    // on the next one.
    bool writeLine();
    bool fail() {
        flags_ |= kFailed;
        return false;
    }

    SessionRecord& session_;
    std::vector<Section> document_;
    char blockName_[6] = "P-PRO";
    std::string line_;
    uint16_t flags_ = 0;
    bool ended_ = false;
    uint16_t hotkey_ = 0;
    uint16_t page_ = 0;
    int counter_ = 0;
    int body_ = 0;
    size_t width_ = 0;
    int16_t bodyWindow_ = -1;
    int16_t headerWindow_ = -1;
    int16_t footerWindow_ = -1;
    Position position_;
    Position saved_;
    int savedCounter_ = 0;
};

uint16_t ConfigPrintJob::print() {
    // The two catalogues' sizes, then the block.
    const CatalogueImageSizes sizes = catalogueImageSizes();
    if (sizes.modules.bytes == 0 || sizes.types.bytes == 0) {
        showMessage(kMsgLine, msg::kConfigPrintCatalogue,
                    sizes.modules.bytes == 0 ? kModuleCatalogueName : kTypeCatalogueName);
        return 0;
    }
    PrintBlockOwner block = allocatePrintBlock();
    if (block == nullptr) {
        showMessage(kMsgLine, msg::kConfigPrintNoMemory);
        return 0;
    }
    ConfigWorkArea& area = block->area;
    if (loadConfigCatalogues(area) == 0) {
        showMessage(kMsgLine, msg::kConfigPrintCatalogue,
                    area.moduleCatalogue.empty() ? kModuleCatalogueName : kTypeCatalogueName);
        return 0;
    }
    // The project's parameters are copied; a project without a
    // selective-shutdown DB keeps the DB's defaults in the second table.
    area.params = g_controllerParams;
    fillConfigWords(kShutdownDefaults, area.ioTableB, kConfigImageWords);
    {
        Restore<SessionRecord*> project(g_configProject);
        g_configProject = &session_;
        const uint16_t prepared = prepareConfigData(area, kPrintMode);
        // Modules that do not fit the controller type stop the preparation
        // before the slot modules; the printout lists them all the same.
        if ((prepared & 0x100) && !(area.configFlags & kFlagDb002Defaults)) prepareConfigData(area, kSlotModulesMode);
        // The signal groups as the configurator's page holds them, for the
        // XW channels' groups.
        loadSignalGroupTable(area);
    }
    if (runConfigPrintJob(0) == 0) return 0;
    {
        BoundConfigWorkArea bound(area);
        buildPointTables(block->points, area.ioPointTable, area.ioTableB, area.signalGroupTable);
        ConfigDocument document(area, block->points, session_, width_);
        document_ = document.build();
    }
    return runConfigPrintJob(1);
}

uint16_t ConfigPrintJob::runConfigPrintJob(int mode) {
    if (mode == 0) {
        const int header = session_.hardcopyHeader != 0 && session_.headerCells != nullptr ? session_.headerLines : 0;
        const int footer = session_.hardcopyFooter != 0 && session_.footerCells != nullptr ? session_.footerLines : 0;
        body_ = static_cast<int>(session_.pageLength) - header - footer;
        if (body_ < kShortestBody) {
            showMessage(kMsgLine, msg::kConfigPrintPageTooShort);
            fail();
            return 0;
        }
        width_ = std::min<size_t>(session_.pageWidth, kLineWidthLimit);
        const auto width = static_cast<int16_t>(session_.pageWidth);
        const auto open = [&](int16_t& window, uint16_t flag, int row, int height) {
            uint16_t handle = kWinPrinterPage;
            if (setwindow(&handle, 0, 0, 0, 0, static_cast<int16_t>(row), width, static_cast<int16_t>(height)) != 1)
                return false;
            window = static_cast<int16_t>(handle);
            flags_ |= flag;
            return true;
        };
        if (!open(bodyWindow_, kBodyOpen, header, body_) ||
            (header > 0 && !open(headerWindow_, kHeaderOpen, 0, header)) ||
            (footer > 0 && !open(footerWindow_, kFooterOpen, header + body_, footer))) {
            showMessage(kMsgLine, msg::kConfigPrintNoWindow);
            fail();
            return 0;
        }
        page_ = 0;
        counter_ = 0;
        return 1;
    }
    if (mode == 1) {
        // The first page: its number, and its header.
        flags_ |= kHeaderDue;
        if (!printPageBreak(0)) return 0;
        for (;;) {
            // Esc or an Alt hotkey between two lines asks whether to stop.
            if (!(flags_ & kMeasuring) && printingStopped(hotkey_)) break;
            int produced = printConfiguration();
            if (produced == 0) {
                markPrintSection(2);
                if (flags_ & kFailed) return 0;
                produced = printConfiguration();
            }
            if (produced == 2) break;
            if (!(flags_ & kMeasuring) && !writeLine()) return 0;
            ++counter_;
        }
        flags_ |= kFooterDue;
        if (!printPageBreak(0)) return 0;
        return hotkey_ != 0 ? hotkey_ : 1;
    }
    // mode 2: the end of the job, once.
    if (ended_) return (flags_ & kFailed) ? 0 : 1;
    ended_ = true;
    closeTemporaryPrompt();
    printEndOfJob();
    win_closeEach({&footerWindow_, &headerWindow_, &bodyWindow_});
    flags_ &= static_cast<uint16_t>(~(kBodyOpen | kHeaderOpen | kFooterOpen));
    return (flags_ & kFailed) ? 0 : 1;
}

int ConfigPrintJob::printConfiguration() {
    for (;;) {
        if (position_.section >= document_.size()) return 2;
        if (!position_.begun) {
            markPrintSection(1);
            position_.begun = true;
        }
        const Section& section = document_[position_.section];
        if (position_.line < section.size()) {
            line_ = section[position_.line++];
            return 1;
        }
        position_ = Position{position_.section + 1, 0, false};
        if (flags_ & kMeasuring) return 0;
    }
}

void ConfigPrintJob::markPrintSection(int mode) {
    switch (mode) {
    case 1:
        if (flags_ & kMeasured) {
            flags_ &= static_cast<uint16_t>(~kMeasured);
            return;
        }
        saved_ = position_;
        savedCounter_ = counter_;
        flags_ |= kMeasuring;
        return;
    case 2: {
        const int counted = counter_ - savedCounter_;
        position_ = saved_;
        counter_ = savedCounter_;
        flags_ = static_cast<uint16_t>((flags_ & ~kMeasuring) | kMeasured);
        printPageBreak(counted < 0 || counted > 255 ? kNoBreak : static_cast<uint16_t>(counted));
        return;
    }
    }
}

bool ConfigPrintJob::printPageBreak(uint16_t lines) {
    if (lines != 0) {
        if (lines == kNoBreak || lines + counter_ < body_) return true;
        flags_ |= kFooterDue | kNewPageDue | kHeaderDue;
    }
    if (flags_ & kFooterDue) {
        flags_ &= static_cast<uint16_t>(~kFooterDue);
        if ((flags_ & kFooterOpen) && printPageFooter(footerWindow_, nullptr, session_, page_) == 0) return fail();
    }
    if (flags_ & kNewPageDue) {
        flags_ &= static_cast<uint16_t>(~kNewPageDue);
        if (printNewPage() == 0) return fail();
    }
    if (flags_ & kHeaderDue) {
        flags_ &= static_cast<uint16_t>(~kHeaderDue);
        ++page_;
        counter_ = 0;
        if (flags_ & kHeaderOpen) {
            // The page header's block-number field names this printout; no
            // block is given, so that the block fields stay blank.
            Restore<char*> name(session_.lastBlockName);
            session_.lastBlockName = blockName_;
            if (printPageHeader(headerWindow_, nullptr, session_, page_) == 0) return fail();
        }
    }
    return true;
}

bool ConfigPrintJob::writeLine() {
    // A section longer than the page goes on on the next page.
    if (counter_ + 1 >= body_) {
        flags_ |= kFooterDue | kNewPageDue | kHeaderDue;
        if (!printPageBreak(0)) return false;
    }
    std::string text = line_.substr(0, width_);
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.empty()) return true;
    if (win_writeText(bodyWindow_, 0, static_cast<int16_t>(counter_ + 1), kAttrWindow, text.c_str()) == 0)
        return fail();
    return true;
}

}  // namespace
}  // namespace configprint

// The page frames are printed without the block of the editor: with the
// printout's own name in the block-number field, a block would put its name
// and date beside it.
uint16_t printConfigurationDocument(BlockContext&, SessionRecord& session) {
    configprint::ConfigPrintJob job(session);
    return job.print();
}
