// The list of signal-group reactions: the shipped texts chosen from with
// keys (type numbers, "-" on the pieces of a cut line, the help of each
// type, Esc), and an over-long list text kept inside its page text area.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "screenfixture.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ReactionList : public testing_support::ScreenFixture {
protected:
    ReactionList() : ScreenFixture(testing_support::MessageTexts::Shipped) {}
    void SetUp() override {
        ScreenFixture::SetUp();
        releasePageStorage();
    }
    void TearDown() override {
        releasePageStorage();
        ScreenFixture::TearDown();
    }
    uint16_t choose(uint16_t current, Keys keys) {
        helps.clear();
        feedKeys(std::move(keys), [&](int) { helps.push_back(g_currentHelpNumber); });
        const uint16_t chosen = chooseGroupReaction(current);
        EXPECT_TRUE(allKeysTaken());
        return chosen;
    }
    std::vector<uint16_t> helps;
};

TEST_F(ReactionList, EnterTakesTheTypeOfTheCursorLineAndEscCancels) {
    loadReactionTexts();
    EXPECT_EQ(choose(0xFF, {kEnter}), 0);
    EXPECT_EQ(choose(2, {kEnter}), 2);
    // Type 4's line is cut: Down from its first piece stays on type 4.
    EXPECT_EQ(choose(4, {kDown, kEnter}), 4);
    EXPECT_EQ(choose(4, {kDown, kDown, kEnter}), 5);
    EXPECT_EQ(choose(3, {kEsc}), 0xFFFF);
    // The list as it stood: type numbers, "-" on a cut piece, the help of
    // the cursor line's type.
    const std::string& s = waitScreens.back();
    EXPECT_TRUE(contains(s, " 3 Reaction type 3.")) << s;
    EXPECT_TRUE(contains(s, " 4 Reaction type 4, of the family 4-6.")) << s;
    EXPECT_TRUE(contains(s, " - of it.")) << s;
    EXPECT_EQ(helps.back(), 6863);
    EXPECT_EQ(choose(8, {kEsc}), 0xFFFF);
    EXPECT_EQ(helps.back(), 6866);
}

class LongReactionList : public testing_support::ScreenFixture {
protected:
    static std::string longText() {
        std::string text = "\\K a list longer than its area\\\n";
        for (int i = 0; i < 16; ++i) {
            text += "Type " + std::to_string(i) + ":";
            for (int w = 0; w < 30; ++w) text += " word" + std::to_string(w);
            text += "\\\n";
        }
        return text;
    }
    LongReactionList() : ScreenFixture(std::map<uint16_t, std::string>{{msg::kReactionList, longText()}}) {}
    void SetUp() override {
        ScreenFixture::SetUp();
        releasePageStorage();
    }
    void TearDown() override {
        releasePageStorage();
        ScreenFixture::TearDown();
    }
};

TEST_F(LongReactionList, IsListedUpToItsBoundWithNothingOverwritten) {
    // The area behind the list's area must stay as it is.
    auto* next = reinterpret_cast<uint8_t*>(g_pageTextAreaTable[11]);
    std::vector<uint8_t> before(next, next + kPageTextAreaCapacity[11]);
    loadReactionTexts();
    EXPECT_EQ(std::vector<uint8_t>(next, next + kPageTextAreaCapacity[11]), before);
    // The text stops in front of the table at byte 1500, which ends with
    // its marks inside the area's 500 bytes behind it.
    const auto* area = reinterpret_cast<const uint8_t*>(g_pageTextAreaTable[10]);
    auto word = [&](int n) {
        uint16_t w;
        std::memcpy(&w, area + 1500 + 2 * n, 2);
        return w;
    };
    EXPECT_LE(16 + 6 + g_pageTextAreaTable[10]->textLength, 1500);
    const int end = word(3);
    EXPECT_GT(end, word(2));
    EXPECT_LE(2 * end + 3, 250);
    EXPECT_EQ(word(2 * end), 0x5555);
    EXPECT_EQ(word(2 * end + 1), 0xAAAA);
    EXPECT_EQ(word(2 * end + 2), 0x5555);
    // The list shows the lines that fitted, from the first.
    feedKeys({kEnter});
    EXPECT_EQ(chooseGroupReaction(0xFF), 0);
    EXPECT_TRUE(contains(waitScreens.back(), " 0 Type 0: word0 word1")) << waitScreens.back();
}

}  // namespace
