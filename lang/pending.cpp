// Placeholders of the instruction language that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "lang/dispatcher.h"
#include "lang/lang.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "lang/stldisplay.h"
#include "platform/calltrace.h"

// The segment operations: nothing is numbered, released or asked.
uint16_t numberNewSegment(BlockContext&, int16_t codeStart, int16_t index) {
    plat::noteCall("numberNewSegment " + std::to_string(codeStart) + " " + std::to_string(index));
    return 0;
}

uint16_t removeSegmentNumber(BlockContext&, int16_t codeStart, int16_t index) {
    plat::noteCall("removeSegmentNumber " + std::to_string(codeStart) + " " + std::to_string(index));
    return 1;
}

uint16_t askSegmentOrLabel(BlockContext&, int16_t codeStart, int16_t index) {
    plat::noteCall("askSegmentOrLabel " + std::to_string(codeStart) + " " + std::to_string(index));
    return 1;
}

// The printout prints nothing: as if the page could not be written.
uint16_t printStlBlock(uint16_t window, BlockContext&, EditorTables&, uint16_t from, uint16_t to,
                       SessionRecord&) {
    plat::noteCall("printStlBlock " + std::to_string(window) + " " + std::to_string(from) + " " +
                   std::to_string(to));
    return 0;
}

// The segment statement operations of the STL editor change nothing.
uint16_t insertSegmentStart(int16_t, int16_t, BlockContext&, EditorTables&, SessionRecord&) {
    plat::noteCall("insertSegmentStart");
    return 0;
}

uint16_t deleteSegmentStart(int16_t, int16_t, BlockContext&, EditorTables&, SessionRecord&) {
    plat::noteCall("deleteSegmentStart");
    return 0;
}

uint16_t deleteSegment(int16_t, int16_t, BlockContext&, EditorTables&, SessionRecord&) {
    plat::noteCall("deleteSegment");
    return 0;
}

void afterSegmentStatement(int16_t, int16_t, BlockContext&, EditorTables&, SessionRecord&) {
    plat::noteCall("afterSegmentStatement");
}

// Locate finds nothing.
uint16_t runLocateCommand(uint16_t command, uint16_t editorKind, BlockContext&, LocateView&) {
    plat::noteCall("runLocateCommand " + std::to_string(command) + " " + std::to_string(editorKind));
    return 0;
}

// No section is marked, copied or moved.
uint16_t runSegmentOperation(BlockContext&, SessionRecord&, uint16_t, uint16_t operation) {
    plat::noteCall("runSegmentOperation " + std::to_string(operation));
    return 0;
}
