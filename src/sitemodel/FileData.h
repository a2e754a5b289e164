#pragma once

// One entry of a site's file list: the record, its status values and the
// abstract handle through which the rest of the program reads and changes it.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"

namespace quillon {

// The status of a file-list entry and the result of a transfer; stored as a byte.
enum class FileStatus : std::uint8_t {
    NewWaiting = 0,
    Downloading = 1,
    Success = 2,
    Failed = 3,
    TooLarge = 4,
    TooSmall = 5,
    TooOld = 6,
    WrongType = 7,
    Aborted = 8,
    OldWaiting = 9,
    TimedOut = 10,
    StreamError = 11,
    CantConnect = 12,
    SocketError = 13,
    FilteredOut = 14,
    CantResolve = 15,
    NetworkError = 16,
    ConnectError = 17,
    CreateError = 18,
    LocationChange = 19,
    Downloadingupdate = 20,
};
inline constexpr int kFileStatusCount = 21;

// "NewWaiting", "Success", ...: the name written into file lists and logs.
std::string_view FileStatusName(FileStatus status);
// The user-facing descriptions ("Queued, waiting" / "A newly added file ...").
std::string_view FileStatusShortText(FileStatus status);
std::string_view FileStatusLongText(FileStatus status);

// Bits of TFileData::Flags.
enum TFileFlag : std::uint8_t {
    ffNone = 0,
    ffNewExtension = 1,   // the local name got an extension matching its type
    ffTemporaryOnly = 2,  // present only under its ".temp" name; never saved
    ffNameFixed = 4,      // the local name is used unchanged
    ffStartAddress = 8,   // a start address (root-file candidate)
    ffEmbedded = 16,      // an embedded object; never parsed
    ffNotParsed = 32,     // too large to parse (the site's MaxParseSize); saved as it came
};

// The record of one entry. A blank record has these defaults.
struct TFileData {
    std::string URL;
    std::string PostData;
    std::string LocalName;  // relative to the site folder (see TFileList)
    FileStatus Status = FileStatus::Success;
    std::int32_t Retries = 0;  // -1: finished, no further attempt
    std::int32_t Level = 0;
    std::int32_t ServerHops = 0;
    std::int32_t SubServerLevel = 0;
    TDateTime FileDate = 0;
    std::int64_t FileSize = 0;  // bytes; -1: not yet known
    std::string FileType;       // MIME type without parameters
    std::int32_t StatusCode = 0;
    std::string ReasonPhrase;
    std::int32_t Referer = -1;  // index of the entry the address was found on
    bool ContinueThisGo = false;
    std::uint8_t Flags = 0;  // TFileFlag bits; unknown bits are kept
    std::int32_t RedirectsTo = -1;
    std::int32_t RedirectsTo2 = -1;
    bool FilePresent = false;
    std::int32_t SocketError = 0;
    bool NewFile = false;
    std::string DLActionName;
};

// Handle to one entry of a file list. Every access locks the list, so a
// handle may be used while a background load adds entries. A handle is
// obtained from its list and released to it; after release every access
// raises "FileData in uses after it has been freed". The handle of index -2
// stands for no entry: its URL reads "<Unknown>" and its Retries 1.
class PFileData {
public:
    virtual ~PFileData() = default;

    virtual int Index() const = 0;

    virtual void SetContinueThisGo(bool value) = 0;
    virtual void SetLocalName(const std::string& fullName) = 0;  // full path
    virtual void SetFileDate(TDateTime value) = 0;
    virtual void SetFlags(std::uint8_t value) = 0;
    virtual void SetFilePresent(bool value) = 0;
    virtual void SetFileSize(std::int64_t value) = 0;
    virtual void SetFileType(const std::string& value) = 0;
    virtual void SetLevel(std::int32_t value) = 0;
    virtual void SetNewFile(bool value) = 0;
    virtual void SetReasonPhrase(const std::string& value) = 0;
    virtual void SetRedirectsTo(std::int32_t value) = 0;
    virtual void SetRedirectsTo2(std::int32_t value) = 0;
    virtual void SetReferer(std::int32_t value) = 0;
    virtual void SetRetries(std::int32_t value) = 0;
    virtual void SetServerHops(std::int32_t value) = 0;
    virtual void SetSocketError(std::int32_t value) = 0;
    virtual void SetStatus(FileStatus value) = 0;
    virtual void SetStatusCode(std::int32_t value) = 0;
    virtual void SetSubServerLevel(std::int32_t value) = 0;
    virtual void SetURL(const std::string& value) = 0;

    virtual bool GetContinueThisGo() const = 0;
    virtual std::string GetLocalName() const = 0;  // full path
    virtual TDateTime GetFileDate() const = 0;
    virtual std::uint8_t GetFlags() const = 0;
    virtual bool GetFilePresent() const = 0;
    virtual std::int64_t GetFileSize() const = 0;
    virtual std::string GetFileType() const = 0;
    virtual std::int32_t GetLevel() const = 0;
    virtual bool GetNewFile() const = 0;
    virtual std::string GetReasonPhrase() const = 0;
    virtual std::int32_t GetRedirectsTo() const = 0;
    virtual std::int32_t GetRedirectsTo2() const = 0;
    virtual std::int32_t GetReferer() const = 0;
    virtual std::int32_t GetRetries() const = 0;
    virtual std::int32_t GetServerHops() const = 0;
    virtual std::int32_t GetSocketError() const = 0;
    virtual FileStatus GetStatus() const = 0;
    virtual std::int32_t GetStatusCode() const = 0;
    virtual std::int32_t GetSubServerLevel() const = 0;
    virtual std::string GetURL() const = 0;

    virtual std::string GetStoredLocalName() const = 0;  // relative, as stored
    virtual void SetStoredLocalName(const std::string& value) = 0;
    virtual std::string GetPostData() const = 0;
    virtual void SetPostData(const std::string& value) = 0;
    virtual std::string GetDLActionName() const = 0;
    virtual void SetDLActionName(const std::string& value) = 0;
};

}  // namespace quillon
