// The device pages as a new user meets them in a real terminal: on a fresh
// fail-safe project an 8-in/8-out device split on its separation page, an
// input tested by T0 and an untested output set on its pages; a 16-input
// device taken with its offered A/B-allocation, whose "Test pulses" page
// refuses one test pulse on two adjacent inputs; a generic device whose
// device-object table is typed in the editor behind "Properties" and its
// access key, its directory chosen with F4; "Alarms" refused while the
// fieldbus option is off; and everything back at the next entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "busconfigsteps.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

const std::string kBar = "\xE2\x94\x82";  // │

// The sample descriptions as the add-device views list them.
constexpr e2e::DescribedDevice kEightByEight{0, 2};  // Quon, "IO 8/8 R" (type 17)
constexpr e2e::DescribedDevice kSixteenInputs{0, 1};  // Quon, "IN 16" (type 5)
constexpr e2e::DescribedDevice kOpenDevice{1, 1};     // Norvan, "NV 7FC1" (type 0x7FC1)

// The row of the device's table that starts with the name shows the value.
bool tableRowShows(e2e::Tmux& terminal, const std::string& name, const std::string& value) {
    return terminal.waitForRowWith(name + " ", ": " + value);
}

TEST(DevicePagesInATerminal, NewUserSetsTheDevicePagesAndFindsThemAgain) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    // The directory the device-object editor is pointed at, holding the
    // object file of the generic device.
    std::filesystem::create_directories(folder.file("objects"));
    folder.write("objects/devobj.mfp", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));

    // A controller type whose fieldbus has no alarms.
    e2e::writeBusProject(folder, "projects/plant", 21);

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();
    ASSERT_TRUE(e2e::openBusConfigurator(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "M", "40", " 40MD ", false)) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "L", "41", "41LD")) << terminal.screen();

    // The 8-in/8-out device at 50, split at input 3 on its separation page.
    ASSERT_TRUE(e2e::addDescribedDevice(terminal, "50", kEightByEight, "IO 8/8 R",
                                        {"Separation option", "3", "1st input in group B ( n,0-7 ) : 3"}))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("50:--" + kBar + "--")) << terminal.screen();

    // Its table: the cursor on "Group", Down to "Test pulses", Enter opens
    // the page on T0's first input; Right and Enter mark input 1; F10.
    ASSERT_TRUE(e2e::openDeviceView(terminal, "50.A")) << terminal.screen();
    ASSERT_TRUE(tableRowShows(terminal, "Inputs", "0-2")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Test pulse T0 : " + kBar + "...     " + kBar + kBar + "   ....." + kBar))
        << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Test pulse T0 : " + kBar + ".*.     " + kBar + kBar + "   ....." + kBar))
        << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Test pulse T0")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Test pulses", "T0:1")) << terminal.screen();

    // Down twice to "Untested outputs", Enter; Right twice and Enter: the
    // Info window asks, Y marks output 2; F10.
    terminal.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Untested outputs : " + kBar + "........" + kBar)) << terminal.screen();
    terminal.keys({"Right", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Mark this output as untested? (Y/N)")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen(" Info ")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Untested outputs : " + kBar + "..*....." + kBar)) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Untested outputs : " + kBar)) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Untested outputs", "2 ")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Bus participant")) << terminal.screen();

    // The 16-input device at 51, its A/B-allocation taken as offered (every
    // input in channel A).  On "Test pulses" the digit 2 gives input 3 the
    // test pulse T2; the same pulse on its neighbour 4 is refused.
    ASSERT_TRUE(e2e::addDescribedDevice(terminal, "51", kSixteenInputs, "IN 16", {"A/B-allocation", "", ""}))
        << terminal.screen();
    ASSERT_TRUE(e2e::openDeviceView(terminal, "51")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Test pulses / A/B-allocation")) << terminal.screen();
    terminal.keys({"Right", "Right", "Right", "2"});
    ASSERT_TRUE(terminal.waitForScreen("Test pulse  T2  : " + kBar + "...*....")) << terminal.screen();
    terminal.keys({"Right", "2"});
    ASSERT_TRUE(terminal.waitForScreen("Same test pulse used to test adajacent inputs.")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "Test pulse  T2  : " + kBar + "...*....")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Test pulses / A/B-allocation")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Test pulses", "T2:3")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Bus participant")) << terminal.screen();

    // The generic device of type 0x7FC1 at 53, from the second manufacturer.
    ASSERT_TRUE(e2e::addDescribedDevice(terminal, "53", kOpenDevice, "NV 7FC1")) << terminal.screen();
    ASSERT_TRUE(e2e::openDeviceView(terminal, "53.A")) << terminal.screen();
    ASSERT_TRUE(tableRowShows(terminal, "Properties", "none")) << terminal.screen();
    // Down to "Properties", Enter, and the access key right behind it.
    terminal.keys(std::vector<std::string>(6, "Down"));
    terminal.keys({"Enter", "o"});
    ASSERT_TRUE(terminal.waitForScreen("serverclass no.")) << terminal.screen();
    // Entry 0: Tab to the server class, Enter, 12, Enter.
    terminal.keys({"Tab", "Enter"});
    terminal.text("12");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("0012(h)")) << terminal.screen();
    // F4 chooses the directory with devobj.mfp; the editor shows it.
    terminal.keys({"F4"});
    ASSERT_TRUE(e2e::typeProjectPath(terminal, plant, folder.file("objects"))) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Select project:")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("/.../", "/objects ")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("serverclass no.")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Properties", "user defined")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Bus participant")) << terminal.screen();

    // "Alarms" is refused: the controller type's fieldbus has no alarms.
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen(".A,Alarms")) << terminal.screen();
    terminal.keys({"A"});
    ASSERT_TRUE(terminal.waitForScreen("The Keyralink option of the controller configuration is off."))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone(".A,Alarms")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Alarm OB")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();

    // Entering again: each device's table shows what its pages set.
    terminal.keys({"c"});
    ASSERT_TRUE(e2e::chooseKeyralink(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("NV 7FC1")) << terminal.screen();
    ASSERT_TRUE(e2e::openDeviceView(terminal, "50.A")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Inputs", "0-2")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Test pulses", "T0:1")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Untested outputs", "2 ")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Bus participant")) << terminal.screen();

    ASSERT_TRUE(e2e::openDeviceView(terminal, "51")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Test pulses", "T2:3")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Bus participant")) << terminal.screen();

    ASSERT_TRUE(e2e::openDeviceView(terminal, "53.A")) << terminal.screen();
    EXPECT_TRUE(tableRowShows(terminal, "Properties", "user defined")) << terminal.screen();
    // The editor shows the entry and the directory again.
    terminal.keys(std::vector<std::string>(6, "Down"));
    terminal.keys({"Enter", "o"});
    ASSERT_TRUE(terminal.waitForScreen("serverclass no.")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("0012(h)")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("/.../", "/objects ")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("serverclass no.")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitUntilGone("Bus participant")) << terminal.screen();

    ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
