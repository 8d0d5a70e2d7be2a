// Code blocks of a project for the cross-reference tests, each written
// whole from the block file layout: statements as stl() reads them (calls
// with their count statement and parameter lines), the header flags, word
// 1 and the header name as given, sealed with the check words of the
// program kind in force.  Protected blocks (approved, marked, assembler
// modules) and blocks the editor would not make are written the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/statement.h"
#include "platform/memory_console.h"

namespace testing_support {

struct CodeBlock {
    CodeBlock(std::string name, std::vector<Statement> statements, uint8_t flags = 0, uint16_t word1 = 0xA5A5,
              std::string title = {})
        : name(std::move(name)), statements(std::move(statements)), flags(flags), word1(word1),
          title(std::move(title)) {}
    std::string name;                  // "OB001"
    std::vector<Statement> statements;
    uint8_t flags;                     // 0: those of a program block of the kind
    uint16_t word1;                    // the second magic word, or a mark word (level << 8 | 0xA6)
    std::string title;                 // the header's 8-character name
};

// The whole block file of the block.
std::string codeBlockFile(const CodeBlock& block);

// The statement of the text with the indirect bit: its operand word is
// the flag word that holds the pointer.
Statement indirect(std::string_view text, uint16_t pointer);
// A call ("CAL FB 5") with its count statement and parameter lines.
std::vector<Statement> callWith(std::string_view call, const std::vector<Statement>& parameters);
// A parameter line with a KB constant.
Statement constantParameter(uint8_t value);
// Statements joined.
std::vector<Statement> joined(const std::vector<std::vector<Statement>>& parts);

// The lines drawn on the console since its logs were cleared, whole-screen
// repaints left out, each followed by a line feed.
std::string drawnLines(const plat::MemoryConsole& console);

}  // namespace testing_support
