// The placeholder of the cross-reference service for the rewiring of
// operands, with the seam through which tests serve their own items.
#include <string>

#include "platform/calltrace.h"
#include "print/crossref.h"

namespace {
// Nothing is collected or shown: 0, as for an operand that no block uses.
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
