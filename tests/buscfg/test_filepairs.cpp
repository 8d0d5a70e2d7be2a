// The working and saved bus configuration files: copies that never leave a
// target half written, the comparison, and the deletion of the working set.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "busimage.h"
#include "buscfg/buscfg.h"
#include "platform/files.h"
#include "testsupport.h"

using namespace testing_support;

namespace {

// Each test gets its own temporary directory and a project record built on that path, so cases
// share files only within one test.
class FilePairs : public ::testing::Test {
protected:
    std::string read(const std::string& name) const { return readFile(dir.file(name)); }
    // Directory iteration order is unspecified, so the names are sorted. The order is by byte
    // value, which puts capitals before small letters, and the lists compared with the result must
    // be written in that order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    uint16_t run(uint16_t flags) { return copyBusConfigFiles(flags, project.record()); }

    // Must stay declared before project: members are initialised in declaration order, and project
    // takes its path from dir.
    TempDir dir;
    BusProject project{dir.path()};
};

TEST_F(FilePairs, CompareGivesEqualDifferentOrMissing) {
    const std::string body(1200, 'x');
    struct Case {
        const char* what;
        // Null leaves the file out altogether, while "" creates an empty one. Two empty files
        // compare as equal, but a missing one gives an error code.
        const char* working;  // null: missing
        const char* saved;
        uint16_t flags;
        // Which code a missing file gives depends on the direction bit. With only the saved file
        // absent, working to saved reports no target and saved to working reports no source. With
        // both absent, the source is reported.
        uint16_t expected;
    } cases[] = {
        {"equal", "=", "=", kBusFilesCompare, 0},
        {"saved one byte longer", "=", "+", kBusFilesCompare, kBusFilesDiffer},
        {"a byte differs in the last piece", "=", "~", kBusFilesCompare, kBusFilesDiffer},
        {"saved missing, working to saved", "=", nullptr, kBusFilesCompare, kBusFilesNoTarget},
        {"saved missing, saved to working", "=", nullptr, kBusFilesCompare | kBusFilesToWorking, kBusFilesNoSource},
        {"both missing", nullptr, nullptr, kBusFilesCompare, kBusFilesNoSource},
        {"empty and equal", "", "", kBusFilesCompare, 0},
    };
    // Must not be called with null, since a std::string cannot be built from it. "~" keeps the
    // length at 1200 and changes only the last byte, so a size check alone cannot find the
    // difference.
    auto content = [&](const char* kind) -> std::string {
        if (std::string(kind) == "=") return body;
        if (std::string(kind) == "+") return body + "y";
        if (std::string(kind) == "~") return body.substr(0, 1199) + "z";
        return "";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, so that a null entry really means a missing file.
        // Removing an absent file is not an error here.
        std::filesystem::remove(dir.file("KR_LNK.KN0"));
        std::filesystem::remove(dir.file("KR_LNK.KNF"));
        if (c.working != nullptr) dir.write("KR_LNK.KN0", content(c.working));
        if (c.saved != nullptr) dir.write("KR_LNK.KNF", content(c.saved));
        EXPECT_EQ(run(c.flags), c.expected);
    }
}

TEST_F(FilePairs, CopiesChooseThePairAndDirection) {
    struct Case {
        uint16_t flags;
        const char* from;
        const char* to;
    } cases[] = {
        {0, "KR_LNK.KN0", "KR_LNK.KNF"},
        {kBusFilesToWorking, "KR_LNK.KNF", "KR_LNK.KN0"},
        {kBusPairAdd, "ADD.KN0", "ADD.KNF"},
        {kBusPairComments | kBusFilesToWorking, "KOMMENT.ANW", "KOMMENT.AN0"},
        {kBusPairMfp, "MFP.KN0", "MFP.KNF"},
        // Of several pair bits 0x2000 comes before 0x4000 before 0x8000.
        {kBusPairAdd | kBusPairComments | kBusPairMfp, "ADD.KN0", "ADD.KNF"},
        {kBusPairComments | kBusPairMfp, "KOMMENT.AN0", "KOMMENT.ANW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The content names its source, so a copy from the wrong pair or in the wrong direction
        // shows up when the target is read back.
        dir.write(c.from, std::string("copy of ") + c.from);
        dir.write(c.to, "old");
        EXPECT_EQ(run(c.flags), 0);
        EXPECT_EQ(read(c.to), std::string("copy of ") + c.from);
        // Comparing with the same pair and direction bits must select the same two files, which
        // are now equal.
        EXPECT_EQ(run(static_cast<uint16_t>(c.flags | kBusFilesCompare)), 0);
    }
}

TEST_F(FilePairs, FailedCopiesLeaveTheTargetWhole) {
    const std::string old = "the saved configuration";
    struct Case {
        const char* what;
        // Runs after both files are written, so it can remove or empty the source, arm a failure
        // step or change the target's mode.
        std::function<void()> prepare;
        uint16_t expected;
    } cases[] = {
        {"missing source", [&] { std::filesystem::remove(dir.file("KR_LNK.KN0")); }, kBusFilesNoSource},
        {"empty source", [&] { dir.write("KR_LNK.KN0", ""); }, kBusFilesNothingRead},
        {"failure at create", [] { plat::failReplaceFileAt(plat::ReplaceStep::Create); }, kBusFilesNoTarget},
        {"failure mid-copy", [] { plat::failReplaceFileAt(plat::ReplaceStep::Write); }, kBusFilesNoTarget},
        {"failure at flush", [] { plat::failReplaceFileAt(plat::ReplaceStep::Flush); }, kBusFilesNoTarget},
        {"failure at rename", [] { plat::failReplaceFileAt(plat::ReplaceStep::Rename); }, kBusFilesNoTarget},
        {"write-protected target", [&] { ::chmod(dir.file("KR_LNK.KNF").c_str(), 0444); }, kBusFilesNoTarget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Much longer than the old target text and different from it, so even a partly written
        // target would fail the check below.
        dir.write("KR_LNK.KN0", std::string(3000, 'n'));
        dir.write("KR_LNK.KNF", old);
        c.prepare();
        EXPECT_EQ(run(0), c.expected);
        // Disarms the failure step and restores write permission before the next case writes its
        // files again.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        ::chmod(dir.file("KR_LNK.KNF").c_str(), 0644);
        EXPECT_EQ(read("KR_LNK.KNF"), old);
        std::vector<std::string> expected = {"KR_LNK.KNF"};
        // Inserted in front because '0' sorts before 'F', matching the order of files(). In the
        // missing source case only the target remains.
        if (std::filesystem::exists(dir.file("KR_LNK.KN0"))) expected.insert(expected.begin(), "KR_LNK.KN0");
        EXPECT_EQ(files(), expected) << "no temporary file is left";
    }
}

TEST_F(FilePairs, DeleteRemovesExactlyTheWorkingSet) {
    // The small-letter kr_lnk.kn2 requires the deletion to match names regardless of case, and KN1
    // and KN2 go along with KN0.
    const std::vector<std::string> working = {"ADD.KN0", "KOMMENT.AN0", "KR_LNK.KN0", "KR_LNK.KN1", "kr_lnk.kn2", "MFP.KN0"};
    const std::vector<std::string> kept = {"ADD.KNF", "KOMMENT.ANW", "KR_LNK.KNF", "MFP.KNF", "OB101.BIN"};
    for (const auto& name : working) dir.write(name, "w");
    for (const auto& name : kept) dir.write(name, "k");
    EXPECT_EQ(run(kBusFilesDelete), 0);
    // Works as a direct comparison only because kept is written in sorted order.
    EXPECT_EQ(files(), kept);
    // Nothing there to delete is no failure.
    EXPECT_EQ(run(kBusFilesDelete), 0);
}

// Needs a file system that distinguishes case. There, a copy that simply created KR_LNK.KNF would
// leave a third file and the old content in kr_lnk.knf.
TEST_F(FilePairs, TargetFoundInAnyCaseKeepsItsName) {
    dir.write("KR_LNK.KN0", "new");
    dir.write("kr_lnk.knf", "old");
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"KR_LNK.KN0", "kr_lnk.knf"}));
    EXPECT_EQ(read("kr_lnk.knf"), "new");
}

}  // namespace
