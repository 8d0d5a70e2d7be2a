// The project's allocation list file with its long-text work file LT.TMP,
// and the template file JEZKX.TXT from which a project without a list gets
// one (and its page header and footer templates).
#pragma once

#include <cstdint>

struct BlockContext;
struct SessionRecord;

// Loads the list at the path into the allocation table of the context:
// 1 loaded, 0 failed, 2 not an allocation list of the current program kind.
uint16_t loadAllocationList(const char* path, BlockContext& context, SessionRecord& session);
// Saves the allocation table of the context as the list at the path: 1
// saved, 0 failed.
uint16_t saveAllocationList(const char* path, BlockContext& context, SessionRecord& session);
