// Printing the demo project as a new user does in a real terminal: the
// output redirected to a file of the project, every OB printed with its
// page frames, one segment of a block appended to that file, the
// allocation table printed, a PDF made for the standard printer in a
// folder, and a new printer file made in the printer file editor and then
// offered by "Load printer file".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "printout.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


// The file's bytes once they are ready (empty when they are not within the
// terminal wait): the program writes its printouts while the screen stays
// as it is.
std::string waitForFile(const std::string& path, const std::function<bool(const std::string&)>& ready) {
    std::string bytes;
    const bool done = e2e::waitUntil([&] {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return false;
        bytes = testing_support::readFile(path);
        return ready(bytes);
    });
    return done ? bytes : std::string();
}

std::string waitForFileWith(const std::string& path, const std::string& text) {
    return waitForFile(path, [&](const std::string& bytes) { return contains(bytes, text); });
}

// The Documentation pull-down, open.
void openDocumentation(e2e::Tmux& terminal) {
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print block in STL")) << terminal.screen();
}

TEST(DocumentationPrinting, NewUserPrintsTheDemoAndMakesAPrinterFile) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string pdfs = folder.file("pdf");
    std::filesystem::create_directories(pdfs);
    const std::string printFile = folder.file("build/demo/druck_PJ.tmp");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("ZLKVG_PRINT_DIR=" + pdfs + " ./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    // "Select printer" > "Redirect to Project-DIR", the offered name.
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();

    // "Print block in STL" > "Print all OBs": the project's page footer and
    // header are made from the default first.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"b"});
    ASSERT_TRUE(terminal.waitForScreen("Print all OBs")) << terminal.screen();
    terminal.keys({"a"});
    ASSERT_TRUE(e2e::acceptDefaultPageTemplates(terminal)) << terminal.screen();
    ASSERT_FALSE(waitForFileWith(printFile, ":BE").empty()) << terminal.screen();

    // "Select OB", the first OB, "Partially" from segment 1 to 1: the file
    // is there, and N appends to it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"b"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Partially")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("From segment")) << terminal.screen();
    terminal.text("1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("To segment")) << terminal.screen();
    terminal.text("1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Replace it?")) << terminal.screen();
    // The printout of all OBs is whole now: its output was closed before
    // this one asked.
    const std::string allObs = testing_support::readFile(printFile);
    for (const char* text : {"Project: DEMO", "Block: OB101", ":CAL  FB 010"})
        EXPECT_TRUE(contains(allObs, text)) << text;
    terminal.keys({"n", "Enter"});
    const std::string appended = waitForFile(printFile, [&](const std::string& bytes) {
        return bytes.size() > allObs.size() && contains(bytes.substr(allObs.size()), "Segment  01");
    });
    ASSERT_FALSE(appended.empty()) << terminal.screen();
    EXPECT_EQ(appended.substr(0, allObs.size()), allObs);

    // "Print allocation table" > "Print whole table", over the old file.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"a"});
    ASSERT_TRUE(terminal.waitForScreen("Print whole table")) << terminal.screen();
    terminal.keys({"w"});
    ASSERT_TRUE(terminal.waitForScreen("Replace it?")) << terminal.screen();
    terminal.keys({"y", "Enter"});
    // The OBs' printout holds the tag's text too: the table is there once
    // the file no longer starts with the OBs.
    const std::string table = waitForFile(printFile, [](const std::string& bytes) {
        return contains(bytes, "Guard door closed") && !contains(bytes, "Block: OB101");
    });
    ASSERT_FALSE(table.empty()) << terminal.screen();

    // "Select printer" > "Printer" > "Standard printer", then "Print all
    // OBs": a PDF in the folder.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("Redirect to VG-DIR")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("Standard printer")) << terminal.screen();
    terminal.keys({"t"});
    ASSERT_TRUE(terminal.waitUntilGone("Standard printer")) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"b"});
    ASSERT_TRUE(terminal.waitForScreen("Print all OBs")) << terminal.screen();
    terminal.keys({"a"});
    const std::string pdf = pdfs + "/job-0001.pdf";
    ASSERT_FALSE(waitForFileWith(pdf, "%%EOF").empty()) << terminal.screen();
    const std::string text = testing_support::pdfText(pdf);
    for (const char* part : {"Project: DEMO", "Block: OB101 MAIN", ":CAL", "FB 010"})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;

    // "Edit printer file": the first file of the list, F4 for a fresh one,
    // the name TEST, 80 characters per line, 27,64 as the start of
    // printing, the table's first cell 9; Esc saves it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("STANDARD")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Printer initialization string")) << terminal.screen();
    terminal.keys({"F4"});
    terminal.text("TEST");
    terminal.keys({"Enter", "Down", "Down"});
    terminal.keys({"DC", "DC", "DC"});
    terminal.text("80");
    terminal.keys({"Enter", "Down"});
    terminal.text("27,64");
    terminal.keys({"F3"});
    ASSERT_TRUE(terminal.waitForScreen(" 54- 54")) << terminal.screen();
    terminal.text("9");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("32-  9")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(" 54- 54")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Printer initialization string")) << terminal.screen();
    testing_support::expectPrintGolden("TEST.DRU", testing_support::readFile(folder.file("TEST.DRU")));

    // "Load printer file" offers it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Printer file loaded:")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("TEST")) << terminal.screen();
    // Esc leaves the list; the line stays until the next key.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("TEST")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Printer file loaded:")) << terminal.screen();

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Print block in STL")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

// PB001 loaded, then "Print all PBs" answered N at the question for the
// page footer: nothing is printed and no block is read, so PB001 stays the
// block in the editor under its own name.  "Save block" asks to overwrite
// PB001 and writes it; no other block file appears.
TEST(DocumentationPrinting, APrintoutThatDoesNotStartLeavesTheLoadedBlockItsName) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startDemo(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::loadBlockOffline(terminal, "p", "P-BLOCKs", {})) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();

    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"b"});
    ASSERT_TRUE(terminal.waitForScreen("Print all PBs")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Create the default footer?")) << terminal.screen();
    terminal.keys({"n", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Create the default footer?")) << terminal.screen();

    // "Off-line" > "Save block".
    ASSERT_TRUE(e2e::openOfflinePulldown(terminal)) << terminal.screen();
    terminal.keys({"s"});
    ASSERT_TRUE(terminal.waitForScreen("Block PB001 exists already. Overwrite it?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    std::vector<std::string> blocks;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("build/demo")))
        if (entry.path().extension() == ".BIN") blocks.push_back(entry.path().stem().string());
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks, (std::vector<std::string>{"DB002", "DB020", "FB010", "OB101", "PB001", "PB002"}));

    // The pull-down comes back after the command: Esc, then Exit.
    ASSERT_TRUE(terminal.waitForScreen("Save allocation table")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Save allocation table")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
