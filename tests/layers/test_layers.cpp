// The floors of the program's folders: an include never climbs to a higher
// floor.  This is the one place in the code that states them.
//
//   floor 1  platform/                                    C++ and system headers only
//   floor 2  comm/                                        floor 1
//   floor 3  ui/                                          floor 1
//   floor 4  shell/ lang/ link/ online/ buscfg/           floors 1-3 and each other
//            ctrlcfg/ lad/ print/
//   floor 5  app/ tools/                                  everything
//
// Each `#include "..."` of a program file is checked against the table; the
// first folder of the included path names its floor, and a path without a
// folder stays in the including file's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Floor {
    int number;
    std::set<std::string> mayInclude;  // folders besides its own
};

const std::map<std::string, Floor>& floors() {
    static const std::set<std::string> kSubsystems = {"shell",  "lang",    "link", "online",
                                                      "buscfg", "ctrlcfg", "lad",  "print"};
    static const std::map<std::string, Floor> table = [] {
        std::map<std::string, Floor> t;
        t["platform"] = {1, {}};
        t["comm"] = {2, {"platform"}};
        t["ui"] = {3, {"platform"}};
        for (const std::string& s : kSubsystems) {
            std::set<std::string> allowed = kSubsystems;
            allowed.insert({"platform", "comm", "ui"});
            t[s] = {4, allowed};
        }
        std::set<std::string> everything = kSubsystems;
        everything.insert({"platform", "comm", "ui", "app", "tools"});
        t["app"] = {5, everything};
        t["tools"] = {5, everything};
        return t;
    }();
    return table;
}

// The includes of one file that leave its floor: "file:line: text" each.
std::vector<std::string> violations(const std::string& folder, const std::string& name,
                                    const std::string& text) {
    std::vector<std::string> found;
    const Floor& floor = floors().at(folder);
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string path = m[1];
        const auto slash = path.find('/');
        const std::string target = slash == std::string::npos ? folder : path.substr(0, slash);
        if (target == folder || floor.mayInclude.count(target) != 0) continue;
        found.push_back(folder + "/" + name + ":" + std::to_string(number) + ": " + line);
    }
    return found;
}

TEST(Layers, CheckerKnowsEachFloor) {
    const struct {
        const char* folder;
        const char* include;
        bool allowed;
    } cases[] = {
        {"platform", "platform/console.h", true},
        {"platform", "ui/ui.h", false},
        {"platform", "comm/vgcomm.h", false},
        {"comm", "platform/serial.h", true},
        {"comm", "transport.h", true},
        {"comm", "ui/ui.h", false},
        {"ui", "platform/console.h", true},
        {"ui", "ui/window.h", true},
        {"ui", "shell/shell.h", false},
        {"ui", "online/online.h", false},
        {"ui", "print/print.h", false},
        {"ui", "comm/vgcomm.h", false},
        {"ui", "sim/simulator.h", false},
        {"shell", "online/online.h", true},
        {"shell", "ui/ui.h", true},
        {"print", "comm/vgcomm.h", true},
        {"online", "app/main.h", false},
        {"lang", "tools/stamp.h", false},
        {"app", "shell/shell.h", true},
        {"tools", "ui/ui.h", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " includes " + c.include);
        const std::string text = std::string("// a file\n#include <cstdint>\n  #  include \"") +
                                 c.include + "\"\n";
        const auto found = violations(c.folder, "file.cpp", text);
        EXPECT_EQ(found.empty(), c.allowed);
        if (!c.allowed && !found.empty()) {
            EXPECT_EQ(found[0].rfind(std::string(c.folder) + "/file.cpp:3: ", 0), 0u);
        }
    }
}

TEST(Layers, NoIncludeClimbsAFloor) {
    const fs::path root = ZLKVG_SOURCE_DIR;
    std::vector<std::string> found;
    int files = 0;
    for (const auto& [folder, floor] : floors()) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            const std::string name = fs::relative(entry.path(), root / folder).generic_string();
            for (std::string& v : violations(folder, name, text.str())) found.push_back(std::move(v));
        }
    }
    EXPECT_GT(files, 0) << "no program files under " << root;
    for (const std::string& v : found) ADD_FAILURE() << "include climbs a floor: " << v;
}

}  // namespace
