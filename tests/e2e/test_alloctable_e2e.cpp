// A new user's allocation table in a real terminal: an entry with a tag and
// one with only a long text typed into the allocation table window, saved
// from its command menu; the project's list holds the tag and the
// generated "SYM " tag with the long text, byte for byte but for its time
// stamp.
#include <gtest/gtest.h>

#include <string>

#include "alloclistfile.h"
#include "blockfiles.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

TEST(AllocationTableWindow, NewUserTypesTwoEntriesAndSavesTheList) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/plant");

    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();

    // Off-line, "Allocation table editor".
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForScreen("Allocation table editor")) << terminal.screen();
    terminal.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Long-Text")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("2OpSerch")) << terminal.screen();

    // E 1.0 tagged START, then E 1.1 with a long text alone.
    terminal.text("E1.0");
    terminal.keys({"Right"});
    terminal.text("START");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("START")) << terminal.screen();
    terminal.text("E1.1");
    terminal.keys({"Right", "Right"});
    terminal.text("Pump motor");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("SYM E 01.01")) << terminal.screen();

    // F9, "Save allocation table", and leave.
    ASSERT_TRUE(e2e::saveAllocationTableAndLeave(terminal)) << terminal.screen();

    const std::string list = testing_support::readFile(folder.file("projects/plant/PLANT.ZWL"));
    EXPECT_NE(list.find("START"), std::string::npos);
    EXPECT_NE(list.find("SYM E 01.01"), std::string::npos);
    EXPECT_NE(list.find("Pump motor"), std::string::npos);
    testing_support::expectGolden("alloc_e2e_PLANT_ST.ZWL", testing_support::withoutListStamp(list));
}

}  // namespace
