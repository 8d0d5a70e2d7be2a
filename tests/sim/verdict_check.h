// Makes every simulator of a test program fail the running test with the
// verdicts that the test did not take (Simulator::takeVerdicts): a test
// that does not expect the workstation to break a rule of the protocol
// fails when it does.  Include this header in one source file of the test
// program; the handler is installed before main runs.
#pragma once

#include <gtest/gtest.h>

#include "sim/simulator.h"

namespace sim {

inline const bool kUncheckedVerdictsFail = [] {
    Simulator::setUncheckedVerdictHandler([](const std::vector<Verdict>& verdicts) {
        for (const Verdict& v : verdicts) ADD_FAILURE() << "the simulator's verdict: " << describe(v);
    });
    return true;
}();

}  // namespace sim
