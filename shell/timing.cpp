// The tick that keeps the controller state fresh while the online
// functions wait for a key.
#include "online/online.h"
#include "platform/system.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {
// The poll tick refreshes the controller state at most this often.
constexpr uint16_t kPollIntervalHundredths = 15;
}  // namespace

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
