// The block editors that the dispatcher `edit` hands a block to: aedit and
// dbedit run what these name, by default the statement-list editor and the
// data block editor.  Tests put other functions here to see how the
// dispatcher treats each result an editor can give.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct SessionRecord;

struct EditorStandIns {
    uint16_t (*aedit)(EditorTables&, BlockContext&, SessionRecord&, int16_t from, int16_t to);
    uint16_t (*dbedit)(EditorTables&, BlockContext&, SessionRecord&, int16_t from, int16_t to);
};
extern EditorStandIns g_editorStandIns;
