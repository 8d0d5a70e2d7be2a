/*
 * Builds whole block files from lists of statements, and turns the rectangles recorded by a memory
 * console into lines of text. The statement helpers return values that can be strung together into
 * the list of one block.
 */
#include "crossrefproject.h"

#include "blockfiles.h"
#include "projectpair.h"
#include "stlblock.h"
#include "ui/runstate.h"

namespace testing_support {

std::string codeBlockFile(const CodeBlock& block) {
    std::vector<Unit> units;
    for (const Statement& st : block.statements) units.push_back({st.code, st.operand});
    std::vector<uint16_t> words =
        programImage(identityOf(block.name), {}, units, 0, block.title.c_str(), block.flags);
    if (block.word1 != 0xA5A5) {
        // The image is already built when word 1 is replaced, so it has to be sealed again.
        words[1] = block.word1;
        sealImage(words, false);
    }
    return blockFile(g_programKind, words);
}

Statement indirect(std::string_view text, uint16_t pointer) {
    Statement st = stl(text);
    st.code |= 0x0100;
    st.operand = pointer;
    return st;
}

std::vector<Statement> callWith(std::string_view call, const std::vector<Statement>& parameters) {
    // The count covers the parameter lines alone: two parameters give four statements with a count
    // of 2.
    std::vector<Statement> out{stl(call), callHeader(static_cast<uint16_t>(parameters.size()))};
    out.insert(out.end(), parameters.begin(), parameters.end());
    return out;
}

Statement constantParameter(uint8_t value) { return Statement{0xC1E4, value}; }

std::vector<Statement> joined(const std::vector<std::vector<Statement>>& parts) {
    std::vector<Statement> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string drawnLines(const plat::MemoryConsole& console) {
    std::string lines;
    for (const auto& rect : console.rectWrites()) {
        if (rect.w == console.cols() && rect.h == console.rows()) continue;
        for (int16_t y = 0; y < rect.h; ++y) {
            // The cells lie row by row: in a rectangle 10 wide, x 3 of row 2 is cell 23.
            for (int16_t x = 0; x < rect.w; ++x)
                lines += static_cast<char>(rect.cells[static_cast<size_t>(y * rect.w + x)].ch);
            lines += '\n';
        }
    }
    return lines;
}

}  // namespace testing_support
