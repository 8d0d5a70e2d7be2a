// The demo project as `make run` gives it to a new user, linked and taken
// to the controller in a real terminal against the controller simulator:
// the program password chosen, "Link project" ends with "End of link.",
// its report naming nothing else; "On-line", "Harddisk => ZLK" sends the linked
// program; the directory names it with its CRC; "ZLK => harddisk" loads it
// back into the project byte for byte as the link wrote it, and the
// project takes it as its current linked program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "linkproject.h"
#include "sim/simulator.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using testing_support::readFile;

// The linked program file of the demo's copy "build/demo".
constexpr const char* kLinkedProgram = "build/demo/DEMO.SPS";

// The blocks of a linked program file in the order it holds them, as
// directory entries {type byte, number}: OB 0x80, FB 0x40, PB 0x20, SB 0x10,
// DB 0x08.
std::vector<std::pair<uint8_t, uint8_t>> blocksInFileOrder(const std::string& linked) {
    std::vector<std::pair<uint8_t, uint8_t>> blocks;
    for (size_t at = 64; at + 36 <= linked.size();) {
        const uint16_t units = testing_support::wordAt(linked, at + 18);
        if (units == 0) break;
        const bool dataBlock = (linked[at + 4] & 1) != 0;
        const uint16_t identity = testing_support::wordAt(linked, at + 6);
        blocks.emplace_back(dataBlock ? uint8_t{0x08} : static_cast<uint8_t>(identity >> 8),
                            static_cast<uint8_t>(identity & 0xFF));
        at += 4u * units;
    }
    return blocks;
}

// The online menu's item by its hot letter, once the menu is there.
void choose(e2e::Tmux& terminal, const std::string& letter) {
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();
    terminal.text(letter);
}

TEST(DemoLinkE2e, NewUserLinksTheDemoSendsItAndLoadsItBack) {
    sim::Simulator controller;  // fail-safe, station 1, no program
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();

    // "Link project": "End of link." alone, nothing about the blocks or the
    // configuration.
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    const std::string report = readFile(folder.file("build/demo/BINDER.PRO"));
    std::string lines;
    for (const auto& line : testing_support::linkReportLines(report)) lines += line.text + "\n";
    EXPECT_TRUE(report == testing_support::linkReportFile({{"End of link.", 0, 0, 605}}, 0, 1)) << lines;
    const std::string linked = readFile(folder.file(kLinkedProgram));
    ASSERT_GT(linked.size(), 64u);
    EXPECT_EQ(linked.substr(32, 8), "DEMO    ");
    char crc[5];
    std::snprintf(crc, sizeof crc, "%02X%02X", static_cast<unsigned char>(linked[62]),
                  static_cast<unsigned char>(linked[63]));

    // "On-line", "FS program : Harddisk => ZLK": the six blocks of the
    // program go to the controller.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("VG-FS")) << terminal.screen();
    choose(terminal, "F");
    ASSERT_TRUE(terminal.waitForScreen("The linked program has been tr")) << terminal.screen();
    EXPECT_EQ(controller.handledCount(23), 1);
    EXPECT_EQ(controller.blockCount(), 6u);

    // "Display ZLK directory": the linked program by its name and CRC.
    choose(terminal, "d");
    ASSERT_TRUE(terminal.waitForScreen("Directory of FS program memory")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Linked progr : DEMO", std::string("CRC: ") + crc)) << crc << "\n"
                                                                                        << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Directory of FS program memory")) << terminal.screen();

    // "FS program : ZLK => harddisk" over another file: the help, Y to load
    // and Y to replace; the file is the one the link wrote.  The load takes
    // the blocks in the order of the controller's directory, which lists
    // the program as it was sent (DB002, OB101, FB010, PB001, PB002, DB020:
    // not in the order of type and number).
    const auto sent = blocksInFileOrder(linked);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_FALSE(std::is_sorted(sent.begin(), sent.end()));
    folder.write(kLinkedProgram, "an older linked program");
    choose(terminal, "a");
    ASSERT_TRUE(e2e::confirmLoadOfControllerProgram(terminal)) << terminal.screen();
    EXPECT_TRUE(e2e::waitUntil([&] { return readFile(folder.file(kLinkedProgram)) == linked; }))
        << "the loaded linked program differs from the one the link wrote";


    // The loaded program is the project's current one: "Link project" asks
    // before it links again; Enter keeps No.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("VG-FS")) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Link project")) << terminal.screen();
    terminal.text("l");
    ASSERT_TRUE(terminal.waitForScreen("Link again?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Link again?")) << terminal.screen();
    EXPECT_TRUE(readFile(folder.file(kLinkedProgram)) == linked);
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

}  // namespace
