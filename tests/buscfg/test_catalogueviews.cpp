// The add-device cascade and the form view: the lists built from the
// description catalogue, their line texts, the titles, the form window's
// size and the allocation matrices' marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "busdescriptions.h"
#include "busmodel.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/descriptions.h"
#include "buscfg/views.h"
#include "goldenscreen.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// A description of the crafted catalogue: its groups, role word and texts.
struct Described {
    // Entries that carry the same group number are merged into one line of the list: two entries
    // of manufacturerGroup 1 give a single "Quon" line. The tests therefore give equal texts equal
    // groups.
    uint8_t manufacturerGroup;
    uint8_t typeGroup;
    uint8_t versionGroup;
    // Decides, together with the catalogue's modeWord, whether the entry is offered. In mode 0x30
    // the tests see entries with 0x0100 listed and one with 0x0008 left out.
    uint16_t flags;
    std::string manufacturer;
    std::string name;
    std::string version;
    // The name's second string (the name list's second column); none when
    // empty.
    std::string nameSecond = {};
};

// A catalogue data area without images: two zero bytes, each text as a
// string value (code, length, characters) where the entries' positions
// name it, then the 24-byte entries.
class CraftedCatalogue {
public:
    // Lays out the data area and points the catalogue at it. The catalogue receives a bare pointer
    // into data_, so this object must stay alive for as long as the test uses the catalogue, which
    // is why each test keeps it in a named local.
    CraftedCatalogue(DescriptionCatalogue& catalogue, const std::vector<Described>& described) {
        // These two bytes keep position 0 free of text, so that 0 can stand for "no text" in an
        // entry.
        data_.assign(2, 0);
        std::vector<DescriptionEntry> entries;
        for (const Described& d : described) {
            DescriptionEntry e;
            e.manufacturerGroup = d.manufacturerGroup;
            e.typeGroup = d.typeGroup;
            e.versionGroup = d.versionGroup;
            e.flags = d.flags;
            // Each text is appended as its position is taken. All texts have to be in place before
            // the offset of the first entry is fixed below.
            e.manufacturerPosition = text(d.manufacturer);
            e.namePosition = text(d.name, d.nameSecond);
            e.versionPosition = text(d.version);
            entries.push_back(e);
        }
        // The entries start right behind the last text. For the single entry "Quon", "MD/LD",
        // "1.0" that is 2 + 6 + 7 + 5 = 20, and with 24 bytes for the entry entriesEnd becomes 44.
        const size_t first = data_.size();
        // Growing the vector may move its storage, so data() is asked for again after this step
        // and no pointer is kept from before it.
        data_.resize(first + kCatalogueEntryBytes * entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            writeDescriptionEntry(entries[i], data_.data() + first + kCatalogueEntryBytes * i);
        // From here on data_ must not grow, or dataArea would point at released storage.
        catalogue.dataArea = data_.data();
        catalogue.dataCapacity = static_cast<uint32_t>(data_.size());
        catalogue.entriesOffset = static_cast<uint16_t>(first);
        catalogue.entriesEnd = static_cast<uint16_t>(data_.size());
        catalogue.descriptionCount = static_cast<uint16_t>(entries.size());
    }

private:
    // Appends one text and returns the offset of its code byte. The length goes into one byte, so
    // a text may have at most 255 characters. "IO 8/8" with the second string "8x" takes 8 bytes,
    // then the comma code, then 4 more: 13 in all.
    uint16_t text(const std::string& value, const std::string& second = {}) {
        // An empty first string writes nothing, and a second string given along with it is dropped
        // too.
        if (value.empty()) return 0;
        const auto position = static_cast<uint16_t>(data_.size());
        data_.push_back(kld::kStringCode);
        data_.push_back(static_cast<uint8_t>(value.size()));
        data_.insert(data_.end(), value.begin(), value.end());
        if (!second.empty()) {
            data_.push_back(kld::kCommaCode);
            data_.push_back(kld::kStringCode);
            data_.push_back(static_cast<uint8_t>(second.size()));
            data_.insert(data_.end(), second.begin(), second.end());
        }
        return position;
    }
    // Owns the bytes that the catalogue's dataArea points to.
    std::vector<uint8_t> data_;
};

class CatalogueViews : public BusScreenFixture {
protected:
    // Gives the slot's view room for kFormViewLines lines of four bytes each, and sets a fixed
    // width and label width. Calling it again for a slot puts both widths back to 30 and 10, even
    // if a prepare had changed them.
    BusView& list(uint16_t slot) {
        BusView& view = b.view(slot, 4 * kFormViewLines);
        view.width = 30;
        view.labelWidth = 10;
        return view;
    }
    std::vector<std::string> texts(uint16_t slot) {
        // Takes the view straight from the session instead of through list(), which would
        // overwrite the widths that the last prepare worked out.
        BusView& view = *b.session().views[slot];
        std::vector<std::string> out;
        for (int16_t line = 0; line < view.endLine; ++line) {
            std::string text = catalogueLineText(view, b.session(), line);
            // Cuts the padding at the end. For a line of blanks the search gives npos, npos + 1
            // wraps to 0, and the text becomes empty.
            text.erase(text.find_last_not_of(' ') + 1);
            out.push_back(text);
        }
        return out;
    }
    // Builds one list directly, without the handler. A list depends on the cursor lines of the
    // lists before it, so callers build in the order manufacturer, name, version.
    void build(uint16_t slot) { buildCatalogueList(list(slot), b.session()); }
    // A view as the session hands it to the engine: this handler, the
    // catalogue as its context.
    BusView& handled(uint16_t slot) {
        // The form view needs the larger content area of kFormContentBytes; the lists manage with
        // four bytes per line.
        BusView& view = slot == kFormView ? b.view(slot, kFormContentBytes) : list(slot);
        // The handler is passed just a view and a message, and the view's context is the
        // catalogue, so the session has to be reachable from there.
        b.catalogue().session = &b.session();
        view.context = &b.catalogue();
        view.handler = catalogueFormHandler;
        view.contentRow = 1;
        // The high byte holds the rows and the low byte the columns: 12 rows, with the columns
        // left at 0.
        view.sizeLimit = 12 << 8;
        return view;
    }
    // Draws the cursor line of a prepared view in a window at row 2,
    // column 2 and marks with '^' the window columns written in the colour
    // "Editors active".  A marked cell given here is set once the window
    // is open, in place of the one the line check left.
    std::string highlight(BusView& view, std::optional<uint16_t> markedCell = std::nullopt) {
        // Opening and drawing are done with g_busRepaint at 1; the old value is put back at the
        // end so that later steps of the test see it unchanged.
        const uint16_t savedRepaint = g_busRepaint;
        g_busRepaint = 1;
        view.position = 2 << 8 | 2;
        view.window = kViewNoWindow;
        int16_t cursorColumn = 0;
        // The cursor is read before the window is opened, because opening with kOpenReset may move
        // it. It is set again below when a marked cell is given.
        const int16_t cursorRow = getViewCursor(&cursorColumn, view);
        openView(kOpenAgain | kOpenReset, view);
        // Tests whether a value was passed, not whether it is non-zero: a marked cell of 0 also
        // replaces what the line check left, which is how the "no mark" case gets its state.
        if (markedCell) {
            view.markedCell = *markedCell;
            setViewCursor(cursorRow, cursorColumn, view);
        }
        catalogueFormHandler(view, kViewDrawHighlight);
        // Turns the cursor's line in the list into a row of the window: the lines scrolled off the
        // top are subtracted and the first content row is added.
        const int16_t row = static_cast<int16_t>(getViewCursor(nullptr, view) - view.topLine + view.contentRow);
        std::string marks;
        // The frame's columns are left out.
        for (int16_t column = 0; column < view.width - 1; ++column)
            marks += column > 0 && console.cellAt(static_cast<int16_t>(2 + column), static_cast<int16_t>(2 + row)).attr ==
                                       g_colorEditorActive ? '^' : ' ';
        win_close(static_cast<int16_t>(view.window));
        // Marks the view as having no window again, so that a closed handle is not used by a later
        // call.
        view.window = kViewNoWindow;
        g_busRepaint = savedRepaint;
        marks.erase(marks.find_last_not_of(' ') + 1);
        return marks;
    }
    BusModelBuilder b;
};

// Notes the calls that reach placeholders while a test runs.
class TracedCalls {
public:
    // Clears the trace after switching it on, so noted() does not find calls from an earlier test.
    // The destructor switches it off again even when an ASSERT leaves the test early.
    TracedCalls() {
        plat::enableCallTrace(true);
        plat::clearCallTrace();
    }
    ~TracedCalls() {
        plat::clearCallTrace();
        plat::enableCallTrace(false);
    }
    // Looks for an entry equal to the whole text; a part of an entry does not count as a match.
    bool noted(const std::string& call) const {
        const auto& trace = plat::callTrace();
        return std::find(trace.begin(), trace.end(), call) != trace.end();
    }
};

// Follows the cascade: the cursor line of one list picks the group from which the next list is
// built. Moving a cursor changes nothing in the later lists until they are built again.
TEST_F(CatalogueViews, OneManufacturerLineAndTheCursorEntryDecidesTheNextLists) {
    CraftedCatalogue crafted(b.catalogue(), {{1, 1, 1, 0x0100, "Quon", "IO 8/8", "1.0"},
                                             {1, 2, 2, 0x0100, "Quon", "IN 16", "2.1"},
                                             {3, 3, 3, 0x0100, "Norvan", "Relay", ""},
                                             {4, 4, 4, 0x0008, "Halbert", "Master", "1.0"}});
    b.catalogue().modeWord = 0x30;  // adding an I/O device: the MD-only entry is not offered
    build(kManufacturerView);
    EXPECT_EQ(texts(kManufacturerView), (std::vector<std::string>{"  Quon", "  Norvan"}));
    build(kDeviceNameView);
    EXPECT_EQ(texts(kDeviceNameView), (std::vector<std::string>{"  IO 8/8", "  IN 16"}));
    setViewCursor(1, 0x7FFF, *b.session().views[kDeviceNameView]);
    build(kDeviceVersionView);
    EXPECT_EQ(texts(kDeviceVersionView), std::vector<std::string>{"  2.1"});

    setViewCursor(1, 0x7FFF, *b.session().views[kManufacturerView]);
    build(kDeviceNameView);
    setViewCursor(0, 0x7FFF, *b.session().views[kDeviceNameView]);
    build(kDeviceVersionView);
    EXPECT_EQ(texts(kDeviceNameView), std::vector<std::string>{"  Relay"});
    EXPECT_EQ(texts(kDeviceVersionView), std::vector<std::string>{"  ---"});  // no version text
}

// One description with both roles gives two activation lines. modeWord 0x20 decides which of them
// starts with "yes".
TEST_F(CatalogueViews, AddingAnLdOffersItsRolesWithTheLdChosen) {
    CraftedCatalogue crafted(b.catalogue(), {{1, 1, 1, 0x000C, "Quon", "MD/LD", "1.0"}});
    b.catalogue().modeWord = 0x20;
    // The activation view has to exist before the version list is built, because that build fills
    // it as well.
    BusView& activation = list(kActivationView);
    // Building the version list prepares the activation list at once.
    for (uint16_t slot : {kManufacturerView, kDeviceNameView, kDeviceVersionView}) build(slot);
    ASSERT_EQ(activation.endLine, 2);
    const uint8_t* content = activation.content;
    // Word 1 of a line lies in its bytes 2 and 3, low byte first, and for the second line in bytes
    // 6 and 7. Bits 12 to 14 tell the roles apart: 0x3000 for the management device, 0x2000 for
    // the LD.
    EXPECT_EQ((content[2] | content[3] << 8) & 0x7000, 0x3000);  // management device first
    EXPECT_EQ((content[6] | content[7] << 8) & 0x7000, 0x2000);
    // The crafted catalogue has no images from which a line could take its name, so the label is
    // shown as "---".
    EXPECT_EQ(texts(kActivationView), (std::vector<std::string>{"  --- : no", "  --- : yes"}));
}

// The column widths of the catalogue, not the texts themselves, decide whether the second column
// appears. Both cases use the same entries, and "8x" stays hidden when the second width is 0.
TEST_F(CatalogueViews, ASecondStringGivesTheListASecondColumn) {
    const struct {
        const char* what;
        // The low byte is the width of the first column, the high byte that of the second: 2 << 8
        // | 6 means six characters and two. An entry without a second string shows "---" there.
        uint16_t nameWidths;
        std::vector<std::string> lines;
        const char* highlight;
    } cases[] = {
        {"second strings", 2 << 8 | 6, {"  IO 8/8 \xB3 8x", "  IN 16  \xB3 ---"}, " ^^^^^^^^^^^^^^"},
        {"none", 6, {"  IO 8/8", "  IN 16"}, " ^^^^^^^^"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedCatalogue crafted(b.catalogue(), {{1, 1, 1, 0x0100, "Quon", "IO 8/8", "1.0", "8x"},
                                                 {1, 2, 2, 0x0100, "Quon", "IN 16", "2.1"}});
        b.catalogue().modeWord = 0x30;
        b.catalogue().columnWidths[1] = c.nameWidths;
        build(kManufacturerView);
        BusView& names = handled(kDeviceNameView);
        catalogueFormHandler(names, kViewPrepare);
        EXPECT_EQ((names.viewKind & kViewSecondColumn) != 0, c.nameWidths >> 8 != 0);
        // The prepare takes this from the low byte of columnWidths[1], in place of the 10 that
        // list() had set.
        EXPECT_EQ(names.labelWidth, 6);
        EXPECT_EQ(texts(kDeviceNameView), c.lines);
        // The name list's cursor line is highlighted whole.
        EXPECT_EQ(highlight(names), c.highlight);
    }
}

TEST_F(CatalogueViews, TheActivationListHighlightsItsChoice) {
    CraftedCatalogue crafted(b.catalogue(), {{1, 1, 1, 0x000C, "Quon", "MD/LD", "1.0"}});
    b.catalogue().modeWord = 0x20;
    for (uint16_t slot : {kManufacturerView, kDeviceNameView, kDeviceVersionView}) build(slot);
    BusView& activation = handled(kActivationView);
    catalogueFormHandler(activation, kViewPrepare);
    ASSERT_TRUE(activation.viewKind & kViewSecondColumn);
    const std::string marks = highlight(activation);
    // The marks leave out the label and run from column labelWidth + 5 to width - 2, the last one
    // inside the frame. With a label width of 10 and a width of 30 that would be columns 15 to 28,
    // 14 marks.
    EXPECT_EQ(marks, std::string(static_cast<size_t>(activation.labelWidth + 5), ' ') + std::string(
                         static_cast<size_t>(activation.width - 2 - (activation.labelWidth + 5) + 1), '^'));
}

// A marked cell holds its length in the high byte and its first column in the low byte: 3 << 8 | 4
// highlights columns 4, 5 and 6. With a mark of 0, or with the cursor on column 0, the whole line
// is highlighted instead.
TEST_F(CatalogueViews, AMarkedCellOfAFormLineIsAllThatIsHighlighted) {
    b.typedDevice(50, buskind::kIo, 5);
    BusView& form = handled(kFormView);
    form.viewKind = kFormConfigTest;
    catalogueFormHandler(form, kViewPrepare);
    ASSERT_GE(form.endLine, 1);
    // Must follow the prepare, which sets the form's width. The blank stands for the left frame
    // column; width - 2 columns lie inside the frame.
    const std::string whole = " " + std::string(static_cast<size_t>(form.width - 2), '^');
    const struct {
        const char* what;
        uint16_t markedCell;
        int16_t column;
        std::string marks;
    } cases[] = {
        {"a mark, the cursor in the field", 1 << 8 | 7, 7, "       ^"},
        {"a wider mark", 3 << 8 | 4, 5, "    ^^^"},
        {"a mark, the cursor on column 0", 1 << 8 | 7, 0, whole},
        {"no mark", 0, 7, whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // highlight() reads this cursor before it opens the window and sets it again afterwards,
        // so the column given here is the one in force when the line is drawn.
        setViewCursor(0, c.column, form);
        EXPECT_EQ(highlight(form, c.markedCell), c.marks);
    }
}

// The shipped descriptions loaded into the catalogue; the version list's
// cursor line names the description the activation list is built for.
class ShippedActivations : public CatalogueViews {
protected:
    // The description files have to be in the test's directory before the catalogue is loaded. The
    // result is kept in the fixture so that it lasts for the whole test.
    void SetUp() override {
        CatalogueViews::SetUp();
        copyShippedDescriptions(dir.path());
        loaded = loadCatalogue(b.catalogue());
    }
    // Stands in for the first steps of the cascade: it writes a version list of one line by hand,
    // with the description's number in word 1. The activation list can then be prepared without
    // building the manufacturer and name lists.
    BusView& versionOf(const std::string& file) {
        BusView& versions = list(kDeviceVersionView);
        const uint16_t number = descriptionNumber(b.catalogue(), file);
        // 0 means that no description of this name was found. The check does not stop the test, so
        // the later expectations of the case fail as well.
        EXPECT_NE(number, 0) << file;
        versions.content[0] = versions.content[1] = 0;
        versions.content[2] = static_cast<uint8_t>(number);
        versions.content[3] = static_cast<uint8_t>(number >> 8);
        versions.endLine = 1;
        return versions;
    }
    uint16_t lineWord(uint16_t line) {
        const uint8_t* content = b.session().views[kActivationView]->content;
        return static_cast<uint16_t>(content[4 * line + 2] | content[4 * line + 3] << 8);
    }
    LoadedCatalogue loaded;
};

// C_MDLD appears twice to show that the mode moves the "yes" between the lines, while the order
// and the kinds of the lines stay the same.
TEST_F(ShippedActivations, EachLineIsNamedByTheBlockThatDescribesIt) {
    const struct {
        const char* file;
        uint16_t mode;
        std::vector<std::string> lines;
        std::vector<uint16_t> kinds;  // bits 8-14 of word 1: kind and variant
    } cases[] = {
        {"IN16_103", 0x30, {"  Inputs A : no", "  Inputs B : no"}, {0x4000, 0x5000}},
        {"IO8_1A", 0x30, {"  Inputs and outputs : no"}, {0x4100}},
        {"C_MDLD", 0x20, {"  Management device : no", "  Logic device      : yes"}, {0x3000, 0x2000}},
        {"C_MDLD", 0x10, {"  Management device : yes", "  Logic device      : no"}, {0x3000, 0x2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " mode " << std::hex << c.mode);
        b.catalogue().modeWord = c.mode;
        // The mode and the version line have to be set before the prepare, which builds the
        // activation list from both.
        versionOf(c.file);
        BusView& activation = handled(kActivationView);
        catalogueFormHandler(activation, kViewPrepare);
        EXPECT_EQ(texts(kActivationView), c.lines);
        ASSERT_EQ(activation.endLine, static_cast<int16_t>(c.kinds.size()));
        for (uint16_t line = 0; line < c.kinds.size(); ++line) {
            // The word carries two things: bits 8 to 14 the kind and variant, the low byte the
            // description's number. 0x4100 and 0x4000 differ in the variant alone.
            EXPECT_EQ(lineWord(line) & 0x7F00, c.kinds[line]) << line;
            EXPECT_EQ(lineWord(line) & 0xFF, descriptionNumber(b.catalogue(), c.file)) << line;
        }
    }
}

// The same view goes through all cases in turn, so the list is opened, closed, opened again and
// closed. GEN_1001 comes twice to show that a list once hidden can return.
TEST_F(ShippedActivations, AnIoDevicesListIsShownOnlyWhenItsDescriptionNeedsAChoice) {
    const uint16_t savedRepaint = g_busRepaint;
    g_busRepaint = 1;
    b.catalogue().modeWord = 0x30;
    BusView& activation = handled(kActivationView);
    activation.window = kViewNoWindow;
    const struct {
        const char* file;
        bool shown;
    } cases[] = {{"GEN_1001", true}, {"IO8_1A", false}, {"GEN_1001", true}, {"NV_1001", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        versionOf(c.file);
        catalogueFormHandler(activation, kViewPrepare);
        // The style bit and the window must agree: a list marked as shown has a window, a hidden
        // one has none.
        EXPECT_EQ((activation.style & kViewShown) != 0, c.shown);
        EXPECT_EQ(activation.window != kViewNoWindow, c.shown);
    }
    // Adding a logic device leaves the list as it stands.
    b.catalogue().modeWord = 0x20;
    // The last case above left the list without a window, and the prepare in mode 0x20 must not
    // open one.
    versionOf("C_MDLD");
    catalogueFormHandler(activation, kViewPrepare);
    EXPECT_EQ(activation.window, kViewNoWindow);
    g_busRepaint = savedRepaint;
}

// No crafted catalogue is set up here, so there is no entry to offer. The activation list is built
// directly too, with an empty version list before it.
TEST_F(CatalogueViews, WithoutCatalogueDataTheListsStayEmpty) {
    b.catalogue().modeWord = 0x30;
    for (uint16_t slot : {kManufacturerView, kDeviceNameView, kDeviceVersionView, kActivationView}) {
        SCOPED_TRACE(slot);
        build(slot);
        EXPECT_EQ(b.session().views[slot]->endLine, 0);
    }
}

TEST_F(CatalogueViews, AListStopsAtItsCapacity) {
    std::vector<Described> many;
    // Each entry has its own groups, so nothing is merged and eight lines would be due; the list
    // ends at five.
    for (uint8_t m = 1; m <= 8; ++m) many.push_back({m, m, m, 0x0100, "M" + std::to_string(m), "N", "V"});
    CraftedCatalogue crafted(b.catalogue(), many);
    b.catalogue().modeWord = 0x30;
    build(kManufacturerView);
    EXPECT_EQ(b.session().views[kManufacturerView]->endLine, 5);
}

// The name has 31 characters and the window is 30 wide, so the text is cut to its first five
// characters, "A man", behind the two leading blanks.
TEST_F(CatalogueViews, ATextWiderThanTheWindowShowsFiveCharacters) {
    CraftedCatalogue crafted(b.catalogue(), {{1, 1, 1, 0x0100, "A manufacturer with a long name", "N", "V"}});
    b.catalogue().modeWord = 0x30;
    build(kManufacturerView);
    EXPECT_EQ(texts(kManufacturerView), std::vector<std::string>{"  A man"});
}

// The whole type word counts, not its low byte: 0x101 needs no activation while 0x1001 does, and
// 0x102 needs none while 0x2 does. For manufacturers 0 and 2 even type 0x2 needs none.
TEST(CatalogueActivation, NeededOnlyForManufacturerOneAndOtherTypes) {
    const struct {
        uint16_t manufacturer;
        uint16_t type;
        uint16_t needed;
    } cases[] = {{1, 0x1, 0},   {1, 0x5, 0},   {1, 0x11, 0},  {1, 0x101, 0}, {1, 0x102, 0},
                 {1, 0x103, 0}, {1, 0x141, 0}, {1, 0x501, 0}, {1, 0x7FC1, 0}, {1, 0x2, 1},
                 {1, 0x1001, 1}, {2, 0x2, 0},  {0, 0x2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manufacturer << " " << std::hex << c.type);
        EXPECT_EQ(needsActivation(c.manufacturer, c.type), c.needed);
    }
}

// The low part of viewKind is the form: 1 to 4 are the lists and have fixed titles. For form 5 the
// top four bits name the content and so choose the title.
TEST(CatalogueTitles, ByFormAndContentKind) {
    const struct {
        uint16_t viewKind;
        const char* title;
    } cases[] = {{1, "Manufacturer"},         {2, "Device name"},          {3, "Device version"},
                 {4, "Activation"},           {0x2005, "Calculation basics"}, {0x3005, "Select device"},
                 {0x4005, "Group-IOD allocation"}, {0x5005, "Group-LD allocation"},
                 {0x6005, "Config. test results"}, {0x1005, "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        BusView view;
        view.viewKind = c.viewKind;
        EXPECT_STREQ(formTitle(view), c.title);
    }
}

TEST_F(CatalogueViews, TheFormViewsPositionTestIsTheFieldEditorsLineCheck) {
    TracedCalls calls;
    BusView& form = handled(kFormView);
    // The address entry line of the device selection keeps the column at
    // 1 or 2 and marks the digit.
    form.viewKind = kFormSelectDevice | 5;
    form.content[40] = 0;
    form.content[41] = kFormLineLabelValue >> 8;
    form.bottomLine = 12;
    // Column 5 lies outside the digits, so the check has to bring it back to 2.
    setViewCursor(10, 5, form);
    EXPECT_EQ(catalogueFormHandler(form, kViewTestPosition), 0);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, form), 10);
    EXPECT_EQ(column, 2);
    EXPECT_NE(form.markedCell, 0);

    // In the lists a move only makes the next list be built again.
    plat::clearCallTrace();
    BusView& version = handled(kDeviceVersionView);
    BusView& activation = handled(kActivationView);
    // Set by hand so that its removal can be seen: a cleared bit is what makes the activation list
    // be built again after a move in the version list.
    activation.style |= kViewPrepared;
    EXPECT_EQ(catalogueFormHandler(version, kViewTestPosition), 0);
    EXPECT_FALSE(activation.style & kViewPrepared);
    EXPECT_FALSE(calls.noted("checkFormCursor"));
}

TEST_F(CatalogueViews, ADeviceSpecificFormIsTitledByItsPage) {
    BusView& form = handled(kFormView);
    form.viewKind = kFormDeviceSpecific | 5;
    EXPECT_STREQ(formTitle(form), ".");  // no device selected yet

    b.typedDevice(50, buskind::kIo, 5);
    selectDevice(1, 50, b.cursor(), b.model());
    // Leaves the page's text in the cursor's formPointer; the pointer is noted as the expected
    // title.
    udevice_xxxx(0x10C, b.cursor());
    const auto* page = static_cast<const char*>(b.cursor().formPointer);
    ASSERT_NE(page, nullptr);
    // The pointer is cleared so that formTitle() has to find the page itself and cannot reuse what
    // the call above left behind.
    b.cursor().formPointer = nullptr;
    EXPECT_STREQ(formTitle(form), page);
}

// Size and position both hold rows in the high byte and columns in the low byte. Short forms get
// one row more than they have lines: 11 lines give 12 rows, 3 lines give 4.
TEST(FormWindow, SizesByContentKindWithinTheScreen) {
    const struct {
        const char* what;
        uint16_t kind;
        uint16_t lines;
        uint16_t textWidth;
        uint16_t sizeLimit;
        uint16_t position;
    } cases[] = {
        {"150 lines ask for 65 rows", kFormConfigTest, 150, 40, 17 << 8 | 42, 5 << 8 | 18},
        {"a few lines", kFormSelectDevice, 11, 30, 12 << 8 | 28, 5 << 8 | 32},
        {"calculation basics", kFormCalculationBasics, 1, 40, 2 << 8 | 40, 10 << 8 | 30},
        {"group-to-I/O-device allocation", kFormGroupIoAllocation, 13, 52, 14 << 8 | 50, 3 << 8 | 22},
        {"wider than the right edge", kFormSelectDevice, 3, 80, 4 << 8 | 78, 13 << 8 | 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BusView view;
        view.viewKind = c.kind;
        FormResult result;
        // Two words make up a line, so 11 lines are passed as 22.
        result.lineWords = static_cast<uint16_t>(2 * c.lines);
        result.textWidth = c.textWidth;
        sizeFormWindow(view, result);
        EXPECT_EQ(view.sizeLimit, c.sizeLimit);
        EXPECT_EQ(view.position, c.position);
        // The first row plus the number of rows must stay within 25: for the 150 lines this is 5 +
        // 17 = 22.
        const int bottom = (view.position >> 8) + (view.sizeLimit >> 8);
        EXPECT_LE(bottom, 25);
    }
}

TEST_F(CatalogueViews, FormViewLinesShowLabelColonAndValue) {
    b.typedDevice(50, buskind::kIo, 5);
    BusView& view = b.view(kFormView, kFormContentBytes);
    view.viewKind = kFormConfigTest;
    prepareFormView(view, b.session());
    ASSERT_GE(view.endLine, 2);
    // The longest label sets the column of the colon for all lines, so "MD missing" is padded to
    // the 22 characters of this one.
    EXPECT_EQ(view.labelWidth, 22);  // "No Project-LD selected"
    std::string first = catalogueLineText(view, b.session(), 0);
    first.erase(first.find_last_not_of(' ') + 1);
    EXPECT_EQ(first, "  MD missing             : error");
    // Of these, 5 are the two leading blanks and the " : " between label and value.
    EXPECT_EQ(view.width, static_cast<int16_t>(22 + 5 + 3 + 4));
}

// The marks are computed from the number lists inside the view's content; the content kind decides
// which list is read. The same content gives no marks once kViewMatrixMarks is gone from the
// style.
TEST(AllocationMarks, ChosenDevicesAndGroupsAtTheirColumns) {
    std::vector<uint8_t> content(kFormContentBytes, 0);
    BusView view;
    // The view and the BusList objects below work on the same bytes, so what is appended to a list
    // is seen by allocationMarks() at once.
    view.content = content.data();
    view.style = kViewMatrixMarks;
    view.viewKind = kFormGroupIoAllocation;
    BusList devices({content.data() + 320, 160});
    devices.start(12);
    devices.append(45);
    devices.append(kSecondSide | 47);
    EXPECT_EQ(allocationMarks(view, 5), (std::vector<MatrixMark>{{34, 1}, {41, 1}, {6, 1}}));
    EXPECT_TRUE(allocationMarks(view, 4).empty());
    view.style = 0;
    EXPECT_TRUE(allocationMarks(view, 5).empty());

    view.style = kViewMatrixMarks;
    view.viewKind = kFormGroupLdAllocation;
    // The device list at offset 320 is still filled, but it has no effect on the two lines checked
    // for this kind.
    BusList groups({content.data() + 160, 160});
    groups.start(40);
    groups.append(3);
    groups.append(kSlaveAccess | 15);
    // The results fit ten groups to a line and three columns to a group, starting at column 4:
    // group 3 at 4 + 3 * 3 = 13, and group 15 on the next line at 4 + 3 * 5 = 19. The access flag
    // does not shift the mark.
    EXPECT_EQ(allocationMarks(view, 2), (std::vector<MatrixMark>{{13, 2}}));
    EXPECT_EQ(allocationMarks(view, 3), (std::vector<MatrixMark>{{19, 2}}));
}

}  // namespace

namespace {

// The address-matrix form and the configuration-test form of one bus as
// they stand on the screen, on 25 and on 50 rows.
class FormScreens : public BusScreenFixture, public testing::WithParamInterface<int16_t> {
protected:
    // Done in the constructor because googletest runs it before SetUp(), so the screen already has
    // its size when the base fixture is set up.
    FormScreens() {
        console.setSize(80, GetParam());
        console.setLargestWindow(80, GetParam());
    }
    void SetUp() override {
        BusScreenFixture::SetUp();
        savedRepaint = g_busRepaint;
        g_busRepaint = 1;
        // A management device, two LDs (41 in no group), an I/O device in
        // group 1, a two-item device with its second item in no group,
        // another device in no group; LD 40 masters group 1.
        b.typedDevice(33, buskind::kManagement, 2);
        // A byte offset into the model; the word numbers below are doubled before they are added
        // to it.
        const uint16_t md = deviceTableEntry(33, b.model());
        const std::pair<uint16_t, uint16_t> words[] = {{18, 50}, {19, 20}, {20, 250}, {21, 100}, {22, 4}, {23, 2}};
        for (auto [word, value] : words) b.model().setWord(md + 2u * word, value);
        b.model().setWord(2u * 12, 10);
        b.model().setHeader(ModelWord::ManagementDevice, 33);
        b.device(40, buskind::kLogic).device(41, buskind::kLogic);
        b.typedDevice(45, buskind::kIo, 5).typedDevice(52, buskind::kIo, 5);
        b.typedDevice(47, buskind::kIoTwoItems, 5);
        b.group(1, {45, kFirstSide | 47}).ld(40, {1});
        b.model().setHeader(ModelWord::ProjectLd, 40);
        b.catalogue().addressWord = 48;
    }
    void TearDown() override {
        BusView& view = b.view(kFormView);
        // Closes a window only when the field holds a real handle; the three values tested here do
        // not name one. This has to come before the base fixture is torn down.
        if (view.window != kViewNoWindow && view.window != kWinOnTop && view.window != 0)
            win_close(static_cast<int16_t>(view.window));
        g_busRepaint = savedRepaint;
        EXPECT_TRUE(b.area().guardsIntact());
        BusScreenFixture::TearDown();
    }
    // Goes through the steps that bring a form to the screen: prepare first, since it fills the
    // content and the size that opening relies on, then open, then draw the lines, and the scroll
    // marks last.
    void show(uint16_t kind) {
        BusView& view = b.view(kFormView, kFormContentBytes);
        view.context = &b.catalogue();
        b.catalogue().session = &b.session();
        view.handler = catalogueFormHandler;
        view.viewKind = kind;
        view.contentRow = 1;
        view.window = kViewNoWindow;
        catalogueFormHandler(view, kViewPrepare);
        openView(kOpenAgain | kOpenReset | kOpenRedraw, view);
        catalogueFormHandler(view, kViewClear);
        // Records the present cursor as the one already on the screen, so that the two agree
        // before the scroll marks are drawn.
        view.shownCursor = view.cursor;
        drawScrollMarks(view);
    }
    // Each screen height has its own file, for example "address_matrix_form_25.txt".
    std::string golden(const char* name) const {
        return std::string(name) + "_" + std::to_string(GetParam()) + ".txt";
    }
    BusModelBuilder b;
    uint16_t savedRepaint = 0;
};

TEST_P(FormScreens, AddressMatrix) {
    show(kFormSelectDevice);
    testing_support::expectGoldenScreen(console, "buscfg", golden("address_matrix_form"));
}

TEST_P(FormScreens, ConfigurationTest) {
    show(kFormConfigTest);
    testing_support::expectGoldenScreen(console, "buscfg", golden("config_test_form"));
}

// Runs both screen tests at 25 and at 50 rows. The name function gives "Rows25" and "Rows50";
// googletest needs these names to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, FormScreens, testing::Values(int16_t{25}, int16_t{50}),
                         [](const testing::TestParamInfo<int16_t>& info) {
                             return "Rows" + std::to_string(info.param);
                         });

}  // namespace
