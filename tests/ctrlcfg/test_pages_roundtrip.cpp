// Every page table at once: a DB002 and selective-shutdown DB carrying test
// pulses, alarms, XW channels, signal groups and output pairs come back
// byte for byte when the pages load and store them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"

namespace {

using namespace testing_support;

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

}  // namespace
