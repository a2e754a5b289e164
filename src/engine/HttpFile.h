#pragma once

// TMyHTTP: one HTTP transfer at a time for a pool connection, on one reused
// curl easy handle in the pool's multi handle. It sends the request, checks
// the response header against the job's limits before any body byte is
// stored, writes the body into the request's TargetFile (beyond its first bytes on the
// process's writer thread, see FileWriter.h), watches for inactivity and
// turns every way a transfer ends into one FileStatus plus a status code and
// texts. The file is complete and closed before OnDone runs.
//
// Limits that hold for every transfer, whatever the job asks:
// - a compressed answer that decodes past kBombCheckBytes at more than
//   kBombRatio times its encoded size ends as TooLarge;
// - with a time-out set, an answer slower than kMinBytesPerSecond for
//   the connection's TimeOutSeconds ends as TimedOut, as a silent one does;
// - a whole-file transfer that ends without its answer (anything but Success
//   and Failed, the server's complete error page) leaves no TargetFile,
//   unless it was paused while resumable. The part file of a byte range
//   stays for the pool, which parks or drops it.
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

#include "engine/DownloadTypes.h"
#include "foundation/DateTime.h"
#include "foundation/Globals.h"

namespace quillon {

class CurlMulti;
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

// What a connection uses for every transfer, whatever the request.
struct TConnectionSettings {
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPassword;
    std::string SocksServer, SocksPort, SocksUsercode, SocksPassword;
    std::string SocksLevel = "5";  // "4", "4A" or "5"
    bool SocksAuthentication = false;
    int TimeOutSeconds = 0;  // 0 = no inactivity limit
    // Trusted certificate authorities (PEM file) for HTTPS in place of the
    // system's; empty = the system's. A request's own CAFile comes first.
    std::string CAFile;
};

// Whether a value a server sent may go back in a request header: printable
// and of a sane length, so that it cannot add a header or a line of its own.
bool SafeHeaderValue(std::string_view value);

// The connection settings of the program's settings: the proxy only when
// UseProxy is on.
TConnectionSettings ConnectionSettingsOf(const TSettings& settings);

// How far a transfer has come.
enum TTransferPhase : std::uint8_t {
    tpIdle = 0,
    tpRequestSent = 1,
    tpReceivingBody = 2,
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

    // multi is borrowed and must outlive this object; clock gives "now" for
    // the inactivity check.
    explicit TMyHTTP(CurlMulti& multi, std::function<TDateTime()> clock = &Now);
    ~TMyHTTP();
    TMyHTTP(const TMyHTTP&) = delete;
    TMyHTTP& operator=(const TMyHTTP&) = delete;

    // The connection's proxy, SOCKS server, time-out and trusted
    // certificates; read when a transfer starts.
    TConnectionSettings Connection;

    // Where the transfer stands; tpIdle before the first start and after the end.
    TTransferPhase Phase = tpIdle;
    // Details of the response beyond the result, reset at each start.
    std::string LastModifiedText;
    std::string ContentLengthText;
    std::string ContentRangeTotal;
    std::int64_t ContentRangeTotalValue = 0;
    std::int64_t ContentRangeStart = -1;  // first byte of a Content-Range; -1 = none
    std::string ETag;
    std::int64_t BytesReceived = 0;  // decoded body bytes stored
    TDateTime LastActivity = 0;

    std::function<void()> OnDone;
    // The response header is complete (Result().StatusCode set) and no body byte is
    // stored yet. The handler may Abort the transfer.
    std::function<void()> OnHeaderEnd;
    std::function<void(std::int64_t bytes)> OnData;
    // A redirect: the absolute new address. The transfer then ends as
    // LocationChange; the client never follows it.
    std::function<void(const std::string& newAddress)> OnLocationChange;
    // Every Set-Cookie value of the response, with the address fetched.
    std::function<void(const std::string& cookie, const std::string& address)> CookieSink;

    // Starts the transfer of request: a GET, or a POST of its PostData. Its
    // UserName, Password and UserAgent are used as they are (empty: none).
    // The request's CookieSink is not called; CookieSink above is.
    void Start(TURLData request);
    // The request of the current or last transfer.
    const TURLData& Request() const { return request_; }
    // The result of the last transfer; complete when OnDone runs.
    const TDownloadResult& Result() const { return result_; }
    void Abort();
    // True while the body of a whole file arrives in a form that a byte range
    // can continue: sent as it is stored (no Content-Encoding), of a known
    // length, with a validator, from a server that does not refuse ranges.
    bool Resumable() const;
    // The entity tag when it is a strong one, else the Last-Modified text;
    // empty when the answer has neither in a form fit to send back.
    std::string Validator() const;
    // Aborts as Abort does, but a Resumable body stays in TargetFile.
    void Pause();
    // The pool's periodic inactivity check; now is the current time.
    void CheckTimeout(TDateTime now);

private:
    void Configure();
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
    // The transfer ended on the way to its proxy: the proxy could not be
    // found or reached, or refused the transfer.
    bool ProxyFailed(CURLcode result) const;
    // curl's own text for the end of the transfer: its detailed message when
    // it left one.
    std::string CurlErrorText(CURLcode result) const;
    void EndTransfer();

    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t OnHeaderBytes(std::string_view line);
    std::size_t OnBodyBytes(std::string_view data);

    CurlMulti& multi_;
    std::function<TDateTime()> clock_;
    CURL* easy_;
    TURLData request_;
    TDownloadResult result_;
    std::string location_;  // the Location header as sent
    std::string proxy_;     // "host:port" of the proxy the transfer goes through
    std::string writeErrorText_;
    bool headerReceived_ = false;
    bool watchdogArmed_ = false;
    bool stopOnRelocation_ = false;
    QTimer watchdog_;
    std::unique_ptr<TQueuedFile> body_;  // the request's TargetFile while a transfer runs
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
    bool encoded_ = false;        // the current header names a Content-Encoding
    bool rangesRefused_ = false;  // the current header says "Accept-Ranges: none"
    bool keepBody_ = false;       // paused: a resumable body stays on disk
    bool authOffered_ = false;    // the current header challenges for Basic or Digest
    bool authRetried_ = false;
};

}  // namespace quillon
