#pragma once

// TMyHTTP: one HTTP transfer at a time for a pool connection, on one reused
// curl easy handle in the pool's multi handle. It sends the request, checks
// the response header against the job's limits before any body byte is
// stored, writes the body into TargetFile (beyond its first bytes on the
// process's writer thread, see FileWriter.h), watches for inactivity and
// turns every way a transfer ends into one FileStatus plus a status code and
// texts. The file is complete and closed before OnDone runs.
//
// Limits that hold for every transfer, whatever the job asks:
// - a compressed answer that decodes past kBombCheckBytes at more than
//   kBombRatio times its encoded size ends as TooLarge;
// - with a time-out set, an answer slower than kMinBytesPerSecond for
//   TimeOutSeconds ends as TimedOut, as a silent one does;
// - a whole-file transfer that ends without its answer (anything but Success
//   and Failed, the server's complete error page) leaves no TargetFile. The
//   part file of a byte range stays for the pool, which parks or drops it.
//
// Main thread only. OnDone, OnData, OnLocationChange and CookieSink run on
// that thread; OnDone may start the next transfer. Abort may raise OnDone
// before it returns.

#include <curl/curl.h>

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/HttpStatusText.h"
#include "foundation/DateTime.h"
#include "sitemodel/FileData.h"
#include "sitemodel/Site.h"

namespace quillon {

class CurlMulti;
class TFilterList;
class TQueuedFile;

// Status codes used where the server gave none.
enum TInternalStatus : int {
    isAborted = 1001,
    isCantResolve = 1002,
    isCantConnect = 1003,
    isConnectError = 1004,
    isTimedOut = 1005,
    isStreamError = 1006,
    // The connection was made but the answer broke the protocol or stopped
    // early (NetworkError).
    isNetworkError = 1007,
};

class TMyHTTP {
public:
    // Real compressed content (text, markup, data) stays well below 100:1 and
    // a page or file larger than 64 MiB decoded is already rare; an answer past
    // both is made to fill the disk (zeros reach 1000:1 in gzip, more in brotli).
    static constexpr std::int64_t kBombCheckBytes = 64 * 1024 * 1024;
    static constexpr std::int64_t kBombRatio = 100;
    // 100 bytes a second: a 56k modem line shared by ten connections still
    // gives each some 500, while a server that drips a byte at a time to hold
    // the connection stays far below it.
    static constexpr long kMinBytesPerSecond = 100;

    // multi is borrowed and must outlive this object.
    explicit TMyHTTP(CurlMulti& multi);
    ~TMyHTTP();
    TMyHTTP(const TMyHTTP&) = delete;
    TMyHTTP& operator=(const TMyHTTP&) = delete;

    // Request settings, set before each transfer.
    std::string URL;
    std::string TargetFile;
    // When not empty, TargetFile lies below it and is created without
    // following a symbolic link below it (a site folder).
    std::string TargetFolder;
    std::string Referer;
    std::string CookieHeader;
    std::string RangeBegin, RangeEnd;  // decimal; empty = whole file / open end
    std::string UserName, Password;
    std::string UserAgent;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPassword;
    std::string SocksServer, SocksPort, SocksUsercode, SocksPassword;
    std::string SocksLevel = "5";  // "4", "4A" or "5"
    bool SocksAuthentication = false;
    TDateTime IfModifiedDate = 0;  // the stored Last-Modified date; 0 = none
    TFileTypeSet FileTypes = kAllFileTypes;
    std::int64_t MaxSizeKB = 0, MinSizeKB = 0;  // 0 = no limit
    const TFilterList* Filters = nullptr;       // borrowed; may be null
    int TimeOutSeconds = 0;                     // 0 = no inactivity limit
    bool StopOnRelocation = false;
    // Extra trusted certificates (PEM file) for HTTPS; empty = the system's.
    std::string CAFile;

    // Response state, reset at each start.
    FileStatus ResultStatus = FileStatus::NewWaiting;
    int Busy = 0;  // 0 idle, 1 request sent, 2 receiving the body
    int StatusCode = 0;
    std::string ReasonPhrase;
    std::string LastModifiedText;
    TDateTime LastModifiedDate = 0;
    std::string ContentLengthText;
    std::string ContentType;
    std::string ContentRangeTotal;
    std::int64_t ContentRangeTotalValue = 0;
    std::string Location;             // the Location header as sent
    std::int64_t BytesReceived = 0;   // decoded body bytes stored
    std::int64_t ContentLength = -1;  // from the header; -1 when not sent
    int SocketErrorCode = 0;
    std::string SocketErrorText;
    std::string WriteErrorText;
    TDateTime StartTime = 0, LastActivity = 0;
    bool HeaderReceived = false;
    bool WatchdogArmed = false;

    std::function<void()> OnDone;
    // The response header is complete (StatusCode set) and no body byte is
    // stored yet. The handler may Abort the transfer.
    std::function<void()> OnHeaderEnd;
    std::function<void(std::int64_t bytes)> OnData;
    // A redirect: the absolute new address. The transfer then ends as
    // LocationChange; the client never follows it.
    std::function<void(const std::string& newAddress)> OnLocationChange;
    // Every Set-Cookie value of the response, with the address fetched.
    std::function<void(const std::string& cookie, const std::string& address)> CookieSink;

    void Get();
    // Sends body as the request body.
    void Post(std::string body);
    void Abort();
    // The pool's periodic inactivity check; now is the current time.
    void CheckTimeout(TDateTime now);

private:
    void Start(bool post);
    void Configure(bool post);
    void Touch();
    bool HeaderEnd();
    void ReadHeaderLine(std::string_view line);
    bool Reject(FileStatus status);
    // After a result was decided from the header: true (go on, dropping the
    // body) when the body is short enough to read, else false (close).
    bool DrainShortBody();
    // A compressed answer past kBombCheckBytes at more than kBombRatio.
    bool DecodesAbsurdly(std::int64_t decodedBytes);
    void TimeOut();
    void Finished(CURLcode result);
    void ClassifyEnd(CURLcode result);
    // curl's own text for the end of the transfer: its detailed message when
    // it left one.
    std::string CurlErrorText(CURLcode result) const;
    void EndTransfer();

    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t OnHeaderBytes(std::string_view line);
    std::size_t OnBodyBytes(std::string_view data);

    CurlMulti& multi_;
    CURL* easy_;
    QTimer watchdog_;
    std::unique_ptr<TQueuedFile> body_;  // TargetFile while a transfer runs
    std::string postBody_;
    struct curl_slist* headers_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    bool inMulti_ = false;
    bool inCallback_ = false;  // inside one of curl's callbacks
    bool abortPending_ = false;
    // The answer is decided before its body (a redirect, "not modified"):
    // a short body is read and dropped so that the connection stays open
    // for the next request.
    bool draining_ = false;
    static constexpr std::int64_t kMaxDrainedBytes = 64 * 1024;
    std::int64_t drained_ = 0;
    bool encoded_ = false;      // the current header names a Content-Encoding
    bool authOffered_ = false;  // the current header challenges for Basic or Digest
    bool authRetried_ = false;
};

}  // namespace quillon
