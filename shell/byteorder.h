// The byte order of block images: the controller's words are big-endian.
#pragma once

#include <cstdint>
