// prepareConfigData from the connected controller: DB002 and the
// selective-shutdown DB read by request 11 from the simulator, and the
// defaults for a DB002 that is too large, missing or not answered.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blockfiles.h"
#include "busdata.h"
#include "configdb.h"
#include "controllerline.h"
#include "ctrlcfg/configurator.h"
#include "programkind.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::ProgramKind;

// Copies by length, so zero bytes inside the block data are kept.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Fixture that connects the configuration code to a simulated controller through
// g_configOnlineRecord. It loads no catalogues into the work area, so the tests look at flags,
// parameters and tables rather than at how well the modules fit.
class ConfigOnline : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        reopen();
        g_configProject = &session();
        area_.params.optionBits = 0xFFFF;
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
        g_configFlags = 0;
    }
    void TearDown() override {
        bind_.reset();
        // The record lies inside line_, so the global pointer is cleared before the line is closed
        // and destroyed.
        g_configOnlineRecord = nullptr;
        g_configProject = nullptr;
        if (line_) line_->close();
        BlockFileFixture::TearDown();
    }
    // A fresh simulator and connection.
    void reopen() {
        if (line_) line_->close();
        line_ = std::make_unique<testing_support::ControllerLine>();
        ASSERT_TRUE(line_->open(session()));
        // Each new ControllerLine has its own context, so the pointer must be set again after
        // every reopen; the old one refers to a destroyed object.
        g_configOnlineRecord = &line_->context;
    }
    testing_support::ControllerLine& line() { return *line_; }
    // A DB002 whose bytes 14 and 15 name the selective-shutdown DB 12 and
    // the fieldbus DB 30, with the selective shutdown on.
    std::vector<uint8_t> db002(uint16_t words = 872) {
        testing_support::ConfigDb db;
        db.words = words;
        db.optionBits = 0xFFFE;
        db.parameterBytes[0] = 12;
        db.parameterBytes[1] = 30;
        db.controllerType = 10;
        // 77 differs from the default 50 in word 0, so the tests can tell a DB002 that was read
        // from the defaults.
        db.setWords = {{0, 77}};
        return bytesOf(testing_support::configDbData(db));
    }

    ProgramKind kind_{kFs};
    std::unique_ptr<testing_support::ControllerLine> line_;
    ConfigWorkArea area_;
    std::unique_ptr<BoundConfigWorkArea> bind_;
};

TEST_F(ConfigOnline, ReadsBothBlocksFromTheController) {
    line().sim.putBlock(0x08, 2, testing_support::controllerDataBlock(2, db002()));
    testing_support::SelectiveShutdownDb shutdown;
    shutdown.number = 12;
    shutdown.setWords = {{5, 0x0203}};
    line().sim.putBlock(0x08, 12,
                      testing_support::controllerDataBlock(12, bytesOf(testing_support::selectiveShutdownDbData(shutdown))));
    // No block files are written to the project, so the values checked below come from the
    // controller.
    prepareConfigData(0x1000);
    EXPECT_EQ(g_configFlags & (kFlagDb002Defaults | kFlagNoShutdownDb), 0);
    EXPECT_EQ(area_.ioPointTable[0], 77);
    // The number comes from byte 14 of DB002, so DB002 has to be read before the second block can
    // be requested.
    EXPECT_EQ(area_.params.shutdownDb, 12);
    EXPECT_EQ(area_.params.busDb, 30);
    EXPECT_EQ(area_.params.controllerType, 10);
    EXPECT_EQ(area_.ioTableB[5], 0x0203);
    // After the initial 0 there is exactly one request 11 for each block, DB002 first and then DB
    // 12.
    const std::vector<int> expected = {0, 11, 11};
    EXPECT_EQ(line().requestCodes(), expected);
    EXPECT_TRUE(line().sim.takeVerdicts().empty());
}

TEST_F(ConfigOnline, AFailedReadGivesTheDefaults) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;  // empty: none
        bool silent;
    };
    const Case cases[] = {
        {"larger than the image", db002(1200), false},
        {"missing (0x8B)", {}, false},
        {"no reply", db002(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new simulator has neither the block nor the fault of the case before, so "missing"
        // really finds nothing.
        reopen();
        if (!c.block.empty()) line().sim.putBlock(0x08, 2, testing_support::controllerDataBlock(2, c.block));
        if (c.silent) {
            sim::Fault fault;
            fault.type = sim::Fault::Type::LoseReply;
            // The block is present in this case and only the replies to request 11 are lost. The
            // high count covers repeated requests too.
            fault.count = 1000;
            fault.requestCode = 11;
            line().sim.inject(fault);
        }
        // The pattern shows both ends: word 0 must change to 50, and word 1000 must keep 0x1234.
        std::fill(std::begin(area_.ioPointTable), std::end(area_.ioPointTable), 0x1234);
        g_configFlags = 0;
        EXPECT_NE(prepareConfigData(0x1000) & 0x100, 0);
        EXPECT_NE(g_configFlags & kFlagDb002Defaults, 0);
        EXPECT_EQ(area_.ioPointTable[0], 50);
        EXPECT_EQ(area_.ioPointTable[1000], 0x1234) << "nothing past the defaults";
        EXPECT_TRUE(line().sim.takeVerdicts().empty());
        // The failed read may leave message lines, which must not carry over into the next case.
        clearMessageLines();
    }
}

}  // namespace
