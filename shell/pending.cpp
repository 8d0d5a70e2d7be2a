// Placeholders of the program shell's parts that are not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "shell/shell.h"
