// The allocation list file: loading, saving, the check values, the files
// made from the template file, damaged lists and templates, and failed or
// refused writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "blockfiles.h"
#include "lang/lang.h"
#include "platform/files.h"
#include "screenfixture.h"
#include "shell/alloclist.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using testing_support::AllocationListFile;
using testing_support::AllocationRow;
using testing_support::allocationListFile;
using testing_support::fileHeaderText;
using testing_support::golden;
using testing_support::keyEvent;
using testing_support::keys::kEnter;
using testing_support::readFile;

// The answers typed in capitals.
const plat::InputEvent kYes = keyEvent('Y', 21);
const plat::InputEvent kNo = keyEvent('N', 49);

// The clock of the saves: 15 March 2024, 10:30.
class ClockedSystem : public testing_support::TestSystem {
public:
    // With a fixed clock, a list saved in a test carries the same stamp on each run and can be
    // compared byte for byte.
    plat::LocalTime localTime() override { return {2024, 3, 15, 10, 30, 0}; }
};
// The first word holds year and month, 2024 * 32 + 3 = 0xFD03, and the second day, hour and
// minute, 0x7A9E; the seconds have no place in it. The year goes in whole, so 2047 is the last one
// that fits 16 bits.
constexpr std::array<uint16_t, 2> kSaveStamp = {(2024 << 5) | 3, (15 << 11) | (10 << 6) | 30};

// Low byte first, as the files store it: 0x0086 gives the bytes 86 00. The braces build a string
// of two characters, so a zero byte counts as content and does not end it.
std::string word(uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

std::string words(std::initializer_list<uint16_t> list) {
    std::string out;
    for (uint16_t w : list) out += word(w);
    return out;
}

// The default list of the template: an empty fail-safe list with its check
// values, the counts raised by 4 and a section table of zeros.
const std::string kTemplateList =
    words({0x5A5A, 0xA5A5, 0x0086, 0x0012, 0, 0, 0, 0, 0, 0, 0x0015, 0x0000, 0x9700, 0x00AC,
           25, 4, 4}) +
    std::string(42, '\0');
// The same list made in a standard program.
const std::string kTemplateListStandard =
    words({0x5A5A, 0xA5A5, 0x0044, 0x0003, 0, 0, 0, 0, 0, 0, 0x0015, 0x0000, 0x9700, 0x00AC,
           21, 0, 0}) +
    std::string(42, '\0');

// A project PLANT in the program directory, a table without a long-text
// file, and the template file beside the program.
class AllocationList : public testing_support::ScreenFixture {
protected:
    AllocationList() : ScreenFixture(testing_support::MessageTexts::Shipped) {}

    // The order matters: the base fixture comes first because its system's program path is copied
    // into the clocked one, which then takes its place. The kind is a global, so the old value is
    // kept for TearDown; the tests start as fail-safe, kind 2.
    void SetUp() override {
        ScreenFixture::SetUp();
        clock_.exePath = system.exePath;
        plat::setSystem(&clock_);
        savedKind_ = g_programKind;
        kind(2);
        ASSERT_TRUE(plat::makeDirectory(dir.file("PLANT")));
        // The session keeps only a pointer, so the path needs a buffer that lives as long as the
        // fixture.
        std::snprintf(projectPath_, sizeof projectPath_, "%s", dir.file("PLANT").c_str());
        session().projectPath = projectPath_;
        session().versionWord = 0x04A0;
        // A copy in the test's own directory, which tests may overwrite or delete without touching
        // the source tree.
        std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/JEZKX.TXT",
                                   dir.file("JEZKX.TXT"));
    }
    // Runs after a failed assertion too, so a write failure still armed or a changed program kind
    // does not reach the next test. The session's pointer is cleared before the base fixture
    // cleans up.
    void TearDown() override {
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        g_programKind = savedKind_;
        table.reset();
        session().projectPath = nullptr;  // not the run's own buffer
        ScreenFixture::TearDown();
    }

    void kind(uint16_t programKind) { g_programKind = programKind; }
    SessionRecord& session() { return frame.startBlock.sessionRecord; }
    BlockContext& context() { return table->context; }
    // The path is asked for anew at each call, because it depends on what lies in the project
    // directory: an existing plant.zwl is found under that spelling.
    std::string listPath() {
        char path[kPathBufferSize] = {};
        EXPECT_EQ(allocationListPath(session(), path, "PLANT"), 1);
        return path;
    }
    std::string projectFile(const char* name) { return dir.file(std::string("PLANT/") + name); }
    std::string list() { return readFile(listPath()); }
    // Writes under the fixed name in capitals without going through allocationListPath, so damaged
    // lists can be put in place directly.
    void writeList(const std::string& bytes) { dir.write("PLANT/PLANT.ZWL", bytes); }
    // The names of everything in the project directory. Comparing the whole set also catches
    // temporary files left behind, which a check for a single file would miss.
    std::set<std::string> projectFiles() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("PLANT")))
            names.insert(e.path().filename().string());
        return names;
    }
    uint16_t load() { return loadAllocationList(listPath().c_str(), context(), session()); }
    uint16_t save() { return saveAllocationList(listPath().c_str(), context(), session()); }
    // The message a call showed (0 none), the line then cleared.
    static uint16_t takeMessage() {
        // The number has to be read before the lines are cleared; the clearing lets the next check
        // start from 0.
        const uint16_t number = lastMessageNumber();
        clearMessageLines();
        return number;
    }
    // A fresh table, as if the program had just started.
    void newTable() {
        table = std::make_unique<testing_support::AllocationContext>();
        // The work area's content and the change flags are globals and outlive the context, so a
        // new context alone would still carry the state of the last load or edit.
        g_workAreaContent = kWorkAreaEmpty;
        g_allocListChanged = 0;
        g_commentsChanged = 0;
        clearAllocationTableModified();
    }
    std::string longText(uint16_t entry) {
        char text[41];
        // The buffer is looked at only when the read reports 1; an entry without a long text gives
        // the marker instead.
        return readLongText(context(), text, entry) == 1 ? std::string(text) : "<none>";
    }

    std::unique_ptr<testing_support::AllocationContext> table =
        std::make_unique<testing_support::AllocationContext>();

private:
    ClockedSystem clock_;
    char projectPath_[kPathBufferSize] = {};
    uint16_t savedKind_ = 0;
};

// The same in each program kind.
class AllocationListOfKind : public AllocationList, public testing::WithParamInterface<uint16_t> {
protected:
    // The base SetUp always selects kind 2, so the parameter has to be applied after it.
    void SetUp() override {
        AllocationList::SetUp();
        kind(GetParam());
    }
    bool failSafe() const { return GetParam() == 2; }
    const char* suffix() const { return failSafe() ? "fs" : "st"; }
};

INSTANTIATE_TEST_SUITE_P(Kinds, AllocationListOfKind, testing::Values(uint16_t{2}, uint16_t{3}),
                         [](const auto& info) { return info.param == 2 ? "FS" : "ST"; });

// ---------------------------------------------------------------------------
// The template file
// ---------------------------------------------------------------------------

TEST_F(AllocationList, ShippedTemplateIsWhatItsGeneratorMakes) {
    const std::string made = dir.file("made.TXT");
    // The quotes keep paths with blanks together in the shell.
    const std::string command = std::string("'") + JEZKXGEN_PATH + "' '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string shipped = readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEZKX.TXT");
    EXPECT_EQ(readFile(made), shipped);

    // Its head: the file header without program kind and stamp, then the
    // list section and the record that closes it.
    const std::string record(12, '\0');
    // The head is 154 bytes: 32 of file header, a 16-byte record (12 zeros, section kind, length),
    // the 76 list bytes, the closing record with length 0, and the first 14 bytes of the next
    // record. The last word, 2, shows that the page header section follows directly.
    const std::string head = fileHeaderText(0) + record + words({0, 76}) + kTemplateList +
                             record + words({0, 0}) + record + word(2);
    EXPECT_EQ(shipped.substr(0, head.size()), head);
}

// The cells of a page template file as text, line by line: blanks for
// empty cells, the digits 0-6 for the fields 1000-1006, '-' and '|' for
// single lines and a-d for the corners.
std::vector<std::string> templateLines(const std::string& file) {
    std::vector<std::string> lines;
    for (int line = 0; line < 8; ++line) {
        std::string text;
        for (int column = 0; column < 132; ++column) {
            const std::size_t at = 36 + 2 * (132 * line + column);
            // The casts to uint8_t matter where char is signed: 0xC4 would otherwise widen to a
            // negative number and spoil the upper bits. The bytes E8 03 give 1000.
            const unsigned cell = static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8;
            switch (cell) {
                case 177: text += ' '; break;
                case 0xC4: text += '-'; break;
                case 0xB3: text += '|'; break;
                case 0xDA: text += 'a'; break;
                case 0xBF: text += 'b'; break;
                case 0xC0: text += 'c'; break;
                case 0xD9: text += 'd'; break;
                default:
                    // Field 1006 becomes '6', and printable characters stand for themselves. A
                    // literal digit in a page would look the same as a field here, and a literal
                    // blank the same as an empty cell; anything else shows as '?'.
                    text += cell >= 1000 && cell <= 1006 ? static_cast<char>('0' + cell - 1000)
                            : cell >= 32 && cell < 127   ? static_cast<char>(cell)
                                                         : '?';
            }
        }
        lines.push_back(text);
    }
    return lines;
}

std::string padded(std::string text, std::size_t width, char last = ' ') {
    // The text is brought to one less than the width, so the last character lands in the final
    // column: for width 132 the closing '|' is at index 131. A longer text would be cut.
    text.resize(width - 1, ' ');
    return text + last;
}

TEST_P(AllocationListOfKind, TemplateGivesTheListAndThePageTemplates) {
    // One pass over the template makes three files, one for each flag in the mode word.
    ASSERT_EQ(readJezkxFile(kJezkxAllocationList | kJezkxPageHeader | kJezkxPageFooter, session()), 1);
    const std::string kinds = suffix();
    for (const char* extension : {"ZWL", "KPF", "FUS"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(readFile(projectFile((std::string("PLANT.") + extension).c_str())),
                  golden("jezkx_" + kinds + "." + extension));
    }

    // The goldens read by hand.
    const std::string header = fileHeaderText(GetParam());
    // The goldens are also checked against content built here, so a golden replaced by wrong
    // output would still fail.
    EXPECT_EQ(golden("jezkx_" + kinds + ".ZWL"),
              header + (failSafe() ? kTemplateList : kTemplateListStandard));
    const std::string blank(132, ' ');
    // The height says how many lines the page uses, 3 or 2, but the file stores eight lines of
    // cells whatever the height; the unused ones are empty.
    const struct {
        const char* extension;
        uint16_t height;
        std::vector<std::string> lines;
    } pages[] = {
        {"KPF", 3,
         {"a" + std::string(130, '-') + "b",
          padded("| Project: 00000000  Block: 11111 22222222  Created: 3333333333333333  "
                 "Printed: 4444444444444444  CRC: 6666  Page: 555",
                 132, '|'),
          "c" + std::string(130, '-') + "d", blank, blank, blank, blank, blank}},
        {"FUS", 2,
         {std::string(132, '-'), std::string(120, ' ') + "Page: 555   ", blank, blank, blank, blank,
          blank, blank}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.extension);
        const std::string file = golden("jezkx_" + kinds + "." + page.extension);
        // 36 + 2 * 132 * 8 = 2148. This is an ASSERT because templateLines indexes the file
        // without checking its length.
        ASSERT_EQ(file.size(), 2148u);
        EXPECT_EQ(file.substr(0, 36), header + words({132, page.height}));
        EXPECT_EQ(templateLines(file), page.lines);
    }
}

TEST_P(AllocationListOfKind, ProjectWithoutAListGetsOneFromTheTemplate) {
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(takeMessage(), 0);  // the fail-safe list's check values agree
    EXPECT_EQ(list(), golden(std::string("jezkx_") + suffix() + ".ZWL"));
    // Word 2 of the list header differs by program kind, so the template's fail-safe list is not
    // simply copied for a standard program.
    EXPECT_EQ(context().allocationListHeader[2], failSafe() ? 0x86 : 0x44);
    EXPECT_EQ(table->count(), 0);
    EXPECT_EQ(context().longTextCount, 0);
    // The long-text work file is open even though the list has no long texts; a closed one is -1.
    EXPECT_GE(context().longTextFile, 0);
    EXPECT_EQ(readFile(dir.file("LT.TMP")), "");
    EXPECT_EQ(getWorkAreaContent(), kWorkAreaTags);
    EXPECT_EQ(isAllocationTableModified(), 0);
    EXPECT_EQ(projectFiles(), (std::set<std::string>{"PLANT.ZWL"}));

    // Without the template there is no list to open.
    std::filesystem::remove(listPath());
    // Both have to go: with the template still there, the load would just make the list again, as
    // above.
    std::filesystem::remove(dir.file("JEZKX.TXT"));
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(takeMessage(), msg::kAllocationListCannotBeOpened);
    EXPECT_TRUE(projectFiles().empty());
}

// A template file: the file header, then each section's record and data
// and, unless left out, the record of length 0 that closes it.
std::string templateFile(const std::vector<std::pair<uint16_t, std::string>>& sections,
                         bool closing = true) {
    std::string out = fileHeaderText(0);
    for (const auto& [kind, data] : sections) {
        // The length is a 16-bit word, so a section's data must stay below 65536 bytes. The
        // closing record repeats the section's kind with length 0.
        out += std::string(12, '\0') + words({kind, static_cast<uint16_t>(data.size())}) + data;
        if (closing) out += std::string(12, '\0') + words({kind, 0});
    }
    return out;
}

// The data is a row of runs: a count byte, then a code byte. A count of 0xFE says that the real
// count follows in two bytes. Codes 0 and 1 take that many literal bytes, 8 gives empty cells, 9
// the horizontal line, and 16 and 22 give the fields 1000 and 1006.
TEST_F(AllocationList, PageTemplateCodes) {
    auto bytes = [](std::initializer_list<int> list) {
        std::string out;
        for (int b : list) out += static_cast<char>(b);
        return out;
    };
    auto cells = [](std::initializer_list<std::pair<uint16_t, int>> runs) {
        std::string out;
        for (const auto& [cell, count] : runs)
            for (int i = 0; i < count; ++i) out += word(cell);
        return out;
    };
    // Exactly 256 bytes, the size of one piece: a run of one cell, then zeros. The zero ends
    // decoding of this piece only, so the run after it, in the second piece, still gives its two
    // cells.
    const std::string firstPiece = bytes({1, 9}) + std::string(254, '\0');
    const struct {
        const char* what;
        std::string data;
        std::string cells;
    } cases[] = {
        {"a long count, low byte first", bytes({0xFE, 0xF4, 0x01, 9}), cells({{0xC4, 500}})},
        {"literals, empty cells, fields", bytes({2, 0, 'A', 0xB3, 2, 8, 1, 16, 2, 22, 1, 1, 'z'}),
         cells({{'A', 1}, {0xB3, 1}, {177, 2}, {1000, 1}, {1006, 2}, {'z', 1}})},
        {"other codes give no cells", bytes({3, 5, 4, 23, 2, 15, 1, 8}), cells({{177, 1}})},
        {"a zero byte ends the piece", bytes({2, 8, 0, 5, 9}), cells({{177, 2}})},
        {"a literal cut by the piece's end", bytes({5, 0, 'A', 'B'}), cells({{'A', 1}, {'B', 1}})},
        {"a long count cut by the piece's end", bytes({1, 9, 0xFE, 0xF4}), cells({{0xC4, 1}})},
        {"a code byte cut by the piece's end", bytes({1, 9, 7}), cells({{0xC4, 1}})},
        {"each piece decoded on its own", firstPiece + bytes({2, 8}), cells({{0xC4, 1}, {177, 2}})},
        {"at most 1074 cells", bytes({0xFE, 0x10, 0x27, 8, 3, 9}), cells({{177, 1074}})},
    };
    // For the long count, F4 01 is 0x01F4 = 500 cells. In the last case 10 27 is 10000, cut to
    // 1074, and the run after it adds nothing. The codes 5, 23 and 15 are passed over with their
    // counts, so the run behind them is still decoded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Here 2 is the section kind of the page header; the 2 in the expected file header below
        // is the program kind set by the fixture.
        dir.write("JEZKX.TXT", templateFile({{2, c.data}}));
        EXPECT_EQ(readJezkxFile(kJezkxPageHeader, session()), 1);
        EXPECT_EQ(readFile(projectFile("PLANT.KPF")), fileHeaderText(2) + c.cells);
    }
}

TEST_F(AllocationList, TemplatesThatEndTooSoonOrAreDamaged) {
    // Not a valid list, only bytes of the right length: making the file copies the section without
    // looking at its content.
    const std::string listData(76, 'L');
    // Two empty cells in the page coding.
    const std::string page = "\x02\x08";
    // The cuts follow from the layout. 40 bytes leave 8 of the first 16-byte record; 100 bytes
    // leave 52 of the 76 data bytes after the header and record. Taking 17 bytes from 32 skips the
    // second file header and keeps the record with one of its two data bytes.
    const struct {
        const char* what;
        std::string file;
        uint16_t mode;
        uint16_t result;
        std::set<std::string> made;
    } cases[] = {
        {"sections read over", templateFile({{2, page}, {5, "xyz"}, {0, listData}}), kJezkxAllocationList,
         1, {"PLANT.ZWL"}},
        {"the requested section missing", templateFile({{0, listData}}), kJezkxPageFooter, 0, {}},
        {"a section record cut short", templateFile({{0, listData}}).substr(0, 40), kJezkxAllocationList,
         0, {}},
        {"a section longer than the file", templateFile({{0, listData}}, false).substr(0, 100),
         kJezkxAllocationList, 0, {}},
        {"a finished file stays when a later one fails",
         templateFile({{0, listData}}) + templateFile({{3, page}}, false).substr(32, 17),
         kJezkxAllocationList | kJezkxPageFooter, 0, {"PLANT.ZWL"}},
        {"no section closed: the files are written at the end",
         templateFile({{0, listData}, {3, page}}, false), kJezkxAllocationList | kJezkxPageFooter, 1,
         {"PLANT.ZWL", "PLANT.FUS"}},
        {"no file header", "04A0", kJezkxAllocationList, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory is emptied for each case, so the set of names shows what this call alone
        // has made.
        std::filesystem::remove_all(dir.file("PLANT"));
        plat::makeDirectory(dir.file("PLANT"));
        dir.write("JEZKX.TXT", c.file);
        EXPECT_EQ(readJezkxFile(c.mode, session()), c.result);
        EXPECT_EQ(projectFiles(), c.made);
        if (c.made.count("PLANT.ZWL") != 0) {
            // The template's own header has kind 0; the file made from it gets the running
            // program's kind.
            EXPECT_EQ(list(), fileHeaderText(2) + listData);
        }
    }
    std::filesystem::remove(dir.file("JEZKX.TXT"));
    EXPECT_EQ(readJezkxFile(kJezkxAllocationList, session()), 0);
}

// ---------------------------------------------------------------------------
// Saving and loading
// ---------------------------------------------------------------------------

// Five entries in four sections, two of them with long texts.
const std::array<uint16_t, 21> kSections = {0, 0, 2, 2, 2, 3, 3, 3, 3, 3, 4,
                                            4, 4, 4, 4, 4, 5, 5, 5, 5, 5};
// A row is operand, long-text record and tag, in table order. Section i holds the entries from
// kSections[i] up to kSections[i + 1], so STOP and START are in section 1, LAMP in 4, COUNTER in 9
// and DELAY in 15; the last start, 5, is also the entry count.
const std::vector<AllocationRow> kRows = {
    {0, kNoLongText, "STOP"}, {1, 0, "START"}, {67, kNoLongText, "LAMP"},
    {320, kNoLongText, "COUNTER"}, {5, 1, "DELAY"},
};
// Indexed by the record number in a row: START has record 0, DELAY record 1.
const std::vector<std::string> kLongTexts = {"Start button", "Delay of the lamp"};

// Fills the table the way the editors do: entries inserted, then long
// texts written.
void fillTable(BlockContext& context) {
    // Deliberately out of table order: STOP comes last but sorts in front of START, so the
    // insertion must find the place and move the later entries. The operand 0x0205 of DELAY ends
    // up as 5 in the table.
    const struct {
        Statement statement;
        const char* tag;
    } entries[] = {{{0x1020, 1}, "START"}, {{0x0830, 67}, "LAMP"}, {{0x0448, 320}, "COUNTER"},
                   {{0x2C72, 0x0205}, "DELAY"}, {{0x1020, 0}, "STOP"}};
    uint16_t position = 0;
    // A failed ASSERT leaves only this function; the calling test goes on and fails at its own
    // checks.
    for (const auto& e : entries) ASSERT_EQ(insertAllocationEntry(e.statement, e.tag, context, position, 0), 1);
    char text[41] = "Start button";
    // Entry numbers count in the finished table, so the long texts can only be written after STOP
    // has moved START from 0 to 1. The order of the two writes decides the record numbers, 0 and
    // then 1.
    ASSERT_EQ(writeLongText(context, text, 1), 1);
    std::snprintf(text, sizeof text, "%s", "Delay of the lamp");
    ASSERT_EQ(writeLongText(context, text, 4), 1);
}

TEST_P(AllocationListOfKind, SavedListMatchesItsGoldenAndLoadsBack) {
    ASSERT_EQ(load(), 1);  // from the template
    fillTable(context());
    ASSERT_EQ(save(), 1);
    EXPECT_EQ(takeMessage(), 0);
    EXPECT_EQ(isAllocationTableModified(), 0);
    const std::string name = std::string("alloclist_") + suffix() + ".ZWL";
    EXPECT_EQ(list(), golden(name));
    // The golden written by hand from the layout.
    EXPECT_EQ(golden(name), allocationListFile(GetParam(), kSections, kRows, kLongTexts, kSaveStamp).bytes());

    // An empty table, so that what is compared below can only come from the saved file.
    newTable();
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(takeMessage(), 0);
    EXPECT_EQ(table->rows(), kRows);
    EXPECT_EQ(table->sections(), kSections);
    EXPECT_EQ(context().longTextCount, 2);
    EXPECT_EQ(longText(1), "Start button");
    EXPECT_EQ(longText(4), "Delay of the lamp");
    EXPECT_EQ(longText(0), "<none>");

    // Saved again unchanged, the list stays as it was, its header too.
    ASSERT_EQ(save(), 1);
    EXPECT_EQ(list(), golden(name));
}

TEST_F(AllocationList, ListsThatLoadOrAreRefused) {
    const std::array<uint16_t, 21> oneInput = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<AllocationRow> rows = {{4, kNoLongText, "INPUT"}};
    AllocationListFile standardFlagZero = allocationListFile(3, oneInput, rows, {});
    // The template's standard list has 0x44 in this word; zero is accepted for a standard program
    // as well.
    standardFlagZero.header[2] = 0;
    AllocationListFile failSafeUnraised = allocationListFile(2, oneInput, rows, {});
    // A fail-safe list normally stores its counts raised by 4, here 25, 5 and 4. The plain ones
    // load too, and without a message.
    failSafeUnraised.counts = {21, 1, 0};
    AllocationListFile flippedTag = allocationListFile(2, oneInput, rows, {});
    flippedTag.entries[0].tag = "INPUS";  // one bit of the tag's last letter
    AllocationListFile failSafeNoKindBit = allocationListFile(2, oneInput, rows, {});
    // The fail-safe template has 0x12 in this word; 0x02 leaves out bit 0x10. The counts are still
    // raised, and the two together are refused.
    failSafeNoKindBit.header[3] = 0x02;
    // The results differ in kind: 1 means the list is in the table, even when the check values
    // disagree and a message is shown; 2 means it belongs to the other program kind and the table
    // stays empty.
    const struct {
        const char* what;
        uint16_t programKind;
        std::string file;
        uint16_t result, message;
        std::vector<AllocationRow> rows;
    } cases[] = {
        {"a standard list with flag word 0", 3, standardFlagZero.bytes(), 1, 0, rows},
        {"a fail-safe list with the counts not raised", 2, failSafeUnraised.bytes(), 1, 0, rows},
        {"a fail-safe list with one tag bit flipped", 2, flippedTag.bytes(), 1,
         msg::kAllocationListDamaged, {{4, kNoLongText, "INPUS"}}},
        {"a fail-safe list in a standard program", 3, allocationListFile(2, oneInput, rows, {}).bytes(),
         2, msg::kNotAllocationListOfKind, {}},
        {"a standard list in a fail-safe program", 2, allocationListFile(3, oneInput, rows, {}).bytes(),
         2, msg::kNotAllocationListOfKind, {}},
        {"raised counts without the fail-safe kind bit", 2, failSafeNoKindBit.bytes(), 2,
         msg::kNotAllocationListOfKind, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kind(c.programKind);
        newTable();
        writeList(c.file);
        EXPECT_EQ(load(), c.result);
        EXPECT_EQ(takeMessage(), c.message);
        EXPECT_EQ(table->rows(), c.rows);
        // Loading leaves the file as it was, even when it shows the damage message or refuses the
        // list.
        EXPECT_EQ(list(), c.file);
    }
}

TEST_F(AllocationList, EmptyFailSafeListIsRefusedInAStandardProgram) {
    ASSERT_EQ(load(), 1);
    // A list fresh from the template counts as unmodified; marking it makes the save write the
    // list with a stamp.
    markAllocationTableModified();
    ASSERT_EQ(save(), 1);
    const std::string saved = list();
    ASSERT_EQ(saved.size(), 108u);
    // The 14 header words take bytes 32 to 59, so the three counts start at 60. The stamp is words
    // 6 and 7, from byte 44.
    EXPECT_EQ(saved.substr(60, 6), words({25, 4, 4}));
    EXPECT_EQ(saved.substr(44, 4), words({kSaveStamp[0], kSaveStamp[1]}));

    kind(3);
    newTable();
    EXPECT_EQ(load(), 2);
    EXPECT_EQ(takeMessage(), msg::kNotAllocationListOfKind);
    EXPECT_EQ(list(), saved);
}

// Each value just out of its range, and files cut short: message 322,
// result 0, an empty table and nothing written.
TEST_F(AllocationList, DamagedListsAreRefused) {
    const AllocationListFile good = allocationListFile(2, kSections, kRows, kLongTexts);
    // 32 bytes of file header and 76 of list data make 108; five entries of 20 bytes end at 208,
    // where the long texts begin.
    const std::size_t entriesEnd = 108 + 20 * kRows.size();
    // Works on a copy of the good list, so each case has exactly one thing wrong.
    auto spoilt = [&](auto change) {
        AllocationListFile list = good;
        change(list);
        return list.bytes();
    };
    // The values sit on the limits. 4094 is the first count refused, and for the long texts it is
    // stored raised, as 4098. A stored 3 would be a count below zero. Start 5 is set to 4 while
    // start 6 is 3, start 19 to 6 with only 5 entries, and record 2 is refused because two long
    // texts have the numbers 0 and 1.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"4094 entries", spoilt([](auto& l) { l.sections[20] = 4094; })},
        {"4094 long texts", spoilt([](auto& l) { l.counts[2] = 4094 + 4; })},
        {"a long-text count below the raise", spoilt([](auto& l) { l.counts[2] = 3; })},
        {"a section start behind the next", spoilt([](auto& l) { l.sections[5] = 4; })},
        {"a section start beyond the entries", spoilt([](auto& l) { l.sections[19] = 6; })},
        {"a record number at the long-text count", spoilt([](auto& l) { l.entries[4].record = 2; })},
        {"the last entry's tag cut short", good.bytes().substr(0, entriesEnd - 1)},
        {"cut in the section table", good.bytes().substr(0, 100)},
        {"cut in the counts", good.bytes().substr(0, 62)},
        {"cut in the list header", good.bytes().substr(0, 50)},
        {"cut in the file header", good.bytes().substr(0, 20)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newTable();
        // Without these old entries, a count of 0 after the load would prove nothing.
        table->sectionTable[20] = 3;  // an old table, emptied by the load
        writeList(c.file);
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(takeMessage(), msg::kAllocationListDamaged);
        EXPECT_EQ(table->count(), 0);
        EXPECT_EQ(context().longTextCount, 0);
        EXPECT_EQ(list(), c.file);
        EXPECT_EQ(projectFiles(), (std::set<std::string>{"PLANT.ZWL"}));
        EXPECT_EQ(readFile(dir.file("LT.TMP")), "");
    }
    // The good list loads; its long texts are the rest of the file.
    newTable();
    // The same list unspoilt loads, so the refusals above come from the changes and not from the
    // list they were made to.
    writeList(good.bytes());
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(takeMessage(), 0);
    EXPECT_EQ(readFile(dir.file("LT.TMP")), good.longTexts);
}

TEST_F(AllocationList, CheckValuesAndTheirBits) {
    ASSERT_EQ(load(), 1);
    computeAllocationListChecks(context(), 0);
    // The check values are words 10 to 13 of the list header; for the empty list they must come
    // out as the template has them.
    const uint16_t* checks = context().allocationListHeader + 10;
    EXPECT_EQ(std::vector<uint16_t>(checks, checks + 4), (std::vector<uint16_t>{0x0015, 0, 0x9700, 0x00AC}));
    EXPECT_EQ(verifyAllocationList(context(), 0), 0);
    // The second argument stands for the long-text sum. One more than the stored sum upsets two
    // values: the low byte of word 12 and word 13.
    EXPECT_EQ(verifyAllocationList(context(), 1), 0x20 | 0x40);  // the long-text sum: L and word 13

    // The bytes of words 10 to 12 have a bit each, with 0x01 for the high byte of word 12; word 13
    // gives 0x40. A change in both bytes of word 10 gives 0x02 | 0x04 = 0x06. The exact comparison
    // also shows that no other check is drawn in.
    const struct {
        int word;
        uint16_t change, bits;
    } cases[] = {
        {10, 0x0001, 0x02}, {10, 0x0100, 0x04}, {11, 0x0001, 0x08}, {11, 0x0100, 0x10},
        {12, 0x0001, 0x20}, {12, 0x0100, 0x01}, {13, 0x8000, 0x40}, {10, 0x0101, 0x06},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " ^ " << c.change);
        context().allocationListHeader[c.word] ^= c.change;
        EXPECT_EQ(verifyAllocationList(context(), 0), c.bits);
        // The same XOR again restores the word, so the cases do not add up.
        context().allocationListHeader[c.word] ^= c.change;
    }
}

TEST_F(AllocationList, ExistingListIsFoundAndSavedUnderItsOwnName) {
    const AllocationListFile lower = allocationListFile(2, kSections, kRows, kLongTexts);
    dir.write("PLANT/plant.zwl", lower.bytes());
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(table->rows(), kRows);
    markAllocationTableModified();
    ASSERT_EQ(save(), 1);
    // Exactly one name: the save replaced the file under its own spelling and put no PLANT.ZWL
    // beside it.
    EXPECT_EQ(projectFiles(), (std::set<std::string>{"plant.zwl"}));
    // Only the stamp differs from the list written at the start.
    EXPECT_EQ(readFile(projectFile("plant.zwl")),
              allocationListFile(2, kSections, kRows, kLongTexts, kSaveStamp).bytes());
}

// ---------------------------------------------------------------------------
// Writes that fail or are refused
// ---------------------------------------------------------------------------

TEST_F(AllocationList, FailedWriteLeavesTheOldList) {
    ASSERT_EQ(load(), 1);
    fillTable(context());
    const std::string old = list();
    // The failure is armed again for each step, because a save uses it up: the save after the loop
    // succeeds without it being switched off.
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        plat::failReplaceFileAt(step);
        EXPECT_EQ(save(), 0);
        EXPECT_EQ(takeMessage(), msg::kAllocationTableCannotBeStored);
        EXPECT_EQ(list(), old);
        EXPECT_EQ(projectFiles(), (std::set<std::string>{"PLANT.ZWL"}));  // no leftovers
        // The table must still count as modified, or the unsaved entries could be dropped without
        // a question.
        EXPECT_EQ(isAllocationTableModified(), 1);
    }
    EXPECT_EQ(save(), 1);
    EXPECT_EQ(list(), golden("alloclist_fs.ZWL"));
}

TEST_F(AllocationList, WriteProtectedList) {
    const struct {
        const char* what;
        // Yes to the first question ends the asking. No leads to the second, where Yes throws the
        // changes away and reads the list again.
        std::vector<plat::InputEvent> keys;  // to questions 970 and 971
        uint16_t result;
        bool saved, reloaded;
    } cases[] = {
        {"made writable", {kYes, kEnter}, 1, true, false},
        {"kept protected, the changes kept", {kNo, kEnter, kNo, kEnter}, 0, false, false},
        {"kept protected, the list reloaded", {kNo, kEnter, kYes, kEnter}, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newTable();
        // Removes the list of the case before, so each case begins with an empty one made from the
        // template.
        std::filesystem::remove(listPath());
        ASSERT_EQ(load(), 1);
        const std::string old = list();
        ::chmod(listPath().c_str(), 0444);
        fillTable(context());
        // The keys must be waiting before the save, which asks its questions while it runs.
        feedKeys(c.keys);
        EXPECT_EQ(save(), c.result);
        // No key left over means that no expected question was left out.
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(list(), c.saved ? golden("alloclist_fs.ZWL") : old);
        struct stat st {};
        ASSERT_EQ(::stat(listPath().c_str(), &st), 0);
        // A save that went through leaves the list writable; a refusal leaves the protection in
        // place.
        EXPECT_EQ((st.st_mode & S_IWUSR) != 0, c.saved);
        // The list on disk is still the empty one from the template, so a reload gives 0 entries
        // in place of the 5 inserted.
        EXPECT_EQ(table->count(), c.reloaded ? 0 : 5);
        EXPECT_EQ(isAllocationTableModified(), c.saved || c.reloaded ? 0 : 1);
        clearMessageLines();
        ::chmod(listPath().c_str(), 0644);
    }
}

// The comments in the work area cannot be saved to their swap file: the
// load and the save end at once, with nothing read or written.
TEST_F(AllocationList, FailedSwapReadsAndWritesNothing) {
    const AllocationListFile file = allocationListFile(2, kSections, kRows, kLongTexts);
    writeList(file.bytes());
    // The save first: after the load failed, a save over the list would
    // ask first whether to replace it.
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "load");
        newTable();
        // One made-up entry with operand 99 marks the table, so that any clearing or loading would
        // show below.
        table->sectionTable[20] = 1;
        table->operandWords[0] = 99;
        // The work area holds changed comments, so they must go to their swap file before the list
        // can use the area. The armed failure hits that write.
        setWorkAreaContent(kWorkAreaComments);
        markCommentsChanged();
        plat::failReplaceFileAt(plat::ReplaceStep::Write);
        EXPECT_EQ(saving ? save() : load(), 0);
        EXPECT_EQ(takeMessage(), msg::kWorkFileFailed);
        EXPECT_EQ(table->rows(), (std::vector<AllocationRow>{{99, kNoLongText, ""}}));
        EXPECT_EQ(getWorkAreaContent(), kWorkAreaComments);
        EXPECT_EQ(context().longTextFile, -1);
        // The swap comes before the long-text file is made, so neither file exists afterwards.
        EXPECT_FALSE(dir.exists("LT.TMP"));
        EXPECT_FALSE(dir.exists(kCommentSwapFile));
        EXPECT_EQ(list(), file.bytes());
    }
}

TEST_F(AllocationList, LongTextFileThatCannotBeMade) {
    // A directory with the work file's name keeps the file from being created.
    ASSERT_TRUE(plat::makeDirectory(dir.file("LT.TMP")));
    // A count left from before, which the failed load has to set back to 0.
    context().longTextCount = 3;
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(takeMessage(), msg::kWorkFileFailed);
    EXPECT_EQ(context().longTextCount, 0);
    EXPECT_EQ(context().longTextFile, -1);
    // The long-text file is tried before the template is used, so a failure there makes no list in
    // the project.
    EXPECT_TRUE(projectFiles().empty());
}

}  // namespace
