// The elapsed-time measure on the process clock, and the tick that keeps
// the controller state fresh while the online functions wait for a key.
#include "online/online.h"
#include "platform/system.h"
#include "shell/shell.h"

TimerRecord g_pollTimer;

namespace {
// The poll tick refreshes the controller state at most this often.
constexpr uint16_t kPollIntervalHundredths = 15;
}  // namespace

uint16_t elapsedTime(TimerRecord& timer) {
    const uint64_t t = plat::system().clockMs();
    const TimerRecord now{static_cast<uint8_t>((t / 3600000) % 24),
                          static_cast<uint8_t>((t / 60000) % 60),
                          static_cast<uint8_t>((t / 1000) % 60),
                          static_cast<uint8_t>((t / 10) % 100)};
    if (timer.hour == 127) {
        timer = now;
        return 0;
    }
    // The differences borrow from the next larger unit, as a subtraction
    // by hand does; anything of a minute or more is reported as such.
    int16_t dh = static_cast<int16_t>(now.hour - timer.hour);
    int16_t dm = static_cast<int16_t>(now.minute - timer.minute);
    int16_t ds = static_cast<int16_t>(now.second - timer.second);
    int16_t dc = static_cast<int16_t>(now.hundredths - timer.hundredths);
    if (dh != 0) {
        dm = static_cast<int16_t>(dm + 60);
        --dh;
    }
    if (dm != 0) {
        ds = static_cast<int16_t>(ds + 60);
        --dm;
    }
    if (ds != 0) {
        dc = static_cast<int16_t>(dc + 100);
        --ds;
    }
    if (dh != 0 || dm != 0) return 6100;
    if (static_cast<uint16_t>(ds) > 60 || static_cast<uint16_t>(dc) > 200) return 6000;
    return static_cast<uint16_t>(ds * 100 + dc);
}

uint16_t onlinePollTick(ConnectionRecord& connection) {
    if (g_keyPollMode == 0) return 2;
    if (connection.flagsB & kConnBusyMask) return 1;
    if (!(connection.flagsA & kConnRefreshPending) &&
        elapsedTime(g_pollTimer) < kPollIntervalHundredths)
        return 1;
    if (connection.flagsA & kConnStatePoll) return 1;
    if (connection.flagsA & kConnRequest) {
        connection.flagsA |= kConnRefreshPending;
        return 1;
    }
    connection.flagsA |= kConnStatePoll;
    connection.flagsA &= static_cast<uint8_t>(~kConnRefreshPending);
    showControllerState(g_onlineConnection);
    g_pollTimer.hour = 127;
    elapsedTime(g_pollTimer);
    connection.flagsA &= static_cast<uint8_t>(~kConnStatePoll);
    return 0;
}
