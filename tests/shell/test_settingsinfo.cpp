// The settings information windows beside the pull-downs, on the
// in-memory console with the shipped texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "print/print.h"
#include "programkind.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using testing_support::ProgramKind;

// Drives showSettingsInfo through a table of cases for modes 1 to 4 and compares the console with
// the texts each case expects, every Placed entry being one text with the column, counted from 0,
// and the row where it must start. The fixture sets the session values that several cases rely on,
// a case's setup changes what it needs, and the loop shows the window and reads the rows back
// through at(). The cases share one session and one console, so their order matters. The last part
// closes the window that the last case left open.
struct Placed {
    int16_t column;
    int16_t row;
    std::string text;
};

class SettingsInfo : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        clearControllerParameterArea();
        session().hardcopyHeader = 1;
        session().longTextDisplay = 1;
        std::strcpy(session().lastBlockName, "PB007");
    }
    // A row too short for the wanted piece comes back whole. This keeps substr from throwing on a
    // column past the end, and the failure message then shows the row's real content.
    std::string at(int16_t column, int16_t row, size_t length) const {
        const std::string line = console.rowText(row);
        return column + length <= line.size() ? line.substr(static_cast<size_t>(column), length) : line;
    }
};

TEST_F(SettingsInfo, ModesShowTheirTextsInTheirPlaces) {
    struct Case {
        const char* what;
        uint16_t mode;
        uint16_t kind;
        // Runs just before the window is shown, not when the table is built, so it may also set
        // globals such as g_controllerParams.
        std::function<void(SessionRecord&)> setup;
        // Only these places are compared. The byte 0xC8 is the lower left corner of the frame, so
        // its row pins where the window ends.
        std::vector<Placed> texts;
    };
    const Case cases[] = {
        {"project, standard", 1, testing_support::kSt, [](SessionRecord&) {},
         {{58, 14, "Settings"}, {59, 15, "Standard"}, {59, 16, "programming"}, {59, 17, "(ST)"}}},
        {"project, fail-safe, no controller part", 1, testing_support::kFs,
         [](SessionRecord&) {
             g_controllerParams.optionBits = 3;
             setLinkedProgramState(1);
         },
         {{49, 15, "Settings"}, {43, 16, "Fail-safe programming"}, {45, 17, "Protected by the"},
          {41, 19, std::string(25, '\xC4')}, {42, 20, "Linked program: CURRENT"}, {40, 21, "\xC8"}}},
        {"project, fail-safe, controller with its name on the fieldbus", 1, testing_support::kFs,
         [](SessionRecord&) {
             // The fail-safe window keeps its bottom at row 21 and grows upwards: the title is at
             // row 15 without a controller part, at 12 with "without fieldbus" and at 11 here,
             // where name and fieldbus take a row each.
             g_controllerParams.controllerType = 0x0102;
             std::strcpy(g_controllerParams.typeName, "ZLK-300");
             setLinkedProgramState(0);
         },
         {{50, 11, "Settings"}, {42, 16, "Linked program: obsolete"}, {42, 18, "Controller"},
          {48, 19, "ZLK-300"}, {48, 20, "Keyralink"}, {40, 21, "\xC8"}}},
        {"project, fail-safe, no fieldbus", 1, testing_support::kFs,
         [](SessionRecord&) {
             g_controllerParams.optionBits = 2;
             setLinkedProgramState(7);
         },
         {{50, 12, "Settings"}, {42, 17, "Linked program: not found"}, {42, 19, "Controller"},
          {48, 20, "without fieldbus"}, {40, 21, "\xC8"}}},
        {"allocation table", 2, testing_support::kSt,
         [](SessionRecord& s) { s.longTextDisplay = 5; },
         {{48, 15, "Settings"}, {42, 16, "Long texts : on"}, {42, 17, "Last block : PB007"},
          {40, 18, "\xC8"}}},
        {"allocation table, long texts off", 2, testing_support::kFs,
         [](SessionRecord& s) { s.longTextDisplay = 0; }, {{42, 16, "Long texts : off"}}},
        {"hardcopy with a printer", 3, testing_support::kSt,
         [](SessionRecord& s) {
             g_printOutputKind = 1;
             std::strcpy(g_printDeviceName, "LPT1");
             // Directory and extension must both be dropped: the window shows just EPSON.
             std::strcpy(s.printerFile, "/opt/printers/EPSON.DRU");
             s.hardcopyFooter = 0;
             s.hardcopyComments = 1;
         },
         {{12, 14, "Settings"}, {2, 15, "Printer name : LPT1"}, {2, 16, "Printer file : EPSON"},
          {2, 17, "Hardcopy     : with header"}, {17, 18, "without footer"},
          {17, 19, "with comments"}, {0, 20, "\xC8"}}},
        {"hardcopy without a print output, a long device name unseen", 3, testing_support::kFs,
         [](SessionRecord&) {
             g_printOutputKind = 0;
             // Set although it must not appear: with output kind 0 the row stays blank where the
             // name would start.
             std::strcpy(g_printDeviceName, "A-DEVICE-NAME-OF-MANY-CHARACTERS");
         },
         {{0, 15, "\xBA                "}, {2, 16, "Printer file : "}}},
        {"hardcopy, a long device name cut", 3, testing_support::kSt,
         [](SessionRecord&) {
             g_printOutputKind = 3;
             // The 32 characters are cut to the first 22 plus three dots, 25 columns in all.
             std::strcpy(g_printDeviceName, "A-DEVICE-NAME-OF-MANY-CHARACTERS");
         },
         {{2, 15, "Printer name : A-DEVICE-NAME-OF-MANY-..."}}},
        {"serial port", 4, testing_support::kSt, [](SessionRecord& s) { s.comPort = 2; },
         {{53, 13, "Settings"}, {55, 14, "COM3"}, {45, 15, "\xC8"}}},
        {"serial port with a modem's time-out", 4, testing_support::kFs,
         [](SessionRecord& s) {
             // The port counts from 0, so 0 reads COM1 and the 2 of the case before reads COM3.
             s.comPort = 0;
             // Shown with two digits, 7 as 07. The two modem lines move the bottom corner from row
             // 15 to 17. The value stays in the session, so the plain serial case has to come
             // earlier.
             s.onlineTimeout = 7;
         },
         {{55, 14, "COM1"}, {47, 15, "Modem settings:"}, {47, 16, "Timeout = 07 s"}, {45, 17, "\xC8"}}},
        {"serial port with a long time-out", 4, testing_support::kSt,
         [](SessionRecord& s) { s.onlineTimeout = 12; }, {{47, 16, "Timeout = 12 s"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(c.kind);
        // Without this the option bits or type name of one fail-safe case would leak into the
        // next. Session fields and print globals are not reset here and carry over.
        clearControllerParameterArea();
        c.setup(session());
        showSettingsInfo(c.mode);
        EXPECT_EQ(g_mainInfoWindowOpen, c.mode);
        for (const Placed& p : c.texts)
            EXPECT_EQ(at(p.column, p.row, p.text.size()), p.text)
                << "at " << p.column << "," << p.row << "\n" << console.screenText();
    }
    // Mode 0 closes the window; modes 5 to 7 show none.
    showSettingsInfo(0);
    EXPECT_EQ(g_mainInfoWindowOpen, 0);
    // Row 16 held "Timeout = 12 s" from the last case, so this shows that the text is really gone
    // from the screen and not just the mode number reset.
    EXPECT_EQ(console.rowText(16).find("Timeout"), std::string::npos);
    for (uint16_t mode : {5, 6, 7}) {
        showSettingsInfo(mode);
        EXPECT_EQ(g_mainInfoWindowOpen, 0);
    }
}

}  // namespace
