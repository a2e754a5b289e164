#pragma once

// The start-up both programs share before their controller exists: the data
// folder, the settings, and the lock that keeps a second program off the same
// data folder.

#include <memory>
#include <string>

class QLockFile;

namespace quillon {

// Works out the program's folders, checks that the data folder can be
// written and runs StartGlobals. Returns "" or what went wrong:
// "cannot write the data folder <folder>: <problem>" or "cannot open the
// program's data folder: <message>".
std::string StartProgramData();

// "quillon.lock" in the data folder, held for the object's life: one program
// at a time works on a data folder, since two would overwrite each other's
// "Sites.dat" and site files. A lock left by a process that ended is taken
// over. StartProgramData must have succeeded.
class TDataFolderLock {
public:
    TDataFolderLock();
    ~TDataFolderLock();
    TDataFolderLock(const TDataFolderLock&) = delete;
    TDataFolderLock& operator=(const TDataFolderLock&) = delete;

    // "" when the lock is held, otherwise "cannot write the data folder
    // <folder>: the lock file quillon.lock cannot be made" or "another
    // quillon (process <id>) is working on <folder>; try again when it has
    // finished".
    std::string Take();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace quillon
