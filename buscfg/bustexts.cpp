// The fieldbus configurator's built-in text table: the table headings and
// titles, the form titles and lines, the device check lines and the bus
// texts.  These texts are part of the program, not of the message file.
#include "buscfg/bustexts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/busload.h"
#include "buscfg/descriptions.h"
#include "buscfg/fields.h"
#include "buscfg/messages.h"
#include "buscfg/views.h"

namespace {

// The position of a text is its number: the form tables name texts as T(79), and the code passes
// 20, 91 and 92 directly. Inserting or removing an entry shifts the numbers behind it, so a text
// is changed in place. The last entry doubles as the answer for an index out of range.
constexpr std::array<const char*, kTabtxtCount> kTexts = {
    ".",  // 0
    "Group access",  // 1
    "LD access rights",  // 2
    "LD address",  // 3
    "I/O Device",  // 4
    "Address",  // 5
    "Group",  // 6
    "Outputs",  // 7
    "Inputs",  // 8
    "Test pulses",  // 9
    "Bus participant",  // 10
    "2-pole outputs",  // 11
    "Manufacturer",  // 12
    "1 Entered     theor. calculated",  // 13
    "Version",  // 14
    "Bus load in % (10-99)",  // 15
    "Untested outputs",  // 16
    "Master",  // 17
    "Slave",  // 18
    "No. of events",  // 19
    "( default ) ",  // 20
    "( altered ) ",  // 21
    "2For a low event number the theor. calculated values can deviate.",  // 22
    "Management Device",  // 23
    "Logic Device",  // 24
    "Device address",  // 25
    "Event Timeout in ms",  // 26
    "Byte Timeout in ms",  // 27
    "Domain Timeout in ms",  // 28
    "Cycle Timeout in ms",  // 29
    "Transm. rate in kBit/s",  // 30
    "Router corr. time in ms",  // 31
    "Remedy",  // 32
    "Alarm configuration",  // 33
    "List of Logic Devices",  // 34
    "List of groups",  // 35
    "IOD",  // 36
    "data[0]",  // 37
    "Server number",  // 38
    "Instance",  // 39
    "Management device and bus load analysis (theor.)",  // 40
    "Calculation basics",  // 41
    "Event timeout in ms",  // 42
    "Cycle timeout in ms",  // 43
    "Manufacturer",  // 44
    "Device name",  // 45
    "Device version",  // 46
    "Activation",  // 47
    "Display",  // 48
    " ... ",  // 49
    "Edit telegram",  // 50
    "Reply telegram",  // 51
    "Request ( HEX )",  // 52
    "Data length",  // 53
    "Reply length (max)",  // 54
    "Data :",  // 55
    "Reply ID ( HEX )",  // 56
    "Reply data length",  // 57
    "A/B-allocation",  // 58
    "X3,X4 terminal blocks",  // 59
    "Device error",  // 60
    "  ",  // 61
    "Select group",  // 62
    "??",  // 63
    "Select device",  // 64
    "Device (32-95)",  // 65
    "Group-LD allocation",  // 66
    "Select LD (32-95)",  // 67
    "Existing LDs",  // 68
    "LDs with groups",  // 69
    "Group-IOD allocation",  // 70
    "No. of event not specified",  // 71
    "Configuration changed. Re-enter the no. of events",  // 72
    "  ",  // 73
    "Unness. bus load, because Cycle timeout < max. scan time",  // 74
    "Device",  // 75
    "Group",  // 76
    "    ",  // 77
    "No Project-LD selected",  // 78
    "MD missing",  // 79
    "Config. test results",  // 80
    "LD read/write access",  // 81
    "    No Master exists",  // 82
    "    Multiple masters exist",  // 83
    "Group-LD allocation",  // 84
    "    Groups : ",  // 85
    "    do not belong to any group",  // 86
    "Groups",  // 87
    "    Devices : ",  // 88
    "    do not belong a project",  // 89
    "Project directory:",  // 90
    "ok",  // 91
    "error",  // 92
    "  LD x I/O-Device cross connection :",  // 93
    "  Devices in multiple I/O Groups :",  // 94
    "  LD processes its own I/OD :",  // 95
    "??",  // 96
    "   CAN error :",  // 97
    "  configured incorrectly",  // 98
    "CAN diagnostic data",  // 99
    "Router correction time configured wrong.",  // 100
    "Cycle timeout value too small",  // 101
    "Cycle timeout value too large",  // 102
    "Event timeout value too large",  // 103
    "Domain timeout value too large",  // 104
    "Byte timeout value too large",  // 105
    "Warning limit counter",  // 106
    "Data overrun counter",  // 107
    "Passive error counter",  // 108
    "Warning limit counter (10 Cycles)",  // 109
    "Data overrun counter (10 Cycles)",  // 110
    "Passive error counter (10 Cycles)",  // 111
    "Actual bus load in percent",  // 112
    "Maximum bus load in percent",  // 113
    "Average bus load (10 Cycles)",  // 114
    "Max. avg. bus load (10 Cycles)",  // 115
    "Device ID",  // 116
    "Manufacturer",  // 117
    "Device type",  // 118
    "Serial number high",  // 119
    "Release number",  // 120
    "Version number",  // 121
    "Keyralink error stack",  // 122
    "Reminder",  // 123
    "0",  // 124
    "User-text 1",  // 125
    "User-text 2",  // 126
    "User-text 3",  // 127
    "adr.",  // 128
    "pulses",  // 129
    "2-pole out.",  // 130
    "no test",  // 131
    "Properties",  // 132
    "Serial number low",  // 133
    "Signal change behaviour",  // 134
    "Additional word 1",  // 135
    "Additional word 2",  // 136
    "Additional word 3",  // 137
    "Additional word 4",  // 138
    "Additional word 5",  // 139
    "Additional word 6",  // 140
    "ERROR in tabtxt[]",  // 141
};

}  // namespace

// Looks a text up by the low byte of the index, so flag bits above it do no harm: 0x0105 gives
// text 5. A number past the table, such as 200, gives the last text, so the result can be printed
// without a range check.
const char* tabtxt(uint16_t index) {
    const uint16_t i = index & 0xFF;
    return kTexts[i < kTabtxtCount ? i : kTabtxtCount - 1];
}

// ---------------------------------------------------------------------------
// The usage table
// ---------------------------------------------------------------------------
//
// 180 words in the catalogue's add-device area:
//   0..31    one per group: 0x01 exists, 0x04 a master, 0x08 more than one,
//            0x10 an LD accesses it, 0x20 more than one; 0x80 the Project
//            LD accesses it, 0x40 as a slave; high byte the first accessing
//            LD's address - 32
//   32..39   0x7F00
//   40..179  two words per bus address a (30..99) at 2a - 20 and 2a - 19:
//            the first and the second side; 0x04 a device, 0x08 of class 8,
//            0x01 member of the group in the high byte, 0x02 of more than
//            one group, 0x80/0x40 the bits of a group the Project LD
//            accesses; 0x7F00 nothing to show, both 0 no device.

namespace {

constexpr uint16_t kUsageFirstAddress = 30;
constexpr uint16_t kUsageLastAddress = 99;
constexpr uint16_t kUsageFixedWords = 40;

// Maps an address to its word: 30 gives 40 and 41, 99 gives 178 and 179. The address must lie in
// 30 to 99, because a smaller one lands among the group words (address 10 would give word 0).
uint16_t usageIndex(uint16_t address, bool secondSide) {
    return static_cast<uint16_t>(2 * address - 20 + (secondSide ? 1 : 0));
}

uint8_t* usageArea(const BusSession& session) {
    return session.catalogue == nullptr ? nullptr : session.catalogue->addDeviceArea;
}

// Reads a word stored low byte first. Without a catalogue or area, or past the table, it answers
// kUsageNone, which the mark functions turn into a blank, so the matrix code needs no null check
// of its own.
uint16_t usageAt(const BusSession& session, uint16_t index) {
    const uint8_t* area = usageArea(session);
    if (area == nullptr || index >= kUsageTableWords) return kUsageNone;
    return static_cast<uint16_t>(area[2 * index] | area[2 * index + 1] << 8);
}

}  // namespace

// Collects the words in a local array and copies them to the catalogue's area at the end, so a
// reader of the area does not meet a half-built table. The groups come first because the address
// words take their Project LD bits from them. Without an area or a model the old contents stay as
// they are. It has to run again after a change to groups, devices or the Project LD.
void buildUsageTable(BusSession& session) {
    uint8_t* area = usageArea(session);
    if (area == nullptr || session.model == nullptr) return;
    BusConfigModel& model = *session.model;
    std::array<uint16_t, kUsageTableWords> words{};

    // Groups: their records, then the LDs that access them.
    for (uint16_t group = 0; group < kGroupTableEntries; ++group)
        if (groupRecordAt(group, model) != 0) words[group] |= kUsageGroupExists;
    const uint16_t projectLd = model.header(ModelWord::ProjectLd) & kAddressBits;
    const uint16_t lds = ldListEntries(model);
    // LD slots count from 1. A slot without a record is skipped, so the list may have gaps.
    for (uint16_t slot = 1; slot <= lds; ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record == 0) continue;
        const uint16_t ld = model.word(record) & kAddressBits;
        const uint16_t count = model.word(record + 2u);
        // The count comes from the record itself, so the record's full length, four bytes and two
        // per group, is checked against the model before the group words are read.
        if (!model.inUse(record, 4u + 2u * count)) continue;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t groupWord = model.word(record + 4u + 2u * i);
            // Six bits can name groups 0 to 63, more than the table holds, so larger numbers are
            // dropped before they index the array.
            const uint16_t group = groupWord & 0x3F;
            if (group >= kGroupTableEntries) continue;
            uint16_t& word = words[group];
            // The first LD found leaves its address in the high byte; later ones merely set the
            // "several" bit. With LDs 40 and 45 on one group, found in that order, the high byte
            // stays 40 - 32 = 8.
            if (word & kUsageAccessed) {
                word |= kUsageSeveralAccessors;
            } else {
                word |= kUsageAccessed;
                word = static_cast<uint16_t>((word & 0xFF) | (ld >= kFirstBusAddress ? ld - kFirstBusAddress : 0) << 8);
            }
            // An access without the slave bit counts as a master. The test for an earlier master
            // must come before the bit is set, otherwise a single master would already count as
            // several.
            if (!(groupWord & kSlaveAccess)) {
                if (word & kUsageHasMaster) word |= kUsageSeveralMasters;
                word |= kUsageHasMaster;
            }
            // A Project LD of 0 means none is set; the check keeps a record with address 0 from
            // matching it.
            if (projectLd != 0 && ld == projectLd) {
                word |= kUsageProjectLd;
                if (groupWord & kSlaveAccess) word |= kUsageProjectLdSlave;
            }
        }
    }
    for (uint16_t i = kGroupTableEntries; i < kUsageFixedWords; ++i) words[i] = kUsageNone;

    // Addresses: the devices, then the group members.
    for (uint16_t address = kUsageFirstAddress; address <= kUsageLastAddress; ++address) {
        // Addresses between 30 and 99 that are no bus addresses keep kUsageNone, so their cells
        // stay blank, while a bus address without a device gets 0 and is drawn as a dot.
        uint16_t first = kUsageNone;
        uint16_t second = kUsageNone;
        if (isBusAddress(address)) {
            first = second = 0;
            if (deviceTableEntry(address, model) != 0) {
                const uint16_t cls = deviceClassAt(address, model);
                first = static_cast<uint16_t>(kUsageDevice | ((cls & 15) == 8 ? kUsageClass8 : 0));
                // A class below 32 has no second side, so that word shows nothing. Otherwise the
                // second side repeats the device and class 8 bits: class 40 has 40 & 15 = 8, which
                // gives 0x0C for both words, while class 8 gives 0x0C and 0x7F00.
                second = cls < 32 ? kUsageNone : static_cast<uint16_t>(first & 0x0C);
            }
        }
        words[usageIndex(address, false)] = first;
        words[usageIndex(address, true)] = second;
    }
    for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
        const uint16_t record = groupRecordAt(group, model);
        if (record == 0) continue;
        const uint16_t count = model.word(record + 2u);
        // The bits are taken from the finished group words, which is why the LD pass above has to
        // be complete by now.
        const uint16_t projectBits = words[group] & (kUsageProjectLd | kUsageProjectLdSlave);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t member = model.word(record + 4u + 2u * i);
            const uint16_t address = member & kAddressBits;
            if (!isBusAddress(address)) continue;
            // A member is entered even where no device was found. The word then carries the member
            // bit without the device bit, and deviceCellMark reports that as "F".
            uint16_t& word = words[usageIndex(address, (member & kSideBits) == kSecondSide)];
            // The first group found, which is the lowest number, takes the high byte; a further
            // one adds the "several" bit. Masking with 0xFF also removes the 0x7F of a kUsageNone
            // word, so a member on a side the device lacks becomes visible instead of staying
            // blank.
            if (word & kUsageMember)
                word |= kUsageSeveralGroups;
            else
                word = static_cast<uint16_t>((word & 0xFF) | kUsageMember | group << 8);
            // The bits are added for each group the address belongs to, so one group accessed by
            // the Project LD is enough to mark the address.
            word |= projectBits;
        }
    }
    // Written byte by byte, low byte first, to match usageAt whatever the byte order of the
    // machine.
    for (uint16_t i = 0; i < kUsageTableWords; ++i) {
        area[2 * i] = static_cast<uint8_t>(words[i]);
        area[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
}

// The limit keeps a group number of 32 or more from reading the filler or address words that
// follow in the same table.
uint16_t usageGroupWord(const BusSession& session, uint16_t group) {
    return group < kGroupTableEntries ? usageAt(session, group) : kUsageNone;
}

// ---------------------------------------------------------------------------
// Cell marks and line templates
// ---------------------------------------------------------------------------

std::string groupCellMark(uint16_t options, uint16_t word) {
    // The tests run from nothing to show, through faults and multiple use, to the normal case, and
    // their order decides the mark. kUsageNone has to go first because its bits would otherwise be
    // read as flags.
    if (word == kUsageNone) return " ";
    // Three contradictions give "F": accessed without a record, a master without a record, and a
    // record without a master. An existing group with one master, 0x15, passes all three; 0x11,
    // accessed by slaves alone, has (word & 5) == 1 and is marked.
    if ((word & 0x11) == 0x10 || (word & 5) == 4 || (word & 5) == 1) return "F";
    // Several accessors are caught before the address branch below, so an address is shown just
    // where a single LD stands behind it.
    if (word & (kUsageSeveralAccessors | kUsageSeveralMasters)) return "M";
    if (!(word & kUsageGroupExists)) return ".";
    if (options & kCellLdAddress) {
        char text[8];
        // The high byte holds the address less 32, so 8 is printed as "40". The remainder keeps
        // the text at two characters, the width the matrix columns allow for.
        std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(((word >> 8) + kFirstBusAddress) % 100));
        return text;
    }
    return "*";
}

// Chooses the mark of one side of an address; the first matching line wins. "F" is a group member
// without a device, a member of class 8 or a member of several groups; "L" is a class 8 device
// outside the groups, "?" another device without a group, "*" a proper member and "." a free
// address.
char deviceCellMark(uint16_t word) {
    if (word == kUsageNone) return ' ';
    if ((word & (kUsageMember | kUsageDevice)) == kUsageMember) return 'F';
    if ((word & kUsageDevice) && !(word & kUsageMember)) return (word & kUsageClass8) ? 'L' : '?';
    if ((word & kUsageMember) && (word & (kUsageClass8 | kUsageSeveralGroups))) return 'F';
    if (word & kUsageClass8) return 'L';
    if (word & kUsageMember) return '*';
    return '.';
}

uint16_t matrixCell(uint16_t options, uint16_t key, const BusSession& session, std::span<char> out) {
    std::string cell;
    // The address bit of the key tells which half of the usage table is meant; the low seven bits
    // are the group or address number.
    if (!(key & kCellAddress)) {
        const uint16_t group = key & 0x7F;
        cell = groupCellMark(options, usageGroupWord(session, group));
        // A missing group is returned as a blank, which the caller writes over the dot of the row
        // template.
        if (cell == ".") cell = " ";
    } else {
        const uint16_t address = key & 0x7F;
        // Seven bits reach 127, but the table covers 30 to 99. Other numbers must not get to
        // usageIndex, where they would hit group words or wrap below zero.
        const bool inTable = address >= kUsageFirstAddress && address <= kUsageLastAddress;
        const uint16_t first = inTable ? usageAt(session, usageIndex(address, false)) : kUsageNone;
        cell = deviceCellMark(first);
        // With both sides wanted the cell is two characters, the first side before the second.
        // Dots become blanks here, so a free address gives two blanks and not "..".
        if ((options & kCellBothSides) == kCellBothSides) {
            const uint16_t second = inTable ? usageAt(session, usageIndex(address, true)) : kUsageNone;
            cell += deviceCellMark(second);
            for (char& c : cell)
                if (c == '.') c = ' ';
        }
    }
    // The result is cut to the caller's room and has no terminating zero; the returned length is
    // what tells the caller how much to copy.
    const size_t n = std::min(cell.size(), out.size());
    std::copy_n(cell.begin(), n, out.begin());
    return static_cast<uint16_t>(n);
}

namespace {

// Box characters of code page 850.
#define V "\xB3"   // vertical line
// These are separate literals that the compiler joins. Written in one piece, a hex escape would
// swallow the digits behind it: "\xB3" followed by "0 1 2" has to stay split.
#define H "\xC4"   // horizontal line
#define X "\xC5"   // cross
#define BU "\xC1"  // bottom tee
#define TD "\xC2"  // top tee
#define BR "\xD9"  // bottom right corner
#define BL "\xC0"  // bottom left corner

// The code is the class in the top digit and the line number in the lowest; the two digits between
// are 0 here because gridTemplate masks them out before it compares.
struct GridLine {
    uint16_t code;
    const char* text;
    uint8_t flags;
};

// The fixed lines of classes 0 to 3, by class and first digit.
constexpr GridLine kGridLines[] = {
    {0x0001, "  " V "0 1 2 3 4 5 6 7 8 9 " V, 0},
    {0x0002, H H X H H H H H H H H H H H H H H H H H H H H V, 0},
    {0x0003, H H BU H H H H H H H H H H H H H H H H H H H H BR, 0},
    {0x1001, "  " V "0123456789" V V "  " V "0  1  2  3  4  5  6  7  8  9  " V, 0},
    {0x1002, H H X H H H H H H H H H H V V H H X H H H H H H H H H H H H H H H H H H H H H H H H H H H H H H V, 0},
    {0x1004, "             " V V "                                 " V, 0},
    {0x1005, H H TD H H H H H H H H H H V V H H TD H H H H H H H H H H H H H H H H H H H H H H H H H H H H H H V, 0},
    {0x1006, "              " BL H H BU H H H H H H H H H H H H H H H H H H H H H H H H H H H H H H BR, 0},
    {0x2001, "  " V "0  1  2  3  4  5  6  7  8  9  " V, 0},
    {0x2002, H H X H H H H H H H H H H H H H H H H H H H H H H H H H H H H H H V, 0},
    {0x2003, H H BU H H H H H H H H H H H H H H H H H H H H H H H H H H H H H H BR, 0},
    {0x3001, "                  Inputs : " V "01234567" V, 0},
    {0x3002, H H H H H H H H H H H H H H H H H H H H H H H H H H H X H H H H H H H H V, 0},
    {0x3003, H H H H H H H H H H H H H H H H H H H H H H H H H H H BU H H H H H H H H BR, 0},
};

// The rows of classes 4 to 6 by part; part 7 by first digit.
constexpr const char* kRowStep2 = " ." V ". . . . . . . . . . " V " ";
// Three columns per cell leave room for a two-digit LD address and a blank, where kRowStep2 has
// room for a single mark and a blank.
constexpr const char* kRowStep3 = " ." V ".  .  .  .  .  .  .  .  .  .  " V;
// matrixLine writes into these three rows by column: groups at 3 to 12, the tens label at 15 and
// the addresses from 18 on in steps of three. The digits "6.", "7." and "8." are placeholders that
// it overwrites. Moving a character here means changing the column sums there.
constexpr const char* kRowPart4 = " ." V ".........." V V "6." V ".  .  .  .  .  .  .  .  .  .  " V;
constexpr const char* kRowPart5 = H H BU H H H H H H H H H H BR V "7." V ".  .  .  .  .  .  .  .  .  .  " V;
constexpr const char* kRowPart6 = "              " V "8." V ".  .  .  .  .  .  .  .  .  .  " V;
// Indexed by the lowest digit of the entry code, so the order of the rows is fixed.
constexpr const char* kTestPulseRows[] = {
    "Test pulse            T0 : " V "........" V,
    "Test pulse            T1 : " V "........" V,
    "Untested outputs         : " V "........" V,
    "# 2-pole outputs         : " V "   x    " V,
};

#undef V
#undef H
#undef X
#undef BU
#undef TD
#undef BR
#undef BL

}  // namespace

// Returns the length in the low byte and the column steps in the high byte: 0x13 means one column
// per group cell and three per address cell. An unknown code empties the text and returns 0.
// Classes 0 to 3 are found by class and last digit, classes 4 to 6 by their part.
uint16_t gridTemplate(uint16_t code, std::string& out) {
    const uint16_t cls = code >> 12;
    const uint16_t part = (code >> 8) & 15;
    const char* text = nullptr;
    uint8_t flags = 0;
    // Drops the two middle digits, so a table entry such as 0x1124 finds the line stored as
    // 0x1004.
    const uint16_t key = static_cast<uint16_t>(cls << 12 | (code & 15));
    if (cls <= 3) {
        for (const GridLine& line : kGridLines)
            if (line.code == key) text = line.text;
    } else if (cls <= 6) {
        switch (part) {
            case 0:
            case 1:
            case 2: text = kRowStep2; flags = 0x20; break;
            case 3: text = kRowStep3; flags = 0x30; break;
            case 4: text = kRowPart4; flags = 0x13; break;
            case 5: text = kRowPart5; flags = 0x13; break;
            case 6: text = kRowPart6; flags = 0x13; break;
            case 7:
                // A digit of 4 or more leaves the text null, and the code is then answered like an
                // unknown one.
                if ((code & 15) < 4) text = kTestPulseRows[code & 15];
                flags = 0x10;
                break;
            default: break;
        }
    }
    if (text == nullptr) {
        out.clear();
        return 0;
    }
    out = text;
    if (key == 0x1004) {
        // "Group" centred over the group columns, "Device" over the address
        // columns between the double line and the right frame.
        out.replace((13 - 5) / 2, 5, "Group");
        // The words replace as many blanks as they have letters, so the line keeps its width:
        // "Group" takes columns 4 to 8 and "Device" columns 28 to 33.
        out.replace(15 + (33 - 6) / 2, 6, "Device");
    }
    return static_cast<uint16_t>(flags << 8 | out.size());
}

// ---------------------------------------------------------------------------
// Small formatters
// ---------------------------------------------------------------------------

uint16_t storeFieldTrailer(uint16_t valueLength, uint16_t fieldCode, std::span<uint8_t> place) {
    // The four bytes that follow each text in the form text area: value length, then field code,
    // both low byte first. With less room nothing is written and 0 is returned.
    if (place.size() < 4) return 0;
    place[0] = static_cast<uint8_t>(valueLength);
    place[1] = static_cast<uint8_t>(valueLength >> 8);
    place[2] = static_cast<uint8_t>(fieldCode);
    place[3] = static_cast<uint8_t>(fieldCode >> 8);
    return 4;
}

// Address 40 gives "40", and "40.B" for its second side. The buffer must hold four characters; no
// zero is appended, so the returned length has to be used.
uint16_t formatAddressSide(uint16_t word, char* out) {
    const unsigned address = (word & kAddressBits) % 100;
    out[0] = static_cast<char>('0' + address / 10);
    out[1] = static_cast<char>('0' + address % 10);
    if ((word & kSideBits) != kSecondSide) return 2;
    out[2] = '.';
    out[3] = 'B';
    return 4;
}

// Writes the number without a leading zero, reduced to its last two digits, and a blank that the
// returned length leaves out: 7 gives "7 " and 1, 42 gives "42 " and 2. The buffer needs three
// characters.
uint16_t formatSmallNumber(uint16_t n, char* out) {
    n %= 100;
    uint16_t digits = 1;
    if (n >= 10) {
        out[0] = static_cast<char>('0' + n / 10);
        digits = 2;
    }
    out[digits - 1] = static_cast<char>('0' + n % 10);
    out[digits] = ' ';
    return digits;
}

// Gives four characters in any case, so the value fits a fixed gap in a frame line. As an address,
// 0 becomes [32] and 96 becomes [99]; as a group number, 5 becomes [05] and anything from 32 on,
// meaning no group, becomes [99].
uint16_t formatBracket(uint16_t word, char* out) {
    unsigned value = word & 0x3FFF;
    if (word & kBracketAddress) {
        value &= kAddressBits;
        if (value < kFirstBusAddress) value = kFirstBusAddress;
        if (value > kLastBusAddress) value = 99;
    } else if (value >= kFirstBusAddress) {
        value = 99;
    }
    out[0] = '[';
    out[1] = static_cast<char>('0' + value / 10 % 10);
    out[2] = static_cast<char>('0' + value % 10);
    out[3] = ']';
    return 4;
}

// ---------------------------------------------------------------------------
// Form tables
// ---------------------------------------------------------------------------

namespace {

// A text entry carries its tabtxt number in the low byte. The word behind it in the table is the
// field code, which tells textLine where the value comes from.
constexpr uint16_t T(uint16_t text) { return static_cast<uint16_t>(kFormTextLine | text); }

// The form tables end with 0. A text entry and a matrix entry of class 5, 6 or 7 take a second
// word, the field; the other matrix entries stand alone. A missing or surplus field word would
// make buildForm read the rest of the table out of step.
constexpr uint16_t kCalculationBasics[] = {T(15), 122, 0};
// In a 0x4000 entry the last digit is the tens digit of the row, so 0x4003 to 0x4009 draw
// addresses 30 to 99.
constexpr uint16_t kSelectDevice[] = {0x0001, 0x0002, 0x4003, 0x4004, 0x4005, 0x4006, 0x4007, 0x4008,
                                      0x4009, 0x7003, 61,     T(65),  61,     0};
// In these rows the third digit is the tens digit of the addresses on the right and the last one
// that of the groups on the left: 0x4441 draws groups 10 to 19 beside addresses 40 to 49.
constexpr uint16_t kGroupIoAllocation[] = {0x1124, 0x1005, 0x1001, 0x1002, 0x5430, 62, 0x4441, 0x4452, 0x4463,
                                           0x6573, 64,     0x4680, 0x4690, 0x7106, 62, T(73),  63,     0};
// The order of the text entries matters. Field 68 records the line count after the LD lists of 66
// and 67, and field 59 withdraws the matrix marks that 69 has set.
constexpr uint16_t kGroupLdAllocation[] = {0x2001, 0x2002, 0x5300, 61,    0x4301, 0x4302, 0x4303, 0x7203,
                                           69,     T(68),  66,     T(69), 67,     T(67),  68,     T(61),
                                           69,     T(61),  59,     0};
// Field 80 has to come first because it starts the test whose results the other lines print. The
// headings 81, 84 and 87 must precede their lists, which ask whether the last heading reported an
// error.
constexpr uint16_t kConfigTest[] = {T(79), 80,  T(78), 78,  T(81), 81,  T(85), 75,  T(82), 82,  T(85), 76,
                                    T(83), 83,  T(93), 109, T(77), 110, T(95), 111, T(77), 112, T(84), 84,
                                    T(90), 90,  T(77), 79,  T(85), 77,  T(89), 85,  T(87), 87,  T(88), 88,
                                    T(86), 89,  T(94), 113, T(77), 114, T(88), 125, T(98), 124, 0};

}  // namespace

// The top digit of the view kind selects the table. An unknown kind gives an empty one, and
// buildForm then produces a form without lines.
std::span<const uint16_t> formTable(uint16_t kind) {
    switch (kind & 0xF000) {
        case kFormCalculationBasics: return kCalculationBasics;
        case kFormSelectDevice: return kSelectDevice;
        case kFormGroupIoAllocation: return kGroupIoAllocation;
        case kFormGroupLdAllocation: return kGroupLdAllocation;
        case kFormConfigTest: return kConfigTest;
        default: return {};
    }
}

// ---------------------------------------------------------------------------
// The configuration test
// ---------------------------------------------------------------------------

uint16_t runConfigTest(BusSession& session, std::vector<uint16_t>& entries) {
    // The entries are coded for testEntries and crossRecords: a bare group number has no accessor,
    // 0x1000 marks several masters, 0x2000 no master, 0x4000 a device side without a group, and
    // the words of the cross-checks follow. Besides reporting, the test changes the model's header
    // and rebuilds the usage table.
    entries.clear();
    if (session.model == nullptr) return 0;
    BusConfigModel& model = *session.model;
    uint16_t flags = 0;

    // 1. The management device and the Project LD; an invalid one is
    // replaced by the first capable device.
    const uint16_t md = model.header(ModelWord::ManagementDevice) & kAddressBits;
    const uint16_t pld = model.header(ModelWord::ProjectLd) & kAddressBits;
    // A stored address counts when it is a bus address and the device there still has the role, so
    // a device that was removed or changed is noticed here.
    bool mdValid = isBusAddress(md) && (deviceRoleBits(0x4000, md, model) & 4);
    bool pldValid = isBusAddress(pld) && (deviceRoleBits(0x2000, pld, model) & 2);
    uint16_t managementCapable = 0;
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
        const uint16_t roles = deviceRoleBits(0x7080, address, model);
        if (roles & 4) {
            // More than one capable device raises the flag even when the stored management device
            // is valid. The loop goes upward, so a replacement is the lowest capable address, and
            // mdValid then keeps later devices from overwriting it.
            if (++managementCapable > 1) flags |= kTestSecondManagement;
            if (!mdValid) {
                model.setHeader(ModelWord::ManagementDevice, address);
                // The altered flags are reset together with the management device; replacing the
                // Project LD below leaves them alone.
                model.setHeader(ModelWord::AlteredFlags, 0);
                mdValid = true;
            }
        }
        if ((roles & 2) && !pldValid) {
            model.setHeader(ModelWord::ProjectLd, address);
            pldValid = true;
        }
    }
    // Reached with a false value just when no device on the bus has the role, since any capable
    // one would have been put in above.
    if (!mdValid) flags |= kTestNoManagement;
    if (!pldValid) flags |= kTestNoProjectLd;

    // 2. Groups and device sides from the usage table.
    buildUsageTable(session);
    // The table had to wait for step 1, because its Project LD bits depend on the header word that
    // step may have replaced.
    for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
        const uint16_t word = usageGroupWord(session, group);
        if (!(word & kUsageGroupExists)) continue;
        // The chain reports at most one entry per group. A group without an accessor also has no
        // master, so testing for the accessor first avoids naming it twice.
        if (!(word & kUsageAccessed)) {
            flags |= kTestNoAccessor;
            entries.push_back(group);
        } else if (word & kUsageSeveralMasters) {
            flags |= kTestSeveralMasters;
            entries.push_back(static_cast<uint16_t>(0x1000 | group));
        } else if (!(word & kUsageHasMaster)) {
            flags |= kTestNoMaster;
            entries.push_back(static_cast<uint16_t>(0x2000 | group));
        }
    }
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
        for (bool second : {false, true}) {
            const uint16_t word = usageAt(session, usageIndex(address, second));
            // A logic device of class 8 is never a group member: it is not
            // reported (the matrix shows it as "L").
            if (word == kUsageNone || !(word & kUsageDevice) || (word & (kUsageMember | kUsageClass8))) continue;
            flags |= kTestNoGroup;
            entries.push_back(static_cast<uint16_t>((second ? 0x4200 : 0x4000) | address));
        }
    }

    // 3. The cross-checks.
    std::vector<uint16_t> cross(kCrossCheckWords, 0);
    const uint16_t result = configCrossCheck(cross, session);
    // The result holds two things: five summary bits at the top and the number of words written in
    // the lower eleven.
    const uint16_t summary = result & 0xF800;
    if (summary & 0x8000) flags |= kTestSeveralGroups;
    if (summary & 0x4000) flags |= kTestCrossConnection;
    if (summary & 0x2000) flags |= kTestOwnIoDevice;
    if (summary & 0x1000) flags |= kTestMisconfiguredMd;
    if (summary & 0x0800) flags |= kTestMisconfigured;
    // The count is limited to the size of the buffer, so the copy below cannot read beyond it.
    const uint16_t used = std::min<uint16_t>(result & 0x07FF, kCrossCheckWords);
    entries.insert(entries.end(), cross.begin(), cross.begin() + used);

    // 4. The flag word in the model.
    model.setHeader(ModelWord::BusParameter3, flags);
    return flags;
}

// ---------------------------------------------------------------------------
// The form builder
// ---------------------------------------------------------------------------

uint32_t formTextOffset(const BusConfigModel& model) {
    // The form text lies in the model's unused space, a gap behind the free pointer. It moves
    // whenever the free pointer does, and 0 means there is no room, not an area at the start of
    // the model.
    const uint32_t offset = static_cast<uint32_t>(model.freePointer()) + kFormTextGap;
    return offset < model.capacity() ? offset : 0;
}

uint32_t formTextCapacity(const BusConfigModel& model) {
    const uint32_t offset = formTextOffset(model);
    // The room is the smaller of the fixed size and what is left up to the end of the model.
    return offset == 0 ? 0 : std::min<uint32_t>(kFormTextBytes, model.capacity() - offset);
}

namespace {

// Lines of a form in the view's content and their texts in the model's form
// text area; neither is written beyond.  The first line that does not fit
// ends the form.
class FormWriter {
public:
    // Start and size of the text area are read once, here. The model's free pointer must therefore
    // stay put while the writer is in use. A view without content gets a limit of 0 lines, so the
    // first line already ends the form.
    FormWriter(BusConfigModel& model, BusView& view, uint16_t maxLines)
        : model_(model), view_(view), base_(formTextOffset(model)), capacity_(formTextCapacity(model)),
          maxLines_(view.content == nullptr ? 0 : maxLines) {}

    bool full() const { return full_; }
    uint16_t lines() const { return lines_; }
    FormResult& result() { return result_; }

    // A line of text (kFormLinePlain or kFormLineLabelValue), the value being
    // its last valueLength characters.
    bool text(uint16_t kind, const std::string& text, uint16_t valueLength, uint16_t fieldCode) {
        // Besides its characters a text needs four bytes for the trailer.
        const uint32_t need = static_cast<uint32_t>(text.size()) + 4;
        // Everything is checked before the first byte is written, so a refused line leaves neither
        // text nor a line entry. A text may have 255 characters at most, because its length shares
        // a word with the kind and gets the low byte.
        if (full_ || lines_ >= maxLines_ || text.size() > 0xFF || used_ + need > capacity_) return stop();
        for (size_t i = 0; i < text.size(); ++i) model_.setByte(base_ + used_ + i, static_cast<uint8_t>(text[i]));
        uint8_t trailer[4];
        storeFieldTrailer(valueLength, fieldCode, trailer);
        for (int i = 0; i < 4; ++i) model_.setByte(base_ + used_ + text.size() + i, trailer[i]);
        // The second word is the offset from the start of the text area, not from the start of the
        // model.
        pair(static_cast<uint16_t>(kind | text.size()), static_cast<uint16_t>(used_));
        used_ += need;
        result_.textLength = static_cast<uint16_t>(used_);
        const auto length = static_cast<uint16_t>(text.size());
        if (kind == kFormLineLabelValue) widths(static_cast<uint16_t>(length - valueLength), valueLength);
        result_.textWidth = std::max(result_.textWidth, length);
        return true;
    }
    // A label of tabtxt with a tabtxt value (or none).
    bool tabtxtLine(uint16_t label, uint16_t value) {
        // Such a line stores the numbers of its texts and uses no room in the text area, so just
        // the number of lines can stop it. A value of 0 means none; text 0 can therefore not
        // appear as a value.
        if (full_ || lines_ >= maxLines_) return stop();
        const uint16_t valueWord =
            value == 0 ? kFormNoValue : static_cast<uint16_t>(kFormValueTabtxt | (value & 0xFF));
        pair(static_cast<uint16_t>(kFormLineTabtxt | (label & 0xFF)), valueWord);
        const auto labelLength = static_cast<uint16_t>(std::strlen(tabtxt(label)));
        // A label without a value does not move the values' column.
        if (value == 0)
            result_.textWidth = std::max(result_.textWidth, labelLength);
        else
            widths(labelLength, static_cast<uint16_t>(std::strlen(tabtxt(value))));
        return true;
    }

private:
    // Once set, the state stays: a shorter line that would still fit is refused too, so a form
    // ends cleanly instead of having gaps. Callers may ignore the return value and let buildForm
    // ask full() at the end.
    bool stop() {
        full_ = true;
        return false;
    }
    // Stores the two words of a line low byte first. It does no check itself; text and tabtxtLine
    // have to test the line limit first.
    void pair(uint16_t word0, uint16_t word1) {
        uint8_t* at = view_.content + 4u * lines_;
        at[0] = static_cast<uint8_t>(word0);
        at[1] = static_cast<uint8_t>(word0 >> 8);
        at[2] = static_cast<uint8_t>(word1);
        at[3] = static_cast<uint8_t>(word1 >> 8);
        ++lines_;
        result_.lineWords = static_cast<uint16_t>(2 * lines_);
    }
    // Keeps the widest label and value seen so far. The 3 is the space the line width allows
    // between the two.
    void widths(uint16_t label, uint16_t value) {
        result_.labelWidth = std::max(result_.labelWidth, label);
        result_.valueWidth = std::max(result_.valueWidth, value);
        result_.textWidth = std::max<uint16_t>(result_.textWidth, static_cast<uint16_t>(label + value + 3));
    }

    BusConfigModel& model_;
    BusView& view_;
    uint32_t base_;
    uint32_t capacity_;
    // Bytes used in the text area, trailers included; it is also the offset of the next text.
    uint32_t used_ = 0;
    uint16_t maxLines_;
    uint16_t lines_ = 0;
    bool full_ = false;
    FormResult result_;
};

// The wrap widths of the lists of a form: 40 characters on the label's
// line, 60 on the following ones.
constexpr uint16_t kFormWrapWidths = 60 << 8 | 40;

// The pieces of a list as formatAddressList writes it into the cursor's
// text: a plain text is one piece; a wrapped one gives each line with its
// start column's blanks in front (the first line without them).
std::vector<std::string> listPieces(uint16_t options, uint16_t mark, const std::vector<uint16_t>& entries,
                                    DeviceCursor& cursor) {
    // A temporary list with two words more than the entries, as the other lists here are sized.
    std::vector<uint8_t> room(2u * (entries.size() + 2));
    BusList list(room);
    list.start(0);
    for (uint16_t entry : entries) list.append(entry);
    setWrapWidths(kFormWrapWidths, cursor);
    const uint16_t length = formatAddressList(options, mark, cursor, &list);
    // The pieces are copied out of the cursor's buffer, which the next formatted list overwrites.
    const uint8_t* text = cursor.textBuffer.data();
    std::vector<std::string> pieces;
    if (length == 0) return pieces;
    // The first byte tells the two layouts apart: 32 and above is a printable character and starts
    // a plain text, anything lower is the size of a table of line lengths.
    if (text[0] >= 32) {
        pieces.emplace_back(reinterpret_cast<const char*>(text), length);
        return pieces;
    }
    // For a wrapped text the first byte counts the table's bytes, two per line: length, then start
    // column. With 4 there are two lines, their pairs are bytes 1 to 4 and the text begins at byte
    // 5.
    const uint16_t pairs = text[0] / 2;
    size_t at = 1u + 2u * pairs;
    for (uint16_t i = 0; i < pairs && at <= length; ++i) {
        const uint8_t lineLength = text[1 + 2 * i];
        const uint8_t column = text[2 + 2 * i];
        const size_t skipped = column > kWrapFirstColumn ? column - kWrapFirstColumn : 0;
        at += skipped;
        // A line that would run past the formatted length ends the list; the lines before it are
        // kept.
        if (at + lineLength > length) break;
        const std::string line(reinterpret_cast<const char*>(text) + at, lineLength);
        // The first line follows its label directly, so just the later ones are indented.
        pieces.push_back(i == 0 ? line : std::string(column, ' ') + line);
        at += lineLength;
    }
    return pieces;
}

// A label with a list as its value: the label's line holds the first
// piece, each further piece is a plain line.  Nothing for an empty list.
void listLine(FormWriter& out, const std::string& label, const std::vector<std::string>& pieces, uint16_t field) {
    if (pieces.empty()) return;
    // The value length covers the first piece alone, since that is what shares the line with the
    // label. The later pieces are plain lines but keep the field code, so they still belong to the
    // same field.
    out.text(kFormLineLabelValue, label + pieces[0], static_cast<uint16_t>(pieces[0].size()), field);
    for (size_t i = 1; i < pieces.size(); ++i) out.text(kFormLinePlain, pieces[i], 0, field);
}

std::string twoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

// The lists of the form view's content: the groups chosen for an LD at word
// 80, the devices chosen for a group at word 160; their key is the LD or the
// group.
constexpr uint16_t kChosenGroupsWord = 80;
constexpr uint16_t kChosenDevicesWord = 160;
// The size of each list in words. The groups fill words 80 to 159, so a longer list would run into
// the devices starting at word 160.
constexpr uint16_t kChosenListWords = 80;
constexpr uint16_t kMastersWord = 400;

BusList contentList(BusView& view, uint16_t word) {
    // Without content the list has no room, so the caller can use it without testing the pointer.
    if (view.content == nullptr) return BusList({});
    return BusList({view.content + 2u * word, 2u * kChosenListWords});
}

// The group the allocation forms show as current: the catalogue's current
// number (32 and above: none).
uint16_t currentGroup(const BusSession& session) {
    return session.catalogue != nullptr ? session.catalogue->listCursor : kNoGroup;
}

// Overwrites in place and drops what would pass the end; the line does not grow, and an empty
// template stays empty.
void putAt(std::string& line, size_t column, const char* text, size_t length) {
    for (size_t i = 0; i < length && column + i < line.size(); ++i) line[column + i] = text[i];
}

// One matrix line of a form table entry and its field word.
std::string matrixLine(uint16_t entry, uint16_t field, BusSession& session) {
    // The entry is read as four digits: class, part, tens digit of the right half, tens digit of
    // the left half or the line number. 0x5430 is class 5, part 4, addresses 30 to 39 on the right
    // and groups 0 to 9 on the left.
    const uint16_t cls = entry >> 12;
    const uint16_t part = (entry >> 8) & 15;
    const uint16_t second = (entry >> 4) & 15;
    const uint16_t first = entry & 15;
    std::string line;
    char text[8];
    if (cls == 7) {
        gridTemplate(static_cast<uint16_t>(part << 12 | (entry & 0xFF)), line);
        const uint16_t address = session.catalogue != nullptr ? session.catalogue->addressWord : 0;
        switch (field) {
            case 61: putAt(line, 18, text, formatBracket(kBracketAddress | address, text)); break;
            case 62: putAt(line, 44, text, formatBracket(kBracketAddress | address, text)); break;
            case 64: putAt(line, 11, text, formatBracket(currentGroup(session), text)); break;
            case 69: putAt(line, 27, text, formatBracket(currentGroup(session), text)); break;
            default: break;
        }
        return line;
    }
    const uint16_t flags = gridTemplate(entry, line) >> 8;
    if (cls < 4 || cls > 6) return line;
    // Splits the high byte of the template: 0x13 gives step 1 for the left half and step 3 for the
    // right one.
    const uint16_t step = (flags >> 4) & 3;
    const uint16_t secondStep = flags & 3;
    // The left half. Parts 0 to 4 have a template in classes 4 to 6, so the first two characters
    // exist and can be set directly.
    if (part <= 4) {
        line[0] = static_cast<char>('0' + first);
        line[1] = '.';
        for (uint16_t i = 0; i < 10; ++i) {
            const auto n = static_cast<uint16_t>(first * 10 + i);
            uint16_t key = 0;
            uint16_t options = 0;
            // Part 0 shows addresses, the others groups. Entry 0x4003 gives the cells 30 to 39 as
            // addresses, 0x4303 the same numbers as groups, of which 32 to 39 come out blank.
            if (part == 0) key = static_cast<uint16_t>(kCellAddress | n);
            else if (part == 1 && second != 0) continue;
            else key = static_cast<uint16_t>(kCellGroup | n);
            if (part == 3) options = kCellLdAddress;
            const uint16_t length = matrixCell(options, key, session, text);
            putAt(line, 3u + i * step, text, length);
        }
    }
    if (cls == 6 && part == 5 && field == 64) putAt(line, 8, text, formatBracket(currentGroup(session), text));
    // The right half, whose cells are two characters wide, one for each side of the address.
    if (part >= 4 && part <= 6) {
        // Follows from the layout of the rows: with step 1 the label stands in column 15 and the
        // cells start in column 18.
        const size_t labelColumn = step * 10u + 5;
        putAt(line, labelColumn, std::string{static_cast<char>('0' + second), '.'}.c_str(), 2);
        for (uint16_t i = 0; i < 10; ++i) {
            const auto key = static_cast<uint16_t>(kCellAddress | (second * 10 + i));
            const uint16_t length = matrixCell(kCellBothSides, key, session, text);
            putAt(line, step * 10u + 8 + i * secondStep, text, length);
        }
    }
    return line;
}

// The entries of the configuration test of one kind.
std::vector<uint16_t> testEntries(const std::vector<uint16_t>& entries, uint16_t mask, uint16_t kind) {
    // Selects by the masked code and then removes the code, which leaves the group or the address
    // with its side bit.
    std::vector<uint16_t> out;
    for (uint16_t entry : entries)
        if ((entry & mask) == kind) out.push_back(static_cast<uint16_t>(entry & ~kind));
    return out;
}

// The records of the cross-checks: a word 0x3xxx and the 0x7xxx words behind
// it.
std::vector<std::vector<uint16_t>> crossRecords(const std::vector<uint16_t>& entries, uint16_t head) {
    std::vector<std::vector<uint16_t>> records;
    bool inRecord = false;
    for (uint16_t entry : entries) {
        if ((entry & 0xF000) == 0x3000) {
            // The several-groups records carry the side bits in their code, so head 0x3000 accepts
            // 0x3000 to 0x33FF. Other heads must match exactly. The words behind a record of
            // another kind are skipped because inRecord is false for them.
            inRecord = (entry & 0xFF00) == head || (head == 0x3000 && (entry & 0xFF00) <= 0x3300);
            if (inRecord) records.push_back({entry});
        } else if ((entry & 0xF000) == 0x7000 && inRecord) {
            // The details lose their 0x7000 code: 0x3428, 0x7003, 0x702D, 0x7005 becomes the
            // record 0x3428, 3, 45, 5.
            records.back().push_back(entry & 0xFF);
        } else {
            inRecord = false;
        }
    }
    return records;
}

// Starts at a given position so that a caller can leave out the head of a record.
std::string numberList(const std::vector<uint16_t>& numbers, size_t from) {
    std::string text;
    for (size_t i = from; i < numbers.size(); ++i) {
        if (i > from) text += ",";
        text += std::to_string(numbers[i]);
    }
    return text;
}

// What the lines of one form pass on to each other. It lives for a single buildForm call, so the
// configuration test runs afresh each time its form is built.
struct FormState {
    bool allocationLoaded = false;
    uint16_t testFlags = 0;
    bool testRun = false;
    std::vector<uint16_t> entries;
    // Set by the last heading and read by the lists under it.
    bool headingError = false;
};

// The line of a configuration-test field.
void configTestLine(FormWriter& out, uint16_t label, uint16_t field, FormState& state, DeviceCursor* cursor) {
    const uint16_t flags = state.testFlags;
    // Prints the heading with "ok" or "error" and remembers which, so it has to be called before
    // the lists that depend on it.
    const auto heading = [&](uint16_t mask) {
        state.headingError = (flags & mask) != 0;
        out.tabtxtLine(label, state.headingError ? 92 : 91);
    };
    // A finding gets a line just when its flag is set; otherwise the form is one line shorter.
    const auto note = [&](uint16_t mask) {
        if (flags & mask) out.tabtxtLine(label, 0);
    };
    // Lists are formatted in the cursor's text buffer, so without a cursor they are left out while
    // the headings still appear.
    const auto list = [&](uint16_t options, uint16_t mask, uint16_t kind) {
        if (cursor == nullptr) return;
        const std::vector<uint16_t> items = testEntries(state.entries, mask, kind);
        if (!items.empty()) listLine(out, tabtxt(label), listPieces(options, 0, items, *cursor), field);
    };
    const auto crossLines = [&](uint16_t head, const auto& format) {
        for (const auto& record : crossRecords(state.entries, head)) out.text(kFormLinePlain, tabtxt(label) + format(record), 0, field);
    };
    // The field selects what is printed and the label supplies the words. The headings 81, 84 and
    // 87 each test one hex digit of the flag word, from the lowest up.
    switch (field) {
        case 80: if (flags & kTestNoManagement) out.tabtxtLine(label, 92); break;
        case 78: if (flags & kTestNoProjectLd) out.tabtxtLine(label, 92); break;
        case 81: heading(0x000F); break;
        case 75: if (state.headingError) list(0x8D, 0xFF00, 0x2000); break;
        case 82: note(kTestNoMaster); break;
        case 76: if (state.headingError) list(0x8D, 0xFF00, 0x1000); break;
        case 83: note(kTestSeveralMasters); break;
        case 109: note(kTestCrossConnection); break;
        case 110:
            if (flags & kTestCrossConnection)
                crossLines(0x3400, [](const std::vector<uint16_t>& r) {
                    // A record may be shorter than expected; a missing number is printed as "--"
                    // instead of being read past the end.
                    const auto at = [&](size_t i) { return i < r.size() ? std::to_string(r[i]) : std::string("--"); };
                    // The numbers alternate in the record: LD, group, LD, group. The record
                    // 0x3428, 3, 45, 5 is printed as "LDs:40,45  I/O Group:3,5".
                    return "LDs:" + std::to_string(r[0] & kAddressBits) + "," + at(2) + "  I/O Group:" + at(1) + "," + at(3);
                });
            break;
        case 111: note(kTestOwnIoDevice); break;
        case 112:
            if (flags & kTestOwnIoDevice)
                crossLines(0x3500, [](const std::vector<uint16_t>& r) {
                    return std::to_string(r[0] & kAddressBits) + ":" + numberList(r, 1);
                });
            break;
        case 84: heading(0x00F0); break;
        case 77: if (state.headingError) list(0x8D, 0xFF00, 0x0000); break;
        case 85: note(kTestNoAccessor); break;
        case 87: heading(0x0F00); break;
        // The mask leaves out the bit 0x0200, so both sides of a device are listed.
        case 88: if (state.headingError) list(0x2D, 0xFD00, 0x4000); break;
        case 89: note(kTestNoGroup); break;
        case 113: note(kTestSeveralGroups); break;
        case 114:
            if (flags & kTestSeveralGroups)
                crossLines(0x3000, [](const std::vector<uint16_t>& r) {
                    char text[8];
                    // Removes the code digit but keeps the side bits, so the second side is shown
                    // with ".B".
                    const uint16_t length = formatAddressSide(r[0] & 0x0FFF, text);
                    return std::string(text, length) + "  in  " + numberList(r, 1);
                });
            break;
        case 125:
            if ((flags & (kTestMisconfigured | kTestMisconfiguredMd)) && cursor != nullptr) {
                std::vector<uint16_t> items;
                for (const auto& record : crossRecords(state.entries, 0x3600)) items.push_back(record[0] & kAddressBits);
                if (!items.empty()) listLine(out, tabtxt(label), listPieces(0x0D, 0, items, *cursor), field);
            }
            break;
        case 124: note(kTestMisconfigured | kTestMisconfiguredMd); break;
        default: break;  // "Project directory:" and the blank entry never appear
    }
}

// Loads the chosen group's members (the chosen LD's group words) into the
// form's list when another was loaded, after offering to store a changed
// allocation (questions 950 and 951; No discards it), then appends a
// pending entry: one already listed (958), a device without the role its
// side needs (910) or a group without record (909) is not added.  False
// without a chosen group or usable LD.
bool loadAllocation(bool groupForm, BusList& list, BusSession& session) {
    if (session.catalogue == nullptr) return false;
    DescriptionCatalogue& catalogue = *session.catalogue;
    BusConfigModel& model = *session.model;
    // A reference into the catalogue: the bits cleared or set below stay in force for the next
    // time the form is built.
    uint16_t& options = catalogue.commandWord;
    if (!(options & kAllocationChosen)) return false;
    const uint16_t chosen = catalogue.activationWord;
    // A list already holding the chosen key is kept, because it may contain additions that are not
    // stored yet; reloading it would lose them.
    const bool loaded = list.used() >= 2 && list.key() == chosen;
    if (!loaded) {
        // The changes belong to the list's old key, not to the newly chosen one, so they have to
        // be settled before buildBusList overwrites the list.
        if (options & kAllocationChanged) {
            if (groupForm && list.key() < kGroupTableEntries) {
                if (showMessageWithHelp(kMsgQuestionYes, msg::kStoreGroupAllocation, help::kStoreGroupAllocation) ==
                    kAnswerYes) {
                    storeGroup(list, model);
                    std::vector<uint8_t> room(2u * (2 + 2 * kLdListEntries));
                    BusList scratch(room);
                    assignGroupToSingleLd(list.key(), scratch, session);
                }
            } else if (!groupForm && isBusAddress(list.key())) {
                if (showMessageWithHelp(kMsgQuestionYes, msg::kStoreLdAllocation, help::kStoreLdAllocation) ==
                    kAnswerYes)
                    storeLdRecord(list, model);
            }
            // Cleared after either answer, so the question is not asked again for the same
            // changes.
            options &= static_cast<uint16_t>(~kAllocationChanged);
        }
        if (groupForm) {
            if (chosen >= kGroupTableEntries) return false;
            buildBusList(0x700, chosen, model, list);
        } else {
            if (!isBusAddress(chosen) || deviceRoleBits(0x6000, chosen, model) == 0) {
                showMessage(kMsgLine, msg::kFieldInputRefused);
                // The choice and the pending entry are both withdrawn; otherwise the message would
                // come back each time the form is built.
                options &= static_cast<uint16_t>(~(kAllocationChosen | kAllocationPending));
                return false;
            }
            buildBusList(0x400, chosen, model, list);
        }
    }
    // Comes after the loading so that the entry joins the list of the chosen key. The bit is
    // cleared at once, so an entry is tried one time, whether it is accepted or refused.
    if (options & kAllocationPending) {
        options &= static_cast<uint16_t>(~kAllocationPending);
        const uint16_t entry = catalogue.allowedActivations;
        uint16_t refusal = 0;
        for (uint16_t i = 0; i < list.entries() && refusal == 0; ++i) {
            const uint16_t listed = list.entry(i);
            // Two entries are the same when they agree apart from the bits 0x1100, or, for an LD,
            // when the group number agrees. A group can thus not be listed as both master and
            // slave.
            const bool same = groupForm ? (listed & ~0x1100) == (entry & ~0x1100)
                                        : (listed & 0x3F) == (entry & 0x3F);
            if (same) refusal = msg::kAlreadyInList;
        }
        if (refusal == 0 && groupForm) {
            const uint16_t address = entry & kAddressBits;
            const bool secondSide = (entry & kSideBits) == kSecondSide;
            const bool fits = secondSide ? (deviceRoleBits(0x80, address, model) & 0x20) != 0
                                         : (deviceRoleBits(0x1000, address, model) & 1) != 0;
            if (!fits) refusal = msg::kDeviceRoleRefused;
        }
        if (refusal == 0 && !groupForm && groupRecordAt(entry & 0x3F, model) == 0) refusal = msg::kNoSuchGroup;
        // The changed bit is set just when the entry has really gone into the list, so a refusal
        // or a full list does not lead to a question about storing.
        if (refusal != 0)
            showMessage(kMsgLine, refusal);
        else if (list.append(entry))
            options |= kAllocationChanged;
        else
            reportNoRoom();
    }
    return true;
}

// The line of a text entry of a form table.
void textLine(FormWriter& out, uint16_t label, uint16_t field, BusSession& session, BusView& view, FormState& state) {
    BusConfigModel& model = *session.model;
    // A cursor with an empty buffer is treated like none, since the lists are formatted in that
    // buffer.
    DeviceCursor* cursor = session.cursor != nullptr && !session.cursor->textBuffer.empty() ? session.cursor : nullptr;
    const std::string labelText = tabtxt(label);
    const uint16_t address = session.catalogue != nullptr ? session.catalogue->addressWord & kAddressBits : 0;
    const auto value = [&](const std::string& text) {
        out.text(kFormLineLabelValue, labelText + text, static_cast<uint16_t>(text.size()), field);
    };
    switch (field) {
        case 122: {
            // A stored 0 means the default, shown as "90" with the default text behind it; any
            // other value is printed as it is.
            const uint16_t basis = model.header(ModelWord::BusParameter5);
            value(basis == 0 ? std::string("90 ") + tabtxt(20) : std::to_string(basis));
            return;
        }
        case 61:
        case 68:
            // The LD address line of the group-to-LD form is where the LD
            // lists above it end, which their lengths decide.
            if (field == 68) view.formMark = out.lines();
            value(twoDigits(address > kLastBusAddress ? 99 : address));
            return;
        case 66:
        case 67: {
            if (field == 66) view.formMark = 9;
            std::vector<uint16_t> lds;
            if (field == 66) {
                std::vector<uint8_t> room(2u * (2 + 2 * kDeviceTableEntries * 4));
                BusList sides(room);
                buildDeviceSideList(0x400, sides, model);
                // The side list is read in pairs, of which the second word holds the address;
                // hence the start at 1 and the step of 2.
                for (uint16_t i = 1; i < sides.entries(); i += 2) lds.push_back(sides.entry(i) & kAddressBits);
            } else {
                // Unlike field 66, which lists LDs by their devices, this one lists the LDs that
                // have a record of their own.
                for (uint16_t slot = 1; slot <= ldListEntries(model); ++slot)
                    if (const uint16_t record = ldRecordAt(slot, model)) lds.push_back(model.word(record) & kAddressBits);
            }
            if (cursor != nullptr && !lds.empty()) listLine(out, labelText, listPieces(0x0D, 0, lds, *cursor), field);
            return;
        }
        case 63:
        case 69: {
            BusList chosen = contentList(view, field == 63 ? kChosenDevicesWord : kChosenGroupsWord);
            // Without a loaded allocation the line is left out, and the matrix marks stay off as
            // buildForm set them.
            if (!state.allocationLoaded || cursor == nullptr) {
                if (field == 63) {
                    // Without a chosen group the masters' scratch list is
                    // emptied.
                    BusList masters = contentList(view, kMastersWord);
                    masters.start(0);
                }
                return;
            }
            view.style |= kViewMatrixMarks;
            std::vector<uint16_t> entries;
            for (uint16_t i = 0; i < chosen.entries(); ++i) entries.push_back(chosen.entry(i));
            auto pieces = field == 63 ? listPieces(0x2D, 0, entries, *cursor) : listPieces(0xDD, 63, entries, *cursor);
            // An allocation without entries still gets its line, so the chosen number remains
            // visible: group 5 shows "05 : ---".
            if (pieces.empty()) pieces.push_back("---");
            pieces[0] = twoDigits(chosen.key()) + " : " + pieces[0];
            listLine(out, labelText, pieces, field);
            return;
        }
        case 59: {
            // The masters of a group that the field editor listed for the
            // chosen LD: the matrix marks give way to them.
            const BusList masters = contentList(view, kMastersWord);
            // The masters' list may never have been filled, so its length is tested before its
            // entries and key are used.
            if (!state.allocationLoaded || masters.used() < 2 || masters.entries() == 0 || cursor == nullptr) return;
            view.style &= static_cast<uint16_t>(~kViewMatrixMarks);
            std::vector<uint16_t> addresses;
            for (uint16_t i = 0; i < masters.entries(); ++i) addresses.push_back(masters.entry(i) & kAddressBits);
            auto pieces = listPieces(0x0D, 0, addresses, *cursor);
            if (pieces.empty()) return;
            pieces[0] = twoDigits(masters.key() & 0x3F) + ".M : " + pieces[0];
            listLine(out, labelText, pieces, field);
            return;
        }
        default: break;
    }
    // The first line of the test form starts the test, and testRun keeps it to one run per form. A
    // test field placed before field 80 would find no results and print nothing.
    if (field == 80 && !state.testRun) {
        state.testFlags = runConfigTest(session, state.entries);
        state.testRun = true;
    }
    if (state.testRun) configTestLine(out, label, field, state, cursor);
}

}  // namespace

uint16_t buildForm(BusSession& session, BusView& view, FormResult* result) {
    // The marks are switched off first; field 69 or 63 sets them again once an allocation is
    // loaded.
    view.style &= static_cast<uint16_t>(~kViewMatrixMarks);
    if (session.model == nullptr) return 0;
    const uint16_t kind = view.viewKind & 0xF000;
    const std::span<const uint16_t> table = formTable(kind);
    // The allocation forms keep their lists from content word 80 on.
    const uint16_t maxLines =
        (kind == kFormGroupIoAllocation || kind == kFormGroupLdAllocation) ? kChosenGroupsWord / 2 : kFormViewLines;
    // The allocation is settled first: storing a changed one moves the
    // model's free pointer, and with it the form text.
    FormState state;
    // contentList points into the view's content, so what is loaded here remains there for
    // textLine, and for the next build as well.
    if (kind == kFormGroupIoAllocation || kind == kFormGroupLdAllocation) {
        BusList chosen = contentList(view, kind == kFormGroupIoAllocation ? kChosenDevicesWord : kChosenGroupsWord);
        state.allocationLoaded = loadAllocation(kind == kFormGroupIoAllocation, chosen, session);
    }
    // The lines of a form built before are cleared; the lists behind them
    // stay.
    if (view.content != nullptr) std::fill_n(view.content, 4u * maxLines, uint8_t{0});
    // Rebuilt after the allocation is settled, so the matrix already shows what has just been
    // stored.
    buildUsageTable(session);
    FormWriter out(*session.model, view, maxLines);
    // Stops at the closing 0 or at the first line that did not fit.
    for (size_t i = 0; i < table.size() && table[i] != 0 && !out.full(); ++i) {
        const uint16_t entry = table[i];
        // Looked up in advance for each entry, but it counts as a field just for the kinds that
        // have one; for the others it is already the next entry.
        const uint16_t field = i + 1 < table.size() ? table[i + 1] : 0;
        if ((entry & 0xF000) == kFormTextLine) {
            textLine(out, entry & 0xFF, field, session, view, state);
            ++i;
            continue;
        }
        const uint16_t cls = entry >> 12;
        // These classes own the word behind them, which must be skipped below; otherwise it would
        // be taken for an entry.
        const bool hasField = cls == 5 || cls == 6 || cls == 7;
        out.text(kFormLinePlain, matrixLine(entry, hasField ? field : 0, session), 0, hasField ? field : 0);
        if (hasField) ++i;
    }
    if (out.full()) reportNoRoom();
    FormResult& built = out.result();
    // The widest label and the widest value can come from different lines. With 20 + 2 and 5 + 10
    // the single lines need 25 and 18 columns, but aligned columns need 20 + 10 + 3 = 33.
    built.textWidth = std::max<uint16_t>(built.textWidth, static_cast<uint16_t>(built.labelWidth + built.valueWidth + 3));
    if (result != nullptr) *result = built;
    if (session.catalogue != nullptr && session.catalogue->formResult != nullptr) {
        // The order of these five words is a fixed layout for whoever reads the record through the
        // catalogue. It is filled even when the form was cut short.
        uint16_t* record = session.catalogue->formResult;
        record[0] = built.textLength;
        record[1] = built.labelWidth;
        record[2] = built.valueWidth;
        record[3] = built.textWidth;
        record[4] = built.lineWords;
    }
    return out.lines();
}
