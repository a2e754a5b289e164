#pragma once

// The records the connection pool exchanges with its slots' owners.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/HttpStatusText.h"
#include "foundation/DateTime.h"
#include "sitemodel/FileData.h"
#include "sitemodel/Site.h"

namespace quillon {

class TFilterList;
class TDownloadClient;

enum class TRequestMethod : std::uint8_t {
    Get = 0,
    Post = 1,  // sends PostData
};

// One transfer request, filled by the slot's owner; the pool completes the
// credentials and the user agent and hands it to a connection as it is.
struct TURLData {
    std::string Address;
    std::string TargetFile;
    // When not empty, TargetFile lies below it and is created without
    // following a symbolic link below it (a site folder).
    std::string TargetFolder;
    std::string UserName, Password;  // empty: the slot's are used
    std::string UserAgent;           // empty: the slot's, else the pool's default
    // Trusted certificate authorities (PEM file) in place of the
    // connection's; empty: the slot's, else the connection's.
    std::string CAFile;
    // No check of the server's certificate and host name (the slot's too).
    bool Insecure = false;
    std::string CookieHeader;
    std::string Referer;
    std::string RangeBegin, RangeEnd;  // decimal; empty = whole file / open end
    // With a range: the validator (entity tag or date) the bytes already held
    // came with, sent as If-Range so that a changed file comes back whole.
    std::string IfRange;
    TDateTime IfModifiedDate = 0;  // the stored Last-Modified date; 0 = none
    TFileTypeSet FileTypes = kAllFileTypes;
    std::int64_t MaxSizeKB = 0, MinSizeKB = 0;  // 0 = no limit
    const TFilterList* Filters = nullptr;       // borrowed; may be null
    int Tries = 0;
    int PartNumber = 0;  // 0 for a whole-file transfer
    // Every Set-Cookie of the response: connection index, cookie text, address.
    std::function<void(int connection, const std::string& cookie, const std::string& address)>
        CookieSink;
    TRequestMethod Method = TRequestMethod::Get;
    std::string PostData;
    int FileIndex = 0;  // -2 for a job's login transfers
};

// What a finished transfer reports.
struct TDownloadResult {
    int StatusCode = 0;  // 1001..1006 are internal codes
    std::string ReasonPhrase;
    std::int64_t ContentLength = -1;
    TDateTime LastModified = 0;
    int SocketErrorCode = 0;
    std::string SocketErrorText;
    std::string ContentType;
    FileStatus Status = FileStatus::NewWaiting;
    int FileIndex = 0;
};

// Where a pool connection stands; the numbers are the ones status displays
// have always been given.
enum TThreadState : std::uint8_t {
    thIdle = 0,
    thRunning = 1,
    thReporting = 3,  // its transfer ended and the result is being handed over
};

// A snapshot of one connection for display.
struct TThreadInfo {
    TDownloadClient* Client = nullptr;
    std::string ClientName = "[None]";
    std::string Address;
    std::string TargetFile;
    TThreadState State = thIdle;
    std::int64_t ContentLength = 0;
    std::int64_t BytesReceived = 0;
    int Tries = 0;
    int FileIndex = 0;
};

struct TFileSegment {
    TFileSegment() = default;
    TFileSegment(int fileIndex, std::int64_t start, int partNumber, int reserved)
        : FileIndex(fileIndex), Start(start), PartNumber(partNumber), Reserved(reserved) {}

    int FileIndex = 0;
    std::int64_t Start = 0;
    int PartNumber = 0;
    int Reserved = 0;  // carried unchanged through Segments.dat
    // What the server said of the whole file when the part was cut off; kept
    // beside Segments.dat, whose records have no room for it. 0 / empty: not known.
    std::int64_t FileSize = 0;
    std::string Validator;
};

using TFileSegmentList = std::vector<TFileSegment>;

}  // namespace quillon
