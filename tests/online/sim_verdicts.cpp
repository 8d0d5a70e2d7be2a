// Every online test fails when the simulator finds that the workstation
// broke a rule of the protocol, unless the test takes the verdict itself.
#include "sim/verdict_check.h"
