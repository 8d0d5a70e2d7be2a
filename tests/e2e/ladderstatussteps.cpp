/*
 * Prepares a ladder status test: the demo's PB002 goes into the simulator together with a trigger
 * for it, and the terminal is then taken through the menus to the block displayed last.
 */
#include "ladderstatussteps.h"

#include <algorithm>
#include <cstring>

#include "shell/byteorder.h"
#include "testsupport.h"

namespace e2e {

std::vector<uint8_t> controllerBlock(const std::string& file) {
    std::vector<uint16_t> words;
    // Bytes are joined low byte first, and an odd byte at the end is dropped.
    for (size_t at = 32; at + 1 < file.size(); at += 2)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(file[at]) |
                                              static_cast<uint8_t>(file[at + 1]) << 8));
    if (words.size() > 9) words.resize(std::min<size_t>(words.size(), 2u * words[9]));
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

void holdDemoPb002(sim::Simulator& controller, const ProgramFolder& folder) {
    controller.putBlock(0x20, 2, controllerBlock(testing_support::readFile(folder.file("build/demo/PB002.BIN"))));
    std::vector<uint8_t> trigger(64, 0xFF);
    // The first two bytes repeat the type 0x20 and number 2 given to putBlock, so they must change
    // together; the other 62 stay 0xFF.
    trigger[0] = 0x20;
    trigger[1] = 2;
    controller.setTrigger(trigger);
}

bool openLastBlockInLadderStatus(Tmux& terminal) {
    terminal.keys({"o"});
    if (!terminal.waitForScreen("VG-FS")) return false;
    terminal.text("n");
    if (!terminal.waitForScreen("Last displayed block")) return false;
    terminal.text("a");
    if (!terminal.waitForScreen("Last displayed block")) return false;
    terminal.text("l");
    return terminal.waitForScreen("DynInfo");
}

}  // namespace e2e
