// The controller parameters of the open project: the record, its
// normalisation after the project settings file, its values from DB002 and
// its store from the configurator.
#include <cstring>

#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "shell/filewords.h"

ControllerParameters g_controllerParams;
ControllerParameters* g_configDbHeader = &g_controllerParams;

void clearControllerParameterArea() { g_controllerParams = ControllerParameters{}; }

namespace {
uint16_t zeroBasicData[kBasicDataValueWords] = {};
uint16_t zeroIoPoints[2] = {};
}  // namespace

uint16_t* g_basicDataValues = zeroBasicData;
uint16_t* g_ioPointTable = zeroIoPoints;

namespace {

constexpr uint16_t kTypeSection = 23;

// An older settings record: shutdownDb and configFormat both 0.  Its word 0
// held the shutdown DB number with bit 8 for "selective shutdown on", its
// word 1 the controller type.
constexpr uint16_t kOldShutdownOn = 0x0100;
constexpr uint8_t kDefaultShutdownDb = 10;
constexpr uint16_t kConvertedFormat = 0x10;

// Bytes 14-29 of DB002's data: shutdownDb, busDb and the reserved bytes.
constexpr int kDataOptionBits = 12;
constexpr int kDataShutdown = 14;
constexpr int kDataBusDb = 15;
constexpr int kDataReserved = 16;
constexpr int kDataType = 36;
constexpr int kDataFormat = 38;
// The layout generations whose shutdown DB number is normalised.
constexpr uint16_t kKnownFormats[] = {0x20, 0x30, 0x230, 0x7FFF};

uint8_t unusedIfZero(uint8_t byte) { return byte == 0 ? kUnusedParameterByte : byte; }

void convertOldRecord(ControllerParameters& record) {
    if (record.shutdownDb != 0 || record.configFormat != 0) return;
    uint16_t a = record.controllerType;
    uint16_t b = record.optionBits;
    if (a == 0xFFFF || a == kOldShutdownOn) a = 0;
    if (b == 0xFFFF) b = 0;
    record.controllerType = b;
    record.optionBits = (a & kOldShutdownOn) ? 0xFFFE : 0xFFFF;
    record.busDb = kUnusedParameterByte;
    std::memset(record.reserved, kUnusedParameterByte, sizeof record.reserved);
    record.shutdownDb = a == 0 ? kDefaultShutdownDb : static_cast<uint8_t>(a & 0xFF);
    record.configFormat = kConvertedFormat;
}

void takeFromConfigData(ControllerParameters& record, const uint8_t* data) {
    const uint16_t options = getWord(data + kDataOptionBits);
    uint16_t shutdown = getWord(data + kDataShutdown);
    const uint16_t format = getWord(data + kDataFormat);
    bool known = false;
    for (uint16_t f : kKnownFormats) known = known || (format & 0x7FFF) == f;
    if (known) {
        if (shutdown == 0xFFFF || shutdown == 0x100) shutdown = 0;
        if (shutdown == 0) shutdown = kDefaultShutdownDb;
        if ((options & kParamsNoShutdownDb) == 0) {
            shutdown &= 0xFF;
            if (shutdown < kDefaultShutdownDb) shutdown = kDefaultShutdownDb;
        }
    }
    record.optionBits = options;
    record.shutdownDb = static_cast<uint8_t>(shutdown & 0xFF);
    record.controllerType = getWord(data + kDataType);
    record.configFormat = format;
    record.busDb = unusedIfZero(data[kDataBusDb]);
    for (int i = 0; i < kParameterReservedBytes; ++i)
        record.reserved[i] = unusedIfZero(data[kDataReserved + i]);
}

void storeIntoGlobal(const ControllerParameters& record) {
    // The type is read before the global is written: the record may be it.
    const uint16_t type = record.controllerType;
    g_controllerParams.controllerType = type;
    g_controllerParams.optionBits = record.optionBits;
    g_controllerParams.shutdownDb = record.shutdownDb;
    g_controllerParams.busDb = record.busDb;
    std::memcpy(g_controllerParams.reserved, record.reserved, sizeof record.reserved);
    markUnusedParameterBytes(g_controllerParams);
    g_controllerParams.configFormat = record.configFormat;
    readConfigSection(kTypeSection, &g_controllerParams, &type, sizeof g_controllerParams);
}

}  // namespace

void markUnusedParameterBytes(ControllerParameters& record) {
    record.shutdownDb = unusedIfZero(record.shutdownDb);
    record.busDb = unusedIfZero(record.busDb);
    for (uint8_t& byte : record.reserved) byte = unusedIfZero(byte);
}

int16_t manageControllerParameters(int16_t mode, ControllerParameters& record, const uint8_t* source) {
    if (mode == 0) convertOldRecord(record);
    if (mode == 1 && source != nullptr) takeFromConfigData(record, source);
    if (mode == 2) storeIntoGlobal(record);
    return 0;
}
