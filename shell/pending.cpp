// Placeholders of the program shell's parts that are not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "shell/shell.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

// No project can be named or chosen yet: the project change answers as if
// a project had been chosen, so that start-up goes on.
uint16_t changeProject(CommandWords&, BlockContext&, SessionRecord&) {
    note("changeProject");
    g_projectState = 1;
    return 1;
}

uint16_t openProject(uint16_t mode, BlockContext&, SessionRecord&, const char* path) {
    note("openProject " + std::to_string(mode) + " " + (path ? path : ""));
    return 0;
}

uint16_t dispatchBlockCommand(EditorTables&, BlockContext&, SessionRecord&, uint16_t code) {
    note("dispatchBlockCommand " + std::to_string(code));
    return 0;
}

uint16_t editBlockHeader(uint16_t mode, BlockContext&, SessionRecord&) {
    note("editBlockHeader " + std::to_string(mode));
    return 0;
}

uint16_t deleteBlocks(EditorTables&, BlockContext&, SessionRecord&, CommandWords& words) {
    note("deleteBlocks " + std::to_string(words.word[0]));
    return 0;
}

uint16_t import(EditorTables&, BlockContext&, SessionRecord&, CommandWords& words) {
    note("import " + std::to_string(words.word[0]));
    return 0;
}
