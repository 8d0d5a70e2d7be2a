// Placeholders of the configurator pages still to be built (test pulses,
// alarms, XW channels, output pairs, signal groups and the point texts)
// that the page engine calls.  Each notes its call for tests, draws nothing
// and gives the neutral result; a cell glyph is a blank.
#include <string>

#include "ctrlcfg/configpage.h"
#include "platform/calltrace.h"

namespace {
void notePage(const std::string& entry) { plat::noteCall(entry); }
constexpr uint8_t kBlankGlyph = ' ';
// A page asks for hundreds of glyphs: their calls are noted only while a
// test reads the trace.
uint8_t noteGlyph(const char* name, uint16_t cell) {
    if (plat::callTraceEnabled()) notePage(std::string(name) + " " + std::to_string(cell));
    return kBlankGlyph;
}
}  // namespace

uint8_t signalGroupGlyph(uint16_t code) { return noteGlyph("signalGroupGlyph", code); }
uint8_t outputPairGlyph(uint16_t point) { return noteGlyph("outputPairGlyph", point); }

uint16_t drawInfoField(uint16_t field, char* out, size_t capacity) {
    notePage("drawInfoField " + std::to_string(field));
    if (out != nullptr && capacity > 0) out[0] = '\0';
    return 0;
}
void drawOutputPairMark() { notePage("drawOutputPairMark"); }
void drawSignalGroupMark() { notePage("drawSignalGroupMark"); }
void showPointList(uint16_t code) { notePage("showPointList " + std::to_string(code)); }
void loadPageLabels() { notePage("loadPageLabels"); }
