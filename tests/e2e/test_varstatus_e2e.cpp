// "Display variables" in a real terminal against the controller simulator,
// as a new user meets it: the table the controller holds, operands typed
// into it, their values while the status runs, a nominal value sent and
// forced, and the table read back when the screen opens again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::row;

// DB005 in the controller: a 20-byte header and four data words, the
// third (DW 2) 0x1234.
std::vector<uint8_t> dataBlock5() {
    std::vector<uint8_t> image(28, 0);
    image[0] = image[1] = 0x5A;
    image[6] = 0x08;
    image[7] = 5;
    image[19] = 28 / 4;
    const uint8_t words[8] = {0x00, 0x01, 0x00, 0x02, 0x12, 0x34, 0x00, 0x04};
    std::copy(std::begin(words), std::end(words), image.begin() + 20);
    return image;
}

// The screen row that shows the operand.
std::string rowOf(const std::string& screen, const std::string& operand) { return e2e::rowWith(screen, operand); }

// The decimal value a row's status shows: the third of the fields that
// the bars divide the row into (the terminal's text is UTF-8).
std::string statusDecimal(const std::string& screen, const std::string& operand) {
    const std::string bar = "\u2502";
    std::string line = rowOf(screen, operand);
    for (int field = 0; field < 2; ++field) {
        const size_t at = line.find(bar);
        if (at == std::string::npos) return {};
        line = line.substr(at + bar.size());
    }
    return line.substr(0, line.find(bar));
}

// The request codes the controller carried out of 48, 50 and 52, in order.
std::vector<int> controlRequests(const sim::Simulator& controller) {
    std::vector<int> codes;
    for (const sim::Event& e : controller.log())
        if (e.kind == sim::Event::Kind::Handled && (e.requestCode == 48 || e.requestCode == 50 || e.requestCode == 52))
            codes.push_back(e.requestCode);
    return codes;
}

TEST(DisplayVariables, NewUserWatchesAndForcesOperandsAndFindsThemAgain) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    controller.putBlock(0x08, 5, dataBlock5());
    // The controller holds one variable, A 1.0, numbers high byte first.
    std::vector<uint8_t> list(64, 0xFF);
    list.insert(list.end(), {0xC0, 0x30, 0x00, 32});
    controller.setVariableList(list);
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/watch"), controller.devicePath()))
        << terminal.screen();

    // "On-line", "Display variables": the controller's table.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Display variables")) << terminal.screen();
    terminal.keys({"v"});
    ASSERT_TRUE(terminal.waitForScreen("Status displ.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("A  01.00")) << terminal.screen();
    EXPECT_TRUE(contains(row(terminal.screen(), 2), "OFF")) << terminal.screen();

    // Down to the free row; F3 keeps the cursor in the operand column, so
    // that the operands go in one under the other.
    terminal.keys({"Down", "F3"});
    const std::vector<std::pair<std::string, std::string>> operands = {
        {"E0.1", "E  00.01"}, {"MW10.0", "MW 010.00"}, {"DB5", "DB 005"}, {"DW2", "DW 0002"}};
    for (const auto& [typed, shown] : operands) {
        terminal.text(typed);
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitForScreen(shown)) << terminal.screen();
    }

    // F4: the values, changing from poll to poll, until a key.
    terminal.keys({"F4"});
    ASSERT_TRUE(terminal.waitForScreen(" No. of data words")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("00010010 00110100")) << terminal.screen();  // DW 2
    const std::string first = statusDecimal(terminal.screen(), "MW 010.00");
    ASSERT_TRUE(e2e::waitUntil([&] {
        const std::string now = statusDecimal(terminal.screen(), "MW 010.00");
        return !now.empty() && now != first && now.find_first_not_of(' ') != std::string::npos;
    })) << terminal.screen();
    terminal.keys({"x"});
    ASSERT_TRUE(terminal.waitForRowWith("Status displ.", "OFF")) << terminal.screen();
    EXPECT_FALSE(controller.variableStatusRunning());

    // Up to MW 10.00 (the cursor came back onto DW 2, the last row); F5
    // and the decimal value 1234 (the field starts with zeros: the first
    // digit opens it, Delete takes the zeros behind it), Enter, F6.
    terminal.keys({"Up", "Up", "F5", "1", "DC", "DC", "DC", "DC", "DC"});
    terminal.text("234");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("MW 010.00", "  1234")) << terminal.screen();
    terminal.keys({"F6"});
    ASSERT_TRUE(terminal.waitForRowWith("Status displ.", "ON ")) << terminal.screen();
    ASSERT_TRUE(e2e::waitUntil([&] { return statusDecimal(terminal.screen(), "MW 010.00") == "  1234"; }))
        << terminal.screen();
    EXPECT_EQ(controlRequests(controller), (std::vector<int>{48, 50, 52}));
    EXPECT_TRUE(controller.controlActive());
    terminal.keys({"x"});
    ASSERT_TRUE(terminal.waitForRowWith("Status displ.", "OFF")) << terminal.screen();

    // Esc leaves without a question; opening again reads the same rows
    // back from the controller.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Status displ.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Display variables")) << terminal.screen();
    terminal.keys({"v"});
    ASSERT_TRUE(terminal.waitForScreen("Status displ.")) << terminal.screen();
    for (const char* shown : {"A  01.00", "E  00.01", "MW 010.00", "DB 005", "DW 0002"})
        EXPECT_TRUE(terminal.waitForScreen(shown)) << shown << "\n" << terminal.screen();
    EXPECT_TRUE(contains(rowOf(terminal.screen(), "MW 010.00"), "  1234")) << terminal.screen();

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Status displ.")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

// A fail-safe program only displays: after an operand the cursor stays in
// the operand column, so that F5, Tab and Shift+Tab leave it there and the
// next operand goes in under it; F4 shows their values; after the status
// Esc leaves without a question.
TEST(DisplayVariables, AFailSafeProgramOnlyDisplays) {
    sim::Simulator controller;  // a fail-safe controller, station 1
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::startInNewFailSafeProject(terminal, folder, folder.file("projects/press"), "relay7"))
        << terminal.screen();

    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Display variables")) << terminal.screen();
    terminal.keys({"v"});
    ASSERT_TRUE(terminal.waitForScreen("Status displ.")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Control - Nominal")) << terminal.screen();

    terminal.text("EW 2.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("EW 2.00")) << terminal.screen();
    terminal.keys({"F5", "Tab", "BTab"});
    terminal.text("AW 3.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("AW 3.00")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "500000")) << terminal.screen();

    terminal.keys({"F4"});
    ASSERT_TRUE(terminal.waitForRowWith("Status displ.", "ON ")) << terminal.screen();
    ASSERT_TRUE(e2e::waitUntil([&] {
        const std::string value = statusDecimal(terminal.screen(), "EW 2.00");
        return value.find_first_not_of(' ') != std::string::npos;
    })) << terminal.screen();
    terminal.keys({"x"});
    ASSERT_TRUE(terminal.waitForRowWith("Status displ.", "OFF")) << terminal.screen();

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Status displ.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Display variables")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Leave anyway")) << terminal.screen();
    EXPECT_TRUE(controlRequests(controller).empty());
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

}  // namespace
