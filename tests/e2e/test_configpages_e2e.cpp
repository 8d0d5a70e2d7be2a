// The five configuration pages of a selective-shutdown controller in a real
// terminal, tried as a new user would: modules placed in the hardware
// registry, three inputs fed from test pulse 0, alarms 0 and 1 set to R and
// F, a double-word XW channel with a tolerance and an overwrite value, an
// output pair, and two signal groups with a reaction and points each.
// Leaving writes DB002 and the selective-shutdown DB as their golden files
// have them; reopening shows the same five pages; the link says nothing of
// the test pulses, the output pair or the groups' reaction types.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "configdb.h"
#include "linkproject.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


// The block image of a configuration data block file of `words` data
// words: the block header with its check word and time stamp (header words
// 5-7) set to 0, the format bytes and the data.
std::string maskedImage(const std::string& file, size_t words) {
    std::string bytes = file.substr(32, 36 + 3 * words);
    for (size_t at = 10; at < 16 && at < bytes.size(); ++at) bytes[at] = '\0';
    return bytes;
}

std::string golden(const std::string& name) {
    return testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/tests/e2e/golden/" + name);
}

// The first data word where two block images differ, for the message of a
// failed comparison.
std::string firstDifference(const std::string& a, const std::string& b, size_t words) {
    const size_t data = 36 + words;
    for (size_t at = 0; at < std::min(a.size(), b.size()); ++at)
        if (a[at] != b[at])
            return at < data ? "header or format byte " + std::to_string(at)
                             : "data word " + std::to_string((at - data) / 2);
    return a.size() == b.size() ? "none" : "the length";
}

// The link's findings about what the five pages set: test pulses (639-644),
// output pairs (656-661), a point's group not allowed by its module (670)
// and the groups' reactions (671-679).  The 2-pole lines of the XW channel
// (662-669) are the XW allocation's, not these pages'.
std::vector<uint16_t> pageCheckMessages() {
    std::vector<uint16_t> numbers;
    for (uint16_t m = 639; m <= 644; ++m) numbers.push_back(m);
    for (uint16_t m = 656; m <= 661; ++m) numbers.push_back(m);
    for (uint16_t m = 670; m <= 679; ++m) numbers.push_back(m);
    return numbers;
}

// The start of message m's text in the message file, as far as a report
// line shows it unbroken: up to its first code or the 25th character.
std::string reportText(uint16_t m) {
    const std::string file = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEMKX.TXT");
    const std::string mark = "\n@" + std::to_string(m) + " ";
    const size_t at = file.find(mark);
    if (at == std::string::npos) return "";
    const size_t from = at + mark.size();
    const size_t end = file.find_first_of("%~\r\n", from);
    return file.substr(from, std::min<size_t>(end - from, 25));
}

TEST(ConfigPages, AControllersPointsAreConfiguredOnTheFivePages) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    e2e::writeLinkableFailSafeProject(folder, "projects/plant");
    // The ZLK-M300 itself (the type page offers it only with its basic
    // variant, which takes no XW module), the selective shutdown on in
    // DB020, no module yet; the blocks of alarms 0 and 1.
    testing_support::ConfigDb db;
    db.controllerType = 10;
    db.optionBits = 0xFFFE;
    db.parameterBytes[0] = 20;
    folder.write("projects/plant/DB002.BIN", testing_support::configDbFile(db));
    for (const char* ob : {"OB140", "OB141"})
        folder.write(std::string("projects/plant/") + ob + ".BIN",
                     testing_support::programBlockFile(ob, testing_support::body({})));

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfiguration(terminal, false)) << terminal.screen();

    // Without a module the registry comes first: TP 8, DI 32 P, DI 16 A,
    // AIO 4/2 and DO 16 into slots 0-4, in the chooser's order of the
    // modules the type allows.
    ASSERT_TRUE(terminal.waitForScreen("Slot   Module")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 3, "Test pulse module 8")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 1, "Digital input 32 x 24 V, pulsed")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 2, "Digital input 16, alarm")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 10, "Analog module 4 in / 2 out")) << terminal.screen();
    ASSERT_TRUE(e2e::placeModule(terminal, 5, "Digital output 16 x 0.5 A")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    for (const char* page : {"Test pulses", "XW-Addresses", "Alarms", "Output pairs", "Signal groups"})
        EXPECT_TRUE(contains(terminal.screen(), page)) << page << "\n" << terminal.screen();

    // Test pulses: Enter goes from the pulse outputs to the inputs; inputs
    // 0, 2 and 4 of the DI 32 P fed from pulse 0 (neighbours may not share
    // a pulse).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "t", "Test pulses")) << terminal.screen();
    terminal.keys({"Enter", "Enter", "Right", "Right", "Enter", "Right", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital in", "X.X.X...")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Alarms: R on alarm 0, F on alarm 1, on the inputs of the DI 16 A.
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "a", "Alarms")) << terminal.screen();
    terminal.keys({"r", "f"});
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "RF......")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Slot", "22......")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // XW channels: input channel 2 made a double word (channel 1 is the
    // second word of channel 0), tolerance 35 (F5), overwrite value
    // 1234 5678 (F6).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "x", "XW addresses")) << terminal.screen();
    terminal.keys({"Right", "d"});
    ASSERT_TRUE(terminal.waitForRowWith("Analog module", "D D ")) << terminal.screen();
    terminal.keys({"F5"});
    terminal.text("035");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Tolerance", " 35 ")) << terminal.screen();
    terminal.keys({"F6"});
    terminal.text("12345678");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Overwrite value", "1234.5678")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Output pairs: outputs 0 and 8 of the DO 16, from different halves.
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "o", "Output pairs")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Enter"});
    for (int i = 0; i < 8; ++i) terminal.keys({"Right"});
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.......\u2502X.......")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Signal groups: group 1 with reaction 1 and output 0, whose partner 8
    // comes along; group 2 with reaction 2 and output 1; the eight outputs
    // of the test pulses taken out of group 0 (F8).
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("1 Reaction type 1.")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "01......")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "X.......\u2502X.......")) << terminal.screen();
    terminal.keys({"Tab", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("2 Reaction type 2.")) << terminal.screen();
    terminal.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "012.....")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "*X......\u2502*.......")) << terminal.screen();
    terminal.keys({"Up", "Up", "Up", "Up", "Left", "Left"});
    for (int i = 0; i < 8; ++i) terminal.keys({"F8", "Right"});
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();

    // Basic data: the input test period of a selective-shutdown controller,
    // 1 ms.
    terminal.text("b");
    ASSERT_TRUE(terminal.waitForScreen("Basic data of the controller")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down"});
    terminal.text("1");
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Basic data of the controller")) << terminal.screen();

    // Leaving: the check lists its warnings (the XW channels left without
    // an overwrite value), Esc goes on; Y writes DB002, and DB020 follows.
    ASSERT_TRUE(terminal.waitForScreen("ZLK start-up password")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen(" error message/Warnings ")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Write the configuration data block DB002? (Y/N)")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    const std::string db002 = testing_support::readFile(plant + "/DB002.BIN");
    const std::string db020 = testing_support::readFile(plant + "/DB020.BIN");
    const std::string goldenDb002 = maskedImage(golden("DB002_CONFIGPAGES.golden"), 872);
    const std::string goldenDb020 = maskedImage(golden("DB020_CONFIGPAGES.golden"), 1024);
    EXPECT_TRUE(maskedImage(db002, 872) == goldenDb002) << firstDifference(maskedImage(db002, 872), goldenDb002, 872);
    EXPECT_TRUE(maskedImage(db020, 1024) == goldenDb020) << firstDifference(maskedImage(db020, 1024), goldenDb020, 1024);

    // Reopened, the five pages show what was set.
    terminal.keys({"Escape"});
    ASSERT_TRUE(e2e::openConfiguration(terminal, false)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "t", "Test pulses")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Digital in", "X.X.X...")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "a", "Alarms")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "RF......")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "x", "XW addresses")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Analog module", "D D ")) << terminal.screen();
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForRowWith("Tolerance", " 35 ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Overwrite value", "1234.5678")) << terminal.screen();
    // A new overwrite value dropped with Esc leaves the channel's own: seen
    // again after a step to channel 0 and back.
    terminal.keys({"F6"});
    terminal.text("9999");
    terminal.keys({"Escape", "Left"});
    ASSERT_TRUE(terminal.waitForRowWith("Overwrite value", "FFFF.FFFF")) << terminal.screen();
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForRowWith("Overwrite value", "1234.5678")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "o", "Output pairs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "*.......\u2502*.......")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::openConfigurationPage(terminal, "g", "Signal groups")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Reaction", "012.....")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Digital ou", "**XXXXXX\u2502**XXXXXX")) << terminal.screen();
    ASSERT_TRUE(e2e::backToConfigurationMenu(terminal)) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen(" error message/Warnings ")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("ZLK CONFIGURATION")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();

    // "Link project": the report says nothing of the test pulses, the
    // output pair, the points' groups or the groups' reaction types.
    // (Alarm 0's R and alarm 1's F on inputs that no test pulse can feed
    // have lines of their own.)
    terminal.keys({"Escape"});
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Link project")) << terminal.screen();
    terminal.text("l");
    ASSERT_TRUE(terminal.waitForScreen("Project link report")) << terminal.screen();
    // The report's own soft keys once the link has ended.
    ASSERT_TRUE(terminal.waitForRowWith("8Print", "9 LINK")) << terminal.screen();
    const std::string report = terminal.screen();
    for (uint16_t m : pageCheckMessages()) {
        const std::string text = reportText(m);
        ASSERT_FALSE(text.empty()) << m;
        EXPECT_FALSE(contains(report, text)) << m << " " << text << "\n" << report;
    }
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

}  // namespace
