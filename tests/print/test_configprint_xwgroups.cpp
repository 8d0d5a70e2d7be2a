// The XW channels of the configuration printout against the configurator:
// a configuration made with the configurator's own page functions (XW
// channels changed on the XW page, points put into signal groups as the
// signal groups page does), stored into DB002 and the selective-shutdown DB
// and printed; every XW channel that the signal groups page shows is
// printed under the name and with the group the page shows, in the module
// table and in the list of signal groups alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "printout.h"
#include "shell/settings.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using Groups = std::map<std::string, int>;

constexpr const char* kPrintFile = "XWGROUPS.PRN";
// "M300 analog": the shipped variant with the selective shutdown whose
// modules may have XW channels.
constexpr uint16_t kTypeAnalog = 12;
// The signal groups page's characters of groups 0-31 (F9).
constexpr char kGroupCharacters[] = "0123456789abcdefghijklmnopqrstuv";

// The XW page's channels of slot 0: inputs 0-7, then outputs 0-7.
constexpr uint16_t inputChannel(int c) { return static_cast<uint16_t>(c); }
constexpr uint16_t outputChannel(int c) { return static_cast<uint16_t>(8 + c); }

// The lines of a printout file, without their trailing blanks.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        line.erase(line.find_last_not_of(" \r\f") + 1);
        lines.push_back(line);
    }
    return lines;
}

// A printed XW name ("XWE 02") as the configurator writes it ("XW-E 02").
std::string pageName(const std::string& printed) { return "XW-" + printed.substr(2); }

class XwGroupsPrintout : public OutputModulesFixture {
protected:
    void TearDown() override {
        pages_.end(session());
        g_signalGroupPoint = 0;
        clearControllerParameterArea();
        OutputModulesFixture::TearDown();
    }

    // DB002 of "M300 analog" with the selective shutdown and the analog
    // module AIO 4/2 (inputs 0-3, input 0 a double word; outputs 0 and 1)
    // in slot 0, an empty selective-shutdown DB, read as a session does.
    ConfigDb analogDb() const {
        ConfigDb db;
        db.controllerType = kTypeAnalog;
        db.optionBits = 0xFFFE;
        db.parameterBytes[0] = kOutputModulesShutdownDb;
        db.identPairs[0] = kModuleAio;
        return db;
    }
    void loadAnalog() {
        load(analogDb(), SelectiveShutdownDb{});
        ASSERT_NE(area_.params.typeFlags & 0x0200, 0) << "a type with the selective shutdown";
    }

    // A key of the XW page on a channel of its list.
    void xwKey(uint16_t channel, uint16_t key) {
        g_configPageMode = 0;
        g_configSlot = g_xwChannelCursor = channel;
        xwPageKey(key);
    }
    // The name that the signal groups page shows for a point of slot 0 (its
    // information field, "XW-E 02"); empty for none.
    static std::string pageNameOf(uint16_t point) {
        g_signalGroupPoint = point;
        char field[32] = {};
        if (drawInfoField(21, field, sizeof field) < 2) return {};
        return std::string(field + 1, std::strlen(field) - 2);
    }
    // The point of slot 0 that the signal groups page names so.
    static uint16_t pointNamed(const std::string& name) {
        for (uint16_t p = 0; p < 32; ++p)
            if (pageNameOf(p) == name) return p;
        ADD_FAILURE() << "no point named " << name;
        return 0;
    }
    // Group g with the reaction, as Enter on the group row gives it, and
    // the points named put into it, as Enter on the point grid does.
    static void groupPoints(uint16_t g, uint16_t reaction, const std::vector<std::string>& names) {
        setConfigItem(static_cast<uint16_t>(kChangeGroupReaction | g), reaction);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const uint16_t point = pointNamed(name);
            ASSERT_EQ(assignSignalGroup(0, point, g), 0);
            setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | point), g);
        }
    }
    // The XW channels of slot 0 on the signal groups page, with the groups
    // as its point grid shows them with F9 ("." none); a second word is not
    // a channel there (a blank cell).
    static Groups pageGroups() {
        const uint16_t mode = g_configPageMode;
        const uint16_t current = g_currentSignalGroup;
        g_configPageMode = static_cast<uint16_t>(mode | 0x1000);
        g_currentSignalGroup = 0xFFFF;
        Groups groups;
        for (uint16_t p = 0; p < 32; ++p) {
            const std::string name = pageNameOf(p);
            const char cell = static_cast<char>(signalGroupGlyph(p));
            if (name.rfind("XW-", 0) != 0 || cell == ' ') continue;
            const char* at = std::strchr(kGroupCharacters, cell);
            groups[name] = cell == '.' || at == nullptr ? 0 : static_cast<int>(at - kGroupCharacters);
        }
        g_configPageMode = mode;
        g_currentSignalGroup = current;
        return groups;
    }

    // The pages' tables stored and written into the project as DB002 and
    // the selective-shutdown DB, the project's parameters those of the
    // configuration.
    void storeIntoProject() {
        store();
        writeStoredBlocks(analogDb());
        g_controllerParams = area_.params;
    }
    // The configuration printed into a file of the project, on pages
    // without frames; its lines.
    std::vector<std::string> print() {
        pages_.begin(session(), 80, 200);
        session().hardcopyHeader = session().hardcopyFooter = 0;
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, kPrintFile);
        std::filesystem::remove(projectFile(kPrintFile));
        EXPECT_EQ(startPrintJob(session()), 1);
        EXPECT_EQ(printConfigurationDocument(context(), session()), 1);
        openPrintOutput(kClosePrintOutput, session());
        return linesOf(readProjectFile(kPrintFile));
    }

    ProjectFilePages pages_;
};

// The XW lines of slot 0's module table: the name and the SG column.
Groups moduleTableGroups(const std::vector<std::string>& lines) {
    Groups groups;
    bool inTable = false;
    for (const std::string& line : lines) {
        if (line.rfind("Module  ", 0) == 0) {
            inTable = line.rfind("Module  0 :", 0) == 0;
            continue;
        }
        if (!inTable || line.rfind("  XW", 0) != 0) continue;
        const std::string sg = line.size() >= 15 ? line.substr(13, 2) : "";
        groups[pageName(line.substr(2, 6))] = sg.find_first_not_of("0123456789") == std::string::npos ? std::stoi(sg) : 0;
    }
    return groups;
}

// The XW channels of the list of signal groups with the group each is
// listed under.
Groups signalGroupList(const std::vector<std::string>& lines) {
    Groups groups;
    size_t at = 0;
    while (at < lines.size() && lines[at] != "Signal groups (Reaction type).") ++at;
    int group = -1;
    for (at += 2; at < lines.size() && !lines[at].empty(); ++at) {
        const std::string& line = lines[at];
        std::string items;
        if (line.rfind(std::string(15, ' '), 0) == 0) {
            items = line.substr(15);
        } else {
            group = std::stoi(line.substr(0, 5));
            items = line.substr(line.find(':') + 5);
        }
        for (size_t from = 0; from < items.size();) {
            size_t end = items.find(", ", from);
            if (end == std::string::npos) end = items.size();
            const std::string item = items.substr(from, end - from);
            if (item.rfind("XW", 0) == 0) groups[pageName(item)] = group;
            from = end + 2;
        }
    }
    return groups;
}

TEST_F(XwGroupsPrintout, EveryXwChannelIsPrintedWithTheNameAndGroupTheGroupsPageShows) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> xwKeys;  // channel, key
        std::vector<std::pair<uint16_t, std::vector<std::string>>> groups;  // group (reaction g - 1), names
        Groups shown;
        const char* listLine;
    };
    const Case cases[] = {
        {"XW-A 00 and XW-E 02 in group 2, the module's channels as it comes",
         {},
         {{2, {"XW-A 00", "XW-E 02"}}},
         {{"XW-A 00", 2}, {"XW-A 01", 0}, {"XW-E 00", 0}, {"XW-E 02", 2}, {"XW-E 03", 0}},
         "   2 (01 ) :    XWA 00, XWE 02"},
        {"output 0 a double word, input 0 one word, input 3 cleared; groups on both sides",
         {{inputChannel(0), 'W'}, {outputChannel(0), 'D'}, {inputChannel(3), kKeyF8}},
         {{2, {"XW-A 00", "XW-E 02"}}, {3, {"XW-E 01", "XW-E 03"}}},
         {{"XW-A 00", 2}, {"XW-E 00", 0}, {"XW-E 01", 3}, {"XW-E 02", 2}, {"XW-E 03", 3}},
         "   3 (02 ) :    XWE 01, XWE 03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadAnalog();
        for (const auto& [channel, key] : c.xwKeys) xwKey(channel, key);
        for (const auto& [group, names] : c.groups) groupPoints(group, static_cast<uint16_t>(group - 1), names);
        const Groups shown = pageGroups();
        ASSERT_EQ(shown, c.shown);

        storeIntoProject();
        const std::vector<std::string> lines = print();
        EXPECT_EQ(moduleTableGroups(lines), shown);
        EXPECT_EQ(signalGroupList(lines), shown);
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), c.listLine) != lines.end()) << c.listLine;
        pages_.end(session());
    }
}

}  // namespace
