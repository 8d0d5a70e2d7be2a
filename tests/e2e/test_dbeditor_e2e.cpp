// A new user's first data block in a real terminal: DB10 made in the
// header editor, opened with "Block editor", words of the KH and KF types
// given values and comments, saved from the OPTIONS menu.
#include <gtest/gtest.h>

#include <string>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

TEST(DataBlockEditor, NewUserGivesWordsValuesAndCommentsAndSaves) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/plant");

    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();

    // "Header editor": DB 10.
    ASSERT_TRUE(e2e::openHeaderEditor(terminal)) << terminal.screen();
    terminal.text("D");
    ASSERT_TRUE(terminal.waitForScreen("DB")) << terminal.screen();
    terminal.text("10");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("DB010")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Edit Block Header")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Last block : DB010")) << terminal.screen();

    // "Block editor" opens DB010 on one KH word.
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Typ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Proj.:plant    DB010")) << terminal.screen();

    // Word 0: KH BEEF with a comment; word 1 (insert mode): KF 42.
    terminal.text("h");
    terminal.text("BEEF");
    terminal.keys({"Tab"});
    terminal.text("Pattern");
    terminal.keys({"IC", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("0001")) << terminal.screen();
    terminal.keys({"Left", "Left", "Left", "Left", "Left"});
    terminal.text("f");
    terminal.text("000042");
    terminal.keys({"Tab"});
    terminal.text("Offset");
    terminal.keys({"Up"});
    ASSERT_TRUE(terminal.waitForScreen("000042")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Offset")) << terminal.screen();

    // F9, "Save block", and leave.
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("Save block")) << terminal.screen();
    terminal.text("s");
    ASSERT_TRUE(terminal.waitUntilGone("Save block")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Typ")) << terminal.screen();

    const std::string file = testing_support::readFile(folder.file("projects/plant/DB010.BIN"));
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.find("\xEF\xBE"), std::string::npos);  // BEEF as the file stores it
    testing_support::expectGolden("dbedit_e2e_DB010_ST.BIN", testing_support::maskedBlockFile(file, testing_support::kSt));
}

}  // namespace
