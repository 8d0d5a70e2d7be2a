// The device and group list of the bus configurator (view 0).  The layout
// lives in the display entries of the model: building the list copies each
// device's kind word and groups into its entry, marks errors and highlights,
// renders its row once to learn its width and places it in a band.  Drawing
// renders the rows again at their places; the cursor moves from entry to
// entry and from side to side.
#include "buscfg/devicelist.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "buscfg/fields.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr const char* kMissingEntry = "AZ_I";
constexpr const char* kEntryAddressDiffers = "AZ_DV_NR";
constexpr const char* kEntryKindDiffers = "AZ_DV_KENN";
// The bar is the box-drawing vertical line of the DOS code page. Row widths count it as one
// character, and it stands both between entries and in the window's left frame column.
constexpr char kBar = '\xB3';
// The index into this array is shared by several layouts: side i has its line count in word
// SideLines + i, its highlight in bit i of the Highlight word, and indexes 0 and 1 pair with the
// first and second group. Changing the order changes all of these together.
constexpr uint16_t kSideOrder[] = {0x100, 0x200, 0x400, 0x800};
// The device-specific check; a result of 2 or more is an error.
constexpr uint16_t kDeviceCheck = 5;
// Findings below this value do not mark the entry.
constexpr uint16_t kCheckFinding = 2;
// A rendered row, a name line and a drawn window line stay within this.
constexpr size_t kLineBytes = 256;

// Templates by index; nullptr where the table has none.
constexpr const char* kTemplates[45] = {
    nullptr, "aDe", "aEzBe", "aEzBe", "aEzAzBe", "aEzBe",
    "a.L..e..", "a.L.zAe..", "a.L.z-e..", "a.L.zAzBe..", "a.L.z-x-f..", "a.L.zAx-e..", "a.L.z-zBf..",
    nullptr,
    "a-x.L..e..", "a-x.L.zAe..", "a-x.L.z-e..", "a-x.L.zAzBe..", "a-x.L.z-x-f..", "a-x.L.zAx-e..",
    "a-x.L.z-zBf..",
    nullptr,
    "a.M.e..", "a.M.zAe..", "a.M.z-e..", "a.M.zAzBe..", "a.M.z-x-f..", "a.M.zax-e..", "a.M.z-zBf..",
    nullptr,
    "a.M.z-f..", "a.M.z-xAe..", "a.M.z-x-e..", "a.M.z-xAzBe..", "a.M.z-x-x-f..", "a.M.z-xAx-f..",
    "a.M.z-x-zBf..",
    nullptr,
    "a.M.z.L.e..", "a.M.z.L.zAe..", "a.M.z.L.z-e..", "a.M.z.L.zAzBe..", "a.M.z.L.z-x-f..",
    "a.M.z.L.zAx-e..", "a.M.z.L.z-zBf..",
};
// rowTemplate returns this for an index outside the table and for the empty slots, so renderRow
// has a string to walk for any kind word.
constexpr const char* kFallbackTemplate = "aDe";

// The side must be exactly one of the four bits. A combination such as 0x300, or 0, gives 4, which
// callers take as "no side".
uint16_t sideIndex(uint16_t side) {
    for (uint16_t i = 0; i < 4; ++i)
        if (side == kSideOrder[i]) return i;
    return 4;
}

BusSession* sessionOf(const BusView& view) { return static_cast<BusSession*>(view.context); }

BusConfigModel* modelOf(const BusView& view) {
    BusSession* session = sessionOf(view);
    return session != nullptr ? session->model : nullptr;
}

// The list content is an array of little-endian words: word 0 is the number of listed entries and
// word 1 + i the offset of entry i. Without a content buffer, or past its end, the read gives 0,
// which callers see as an empty list or no entry.
uint16_t contentWord(const BusView& view, uint16_t index) {
    if (view.content == nullptr || 2u * index + 1 >= kListContentBytes) return 0;
    return static_cast<uint16_t>(view.content[2 * index] | (view.content[2 * index + 1] << 8));
}

void setContentWord(BusView& view, uint16_t index, uint16_t value) {
    if (view.content == nullptr || 2u * index + 1 >= kListContentBytes) return;
    view.content[2 * index] = static_cast<uint8_t>(value);
    view.content[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}

// The low byte of the size limit is the width and the high byte the rows, as fitListWindow reads
// them. With a zero width byte the present width serves, and a negative one counts as 0.
uint16_t sizeLimitWidth(const BusView& view) {
    const uint16_t width = view.sizeLimit & 0xFF;
    return width != 0 ? width : static_cast<uint16_t>(std::max<int16_t>(view.width, 0));
}

// Gives the address bits of the header word, or 0 when they are not a bus address, so callers can
// test for "no Project LD" with a plain comparison against 0.
uint16_t projectLd(const BusConfigModel& model) {
    const uint16_t address = model.header(ModelWord::ProjectLd) & kAddressBits;
    return isBusAddress(address) ? address : 0;
}

bool projectLdHasRecord(BusConfigModel& model) {
    const uint16_t address = projectLd(model);
    return address != 0 && ldGroupAccess(kUnusedGroupNumber, address, model) != 0;
}

// The group numbers whose sides the group highlight marks: the Project
// LD's groups, or without an LD record the groups of the cursor's entry.
uint32_t highlightedGroups(BusConfigModel& model, const BusView& view) {
    // Bit g of the result stands for group g, so kGroupTableEntries must not exceed 32. Both
    // branches compare the number with it before shifting, because a shift by the mask's width or
    // more is undefined.
    uint32_t groups = 0;
    // The Project LD takes precedence. The cursor's entry counts when the LD address is missing or
    // has no record, and its group words must be current by then, which is why buildDeviceList
    // refreshes them before it calls this.
    if (projectLdHasRecord(model)) {
        std::array<uint8_t, 2 * (2 + 2 * kGroupTableEntries)> room{};
        BusList list(room);
        buildBusList(0x400, projectLd(model), model, list);
        for (uint16_t i = 0; i < list.entries(); ++i) {
            const uint16_t group = list.entry(i) & 0x3F;
            if (group < kGroupTableEntries) groups |= 1u << group;
        }
        return groups;
    }
    const uint16_t entry = listedEntry(view, view.cursor & kListCursorEntry);
    for (EntryWord w : {EntryWord::FirstGroup, EntryWord::SecondGroup}) {
        const uint16_t group = entryWord(entry, w, model) & kGroupNumberBits;
        // The entry test matters because entryWord gives 0 for a missing entry, which would
        // otherwise read as group 0 and highlight that group.
        if (entry != 0 && group < kGroupTableEntries) groups |= 1u << group;
    }
    return groups;
}

// The device-specific check of the entry's device: true when it finds an
// error.
bool deviceCheckFails(uint16_t address, BusSession& session) {
    if (session.cursor == nullptr) return false;
    // The check works on the session's one device cursor, so the cursor is moved to the entry's
    // device, checked and put back. Once saveCursorForList has returned true, every path from here
    // must reach restoreCursor, or the session would go on with another device selected.
    SavedListCursor saved;
    if (!saveCursorForList(saved, address, session)) return false;
    const bool fails = !session.cursor->record.empty() && udevice_xxxx(kDeviceCheck, *session.cursor) >= kCheckFinding;
    restoreCursor(saved, session);
    return fails;
}

// Appends text to out within its room (the last byte kept for the NUL).
struct RowWriter {
    // Two bounds apply: limit is the number of characters the caller wants at most, and the size
    // of out less one is what fits before the NUL. Characters past either are dropped and not
    // counted, so length is what was really written.
    std::span<char> out;
    size_t limit;
    size_t length = 0;
    void put(char c) {
        if (length < limit && length + 1 < out.size()) out[length++] = c;
    }
    void put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) put(text[i]);
    }
    // Ends the text at length. The buffer is not terminated until this runs, so it comes after the
    // last put.
    void finish() {
        if (!out.empty()) out[std::min(length, out.size() - 1)] = '\0';
    }
};

// Walks the template of the entry's kind letter by letter and puts each as a bar, blank, dash,
// group or address cell. For "aEzBe" with address 5 and groups 3 and 7 a view that shows groups
// gives bar, "05:03", bar, "07", bar: 10 characters. A view without groups gives bar, "05 ", bar,
// ".B", bar: 8 characters. The return value is the count written, with both outer bars.
uint16_t renderRow(std::span<char> out, uint16_t entry, uint16_t viewKind, size_t limit,
                   const BusConfigModel& model) {
    RowWriter row{out, limit};
    const bool groups = listShowsGroups(viewKind);
    const uint16_t address = entryWord(entry, EntryWord::Address, model);
    // The group words can carry online marks above the number, which buildDeviceList adds, so they
    // are masked before use as a number.
    const uint16_t first = entryWord(entry, EntryWord::FirstGroup, model) & kGroupNumberBits;
    const uint16_t second = entryWord(entry, EntryWord::SecondGroup, model) & kGroupNumberBits;
    // Keeps the address from appearing twice in templates that have both M and L. "a.M.z.L.e.."
    // with address 5 puts "05MD" in the first cell and a bare "LD" in the second.
    bool addressDrawn = false;
    std::array<char, 4> text{};
    const auto drawAddress = [&](bool withGroup) {
        listAddressText(static_cast<uint16_t>(address | (groups ? 0x4000 : 0)), text);
        // Three characters are the two digits and the separator: a colon when a group follows,
        // otherwise a blank. The group cells take just two characters and leave out the blank that
        // listGroupText adds.
        row.put(text.data(), 3);
        addressDrawn = true;
        if (withGroup && groups) {
            listGroupText(first, text);
            row.put(text.data(), 2);
        }
    };
    for (const char* p = rowTemplate(entryWord(entry, EntryWord::Kind, model)); *p != '\0'; ++p) {
        switch (*p) {
            case 'a':
            case 'e':
            case 'f':
            case 'x':
            case 'z': row.put(kBar); break;
            case '-': row.put('-'); break;
            case '.': row.put(' '); break;
            case 'A':
            case 'B':
            case 'C':
            case '0':
                if (groups) {
                    listGroupText(*p == 'B' ? second : first, text);
                    row.put(text.data(), 2);
                } else {
                    row.put('.');
                    row.put(*p);
                }
                break;
            case 'D':
            case 'E': drawAddress(true); break;
            case 'L':
            case 'M':
                if (!addressDrawn) {
                    listAddressText(address, text);
                    row.put(text.data(), 2);
                    addressDrawn = true;
                }
                row.put(*p);
                row.put('D');
                break;
            default: break;
        }
    }
    row.finish();
    return static_cast<uint16_t>(row.length);
}

// The name line of an entry: a bar, the device's name cut or padded to the
// room between the entry's bars, a bar; the length of the name shown goes
// to nameLength.
uint16_t entryNameLine(uint16_t entry, std::span<char> out, size_t rowWidth, const BusConfigModel& model,
                       uint16_t* nameLength = nullptr) {
    const auto name = deviceText(static_cast<uint16_t>(0x2000 | (entryWord(entry, EntryWord::Address, model) & kAddressBits)), model);
    // rowWidth leaves out the closing bar, so the line may be one character longer. A row of 10
    // characters has rowWidth 9 and room for 8 name characters between the two bars, which makes
    // the name line exactly as long as the row above it.
    RowWriter line{out, rowWidth + 1};
    const size_t room = rowWidth > 0 ? rowWidth - 1 : 0;
    line.put(kBar);
    size_t shown = 0;
    for (uint8_t c : name) {
        if (c == 0 || shown >= room) break;
        line.put(static_cast<char>(c));
        ++shown;
    }
    for (size_t i = shown; i < room; ++i) line.put(' ');
    line.put(kBar);
    line.finish();
    // This is the length after cutting but before padding, so it never exceeds the room between
    // the bars.
    if (nameLength != nullptr) *nameLength = static_cast<uint16_t>(shown);
    return static_cast<uint16_t>(line.length);
}

// An entry whose Lines word is still 0 counts as one line. This keeps a band's height above zero
// and makes a step down from the entry leave its band.
uint16_t entryLines(uint16_t entry, const BusConfigModel& model) {
    return std::max<uint16_t>(entryWord(entry, EntryWord::Lines, model), 1);
}

// The position in the list of the entry whose band covers the line and
// whose columns hold the column (or the nearest before it); the count when
// no band covers the line.
uint16_t entryAtLine(const BusView& view, int line, int column) {
    // Relies on the order buildDeviceList gives: entries come by rising band line, and within a
    // band by rising column. That is why the scan can stop at the first band that starts below the
    // line.
    const BusConfigModel* model = modelOf(view);
    const uint16_t count = listedCount(view);
    if (model == nullptr) return count;
    uint16_t found = count;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t entry = listedEntry(view, i);
        const int band = entryWord(entry, EntryWord::BandLine, *model);
        if (line < band) break;
        int height = 0;
        // The band's height is its tallest entry's.
        for (uint16_t j = i; j < count; ++j) {
            const uint16_t other = listedEntry(view, j);
            if (entryWord(other, EntryWord::BandLine, *model) != band) break;
            height = std::max<int>(height, entryLines(other, *model));
        }
        // Later entries of the band replace the find as long as they start at or before the
        // column. With entries at columns 0, 9 and 18, column 12 ends on the one at 9. The first
        // entry of the band is taken whatever its column, so a covered line always finds
        // something.
        if (line >= band + height) continue;
        if (found == count || entryWord(entry, EntryWord::Column, *model) <= column) found = i;
    }
    return found;
}

// A cursor is one word: the entry's position in the list in the low bits and one side bit above
// them. The position must stay within kListCursorEntry, or it would run into the side.
uint16_t cursorFor(uint16_t position, uint16_t side) { return static_cast<uint16_t>(position | side); }

// Starting from side 0, which is no side, makes nextSide look from the first one. As sidesShown
// never gives an empty set, there is a side to find when the kind word has at least one of the
// four bits or none at all.
uint16_t firstSideOf(uint16_t entry, const BusConfigModel& model) {
    return nextSide(0, sidesShown(entryWord(entry, EntryWord::Kind, model))) & kSideBits;
}

// 0x1000 is the place past the last side, from which previousSide searches backwards.
uint16_t lastSideOf(uint16_t entry, const BusConfigModel& model) {
    return previousSide(0x1000, sidesShown(entryWord(entry, EntryWord::Kind, model))) & kSideBits;
}

// The cursor's side, mapped onto a side the entry shows.
uint16_t cursorSide(const BusView& view, uint16_t entry, const BusConfigModel& model) {
    const uint16_t side = sidePresent(view.cursor & kSideBits, entryWord(entry, EntryWord::Kind, model));
    return side != 0 ? side : firstSideOf(entry, model);
}

// Scrolls so that the cursor entry's band line + 2 is visible and its
// columns (width + 10, at most the content width) are.
void followCursor(BusView& view) {
    const BusConfigModel* model = modelOf(view);
    const uint16_t entry = listedEntry(view, view.cursor & kListCursorEntry);
    if (model == nullptr || entry == 0) return;
    const int band = entryWord(entry, EntryWord::BandLine, *model);
    const int rows = std::max<int>(view.rows, 1);
    int top = view.topLine;
    const int wanted = std::max(band, std::min(band + 2, view.endLine - 1));
    if (wanted >= top + rows) top = wanted - rows + 1;
    if (band < top) top = band;
    top = std::clamp(top, 0, std::max(0, view.endLine - rows));
    view.topLine = static_cast<int16_t>(top);
    view.bottomLine = static_cast<int16_t>(std::min(top + rows, static_cast<int>(view.endLine)));
    // One column of the width is the right frame; content column 0 stands in the left frame and
    // does count as visible.
    const int visible = std::max(view.width - 1, 1);
    const int column = entryWord(entry, EntryWord::Column, *model);
    const int right = std::min<int>(column + entryWord(entry, EntryWord::RowWidth, *model) + 10, view.contentWidth);
    int left = view.leftColumn;
    if (right > left + visible) left = right - visible;
    // As with the lines, the start of the entry wins over its right end when both do not fit.
    if (column < left) left = column;
    view.leftColumn = static_cast<int16_t>(std::max(left, 0));
}

uint16_t moveCursor(BusView& view) {
    const BusConfigModel* model = modelOf(view);
    const uint16_t count = listedCount(view);
    if (model == nullptr || count == 0) return 0;
    // The position is clamped because the list may hold fewer entries than when the cursor was
    // set. Both the entry lookup and the cursor built below depend on it being in range.
    const uint16_t position = std::min<uint16_t>(view.cursor & kListCursorEntry, static_cast<uint16_t>(count - 1));
    const uint16_t entry = listedEntry(view, position);
    const int band = entryWord(entry, EntryWord::BandLine, *model);
    const int column = entryWord(entry, EntryWord::Column, *model);
    uint16_t cursor = cursorFor(position, cursorSide(view, entry, *model));
    // Moves to the entry on the given line nearest the present column and puts the cursor on its
    // first side. The line is held within the list, so a page past either end stops there, and the
    // cursor stays as it was if no band covers the line.
    const auto toLine = [&](int line) {
        line = std::clamp(line, 0, std::max(0, view.endLine - 1));
        const uint16_t at = entryAtLine(view, line, column);
        if (at < count) cursor = cursorFor(at, firstSideOf(listedEntry(view, at), *model));
    };
    // A page is one line less than the window, but at least one, so that the paging keys still
    // move in a window of a single row.
    const int pageLines = std::max(view.rows - 1, 1);
    switch (static_cast<uint16_t>(view.lastKey)) {
        case kKeyUp:
        case kKeyUpAlt:
            if (band > 0) toLine(band - 1);
            break;
        case kKeyDown:
        case kKeyDownAlt:
            // The entry's own line count leads to the first line of the next band, as one build
            // gives all its entries the same number of lines. In the last band the sum reaches
            // endLine and the cursor stays.
            if (band + entryLines(entry, *model) < view.endLine) toLine(band + entryLines(entry, *model));
            break;
        case kKeyPgUp: toLine(band - pageLines); break;
        case kKeyPgDn: toLine(band + pageLines); break;
        case kKeyLeft:
        case kKeyLeftAlt: cursor = nextListEntry(kListPreviousSide, cursor, view); break;
        case kKeyRight:
        case kKeyRightAlt: cursor = nextListEntry(kListNextSide, cursor, view); break;
        case kKeyEnd: {
            const uint16_t last = static_cast<uint16_t>(count - 1);
            cursor = cursorFor(last, firstSideOf(listedEntry(view, last), *model));
            break;
        }
        default: break;
    }
    view.cursor = cursor;
    // formMark is the position that buildDeviceList goes back to, so it has to follow each move.
    // Otherwise the next rebuild would throw the cursor back.
    view.formMark = cursor;
    followCursor(view);
    return 0;
}

uint16_t entryColour(uint16_t entry, const BusConfigModel& model) {
    // An error outranks a highlight. Of the Highlight word just the four side bits count, since
    // the new-band and last-entry flags are stored in the same word and must not colour the entry.
    if (entryWord(entry, EntryWord::ErrorMark, model) & kEntryErrorMark) return g_colorErrorMessage;
    if (entryWord(entry, EntryWord::Highlight, model) & 0x0F) return g_colorStatusLineActive;
    return kAttrWindow;
}

// Writes a text at a content line and column of the list.  The list's
// column 0 is the window's left frame column, so that the bar that opens a
// band's first entry stands in the frame; the text is cut at the right
// frame.
void writeAt(const BusView& view, int line, int column, const char* text, size_t length, uint16_t colour) {
    const int visible = view.width - 1;
    int from = column - view.leftColumn;
    size_t skip = 0;
    // Text that starts left of the scrolled window loses its hidden part. At column 40 with
    // leftColumn 45, five characters are skipped and the rest starts at window column 0.
    if (from < 0) {
        skip = static_cast<size_t>(-from);
        from = 0;
    }
    if (skip >= length || from >= visible) return;
    const size_t n = std::min(length - skip, static_cast<size_t>(visible - from));
    std::array<char, kLineBytes> piece{};
    // The buffer starts zeroed and its last byte is left alone, so the piece stays terminated even
    // when the text is cut.
    std::memcpy(piece.data(), text + skip, std::min(n, piece.size() - 1));
    win_writeText(static_cast<int16_t>(view.window), static_cast<int16_t>(from),
                  static_cast<int16_t>(view.contentRow + line - view.topLine), colour, piece.data());
}

// A blank content row: the bar in column 0, blanks up to the right frame.
std::string blankRow(const BusView& view) {
    std::string row(static_cast<size_t>(std::max(view.width - 1, 1)), ' ');
    row[0] = kBar;
    return row;
}

// Draws the lines of one entry that lie in first .. last - 1 and on the
// window.
void drawEntry(const BusView& view, uint16_t entry, int first, int last, uint16_t colour) {
    const BusConfigModel* model = modelOf(view);
    if (model == nullptr || entry == 0) return;
    const int band = entryWord(entry, EntryWord::BandLine, *model);
    const int column = entryWord(entry, EntryWord::Column, *model);
    // The stored width leaves out the closing bar, which is added back here. Two neighbours in a
    // band both draw the bar between them, so it has the colour of whichever was drawn last.
    const size_t width = entryWord(entry, EntryWord::RowWidth, *model) + 1u;
    std::array<char, kLineBytes> text{};
    const int lines = entryLines(entry, *model);
    for (int l = 0; l < lines; ++l) {
        const int line = band + l;
        // Skips lines outside the requested range as well as those scrolled off the window.
        // writeAt clips columns but not rows, so rows must be filtered here.
        if (line < first || line >= last || line < view.topLine || line >= view.bottomLine) continue;
        size_t length = 0;
        if (l == 0) {
            length = renderRow(text, entry, view.viewKind, width, *model);
        } else {
            length = entryNameLine(entry, text, width - 1, *model);
        }
        writeAt(view, line, column, text.data(), length, colour);
    }
}

void drawLines(BusView& view) {
    const BusConfigModel* model = modelOf(view);
    if (model == nullptr || !(view.style & kViewShown)) return;
    const std::string blanks = blankRow(view);
    // For this request drawFrom and drawTo are content lines, the second one past the end. The
    // handler uses the same two fields for a device word and a group word on other requests, so
    // the range must be set anew before drawing.
    const int first = std::max(view.drawFrom, view.topLine);
    const int last = std::min(view.drawTo, view.bottomLine);
    // The rows are blanked first because bands differ in width and the entries cover just their
    // own columns. Drawing the entries first would wipe them out.
    for (int line = first; line < last; ++line)
        win_writeText(static_cast<int16_t>(view.window), 0, static_cast<int16_t>(view.contentRow + line - view.topLine),
                      kAttrWindow, blanks.c_str());
    for (uint16_t i = 0; i < listedCount(view); ++i) {
        const uint16_t entry = listedEntry(view, i);
        // The entry under the cursor gets the cursor colour only while a highlight is on the
        // screen, which shownCursor tells. Without it the entry keeps its error, highlight or
        // plain colour.
        const uint16_t colour = view.shownCursor != kViewNoCursor && i == (view.cursor & kListCursorEntry)
                                    ? listCursorColour()
                                    : entryColour(entry, *model);
        drawEntry(view, entry, first, last, colour);
    }
}

void drawCursorEntry(BusView& view, uint16_t cursor, bool highlighted) {
    const BusConfigModel* model = modelOf(view);
    if (model == nullptr || !(view.style & kViewShown) || cursor == kViewNoCursor) return;
    const uint16_t entry = listedEntry(view, cursor & kListCursorEntry);
    if (entry == 0) return;
    drawEntry(view, entry, view.topLine, view.bottomLine,
              highlighted ? listCursorColour() : entryColour(entry, *model));
}

void clearWindow(BusView& view) {
    const BusConfigModel* model = modelOf(view);
    if (model == nullptr || !(view.style & kViewShown)) return;
    const auto window = static_cast<int16_t>(view.window);
    const std::string blanks = blankRow(view);
    for (int r = 0; r < view.rows; ++r)
        win_writeText(window, 0, static_cast<int16_t>(view.contentRow + r), kAttrWindow, blanks.c_str());
    std::array<char, 80> title{};
    const std::string text = listTitle(view.viewKind, *model);
    const int16_t at = centreTitle(view.width, title, text.c_str());
    // The title starts at column 1 at the earliest, so that a long one does not overwrite the
    // frame corner.
    win_writeText(window, std::max<int16_t>(at, 1), 0, g_colorEditorActive, title.data());
}

}  // namespace

// Picks a colour for the cursor that can be told from both marks. If "Editors active" is 0x1F and
// the error colour is 0x1F too, the swapped 0xF1 is tried next, then 0x17 and 0x9F. Just the low
// byte of each colour is compared and returned.
uint16_t listCursorColour() {
    // The marks: an error, then a highlighted side.
    const uint16_t marks[] = {static_cast<uint16_t>(g_colorErrorMessage & 0xFF),
                              static_cast<uint16_t>(g_colorStatusLineActive & 0xFF)};
    const auto isMark = [&](uint16_t colour) { return colour == marks[0] || colour == marks[1]; };
    const auto active = static_cast<uint16_t>(g_colorEditorActive & 0xFF);
    const auto swapped = static_cast<uint16_t>((active & 0x0F) << 4 | (active >> 4));
    // "Editors active"; when a mark has it, the same colours the other way
    // round; then with the foreground's or the background's brightness
    // changed.  At least three of these always differ, so two marks never
    // take them all.
    for (const uint16_t colour : {active, swapped, static_cast<uint16_t>(active ^ 0x08),
                                  static_cast<uint16_t>(active ^ 0x80)})
        if (!isMark(colour)) return colour;
    return active;
}

// ---------------------------------------------------------------------------

uint16_t entryWord(uint16_t entry, EntryWord w, const BusConfigModel& model) {
    // An entry is a byte offset into the model, and its words lie two bytes apart. Offset 0 means
    // no entry and reads as 0, so the result of a failed lookup can be passed in directly.
    if (entry == 0) return 0;
    return model.word(entry + 2u * static_cast<uint16_t>(w));
}

void setEntryWord(uint16_t entry, EntryWord w, uint16_t value, BusConfigModel& model) {
    if (entry != 0) model.setWord(entry + 2u * static_cast<uint16_t>(w), value);
}

uint16_t listedCount(const BusView& view) {
    // The stored count is capped by the room of the list, so loops over the entries stay within
    // the content whatever word 0 holds.
    return std::min<uint16_t>(contentWord(view, 0), kListContentEntries);
}

uint16_t listedEntry(const BusView& view, uint16_t i) {
    if (i >= listedCount(view)) return 0;
    return contentWord(view, static_cast<uint16_t>(i + 1));
}

// Finds a display entry by its number, which counts from 1, and checks it against the device table
// as the flags ask. Any failed check gives 0. A missing entry is reported only when asked for,
// while a differing address or kind is reported each time its check is on.
uint16_t displayEntry(uint16_t flags, uint16_t index, const BusConfigModel& model) {
    index &= 127;
    if (index < 1 || index > displayCount(model)) {
        if (flags & kEntryReportMissing) reportInconsistency(kMissingEntry);
        return 0;
    }
    const uint16_t entry = displayEntryAt(index, model);  // reports a bad offset itself
    if (entry == 0) return 0;
    const uint16_t address = model.word(entry) & kAddressBits;
    const uint16_t record = isBusAddress(address) ? deviceTableEntry(address, model) : 0;
    if (flags & kEntryCheckAddress) {
        // The order of the tests matters: the record must exist and its four bytes must lie in the
        // used part of the model before its words are read.
        if (record == 0 || !model.inUse(record, 4) || (model.word(record) & kAddressBits) != address) {
            reportInconsistency(kEntryAddressDiffers);
            return 0;
        }
    }
    if (flags & kEntryCheckKind) {
        if (record == 0 || !model.inUse(record, 4) || model.word(record + 2u) != model.word(entry + 2u)) {
            reportInconsistency(kEntryKindDiffers);
            return 0;
        }
    }
    return entry;
}

// Bits 0 to 2 of the kind give the column and bits 4 to 6 the row of eight; bit 3 is ignored. 0x16
// gives 6 + 8 = 14, "a-x.L..e..". From 32 on the index moves down by 10: 0x26 gives 6 + 16 - 10 =
// 12, "a.L.z-zBf..". The result can be negative, as 0x80 gives -10, so it needs the range check in
// rowTemplate.
int rowTemplateIndex(uint16_t kindWord) {
    const int index = (kindWord & 7) | ((kindWord >> 1) & 0x38);
    return (kindWord & 0xFF) < 32 ? index : index - 10;
}

const char* rowTemplate(uint16_t kindWord) {
    const int index = rowTemplateIndex(kindWord);
    if (index < 0 || index >= static_cast<int>(std::size(kTemplates)) || kTemplates[index] == nullptr)
        return kFallbackTemplate;
    return kTemplates[index];
}

// The modes that show groups must stay adjacent numbers from kListWithNames to kListLastGroupMode
// for this range test to hold.
bool listShowsGroups(uint16_t viewKind) {
    const uint16_t mode = viewKind & kListModeBits;
    return mode >= kListWithNames && mode <= kListLastGroupMode;
}

void listGroupText(uint16_t group, std::span<char, 4> out) {
    // Both forms fill the four bytes exactly, three characters and the NUL: 7 gives "07 ", and a
    // number from 32 on gives "-- " for no group.
    if (group >= 32)
        std::memcpy(out.data(), "-- ", 4);
    else
        std::snprintf(out.data(), out.size(), "%02u ", static_cast<unsigned>(group));
}

void listAddressText(uint16_t addressWord, std::span<char, 4> out) {
    // The remainder keeps the number at two digits, so the text fits its four bytes. Address 5
    // gives "05 ", or "05:" when bit 0x4000 asks for the colon.
    std::snprintf(out.data(), out.size(), "%02u%c", static_cast<unsigned>(addressWord & kAddressBits) % 100,
                  (addressWord & 0x4000) ? ':' : ' ');
}

uint16_t entryRowLayout(uint16_t viewKind, uint16_t entry, BusConfigModel& model) {
    std::array<char, kLineBytes> text{};
    // The row is rendered from the entry's kind and group words, so these must be set before. The
    // limit of 255 characters keeps the width at 254 or less, which fits the low byte of the
    // return value.
    const uint16_t length = renderRow(text, entry, viewKind, kLineBytes - 1, model);
    // Neighbouring entries share the bar between them: the width counts it
    // once.
    const auto rowWidth = static_cast<uint16_t>(length > 0 ? length - 1 : 0);
    const bool names = (viewKind & kListModeBits) == kListWithNames;
    const uint16_t nameKind = names ? 1 : 0;
    uint16_t nameLength = 0;
    if (names) entryNameLine(entry, text, rowWidth, model, &nameLength);
    const uint16_t lines = names ? 2 : 1;
    setEntryWord(entry, EntryWord::NameLineKind, nameKind, model);
    setEntryWord(entry, EntryWord::RowWidth, rowWidth, model);
    setEntryWord(entry, EntryWord::NameLength, nameLength, model);
    setEntryWord(entry, EntryWord::Lines, lines, model);
    // Every side shows on all of the entry's lines.
    const uint16_t sides = sidesShown(entryWord(entry, EntryWord::Kind, model));
    // Sides that the kind does not show get 0 lines. They are written too, so that nothing stays
    // behind from an earlier kind of the same entry.
    for (uint16_t i = 0; i < 4; ++i)
        setEntryWord(entry, static_cast<EntryWord>(static_cast<uint16_t>(EntryWord::SideLines) + i),
                     (sides & kSideOrder[i]) ? lines : 0, model);
    return static_cast<uint16_t>((nameKind << 8) | rowWidth);
}

uint16_t renderEntryRow(std::span<char> out, uint16_t entry, const BusView& view) {
    const BusConfigModel* model = modelOf(view);
    if (model == nullptr || out.empty()) {
        if (!out.empty()) out[0] = '\0';
        return 0;
    }
    // Uses the width that entryRowLayout stored, plus the closing bar, so the entry must have been
    // laid out. A width of 0 cuts the row to a single character.
    return renderRow(out, entry, view.viewKind, entryWord(entry, EntryWord::RowWidth, *model) + 1u, *model);
}

// Finds the next shown side after the current one and keeps the address bits of the input. With
// sides 0x500, side 0x100 leads to 0x400 and 0x400 to kNoSide. An unknown or empty side starts the
// search at the first.
uint16_t nextSide(uint16_t current, uint16_t sides) {
    const uint16_t at = sideIndex(current & kSideBits);
    for (uint16_t i = at >= 4 ? 0 : at + 1; i < 4; ++i)
        if (sides & kSideOrder[i]) return static_cast<uint16_t>((current & kAddressBits) | kSideOrder[i]);
    return kNoSide;
}

uint16_t previousSide(uint16_t current, uint16_t sides) {
    // The mask is wider than the four sides so that 0x1000, the place past the last one, is seen.
    // An unknown side starts there too: with sides 0x500 the search from 0x1000 gives 0x400, then
    // 0x100.
    const uint16_t side = current & 0x1F00;
    const int at = side == 0x1000 || sideIndex(side) >= 4 ? 4 : sideIndex(side);
    for (int i = at - 1; i >= 0; --i)
        if (sides & kSideOrder[i]) return static_cast<uint16_t>((current & kAddressBits) | kSideOrder[i]);
    return kNoSide;
}

uint16_t sidePresent(uint16_t side, uint16_t kindWord) {
    const uint16_t shown = kindWord & kSideBits;
    // A kind word without side bits stands for a device with just the first side, the same rule
    // that sidesShown applies. The two must agree, or the cursor could stand on a side that the
    // search functions do not find.
    if (shown == 0) return side == kFirstSide ? kFirstSide : 0;
    return sideIndex(side) < 4 ? static_cast<uint16_t>(shown & side) : 0;
}

uint16_t sidesShown(uint16_t kindWord) {
    const uint16_t shown = kindWord & kSideBits;
    return shown != 0 ? shown : kFirstSide;
}

uint16_t sideLines(uint16_t viewKind, uint16_t cursor, uint16_t entry, const BusConfigModel& model) {
    (void)viewKind;
    // A side the entry does not show comes back as 0, which sideIndex turns into 4, so the lookup
    // below stays within the four line words.
    const uint16_t i = sideIndex(sidePresent(cursor & kSideBits, entryWord(entry, EntryWord::Kind, model)));
    if (i >= 4) return 0;
    return entryWord(entry, static_cast<EntryWord>(static_cast<uint16_t>(EntryWord::SideLines) + i), model);
}

uint16_t nextListEntry(uint16_t request, uint16_t lineOrCursor, const BusView& view) {
    const BusConfigModel* model = modelOf(view);
    const uint16_t count = listedCount(view);
    if (model == nullptr || count == 0) return lineOrCursor;
    // Without a direction flag lineOrCursor is a content line, and the entry there nearest the
    // present cursor's column is chosen. With a flag it is a cursor word. A line that no band
    // covers leaves the cursor unchanged.
    if (!(request & (kListNextSide | kListPreviousSide))) {
        int16_t column = 0;
        const uint16_t current = listedEntry(view, view.cursor & kListCursorEntry);
        column = static_cast<int16_t>(entryWord(current, EntryWord::Column, *model));
        const uint16_t at = entryAtLine(view, lineOrCursor, column);
        if (at >= count) return view.cursor;
        return cursorFor(at, firstSideOf(listedEntry(view, at), *model));
    }
    const uint16_t position = std::min<uint16_t>(lineOrCursor & kListCursorEntry, static_cast<uint16_t>(count - 1));
    const uint16_t entry = listedEntry(view, position);
    const uint16_t sides = sidesShown(entryWord(entry, EntryWord::Kind, *model));
    const uint16_t side = sidePresent(lineOrCursor & kSideBits, entryWord(entry, EntryWord::Kind, *model));
    const uint16_t from = side != 0 ? side : firstSideOf(entry, *model);
    // Goes through the sides of the entry first, then to the first side of the next entry. At the
    // last side of the last entry the cursor stays, without wrapping round.
    if (request & kListNextSide) {
        const uint16_t next = nextSide(from, sides);
        if (next != kNoSide) return cursorFor(position, next & kSideBits);
        if (position + 1 >= count) return cursorFor(position, from);
        return cursorFor(static_cast<uint16_t>(position + 1), firstSideOf(listedEntry(view, position + 1), *model));
    }
    // Backwards the previous entry is entered at its last side, so that this path visits the same
    // stops as the forward one in reverse.
    const uint16_t previous = previousSide(from, sides);
    if (previous != kNoSide) return cursorFor(position, previous & kSideBits);
    if (position == 0) return cursorFor(position, from);
    return cursorFor(static_cast<uint16_t>(position - 1), lastSideOf(listedEntry(view, position - 1), *model));
}

uint16_t onlineMarks(uint16_t group, uint16_t address, const BusDeviceMasks* masks) {
    if (masks == nullptr) return 0;
    // Each bit here says that one of the reads failed. The bytes of that read are then ignored, so
    // old or empty data sets no mark; a failed read looks the same as a clear bit.
    const uint8_t failed = masks->bytes[BusDeviceMasks::kErrorBits];
    uint16_t marks = 0;
    // The four status bytes of request 108 hold one bit per I/O group.
    const uint16_t number = group & kGroupNumberBits;
    // Group 10, for example, is bit 2 of the second status byte. The range test keeps "no group"
    // numbers from reading past the status bytes.
    if (number < kGroupTableEntries && !(failed & BusDeviceMasks::kRead108Failed) &&
        (masks->bytes[BusDeviceMasks::kStatus108 + number / 8] & (1u << (number % 8))))
        marks |= kOnlineGroupRunning;
    const uint16_t device = address & kAddressBits;
    // An address off the bus has no bit in the device bitmaps, so just the group's mark is
    // returned for it.
    if (device < kFirstBusAddress || device > kLastBusAddress) return marks;
    // The bitmaps start at the first bus address: the address 9 above it is in byte 1, bit 1.
    const int byte = (device - kFirstBusAddress) / 8;
    const uint8_t bit = static_cast<uint8_t>(1u << ((device - kFirstBusAddress) % 8));
    // Ties a bitmap to the flag of the read that filled it and to the mark it sets, so one loop
    // can serve all four.
    struct Bitmap {
        int at;
        uint8_t readFailed;
        uint16_t mark;
    };
    static constexpr Bitmap kBitmaps[] = {
        {BusDeviceMasks::kBitmap104, BusDeviceMasks::kRead104Failed, kOnlineIn104},
        {BusDeviceMasks::kBitmap103, BusDeviceMasks::kRead103Failed, kOnlineIn103},
        {BusDeviceMasks::kBitmap101, BusDeviceMasks::kRead101Failed, kOnlineIn101},
        {BusDeviceMasks::kBitmap102, BusDeviceMasks::kRead102Failed, kOnlineIn102},
    };
    for (const Bitmap& b : kBitmaps)
        if (!(failed & b.readFailed) && (masks->bytes[b.at + byte] & bit)) marks |= b.mark;
    return marks;
}

std::string listTitle(uint16_t viewKind, const BusConfigModel& model) {
    const uint16_t mode = viewKind & kListModeBits;
    // The mode decides the title before the options do, so an option is named only in views
    // outside the names and group modes. Of several options the first in this chain wins.
    const char* text = "Display by device";
    if (mode == kListWithNames)
        text = "Device:group & name";
    else if (mode >= kListByGroup && mode <= kListLastGroupMode)
        text = "Display by group";
    else if (viewKind & kListOnlyProject)
        text = "Only 1 project";
    else if (viewKind & kListHighlightGroups)
        text = "Highlight groups";
    else if (viewKind & kListHighlightOnline)
        text = "Highlight ON-LINE";
    std::array<char, 4> address{};
    const uint16_t ld = projectLd(model);
    if (ld != 0) listAddressText(ld, address);
    std::string title = text;
    title += " (Project LD : ";
    // Takes the two digits without the blank that listAddressText adds; "--" stands for no valid
    // Project LD address.
    title += ld != 0 ? std::string(address.data(), 2) : std::string("--");
    title += ")";
    return title;
}

uint16_t buildDeviceList(uint16_t request, BusSession& session) {
    BusView* view = session.views[0];
    if (view == nullptr || session.model == nullptr) return 0;
    BusConfigModel& model = *session.model;
    uint16_t kind = view->viewKind;
    // These requests are the mode numbers themselves: the number replaces the mode bits and leaves
    // the options alone. Requests that match no branch keep the kind and just rebuild the list.
    if (request >= kListByDevice && request <= 4) {
        kind = static_cast<uint16_t>((kind & ~kListModeBits) | request);
    } else if (request == kListClearOptions) {
        kind &= static_cast<uint16_t>(~kListOptionBits);
    } else if (request == kListSetHighlightGroups || request == kListSetHighlightGroupsToo) {
        kind |= kListHighlightGroups;
    } else if (request == kListSetOnlyProject) {
        // Without the Project LD's record there is no project to keep to.
        if (projectLdHasRecord(model))
            kind |= kListOnlyProject;
        else
            kind = static_cast<uint16_t>((kind & ~(kListModeBits | kListOnlyProject)) | kListByDevice);
    } else if (request == kListRebuild && (kind & kListModeBits) == 0) {
        // Applies when no mode was chosen yet. Online, the kind is replaced outright by names with
        // online highlights; offline, options that are already set stay.
        kind = (session.flags & kBusOnline) ? static_cast<uint16_t>(kListWithNames | kListHighlightOnline)
                                            : static_cast<uint16_t>(kind | kListWithNames);
    }
    view->viewKind = kind;

    const uint16_t count = displayCount(model);
    // The cursor's groups first: the group highlight may follow them.
    uint16_t position = std::min<uint16_t>(view->formMark & kListCursorEntry,
                                           count > 0 ? static_cast<uint16_t>(count - 1) : 0);
    // This lookup still reads the list of the previous build, because the content is not
    // overwritten until the loop below. Before a first build with an empty content there is no
    // entry, and nothing is refreshed.
    const uint16_t cursorEntry = listedEntry(*view, position);
    if (cursorEntry != 0) {
        const uint16_t address = entryWord(cursorEntry, EntryWord::Address, model) & kAddressBits;
        setEntryWord(cursorEntry, EntryWord::FirstGroup, groupOfDevice(address | kFirstSide, model), model);
        setEntryWord(cursorEntry, EntryWord::SecondGroup, groupOfDevice(address | kSecondSide, model), model);
    }
    // Worked out once, before the loop, since it may depend on the cursor's entry in the old list,
    // which the loop replaces. A mask of 0 makes the group highlight mark nothing.
    const uint32_t highlightGroups =
        (kind & (kListHighlightGroups | kListOnlyProject)) ? highlightedGroups(model, *view) : 0;

    uint16_t listed = 0;
    bool full = false;
    for (uint16_t i = 1; i <= count; ++i) {
        // The address check is asked for so that the device's record can be read without further
        // tests below. The kind is not checked, as it is copied fresh from the record here.
        const uint16_t entry = displayEntry(kEntryCheckAddress, i, model);
        if (entry == 0) continue;
        const uint16_t address = model.word(entry) & kAddressBits;
        const uint16_t record = deviceTableEntry(address, model);
        const uint16_t kindWord = model.word(record + 2u);
        setEntryWord(entry, EntryWord::Kind, kindWord, model);
        uint16_t first = groupOfDevice(address | kFirstSide, model);
        uint16_t second = groupOfDevice(address | kSecondSide, model);
        // The templates of these kinds, such as "a.L.z-zBf.." for 0x26, have a single group cell,
        // B, which shows the second group word. The swap puts the first side's group there.
        if ((kindWord & 0xFF) > 32 && (kindWord & 0x0F) == 6) std::swap(first, second);
        setEntryWord(entry, EntryWord::FirstGroup, first, model);
        setEntryWord(entry, EntryWord::SecondGroup, second, model);
        setEntryWord(entry, EntryWord::ErrorMark, 0, model);
        setEntryWord(entry, EntryWord::BandWidth, 0, model);
        if (deviceCheckFails(address, session)) setEntryWord(entry, EntryWord::ErrorMark, kEntryErrorMark, model);
        uint16_t highlight = 0;
        const uint16_t sides = sidesShown(kindWord);
        for (uint16_t s = 0; s < 4; ++s) {
            if (!(sides & kSideOrder[s])) continue;
            // The third and fourth side have no group word of their own, so the group highlight
            // cannot mark them.
            const uint16_t group = s == 0 ? first : (s == 1 ? second : kNoGroup);
            if (highlightGroups != 0 && group < kGroupTableEntries && (highlightGroups & (1u << group)))
                highlight |= static_cast<uint16_t>(1u << s);
            if (kind & kListHighlightOnline) {
                const uint16_t marks =
                    onlineMarks(group, static_cast<uint16_t>(address | kSideOrder[s]), session.deviceMasks);
                // Online, a side is marked when its group is not reported as running or its device
                // is set in bitmap 104. Without device masks there are no marks at all, so each
                // shown side is highlighted.
                if (!(marks & kOnlineGroupRunning) || (marks & kOnlineIn104))
                    highlight |= static_cast<uint16_t>(1u << s);
            }
        }
        if (kind & kListHighlightOnline) {
            // Online, each group word carries the marks of its group and of
            // the device's address, so that the entry reported under the
            // cursor tells the bus state of the side.
            for (const auto& [word, group] : {std::pair{EntryWord::FirstGroup, first},
                                              std::pair{EntryWord::SecondGroup, second}}) {
                const uint16_t marks = onlineMarks(group, address, session.deviceMasks);
                setEntryWord(entry, word, static_cast<uint16_t>(group | (marks & kOnlineMarkBits)), model);
            }
        }
        // Writes the whole word, which also clears the new-band and last-entry flags of the
        // previous build. The layout below adds them again, so this must come first.
        setEntryWord(entry, EntryWord::Highlight, highlight, model);
        // An entry left out here has already had its kind, groups and marks refreshed; it just
        // gets no place in the list.
        if ((kind & kListOnlyProject) && (highlight & 0x0F) == 0) continue;
        if (listed >= kListContentEntries) {
            // The loop goes on when the list is full, so the remaining entries are still refreshed
            // and the lack of room is reported once instead of for each entry.
            full = true;
            continue;
        }
        setContentWord(*view, static_cast<uint16_t>(listed + 1), entry);
        ++listed;
    }
    // The count is written before the layout, since listedEntry refuses positions at or past it.
    setContentWord(*view, 0, listed);
    if (full) reportNoRoom();

    // Bands: entries side by side until the next would pass the limit.
    const int limit = std::max<int>(sizeLimitWidth(*view) - 4, 1);
    int bandLine = 0;
    int column = 0;
    int bandHeight = 0;
    int widest = 0;
    uint16_t bandFirst = 0;
    // The band's width, with its closing bar, goes to its first and last entry, not to those
    // between. The widest band later sets the content width.
    const auto closeBand = [&](uint16_t lastInBand) {
        const auto width = static_cast<uint16_t>(column + 1);
        setEntryWord(listedEntry(*view, bandFirst), EntryWord::BandWidth, width, model);
        setEntryWord(listedEntry(*view, lastInBand), EntryWord::BandWidth, width, model);
        widest = std::max<int>(widest, width);
    };
    for (uint16_t i = 0; i < listed; ++i) {
        const uint16_t entry = listedEntry(*view, i);
        const uint16_t rowWidth = entryRowLayout(kind, entry, model) & 0xFF;
        // The extra 1 is the closing bar. With limit 76 and rows of width 9, the eighth entry at
        // column 63 ends at 73 and fits, while the ninth would need 82 and opens a new band. An
        // entry wider than the limit gets a band of its own, as the first in a band is placed
        // untested.
        if (i > 0 && column + rowWidth + 1 > limit) {
            closeBand(static_cast<uint16_t>(i - 1));
            bandLine += bandHeight;
            column = 0;
            bandHeight = 0;
            bandFirst = i;
            setEntryWord(entry, EntryWord::Highlight,
                         static_cast<uint16_t>(entryWord(entry, EntryWord::Highlight, model) | kEntryNewBand), model);
        }
        setEntryWord(entry, EntryWord::BandLine, static_cast<uint16_t>(bandLine), model);
        setEntryWord(entry, EntryWord::Column, static_cast<uint16_t>(column), model);
        column += rowWidth;
        bandHeight = std::max<int>(bandHeight, entryLines(entry, model));
    }
    if (listed > 0) {
        closeBand(static_cast<uint16_t>(listed - 1));
        const uint16_t last = listedEntry(*view, static_cast<uint16_t>(listed - 1));
        setEntryWord(last, EntryWord::Highlight,
                     static_cast<uint16_t>(entryWord(last, EntryWord::Highlight, model) | kEntryLast), model);
    }
    view->firstLine = 0;
    view->endLine = static_cast<int16_t>(bandLine + bandHeight);
    view->contentWidth = static_cast<int16_t>(widest + 2);
    if (listed == 0) {
        view->cursor = 0;
    } else {
        // The cursor keeps its position number, not its device, and falls back to the last entry
        // when the list became shorter. Its side is then mapped onto one the entry shows.
        position = std::min<uint16_t>(view->formMark & kListCursorEntry, static_cast<uint16_t>(listed - 1));
        const uint16_t entry = listedEntry(*view, position);
        view->cursor = cursorFor(position, cursorSide(*view, entry, model));
    }
    view->formMark = view->cursor;
    return 0;
}

namespace {

// The list's window takes the whole of its size limit: the rows below its
// title and above its bottom frame, and the width, so that the list does
// not jump as entries come and go.
void fitListWindow(BusView& view) {
    if (view.sizeLimit == 0) return;
    // The rows above the content and the bottom frame are taken off. A size limit of 0x1950 is 25
    // rows by 80 columns, and with contentRow 1 it leaves 23 rows for the list.
    view.rows = static_cast<int16_t>(std::max((view.sizeLimit >> 8) - view.contentRow - 1, 1));
    view.width = static_cast<int16_t>(std::max(view.sizeLimit & 0xFF, 3));
}

}  // namespace

uint16_t listViewHandler(BusView& view, int16_t request) {
    BusSession* session = sessionOf(view);
    // Without a session, a model or any display entry each request is ignored, and the view's
    // fields stay as they are.
    if (session == nullptr || session->model == nullptr || displayCount(*session->model) == 0) return 0;
    BusConfigModel& model = *session->model;
    switch (request) {
        case kViewPrepare:
            buildDeviceList(kListRebuild, *session);
            fitListWindow(view);
            // The view is prepared but not yet shown, so the drawing functions do nothing until
            // kViewShown is set again.
            view.style = static_cast<uint16_t>((view.style | kViewPrepared) & ~kViewShown);
            return 0;
        case kViewClear: clearWindow(view); return 0;
        case kViewUpdate: {
            const uint16_t entry = listedEntry(view, view.cursor & kListCursorEntry);
            if (entry == 0) return 0;
            const uint16_t side = cursorSide(view, entry, model);
            // Reports what is under the cursor through the draw fields: the device address with
            // its side bit in drawFrom, the group word of that side in drawTo. Sides other than
            // the second report the first group, and online the word carries the bus marks as
            // well.
            view.drawFrom = static_cast<int16_t>((entryWord(entry, EntryWord::Address, model) & kAddressBits) | side);
            view.drawTo = static_cast<int16_t>(
                entryWord(entry, side == kSecondSide ? EntryWord::SecondGroup : EntryWord::FirstGroup, model));
            return 0;
        }
        case -7: {
            // The reverse of the report: drawFrom names a device and side, and the cursor goes to
            // the listed entry with that address. A side the entry does not show becomes its
            // first, and a device that is not in the list leaves the cursor alone.
            const uint16_t address = static_cast<uint16_t>(view.drawFrom) & kAddressBits;
            for (uint16_t i = 0; i < listedCount(view); ++i) {
                const uint16_t entry = listedEntry(view, i);
                if ((entryWord(entry, EntryWord::Address, model) & kAddressBits) != address) continue;
                const uint16_t side = sidePresent(static_cast<uint16_t>(view.drawFrom) & kSideBits,
                                                  entryWord(entry, EntryWord::Kind, model));
                view.cursor = cursorFor(i, side != 0 ? side : firstSideOf(entry, model));
                view.formMark = view.cursor;
                followCursor(view);
                break;
            }
            return 0;
        }
        case kViewTestPosition: return moveCursor(view);
        case kViewDrawHighlight: drawCursorEntry(view, view.cursor, true); return 0;
        // Takes the highlight off the entry where it was last shown, not where the cursor is now,
        // since the cursor may have moved in between.
        case kViewRemoveHighlight: drawCursorEntry(view, view.shownCursor, false); return 0;
        case kViewDrawLines: drawLines(view); return 0;
        default: return 0;
    }
}

bool saveCursorForList(SavedListCursor& saved, uint16_t addressWord, BusSession& session) {
    if (session.cursor == nullptr || session.model == nullptr) return false;
    DeviceCursor& cursor = *session.cursor;
    saved.cursor = cursor;
    // The text is copied apart from the cursor's fields, up to the room in saved. Both copies must
    // be made before selectDevice moves the cursor to the other device.
    saved.textBytes = std::min(cursor.textBuffer.size(), saved.text.size());
    std::copy_n(cursor.textBuffer.begin(), saved.textBytes, saved.text.begin());
    selectDevice(cursor.pendingToken, addressWord & kAddressBits, cursor, *session.model);
    // True means the cursor was moved and restoreCursor is due; on false nothing was changed.
    return true;
}

void restoreCursor(const SavedListCursor& saved, BusSession& session) {
    if (session.cursor == nullptr) return;
    *session.cursor = saved.cursor;
    // Runs after the cursor is assigned, so that the bytes go into the text buffer of the restored
    // cursor. The length is checked against that buffer again.
    const size_t n = std::min(saved.textBytes, session.cursor->textBuffer.size());
    std::copy_n(saved.text.begin(), n, session.cursor->textBuffer.begin());
}

void prepareDeviceList(BusSession& session) {
    BusView* list = session.views[0];
    // Clears the flag that kViewPrepare sets. The list itself is not rebuilt here, and its content
    // stays in place until the next build.
    if (list != nullptr) list->style &= static_cast<uint16_t>(~kViewPrepared);
}
