// Block check words: the fail-safe CRC, the standard word sum, the
// parameter check sum, and the CRCs built from the same primitive.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Check words
