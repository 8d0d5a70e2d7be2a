#include "programfixture.h"

#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "shell/shell.h"
#include "shell/shell_private.h"
#include "ui/ui.h"

namespace testing_support {

void ProgramFixture::SetUp() {
    savedDirectory_ = plat::currentDirectory();
    plat::setConsole(&console);
    plat::setSystem(&system);
    system.exePath = dir.file("zlkvg");
    catchProcessEnd(true);
    plat::clearCallTrace();
    plat::enableCallTrace(true);
    // The program's services behind the console library's hooks, as the
    // program installs them at start.
    installUiHooks();
    // The window library starts anew on this test's console, as at a start
    // of the program; one started by an earlier test of this process would
    // still name that test's console.
    win_resetTables();
    // Flags another test of this process left set (a block marked changed)
    // start cleared, as at a fresh start of the program.
    resetSharedFlags();
}

void ProgramFixture::TearDown() {
    // A message or prompt left standing would make the next test's first
    // message wait for a key when tests share a process.
    clearMessageLines();
    closeTemporaryPrompt();
    g_uiHooks = defaultUiHooks();
    removeBreakHandler();
    programDirectoryLock().release();
    freeRunTimeRecords(frame.startBlock);
    g_startBlock = nullptr;
    plat::failAllocationAt(0);
    plat::enableCallTrace(false);
    plat::clearCallTrace();
    catchProcessEnd(false);
    plat::setSystem(nullptr);
    plat::setConsole(nullptr);
    g_consoleInput = nullptr;
    plat::changeDirectory(savedDirectory_);
}

int ProgramFixture::runProgram(const std::vector<std::string>& arguments) {
    // The program needs its text files beside it.
    const std::string folder = system.exePath.substr(0, system.exePath.rfind('/'));
    if (!plat::fileExists(folder + "/JEMKX.TXT")) copyProgramTexts(folder);
    std::vector<std::string> args{system.exePath};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        return 1000 + programMain(static_cast<int>(args.size()), argv.data(), frame);
    } catch (const ProcessEnded& end) {
        return end.code;
    }
}

std::vector<std::string> ProgramFixture::trace() const { return plat::callTrace(); }

}  // namespace testing_support
