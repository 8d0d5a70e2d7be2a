// Inside the documentation subsystem: the pieces of the configuration
// printout below its job, the line templates, the point tables and the
// point texts of the module tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace configprint {

// The widest page a printout is laid out for; a line is expanded into the
// smaller of the page width and this.
inline constexpr size_t kLineWidthLimit = 132;

inline constexpr int kPoints = 288;  // 9 slots of 32 points
inline constexpr uint16_t kNoPoint = 0xFFFF;

// ---------------------------------------------------------------------------
// Line templates
// ---------------------------------------------------------------------------
//
// A template is expanded character by character; a character below 8
// inserts a field, each taking the next value:
//   0  end of the template: the rest of the line is blank
//   1  one digit (a slot)
//   2  two digits, the leading zero a blank when a blank precedes it, then
//      a blank
//   3  the value's text
//   4  a pulse output (a point): its slot digit, ".", its point number in
//      two digits, a blank
//   5  three digits, leading zeros as blanks
//   6, 7  a point: slot digit, ".", point number in two digits, a blank
// A point is 32 x slot + point number.
inline constexpr char kFieldEnd = '\0';
struct FieldValue {
    FieldValue(unsigned value) : number(value) {}
    FieldValue(std::string_view value) : text(value) {}
    FieldValue(const char* value) : text(value) {}
    FieldValue(const std::string& value) : text(value) {}
    unsigned number = 0;
    std::string_view text;
};
// The expanded line, `width` characters (blanks behind its text).
std::string expandTemplate(std::string_view pattern, std::initializer_list<FieldValue> values, size_t width);
// The line under a title: "─" (196) from one column before the title's
// first character to its last one.
std::string underline(std::string_view title);

// Day, month and two-digit year of a block time stamp ((year << 5) | month,
// (day << 11) | (hour << 6) | minute) as "dd.mm.yy"; eight blanks when
// both words are 0.
std::string formatDateStamp(uint16_t date, uint16_t time);

// ---------------------------------------------------------------------------
// The points
// ---------------------------------------------------------------------------

// Point kinds bits: input, output, XW channel (its channel in bits 4-6),
// double-word XW channel.
inline constexpr uint8_t kPointInput = 0x01;
inline constexpr uint8_t kPointOutput = 0x02;
inline constexpr uint8_t kPointXw = 0x04;
inline constexpr uint8_t kPointXwDouble = 0x80;
// Pulse marks: 0x10 + pulse for an input fed by it, 0x20 + pulse for the
// pulse output that feeds something.
inline constexpr uint8_t kPulseFed = 0x10;
inline constexpr uint8_t kPulseOutput = 0x20;
// Alarm marks: 0x80 + alarm number, the reaction in bits 5 and 6.
inline constexpr uint8_t kAlarmMark = 0x80;

// What the printout knows of every point: the tables it builds from the
// catalogue, the configuration image and the selective-shutdown DB's data.
struct PointTables {
    uint8_t kinds[kPoints] = {};
    uint8_t pulses[kPoints] = {};
    uint8_t alarms[kPoints] = {};
    uint8_t groups[kPoints] = {};      // signal group 1-31, 0 none (an XW channel's at its point)
    uint16_t partners[kPoints] = {};   // the other output of its pair, kNoPoint none
    const uint16_t* second = nullptr;  // the selective-shutdown DB's 1024 data words
};
// Partners none, everything else empty.
void clearPointTables(PointTables& tables);
// Fills the tables from the catalogue words of the configured modules (the
// work area bound), the image, the second table and the configurator's
// signal-group table (loadSignalGroupTable), which gives the groups of the
// XW channels.  An XW channel stands at its point as the configurator
// keeps it: output channel c at point c of its slot, input channel c at
// point 8 + c.
void buildPointTables(PointTables& tables, const uint16_t* image, const uint16_t* second,
                      const uint8_t* signalGroups);

// 2 input, 1 output, 4 XW input (points 8-15 of a slot) or 3 XW output
// channel (points 0-7), 0 none.
uint16_t printPointKind(const PointTables& tables, uint16_t point);
// "E1.05", "A1.13", "XWE 08", "XWA 10"; empty for a point of no kind.
std::string printPointName(const PointTables& tables, uint16_t point);
// The XW number of an XW channel's point: 8 x slot + channel.
unsigned xwNumber(uint16_t point);
// The reaction of a signal group (byte 10 + group of the second table).
unsigned groupReaction(const PointTables& tables, unsigned group);
// An XW channel's overwrite value in four hexadecimal digits, eight for a
// double word (its second word first).
std::string overwriteText(const PointTables& tables, uint16_t point);
// The substitute value of an input or output by its group's reaction: "1",
// "ALT" or "0".
std::string_view substituteText(unsigned reaction);

// A line of the module table built column by column: a column skipped
// before a written one gets "-", and the line ends where the column after
// the last written one begins.
class ColumnLine {
public:
    static constexpr int kColumns = 8;
    static constexpr int kColumnAt[kColumns] = {0, 11, 15, 20, 27, 37, 47, 53};
    static constexpr int kLineEnd = 58;
    void printColumnField(int column, std::string_view text);
    std::string text() const;

private:
    std::string line_;
    int last_ = -1;
};
// The module-table line of a point: name, signal group, reaction, shutdown
// OB, substitute value, pair partner, test pulse and alarm OB.
std::string printPointEntry(const PointTables& tables, uint16_t point);

// A list of items cut into lines of at most `width` characters: an item
// that does not fit ends the line with "," and begins the next one.
class ItemList {
public:
    explicit ItemList(size_t width) : width_(width) {}
    void printListItem(std::string_view item);
    // Two digits of a number, as an item.
    void printNumberItem(unsigned number);
    // The lines; one empty line for an empty list.
    const std::vector<std::string>& lines();

private:
    size_t width_;
    std::vector<std::string> lines_;
    std::string current_;
};
// The group's points of one slot: the first plain point as slot digit, "."
// and two digits, the next ones as two digits, a run of neighbours as its
// first and last number joined by "-", XW channels by their names.
std::vector<std::string> printPointRef(const PointTables& tables, unsigned group, unsigned slot, size_t width);

}  // namespace configprint
