/*
 * Brings the program up inside the test process and puts the process-wide settings back
 * afterwards. start() sets the program kind, directories and text files first, because
 * initProgram() runs on them, and for kind 2 also writes the settings file and scripts the
 * password keys beforehand. Only then are the session and project state set for the tests.
 */
#include "startedprogram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "settingsfiles.h"
#include "shell/project.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/runstate.h"

namespace testing_support {

void StartedProgramFixture::SetUp() {
    ProgramFixture::SetUp();
    savedKind_ = g_programKind;
    savedProgramDirectory_ = getProgramDirectoryText();
}

void StartedProgramFixture::TearDown() {
    ProgramFixture::TearDown();
    g_programKind = savedKind_;
    setProgramDirectoryText(savedProgramDirectory_.c_str());
}

void StartedProgramFixture::resetToStartUpState() {
    win_resetTables();
    restoreMainMenu();
    g_consoleInput = nullptr;
}

void StartedProgramFixture::start(uint16_t kind) {
    g_programKind = kind;
    StartBlock& sb = frame.startBlock;
    sb.programDirectory = frame.directories;
    sb.startDirectory = frame.directories + kPathSize;
    sb.secondDirectory = frame.directories + 2 * kPathSize;
    g_startBlock = &sb;
    setProgramDirectoryText(dir.path().c_str());
    dir.copyProgramTexts();
    if (kind == 2) {
        programSettingsFile(2)
            .raw(program_settings::kPasswordHash, passwordHash())
            .write(dir.file(kFailSafeSettingsFile));
        // The keys must be queued before initProgram(), which reads them during the password
        // check.
        typePassword();
    }
    ASSERT_EQ(initProgram(), 1);
    // Keys left over mean that the check did not read the password. For kind 3 this function
    // queues none.
    ASSERT_EQ(console.pendingEvents(), 0u) << "the password was not asked for";
    frame.comparisonHandle.session = &sb.sessionRecord;
    g_projectState = 1;
}

// Made from the upper-case form, while the keys type the lower-case one. The salt is fresh, so the
// result differs from call to call.
std::string StartedProgramFixture::passwordHash() { return yescryptHash("AB12"); }

void StartedProgramFixture::typePassword() {
    for (char c : std::string(kPassword)) console.scriptKey(static_cast<uint8_t>(c));
    console.scriptKey(13, 28);
}

// A folder that exists already is no error, so a test can open the same project again.
std::string StartedProgramFixture::openProject(const std::string& folder) {
    std::filesystem::create_directory(dir.file(folder));
    std::strcpy(session().projectPath, dir.file(folder).c_str());
    return dir.file(folder);
}

}  // namespace testing_support
