// Random keys of every kind through the real ladder editor's key loop on
// random drawable blocks, some with a box rung and a call of FB010 whose
// parameters are left open (at times with code words of any kind behind
// it): arrows and the other cursor keys, F2 to F10 (and with them the
// COMMANDS and operations menus and every drawing and entry they open),
// Del, Enter, Backspace, Ctrl+Backspace, letters, digits and the answers
// Y and N.  Neither Esc nor an Alt hotkey is typed before the keys run
// out; an editor left all the same (a block shown in STL and left there,
// ...) is opened again.  Then Esc (and Enter for a question that takes no
// Esc) until it ends.  Every run guards the key reads (KeyReadGuard in
// runDriven): the editor must wait for the keyboard within a bounded
// number of key reads after every key, so a loop that hands itself a key
// for ever fails with the seed (ZLKVG_SEED repeats it) and the keys typed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keyfeeder.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "randomkeys.h"
#include "lang/lang.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

// Seeds that found a loop without a key read.
constexpr uint32_t kPinnedSeeds[] = {77, 266, 618};

// Typed characters: operands, tags and the letters of menus.
constexpr const char* kTypedCharacters = "AEMTZDKabeimstu0123456789. ";

class LadderKeyLoopRandom : public LadderRandomEditFixture {
protected:
    // A drawable block: random rungs, sometimes a box rung and a call of
    // FB010 with its parameters open behind them.  The keys of a block
    // before may have renamed the block or saved over the called one.
    void putBlock() {
        std::strcpy(session().lastBlockName, "PB005");
        writeFb010();
        for (;;) {
            GeneratedBlock generated = generateLadderBlock(random_, 3);
            std::vector<Statement> body = generated.statements;
            body.pop_back();  // BE
            generated.texts.pop_back();
            texts_ = joinTexts(generated.texts);
            if (pick(0, 1) == 0) {
                for (const char* t : {"L MW 10.0", "T MW 12.0"}) body.push_back(stl(t));
                texts_ += " + box";
            }
            const int callAt = appendRandomCall(random_, body, texts_);
            body.push_back(stl("BE"));
            put(body);
            if (callAt >= 0) readCall(at(callAt), "FB010");
            context().currentStatement = static_cast<int16_t>(at(0));
            if (scan() == 1) return;
        }
    }

    // The editor opened on the block until `count` random keys are typed,
    // then left.
    void typeKeys(int count) {
        keys_.type(count, [&](const std::function<plat::InputEvent()>& next, int maxWaits) {
            session().presentation = session().chosenPresentation = 3;
            runDriven(next, maxWaits);
        });
    }

    // Four blocks of a hundred keys each from the seed.
    void runSeed(uint32_t seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        random_.seed(seed);
        for (int block = 0; block < 4 && !HasFailure(); ++block) {
            putBlock();
            keys_.clearTyped();
            SCOPED_TRACE("block " + std::to_string(block) + ": " + texts_);
            typeKeys(100);
            if (HasFailure()) ADD_FAILURE() << "keys typed:" << keys_.typed();
        }
    }

    std::string texts_;
    RandomKeys keys_{random_, editorLoopKeys(false), kTypedCharacters};
};

TEST_F(LadderKeyLoopRandom, EveryKeyIsFollowedByAWaitForTheNext) { runSeed(randomTestSeed()); }

// Seeds that found a loop handing itself a key: a key typed on a box
// without operand (the block end a deleted call box leaves behind, code
// words behind a call box) started its entry again and again.
TEST_F(LadderKeyLoopRandom, SeedsThatFoundALoopWithoutAKeyRead) {
    for (const uint32_t seed : kPinnedSeeds) runSeed(seed);
}

}  // namespace
