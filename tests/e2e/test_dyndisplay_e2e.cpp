// "Dynamic program display" in a real terminal against the controller
// simulator, as a new user meets it: the block the trigger names, its
// values while the recording runs, more scans, one scan, back to the
// online menu with the recording stopped, and the switch to the ladder
// view; a block the ladder cannot show stays in the statement list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lang/statement.h"
#include "shell/byteorder.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "stlblock.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::row;

// OB001 of a standard program in the controller's order.  A rung that
// opens with U cannot be drawn as a ladder; one that opens with L can.
std::vector<uint8_t> controllerOb001(const char* first = "L E 1.0") {
    ProgramKindScope kind(3);
    using testing_support::stl;
    const std::vector<Statement> image = testing_support::stlImage(
        {stl(first), stl("= A 1.0"), stl("L KF 5"), stl("L KF 2"), stl("BE")}, {}, 0, kBlockOB | 1);
    std::vector<uint16_t> words;
    for (const Statement& s : image) {
        words.push_back(s.code);
        words.push_back(s.operand);
    }
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A standard controller at station 0 holding OB001 (opening with `first`)
// and a trigger on it.
void holdOb001(sim::Simulator& controller, const char* first) {
    controller.putBlock(0x80, 1, controllerOb001(first));
    std::vector<uint8_t> trigger(64, 0xFF);
    trigger[0] = 0x80;
    trigger[1] = 1;
    controller.setTrigger(trigger);
}

sim::Config standardController() {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    return config;
}

// From the online menu's "Dynamic program display": "Last displayed block"
// in the statement list.
bool openLastDisplayedBlock(e2e::Tmux& terminal) {
    terminal.keys({"n"});
    if (!terminal.waitForScreen("Last displayed block")) return false;
    terminal.keys({"l"});
    return terminal.waitForScreen("Ind.Adr Stat RLO");
}

// The last of the dynamic display's requests (26-30) the controller got.
int lastDisplayRequest(const sim::Simulator& controller) {
    int last = -1;
    for (const sim::Frame& f : controller.receivedFrames())
        if (f.sequence() != 0 && f.kind() != 3 && f.kind() != 4 && f.code() >= 26 && f.code() <= 30)
            last = f.code();
    return last;
}

TEST(DynamicDisplay, NewUserWatchesOb001RunRecordsOneScanAndLeaves) {
    sim::Simulator controller(standardController());
    holdOb001(controller, "L E 1.0");
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/watch"), controller.devicePath()))
        << terminal.screen();

    // "On-line", "Dynamic program display", "Last displayed block".
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();
    ASSERT_TRUE(openLastDisplayedBlock(terminal)) << terminal.screen();
    EXPECT_TRUE(contains(row(terminal.screen(), 2), "OB001")) << terminal.screen();

    // Enter: the values of scan 1 (L KF 5's accumulator 301); F3: two
    // scans, and the values go on to scan 2.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("   301")) << terminal.screen();
    terminal.keys({"F3"});
    ASSERT_TRUE(terminal.waitForScreen("     2.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("   302")) << terminal.screen();

    // F7: one scan, shown until a key is pressed.
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen("Single scan shown")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "   301")) << terminal.screen();
    terminal.keys({"x"});
    ASSERT_TRUE(terminal.waitUntilGone("Single scan shown")) << terminal.screen();

    // Esc: back to the online menu, the recording stopped.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Ind.Adr Stat RLO")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();
    EXPECT_EQ(lastDisplayRequest(controller), 29);
    EXPECT_FALSE(controller.recordingWindow().active);

    // Once more, with the recording running: F10, "Display instruct. in
    // LAD" stops it and shows the block in the ladder view; Esc leaves it
    // for the online menu.
    ASSERT_TRUE(openLastDisplayedBlock(terminal)) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("   301")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("Display instruct. in LAD")) << terminal.screen();
    terminal.keys({"a"});
    ASSERT_TRUE(terminal.waitForScreen("DynInfo")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Ind.Adr Stat RLO")) << terminal.screen();
    EXPECT_TRUE(contains(row(terminal.screen(), 2), "OB001 SEG:")) << terminal.screen();
    EXPECT_EQ(lastDisplayRequest(controller), 29);
    EXPECT_FALSE(controller.recordingWindow().active);
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("DynInfo")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

// OB001 opening with U E 1.0: "Display instruct. in LAD" says once that
// the block cannot be shown in LAD and brings the statement list back.
TEST(DynamicDisplay, ABlockTheLadderCannotShowStaysInTheStatementList) {
    sim::Simulator controller(standardController());
    holdOb001(controller, "U E 1.0");
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/watch"), controller.devicePath()))
        << terminal.screen();

    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();
    ASSERT_TRUE(openLastDisplayedBlock(terminal)) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("Display instruct. in LAD")) << terminal.screen();
    terminal.keys({"a"});
    ASSERT_TRUE(terminal.waitForScreen("cannot be shown in LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Ind.Adr Stat RLO")) << terminal.screen();
    const auto shown = e2e::rows(terminal.screen());
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& r) { return contains(r, "cannot be shown in LAD"); }),
              1)
        << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "DynInfo")) << terminal.screen();

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Ind.Adr Stat RLO")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Dynamic program display")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

}  // namespace
