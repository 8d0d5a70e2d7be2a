#include "laddereditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "lad/lad.h"
#include "lad/messages.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace testing_support {

void LadderEditorFixture::SetUp() {
    LadderScanFixture::SetUp();
    session().presentation = 3;
    session().chosenPresentation = 3;
}

void LadderEditorFixture::TearDown() {
    plat::enableCallTrace(false);
    LadderScanFixture::TearDown();
}

uint16_t LadderEditorFixture::runEdit(std::vector<plat::InputEvent> keys, std::function<void()> atWait) {
    calls.clear();
    messages.clear();
    waitScreens.clear();
    freeEditorTables(tables(), 0);
    plat::enableCallTrace(true);
    plat::clearCallTrace();
    feedKeys(std::move(keys), [this, atWait](int) {
        messages.push_back(lastMessageNumber());
        // The key loop sets its help number before it reads a key; its
        // dialogs set their own.
        if (checkGrid && g_currentHelpNumber == help::kLadderEditorLoop && tables().lineTable != nullptr) {
            EXPECT_TRUE(ladderConsistent(context(), tables()));
        }
        if (atWait) atWait();
    });
    const uint16_t result = edit(tables(), nullptr, context(), session(), 0, 0, 0);
    calls = plat::callTrace();
    plat::enableCallTrace(false);
    messages.push_back(lastMessageNumber());
    waitScreens.push_back(screen());
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(allocEditorTables(tables(), 0), 1);
    return result;
}

bool LadderEditorFixture::shown(uint16_t message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

bool LadderEditorFixture::seen(const std::string& text) const {
    for (const std::string& s : waitScreens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

int LadderEditorFixture::callCount(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::string LadderEditorFixture::statementBytes() {
    const BlockContext& c = context();
    std::string bytes;
    auto append = [&](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    append(&c.statementCount, sizeof c.statementCount);
    append(c.image, kMaxStatements * sizeof(Statement));
    append(c.statementTexts, kMaxStatements * 16);
    append(c.statementFields, kMaxStatements * 5);
    append(c.statementKinds, kMaxStatements * 4);
    return bytes;
}

}  // namespace testing_support
