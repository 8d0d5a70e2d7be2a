// A DB002 written by the configuration data block writer passes the
// configuration checks of "Link project", as a new user meets it in a real
// terminal: a linkable fail-safe project whose DB002 is replaced by one
// the writer made for controller type 10 with a test-pulse module.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "linkproject.h"
#include "programkind.h"
#include "shell/records.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using namespace testing_support;

// Writes DB002 into the project through buildConfigurationDb: type 10, no
// selective shutdown or fieldbus, a DI 16 in slot 0 and a test-pulse module
// in slot 2, the input test time 1 ms and the test-pulse assignment.
void writeDb002WithTheWriter(const std::string& project) {
    ProgramKind kind(kFs);
    char path[kPathSize] = {};
    std::snprintf(path, sizeof path, "%s", project.c_str());
    SessionRecord session{};
    session.projectPath = path;
    session.versionWord = 0x04A0;
    ConfigDb db;
    db.controllerType = 10;
    db.identPairs[0] = {0x0110, 0x0001};
    db.identPairs[2] = {0x8001, 0x0008};
    db.setWords = {{4, 1}, {550, 0x0400}};
    const std::string data = configDbData(db);
    std::vector<uint16_t> table(kConfigImageWords, 0);
    for (size_t i = 0; i < table.size() && 2 * i + 1 < data.size(); ++i)
        table[i] = static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) | static_cast<uint8_t>(data[2 * i + 1]) << 8);
    ConfigWorkArea area;
    area.params.configFormat = 0x20;
    BoundConfigWorkArea bound(area);
    g_configProject = &session;
    g_configFlags = kFlagWrite;
    std::filesystem::remove(project + "/DB002.BIN");
    EXPECT_EQ(buildConfigurationDb(2, 872, table.data()), kDbMissing);
    g_configProject = nullptr;
}

TEST(ConfigDbE2e, WrittenDb002PassesTheLinkChecks) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    e2e::writeLinkableFailSafeProject(folder, "projects/plant");
    writeDb002WithTheWriter(plant);
    ASSERT_EQ(std::filesystem::file_size(plant + "/DB002.BIN"), 41924u);

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Link project")) << terminal.screen();
    terminal.text("l");
    ASSERT_TRUE(terminal.waitForScreen("End of link.")) << terminal.screen();
    for (const char* refused : {"DB002 is missing", "DB002 cannot be used", "do not fit the controller type",
                                "basic data value", "runtime", "scan time", "read attempts", "test time"})
        EXPECT_FALSE(contains(terminal.screen(), refused)) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Project link report")) << terminal.screen();
    EXPECT_TRUE(folder.waitForFile("projects/plant/PLANT.SPS"));
    ASSERT_TRUE(folder.waitForFile("projects/plant/BINDER.PRO"));
    const std::vector<ReportLine> lines = linkReportLines(readFile(folder.file("projects/plant/BINDER.PRO")));
    for (const ReportLine& line : lines) {
        EXPECT_NE(line.message, 602) << line.text;
        EXPECT_NE(line.message, 604) << line.text;
        EXPECT_NE(line.message, 619) << line.text;
    }
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
