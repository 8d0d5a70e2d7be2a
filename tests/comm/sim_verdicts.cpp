// Every test of the library and the simulator fails when the simulator
// finds that the far end broke a rule of the protocol, unless the test
// takes the verdict itself.
#include "sim/verdict_check.h"
