// A controller simulator on COM1 and one connection to station 1 over it,
// for the tests of any subsystem that talks to the controller.  Only test
// programs that link the simulator include this header.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "comm/vgcomm.h"
#include "online/online.h"
#include "shell/shell.h"
#include "sim/simulator.h"

namespace testing_support {

// The simulator on COM1 and one connection to station 1 over it, for a
// fixture that holds its own session record (a project fixture): open()
// starts the simulator, opens the port on it, connects and marks the
// connection busy with a function, as the session does while one runs;
// close() ends both.
class ControllerLine {
public:
    explicit ControllerLine(sim::Config config = {}) : sim(config) {}

    testing::AssertionResult open(SessionRecord& session) {
        if (!sim.start()) return testing::AssertionFailure() << "no pseudo-terminal";
        ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
        if (ifuOpenCommDevice(1) != 0) return testing::AssertionFailure() << "COM1 not opened";
        g_telegramSequence = 0;
        session.onlineTimeout = 1;
        session.stationAddress = 1;
        connection = ConnectionRecord{};
        connection.sequenceCounter = &g_telegramSequence;
        connection.station = 1;
        connection.session = &session;
        record = RequestRecord{};
        record.station = 1;
        record.connection = &connection;
        context = RequestContext{};
        context.sequenceCounter = &g_telegramSequence;
        context.request = &record;
        context.session = &session;
        if (connectController(connection, 1, context) != kConnectDone)
            return testing::AssertionFailure() << "not connected";
        setConnectionBusy(connection);
        return testing::AssertionSuccess();
    }
    void close() {
        ifuCloseCommDevice();
        sim.stop();
        ::unsetenv("ZLKVG_COM1");
    }
    // The request codes the simulator received; connect telegrams as 0.
    std::vector<int> requestCodes() const {
        std::vector<int> codes;
        for (const auto& f : sim.receivedFrames())
            if (f.kind() != 3 && f.kind() != 4) codes.push_back(f.sequence() == 0 ? 0 : f.code());
        return codes;
    }

    sim::Simulator sim;
    ConnectionRecord connection;
    RequestRecord record;
    RequestContext context;
};

}  // namespace testing_support
