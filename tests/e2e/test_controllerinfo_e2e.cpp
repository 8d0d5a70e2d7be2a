// The controller's information screens of "On-line" in a real terminal
// against the controller simulator, tried as a new user would: the
// directory compact and, after the main menu's directory option, with
// names; the hardware registry with the shipped module texts; the system
// configuration with the controller's state; the error stack; and the
// directory of a fail-safe controller without a linked program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllerinfo.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::rowWith;

// Whether the text on the screen's row that holds `rowText` stands in
// another colour than the box line before it: the mark of a state.
bool marked(const std::string& coloured, const std::string& rowText, const std::string& text) {
    size_t start = 0;
    while (start < coloured.size()) {
        size_t end = coloured.find('\n', start);
        if (end == std::string::npos) end = coloured.size();
        const std::string line = coloured.substr(start, end - start);
        start = end + 1;
        if (!contains(line, rowText)) continue;
        const size_t at = line.find(text);
        if (at == std::string::npos) return false;
        const size_t box = line.rfind("\xE2\x94\x82", at);
        if (box == std::string::npos) return false;
        return line.substr(box, at - box).find('\x1b') != std::string::npos;
    }
    return false;
}

// A block of the controller with its name in header words 10-13.
std::vector<uint8_t> namedBlock(uint8_t type, uint8_t number, const char* name) {
    std::vector<uint8_t> image(40, 0);
    image[0] = image[1] = 0x5A;
    image[6] = type;
    image[7] = number;
    image[19] = static_cast<uint8_t>(image.size() / 4);
    for (int i = 0; i < 8; ++i) image[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(name[i]);
    return image;
}

TEST(ControllerInfo, NewUserLooksAtTheStandardControllersInformation) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    controller.putBlock(0x80, 1, namedBlock(0x80, 1, "MAINLOOP"));
    controller.putBlock(0x40, 3, namedBlock(0x40, 3, "MOTOR   "));
    controller.putBlock(0x08, 10, namedBlock(0x08, 10, "RECIPES "));
    controller.setModuleRegistry(testing_support::standardRegistry());
    controller.setErrorStack(testing_support::controllerErrorStack());
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/info"), controller.devicePath()))
        << terminal.screen();

    // "Display ZLK directory": the compact layout, numbers only.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Display ZLK directory")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("Directory of ST program memory")) << terminal.screen();
    std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "Function Block FB")) << screen;
    EXPECT_TRUE(contains(rowWith(screen, "003"), "001")) << screen;
    EXPECT_FALSE(contains(screen, "MOTOR")) << screen;
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of ST program memory")) << terminal.screen();

    // Back in the main menu, the online directory gets the names.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("ON-LINE")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("Default directory settings")) << terminal.screen();
    terminal.keys({"r"});
    ASSERT_TRUE(terminal.waitForScreen("ON-LINE dir. : with name")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(e2e::waitUntil([&] { return contains(rowWith(terminal.screen(), "ON-LINE dir. : with name"), "+"); }))
        << terminal.screen();
    terminal.keys({"Escape", "Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Default directory settings")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Display ZLK directory")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("MOTOR")) << terminal.screen();
    screen = terminal.screen();
    EXPECT_TRUE(contains(screen, " 001  MAINLOOP")) << screen;
    EXPECT_TRUE(contains(screen, " 010  RECIPES")) << screen;
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of ST program memory")) << terminal.screen();

    // "Display ZLK hardware": the shipped module texts.
    terminal.keys({"w"});
    ASSERT_TRUE(terminal.waitForScreen("Pos. BTyp")) << terminal.screen();
    screen = terminal.screen();
    for (const char* text : {"Central unit", "Power 24V 5A", "DI 16x24V", "DO 16x24V 0.5A", "Bus interface",
                             "Memory card", "@-32640"})
        EXPECT_TRUE(contains(screen, text)) << text << "\n" << screen;
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Pos. BTyp")) << terminal.screen();

    // "Display ZLK configuration": the controller is stopped, then runs.
    terminal.keys({"c"});
    ASSERT_TRUE(terminal.waitForScreen("System Configuration")) << terminal.screen();
    std::string coloured = terminal.screenWithColours();
    EXPECT_TRUE(marked(coloured, "LEER", "  STOP  ")) << coloured;
    EXPECT_FALSE(marked(coloured, "LEER", "  RUN  ")) << coloured;
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("System Configuration")) << terminal.screen();
    controller.setState(0x80);
    terminal.keys({"c"});
    ASSERT_TRUE(terminal.waitForScreen("System Configuration")) << terminal.screen();
    coloured = terminal.screenWithColours();
    EXPECT_TRUE(marked(coloured, "LEER", "  RUN  ")) << coloured;
    EXPECT_FALSE(marked(coloured, "LEER", "  STOP  ")) << coloured;
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("System Configuration")) << terminal.screen();

    // "Display ZLK error stack": its frame and title; Enter closes it.
    terminal.keys({"y"});
    ASSERT_TRUE(terminal.waitForScreen("Error stack of ZLK")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Class")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Error stack of ZLK")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    EXPECT_EQ(controller.handledCount(84), 1);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

TEST(ControllerInfo, AFailSafeDirectoryWithoutALinkedProgram) {
    sim::Simulator controller;  // fail-safe, station 1, no linked program
    controller.putBlock(0x80, 1, namedBlock(0x80, 1, "MAINLOOP"));
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, "relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/press")))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Display ZLK directory")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("Directory of FS program memory")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Linked progr : not found")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of FS program memory")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

}  // namespace
