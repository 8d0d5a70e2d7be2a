// Shared pieces of the tests: a system with injected answers, a temporary
// program directory, and the end of the process turned into an exception.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/memory_console.h"
#include "platform/system.h"

struct StartBlock;

namespace testing_support {

// Thrown by the process end while a test runs.
struct ProcessEnded : std::runtime_error {
    explicit ProcessEnded(int c) : std::runtime_error("process ended"), code(c) {}
    int code;
};

// Makes every end of the process throw ProcessEnded (and turns it back).
void catchProcessEnd(bool on);

class TestSystem : public plat::System {
public:
    // nullopt: the version cannot be read in that form.
    std::optional<plat::VersionInfo> extendedVersion = plat::VersionInfo{2, 5, 0, 0};
    std::optional<plat::VersionInfo> basicVersion = plat::VersionInfo{2, 5, 0, 0};
    std::string exePath;
    uint64_t clock = 0;
    // The local time that stands still for a test (block stamps and the
    // date on printed pages); nullopt: the machine's.
    std::optional<plat::LocalTime> localNow;

    bool getVersion(plat::VersionInfo& info, bool extended) override;
    std::string executablePath() override { return exePath; }
    uint64_t clockMs() override { return clock; }
    plat::LocalTime localTime() override { return localNow ? *localNow : plat::System::localTime(); }
};

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "zlkvg");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    bool exists(const std::string& name) const;
    // Copies the program's run-time text files from data/ into the folder.
    void copyProgramTexts() const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);
// Writes the bytes as the whole file (made or replaced).
void writeWholeFile(const std::string& path, const std::string& bytes);
// Writes JEMKX.TXT with the given texts (after a head comment) and its
// index of 1200 offsets into the folder.
void writeMessageFiles(const TempDir& dir, const std::map<uint16_t, std::string>& texts);
// Copies the program's run-time text files from data/ into a folder.
void copyProgramTexts(const std::string& folder);
// Frees what start-up allocated for the run (tests end the run early).
void freeRunTimeRecords(StartBlock& startBlock);
// Allocates, zeroed, what start-up allocates for the run (the arrays of the
// BlockContext and the texts of the SessionRecord), without the rest of
// start-up; freeRunTimeRecords frees it.  False when an allocation failed.
bool allocateRunTimeRecords(StartBlock& startBlock);
// Puts the main menu bar and its pull-downs back as built in: on their
// first items, with the delivery colours, every item shown and the option
// marks of the catalogue.  The records are static and keep all that from
// one test to the next.
void restoreMainMenu();
// Puts every popup menu back as built in: closed, on its first item, with
// its start colours and rows shown and hidden as at the program's start.
// The records are static and keep all that from one test to the next.
void restorePopupMenus();

}  // namespace testing_support
