// The device descriptions beside the program: the build folder and every
// fresh program folder of the end-to-end tests hold "SYS_KL" with each
// shipped description and "devobj" with its sample; compiled images are
// made by the program and never kept with the sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "terminal.h"

namespace fs = std::filesystem;

namespace {

// The names of the files of a folder.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> shippedDescriptions() {
    std::set<std::string> names = namesIn(fs::path(ZLKVG_SOURCE_DIR) / "data" / "SYS_KL");
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".KLC"); });
    return names;
}

TEST(DescriptionFolders, BuildAndProgramFoldersHoldTheShippedDescriptions) {
    const auto shipped = shippedDescriptions();
    ASSERT_GE(shipped.size(), 17u);
    e2e::ProgramFolder fresh;
    for (const fs::path& folder : {fs::path(ZLKVG_BIN_DIR), fs::path(fresh.path())}) {
        SCOPED_TRACE(folder.string());
        const auto present = namesIn(folder / "SYS_KL");
        for (const std::string& name : shipped) EXPECT_TRUE(present.count(name)) << name;
        EXPECT_TRUE(fs::exists(folder / "devobj" / "devobj.mfp"));
    }
    // A fresh folder has no image yet.
    for (const std::string& name : namesIn(fs::path(fresh.path()) / "SYS_KL")) EXPECT_FALSE(name.ends_with(".KLC"));
}

TEST(DescriptionFolders, NoCompiledImageIsKeptWithTheSources) {
    if (!fs::exists(fs::path(ZLKVG_SOURCE_DIR) / ".git")) GTEST_SKIP() << "not a git checkout";
    const std::string command = std::string("git -C '") + ZLKVG_SOURCE_DIR + "' ls-files -- '*.KLC' '*.klc'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listed;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listed += buffer;
    EXPECT_EQ(::pclose(pipe), 0);
    // The test's own golden image is the one tracked image.
    EXPECT_EQ(listed, "tests/buscfg/golden/ABC.KLC\n");
}

}  // namespace
