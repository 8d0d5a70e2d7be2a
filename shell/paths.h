// The program file header, the paths of project, program and block files,
// and block names.
#pragma once

#include <cstdint>
