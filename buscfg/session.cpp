// The bus configurator session: reading the project's configuration into
// the model and saving it back with the side files.
#include "buscfg/session.h"

#include <span>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "platform/files.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {

// The path of a file of the session's project, an existing one found in
// any case; empty without a project or when the path is refused.
std::string projectFile(const BusSession& session, const char* name) {
    if (session.request.session == nullptr) return {};
    char path[kPathBufferSize] = {};
    if (!projectFilePath(*session.request.session, path, name)) return {};
    return locatedFile(path);
}

// Brings the model's derived data up to date before it is written: the
// usage table, then each device side's I/O masks merged into its
// controller-data entry.
void refreshDerivedData(BusSession& session) {
    if (session.catalogue == nullptr || session.catalogue->addDeviceArea == nullptr || session.cursor == nullptr)
        return;
    buildUsageTable(session);
    BusConfigModel& model = *session.model;
    DeviceCursor& cursor = *session.cursor;
    // A pair of words per device side (up to four sides at each of the 64
    // bus addresses) behind the list's two head words.
    std::vector<uint8_t> room(2u * (2 + 2 * 4 * 64), 0);
    BusList sides(room);
    buildDeviceSideList(0, sides, model);
    for (uint16_t i = 0; i < sides.entries(); i += 2) {
        const uint16_t side = sides.word(static_cast<uint16_t>(2 + i + 1));
        selectDevice(side, side, cursor, model);
        mergeDeviceIoBits(session);
    }
    if (sides.entries() != 0) flushCursorDevice(0, cursor, model);
}

}  // namespace

BusFileRead readBusConfigFile(const BusSession& session, const char* name, std::vector<uint8_t>& image) {
    image.clear();
    const std::string path = projectFile(session, name);
    if (path.empty()) {
        showMessage(kMsgLine, msg::kFileDamaged, name);
        return BusFileRead::Refused;
    }
    if (!plat::fileExists(path)) return BusFileRead::Missing;
    // One byte more than the limit shows a file that is too long.
    ImageLayout layout;
    if (!readFileStart(path, kWorkingImageLimit + 1, image) || image.size() > kWorkingImageLimit ||
        checkBusImage(image, layout) != ImageCheck::Valid) {
        image.clear();
        showMessage(kMsgLine, msg::kFileDamaged, path.c_str());
        return BusFileRead::Refused;
    }
    return BusFileRead::Read;
}

bool loadBusConfig(BusSession& session) {
    if (session.model == nullptr) return false;
    const char* name = (session.flags & kBusOnline) != 0 ? kSavedImageName : kWorkingImageName;
    std::vector<uint8_t> image;
    if (readBusConfigFile(session, name, image) == BusFileRead::Refused) return false;
    // An empty image (no file yet) builds a fresh model.
    parseBusConfigImage(image, *session.model, &session);
    return true;
}

bool saveBusConfig(BusSession& session) {
    if (session.model == nullptr) return false;
    refreshDerivedData(session);
    std::vector<uint8_t> image(kWorkingImageLimit);
    // The writer shows message 900 for an image it refuses, and 0 leaves
    // the old file alone.
    const uint16_t length = buildBusConfigImage(image, session);
    bool written = length != 0;
    if (length != 0) {
        const std::string path = projectFile(session, kWorkingImageName);
        if (path.empty() || isWriteProtected(path.c_str()) ||
            plat::replaceFile(path, std::span<const uint8_t>(image.data(), length)) != 0) {
            showMessage(kMsgLine, msg::kFileNotWritten, path.empty() ? kWorkingImageName : path.c_str());
            written = false;
        }
    }
    // The side files hold edits of their own (comments, device objects,
    // signal change behaviour): each is written whatever became of the
    // image, and reports its own failure.
    deviceCommentFile(kSideWrite, &session, 0, 0, nullptr);
    if (mfpFile(kSideWrite, &session, 0, 0, nullptr) != 0) written = false;
    if (addFile(kSideWrite, &session, 0, nullptr) != 0) written = false;
    return written;
}
