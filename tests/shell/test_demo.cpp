// The shipped demo project data/demo, read by the program's own readers as
// a fail-safe program opens it: every block with its check word and the
// structure check, the blocks that draw in ladder diagram, the allocation list with its tags and long texts, and
// OB101's call of FB010 with its parameters; linked as "Link project"
// links it, with nothing to report but its end; and the project is what its generator,
// tools/demogen, makes.  demosettings, which prepares a program folder for
// `make run`, copies it once and names it in new settings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lad/grid.h"
#include "keyfeeder.h"
#include "lang/lang.h"
#include "linkproject.h"
#include "projectchoice.h"
#include "platform/files.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "shell/alloclist.h"
#include "shell/blockfile.h"
#include "shell/checkwords.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::stl;

const std::string kDemo = std::string(ZLKVG_SOURCE_DIR) + "/data/demo";

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

// The demo project copied into the fixture's folder under its own name,
// the session's project, in a fail-safe program.
class DemoProject : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        applyOperandTables(testing_support::kFs);
        project_ = dir.file("demo");
        fs::copy(kDemo, project_);
        std::snprintf(session().projectPath, kPathSize, "%s", project_.c_str());
    }
    void TearDown() override {
        if (context().longTextFile >= 0) plat::fileClose(static_cast<int>(context().longTextFile));
        context().longTextFile = -1;
        BlockFileFixture::TearDown();
    }
    // Reads the block as the editors' "Load block" does, the check word
    // tested: 1 read.
    uint16_t load(const char* name) {
        nameBlock(name);
        return transferBlockFile(kTransferBlock, context(), session(), name);
    }

    testing_support::ProgramKind kind_{testing_support::kFs};
    std::string project_;
};

TEST_F(DemoProject, EveryBlockPassesItsCheckWordAndTheStructureCheck) {
    std::vector<std::string> blocks;
    for (const auto& [name, bytes] : filesOf(kDemo)) {
        if (!name.ends_with(".BIN")) continue;
        const std::string block = name.substr(0, name.size() - 4);
        blocks.push_back(block);
        SCOPED_TRACE(block);
        // The file's own words: a fail-safe header, and word 5 the check
        // word of the image.
        ASSERT_GT(bytes.size(), 32u + 36u);
        EXPECT_EQ(bytes.substr(8, 2), "FS");
        std::vector<uint16_t> image((bytes.size() - 32) / 2);
        for (size_t i = 0; i < image.size(); ++i) image[i] = testing_support::wordAt(bytes, 32 + 2 * i);
        ASSERT_LE(2u * image[9], image.size());
        EXPECT_EQ(image[5], crcBlock(image.data(), image.size()));

        ASSERT_EQ(load(block.c_str()), 1);
        EXPECT_EQ(checkBlock(context(), blockcheck::kQuiet), 1) << g_blockCheckError;
        EXPECT_EQ(checkBlockStructure(std::span<const Statement>(context().image, context().statementCount)), 1);
    }
    EXPECT_EQ(blocks, (std::vector<std::string>{"DB002", "DB020", "FB010", "OB101", "PB001", "PB002"}));
}

// PB002 is the demo's block in ladder diagram: the ladder scan draws it,
// where FB010 and PB001 are shown in STL.
TEST_F(DemoProject, OnlyPB002AndOB101DrawInLadderDiagram) {
    EditorTables tables;
    ASSERT_EQ(allocEditorTables(tables, 0), 1);
    for (const auto& [name, drawn] : {std::pair{"PB002", 1}, {"OB101", 1}, {"FB010", 0}, {"PB001", 0}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(load(name), 1);
        LadderView view;
        view.session = &session();
        context().currentStatement = static_cast<int16_t>(blockCodeStart(context()));
        EXPECT_EQ(kscan(context(), tables, view), drawn);
    }
    freeEditorTables(tables, 0);
}

// DB020's data words by the layout of a fail-safe data block file: the
// header of 9 units, the type table (T units), the data (n units), 2n
// comments of 45 characters padded with blanks, then the block comment.
TEST_F(DemoProject, TypedDataWordCommentsArePaddedWithBlanksAndThePaddingSlotKeepsItsZeros) {
    const std::string bytes = readFile(kDemo + "/DB020.BIN");
    ASSERT_GE(bytes.size(), 32u + 36u);
    const size_t typeUnits = testing_support::wordAt(bytes, 32 + 4) >> 8;
    const size_t length = testing_support::wordAt(bytes, 32 + 18);
    ASSERT_GT(length, 9 + typeUnits);
    const size_t dataUnits = length - 9 - typeUnits;
    const size_t commentsAt = 32 + 4 * length;
    ASSERT_GE(bytes.size(), commentsAt + 90 * dataUnits);
    const char* expected[] = {"Belt speed set point, mm/s", "Lamp flash on and off time, 0.1 s", "Inputs in use",
                              "Guard door test pattern", "Status text"};
    ASSERT_EQ(2 * dataUnits, std::size(expected) + 1);
    for (size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(bytes.substr(commentsAt + 45 * n, 45), (std::string(expected[n]) + std::string(45, ' ')).substr(0, 45));
    }
    // The word that pads the data to whole units was never typed: its slot
    // is saved as the zeros it holds.
    EXPECT_EQ(bytes.substr(commentsAt + 45 * std::size(expected), 45), std::string(45, '\0'));
    EXPECT_EQ(bytes.substr(commentsAt + 90 * dataUnits), "Settings of the conveyor, read by PB001.");
}

TEST_F(DemoProject, TheListLoadsWithItsTagsAndLongTexts) {
    ASSERT_EQ(loadAllocationList((project_ + "/DEMO.ZWL").c_str(), context(), session()), 1);
    const struct {
        const char* statement;
        const char* tag;
        const char* longText;
    } entries[] = {
        {"U E 1.0", "START", "Start button"},
        {"U E 1.1", "STOP", "Stop button, opens to stop"},
        {"U E 1.2", "GUARD", "Guard door closed"},
        {"= A 4.0", "MOTOR", "Conveyor motor contactor"},
        {"= A 4.1", "LAMP", "Guard open warning lamp"},
    };
    // The fail-safe list's check values agree: no message that it is
    // damaged.
    EXPECT_NE(lastMessageNumber(), msg::kAllocationListDamaged);
    EXPECT_EQ(context().sectionTable[kEntryCountWord], std::size(entries));
    for (const auto& e : entries) {
        SCOPED_TRACE(e.tag);
        uint16_t entry = kNoEntry;
        ASSERT_EQ(findOperandEntry(stl(e.statement), context(), entry, 0), 1);
        EXPECT_EQ(std::string(context().workArea[entry], strnlen(context().workArea[entry], 16)), e.tag);
        char text[kLongTextRecordSize] = {};
        ASSERT_EQ(readLongText(context(), text, entry), 1);
        EXPECT_STREQ(text, e.longText);
    }
}

TEST_F(DemoProject, OB101CallsFB010WithItsParameters) {
    ASSERT_EQ(load("OB101"), 1);
    const int start = blockCodeStart(context());
    int call = -1;
    for (int s = start; s < context().statementCount && call < 0; ++s) {
        char mnemonic[kMnemonicTextSize] = {};
        char area[kAreaTextSize] = {};
        int16_t indirect = 0;
        decodeInstruction(context().image[s], mnemonic, area, indirect, 0);
        if (std::string(mnemonic) == "CAL" && std::string(area) == "FB" && context().image[s].operand == 10)
            call = s;
    }
    ASSERT_GE(call, 0);
    // The parameter header behind the call, then one line a parameter:
    // START, STOP and GUARD in, MOTOR out.
    const Statement header = context().image[call + 1];
    ASSERT_EQ(header.operand, 4);
    const char* operands[] = {"U E 1.0", "U E 1.1", "U E 1.2", "= A 4.0"};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(operands[p]);
        EXPECT_EQ(context().image[call + 2 + p].operand, stl(operands[p]).operand);
    }
}

// The demo copied into the linker's project, opened as the program opens
// a fail-safe project: the project settings read, the controller
// parameters taken from DB002.
class DemoLink : public testing_support::LinkProjectFixture {
protected:
    void SetUp() override {
        LinkProjectFixture::SetUp();
        for (const auto& [name, bytes] : filesOf(kDemo)) writeProjectFile(name, bytes);
        clearControllerParameterArea();
        g_projectState = kProjectSettingsOfKind;
        ASSERT_EQ(readProjectSettings(0x06, session(), context(), nullptr), 1);
        ASSERT_EQ(loadAllocationList(projectFile("DEMO.ZWL").c_str(), context(), session()), 1);
    }
};

TEST_F(DemoLink, LinksEveryBlockAndHoldsEveryBlockItUses) {
    // The controller of DB002, as the configurator made it: ZLK-M300 "M300
    // basic" with the selective shutdown switched off, and no fieldbus.
    EXPECT_EQ(g_controllerParams.controllerType, 11);
    EXPECT_EQ(g_controllerParams.optionBits & (kParamsNoShutdownDb | kParamsNoBusConfig),
              kParamsNoShutdownDb | kParamsNoBusConfig);

    // Enter leaves the report and keeps it.  Every block is called, PB002
    // (the block in ladder diagram) by OB101 too.  The configuration checks
    // find nothing: the pulsed inputs the program reads have their test
    // pulses.
    feedKeys({testing_support::keys::kEnter});
    EXPECT_EQ(link(100), 1);
    const std::string report = readProjectFile("BINDER.PRO");
    std::string lines;
    for (const auto& line : testing_support::linkReportLines(report))
        lines += line.text + " (message " + std::to_string(line.message) + ", block " +
                 std::to_string(line.block) + ", position " + std::to_string(line.position) + ")\n";
    EXPECT_TRUE(report == testing_support::linkReportFile({{"End of link.", 0, 0, 605}}, 0, 1)) << lines;

    // DB002 and OB101 first, then the blocks in the order the program
    // reaches them: OB101 calls FB010, PB001 and PB002, and PB001 opens
    // DB020.  Each image as its file holds it.
    const std::string linked = linkedFile();
    std::string images;
    for (const char* name : {"DB002", "OB101", "FB010", "PB001", "PB002", "DB020"}) {
        const std::string file = readFile(kDemo + "/" + name + ".BIN");
        images += file.substr(32, 4u * testing_support::wordAt(file, 32 + 18));
    }
    ASSERT_GT(linked.size(), 64u);
    EXPECT_TRUE(linked.substr(64) == images) << "the images of the linked program";
}

// A copy of the demo without its project settings file, chosen with
// "Change project" while another configured project is open: the
// controller parameters come from the copy's DB002, so that "Link
// project" links it at once, with nothing to report but its end.
TEST_F(DemoLink, CopyWithoutSettingsChosenByChangeProjectLinksAtOnce) {
    const std::string copy = programFile("demo");
    fs::copy(kDemo, copy);
    fs::remove(copy + "/PPROJEKT.SET");
    // The project open before: another controller, selective shutdown and
    // fieldbus on.
    ASSERT_EQ(testing_support::putControllerParameters(0, 12, 30), 0);

    feedKeys(testing_support::typedProjectKeys(copy, false));
    CommandWords change;
    ASSERT_EQ(changeProject(change, context(), session()), 1);
    ASSERT_TRUE(allKeysTaken());
    ASSERT_STREQ(session().projectPath, copy.c_str());
    EXPECT_FALSE(fs::exists(copy + "/PPROJEKT.SET"));
    EXPECT_EQ(g_controllerParams.controllerType, 11);
    EXPECT_EQ(g_controllerParams.optionBits & (kParamsNoShutdownDb | kParamsNoBusConfig),
              kParamsNoShutdownDb | kParamsNoBusConfig);

    feedKeys({testing_support::keys::kEnter});
    EXPECT_EQ(link(100), 1);
    EXPECT_TRUE(readFile(copy + "/BINDER.PRO") == testing_support::linkReportFile({{"End of link.", 0, 0, 605}}, 0, 1))
        << screen();
}

// The same copy with DB002's header damaged (bytes 34-41 of the file
// flipped, the type table's size among them): the header no longer says
// where the parameters lie, so the copy keeps the defaults (no controller,
// neither option) instead of bytes from elsewhere in the block.
TEST_F(DemoLink, CopyWithADamagedDb002HeaderKeepsTheDefaultParameters) {
    const std::string copy = programFile("demo");
    fs::copy(kDemo, copy);
    fs::remove(copy + "/PPROJEKT.SET");
    std::string db002 = readFile(copy + "/DB002.BIN");
    ASSERT_GT(db002.size(), 42u);
    for (size_t at = 34; at <= 41; ++at) db002[at] = static_cast<char>(~db002[at]);
    testing_support::writeWholeFile(copy + "/DB002.BIN", db002);
    ASSERT_EQ(testing_support::putControllerParameters(0, 12, 30), 0);

    feedKeys(testing_support::typedProjectKeys(copy, false));
    CommandWords change;
    ASSERT_EQ(changeProject(change, context(), session()), 1);
    ASSERT_TRUE(allKeysTaken());
    EXPECT_EQ(g_controllerParams.controllerType, 0);
    EXPECT_EQ(g_controllerParams.optionBits, 0xFFFF);
}

TEST(DemoGenerator, ShippedDemoIsWhatTheGeneratorMakes) {
    testing_support::TempDir dir;
    const std::string made = dir.file("demo");
    const std::string command = std::string("'") + DEMOGEN_PATH + "' '" + ZLKVG_SOURCE_DIR + "/data' '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto shipped = filesOf(kDemo);
    const auto generated = filesOf(made);
    ASSERT_EQ(generated.size(), shipped.size());
    for (const auto& [name, bytes] : shipped) {
        SCOPED_TRACE(name);
        ASSERT_EQ(generated.count(name), 1u);
        // Made anew by: rm -rf data/demo && <build>/tools/demogen data data/demo
        EXPECT_TRUE(generated.at(name) == bytes) << "data/demo/" << name << " is not what demogen makes";
    }
}

// demosettings on a program folder: its exit status.
int prepare(const std::string& programFolder, const std::string& copy) {
    const std::string command = std::string("'") + DEMOSETTINGS_PATH + "' '" + programFolder + "' '" +
                                kDemo + "' '" + copy + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoSettings, AFirstRunGetsTheCopyOnceAndSettingsThatNameIt) {
    namespace ps = testing_support::program_settings;
    testing_support::TempDir dir;
    const std::string copy = dir.file("demo");
    ASSERT_EQ(prepare(dir.path(), copy), 0);
    EXPECT_EQ(filesOf(copy), filesOf(kDemo));
    // The settings of the fail-safe kind name the copy, without a password.
    const std::string settings = readFile(dir.file("PV_KFS.SET"));
    ASSERT_EQ(settings.size(), 32u + ps::kRecordSize);
    EXPECT_EQ(settings.substr(0, 10), "04A0    FS");
    EXPECT_EQ(settings.substr(32 + ps::kProjectPath, copy.size() + 1), copy + '\0');
    EXPECT_EQ(settings.substr(32 + ps::kPasswordHash, ps::kPasswordHashBytes),
              std::string(ps::kPasswordHashBytes, '\0'));
    EXPECT_FALSE(fs::exists(dir.file("PV_KST.SET")));

    // Without settings a copy that exists stays as the user left it.
    fs::remove(dir.file("PV_KFS.SET"));
    dir.write("demo/OB101.BIN", "changed");
    ASSERT_EQ(prepare(dir.path(), copy), 0);
    EXPECT_EQ(readFile(copy + "/OB101.BIN"), "changed");
    EXPECT_EQ(readFile(dir.file("PV_KFS.SET")), settings);

    // Settings that exist are left, whatever they name.
    dir.write("PV_KFS.SET", "other");
    ASSERT_EQ(prepare(dir.path(), dir.file("elsewhere/demo")), 0);
    EXPECT_EQ(readFile(dir.file("PV_KFS.SET")), "other");
    EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
}

TEST(DemoSettings, ACopyPathTooLongForTheSettingsIsRefused) {
    testing_support::TempDir dir;
    // 117 characters are the longest project path.
    const std::string copy = dir.file(std::string(117 - dir.path().size() - 1, 'd'));
    ASSERT_EQ(copy.size(), 117u);
    EXPECT_EQ(prepare(dir.path(), copy + "x"), 1);
    EXPECT_FALSE(fs::exists(dir.file("PV_KFS.SET")));
    EXPECT_FALSE(fs::exists(copy + "x"));
    EXPECT_EQ(prepare(dir.path(), copy), 0);
    EXPECT_TRUE(fs::exists(dir.file("PV_KFS.SET")));
}

}  // namespace
