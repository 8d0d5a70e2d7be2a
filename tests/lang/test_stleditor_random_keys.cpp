// Random keys of every kind through the real STL editor on random blocks
// of rungs, some with a call of FB010 with its parameter lines (at times
// with code words of any kind behind it), in a fail-safe or a standard
// program: the cursor keys, Left into line mode and out of it, F2 to F10
// (the COMMANDS and operations menus and the dialogs they open), Del,
// Enter, Backspace, Ctrl+Backspace, Insert, letters, digits, the
// characters of statements and the answers Y and N.  Neither Esc nor an
// Alt hotkey is typed before the keys run out; an editor left all the
// same (the block shown in LAD, ...) is opened again.  Then Esc (and
// Enter for a question that takes no Esc) until it ends.  Every run
// guards the key reads (KeyReadGuard in runEditorDriven): the editor must
// wait for the keyboard within a bounded number of key reads after every
// key, so a loop that hands itself a key for ever fails with the seed
// (ZLKVG_SEED repeats it) and the keys typed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keyfeeder.h"
#include "laddergen.h"
#include "lang/lang.h"
#include "programkind.h"
#include "randomkeys.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

// Typed characters: mnemonics, operands, tags, brackets and the letters
// of menus.
constexpr const char* kTypedCharacters = "ABCDEKLMNOPRSTUZbeilmsu0123456789.,=()*:+-! ";

class StlEditorRandomKeys : public StlEditorFixture {
protected:
    void TearDown() override {
        g_insertMode = 0;
        StlEditorFixture::TearDown();
    }
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    // Random rungs (with segments between them at times), sometimes a
    // call of FB010 behind them, and BE.  The keys of a block before may
    // have renamed the block or saved over the called one.
    void putRandomBlock() {
        std::strcpy(session().lastBlockName, "PB005");
        writeFb010();
        const GeneratedBlock generated = generateLadderBlock(random_, 3);
        std::vector<Statement> statements = generated.statements;
        std::vector<std::string> texts = generated.texts;
        statements.pop_back();  // BE
        texts.pop_back();
        texts_ = joinTexts(texts);
        const int callAt = appendRandomCall(random_, statements, texts_);
        statements.push_back(stl("BE"));
        putBlock(statements);
        if (callAt >= 0) readCall(start() + callAt, "FB010");
        context().currentStatement = static_cast<int16_t>(start() + pick(0, context().statementCount - start() - 1));
    }

    // The editor opened on the block until `count` random keys are typed,
    // then left.
    void typeKeys(int count) {
        keys_.type(count, [&](const std::function<plat::InputEvent()>& next, int maxWaits) {
            session().presentation = session().chosenPresentation = 1;
            runEditorDriven(next, maxWaits);
        });
    }

    std::mt19937 random_;
    std::string texts_;
    RandomKeys keys_{random_, editorLoopKeys(true), kTypedCharacters};
};

TEST_F(StlEditorRandomKeys, EveryKeyIsFollowedByAWaitForTheNext) {
    const uint32_t seed = randomTestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_.seed(seed);
    const uint16_t programKind = seed % 2 == 0 ? kFs : kSt;
    ProgramKind kind(programKind);
    applyOperandTables(programKind);
    for (int block = 0; block < 4 && !HasFailure(); ++block) {
        g_insertMode = static_cast<uint16_t>(pick(0, 1));
        putRandomBlock();
        keys_.clearTyped();
        SCOPED_TRACE(std::string(programKind == kFs ? "FS" : "ST") + " block " + std::to_string(block) + ": " +
                     texts_);
        typeKeys(100);
        if (HasFailure()) ADD_FAILURE() << "keys typed:" << keys_.typed();
    }
}

}  // namespace
