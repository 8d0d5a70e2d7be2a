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

uint16_t showComparisonDetails(ComparisonRecord&) {
    note("showComparisonDetails");
    return 0;
}

uint16_t writeCompareReport(uint16_t codes, ComparisonRecord&) {
    note("writeCompareReport " + std::to_string(codes));
    return 1;
}
