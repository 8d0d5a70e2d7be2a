// Placeholders of the program shell's parts that are not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "shell/shell.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

uint16_t import(EditorTables&, BlockContext&, SessionRecord&, CommandWords& words) {
    note("import " + std::to_string(words.word[0]));
    return 0;
}
