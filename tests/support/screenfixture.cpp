#include "screenfixture.h"

#include "online/online.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace testing_support {

std::string screenRow(const std::string& screen, int row) {
    size_t start = 0;
    for (int r = 0; r < row && start != std::string::npos; ++r) {
        start = screen.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return screen.substr(start, screen.find('\n', start) - start);
}

void ScreenFixture::SetUp() {
    ProgramFixture::SetUp();
    setProgramDirectoryText(dir.path().c_str());
    setDeliveryColors(frame.startBlock.sessionRecord);
    win_videohard(1);
    // The please-wait window not enabled, no help number and the menus as
    // built in, as at the program's start; earlier tests of this process
    // change them.
    g_waitBarState = 0x7776;
    g_waitBarWindow = 0x7777;
    g_currentHelpNumber = 0;
    // The cursor shown, as the new console shows it: a test that ended with
    // the cursor hidden would otherwise leave the library believing it is.
    win_cursorOn();
    restoreMainMenu();
    restorePopupMenus();
    switch (texts_) {
        case MessageTexts::None: break;
        case MessageTexts::Shipped:
            dir.copyProgramTexts();
            ASSERT_EQ(abhilfe(0x1002), 0);
            // The bus message files are indexed at start-up as well.
            ASSERT_EQ(abhilfe(0x22DF), 0);
            openMessageFiles();
            break;
        case MessageTexts::Given:
            writeMessageFiles(dir, givenTexts_);
            g_messageTextFile = plat::fileOpen(dir.file("JEMKX.TXT"), plat::kOpenRead);
            g_messageIndexFile = plat::fileOpen(dir.file("JEMKX.IND"), plat::kOpenRead);
            ASSERT_GT(g_messageTextFile, 0);
            ASSERT_GT(g_messageIndexFile, 0);
            break;
    }
}

void ScreenFixture::TearDown() {
    closeMessageFiles();
    g_keyPollMode = 0;
    g_onlineConnection = ConnectionRecord{};
    ProgramFixture::TearDown();
}

void ScreenFixture::feedKeys(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait) {
    g_keyPollMode = 1;  // key reads then wait with a time-out, where the keys are given
    waitScreens.clear();
    feeder_.feed(std::move(keys), [this, atWait = std::move(atWait)](int ms) {
        waitScreens.push_back(console.screenText());
        if (atWait) atWait(ms);
    });
}

}  // namespace testing_support
