// A new user in the rewiring editor, in a real terminal: the table opens
// from "Off-line", an operand that no block uses is not deployed, F4, F5
// and F7 show the row's allocation rows, uses and errors, and Esc with Yes
// leaves with every file of the project as it was and the rewiring's work
// file gone; an operand that a block uses is rewired, its statement and its
// tag moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <map>
#include <string>

#include "alloclistfile.h"
#include "crossrefproject.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

// Every file under the folder with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out[entry.path().string()] = testing_support::readFile(entry.path().string());
    return out;
}

TEST(RewiringEditor, NewUserTypesAnOperandThatNoBlockUsesAndLeaves) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/plant");
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();
    const auto before = filesUnder(project);

    // Off-line, "Rewiring editor".
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForScreen("Rewiring editor")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Operand")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Errors")) << terminal.screen();

    terminal.text("E1.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Address not deployed")) << terminal.screen();

    // The keys of the bar on the empty row: the allocation rows, the uses
    // and the errors of the field.
    terminal.keys({"F4"});
    ASSERT_TRUE(terminal.waitForScreen("Long-Text")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Long-Text")) << terminal.screen();
    terminal.keys({"F5"});
    ASSERT_TRUE(terminal.waitForScreen("Cross-reference not found")) << terminal.screen();
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen("In this field there are no errors")) << terminal.screen();

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Rewiring completed")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Errors")) << terminal.screen();

    EXPECT_TRUE(folder.waitUntilFileGone("QULI.TMP"));
    EXPECT_EQ(filesUnder(project), before);
}

// E 1.0, tagged "MOTOR" and used in OB001, becomes E 2.0: the test finds
// it correct, all blocks are rewired, and the block and the table show
// E 2.0 with the tag.
TEST(RewiringEditor, NewUserRewiresAnInputThatABlockUses) {
    using namespace testing_support;
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    applyOperandTables(kSt);
    folder.write("projects/plant/OB001.BIN", codeBlockFile({"OB001", {stl("U E 1.0"), stl("= A 4.0"), stl("BE")}}));
    std::array<uint16_t, 21> sections{};
    sections.fill(1);
    sections[0] = sections[1] = 0;
    folder.write("projects/plant/PLANT.ZWL",
                 allocationListFile(kSt, sections, {{stl("U E 1.0").operand, kNoLongText, "MOTOR"}}, {}).bytes());

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForScreen("Rewiring editor")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Errors")) << terminal.screen();
    terminal.text("E1.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("E  01.00")) << terminal.screen();
    EXPECT_FALSE(e2e::contains(terminal.screen(), "Address not deployed")) << terminal.screen();
    terminal.keys({"Tab"});
    terminal.text("E2.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("E  02.00")) << terminal.screen();
    terminal.keys({"F6"});
    ASSERT_TRUE(terminal.waitForScreen("Test executed.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Correct")) << terminal.screen();
    terminal.keys({"F3"});
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("Rewiring carried out. Please check all modified blocks.")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Rewiring completed")) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Errors")) << terminal.screen();
    EXPECT_TRUE(folder.waitUntilFileGone("QULI.TMP"));

    // "Load block" > "Select OB": OB001 holds E 2.0, which the allocation
    // table now names MOTOR.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("O-BLOCKs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":U    E  02.00")) << terminal.screen();
    EXPECT_TRUE(e2e::contains(e2e::rowWith(terminal.screen(), ":U    E  02.00"), "MOTOR")) << terminal.screen();
    EXPECT_FALSE(e2e::contains(terminal.screen(), "E  01.00")) << terminal.screen();
}

}  // namespace
