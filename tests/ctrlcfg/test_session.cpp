// The configurator session konfig run whole on a fail-safe project with the
// shipped catalogues: its entry, windows and page menu, the menu's items by
// the configuration, the presets of faulty parameters and of a missing
// module, leaving with the data blocks in order, the exit and what it
// stores, frees and restores, and its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogues.h"
#include "configsession.h"
#include "link/link.h"
#include "link/messages.h"
#include "linkproject.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::keys::typed;
using testing_support::screenRow;
using Keys = std::vector<plat::InputEvent>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::vector<std::string>& calls() { return plat::callTrace(); }
bool called(const std::string& entry) {
    return std::find(calls().begin(), calls().end(), entry) != calls().end();
}
size_t callIndex(const std::string& entry) {
    return static_cast<size_t>(std::find(calls().begin(), calls().end(), entry) - calls().begin());
}

bool sameParameters(const ControllerParameters& a, const ControllerParameters& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class KonfigSession : public testing_support::ConfigProjectFixture {
protected:
    // Links the project as it stands, with an empty OB101 and the
    // parameters in force; the lines of the link report.
    std::vector<testing_support::ReportLine> linkWithAnEmptyOb101() {
        writeProjectFile("OB101.BIN", testing_support::programBlockFile("OB101", {testing_support::kBlockEndUnit}));
        return linkAsItStands();
    }
    void SetUp() override {
        ConfigProjectFixture::SetUp();
        plat::clearCallTrace();
    }
    void TearDown() override {
        g_configBufferAllocator = savedAllocator_;
        ConfigProjectFixture::TearDown();
    }
    // The screen at the first wait, which shows the page menu.
    const std::string& menuScreen() const { return waitScreens.at(0); }

    void* (*savedAllocator_)(size_t) = g_configBufferAllocator;
};

// ---------------------------------------------------------------------------
// Entry, menu and exit
// ---------------------------------------------------------------------------

TEST_F(KonfigSession, EntersShowsItsWindowsAndMenuAndLeavesAsItFoundTheRun) {
    prepareProject(20, 0xFFFF);  // no selective shutdown, no fieldbus
    const ControllerParameters before = g_controllerParams;
    ControllerParameters* const header = g_configDbHeader;
    uint16_t* const basicData = g_basicDataValues;
    uint16_t* const image = g_ioPointTable;
    g_currentHelpNumber = 1234;
    std::vector<uint16_t> helps;
    // Esc at the menu: DB002 holds the configuration, nothing is asked.
    feedKeys({kEsc}, [&](int) { helps.push_back(g_currentHelpNumber); });
    words.word[0] = 24;
    // A location left by the caller, which finds no page yet.
    words.word[1] = 1;
    words.word[3] = 0x1234;
    words.word[8] = 500;
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(allKeysTaken());

    const std::string& menu = menuScreen();
    EXPECT_EQ(screenRow(menu, 0).find("  ZLK CONFIGURATION "), 30u) << menu;
    // Menu 22 with its frame's corner at column 3, row 3.
    const std::string menuTop = screenRow(menu, 3);
    ASSERT_GT(menuTop.size(), 3u);
    EXPECT_NE(menuTop[2], menuTop[3]) << menu;
    EXPECT_TRUE(contains(menuTop.substr(3), "Configuration")) << menu;
    EXPECT_TRUE(contains(menu, "ZLK type")) << menu;
    EXPECT_TRUE(contains(screenRow(menu, g_screenRows - 1), "Help")) << menu;
    // The page labels loaded, then the location of the command words
    // mapped, then (with the catalogues and the image) the basic data
    // checked.
    EXPECT_LT(callIndex("loadPageLabels"), callIndex("mapConfigLocation 4660 500"));
    EXPECT_LT(callIndex("mapConfigLocation 4660 500"), callIndex("checkBasicData 20543"));
    EXPECT_LT(callIndex("checkBasicData 20543"), calls().size());
    ASSERT_FALSE(helps.empty());

    // Exit: the run's help number, records and parameters as they were;
    // the windows closed.
    EXPECT_EQ(g_currentHelpNumber, 1234);
    EXPECT_EQ(g_configDbHeader, header);
    EXPECT_EQ(g_basicDataValues, basicData);
    EXPECT_EQ(g_ioPointTable, image);
    EXPECT_EQ(g_undoJournal, nullptr);
    EXPECT_FALSE(contains(screen(), "ZLK CONFIGURATION")) << screen();
    EXPECT_FALSE(contains(screen(), "Signal groups")) << screen();
    EXPECT_TRUE(sameParameters(g_controllerParams, before));
}

TEST_F(KonfigSession, TheMenuOffersWhatTheConfigurationHas) {
    struct Case {
        const char* name;
        uint16_t type;
        uint16_t optionBits;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        std::vector<plat::InputEvent> leave;
    };
    const Case cases[] = {
        // Type 20: a fieldbus, no selective shutdown; a DI 16 in slot 0.
        {"fieldbus on", 20, 0xFFFD, {"Keyralink", "Hardware registry", "ZLK start-up password"},
         {"Output pairs", "Signal groups", "Test pulses", "Alarms", "XW-Addresses"},
         {kEsc, kNo, kEnter}},
        // Without the fieldbus nothing is to be written.
        {"fieldbus off", 20, 0xFFFF, {"Basic data"}, {"Keyralink", "Output pairs"}, {kEsc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareProject(c.type, c.optionBits);
        waitScreens.clear();
        feedKeys(c.leave);
        words.word[0] = 24;
        konfig(session(), words);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_FALSE(waitScreens.empty());
        for (const char* item : c.shown) EXPECT_TRUE(contains(menuScreen(), item)) << item << "\n" << menuScreen();
        for (const char* item : c.hidden) EXPECT_FALSE(contains(menuScreen(), item)) << item << "\n" << menuScreen();
    }
}

TEST_F(KonfigSession, CommandSixtyNineWritesTheBusDocumentationWithoutTheMenu) {
    prepareProject(20, 0xFFFD);
    feedKeys({});
    words.word[0] = 69;
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(projectFileExists("PROJ.HTM"));
    EXPECT_TRUE(waitScreens.empty());
    EXPECT_FALSE(called("checkConfiguration"));
}

TEST_F(KonfigSession, TheWorkingBusFilesLiveOnlyWhileTheFieldbusIsConfigured) {
    for (uint16_t optionBits : {uint16_t{0xFFFD}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(optionBits);
        prepareProject(20, optionBits);
        writeProjectFile("ADD.KNF", "add");
        // Esc, and N to writing the fieldbus DBs when the fieldbus is on.
        feedKeys(optionBits == 0xFFFD ? std::vector<plat::InputEvent>{kEsc, kNo, kEnter}
                                      : std::vector<plat::InputEvent>{kEsc});
        words.word[0] = 24;
        konfig(session(), words);
        EXPECT_TRUE(allKeysTaken());
        // Copied at entry; deleted at exit only with the fieldbus.
        EXPECT_EQ(projectFileExists("ADD.KN0"), optionBits == 0xFFFF);
        if (projectFileExists("ADD.KN0")) {
            EXPECT_EQ(readProjectFile("ADD.KN0"), "add");
        }
    }
}

TEST_F(KonfigSession, ADataBlockNameLeavesTheSessionsLastBlock) {
    prepareProject(20, 0xFFFF);
    for (const char* name : {"DB007", "db007", "PB001"}) {
        SCOPED_TRACE(name);
        std::strcpy(session().lastBlockName, name);
        feedKeys({kEsc});
        words.word[0] = 24;
        konfig(session(), words);
        EXPECT_STREQ(session().lastBlockName, name[0] == 'P' ? name : "");
    }
}

// ---------------------------------------------------------------------------
// Presets
// ---------------------------------------------------------------------------

TEST_F(KonfigSession, FaultyParametersGoToTheTypePageWith685) {
    struct Case {
        const char* name;
        uint16_t type;
        uint16_t optionBits;
        uint8_t busDb;
        uint8_t shutdownDb;
    };
    const Case cases[] = {
        {"no type", 0, 0xFFFF, 30, 20},
        {"shutdown on a type without it", 20, 0xFFFE, 30, 20},
        {"shutdown DB 255", 10, 0xFFFE, 30, 255},
        {"fieldbus on a type without it", 10, 0xFFFD, 30, 20},
        {"bus DB 251", 20, 0xFFFD, 251, 20},
        {"bus DB 9", 20, 0xFFFD, 9, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareProject(c.type == 0 ? 20 : c.type, c.optionBits, c.busDb, c.shutdownDb);
        if (c.type == 0) g_controllerParams.controllerType = 0;
        const ControllerParameters before = g_controllerParams;
        const std::string db002 = readProjectFile("DB002.BIN");
        plat::clearCallTrace();
        clearMessageLines();
        // The type page keeps the user until a type is taken: a main-menu
        // hotkey confirmed with Y abandons the session there.
        uint16_t messageAtPage = 0;
        std::string page;
        feedKeys({kAltP, kYes, kEnter}, [&](int) {
            if (page.empty()) {
                page = screen();
                messageAtPage = lastMessageNumber();
            }
        });
        words.word[0] = 24;
        EXPECT_EQ(konfig(session(), words), mainMenuHotkey(static_cast<int16_t>(kKeyAltP)));
        EXPECT_TRUE(allKeysTaken());
        EXPECT_TRUE(contains(page, "Controller type")) << page;
        EXPECT_EQ(messageAtPage, msg::kParametersFaulty);
        EXPECT_TRUE(sameParameters(g_controllerParams, before));
        EXPECT_EQ(readProjectFile("DB002.BIN"), db002);
    }
}

TEST_F(KonfigSession, NoModuleGoesToTheHardwareRegistryWith686) {
    prepareProject(20, 0xFFFF);
    testing_support::ConfigDb empty;
    empty.optionBits = 0xFFFF;
    empty.controllerType = 20;
    writeProjectFile(testing_support::kConfigDbFileName, testing_support::configDbFile(empty));
    uint16_t messageAtPage = 0;
    std::string page;
    // Esc on the registry, Y to leaving it without a module (168); Esc at
    // the menu, N to writing DB002.
    feedKeys({kEsc, kYes, kEnter, kEsc, kNo, kEnter}, [&](int) {
        if (page.empty()) {
            page = screen();
            messageAtPage = lastMessageNumber();
        }
    });
    words.word[0] = 24;
    konfig(session(), words);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_TRUE(contains(page, "Slot")) << page;
    EXPECT_EQ(messageAtPage, msg::kNoModuleConfigured);
}

// ---------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------

TEST_F(KonfigSession, LeavingBuildsTheDataBlocksInOrderAndStoresTheParametersOnlyWhenWritten) {
    // Type 10 with the selective shutdown in DB020, no fieldbus.
    prepareProject(10, 0xFFFE, 30, 20);
    // The run's parameters name another layout than the project's DB002,
    // from which the session takes it.
    g_controllerParams.configFormat = 0x30;
    ControllerParameters before = g_controllerParams;
    // Esc to the write question: the session goes on at the menu; Esc again,
    // N skips DB002 and the shutdown DB alike: nothing written or stored.
    feedKeys({kEsc, kEsc, kEsc, kNo, kEnter});
    words.word[0] = 24;
    const std::string db002 = readProjectFile("DB002.BIN");
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_GE(waitScreens.size(), 2u);
    EXPECT_EQ(readProjectFile("DB002.BIN"), db002);
    EXPECT_FALSE(projectFileExists("DB020.BIN"));
    EXPECT_TRUE(sameParameters(g_controllerParams, before));

    // Y writes what differs (the shutdown DB, missing) and the parameters
    // are stored.
    feedKeys({kEsc, kYes, kEnter});
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_TRUE(projectFileExists("DB020.BIN"));
    EXPECT_EQ(g_controllerParams.controllerType, 10);
    EXPECT_EQ(g_controllerParams.configFormat, 0x20);
}

// A DB002 that cannot be written (its file cannot be made) loses nothing:
// the session stays at the page menu with the changes, the linked program
// stays as it was, and the next leaving asks again.
TEST_F(KonfigSession, AFailedWriteKeepsTheSessionWithItsChangesAndAsksAgain) {
    prepareProject(20, 0xFFFF);
    setLinkedProgramState(1);
    const ControllerParameters before = g_controllerParams;
    const std::string db002 = readProjectFile("DB002.BIN");
    plat::failReplaceFileAt(plat::ReplaceStep::Create);
    std::vector<uint16_t> messages;
    // "Basic data", FS runtime 45, Esc; Esc and Y to writing DB002, which
    // fails; "Basic data" again, Esc; Esc and N.
    feedKeys(typed("b") + typed("45") + std::vector<plat::InputEvent>{kEnter, kEsc, kEsc, kYes, kEnter} +
                 typed("b") + std::vector<plat::InputEvent>{kEsc, kEsc, kNo, kEnter},
             [&](int) { messages.push_back(lastMessageNumber()); });
    words.word[0] = 24;
    EXPECT_EQ(konfig(session(), words), 0);
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_EQ(waitScreens.size(), 13u);
    // The failure is reported at the page menu, which comes back.
    EXPECT_EQ(messages[8], msg::kDbFileNotOpened);
    EXPECT_TRUE(contains(waitScreens[8], ".Basic data")) << waitScreens[8];
    // Basic data keep the 45.
    EXPECT_TRUE(contains(waitScreens[9], "Basic data of the controller")) << waitScreens[9];
    EXPECT_TRUE(contains(screenRow(waitScreens[9], 7), "FS program block runtime")) << waitScreens[9];
    EXPECT_TRUE(contains(screenRow(waitScreens[9], 7), " 45 ")) << waitScreens[9];
    // Asked again, and N leaves: nothing written, stored or made obsolete.
    EXPECT_EQ(messages[11], msg::kWriteConfigDbQuestion);
    EXPECT_EQ(readProjectFile("DB002.BIN"), db002);
    EXPECT_EQ(getLinkedProgramState(), 1);
    EXPECT_TRUE(sameParameters(g_controllerParams, before));
}

// A leaving that wrote DB002 and then failed on a later block keeps the
// session; a later leaving that writes nothing, or a session then dropped,
// still leaves the parameters that DB002 on file holds in force, so that
// the link agrees with DB002.
TEST_F(KonfigSession, TheParametersFollowAWrittenDb002WhenALaterBlockFailed) {
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> after;  // the keys after the failed leaving
        uint16_t result;
    };
    const Case cases[] = {
        // Esc at the menu: DB002 is current, N to the selective-shutdown DB.
        {"left without writing", {kEsc, kNo, kEnter}, 0},
        // "Basic data", Alt+P and Y drop the session.
        {"dropped", typed("b") + std::vector<plat::InputEvent>{kAltP, kYes, kEnter},
         mainMenuHotkey(static_cast<int16_t>(kKeyAltP))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Type 10 with the selective shutdown in DB020 by the parameters and
        // DB002; the project's only selective-shutdown DB is DB021, which
        // the session takes: DB002 is to be written with it.
        prepareProject(10, 0xFFFE, 30, 20);
        plat::fileDelete(projectFile(testing_support::dbFileName(21)));
        testing_support::SelectiveShutdownDb shutdown;
        shutdown.number = 21;
        // A version word the session writes anew.
        shutdown.setWords = {{4, 0x1234}};
        const std::string db021 = testing_support::selectiveShutdownDbFile(shutdown);
        writeProjectFile(testing_support::dbFileName(21), db021);
        ASSERT_EQ(chmod(projectFile(testing_support::dbFileName(21)).c_str(), 0444), 0);
        const ControllerParameters before = g_controllerParams;
        // Esc and Y write DB002; DB021, written next, is write-protected and
        // N keeps it so.
        std::vector<uint16_t> messages;
        feedKeys(std::vector<plat::InputEvent>{kEsc, kYes, kEnter, kNo, kEnter} + c.after,
                 [&](int) { messages.push_back(lastMessageNumber()); });
        words.word[0] = 24;
        EXPECT_EQ(konfig(session(), words), c.result);
        EXPECT_TRUE(allKeysTaken());
        // DB021's failure is reported at the page menu, which comes back.
        ASSERT_GE(messages.size(), 6u);
        EXPECT_EQ(messages[5], msg::kDbFileNotOpened);
        EXPECT_TRUE(contains(waitScreens[5], ".Basic data")) << waitScreens[5];
        EXPECT_TRUE(readProjectFile(testing_support::dbFileName(21)) == db021);
        // DB002 names DB021 (data byte 14), and so do the parameters.
        const std::string db002 = readProjectFile("DB002.BIN");
        ASSERT_GT(db002.size(), 32u + 36 + 872 + 15);
        EXPECT_EQ(static_cast<uint8_t>(db002[32 + 36 + 872 + 14]), 21);
        EXPECT_EQ(g_controllerParams.shutdownDb, 21);
        EXPECT_EQ(g_controllerParams.controllerType, before.controllerType);
        EXPECT_EQ(g_controllerParams.optionBits, before.optionBits);
        // The link finds the parameters and DB002 agreeing, and goes on to
        // judge the configuration.
        clearMessageLines();
        const std::vector<testing_support::ReportLine> report = linkWithAnEmptyOb101();
        EXPECT_NE(lastMessageNumber(), msg::kShutdownOptionDisagrees);
        EXPECT_FALSE(report.empty());
    }
}

// A DB number no data block can have (a damaged DB002 gives it: the first
// fieldbus DB or the selective-shutdown DB 255) is refused when the session
// is left, before any block is compared, asked about or written: message
// 169 on the type page, the cursor on its DB field, which offers a number
// in range.  From there the number can be corrected and written; a
// main-menu hotkey, at the page menu as on the page, never traps the
// session, and on the page Y to its question drops it; Esc leads from the
// page to the menu and from the menu back to the field.  DB002 stays as it
// was unless a write was answered Y.
TEST_F(KonfigSession, ADbNumberOutOfRangeIsRefusedOnLeavingAtTheTypePagesDbField) {
    struct Number {
        const char* name;
        uint16_t type;
        uint16_t optionBits;
        uint8_t busDb;
        uint8_t shutdownDb;
        const char* label;
        const char* offered;   // the number the DB field offers
        uint16_t help;         // the DB field's help
        size_t parameterByte;  // the number's byte in DB002's data
        const char* written;   // the block the corrected number names
        Keys afterWrite;       // the keys that end the session after the write
    };
    const Number numbers[] = {
        // The fieldbus DBs, built after DB002, cannot be generated without a
        // saved bus configuration: that is said at the menu, and Esc and N
        // leave.
        {"fieldbus DB", testing_support::kTypeModularBus, 0xFFFD, 255, 20, "Keyralink - DB", "200", help::kFieldbusDb,
         15, nullptr, {kEsc, kNo, kEnter}},
        {"selective-shutdown DB", testing_support::kTypeModularShutdown, 0xFFFE, 30, 255, "Selective Shutdown - DB",
         "010", help::kShutdownDb, 14, "DB042.BIN", {}},
    };
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(kKeyAltP));
    struct Road {
        const char* name;
        Keys keys;           // from the first refusal on
        int refusals;        // arrivals at the DB field with message 169
        uint16_t result;
        bool written;        // DB002 written with the number 42
    };
    const Road roads[] = {
        // 42 typed into the field, Esc and Y take it; Esc at the menu and Y
        // to writing.
        {"corrected and written", typed("42") + Keys{kEnter, kEsc, kYes, kEnter, kEsc, kYes, kEnter}, 1, 0, true},
        {"a hotkey on the page, Y to dropping", {kAltP, kYes, kEnter}, 1, hotkey, false},
        // Esc, and Esc to taking the page's values: the menu, where Alt+P
        // leaves as Esc does: refused again.
        {"a hotkey at the menu", {kEsc, kEsc, kAltP, kAltP, kYes, kEnter}, 2, hotkey, false},
        // Esc, Esc to taking the values, Esc at the menu: refused again;
        // Esc, Y takes the number offered; Esc at the menu and N to writing.
        {"Esc", {kEsc, kEsc, kEsc, kEsc, kYes, kEnter, kEsc, kNo, kEnter}, 2, 0, false},
    };
    for (const Number& n : numbers) {
        for (const Road& r : roads) {
            SCOPED_TRACE(std::string(n.name) + ", " + r.name);
            // A shutdown DB the project holds would be taken in the refused
            // number's place.
            std::remove(projectFile("DB042.BIN").c_str());
            prepareProject(n.type, n.optionBits, n.busDb, n.shutdownDb);
            const ControllerParameters before = g_controllerParams;
            const std::string db002 = readProjectFile("DB002.BIN");
            clearMessageLines();
            // At each wait: at the DB field after message 169, with the
            // cursor on the field's row?
            std::vector<bool> atField;
            std::vector<uint16_t> messages;
            feedKeys(Keys{kEsc, kEsc, kEsc} + r.keys + (r.written ? n.afterWrite : Keys{}), [&](int) {
                const std::string s = screen();
                const int row = console.cursorY();
                messages.push_back(lastMessageNumber());
                atField.push_back(lastMessageNumber() == msg::kDbNumberOutOfRange && g_currentHelpNumber == n.help &&
                                  contains(screenRow(s, row), n.label) && contains(screenRow(s, row), n.offered));
            });
            words.word[0] = 24;
            EXPECT_EQ(konfig(session(), words), r.result);
            EXPECT_TRUE(allKeysTaken());
            // The type page with 685, Esc and Esc to taking its values; Esc
            // at the menu: refused, at the field.
            ASSERT_GE(messages.size(), 4u);
            EXPECT_EQ(messages[0], msg::kParametersFaulty);
            EXPECT_TRUE(contains(waitScreens[2], ".Basic data")) << waitScreens[2];
            EXPECT_TRUE(atField[3]) << waitScreens[3];
            int arrivals = 0;
            for (size_t w = 0; w < atField.size(); ++w) {
                if (atField[w] && (w == 0 || !atField[w - 1])) ++arrivals;
                // Nothing is asked about a block of the refused number.
                EXPECT_FALSE(contains(waitScreens[w], "DB255")) << waitScreens[w];
            }
            EXPECT_EQ(arrivals, r.refusals);
            EXPECT_FALSE(projectFileExists("DB255.BIN"));
            const std::string after = readProjectFile("DB002.BIN");
            if (!r.written) {
                EXPECT_TRUE(after == db002);
                EXPECT_TRUE(sameParameters(g_controllerParams, before));
                continue;
            }
            // The corrected number written into DB002 and stored.
            ASSERT_GT(after.size(), 32u + 36 + 872 + n.parameterByte);
            EXPECT_EQ(static_cast<uint8_t>(after[32 + 36 + 872 + n.parameterByte]), 42);
            EXPECT_EQ(n.parameterByte == 15 ? g_controllerParams.busDb : g_controllerParams.shutdownDb, 42);
            if (n.written != nullptr) {
                EXPECT_TRUE(projectFileExists(n.written));
            }
        }
    }
}

// What a session writes is what the next one makes: leaving again without
// a change asks nothing, also for a project whose parameters were never
// stored before (their unused bytes 0, stored as 0xFF).
TEST_F(KonfigSession, TheDataBlockWrittenIsTheOneTheNextSessionMakes) {
    prepareProject(20, 0xFFFF);
    std::fill(std::begin(g_controllerParams.reserved), std::end(g_controllerParams.reserved), 0);
    words.word[0] = 24;
    // "Basic data", FS runtime 45; Esc, Esc and Y write DB002.
    feedKeys(typed("b") + typed("45") + std::vector<plat::InputEvent>{kEnter, kEsc, kEsc, kYes, kEnter});
    konfig(session(), words);
    EXPECT_TRUE(allKeysTaken());
    const std::string written = readProjectFile("DB002.BIN");
    // Esc at the menu, and the session ends.
    feedKeys({kEsc});
    konfig(session(), words);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(readProjectFile("DB002.BIN"), written);
}

// A DB002 that cannot be read, or whose header is damaged, is reported, and
// the report waits for a key before the type page shows its own message:
// the configuration the pages show is not the file's.  Leaving asks before
// the file is written over, and N keeps it as it was.
TEST_F(KonfigSession, AnUnusableDb002IsReportedBeforeTheTypePageAndKeptWithoutAYes) {
    struct Case {
        const char* name;
        std::string (*damage)(std::string file);
        const char* report;
    };
    const Case cases[] = {
        {"cut short", [](std::string file) { return file.substr(0, 1000); }, "DB002 cannot be read."},
        // Bytes 34-41 flipped: block header words 1-4, among them the format
        // units (a length no DB002 has) and the block number.
        {"header damaged",
         [](std::string file) {
             for (size_t i = 34; i <= 41; ++i) file[i] = static_cast<char>(~file[i]);
             return file;
         },
         "DB002 is not a valid block."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareProject(20, 0xFFFF);
        const std::string damaged = c.damage(readProjectFile("DB002.BIN"));
        writeProjectFile("DB002.BIN", damaged);
        const ControllerParameters before = g_controllerParams;
        std::vector<uint16_t> messages;
        // A key to the report; on the type page Esc, and Y to taking its
        // values; Esc on the hardware registry and Y to leaving it without
        // a module; Esc at the menu, a key to the report again, and N to
        // writing DB002.
        feedKeys(typed(" ") + std::vector<plat::InputEvent>{kEsc, kYes, kEnter, kEsc, kYes, kEnter, kEsc} + typed(" ") +
                     std::vector<plat::InputEvent>{kNo, kEnter},
                 [&](int) { messages.push_back(lastMessageNumber()); });
        words.word[0] = 24;
        EXPECT_EQ(konfig(session(), words), 0);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_EQ(waitScreens.size(), 11u);
        EXPECT_TRUE(contains(waitScreens[0], c.report)) << waitScreens[0];
        EXPECT_TRUE(contains(waitScreens[0], "Press any key")) << waitScreens[0];
        EXPECT_TRUE(contains(waitScreens[1], "Controller type")) << waitScreens[1];
        EXPECT_EQ(messages[1], msg::kParametersFaulty);
        // Leaving reads DB002 again, says so again, and asks.
        EXPECT_TRUE(contains(waitScreens[8], c.report)) << waitScreens[8];
        EXPECT_EQ(messages[9], msg::kWriteConfigDbQuestion);
        EXPECT_TRUE(readProjectFile("DB002.BIN") == damaged);
        EXPECT_TRUE(sameParameters(g_controllerParams, before));
    }
}

// The list window that an assignment of the signal groups page opens
// ("Output pair accepted") goes when the page menu opens and comes back on
// no later page, nor after the session.
TEST_F(KonfigSession, ThePointListOfAnAssignmentGoesWithItsPage) {
    prepareProject(testing_support::kTypeModularShutdown, 0xFFFE, 30, testing_support::kOutputModulesShutdownDb);
    writeDb002(testing_support::outputModulesConfigDb());
    testing_support::SelectiveShutdownDb shutdown;
    shutdown.number = testing_support::kOutputModulesShutdownDb;
    // Group 4: reaction 2, on input 15 of the DI 16 in slot 4 (position 8).
    shutdown.setBytes = {{10 + 4, 2}, {42 + 16 * 8 + 15, 4}};
    // The outputs 6 and 14 of the DO 16 in slot 1 (position 2) are a pair.
    shutdown.setWords = {{789, testing_support::pointWord(2, 6)}, {790, testing_support::pointWord(2, 14)}};
    writeProjectFile(testing_support::dbFileName(shutdown.number), testing_support::selectiveShutdownDbFile(shutdown));
    const std::string accepted = "Output pair accepted";
    std::vector<bool> shown;
    // The grid starts where the last run of the page left it.
    g_signalGroupPoint = 0;
    // "Signal groups": group 4 on the row, Tab to the grid, to A1.06 in
    // slot 1, Enter; Esc to the menu, "Basic data", Esc; Esc and N.
    const std::vector<plat::InputEvent> toPoint = {kRight, kRight, kRight, kRight, kTab,  kDown,  kRight,
                                                   kRight, kRight, kRight, kRight, kRight, kEnter};
    feedKeys(typed("g") + toPoint + std::vector<plat::InputEvent>{kEsc} + typed("b") +
                 std::vector<plat::InputEvent>{kEsc, kEsc, kNo, kEnter},
             [&](int) { shown.push_back(contains(screen(), accepted)); });
    words.word[0] = 24;
    konfig(session(), words);
    EXPECT_TRUE(allKeysTaken());
    const size_t afterEnter = 1 + toPoint.size();
    ASSERT_EQ(shown.size(), afterEnter + 6);
    EXPECT_TRUE(shown[afterEnter]) << waitScreens[afterEnter];
    EXPECT_TRUE(contains(waitScreens[afterEnter], "A1.06, A1.14")) << waitScreens[afterEnter];
    // The menu, Basic data, the menu, the write question, and after.
    for (size_t wait = afterEnter + 1; wait < shown.size(); ++wait)
        EXPECT_FALSE(shown[wait]) << waitScreens[wait];
    EXPECT_FALSE(contains(screen(), accepted)) << screen();

    // The session dropped with a main-menu hotkey while the list shows:
    // the list goes with it.
    g_signalGroupPoint = 0;
    shown.clear();
    feedKeys(typed("g") + toPoint + std::vector<plat::InputEvent>{kAltP, kYes, kEnter},
             [&](int) { shown.push_back(contains(screen(), accepted)); });
    EXPECT_EQ(konfig(session(), words), mainMenuHotkey(static_cast<int16_t>(kKeyAltP)));
    EXPECT_TRUE(allKeysTaken());
    ASSERT_GT(shown.size(), afterEnter);
    EXPECT_TRUE(shown[afterEnter]) << waitScreens[afterEnter];
    EXPECT_FALSE(contains(screen(), accepted)) << screen();
}

TEST_F(KonfigSession, AHotkeyAtTheMenuLeavesLikeEscAndIsReturned) {
    prepareProject(20, 0xFFFF);
    feedKeys({kAltP, kNo, kEnter});
    words.word[0] = 24;
    EXPECT_EQ(konfig(session(), words), mainMenuHotkey(static_cast<int16_t>(kKeyAltP)));
}

// A leaving that a hotkey at the menu started and that does not end the
// session (here its write question cancelled) leaves a session whose pages
// read their keys: the hotkey is not kept for the session's end.
TEST_F(KonfigSession, AHotkeyWhoseLeavingDidNotEndTheSessionLeavesThePagesWorking) {
    // Type 10 with the selective shutdown in DB020, which is missing.
    prepareProject(10, 0xFFFE, 30, 20);
    const std::string db002 = readProjectFile("DB002.BIN");
    // Alt+P, Esc to the write question; "Basic data", Esc; Esc and N.
    feedKeys(Keys{kAltP, kEsc} + typed("b") + Keys{kEsc, kEsc, kNo, kEnter});
    words.word[0] = 24;
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(allKeysTaken());
    // The menu, the question, the menu again, then the page.
    ASSERT_GE(waitScreens.size(), 4u);
    EXPECT_TRUE(contains(waitScreens[1], "Write the configuration data block")) << waitScreens[1];
    EXPECT_TRUE(contains(waitScreens[3], "Basic data of the controller")) << waitScreens[3];
    EXPECT_EQ(readProjectFile("DB002.BIN"), db002);
    EXPECT_FALSE(projectFileExists("DB020.BIN"));
}

// ---------------------------------------------------------------------------
// Failures and sizes
// ---------------------------------------------------------------------------

TEST_F(KonfigSession, NoMemoryAndNoWindowReturnNothingAndTouchNothing) {
    prepareProject(20, 0xFFFF);
    const ControllerParameters before = g_controllerParams;
    words.word[0] = 24;

    g_configBufferAllocator = [](size_t) -> void* { return nullptr; };
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kConfigNoMemory);
    EXPECT_TRUE(sameParameters(g_controllerParams, before));
    g_configBufferAllocator = savedAllocator_;

    // Windows taken until one or none is left: the soft-key window or the
    // page window cannot be made.
    for (int left : {0, 1}) {
        SCOPED_TRACE(left);
        std::vector<int16_t> taken;
        for (;;) {
            uint16_t handle = kWinOnTop;
            if (!setwindow(&handle, 7, 0, 7, 0, 0, 1, 1)) break;
            taken.push_back(static_cast<int16_t>(handle));
        }
        for (int i = 0; i < left && !taken.empty(); ++i) {
            win_close(taken.back());
            taken.pop_back();
        }
        clearMessageLines();
        g_currentHelpNumber = 1234;
        EXPECT_EQ(konfig(session(), words), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kConfigNoWindow);
        EXPECT_EQ(g_currentHelpNumber, 1234);
        EXPECT_TRUE(sameParameters(g_controllerParams, before));
        // The soft-key window made before the page window failed is closed
        // again.
        if (left == 1) {
            uint16_t handle = kWinOnTop;
            EXPECT_NE(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 0);
            win_close(static_cast<int16_t>(handle));
        }
        for (int16_t w : taken) win_close(w);
    }
}

TEST_F(KonfigSession, CataloguesOfAnySizeTheReadersTakeAreLoadedWhole) {
    // The shipped controller types and 90 more with four description lines
    // each: with the modules more than 26,336 bytes of images, beyond what
    // a 16-bit buffer size could hold beside the tables.
    std::string text = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEVKF.TXT");
    text = text.substr(0, text.rfind("/*"));
    const std::string line = " ; " + std::string(60, 'L') + "\r\n";
    for (int n = 100; n < 190; ++n)
        text += "@" + std::to_string(n) + " ;Type " + std::to_string(n) + ";A controller type of the plant\r\n" +
                " ;C:1-40\r\n ;B:1-20\r\n" + line + line + line + line;
    text += "/* end of catalogue */\r\n";
    const std::string types = testing_support::compiledCatalogue("JEVKF.TXT", text);
    ASSERT_GT(types.size() + testing_support::compiledShippedCatalogue("JEBKF.TXT").size(), 26336u);
    prepareProject(20, 0xFFFF);
    dir.write("JEVKF.IND", types);
    std::string loaded;
    feedKeys({kEsc, kNo, kEnter}, [&](int) {
        if (loaded.empty() && g_hwCatalogue2 != nullptr && g_hwCatalogue2Size >= types.size())
            loaded.assign(reinterpret_cast<const char*>(g_hwCatalogue2), types.size());
    });
    words.word[0] = 24;
    konfig(session(), words);
    EXPECT_TRUE(loaded == types);
    EXPECT_TRUE(contains(menuScreen(), "Hardware registry")) << menuScreen();
}

// ---------------------------------------------------------------------------
// The menu mask
// ---------------------------------------------------------------------------

class PageMenuMask : public testing_support::ConfigSessionFixture {};

TEST_F(PageMenuMask, FollowsThePageConditionsAndTheTypeAndSetsTheOptionsItRules) {
    ConfigWorkArea& area = area_;
    struct Case {
        const char* name;
        uint16_t xw, pulses, alarms, pairable;  // page-state words 4-7
        uint16_t typeFlags;
        uint16_t optionBits;
        uint16_t mask;
        uint16_t optionsAfter;
    };
    const uint16_t all = 0xFFFF;
    const Case cases[] = {
        {"everything", 1, 1, 1, 1, 0x0600, 0, all, 0},
        {"no XW modules", 0, 1, 1, 1, 0x0600, 0, all & ~0x10, 0},
        {"no test pulses", 1, 0, 1, 1, 0x0600, 0, all & ~0x08, 0},
        {"no alarms", 1, 1, 0, 1, 0x0600, 0, all & ~0x20, 0},
        {"nothing pairable", 1, 1, 1, 0, 0x0600, 0, all & ~0x40, 0},
        {"shutdown not used", 1, 1, 1, 1, 0x0600, 1, all & ~0xC0, 1},
        {"type without shutdown", 1, 1, 1, 1, 0x0400, 0, all & ~0xC0, 1},
        {"fieldbus not used", 1, 1, 1, 1, 0x0600, 2, all & ~0x600, 2},
        {"type without fieldbus", 1, 1, 1, 1, 0x0200, 0, all & ~0x600, 2},
        {"neither", 0, 0, 0, 0, 0, 0, 0xF907 & ~0x600 & ~0xC0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area.pageState.word[4] = c.xw;
        area.pageState.word[5] = c.pulses;
        area.pageState.word[6] = c.alarms;
        area.pageState.word[7] = c.pairable;
        area.params.typeFlags = c.typeFlags;
        area.params.optionBits = c.optionBits;
        EXPECT_EQ(pageMenuMask(), static_cast<uint16_t>(c.mask));
        EXPECT_EQ(area.params.optionBits, c.optionsAfter);
    }
}

}  // namespace
