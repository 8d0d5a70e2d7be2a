// Projects: a project is a directory.  Opening one enters it, tests that
// it belongs to the running program kind, loads its allocation list and
// reads its project settings; changing the project lets the user choose
// (or create) another directory with the project directory chooser.
#pragma once

#include <cstddef>
#include <cstdint>

struct SessionRecord;

// The longest project path: with '/' and a 12-character file name behind
// it, every file of the project stays within the 130 characters of a path.
inline constexpr std::size_t kMaxProjectPathLength = 117;

// g_projectState: the state of the project and of its settings file.  The
// project settings are read only while the state is not 2, 3, 4, 6 or 8,
// and written only while it is not 2, 3, 4 or 6; after a project change
// the main loop goes on only in a state with an open project
// (projectOpenAfterChange) and ends the program in the others.
enum ProjectState : uint16_t {
    kProjectNoSettingsFile = 0,
    kProjectSettingsOfKind = 1,     // settings of this program kind read or written
    kProjectRefused = 2,            // the chosen directory was refused or not created
    kProjectNone = 3,               // a change runs without an open project
    kProjectSettingsOfOtherKind = 4,
    kProjectOpening = 5,            // a directory is being chosen and opened
    kProjectAskCreate = 6,          // the chosen directory does not exist: create it?
    kProjectStartState = 7,
    kProjectCreated = 8,            // a new directory was created and opened
    kProjectOtherKind = 9,          // the directory holds a project of the other kind
};

// Whether the state left by a project change names an open project: its
// settings read or written (0, 1), its settings of the other program kind,
// kept as they are (4), or a directory just created and opened (8).  The
// other states mean that no project could be opened: none was chosen (3),
// the chosen one was refused or could not be created (2), its creation was
// declined (6), or the change stopped half-way (5).
constexpr bool projectOpenAfterChange(uint16_t state) {
    return state == kProjectNoSettingsFile || state == kProjectSettingsOfKind ||
           state == kProjectSettingsOfOtherKind || state == kProjectCreated;
}

// The mode bits of openProject.
enum OpenProjectMode : uint16_t {
    kOpenLoadList = 0x01,        // load the allocation list (when the table is open)
    kOpenLookOnly = 0x02,        // give projectPath its old value back
    kOpenRefuseCurrent = 0x04,   // refuse the project that is open already
    kOpenQuietKind = 0x08,       // no message and result 0 for the other kind
    kOpenWithoutName = 0x10,     // a path without a project name is allowed
};

// The results of openProject.
enum OpenProjectResult : uint16_t {
    kProjectOpened = 0,
    kProjectNotEntered = 1,  // too long, no name, or the directory cannot be entered
    kProjectNotOpened = 2,   // the other program kind, or the open project (mode 0x04)
};

// The flags of readProjectSettings that opening and changing use.
inline constexpr uint16_t kSettingsKindOnly = 0x10;
inline constexpr uint16_t kSettingsReadAll = 0x0F;
// The record buffer readProjectSettings fills.
inline constexpr std::size_t kProjectSettingsRecordSize = 512;

// Creates the directories of an absolute path that do not exist yet,
// component by component: 1 when the path exists as a directory or was
// created, 0 when a directory could not be made or entered (message 106),
// or for "/", an empty or a relative path, or one longer than
// kMaxProjectPathLength (message 40).  The current directory is then the
// return directory when one is given, else the path.
uint16_t createProjectPath(const char* path, const char* returnDirectory);

// The program-kind test of the project directory in projectPath.
// settingsKind is what the project settings reader answers for the kind
// byte: 0x102 fail-safe, 0x103 standard (each decides alone), 0 when there
// is no settings file, 0x100 + any other byte (accepted untested).
// Without a kind in the settings, the flag byte (offset 36) of the
// allocation list or, without a readable list, of the first block file
// ("?B???.BIN" in any case, in name order) whose 60 bytes can be read
// decides: (byte & 0xC0) == 0x80 is a fail-safe project.  A project that
// none of these tells is accepted.  true when the running program kind may
// open it.
bool projectKindAccepted(uint16_t settingsKind, const SessionRecord& session);
