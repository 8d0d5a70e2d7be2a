// The dynamic program display and its polling: zlkvg runs on an 80 x 25
// pseudo-terminal with COM1 pointed at the controller simulator (a thread
// of this program), which holds OB001 and a trigger naming it.  The program
// goes "On-line", "Dynamic program display", "Last displayed block", and
// is measured for five seconds each: the display idle, the recording
// running (after three seconds of it), the same two in the ladder view
// (F10, "Display instruct. in LAD"), and back in the online menu; then
// "Display variables" on the controller's table of one flag word, with its
// status running (F4).  Reported: zlkvg's CPU time (user and system) and
// its share of one core, and the value requests (1566, and 42 for the
// variables) answered in each span.  Expected: below 2 % of a core and at
// most 26 value requests in five seconds.
//
// Then the address job of the bus configurator: zlkvg FS on a fail-safe
// project with its bus configuration ("KR_LNK.KNF": the management device
// 32, which is the Project LD, and the I/O devices 33 to 35) and the
// linked program the simulator holds as well; the simulator's bus lacks
// device 35 and its address job never ends.  After the first password,
// "On-line", "Keyralink", F9 and "Set device address" start the job, and
// the program polling it (98) is measured for five seconds: below 2 % of a
// core and at most 26 polls, or the benchmark fails.
//
// Every span is held to its bounds: the benchmark ends with status 1 when
// one passes them (or a step does not come).
//
//     status_poll_idle [seconds]
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "busbench.h"
#include "lang/lang.h"
#include "lang/statement.h"
#include "programrun.h"
#include "shell/byteorder.h"
#include "shell/paths.h"
#include "sim/simulator.h"

namespace {

using benchprogram::Clock;
using benchprogram::cpuSeconds;
using benchprogram::startProgramOnSimulator;
using benchprogram::Terminal;
namespace fs = std::filesystem;

// "U E 1.0", "= A 1.0" and the like through the instruction codec.
Statement statement(const char* mnemonic, const char* area = "", const char* operand = "") {
    Statement s;
    lookupMnemonic(s, mnemonic);
    if (area[0] == '\0') return s;
    const int16_t group = classifyMnemonic(mnemonic);
    encodeOperandArea(s.code, group, area, 0);
    parseOperand(nullptr, s, operand, operandKindFromText(area, group), group, 0);
    return s;
}

// OB001 of a standard program in the controller's order.
std::vector<uint8_t> controllerOb001() {
    ProgramKindScope kind(3);
    std::vector<uint16_t> words(14, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = 0x50;  // a standard program block
    words[3] = kBlockOB | 1;
    for (int i = 0; i < 20; ++i) {
        // Each rung opens with L, so that the block draws as a ladder too.
        const Statement s = i % 2 == 0 ? statement("L", "E", "E  1.0") : statement("=", "A", "A  1.0");
        words.push_back(s.code);
        words.push_back(s.operand);
    }
    const Statement end = statement("BE");
    words.push_back(end.code);
    words.push_back(end.operand);
    words[9] = static_cast<uint16_t>(words.size() / 2);
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

struct Span {
    double wall = 0;
    double cpu = 0;
    int polls = 0;
};

Span measure(Terminal& terminal, pid_t child, const sim::Simulator& controller, int seconds,
             uint8_t valueRequest = 30) {
    const double cpuBefore = cpuSeconds(child);
    const int pollsBefore = controller.handledCount(valueRequest);
    const auto start = Clock::now();
    terminal.drain(seconds * 1000);
    Span span;
    span.wall = std::chrono::duration<double>(Clock::now() - start).count();
    span.cpu = cpuSeconds(child) - cpuBefore;
    span.polls = controller.handledCount(valueRequest) - pollsBefore;
    return span;
}

// The bounds of a span, given for five seconds and scaled to the span's
// length: a share of one core and a number of requests.
constexpr double kCoreShareBound = 0.02;
constexpr int kRequestsIn5Seconds = 26;

// Prints the figures of a span; false, with the bound passed on the error
// output, when the span passed one of its bounds.
// Types the keys and waits for the text they bring; says what came
// instead when it does not come.
bool typeAndWait(Terminal& terminal, const char* keys, const char* expected) {
    terminal.mark();
    terminal.type(keys);
    if (terminal.waitFor(expected, 30)) return true;
    std::fprintf(stderr, "status_poll_idle: \"%s\" did not come; the terminal got:\n%s\n", expected,
                 terminal.output().c_str());
    return false;
}

bool report(const char* what, const Span& span, const char* requests = "value requests") {
    std::printf("  %-22s CPU %.3f s (%.1f %% of one core), %s %d\n", what, span.cpu, 100.0 * span.cpu / span.wall,
                requests, span.polls);
    const int requestBound = static_cast<int>(kRequestsIn5Seconds * span.wall / 5.0 + 0.5);
    const bool cpuOk = span.cpu < kCoreShareBound * span.wall;
    const bool requestsOk = span.polls <= requestBound;
    if (!cpuOk)
        std::fprintf(stderr, "status_poll_idle: %s: %.1f %% of one core, the bound is %.0f %%\n", what,
                     100.0 * span.cpu / span.wall, 100.0 * kCoreShareBound);
    if (!requestsOk)
        std::fprintf(stderr, "status_poll_idle: %s: %d %s, the bound is %d\n", what, span.polls, requests,
                     requestBound);
    return cpuOk && requestsOk;
}

// The bus of the address job.
constexpr uint16_t kManagementDevice = 32;
constexpr uint16_t kMissingDevice = 35;
constexpr uint16_t kManagementKind = 0x0C20;  // may be management device and Project LD
constexpr uint16_t kIoKind = 0x0001;
constexpr uint8_t kAddressPoll = 98;

// The linked program of the project "PROJECT": its 64 header bytes and no
// block, the link header (bytes 32-63) with the name and a stamp, CRC
// 0xFFFF.
std::vector<uint8_t> linkedProgram() {
    std::vector<uint8_t> file(64, 0);
    std::memcpy(file.data(), "04A0", 4);
    std::memcpy(file.data() + 32, "PROJECT         ", 16);
    file[40] = 0x61, file[41] = 0x3E;  // date
    file[42] = 0x0C, file[43] = 0x2A;  // time
    file[62] = 0xFF, file[63] = 0xFF;
    return file;
}

// The project's files: the bus configuration as the configurator saves it
// and the linked program.
bool writeBusProject(const fs::path& project) {
    BenchScreen screen(80, 25);
    static char projectPath[kPathSize];
    std::snprintf(projectPath, sizeof projectPath, "%s", project.c_str());
    SessionRecord record{};
    record.projectPath = projectPath;
    BusSession session;
    session.request.session = &record;
    if (openBusWork(session) != 0) return false;
    BusConfigModel& model = *session.model;
    bool inserted = insertDeviceRecord(0, 0xFF, benchDeviceSource(kManagementDevice, kManagementKind, 0x0100), {},
                                       model) != 0;
    for (uint16_t address = 33; address <= kMissingDevice; ++address)
        inserted = inserted && insertDeviceRecord(0, 0xFF, benchDeviceSource(address, kIoKind, 0x0100), {}, model) != 0;
    model.setHeader(ModelWord::ManagementDevice, kManagementDevice);
    model.setHeader(ModelWord::ProjectLd, kManagementDevice);
    std::vector<uint8_t> image(kWorkingImageLimit);
    const uint16_t length = inserted ? buildBusConfigImage(image, session) : 0;
    releaseBusWork(session);
    if (length == 0) return false;
    const std::vector<uint8_t> linked = linkedProgram();
    return plat::replaceFile((project / kSavedImageName).string(), std::span<const uint8_t>(image.data(), length)) ==
               0 &&
           plat::replaceFile((project / "PROJECT.SPS").string(), linked) == 0;
}

// The address job polled for `seconds`; 0 when it ran within its bounds.
int addressJob(int seconds) {
    sim::Config config;  // fail-safe, station 1
    config.modelLineTime = true;
    sim::Simulator controller(config);
    std::vector<sim::Simulator::BusDevice> devices;
    for (uint8_t address = kManagementDevice; address <= kMissingDevice; ++address) {
        sim::Simulator::BusDevice device;
        device.address = address;
        device.present = address != kMissingDevice;
        device.group = 32;  // in no group
        devices.push_back(device);
    }
    controller.setBusDevices(devices);
    sim::Simulator::AddressJob endless;
    endless.neverEnds = true;
    controller.setAddressJob(endless);
    const std::vector<uint8_t> linked = linkedProgram();
    controller.setLinkHeader(std::vector<uint8_t>(linked.begin() + 32, linked.end()));
    char pattern[] = "/tmp/zlkvg-addressXXXXXX";
    fs::path folder;
    int master = -1;
    const pid_t child = startProgramOnSimulator("status_poll_idle", controller, pattern, folder, master,
                                                benchprogram::kFailSafeProgram, writeBusProject);
    if (child < 0) return 1;

    Terminal terminal(master);
    int status = 1;
    auto step = [&](const char* keys, const char* expected) { return typeAndWait(terminal, keys, expected); };
    // The first password, chosen and confirmed; "On-line", "Keyralink";
    // F9 (the xterm form) opens " Display ", "D" sets the address of the
    // one missing device.
    if (step("", "New password:") && step("RELAY7\r", "Confirm new password:") && step("RELAY7\r", "ocumentation") &&
        step("o", "eyralink") && step("k", "Project LD : 32") && step("\x1b[20~", "evice address")) {
        terminal.type("d");
        terminal.drain(1000);
        if (controller.addressJobAddress() != kMissingDevice) {
            std::fprintf(stderr, "status_poll_idle: no address job runs for device %u; the terminal got:\n%s\n",
                         kMissingDevice, terminal.output().c_str());
        } else {
            std::printf("address job of the bus configurator, device %u missing, %d s:\n", kMissingDevice, seconds);
            const Span span = measure(terminal, child, controller, seconds, kAddressPoll);
            status = report("address job polled", span, "polls (98)") ? 0 : 1;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    controller.stop();
    std::error_code error;
    fs::remove_all(folder, error);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    config.modelLineTime = true;
    sim::Simulator controller(config);
    controller.putBlock(0x80, 1, controllerOb001());
    std::vector<uint8_t> trigger(64, 0xFF);
    trigger[0] = 0x80;
    trigger[1] = 1;
    controller.setTrigger(trigger);
    // The variable table: MW 0.00, its number high byte first.
    std::vector<uint8_t> variables(64, 0xFF);
    variables.insert(variables.end(), {0xC0, 0x48, 0x00, 0x00});
    controller.setVariableList(variables);
    char pattern[] = "/tmp/zlkvg-statusXXXXXX";
    fs::path folder;
    int master = -1;
    const pid_t child = startProgramOnSimulator("status_poll_idle", controller, pattern, folder, master);
    if (child < 0) return 1;

    Terminal terminal(master);
    int status = 1;
    auto step = [&](const char* keys, const char* expected) { return typeAndWait(terminal, keys, expected); };
    if (terminal.waitFor("ocumentation", 30) && step("o", "ptions") && step("n", "ast displayed block") &&
        step("l", "Ind.Adr")) {
        std::printf("dynamic program display of OB001, %d s each:\n", seconds);
        terminal.drain(500);
        bool within = report("display idle", measure(terminal, child, controller, seconds));
        terminal.type("\r");
        terminal.drain(3000);
        within = report("recording running", measure(terminal, child, controller, seconds)) && within;
        // F10 (the xterm form), "Display instruct. in LAD" shows the block
        // in the ladder view, measured idle and running as the statement
        // list was; Esc stops, Esc leaves it.
        if (step("\x1b[21~", "Display instruct. in ") && step("A", "DynInfo")) {
            terminal.drain(500);
            within = report("ladder view idle", measure(terminal, child, controller, seconds)) && within;
            terminal.type("\r");
            terminal.drain(3000);
            within = report("ladder view running", measure(terminal, child, controller, seconds)) && within;
            terminal.type("\x1b");
            terminal.drain(1000);
        } else {
            within = false;
        }
        if (step("\x1b", "ptions")) {
            terminal.drain(500);
            within = report("online menu", measure(terminal, child, controller, seconds)) && within;
            // F4 (the xterm form the terminal sends) starts the status;
            // the first poll shows MW 0.00 = 1 in hexadecimal.
            if (step("v", "Status displ.") && step("\x1bOS", "0001")) {
                terminal.drain(500);
                within = report("variable status", measure(terminal, child, controller, seconds, 42)) && within;
                status = within ? 0 : 1;
            }
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    controller.stop();
    std::error_code error;
    fs::remove_all(folder, error);
    const int jobStatus = addressJob(seconds);
    return status != 0 ? status : jobStatus;
}
