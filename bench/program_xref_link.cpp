// The cross-reference printout and the link in the real program: zlkvg,
// started as `zlkvg FS` in a program folder of its own on an 80 x 25
// pseudo-terminal, prints "3, All operands" of a project of 255 generated
// program blocks of 521 units (the project of xref_full) into a file of
// the project, and links a linkable project of 255 blocks of the largest
// sizes (the project of link_project).  Each is measured as the CPU time
// that zlkvg takes from the key that starts it until it waits for the next
// key, in several runs.  In the same run, between the program's runs, this
// process measures on the same files: a plain read of the block files;
// for the printout the same printout made here, through the same
// documentation code, on an in-memory screen (the printed bytes are
// compared); for the link the link of its benchmark, in check mode
// without a window or messages.  This process and zlkvg run on one
// processor.
//
// Goals: the printout in the program at most 1.5 times the printout on the
// in-memory screen, the link in the program at most 3 times the plain
// read of its block files (medians).
//
//     program_xref_link [runs] [--program DIR]
//         seven runs unless given; zlkvg and libvgcomm.so of DIR in place of
//         this build's (another build to compare with)
//     program_xref_link --smoke
//         one run of small projects (16 blocks of 40 units, 10 blocks to
//         link), for the test suite
//     program_xref_link ... --link-only
//         the link alone, without the printout (to profile the link)
//
// The CPU time of zlkvg is the sum over its threads of /proc's nanosecond
// counts (schedstat); this process's own is its thread's CPU clock.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/lang.h"
#include "link/link.h"
#include "linkproject.h"
#include "platform/files.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "programkind.h"
#include "programrun.h"
#include "settingsfiles.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/ui.h"
#include "xrefblocks.h"

namespace {

namespace fs = std::filesystem;
using benchprogram::Clock;
using benchprogram::Terminal;

constexpr const char* kPrintFile = "druck_PJ.tmp";
constexpr const char* kPassword = "SECRET";
constexpr int kWaitSeconds = 120;

// The CPU time of a process in nanoseconds: the sum of its threads' times
// on a processor; -1 when /proc does not tell.
int64_t processCpuNs(pid_t pid) {
    int64_t total = 0;
    bool any = false;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        long long onCpu = 0;
        if (in >> onCpu) {
            total += onCpu;
            any = true;
        }
    }
    return any ? total : -1;
}

// The state letter of a process (R running, S sleeping, ...); '?' when gone.
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Median, least and greatest of a set of times.
struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// The block files' paths of a project folder.
std::vector<std::string> blockFiles(const fs::path& project, const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back((project / (name + ".BIN")).string());
    return files;
}

// A plain read of the files: this thread's CPU time in milliseconds.
double plainReadMs(const std::vector<std::string>& files) {
    const double start = benchrun::threadCpuSeconds();
    readFilesPlainly(files);
    return (benchrun::threadCpuSeconds() - start) * 1e3;
}

// zlkvg on its pseudo-terminal, in the program folder, its project the
// folder's "project", started and past its password.
class Program {
public:
    Program(const char* pattern, const fs::path& programFrom,
            const std::function<bool(const fs::path&)>& writeProject) {
        std::string made = pattern;
        if (::mkdtemp(made.data()) == nullptr) return;
        folder_ = made;
        project_ = folder_ / "project";
        // The printouts go into a file of the project.
        g_printOutputKind = 4;
        std::snprintf(g_printDeviceName, kPathSize, "%s", kPrintFile);
        const bool prepared = benchprogram::prepareFolder(folder_, project_, benchprogram::kFailSafeProgram);
        g_printOutputKind = 0;
        g_printDeviceName[0] = '\0';
        std::error_code copied;
        if (prepared && !programFrom.empty())
            for (const char* name : {"zlkvg", "libvgcomm.so"})
                fs::copy_file(programFrom / name, folder_ / name, fs::copy_options::overwrite_existing, copied);
        if (!prepared || copied || !writeProject(project_)) {
            std::fprintf(stderr, "program_xref_link: cannot prepare %s\n", folder_.c_str());
            return;
        }
        testing_support::projectSettingsFile(testing_support::kFs).write((project_ / "PPROJEKT.SET").string());
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (::chdir(folder_.c_str()) != 0) ::_exit(127);
            ::setenv("TERM", "xterm-256color", 1);
            ::execl("./zlkvg", "zlkvg", "FS", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) return;
        terminal_ = std::make_unique<Terminal>(master_);
        started_ = expect("New password:") && type(std::string(kPassword) + "\r") &&
                   expect("Confirm new password:") && type(std::string(kPassword) + "\r") &&
                   expect("ocumentation") && idle();
        if (!started_) fail("the main menu did not come");
    }
    ~Program() {
        if (pid_ > 0) {
            // Esc to the menu bar, then Exit.
            terminal_->type("\033");
            terminal_->drain(200);
            terminal_->type("\033");
            terminal_->drain(200);
            terminal_->type("e");
            for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) terminal_->drain(100);
            if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
                ::kill(pid_, SIGTERM);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (master_ >= 0) ::close(master_);
        std::error_code error;
        if (!folder_.empty()) fs::remove_all(folder_, error);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    const fs::path& folder() const { return folder_; }
    const fs::path& project() const { return project_; }

    // Types keys; the output from here on is what the next expect looks at.
    bool type(const std::string& keys) {
        terminal_->mark();
        terminal_->type(keys);
        return true;
    }
    // The text has come in the output since the last keys.  (A menu item's
    // hotkey letter comes in a colour of its own: texts are taken from
    // behind it.)
    bool expect(const std::string& text) { return terminal_->waitFor(text, kWaitSeconds); }
    // The text has come since the last keys, without waiting.
    bool seen(const std::string& text) {
        terminal_->drain(1);
        return terminal_->output().find(text, terminal_->markPosition()) != std::string::npos;
    }
    // Waits until the program waits for a key: asleep, and no CPU time
    // taken for 100 ms, its output read meanwhile.
    bool idle() {
        const auto until = Clock::now() + std::chrono::seconds(kWaitSeconds);
        int64_t last = -1;
        int quiet = 0;
        while (Clock::now() < until) {
            terminal_->drain(20);
            const int64_t now = processCpuNs(pid_);
            const char state = processState(pid_);
            if (state == '?' || state == 'Z') return false;
            quiet = now == last && state == 'S' ? quiet + 1 : 0;
            if (quiet >= 5) return true;
            last = now;
        }
        return false;
    }
    // Back to the menu bar: Esc, one at a time (two in one read would be
    // one key with Alt), each when the program waits.
    void toMenuBar() {
        for (int i = 0; i < 3; ++i) {
            type("\033");
            idle();
        }
    }
    int64_t cpuNs() const { return processCpuNs(pid_); }
    void drain(int ms) { terminal_->drain(ms); }

    // Says what failed, with what the terminal got since the last keys.
    void fail(const char* what) {
        std::fprintf(stderr, "program_xref_link: %s; the terminal got:\n%s\n", what,
                     terminal_ ? terminal_->output().substr(terminal_->markPosition()).c_str() : "");
    }

private:
    fs::path folder_;
    fs::path project_;
    pid_t pid_ = -1;
    int master_ = -1;
    std::unique_ptr<Terminal> terminal_;
    bool started_ = false;
};

// --- the cross-reference printout ---

// The generated project of `blocks` program blocks of `units` units,
// PB001 on: the names of its blocks.
std::vector<std::string> writeXrefProject(const fs::path& project, int blocks, int units) {
    std::vector<std::string> names;
    for (int b = 1; b <= std::min(blocks, 255); ++b) {
        char name[16];
        std::snprintf(name, sizeof name, "PB%03d", b);
        const std::vector<uint8_t> bytes = xrefblocks::blockFileBytes(static_cast<uint16_t>(0x2000 | b), units);
        if (plat::replaceFile((project / (std::string(name) + ".BIN")).string(), std::span<const uint8_t>(bytes)) != 0)
            return {};
        names.emplace_back(name);
    }
    return names;
}

// "Print cross-reference table", "3, All operands" in the program, from
// the menu bar: its CPU time in milliseconds, or -1.  The first printout
// of a project is asked to make its page header and footer.
double printInProgram(Program& program, bool first) {
    std::error_code error;
    fs::remove(program.project() / kPrintFile, error);
    if (!(program.type("\033d") && program.expect("ralink configuration") && program.type("c") &&
          program.expect(", All operands") && program.idle())) {
        program.fail("the cross-reference menu did not come");
        return -1;
    }
    const int64_t before = program.cpuNs();
    program.type("3");
    if (first) {
        // The header's question takes the footer's place on the screen,
        // where only the letters that differ are drawn: it is answered
        // when the program waits again.
        if (!(program.expect("Create the default footer?") && program.type("\r") && program.idle() &&
              program.type("\r"))) {
            program.fail("the page templates were not offered");
            return -1;
        }
    }
    // The print file is made when the printout starts; the printout has
    // ended when the program waits for the next key.
    const auto until = Clock::now() + std::chrono::seconds(kWaitSeconds);
    while (!fs::exists(program.project() / kPrintFile, error) && Clock::now() < until) program.drain(5);
    if (!program.idle()) {
        program.fail("the printout did not end");
        return -1;
    }
    const int64_t after = program.cpuNs();
    const bool printed = fs::exists(program.project() / kPrintFile, error) &&
                         fs::file_size(program.project() / kPrintFile, error) > 0;
    program.toMenuBar();
    if (!printed) {
        program.fail("nothing was printed");
        return -1;
    }
    return static_cast<double>(after - before) / 1e6;
}

// The program's records in this process, on an in-memory screen: the
// program folder and the project as the program has them, a fail-safe
// program with its message files open and the printouts going into the
// same file of the project.
class InProcess {
public:
    InProcess(const fs::path& folder, const fs::path& project) {
        std::snprintf(programDirectory_, sizeof programDirectory_, "%s", folder.c_str());
        setProgramDirectoryText(programDirectory_);
        std::snprintf(projectPath_, sizeof projectPath_, "%s", project.c_str());
        g_programKind = benchprogram::kFailSafeProgram;
        g_headerUnits = 9;
        g_headerBytes = 36;
        applyOperandTables(benchprogram::kFailSafeProgram);
        session.projectPath = projectPath_;
        session.rememberedProjectPath = rememberedPath_;
        session.lastBlockName = blockName_;
        session.printerFile = printerFile_;
        setSessionStartValues(session);
        buffers_.attach(context);
        openMessageFiles();
        installUiHooks();
        g_printOutputKind = 4;
        std::snprintf(g_printDeviceName, kPathSize, "%s", kPrintFile);
    }
    ~InProcess() {
        g_printOutputKind = 0;
        g_printDeviceName[0] = '\0';
        g_uiHooks = defaultUiHooks();
        closeMessageFiles();
    }
    InProcess(const InProcess&) = delete;
    InProcess& operator=(const InProcess&) = delete;

    SessionRecord session;
    BlockContext context;
    EditorTables tables;

private:
    BenchScreen screen_{80, 25};
    char programDirectory_[kPathSize] = {};
    char projectPath_[kPathSize] = {};
    char rememberedPath_[kPathSize] = {};
    char blockName_[kLastBlockNameSize] = {};
    char printerFile_[kPathSize] = {};
    BenchBlockBuffers buffers_;
};

// The same printout in this process, through the documentation menu's
// code as the program's main loop runs it: this thread's CPU time in
// milliseconds, or -1.
double printInMemory(InProcess& here, const fs::path& project) {
    constexpr uint16_t kXrefPrintCode = 233;  // "3, All operands" printed
    const std::string printFile = (project / kPrintFile).string();
    std::remove(printFile.c_str());
    const double start = benchrun::threadCpuSeconds();
    const int16_t result = printDocumentation(here.tables, here.context, here.session, nullptr, nullptr,
                                              kXrefPrintCode);
    openPrintOutput(kClosePrintOutput, here.session);
    const double spent = (benchrun::threadCpuSeconds() - start) * 1e3;
    std::error_code error;
    if (result != 1 || !fs::exists(printFile, error) || fs::file_size(printFile, error) == 0) return -1;
    return spent;
}

// --- the link ---

// "Link project" in the program, from the menu bar: its CPU time in
// milliseconds, or -1.  A linked program that is current is linked again.
double linkInProgram(Program& program) {
    if (!(program.type("\033p") && program.expect("ink project") && program.idle())) {
        program.fail("the project menu did not come");
        return -1;
    }
    const int64_t before = program.cpuNs();
    program.type("l");
    const auto until = Clock::now() + std::chrono::seconds(kWaitSeconds);
    bool ended = false;
    while (!ended && Clock::now() < until) {
        program.drain(10);
        if (program.seen("Link again?")) program.type("y\r");
        ended = program.seen("End of link.");
    }
    if (!ended || !program.idle()) {
        program.fail("the link did not end with \"End of link.\"");
        return -1;
    }
    const int64_t after = program.cpuNs();
    // The report left, back to the menu bar.
    program.type("\r");
    program.idle();
    program.toMenuBar();
    return static_cast<double>(after - before) / 1e6;
}

// The link of its benchmark (link_project) in this process: the whole
// link in check mode, the linked program file written beside the project
// and removed, without a window or messages.  This thread's CPU time in
// milliseconds, or -1.
double linkInMemory(InProcess& here) {
    CommandWords words;
    words.word[0] = 7;
    const double start = benchrun::threadCpuSeconds();
    const uint16_t result = linkProject(here.tables, here.context, here.session, words);
    const double spent = (benchrun::threadCpuSeconds() - start) * 1e3;
    return result == 1 && words.word[3] == 0 && words.word[6] == 605 ? spent : -1;
}

// The ratios of two sets of times run by run.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return r;
}

void printRow(const char* what, const Spread& s) {
    std::printf("  %-40s %9.1f %9.1f %9.1f\n", what, s.median, s.min, s.max);
}

// The CPU times of each run: the program's, this process's doing the
// same, and the plain read of the files.  False, with a message, when the
// program or this process failed.
struct Runs {
    std::vector<double> inProgram, here, plain;
};
bool measureRuns(int runs, const char* what, const std::function<double()>& inProgram,
                 const std::function<double()>& here, const std::vector<std::string>& files, Runs& out) {
    for (int run = 0; run < runs; ++run) {
        const double p = inProgram();
        const double m = here();
        if (p < 0 || m < 0) {
            std::fprintf(stderr, "program_xref_link: the %s failed (%s)\n", what,
                         p < 0 ? "in the program" : "in memory");
            return false;
        }
        out.inProgram.push_back(p);
        out.here.push_back(m);
        out.plain.push_back(plainReadMs(files));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    bool linkOnly = false;
    int runs = 7;
    fs::path programFrom;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else if (std::strcmp(argv[i], "--link-only") == 0)
            linkOnly = true;
        else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
            programFrom = argv[++i];
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    if (smoke) runs = 1;
    // This process and zlkvg (its child) on the processor this one runs
    // on: the program and its floors are measured on the same one.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<unsigned>(std::max(0, ::sched_getcpu())), &one);
    ::sched_setaffinity(0, sizeof one, &one);
    const int xrefBlocks = smoke ? 16 : 255;
    const int xrefUnits = smoke ? 40 : xrefblocks::kBlockUnits;
    const int linkBlocks = smoke ? 10 : 255;
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;

    // The printout.
    if (!linkOnly) {
        std::vector<std::string> names;
        char pattern[] = "/tmp/zlkvg-xrefXXXXXX";
        Program program(pattern, programFrom, [&](const fs::path& project) {
            names = writeXrefProject(project, xrefBlocks, xrefUnits);
            return !names.empty();
        });
        if (!program.started()) return 1;
        const std::vector<std::string> files = blockFiles(program.project(), names);
        // The first printout makes the project's page templates; it is not
        // counted.
        if (printInProgram(program, true) < 0) return 1;
        Runs measured;
        {
            InProcess here(program.folder(), program.project());
            if (!measureRuns(
                    runs, "printout", [&] { return printInProgram(program, false); },
                    [&] { return printInMemory(here, program.project()); }, files, measured))
                return 1;
        }
        const std::vector<double>& inProgram = measured.inProgram;
        const std::vector<double>& inMemory = measured.here;
        const std::vector<double>& plain = measured.plain;
        // The in-memory printout was the last: its bytes, against the
        // program's of a printout more.
        std::error_code error;
        const auto inMemoryBytes = fs::file_size(program.project() / kPrintFile, error);
        if (printInProgram(program, false) < 0) return 1;
        const auto bytes = fs::file_size(program.project() / kPrintFile, error);
        if (bytes != inMemoryBytes) {
            std::fprintf(stderr, "program_xref_link: the program printed %llu bytes, this process %llu\n",
                         static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(inMemoryBytes));
            return 1;
        }
        const Spread p = spreadOf(inProgram), m = spreadOf(inMemory), r = spreadOf(plain);
        std::printf("Cross-reference printout, \"3, All operands\" of %d program blocks of %d units "
                    "(%llu bytes printed, the same in both), %d runs:\n",
                    xrefBlocks, xrefUnits, static_cast<unsigned long long>(bytes), runs);
        std::printf("  %-40s %9s %9s %9s\n", "CPU time in ms", "median", "min", "max");
        printRow("zlkvg on a terminal", p);
        printRow("the same printout on an in-memory screen", m);
        printRow("plain read of the block files", r);
        const Spread each = spreadOf(ratios(inProgram, inMemory));
        std::printf("  program / in-memory screen: %.2fx (goal at most 1.5x); run by run %.2fx (%.2fx to %.2fx)\n",
                    p.median / m.median, each.median, each.min, each.max);
        std::printf("  program / plain read: %.1fx, in-memory screen / plain read: %.1fx\n\n",
                    p.median / r.median, m.median / r.median);
    }

    // The link.
    {
        std::vector<std::string> names;
        char pattern[] = "/tmp/zlkvg-linkXXXXXX";
        Program program(pattern, programFrom, [&](const fs::path& project) {
            names = testing_support::writeLinkableProject(project.string(), linkBlocks);
            return !names.empty();
        });
        if (!program.started()) return 1;
        const std::vector<std::string> files = blockFiles(program.project(), names);
        Runs measured;
        {
            InProcess here(program.folder(), program.project());
            // The parameters the program takes from the project's DB002.
            testing_support::putControllerParameters(kParamsNoShutdownDb | kParamsNoBusConfig);
            const bool measuredAll = measureRuns(
                runs, "link", [&] { return linkInProgram(program); }, [&] { return linkInMemory(here); }, files,
                measured);
            clearControllerParameterArea();
            if (!measuredAll) return 1;
        }
        const std::vector<double>& inProgram = measured.inProgram;
        const std::vector<double>& inMemory = measured.here;
        const std::vector<double>& plain = measured.plain;
        const Spread p = spreadOf(inProgram), m = spreadOf(inMemory), r = spreadOf(plain);
        std::printf("Link of a linkable project of %d blocks (%zu block files), %d runs:\n", linkBlocks,
                    files.size(), runs);
        std::printf("  %-40s %9s %9s %9s\n", "CPU time in ms", "median", "min", "max");
        printRow("zlkvg on a terminal", p);
        printRow("its benchmark's link (check mode, here)", m);
        printRow("plain read of the block files", r);
        const Spread each = spreadOf(ratios(inProgram, plain));
        std::printf("  program / plain read: %.1fx (goal at most 3x); run by run %.1fx (%.1fx to %.1fx)\n",
                    p.median / r.median, each.median, each.min, each.max);
        std::printf("  its benchmark / plain read: %.1fx\n", m.median / r.median);
        std::printf("  program / its benchmark: %.2fx\n", p.median / m.median);
    }
    return status;
}
