#include "randomkeys.h"

#include <gtest/gtest.h>

#include "keyfeeder.h"
#include "terminalkeys.h"

namespace testing_support {

using namespace keys;

std::vector<NamedKey> editorLoopKeys(bool insert) {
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
    if (insert) out.push_back({"Insert", nav(82)});
    static const char* const kFNames[] = {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    for (int n = 2; n <= 10; ++n) out.push_back({kFNames[n - 2], keyEvent(0, static_cast<uint16_t>(58 + n))});
    return out;
}

plat::InputEvent RandomKeys::next() {
    const int n = std::uniform_int_distribution<int>(0, static_cast<int>(keys_.size() + characters_.size()) - 1)(random_);
    if (n < static_cast<int>(keys_.size())) {
        typed_ += std::string(" ") + keys_[static_cast<size_t>(n)].name;
        return keys_[static_cast<size_t>(n)].event;
    }
    const char c = characters_[static_cast<size_t>(n) - keys_.size()];
    typed_ += std::string(" '") + c + "'";
    return keyEvent(static_cast<uint8_t>(c));
}

namespace {

// Esc leaves the loop, its menus and dialogs (an entry steps back through
// its fields first), and Enter answers a question that takes no Esc; the
// runs of Esc grow, so that an entry that an Enter sends to another field
// is left all the same.
plat::InputEvent closingKey(int& drain) {
    const int n = drain++;
    for (int run = 2, end = 0;; run *= 2) {
        end += run + 1;
        if (n < end) return n == end - 1 ? kEnter : kEsc;
    }
}

}  // namespace

void RandomKeys::type(int count, const std::function<void(const std::function<plat::InputEvent()>&, int)>& run) {
    int left = count;
    int drain = 0;
    const std::function<plat::InputEvent()> source = [&]() -> plat::InputEvent {
        if (left > 0) {
            --left;
            return next();
        }
        return closingKey(drain);
    };
    for (int opened = 0; (opened == 0 || left > 0) && opened < 8 && !::testing::Test::HasFailure(); ++opened)
        run(source, count + 300);
}

}  // namespace testing_support
