// The controller's state line from the simulator's state replies, start
// and stop of the controller, its options against the project, its
// identification and the bus device bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "configdb.h"
#include "controllerdb.h"
#include "online/messages.h"
#include "online_fixture.h"
#include "platform/calltrace.h"

namespace {

using online_test::fault;
using online_test::LineFixture;
using sim::Fault;

// Runs the controller functions against a simulated controller and checks the state line, the
// frames sent, the messages and the records they leave. A test puts the simulator into a state,
// queues the keys a dialog will read, then calls the function, because the call takes its keys and
// replies before it returns. The global g_programKind picks the fail-safe or the standard path, so
// it is set before a call and reset in the teardown. Frames are compared from a mark set just
// before the step under test. The bitmap tests build on the fixture of the start and stop tests
// and share its way of listing request codes.
constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

// Gives its tests a connected controller and a window for the state line, which show() redraws
// once per call. Window and screen coordinates agree, so text() can read straight from the
// console.
class StateLine : public LineFixture {
protected:
    // The connection gets its window before connect() and before the first show(). The window
    // starts at column 0, row 0 and is 80 wide and 2 high, which is why the tests can use columns
    // of the state line as screen columns.
    void SetUp() override {
        LineFixture::SetUp();
        // The handle works both ways: it brings kWinOnTop into setwindow and comes back as the
        // handle of the new window.
        uint16_t handle = kWinOnTop;
        ASSERT_TRUE(setwindow(&handle, g_colorStatusLinePassive, 0, g_colorStatusLinePassive, 0, 0, 80, 2));
        connection.connectionWindow = static_cast<int16_t>(handle);
        win_show(connection.connectionWindow);
        connect();
    }
    // The program kind is global and would outlive the fixture, so a later test would start with
    // the kind set here.
    void TearDown() override {
        g_programKind = 0;
        LineFixture::TearDown();
    }
    // Reads what stands on the screen, not what was meant to be written. A row shorter than the
    // length gives a shorter string, which then fails the comparison.
    std::string text(int16_t column, int16_t row, size_t length) const {
        return console.rowText(row).substr(static_cast<size_t>(column), length);
    }
    // The kind has to be set first, since showControllerState chooses its layout by it. One call
    // is one poll: two calls with a fail-safe kind make the simulator handle request 83 twice.
    void show(uint16_t kind) {
        g_programKind = kind;
        showControllerState(connection);
    }
};

TEST_F(StateLine, FailSafeStatesAndTheStandardProcessor) {
    struct Case {
        uint8_t state;
        const char* failSafe;  // column 44, row 1
        const char* standard;  // column 64, row 1
    };
    // The bits 0x06 choose the fail-safe text and bit 0x80 the standard one, independently. So
    // 0x82 gives RUN in both places, while 0x02 gives RUN at column 44 and STOP at column 64.
    const Case cases[] = {
        {0x00, " STOP ", " STOP "}, {0x02, " RUN  ", " STOP "}, {0x04, "ERROR ", " STOP "},
        // No state of the three: blank, nothing older left standing.
        {0x06, "      ", " STOP "}, {0x82, " RUN  ", " RUN  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // In the case 0x06 this first puts ERROR at column 44, and the six blanks expected
        // afterwards show that the second call overwrote it.
        sim.setState(0x04);  // an older value on show first
        show(kFailSafe);
        sim.setState(c.state);
        show(kFailSafe);
        EXPECT_EQ(text(44, 1, 6), c.failSafe);
        EXPECT_EQ(text(64, 1, 6), c.standard);
        EXPECT_EQ(text(20, 1, 5), "VG-FS");
        EXPECT_EQ(text(40, 0, 12), "CPU display:");
        EXPECT_EQ(console.cellAt(44, 1).attr, g_colorStatusLineActive);
    }
}

TEST_F(StateLine, StandardRunStopAndControl) {
    struct Case {
        uint8_t state;
        const char* runStop;
        const char* control;
    };
    // Bit 0x80 is run or stop and bit 0x40 is the control text; 0xC0 sets both and gives RUN and
    // ON. The screen is kept between the cases, so the trailing blank in "RUN " and "ON " proves
    // that the last letter of a longer STOP or OFF is gone.
    const Case cases[] = {{0x00, "STOP", "OFF"}, {0x80, "RUN ", "OFF"}, {0x40, "STOP", "ON "},
                          {0xC0, "RUN ", "ON "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        sim.setState(c.state);
        show(kStandard);
        EXPECT_EQ(text(64, 1, 4), c.runStop);
        EXPECT_EQ(text(28, 1, 3), c.control);
        EXPECT_EQ(text(60, 1, 3), "ST ");
        EXPECT_EQ(text(0, 1, 10), "ZLK, VG-ST");
    }
}

TEST_F(StateLine, WithoutAProgramKindOnlyTheMask) {
    // With kind 0 the placeholders stay in the fields and no run or stop text is written at column
    // 44.
    show(0);
    EXPECT_EQ(text(0, 0, 7), "ON-LINE");
    EXPECT_EQ(text(20, 0, 8), "xxxxxxxx");
    EXPECT_EQ(text(20, 1, 5), "xxxxx");
    EXPECT_EQ(text(40, 1, 2), "xx");
    EXPECT_EQ(text(44, 1, 6), "      ");
}

TEST_F(StateLine, FaultTextFromTheWordsWhereTheListsPutThem) {
    struct Case {
        const char* what;
        uint8_t entries, words;
        uint16_t x, y;
        size_t cutAt;  // 0: the whole reply
        const char* shown;
    };
    // The high byte of x gives the letter, 1 for F and 2 for S, and the low byte the two hex
    // digits: 0x01A7 becomes F-A7. When x is 0, y is shown as four hex digits. Entries and words
    // of the lists in front move both, and a reply that ends too early must give blanks, not
    // digits from beyond its end.
    const Case cases[] = {
        {"fail-safe fault", 0, 0, 0x0105, 0, 0, "F-05"},
        {"standard fault", 0, 0, 0x0205, 0, 0, "S-05"},
        {"second word", 0, 0, 0x0000, 0x1234, 0, "1234"},
        {"behind two entries and a word", 2, 1, 0x01A7, 0, 0, "F-A7"},
        {"reply ends inside X", 0, 0, 0x0105, 0, 8, "    "},
        {"reply ends inside Y", 0, 0, 0x0000, 0x1234, 10, "    "},
        {"reply ends before m", 3, 0, 0x0105, 0, 20, "    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists and the reply length are reset along with the state, because the case before
        // may have left a shifted or shortened reply in the simulator, and the S-99 needed here
        // would then not appear.
        sim.setState(0x00, 0x0299, 0);  // a fault on show first
        sim.setStateLists(0, 0);
        sim.setStateReplyLength(0);
        show(kFailSafe);
        // Without the older text on the screen the four blanks of the short replies would prove
        // nothing, so the test stops here.
        ASSERT_EQ(text(52, 0, 4), "S-99");
        sim.setState(0x00, c.x, c.y);
        sim.setStateLists(c.entries, c.words);
        sim.setStateReplyLength(c.cutAt);
        show(kFailSafe);
        EXPECT_EQ(text(52, 0, 4), c.shown);
    }
}

TEST_F(StateLine, AFailedRequestShowsTheLostTextUntilOneSucceeds) {
    struct Case {
        const char* lostText;  // the connection's, empty for none
        const char* shown;
    };
    // An empty text in the connection selects the built-in one; otherwise the connection's own
    // text is shown.
    const Case cases[] = {{"", "NO CONTROLLER CONNECTED ANYMORE"},
                          {"No connection to the controller any more.",
                           "No connection to the controller any more."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::strcpy(connection.connectionLostText, c.lostText);
        sim.setState(0x02);
        show(kFailSafe);
        // A reply that does not come whole ends the background request.
        sim.inject(fault(Fault::Type::CorruptReply, 1, 83));
        // The failing poll replaces the state line by the lost text from column 10 on and sets
        // kConnLostTextShown, which tells the next poll that there is a text to remove.
        show(kFailSafe);
        EXPECT_EQ(text(10, 0, std::strlen(c.shown)), c.shown);
        EXPECT_EQ(text(0, 1, 40), std::string(40, ' '));  // the rest of the line is cleared
        EXPECT_EQ(console.cellAt(10, 0).attr, g_colorErrorMessage);
        EXPECT_NE(connection.flagsB & kConnLostTextShown, 0);
        EXPECT_EQ(lastMessageNumber(), 0);  // no message of its own

        // The fault was good for one request, so this poll gets its reply. It has to take the lost
        // text away, clear the flag and draw the whole state line again.
        show(kFailSafe);
        EXPECT_EQ(console.rowText(0).find(c.shown), std::string::npos);
        EXPECT_EQ(connection.flagsB & kConnLostTextShown, 0);
        EXPECT_EQ(text(44, 1, 6), " RUN  ");
    }
}

// The background state request is nobody's to abort: a Ctrl+C that comes
// meanwhile leaves the state line as it is and stays for the user's next
// request.
TEST_F(StateLine, ACtrlCStaysForTheNextRequestAndTheStateLineGoesOn) {
    sim.setState(0x02);
    // Stands for a Ctrl+C that is already waiting when the polls begin. Two polls are made, so
    // that a break taken late by the first would show in the second.
    g_breakFlag = 1;
    for (int poll = 0; poll < 2; ++poll) {
        show(kFailSafe);
        EXPECT_EQ(text(44, 1, 6), " RUN  ") << poll;
        EXPECT_EQ(connection.flagsB & (kConnLostTextShown | kConnAbortRunning | kConnAbortNext), 0);
        EXPECT_EQ(g_breakFlag, 1);
    }
    EXPECT_EQ(sim.handledCount(83), 2);
    // With kConnInteractive set the request heeds the waiting break: it returns kRequestAborted
    // and takes the break, so the flag goes from 1 to 0.
    connection.flagsB |= kConnInteractive;
    EXPECT_EQ(onlineRequest(85, 0, 1028, nullptr, reply.data(), context), kRequestAborted);
    EXPECT_EQ(g_breakFlag, 0);
    g_breakFlag = -1;
}

// --- start, stop and the checks ---

// The start-up password the tests type into the dialog, and its value.
const char* const kStartPassword = "start123";
// Stands both in the simulator's configuration and in the expected start frame, so it has to match
// the password text above.
constexpr uint16_t kStartPasswordValue = 0x25EF;

// Gives its tests a connected controller that accepts the test password, and the means to see
// which requests a call sent and which functions it noted in the call trace.
class Control : public LineFixture {
protected:
    // The controller takes the password the tests enter, so that only the
    // refusals a test injects show the error stack.
    static sim::Config acceptingPassword() {
        // The function is static because its result is needed for the base class constructor, at a
        // time when this object cannot be used yet.
        sim::Config config;
        config.startPassword = kStartPasswordValue;
        return config;
    }
    Control() : LineFixture(acceptingPassword()) {}
    void SetUp() override {
        LineFixture::SetUp();
        connect();
        // The mark comes after connect(), so the frames of connecting do not count as frames of
        // the test.
        markFrames();
    }
    void TearDown() override {
        g_programKind = 0;
        // The options test leaves its last project flags in this global, so it is reset together
        // with the program kind.
        g_controllerParams.optionBits = 0;
        LineFixture::TearDown();
    }
    // Frames of kind 3 are left out, and a frame with sequence 0 is listed as 0 in place of its
    // code. A reconnect therefore appears as a 0 between the request codes, which a test can
    // expect or remove.
    std::vector<int> codesSinceMark() const {
        std::vector<int> codes;
        for (const auto& f : framesSinceMark())
            if (f.kind() != 3) codes.push_back(f.sequence() == 0 ? 0 : f.code());
        return codes;
    }
    // An entry must match as a whole; a longer entry that merely contains the text is not found.
    bool noted(const std::string& entry) const {
        const auto calls = plat::callTrace();
        return std::find(calls.begin(), calls.end(), entry) != calls.end();
    }
};

using testing_support::keys::entered;
using testing_support::keys::kEnter;
using testing_support::keys::operator+;

TEST_F(Control, StandardStartAndStop) {
    g_programKind = kStandard;
    EXPECT_EQ(startController(reply.data(), context), 0);
    EXPECT_EQ(stopController(reply.data(), context), 0);
    // The standard path sends 1 and 2 straight away, without asking for the state with 83 first,
    // and no keys are queued since the start asks for no password.
    EXPECT_EQ(codesSinceMark(), (std::vector<int>{1, 2}));
    EXPECT_EQ(sim.stateBits() & 0x80, 0);
}

TEST_F(Control, FailSafeStartAndStopOnlyFromTheOtherState) {
    g_programKind = kFailSafe;
    struct Case {
        const char* what;
        bool start;
        uint8_t state;
        bool unanswered;
        uint16_t message;  // 0: sent
        std::vector<int> codes;
    };
    // A start or stop first reads the state with 83 and sends its own 4 or 5 only when the
    // opposite state came back. A state reply that is not whole is treated like a wrong state: the
    // same message appears and nothing further is sent.
    const Case cases[] = {
        {"start while running", true, 0x02, false, msg::kAlreadyRunning, {83}},
        {"start unanswered", true, 0x00, true, msg::kAlreadyRunning, {83}},
        {"start while stopped", true, 0x00, false, 0, {83, 4}},
        {"stop while stopped", false, 0x00, false, msg::kAlreadyStopped, {83}},
        {"stop unanswered", false, 0x02, true, msg::kAlreadyStopped, {83}},
        {"stop while running", false, 0x02, false, 0, {83, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setState(c.state);
        if (c.unanswered) sim.inject(fault(Fault::Type::CorruptReply, 1, 83));
        clearMessageLines();
        // The password is typed where the start asks for it; a failed
        // request's message is acknowledged before the next.
        const bool asks = c.start && c.message == 0;
        feedKeys(asks ? entered(kStartPassword) : std::vector<plat::InputEvent>{kEnter});
        markFrames();
        if (c.start)
            startController(reply.data(), context);
        else
            stopController(reply.data(), context);
        std::vector<int> codes = codesSinceMark();
        // A corrupted reply can bring reconnects, listed as 0, whose number does not matter here.
        // What remains is compared with the requests proper, such as 83 and 4.
        codes.erase(std::remove(codes.begin(), codes.end(), 0), codes.end());  // reconnects
        EXPECT_EQ(codes, c.codes);
        if (c.message != 0) {
            EXPECT_EQ(lastMessageNumber(), c.message);
        }
    }
}

TEST_F(Control, ThePasswordGoesHighByteFirstAndIsNotKept) {
    g_programKind = kFailSafe;
    // Entries from connecting are dropped, so the search for the password below covers exactly
    // what this start has noted.
    plat::clearCallTrace();
    feedKeys(entered(kStartPassword));
    startController(reply.data(), context);

    EXPECT_TRUE(allKeysTaken());
    const auto frames = framesSinceMark();
    // The frames are taken unfiltered here: the state request and the start, nothing more. The
    // check must hold before frames[1] is used.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].code(), 4);
    EXPECT_EQ(frames[1].data, (std::vector<uint8_t>{0x25, 0xEF}));
    EXPECT_EQ(sim.stateBits() & 0x06, 0x02);
    EXPECT_EQ(record.sendData, nullptr);  // nothing points at the password any more
    for (const std::string& entry : plat::callTrace()) {
        // The typed text is looked for as well as its value in hex, in both cases, and in decimal.
        // The search is for a part of the entry, so a value inside a longer entry is found too.
        for (const char* kept : {kStartPassword, "25EF", "25ef", "9711"})
            EXPECT_EQ(entry.find(kept), std::string::npos) << entry;
    }
    EXPECT_EQ(screen().find(kStartPassword), std::string::npos) << screen();
}

// A controller that holds a DB002 starts with the value of its word 15,
// whatever value it was configured with before.
TEST_F(Control, TheControllerStartsOnlyWithThePasswordOfItsDb002) {
    g_programKind = kFailSafe;
    testing_support::ConfigDb db;
    db.controllerType = 20;
    db.setWords = {{15, 0x45D6}};  // "pass"
    const std::vector<uint8_t> image = testing_support::controllerDbImage(testing_support::configDbFile(db));
    ASSERT_FALSE(image.empty());
    sim.putBlock(0x08, 2, image);
    struct Case {
        const char* password;
        bool starts;
    };
    // The first password is the one the simulator was configured with, and its refusal shows that
    // the value in DB002 has taken over. The second matches word 15 and starts the controller.
    for (const Case& c : {Case{kStartPassword, false}, Case{"pass", true}}) {
        SCOPED_TRACE(c.password);
        // A start is sent only from the stopped state, and the check of the bits 0x06 below needs
        // to begin at 0.
        sim.setState(0x00);
        plat::clearCallTrace();
        // A refusal shows the error stack, which Enter closes.
        const std::vector<plat::InputEvent> close = c.starts ? std::vector<plat::InputEvent>{} : std::vector{kEnter};
        // The closing Enter is queued only for the refusal. After a successful start nobody would
        // read it and allKeysTaken() would fail.
        feedKeys(entered(c.password) + close);
        startController(reply.data(), context);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(sim.stateBits() & 0x06, c.starts ? 0x02 : 0x00);
        EXPECT_EQ(noted("oFehlerStack 8"), !c.starts);
    }
}

TEST_F(Control, OnlyARefusalShowsTheErrorStack) {
    g_programKind = kFailSafe;
    struct Case {
        const char* what;
        bool start;
        std::function<void(sim::Simulator&)> arrange;
        bool errorStack;
    };
    // The code is captured by value, because the returned function runs after this one has ended.
    auto refuse = [](uint8_t code) {
        return [code](sim::Simulator& s) {
            Fault f = fault(Fault::Type::Refuse, 1, code);
            f.errorClass = 1;
            f.detail = 1;
            s.inject(f);
        };
    };
    // A busy controller and a damaged reply are failures as well, but they must not bring up the
    // error stack; only the two refusals do.
    const Case cases[] = {
        {"start refused", true, refuse(4), true},
        {"stop refused", false, refuse(5), true},
        {"start busy", true, [](sim::Simulator& s) { s.setBusy(0, 4, false); }, false},
        {"stop busy", false, [](sim::Simulator& s) { s.setBusy(0, 5, false); }, false},
        {"start reply not whole", true,
         [](sim::Simulator& s) { s.inject(fault(Fault::Type::CorruptReply, 1, 4)); }, false},
        {"stop reply not whole", false,
         [](sim::Simulator& s) { s.inject(fault(Fault::Type::CorruptReply, 1, 5)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state has to be the opposite of the one asked for. Otherwise the call would end
        // after request 83 and never reach the fault arranged for 4 or 5.
        sim.setState(c.start ? 0x00 : 0x02);
        c.arrange(sim);
        clearMessageLines();
        // Cleared per case, since an error stack noted in an earlier case would still be found by
        // noted().
        plat::clearCallTrace();
        // The start asks for the password; the error stack waits for a key
        // to close.
        if (c.start)
            for (const plat::InputEvent& e : entered(kStartPassword)) console.scriptEvent(e);
        if (c.errorStack) console.scriptEvent(online_test::key(13, 28));
        if (c.start)
            startController(reply.data(), context);
        else
            stopController(reply.data(), context);
        EXPECT_EQ(noted("oFehlerStack 8"), c.errorStack) << testing::PrintToString(plat::callTrace()) << screen();
        // A fault that was not used up must not meet the requests of the next case.
        sim.clearFaults();
    }
}

TEST_F(Control, OptionsAgainstTheProject) {
    struct Case {
        uint16_t mode;
        uint16_t projectFlags;
        uint16_t options;
        bool refused;  // the request is refused
        uint16_t result;
        uint16_t message;
    };
    // A bit counts when it is set in the mode and in the controller's options but missing in the
    // project flags. Mode 3 with options 3 gives 1 for project flags 0, and 2 for project flags 1,
    // as only bit 2 is missing then. Mode 1 with options 2 gives 0, because the controller does
    // not report bit 1. A refused request gives kOptionsNotRead even for mode 0, so the options
    // are read whatever the mode.
    const Case cases[] = {
        // Selective shutdown is tested first and alone.
        {3, 0, 3, false, 1, msg::kNoSelectiveShutdown},
        {3, 1, 3, false, 2, msg::kNoFieldbus},
        {2, 0, 2, false, 2, msg::kNoFieldbus},
        {2, 2, 2, false, 0, 0},
        {1, 0, 2, false, 0, 0},
        {0, 0, 3, false, 0, 0},
        {3, 0, 0, true, kOptionsNotRead, 0},
        {0, 0, 0, true, kOptionsNotRead, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.projectFlags << " " << c.options);
        g_controllerParams.optionBits = c.projectFlags;
        sim.setOptionBits(c.options);
        if (c.refused) {
            Fault f = fault(Fault::Type::Refuse, 1, 92);
            f.errorClass = 5;
            sim.inject(f);
        }
        clearMessageLines();
        // The buffer is deliberately left without values: the 0xFF found in byte 11 after a
        // refusal must have been written by checkControllerState itself.
        uint8_t buffer[kOptionsReplyBytes];
        EXPECT_EQ(checkControllerState(c.mode, buffer, context), c.result);
        if (c.message != 0) {
            EXPECT_EQ(lastMessageNumber(), c.message);
        }
        if (c.message == 0 && !c.refused) {
            EXPECT_EQ(lastMessageNumber(), 0);
        }
        if (c.refused) {
            EXPECT_EQ(buffer[11], 0xFF);  // as preset
        }
    }
}

TEST_F(Control, IdentificationOfTheExpectedDeviceAndInterface) {
    struct Case {
        uint8_t kind, version;
        uint16_t result, message;
    };
    // Kind 1 and version 2 are the expected pair. A different kind gives 0x101 and a different
    // version 0x102, each with its own message.
    const Case cases[] = {{1, 2, 0, 0}, {0, 2, 0x101, msg::kUnexpectedDevice},
                          {1, 3, 0x102, msg::kUnexpectedInterface}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.version));
        sim.setIdentification(c.kind, c.version, 1);
        clearMessageLines();
        BusDeviceMasks masks;
        // The pattern tells cleared bytes from untouched ones: byte 40 lies within the first 48
        // and must become 0, byte 52 lies behind them and must keep 0x77.
        std::fill(std::begin(masks.bytes), std::end(masks.bytes), uint8_t{0x77});
        EXPECT_EQ(readControllerId(masks, context), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        // The kind received is stored even when it is not the expected one.
        EXPECT_EQ(masks.bytes[4], c.kind);
        EXPECT_EQ(masks.bytes[40], 0);  // the 48 bytes are cleared first
        EXPECT_EQ(masks.bytes[52], 0x77);
    }
}

TEST_F(Control, StatusInformationIsReadWhole) {
    sim.setStatusInformation({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(readStatusInfo(reply.data(), context), kRequestDone);
    // The length is checked besides the last byte, so neither a short reply nor one with extra
    // bytes passes.
    EXPECT_EQ(record.replyLength, 16);
    EXPECT_EQ(reply[15], 16);
}

TEST_F(Control, APendingBusJobIsEndedOnlyWhenOnlineOpenAndPending) {
    using namespace testing_support::keys;
    BusSession bus;
    bus.request = context;
    struct Case {
        uint16_t flags;
        uint16_t ask;
        std::vector<plat::InputEvent> keys;
        bool ended;
    };
    // Request 91 goes out only with all three flags set; the last three cases each lack one. With
    // ask 0 there is no question, with ask 1 Yes is needed. The last case asks for a question but
    // queues no keys, because without a pending job none may appear.
    const Case cases[] = {
        {kBusOnline | kBusOpen | kBusJobPending, 0, {}, true},
        {kBusOnline | kBusOpen | kBusJobPending, 1, {kYes, kEnter}, true},
        {kBusOnline | kBusOpen | kBusJobPending, 1, {kNo, kEnter}, false},
        {kBusOnline | kBusJobPending, 0, {}, false},
        {kBusOpen | kBusJobPending, 0, {}, false},
        {kBusOnline | kBusOpen, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.ask);
        bus.flags = c.flags;
        markFrames();
        feedKeys(c.keys);
        cancelPendingJob(c.ask, bus);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(codesSinceMark(), c.ended ? std::vector<int>{91} : std::vector<int>{});
        // The pending flag falls only with the job itself. After a No it stays set, so the job can
        // still be ended later.
        EXPECT_EQ((bus.flags & kBusJobPending) != 0, (c.flags & kBusJobPending) != 0 && !c.ended);
    }
}

// --- the bus device bitmaps ---

class BusBitmaps : public Control {
protected:
    // Each bitmap has its own first and last byte, so a swapped bitmap or one stored at a shifted
    // offset is noticed by expectBitmaps.
    void SetUp() override {
        Control::SetUp();
        sim.setBusBitmap(101, {0x0F, 0, 0, 0, 0, 0, 0, 0x80});
        sim.setBusBitmap(102, {0xF0, 0, 0, 0, 0, 0, 0, 0x01});
        sim.setBusBitmap(103, {0x33, 0, 0, 0, 0, 0, 0, 0x44});
        sim.setBusBitmap(104, {0x55, 0, 0, 0, 0, 0, 0, 0xAA});
        sim.setBusStatus({1, 2, 3, 4});
    }
    // Byte 8 chooses the way of reading: 1 for single requests, 2 for request 110. Bytes 4 and 6
    // hold the kind and version that the identification test accepts.
    BusDeviceMasks masksOfGeneration(uint8_t generation) {
        BusDeviceMasks masks;
        masks.bytes[4] = 1;
        masks.bytes[6] = 2;
        masks.bytes[8] = generation;
        return masks;
    }
    // The bitmaps as the record keeps them: 101, 102 and 104 inverted, 103
    // as received.
    void expectBitmaps(const BusDeviceMasks& m) {
        EXPECT_EQ(m.bytes[68], 0xF0);  // 101
        EXPECT_EQ(m.bytes[75], 0x7F);
        EXPECT_EQ(m.bytes[76], 0x0F);  // 102
        EXPECT_EQ(m.bytes[83], 0xFE);
        EXPECT_EQ(m.bytes[60], 0x33);  // 103
        EXPECT_EQ(m.bytes[67], 0x44);
        EXPECT_EQ(m.bytes[52], 0xAA);  // 104
        EXPECT_EQ(m.bytes[59], 0x55);
        EXPECT_EQ(m.bytes[84], 1);     // 108
        EXPECT_EQ(m.bytes[87], 4);
    }
};

TEST_F(BusBitmaps, FirstGenerationOneRequestEach) {
    BusDeviceMasks masks = masksOfGeneration(1);
    plat::clearCallTrace();
    readBusDeviceMasks(masks, context);
    // The status 108 is read before the four bitmaps, and the order of the requests is part of the
    // check.
    EXPECT_EQ(codesSinceMark(), (std::vector<int>{108, 101, 102, 103, 104}));
    EXPECT_EQ(masks.bytes[2], 0);
    expectBitmaps(masks);
    EXPECT_TRUE(noted("computeDeviceMasks"));
}

TEST_F(BusBitmaps, SecondGenerationAllAtOnceAndOnceMoreAfterAFailure) {
    BusDeviceMasks masks = masksOfGeneration(2);
    readBusDeviceMasks(masks, context);
    EXPECT_EQ(codesSinceMark(), (std::vector<int>{110}));
    expectBitmaps(masks);

    // A refused 110: all error bits, the identification read again, 110
    // once more.
    Fault f = fault(Fault::Type::Refuse, 1, 110);
    f.errorClass = 5;
    sim.inject(f);
    // Request 109 reads the identification anew before the retry, so the simulator must answer
    // with what masksOfGeneration(2) holds.
    sim.setIdentification(1, 2, 2);
    // A fresh record is needed, since the bitmaps of the successful read above would otherwise
    // satisfy expectBitmaps.
    masks = masksOfGeneration(2);
    markFrames();
    readBusDeviceMasks(masks, context);
    EXPECT_EQ(codesSinceMark(), (std::vector<int>{110, 109, 110}));
    EXPECT_EQ(masks.bytes[2], 0);
    expectBitmaps(masks);

    // Failing twice: two tries, the error bits kept.  The second refusal's
    // message waits until the first one is acknowledged.
    f.count = 2;
    sim.inject(f);
    clearMessageLines();
    feedKeys({testing_support::keys::kEnter});
    masks = masksOfGeneration(2);
    markFrames();
    readBusDeviceMasks(masks, context);
    // The identification is read again after the second failure too, but no third 110 follows, so
    // the retry cannot go on without end.
    EXPECT_EQ(codesSinceMark(), (std::vector<int>{110, 109, 110, 109}));
    EXPECT_EQ(masks.bytes[2], 0x3E);
}

TEST_F(BusBitmaps, AnAbortStopsTheRead) {
    BusDeviceMasks masks = masksOfGeneration(1);
    // With this flag set the read has to give up before its first frame, leaving the same error
    // bits 0x3E as a read that failed twice.
    connection.flagsB |= kConnAbortNext;
    readBusDeviceMasks(masks, context);
    connection.flagsB &= static_cast<uint8_t>(~kConnAbortNext);
    EXPECT_TRUE(codesSinceMark().empty());
    EXPECT_EQ(masks.bytes[2], 0x3E);
    // Inverting bitmaps that were never received would turn these zeros into 0xFF and make them
    // look like data.
    EXPECT_EQ(masks.bytes[68], 0);  // nothing inverted
    EXPECT_EQ(masks.bytes[52], 0);
}

}  // namespace
