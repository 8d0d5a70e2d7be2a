// The device-object table editor: its number fields and shortened paths,
// the access key that must follow within the wait, and what its keys do
// to the device's entries, mode byte and directory in the MFP table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/devobjeditor.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "keyfeeder.h"
#include "platform/files.h"
#include "projectchoice.h"
#include "screenfixture.h"
#include "shell/messages.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

// Function keys carry no character, only a key code, so the first argument is 0. The codes run on
// from F3 at 61 to F10 at 68.
const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF4 = keyEvent(0, 62);
const plat::InputEvent kF5 = keyEvent(0, 63);
const plat::InputEvent kF10 = keyEvent(0, 68);
// The letter has to agree with the one SetUp writes to DEVOBJ.KEY. Case does not matter: the file
// holds a capital O and this event a small one.
const plat::InputEvent kAccess = keyEvent('o', 24);

constexpr uint16_t kAddress = 50;
using Entry = std::array<uint8_t, kMfpEntryBytes>;

// The number is set right-aligned in the given width and the fill takes the rest: 0x12 is 18 in
// base 10, so width 5 puts three blanks before it. Zero still gives one digit, and hexadecimal
// digits come out in lower case.
TEST(DeviceObjectFields, FormatRadixField) {
    struct Case {
        uint32_t value;
        uint16_t base;
        char fill;
        uint16_t width;
        const char* text;
    } cases[] = {
        {0x12, 10, ' ', 5, "   18"},
        {0x12, 16, '0', 4, "0012"},
        {0x12, 2, '0', 16, "0000000000010010"},
        {0, 10, ' ', 3, "  0"},
        {0, 16, '0', 1, "0"},
        {0xFFFF, 16, '0', 4, "ffff"},
        {0xAB, 16, '0', 2, "ab"},
        {1, 2, '0', 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Sixteen binary digits are the widest case, plus one byte for the terminator.
        char text[17] = {};
        formatRadixField(c.value, text, c.base, c.fill, c.width);
        EXPECT_STREQ(text, c.text);
    }
}

// The length counts characters kept from the end, and the prefix goes in behind the leading slash.
// With length 3, "/a/b/c/d" keeps "c/d"; with length 4, "verylongname" keeps "name". The root
// alone stays as it is.
TEST(DeviceObjectFields, ShortenPath) {
    struct Case {
        const char* path;
        uint16_t length;
        const char* shown;
    } cases[] = {
        {"/", 3, "/"},
        {"/a/b/c/d", 3, "/.../c/d"},
        {"/a/b/c/d", 20, "/.../a/b/c/d"},  // short: the prefix all the same
        {"/home", 20, "/.../home"},
        {"/projects/verylongname", 4, "/.../name"},  // the last name's last characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is rewritten in place and can grow, as "/home" with 5 characters becomes
        // "/.../home" with 9, so the buffer needs room beyond the input.
        char path[64] = {};
        std::strcpy(path, c.path);
        shortenPath(path, c.length, ".../");
        EXPECT_STREQ(path, c.shown);
    }
}

// Gives each test a known access key, a cleared table at kAddress and a cursor on that device. The
// helpers reach the table through mfpFile, so a test can set up and read back the stored bytes
// without going through the editor.
class DeviceObjectEditor : public ScreenFixture {
protected:
    void SetUp() override {
        // The base comes first because the next line already writes into its directory.
        ScreenFixture::SetUp();
        dir.write("DEVOBJ.KEY", "O\n");
        resetDevice();
        cursor.address = kAddress;
        // Any type but 0x1001 would do for the directory tests; with 0x1001 the keys F4 and F5
        // have no effect.
        cursor.deviceType = 0x7FC1;
    }
    void TearDown() override {
        // mfpFile keeps the table outside this object, so what a test leaves at kAddress could
        // otherwise reach the next one.
        resetDevice();
        ScreenFixture::TearDown();
    }
    static void resetDevice() {
        mfpFile(kMfpClearEntries, nullptr, kAddress, 0, nullptr);
        mfpFile(kMfpClearBlock, nullptr, kAddress, 0, nullptr);
    }
    // An entry of a device that has a table (mode 2).
    static void setEntry(uint16_t index, Entry entry) {
        // Byte 0 holds four base codes of two bits, entry column on top: 0x41 is 01 00 00 01, so
        // entry decimal, server class hexadecimal, item decimal. Bytes 2 and 3 are the server
        // class, low byte first, byte 4 the instance and byte 5 the item.
        mfpFile(kSideSet, nullptr, kAddress, index, entry.data());
        // In mode 3 the editor would drop the entry on opening. A test that wants another mode has
        // to call setMode after setEntry, not before.
        setMode(2);
    }
    static Entry entry(uint16_t index) {
        Entry e{};
        mfpFile(kSideGet, nullptr, kAddress, index, e.data());
        return e;
    }
    static uint8_t mode() {
        uint8_t m = 0;
        mfpFile(kMfpGetMode, nullptr, kAddress, 0, &m);
        return m;
    }
    static void setMode(uint8_t m) { mfpFile(kMfpSetMode, nullptr, kAddress, 0, &m); }
    static std::string directory() {
        // The extra zero byte ends the string even when the path fills the whole block.
        uint8_t block[kMfpBlockBytes + 1] = {};
        mfpFile(kMfpGetBlock, nullptr, kAddress, 0, block);
        return reinterpret_cast<const char*>(block);
    }
    static void setDirectory(const std::string& path) {
        uint8_t block[kMfpBlockBytes] = {};
        // The terminator comes from the zeroed block, not from the copy. The path must not be
        // longer than kMfpBlockBytes.
        std::memcpy(block, path.data(), path.size());
        mfpFile(kMfpSetBlock, nullptr, kAddress, 0, block);
    }
    // Runs the editor with the access key first and the keys after it.
    void edit(std::vector<plat::InputEvent> keys) {
        // The editor reads the access key before it shows the table, so the key lists in the tests
        // start at the open table, on entry 0 in the entry column.
        keys.insert(keys.begin(), kAccess);
        feedKeys(std::move(keys));
        editDeviceObjects(cursor);
        // Keys left over mean that the editor closed earlier than the test expects.
        EXPECT_TRUE(allKeysTaken());
    }
    // Whether a wait screen showed the message (its number: the tests
    // open no message texts).
    bool messageShown(uint16_t number) const {
        char text[8];
        // Four digits with leading zeros, so message 82 is looked for as "0082".
        std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(number));
        // Every recorded screen is searched, not just the last one, because a later key may
        // already have wiped the message.
        for (const std::string& s : waitScreens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // The screen row of entry row r of the table (the window's top frame
    // at row 2, the table from its row 1).
    std::string tableRow(int r) const { return console.rowText(static_cast<int16_t>(6 + r)).substr(6, 50); }

    DeviceCursor cursor;
};

TEST_F(DeviceObjectEditor, AccessKeyWithinTheWait) {
    setEntry(0, {0x41, 0, 0x12, 0, 1, 0});
    setMode(2);
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;
        bool advanceClock;
        bool opens;
        uint16_t keyLeft;  // the key the caller's next read gets, 0 none
    } cases[] = {
        {"no key in the wait", {kTimeOut}, true, false, 0},
        {"another key", {keyEvent('x', 45)}, false, false, 'x'},
        {"the key in lower case", {keyEvent('o', 24), kEsc}, false, true, 0},
        {"the key in upper case", {keyEvent('O', 24, false, false, true), kEsc}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, since the time-out case moves the clock on.
        system.clock = 5300;
        // A clock that stood still would never bring the wait to its end, so in the time-out case
        // each wait adds its own milliseconds. The other cases end by a key and leave the clock
        // alone.
        feedKeys(c.keys, [this, advance = c.advanceClock](int ms) {
            if (advance) system.clock += static_cast<uint64_t>(ms);
        });
        // Called directly and not through edit(), which would put the right access key in front of
        // the case's own keys.
        editDeviceObjects(cursor);
        EXPECT_TRUE(allKeysTaken());
        // The wait for the access key records one screen, and the open table waiting for Esc
        // records another. A single screen therefore means that the table never opened.
        EXPECT_EQ(waitScreens.size() > 1 && waitScreens.back().find("serverclass no.") != std::string::npos, c.opens);
        if (!c.opens) {
            // Closed: the clock moved on by at most two seconds.
            EXPECT_LE(system.clock, 7999u);
            EXPECT_EQ(screen().find("serverclass no."), std::string::npos);
        }
        // A wrong key closes the editor but is not lost: it was taken from the feeder and must
        // come back from the next read.
        if (c.keyLeft != 0) {
            EXPECT_EQ(rkeyin(), c.keyLeft);
        }
        EXPECT_EQ(entry(0), (Entry{0x41, 0, 0x12, 0, 1, 0}));
        EXPECT_EQ(mode(), 2);
    }
}

// The first letter in DEVOBJ.KEY counts, after blanks and empty lines and in either case: " q" in
// the file opens with a typed Q. Without a letter or without a file there is no key that opens the
// editor.
TEST_F(DeviceObjectEditor, TheKeyIsASetting) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        plat::InputEvent key;
        bool opens;
    } cases[] = {
        {"another letter after blanks", "  \n q\n", keyEvent('Q', 16, false, false, true), true},
        {"the shipped letter no longer opens it", "Q", kAccess, false},
        {"no letter", "7\n", kAccess, false},
        {"no file", nullptr, kAccess, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the file of the previous case would still be there for the case that wants
        // none.
        std::remove(dir.file("DEVOBJ.KEY").c_str());
        if (c.content != nullptr) dir.write("DEVOBJ.KEY", c.content);
        clearMessageLines();
        if (c.content == nullptr || std::string(c.content) == "7\n") {
            // Refused at once: message 82, no wait.
            feedKeys({});
            editDeviceObjects(cursor);
            EXPECT_EQ(lastMessageNumber(), msg::kNotAvailable);
            continue;
        }
        // A refused key closes the editor by itself, so an Esc behind it would stay unread.
        feedKeys(c.opens ? std::vector<plat::InputEvent>{c.key, kEsc} : std::vector<plat::InputEvent>{c.key});
        editDeviceObjects(cursor);
        EXPECT_TRUE(allKeysTaken());
        if (!c.opens) {
            // The refused key is handed back to the caller. Reading it here also keeps it out of
            // the next case.
            EXPECT_EQ(rkeyin(), static_cast<uint16_t>('o'));
        }
    }
}

// F3 changes the two base bits of the current column. For the server class these are bits 4 and 5:
// code 0 is hexadecimal, 1 decimal, 2 binary, and then it starts again, so 0x41 goes to 0x51, 0x61
// and back to 0x41.
TEST_F(DeviceObjectEditor, F3CyclesTheColumnBase) {
    struct Case {
        int presses;
        uint8_t bases;
        const char* shown;  // the server class column
    } cases[] = {
        {0, 0x41, "            0012(h)"},
        {1, 0x51, "              18(d)"},
        {2, 0x61, "0000000000010010(b)"},
        {3, 0x41, "            0012(h)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        setEntry(0, {0x41, 0, 0x12, 0, 1, 0});
        // One Tab leads from the entry column to the server class, so F3 must leave the other
        // three codes alone.
        std::vector<plat::InputEvent> keys{kTab};
        keys.insert(keys.end(), static_cast<size_t>(c.presses), kF3);
        keys.push_back(kF10);
        edit(keys);
        EXPECT_EQ(entry(0)[0], c.bases);
        ASSERT_FALSE(waitScreens.empty());
        // The table starts at screen column 6 and its entry column takes 13 characters with both
        // frame lines. The server class follows with 19: sixteen digits, enough for binary, and
        // the base mark.
        EXPECT_EQ(screenRow(waitScreens.back(), 6).substr(6 + 13, 19), c.shown);
        EXPECT_EQ(screenRow(waitScreens.back(), 6).substr(6, 13), "\xB3       0(d)\xB3");
    }
}

// A value is read in the base of its column and stored only if it fits: "1a2" becomes the bytes A2
// 01, while 999 does not fit the instance byte and leaves the old 1 standing.
TEST_F(DeviceObjectEditor, TypedValues) {
    struct Case {
        const char* what;
        uint8_t bases;
        int column;
        const char* typed;
        Entry after;
    } cases[] = {
        {"server class in hexadecimal", 0x41, 1, "1a2", {0x41, 0, 0xA2, 0x01, 1, 0}},
        {"instance in decimal", 0x45, 2, "200", {0x45, 0, 0x12, 0, 200, 0}},
        {"instance above 255 is ignored", 0x45, 2, "999", {0x45, 0, 0x12, 0, 1, 0}},
        {"item in decimal", 0x41, 3, "1", {0x41, 0, 0x12, 0, 1, 1}},
        {"item above 1 is ignored", 0x41, 3, "2", {0x41, 0, 0x12, 0, 1, 0}},
        {"the entry column takes no input", 0x41, 0, "5", {0x41, 0, 0x12, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setEntry(0, {c.bases, 0, 0x12, 0, 1, 0});
        std::vector<plat::InputEvent> keys(static_cast<size_t>(c.column), kTab);
        // The first Enter opens the field and the second takes the value. For the entry column
        // only Enter and F10 are sent.
        if (c.column != 0) keys = keys + std::vector<plat::InputEvent>{kEnter} + typed(c.typed) +
                                  std::vector<plat::InputEvent>{kEnter};
        else keys.push_back(kEnter);
        keys.push_back(kF10);
        edit(keys);
        EXPECT_EQ(entry(0), c.after);
        EXPECT_EQ(mode(), 2);
    }
}

// Where typed values land: the entry and column the keys reach, the bases
// an entry takes, and columns shown only.
TEST_F(DeviceObjectEditor, KeysReachEntriesAndColumns) {
    using Keys = std::vector<plat::InputEvent>;
    // There are four columns and the movement wraps: Right and four Tabs are five steps and end in
    // column 1. A page step is 13 entries, so two PgDn and one PgUp end at entry 13.
    struct Case {
        const char* what;
        uint8_t firstBases;  // entry 0's byte 0 (entries 1-29 0x41)
        Keys keys;           // before the value is typed
        const char* typed;
        uint16_t index;
        Entry after;
    } cases[] = {
        {"Left from the entry column reaches the item", 0x41, {kLeft}, "1", 0, {0x41, 0, 1, 0, 0, 1}},
        {"Right and Tab go round", 0x41, {kRight, kTab, kTab, kTab, kTab}, "2", 0, {0x41, 0, 2, 0, 0, 0}},
        {"PgDn moves a page less one row", 0x41, {kPgDn, kTab}, "ff", 13, {0x41, 0, 0xFF, 0, 13, 0}},
        {"PgUp goes back", 0x41, {kPgDn, kPgDn, kPgUp, kTab}, "ff", 13, {0x41, 0, 0xFF, 0, 13, 0}},
        {"instance shown only (code 3) takes no input", 0x4D, {kTab, kTab}, "5", 0, {0x4D, 0, 1, 0, 0, 0}},
        {"the next entry's ordinary code makes it editable again", 0x4D, {kDown, kTab, kTab}, "5", 1,
         {0x41, 0, 1, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDevice();
        setEntry(0, {c.firstBases, 0, 1, 0, 0, 0});
        // Each entry carries its own index as instance, so a value that lands in the wrong entry
        // shows up in the comparison.
        for (uint16_t i = 1; i < 30; ++i) setEntry(i, {0x41, 0, 1, 0, static_cast<uint8_t>(i), 0});
        edit(c.keys + Keys{kEnter} + entered(c.typed) + Keys{kF10});
        EXPECT_EQ(entry(c.index), c.after);
    }
}

TEST_F(DeviceObjectEditor, ANewEntryTakesTheBasesBeforeIt) {
    // Entry 1 is still all zero and takes over 0x45. That makes "200" decimal and fit for the
    // instance byte; read as hexadecimal it would be 512 and be refused.
    setEntry(0, {0x45, 0, 1, 0, 0, 0});  // instance in decimal
    edit({kDown, kTab, kTab, kEnter, typed("2")[0], typed("0")[0], typed("0")[0], kEnter, kF10});
    EXPECT_EQ(entry(1), (Entry{0x45, 0, 0, 0, 200, 0}));
}

TEST_F(DeviceObjectEditor, AnEntryTypedEmptyClearsTheRestAndCloses) {
    // Instance and item are not zero here, so the entry counts as empty only after all three
    // columns have been typed as 0.
    for (uint16_t i = 0; i < 10; ++i) setEntry(i, {0x41, 0, static_cast<uint8_t>(i + 1), 0, 7, 1});
    std::vector<plat::InputEvent> keys(5, kDown);
    for (int column = 1; column <= 3; ++column)
        keys = keys + std::vector<plat::InputEvent>{kTab, kEnter} + entered("0");
    // Closed by the cleared entry: no further key is read.
    edit(keys);
    // The server class was set to the index plus one, so this shows that entries 0 to 4 were
    // neither cleared nor moved.
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(entry(i)[2], i + 1);
    for (uint16_t i = 5; i < kMfpEntries; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(entry(i), Entry{});
    }
    // Entries remain in front of the cleared one, so the table does not fall to mode 3.
    EXPECT_EQ(mode(), 2);
}

TEST_F(DeviceObjectEditor, ModeByteOnClosing) {
    // Entry 0 typed empty clears the table: mode 3.
    setEntry(0, {0x41, 0, 0x12, 0, 0, 0});
    setMode(2);
    // One zero is enough here, as instance and item are 0 already. The editor closes on it without
    // a further key.
    edit({kTab, kEnter, typed("0")[0], kEnter});
    EXPECT_EQ(mode(), 3);
    EXPECT_EQ(entry(0), Entry{});
    // An entry typed into an empty table: mode 2.
    edit({kTab, kEnter, typed("7")[0], kEnter, kEsc});
    // With no entry before it to take the bases from, the first entry gets 0x41.
    EXPECT_EQ(entry(0), (Entry{0x41, 0, 7, 0, 0, 0}));
    EXPECT_EQ(mode(), 2);
    // Mode 3 on opening drops entries left over.
    setEntry(0, {0x41, 0, 0x12, 0, 0, 0});
    // Has to follow setEntry, which sets mode 2.
    setMode(3);
    edit({kEsc});
    EXPECT_EQ(entry(0), Entry{});
    EXPECT_EQ(mode(), 3);
}

TEST_F(DeviceObjectEditor, DownStopsAtTheLastEntry) {
    for (uint16_t i = 0; i < kMfpEntries; ++i) setEntry(i, {0x41, 0, 1, 0, static_cast<uint8_t>(i), 0});
    // From entry 0 it takes 199 steps to reach entry 199; the one added below goes beyond the
    // table and must bring the message.
    std::vector<plat::InputEvent> keys(kMfpEntries - 1, kDown);
    keys.push_back(kDown);
    keys.push_back(kEsc);
    edit(keys);
    EXPECT_TRUE(messageShown(msg::kLastDeviceObject));
    // The last row shows entry 199 (0xc7 in decimal).
    EXPECT_NE(screenRow(waitScreens.back(), 0).size(), 0u);
    bool shown = false;
    for (int row = 6; row < 25; ++row)
        if (screenRow(waitScreens.back(), row).substr(6, 13) == "\xB3     199(d)\xB3") shown = true;
    EXPECT_TRUE(shown);
}

// A device's table holds the entries 0 to 199: entry 200 is none, neither
// the next device's first entry nor bytes behind the last device's table.
TEST_F(DeviceObjectEditor, EntriesEndAt199) {
    constexpr uint16_t kNext = kAddress + 1;
    const Entry next = {0x41, 0, 0x34, 0x12, 7, 1};
    mfpFile(kSideSet, nullptr, kNext, 0, const_cast<uint8_t*>(next.data()));
    Entry last = {0x41, 0, 0x78, 0x56, 9, 0};
    mfpFile(kSideSet, nullptr, kLastBusAddress, kMfpEntries - 1, last.data());
    for (uint16_t address : {kAddress, kLastBusAddress}) {
        SCOPED_TRACE(address);
        Entry got;
        // A pattern that a read would overwrite, so an untouched buffer shows that index 200 was
        // refused.
        got.fill(0xAA);
        mfpFile(kSideGet, nullptr, address, kMfpEntries, got.data());
        EXPECT_EQ(got, (Entry{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
        // If this were stored, it would replace the neighbour's first entry or run past the last
        // table; both places are compared after the loop.
        Entry set = {0x41, 0, 1, 0, 1, 1};
        mfpFile(kSideSet, nullptr, address, kMfpEntries, set.data());
    }
    Entry got{};
    mfpFile(kSideGet, nullptr, kNext, 0, got.data());
    EXPECT_EQ(got, next);
    mfpFile(kSideGet, nullptr, kLastBusAddress, kMfpEntries - 1, got.data());
    EXPECT_EQ(got, last);
    // TearDown clears kAddress only, so the two other addresses are cleared here.
    for (uint16_t address : {kNext, kLastBusAddress}) mfpFile(kMfpClearEntries, nullptr, address, 0, nullptr);
}

TEST_F(DeviceObjectEditor, DownOnAnEmptyEntryStays) {
    setEntry(0, {0x41, 0, 1, 0, 0, 0});
    // The first Down reaches entry 1, which is empty. The next two must not pass it, or the table
    // would get a gap.
    edit({kDown, kDown, kDown, kEsc});
    bool second = false;
    for (int row = 6; row < 25; ++row) {
        const std::string text = screenRow(waitScreens.back(), row);
        // substr throws when it starts beyond the end of the row, so short rows are passed over.
        if (text.size() > 19 && text.substr(6, 13) == "\xB3       2(d)\xB3") second = true;
    }
    EXPECT_FALSE(second);
}

TEST_F(DeviceObjectEditor, DirectoryOfTheObjectFile) {
    setEntry(0, {0x41, 0, 1, 0, 0, 0});
    TempDir without("devobj-none");
    TempDir with("devobj-file");
    with.write("DEVOBJ.MFP", std::string("\x01\x02\x03", 3));  // found without regard to case
    // Choosing a directory must not leave the program in another one, whether the choice was
    // taken, refused or cleared.
    const std::string before = plat::currentDirectory();

    edit(std::vector<plat::InputEvent>{kF4} + typedProjectKeys(without.path(), false) +
         std::vector<plat::InputEvent>{kEsc});
    EXPECT_TRUE(messageShown(msg::kNoDeviceObjectFile));
    EXPECT_EQ(directory(), "");

    edit(std::vector<plat::InputEvent>{kF4} + typedProjectKeys(with.path(), false) +
         std::vector<plat::InputEvent>{kEsc});
    EXPECT_EQ(directory(), with.path());
    // The stored path is whole, while the screen shows its shortened form.
    EXPECT_NE(waitScreens.back().find("/.../"), std::string::npos);
    EXPECT_EQ(plat::currentDirectory(), before);

    // A directory without the file keeps the stored one.
    edit(std::vector<plat::InputEvent>{kF4} + typedProjectKeys(without.path(), false) +
         std::vector<plat::InputEvent>{kEsc});
    EXPECT_TRUE(messageShown(msg::kNoDeviceObjectFile));
    EXPECT_EQ(directory(), with.path());

    edit({kF5, kEsc});
    EXPECT_EQ(directory(), "");
    EXPECT_EQ(plat::currentDirectory(), before);
}

TEST_F(DeviceObjectEditor, Type1001HasNoDirectory) {
    cursor.deviceType = 0x1001;
    setEntry(0, {0x41, 0, 1, 0, 0, 0});
    setDirectory("/somewhere");
    // F4 must not open the directory choice: Esc would then close only that, and the editor would
    // go on reading.
    edit({kF4, kF5, kEsc});
    EXPECT_EQ(directory(), "/somewhere");
    EXPECT_EQ(waitScreens.back().find("somewhere"), std::string::npos);
}

}  // namespace
