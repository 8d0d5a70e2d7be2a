// A new user in the rewiring editor, in a real terminal: the table opens
// from "Off-line", an operand that no block uses is not deployed, F4, F5
// and F7 show the row's allocation rows, uses and errors, and Esc with Yes
// leaves with every file of the project as it was and the rewiring's work
// file gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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

    EXPECT_FALSE(std::filesystem::exists(folder.file("QULI.TMP")));
    EXPECT_EQ(filesUnder(project), before);
}

}  // namespace
