// The online session against the controller simulator: the state line and
// menu 8 of each program kind, the ways a session cannot start, the
// dispatch of the menu codes, the commands handed to the main loop, the
// link-and-transfer chain and the dynamic display's menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "busdata.h"
#include "catalogues.h"
#include "configdb.h"
#include "link/link.h"
#include "linkedprogram.h"
#include "online/messages.h"
#include "ui/messages.h"
#include "online_fixture.h"
#include "platform/calltrace.h"
#include "stlblock.h"
#include "ui/popupmenu.h"

namespace {

using namespace testing_support::keys;
using online_test::fault;
using online_test::SessionFixture;
using sim::Fault;
using testing_support::keyEvent;
using testing_support::screenRow;

constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

sim::Config standardController() {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    return config;
}

plat::InputEvent letter(char c) { return keyEvent(static_cast<uint8_t>(c)); }
const std::vector<plat::InputEvent> kAnswerYes = {kYes, kEnter};

// The text at the column of a screen row.
std::string at(const std::string& screen, int row, int column, size_t length) {
    const std::string line = screenRow(screen, row);
    return column < static_cast<int>(line.size()) ? line.substr(static_cast<size_t>(column), length)
                                                   : std::string();
}

bool contains(const std::vector<std::string>& trace, const std::string& entry) {
    return std::find(trace.begin(), trace.end(), entry) != trace.end();
}

// The rows of menu 8 that are shown, by item index.
std::vector<int> shownItems(uint16_t menu) {
    std::vector<int> shown;
    const MenuRecord& record = *popupMenuTable[menu];
    for (int i = 0; record.items[i].text[0] != '\0'; ++i)
        if ((record.items[i].code & kPopupRowHidden) == 0) shown.push_back(i);
    return shown;
}

class StandardSession : public SessionFixture {
protected:
    StandardSession() : SessionFixture(kStandard, standardController()) {}
};

class FailSafeSession : public SessionFixture {
protected:
    FailSafeSession() : SessionFixture(kFailSafe, passwordTaken()) {}
    // The controller starts with the password kStartPassword.
    static sim::Config passwordTaken() {
        sim::Config config;
        config.startPassword = 0x25EF;
        return config;
    }
    static constexpr const char* kStartPassword = "start123";
    void SetUp() override {
        SessionFixture::SetUp();
        linkedState_ = getLinkedProgramState();
    }
    void TearDown() override {
        setLinkedProgramState(linkedState_);
        SessionFixture::TearDown();
    }
    // The project's linked program, current, without blocks (CRC 0xFFFF),
    // and, when asked, the same program in the controller.
    void linkedProgram(bool inController) {
        std::string file = testing_support::linkedProgramFile({}, 0x3E61, 0x2A0C, 0xFFFF);
        file.replace(32, 8, "PROJECT ");
        dir.write("project/PROJECT.SPS", file);
        setLinkedProgramState(1);
        if (inController) sim.setLinkHeader(std::vector<uint8_t>(file.begin() + 32, file.begin() + 64));
    }

private:
    uint16_t linkedState_ = 0;
};

TEST_F(StandardSession, ShowsTheStateLineAndMenu8AndLeavesWithEsc) {
    context().currentStatement = 7;
    win_setScreenCursor(5, 6);
    std::string screen;
    WindowInfo menuWindow{};
    feedKeys({kEsc}, [&](int) {
        screen = console.screenText();
        win_getInfo(popupMenuTable[8]->window, &menuWindow);
    });

    EXPECT_EQ(runSession(), 1);

    // The state line of a standard program: the mask in the window's colour,
    // the values of a stopped controller with its control off.
    EXPECT_EQ(at(screen, 0, 0, 7), "ON-LINE") << screen;
    EXPECT_EQ(at(screen, 0, 40, 12), "CPU display:") << screen;
    EXPECT_EQ(at(screen, 0, 52, 4), "0000") << screen;  // no fault: the second word
    EXPECT_EQ(at(screen, 1, 0, 10), "ZLK, VG-ST") << screen;
    EXPECT_EQ(at(screen, 1, 20, 7), "Control") << screen;
    EXPECT_EQ(at(screen, 1, 60, 3), "ST ") << screen;
    EXPECT_EQ(at(screen, 1, 64, 4), "STOP") << screen;
    EXPECT_EQ(at(screen, 1, 28, 3), "OFF") << screen;
    // Menu 8 at (columns - 43, rows - 22) with the standard program's items.
    EXPECT_EQ(menuWindow.x, 80 - 43);
    EXPECT_EQ(menuWindow.y, 25 - 22);
    EXPECT_EQ(shownItems(8), (std::vector<int>{0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18}));
    // Connect, the first state request, the state line's; no options asked.
    EXPECT_EQ(requestCodes(), (std::vector<int>{0, 83, 83}));

    // Everything the session made is gone.
    EXPECT_TRUE(portClosed());
    EXPECT_EQ(g_keyPollMode, 0);
    EXPECT_EQ(g_onlineStatusWindow, -1);
    EXPECT_EQ(g_onlineWorkWindow, -1);
    EXPECT_EQ(g_onlineConnection.connectionWindow, -1);
    EXPECT_NE(g_onlineConnection.flagsB & kConnNotConnected, 0);
    EXPECT_EQ(g_onlineConnection.statusDisplay, nullptr);
    EXPECT_EQ(screenRow(console.screenText(), 0).find("ON-LINE"), std::string::npos);
    EXPECT_EQ(context().currentStatement, 7);
    int16_t column = 0;
    int16_t row = 0;
    win_getScreenCursor(&column, &row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 6);
}

TEST_F(FailSafeSession, OffersTheFailSafeItemsAndKeyralinkByProjectAndController) {
    struct Case {
        uint16_t projectFlags;  // bit 1: the project uses no fieldbus
        uint16_t options;       // bit 1 of byte 11: the controller has none
        bool keyralink;
    };
    const Case cases[] = {{0, 0, true}, {2, 0, true}, {0, 2, true}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.projectFlags << " " << c.options);
        g_controllerParams.optionBits = c.projectFlags;
        sim.setOptionBits(c.options);
        linkedProgram(false);
        enablePopupItems(25, 0);
        const int optionsBefore = sim.handledCount(92);
        std::string screen;
        // "Display ZLK configuration" returns to the menu: two openings.  The
        // screen itself reads 92 twice and closes with a key.
        feedKeys({letter('c'), kEnter, kEsc}, [&](int) { screen = console.screenText(); });

        EXPECT_EQ(runSession(), 1);

        std::vector<int> expected = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20};
        if (c.keyralink) expected.push_back(22);
        EXPECT_EQ(shownItems(8), expected);
        EXPECT_EQ(shownItems(25).size(), c.keyralink ? 10u : 0u);
        EXPECT_EQ(sim.handledCount(92) - optionsBefore, 2 + 2);
        EXPECT_EQ(at(screen, 1, 20, 5), "VG-FS") << screen;
        EXPECT_EQ(at(screen, 1, 44, 6), " STOP ") << screen;
        // The fieldbus state of the summary: 1 while the project uses one.
        EXPECT_EQ(g_busConfigSummary[9] >> 4, (c.projectFlags & 2) ? 0 : 1);
    }
}

class SessionFailure : public FailSafeSession {};

TEST_F(SessionFailure, EachWayNotToStartEndsWithItsMessageAndThePortClosed) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        uint16_t message;
        // A message shown before it, which the user acknowledges with a key.
        bool acknowledged;
    };
    const Case cases[] = {
        {"no device", [] { ::setenv("ZLKVG_COM1", "/nonexistent/tty", 1); },
         msg::kPortNotOpened, false},
        {"silence", [this] { sim.inject(fault(Fault::Type::Silence, 1, 83)); },
         msg::kNoAnswer, false},
        {"connect refused",
         [this] { sim.inject(fault(Fault::Type::RefuseConnect, 1)); },
         msg::kNoAnswer, false},
        {"first state request refused",
         [this] {
             Fault refusal = fault(Fault::Type::Refuse, 1, 83);
             refusal.errorClass = 5;
             sim.inject(refusal);
         },
         msg::kStateNotReadable, true},
        {"driver not loaded", [] { boDriverLoaded = 0; }, msg::kNoPortDriver, false},
        {"no window left",
         [] {
             uint16_t handle = kWinOnTop;
             while (setwindow(&handle, 0x07, 0, 0x07, 0, 0, 5, 1)) handle = kWinOnTop;
         },
         msg::kNoMoreWindows, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessageLines();
        c.arrange();
        // No menu: a wait for a key beyond these fails the test.
        feedKeys(c.acknowledged ? std::vector<plat::InputEvent>{kEnter} : std::vector<plat::InputEvent>{});
        g_keyPollMode = 0;  // as the main loop calls the session
        const int optionsBefore = sim.handledCount(92);

        EXPECT_EQ(runSession(), 0);

        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_TRUE(portClosed());
        EXPECT_EQ(g_keyPollMode, 0);
        EXPECT_EQ(sim.handledCount(92), optionsBefore);
        EXPECT_EQ(g_onlineStatusWindow, -1);
        EXPECT_EQ(g_onlineWorkWindow, -1);

        ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
        boDriverLoaded = 1;
        win_resetTables();
        win_videohard(1);
        testing_support::restorePopupMenus();
        sim.clearFaults();
    }
}

TEST(ConnectFailure, AnAbortedConnectIsNoConnectionAnyOtherFailureNoAnswer) {
    EXPECT_EQ(connectFailureMessage(kExchangeAborted), msg::kNoConnection);
    for (uint16_t result : {kConnectRefused, kConnectWrongAnswer, kConnectOtherReply, uint16_t{30},
                            uint16_t{23}, kConnectPortSetUp})
        EXPECT_EQ(connectFailureMessage(result), msg::kNoAnswer) << result;
}

class FailSafeProgramOnStandardController : public SessionFixture {
protected:
    FailSafeProgramOnStandardController() : SessionFixture(kFailSafe, standard()) {}
    static sim::Config standard() {
        sim::Config config;
        config.failSafe = false;
        return config;
    }
};

TEST_F(FailSafeProgramOnStandardController, IsRefusedWithItsMessage) {
    feedKeys({});

    EXPECT_EQ(runSession(), 0);

    EXPECT_EQ(lastMessageNumber(), msg::kStateNotReadable);
    EXPECT_TRUE(portClosed());
    EXPECT_EQ(sim.handledCount(92), 0);
}

// Each code taken into the session by the main loop runs its function; the
// trace tells which, and whether the session goes on to its menu.
TEST_F(StandardSession, DispatchesEveryCodeToItsFunction) {
    struct Case {
        uint16_t code;
        const char* call;  // the function's note, empty when none
        bool menuAfter;
    };
    const Case cases[] = {
        {115, "transferToController", true},  {116, "loadBackFromController", true},
        {101, "showControllerInfo 101", true}, {107, "showControllerInfo 107", true},
        {108, "showControllerInfo 108", true}, {109, "showControllerInfo 109", true},
        {104, "statusAndForcing", true},      {106, "compareBlocks 2 0 session", true},
        {48, "checkControllerProgram 48 area 8998", true},
        {49, "checkControllerProgram 49 area 8998", true},
        // The configurator: a project without a controller type goes to
        // the type page, which has no type to offer in a standard program:
        // Esc there ends the configurator.
        {25, "loadPageLabels", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        plat::clearCallTrace();
        words()[0] = c.code;
        // The information screens (101-109) wait for a key of their own.
        std::vector<plat::InputEvent> keys;
        for (uint16_t info : {101, 107, 108, 109})
            if (c.code == info) keys.push_back(kEsc);
        // Menus 14 and 15 are left with Esc first.
        if (c.code == 115 || c.code == 116) keys.push_back(kEsc);
        // The comparison's menu 12 as well, and Status and Forcing.
        if (c.code == 106 || c.code == 104) keys.push_back(kEsc);
        // Deleting asks question 91 first; loading shows its help and asks
        // question 981, and the cancelled load shows the error stack.
        // Enter takes the default answer, No.
        if (c.code == 48) keys.push_back(kEnter);
        if (c.code == 49) keys.insert(keys.end(), {kEsc, kEnter, kEsc});
        if (c.code == 25) keys.push_back(kEsc);
        if (c.menuAfter) keys.push_back(kEsc);
        feedKeys(keys);

        EXPECT_EQ(runSession(), 1);

        EXPECT_TRUE(contains(trace(), c.call)) << testing::PrintToString(trace());
        EXPECT_EQ(g_configOnlineRecord, nullptr);
        EXPECT_TRUE(portClosed());
    }
}

// Code 25 runs the configurator on the controller's configuration: DB002
// read from it, the page menu shown and left with Esc.
TEST_F(FailSafeSession, TheConfiguratorWorksOnTheControllersConfiguration) {
    testing_support::ConfigDb db;
    db.optionBits = 0xFFFF;
    db.controllerType = 20;
    db.identPairs[0] = {0x0110, 0x0001};
    const std::string data = testing_support::configDbData(db);
    sim.putBlock(0x08, 2, testing_support::controllerDataBlock(2, std::vector<uint8_t>(data.begin(), data.end())));
    g_controllerParams = testing_support::shippedTypeParameters(dir.path(), 20);
    g_controllerParams.optionBits = 0xFFFF;
    g_controllerParams.configFormat = 0x20;
    plat::clearCallTrace();
    words()[0] = 25;
    std::string menu;
    feedKeys({kEsc, kNo, kEnter}, [&](int) {
        if (menu.empty()) menu = console.screenText();
    });

    EXPECT_EQ(runSession(), 1);

    EXPECT_NE(menu.find("ZLK CONFIGURATION"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Hardware registry"), std::string::npos) << menu;
    EXPECT_FALSE(contains(trace(), "editShutdownAndBusDb 16384"));
    const std::vector<int> codes = requestCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 11), codes.end());
    EXPECT_EQ(g_configOnlineRecord, nullptr);
    EXPECT_TRUE(portClosed());
}

TEST_F(StandardSession, CodesOfTheMainLoopAreHandedBackWithOnLineBehind) {
    for (uint16_t code : {10, 11, 31, 32, 100}) {
        SCOPED_TRACE(code);
        words()[0] = code;
        words()[1] = 0;
        words()[2] = 0;
        feedKeys({});
        EXPECT_EQ(runSession(), 1);
        EXPECT_EQ(words()[1], code);
        EXPECT_EQ(words()[2], 71);
        EXPECT_TRUE(portClosed());
    }
}

TEST_F(StandardSession, AnUnknownCodeIsNotAvailable) {
    words()[0] = 999;
    std::string screen;
    feedKeys({kEsc}, [&](int) { screen = console.screenText(); });
    EXPECT_EQ(runSession(), 1);
    EXPECT_NE(screen.find("This function is not available."), std::string::npos) << screen;
}

using online_test::written;

TEST_F(StandardSession, LoadBlockGoesThroughTheMainLoopAndComesBackOnline) {
    words()[0] = 0;
    words()[1] = 71;

    // The session: "Load block" hands 10 and 71 back.
    feedKeys({letter('L')});
    mainMenuPass(frame);
    EXPECT_EQ(words()[1], 10);
    EXPECT_EQ(words()[2], 71);
    EXPECT_TRUE(portClosed());

    // The block type is asked offline, where keys are read as typed: Esc.
    console.clearLogs();
    console.scriptKey(27, 1);
    mainMenuPass(frame);
    EXPECT_TRUE(written(console, "Block selection"));
    EXPECT_EQ(words()[1], 71);

    // Back online; Esc leaves.
    std::string screen;
    feedKeys({kEsc}, [&](int) { screen = console.screenText(); });
    mainMenuPass(frame);
    EXPECT_EQ(words()[1], 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_NE(screen.find("ON-LINE"), std::string::npos) << screen;
    const std::vector<int> codes = requestCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 2);  // two connect telegrams
    EXPECT_TRUE(portClosed());
}

TEST_F(FailSafeSession, TransferAfterLinkAsksItsQuestionsAndResumesTheDisplay) {
    sim.setState(0x02);  // RUN
    words()[0] = 111;
    words()[7] = 3;
    words()[8] = 1;  // the linker finished
    words()[9] = 1;  // "Last displayed block" was shown
    context().currentStatement = 9;
    linkedProgram(false);
    static int16_t statementAtDisplay = -1;
    g_onlineStandIns.startBlockStatus = [](EditorTables&, BlockContext& bc, StatusDisplayRecord&,
                                           int16_t) -> uint16_t {
        statementAtDisplay = bc.currentStatement;
        return 1;
    };
    std::vector<std::string> screens;
    // The fourth yes stops the running controller to delete its program.
    feedKeys(kAnswerYes + kAnswerYes + kAnswerYes + kAnswerYes + std::vector<plat::InputEvent>{kEsc},
             [&](int) { screens.push_back(console.screenText()); });

    EXPECT_EQ(runSession(), 1);

    const std::vector<std::string> calls = trace();
    EXPECT_TRUE(contains(calls, "checkControllerProgram 11")) << testing::PrintToString(calls);
    EXPECT_TRUE(contains(calls, "checkControllerProgram 111 area 8998"));
    EXPECT_TRUE(contains(calls, "startBlockStatus -1"));
    EXPECT_EQ(statementAtDisplay, 3);
    EXPECT_EQ(context().currentStatement, 9);  // as the session found it
    // The questions in their order: transfer, not stopped, delete first.
    ASSERT_GE(screens.size(), 7u);
    EXPECT_NE(screens[0].find("Transfer the linked fail-safe program"), std::string::npos);
    EXPECT_NE(screens[2].find("The controller is not stopped"), std::string::npos);
    EXPECT_NE(screens[4].find("Delete the fail-safe program in the controller first"),
              std::string::npos);
}

TEST_F(FailSafeSession, TransferChecksTheControllersOptionsWhenTheProjectHasItsConfiguration) {
    struct Case {
        bool db002;
        uint16_t projectFlags;  // bit 0: no selective shutdown
        uint16_t options;       // bit 0: the controller has none
        bool refused;
    };
    const Case cases[] = {
        {true, 0, 1, true}, {false, 0, 1, false}, {true, 1, 1, false}, {true, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.db002 << " " << c.projectFlags << " " << c.options);
        if (c.db002)
            dir.write("project/DB002.BIN", "block");
        else
            std::filesystem::remove(dir.file("project/DB002.BIN"));
        g_controllerParams.optionBits = c.projectFlags;
        sim.setOptionBits(c.options);
        linkedProgram(false);
        plat::clearCallTrace();
        words()[0] = 47;
        std::string screen;
        feedKeys({kEsc}, [&](int) { screen = console.screenText(); });

        EXPECT_EQ(runSession(), 1);

        EXPECT_EQ(contains(trace(), "checkControllerProgram 47 area 8998"), !c.refused);
        EXPECT_EQ(screen.find("The project uses the selective shutdown") != std::string::npos,
                  c.refused)
            << screen;
    }
}

TEST_F(FailSafeSession, TheBusConfiguratorRunsOnlyOnTheExpectedController) {
    struct Case {
        uint8_t deviceKind;
        bool runs;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(static_cast<int>(c.deviceKind));
        sim.setIdentification(c.deviceKind, 2, 1);
        linkedProgram(true);
        plat::clearCallTrace();
        std::memset(g_busConfigSummary, 0, sizeof g_busConfigSummary);
        words()[0] = 201;
        std::string screen;
        // The configurator, on the project's empty saved configuration, is
        // left with Esc (online without its question), then the session.
        std::vector<plat::InputEvent> keys = {kEsc};
        if (c.runs) keys.insert(keys.begin(), kEsc);
        feedKeys(keys, [&](int) { screen = console.screenText(); });

        EXPECT_EQ(runSession(), 1);

        // The same program in project and controller (the comparison found
        // no difference): the saved configuration, online, whose opening
        // reads the bus device masks, and nothing asked of the controller's
        // own configuration.
        EXPECT_EQ(contains(trace(), "checkControllerProgram 53 area 8998"), c.runs);
        EXPECT_EQ(contains(trace(), "busOnlineStep 4"), c.runs) << testing::PrintToString(trace());
        EXPECT_FALSE(contains(trace(), "readBusConfigFromController"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("project/KR_LNK.KN0")));
        EXPECT_EQ(g_busConfigSummary[9] >> 4, c.runs ? 2 : 1);
        EXPECT_EQ(screen.find("device kind this program does not know") != std::string::npos, !c.runs)
            << screen;
    }
}

// The standing prompt that reports the deleted program stays whole over
// the menu that opens after it: the menu's bottom frame stands on its row.
TEST_F(FailSafeSession, TheDeletedProgramsPromptIsNotOverdrawnByTheMenu) {
    std::string screen;
    int waits = 0;
    feedKeys({letter('g'), kYes, kEnter, kEsc}, [&](int) {
        if (++waits == 4) screen = console.screenText();
    });

    EXPECT_EQ(runSession(), 1);

    EXPECT_EQ(sim.handledCount(24), 1);
    const std::string text = "The controller's program has been deleted.";
    EXPECT_EQ(at(screen, 22, 0, text.size()), text) << screen;
    EXPECT_NE(at(screen, 21, 37, 30).find("Keyralink"), std::string::npos) << screen;
}

// Ctrl+C while the start-up password is asked: the start that follows is
// the next request, refused with nothing sent; the session goes on.
TEST_F(FailSafeSession, ACtrlCWhileThePasswordIsAskedRefusesTheStart) {
    // "Start ZLK", the password with Ctrl+C before its Enter, then leave.
    bool pressed = false;
    const std::vector<plat::InputEvent> start = {letter('r')};
    feedKeys(start + entered(kStartPassword) + std::vector<plat::InputEvent>{kEsc}, [&](int) {
        if (!pressed && console.screenText().find("********") != std::string::npos) {
            g_breakFlag = 1;
            pressed = true;
        }
    });

    EXPECT_EQ(runSession(), 1);

    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(sim.handledCount(4), 0);
    EXPECT_EQ(g_breakFlag, 0);
    g_breakFlag = -1;
}

// A Ctrl+C that a function's last exchange met aborted nothing: it ends
// the session after that function.
TEST_F(FailSafeSession, ABreakDuringAFunctionsLastExchangeEndsTheSessionAfterIt) {
    // Ctrl+C once the controller has the start and holds its reply.
    Fault late = fault(Fault::Type::LateReply, 1, 4);
    late.delayMs = 600;
    sim.inject(late);
    std::thread breaker([this] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sim.handledCount(4) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        g_breakFlag = 1;
    });
    // "Start ZLK" and the password; no key after it.
    feedKeys(std::vector<plat::InputEvent>{letter('r')} + entered(kStartPassword));

    EXPECT_EQ(runSession(), 1);
    breaker.join();

    EXPECT_EQ(sim.handledCount(4), 1);  // the start went out whole
    EXPECT_TRUE(portClosed());
    g_breakFlag = -1;
}

// "FS program : Harddisk => ZLK" stopped with Ctrl+C while the controller
// holds its reply to a block: the transfer fails and the controller's error
// stack is shown, with the progress window of the transfer gone from the
// screen.
TEST_F(FailSafeSession, ATransferStoppedWithCtrlCLeavesNoProgressWindowBehindTheErrorStack) {
    // Blocks of 1600 bytes go out in four fragments; the middle ones step
    // the progress window.
    std::string file = testing_support::linkedProgramFile(
        {testing_support::programBlock(0x8000, 101, 400), testing_support::programBlock(0x2000, 1, 400)});
    file.replace(32, 8, "PROJECT ");
    dir.write("project/PROJECT.SPS", file);
    setLinkedProgramState(1);
    // Ctrl+C once the controller has the first block's last fragment and
    // holds its reply.
    Fault late = fault(Fault::Type::LateReply, 1, 20, 2);
    late.delayMs = 2000;
    sim.inject(late);
    std::thread breaker([this] {
        if (sim.waitForFrame(0, [](const sim::Frame& f) { return f.code() == 20 && f.kind() == 2; }, 30000))
            g_breakFlag = 1;
    });
    std::string errorStack;
    words()[0] = 47;
    feedKeys({kEnter, kEsc}, [&](int) {
        const std::string screen = console.screenText();
        if (errorStack.empty() && screen.find("Error stack of ZLK") != std::string::npos) errorStack = screen;
    });

    EXPECT_EQ(runSession(), 1);
    breaker.join();

    EXPECT_EQ(sim.handledCount(23), 0);  // the transfer did not end
    ASSERT_FALSE(errorStack.empty());
    EXPECT_EQ(errorStack.find("Please wait"), std::string::npos) << errorStack;
    g_breakFlag = -1;
}

// Ctrl+C at the idle menu: the background state request goes on and the
// state line stays; the directory chosen next is refused once, with
// nothing sent; the next directory is read and shown, in the same session.
TEST_F(StandardSession, ACtrlCAtTheIdleMenuAbortsTheNextDirectoryOnly) {
    int waits = 0;
    feedKeys({letter('d'), letter('d'), kEsc, kEsc}, [&](int) {
        if (++waits != 1) return;
        g_breakFlag = 1;
        requestStateRefresh(g_onlineConnection);
        onlinePollTick(g_onlineConnection);
    });

    EXPECT_EQ(runSession(), 1);

    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(sim.handledCount(85), 1);
    ASSERT_EQ(waitScreens.size(), 4u);
    EXPECT_EQ(waitScreens[1].find("Directory of ST program memory"), std::string::npos) << waitScreens[1];
    EXPECT_NE(waitScreens[2].find("Directory of ST program memory"), std::string::npos) << waitScreens[2];
    for (const std::string& screen : waitScreens) {
        EXPECT_EQ(at(screen, 1, 64, 4), "STOP") << screen;
        EXPECT_EQ(screen.find("NO CONTROLLER CONNECTED"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("No connection"), std::string::npos) << screen;
    }
    // The poll after the Ctrl+C asked for the state.
    const std::vector<int> codes = requestCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 83), 3) << testing::PrintToString(codes);
    g_breakFlag = -1;
}

// --- the dynamic display ---

TEST_F(StandardSession, DynamicDisplayMenuStaysOpenTakesTheSegmentAndAsksToLink) {
    static int16_t segmentAtDisplay = -2;
    g_onlineStandIns.startBlockStatus = [](EditorTables&, BlockContext&, StatusDisplayRecord&,
                                           int16_t segment) -> uint16_t {
        segmentAtDisplay = segment;
        return 4;  // the editor asks for the project to be linked
    };
    context().currentStatement = 12;
    words()[0] = 105;
    std::vector<std::string> screens;
    std::vector<uint16_t> presentations;
    std::vector<WindowInfo> menus;
    feedKeys({letter('A'), letter('T'), letter('S'), letter('6'), letter('4'), kEnter, kEsc,
              letter('6'), letter('3'), kEnter, letter('L'), kYes, kEnter},
             [&](int) {
                 screens.push_back(console.screenText());
                 presentations.push_back(session().presentation);
                 WindowInfo info{};
                 win_getInfo(popupMenuTable[9]->window, &info);
                 menus.push_back(info);
             });

    EXPECT_EQ(runSession(), 1);

    // Menu 9 at (columns - 43, rows - 10), open throughout.
    ASSERT_EQ(menus.size(), 13u);
    for (size_t i : {0u, 1u, 2u, 10u}) {
        EXPECT_EQ(menus[i].x, 80 - 43) << i;
        EXPECT_EQ(menus[i].y, 25 - 10) << i;
    }
    // LAD, then STL.
    EXPECT_EQ(presentations[1], 3);
    EXPECT_EQ(presentations[2], 1);
    EXPECT_EQ(session().presentation, 1);
    // 64 is refused, Esc offers the field again, 63 is taken.
    EXPECT_NE(screens[6].find("A segment number lies from 0 to 63."), std::string::npos) << screens[6];
    EXPECT_EQ(segmentAtDisplay, 63);
    // Yes to the link: the main loop links, then comes back with 111.
    EXPECT_NE(screens[11].find("Link the project and transfer the program"), std::string::npos);
    EXPECT_EQ(words()[7], 12);
    EXPECT_EQ(words()[1], 105);
    EXPECT_EQ(words()[2], 0);
    EXPECT_TRUE(portClosed());
}

TEST_F(StandardSession, DisplayItemsHandedInSkipMenu9) {
    g_onlineStandIns.startBlockStatus = [](EditorTables&, BlockContext&, StatusDisplayRecord&,
                                           int16_t) -> uint16_t { return 1; };
    for (uint16_t code : {1, 2}) {
        SCOPED_TRACE(code);
        plat::clearCallTrace();
        words()[0] = code;
        std::vector<std::string> screens;
        feedKeys({kEsc}, [&](int) { screens.push_back(console.screenText()); });

        EXPECT_EQ(runSession(), 1);

        EXPECT_TRUE(contains(trace(), "startBlockStatus -1"));
        EXPECT_FALSE(contains(trace(), "runStatusCycle 0"));
        EXPECT_EQ(words()[9], code);
        ASSERT_EQ(screens.size(), 1u);  // menu 8 only
        EXPECT_EQ(screens[0].find("Last displayed block"), std::string::npos);
    }
}

// The display in place of "Last displayed block": OB001 shown and put in
// the editor, changed there and not sent when asked; the display ends
// with the result given.
struct ShownBlock {
    bool changed = false;
    uint16_t result = 1;
};
ShownBlock shownBlock_;
int16_t shownCount_ = 0;

uint16_t showOb001(EditorTables&, BlockContext& bc, StatusDisplayRecord& record, int16_t) {
    record.flags |= 0x06;
    testing_support::putImage(bc, testing_support::stlImage({testing_support::stl("U E 1.0"),
                                                             testing_support::stl("BE")},
                                                            {}, 0, kBlockOB | 1));
    shownCount_ = bc.statementCount;
    std::strcpy(g_startBlock->sessionRecord.lastBlockName, "OB001");
    if (shownBlock_.changed) markBlockModified();
    return shownBlock_.result;
}

// The displayed block's name goes with the display, unless the block was
// changed in the display's editor and not sent: that block stays in the
// editor, named and changed, for the save question, after either display
// item handed in ("Block selection" empties an unchanged editor).
TEST_F(StandardSession, ABlockChangedInTheDisplayStaysNamedInTheEditor) {
    g_onlineStandIns.startBlockStatus = showOb001;
    struct Case {
        uint16_t code;
        bool changed;
        bool blockKept;
    };
    const Case cases[] = {
        {1, true, true},
        {1, false, true},
        {2, true, true},
        {2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.changed ? " changed" : " unchanged"));
        shownBlock_ = ShownBlock{c.changed, 1};
        words()[0] = c.code;
        feedKeys({kEsc});

        EXPECT_EQ(runSession(), 1);

        EXPECT_TRUE(allKeysTaken());
        EXPECT_STREQ(session().lastBlockName, c.changed ? "OB001" : "");
        EXPECT_EQ(isBlockModified() != 0, c.changed);
        EXPECT_EQ(context().statementCount == shownCount_ && context().image[1].operand == (kBlockOB | 1),
                  c.blockKept);
        clearBlockModified();
    }
}

// No to the link the display asks for: no link follows, and the changed
// block stays named as well.
TEST_F(FailSafeSession, ABlockChangedInTheDisplayStaysNamedWhenTheLinkIsDeclined) {
    g_onlineStandIns.startBlockStatus = showOb001;
    shownBlock_ = ShownBlock{true, 4};
    words()[0] = 1;
    feedKeys({kNo, kEnter, kEsc});

    EXPECT_EQ(runSession(), 1);

    EXPECT_TRUE(allKeysTaken());
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens[0].find("Link the project and transfer the program"), std::string::npos)
        << waitScreens[0];
    EXPECT_NE(words()[1], 105);
    EXPECT_STREQ(session().lastBlockName, "OB001");
    EXPECT_NE(isBlockModified(), 0);
    EXPECT_EQ(context().image[1].operand, kBlockOB | 1);
}

// The configurator may write data blocks and forgets a data block's name:
// a changed data block in the editor is asked about first.  Esc stays in
// the session with the block changed and the configurator unopened; No
// gives the change up and opens it.
TEST_F(StandardSession, TheConfiguratorAsksForAChangedDataBlockFirst) {
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> answer;
        bool opened;
    };
    const Case cases[] = {
        {"Esc", {kEsc}, false},
        {"N", {kNo, kEnter}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::strcpy(session().lastBlockName, "DB020");
        markBlockModified();
        plat::clearCallTrace();
        words()[0] = 25;
        // The configurator's type page, like menu 8, is left with Esc.
        feedKeys(c.answer + std::vector<plat::InputEvent>{kEsc});

        EXPECT_EQ(runSession(), 1);

        EXPECT_TRUE(allKeysTaken());
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(waitScreens[0].find("Block DB020 has been changed. Save it?"), std::string::npos)
            << waitScreens[0];
        EXPECT_EQ(contains(trace(), "loadPageLabels"), c.opened) << testing::PrintToString(trace());
        EXPECT_EQ(isBlockModified() != 0, !c.opened);
        if (!c.opened) {
            EXPECT_STREQ(session().lastBlockName, "DB020");
        }
        clearBlockModified();
    }
}

TEST_F(StandardSession, SegmentFieldChecksOnEnterAndKeepsToDigits) {
    char text[3] = "64";
    FieldEditData data;
    parseCharSet("0-9", data.ranges, data.singles);
    data.buffer = text;
    data.untouched = 0;
    struct Case {
        uint16_t key;
        uint16_t event;
        const char* text;
        uint16_t answer;
    };
    const Case cases[] = {
        {kKeyEnter, kFieldEventLeave, "64", kFieldReject}, {kKeyEnter, kFieldEventLeave, "63", kFieldAccept},
        {kKeyLeft, kFieldEventKey, "99", kFieldAccept},    {kKeyRight, kFieldEventKey, "99", kFieldAccept},
        {'6', kFieldEventKey, "6", kFieldAccept},          {'x', kFieldEventKey, "x", kFieldReject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::strcpy(text, c.text);
        data.key = c.key;
        data.event = c.event;
        data.caret = 0;
        EXPECT_EQ(isAddressInput(data), c.answer);
    }
    EXPECT_EQ(lastMessageNumber(), msg::kSegmentRange);
}

}  // namespace
