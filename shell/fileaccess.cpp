// Opening with the write-protection question, the test before a replace,
// whole-file copies, files found without regard to case, the read of a
// file's start and the word sum.
#include "shell/fileaccess.h"

#include "platform/files.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "ui/ui.h"

bool isWriteProtected(const char* path) {
    plat::FileEntry entry;
    return plat::fileStatus(path, entry) && (entry.attributes & plat::kAttrReadOnly) != 0 &&
           (entry.attributes & plat::kAttrDirectory) == 0;
}

namespace {

// Removes the protection at once with ask mode 1, otherwise after Y.
bool unprotect(const char* path, uint16_t askMode) {
    if (askMode != 1 && showMessage(kMsgQuestionNo, msg::kWriteProtectedQuestion) != kAnswerYes)
        return false;
    return plat::fileMakeWritable(path);
}

}  // namespace

// The read-only attribute protects a file from every user, as on the
// systems whose files this program shares: a write to a protected file is
// asked for even where the system would let it through (the superuser).
int32_t openFileRetry(const char* path, uint16_t askMode, int flags, int permission) {
    const bool writes = (flags & (plat::kOpenWrite | plat::kOpenReadWrite | plat::kOpenAppend |
                                  plat::kOpenTruncate)) != 0;
    if (writes && isWriteProtected(path) && !unprotect(path, askMode)) return -1;
    return plat::fileOpen(path, flags, permission);
}

bool makeReplaceable(const char* path, uint16_t askMode) {
    return !isWriteProtected(path) || unprotect(path, askMode);
}

uint16_t copyFile(const char* destination, const char* source) {
    const int in = plat::fileOpen(source, plat::kOpenRead);
    if (in < 0) return 1;
    const int64_t size = plat::fileSize(in);
    if (size <= 0) {
        plat::fileClose(in);
        return 1;
    }
    std::vector<uint8_t> content(static_cast<std::size_t>(size));
    const bool whole = plat::readExactly(in, content.data(), content.size());
    plat::fileClose(in);
    if (!whole) return 0xFFFF;
    return plat::replaceFile(destination, content) == 0 ? 0 : 2;
}

std::string locatedFile(const std::string& path) {
    std::string found;
    plat::locateFile(path, found);
    return found;
}

std::string locatedProgramFile(const char* name) {
    char path[kPathBufferSize] = {};
    if (!programFilePath(path, name)) return {};
    return locatedFile(path);
}

bool readFileStart(const std::string& path, std::size_t limit, std::vector<uint8_t>& content) {
    content.clear();
    if (path.empty()) return false;
    const int handle = plat::fileOpen(path, plat::kOpenRead);
    if (handle < 0) return false;
    content.resize(limit);
    std::size_t done = 0;
    bool failed = false;
    while (done < limit) {
        const int n = plat::fileRead(handle, content.data() + done, limit - done);
        if (n < 0) failed = true;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    plat::fileClose(handle);
    content.resize(done);
    return !failed;
}

uint16_t wordSum(const uint8_t* buffer, std::size_t count) {
    uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + (buffer[2 * i] | (buffer[2 * i + 1] << 8)));
    return sum;
}
