// Opening and changing projects with real project directories: the test
// of the program kind, the files named after the project, lists that do
// not load, the path limit, the modes of openProject, and the project
// change with its chooser, its questions and its states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "blockfiles.h"
#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "link/link.h"
#include "platform/files.h"
#include "programkind.h"
#include "projectchoice.h"
#include "shell/alloclist.h"
#include "shell/blockfile.h"
#include "shell/messages.h"
#include "shell/project.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using testing_support::blockFile;
using testing_support::blockHeader;
using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::listWithOneEntry;
using testing_support::ProgramKind;
using testing_support::programBlockFlags;
using testing_support::readFile;
using testing_support::sealImage;
using namespace testing_support::keys;

constexpr int16_t kMessageRow = 23;

// A block file of the kind (OB001), sealed as its program writes it.
std::string blockOfKind(uint16_t kind) {
    ProgramKind inForce(kind);
    std::vector<uint16_t> words = blockHeader(programBlockFlags(kind), 0, 0x8001);
    words.insert(words.end(), {0x1000, 0x0001, 0xF400, 0x0000});
    sealImage(words, false);
    return blockFile(kind, words);
}

// The run-time records with the project directory PROJ of the program
// directory open, its allocation table open, the shipped texts and the
// template file beside the program.
class Projects : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        testing_support::copyListTemplate(dir.path());
        g_projectState = kProjectSettingsOfKind;
    }
    std::string project(const std::string& name) const { return dir.file(name); }
    std::string makeProject(const std::string& name) const {
        std::filesystem::create_directories(dir.file(name));
        return dir.file(name);
    }
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    uint16_t open(const std::string& path, uint16_t mode = kOpenLoadList) {
        return openProject(mode, context(), session(), path.c_str());
    }
    std::string projectPath() { return session().projectPath; }
    uint16_t change(std::vector<plat::InputEvent> keys) {
        feedKeys(std::move(keys));
        CommandWords words;
        const uint16_t result = changeProject(words, context(), session());
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    uint16_t saveList() {
        char name[kProjectNameSize];
        projectBareName(session().projectPath, name);
        return transferBlockFile(kTransferSave | kTransferAllocationList, context(), session(), name);
    }
    std::string messageRow(size_t wait) const {
        return testing_support::screenRow(waitScreens.at(wait), kMessageRow);
    }
};

// ---------------------------------------------------------------------------
// The program kind of a project
// ---------------------------------------------------------------------------

TEST_F(Projects, KindTest) {
    // What the directory holds: the list and the block files by their
    // program kind (0 none), a block file too short to tell.
    struct Case {
        const char* what;
        uint16_t settings;  // the settings reader's answer
        uint16_t list;
        std::vector<std::pair<const char*, uint16_t>> blocks;  // 1: unreadable
        bool acceptedInFs, acceptedInSt;
    };
    const Case cases[] = {
        {"settings FS decide alone", 0x102, kSt, {{"OB001.BIN", kSt}}, true, false},
        {"settings ST decide alone", 0x103, kFs, {}, false, true},
        {"other settings byte: accepted untested", 0x107, kFs, {}, true, true},
        {"list FS", 0, kFs, {{"OB001.BIN", kSt}}, true, false},
        {"list ST", 0, kSt, {}, false, true},
        {"no list: block FS", 0, 0, {{"OB001.BIN", kFs}}, true, false},
        {"no list: block ST, any case", 0, 0, {{"pb007.bin", kSt}}, false, true},
        {"first readable block in name order", 0, 0,
         {{"DB001.BIN", 1}, {"FB002.BIN", kSt}, {"OB001.BIN", kFs}}, false, true},
        {"only unreadable blocks: accepted", 0, 0, {{"OB001.BIN", 1}}, true, true},
        {"nothing: accepted", 0, 0, {}, true, true},
        {"other names are no block files", 0, 0, {{"OB001.TXT", kSt}, {"XOB01.BIN", kSt}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = makeProject(std::string("K") + std::to_string(&c - cases));
        std::strcpy(session().projectPath, folder.c_str());
        char name[kProjectNameSize];
        projectBareName(folder.c_str(), name);
        if (c.list != 0) dir.write(folder.substr(dir.path().size() + 1) + "/" + name + ".ZWL", listWithOneEntry(c.list));
        for (const auto& [file, kind] : c.blocks)
            dir.write(folder.substr(dir.path().size() + 1) + "/" + file,
                      kind == 1 ? blockOfKind(kSt).substr(0, 59) : blockOfKind(kind));
        // A directory of a block file's name is passed over.
        std::filesystem::create_directory(folder + "/AB000.BIN");
        {
            ProgramKind fs(kFs);
            EXPECT_EQ(projectKindAccepted(c.settings, session()), c.acceptedInFs) << "FS";
        }
        ProgramKind st(kSt);
        EXPECT_EQ(projectKindAccepted(c.settings, session()), c.acceptedInSt) << "ST";
    }
}

TEST_F(Projects, ProjectOfTheOtherKindIsRefused) {
    const std::string plant = makeProject("PLANT");
    dir.write("PLANT/PLANT.ZWL", listWithOneEntry(kSt));
    const std::string before = projectPath();
    ProgramKind fs(kFs);
    // Looking only (mode 2) gives the old path back; mode 8 says nothing
    // and gives 0, the state telling.
    EXPECT_EQ(open(plant, 0x0A), kProjectOpened);
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(g_projectState, kProjectOtherKind);
    EXPECT_EQ(projectPath(), before);
    EXPECT_EQ(open(plant), kProjectNotOpened);
    EXPECT_EQ(lastMessageNumber(), msg::kNoFailSafeProject);
    EXPECT_EQ(context().operandWords[0], 0);  // its list is not loaded
    clearMessageLines();
    ProgramKind st(kSt);
    dir.write("PLANT/PLANT.ZWL", listWithOneEntry(kFs));
    EXPECT_EQ(open(plant), kProjectNotOpened);
    EXPECT_EQ(lastMessageNumber(), msg::kNoStandardProject);
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

TEST_F(Projects, FilesAreNamedAfterTheProjectInUpperCase) {
    ProgramKind st(kSt);
    const std::string plant = makeProject("projects/plant1234");
    for (const std::string& path : {plant, plant + "/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(open(path), kProjectOpened);
        EXPECT_EQ(projectPath(), plant);
        EXPECT_EQ(plat::currentDirectory(), plant);
        EXPECT_EQ(filesIn(plant), std::vector<std::string>{"PLANT123.ZWL"});
    }
    // The templates of the page header and footer take the same name.
    EXPECT_EQ(readJezkxFile(kJezkxPageHeader | kJezkxPageFooter, session()), 1);
    EXPECT_EQ(filesIn(plant), (std::vector<std::string>{"PLANT123.FUS", "PLANT123.KPF", "PLANT123.ZWL"}));

    // A list of the name in small letters is read, and saved, under its own
    // name.
    const std::string other = makeProject("older/plant1234");
    dir.write("older/plant1234/plant123.zwl", listWithOneEntry(kSt, 0x4321));
    EXPECT_EQ(open(other), kProjectOpened);
    EXPECT_EQ(context().operandWords[0], 0x4321);
    context().operandWords[0] = 0x4322;
    markAllocationTableModified();
    EXPECT_EQ(saveList(), 1);
    EXPECT_EQ(filesIn(other), std::vector<std::string>{"plant123.zwl"});
    EXPECT_EQ(testing_support::wordAt(readFile(other + "/plant123.zwl"), 108), 0x4322);
}

TEST_F(Projects, EmptyDirectoryIsAcceptedInBothKindsAndGetsItsList) {
    for (const uint16_t kind : {kFs, kSt}) {
        for (const bool withTemplate : {true, false}) {
            SCOPED_TRACE(std::to_string(kind) + (withTemplate ? " template" : " no template"));
            ProgramKind inForce(kind);
            if (!withTemplate) std::filesystem::remove(dir.file("JEZKX.TXT"));
            const std::string empty =
                makeProject("EMPTY" + std::to_string(kind) + (withTemplate ? "T" : "N"));
            clearMessageLines();
            EXPECT_EQ(open(empty), kProjectOpened);
            const std::string list = readFile(empty + "/" + filesIn(empty).at(0));
            EXPECT_EQ(filesIn(empty).size(), 1u);
            // A list of the program kind: its flags at byte 36.
            EXPECT_EQ(static_cast<uint8_t>(list.at(36)), kind == kFs ? 0x86 : 0x44);
            EXPECT_EQ(isAllocationTableModified(), 0);
            // Without a template the list cannot be opened (314) and is
            // written from the empty table.
            EXPECT_EQ(lastMessageNumber(), withTemplate ? 0 : msg::kAllocationListCannotBeOpened);
            testing_support::copyListTemplate(dir.path());
        }
    }
}

// A list that exists but does not load stays as it is; the first save over
// it asks, No keeping it, and after a Yes or a load it is not asked again.
TEST_F(Projects, ListThatDidNotLoadIsKeptAndAskedAboutBeforeItIsReplaced) {
    ProgramKind fs(kFs);
    const std::string good = listWithOneEntry(kFs);
    const struct {
        const char* what;
        std::string bytes;
        uint16_t message;
    } cases[] = {
        {"entries cut off", good.substr(0, good.size() - 10), msg::kAllocationListDamaged},
        {"no long-text file", good, msg::kWorkFileFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string plant = makeProject(std::string("P") + std::to_string(&c - cases));
        dir.write(plant.substr(dir.path().size() + 1) + "/" + std::string("P") + std::to_string(&c - cases) +
                      ".ZWL",
                  c.bytes);
        const std::string list = plant + "/" + filesIn(plant).at(0);
        if (c.message == msg::kWorkFileFailed) std::filesystem::create_directory(dir.file("LT.TMP"));
        clearMessageLines();
        EXPECT_EQ(open(plant), kProjectOpened);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(readFile(list), c.bytes);
        EXPECT_EQ(isAllocationTableModified(), 0);
        std::filesystem::remove(dir.file("LT.TMP"));
        clearMessageLines();  // acknowledged

        // A new tag, then the save: No (or Esc) keeps the file and the change.
        context().operandWords[0] = 0x0777;
        context().sectionTable[20] = 1;
        markAllocationTableModified();
        for (const auto& answer : {std::vector{kNo, kEnter}, std::vector{kEsc}}) {
            feedKeys(answer);
            EXPECT_EQ(saveList(), 0);
            EXPECT_NE(messageRow(0).find("was not loaded"), std::string::npos) << messageRow(0);
            EXPECT_EQ(readFile(list), c.bytes);
            EXPECT_NE(isAllocationTableModified(), 0);
        }
        // Yes replaces it; the next save does not ask.
        feedKeys({kYes, kEnter});
        EXPECT_EQ(saveList(), 1);
        EXPECT_NE(readFile(list), c.bytes);
        markAllocationTableModified();
        EXPECT_EQ(saveList(), 1);
        EXPECT_EQ(isAllocationTableModified(), 0);
    }
    // After a successful load of the list it is not asked either.
    const std::string plant = makeProject("LOADED");
    dir.write("LOADED/LOADED.ZWL", good.substr(0, 70));
    EXPECT_EQ(open(plant), kProjectOpened);
    dir.write("LOADED/LOADED.ZWL", good);
    EXPECT_EQ(open(plant), kProjectOpened);
    EXPECT_EQ(context().operandWords[0], 0x1234);
    markAllocationTableModified();
    EXPECT_EQ(saveList(), 1);
}

TEST_F(Projects, PathOf117CharactersReadsAndWritesAllItsFiles) {
    ProgramKind st(kSt);
    const std::string base = dir.path() + "/";
    const std::string longest = makeProject(std::string(117 - base.size(), 'q'));
    ASSERT_EQ(longest.size(), 117u);
    EXPECT_EQ(open(longest), kProjectOpened);
    EXPECT_EQ(projectPath(), longest);
    // The list, the page templates, a block file with its comment files.
    EXPECT_EQ(readJezkxFile(kJezkxPageHeader | kJezkxPageFooter, session()), 1);
    markAllocationTableModified();
    EXPECT_EQ(saveList(), 1);
    dir.write(longest.substr(base.size()) + "/OB001.BIN", blockOfKind(kSt));
    nameBlock("OB001");
    EXPECT_EQ(transferBlockFile(kTransferBlock, context(), session(), "OB001"), 1);
    markBlockModified();
    EXPECT_EQ(transferBlockFile(kTransferSave | kTransferBlock, context(), session(), "OB001"), 1);
    EXPECT_EQ(filesIn(longest),
              (std::vector<std::string>{"OB001.BIN", "QQQQQQQQ.FUS", "QQQQQQQQ.KPF", "QQQQQQQQ.ZWL"}));
    EXPECT_NE(lastMessageNumber(), msg::kPathTooLong);

    // One character more: message 40, nothing opened, read or written.
    const std::string tooLong = makeProject(std::string(118 - base.size(), 'q'));
    ASSERT_EQ(tooLong.size(), 118u);
    const auto before = allFiles();
    EXPECT_EQ(open(tooLong), kProjectNotEntered);
    EXPECT_EQ(lastMessageNumber(), msg::kPathTooLong);
    EXPECT_EQ(projectPath(), longest);
    EXPECT_EQ(plat::currentDirectory(), longest);
    EXPECT_TRUE(filesIn(tooLong).empty());
    EXPECT_EQ(allFiles(), before);
    clearMessageLines();
    EXPECT_EQ(createProjectPath((tooLong + "/x").c_str(), nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(tooLong + "/x"));
}

TEST_F(Projects, PathsThatNameNoProjectAndTheOpenProject) {
    const std::string before = projectPath();
    // No name: 127.  A directory that does not exist: 1 without a message.
    EXPECT_EQ(open("/"), kProjectNotEntered);
    EXPECT_EQ(lastMessageNumber(), msg::kPathNamesNoProject);
    clearMessageLines();
    EXPECT_EQ(open(dir.file("MISSING")), kProjectNotEntered);
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(projectPath(), before);
    // Mode 4 refuses the open project (153); mode 1 opens it again.
    EXPECT_EQ(open(before, 0x06), kProjectNotOpened);
    EXPECT_EQ(lastMessageNumber(), msg::kProjectAlreadyOpen);
    clearMessageLines();
    EXPECT_EQ(open(before), kProjectOpened);
    // Mode 2 looks at another project: the path comes back, the current
    // directory stays in the project looked at.
    const std::string other = makeProject("OTHER");
    EXPECT_EQ(open(other, 0x06), kProjectOpened);
    EXPECT_EQ(projectPath(), before);
    EXPECT_EQ(plat::currentDirectory(), other);
}

TEST_F(Projects, CreateProjectPath) {
    ASSERT_TRUE(plat::changeDirectory(dir.path()));
    const std::string made = dir.file("NEW/LEVEL/PROJ");
    EXPECT_EQ(createProjectPath(made.c_str(), nullptr), 1);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(plat::currentDirectory(), made);
    // An existing path, with a return directory.
    EXPECT_EQ(createProjectPath(made.c_str(), dir.path().c_str()), 1);
    EXPECT_EQ(plat::currentDirectory(), dir.path());
    EXPECT_EQ(createProjectPath("/", nullptr), 0);
    EXPECT_EQ(createProjectPath("", nullptr), 0);
    EXPECT_EQ(createProjectPath("relative/path", nullptr), 0);
    // A file where a directory should be: 106.
    dir.write("FILE", "x");
    EXPECT_EQ(createProjectPath(dir.file("FILE/PROJ").c_str(), dir.path().c_str()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kDirectoryNotCreated);
    EXPECT_EQ(plat::currentDirectory(), dir.path());
}

// ---------------------------------------------------------------------------
// The project change
// ---------------------------------------------------------------------------

TEST_F(Projects, EscOrAHotkeyInTheChooserLeaveEverythingAsItWas) {
    const std::string open = projectPath();
    const std::string elsewhere = makeProject("ELSEWHERE");
    makeProject("PROJ/SUB");
    for (const auto& [keys, result] : {std::pair{std::vector{kEsc}, uint16_t{0}},
                                       std::pair{std::vector{kAltP}, uint16_t{kHotkeyCommandBase + 'P'}}}) {
        ASSERT_TRUE(plat::changeDirectory(elsewhere));
        g_projectState = kProjectSettingsOfKind;
        context().operandWords[0] = 0x55;
        // Into SUB first, then out.
        EXPECT_EQ(change(std::vector{keyEvent('S'), kEnter} + keys), result);
        EXPECT_EQ(g_projectState, kProjectSettingsOfKind);
        EXPECT_EQ(projectPath(), open);
        EXPECT_EQ(plat::currentDirectory(), elsewhere);
        EXPECT_EQ(context().operandWords[0], 0x55);
    }
    // Without a project the chooser starts in the current directory, and
    // Esc leaves no project.
    session().projectPath[0] = '\0';
    g_projectState = kProjectNone;
    EXPECT_EQ(change({kEsc}), 0);
    EXPECT_EQ(projectPath(), "");
    EXPECT_EQ(g_projectState, kProjectNone);
    EXPECT_NE(waitScreens.at(0).find(elsewhere), std::string::npos);
}

TEST_F(Projects, ChangeToAnotherProject) {
    ProgramKind st(kSt);
    makeProject("OTHER");
    dir.write("OTHER/OTHER.ZWL", listWithOneEntry(kSt, 0x4444));
    // From PROJ up (".."), to OTHER by its initial, "." chooses it.
    EXPECT_EQ(change({kDown, kEnter, keyEvent('o'), kEnter, kEnter}), 1);
    EXPECT_EQ(projectPath(), dir.file("OTHER"));
    EXPECT_EQ(plat::currentDirectory(), dir.file("OTHER"));
    EXPECT_EQ(context().operandWords[0], 0x4444);
    EXPECT_LT(g_projectState, 2);
    // Choosing the open project again opens it again.
    context().operandWords[0] = 0;
    EXPECT_EQ(change({kEnter}), 1);
    EXPECT_EQ(context().operandWords[0], 0x4444);
}

TEST_F(Projects, ChangedTableOfTheOldProjectIsAskedFor) {
    ProgramKind st(kSt);
    makeProject("OTHER");
    const auto markTable = [&] {
        context().operandWords[0] = 0x0999;
        context().sectionTable[20] = 1;
        markAllocationTableModified();
    };
    // Y: saved under the old project's name, in its directory.
    markTable();
    EXPECT_EQ(change({kDown, kEnter, keyEvent('o'), kEnter, kEnter, kYes, kEnter}), 1);
    EXPECT_EQ(testing_support::wordAt(readProjectFile("PROJ.ZWL"), 108), 0x0999);
    EXPECT_EQ(projectPath(), dir.file("OTHER"));
    // N: dropped; the new project's list comes.
    const std::string otherList = readFile(dir.file("OTHER/OTHER.ZWL"));
    markTable();
    EXPECT_EQ(change({kDown, kEnter, keyEvent('p'), kEnter, kEnter, kNo, kEnter}), 1);
    EXPECT_EQ(projectPath(), dir.file("PROJ"));
    EXPECT_EQ(readFile(dir.file("OTHER/OTHER.ZWL")), otherList);
    EXPECT_EQ(context().operandWords[0], 0x0999);  // PROJ's list, saved before
    // Esc: back to the chooser; Esc there keeps everything.
    markTable();
    context().operandWords[0] = 0x0AAA;
    EXPECT_EQ(change({kDown, kEnter, keyEvent('o'), kEnter, kEnter, kEsc, kEsc}), 0);
    EXPECT_EQ(projectPath(), dir.file("PROJ"));
    EXPECT_EQ(context().operandWords[0], 0x0AAA);
    EXPECT_NE(isAllocationTableModified(), 0);
}

TEST_F(Projects, ChosenProjectOfTheOtherKindGivesTheChooserAgain) {
    ProgramKind fs(kFs);
    makeProject("STPLANT");
    dir.write("STPLANT/STPLANT.ZWL", listWithOneEntry(kSt));
    // The open project is another one: its settings are written on leaving.
    makeProject("FSPLANT");
    std::strcpy(session().projectPath, dir.file("FSPLANT").c_str());
    const std::string before = projectPath();
    // The path of a project of the other kind: 152, the chooser again; Esc.
    auto keys = testing_support::typedProjectKeys(dir.file("STPLANT"), false);
    keys.push_back(kEsc);
    EXPECT_EQ(change(keys), 0);
    EXPECT_NE(messageRow(waitScreens.size() - 1).find("holds a standard project"), std::string::npos)
        << messageRow(waitScreens.size() - 1);
    EXPECT_EQ(projectPath(), before);
    EXPECT_EQ(g_projectState, kProjectSettingsOfKind);
}

TEST_F(Projects, ChosenDirectoryThatDoesNotExistMayBeCreated) {
    ProgramKind st(kSt);
    const std::string fresh = dir.file("FRESH/PLANT");
    std::strcpy(session().projectPath, fresh.c_str());
    // No: the change ends with 0 and state 6.
    EXPECT_EQ(change({kEnter, kNo, kEnter}), 0);
    EXPECT_EQ(g_projectState, kProjectAskCreate);
    EXPECT_FALSE(std::filesystem::exists(dir.file("FRESH")));
    EXPECT_NE(messageRow(1).find("does not exist"), std::string::npos);
    // Yes: created, opened with its new list, state 8.
    EXPECT_EQ(change({kEnter, kYes, kEnter}), 1);
    EXPECT_EQ(g_projectState, kProjectCreated);
    EXPECT_EQ(projectPath(), fresh);
    EXPECT_EQ(filesIn(fresh), std::vector<std::string>{"PLANT.ZWL"});
    // A typed path created in the chooser: the same state.
    g_projectState = kProjectSettingsOfKind;
    const std::string typed = dir.file("TYPED/NEW");
    EXPECT_EQ(change(testing_support::typedProjectKeys(typed, true)), 1);
    EXPECT_EQ(g_projectState, kProjectCreated);
    EXPECT_EQ(projectPath(), typed);
    EXPECT_EQ(filesIn(typed), std::vector<std::string>{"NEW.ZWL"});

    // A created directory that is gone before it is opened (taken away
    // while the question for the changed table stood): no project is
    // opened, and the state says so.
    g_projectState = kProjectSettingsOfKind;
    context().sectionTable[20] = 1;
    markAllocationTableModified();
    const std::string vanishing = dir.file("GONE/NEW");
    feedKeys(testing_support::typedProjectKeys(vanishing, true) + std::vector{kNo, kEnter},
             [&](int) {
                 if (screen().find("allocation table has been changed") != std::string::npos)
                     std::filesystem::remove_all(dir.file("GONE"));
             });
    CommandWords words;
    EXPECT_EQ(changeProject(words, context(), session()), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(g_projectState, kProjectRefused);
    EXPECT_EQ(projectPath(), typed);
}

// A project without settings of its own, created by the change or found
// empty, shows and decides by its own state: nothing of the linked,
// configured project open before stays (its linked program "CURRENT",
// its controller, its last block and the block in the editor).  Without a
// DB002 of its own a fail-safe project has the default controller
// parameters: no type, neither selective shutdown nor fieldbus, so that
// the settings window names no controller and no fieldbus.
TEST_F(Projects, ANewProjectOrOneWithoutSettingsHasItsOwnState) {
    ProgramKind fs(kFs);
    makeProject("EMPTY");
    const struct {
        const char* what;
        std::string path;
        std::vector<plat::InputEvent> keys;
    } cases[] = {
        {"created", dir.file("FRESH/PLANT"), testing_support::typedProjectKeys(dir.file("FRESH/PLANT"), true)},
        {"empty, without settings", dir.file("EMPTY"), testing_support::typedProjectKeys(dir.file("EMPTY"), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The project open before: linked and current, configured, with a
        // block in the editor.
        g_projectState = kProjectSettingsOfKind;
        g_linkedProgramState = 1;
        g_linkStamp[0] = 0x1234;
        g_linkCrc[0] = 0xAB;
        g_controllerParams.controllerType = 10;
        g_controllerParams.optionBits = 0;  // selective shutdown and fieldbus
        std::strcpy(g_controllerParams.typeName, "ZLK-M300");
        g_busConfigSummary[0] = 0x11;
        nameBlock("OB101");
        context().statementCount = 20;
        context().image[12] = Statement{0xEC40, 10};
        context().operandWords[0] = 0x4321;

        EXPECT_EQ(change(c.keys), 1);
        EXPECT_EQ(projectPath(), c.path);
        EXPECT_EQ(g_linkedProgramState, 2);  // "not found"
        EXPECT_EQ(g_linkStamp[0], 0);
        EXPECT_EQ(g_linkCrc[0], 0);
        // The defaults of an older record without values: no type, option
        // bits 0xFFFF, shutdown DB 10, the other bytes unused, format 0x10.
        EXPECT_EQ(g_controllerParams.controllerType, 0);
        EXPECT_EQ(g_controllerParams.optionBits, 0xFFFF);
        EXPECT_EQ(g_controllerParams.shutdownDb, 10);
        EXPECT_EQ(g_controllerParams.busDb, 0xFF);
        EXPECT_EQ(g_controllerParams.configFormat, 0x10);
        EXPECT_STREQ(g_controllerParams.typeName, "");
        EXPECT_EQ(g_busConfigSummary[0], 0);
        showSettingsInfo(1);
        EXPECT_NE(screen().find("Linked program: not found"), std::string::npos) << screen();
        EXPECT_EQ(screen().find("Keyralink"), std::string::npos) << screen();
        EXPECT_EQ(screen().find("Controller"), std::string::npos) << screen();
        showSettingsInfo(0);
        EXPECT_STREQ(session().lastBlockName, "");
        EXPECT_EQ(context().statementCount, 0);
        EXPECT_EQ(context().image[12].code, 0);
        EXPECT_EQ(context().operandWords[0], 0);  // its own, empty allocation table
        // The project's settings file gets its own state too: the record
        // behind the 32-byte file header, the linked-program state at 255,
        // the link CRC at 261, the controller type at 267 and its option
        // bits at 269, the last block at 10.
        ASSERT_EQ(writeProjectSettings(session()), 1);
        const std::string written = readFile(c.path + "/PPROJEKT.SET");
        ASSERT_GT(written.size(), 32u + 300u);
        EXPECT_EQ(testing_support::wordAt(written, 32 + 255), 2);
        EXPECT_EQ(written[32 + 261], 0);
        EXPECT_EQ(testing_support::wordAt(written, 32 + 267), 0);
        EXPECT_EQ(testing_support::wordAt(written, 32 + 269), 0xFFFF);
        EXPECT_EQ(written[32 + 10], 0);
    }
    g_linkedProgramState = 2;
    clearControllerParameterArea();
}

TEST_F(Projects, SaveQuestionOfTheBlockComesFirst) {
    nameBlock("OB001");
    markBlockModified();
    // Esc at the question: no chooser, nothing changed.
    EXPECT_EQ(change({kEsc}), 0);
    EXPECT_NE(messageRow(0).find("OB001"), std::string::npos);
    EXPECT_NE(isBlockModified(), 0);
}

}  // namespace
