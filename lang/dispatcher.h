// The block editors that the dispatcher `edit` hands a block to, while
// they are placeholders: aedit and dbedit note their call and give what
// these give, by default what each gives when the user leaves it at once.
// Tests put other functions here to see how the dispatcher treats the
// other results.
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
