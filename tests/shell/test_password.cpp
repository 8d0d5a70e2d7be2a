// The program password on the in-memory console: the check, the choice of
// a first password, the change, the installation's default, values that
// never match, and the switch to the fail-safe kind with a refused check.
#include <gtest/gtest.h>

#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "programkind.h"
#include "projectchoice.h"
#include "settingsfiles.h"
#include "shell/messages.h"
#include "shell/password.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::ProgramKind;
using testing_support::readFile;
using testing_support::yescryptHash;
namespace ps = testing_support::program_settings;

constexpr uint16_t kFs = testing_support::kFs;
constexpr uint16_t kSt = testing_support::kSt;

// True when the phrase hashes to the stored value, checked here with
// libcrypt apart from the program.
bool verifies(const std::string& phrase, const std::string& hash) {
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(phrase.c_str(), hash.c_str(), data.get(), sizeof *data);
    return result != nullptr && hash == result;
}

std::string otherMethodHash(const std::string& phrase, const char* setting) {
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(phrase.c_str(), setting, data.get(), sizeof *data);
    return result != nullptr && result[0] != '*' ? result : "";
}

// The hash of a phrase by the method of the prefix, at its default cost.
std::string methodHash(const std::string& phrase, const char* prefix) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    if (crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting) == nullptr) return "";
    return otherMethodHash(phrase, setting);
}

class Password : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        session().presentation = session().chosenPresentation = 1;
        session().hardcopyFooter = session().hardcopyHeader = 1;
        session().onlineTimeout = 3;
        session().settingsFlags = 0x30;
        session().busSummary = &g_busSummary;
        setDeliveryColors(session());
        std::memset(g_passwordHash, 0, sizeof g_passwordHash);
        plat::clearCallTrace();
    }

    // The hash that PV_KFS.SET holds; empty without the file.
    std::string hashInFile() {
        const std::string bytes = readFile(programFile(kFailSafeSettingsFile));
        if (bytes.size() < 32 + 253 + 135) return {};
        return std::string(bytes.c_str() + 32 + 253);
    }
    std::string allScreens() const {
        std::string all;
        for (const auto& s : waitScreens) all += s;
        return all;
    }
    static bool shows(const std::string& screen, const std::string& text) {
        return screen.find(text) != std::string::npos;
    }
    uint16_t check(const std::string& text) {
        uint8_t entry[2 * kPasswordEntryBytes] = {};
        entry[0] = static_cast<uint8_t>(text.size());
        std::memcpy(entry + 1, text.data(), text.size());
        return checkProgramPassword(entry, 0);
    }
};

TEST_F(Password, CheckTakesTheRightPasswordInAnyCase) {
    ProgramKind kind(kFs);
    std::strcpy(g_passwordHash, yescryptHash("ABC12").c_str());
    feedKeys(entered("abc13") + entered("abc12"));
    EXPECT_EQ(passwordDialog(0), 0);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_GE(waitScreens.size(), 7u);
    // The password screen with its explanation and the prompt below it.
    const std::string& first = waitScreens.front();
    EXPECT_TRUE(shows(first, "Program password"));
    EXPECT_TRUE(shows(first, "If no password has been chosen yet"));
    EXPECT_TRUE(shows(first, "Password:"));
    EXPECT_TRUE(shows(waitScreens[5], "*****"));
    EXPECT_TRUE(shows(allScreens(), "Wrong password"));
    EXPECT_EQ(g_currentHelpNumber, 0);
}

TEST_F(Password, ChangeNeedsTheOldPasswordAndTheSameNewOneTwice) {
    ProgramKind kind(kFs);
    std::strcpy(g_passwordHash, yescryptHash("OLD1").c_str());
    // An existing settings file keeps everything but the hash, and loses an
    // old password record.
    testing_support::SettingsFile file = testing_support::programSettingsFile(kFs, dir.file("PROJ"));
    file.raw(ps::kPasswordHash, g_passwordHash).raw(ps::kOldPasswordRecord, "OLDRECORD!");
    file.write(programFile(kFailSafeSettingsFile));
    feedKeys(entered("old2") + entered("old1") + entered("new99") + entered("new98") +
             entered("new99"));
    EXPECT_EQ(passwordDialog(1), 0);
    EXPECT_TRUE(allKeysTaken());
    const std::string screens = allScreens();
    EXPECT_TRUE(shows(screens, "Old password:"));
    EXPECT_TRUE(shows(screens, "New password:"));
    EXPECT_TRUE(shows(screens, "Confirm new password:"));
    EXPECT_TRUE(shows(screens, "Wrong password"));
    // No password screen when the password is changed.
    EXPECT_FALSE(shows(screens, "Program password"));

    EXPECT_TRUE(verifies("NEW99", g_passwordHash));
    EXPECT_EQ(hashInFile(), g_passwordHash);
    std::string expected = file.bytes();
    expected.replace(32 + ps::kPasswordHash, 135, std::string(135, '\0'));
    expected.replace(32 + ps::kPasswordHash, std::strlen(g_passwordHash), g_passwordHash);
    expected.replace(32 + ps::kOldPasswordRecord, 10, std::string(10, '\0'));
    EXPECT_EQ(readFile(programFile(kFailSafeSettingsFile)), expected);
    EXPECT_EQ(check("new99"), kPasswordMatches);
    EXPECT_EQ(check("old1"), kPasswordDiffers);
}

TEST_F(Password, ShortPasswordsAndEsc) {
    ProgramKind kind(kFs);
    std::strcpy(g_passwordHash, yescryptHash("AB").c_str());
    feedKeys(entered("a") + std::vector{kEsc});
    EXPECT_EQ(passwordDialog(0), 1);
    EXPECT_TRUE(shows(allScreens(), "at least 2 characters"));
    // Esc at the check leaves no program kind.
    clearMessageLines();
    feedKeys({kEsc});
    EXPECT_EQ(passwordGate(0x30), 1);
    EXPECT_EQ(g_programKind, 0);
}

TEST_F(Password, StandardProgramHasNoPassword) {
    ProgramKind kind(kSt);
    console.clearLogs();
    EXPECT_EQ(passwordDialog(1), 0);
    EXPECT_EQ(passwordGate(0x30), 0);
    EXPECT_EQ(g_programKind, kSt);
    EXPECT_TRUE(console.rectWrites().empty());
}

TEST_F(Password, FirstCheckWithoutAnyPasswordChoosesOne) {
    ProgramKind kind(kFs);
    feedKeys(entered("first1") + entered("first2") + entered("first1"));
    EXPECT_EQ(passwordDialog(0), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_TRUE(shows(waitScreens.front(), "Program password"));
    EXPECT_TRUE(shows(waitScreens.front(), "New password:"));
    EXPECT_TRUE(shows(allScreens(), "Confirm new password:"));
    // The prompts leave the explanation of the screen free.
    for (const std::string& screen : waitScreens) {
        EXPECT_TRUE(shows(screen, "choose one now and enter it a second time to confirm it."));
        EXPECT_TRUE(shows(screen, "A password has 2 to 8 characters; case does not matter."));
    }
    EXPECT_FALSE(shows(allScreens(), " Password:"));
    // Written at once, in a whole settings file.
    EXPECT_EQ(readFile(programFile(kFailSafeSettingsFile)).size(), 1032u);
    EXPECT_EQ(hashInFile().substr(0, 3), "$y$");
    EXPECT_TRUE(verifies("FIRST1", hashInFile()));

    // Esc while choosing refuses as at a check.
    std::memset(g_passwordHash, 0, sizeof g_passwordHash);
    feedKeys({kEsc});
    EXPECT_EQ(passwordGate(0x30), 1);
    EXPECT_EQ(g_programKind, 0);
}

TEST_F(Password, InstallationDefaultIsAcceptedAndThenStored) {
    ProgramKind kind(kFs);
    const std::string hash = yescryptHash("DEFAULT");
    dir.write(kDefaultPasswordFile, hash + " \r\nsecond line\r\n");
    feedKeys(entered("wrong") + entered("Default"));
    EXPECT_EQ(passwordDialog(0), 0);
    EXPECT_FALSE(shows(waitScreens.front(), "New password:"));
    EXPECT_STREQ(g_passwordHash, hash.c_str());
    EXPECT_EQ(hashInFile(), hash);
    // From now on the stored one counts, whatever the default says.
    dir.write(kDefaultPasswordFile, yescryptHash("OTHER") + "\n");
    EXPECT_EQ(check("default"), kPasswordMatches);
    EXPECT_EQ(check("other"), kPasswordDiffers);
}

// A stored value must be a yescrypt hash: a value of an older method, or a
// damaged one, never matches, even the entry it was made from.
TEST_F(Password, DamagedOrForeignValuesNeverMatch) {
    ProgramKind kind(kFs);
    const std::string yescrypt = yescryptHash("ABC");
    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"MD5 hash of the entry", otherMethodHash("ABC", "$1$saltsalt$")},
        {"DES hash of the entry", otherMethodHash("ABC", "ab")},
        {"the entry itself", "ABC"},
        {"method only", "$y$"},
        {"yescrypt cut short", yescrypt.substr(0, yescrypt.size() - 5)},
        {"no terminating zero", yescrypt + std::string(135 - yescrypt.size(), 'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.value.empty());
        std::memcpy(g_passwordHash, c.value.data(), std::min<size_t>(c.value.size(), 135));
        if (c.value.size() < 135) g_passwordHash[c.value.size()] = '\0';
        EXPECT_EQ(check("abc"), kPasswordDiffers);
        EXPECT_EQ(check("ABC"), kPasswordDiffers);
    }
    // An installation default that is no yescrypt hash cannot be checked.
    std::memset(g_passwordHash, 0, sizeof g_passwordHash);
    dir.write(kDefaultPasswordFile, otherMethodHash("ABC", "$1$saltsalt$") + "\n");
    EXPECT_EQ(check("abc"), kPasswordUnusable);
    EXPECT_STREQ(g_passwordHash, "");
    std::memcpy(g_passwordHash, yescrypt.c_str(), yescrypt.size() + 1);
    EXPECT_EQ(check("abc"), kPasswordMatches);
}

// The hashes that may be checked, and those whose cost or form the program
// did not choose: a stored value of those is never handed to libcrypt, even
// when it is the right password's hash.
struct HashCase {
    const char* what;
    std::string value;
};

std::vector<HashCase> refusedHashes() {
    const std::string own = yescryptHash("ABC", kPasswordHashCost);
    const size_t saltEnd = own.rfind('$');
    return {
        {"raised cost, made by libcrypt", yescryptHash("ABC", kPasswordHashCost + 1)},
        {"lowered cost, made by libcrypt", yescryptHash("ABC", kPasswordHashCost - 1)},
        {"lowest cost", yescryptHash("ABC", 1)},
        {"cost raised by a few letters", "$y$jFT" + own.substr(6)},
        {"cost field with more parameters", "$y$j9T5" + own.substr(6)},
        {"hash cut short", own.substr(0, own.size() - 5)},
        {"hash cut after the salt", own.substr(0, saltEnd + 1)},
        {"cut in the salt", own.substr(0, 12)},
        {"cut in the cost", "$y$j9"},
        {"no salt", "$y$j9T$$" + own.substr(saltEnd + 1)},
        {"hash one character longer", own + "A"},
        {"a character outside the hash alphabet", own.substr(0, own.size() - 1) + "*"},
        {"MD5", methodHash("ABC", "$1$")},
        {"SHA-512", methodHash("ABC", "$6$")},
        {"scrypt", methodHash("ABC", "$7$")},
        {"GOST yescrypt", methodHash("ABC", "$gy$")},
    };
}

TEST_F(Password, OnlyHashesOfTheProgramsOwnCostAreChecked) {
    ProgramKind kind(kFs);
    // What the program writes, what libcrypt and `mkpasswd -m yescrypt`
    // write by default, and a salt of another length.
    const std::string own = yescryptHash("ABC", kPasswordHashCost);
    for (const std::string& value :
         {own, yescryptHash("ABC"), own.substr(0, 7) + "ab" + own.substr(own.rfind('$'))}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(isAcceptedPasswordHash(value.c_str(), value.size() + 1));
    }
    EXPECT_EQ(own.substr(0, 7), "$y$j9T$");
    std::strcpy(g_passwordHash, own.c_str());
    EXPECT_EQ(check("abc"), kPasswordMatches);

    for (const HashCase& c : refusedHashes()) {
        SCOPED_TRACE(c.what + std::string(": ") + c.value);
        ASSERT_FALSE(c.value.empty());
        ASSERT_LT(c.value.size(), 135u);
        EXPECT_FALSE(isAcceptedPasswordHash(c.value.c_str(), c.value.size() + 1));
        std::memset(g_passwordHash, 0, sizeof g_passwordHash);
        std::memcpy(g_passwordHash, c.value.data(), c.value.size());
        EXPECT_EQ(check("abc"), kPasswordDiffers);
    }
}

// Such a hash in PV_KFS.SET makes the settings file damaged: reported, kept
// in a copy, and not used, so that no password is checked against it; with
// no default the user chooses a first password.
TEST_F(Password, SettingsWithARefusedHashAreDamaged) {
    const std::string copyName = std::string(kFailSafeSettingsFile) + kDamagedCopySuffix;
    for (const HashCase& c : refusedHashes()) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(kFs);
        testing_support::SettingsFile file = testing_support::programSettingsFile(kFs, dir.file("PROJ"));
        file.raw(ps::kPasswordHash, c.value);
        file.write(programFile(kFailSafeSettingsFile));
        waitScreens.clear();
        feedKeys({kEsc});
        EXPECT_EQ(readSettings(0, session(), context()), 0);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_EQ(waitScreens.size(), 1u);
        EXPECT_TRUE(shows(waitScreens[0], "PV_KFS.SET is damaged: defaults used. Contents kept in PV_KFS.SET.damaged"))
            << waitScreens[0];
        EXPECT_TRUE(shows(waitScreens[0], "New password:"));
        EXPECT_EQ(g_programKind, 0);
        EXPECT_STREQ(g_passwordHash, "");
        EXPECT_EQ(readFile(programFile(copyName)), file.bytes());
        EXPECT_EQ(readFile(programFile(kFailSafeSettingsFile)), file.bytes());
        std::filesystem::remove(programFile(copyName));
        clearMessageLines();
    }
}

// A default password file whose hash may not be checked is reported at
// each try and never accepted: the installation meant a password, so none
// can be chosen in its place.
TEST_F(Password, DamagedDefaultPasswordIsReportedAndNeverAccepted) {
    ProgramKind kind(kFs);
    for (const HashCase& c : refusedHashes()) {
        SCOPED_TRACE(c.what);
        dir.write(kDefaultPasswordFile, c.value + "\n");
        waitScreens.clear();
        feedKeys(entered("abc") + std::vector{kEsc});
        EXPECT_EQ(passwordDialog(0), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_FALSE(shows(allScreens(), "New password:"));
        EXPECT_TRUE(shows(allScreens(), "PV_KFS.PWD is damaged: the default password cannot be checked."));
        EXPECT_FALSE(shows(allScreens(), "Wrong password"));
        EXPECT_STREQ(g_passwordHash, "");
        clearMessageLines();
    }
    // A default line too long for the hash field, and an empty one.
    for (const std::string& line : {std::string(200, 'y'), std::string()}) {
        dir.write(kDefaultPasswordFile, line + "\n");
        EXPECT_EQ(check("abc"), kPasswordUnusable);
    }
}

// The switch from the standard to the fail-safe kind asks for the password
// before anything of the fail-safe project is read.
TEST_F(Password, SwitchToFailSafeReadsTheProjectOnlyAfterTheRightPassword) {
    const std::string hash = yescryptHash("SAFE");
    testing_support::copyListTemplate(dir.path());
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right password" : "Esc");
        ProgramKind kind(kSt);
        testing_support::SettingsFile file = testing_support::programSettingsFile(kFs, dir.file("PROJ"));
        file.raw(ps::kPasswordHash, hash).text(ps::kLastBlock, "OB001");
        file.write(programFile(kFailSafeSettingsFile));
        testing_support::projectSettingsFile(kFs).text(testing_support::project_settings::kLastBlock, "OB001")
            .write(projectFile(kProjectSettingsFile));
        // A standard program without a project.
        session().projectPath[0] = '\0';
        g_projectState = 7;
        g_mainInfoWindowOpen = 0;
        plat::clearCallTrace();
        clearControllerParameterArea();
        feedKeys(right ? entered("safe") : std::vector<plat::InputEvent>{kEsc});
        EXPECT_EQ(writeSettings(45, session(), context()), 1);
        EXPECT_TRUE(allKeysTaken());
        const auto t = trace();
        auto has = [&](const std::string& prefix) {
            return std::any_of(t.begin(), t.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        };
        EXPECT_EQ(g_programKind, right ? kFs : 0);
        // The project's controller parameters are taken: a project without
        // DB002 keeps those of its settings file, converted.
        EXPECT_EQ(g_controllerParams.configFormat, right ? 0x10 : 0);
        EXPECT_EQ(has("checkLinkedProgramFile"), right);
        // The project named by the fail-safe settings is opened: its
        // directory is entered.
        EXPECT_EQ(plat::currentDirectory() == dir.file("PROJ"), right);
        plat::changeDirectory(dir.path());
        EXPECT_EQ(g_mainInfoWindowOpen, right ? 1 : 0);
        showSettingsInfo(0);
        clearMessageLines();
    }
}

}  // namespace
