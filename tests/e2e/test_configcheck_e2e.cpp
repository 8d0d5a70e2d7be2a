// The configuration check, the information window and the fieldbus data
// blocks in a real terminal, tried as a new user would: an output pair
// split across signal groups is listed when the configuration is left and
// Enter on its line opens the output-pair page at the pair; F2 on a pulsed
// input explains it; the link report's line of the same fault opens the
// configurator at the pair and mending it brings the report back; and a
// fieldbus configuration writes its chain of data blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busconfigsteps.h"
#include "configdb.h"
#include "linkproject.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


// Position (2 x slot + half) of the outputs of the DO 8 in slot 4.
constexpr uint16_t kOutputPosition = 8;

// A selective-shutdown controller (type 10, the selective-shutdown DB
// DB020) with a TP 8 in slot 0, a DI 32 P in slot 1 and a DO 8 in slot 4;
// test pulse 0 feeds input 0 of the DI 32 P.  In DB020 group 0 has reaction
// 0, the test-pulse outputs are kept out of the groups, and the DO 8's
// points 0 and 2 are in the groups given (and a pair when `pair`).
void writePlant(const e2e::ProgramFolder& folder, const std::string& relative, bool pair, uint8_t groupOf0,
                uint8_t groupOf2) {
    e2e::writeLinkableFailSafeProject(folder, relative);
    testing_support::ConfigDb db;
    db.controllerType = 10;
    db.optionBits = 0xFFFE;
    db.parameterBytes[0] = 20;
    db.identPairs[0] = {0x8001, 0x0008};  // TP 8
    db.identPairs[1] = {0x0120, 0x0001};  // DI 32 P
    db.identPairs[4] = {0x0212, 0x0001};  // DO 8
    db.setWords = {{0, 50}, {1, 50}, {2, 30}, {3, 2}, {4, 1}, {5, 5}, {550, 0x0000}};
    testing_support::setPulseMask(db, 2, 0, 0x0001);
    folder.write(relative + "/DB002.BIN", testing_support::configDbFile(db));

    testing_support::SelectiveShutdownDb shutdown;
    shutdown.number = 20;
    shutdown.setWords = {{3, 0x20}};
    // Reactions (bytes 10-41): group 0 reaction 0, the groups in use theirs.
    for (uint8_t g = 0; g < 32; ++g) shutdown.setBytes.push_back({static_cast<uint16_t>(10 + g), 0xFF});
    shutdown.setBytes.push_back({10, 0});
    for (uint8_t g : {groupOf0, groupOf2})
        if (g != 0 && g < 32) shutdown.setBytes.push_back({static_cast<uint16_t>(10 + g), g});
    // Points (bytes 42-329, 16 a position): the TP 8's outputs out of the
    // groups, its points 8-15 without I/O.
    for (uint16_t p = 0; p < 16; ++p) shutdown.setBytes.push_back({static_cast<uint16_t>(42 + p), p < 8 ? 0xFF : 0xFE});
    shutdown.setBytes.push_back({static_cast<uint16_t>(42 + 16 * kOutputPosition), groupOf0});
    shutdown.setBytes.push_back({static_cast<uint16_t>(42 + 16 * kOutputPosition + 2), groupOf2});
    if (pair) shutdown.setWords.push_back({789, kOutputPosition << 8});
    if (pair) shutdown.setWords.push_back({790, kOutputPosition << 8 | 2});
    folder.write(relative + "/DB020.BIN", testing_support::selectiveShutdownDbFile(shutdown));
}

// The word at byte `at` of a file, low byte first (0xFFFF past its end).
uint16_t fileWord(const std::string& file, size_t at) {
    if (at + 1 >= file.size()) return 0xFFFF;
    return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
}
// The data word `word` (or byte) of a block file with `formats` format
// bytes, behind the 32-byte file header and the 36-byte block header.
uint16_t dataWord(const std::string& file, size_t formats, size_t word) {
    return fileWord(file, 32 + 36 + formats + 2 * word);
}
uint8_t dataByte(const std::string& file, size_t formats, size_t byte) {
    const size_t at = 32 + 36 + formats + byte;
    return at < file.size() ? static_cast<uint8_t>(file[at]) : 0xFF;
}

TEST(ConfigCheckInATerminal, ASplitOutputPairIsListedAndOpensItsPage) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    writePlant(folder, "projects/plant", false, 0, 0);

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfiguration(terminal)) << terminal.screen();

    // F2 on the pulsed input 0 of the DI 32 P (Enter goes from the pulse
    // outputs to the inputs): its information window; Enter closes it.
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "t", "Test pulses")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Input [E1.00]")) << terminal.screen();
    terminal.keys({"F2"});
    ASSERT_TRUE(terminal.waitForScreen("Info. about DI input")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("Address  ", ": E1.00")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("Assigned pulsed output", ": Pulse00: A0.00")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Info. about DI input")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Output pairs: outputs 0 and 2 of the DO 8 (not neighbours).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "o", "Output pairs")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Enter", "Right", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("[A4.00,A4.02]")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.X.....")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Signal groups: group 1 with reaction 1; output 0 into it, its partner
    // 2 comes along; then output 2 released with F8.
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("1 Reaction type 1.")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "01......")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.X.....")) << terminal.screen();
    // The cursor went on to output 1; the list of the pair covers the
    // status line.
    terminal.keys({"Right", "F8"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.......")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Leaving: 692 and the list with 661 and its detail; nothing written.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen(" error message/Warnings ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The check found errors or warnings. Enter shows the place, Esc")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "The two outputs of an output pair lie in different signal")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Output pair : A4.00, A4.02")) << terminal.screen();
    const std::string before = testing_support::readFile(plant + "/DB020.BIN");

    // Enter: the output-pair page at the pair, the message shown.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone(" error message/Warnings ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Output pairs", "Output pairs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("[A4.00,A4.02]")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The two outputs of an output pair lie in different signal groups."))
        << terminal.screen();
    EXPECT_EQ(testing_support::readFile(plant + "/DB020.BIN"), before);
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Output 2 put back into group 1 (Tab from the group row to the grid,
    // where the cursor was left).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    terminal.keys({"Tab"});
    ASSERT_TRUE(terminal.waitForScreen("[Signal group 01]  [A4.02]")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.X.....")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Leaving writes DB020 without the list: the pair and both outputs in
    // group 1.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Write the configuration data block DB020? (Y/N)")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), " error message/Warnings ")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    const std::string db020 = testing_support::readFile(plant + "/DB020.BIN");
    EXPECT_EQ(dataWord(db020, 1024, 789), kOutputPosition << 8 | 0);
    EXPECT_EQ(dataWord(db020, 1024, 790), kOutputPosition << 8 | 2);
    EXPECT_EQ(dataByte(db020, 1024, 42 + 16 * kOutputPosition), 1);
    EXPECT_EQ(dataByte(db020, 1024, 42 + 16 * kOutputPosition + 2), 1);
    EXPECT_EQ(dataByte(db020, 1024, 10 + 1), 1);

    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

TEST(ConfigCheckInATerminal, TheLinkReportOpensTheSplitPairAndComesBackAtItsRow) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    // The stored pair A4.00, A4.02 with its outputs in groups 1 and 2; the
    // shutdown block of group 1.
    writePlant(folder, "projects/plant", true, 1, 2);
    folder.write("projects/plant/OB201.BIN",
                 testing_support::programBlockFile("OB201", testing_support::body({})));

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // "Link project" stops at the pair.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Link project")) << terminal.screen();
    terminal.text("l");
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The two outputs of an output pair lie in")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("8Print", "9 LINK")) << terminal.screen();
    const std::string reportCursor = terminal.cursor();

    // F3: the configurator on the output-pair page at the pair, 661 shown.
    terminal.keys({"F3"});
    ASSERT_TRUE(terminal.waitForScreen("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Output pairs", "Output pairs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("[A4.00,A4.02]")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The two outputs of an output pair lie in different signal groups."))
        << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Mended: group 1 chosen (its reaction kept), output 2 moved into it
    // (Y to the question).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("1 Reaction type 1.")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("[Signal group 01]  [A0.00]")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Right", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Move it into this group? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.X.....")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Leaving with Y to 35: DB020 written, the report back at its row.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Write the configuration data block DB020? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("The two outputs of an output pair lie in")) << terminal.screen();
    EXPECT_TRUE(e2e::waitUntil([&] { return terminal.cursor() == reportCursor; }))
        << terminal.cursor() << " " << reportCursor << "\n" << terminal.screen();
    const std::string db020 = testing_support::readFile(plant + "/DB020.BIN");
    EXPECT_EQ(dataByte(db020, 1024, 42 + 16 * kOutputPosition + 2), 1);

    // F9 links again: the pair is no finding any more.
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("End of link.")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "The two outputs of an output pair")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Project link report")) << terminal.screen();
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

// A fieldbus DB file: its block header (behind the 32-byte file header)
// word k, and data word k behind the header's 18 words and the format bytes
// (one per data byte of the rounded length R, R / 8 in word 2's high byte).
uint16_t busHeaderWord(const std::string& file, size_t k) { return fileWord(file, 32 + 2 * k); }
uint16_t busDataWord(const std::string& file, size_t k) {
    const size_t rounded = static_cast<size_t>(busHeaderWord(file, 2) >> 8) * 8;
    return fileWord(file, 32 + 36 + rounded + 2 * k);
}
std::string busDbName(const std::string& file) {
    std::string name;
    for (size_t k = 10; k < 14; ++k) {
        const uint16_t w = busHeaderWord(file, k);
        name += static_cast<char>(w >> 8);
        name += static_cast<char>(w & 0xFF);
    }
    return name;
}

TEST(ConfigCheckInATerminal, AFieldbusConfigurationWritesItsDataBlocks) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    // The organisation blocks of a linkable project, DB002 of type 20 with
    // the fieldbus on (its DBs from DB030), and alarm block OB 10.
    e2e::writeLinkableFailSafeProject(folder, "projects/plant");
    e2e::writeBusProject(folder, "projects/plant", 20);
    folder.write("projects/plant/OB010.BIN", testing_support::programBlockFile("OB10", testing_support::body({})));

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    // "Keyralink": the bus configurator; a management, a logic and an I/O
    // device, the I/O device in group 0.
    ASSERT_TRUE(e2e::openBusConfigurator(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("There is no Keyralink configuration yet.")) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "M", "40", " 40MD ", false)) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "L", "41", "41LD")) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "S", "50", "50:--", true, "N")) << terminal.screen();
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen(".G,Group-IOD allocation")) << terminal.screen();
    terminal.keys({"G"});
    ASSERT_TRUE(terminal.waitForScreen("Group-IOD allocation")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone(".G,Group-IOD allocation")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(": 00 : ")) << terminal.screen();
    terminal.keys({"Down", "Down"});
    terminal.keys(std::vector<std::string>(10, "Right"));
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(": 00 : 50")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("50:00")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Group-IOD allocation")) << terminal.screen();

    // "Alarms": OB 10 on a rising edge of input 3 of device 50; F10 back
    // to the list.
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen(".A,Alarms")) << terminal.screen();
    terminal.keys({"A"});
    ASSERT_TRUE(terminal.waitForScreen("Alarm configuration")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("[ Alarm OB 10: ------     ]")) << terminal.screen();
    terminal.text("R");
    ASSERT_TRUE(terminal.waitForScreen("[ Alarm OB 10: E--.00 - R ]")) << terminal.screen();
    terminal.keys({"Down"});
    terminal.text("50");
    ASSERT_TRUE(terminal.waitForScreen("[ Alarm OB 10: E50.00 - R ]")) << terminal.screen();
    terminal.keys({"Down"});
    terminal.text("03");
    ASSERT_TRUE(terminal.waitForScreen("[ Alarm OB 10: E50.03 - R ]")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Alarm configuration")) << terminal.screen();

    // Leaving, Y to 35: the fieldbus DBs written, the main DB DB030 with
    // everything (its chain link, data word 3, ends it) and the overwrite
    // DB DB031.
    ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/plant/DB030.BIN")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/plant/DB031.BIN")) << terminal.screen();
    const std::string main = testing_support::readFile(plant + "/DB030.BIN");
    const std::string overwrite = testing_support::readFile(plant + "/DB031.BIN");
    EXPECT_EQ(busHeaderWord(main, 0), 0x5A5A);
    EXPECT_EQ(busHeaderWord(main, 1), 0xA5A5);
    EXPECT_EQ(busHeaderWord(main, 3), 30);
    EXPECT_EQ(busDbName(main), "KL-BUS-1");
    EXPECT_EQ(busDataWord(main, 3), 0);
    EXPECT_EQ(busHeaderWord(overwrite, 3), 31);
    EXPECT_EQ(busDbName(overwrite), "PAA-OVRR");
    EXPECT_FALSE(folder.exists("projects/plant/DB032.BIN"));

    // At the end of the program the generated data are gone.
    EXPECT_TRUE(folder.waitUntilFileGone("projects/plant/KR_LNK.KN1"));
    terminal.keys({"Escape"});
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Link project")) << terminal.screen();
    terminal.text("l");
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("End of link.")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Project link report")) << terminal.screen();
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    EXPECT_FALSE(folder.exists("projects/plant/KR_LNK.KN1"));
}

}  // namespace
