/*
 * Runs one-off requests through its own client in the shared download pool. Get and Post build a
 * request; Queue adds the size limit, credentials and cookies and appends it. The client's
 * OnGetURL hands queued requests out one at a time. A redirect queues a follow-up GET copied from
 * the last request, and marks the next finished file to be dropped, so that OnDone fires only for
 * the final answer.
 */
#include "engine/AdHocDownloader.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Logging.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/Cookies.h"

namespace quillon {

TAdHocDownloader::TAdHocDownloader(TDownloader& pool) : pool_(pool), client_(pool.NewClient()) {
    client_.Name = "AdHoc";
    client_.SetPriority(0);
    client_.OnGetURL = [this](TDownloadClient&, TURLData& data) {
        // Returning false when nothing is waiting leaves the client with no work.
        if (queue_.empty()) return false;
        data = queue_.front();
        queue_.pop_front();
        // Kept as the model for any redirect follow-up, so the follow-up writes to the same target
        // file and index.
        template_ = data;
        return true;
    };
    client_.OnLocationChange = [this](TDownloadClient&, int, const std::string& address) {
        // Every location change is reported, whether or not it is followed.
        if (OnLocation) OnLocation(address);
        // After kMaxRedirects redirects the chain stops, and the redirect answer itself reaches
        // OnDone.
        if (!FollowRedirects || redirects_ >= kMaxRedirects) return;
        ++redirects_;
        TURLData next = template_;
        next.Address = address;
        // The follow-up is always a GET without a body. For example, a POSTed form that is
        // redirected has its result page fetched with GET.
        next.Method = TRequestMethod::Get;
        next.PostData.clear();
        // Drops the next OnFileDone, the one for the redirect answer, so the caller sees only the
        // final result.
        swallowDone_ = true;
        // Queue applies credentials again by origin, so a redirect to another host goes without
        // them.
        Queue(std::move(next));
    };
    client_.OnFileDone = [this](TDownloadClient&, const TDownloadResult& result) {
        if (swallowDone_) {
            swallowDone_ = false;
            return;
        }
        // The redirect count starts over once a request chain ends.
        redirects_ = 0;
        if (OnDone) OnDone(result);
    };
    pool_.Kick();
}

namespace {

// The names of the cookies in a Cookie header ("a=1; b=2" gives "a; b"): the
// values are credentials and stay out of the event log.
std::string CookieNames(std::string_view header) {
    std::vector<std::string> pairs;
    SplitString(header, ';', true, pairs);
    std::string names;
    for (const std::string& pair : pairs) {
        if (pair.empty()) continue;
        if (!names.empty()) names += "; ";
        // Everything from '=' onward is dropped; a pair without '=' is kept whole, so "sid" stays
        // "sid".
        names += pair.substr(0, pair.find('='));
    }
    return names;
}

}  // namespace

TAdHocDownloader::~TAdHocDownloader() {
    // Hands back to the pool the client taken from it in the constructor.
    pool_.RemoveClient(client_);
}

void TAdHocDownloader::Queue(TURLData data) {
    data.MaxSizeKB = MaxSizeKB;
    // The credentials are cleared first because redirect follow-ups are copied from template_,
    // which may carry the previous origin's credentials.
    data.UserName.clear();
    data.Password.clear();
    if (!UserName.empty() && SameOrigin(data.Address, CredentialOrigin)) {
        data.UserName = UserName;
        data.Password = Password;
    }
    if (Cookies != nullptr) {
        // The header is worked out for this exact address, so a redirect carries the cookies of
        // its new address.
        data.CookieHeader = Cookies->CookieHeader(data.Address);
        TLog::EventLog().Write("Cookies: " + CookieNames(data.CookieHeader));
    }
    // Cookies that arrive with the answer are routed to ReceivedCookie.
    data.CookieSink = [this](int, const std::string& cookie, const std::string& address) {
        ReceivedCookie(cookie, address);
    };
    queue_.push_back(std::move(data));
    pool_.Kick();
}

void TAdHocDownloader::Get(const std::string& address, const std::string& targetFile, int index) {
    TURLData data;
    data.Address = address;
    data.TargetFile = targetFile;
    data.FileIndex = index;
    Queue(std::move(data));
}

void TAdHocDownloader::Post(const std::string& address, const std::string& postData, int index,
                            const std::string& targetFile) {
    TURLData data;
    data.Address = address;
    data.TargetFile = targetFile;
    data.FileIndex = index;
    data.Method = TRequestMethod::Post;
    data.PostData = postData;
    Queue(std::move(data));
}

void TAdHocDownloader::ReceivedCookie(const std::string& cookie, const std::string& address) {
    // Only the part before the first ';' is logged, and only its name, so attributes and values
    // stay out of the log.
    TLog::EventLog().Write("RcvdCookie: " + CookieNames(cookie.substr(0, cookie.find(';'))));
    // The cookie is stored before OnCookie runs, so a listener already finds it in the cookie
    // list.
    if (Cookies != nullptr) Cookies->StoreFromHeader(cookie, address);
    if (OnCookie) OnCookie(cookie, address);
}

}  // namespace quillon
