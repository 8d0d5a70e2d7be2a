// The project directory chooser: a framed grid of the root and the
// subdirectories of the shown directory, in which the user moves, walks
// into a directory with Enter, goes up with "..", jumps by initial letter,
// chooses the shown directory with "." or types a path (Tab) into the line
// below the grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FieldEditData;

struct BlockContext;
struct SessionRecord;

// One entry of the grid.
struct DirectoryEntry {
    std::string name;        // the directory's real name; "/" for the root
    char display[13] = {};   // 12 characters and a zero
    uint16_t kind = 0;       // kEntryRoot, kEntryDirectory, kEntryEnd
};
inline constexpr uint16_t kEntryRoot = 'L';
inline constexpr uint16_t kEntryDirectory = 'D';
inline constexpr uint16_t kEntryEnd = 'F';  // only on the closing entry

// The chooser flags.
enum ChooserFlags : uint16_t {
    kChooseSubdirectories = 0x01,  // list the subdirectories of the shown directory
    kChooseMayCreate = 0x04,       // a typed path that does not exist may be created
    kChooseRootEntry = 0x10,       // list the root "/"
    kChooseNoTypedPath = 0x40,     // Tab does nothing
    kChooseDotEntry = 0x80,        // list "." (choose the shown directory)
    kChooseRootAllowed = 0x300,    // both bits: the root may be chosen with "."
};

// The results of selectProject (or the main-menu command of a hotkey).
enum ChooserResult : uint16_t {
    kChosen = 1,
    kChooserLeft = 2,       // Esc
    kChooserNoWindow = 3,
    kChooserNoMemory = 4,
};

// Lets the user choose a directory, starting on the path (a buffer of
// kPathSize bytes, in and out).  1: the chosen path is in the buffer; 2
// Esc, 3 a window could not be opened, 4 no memory for the list, or the
// main-menu command of the Alt hotkey that ended it; the current directory
// is then the one at the start.  The context and session serve only a
// typed directory that is created: with both given, the creation sets
// g_projectState to 8 for the project change that opens it.
uint16_t selectProject(char* path, BlockContext* context, SessionRecord* session, uint16_t flags);

// The entries of the directory by the flags, sorted, display texts made,
// ended by the closing entry.
void scanDirectoryEntries(const std::string& directory, uint16_t flags,
                          std::vector<DirectoryEntry>& entries);
// The 12-character display texts of the entries before the closing one.
void makeDisplayNames(std::vector<DirectoryEntry>& entries);
// The root before directories before the closing entry; within a kind by
// the name in byte order.  Below 0, 0 or above 0.
int compareDirectoryEntries(const DirectoryEntry& a, const DirectoryEntry& b);

// destination (kPathSize bytes) = the path with the name: ".." removes the
// last component ("/a/b" gives "/a", "/a" gives "/"), a path ending in '/'
// loses only that '/'; any other name is added behind a '/'.
void changePathDirectory(char* destination, const char* path, const char* name);
// 1 (message 40) when the path is too long for a project, else 0.
uint16_t checkProjectDirName(const char* path);
// Edits a path in the line of the path window: 0 abandoned, 1 the path as
// given, 2 a new path was entered (created after question 104 with
// kChooseMayCreate) and is now the current directory and in the buffer.
int16_t editProjectPath(int16_t window, char* path, BlockContext* context, SessionRecord* session,
                        uint16_t flags);
// The class of a character of a typed path: 1 a character of a name, 2
// the separator '/', 5 the end of the text, 0 any other (below 0x20, 0x7F,
// '\', '*', '?' and the blank).
uint16_t pathCharClass(uint8_t character);
// The field editor's validator of a typed path: a path begins with '/'
// (142), has no "//" (145), no empty name (141) and no name "." or ".."
// and no character of class 0 (140).  Each typed character is checked as
// it comes, the whole path when the entry ends.
uint16_t validateProjectPathKey(FieldEditData& data);
