// Opening with the write-protection question, the test before a replace,
// whole-file copies and the word sum.
#include "shell/fileaccess.h"

#include <vector>

#include "platform/files.h"
#include "shell/messages.h"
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
    std::size_t done = 0;
    while (done < content.size()) {
        const int n = plat::fileRead(in, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    plat::fileClose(in);
    if (done != content.size()) return 0xFFFF;
    return plat::replaceFile(destination, content) == 0 ? 0 : 2;
}

uint16_t wordSum(const uint8_t* buffer, std::size_t count) {
    uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + (buffer[2 * i] | (buffer[2 * i + 1] << 8)));
    return sum;
}
