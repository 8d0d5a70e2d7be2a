// The ladder view of "Dynamic program display" in a real terminal, as a new
// user meets it: the demo project started fail-safe, the controller
// simulator (fail-safe) holding the demo's PB002 with a trigger on it and
// status records preset for its first contacts.  "On-line", "Dynamic
// program display", "Display instruct. in LAD", "Last displayed block"
// show PB002 as a ladder; F6 colours the contacts by their recorded
// signal states; Esc stops, Esc leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ladderstatussteps.h"
#include "sim/simulator.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


// The dynamic display's requests (26-30) and the block read (11) the
// controller carried out, in order, repeated polls as one.
std::vector<int> displayRequests(const sim::Simulator& controller) {
    std::vector<int> codes;
    for (const auto& e : controller.log()) {
        if (e.kind != sim::Event::Kind::Handled) continue;
        if (e.requestCode != 11 && (e.requestCode < 26 || e.requestCode > 30)) continue;
        if (!codes.empty() && codes.back() == e.requestCode) continue;
        codes.push_back(e.requestCode);
    }
    return codes;
}

// The foreground colour (its SGR code) in force where row `index` of a
// coloured capture shows `text` first, the colours set on the rows above
// carried over; -1 when the row does not show the text.
int colourAt(const std::string& coloured, size_t index, const std::string& text) {
    size_t rowStart = 0;
    for (size_t i = 0; i < index && rowStart != std::string::npos; ++i) {
        rowStart = coloured.find('\n', rowStart);
        if (rowStart != std::string::npos) ++rowStart;
    }
    if (rowStart == std::string::npos) return -1;
    const size_t rowEnd = coloured.find('\n', rowStart);
    const size_t at = coloured.find(text, rowStart);
    if (at == std::string::npos || (rowEnd != std::string::npos && at > rowEnd)) return -1;
    int foreground = 39;
    for (size_t escape = coloured.find("\x1b[", 0); escape != std::string::npos && escape < at;
         escape = coloured.find("\x1b[", escape + 2)) {
        const size_t end = coloured.find('m', escape);
        if (end == std::string::npos || end > at) break;
        int number = 0;
        for (size_t k = escape + 2; k <= end; ++k) {
            const char c = coloured[k];
            if (c >= '0' && c <= '9') {
                number = number * 10 + (c - '0');
                continue;
            }
            if ((number >= 30 && number <= 39) || (number >= 90 && number <= 97)) foreground = number;
            if (number == 0) foreground = 39;
            number = 0;
        }
    }
    return foreground;
}

// The index of the first row of the screen that shows the text.
size_t rowIndexOf(const std::string& screen, const std::string& text) {
    const auto all = e2e::rows(screen);
    for (size_t i = 0; i < all.size(); ++i)
        if (contains(all[i], text)) return i;
    return all.size();
}

TEST(LadderStatusE2e, NewUserWatchesPb002AsALadderWithItsContactsColoured) {
    sim::Simulator controller;  // fail-safe, station 1
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::holdDemoPb002(controller, folder);
    // PB002 behind its segment statement: its first contact sees 1
    // (closed), the O contact on the branch below 0 (open).
    controller.presetStatusBits(1, 1, 1);
    controller.presetStatusBits(2, 0, 0);
    ASSERT_TRUE(controller.start());

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();

    ASSERT_TRUE(e2e::openLastBlockInLadderStatus(terminal)) << terminal.screen();
    const std::string shown = terminal.screen();
    EXPECT_TRUE(contains(e2e::row(shown, 2), "PB002")) << shown;
    EXPECT_TRUE(contains(e2e::row(shown, 2), "SEG:")) << shown;
    // The rung: L E 1.0 on the element row ("├───┤ ├"), the O contact on
    // the branch below it ("└───┤ ├").
    const size_t rung = rowIndexOf(shown, "├───┤ ├");
    const size_t branch = rowIndexOf(shown, "└───┤ ├");
    ASSERT_LT(branch, e2e::rows(shown).size()) << shown;
    const std::string plain = terminal.screenWithColours();
    EXPECT_EQ(colourAt(plain, rung, "┤ ├"), colourAt(plain, branch, "┤ ├")) << plain;

    // F6: the closed contact and the open one take their colours.
    terminal.keys({"F6"});
    std::string coloured;
    const bool coloursCame = e2e::waitUntil([&] {
        coloured = terminal.screenWithColours();
        return colourAt(coloured, rung, "┤ ├") != colourAt(coloured, branch, "┤ ├");
    });
    ASSERT_TRUE(coloursCame) << coloured;
    EXPECT_NE(colourAt(coloured, rung, "┤ ├"), colourAt(plain, rung, "┤ ├")) << coloured;

    // Esc stops the recording, Esc leaves the view for the online menu.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::waitUntil([&] { return !controller.recordingWindow().active; })) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("DynInfo")) << terminal.screen();
    const std::vector<int> requests = displayRequests(controller);
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(std::vector<int>(requests.begin(), requests.begin() + 4), (std::vector<int>{27, 11, 28, 30}));
    EXPECT_EQ(requests.back(), 29);
    EXPECT_FALSE(controller.recordingWindow().active);

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
    EXPECT_TRUE(controller.takeVerdicts().empty());
}

}  // namespace
