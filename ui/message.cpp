// The message service: every report, prompt and question of the program.
// A line message stands at the bottom right of the screen until the next key
// is read; the standing and the temporary prompt share the row above it at
// the left; questions use the message line and take Y, N (and E) until
// Enter.  Each of the three lives in a frameless one-line window of its own,
// exactly as wide as its text and on top of all others.
#include "ui/message.h"

#include <cstring>

#include "ui/ui.h"
#include "ui/ui_private.h"
#include "ui/window.h"

namespace {

constexpr int16_t kNoWindow = -1;

// The answer letters in pairs: Y y answer 0, N n answer 1, E e answer 3.
constexpr char kAnswerLetters[] = "YyNnEe";
constexpr uint16_t kPairAnswers[] = {kAnswerYes, kAnswerNo, kAnswerThird};

constexpr char kAcknowledgeText[] = "<... Press any key >";
constexpr int16_t kAcknowledgeWidth = 24;
constexpr int16_t kAcknowledgeFromRight = 25;

// messageText writes into a buffer of this size.
constexpr size_t kMessageTextBuffer = 90;

struct MessageState {
    int16_t lineWindow = kNoWindow;
    int16_t standingWindow = kNoWindow;
    int16_t temporaryWindow = kNoWindow;
    uint16_t lastNumber = 0;
    // While a question waits, the key reader leaves the message line alone.
    bool questionOpen = false;
    // Counts the message line windows made, so that a question writes its
    // answer letter only into its own window, never into a message that took
    // the line (and perhaps the window number) meanwhile.
    uint32_t lineSerial = 0;
};
MessageState g_message;

ScreenInfo screenSize() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    return screen;
}

// Closes one of the service's windows and forgets it.  Window 0, the whole
// screen, is never closed.
void closeWindow(int16_t& window) {
    if (window > 0) win_close(window);
    window = kNoWindow;
}

// A frameless one-line window exactly as wide as the text, on top of all
// others, with the text at its column 0; kNoWindow when it cannot be made.
int16_t openTextWindow(int16_t column, int16_t row, const char* text, uint16_t colour,
                       uint16_t textColour, bool show) {
    const auto width = static_cast<int16_t>(std::strlen(text));
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, colour, 0, colour, column, row, width, 1)) return kNoWindow;
    const auto window = static_cast<int16_t>(handle);
    win_writeText(window, 0, 0, textColour, text);
    if (show) win_show(window);
    return window;
}

void removeMessageLine() {
    closeWindow(g_message.lineWindow);
    g_message.lastNumber = 0;
}

void removeStandingPrompt() { closeWindow(g_message.standingWindow); }

// Kind 7.
uint16_t removeByFlags(uint16_t flags) {
    if (flags == 0) removeStandingPrompt();
    if (flags & kRemoveMessageLine) removeMessageLine();
    if (flags & kRemoveStandingPrompt) removeStandingPrompt();
    return 1;
}

// Kind 6.
uint16_t removeMessages(uint16_t flags) {
    if (!g_message.questionOpen) removeMessageLine();
    return removeByFlags(flags);
}

// Kinds 0 and 12: the line message.  On behalf of a question or a message
// that waits for a key (guidance) the text is drawn in the operator-guidance
// colour.  1 when shown or for number 0, 0 when the window cannot be made.
uint16_t showLineMessage(uint16_t number, const char* const arguments[2], bool guidance) {
    if (g_message.lineWindow != kNoWindow) waitMessageAcknowledge();
    if (number == 0) return 1;
    char text[kMessageTextMax + 1];
    formatMessage(number, arguments, text);
    g_message.lastNumber = number;
    const ScreenInfo screen = screenSize();
    const auto column =
        static_cast<int16_t>(static_cast<int>(screen.columns) - static_cast<int>(std::strlen(text)));
    g_message.lineWindow = openTextWindow(
        column, static_cast<int16_t>(screen.rows - 2), text, g_colorErrorMessage,
        guidance ? g_colorOperatorGuidance : g_colorErrorMessage, true);
    ++g_message.lineSerial;
    return g_message.lineWindow != kNoWindow ? 1 : 0;
}

namespace {

// Whether a window stands over part of the service's visible window.
bool covered(int16_t window) {
    WindowInfo info{};
    if (window <= 0 || !win_getInfo(window, &info) || !info.visible) return false;
    for (uint16_t row = 0; row < info.height; ++row)
        for (uint16_t column = 0; column < info.width; ++column)
            if (windowOwnerAt(static_cast<int16_t>(info.x + column), static_cast<int16_t>(info.y + row)) !=
                window)
                return true;
    return false;
}

// Writes the text over a prompt's window where it stands, when the window
// is shown, as wide as the text and covered by nothing: a prompt that
// changes from step to step (a countdown, the block being read) is not
// closed and opened again.  False when it must be opened anew.
bool rewrittenInPlace(int16_t window, const char* text) {
    WindowInfo open{};
    if (window == kNoWindow || !win_getInfo(window, &open) || !open.visible || open.width != std::strlen(text) ||
        covered(window))
        return false;
    win_writeText(window, 0, 0, g_colorOperatorGuidance, text);
    return true;
}

// A prompt of another width over a prompt's window that is shown above
// every other window: the window is closed and one of the new width opened
// on top in one step, which leaves the screen and the windows as closing
// and opening leave them and redraws only the prompt's line.  False when
// it must be opened anew.
bool replacedOnTop(int16_t& window, const char* text) {
    if (window <= 0) return false;
    WindowInfo open{};
    const ScreenInfo screen = screenSize();
    if (!win_getInfo(window, &open) || open.x != 0 || open.y != screen.rows - 3) return false;
    const int16_t replaced = win_replaceLineOnTop(window, g_colorOperatorGuidance, text, g_colorOperatorGuidance);
    if (replaced < 0) return false;
    window = replaced;
    return true;
}

}  // namespace

// Kind 1.  Behind a temporary prompt the standing prompt is made hidden; it
// comes out when the temporary prompt goes.
uint16_t showStandingPrompt(uint16_t number, const char* const arguments[2]) {
    char text[kMessageTextMax + 1];
    formatMessage(number, arguments, text);
    if (rewrittenInPlace(g_message.standingWindow, text)) return 1;
    if (g_message.temporaryWindow == kNoWindow && replacedOnTop(g_message.standingWindow, text)) return 1;
    removeStandingPrompt();
    const ScreenInfo screen = screenSize();
    g_message.standingWindow =
        openTextWindow(0, static_cast<int16_t>(screen.rows - 3), text, g_colorOperatorGuidance,
                       g_colorOperatorGuidance, g_message.temporaryWindow == kNoWindow);
    return g_message.standingWindow != kNoWindow ? 1 : 0;
}

// Kind 2.  A temporary prompt takes the standing prompt's place for good.
uint16_t showTemporaryPrompt(uint16_t number, const char* const arguments[2]) {
    if (number == 0) {
        closeWindow(g_message.temporaryWindow);
        if (g_message.standingWindow != kNoWindow) win_show(g_message.standingWindow);
        return 0;
    }
    removeStandingPrompt();
    char text[kMessageTextMax + 1];
    formatMessage(number, arguments, text);
    if (rewrittenInPlace(g_message.temporaryWindow, text)) return 1;
    if (replacedOnTop(g_message.temporaryWindow, text)) return 1;
    closeWindow(g_message.temporaryWindow);
    const ScreenInfo screen = screenSize();
    g_message.temporaryWindow =
        openTextWindow(0, static_cast<int16_t>(screen.rows - 3), text, g_colorOperatorGuidance,
                       g_colorOperatorGuidance, true);
    return g_message.temporaryWindow != kNoWindow ? 1 : 0;
}

// Kind 3.
uint16_t waitForKey(uint16_t number, const char* const arguments[2]) {
    showLineMessage(number, arguments, true);
    clearPendingKey();
    const uint16_t key = rkeyin();  // reading it removes the message
    const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key));
    return command != 0 ? command : key;
}

// The answer of an answer letter; false for any other key.  Kinds without
// the third answer know only Y and N.
bool answerOfKey(uint16_t key, bool thirdAnswer, uint16_t& answer) {
    const int pairs = thirdAnswer ? 3 : 2;
    for (int i = 0; i < 2 * pairs; ++i) {
        if (key == static_cast<uint8_t>(kAnswerLetters[i])) {
            answer = kPairAnswers[i / 2];
            return true;
        }
    }
    return false;
}

char letterOfAnswer(uint16_t answer) {
    for (int pair = 0; pair < 3; ++pair)
        if (kPairAnswers[pair] == answer) return kAnswerLetters[2 * pair];
    return ' ';
}

// Kinds 4, 5, 8, 9, 14 and 15.
uint16_t askQuestion(uint16_t kind, uint16_t number, const char* const arguments[2]) {
    const bool thirdAnswer = kind == kMsgQuestionYesNoE || kind == kMsgQuestionYesNoEEsc;
    const bool escapable = kind == kMsgQuestionYesEsc || kind == kMsgQuestionNoEsc ||
                           kind == kMsgQuestionYesNoEEsc;
    const bool defaultYes =
        kind == kMsgQuestionYes || kind == kMsgQuestionYesEsc || kind == kMsgQuestionYesNoE;

    showLineMessage(number, arguments, true);
    g_message.questionOpen = true;
    int16_t cursorColumn = 0;
    int16_t cursorRow = 0;
    win_getScreenCursor(&cursorColumn, &cursorRow);

    const int16_t window = g_message.lineWindow;
    const uint32_t serial = g_message.lineSerial;
    // The answer position is the second-last character of the question.
    auto showAnswer = [&](uint16_t answer) {
        if (window == kNoWindow || g_message.lineWindow != window ||
            g_message.lineSerial != serial)
            return;
        WindowInfo info{};
        if (!win_getInfo(window, &info)) return;
        const auto column = static_cast<int16_t>(info.width - 2);
        const char letter[2] = {letterOfAnswer(answer), '\0'};
        win_setCursor(window, column, 0);
        win_writeText(window, column, 0, g_colorOperatorGuidance, letter);
    };

    uint16_t answer = defaultYes ? kAnswerYes : kAnswerNo;
    showAnswer(answer);
    clearPendingKey();
    uint16_t result = 0;
    for (;;) {
        const uint16_t key = rkeyin();
        if (answerOfKey(key, thirdAnswer, answer)) {
            showAnswer(answer);
            continue;
        }
        if (key == kKeyEnter) {
            result = answer;
            break;
        }
        if (!escapable) continue;
        if (key == kKeyEsc) {
            result = kAnswerEsc;
            break;
        }
        const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key));
        if (command != 0) {
            result = command;
            break;
        }
    }
    g_message.questionOpen = false;
    removeMessages(0);
    win_setScreenCursor(cursorColumn, cursorRow);
    return result;
}

}  // namespace

void formatMessage(uint16_t number, const char* const arguments[2], char* output) {
    char text[kMessageTextBuffer] = {};
    messageText(number, text);
    text[sizeof text - 1] = '\0';
    int length = 0;
    int nextArgument = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '%') {
            if (p[1] != '\0') ++p;  // the character after it goes too
            continue;
        }
        if (*p == '~') {
            const char* argument =
                nextArgument < 2 && arguments != nullptr ? arguments[nextArgument] : nullptr;
            if (argument == nullptr) continue;  // the list stays where it is
            ++nextArgument;
            for (; *argument != '\0' && length < kMessageTextMax; ++argument)
                output[length++] = *argument;
            continue;
        }
        if (length < kMessageTextMax) output[length++] = *p;
    }
    output[length] = '\0';
}

void waitMessageAcknowledge() {
    const ScreenInfo screen = screenSize();
    uint16_t handle = kWinOnTop;
    int16_t window = kNoWindow;
    if (setwindow(&handle, g_colorErrorMessage, 0, g_colorErrorMessage,
                  static_cast<int16_t>(screen.columns - kAcknowledgeFromRight),
                  static_cast<int16_t>(screen.rows - 3), kAcknowledgeWidth, 1)) {
        window = static_cast<int16_t>(handle);
        win_writeText(window, 0, 0, g_colorOperatorGuidance, kAcknowledgeText);
        win_show(window);
    }
    clearPendingKey();
    uint16_t key = rkeyin();
    while (key == kKeyCtrlC) key = rkeyin();
    if (key == kKeyEsc) pushKey(kKeyEsc);
    closeWindow(window);
    // The key read has usually removed the old message already; whatever
    // stands on the message line now goes.
    removeMessageLine();
}

void keepMessagesOnTop() {
    for (const int16_t window : {g_message.lineWindow, g_message.standingWindow})
        if (covered(window)) win_toFront(window);
}

uint16_t showMessage(uint16_t kind, uint16_t number, const char* argument1,
                     const char* argument2) {
    const char* const arguments[2] = {argument1, argument2};
    switch (kind) {
        case kMsgLine:
            return showLineMessage(number, arguments, false);
        case kMsgCopy:
            // The copy into a caller's buffer serves the service's own
            // questions; from outside it is a line message.
            return showLineMessage(number, arguments, false);
        case kMsgStandingPrompt: {
            // A prompt stands while the program works: it is shown at once.
            const uint16_t shown = showStandingPrompt(number, arguments);
            showScreenNow();
            return shown;
        }
        case kMsgTemporaryPrompt: {
            const uint16_t shown = showTemporaryPrompt(number, arguments);
            showScreenNow();
            return shown;
        }
        case kMsgWaitKey:
            return waitForKey(number, arguments);
        case kMsgQuestionYes:
        case kMsgQuestionNo:
        case kMsgQuestionYesEsc:
        case kMsgQuestionNoEsc:
        case kMsgQuestionYesNoE:
        case kMsgQuestionYesNoEEsc:
            return askQuestion(kind, number, arguments);
        case kMsgRemove:
            return removeMessages(number);
        case kMsgRemoveByFlags:
            return removeByFlags(number);
        case kMsgToFront:
            if (g_message.lineWindow > 0) win_toFront(g_message.lineWindow);
            if (g_message.standingWindow > 0) win_toFront(g_message.standingWindow);
            return 1;
        default:
            return 0;
    }
}

uint16_t showMessageWithHelp(uint16_t kind, uint16_t number, uint16_t helpNumber) {
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = helpNumber;
    const uint16_t result = showMessage(kind, number);
    g_currentHelpNumber = saved;
    return result;
}

uint16_t showMessageArgWithHelp(uint16_t kind, uint16_t number, const char* argument,
                                uint16_t helpNumber) {
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = helpNumber;
    const uint16_t result = showMessage(kind, number, argument);
    g_currentHelpNumber = saved;
    return result;
}

void clearMessageLines() { showMessage(kMsgRemove, 0); }

void closeTemporaryPrompt() { showMessage(kMsgTemporaryPrompt, 0); }

uint16_t lastMessageNumber() { return g_message.lastNumber; }

uint16_t mapAnswerKey(uint16_t key) {
    uint16_t answer = 0;
    return answerOfKey(key, true, answer) ? answer : key;
}
