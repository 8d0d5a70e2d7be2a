// The pages of the 8-input/8-output device through the running
// configurator: its separation page before it is added, its "Test pulses"
// and "Untested outputs" pages opened from its table, the saved
// configuration and the pages shown again when the configurator is
// entered once more.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/configurator.h"
#include "buscfg/image.h"
#include "buscfg/model.h"
#include "support/busconfigurator.h"
#include "support/busmodel.h"
#include "support/keyfeeder.h"
#include "support/testsupport.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using namespace testing_support::buskeys;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

const std::string kFrame = "\xB3";

// The device as the saved configuration holds it.
struct SavedDevice {
    uint16_t kind = 0;
    std::vector<uint8_t> dio;  // DIO part bytes 0..25
};

class PagesInTheConfigurator : public BusConfiguratorFixture {
protected:
    // Keys that add the 8-in/8-out device "IO 8/8 R" (type 17) at the
    // address from the Configuration menu (F7 unless the menu shows by
    // itself): the address form, F10; Tab to the device names, up to the
    // first (the list keeps its place from an earlier adding) and two down
    // to "IO 8/8 R", F10 opens its separation page, which `answer` answers.
    static std::vector<plat::InputEvent> addDevice(const std::string& address, std::vector<plat::InputEvent> answer,
                                                   bool menuShown = true) {
        std::vector<plat::InputEvent> keys;
        if (!menuShown) keys.push_back(function(7));
        keys = keys + typed("s") + typed(address) +
               std::vector{function(10), kTab, kUp, kUp, kUp, kUp, kDown, kDown, function(10)};
        return keys + answer;
    }
    // From the list: Esc, then Y and Enter to "leave and save".
    static std::vector<plat::InputEvent> leave() { return {kEsc, kYes, kEnter}; }

    // Runs the keys and keeps the screen and the help number of every wait
    // (the helps of the last run in `helps`).
    std::vector<std::string> runKeeping(const std::vector<plat::InputEvent>& keys) {
        std::vector<std::string> screens;
        helps.clear();
        run(keys, [&](int) { screens.push_back(screen()); helps.push_back(g_currentHelpNumber); });
        EXPECT_TRUE(allKeysTaken());
        return screens;
    }

    std::vector<uint16_t> helps;

    // The device at the address in the saved KR_LNK.KN0.
    SavedDevice saved(uint16_t address) {
        SavedDevice device;
        const std::string bytes = readFile(projectFile(kWorkingImageName));
        BusModelBuilder b;
        parseBusConfigImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), b.model(),
                            &b.session());
        if (deviceTableEntry(address, b.model()) == 0) return device;
        device.kind = deviceWord(static_cast<uint16_t>(kRecordKindWord << 8 | address), b.model());
        selectDevice(0, address, b.cursor(), b.model());
        const auto dio = b.cursor().dioPart;
        device.dio.assign(dio.begin(), dio.begin() + std::min<size_t>(dio.size(), 26));
        return device;
    }
};

// The screen row that holds the text, or "".
std::string rowWith(const std::string& screen, const std::string& text) {
    for (int row = 0; row < 50; ++row) {
        const std::string line = screenRow(screen, row);
        if (line.empty()) break;
        if (line.find(text) != std::string::npos) return line;
    }
    return {};
}

// The screen row below the one that holds the text.
std::string rowBelow(const std::string& screen, const std::string& text) {
    for (int row = 0; row < 49; ++row)
        if (screenRow(screen, row).find(text) != std::string::npos) return screenRow(screen, row + 1);
    return {};
}

TEST_F(PagesInTheConfigurator, TheSeparationPageSplitsTheDeviceBeforeItIsAdded) {
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> answer;
        const char* shown;  // the page's line once answered
        uint16_t kind;      // the device's kind word
        uint8_t split;      // DIO byte 24
        bool twoChannels;   // the configuration test names 40 and 40.B
    };
    const Case cases[] = {
        {"3 splits at input 3", {keyEvent('3')}, "1st input in group B ( n,0-7 ) : 3", 0x0305, 3, true},
        {"N adds it unsplit", {keyEvent('n', 49)}, "1st input in group B ( n,0-7 ) : N", 0x0101, 0xFF, false},
        {"the offered N taken as it stands", {}, "1st input in group B ( n,0-7 ) : N", 0x0101, 0xFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Answered and F10 back to the descriptions, F10 there adds.
        const auto screens =
            runKeeping(addDevice("40", c.answer + std::vector{function(10), function(10)}) + leave());
        // The page opens on its own answer "N" and shows whole, its frame
        // on the screen.
        const auto page = std::find_if(screens.begin(), screens.end(), [](const std::string& s) {
            return s.find("Separation option") != std::string::npos;
        });
        ASSERT_NE(page, screens.end());
        const std::string line = rowWith(*page, "1st input in group B ( n,0-7 ) : N");
        ASSERT_FALSE(line.empty()) << *page;
        EXPECT_EQ(line.back(), '\xB3') << "the window's right frame is on the screen";
        EXPECT_EQ(helps[static_cast<size_t>(page - screens.begin())], 4001);
        EXPECT_THAT(rowBelow(*page, "1st input in group B"), HasSubstr("\xC0\xC4\xC4")) << *page;
        EXPECT_THAT(screens, Contains(HasSubstr(c.shown)));
        const std::string devices = rowWith(screens.back(), "Devices :");
        EXPECT_THAT(devices, HasSubstr(c.twoChannels ? " 40,40.B " : " 40 ")) << screens.back();
        EXPECT_EQ(devices.find("40.B") != std::string::npos, c.twoChannels);
        const SavedDevice device = saved(40);
        EXPECT_EQ(device.kind, c.kind);
        ASSERT_GT(device.dio.size(), 25u);
        EXPECT_EQ(device.dio[24], c.split);
        EXPECT_EQ(device.dio[25], 0xFF);
    }
}

TEST_F(PagesInTheConfigurator, EscOnTheSeparationPageAddsNothing) {
    runKeeping(addDevice("40", {keyEvent('n', 49), function(10), function(10)}) + leave());
    // 3 typed, then Esc: back to the list, nothing added.  A new adding
    // asks again from "N": the earlier answer is no answer for it.
    const auto screens =
        runKeeping(addDevice("41", {keyEvent('3'), kEsc}, false) + addDevice("41", {kEsc}, false) + leave());
    const auto shows = [](const char* answer) {
        return [answer](const std::string& s) {
            return s.find(std::string("1st input in group B ( n,0-7 ) : ") + answer) != std::string::npos;
        };
    };
    const auto three = std::find_if(screens.begin(), screens.end(), shows("3"));
    ASSERT_NE(three, screens.end());
    EXPECT_TRUE(std::any_of(three, screens.end(), shows("N")));
    // The list waits for the Esc that leaves: nothing of the adding is left.
    ASSERT_GE(screens.size(), 3u);
    const std::string& list = screens[screens.size() - 3];
    EXPECT_THAT(list, HasSubstr("Device:group & name"));
    EXPECT_THAT(list, Not(HasSubstr("Device version"))) << list;
    EXPECT_EQ(saved(41).kind, 0);
    EXPECT_EQ(saved(40).kind, 0x0101);
}

// "Test pulses" and "Untested outputs" opened from the device's table: the
// marks applied with F10 are saved and shown again.
TEST_F(PagesInTheConfigurator, TableOpensThePagesAndWhatTheyApplyIsSavedAndShownAgain) {
    runKeeping(addDevice("40", {keyEvent('3'), function(10), function(10)}) + leave());

    // Enter shows the device's table, its cursor on "Group"; Down to "Test
    // pulses", Enter opens it on T0.  Right and Enter mark input 1 on T0;
    // Down to T1 and four to the right: input 21 (point 5) of channel B,
    // Enter marks it; F10 applies.
    const auto pulses = runKeeping(std::vector{kEnter, kDown, kEnter, kRight, kEnter, kDown, kRight, kRight, kRight,
                                               kRight, kEnter, function(10)} +
                                   // Down twice to "Untested outputs", Enter opens it on its row; Right twice,
                                   // Enter asks 531 in the Info window, Y marks output 2; output 5 likewise.
                                   // Down passes the frame line to the 2-pole digit: 1 makes 5 and 7 a
                                   // pair, so 5 is no longer shown untested; F10 applies.
                                   std::vector{kDown, kDown, kEnter, kRight, kRight, kEnter, kYes, kEnter, kRight,
                                               kRight, kRight, kEnter, kYes, kEnter, kDown, keyEvent('1'),
                                               function(10)} +
                                   // Esc from the table goes back without a question: the adding
                                   // is long over, nothing of it can be lost.  Then leave.
                                   std::vector{kEsc} + leave());
    // Page 12 of a device split at 3: both halves, every line on the screen.
    const auto page = std::find_if(pulses.begin(), pulses.end(), [](const std::string& s) {
        return s.find("Test pulse T1") != std::string::npos;
    });
    ASSERT_NE(page, pulses.end());
    EXPECT_EQ(helps[static_cast<size_t>(page - pulses.begin())], 4003);
    EXPECT_THAT(*page, HasSubstr("Device        : " + kFrame + "  40.A  " + kFrame + kFrame + "  40.B  " + kFrame));
    EXPECT_THAT(rowWith(*page, "Test pulse T0"), HasSubstr("Test pulse T0 : " + kFrame + "...     " + kFrame + kFrame +
                                                           "   ....." + kFrame));
    EXPECT_THAT(rowBelow(*page, "Test pulse T1"), HasSubstr("\xC0\xC4\xC4")) << *page;
    // The cursor keys only moved: the marks are the two made by Enter.
    EXPECT_THAT(pulses, Contains(HasSubstr("Test pulse T0 : " + kFrame + ".*.     " + kFrame + kFrame + "   ....." +
                                           kFrame)));
    EXPECT_THAT(pulses, Contains(HasSubstr("Test pulse T1 : " + kFrame + ". .     " + kFrame + kFrame + "   ..*.." +
                                           kFrame)));
    EXPECT_THAT(pulses, Contains(HasSubstr("Mark this output as untested?")));
    EXPECT_THAT(pulses, Contains(HasSubstr("Untested outputs : " + kFrame + "..*..*.." + kFrame)));
    EXPECT_THAT(pulses, Contains(HasSubstr("Untested outputs : " + kFrame + "..*.. . " + kFrame)));
    EXPECT_THAT(pulses, Contains(HasSubstr("2-pole outputs : " + kFrame + "   1    " + kFrame)));
    EXPECT_THAT(pulses, Contains(HasSubstr("Test pulses             : T0:1")));
    EXPECT_THAT(pulses, Contains(HasSubstr("Untested outputs        : 2")));

    // Saved: input 1 tested by T0, input 5 by T1, output 2 untested,
    // outputs 5 and 7 a 2-pole pair (5 a plain first pole, as the page
    // showed it), the others tested outputs with untested inputs; still
    // split at 3.
    const SavedDevice device = saved(40);
    ASSERT_GT(device.dio.size(), 25u);
    const std::vector<uint8_t> points(device.dio.begin() + 14, device.dio.begin() + 22);
    EXPECT_EQ(points, (std::vector<uint8_t>{0x2E, 0x28, 0x1E, 0x2E, 0x2E, 0x49, 0x2E, 0x5E}));
    EXPECT_EQ(device.dio[0] | device.dio[1] << 8, 0x90);
    EXPECT_EQ(device.dio[24], 3);
    EXPECT_EQ(device.kind, 0x0305);

    // Entered again: the table and both pages show what was set.
    const auto again = runKeeping(
        std::vector{kEnter, kDown, kEnter, kEsc, kDown, kDown, kEnter, kEsc, kEsc} + leave());
    EXPECT_THAT(again, Contains(HasSubstr("Test pulses             : T0:1")));
    EXPECT_THAT(again, Contains(HasSubstr("Test pulse T0 : " + kFrame + ".*.     " + kFrame + kFrame + "   .. .." +
                                          kFrame)));
    EXPECT_THAT(again, Contains(HasSubstr("Test pulse T1 : " + kFrame + ". .     " + kFrame + kFrame + "   ..*.." +
                                          kFrame)));
    EXPECT_THAT(again, Contains(HasSubstr("Untested outputs : " + kFrame + "..*.. . " + kFrame)));
    EXPECT_THAT(again, Contains(HasSubstr("2-pole outputs : " + kFrame + "   1    " + kFrame)));
}

}  // namespace

// Moving to another manufacturer rebuilds every list behind it: the device
// added is the one the lists show, not one of the manufacturer before.
TEST_F(PagesInTheConfigurator, AnotherManufacturerOffersAndAddsItsOwnDevice) {
    const auto screens = runKeeping(typed("s") + typed("42") + std::vector{function(10), kDown, function(10)} + leave());
    const auto chosen = std::find_if(screens.begin(), screens.end(), [](const std::string& s) {
        return s.find("NV 1001") != std::string::npos && s.find("Device version") != std::string::npos;
    });
    ASSERT_NE(chosen, screens.end());
    EXPECT_THAT(rowBelow(*chosen, "Device version"), HasSubstr("1.00"));
    EXPECT_THAT(*chosen, Not(HasSubstr("2.00"))) << *chosen;
    BusModelBuilder b;
    const std::string bytes = readFile(projectFile(kWorkingImageName));
    parseBusConfigImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), b.model(),
                        &b.session());
    ASSERT_NE(deviceTableEntry(42, b.model()), 0);
    EXPECT_EQ(deviceWord(static_cast<uint16_t>(kRecordTypeWord << 8 | 42), b.model()), 0x1001);
}

namespace {

// A page left unchanged (F10, then Y to the question) goes back to the
// device's table it was opened from, whose keys then act: Down twice and
// Enter open "Untested outputs".
TEST_F(PagesInTheConfigurator, APageLeftUnchangedGoesBackToTheDeviceTable) {
    runKeeping(addDevice("40", {keyEvent('3'), function(10), function(10)}) + leave());
    const auto screens = runKeeping(std::vector{kEnter, kDown, kEnter, function(10), kYes, kEnter, kDown, kDown,
                                                kEnter, function(10), kYes, kEnter, function(10)} +
                                    leave());
    EXPECT_THAT(screens, Contains(HasSubstr("Leave without storing the changes?")));
    EXPECT_THAT(screens, Contains(HasSubstr("Untested outputs : " + kFrame)));
}

}  // namespace
