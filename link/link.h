// Linker, comparison and rewiring: the project linker with the linked
// program file and the link report, the checks of a linked program against
// the project and the controller, the comparison of projects, blocks and
// programs, and the rewiring of operands.
#pragma once
