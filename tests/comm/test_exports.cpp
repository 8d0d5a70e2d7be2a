// What the shared library shows the world: exactly its eight exports, and
// the program's load-time need of it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

// Runs a command line and returns its standard output and error, and its
// exit status.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // When the shell cannot be started the result is empty and *status keeps the caller's value.
    if (pipe == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = ::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    int rc = ::pclose(pipe);
    // pclose() gives a wait status, not an exit code. A command ended by a signal has no exit code
    // and is reported as -1.
    if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

struct Symbol {
    char type = 0;
    unsigned long size = 0;
};

// The defined dynamic symbols of a shared object, by name.
std::map<std::string, Symbol> definedSymbols(const std::string& path) {
    std::map<std::string, Symbol> symbols;
    std::istringstream lines(run("nm -D --defined-only -S '" + path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        // A line of nm -S has four fields, so for a symbol without size the fourth extraction
        // fails and the line is parsed afresh. Lines with fewer than three fields are passed over.
        if (!(fields >> address >> size >> type >> name)) {
            // A symbol without size: address, type, name.
            std::istringstream again(line);
            if (!(again >> address >> type >> name)) continue;
            size = "0";
        }
        // nm prints sizes in hexadecimal: a size field ending in 40 becomes 64.
        symbols[name] = Symbol{type[0], std::stoul(size, nullptr, 16)};
    }
    return symbols;
}

// Symbols the linker or the sanitizers add to every shared object.
bool addedByTools(const std::string& name) {
    // rfind() with position 0 can match at the start alone, which makes it a prefix test.
    return name == "_init" || name == "_fini" || name == "_edata" || name == "_end" ||
           name == "__bss_start" || name.rfind("__odr_asan", 0) == 0;
}

TEST(Exports, ExactlyTheEightNames) {
    auto symbols = definedSymbols(VGCOMM_LIBRARY_PATH);
    for (auto it = symbols.begin(); it != symbols.end();)
        it = addedByTools(it->first) ? symbols.erase(it) : std::next(it);

    for (const char* function : {"ifuOpenCommDevice", "ifuInitCommDevice", "ifuTelegSendEmpf",
                                 "ifuCloseCommDevice", "ifuSendByte"}) {
        // The test ends here if the name is absent, because operator[] below would insert an empty
        // entry and falsify the final count.
        ASSERT_TRUE(symbols.count(function)) << function;
        EXPECT_EQ(symbols[function].type, 'T') << function;
    }
    ASSERT_TRUE(symbols.count("CommInfo"));
    EXPECT_EQ(symbols["CommInfo"].size, 64u);
    ASSERT_TRUE(symbols.count("boDriverLoaded"));
    EXPECT_EQ(symbols["boDriverLoaded"].size, 4u);
    ASSERT_TRUE(symbols.count("hDll"));
    EXPECT_EQ(symbols["hDll"].size, sizeof(void*));

    std::string names;
    for (const auto& [name, symbol] : symbols) names += name + " ";
    // Five functions and three data objects make eight; the list of names shows which one is
    // surplus.
    EXPECT_EQ(symbols.size(), 8u) << names;
}

TEST(Exports, ProgramNeedsTheLibraryAtLoadTime) {
    const std::string dynamic = run("readelf -d '" + std::string(ZLKVG_PROGRAM_PATH) + "'");
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("[libvgcomm.so]"), std::string::npos) << dynamic;
}

TEST(Exports, ProgramWithoutTheLibraryDoesNotStart) {
    char pattern[] = "/tmp/zlkvg-nolib-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir(pattern);
    const auto copy = dir / "zlkvg";
    // The copy stands alone in a fresh folder, so the loader cannot find the library beside the
    // program.
    std::filesystem::copy_file(ZLKVG_PROGRAM_PATH, copy);
    int status = 0;
    // timeout ends a program that does start after all, giving 124 instead of the 127 with which
    // the dynamic loader gives up. Without LD_LIBRARY_PATH the loader has no hint from the
    // caller's environment.
    const std::string out = run("env -u LD_LIBRARY_PATH timeout 10 '" + copy.string() + "' </dev/null", &status);
    // Removed before the checks, so the folder goes away whether they pass or not.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 127) << out;
    EXPECT_NE(out.find("error while loading shared libraries"), std::string::npos) << out;
    EXPECT_NE(out.find("libvgcomm.so"), std::string::npos) << out;
}

}  // namespace
