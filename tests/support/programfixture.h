// A fixture that runs the program, or parts of it, on a MemoryConsole with
// a temporary program directory, the process end caught and the call trace
// of the placeholders on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_console.h"
#include "shell/records.h"
#include "testsupport.h"

namespace testing_support {

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program with the arguments after the program name.  The
    // result is the process's exit code, or 1000 + the value programMain
    // returned.
    int runProgram(const std::vector<std::string>& arguments);
    std::vector<std::string> trace() const;

    plat::MemoryConsole console{80, 25};
    TestSystem system;
    TempDir dir;
    MainFrame frame;

private:
    std::string savedDirectory_;
};

}  // namespace testing_support
