// The comparisons as a new user meets them in a real terminal: two standard
// projects compared block by block, one pair opened in detail and side by
// side, the comparison of both printed into the project directory; a
// fail-safe
// project's linked program compared with its blocks; and, against the
// controller simulator, the controller's blocks of a standard program and
// the controller's linked program of a fail-safe one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "configdb.h"
#include "linkproject.h"
#include "printout.h"
#include "programkind.h"
#include "projectpair.h"
#include "settingsfiles.h"
#include "shell/byteorder.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using namespace testing_support;

// A standard program block whose first statement has the operand; three
// statements follow it so that the block's check word covers it.
std::string standardBlock(const std::string& name, uint16_t operand) {
    return programBlockOfKind(kSt, name, {{0x1000, operand}, {0, 0}, {0, 0}, {0, 0}});
}

// In the chooser that starts on the open project: up one level, the other
// project by its initial, into it, and "." for it.
void chooseOtherProject(e2e::Tmux& terminal, const std::string& other) {
    ASSERT_TRUE(terminal.waitForScreen("Select project:")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("other")) << terminal.screen();
    terminal.text("o");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(other)) << terminal.screen();
    terminal.keys({"Enter"});
}

TEST(CompareE2e, NewUserComparesTwoStandardProjects) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    const std::string other = folder.file("projects/other");
    std::filesystem::create_directories(plant);
    std::filesystem::create_directories(other);
    for (const char* dir : {"plant", "other"}) {
        folder.write(std::string("projects/") + dir + "/OB001.BIN", standardBlock("OB001", 1));
        folder.write(std::string("projects/") + dir + "/DB005.BIN", dataBlockOfKind(kSt, "DB005"));
    }
    folder.write("projects/plant/PB002.BIN", standardBlock("PB002", 1));
    folder.write("projects/other/PB002.BIN", standardBlock("PB002", 2));
    folder.write("projects/other/FB003.BIN", standardBlock("FB003", 1));

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    // Project pull-down, "Compare 2 projects", the other project, "All
    // blocks" (the first item of a standard program's menu, which has no
    // linked programs).
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Compare 2 projects")) << terminal.screen();
    terminal.text("2");
    chooseOtherProject(terminal, other);
    ASSERT_TRUE(terminal.waitForScreen("Compare  2 projects")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(" DIFFERENCE TABLE ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("../plant", "../other")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("PB002", "PB002")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("-------- -----", "FB003")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "OB001")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "DB005")) << terminal.screen();

    // F5 on PB002: its single comparison; Esc leaves to the menu.
    terminal.keys({"F5"});
    ASSERT_TRUE(terminal.waitForScreen(" SEG/DW difference ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen(" General differences ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("----")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(" DIFFERENCE TABLE ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
}

// Two standard projects "plant" and "other": OB001 and DB005 equal, PB002
// changed in its second segment, FB003 only in "other", DB006's first data
// word changed.
void writeTwoProjects(e2e::ProgramFolder& folder) {
    std::filesystem::create_directories(folder.file("projects/plant"));
    std::filesystem::create_directories(folder.file("projects/other"));
    for (const char* dir : {"plant", "other"}) {
        folder.write(std::string("projects/") + dir + "/OB001.BIN", standardBlock("OB001", 1));
        folder.write(std::string("projects/") + dir + "/DB005.BIN", dataBlockOfKind(kSt, "DB005"));
    }
    const auto pb002 = [](uint16_t operand) {
        return programBlockOfKind(kSt, "PB002", {{0xFA01, 0}, {0x1000, 1}, {0xFA02, 0}, {0x1000, operand},
                                                 {0, 0}, {0, 0}, {0, 0}});
    };
    folder.write("projects/plant/PB002.BIN", pb002(1));
    folder.write("projects/other/PB002.BIN", pb002(2));
    folder.write("projects/other/FB003.BIN", standardBlock("FB003", 1));
    folder.write("projects/plant/DB006.BIN", dataBlockOfKind(kSt, "DB006"));
    // The first data word (behind the file header, the block header and
    // the type unit) 0x1235 instead of 0x1234.
    std::string changed = dataBlockOfKind(kSt, "DB006");
    changed[32 + 28 + 4] = 0x35;
    folder.write("projects/other/DB006.BIN", changed);
}

TEST(CompareE2e, NewUserOpensTwoBlocksSideBySide) {
    e2e::ProgramFolder folder;
    writeTwoProjects(folder);
    const std::string plant = folder.file("projects/plant");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    // "Compare 2 projects", the other project, "All blocks", F5 on PB002.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Compare 2 projects")) << terminal.screen();
    terminal.text("2");
    chooseOtherProject(terminal, folder.file("projects/other"));
    ASSERT_TRUE(terminal.waitForScreen("Compare  2 projects")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "PB002")) << terminal.screen();
    terminal.keys({"F5"});
    ASSERT_TRUE(terminal.waitForScreen(" SEG/DW difference ")) << terminal.screen();

    // F6: both blocks side by side at the changed statement of segment 2.
    terminal.keys({"F6"});
    ASSERT_TRUE(terminal.waitForRowWith("../plant/PB002", "../other/..")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith(":U     = ", ":U     = ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith(":Segment 2", ":Segment 2")) << terminal.screen();
    terminal.keys({"Left", "Right"});
    EXPECT_TRUE(terminal.waitForScreen("5SEG/DW")) << terminal.screen();

    // Esc leaves the comparison.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("../plant/PB002")) << terminal.screen();
    EXPECT_TRUE(terminal.waitUntilGone(" DIFFERENCE TABLE ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
}

TEST(CompareE2e, NewUserPrintsTheComparisonOfTwoProjects) {
    e2e::ProgramFolder folder;
    writeTwoProjects(folder);
    const std::string plant = folder.file("projects/plant");
    // The project's page header and footer: the page number only.
    const SessionRecord none{};
    folder.write("projects/plant/PLANT.KPF", pageTemplateBytes(none, {"Comparison of two projects   page #5"}));
    folder.write("projects/plant/PLANT.FUS", pageTemplateBytes(none, {"-- end of page #5 --"}));
    const std::string printFile = plant + "/druck_PJ.tmp";

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    // Documentation > "Select printer" > "Redirect to Project-DIR", the
    // offered name.
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();

    // Documentation > "Print comparison of 2 projects", the other project.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print comparison of 2 projects")) << terminal.screen();
    terminal.keys({"r"});
    chooseOtherProject(terminal, folder.file("projects/other"));
    std::string printed;
    // The printout is written out when it ends.
    ASSERT_TRUE(e2e::waitUntil([&] {
        printed = testing_support::readFile(printFile);
        const size_t last = printed.find("DB006  ");
        return last != std::string::npos && printed.find("-- end of page", last) != std::string::npos;
    })) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Printing")) << terminal.screen();
    printed = testing_support::readFile(printFile);
    // The folder of the test run stands in the project lines.
    for (size_t at = printed.find(folder.path()); at != std::string::npos; at = printed.find(folder.path(), at))
        printed.replace(at, folder.path().size(), "<dir>");
    testing_support::expectPrintGolden("compare_e2e.PRN", printed);
    EXPECT_FALSE(contains(terminal.screen(), " DIFFERENCE TABLE ")) << terminal.screen();
}

TEST(CompareE2e, NewUserComparesTheLinkedProgramWithTheBlocks) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    ConfigDb db;
    db.controllerType = 10;
    db.identPairs[2] = {0x8001, 0x0008};
    db.setWords = {{4, 1}, {550, 0x0400}};
    folder.write("projects/plant/DB002.BIN", configDbFile(db));
    folder.write("projects/plant/OB101.BIN", programBlockFile("OB101", body({call("PB001")})));
    folder.write("projects/plant/PB001.BIN", programBlockFile("PB001", body({})));
    projectSettingsFile(kFs).write(plant + "/PPROJEKT.SET");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();

    // Link, then change PB001 behind the linked program's back.
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();
    folder.write("projects/plant/PB001.BIN", programBlockFile("PB001", body({{{0, 0}}})));

    // "Comparison: linked program <=> block", "All blocks".
    ASSERT_TRUE(terminal.waitForScreen("Comparison: linked program <=> block")) << terminal.screen();
    terminal.text("a");
    ASSERT_TRUE(terminal.waitForScreen("All blocks: linked program <=> project")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(" DIFFERENCE TABLE ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("../plant", "Linked prog")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("PB001", "PB001")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "OB101")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(" DIFFERENCE TABLE ")) << terminal.screen();
}

// The image of a block file as the controller keeps it: the file header
// and the statement texts behind the image left off, the words in the
// controller's order.
std::vector<uint8_t> controllerImage(const std::string& file) {
    const size_t units = static_cast<uint8_t>(file[32 + 18]) | static_cast<uint8_t>(file[32 + 19]) << 8;
    std::vector<uint16_t> words(units * 2);
    std::memcpy(words.data(), file.data() + 32, words.size() * 2);
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(CompareE2e, NewUserComparesTheControllersBlocksWithTheProject) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    const std::string ob001 = standardBlock("OB001", 1);
    folder.write("projects/plant/OB001.BIN", ob001);
    folder.write("projects/plant/PB002.BIN", standardBlock("PB002", 1));
    controller.putBlock(0x80, 1, controllerImage(ob001));
    controller.putBlock(0x20, 2, controllerImage(standardBlock("PB002", 2)));
    controller.putBlock(0x40, 3, controllerImage(standardBlock("FB003", 1)));

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "ST"));
    ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();

    // "On-line", "Program comparison", "All blocks in ZLK <=> with project".
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Program comparison")) << terminal.screen();
    terminal.text("m");
    ASSERT_TRUE(terminal.waitForScreen("PROGRAM COMPARISON")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(" DIFFERENCE TABLE ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("../plant", "ZLK")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("PB002", "PB002")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("-------- -----", "FB003")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "OB001")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(" DIFFERENCE TABLE ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Program comparison")) << terminal.screen();
    // Stopping the simulator fails the test with any protocol rule broken.
    terminal.keys({"Escape"});
    controller.stop();
}

TEST(CompareE2e, NewUserFindsTheTransferredProgramEqual) {
    sim::Simulator controller;  // fail-safe, station 1
    ASSERT_TRUE(controller.start());
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    std::filesystem::create_directories(plant);
    ConfigDb db;
    db.controllerType = 10;
    folder.write("projects/plant/DB002.BIN", configDbFile(db));
    folder.write("projects/plant/OB101.BIN", programBlockFile("OB101", body({})));
    projectSettingsFile(kFs).write(plant + "/PPROJEKT.SET");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();

    // "On-line", the program transferred, then "Program comparison": its
    // help page first, then the answer.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("FS program : Harddisk => ZLK")) << terminal.screen();
    terminal.text("F");
    ASSERT_TRUE(e2e::waitUntil([&] { return controller.handledCount(23) == 1; })) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The linked program has been tr")) << terminal.screen();
    terminal.text("m");
    ASSERT_TRUE(terminal.waitForScreen("Help")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("equals the project's linked program")) << terminal.screen();
    terminal.keys({"Escape"});
    controller.stop();
}

TEST(CompareE2e, NewUserComparesTheEditedBlockWithItsFile) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/plant");
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();
    // "Header editor": OB 1; "Block editor" on it; U E 1.0 and BE, saved.
    ASSERT_TRUE(e2e::openHeaderEditor(terminal)) << terminal.screen();
    terminal.text("O");
    ASSERT_TRUE(terminal.waitForScreen("OB")) << terminal.screen();
    terminal.text("1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("block's name")) << terminal.screen();
    terminal.keys({"Enter"});
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Edit Block Header")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Last block : OB001")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    terminal.text("UE1.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("E  01.00")) << terminal.screen();
    terminal.text("=A4.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("A  04.00")) << terminal.screen();
    terminal.text("BE");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(":BE")) << terminal.screen();
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.text("S");
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/plant/OB001.BIN"));

    // = A 4.0 deleted in the editor (line mode, Del), not saved.
    terminal.keys({"Up", "Up", "Left", "DC", "Right"});
    ASSERT_TRUE(terminal.waitUntilGone("A  04.00")) << terminal.screen();

    // Project pull-down, "Block comparison: VG <=> project", "Display all
    // differences": the single view of OB001 against its file.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Block comparison: VG <=> project")) << terminal.screen();
    terminal.text("B");
    ASSERT_TRUE(terminal.waitForScreen("BLOCK COMPARISON")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen(" SEG/DW difference ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("../plant", "VG")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("OB001", "OB001")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(" SEG/DW difference ")) << terminal.screen();
}

}  // namespace
