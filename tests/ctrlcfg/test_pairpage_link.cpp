// The output pairs page and the linker's configuration check judge pairs
// alike: over every two outputs of the shipped output modules, the page's
// rule accepts exactly the pairs that the linker passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "link/checks.h"
#include "link/linker.h"

namespace {

using testing_support::pointIndex;
using testing_support::pointWord;

class PairRules : public testing_support::OutputModulesFixture {
protected:
    // The linker's view of the same DB002: its module-limit image read the
    // way the linker reads it, with no test-pulse slot.
    void linkerReads(const testing_support::ConfigDb& db) {
        const std::string data = testing_support::configDbData(db);
        std::vector<uint8_t> bytes(data.begin(), data.end());
        bytes.resize(kConfigDataForSlotList, 0);
        const uint16_t type = db.controllerType;
        ASSERT_EQ(readConfigSection(22, run_.typeBuffer, &type, kTypeRecordSpan), 1);
        ASSERT_EQ(readConfigSection(3, run_.typeBuffer + kTypeRecordSpan, bytes.data(),
                                    sizeof run_.typeBuffer - kTypeRecordSpan),
                  0);
        run_.areas.inputs[kTestPulseSlotByte] = 0xFF;
        g_linkRun = &run_;
    }
    void TearDown() override {
        g_linkRun = nullptr;
        OutputModulesFixture::TearDown();
    }
    LinkRun run_;
};

TEST_F(PairRules, ThePageAndTheLinkerAcceptTheSamePairs) {
    load({});
    linkerReads(testing_support::outputModulesConfigDb());
    // Positions 2 (DO 16, kind 2), 4 (DO 16 R, kind 3) and 6 (DO 8, kind 4),
    // every output against every other, both ways round.
    const int positions[] = {2, 4, 6};
    int compared = 0;
    std::vector<std::string> differ;
    for (int pa : positions)
        for (int pb : positions)
            for (int a = 0; a < 16; ++a)
                for (int b = 0; b < 16; ++b) {
                    if (pa == pb && a == b) continue;
                    if (area_.outputPairTable[pointIndex(pa, a)] != kPairFree ||
                        area_.outputPairTable[pointIndex(pb, b)] != kPairFree)
                        continue;
                    const uint16_t wa = pointWord(pa, a), wb = pointWord(pb, b);
                    const bool page = ctrlcfg::checkOutputPair(wa, wb) == 0;
                    const bool linker = checkOutputPair(wa, wb) == 0;
                    ++compared;
                    if (page != linker) differ.push_back(std::to_string(wa) + "/" + std::to_string(wb));
                }
    EXPECT_GT(compared, 1000);
    EXPECT_TRUE(differ.empty()) << differ.size() << " pairs judged apart, first " << differ.front();
}

}  // namespace
