// The controller's start-up password: the dialog that takes it, from the
// configurator (mode 4) and before the online start (mode 5, behind a
// safety warning), and the 16-bit value the controller checks it by.
//
// Only the value leaves the dialog.  The typed characters stand in one
// buffer of the dialog, which holds 13 in every byte before the entry and
// again before the dialog returns, by every way out; the echo is "*".
#include <algorithm>
#include <cstring>
#include <string>

#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

void (*g_startupPasswordBufferSeen)(const uint8_t* buffer, size_t size) = nullptr;

namespace {

constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kModeOnlineStart = 5;

constexpr uint8_t kEmptyByte = 13;
constexpr uint8_t kFirstTaken = 0x30;  // "0"
constexpr uint8_t kLastTaken = 0x7A;   // "z"

constexpr const char* kTitle = "Start-up password";
constexpr const char* kUnderline = "-----------------";
constexpr int kTitleLength = 17;
// The input mask is line 6 of the password texts.
constexpr uint16_t kMaskLine = 6;
constexpr size_t kTextsCapacity = 1260;

constexpr const char* kWarning[] = {
    "WARNING! ",
    "Ensure that start-up cannot create a risk",
    "to man or machine.",
    "      ",
    "Only give the start-up password to those with",
    "thorough knowledge of the accident prevention measures",
    "to be taken on start-up.",
};

// The warning window: 70 x 20 at (2, 2).
constexpr int16_t kWarningColumn = 2;
constexpr int16_t kWarningRow = 2;
constexpr int16_t kWarningWidth = 70;
constexpr int16_t kWarningHeight = 20;
// The entry window below it: the title's width plus 6, three rows.
constexpr int16_t kEntryColumn = (68 - kTitleLength) / 2;
constexpr int16_t kEntryRow = 17;
constexpr int16_t kEntryWidth = kTitleLength + 6;
constexpr int16_t kEntryHeight = 3;
constexpr int16_t kMaskColumn = kTitleLength >= kStartupPasswordMaxLength
                                    ? (kTitleLength - kStartupPasswordMaxLength) / 2 + 3
                                    : 3;

// Written through a volatile pointer, so that the fill of a buffer that is
// not read again is not left out.
void fillEmpty(uint8_t* buffer, size_t size) {
    volatile uint8_t* p = buffer;
    for (size_t i = 0; i < size; ++i) p[i] = kEmptyByte;
}

// The buffer and the windows of one dialog; every way out closes the
// windows and leaves the buffer empty.
class PasswordEntry {
public:
    PasswordEntry() { fillEmpty(buffer_, sizeof buffer_); }
    ~PasswordEntry() {
        fillEmpty(buffer_, sizeof buffer_);
        closeWindow(entry_);
        closeWindow(warning_);
        if (g_startupPasswordBufferSeen != nullptr) g_startupPasswordBufferSeen(buffer_, sizeof buffer_);
    }
    PasswordEntry(const PasswordEntry&) = delete;
    PasswordEntry& operator=(const PasswordEntry&) = delete;

    bool openWarning();
    bool openEntry(const std::string& mask);
    // Reads the keys: false on Esc.
    bool read(const std::string& mask, uint16_t help);
    void closeEntry() { closeWindow(entry_); }
    uint16_t count() const { return count_; }
    // The value of the characters taken, all letters but the last in lower
    // case.
    uint16_t value();

private:
    static void closeWindow(int16_t& window) {
        if (window >= 0) win_close(window);
        window = -1;
    }
    int16_t warning_ = -1;
    int16_t entry_ = -1;
    uint16_t count_ = 0;
    uint8_t buffer_[kStartupPasswordBufferBytes];
};

bool openWindow(int16_t& window, int16_t column, int16_t row, int16_t width, int16_t height) {
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, 2, g_colorEditorActive, column, row, width, height)) {
        showMessage(kMsgLine, msg::kConfigNoWindow);
        return false;
    }
    window = static_cast<int16_t>(handle);
    return true;
}

bool PasswordEntry::openWarning() {
    if (!openWindow(warning_, kWarningColumn, kWarningRow, kWarningWidth, kWarningHeight)) return false;
    constexpr int16_t kTitleColumn = (69 - kTitleLength) / 2;
    win_writeText(warning_, kTitleColumn, 4, kAttrWindow, kTitle);
    win_writeText(warning_, kTitleColumn, 5, kAttrWindow, kUnderline);
    // The lines up to the first empty one, all from the column that
    // centres the longest.
    size_t lines = 0;
    size_t longest = 0;
    for (const char* line : kWarning) {
        if (line[0] == '\0') break;
        longest = std::max(longest, std::strlen(line));
        ++lines;
    }
    const auto column = static_cast<int16_t>((71 - static_cast<int>(longest)) / 2);
    for (size_t i = 0; i < lines; ++i)
        win_writeText(warning_, column, static_cast<int16_t>(7 + i), kAttrWindow, kWarning[i]);
    win_show(warning_);
    return true;
}

bool PasswordEntry::openEntry(const std::string& mask) {
    if (!openWindow(entry_, kEntryColumn, kEntryRow, kEntryWidth, kEntryHeight)) return false;
    win_writeText(entry_, 3, 0, kAttrWindow, kTitle);
    win_writeText(entry_, kMaskColumn, 1, kAttrWindow, mask.c_str());
    win_show(entry_);
    fillEmpty(buffer_, sizeof buffer_);
    count_ = 0;
    return true;
}

bool PasswordEntry::read(const std::string& mask, uint16_t help) {
    const char blank[2] = {mask.empty() ? '_' : mask[0], '\0'};
    while (count_ <= kStartupPasswordMaxLength) {
        win_setCursor(entry_, static_cast<int16_t>(kMaskColumn + count_), 1);
        const uint16_t savedHelp = g_currentHelpNumber;
        g_currentHelpNumber = help;
        const uint16_t key = rkeyin();
        g_currentHelpNumber = savedHelp;
        if (key == kKeyEnter) break;
        if (key == kKeyEsc) return false;
        if (key == kKeyHome) {
            win_writeText(entry_, kMaskColumn, 1, kAttrWindow, mask.c_str());
            fillEmpty(buffer_, sizeof buffer_);
            count_ = 0;
        } else if (key == kKeyBackspace || key == kKeyLeft || key == kKeyDel) {
            if (count_ > 0) {
                win_writeText(entry_, static_cast<int16_t>(kMaskColumn + count_ - 1), 1, kAttrWindow, blank);
                buffer_[count_] = kEmptyByte;
                --count_;
            }
        } else if (key >= kFirstTaken && key <= kLastTaken) {
            // A ninth character ends the entry, which is then too long.
            win_writeText(entry_, static_cast<int16_t>(kMaskColumn + count_), 1, kAttrWindow, "*");
            ++count_;
            buffer_[count_] = static_cast<uint8_t>(key);
        }
    }
    buffer_[0] = static_cast<uint8_t>(count_);
    return true;
}

uint16_t PasswordEntry::value() {
    for (uint16_t i = 1; i < count_; ++i)
        if (buffer_[i] >= 'A' && buffer_[i] <= 'Z') buffer_[i] = static_cast<uint8_t>(buffer_[i] - 'A' + 'a');
    return hashStartupPassword(buffer_);
}

}  // namespace

uint16_t hashStartupPassword(const uint8_t* buffer) {
    const uint16_t n = std::min<uint16_t>(buffer[0], kStartupPasswordBufferBytes - 1);
    if (n == 0) return 0;
    uint16_t h = static_cast<uint16_t>(n << 8 ^ buffer[n]);
    for (uint16_t i = n; i >= 1; --i) h = static_cast<uint16_t>(h << 1 ^ buffer[i]);
    return h;
}

uint16_t startupPasswordDialog(uint16_t& entered, uint16_t& value, uint16_t mode) {
    entered = 0;
    if (g_programKind != kFailSafeProgram) return 1;

    std::string mask;
    {
        MessageLineBuffer<kTextsCapacity> texts;
        loadMessageLines(msg::kPasswordTexts, texts.record);
        const char* line = getMessageLine(kMaskLine, texts.record);
        mask = line != nullptr ? line : "";
    }
    PasswordEntry entry;
    if (mode == kModeOnlineStart && !entry.openWarning()) return 1;
    if (!entry.openEntry(mask)) return 1;
    const uint16_t help = mode == kModeOnlineStart ? help::kStartPasswordOnline : help::kStartPassword;
    if (!entry.read(mask, help)) return 1;
    entry.closeEntry();

    if (entry.count() < kStartupPasswordMinLength) {
        showMessage(kMsgLine, msg::kStartPasswordTooShort);
        return 1;
    }
    if (entry.count() > kStartupPasswordMaxLength) {
        showMessage(kMsgLine, msg::kStartPasswordNotTaken);
        return 1;
    }
    value = entry.value();
    entered = 1;
    return 0;
}
