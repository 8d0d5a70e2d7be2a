// Placeholders of the program shell's parts that are not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <cstdio>
#include <string>

#include "platform/calltrace.h"
#include "shell/blockcalls.h"
#include "shell/settings.h"
#include "shell/shell.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }

std::string hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}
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

uint16_t writeProjectSettings(SessionRecord&) {
    note("writeProjectSettings");
    return 0;
}

uint16_t readProjectSettings(uint16_t flags, SessionRecord&, BlockContext&, uint8_t*) {
    note("readProjectSettings " + hex(flags));
    return 0;
}

uint16_t dispatchBlockCommand(EditorTables&, BlockContext&, SessionRecord&, uint16_t code) {
    note("dispatchBlockCommand " + std::to_string(code));
    return 0;
}

uint16_t showProjectDirectory(SessionRecord&) {
    note("showProjectDirectory");
    return 0;
}

uint16_t editBlockHeader(uint16_t mode, BlockContext&, SessionRecord&) {
    note("editBlockHeader " + std::to_string(mode));
    return 0;
}

uint16_t editOnlineTimeout(SessionRecord&) {
    note("editOnlineTimeout");
    return 0;
}

uint16_t passwordDialog(uint16_t mode) {
    note("passwordDialog " + std::to_string(mode));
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

// The settings information window: closes an open window; modes 1-4 show
// that page.
uint16_t showSettingsInfo(uint16_t mode) {
    note("showSettingsInfo " + std::to_string(mode));
    return 0;
}

// --- block calls and segment files ---

// No parameter list is filled: the calls keep their fields.
uint16_t resolveBlockCalls(uint16_t flags, BlockContext&, SessionRecord&) {
    note("resolveBlockCalls " + hex(flags));
    return 1;
}

uint16_t readCalledBlockParameters(uint16_t flags, const char* calledBlock, BlockContext&,
                                   SessionRecord&) {
    note("readCalledBlockParameters " + hex(flags) + " " + (calledBlock ? calledBlock : ""));
    return 0;
}

uint16_t putblock(const char* path, BlockContext&, SessionRecord&) {
    note(std::string("putblock ") + (path ? path : ""));
    return 0;
}

uint16_t readSegmentFile(const char* path, BlockContext&, SessionRecord&) {
    note(std::string("readSegmentFile ") + (path ? path : ""));
    return 0;
}
