// Placeholders until the message text reader is built: each notes its call for tests,
// shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "ui/ui.h"

int32_t g_messageTextFile = 0;
int32_t g_messageIndexFile = 0;

void openMessageFiles() { plat::noteCall("openMessageFiles"); }
void closeMessageFiles() { plat::noteCall("closeMessageFiles"); }

uint16_t loadMessageLines(uint16_t number, MessageLineRecord& record) {
    plat::noteCall("loadMessageLines " + std::to_string(number));
    record.textLength = 0;
    record.lineCount = 0;
    record.widestLine = 0;
    record.lastLineOffset = 0x7777;
    record.textArea()[0] = '\0';
    return 0;
}

const char* getMessageLine(uint16_t, MessageLineRecord& record) {
    record.textArea()[0] = '\0';
    return record.textArea();
}
