/*
 * Turns a console screen into text and compares it with a stored file, which it can first write
 * anew from the same screen.
 */
#include "goldenscreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "testpaths.h"
#include "testsupport.h"

namespace testing_support {

std::string goldenScreenText(const plat::MemoryConsole& console) {
    std::string out;
    for (int16_t y = 0; y < console.rows(); ++y) out += plat::systemPath(console.rowText(y)) + "\n";
    out += "--\n";
    for (int16_t y = 0; y < console.rows(); ++y) {
        for (int16_t x = 0; x < console.cols(); ++x) {
            // Two digits and the terminating null.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", console.cellAt(x, y).attr);
            out += hex;
        }
        out += "\n";
    }
    return out;
}

void expectGoldenScreen(const plat::MemoryConsole& console, const std::string& folder,
                        const std::string& name) {
    const std::string path = std::string(ZLKVG_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name;
    const std::string screen = goldenScreenText(console);
    // Written before the file is read, so the comparison below then sees the new content.
    if (std::getenv("ZLKVG_WRITE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << screen;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so a missing golden screen fails the
    // comparison.
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(golden, screen) << "golden screen " << name;
}

}  // namespace testing_support
