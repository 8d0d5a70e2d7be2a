// Fieldbus configurator: the bus model and its configuration files, device
// descriptions, the configurator windows, the configuration test and bus
// load, the generated bus data, the bus documentation and the diagnostics.
#pragma once

#include <cstdint>

#include "online/records.h"

struct SessionRecord;

// Summary of the project's saved bus configuration (264 bytes).
struct KnfSummary {
    uint16_t status = 1;      // 0 = a valid saved configuration was read
    uint16_t words[3] = {};   // words[2] (word 3) != 0: it holds devices
    uint16_t masks[128] = {}; // per bus byte address 32..95 a pair of words
};

// The one summary record of the run.
extern KnfSummary g_busSummary;

// The bus configurator's own summary of the configuration, 16 bytes, kept in
// the project settings file.
inline constexpr int kBusConfigSummaryBytes = 16;
extern uint8_t g_busConfigSummary[kBusConfigSummaryBytes];

// Reads the summary of the project's saved bus configuration (unless bit 1
// of the controller parameters' flags word says the project has no bus
// configuration).  With a mode whose low four bits are not 0 the summary's
// status becomes 1 when the file is missing or invalid; mode 2 also fills
// the mask pairs.  1 when the file is too large.
int16_t readSavedBusConfig(int16_t mode, KnfSummary& summary, SessionRecord& session);

// 1 when the statement's operand (its code and operand words) is an input
// (selector bit 0x1), output (0x2) or peripheral (0x4) bit, byte or word of
// the bus addresses 32..95 that the saved bus configuration holds; else 0.
// The session's summary is used, or the run's without a session.
int16_t isBusIoOperand(uint16_t selector, uint16_t code, uint16_t operand, SessionRecord* session);

// ---------------------------------------------------------------------------
// The bus configurator's session and the controller's bus bitmaps
// ---------------------------------------------------------------------------

// The controller's view of the bus, as the online session reads it for the
// bus configurator.  Every bitmap has 8 bytes, bit j of byte k standing for
// bus address 32 + 8k + j.  The offsets are fixed: the reply of request 110
// is laid into bytes 52-87 as one block.
//   0       the one byte that the bus requests send
//   1       any-unexpected flag
//   2       error bits of the last bitmap read
//   3       number of missing devices
//   4-51    the controller identification (reply of request 109)
//   52-59   bitmap of request 104 (stored inverted)
//   60-67   bitmap of request 103: devices the controller reports active
//   68-75   bitmap of request 101 (stored inverted)
//   76-83   bitmap of request 102 (stored inverted)
//   84-87   status of request 108
//   88-95   configured devices
//   96-103  unexpected devices
//   104-111 missing devices
struct BusDeviceMasks {
    static constexpr int kSendDatum = 0;
    static constexpr int kAnyUnexpected = 1;
    static constexpr int kErrorBits = 2;
    static constexpr int kMissingCount = 3;
    static constexpr int kIdentification = 4;
    static constexpr int kIdentificationBytes = 48;
    static constexpr int kBitmap104 = 52;
    static constexpr int kBitmap103 = 60;
    static constexpr int kBitmap101 = 68;
    static constexpr int kBitmap102 = 76;
    static constexpr int kStatus108 = 84;
    static constexpr int kConfigured = 88;
    static constexpr int kUnexpected = 96;
    static constexpr int kMissing = 104;
    static constexpr int kBitmapBytes = 8;
    static constexpr int kBytes = 112;
    uint8_t bytes[kBytes] = {};
};

struct BusConfigModel;
struct DescriptionCatalogue;
struct DeviceCursor;
struct BusView;

// The record with which a caller runs the bus configurator; the caller
// provides it zeroed and sets the mode (and, online, the rest of the
// online part).
struct BusSession {
    // 0 offline, 4 generate the controller data, 5 load the model only,
    // 201 online, 202 release what 201 left open; while an online bus
    // function runs, its menu code or state.
    uint16_t mode = 0;
    uint16_t flags = 0;            // kBus... below
    int16_t formView = 0;
    uint16_t formViewWord = 0;
    uint16_t footWindow = 0;
    uint16_t currentView = 0;
    uint16_t pendingViews = 0;
    RequestContext request;        // the bus requests' context
    uint8_t* workBuffer = nullptr;
    BusConfigModel* model = nullptr;
    DescriptionCatalogue* catalogue = nullptr;
    DeviceCursor* cursor = nullptr;
    BusView* views[16] = {};
    uint8_t* workRecord = nullptr;      // the online caller's 72-byte work record
    uint8_t* replyBuffer = nullptr;     // reply buffer of the bus requests
    BusDeviceMasks* deviceMasks = nullptr;
    uint16_t requestCode = 0;
    uint16_t replyCode = 0;
    uint16_t replyCapacity = 0;
    uint16_t sendLength = 0;
    uint16_t replyLength = 0;
};
// Flags of the bus session.
inline constexpr uint16_t kBusOnline = 0x20;         // the saved configuration, never written
inline constexpr uint16_t kBusOpen = 0x40;           // work buffer and foot line made
inline constexpr uint16_t kBusJobPending = 0x100;    // a job runs on the controller
inline constexpr uint16_t kBusFromController = 0x200;  // take the configuration from the controller
// The size of the online caller's work record.
inline constexpr int kBusWorkRecordBytes = 72;

// 1 when the bus configurator's views are to be drawn again.
extern uint16_t g_busRepaint;
// The reply code of the last bus request.
extern uint16_t g_busLastReplyCode;

// The bus configurator on the session's mode.
uint16_t busConfigSession(BusSession& session);
// The unexpected and missing devices of the masks, the any-unexpected flag
// and the missing count, from the bitmaps and the configured devices.
void computeDeviceMasks(BusDeviceMasks& masks);
