// The bus online in a real terminal against the controller simulator, as a
// new user meets it: a fail-safe project with a saved bus configuration and
// a linked program; the controller holds another linked program and the
// configuration of its bus in DB002 and the fieldbus data block.  "On-line"
// shows the controller's error stack decoded; "Keyralink" opens the
// configurator on the configuration read back from the controller, whose
// status line follows the cursor over the bus; a device's error stack, its
// identification, starting its group and setting the address of the one
// missing device; leaving keeps the project's configuration files as they
// were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "busdata.h"
#include "busimage.h"
#include "busstacks.h"
#include "configdb.h"
#include "controllerinfo.h"
#include "link/link.h"
#include "linkedprogram.h"
#include "linkproject.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::rowWith;
using namespace testing_support;

const std::string kBar = "\xE2\x94\x82";  // │
// The background in which the list shows the entry under the cursor: the
// frame's colours (yellow on red) turned round, as the error marks have
// them: bright yellow.
constexpr int kCursorBackground = 103;

// The generated bus data the controller holds: the controller at 33 (MD
// and Project LD), an LD at 34, 8-in/8-out devices at 40 and 41, a
// 16-input device at 42, devices of kinds 0x1001 and 0x141 at 43 and 44; group 1
// {40, 41, 44}, group 2 {41, 42, 43}.
constexpr const char* kControllerBus = "KN1_CONTROLLER_MD.KN1";

// The head of a decoded stack line: "F-10 │ 01 │ 0 │ ".
std::string head(const char* kind, const char* station) {
    return std::string(kind) + " " + kBar + " " + station + " " + kBar + " 0 " + kBar + " ";
}

// The identification request 99 returns, big-endian words: their number,
// manufacturer, device type, serial number high and low, release, version.
std::vector<uint8_t> identification() {
    std::vector<uint8_t> bytes;
    for (uint16_t w : {12, 7, 515, 31415, 27182, 11, 42, 0, 0, 0, 0, 0, 0}) {
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    bytes.resize(32, 0);
    return bytes;
}

// Whether a request with the code and exactly these data bytes came in.
bool received(const sim::Simulator& controller, uint8_t code, const std::vector<uint8_t>& data) {
    for (const sim::Frame& f : controller.receivedFrames())
        if (f.kind() != 3 && f.kind() != 4 && f.sequence() != 0 && f.code() == code && f.data == data) return true;
    return false;
}

// A fail-safe project with the fieldbus on, five organisation blocks and
// the saved bus configuration (working and online file alike).
void writeProject(const e2e::ProgramFolder& folder) {
    e2e::writeLinkableFailSafeProject(folder, "projects/plant");
    folder.write("projects/plant/KR_LNK.KNF", imageModelFile());
    folder.write("projects/plant/KR_LNK.KN0", imageModelFile());
}

const std::string kNotConfigured = "Devices on the bus that are not configured: ";
const std::string kActiveGroupNotStarted = "Device active on the bus (101, 103), its group is not marked.";
const std::string kNotReported = "Device not reported on the bus by the controller.";

// The list entry under the cursor: the text of the list row (the one that
// shows the MD) that stands in the cursor's colours and holds a digit.
std::string cursorEntry(e2e::Tmux& terminal) {
    const std::string coloured = terminal.screenWithColours();
    const std::vector<std::string> shown = e2e::rows(terminal.screen());
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!contains(shown[i], "MD \xE2\x94\x82")) continue;
        for (std::string run : e2e::runsOnBackground(coloured, i, kCursorBackground)) {
            if (run.find_first_of("0123456789") == std::string::npos) continue;
            for (const std::string& cut : {std::string("\xE2\x94\x82"), std::string(" ")})
                for (size_t at = run.find(cut); at != std::string::npos; at = run.find(cut)) run.erase(at, cut.size());
            return run;
        }
    }
    return {};
}
// Waits until the cursor stands on the entry that begins with `entry`.
bool cursorOn(e2e::Tmux& terminal, const std::string& entry) {
    return e2e::waitUntil([&] { return cursorEntry(terminal).rfind(entry, 0) == 0; });
}
// Right or Left `count` times (each device takes one cursor place a side,
// the controller one as MD and one as LD), and the cursor on `entry`.
bool moveRight(e2e::Tmux& terminal, int count, const std::string& entry) {
    terminal.keys(std::vector<std::string>(static_cast<size_t>(count), "Right"));
    return cursorOn(terminal, entry);
}
bool moveLeft(e2e::Tmux& terminal, int count, const std::string& entry) {
    terminal.keys(std::vector<std::string>(static_cast<size_t>(count), "Left"));
    return cursorOn(terminal, entry);
}
// Waits until the status line (three rows above the bottom) shows the text.
bool waitForStatus(e2e::Tmux& terminal, const std::string& text) {
    return e2e::waitUntil([&] {
        const std::vector<std::string> shown = e2e::rows(terminal.screen());
        return shown.size() >= 3 && contains(shown[shown.size() - 3], text);
    });
}

TEST(BusOnline, NewUserWorksOnTheBusTheControllerHolds) {
    ProgramKind kind(kFs);  // the controller's blocks carry fail-safe headers
    sim::Simulator controller;  // fail-safe, station 1
    controller.setErrorStack(controllerErrorStack());
    uint16_t mainDb = 0;
    const std::vector<uint8_t> busData = generatedBusData(kControllerBus, mainDb);
    const auto fieldbusDb = static_cast<uint8_t>(mainDb);
    controller.putBlock(0x08, 2, controllerDataBlock(2, configurationDbData(fieldbusDb)));
    controller.putBlock(0x08, fieldbusDb, controllerDataBlock(fieldbusDb, busData));
    // The bus: everything configured is there and runs but 44, which is
    // stopped, and 42, which is missing; 50 is there and not configured.
    constexpr uint8_t kNoGroup = 0xFF;
    std::vector<sim::Simulator::BusDevice> devices;
    for (uint8_t address : {33, 34}) devices.push_back({address, true, true, kNoGroup, 0xE4, {}});
    devices.push_back({40, true, true, 1, 0xE4,
                       busStackBytes({{0x0110, 0x0001, {0x0F}}, {0x0014, 0x0001, {0x5D, 0xC0, 0x05}}})});
    devices.push_back({41, true, true, 1, 0xE4, {}});
    devices.push_back({42, false, false, 2, 0xE4, {}});
    devices.push_back({43, true, true, 2, 0xE4, {}});
    devices.push_back({44, true, false, 1, 0xE4, {}});
    devices.push_back({50, true, true, kNoGroup, 0xE4, {}});
    controller.setBusDevices(devices);
    controller.setDeviceIdentification(identification());
    // The job finds the device and stays there until the test has seen it
    // say so; then it ends.
    sim::Simulator::AddressJob job;
    job.waitingPolls = 2;
    job.foundPolls = 1 << 30;
    job.value = 42;
    controller.setAddressJob(job);
    ASSERT_TRUE(controller.start());

    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    writeProject(folder);
    const std::string savedKnf = readFile(plant + "/KR_LNK.KNF");
    const std::string savedKn0 = readFile(plant + "/KR_LNK.KN0");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, "Relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::linkProjectAndCloseReport(terminal)) << terminal.screen();

    // The controller holds another linked program of the project: its CRC
    // and its bus word are not the project's.
    std::vector<uint8_t> header = linkHeaderOf(readFile(plant + "/PLANT.SPS"));
    ASSERT_EQ(header.size(), static_cast<size_t>(kLinkHeaderBytes));
    header[kLinkCrcOffset] ^= 0x5A;
    header[26] ^= 0x33;
    header[27] ^= 0x01;
    controller.setLinkHeader(header);

    // "On-line", "Display ZLK error stack": the F and S lines decoded.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("VG-FS")) << terminal.screen();
    terminal.keys({"y"});
    ASSERT_TRUE(terminal.waitForScreen("Error stack of ZLK")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(head("F-05", "01") + "Processor discrepancy")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), head("S-21", "02") + "Peripheral access error at address $0007"))
        << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Error stack of ZLK")) << terminal.screen();

    // "Keyralink": the configuration read back from the controller, with
    // the devices that only the controller's data hold (42 to 44), the
    // device on the bus that it does not hold named.
    terminal.keys({"K"});
    ASSERT_TRUE(terminal.waitForScreen(kNotConfigured + "50")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project LD : 33")) << terminal.screen();
    std::string screen = terminal.screen();
    const std::string list = rowWith(screen, "33MD");
    for (const char* entry : {"40:01", "41:01", "44:01", "42:02", "43:02", "34LD"})
        EXPECT_TRUE(contains(list, entry)) << entry << "\n" << screen;

    // The status line follows the cursor: 40 runs, its group not started;
    // 42 is missing.
    ASSERT_TRUE(moveRight(terminal, 2, "40:01")) << terminal.screenWithColours();
    ASSERT_TRUE(waitForStatus(terminal, kActiveGroupNotStarted)) << terminal.screen();
    ASSERT_TRUE(moveRight(terminal, 5, "42:02")) << terminal.screenWithColours();
    ASSERT_TRUE(waitForStatus(terminal, kNotReported)) << terminal.screen();
    ASSERT_TRUE(moveLeft(terminal, 5, "40:01")) << terminal.screenWithColours();
    ASSERT_TRUE(waitForStatus(terminal, kActiveGroupNotStarted)) << terminal.screen();

    // Enter on 40: its error stack decoded; Esc back to the list.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Keyralink error stack ( Device : 40 )")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(head("F-10", "01") + "Input discrepancy on inputs 0-3")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), head("S-14", "01") + "Supply voltage out of range: 24000 mV, 5 % off"))
        << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Project LD : 33")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Keyralink error stack")) << terminal.screen();

    // F9, "Read device ID": the identification of 40.
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen(".R,Read device ID")) << terminal.screen();
    terminal.keys({"r"});
    ASSERT_TRUE(terminal.waitForScreen("Device ID ( Device : 40 )")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("Serial number high", "31415")) << terminal.screen();
    screen = terminal.screen();
    for (const auto& [label, value] : std::vector<std::pair<const char*, const char*>>{
             {"Manufacturer", "7"}, {"Device type", "515"}, {"Serial number low", "27182"},
             {"Release number", "11"}, {"Version number", "42"}})
        EXPECT_TRUE(contains(rowWith(screen, label), std::string(": ") + std::string(5 - std::strlen(value), ' ') + value))
            << label << "\n" << screen;
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Device ID ( Device")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project LD : 33")) << terminal.screen();

    // F9, "Start group" on 40: 106 with group 1.
    ASSERT_TRUE(cursorOn(terminal, "40:01")) << terminal.screenWithColours();
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen(".G,Start group")) << terminal.screen();
    terminal.keys({"g"});
    ASSERT_TRUE(e2e::waitUntil([&] { return received(controller, 106, {1}); })) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone(".G,Start group")) << terminal.screen();

    // F9, "Set device address": the one missing device, 42, is found and
    // gets its address; the outcome stays on the screen.
    ASSERT_TRUE(terminal.waitForScreen("Project LD : 33")) << terminal.screen();
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen(".D,Set device address")) << terminal.screen();
    terminal.keys({"d"});
    ASSERT_TRUE(terminal.waitForScreen("Device found, setting address 42")) << terminal.screen();
    job.foundPolls = 0;
    controller.setAddressJob(job);
    ASSERT_TRUE(terminal.waitForScreen("The address was set (the controller reports 42).")) << terminal.screen();
    EXPECT_TRUE(received(controller, 96, {42}));
    // The job is ended on the controller (91) and the device is there.
    EXPECT_TRUE(e2e::waitUntil([&] { return !controller.addressJobAddress().has_value(); }));
    const auto bus = controller.busDevices();
    EXPECT_TRUE(std::any_of(bus.begin(), bus.end(), [](const auto& d) { return d.address == 42 && d.present; }));

    // Esc leaves the configurator (online, no question), then the session.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project LD : 33")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The read-back configuration was not saved over the project's.
    EXPECT_EQ(readFile(plant + "/KR_LNK.KNF"), savedKnf);
    EXPECT_EQ(readFile(plant + "/KR_LNK.KN0"), savedKn0);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

}  // namespace
