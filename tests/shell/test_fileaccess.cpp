// Opening with the write-protection question, the test before a replace,
// whole-file copies and the word sum.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "screenfixture.h"
#include "shell/fileaccess.h"
#include "ui/ui.h"

namespace {

using testing_support::keyEvent;
using testing_support::keys::kEnter;

// Exercises the file helpers on real files in the fixture's directory, with answers to the
// write-protection question fed as keys. Results are checked on disk as well as by return value:
// the owner's write bit, the content, and whether a file came into being. Copies are also made to
// fail at chosen steps of the replace, and the word sum is tested on plain bytes without the
// fixture.
class FileAccess : public testing_support::ScreenFixture {
protected:
    FileAccess() : ScreenFixture(testing_support::MessageTexts::Shipped) {}
    // The content has to be written before the mode drops to 0444. For the same reason a caller
    // reusing the name must first restore write permission.
    std::string protectedFile(const std::string& name, const std::string& content) {
        dir.write(name, content);
        ::chmod(dir.file(name).c_str(), 0444);
        return dir.file(name);
    }
    // Reads the owner's write bit instead of trying to open the file, because root can open a 0444
    // file for writing. A missing file counts as not writable.
    static bool writable(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
    }
};

TEST_F(FileAccess, WriteProtectionIsRemovedAtOnceOrAfterYes) {
    const struct {
        const char* what;
        uint16_t askMode;
        std::vector<plat::InputEvent> keys;  // answers to question 970
        bool unprotected;
    } cases[] = {
        {"ask mode 1", 1, {}, true},
        {"Y", 0, {keyEvent('Y', 21), kEnter}, true},
        {"N", 0, {keyEvent('N', 49), kEnter}, false},
        {"the default", 0, {kEnter}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(replace ? "before a replace" : "open");
            const std::string path = protectedFile("OB001.BIN", "old");
            feedKeys(c.keys);
            if (replace) {
                EXPECT_EQ(makeReplaceable(path.c_str(), c.askMode), c.unprotected);
            } else {
                const int32_t handle =
                    openFileRetry(path.c_str(), c.askMode, plat::kOpenReadWrite, plat::kModeReadWrite);
                EXPECT_EQ(handle >= 0, c.unprotected);
                if (handle >= 0) plat::fileClose(handle);
            }
            EXPECT_TRUE(allKeysTaken());
            EXPECT_EQ(writable(path), c.unprotected);
            // Neither path may touch the content: lifting the protection is separate from
            // replacing, and the open must not truncate.
            EXPECT_EQ(testing_support::readFile(path), "old");
            ::chmod(path.c_str(), 0644);
        }
    }
}

TEST_F(FileAccess, MissingOrWritableFilesNeedNoQuestion) {
    EXPECT_TRUE(makeReplaceable(dir.file("NEW.BIN").c_str(), 0));
    dir.write("OLD.BIN", "x");
    EXPECT_TRUE(makeReplaceable(dir.file("OLD.BIN").c_str(), 0));
    EXPECT_LT(openFileRetry(dir.file("NEW.BIN").c_str(), 0, plat::kOpenRead, plat::kModeReadWrite), 0);
    EXPECT_FALSE(dir.exists("NEW.BIN"));
}

TEST_F(FileAccess, CopyReplacesTheDestinationWhole) {
    dir.write("FROM", "new content");
    dir.write("EMPTY", "");
    dir.write("TO", "old");
    // The destination comes first, the source second. A missing and an empty source both give 1
    // and leave the destination alone.
    EXPECT_EQ(copyFile(dir.file("TO").c_str(), dir.file("MISSING").c_str()), 1);
    EXPECT_EQ(copyFile(dir.file("TO").c_str(), dir.file("EMPTY").c_str()), 1);
    EXPECT_EQ(testing_support::readFile(dir.file("TO")), "old");
    // A failure at any of these steps gives 2, with the old content still whole.
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        plat::failReplaceFileAt(step);
        EXPECT_EQ(copyFile(dir.file("TO").c_str(), dir.file("FROM").c_str()), 2);
        EXPECT_EQ(testing_support::readFile(dir.file("TO")), "old");
    }
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    EXPECT_EQ(copyFile(dir.file("TO").c_str(), dir.file("FROM").c_str()), 0);
    EXPECT_EQ(testing_support::readFile(dir.file("TO")), "new content");
}

TEST(WordSum, AddsLittleEndianWordsModulo65536) {
    // The second argument counts words, not bytes: 0x0001 + 0xFFFF wraps to 0, and adding 0x1234
    // gives 0x1234. The odd byte 0x99 lies behind the third word and must not count.
    const uint8_t bytes[] = {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x99};
    EXPECT_EQ(wordSum(bytes, 0), 0);
    EXPECT_EQ(wordSum(bytes, 2), 0x0000);
    EXPECT_EQ(wordSum(bytes, 3), 0x1234);
}

}  // namespace
