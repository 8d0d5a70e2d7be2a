// Segments as a new user meets them in a real terminal: two segments typed
// in the block editor, the second labelled LOOP and named by a jump in the
// first, the second marked and saved as a segment file, the jump found with
// "Locate branches", the block saved; the segment file and the block file
// are their golden files (each also checked against its layout), and the
// comment file holds the label.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

void typeLine(e2e::Tmux& terminal, const std::vector<std::string>& parts, const std::string& shown) {
    for (const std::string& part : parts) {
        if (part == "Right")
            terminal.keys({"Right"});
        else if (part == "Del")
            terminal.keys({"DC", "DC", "DC", "DC", "DC", "DC", "DC", "DC", "DC", "DC"});
        else
            terminal.text(part);
    }
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(shown)) << terminal.screen();
}

void command(e2e::Tmux& terminal, const std::string& letter) {
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.text(letter);
    ASSERT_TRUE(terminal.waitUntilGone("COMMANDS")) << terminal.screen();
}

// A COMMANDS item by moving the selection onto it from the item chosen last
// ("Mark section" shares its letter with "Save block").
void commandByRow(e2e::Tmux& terminal, const std::string& from, const std::string& item) {
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(from)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(item)) << terminal.screen();
    const std::vector<std::string> rows = e2e::rows(terminal.screen());
    int first = -1;
    int wanted = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (first < 0 && contains(rows[r], from)) first = static_cast<int>(r);
        if (contains(rows[r], item)) wanted = static_cast<int>(r);
    }
    ASSERT_GE(first, 0) << terminal.screen();
    ASSERT_GT(wanted, first) << terminal.screen();
    for (int k = first; k < wanted; ++k) terminal.keys({"Down"});
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("COMMANDS")) << terminal.screen();
}

TEST(Segments, NewUserLabelsJumpsSavesALocatesASegment) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/plant");

    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();

    // "Header editor": OB 1 named MAIN.
    ASSERT_TRUE(e2e::makeBlockInHeaderEditor(terminal, "O", "1", "MAIN", "OB001")) << terminal.screen();
    ASSERT_TRUE(e2e::openBlockEditorOnLastBlock(terminal)) << terminal.screen();

    // Two segments: *** starts each.
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"***"}, "Segment  00"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"LE1.0"}, "E  01.00"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"=A4.0"}, "A  04.00"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"UE1.2"}, "E  01.02"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"***"}, "Segment  01"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"LE1.1"}, "E  01.01"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"=A4.1"}, "A  04.01"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"BE"}, ":BE"));

    // "Create/edit label" in the second segment: LOOP.
    ASSERT_NO_FATAL_FAILURE(command(terminal, "C"));
    ASSERT_TRUE(terminal.waitForScreen("Segment number: 1")) << terminal.screen();
    terminal.text("LOOP");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Segment number")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("LOOP           : Segment  01")) << terminal.screen();

    // Up to U E 1.2, the end of the first segment: the jump takes its place.
    terminal.keys({"Up", "Up", "Up", "Up", "Up"});
    ASSERT_TRUE(terminal.waitForScreen("SEG000")) << terminal.screen();
    // The old operand is deleted first.
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"SPB", "Right", "Del", "=LOOP"}, "= LOOP "));

    // Mark the second segment and save it as SEGTEST.
    terminal.keys({"Down", "Down", "Down"});
    ASSERT_NO_FATAL_FAILURE(commandByRow(terminal, "Create/edit label", "Mark section"));
    ASSERT_TRUE(terminal.waitForScreen("SEG001")) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(command(terminal, "v"));
    ASSERT_TRUE(terminal.waitForScreen("NAME:")) << terminal.screen();
    terminal.text("segtest");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("SEGTEST.BNW"));

    // "Locate branches" to LOOP, all of the block: the jump is found.
    ASSERT_NO_FATAL_FAILURE(command(terminal, "n"));
    ASSERT_TRUE(terminal.waitForScreen("Locate branch")) << terminal.screen();
    terminal.text("=LOOP");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Search direction")) << terminal.screen();
    terminal.text("a");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("LOOP found. Go on searching?")) << terminal.screen();
    terminal.text("n");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Locate branch")) << terminal.screen();

    // "Save block", then leave.
    ASSERT_NO_FATAL_FAILURE(command(terminal, "S"));
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The segment file and the block file as their golden files (the
    // block's time stamp masked) ...
    const std::string segment = testing_support::readFile(folder.file("SEGTEST.BNW"));
    testing_support::expectGolden("segments_e2e_SEGTEST.BNW", segment);
    const std::string block = testing_support::readFile(folder.file("projects/plant/OB001.BIN"));
    testing_support::expectGolden("segments_e2e_OB001_ST.BIN",
                                  testing_support::maskedBlockFile(block, testing_support::kSt));

    // ... and the golden files by their layouts, the words written by hand.
    // The segment file: its header, then 20 bytes for each statement of the
    // second segment up to the block's end, L E 1.1 (E unit 1, bit 1: 33),
    // = A 4.1 (129), BE and the empty line behind it, with empty texts.
    testing_support::ProgramKind kind(testing_support::kSt);
    EXPECT_TRUE(testing_support::golden("segments_e2e_SEGTEST.BNW") ==
                testing_support::segmentFile(testing_support::kSt,
                                             {{0x0420, 33, ""}, {0x0830, 129, ""}, {0xF400, 0, ""}, {0xF820, 0, ""}}))
        << "the golden segment file is not of its layout";
    // OB 1 "MAIN": segment 0 (comment 2), L E 1.0, = A 4.0, SPB to segment
    // 1, segment 1 (comment 1, which holds its label), L E 1.1, = A 4.1, BE,
    // the empty line; word 8 the last comment number; then the empty texts
    // of its 16 units.
    std::vector<uint16_t> words = testing_support::blockHeader(
        testing_support::programBlockFlags(testing_support::kSt), 0, 0x8001, 2, "MAIN");
    const testing_support::Unit units[] = {{0xFA00, 2},   {0x0420, 32}, {0x0830, 128}, {0xD402, 1}, {0xFA01, 1},
                                           {0x0420, 33},  {0x0830, 129}, {0xF400, 0},  {0xF820, 0}};
    for (const testing_support::Unit& u : units) words.insert(words.end(), {u.code, u.operand});
    testing_support::sealImage(words, false);
    EXPECT_TRUE(testing_support::golden("segments_e2e_OB001_ST.BIN") ==
                testing_support::blockFile(testing_support::kSt, words, std::string(16 * 16, '\0')))
        << "the golden block file is not of its layout";
    // The label is kept in the block's comment file.
    const std::string comments = testing_support::readFile(folder.file("projects/plant/OB001.KOM"));
    EXPECT_TRUE(contains(comments, "LOOP")) << comments.size();
}

}  // namespace
