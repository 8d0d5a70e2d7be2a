// Files and directories on Linux.
//
// The low-level calls are thin wrappers over the POSIX descriptor calls:
// no text translation, every descriptor opened close-on-exec so that a
// started child (the print queue client) does not inherit the program's
// files or its directory lock.  Failures leave a Windows-style error number
// behind, as the callers compare against those numbers.
//
// Every path goes to the system through systemPath() (code page 850 to
// UTF-8) and every name that comes back through programPath() (UTF-8 to
// code page 850), so the rest of the program sees code page 850 only.

#include "platform/files.h"
#include "platform/folderlisting.h"

#include "platform/codepage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Windows error numbers that the program's callers know.
constexpr int kErrFileNotFound = 2;
constexpr int kErrPathNotFound = 3;
constexpr int kErrTooManyOpenFiles = 4;
constexpr int kErrAccessDenied = 5;
constexpr int kErrInvalidHandle = 6;
constexpr int kErrNotEnoughMemory = 8;
constexpr int kErrNoMoreFiles = 18;
constexpr int kErrWriteProtect = 19;
constexpr int kErrGenFailure = 31;
constexpr int kErrFileExists = 80;
constexpr int kErrInvalidParameter = 87;
constexpr int kErrDiskFull = 112;

thread_local int t_lastError = 0;

int windowsError(int err) {
    switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE: return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case EROFS: return kErrWriteProtect;
    case ENOSPC: return kErrDiskFull;
    case EEXIST: return kErrFileExists;
    case EINVAL: return kErrInvalidParameter;
    default: return kErrGenFailure;
    }
}

// Records the current errno as the last file error; returns the Windows
// number so that callers can pass it on.
int noteErrno() {
    t_lastError = windowsError(errno);
    return t_lastError;
}

int noteError(int err) {
    t_lastError = windowsError(err);
    return t_lastError;
}

// A descriptor-sized count: the calls return int, so one call moves at
// most INT_MAX bytes.
std::size_t clampCount(std::size_t count) {
    return std::min<std::size_t>(count, static_cast<std::size_t>(INT_MAX));
}

// Writes all of count bytes unless an error stops it; the bytes written.
// errno tells why when fewer than count were written.
std::size_t writeAll(int fd, const void* buffer, std::size_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done;
        }
        if (n == 0) {
            // A regular file never takes nothing without an error; treat it
            // as a full disk rather than loop for ever.
            errno = ENOSPC;
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void fillEntry(const struct stat& st, FileEntry& entry) {
    const bool isDirectory = S_ISDIR(st.st_mode);
    entry.size = isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
    entry.attributes = 0;
    if (isDirectory) entry.attributes |= kAttrDirectory;
    if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
    // Linux keeps no creation time that every file system offers; the
    // status change time is the nearest.
    entry.creationTime = static_cast<int64_t>(st.st_ctim.tv_sec);
    entry.accessTime = static_cast<int64_t>(st.st_atim.tv_sec);
    entry.writeTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    entry.accessTimeNanoseconds = static_cast<int32_t>(st.st_atim.tv_nsec);
    entry.writeTimeNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
}

// The last component of a path, without trailing slashes.
std::string baseName(const std::string& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? std::string() : std::string("/");
    std::size_t start = path.find_last_of('/', end);
    start = (start == std::string::npos) ? 0 : start + 1;
    return path.substr(start, end - start + 1);
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

ReplaceStep g_failReplaceAt = ReplaceStep::None;
int g_failReplaceOccurrence = 1;
std::vector<ReplaceTraceEntry>* g_replaceTrace = nullptr;
// Writes left before the one that fails on request; 0 = none is to fail.
int g_failWriteIn = 0;
unsigned g_tempCounter = 0;

// Names the program adds to a folder or removes from it (system paths),
// entered in the folder's listing while a FolderListingScope keeps one.
void noteAdded(const std::string& path, unsigned char type = DT_UNKNOWN);
void noteRemoved(const std::string& path);

}  // namespace

// --- Names at the boundary ---

std::string systemPath(std::string_view path) {
    // Control bytes stay as they are; every other byte is its character.
    return cp850ToUtf8(path);
}

std::string programPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        char32_t cp;
        const int used = decodeUtf8(path, cp);
        if (used == 0) {
            // The name ends inside a character.
            out += '?';
            break;
        }
        path.remove_prefix(static_cast<std::size_t>(used));
        // Below 0x80 a byte is itself.  Above, only a character of code
        // page 850's upper half is taken: the table also maps the console
        // glyphs back to control bytes, and a name made that way would
        // open another file than the one listed.
        const int byte = cp < 0x80 ? static_cast<int>(cp) : unicodeToCp850(cp);
        out += (cp >= 0x80 && byte < 0x80) ? '?' : static_cast<char>(byte);
    }
    return out;
}

// --- Low-level file calls ---

int fileOpen(const std::string& path, int flags, int mode) {
    int oflags = O_CLOEXEC;
    switch (flags & 0x3) {
    case kOpenRead: oflags |= O_RDONLY; break;
    case kOpenWrite: oflags |= O_WRONLY; break;
    case kOpenReadWrite: oflags |= O_RDWR; break;
    default: noteError(EINVAL); return -1;
    }
    if (flags & kOpenAppend) oflags |= O_APPEND;
    if (flags & kOpenCreate) oflags |= O_CREAT;
    if (flags & kOpenTruncate) oflags |= O_TRUNC;
    if (flags & kOpenExclusive) oflags |= O_EXCL;
    // Without write permission a created file is read-only; the umask
    // narrows either further.
    const mode_t perms = (mode & kModeWrite) ? 0644 : 0444;
    const std::string file = systemPath(path);
    int fd;
    do {
        fd = ::open(file.c_str(), oflags, perms);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) noteErrno();
    else if (oflags & O_CREAT) noteAdded(file);
    return fd;
}

int fileRead(int handle, void* buffer, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(handle, buffer, clampCount(count));
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) {
            noteErrno();
            return -1;
        }
    }
}

void failFileWriteAt(int n) { g_failWriteIn = n > 0 ? n : 0; }

int fileWrite(int handle, const void* buffer, std::size_t count) {
    if (g_failWriteIn > 0 && --g_failWriteIn == 0) {
        noteError(ENOSPC);
        return -1;
    }
    count = clampCount(count);
    std::size_t done = writeAll(handle, buffer, count);
    if (done < count) {
        noteErrno();
        // Part of the data went out: the short count tells the caller, a
        // nothing at all is a plain failure.
        if (done == 0) return -1;
    }
    return static_cast<int>(done);
}

int64_t fileSeek(int handle, int64_t offset, int whence) {
    int how;
    switch (whence) {
    case 0: how = SEEK_SET; break;
    case 1: how = SEEK_CUR; break;
    case 2: how = SEEK_END; break;
    default: noteError(EINVAL); return -1;
    }
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), how);
    if (pos < 0) {
        noteErrno();
        return -1;
    }
    return static_cast<int64_t>(pos);
}

int64_t fileSize(int handle) {
    struct stat st;
    if (::fstat(handle, &st) != 0) {
        noteErrno();
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool readExactly(int handle, void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int n = fileRead(handle, out, count);
        if (n <= 0) return false;
        out += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& content) {
    content.clear();
    if (path.empty()) return false;
    const int handle = fileOpen(path, kOpenRead);
    if (handle < 0) return false;
    const int64_t size = fileSize(handle);
    bool whole = size >= 0;
    if (whole && size > 0) {
        content.resize(static_cast<std::size_t>(size));
        whole = readExactly(handle, content.data(), content.size());
    }
    fileClose(handle);
    return whole;
}

bool fileClose(int handle) {
    // Linux releases the descriptor even when close() reports an error, so
    // it is never retried.
    if (::close(handle) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

bool fileFlush(int handle) {
    if (::fsync(handle) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

int lastFileError() {
    return t_lastError;
}

bool fileExists(const std::string& path) {
    struct stat st;
    if (::stat(systemPath(path).c_str(), &st) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

bool fileDelete(const std::string& path) {
    const std::string file = systemPath(path);
    if (::unlink(file.c_str()) != 0) {
        noteErrno();
        return false;
    }
    noteRemoved(file);
    return true;
}

bool fileRename(const std::string& fromPath, const std::string& toPath) {
    const std::string from = systemPath(fromPath);
    const std::string to = systemPath(toPath);
    // A rename never replaces an existing file: the callers delete the
    // target first when they mean to, and an accidental overwrite would
    // lose that file.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        noteRemoved(from);
        noteAdded(to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        noteErrno();
        return false;
    }
    // The file system cannot refuse a replacement by itself: look first.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        noteError(EEXIST);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        noteErrno();
        return false;
    }
    noteRemoved(from);
    noteAdded(to);
    return true;
}

bool fileRenameReplacing(const std::string& fromPath, const std::string& toPath) {
    const std::string from = systemPath(fromPath);
    const std::string to = systemPath(toPath);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        noteErrno();
        return false;
    }
    noteRemoved(from);
    noteAdded(to);
    return true;
}

bool fileMakeWritable(const std::string& programFile) {
    const std::string path = systemPath(programFile);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

bool fileStatus(const std::string& path, FileEntry& entry) {
    struct stat st;
    if (::stat(systemPath(path).c_str(), &st) != 0) {
        noteErrno();
        return false;
    }
    // The name as the caller gave it: code page 850 already, and the same
    // as the disk's name converted back.
    entry.name = baseName(path);
    fillEntry(st, entry);
    return true;
}

bool setFileTimes(const std::string& path, int64_t accessTime, int64_t writeTime) {
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(accessTime);
    times[1].tv_sec = static_cast<time_t>(writeTime);
    if (::utimensat(AT_FDCWD, systemPath(path).c_str(), times, 0) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

bool setFileTimes(const std::string& path, const FileEntry& entry) {
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(entry.accessTime);
    times[0].tv_nsec = entry.accessTimeNanoseconds;
    times[1].tv_sec = static_cast<time_t>(entry.writeTime);
    times[1].tv_nsec = entry.writeTimeNanoseconds;
    if (::utimensat(AT_FDCWD, systemPath(path).c_str(), times, 0) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

// --- Wildcards and directory searches ---

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    // "*.*" is the DOS way of saying "every file", names without an
    // extension included.
    if (pattern == "*.*") return true;

    // Greedy match with one step of backtracking: on a mismatch the last
    // '*' takes one more character and the rest is tried again.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

struct DirectorySearch::State {
    std::vector<FileEntry> entries;
    std::size_t next = 0;
};

DirectorySearch::~DirectorySearch() {
    close();
}

// --- Folder listings ---

namespace {

// One name of a folder as read from the disk.
struct ListedName {
    std::string key;       // the program's name with A..Z as a..z
    std::string name;      // the program's name (code page 850)
    std::string diskName;  // the name on the disk
    unsigned char type = DT_UNKNOWN;
};

// Orders names by their case-blind key, and the forms of one key in the
// name order of a directory search.
bool listedBefore(const ListedName& a, const ListedName& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.name != b.name) return a.name < b.name;
    return a.diskName < b.diskName;
}

bool nameOrderBefore(const ListedName& a, const ListedName& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.diskName < b.diskName;
}

std::string caseBlindKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = lowerAscii(c);
    return key;
}

struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    std::string directory;          // system path
    std::vector<ListedName> names;  // ordered by listedBefore
};

// The listings of the folders read while a FolderListingScope is alive.
struct ListingCache {
    int depth = 0;
    std::vector<std::unique_ptr<FolderListing>> folders;
    // The folder paths (system paths) already matched to a listing, so that
    // a lookup by the same path needs no status of the folder.  Forgotten
    // whenever the program removes or renames a name, which may be a folder
    // that a path led to.
    std::vector<std::pair<std::string, FolderListing*>> paths;
};

thread_local ListingCache t_listings;
std::atomic<unsigned long> g_folderReads{0};

// The folder part of a path ("." for none, "/" for the root).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads the names of a folder (system path); 0 or the errno.
int readFolder(const std::string& directory, FolderListing& listing) {
    listing.directory = directory;
    listing.names.clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return errno;
    ++g_folderReads;
    // The names are gathered in a buffer kept between reads, so that a
    // large folder does not grow it anew each time.
    thread_local std::vector<ListedName> gathered;
    std::vector<ListedName>& names = gathered;
    names.clear();
    for (;;) {
        errno = 0;
        struct dirent* d = ::readdir(dir);
        if (d == nullptr) break;
        const std::string_view diskName(d->d_name);
        if (diskName == "." || diskName == "..") continue;
        ListedName n;
        n.diskName = std::string(diskName);
        // An ASCII name is the same in both code pages.
        const bool ascii = std::all_of(diskName.begin(), diskName.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii)
            n.name = n.diskName;
        else
            n.name = programPath(diskName);
        n.key = caseBlindKey(n.name);
        n.type = d->d_type;
        names.push_back(std::move(n));
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) return readError;
    // The names are put in order by their places, each moved once.
    std::vector<uint32_t> order(names.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&names](uint32_t a, uint32_t b) { return listedBefore(names[a], names[b]); });
    listing.names.reserve(names.size());
    for (const uint32_t i : order) listing.names.push_back(std::move(names[i]));
    return 0;
}

// The listing of a folder (system path): within a scope the one read there
// first, read now if none is; outside a scope read now into `own`.
// nullptr when the folder cannot be read (the last file error tells).
FolderListing* listingByPath(const std::string& directory) {
    for (const auto& [path, folder] : t_listings.paths)
        if (path == directory) return folder;
    return nullptr;
}

const FolderListing* listingOf(const std::string& directory, FolderListing& own) {
    if (t_listings.depth > 0) {
        if (FolderListing* known = listingByPath(directory)) return known;
        struct stat st;
        if (::stat(directory.c_str(), &st) != 0) {
            noteErrno();
            return nullptr;
        }
        for (const auto& folder : t_listings.folders)
            if (folder->device == st.st_dev && folder->inode == st.st_ino) {
                t_listings.paths.emplace_back(directory, folder.get());
                return folder.get();
            }
        auto folder = std::make_unique<FolderListing>();
        if (const int err = readFolder(directory, *folder)) {
            noteError(err);
            return nullptr;
        }
        folder->device = st.st_dev;
        folder->inode = st.st_ino;
        t_listings.folders.push_back(std::move(folder));
        t_listings.paths.emplace_back(directory, t_listings.folders.back().get());
        return t_listings.folders.back().get();
    }
    if (const int err = readFolder(directory, own)) {
        noteError(err);
        return nullptr;
    }
    return &own;
}

// The status of a listed name, following a symbolic link where it leads
// somewhere; false when the name is gone since it was listed.
bool listedStatus(const FolderListing& listing, const ListedName& n, struct stat& st) {
    const std::string path = listing.directory == "/" ? "/" + n.diskName : listing.directory + "/" + n.diskName;
    return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

// Whether a listed name is a directory: from the folder's own record where
// it tells, else from the status.  False in `present` when it is gone.
bool listedDirectory(const FolderListing& listing, const ListedName& n, bool& present) {
    present = true;
    if (n.type == DT_DIR) return true;
    if (n.type == DT_REG) return false;
    struct stat st;
    if (!listedStatus(listing, n, st)) {
        present = false;
        return false;
    }
    return S_ISDIR(st.st_mode);
}

// The listing of the folder of a system path within the scope, if read.
FolderListing* cachedListingOf(const std::string& path) {
    if (t_listings.depth == 0 || t_listings.folders.empty()) return nullptr;
    if (FolderListing* known = listingByPath(folderOf(path))) return known;
    struct stat st;
    if (::stat(folderOf(path).c_str(), &st) != 0) return nullptr;
    for (const auto& folder : t_listings.folders)
        if (folder->device == st.st_dev && folder->inode == st.st_ino) return folder.get();
    return nullptr;
}

std::string lastPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name the program made (system path) entered in a listing of the scope.
void noteAdded(const std::string& path, unsigned char type) {
    FolderListing* listing = cachedListingOf(path);
    if (listing == nullptr) return;
    ListedName n;
    n.diskName = lastPart(path);
    n.name = programPath(n.diskName);
    n.key = caseBlindKey(n.name);
    n.type = type;
    auto at = std::lower_bound(listing->names.begin(), listing->names.end(), n, listedBefore);
    if (at != listing->names.end() && at->diskName == n.diskName) {
        at->type = type;
        return;
    }
    listing->names.insert(at, std::move(n));
}

// A name the program removed (system path) taken out of a listing.
void noteRemoved(const std::string& path) {
    t_listings.paths.clear();
    FolderListing* listing = cachedListingOf(path);
    if (listing == nullptr) return;
    const std::string diskName = lastPart(path);
    auto& names = listing->names;
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const ListedName& n) { return n.diskName == diskName; }),
                names.end());
}

}  // namespace

FolderListingScope::FolderListingScope() { ++t_listings.depth; }

FolderListingScope::~FolderListingScope() {
    if (--t_listings.depth == 0) {
        t_listings.paths.clear();
        t_listings.folders.clear();
    }
}

unsigned long folderReads() { return g_folderReads.load(); }

void noteFileMade(const std::string& systemPath) { noteAdded(systemPath); }

bool locateFile(const std::string& path, std::string& found) {
    found = path;
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name with wildcards names no single file.
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;

    // The program writes its own files by their exact names, so the name as
    // written is tried first.  It stands for itself only where the disk's
    // name converts back to it.  Within a listing scope the folder's
    // listing answers for the exact name too.
    const bool exactForm = programPath(systemPath(name)) == name;
    const auto exactIsFile = [&path] {
        const std::string exact = systemPath(path);
        struct stat st;
        return ::stat(exact.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode)
                                                : ::lstat(exact.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    if (t_listings.depth == 0 && exactForm && exactIsFile()) return true;

    FolderListing own;
    const FolderListing* listing = listingOf(systemPath(folderOf(path)), own);
    // A folder that may be passed but not read still gives its files by
    // their exact names.
    if (listing == nullptr) return t_listings.depth > 0 && exactForm && exactIsFile();
    ListedName wanted;
    wanted.key = caseBlindKey(name);
    const auto first = std::lower_bound(listing->names.begin(), listing->names.end(), wanted,
                                        [](const ListedName& a, const ListedName& b) { return a.key < b.key; });
    // Directories are passed over: only a file is found.  Of the forms of
    // the name the one written exactly is taken, else the first.
    std::string chosen;
    for (auto it = first; it != listing->names.end() && it->key == wanted.key; ++it) {
        bool present = true;
        if (listedDirectory(*listing, *it, present) || !present) continue;
        if (chosen.empty() || it->name == name) chosen = it->name;
        if (chosen == name) break;
    }
    if (chosen.empty()) {
        noteError(ENOENT);
        return false;
    }
    found = slash == std::string::npos ? chosen : path.substr(0, slash + 1) + chosen;
    return true;
}

bool listFolder(const std::string& pathPattern, std::vector<FolderName>& names) {
    names.clear();
    const std::string pattern = lastPart(pathPattern);
    FolderListing own;
    const FolderListing* listing = listingOf(systemPath(folderOf(pathPattern)), own);
    if (listing == nullptr) return false;
    std::vector<const ListedName*> matches;
    for (const ListedName& n : listing->names)
        if (!pattern.empty() && wildcardMatch(pattern, n.name)) matches.push_back(&n);
    // Names of one case stand in the listing's order already.
    const auto before = [](const ListedName* a, const ListedName* b) { return nameOrderBefore(*a, *b); };
    if (!std::is_sorted(matches.begin(), matches.end(), before))
        std::sort(matches.begin(), matches.end(), before);
    names.reserve(matches.size());
    for (const ListedName* n : matches) {
        bool present = true;
        const bool directory = listedDirectory(*listing, *n, present);
        if (present) names.push_back({n->name, directory});
    }
    return true;
}

bool DirectorySearch::first(const std::string& pathPattern, FileEntry& entry) {
    close();
    const std::size_t slash = pathPattern.find_last_of('/');
    if (slash == std::string::npos) {
        directory_ = ".";
        pattern_ = pathPattern;
    } else {
        directory_ = slash == 0 ? std::string("/") : pathPattern.substr(0, slash);
        pattern_ = pathPattern.substr(slash + 1);
    }
    if (pattern_.empty()) {
        noteError(ENOENT);
        return false;
    }

    FolderListing own;
    const FolderListing* listing = listingOf(systemPath(directory_), own);
    if (listing == nullptr) return false;
    // The pattern is matched against the names in code page 850, as the
    // program sees them; the disk's own name only serves to read the
    // status and to order names that convert alike.
    std::vector<const ListedName*> matches;
    for (const ListedName& n : listing->names)
        if (wildcardMatch(pattern_, n.name)) matches.push_back(&n);
    std::sort(matches.begin(), matches.end(),
              [](const ListedName* a, const ListedName* b) { return nameOrderBefore(*a, *b); });
    auto state = std::make_unique<State>();
    state->entries.reserve(matches.size());
    for (const ListedName* n : matches) {
        struct stat st;
        if (!listedStatus(*listing, *n, st)) continue;  // gone since it was listed
        FileEntry e;
        e.name = n->name;
        fillEntry(st, e);
        state->entries.push_back(std::move(e));
    }
    if (state->entries.empty()) {
        noteError(ENOENT);
        return false;
    }
    state_ = state.release();
    open_ = true;
    entry = state_->entries[state_->next++];
    return true;
}

bool DirectorySearch::next(FileEntry& entry) {
    if (!open_ || state_ == nullptr) {
        t_lastError = kErrInvalidHandle;
        return false;
    }
    if (state_->next >= state_->entries.size()) {
        t_lastError = kErrNoMoreFiles;
        return false;
    }
    entry = state_->entries[state_->next++];
    return true;
}

void DirectorySearch::close() {
    delete state_;
    state_ = nullptr;
    open_ = false;
}

// --- Safe replacement of a whole file ---

void failReplaceFileAt(ReplaceStep step) { failReplaceFileAt(step, 1); }

void failReplaceFileAt(ReplaceStep step, int occurrence) {
    g_failReplaceAt = step;
    g_failReplaceOccurrence = occurrence < 1 ? 1 : occurrence;
}

void traceReplacementFiles(std::vector<ReplaceTraceEntry>* trace) { g_replaceTrace = trace; }

int replaceFile(const std::string& programFile, std::span<const uint8_t> data) {
    ReplacementFile file;
    if (const int error = file.create(programFile)) return error;
    if (const int error = file.write(data.data(), data.size())) return error;
    return file.commit();
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty() && ::unlink(temp_.c_str()) == 0) noteRemoved(temp_);
    temp_.clear();
}

bool ReplacementFile::failsAt(ReplaceStep step) {
    if (failAt_ != step) return false;
    if (--failOccurrence_ > 0) return false;
    failAt_ = ReplaceStep::None;
    return true;
}

void ReplacementFile::note(ReplaceStep step, int64_t offset, std::size_t count) {
    if (g_replaceTrace != nullptr) g_replaceTrace->push_back({step, offset, count});
}

int ReplacementFile::fail(int err) {
    discard();
    return noteError(err);
}

int ReplacementFile::create(const std::string& programFile) {
    discard();
    target_ = systemPath(programFile);
    failAt_ = std::exchange(g_failReplaceAt, ReplaceStep::None);
    failOccurrence_ = std::exchange(g_failReplaceOccurrence, 1);
    offset_ = 0;
    if (failsAt(ReplaceStep::Create)) return noteError(EACCES);

    // The replacement keeps the target's permission bits; a new file gets
    // 0644 narrowed by the umask, which open() applies by itself.
    struct stat target;
    hasMode_ = ::stat(target_.c_str(), &target) == 0;
    mode_ = hasMode_ ? static_cast<uint32_t>(target.st_mode & 07777) : 0;

    // A temporary name beside the target, so that the rename stays within
    // one file system; O_EXCL makes sure no existing file is taken over.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target_ + ".~" + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (fd < 0) return noteErrno();
    noteAdded(temp);
    fd_ = fd;
    temp_ = temp;
    note(ReplaceStep::Create, 0, 0);
    if (hasMode_ && ::fchmod(fd_, mode_) != 0) return fail(errno);
    return 0;
}

int ReplacementFile::write(const void* data, std::size_t count) {
    if (fd_ < 0) return noteError(EBADF);
    if (failsAt(ReplaceStep::Write)) return fail(ENOSPC);
    if (writeAll(fd_, data, count) != count) return fail(errno);
    note(ReplaceStep::Write, offset_, count);
    offset_ += static_cast<int64_t>(count);
    return 0;
}

int ReplacementFile::seek(int64_t offset) {
    if (fd_ < 0) return noteError(EBADF);
    if (failsAt(ReplaceStep::Seek)) return fail(EIO);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
        return fail(errno);
    note(ReplaceStep::Seek, offset, 0);
    offset_ = offset;
    return 0;
}

int ReplacementFile::commit() {
    if (fd_ < 0) return noteError(EBADF);
    if (failsAt(ReplaceStep::Flush)) return fail(EIO);
    if (::fsync(fd_) != 0) return fail(errno);
    note(ReplaceStep::Flush, offset_, 0);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(errno);

    if (failsAt(ReplaceStep::Rename)) return fail(EACCES);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    noteRemoved(temp_);
    noteAdded(target_);
    temp_.clear();
    note(ReplaceStep::Rename, offset_, 0);

    // Make the rename itself durable; the data is already safe, so a
    // failure here is not reported.
    const std::size_t slash = target_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : target_.substr(0, slash);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

// --- Directories, drives and media ---

std::string currentDirectory() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return programPath(buffer.data());
        if (errno != ERANGE) {
            noteErrno();
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool changeDirectory(const std::string& path) {
    if (::chdir(systemPath(path).c_str()) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

bool makeDirectory(const std::string& path) {
    const std::string directory = systemPath(path);
    if (::mkdir(directory.c_str(), 0777) != 0) {
        noteErrno();
        return false;
    }
    noteAdded(directory, DT_DIR);
    return true;
}

bool removeDirectory(const std::string& path) {
    const std::string directory = systemPath(path);
    if (::rmdir(directory.c_str()) != 0) {
        noteErrno();
        return false;
    }
    noteRemoved(directory);
    return true;
}

std::string driveList() {
    return "/";
}

std::string shortPathName(const std::string& path) {
    // The program's own path, code page 850 both ways: nothing to convert.
    return path;
}

MediaType mediaType(const std::string& path) {
    struct stat st;
    return ::stat(systemPath(path).c_str(), &st) == 0 ? MediaType::FixedDisk : MediaType::Unknown;
}

// --- The program directory's lock ---

DirectoryLock::~DirectoryLock() {
    release();
}

bool DirectoryLock::acquire(const std::string& directory, std::string& reason) {
    release();
    std::string path = systemPath(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    path += kLockFileName;

    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        noteError(err);
        reason = "cannot create the lock file: " + std::generic_category().message(err);
        return false;
    }
    noteAdded(path);

    // flock() locks belong to the open file description: a second open of
    // the file, in this process or another, is refused while this one holds
    // it, and the lock goes away with the last descriptor, even on a crash.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        noteError(err);
        if (err == EWOULDBLOCK)
            reason = "another ZLKVG program is running in this directory";
        else
            reason = "cannot lock the lock file: " + std::generic_category().message(err);
        return false;
    }
    handle_ = fd;
    return true;
}

void DirectoryLock::release() {
    if (handle_ < 0) return;
    // Closing the only descriptor of the description drops the lock.
    ::close(handle_);
    handle_ = -1;
}

}  // namespace plat
