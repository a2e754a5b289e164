// Loading and saving a file list: the files involved, the background reader
// and the hand-over of its end to the list's thread.

#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/BeneathFiles.h"
#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Logging.h"
#include "foundation/NetUtils.h"
#include "sitemodel/FileLists.h"

namespace quillon {
namespace {

// The name with its extension replaced by ".dat" (or ".dat" appended).
std::string DatFileName(const std::string& fileName) {
    return fileName.substr(0, fileName.size() - ExtractFileExt(fileName).size()) + ".dat";
}

std::uintmax_t FileSize(const std::string& fileName) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    return error ? 0 : size;
}

}  // namespace

// ---- TReadListThread ----

TReadListThread::TReadListThread(TDiskFileList& list, std::string fileName, unsigned generation)
    : thread_([this, &list, fileName = std::move(fileName), generation] {
          Execute(list, fileName, generation);
      }) {}

TReadListThread::~TReadListThread() {
    Stop();
    WaitFor();
}

void TReadListThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TReadListThread::Execute(TDiskFileList& list, const std::string& fileName,
                              unsigned generation) {
    try {
        list.ReadDatFile(fileName, &stopped_);
    } catch (const std::exception& e) {
        TLog::EventLog().Write(std::string("FileList.Load: ") + e.what());
    }
    if (stopped_) return;
    // The list outlives this thread, which it joins before it lets go of the
    // context; a call still queued then is dropped with the context.
    TDiskFileList* target = &list;
    QMetaObject::invokeMethod(
        list.context_.get(), [target, generation] { target->LoadFinished(generation); },
        Qt::QueuedConnection);
}

// ---- loading ----

void TDiskFileList::ReadDatFile(const std::string& fileName, const std::atomic<bool>* stop) {
    {
        // Saved entries take about 330 bytes; reserving spares the copies of
        // a growing array of a big list.
        const std::size_t estimate = FileSize(fileName) / 330;
        std::lock_guard guard(lock_);
        records_.reserve(records_.size() + estimate);
    }
    TParseHTML parser;
    parser.OnTagDone = [this, stop](TParseHTML& reader, TTag& tag) {
        if (stop && *stop) {
            reader.Stop();
            return;
        }
        EVTagDone(tag);
    };
    parser.ReadFile(fileName);
}

void TDiskFileList::Load(const std::string& fileName, TFileListLoaded onLoaded) {
    StopReader();
    const unsigned generation = ++loadGeneration_;
    const std::string datName = DatFileName(fileName);
    if (IsRegularFile(datName)) {
        TLog::EventLog().Write("Read filelist: " + datName);
        if (onLoaded) {
            onLoaded_ = std::move(onLoaded);
            reader_ = std::make_unique<TReadListThread>(*this, datName, generation);
        } else {
            ReadDatFile(datName, nullptr);
        }
        return;
    }
    if (IsRegularFile(fileName)) ReadCfgFile(fileName);
    if (onLoaded) onLoaded();
}

void TDiskFileList::WaitForLoad() {
    if (reader_) reader_->WaitFor();
}

void TDiskFileList::StopReader() {
    reader_.reset();  // stops the read and waits for it
    onLoaded_ = nullptr;
}

void TDiskFileList::LoadFinished(unsigned generation) {
    if (generation != loadGeneration_ || !reader_) return;
    reader_.reset();
    const TFileListLoaded onLoaded = std::exchange(onLoaded_, nullptr);
    if (onLoaded) onLoaded();
}

// ---- saving ----

// The text goes to "<name>.dat.tmp", which then replaces "<name>.dat", so a
// failed or interrupted save leaves the previous list whole.
void TDiskFileList::Save(const std::string& fileName) {
    WriteSaved(Folder(), fileName, SaveText());
}

TFileListSnapshot TDiskFileList::Snapshot() const {
    std::lock_guard guard(lock_);
    return TFileListSnapshot{records_, SavedPrefix(), Folder()};
}

void TDiskFileList::SaveSnapshot(const TFileListSnapshot& snapshot, const std::string& fileName) {
    WriteSaved(snapshot.Folder, fileName, SaveText(snapshot));
}

void TDiskFileList::WriteSaved(const std::string& folder, const std::string& fileName,
                               std::string_view text) {
    const std::string datName = DatFileName(fileName);
    try {
        // Owner only: a form's post data, a login's password among it, is stored.
        TBeneathFolder(folder).ReplaceDurably(datName, text, 0600);
    } catch (const std::exception& e) {
        TLog::EventLog().Write(std::string("WriteFileListHTML: ") + e.what());
        throw;
    }
    if (fileName != datName) TBeneathFolder(folder).Delete(fileName);
}

}  // namespace quillon
