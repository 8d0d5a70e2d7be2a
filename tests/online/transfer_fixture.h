// The block transfer between a project and the controller simulator: a
// standard program's run-time records with a project directory (the block
// file fixture), the simulator on COM1 as a standard controller, and one
// connection to it, open and connected.  Block files are written from their
// layouts; the images on the wire are turned into the controller's order
// here, by the tests' own code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "comm/vgcomm.h"
#include "online/online.h"
#include "online/transfer.h"
#include "online_fixture.h"
#include "platform/files.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/shell.h"
#include "sim/simulator.h"
#include "ui/ui.h"

namespace online_test {

// The block image of a block file (behind its 32-byte header, 4 x word 9
// bytes) in the controller's order: every word's two bytes exchanged, of a
// data block only the header's.
inline std::vector<uint8_t> controllerOrder(const std::string& file, bool dataBlock, int headerBytes) {
    const size_t units = static_cast<uint8_t>(file[32 + 18]) | static_cast<uint8_t>(file[32 + 19]) << 8;
    std::vector<uint8_t> image(file.begin() + 32, file.begin() + 32 + static_cast<long>(4 * units));
    const size_t turned = dataBlock ? static_cast<size_t>(headerBytes) : image.size();
    for (size_t i = 0; i + 1 < turned; i += 2) std::swap(image[i], image[i + 1]);
    return image;
}

class TransferFixture : public testing_support::ProjectPair {
protected:
    TransferFixture() : sim(standardController()) {}

    static sim::Config standardController() {
        sim::Config config;
        config.failSafe = false;
        return config;
    }

    void SetUp() override {
        ProjectPair::SetUp();
        kind_.emplace(testing_support::kSt);
        ASSERT_TRUE(sim.start());
        ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
        ASSERT_EQ(ifuOpenCommDevice(1), 0);
        g_telegramSequence = 0;
        session().onlineTimeout = 1;
        session().stationAddress = 1;
        connection.sequenceCounter = &g_telegramSequence;
        connection.station = 1;
        connection.session = &session();
        record.station = 1;
        record.connection = &connection;
        request.sequenceCounter = &g_telegramSequence;
        request.request = &record;
        request.session = &session();
        ASSERT_EQ(connectController(connection, 1, request), kConnectDone);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        blockStateRecord(&request);
    }
    void TearDown() override {
        clearMessageLines();
        blockStateRecord(&kNoRequest);
        g_onlineListFlag = 0;
        ifuCloseCommDevice();
        sim.stop();
        ::unsetenv("ZLKVG_COM1");
        kind_.reset();
        ProjectPair::TearDown();
    }

    // A block file of the project, and what the controller keeps of it.
    void writeBlock(const std::string& name, const std::string& bytes) {
        writeProjectFile(name + ".BIN", bytes);
    }
    std::vector<uint8_t> inController(const std::string& file, bool dataBlock) const {
        return controllerOrder(file, dataBlock, g_headerBytes);
    }
    // Puts a project block file into the controller as the controller
    // keeps it.
    void putInController(const std::string& file, bool dataBlock) {
        const std::vector<uint8_t> image = inController(file, dataBlock);
        sim.putBlock(static_cast<uint8_t>(image[6] & 0xF8), image[7], image);
    }

    // The requests the simulator received since the connect, one per
    // exchange (fragments and end telegrams left out).
    std::vector<int> requestCodes() const {
        std::vector<int> codes;
        for (const auto& f : sim.receivedFrames())
            if (f.sequence() != 0 && (f.kind() == 0xFF || f.kind() == 0)) codes.push_back(f.code());
        return codes;
    }
    // The images of the write requests (request 10), fragments joined.
    std::vector<std::vector<uint8_t>> writtenImages() const {
        std::vector<std::vector<uint8_t>> images;
        for (const auto& f : sim.receivedFrames()) {
            if (f.code() != 10 || f.sequence() == 0) continue;
            if (f.kind() == 0xFF || f.kind() == 0) images.emplace_back();
            if (f.kind() <= 2 || f.kind() == 0xFF)
                images.back().insert(images.back().end(), f.data.begin(), f.data.end());
        }
        return images;
    }
    bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }

    uint8_t* state() { return reinterpret_cast<uint8_t*>(stateWords_); }

    sim::Simulator sim;
    ConnectionRecord connection;
    RequestRecord record;
    RequestContext request;

private:
    std::optional<testing_support::ProgramKind> kind_;
    uint16_t stateWords_[kStateBufferBytes / 2] = {};
    static inline const RequestContext kNoRequest{};
};

}  // namespace online_test
