// The invariants that every segment and label operation keeps in a block:
// segment numbers in block order, jump operands that name a segment or an
// unresolved label, an ended label table and a mark on an existing
// segment.
#pragma once

#include <string>

struct BlockContext;

namespace testing_support {

// An empty text when the block keeps them all, else what is wrong.
std::string segmentInvariantFault(const BlockContext& context);

}  // namespace testing_support
