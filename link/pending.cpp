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

// No linked program file can be read yet: 4, as for a missing file.
int16_t checkLinkedProgramFile(SessionRecord&, const uint8_t*, uint8_t*) {
    note("checkLinkedProgramFile");
    return 4;
}


// Nothing goes to or comes from the controller: deleting, transferring and
// loading give what they give when done (1), a comparison finds no
// difference (0).
// The note gives the size of the caller's work area, from the reader's
// first buffer to the end of its last.
uint16_t checkControllerProgram(uint16_t mode, RequestContext&, LinkedProgramReader* reader) {
    std::string area;
    if (reader != nullptr && reader->window != nullptr && reader->blockName != nullptr)
        area = " area " + std::to_string(reinterpret_cast<const uint8_t*>(reader->blockName) +
                                         kReaderNameBytes - reader->window);
    note("checkControllerProgram " + std::to_string(mode) + area);
    return mode >= 51 && mode <= 53 ? 0 : 1;
}
