// Runs the cases of a GoogleTest program in a few shard processes instead
// of one process per case, and still gives CTest one test per case:
//
//   gtestrun discover <name> <program> <shards> <folder> <ctest file>
//                     <working directory> <environment> <timeout> <processors>
//       Lists the program's cases (--gtest_list_tests), splits them into
//       <shards> runs of neighbouring cases (each run is a stretch of the
//       order in which the whole program runs them), writes each run's
//       case list into <folder>/<name>.<k>.shard, and writes <ctest file>:
//       for each run a test "<name>/shard-<k>-of-<n>" that is the setup of
//       a CTest fixture, and for each case a test named as the case that needs its
//       run's fixture.  <environment> is the runs' environment as CTest
//       takes it ("NAME=value;NAME=value"), <timeout> the seconds one
//       program process may take before it is stopped, <processors> the
//       CTest slots a run takes.
//
//   gtestrun run <program> <shard file> <results file> <timeout>
//       Runs the program once over the shard's cases and writes each
//       case's verdict and output into the results file.  A process that
//       crashes or hangs in a case puts the blame on that case, and the
//       cases it never reached run in a new process; a process that fails
//       after its cases have passed (a leak found at exit) has each of them
//       run alone to find the one that fails.  Exit status 0 when every
//       failure has been put on a case (the case tests report it), 1 when
//       the run failed in a way that no single case shows, 2 on a usage or
//       system error.
//
//   gtestrun check <results file> <program> <case>
//       Prints what the case printed and ends with status 0 when it passed,
//       77 when it was skipped and 1 when it failed or has no result.
//
// The results file ("gtestrun results 1"):
//
//   line 1   gtestrun results 1 <program's modification time in ns> <size>
//   records  "<verdict> <name length> <output length>\n" followed by the
//            name's and the output's bytes; verdict is passed, skipped or
//            failed
//
// The program's time and size tie the results to the program that made
// them: a check against results of an older build fails instead of
// reporting a stale pass.  The file is replaced whole, so a run that dies
// leaves no half-written results.
//
// The shard file:
//
//   line 1   filter <the --gtest_filter value that selects the shard>
//   lines    case <a case's full name>, in the order the program runs them
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSkipped = 77;
constexpr const char* kResultsMagic = "gtestrun results 1";

enum class Verdict { Passed, Skipped, Failed };

const char* verdictName(Verdict v) {
    switch (v) {
        case Verdict::Passed: return "passed";
        case Verdict::Skipped: return "skipped";
        case Verdict::Failed: return "failed";
    }
    return "failed";
}

struct Result {
    Verdict verdict = Verdict::Failed;
    std::string output;
};

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Writes the file beside its place and renames it there, so that a reader
// sees the old file or the new one, never a part.
bool replaceWhole(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << content;
        out.flush();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The program's identity as the results record it.
std::string programStamp(const std::string& program) {
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) return "missing";
    const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return std::to_string(ns) + " " + std::to_string(static_cast<long long>(st.st_size));
}

// ---------------------------------------------------------------------------
// Running a program
// ---------------------------------------------------------------------------

struct Ended {
    bool timedOut = false;
    bool signalled = false;
    int code = 0;  // exit status, or the signal's number
};

std::string describe(const Ended& e, int timeout) {
    if (e.timedOut) return "did not end within " + std::to_string(timeout) + " s and was stopped";
    if (e.signalled) return std::string("was ended by signal ") + std::to_string(e.code) + " (" + strsignal(e.code) + ")";
    return "ended with exit status " + std::to_string(e.code);
}

// Runs the program with the arguments, its standard output and error into
// the log file, and waits for its end, at most `timeout` seconds; a program
// still running then is killed.
bool runProgram(const std::vector<std::string>& argv, const std::string& log, int timeout, Ended& ended) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::fprintf(stderr, "gtestrun: cannot write %s: %s\n", log.c_str(), std::strerror(errno));
        return false;
    }
    // SIGCHLD is blocked and then waited for, so the wait needs no polling.
    sigset_t childSet, oldSet;
    sigemptyset(&childSet);
    sigaddset(&childSet, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSet, &oldSet);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out);
        sigprocmask(SIG_SETMASK, &oldSet, nullptr);
        return false;
    }
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &oldSet, nullptr);
        // The cases to run are the filter's alone: no sharding or repeating
        // of GoogleTest's own from the caller's environment.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_REPEAT", "GTEST_SHUFFLE"})
            ::unsetenv(name);
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "gtestrun: cannot start %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(out);
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ended.timedOut = true;
            break;
        }
        const timespec wait{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        ::sigtimedwait(&childSet, nullptr, &wait);
    }
    sigprocmask(SIG_SETMASK, &oldSet, nullptr);
    if (!ended.timedOut) {
        ended.signalled = WIFSIGNALED(status);
        ended.code = ended.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading a program's output
// ---------------------------------------------------------------------------

// What one process printed, case by case.  GoogleTest opens a case with
// "[ RUN      ] <name>" at the start of a line and closes it with
// "[       OK ] <name>", "[  SKIPPED ] <name>" or "[  FAILED  ] <name>",
// followed by the end of the line, a blank (the time) or a comma (the
// parameter); a case's own output without a final line feed may stand
// before the closing mark on its line.  "[==========] ... ran." ends the
// cases; what follows it (the summary, a leak report) is the epilogue.
struct Transcript {
    std::map<std::string, Result> finished;
    std::vector<std::string> started;  // in order, finished or not
    std::string unfinished;            // the case the process ended in
    std::string unfinishedOutput;
    bool summary = false;
    std::string epilogue;
};

bool closesCase(std::string_view line, std::string_view name, Verdict& verdict) {
    static const std::pair<std::string_view, Verdict> marks[] = {
        {"[       OK ] ", Verdict::Passed},
        {"[  SKIPPED ] ", Verdict::Skipped},
        {"[  FAILED  ] ", Verdict::Failed},
    };
    for (const auto& [mark, v] : marks) {
        size_t at = 0;
        while ((at = line.find(mark, at)) != std::string_view::npos) {
            const std::string_view rest = line.substr(at + mark.size());
            if (rest.substr(0, name.size()) == name &&
                (rest.size() == name.size() || rest[name.size()] == ' ' || rest[name.size()] == ',')) {
                verdict = v;
                return true;
            }
            at += mark.size();
        }
    }
    return false;
}

Transcript readTranscript(const std::string& text) {
    Transcript t;
    constexpr std::string_view kRun = "[ RUN      ] ";
    std::string current;
    size_t caseStart = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        if (current.empty()) {
            if (line.substr(0, kRun.size()) == kRun) {
                current = std::string(line.substr(kRun.size()));
                caseStart = pos;
                t.started.push_back(current);
            } else if (line.substr(0, 13) == "[==========] " && line.find(" ran.") != std::string_view::npos) {
                t.summary = true;
                t.epilogue = text.substr(next);
                return t;
            }
        } else {
            Verdict verdict;
            if (closesCase(line, current, verdict)) {
                t.finished[current] = {verdict, text.substr(caseStart, next - caseStart)};
                current.clear();
            }
        }
        pos = next;
    }
    if (!current.empty()) {
        t.unfinished = current;
        t.unfinishedOutput = text.substr(caseStart);
    }
    return t;
}

// ---------------------------------------------------------------------------
// Shards and filters
// ---------------------------------------------------------------------------

// A case's full name is "<suite>.<case>"; neither part holds a dot (a
// parameterised suite or case carries its prefix or index after a slash).
std::string suiteOf(const std::string& name) { return name.substr(0, name.find('.')); }

// The --gtest_filter value that selects exactly `chosen` among `all` (the
// program's runnable cases): a suite whose every runnable case is chosen
// is named as "Suite.*", the others case by case.
std::string filterFor(const std::vector<std::string>& all, const std::vector<std::string>& chosen) {
    std::map<std::string, size_t> suiteSize;
    for (const std::string& name : all) ++suiteSize[suiteOf(name)];
    std::map<std::string, size_t> chosenInSuite;
    for (const std::string& name : chosen) ++chosenInSuite[suiteOf(name)];
    std::string filter;
    std::set<std::string> named;
    for (const std::string& name : chosen) {
        const std::string suite = suiteOf(name);
        std::string pattern = name;
        if (chosenInSuite[suite] == suiteSize[suite]) {
            if (!named.insert(suite).second) continue;
            pattern = suite + ".*";
        }
        if (!filter.empty()) filter += ':';
        filter += pattern;
    }
    return filter;
}

bool isDisabled(const std::string& suite, const std::string& test) {
    auto disabled = [](const std::string& part) {
        return part.rfind("DISABLED_", 0) == 0 || part.find("/DISABLED_") != std::string::npos;
    };
    return disabled(suite) || disabled(test);
}

struct Shard {
    std::string filter;
    std::vector<std::string> cases;
};

bool readShard(const std::string& path, Shard& shard) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line.rfind("filter ", 0) != 0) return false;
    shard.filter = line.substr(7);
    while (std::getline(in, line))
        if (line.rfind("case ", 0) == 0) shard.cases.push_back(line.substr(5));
    return !shard.cases.empty();
}

// ---------------------------------------------------------------------------
// run
// ---------------------------------------------------------------------------

std::vector<std::string> caseArguments(const std::string& program, const std::string& filter) {
    return {program, "--gtest_filter=" + filter, "--gtest_color=no", "--gtest_print_time=1"};
}

int runShard(const std::string& program, const std::string& shardPath, const std::string& resultsPath,
             int timeout) {
    std::remove(resultsPath.c_str());
    Shard shard;
    if (!readShard(shardPath, shard)) {
        std::fprintf(stderr, "gtestrun: %s is not a shard file\n", shardPath.c_str());
        return 2;
    }
    const std::string log = resultsPath + ".log";
    std::map<std::string, Result> results;
    std::vector<std::string> pending = shard.cases;
    std::string filter = shard.filter;
    std::string unexplained;  // a failure that no single case shows
    int processes = 0;

    // Runs one case alone: its verdict is that of its own process.
    auto runAlone = [&](const std::string& name) -> Result {
        Ended ended;
        std::string text;
        ++processes;
        if (!runProgram(caseArguments(program, name), log, timeout, ended) || !readWhole(log, text))
            return {Verdict::Failed, "gtestrun: could not run the case alone\n"};
        const Transcript t = readTranscript(text);
        const auto found = t.finished.find(name);
        const bool clean = !ended.timedOut && !ended.signalled && t.summary && found != t.finished.end() &&
                           (ended.code == 0 ? found->second.verdict != Verdict::Failed
                                            : ended.code == 1 && found->second.verdict == Verdict::Failed);
        if (clean) return found->second;
        return {Verdict::Failed, text + "\n[gtestrun] The case's own process " + describe(ended, timeout) + ".\n"};
    };

    while (!pending.empty()) {
        Ended ended;
        std::string text;
        ++processes;
        if (!runProgram(caseArguments(program, filter), log, timeout, ended) || !readWhole(log, text)) return 2;
        const Transcript t = readTranscript(text);
        bool anyFailed = false;
        std::vector<std::string> passedHere;
        for (const auto& [name, result] : t.finished) {
            results[name] = result;
            if (result.verdict == Verdict::Failed) anyFailed = true;
            if (result.verdict == Verdict::Passed) passedHere.push_back(name);
        }
        if (!t.unfinished.empty()) {
            // The process died or hung in this case: it takes the blame.
            results[t.unfinished] = {Verdict::Failed, t.unfinishedOutput + "\n[gtestrun] The test process " +
                                                          describe(ended, timeout) + " during this case.\n"};
        }
        const std::set<std::string> started(t.started.begin(), t.started.end());
        std::vector<std::string> left;
        for (const std::string& name : pending)
            if (started.count(name) == 0) left.push_back(name);
        if (t.started.empty()) {
            // Nothing ran: the process failed before its first case.
            for (const std::string& name : pending)
                results[name] = {Verdict::Failed, text + "\n[gtestrun] The test process " + describe(ended, timeout) +
                                                      " before this case started.\n"};
            break;
        }
        const bool endedAsItsCasesSay =
            t.unfinished.empty() && t.summary && !ended.timedOut && !ended.signalled &&
            (ended.code == 0 ? !anyFailed : ended.code == 1 && anyFailed);
        if (t.unfinished.empty() && !endedAsItsCasesSay) {
            // The process failed after its cases (a leak found at exit, a
            // fault in a destructor): each case that passed runs alone.
            std::printf("The test process %s although its cases ended as follows; each passed case runs alone.\n",
                        describe(ended, timeout).c_str());
            bool found = false;
            for (const std::string& name : passedHere) {
                Result alone = runAlone(name);
                if (alone.verdict == Verdict::Failed) found = true;
                results[name] = alone;
            }
            if (!found)
                unexplained += "The test process " + describe(ended, timeout) +
                               ", and no case fails on its own. What it printed after its cases:\n" + t.epilogue;
        }
        pending = left;
        // The rest by name: a suite may reach into the next shard.
        filter.clear();
        for (const std::string& name : pending) filter += (filter.empty() ? "" : ":") + name;
    }

    std::string out = std::string(kResultsMagic) + " " + programStamp(program) + "\n";
    size_t passed = 0, skipped = 0;
    std::vector<std::string> failed;
    for (const std::string& name : shard.cases) {
        auto it = results.find(name);
        Result r = it != results.end() ? it->second
                                       : Result{Verdict::Failed, "[gtestrun] The case did not run in its shard.\n"};
        if (r.verdict == Verdict::Passed) ++passed;
        if (r.verdict == Verdict::Skipped) ++skipped;
        if (r.verdict == Verdict::Failed) failed.push_back(name);
        out += std::string(verdictName(r.verdict)) + " " + std::to_string(name.size()) + " " +
               std::to_string(r.output.size()) + "\n" + name + r.output;
    }
    if (!replaceWhole(resultsPath, out)) {
        std::fprintf(stderr, "gtestrun: cannot write %s\n", resultsPath.c_str());
        return 2;
    }
    std::printf("%zu cases in %d process%s: %zu passed, %zu skipped, %zu failed\n", shard.cases.size(), processes,
                processes == 1 ? "" : "es", passed, skipped, failed.size());
    for (const std::string& name : failed) std::printf("  failed: %s\n", name.c_str());
    if (!unexplained.empty()) {
        std::printf("%s", unexplained.c_str());
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// check
// ---------------------------------------------------------------------------

int checkCase(const std::string& resultsPath, const std::string& program, const std::string& name) {
    std::string text;
    if (!readWhole(resultsPath, text)) {
        std::printf("No results in %s: the shard run that holds %s did not finish.\n", resultsPath.c_str(),
                    name.c_str());
        return 1;
    }
    const size_t headerEnd = text.find('\n');
    const std::string header = text.substr(0, headerEnd);
    if (header != std::string(kResultsMagic) + " " + programStamp(program)) {
        std::printf("The results in %s are not those of the current %s: run its shard again.\n",
                    resultsPath.c_str(), program.c_str());
        return 1;
    }
    size_t pos = headerEnd == std::string::npos ? text.size() : headerEnd + 1;
    while (pos < text.size()) {
        const size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string::npos) break;
        std::istringstream head(text.substr(pos, lineEnd - pos));
        std::string verdict;
        size_t nameLength = 0, outputLength = 0;
        if (!(head >> verdict >> nameLength >> outputLength)) break;
        const size_t nameAt = lineEnd + 1;
        if (nameAt + nameLength + outputLength > text.size()) break;
        if (text.compare(nameAt, nameLength, name) == 0 && nameLength == name.size()) {
            std::fwrite(text.data() + nameAt + nameLength, 1, outputLength, stdout);
            if (verdict == "passed") return 0;
            if (verdict == "skipped") return kSkipped;
            return 1;
        }
        pos = nameAt + nameLength + outputLength;
    }
    std::printf("%s has no result in %s.\n", name.c_str(), resultsPath.c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// discover
// ---------------------------------------------------------------------------

// A CMake bracket argument that holds the text as it stands.
std::string quoted(const std::string& text) {
    std::string eq = "=";
    while (text.find("]" + eq + "]") != std::string::npos) eq += "=";
    return "[" + eq + "[" + text + "]" + eq + "]";
}

int discover(const std::string& name, const std::string& program, int shards, const std::string& folder,
             const std::string& ctestFile, const std::string& workingDirectory, const std::string& environment,
             int timeout, int processors, const std::string& self) {
    const std::string log = folder + "/" + name + ".list";
    Ended ended;
    std::string listing;
    const bool listed = runProgram({program, "--gtest_list_tests"}, log, timeout, ended) &&
                        readWhole(log, listing) && !ended.timedOut && !ended.signalled && ended.code == 0;
    std::ostringstream ctest;
    ctest << "# Made by gtestrun discover from " << program << "; made again when it changes.\n";
    if (!listed) {
        // The listing itself becomes the failing test, so its output shows.
        ctest << "add_test(" << quoted(name + "/list") << " " << quoted(program) << " --gtest_list_tests)\n"
              << "set_tests_properties(" << quoted(name + "/list") << " PROPERTIES ENVIRONMENT "
              << quoted(environment) << ")\n";
        return replaceWhole(ctestFile, ctest.str()) ? 0 : 2;
    }

    // Suites stand at the start of a line ("Suite.", perhaps followed by
    // "  # TypeParam = ..."), their cases below, indented by two blanks.
    std::vector<std::string> runnable, disabled;
    std::string suite;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t comment = line.find("  #");
        if (comment != std::string::npos) line.erase(comment);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        if (line[0] != ' ') {
            suite = line.back() == '.' ? line.substr(0, line.size() - 1) : line;
            continue;
        }
        const std::string test = line.substr(line.find_first_not_of(' '));
        (isDisabled(suite, test) ? disabled : runnable).push_back(suite + "." + test);
    }

    const size_t count = runnable.size();
    const size_t runs = std::min(static_cast<size_t>(std::max(shards, 1)), std::max<size_t>(count, 1));
    for (size_t k = 0; k < runs && count > 0; ++k) {
        const std::vector<std::string> cases(runnable.begin() + static_cast<long>(k * count / runs),
                                             runnable.begin() + static_cast<long>((k + 1) * count / runs));
        const std::string base = folder + "/" + name + "." + std::to_string(k + 1);
        std::string shardText = "filter " + filterFor(runnable, cases) + "\n";
        for (const std::string& c : cases) shardText += "case " + c + "\n";
        if (!replaceWhole(base + ".shard", shardText)) return 2;
        const std::string shardTest = name + "/shard-" + std::to_string(k + 1) + "-of-" + std::to_string(runs);
        const std::string fixture = name + ".shard" + std::to_string(k + 1);
        ctest << "add_test(" << quoted(shardTest) << " " << quoted(self) << " run " << quoted(program) << " "
              << quoted(base + ".shard") << " " << quoted(base + ".results") << " " << timeout << ")\n"
              << "set_tests_properties(" << quoted(shardTest) << " PROPERTIES FIXTURES_SETUP " << quoted(fixture)
              << " ENVIRONMENT " << quoted(environment) << " WORKING_DIRECTORY " << quoted(workingDirectory)
              << " LABELS " << quoted(name) << " PROCESSORS " << processors << " COST 1000)\n";
        for (const std::string& c : cases) {
            ctest << "add_test(" << quoted(c) << " " << quoted(self) << " check " << quoted(base + ".results")
                  << " " << quoted(program) << " " << quoted(c) << ")\n"
                  << "set_tests_properties(" << quoted(c) << " PROPERTIES FIXTURES_REQUIRED " << quoted(fixture)
                  << " SKIP_RETURN_CODE " << kSkipped << " LABELS " << quoted(name) << ")\n";
        }
    }
    for (const std::string& c : disabled) {
        ctest << "add_test(" << quoted(c) << " " << quoted(program) << " " << quoted("--gtest_filter=" + c) << ")\n"
              << "set_tests_properties(" << quoted(c) << " PROPERTIES DISABLED TRUE LABELS " << quoted(name)
              << ")\n";
    }
    return replaceWhole(ctestFile, ctest.str()) ? 0 : 2;
}

// This program's own path, for the tests that the ctest file names.
std::string selfPath(const char* argv0) {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return argv0;
    return std::string(path, static_cast<size_t>(n));
}

int usage() {
    std::fprintf(stderr,
                 "usage: gtestrun discover <name> <program> <shards> <folder> <ctest file> <working directory> "
                 "<environment> <timeout> <processors>\n"
                 "       gtestrun run <program> <shard file> <results file> <timeout>\n"
                 "       gtestrun check <results file> <program> <case>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "discover" && argc == 11)
        return discover(argv[2], argv[3], std::atoi(argv[4]), argv[5], argv[6], argv[7], argv[8],
                        std::atoi(argv[9]), std::atoi(argv[10]), selfPath(argv[0]));
    if (command == "run" && argc == 6) return runShard(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (command == "check" && argc == 5) return checkCase(argv[2], argv[3], argv[4]);
    return usage();
}
