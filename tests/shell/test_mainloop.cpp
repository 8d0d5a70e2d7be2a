// The main menu loop on the in-memory console: the dispatch of every menu
// code, the options and their marks, the queue of the command words, the
// hotkeys that reopen the bar, the save question, Exit and the status line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "blockfiles.h"
#include "catalogues.h"
#include "configdb.h"
#include "infotrace.h"
#include "keyfeeder.h"
#include "settingsfiles.h"
#include "startedprogram.h"
#include "ctrlcfg/ctrlcfg.h"
#include "print/messages.h"
#include "print/print.h"
#include "lad/lad.h"
#include "link/link.h"
#include "link/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "programfixture.h"
#include "programkind.h"
#include "projectblocks.h"
#include "projectchoice.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::ProcessEnded;

// Keys of the scripts: characters as they are, these for the others.
enum ScriptKey : int {
    kEsc = 256,
    kEnter,
    kF1,
    kAltP,
    kAltD,
    kRight,
};

using Trace = std::vector<std::string>;

// Seen in the trace whenever pull-down 1 ("Project", with its information
// page) is run, closed, hidden or shown.
const std::string kInfo = "showSettingsInfo 1";
// Seen when an item is chosen while an information page is open (the bar
// closes it), and when an editor opens while it is open.
const std::string kInfoClosed = "showSettingsInfo 0";

class MainLoop : public testing_support::StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        resetToStartUpState();
        // No controller here: "On-line" is left at once, as a session
        // leaves the command words when nothing is chosen.
        savedOnline_ = g_onlineStandIns;
        g_onlineStandIns.onlineSession = [](EditorTables&, BlockContext&, SessionRecord&,
                                            CommandWords& w) -> uint16_t {
            w.word[1] = 0;
            w.word[0] = 71;
            return 0;
        };
        // The ladder editor is left at once: these cases see only that it
        // is reached.
        savedLadder_ = g_ladderStandIns;
        g_ladderStandIns.kedit = [](EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t) -> uint16_t {
            return 0;
        };
    }
    void TearDown() override {
        g_onlineStandIns = savedOnline_;
        g_ladderStandIns = savedLadder_;
        StartedProgramFixture::TearDown();
    }
    OnlineStandIns savedOnline_{};
    LadderStandIns savedLadder_{};

    // A started program of the kind, as start-up leaves it before the
    // loop; the bar's requests for the information pages show in the
    // trace from then on.
    void start(uint16_t kind) {
        StartedProgramFixture::start(kind);
        testing_support::traceInfoWindowRequests();
        plat::clearCallTrace();
    }

    BlockContext& context() { return frame.startBlock.blockContext; }
    uint16_t* words() { return frame.commandWords.word; }

    // The project at the path under the program directory, open, with a
    // block file of each type: OB001, PB001, FB001, SB001 and DB001.
    void openProjectWithBlocks(const std::string& folder) {
        std::filesystem::create_directory(dir.file(folder));
        std::strcpy(session().projectPath, dir.file(folder).c_str());
        for (const char* name : {"OB001", "PB001", "FB001", "SB001", "DB001"})
            dir.write(folder + "/" + name + ".BIN", testing_support::validBlockFile(name));
    }
    // A changed program block in the editor that passes its check, with
    // its name and flags: a new one, of which the project has no file yet.
    void editedBlock(const char* name, uint16_t identity, uint8_t flags = 0) {
        testing_support::putImage(
            context(), testing_support::stlImage({testing_support::stl("BE")}, {}, flags, identity));
        std::strcpy(session().lastBlockName, name);
        markBlockModified();
    }

    // The trace without the calls of the project settings file, which
    // every project change and opening makes.
    Trace traceOfCommands() const {
        Trace out;
        for (const std::string& entry : trace())
            if (entry.rfind("readProjectSettings", 0) != 0 && entry.rfind("writeProjectSettings", 0) != 0)
                out.push_back(entry);
        return out;
    }

    void press(std::initializer_list<int> keys) {
        for (int k : keys) {
            switch (k) {
                case kEsc: console.scriptKey(27, 1); break;
                case kEnter: console.scriptKey(13, 28); break;
                case kF1: console.scriptKey(0, 59); break;
                case kAltP: console.scriptKey('p', 0, true); break;
                case kAltD: console.scriptKey('d', 0, true); break;
                case kRight: console.scriptEvent(testing_support::keys::kRight); break;
                default: console.scriptKey(static_cast<uint8_t>(k)); break;
            }
        }
    }

    // Opens the "Project" pull-down and leaves it open, as a command chosen
    // in it leaves it: the bar's hide, show and close requests then show in
    // the trace.
    void openProjectPulldown() {
        press({'p', 'd'});
        ASSERT_EQ(mainMenu(kMenuRun), 21);
        ASSERT_GE(mainMenuTable[1]->window, 0);
        plat::clearCallTrace();
    }

    // Runs passes of the loop until the program ends: the exit code.
    int runUntilEnd(int passes = 10) {
        try {
            for (int i = 0; i < passes; ++i) mainMenuPass(frame);
        } catch (const ProcessEnded& end) {
            return end.code;
        }
        return -1;
    }

    // True when some text written to the console holds the text on the row
    // from the column on.
    bool written(const std::string& text, int16_t column = -1, int16_t row = -1) {
        for (const auto& rect : console.rectWrites()) {
            for (int16_t y = 0; y < rect.h; ++y) {
                std::string line;
                for (int16_t x = 0; x < rect.w; ++x)
                    line += static_cast<char>(rect.cells[static_cast<size_t>(y * rect.w + x)].ch);
                const size_t at = line.find(text);
                if (at == std::string::npos) continue;
                if (row >= 0 && rect.y + y != row) continue;
                if (column >= 0 && rect.x + static_cast<int16_t>(at) != column) continue;
                return true;
            }
        }
        return false;
    }

    // The option item of the main menu with the code; nullptr when none.
    static const PulldownItem* option(uint16_t code) {
        for (int r = 0; r < kMainMenuRecords; ++r)
            for (const PulldownItem* item = mainMenuTable[r]->items; item->text[0] != '\0'; ++item)
                if ((item->code & ~kItemHidden) == code && item->optionState != 0) return item;
        return nullptr;
    }
    static bool marked(uint16_t code) {
        const PulldownItem* item = option(code);
        return item != nullptr && item->optionState == 2;
    }
};

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

struct DispatchCase {
    std::vector<std::pair<int16_t, int16_t>> ranges;
    // The trace of one code; "#" stands for the code.
    Trace trace;
    // A dialog of the program shell: the text it shows, left with Esc.
    const char* dialog = nullptr;
    // The print output is closed behind the code.
    bool closesPrintOutput = false;
    // Keys that the entry function takes, what the code finds before it
    // and what it leaves behind.
    std::vector<int> keys = {};
    std::function<void()> before = {};
    std::function<void(int16_t)> after = {};
};

Trace withCode(const Trace& pattern, int16_t code) {
    Trace out;
    for (std::string entry : pattern) {
        const size_t at = entry.find('#');
        if (at != std::string::npos) entry.replace(at, 1, std::to_string(code));
        out.push_back(entry);
    }
    return out;
}

// The trace without the calls that the bus configurator makes inside its
// own session (its menus, actions and online steps) and those of the
// controller configurator's pages: the main loop's part is which entry
// function a code reaches.
Trace withoutBusConfiguratorSteps(const Trace& trace) {
    static const char* const kSteps[] = {"busMenuCommand ", "dispatchBusAction ", "openFormForEntry ",
                                         "finishBusForm",   "parkSidePanels ",    "editBusField ",
                                         "busOnlineStep ",  "udevice_xxxx ",      "loadPageLabels",
                                         "loadPulseTable",  "loadXwTable",        "loadAlarmTable",
                                         "loadSignalGroups", "loadOutputPairs",   "storePulseTable",
                                         "storeXwTable",    "storeAlarmTable",    "storeSignalGroups",
                                         "storeOutputPairs", "showPointList "};
    Trace out;
    for (const std::string& entry : trace) {
        bool step = false;
        for (const char* prefix : kSteps) step = step || entry.rfind(prefix, 0) == 0;
        if (!step) out.push_back(entry);
    }
    return out;
}

TEST_F(MainLoop, EveryCodeReachesItsEntryFunction) {
    start(2);
    openProjectWithBlocks("PLANT");
    auto changedPb002 = [this] { editedBlock("PB002", 0x2002); };
    auto projectTemplates = [this] {
        testing_support::copyListTemplate(dir.path());
        ASSERT_EQ(readJezkxFile(kJezkxPageHeader | kJezkxPageFooter, session()), 1);
    };
    auto onePrinterFile = [this] {
        std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/STANDARD.DRU",
                                   dir.file("STANDARD.DRU"),
                                   std::filesystem::copy_options::overwrite_existing);
    };
    // A DB002 of the shipped type 20 with a DI 16 in slot 0, without
    // selective shutdown and fieldbus, and the parameters of the project.
    // The session empties a data block's name as the last block; the rows
    // behind want the project's as it was.
    std::string lastBlock;
    auto configuredPlant = [this, &lastBlock] {
        lastBlock = session().lastBlockName;
        testing_support::ConfigDb db;
        db.optionBits = 0xFFFF;
        db.controllerType = 20;
        db.identPairs[0] = {0x0110, 0x0001};
        testing_support::writeWholeFile(dir.file("PLANT/DB002.BIN"), testing_support::configDbFile(db));
        g_controllerParams = testing_support::shippedTypeParameters(dir.path(), 20);
        g_controllerParams.optionBits = 0xFFFF;
        g_controllerParams.configFormat = 0x20;
    };
    auto unconfiguredPlant = [this, &lastBlock](int16_t) {
        EXPECT_TRUE(written("ZLK start-up password"));
        std::filesystem::remove(dir.file("PLANT/DB002.BIN"));
        clearControllerParameterArea();
        std::strcpy(session().lastBlockName, lastBlock.c_str());
    };
    testing_support::KeyFeeder feeder{console};
    const plat::InputEvent enter = testing_support::keyEvent(13, 28);
    const plat::InputEvent keyN = testing_support::keyEvent('n', 49);
    const plat::InputEvent keyY = testing_support::keyEvent('y', 21);
    auto deletionKeys = [&](std::vector<plat::InputEvent> keys) {
        clearBlockModified();
        g_keyPollMode = 1;
        feeder.feed(std::move(keys));
    };
    auto blocksBack = [&](int16_t code) {
        EXPECT_TRUE(feeder.allTaken()) << code;
        g_keyPollMode = 0;
        console.onWait({});
        for (const char* name : {"OB001", "PB001", "FB001", "SB001", "DB001"})
            EXPECT_TRUE(dir.exists(std::string("PLANT/") + name + ".BIN")) << code << name;
        EXPECT_FALSE(dir.exists("PLANT/OB001._BI")) << code;
    };
    const DispatchCase cases[] = {
        {{{-1, -1}, {10, 10}}, {}},
        // Saving: the changed block of the editor becomes a block file of
        // the project, the allocation table the project's list.
        {{{11, 11}}, {}, nullptr, false, {}, changedPb002,
         [this](int16_t) {
             EXPECT_TRUE(dir.exists("PLANT/PB002.BIN"));
             EXPECT_EQ(isBlockModified(), 0);
         }},
        {{{12, 12}}, {}, nullptr, false, {},
         [this] {
             session().allocationTableOpen = 1;
             markAllocationTableModified();
         },
         [this](int16_t) {
             EXPECT_TRUE(dir.exists("PLANT/PLANT.ZWL"));
             EXPECT_EQ(isAllocationTableModified(), 0);
         }},
        // Loading: the block chosen in the selection window is read, the
        // pull-down closes behind it and the editor of the presentation
        // (LAD) opens on the block, in front of the information window
        // that showed it; a data block has its own editor.
        {{{13, 16}}, {kInfo, kInfoClosed, "kedit 0 0"}, nullptr, false, {kEnter}, {},
         [this](int16_t code) {
             const char* names[] = {"OB001", "PB001", "FB001", "SB001"};
             EXPECT_STREQ(session().lastBlockName, names[code - 13]);
             EXPECT_EQ(context().image[1].operand & 0xFF, 1) << code;
         }},
        {{{17, 17}}, {kInfo, kInfoClosed}, nullptr, false, {kEnter, kEsc}, {},
         [this](int16_t) {
             EXPECT_STREQ(session().lastBlockName, "DB001");
             EXPECT_EQ(context().image[g_headerUnits].code, 0x1234);
         }},
        // No block type: nothing is loaded, the pull-down closes.
        {{{104, 104}}, {kInfo}},
        // The directory display waits for a key.
        {{{21, 21}}, {}, "Directory of project: "},
        // The project change: the chooser, left with Esc.
        {{{22, 22}}, {}, "Select project:"},
        // The configurator runs with the bar hidden, only its bus part not:
        // on a project of a shipped type its window and page menu, left
        // with Esc (its DB002 holds the configuration: nothing to write).
        {{{24, 25}, {103, 103}}, {kInfo, "checkBasicData 20543", kInfo}, "ZLK CONFIGURATION", false, {},
         configuredPlant, unconfiguredPlant},
        // Entry 69 writes the documentation of the project's (empty) bus
        // configuration, and refreshes the summary of the saved one.
        {{{69, 69}}, {"checkBasicData 20543", "readSavedBusConfig 2"}, nullptr, false, {},
         [this, &lastBlock] { lastBlock = session().lastBlockName; },
         [this, &lastBlock](int16_t) {
             EXPECT_TRUE(dir.exists("PLANT/PLANT.HTM"));
             std::strcpy(session().lastBlockName, lastBlock.c_str());
         }},
        // The comparisons of two projects, printed and shown: the chooser,
        // left with Esc.
        {{{29, 29}}, {"compareBlocks 5 0 session"}, nullptr, false, {kEsc}},
        {{{42, 42}}, {"compareBlocks 0 0 session"}, nullptr, false, {kEsc}},
        {{{43, 43}}, {"compareBlocks 1 0 session"}, nullptr, false, {kEsc}},
        // Without a linked program file the comparison names it (841).
        {{{44, 44}}, {"compareBlocks 3 0 session"}, nullptr, false, {}, {},
         [](int16_t) {
             EXPECT_EQ(lastMessageNumber(), 841);
             showMessage(kMsgRemoveByFlags, kRemoveMessageLine);
         }},
        // The header editor runs with the bar hidden.
        {{{31, 31}}, {kInfo, kInfo}, "Edit Block Header"},
        // The editor of the presentation (LAD) on the block.
        // The editor closes the information window that the header editor
        // left open.
        {{{32, 32}}, {kInfoClosed, "kedit 0 0"}, nullptr, false, {}, changedPb002},
        {{{34, 35}}, {"kedit 0 0"}, nullptr, false, {}, changedPb002},
        // The allocation table window takes the key that leaves it.
        {{{36, 36}}, {}, nullptr, false, {kEsc}},
        // The rewiring editor, left with Esc and the answer Yes.
        {{{37, 37}}, {"showCrossReferenceForRewiring 0 32752", "showCrossReferenceForRewiring 0 32767"},
         nullptr, false, {kEsc, kEnter}, [] { clearBlockModified(); clearAllocationTableModified(); }},
        // The linker: the project has no OB101 to link and no saved report
        // to show (its work area sized by the saved bus configuration).
        {{{100, 100}, {105, 105}}, {}, nullptr, false, {}, [] { clearBlockModified(); },
         [](int16_t code) {
             EXPECT_EQ(lastMessageNumber(), msg::kOb101Missing) << code;
             clearMessageLines();
         }},
        {{{41, 41}, {102, 102}}, {"readSavedBusConfig 1"}, nullptr, false, {}, [] { clearBlockModified(); },
         [](int16_t code) {
             EXPECT_EQ(lastMessageNumber(), msg::kNoSavedLinkReport) << code;
             clearMessageLines();
         }},
        {{{46, 46}}, {}, "Old password:"},
        // The documentation items that need no key (each of them is
        // checked with its own printout in the documentation tests).
        // The program structure is built and shown: the keys typed ahead
        // meet the stop question of the build first (No), then the tree.
        {{{59, 59}}, {}, nullptr, true, {kEsc, 'n', kEnter, kEsc}, [] { clearBlockModified(); }},
        // The cross-reference lists: the dialogs left with Esc; the
        // project's code blocks give no use to list, and 279 is no list.
        {{{270, 272}, {276, 276}, {278, 278}}, {"showCrossReferenceList #"}, nullptr, true, {kEsc},
         [] { clearBlockModified(); }},
        {{{273, 275}, {277, 277}, {279, 279}}, {"showCrossReferenceList #"}, nullptr, true, {},
         [] { clearBlockModified(); },
         [](int16_t code) {
             EXPECT_EQ(lastMessageNumber(), code == 279 ? msg::kNotAvailable : msg::kNoCrossReferences) << code;
             clearMessageLines();
         }},
        // The page footer (61) and header (65) editors on the project's
        // templates, left at once: nothing changed, nothing asked.
        {{{61, 61}}, {}, "Footer", false, {}, projectTemplates},
        {{{65, 65}}, {}, "Header", false, {}, projectTemplates},
        // The one printer file of the program directory is loaded without
        // a list.
        {{{62, 62}}, {}, nullptr, false, {}, onePrinterFile,
         [this](int16_t) {
             EXPECT_EQ(std::string(session().printerFile), dir.file("STANDARD.DRU"));
             EXPECT_EQ(session().pageWidth, 132);
         }},
        // The printer file editor on the one printer file, left with Esc.
        {{{63, 63}}, {}, "Printer file: ", false, {}, onePrinterFile},
        // The printer selection, left with Esc.
        {{{64, 64}}, {}, "Select printer"},
        {{{71, 71}, {111, 111}}, {kInfo, "onlineSession #", kInfo}},
        // Deleting: each command deletes blocks of the project (the chosen
        // ones after Enter in the selection), asks whether to list them and
        // whether to undo; yes brings every block back.  The keys come at
        // the waits: the deletion polls the keyboard between blocks.
        {{{240, 240}, {246, 249}, {280, 280}}, {}, nullptr, false, {},
         [&] { deletionKeys({keyN, enter, keyY, enter}); }, blocksBack},
        {{{241, 245}, {281, 284}}, {}, nullptr, false, {},
         [&] { deletionKeys({enter, keyN, enter, keyY, enter}); }, blocksBack},
        // Importing: the project chooser of the source, left with Esc.
        {{{250, 264}, {266, 266}, {268, 269}}, {}, "Select project:", false, {},
         [] { clearBlockModified(); }},
        {{{314, 314}}, {}, "Online Timeout"},
    };
    for (const DispatchCase& c : cases) {
        for (const auto& [first, last] : c.ranges) {
            for (int16_t code = first; code <= last; ++code) {
                if (mainMenuTable[1]->window < 0) openProjectPulldown();
                plat::clearCallTrace();
                g_onlineListFlag = 0;
                session().presentation = 3;
                frame.documentationWords[0] = frame.documentationWords[1] = 77;
                words()[1] = 0;
                if (c.dialog != nullptr) {
                    console.clearLogs();
                    press({kEsc});
                }
                for (int k : c.keys) press({k});
                if (c.before) c.before();
                if (c.closesPrintOutput) {
                    // An open print output with a line not yet written.
                    g_printOutputKind = 3;
                    std::strcpy(g_printDeviceName, "DOC.PRN");
                    plat::fileDelete(dir.file("DOC.PRN"));
                    ASSERT_EQ(openPrintOutput(1, session()), 1) << code;
                    ASSERT_EQ(startPrinterJob(session()), 1) << code;
                    ASSERT_EQ(printText(131, "page", 1), 1) << code;
                }
                dispatchMenuCode(frame, code);
                EXPECT_EQ(withoutBusConfiguratorSteps(trace()), withCode(c.trace, code)) << code;
                if (c.after) c.after(code);
                if (!c.keys.empty()) {
                    EXPECT_EQ(console.pendingEvents(), 0u) << code;
                }
                if (c.dialog != nullptr) {
                    EXPECT_TRUE(written(c.dialog)) << code;
                    EXPECT_EQ(console.pendingEvents(), 0u) << code;
                }
                EXPECT_EQ(lastMessageNumber(), 0) << code;
                if (code == 71 || code == 111) {
                    EXPECT_EQ(g_onlineListFlag, 1) << code;
                }
                if (c.closesPrintOutput) {
                    EXPECT_EQ(g_printHandle, -1) << code;
                    EXPECT_EQ(g_printJobOpen, 0) << code;
                    EXPECT_EQ(testing_support::readFile(dir.file("DOC.PRN")), "page") << code;
                    // The documentation works with main's two words and
                    // leaves the presentation as it found it.
                    EXPECT_EQ(frame.documentationWords[0], 0) << code;
                    EXPECT_EQ(frame.documentationWords[1], 9999) << code;
                    EXPECT_EQ(session().presentation, 3) << code;
                }
            }
        }
    }
}

TEST_F(MainLoop, CodesWithoutActionShowMessage82) {
    start(3);
    for (int16_t code : {18, 23, 60, 101, 328, 329, 999}) {
        plat::clearCallTrace();
        EXPECT_EQ(dispatchMenuCode(frame, code), 0) << code;
        EXPECT_EQ(lastMessageNumber(), msg::kNotAvailable) << code;
        EXPECT_TRUE(trace().empty()) << code;
        clearMessageLines();
    }
    // The bus part of the configuration does nothing in a standard program.
    dispatchMenuCode(frame, 69);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(MainLoop, SavingTheAllocationTableNeedsItOpen) {
    start(3);
    session().allocationTableOpen = 0;
    dispatchMenuCode(frame, 12);
    EXPECT_EQ(lastMessageNumber(), msg::kAllocationTableNotOpen);
    EXPECT_TRUE(trace().empty());
}

TEST_F(MainLoop, ProjectChangeGoesOnOnlyWithAUsableProject) {
    start(3);
    // The project that the change opened, with the last block's file.
    const std::string project = dir.file("PLANT");
    std::filesystem::create_directory(project);
    std::strcpy(session().projectPath, project.c_str());
    std::vector<uint16_t> words = testing_support::blockHeader(0x50, 0, 0x8001);
    words.insert(words.end(), {0x1000, 0x0001, 0xF400, 0x0000});
    testing_support::sealImage(words, false);
    dir.write("PLANT/OB001.BIN", testing_support::blockFile(3, words));

    // A usable project: the last block is read again, without a message
    // for a missing file; a block that cannot be read is forgotten.
    const struct {
        const char* block;
        const char* kept;
        uint16_t identity;
    } cases[] = {{"OB001", "OB001", 0x8001}, {"OB002", "", 0}};
    testing_support::copyListTemplate(dir.path());
    for (const auto& c : cases) {
        plat::clearCallTrace();
        console.clearLogs();
        std::strcpy(session().lastBlockName, c.block);
        // The chooser starts on the open project: "." chooses it again.
        press({kEnter});
        dispatchMenuCode(frame, 22);
        EXPECT_TRUE(written("Select project:")) << c.block;
        EXPECT_EQ(console.pendingEvents(), 0u) << c.block;
        EXPECT_EQ(std::string(session().projectPath), project);
        EXPECT_LT(g_projectState, 2) << c.block;
        EXPECT_TRUE(dir.exists("PLANT/PLANT.ZWL"));
        EXPECT_STREQ(session().lastBlockName, c.kept);
        EXPECT_EQ(context().image[1].operand, c.identity) << c.block;
        EXPECT_EQ(lastMessageNumber(), 0) << c.block;
        EXPECT_EQ(g_programKind, 3);
        EXPECT_NE(console.rowText(24).find("Project:"), std::string::npos);
    }
}

// A change that leaves a project open goes on in the main menu: a project
// created in the change is open and empty, as one created at start-up.
// Only a change that leaves no project open ends the program, as Exit
// does: the settings written, the work files gone.
TEST_F(MainLoop, ProjectChangeEndsTheProgramOnlyWhenItLeavesNoProjectOpen) {
    start(3);
    testing_support::copyListTemplate(dir.path());
    const std::string plant = dir.file("PLANT");
    const std::string fresh = dir.file("NEW/PLANT2");
    const auto gone = [&] { std::filesystem::remove_all(plant); };
    const struct {
        const char* what;
        std::function<void()> before;
        std::vector<plat::InputEvent> keys;
        std::string project;  // projectPath afterwards
        uint16_t state;
        bool ends;
    } cases[] = {
        {"a typed directory created", {}, testing_support::typedProjectKeys(fresh, true), fresh,
         kProjectCreated, false},
        // The chooser starts on the open project, whose directory is gone:
        // "." chooses it, and it is made again.
        {"the open project's directory made again", gone,
         {testing_support::keys::kEnter, testing_support::keys::kYes, testing_support::keys::kEnter},
         plant, kProjectCreated, false},
        // Settings of the other kind were found for the open project; the
        // chooser is left, the project stays.
        {"the chooser left", [] { g_projectState = kProjectSettingsOfOtherKind; },
         {testing_support::keys::kEsc}, plant, kProjectSettingsOfOtherKind, false},
        {"the open project's directory not made again", gone,
         {testing_support::keys::kEnter, testing_support::keys::kNo, testing_support::keys::kEnter},
         plant, kProjectAskCreate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.file("NEW"));
        std::filesystem::create_directories(plant);
        std::strcpy(session().projectPath, plant.c_str());
        std::remove(dir.file(kStandardSettingsFile).c_str());
        for (const char* name : {"LT.TMP", "TEMPKOMM", "TEMPZULI"}) dir.write(name, "x");
        g_projectState = kProjectSettingsOfKind;
        if (c.before) c.before();
        for (const plat::InputEvent& key : c.keys) console.scriptEvent(key);
        console.clearLogs();

        int ended = -1;
        try {
            dispatchMenuCode(frame, 22);
        } catch (const ProcessEnded& end) {
            ended = end.code;
        }
        EXPECT_EQ(console.pendingEvents(), 0u);
        EXPECT_EQ(std::string(session().projectPath), c.project);
        EXPECT_EQ(g_projectState, c.state);
        if (c.ends) {
            EXPECT_EQ(ended, 1);
            EXPECT_TRUE(dir.exists(kStandardSettingsFile));
            for (const char* name : {"LT.TMP", "TEMPKOMM", "TEMPZULI"}) EXPECT_FALSE(dir.exists(name));
            continue;
        }
        EXPECT_EQ(ended, -1);
        EXPECT_EQ(g_programKind, 3);
        EXPECT_TRUE(std::filesystem::is_directory(c.project));
        EXPECT_EQ(plat::currentDirectory(), c.project);
        const std::string name = c.project.substr(c.project.rfind('/') + 1);
        EXPECT_NE(console.rowText(24).find("/" + name), std::string::npos) << console.rowText(24);
        // The next pass runs the main menu bar, which Esc leaves.
        press({kEsc});
        EXPECT_EQ(runUntilEnd(1), -1);
        EXPECT_EQ(console.pendingEvents(), 0u);
        EXPECT_TRUE(dir.exists("LT.TMP"));
    }
}

TEST_F(MainLoop, ColourItemsRunTheColourEditor) {
    start(3);
    g_colorEditorActive = 0x12;
    press({kEsc});  // the picker of "Main menu active" left
    EXPECT_EQ(dispatchMenuCode(frame, 120), 1);
    EXPECT_EQ(console.pendingEvents(), 0u);
    EXPECT_EQ(dispatchMenuCode(frame, 138), 1);  // the delivery colours back
    EXPECT_EQ(g_colorEditorActive, colorDefaultTable[2]);
}

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

TEST_F(MainLoop, OptionsSetTheirFieldsAndTheNextBarShowsTheMarks) {
    start(3);
    struct Case {
        int16_t code;
        std::function<void(SessionRecord&)> before;
        std::function<bool(const SessionRecord&)> after;
        std::vector<uint16_t> marks;  // the items marked in the next bar
    };
    const Case cases[] = {
        {72, [](SessionRecord& s) { s.presentation = s.chosenPresentation = 3; },
         [](const SessionRecord& s) { return s.presentation == 1 && s.chosenPresentation == 1; },
         {72}},
        {74, [](SessionRecord& s) { s.presentation = s.chosenPresentation = 1; },
         [](const SessionRecord& s) { return s.presentation == 3 && s.chosenPresentation == 3; },
         {74}},
        {204, [](SessionRecord& s) { s.printTags = 0; },
         [](const SessionRecord& s) { return s.printTags == 1; }, {204}},
        {205, [](SessionRecord& s) { s.printTags = 1; },
         [](const SessionRecord& s) { return s.printTags == 0; }, {205}},
        {304, [](SessionRecord& s) { s.hardcopyComments = 0; },
         [](const SessionRecord& s) { return s.hardcopyComments == 1; }, {304}},
        {305, [](SessionRecord& s) { s.hardcopyComments = 1; },
         [](const SessionRecord& s) { return s.hardcopyComments == 0; }, {305}},
        {306, [](SessionRecord& s) { s.hardcopyHeader = 0; },
         [](const SessionRecord& s) { return s.hardcopyHeader == 1; }, {306}},
        {307, [](SessionRecord& s) { s.hardcopyHeader = 1; },
         [](const SessionRecord& s) { return s.hardcopyHeader == 0; }, {307}},
        {308, [](SessionRecord& s) { s.hardcopyFooter = 0; },
         [](const SessionRecord& s) { return s.hardcopyFooter == 1; }, {308}},
        {309, [](SessionRecord& s) { s.hardcopyFooter = 1; },
         [](const SessionRecord& s) { return s.hardcopyFooter == 0; }, {309}},
        {310, [](SessionRecord& s) { s.comPort = 2; },
         [](const SessionRecord& s) { return s.comPort == 0; }, {310}},
        {311, [](SessionRecord& s) { s.comPort = 0; },
         [](const SessionRecord& s) { return s.comPort == 1; }, {311}},
        {312, [](SessionRecord& s) { s.comPort = 0; },
         [](const SessionRecord& s) { return s.comPort == 2; }, {312}},
        {313, [](SessionRecord& s) { s.comPort = 0; },
         [](const SessionRecord& s) { return s.comPort == 3; }, {313}},
        {302, [](SessionRecord& s) { s.longTextDisplay = 0; },
         [](const SessionRecord& s) { return s.longTextDisplay == 1 && g_longTextDisplay == 1; },
         {}},
        {303, [](SessionRecord& s) { s.longTextDisplay = 1; },
         [](const SessionRecord& s) { return s.longTextDisplay == 0 && g_longTextDisplay == 0; },
         {}},
        // 321 takes the name away with date and name sort; 322 gives the
        // date with the name.
        {321, [](SessionRecord& s) { s.directoryOptions = 0xFF; },
         [](const SessionRecord& s) { return s.directoryOptions == 0xF1; },
         {321, 323, 324, 327, 330, 332, 334, 336}},
        {322, [](SessionRecord& s) { s.directoryOptions = 0x00; },
         [](const SessionRecord& s) { return s.directoryOptions == 0x06; },
         {320, 322, 325, 327, 331, 333, 335, 337}},
        {326, [](SessionRecord& s) { s.directoryOptions = 0x00; },
         [](const SessionRecord& s) { return s.directoryOptions == 0x0A; }, {320, 323, 325, 326}},
        {325, [](SessionRecord& s) { s.directoryOptions = 0x0F; },
         [](const SessionRecord& s) { return s.directoryOptions == 0x0E; }, {320, 322, 325, 326}},
        // The online directory's options keep the project directory's bits.
        {331, [](SessionRecord& s) { s.directoryOptions = 0xFF; },
         [](const SessionRecord& s) { return s.directoryOptions == 0x1F; },
         {320, 322, 324, 326, 331, 333, 334, 337}},
        {336, [](SessionRecord& s) { s.directoryOptions = 0x01; },
         [](const SessionRecord& s) { return s.directoryOptions == 0xA1; },
         {321, 323, 324, 327, 330, 333, 335, 336}},
    };
    // The other items of the option's group.
    auto others = [](uint16_t code) -> std::vector<uint16_t> {
        if (code == 72 || code == 74) return {static_cast<uint16_t>(code == 72 ? 74 : 72)};
        if (code >= 310 && code <= 313) {
            std::vector<uint16_t> ports;
            for (uint16_t p = 310; p <= 313; ++p)
                if (p != code) ports.push_back(p);
            return ports;
        }
        return {static_cast<uint16_t>(code ^ 1)};
    };
    for (const Case& c : cases) {
        c.before(session());
        EXPECT_EQ(dispatchMenuCode(frame, c.code), 0) << c.code;
        EXPECT_TRUE(c.after(session())) << c.code;
        press({kEsc});  // the next bar, left at once
        mainMenuPass(frame);
        for (uint16_t mark : c.marks) {
            EXPECT_TRUE(marked(mark)) << c.code << " marks " << mark;
            for (uint16_t other : others(mark))
                EXPECT_FALSE(marked(other)) << c.code << " does not mark " << other;
        }
    }
}

TEST_F(MainLoop, AnotherComPortForgetsTheStationAddress) {
    start(3);
    const struct {
        uint16_t port;
        int16_t code;
        uint16_t station;
    } cases[] = {
        {1, 311, 0x123},  // COM2 again: the station stays
        {1, 310, 0xFFF},
        {0, 313, 0xFFF},
        {3, 313, 0x123},
    };
    for (const auto& c : cases) {
        session().comPort = c.port;
        g_stationAddress = 0x123;
        dispatchMenuCode(frame, c.code);
        EXPECT_EQ(session().comPort, c.code - 310) << c.code;
        EXPECT_EQ(g_stationAddress, c.station) << c.port << " " << c.code;
    }
}

TEST_F(MainLoop, OpeningAndClosingTheAllocationTable) {
    start(3);
    // Opening the table opens the project again with its list.
    const std::string project = dir.file("PLANT");
    ASSERT_TRUE(plat::makeDirectory(project));
    dir.write("PLANT/PLANT.ZWL", testing_support::listWithOneEntry(testing_support::kSt));
    std::strcpy(session().projectPath, project.c_str());
    session().allocationTableOpen = 0;
    g_longTextDisplay = 1;
    session().longTextDisplay = 0;
    dispatchMenuCode(frame, 300);
    EXPECT_TRUE(traceOfCommands().empty());
    EXPECT_EQ(std::string(session().projectPath), project);
    EXPECT_EQ(context().operandWords[0], 0x1234);
    EXPECT_EQ(session().allocationTableOpen, 1);
    EXPECT_EQ(session().longTextDisplay, 1);

    g_longTextDisplay = 0;
    EXPECT_EQ(dispatchMenuCode(frame, 301), 1);
    EXPECT_EQ(session().allocationTableOpen, 0);
    EXPECT_EQ(session().longTextDisplay, 0);
    EXPECT_EQ(g_longTextDisplay, 1);
    EXPECT_EQ(context().operandWords[0], 0);

    // 302 while the table is closed keeps only the option for later.
    dispatchMenuCode(frame, 303);
    dispatchMenuCode(frame, 302);
    EXPECT_EQ(g_longTextDisplay, 1);
    EXPECT_EQ(session().longTextDisplay, 0);
}

// ---------------------------------------------------------------------------
// The loop: hotkeys, the line message, the queue
// ---------------------------------------------------------------------------

TEST_F(MainLoop, HotkeyResultReopensTheBarOnItsPulldown) {
    start(3);
    const struct {
        uint16_t lastResult;
        std::vector<int> keys;
        Trace trace;
    } cases[] = {
        // "P": the Project pull-down opens, "d" there is "Project directory",
        // which Esc ends.
        {1360, {'d', kEsc}, {kInfo, kInfoClosed}},
        // "D": Documentation, "L" there is "Load printer file", which finds
        // no printer file and ends with the next key.
        {1348, {'L', kEsc}, {"showSettingsInfo 3", kInfoClosed}},
        // Results below 32 do nothing: the bar waits as it is.
        {1, {kEsc}, {}},
        {31, {kEsc}, {}},
    };
    for (const auto& c : cases) {
        mainMenu(kMenuCloseAll);
        showSettingsInfo(0);
        plat::clearCallTrace();
        frame.lastResult = c.lastResult;
        words()[1] = 0;
        for (int k : c.keys) press({k});
        mainMenuPass(frame);
        EXPECT_EQ(trace(), c.trace) << c.lastResult;
        EXPECT_EQ(console.pendingEvents(), 0u) << c.lastResult;
        if (c.lastResult == 1360) {
            // The directory was shown, and Esc ended it with its result 1.
            EXPECT_TRUE(written("Directory of project: "));
            EXPECT_EQ(frame.lastResult, 1);
        } else {
            EXPECT_EQ(frame.lastResult, 0) << c.lastResult;
        }
        if (c.lastResult == 1348) {
            EXPECT_TRUE(written("Printer file loaded: "));
        }
    }
}

TEST_F(MainLoop, AltHotkeyInTheBarStartsTheNextPassOnItsPulldown) {
    start(3);
    press({kAltD});
    mainMenuPass(frame);
    EXPECT_EQ(frame.lastResult, 1348);
    EXPECT_TRUE(trace().empty());
    press({'L', kEsc});
    mainMenuPass(frame);
    EXPECT_EQ(trace(), (Trace{"showSettingsInfo 3", kInfoClosed}));
    EXPECT_TRUE(written("Printer file loaded: "));
}

// A pull-down's information page stands beside the open pull-down only: it
// goes when the pull-down is left with Esc or the bar moves on to an item
// without one.  A pull-down opened from it and left keeps the page.
TEST_F(MainLoop, InformationPageGoesWithItsPulldown) {
    start(3);
    const std::string kDocumentationInfo = "showSettingsInfo 3";
    const struct {
        const char* what;
        std::vector<int> keys;
        Trace trace;
    } cases[] = {
        {"Project, Esc", {'p', kEsc, kEsc}, {kInfo, kInfoClosed}},
        {"Off-line, Esc", {'i', kEsc, kEsc}, {"showSettingsInfo 2", kInfoClosed}},
        {"Documentation, its STL printouts, Esc twice", {'d', 'b', kEsc, kEsc, kEsc},
         {kDocumentationInfo, kInfoClosed}},
        {"Documentation, Right to On-line", {'d', kRight, kEsc}, {kDocumentationInfo, kInfoClosed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mainMenu(kMenuCloseAll);
        mainMenuTable[0]->current = 0;
        showSettingsInfo(0);
        plat::clearCallTrace();
        for (int k : c.keys) press({k});
        mainMenuPass(frame);
        EXPECT_EQ(trace(), c.trace);
        EXPECT_EQ(console.pendingEvents(), 0u);
        EXPECT_EQ(g_mainInfoWindowOpen, 0);
        EXPECT_EQ(console.screenText().find("Settings"), std::string::npos) << console.screenText();
    }
}

TEST_F(MainLoop, LineMessageIsAcknowledgedBeforeTheBar) {
    start(3);
    showMessage(kMsgLine, msg::kNotAvailable);
    ASSERT_EQ(lastMessageNumber(), msg::kNotAvailable);
    // "p" acknowledges the message; it does not open the Project pull-down.
    press({'p', kEsc});
    mainMenuPass(frame);
    EXPECT_TRUE(written("<... Press any key >"));
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(console.pendingEvents(), 0u);
}

TEST_F(MainLoop, QueuedLoadBlockShowsTheBlockSelection) {
    start(3);
    openProjectWithBlocks("PLANT");
    session().presentation = 1;
    const struct {
        std::vector<int> keys;
        bool editorOpens;   // in the pass of the popup menu
        uint16_t word1;     // after it
        uint16_t lastResult;
        Trace second;       // the next pass
        std::vector<int> secondKeys;
    } cases[] = {
        // Esc ends the command; word 2 runs next.
        {{kEsc}, false, 71, 0, {"onlineSession 71"}, {}},
        // "s" loads a standard function block chosen in the selection
        // window, and the editor of the presentation (STL) opens on it:
        // its result 1 (left normally) is the last result.
        {{'s', kEnter, kEsc}, true, 71, 1, {"onlineSession 71"}, {}},
        // Alt+D reopens the bar on "Documentation", without the queue.
        {{kAltD}, false, 0, 1348, {"showSettingsInfo 3", kInfoClosed}, {'L', kEsc}},
    };
    for (const auto& c : cases) {
        console.clearLogs();
        plat::clearCallTrace();
        words()[1] = 10;
        words()[2] = 71;
        for (int k : c.keys) press({k});
        mainMenuPass(frame);
        // Popup menu 0 with its frame at column 40, row 12.
        EXPECT_TRUE(written("Select SB", 42, 16));
        EXPECT_TRUE(written("Block selection", -1, 12));
        EXPECT_TRUE(trace().empty());
        // The statement-list editor's soft-key bar, with F9 "Command".
        EXPECT_EQ(written("Command", -1, 24), c.editorOpens);
        if (c.editorOpens) {
            EXPECT_STREQ(session().lastBlockName, "SB001");
        }
        EXPECT_EQ(words()[1], c.word1);
        EXPECT_EQ(frame.lastResult, c.lastResult);

        plat::clearCallTrace();
        for (int k : c.secondKeys) press({k});
        mainMenuPass(frame);
        EXPECT_EQ(trace(), c.second);
        EXPECT_EQ(words()[1], 0);
        EXPECT_EQ(console.pendingEvents(), 0u);
        if (c.second[0] == "onlineSession 71") {
            EXPECT_EQ(g_onlineListFlag, 1);
        }
    }
}

TEST_F(MainLoop, QueueMovesWordTwoUpAndKeepsIt) {
    start(3);
    words()[1] = 21;
    words()[2] = 64;
    press({kEsc});  // ends the project directory
    mainMenuPass(frame);
    EXPECT_EQ(words()[0], 21);
    EXPECT_EQ(words()[1], 64);
    EXPECT_EQ(words()[2], 64);
    EXPECT_TRUE(written("Directory of project: "));
    // Word 2 stays: it runs again until an entry function rewrites it.  Esc
    // leaves the printer selection each time.
    for (int pass = 0; pass < 2; ++pass) {
        console.clearLogs();
        press({kEsc});
        mainMenuPass(frame);
        EXPECT_TRUE(written("Select printer")) << pass;
        EXPECT_EQ(words()[1], 64) << pass;
    }
    EXPECT_TRUE(trace().empty());
}

TEST_F(MainLoop, LinkFromTheOnlineSessionRunsTheLinkThenTheSessionAgain) {
    start(2);
    // As the dynamic display leaves the online session.
    words()[1] = 105;
    words()[2] = 0;
    // The linker finds no OB101 in the project: 601, and 111 queued.
    mainMenuPass(frame);
    EXPECT_EQ(trace(), Trace{});
    EXPECT_EQ(lastMessageNumber(), msg::kOb101Missing);
    clearMessageLines();
    EXPECT_EQ(words()[1], 111);
    mainMenuPass(frame);
    EXPECT_EQ(trace(), (Trace{"onlineSession 111"}));
    EXPECT_EQ(words()[0], 71);
    EXPECT_EQ(words()[1], 0);
    EXPECT_EQ(g_onlineListFlag, 1);
}

// ---------------------------------------------------------------------------
// The save question
// ---------------------------------------------------------------------------

TEST_F(MainLoop, SaveQuestion) {
    start(3);
    struct Case {
        const char* what;
        uint16_t mode;
        uint16_t blockModified, tableModified, tableOpen;
        const char* blockName;
        std::vector<int> keys;
        int16_t result;
        // The block file that a yes saved; the line message shown.
        const char* saved;
        uint16_t blockAfter, tableAfter;
        bool tableEmptied;
        uint8_t blockFlags = 0;
        uint16_t message = 0;
    };
    const uint8_t kLockedProgramBlock = 0x54;
    const Case cases[] = {
        {"nothing changed", 3, 0, 0, 1, "OB001", {}, 1, nullptr, 0, 0, false},
        {"no name: no block question", 1, 77, 0, 1, "", {}, 1, nullptr, 0, 0, false},
        {"block N", 1, 77, 0, 1, "OB001", {'n', kEnter}, 1, nullptr, 0, 0, false},
        {"block Esc", 1, 77, 0, 1, "OB001", {kEsc}, 0, nullptr, 77, 0, false},
        {"block Y", 1, 77, 0, 1, "OB001", {'y', kEnter}, 1, "OB001.BIN", 0, 0, false},
        // Nothing could be saved: the change stays, and nothing goes on.
        {"block Y, locked", 1, 77, 0, 1, "OB001", {'y', kEnter}, 0, nullptr, 77, 0, false,
         kLockedProgramBlock, msg::kLockedNotSaved},
        // A hotkey asks again.
        {"block hotkey", 1, 77, 0, 1, "OB001", {kAltP, 'n', kEnter}, 1, nullptr, 0, 0, false},
        {"table not asked in mode 1", 1, 0, 1, 1, "OB001", {}, 1, nullptr, 0, 1, false},
        {"table N", 2, 77, 1, 1, "OB001", {'n', kEnter}, 1, nullptr, 77, 0, true},
        {"table closed: no question", 2, 0, 1, 0, "OB001", {}, 1, nullptr, 0, 1, false},
        {"table Esc", 2, 0, 1, 1, "OB001", {kEsc}, 0, nullptr, 0, 1, false},
        {"table Y", 2, 0, 1, 1, "OB001", {'y', kEnter}, 1, nullptr, 0, 0, false},
        {"table hotkey", 2, 0, 1, 1, "OB001", {kAltD, kEsc}, 0, nullptr, 0, 1, false},
        {"both N", 3, 77, 1, 1, "OB001", {'n', kEnter, 'n', kEnter}, 1, nullptr, 0, 0, true},
        {"block Esc: no table question", 3, 77, 1, 1, "OB001", {kEsc}, 0, nullptr, 77, 1, false},
        // With 0x20 the discarded table is read again from the project's
        // list, named after the project: its one entry comes back.
        {"table N reloads", 0x23, 0, 1, 1, "OB001", {'n', kEnter}, 1, nullptr, 0, 0, false},
    };
    const std::string project = dir.file("PLANT12345");
    ASSERT_TRUE(plat::makeDirectory(project));
    std::strcpy(session().projectPath, project.c_str());
    for (const Case& c : cases) {
        plat::clearCallTrace();
        // The project's list with its one entry, and no block file yet.
        dir.write("PLANT12345/PLANT123.ZWL", testing_support::listWithOneEntry(testing_support::kSt));
        plat::fileDelete(dir.file("PLANT12345/OB001.BIN"));
        editedBlock("OB001", 0x8001, c.blockFlags);
        g_blockModified = c.blockModified;
        g_allocTableModified = c.tableModified;
        session().allocationTableOpen = c.tableOpen;
        std::strcpy(session().lastBlockName, c.blockName);
        context().operandWords[0] = 0x55;
        for (int k : c.keys) press({k});
        EXPECT_EQ(confirmSaveChanges(context(), session(), c.mode), c.result) << c.what;
        EXPECT_TRUE(trace().empty()) << c.what;
        EXPECT_EQ(dir.exists("PLANT12345/OB001.BIN"), c.saved != nullptr) << c.what;
        EXPECT_EQ(g_blockModified, c.blockAfter) << c.what;
        EXPECT_EQ(g_allocTableModified, c.tableAfter) << c.what;
        EXPECT_EQ(context().operandWords[0] == 0, c.tableEmptied) << c.what;
        EXPECT_EQ(lastMessageNumber(), c.message) << c.what;
        EXPECT_EQ(console.pendingEvents(), 0u) << c.what;
        clearMessageLines();
    }
    // The last case read the project's list again.
    EXPECT_EQ(context().operandWords[0], 0x1234);
}

TEST_F(MainLoop, SaveQuestionOfTheBlockHasItsHelp) {
    start(3);
    g_blockModified = 77;
    std::strcpy(session().lastBlockName, "PB007");
    press({kF1, kEsc, 'n', kEnter});
    EXPECT_EQ(confirmSaveChanges(context(), session(), 1), 1);
    EXPECT_TRUE(written("Block PB007 has been changed"));
    EXPECT_TRUE(written("Save the changed block"));
}

// ---------------------------------------------------------------------------
// Exit
// ---------------------------------------------------------------------------

TEST_F(MainLoop, ExitWithNothingChangedEndsAtOnce) {
    start(3);
    for (const char* name : {"LT.TMP", "TEMPKOMM", "TEMPZULI"}) dir.write(name, "x");
    words()[1] = 99;
    EXPECT_EQ(runUntilEnd(1), 1);
    EXPECT_TRUE(trace().empty());
    // The settings were written on the way out.
    EXPECT_EQ(testing_support::readFile(dir.file(kStandardSettingsFile)).size(), 1032u);
    for (const char* name : {"LT.TMP", "TEMPKOMM", "TEMPZULI"}) EXPECT_FALSE(dir.exists(name));
}

TEST_F(MainLoop, ExitAsksForAChangedBlock) {
    start(3);
    g_blockModified = 77;
    std::strcpy(session().lastBlockName, "OB001");
    press({'e', kEsc});  // Exit in the bar, Esc at the question
    mainMenuPass(frame);
    EXPECT_TRUE(trace().empty());
    EXPECT_FALSE(dir.exists(kStandardSettingsFile));
    EXPECT_EQ(g_blockModified, 77);
    press({'e', 'n', kEnter});
    EXPECT_EQ(runUntilEnd(1), 1);
    EXPECT_TRUE(trace().empty());
    EXPECT_TRUE(dir.exists(kStandardSettingsFile));
}

TEST_F(MainLoop, WithoutProgramKindEveryPassRunsExit) {
    start(3);
    g_programKind = 0;
    g_blockModified = 77;
    std::strcpy(session().lastBlockName, "OB001");
    words()[1] = 21;  // not run: nothing but Exit
    press({kEsc, kEsc, 'n', kEnter});
    EXPECT_EQ(runUntilEnd(), 1);
    EXPECT_TRUE(trace().empty());
    // Without a program kind no settings file is written.
    EXPECT_FALSE(dir.exists(kStandardSettingsFile));
    EXPECT_FALSE(dir.exists(kFailSafeSettingsFile));
    EXPECT_EQ(console.pendingEvents(), 0u);
}

TEST_F(MainLoop, SwitchOfTheProgramKindChoosesAProjectWhenItHasNone) {
    start(3);
    const std::string plant = dir.file("PLANT");
    ASSERT_TRUE(plat::makeDirectory(plant));
    std::strcpy(session().projectPath, plant.c_str());
    // The fail-safe settings name no project.
    testing_support::programSettingsFile(2)
        .raw(testing_support::program_settings::kPasswordHash, passwordHash())
        .write(dir.file(kFailSafeSettingsFile));
    typePassword();
    const std::string safe = dir.file("SAFE");
    ASSERT_TRUE(plat::makeDirectory(safe));
    testing_support::copyListTemplate(dir.path());
    // The project selection opens; the user types the path of a project.
    testing_support::scriptTypedProject(console, safe, false);
    dispatchMenuCode(frame, 45);
    EXPECT_EQ(trace(), (Trace{"checkLinkedProgramFile"}));
    EXPECT_TRUE(written("Select project:"));
    EXPECT_EQ(std::string(session().projectPath), safe);
    EXPECT_EQ(g_programKind, 2);
    // Back to the standard kind, whose settings name PLANT: it is opened.
    plat::clearCallTrace();
    dispatchMenuCode(frame, 45);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(std::string(session().projectPath), plant);
    EXPECT_EQ(g_programKind, 3);
    EXPECT_EQ(console.pendingEvents(), 0u);
    // Esc at the save question: no switch.
    g_blockModified = 77;
    std::strcpy(session().lastBlockName, "OB001");
    plat::clearCallTrace();
    press({kEsc});
    EXPECT_EQ(dispatchMenuCode(frame, 45), 0);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(g_programKind, 3);
}

// ---------------------------------------------------------------------------
// The status line
// ---------------------------------------------------------------------------

TEST_F(MainLoop, StatusLine) {
    start(3);
    const struct {
        uint16_t version;
        const char* path;
        const char* versionText;  // at column 39
        const char* pathText;     // at column 57
    } cases[] = {
        {0x04A0, "/A/B/C", "4.10    ", "/.../B/C"},
        {0x0450, "/PROJ", "4.50    ", "/PROJ   "},
        {0x04F0, "", "4.15    ", "        "},
        {0x04A2, "/A/B", "4.10-(C)", "/A/B    "},
        {0x0300, "/projects/plant/line-12345678901234567890",
         "3.00    ", "/.../plant/line-123456"},
        {0x04A0, "/projects-and-more-than-nineteen", "4.10    ", "/projects-and-more-"},
    };
    for (const auto& c : cases) {
        session().versionWord = c.version;
        std::strcpy(session().projectPath, c.path);
        drawStatusLine(0, session());
        const std::string row = console.rowText(24);
        EXPECT_EQ(row.substr(0, 8), "F1 HELP ");
        EXPECT_EQ(row.substr(12, 27), "Quon   ZLK SW VG  (WIN)  V ");
        EXPECT_EQ(row.substr(39, 8), c.versionText) << c.version;
        EXPECT_EQ(row.substr(48, 9), "Project: ");
        EXPECT_EQ(row.substr(57), std::string(c.pathText) +
                                       std::string(23 - std::strlen(c.pathText), ' '))
            << c.path;
        for (int16_t x = 0; x < 80; ++x)
            ASSERT_EQ(console.cellAt(x, 24).attr, g_colorFootLinePassive) << x;
    }
}

// ---------------------------------------------------------------------------
// Small pieces
// ---------------------------------------------------------------------------

TEST(MainMenuHotkey, MapsTheAltKeysAndTheirCommands) {
    const struct {
        int16_t code;
        uint16_t command;
    } cases[] = {
        {793, 1360}, {791, 1353}, {800, 1348}, {792, 1359}, {786, 1349}, {1360, 1360},
        {1353, 1353}, {1348, 1348}, {1359, 1359}, {1349, 1349}, {31, 0},    {-1, 0},
        {0, 0},      {801, 0},     {1361, 0},   {99, 0},     {-28000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(mainMenuHotkey(c.code), c.command) << c.code;
}

TEST(LinkHeader, StampIsReadLowByteFirstAndCrcHighByteFirst) {
    LinkFileHead header;
    header.bytes[40] = 0x34;
    header.bytes[41] = 0x12;
    header.bytes[42] = 0x78;
    header.bytes[43] = 0x56;
    header.bytes[62] = 0xCD;
    header.bytes[63] = 0xAB;
    EXPECT_EQ(linkHeaderStampWord(header, 0), 0x1234);
    EXPECT_EQ(linkHeaderStampWord(header, 1), 0x5678);
    EXPECT_EQ(linkHeaderCrc(header), 0xCDAB);
}

TEST(ControllerParameters, TheAreaIsClearedWhole) {
    g_controllerParams.controllerType = 7;
    g_controllerParams.reserved[13] = 0xFF;
    g_controllerParams.typeName[31] = 1;
    clearControllerParameterArea();
    EXPECT_EQ(g_controllerParams.controllerType, 0);
    EXPECT_EQ(g_controllerParams.reserved[13], 0);
    EXPECT_EQ(g_controllerParams.typeName[31], 0);
}

}  // namespace
