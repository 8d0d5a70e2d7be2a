// Pieces shared by the online tests: the program's message service on the
// in-memory console with the shipped message texts, and keys for it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "controllerline.h"
#include "screenwrites.h"
#include "comm/vgcomm.h"
#include "ctrlcfg/ctrlcfg.h"
#include "keyfeeder.h"
#include "linkedprogram.h"
#include "linkproject.h"
#include "lang/lang.h"
#include "online/online.h"
#include "platform/process.h"
#include "programfixture.h"
#include "screenfixture.h"
#include "shell/shell.h"
#include "sim/simulator.h"
#include "ui/ui.h"

namespace online_test {

// A block image in the controller's byte order: magic 0x5A5A, type and
// number in header word 3, word 9 the length in 4-byte units.
inline std::vector<uint8_t> blockImage(uint8_t type, uint8_t number, size_t bytes) {
    std::vector<uint8_t> image(bytes);
    for (size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    image[0] = image[1] = 0x5A;
    image[6] = type;
    image[7] = number;
    image[18] = static_cast<uint8_t>((bytes / 4) >> 8);
    image[19] = static_cast<uint8_t>(bytes / 4);
    return image;
}

// A fault for `count` telegrams of the request code and fragment kind
// (-1 = any).
inline sim::Fault fault(sim::Fault::Type type, int count = 1, int requestCode = -1, int kind = -1) {
    sim::Fault f;
    f.type = type;
    f.count = count;
    f.requestCode = requestCode;
    f.kind = kind;
    return f;
}

using testing_support::written;

inline plat::InputEvent key(uint8_t ch, uint16_t scan = 0) {
    return testing_support::keyEvent(ch, scan);
}
inline const plat::InputEvent kEscKey = key(27, 1);
inline const plat::InputEvent kYesKey = key('Y', 21);

// The program's windows and messages on a MemoryConsole, with the message
// file shipped in data/.
class ScreenFixture : public testing_support::ScreenFixture {
protected:
    ScreenFixture() : testing_support::ScreenFixture(testing_support::MessageTexts::Shipped) {}
};

// The program's system with the sleeps recorded; each sleep still blocks.
class SleepRecordingSystem : public testing_support::TestSystem {
public:
    std::vector<uint32_t> sleeps;
    // Runs before and after each sleep (false, true).
    std::function<void(bool after)> aroundSleep;
    void sleepMs(uint32_t ms) override {
        sleeps.push_back(ms);
        if (aroundSleep) aroundSleep(false);
        plat::System::sleepMs(ms);
        if (aroundSleep) aroundSleep(true);
    }
};

// A controller simulator on a pseudo-terminal, COM1 pointed at it and open,
// and the records of one connection to station 1 with a time-out of 1 s.
class LineFixture : public ScreenFixture {
protected:
    explicit LineFixture(sim::Config config = {}) : sim(config) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        plat::setSystem(&recording);
        ASSERT_TRUE(sim.start());
        ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
        ASSERT_EQ(ifuOpenCommDevice(1), 0);
        session.onlineTimeout = 1;
        session.stationAddress = 1;
        connection.sequenceCounter = &g_telegramSequence;
        connection.station = 1;
        connection.session = &session;
        record.station = 1;
        record.connection = &connection;
        context.sequenceCounter = &g_telegramSequence;
        context.request = &record;
        context.session = &session;
    }
    void TearDown() override {
        ifuCloseCommDevice();
        sim.stop();
        ::unsetenv("ZLKVG_COM1");
        ScreenFixture::TearDown();
    }

    void connect() { ASSERT_EQ(connectController(connection, 1, context), kConnectDone); }
    void setInteractive(bool on) {
        if (on) connection.flagsB |= kConnInteractive;
        else connection.flagsB &= static_cast<uint8_t>(~kConnInteractive);
    }
    // Runs the exchange for a request with the data and the capacity.
    uint16_t exchange(uint8_t code, const std::vector<uint8_t>& data, int16_t capacity,
                      uint16_t codeWord = 0) {
        context.codeWord = codeWord ? codeWord : code;
        record.requestCode = code;
        record.sendLength = static_cast<int16_t>(data.size());
        record.sendData = data.empty() ? nullptr : data.data();
        record.replyBuffer = reply.data();
        record.replyLength = capacity;
        return exchangeTelegrams(context);
    }
    // The frames received since the last mark.
    std::vector<sim::Frame> framesSinceMark() const {
        auto frames = sim.receivedFrames();
        return {frames.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, frames.size())), frames.end()};
    }
    void markFrames() { mark_ = sim.receivedFrames().size(); }

    sim::Simulator sim;
    SleepRecordingSystem recording;
    SessionRecord session;
    ConnectionRecord connection;
    RequestRecord record;
    RequestContext context;
    std::vector<uint8_t> reply = std::vector<uint8_t>(8192, 0xEE);

private:
    size_t mark_ = 0;
};

using testing_support::ControllerLine;

// The online session against a controller simulator on COM1: the
// program's run-time records allocated (without the rest of start-up), a
// project directory, the program kind and the online menu masks of the
// test, and the stand-ins of the placeholders put back at the end.  The
// session opens and closes the port itself.
class SessionFixture : public ScreenFixture {
protected:
    SessionFixture(uint16_t kind, sim::Config config)
        : sim(config), kind_(kind), station_(config.station) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        recording.exePath = system.exePath;
        plat::setSystem(&recording);
        ASSERT_TRUE(sim.start());
        ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
        ASSERT_TRUE(testing_support::allocateRunTimeRecords(frame.startBlock));
        g_startBlock = &frame.startBlock;
        kindScope_.emplace(kind_);
        setOnlineMenuDefaults(kind_, g_onlineMenuMasks);
        clearControllerParameterArea();
        std::memset(g_busConfigSummary, 0, sizeof g_busConfigSummary);
        savedOnline_ = g_onlineStandIns;
        savedPlatform_ = g_osPlatformId;
        g_osPlatformId = 2;
        g_telegramSequence = 0;
        g_pollTimer = TimerRecord{};
        SessionRecord& s = session();
        s.onlineTimeout = 1;
        s.comPort = 0;
        s.stationAddress = station_;
        s.presentation = 1;
        std::filesystem::create_directory(dir.file("project"));
        std::strcpy(s.projectPath, dir.file("project").c_str());
        words()[0] = 71;
    }
    void TearDown() override {
        g_onlineStandIns = savedOnline_;
        g_osPlatformId = savedPlatform_;
        g_configOnlineRecord = nullptr;
        ifuCloseCommDevice();
        sim.stop();
        ::unsetenv("ZLKVG_COM1");
        kindScope_.reset();
        ScreenFixture::TearDown();
    }

    SessionRecord& session() { return frame.startBlock.sessionRecord; }
    BlockContext& context() { return frame.startBlock.blockContext; }
    uint16_t* words() { return frame.commandWords.word; }
    uint16_t runSession() {
        return onlineSession(frame.startBlock.editorTables, context(), session(), frame.commandWords);
    }
    // The request codes the simulator received; connect telegrams as 0.
    std::vector<int> requestCodes() const {
        std::vector<int> codes;
        for (const auto& f : sim.receivedFrames())
            if (f.kind() != 3 && f.kind() != 4) codes.push_back(f.sequence() == 0 ? 0 : f.code());
        return codes;
    }
    // The port is closed: the library keeps no device.
    static bool portClosed() {
        for (uint8_t b : CommInfo)
            if (b != 0) return false;
        return true;
    }

    sim::Simulator sim;
    SleepRecordingSystem recording;

private:
    uint16_t kind_;
    uint8_t station_;
    std::optional<ProgramKindScope> kindScope_;
    OnlineStandIns savedOnline_{};
    uint32_t savedPlatform_ = 0;
};

// A used entry of the variable table, its number low byte first as the
// workstation keeps it.
inline std::array<uint8_t, 4> variableEntry(uint8_t areaAndSize, uint16_t number) {
    return {0xC0, areaAndSize, static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)};
}
// Entries as they travel to and from the controller: numbers high byte
// first; with `trigger`, behind a trigger record of 64 bytes 0xFF.
inline std::vector<uint8_t> lineList(const std::vector<std::array<uint8_t, 4>>& entries, bool trigger) {
    std::vector<uint8_t> bytes(trigger ? 64 : 0, 0xFF);
    for (const auto& e : entries) bytes.insert(bytes.end(), {e[0], e[1], e[3], e[2]});
    return bytes;
}

// "Display variables" on the screen: the session's work window (rows 2 to
// 22) and foot line, the status record with its areas on a connection to
// the simulator (COM1), the program kind with its operand tables, and the
// run-time records for the block context and the editor tables.  The
// insert mode and the session's windows are put back at the end.
class VariableScreenFixture : public ScreenFixture {
protected:
    explicit VariableScreenFixture(uint16_t kind, sim::Config config = {}) : line(config), kind_(kind) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        recording.exePath = system.exePath;
        plat::setSystem(&recording);
        kindScope_.emplace(kind_);
        applyOperandTables(kind_);
        savedInsert_ = g_insertMode;
        ASSERT_TRUE(testing_support::allocateRunTimeRecords(frame.startBlock));
        ASSERT_TRUE(line.open(session));
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_TRUE(setwindow(&handle, g_colorOnlinePassive, 0, g_colorOnlinePassive, 0, 2, 80, 22));
        g_onlineWorkWindow = static_cast<int16_t>(handle);
        win_show(g_onlineWorkWindow);
        handle = kWinLowestFreeLevel;
        ASSERT_TRUE(setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0, 24, 80, 1));
        g_onlineStatusWindow = static_cast<int16_t>(handle);
        win_show(g_onlineStatusWindow);
        setUpStatusDisplay(record, areas, &line.context, g_onlineWorkWindow);
    }
    void TearDown() override {
        setInsertMode(0);
        g_insertMode = savedInsert_;
        win_closeEach({&g_onlineWorkWindow, &g_onlineStatusWindow});
        g_onlineWorkWindow = g_onlineStatusWindow = -1;
        line.close();
        applyOperandTables(0);
        kindScope_.reset();
        ScreenFixture::TearDown();
    }

    uint16_t runScreen() {
        return statusAndForcing(stateBuffer.data(), 0, frame.startBlock.editorTables,
                                frame.startBlock.blockContext, record);
    }
    BlockContext& context() { return frame.startBlock.blockContext; }
    // The request codes the simulator received since the connect.
    std::vector<int> requestCodes() const {
        std::vector<int> codes;
        for (int code : line.requestCodes())
            if (code != 0) codes.push_back(code);
        return codes;
    }
    // The data of the last telegram of a request code.
    std::vector<uint8_t> lastData(uint8_t code) const {
        std::vector<uint8_t> data;
        for (const auto& f : line.sim.receivedFrames())
            if (f.code() == code && f.sequence() != 0 && f.kind() != 3 && f.kind() != 4) data = f.data;
        return data;
    }

    SleepRecordingSystem recording;
    SessionRecord session;
    ControllerLine line;
    StatusDisplayRecord record;
    StatusDisplayAreas areas;
    std::vector<uint8_t> stateBuffer = std::vector<uint8_t>(kStateBufferBytes, 0);

private:
    uint16_t kind_;
    uint16_t savedInsert_ = 0;
    std::optional<ProgramKindScope> kindScope_;
};

// A fail-safe project the linker linked, its linked program in the
// controller (its link header), and OB101 (calling PB001) read into the
// online tables for the status display in the given presentation (1 STL,
// 3 LAD): the set-up of "Edit block + transfer" in both displays.
class LinkedStatusFixture : public testing_support::LinkProjectFixture {
protected:
    explicit LinkedStatusFixture(uint8_t presentation) : presentation_(presentation) {}

    void SetUp() override {
        LinkProjectFixture::SetUp();
        ASSERT_TRUE(line.open(session()));
        setUpStatusDisplay(status, areas, &line.context, 0);
        line.connection.statusDisplay = &status;
        session().presentation = session().chosenPresentation = presentation_;

        using testing_support::body;
        using testing_support::call;
        writeRootBlocks(body({call("PB001")}));
        writeBlock("PB001", testing_support::programBlockFile("PB001", body({})));
        feedKeys({testing_support::keys::nav(67)});
        ASSERT_EQ(link(100), 1) << (waitScreens.empty() ? screen() : waitScreens.back());
        line.sim.setLinkHeader(testing_support::linkHeaderOf(linkedFile()));
        clearMessageLines();
        waitScreens.clear();

        // The online tables, as the block editor dispatcher allocates them.
        ASSERT_EQ(allocEditorTables(frame.startBlock.editorTables, 1), 1);
        tablesOnline_ = true;
        nameBlock("OB101");
        ASSERT_EQ(transferBlockFile(0x402, context(), session(), "OB101"), 1);
    }
    void TearDown() override {
        line.close();
        if (tablesOnline_) freeEditorTables(frame.startBlock.editorTables, 1);
        g_statusPanelVisible = 0;
        LinkProjectFixture::TearDown();
    }

    ControllerLine line;
    StatusDisplayRecord status;
    StatusDisplayAreas areas;

private:
    uint8_t presentation_;
    bool tablesOnline_ = false;
};

}  // namespace online_test
