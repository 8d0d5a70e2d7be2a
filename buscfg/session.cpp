// The bus configurator session: reading the project's configuration into
// the model and saving it back with the side files.
#include "buscfg/session.h"

#include <new>
#include <span>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/descriptions.h"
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

namespace {

// The model's area: at most this much of it is used.
constexpr size_t kModelAreaBytes = 65535;

struct BusWork {
    std::vector<uint8_t> modelArea = std::vector<uint8_t>(kModelAreaBytes, 0);
    std::vector<uint8_t> cursorText = std::vector<uint8_t>(kCursorTextBufferBytes, 0);
    std::vector<uint8_t> addDeviceArea = std::vector<uint8_t>(kCatalogueAddDeviceBytes, 0);
    std::vector<uint8_t> catalogueData;
    BusConfigModel model{modelArea};
    DeviceCursor cursor;
    DescriptionCatalogue catalogue;
};

// The session's work buffer names its records; the pointer goes there and
// back unchanged.
BusWork* workOf(const BusSession& session) { return reinterpret_cast<BusWork*>(session.workBuffer); }

// Measures the descriptions, then loads them into a data area of the
// measured size.  A failed load leaves the catalogue without descriptions.
void loadDescriptions(BusWork& work) {
    work.catalogue.modeWord = static_cast<uint16_t>(work.catalogue.modeWord & ~7);
    work.catalogue.dataArea = nullptr;
    work.catalogue.dataCapacity = 0;
    loadDeviceDescriptions(work.catalogue);
    try {
        work.catalogueData.assign(work.catalogue.dataCapacity, 0);
    } catch (const std::bad_alloc&) {
        work.catalogue.dataCapacity = 0;
    }
    work.catalogue.dataArea = work.catalogueData.data();
    work.catalogue.modeWord = static_cast<uint16_t>((work.catalogue.modeWord & ~7) | 1);
    loadDeviceDescriptions(work.catalogue);
}

}  // namespace

uint16_t openBusWork(BusSession& session) {
    BusWork* work = nullptr;
    try {
        work = new BusWork;
    } catch (const std::bad_alloc&) {
        work = nullptr;
    }
    if (work == nullptr) {
        reportNoRoom();
        return 1;
    }
    session.workBuffer = reinterpret_cast<uint8_t*>(work);
    work->cursor.textBuffer = work->cursorText;
    work->cursor.session = &session;
    work->cursor.pendingToken = 0;
    work->catalogue.session = &session;
    work->catalogue.addDeviceArea = work->addDeviceArea.data();
    session.model = &work->model;
    session.cursor = &work->cursor;
    session.catalogue = &work->catalogue;
    loadDescriptions(*work);
    if (!initBusModel(work->model) || !loadBusConfig(session)) {
        releaseBusWork(session);
        return 1;
    }
    return 0;
}

void releaseBusWork(BusSession& session) {
    delete workOf(session);
    session.workBuffer = nullptr;
    session.model = nullptr;
    session.cursor = nullptr;
    session.catalogue = nullptr;
}

uint16_t runBusConfigWithoutWindow(BusSession& session) {
    const uint16_t mode = session.mode & 0xFF;
    if (session.workBuffer == nullptr && openBusWork(session) != 0) return mode == 5 ? 5 : 0;
    if (mode == 5) return 5;
    deviceCommentFile(kSideRead, &session, 32, 0, nullptr);
    mfpFile(kSideRead, &session, 32, 0, nullptr);
    addFile(kSideRead, &session, 32, nullptr);
    const uint16_t generated = generateConfigData(session);
    releaseBusWork(session);
    return generated != 0 ? generated : 4;
}
