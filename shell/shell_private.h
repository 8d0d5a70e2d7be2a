// Inside the program shell: what its files and its tests share.
#pragma once

#include "platform/files.h"
#include "shell/records.h"

// The last steps of start-up with a program kind: the online menu masks,
// then the stored project opened or another one chosen, and the last block
// reloaded.
void openStartProject(StartBlock& startBlock);

// The lock on the program directory, held from start-up to the end.
plat::DirectoryLock& programDirectoryLock();
