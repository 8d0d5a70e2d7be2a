// The dynamic program display: the values each instruction class shows,
// the records lined up with the statements, and the statement list display
// against the controller simulator (its requests, its sleeps, its screen).
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/statementarrays.h"
#include "online/messages.h"
#include "online/online.h"
#include "online/statuschooser.h"
#include "online_fixture.h"
#include "shell/shell.h"
#include "stldisplayfixture.h"
#include "programkind.h"
#include "stlblock.h"
#include "goldenscreen.h"
#include "linkedprogram.h"
#include "linkproject.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

namespace {

using testing_support::putImage;
using testing_support::stl;
using testing_support::stlImage;

// The class lists of each value, written out as the display's
// description gives them.
std::set<int> classes(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<int> out;
    for (auto [low, high] : ranges)
        for (int c = low; c <= high; ++c) out.insert(c);
    return out;
}

TEST(StatusValueClasses, EachClassShowsTheValuesOfItsLists) {
    const std::set<int> indirect = classes({{1, 7}, {9, 10}, {12, 21}, {30, 33}, {40, 45}, {57, 58},
                                            {65, 66}, {71, 71}, {86, 90}, {101, 101}});
    const std::set<int> status = classes({{1, 7}, {9, 10}, {12, 21}, {130, 131}});
    const std::set<int> rlo = classes({{1, 7}, {9, 10}, {12, 21}, {28, 28}, {40, 45}, {63, 64},
                                       {72, 77}, {80, 85}});
    const std::set<int> operand = classes({{30, 33}, {40, 45}, {57, 58}, {65, 66}, {86, 90},
                                           {101, 101}, {130, 131}});
    const std::set<int> accus = classes({{30, 33}, {40, 45}, {50, 52}, {54, 56}, {59, 66}, {69, 70},
                                         {72, 77}, {80, 90}, {101, 101}});
    for (int c = 0; c < kStatusClassCount; ++c) {
        SCOPED_TRACE(c);
        const uint8_t expected = static_cast<uint8_t>((indirect.count(c) ? 0x01 : 0) | (status.count(c) ? 0x02 : 0) |
                                                      (rlo.count(c) ? 0x04 : 0) | (operand.count(c) ? 0x08 : 0) |
                                                      (accus.count(c) ? 0x10 : 0));
        EXPECT_EQ(statusValueClassTable[static_cast<size_t>(c)], expected);
    }
}

// A block in the context and the online tables, without windows.
class StatusRecords : public testing_support::StlDisplayFixture {
protected:
    explicit StatusRecords(uint16_t kind = testing_support::kSt) : programKind_(kind) {}
    void SetUp() override {
        kind_.emplace(programKind_);
        StlDisplayFixture::SetUp();
        freeEditorTables(tables(), 0);
        ASSERT_EQ(allocEditorTables(tables(), 1), 1);
    }
    void TearDown() override {
        freeEditorTables(tables(), 1);
        ASSERT_EQ(allocEditorTables(tables(), 0), 1);
        StlDisplayFixture::TearDown();
        kind_.reset();
    }
    std::optional<ProgramKindScope> kind_;
    uint16_t programKind_;
    // A reply of n records, record i holding i + 1 in every byte, then
    // the 512 bytes 0xA5.
    static std::vector<uint8_t> reply(int countByte, int records, int tailBytes = 512) {
        std::vector<uint8_t> r{static_cast<uint8_t>(countByte)};
        for (int i = 0; i < records; ++i)
            for (int b = 0; b < 10; ++b) r.push_back(static_cast<uint8_t>(i + 1));
        for (int k = 0; k < tailBytes; ++k) r.push_back(0xA5);
        return r;
    }
    std::vector<int> storedMarks() {
        std::vector<int> marks;
        for (int i = 0; i < tables().statusCounter; ++i) marks.push_back(tables().statusEntries[i][0]);
        return marks;
    }
    // A block of n instructions behind the header.
    void block(int n) {
        std::vector<Statement> body(static_cast<size_t>(n), stl("U E 1.0"));
        putImage(context(), stlImage(body));
    }
    // A call with parameters at s: the call, its parameter header, then
    // the parameter statements of the kinds given.
    void call(int s, const std::vector<uint8_t>& kinds) {
        context().image[s].code = 0xEC00;
        context().statementKinds[s][0] = 0;
        context().statementKinds[s + 1][0] = 3;
        for (size_t k = 0; k < kinds.size(); ++k) context().statementKinds[s + 2 + static_cast<int>(k)][0] = kinds[k];
    }
};

TEST_F(StatusRecords, ACallsRecordStandsInFrontOfItsParameterRecords) {
    block(20);
    const int first = start();
    // Call at first + 2 with two kind-1 parameters behind its header: the
    // controller sends the parameters' records (3, 4) before the call's (5).
    call(first + 2, {1, 1});
    const auto r = reply(8, 8);
    storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
    EXPECT_EQ(storedMarks(), (std::vector<int>{1, 2, 5, 5, 3, 4, 6, 7, 8}));
}

TEST_F(StatusRecords, ACallWithoutParameterStatementsHasItsRecordDoubled) {
    block(20);
    const int first = start();
    call(first + 1, {});
    const auto r = reply(5, 5);
    storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
    EXPECT_EQ(storedMarks(), (std::vector<int>{1, 2, 2, 3, 4, 5}));
}

TEST_F(StatusRecords, TheCountStaysWithinSeventyAndACallPastTheRecordsCutsThem) {
    block(120);
    const int first = start();
    {
        SCOPED_TRACE("69 records and an insertion");
        call(first + 3, {});
        const auto r = reply(70, 70);
        storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
        EXPECT_EQ(tables().statusCounter, 70);
        EXPECT_EQ(tables().statusEntries[4][0], 4);
        EXPECT_EQ(tables().statusEntries[69][0], 69);
    }
    {
        SCOPED_TRACE("the call's own record lies beyond those received");
        block(120);
        call(first + 3, {1, 1, 1});
        const auto r = reply(5, 5);
        storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
        EXPECT_EQ(storedMarks(), (std::vector<int>{1, 2, 3}));
    }
}

TEST_F(StatusRecords, OnlyWhatWasReceivedIsStored) {
    block(50);
    const int first = start();
    {
        SCOPED_TRACE("count byte 255, 30 records sent and no tail");
        const auto r = reply(255, 30, 0);
        storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
        EXPECT_EQ(tables().statusCounter, 30);
        const auto* tail = reinterpret_cast<const uint8_t*>(tables().statusOperands);
        EXPECT_EQ(tail[0], 0);
        EXPECT_EQ(tail[511], 0);
    }
    {
        SCOPED_TRACE("a short tail is zeroed behind the bytes received");
        const auto r = reply(3, 3, 100);
        storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
        const auto* tail = reinterpret_cast<const uint8_t*>(tables().statusOperands);
        EXPECT_EQ(tail[99], 0xA5);
        EXPECT_EQ(tail[100], 0);
    }
    {
        SCOPED_TRACE("records behind the block's last statement");
        block(10);
        const auto r = reply(20, 20);
        storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
        EXPECT_EQ(tables().statusCounter, context().statementCount - first);
    }
}

// The formatters on statements whose class the codec gives: each value is
// written exactly when the class shows it, and only with a record.
TEST_F(StatusRecords, AValueIsWrittenOnlyWhenTheClassShowsItAndARecordExists) {
    const char* texts[] = {"U E 1.0", "L KF 5", "= A 1.0", "L KM 1010", "L KF 2", "O E 5.17", "BE", ""};
    std::vector<Statement> body;
    for (const char* t : texts) body.push_back(stl(t));
    putImage(context(), stlImage(body));
    const int first = start();
    const auto r = reply(7, 7);
    storeStatusReply(tables(), context(), static_cast<int16_t>(first), r.data(), static_cast<int>(r.size()));
    tables().statusFirstStatement = static_cast<uint16_t>(first);
    for (int i = 0; i < 8; ++i) {
        const auto s = static_cast<int16_t>(first + i);
        SCOPED_TRACE(texts[i]);
        const int cls = rgetlsym(context(), s);
        const uint8_t bits = cls >= 0 && cls < kStatusClassCount ? statusValueClassTable[static_cast<size_t>(cls)] : 0;
        const bool recorded = i < 7;
        char text[16] = {};
        EXPECT_EQ(formatStatusBit(text, context(), tables(), s), recorded && (bits & 0x02) ? 1 : 0);
        EXPECT_EQ(formatStatusRlo(text, context(), tables(), s), recorded && (bits & 0x04) ? 1 : 0);
        EXPECT_EQ(formatStatusOperand(text, context(), tables(), s, 0), recorded && (bits & 0x08) ? 1 : 0);
        EXPECT_EQ(formatStatusAccu(text, context(), tables(), s, 0), recorded && (bits & 0x10) ? 1 : 0);
        EXPECT_EQ(formatStatusAuxAccu(text, context(), tables(), s, 1), recorded && (bits & 0x10) ? 1 : 0);
    }
}

// A request whose connection carries no status record cannot run either
// display: each reports the internal error at "AO", opens nothing and
// answers 0.
TEST_F(StatusRecords, WithoutAStatusRecordBothDisplaysReportAnInternalError) {
    block(3);
    RequestContext request{};
    EXPECT_EQ(showStlStatusNow(tables(), request, context(), session(), 0, 0), 0);
    EXPECT_NE(screen().find("Internal error at AO."), std::string::npos) << screen();
    clearMessageLines();
    EXPECT_EQ(runStatusCycleNow(tables(), request, context(), session(), 0), 0);
    EXPECT_NE(screen().find("Internal error at AO."), std::string::npos) << screen();
}

// The number forms of the accumulators, on a record written for the case.
TEST_F(StatusRecords, TheValueTextsFollowTheOperandAreaAndTheNumberBase) {
    putImage(context(), stlImage({stl("L KF 5")}));
    const auto s = static_cast<int16_t>(start());
    const int cls = rgetlsym(context(), s);
    ASSERT_TRUE(statusValueClassTable[static_cast<size_t>(cls)] & statusvalue::kAccumulators) << cls;
    tables().statusFirstStatement = static_cast<uint16_t>(s);
    tables().statusCounter = 1;
    uint8_t* r = tables().statusEntries[0];
    const uint8_t record[10] = {1, 0x18, 0xFC, 0x39, 0x30, 0x34, 0x12, 0x07, 0x02, 0};
    std::memcpy(r, record, 10);
    char text[16] = {};
    ASSERT_EQ(formatStatusAccu(text, context(), tables(), s, 0), 1);
    EXPECT_STREQ(text, " -1000");
    ASSERT_EQ(formatStatusAccu(text, context(), tables(), s, 1), 1);
    EXPECT_STREQ(text, "  FC18");
    ASSERT_EQ(formatStatusAuxAccu(text, context(), tables(), s, 0), 1);
    EXPECT_STREQ(text, " 12345");

    // The operand value: bytes 5-6 as a word, but of a parameter statement
    // (classes 130, 131) without the word size only byte 6.
    struct Case {
        const char* name;
        uint8_t kind;
        uint16_t code;
        const char* decimal;
        const char* hex;
    };
    const Case cases[] = {
        {"instruction of a word", 0, 0x0408, "  4660", "  1234"},
        {"instruction of a byte", 0, 0x0404, "  4660", "  1234"},
        {"left parameter of a word", 1, 0x0018, "  4660", "  1234"},
        {"left parameter of a byte", 1, 0x0014, "    18", "  0012"},
        {"right parameter of a bit", 2, 0x0010, "    18", "  0012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context().image[s].code = c.code;
        context().statementKinds[s][0] = c.kind;
        const int16_t operandClass = rgetlsym(context(), s);
        ASSERT_TRUE(statusValueClassTable[static_cast<size_t>(operandClass)] & statusvalue::kOperand) << operandClass;
        ASSERT_EQ(formatStatusOperand(text, context(), tables(), s, 0), 1);
        EXPECT_STREQ(text, c.decimal);
        ASSERT_EQ(formatStatusOperand(text, context(), tables(), s, 1), 1);
        EXPECT_STREQ(text, c.hex);
    }
}

// The indirect address by the operand area of the code word: "U" with the
// indirect flag (class 4) over every area, the form 0xE000 (class 71) with
// byte 7 alone, and statements that show none.  Record bytes 7 and 8 as
// given.
TEST_F(StatusRecords, TheIndirectAddressFollowsTheOperandArea) {
    putImage(context(), stlImage({stl("U E 1.0")}));
    const auto s = static_cast<int16_t>(start());
    tables().statusFirstStatement = static_cast<uint16_t>(s);
    tables().statusCounter = 1;
    struct Case {
        uint16_t code;
        int16_t cls;
        uint8_t byte7;
        uint8_t byte8;
        const char* text;  // nullptr: no indirect address
    };
    const Case cases[] = {
        {0xE100, 71, 7, 2, "007"},
        {0x1110, 4, 7, 2, "000519"},   {0x1150, 4, 7, 2, "000519"},  {0x1190, 4, 7, 2, "000519"},
        {0x1120, 4, 7, 2, "002.07"},   {0x1130, 4, 7, 2, "002.07"},  {0x1140, 4, 7, 2, "002.07"},
        {0x1160, 4, 7, 2, "002.07"},   {0x1170, 4, 7, 2, "0007.2"},  {0x1180, 4, 7, 2, "000007"},
        {0x1100, 4, 7, 2, " Hello?"},  {0x11A0, 4, 7, 2, " Hello?"}, {0x11B0, 4, 7, 2, " Hello?"},
        {0x11C0, 4, 7, 2, " Hello?"},  {0x11D0, 4, 7, 2, " Hello?"}, {0x11E0, 4, 7, 2, " Hello?"},
        {0x11F0, 4, 7, 2, " Hello?"},
        // The largest bytes: every form keeps its width; a byte wider than
        // its place keeps its last digits.
        {0xE100, 71, 255, 255, "255"}, {0x1110, 4, 255, 255, "065535"}, {0x1120, 4, 255, 255, "255.55"},
        {0x1170, 4, 255, 255, "0255.5"}, {0x1180, 4, 255, 255, "000255"},
        // Without the indirect flag, or of a class without the indirect
        // address (28, "=" of the RLO only): nothing.
        {0x1010, 4, 7, 2, nullptr},     {0x4D00, 28, 7, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " bytes " << std::dec << int(c.byte7) << ","
                                        << int(c.byte8));
        context().image[s].code = c.code;
        ASSERT_EQ(rgetlsym(context(), s), c.cls);
        ASSERT_EQ((statusValueClassTable[static_cast<size_t>(c.cls)] & statusvalue::kIndirect) != 0, c.cls != 28);
        tables().statusEntries[0][7] = c.byte7;
        tables().statusEntries[0][8] = c.byte8;
        char text[16] = "untouched";
        EXPECT_EQ(formatStatusIndirect(text, context(), tables(), s), c.text != nullptr ? 1 : 0);
        EXPECT_STREQ(text, c.text != nullptr ? c.text : "untouched");
    }
}

// ---------------------------------------------------------------------------
// The display against the simulator
// ---------------------------------------------------------------------------

class StlStatusOnline : public StatusRecords {
protected:
    explicit StlStatusOnline(uint16_t kind = testing_support::kSt) : StatusRecords(kind) {}
    void SetUp() override {
        StatusRecords::SetUp();
        plat::setSystem(&recording);
        ASSERT_TRUE(line.open(session()));
        setUpStatusDisplay(status, areas, &line.context, 0);
        line.connection.statusDisplay = &status;
        std::strcpy(session().lastBlockName, "OB001");
        session().presentation = session().chosenPresentation = 1;
        std::vector<Statement> body = {stl("U E 1.0"), stl("U E 1.1"), stl("= A 1.0"), stl("L KF 5"),
                                       stl("L KF 2"), stl("BE")};
        putImage(context(), stlImage(body, {}, 0, kBlockOB | 1));
    }
    void TearDown() override {
        line.close();
        plat::setSystem(&system);
        StatusRecords::TearDown();
    }
    // The dynamic display's requests that the simulator carried out, in
    // order; 30 as "30:97" with values, "30:99" without.
    std::vector<std::string> displayRequests() {
        std::vector<std::string> out;
        for (const auto& e : line.sim.log()) {
            if (e.kind != sim::Event::Kind::Handled || e.requestCode < 26 || e.requestCode > 30) continue;
            std::string text = std::to_string(e.requestCode);
            if (e.requestCode == 30) text += e.note == "recorded values" ? ":97" : ":99";
            out.push_back(text);
        }
        return out;
    }
    uint16_t runDisplay() { return showStlStatus(tables(), line.context, context(), session(), 0, 0); }

    online_test::SleepRecordingSystem recording;
    online_test::ControllerLine line;
    StatusDisplayRecord status;
    StatusDisplayAreas areas;
};

}  // namespace

namespace {

const plat::InputEvent kEnter = online_test::key(13, 0x1C);
const plat::InputEvent kDown = online_test::key(0, 0x50);
const plat::InputEvent kF2 = online_test::key(0, 0x3C);
const plat::InputEvent kF3 = online_test::key(0, 0x3D);
const plat::InputEvent kF7 = online_test::key(0, 0x41);
const plat::InputEvent kF10 = online_test::key(0, 0x44);

TEST_F(StlStatusOnline, StartMoveStartAndOneScanSendTheirRequestsAndSleepBetweenPolls) {
    // Keys that come while the recording runs arrive behind a poll's sleep.
    recording.aroundSleep = [&](bool after) {
        if (!after) return;
        if (recording.sleeps.size() == 3) console.scriptEvent(kDown);
        if (recording.sleeps.size() == 5) console.scriptEvent(kF7);
    };
    feedKeys({kEnter, kEnter, kF2, online_test::kEscKey});
    EXPECT_EQ(runDisplay(), 1) << screen();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(displayRequests(), (std::vector<std::string>{"28", "30:99", "30:97", "30:97", "29", "28", "30:99",
                                                           "30:97", "29", "28", "30:99", "30:97", "29"}));
    for (uint32_t ms : recording.sleeps) EXPECT_EQ(ms, 200u);
    EXPECT_EQ(recording.sleeps.size(), 7u);
    const auto window = line.sim.recordingWindow();
    EXPECT_FALSE(window.active);
    EXPECT_EQ(window.offset, 0);
    EXPECT_EQ(window.scans, 1);
    EXPECT_EQ(window.statements, 6);  // every statement shown, BE on the bottom line too
    // One scan's values at the wait for a key: L KF 5 is the fourth
    // statement, its accumulator index x 100 + scan 1.
    ASSERT_EQ(waitScreens.size(), 4u);
    const std::string& single = waitScreens[2];
    const std::string row = testing_support::screenRow(single, 3 + 3);
    ASSERT_GE(row.size(), 73u) << single;
    EXPECT_EQ(row.substr(67, 6), "   301") << single;
    EXPECT_NE(single.find("ingle scan"), std::string::npos) << single;
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

TEST_F(StlStatusOnline, TheScanCountChangesRestartTheRecording) {
    recording.aroundSleep = [&](bool after) {
        if (after && recording.sleeps.size() == 2) console.scriptEvent(kF3);
        if (after && recording.sleeps.size() == 4) console.scriptEvent(online_test::kEscKey);
    };
    feedKeys({kEnter});
    EXPECT_EQ(runDisplay(), 1);
    EXPECT_EQ(displayRequests(), (std::vector<std::string>{"28", "30:99", "30:97", "29", "28", "30:99", "30:97",
                                                           "29"}));
    EXPECT_EQ(line.sim.recordingWindow().scans, 2);
}

// Replies lost on the line once values were shown: the telegram is
// repeated and the display goes on as before, a poll every 200 ms.  A poll
// the controller refuses shows prompt 720, and the polling goes on to
// values.
TEST_F(StlStatusOnline, ALostReplyIsRepeatedAndARefusedPollKeepsThePollingGoing) {
    struct Case {
        const char* name;
        sim::Fault::Type type;
        int code;
        bool waiting;  // prompt 720 shown once values had come
    };
    const Case cases[] = {
        {"a poll's reply lost", sim::Fault::Type::LoseReply, 30, false},
        {"the stop's reply lost", sim::Fault::Type::LoseReply, 29, false},
        {"the start's reply lost", sim::Fault::Type::LoseReply, 28, false},
        {"a poll refused", sim::Fault::Type::Refuse, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.sim.clearFaults();
        recording.sleeps.clear();
        std::vector<std::string> atSleeps;
        const size_t requestsBefore = displayRequests().size();
        recording.aroundSleep = [&](bool after) {
            if (after) return;
            atSleeps.push_back(console.screenText());
            // Values are shown before the third poll: the fault comes then.
            // A stop and a start come with a cursor move and Enter.
            if (recording.sleeps.size() == 3) {
                sim::Fault f = online_test::fault(c.type, 1, c.code);
                f.errorClass = 1;
                f.detail = 9;
                line.sim.inject(f);
                if (c.code != 30) console.scriptEvent(kDown);
            }
            if (recording.sleeps.size() == 6) console.scriptEvent(online_test::kEscKey);
        };
        // Enter starts; after a cursor move Enter starts again.
        if (c.code == 30) feedKeys({kEnter});
        else feedKeys({kEnter, kEnter});
        EXPECT_EQ(runDisplay(), 1) << screen();
        EXPECT_TRUE(allKeysTaken());
        const auto all = displayRequests();
        const std::vector<std::string> requests(all.begin() + static_cast<std::ptrdiff_t>(requestsBefore), all.end());
        const std::vector<std::string> expected =
            c.code == 30 ? std::vector<std::string>{"28", "30:99", "30:97", "30:97", "30:97", "30:97", "30:97", "29"}
                         : std::vector<std::string>{"28", "30:99", "30:97", "30:97", "29", "28", "30:99", "30:97",
                                                    "30:97", "29"};
        if (c.waiting) {
            // The refused poll was not carried out.
            EXPECT_EQ(requests, (std::vector<std::string>{"28", "30:99", "30:97", "30:97", "30:97", "30:97", "29"}));
        } else {
            EXPECT_EQ(requests, expected);
        }
        ASSERT_EQ(atSleeps.size(), 6u);
        EXPECT_NE(atSleeps.back().find("   301"), std::string::npos) << atSleeps.back();
        EXPECT_EQ(atSleeps.back().find("Waiting for status values"), std::string::npos) << atSleeps.back();
        if (c.code == 30) {
            bool waited = false;
            for (size_t i = 3; i < atSleeps.size(); ++i)
                waited = waited || atSleeps[i].find("Waiting for status values") != std::string::npos;
            EXPECT_EQ(waited, c.waiting);
        }
        for (uint32_t ms : recording.sleeps) EXPECT_EQ(ms, 200u);
        EXPECT_FALSE(line.sim.recordingWindow().active);
        clearMessageLines();
    }
    line.sim.clearFaults();
    line.sim.takeVerdicts();
}

TEST_F(StlStatusOnline, ARefusedStartOrStopClosesTheDisplay) {
    for (int code : {28, 29}) {
        SCOPED_TRACE(code);
        line.sim.clearFaults();
        sim::Fault refuse = online_test::fault(sim::Fault::Type::Refuse, 1, code);
        refuse.errorClass = 1;
        refuse.detail = 9;
        line.sim.inject(refuse);
        recording.sleeps.clear();
        recording.aroundSleep = [&](bool after) {
            if (after && recording.sleeps.size() == 2) console.scriptEvent(kDown);
        };
        feedKeys({kEnter});
        EXPECT_EQ(runDisplay(), 0);
        clearMessageLines();
    }
    line.sim.takeVerdicts();
}

// OB001 with a call of FB010 (its input IN1 given E 1.0, its output OUT
// AW 2.0) in segment 1, and a segment 2 behind it; the cursor on the
// segment statement at the code start.
class StatusScreens : public StlStatusOnline {
protected:
    void SetUp() override {
        StlStatusOnline::SetUp();
        writeFb010();
        putImage(context(), stlImage({stl("*** 1"), stl("U E 1.0"), stl("= A 1.0"), stl("CAL FB 10"),
                                      stl("L KF 5"), stl("L KF 2"), stl("*** 2"), stl("U E 2.0"), stl("BE")},
                                     {}, 0, kBlockOB | 1));
        readCall(start() + 3, "FB010");
        setParameter(start() + 5, "E", "E  1.0");
        setParameter(start() + 6, "AW", "AW 2.0");
        // The block's length word counts the call's parameter lines, as
        // the controller's block does.
        reinterpret_cast<uint16_t*>(context().image)[9] = static_cast<uint16_t>(context().statementCount);
        context().currentStatement = static_cast<int16_t>(start());
    }
    // The screen row that shows the text, -1 none.
    static int rowWith(const std::string& screen, const std::string& text) {
        for (int r = 0; r < 25; ++r)
            if (testing_support::screenRow(screen, r).find(text) != std::string::npos) return r;
        return -1;
    }
};

// The values of one scan in decimal, then after F2 in hexadecimal, as
// whole screens: the head at row 2, the values of each statement at their
// columns, those of the call's parameters on its parameter line and none
// on the call's own line nor behind the segment's end.
TEST_F(StatusScreens, TheValuesOfOneScanInDecimalAndHexadecimal) {
    std::string decimal;
    recording.aroundSleep = [&](bool after) {
        const size_t n = recording.sleeps.size();
        if (!after && n == 3) {
            decimal = console.screenText();
            testing_support::expectGoldenScreen(console, "online", "dyndisplay_decimal.txt");
        }
        if (after && n == 3) console.scriptEvent(kF2);
        if (!after && n == 5) testing_support::expectGoldenScreen(console, "online", "dyndisplay_hex.txt");
        if (after && n == 5) console.scriptEvent(online_test::kEscKey);
    };
    feedKeys({kEnter});
    EXPECT_EQ(runDisplay(), 1);
    EXPECT_EQ(line.sim.recordingWindow().offset, 1);
    // The input bit's status at column 20, the output word's value at 55;
    // segment 2 has no record.
    const std::string parameters = testing_support::screenRow(decimal, rowWith(decimal, "IN1"));
    EXPECT_EQ(parameters.substr(15, 6), "     0") << decimal;
    EXPECT_EQ(parameters.substr(55, 6), "    16") << decimal;
    EXPECT_EQ(testing_support::screenRow(decimal, rowWith(decimal, "E  2.00")).substr(42),
              std::string(38, ' ')) << decimal;
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// F10 over the display: menu 10 at (columns - 37, rows - 15), the soft-key
// bar down to F1; Esc brings every key back.
TEST_F(StatusScreens, TheOptionsMenuStandsOverTheDisplayWithOnlyF1) {
    popupMenuTable[10]->column = 0;
    popupMenuTable[10]->row = 0;
    int waits = 0;
    feedKeys({kF10, online_test::kEscKey, online_test::kEscKey}, [&](int) {
        if (++waits == 2) testing_support::expectGoldenScreen(console, "online", "dyndisplay_options.txt");
    });
    EXPECT_EQ(runDisplay(), 1);
    ASSERT_EQ(waitScreens.size(), 3u);
    const std::string bar = testing_support::screenRow(waitScreens[1], 24);
    EXPECT_EQ(bar.find("2Hex"), std::string::npos) << waitScreens[1];
    EXPECT_NE(testing_support::screenRow(waitScreens[2], 24).find("2Hex"), std::string::npos) << waitScreens[2];
    const int menuTop = rowWith(waitScreens[1], "Options");
    EXPECT_EQ(menuTop, 25 - 15) << waitScreens[1];
    EXPECT_EQ(testing_support::screenRow(waitScreens[1], menuTop).find("\xC9"), 80u - 37) << waitScreens[1];
    EXPECT_TRUE(displayRequests().empty());
}

// The count byte of the controller's reply against the records it sent:
// more than 70 shows the records sent; fewer takes the values of the
// statements without a record away (their old values go, none stays
// behind as if current).
TEST_F(StatusScreens, OnlyTheStatementsWithARecordShowValues) {
    struct Case {
        const char* name;
        std::optional<uint8_t> countByte;
        int withValues;  // statements of segment 1 from its first
    };
    const Case cases[] = {
        {"the records sent", std::nullopt, 4},
        {"count byte 200", 200, 4},
        {"count byte 2", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.sim.setRecordCountByte(std::nullopt);
        recording.sleeps.clear();
        std::string before;
        std::string after;
        // Poll 2 brings values of every recorded statement; polls 3 and 4
        // come with the count byte of the case.
        recording.aroundSleep = [&](bool afterSleep) {
            const size_t n = recording.sleeps.size();
            if (!afterSleep && n == 3) {
                before = console.screenText();
                line.sim.setRecordCountByte(c.countByte);
            }
            if (!afterSleep && n == 5) after = console.screenText();
            if (afterSleep && n == 5) console.scriptEvent(online_test::kEscKey);
        };
        feedKeys({kEnter});
        EXPECT_EQ(runDisplay(), 1);
        auto values = [](const std::string& screen, const char* text, int from) {
            return testing_support::screenRow(screen, rowWith(screen, text)).substr(static_cast<size_t>(from));
        };
        const char* statements[] = {"U    E  1.00", "=    A  1.00", "CAL", "KF 000005"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(statements[i]);
            EXPECT_NE(values(before, statements[i], 42), std::string(38, ' ')) << before;
            if (i < c.withValues) EXPECT_EQ(values(after, statements[i], 42), values(before, statements[i], 42));
            else EXPECT_EQ(values(after, statements[i], 42), std::string(38, ' ')) << after;
        }
        const std::string parameters = testing_support::screenRow(after, rowWith(after, "IN1"));
        const std::string shownBefore = testing_support::screenRow(before, rowWith(before, "IN1"));
        if (c.withValues == 4) {
            EXPECT_EQ(parameters, shownBefore);
        } else {
            EXPECT_EQ(parameters.substr(15, 6), "      ") << after;
            EXPECT_EQ(parameters.substr(55, 6), "      ") << after;
        }
        clearMessageLines();
    }
    line.sim.setRecordCountByte(std::nullopt);
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

TEST_F(StlStatusOnline, TheHeadAndTheOptionsMenuStandWhereTheyBelong) {
    feedKeys({kF10, online_test::kEscKey, online_test::kEscKey});
    EXPECT_EQ(runDisplay(), 1);
    ASSERT_EQ(waitScreens.size(), 3u);
    const std::string head = testing_support::screenRow(waitScreens[0], 2);
    EXPECT_EQ(head.substr(0, 5), "OB001");
    EXPECT_EQ(head.substr(17, 7), "     1.");
    EXPECT_NE(head.find("   Ind.Adr Stat RLO  Operand   Accu AuxAc"), std::string::npos);
    EXPECT_NE(waitScreens[1].find("Edit block + transfer"), std::string::npos) << waitScreens[1];
    EXPECT_TRUE(displayRequests().empty());
}

// "Last loop" of the options menu: the count's place in the head reads
// "< last loop>", the label's first word overwritten.
TEST_F(StlStatusOnline, TheLastLoopReadsLastLoopInTheHead) {
    popupMenuTable[10]->column = 0;
    popupMenuTable[10]->row = 0;
    const auto down = testing_support::keys::kDown;
    feedKeys({kF10, down, down, down, kEnter, online_test::kEscKey});
    EXPECT_EQ(runDisplay(), 1);
    ASSERT_FALSE(waitScreens.empty());
    const std::string head = testing_support::screenRow(waitScreens.back(), 2);
    EXPECT_EQ(head.substr(0, 28), "OB001 SEG:      < last loop>") << waitScreens.back();
    EXPECT_TRUE(displayRequests().empty());
}

}  // namespace

// ---------------------------------------------------------------------------
// "Last displayed block" and the transfer of an edited block
// ---------------------------------------------------------------------------

namespace {

// What the display stand-in was given.
struct Shown {
    std::string name;
    int current = -1;
    int calls = 0;
};
Shown shown_;

// The block editor dispatcher runs on the project's records; the display
// itself is a stand-in that notes what it was given.
class StartOnline : public testing_support::BlockFileFixture {
protected:
    explicit StartOnline(uint16_t kind = testing_support::kSt) : programKind_(kind) {}
    void SetUp() override {
        kind_.emplace(programKind_);
        BlockFileFixture::SetUp();
        plat::setSystem(&recording);
        savedOnline_ = g_onlineStandIns;
        ASSERT_TRUE(line.open(session()));
        setUpStatusDisplay(status, areas, &line.context, 0);
        line.connection.statusDisplay = &status;
        session().presentation = 1;
        shown_ = Shown{};
        g_onlineStandIns.showStlStatus = [](EditorTables&, RequestContext&, BlockContext& bc, SessionRecord& s,
                                            int16_t, int16_t) -> uint16_t {
            shown_.name = s.lastBlockName;
            shown_.current = bc.currentStatement;
            ++shown_.calls;
            return 1;
        };
    }
    void TearDown() override {
        line.close();
        g_onlineStandIns = savedOnline_;
        plat::setSystem(&system);
        clearMessageLines();
        BlockFileFixture::TearDown();
        kind_.reset();
    }
    // OB001 in the controller: its statements in the controller's order.
    void putControllerBlock(const std::vector<Statement>& body, uint8_t number = 1, uint8_t flags = 0,
                            uint16_t markWord = 0) {
        std::vector<Statement> image = stlImage(body, {}, flags, static_cast<uint16_t>(kBlockOB | number));
        if (markWord != 0) image[0].operand = markWord;
        std::vector<uint16_t> words;
        for (const Statement& s : image) {
            words.push_back(s.code);
            words.push_back(s.operand);
        }
        ASSERT_NE(swapBlockToController(words.data(), words.size()), 0u);
        std::vector<uint8_t> bytes(words.size() * 2);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        line.sim.putBlock(0x80, number, bytes);
    }
    static std::vector<uint8_t> triggerNaming(uint8_t type, uint8_t number, int entry = 3) {
        std::vector<uint8_t> t(64, 0xFF);
        for (int e = 0; e <= entry; ++e) {
            t[static_cast<size_t>(e * 4)] = e == entry ? type : 0x20;
            t[static_cast<size_t>(e * 4 + 1)] = e == entry ? number : static_cast<uint8_t>(e + 1);
        }
        return t;
    }
    uint16_t start(int16_t segment = -1) {
        return startBlockStatus(frame.startBlock.editorTables, context(), status, segment);
    }
    // OB001 changed in the editor and not saved; the project holds no
    // OB001.BIN, so saving it asks nothing more.
    void changedBlockInEditor() {
        putProgramBlock("OB001", kBlockOB | 1, {stl("U E 1.0"), stl("= A 1.0"), stl("BE")});
        markBlockModified();
        std::filesystem::remove(projectFile("OB001.BIN"));
    }

    std::optional<ProgramKindScope> kind_;
    online_test::SleepRecordingSystem recording;
    online_test::ControllerLine line;
    StatusDisplayRecord status;
    StatusDisplayAreas areas;
    OnlineStandIns savedOnline_{};
    uint16_t programKind_;
};

TEST_F(StartOnline, TheTriggersLastEntryNamesTheBlockShown) {
    putControllerBlock({stl("U E 1.0"), stl("*** 1"), stl("U E 1.1"), stl("*** 3"), stl("= A 1.0"), stl("BE")});
    struct Case {
        const char* name;
        std::vector<uint8_t> trigger;
        int16_t segment;
        int current;  // from the code start; -1: as it was
    };
    const Case cases[] = {
        {"entry 3 of 16", triggerNaming(0x80, 1), -1, -1},
        {"a 20-byte reply: only its 5 entries count", std::vector<uint8_t>{0x20, 1, 0, 0, 0x80, 1, 0, 0, 0xFF, 0, 0, 0,
                                                                          0xFF, 0, 0, 0, 0xFF, 0, 0, 0},
         -1, -1},
        {"segment 2 starts at segment 3", triggerNaming(0x80, 1), 2, 3},
        {"segment 9 at the last segment", triggerNaming(0x80, 1), 9, 3},
        {"segment 0 at the first segment", triggerNaming(0x80, 1), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.sim.setTrigger(c.trigger);
        shown_ = Shown{};
        context().currentStatement = 0;
        EXPECT_EQ(start(c.segment), 1);
        EXPECT_EQ(shown_.calls, 1);
        EXPECT_EQ(shown_.name, "OB001");
        EXPECT_STREQ(status.blockName, "OB001");
        EXPECT_EQ(status.flags & 0x07, 0x07);
        if (c.current >= 0) {
            EXPECT_EQ(shown_.current - static_cast<int>(blockCodeStart(context())), c.current);
        }
    }
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// The answers to the save question a display asks for a block changed in
// the editor: Esc keeps it, changed and named, and displays nothing; N
// gives the change up and Y saves it to the project, and the display goes
// on with the editor emptied.
struct SaveAnswer {
    const char* name;
    std::vector<plat::InputEvent> keys;
    bool goesOn;
    bool saved;
};
const SaveAnswer kSaveAnswers[] = {
    {"Esc", {testing_support::keys::kEsc}, false, false},
    {"N", {testing_support::keys::kNo, testing_support::keys::kEnter}, true, false},
    {"Y", {testing_support::keys::kYes, testing_support::keys::kEnter}, true, true},
};
constexpr const char* kSaveQuestion = "Block OB001 has been changed. Save it?";

TEST_F(StartOnline, AChangedBlockIsKeptGivenUpOrSavedAtTheSaveQuestionFirst) {
    putControllerBlock({stl("U E 1.0"), stl("BE")});
    line.sim.setTrigger(triggerNaming(0x80, 1));
    for (const SaveAnswer& c : kSaveAnswers) {
        SCOPED_TRACE(c.name);
        changedBlockInEditor();
        shown_ = Shown{};
        feedKeys(c.keys);

        EXPECT_EQ(start(), c.goesOn ? 1 : 0);

        EXPECT_TRUE(allKeysTaken());
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(waitScreens.front().find(kSaveQuestion), std::string::npos) << waitScreens.front();
        EXPECT_EQ(shown_.calls, c.goesOn ? 1 : 0);
        EXPECT_EQ(isBlockModified() != 0, !c.goesOn);
        EXPECT_STREQ(session().lastBlockName, "OB001");
        EXPECT_EQ(projectFileExists("OB001.BIN"), c.saved);
        if (!c.goesOn) {
            EXPECT_EQ(context().statementCount, g_headerUnits + 3);
        }
        clearMessageLines();
    }
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

TEST_F(StartOnline, NoTriggerOrNoBlockNameShowsItsMessageAndNothing) {
    putControllerBlock({stl("BE")});
    feedKeys({online_test::kEscKey});
    {
        SCOPED_TRACE("reply 96");
        line.sim.setTriggerAnswer(0x96);
        EXPECT_EQ(start(), 0);
        EXPECT_NE(screen().find("holds no trigger"), std::string::npos) << screen();
        line.sim.setTriggerAnswer(0x95);
        clearMessageLines();
    }
    {
        SCOPED_TRACE("no entry used");
        line.sim.setTrigger(std::vector<uint8_t>(64, 0xFF));
        EXPECT_EQ(start(), 0);
        EXPECT_NE(screen().find("names no block"), std::string::npos) << screen();
        clearMessageLines();
    }
    {
        SCOPED_TRACE("a block the controller does not hold");
        line.sim.setTrigger(triggerNaming(0x80, 7));
        EXPECT_EQ(start(), 0);
    }
    EXPECT_EQ(shown_.calls, 0);
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("OB007 is not in the controller"), std::string::npos) << waitScreens[0];
    line.sim.takeVerdicts();
}

}  // namespace

namespace {

class SendEdited : public StartOnline {
protected:
    SendEdited() : StartOnline(testing_support::kFs) {}
    void putEditedBlock(size_t instructions) {
        std::vector<Statement> body;
        for (size_t i = 0; i + 1 < instructions; ++i) body.push_back(stl("U E 1.0"));
        body.push_back(stl("= A 1.0"));
        body.push_back(stl("BE"));
        putProgramBlock("OB001", kBlockOB | 1, body);
        markBlockModified();
    }
    uint16_t send() { return sendEditedBlock(frame.startBlock.editorTables, context(), line.context); }
};

TEST_F(SendEdited, TheAnswerAndTheLengthDecideWhatIsSentAndTheFileIsAlwaysSaved) {
    struct Case {
        const char* name;
        size_t instructions;
        std::vector<plat::InputEvent> answer;
        uint16_t result;
        bool sent;
        bool saved = true;
    };
    const Case cases[] = {
        {"no: saved only", 4, {testing_support::keys::kNo, testing_support::keys::kEnter}, 0, false},
        {"yes: sent and saved", 4, {testing_support::keys::kEnter}, 1, true},
        // The structure check takes no block beyond 521 units either (900).
        {"522 units: neither sent nor saved", 522 - 7 - 1, {testing_support::keys::kEnter, testing_support::keys::kEnter}, 0, false, false},
        {"200 units: sent", 200 - 7 - 1, {testing_support::keys::kEnter}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int storedBefore = line.sim.handledCount(10);
        putEditedBlock(c.instructions);
        std::filesystem::remove(projectFile("OB001.BIN"));
        feedKeys(c.answer);
        EXPECT_EQ(send(), c.result);
        EXPECT_EQ(line.sim.handledCount(10) - storedBefore, c.sent ? 1 : 0);
        EXPECT_EQ(projectFileExists("OB001.BIN"), c.saved);
        if (c.instructions == 522 - 7 - 1) {
            ASSERT_FALSE(waitScreens.empty());
            EXPECT_NE(waitScreens.back().find("521 units"), std::string::npos) << waitScreens.back();
        }
        clearMessageLines();
    }
    // The block sent carries its length and a fresh stamp in its header.
    const auto stored = line.sim.block(0x80, 1);
    ASSERT_TRUE(stored.has_value());
    const auto* words = reinterpret_cast<const uint16_t*>(context().image);
    EXPECT_EQ(stored->size(), 4u * words[9]);
    EXPECT_EQ(stored->size(), 4u * (200 - 7 + g_headerUnits));
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

}  // namespace

namespace {

class ScanCount : public online_test::ScreenFixture {
protected:
    void TearDown() override {
        clearMessageLines();
        online_test::ScreenFixture::TearDown();
    }
};

std::vector<plat::InputEvent> typed(const std::string& text, plat::InputEvent last) {
    std::vector<plat::InputEvent> keys;
    for (char c : text) keys.push_back(online_test::key(static_cast<uint8_t>(c)));
    keys.push_back(last);
    return keys;
}

TEST_F(ScanCount, OnlyOneTo65534IsTakenAndEscChangesNothing) {
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        uint16_t scans;
        bool refused;
    };
    std::vector<Case> cases = {
        {"0", typed("00000", kEnter), 0, 7, true},
        {"65535", typed("65535", kEnter), 0, 7, true},
        {"1", typed("00001", kEnter), 1, 1, false},
        {"65534", typed("65534", kEnter), 1, 65534, false},
        {"Esc", typed("00123", online_test::kEscKey), 0, 7, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) c.keys.push_back(online_test::kEscKey);
        win_setScreenCursor(3, 4);
        uint16_t scans = 7;
        feedKeys(c.keys);
        EXPECT_EQ(askScanCount(scans), c.result);
        EXPECT_EQ(scans, c.scans);
        EXPECT_TRUE(allKeysTaken());
        if (c.refused) {
            EXPECT_NE(waitScreens.back().find("between 1 and 65534"), std::string::npos) << waitScreens.back();
            EXPECT_NE(waitScreens.back().find("Enter number of scans"), std::string::npos);
        }
        int16_t column = 0;
        int16_t row = 0;
        win_getScreenCursor(&column, &row);
        EXPECT_EQ(column, 3);
        EXPECT_EQ(row, 4);
        clearMessageLines();
    }
}

TEST_F(StlStatusOnline, EscDuringTheRecordingStopsItAndNoValuesShowPrompt720Once) {
    std::string afterNoValues;
    recording.aroundSleep = [&](bool after) {
        if (!after && recording.sleeps.size() == 2) afterNoValues = console.screenText();
        if (after && recording.sleeps.size() == 3) console.scriptEvent(online_test::kEscKey);
    };
    feedKeys({kEnter});
    EXPECT_EQ(runDisplay(), 1);
    EXPECT_NE(afterNoValues.find("Waiting for status values"), std::string::npos) << afterNoValues;
    EXPECT_EQ(screen().find("Waiting for status values"), std::string::npos);
    const auto requests = displayRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "28");
    EXPECT_EQ(requests.back(), "29");
    EXPECT_FALSE(line.sim.recordingWindow().active);
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// In the online session a function runs interactively with the progress
// window enabled, and the recorded values come in reply fragments: while
// the recording runs, no " Please wait : " window may stand over them.
TEST_F(StlStatusOnline, NoProgressWindowStandsOverTheValuesOfARunningRecording) {
    struct AsInTheSession {
        ConnectionRecord& connection;
        int16_t state = g_waitBarState;
        explicit AsInTheSession(ConnectionRecord& c) : connection(c) {
            setConnectionBusy(connection);
            g_waitBarState = kWaitBarClosed;
        }
        ~AsInTheSession() {
            closeWaitProgress();
            clearConnectionBusy(connection);
            g_waitBarState = state;
        }
    } session(line.connection);
    std::vector<std::string> running;
    recording.aroundSleep = [&](bool after) {
        if (!after && recording.sleeps.size() >= 3) running.push_back(console.screenText());
        if (after && recording.sleeps.size() == 4) console.scriptEvent(online_test::kEscKey);
    };
    feedKeys({kEnter});
    EXPECT_EQ(runDisplay(), 1);
    ASSERT_EQ(running.size(), 2u);
    for (const std::string& shown : running) {
        EXPECT_EQ(shown.find("Please wait"), std::string::npos) << shown;
        // L KF 5, the fourth statement: its accumulator, index x 100 + scan 1.
        EXPECT_EQ(testing_support::screenRow(shown, 3 + 3).substr(67, 6), "   301") << shown;
    }
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

}  // namespace

namespace {

class FailSafeEdit : public StlStatusOnline {
protected:
    FailSafeEdit() : StlStatusOnline(testing_support::kFs) {}
    // OB001 in memory and in its project file.
    void putBlockAndFile() {
        putProgramBlock("OB001", kBlockOB | 1, {stl("U E 1.0"), stl("= A 1.0"), stl("BE")});
        const auto* words = reinterpret_cast<const uint16_t*>(context().image);
        writeProjectFile("OB001.BIN", testing_support::blockFile(testing_support::kFs,
                                                                 std::vector<uint16_t>(words, words + 2 * words[9])));
    }
    // F10, "Edit block + transfer", then Esc after its message.
    uint16_t chooseEdit() {
        waitScreens.clear();
        // The menu opens on the row chosen last: on the first row here.
        popupMenuTable[10]->column = 0;
        popupMenuTable[10]->row = 0;
        feedKeys({kF10, testing_support::keys::kDown, kEnter, online_test::kEscKey});
        return runDisplay();
    }
};

TEST_F(FailSafeEdit, ABlockOtherThanItsFileOrAnUnmatchedProgramKeepsTheDisplay) {
    {
        SCOPED_TRACE("the block differs from its file");
        putBlockAndFile();
        context().image[start()].operand ^= 1;
        EXPECT_EQ(chooseEdit(), 1);
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(waitScreens.back().find("differs from its file"), std::string::npos) << waitScreens.back();
        EXPECT_EQ(status.flags & 0x200, 0);
        clearMessageLines();
    }
    {
        SCOPED_TRACE("equal to its file, no linked program in the controller");
        putBlockAndFile();
        const std::vector<Statement> before(context().image, context().image + 20);
        EXPECT_EQ(chooseEdit(), 1);
        EXPECT_NE(waitScreens.back().find("link and transfer it first"), std::string::npos) << waitScreens.back();
        EXPECT_EQ(status.flags & 0x200, 0);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(context().image[i].code, before[static_cast<size_t>(i)].code) << i;
            EXPECT_EQ(context().image[i].operand, before[static_cast<size_t>(i)].operand) << i;
        }
        clearMessageLines();
    }
    line.sim.takeVerdicts();
}

}  // namespace

namespace {

// The recording window over line tables written for each case: line codes
// with the statements of words 16 and 17.  Every statement shown is
// recorded, the one on the bottom line too, up to the next segment.
TEST_F(StatusRecords, TheRecordingWindowTakesEveryStatementShown) {
    struct Line {
        uint16_t code;
        int first;   // statement from the code start, -1 none
        int second;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        int top;
        int segmentStart;  // from the code start
        int rows;
        int first;         // from the code start, -1 none
        int statements;
        int nextSegment = -1;  // a segment statement behind the first, from the code start
    };
    const std::vector<Line> fourStatements = {{100, 0, -1}, {100, 1, -1}, {100, 2, -1}, {100, 3, -1}, {200, -1, -1}};
    const std::vector<Line> box = {{101, -1, -1}, {102, 4, -1}, {103, 4, 5}, {108, 6, 7},
                                   {109, -1, -1}, {100, 8, -1}, {200, -1, -1}};
    const Case cases[] = {
        {"statement lines", fourStatements, 0, -1, 21, 0, 4},
        {"from a later top line", fourStatements, 1, -1, 21, 1, 3},
        {"a box's top takes the call of the next line", box, 0, -1, 21, 4, 5},
        {"inside a box: back to its call", box, 3, -1, 21, 4, 5},
        {"a segment line is passed over; never before the segment start + 1",
         {{116, 2, -1}, {100, 2, -1}, {100, 3, -1}, {100, 4, -1}, {200, -1, -1}}, 0, 2, 21, 3, 2},
        {"only the rows shown count, the bottom one too", fourStatements, 0, -1, 2, 0, 2},
        {"the bottom statement of a parameter line", box, 0, -1, 4, 4, 4},
        {"the next segment ends the window", fourStatements, 0, -1, 21, 0, 2, 2},
        {"the end line: none", {{200, -1, -1}}, 0, -1, 21, -1, 0},
    };
    block(120);
    const int start = blockCodeStart(context());
    const Statement plain = context().image[start];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(tables().lineTable, 0, sizeof(uint16_t) * kLineTableRows * kLineTableWords);
        for (size_t l = 0; l < c.lines.size(); ++l) {
            tables().lineTable[l][0] = c.lines[l].code;
            tables().lineTable[l][16] = c.lines[l].first < 0 ? 0 : static_cast<uint16_t>(start + c.lines[l].first);
            tables().lineTable[l][17] = c.lines[l].second < 0 ? 0 : static_cast<uint16_t>(start + c.lines[l].second);
        }
        for (int s = 0; s < 10; ++s) context().image[start + s] = plain;
        if (c.nextSegment >= 0) context().image[start + c.nextSegment].code = 0xFA02;
        tables().firstLine = static_cast<uint16_t>(c.top);
        const StatusWindow window = statusWindowRange(tables(), context(), static_cast<int16_t>(start + c.segmentStart),
                                                      static_cast<int16_t>(c.rows));
        EXPECT_EQ(window.first, c.first < 0 ? -1 : start + c.first);
        EXPECT_EQ(window.statements, c.statements);
    }
    {
        SCOPED_TRACE("at most 65 statements");
        for (int l = 0; l < 100; ++l) {
            tables().lineTable[l][0] = 100;
            tables().lineTable[l][16] = static_cast<uint16_t>(start + l);
        }
        tables().lineTable[100][0] = 200;
        tables().firstLine = 0;
        const StatusWindow window = statusWindowRange(tables(), context(), static_cast<int16_t>(start - 1), 100);
        EXPECT_EQ(window.statements, 65);
    }
}

// The status panel of the ladder view: where it stands, what it shows.
TEST_F(StatusRecords, TheStatusPanelFollowsTheCursorAndShowsOnlyARecordedStatement) {
    putImage(context(), stlImage({stl("L KF 5"), stl("BE")}));
    const auto s = static_cast<int16_t>(start());
    tables().statusFirstStatement = static_cast<uint16_t>(s);
    tables().statusCounter = 1;
    const uint8_t record[10] = {1, 0x2D, 0x01, 0x07, 0x00, 0x34, 0x12, 0, 0, 0};
    std::memcpy(tables().statusEntries[0], record, 10);
    int16_t panel = -1;
    ASSERT_GE(drawStatusPanel(panel), 0);
    WindowInfo info{};
    ASSERT_TRUE(win_getInfo(panel, &info));
    EXPECT_EQ(info.x, g_screenColumns - 20);
    EXPECT_EQ(info.y, g_screenRows - 10);
    EXPECT_EQ(info.width, 20);
    EXPECT_EQ(info.height, 8);

    const uint16_t savedVisible = g_statusPanelVisible;
    g_statusPanelVisible = 1;
    context().currentStatement = s;
    win_setScreenCursor(60, 5);
    showStatusPanelValues(panel, context(), tables(), 0);
    ASSERT_TRUE(win_getInfo(panel, &info));
    EXPECT_EQ(info.x, 0);
    EXPECT_TRUE(info.visible);
    // L KF 5 shows its operand and accumulators, not the RLO.
    EXPECT_NE(screen().find("Accu   :    301"), std::string::npos) << screen();
    EXPECT_NE(screen().find("AuxAccu:      7"), std::string::npos) << screen();
    EXPECT_NE(screen().find("RLO    :         "), std::string::npos) << screen();

    win_setScreenCursor(5, 5);
    showStatusPanelValues(panel, context(), tables(), 0);
    ASSERT_TRUE(win_getInfo(panel, &info));
    EXPECT_EQ(info.x, g_screenColumns - 20);

    g_statusPanelVisible = 0;
    showStatusPanelValues(panel, context(), tables(), 0);
    ASSERT_TRUE(win_getInfo(panel, &info));
    EXPECT_FALSE(info.visible);

    g_statusPanelVisible = 1;
    context().currentStatement = static_cast<int16_t>(s + 1);
    showStatusPanelValues(panel, context(), tables(), 0);
    ASSERT_TRUE(win_getInfo(panel, &info));
    EXPECT_FALSE(info.visible);
    g_statusPanelVisible = savedVisible;
    win_close(panel);
}

}  // namespace

namespace {

// Block selection while the program structure chooser chooses nothing: a
// changed block is kept, given up or saved at the save question before the
// chooser comes; a block shown before is read again from the controller.
TEST_F(StartOnline, BlockSelectionWithoutAChoiceKeepsOrReadsTheShownBlockAgain) {
    putControllerBlock({stl("U E 1.0"), stl("= A 1.0"), stl("BE")});
    auto cycle = [&] {
        return runStatusCycle(frame.startBlock.editorTables, line.context, context(), session(), 1);
    };
    for (const SaveAnswer& c : kSaveAnswers) {
        SCOPED_TRACE(c.name);
        changedBlockInEditor();
        // The chooser, when it comes, is left with Esc.
        std::vector<plat::InputEvent> keys = c.keys;
        if (c.goesOn) keys.push_back(testing_support::keys::kEsc);
        feedKeys(keys);

        EXPECT_EQ(cycle(), 0);

        EXPECT_TRUE(allKeysTaken());
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(waitScreens.front().find(kSaveQuestion), std::string::npos) << waitScreens.front();
        EXPECT_EQ(isBlockModified() != 0, !c.goesOn);
        EXPECT_STREQ(session().lastBlockName, c.goesOn ? "" : "OB001");
        EXPECT_EQ(projectFileExists("OB001.BIN"), c.saved);
        EXPECT_EQ(line.sim.handledCount(11), 0);
        clearMessageLines();
    }
    std::strcpy(session().lastBlockName, "OB001");
    {
        SCOPED_TRACE("nothing shown before, nothing chosen");
        status.flags = 0;
        // Esc in the chooser's menu.
        feedKeys({testing_support::keys::kEsc});
        EXPECT_EQ(cycle(), 0);
        EXPECT_EQ(line.sim.handledCount(11), 0);
    }
    {
        SCOPED_TRACE("the block shown before is read again");
        status.flags = 0x04;
        feedKeys({testing_support::keys::kEsc});
        EXPECT_EQ(cycle(), 1);
        EXPECT_EQ(line.sim.handledCount(11), 1);
        EXPECT_EQ(status.flags & 0x04, 0x04);
    }
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

}  // namespace

namespace {

// A chooser in place of the program structure tree: each call notes what
// it was given and answers the next choice (none when the list is done).
struct Choice {
    uint16_t result;
    const char* name;
};
struct ChooserCall {
    uint16_t mode;
    std::vector<uint8_t> trigger;
    std::string lastBlockName;
    uint16_t lastMessage;
};
std::vector<Choice> choices_;
std::vector<ChooserCall> chooserCalls_;

// The trigger a choice leaves: its block in entry 0 of the call path.
std::vector<uint8_t> triggerOf(const char* name) {
    std::vector<uint8_t> trigger(kStatusTriggerBytes, 0xFF);
    trigger[0] = 0x80;
    trigger[1] = static_cast<uint8_t>(std::atoi(name + 2));
    return trigger;
}

uint16_t chooseFromList(uint16_t mode, uint8_t* trigger, char* name, uint16_t, EditorTables&, BlockContext&,
                        RequestContext& request) {
    chooserCalls_.push_back({mode, std::vector<uint8_t>(trigger, trigger + kStatusTriggerBytes),
                             request.session->lastBlockName, lastMessageNumber()});
    const size_t call = chooserCalls_.size() - 1;
    if (call >= choices_.size() || choices_[call].result == 0) return 0;
    const std::vector<uint8_t> chosen = triggerOf(choices_[call].name);
    std::memcpy(trigger, chosen.data(), chosen.size());
    std::strcpy(name, choices_[call].name);
    return choices_[call].result;
}

class BlockSelection : public StartOnline {
protected:
    void SetUp() override {
        StartOnline::SetUp();
        savedChooser_ = g_statusChooser;
        g_statusChooser = chooseFromList;
        chooserCalls_.clear();
        choices_.clear();
    }
    void TearDown() override {
        g_statusChooser = savedChooser_;
        StartOnline::TearDown();
    }
    StatusChooser savedChooser_ = nullptr;
};

// What the chooser chose goes to the controller as the trigger and its
// block is read; a block the display may not show is refused with its
// message, the name shown before comes back and the choice is offered
// again; the block shown before is then read again.
TEST_F(BlockSelection, TheChosenBlockIsReadOrRefusedAndTheChoiceComesAgain) {
    struct Case {
        const char* name;
        uint16_t kind;
        int16_t loadFlag;
        uint8_t flags;      // header flags of the chosen OB002
        uint16_t markWord;  // header word 1 of OB002
        uint16_t shownBefore;
        const char* refusal;  // text of the refusal, nullptr: shown
        uint16_t result;
        uint16_t flagsAfter;  // of 0x154
        int reads;
    };
    const Case cases[] = {
        {"chosen and read", testing_support::kSt, 1, 0, 0, 0, nullptr, 1, 0x150, 1},
        {"without the load flag only the trigger", testing_support::kSt, 0, 0, 0, 0, nullptr, 1, 0x100, 0},
        {"marked: 481", testing_support::kSt, 1, 0, 0x01A6, 0x04, "is marked", 1, 0x104, 2},
        {"marked with the display's level: shown", testing_support::kSt, 1, 0, 0x02A6, 0x04, nullptr, 1, 0x154, 1},
        {"locked: 422", testing_support::kSt, 1, 0x54, 0, 0x04, "is locked", 1, 0x104, 2},
        {"approved: 423", testing_support::kFs, 1, 0x9C, 0, 0, "is approved", 1, 0x100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramKindScope kind(c.kind);
        putControllerBlock({stl("U E 1.0"), stl("= A 1.0"), stl("BE")});
        putControllerBlock({stl("U E 2.0"), stl("BE")}, 2, c.flags, c.markWord);
        std::strcpy(session().lastBlockName, "OB001");
        clearBlockContext(context());
        status.flags = c.shownBefore;
        chooserCalls_.clear();
        choices_ = {{1, "OB002"}};
        if (c.refusal != nullptr) choices_.push_back({0, ""});
        waitScreens.clear();
        if (c.refusal != nullptr) feedKeys({testing_support::keys::kEnter});
        const int readsBefore = line.sim.handledCount(11);

        EXPECT_EQ(runStatusCycle(frame.startBlock.editorTables, line.context, context(), session(), c.loadFlag),
                  c.result);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(status.flags & 0x154, c.flagsAfter);
        EXPECT_EQ(line.sim.trigger(), triggerOf("OB002"));
        EXPECT_EQ(line.sim.handledCount(11) - readsBefore, c.reads);
        ASSERT_EQ(chooserCalls_.size(), c.refusal != nullptr ? 2u : 1u);
        EXPECT_EQ(chooserCalls_[0].mode, 1);
        EXPECT_EQ(chooserCalls_[0].trigger, std::vector<uint8_t>(kStatusTriggerBytes, 0));
        if (c.refusal != nullptr) {
            // The refusal waits for a key; the choice comes again with the
            // name of the block shown before, and that block is shown.
            ASSERT_EQ(waitScreens.size(), 1u);
            EXPECT_NE(waitScreens[0].find(c.refusal), std::string::npos) << waitScreens[0];
            EXPECT_EQ(chooserCalls_[1].lastBlockName, "OB001");
            // The name that outlives the cycle names the block in the
            // editor: the one shown before, read again, or else the refused
            // block, which the read put there.
            const uint16_t held = c.shownBefore != 0 ? 1 : 2;
            EXPECT_STREQ(session().lastBlockName, held == 1 ? "OB001" : "OB002");
            EXPECT_EQ(context().image[1].operand, kBlockOB | held);
        } else if (c.loadFlag != 0) {
            EXPECT_STREQ(session().lastBlockName, "OB002");
            EXPECT_EQ(context().image[1].operand, kBlockOB | 2);
        } else {
            EXPECT_STREQ(session().lastBlockName, "OB001");
        }
        clearMessageLines();
    }
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// A chosen block the controller cannot give leaves the editor as it was:
// the name that outlives the cycle is that of the block the editor holds,
// also when the second read, after the trigger was sent, fails as well.
TEST_F(BlockSelection, AChosenBlockThatCannotBeReadLeavesTheEditorsName) {
    putControllerBlock({stl("U E 1.0"), stl("= A 1.0"), stl("BE")});
    std::strcpy(session().lastBlockName, "OB001");
    ASSERT_EQ(readBlockFromController(context(), line.context), 1);
    clearMessageLines();
    status.flags = 0x04;
    choices_ = {{1, "OB009"}};
    // Each failed read says so twice (the controller's answer, then the
    // read's own message); each message waits until the one before it is
    // acknowledged.
    feedKeys({testing_support::keys::kEnter, testing_support::keys::kEnter, testing_support::keys::kEnter});
    runStatusCycle(frame.startBlock.editorTables, line.context, context(), session(), 1);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(status.flags & 0x04, 0);
    EXPECT_STREQ(session().lastBlockName, "OB001");
    EXPECT_EQ(context().image[1].operand, kBlockOB | 1);
    clearMessageLines();
}

// An Alt hotkey in the chooser leaves at once with its command; no
// trigger is sent.
TEST_F(BlockSelection, AnAltHotkeyInTheChooserLeavesWithItsCommand) {
    std::strcpy(session().lastBlockName, "OB001");
    status.flags = 0;
    const uint16_t altP = kHotkeyCommandBase + 'P';
    choices_ = {{altP, "OB002"}};
    EXPECT_EQ(runStatusCycle(frame.startBlock.editorTables, line.context, context(), session(), 1), altP);
    EXPECT_EQ(line.sim.handledCount(26), 0);
    EXPECT_STREQ(session().lastBlockName, "OB001");
}

}  // namespace

namespace {

// "Edit block + transfer" of a fail-safe block in a project the linker
// linked: OB101 (calling PB001) in the display, the project's linked
// program in the controller (its link header).
class FailSafeEditLinked : public online_test::LinkedStatusFixture {
protected:
    FailSafeEditLinked() : LinkedStatusFixture(1) {}

    int start() { return blockCodeStart(context()); }
    // F10, "Edit block + transfer"; Esc when the display stays.
    uint16_t chooseEdit(bool stays) {
        popupMenuTable[10]->column = 0;
        popupMenuTable[10]->row = 0;
        std::vector<plat::InputEvent> keys = {kF10, testing_support::keys::kDown, kEnter};
        if (stays) keys.push_back(online_test::kEscKey);
        feedKeys(keys);
        return showStlStatus(frame.startBlock.editorTables, line.context, context(), session(), 0, 0);
    }
};

TEST_F(FailSafeEditLinked, ABlockEqualToItsFileInAMatchingProgramIsReloadedForTheEditor) {
    // What only the file can give back: the statement's text in memory
    // and the units behind the block.
    const int count = context().statementCount;
    std::strcpy(context().statementTexts[start()], "CHANGED");
    context().image[count + 2] = Statement{0x1234, 0x5678};
    // The cursor on BE, the last statement.
    context().currentStatement = static_cast<int16_t>(count - 1);

    EXPECT_EQ(chooseEdit(false), 3) << screen();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(status.flags & 0x200, 0x200);
    EXPECT_STREQ(context().statementTexts[start()], "");
    EXPECT_EQ(context().image[count + 2].code, 0);
    const std::string file = readProjectFile("OB101.BIN");
    ASSERT_GE(file.size(), 32u + 4u * count);
    EXPECT_EQ(std::memcmp(file.data() + 32, context().image, 4u * count), 0);
    EXPECT_EQ(context().currentStatement, count - 1);
    EXPECT_STREQ(session().lastBlockName, "OB101");
    EXPECT_EQ(line.sim.handledCount(25), 1);
    // The relinking comparison left the project's program as it was.
    EXPECT_FALSE(projectFileExists("PROJ._SS"));
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

TEST_F(FailSafeEditLinked, AProjectChangedSinceTheLinkKeepsTheDisplay) {
    writeBlock("PB001", testing_support::programBlockFile("PB001", testing_support::body({{testing_support::openDb(2)}})));
    const std::vector<Statement> before(context().image, context().image + context().statementCount);
    EXPECT_EQ(chooseEdit(true), 1) << screen();
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens.back().find("link and transfer it first"), std::string::npos) << waitScreens.back();
    EXPECT_EQ(status.flags & 0x200, 0);
    EXPECT_STREQ(session().lastBlockName, "OB101");
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(context().image[i].code, before[i].code) << i;
        EXPECT_EQ(context().image[i].operand, before[i].operand) << i;
    }
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

}  // namespace
