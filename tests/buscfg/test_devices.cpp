// The device-specific entry and the generic device handler, and the
// configurator's text table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "busmodel.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "goldenscreen.h"
#include "platform/calltrace.h"
#include "testpaths.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// Sets up one bus device at a time and drives it through udevice_xxxx. A test writes a device into
// the model's device table, selects it into the cursor and calls the handler with a request word.
// Answers come back in three places: the return value, the cursor (formPointer, formNumber,
// scratch, kind) and the model area itself, so the tests check more than the return value. Side
// tables reached through mfpFile are keyed by bus address, not held in the fixture, which is why
// tearing down has work to do.
class GenericDevices : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        // The management device check points this global at an array on its own stack. Restoring
        // the saved pointer in TearDown keeps later tests from reading through a dangling one.
        savedBasicData = g_basicDataValues;
    }
    void TearDown() override {
        g_basicDataValues = savedBasicData;
        // Entries and directory blocks set through mfpFile do not belong to the builder, so they
        // would outlive the test. Clearing the whole address range spares each test from recording
        // which addresses it used.
        for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
            mfpFile(kMfpClearEntries, nullptr, address, 0, nullptr);
            mfpFile(kMfpClearBlock, nullptr, address, 0, nullptr);
        }
        BusScreenFixture::TearDown();
    }
    BusConfigModel& model() { return b.model(); }
    DeviceCursor& cursor() { return b.cursor(); }
    // A device of a kind with the identification words given, selected
    // into the cursor.
    DeviceCursor& device(uint16_t address, uint16_t kind, uint16_t type, uint16_t manufacturer = 1,
                         uint16_t version = 0x0100) {
        b.device(address, kind);
        // The entry is looked up after b.device has put the device in the table. Byte offsets 4, 6
        // and 8 are words 2, 3 and 4 of the record, the same numbering that recordWord uses.
        const uint16_t at = deviceTableEntry(address, model());
        model().setWord(at + 4u, manufacturer);
        model().setWord(at + 6u, type);
        model().setWord(at + 8u, version);
        selectDevice(1, address, cursor(), model());
        return cursor();
    }
    // Reads the model and not the cursor, so a test can tell a value stored in the device table
    // from one that merely reached the cursor. Word 1 is the kind, word 2 the manufacturer and
    // word 3 the type.
    uint16_t recordWord(uint16_t address, uint16_t word) {
        return model().word(deviceTableEntry(address, model()) + 2u * word);
    }
    // Takes formPointer as the start and formNumber as the length in bytes, and copies the bytes
    // out so that a later request cannot change them. A null pointer gives an empty vector
    // whatever formNumber holds.
    std::vector<uint8_t> block() {
        const auto* at = static_cast<const uint8_t*>(cursor().formPointer);
        return at == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(at, at + cursor().formNumber);
    }

    BusModelBuilder b;
    uint16_t* savedBasicData = nullptr;
};

// Joins bytes low byte first, so 0x47 0x01 becomes 0x0147 on a host of either byte order and at an
// odd address too. The caller must provide 2 * count readable bytes.
std::vector<uint16_t> words(const void* at, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(at);
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return out;
}

}  // namespace

TEST(BusTexts, IndexesBeyondTheTableAndModulo256) {
    EXPECT_STREQ(tabtxt(0), ".");
    EXPECT_STREQ(tabtxt(4), "I/O Device");
    EXPECT_STREQ(tabtxt(74), "Unness. bus load, because Cycle timeout < max. scan time");
    EXPECT_STREQ(tabtxt(140), "Additional word 6");
    // Index 140 is the last with a text; from 141 to 255 the error text is returned. The index
    // wraps at 256, so 261 is read as 261 - 256 = 5.
    EXPECT_STREQ(tabtxt(141), "ERROR in tabtxt[]");
    EXPECT_STREQ(tabtxt(142), "ERROR in tabtxt[]");
    EXPECT_STREQ(tabtxt(255), "ERROR in tabtxt[]");
    EXPECT_STREQ(tabtxt(261), tabtxt(5));
    EXPECT_STREQ(tabtxt(261), "Address");
}

TEST_F(GenericDevices, IdentificationWordsAreDefaultedBeforeAnyOperation) {
    struct Case {
        uint16_t kind;
        uint16_t request;
        uint16_t type;
        uint16_t result;  // the probe of type 1: its separation page is not answered yet
    };
    // The default type follows the kind: 0x0001 becomes type 1, while 0x0820 and 0x0420 become
    // type 2. The requests differ between the rows to show that the defaulting does not depend on
    // the operation asked for.
    const Case cases[] = {{0x0001, 0, 1, 1}, {0x0001, 0x0C, 1, 0}, {0x0820, 0, 2, 0}, {0x0420, 0x05, 2, 0}};
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(address);
        b.device(address, c.kind);
        // The device() helper is avoided here because it would write the manufacturer and type
        // words itself, and the defaults could not be seen.
        cursor().record = deviceRecord(0, address, model());
        cursor().kind = c.kind;
        EXPECT_EQ(udevice_xxxx(c.request, cursor()), c.result);
        EXPECT_EQ(recordWord(address, 2), 1);
        EXPECT_EQ(recordWord(address, 3), c.type);
        EXPECT_EQ(cursor().deviceType, c.type);
        EXPECT_EQ(cursor().manufacturer, 1);
        ++address;
    }
}

TEST_F(GenericDevices, ProbeAnswersAndUnknownTypes) {
    device(40, 0x0820, 2);
    EXPECT_EQ(udevice_xxxx(0, cursor()), 0);
    EXPECT_EQ(cursor().deviceType, 2);
    // Type 10 has no handler: the probe ends before the identification is
    // copied, and no other operation does anything.
    device(41, 0x0001, 10, 5, 0x0300);
    // A marker that is neither the old type nor 10. If it survives the probe, nothing was copied;
    // after the other requests the cursor holds 10, so those do copy the identification even
    // though they have no handler to go to.
    cursor().deviceType = 0x7777;
    EXPECT_EQ(udevice_xxxx(0, cursor()), 0);
    EXPECT_EQ(cursor().deviceType, 0x7777);
    const auto before = b.area().contents();
    for (uint16_t request : {0x01, 0x302, 0x402, 0x105, 0x305, 0x06, 0x07, 0x10C, 0x20C}) {
        SCOPED_TRACE(request);
        // Set again for each request, so that a request which changes formNumber is named by its
        // own trace.
        cursor().formNumber = 0x5555;
        EXPECT_EQ(udevice_xxxx(request, cursor()), 0);
        EXPECT_EQ(cursor().formNumber, 0x5555);
    }
    EXPECT_EQ(cursor().deviceType, 10);
    EXPECT_EQ(b.area().contents(), before);
}

TEST_F(GenericDevices, WithoutADeviceRecordMessage45NamesTheEntry) {
    cursor().record = {};
    std::vector<std::string> lines = questionsDuring(1, [this] { EXPECT_EQ(udevice_xxxx(5, cursor()), 0); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("udevice_xxxx (AMDLD)"), std::string::npos) << lines[0];
    // The key and the screen check are queued before the second call, because the message is
    // answered while udevice_xxxx is still running.
    feedKeys({keys::kEnter}, [this](int) { expectGoldenScreen(console, "buscfg", "udevice_no_record.txt"); });
    udevice_xxxx(5, cursor());
}

TEST_F(GenericDevices, InitialisationGivesTwoItemsToTheChannelTypes) {
    struct Case {
        uint16_t kind;
        uint16_t type;
        uint16_t kindAfter;
    };
    // Type and kind decide together: type 2 turns kind 0x0002 into 0x0302 but leaves 0x0820 alone,
    // and type 3 leaves 0x0001 as it is.
    const Case cases[] = {{0x0002, 2, 0x0302}, {0x0001, 0x0141, 0x0302}, {0x0001, 0x0501, 0x0302},
                          {0x0001, 0x1001, 0x0302}, {0x0001, 0x7FC1, 0x0302}, {0x0001, 3, 0x0001},
                          {0x0820, 2, 0x0820}};
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        device(address, c.kind, c.type);
        EXPECT_EQ(udevice_xxxx(1, cursor()), 0);
        // The new kind has to be in the table and in the cursor alike, or the two would disagree
        // about the device after initialisation.
        EXPECT_EQ(recordWord(address, 1), c.kindAfter);
        EXPECT_EQ(cursor().kind, c.kindAfter);
        ++address;
    }
}

TEST_F(GenericDevices, TransferOfTheClassicTypesAndTheAssignmentSlot) {
    device(40, 0x0302, 2);
    auto dio = cursorDioPart(0, cursor());
    // The last mask word starts at offset 16 and ends at byte 17, so 18 bytes are needed. This is
    // an assertion that stops the test because the code below indexes the span without checking.
    ASSERT_GE(dio.size(), 18u);
    // DIO word 0 of a first I/O part, its word 3 (offset 6) and byte 8.
    const auto fill = [&](uint16_t word0) {
        // Words are stored low byte first. The masks at offsets 12, 14 and 16 get just their low
        // bytes here.
        dio[0] = static_cast<uint8_t>(word0);
        dio[1] = static_cast<uint8_t>(word0 >> 8);
        dio[6] = 0x21;
        dio[7] = 0x43;
        dio[8] = 0x65;
        dio[12] = 0x0F;
        dio[14] = 0xF0;
        dio[16] = 0x03;
    };
    fill(0x0403);
    cursor().scratch.fill(0);
    // Request 0x102 loads the masks from the DIO part into scratch, and 0x402 further down stores
    // them back. Clearing scratch first proves that the values came from this call.
    EXPECT_EQ(udevice_xxxx(0x102, cursor()), 0);
    EXPECT_EQ(cursor().scratch[kScratchOutputMask], 0x0F);
    EXPECT_EQ(cursor().scratch[kScratchInputMask], 0xF0);
    EXPECT_EQ(cursor().scratch[kScratchUntestedOutputs], 0x03);
    EXPECT_EQ(cursor().channel, 0);

    // Stored back with the slot at offset 48, or at 54 for a DIO part whose
    // word 0 has 1 in bits 8-10.
    for (auto [word0, slot, channel] : {std::tuple{0x0403, 48, 0}, std::tuple{0x0107, 54, 1}}) {
        // Bits 8-10 of 0x0403 are 4, which selects the slot at 48 with channel 0; those of 0x0107
        // are 1, which selects 54 with channel 1. The slots are six bytes long and adjoin each
        // other.
        SCOPED_TRACE(slot);
        fill(static_cast<uint16_t>(word0));
        cursor().scratch[kScratchOutputMask] = 0x1111;
        cursor().scratch[kScratchInputMask] = 0x2222;
        cursor().scratch[kScratchUntestedOutputs] = 0x3333;
        // Both numbers are larger than a byte on purpose: the slot keeps the low bytes, 0x47 and
        // 0x05.
        cursor().groupMasterLd = 0x147;
        cursor().group = 0x105;
        EXPECT_EQ(udevice_xxxx(0x402, cursor()), 0);
        EXPECT_EQ(words(dio.data() + 12, 3), (std::vector<uint16_t>{0x1111, 0x2222, 0x3333}));
        const auto record = cursorMdRecord(0, cursor());
        // A slot holds bytes 6, 7 and 8 of the DIO part, then the group master, the group and the
        // channel, one byte each.
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + slot, record.begin() + slot + 6),
                  (std::vector<uint8_t>{0x21, 0x43, 0x65, 0x47, 0x05, static_cast<uint8_t>(channel)}));
    }
    // Class 8 (a logic device without I/O) moves nothing.
    device(41, 0x0820, 2);
    const auto before = b.area().contents();
    // A nonzero mask, so that a store would show up as a difference in the area.
    cursor().scratch[kScratchOutputMask] = 0x1111;
    EXPECT_EQ(udevice_xxxx(0x402, cursor()), 0);
    EXPECT_EQ(b.area().contents(), before);
}

TEST_F(GenericDevices, TransferOfTheChannelTypes) {
    // The masks are loaded first; the channel follows the address word's
    // high byte.
    struct Case {
        uint16_t addressHigh;
        uint16_t channel;
    };
    const Case cases[] = {{0x000, 0}, {0x100, 0}, {0x200, 1}, {0x300, kNoChannel}};
    device(40, 0x0302, 0x0141);
    auto dio = cursorDioPart(0, cursor());
    // These types keep the input mask at offset 10 and the output mask at 12, whereas the classic
    // types have output at 12 and input at 14.
    dio[10] = 0x34;
    dio[12] = 0x12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addressHigh);
        cursor().address = static_cast<uint16_t>(40 | c.addressHigh);
        cursor().scratch.fill(0);
        // The row for channel 1 sets kCursorChannelB. Without this reset the flag could remain and
        // spoil the 0x300 row after it.
        cursor().cursorFlags = 0;
        EXPECT_EQ(udevice_xxxx(0x102, cursor()), 0);
        EXPECT_EQ(cursor().channel, c.channel);
        EXPECT_EQ(cursor().scratch[kScratchOutputMask], 0x12);
        EXPECT_EQ(cursor().scratch[kScratchInputMask], 0x34);
        EXPECT_EQ((cursor().cursorFlags & kCursorChannelB) != 0, c.channel == 1);
    }
    cursor().scratch[kScratchOutputMask] = 0xAAAA;
    cursor().scratch[kScratchInputMask] = 0x5555;
    // The cursor still carries the 0x300 address of the last row, so this also shows that storing
    // the masks does not need a valid channel.
    EXPECT_EQ(udevice_xxxx(0x402, cursor()), 0);
    EXPECT_EQ(words(dio.data() + 10, 2), (std::vector<uint16_t>{0x5555, 0xAAAA}));
}

TEST_F(GenericDevices, ParameterBlocks) {
    device(40, 0x0302, 0x1001, 1, 0x0100);
    EXPECT_EQ(udevice_xxxx(6, cursor()), 0x1001);
    // Unlike the model, the block is written high byte first: 0x0008 is its own length in bytes,
    // followed by manufacturer 0x0001, type 0x1001 and version 0x0100.
    EXPECT_EQ(block(), (std::vector<uint8_t>{0x00, 0x08, 0x00, 0x01, 0x10, 0x01, 0x01, 0x00}));
    EXPECT_EQ(cursor().formPointer, cursor().textBuffer.data() + kGenericParameterOffset);
    device(41, 0x0302, 0x0501);
    EXPECT_EQ(udevice_xxxx(6, cursor()), 0x0501);
    EXPECT_EQ(block(), (std::vector<uint8_t>{0, 0}));
    device(42, 0x0302, 3);
    // Cleared first because the previous request left the length 2 here, and a type without a
    // block must end with 0.
    cursor().formNumber = 0;
    EXPECT_EQ(udevice_xxxx(6, cursor()), 0);
    EXPECT_EQ(cursor().formNumber, 0);
}

TEST_F(GenericDevices, TheObjectFileOfAnOpenDevice) {
    namespace fs = std::filesystem;
    const std::string objects = dir.file("objects");
    fs::create_directories(objects);
    const auto setDirectory = [](uint16_t address, const std::string& path) {
        // The buffer starts zeroed, so a shorter path ends in a zero byte. A path of
        // kMfpBlockBytes or more is cut to the block and has no terminator.
        uint8_t text[kMfpBlockBytes] = {};
        std::memcpy(text, path.data(), std::min<size_t>(path.size(), kMfpBlockBytes));
        mfpFile(kMfpSetBlock, nullptr, address, 0, text);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // none when empty
        std::vector<uint8_t> block;
    };
    // A file of odd length is padded with one byte 0x4A to make the block even: five bytes become
    // six, while six stay six.
    const Case cases[] = {
        {"five bytes", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0x4A}},
        {"six bytes", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"a missing file", {}, {}},
    };
    device(40, 0x0302, 0x7FC1);
    setDirectory(40, objects);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the previous row, which the missing-file row would otherwise find
        // and read.
        fs::remove(objects + "/devobj.mfp");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the handler opens it.
        if (!c.file.empty())
            std::ofstream(objects + "/devobj.mfp", std::ios::binary)
                .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        // The type is returned even when the file is missing, so the return value does not tell
        // whether there is a block; the length in formNumber does.
        EXPECT_EQ(udevice_xxxx(6, cursor()), 0x7FC1);
        EXPECT_EQ(block(), c.block);
    }
    // The shipped sample has an odd length too.
    setDirectory(40, std::string(ZLKVG_SOURCE_DIR) + "/data/devobj");
    EXPECT_EQ(udevice_xxxx(6, cursor()), 0x7FC1);
    EXPECT_EQ(block(), (std::vector<uint8_t>{0x00, 0x0B, 0x10, 0x01, 0x20, 0x02, 0x30, 0x03, 0x40, 0x04, 0x5A, 0x4A}));
    // No directory: no block.
    setDirectory(40, "");
    EXPECT_EQ(udevice_xxxx(6, cursor()), 0x7FC1);
    EXPECT_EQ(cursor().formNumber, 0);
    // A directory that makes the path too long is refused (message 40).
    setDirectory(40, "/" + std::string(125, 'd'));
    EXPECT_EQ(udevice_xxxx(6, cursor()), 0x7FC1);
    EXPECT_EQ(cursor().formNumber, 0);
    EXPECT_EQ(lastMessageNumber(), 40);
}

TEST_F(GenericDevices, ObjectLists) {
    std::vector<uint8_t> list(kObjectListBytes, 0xEE);
    struct Case {
        uint16_t type;
        uint16_t addressHigh;
        uint16_t result;
        std::vector<uint16_t> words;
    };
    // Word 0 counts the words of the list including the two of the head, and pairs follow: four
    // pairs give 2 + 2 * 4 = 10, two give 6. For type 0x0141 the second channel (0x200) moves the
    // second number of each pair from 0 and 1 to 4 and 5.
    const Case cases[] = {
        {0x0141, 0x000, 0x0141, {10, 0, 12, 0, 12, 1, 8, 0, 8, 1}},
        {0x0141, 0x200, 0x0141, {10, 0, 12, 4, 12, 5, 8, 4, 8, 5}},
        {0x0501, 0x100, 0x0501, {10, 0, 12, 0, 12, 1, 8, 0, 8, 1}},
        {0x1001, 0x100, 0x1001, {6, 0, 0x4002, 0, 0x0001, 3}},
        {0x1001, 0x200, 0x1001, {6, 0, 0x0025, 2, 0x0029, 8}},
        {0x7FC1, 0x200, 0x7FC1, {6, 0, 0x0025, 2, 0x0029, 8}},
    };
    uint16_t address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.addressHigh));
        device(address, 0x0302, c.type);
        // In an entry, bytes 2-3 are the first word of a pair (low byte first), byte 4 is the
        // second, and byte 5 selects the channel, 0 for 0x100 and 1 for 0x200. For 0x200 that
        // yields 0x0025, 2 and 0x0029, 8. The zero entry ends the table, so 0x77 behind it must
        // not be listed.
        const uint8_t entries[][6] = {{0x41, 0, 0x02, 0x40, 0, 0}, {0x41, 0, 0x25, 0, 2, 1}, {0x41, 0, 0x01, 0, 3, 0},
                                      {0x41, 0, 0x29, 0, 8, 1}, {0, 0, 0, 0, 0, 0}, {0x41, 0, 0x77, 0, 7, 1}};
        for (uint16_t i = 0; i < 6; ++i) mfpFile(kSideSet, nullptr, address, i, const_cast<uint8_t*>(entries[i]));
        uint8_t mode = 2;
        mfpFile(kMfpSetMode, nullptr, address, 0, &mode);
        std::fill(list.begin(), list.end(), uint8_t{0xEE});
        // The caller supplies the buffer for request 7. The 0xEE filling makes words that were
        // never written recognisable.
        cursor().formPointer = list.data();
        cursor().address = static_cast<uint16_t>(address | c.addressHigh);
        EXPECT_EQ(udevice_xxxx(7, cursor()), c.result);
        EXPECT_EQ(words(list.data(), c.words.size()), c.words);
        ++address;
    }
    // Without a table (mode 3) only the head; a channel number beyond 2 and
    // other types give 0.
    device(50, 0x0302, 0x1001);
    std::fill(list.begin(), list.end(), uint8_t{0xEE});
    cursor().formPointer = list.data();
    EXPECT_EQ(udevice_xxxx(7, cursor()), 0x1001);
    EXPECT_EQ(words(list.data(), 2), (std::vector<uint16_t>{2, 0}));
    cursor().address = 50 | 0x300;
    EXPECT_EQ(udevice_xxxx(7, cursor()), 0);
    device(51, 0x0302, 3);
    std::fill(list.begin(), list.end(), uint8_t{0xEE});
    cursor().formPointer = list.data();
    EXPECT_EQ(udevice_xxxx(7, cursor()), 0);
    // Word 1 of the head is cleared even for a type without a list, while word 0 keeps its
    // filling. A caller must therefore go by the result 0 and not by the buffer.
    EXPECT_EQ(words(list.data(), 2), (std::vector<uint16_t>{0xEEEE, 0}));
}

TEST_F(GenericDevices, TheManagementDeviceCheck) {
    // All zero, so the scan time in the first texts is 0 + 0 + 10, printed with three digits as
    // 010 ms.
    uint16_t basicData[kBasicDataValueWords] = {};
    g_basicDataValues = basicData;
    device(33, 0x0C62, 2);
    BusView& checks = b.view(4);
    const uint16_t area = 20000;
    model().setHeader(ModelWord::TextAreaOffset, area);
    model().setHeader(ModelWord::TextAreaUsed, 10);
    struct Case {
        uint16_t flags;
        uint16_t code;
        std::vector<std::string> lines;
    };
    // The code is 0 without a finding, otherwise the number of lines plus one. Flags 0x0004 and
    // 0x0008 share text 100 and 0x0100 adds none, so 0x000C | 0x0100 gives one line and code 2. In
    // 0x70FE ten bits are set, which makes nine lines and code 10.
    const Case cases[] = {
        {0x0000, 0, {}},
        {0x0002 | 0x0020, 3, {tabtxt(101), tabtxt(102)}},
        {0x000C | 0x0100, 2, {tabtxt(100)}},
        {0x0008, 2, {tabtxt(100)}},
        {0x4000 | 0x0080 | 0x2000, 4,
         {"Unness. bus load, because Cycle timeout < max. scan time (010 ms)", tabtxt(71), tabtxt(105)}},
        {0x70FE, 10,
         {std::string(tabtxt(74)) + " (010 ms)", tabtxt(71), tabtxt(72), tabtxt(100), tabtxt(101), tabtxt(102),
          tabtxt(103), tabtxt(104), tabtxt(105)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        model().setHeader(ModelWord::AlteredFlags, c.flags);
        EXPECT_EQ(udevice_xxxx(0x205, cursor()), c.code);
        // Wipes the entries of the previous row, which could otherwise pass for new ones.
        std::fill_n(checks.content, 400, uint8_t{0});
        const uint16_t result = udevice_xxxx(0x305, cursor());
        uint16_t widest = 0;
        // Texts start where TextAreaUsed says. That header is set once, before the loop, yet each
        // row expects 10 again, so the request must not advance it.
        uint16_t offset = 10;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            // Entry 0 of the view is skipped. Each further entry is four bytes: 0x5200 plus the
            // text length, then the offset of the text within the text area.
            const auto entry = words(checks.content + 4 * (i + 1), 2);
            EXPECT_EQ(entry[0], 0x5200 + c.lines[i].size());
            EXPECT_EQ(entry[1], offset);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(model().span(area + offset, 100).data())), c.lines[i]);
            widest = std::max<uint16_t>(widest, static_cast<uint16_t>(c.lines[i].size()));
            // One more than the length, for the zero byte that ends each text.
            offset = static_cast<uint16_t>(offset + c.lines[i].size() + 1);
        }
        // The high byte is 2 plus 2 per line and the low byte the widest line. Two lines give 0x06
        // in the high byte, and no lines give 0x0200.
        EXPECT_EQ(result, (2 + 2 * c.lines.size()) << 8 | widest);
        EXPECT_EQ(cursor().formNumber, offset - 10);
        // The model stays selected on the device.
        EXPECT_EQ(cursor().address, 33);
    }
    // The scan time from the basic data: words 0 and 1 plus 10.
    basicData[0] = 95;
    basicData[1] = 3;
    model().setHeader(ModelWord::AlteredFlags, 0x4000);
    udevice_xxxx(0x305, cursor());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(model().span(area + 10, 100).data())),
              std::string(tabtxt(74)) + " (108 ms)");
    // Only with 0x200, for a device that may be the management device, of
    // the classic generic types.
    model().setHeader(ModelWord::AlteredFlags, 0x0002);
    EXPECT_EQ(udevice_xxxx(0x105, cursor()), 0);
    // Kind 0x0462 differs from 0x0C62 in bit 0x0800 alone. The flags still hold a finding, so the
    // 0 here comes from the kind, and the 0 for device 35 from its type.
    device(34, 0x0462, 2);
    EXPECT_EQ(udevice_xxxx(0x205, cursor()), 0);
    device(35, 0x0C62, 0x0141);
    EXPECT_EQ(udevice_xxxx(0x205, cursor()), 0);
}

TEST_F(GenericDevices, PagesAndTableLayouts) {
    device(40, 0x0302, 0x1001);
    // Nonzero values, so that the zeros expected after request 8 must have been written by it.
    uint16_t result[5] = {1, 2, 3, 4, 5};
    b.catalogue().formResult = result;
    EXPECT_EQ(udevice_xxxx(8, cursor()), 0);
    EXPECT_EQ(std::vector<uint16_t>(result, result + 5), (std::vector<uint16_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(udevice_xxxx(0x10C, cursor()), 0);
    EXPECT_STREQ(static_cast<const char*>(cursor().formPointer), "Error in ");
    for (uint16_t request : {0x04, 0x09, 0x0A, 0x0B}) EXPECT_EQ(udevice_xxxx(request, cursor()), 0) << request;

    // Word 0 columns, word 1 title, word 2 key field, then (width, heading,
    // field) per column.
    const std::vector<uint16_t> columns = {8, 25,  4,     8, 12,    15,    8, 10,    10,    8, 14,    16,
                                           8, 6,   0x121, 9, 7,     13,    9, 8,     14,    8, 0x17D, 0x180,
                                           8, 0x17E, 0x181, 8, 0x17F, 0x182, 8, 132,  0x185};
    struct Case {
        uint16_t type;
        uint16_t count;
        uint16_t key;
    };
    // Ten columns means the same layout without the last one, heading 132 and field 0x185. The key
    // field depends on the type as well, and 0x7FC1 shares 42 with type 2.
    const Case cases[] = {{0x1001, 11, 127}, {0x0141, 10, 126}, {0x0501, 10, 126}, {0x7FC1, 11, 42}, {2, 11, 42}};
    uint16_t address = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        device(address++, 0x0302, c.type);
        EXPECT_EQ(udevice_xxxx(0x20C, cursor()), 0);
        EXPECT_EQ(cursor().formNumber, 4000);
        const auto layout = words(cursor().formPointer, 3 + 3 * c.count);
        EXPECT_EQ(layout[0], c.count);
        EXPECT_EQ(layout[1], 4);
        EXPECT_EQ(tabtxt(layout[1]), std::string("I/O Device"));
        EXPECT_EQ(layout[2], c.key);
        EXPECT_EQ(std::vector<uint16_t>(layout.begin() + 3, layout.end()),
                  std::vector<uint16_t>(columns.begin(), columns.begin() + 3 * c.count));
    }
}
