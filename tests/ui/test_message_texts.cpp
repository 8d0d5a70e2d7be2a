// Every message number that the program can show has a text in the
// message file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/messages.h"
#include "ui/messages.h"
#include "testsupport.h"

namespace {

// The entries of a numbered text file: '@', the number, the text up to the
// next '@'.
std::map<int, std::string> readEntries(const std::string& content) {
    std::map<int, std::string> entries;
    size_t pos = content.find('@');
    while (pos != std::string::npos) {
        size_t p = pos + 1;
        int number = 0;
        while (p < content.size() && std::isdigit(static_cast<unsigned char>(content[p])))
            number = number * 10 + (content[p++] - '0');
        size_t next = content.find('@', p);
        entries[number] = content.substr(p, next == std::string::npos ? std::string::npos : next - p);
        pos = next;
    }
    return entries;
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\x1A") == std::string::npos;
}

TEST(MessageTexts, EveryNumberTheCodeCanShowHasAText) {
    const auto entries =
        readEntries(testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEMKX.TXT"));
    ASSERT_FALSE(entries.empty());
    auto check = [&](uint16_t number) {
        auto it = entries.find(number);
        EXPECT_TRUE(it != entries.end() && !blank(it->second)) << "message " << number;
    };
    for (uint16_t number : msg::kShellMessages) check(number);
    for (uint16_t number : msg::kUiMessages) check(number);
}

TEST(MessageTexts, StartScreenTextHasItsThirteenLines) {
    const auto entries =
        readEntries(testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEMKX.TXT"));
    const std::string& text = entries.at(msg::kStartScreenTexts);
    int breaks = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\\' && (text[i + 1] == '\n' || text[i + 1] == ' ')) ++breaks;
    EXPECT_EQ(breaks, 12);
}

}  // namespace
