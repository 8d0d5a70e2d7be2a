// The device and group list of the bus configurator: row templates, sides,
// the band layout, the cursor, the title and options, inconsistent entries,
// the content's bounds and the screens of the list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "busmodel.h"
#include "buscfg/devicelist.h"
#include "goldenscreen.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// The list view of a builder's session at a screen's size: the window from
// row 1 down to the message line, the whole width.
class DeviceList : public BusScreenFixture {
protected:
    // The screen size is set in the constructor, which runs before SetUp, so the base fixture's
    // SetUp already finds the console at its final size.
    explicit DeviceList(int16_t screenRows = 25) : rows_(screenRows) {
        console.setSize(80, screenRows);
        console.setLargestWindow(80, screenRows);
    }
    // view_ is null until this has run. placeView comes last because it writes through view_; the
    // window itself is not opened here but by show(), and most tests work on the built list
    // without a screen.
    void SetUp() override {
        BusScreenFixture::SetUp();
        g_busRepaint = 1;
        view_ = &bus.view(0);
        view_->handler = listViewHandler;
        view_->window = kViewNoWindow;
        view_->viewKind = kListByDevice;
        view_->style = kViewHandlerMoves;
        placeView(80);
    }

    void placeView(int16_t width) {
        // For 25 screen rows and a width of 80 this gives 21 content rows and a size limit of 23
        // in the high byte and 80 in the low one, 0x1750. The position holds row 1 in its high
        // byte and column 0 in its low one. A test that wants other rows sets them after this
        // call.
        view().width = width;
        view().rows = static_cast<int16_t>(rows_ - 4);
        view().contentRow = 1;
        view().position = 1 << 8;
        // The size limit counts the frame rows too.
        view().sizeLimit = static_cast<uint16_t>(((view().rows + 2) << 8) | width);
    }

    // Twelve devices 32..43 of the kinds the configurator makes, groups 5 and
    // 6 with the Project LD 40 master of group 5.
    void twelveDevices() {
        // The position in this table is also the position in the full list: entry i is the device
        // with address 32 + i. Many tests count on it, for example entry 1 for device 33 and entry
        // 8 for the logic device 40.
        const uint16_t kinds[] = {0x0101, 0x0302, 0x0723, 0x0101, 0x0305, 0x0420,
                                  0x0101, 0x0302, 0x0420, 0x0101, 0x0305, 0x0101};
        // A device type without a device-specific handler: its check finds
        // nothing.
        for (uint16_t i = 0; i < 12; ++i) bus.typedDevice(static_cast<uint16_t>(32 + i), kinds[i], 0x0010);
        // Device 33 lies in both groups, each with one side, so a group has to be looked up by
        // side and not by device. The second side of 36 lies in no group.
        bus.group(5, {32, 33 | kFirstSide, 35});
        bus.group(6, {33 | kSecondSide, 36 | kFirstSide, 41});
        bus.ld(40, {5});
        // Group 5 is the project's because 40 is entered as its master and the header names 40;
        // the tests for one project need both.
        bus.model().setHeader(ModelWord::ProjectLd, 40);
    }

    BusView& view() { return *view_; }
    BusConfigModel& model() { return bus.model(); }
    uint16_t entry(uint16_t i) { return listedEntry(view(), i); }
    // Looks the entry up afresh on each call, so that no offset is kept from before a rebuild of
    // the list.
    uint16_t word(uint16_t i, EntryWord w) { return entryWord(entry(i), w, model()); }
    std::string row(uint16_t i) {
        char text[64];
        renderEntryRow(text, entry(i), view());
        return text;
    }
    // Gives the handler one key as the view engine does.
    uint16_t press(uint16_t key) {
        // The handler reads the key from lastKey and moves the cursor when asked to test the
        // position. The returned cursor holds the entry number in its low bits and one side bit: 1
        // | 0x200 is the second side of entry 1.
        view().lastKey = static_cast<int16_t>(key);
        listViewHandler(view(), kViewTestPosition);
        return view().cursor;
    }
    // Builds the list; it asks nothing of a consistent model.
    void build(uint16_t request = kListRebuild) {
        // A question asked while building would wait for a key; questionsDuring answers it and
        // hands back its text, and every one counts as a failure here.
        for (const auto& q : questionsDuring(60, [&] { buildDeviceList(request, bus.session()); })) ADD_FAILURE() << q;
    }
    // The window opened and drawn as the view engine does on its first pass.
    void show() {
        // The order matters: the list is prepared before the window that shows it is opened, and
        // shownCursor is set to the cursor before the highlight is drawn.
        questionsDuring(0, [&] {
            listViewHandler(view(), kViewPrepare);
            openView(kOpenAgain | kOpenReset | kOpenRedraw, view());
            view().shownCursor = view().cursor;
            listViewHandler(view(), kViewDrawHighlight);
            drawScrollMarks(view());
        });
    }

    BusModelBuilder bus;

private:
    int16_t rows_;
    BusView* view_ = nullptr;
};

// The same list on 50 screen rows, which leaves 46 rows for its content.
class DeviceList50 : public DeviceList {
protected:
    DeviceList50() : DeviceList(50) {}
};

// Translates the one frame character the rows use, 0xB3 of code page 850, and passes other bytes
// on unchanged. One byte becomes three, so cutting by columns must be done before this call.
std::string utf8(const std::string& cp850) {
    std::string out;
    for (char c : cp850) out += c == '\xB3' ? std::string("\u2502") : std::string(1, c);
    return out;
}

}  // namespace

// The index comes from the low byte of the kind: its low digit plus a base for its high digit, 0
// for 0, 6 for 2, 14 for 3, 22 for 4, 30 for 5 and 38 for 6. So 0x0345 gives 22 + 5 = 27 and
// 0x0723 gives 6 + 3 = 9; the side bits in the high byte play no part.
TEST(DeviceListTemplates, TemplateByKindIndex) {
    const struct {
        uint16_t kind;
        int index;
        const char* text;
    } cases[] = {
        {0x0101, 1, "aDe"},          {0x0302, 2, "aEzBe"},           {0x0305, 5, "aEzBe"},
        {0x0004, 4, "aEzAzBe"},      {0x0003, 3, "aEzBe"},           {0x0420, 6, "a.L..e.."},
        {0x0723, 9, "a.L.zAzBe.."},  {0x0525, 11, "a.L.zAx-e.."},    {0x0326, 12, "a.L.z-zBf.."},
        {0x0330, 14, "a-x.L..e.."},  {0x0333, 17, "a-x.L.zAzBe.."},  {0x0340, 22, "a.M.e.."},
        {0x0345, 27, "a.M.zax-e.."}, {0x0350, 30, "a.M.z-f.."},      {0x0360, 38, "a.M.z.L.e.."},
        {0x0366, 44, "a.M.z.L.z-zBf.."},
        // Indexes the table leaves out show the address alone.
        {0x0000, 0, "aDe"},          {0x0327, 13, "aDe"},            {0x0357, 37, "aDe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.kind);
        EXPECT_EQ(rowTemplateIndex(c.kind), c.index);
        EXPECT_STREQ(rowTemplate(c.kind), c.text);
    }
}

// The high byte of the kind carries one bit for each side: 0x0723 has 0x100, 0x200 and 0x400. The
// answer is the side's own bit if the kind has it, otherwise 0.
TEST(DeviceListSides, SidePresentByKindWord) {
    const struct {
        uint16_t kind;
        uint16_t first, second, third, fourth;
    } cases[] = {
        {0x0101, 0x100, 0, 0, 0},
        {0x0001, 0x100, 0, 0, 0},       // no side bits: its one side is the first
        {0x0305, 0x100, 0x200, 0, 0},
        {0x0302, 0x100, 0x200, 0, 0},
        {0x0323, 0x100, 0x200, 0, 0},   // a logic kind with both sides
        {0x0723, 0x100, 0x200, 0x400, 0},
        {0x0020, 0x100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.kind);
        EXPECT_EQ(sidePresent(0x100, c.kind), c.first);
        EXPECT_EQ(sidePresent(0x200, c.kind), c.second);
        EXPECT_EQ(sidePresent(0x400, c.kind), c.third);
        EXPECT_EQ(sidePresent(0x800, c.kind), c.fourth);
        // Exactly one side may be asked for. No side and two sides at once both give 0, even where
        // the kind has both of them.
        EXPECT_EQ(sidePresent(0, c.kind), 0);
        EXPECT_EQ(sidePresent(0x300, c.kind), 0);
    }
}

// The device number in the low bits is carried along and only the side changes. Without a side,
// the search starts at the first; sides the kind lacks are passed over, so with 0x900 the step
// goes from 0x100 straight to 0x800. Going back may start from a side the kind does not have. At
// either end the answer is kNoSide.
TEST(DeviceListSides, NextAndPreviousSide) {
    EXPECT_EQ(nextSide(40, 0x300), 40 | 0x100);
    EXPECT_EQ(nextSide(40 | 0x100, 0x300), 40 | 0x200);
    EXPECT_EQ(nextSide(40 | 0x200, 0x300), kNoSide);
    EXPECT_EQ(nextSide(40 | 0x100, 0x900), 40 | 0x800);
    EXPECT_EQ(previousSide(40 | 0x800, 0x300), 40 | 0x200);
    EXPECT_EQ(previousSide(40 | 0x100, 0x300), kNoSide);
}

// Each field is three characters and the closing NUL. A group of 32 stands for no group and shows
// dashes. An address keeps its low seven bits, so 0x0140 shows 64 without its side bit, and the
// bit 0x4000 turns the blank behind the number into a colon.
TEST(DeviceListTexts, GroupAndAddressFields) {
    std::array<char, 4> text{};
    listGroupText(7, text);
    EXPECT_STREQ(text.data(), "07 ");
    listGroupText(32, text);
    EXPECT_STREQ(text.data(), "-- ");
    listAddressText(0x0140, text);
    EXPECT_STREQ(text.data(), "64 ");
    listAddressText(0x4000 | 95, text);
    EXPECT_STREQ(text.data(), "95:");
}

TEST_F(DeviceList, RowsByModeShowAddressRolesAndGroups) {
    twelveDevices();
    build(kListByDevice);
    EXPECT_EQ(utf8(row(0)), "│32 │");
    EXPECT_EQ(utf8(row(1)), "│33 │.B│");
    EXPECT_EQ(utf8(row(2)), "│ 34LD │.A│.B│  ");
    EXPECT_EQ(utf8(row(5)), "│ 37LD  │  ");
    EXPECT_EQ(word(2, EntryWord::RowWidth), 15);  // the closing bar is shared with the next entry
    // The function takes the room from the array's size: four bytes hold three characters and the
    // NUL, and the return value counts the characters written, not those wanted.
    char small[4];
    EXPECT_EQ(renderEntryRow(small, entry(1), view()), 3);  // cut to the room, NUL-ended
    EXPECT_EQ(std::string(small), "\xB3" "33");
    build(kListByGroup);
    EXPECT_EQ(utf8(row(0)), "│32:05│");
    EXPECT_EQ(utf8(row(1)), "│33:05│06│");
    EXPECT_EQ(utf8(row(2)), "│ 34LD │--│--│  ");
    EXPECT_EQ(utf8(row(4)), "│36:06│--│");
}

// An entry stays in a band while its column, its width and one closing bar fit into the window's
// width less 4. At 80 the limit is 76: entry 9 ends at 68 + 4 + 1 = 73, and entry 10 would need 72
// + 7 + 1 = 80, so it opens band 1. At 48 the limit is 44, and entry 5 would need 37 + 10 + 1 =
// 48.
TEST_F(DeviceList, BandsAtWidth80And48) {
    twelveDevices();
    const struct {
        int16_t width;
        std::vector<std::pair<int, int>> places;  // band line, column of each entry
        std::vector<int> bandWidths;              // of each band's first entry
    } cases[] = {
        {80,
         {{0, 0}, {0, 4}, {0, 11}, {0, 26}, {0, 30}, {0, 37}, {0, 47}, {0, 51}, {0, 58}, {0, 68}, {1, 0}, {1, 7}},
         {73, 12}},
        {48,
         {{0, 0}, {0, 4}, {0, 11}, {0, 26}, {0, 30}, {1, 0}, {1, 10}, {1, 14}, {1, 21}, {1, 31}, {1, 35}, {2, 0}},
         {38, 43, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        // Has to come before the list is built, because building lays out the bands by the view's
        // width.
        placeView(c.width);
        build(kListByDevice);
        // The loop below reads twelve entries and twelve places, so a different count must end the
        // test here.
        ASSERT_EQ(listedCount(view()), 12);
        std::vector<int> bandWidths;
        for (uint16_t i = 0; i < 12; ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            EXPECT_EQ(word(i, EntryWord::BandLine), c.places[i].first);
            EXPECT_EQ(word(i, EntryWord::Column), c.places[i].second);
            // Entry 0 opens band 0 in any case, so the test does not ask for the new band mark on
            // it.
            const bool opens = i == 0 || (word(i, EntryWord::Highlight) & kEntryNewBand);
            if (opens) bandWidths.push_back(word(i, EntryWord::BandWidth));
            EXPECT_LE(word(i, EntryWord::Column) + word(i, EntryWord::RowWidth) + 1, c.width - 4);
        }
        EXPECT_EQ(bandWidths, c.bandWidths);
        EXPECT_TRUE(word(11, EntryWord::Highlight) & kEntryLast);
        // Without name lines a band takes one line, so the end line equals the number of bands.
        EXPECT_EQ(view().endLine, static_cast<int16_t>(c.bandWidths.size()));
    }
}

// Right goes to the next side of the same device and then to the first side of the next one; Left
// enters the device before at its last side, which is why it comes from 34 to the second side of
// 33. At both ends of the list the cursor stays where it is.
TEST_F(DeviceList, LeftAndRightGoThroughSidesAndPassOneSidedDevices) {
    twelveDevices();
    build(kListByDevice);
    EXPECT_EQ(view().cursor, 0x100);
    EXPECT_EQ(press(kKeyRight), 1 | 0x100);  // 32 has one side
    EXPECT_EQ(press(kKeyRight), 1 | 0x200);  // 33's second side
    EXPECT_EQ(press(kKeyRightAlt), 2 | 0x100);
    EXPECT_EQ(press(kKeyLeft), 1 | 0x200);
    EXPECT_EQ(press(kKeyLeft), 1 | 0x100);
    EXPECT_EQ(press(kKeyLeftAlt), 0 | 0x100);
    EXPECT_EQ(press(kKeyLeft), 0 | 0x100);  // the first entry stays
    EXPECT_EQ(press(kKeyEnd), 11 | 0x100);
    EXPECT_EQ(press(kKeyRight), 11 | 0x100);  // the last entry stays

    // The entry under the cursor goes to the other views with its side's
    // group, and a device and side given come back as the cursor.
    view().cursor = 1 | 0x200;
    // Hands the position out through drawFrom and drawTo: the address with its side bit, 33 |
    // 0x200, and the group of that side, 6. The first side of 33 would give group 5.
    listViewHandler(view(), kViewUpdate);
    EXPECT_EQ(view().drawFrom, 33 | 0x200);
    EXPECT_EQ(view().drawTo, 6);
    view().drawFrom = 36 | 0x200;
    // The opposite way: address 36 with side 0x200 is looked up in the list and becomes entry 4
    // with the same side.
    listViewHandler(view(), -7);
    EXPECT_EQ(view().cursor, 4 | 0x200);
}

TEST_F(DeviceList, UpAndDownMoveBetweenBandsNearTheColumn) {
    twelveDevices();
    placeView(48);
    build(kListByDevice);
    view().cursor = 1 | 0x100;  // column 4 of band 0
    // Entries 5 and 8 are logic devices of kind 0x0420, whose side bits
    // show the side 0x400.
    EXPECT_EQ(press(kKeyDown), 5 | 0x400);  // band 1 starts with entry 5 at column 0
    view().cursor = 3 | 0x100;  // column 26
    EXPECT_EQ(press(kKeyDown), 8 | 0x400);  // entry 8 covers columns 21..30 of band 1
    // The band below holds entry 11 alone, so the cursor goes there although its column lies
    // further left.
    EXPECT_EQ(press(kKeyDown), 11 | 0x100);
    EXPECT_EQ(press(kKeyDown), 11 | 0x100);  // no band below
    // Going up looks at the column again and not at where the cursor came from: entry 11 stands at
    // column 0, so entry 5 at column 0 is chosen and not entry 8.
    EXPECT_EQ(press(kKeyUp), 5 | 0x400);
    EXPECT_EQ(press(kKeyPgUp), 0 | 0x100);
}

TEST_F(DeviceList, TheWindowFollowsTheCursorEntrysBand) {
    twelveDevices();
    // The limit is 16 - 4 = 12 columns. Devices 32 and 33 just fit together, 4 + 7 + 1 = 12, while
    // the 15 columns of device 34 take a band of their own.
    placeView(16);  // bands of one or two entries
    // Set after placeView, which would put the rows back to the screen's size.
    view().rows = 3;
    build(kListByDevice);
    ASSERT_GT(view().endLine, 6);
    view().topLine = 0;
    view().bottomLine = 3;
    press(kKeyEnd);
    const int band = word(11, EntryWord::BandLine);
    // The bottom line is the line behind the last one shown: at the end of the list it equals the
    // end line, and the cursor's band lies below it in number.
    EXPECT_EQ(view().bottomLine, view().endLine);
    EXPECT_LE(view().topLine, band);
    EXPECT_LT(band, view().bottomLine);
    press(kKeyPgUp);
    const int back = word(static_cast<uint16_t>(view().cursor & kListCursorEntry), EntryWord::BandLine);
    // A page is one line less than the window, 3 - 1 = 2 bands, so one band stays in view from
    // page to page.
    EXPECT_EQ(back, band - 2);
    EXPECT_EQ(view().topLine, back);
}

TEST_F(DeviceList, AKeyThroughTheViewEngineMovesTheHighlight) {
    twelveDevices();
    view().viewKind = kListByDevice | kListHighlightGroups;
    show();
    // Row 2 holds band 0. Column 1 lies in the entry of device 32; column 5 is the first digit of
    // device 33, whose bar stands at column 4.
    const auto attribute = [&](int column) { return console.cellAt(static_cast<int16_t>(column), 2).attr; };
    EXPECT_EQ(attribute(1), listCursorColour());  // 32 under the cursor
    EXPECT_EQ(attribute(5), g_colorStatusLineActive);  // 33 lies in the Project LD's group
    // Two keys are needed: the first Right reaches the first side of 33, the second its second
    // side. Each runViewStep takes one key.
    feedKeys({keys::kRight, keys::kRight});
    runViewStep(view());
    runViewStep(view());
    EXPECT_EQ(view().cursor, 1 | 0x200);
    // Once the cursor has left, the entry goes back to its group highlight and not to the plain
    // colour.
    EXPECT_EQ(attribute(1), g_colorStatusLineActive);  // 32 lies in group 5 too
    EXPECT_EQ(attribute(5), listCursorColour());
}

TEST_F(DeviceList, TheCursorIsToldApartFromEveryMark) {
    twelveDevices();
    // Device 41 a 16-input device whose X3 and X4 terminal blocks both
    // hold T0 at 24 V: its check marks it as an error.
    const uint32_t at = deviceTableEntry(41, model());
    model().setWord(at + 2u * kRecordTypeWord, 5);
    constexpr uint32_t kDio = 16;
    model().setByte(at + kDio + 9, 0x11);
    model().setWord(at + kDio + 10, 0xFFFF);
    model().setWord(at + kDio + 12, 0x0000);
    model().setWord(at + kDio + 14, 0x4321);
    model().setWord(at + kDio + 16, 0x0001);
    view().viewKind = kListByDevice | kListHighlightGroups;
    view().cursor = view().formMark = 8;  // device 40
    // These colours are global to the program, so they are put back at the end for the tests that
    // follow.
    const uint16_t saved[] = {g_colorEditorActive, g_colorErrorMessage, g_colorStatusLineActive};
    // The delivered colours, where the cursor and an error share theirs,
    // and colour settings that give the cursor's colour to both marks.
    const struct {
        const char* what;
        uint16_t editorActive, error, highlight;
    } cases[] = {
        {"delivered", g_colorEditorActive, g_colorErrorMessage, g_colorStatusLineActive},
        {"highlight in the cursor's colour", 0x4E, 0x1C, 0x4E},
        {"both marks in the cursor's colours", 0x4E, 0x4E, 0xE4},
        {"one colour on both halves", 0x44, 0x44, 0x4C},
    };
    // The error and the highlight must appear in exactly the colours set, so it is the cursor that
    // has to give way when they coincide. Merely swapping its two halves is not enough: 0x4E
    // swapped is 0xE4, which one case gives to the highlight.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_colorEditorActive = c.editorActive;
        g_colorErrorMessage = c.error;
        g_colorStatusLineActive = c.highlight;
        // Builds and draws anew, since the colours are read while drawing.
        show();
        ASSERT_EQ(word(9, EntryWord::ErrorMark), kEntryErrorMark);
        const auto attributeOf = [&](const std::string& text) -> uint16_t {
            // Searches the whole screen, so the test does not depend on the band an entry falls
            // into. The position in the row text serves as the column.
            for (int16_t y = 0; y < console.rows(); ++y)
                if (const size_t x = console.rowText(y).find(text); x != std::string::npos)
                    return console.cellAt(static_cast<int16_t>(x), y).attr;
            ADD_FAILURE() << text << " is not on the screen";
            return 0;
        };
        const uint16_t cursor = attributeOf("40LD");
        const uint16_t error = attributeOf("41 ");
        const uint16_t highlight = attributeOf("32 ");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(highlight, c.highlight);
        EXPECT_NE(cursor, error);
        EXPECT_NE(cursor, highlight);
    }
    g_colorEditorActive = saved[0];
    g_colorErrorMessage = saved[1];
    g_colorStatusLineActive = saved[2];
}

// When several options are set, one title wins. The modes with names and by group come before any
// option; by device, the single project comes first, then the group highlight, then the on-line
// highlight.
TEST_F(DeviceList, TitleByModeAndOptions) {
    twelveDevices();
    const struct {
        uint16_t kind;
        const char* title;
    } cases[] = {
        {kListByDevice, "Display by device (Project LD : 40)"},
        {kListWithNames | kListOnlyProject, "Device:group & name (Project LD : 40)"},
        {4 | kListHighlightGroups, "Display by group (Project LD : 40)"},
        {kListByDevice | kListOnlyProject | kListHighlightGroups, "Only 1 project (Project LD : 40)"},
        {kListByDevice | kListHighlightGroups | kListHighlightOnline, "Highlight groups (Project LD : 40)"},
        {kListByDevice | kListHighlightOnline, "Highlight ON-LINE (Project LD : 40)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(listTitle(c.kind, model()), c.title);
    }
    model().setHeader(ModelWord::ProjectLd, 0);
    EXPECT_EQ(listTitle(kListByDevice, model()), "Display by device (Project LD : --)");
}

TEST_F(DeviceList, OnlyOneProjectListsTheProjectLdsGroupsOrFallsBack) {
    twelveDevices();
    view().viewKind = kListByGroup;
    // The request adds its option to the view kind and keeps the mode by group that was set
    // before.
    build(kListSetOnlyProject);
    EXPECT_EQ(view().viewKind, kListByGroup | kListOnlyProject);
    // Group 5 holds 32, 33's first side and 35.
    std::vector<uint16_t> listed;
    // The address word also carries other bits, so the low seven are cut out before comparing.
    for (uint16_t i = 0; i < listedCount(view()); ++i) listed.push_back(word(i, EntryWord::Address) & 0x7F);
    EXPECT_EQ(listed, (std::vector<uint16_t>{32, 33, 35}));
    // The low four bits of the highlight word stand for the four sides. Both sides of 33 exist,
    // but the second lies in group 6, so just bit 0 is set.
    EXPECT_EQ(word(1, EntryWord::Highlight) & 0x0F, 0x1);  // only 33's first side lies in group 5

    // Without the Project LD's record the list shows every device by device.
    bus.model().setHeader(ModelWord::ProjectLd, 41);
    build(kListSetOnlyProject);
    // Both the option and the mode by group are gone: the list falls back to the mode by device,
    // while the title still names the address in the header.
    EXPECT_EQ(view().viewKind & (kListModeBits | kListOnlyProject), kListByDevice);
    EXPECT_EQ(listedCount(view()), 12);
    EXPECT_EQ(listTitle(view().viewKind, model()), "Display by device (Project LD : 41)");
}

// The view kind holds a mode and options side by side. A request for an option keeps the mode, a
// request for a mode keeps the options, and clearing the options leaves the mode as it is.
TEST_F(DeviceList, ModeRequestsKeepOptionsAndRequestFiveClearsThem) {
    twelveDevices();
    build(kListSetHighlightGroups);
    EXPECT_EQ(view().viewKind, kListByDevice | kListHighlightGroups);
    build(kListByGroup);
    EXPECT_EQ(view().viewKind, kListByGroup | kListHighlightGroups);
    build(kListClearOptions);
    EXPECT_EQ(view().viewKind, kListByGroup);
    // No mode at all, which a rebuild replaces by the mode with names.
    view().viewKind = 0;
    build(kListRebuild);
    EXPECT_EQ(view().viewKind, kListWithNames);
    EXPECT_EQ(word(0, EntryWord::Lines), 2);  // the name line
}

TEST_F(DeviceList, NameModeShowsTheNameOnASecondLineWithinTheRow) {
    bus.typedDevice(32, 0x0101, 0x0010, 1, 0x0100, "Conveyor belt");
    bus.typedDevice(33, 0x0302, 0x0010, 1, 0x0100, "Gate");
    build(kListWithNames);
    EXPECT_EQ(word(0, EntryWord::Lines), 2);
    // The name is cut to the room between the bars: "32:--" is 5 wide and leaves "Conve" of the
    // belt's name. Device 33 has 8 columns with its second side, so all 4 letters of "Gate" fit
    // and blanks fill the rest.
    EXPECT_EQ(word(0, EntryWord::NameLength), 5);  // between the bars of "│32:--│"
    EXPECT_EQ(word(1, EntryWord::NameLength), 4);
    show();
    // The 16 columns are cut while a bar is still one byte, and then translated.
    EXPECT_EQ(utf8(screenRow(screen(), 2).substr(0, 16)), "│32:--│33:--│--│");
    EXPECT_EQ(utf8(screenRow(screen(), 3).substr(0, 16)), "│Conve│Gate    │");
}

// Building the list runs a check on each device, and these checks use the session's device cursor.
// A form that is open on device 33 relies on it, so address, token, scratch words and text must
// all be back afterwards.
TEST_F(DeviceList, TheDeviceChecksLeaveTheCursorsDeviceAndTextAsTheyWere) {
    twelveDevices();
    DeviceCursor& cursor = bus.cursor();
    selectDevice(7, 33, cursor, model());
    // Five bytes, so that the closing NUL is copied too and the comparison below ends there.
    std::memcpy(cursor.textBuffer.data(), "kept", 5);
    cursor.scratch[3] = 0x1234;
    build(kListByDevice);
    EXPECT_EQ(cursor.address, 33);
    EXPECT_EQ(cursor.pendingToken, 7);
    EXPECT_EQ(cursor.scratch[3], 0x1234);
    EXPECT_STREQ(reinterpret_cast<const char*>(cursor.textBuffer.data()), "kept");
}

TEST_F(DeviceList, EntryWhoseAddressDiffersFromItsRecordIsReportedAndTheListGoesOn) {
    twelveDevices();
    // The fourth entry names address 90, which has no record.
    const uint16_t bad = displayEntryAt(4, model());
    model().setWord(bad, 90);
    const auto questions = questionsDuring(3, [&] { buildDeviceList(kListByDevice, bus.session()); });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("AZ_DV_NR"), std::string::npos) << questions[0];
    EXPECT_EQ(listedCount(view()), 11);
    // The bad entry leaves no gap: 36 moves up into its place, which is why 11 entries remain and
    // not 12.
    EXPECT_EQ(word(3, EntryWord::Address) & 0x7F, 36);
}

TEST_F(DeviceList, DisplayEntryReportsByFlag) {
    twelveDevices();
    // There are 12 entries, so number 13 is missing. The flag makes the call report it, and the
    // result is still 0.
    const auto missing = questionsDuring(2, [&] { EXPECT_EQ(displayEntry(kEntryReportMissing, 13, model()), 0); });
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("AZ_I"), std::string::npos) << missing[0];
    // The second word of a display entry is its kind. Device 33 now claims 0x0101 there, while its
    // record has 0x0302.
    model().setWord(displayEntryAt(2, model()) + 2, 0x0101);
    // The flag chooses what is compared: the address still agrees, so the entry is returned. The
    // next call compares the kind and gives 0 with a question.
    EXPECT_NE(displayEntry(kEntryCheckAddress, 2, model()), 0);
    const auto kind = questionsDuring(2, [&] { EXPECT_EQ(displayEntry(kEntryCheckKind, 2, model()), 0); });
    ASSERT_EQ(kind.size(), 1u);
    EXPECT_NE(kind[0].find("AZ_DV_KENN"), std::string::npos) << kind[0];
}

// Without a display index there is nothing to prepare or move, so the handler answers 0 to each of
// these requests, does not mark the view as prepared and leaves even an odd cursor value alone.
TEST_F(DeviceList, EmptyModelShowsNothingAndKeepsTheCursor) {
    view().cursor = 0x1234;
    for (int16_t request : {kViewPrepare, kViewClear, kViewTestPosition, kViewDrawLines, kViewUpdate}) {
        EXPECT_EQ(listViewHandler(view(), request), 0);
    }
    EXPECT_EQ(view().cursor, 0x1234);
    EXPECT_FALSE(view().style & kViewPrepared);
}

TEST_F(DeviceList, MoreEntriesThanTheContentHoldsEndAtItsCapacityWith900Once) {
    twelveDevices();
    // A display index of 70 entries, all naming the first device.
    const uint16_t index = model().allocate(2 * 71);
    ASSERT_NE(index, 0);
    // Every entry points to the same good device, so none is left out as inconsistent and just the
    // capacity can end the list.
    const uint16_t first = displayEntryAt(1, model());
    model().setWord(index, 70);
    for (uint16_t i = 1; i <= 70; ++i) model().setWord(index + 2u * i, first);
    // From here on the model uses this index in place of the one the builder made.
    model().setHeader(ModelWord::DisplayIndexOffset, index);
    const auto messages = questionsDuring(3, [&] { buildDeviceList(kListByDevice, bus.session()); });
    EXPECT_EQ(listedCount(view()), kListContentEntries);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    // The shortage is told in the message line; no question box may stop the user for it.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(bus.area().guardsIntact());
}

// Compares the whole screen with a stored one, so it also covers frame, title, scroll marks and
// message line, which the tests on single entries leave out.
TEST_F(DeviceList, ByDeviceWithGroupHighlight) {
    twelveDevices();
    view().viewKind = kListByDevice | kListHighlightGroups;
    show();
    expectGoldenScreen(console, "buscfg", "devicelist_mode1_25.txt");
}

// The same devices by group: the rows are wider, since they carry group numbers, and break into
// bands at other places.
TEST_F(DeviceList, ByGroupWithGroupHighlight) {
    twelveDevices();
    view().viewKind = kListByGroup | kListHighlightGroups;
    show();
    expectGoldenScreen(console, "buscfg", "devicelist_mode3_25.txt");
}

// At 50 rows the bands stay as they are, because they depend on the width; the height of the
// window changes.
TEST_F(DeviceList50, ByDeviceWithGroupHighlight) {
    twelveDevices();
    view().viewKind = kListByDevice | kListHighlightGroups;
    show();
    expectGoldenScreen(console, "buscfg", "devicelist_mode1_50.txt");
}

TEST_F(DeviceList50, ByGroupWithGroupHighlight) {
    twelveDevices();
    view().viewKind = kListByGroup | kListHighlightGroups;
    show();
    expectGoldenScreen(console, "buscfg", "devicelist_mode3_50.txt");
}
