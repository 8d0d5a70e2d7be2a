// The pieces of the statement-list editor that its commands and tests
// use: deleting statements with the undo copy, the classification of an
// entered statement, and the segment, Locate and segment-file operations
// it hands its menu commands to.
#pragma once

#include <cstdint>

#include "lang/statement.h"

struct BlockContext;
struct EditorTables;
struct SessionRecord;
struct LocateView;

// Key codes the editor binds beside those of the key reader.
inline constexpr uint16_t kKeyCtrlBackspace = 127;
// The popup menus of the editor: "COMMANDS" (menu 1, a command menu) and
// "Operations" (menu 2, the mnemonic overview).
inline constexpr uint16_t kCommandsMenuRequest = 0x0101;
inline constexpr uint16_t kOperationsMenuRequest = 0x0202;

// The real statement-list editor behind aedit (the default of
// g_editorStandIns.aedit).
uint16_t runStlEditor(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
                      int16_t to);

// Deletes n statements at the index (n cut to 521 - index) with their
// texts, kind bytes and fields; they become the undo copy.
void deleteStatements(BlockContext& context, int16_t index, int16_t n);
// Deletes the call-parameter header behind the current statement and its
// parameter lines: a header the block reader marked, or, behind a call
// whose list it did not mark, the unit the structure check takes for it.
void deleteCallParameters(BlockContext& context);
// How the entered statement replaces the current one: 1 plain, 2 brackets
// involved, 3 a new segment or label statement, 4 a new call, 5 a call
// replaced (its parameter lines are deleted here), 6 a segment or label
// statement overwritten.
uint16_t classifyEnteredStatement(BlockContext& context, const Statement& entered);

// Fills the line entry's buffers from the statement at the index: the
// mnemonic (kMnemonicTextSize bytes, at most 4 characters kept), the
// operand text (kOperandTextSize), and under an open allocation table the
// tag of the operand's entry (kTagTextSize) and, with the long-text
// display, its long text (kLongTextBufferSize).  All empty for the empty
// statement.
void loadEntryFields(BlockContext& context, const SessionRecord& session, int16_t index, char* mnemonic,
                     char* operand, char* tag, char* longText);

// The segment statement operations of the editor's menu and line mode.
uint16_t insertSegmentStart(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                            SessionRecord& session);
uint16_t deleteSegmentStart(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                            SessionRecord& session);
uint16_t deleteSegment(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                       SessionRecord& session);
void afterSegmentStatement(int16_t display, int16_t parameter, BlockContext& context, EditorTables& tables,
                           SessionRecord& session);
// Locate: the command (15, 18, 4, 19) for the editor kind (1 STL).
uint16_t runLocateCommand(uint16_t command, uint16_t editorKind, BlockContext& context, LocateView& view);
// The marked-section operations 2 to 7: 2 the block changed.
uint16_t runSegmentOperation(BlockContext& context, SessionRecord& session, uint16_t statusWindow,
                             uint16_t operation);
