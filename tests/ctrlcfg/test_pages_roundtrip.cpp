// Every page table at once: a DB002 and selective-shutdown DB carrying test
// pulses, alarms, XW channels, signal groups and output pairs come back
// byte for byte when the pages load and store them; a pulse output takes
// the inputs it feeds into its group; and the blocks stored after edits on
// every page pass the linker's configuration checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalogues.h"
#include "configsession.h"
#include "testsupport.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF7 = keyEvent(0, 65);
const plat::InputEvent kF8 = keyEvent(0, 66);
// The last line of a link that ended.
constexpr uint16_t kEndOfLinkMessage = 605;

uint16_t dataWord(const std::string& data, int w) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[2 * w]) | static_cast<uint8_t>(data[2 * w + 1]) << 8);
}

// The words of `table` that differ from the data, as "word: found/expected".
std::string differences(const uint16_t* table, const std::string& data, int words) {
    std::ostringstream out;
    out << std::hex;
    for (int w = 0; w < words; ++w)
        if (table[w] != dataWord(data, w)) out << std::dec << w << std::hex << ": " << table[w] << "/" << dataWord(data, w) << " ";
    return out.str();
}

class PageTables : public OutputModulesFixture {};

TEST_F(PageTables, LoadedAndStoredTheBlocksKeepTheirBytesButUnusedGroupsLoseTheirReaction) {
    load(pageTablesConfigDb(), pageTablesShutdownDb());
    ASSERT_EQ(g_configSession.prepResult, 0);
    store();
    EXPECT_EQ(differences(area_.ioPointTable, configDbData(pageTablesConfigDb()), kConfigDbShortWords), "");
    SelectiveShutdownDb expected = pageTablesShutdownDb();
    expected.setBytes.push_back({reactionByteOf(6), 0xFF});
    EXPECT_EQ(differences(area_.ioTableB, selectiveShutdownDbData(expected), kShutdownDbWords), "");
}

// The linker asks every grouped point of a module, inputs and XW channels
// included, for a reaction its module allows, and every alarm input for a
// test pulse; the shipped input and XW modules allow none, and no shipped
// alarm module has pulsed inputs.  The catalogue here gives the DI 16 A
// pulsed inputs and reaction 0, and the reactions 0-2 to the DI 32 P, the
// AIO 4/2 (whose channels lie in groups 3 and 4) and the TP 8.
class PagesAndLinker : public PageTables {
protected:
    void SetUp() override {
        PageTables::SetUp();
        std::string text = readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEBKF.TXT");
        // Each property line goes behind the heading line of its module.
        for (const auto& [module, add] : {std::pair<std::string, std::string>{"@3 <0111-0001>", " TE:FF\n S:1\n"},
                                          {"@2 <0120-0001>", " S:7.7\n"},
                                          {"@11 <0410-0001>", " S:7\n"},
                                          {"@4 <8001-0008>", " S:7\n"}}) {
            const size_t at = text.find(module);
            ASSERT_NE(at, std::string::npos) << module;
            text.insert(text.find('\n', at) + 1, add);
        }
        const std::string index = compiledCatalogue("JEBKF.TXT", text);
        ASSERT_FALSE(index.empty());
        dir.write("JEBKF.IND", index);
        bind_.reset();
        ASSERT_EQ(loadConfigCatalogues(area_), 1);
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
    }
    // Runs the page loop with the keys; the messages shown at the waits.
    std::vector<uint16_t> run(Keys keys, void (*loop)()) {
        std::vector<uint16_t> shown;
        clearMessageLines();
        g_configSession.keyWord = 0;
        feedKeys(std::move(keys), [&](int) {
            if (lastMessageNumber() != 0 && (shown.empty() || shown.back() != lastMessageNumber()))
                shown.push_back(lastMessageNumber());
        });
        loop();
        EXPECT_TRUE(allKeysTaken());
        return shown;
    }
    // Enter on the input with the pulse current, the questions answered
    // Yes (the group's own question may follow the page's): the first
    // message shown (0 none).
    uint16_t feed(uint16_t input, uint16_t pulse) {
        g_configPageMode = 0x0001;
        g_configMaskSel = pulse;
        g_configSlot = input;
        clearMessageLines();
        uint16_t asked = 0;
        feedKeys({kYes, kEnter}, [&](int) {
            if (asked == 0) asked = lastMessageNumber();
        });
        pulsePageKey(kKeyEnter);
        const uint16_t shown = asked != 0 ? asked : lastMessageNumber();
        feedKeys({});
        return shown;
    }
};

TEST_F(PagesAndLinker, APulseOutputTakesTheInputsItFeedsIntoItsGroup) {
    load(pageTablesConfigDb(), pageTablesShutdownDb());
    // Pulse output 0 (group 1) feeds inputs 4.0 and 4.2 (group 1): into
    // group 2 it goes after Y to 31 for itself and Y to 31 for them.
    g_configPageMode = 0;
    g_configSlot = 2;
    g_currentSignalGroup = 2;
    g_signalGroupPoint = 0;
    EXPECT_EQ(run({kTab, kEnter, kNo, kEnter, kEnter, kYes, kEnter, kNo, kEnter, kF7, kEsc}, signalGroupsLoop),
              std::vector<uint16_t>{msg::kMoveToGroupQuestion});
    EXPECT_EQ(area_.signalGroupTable[0], 1) << "N to its own question";
    EXPECT_EQ(area_.signalGroupTable[pointIndex(4, 0)], 1) << "N to the followers' question";
    g_signalGroupPoint = 0;
    EXPECT_EQ(run({kTab, kEnter, kYes, kEnter, kYes, kEnter, kF7, kEsc}, signalGroupsLoop),
              std::vector<uint16_t>{msg::kMoveToGroupQuestion});
    for (uint16_t point : {uint16_t{0}, pointIndex(4, 0), pointIndex(4, 2)}) EXPECT_EQ(area_.signalGroupTable[point], 2) << point;
    EXPECT_EQ(area_.signalGroupTable[3], 1) << "pulse output 3 stays";
    EXPECT_EQ(area_.signalGroupTable[pointIndex(5, 4)], 1) << "fed by pulse 3";
    EXPECT_EQ(g_lastAssignedPoint, 0);
    // F3 takes the move back with its followers.
    undoAllChanges(0);
    for (uint16_t point : {uint16_t{0}, pointIndex(4, 0), pointIndex(4, 2)}) EXPECT_EQ(area_.signalGroupTable[point], 1) << point;
}

TEST_F(PagesAndLinker, BlocksStoredAfterEditsOnEveryPagePassTheLinkersChecks) {
    load(pageTablesConfigDb(), pageTablesShutdownDb());
    ASSERT_EQ(g_configSession.prepResult, 0);
    // Signal groups: the pulse outputs 0 and 3 leave group 1, whose
    // reaction their module does not allow (F8 on them in the grid).
    g_configPageMode = 0;
    g_configSlot = 1;
    g_currentSignalGroup = 1;
    g_signalGroupPoint = 0;
    EXPECT_EQ(run({kTab, kF8, kRight, kRight, kRight, kF8, kEsc}, signalGroupsLoop), std::vector<uint16_t>{});
    EXPECT_EQ(area_.signalGroupTable[0], kGroupPulseOutput);
    EXPECT_EQ(area_.signalGroupTable[3], kGroupPulseOutput);
    // Test pulses: the fed inputs of group 1 follow their pulse outputs out
    // of it (Y to 31), input 4.2 moves to pulse 3 (Y to 30), the alarm
    // inputs 2.0-2.2 are fed by pulses 5 and 6.
    const struct {
        uint16_t input, pulse, asked;
    } feeds[] = {{pointIndex(4, 0), 0, msg::kPulseOtherGroupOnlyQuestion},
                 {pointIndex(4, 2), 3, msg::kPulseOtherPulseAndGroupQuestion},
                 {pointIndex(5, 4), 3, msg::kPulseOtherGroupOnlyQuestion},
                 {pointIndex(5, 8), 3, msg::kPulseOtherGroupOnlyQuestion},
                 {pointIndex(2, 0), 5, 0},
                 {pointIndex(2, 1), 6, 0},
                 {pointIndex(2, 2), 5, 0}};
    for (const auto& f : feeds) {
        SCOPED_TRACE(f.input);
        EXPECT_EQ(feed(f.input, f.pulse), f.asked);
        EXPECT_EQ(area_.pulseTable[f.input] & 0xF, f.pulse);
        EXPECT_EQ(area_.signalGroupTable[f.input], 0);
    }
    // Alarms: 0-2 react on the falling edge.
    g_configSlot = 32;
    for (int a = 0; a < 3; ++a) alarmPageKey('f');
    EXPECT_EQ(area_.alarmTable[32 + 1] & 7, 2);
    // XW: input 2 of slot 3 becomes a double word read on request.
    g_configPageMode = 0;
    g_configSlot = g_xwChannelCursor = 16 * 3 + 2;
    xwPageKey('D');
    xwPageKey('C');
    EXPECT_EQ(area_.xwChannelTable[16 * 3 + 3] & 0x40, 0x40);
    // Output 1 gets its overwrite value with F6 on the page.
    g_configSlot = g_xwChannelCursor = 16 * 3 + 8 + 1;
    showConfigPage(kPageXw);
    feedKeys({keyEvent('0'), keyEvent('0'), keyEvent('7'), keyEvent('F'), kEnter});
    xwPageKey(kKeyF6);
    EXPECT_TRUE(allKeysTaken());
    uint16_t overwrite = 0;
    std::memcpy(&overwrite, area_.xwWordTable + 2 * (16 * 3 + 8 + 1), 2);
    EXPECT_EQ(overwrite, 0x7F);
    // Output pairs: DO 16 points 2 and 10.
    g_configPageMode = 0;
    g_configSlot = pointIndex(8, 2);
    EXPECT_EQ(run({kEnter, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kEnter, kEsc},
                  outputPairsLoop),
              std::vector<uint16_t>{});
    EXPECT_EQ(findPairPartner(0, pointIndex(8, 2)), pointIndex(8, 10));

    store();
    const std::vector<ReportLine> lines = linkStoredBlocks();
    std::string found;
    for (const ReportLine& line : lines)
        if (line.message != kEndOfLinkMessage) found += std::to_string(line.message) + " " + line.text + "\n";
    EXPECT_EQ(found, "");
    EXPECT_FALSE(lines.empty());
}

}  // namespace
