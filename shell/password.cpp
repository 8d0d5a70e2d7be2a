// The program password: its check at the start of fail-safe work, the
// choice of a first password, its change, and its storage as a salted
// yescrypt hash.
//
// The password is never kept recoverably: PV_KFS.SET holds the hash that
// libcrypt makes of the upper-cased password with a fresh salt, and a typed
// entry is checked by hashing it with the stored setting and comparing the
// results in constant time.  Only a stored value of the yescrypt method
// ("$y$") can match; libcrypt would otherwise take any other string as the
// setting of an older, weaker method.  Entries are wiped after use.
//
// The cost of a check is the program's choice, not the file's: a hash is
// checked only when its cost parameters are those the program writes
// (kPasswordHashCost, "j9T": 16 MiB, well under a second) or those of
// libcrypt's default, which `mkpasswd -m yescrypt` writes ("j9T" as well
// with the libcrypt of today).  A value with other parameters (a raised
// cost would take minutes and gigabytes), cut short, or of another method
// is a damaged record and never reaches libcrypt.
#include "shell/password.h"

#include <crypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

char g_passwordHash[kPasswordHashBytes] = {};

namespace {

constexpr uint16_t kFailSafe = 2;
constexpr const char* kHashMethod = "$y$";
constexpr size_t kHashMethodLength = 3;
// A default password file is read this far; its first line is the hash.
constexpr size_t kDefaultFileLimit = 512;
// The old password record of the settings block, record offset 558.
constexpr int kOldPasswordRecord = 558;
constexpr int kOldPasswordRecordBytes = 10;

// The states of the dialog: the prompt of each is line (state + 8) of the
// password texts.
enum DialogState : uint16_t { kOldPassword = 1, kNewPassword = 2, kConfirmPassword = 3, kCheck = 4 };
constexpr uint16_t kMaskLine = 6;
constexpr uint16_t kBigWindowTitleLines = 2;
constexpr uint16_t kFirstExplanationLine = 2;
constexpr uint16_t kLastExplanationLine = 5;
constexpr uint8_t kFirstTakenKey = 0x30;
constexpr uint8_t kLastTakenKey = 0x7A;

// The default password was taken over as the stored one: it is saved with
// the first check that it passes.
bool g_defaultTakenOver = false;

void wipe(void* buffer, size_t size) { explicit_bzero(buffer, size); }

// The characters of an entry, letters a-z turned into A-Z (up to 8).
void foldEntry(uint8_t* entry) {
    const int length = std::min<int>(entry[0], kPasswordMaxLength);
    for (int i = 1; i <= length; ++i)
        if (entry[i] >= 'a' && entry[i] <= 'z') entry[i] = static_cast<uint8_t>(entry[i] - 'a' + 'A');
}

// libcrypt's work area: large, and it holds the phrase while it hashes.
struct CryptArea {
    CryptArea() : data(std::make_unique<crypt_data>()) {}
    ~CryptArea() { wipe(data.get(), sizeof *data); }
    std::unique_ptr<crypt_data> data;
};

// The characters of a yescrypt salt and hash.
bool isHashText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z');
    });
}

// The characters of a yescrypt hash of 32 bytes.
constexpr size_t kHashTextLength = 43;

// The cost parameters of a yescrypt setting made with the count: the text
// between "$y$" and the next '$'; empty when libcrypt makes none.
std::string costParameters(unsigned long count) {
    const char salt[16] = {};
    char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    if (crypt_gensalt_rn(kHashMethod, count, salt, sizeof salt, setting, sizeof setting) == nullptr)
        return {};
    const std::string_view text(setting);
    if (text.substr(0, kHashMethodLength) != kHashMethod) return {};
    const size_t end = text.find('$', kHashMethodLength);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(kHashMethodLength, end - kHashMethodLength));
}

// The accepted cost parameters: the program's own and libcrypt's default.
const std::array<std::string, 2>& acceptedCosts() {
    static const std::array<std::string, 2> costs{costParameters(kPasswordHashCost),
                                                  costParameters(0)};
    return costs;
}

// Equal texts, compared without an early end at the first difference.
bool sameInConstantTime(const char* a, const char* b) {
    const size_t length = std::strlen(a);
    if (length != std::strlen(b)) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool phraseMatches(const char* phrase, const char* stored, size_t storedSize) {
    if (!isAcceptedPasswordHash(stored, storedSize)) return false;
    CryptArea area;
    const char* result = crypt_rn(phrase, stored, area.data.get(), sizeof *area.data);
    if (result == nullptr || result[0] == '*') return false;
    return sameInConstantTime(result, stored);
}

// A new salted hash of the phrase into the hash field: false when libcrypt
// cannot make one.
bool makeHash(const char* phrase, char* hash) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    if (crypt_gensalt_rn(kHashMethod, kPasswordHashCost, nullptr, 0, setting, sizeof setting) == nullptr)
        return false;
    CryptArea area;
    const char* result = crypt_rn(phrase, setting, area.data.get(), sizeof *area.data);
    if (result == nullptr || result[0] == '*' || std::strlen(result) >= kPasswordHashBytes) return false;
    std::memset(hash, 0, kPasswordHashBytes);
    std::memcpy(hash, result, std::strlen(result));
    return true;
}

bool defaultPasswordExists() {
    const std::string path = locatedProgramFile(kDefaultPasswordFile);
    return !path.empty() && plat::fileExists(path);
}

enum class DefaultHash { Missing, Accepted, Damaged };

// The first line of the default password file, blanks at its end removed,
// into the hash field when it is a hash that may be checked.  A line that
// does not fit the field, or holds no accepted hash, makes the file damaged.
DefaultHash readDefaultHash(char* hash) {
    const std::string path = locatedProgramFile(kDefaultPasswordFile);
    if (path.empty()) return DefaultHash::Missing;
    const int handle = plat::fileOpen(path, plat::kOpenRead);
    if (handle < 0) return DefaultHash::Missing;
    std::array<char, kDefaultFileLimit> text{};
    const int got = plat::fileRead(handle, text.data(), text.size());
    plat::fileClose(handle);
    std::string line(text.data(), static_cast<size_t>(std::max(got, 0)));
    line = line.substr(0, line.find_first_of("\r\n"));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.size() >= kPasswordHashBytes || !isAcceptedPasswordHash(line.c_str(), line.size() + 1))
        return DefaultHash::Damaged;
    std::memset(hash, 0, kPasswordHashBytes);
    std::memcpy(hash, line.data(), line.size());
    return DefaultHash::Accepted;
}

// The characters of an entry as a text.
void entryText(const uint8_t* entry, char* text) {
    const int length = std::min<int>(entry[0], kPasswordMaxLength);
    std::memcpy(text, entry + 1, static_cast<size_t>(length));
    text[length] = '\0';
}

// A copy of a line of the password texts (a line handed out is valid only
// until the next one is asked for).
std::string lineOf(uint16_t line, MessageLineRecord& texts) {
    const char* text = getMessageLine(line, texts);
    return text != nullptr ? text : "";
}

// The big window of the check: the title lines and the explanation.
bool openPasswordScreen(MessageLineRecord& texts, uint16_t& window) {
    window = kWinOnTop;
    if (!setwindow(&window, g_colorEditorPassive, 2, g_colorEditorActive, 2, 2, 70, 21)) return false;
    const auto handle = static_cast<int16_t>(window);
    for (uint16_t line = 0; line < kBigWindowTitleLines; ++line) {
        const std::string text = lineOf(line, texts);
        win_writeText(handle, static_cast<int16_t>((71 - static_cast<int>(text.size())) / 2),
                      static_cast<int16_t>(2 + line), kAttrWindow, text.c_str());
    }
    std::vector<std::string> block;
    size_t widest = 0;
    for (uint16_t line = kFirstExplanationLine; line <= kLastExplanationLine; ++line) {
        block.push_back(lineOf(line, texts));
        widest = std::max(widest, block.back().size());
    }
    const auto column = static_cast<int16_t>((71 - static_cast<int>(widest)) / 2);
    for (size_t i = 0; i < block.size(); ++i)
        win_writeText(handle, column, static_cast<int16_t>(10 + i), kAttrWindow, block[i].c_str());
    win_show(handle);
    return true;
}

// Reads one password into the entry at the prompt of the state.  The
// check's prompt stands centred below the password screen; so do the
// prompts of a first password, which is chosen on that screen.  The
// prompts of a change stand at the right.  False when Esc (or a window
// that cannot be made) ends the dialog.
bool readPasswordEntry(MessageLineRecord& texts, uint16_t state, bool onScreen, uint8_t* entry) {
    const std::string prompt = lineOf(static_cast<uint16_t>(state + 8), texts);
    const std::string mask = lineOf(kMaskLine, texts);
    const auto length = static_cast<int16_t>(prompt.size());
    const auto w = std::max<int16_t>(length, kPasswordMaxLength);
    const auto width = static_cast<int16_t>(w + 6);
    const bool centred = state == kCheck || onScreen;
    const int16_t x = centred ? static_cast<int16_t>((68 - w) / 2) : int16_t{45};
    const int16_t y = centred ? int16_t{17} : int16_t{14};
    uint16_t window = kWinOnTop;
    if (!setwindow(&window, g_colorEditorPassive, 2, g_colorEditorActive, x, y, width, 3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    const auto handle = static_cast<int16_t>(window);
    const auto maskColumn =
        static_cast<int16_t>(length >= kPasswordMaxLength ? (length - kPasswordMaxLength) / 2 + 3 : 3);
    win_writeText(handle, static_cast<int16_t>((w - length) / 2 + 3), 0, kAttrWindow, prompt.c_str());
    win_writeText(handle, maskColumn, 1, kAttrWindow, mask.c_str());
    win_show(handle);
    g_currentHelpNumber = state == kCheck ? help::kCheckPassword : help::kChangePassword;

    const char blank[2] = {mask.empty() ? '_' : mask[0], '\0'};
    std::memset(entry, 0, kPasswordEntryBytes);
    int count = 0;
    bool accepted = true;
    while (count < kPasswordMaxLength) {
        win_setCursor(handle, static_cast<int16_t>(maskColumn + count), 1);
        const uint16_t key = rkeyin();
        if (key == kKeyEnter) break;
        if (key == kKeyEsc) {
            accepted = false;
            break;
        }
        if (key == kKeyHome) {
            std::memset(entry, 0, kPasswordEntryBytes);
            count = 0;
            win_writeText(handle, maskColumn, 1, kAttrWindow, mask.c_str());
        } else if (key == kKeyBackspace || key == kKeyLeft || key == kKeyDel) {
            if (count > 0) {
                --count;
                entry[1 + count] = 0;
                win_writeText(handle, static_cast<int16_t>(maskColumn + count), 1, kAttrWindow, blank);
            }
        } else if (key >= kFirstTakenKey && key <= kLastTakenKey) {
            entry[1 + count] = static_cast<uint8_t>(key);
            win_writeText(handle, static_cast<int16_t>(maskColumn + count), 1, kAttrWindow, "*");
            ++count;
        }
    }
    entry[0] = static_cast<uint8_t>(count);
    win_close(handle);
    return accepted;
}

}  // namespace

bool isAcceptedPasswordHash(const char* stored, size_t size) {
    const void* end = std::memchr(stored, 0, size);
    if (end == nullptr) return false;
    // "$y$" cost "$" salt "$" hash
    std::string_view text(stored, static_cast<size_t>(static_cast<const char*>(end) - stored));
    if (text.substr(0, kHashMethodLength) != kHashMethod) return false;
    text.remove_prefix(kHashMethodLength);
    const size_t costEnd = text.find('$');
    if (costEnd == std::string_view::npos) return false;
    const std::string_view cost = text.substr(0, costEnd);
    const auto& costs = acceptedCosts();
    if (cost.empty() || std::find(costs.begin(), costs.end(), cost) == costs.end()) return false;
    text.remove_prefix(costEnd + 1);
    const size_t saltEnd = text.find('$');
    if (saltEnd == std::string_view::npos || saltEnd == 0) return false;
    const std::string_view salt = text.substr(0, saltEnd);
    const std::string_view hash = text.substr(saltEnd + 1);
    return isHashText(salt) && hash.size() == kHashTextLength && isHashText(hash);
}

uint16_t checkProgramPassword(uint8_t* entry, uint16_t mode) {
    foldEntry(entry);
    char text[kPasswordMaxLength + 1] = {};
    entryText(entry, text);
    uint16_t result = kPasswordDiffers;
    if (mode == 0) {
        // No password chosen: the installation's default stands in, when
        // its file holds a hash that may be checked.
        bool unusable = false;
        if (g_passwordHash[0] == '\0') {
            char hash[kPasswordHashBytes] = {};
            switch (readDefaultHash(hash)) {
                case DefaultHash::Accepted:
                    std::memcpy(g_passwordHash, hash, kPasswordHashBytes);
                    g_defaultTakenOver = true;
                    break;
                case DefaultHash::Damaged: unusable = true; break;
                case DefaultHash::Missing: break;
            }
        }
        if (unusable) {
            result = kPasswordUnusable;
        } else if (phraseMatches(text, g_passwordHash, kPasswordHashBytes)) {
            result = kPasswordMatches;
            if (g_defaultTakenOver) {
                g_defaultTakenOver = false;
                savePasswordHash();
            }
        }
    } else {
        const uint8_t* copy = entry + kPasswordEntryBytes;
        const int length = std::min<int>(entry[0], kPasswordMaxLength);
        const bool equal = entry[0] == copy[0] &&
                           std::memcmp(entry + 1, copy + 1, static_cast<size_t>(length)) == 0;
        if (equal) {
            char hash[kPasswordHashBytes];
            if (makeHash(text, hash)) {
                std::memcpy(g_passwordHash, hash, kPasswordHashBytes);
                g_defaultTakenOver = false;
                savePasswordHash();
                result = kPasswordMatches;
            } else {
                result = kPasswordNotStored;
            }
        }
    }
    wipe(text, sizeof text);
    return result;
}

uint16_t savePasswordHash() {
    const std::string path = locatedProgramFile(kFailSafeSettingsFile);
    if (path.empty() || g_startBlock == nullptr) return 0;
    if (!makeReplaceable(path.c_str(), 1)) {
        showMessage(kMsgLine, msg::kFileNotWritten, path.c_str());
        return 0;
    }
    // A damaged file is written over only when its contents are kept in a
    // copy, and then whole, from the settings of the run.
    const DamagedSettings damaged = keepDamagedSettings(path, kFailSafe);
    if (damaged == DamagedSettings::NotKept) {
        showMessage(kMsgLine, msg::kFileNotWritten, path.c_str());
        return 0;
    }
    std::vector<uint8_t> content;
    const bool whole =
        damaged == DamagedSettings::None && readFileStart(path, kLargestSettingsFile, content) &&
        content.size() < kLargestSettingsFile &&
        content.size() >= static_cast<size_t>(kFileHeaderSize + kOldPasswordRecord + kOldPasswordRecordBytes);
    if (whole) {
        // Only the hash changes, and an old password record goes.
        std::memcpy(content.data() + kFileHeaderSize + kPasswordHashOffset, g_passwordHash,
                    kPasswordHashBytes);
        std::memset(content.data() + kFileHeaderSize + kOldPasswordRecord, 0, kOldPasswordRecordBytes);
    } else {
        // No whole settings file yet: the settings of the run with the hash.
        SessionRecord& session = g_startBlock->sessionRecord;
        session.settingsFlags |= 0x30;
        std::array<uint8_t, kProgramSettingsRecord> record;
        buildProgramSettingsRecord(session, kFailSafe, record.data());
        const auto header = fileHeaderBytes(session);
        content.assign(header.begin(), header.end());
        content.insert(content.end(), record.begin(), record.end());
    }
    if (plat::replaceFile(path, content) != 0) {
        showMessage(kMsgLine, msg::kFileNotWritten, path.c_str());
        return 0;
    }
    return 1;
}

namespace {

// Checks an entry against the stored password; a wrong one, or a default
// password file that cannot be checked, is reported.
bool entryMatches(uint8_t* entry) {
    switch (checkProgramPassword(entry, 0)) {
        case kPasswordMatches: return true;
        case kPasswordUnusable:
            showMessage(kMsgLine, msg::kDefaultPasswordDamaged, kDefaultPasswordFile);
            return false;
        default: showMessage(kMsgLine, msg::kWrongPassword); return false;
    }
}

}  // namespace

uint16_t passwordDialog(uint16_t mode) {
    if (g_programKind != kFailSafe) return 0;
    const uint16_t savedHelp = g_currentHelpNumber;
    MessageLineBuffer<2000> buffer;
    MessageLineRecord& texts = buffer.record;
    loadMessageLines(msg::kStartScreenTexts, texts);

    uint16_t state = mode == 0 ? kCheck : kOldPassword;
    // Nothing to check against yet: the first password is chosen.
    if (mode == 0 && g_passwordHash[0] == '\0' && !defaultPasswordExists()) state = kNewPassword;

    uint16_t screen = 0;
    const bool screenOpen = mode == 0 && openPasswordScreen(texts, screen);

    uint8_t entry[2 * kPasswordEntryBytes] = {};
    uint16_t result = 0;
    for (bool asking = true; asking;) {
        if (!readPasswordEntry(texts, state, screenOpen, entry)) {
            result = 1;
            break;
        }
        if (entry[0] < kPasswordMinLength) {
            showMessage(kMsgLine, msg::kPasswordTooShort);
            continue;
        }
        switch (state) {
            case kOldPassword:
                if (entryMatches(entry)) state = kNewPassword;
                break;
            case kNewPassword:
                foldEntry(entry);
                std::memcpy(entry + kPasswordEntryBytes, entry, kPasswordEntryBytes);
                state = kConfirmPassword;
                break;
            case kConfirmPassword:
                switch (checkProgramPassword(entry, 1)) {
                    case kPasswordMatches: asking = false; break;
                    case kPasswordNotStored:
                        showMessage(kMsgLine, msg::kInternalError, "password: crypt");
                        result = 1;
                        asking = false;
                        break;
                    default: showMessage(kMsgLine, msg::kWrongPassword); break;
                }
                break;
            default:
                if (entryMatches(entry)) asking = false;
                break;
        }
    }
    wipe(entry, sizeof entry);
    if (screenOpen) win_close(static_cast<int16_t>(screen));
    g_currentHelpNumber = savedHelp;
    return result;
}

uint16_t passwordGate(uint16_t flags) {
    if ((flags & 0x10) == 0 || g_programKind != kFailSafe) return 0;
    const uint16_t result = passwordDialog(flags & 0x0F);
    if ((flags & 0x20) && result == 1) g_programKind = 0;
    return result;
}
