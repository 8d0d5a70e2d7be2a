// Placeholders of the linker, the comparison and the rewiring that are not
// built yet.  Each notes its call for tests, shows nothing and gives the
// neutral result.
#include <string>

#include "link/link.h"
#include "link/linker.h"
#include "online/online.h"
#include "platform/calltrace.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

uint32_t compareBlocks(uint16_t mode, BlockContext&, uint16_t unused, RequestContext& handle) {
    note("compareBlocks " + std::to_string(mode) + " " + std::to_string(unused) + " " +
         (handle.session != nullptr ? "session" : "none"));
    return 0;
}
