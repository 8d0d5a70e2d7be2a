// The program's windows and messages on a MemoryConsole: the program
// directory, the delivery colours and the window library started, with the
// message file the tests ask for, and keys given at the program's waits.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "keyfeeder.h"
#include "programfixture.h"

namespace testing_support {

// The message file a screen fixture opens.
enum class MessageTexts {
    None,     // none: messages show their numbers only
    Shipped,  // the texts of data/, indexed and opened as the program does
    Given,    // JEMKX.TXT and its index written from the given texts
};

// One row of a screen's text (its rows end in '\n'); empty beyond the
// last.
std::string screenRow(const std::string& screen, int row);

class ScreenFixture : public ProgramFixture {
protected:
    explicit ScreenFixture(MessageTexts texts = MessageTexts::None) : texts_(texts) {}
    // The message file holds these texts only.
    explicit ScreenFixture(std::map<uint16_t, std::string> texts)
        : texts_(MessageTexts::Given), givenTexts_(std::move(texts)) {}

    void SetUp() override;
    void TearDown() override;

    std::string screen() const { return console.screenText(); }

    // Gives the keys one at a time, each when the program waits for one,
    // and keeps the screen of every wait in waitScreens; `atWait` then runs
    // with the wait's time-out.  A wait after the last key is a fault of
    // the test.
    void feedKeys(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait = {});
    bool allKeysTaken() const { return feeder_.allTaken(); }

    std::vector<std::string> waitScreens;

private:
    MessageTexts texts_;
    std::map<uint16_t, std::string> givenTexts_;
    KeyFeeder feeder_{console};
};

}  // namespace testing_support
