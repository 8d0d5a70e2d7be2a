// The device and group list of the bus configurator (view 0): every device
// of the display index as one block of text, placed side by side in bands
// across the window, with its address, its roles, the groups of its sides
// and, in the name mode, its name on a second line.  Only the fieldbus
// configurator and its tests use this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "buscfg/model.h"
#include "buscfg/views.h"

// Display mode of the list (the view's viewKind): bits 0-3 the mode, then
// the options.
inline constexpr uint16_t kListModeBits = 0x0F;
inline constexpr uint16_t kListByDevice = 1;
inline constexpr uint16_t kListWithNames = 2;   // groups and a name line
inline constexpr uint16_t kListByGroup = 3;     // 3 to 5
inline constexpr uint16_t kListLastGroupMode = 5;
inline constexpr uint16_t kListHighlightGroups = 0x10;
inline constexpr uint16_t kListHighlightOnline = 0x20;
inline constexpr uint16_t kListOnlyProject = 0x40;
inline constexpr uint16_t kListOptionBits = 0x70;

// Requests of buildDeviceList besides the modes 1 to 4.
inline constexpr uint16_t kListClearOptions = 5;
inline constexpr uint16_t kListSetHighlightGroups = 6;
inline constexpr uint16_t kListSetHighlightGroupsToo = 7;
inline constexpr uint16_t kListSetOnlyProject = 8;
inline constexpr uint16_t kListRebuild = 0x4000;

// Words of a display entry (36 bytes).
enum class EntryWord : uint16_t {
    Address = 0,
    Kind = 1,         // bits 8-11 its sides
    BandLine = 2,     // first line of its band
    Column = 3,       // column within the band
    FirstGroup = 4,   // group of the first side (kGroupNumberBits), kNoGroup for none; online marks above
    SecondGroup = 5,  // group of the second side, as FirstGroup
    ErrorMark = 6,    // kEntryErrorMark
    Highlight = 7,    // low nibble: highlighted sides; kEntryLast, kEntryNewBand
    BandWidth = 8,    // on the first and last entry of a band
    NameLineKind = 9,
    RowWidth = 10,
    NameLength = 11,
    Lines = 12,
    SideLines = 13,   // 13 .. 16: lines of the four sides
};
inline constexpr uint16_t kEntryErrorMark = 0x100;

// The colour of the entry under the list's cursor: "Editors active", or
// another when a mark of the list (an error in "Error messages", a
// highlighted side in "Status lines active") has that colour, so that the
// cursor is never taken for a mark.
uint16_t listCursorColour();

// A side's group word: the group number in its low bits; in the online
// display the marks of onlineMarks above it.
inline constexpr uint16_t kGroupNumberBits = 0x3F;
inline constexpr uint16_t kOnlineGroupRunning = 0x100;  // the group is marked in the status of request 108
inline constexpr uint16_t kOnlineIn104 = 0x200;         // the address is in the bitmap of request 104
inline constexpr uint16_t kOnlineIn103 = 0x400;         // ... of request 103 (active)
inline constexpr uint16_t kOnlineIn101 = 0x800;         // ... of request 101
inline constexpr uint16_t kOnlineIn102 = 0x1000;        // ... of request 102
inline constexpr uint16_t kOnlineMarkBits = 0x1F00;
inline constexpr uint16_t kEntryLast = 0x20;
inline constexpr uint16_t kEntryNewBand = 0x40;

// The list view's content: the number of listed entries, then their offsets
// in the model.  A content buffer has at least kListContentBytes; a list of
// more entries ends at its capacity with message 900.
inline constexpr uint16_t kListContentEntries = 64;
inline constexpr uint16_t kListContentBytes = 2 + 2 * kListContentEntries;

// The list cursor: the low byte the position in the view's list, bits 8-11
// the side.
inline constexpr uint16_t kListCursorEntry = 0xFF;
inline constexpr uint16_t kNoSide = 0x7FFF;
inline constexpr uint16_t kListNextSide = 0x2000;
inline constexpr uint16_t kListPreviousSide = 0x1000;

// Flags of displayEntry.
inline constexpr uint16_t kEntryReportMissing = 1;
inline constexpr uint16_t kEntryCheckAddress = 2;
inline constexpr uint16_t kEntryCheckKind = 4;

// Words of a display entry and of the list content, read and written only
// inside the model and the content buffer.
uint16_t entryWord(uint16_t entry, EntryWord w, const BusConfigModel& model);
void setEntryWord(uint16_t entry, EntryWord w, uint16_t value, BusConfigModel& model);
uint16_t listedCount(const BusView& view);
// The offset of listed entry i (0-based); 0 beyond the list.
uint16_t listedEntry(const BusView& view, uint16_t i);

// The display entry of the index (1-based, index & 127), 0 for none.  With
// kEntryReportMissing a missing entry is reported (message 45, "AZ_I"),
// with kEntryCheckAddress one whose address has no device record of that
// address ("AZ_DV_NR"), with kEntryCheckKind one whose kind word differs
// from its record's ("AZ_DV_KENN"); a reported entry gives 0.
uint16_t displayEntry(uint16_t flags, uint16_t index, const BusConfigModel& model);

// The template index of a kind word: (kind & 7) | ((kind >> 1) & 0x38),
// ten less for logic and management kinds (low byte 32 and above).
int rowTemplateIndex(uint16_t kindWord);
// The row template of a kind word ("aDe" for an index without one).
const char* rowTemplate(uint16_t kindWord);
// Whether the mode shows groups (modes 2 to 5).
bool listShowsGroups(uint16_t viewKind);

// Two digits, "--" for 32 and above, then a blank.
void listGroupText(uint16_t group, std::span<char, 4> out);
// Two digits of the address (bits 0-6), then a blank, or with bit 0x4000
// a colon.
void listAddressText(uint16_t addressWord, std::span<char, 4> out);

// Counts the lines of the entry, computes its row width and stores the
// layout words; name-line kind << 8 | row width.
uint16_t entryRowLayout(uint16_t viewKind, uint16_t entry, BusConfigModel& model);
// The row of the entry by its template in the view's mode, at most the
// entry's row width + 1 characters and never more than out holds (the text
// is NUL-terminated); its length.
uint16_t renderEntryRow(std::span<char> out, uint16_t entry, const BusView& view);

// address | the next (previous) side present in the mask, after (before)
// the side of current; kNoSide when there is none.
uint16_t nextSide(uint16_t current, uint16_t sides);
uint16_t previousSide(uint16_t current, uint16_t sides);
// The side bit under which a device of this kind word shows the requested
// side: the side itself when bits 8-11 of the kind word hold it, the first
// side for a device without side bits, else 0.
uint16_t sidePresent(uint16_t side, uint16_t kindWord);
// The sides a kind word shows (0x100 for none).
uint16_t sidesShown(uint16_t kindWord);
// Line offset of the cursor's side within the entry << 8 | its lines.
uint16_t sideLines(uint16_t viewKind, uint16_t cursor, uint16_t entry, const BusConfigModel& model);
// The new list cursor: with kListNextSide (kListPreviousSide) the next
// (previous) side or entry from the cursor given, else the entry of the
// band that covers the line nearest the column of the view's cursor.
uint16_t nextListEntry(uint16_t request, uint16_t lineOrCursor, const BusView& view);

// The online highlight bits of a group and address.  The online functions
// do not fill the masks yet: no marks.
uint16_t onlineMarks(uint16_t group, uint16_t address, const BusDeviceMasks* masks);

// The window title: the mode's text (or the option's that replaces it),
// then " (Project LD : nn)", "--" for no Project LD.
std::string listTitle(uint16_t viewKind, const BusConfigModel& model);

// Sets the mode or an option of the session's list view (views[0]) by the
// request and lays the list out again.  0.
uint16_t buildDeviceList(uint16_t request, BusSession& session);
// Has the device list view (view 0) prepared again, after a device was
// added: its next pass rebuilds the list.
void prepareDeviceList(BusSession& session);
// The list view's handler.
uint16_t listViewHandler(BusView& view, int16_t request);

// The session's device cursor kept aside, with its text buffer, while a
// list entry's device is selected; restoreCursor puts both back.
struct SavedListCursor {
    DeviceCursor cursor;
    std::array<uint8_t, kCursorTextBufferBytes> text{};
    size_t textBytes = 0;
};
// Keeps the cursor aside and selects the device of the address word under
// the cursor's own token, so that nothing of the kept device is written
// back; false when the session has no cursor.
bool saveCursorForList(SavedListCursor& saved, uint16_t addressWord, BusSession& session);
void restoreCursor(const SavedListCursor& saved, BusSession& session);
