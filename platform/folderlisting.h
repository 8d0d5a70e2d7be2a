// Folder listings kept for the length of one operation.
//
// plat::locateFile (platform/files.h) tries the name as written first and
// reads the folder only when no file has exactly that name.  An operation
// that finds many files of one folder (a link, a comparison, a block list,
// a directory scan, an import) keeps a FolderListingScope for its run:
// while one is alive, each folder that locateFile(), listFolder() or a
// DirectorySearch reads is read from the disk once, and its names are
// looked up in that listing afterwards.
#pragma once

#include <string>
#include <vector>

namespace plat {

// One name of a folder listing: its name and whether it is a directory.
struct FolderName {
    std::string name;
    bool directory = false;
};

// The names in a folder that match the last part of `pathPattern` (DOS
// wildcards, without regard to case), in the name order of a
// DirectorySearch; a file's status is read only where the folder does not
// tell whether the name is a directory.  False when the folder cannot be
// read; an empty list is no failure.
bool listFolder(const std::string& pathPattern, std::vector<FolderName>& names);

// While a scope is alive, the folders read are read once.  Files the
// program itself creates, renames or deletes through the platform's calls
// meanwhile are entered in the listing; changes made by others are seen by
// the next operation, as the listing ends with the outermost scope.  Scopes
// nest; each thread has its own.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope&) = delete;
    FolderListingScope& operator=(const FolderListingScope&) = delete;
};

// For tests: how many times a folder was read from the disk since the
// program started.
unsigned long folderReads();

// A file that another part of the platform made by a system call of its
// own (a system path), entered in its folder's listing where a scope keeps
// one.
void noteFileMade(const std::string& systemPath);

}  // namespace plat
