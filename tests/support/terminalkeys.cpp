/*
 * Turns the raw bytes of a terminal into input events by running them through the key decoder.
 * Both shorter calls end in the two-argument terminalKeys, which builds a new table and decoder
 * each time, so an unfinished sequence never carries over into the next call.
 */
#include "terminalkeys.h"

#include <gtest/gtest.h>

namespace testing_support {

const plat::TerminfoKeys& xtermTerminfoKeys() {
    static const plat::TerminfoKeys keys = {
        {"kf1", "\x1bOP"},    {"kf2", "\x1bOQ"},     {"kf3", "\x1bOR"},       {"kf4", "\x1bOS"},
        {"kf5", "\x1b[15~"},  {"kf6", "\x1b[17~"},   {"kf7", "\x1b[18~"},     {"kf8", "\x1b[19~"},
        {"kf9", "\x1b[20~"},  {"kf10", "\x1b[21~"},  {"khome", "\x1bOH"},     {"kend", "\x1bOF"},
        {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},    {"kich1", "\x1b[2~"},    {"kdch1", "\x1b[3~"},
        {"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"},   {"kcub1", "\x1bOD"},     {"kcuf1", "\x1bOC"},
        {"kbs", "\x7f"},      {"kcbt", "\x1b[Z"},    {"kPRV5", "\x1b[5;5~"},  {"kNXT5", "\x1b[6;5~"},
    };
    return keys;
}

std::vector<plat::InputEvent> terminalKeys(std::string_view bytes) { return terminalKeys(bytes, xtermTerminfoKeys()); }

std::vector<plat::InputEvent> terminalKeys(std::string_view bytes, const plat::TerminfoKeys& terminfo) {
    plat::KeyDecoder decoder(plat::buildKeyTable(terminfo));
    // The bytes arrive at time 1000 and the events are asked for at 61000, so the decoder no
    // longer waits for the rest of a sequence.
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000);
    std::vector<plat::InputEvent> events;
    plat::InputEvent event;
    while (decoder.next(event, 1000 + 60000)) events.push_back(event);
    return events;
}

plat::InputEvent terminalKey(std::string_view bytes) {
    const std::vector<plat::InputEvent> events = terminalKeys(bytes);
    EXPECT_EQ(events.size(), 1u) << "the bytes of one key";
    // EXPECT_EQ lets the test go on, so an empty list must not reach front().
    return events.empty() ? plat::InputEvent{} : events.front();
}

}  // namespace testing_support
