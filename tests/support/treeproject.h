// Projects for the program structure tree: code blocks that call each
// other, written whole from the block file layout, each call followed by
// its count statement and, for an FB or SB, its parameter lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lang/statement.h"

namespace testing_support {

// One code block of a tree project: its name ("OB001"), its calls as the
// STL editor takes them ("CAL FB 10", "CALC SB 5") or as statements, the
// parameter lines each FB or SB call carries, the header flags and word 1
// (0 and 0xA5A5: those of a program block of the kind), and the header's
// 8-character name ("T" and the block name unless given).
struct TreeBlock {
    TreeBlock(std::string blockName, std::vector<std::string> blockCalls = {}, int callParameters = 0)
        : name(std::move(blockName)), calls(std::move(blockCalls)), parameters(callParameters) {}
    std::string name;
    std::vector<std::string> calls;
    int parameters = 0;
    uint8_t flags = 0;
    uint16_t word1 = 0xA5A5;
    std::string title;
    std::vector<Statement> extra;  // statements behind the calls, before "BE"
};

// The statements of the block: each call with its count statement (and an
// FB or SB call's parameter lines), then the extra statements and "BE".
std::vector<Statement> treeStatements(const TreeBlock& block);
// The block image's words in the workstation's order (header and
// statements), and the whole block file.
std::vector<uint16_t> treeBlockImage(const TreeBlock& block);
std::string treeBlockFile(const TreeBlock& block);
// The header's name of the block as the tree shows it.
std::string treeTitle(const TreeBlock& block);
// Writes every block as <name>.BIN into the directory.
void writeTreeProject(const std::string& directory, const std::vector<TreeBlock>& blocks);

// OB1 calls FB10 (with two parameter lines) and SB5 conditionally; FB10
// calls FB11; FB11 and SB5 call nothing.
std::vector<TreeBlock> treeCallsProject();
// PB1 to PB<length - 1> called one after the other from OB1: a chain of
// `length` levels.
std::vector<TreeBlock> treeChainProject(int length);

}  // namespace testing_support
