// Placeholders of the program shell's parts that are not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/shell.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

void readCarriedBlock() { note("readCarriedBlock"); }

uint16_t readSettings(uint16_t mode, SessionRecord&, BlockContext&) {
    note("readSettings " + std::to_string(mode));
    return 0;
}

uint16_t writeSettings(uint16_t code, SessionRecord&, BlockContext&) {
    note("writeSettings " + std::to_string(code));
    return 0;
}

// No project can be named or chosen yet: the project change answers as if
// a project had been chosen, so that start-up goes on.
uint16_t changeProject(EditorTables&, BlockContext&, SessionRecord&) {
    note("changeProject");
    g_projectState = 1;
    return 1;
}

uint16_t openProject(uint16_t mode, BlockContext&, SessionRecord&, const char* path) {
    note("openProject " + std::to_string(mode) + " " + (path ? path : ""));
    return 0;
}

void drawStatusLine(int16_t, SessionRecord&) { note("drawStatusLine"); }

void reopenLastBlock(BlockContext&, SessionRecord&) { note("reopenLastBlock"); }

int16_t confirmSaveChanges(BlockContext&, SessionRecord&, uint16_t mode) {
    note("confirmSaveChanges " + std::to_string(mode));
    return 1;
}

// Until the main menu loop is built, the program runs what the loop does
// for a program without a kind: Exit.
void mainMenuLoop(MainFrame& frame) {
    StartBlock& sb = frame.startBlock;
    for (;;) {
        note("Exit");
        frame.commandWords.word[0] = 99;
        if (confirmSaveChanges(sb.blockContext, sb.sessionRecord, 3) != 1) continue;
        writeSettings(99, sb.sessionRecord, sb.blockContext);
        if (sb.blockContext.longTextFile >= 0) {
            plat::fileClose(sb.blockContext.longTextFile);
            sb.blockContext.longTextFile = -1;
        }
        quitProgram();
    }
}
