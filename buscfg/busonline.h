// The online bus functions of the configurator: the status of the device
// under the list cursor, a device's error stack, identification and bus
// diagnostics, starting and stopping I/O groups and the address job that
// the controller runs and the configurator polls.  Only the fieldbus
// configurator and its tests use this header.
#pragma once

#include <cstdint>

struct BusSession;

// Result bits of a step (busOnlineStep gives them back to the session).
inline constexpr uint16_t kOnlineSend = 0x01;         // send the prepared request
inline constexpr uint16_t kOnlineNoData = 0x02;       // send nothing, take 32 bytes
inline constexpr uint16_t kOnlineCloseList = 0x04;    // close the list view's window
inline constexpr uint16_t kOnlineToIdle = 0x08;       // back to mode 201
inline constexpr uint16_t kOnlineCancelJob = 0x20;    // end the job on the controller
inline constexpr uint16_t kOnlineRefresh = 0x40;      // show the view again
inline constexpr uint16_t kOnlineFunctionEnds = 0x38; // mode 201, job ended

// The session's modes while a bus function runs.
inline constexpr uint16_t kModeOnlineIdle = 201;
inline constexpr uint16_t kModeStartGroup = 203;
inline constexpr uint16_t kModeStopGroup = 204;
inline constexpr uint16_t kModeDeviceId = 207;
inline constexpr uint16_t kModeErrorStack = 208;
inline constexpr uint16_t kModeDiagnostics = 209;
inline constexpr uint16_t kModeSetAddress = 210;
inline constexpr uint16_t kModeAddressSent = 211;
inline constexpr uint16_t kModeAddressWaiting = 212;
inline constexpr uint16_t kModeAddressFound = 213;
inline constexpr uint16_t kModeAddressFailed = 214;
inline constexpr uint16_t kModeAddressBroken = 215;

// The step itself, which busOnlineStep runs unless a test put another in
// g_busOnlineStandIns.
uint16_t runBusOnlineStep(uint16_t step, BusSession& session);

// The line message that tells the bus state of a list entry (its address
// word and the state word the list reports for it), 0 for none.
uint16_t deviceStatusMessage(uint16_t entryWord, uint16_t stateWord);
// The byte that starts or stops the I/O group of a list entry: its group
// number, 0xFE for a logic device's entry, 0xFF for the management
// device's.
uint8_t busGroupByte(uint16_t entryWord, uint16_t stateWord);
// The message that explains an address job's non-zero status.
uint16_t addressJobStatusMessage(uint16_t status);

// How long the address job waits for a key between two polls.
inline constexpr int kAddressPollWaitMs = 200;
