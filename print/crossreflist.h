// The cross-reference list of the documentation menu: the selection
// dialog of a run.
#pragma once

#include <cstdint>
#include <string>

struct BlockContext;
struct CrossRefItem;
struct CrossRefRequest;

// The text of message 55 when the last value of a range is refused.
inline constexpr const char* kXrefLastValueRefused =
    "The last value must be of the first one's kind and not below it.";

// Asks the selection of a run for the mode 230..238 and fills the
// request's selection, operand kind, first operand, count and class mask.
// 230, 231 and 236 ask the first and last value of a range of operands,
// blocks or constants, 232 one area in the area menu, 238 instructions by
// group or singly; the other modes ask nothing and select the whole area.
// Result: 1 selected, 0 Esc or no window, or the main-menu command of an
// Alt hotkey.
uint16_t askCrossRefRange(CrossRefRequest& request, BlockContext& context, uint16_t mode);

// --- The lines of a cross-reference table --------------------------------------
//
// Shared by the list on the screen and the printout.  A table has the
// operand layout (the columns A, S, P, L, T, I) for the areas of 8 and more
// and the block layout (A, CAL, CALC, PAR) for the block areas 1 to 5; its
// lines are code page 850 text, 66 characters wide.

// The frame lines of a layout, and those of the rewiring's narrow window.
enum class XrefFrame { Top, Separator, Bottom, RewiringTop, RewiringSeparator, RewiringBottom };

// Areas 1 to 5 are the block items (DB, PB, FB, SB).
bool isCrossRefBlockArea(uint16_t area);
std::string crossRefFrameLine(XrefFrame frame, bool blockLayout);
// The heading row of the layout with the name of the area from character 1.
std::string crossRefTitleLine(uint16_t area);
// The name above the table of an area: "Input", ..., "Instructions",
// "default" for an area without a name.
const char* crossRefAreaName(uint16_t area);

// What an item line shows besides its segment and usage.
inline constexpr uint16_t kXrefShowOperand = 0x1000;
inline constexpr uint16_t kXrefShowTag = 0x0800;
inline constexpr uint16_t kXrefShowBlock = 0x0400;
inline constexpr uint16_t kXrefShowAll = kXrefShowOperand | kXrefShowTag | kXrefShowBlock;

// The tags of a run: taken from the allocation list of the request's block
// context, made current for them.  When it cannot be made current,
// message 325 once and no tags.
class CrossRefTags {
public:
    explicit CrossRefTags(CrossRefRequest& request);
    // The tag of the use's operand, empty when it has none.
    std::string tagOf(const CrossRefItem& item) const;

private:
    BlockContext* context_ = nullptr;
};

// The line of an item: the empty row of its layout with the operand, the
// tag and the block as `marks` asks, the segment and the usage marks.
// `tags` may be null (no tags).
std::string crossRefItemLine(const CrossRefItem& item, uint16_t marks, const CrossRefTags* tags);
// The marks of an item after `previous` in a list: everything for a new
// area or operand; for another use of the same operand the block only when
// it is another block.
uint16_t crossRefItemMarks(const CrossRefItem& item, const CrossRefItem* previous);

// A state flag of a documentation run: F7 of the list loaded a block into
// the request's block context, which the run puts back at its end.
inline constexpr uint16_t kXrefBlockOpened = 0x4000;
