#pragma once

// A site's cookies: parsing Set-Cookie values, choosing the cookies a request
// carries, and the site's cookie file ("Cookies.dat").
//
// Main thread only. Cookie values never go into a log.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

class TCookie {
public:
    std::string Name;
    std::string Value;
    std::string Domain;  // the domain attribute, or the request host
    std::string Path;    // the path attribute, or the request's folder
    bool Secure = false;
    TDateTime Expires = -1;  // negative: not persistent (ends with the run)
    // When the list last stored or sent the cookie, as its running count; the
    // least recent goes first when a limit is reached. Not saved.
    std::uint64_t LastUsed = 0;
};

// The cookies of one site, in sending order: longest path first, and among
// equal path lengths the newest first.
class TCookieList {
public:
    using Clock = std::function<TDateTime()>;

    // The least a browser keeps by the cookie standard (RFC 6265, 6.1), and
    // what browsers hold to: a cookie's name, value, domain and path together,
    // the cookies of one domain, and all cookies.
    static constexpr std::size_t kMaxCookieBytes = 4096;
    static constexpr int kMaxCookiesPerDomain = 50;
    static constexpr int kMaxCookies = 3000;
    // Common servers refuse a request header line over 8 KiB (8190 or 8192
    // bytes with its name); the Cookie value stays below that with room for
    // its name.
    static constexpr std::size_t kMaxCookieHeaderBytes = 8000;

    // Set when created: Load removes the cookies whose expiry has passed,
    // non-persistent ones included.
    bool DropExpiredOnLoad = true;

    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    const std::string& FileName() const { return fileName_; }

    // The source of "now" for expiry checks; the system clock by default.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // Parses a Set-Cookie value (with or without its "Set-Cookie:" name)
    // received for address and stores every cookie in it that the address's
    // host may set. A cookie whose name, value, domain or path holds a control
    // byte is dropped; the others in the text are kept. A cookie whose expiry
    // has passed (a past Expires, Max-Age of 0 or less) is not stored: it
    // deletes the stored cookie with its domain, path and name.
    void StoreFromHeader(std::string_view text, std::string_view address);

    // The Cookie request header value for address: "name=value" of every
    // matching cookie in list order, separated by "; ", at most
    // kMaxCookieHeaderBytes long: a cookie that would pass that is left out,
    // so the longest paths and newest cookies go first. Secure cookies go to
    // "https" addresses only; cookies whose expiry has passed are left out.
    // The cookies sent count as used.
    std::string CookieHeader(std::string_view address);

    // Replaces the cookie with the same Domain, Path and Name (exact), or
    // inserts the cookie after the last one with a longer path. A cookie with
    // a control byte in any of its texts, or over kMaxCookieBytes, is refused:
    // false. A new cookie that would pass kMaxCookiesPerDomain (its Domain
    // without a leading dot, ignoring case) or kMaxCookies first evicts the
    // cookies whose expiry has passed, then the least recently used one of the
    // domain or of the list.
    bool Store(TCookie cookie);

    int Count() const { return static_cast<int>(cookies_.size()); }
    // Raises Exception "List index out of bounds (<index>)".
    const TCookie& Get(int index) const;
    void Clear() { cookies_.clear(); }

    // Removes every cookie that is not persistent.
    void DropTemporaryCookies();

    // Reads the cookie file, storing each cookie through Store; a missing file
    // changes nothing. A malformed file keeps what was read before the fault
    // and then raises Exception with the reader's error text; a file that
    // cannot be read raises EOSError.
    void Load(const std::string& fileName);

    // Writes the cookie file, readable by its owner only, leaving out the
    // cookies whose expiry has passed. The new content goes
    // to fileName + ".tmp" first, so a failed save leaves the old file intact.
    // The files are written through TBeneathFolder(folder): never through a
    // symbolic link below folder (the site folder). Raises EOSError.
    void Save(const std::string& fileName, const std::string& folder = {}) const;

    // Whether a cookie of domain may be set by and sent to host. A host always
    // matches itself; otherwise domain must name more than a top-level domain
    // (or a country's second-level one) and be host or a dotted suffix of it.
    static bool DomainMatches(std::string_view domain, std::string_view host);

    // Whether a cookie of path is sent for a request in folder. "/" and "\"
    // both separate folders.
    static bool PathMatches(std::string_view path, std::string_view folder);

private:
    TDateTime CurrentTime() const { return clock_ ? clock_() : Now(); }
    void Delete(const TCookie& cookie);
    void EraseIf(const std::function<bool(const TCookie&)>& condition);
    // Evicts cookies until one more of domain fits the limits.
    void MakeRoomFor(std::string_view domain);

    // Owned one by one, so that inserting near the front moves pointers only.
    std::vector<std::unique_ptr<TCookie>> cookies_;
    std::uint64_t useCount_ = 0;
    std::string fileName_;
    Clock clock_;
};

}  // namespace quillon
