// What the bus configurator's benchmarks share: the device record of a
// plain device as an editor hands it in (address, kind, manufacturer 1,
// type 0x0999, a version), without text area, and a project with a full bus.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "platform/files.h"

inline constexpr uint16_t kBenchPlainType = 0x0999;

inline std::vector<uint8_t> benchDeviceSource(uint16_t address, uint16_t kind, uint16_t version = 0) {
    std::vector<uint8_t> bytes(deviceRecordSize(kind) + 2u, 0);
    bytes[0] = static_cast<uint8_t>(address);
    bytes[2] = static_cast<uint8_t>(kind);
    bytes[3] = static_cast<uint8_t>(kind >> 8);
    bytes[4] = 1;
    bytes[6] = static_cast<uint8_t>(kBenchPlainType);
    bytes[7] = static_cast<uint8_t>(kBenchPlainType >> 8);
    bytes[8] = static_cast<uint8_t>(version);
    bytes[9] = static_cast<uint8_t>(version >> 8);
    return bytes;
}

// A program directory with the project PLANT whose "KR_LNK.KN0" holds a
// full bus of 64 devices (8 logic devices from address 32, 56 I/O
// devices), as saving a model of it writes it, and a session on it.
struct FullBusProject {
    static constexpr uint16_t kLogicDevice = 0x0420;
    static constexpr uint16_t kIoDevice = 0x0001;
    static constexpr uint16_t kFirstLd = 32;
    static constexpr uint16_t kLds = 8;

    FullBusProject() : screen(80, 50) {
        setProgramDirectoryText(directory.path().c_str());
        project = directory.openProject(record);
        session.request.session = &record;
        if (openBusWork(session) != 0) return;
        BusConfigModel& model = *session.model;
        for (uint16_t address = 32; address <= 95; ++address)
            insertDeviceRecord(0, 0xFF,
                               benchDeviceSource(address, address < kFirstLd + kLds ? kLogicDevice : kIoDevice, 0x0123),
                               {}, model);
        std::vector<uint8_t> image(kWorkingImageLimit);
        const uint16_t length = buildBusConfigImage(image, session);
        releaseBusWork(session);
        plat::replaceFile(project + "/" + kWorkingImageName, std::span<const uint8_t>(image.data(), length));
        g_busRepaint = 1;
    }
    ~FullBusProject() {
        if (session.flags & kBusOpen) closeBusConfig(session);
    }
    FullBusProject(const FullBusProject&) = delete;
    FullBusProject& operator=(const FullBusProject&) = delete;

    BenchScreen screen;
    BenchDirectory directory;
    SessionRecord record;
    BusSession session;
    std::string project;
};
