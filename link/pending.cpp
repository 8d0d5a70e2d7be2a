// Placeholders of the linker, the comparison and the rewiring that are not
// built yet.  Each notes its call for tests, shows nothing and gives the
// neutral result.
#include <string>

#include "link/link.h"
#include "online/online.h"
#include "platform/calltrace.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }

constexpr uint16_t kLinkProject = 100;
constexpr uint16_t kBackToReport = 102;
constexpr uint16_t kLinkThenOnline = 105;
constexpr uint16_t kOnlineAfterLink = 111;
}  // namespace

// Nothing is linked; the command words are left as the linker leaves them
// for its code (100 link, 41 view the report, 102 and 105 from the queue),
// so that the main loop's queue runs as it will.
uint16_t linkProject(EditorTables&, BlockContext&, SessionRecord&, CommandWords& words) {
    uint16_t* w = words.word;
    note("linkProject " + std::to_string(w[0]));
    w[8] = 0;
    if (w[1] == 0) {
        if (w[0] == kBackToReport) {
            w[1] = w[4];
        } else if (w[0] == kLinkThenOnline) {
            w[6] = kOnlineAfterLink;
            w[1] = kOnlineAfterLink;
            w[0] = kLinkProject;
        } else {
            w[4] = 0;
            w[6] = 0;
        }
    }
    if (w[0] == kBackToReport)
        w[1] = w[4] != 0 ? w[4] : w[6];
    else
        w[4] = w[1];
    return 0;
}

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
