/*
 * Sets up the data folder before the rest of the program runs. StartProgramData checks that the
 * folder can be written, then runs StartGlobals, and returns either an empty string or a message.
 * TDataFolderLock then holds a lock file in that folder.
 */
#include "app/ProgramStart.h"

#include <QLockFile>
#include <QString>

#include "foundation/FileUtils.h"
#include "foundation/Globals.h"

namespace quillon {

std::string StartProgramData() {
    const TProgramFolders folders = DefaultProgramFolders();
    if (const std::string problem = FolderWriteProblem(folders.DataFolder); !problem.empty())
        return "cannot write the data folder " + WithTrailingSlash(folders.DataFolder) + ": " +
               problem;
    try {
        StartGlobals(folders);
    } catch (const std::exception& error) {
        return std::string("cannot open the program's data folder: ") + error.what();
    }
    return {};
}

TDataFolderLock::TDataFolderLock()
    : lock_(std::make_unique<QLockFile>(
          QString::fromStdString(ProgramFolders().DataFolder + "quillon.lock"))) {
    // With a stale time of 0, age never makes the lock stale; only a lock whose owning process has
    // ended is taken over.
    lock_->setStaleLockTime(0);
}

TDataFolderLock::~TDataFolderLock() = default;

std::string TDataFolderLock::Take() {
    const std::string dataFolder = ProgramFolders().DataFolder;
    // A timeout of 0 returns at once instead of waiting for the other holder.
    if (lock_->tryLock(0)) return {};
    // Any error other than the lock being held elsewhere means the lock file itself could not be
    // made.
    if (lock_->error() != QLockFile::LockFailedError)
        return "cannot write the data folder " + dataFolder +
               ": the lock file quillon.lock cannot be made";
    // If the lock info cannot be read, the message shows process 0.
    qint64 owner = 0;
    QString host, program;
    lock_->getLockInfo(&owner, &host, &program);
    return "another quillon (process " + std::to_string(owner) + ") is working on " + dataFolder +
           "; try again when it has finished";
}

}  // namespace quillon
