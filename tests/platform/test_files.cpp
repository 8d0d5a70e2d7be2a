// Tests of the Linux file layer: raw reads and writes, error numbers, file
// status and times, wildcard searches, names converted between code page
// 850 and UTF-8, safe replacement and the program directory's lock.  Every
// test works in a fresh folder under /tmp.

#include "platform/files.h"
#include "platform/folderlisting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using plat::FileEntry;

// Reads through the standard library instead of plat, so the check does not depend on the code
// under test. The stream buffer iterators skip no white space. A file that cannot be opened gives
// an empty vector, just as an empty file does.
std::vector<uint8_t> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file without going through plat. To the file layer this is a change
// made by somebody else, which the listing scope tests make use of.
void writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A literal passed here ends at its first zero byte, because it becomes a std::string on the way.
// Data with zeros is written as a list of bytes instead.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Returns the names as the raw bytes on the disk, without code page conversion, folders included.
// They are sorted because directory_iterator promises no order.
std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type and keeps the permission bits together with setuid, setgid and
// sticky, so the result compares directly with an octal mode.
mode_t permissionsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the umask for one scope.
class UmaskScope {
public:
    // umask() returns the mask it replaces. The mask belongs to the whole process, so the
    // destructor has to put it back even when an ASSERT leaves the test early, or later tests
    // would create files with the wrong permissions.
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// A fresh folder per test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/zlkvg-files-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir_ = templ;
        // Some tests change the current directory, which is shared by the whole process, so it is
        // noted here for TearDown().
        oldCwd_ = std::filesystem::current_path().string();
    }
    void TearDown() override {
        // Leaves the folder before deleting it. Otherwise the process would go on in a directory
        // that no longer exists, and relative paths in later tests would fail.
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(dir_, ec);
    }
    // A plain join without any check: name may be a file below a subfolder, a wildcard pattern or
    // empty, which leaves a trailing slash. Passed to plat it is read as code page 850, passed to
    // the standard library as raw bytes.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::string oldCwd_;
};

// --- Files ---

using Files = TempDirTest;

TEST_F(Files, WritesAndReadsBytesWithoutTranslation) {
    // Line ends, end-of-file marks, zero and high bytes all pass unchanged.
    const std::vector<uint8_t> data = {'A', '\r', '\n', '\n', 0x1A, 0x00, 0xB3, 0xFF, 'Z'};
    const std::string file = path("RAW.BIN");

    int h = plat::fileOpen(file, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    ASSERT_GE(h, 0);
    EXPECT_EQ(plat::fileWrite(h, data.data(), data.size()), static_cast<int>(data.size()));
    EXPECT_EQ(plat::fileSize(h), static_cast<int64_t>(data.size()));
    EXPECT_TRUE(plat::fileFlush(h));

    // Origin 2 counts from the end: with 9 bytes, -2 leads to offset 7, where 0xFF and 'Z' remain.
    EXPECT_EQ(plat::fileSeek(h, -2, 2), static_cast<int64_t>(data.size() - 2));
    uint8_t tail[8] = {};
    // Eight bytes are asked for and two are left. A short read returns the count it got and is no
    // error.
    EXPECT_EQ(plat::fileRead(h, tail, sizeof tail), 2);
    EXPECT_EQ(tail[0], 0xFF);
    EXPECT_EQ(tail[1], 'Z');
    EXPECT_EQ(plat::fileRead(h, tail, sizeof tail), 0) << "0 at the end of the file";

    EXPECT_EQ(plat::fileSeek(h, 0, 0), 0);
    // Origin 1 counts from the current position, which the line before set to 0.
    EXPECT_EQ(plat::fileSeek(h, 3, 1), 3);
    std::vector<uint8_t> back(data.size());
    // The buffer holds 9 bytes but only 6 follow offset 3, so just the first 6 bytes of back are
    // compared below.
    EXPECT_EQ(plat::fileRead(h, back.data(), back.size()), static_cast<int>(data.size() - 3));
    EXPECT_TRUE(std::equal(data.begin() + 3, data.end(), back.begin()));
    EXPECT_TRUE(plat::fileClose(h));

    EXPECT_EQ(readWhole(file), data);
}

TEST_F(Files, AppendWritesAtTheEnd) {
    const std::string file = path("LOG.TXT");
    writeWhole(file, bytesOf("abc"));
    // No seek comes before the write. Without the append flag it would start at offset 0 and leave
    // "dec" instead of "abcde".
    int h = plat::fileOpen(file, plat::kOpenWrite | plat::kOpenAppend);
    ASSERT_GE(h, 0);
    EXPECT_EQ(plat::fileWrite(h, "de", 2), 2);
    EXPECT_TRUE(plat::fileClose(h));
    EXPECT_EQ(readWhole(file), bytesOf("abcde"));
}

// The expected value is the mode's permission bits without those in the umask: 0666 with mask 022
// gives 0644, 0444 with mask 077 gives 0400. Write alone gives the same as read and write, so a
// created file is readable in either case.
TEST_F(Files, CreatedFilePermissionsFollowModeAndUmask) {
    struct Case {
        int mode;
        mode_t mask;
        mode_t expected;
    };
    const Case cases[] = {
        {plat::kModeReadWrite, 022, 0644},
        {plat::kModeWrite, 022, 0644},
        {plat::kModeRead, 022, 0444},
        {plat::kModeReadWrite, 077, 0600},
        {plat::kModeRead, 077, 0400},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " umask " + std::to_string(c.mask));
        // Lives for one round only, so each case starts from the original mask.
        UmaskScope umask(c.mask);
        // Each case needs a new name: the mode counts only when a file is created, and the
        // exclusive flag refuses a file that is already there.
        const std::string file = path("F" + std::to_string(n++));
        int h = plat::fileOpen(file, plat::kOpenWrite | plat::kOpenCreate | plat::kOpenExclusive, c.mode);
        ASSERT_GE(h, 0);
        EXPECT_TRUE(plat::fileClose(h));
        EXPECT_EQ(permissionsOf(file), c.expected);
    }
}

TEST_F(Files, FailuresReportWindowsErrorNumbers) {
    writeWhole(path("PLAIN"), bytesOf("x"));
    ASSERT_TRUE(plat::makeDirectory(path("SUB")));
    // Kept open through the whole table, because the read and seek cases need a valid handle that
    // fails for another reason than being closed.
    int writeOnly = plat::fileOpen(path("PLAIN"), plat::kOpenWrite);
    ASSERT_GE(writeOnly, 0);

    struct Case {
        const char* what;
        // Brings two conventions together: calls returning a handle, count or offset fail with a
        // negative value, the others with false.
        std::function<bool()> fails;  // true when the call failed
        int expected;
    };
    const std::vector<Case> cases = {
        {"open a missing file", [&] { return plat::fileOpen(path("MISSING"), plat::kOpenRead) < 0; }, 2},
        {"open below a plain file", [&] { return plat::fileOpen(path("PLAIN/X"), plat::kOpenRead) < 0; }, 3},
        {"create an existing file exclusively",
         [&] { return plat::fileOpen(path("PLAIN"), plat::kOpenWrite | plat::kOpenCreate | plat::kOpenExclusive) < 0; },
         80},
        {"open with a bad access mode", [&] { return plat::fileOpen(path("PLAIN"), 3) < 0; }, 87},
        {"open a directory for writing", [&] { return plat::fileOpen(path("SUB"), plat::kOpenWrite) < 0; }, 31},
        {"read a write-only handle", [&] { char c; return plat::fileRead(writeOnly, &c, 1) < 0; }, 6},
        {"read a handle that is not open", [&] { char c; return plat::fileRead(-1, &c, 1) < 0; }, 6},
        {"write a handle that is not open", [&] { return plat::fileWrite(-1, "x", 1) < 0; }, 6},
        {"seek with a bad origin", [&] { return plat::fileSeek(writeOnly, 0, 7) < 0; }, 87},
        {"seek before the start", [&] { return plat::fileSeek(writeOnly, -5, 0) < 0; }, 87},
        {"size of a handle that is not open", [&] { return plat::fileSize(-1) < 0; }, 6},
        {"make an existing directory", [&] { return !plat::makeDirectory(path("SUB")); }, 80},
        {"delete a missing file", [&] { return !plat::fileDelete(path("MISSING")); }, 2},
        {"change into a missing directory", [&] { return !plat::changeDirectory(path("MISSING")); }, 2},
        {"status of a missing file", [&] { FileEntry e; return !plat::fileStatus(path("MISSING"), e); }, 2},
        {"times of a missing file", [&] { return !plat::setFileTimes(path("MISSING"), 1, 1); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call runs here and not while the table is built, so the error number read next
        // belongs to this case and not to a later one.
        EXPECT_TRUE(c.fails());
        EXPECT_EQ(plat::lastFileError(), c.expected);
    }
    EXPECT_TRUE(plat::fileClose(writeOnly));
}

TEST_F(Files, StatusReportsSizeAttributesAndTimes) {
    const std::string file = path("OB001.BIN");
    writeWhole(file, bytesOf("12345"));
    // Two different times, both long past, so exchanged access and write times would show, and so
    // would a time left at the present.
    const int64_t accessTime = 1'000'000'000;
    const int64_t writeTime = 1'234'567'890;
    ASSERT_TRUE(plat::setFileTimes(file, accessTime, writeTime));

    FileEntry e;
    ASSERT_TRUE(plat::fileStatus(file, e));
    EXPECT_EQ(e.name, "OB001.BIN");
    EXPECT_EQ(e.size, 5u);
    EXPECT_EQ(e.attributes, 0u);
    EXPECT_EQ(e.accessTime, accessTime);
    EXPECT_EQ(e.writeTime, writeTime);
    // Linux sets the status change time itself and setFileTimes() cannot choose it, so it can only
    // be checked as later than the write time given above.
    EXPECT_GT(e.creationTime, writeTime) << "the status change time, which is now";

    // Taking away all write bits must turn into the read-only attribute.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_TRUE(plat::fileStatus(file, e));
    EXPECT_EQ(e.attributes, static_cast<uint32_t>(plat::kAttrReadOnly));
    ASSERT_TRUE(plat::fileMakeWritable(file));
    // Only the owner's write bit comes back: 0444 becomes 0644, not 0666.
    EXPECT_EQ(permissionsOf(file), 0644u);
    ASSERT_TRUE(plat::fileStatus(file, e));
    EXPECT_EQ(e.attributes, 0u);

    ASSERT_TRUE(plat::makeDirectory(path("SUB")));
    ASSERT_TRUE(plat::fileStatus(path("SUB"), e));
    EXPECT_EQ(e.name, "SUB");
    // Only the directory bit is tested, which leaves room for other attributes on a folder.
    EXPECT_EQ(e.attributes & plat::kAttrDirectory, static_cast<uint32_t>(plat::kAttrDirectory));
}

TEST_F(Files, ExistsDeleteAndRename) {
    const std::string a = path("A.TXT");
    const std::string b = path("B.TXT");
    writeWhole(a, bytesOf("first"));
    EXPECT_TRUE(plat::fileExists(a));
    EXPECT_FALSE(plat::fileExists(b));

    EXPECT_TRUE(plat::fileRename(a, b));
    EXPECT_FALSE(plat::fileExists(a));
    EXPECT_EQ(readWhole(b), bytesOf("first"));

    // A rename never overwrites an existing file.
    writeWhole(a, bytesOf("second"));
    // The rename() of Linux replaces an existing target without a word, so fileRename() has to
    // refuse by itself. Both files must keep their contents.
    EXPECT_FALSE(plat::fileRename(a, b));
    EXPECT_EQ(plat::lastFileError(), 80);
    EXPECT_EQ(readWhole(a), bytesOf("second"));
    EXPECT_EQ(readWhole(b), bytesOf("first"));

    // The replacing rename puts the file in the target's place at once; a
    // missing source leaves the target alone.
    EXPECT_TRUE(plat::fileRenameReplacing(a, b));
    EXPECT_FALSE(plat::fileExists(a));
    EXPECT_EQ(readWhole(b), bytesOf("second"));
    // The source went away with the first replacing rename, so this second call is the case of the
    // missing source.
    EXPECT_FALSE(plat::fileRenameReplacing(a, b));
    EXPECT_EQ(readWhole(b), bytesOf("second"));

    EXPECT_TRUE(plat::fileDelete(b));
    EXPECT_FALSE(plat::fileExists(b));
}

TEST_F(Files, DirectoriesDrivesAndMedia) {
    // A folder with an u umlaut (0x81): UTF-8 on the disk, code page 850
    // again in the current directory.
    const std::string sub = path("S\x81" "B");
    ASSERT_TRUE(plat::makeDirectory(sub));
    // listDirectory() shows the bytes on the disk: 0x81 has become C3 BC.
    EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"S\xC3\xBC" "B"});
    ASSERT_TRUE(plat::changeDirectory(sub));
    // The system reports the current directory with symbolic links resolved, so the expected path
    // is made canonical too, in case /tmp is a link.
    EXPECT_EQ(plat::currentDirectory(), std::filesystem::canonical(dir_).string() + "/S\x81" "B");

    // There are no drive letters and no short names here: the list holds the root alone, and a
    // long name comes back as it was given.
    EXPECT_EQ(plat::driveList(), "/");
    EXPECT_EQ(plat::shortPathName("/some/Long Name.TXT"), "/some/Long Name.TXT");
    EXPECT_EQ(plat::mediaType(sub), plat::MediaType::FixedDisk);
    EXPECT_EQ(plat::mediaType(path("MISSING")), plat::MediaType::Unknown);
}

// --- Wildcard ---

TEST(Wildcard, MatchesLikeDos) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"OB???.BIN", "OB001.BIN", true},
        {"OB???.BIN", "ob001.bin", true},
        {"ob???.bin", "OB001.BIN", true},
        {"OB???.BIN", "OB01.BIN", false},
        {"OB???.BIN", "OB0011.BIN", false},
        {"OB???.BIN", "OB001.BINX", false},
        {"*.*", "NAME", true},
        {"*.*", "NAME.EXT", true},
        {"*.*", ".hidden", true},
        {"?B???._??", "OB001._BI", true},
        {"?B???._??", "OB001._B", false},
        {"*", "ANYTHING.AT.ALL", true},
        {"*", "", true},
        {"*.BIN", "OB001.BIN", true},
        {"*.BIN", "OB001.BIN.OLD", false},
        {"*.BIN", "OB001.BAK", false},
        {"OB*", "OB", true},
        {"OB*.BIN", "OB.BIN", true},
        {"*A*B*", "xxAyyAzzB", true},
        {"*A*B*", "xxByyA", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"JEKL_*.TXT", "jekl_de.txt", true},
        {"", "", true},
        {"", "X", false},
        // Bytes above 127 are compared as they are, without case folding.
        {"\x84.TXT", "\x84.TXT", true},
        {"\x84.TXT", "\x8E.TXT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::wildcardMatch(c.pattern, c.name), c.matches)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
    }
}

// --- DirectorySearch ---

class DirectorySearch : public TempDirTest {
protected:
    // Each file contains its own name, so its size is known: OB001.BIN has 9 bytes. The names vary
    // in case, length and extension, and OB999.BIN is a folder that looks like a block file, to
    // tell searches, which list it, from lookups, which do not.
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* name : {"ob002.bin", "OB001.BIN", "OB01.BIN", "OB0011.BIN", "NOEXT", "OB003.BAK"})
            writeWhole(path(name), bytesOf(name));
        ASSERT_TRUE(plat::makeDirectory(path("OB999.BIN")));
    }

    // first() opens the search and already delivers the first entry, so the loop stores before it
    // calls next(). When nothing matches the result is empty.
    std::vector<FileEntry> searchAll(const std::string& pattern) {
        std::vector<FileEntry> found;
        plat::DirectorySearch search;
        FileEntry e;
        if (search.first(pattern, e)) {
            EXPECT_TRUE(search.isOpen());
            do found.push_back(e);
            while (search.next(e));
        }
        return found;
    }

    static std::vector<std::string> namesOf(const std::vector<FileEntry>& entries) {
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.name);
        return names;
    }
};

// Matching ignores case but the order goes by byte value: capitals come before small letters, so
// ob002.bin is last, and OB001.BIN comes before OB0011.BIN because '.' is less than '1'.
TEST_F(DirectorySearch, ListsMatchingEntriesInNameOrder) {
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"OB???.BIN", {"OB001.BIN", "OB999.BIN", "ob002.bin"}},
        {"*.*", {"NOEXT", "OB001.BIN", "OB0011.BIN", "OB003.BAK", "OB01.BIN", "OB999.BIN", "ob002.bin"}},
        {"*", {"NOEXT", "OB001.BIN", "OB0011.BIN", "OB003.BAK", "OB01.BIN", "OB999.BIN", "ob002.bin"}},
        {"noext", {"NOEXT"}},
        {"*.BAK", {"OB003.BAK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(namesOf(searchAll(path(c.pattern))), c.names);
    }
}

TEST_F(DirectorySearch, LocateFindsOneFileWithoutRegardToCase) {
    // Adds a second file whose name differs from ob002.bin in case only, which Linux allows. An
    // inexact lookup then has two candidates, and 'O' sorts before 'o'.
    writeWhole(path("Ob002.Bin"), bytesOf("second"));
    const struct {
        const char* name;
        const char* found;  // nullptr: none
    } cases[] = {
        {"OB001.BIN", "OB001.BIN"},  // as written
        {"ob001.bin", "OB001.BIN"},  // another case
        {"ob002.bin", "ob002.bin"},  // of two that differ in case, the exact one
        {"Ob002.Bin", "Ob002.Bin"},
        {"OB002.BIN", "Ob002.Bin"},  // neither exact: the first in name order
        {"OB999.BIN", nullptr},      // a directory is no file
        {"OB004.BIN", nullptr},
        {"OB00?.BIN", nullptr},      // wildcards name no single file
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string found;
        const bool located = plat::locateFile(path(c.name), found);
        EXPECT_EQ(located, c.found != nullptr);
        // When nothing is found the result is the path asked for, unchanged, so a caller can go on
        // to create the file under that name.
        EXPECT_EQ(found, c.found ? path(c.found) : path(c.name));
    }
}

// Names on the disk are UTF-8, the program's names code page 850.  Each
// case has a folder of its own, holding one file made either on the disk
// under its UTF-8 name or by the program under its code page 850 name.
TEST_F(DirectorySearch, NamesAreConvertedBetweenCodePage850AndUtf8) {
    struct Case {
        const char* what;
        // Chooses the direction under test: true sends the listed name through replaceFile(),
        // which has to convert it to UTF-8; false puts the raw bytes on the disk for the listing
        // to convert.
        bool madeByProgram;
        std::string onDisk;    // UTF-8, or any bytes
        std::string listed;    // code page 850
        const char* located;   // found by locateFile() in another case; nullptr: cannot be opened
    };
    const Case cases[] = {
        {"ASCII", false, "OB001.BIN", "OB001.BIN", "ob001.bin"},
        {"u umlaut made on the disk", false, "\xC3\xBC" "ber.txt", "\x81" "ber.txt", "\x81" "BER.TXT"},
        {"sharp s made by the program", true, "Stra\xC3\x9F" "e.TXT", "Stra\xE1" "e.TXT", "STRA\xE1" "E.txt"},
        {"L with stroke, not in code page 850", false, "\xC5\x81" "odz.txt", "?odz.txt", nullptr},
        {"a smiley: a console glyph, not a character", false, "\xE2\x98\xBA.txt", "?.txt", nullptr},
        {"bytes that are not UTF-8", false, "\xFF" "A\xC3.txt", "?A?.txt", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a folder to itself the file is the only entry, so names that all turn into question
        // marks cannot be confused with each other.
        const std::string folder = path("C" + std::to_string(n++));
        ASSERT_TRUE(plat::makeDirectory(folder));
        const std::vector<uint8_t> content = bytesOf(c.what);
        if (c.madeByProgram)
            ASSERT_EQ(plat::replaceFile(folder + "/" + c.listed, content), 0);
        else
            writeWhole(folder + "/" + c.onDisk, content);
        // For a file made by the program this proves the conversion towards the disk; the search
        // on the next line proves the one back.
        EXPECT_EQ(listDirectory(folder), std::vector<std::string>{c.onDisk});
        EXPECT_EQ(namesOf(searchAll(folder + "/*.*")), std::vector<std::string>{c.listed});

        const std::string listedPath = folder + "/" + c.listed;
        const int h = plat::fileOpen(listedPath, plat::kOpenRead);
        // A listed name with a question mark has lost the original bytes, so it cannot be turned
        // back into the name on the disk.
        if (c.located == nullptr) {
            // The name listed stands for no file: the open fails as for a
            // missing file and makes nothing.
            EXPECT_LT(h, 0);
            EXPECT_EQ(plat::lastFileError(), 2);
            EXPECT_EQ(listDirectory(folder).size(), 1u);
            continue;
        }
        ASSERT_GE(h, 0);
        // One byte more than expected, so that a file that is too long shows in the count
        // returned.
        std::vector<uint8_t> back(content.size() + 1);
        EXPECT_EQ(plat::fileRead(h, back.data(), back.size()), static_cast<int>(content.size()));
        back.resize(content.size());
        EXPECT_EQ(back, content);
        EXPECT_TRUE(plat::fileClose(h));

        FileEntry e;
        ASSERT_TRUE(plat::fileStatus(listedPath, e));
        EXPECT_EQ(e.name, c.listed);
        std::string found;
        // The case differs in both the name and the extension. The path returned carries the
        // spelling from the listing, not the one asked for.
        EXPECT_TRUE(plat::locateFile(folder + "/" + c.located, found));
        EXPECT_EQ(found, listedPath);
    }
}

// The name as written is found without reading the folder; another case
// reads it, once per lookup outside a listing scope.
TEST_F(DirectorySearch, LocateTriesTheExactNameBeforeTheFolder) {
    std::string found;
    // The counter runs on through the whole process, so only its difference to this value says
    // anything.
    unsigned long reads = plat::folderReads();
    EXPECT_TRUE(plat::locateFile(path("OB001.BIN"), found));
    EXPECT_TRUE(plat::locateFile(path("ob002.bin"), found));
    EXPECT_EQ(plat::folderReads(), reads);

    EXPECT_TRUE(plat::locateFile(path("ob001.bin"), found));
    EXPECT_EQ(found, path("OB001.BIN"));
    EXPECT_FALSE(plat::locateFile(path("OB004.BIN"), found));
    EXPECT_FALSE(plat::locateFile(path("OB999.BIN"), found)) << "a directory of the exact name";
    // One read for each of the three lookups since: another case, a missing name, and a name that
    // exists but belongs to a folder. Outside a scope nothing is kept from one lookup to the next.
    EXPECT_EQ(plat::folderReads(), reads + 3);
}

// Within a scope the folder is read once for every lookup, list and search
// of it, whatever the case asked for; the results are the ones without a
// scope.  When the scope ends, what others changed on the disk is seen.
TEST_F(DirectorySearch, AListingScopeReadsEachFolderOnce) {
    ASSERT_TRUE(plat::makeDirectory(path("SUB")));
    writeWhole(path("SUB/Pb001.bin"), bytesOf("x"));
    // Covers a hit in another case, a missing name, a folder in place of a file, and the same in a
    // subfolder, which has a listing of its own.
    const std::vector<std::string> lookups = {"ob001.bin", "OB002.BIN", "OB004.BIN", "OB999.BIN",
                                              "noext", "SUB/pb001.BIN", "SUB/PB002.BIN"};
    // The answers without a scope serve as the reference. The path is kept for failed lookups too,
    // since it is part of the result.
    std::vector<std::pair<bool, std::string>> unscoped;
    for (const std::string& name : lookups) {
        std::string found;
        const bool located = plat::locateFile(path(name), found);
        unscoped.emplace_back(located, found);
    }
    const std::vector<std::string> searched = namesOf(searchAll(path("OB???.BIN")));

    // Taken after the reference lookups, which read the folders many times themselves.
    const unsigned long reads = plat::folderReads();
    {
        plat::FolderListingScope scope;
        // The second round has to be answered from the kept listings alone, or the count checked
        // below would rise.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < lookups.size(); ++i) {
                SCOPED_TRACE(lookups[i]);
                std::string found;
                const bool located = plat::locateFile(path(lookups[i]), found);
                EXPECT_EQ(std::make_pair(located, found), unscoped[i]);
            }
            EXPECT_EQ(namesOf(searchAll(path("OB???.BIN"))), searched);
            std::vector<plat::FolderName> listed;
            // Unlike a search, this list gives each name with a mark for folders, so OB999.BIN can
            // be told from a file.
            ASSERT_TRUE(plat::listFolder(path("OB???.BIN"), listed));
            ASSERT_EQ(listed.size(), 3u);
            EXPECT_EQ(listed[0].name, "OB001.BIN");
            EXPECT_FALSE(listed[0].directory);
            EXPECT_EQ(listed[1].name, "OB999.BIN");
            EXPECT_TRUE(listed[1].directory);
            EXPECT_EQ(listed[2].name, "ob002.bin");
            {
                // The end of the inner scope must not drop the outer one's listings. If it did,
                // the next round would read the folder again.
                plat::FolderListingScope inner;  // nested: the listing stays
                std::string found;
                EXPECT_TRUE(plat::locateFile(path("noExt"), found));
            }
        }
        // Checked while the outer scope is still alive, before anything else can read a folder.
        EXPECT_EQ(plat::folderReads(), reads + 2) << "the project folder and SUB, once each";
    }

    // Written past the file layer and after the scope has ended. The lookup in another case must
    // read the folder anew to see it, which makes the third read.
    writeWhole(path("ob004.BIN"), bytesOf("made by another"));
    std::string found;
    EXPECT_TRUE(plat::locateFile(path("OB004.BIN"), found));
    EXPECT_EQ(found, path("ob004.BIN"));
    EXPECT_EQ(plat::folderReads(), reads + 3);
}

// A folder the program renames within a scope, and one made afresh under
// its old name, are each looked up in their own listing: the path that led
// to the old folder no longer names its listing.
TEST_F(DirectorySearch, AListingScopeFollowsAFolderMadeAfreshUnderItsPath) {
    ASSERT_TRUE(plat::makeDirectory(path("WORK")));
    writeWhole(path("WORK/OLD.BIN"), bytesOf("o"));
    plat::FolderListingScope scope;
    std::string found;
    // The lookup in another case forces WORK to be listed, so the scope now holds a listing that
    // the rename below makes out of date.
    ASSERT_TRUE(plat::locateFile(path("WORK/old.bin"), found));

    // Both steps go through plat, which gives it the chance to notice them. A listing still found
    // under the path WORK would hide NEW.BIN and go on offering OLD.BIN.
    ASSERT_TRUE(plat::fileRename(path("WORK"), path("KEPT")));
    ASSERT_TRUE(plat::makeDirectory(path("WORK")));
    // writeWhole() does not tell plat about the file, so the lookup succeeds only if the new WORK
    // is read from the disk after this.
    writeWhole(path("WORK/NEW.BIN"), bytesOf("n"));
    EXPECT_TRUE(plat::locateFile(path("WORK/new.bin"), found));
    EXPECT_EQ(found, path("WORK/NEW.BIN"));
    EXPECT_FALSE(plat::locateFile(path("WORK/old.bin"), found));
    EXPECT_TRUE(plat::locateFile(path("KEPT/OLD.BIN"), found));
}

// What the program itself makes, renames or deletes while a scope keeps
// the folder's listing is found, or no longer found, at once.
TEST_F(DirectorySearch, AListingScopeSeesTheProgramsOwnChanges) {
    plat::FolderListingScope scope;
    std::string found;
    ASSERT_FALSE(plat::locateFile(path("new1.bin"), found));  // the folder is listed now
    // Taken once the folder is listed. The same count at the end shows that the changes were
    // entered into the kept listing rather than read again.
    const unsigned long reads = plat::folderReads();

    // From here each way of changing a folder is used once: creating by open, replacing, renaming,
    // deleting and making a directory.
    const int h = plat::fileOpen(path("NEW1.BIN"), plat::kOpenWrite | plat::kOpenCreate);
    ASSERT_GE(h, 0);
    plat::fileClose(h);
    ASSERT_EQ(plat::replaceFile(path("NEW2.BIN"), bytesOf("2")), 0);
    ASSERT_TRUE(plat::fileRename(path("OB01.BIN"), path("MOVED.BIN")));
    ASSERT_TRUE(plat::fileDelete(path("OB003.BAK")));
    ASSERT_TRUE(plat::makeDirectory(path("NEWDIR")));

    // The new folder is expected as not found because locateFile() accepts files only. The search
    // below does list it.
    const struct {
        const char* name;
        const char* found;  // nullptr: none
    } cases[] = {
        {"new1.bin", "NEW1.BIN"}, {"new2.bin", "NEW2.BIN"}, {"moved.bin", "MOVED.BIN"},
        {"ob01.bin", nullptr},    {"ob003.bak", nullptr},   {"newdir", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::locateFile(path(c.name), found), c.found != nullptr);
        EXPECT_EQ(found, path(c.found ? c.found : c.name));
    }
    EXPECT_EQ(namesOf(searchAll(path("NEW*"))), (std::vector<std::string>{"NEW1.BIN", "NEW2.BIN", "NEWDIR"}))
        << "no temporary file of the replacement is left in the listing";
    EXPECT_EQ(plat::folderReads(), reads);
}

TEST_F(DirectorySearch, EntriesCarrySizeAttributesAndTimes) {
    // The two times differ so that an exchange of access and write time would be noticed.
    ASSERT_TRUE(plat::setFileTimes(path("OB001.BIN"), 1'100'000'000, 1'200'000'000));
    ASSERT_EQ(::chmod(path("ob002.bin").c_str(), 0444), 0);

    const std::vector<FileEntry> found = searchAll(path("OB???.BIN"));
    ASSERT_EQ(found.size(), 3u);

    EXPECT_EQ(found[0].name, "OB001.BIN");
    // The length of the file's own name, which SetUp() wrote into it.
    EXPECT_EQ(found[0].size, 9u);
    EXPECT_EQ(found[0].attributes, 0u);
    EXPECT_EQ(found[0].accessTime, 1'100'000'000);
    EXPECT_EQ(found[0].writeTime, 1'200'000'000);
    EXPECT_GT(found[0].creationTime, 1'200'000'000);

    EXPECT_EQ(found[1].name, "OB999.BIN");
    EXPECT_EQ(found[1].attributes & plat::kAttrDirectory, static_cast<uint32_t>(plat::kAttrDirectory));

    EXPECT_EQ(found[2].name, "ob002.bin");
    EXPECT_EQ(found[2].attributes, static_cast<uint32_t>(plat::kAttrReadOnly));
}

// The pattern has no folder part, so it is searched in the current directory, which TearDown()
// puts back. The single question mark leaves OB001.BIN out.
TEST_F(DirectorySearch, RelativePatternSearchesTheCurrentDirectory) {
    ASSERT_TRUE(plat::changeDirectory(dir_));
    EXPECT_EQ(namesOf(searchAll("OB0?.BIN")), std::vector<std::string>{"OB01.BIN"});
}

TEST_F(DirectorySearch, NothingFoundIsReported) {
    struct Case {
        std::string pattern;
        int error;
    };
    // No match, a missing folder and an empty name all report 2, while a plain file used as a
    // folder reports 3.
    const Case cases[] = {
        {path("XY*.BIN"), 2},
        {path("MISSING/*.*"), 2},
        {path("NOEXT/*.*"), 3},
        {path(""), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        plat::DirectorySearch search;
        FileEntry e;
        EXPECT_FALSE(search.first(c.pattern, e));
        // A first() that fails leaves nothing open, so the caller has nothing to close.
        EXPECT_FALSE(search.isOpen());
        EXPECT_EQ(plat::lastFileError(), c.error);
    }
}

TEST_F(DirectorySearch, EndOfListAndRestart) {
    plat::DirectorySearch search;
    FileEntry e;
    ASSERT_TRUE(search.first(path("*.BAK"), e));
    EXPECT_EQ(e.name, "OB003.BAK");
    // The end of the list is an ordinary false, and repeating the call does not start the list
    // again.
    EXPECT_FALSE(search.next(e));
    EXPECT_FALSE(search.next(e)) << "stays at the end";

    // A new first() starts a new list.
    ASSERT_TRUE(search.first(path("OB0?.BIN"), e));
    EXPECT_EQ(e.name, "OB01.BIN");
    search.close();
    EXPECT_FALSE(search.isOpen());
    // After close() the object gives no more entries, but asking is allowed.
    EXPECT_FALSE(search.next(e));
}

// --- ReplaceFile ---

using ReplaceFile = TempDirTest;

TEST_F(ReplaceFile, CreatesANewFileWithUmaskPermissions) {
    // With this mask 0666 becomes 0640. A replacement that kept the private permissions of a
    // temporary file would show here.
    UmaskScope umask(027);
    const std::string target = path("NEW.SET");
    const std::vector<uint8_t> data = {1, 2, 3, 0, '\r', '\n'};
    EXPECT_EQ(plat::replaceFile(target, data), 0);
    EXPECT_EQ(readWhole(target), data);
    EXPECT_EQ(permissionsOf(target), 0640u);
    // The folder holds the target alone, so the temporary file is gone as well.
    EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"NEW.SET"});
}

TEST_F(ReplaceFile, ReplacesContentAndKeepsPermissions) {
    struct Case {
        mode_t mode;
        std::vector<uint8_t> data;
    };
    // The sizes range from nothing to 100000 bytes, more than the old content. The read-only
    // target is replaced too: putting a new file in its place needs write permission for the
    // folder, not for the old file.
    const Case cases[] = {
        {0600, bytesOf("shorter")},
        {0640, std::vector<uint8_t>(100000, 0xA5)},
        {0444, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        const std::string target = path("TARGET.BIN");
        // Starts each case with a new file, so the permissions left by the case before cannot keep
        // writeWhole() from opening it.
        std::filesystem::remove(target);
        writeWhole(target, bytesOf("the old content, longer than the new one"));
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);

        EXPECT_EQ(plat::replaceFile(target, c.data), 0);
        EXPECT_EQ(readWhole(target), c.data);
        EXPECT_EQ(permissionsOf(target), c.mode);
        EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"TARGET.BIN"});
    }
}

TEST_F(ReplaceFile, FailureAtAnyStepLeavesTheTargetWhole) {
    const plat::ReplaceStep steps[] = {plat::ReplaceStep::Create, plat::ReplaceStep::Write,
                                       plat::ReplaceStep::Flush, plat::ReplaceStep::Rename};
    const std::string target = path("TARGET.BIN");
    // Line end and end-of-file bytes are included so that any translation of the old content would
    // be noticed as well.
    const std::vector<uint8_t> old = bytesOf("old content\r\n\x1A");
    const std::vector<uint8_t> fresh = bytesOf("new content");
    for (plat::ReplaceStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        // The round before ended with a successful replacement, so the old content has to be
        // written back first.
        writeWhole(target, old);
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);

        // Arms a failure for the next time this step is reached. It must be set right before the
        // call meant to fail, as other replacements could use it up.
        plat::failReplaceFileAt(step);
        const int error = plat::replaceFile(target, fresh);
        EXPECT_NE(error, 0);
        // The returned number and the remembered one must agree, so callers may use either.
        EXPECT_EQ(plat::lastFileError(), error);
        EXPECT_EQ(readWhole(target), old);
        EXPECT_EQ(permissionsOf(target), 0600u);
        EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"TARGET.BIN"}) << "no temporary file left";

        // The injected failure hits one call only.
        EXPECT_EQ(plat::replaceFile(target, fresh), 0);
        EXPECT_EQ(readWhole(target), fresh);
    }
}

TEST_F(ReplaceFile, MissingDirectoryFailsWithoutCreatingAnything) {
    // A missing folder is reported as a missing file, 2, and the folder is not made on the way.
    EXPECT_EQ(plat::replaceFile(path("MISSING/TARGET.BIN"), bytesOf("x")), 2);
    EXPECT_TRUE(listDirectory(dir_).empty());
}

TEST_F(ReplaceFile, LeavesOtherFilesBesideTheTargetAlone) {
    // A file that happens to look like a temporary name is never taken over.
    writeWhole(path("TARGET.BIN"), bytesOf("old"));
    // The two names are built from the target's name, the process number and a counter. The
    // replacement has to get by with another name and leave these files as they are.
    writeWhole(path("TARGET.BIN.~" + std::to_string(::getpid()) + ".0"), bytesOf("keep"));
    writeWhole(path("TARGET.BIN.~" + std::to_string(::getpid()) + ".1"), bytesOf("keep"));
    EXPECT_EQ(plat::replaceFile(path("TARGET.BIN"), bytesOf("new")), 0);
    EXPECT_EQ(readWhole(path("TARGET.BIN")), bytesOf("new"));
    // The target and its two neighbours: nothing was added and nothing removed.
    EXPECT_EQ(listDirectory(dir_).size(), 3u);
    EXPECT_EQ(readWhole(path("TARGET.BIN.~" + std::to_string(::getpid()) + ".0")), bytesOf("keep"));
}

// A file written in pieces and patched in place before it replaces the
// target: nothing of it shows until the commit.
TEST_F(ReplaceFile, PiecesAndAPatchReplaceTheTargetOnlyAtTheCommit) {
    const std::string target = path("TARGET.BIN");
    writeWhole(target, bytesOf("old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    {
        plat::ReplacementFile file;
        ASSERT_EQ(file.create(target), 0);
        EXPECT_EQ(file.write("0123456789", 10), 0);
        EXPECT_EQ(file.write("abc", 3), 0);
        // The offset counts from the start of the file. The next write overwrites "23" with "XY"
        // and keeps what follows, so 0123456789abc becomes 01XY456789abc.
        EXPECT_EQ(file.seek(2), 0);
        EXPECT_EQ(file.write("XY", 2), 0);
        EXPECT_EQ(readWhole(target), bytesOf("old")) << "the target stays until the commit";
        // The second entry is the unfinished replacement, which lies in the same folder as its
        // target.
        EXPECT_EQ(listDirectory(dir_).size(), 2u);
        EXPECT_EQ(file.commit(), 0);
        // A commit ends the object's work: the file is closed, and the destructor must not remove
        // what is now the target.
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(readWhole(target), bytesOf("01XY456789abc"));
    EXPECT_EQ(permissionsOf(target), 0640u);
    EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"TARGET.BIN"});
}

TEST_F(ReplaceFile, PiecewiseFailureAtAnyStepOrNoCommitLeavesTheTargetWhole) {
    const std::string target = path("TARGET.BIN");
    const std::vector<uint8_t> old = bytesOf("old content");
    writeWhole(target, old);
    // None stands for the case without a failure, where the object is destroyed uncommitted and
    // has to clean up by itself.
    const plat::ReplaceStep steps[] = {plat::ReplaceStep::Create, plat::ReplaceStep::Write,
                                       plat::ReplaceStep::Seek, plat::ReplaceStep::Flush,
                                       plat::ReplaceStep::Rename, plat::ReplaceStep::None};
    for (plat::ReplaceStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        plat::failReplaceFileAt(step);
        {
            plat::ReplacementFile file;
            int error = file.create(target);
            // Each step runs only if the one before succeeded, so error comes from the step that
            // failed, and no later call can change the remembered error number before it is
            // compared.
            if (error == 0) error = file.write("new", 3);
            if (error == 0) error = file.seek(0);
            if (error == 0) error = file.write("N", 1);
            // Without an injected failure the file goes uncommitted.
            if (error == 0 && step != plat::ReplaceStep::None) error = file.commit();
            if (step != plat::ReplaceStep::None) {
                EXPECT_NE(error, 0);
                EXPECT_EQ(plat::lastFileError(), error);
                // A failing step closes and discards the file at once, without waiting for the
                // destructor.
                EXPECT_FALSE(file.isOpen());
                EXPECT_NE(file.write("x", 1), 0) << "nothing goes on after a failure";
            }
        }
        EXPECT_EQ(readWhole(target), old);
        EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"TARGET.BIN"}) << "no temporary file left";
    }
}

// A failure asked for at the n-th write or seek hits that one only; the
// trace notes every step with the offset it works at.
TEST_F(ReplaceFile, FailureAtTheNthOccurrenceAndTheTrace) {
    const std::string target = path("TARGET.BIN");
    std::vector<plat::ReplaceTraceEntry> trace;
    // The file layer keeps a pointer to this local vector until nullptr is passed below. It must
    // not stay set when the test returns.
    plat::traceReplacementFiles(&trace);
    // The count covers writes only, so the seek between them does not matter: "0123" and "ab" go
    // through and "cd" is the third.
    plat::failReplaceFileAt(plat::ReplaceStep::Write, 3);
    {
        plat::ReplacementFile file;
        ASSERT_EQ(file.create(target), 0);
        EXPECT_EQ(file.write("0123", 4), 0);
        EXPECT_EQ(file.seek(1), 0);
        EXPECT_EQ(file.write("ab", 2), 0);
        EXPECT_NE(file.write("cd", 2), 0);
    }
    // The target did not exist before, so after the failure the folder must be empty.
    EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{});
    // Create, write, seek, write: the failed third write leaves no entry.
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0].step, plat::ReplaceStep::Create);
    EXPECT_EQ(trace[1].step, plat::ReplaceStep::Write);
    EXPECT_EQ(trace[1].count, 4u);
    EXPECT_EQ(trace[2].step, plat::ReplaceStep::Seek);
    EXPECT_EQ(trace[2].offset, 1);
    EXPECT_EQ(trace[3].step, plat::ReplaceStep::Write);
    // The offset is where the write begins, 1 after the seek, and not where it ends, which would
    // be 3.
    EXPECT_EQ(trace[3].offset, 1);

    trace.clear();
    // The seek to 0 is the first and passes; the seek to 2 is the second and fails.
    plat::failReplaceFileAt(plat::ReplaceStep::Seek, 2);
    {
        plat::ReplacementFile file;
        ASSERT_EQ(file.create(target), 0);
        EXPECT_EQ(file.write("0123", 4), 0);
        EXPECT_EQ(file.seek(0), 0);
        EXPECT_NE(file.seek(2), 0);
    }
    EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{});
    // The next file is not hit any more.
    EXPECT_EQ(plat::replaceFile(target, bytesOf("new")), 0);
    plat::traceReplacementFiles(nullptr);
    EXPECT_EQ(readWhole(target), bytesOf("new"));
    // The rename comes last, once the content is complete.
    EXPECT_EQ(trace.back().step, plat::ReplaceStep::Rename);
}

// --- DirectoryLock ---

using DirectoryLock = TempDirTest;

// The lock must also work between two objects of one process. Record locks of fcntl() belong to
// the process as a whole and would let the second one in.
TEST_F(DirectoryLock, SecondLockInTheSameProcessIsRefused) {
    plat::DirectoryLock first;
    plat::DirectoryLock second;
    std::string reason;
    ASSERT_TRUE(first.acquire(dir_, reason)) << reason;
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(plat::fileExists(path(plat::kLockFileName)));

    EXPECT_FALSE(second.acquire(dir_, reason));
    EXPECT_FALSE(second.held());
    EXPECT_EQ(reason, "another ZLKVG program is running in this directory");

    first.release();
    EXPECT_FALSE(first.held());
    // Releasing gives up the lock but not the file, so the presence of the file alone does not
    // mean that the directory is in use.
    EXPECT_TRUE(plat::fileExists(path(plat::kLockFileName))) << "the lock file stays";
    reason.clear();
    // The trailing slash must lead to the same lock file.
    EXPECT_TRUE(second.acquire(dir_ + "/", reason)) << reason;
}

TEST_F(DirectoryLock, LockFileInAFolderWithANonAsciiName) {
    ASSERT_TRUE(plat::makeDirectory(path("\x81")));
    plat::DirectoryLock lock;
    std::string reason;
    ASSERT_TRUE(lock.acquire(path("\x81"), reason)) << reason;
    // The same folder is named twice in different ways: 0x81 in code page 850 for plat, C3 BC in
    // UTF-8 for the standard library.
    EXPECT_EQ(listDirectory(path("\xC3\xBC")), std::vector<std::string>{plat::kLockFileName});
}

TEST_F(DirectoryLock, DestructionReleases) {
    std::string reason;
    {
        plat::DirectoryLock lock;
        ASSERT_TRUE(lock.acquire(dir_, reason)) << reason;
    }
    // A new object in the same process succeeds only if the first one's destructor gave the lock
    // up.
    plat::DirectoryLock again;
    EXPECT_TRUE(again.acquire(dir_, reason)) << reason;
}

TEST_F(DirectoryLock, OtherProcessIsRefusedUntilRelease) {
    // One pipe tells the child when to try and the other brings back its answer, so the order of
    // the attempts is fixed without any waiting times.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);

    // The child is started before the parent takes the lock, so that it
    // does not inherit the parent's descriptor of the lock file.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        char go = 0;
        for (int round = 0; round < 2; ++round) {
            // Blocks until the parent sends its byte. If the parent gives up and its end of the
            // pipe is closed, read() returns 0 and the child ends instead of hanging.
            if (::read(toChild[0], &go, 1) != 1) ::_exit(2);
            // Made anew each round and released at its end, so a lock taken in one round is not
            // carried into the next.
            plat::DirectoryLock lock;
            std::string reason;
            const char result = lock.acquire(dir_, reason) ? 'Y' : 'N';
            if (::write(fromChild[1], &result, 1) != 1) ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);

    // Runs one round of the child and returns its answer. EXPECT is used because ASSERT returns
    // without a value, which a lambda with a result does not allow. If the pipe fails, the result
    // stays 0 and matches neither letter.
    auto childTries = [&]() {
        const char go = 'g';
        char result = 0;
        EXPECT_EQ(::write(toChild[1], &go, 1), 1);
        EXPECT_EQ(::read(fromChild[0], &result, 1), 1);
        return result;
    };

    plat::DirectoryLock lock;
    std::string reason;
    ASSERT_TRUE(lock.acquire(dir_, reason)) << reason;
    EXPECT_EQ(childTries(), 'N') << "refused while the parent holds the lock";
    lock.release();
    EXPECT_EQ(childTries(), 'Y') << "taken once the parent released it";

    ::close(toChild[1]);
    ::close(fromChild[0]);
    int status = 0;
    // Collects the child so that no finished process is left behind. Its exit code is 0 only after
    // both rounds; 2 and 3 stand for a failed read or write on the pipes.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DirectoryLock, LockFileThatCannotBeMadeIsReported) {
    plat::DirectoryLock lock;
    std::string reason;
    EXPECT_FALSE(lock.acquire(path("MISSING"), reason));
    EXPECT_FALSE(lock.held());
    // The second half is the system's own text for the error, so the message names the cause as
    // well as the step.
    EXPECT_EQ(reason, "cannot create the lock file: No such file or directory");
}

}  // namespace

// --- Write failures on request ---

TEST_F(Files, TheRequestedWriteFailsAndTheOthersGoThrough) {
    const std::string file = path("LT.TMP");
    int h = plat::fileOpen(file, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    ASSERT_GE(h, 0);
    // Counting starts with this request: the next write passes and the one after it fails.
    plat::failFileWriteAt(2);
    EXPECT_EQ(plat::fileWrite(h, "ab", 2), 2);
    // Nothing of "cd" may reach the file, and the handle stays usable: the final content is
    // "abefgh".
    EXPECT_EQ(plat::fileWrite(h, "cd", 2), -1) << "the second write fails";
    EXPECT_EQ(plat::lastFileError(), 112) << "as a full disk";
    EXPECT_EQ(plat::fileWrite(h, "ef", 2), 2) << "the request is used up";
    // Sets a failure for the very next write, only for the following line to take it back before
    // it can strike.
    plat::failFileWriteAt(1);
    plat::failFileWriteAt(0);
    EXPECT_EQ(plat::fileWrite(h, "gh", 2), 2) << "0 clears a pending request";
    EXPECT_TRUE(plat::fileClose(h));
    EXPECT_EQ(readWhole(file), bytesOf("abefgh"));
}
