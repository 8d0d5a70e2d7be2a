// State of the block structure check.
#include "lang/lang.h"

int16_t g_sequenceErrorStatement = 0;
