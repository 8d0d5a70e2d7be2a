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

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "keyfeeder.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "lang/lang.h"
#include "stlblock.h"
#include "terminalkeys.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

plat::InputEvent fKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }

// The keys the loop is given, with the names a failure lists them by.
struct NamedKey {
    const char* name;
    plat::InputEvent event;
};

std::vector<NamedKey> loopKeys() {
    std::vector<NamedKey> out = {
        {"Up", kUp},
        {"Down", kDown},
        {"Left", kLeft},
        {"Right", kRight},
        {"Home", kHome},
        {"End", kEnd},
        {"PgUp", kPgUp},
        {"PgDn", kPgDn},
        {"Tab", kTab},
        {"Shift+Tab", terminalKey(terminal::kShiftTab)},
        {"Ctrl+PgUp", terminalKey(terminal::kCtrlPgUp)},
        {"Ctrl+PgDn", terminalKey(terminal::kCtrlPgDn)},
        {"Del", nav(83)},
        {"Enter", kEnter},
        {"Backspace", keyEvent(8, 14)},
        {"Ctrl+Backspace", keyEvent(127, 14, false, true)},
        {"Y", kYes},
        {"N", kNo},
    };
    static const char* const kFNames[] = {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    for (int n = 2; n <= 10; ++n) out.push_back({kFNames[n - 2], fKey(n)});
    return out;
}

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
            const bool call = pick(0, 1) == 0;
            const int callAt = static_cast<int>(body.size());
            if (call) {
                body.push_back(stl("CAL FB 10"));
                texts_ += " + CAL FB 10";
                // Behind it, at times, code words of any kind.
                for (int n = pick(-2, 3); n > 0; --n) {
                    const Statement word{static_cast<uint16_t>(pick(0, 0xFFFF)), static_cast<uint16_t>(pick(0, 255))};
                    body.push_back(word);
                    char text[16];
                    std::snprintf(text, sizeof text, " + %04X:%04X", word.code, word.operand);
                    texts_ += text;
                }
            }
            body.push_back(stl("BE"));
            put(body);
            if (call) readCall(at(callAt), "FB010");
            context().currentStatement = static_cast<int16_t>(at(0));
            if (scan() == 1) return;
        }
    }

    // A random key of the loop, its name added to the keys typed.
    plat::InputEvent randomKey() {
        static const std::vector<NamedKey> keys = loopKeys();
        const std::string characters = kTypedCharacters;
        const int n = pick(0, static_cast<int>(keys.size() + characters.size()) - 1);
        if (n < static_cast<int>(keys.size())) {
            typed_ += std::string(" ") + keys[static_cast<size_t>(n)].name;
            return keys[static_cast<size_t>(n)].event;
        }
        const char c = characters[static_cast<size_t>(n) - keys.size()];
        typed_ += std::string(" '") + c + "'";
        return keyEvent(static_cast<uint8_t>(c));
    }

    // The keys that end what the random keys left open: Esc leaves the
    // loop, its menus and dialogs (an entry steps back through its fields
    // first), and Enter answers a question that takes no Esc; the runs of
    // Esc grow, so that an entry that an Enter sends to another field is
    // left all the same.
    static plat::InputEvent drainKey(int& drain) {
        const int n = drain++;
        for (int run = 2, end = 0;; run *= 2) {
            end += run + 1;
            if (n < end) return n == end - 1 ? kEnter : kEsc;
        }
    }

    // The editor opened on the block until `count` random keys are typed,
    // then left.
    void typeKeys(int count) {
        int left = count;
        int drain = 0;
        for (int opened = 0; (opened == 0 || left > 0) && opened < 8 && !HasFailure(); ++opened) {
            session().presentation = session().chosenPresentation = 3;
            runDriven(
                [&]() -> plat::InputEvent {
                    if (left > 0) {
                        --left;
                        return randomKey();
                    }
                    return drainKey(drain);
                },
                count + 300);
        }
    }

    // Four blocks of a hundred keys each from the seed.
    void runSeed(uint32_t seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        random_.seed(seed);
        for (int block = 0; block < 4 && !HasFailure(); ++block) {
            putBlock();
            typed_.clear();
            SCOPED_TRACE("block " + std::to_string(block) + ": " + texts_);
            typeKeys(100);
            if (HasFailure()) ADD_FAILURE() << "keys typed:" << typed_;
        }
    }

    std::string texts_;
    std::string typed_;
};

TEST_F(LadderKeyLoopRandom, EveryKeyIsFollowedByAWaitForTheNext) { runSeed(randomTestSeed()); }

// Seeds that found a loop handing itself a key: a key typed on a box
// without operand (the block end a deleted call box leaves behind, code
// words behind a call box) started its entry again and again.
TEST_F(LadderKeyLoopRandom, SeedsThatFoundALoopWithoutAKeyRead) {
    for (const uint32_t seed : kPinnedSeeds) runSeed(seed);
}

}  // namespace
