// The editors and the online displays and transfers that the block editor
// dispatcher `edit` hands a block to, as one table of entries.  Each entry
// is its function; a test may put another in its place to see how `edit`
// treats a result that the function itself does not give yet.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct RequestContext;
struct RequestRecord;
struct SessionRecord;

struct EditTargets {
    // aedit, kedit, dbedit: (tables, block, session, from, to).
    using Editor = uint16_t (*)(EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t);
    // showStlStatus, ladStatusView: (tables, request, block, session, from, to).
    using StatusView = uint16_t (*)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                                    int16_t, int16_t);

    Editor stlEditor;
    Editor ladderEditor;
    Editor dataBlockEditor;
    StatusView stlStatus;
    StatusView ladderStatus;
    uint16_t (*sendBlock)(EditorTables&, BlockContext&, RequestContext&);
    uint16_t (*readBlock)(BlockContext&, RequestRecord*);
    void (*fillCallLabels)(BlockContext&, RequestRecord*);
    uint16_t (*statusCycle)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&, int16_t);
};

extern EditTargets g_editTargets;
