// The whole program in-process, started as start-up leaves it before the
// main loop: its text files beside it, a fail-safe program whose settings
// file has a chosen password, and that password typed at the check.  The
// tests then run menu codes of the main loop with key scripts.
#pragma once

#include <cstdint>
#include <string>

#include "programfixture.h"

namespace testing_support {

class StartedProgramFixture : public ProgramFixture {
protected:
    // The program kind and the program directory's text go back to what
    // the test found, for the tests after it in the process.
    void SetUp() override;
    void TearDown() override;
    // The window library not started, the menus closed and as built in,
    // and no console input mode saved, as start-up finds them; earlier
    // tests of this process leave pull-downs open, options switched and
    // their own (since freed) console behind.  For the cases that run the
    // main loop's menus.
    void resetToStartUpState();
    // Starts the program of the kind (2 fail-safe, 3 standard); a
    // fail-safe one asks for its password, which is typed.
    void start(uint16_t kind);
    // Makes a project folder under the program directory and opens it as
    // the current project; its path.
    std::string openProject(const std::string& folder);

    SessionRecord& session() { return frame.startBlock.sessionRecord; }

    // The password of the settings file, as typed (the check takes it
    // without regard to case).
    static constexpr const char* kPassword = "ab12";
    // The hash that the settings file holds for it.
    static std::string passwordHash();
    // The password typed and Enter, for the check that comes next.
    void typePassword();

private:
    uint16_t savedKind_ = 0;
    std::string savedProgramDirectory_;
};

}  // namespace testing_support
