// Every message number that the program can show has a text in the
// message file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "buscfg/messages.h"
#include "lad/messages.h"
#include "print/messages.h"
#include "lang/messages.h"
#include "link/messages.h"
#include "online/messages.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/message.h"
#include "ui/messages.h"
#include "ui/ui.h"
#include "programfixture.h"
#include "testsupport.h"

namespace {

// The shipped text files, indexed by the program's own indexer in a fresh
// program directory and read through its own reader.
class ShippedTexts : public testing_support::ProgramFixture {
protected:
    // The order matters: the texts have to be in the program directory, and that directory has to
    // be set, before abhilfe runs there. The message files are opened last. A failing ASSERT
    // returns from SetUp at once, so openMessageFiles is not reached and the test body does not
    // run.
    void SetUp() override {
        ProgramFixture::SetUp();
        dir.copyProgramTexts();
        setProgramDirectoryText(dir.path().c_str());
        ASSERT_EQ(abhilfe(0x1002), 0);
        ASSERT_EQ(abhilfe(0x22C4), 0);
        openMessageFiles();
    }
    // Undoes SetUp in reverse, closing the files before the base class takes its part down. gtest
    // calls this even when an assertion ended SetUp early, so closeMessageFiles can run without
    // the matching open.
    void TearDown() override {
        closeMessageFiles();
        ProgramFixture::TearDown();
    }
    // True when the help file has a text that is not blank for the number,
    // found through the index that the indexer built.
    bool hasHelpText(uint16_t number) {
        // The index is read on the first question and kept in helpTexts_. gtest makes a new
        // fixture object for each test, so no test sees the texts of another.
        if (helpTexts_.empty()) readHelpIndex();
        auto it = helpTexts_.find(number);
        // A number that is in the index but leads only to spaces, tabs, line ends or the DOS
        // end-of-file character 0x1A counts as having no text.
        return it != helpTexts_.end() &&
               it->second.find_first_not_of(" \t\r\n\x1A") != std::string::npos;
    }

private:
    // The index starts with a two-byte count, followed by records of six bytes: the number in two
    // bytes and the offset of its text in four, low byte first. Record 3 starts at 2 + 6 * 3 = 20,
    // with its number at 20 and its offset at 22.
    void readHelpIndex() {
        const std::string index = testing_support::readFile(dir.file("JEHKX.IND"));
        const std::string text = testing_support::readFile(dir.file("JEHKX.TXT"));
        // Without a whole count the map stays empty, and hasHelpText then answers false for every
        // number.
        if (index.size() < 2) return;
        // The inner cast keeps bytes from 0x80 up positive. Where char is signed, 0xE9 would
        // otherwise widen to 0xFFFFFFE9 and spoil the values put together with the shifts.
        auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(index[i])); };
        const uint32_t count = byte(0) | byte(1) << 8;
        // The second condition stops at the last whole record when the count promises more than
        // the file holds.
        for (uint32_t r = 0; r < count && 2 + 6 * r + 6 <= index.size(); ++r) {
            const size_t at = 2 + 6 * r;
            // The bytes 10 02 00 00, for example, give 0x10 | 0x02 << 8 = 0x210, offset 528.
            const uint32_t offset =
                byte(at + 2) | byte(at + 3) << 8 | byte(at + 4) << 16 | byte(at + 5) << 24;
            // An offset past the end of the text file is passed over, so its number counts as
            // missing. The text runs up to the next '@'. Without one, find gives npos and substr
            // cuts the oversized length at the end of the file. If a number occurs twice, the
            // later record wins.
            if (offset < text.size())
                helpTexts_[static_cast<uint16_t>(byte(at) | byte(at + 1) << 8)] =
                    text.substr(offset, text.find('@', offset) - offset);
        }
    }
    std::map<uint16_t, std::string> helpTexts_;
};

// Joins the lists in order and keeps duplicates, so a number in two lists is checked twice. The
// message tests see only what is joined here: a new list has to be added, or its numbers go
// unchecked.
std::vector<uint16_t> allMessageNumbers() {
    std::vector<uint16_t> numbers;
    numbers.insert(numbers.end(), std::begin(msg::kShellMessages), std::end(msg::kShellMessages));
    numbers.insert(numbers.end(), std::begin(msg::kUiMessages), std::end(msg::kUiMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLangMessages), std::end(msg::kLangMessages));
    numbers.insert(numbers.end(), std::begin(msg::kOnlineMessages), std::end(msg::kOnlineMessages));
    numbers.insert(numbers.end(), std::begin(msg::kDocMessages), std::end(msg::kDocMessages));
    numbers.insert(numbers.end(), std::begin(msg::kBusMessages), std::end(msg::kBusMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLinkMessages), std::end(msg::kLinkMessages));
    numbers.insert(numbers.end(), std::begin(msg::kRewiringMessages), std::end(msg::kRewiringMessages));
    numbers.insert(numbers.end(), std::begin(msg::kControllerProgramMessages),
                   std::end(msg::kControllerProgramMessages));
    numbers.insert(numbers.end(), std::begin(msg::kCompareMessages), std::end(msg::kCompareMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadMessages), std::end(msg::kLadMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadEditorMessages), std::end(msg::kLadEditorMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadInsertionMessages), std::end(msg::kLadInsertionMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadOperandMessages), std::end(msg::kLadOperandMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadStatusMessages), std::end(msg::kLadStatusMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadRowMessages), std::end(msg::kLadRowMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadOutputMessages), std::end(msg::kLadOutputMessages));
    numbers.insert(numbers.end(), std::begin(msg::kLadDeletionMessages), std::end(msg::kLadDeletionMessages));
    return numbers;
}

TEST_F(ShippedTexts, EveryMessageNumberTheCodeCanShowHasAText) {
    // EXPECT lets the loop go on after a failure, so one run names all the missing numbers.
    for (uint16_t number : allMessageNumbers()) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
}

TEST_F(ShippedTexts, MessagesWithHelpOfTheirOwnHaveIt) {
    for (uint16_t number : allMessageNumbers()) {
        const auto& own = msg::kMessagesWithOwnHelp;
        // The walk is over the joined lists, so a number in kMessagesWithOwnHelp is checked when
        // one of those lists has it too.
        if (std::find(std::begin(own), std::end(own), number) == std::end(own)) continue;
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text for message " << number;
    }
}

// Help numbers of 0, 8078 and above 10000 mean "no help".
bool needsHelpText(uint16_t help) { return help != 0 && help != 8078 && help <= 10000; }

TEST_F(ShippedTexts, EveryMenuItemHasItsHelpText) {
    // The check sits in a callback, where a fatal assertion would leave only the lambda and not
    // the test. EXPECT records the failure and the walk continues with the next item.
    forEachPopupHelpNumber([&](uint16_t menu, int16_t item, uint16_t help) {
        if (needsHelpText(help)) {
            EXPECT_TRUE(hasHelpText(help))
                << "JEHKX.TXT has no help text " << help << " (popup menu " << menu << ", item "
                << item << ")";
        }
    });
    forEachPulldownHelpNumber([&](int record, int item, uint16_t help) {
        if (needsHelpText(help)) {
            EXPECT_TRUE(hasHelpText(help))
                << "JEHKX.TXT has no help text " << help << " (pull-down " << record << ", item "
                << item << ")";
        }
    });
}

// These lists are checked without needsHelpText, so the values that mean "no help" for a menu item
// would fail here and do not belong in them.
TEST_F(ShippedTexts, EveryHelpNumberTheCodeSetsHasAText) {
    for (uint16_t number : help::kShellHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kDocHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kLangHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kOnlineHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kLinkHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kRewiringHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kControllerProgramHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kCompareHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kLadHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kLadEditorHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kBusHelp)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kViewHelps)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kFormHelps)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
    for (uint16_t number : help::kValueEntryHelps)
        EXPECT_TRUE(hasHelpText(number)) << "JEHKX.TXT has no help text " << number;
}

TEST_F(ShippedTexts, StartScreenTextHasItsThirteenLines) {
    MessageLineBuffer<2000> lines;
    // Fatal, because the checks below read the record that this call fills.
    ASSERT_EQ(loadMessageLines(msg::kStartScreenTexts, lines.record), 1);
    EXPECT_EQ(lines.record.lineCount, 13);
    EXPECT_STREQ(getMessageLine(0, lines.record), "ZLK Programmer");
    EXPECT_STREQ(getMessageLine(8, lines.record), "");
    EXPECT_EQ(getMessageLineLength(6, lines.record), 8);
}

// A message of one line is shown on the message line, which is as wide as
// the screen: a longer text is cut, and a question's answer letter then
// lands inside the text.  Texts laid out in lines (a backslash) and the
// untested-output note, which the configurator's message window wraps, are
// not held to it.
TEST_F(ShippedTexts, OneLineMessagesFitTheMessageLine) {
    const std::string file = testing_support::readFile(dir.file("JEMKX.TXT"));
    const std::string text = file.substr(file.find("*/") + 2);
    std::vector<std::string> entries;
    // An entry starts at an '@' that opens a line and ends before the next such line. In "\n@12
    // Abc\n@13 Def" the first mark is at 0 and the next at 8, so 8 - 0 - 2 = 6 characters are
    // taken: "12 Abc". The last entry runs to the end of the file.
    for (size_t at = text.find("\n@"); at != std::string::npos;) {
        const size_t next = text.find("\n@", at + 1);
        entries.push_back(text.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
        at = next;
    }
    // Guards the loop below, which would pass without checking anything if the split found no
    // entries.
    ASSERT_GT(entries.size(), 100U);
    // Taken by copy, because the line ends are cut off it. That has to come before the search for
    // '\n', or the entry's own line end would make a one-line message look like several lines.
    for (std::string entry : entries) {
        while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
        // atoi stops at the first character that is not a digit, so it reads just the number in
        // front of the text.
        const int number = std::atoi(entry.c_str());
        const size_t start = entry.find(' ');
        if (entry.find('\\') != std::string::npos || entry.find('\n') != std::string::npos ||
            number == msg::kUntestedOutputInfo || start == std::string::npos)
            continue;
        std::string shown;
        // Measures the text as shown without arguments: '%' goes together with the character after
        // it, and '~' takes no room. "Block ~ not found ~" counts as 17 characters. What an
        // argument adds is not measured.
        for (size_t i = start + 1; i < entry.size(); ++i) {
            if (entry[i] == '%') ++i;  // a control pair, not shown
            else if (entry[i] != '~') shown += entry[i];
        }
        EXPECT_LE(shown.size(), static_cast<size_t>(kMessageTextMax))
            << "message " << number << " is cut on the message line: " << shown;
    }
}

}  // namespace

namespace {

// Splits the arguments of a call that starts at `open` (the '(') at their
// top-level commas; empty when the call does not close.
std::vector<std::string> callArguments(const std::string& source, size_t open) {
    std::vector<std::string> args;
    std::string current;
    // Only round brackets nest. A comma inside braces or angle brackets splits the arguments like
    // any other.
    int depth = 0;
    bool inString = false;
    for (size_t i = open + 1; i < source.size(); ++i) {
        const char c = source[i];
        // Inside a string literal, commas and brackets are plain text. A backslash takes the next
        // character along, so an escaped quote does not end the string.
        if (inString) {
            current += c;
            if (c == '\\' && i + 1 < source.size()) current += source[++i];
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        if (c == '(') ++depth;
        if (c == ')') {
            // The bracket that closes the call itself. The last argument is added even when empty,
            // so a call without arguments gives one empty string, not an empty list.
            if (depth == 0) {
                args.push_back(current);
                return args;
            }
            --depth;
        }
        // "(kind, f(1, 2), n)" gives "kind", " f(1, 2)" and " n": the inner comma stands at depth
        // 1, and the blanks stay for the caller to trim.
        if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    return {};
}

bool isBareNumber(std::string text) {
    // On a text of blanks alone this erases everything. The next line then gets npos, and npos + 1
    // wraps to 0, which is harmless on the empty string.
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    // 0 is allowed as a literal, since it names no message: showMessage takes it to acknowledge or
    // remove what is on show.
    if (text.empty() || text == "0") return false;
    // Digits alone, such as "42", or a hexadecimal number such as "0x2A" are bare. A name such as
    // kFirst is not.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
           (text.rfind("0x", 0) == 0 && text.size() > 2);
}

// Message numbers are named constants, so that the lists above hold every
// number the program can show: no call passes a bare number.
TEST(MessageTexts, NoCallPassesABareMessageNumber) {
    struct Call {
        const char* name;
        // Counted from 0: showMessage takes the kind first, so its number is argument 1.
        size_t numberArgument;
    };
    const Call calls[] = {
        {"showMessage", 1}, {"showMessageWithHelp", 1}, {"showMessageArgWithHelp", 1},
        {"messageText", 0}, {"loadMessageLines", 0},    {"readTextEntry", 0},
    };
    const char* folders[] = {"ui", "shell", "lang", "link", "online", "buscfg", "ctrlcfg", "lad", "print", "app"};
    size_t callsSeen = 0;
    for (const char* folder : folders) {
        const std::filesystem::path dir = std::filesystem::path(ZLKVG_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(dir)) continue;
        // Looks at the .cpp files directly in the folder. The iterator does not go down into
        // subfolders, and headers are passed over.
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string source = testing_support::readFile(entry.path().string());
            for (const Call& call : calls) {
                // The word boundary and the bracket keep the names apart: "showMessage" does not
                // match in "showMessageWithHelp(", which has its own entry.
                const std::regex pattern(std::string("\\b") + call.name + "\\s*\\(");
                for (auto it = std::sregex_iterator(source.begin(), source.end(), pattern);
                     it != std::sregex_iterator(); ++it) {
                    // The match ends with the bracket, so its last character is the '(' that
                    // callArguments expects. A match of "showMessage(" at 100 is 12 long and gives
                    // 111.
                    const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
                    const auto args = callArguments(source, open);
                    // Passes over a call that does not close, for which the list is empty, and one
                    // with too few arguments to hold a number.
                    if (args.size() <= call.numberArgument) continue;
                    ++callsSeen;
                    EXPECT_FALSE(isBareNumber(args[call.numberArgument]))
                        << entry.path().filename() << ": " << call.name << "("
                        << args[call.numberArgument] << ")";
                }
            }
        }
    }
    // Fails when the search found no calls at all, for instance because ZLKVG_SOURCE_DIR points
    // elsewhere and every folder was skipped.
    EXPECT_GT(callsSeen, 0u);
}

}  // namespace
