// The ladder view of the dynamic program display: the block shown as a
// ladder diagram while the controller records the statements on the
// screen, and the recorded values turned into the colours of contacts,
// coils and wires.  Private to lad/: the rest of the program reaches the
// view through ladStatusView (lad/lad.h).
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct LadderView;
struct RequestContext;
struct SessionRecord;

namespace ladstatus {

// Results of the view.
inline constexpr uint16_t kFailed = 0;
inline constexpr uint16_t kLeft = 1;
inline constexpr uint16_t kPresentationChanged = 2;
inline constexpr uint16_t kEditRequested = 3;

// Values of the online status table: no status, signal state 0, 1.
inline constexpr uint8_t kNoStatus = 0;
inline constexpr uint8_t kOpen = 1;
inline constexpr uint8_t kClosed = 2;

// The online status table: 26 bytes a grid row (cells 0-15, the call-box
// parameters in 17 and 18), at most 120 rows from the first row shown.
inline constexpr int kRowBytes = 26;
inline constexpr int kTableRows = 120;

// Column of the header's block name, segment number and loop count.
inline constexpr int16_t kSegmentLabelColumn = 6;
inline constexpr int16_t kSegmentColumn = 10;
inline constexpr int16_t kLoopLabelColumn = 16;
inline constexpr int16_t kLoopColumn = 17;

}  // namespace ladstatus

// Makes the block ready for the view: the statement count from header
// word 9 (one empty statement behind a header without statements), the
// current statement inside the block and past a segment or label
// statement, the start of its segment in the block's workStatement, the
// instruction class of every statement in the tables' statusClasses and
// the first row shown 0.  `codeStart` receives the block's code start.
void prepareStatusBlock(BlockContext& block, EditorTables& tables, int16_t& codeStart);

// Writes the header line: the session's last block name, "SEG:" with the
// number of the shown segment's segment statement (its last two digits),
// and the loop count ("< last loop>" for the last loop).
void drawStatusHeader(int16_t window, const BlockContext& block, const SessionRecord& session, uint16_t loops);

// The statements to record for the rows the ladder window shows: the
// first statement (count in `count`, at most 65, never past the next
// segment statement nor below the window), or 0 when nothing is shown;
// 0 after message 901 when the grid has no end row.
int16_t statusRangeFromView(const BlockContext& block, const EditorTables& tables, const LadderView& view,
                            uint16_t& count, int16_t windowRows);

// Fills the online status table for the rows of the ladder window from the
// status records of the tables.
void computeStatusMap(int16_t windowRows, const BlockContext& block, EditorTables& tables);

// The value (kOpen or kClosed) of the statement named by link word
// `linkWord` of grid row `row`: 1 when the statement was recorded, else 0.
uint16_t cellStatusValue(const BlockContext& block, const EditorTables& tables, int linkWord, int row,
                         uint8_t& value);
// The same for a statement index.
uint16_t statementStatusValue(const BlockContext& block, const EditorTables& tables, int statement,
                              uint8_t& value);

// The view behind ladStatusView (the default of g_ladderStandIns): see
// ladStatusView in lad/lad.h for its results.
uint16_t runLadderStatusView(EditorTables& tables, RequestContext& request, BlockContext& block,
                             SessionRecord& session, int16_t from, int16_t to);
