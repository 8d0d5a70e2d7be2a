// The commands of the bus configurator: the view operations of the
// session, its menus, its action words and the completion of its forms.
// The commands change the model and mark views for redrawing; the session's
// loop draws them.  Each entry notes its call for the tests of the loop.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/descriptions.h"
#include "buscfg/devicelist.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/chooser.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/messages.h"
#include "ui/ui.h"

void closeBusViews(uint16_t mask, BusSession& session) {
    for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
        if ((mask & (1u << slot)) == 0) continue;
        BusView* view = session.views[slot];
        if (view == nullptr) continue;
        if (view->window != kViewNoWindow) win_close(static_cast<int16_t>(view->window));
        view->window = kViewNoWindow;
        view->style = static_cast<uint16_t>(view->style & ~(kViewShown | kViewPassiveColours));
    }
    session.pendingViewMask = static_cast<uint16_t>(session.pendingViewMask & ~mask);
}

uint16_t activateFormView(uint16_t kind, uint16_t viewWord, BusSession& session) {
    BusView* current = session.currentView < kConfiguratorViews ? session.views[session.currentView] : nullptr;
    if (current != nullptr && session.model != nullptr && displayCount(*session.model) != 0 &&
        (session.flags & kBusOnline) == 0)
        showViewPassive(0, *current);
    if (kind != kFormSelectDevice && session.catalogue != nullptr) session.catalogue->activationWord = 0;
    BusView* form = session.views[kFormView];
    if (form != nullptr) {
        form->viewKind = static_cast<uint16_t>((form->viewKind & 0x0FFF) | (kind & 0xF000));
        // A form starts afresh: at its first line and column, prepared for
        // its kind, not where the previous form left the view.
        form->cursor = 0;
        form->formMark = 0;
        form->markedCell = 0;
        form->topLine = 0;
        form->previousTop = 0;
        form->leftColumn = 0;
        form->style = static_cast<uint16_t>(form->style & ~kViewPrepared);
    }
    session.formView = kFormView;
    session.pendingViewMask = static_cast<uint16_t>(session.pendingViewMask | (1u << kFormView));
    session.formViewWord = viewWord;
    return kFormView;
}

uint16_t countGroups(const BusConfigModel& model) {
    uint16_t groups = 0;
    for (uint16_t g = 0; g < 32; ++g)
        if (groupRecordAt(g, model) != 0) ++groups;
    return groups;
}

namespace {

// The menus at column 46, row 4, by their request words.
constexpr int16_t kMenuColumn = 46;
constexpr int16_t kMenuRow = 4;
constexpr uint16_t kOptionsMenu = 0x1724;
constexpr uint16_t kConfigurationMenu = 0x1825;
constexpr uint16_t kDisplayMenu = 0x1926;
// The soft-key bar while a menu is open: F1 only.
constexpr uint16_t kMenuKeyContext = 92;
constexpr uint16_t kMenuKeyMask = 0x200;

// Menu codes.
enum MenuCode : int16_t {
    kMenuEsc = -1,
    kMenuNoWindow = -2,
    kBusLoad = 11,
    kOverview = 12,
    kAddManagement = 13,
    kAddLogic = 14,
    kAddIo = 15,
    kImport = 16,
    kConfigTest = 17,
    kGroupLdAllocation = 18,
    kGroupIoAllocation = 19,
    kDeleteDevice = 20,
    kSelectProjectLd = 23,
    kAlarms = 24,
};

// Table kinds of the headers.
constexpr uint16_t kHeaderIoDevice = 0x2000;
constexpr uint16_t kHeaderLdList = 0x3000;
constexpr uint16_t kHeaderGroupList = 0x4000;
constexpr uint16_t kHeaderBusLoad = 0x5000;
constexpr uint16_t kHeaderAlarmList = 0x6120;
constexpr uint16_t kHeaderLogic = 0x8000;

// Action kinds (bits 10-14).
constexpr uint16_t kActionKinds = 0x7C00;
constexpr uint16_t kActionRefitList = 0x4000;
constexpr uint16_t kActionInfo = 0x4400;
constexpr uint16_t kActionInfoOpen = 0x4800;
constexpr uint16_t kActionOverview = 0x5000;
constexpr uint16_t kActionAddDevice = 0x5800;
constexpr uint16_t kActionKey = 0x6000;
constexpr uint16_t kActionDeviceForm = 0x7000;

// The catalogue's activation word: the activations chosen, the choice of
// the add-device views made (first F10), changed, the form closed.
constexpr uint16_t kActivationBits = 0x0F;
constexpr uint16_t kChoiceMade = 0x10;
constexpr uint16_t kActivationChanged = 0x20;
constexpr uint16_t kFormClosed = 0x200;
// The address form's command word: the address confirmed over a device
// that is there (question 913), or kept on the form.
constexpr uint16_t kAddressConfirmed = 0x4100;
constexpr uint16_t kAddressKept = 0x1100;
// The store marks of the allocation forms in the option word.
constexpr uint16_t kAllocationStoring = 0x200;

// The masters list of the LD form in view 9's content (byte 800) and the
// chosen lists (bytes 160 and 320) of 80 words each.
constexpr uint16_t kMastersListByte = 800;
constexpr uint16_t kChosenGroupsByte = 160;
constexpr uint16_t kChosenDevicesByte = 320;
constexpr uint16_t kChosenListBytes = 160;


// The device-specific handler's operations used here.
constexpr uint16_t kDeviceHasForm = 0;
constexpr uint16_t kDeviceFinishForm = 11;
constexpr uint16_t kDeviceFormStays = 1;
constexpr uint16_t kDeviceFormUnchanged = 3;

// Which side panels were open when they were parked; for the run.
bool g_ldPanelParked = false;
bool g_groupPanelParked = false;

// A device being added is not in the model yet: its handler judges it by a
// record of its identification (address, kind, manufacturer, type,
// version), which stays the cursor's while the device's page before adding
// is open.  The description entry whose page was opened last belongs to it.
std::array<uint8_t, 2 * 12> g_addingRecord{};
const uint8_t* g_pageEntry = nullptr;

BusView* viewAt(const BusSession& session, uint16_t slot) {
    return slot < kConfiguratorViews ? session.views[slot] : nullptr;
}

bool isTableSlot(uint16_t slot) {
    return slot == kOverviewView || slot == kInfoView || slot == kPropertiesView || slot == kSecondTableView ||
           slot == kLdPanelView || slot == kGroupPanelView;
}

TableContext* tableOf(const BusSession& session, uint16_t slot) {
    BusView* view = viewAt(session, slot);
    if (view == nullptr || !isTableSlot(slot)) return nullptr;
    return static_cast<TableContext*>(view->context);
}

bool hasDevices(const BusSession& session) {
    return session.model != nullptr && displayCount(*session.model) != 0;
}

bool isOpenOrPending(const BusSession& session, uint16_t slot) {
    const BusView* view = viewAt(session, slot);
    if (view == nullptr) return false;
    return view->window != kViewNoWindow || (session.pendingViewMask & (1u << slot)) != 0;
}

void markPending(BusSession& session, uint16_t slot) {
    session.pendingViewMask = static_cast<uint16_t>(session.pendingViewMask | (1u << slot));
}

void clearPrepared(BusSession& session, uint16_t slot) {
    if (BusView* view = viewAt(session, slot)) view->style &= static_cast<uint16_t>(~kViewPrepared);
}

void prepareView(BusSession& session, uint16_t slot) {
    BusView* view = viewAt(session, slot);
    if (view != nullptr && view->handler != nullptr) view->handler(*view, kViewPrepare);
}

// The list is reopened (its window shown again) and prepared again.
void reopenList(BusSession& session) {
    BusView* list = viewAt(session, kListView);
    if (list == nullptr) return;
    list->style &= static_cast<uint16_t>(~(kViewShown | kViewPrepared));
    markPending(session, kListView);
}

// The current entry of a view (request -6): the entry word and its second
// word.  The list gives its device side and that side's group; a table
// view the entry of its line and its own header's second word.
struct ViewEntry {
    uint16_t word = 0;
    uint16_t second = 0;
};

ViewEntry currentEntry(BusSession& session, uint16_t slot) {
    ViewEntry entry;
    BusView* view = viewAt(session, slot);
    if (view == nullptr || view->handler == nullptr) return entry;
    view->drawFrom = 0;
    view->drawTo = 0;
    view->handler(*view, kViewUpdate);
    entry.word = static_cast<uint16_t>(view->drawFrom);
    // Online, the list's group word carries the bus marks above the number.
    entry.second = static_cast<uint16_t>(view->drawTo & kGroupNumberBits);
    if (slot != kListView) {
        const TableContext* table = tableOf(session, slot);
        entry.second = table != nullptr ? table->tableNumber : 0;
    }
    return entry;
}

uint16_t screenRows() {
    ScreenInfo info{};
    win_getScreenInfo(&info);
    return info.rows;
}

bool fieldbusOptionSet() { return g_configDbHeader != nullptr && (g_configDbHeader->typeFlags & 0x2000) != 0; }

// Makes view 3 a table of the header kind at the place given.
void makePropertiesTable(BusSession& session, uint16_t kind, uint16_t position, uint16_t sizeLimit) {
    BusView* view = viewAt(session, kPropertiesView);
    TableContext* table = tableOf(session, kPropertiesView);
    if (view == nullptr || table == nullptr) return;
    view->position = position;
    view->sizeLimit = sizeLimit;
    view->style = static_cast<uint16_t>((view->style & (kViewShown | kViewPassiveColours)) | 0x6030);
    view->contentRow = 1;
    table->tableKind = kind;
    table->tableNumber = 0;
    setPropertiesReturnView(session, kListView);
    setViewCursor(0, 1, *view);
    if (session.catalogue != nullptr) session.catalogue->activationWord = 0;
    view->style &= static_cast<uint16_t>(~kViewPrepared);
    markPending(session, kPropertiesView);
}

// ---------------------------------------------------------------------------
// Compaction and adding
// ---------------------------------------------------------------------------

// Serialises the model and reads it back, so that the room that edits left
// behind is free again.  The header words from the management device to
// the last bus parameter are kept as they were.
void compactModel(BusSession& session) {
    BusConfigModel& model = *session.model;
    std::vector<uint8_t> image(kWorkingImageLimit);
    const uint16_t length = buildBusConfigImage(image, session);
    if (length == 0) return;
    std::array<uint16_t, 11> kept{};
    for (uint16_t w = 0; w < kept.size(); ++w)
        kept[w] = model.header(static_cast<ModelWord>(static_cast<uint16_t>(ModelWord::ManagementDevice) + w));
    if (session.cursor != nullptr) {
        session.cursor->pendingToken = 0;
        session.cursor->record = {};
        session.cursor->dioPart = {};
    }
    parseBusConfigImage(std::span<const uint8_t>(image.data(), length), model, &session);
    for (uint16_t w = 0; w < kept.size(); ++w)
        model.setHeader(static_cast<ModelWord>(static_cast<uint16_t>(ModelWord::ManagementDevice) + w), kept[w]);
    // The list's entries named display entries of the model as it was; the
    // parse placed them anew, so the list drops them, nothing is written
    // through an old one, and it is prepared again from the model before it
    // is drawn next (its cursor stays).
    if (BusView* list = viewAt(session, kListView); list != nullptr && list->content != nullptr) {
        list->content[0] = list->content[1] = 0;
        list->style &= static_cast<uint16_t>(~kViewPrepared);
    }
}

// Starts the add-device views for a device group (1 MD, 2 LD, 3 I/O
// device); the view that becomes current.
uint16_t startAddingDevice(int16_t code, BusSession& session, uint16_t current) {
    BusConfigModel& model = *session.model;
    if (code == kAddManagement && countDevicesWithRole(4, model) != 0) {
        showMessage(kMsgLine, msg::kManagementDeviceExists);
        return current;
    }
    DescriptionCatalogue* catalogue = session.catalogue;
    if (catalogue == nullptr || catalogue->descriptionCount == 0) {
        showMessage(kMsgLine, msg::kNoDescriptions);
        return current;
    }
    if (displayCount(model) > 4) compactModel(session);
    struct Adding {
        uint16_t command, activations, allowed, group;
    };
    const Adding adding = code == kAddManagement ? Adding{0x1800, 3, 0xFFFE, 1}
                          : code == kAddLogic    ? Adding{0x1400, 2, 0xFFFC, 2}
                                                 : Adding{0x1100, 0, 0xFFFF, 3};
    catalogue->commandWord = adding.command;
    // A page answered for an earlier adding is no answer for this one.
    catalogue->changedWord = 0;
    std::fill(std::begin(catalogue->pageValues), std::end(catalogue->pageValues), uint16_t{0});
    g_pageEntry = nullptr;
    const BusView* list = viewAt(session, kListView);
    catalogue->listCursor = list != nullptr ? list->cursor : 0;
    catalogue->activationWord = adding.activations;
    catalogue->addressWord = adding.command & 0x0FFF;
    catalogue->allowedActivations = adding.allowed;
    // The address form comes first and returns to the manufacturer list.
    activateFormView(kFormSelectDevice, static_cast<uint16_t>(kFormView << 8 | kManufacturerView << 4 | current),
                     session);
    catalogue->modeWord = static_cast<uint16_t>((catalogue->modeWord & ~0xF0) | adding.group << 4);
    session.pendingViewMask |= dispatchBusAction(kActionAddDevice, session);
    bool prepared = true;
    for (uint16_t slot = kManufacturerView; slot <= kActivationView; ++slot) {
        BusView* view = viewAt(session, slot);
        if (view == nullptr) {
            prepared = false;
            break;
        }
        prepareView(session, slot);
        if ((view->style & kViewPrepared) == 0 || (slot < kActivationView && view->endLine <= 0)) prepared = false;
    }
    if (!prepared) {
        showMessage(kMsgLine, msg::kNoDescriptions);
        session.formView = 0x7FFF;
        closeBusViews(1u << kFormView, session);
        return current;
    }
    for (uint16_t slot = kManufacturerView; slot <= kDeviceVersionView; ++slot) markPending(session, slot);
    if (adding.group != 3) markPending(session, kActivationView);
    return session.formView == kFormView ? kFormView : kManufacturerView;
}

// ---------------------------------------------------------------------------
// Deleting and the Project LD
// ---------------------------------------------------------------------------

void deleteListDevice(const ViewEntry& entry, BusSession& session) {
    BusConfigModel& model = *session.model;
    const uint16_t address = entry.word & kAddressBits;
    if (!isBusAddress(address)) return;
    // The list entry's device is selected first (the device selected before
    // is written back), so that the side files lose the entries of the
    // device that goes and no other.
    if (session.cursor != nullptr) {
        DeviceCursor& cursor = *session.cursor;
        selectDevice(0, address, cursor, model);
        uint8_t standard = 0;
        addFile(kSideSet, &session, static_cast<uint16_t>(address | kFirstSide), &standard);
        standard = 0;
        addFile(kSideSet, &session, static_cast<uint16_t>(address | kSecondSide), &standard);
        mfpFile(kMfpClearEntries, &session, address, 0, nullptr);
        mfpFile(kMfpClearBlock, &session, address, 0, nullptr);
        for (uint16_t line = 1; line <= 3; ++line) deviceCommentFile(kSideSet, &session, address, line, " ");
        flushCursorDevice(0, cursor, model);
        cursor.pendingToken = 0;
        cursor.record = {};
        cursor.dioPart = {};
    }
    deleteDevice(entry.word, model);
    reopenList(session);
    if (displayCount(model) == 0) {
        BusView* list = viewAt(session, kListView);
        if (list != nullptr && list->content != nullptr) {
            list->content[0] = 0;
            list->content[1] = 0;
            list->cursor = 0;
            list->formMark = 0;
        }
        closeBusViews(1u << kListView | 1u << kLdPanelView | 1u << kGroupPanelView, session);
        parkSidePanels(1, session);
        parkSidePanels(2, session);
        pushKey(kKeyF7);
    } else if (countDevicesWithRole(2, model) == 0) {
        closeBusViews(1u << kLdPanelView | 1u << kGroupPanelView, session);
        parkSidePanels(1, session);
        parkSidePanels(2, session);
    }
}

// ---------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------

// The saved configuration and its side files as the import finds them in
// the chosen directory, and the names they take in the project.
struct ImportFile {
    const char* source;
    const char* target;
    size_t bytes;  // what the file must hold at least; its table's size
};
constexpr ImportFile kImportSideFiles[] = {
    {"ADD.KNF", kAddFileName, 2},
    {"MFP.KNF", kMfpFileName, kMfpFileBytes},
    {"KOMMENT.ANW", kCommentFileName, kCommentFileBytes},
};
// An ADD file of a version this program does not know is taken whole up
// to this size.
constexpr size_t kAddImportLimit = 4096;

std::string fileInDirectory(const std::string& directory, const char* name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    return locatedFile(path + name);
}

// Reads a file of the chosen directory whole: false (message 318 with its
// name) when it cannot be read or is shorter than its table.
bool readImportFile(const std::string& path, size_t minimum, size_t limit, std::vector<uint8_t>& bytes) {
    if (!readFileStart(path, limit, bytes) || bytes.size() < minimum) {
        showMessage(kMsgLine, msg::kFileDamaged, path.c_str());
        return false;
    }
    return true;
}

// Replaces a file of the project whole; false (message 319 with its name)
// when it is write-protected or cannot be written, and it stays as it was.
bool replaceProjectFile(BusSession& session, const char* name, const std::vector<uint8_t>& bytes) {
    char path[kPathBufferSize] = {};
    if (session.request.session == nullptr || !projectFilePath(*session.request.session, path, name)) {
        showMessage(kMsgLine, msg::kFileNotWritten, name);
        return false;
    }
    const std::string target = locatedFile(path);
    if (isWriteProtected(target.c_str()) || plat::replaceFile(target, bytes) != 0) {
        showMessage(kMsgLine, msg::kFileNotWritten, target.c_str());
        return false;
    }
    return true;
}

// 0 done or nothing done, 1 the question was declined, else a hotkey.
uint16_t importConfiguration(BusSession& session) {
    if (session.request.session == nullptr || session.request.session->projectPath == nullptr) return 0;
    char directory[kPathSize] = {};
    std::snprintf(directory, sizeof directory, "%s", session.request.session->projectPath);
    const uint16_t chosen = selectProject(directory, nullptr, nullptr, 0x3D1);
    if (mainMenuHotkey(static_cast<int16_t>(chosen)) != 0) return chosen;
    if (chosen != kChosen) return 0;

    // Everything is read and checked before anything is written.
    const std::string imagePath = fileInDirectory(directory, kSavedImageName);
    if (!plat::fileExists(imagePath)) {
        showMessage(kMsgLine, msg::kNoSavedConfiguration);
        return 0;
    }
    std::vector<uint8_t> image;
    ImageLayout layout;
    if (!readFileStart(imagePath, kWorkingImageLimit + 1, image) || image.size() > kWorkingImageLimit ||
        checkBusImage(image, layout) != ImageCheck::Valid) {
        showMessage(kMsgLine, msg::kFileDamaged, imagePath.c_str());
        return 0;
    }
    std::array<std::vector<uint8_t>, std::size(kImportSideFiles)> sides;
    for (size_t i = 0; i < sides.size(); ++i) {
        const ImportFile& file = kImportSideFiles[i];
        const std::string path = fileInDirectory(directory, file.source);
        if (!plat::fileExists(path)) {
            sides[i] = sideFileDefaults(file.target);
            continue;
        }
        const size_t limit = file.target == kAddFileName ? kAddImportLimit : file.bytes;
        if (!readImportFile(path, file.bytes, limit, sides[i])) return 0;
    }
    if (displayCount(*session.model) > 2 &&
        showMessageWithHelp(kMsgQuestionYes, msg::kReplaceByImport, help::kReplaceByImport) != kAnswerYes)
        return 1;

    // The side files first, then the configuration: the first that cannot
    // be written ends the import with the files behind it as they were.
    bool written = true;
    for (size_t i = 0; i < sides.size() && written; ++i)
        written = replaceProjectFile(session, kImportSideFiles[i].target, sides[i]);
    if (written) written = replaceProjectFile(session, kWorkingImageName, image);
    if (written) {
        if (session.cursor != nullptr) {
            session.cursor->pendingToken = 0;
            session.cursor->record = {};
            session.cursor->dioPart = {};
        }
        parseBusConfigImage(image, *session.model, &session);
        if (BusView* list = viewAt(session, kListView)) {
            list->cursor = 0;
            list->formMark = 0;
            if (list->content != nullptr) list->content[0] = list->content[1] = 0;
        }
        reopenList(session);
    }
    // The tables follow the files as they now are.
    deviceCommentFile(kSideRead, &session, kFirstBusAddress, 0, nullptr);
    mfpFile(kSideRead, &session, kFirstBusAddress, 0, nullptr);
    addFile(kSideRead, &session, kFirstBusAddress, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// The alarm editor
// ---------------------------------------------------------------------------

// The alarm page: the alarm list of the properties view.  Its view reads
// keys and its key list holds no entries, so the page is known by its
// table kind.
bool isAlarmPage(const BusView& view) {
    const auto* table = static_cast<const TableContext*>(view.context);
    return table != nullptr && view.handler == tableViewHandler && (table->tableKind & 0xFFF0) == kHeaderAlarmList;
}

}  // namespace

// ---------------------------------------------------------------------------
// The menus
// ---------------------------------------------------------------------------

uint16_t busMenuCommand(int16_t key, BusSession& session) {
    plat::noteCall("busMenuCommand " + std::to_string(key));
    if (session.currentView != kListView || session.model == nullptr) return 0;
    const bool online = (session.flags & kBusOnline) != 0;
    const bool empty = !hasDevices(session);
    uint16_t request = 0;
    if (key == static_cast<int16_t>(kKeyF9)) {
        if (empty) return 0;
        request = online ? kDisplayMenu : kOptionsMenu;
    } else if (key == static_cast<int16_t>(kKeyF7) || key == kViewNoKey) {
        if (online && key == static_cast<int16_t>(kKeyF7)) return 0;
        request = online ? kDisplayMenu : kConfigurationMenu;
        if (empty && !online) showMessage(kMsgLine, msg::kNoDeviceConfigured);
    } else {
        return 0;
    }

    if ((session.flags & kBusOpen) != 0)
        drawFunctionKeyBar(static_cast<int16_t>(session.footLineWindow), kMenuKeyContext, kMenuKeyMask);
    const int16_t code = popupMenu(0, kMenuColumn, kMenuRow, request);
    if (const uint16_t hotkey = mainMenuHotkey(code)) return hotkey;
    const ViewEntry entry = currentEntry(session, kListView);
    BusConfigModel& model = *session.model;
    uint16_t current = session.currentView;
    bool reopenPanels = false;

    switch (code) {
        case kMenuEsc:
            if (empty) return kLeaveEmpty;
            break;
        case kMenuNoWindow: showMessage(kMsgLine, msg::kNoMemory); break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
            clearPrepared(session, kListView);
            if (buildDeviceList(static_cast<uint16_t>(code), session) == 0) reopenList(session);
            break;
        case kBusLoad:
            if (countDevicesWithRole(4, model) != 0 && countDevicesWithRole(1, model) != 0) {
                makePropertiesTable(session, kHeaderBusLoad, 0 << 8 | 4, 22 << 8 | 80);
                current = kPropertiesView;
            }
            reopenPanels = true;
            break;
        case kOverview:
            if (!empty) {
                session.pendingViewMask |= dispatchBusAction(kActionOverview, session);
                current = kOverviewView;
            }
            break;
        case kAddManagement:
        case kAddLogic:
        case kAddIo: current = startAddingDevice(code, session, current); break;
        case kImport: {
            const uint16_t result = importConfiguration(session);
            if (result > 1) return result;
            reopenPanels = result == 0;
            break;
        }
        case kConfigTest:
            if (!empty) current = activateFormView(kFormConfigTest, kFormView << 8, session);
            reopenPanels = true;
            break;
        case kGroupLdAllocation:
            reopenPanels = true;
            if (empty || countDevicesWithRole(2, model) == 0 || countGroups(model) == 0) {
                showMessage(kMsgLine, msg::kNeedsLdAndGroup);
                pushKey(kKeyF7);
                break;
            }
            if (BusView* form = viewAt(session, kFormView); form != nullptr && form->content != nullptr)
                form->content[kMastersListByte] = form->content[kMastersListByte + 1] = 0;
            if (session.catalogue != nullptr) session.catalogue->commandWord = 0;
            current = activateFormView(kFormGroupLdAllocation, kFormView << 8, session);
            reopenList(session);
            break;
        case kGroupIoAllocation:
            reopenPanels = true;
            if (empty) break;
            if (session.catalogue != nullptr) {
                session.catalogue->commandWord = 0;
                // The form opens on group 0, which its corner shows.
                session.catalogue->listCursor = 0;
            }
            current = activateFormView(kFormGroupIoAllocation, kFormView << 8, session);
            reopenList(session);
            break;
        case kDeleteDevice:
            reopenPanels = true;
            if (!empty) deleteListDevice(entry, session);
            break;
        case kSelectProjectLd:
            reopenPanels = true;
            if (empty || countDevicesWithRole(2, model) == 0) {
                pushKey(kKeyF7);
                break;
            }
            if (isBusAddress(entry.word & kAddressBits) &&
                (deviceRoleBits(0x2000, entry.word & kAddressBits, model) & 2) != 0) {
                model.setHeader(ModelWord::ProjectLd, entry.word & kAddressBits);
                clearPrepared(session, kListView);
                markPending(session, kListView);
            } else {
                showMessage(kMsgLine, msg::kNotProjectLd);
                pushKey(kKeyF7);
            }
            break;
        case kAlarms:
            reopenPanels = true;
            if (empty || countDevicesWithRole(2, model) == 0) {
                showMessage(kMsgLine, msg::kNeedsLdAndGroup);
                pushKey(kKeyF7);
                break;
            }
            if (!fieldbusOptionSet()) {
                showMessage(kMsgLine, msg::kFieldbusOptionOff);
                break;
            }
            if (countGroups(model) == 0) {
                showMessage(kMsgLine, msg::kNeedsLdAndGroup);
                pushKey(kKeyF7);
                break;
            }
            makePropertiesTable(session, kHeaderAlarmList, static_cast<uint16_t>((screenRows() > 25 ? 11 : 4) << 8 | 2),
                                16 << 8 | 76);
            current = kPropertiesView;
            break;
        case 203:
        case 204:
        case 207:
        case 209:
        case 210:
            cancelPendingJob(1, session);
            if ((session.flags & kBusJobPending) == 0) {
                session.mode = static_cast<uint16_t>(code);
                busOnlineStep(kOnlineStartFunction, session);
            }
            break;
        default: showMessage(kMsgLine, msg::kNotAvailable); break;
    }
    if (reopenPanels) parkSidePanels(3, session);
    session.currentView = current;
    return 0;
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

uint16_t dispatchBusAction(uint16_t action, BusSession& session) {
    plat::noteCall("dispatchBusAction " + std::to_string(action));
    const uint16_t kind = action & kActionKinds;
    const uint16_t slot = action & 0x0F;
    switch (kind) {
        case kActionRefitList: return openFormForEntry(0, 0, session);
        case kActionInfo:
        case kActionInfoOpen:
            clearPrepared(session, kInfoView);
            return openFormForEntry(static_cast<uint16_t>(slot << 8 | kInfoView), action, session);
        case kActionOverview:
            clearPrepared(session, kOverviewView);
            return openFormForEntry(kListView << 8 | kOverviewView, action, session);
        case kActionAddDevice:
            closeBusViews(1u << kOverviewView | 1u << kInfoView, session);
            return openFormForEntry(kListView << 8 | kManufacturerView, action, session);
        case kActionDeviceForm: break;
        case kActionKey:
        case kActionEnter:
            if (slot == kListView || slot == kOverviewView) {
                if (action != (kActionEnter | slot)) return 0;
                return openFormForEntry(static_cast<uint16_t>(slot << 8 | kPropertiesView), action, session);
            }
            if (slot == kActivationView) {
                BusView* view = viewAt(session, kActivationView);
                DescriptionCatalogue* catalogue = session.catalogue;
                if (view == nullptr || catalogue == nullptr) return 0;
                const uint16_t letter = actionLetter(action, static_cast<uint16_t>(view->lastKey));
                if (letter != 'Y' && letter != 'N') return 0;
                const int16_t row = getViewCursor(nullptr, *view);
                const uint16_t line = static_cast<uint16_t>(row & 3);
                const uint16_t bit = static_cast<uint16_t>(1u << line);
                if (catalogue->allowedActivations & bit) {
                    if (letter == 'Y')
                        catalogue->activationWord |= bit;
                    else
                        catalogue->activationWord &= static_cast<uint16_t>(~bit);
                }
                if (line == 0 && view->content != nullptr) {
                    const uint16_t descriptor =
                        static_cast<uint16_t>(view->content[4u * row + 2] | view->content[4u * row + 3] << 8);
                    const uint16_t high = descriptor >> 8;
                    if (high == 0x38 || high == 0x24) catalogue->activationWord |= bit;
                    if (high == 0x34) catalogue->activationWord &= static_cast<uint16_t>(~bit);
                }
                catalogue->activationWord |= kActivationChanged;
                return static_cast<uint16_t>(1u << kActivationView);
            }
            if (slot != kPropertiesView && slot != kFormView) return 0;
            break;
        default: return 0;
    }
    // The field editor, in view 3, the form view or a device-specific form.
    const uint16_t target = kind == kActionDeviceForm && slot != kPropertiesView ? kFormView : slot;
    const uint16_t redraw = editBusField(action, session);
    if (redraw == 0xFFFF) return 0;
    prepareView(session, target);
    // The edited lines are drawn again with their new contents, not only
    // the cursor's line.
    if (BusView* edited = viewAt(session, target)) edited->style |= kViewRedraw;
    return static_cast<uint16_t>(redraw | 1u << target);
}

uint16_t openFormForEntry(uint16_t fromTo, uint16_t action, BusSession& session) {
    plat::noteCall("openFormForEntry " + std::to_string(fromTo) + " " + std::to_string(action));
    const uint16_t from = fromTo >> 8;
    const uint16_t to = fromTo & 0xFF;
    uint16_t redraw = 0;
    uint16_t kind = 0;
    if (fromTo != 0) {
        const ViewEntry entry = currentEntry(session, from);
        if (!isBusAddress(entry.word & 0xFF)) return 0;
        if (to == kPropertiesView) {
            closeBusViews(1u << kInfoView, session);
            if (BusView* view = viewAt(session, kPropertiesView)) {
                view->sizeLimit = 22 << 8 | 48;
                view->position = 0;
                view->style = static_cast<uint16_t>((view->style & (kViewShown | kViewPassiveColours)) | 0x10);
            }
        }
        if (from == kListView) {
            const uint16_t cls = session.model != nullptr ? deviceClassAt(entry.word & 0x0FFF, *session.model) & 0x0F : 0;
            if ((action & kActionKinds) == kActionOverview || cls < 8) {
                kind = kHeaderIoDevice;
            } else {
                kind = kHeaderLogic;
                if (entry.word & 0x800) kind = 0xB000;
                if (entry.word & 0x400) kind = 0xA000;
                if (entry.word & 0x200) kind = 0x9000;
            }
        } else if (const TableContext* source = tableOf(session, from)) {
            kind = source->tableKind & 0xF000;
        }
        if (TableContext* target = tableOf(session, to)) {
            target->tableKind = static_cast<uint16_t>((entry.word & 0x0FFF) | kind);
            target->tableNumber = entry.second;
            if (to == kPropertiesView) setPropertiesReturnView(session, from);
        }
        clearPrepared(session, to);
        redraw = static_cast<uint16_t>(1u << to);
    }

    // The list gives way to the views beside and below it.
    BusView* list = viewAt(session, kListView);
    if (list == nullptr || !hasDevices(session) || (action & kActionKinds) == kActionOverview) return redraw;
    const uint16_t rows = screenRows();
    int maxRows = rows >= 50 ? 32 : rows >= 43 ? 27 : 20;
    if (session.flags & kBusOnline) maxRows = 18;
    int maxColumns = 80;
    if (isOpenOrPending(session, kManufacturerView))
        maxRows = std::min(maxRows, (viewAt(session, kManufacturerView)->position >> 8) - 2);
    for (uint16_t side : {kInfoView, kPropertiesView}) {
        BusView* view = viewAt(session, side);
        if (view == nullptr || !isOpenOrPending(session, side)) continue;
        if (side == kPropertiesView && (view->style & kViewKeepColumn)) continue;
        prepareView(session, side);
        maxColumns = std::min(maxColumns, (view->position & 0xFF) - 2);
    }
    if (isOpenOrPending(session, kOverviewView))
        maxRows = std::min(maxRows, (viewAt(session, kOverviewView)->position >> 8) - 2);
    // The list's size limit is what it was last fitted to.
    const int currentRows = list->sizeLimit >> 8;
    const int currentWidth = list->sizeLimit & 0xFF;
    if (std::abs(currentRows - maxRows) > 4 || currentRows > maxRows || std::abs(currentWidth - maxColumns) > 4 ||
        currentWidth > maxColumns) {
        list->sizeLimit = static_cast<uint16_t>(std::max(maxRows, 6) << 8 | std::max(maxColumns, 28));
        markPending(session, kListView);
        redraw |= 1u << kListView;
        prepareView(session, kListView);
    }
    return redraw;
}

// ---------------------------------------------------------------------------
// F10
// ---------------------------------------------------------------------------

namespace {

// The address of a new device: 0 stay on the form, 1 the form is done.
bool acceptAddress(BusSession& session) {
    DescriptionCatalogue& catalogue = *session.catalogue;
    const uint16_t address = catalogue.addressWord & kAddressBits;
    if (!isBusAddress(address)) {
        showMessage(kMsgLine, msg::kFieldInputRefused);
        return false;
    }
    const bool confirmed = (catalogue.commandWord & 0x7FFF) == (kAddressConfirmed | address);
    if (session.model != nullptr && deviceTableEntry(address, *session.model) != 0 && !confirmed) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(address));
        if (showMessageArgWithHelp(kMsgQuestionYes, msg::kAddressInUse, digits, help::kAddressInUse) != kAnswerYes) {
            catalogue.commandWord = static_cast<uint16_t>(kAddressKept | address);
            return false;
        }
        catalogue.commandWord = static_cast<uint16_t>(kAddressConfirmed | address);
    }
    return true;
}

// Closes the form view and goes back to the view it was opened over.
uint16_t closeForm(BusSession& session, bool unchanged) {
    session.currentView = (session.formViewWord >> 4) & 0x0F;
    session.formView = 0x7FFF;
    closeBusViews(1u << kFormView, session);
    if (session.catalogue != nullptr) session.catalogue->activationWord |= kFormClosed;
    if (unchanged) {
        // Back to the list: the add-device views a device page was opened
        // over go too (the side panels they parked come back), so that
        // none is left on the screen behind the list.
        constexpr uint16_t kAddViews =
            1u << kManufacturerView | 1u << kDeviceNameView | 1u << kDeviceVersionView | 1u << kActivationView;
        bool addViewsOpen = false;
        for (uint16_t slot = kManufacturerView; slot <= kActivationView; ++slot)
            if (const BusView* view = viewAt(session, slot); view != nullptr && view->window != kViewNoWindow)
                addViewsOpen = true;
        // A page opened from the device's table goes back to that table,
        // which is still open; anything else goes back to the list.
        const uint16_t back = session.currentView;
        const BusView* returnView = viewAt(session, back);
        const bool returnOpen = returnView != nullptr && returnView->window != kViewNoWindow &&
                                (back < kManufacturerView || back > kActivationView);
        if (!returnOpen) session.currentView = kListView;
        if (addViewsOpen) {
            closeBusViews(kAddViews, session);
            parkSidePanels(3, session);
        }
        session.pendingViewMask &= static_cast<uint16_t>(~kAddViews);
    }
    return kLeaveStay;
}

// Stores an allocation form's list when it was changed; false when it was
// not.
bool storeAllocation(BusSession& session, BusView& form, bool groupForm) {
    DescriptionCatalogue& catalogue = *session.catalogue;
    if ((catalogue.commandWord & kAllocationChanged) == 0 || form.content == nullptr) return false;
    const BusList chosen({form.content + (groupForm ? kChosenDevicesByte : kChosenGroupsByte), kChosenListBytes});
    catalogue.commandWord |= kAllocationStoring;
    if (groupForm) {
        storeGroup(chosen, *session.model);
        std::vector<uint8_t> room(2u * (2 + 2 * kLdListEntries));
        BusList scratch(room);
        assignGroupToSingleLd(chosen.key(), scratch, session);
    } else {
        storeLdRecord(chosen, *session.model);
    }
    catalogue.commandWord &= static_cast<uint16_t>(~(kAllocationStoring | kAllocationChanged));
    return true;
}

uint16_t finishFormView(BusSession& session) {
    BusView* form = viewAt(session, kFormView);
    if (form == nullptr || session.catalogue == nullptr || session.model == nullptr) return kLeaveStay;
    bool unchanged = false;
    switch (form->viewKind & 0xF000) {
        case kFormGroupLdAllocation: unchanged = !storeAllocation(session, *form, false); break;
        case kFormGroupIoAllocation: unchanged = !storeAllocation(session, *form, true); break;
        case kFormSelectDevice:
            if (!acceptAddress(session)) return kLeaveStay;
            break;
        case kFormDeviceSpecific: {
            if (session.cursor == nullptr) break;
            DeviceCursor& cursor = *session.cursor;
            const uint16_t result = udevice_xxxx(kDeviceFinishForm, cursor);
            if (result == kDeviceFormStays) return kLeaveStay;
            unchanged = result == kDeviceFormUnchanged;
            // The page before adding is done with: the identification goes,
            // the answer stays in the page state for the adding.
            if (cursor.record.data() == g_addingRecord.data()) {
                cursor.record = {};
                cursor.dioPart = {};
            }
            if (BusView* properties = viewAt(session, kPropertiesView);
                properties != nullptr && properties->window != kViewNoWindow)
                showViewPassive(0, *properties);
            break;
        }
        default: break;
    }
    if (unchanged && showMessageWithHelp(kMsgQuestionYesEsc, msg::kLeaveWithoutStoring, help::kLeaveWithoutStoring) !=
                         kAnswerYes)
        return kLeaveStay;
    return closeForm(session, unchanged);
}

// F10 in the add-device views: the first marks the choice as made and may
// open the device's own form; then the device is added.
uint16_t finishDeviceChoice(BusSession& session) {
    if (session.catalogue == nullptr || session.model == nullptr) return kLeaveStay;
    DescriptionCatalogue& catalogue = *session.catalogue;
    if ((catalogue.activationWord & kChoiceMade) == 0) {
        catalogue.activationWord |= kChoiceMade;
        const uint16_t activations = catalogue.activationWord & kActivationBits;
        const bool single = activations == 0 || (activations & (activations - 1)) == 0;
        const uint8_t* chosen = currentDescriptionEntry(session);
        if (activations == 0) {
            // Nothing chosen activates everything: for an I/O device the
            // items its description has (the kind word counts them), else
            // all four.
            uint16_t all = kActivationBits;
            if (((catalogue.modeWord >> 4) & 0x0F) == 3 && chosen != nullptr) {
                const uint16_t servers = std::clamp<uint16_t>(readDescriptionEntry(chosen).flags >> 8, 1, 4);
                all = static_cast<uint16_t>((1u << servers) - 1);
            }
            catalogue.activationWord |= all;
        }
        if (single && chosen != nullptr && session.cursor != nullptr) {
            const DescriptionEntry entry = readDescriptionEntry(chosen);
            DeviceCursor& cursor = *session.cursor;
            flushCursorDevice(0, cursor, *session.model);
            // A page answered for another description than the one chosen
            // now is no answer for it.
            if (chosen != g_pageEntry) {
                catalogue.changedWord = 0;
                g_pageEntry = nullptr;
            }
            g_addingRecord.fill(0);
            const uint16_t address = catalogue.addressWord & kAddressBits;
            const uint16_t words[5] = {address, 0, entry.manufacturer, entry.type, entry.version};
            for (size_t w = 0; w < 5; ++w) {
                g_addingRecord[2 * w] = static_cast<uint8_t>(words[w]);
                g_addingRecord[2 * w + 1] = static_cast<uint8_t>(words[w] >> 8);
            }
            cursor.address = address;
            cursor.manufacturer = entry.manufacturer;
            cursor.deviceType = entry.type;
            cursor.deviceVersion = entry.version;
            cursor.pendingToken = 0;
            cursor.record = g_addingRecord;
            cursor.dioPart = {};
            if (udevice_xxxx(kDeviceHasForm, cursor) != 0) {
                // The page shown before adding: page 0, from its first
                // line, on a page state of its own.
                cursor.devicePage = 0;
                catalogue.changedWord = 0;
                g_pageEntry = chosen;
                session.currentView = activateFormView(
                    kFormDeviceSpecific, static_cast<uint16_t>(kFormView << 8 | kDeviceVersionView << 4 | session.currentView),
                    session);
                session.pendingViewMask = 1u << kFormView;
                return kLeaveStay;
            }
            cursor.record = {};
        }
    }
    return addDeviceFromDescription(session) != 0 ? kLeaveDeviceAdded : kLeaveStay;
}

}  // namespace

uint16_t finishBusForm(BusSession& session) {
    plat::noteCall("finishBusForm");
    const uint16_t slot = session.currentView;
    if (slot == kFormView) return finishFormView(session);
    if (slot >= kManufacturerView && slot <= kActivationView) return finishDeviceChoice(session);
    BusView* view = viewAt(session, slot);
    if (view != nullptr && isTableSlot(slot) && isAlarmPage(*view)) {
        if (session.cursor == nullptr) return kLeaveStay;
        const uint16_t result = editBusAlarms(kDeviceFinishForm, *session.cursor);
        if (result == kDeviceFormStays) return kLeaveStay;
        if (result == kDeviceFormUnchanged &&
            showMessageWithHelp(kMsgQuestionYesEsc, msg::kLeaveWithoutStoring, help::kLeaveWithoutStoring) !=
                kAnswerYes)
            return kLeaveStay;
    }
    return kLeaveBack;
}

bool leaveAlarmPageByEsc(BusSession& session) {
    const uint16_t slot = session.currentView;
    const BusView* view = viewAt(session, slot);
    if (view == nullptr || !isTableSlot(slot) || !isAlarmPage(*view) || session.cursor == nullptr) return true;
    return editBusAlarms(kDeviceFinishForm, *session.cursor) != kDeviceFormStays;
}

void parkSidePanels(uint16_t operation, BusSession& session) {
    plat::noteCall("parkSidePanels " + std::to_string(operation));
    switch (operation) {
        case 1:
        case 2: {
            const uint16_t slot = operation == 1 ? kLdPanelView : kGroupPanelView;
            const bool open = isOpenOrPending(session, slot);
            (operation == 1 ? g_ldPanelParked : g_groupPanelParked) = open;
            if (open) closeBusViews(static_cast<uint16_t>(1u << slot), session);
            break;
        }
        case 3:
            for (uint16_t slot : {kLdPanelView, kGroupPanelView}) {
                if (!(slot == kLdPanelView ? g_ldPanelParked : g_groupPanelParked)) continue;
                if (TableContext* table = tableOf(session, slot))
                    table->tableKind = slot == kLdPanelView ? kHeaderLdList : kHeaderGroupList;
                clearPrepared(session, slot);
                markPending(session, slot);
            }
            break;
        default: break;
    }
}
