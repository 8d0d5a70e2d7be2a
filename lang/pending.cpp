// Placeholders of the instruction language that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "lang/dispatcher.h"
#include "lang/lang.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "lang/stldisplay.h"
#include "platform/calltrace.h"

// The data block editor gives what it gives when the user leaves it at
// once (unless a test put another function in g_editorStandIns); the STL
// editor is the real one.
namespace {

uint16_t leaveEditor(EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t) { return 1; }

}  // namespace

EditorStandIns g_editorStandIns = {runStlEditor, leaveEditor};

uint16_t dbedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
                int16_t to) {
    plat::noteCall("dbedit " + std::to_string(from) + " " + std::to_string(to));
    return g_editorStandIns.dbedit(tables, context, session, from, to);
}

uint16_t browseAllocationTable(EditorTables&, BlockContext&, SessionRecord&, uint16_t first,
                               uint16_t last, uint16_t mode) {
    plat::noteCall("browseAllocationTable " + std::to_string(first) + " " + std::to_string(last) +
                   " " + std::to_string(mode));
    return 0;
}
