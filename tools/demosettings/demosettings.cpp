// Prepares a program folder for its first fail-safe start on the demo
// project, as `make run` needs it:
//
//     demosettings <program folder> <demo source> <copy folder>
//
// When the program folder already holds the fail-safe settings file
// PV_KFS.SET nothing is done: the settings name the project the user
// worked on last (the demo's copy or any other), and they stay.
// Otherwise the demo source (data/demo) is copied into the copy folder,
// unless that folder exists already (the copy is made once; the user's
// changes in it are never overwritten), and PV_KFS.SET is written by the
// program's own settings writer with the start values of a first run and
// the copy's whole path as the project.  It holds no password: the program
// asks the user to choose one at the first fail-safe start.
//
// Exit status 0 done (or nothing to do), 1 a wrong argument, a copy folder
// whose path is too long for the settings, or a failed copy or write.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_console.h"
#include "shell/colors.h"
#include "shell/project.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kVersionWord = 0x04A0;

// Copies the files of the source folder into a new folder beside the
// target, which then takes the target's name: an interrupted copy leaves no
// half project under that name.
bool copyProject(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return false;
    const fs::path partial = target.string() + ".partial";
    fs::remove_all(partial, error);
    fs::create_directory(partial, error);
    if (error) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
        if (!entry.is_regular_file(error)) continue;
        fs::copy_file(entry.path(), partial / entry.path().filename(), error);
        if (error) break;
    }
    if (!error) fs::rename(partial, target, error);
    if (error) fs::remove_all(partial, error);
    return !error && fs::is_directory(target, error);
}

// The settings of a first run naming the project, written to the
// program folder as PV_KFS.SET.
bool writeFirstSettings(const std::string& programFolder, const std::string& project) {
    static char programText[kPathSize];
    std::snprintf(programText, sizeof programText, "%s", programFolder.c_str());
    setProgramDirectoryText(programText);
    g_programKind = kFailSafeProgram;
    g_headerUnits = 9;
    g_headerBytes = 4 * 9;

    static char printerFile[kPathSize];
    static char projectPath[kPathSize];
    static char rememberedPath[kPathSize];
    static char lastBlock[kLastBlockNameSize];
    SessionRecord session{};
    session.printerFile = printerFile;
    session.projectPath = projectPath;
    session.rememberedProjectPath = rememberedPath;
    session.lastBlockName = lastBlock;
    std::snprintf(projectPath, sizeof projectPath, "%s", project.c_str());
    // The start values of a run, as the program sets them.
    setSessionStartValues(session);
    setDeliveryColors(session);
    return writeProgramSettings(session) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: demosettings <program folder> <demo source> <copy folder>\n");
        return 1;
    }
    std::error_code error;
    const fs::path programFolder = fs::absolute(argv[1], error).lexically_normal();
    const fs::path source = fs::absolute(argv[2], error).lexically_normal();
    fs::path copy = fs::absolute(argv[3], error).lexically_normal();
    if (copy.has_filename() == false) copy = copy.parent_path();
    if (!fs::is_directory(programFolder, error)) {
        std::fprintf(stderr, "demosettings: %s is no folder\n", programFolder.c_str());
        return 1;
    }

    // Any file of that name, in any case, is the program's settings file.
    std::string existing;
    if (plat::locateFile((programFolder / kFailSafeSettingsFile).string(), existing)) {
        std::printf("demosettings: %s exists and is left as it is\n", existing.c_str());
        return 0;
    }

    const std::string project = copy.string();
    if (project.size() > kMaxProjectPathLength) {
        std::fprintf(stderr,
                     "demosettings: the path %s has %zu characters; a project path may have at most %zu.\n"
                     "Build in a folder with a shorter path.\n",
                     project.c_str(), project.size(), kMaxProjectPathLength);
        return 1;
    }
    if (!fs::exists(copy, error)) {
        if (!fs::is_directory(source, error) || !copyProject(source, copy)) {
            std::fprintf(stderr, "demosettings: cannot copy %s to %s\n", source.c_str(), project.c_str());
            return 1;
        }
        std::printf("demosettings: the demo project was copied to %s\n", project.c_str());
    }

    // The writers report through the console; nothing of it is shown.
    static plat::MemoryConsole console(80, 25);
    plat::setConsole(&console);
    if (!writeFirstSettings(programFolder.string(), project)) {
        std::fprintf(stderr, "demosettings: cannot write %s\n",
                     (programFolder / kFailSafeSettingsFile).c_str());
        return 1;
    }
    std::printf("demosettings: %s names the project %s\n", kFailSafeSettingsFile, project.c_str());
    return 0;
}
