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

// One transfer request, filled by the slot's owner.
struct TURLData {
    std::string Address;
    std::string TargetFile;
    std::string TargetFolder;        // see TMyHTTP::TargetFolder
    std::string UserName, Password;  // empty: the slot's are used
    std::string CookieHeader;
    std::string Referer;
    std::string RangeBegin, RangeEnd;  // decimal; empty = whole file
    TDateTime IfModifiedDate = 0;
    TFileTypeSet FileTypes = kAllFileTypes;
    std::int64_t MaxSizeKB = 0, MinSizeKB = 0;
    const TFilterList* Filters = nullptr;  // borrowed
    int Tries = 0;
    int PartNumber = 0;  // 0 for a whole-file transfer
    // Every Set-Cookie of the response: connection index, cookie text, address.
    std::function<void(int connection, const std::string& cookie, const std::string& address)>
        CookieSink;
    std::uint8_t UsePost = 0;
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

// A snapshot of one connection for display.
struct TThreadInfo {
    TDownloadClient* Client = nullptr;
    std::string ClientName = "[None]";
    std::string Address;
    std::string TargetFile;
    int State = 0;
    std::int64_t ContentLength = 0;
    std::int64_t BytesReceived = 0;
    int Tries = 0;
    int FileIndex = 0;
};

struct TFileSegment {
    int FileIndex = 0;
    std::int64_t Start = 0;
    int PartNumber = 0;
    int Reserved = 0;  // carried unchanged through Segments.dat
};

using TFileSegmentList = std::vector<TFileSegment>;

}  // namespace quillon
