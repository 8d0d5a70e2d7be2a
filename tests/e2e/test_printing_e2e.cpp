// Printer set-up as a new user meets it in a real terminal: the output
// chosen in "Select printer", a shipped printer file loaded, a page header
// drawn with a box and a field and saved, and all of it still there after
// a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

uint16_t wordAt(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
// A cell of a template file: 132 cells a line from offset 36.
uint16_t cellAt(const std::string& kpf, int x, int y) {
    return wordAt(kpf, 36 + 2 * static_cast<size_t>(y * 132 + x));
}

TEST(Printing, NewUserChoosesTheOutputLoadsAPrinterFileAndDrawsAHeader) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string plant = folder.file("projects/plant");
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(terminal.waitForScreen("Select project:")) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    // Documentation -> "Select printer" -> "Redirect to Project-DIR": the
    // offered file name, taken with Enter.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Select printer")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("Redirect to Project-DIR")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("druck_PJ.tmp")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("File Name")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("File Name")) << terminal.screen();

    // "Load printer file": the two shipped files in a list; STANDARD is the
    // second.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Load printer file")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("STANDARD")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("Printer file loaded:")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("PORT")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Done.")) << terminal.screen();

    // "Page header editor": a box with F5, "Page numbers" with F10, Esc, Y.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Page header editor")) << terminal.screen();
    terminal.keys({"h"});
    ASSERT_TRUE(terminal.waitForScreen("X:  0, Y:  0")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("Header")) << terminal.screen();
    terminal.keys({"F5", "Right", "Right", "Right", "Down", "Down", "Left", "Left", "Left", "Up",
                   "Up", "F8"});
    ASSERT_TRUE(terminal.waitUntilGone("Draw line")) << terminal.screen();
    terminal.keys({"Right", "Right", "Right", "Right", "Right", "F10"});
    ASSERT_TRUE(terminal.waitForScreen("Standard fields")) << terminal.screen();
    terminal.keys({"g"});
    ASSERT_TRUE(terminal.waitForScreen("Number of pages")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Save it?")) << terminal.screen();
    terminal.keys({"y", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();

    const std::string kpf = testing_support::readFile(plant + "/PLANT.KPF");
    ASSERT_EQ(kpf.size(), 2148u);
    EXPECT_EQ(wordAt(kpf, 32), 132);  // the width
    EXPECT_EQ(wordAt(kpf, 34), 8);    // the height
    const uint16_t box[3][4] = {{218, 196, 196, 191}, {179, 177, 177, 179}, {192, 196, 196, 217}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(cellAt(kpf, x, y), box[y][x]) << x << "," << y;
    for (int x = 5; x < 8; ++x) EXPECT_EQ(cellAt(kpf, x, 0), 1005) << x;
    EXPECT_EQ(cellAt(kpf, 8, 0), 177);

    // The bar comes back on the Documentation pull-down: Esc closes it, and
    // "e" on the bar ends the program.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Page header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // After a restart the settings beside the Documentation pull-down show
    // the chosen file and the printer file.
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Printer name : druck_PJ.tmp")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("Printer file", "STANDARD")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Print block in STL")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
