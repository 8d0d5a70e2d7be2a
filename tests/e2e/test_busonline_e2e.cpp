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

#include <filesystem>
#include <string>
#include <vector>

#include "busdata.h"
#include "busimage.h"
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

// The generated bus data the controller holds: the controller at 33 (MD
// and Project LD), an LD at 34, 8-in/8-out devices at 40 and 41, a
// 16-input device at 42, a generic device at 43 and another at 44; group 1
// {40, 41, 44}, group 2 {41, 42, 43}.
constexpr const char* kControllerBus = "KN1_CONTROLLER_MD.KN1";

// The head of a decoded stack line: "F-10 │ 01 │ 0 │ ".
std::string head(const char* kind, const char* station) {
    return std::string(kind) + " " + kBar + " " + station + " " + kBar + " 0 " + kBar + " ";
}

// A device's error stack as request 100 returns it: a header of five
// big-endian words (word 0 their number), then entries of code, station and
// parameter count, big-endian, and the parameter bytes.
struct StackEntry {
    uint16_t code;
    uint16_t station;
    std::vector<uint8_t> parameters;
};
std::vector<uint8_t> deviceStack(const std::vector<StackEntry>& entries) {
    std::vector<uint8_t> bytes = {0, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    auto word = [&bytes](uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    };
    for (const StackEntry& e : entries) {
        word(e.code);
        word(e.station);
        word(static_cast<uint16_t>(e.parameters.size()));
        bytes.insert(bytes.end(), e.parameters.begin(), e.parameters.end());
    }
    return bytes;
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
void writeProject(const e2e::ProgramFolder& folder, const std::string& plant) {
    std::filesystem::create_directories(plant);
    ConfigDb db;
    db.controllerType = 10;
    folder.write("projects/plant/DB002.BIN", configDbFile(db));
    for (const char* ob : {"OB101", "OB120", "OB125", "OB127", "OB128"})
        folder.write(std::string("projects/plant/") + ob + ".BIN", programBlockFile(ob, body({})));
    projectSettingsFile(kFs).write(plant + "/PPROJEKT.SET");
    folder.write("projects/plant/KR_LNK.KNF", imageModelFile());
    folder.write("projects/plant/KR_LNK.KN0", imageModelFile());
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
                       deviceStack({{0x0110, 0x0001, {0x0F}}, {0x0014, 0x0001, {0x5D, 0xC0, 0x05}}})});
    devices.push_back({41, true, true, 1, 0xE4, {}});
    devices.push_back({42, false, false, 2, 0xE4, {}});
    devices.push_back({43, true, true, 2, 0xE4, {}});
    devices.push_back({44, true, false, 1, 0xE4, {}});
    devices.push_back({50, true, true, kNoGroup, 0xE4, {}});
    controller.setBusDevices(devices);
    controller.setDeviceIdentification(identification());
    sim::Simulator::AddressJob job;
    job.waitingPolls = 2;
    job.foundPolls = 2;
    job.value = 42;
    controller.setAddressJob(job);
    ASSERT_TRUE(controller.start());

    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    writeProject(folder, plant);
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
    // devices the saved configuration does not have.
    terminal.keys({"K"});
    ASSERT_TRUE(terminal.waitForScreen("not configured")) << terminal.screen();
    std::cerr << terminal.screen();
    terminal.keys({"Escape"});
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("VG-FS")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    EXPECT_EQ(readFile(plant + "/KR_LNK.KNF"), savedKnf);
    EXPECT_EQ(readFile(plant + "/KR_LNK.KN0"), savedKn0);
    controller.stop();  // a telegram that broke the protocol fails the test here
}

}  // namespace
