// Keys typed into a real terminal reach the program as its key codes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "terminal.h"
#include "testsupport.h"

namespace {

std::vector<std::string> logLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits until the log holds at least `count` lines, and gives them.
std::vector<std::string> waitForLines(const std::string& path, size_t count) {
    std::vector<std::string> lines;
    e2e::waitUntil([&] {
        lines = logLines(path);
        return lines.size() >= count;
    });
    return lines;
}

// The marker key sent after each key: "z", which the log shows as K 122.
constexpr const char* kMarkerKey = "z";
constexpr const char* kMarkerLine = "K 122";

class KeyProbe : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<e2e::Tmux>(80, 25, folder.path());
        logPath = folder.file("keys.log");
        terminal->start("stty -g > before.txt; " + std::string(KEYPROBE_PATH) + " " + logPath +
                        "; echo STATUS=$? > status.txt; stty -g > after.txt; echo FIN''ISHED");
        // The probe is ready when it has drawn its window.
        ASSERT_TRUE(terminal->waitForScreen("Key probe")) << terminal->screen();
    }
    // Sends one key and gives the log lines it caused.  A marker key
    // follows, once the key has given its first line (so that an Esc is
    // read as Esc, not as the start of Alt+z), and the lines before the
    // marker's are the key's: nothing more of the key can follow it.
    std::vector<std::string> send(const std::string& name, bool givesNothing = false) {
        const size_t before = logLines(logPath).size();
        terminal->keys({name});
        if (!givesNothing) waitForLines(logPath, before + 1);
        terminal->keys({kMarkerKey});
        std::vector<std::string> lines;
        e2e::waitUntil([&] {
            lines = logLines(logPath);
            return lines.size() > before && lines.back() == kMarkerLine;
        });
        if (lines.size() <= before || lines.back() != kMarkerLine) return {"no marker after the key"};
        return {lines.begin() + static_cast<long>(before), lines.end() - 1};
    }
    testing_support::TempDir folder{"zlkvg-keys"};
    std::unique_ptr<e2e::Tmux> terminal;
    std::string logPath;
};

TEST_F(KeyProbe, KeysPasteAndFrame) {
    const struct {
        const char* name;
        const char* expected;
    } keys[] = {
        {"F1", "K 827"},    {"F2", "K 828"},     {"F3", "K 829"},   {"F4", "K 830"},
        {"F5", "K 831"},    {"F6", "K 832"},     {"F7", "K 833"},   {"F8", "K 834"},
        {"F9", "K 835"},    {"F10", "K 836"},    {"Up", "K 840"},   {"Down", "K 848"},
        {"Right", "K 845"}, {"Left", "K 843"},   {"Home", "K 839"}, {"End", "K 847"},
        {"PPage", "K 841"}, {"NPage", "K 849"},  {"IC", "K 850"},   {"DC", "K 851"},
        {"M-p", "K 793"},   {"M-x", "K 120"},    {"BSpace", "K 8"}, {"Escape", "K 27"},
        {"Tab", "K 9"},     {"Enter", "K 13"},
        // The keys with a modifier that screens use.
        {"BTab", "K 783"},  {"C-PPage", "K 900"}, {"C-NPage", "K 886"}, {"S-F10", "K 861"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(send(k.name), std::vector<std::string>{k.expected}) << k.name;
    for (const char* nothing : {"S-F1", "C-Left", "M-F5", "S-PPage", "C-F10"})
        EXPECT_EQ(send(nothing, true), std::vector<std::string>{}) << nothing;

    const size_t before = logLines(logPath).size();
    terminal->paste("ab\n\xC3\xB5" "c\n");
    auto lines = waitForLines(logPath, before + 6);
    const std::vector<std::string> pasted(lines.begin() + static_cast<long>(before), lines.end());
    EXPECT_EQ(pasted, (std::vector<std::string>{"P 97", "P 98", "P 13", "P 228", "P 99", "P 13"}));

    const std::string coloured = terminal->screenWithColours();
    EXPECT_NE(coloured.find("\xE2\x95\x94"), std::string::npos) << coloured;  // double frame corner
    EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;           // blue background

    terminal->keys({"Q"});
    EXPECT_TRUE(terminal->waitForScreen("FINISHED")) << terminal->screen();
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "STATUS=0\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

TEST(KeyProbeHangup, TerminalIsRestoredAfterHangup) {
    testing_support::TempDir folder{"zlkvg-hup"};
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start("stty -g > before.txt; " + std::string(KEYPROBE_PATH) + " " +
                   folder.file("keys.log") + "; echo STATUS=$? > status.txt; stty -g > after.txt; "
                   "echo FIN''ISHED");
    ASSERT_TRUE(terminal.waitForScreen("Key probe"));
    const std::string pid = testing_support::readFile(folder.file("keys.log.pid"));
    ASSERT_FALSE(pid.empty());
    e2e::runCommand({"kill", "-HUP", pid.substr(0, pid.find('\n'))});
    EXPECT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "STATUS=129\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

}  // namespace
