// Placeholders of the console user interface that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "ui/ui.h"

uint16_t g_currentHelpNumber = 0;
int32_t g_messageTextFile = 0;
int32_t g_messageIndexFile = 0;

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

// --- text files, messages and indexes ---

uint16_t abhilfe(uint16_t codeWord) {
    char hex[8];
    note(std::string("abhilfe 0x") + formatRadixPadded(static_cast<int16_t>(codeWord), 16, hex, 4));
    return 0;
}

void openMessageFiles() { note("openMessageFiles"); }
void closeMessageFiles() { note("closeMessageFiles"); }

uint16_t showMessage(uint16_t kind, uint16_t number, const char* argument1, const char*) {
    std::string entry = "showMessage " + std::to_string(kind) + " " + std::to_string(number);
    if (argument1) entry += std::string(" ") + argument1;
    note(entry);
    return kind == kMsgTemporaryPrompt && number == 0 ? 0 : 1;
}

void closeTemporaryPrompt() { note("closeTemporaryPrompt"); }

void clearMessageLines() { note("clearMessageLines"); }

// --- help viewer ---

void rhilfe() { note("rhilfe " + std::to_string(g_currentHelpNumber)); }

uint16_t loadMessageLines(uint16_t number, MessageLineRecord& record) {
    note("loadMessageLines " + std::to_string(number));
    record.textLength = 0;
    record.lineCount = 0;
    record.widestLine = 0;
    record.lastLineOffset = 0x7777;
    record.text[0] = '\0';
    return 0;
}

const char* getMessageLine(uint16_t, MessageLineRecord& record) {
    record.text[0] = '\0';
    return record.text;
}

// --- popup menus and the main menu bar ---

int16_t popupMenu(int16_t, int16_t, int16_t, uint16_t request) {
    note("popupMenu " + std::to_string(request));
    return -1;
}

uint16_t enablePopupItems(uint16_t menu, uint16_t mask0, uint16_t mask1, uint16_t mask2) {
    char a[8], b[8], c[8];
    note("enablePopupItems " + std::to_string(menu) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask0), 16, a, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask1), 16, b, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask2), 16, c, 4));
    return 0;
}

uint16_t enablePulldownItems(uint16_t record, uint16_t mask0, uint16_t mask1, uint16_t mask2) {
    char a[8], b[8], c[8];
    note("enablePulldownItems " + std::to_string(record) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask0), 16, a, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask1), 16, b, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask2), 16, c, 4));
    return 0;
}

void setPopupMenuColors(uint16_t menu, uint16_t, uint16_t) {
    note("setPopupMenuColors " + std::to_string(menu));
}
