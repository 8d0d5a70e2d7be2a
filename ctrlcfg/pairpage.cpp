// The output pairs page.
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"

uint16_t findPairPartner(uint16_t, uint16_t) { return kNoPartner; }
void unpairPoint(uint16_t) {}
uint16_t pulseOutputMask(uint16_t) { return 0; }
uint16_t checkPairPoint(uint16_t) { return 4; }
uint16_t newPairNumber() { return 0; }
namespace ctrlcfg {
uint16_t checkOutputPair(uint16_t, uint16_t) { return 0x0101; }
}  // namespace ctrlcfg
