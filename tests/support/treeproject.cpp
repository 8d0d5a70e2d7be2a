/*
 * Builds block files from a short description of a block's calls. The calls become statements, the
 * statements become units, programImage makes the image words of them, and treeBlockFile adds the
 * statement texts for the kind in g_programKind, which must therefore be set before a file is
 * made.
 */
#include "treeproject.h"

#include <cstdio>
#include <fstream>

#include "blockfiles.h"
#include "projectpair.h"
#include "ui/runstate.h"
#include "stlblock.h"

namespace testing_support {

std::vector<Statement> treeStatements(const TreeBlock& block) {
    std::vector<Statement> statements;
    for (const std::string& call : block.calls) {
        statements.push_back(stl(call));
        // The blanks on both sides match the block type only as a word of its own. With parameters
        // 2, "CAL FB 10" gives four statements: the call, a count of 2 and two parameter lines.
        // "CAL PB 1" gives two, with a count of 0.
        const bool parameters = call.find(" FB ") != std::string::npos || call.find(" SB ") != std::string::npos;
        const int lines = parameters ? block.parameters : 0;
        statements.push_back(callHeader(static_cast<uint16_t>(lines)));
        for (int i = 0; i < lines; ++i) statements.push_back(parameterLine());
    }
    statements.insert(statements.end(), block.extra.begin(), block.extra.end());
    statements.push_back(stl("BE"));
    return statements;
}

std::string treeTitle(const TreeBlock& block) { return block.title.empty() ? "T" + block.name : block.title; }

std::vector<uint16_t> treeBlockImage(const TreeBlock& block) {
    std::vector<Unit> units;
    for (const Statement& st : treeStatements(block)) units.push_back({st.code, st.operand});
    const std::string title = treeTitle(block);
    std::vector<uint16_t> words = programImage(identityOf(block.name), {}, units, 0, title.c_str(), block.flags);
    // 0xA5A5 keeps the word that programImage wrote. Another value is put in afterwards, so the
    // image has to be sealed again.
    if (block.word1 != 0xA5A5) {
        words[1] = block.word1;
        sealImage(words, false);
    }
    return words;
}

std::string treeBlockFile(const TreeBlock& block) {
    const std::vector<uint16_t> words = treeBlockImage(block);
    // Every unit of the image has its statement text, empty.
    const size_t count = words.size() / 2;
    return blockFile(g_programKind, words, statementTexts(count, count - 1, {}));
}

void writeTreeProject(const std::string& directory, const std::vector<TreeBlock>& blocks) {
    for (const TreeBlock& block : blocks) {
        std::ofstream out(directory + "/" + block.name + ".BIN", std::ios::binary | std::ios::trunc);
        out << treeBlockFile(block);
    }
}

std::vector<TreeBlock> treeCallsProject() {
    TreeBlock ob1{"OB001", {"CAL FB 10", "CALC SB 5"}};
    // The number holds for the whole block, so both calls of OB001 carry two parameter lines.
    ob1.parameters = 2;
    return {ob1, {"FB010", {"CAL FB 11"}}, {"FB011", {}}, {"SB005", {}}};
}

std::vector<TreeBlock> treeChainProject(int length) {
    std::vector<TreeBlock> blocks{{"OB001", {"CAL PB 1"}}};
    for (int n = 1; n < length; ++n) {
        char name[16];
        // The remainder keeps the number to three digits; names stay distinct up to a length of
        // 1000.
        std::snprintf(name, sizeof name, "PB%03d", n % 1000);
        TreeBlock block{name, {}};
        // The last block calls nothing: length 4 gives OB001, PB001, PB002 and PB003.
        if (n + 1 < length) block.calls.push_back("CAL PB " + std::to_string(n + 1));
        blocks.push_back(block);
    }
    return blocks;
}

}  // namespace testing_support
