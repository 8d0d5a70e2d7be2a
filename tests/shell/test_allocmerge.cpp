// The merge of another project's allocation list into the open table, run
// through the import's "Link allocation table": entries inserted, equal
// ones left, the conflict dialog in its states with its keys and screen,
// the source read in windows of 32 entries, a fail-safe list's raised
// counts, the other program kind, and lists that are missing or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "lang/lang.h"
#include "platform/files.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::AllocationListFile;
using testing_support::AllocationRow;
using testing_support::allocationListFile;
using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::readFile;
using testing_support::screenRow;
using namespace testing_support::keys;

const plat::InputEvent kF4 = keyEvent(0, 62);
const plat::InputEvent kF6 = keyEvent(0, 64);
const plat::InputEvent kF7 = keyEvent(0, 65);
const plat::InputEvent kF8 = keyEvent(0, 66);

// One entry of a list or of the table: operand word, tag, long text.
struct Entry {
    uint16_t operand;
    std::string tag;
    std::string longText;
    bool operator==(const Entry&) const = default;
};
using Entries = std::vector<Entry>;

// Google Test prints the entries of a failed comparison through this operator, found because it
// shares the namespace of Entry. The operand comes out in decimal, so 0x10 reads as 16, and the
// quotes make an empty long text visible.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.operand << " " << e.tag << " '" << e.longText << "'}";
}

// A list of the kind whose entries all stand in section 1 (input bits),
// sorted by operand.
AllocationListFile inputList(uint16_t kind, Entries entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.operand < b.operand; });
    // A section's entries run from its own start to the start of the next one. With two entries
    // the starts are 0, 0, 2, 2 and so on up to index 20: section 0 is empty, section 1 holds
    // both, the later ones are empty, and the last value is the total.
    std::array<uint16_t, 21> sections{};
    sections.fill(static_cast<uint16_t>(entries.size()));
    sections[0] = sections[1] = 0;
    std::vector<AllocationRow> rows;
    std::vector<std::string> texts;
    for (const Entry& e : entries) {
        // An empty long text gets no record, so record numbers count texts and not entries: the
        // texts "", "x", "", "y" store kNoLongText, 0, kNoLongText, 1. The number is taken before
        // the push, while the size is still the new text's index.
        uint16_t record = kNoLongText;
        if (!e.longText.empty()) {
            record = static_cast<uint16_t>(texts.size());
            texts.push_back(e.longText);
        }
        rows.push_back({e.operand, record, e.tag});
    }
    return allocationListFile(kind, sections, rows, texts);
}

class Merge : public testing_support::ProjectPair {
protected:
    // The long-text handle is closed before the base class tears down. The comparison counts 0 as
    // an open handle, and -1 is written back so that nothing closes the same handle again.
    void TearDown() override {
        clearMessageLines();
        if (context().longTextFile >= 0) plat::fileClose(context().longTextFile);
        context().longTextFile = -1;
        ProjectPair::TearDown();
    }
    // Builds the file with g_programKind, so the test's ProgramKind has to stand before the call.
    // The ASSERT leaves just this helper; the test itself runs on after a failed load.
    void loadTarget(const Entries& entries) {
        writeProjectFile("PROJ.ZWL", inputList(g_programKind, entries).bytes());
        ASSERT_EQ(loadAllocationList(projectFile("PROJ.ZWL").c_str(), context(), session()), 1);
    }
    void writeSource(const Entries& entries) { writeSourceFile("SRC.ZWL", inputList(g_programKind, entries).bytes()); }
    // Reads the table back from the context, not from a file, so it shows the state right after
    // the merge. Entry 20 of the section table is the number of entries. The buffer is cleared for
    // each entry, so that no text is left over from the one before.
    Entries target() {
        Entries rows;
        for (uint16_t i = 0; i < context().sectionTable[20]; ++i) {
            char text[kLongTextRecordSize] = {};
            readLongText(context(), text, i);
            rows.push_back({context().operandWords[i], std::string(workAreaEntry(context(), static_cast<int16_t>(i))), text});
        }
        return rows;
    }
    // The merge with the keys after the chooser; its dialog screens are
    // the wait screens after the first.
    void merge(std::vector<plat::InputEvent> keys) {
        // The Enter in front answers the chooser. The import returns 0 also where the merge is
        // stopped or the list refused, so a test has to look at the table, the dialogs and the
        // message to learn the outcome.
        keys.insert(keys.begin(), kEnter);
        EXPECT_EQ(runImport(266, std::move(keys)), 0);
    }
    std::vector<std::string> dialogs() const {
        std::vector<std::string> shown;
        for (const std::string& s : waitScreens)
            if (s.find("Alloc. tables differ") != std::string::npos) shown.push_back(s);
        return shown;
    }
    // The attribute of a screen cell at the last wait.
    uint8_t attributeAt(int x, int y) { return console.cellAt(static_cast<int16_t>(x), static_cast<int16_t>(y)).attr; }
};

TEST_F(Merge, EntriesWithoutConflictMergeWithoutADialog) {
    const ProgramKind kind(kSt);
    const struct {
        const char* what;
        Entries target, source, merged;
    } cases[] = {
        {"a missing operand with a free tag is inserted with its long text",
         {{0x10, "A", ""}}, {{0x20, "B", "text B"}}, {{0x10, "A", ""}, {0x20, "B", "text B"}}},
        {"an equal entry changes nothing", {{0x10, "A", "x"}}, {{0x10, "A", "x"}}, {{0x10, "A", "x"}}},
        {"a source long text fills an empty one", {{0x10, "A", ""}}, {{0x10, "A", "new"}}, {{0x10, "A", "new"}}},
        {"a source entry without a tag is skipped", {{0x10, "A", ""}}, {{0x20, "", "lost"}}, {{0x10, "A", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadTarget(c.target);
        writeSource(c.source);
        merge({});
        EXPECT_EQ(target(), c.merged);
        // The table alone would not prove this: a dialog that is left without accepting keeps the
        // table unchanged too.
        EXPECT_TRUE(dialogs().empty());
    }
}

TEST_F(Merge, AnEmptySourceLongTextNeverOverwrites) {
    const ProgramKind kind(kSt);
    loadTarget({{0x10, "A", "keep"}});
    // The same operand and tag with a long-text record that is empty.
    AllocationListFile list = inputList(kSt, {{0x10, "A", ""}});
    // inputList gives an empty text kNoLongText, which is a different case. Here the entry points
    // at record 0, so the record count has to be 1 and one empty record has to follow; the three
    // changes belong together.
    list.entries[0].record = 0;
    list.counts[2] = 1;
    list.longTexts = testing_support::longTextRecord("");
    writeSourceFile("SRC.ZWL", list.bytes());
    merge({});
    EXPECT_EQ(target(), (Entries{{0x10, "A", "keep"}}));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Merge, TheDialogShowsTheConflictAndItsKeysDecide) {
    const ProgramKind kind(kSt);
    // F8 takes the source entry over while its tag is free or the same; where the tag belongs to
    // another operand, the table stays as it was. Columns 6, 18 and 35 are the operand, the tag
    // and the long text.
    const struct {
        const char* what;
        Entries target, source;
        plat::InputEvent key;
        Entries merged;
        int highlightColumn;  // screen column of the highlighted piece, -1 none
    } cases[] = {
        {"other long text, F8", {{0x10, "A", "old"}}, {{0x10, "A", "new"}}, kF8, {{0x10, "A", "new"}}, 35},
        {"other long text, F6", {{0x10, "A", "old"}}, {{0x10, "A", "new"}}, kF6, {{0x10, "A", "old"}}, 35},
        {"other tag, free, F8", {{0x10, "A", ""}}, {{0x10, "B", "text"}}, kF8, {{0x10, "B", "text"}}, 18},
        {"other tag, taken, F8", {{0x10, "A", ""}, {0x11, "B", ""}}, {{0x10, "B", "text"}}, kF8,
         {{0x10, "A", ""}, {0x11, "B", ""}}, -1},
        {"missing operand, tag taken, F8", {{0x11, "B", ""}}, {{0x10, "B", ""}}, kF8, {{0x11, "B", ""}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadTarget(c.target);
        writeSource(c.source);
        std::vector<std::vector<uint8_t>> pieces;
        // The attributes are read during the waits, because the screen need not show the dialog
        // any more once the import has returned. The first row of pieces belongs to the chooser,
        // the second to the dialog.
        feedKeys({kEnter, c.key}, [&](int) {
            std::vector<uint8_t> row;
            for (int x : {6, 18, 35}) row.push_back(attributeAt(x, 13));
            pieces.push_back(row);
        });
        CommandWords words;
        words.word[0] = 266;
        EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 0);
        EXPECT_EQ(target(), c.merged);
        const auto shown = dialogs();
        ASSERT_EQ(shown.size(), 1u);
        const std::string& s = shown[0];
        EXPECT_EQ(screenRow(s, 10).substr(8, 20), "Alloc. tables differ");
        EXPECT_EQ(screenRow(s, 11).substr(1, 20), "Source:  ../SRC     ");
        EXPECT_EQ(screenRow(s, 12).substr(1, 46), "        Operand    Tag               Long text");
        EXPECT_EQ(screenRow(s, 13).substr(19, 1), c.source[0].tag);
        EXPECT_EQ(screenRow(s, 13).substr(7, 7), "E  0.16");  // the operand from character 6
        EXPECT_EQ(screenRow(s, 14).substr(1, 16), "Target:  ../PROJ");
        // The soft keys of mask 0x25C: F1, F4, F6, F7, F8.
        const std::string keys = screenRow(s, 24);
        for (const char* label : {"Help", "Abort", "Ignor.", "Edit", "Accept"})
            EXPECT_NE(keys.find(label), std::string::npos) << label;
        ASSERT_EQ(pieces.size(), 2u);
        const std::vector<uint8_t>& at = pieces[1];
        for (size_t p = 0; p < 3; ++p) {
            const int column = p == 0 ? 6 : p == 1 ? 18 : 35;
            // Both directions are tested: the piece in conflict must have the active colour and
            // the other two must not. With -1 no column matches, so none of the three may be
            // highlighted.
            EXPECT_EQ(at[p] == g_colorEditorActive, column == c.highlightColumn) << column;
        }
    }
}

TEST_F(Merge, EscOrF4InTheDialogEndsTheMergeAndF7OpensTheTable) {
    const ProgramKind kind(kSt);
    for (plat::InputEvent key : {kEsc, kF4}) {
        loadTarget({{0x10, "A", "old"}});
        // Entry 0x20 would go in without a dialog, so its absence afterwards shows that the key
        // ended the whole merge and did not just pass over the first conflict.
        writeSource({{0x10, "A", "new"}, {0x20, "C", ""}});
        merge({key});
        EXPECT_EQ(target(), (Entries{{0x10, "A", "old"}}));
    }
    // F7 at the insert position of a missing operand whose tag is taken.
    loadTarget({{0x11, "B", ""}, {0x30, "D", ""}});
    writeSource({{0x20, "B", ""}});
    merge({kF7, kEsc});
    bool tableShown = false;
    // The table's heading is written "Long-Text"; the dialog has "Long text", so its screen does
    // not match.
    for (const std::string& s : waitScreens) tableShown = tableShown || s.find("Long-Text") != std::string::npos;
    EXPECT_TRUE(tableShown);
}

TEST_F(Merge, TheSourceIsReadInWindowsOf32) {
    const ProgramKind kind(kSt);
    Entries source;
    // 70 entries make two full windows and one of 6. As just the odd ones have a long text, entry
    // and record numbers drift apart: entry 35, in the second window, has record 17.
    for (uint16_t i = 0; i < 70; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "T%02u", static_cast<unsigned>(i));
        source.push_back({static_cast<uint16_t>(0x100 + i), tag, i % 2 ? "odd" : ""});
    }
    loadTarget({});
    writeSource(source);
    merge({});
    EXPECT_EQ(target(), source);
    // Esc between two windows: yes to 356 ends the merge after 32 entries.
    loadTarget({});
    int waits = 0;
    feedKeys({kEsc, kEnter}, [&](int) {
        if (waits++ == 0) console.scriptEvent(kEnter);  // the chooser's answer before the Esc
    });
    CommandWords words;
    words.word[0] = 266;
    EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 0);
    EXPECT_EQ(target(), Entries(source.begin(), source.begin() + 32));
}

TEST_F(Merge, AFailSafeListWithRaisedCountsIsRead) {
    const ProgramKind kind(kFs);
    loadTarget({});
    writeSource({{0x10, "A", "text"}});
    // Checks the test's own input: without the raised count in the file, the merge below would
    // pass without having met one.
    ASSERT_EQ(testing_support::wordAt(readFile(sourceFile("SRC.ZWL")), 60), 25);
    merge({});
    EXPECT_EQ(target(), (Entries{{0x10, "A", "text"}}));
}

TEST_F(Merge, AListOfTheOtherKindIsMergedOnlyAfterYes) {
    const ProgramKind kind(kSt);
    for (bool yes : {false, true}) {
        loadTarget({});
        // inputList is called with kFs directly, since writeSource would take the kind of the open
        // table and no question would come up.
        writeSourceFile("SRC.ZWL", inputList(kFs, {{0x10, "A", ""}}).bytes());
        merge({yes ? kYes : kNo, kEnter});
        EXPECT_EQ(target().size(), yes ? 1u : 0u);
    }
}

TEST_F(Merge, MissingAndDamagedListsMergeNothing) {
    const ProgramKind kind(kSt);
    loadTarget({{0x10, "A", ""}});
    // The flag is cleared first, because it is expected to be 1 even after a list that could not
    // be opened. No SRC.ZWL may have been written before this first merge.
    clearAllocationTableModified();
    merge({});
    EXPECT_EQ(lastMessageNumber(), msg::kAllocationListCannotBeOpened);
    EXPECT_EQ(isAllocationTableModified(), 1);
    clearMessageLines();

    // Two entries give the starts 0, 0, 2, 2 and so on. A 1 at index 5 is then a decrease from 2
    // although it lies within n, and a 3 at index 1 lies beyond n = 2.
    const Entries two = {{0x20, "B", ""}, {0x21, "C", ""}};
    const struct {
        const char* what;
        void (*spoil)(AllocationListFile&);
        uint16_t message;
    } cases[] = {
        {"more than 4093 entries", [](AllocationListFile& l) { l.counts[1] = 4094; }, msg::kAllocationListDamaged},
        {"a section start that decreases", [](AllocationListFile& l) { l.sections[5] = 1; }, msg::kAllocationListDamaged},
        {"a section start beyond n", [](AllocationListFile& l) { l.sections[1] = 3; }, msg::kAllocationListDamaged},
        {"a first count other than 21", [](AllocationListFile& l) { l.counts[0] = 20; }, msg::kNotAllocationListOfKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AllocationListFile list = inputList(kSt, two);
        c.spoil(list);
        writeSourceFile("SRC.ZWL", list.bytes());
        merge({});
        EXPECT_EQ(lastMessageNumber(), c.message);
        // The target is not loaded again between the cases, so an entry let in by one of them
        // would also fail the later ones.
        EXPECT_EQ(target(), (Entries{{0x10, "A", ""}}));
        clearMessageLines();
    }
}

}  // namespace
