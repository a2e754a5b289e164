/*
 * Runs one HTTP or HTTPS transfer per TMyHTTP object on a shared curl multi handle and stores the
 * body in a TQueuedFile. Start resets the per-transfer state, Configure sets every curl option,
 * and the multi handle is then fed the easy handle. curl calls back with header lines, which are
 * parsed into fields; at the blank line ending the header, HeaderEnd accepts the body, follows
 * nothing but reports a redirect, or rejects the file. Body bytes are size-checked and written,
 * and Finished closes the file, classifies the outcome, deletes unwanted files and calls OnDone. A
 * Qt timer, Touch and CheckTimeout end silent transfers, and EndTransfer defers through
 * abortPending_ while curl is on the stack.
 */
#include "engine/HttpFile.h"

#include <cmath>
#include <cstring>

#include "engine/CurlMulti.h"
#include "engine/FileWriter.h"
#include "engine/ProxyInUse.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpDate.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/EvalFilters.h"

namespace quillon {

namespace {

// Reason phrases for outcomes that carry no text from the server; the timeout text is shared by
// the watchdog, CheckTimeout and curl's own timeout.
constexpr std::string_view kRedirectedText = "The file was redirected to another file";
constexpr std::string_view kTimedOutText = "Operation timed out";
constexpr std::string_view kCantResolveText = "can't resolve hostname to IP address";
constexpr std::string_view kUnableToConnectText = "Unable to connect";
constexpr std::string_view kHeaderTooLargeText = "Response header too large";

// Empty text is not a number, so an empty range bound or Content-Range field fails; there is no
// sign or overflow check, and callers that convert the digits limit their length first.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// CR, LF, blanks and other control bytes would split or bend the request line.
bool SafeAddress(std::string_view address) {
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return false;
    return !address.empty();
}

// TDateTime counts days, so a day has 86400000 ms; rounding to whole milliseconds lets two dates
// that differ only by floating-point noise compare equal, and 0.5 gives 43200000.
long long Milliseconds(TDateTime value) {
    return std::llround(value * 86400000.0);
}

// Both parts are percent-escaped so a ':' or '@' in them cannot split the userinfo of the SOCKS
// URL: user "a@b" with password "x" gives "a%40b:x@", put before the host.
std::string ProxyCredentials(const std::string& user, const std::string& password) {
    auto escape = [](const std::string& text) {
        char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
        std::string out = escaped != nullptr ? escaped : "";
        curl_free(escaped);
        return out;
    };
    return escape(user) + ":" + escape(password) + "@";
}

// A Location value resolved against the address it answered; the value as
// sent when it does not resolve.
std::string AbsoluteLocation(const std::string& base, const std::string& location) {
    CURLU* url = curl_url();
    std::string result = location;
    char* text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        result = text;
    curl_free(text);
    curl_url_cleanup(url);
    return result;
}

}  // namespace

// Used for If-Range and for the validator a pause keeps: only printable ASCII, tab included in the
// refused bytes, 1 to 512 bytes long, so a value copied from a response cannot carry CR or LF into
// a later request.
bool SafeHeaderValue(std::string_view value) {
    if (value.empty() || value.size() > 512) return false;
    for (unsigned char c : value)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

// The HTTP proxy fields are copied only when UseProxy is set, its password coming from Key; the
// SOCKS fields are always copied, and Configure uses them whenever the SOCKS server is not empty.
TConnectionSettings ConnectionSettingsOf(const TSettings& settings) {
    TConnectionSettings connection;
    if (settings.UseProxy) {
        connection.ProxyHost = settings.ProxyName;
        connection.ProxyPort = settings.ProxyPort;
        connection.ProxyUser = settings.ProxyUsername;
        connection.ProxyPassword = settings.Key;
    }
    connection.SocksAuthentication = settings.SocksAuthenticate;
    connection.SocksServer = settings.SocksServer;
    connection.SocksPort = settings.SocksPort;
    connection.SocksLevel = settings.SocksLevel;
    connection.SocksUsercode = settings.SocksUserCode;
    connection.SocksPassword = settings.SocksPassword;
    connection.TimeOutSeconds = settings.TimeOut;
    return connection;
}

TMyHTTP::TMyHTTP(CurlMulti& multi, std::function<TDateTime()> clock)
    : multi_(multi), clock_(std::move(clock)), easy_(curl_easy_init()) {
    if (easy_ == nullptr) throw Exception("curl_easy_init failed");
    // The timer repeats every TimeOutSeconds and Touch clears watchdogArmed_ on any bytes, so the
    // first silent tick arms it and the second times out: silence of one to two periods ends a
    // transfer. While a short body is drained, the first tick ends it regardless.
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
        if (draining_)
            EndTransfer();  // the answer is already known
        else if (watchdogArmed_)
            TimeOut();
        else
            watchdogArmed_ = true;
    });
}

TMyHTTP::~TMyHTTP() {
    // The easy handle has to leave the multi handle before it is freed; body_, a unique_ptr, then
    // closes any open file in its own destructor.
    if (inMulti_) multi_.Remove(easy_);
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

void TMyHTTP::Start(TURLData request) {
    // A transfer still in the multi handle is dropped here without Finished, so its OnDone never
    // runs.
    if (inMulti_) {
        multi_.Remove(easy_);
        inMulti_ = false;
    }
    request_ = std::move(request);
    // Every per-transfer field is reset, so nothing of the previous response (tags, ranges, error
    // text, redirect) leaks into this one.
    result_ = TDownloadResult{};
    result_.FileIndex = request_.FileIndex;
    LastModifiedText.clear();
    ContentRangeTotal.clear();
    ContentRangeTotalValue = 0;
    ContentRangeStart = -1;
    ETag.clear();
    ContentLengthText.clear();
    BytesReceived = 0;
    writeErrorText_.clear();
    location_.clear();
    stopOnRelocation_ = false;
    abortPending_ = false;
    draining_ = false;
    drained_ = 0;
    encoded_ = false;
    rangesRefused_ = false;
    keepBody_ = false;
    authOffered_ = false;
    authRetried_ = false;

    if (Connection.TimeOutSeconds > 0) watchdog_.start(Connection.TimeOutSeconds * 1000);
    watchdogArmed_ = false;
    headerReceived_ = false;
    Phase = tpRequestSent;
    result_.Status = FileStatus::Downloading;
    LastActivity = clock_();
    // A bad address, a bad range or validator from Configure, or a file that cannot be created all
    // end here as CreateError, with OnDone called before Start returns.
    try {
        if (!SafeAddress(request_.Address))
            throw Exception("Invalid characters in address: " + request_.Address);
        Configure();
        // The file is created only after Configure succeeded, so a rejected request leaves no file
        // behind.
        body_ = std::make_unique<TQueuedFile>(request_.TargetFile, TQueuedFile::kDirectBytes,
                                              TQueuedFile::kMaxQueued, request_.TargetFolder);
        multi_.Add(easy_, [this](CURLcode result) {
            // inMulti_ is cleared before Finished, so EndTransfer, CheckTimeout and a Start called
            // from OnDone treat the handle as out of the multi.
            inMulti_ = false;
            Finished(result);
        });
        inMulti_ = true;
    } catch (const std::exception& error) {
        watchdog_.stop();
        // body_ exists only when the file was created, so Remove touches only a file this transfer
        // made.
        if (body_) body_->Remove();
        body_.reset();
        result_.Status = FileStatus::CreateError;
        result_.ReasonPhrase = error.what();
        Phase = tpIdle;
        if (OnDone) OnDone();
    }
}

void TMyHTTP::Configure() {
    // The reset clears the previous transfer's options, callbacks included, so all are set again
    // each time; the old header list is freed only after the reset, since curl still pointed at
    // it.
    curl_easy_reset(easy_);
    curl_slist_free_all(headers_);
    headers_ = nullptr;

    errorBuffer_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_URL, request_.Address.c_str());
    // Only http and https are allowed.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Reads of 100 KiB rather than curl's 16 KiB: a sixth of the receive calls
    // and passes of the event loop on a large file.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 100L * 1024);
    // curl never follows redirects; HeaderEnd reports the Location to OnLocationChange instead.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &TMyHTTP::HeaderCallback);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &TMyHTTP::WriteCallback);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    // curl does not copy POSTFIELDS, so request_.PostData must stay unchanged until the transfer
    // ends; it lives in the member request_.
    if (request_.Method == TRequestMethod::Post) {
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request_.PostData.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.PostData.data());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    if (!request_.Referer.empty())
        curl_easy_setopt(easy_, CURLOPT_REFERER, request_.Referer.c_str());
    if (!request_.CookieHeader.empty())
        curl_easy_setopt(easy_, CURLOPT_COOKIE, request_.CookieHeader.c_str());
    if (!request_.UserAgent.empty())
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, request_.UserAgent.c_str());
    if (Connection.TimeOutSeconds > 0) {
        // The watchdog sees only silence; a server that sends a byte now and
        // then is caught here.
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, kMinBytesPerSecond);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(Connection.TimeOutSeconds));
    }

    // Both bounds must be plain digits; an empty RangeEnd gives an open range, so "1000" and ""
    // send "1000-".
    if (!request_.RangeBegin.empty()) {
        if (!AllDigits(request_.RangeBegin) ||
            (!request_.RangeEnd.empty() && !AllDigits(request_.RangeEnd)))
            throw Exception("Invalid byte range: " + request_.RangeBegin + "-" + request_.RangeEnd);
        std::string range = request_.RangeBegin + "-" + request_.RangeEnd;
        curl_easy_setopt(easy_, CURLOPT_RANGE, range.c_str());
        // With If-Range the server sends the whole file instead of the range when the validator no
        // longer matches.
        if (!request_.IfRange.empty()) {
            if (!SafeHeaderValue(request_.IfRange))
                throw Exception("Invalid validator for a byte range");
            headers_ = curl_slist_append(headers_, ("If-Range: " + request_.IfRange).c_str());
        }
    } else {
        // A byte range of an encoded body would not fit the stored bytes, so
        // compression is only asked for whole files.
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, br");
    }
    // Basic or Digest is chosen from the server's challenge, which is why OnHeaderBytes lets one
    // 401 pass.
    if (!request_.UserName.empty()) {
        curl_easy_setopt(easy_, CURLOPT_USERNAME, request_.UserName.c_str());
        curl_easy_setopt(easy_, CURLOPT_PASSWORD, request_.Password.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    }
    // HeaderEnd turns the 304 this may bring into TooOld.
    if (request_.IfModifiedDate > 0) {
        headers_ = curl_slist_append(
            headers_,
            ("If-Modified-Since: " + FormatHTTPDate(request_.IfModifiedDate, "GMT")).c_str());
    }
    if (headers_ != nullptr) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    // The request's CA file takes precedence over the connection's.
    const std::string& caFile = request_.CAFile.empty() ? Connection.CAFile : request_.CAFile;
    if (!caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile.c_str());
    if (request_.Insecure) {
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    // proxy_ is only tested for emptiness in ProxyFailed and put into the proxy error texts.
    proxy_ = ProxyInUse(Connection, request_.Address);
    // The answer to a tunnel's CONNECT, through the environment's proxy too,
    // is not the server's header.
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // Without a proxy of its own a transfer takes the one the environment
    // names (http_proxy, https_proxy, all_proxy; no_proxy lists the hosts
    // reached directly), as libcurl reads it.
    std::string socks;
    if (!Connection.SocksServer.empty()) {
        std::string level = LowerCase(Connection.SocksLevel);
        socks = level == "4" ? "socks4://" : level == "4a" ? "socks4a://" : "socks5h://";
        if (Connection.SocksAuthentication)
            socks += ProxyCredentials(Connection.SocksUsercode, Connection.SocksPassword);
        socks += Connection.SocksServer;
        if (!Connection.SocksPort.empty()) socks += ":" + Connection.SocksPort;
    }
    // With both proxies set, the SOCKS one is the pre-proxy: curl reaches the HTTP proxy through
    // it.
    if (!Connection.ProxyHost.empty()) {
        std::string proxy = "http://" + Connection.ProxyHost;
        if (!Connection.ProxyPort.empty()) proxy += ":" + Connection.ProxyPort;
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
        if (!Connection.ProxyUser.empty()) {
            curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, Connection.ProxyUser.c_str());
            curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, Connection.ProxyPassword.c_str());
        }
        if (!socks.empty()) curl_easy_setopt(easy_, CURLOPT_PRE_PROXY, socks.c_str());
    } else if (!socks.empty()) {
        curl_easy_setopt(easy_, CURLOPT_PROXY, socks.c_str());
    }
}

// Called for any header or body bytes; after it the watchdog needs two more ticks of silence to
// time out.
void TMyHTTP::Touch() {
    LastActivity = clock_();
    watchdogArmed_ = false;
}

// Static entry points for curl; inCallback_ tells EndTransfer that curl is on the stack. Returning
// a count other than the bytes given makes curl end the transfer with a write error.
std::size_t TMyHTTP::HeaderCallback(char* data, std::size_t size, std::size_t count, void* self) {
    auto* http = static_cast<TMyHTTP*>(self);
    http->inCallback_ = true;
    std::size_t result = http->OnHeaderBytes(std::string_view(data, size * count));
    http->inCallback_ = false;
    return result;
}

std::size_t TMyHTTP::WriteCallback(char* data, std::size_t size, std::size_t count, void* self) {
    auto* http = static_cast<TMyHTTP*>(self);
    http->inCallback_ = true;
    std::size_t result = http->OnBodyBytes(std::string_view(data, size * count));
    http->inCallback_ = false;
    return result;
}

std::size_t TMyHTTP::OnHeaderBytes(std::string_view line) {
    Touch();
    // Returning 0 aborts the transfer, so header lines after an abort or after the header was
    // already judged end it.
    if (abortPending_ || Phase != tpRequestSent) return 0;
    // length keeps the full count with CR LF, since curl expects exactly that number back.
    std::size_t length = line.size();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        // An interim answer (100 Continue) is followed by the real header, and
        // so is the first 401 when curl answers the server's challenge with
        // the credentials; its body is skipped by curl.
        if (code >= 100 && code < 200) return length;
        // The credentials are retried once, on a 401 offering Basic or Digest; a second 401 goes
        // through HeaderEnd and ends as Failed with its body stored.
        if (code == 401 && authOffered_ && !authRetried_ && !request_.UserName.empty()) {
            authRetried_ = true;
            return length;
        }
        return HeaderEnd() ? length : 0;
    }
    // "HTTP/1.1 404 Not Found" gives the reason "Not Found"; "HTTP/2 200" has no second blank and
    // gives an empty reason.
    if (line.starts_with("HTTP/")) {
        // A new header block: forget the previous one's fields.
        LastModifiedText.clear();
        result_.LastModified = 0;
        ContentLengthText.clear();
        result_.ContentType.clear();
        ContentRangeTotal.clear();
        ContentRangeTotalValue = 0;
        ContentRangeStart = -1;
        ETag.clear();
        location_.clear();
        encoded_ = false;
        rangesRefused_ = false;
        authOffered_ = false;
        std::size_t codeStart = line.find(' ');
        std::size_t reasonStart =
            codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
        result_.ReasonPhrase = reasonStart == std::string_view::npos
                                   ? std::string()
                                   : std::string(line.substr(reasonStart + 1));
        return length;
    }
    ReadHeaderLine(line);
    // A cookie sink called from ReadHeaderLine may have ended the transfer.
    return abortPending_ ? 0 : length;
}

// Field names are compared lowercased and the value is trimmed of leading blanks, the line end
// being gone already; a line without a colon is ignored, and a repeated field overwrites the
// earlier one, except that each Set-Cookie reaches CookieSink.
void TMyHTTP::ReadHeaderLine(std::string_view line) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string name = LowerCase(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    if (name == "last-modified") {
        LastModifiedText = value;
        try {
            // An unreadable date leaves LastModified at 0, which turns off the same-date check in
            // HeaderEnd.
            result_.LastModified = ParseHTTPDate(value);
        } catch (const EConvertError&) {
            result_.LastModified = 0;
        }
    } else if (name == "content-length") {
        ContentLengthText = value;
    } else if (name == "content-type") {
        result_.ContentType = value;
    } else if (name == "content-encoding") {
        encoded_ = !value.empty() && !SameText(value, "identity");
    } else if (name == "etag") {
        ETag = value;
    } else if (name == "accept-ranges") {
        rangesRefused_ = SameText(value, "none");
    } else if (name == "content-range") {
        // "bytes <first>-<last>/<total or *>"
        std::size_t dash = value.find('-');
        if (value.starts_with("bytes ") && dash != std::string_view::npos) {
            std::string_view first = value.substr(6, dash - 6);
            if (AllDigits(first) && first.size() < 19)
                ContentRangeStart = std::stoll(std::string(first));
        }
        std::size_t slash = value.find('/');
        if (slash != std::string_view::npos) {
            ContentRangeTotal = value.substr(slash + 1);
            if (AllDigits(ContentRangeTotal) && ContentRangeTotal.size() < 19)
                ContentRangeTotalValue = std::stoll(ContentRangeTotal);
        }
    } else if (name == "www-authenticate") {
        // The scheme is the first word, "Digest realm=..." giving "digest".
        std::string scheme = LowerCase(value.substr(0, value.find(' ')));
        if (scheme == "basic" || scheme == "digest") authOffered_ = true;
    } else if (name == "location") {
        location_ = value;
    } else if (name == "set-cookie") {
        if (CookieSink) CookieSink(std::string(value), request_.Address);
    }
}

// Returns false so HeaderEnd can return it and curl aborts; with Phase idle, Finished skips
// ClassifyEnd, keeps this status and deletes the file of a whole-file request.
bool TMyHTTP::Reject(FileStatus status) {
    result_.Status = status;
    Phase = tpIdle;
    watchdog_.stop();
    return false;
}

bool TMyHTTP::HeaderEnd() {
    headerReceived_ = true;
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    result_.StatusCode = static_cast<int>(code);
    curl_off_t length = -1;
    // curl reports -1 when the length is unknown, and that value is kept in the result.
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    result_.ContentLength = length;
    if (OnHeaderEnd) {
        OnHeaderEnd();
        // OnHeaderEnd may abort or reject the transfer itself.
        if (abortPending_ || Phase == tpIdle) return false;
    }

    // A redirect is reported before the checks: its own body says nothing
    // about the file it points to.
    if (code >= 300 && code < 400 && !location_.empty()) {
        if (OnLocationChange) OnLocationChange(AbsoluteLocation(request_.Address, location_));
        stopOnRelocation_ = true;
        Phase = tpIdle;
        watchdog_.stop();
        // Redirect ends with LocationChange in Finished whether or not its body is drained; a
        // short body is read and discarded rather than cut off.
        return DrainShortBody();
    }
    if (code == 304 && request_.IfModifiedDate > 0) {
        // Reject sets Phase idle and stops the watchdog, while draining_ lets any body bytes pass,
        // so Finished keeps TooOld and deletes the file.
        Reject(FileStatus::TooOld);
        // Never has a body, and often no Content-Length to say so.
        draining_ = true;
        return true;
    }
    // A server that ignores If-Modified-Since but sends the same date to the millisecond is
    // treated as a 304.
    if (request_.IfModifiedDate > 0 && result_.LastModified != 0 &&
        Milliseconds(request_.IfModifiedDate) == Milliseconds(result_.LastModified))
        return Reject(FileStatus::TooOld);
    // MaxSizeKB 10 allows 10240 bytes; an unknown length (-1) passes here and is checked as bytes
    // arrive.
    if (request_.MaxSizeKB > 0 && result_.ContentLength > request_.MaxSizeKB * 1024)
        return Reject(FileStatus::TooLarge);
    // HTML pages and answers of unknown or zero length are exempt from the minimum size.
    if (result_.ContentLength > 0 && request_.MinSizeKB > 0 &&
        result_.ContentLength < request_.MinSizeKB * 1024 && result_.ContentType != "text/html")
        return Reject(FileStatus::TooSmall);
    // The site's own grouping, the one links were admitted by; a response
    // without a type says nothing and is taken.
    if (!result_.ContentType.empty() &&
        (request_.FileTypes & FileTypeBit(FileTypeGroupOfMimeType(result_.ContentType))) == 0)
        return Reject(FileStatus::WrongType);
    // The filter gets the size in whole KiB, 0 when unknown: 5000 bytes give 4.
    if (request_.Filters != nullptr && request_.Filters->NeedsHeaders() &&
        !request_.Filters->Evaluate(request_.Address, result_.ContentType,
                                    result_.ContentLength > 0 ? result_.ContentLength / 1024 : 0))
        return Reject(FileStatus::FilteredOut);
    Phase = tpReceivingBody;
    return true;
}

// A zero-length body is drained without restarting the watchdog; a longer known body restarts it,
// and its first tick ends the drain through EndTransfer.
bool TMyHTTP::DrainShortBody() {
    // A body of unknown length might never end; curl closes the connection.
    draining_ = result_.ContentLength >= 0 && result_.ContentLength <= kMaxDrainedBytes;
    if (draining_ && result_.ContentLength > 0 && Connection.TimeOutSeconds > 0)
        watchdog_.start(Connection.TimeOutSeconds * 1000);
    return draining_;
}

std::size_t TMyHTTP::OnBodyBytes(std::string_view data) {
    Touch();
    if (draining_) {
        drained_ += static_cast<std::int64_t>(data.size());
        // More than kMaxDrainedBytes in total aborts the transfer.
        return drained_ <= kMaxDrainedBytes ? data.size() : 0;
    }
    if (abortPending_ || Phase != tpReceivingBody || !body_) return 0;
    // The limit holds for the decoded bytes too, so a small compressed
    // answer cannot fill the disk.
    if (request_.MaxSizeKB > 0 &&
        BytesReceived + static_cast<std::int64_t>(data.size()) > request_.MaxSizeKB * 1024) {
        Reject(FileStatus::TooLarge);
        return 0;
    }
    if (DecodesAbsurdly(BytesReceived + static_cast<std::int64_t>(data.size()))) {
        Reject(FileStatus::TooLarge);
        return 0;
    }
    // Write may block until the writer thread has room; on failure Phase stays unchanged, so
    // ClassifyEnd turns curl's write error into StreamError with this text.
    std::string error = body_->Write(data);
    if (!error.empty()) {
        writeErrorText_ = error;
        return 0;
    }
    BytesReceived += static_cast<std::int64_t>(data.size());
    if (OnData) OnData(static_cast<std::int64_t>(data.size()));
    // OnData may have aborted the transfer, so the check follows it.
    return abortPending_ ? 0 : data.size();
}

// Only a compressed body is checked, and only once more than kBombCheckBytes were decoded; the
// body counts as absurd when it grew more than kBombRatio times its received size (integer
// division).
bool TMyHTTP::DecodesAbsurdly(std::int64_t decodedBytes) {
    if (!encoded_ || decodedBytes <= kBombCheckBytes) return false;
    // The body bytes as they came over the wire, before decoding.
    curl_off_t encodedBytes = 0;
    curl_easy_getinfo(easy_, CURLINFO_SIZE_DOWNLOAD_T, &encodedBytes);
    return decodedBytes / kBombRatio > encodedBytes;
}

void TMyHTTP::EndTransfer() {
    watchdog_.stop();
    // Outside a callback the handle is removed and Finished runs at once with an abort code; when
    // the handle is not in the multi handle nothing happens and OnDone is not called.
    if (inCallback_) {
        // curl is on the stack: the callback refuses the next bytes and the
        // multi handle reports the end.
        abortPending_ = true;
        return;
    }
    if (inMulti_) {
        multi_.Remove(easy_);
        inMulti_ = false;
        Finished(CURLE_ABORTED_BY_CALLBACK);
    }
}

void TMyHTTP::Abort() {
    watchdog_.stop();
    // An outcome already recorded, such as a rejection or timeout, is kept; Phase idle makes
    // Finished skip ClassifyEnd.
    if (result_.Status == FileStatus::Downloading) {
        result_.Status = FileStatus::Aborted;
        result_.StatusCode = isAborted;
        result_.ReasonPhrase = "Aborted";
    }
    Phase = tpIdle;
    EndTransfer();
}

// True when a later ranged request could fetch the rest: an uncompressed 200 answer to a plain
// GET, ranges not refused, part but not all of a known length received (2000 of 5000), and a
// validator for If-Range.
bool TMyHTTP::Resumable() const {
    return Phase == tpReceivingBody && result_.StatusCode == 200 && !encoded_ && !rangesRefused_ &&
           request_.RangeBegin.empty() && request_.Method == TRequestMethod::Get &&
           BytesReceived > 0 && result_.ContentLength > BytesReceived && !Validator().empty();
}

// A strong ETag is preferred, then the Last-Modified text; empty when neither passes
// SafeHeaderValue.
std::string TMyHTTP::Validator() const {
    // A weak tag cannot vouch for bytes, so If-Range does not take one.
    if (SafeHeaderValue(ETag) && !ETag.starts_with("W/")) return ETag;
    return SafeHeaderValue(LastModifiedText) ? LastModifiedText : std::string();
}

void TMyHTTP::Pause() {
    // Resumable needs tpReceivingBody, so it is asked before Abort sets Phase idle; keepBody_
    // keeps the partial file in Finished.
    keepBody_ = Resumable();
    Abort();
}

void TMyHTTP::TimeOut() {
    result_.Status = FileStatus::TimedOut;
    result_.StatusCode = isTimedOut;
    result_.ReasonPhrase = kTimedOutText;
    // Phase idle keeps the TimedOut status when Finished runs.
    Phase = tpIdle;
    EndTransfer();
}

void TMyHTTP::CheckTimeout(TDateTime now) {
    if (Phase == tpIdle || !inMulti_ || Connection.TimeOutSeconds <= 0) return;
    // Seconds are turned into days to compare with the TDateTime clock: 30 s is about 0.000347
    // day.
    if (now > LastActivity + Connection.TimeOutSeconds / 86400.0) TimeOut();
}

void TMyHTTP::Finished(CURLcode result) {
    watchdog_.stop();
    abortPending_ = false;
    draining_ = false;
    // body_ is moved out first, so no later callback writes; Close waits for every queued byte.
    std::unique_ptr<TQueuedFile> body = std::move(body_);
    if (body) {
        std::string closeError = body->Close();
        // A close failure counts only when no write failed before and the transfer was not already
        // judged.
        if (!closeError.empty() && writeErrorText_.empty() && Phase != tpIdle) {
            writeErrorText_ = closeError;
            result = CURLE_WRITE_ERROR;
        }
    }
    if (Phase != tpIdle) {
        ClassifyEnd(result);
    } else if (stopOnRelocation_) {
        result_.Status = FileStatus::LocationChange;
        result_.StatusCode = 404;
        result_.ReasonPhrase = kRedirectedText;
    }
    // Only an answer from the server, success or failure, keeps its file; other outcomes delete it
    // unless it was a range request or a pause kept a resumable body.
    const bool answered =
        result_.Status == FileStatus::Success || result_.Status == FileStatus::Failed;
    if (body && !answered && request_.RangeBegin.empty() && !keepBody_) body->Remove();
    Phase = tpIdle;
    // OnDone comes last, with Phase idle, so it may Start the next transfer on this object.
    if (OnDone) OnDone();
}

void TMyHTTP::ClassifyEnd(CURLcode result) {
    long osError = 0;
    // The system's error number and the local port are read once for every rule below; a local
    // port of 0 means no connection was made.
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osError);
    result_.SocketErrorCode = static_cast<int>(osError);
    result_.SocketErrorText =
        result_.SocketErrorCode != 0 ? std::strerror(result_.SocketErrorCode) : "";
    // A local port is only known once a connection to the server was made.
    long localPort = 0;
    curl_easy_getinfo(easy_, CURLINFO_LOCAL_PORT, &localPort);
    const bool connected = localPort != 0;

    auto end = [this](FileStatus status, int code, std::string reason) {
        result_.Status = status;
        result_.StatusCode = code;
        result_.ReasonPhrase = std::move(reason);
    };
    // Proxy failures are named first; proxy_ "p:8080" with a connect failure gives "proxy p:8080
    // cannot be reached: " and curl's text.
    if (ProxyFailed(result)) {
        const std::string proxy = "proxy " + (proxy_.empty() ? std::string() : proxy_ + " ");
        const std::string why = CurlErrorText(result);
        if (result == CURLE_COULDNT_RESOLVE_PROXY)
            end(FileStatus::CantResolve, isCantResolve, proxy + "cannot be found: " + why);
        else if (result == CURLE_COULDNT_CONNECT)
            end(FileStatus::CantConnect, isCantConnect, proxy + "cannot be reached: " + why);
        else
            end(FileStatus::ConnectError, isConnectError, proxy + "refused the transfer: " + why);
        return;
    }
    switch (result) {
        case CURLE_OK:
            // A clean end without any header means nothing was answered; otherwise the status code
            // from HeaderEnd decides Success below 400, else Failed.
            if (!headerReceived_)
                end(FileStatus::CantConnect, isCantConnect, std::string(kUnableToConnectText));
            else
                result_.Status =
                    result_.StatusCode < 400 ? FileStatus::Success : FileStatus::Failed;
            return;
        case CURLE_WRITE_ERROR:
            if (!writeErrorText_.empty()) {
                end(FileStatus::StreamError, isStreamError, writeErrorText_);
                return;
            }
            // A write error without text was refused by a callback for another reason and falls to
            // the general rules below.
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            end(FileStatus::Aborted, isAborted, "Aborted");
            return;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            end(FileStatus::CantResolve, isCantResolve, std::string(kCantResolveText));
            return;
        case CURLE_COULDNT_CONNECT:
            end(FileStatus::CantConnect, isCantConnect,
                "can't connect: " + (result_.SocketErrorText.empty()
                                         ? std::string(curl_easy_strerror(result))
                                         : result_.SocketErrorText));
            return;
        case CURLE_OPERATION_TIMEDOUT:
            end(FileStatus::TimedOut, isTimedOut, std::string(kTimedOutText));
            return;
        case CURLE_OUT_OF_MEMORY:
            // How curl refuses a response header line of 100 KB or more.
            if (connected && !headerReceived_) {
                end(FileStatus::NetworkError, isNetworkError, std::string(kHeaderTooLargeText));
                return;
            }
            break;
        default:
            break;
    }
    // A receive error with port 0 is CantConnect; with an error number it is SocketError, keeping
    // the header's status code; connected without one it is NetworkError; anything else, such as a
    // certificate failure, is ConnectError with curl's error number.
    const bool socketFailure =
        result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING;
    // Answers that break the protocol or stop early: the server was reached.
    const bool brokenAnswer = result == CURLE_WEIRD_SERVER_REPLY ||
                              result == CURLE_UNSUPPORTED_PROTOCOL ||
                              result == CURLE_PARTIAL_FILE || result == CURLE_BAD_CONTENT_ENCODING;
    if (socketFailure && !connected) {
        end(FileStatus::CantConnect, isCantConnect, std::string(kUnableToConnectText));
    } else if (socketFailure && result_.SocketErrorCode != 0) {
        result_.Status = FileStatus::SocketError;
        result_.ReasonPhrase = "Socket Error";
    } else if (connected && (socketFailure || brokenAnswer)) {
        end(FileStatus::NetworkError, isNetworkError, CurlErrorText(result));
    } else {
        // curl's detailed text names the problem, such as the certificate's.
        end(FileStatus::ConnectError, isConnectError,
            CurlErrorText(result) + " (Error #" + std::to_string(static_cast<int>(result)) + ")");
    }
}

// Only failures before any header count. Proxy resolution and CURLE_PROXY always do; through a
// proxy, a failed connect is the proxy's; a CONNECT answer outside 2xx, such as 407, means the
// proxy refused the tunnel.
bool TMyHTTP::ProxyFailed(CURLcode result) const {
    if (headerReceived_) return false;
    if (result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_PROXY) return true;
    if (proxy_.empty()) return false;
    // Through a proxy the only connection made is the one to the proxy.
    if (result == CURLE_COULDNT_CONNECT) return true;
    // The answer to a tunnel's CONNECT.
    long connectCode = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    return connectCode != 0 && connectCode / 100 != 2;
}

std::string TMyHTTP::CurlErrorText(CURLcode result) const {
    // errorBuffer_ is cleared in Configure, so any text in it belongs to this transfer; otherwise
    // curl's generic text for the code is used.
    return errorBuffer_[0] != '\0' ? std::string(errorBuffer_)
                                   : std::string(curl_easy_strerror(result));
}

}  // namespace quillon
