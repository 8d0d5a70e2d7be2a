// A new user's project with a saved bus configuration in a real terminal:
// the statement list shows " **untested output**" behind the assignment to
// an untested output of a bus device, and only there; without the saved
// configuration no line has the mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "busimage.h"
#include "busmodel.h"
#include "buscfg/image.h"
#include "configdb.h"
#include "ctrlcfg/ctrlcfg.h"
#include "linkproject.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "stlblock.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using namespace testing_support;

const std::string kFrameSide = "\xE2\x95\x91";
const std::string kMark = " **untested output**";

// A fail-safe project with the fieldbus on and OB101 "= A 40.3", "= A 40.0".
void writeProject(const e2e::ProgramFolder& folder, const std::string& plant, bool withBus) {
    std::filesystem::create_directories(plant);
    ConfigDb db;
    db.controllerType = 10;
    db.optionBits = kParamsNoShutdownDb;
    folder.write("projects/plant/DB002.BIN", configDbFile(db));
    ProgramKind kind(kFs);
    std::vector<Unit> units;
    for (const char* text : {"= A 40.3", "= A 40.0"}) {
        const Statement st = stl(text);
        units.push_back({st.code, st.operand});
    }
    folder.write("projects/plant/OB101.BIN", programBlockFile("OB101", body({units})));
    projectSettingsFile(kFs).write(plant + "/PPROJEKT.SET");
    if (withBus) folder.write("projects/plant/KR_LNK.KNF", imageModelFile());
}

// Opens OB101 from "Load block" > "Select OB" and gives the screen with
// both assignments.
std::string openOb101(e2e::Tmux& terminal) {
    terminal.keys({"M-p"});
    EXPECT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Right"});
    EXPECT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"l"});
    EXPECT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"Enter"});
    EXPECT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen(kFrameSide + " 101")) << terminal.screen();
    terminal.keys({"Enter"});
    EXPECT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("A  40.00")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("A  40.03")) << terminal.screen();
    return terminal.screen();
}

TEST(BusMarker, UntestedOutputOfABusDeviceIsMarkedInTheStatementList) {
    for (const bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "with the saved bus configuration" : "without it");
        e2e::ProgramFolder folder;
        const std::string plant = folder.file("projects/plant");
        writeProject(folder, plant, withBus);

        e2e::Tmux terminal(80, 25, folder.path());
        terminal.start(e2e::programLine("./zlkvg FS"));
        ASSERT_TRUE(e2e::choosePassword(terminal, "Relay7")) << terminal.screen();
        ASSERT_TRUE(e2e::typeProjectPath(terminal, folder.path(), plant)) << terminal.screen();
        ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

        const std::string screen = openOb101(terminal);
        const std::string first = e2e::rowWith(screen, ":=    A  40.03");
        const std::string second = e2e::rowWith(screen, ":=    A  40.00");
        if (withBus) {
            ASSERT_TRUE(terminal.waitForScreen(kMark)) << screen;
            EXPECT_TRUE(contains(e2e::rowWith(terminal.screen(), ":=    A  40.03"), kMark)) << terminal.screen();
        } else {
            EXPECT_FALSE(contains(first, kMark)) << screen;
        }
        EXPECT_FALSE(contains(second, kMark)) << screen;
    }
}

}  // namespace
