// Filling the parameters from a controller-type entry of a loaded
// catalogue image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ctrlcfg/ctrlcfg.h"

uint16_t fillControllerTypeRecord(uint16_t typeId, const uint8_t* catalogue, size_t size,
                                  ControllerParameters& record);
