// The benchmarks' own helpers, where a fault would make a benchmark crash
// or measure the wrong work: the plain read of the floors takes every file
// whole, whatever its size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "platform/files.h"

namespace {

TEST(ReadFilesPlainly, ReadsEveryFileWholeWhateverItsSize) {
    BenchDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    // A file larger than any buffer a guess would give (an allocation list
    // of a full table is about 250 KB), one small one behind it, and one
    // that is missing.
    const std::vector<size_t> sizes = {250 * 1024, 4096, 70 * 1024};
    std::vector<std::string> paths;
    uint64_t expected = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::vector<uint8_t> bytes(sizes[i]);
        for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<uint8_t>(b * 7 + i);
        const std::string path = directory.path() + "/file" + std::to_string(i);
        ASSERT_EQ(plat::replaceFile(path, std::span<const uint8_t>(bytes)), 0);
        paths.push_back(path);
        expected += sizes[i];
    }
    paths.push_back(directory.path() + "/missing");
    EXPECT_EQ(readFilesPlainly(paths), expected);
}

}  // namespace
