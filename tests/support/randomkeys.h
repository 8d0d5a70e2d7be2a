// Random keys for an editor's whole key loop: the keys the STL and ladder
// editors share, random picks among them and typed characters, each named
// in a log that a failure lists, and the closing run of Esc (with Enter
// now and then for a question that takes no Esc) that ends what the random
// keys left open.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"

namespace testing_support {

// A key, with the name a failure lists it by.
struct NamedKey {
    const char* name;
    plat::InputEvent event;
};

// The cursor keys, Shift+Tab, Ctrl+PgUp and Ctrl+PgDn, Del, Enter,
// Backspace, Ctrl+Backspace, the answers Y and N, and F2 to F10; with
// `insert` also Insert.  Neither Esc nor an Alt hotkey.
std::vector<NamedKey> editorLoopKeys(bool insert);

class RandomKeys {
public:
    RandomKeys(std::mt19937& random, std::vector<NamedKey> keys, std::string characters)
        : random_(random), keys_(std::move(keys)), characters_(std::move(characters)) {}

    // One of the keys or typed characters, its name added to typed().
    plat::InputEvent next();
    const std::string& typed() const { return typed_; }
    void clearTyped() { typed_.clear(); }

    // `count` random keys, then the closing keys, into an editor that
    // `run` opens with a key source and a limit of waits; an editor left
    // before the random keys run out is opened again (eight times at
    // most).  Stops at a test failure.
    void type(int count, const std::function<void(const std::function<plat::InputEvent()>&, int)>& run);

private:
    std::mt19937& random_;
    std::vector<NamedKey> keys_;
    std::string characters_;
    std::string typed_;
};

}  // namespace testing_support
