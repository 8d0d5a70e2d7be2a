// The bus configurator's menus, actions and forms: every refusal leaves the
// model as it was, the display items set the list's mode, adding goes
// through the address form and the description views, deleting clears the
// device's side-file entries, and an import changes nothing until the
// chosen configuration was read whole and checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "busimage.h"
#include "busmenus.h"
#include "catalogues.h"
#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/devicelist.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;
using testing::ElementsAre;

namespace {


// Only the bytes below the free pointer are taken, so leftovers in the free room cannot make two
// snapshots differ, while a moved free pointer shows as a different length.
std::vector<uint8_t> modelBytes(const BusConfigModel& model) {
    return {model.bytes().begin(), model.bytes().begin() + model.freePointer()};
}

// The tests drive the configurator through two calls of the base fixture: menu() takes the key
// that opens a menu and the keys typed in it, and finish() acts as F10 in the current view, with
// keys for a question that may follow. Both return the leave code, and waitMessages, waitLines and
// pushedKey() tell what happened on the way.
class BusMenus : public BusMenuFixture {
protected:
    // The save-and-reopen test also calls this for addresses 33 and 40 while they are taken, to
    // put this device in place of the one there.
    void ioDevice(uint16_t address = 40) { addDevice("IO8_1A", 3, 1, address); }
    // A controller that is management device and LD at 33 and an 8-in/
    // 8-out device at 40.
    void controllerAndIo() {
        addDevice("C_MDLD", 2, 3, 33);
        ioDevice();
    }
};

TEST_F(BusMenus, AnEmptyConfigurationShowsMessage905BeforeTheConfigurationMenu) {
    // With no key given, the empty model opens the configuration menu by itself. Esc then has no
    // device list to go back to, so the result is kLeaveEmpty instead of 0.
    EXPECT_EQ(menu(kViewNoKey, {kEsc}), kLeaveEmpty);
    ASSERT_EQ(waitMessages.size(), 1u);
    EXPECT_EQ(waitMessages[0], msg::kNoDeviceConfigured);
    ASSERT_EQ(menuScreens.size(), 1u);
    EXPECT_NE(menuScreens[0].find(" Configuration "), std::string::npos);
    // F9 does nothing on an empty model.
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF9), {}), 0);
    // The first call left one message in this list, so finding it empty also shows that menu()
    // starts with a fresh one.
    EXPECT_TRUE(waitMessages.empty());
}

// Each case arranges a model in which exactly the named condition stops the command, then compares
// model, current view and form view with their state before it. The key pushed back tells whether
// the menu opens again (F7) or is left (Esc).
TEST_F(BusMenus, RefusedCommandsLeaveTheModelAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* item;
        uint16_t message;
        bool menuAgain;  // F7 pushed
    };
    const std::vector<Case> cases = {
        {"a second management device", [this] { controllerAndIo(); }, "m", msg::kManagementDeviceExists, false},
        {"no descriptions", [this] { controllerAndIo(); catalogue().descriptionCount = 0; }, "l",
         msg::kNoDescriptions, false},
        {"group-LD allocation without an LD", [this] { ioDevice(); }, "p", msg::kNeedsLdAndGroup,
         true},
        {"an I/O device as Project LD", [this] { controllerAndIo(); pointListAt(40); }, "j", msg::kNotProjectLd,
         true},
        {"alarms without an LD", [this] { ioDevice(); }, "a", msg::kNeedsLdAndGroup, true},
        {"alarms without the fieldbus option", [this] {
             // The group is stored so that the missing fieldbus option is the one reason left to
             // refuse. The next case is the reverse, with the option on and no group.
             controllerAndIo();
             WordList members(0, {40 | kFirstSide});
             storeGroup(members.list(), model());
         }, "a",
         msg::kFieldbusOptionOff, false},
        {"alarms without a group", [this] { controllerAndIo(); setFieldbusOption(true); }, "a",
         msg::kNeedsLdAndGroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A test body gets one fixture, so it is taken down and set up by hand for each case. The
        // arrange functions capture this and run later, and so work on the fresh model.
        TearDown();
        SetUp();
        c.arrange();
        // The arranging changed the devices without the list view knowing. Preparing it must come
        // before the snapshot, so that whatever this does is not counted as an effect of the
        // command.
        view(kListView).handler(view(kListView), kViewPrepare);
        const std::vector<uint8_t> before = modelBytes(model());
        const int16_t formView = session().formView;
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed(c.item)), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(modelBytes(model()), before);
        EXPECT_EQ(session().currentView, kListView);
        EXPECT_EQ(session().formView, formView);
        EXPECT_EQ(pushedKey(), c.menuAgain ? kKeyF7 : kKeyEsc);
        // A message left here could pass for the refusal of the next case.
        clearMessageLines();
    }
}

TEST_F(BusMenus, AnAltHotkeyInTheMenuEndsTheCommandWithItsCommand) {
    controllerAndIo();
    // The menu returns the hotkey's command word to its caller instead of running the command:
    // 1280 + 'P' (80) is 1360.
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), {kAltP}), 1280 + 'P');
    EXPECT_EQ(session().currentView, kListView);
}

TEST_F(BusMenus, TheDisplayItemsSetTheListsModeAndOptions) {
    controllerAndIo();
    // The rows share one fixture and build on each other. "2" and "0" change just the highlight
    // option, so both expect kListWithNames, the mode that "n" set before them.
    const struct {
        const char* item;
        uint16_t mode;
        uint16_t options;
    } cases[] = {
        {"g", kListByGroup, 0},  {"f", 4, 0}, {"d", kListByDevice, 0}, {"n", kListWithNames, 0},
        {"2", kListWithNames, kListHighlightGroups}, {"0", kListWithNames, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF9), typed(c.item)), 0);
        EXPECT_EQ(view(kListView).viewKind & kListModeBits, c.mode);
        EXPECT_EQ(view(kListView).viewKind & kListOptionBits, c.options);
        // Bit 0 of the mask belongs to the list view, which has to be shown again in its new form.
        EXPECT_TRUE(session().pendingViewMask & 1);
    }
}

// Adding: the address form first, then the description views; F10 in the
// version list adds the device chosen there.
class AddingDevices : public BusMenus {
protected:
    // Opens the add-device views by the menu item and gives the address
    // form the address as the field editor enters it.
    void startAdding(const char* item, uint16_t address) {
        // A failed ASSERT ends only this helper, not the test that called it, so the first failure
        // reported is the one to look at.
        ASSERT_EQ(menu(static_cast<int16_t>(kKeyF7), typed(item)), 0);
        ASSERT_EQ(session().currentView, kFormView);
        ASSERT_EQ(view(kFormView).viewKind & 0xF000, kFormSelectDevice);
        // The plain assignment also drops the bits the form started with, for example 0x100 for an
        // I/O device, so the word holds nothing but the address.
        catalogue().addressWord = address;
    }
    // F10 on the chosen 8-in/8-out device opens its separation page first;
    // N answers it (not split) and F10 takes the answer back to the views.
    void answerSeparationPage() {
        // This F10 in the version list does not add the device yet; it opens the page. Adding
        // takes one more finish() by the caller, after this helper has come back to the version
        // list.
        ASSERT_EQ(finish(), kLeaveStay);
        ASSERT_EQ(view(kFormView).viewKind & 0xF000, kFormDeviceSpecific);
        view(kFormView).handler(view(kFormView), kViewPrepare);
        setViewCursor(1, 1, view(kFormView));
        // The answer goes in the way a key press does: the view keeps the key, and the action word
        // names the kind of key together with the view it was pressed in.
        view(kFormView).lastKey = 'N';
        dispatchBusAction(kActionOtherKey | kFormView, session());
        ASSERT_EQ(finish(), kLeaveStay);
        ASSERT_EQ(session().currentView, kDeviceVersionView);
    }
};

// The three cases run one after the other in the same model, so devices add up and the role count
// is compared with the count just before. Addresses 40, 41 and 50 are free, and therefore no
// question may appear in waitLines.
TEST_F(AddingDevices, AnMdAnLdAndAnIoDeviceThroughTheAddressFormAndTheViews) {
    const struct {
        const char* item;
        uint16_t address;
        uint16_t addressWord;  // what the form starts with
        uint16_t role;         // countDevicesWithRole
        bool activationView;
        uint16_t kind;  // low byte of the kind word; 0 not checked
    } cases[] = {
        {"m", 40, 0x800, 4, true, 0},
        {"l", 41, 0x400, 2, true, 0},
        // One item: the description has one server.
        {"s", 50, 0x100, 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const uint16_t before = countDevicesWithRole(c.role, model());
        ASSERT_EQ(menu(static_cast<int16_t>(kKeyF7), typed(c.item)), 0);
        EXPECT_EQ(session().currentView, kFormView);
        // The word holds the form's own view in bits 8 and up and, in bits 4 to 7, the view that
        // F10 goes to. Here that is the manufacturer list, which becomes current after finish()
        // below.
        EXPECT_EQ(session().formViewWord, kFormView << 8 | kManufacturerView << 4);
        EXPECT_EQ(catalogue().addressWord, c.addressWord);
        const uint16_t views = 1u << kManufacturerView | 1u << kDeviceNameView | 1u << kDeviceVersionView;
        EXPECT_EQ(session().pendingViewMask & views, views);
        // The activation view asks for roles, so it comes with a management device or an LD and
        // stays away for an I/O device.
        EXPECT_EQ((session().pendingViewMask >> kActivationView) & 1, c.activationView ? 1 : 0);
        catalogue().addressWord = c.address;
        EXPECT_EQ(finish(), kLeaveStay);
        EXPECT_EQ(session().currentView, kManufacturerView);
        // 0x7FFF means that no form is open.
        EXPECT_EQ(session().formView, 0x7FFF);
        // The choice of manufacturer and name is skipped by making the version list current
        // directly, because F10 there is what adds the device.
        session().currentView = kDeviceVersionView;
        if (c.role == 1) answerSeparationPage();
        EXPECT_EQ(finish(), kLeaveDeviceAdded);
        EXPECT_NE(deviceTableEntry(c.address, model()), 0);
        EXPECT_EQ(countDevicesWithRole(c.role, model()), before + 1);
        if (c.kind != 0) {
            // The selector for deviceWord has the wanted word in its high byte and the address in
            // its low byte.
            EXPECT_EQ(deviceWord(static_cast<uint16_t>(kRecordKindWord << 8 | c.address), model()) & 0xFF, c.kind);
        }
        EXPECT_TRUE(waitLines.empty());
        // The session closes the views; the next adding starts afresh.
        closeBusViews(0x3E0, session());
        // The version list is still current after the adding. The next menu item must start from
        // the list view, prepared again so that it knows the new device.
        session().currentView = kListView;
        view(kListView).handler(view(kListView), kViewPrepare);
    }
}

TEST_F(AddingDevices, AnAddressInUseAsksWhetherToReplaceTheDevice) {
    controllerAndIo();
    startAdding("s", 40);
    // No keeps the form open.
    EXPECT_EQ(finish({kNo, kEnter}), kLeaveStay);
    ASSERT_FALSE(waitMessages.empty());
    EXPECT_EQ(waitMessages[0], msg::kAddressInUse);
    EXPECT_NE(waitLines.at(0).find("40"), std::string::npos) << waitLines[0];
    EXPECT_EQ(session().currentView, kFormView);
    EXPECT_EQ(session().formView, kFormView);
    // Yes takes the address; the device chosen then replaces the old one.
    EXPECT_EQ(finish({kYes, kEnter}), kLeaveStay);
    EXPECT_EQ(session().currentView, kManufacturerView);
    EXPECT_EQ(catalogue().commandWord, 0x4100 | 40);
    // Counted after the question was answered but before the device is chosen. A replacement
    // leaves the number as it is, where a newly added device would raise it by one.
    const uint16_t devices = displayCount(model());
    session().currentView = kDeviceVersionView;
    answerSeparationPage();
    EXPECT_EQ(finish(), kLeaveDeviceAdded);
    // The question was settled at the address form and must not come up a second time when the
    // device is really replaced.
    EXPECT_TRUE(waitLines.empty());
    EXPECT_EQ(displayCount(model()), devices);
}

TEST_F(AddingDevices, AnAddressOutsideTheBusIsRefusedAtF10) {
    // 0x100 is the word the form starts with for this item, so it stands for F10 with no address
    // entered. 31 and 96 test the limits from below and from above.
    for (uint16_t address : {0x100, 31, 96}) {
        SCOPED_TRACE(address);
        TearDown();
        SetUp();
        startAdding("s", address);
        EXPECT_EQ(finish(), kLeaveStay);
        EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
        EXPECT_EQ(session().currentView, kFormView);
        EXPECT_EQ(displayCount(model()), 0);
    }
}

// Opening the address form already compacts the model, before an address is given. No device is
// added in this test, so each difference found afterwards comes from the compacting.
TEST_F(AddingDevices, CompactingBeforeAddingKeepsTheHeaderWords) {
    controllerAndIo();
    for (uint16_t address : {41, 42, 43, 44}) ioDevice(address);
    // The deleted device leaves a gap in the model, which gives the compacting something to win
    // back; the lower free pointer at the end proves that it ran.
    deleteDevice(44, model());
    view(kListView).handler(view(kListView), kViewPrepare);
    // Values set by hand let a header word that is lost or reset show up in the comparison.
    model().setHeader(ModelWord::AlteredFlags, 0x5A5A);
    model().setHeader(ModelWord::BusParameter5, 0x1234);
    model().setHeader(ModelWord::BusParameter11, 7);
    std::vector<uint16_t> header;
    // word() takes a byte offset, hence 2 * w for header word w.
    for (uint16_t w = 7; w <= 17; ++w) header.push_back(model().word(2u * w));
    const uint16_t freeBefore = model().freePointer();
    const std::vector<uint16_t> devices = displayAddresses(model());
    startAdding("s", 50);
    std::vector<uint16_t> after;
    for (uint16_t w = 7; w <= 17; ++w) after.push_back(model().word(2u * w));
    EXPECT_EQ(after, header);
    EXPECT_LT(model().freePointer(), freeBefore);
    EXPECT_EQ(displayAddresses(model()), devices);
}

// Deleting clears the device's entries of the side files and nothing of
// another device.
TEST_F(BusMenus, DeletingADeviceClearsItsSideFileEntries) {
    controllerAndIo();
    // Devices 33 and 40 get the same entries. Only 40 is deleted, and 33 shows that its
    // neighbour's entries are left alone.
    for (uint16_t address : {33, 40}) {
        deviceCommentFile(kSideSet, &session(), address, 1, "Pump room");
        uint8_t fast = 1;
        addFile(kSideSet, &session(), static_cast<uint16_t>(address | kSecondSide), &fast);
        uint8_t entry[kMfpEntryBytes] = {0x41, 0, 2, 0, 1, 1};
        mfpFile(kSideSet, &session(), address, 0, entry);
    }
    pointListAt(40);
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("d")), 0);
    EXPECT_EQ(deviceTableEntry(40, model()), 0);
    EXPECT_NE(deviceTableEntry(33, model()), 0);
    for (uint16_t address : {33, 40}) {
        SCOPED_TRACE(address);
        // A comment is padded to 18 characters: "Pump room" has 9 and gets 9 spaces, and a cleared
        // comment is 18 spaces.
        const bool kept = address == 33;
        EXPECT_EQ(std::string(deviceCommentFile(kSideGet, &session(), address, 1, nullptr)),
                  kept ? "Pump room         " : std::string(18, ' '));
        // The start value 9 is neither of the expected answers, so a read that leaves the variable
        // untouched fails the check.
        uint8_t fast = 9;
        addFile(kSideGet, &session(), static_cast<uint16_t>(address | kSecondSide), &fast);
        EXPECT_EQ(fast, kept ? 1 : 0);
        uint8_t entry[kMfpEntryBytes] = {};
        mfpFile(kSideGet, &session(), address, 0, entry);
        EXPECT_EQ(entry[0], kept ? 0x41 : 0);
    }
    EXPECT_EQ(pushedKey(), kKeyEsc);
}

TEST_F(BusMenus, DeletingTheLastDeviceOrTheLastLdClosesThePanels) {
    const struct {
        const char* what;
        bool withIo;
        uint16_t address;  // deleted
        bool menuAgain;
    } cases[] = {
        {"the last device", false, 33, true},
        {"the last LD", true, 33, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addDevice("C_MDLD", 2, 3, 33);
        if (c.withIo) ioDevice();
        pointListAt(c.address);
        // The three views are marked as open first, as otherwise a cleared bit would prove
        // nothing.
        session().pendingViewMask = 1u << kListView | 1u << kLdPanelView | 1u << kGroupPanelView;
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("d")), 0);
        EXPECT_EQ(session().pendingViewMask & (1u << kLdPanelView | 1u << kGroupPanelView), 0);
        EXPECT_EQ((session().pendingViewMask & 1) != 0, c.withIo);
        EXPECT_EQ(pushedKey(), c.menuAgain ? kKeyF7 : kKeyEsc);
    }
}

TEST_F(BusMenus, SelectingTheProjectLdTakesTheListEntry) {
    controllerAndIo();
    // With a second LD in the model, the result 34 can come only from the list entry pointed at
    // and not from taking the first LD found.
    addDevice("C_LD", 2, 1, 34);
    pointListAt(34);
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("j")), 0);
    EXPECT_EQ(model().header(ModelWord::ProjectLd), 34);
    EXPECT_EQ(pushedKey(), kKeyEsc);
}

// Importing a saved configuration from a directory below the project.
class ImportingConfiguration : public BusMenus {
protected:
    // The base class has to run first, because the directory is created inside the project it sets
    // up.
    void SetUp() override {
        BusMenus::SetUp();
        source = projectFile("SAVED");
        std::filesystem::create_directory(source);
    }
    static void write(const std::string& path, const std::string& bytes) {
        // The stream is a temporary, so the file is closed and complete when this statement ends.
        // Binary mode keeps the bytes as they are on any platform.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& path) {
        // A file that is missing reads as an empty string, so the tests use projectHas() where
        // they need to know whether a file exists.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A saved configuration of devices 40 and 50 and its side files, in
    // lower-case names.
    void savedConfiguration() {
        BusImageParts parts;
        parts.devices = imageDevice(40, 0x0001, 2, {{2, "Import 40"}}) + imageDevice(50, 0x0001, 2);
        // The bytes written are kept in members, so that a test can compare the project's files
        // with them after the import.
        image = busImage(parts);
        write(source + "/kr_lnk.knf", image);
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        add = std::string("\0\0\1\0\x80\0", 6) + std::string(kAddDataBytes, '\0');
        // Six leading bytes and then two per address from 32 on: for device 40 this is byte 6 + 2
        // * 8 = 22. It makes addFile() report 1 for that device after the import.
        add[6 + 2 * (40 - 32)] = 1;
        write(source + "/add.knf", add);
        mfp = std::string(kMfpFileBytes, '\0');
        // One byte other than zero tells this file from an empty one.
        mfp[8] = 2;
        write(source + "/mfp.knf", mfp);
        comments = std::string(kCommentFileBytes, 'c');
        write(source + "/komment.anw", comments);
    }
    // The chooser's keys: the directory "SAVED" entered and chosen.
    std::vector<plat::InputEvent> chooseSaved(std::vector<plat::InputEvent> then = {}) {
        return typed("s") + std::vector{kEnter, kEnter} + then;
    }
    bool projectHas(const char* name) { return std::filesystem::exists(projectFile(name)); }

    std::string source;
    std::string image, add, mfp, comments;
};

TEST_F(ImportingConfiguration, TwoDevicesAreReplacedWithoutAQuestionAndTheSideFilesComeAlong) {
    // The project holds two devices, 33 and 40, the most that may be replaced without a question.
    // No answer is among the keys, and allKeysTaken() confirms that those given were used up.
    controllerAndIo();
    savedConfiguration();
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved()), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(displayAddresses(model()), (std::vector<uint16_t>{40, 50}));
    // The copies in the project have names of their own, ending in .KN0 or .AN0, and must match
    // the saved files byte for byte.
    EXPECT_EQ(read(projectFile("KR_LNK.KN0")), image);
    EXPECT_EQ(read(projectFile("ADD.KN0")), add);
    EXPECT_EQ(read(projectFile("MFP.KN0")), mfp);
    EXPECT_EQ(read(projectFile("KOMMENT.AN0")), comments);
    // The tables were read again.
    uint8_t fast = 0;
    addFile(kSideGet, &session(), 40, &fast);
    EXPECT_EQ(fast, 1);
    // Device 33 is not part of the imported configuration. Its comment reads as 'c' because the
    // whole file was filled with that letter, which shows that the table in memory is the new one.
    EXPECT_EQ(std::string(deviceCommentFile(kSideGet, &session(), 33, 1, nullptr)), std::string(18, 'c'));
    EXPECT_TRUE(session().pendingViewMask & 1);
}

TEST_F(ImportingConfiguration, MoreThanTwoDevicesAskFirstAndNoChangesNothing) {
    controllerAndIo();
    // The third device is what makes the import ask first.
    ioDevice(41);
    savedConfiguration();
    const std::vector<uint8_t> before = modelBytes(model());
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved({kNo, kEnter})), 0);
    EXPECT_NE(std::find(waitMessages.begin(), waitMessages.end(), msg::kReplaceByImport), waitMessages.end());
    EXPECT_EQ(modelBytes(model()), before);
    // After No not even the side files may be there, so the question must come before the first
    // write.
    for (const char* name : {"KR_LNK.KN0", "ADD.KN0", "MFP.KN0", "KOMMENT.AN0"}) EXPECT_FALSE(projectHas(name)) << name;
    // Yes replaces it.
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved({kYes, kEnter})), 0);
    EXPECT_EQ(displayAddresses(model()), (std::vector<uint16_t>{40, 50}));
}

TEST_F(ImportingConfiguration, AConfigurationThatCannotBeUsedChangesNothing) {
    // Each case takes a good saved configuration and damages it in one place. In the last one the
    // image is fine and a side file is too short, so the import has to check the side files as
    // well before it writes anything.
    const struct {
        const char* what;
        std::function<void(const std::string& source, const std::string& image)> spoil;
        uint16_t message;
    } cases[] = {
        {"none saved", [](const std::string& source, const std::string&) { std::filesystem::remove(source + "/kr_lnk.knf"); },
         msg::kNoSavedConfiguration},
        {"a bad checksum",
         [](const std::string& source, const std::string& image) {
             write(source + "/kr_lnk.knf", withBadChecksum(image));
         },
         msg::kFileDamaged},
        {"30001 bytes",
         [](const std::string& source, const std::string& image) {
             write(source + "/kr_lnk.knf", overTheImageLimit(image));
         },
         msg::kFileDamaged},
        {"a short comment file",
         [](const std::string& source, const std::string&) { write(source + "/komment.anw", "short"); }, msg::kFileDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        controllerAndIo();
        savedConfiguration();
        c.spoil(source, image);
        // The old file makes a second kind of damage visible: besides adding files, a failed
        // import could overwrite or remove one that was there.
        write(projectFile("ADD.KN0"), "old");
        const std::vector<uint8_t> before = modelBytes(model());
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved()), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(modelBytes(model()), before);
        EXPECT_FALSE(projectHas("KR_LNK.KN0"));
        EXPECT_EQ(read(projectFile("ADD.KN0")), "old");
        EXPECT_FALSE(projectHas("MFP.KN0"));
    }
}

TEST_F(ImportingConfiguration, AMissingSideFileGivesItsDefaults) {
    controllerAndIo();
    savedConfiguration();
    std::filesystem::remove(source + "/add.knf");
    uint8_t fast = 1;
    // The project gets a 1 for device 50 in its table and in its file. Without the saved file both
    // must go back to the defaults; merely skipping the missing file would leave the 1 standing.
    addFile(kSideSet, &session(), 50, &fast);
    addFile(kSideWrite, &session(), 50, nullptr);
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved()), 0);
    const std::vector<uint8_t> defaults = sideFileDefaults(kAddFileName);
    EXPECT_EQ(read(projectFile("ADD.KN0")), std::string(defaults.begin(), defaults.end()));
    addFile(kSideGet, &session(), 50, &fast);
    EXPECT_EQ(fast, 0);
    // The other side files still come from the saved configuration, so one that is missing does
    // not affect the rest.
    EXPECT_EQ(read(projectFile("MFP.KN0")), mfp);
}

TEST_F(ImportingConfiguration, AFailedWriteLeavesTheConfigurationAsItWas) {
    controllerAndIo();
    savedConfiguration();
    write(projectFile("KR_LNK.KN0"), "old image");
    const std::vector<uint8_t> before = modelBytes(model());
    // The failure is set after the preparations, directly before the import, so that it meets the
    // import's own replacement of a file. At the rename step the new content is already written
    // but the old file is still in place.
    plat::failReplaceFileAt(plat::ReplaceStep::Rename);
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kFileNotWritten);
    EXPECT_EQ(modelBytes(model()), before);
    EXPECT_EQ(read(projectFile("KR_LNK.KN0")), "old image");
    // No side file may follow once the image could not be written.
    EXPECT_FALSE(projectHas("MFP.KN0"));
}

TEST_F(ImportingConfiguration, TheAlarmsAreTheImportedConfigurationsOwn) {
    // The project's model has alarms for OB 10 and OB 11; the imported
    // configuration has none, then alarms for OB 12 only.
    const auto alarmWords = [&] {
        std::vector<uint16_t> words;
        // The offset is read from the header at each call, because the import replaces the model
        // and the table may then lie elsewhere.
        const uint16_t table = model().header(ModelWord::BusParameterTableOffset);
        for (uint16_t i = 0; i < kAlarmTableWords; ++i) words.push_back(model().word(table + 2u * i));
        return words;
    };
    std::array<uint16_t, 64> ob12{};
    // 0xFFFF marks an OB without an alarm. The table starts with OB 10, so word 2 belongs to OB
    // 12.
    ob12.fill(0xFFFF);
    ob12[2] = 0x0101;
    const struct {
        const char* what;
        std::optional<std::array<uint16_t, 64>> alarms;
    } cases[] = {{"none", std::nullopt}, {"OB 12", ob12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        controllerAndIo();
        const uint16_t table = model().header(ModelWord::BusParameterTableOffset);
        // An offset of 0 would mean that there is no table, and the next two writes would then hit
        // the model's header.
        ASSERT_NE(table, 0);
        model().setWord(table, 0x0001);
        // Offsets count bytes: the word for OB 10 is at the table's start and the one for OB 11
        // two bytes further.
        model().setWord(table + 2u, 0x0002);
        BusImageParts parts;
        parts.devices = imageDevice(40, 0x0001, 2) + imageDevice(50, 0x0001, 2);
        parts.alarms = c.alarms;
        write(source + "/kr_lnk.knf", busImage(parts));
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("i") + chooseSaved()), 0);
        EXPECT_EQ(displayAddresses(model()), (std::vector<uint16_t>{40, 50}));
        // Words 0 and 1 are expected as 0xFFFF in both cases, so an alarm of the old project that
        // survives or is merged in makes the test fail.
        std::vector<uint16_t> expected(kAlarmTableWords, 0xFFFF);
        if (c.alarms) expected.assign(c.alarms->begin(), c.alarms->end());
        EXPECT_EQ(alarmWords(), expected);
    }
}

// The cast is not checked, so this may be called only for views whose context is a TableContext;
// the tests use it for the properties view, the overview and the LD panel.
TableContext& tableOf(BusView& view) { return *static_cast<TableContext*>(view.context); }

TEST_F(BusMenus, CommandsShowTheirViews) {
    const struct {
        const char* item;
        uint16_t view;
        uint16_t kind;  // the table kind of view 3, or view 9's content kind
        uint16_t position;
        // Position and size limit are packed alike, with the row part in the high byte and the
        // column part in the low byte: 16 << 8 | 76 is 16 rows of 76 columns.
        uint16_t sizeLimit;
    } cases[] = {
        {"b", kPropertiesView, 0x5000, 0 << 8 | 4, 22 << 8 | 80},
        {"a", kPropertiesView, 0x6120, 4 << 8 | 2, 16 << 8 | 76},
        {"c", kFormView, kFormConfigTest, 0, 0},
        {"o", kOverviewView, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        TearDown();
        SetUp();
        controllerAndIo();
        // Group and fieldbus option are there for "a", which is refused without them; the other
        // commands run with the same model.
        WordList members(0, {40 | kFirstSide});
        storeGroup(members.list(), model());
        setFieldbusOption(true);
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed(c.item)), 0);
        EXPECT_EQ(session().currentView, c.view);
        EXPECT_TRUE(session().pendingViewMask & (1u << c.view));
        BusView& shown = view(c.view);
        if (c.view == kPropertiesView) {
            EXPECT_EQ(tableOf(shown).tableKind, c.kind);
            EXPECT_EQ(shown.position, c.position);
            EXPECT_EQ(shown.sizeLimit, c.sizeLimit);
            EXPECT_EQ(shown.style & 0x6030, 0x6030);
            EXPECT_EQ(shown.contentRow, 1);
        } else if (c.view == kFormView) {
            EXPECT_EQ(shown.viewKind & 0xF000, c.kind);
            EXPECT_EQ(session().formView, kFormView);
        } else {
            EXPECT_EQ(tableOf(shown).tableKind & 0xF000, 0x2000);
        }
    }
}

// The fieldbus option as the controller-type catalogue gives it: type 20
// has it, its variant 21 does not.
TEST_F(BusMenus, AlarmsFollowTheFieldbusOptionOfTheShippedControllerType) {
    const struct {
        uint16_t type;
        uint16_t view;
        uint16_t message;
    } cases[] = {{20, kPropertiesView, 0}, {21, kListView, msg::kFieldbusOptionOff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        ControllerParameters params = shippedTypeParameters(dir.path(), c.type);
        g_configDbHeader = &params;
        controllerAndIo();
        WordList members(0, {40 | kFirstSide});
        storeGroup(members.list(), model());
        view(kListView).handler(view(kListView), kViewPrepare);
        // For type 20 the expected message is 0, so nothing left over from the preparations may
        // stand in the message line.
        clearMessageLines();
        EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("a")), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(session().currentView, c.view);
        if (c.view == kPropertiesView) {
            EXPECT_EQ(tableOf(view(kPropertiesView)).tableKind, 0x6120) << "the alarm list";
        }
    }
}

TEST_F(BusMenus, EnterInTheListShowsTheEntryInThePropertiesView) {
    controllerAndIo();
    const struct {
        uint16_t address;
        uint16_t kind;  // high nibble of the header
    } cases[] = {{40, 0x2000}, {33, 0x8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        pointListAt(c.address);
        // A return view other than the list is set first, so that the check further down sees the
        // action itself write kListView.
        setPropertiesReturnView(session(), 4);
        // 0x6400 is plain Enter in the list view. The result is a mask of the views to show, one
        // bit per view.
        EXPECT_EQ(dispatchBusAction(0x6400, session()) & (1u << kPropertiesView), 1u << kPropertiesView);
        const TableContext& table = tableOf(view(kPropertiesView));
        EXPECT_EQ(table.tableKind & kAddressBits, c.address);
        // The device at 33 has more than one role, so its kind is checked just for a lower limit,
        // while the I/O device must match exactly.
        EXPECT_GE(table.tableKind & 0xF000, c.kind);
        if (c.kind == 0x2000) {
            EXPECT_EQ(table.tableKind & 0xF000, c.kind);
        }
        EXPECT_EQ(propertiesReturnView(session()), kListView);
        EXPECT_EQ(view(kPropertiesView).sizeLimit, 22 << 8 | 48);
        // The prepared mark has to be cleared, or the view would go on showing the entry it was
        // prepared for before.
        EXPECT_FALSE(view(kPropertiesView).style & kViewPrepared);
    }
    // A key other than plain Enter shows nothing.
    EXPECT_EQ(dispatchBusAction(0x6500, session()), 0);
}

TEST_F(BusMenus, TheActivationAnswerSetsOrClearsTheRowsRole) {
    BusView& activation = view(kActivationView);
    const struct {
        uint16_t allowed;
        char key;
        uint16_t before;
        uint16_t after;
    } cases[] = {
        {0xFFFE, 'y', 0x0, 0x2 | 0x20},
        {0xFFFE, 'n', 0x3, 0x1 | 0x20},
        {0xFFFC, 'y', 0x0, 0x20},  // not allowed: only marked as changed
        {0xFFFE, 'x', 0x0, 0x0},   // not an answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        catalogue().allowedActivations = c.allowed;
        catalogue().activationWord = c.before;
        setViewCursor(1, 0, activation);
        activation.lastKey = c.key;
        dispatchBusAction(0x6500 | kActivationView, session());
        EXPECT_EQ(catalogue().activationWord, c.after);
    }
}

// F10 in the allocation forms: a changed form is stored, an unchanged one
// asks whether to leave without storing.
class AllocationForms : public BusMenus {
protected:
    void SetUp() override {
        BusMenus::SetUp();
        // Group 0 is taken by device 40 from the start, which is why the new group of the first
        // test gets number 1.
        controllerAndIo();
        WordList members(0, {40 | kFirstSide});
        storeGroup(members.list(), model());
    }
    // The chosen list of the form as the field editor leaves it.
    void choose(uint16_t byte, uint16_t key, const std::vector<uint16_t>& entries) {
        // The list is written straight into the form's content at the given byte offset, and the
        // change mark has to be set with it: without the mark F10 asks whether to leave instead of
        // storing.
        BusList chosen({view(kFormView).content + byte, 160});
        chosen.start(key);
        for (uint16_t e : entries) chosen.append(e);
        catalogue().commandWord |= kAllocationChanged;
    }
};

TEST_F(AllocationForms, AChangedGroupFormIsStoredAndGivenToTheOnlyLd) {
    ASSERT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("g")), 0);
    ASSERT_EQ(session().currentView, kFormView);
    // The device is added while the form is already open, so that the new group can have a member
    // that is not in group 0.
    ioDevice(41);
    choose(320, 1, {41 | kFirstSide});
    EXPECT_EQ(finish(), kLeaveStay);
    EXPECT_TRUE(waitLines.empty());
    const std::vector<uint16_t> members = groupMembers(1, model());
    ASSERT_EQ(members.size(), 1u);
    // Only the address is compared; the side bits of the stored member word are left open.
    EXPECT_EQ(members[0] & kAddressBits, 41);
    // LD 33 is the only LD, so storing the group also puts group 1 into its record without a
    // further question.
    const std::vector<uint16_t> groups = ldGroupWords(33, model());
    EXPECT_NE(std::find(groups.begin(), groups.end(), 1), groups.end());
    EXPECT_EQ(session().currentView, kListView);
    EXPECT_EQ(session().formView, 0x7FFF);
    EXPECT_FALSE(catalogue().commandWord & kAllocationChanged);
}

TEST_F(AllocationForms, AChangedLdFormIsStored) {
    ASSERT_EQ(menu(static_cast<int16_t>(kKeyF7), typed("p")), 0);
    ASSERT_EQ(view(kFormView).viewKind & 0xF000, kFormGroupLdAllocation);
    // Group word 0 is group 0 without the slave flag, so LD 33 becomes a master of it.
    choose(160, 33, {0});
    EXPECT_EQ(finish(), kLeaveStay);
    EXPECT_EQ(ldGroupWords(33, model()), std::vector<uint16_t>{0});
    EXPECT_EQ(session().currentView, kListView);
}

TEST_F(AllocationForms, AnUnchangedFormAsksBeforeItCloses) {
    for (const char* item : {"g", "p"}) {
        SCOPED_TRACE(item);
        ASSERT_EQ(menu(static_cast<int16_t>(kKeyF7), typed(item)), 0);
        // Taken with the form already open, so the comparison covers both answers and not the
        // opening.
        const std::vector<uint8_t> before = modelBytes(model());
        EXPECT_EQ(finish({kNo, kEnter}), kLeaveStay);
        ASSERT_FALSE(waitMessages.empty());
        EXPECT_EQ(waitMessages[0], msg::kLeaveWithoutStoring);
        EXPECT_EQ(session().currentView, kFormView);
        EXPECT_EQ(finish({kYes, kEnter}), kLeaveStay);
        EXPECT_EQ(session().currentView, kListView);
        EXPECT_EQ(session().formView, 0x7FFF);
        EXPECT_EQ(modelBytes(model()), before);
    }
}

// Each edit of a saved and reopened configuration, saved, opens to the
// same model, and the reopened model saved unchanged writes the same bytes
// again.
TEST_F(BusMenus, EditsOfASavedConfigurationAreSavedAndOpenAgainAsTheyWere) {
    // A case runs in three stages: a configuration is saved and opened again, edited and saved,
    // and then loaded into a second model for comparison. The edit thus works on a model that came
    // from a file and not on one fresh from the builder.
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"nothing", [] {}},
        {"I/O device replaced", [this] { ioDevice(40); }},
        {"MD and LD replaced by an I/O device", [this] { ioDevice(33); }},
        {"I/O device deleted",
         [this] {
             pointListAt(40);
             menu(static_cast<int16_t>(kKeyF7), typed("d"));
         }},
        {"MD and LD deleted",
         [this] {
             pointListAt(33);
             menu(static_cast<int16_t>(kKeyF7), typed("d"));
         }},
        {"another Project LD",
         [this] {
             addDevice("C_LD", 2, 1, 34);
             pointListAt(34);
             menu(static_cast<int16_t>(kKeyF7), typed("j"));
         }},
        {"group left",
         [this] {
             // The list has key 0 and no entries, so group 0 is stored without members.
             WordList none(0, {});
             storeGroup(none.list(), model());
         }},
        {"group moved to another LD",
         [this] {
             addDevice("C_LD", 2, 1, 34);
             // The record of LD 33 is emptied before LD 34 gets the group, so the group changes
             // hands and does not end up with two masters.
             WordList none(33, {});
             storeLdRecord(none.list(), model());
             WordList groups(34, {0});
             storeLdRecord(groups.list(), model());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        controllerAndIo();
        ioDevice(41);
        WordList members(0, {40 | kFirstSide, 41 | kFirstSide});
        storeGroup(members.list(), model());
        WordList scratch;
        // Gives group 0 to LD 33, so that there is an LD record to save and to compare.
        assignGroupToSingleLd(0, scratch.list(), session());
        // Saved and opened again, as the next entry into the configurator
        // finds it.
        ASSERT_TRUE(saveBusConfig(session()));
        close();
        ASSERT_EQ(open(), 0);
        c.edit();
        ASSERT_TRUE(saveBusConfig(session()));
        const std::string saved = readFile(projectFile(kWorkingImageName));

        // A model and session of its own, tied to the same project: what it shows can come only
        // from the files, not from the memory of the first one.
        BusModelBuilder reopened;
        reopened.session().request.session = &project();
        ASSERT_TRUE(loadBusConfig(reopened.session()));
        // The devices are saved in the order of their roles, and open in
        // that order.
        std::vector<uint16_t> devices = displayAddresses(model());
        std::vector<uint16_t> reopenedDevices = displayAddresses(reopened.model());
        std::sort(devices.begin(), devices.end());
        std::sort(reopenedDevices.begin(), reopenedDevices.end());
        EXPECT_EQ(reopenedDevices, devices);
        for (uint16_t group = 0; group < 4; ++group)
            EXPECT_EQ(groupMembers(group, reopened.model()), groupMembers(group, model())) << group;
        // LD 34 exists in two of the cases. In the others both models have to agree that it has no
        // group words.
        for (uint16_t ld : {33, 34}) EXPECT_EQ(ldGroupWords(ld, reopened.model()), ldGroupWords(ld, model())) << ld;
        for (uint16_t w = 7; w <= 17; ++w) EXPECT_EQ(reopened.model().word(2u * w), model().word(2u * w)) << w;
        for (uint16_t role : {1, 2, 4})
            EXPECT_EQ(countDevicesWithRole(role, reopened.model()), countDevicesWithRole(role, model())) << role;
        // Saving what was just loaded must not change a byte, so opening and leaving a
        // configuration does not alter its file.
        ASSERT_TRUE(saveBusConfig(reopened.session()));
        EXPECT_EQ(readFile(projectFile(kWorkingImageName)), saved);
    }
}

TEST_F(BusMenus, ParkedPanelsComeBackOnlyWhenTheyWereOpen) {
    // Only the LD panel is open. Calls with 1 and 2 park, and 3 brings back; the group panel was
    // closed before and must not appear then.
    session().pendingViewMask = 1u << kLdPanelView;
    parkSidePanels(1, session());
    parkSidePanels(2, session());
    EXPECT_EQ(session().pendingViewMask & (1u << kLdPanelView | 1u << kGroupPanelView), 0);
    // Cleared in between, so that the 0x3000 found at the end must have been set by bringing the
    // panel back.
    tableOf(view(kLdPanelView)).tableKind = 0;
    parkSidePanels(3, session());
    EXPECT_EQ(session().pendingViewMask & (1u << kLdPanelView | 1u << kGroupPanelView), 1u << kLdPanelView);
    EXPECT_EQ(tableOf(view(kLdPanelView)).tableKind, 0x3000);
}

TEST_F(BusMenus, AnOnlineItemBecomesTheSessionsModeUnlessTheJobStays) {
    controllerAndIo();
    session().flags |= kBusOnline;
    plat::clearCallTrace();
    // The function itself does not run here: there is no controller.
    const BusOnlineStandIns saved = g_busOnlineStandIns;
    g_busOnlineStandIns.busOnlineStep = [](uint16_t, BusSession&) -> uint16_t { return 0; };
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF9), typed("r")), 0);
    g_busOnlineStandIns = saved;
    EXPECT_EQ(session().mode, 207);
    // Without the online session there is no job to end, and F7 opens
    // nothing online.
    session().mode = 201;
    EXPECT_EQ(menu(static_cast<int16_t>(kKeyF7), {}), 0);
    EXPECT_EQ(session().mode, 201);
    session().flags &= static_cast<uint16_t>(~kBusOnline);
}

// The menus as the session's loop runs them: the first pass opens the
// configuration menu of the empty project after message 905, and a hotkey
// chosen there ends the configurator with its command.
class MenusInTheSession : public BusConfiguratorFixture {};

TEST_F(MenusInTheSession, AHotkeyInTheMenuEndsTheConfiguratorWithItsCommand) {
    std::vector<uint16_t> messages;
    // Esc in the menu asks whether to leave; No and Enter bring the menu back. Alt-P then leads to
    // the same question, and Yes ends the configurator. The result is the hotkey's command, 1360,
    // and not the kLeaveEmpty that Esc would give.
    const uint16_t result = run({kEsc, kNo, kEnter, kAltP, kYes, kEnter},
                                [&](int) { messages.push_back(lastMessageNumber()); });
    EXPECT_EQ(result, 1280 + 'P');
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], msg::kNoDeviceConfigured);
    EXPECT_NE(std::find(messages.begin(), messages.end(), msg::kLeaveBusConfigurator), messages.end());
}

TEST_F(MenusInTheSession, EscInTheAddDeviceViewsAfterTheAddressAsksFirst) {
    std::vector<uint16_t> messages;
    int waits = 0;
    // M adds a management device; at the address form's wait the address
    // is entered as the field editor enters it; F10 takes it, Esc in the
    // manufacturer list asks 349, Y goes back to the list.  Then Esc in the
    // menu and Y to 955 leave.
    const uint16_t result =
        run(typed("m") + std::vector{buskeys::function(10), kEsc, kYes, kEnter, kEsc, kYes, kEnter}, [&](int) {
            // The function runs at each wait for input, counted from 0. Wait 0 is the menu where M
            // is typed, and wait 1 is the address form, before F10 reaches it.
            if (waits++ == 1) session().catalogue->addressWord = 40;
            messages.push_back(lastMessageNumber());
        });
    EXPECT_EQ(result, kLeaveEmpty);
    EXPECT_NE(std::find(messages.begin(), messages.end(), msg::kLeaveWithoutStoring), messages.end());
    // Shows that the address was really taken: had it not been set in time, F10 would have been
    // refused and the form would still be open.
    EXPECT_EQ(std::find(messages.begin(), messages.end(), msg::kFieldInputRefused), messages.end());
}

TEST_F(BusMenus, TheListGivesWayToTheViewsBesideAndBelowIt) {
    controllerAndIo();
    BusView& list = view(kListView);
    const struct {
        const char* what;
        uint16_t pending;  // views open or pending beside the list
        uint16_t sizeLimit;
    } cases[] = {
        {"alone", 0, 20 << 8 | 80},
        {"above the manufacturer list", 1u << kManufacturerView, 6 << 8 | 80},
        {"above the overview", 1u << kOverviewView, 11 << 8 | 80},
        {"alone again", 0, 20 << 8 | 80},
    };
    // None of the expected sizes has 12 rows, so even the first case, the list alone, has to
    // change the size and report it.
    list.sizeLimit = 12 << 8 | 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session().pendingViewMask = c.pending;
        // Bit 0 of the result says that the list was fitted anew and has to be shown again. It has
        // 20 rows alone, 6 above the manufacturer list and 11 above the overview, and grows back
        // when they are gone.
        EXPECT_EQ(openFormForEntry(0, 0, session()) & 1, 1);
        EXPECT_EQ(list.sizeLimit, c.sizeLimit);
        // Fitted once, the list stays as it is.
        session().pendingViewMask = c.pending;
        EXPECT_EQ(openFormForEntry(0, 0, session()), 0);
    }
}

TEST_F(BusMenus, F10InADeviceFormGoesBackToTheViewItWasOpenedFrom) {
    controllerAndIo();
    selectDevice(0, 40, *session().cursor, model());
    // The form is opened with the version list as the view to go back to, in bits 4 to 7 of the
    // word, so F10 must end there and not in the device list.
    session().currentView = activateFormView(kFormDeviceSpecific, kFormView << 8 | kDeviceVersionView << 4, session());
    catalogue().changedWord = 0x01;  // a position was marked on the page
    // Emptied here so that the call looked for below can come only from F10.
    plat::clearCallTrace();
    EXPECT_EQ(finish(), kLeaveStay);
    EXPECT_TRUE(traced("udevice_xxxx 0xB 40"));
    EXPECT_EQ(session().currentView, kDeviceVersionView);
    EXPECT_EQ(session().formView, 0x7FFF);
    EXPECT_TRUE(catalogue().activationWord & 0x200);
}

}  // namespace
