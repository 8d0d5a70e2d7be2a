/*
 * Starts the browser as a child process whose standard output is a pipe, gathers what it writes
 * until the pipe ends, and only then collects the exit status that decides the result.
 */
#include "browser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport.h"

namespace testing_support {

bool runHeadlessChromium(const std::vector<std::string>& arguments, std::string& output) {
    // A profile folder of its own, so that runs side by side do not meet.
    TempDir profile("chromium");
    std::vector<std::string> line = {kChromium, "--headless", "--disable-gpu", "--no-first-run",
                                     "--user-data-dir=" + profile.path()};
    if (geteuid() == 0) line.push_back("--no-sandbox");
    line.insert(line.end(), arguments.begin(), arguments.end());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (std::string& a : line) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(kChromium, argv.data());
        // Reached only when execv fails; the parent then finds 127 as the exit status and returns
        // false.
        _exit(127);
    }
    // The parent's own write end has to be closed before the loop, or read would never report the
    // end of the output.
    close(pipeEnds[1]);
    output.clear();
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
