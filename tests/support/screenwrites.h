// What the program wrote to the in-memory console, for tests that look
// for a text that stood on the screen only for a moment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory_console.h"

namespace testing_support {

// True when a text written to the console since its logs were cleared
// holds the text on one of its rows.
inline bool written(const plat::MemoryConsole& console, const std::string& text) {
    for (const auto& rect : console.rectWrites()) {
        for (int16_t y = 0; y < rect.h; ++y) {
            std::string line;
            for (int16_t x = 0; x < rect.w; ++x)
                line += static_cast<char>(rect.cells[static_cast<size_t>(y * rect.w + x)].ch);
            if (line.find(text) != std::string::npos) return true;
        }
    }
    return false;
}

// The rows of every text written to the console since its logs were
// cleared, in the order written.
inline std::vector<std::string> writtenRows(const plat::MemoryConsole& console) {
    std::vector<std::string> rows;
    for (const auto& rect : console.rectWrites()) {
        for (int16_t y = 0; y < rect.h; ++y) {
            std::string line;
            for (int16_t x = 0; x < rect.w; ++x)
                line += static_cast<char>(rect.cells[static_cast<size_t>(y * rect.w + x)].ch);
            rows.push_back(std::move(line));
        }
    }
    return rows;
}

}  // namespace testing_support
