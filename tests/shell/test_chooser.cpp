// The project directory chooser on the in-memory console: its grid, the
// moves by key, the choice with ".", the typed path with its validator, and
// the small pieces (display names, the ".." step, the typed path's rules).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screenfixture.h"
#include "shell/chooser.h"
#include "shell/messages.h"
#include "shell/project.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::keyEvent;
using testing_support::screenRow;
using namespace testing_support::keys;

const plat::InputEvent kClear = keyEvent(127);

// The grid on an 80 x 25 screen: 5 columns of 9 rows, the first cell's
// mark at column 6, row 7; the line of the path window on row 17 from
// column 7.
constexpr int16_t kFirstCellColumn = 6;
constexpr int16_t kFirstCellRow = 7;
constexpr int kRows = 9;
constexpr int kColumns = 5;
constexpr int16_t kPathLineRow = 17;
constexpr int16_t kPathLineColumn = 7;
constexpr int16_t kMessageRow = 23;
constexpr uint16_t kChangeFlags = 0x195;

class Chooser : public testing_support::ScreenFixture {
protected:
    Chooser() : ScreenFixture(testing_support::MessageTexts::Shipped) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        base = dir.file("base");
        std::filesystem::create_directory(base);
    }

    // Runs the chooser on the start path with the keys: its result; the
    // path it gives is in `chosen`.
    uint16_t choose(const std::string& start, std::vector<plat::InputEvent> keys,
                    uint16_t flags = kChangeFlags) {
        std::snprintf(path, sizeof path, "%s", start.c_str());
        firstWait.clear();
        feedKeys(std::move(keys), [this](int) {
            if (!firstWait.empty()) return;
            for (int16_t y = 0; y < 25; ++y)
                for (int16_t x = 0; x < 80; ++x) firstWait.push_back(console.cellAt(x, y));
        });
        const uint16_t result = selectProject(path, nullptr, nullptr, flags);
        chosen = path;
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    void makeDirectories(const std::vector<std::string>& names) const {
        for (const auto& name : names) std::filesystem::create_directories(base + "/" + name);
    }

    // The cell of the grid (mark and display text) on a screen of a wait.
    static std::string cell(const std::string& screen, int column, int row) {
        const size_t line = static_cast<size_t>(kFirstCellRow + row) * 81;
        return screen.substr(line + kFirstCellColumn + static_cast<size_t>(column) * 14, 13);
    }
    // The path line of a wait's screen, trailing blanks cut.
    static std::string pathLine(const std::string& screen) {
        std::string line = screenRow(screen, kPathLineRow).substr(kPathLineColumn, 64);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }

    std::string base;
    char path[kPathSize] = {};
    std::string chosen;
    std::vector<plat::Cell> firstWait;  // the screen of the first wait
};

TEST_F(Chooser, GridShowsTheRootDotDotAndTheDirectoriesByTheirRealNames) {
    makeDirectories({"Alpha", "beta", "GAMMA", "plant.old.v2", "longdirectoryname1",
                     "longdirectoryname2"});
    dir.write("base/FILE.TXT", "files are not listed");
    EXPECT_EQ(choose(base, {kEnter}), kChosen);
    EXPECT_EQ(chosen, base);

    const std::string& screen = waitScreens.at(0);
    // The title in the top frame, at column 20 of the window.
    EXPECT_EQ(screenRow(screen, 6).substr(25, 19), "  Select project:  ");
    // The root (marked 0x04), then by name in byte order: ".", "..",
    // capitals before small letters; the cursor (0x1A) on ".".
    const std::vector<std::string> expected = {
        "\x04/           ", "\x1A.           ", " ..          ", " Alpha       ",
        " GAMMA       ", " beta        ", " longd*00    ", " longd*01    ", " plant.v2    ",
    };
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(cell(screen, 0, r), expected[static_cast<size_t>(r)]) << r;
    EXPECT_EQ(cell(screen, 1, 0), std::string(13, ' '));
    auto attribute = [&](int16_t x, int16_t y) { return firstWait.at(static_cast<size_t>(y) * 80 + x).attr; };
    EXPECT_EQ(attribute(kFirstCellColumn + 5, kFirstCellRow + 1), g_colorPulldownActive);
    EXPECT_EQ(attribute(kFirstCellColumn + 5, kFirstCellRow + 2), g_colorPulldownPassive);
    // The path line shows the directory under the cursor.
    EXPECT_EQ(pathLine(screen), base);
}

TEST_F(Chooser, RootHasNoDotDotAndIsChosenOnlyWhenAllowed) {
    std::vector<DirectoryEntry> entries;
    scanDirectoryEntries("/", kChangeFlags, entries);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().name, "/");
    EXPECT_EQ(entries.front().kind, kEntryRoot);
    EXPECT_EQ(entries.back().kind, kEntryEnd);
    for (const auto& e : entries) EXPECT_NE(e.name, "..");
    scanDirectoryEntries(base, 0x01, entries);  // no root, no "."
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "..");

    // "." on the root: message 127 with the flags of a project change, and
    // the chooser goes on; allowed with 0x300.
    EXPECT_EQ(choose("/", {kEnter, kEsc}), kChooserLeft);
    EXPECT_NE(screenRow(waitScreens.at(1), kMessageRow)
                  .find("names no project"), std::string::npos);
    EXPECT_EQ(cell(waitScreens.at(1), 0, 1), "\x1A.           ");
    EXPECT_EQ(choose("/", {kEnter}, 0x3D1), kChosen);
    EXPECT_EQ(chosen, "/");
}

TEST_F(Chooser, MovesByKey) {
    // 60 directories D00..D59 after ".", ".." and the root: 63 entries in
    // 7 columns of 9, of which 5 show.
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back((i < 10 ? "D0" : "D") + std::to_string(i));
    makeDirectories(names);
    // Entry i's path as the path line shows it.
    auto entryPath = [&](int i) { return base + "/" + names[static_cast<size_t>(i - 3)]; };
    const std::string root = "\x04/           ";
    const struct {
        const char* what;
        std::vector<plat::InputEvent> keys;
        std::string line;  // the path line after the keys
        std::string firstCell;  // the first visible cell, to see the scrolling
    } cases[] = {
        {"Down", {kDown, kDown}, entryPath(3), root},
        {"Up at the start stays", {kHome, kUp}, "", "\x1A/           "},
        {"End", {kEnd}, entryPath(62), " D15         "},
        {"Right by a column", {kRight}, entryPath(10), root},
        {"Left back", {kRight, kRight, kLeft}, entryPath(10), root},
        {"PgUp goes forward a page less one", {kPgUp}, entryPath(45), " D06         "},
        {"PgDn goes back", {kPgUp, kPgDn}, base, root},
        {"PgDn at the start stays", {kPgDn}, "", "\x1A/           "},
        {"a letter jumps, in either case", {keyEvent('d')}, entryPath(3), root},
        {"'.' finds '..'", {keyEvent('.')}, base + "/..", root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose(base, c.keys + std::vector{kEsc}), kChooserLeft);
        const std::string& screen = waitScreens.back();
        // ".." shows the parent; the root entry no path.
        std::string expected = c.line;
        if (expected == base + "/..") expected = dir.path();
        EXPECT_EQ(pathLine(screen), expected);
        EXPECT_EQ(cell(screen, 0, 0), c.firstCell);
    }
}

TEST_F(Chooser, EnterWalksAndEscGoesBackToTheStartDirectory) {
    makeDirectories({"Plant/Line1", "Other"});
    ASSERT_TRUE(plat::changeDirectory(dir.path()));
    // Into Plant by its initial (in small letters), into Line1, ".." back up,
    // "." chooses Plant; the real names come back unchanged.
    EXPECT_EQ(choose(base, {keyEvent('p'), kEnter, keyEvent('l'), kEnter, kDown, kEnter, kEnter}),
              kChosen);
    EXPECT_EQ(chosen, base + "/Plant");
    EXPECT_EQ(plat::currentDirectory(), base + "/Plant");

    // Esc, or a hotkey: the current directory of the start again.
    ASSERT_TRUE(plat::changeDirectory(dir.path()));
    EXPECT_EQ(choose(base, {keyEvent('o'), kEnter, kEsc}), kChooserLeft);
    EXPECT_EQ(plat::currentDirectory(), dir.path());
    EXPECT_EQ(choose(base, {keyEvent('o'), kEnter, kAltP}), kHotkeyCommandBase + 'P');
    EXPECT_EQ(plat::currentDirectory(), dir.path());
    // The root entry shows the root.
    EXPECT_EQ(choose(base, {kHome, kEnter, kEsc}), kChooserLeft);
    EXPECT_EQ(pathLine(waitScreens.back()), "/");
    EXPECT_EQ(cell(waitScreens.back(), 0, 1), "\x1A.           ");
}

TEST_F(Chooser, StartPathThatDoesNotExist) {
    makeDirectories({"Plant"});
    const std::string start = base + "/Plant/new/deeper";
    EXPECT_EQ(choose(start, {kEnter}), kChosen);
    // The deepest directory that exists is shown; "." gives the path as
    // it was given, without the '/' behind it.
    EXPECT_EQ(pathLine(waitScreens.at(0)), base + "/Plant");
    EXPECT_EQ(chosen, start);
    EXPECT_EQ(choose(start + "/", {kEnter}), kChosen);
    EXPECT_EQ(chosen, start);
}

TEST_F(Chooser, TypedPathIsEnteredOrCreated) {
    makeDirectories({"Existing"});
    // A path that exists becomes the choice.
    EXPECT_EQ(choose(base, std::vector{kTab, kClear} + typed(base + "/Existing") + std::vector{kEnter}),
              kChosen);
    EXPECT_EQ(chosen, base + "/Existing");
    // The line starts with the path under the cursor: typing goes on behind
    // it.  A trailing '/' is left out.
    EXPECT_EQ(choose(base, std::vector{kTab} + typed("/Existing/") + std::vector{kEnter}), kChosen);
    EXPECT_EQ(chosen, base + "/Existing");

    // Two levels that do not exist: question 104, then both are made.
    const std::string made = base + "/NEW/PROJ";
    EXPECT_EQ(choose(base, std::vector{kTab, kClear} + typed(made) + std::vector{kEnter, kYes, kEnter}),
              kChosen);
    EXPECT_EQ(chosen, made);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(plat::currentDirectory(), made);
    EXPECT_NE(screenRow(waitScreens.at(waitScreens.size() - 2), kMessageRow).find("does not exist"),
              std::string::npos);

    // No: the entry opens again; Esc leaves it, Esc the chooser.
    const std::string refused = base + "/NOT/MADE";
    EXPECT_EQ(choose(base, std::vector{kTab, kClear} + typed(refused) +
                               std::vector{kEnter, kNo, kEnter, kEsc, kEsc}),
              kChooserLeft);
    EXPECT_FALSE(std::filesystem::exists(base + "/NOT"));
    // Without flag 0x04 nothing is asked and nothing made.
    EXPECT_EQ(choose(base, std::vector{kTab, kClear} + typed(refused) + std::vector{kEnter, kEsc, kEsc},
                     0x191),
              kChooserLeft);
    EXPECT_FALSE(std::filesystem::exists(base + "/NOT"));
    // Tab or Esc as the first key go back to the grid; 0x40 has no entry.
    EXPECT_EQ(choose(base, {kTab, kTab, kTab, kEsc, kEsc}), kChooserLeft);
    EXPECT_EQ(choose(base, {kTab, kEsc}, kChangeFlags | 0x40), kChooserLeft);
}

TEST_F(Chooser, TypedPathsFollowTheRulesOfAPath) {
    // The validator on the text with the caret, for the event that `data`
    // brings (a key or the end of the entry); the caret it leaves in
    // `data`.
    const auto validate = [](const char* given, FieldEditData& data) {
        clearMessageLines();
        char text[kPathSize];
        std::snprintf(text, sizeof text, "%s", given);
        data.buffer = text;
        data.untouched = 0;
        const uint16_t result = validateProjectPathKey(data);
        data.buffer = nullptr;
        return result;
    };
    // Each typed character as it comes.
    const struct {
        const char* text;  // after the key
        int16_t caret;     // where the key was written
        uint16_t message;  // 0: accepted
    } keys[] = {
        {"/", 0, 0},           {"x", 0, msg::kPathNotFromRoot},   {"/a b", 2, msg::kPathCharNotAllowed},
        {"/a*", 2, msg::kPathCharNotAllowed}, {"/a?", 2, msg::kPathCharNotAllowed},
        {"/a\\", 2, msg::kPathCharNotAllowed}, {"/a\x7F", 2, msg::kPathCharNotAllowed},
        {"/a\x01", 2, msg::kPathCharNotAllowed}, {"//", 1, msg::kPathDoubleSeparator},
        {"/a//b", 2, msg::kPathDoubleSeparator}, {"/Plant.Old-2:x~", 14, 0}, {"/.hidden", 1, 0},
        {"/caf\x82", 4, 0},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.text);
        FieldEditData data;
        data.caret = k.caret;
        data.key = static_cast<uint8_t>(k.text[k.caret]);
        EXPECT_EQ(validate(k.text, data), k.message == 0 ? kFieldAccept : kFieldReject);
        EXPECT_EQ(lastMessageNumber(), k.message);
    }
    // The whole path when the entry ends, with the caret on the fault.
    const struct {
        const char* text;
        uint16_t message;
        int16_t caret;
    } paths[] = {
        {"/projects/plant1", 0, 5},    {"/projects/plant1/", 0, 5},
        {"", msg::kPathNotFromRoot, 0}, {"projects", msg::kPathNotFromRoot, 0},
        {"/", msg::kPathNameEmpty, 1},  {"/a//b", msg::kPathDoubleSeparator, 3},
        {"/a/./b", msg::kPathCharNotAllowed, 3}, {"/a/..", msg::kPathCharNotAllowed, 3},
        {"/a b", msg::kPathCharNotAllowed, 2},   {"/a/...", 0, 5},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.text);
        FieldEditData data;
        data.caret = 5;
        data.event = kFieldEventLeave;
        EXPECT_EQ(validate(p.text, data), p.message == 0 ? kFieldAccept : kFieldReject);
        EXPECT_EQ(lastMessageNumber(), p.message);
        EXPECT_EQ(data.caret, p.caret);
    }
    // In the chooser: a refused key is not taken, a refused path not left.
    EXPECT_EQ(choose(base, std::vector{kTab, kClear} + typed("x/a/.") + std::vector{kEnter, kEsc, kEsc}),
              kChooserLeft);
    EXPECT_NE(screenRow(waitScreens.at(3), kMessageRow)
                  .find("must begin with \"/\""), std::string::npos);
    EXPECT_NE(screenRow(waitScreens.at(8), kMessageRow)
                  .find("Not allowed in a path"), std::string::npos);
}

TEST_F(Chooser, ProjectPathsEndAt117Characters) {
    // A directory whose path has 117 characters, and a name in it that
    // would make 118.
    const std::string deep = base + "/" + std::string(116 - base.size(), 'd');
    ASSERT_EQ(deep.size(), 117u);
    std::filesystem::create_directories(deep + "/x");
    const std::string parent = deep.substr(0, deep.rfind('/'));
    // The grid enters the 117-character directory but not the one below it.
    EXPECT_EQ(choose(parent, {kEnd, kEnter, kEnd, kEnter, kHome, kDown, kEnter}), kChosen);
    EXPECT_EQ(chosen, deep);
    EXPECT_NE(screenRow(waitScreens.at(4), kMessageRow)
                  .find("Path too long, it is not used: " + deep.substr(0, 40)),
              std::string::npos);
    // The typed path takes 117 characters; what is typed behind them
    // replaces the last one.
    const std::string rest = deep.substr(base.size());
    EXPECT_EQ(choose(base, std::vector{kTab} + typed(rest) + std::vector{kEnter}), kChosen);
    EXPECT_EQ(chosen, deep);
    EXPECT_EQ(choose(base, std::vector{kTab} + typed(rest + "/x") + std::vector{kEnter, kYes, kEnter}),
              kChosen);
    EXPECT_EQ(chosen, deep.substr(0, 116) + "x");
    EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST(ChooserPieces, DisplayNames) {
    const struct {
        const char* name;
        const char* display;
    } cases[] = {
        {"PLANT", "PLANT       "},        {"plant123", "plant123    "},
        {"plant1234", "plant*00    "},    {"plant5678", "plant*01    "},
        {"abc.def", "abc.def     "},      {"abcdefgh.ijklmnop", "abcdefgh.ijk"},
        {"abcdefghij.x", "abcdefgh.x  "}, {"a.b.c", "a.c         "},
        {"abcdefghij.k.l", "abcdefgh.l  "}, {".config", ".config     "},
        {"..", "..          "},           {"plantXYZW", "plant*02    "},
    };
    std::vector<DirectoryEntry> entries;
    for (const auto& c : cases) {
        DirectoryEntry e;
        e.name = c.name;
        e.kind = kEntryDirectory;
        entries.push_back(e);
    }
    makeDisplayNames(entries);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_STREQ(entries[i].display, cases[i].display) << cases[i].name;
}

TEST(ChooserPieces, ChangePathDirectory) {
    const struct {
        const char* path;
        const char* name;
        const char* result;
    } cases[] = {
        {"/a/b", "..", "/a"}, {"/a", "..", "/"},     {"/", "..", "/"},       {"/a/b/", "..", "/a/b"},
        {"/a", "b", "/a/b"},  {"/a/", "b", "/a/b"},  {"/", "b", "/b"},
    };
    for (const auto& c : cases) {
        char destination[kPathSize];
        changePathDirectory(destination, c.path, c.name);
        EXPECT_STREQ(destination, c.result) << c.path << " " << c.name;
    }
    EXPECT_EQ(checkProjectDirName(std::string(117, 'a').c_str()), 0);
}

}  // namespace
