// The saved bus configuration: the check of an image read from a file and
// the summaries that readSavedBusConfig gives its callers in modes 1, 2 and
// 0x11, from images written by hand into a project directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "busimage.h"
#include "busmodel.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "ctrlcfg/ctrlcfg.h"
#include "shell/paths.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

// Puts two bytes together low byte first, the order in which the image and the mode 0x11 buffer
// hold their words. Bytes 0x02, 0x03 give 0x0302. Both offset and offset + 1 must lie inside the
// vector, since the index is not checked.
uint16_t wordOf(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Device 40 whose channel-A output 3 is untested, device 50 without
// untested outputs, and the alarm table.
BusImageParts savedParts() {
    BusImageParts parts;
    // Comes back as busParameter3 of the summary.
    parts.testBits = 0x0800;
    parts.devices = imageDevice(40, 0x0001, 2, {{2, "IO 8/8"}}) + imageDevice(50, 0x0001, 2);
    // The fourth argument is the mask of untested outputs: 0x0008 is bit 3, so output 3. Device 50
    // leaves it out and so must answer 0 everywhere.
    BusSummaryData data = busData({plainBusEntry(40, 0x00FF, 0x00FF, 0x0008), plainBusEntry(50, 0x000F, 0x000F)});
    parts.section = data;
    std::array<uint16_t, 64> alarms{};
    alarms.fill(0xFFFF);
    // One entry differs from the 0xFFFF filling, so a table copied to the wrong place shows up. As
    // word 3 it lies 6 bytes into the table.
    alarms[3] = 0x0102;
    parts.alarms = alarms;
    return parts;
}

// Lets each test write an image into the project directory and read it back through
// readSavedBusConfig with the record of a project opened on that directory. The option bits are
// global state, so they are saved before the test changes them and restored afterwards.
class SavedBusImage : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        savedOptions_ = g_controllerParams.optionBits;
        // With this bit set the reader refuses even a sound file, so it has to be off before a
        // test saves one.
        g_controllerParams.optionBits &= static_cast<uint16_t>(~kParamsNoBusConfig);
        project_ = std::make_unique<BusProject>(dir.path());
    }
    void TearDown() override {
        project_.reset();
        g_controllerParams.optionBits = savedOptions_;
        BusScreenFixture::TearDown();
    }
    void save(const std::string& image, const char* name = "KR_LNK.KNF") { dir.write(name, image); }
    // Mode 0x11 fills a raw byte buffer instead of a KnfSummary. The buffer's size is passed
    // along, so the caller must size the vector beforehand.
    int16_t read(int16_t mode, std::vector<uint8_t>& bytes) {
        return readSavedBusConfig(mode, bytes.data(), bytes.size(), project_->record());
    }

    // The record lives until TearDown, longer than a summary local to a test. A test that points
    // busSummary at such a local sets it back to nullptr before it ends.
    SessionRecord& session() { return project_->record(); }

private:
    std::unique_ptr<BusProject> project_;
    uint16_t savedOptions_ = 0;
};

TEST_F(SavedBusImage, ModesGiveSizesPairsAndSectionData) {
    save(busImage(savedParts()));
    KnfSummary sizes;
    EXPECT_EQ(readSavedBusConfig(kBusSummarySizes, sizes, session()), 0);
    EXPECT_EQ(sizes.error, 0);
    EXPECT_EQ(sizes.formatMark, 0x302);
    EXPECT_EQ(sizes.busParameter3, 0x0800);
    // The section is an offset table of 64 words, 128 bytes, and 13 words, 26 bytes, for each of
    // the two devices: 180 bytes.
    EXPECT_EQ(sizes.sectionBytes, 128 + 2 * 26);
    EXPECT_EQ(sizes.modeWords[kTableBytesWord], 128);

    KnfSummary pairs;
    // Mode 2 keeps two words per address, counted from 32: address 41 has pair 9, words 18 and 19.
    // The old value must be overwritten with 0, or a device that is not in the file would seem to
    // have untested outputs.
    pairs.modeWords[2 * 9] = 0x1234;  // address 41 had something before
    EXPECT_EQ(readSavedBusConfig(kBusSummaryUntested, pairs, session()), 0);
    EXPECT_EQ(pairs.sectionBytes, 128 + 2 * 26);
    // Address 40 has pair 40 - 32 = 8, words 16 and 17; address 50 further down has pair 18.
    EXPECT_EQ(pairs.modeWords[2 * 8], 0x0008);
    EXPECT_EQ(pairs.modeWords[2 * 8 + 1], 0x0008);
    EXPECT_EQ(pairs.modeWords[2 * 9], 0);
    EXPECT_EQ(pairs.modeWords[2 * 18], 0);

    // Mode 0x11 in the size mode 1 asked for: the head, the section's words
    // and the alarm table, nothing past the buffer.
    std::vector<uint8_t> data(12 + sizes.sectionBytes + 128, 0xEE);
    EXPECT_EQ(read(kBusSummaryData, data), 0);
    EXPECT_EQ(wordOf(data, 0), 0);
    EXPECT_EQ(wordOf(data, 2), 0x302);
    EXPECT_EQ(wordOf(data, 6), 128 + 2 * 26);
    EXPECT_EQ(wordOf(data, 8), 128);
    const std::string section = busSection(*savedParts().section);
    EXPECT_EQ(std::string(data.begin() + 10, data.begin() + 10 + static_cast<long>(section.size())), section);
    // The alarm table follows the section directly: 10 bytes of head, 180 of section, then 6 bytes
    // to entry 3, which is offset 196.
    EXPECT_EQ(wordOf(data, 10 + section.size() + 6), 0x0102);
    // The untested outputs reach the operand tests.
    EXPECT_EQ(isBusOperand(kBusQueryUntested | 40, data.data()), 0x0008);
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x30, 40 << 5 | 3, &session()), 0);  // no summary yet
    // The operand test takes its answer from the pairs hung on the record. Without them the same
    // question gave 0 just above.
    session().busSummary = &pairs;
    // "= A 40.3" (bit operand: byte 40, bit 3) and "= A 40.0".
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x30, 40 << 5 | 3, &session()), 1);
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x30, 40 << 5 | 0, &session()), 0);
    // Address 41 has no device in the image, and its pair was cleared, so the same bit number
    // answers 0.
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x30, 41 << 5 | 3, &session()), 0);
    session().busSummary = nullptr;
}

TEST_F(SavedBusImage, UnusableFilesGiveOneWithTheSummaryCleared) {
    const std::string good = busImage(savedParts());
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"no bus configuration in the project", [&] {
             // The file itself is sound, so the option bit alone must cause the refusal.
             save(good);
             g_controllerParams.optionBits |= kParamsNoBusConfig;
         }, ""},
        {"missing file", [] {}, ""},
        {"32001 bytes", [&] {
             std::string big = good;
             big.resize(32001, '\x7F');
             save(big);
         }, ""},
        {"wrong magic word", [&] {
             std::string bad = good;
             bad[0] = 0x71;
             // Sealing again makes the checksum fit the changed bytes, so the image is refused for
             // the magic word and not for its sum. The cases below that change the structure do
             // the same.
             sealImage(bad);
             save(bad);
         }, ""},
        {"wrong checksum", [&] {
             std::string bad = good;
             // Not sealed again on purpose: the flipped bit has to be noticed through the
             // checksum.
             bad[6] = static_cast<char>(bad[6] ^ 1);
             save(bad);
         }, ""},
        {"a changed byte under the checksum", [&] {
             std::string bad = good;
             bad[20] = static_cast<char>(bad[20] ^ 0x10);
             save(bad);
         }, ""},
        {"too short for its head", [&] { save(std::string("\x70\x70\x02\x70\x70\x10", 6)); }, ""},
        {"unknown section tag", [&] {
             BusImageParts parts = savedParts();
             parts.groups.clear();
             std::string bad = busImage(parts);
             // The group section's tag becomes 0x0123.
             const size_t at = bad.find(std::string("\x00\x40\xFF\x7F", 4));
             bad[at] = 0x23;
             bad[at + 1] = 0x01;
             sealImage(bad);
             save(bad);
         }, "damaged"},
        {"section without its 0x7FFF", [&] {
             std::string bad = good;
             const size_t at = bad.find(std::string("\x01\x20\xFF\x7F", 4));
             // Clearing the low byte turns the mark 0x7FFF behind the tag 0x2001 into 0x7F00.
             bad[at + 2] = 0;
             sealImage(bad);
             save(bad);
         }, ""},
        {"section count past the end of the file", [&] {
             std::string bad = good;
             const size_t at = bad.find(std::string("\x01\x20\xFF\x7F", 4));
             // The count becomes 0x7FF0, 32752, far more than the file holds.
             bad[at + 4] = static_cast<char>(0xF0);
             bad[at + 5] = 0x7F;
             sealImage(bad);
             save(bad);
         }, ""},
        {"section count not 64 + 13 per entry", [&] {
             std::string bad = good;
             const size_t at = bad.find(std::string("\x01\x20\xFF\x7F", 4));
             // Two entries need 64 + 2 * 13 = 90 words. The count of 89 still fits in the file but
             // matches no whole number of entries.
             bad[at + 4] = static_cast<char>(bad[at + 4] - 1);
             sealImage(bad);
             save(bad);
         }, ""},
        {"offset table naming a place past the section", [&] {
             BusImageParts parts = savedParts();
             // The entries start at 128 and 154 and the section ends at 180, so 180 is the first
             // offset outside it.
             parts.section->offsets = {{40, 128 + 2 * 26}};
             save(busImage(parts));
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, which "missing file" would otherwise find and read.
        std::remove(dir.file("KR_LNK.KNF").c_str());
        c.prepare();
        for (int16_t mode : {kBusSummarySizes, kBusSummaryUntested}) {
            KnfSummary summary;
            // Every field starts with a value other than the expected one, so the checks below
            // prove that the reader sets them even when it gives up early.
            summary.error = 0;
            summary.formatMark = summary.busParameter3 = summary.sectionBytes = 7;
            summary.modeWords[0] = summary.modeWords[1] = 7;
            EXPECT_EQ(readSavedBusConfig(mode, summary, session()), 1);
            EXPECT_EQ(summary.error, 1);
            EXPECT_EQ(summary.formatMark, 0);
            EXPECT_EQ(summary.busParameter3, 0);
            EXPECT_EQ(summary.sectionBytes, 0);
            EXPECT_EQ(summary.modeWords[0], 0);
            EXPECT_EQ(summary.modeWords[1], 0);
            if (c.message.empty())
                EXPECT_EQ(messageLine(), "");
            else
                EXPECT_THAT(messageLine(), HasSubstr(c.message));
            // The next mode must be judged by its own message, not by one left from this pass.
            clearMessageLines();
        }
        // The first case sets this bit. Left on, it would make all later cases pass without their
        // files being looked at.
        g_controllerParams.optionBits &= static_cast<uint16_t>(~kParamsNoBusConfig);
    }
}

// The committed image saved as the project's saved configuration gives
// the operand tests their answers.
TEST_F(SavedBusImage, WrittenImageFeedsTheOperandTests) {
    BusModelBuilder builder;
    buildImageModel(builder);
    std::vector<uint8_t> image(30000);
    // The builder returns the length it used, and the rest of the buffer is cut off before the
    // image is saved.
    image.resize(buildBusConfigImage(image, builder.session()));
    save(std::string(image.begin(), image.end()));
    KnfSummary pairs;
    ASSERT_EQ(readSavedBusConfig(kBusSummaryUntested, pairs, session()), 0);
    session().busSummary = &pairs;
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x30, 40 << 5 | 3, &session()), 1);
    // 0x34 asks for the whole byte, so the one untested output 3 is enough for a 1, while 0x30
    // with bit 0 below gives 0.
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x34, 40 << 5 | 0, &session()), 1) << "the byte A 40";
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x30, 40 << 5 | 0, &session()), 0);
    EXPECT_EQ(isBusIoOperand(kBusIoOutputs, 0x34, 42 << 5 | 0, &session()), 0) << "no device at 42";
    session().busSummary = nullptr;
    KnfSummary sizes;
    ASSERT_EQ(readSavedBusConfig(kBusSummarySizes, sizes, session()), 0);
    // The two-step use of the reader: mode 1 reports the sizes of section and alarm table, and
    // mode 0x11 then fills a buffer made from them.
    std::vector<uint8_t> data(12u + sizes.sectionBytes + sizes.modeWords[kTableBytesWord]);
    ASSERT_EQ(read(kBusSummaryData, data), 0);
    EXPECT_EQ(isBusOperand(kBusQueryUntested | 40, data.data()), 0x0008);
    EXPECT_EQ(isBusOperand(kBusQueryUntested | 41, data.data()), 0);
}

TEST_F(SavedBusImage, ImageWithoutSectionIsReadWithNoSection) {
    BusImageParts parts = savedParts();
    parts.section.reset();
    parts.alarms.reset();
    // The file's name in another case is found.
    save(busImage(parts), "kr_lnk.knf");
    KnfSummary summary;
    EXPECT_EQ(readSavedBusConfig(kBusSummaryUntested, summary, session()), 0);
    EXPECT_EQ(summary.error, 0);
    // No section is no error: the mark stays 0 instead of 0x302, and error 0 tells this from an
    // unusable file.
    EXPECT_EQ(summary.formatMark, 0);
    EXPECT_EQ(summary.sectionBytes, 0);
    EXPECT_EQ(summary.modeWords[2 * 8], 0);
    KnfSummary sizes;
    EXPECT_EQ(readSavedBusConfig(kBusSummarySizes, sizes, session()), 0);
    EXPECT_EQ(sizes.modeWords[kTableBytesWord], 0);
}

// Every count and length of the image is checked against the bytes read:
// one byte too many in any of them runs past the end.
TEST(BusImageCheck, CountsPastTheEndAreDamage) {
    struct Case {
        const char* what;
        std::function<std::string()> image;
    } cases[] = {
        {"member count", [] {
             BusImageParts parts;
             std::string group;
             // Group 0 announces 32766 members and none follow.
             for (uint16_t w : {0, 0x7FFE}) appendImageWord(group, w);
             parts.groups = group;
             return busImage(parts);
         }},
        {"LD group count", [] {
             BusImageParts parts;
             // LD 40 announces 32766 groups and none follow. ldCount stays right at 1, so the
             // damage lies in the record.
             for (uint16_t w : {40, 0x7FFE}) appendImageWord(parts.lds, w);
             parts.ldCount = 1;
             return busImage(parts);
         }},
        {"compact header", [] {
             BusImageParts parts;
             parts.devices = imageDevice(40, 1, 2);
             parts.devices[0] = 0x7E;  // a base part of 126 bytes
             return busImage(parts);
         }},
        {"extension length", [] {
             BusImageParts parts;
             std::string device = imageDevice(40, 1, 5, {}, 8);
             // Behind the 2-byte header, word 7 is at byte 16. The extension inserted at byte 18
             // claims 0x7FFE bytes.
             device[2 + 14] = 16;  // word 7: an extension
             device.insert(2 + 16, std::string("\xFE\x7F", 2));
             parts.devices = device;
             return busImage(parts);
         }},
        {"text area length", [] {
             BusImageParts parts;
             parts.devices = imageDevice(40, 1, 2, {{2, "IO"}});
             // Makes the text area 0x70, 112 bytes long, though it holds just the short item "IO".
             parts.devices[18] = 0x70;
             return busImage(parts);
         }},
        {"text item without its end", [] {
             BusImageParts parts;
             std::string device = imageDevice(40, 1, 2, {{2, "IO"}});
             // Overwrites the byte that ends the last text, so the text runs to the end of its
             // area without a stop.
             device.back() = 'X';
             parts.devices = device;
             return busImage(parts);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = c.image();
        std::vector<uint8_t> bytes(image.begin(), image.end());
        ImageLayout layout;
        EXPECT_EQ(checkBusImage(bytes, layout), ImageCheck::Damaged);
    }
    // The same images with sound counts are valid.
    BusImageParts parts;
    // The same layouts with true counts: group 0 with one member, 40, and LD 40 with one group, 0.
    // This shows that the counts caused the damage above, not the way the images are built.
    for (uint16_t w : {0, 1, 40}) appendImageWord(parts.groups, w);
    for (uint16_t w : {40, 1, 0}) appendImageWord(parts.lds, w);
    parts.ldCount = 1;
    std::string extended = imageDevice(41, 1, 5, {{1, "A"}}, 8);
    extended[2 + 14] = 16;
    // The extension length 4 covers its own word and the two bytes 0x11, 0x22.
    extended.insert(2 + 16, std::string("\x04\x00\x11\x22", 4));
    // A text item's code byte above 63 names no field: it is passed over.
    parts.devices = imageDevice(40, 1, 2, {{2, "IO"}, {16, "x"}, {64, "y"}, {0x82, "z"}}) + extended;
    const std::string image = busImage(parts);
    std::vector<uint8_t> bytes(image.begin(), image.end());
    ImageLayout layout;
    EXPECT_EQ(checkBusImage(bytes, layout), ImageCheck::Valid);
}

}  // namespace
