// Block deletion and the import of another project's allocation table as a
// new user meets them in a real terminal: a block chosen in the project
// pull-down is deleted for good, and a second project's allocation list is
// linked into the open table, its one conflict settled with F8.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "alloclistfile.h"
#include "programkind.h"
#include "projectpair.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// An allocation list of the standard kind whose entries are input bits.
std::string inputList(const std::vector<testing_support::AllocationRow>& rows) {
    std::array<uint16_t, 21> sections{};
    sections.fill(static_cast<uint16_t>(rows.size()));
    sections[0] = sections[1] = 0;
    return testing_support::allocationListFile(testing_support::kSt, sections, rows, {}).bytes();
}

TEST(BlockDeletionAndImport, AUserDeletesABlockAndLinksAnotherProjectsAllocationTable) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    const std::string other = folder.file("projects/other");
    std::filesystem::create_directories(plant);
    std::filesystem::create_directories(other);
    for (const char* name : {"OB001", "OB002"})
        folder.write(std::string("projects/plant/") + name + ".BIN",
                     testing_support::programBlockOfKind(testing_support::kSt, name));
    // The same input bit is "PUMP" here and "MOTOR" in the other project,
    // which also names a second one.
    folder.write("projects/plant/PLANT.ZWL", inputList({{0x10, kNoLongText, "PUMP"}}));
    folder.write("projects/other/OTHER.ZWL",
                 inputList({{0x10, kNoLongText, "MOTOR"}, {0x20, kNoLongText, "VALVE"}}));

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    // Project pull-down, "Delete blocks", "Select OB": OB001 marked, Enter.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Delete blocks")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    terminal.text("+");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Show the list of the blocks?")) << terminal.screen();
    EXPECT_TRUE(folder.waitForFile("projects/plant/OB001._BI"));
    terminal.text("n");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Undo the deletion")) << terminal.screen();
    terminal.text("n");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Undo the deletion")) << terminal.screen();
    EXPECT_TRUE(folder.waitUntilFileGone("projects/plant/OB001.BIN"));
    EXPECT_TRUE(folder.waitUntilFileGone("projects/plant/OB001._BI"));
    EXPECT_TRUE(folder.exists("projects/plant/OB002.BIN"));

    // The pull-downs stay open behind the deletion: Esc closes them.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Select OB")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Delete blocks")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The next start opens the project again.  "Import blocks", "Link
    // allocation table": the project chooser starts on it; the other
    // project is chosen in the grid: ".." up one level, its initial and
    // Enter into it, and Enter on "." for it.
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../projects/plant")) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Import blocks")) << terminal.screen();
    terminal.keys({"i"});
    ASSERT_TRUE(terminal.waitForScreen("Link allocation table")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select project:")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(plant)) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("other")) << terminal.screen();
    terminal.text("o");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(other)) << terminal.screen();
    terminal.keys({"Enter"});

    // The conflict: the source's tag taken with F8.
    ASSERT_TRUE(terminal.waitForScreen("Alloc. tables differ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("Source:", "../other")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("MOTOR")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("PUMP")) << terminal.screen();
    terminal.keys({"F8"});
    ASSERT_TRUE(terminal.waitUntilGone("Alloc. tables differ")) << terminal.screen();

    // "Off-line", "Save allocation table"; then Exit.
    terminal.keys({"M-i"});
    ASSERT_TRUE(terminal.waitForScreen("Save allocation table")) << terminal.screen();
    terminal.keys({"v"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    const std::string list = testing_support::readFile(folder.file("projects/plant/PLANT.ZWL"));
    EXPECT_TRUE(contains(list, "MOTOR"));
    EXPECT_TRUE(contains(list, "VALVE"));
    EXPECT_FALSE(contains(list, "PUMP"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Save allocation table")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
