// The ladder editor run as the program runs it: a block of a
// LadderScanFixture handed to the block editor dispatcher `edit` in the
// presentation LAD, with a key script on the MemoryConsole.  The editor
// tables belong to `edit` while it runs (the fixture's are freed before
// and allocated again after it); what the grid holds can be looked at in
// `atWait`, at every wait for a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "laddergrid.h"
#include "platform/console.h"

namespace testing_support {

class LadderEditorFixture : public LadderScanFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs edit on the block with the keys (every key must be taken):
    // its result.  The calls noted on the way (placeholders, kedit) are in
    // `calls`, the message on the message line at each wait in
    // `messages`.  At every wait of the ladder editor's key loop the grid
    // is checked against the block (ladderinvariants.h) unless
    // checkGrid is off.
    uint16_t runEdit(std::vector<plat::InputEvent> keys, std::function<void()> atWait = {});
    // Whether the message was on the message line at a wait of the last
    // run or when it ended.
    bool shown(uint16_t message) const;
    // Whether the screen showed the text at a wait of the last run or when
    // it ended.
    bool seen(const std::string& text) const;
    // How many times the call was noted in the last run.
    int callCount(const std::string& call) const;
    // The statement arrays of the block (image, texts, fields and kinds of
    // the first 521 statements) and the count, as bytes.
    std::string statementBytes();

    std::vector<std::string> calls;
    std::vector<uint16_t> messages;
    bool checkGrid = true;
};

}  // namespace testing_support
