// Counts the opens of the files in one directory through the kernel's
// file events (inotify), so that a test sees how often the program opened
// each file without any hook in the program.
#pragma once

#include <map>
#include <string>

namespace testing_support {

class FileOpenCounter {
public:
    // Watches the directory from now on.
    explicit FileOpenCounter(const std::string& directory);
    ~FileOpenCounter();
    FileOpenCounter(const FileOpenCounter&) = delete;
    FileOpenCounter& operator=(const FileOpenCounter&) = delete;

    bool watching() const { return watch_ >= 0; }
    // The opens of files (not of the directory itself) since the counter
    // was made or last read, by file name; the events are queued when the
    // file is opened, so every open made before the call is in it.
    std::map<std::string, int> take();

private:
    int fd_ = -1;
    int watch_ = -1;
};

}  // namespace testing_support
