/*
 * Builds block files of a chosen program kind and runs deletions and imports between two projects.
 * SetUp creates the source directory and stores its path in the session, so a test can write files
 * there and then run a command. Each run feeds its keys first, calls the command with its code in
 * the first command word, and checks that no key is left over.
 */
#include "projectpair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "programkind.h"
#include "shell/shell.h"

namespace testing_support {

// "OB001" gives 0x8001 and "PB002" 0x2002; a first letter other than O, F, P or S counts as a data
// block. The number is not masked, so it must stay below the type bits.
uint16_t identityOf(const std::string& name) {
    const auto number = static_cast<uint16_t>(std::atoi(name.c_str() + 2));
    switch (name[0]) {
        case 'O': return static_cast<uint16_t>(0x8000 | number);
        case 'F': return static_cast<uint16_t>(0x4000 | number);
        case 'P': return static_cast<uint16_t>(0x2000 | number);
        case 'S': return static_cast<uint16_t>(0x1000 | number);
        default: return static_cast<uint16_t>(0x0800 | number);
    }
}

std::string programBlockOfKind(uint16_t kind, const std::string& name,
                               const std::vector<Unit>& statements, bool withEnd) {
    // programImage takes no kind argument, so the scope puts the kind in force while the image is
    // built.
    const ProgramKind scope(kind);
    std::vector<Unit> units = statements;
    if (withEnd) units.push_back({0xF400, 0x0000});
    const std::vector<uint16_t> words = programImage(identityOf(name), {}, units);
    const size_t count = words.size() / 2;
    return blockFile(kind, words, statementTexts(count, count - 1, {}));
}

std::string dataBlockOfKind(uint16_t kind, const std::string& name) {
    const ProgramKind scope(kind);
    // The mask drops the 0x0800 that identityOf sets, since kFs must not have it: "DB007" gives
    // 0x0007 there and 0x0807 otherwise.
    const uint16_t number = identityOf(name) & 0xFF;
    const auto identity = static_cast<uint16_t>((kind == kFs ? 0 : 0x0800) | number);
    std::vector<uint16_t> words = blockHeader(dataBlockFlags(kind), 1, identity);
    words.insert(words.end(), {0x00C0, 0x0000, 0x1234, 0x0000});
    sealImage(words, true);
    return blockFile(kind, words);
}

void ProjectPair::SetUp() {
    BlockFileFixture::SetUp();
    std::filesystem::create_directory(sourceDirectory());
    std::strcpy(session().rememberedProjectPath, sourceDirectory().c_str());
}

void ProjectPair::writeSourceFile(const std::string& name, const std::string& bytes) const {
    dir.write("SRC/" + name, bytes);
}

bool ProjectPair::sourceFileExists(const std::string& name) const {
    return std::filesystem::exists(sourceFile(name));
}

std::vector<std::string> ProjectPair::projectFiles(const std::string& pattern) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
        if (plat::wildcardMatch(pattern, entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

uint16_t ProjectPair::runDeletion(uint16_t code, std::vector<plat::InputEvent> keys) {
    feedKeys(std::move(keys));
    CommandWords words;
    words.word[0] = code;
    const uint16_t result = deleteBlocks(frame.startBlock.editorTables, context(), session(), words);
    // Leftover keys mean the command ended before its expected waits; the test fails, but the
    // result is still returned.
    EXPECT_TRUE(allKeysTaken()) << code;
    return result;
}

uint16_t ProjectPair::runImport(uint16_t code, std::vector<plat::InputEvent> keys) {
    feedKeys(std::move(keys));
    CommandWords words;
    words.word[0] = code;
    const uint16_t result = import(frame.startBlock.editorTables, context(), session(), words);
    EXPECT_TRUE(allKeysTaken()) << code;
    return result;
}

std::string ProjectPair::allWaitScreens() const {
    std::string all;
    // Joined without a separator, so a search can match across two screens.
    for (const std::string& s : waitScreens) all += s;
    return all;
}

}  // namespace testing_support
