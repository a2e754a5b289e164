#pragma once

// A site's file list: one entry per address the program knows for the site,
// kept in memory with an index by address and one by local file name, and
// stored as "FileList.dat" in the site's data folder.
//
// Local names are kept relative to the site folder. A list holds two folders,
// the site's current one and the one it had before it was moved (empty when it
// never moved); both are used as given, so they should end with "/".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "foundation/HashLinP.h"
#include "sitemodel/FileData.h"

class QObject;

namespace quillon {

class TFileList;
class TTag;

// Gives a handle back to its list when the owning pointer lets go of it.
struct TFileDataRelease {
    TFileList* list = nullptr;
    void operator()(PFileData* handle) const noexcept;
};

// The owning form of an entry handle: it is released to its list when it goes
// out of scope. The list must outlive its handles.
using TFileDataHandle = std::unique_ptr<PFileData, TFileDataRelease>;

// The on-loaded event of Load.
using TFileListLoaded = std::function<void()>;

// The records of a disk file list as they were at one moment, with what saving
// them needs (TDiskFileList::Snapshot, SaveSnapshot).
struct TFileListSnapshot {
    std::vector<TFileData> Records;
    // Characters dropped from the front of each stored local name when saved
    // (0 unless the list holds absolute names).
    std::size_t SavedPrefix = 0;
    // The site folder: the file is written below it, never through a
    // symbolic link there (TBeneathFolder).
    std::string Folder;
};

// The operations every file list offers.
class TFileList {
public:
    TFileList(std::string previousFolder, std::string folder)
        : previousFolder_(std::move(previousFolder)), folder_(std::move(folder)) {}
    virtual ~TFileList() = default;
    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    virtual int Count() const = 0;
    // Puts the entry into the indexes by address and by local name, and its
    // local name's folders into the index of folders in use. When another
    // entry already holds either key, that entry keeps it.
    virtual void IndexEntry(PFileData& handle) = 0;
    // A handle to the entry at index; index -2 gives the stand-in for no entry.
    // Raises Exception "List index out of bounds (<index>)" for other indexes
    // outside the list.
    virtual TFileDataHandle Get(int index) = 0;
    // The entry with this address and post data; -1 when none. The scheme,
    // the host and the post data compare ignoring case, the rest of the
    // address (a path on the server) with it.
    virtual int IndexOf(std::string_view address, std::string_view postData) const = 0;
    virtual void Clear() = 0;
    // Appends a blank entry. It is not indexed until IndexEntry.
    virtual TFileDataHandle NewEntry() = 0;
    // The entry indexed under this full local name (case counts, as it does
    // for the file system's names); -1 when none.
    virtual int IndexOfLocalName(std::string_view fullName) const = 0;
    // Whether fullName is a folder holding the local name of an indexed entry.
    virtual bool IsFolderInUse(std::string_view fullName) const = 0;
    // Ends the handle's life as a handle: from now on every access to it
    // raises. Releasing it again does nothing. TFileDataHandle calls this.
    virtual void Release(PFileData& handle) = 0;
    virtual void Load(const std::string& fileName, TFileListLoaded onLoaded) = 0;
    virtual void WaitForLoad() = 0;
    virtual void Save(const std::string& fileName) = 0;

    const std::string& PreviousFolder() const { return previousFolder_; }
    const std::string& Folder() const { return folder_; }

    // Full names of the files (not folders) in a folder the site shares with
    // files that are not its own: no entry takes one of them. Kept by Clear.
    // Set before the download's threads start; read-only afterwards.
    void SetForeignNames(std::unordered_set<std::string> names) {
        foreignNames_ = std::move(names);
    }
    bool IsForeignName(std::string_view fullName) const {
        return !foreignNames_.empty() && foreignNames_.count(std::string(fullName)) != 0;
    }
    int ForeignNameCount() const { return static_cast<int>(foreignNames_.size()); }

private:
    const std::string previousFolder_;
    const std::string folder_;
    std::unordered_set<std::string> foreignNames_;
};

class TDiskFileList;

// An entry handle of a TDiskFileList: the list and the entry's index. Every
// access takes the list's lock, so handles may be used from any thread, also
// while a background load adds entries. The stand-in for no entry (index -2)
// reads as a blank record whose URL is "<Unknown>" and whose Retries is 1;
// writes to it are dropped.
class TTextFileData final : public PFileData {
public:
    TTextFileData(TDiskFileList& list, int index) : list_(list), index_(index) {}

    int Index() const override { return index_; }
    TDiskFileList& List() const { return list_; }

    void SetContinueThisGo(bool value) override;
    void SetLocalName(const std::string& fullName) override;
    void SetFileDate(TDateTime value) override;
    void SetFlags(std::uint8_t value) override;
    void SetFilePresent(bool value) override;
    void SetFileSize(std::int64_t value) override;
    void SetFileType(const std::string& value) override;
    void SetLevel(std::int32_t value) override;
    void SetNewFile(bool value) override;
    void SetReasonPhrase(const std::string& value) override;
    void SetRedirectsTo(std::int32_t value) override;
    void SetRedirectsTo2(std::int32_t value) override;
    void SetReferer(std::int32_t value) override;
    void SetRetries(std::int32_t value) override;
    void SetServerHops(std::int32_t value) override;
    void SetSocketError(std::int32_t value) override;
    void SetStatus(FileStatus value) override;
    void SetStatusCode(std::int32_t value) override;
    void SetSubServerLevel(std::int32_t value) override;
    void SetURL(const std::string& value) override;

    bool GetContinueThisGo() const override;
    std::string GetLocalName() const override;
    TDateTime GetFileDate() const override;
    std::uint8_t GetFlags() const override;
    bool GetFilePresent() const override;
    std::int64_t GetFileSize() const override;
    std::string GetFileType() const override;
    std::int32_t GetLevel() const override;
    bool GetNewFile() const override;
    std::string GetReasonPhrase() const override;
    std::int32_t GetRedirectsTo() const override;
    std::int32_t GetRedirectsTo2() const override;
    std::int32_t GetReferer() const override;
    std::int32_t GetRetries() const override;
    std::int32_t GetServerHops() const override;
    std::int32_t GetSocketError() const override;
    FileStatus GetStatus() const override;
    std::int32_t GetStatusCode() const override;
    std::int32_t GetSubServerLevel() const override;
    std::string GetURL() const override;

    std::string GetStoredLocalName() const override;
    void SetStoredLocalName(const std::string& value) override;
    std::string GetPostData() const override;
    void SetPostData(const std::string& value) override;
    std::string GetDLActionName() const override;
    void SetDLActionName(const std::string& value) override;

private:
    friend class TDiskFileList;

    // Raises when the handle has been released.
    void CheckLive() const;
    // The entry's record; raises when the index is outside the list. The
    // caller holds the list's lock.
    TFileData& Record() const;
    // Runs read(record) under the list's lock and returns its result.
    template <class Reader>
    auto Read(Reader read) const;
    // Runs write(record) under the list's lock; nothing for the stand-in.
    template <class Writer>
    void Write(Writer write);

    template <class Field>
    Field Get(Field TFileData::*field) const {
        return Read([field](const TFileData& record) { return record.*field; });
    }
    template <class Field>
    void Set(Field TFileData::*field, const Field& value) {
        Write([field, &value](TFileData& record) { record.*field = value; });
    }

    TDiskFileList& list_;
    const int index_;
    std::atomic<bool> released_{false};
};

// Reads "FileList.dat" into a list on a thread of its own and, unless it was
// stopped, ends with a queued call of the list's LoadFinished on the list's
// thread. Destroying it stops the read and waits for the thread.
class TReadListThread {
public:
    TReadListThread(TDiskFileList& list, std::string fileName, unsigned generation);
    ~TReadListThread();
    TReadListThread(const TReadListThread&) = delete;
    TReadListThread& operator=(const TReadListThread&) = delete;

    // Asks the reader to end after the entry it is reading.
    void Stop() { stopped_ = true; }
    // Returns when the thread has ended.
    void WaitFor();

private:
    void Execute(TDiskFileList& list, const std::string& fileName, unsigned generation);

    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

// The file list kept in memory and saved to disk.
//
// One lock guards the records, both indexes and the AbsolutePaths mode. A
// background load (Load with an on-loaded event) fills the list on a reader
// thread while other threads may read it; the on-loaded event is then raised
// on the thread that created the list, through its Qt event loop. A list
// belongs to the thread that creates it: it must be destroyed there, and Load,
// WaitForLoad and Clear are called there. Destroying the list stops and waits
// for a running load.
class TDiskFileList final : public TFileList {
public:
    TDiskFileList(std::string previousFolder, std::string folder);
    ~TDiskFileList() override;

    int Count() const override;
    void IndexEntry(PFileData& handle) override;
    TFileDataHandle Get(int index) override;
    int IndexOf(std::string_view address, std::string_view postData) const override;
    // Stops a running load first; the indexes start again at their first size.
    void Clear() override;
    TFileDataHandle NewEntry() override;
    int IndexOfLocalName(std::string_view fullName) const override;
    bool IsFolderInUse(std::string_view fullName) const override;
    void Release(PFileData& handle) override;

    // Adds the entries of a file list to those present. When "<name>.dat" (the
    // name with its extension changed) exists it is read: on a reader thread
    // when onLoaded is given (a load still running is stopped first), else
    // before Load returns. Otherwise the legacy file under the given name is
    // read when it exists (raising Exception "Error in file: <file>" on a line
    // it does not know). onLoaded follows in every case where it is given; a
    // load that is stopped or overtaken by another Load does not raise it. A
    // background read that fails is logged as "FileList.Load: <message>".
    void Load(const std::string& fileName, TFileListLoaded onLoaded) override;
    // Returns once a background load has finished.
    void WaitForLoad() override;
    // Writes "<name>.dat" (see FileListFile.cpp for the form of values)
    // through "<name>.dat.tmp", so a failed save leaves the previous file, then
    // deletes the legacy file under the given name when that is another file.
    // Errors that prevent the write are logged as "WriteFileListHTML:
    // <message>" and raised.
    void Save(const std::string& fileName) override;
    // A copy of the records, taken under the lock, for SaveSnapshot.
    TFileListSnapshot Snapshot() const;
    // Writes a snapshot as Save writes the list it was taken from, with the
    // same errors; safe on any thread.
    static void SaveSnapshot(const TFileListSnapshot& snapshot, const std::string& fileName);

    // Handles given out and not yet released.
    int LiveHandles() const { return liveHandles_.load(); }
    // Whether the loaded list holds absolute local names (older lists).
    bool AbsolutePaths() const;

private:
    friend class TTextFileData;
    friend class TReadListThread;

    // The full local name of a stored one, and the reverse (lock held).
    std::string FullName(const std::string& stored) const;
    std::string StoredName(std::string_view fullName) const;
    // How many characters of a stored name are dropped when it is saved, so
    // that the saved name is relative to the site folder (lock held).
    std::size_t SavedPrefix() const;

    void IndexRecord(int index);  // lock held
    TFileDataHandle MakeHandle(int index);

    // One "file" tag of "FileList.dat" becomes an entry.
    void EVTagDone(const TTag& tag);
    // Appends a record read from a file and indexes it. destinationAbsolute
    // tells whether its local name begins with the folder it was saved under;
    // on the first record of the list it decides AbsolutePaths.
    void AddLoaded(TFileData&& record, std::optional<bool> destinationAbsolute);
    // Reads until the end or until *stop turns true (stop may be null).
    void ReadDatFile(const std::string& fileName, const std::atomic<bool>* stop);
    void ReadCfgFile(const std::string& fileName);
    // The saved form of the records; a record that cannot be written is left
    // out and its error added to errors.
    static std::string RecordsText(const std::vector<TFileData>& records, std::size_t savedPrefix,
                                   std::vector<std::string>& errors);
    std::string SaveText() const;
    static std::string SaveText(const TFileListSnapshot& snapshot);
    // Replaces "<name>.dat" by text and deletes the legacy file; see Save.
    static void WriteSaved(const std::string& folder, const std::string& fileName,
                           std::string_view text);
    void StopReader();
    void LoadFinished(unsigned generation);

    mutable std::mutex lock_;
    std::vector<TFileData> records_;
    std::unique_ptr<ThtHashTableLinear> byAddress_;
    std::unique_ptr<ThtHashTableLinear> byLocalName_;
    std::unordered_set<std::string> foldersInUse_;  // full names, without a final "/"
    bool absolutePaths_ = false;
    std::atomic<int> liveHandles_{0};

    // Owner thread only.
    std::unique_ptr<TReadListThread> reader_;
    TFileListLoaded onLoaded_;
    unsigned loadGeneration_ = 0;
    std::unique_ptr<QObject> context_;  // receives the queued end of a load
};

// Appends a new entry for an address found on the entry referer and indexes it;
// returns its index. localName is the full local name.
int AddFile(TFileList& list, const std::string& address, const std::string& postData,
            std::uint8_t flags, const std::string& webActionName, std::int32_t referer,
            std::int32_t subServerLevel, std::int32_t serverHops, std::int32_t level,
            const std::string& localName);

// The entry of the address without its fragment (from the first "#"); an
// empty handle when there is none.
TFileDataHandle Find(TFileList& list, std::string_view address, std::string_view postData);

// The entry a chain of redirects from the entry at index ends in: depth first
// through RedirectsTo, then RedirectsTo2, at most 100 deep, the first entry
// whose file is there (Success, TooOld, OldWaiting, Downloadingupdate), the
// entry itself when no redirect leads to one. Each entry is looked at once, so
// a cycle of redirects ends. -1 when none. With planned, an entry still to be
// fetched (NewWaiting, Downloading) counts as one whose file is there: the
// answer of a run that has not ended yet.
int ResolveRedirectIndex(TFileList& list, int index, bool planned = false);
// The same on handles; an empty handle when none.
TFileDataHandle ResolveRedirect(TFileList& list, const PFileData& handle);

// Whether the entry at index is entry 0 or is reached from entry 0 through
// redirects (at most 100 deep).
bool IsReachedFromFirst(TFileList& list, int index);

// The full local name of the site's first page: the entry a start address
// (flag 8) resolves to, else the first entry that resolves at all; empty when
// none does.
std::string RootFile(TFileList& list);

// The next start page after index (waiting for a background load first), or
// the previous one before index (index -1: from the end): an entry with flag 8
// and status Success. -1 when none.
int NextStartPage(TFileList& list, int index);
int PreviousStartPage(TFileList& list, int index);

}  // namespace quillon
