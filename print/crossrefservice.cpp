// The cross-reference service as the rewiring of operands calls it.
#include <string>

#include "platform/calltrace.h"
#include "print/crossref.h"

namespace {
// Until the service is complete it finds nothing.
uint16_t noCrossReferences(CrossRefRequest& request) {
    plat::noteCall("showCrossReferenceForRewiring " + std::to_string(request.requestFlags) + " " +
                   std::to_string(request.operandKind));
    return 0;
}
}  // namespace

uint16_t (*g_crossRefStandIn)(CrossRefRequest& request) = noCrossReferences;

uint16_t showCrossReferenceForRewiring(CrossRefRequest& request) {
    return g_crossRefStandIn(request);
}
