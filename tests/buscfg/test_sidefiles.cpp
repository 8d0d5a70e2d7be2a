// The side files of the bus configuration: their defaults and their files
// after get and set operations against committed golden files, the rules of
// the entries, and the damage and write failures that must leave the
// user's files as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busimage.h"
#include "busmodel.h"
#include "buscfg/sidefiles.h"
#include "platform/files.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

// Each test works in a project directory "A" inside the fixture's temporary tree. Get and set
// calls pass a null session, so they act on the table the last read filled, while read and write
// calls need the session to find the directory. A test that wants to see what is on disk therefore
// has to read again before it gets.
class SideFiles : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        // The directory has to exist before the project is opened on it; it starts empty, so a
        // first read finds no side file.
        std::filesystem::create_directory(dir.file("A"));
        project_ = std::make_unique<BusProject>(dir.file("A"));
    }
    void TearDown() override {
        // The project goes first, while what the base fixture set up is still there for it.
        project_.reset();
        BusScreenFixture::TearDown();
    }
    BusSession* session() { return &project_->session(); }
    std::string file(const std::string& name) const { return project_->file(name); }
    // One call per file with address 32, the lowest one, loads the records of the whole range 32
    // to 95.
    void readAll() {
        deviceCommentFile(kSideRead, session(), 32, 0, nullptr);
        mfpFile(kSideRead, session(), 32, 0, nullptr);
        addFile(kSideRead, session(), 32, nullptr);
    }
    void writeAll() {
        deviceCommentFile(kSideWrite, session(), 32, 0, nullptr);
        mfpFile(kSideWrite, session(), 32, 0, nullptr);
        addFile(kSideWrite, session(), 32, nullptr);
    }
    std::string line(uint16_t address, uint16_t number) {
        return deviceCommentFile(kSideGet, nullptr, address, number, nullptr);
    }
    // The files of the project directory.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("A")))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no fixed order, so the names are sorted before
        // a test compares them.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<BusProject> project_;
};

TEST_F(SideFiles, DefaultsAndEditedFilesMatchTheirGoldens) {
    readAll();
    EXPECT_EQ(messageLine(), "");
    EXPECT_EQ(line(32, 1), "Device 32         ");
    EXPECT_EQ(line(95, 0), "Device 95         ");
    EXPECT_EQ(line(95, 2), std::string(18, ' '));
    writeAll();
    expectGoldenIn("buscfg", "KOMMENT_DEFAULT.AN0", readFile(file("KOMMENT.AN0")));
    expectGoldenIn("buscfg", "MFP_DEFAULT.KN0", readFile(file("MFP.KN0")));
    expectGoldenIn("buscfg", "ADD_DEFAULT.KN0", readFile(file("ADD.KN0")));
    // 64 addresses with one mode byte, one block of 130 bytes and 200 entries of 6 bytes: 64 +
    // 8320 + 76800 = 85184.
    EXPECT_EQ(readFile(file("MFP.KN0")).size(), 85184u);
    // A head of three 16-bit words, 6 bytes, and one byte for each of the two channels of 64
    // addresses, 128 bytes.
    EXPECT_EQ(readFile(file("ADD.KN0")).size(), 134u);

    // Comments: a 20-character text stores its first 18; without a text
    // the line buffer is stored.
    deviceCommentFile(kSideSet, nullptr, 40, 2, "Pump station north");
    EXPECT_EQ(std::string(deviceCommentFile(kSideSet, nullptr, 95, 1, "Conveyor belt 12345")),
              "Conveyor belt 1234");
    // This has to follow the set on address 95 directly: the line buffer still holds "Conveyor
    // belt 1234", which is the text expected for 41 below.
    deviceCommentFile(kSideSet, nullptr, 41, 3, nullptr);
    EXPECT_EQ(line(40, 2), "Pump station north");
    EXPECT_EQ(line(95, 1), "Conveyor belt 1234");
    EXPECT_EQ(line(41, 3), "Conveyor belt 1234");
    // Addresses outside 32..95 use the entries of address 32.
    deviceCommentFile(kSideSet, nullptr, 20, 1, "Outside");
    EXPECT_EQ(line(32, 1), "Outside           ");
    // MFP: an entry, a mode and a block.
    uint8_t entry[6] = {0x1B, 2, 3, 4, 5, 1};
    // Index 199 is the last entry of a device, and a byte 5 of 1 is accepted.
    mfpFile(kSideSet, nullptr, 40, 199, entry);
    uint8_t mode = 1;
    mfpFile(kMfpSetMode, nullptr, 64, 0, &mode);
    // The block has no terminator of its own; storing it puts a 0 in its last byte, as the read
    // back below shows.
    std::vector<uint8_t> block(130, 'b');
    mfpFile(kMfpSetBlock, nullptr, 95, 0, block.data());
    // ADD: channel 2 of address 41 fast, channel 1 of address 95.
    uint8_t fast = 1;
    // The low byte is the address and the high byte picks the channel: 0x200 the second, 0x100 or
    // nothing the first. 41 | 0x200 lands in data byte 2 * 9 + 1 = 19, 95 | 0x100 in data byte
    // 126.
    addFile(kSideSet, nullptr, 41 | 0x200, &fast);
    addFile(kSideSet, nullptr, 95 | 0x100, &fast);
    writeAll();
    expectGoldenIn("buscfg", "KOMMENT_EDITED.AN0", readFile(file("KOMMENT.AN0")));
    expectGoldenIn("buscfg", "MFP_EDITED.KN0", readFile(file("MFP.KN0")));
    expectGoldenIn("buscfg", "ADD_EDITED.KN0", readFile(file("ADD.KN0")));
    // Read back: the same entries.
    readAll();
    uint8_t got[6] = {};
    mfpFile(kSideGet, nullptr, 40, 199, got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(entry, entry + 6));
    std::vector<uint8_t> gotBlock(130);
    mfpFile(kMfpGetBlock, nullptr, 95, 0, gotBlock.data());
    EXPECT_EQ(gotBlock[0], 'b');
    EXPECT_EQ(gotBlock[129], 0);  // the block's terminator
    uint8_t value = 9;
    addFile(kSideGet, nullptr, 41 | 0x200, &value);
    EXPECT_EQ(value, 1);
    // Without channel bits the first channel is read. It was not set, and value still holds 1 from
    // the get before, so the 0 has to come from this call.
    addFile(kSideGet, nullptr, 41, &value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(messageLine(), "");
}

TEST_F(SideFiles, MfpEntryAndModeRules) {
    mfpFile(kSideRead, session(), 32, 0, nullptr);
    const uint8_t before[6] = {1, 2, 3, 4, 5, 0};
    // The pointer parameter is not const because the same argument receives data in get
    // operations, hence the cast for a set.
    mfpFile(kSideSet, nullptr, 50, 10, const_cast<uint8_t*>(before));
    struct Case {
        const char* what;
        uint16_t index;
        uint8_t byte5;
    } cases[] = {{"byte 5 = 2", 10, 2}, {"index 200", 200, 1}};
    // Both sets are to be ignored. Index 200 is one past the last entry and 2 is not accepted as
    // byte 5, so entry 10 has to keep the values of before, not the nines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t entry[6] = {9, 9, 9, 9, 9, c.byte5};
        mfpFile(kSideSet, nullptr, 50, c.index, entry);
        uint8_t got[6] = {};
        mfpFile(kSideGet, nullptr, 50, 10, got);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(before, before + 6));
    }
    // A mode byte of 7 in the file reads as 3; setting 9 stores 3.
    std::string mfp(85184, '\0');
    // The file starts with one mode byte per address, so offset 8 belongs to address 40.
    mfp[40 - 32] = 7;
    dir.write("A/MFP.KN0", mfp);
    mfpFile(kSideRead, session(), 32, 0, nullptr);
    uint8_t mode = 0;
    mfpFile(kMfpGetMode, nullptr, 40, 0, &mode);
    EXPECT_EQ(mode, 3);
    mode = 9;
    mfpFile(kMfpSetMode, nullptr, 41, 0, &mode);
    // The set writes the corrected value back through the pointer, so the caller's 9 has become 3
    // without a get.
    EXPECT_EQ(mode, 3);
    // Clearing the entries sets the mode back to 3.
    mode = 2;
    // A mode of 2 is stored first; otherwise the 3 after clearing could be the old value.
    mfpFile(kMfpSetMode, nullptr, 50, 0, &mode);
    mfpFile(kMfpClearEntries, nullptr, 50, 0, nullptr);
    mfpFile(kMfpGetMode, nullptr, 50, 0, &mode);
    EXPECT_EQ(mode, 3);
    uint8_t got[6] = {1};
    mfpFile(kSideGet, nullptr, 50, 10, got);
    EXPECT_EQ(got[0], 0);
}

TEST_F(SideFiles, AddFileKindsVersionsAndLengths) {
    // Builds an ADD file from its head words and its data. The length word and the real number of
    // data bytes are separate arguments, so an image can claim 128 bytes and hold 100.
    auto addImage = [](uint16_t version, uint16_t kind, uint16_t length, size_t dataBytes, uint8_t fill) {
        std::string bytes;
        for (uint16_t w : {version, kind, length}) appendImageWord(bytes, w);
        return bytes + std::string(dataBytes, static_cast<char>(fill));
    };
    // One file that is read, queried and saved. A foreign kind is dropped without a message, a
    // wrong length or missing data with one; in these cases the save writes a valid file. A file
    // of another version is left alone by the save.
    struct Case {
        const char* what;
        std::string file;
        const char* message;  // empty: none
        bool kept;            // a save leaves the file as it is
        size_t dataRead = 0;  // data bytes the table keeps (channels "fast")
    } cases[] = {
        {"kind 2", addImage(0, 2, 128, 128, 1), "", false},
        {"version 1", addImage(1, 1, 128, 128, 1), "version", true},
        {"length 127", addImage(0, 1, 127, 127, 1), "length", false},
        {"short data", addImage(0, 1, 128, 100, 1), "damaged", false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("A/ADD.KN0", c.file);
        addFile(kSideRead, session(), 32, nullptr);
        if (*c.message == '\0')
            EXPECT_EQ(messageLine(), "");
        else
            EXPECT_THAT(messageLine(), HasSubstr(c.message));
        // Cleared here so that the check after the save sees messages of the save alone.
        clearMessageLines();
        for (uint16_t address : {32, 40, 40 | 0x200, 95}) {
            uint8_t value = 7;
            addFile(kSideGet, nullptr, address, &value);
            // Index of the channel's data byte: 40 | 0x200 gives 2 * 8 + 1 = 17, and 95 gives 126.
            // With 100 bytes read, 17 is still "fast" and 126 has its default 0.
            const size_t slot = 2u * ((address & 0xFF) - 32) + (address >> 9);
            EXPECT_EQ(value, slot < c.dataRead ? 1 : 0) << address;
        }
        addFile(kSideWrite, session(), 32, nullptr);
        if (c.kept)
            EXPECT_EQ(readFile(file("ADD.KN0")), c.file);
        else
            EXPECT_EQ(readFile(file("ADD.KN0")),
                      addImage(0, 1, 128, c.dataRead, 1) + std::string(128 - c.dataRead, '\0'));
        EXPECT_EQ(messageLine(), "");
    }
    addFile(9, session(), 32, nullptr);
    EXPECT_THAT(messageLine(), HasSubstr("unknown operation"));
}

// A file one byte short stays on the disk as it is until it is saved; its
// table keeps the records read whole and gives the cut one its default, and
// saving writes back what was read.
TEST_F(SideFiles, ShortFilesStayOnDiskAndKeepTheirWholeRecords) {
    // A text from before the read: the read has to replace it, so address 33 must show the file's
    // fill below.
    deviceCommentFile(kSideSet, nullptr, 33, 1, "Left over");
    struct Case {
        const char* name;
        size_t bytes;
        char fill;
        // The three functions report differently, and the lambdas bring them to one form. A
        // damaged read gives a null pointer for comments and 1 for the others; a good write gives
        // a pointer or 0, turned into 0 here.
        std::function<bool()> read;
        std::function<uint16_t()> write;
    } cases[] = {
        {"KOMMENT.AN0", 3647, 'x', [&] { return deviceCommentFile(kSideRead, session(), 32, 0, nullptr) == nullptr; },
         [&] { return deviceCommentFile(kSideWrite, session(), 32, 0, nullptr) == nullptr ? 1 : 0; }},
        {"MFP.KN0", 85183, '\x01', [&] { return mfpFile(kSideRead, session(), 32, 0, nullptr) == 1; },
         [&] { return mfpFile(kSideWrite, session(), 32, 0, nullptr); }},
        {"ADD.KN0", 133, '\x01', [&] { return addFile(kSideRead, session(), 32, nullptr) == 1; },
         [&] { return addFile(kSideWrite, session(), 32, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content(c.bytes, c.fill);
        // The ADD file needs a valid head, version 0, kind 1 and length 128 as little-endian
        // words, or it would be turned down before its data counts. The explicit length 6 is
        // needed because the literal contains zeros.
        if (c.bytes == 133) content.replace(0, 6, std::string("\x00\x00\x01\x00\x80\x00", 6));
        dir.write(std::string("A/") + c.name, content);
        EXPECT_TRUE(c.read());
        EXPECT_EQ(readFile(file(c.name)), content);
        EXPECT_THAT(messageLine(), HasSubstr("damaged"));
        EXPECT_THAT(messageLine(), HasSubstr(c.name));
        clearMessageLines();
    }
    // Comments: records 32 to 94 whole, the cut record of 95 its default.
    EXPECT_EQ(line(33, 1), std::string(18, 'x'));
    EXPECT_EQ(line(94, 3), std::string(18, 'x'));
    EXPECT_EQ(line(95, 1), "Device 95         ");
    // MFP: the last entry of device 95 was cut.
    uint8_t mode = 0;
    mfpFile(kMfpGetMode, nullptr, 33, 0, &mode);
    EXPECT_EQ(mode, 1);
    uint8_t entry[kMfpEntryBytes] = {};
    mfpFile(kSideGet, nullptr, 95, kMfpEntries - 2, entry);
    EXPECT_EQ(entry[0], 1);
    mfpFile(kSideGet, nullptr, 95, kMfpEntries - 1, entry);
    EXPECT_EQ(entry[0], 0);
    // ADD: the second channel of 95 was cut.
    uint8_t value = 7;
    addFile(kSideGet, nullptr, 33, &value);
    EXPECT_EQ(value, 1);
    // The second channel of 95 is data byte 2 * 63 + 1 = 127, the one byte missing from the file.
    addFile(kSideGet, nullptr, 95 | 0x200, &value);
    EXPECT_EQ(value, 0);

    // Saving writes the whole files with what was read: all but the cut
    // comment record, all but the cut entry, all but the cut channel.
    const size_t kept[] = {63 * kCommentRecordBytes, kMfpFileBytes - kMfpEntryBytes, kAddDataBytes - 1};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].write(), 0);
        const std::string saved = readFile(file(cases[i].name));
        ASSERT_EQ(saved.size(), cases[i].bytes + 1);
        // The head of the ADD file does not consist of the fill byte, so its comparison starts
        // behind those 6 bytes.
        const size_t from = i == 2 ? 6 : 0;
        EXPECT_EQ(saved.substr(from, kept[i]), std::string(kept[i], cases[i].fill));
        // The first byte after the kept part must hold a default, which shows that the cut record
        // was not saved half filled.
        EXPECT_NE(saved[from + kept[i]], cases[i].fill);
    }
}

TEST_F(SideFiles, FailedWritesKeepTheOldFile) {
    struct File {
        const char* name;
        size_t bytes;
        std::function<void()> write;
    } sideFiles[] = {
        {"KOMMENT.AN0", 3648, [&] { deviceCommentFile(kSideWrite, session(), 32, 0, nullptr); }},
        {"MFP.KN0", 85184, [&] { mfpFile(kSideWrite, session(), 32, 0, nullptr); }},
        {"ADD.KN0", 134, [&] { addFile(kSideWrite, session(), 32, nullptr); }},
    };
    readAll();
    // The failures that replacing a file can meet, one per step. ReplaceStep::None injects nothing
    // and stands for the case where the file itself is made read-only.
    const std::vector<std::pair<const char*, plat::ReplaceStep>> failures = {
        {"create", plat::ReplaceStep::Create}, {"write", plat::ReplaceStep::Write},
        {"flush", plat::ReplaceStep::Flush},   {"rename", plat::ReplaceStep::Rename},
        {"write-protected", plat::ReplaceStep::None},
    };
    for (const File& f : sideFiles) {
        std::string old(f.bytes, '\x02');
        // With version 0 on the disk, the rule that spares files of another version cannot be the
        // reason the ADD file stays unchanged.
        old[0] = old[1] = 0;  // ADD.KN0: version 0
        for (const auto& [what, step] : failures) {
            SCOPED_TRACE(std::string(f.name) + ", " + what);
            dir.write(std::string("A/") + f.name, old);
            if (step == plat::ReplaceStep::None)
                ::chmod(file(f.name).c_str(), 0444);
            else
                plat::failReplaceFileAt(step);
            f.write();
            EXPECT_EQ(readFile(file(f.name)), old);
            // The old file alone in the directory means that no half-written temporary file was
            // left beside it.
            EXPECT_EQ(files(), std::vector<std::string>{f.name});
            EXPECT_THAT(messageLine(), HasSubstr("cannot be written"));
            EXPECT_THAT(messageLine(), HasSubstr(f.name));
            clearMessageLines();
            ::chmod(file(f.name).c_str(), 0644);
            plat::failReplaceFileAt(plat::ReplaceStep::None);
        }
        // The next side file expects to be alone in the directory.
        std::remove(file(f.name).c_str());
    }
}

TEST_F(SideFiles, CommentsOfOneProjectAreNotSavedIntoAnother) {
    deviceCommentFile(kSideRead, session(), 32, 0, nullptr);
    deviceCommentFile(kSideSet, nullptr, 40, 1, "Only in A");
    deviceCommentFile(kSideWrite, session(), 32, 0, nullptr);
    std::filesystem::create_directory(dir.file("B"));
    BusProject b(dir.file("B"));
    // B has no comment file yet. The read still succeeds, and it must replace A's table with
    // defaults, or the save below would carry A's text over.
    EXPECT_NE(deviceCommentFile(kSideRead, &b.session(), 32, 0, nullptr), nullptr);
    EXPECT_EQ(line(40, 1), "Device 40         ");
    deviceCommentFile(kSideWrite, &b.session(), 32, 0, nullptr);
    EXPECT_EQ(readFile(b.file("KOMMENT.AN0")).find("Only in A"), std::string::npos);
    // The file is found whatever the case of its name, and kept under it.
    std::rename(file("KOMMENT.AN0").c_str(), file("komment.an0").c_str());
    deviceCommentFile(kSideRead, session(), 32, 0, nullptr);
    EXPECT_EQ(line(40, 1), "Only in A         ");
    deviceCommentFile(kSideWrite, session(), 32, 0, nullptr);
    // Were the save to use the upper-case name, a case-sensitive file system would now show two
    // files.
    EXPECT_EQ(files(), std::vector<std::string>{"komment.an0"});
}

}  // namespace
