// The catalogues compiled by the real program at its start in a fresh
// program folder.
#include <gtest/gtest.h>

#include <string>

#include "catalogues.h"
#include "terminal.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using e2e::contains;

TEST(EndToEnd, FreshProgramFolderCompilesTheShippedCatalogues) {
    // The copy of the program folder holds the catalogue texts and no index.
    e2e::ProgramFolder folder;
    ASSERT_TRUE(folder.exists("JEBKF.TXT"));
    ASSERT_TRUE(folder.exists("JEVKF.TXT"));
    ASSERT_FALSE(folder.exists("JEBKF.IND"));
    ASSERT_FALSE(folder.exists("JEVKF.IND"));

    // A standard program in a new folder opens on the project selection,
    // which comes after every index is built; Esc there ends the program.
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(terminal.waitForScreen("Select project:")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "ERROR")) << terminal.screen();

    // The indexes are what the compiler makes of the shipped texts, and
    // their stamps belong to the texts.
    const std::string modules = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    const std::string types = testing_support::compiledShippedCatalogue("JEVKF.TXT");
    ASSERT_FALSE(modules.empty());
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(testing_support::readFile(folder.file("JEBKF.IND")), modules);
    EXPECT_EQ(testing_support::readFile(folder.file("JEVKF.IND")), types);
    setProgramDirectoryText(folder.path().c_str());
    EXPECT_EQ(checkTextIndexStamps(), 0);

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
