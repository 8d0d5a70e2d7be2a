// Placeholders of the point texts and the information window that the
// page engine calls.  Each notes its call for tests, draws nothing
// and gives the neutral result; a cell glyph is a blank.
#include <string>

#include "ctrlcfg/configpage.h"
#include "platform/calltrace.h"

namespace {
void notePage(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

uint16_t drawInfoField(uint16_t field, char* out, size_t capacity) {
    notePage("drawInfoField " + std::to_string(field));
    if (out != nullptr && capacity > 0) out[0] = '\0';
    return 0;
}
void showPointList(uint16_t code) { notePage("showPointList " + std::to_string(code)); }
void loadPageLabels() { notePage("loadPageLabels"); }
