// The generated bus data for the controller: the file read as the fieldbus
// DB build reads it, the header, directory and sections, the listing, the
// class map, and the failures that must leave no "KR_LNK.KN1" behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busdata.h"
#include "busdescriptions.h"
#include "busimage.h"
#include "busmodel.h"
#include "buscfg/buscfg.h"
#include "buscfg/devices.h"
#include "buscfg/generator.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// These addresses lie within the directory's range of 32 to 95. The entry for an address starts at
// data word 30 + 2 * (address - 32), so the device at 40 has words 46 and 47.
constexpr uint16_t kController = 33;
constexpr uint16_t kSecondLd = 34;
constexpr uint16_t kOtherMd = 35;
constexpr uint16_t kPlainIo = 40;
// Both kinds in one device. The tests can name it as management device and Project LD at once, or
// hand the first role to 35 and keep the second.
constexpr uint16_t kControllerKind = buskind::kManagement | buskind::kLogic;
// A device type without a handler of its own: a standard module section.
constexpr uint16_t kPlainType = 0x0999;

// Gives each test an empty project directory "P" and controller parameters of its own. A test
// fills a BusModelBuilder, calls generate() and looks at the result through read(), or through
// strayFiles() when the generation has to fail.
class BusDataGenerator : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        std::filesystem::create_directory(dir.file("P"));
        project_ = std::make_unique<BusProject>(dir.file("P"));
        // Pointer and parameters are both saved before they are overwritten, because they are
        // globals shared with the other tests of the process.
        savedHeader_ = g_configDbHeader;
        saved_ = g_controllerParams;
        // The number 20 comes back in the generated data, as mainDb and as the low byte of each
        // directory entry in use.
        g_controllerParams.busDb = 20;
        g_configDbHeader = &g_controllerParams;
    }
    void TearDown() override {
        // The side tables are the run's: back to their defaults (the project
        // has no side files).
        mfpFile(kSideRead, &project_->session(), 32, 0, nullptr);
        // These resets use the project's session, so they have to run before project_ is released
        // below.
        addFile(kSideRead, &project_->session(), 32, nullptr);
        // Armed failures and the trace target are global too. A test that ends early on an ASSERT
        // would otherwise leave a failure armed for the next test, or a trace pointer to a vector
        // that has gone out of scope.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        plat::failAllocationAt(0);
        plat::traceReplacementFiles(nullptr);
        g_controllerParams = saved_;
        g_configDbHeader = savedHeader_;
        // Undone in the reverse order of SetUp: the project goes first, then the base fixture that
        // supplies its directory.
        project_.reset();
        BusScreenFixture::TearDown();
    }

    // The controller as MD and Project LD, a second LD, a plain I/O device
    // with known DIO bytes in group 1 (the controller its master, the
    // second LD its slave).
    void buildBasicModel(BusModelBuilder& b, uint16_t managementDevice = kController,
                         const std::vector<uint16_t>& controllerGroups = {1}) {
        b.device(kController, kControllerKind, "CTRL");
        b.device(kSecondLd, buskind::kLogic, "LD2");
        b.device(kOtherMd, buskind::kManagement, "MD");
        b.typedDevice(kPlainIo, buskind::kIo, kPlainType);
        const auto dio = dioOf(b, kPlainIo);
        // The bytes count up from 0xA0, so a byte in the output names its DIO offset: 0xA8 is DIO
        // byte 8. Bytes 6 to 8 turn up in the LD sections, bytes 10 to 25 in the module section.
        for (size_t i = 0; i < 26 && i < dio.size(); ++i) dio[i] = static_cast<uint8_t>(0xA0 + i);
        // A group member is the device address combined with side bits. An LD's group number
        // without kSlaveAccess makes that LD the group's master.
        b.group(1, {kPlainIo | kFirstSide});
        b.ld(kController, controllerGroups);
        b.ld(kSecondLd, {1 | kSlaveAccess});
        b.model().setHeader(ModelWord::ManagementDevice, managementDevice);
        b.model().setHeader(ModelWord::ProjectLd, kController);
        // Words 12-29 of the controller's record: 1..18.
        const auto record = deviceRecord(0, kController, b.model());
        // Record word w gets w - 11, low byte first, so word 12 holds 1 and word 29 holds 18. The
        // generated block has these words four places lower: record word 18, value 7, is data word
        // 14.
        for (size_t w = 12; w < 30 && 2 * w + 1 < record.size(); ++w) {
            record[2 * w] = static_cast<uint8_t>(w - 11);
            record[2 * w + 1] = 0;
        }
    }

    // A device of type 0x7FC1 whose "devobj.mfp" has `bytes` bytes.
    void objectFileDevice(BusModelBuilder& b, uint16_t address, size_t bytes) {
        // The folder is named after the size, so devices of equal size share one "devobj.mfp" and
        // each call overwrites it. After 24 calls with 250 bytes the file holds the pattern for
        // the last address, 87.
        const std::string folder = dir.file("objects" + std::to_string(bytes));
        std::filesystem::create_directories(folder);
        std::string content(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i) content[i] = static_cast<char>(i * 7 + address);
        writeWholeFile(folder + "/devobj.mfp", content);
        b.typedDevice(address, buskind::kIoTwoItems, 0x7FC1);
        uint8_t block[kMfpBlockBytes] = {};
        // The block holds the folder's path, not the file's content. It is zeroed first and at
        // most kMfpBlockBytes - 1 bytes are copied, so a terminating zero remains.
        std::memcpy(block, folder.data(), std::min<size_t>(folder.size(), kMfpBlockBytes - 1));
        mfpFile(kMfpSetBlock, nullptr, address, 0, block);
    }

    // Returns a view into the model's own record, so writing through it changes what is generated.
    // The offset depends on the low four bits of the device class; offset 0, or one behind the
    // record's end, gives an empty span, which callers have to check by size.
    static std::span<uint8_t> dioOf(BusModelBuilder& b, uint16_t address) {
        const auto record = deviceRecord(0, address, b.model());
        const uint16_t at = dioPartOffset(deviceClassAt(address, b.model()) & 15);
        return at != 0 && at < record.size() ? record.subspan(at) : std::span<uint8_t>{};
    }

    uint16_t generate(BusModelBuilder& b) {
        BusSession& session = b.session();
        // The project's record ties the builder's session to directory "P", where file() looks for
        // the result. The return value is 0 on success, otherwise one of the kBusData codes.
        session.request.session = &project_->record();
        return generateConfigData(session);
    }
    std::string file(const std::string& name) const { return project_->file(name); }
    bool hasFile(const std::string& name) const { return std::filesystem::exists(file(name)); }
    // Names in the project directory other than those given.
    std::vector<std::string> strayFiles() const {
        // Lists each entry of the directory without a filter, so an empty result shows that both
        // the bus data file and a temporary file are gone.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("P")))
            names.push_back(entry.path().filename().string());
        return names;
    }
    BusDataFile read() {
        BusDataFile data;
        std::string problem;
        // EXPECT is used because the function returns a value, which a GoogleTest ASSERT does not
        // allow. After a failed read the caller still goes on with whatever was filled in.
        EXPECT_TRUE(readBusDataFile(readFile(file(kBusDataFileName)), data, problem)) << problem;
        return data;
    }

    // Held by pointer because it can be built only after "P" exists and has to be destroyed before
    // the base fixture's TearDown.
    std::unique_ptr<BusProject> project_;
    ControllerParameters* savedHeader_ = nullptr;
    ControllerParameters saved_;
};

// lineOfByte() takes a byte offset into the data, and a data word is two bytes.
std::string line(const BusDataFile& f, uint32_t word) { return f.lineOfByte(2 * word); }

TEST_F(BusDataGenerator, BasicModelIsReadAsTheFieldbusBuildReadsIt) {
    BusModelBuilder b;
    buildBasicModel(b);
    ASSERT_EQ(generate(b), 0);
    const BusDataFile f = read();
    EXPECT_EQ(busDataProblems(f), std::vector<std::string>{});
    EXPECT_EQ(f.mainDb, 20);
    EXPECT_EQ(std::string(f.data.begin(), f.data.begin() + 4), "ZLK ");
    EXPECT_EQ(f.word(2), 0xFFFD);
    EXPECT_EQ(f.word(4), 0x0020);
    EXPECT_EQ(f.word(5), 0x0307);
    // The logic-device block: the record's words 12-29, the MD flag 1 and
    // the controller's address.
    EXPECT_EQ(f.word(8), 1);
    // Data words 12 and 13 stand where record words 16 and 17, values 5 and 6, would fall. The
    // generator puts the MD flag and the controller's address there instead.
    EXPECT_EQ(f.word(12), 1);
    EXPECT_EQ(f.word(13), kController);
    // From here the record's words show through again: 7 from record word 18, up to 18 from record
    // word 29 in data word 25.
    EXPECT_EQ(f.word(14), 7);
    EXPECT_EQ(f.word(25), 18);
    EXPECT_EQ(f.word(28), 0x0808);
    EXPECT_EQ(f.word(238), 21);
    for (uint32_t w = 222; w < 238; ++w) EXPECT_EQ(f.word(w), 0x0707) << w;
    EXPECT_TRUE(f.listing.size() % 45 == 0);
}

TEST_F(BusDataGenerator, StandardModuleSectionAndDirectoryEntries) {
    BusModelBuilder b;
    buildBasicModel(b);
    ASSERT_EQ(generate(b), 0);
    const BusDataFile f = read();
    // Only address 40 has an entry: 20 bytes in DB 20, right behind the
    // section's length word.
    for (uint32_t address = 32; address <= 95; ++address) {
        SCOPED_TRACE(address);
        // Two words per address from word 30: the first has the length in its high byte and the DB
        // number in its low byte, the second the start of the device's data, counted in words.
        const uint32_t w = 30 + 2 * (address - 32);
        if (address == kPlainIo) {
            EXPECT_EQ(f.word(w), 20 << 8 | 20);
            // The module starts at byte 480, which is word 240. Word 239 before it, at byte 478,
            // is the section's length.
            EXPECT_EQ(f.word(w + 1), 480 / 2);
        } else {
            EXPECT_EQ(f.word(w), 0);
            EXPECT_EQ(f.word(w + 1), 0);
        }
    }
    EXPECT_EQ(f.word(239), 20);  // the device section's length
    const std::vector<uint8_t> module(f.data.begin() + 480, f.data.begin() + 500);
    // Four leading bytes and the 16 DIO bytes from offset 10 to 25 make up the 20 bytes that the
    // directory and the section length give.
    std::vector<uint8_t> expected = {0, 1, 0, 18};
    for (uint8_t i = 10; i < 26; ++i) expected.push_back(static_cast<uint8_t>(0xA0 + i));
    // The module swaps DIO bytes 22 and 23: index 4 + 12 belongs to offset 10 + 12, so 0xB7 comes
    // before 0xB6.
    std::swap(expected[4 + 12], expected[4 + 13]);
    EXPECT_EQ(module, expected);
    EXPECT_EQ(f.end1, 500u);
}

TEST_F(BusDataGenerator, LdSectionsHoldClientAndServerObjects) {
    BusModelBuilder b;
    buildBasicModel(b);
    ASSERT_EQ(generate(b), 0);
    const BusDataFile f = read();
    // All-LD section: length, two LDs; the controller with one client
    // object (group 1, master) with one server (40, slave LD 34, a pad);
    // the second LD with one client object whose master is 33 and whose
    // server lists no slave LDs.  The server's class is DIO word 3 of the
    // device (big-endian), its instance DIO byte 8.
    std::vector<uint8_t> all(f.data.begin() + f.end1, f.data.begin() + f.end2);
    // The section has 34 bytes and its length word says 32, since it does not count itself. DIO
    // bytes 6 and 7 hold word 3 low byte first, so the big-endian class appears as 0xA7, 0xA6. The
    // single slave LD 34 is followed by a pad byte to keep the count even.
    const std::vector<uint8_t> expectedAll = {
        static_cast<uint8_t>(all.size() - 2), 0, 2, 0,
        kController, 1, 0, 1, 0, 0x81, 0, 1, 0xA7, 0xA6, kPlainIo, 0xA8, 0, 1, kSecondLd, 0,
        kSecondLd, 1, 0, 1, 0, 1, kController, 1, 0xA7, 0xA6, kPlainIo, 0xA8, 0, 0};
    EXPECT_EQ(all, expectedAll);
    std::vector<uint8_t> own(f.data.begin() + f.end2, f.data.begin() + f.end3);
    // This is the controller's client object from the section above, without the leading address
    // and the byte behind it. Here too the length leaves out its own two bytes: 16 of 18.
    const std::vector<uint8_t> expectedOwn = {
        static_cast<uint8_t>(own.size() - 2), 0, 1, 0,
        0, 1, 0, 0x81, 0, 1, 0xA7, 0xA6, kPlainIo, 0xA8, 0, 1, kSecondLd, 0};
    EXPECT_EQ(own, expectedOwn);
}

TEST_F(BusDataGenerator, AnotherManagementDeviceClearsTheFlagAndTheTiming) {
    BusModelBuilder b;
    buildBasicModel(b, kOtherMd);
    ASSERT_EQ(generate(b), 0);
    const BusDataFile f = read();
    EXPECT_EQ(busDataProblems(f), std::vector<std::string>{});
    EXPECT_EQ(f.word(12), 0);
    EXPECT_EQ(f.word(13), kController);
    // With the controller as MD these six words carry 7 to 12 from its record. With another MD
    // they must be zero, while word 20 still carries its record value, 13.
    for (uint32_t w = 14; w < 20; ++w) EXPECT_EQ(f.word(w), 0) << w;
    EXPECT_EQ(f.word(20), 13);
}

TEST_F(BusDataGenerator, ListingHasOneLineOfItsOwnPerDataWord) {
    BusModelBuilder b;
    buildBasicModel(b);
    ASSERT_EQ(generate(b), 0);
    const BusDataFile f = read();
    // The listing has no separators. Line n starts at character 45 * n, which works only if each
    // data word has exactly one line of 45 characters.
    ASSERT_EQ(f.listing.size(), f.data.size() / 2 * 45);
    const auto text = [](const std::string& t, size_t indent = 2) {
        // Appending 45 blanks before cutting handles both cases: short texts are padded to 45
        // characters and long ones cut there.
        return (std::string(indent, ' ') + t + std::string(45, ' ')).substr(0, 45);
    };
    EXPECT_EQ(line(f, 0), text("ZLK ID"));
    EXPECT_EQ(line(f, 8), text("LD - Typ"));
    EXPECT_EQ(line(f, 19), text("Router correction time (ms)"));
    // The text alone has 45 characters. With the indent of two it has 47, so the line loses its
    // last two, the blank and the closing bracket.
    EXPECT_EQ(line(f, 238), text("R/W DB for output register overrun ( 0xffff )").substr(0, 45));
    EXPECT_EQ(line(f, 28), text("00 "));
    EXPECT_EQ(line(f, 29), text("01 "));
    // A directory entry takes two words but has one label, so the line of the second word stays
    // blank. Address 95 is therefore at word 30 + 2 * 63 = 156.
    EXPECT_EQ(line(f, 30), text("32 "));
    EXPECT_EQ(line(f, 31), text(""));
    EXPECT_EQ(line(f, 156), text("95 "));
    // This table has one word per number: 64 words from 158 to 221, labelled 00 to 63.
    EXPECT_EQ(line(f, 158), text("00 "));
    EXPECT_EQ(line(f, 221), text("63 "));
    EXPECT_EQ(line(f, 222), text("01 "));
    EXPECT_EQ(line(f, 223), text("03 "));
    // Annotations stand on their word's line with their indents.
    EXPECT_EQ(line(f, 239), text("Total length of data in bytes", 3));
    EXPECT_EQ(line(f, 240), text("Number of module sections", 5));
    EXPECT_EQ(line(f, 242), text("Version", 8));
    // The offset is in bytes here: end1 is the section's length word, end1 + 2 the number of LDs
    // and end1 + 4 the first LD's entry.
    EXPECT_EQ(f.lineOfByte(f.end1 + 4), text("LD, number of client objects", 4));
    EXPECT_EQ(f.lineOfByte(f.end1 + 2), text("Number of slots with LDs", 4));
}

TEST_F(BusDataGenerator, NoManagementDeviceOrProjectLdRemovesTheOldFile) {
    for (const ModelWord missing : {ModelWord::ManagementDevice, ModelWord::ProjectLd}) {
        SCOPED_TRACE(static_cast<int>(missing));
        // The file is planted first, so the test also shows that a refused generation removes the
        // result of an earlier run.
        writeWholeFile(file(kBusDataFileName), "old data");
        BusModelBuilder b;
        buildBasicModel(b);
        b.model().setHeader(missing, 0);
        EXPECT_EQ(generate(b), kBusDataNoDevices);
        EXPECT_FALSE(hasFile(kBusDataFileName));
        EXPECT_EQ(strayFiles(), std::vector<std::string>{});
    }
}

// Each step of the writer fails once, found in a trace of a generation
// that flushes and patches: the generation reports 319 and leaves neither
// "KR_LNK.KN1" nor its temporary file.
TEST_F(BusDataGenerator, FailedWritesReport319AndLeaveNoFile) {
    // The traced run and each failing run build the same model. That is what lets a position
    // counted in the trace name the same step in a later run. The 24 devices of 250 bytes bring
    // the data over the size at which the generator flushes.
    const auto build = [&](BusModelBuilder& b) {
        buildBasicModel(b, kController, {1, 2});
        std::vector<uint16_t> members;
        for (uint16_t address = 64; address < 88; ++address) {
            objectFileDevice(b, address, 250);
            members.push_back(address | kFirstSide);
        }
        b.group(2, members);
    };
    std::vector<plat::ReplaceTraceEntry> trace;
    uint32_t dataEnd = 0;
    {
        BusModelBuilder b(60000);
        build(b);
        plat::traceReplacementFiles(&trace);
        ASSERT_EQ(generate(b), 0);
        plat::traceReplacementFiles(nullptr);
        // The end of the data is needed to tell listing writes from data writes: data starts at
        // file offset 56, so the listing starts at 56 + dataEnd.
        dataEnd = read().end3;
    }
    using Step = plat::ReplaceStep;
    struct Case {
        const char* what;
        std::function<bool(const plat::ReplaceTraceEntry&)> is;
    };
    // The steps are recognised by file offset. Data begins at 56, so a write at 24 falls in the
    // header in front of it. The count above 100 separates a later flush from the small patches,
    // which are also writes behind 56.
    const Case cases[] = {
        {"creating the file", [](const auto& e) { return e.step == Step::Create; }},
        {"the first flush's data", [](const auto& e) { return e.step == Step::Write && e.offset == 56; }},
        {"a later flush", [](const auto& e) { return e.step == Step::Write && e.offset > 56 && e.count > 100; }},
        {"a patch", [](const auto& e) { return e.step == Step::Seek && e.offset > 56; }},
        {"the section offsets rewritten", [](const auto& e) { return e.step == Step::Write && e.offset == 24; }},
        {"a listing line", [&](const auto& e) { return e.step == Step::Write && e.offset >= 56 + dataEnd; }},
        {"the flush to the disk", [](const auto& e) { return e.step == Step::Flush; }},
        {"the rename", [](const auto& e) { return e.step == Step::Rename; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first such entry, as the n-th of its step.
        Step step = Step::None;
        // Failures are armed by kind of step and occurrence, not by position in the trace.
        int occurrence = 0;
        for (size_t i = 0; i < trace.size(); ++i) {
            if (!c.is(trace[i])) continue;
            step = trace[i].step;
            // The matching entry counts itself, so the occurrence starts at 1. If the third Write
            // in the trace is the one looked for, the result is 3.
            for (size_t k = 0; k <= i; ++k) occurrence += trace[k].step == step ? 1 : 0;
            break;
        }
        // Without a match no failure would be armed and the case would test nothing, so a changed
        // write pattern has to stop the test here.
        ASSERT_NE(step, Step::None);
        writeWholeFile(file(kBusDataFileName), "old data");
        BusModelBuilder b(60000);
        build(b);
        plat::failReplaceFileAt(step, occurrence);
        EXPECT_EQ(generate(b), kBusDataNotWritten);
        EXPECT_EQ(messageLine(), "The file cannot be written. KR_LNK.KN1");
        EXPECT_EQ(strayFiles(), std::vector<std::string>{});
        // Otherwise the next case could pass its message check on the text left by this one.
        clearMessageLines();
    }
}

// Twenty-four devices of 250 bytes: more than 6000 data bytes, so that the
// first flush creates the file and later patches go into the file.
TEST_F(BusDataGenerator, FlushedDataEqualsDataBuiltWithoutFlushing) {
    BusModelBuilder b(60000);
    buildBasicModel(b, kController, {1, 2});
    std::vector<uint16_t> members;
    for (uint16_t address = 64; address < 88; ++address) {
        objectFileDevice(b, address, 250);
        members.push_back(address | kFirstSide);
    }
    b.group(2, members);
    b.session().request.session = &project_->record();
    // The second argument raises the flush limit far above the data's size, so the data is built
    // completely in memory before it is written.
    ASSERT_EQ(generateConfigData(b.session(), 1000000), 0) << messageLine();
    const std::string unflushed = readFile(file(kBusDataFileName));

    std::vector<plat::ReplaceTraceEntry> trace;
    plat::traceReplacementFiles(&trace);
    // The same model is generated again with the default limit. This overwrites the first file,
    // whose bytes were read before.
    ASSERT_EQ(generate(b), 0) << messageLine();
    plat::traceReplacementFiles(nullptr);
    const std::string flushed = readFile(file(kBusDataFileName));
    // Compared as a bool, so a mismatch does not print thousands of binary bytes.
    EXPECT_TRUE(flushed == unflushed);
    const BusDataFile f = read();
    EXPECT_EQ(busDataProblems(f), std::vector<std::string>{});
    EXPECT_GT(f.end1, 6000u);
    for (uint16_t address = 64; address < 88; ++address) EXPECT_EQ(f.word(30 + 2 * (address - 32)) >> 8, 250);

    // The first flush created the file: header, record and the pending data
    // up to the 22nd 250-byte device (behind the 20 bytes of the device at 40).
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace[0].step, plat::ReplaceStep::Create);
    EXPECT_EQ(trace[1].step, plat::ReplaceStep::Write);
    EXPECT_EQ(trace[3].step, plat::ReplaceStep::Write);
    EXPECT_EQ(trace[3].offset, 56);
    // 480 bytes in front of the modules, 20 for the device at 40 and 5500 for 22 devices come to
    // exactly 6000 pending bytes.
    EXPECT_EQ(trace[3].count, 480u + 20 + 22 * 250);
    // Patches were written into the file at their data offset + 56.
    std::vector<int64_t> seeks;
    for (const auto& entry : trace)
        if (entry.step == plat::ReplaceStep::Seek) seeks.push_back(entry.offset);
    const auto sought = [&](int64_t offset) { return std::find(seeks.begin(), seeks.end(), offset) != seeks.end(); };
    EXPECT_TRUE(sought(52 + 56)) << "mark 4";
    EXPECT_TRUE(sought(54 + 56)) << "mark 5";
    EXPECT_TRUE(sought(478 + 56)) << "the device section's length";
    // The directory entry of address 64 is at word 94, byte 188, and so at file offset 244.
    EXPECT_TRUE(sought(60 + 4 * (64 - 32) + 56)) << "the directory";
    // The section offsets belong to the header, so 56 is not added here.
    EXPECT_TRUE(sought(24)) << "the section offsets";
}

TEST_F(BusDataGenerator, TooLongDataStopsWith957) {
    struct Case {
        const char* what;
        std::function<void(BusModelBuilder&)> build;
    };
    // The first case breaks the limit of one device: the directory keeps a length in the high byte
    // of a word, and 300 does not fit in a byte. The second keeps the devices small and lets the
    // LD section grow instead.
    const Case cases[] = {
        {"a 300-byte device", [&](BusModelBuilder& b) { objectFileDevice(b, 64, 300); }},
        {"an all-LD section over 60000 bytes",
         [&](BusModelBuilder& b) {
             // Two members of 200 server objects each, for 40 LDs.
             for (uint16_t member : {90, 91}) {
                 // Ten bytes of own data keep the module section short, so the data cannot become
                 // too long before the LD sections are reached.
                 objectFileDevice(b, member, 10);
                 uint8_t mode = 1;
                 mfpFile(kMfpSetMode, nullptr, member, 0, &mode);
                 for (uint16_t i = 0; i < 200; ++i) {
                     // The counter goes into two bytes of the entry, as 1 to 200 and as 0 to 199,
                     // so the 200 entries of a member differ and neither value overflows its byte.
                     uint8_t entry[kMfpEntryBytes] = {0, 0, static_cast<uint8_t>(i + 1), 0, static_cast<uint8_t>(i), 0};
                     mfpFile(kSideSet, nullptr, member, i, entry);
                 }
             }
             // 39 slave LDs and the controller as master make the 40. In a slave's object a server
             // takes six bytes, so 400 servers need 2400 bytes per LD and the 39 slaves alone
             // 93600.
             for (uint16_t ld = 41; ld < 80; ++ld) {
                 b.device(ld, buskind::kLogic);
                 b.ld(ld, {3 | kSlaveAccess});
             }
             b.group(3, {90 | kFirstSide, 91 | kFirstSide});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(file(kBusDataFileName), "old data");
        BusModelBuilder b(60000);
        buildBasicModel(b, kController, {1, 3});
        c.build(b);
        size_t questions = 0;
        // Runs the generation and collects the questions put to the user meanwhile. The error may
        // only be reported as a message, not asked about.
        const auto lines = questionsDuring(0, [&] { EXPECT_EQ(generate(b), kBusDataTooLong); });
        questions = lines.size();
        EXPECT_EQ(questions, 0u);
        EXPECT_EQ(lastMessageNumber(), msg::kBusDataTooLong);
        EXPECT_EQ(messageLine().substr(0, 19), "Bus data too long (");
        EXPECT_EQ(strayFiles(), std::vector<std::string>{});
        clearMessageLines();
    }
}

// Models of devices added from the shipped descriptions, generated and
// compared with committed files byte for byte.
class ShippedBusData : public BusDataGenerator {
protected:
    void SetUp() override {
        BusDataGenerator::SetUp();
        copyShippedDescriptions(dir.path());
    }
    void load(BusModelBuilder& b) {
        // The catalogue gets a pointer into the fixture's copy, because the loaded result ends
        // with this function. When the outer vector grows it moves its elements, which leaves
        // their buffers in place, so pointers given to earlier builders stay valid.
        const LoadedCatalogue loaded = loadCatalogue(b.catalogue());
        catalogueData_.push_back(loaded.data);
        b.catalogue().dataArea = catalogueData_.back().data();
    }
    void add(BusModelBuilder& b, const char* file, uint16_t group, uint16_t activations, uint16_t address) {
        // A failed ASSERT in a helper leaves only the helper. The test goes on with the device
        // missing, so later failures may follow from this one.
        ASSERT_EQ(addDescribedDevice(b.session(), file, group, activations, address), 1) << file;
    }
    // The controller (MD and Project LD) at 33, a second LD at 34 as slave of
    // group 2; two 8-in/8-out devices, the one at 41 split over both
    // groups; a 16-input device, a 0x1001 and a 0x141 device.
    void shippedModel(BusModelBuilder& b, uint16_t managementDevice = kController,
                      const std::vector<uint16_t>& controllerGroups = {1, 2}) {
        load(b);
        add(b, "C_MDLD", 2, 3, kController);
        add(b, "C_LD", 2, 1, kSecondLd);
        add(b, "C_MDLD", 2, 1, kOtherMd);
        add(b, "IO8_1A", 3, 1, 40);
        add(b, "IO8_1B", 3, 1, 41);
        add(b, "IN16_5", 3, 1, 42);
        add(b, "GEN_1001", 3, 1, 43);
        add(b, "GEN_141", 3, 1, 44);
        // The device at 40 is in group 1 with both sides, while the one at 41 has its first side
        // here and its second in group 2. The groups thus cover both a whole and a divided device.
        b.group(1, {40 | kFirstSide, 40 | kSecondSide, 41 | kFirstSide, 44 | kFirstSide});
        b.group(2, {41 | kSecondSide, 42 | kFirstSide, 43 | kFirstSide});
        b.ld(kController, controllerGroups);
        b.ld(kSecondLd, {2 | kSlaveAccess});
        b.model().setHeader(ModelWord::ManagementDevice, managementDevice);
        b.model().setHeader(ModelWord::ProjectLd, kController);
    }
    void expectGoldenFile(const std::string& name) {
        const std::string bytes = readFile(file(kBusDataFileName));
        // The bytes are compared with the committed file and then also parsed and checked, so a
        // committed file that is inconsistent in itself fails as well.
        expectGoldenIn("buscfg", name, bytes);
        BusDataFile f;
        std::string problem;
        ASSERT_TRUE(readBusDataFile(bytes, f, problem)) << problem;
        EXPECT_EQ(busDataProblems(f), std::vector<std::string>{}) << name;
    }
    std::vector<std::vector<uint8_t>> catalogueData_;
};

TEST_F(ShippedBusData, GoldenFiles) {
    struct Case {
        const char* golden;
        std::function<void(BusModelBuilder&)> build;
    };
    const Case cases[] = {
        {"KN1_CONTROLLER_MD.KN1", [&](BusModelBuilder& b) { shippedModel(b); }},
        {"KN1_OTHER_MD.KN1", [&](BusModelBuilder& b) { shippedModel(b, kOtherMd); }},
        // A second slave LD of group 2: no pad byte behind the slave LDs.
        {"KN1_TWO_SLAVES.KN1",
         [&](BusModelBuilder& b) {
             shippedModel(b);
             // Group 2 now has the slave LDs 34 and 36. An even number of address bytes needs no
             // pad.
             add(b, "C_LD", 2, 1, 36);
             b.ld(36, {2 | kSlaveAccess});
         }},
        // Group 3 has only the LD with I/O at 37 itself: no client object.
        {"KN1_ONLY_ITSELF.KN1",
         [&](BusModelBuilder& b) {
             shippedModel(b);
             add(b, "C_LDIOD", 2, 2, 37);
             b.group(3, {37 | kFirstSide | kMemberWithIo});
             // LD 37 is master of group 3, whose single member is 37 itself, and slave of group 1,
             // so it still has an object of its own there.
             b.ld(37, {3, 1 | kSlaveAccess});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        BusModelBuilder b(30000);
        c.build(b);
        ASSERT_EQ(generate(b), 0) << messageLine();
        expectGoldenFile(c.golden);
    }
}

// The configurator's run without a window builds the same bus data from
// the project's configuration and side files as from the model in memory,
// and leaves the configuration file as it was.
TEST_F(ShippedBusData, TheRunWithoutAWindowWritesTheBusDataOfTheProjectsFiles) {
    BusModelBuilder b(30000);
    shippedModel(b);
    std::vector<uint8_t> image(30000);
    // The image is built into the full 30000 bytes and then cut to the returned length, so the
    // file gets no unused tail.
    image.resize(buildBusConfigImage(image, b.session()));
    const std::string configuration(image.begin(), image.end());
    writeWholeFile(file(kWorkingImageName), configuration);
    BusSession& files = project_->session();
    // Writes out the side tables as they stand in memory, so that the run below finds side files
    // that match the image.
    ASSERT_EQ(mfpFile(kSideWrite, &files, 32, 0, nullptr), 0);
    ASSERT_EQ(addFile(kSideWrite, &files, 32, nullptr), 0);
    ASSERT_NE(deviceCommentFile(kSideWrite, &files, 32, 1, nullptr), nullptr);

    // A fresh session without the builder's model. What it generates has to come from the
    // project's files.
    BusSession session{};
    session.request.session = &project_->record();
    session.mode = 4;
    EXPECT_EQ(busConfigSession(session), 4) << messageLine();
    EXPECT_EQ(session.workBuffer, nullptr);
    // This is the file the model in memory is compared with in GoldenFiles, which proves that both
    // ways give the same bytes.
    expectGoldenFile("KN1_CONTROLLER_MD.KN1");
    EXPECT_EQ(readFile(file(kWorkingImageName)), configuration);
}

TEST_F(ShippedBusData, GoldenOfMoreThan6000Bytes) {
    BusModelBuilder b(60000);
    shippedModel(b, kController, {1, 2, 4});
    std::vector<uint16_t> members;
    const std::string folder = dir.file("objects");
    std::filesystem::create_directories(folder);
    std::string content(250, '\0');
    // The pattern does not depend on the address, so all 24 devices can share this one file.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 3);
    writeWholeFile(folder + "/devobj.mfp", content);
    for (uint16_t address = 64; address < 88; ++address) {
        add(b, "NV_7FC1", 3, 1, address);
        uint8_t block[kMfpBlockBytes] = {};
        std::memcpy(block, folder.data(), std::min<size_t>(folder.size(), kMfpBlockBytes - 1));
        mfpFile(kMfpSetBlock, nullptr, address, 0, block);
        members.push_back(address | kFirstSide);
    }
    b.group(4, members);
    ASSERT_EQ(generate(b), 0) << messageLine();
    expectGoldenFile("KN1_LARGE.KN1");
    {
        const BusDataFile f = read();
        EXPECT_GT(f.end1, 6000u);
        for (uint16_t address = 64; address < 88; ++address) EXPECT_EQ(f.word(30 + 2 * (address - 32)) >> 8, 250);
    }
    // Read before the next generation, which replaces the file. The committed bytes must not
    // depend on whether the data was flushed on the way.
    const std::string flushed = readFile(file(kBusDataFileName));
    ASSERT_EQ(generateConfigData(b.session(), 1000000), 0);
    EXPECT_TRUE(readFile(file(kBusDataFileName)) == flushed);
}

// The server class of a member after the class map, in the Project-LD
// section's only server object: shipped 8-in/8-out devices, their type,
// version or manufacturer word changed where no description has them.
TEST_F(ShippedBusData, ClassMapByTypeAndAddByte) {
    struct Case {
        const char* file;
        uint16_t manufacturer, type, version;  // 0: as described
        uint8_t fast;       // ADD byte of the channel
        uint16_t side;      // the member's side bits
        uint16_t selector;  // DIO word 3; 0 as it is
        uint16_t expected;
    };
    // Mapping to fast adds 8 (1 to 9, 4 to 12) and mapping back subtracts it (9 to 1, 11 to 3).
    // Class 14 is the exception and becomes 13. A device that lists its own objects ignores the
    // selector: type 259 with selector 13 gives 2, or 10 when fast.
    const Case cases[] = {
        // Default (0) maps the fast classes back, fast (1) maps to them.
        {"IO8_11", 0, 0, 0, 0, kFirstSide, 9, 1}, {"IO8_11", 0, 0, 0, 0, kFirstSide, 14, 13},
        {"IO8_11", 0, 0, 0, 0, kFirstSide, 10, 2}, {"IO8_11", 0, 0, 0, 0, kFirstSide, 3, 3},
        {"IO8_101", 0, 0, 0, 1, kFirstSide, 1, 9}, {"IO8_102", 0, 0, 0, 1, kFirstSide, 4, 12},
        // Type 259 lists its own objects (class 2).
        {"IO8_102", 0, 259, 0, 1, kFirstSide, 13, 10}, {"IO8_102", 0, 259, 0, 0, kFirstSide, 13, 2},
        {"IO8_11", 0, 0, 0, 1, kSecondSide, 2, 10}, {"IO8_11", 0, 0, 0, 0, kSecondSide, 11, 3},
        // Types 1 and 5 only from version 0x200.
        {"IO8_1B", 0, 0, 0, 1, kFirstSide, 3, 11}, {"IO8_1A", 0, 0, 0, 1, kFirstSide, 3, 3},
        {"IO8_1A", 0, 0, 0x1FF, 1, kFirstSide, 3, 3},
        // The 16-input device lists its own objects (class 4).
        {"IN16_5", 0, 0, 0x200, 1, kFirstSide, 0, 12}, {"IN16_5", 0, 0, 0, 1, kFirstSide, 0, 4},
        // Another manufacturer or type is left alone.
        {"IO8_11", 2, 0, 0, 1, kFirstSide, 1, 1}, {"IO8_11", 0, 18, 0, 1, kFirstSide, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " type " << c.type << " version " << c.version << " class "
                                          << c.selector << " fast " << int(c.fast) << " side " << c.side);
        BusModelBuilder b;
        load(b);
        add(b, "C_MDLD", 2, 3, kController);
        add(b, c.file, 3, 1, kPlainIo);
        b.group(1, {static_cast<uint16_t>(kPlainIo | c.side)});
        b.ld(kController, {1});
        b.model().setHeader(ModelWord::ManagementDevice, kController);
        b.model().setHeader(ModelWord::ProjectLd, kController);
        const auto record = deviceRecord(0, kPlainIo, b.model());
        // Record words are stored low byte first. Zero leaves the described value in place, so a
        // case cannot set a word to zero.
        const auto setWord = [&](uint16_t w, uint16_t value) {
            if (value == 0) return;
            record[2 * w] = static_cast<uint8_t>(value);
            record[2 * w + 1] = static_cast<uint8_t>(value >> 8);
        };
        setWord(kRecordManufacturerWord, c.manufacturer);
        setWord(kRecordTypeWord, c.type);
        setWord(kRecordVersionWord, c.version);
        const auto dio = dioOf(b, kPlainIo);
        // The server object uses DIO bytes 6 to 8, the class word and the instance, so nine bytes
        // have to be there before two are overwritten.
        ASSERT_GE(dio.size(), 9u);
        if (c.selector != 0) {
            dio[6] = static_cast<uint8_t>(c.selector);
            dio[7] = static_cast<uint8_t>(c.selector >> 8);
        }
        uint8_t fast = c.fast;
        // The ADD byte is stored under address and side together, so it applies to one channel of
        // the device. The local copy is needed because the case is const and the call takes a
        // plain pointer.
        addFile(kSideSet, &b.session(), static_cast<uint16_t>(kPlainIo | c.side), &fast);
        EXPECT_EQ(questionsDuring(0, [&] { EXPECT_EQ(generate(b), 0); }), std::vector<std::string>{});
        const BusDataFile f = read();
        ASSERT_GE(f.end3, f.end2 + 16);
        // The class is at bytes 10 and 11 of the section, behind the length word and the object's
        // leading words. Address and instance follow, then the item at byte 14 and the number of
        // slave LDs at byte 15, which is why 16 bytes are required.
        EXPECT_EQ(f.data[f.end2 + 10] << 8 | f.data[f.end2 + 11], c.expected);
        EXPECT_EQ(f.data[f.end2 + 14], c.side == kSecondSide ? 1 : 0) << "the item";
        EXPECT_EQ(messageLine(), "");
    }
}

TEST_F(ShippedBusData, ChannelOtherThanAOrBShows985AndKeepsTheClass) {
    BusModelBuilder b;
    load(b);
    add(b, "C_MDLD", 2, 3, kController);
    add(b, "IO8_11", 3, 1, kPlainIo);
    // The side bits 0x300 stand for neither the first nor the second side alone.
    b.group(1, {kPlainIo | 0x300});
    b.ld(kController, {1});
    b.model().setHeader(ModelWord::ManagementDevice, kController);
    b.model().setHeader(ModelWord::ProjectLd, kController);
    const auto dio = dioOf(b, kPlainIo);
    ASSERT_GE(dio.size(), 9u);
    dio[6] = 9;
    dio[7] = 0;
    EXPECT_EQ(questionsDuring(0, [&] { EXPECT_EQ(generate(b), 0); }), std::vector<std::string>{});
    const BusDataFile f = read();
    ASSERT_GE(f.end3, f.end2 + 12);
    // With the first side and the default ADD byte, class 9 of this device would become 1, as the
    // first case of the class map shows. Here it stays 9 and the generation still succeeds; the
    // channel is reported by a message only.
    EXPECT_EQ(f.data[f.end2 + 10] << 8 | f.data[f.end2 + 11], 9);
    EXPECT_EQ(lastMessageNumber(), msg::kServerClassChannel);
    EXPECT_EQ(messageLine().substr(0, 30), "A class-mapped device has a ch");
}

// Devices whose configuration supplies their data: the block is copied as
// operation 6 gives it, and the directory has its length.
TEST_F(ShippedBusData, SuppliedBlocksAreCopiedAsGiven) {
    const std::string folder = dir.file("objects");
    std::filesystem::create_directories(folder);
    writeWholeFile(folder + "/devobj.mfp", "\x01\x02\x03\x04\x05\x06\x07");
    struct Case {
        const char* file;
        uint16_t activations;
        uint16_t type;
    };
    const Case cases[] = {{"IN16_5", 1, 5},        {"IN16_103", 1, 0x103},  {"GEN_141", 1, 0x141},
                          {"GEN_501", 1, 0x501},   {"GEN_1001", 1, 0x1001}, {"NV_7FC1", 1, 0x7FC1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BusModelBuilder b;
        load(b);
        add(b, "C_MDLD", 2, 3, kController);
        add(b, c.file, 3, c.activations, kPlainIo);
        b.group(1, {kPlainIo | kFirstSide});
        b.ld(kController, {1});
        b.model().setHeader(ModelWord::ManagementDevice, kController);
        b.model().setHeader(ModelWord::ProjectLd, kController);
        uint8_t block[kMfpBlockBytes] = {};
        std::memcpy(block, folder.data(), std::min<size_t>(folder.size(), kMfpBlockBytes - 1));
        // The block is set for each case, although the types differ in where their data comes
        // from, so the loop body stays the same for all of them.
        mfpFile(kMfpSetBlock, nullptr, kPlainIo, 0, block);
        // What operation 6 gives for the device.
        selectDevice(kPlainIo, kPlainIo | kFirstSide, b.cursor(), b.model());
        ASSERT_EQ(udevice_xxxx(6, b.cursor()), c.type);
        const auto* given = static_cast<const uint8_t*>(b.cursor().formPointer);
        // Copied at once, because the cursor is moved and the generator runs before the
        // comparison, and either may change what the pointer refers to.
        const std::vector<uint8_t> expected(given, given + b.cursor().formNumber);
        ASSERT_FALSE(expected.empty());
        // Deselects the device, so that the generation does not start with the cursor still on
        // address 40.
        selectDevice(0, 0, b.cursor(), b.model());

        ASSERT_EQ(generate(b), 0);
        const BusDataFile f = read();
        EXPECT_EQ(busDataProblems(f), std::vector<std::string>{});
        const uint32_t entry = 30 + 2 * (kPlainIo - 32);
        EXPECT_EQ(f.word(entry), expected.size() << 8 | 20);
        EXPECT_EQ(f.word(entry + 1), 480 / 2);
        // The section is the supplied block and nothing else. The four leading bytes of a standard
        // module are not added.
        EXPECT_EQ(std::vector<uint8_t>(f.data.begin() + 480, f.data.begin() + f.end1), expected);
        // The block table outlives the builder, so the entry for address 40 is removed before the
        // next case.
        mfpFile(kMfpClearBlock, nullptr, kPlainIo, 0, nullptr);
    }
}

TEST_F(BusDataGenerator, NoWorkAreaReports900) {
    writeWholeFile(file(kBusDataFileName), "old data");
    BusModelBuilder b;
    buildBasicModel(b);
    // Armed after the model is built, so that the first allocation to fail is one of the
    // generation and not of the setup. TearDown disarms it.
    plat::failAllocationAt(1);
    EXPECT_EQ(generate(b), kBusDataNoMemory);
    EXPECT_EQ(messageLine(), "Not enough memory.");
    // The old file has to go in this case too, although the generator could not start building
    // data.
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

}  // namespace
