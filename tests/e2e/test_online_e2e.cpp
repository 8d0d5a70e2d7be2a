// "On-line" in a real terminal against the controller simulator, as a new
// user meets it: the state line and the online menu, start and stop, a
// controller that stops answering for a while, "Load block" through the
// main loop and back online, the fail-safe menu of an FS project, the
// start of a fail-safe controller with its start-up password, and a
// transfer of the demo's linked program stopped with Ctrl+C.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "configdb.h"
#include "controllerdb.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::row;

// Waits until the row of the screen holds the text.
bool waitForRow(e2e::Tmux& terminal, size_t index, const std::string& text) {
    return e2e::waitUntil([&] { return contains(row(terminal.screen(), index), text); });
}

// True when the codes come in this order among the requests received
// (connect telegrams as 0).
bool inOrder(const std::vector<sim::Frame>& frames, const std::vector<int>& codes) {
    size_t next = 0;
    for (const sim::Frame& f : frames) {
        if (next == codes.size()) break;
        const int code = f.sequence() == 0 ? 0 : f.code();
        if (f.kind() != 3 && f.kind() != 4 && code == codes[next]) ++next;
    }
    return next == codes.size();
}

TEST(OnlineStandard, NewUserGoesOnlineStartsStopsLoadsABlockAndLeaves) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/line"), controller.devicePath()))
        << terminal.screen();

    // "On-line": the state line of a stopped standard controller and menu 8.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    ASSERT_TRUE(waitForRow(terminal, 1, "ST  STOP")) << terminal.screen();
    std::string screen = terminal.screen();
    EXPECT_TRUE(contains(row(screen, 0), "ON-LINE")) << screen;
    EXPECT_TRUE(contains(row(screen, 1), "ZLK, VG-ST")) << screen;
    EXPECT_TRUE(contains(screen, "Transfer blocks to the ZLK")) << screen;
    EXPECT_FALSE(contains(screen, "FS program")) << screen;

    // "Start ZLK" and "Stop ZLK": the state line follows.
    terminal.keys({"r"});
    ASSERT_TRUE(waitForRow(terminal, 1, "ST  RUN ")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(waitForRow(terminal, 1, "ST  STOP")) << terminal.screen();

    // The controller's replies come damaged for a while: the state line
    // says the connection is lost, and says nothing of it once they come
    // whole again.
    sim::Fault damaged;
    damaged.type = sim::Fault::Type::CorruptReply;
    damaged.requestCode = 83;
    damaged.count = 12;
    controller.inject(damaged);
    ASSERT_TRUE(terminal.waitForScreen("No connection to the controller any more.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("No connection to the controller any more."))
        << terminal.screen();
    EXPECT_TRUE(waitForRow(terminal, 1, "ST  STOP")) << terminal.screen();

    // "Load block": the main loop asks for the block type; Esc there, and the
    // program is online again.
    terminal.keys({"L"});
    ASSERT_TRUE(terminal.waitForScreen("Block selection")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Block selection")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    ASSERT_TRUE(waitForRow(terminal, 0, "ON-LINE")) << terminal.screen();

    // Esc leaves to the bar; Exit ends.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("ON-LINE")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    EXPECT_TRUE(inOrder(controller.receivedFrames(), {0, 83, 1, 2, 0})) << "connect, state, start, stop";
    EXPECT_EQ(controller.handledCount(1), 1);
    EXPECT_EQ(controller.handledCount(2), 1);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

// Ctrl+C at the idle online menu: the state line goes on, the directory
// chosen next is refused once with nothing sent, and the next one is read
// and shown in the same session.
TEST(OnlineStandard, CtrlCAtTheIdleMenuAbortsTheNextDirectoryOnly) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/line"), controller.devicePath()))
        << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    ASSERT_TRUE(waitForRow(terminal, 1, "ST  STOP")) << terminal.screen();

    // Ctrl+C, then "Display ZLK directory": the menu comes back at once and
    // waits for a key again, polling the state as before.
    terminal.keys({"C-c"});
    terminal.keys({"d"});
    const int polls = controller.handledCount(83);
    ASSERT_TRUE(e2e::waitUntil([&] { return controller.handledCount(83) >= polls + 3; })) << terminal.screen();
    EXPECT_EQ(controller.handledCount(85), 0);
    std::string screen = terminal.screen();
    EXPECT_FALSE(contains(screen, "Directory of ST program memory")) << screen;
    EXPECT_FALSE(contains(screen, "No connection")) << screen;
    EXPECT_TRUE(contains(row(screen, 1), "ST  STOP")) << screen;

    // The next one is read and shown.
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("Directory of ST program memory")) << terminal.screen();
    EXPECT_EQ(controller.handledCount(85), 1);
    EXPECT_FALSE(contains(terminal.screen(), "No connection")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of ST program memory")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

TEST(OnlineFailSafe, AnFsProjectOffersTheFailSafeItems) {
    sim::Simulator controller;  // a fail-safe controller, station 1
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, "relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/press")))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    ASSERT_TRUE(waitForRow(terminal, 1, "VG-FS")) << terminal.screen();
    const std::string screen = terminal.screen();
    for (const char* item : {"FS program : Harddisk => ZLK", "Delete FS program in ZLK",
                             "FS program : ZLK => harddisk", "Link project", "Keyralink"})
        EXPECT_TRUE(contains(screen, item)) << item << "\n" << screen;
    EXPECT_FALSE(contains(screen, "Transfer blocks to the ZLK")) << screen;
    EXPECT_FALSE(contains(screen, "Load back blocks from ZLK")) << screen;
    EXPECT_TRUE(contains(row(screen, 1), " STOP ")) << screen;

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

// "Start ZLK" on a fail-safe controller that holds the project's DB002 with
// the start-up password "start123": the warning and the entry; a wrong
// password is refused by the controller, the right one starts it.
TEST(OnlineFailSafe, TheStartAsksThePasswordThatTheControllersDb002Holds) {
    sim::Simulator controller;  // a fail-safe controller, station 1
    testing_support::ConfigDb db;
    db.controllerType = 20;
    db.identPairs[0] = {0x0110, 0x0001};
    db.setWords = {{15, 0x25EF}};  // the value of "start123"
    const std::vector<uint8_t> image = testing_support::controllerDbImage(testing_support::configDbFile(db));
    ASSERT_FALSE(image.empty());
    controller.putBlock(0x08, 2, image);  // as after a transfer
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, "relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/press"))) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    ASSERT_TRUE(waitForRow(terminal, 1, " STOP ")) << terminal.screen();

    // A wrong password: the controller refuses, its error stack is shown,
    // and it stays stopped.
    terminal.keys({"r"});
    ASSERT_TRUE(terminal.waitForScreen("Ensure that start-up cannot create a risk")) << terminal.screen();
    std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "WARNING!")) << screen;
    EXPECT_TRUE(contains(screen, "Start-up password")) << screen;
    terminal.text("start124");
    ASSERT_TRUE(terminal.waitForScreen("********")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "start124")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Class")) << terminal.screen();
    EXPECT_EQ(controller.stateBits() & 0x06, 0);
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Class")) << terminal.screen();
    EXPECT_TRUE(waitForRow(terminal, 1, " STOP ")) << terminal.screen();

    // The right one starts it.
    terminal.keys({"r"});
    ASSERT_TRUE(terminal.waitForScreen("Ensure that start-up cannot create a risk")) << terminal.screen();
    terminal.text("start123");
    ASSERT_TRUE(terminal.waitForScreen("********")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("WARNING!")) << terminal.screen();
    ASSERT_TRUE(waitForRow(terminal, 1, " RUN  ")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // Two start requests, the wrong value and then the right one, high byte
    // first.
    std::vector<std::vector<uint8_t>> starts;
    for (const sim::Frame& f : controller.receivedFrames())
        if (f.sequence() != 0 && f.kind() != 3 && f.kind() != 4 && f.code() == 4) starts.push_back(f.data);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[0], (std::vector<uint8_t>{0x25, 0xEF}));
    EXPECT_EQ(starts[1], (std::vector<uint8_t>{0x25, 0xEF}));
    EXPECT_EQ(controller.handledCount(4), 1);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

// The demo as `make run` gives it, linked, "FS program : Harddisk => ZLK"
// on a line as slow as the controller's: Ctrl+C while the controller holds
// its reply to a block after the progress window has come up.  The
// transfer fails and the controller's error stack is shown, with the
// progress window gone; a key leaves the stack for the menu.
TEST(OnlineFailSafe, ATransferStoppedWithCtrlCLeavesNoProgressWindowBehindTheErrorStack) {
    sim::Config config;  // a fail-safe controller, station 1
    config.modelLineTime = true;
    sim::Simulator controller(config);
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();

    // The first block, DB002, goes out in fragments; the middle ones step
    // the progress window.  The controller holds its reply to the last.
    sim::Fault held;
    held.type = sim::Fault::Type::LateReply;
    held.requestCode = 20;
    held.kind = 2;
    held.delayMs = 5000;
    controller.inject(held);
    const auto lastFragment = [](const sim::Frame& f) { return f.code() == 20 && f.kind() == 2; };
    terminal.text("F");
    ASSERT_TRUE(controller.waitForFrame(0, lastFragment, 1000u * e2e::kWaitSeconds)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Please wait")) << terminal.screen();
    terminal.keys({"C-c"});
    ASSERT_TRUE(terminal.waitForScreen("Error stack of ZLK")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_FALSE(contains(screen, "Please wait")) << screen;
    EXPECT_TRUE(contains(screen, "Transfer failed")) << screen;
    EXPECT_EQ(controller.handledCount(23), 0);

    // Any key leaves the stack for the menu, where nothing of the transfer
    // stands.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Error stack of ZLK")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Please wait")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

}  // namespace
