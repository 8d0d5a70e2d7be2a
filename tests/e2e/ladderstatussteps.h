// Steps of the end-to-end tests of the ladder status view: the demo's
// PB002 in the controller simulator, and the view opened on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "terminal.h"

namespace e2e {

// The block of a block file as the controller holds it: the block words
// behind the file's 32-byte header, as many as its header word 9 names,
// in the controller's byte order.
std::vector<uint8_t> controllerBlock(const std::string& file);

// The controller holds the demo's PB002 (of the folder's "build/demo")
// with a trigger on it.
void holdDemoPb002(sim::Simulator& controller, const ProgramFolder& folder);

// "On-line", "Dynamic program display", "Display instruct. in LAD", "Last
// displayed block", from the main menu: whether the view came.
bool openLastBlockInLadderStatus(Tmux& terminal);

}  // namespace e2e
