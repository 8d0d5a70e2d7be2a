// Files and directories.
//
// Reads and writes are binary, without any translation.  Handles are small
// non-negative integers, -1 for none, as the program keeps them in its
// records.  Directory searches take DOS wildcards ('*' any run of
// characters, '?' exactly one) and match names without regard to case;
// "*.*" matches every name, with or without an extension.  Paths are POSIX
// paths; the system has one drive, the root.
//
// Names cross this layer converted.  Paths inside the program are code
// page 850, names on the disk UTF-8: every path handed in is written to the
// system as UTF-8, and every name or path handed back (directory entries,
// located files, the current directory) is code page 850.  A character that
// code page 850 lacks, or a byte sequence that is not UTF-8, comes back as
// '?', so such a file is listed but cannot be opened through the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Open flags, as the runtime's low-level file functions take them.
enum OpenFlags : int {
    kOpenRead = 0x0000,
    kOpenWrite = 0x0001,
    kOpenReadWrite = 0x0002,
    kOpenAppend = 0x0008,
    kOpenCreate = 0x0100,
    kOpenTruncate = 0x0200,
    kOpenExclusive = 0x0400,
};

// Permission of a created file.
enum FileMode : int {
    kModeRead = 0x0100,
    kModeWrite = 0x0080,
    kModeReadWrite = 0x0180,
};

// File attributes of a directory entry.
enum FileAttributes : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// A program path (code page 850) as the system's UTF-8 path.
std::string systemPath(std::string_view programPath);
// A system path or name (UTF-8) as the program's code page 850 text.  Only
// ASCII and code page 850's own characters map: the console glyphs of the
// control bytes (a smiley for 0x01, ...) become '?' like any other
// character it lacks, so that every name that comes back either names the
// same file again or none.
std::string programPath(std::string_view systemPath);

// Opens a file; the handle or -1 (lastFileError() tells why).
int fileOpen(const std::string& path, int flags, int mode = kModeReadWrite);
// Bytes read (0 at the end), or -1.
int fileRead(int handle, void* buffer, std::size_t count);
// Bytes written, or -1.
int fileWrite(int handle, const void* buffer, std::size_t count);
// For tests: the n-th fileWrite() from now (1 = the next) writes nothing
// and fails with a full disk (error 112); 0 clears the request.  Every
// fileWrite() counts, whatever file it writes.
void failFileWriteAt(int n);
// New position, or -1.  whence: 0 from the start, 1 from here, 2 from the end.
int64_t fileSeek(int handle, int64_t offset, int whence);
int64_t fileSize(int handle);
bool fileClose(int handle);
// Reads count bytes, going on after short reads: false when the file ends
// first or a read fails.
bool readExactly(int handle, void* buffer, std::size_t count);
// The whole of a file into `content`: false when it cannot be opened or
// read to its end (content then holds no reliable bytes).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& content);

// A file handle that is closed when it goes out of scope (or before, by
// close()).  An invalid handle (-1) is held as well: isOpen() tells.
class OpenFile {
public:
    explicit OpenFile(int handle) : handle_(handle) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int handle() const { return handle_; }
    bool isOpen() const { return handle_ >= 0; }
    // Closes now: false when the close reports an error.
    bool close() {
        const bool closed = handle_ < 0 || fileClose(handle_);
        handle_ = -1;
        return closed;
    }

private:
    int handle_;
};
// Flushes the file's data to the disk.
bool fileFlush(int handle);
// The Windows-style error number of the last failed file call.
int lastFileError();

bool fileExists(const std::string& path);
bool fileDelete(const std::string& path);
bool fileRename(const std::string& from, const std::string& to);
// Renames over an existing file in one step, so that the target is either
// the old file or the new one, never missing.
bool fileRenameReplacing(const std::string& from, const std::string& to);
// Gives the owner write permission.
bool fileMakeWritable(const std::string& path);

// One directory entry.  Times are seconds since 1970 (UTC).
struct FileEntry {
    std::string name;        // the name without its directory
    uint64_t size = 0;
    uint32_t attributes = 0;
    int64_t creationTime = 0;
    int64_t accessTime = 0;
    int64_t writeTime = 0;
    // The parts of a second of accessTime and writeTime, in nanoseconds (0
    // where the file system keeps whole seconds only).
    int32_t accessTimeNanoseconds = 0;
    int32_t writeTimeNanoseconds = 0;
};

// Status of one file; false when it does not exist.
bool fileStatus(const std::string& path, FileEntry& entry);
// Sets a file's access and modification times.
bool setFileTimes(const std::string& path, int64_t accessTime, int64_t writeTime);
// The same at full resolution: the access and write times of the entry,
// with their parts of a second.
bool setFileTimes(const std::string& path, const FileEntry& times);

// DOS wildcard match of a name, without regard to the case of a..z and
// A..Z; other bytes of code page 850 must be equal.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// A directory search: first() takes a path whose last part may hold
// wildcards ("/proj/OB???.BIN"); entries come in name order.
class DirectorySearch {
public:
    DirectorySearch() = default;
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;
    bool first(const std::string& pathPattern, FileEntry& entry);
    bool next(FileEntry& entry);
    void close();
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
    std::string directory_;
    std::string pattern_;
    struct State;
    State* state_ = nullptr;
};

// Finds an existing file by the name in the last part of `path`, without
// regard to case: of names that differ only in case the one written exactly
// is taken, else the first in name order.  True and the file's path in
// `found` (its directory as given, its name as on the disk); false when no
// such file exists, and `found` is then `path` itself, the name a new file
// gets.
bool locateFile(const std::string& path, std::string& found);

// Writes the whole file safely: the data goes into a new, uniquely named
// temporary file beside the target, which is flushed to the disk and then
// renamed over the target, keeping the target's permission bits.  When any
// step fails the temporary file is removed and the target stays as it was.
// 0 on success, else a Windows-style error number.
int replaceFile(const std::string& path, std::span<const uint8_t> data);

// The steps of replaceFile() and of a ReplacementFile at which a test can
// make them fail.  The failure hits the next replaceFile() call or the next
// ReplacementFile created, at the first time that reaches the step.
enum class ReplaceStep { None, Create, Write, Seek, Flush, Rename };
void failReplaceFileAt(ReplaceStep step);
// The same, failing only the n-th time (1 = the first) that the next
// ReplacementFile reaches the step, so that a test can hit one write or
// seek of many.
void failReplaceFileAt(ReplaceStep step, int occurrence);

// For tests: while a trace is given, every ReplacementFile notes each
// create, write and seek it does (the offset it writes at or moves to and
// the byte count), and each commit; nullptr stops the trace.
struct ReplaceTraceEntry {
    ReplaceStep step = ReplaceStep::None;
    int64_t offset = 0;
    std::size_t count = 0;
};
void traceReplacementFiles(std::vector<ReplaceTraceEntry>* trace);

// The same safe replacement for a file that is written piece by piece and
// may be rewritten in place before it is finished: create() opens a new,
// uniquely named temporary file beside the target, write() and seek() work
// on it, and commit() flushes it and renames it over the target, keeping
// the target's permission bits.  Until commit() has succeeded the target is
// untouched; a ReplacementFile that goes out of scope uncommitted (or on
// discard()) removes its temporary file.  Each call gives 0 or a
// Windows-style error number (also left in lastFileError()); after a
// failure the file is discarded and every further call fails.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int create(const std::string& path);
    // Writes all of count bytes at the current position.
    int write(const void* data, std::size_t count);
    // Moves to the offset from the file's start.
    int seek(int64_t offset);
    int commit();
    void discard();
    bool isOpen() const { return fd_ >= 0; }
    // The temporary file's path as the system names it (for tests).
    const std::string& temporaryPath() const { return temp_; }

private:
    int fail(int err);
    // True when the step is to fail now (counting its occurrences).
    bool failsAt(ReplaceStep step);
    void note(ReplaceStep step, int64_t offset, std::size_t count);
    int fd_ = -1;
    int64_t offset_ = 0;
    std::string target_;   // system path
    std::string temp_;     // system path
    ReplaceStep failAt_ = ReplaceStep::None;
    int failOccurrence_ = 1;
    bool hasMode_ = false;
    uint32_t mode_ = 0;
};

std::string currentDirectory();
bool changeDirectory(const std::string& path);
bool makeDirectory(const std::string& path);
// Removes an empty directory.
bool removeDirectory(const std::string& path);

// The drives: one, the root "/".
std::string driveList();
// The short form of a path: the path itself.
std::string shortPathName(const std::string& path);
enum class MediaType { Unknown, Removable, FixedDisk, Remote };
MediaType mediaType(const std::string& path);

// An exclusive lock on the program directory, held by one program at a
// time through the file "ZLKVG.LCK" in it.  The file is never deleted.
class DirectoryLock {
public:
    DirectoryLock() = default;
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // true when the lock was taken; otherwise reason says why (another
    // program holds it, or the lock file could not be made).
    bool acquire(const std::string& directory, std::string& reason);
    void release();
    bool held() const { return handle_ >= 0; }

private:
    int handle_ = -1;
};

inline constexpr const char* kLockFileName = "ZLKVG.LCK";

}  // namespace plat
