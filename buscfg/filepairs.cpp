// The working and saved files of the bus configuration: copied one way or
// the other, compared, and the working set deleted.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "platform/files.h"
#include "shell/fileaccess.h"
#include "shell/paths.h"
#include "shell/records.h"

namespace {

struct FilePair {
    const char* working;
    const char* saved;
};

// The pair of flag bits 13-15; of several bits 0x2000 comes first, then
// 0x4000, then 0x8000.
FilePair pairOf(uint16_t flags) {
    if ((flags & 0x2000) != 0) return {"ADD.KN0", "ADD.KNF"};
    if ((flags & 0x4000) != 0) return {"KOMMENT.AN0", "KOMMENT.ANW"};
    if ((flags & 0x8000) != 0) return {"MFP.KN0", "MFP.KNF"};
    return {"KR_LNK.KN0", "KR_LNK.KNF"};
}

constexpr const char* kWorkingSet[] = {"MFP.KN0", "KOMMENT.AN0", "ADD.KN0", "KR_LNK.KN0", "KR_LNK.KN1", "KR_LNK.KN2"};
constexpr size_t kComparePiece = 500;

// The project file's path, an existing file found in any case; empty when
// the path is refused.
std::string pairPath(const SessionRecord& session, const char* name) {
    char path[kPathBufferSize] = {};
    if (!projectFilePath(session, path, name)) return {};
    return locatedFile(path);
}

bool canOpen(const std::string& path) {
    if (path.empty()) return false;
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    return file.handle() >= 0;
}

// The whole file; false when it cannot be opened or a read fails.
bool readAll(const std::string& path, std::vector<uint8_t>& content) {
    content.clear();
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    if (file.handle() < 0) return false;
    uint8_t piece[4096];
    for (;;) {
        const int n = plat::fileRead(file.handle(), piece, sizeof piece);
        if (n < 0) return false;
        if (n == 0) return true;
        content.insert(content.end(), piece, piece + n);
    }
}

// Pieces of 500 bytes side by side while both are complete: equal when
// every piece matched and both ended with pieces of the same length.
bool sameContents(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t at = 0;; at += kComparePiece) {
        const size_t pieceA = std::min(kComparePiece, a.size() - at);
        const size_t pieceB = std::min(kComparePiece, b.size() - at);
        if (pieceA != pieceB || !std::equal(a.begin() + static_cast<std::ptrdiff_t>(at),
                                            a.begin() + static_cast<std::ptrdiff_t>(at + pieceA),
                                            b.begin() + static_cast<std::ptrdiff_t>(at)))
            return false;
        if (pieceA < kComparePiece) return true;
    }
}

}  // namespace

uint16_t copyBusConfigFiles(uint16_t flags, SessionRecord& session) {
    if (flags == kBusFilesDelete) {
        for (const char* name : kWorkingSet) {
            const std::string path = pairPath(session, name);
            if (!path.empty() && plat::fileExists(path)) plat::fileDelete(path);
        }
        return 0;
    }
    const FilePair pair = pairOf(flags);
    const bool toWorking = (flags & kBusFilesToWorking) != 0;
    const std::string source = pairPath(session, toWorking ? pair.saved : pair.working);
    const std::string target = pairPath(session, toWorking ? pair.working : pair.saved);
    if (!canOpen(source)) return kBusFilesNoSource;
    std::vector<uint8_t> from;
    if ((flags & kBusFilesCompare) != 0) {
        if (!canOpen(target)) return kBusFilesNoTarget;
        std::vector<uint8_t> to;
        if (!readAll(source, from) || !readAll(target, to)) return kBusFilesReadError;
        return sameContents(from, to) ? 0 : kBusFilesDiffer;
    }
    // The copy goes into a new file that replaces the target only when it
    // is complete: a failed copy leaves the target as it was.
    if (!readAll(source, from)) return kBusFilesReadError;
    if (from.empty()) return kBusFilesNothingRead;
    if (target.empty() || isWriteProtected(target.c_str()) || plat::replaceFile(target, from) != 0)
        return kBusFilesNoTarget;
    return 0;
}
