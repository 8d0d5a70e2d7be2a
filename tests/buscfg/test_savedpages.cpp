// The device-object table editor reached through the whole program (the
// main menu's configuration entry, the device list, the device's view and
// its "Properties" line), and what leaving the bus configurator saves: the
// configuration and the MFP side file read back to the editor's entries,
// its directory and the alarm table, and the bus data generated from those
// files taking the entries as the device's object list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "busconfigurator.h"
#include "busdata.h"
#include "busdescriptions.h"
#include "busimage.h"
#include "busmodel.h"
#include "keyfeeder.h"
#include "projectchoice.h"
#include "startedprogram.h"
#include "buscfg/alarms.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/mainloop.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using testing_support::buskeys::function;
using Keys = std::vector<plat::InputEvent>;

constexpr uint16_t kManagementDevice = 32;
constexpr uint16_t kProjectLd = 40;
constexpr uint16_t kObjectDevice = 50;
constexpr uint16_t kFieldbusOption = 0x2000;

// From the list (its cursor on the management device) to the object
// device's view, down to its last line, "Properties", and Enter there.
const Keys kToProperties = Keys{kRight, kRight, kEnter} + Keys(12, kDown) + Keys{kEnter};
const plat::InputEvent kAccessKey = keyEvent('o', 24);  // the shipped DEVOBJ.KEY holds "O"
// Leaving the configurator from the list: the test form and Yes to 955.
const Keys kLeave{kEsc, kEnter};

// The parts of "MFP.KN0" of one device, read from the file's bytes: 64
// mode bytes, then 64 directory blocks of 130 bytes, then 64 tables of 200
// six-byte entries, each indexed by the address less 32.
struct SavedObjectTable {
    uint8_t mode = 0;
    std::string directory;
    std::vector<std::array<uint8_t, kMfpEntryBytes>> entries;  // up to the first empty one
};

SavedObjectTable savedObjectTable(const std::string& bytes, uint16_t address) {
    SavedObjectTable table;
    const size_t device = address - kFirstBusAddress;
    if (bytes.size() != static_cast<size_t>(kMfpFileBytes)) return table;
    table.mode = static_cast<uint8_t>(bytes[device]);
    const char* block = bytes.data() + kMfpModeBytes + device * kMfpBlockBytes;
    table.directory.assign(block, strnlen(block, kMfpBlockBytes));
    const size_t area = kMfpModeBytes + 64u * kMfpBlockBytes + device * kMfpAreaBytes;
    for (size_t i = 0; i < kMfpEntries; ++i) {
        std::array<uint8_t, kMfpEntryBytes> entry{};
        std::memcpy(entry.data(), bytes.data() + area + i * kMfpEntryBytes, kMfpEntryBytes);
        if (entry[2] == 0 && entry[3] == 0 && entry[4] == 0 && entry[5] == 0) break;
        table.entries.push_back(entry);
    }
    return table;
}

class SavedDevicePages : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        std::memcpy(savedSummary_, g_busConfigSummary, sizeof savedSummary_);
        std::memset(g_busConfigSummary, 0, sizeof g_busConfigSummary);
        savedParams_ = g_controllerParams;
        start(2);
        copyShippedDescriptions(dir.path());
        std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/DEVOBJ.KEY", dir.file("DEVOBJ.KEY"));
        project_ = openProject("PLANT");
        resetSideTables();
        writeConfiguration();
    }
    void TearDown() override {
        resetSideTables();
        g_controllerParams = savedParams_;
        std::memcpy(g_busConfigSummary, savedSummary_, sizeof savedSummary_);
        StartedProgramFixture::TearDown();
    }
    // The run's side tables as a project without side files leaves them.
    void resetSideTables() {
        const std::string folder = dir.file("EMPTY");
        std::filesystem::create_directories(folder);
        BusProject none(folder);
        resetBusSideTables(none.session());
    }
    // The project's configuration: the management device, the Project LD
    // and the device of type 0x7FC1 with both its items in group 1, which
    // the LD masters.
    void writeConfiguration() {
        BusModelBuilder bus;
        bus.typedDevice(kManagementDevice, buskind::kManagement, 2, 1, 0x0110);
        bus.typedDevice(kProjectLd, buskind::kLogic, 0x0999, 2, 0x0200);
        bus.typedDevice(kObjectDevice, buskind::kIoTwoItems, 0x7FC1);
        bus.group(1, {kObjectDevice | kFirstSide, kObjectDevice | kSecondSide});
        bus.ld(kProjectLd, {1});
        bus.model().setHeader(ModelWord::ManagementDevice, kManagementDevice);
        bus.model().setHeader(ModelWord::ProjectLd, kProjectLd);
        std::vector<uint8_t> image(kWorkingImageLimit);
        const uint16_t length = buildBusConfigImage(image, bus.session());
        ASSERT_NE(length, 0);
        writeWholeFile(file(kWorkingImageName), std::string(image.begin(), image.begin() + length));
    }
    std::string file(const std::string& name) const { return project_ + "/" + name; }

    // Runs the bus configurator on the project as the configuration's
    // "Keyralink" item runs it, with the keys at its waits, noting each
    // wait's screen; `atWait` sees each wait (counted from 0) and its
    // time-out.
    void configure(Keys keys, std::function<void(size_t wait, int ms)> atWait = {}) {
        screens.clear();
        plat::clearCallTrace();
        KeyFeeder feeder{console};
        // Key reads wait with a time-out, where the feeder gives the keys.
        const auto pollMode = g_keyPollMode;
        g_keyPollMode = 1;
        feeder.feed(std::move(keys), [this, &atWait](int ms) {
            screens.push_back(console.screenText());
            if (atWait) atWait(screens.size() - 1, ms);
        });
        g_configProject = &session();
        BusSession bus;
        bus.request.session = &session();
        busConfigSession(bus);
        g_configProject = nullptr;
        EXPECT_TRUE(feeder.allTaken());
        console.onWait({});
        g_keyPollMode = pollMode;
    }
    // The index of the first wait whose screen shows the text; npos none.
    size_t firstScreenWith(const std::string& text) const {
        for (size_t i = 0; i < screens.size(); ++i)
            if (screens[i].find(text) != std::string::npos) return i;
        return std::string::npos;
    }

    std::string project_;
    std::vector<std::string> screens;

private:
    uint8_t savedSummary_[kBusConfigSummaryBytes] = {};
    ControllerParameters savedParams_{};
};

// Enter on "Properties", then within the wait: the access key opens the
// editor; another key goes to the device view's next read; no key leaves
// the editor closed.  The device's table changes in none of them.
TEST_F(SavedDevicePages, TheEditorOpensOnlyForTheAccessKeyWithinTheWait) {
    struct Case {
        const char* what;
        Keys keys;  // after Enter on "Properties"
        bool advanceClock;
        bool opens;
        const char* nextScreen;     // the next wait shows it
        const char* notNextScreen;  // and not this
        bool keyFile = true;        // DEVOBJ.KEY in the program directory
    } cases[] = {
        {"the access key", Keys{kAccessKey, kEsc, kEsc} + kLeave, false, true, "serverclass no.", ""},
        {"the access key in upper case", Keys{keyEvent('O', 24, false, false, true), kEsc, kEsc} + kLeave, false,
         true, "serverclass no.", ""},
        // Esc read in the wait closes the device view: the list is next.
        {"another key", Keys{kEsc} + kLeave, false, false, "Device:group & name", "I/O Device"},
        // The device view waits on.
        {"no key", Keys{kTimeOut, kEsc} + kLeave, true, false, "I/O Device", "serverclass no."},
        // Without the setting the editor is refused at once: no wait for a
        // key, message 82 on the device view.
        {"no DEVOBJ.KEY", Keys{kEsc} + kLeave, false, false, "This function is not available.", "serverclass no.",
         false},
    };
    const size_t accessWait = kToProperties.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system.clock = 5300;
        if (!c.keyFile) std::filesystem::remove(dir.file("DEVOBJ.KEY"));
        uint64_t clockAfterWait = 0;
        configure(kToProperties + c.keys, [&](size_t wait, int ms) {
            if (wait == accessWait && c.advanceClock) system.clock += static_cast<uint64_t>(ms);
            if (wait == accessWait + 1) clockAfterWait = system.clock;
        });
        ASSERT_GT(screens.size(), accessWait + 1);
        // The wait after the one that took the key (or ran out); without the
        // setting the first wait after Enter.
        const std::string& next = screens[c.keyFile ? accessWait + 1 : accessWait];
        EXPECT_THAT(plat::callTrace(), testing::Contains("editDeviceObjects 306"));
        EXPECT_EQ(firstScreenWith("serverclass no.") != std::string::npos, c.opens);
        EXPECT_THAT(next, testing::HasSubstr(c.nextScreen));
        if (*c.notNextScreen != '\0') {
            EXPECT_THAT(next, testing::Not(testing::HasSubstr(c.notNextScreen)));
        }
        // Without a key the wait lasted more than one whole second and at
        // most two.
        if (c.advanceClock) {
            EXPECT_GE(clockAfterWait, 7000u);
            EXPECT_LE(clockAfterWait, 7999u);
        }
        const SavedObjectTable saved = savedObjectTable(readFile(file(kMfpFileName)), kObjectDevice);
        EXPECT_TRUE(saved.entries.empty());
        EXPECT_EQ(saved.directory, "");
        EXPECT_EQ(saved.mode, 3);  // no table
    }
}

// The editor through the program: three entries typed (the second on item
// 1, so channel B of the device), the directory of "devobj.mfp" chosen with
// F4, F10; an alarm on the device's input; leaving with Yes to 955.  The
// saved files read back to all of it, and the bus data generated from them
// lists the entries as the device's server objects and carries the object
// file as its parameter block; entering again shows the entries.
TEST_F(SavedDevicePages, EntriesDirectoryAndAlarmAreSavedAndGenerated) {
    struct Case {
        size_t objectBytes;
        const char* name;  // the object file's name on the disk
    } cases[] = {{7, "devobj.mfp"}, {10, "devobj.mfp"}, {10, "DEVOBJ.MFP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.objectBytes << " bytes");
        const size_t objectBytes = c.objectBytes;
        TempDir objects("devobj");
        std::string content(objectBytes, '\0');
        for (size_t i = 0; i < objectBytes; ++i) content[i] = static_cast<char>(0xF0 - 3 * i);
        objects.write(c.name, content);
        std::filesystem::remove(file(kMfpFileName));
        resetSideTables();
        writeConfiguration();
        g_controllerParams.typeFlags |= kFieldbusOption;

        const Keys editor =
            Keys{kAccessKey} +
            // Entry 0: server class 1234 (hexadecimal), instance 05.
            Keys{kTab, kEnter} + entered("1234") + Keys{kTab, kEnter} + entered("5") +
            // Entry 1, from the item column: item 1, instance 07, class 22.
            Keys{kDown, kTab, kEnter} + entered("1") + Keys{kLeft, kEnter} + entered("7") + Keys{kLeft, kEnter} +
            entered("22") +
            // Entry 2: class ab, instance 09.
            Keys{kDown, kEnter} + entered("ab") + Keys{kTab, kEnter} + entered("9") +
            Keys{function(4)} + typedProjectKeys(objects.path(), false) + Keys{function(10)};
        // Back from the device view to the list; the alarm page: R on OB 10,
        // address 50, input 03; back to the list.
        const Keys alarm = Keys{kEsc, function(7), keyEvent('a'), keyEvent('r'), kDown} + typed("50") + Keys{kDown} +
                           typed("03") + Keys{kUp, kUp, kEsc};
        const std::string directoryBefore = plat::currentDirectory();
        configure(kToProperties + editor + alarm + kLeave);
        EXPECT_EQ(plat::currentDirectory(), directoryBefore);
        EXPECT_NE(firstScreenWith("[ Alarm OB 10: E50.03 - R ]"), std::string::npos);
        // The device view shows the table present once the editor closed.
        EXPECT_NE(firstScreenWith("Properties      : user defined"), std::string::npos);
        // The directory shown shortened below the table.
        EXPECT_NE(firstScreenWith("/.../"), std::string::npos);

        // The configuration read back: the alarm and the device.
        BusProject files(project_);
        BusModelBuilder reopened;
        reopened.session().request.session = &files.record();
        ASSERT_TRUE(loadBusConfig(reopened.session()));
        EXPECT_EQ(alarmWord(reopened.model(), 0), 0x3243);
        for (uint16_t index = 1; index < kAlarmCount; ++index) ASSERT_EQ(alarmWord(reopened.model(), index), kNoAlarm);
        EXPECT_EQ(displayAddresses(reopened.model()),
                  (std::vector<uint16_t>{kManagementDevice, kProjectLd, kObjectDevice}));

        // The side file read back byte by byte: the entries with the bases
        // they were shown in (entry and item decimal, the others hex).
        const SavedObjectTable saved = savedObjectTable(readFile(file(kMfpFileName)), kObjectDevice);
        EXPECT_EQ(saved.mode, 2);
        EXPECT_EQ(saved.directory, objects.path());
        using Entry = std::array<uint8_t, kMfpEntryBytes>;
        EXPECT_EQ(saved.entries, (std::vector<Entry>{{0x41, 0, 0x34, 0x12, 0x05, 0},
                                                     {0x41, 0, 0x22, 0x00, 0x07, 1},
                                                     {0x41, 0, 0xAB, 0x00, 0x09, 0}}));

        // The bus data of the project's files, as building the fieldbus
        // data block runs it (no window).
        resetSideTables();
        g_controllerParams.busDb = 20;
        BusSession generation{};
        generation.request.session = &files.record();
        generation.mode = 4;
        ASSERT_EQ(busConfigSession(generation), 4) << console.rowText(23);
        BusDataFile data;
        std::string problem;
        ASSERT_TRUE(readBusDataFile(readFile(file(kBusDataFileName)), data, problem)) << problem;
        EXPECT_EQ(busDataProblems(data), std::vector<std::string>{});
        // The device's parameter block: the object file as it stands, an odd
        // length made even by one byte.
        const uint32_t entry = 30 + 2 * (kObjectDevice - kFirstBusAddress);
        const size_t blockBytes = (objectBytes + 1) & ~size_t{1};
        EXPECT_EQ(data.word(entry), blockBytes << 8 | 20);
        const size_t at = 2u * data.word(entry + 1);
        ASSERT_LE(at + objectBytes, data.data.size());
        EXPECT_EQ(std::string(data.data.begin() + at, data.data.begin() + at + objectBytes), content);
        // The Project-LD section: one client object (group 1, master) with
        // three server objects, the entries of item 0 for side A and the
        // one of item 1 for side B: class (big-endian), device, instance,
        // item, no slave LDs.
        const std::vector<uint8_t> own(data.data.begin() + data.end2, data.data.begin() + data.end3);
        const std::vector<uint8_t> expected = {static_cast<uint8_t>(own.size() - 2), 0, 1, 0,
                                               0, 1, 0, 0x81, 0, 3,
                                               0x12, 0x34, kObjectDevice, 0x05, 0, 0,
                                               0x00, 0xAB, kObjectDevice, 0x09, 0, 0,
                                               0x00, 0x22, kObjectDevice, 0x07, 1, 0};
        EXPECT_EQ(own, expected);

        // Entering again: the device view and the editor show the entries
        // read from the files.
        resetSideTables();
        configure(kToProperties + Keys{kAccessKey, kDown, kDown, kEsc, kEsc} + kLeave);
        EXPECT_NE(firstScreenWith("Properties      : user defined"), std::string::npos);
        for (const char* row : {"\xB3       0(d)\xB3            1234(h)\xB3      05(h)\xB3" "0(d)\xB3",
                                "\xB3       1(d)\xB3            0022(h)\xB3      07(h)\xB3" "1(d)\xB3",
                                "\xB3       2(d)\xB3            00ab(h)\xB3      09(h)\xB3" "0(d)\xB3"}) {
            EXPECT_NE(firstScreenWith(row), std::string::npos) << row;
        }
    }
}

}  // namespace
