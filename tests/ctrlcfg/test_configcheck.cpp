// The configuration check on the configurator's fixture modules: the
// tables that leaving stores, changed byte by byte, checked; the entries
// of the list, its lines and details, the keys of the list, and where the
// locations of the list and of the link report lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::pointIndex;
using testing_support::pointWord;
using Keys = std::vector<plat::InputEvent>;

// The four words of one list entry, in the order in which they lie in the list, so a brace list
// such as {678, 0x9020, 1, 40} reads like the stored words. What the value means depends on the
// kind: a group for kind 1, a reaction for kind 6, the index of a point for kinds 4 and 5.
struct Entry {
    uint16_t message, location, kind, value;
    bool operator==(const Entry& o) const {
        return message == o.message && location == o.location && kind == o.kind && value == o.value;
    }
};
// Found by googletest when it prints an Entry in a failed expectation. The location is in hex
// because its high digits tell the kind of place; std::dec must follow, or the kind and value
// would come out in hex too.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.message << ", 0x" << std::hex << e.location << std::dec << ", " << e.kind << ", " << e.value
               << "}";
}

class ConfigCheck : public testing_support::OutputModulesFixture {
public:
    // Enter on an entry may leave a group selected in this global, which outlives the fixture
    // object; it goes back to "none" so that the next test does not start with it.
    void TearDown() override {
        g_currentSignalGroup = 0xFFFF;
        OutputModulesFixture::TearDown();
    }
    // The fixture's configuration as leaving stores it.
    void loadStored(const testing_support::SelectiveShutdownDb& db = {}) {
        load(db);
        // The check reads the stored tables, so the changes of a test must come after this call:
        // storing again would overwrite them.
        store();
    }
    // The table is made of words, the even byte being the low half. Byte 45 is the high half of
    // word 22: the low half is kept and the value, shifted by 8, is put over it.
    void setByte(int k, uint8_t value) {
        uint16_t& w = area_.ioTableB[k / 2];
        w = k % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | value) : static_cast<uint16_t>((w & 0x00FF) | value << 8);
    }
    // One byte for each point from byte 42 on, holding its group, 255 for none. Point 2.0 has
    // index 32 and so byte 74.
    void group(unsigned point, uint8_t g) { setByte(42 + static_cast<int>(point), g); }
    // One byte for each group from byte 10 on, 255 meaning no reaction. Group 31 has byte 41, the
    // last one before the groups of the points, so g must stay below 32.
    void reaction(unsigned g, uint8_t r) { setByte(10 + static_cast<int>(g), r); }
    // Runs the check with the keys fed (Esc leaves a list).
    uint16_t check(Keys keys = {kEsc}) {
        helps.clear();
        // The callback runs at each wait for a key, which is the moment when the help number of
        // the cursor line is current; after the check it is already given back.
        feedKeys(std::move(keys), [this](int) { helps.push_back(g_currentHelpNumber); });
        const uint16_t result = checkConfiguration();
        // A key left over means that the check waited less often than the test expects. With no
        // keys fed this holds trivially, and the tests look at the wait screens or the result
        // instead.
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    // Reads the list out of the undo journal, the buffer which the check borrows, so it must be
    // called before anything else writes there. g_checkListWords is the end of the entries in
    // words; the bound w + 3 keeps the loop from reading an incomplete entry.
    std::vector<Entry> entries() const {
        std::vector<Entry> list;
        for (int w = kCheckListFirstEntry; w + 3 < g_checkListWords; w += 4)
            list.push_back({g_undoJournal[w], g_undoJournal[w + 1], g_undoJournal[w + 2], g_undoJournal[w + 3]});
        return list;
    }
    // The help number at each wait for a key.
    std::vector<uint16_t> helps;
    std::vector<uint16_t> messages() const {
        std::vector<uint16_t> list;
        for (const Entry& e : entries()) list.push_back(e.message);
        return list;
    }
};

// The fixture of every page table (an XW module in slot 3, test pulses 0
// and 3) as leaving stores it.
class TablesCheck : public ConfigCheck {
public:
    void shutdownWord(int w, uint16_t value) { area_.ioTableB[w] = value; }
    void loadStored() {
        load(testing_support::pageTablesConfigDb(), testing_support::pageTablesShutdownDb());
        store();
    }
    // The same byte order as setByte, but in the point table: byte 803 is the high half of word
    // 401.
    void imageByte(int k, uint8_t value) {
        uint16_t& w = area_.ioPointTable[k / 2];
        w = k % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | value) : static_cast<uint16_t>((w & 0x00FF) | value << 8);
    }
    // Makes the pair list hold exactly one pair: it starts at word 789 with two words for each
    // pair, and 0xFFFF ends it, hiding pairs that were stored behind.
    void pair(uint16_t a, uint16_t b) {
        area_.ioTableB[789] = a;
        area_.ioTableB[790] = b;
        area_.ioTableB[791] = 0xFFFF;
    }
};

// Output modules fixture: TP 8 at position 0, DO 16 (kind 2, V 1) at 2,
// DO 16 R (kind 3, V 2, reactions 0-3) at 4, DO 8 (kind 4) at 6, DI 16 at
// 8, positions 10-17 empty.  Tables fixture: TP 8 at 0, AIO 4/2 at 6 (XW
// outputs 0-1, inputs 0-3; output 1 without an overwrite value), pulse 0
// feeding points 4.0 and 4.2 in group 1.
TEST_F(TablesCheck, EachMessageIsFoundWithItsLocationAndDetail) {
    // One fault each: the fixture to load, the change that brings the fault in, and the entry it
    // must produce. The change is a function since some faults need two or three bytes altered
    // together.
    struct Case {
        const char* name;
        bool tables;
        std::function<void(TablesCheck&)> change;
        Entry expected;
    };
    using T = TablesCheck;
    const uint16_t p20 = pointIndex(2, 0);
    const Case cases[] = {
        {"input paired", false, [](T& t) { t.pair(pointWord(8, 0), pointWord(2, 0)); }, {656, 0x8080, 4, 32}},
        {"pair in one half", false, [](T& t) { t.pair(pointWord(2, 0), pointWord(2, 1)); }, {657, 0x8020, 4, 33}},
        {"pair not neighbours", false, [](T& t) { t.pair(pointWord(4, 0), pointWord(4, 2)); }, {658, 0x8040, 4, 66}},
        {"pair of neighbours", false, [](T& t) { t.pair(pointWord(6, 0), pointWord(6, 1)); }, {659, 0x8060, 4, 97}},
        {"test pulse output paired", true, [](T& t) { t.pair(pointWord(0, 0), pointWord(0, 1)); }, {660, 0x8000, 4, 1}},
        {"pair in two groups", false,
         [](T& t) {
             // The two outputs lie on different modules, so none of the rules about halves and
             // neighbours applies. Group 1 gets a reaction so that it is not itself reported as a
             // used group without one.
             t.pair(pointWord(2, 0), pointWord(6, 0));
             t.group(pointIndex(6, 0), 1);
             t.reaction(1, 0);
         },
         {661, 0x8020, 4, 96}},
        {"XW output channel missing", true, [](T& t) { t.imageByte(803, 5); }, {662, 0xB03D, 3, 0}},
        {"XW output reaction", true, [](T& t) { t.reaction(4, 6); }, {663, 0x9204, 5, 97}},
        {"XW output of another slot", true, [](T& t) { t.imageByte(801, 4); }, {664, 0xB038, 3, 0}},
        {"XW output without overwrite", true, [](T&) {}, {665, 0xB039, 3, 0}},
        {"XW input channel missing", true, [](T& t) { t.imageByte(203, 7); }, {666, 0xB037, 3, 0}},
        {"XW input reaction", true, [](T& t) { t.reaction(4, 6); }, {667, 0x9204, 5, 104}},
        {"XW input of another slot", true, [](T& t) { t.imageByte(201, 4); }, {668, 0xB030, 3, 4}},
        {"XW input without overwrite", true,
         [](T& t) {
             t.shutdownWord(405 + 24, 0xFFFF);
             t.shutdownWord(406 + 24, 0xFFFF);
         }, {669, 0xB030, 3, 0}},
        {"reaction not allowed", false,
         [](T& t) {
             // The module at position 4 allows reactions 0 to 3, so 4 is the first one refused.
             // The entry names the point, 0x9000 + 64 = 0x9040, and carries the reaction as its
             // value.
             t.group(pointIndex(4, 0), 1);
             t.reaction(1, 4);
         },
         {670, 0x9040, 7, 4}},
        {"reactions 3-11", false,
         [=](T& t) {
             // The group must be in use: a reaction for a group without points would be reported
             // as 680 instead. The location 0x9203 is 0x9200 plus the group.
             t.group(p20, 3);
             t.reaction(3, 3);
         },
         {671, 0x9203, 6, 3}},
        {"reactions 12-14", false,
         [=](T& t) {
             t.group(p20, 3);
             t.reaction(3, 12);
         },
         {672, 0x9203, 6, 12}},
        {"reaction 7", false, [](T& t) { t.reaction(3, 7); }, {673, 0x9203, 6, 7}},
        {"reaction 20", false, [](T& t) { t.reaction(3, 20); }, {674, 0x9203, 6, 20}},
        {"group 0 reaction", false, [](T& t) { t.reaction(0, 1); }, {675, 0x9200, 6, 1}},
        {"group on an empty position", false, [](T& t) { t.group(pointIndex(10, 0), 1); }, {676, 0x90A0, 1, 1}},
        {"group on a missing channel", false, [](T& t) { t.group(pointIndex(6, 8), 0); }, {677, 0x9068, 1, 0}},
        {"group 40", false, [=](T& t) { t.group(p20, 40); }, {678, 0x9020, 1, 40}},
        {"used group without reaction", false, [=](T& t) { t.group(p20, 5); }, {679, 0x9205, 6, 255}},
        {"unused group with reaction", false, [](T& t) { t.reaction(5, 2); }, {680, 0x9205, 6, 2}},
        {"ungrouped output", false, [=](T& t) { t.group(p20, 255); }, {681, 0x9020, 7, 255}},
        {"tested point in another group", true, [](T& t) { t.group(pointIndex(4, 0), 3); }, {682, 0xC040, 2, 0}},
    };
    // Each case loads its fixture afresh, so the changes of one case do not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tables)
            loadStored();
        else
            ConfigCheck::loadStored();
        c.change(*this);
        g_configFlags |= kFlagCheckFailed;
        EXPECT_EQ(check(), 0);
        const std::vector<Entry> found = entries();
        // The entry is searched for and not compared with the whole list, because others may stand
        // beside it: the tables fixture brings the warning 665 without any change.
        EXPECT_NE(std::find(found.begin(), found.end(), c.expected), found.end()) << ::testing::PrintToString(found);
        // For these four the flag is left unchecked here. Warnings do not set it, but an error
        // found beside them would.
        const bool warning = c.expected.message == 665 || c.expected.message == 669 || c.expected.message == 671 ||
                             c.expected.message == 672;
        if (!warning) {
            EXPECT_TRUE(g_configFlags & kFlagCheckFailed);
        }
    }
}

TEST_F(ConfigCheck, AConfigurationWithoutFaultsPassesWithoutBoxOrList) {
    loadStored();
    // Set beforehand, so that finding it clear afterwards proves that the check itself cleared it.
    g_configFlags |= kFlagCheckFailed;
    waitScreens.clear();
    // No key is fed, as no wait is expected; a box or a list would leave its picture in
    // waitScreens, which is looked at below.
    EXPECT_EQ(check({}), 0);
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(g_configFlags & kFlagCheckFailed);
    EXPECT_TRUE(waitScreens.empty());
    EXPECT_FALSE(contains(screen(), "error message/Warnings")) << screen();
    EXPECT_FALSE(contains(screen(), "found errors or warnings")) << screen();
}

TEST_F(TablesCheck, WarningsAloneAreListedButLeaveTheFlagClear) {
    loadStored();
    g_configFlags |= kFlagCheckFailed;
    waitScreens.clear();
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(messages(), std::vector<uint16_t>{msg::kCheckXwOutputNoOverwrite});
    EXPECT_FALSE(g_configFlags & kFlagCheckFailed);
    // Must stop the test when it fails, since front() of an empty vector is undefined.
    ASSERT_FALSE(waitScreens.empty());
    const std::string& s = waitScreens.front();
    EXPECT_TRUE(contains(s, "The check found errors or warnings.")) << s;
    EXPECT_TRUE(contains(s, " error message/Warnings ")) << s;
    EXPECT_TRUE(contains(s, "XW output without an overwrite value.")) << s;
    EXPECT_TRUE(contains(s, " XW output without an overwrite value.  ")) << s;
    // The number counts eight channels for each slot: location 0xB039 is slot 3, output 1, which
    // gives 3 * 8 + 1 = 25.
    EXPECT_TRUE(contains(s, "   I/O point : XW-A 25  ")) << s;
}

TEST_F(ConfigCheck, TheFirstReactionInUseNamesTheWarning) {
    ConfigCheck::loadStored();
    // Reactions 5 and 8 both fall into the range 3 to 11, yet one warning stands for the range,
    // and it names group 3 with reaction 5.
    group(pointIndex(2, 0), 3);
    group(pointIndex(2, 1), 9);
    reaction(3, 5);
    reaction(9, 8);
    check();
    std::vector<Entry> warnings;
    for (const Entry& e : entries())
        if (e.message == msg::kCheckReactions3To11) warnings.push_back(e);
    EXPECT_EQ(warnings, (std::vector<Entry>{{671, 0x9203, 6, 5}}));
}

TEST_F(ConfigCheck, RepeatsOfTheLastTwoMessagesAreLeftOut) {
    ConfigCheck::loadStored();
    // Four points with the same fault raise 678 four times in a row; the first entry, that of
    // point 2.0, remains.
    for (int p = 0; p < 4; ++p) group(pointIndex(2, p), 40);
    check();
    EXPECT_EQ(entries(), (std::vector<Entry>{{678, 0x9020, 1, 40}}));
    // The same message after two others is entered again, after one not.
    addCheckMessage(673, 0x9203, 6, 7);
    // Left out although its location and value are new: the message number alone is compared, and
    // 678 is still among the last two (678, 673). Once 674 and 680 have followed, it is entered
    // again.
    addCheckMessage(678, 0x9030, 1, 41);
    addCheckMessage(674, 0x9204, 6, 20);
    addCheckMessage(680, 0x9205, 6, 2);
    addCheckMessage(678, 0x9031, 1, 42);
    EXPECT_EQ(messages(), (std::vector<uint16_t>{678, 673, 674, 680, 678}));
}

TEST_F(ConfigCheck, APairNamesTheLastRuleItBreaksThenItsGroups) {
    struct Case {
        const char* name;
        int position, a, b;
        bool firstUnpairable;
        uint8_t secondGroup;
        std::vector<uint16_t> expected;
    };
    // The rules about the pair itself share one entry, the later rule replacing the earlier: an
    // output that is not pairable (656) in one half with its partner (657) gives 657 alone. The
    // groups are judged separately, so 661 comes in addition.
    const Case cases[] = {
        {"rule, then groups", 2, 0, 1, false, 1, {657, 661}},
        {"not pairable and one half", 2, 0, 1, true, 0, {657}},
        {"not pairable and neighbours", 6, 0, 1, true, 0, {659}},
        {"not pairable alone", 8, 0, 1, false, 0, {656}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigCheck::loadStored();
        area_.ioTableB[789] = pointWord(c.position, c.a);
        area_.ioTableB[790] = pointWord(c.position, c.b);
        area_.ioTableB[791] = 0xFFFF;
        if (c.firstUnpairable) area_.outputPairTable[pointIndex(c.position, c.b)] = kPairNone;
        if (c.secondGroup != 0) {
            group(pointIndex(c.position, c.b), c.secondGroup);
            reaction(c.secondGroup, 0);
        }
        check();
        std::vector<uint16_t> pairMessages;
        // Locations from 0x8000 to 0x8FFF are those of pairs. Entries about groups or reactions,
        // which the changed bytes might cause, are left out of the comparison.
        for (const Entry& e : entries())
            if ((e.location & 0xF000) == 0x8000) pairMessages.push_back(e.message);
        EXPECT_EQ(pairMessages, c.expected);
    }
}

TEST_F(TablesCheck, DetailTextsNamePointsGroupsAndReactions) {
    loadStored();
    struct Case {
        uint16_t location, kind, value;
        const char* text;
    };
    // The kind chooses the form of the text. Two positions share one address, so point 4 of
    // position 5 is 5 / 2 = 2 and 16 + 4 = 20, shown as 2.20. A value of 255 is shown as -1, and
    // an unknown kind gives the three raw numbers in hex.
    const Case cases[] = {
        {0x9000 | pointIndex(2, 5), 1, 4, "I/O point : E1.05, Signal group : 04"},
        {0x9000 | pointIndex(8, 3), 1, 255, "I/O point : A4.03, Signal group : -1"},
        {0xC000 | pointIndex(4, 2), 2, 0, "I/O point : E2.02, A0.00"},
        {0xB039, 3, 0, "I/O point : XW-A 25"},
        {0xB032, 3, 0, "I/O point : XW-E 26"},
        {0x8000 | pointIndex(8, 0), 4, pointIndex(10, 3), "Output pair : A4.00, A5.03"},
        {0x9204, 5, pointIndex(5, 4), "I/O point : E2.20, Signal group : 04"},
        {0x9203, 6, 12, "Signal group : 03, reaction type : 12"},
        {0x9207, 6, 0x00FF, "Signal group : 07, reaction type : -1"},
        {0x9000 | pointIndex(10, 1), 7, 3, "I/O point : A5.01, reaction type : 03"},
        {0x1234, 9, 0xBEEF, "1234,09,BEEF"},
    };
    for (const Case& c : cases) EXPECT_EQ(checkDetailText(c.location, c.kind, c.value), c.text);
}

TEST_F(TablesCheck, EnterOnAnXwReactionLineOpensTheSignalGroupsPageAtTheGroup) {
    loadStored();
    reaction(4, 6);
    // 667 (its text and detail lines), then 663: Down to 663's first line.
    check();
    // The first run serves to learn the layout of the report. Words 2 and 3 of the buffer hold the
    // first line and the end, counted in lines of two words. The high byte of a line's first word
    // is its tag, and twice the tag is the word where its entry starts. The count reached is the
    // number of Down keys needed.
    int line663 = 0;
    for (int line = g_undoJournal[2]; line < g_undoJournal[3]; ++line, ++line663)
        if (g_undoJournal[2 * (g_undoJournal[2 * line] >> 8)] == 663) break;
    Keys keys(static_cast<size_t>(line663), kDown);
    keys.push_back(kEnter);
    const uint16_t result = check(keys);
    ASSERT_GE(messages().size(), 2u);
    EXPECT_EQ(messages()[0], 667);
    EXPECT_EQ(messages()[1], 663);
    // The result packs the page request, less 23, into the high four bits and the message below: 6
    // << 12 | 663 is 0x6297.
    EXPECT_EQ(result, (kRequestMappedSignalGroups - 23) << 12 | 663);
    EXPECT_EQ(g_currentSignalGroup, 4);
    EXPECT_EQ(g_configSlot, 4);
    EXPECT_EQ(g_configPageMode, 0x2000);
    // The cursor line's help was that of 663, and the help is given back.
    ASSERT_FALSE(helps.empty());
    // The help of an entry is 6300 plus its message: 6967 for 667, where the cursor starts, and
    // 6963 for 663, where Enter is pressed.
    EXPECT_EQ(helps.front(), 6967);
    EXPECT_EQ(helps.back(), 6963);
    EXPECT_NE(g_currentHelpNumber, 6963);
    const std::string& s = waitScreens.back();
    EXPECT_TRUE(contains(s, "I/O point : XW-E 24, Signal group : 04")) << s;

    // F10 goes on leaving.
    EXPECT_EQ(check({keyEvent(0, 68)}), 0);
}

TEST_F(ConfigCheck, AListThatCannotBeShownKeepsTheUserOnTheFirstFault) {
    // Windows taken until none or one is left: the foot window or the list
    // window cannot be made.
    for (int left : {0, 1}) {
        SCOPED_TRACE(left);
        ConfigCheck::loadStored();
        group(pointIndex(2, 0), 40);
        reaction(5, 2);
        std::vector<int16_t> taken;
        // Takes windows of one cell until setwindow refuses. The handle must be set anew in each
        // round, because the call puts the new window's handle in its place.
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
        // Without a list there is nothing to wait for, so no key is fed. The result is that of
        // Enter on the first entry, 678 for point 2.0, and not that of the reaction of group 5.
        EXPECT_EQ(check({}), (kRequestMappedSignalGroups - 23) << 12 | 678);
        EXPECT_EQ(g_configSlot, pointIndex(2, 0));
        EXPECT_EQ(lastMessageNumber(), msg::kConfigNoWindow);
        EXPECT_TRUE(g_configFlags & kFlagCheckFailed);
        // Given back inside the loop, or the second round would start without windows.
        for (int16_t handle : taken) win_close(handle);
    }
}

TEST_F(ConfigCheck, LocationsOpenTheirPagesAndOnlyInsideThem) {
    struct Case {
        uint16_t location;
        uint16_t result;  // request - 23 in the high nibble
        uint16_t slot, mode;
    };
    // The rows stand at the limits of each kind of location. Points end at 287 (0x11F), being 18
    // positions of 16. For 0x4000 two numbers share a slot: 0x11 / 2 = 8 is accepted, 0x12 / 2 = 9
    // is not. Groups take the low five bits, so 0x9225 leads to group 5.
    const Case cases[] = {
        {0x4006, 1 << 12, 3, 0x2000},
        {0x4011, 1 << 12, 8, 0x2000},
        {0x4012, 0, 0, 0},  // slot 9
        {0x6010, 3 << 12, 0x10, 0x2000},
        {0xC11F, 3 << 12, 0x11F, 0x2000},
        {0xC120, 0, 0, 0},  // point 288
        {0x701F, 4 << 12, 63, 0x2000},
        {0x7020, 0, 0, 0},
        {0x8021, 5 << 12, 0x21, 0x2000},
        {0xA11F, 5 << 12, 0x11F, 0x2000},
        {0xA1FF, 0, 0, 0},
        {0x9085, 6 << 12, 0x85, 0x2008},
        {0x9125, 0, 0, 0},  // point 293
        {0x9225, 6 << 12, 5, 0x2000},
        {0x93FF, 6 << 12, 31, 0x2000},
        {0xB03A, 2 << 12, 0x3A, 0x2000},
        {0xB08F, 2 << 12, 0x8F, 0x2000},
        {0xB090, 0, 0, 0},  // slot 9
        {0x1005, 0, 0, 0},  // the linker's own locations
        {0x0000, 0, 0, 0},
        {0x5001, 0, 0, 0},
        {0xD001, 0, 0, 0},
        {0xF001, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Reset for each row, so that a refused location can be seen to leave all four globals
        // untouched.
        g_configSlot = 0;
        g_configPageMode = 0;
        g_currentSignalGroup = 0xFFFF;
        g_xwChannelCursor = 0;
        const uint16_t message = 661;
        EXPECT_EQ(mapConfigLocation(c.location, message), c.result == 0 ? 0 : (c.result | message));
        EXPECT_EQ(g_configSlot, c.slot);
        EXPECT_EQ(g_configPageMode, c.mode);
        // Bit 0x200 tells a group from a point among the 0x9000 locations: 0x9225 selects a group,
        // while 0x9085 names a point and leaves the current group alone.
        const bool group = c.result == (6 << 12) && (c.location & 0x200);
        EXPECT_EQ(g_currentSignalGroup, group ? c.slot : 0xFFFF);
        EXPECT_EQ(g_xwChannelCursor, c.result == (2 << 12) ? c.slot : 0);
    }
    // A message beyond the file's numbers, as the link report may leave it.
    EXPECT_EQ(mapConfigLocation(0x8021, 1199), 5 << 12 | 1199);
    // The message shares the result with the request in the high four bits. A number such as
    // 0xFFFF would overwrite the request, so from 1200 on nothing is opened.
    EXPECT_EQ(mapConfigLocation(0x8021, 1200), 0);
    EXPECT_EQ(mapConfigLocation(0x8021, 0xFFFF), 0);
}

TEST_F(ConfigCheck, AListLongerThanItsTagsReachKeepsTheFlagAndTheBuffer) {
    ConfigCheck::loadStored();
    // A pair list full of pairs that break the three pairing rules in turn,
    // their second outputs in another group: far more entries than the
    // tags of the report lines address.
    const uint16_t pairs[3][2] = {{pointWord(2, 0), pointWord(2, 1)},
                                  {pointWord(4, 0), pointWord(4, 2)},
                                  {pointWord(6, 0), pointWord(6, 1)}};
    // Fills words 789 to 1022 with 117 pairs. Taking the three rules in turn puts two other
    // messages between repeats of one, so the suppression of the last two does not shorten the
    // list.
    for (int w = 789, k = 0; w + 1 < 1023; w += 2, ++k) {
        area_.ioTableB[w] = pairs[k % 3][0];
        area_.ioTableB[w + 1] = pairs[k % 3][1];
    }
    // A pair word has the position in its high byte and the point in its low byte, while the group
    // bytes go by point index, hence the conversion.
    for (const auto& p : pairs) group(pointIndex(p[1] >> 8, p[1] & 0xFF), 1);
    reaction(1, 0);
    check();
    EXPECT_TRUE(g_configFlags & kFlagCheckFailed);
    EXPECT_EQ(g_checkListWords, kCheckListEntryWordsEnd);
    // Every line's tag names an entry of the list, and the lines end
    // inside the buffer.
    const int first = g_undoJournal[2], end = g_undoJournal[3];
    // The report lines follow directly on the space for entries; the division by two turns words
    // into lines.
    EXPECT_EQ(first, kCheckListEntryWordsEnd / 2);
    EXPECT_LE(end, kUndoJournalWords / 2);
    for (int line = first; line < end; ++line) {
        // A tag is one byte and counts in steps of two words, so it reaches word 510 at most. An
        // entry beyond that could not be named by its lines, which is why the list has to stop
        // growing.
        const int entry = 2 * (g_undoJournal[2 * line] >> 8);
        EXPECT_GE(entry, kCheckListFirstEntry);
        EXPECT_LT(entry, kCheckListEntryWordsEnd);
    }
}

TEST_F(TablesCheck, TheHighestPulseIsBoundedToTheSixteenOfAPosition) {
    loadStored();
    // A damaged highest pulse number: "pulse 20" of position 0 would be
    // point 1.04, put into group 1, and its mask word (position 1's pulse 4)
    // would mark point 0.01 of another group.
    area_.pageState.word[pagestate::kPulseHighest] = 254;
    group(pointIndex(1, 4), 1);
    area_.ioPointTable[551 + 20] = 0x0002;
    check();
    // Other entries are allowed; what must not appear is the message about test pulses and groups,
    // which a pulse taken from beyond position 0 would cause.
    for (const Entry& e : entries()) EXPECT_NE(e.message, msg::kCheckTestPulseGroups) << ::testing::PrintToString(e);
}

TEST_F(ConfigCheck, EveryMessageOfTheCheckHasItsTextAndHelp) {
    const std::string help = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEHKX.TXT");
    for (uint16_t number : msg::kCheckMessages) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
        // This number is required to have a text but no help of its own.
        if (number == msg::kCheckListShown) continue;
        const uint16_t helpNumber = help::kCheckMessageHelpBase + number;
        // The newline and the space around the number make the match exact: message 667 looks for
        // "@6967 " at the start of a line, so neither a longer number nor a mention within a text
        // will do.
        EXPECT_NE(help.find("\n@" + std::to_string(helpNumber) + " "), std::string::npos)
            << "JEHKX.TXT has no help text " << helpNumber;
    }
}

// Leaving a whole session: the list, Enter to the page at fault, and the
// questions before a data block is written while errors remain.
class CheckSession : public testing_support::ConfigProjectFixture {};

TEST_F(CheckSession, ErrorsLeadToThePageAndAskBeforeTheBlocksAreLeft) {
    prepareProject(10, 0xFFFE, 30, 20);
    testing_support::SelectiveShutdownDb db;
    db.number = 20;
    db.setBytes.push_back({42, 5});  // DI 16 input 0.00 in group 5, which has no reaction
    // Kept, like DB002 below, to compare the files with their former contents at the end.
    const std::string shutdown = testing_support::selectiveShutdownDbFile(db);
    writeProjectFile(testing_support::dbFileName(20), shutdown);
    const std::string db002 = readProjectFile("DB002.BIN");
    std::vector<uint16_t> shown;
    // Esc at the menu leaves: the list, Enter to the signal-groups page;
    // Esc back to the menu and Esc again: the list, Esc goes on: N to
    // writing DB002, and Y to leaving it despite the errors.
    feedKeys({kEsc, kEnter, kEsc, kEsc, kEsc, kNo, kEnter, kYes, kEnter},
             [&](int) { shown.push_back(lastMessageNumber()); });
    words.word[0] = 24;
    EXPECT_EQ(konfig(session(), words), 0);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_GE(waitScreens.size(), 8u);
    EXPECT_TRUE(contains(waitScreens[1], "   Signal group : 05, reaction type : -1")) << waitScreens[1];
    // The page at fault with the message of the entry, group 5 current.
    EXPECT_TRUE(contains(waitScreens[2], "Signal groups")) << waitScreens[2];
    // One character for each group from 0 on; the X in the sixth place is group 5.
    EXPECT_TRUE(contains(waitScreens[2], "Group        *....X..")) << waitScreens[2];
    EXPECT_EQ(shown[2], msg::kGroupWithoutReaction);
    EXPECT_TRUE(contains(waitScreens[4], " error message/Warnings ")) << waitScreens[4];
    EXPECT_EQ(shown[5], msg::kWriteConfigDbQuestion);
    EXPECT_EQ(shown.back(), msg::kSkipDespiteErrorsQuestion);
    // Neither answer wrote anything: both blocks must be the same, byte for byte, as before the
    // session.
    EXPECT_EQ(readProjectFile("DB002.BIN"), db002);
    EXPECT_EQ(readProjectFile(testing_support::dbFileName(20)), shutdown);
}

}  // namespace
