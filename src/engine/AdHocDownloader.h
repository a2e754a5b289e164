#pragma once

// A one-off fetcher (the login and form-filling wizard): a pool slot with
// priority 0, so it is served before every job, and a queue of requests.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/Downloading.h"

namespace quillon {

class TCookieList;

class TAdHocDownloader {
public:
    // Redirects followed for one request; the answer past them is delivered
    // as the redirect it is (LocationChange), so a loop ends.
    static constexpr int kMaxRedirects = 20;

    explicit TAdHocDownloader(TDownloader& pool);
    ~TAdHocDownloader();
    TAdHocDownloader(const TAdHocDownloader&) = delete;
    TAdHocDownloader& operator=(const TAdHocDownloader&) = delete;

    // Borrowed; null = no cookies sent or stored.
    TCookieList* Cookies = nullptr;
    bool FollowRedirects = true;
    // The largest answer taken, in KiB; a larger one ends as TooLarge. 0 = no limit.
    std::int64_t MaxSizeKB = 0;
    // HTTP-authentication credentials, sent only to addresses of the same
    // scheme, host and port as CredentialOrigin (redirects elsewhere go on
    // without them). Empty UserName: none.
    std::string UserName, Password, CredentialOrigin;
    std::function<void(const TDownloadResult&)> OnDone;
    std::function<void(const std::string& address)> OnLocation;
    std::function<void(const std::string& cookie, const std::string& address)> OnCookie;

    void Get(const std::string& address, const std::string& targetFile, int index);
    void Post(const std::string& address, const std::string& postData, int index,
              const std::string& targetFile);
    void SetUserAgent(const std::string& agent) { client_.UserAgent = agent; }
    void Cancel() { client_.Abort(); }
    TDownloadClient& Client() { return client_; }

private:
    void Queue(TURLData data);
    void ReceivedCookie(const std::string& cookie, const std::string& address);

    TDownloader& pool_;
    TDownloadClient& client_;
    std::deque<TURLData> queue_;
    TURLData template_;
    bool swallowDone_ = false;
    int redirects_ = 0;  // followed for the request under way
};

}  // namespace quillon
