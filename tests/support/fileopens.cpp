#include "fileopens.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace testing_support {

FileOpenCounter::FileOpenCounter(const std::string& directory) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The closes are watched too: the system merges two events that follow
    // each other alike, and an open between two closes never does.
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, directory.c_str(), IN_OPEN | IN_CLOSE);
}

FileOpenCounter::~FileOpenCounter() {
    if (fd_ >= 0) ::close(fd_);
}

std::map<std::string, int> FileOpenCounter::take() {
    std::map<std::string, int> opens;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            if ((event.mask & IN_OPEN) && !(event.mask & IN_ISDIR) && event.len > 0) ++opens[name];
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return opens;
}

}  // namespace testing_support
