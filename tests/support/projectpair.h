// Two projects side by side for the block deletion, the import and the
// allocation table merge: the fixture's project PROJ (the open one, the
// target) and a second project SRC in the same program directory (the
// source that the project chooser offers first), with block files of
// either program kind written from their layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"

namespace testing_support {

// The identity of a block name such as "OB001": the type bit and the
// number (a data block's type bit 0x0800 in either kind).
uint16_t identityOf(const std::string& name);

// The whole block file of a program block ("OB001", "PB002", ...) of the
// program kind: the header of the kind, the statements and "BE" behind
// them unless `withEnd` is false, sealed with the check words of the kind,
// and an empty statement text per unit.
std::string programBlockOfKind(uint16_t kind, const std::string& name,
                               const std::vector<Unit>& statements = {}, bool withEnd = true);
// The whole block file of a data block of the kind with two data words.
std::string dataBlockOfKind(uint16_t kind, const std::string& name);

class ProjectPair : public BlockFileFixture {
protected:
    void SetUp() override;

    std::string sourceDirectory() const { return dir.file("SRC"); }
    std::string sourceFile(const std::string& name) const { return dir.file("SRC/" + name); }
    void writeSourceFile(const std::string& name, const std::string& bytes) const;
    bool sourceFileExists(const std::string& name) const;
    // The names of the project's files that match the DOS pattern, sorted.
    std::vector<std::string> projectFiles(const std::string& pattern) const;

    // Runs the deletion (codes 240-249, 280-284) or the import (250-269)
    // of the code with the keys given at its waits; its result.
    uint16_t runDeletion(uint16_t code, std::vector<plat::InputEvent> keys);
    uint16_t runImport(uint16_t code, std::vector<plat::InputEvent> keys);
    // The text of the screen at each wait of the last run, joined.
    std::string allWaitScreens() const;
};

}  // namespace testing_support
