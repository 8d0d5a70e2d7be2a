// The ladder renderer on a real terminal: the render probe draws a ladder
// diagram (a rung with a parallel branch, a box rung, a call box behind
// logic) in an 80 x 25 tmux pane, which shows the element texts and the
// line drawing as box characters; the terminal is restored when it ends.
#include <gtest/gtest.h>

#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace testpaths {
extern const char kRenderprobe[];
}

namespace {

TEST(RenderProbe, LadderDiagramOnTheTerminal) {
    testing_support::TempDir folder{"zlkvg-render"};
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start("stty -g > before.txt; " + std::string(testpaths::kRenderprobe) + " " + folder.file("probe.pid") +
                   "; echo STATUS=$? > status.txt; stty -g > after.txt; echo FIN''ISHED");
    // Ready once the call box is drawn.
    ASSERT_TRUE(terminal.waitForScreen("FB 010")) << terminal.screen();
    const std::string screen = terminal.screen();
    // Contacts and coils with ┤ and ├, the branch's junctions, the box
    // with its corners and the call box under its enable wire.
    for (const char* text : {"├───┤ ├─────────────┬───┤ ├───", "───(=)──┤", "└───┤ ├───────┤ ├───┘",
                             "┌───────────────────────────────────────────────┐", "│Accu +",
                             "└───────────────────────────────────────────────┘", "┌─────┴─────┐", "E  1.00",
                             "A  2.00"})
        EXPECT_TRUE(e2e::contains(screen, text)) << text << "\n" << screen;
    for (const char* junction : {"┬", "┴", "├", "┤", "┘", "┐", "┌", "└"})
        EXPECT_TRUE(e2e::contains(screen, junction)) << junction << "\n" << screen;
    terminal.text("Q");
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "STATUS=0\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")), testing_support::readFile(folder.file("after.txt")));
}

}  // namespace
