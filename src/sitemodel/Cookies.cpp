/*
 * Keeps one site's cookies: Set-Cookie values become cookies, the list picks which cookies a
 * request carries, and the list is read from and written to an XML cookie file. StoreFromHeader
 * splits the request address with PlaceOf and parses the value with ParseSetCookie. It checks each
 * cookie's domain against the request host, then either stores it or deletes its stored match.
 * Store keeps cookies_ in sending order and calls MakeRoomFor for new cookies only. CookieHeader
 * walks that order. useCount_ is a running counter shared by Store and CookieHeader; MakeRoomFor
 * evicts by it. Load feeds the file through Store in reverse, and Save writes back the unexpired
 * cookies.
 */
#include "sitemodel/Cookies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpDate.h"
#include "foundation/NetUtils.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// TDateTime of 1 January 1970, the start of the system clock.
constexpr TDateTime kUnixEpochDay = 25569.0;
// Converts between day fractions and seconds, for HTTP dates and for Max-Age.
constexpr double kSecondsPerDay = 86400.0;

// Last labels of domains that need only one label in front of them.
constexpr std::array<std::string_view, 7> kGenericTopLevelDomains = {"com", "edu", "net", "org",
                                                                     "gov", "mil", "int"};

// Attributes of a Set-Cookie value that carry nothing this store keeps. Read
// as cookie names they would be sent back to the server as cookies.
constexpr std::array<std::string_view, 6> kIgnoredAttributes = {
    "httponly", "samesite", "version", "comment", "priority", "partitioned"};

// Space and every control byte count as blank, so Trim also strips tabs and line breaks.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Control bytes could end a request header line early and start another.
bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControlByte);
}

bool IsValidCookie(const TCookie& cookie) {
    return !HasControlByte(cookie.Name) && !HasControlByte(cookie.Value) &&
           !HasControlByte(cookie.Domain) && !HasControlByte(cookie.Path);
}

// Only the four texts count towards kMaxCookieBytes; Secure and the expiry add nothing.
std::size_t CookieSize(const TCookie& cookie) {
    return cookie.Name.size() + cookie.Value.size() + cookie.Domain.size() + cookie.Path.size();
}

// A negative expiry marks a cookie that ends with the run, so it never counts as expired here. An
// expiry equal to now has not passed yet.
bool HasExpired(const TCookie& cookie, TDateTime now) {
    return cookie.Expires >= 0 && cookie.Expires < now;
}

// The comparison is exact and case-sensitive, so ".example.com" and "example.com" are two cookies
// here, though SameDomain counts them against one domain.
bool SameCookie(const TCookie& a, const TCookie& b) {
    return a.Domain == b.Domain && a.Path == b.Path && a.Name == b.Name;
}

// The domain a cookie counts against: "example.com" and ".Example.com" are one.
bool SameDomain(std::string_view domain, std::string_view other) {
    if (domain.starts_with('.')) domain.remove_prefix(1);
    if (other.starts_with('.')) other.remove_prefix(1);
    return SameText(domain, other);
}

template <std::size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Where a request goes, as far as cookies care.
struct RequestPlace {
    std::string host;    // without user name and port
    std::string folder;  // through the last "/", at least "/"
    bool secure = false;
};

// Cookies belong to a host whatever the port, so "user@host:port" gives "host".
std::string CookieHost(std::string host) {
    // Example: "u@[::1]:8080" gives "[::1]", and "a.com:80" gives "a.com". The brackets keep an
    // IPv6 address's own colons from being taken for a port.
    if (const std::size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (host.starts_with('[')) {
        if (const std::size_t close = host.find(']'); close != std::string::npos)
            host.erase(close + 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    return host;
}

RequestPlace PlaceOf(std::string_view address) {
    AddressSplit split = SplitAddress(address);
    RequestPlace place;
    place.host = CookieHost(std::move(split.host));
    place.folder = split.directory.empty() ? "/" : std::move(split.directory);
    // Only an "https" scheme, in any case, lets Secure cookies be sent.
    place.secure = SameText(split.scheme, "https");
    return place;
}

// The local date-time of an HTTP date (which is universal time); nothing when
// the text is not a date.
std::optional<TDateTime> ExpiryFromHTTPDate(std::string_view text) {
    TDateTime universal = 0;
    try {
        universal = ParseHTTPDate(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    if (universal == 0) return std::nullopt;  // too short to hold a date
    // Example: a universal date of 25570.5 is (25570.5 − 25569) × 86400 = 129600 seconds after the
    // epoch.
    const double seconds = std::round((universal - kUnixEpochDay) * kSecondsPerDay);
    try {
        // A date before the program's day zero has passed all the same; it
        // must not turn into the negative mark of a non-persistent cookie.
        return std::max(DateTimeFromTimeT(static_cast<std::time_t>(seconds)), 0.0);
    } catch (const EConvertError&) {
        // Past the calendar in local time: "31 Dec 9999", a common "never",
        // is in the year 10000 east of Greenwich, and such a cookie lasts as
        // long as the calendar does; "1 Jan 0001" is in the year 0 west of it.
        return seconds < 0 ? 0.0 : EncodeDateTime(9999, 12, 31, 23, 59, 59);
    }
}

// Max-Age: seconds from now; zero or less means already expired.
std::optional<TDateTime> ExpiryFromMaxAge(std::string_view text, TDateTime now) {
    long long seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // The whole text must be a number. A sign-free overflow or trailing text gives nothing, and
    // such a Max-Age is ignored.
    if (error != std::errc() || stop != end) return std::nullopt;
    // 0.0 is earlier than any current time, so HasExpired treats the cookie as passed and it
    // deletes its stored match.
    if (seconds <= 0) return 0.0;
    return now + static_cast<double>(seconds) / kSecondsPerDay;
}

// A cookie being read from a Set-Cookie value; Max-Age wins over Expires in
// whatever order they come.
struct PendingCookie {
    TCookie cookie;
    bool hasMaxAge = false;
};

// The cookies of one Set-Cookie value, with Domain and Path defaulting to the
// request's host and folder.
std::vector<PendingCookie> ParseSetCookie(std::string_view text, const RequestPlace& place,
                                          TDateTime now) {
    // Only a leading header name is skipped: "set-cookie" inside a value is data.
    constexpr std::string_view kHeaderName = "set-cookie";
    text = Trim(text);
    if (StartsText(kHeaderName, text) && text.size() > kHeaderName.size() &&
        (IsBlank(text[kHeaderName.size()]) || text[kHeaderName.size()] == ':')) {
        // Needs a blank or ":" right after the name: "Set-Cookie: a=1" leaves "a=1", while
        // "set-cookiex=1" stays a cookie of that name.
        text.remove_prefix(kHeaderName.size());
        while (!text.empty() && (IsBlank(text.front()) || text.front() == ':'))
            text.remove_prefix(1);
    }
    std::vector<PendingCookie> found;
    while (!text.empty()) {
        // Items are split at every ";", so a value cannot hold one. Empty items such as those from
        // ";;" are skipped.
        const std::size_t semicolon = text.find(';');
        const std::string_view item = Trim(text.substr(0, semicolon));
        text.remove_prefix(semicolon == std::string_view::npos ? text.size() : semicolon + 1);
        if (item.empty()) continue;

        const std::size_t equals = item.find('=');
        const std::string_view name = Trim(item.substr(0, equals));
        // A lone word such as "flag" becomes a cookie with an empty value. Only the first "="
        // splits, so "a=b=c" has the value "b=c".
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(item.substr(equals + 1));
        // Attributes are recognised in any case, and a cookie's name keeps the case it was sent
        // with.
        const std::string attribute = LowerCase(name);
        const bool isAttribute = attribute == "expires" || attribute == "max-age" ||
                                 attribute == "domain" || attribute == "path" ||
                                 attribute == "secure" || IsOneOf(attribute, kIgnoredAttributes);
        if (!isAttribute) {
            // Any other name starts a new cookie, so later attributes belong to it alone. Example:
            // "a=1; b=2; Path=/x" gives "a" the request folder and "b" the path "/x".
            PendingCookie& pending = found.emplace_back();
            pending.cookie.Name = name;
            pending.cookie.Value = value;
            pending.cookie.Domain = place.host;
            pending.cookie.Path = place.folder;
            continue;
        }
        if (found.empty()) continue;  // attributes before the first cookie

        PendingCookie& current = found.back();
        if (attribute == "expires") {
            const std::optional<TDateTime> expiry = ExpiryFromHTTPDate(value);
            // A Max-Age already seen keeps a later Expires out, and a later Max-Age overwrites an
            // earlier Expires. An unreadable date changes nothing.
            if (expiry && !current.hasMaxAge) current.cookie.Expires = *expiry;
        } else if (attribute == "max-age") {
            if (const std::optional<TDateTime> expiry = ExpiryFromMaxAge(value, now)) {
                current.cookie.Expires = *expiry;
                current.hasMaxAge = true;
            }
        } else if (attribute == "domain") {
            // Taken as sent. StoreFromHeader then drops the cookie unless DomainMatches accepts it
            // for the request host. An empty Domain has no dot and never matches.
            current.cookie.Domain = value;
        } else if (attribute == "path") {
            current.cookie.Path = value;
        } else if (attribute == "secure") {
            current.cookie.Secure = true;
        }
    }
    return found;
}

// Cookie texts are bytes; Latin-1 carries every byte through the XML unchanged.
QString ToXml(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string AttributeText(const QXmlStreamAttributes& attributes, const char* name) {
    // toLatin1 turns back the Latin-1 that ToXml wrote. A character past U+00FF, which only a
    // hand-edited file could hold, does not survive as itself.
    return attributes.value(QLatin1String(name)).toString().toLatin1().toStdString();
}

TCookie CookieFromElement(const QXmlStreamAttributes& attributes) {
    TCookie cookie;
    cookie.Name = AttributeText(attributes, "name");
    cookie.Value = AttributeText(attributes, "value");
    cookie.Domain = AttributeText(attributes, "domain");
    cookie.Path = AttributeText(attributes, "path");
    // An unreadable expiry makes the cookie non-persistent.
    cookie.Expires = -1;
    ParseDayCount(AttributeText(attributes, "expires"), cookie.Expires);
    const std::string secure = AttributeText(attributes, "secure");
    // "True", "yes" and "1" set Secure, going by the first character only; "False", other words
    // and an empty attribute do not.
    cookie.Secure =
        !secure.empty() && std::string_view("TtYy1").find(secure[0]) != std::string_view::npos;
    return cookie;
}

}  // namespace

void TCookieList::StoreFromHeader(std::string_view text, std::string_view address) {
    const RequestPlace place = PlaceOf(address);
    const TDateTime now = CurrentTime();
    for (PendingCookie& pending : ParseSetCookie(text, place, now)) {
        // A cookie for a domain that the request host may not set is dropped without a word. The
        // result of Store is not checked, so refused cookies vanish the same way.
        if (!DomainMatches(pending.cookie.Domain, place.host)) continue;
        if (HasExpired(pending.cookie, now))
            Delete(pending.cookie);
        else
            Store(std::move(pending.cookie));
    }
}

std::string TCookieList::CookieHeader(std::string_view address) {
    const RequestPlace place = PlaceOf(address);
    const TDateTime now = CurrentTime();
    std::string header;
    for (const std::unique_ptr<TCookie>& stored : cookies_) {
        TCookie& cookie = *stored;
        if (cookie.Secure && !place.secure) continue;
        if (HasExpired(cookie, now)) continue;
        // Case-insensitive domain test; the path test compares bytes exactly.
        if (!DomainMatches(cookie.Domain, place.host) || !PathMatches(cookie.Path, place.folder))
            continue;
        const std::size_t separator = header.empty() ? 0 : 2;
        // Example: with "a=1" (3 bytes), adding "b=22" needs 3 + 2 + 1 + 1 + 2 = 9 bytes. A cookie
        // that does not fit is skipped, but later, smaller ones are still tried.
        if (header.size() + separator + cookie.Name.size() + 1 + cookie.Value.size() >
            kMaxCookieHeaderBytes)
            continue;
        if (separator != 0) header += "; ";
        header += cookie.Name;
        header += '=';
        header += cookie.Value;
        // Only cookies actually put in the header count as used, which protects them from
        // eviction.
        cookie.LastUsed = ++useCount_;
    }
    return header;
}

bool TCookieList::Store(TCookie cookie) {
    if (!IsValidCookie(cookie) || CookieSize(cookie) > kMaxCookieBytes) return false;
    // The stamp is given before the search, so a replaced cookie also counts as just used.
    cookie.LastUsed = ++useCount_;
    for (std::size_t i = cookies_.size(); i-- > 0;) {
        if (SameCookie(*cookies_[i], cookie)) {
            *cookies_[i] = std::move(cookie);
            return true;
        }
    }
    // Reached only for new cookies: a replacement never evicts.
    MakeRoomFor(cookie.Domain);
    std::size_t at = 0;
    for (std::size_t i = cookies_.size(); i-- > 0;) {
        // The new cookie goes right after the last cookie with a longer path, so before all of
        // equal or shorter length. Example: path lengths [5,3,3,1] and a new 3 gives
        // [5,new,3,3,1]. An empty list gives position 0.
        if (cookies_[i]->Path.size() > cookie.Path.size()) {
            at = i + 1;
            break;
        }
    }
    cookies_.insert(cookies_.begin() + static_cast<std::ptrdiff_t>(at),
                    std::make_unique<TCookie>(std::move(cookie)));
    return true;
}

void TCookieList::Delete(const TCookie& cookie) {
    EraseIf([&cookie](const TCookie& stored) { return SameCookie(stored, cookie); });
}

void TCookieList::MakeRoomFor(std::string_view domain) {
    auto ofDomain = [domain](const std::unique_ptr<TCookie>& cookie) {
        return SameDomain(cookie->Domain, domain);
    };
    auto domainCount = [&] { return std::count_if(cookies_.begin(), cookies_.end(), ofDomain); };
    auto full = [&] {
        return cookies_.size() >= static_cast<std::size_t>(kMaxCookies) ||
               domainCount() >= kMaxCookiesPerDomain;
    };
    // The counts are checked before anything is erased, so expired cookies stay while there is
    // room.
    if (!full()) return;
    const TDateTime now = CurrentTime();
    EraseIf([now](const TCookie& cookie) { return HasExpired(cookie, now); });
    auto leastRecent = [](const std::unique_ptr<TCookie>& a, const std::unique_ptr<TCookie>& b) {
        return a->LastUsed < b->LastUsed;
    };
    // The ">=" leaves one place free for the cookie being added: 50 of a domain become 49. The
    // domain has cookies while the count is at least 50, so oldest is always found.
    while (domainCount() >= kMaxCookiesPerDomain) {
        auto oldest = cookies_.end();
        for (auto it = cookies_.begin(); it != cookies_.end(); ++it)
            if (ofDomain(*it) && (oldest == cookies_.end() || leastRecent(*it, *oldest)))
                oldest = it;
        cookies_.erase(oldest);
    }
    // The list is not empty while its size is at least kMaxCookies, so min_element never returns
    // end.
    while (cookies_.size() >= static_cast<std::size_t>(kMaxCookies))
        cookies_.erase(std::min_element(cookies_.begin(), cookies_.end(), leastRecent));
}

void TCookieList::EraseIf(const std::function<bool(const TCookie&)>& condition) {
    std::erase_if(cookies_, [&condition](const std::unique_ptr<TCookie>& cookie) {
        return condition(*cookie);
    });
}

const TCookie& TCookieList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return *cookies_[static_cast<std::size_t>(index)];
}

void TCookieList::DropTemporaryCookies() {
    EraseIf([](const TCookie& cookie) { return cookie.Expires < 0; });
}

void TCookieList::Load(const std::string& fileName) {
    struct stat info {};
    // Only a file that does not exist is skipped. Any other stat failure falls through to
    // ReadWholeFile, which raises.
    if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) return;
    const std::string content = ReadWholeFile(fileName);

    // fromRawData does not copy: content is a local declared before reader, so it outlives it.
    QXmlStreamReader reader(
        QByteArray::fromRawData(content.data(), static_cast<qsizetype>(content.size())));
    std::vector<TCookie> read;
    // The root element is entered whatever its name. Its children named "cookie", in any case, are
    // read; any other element is skipped together with everything inside it.
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            if (reader.name().compare(QLatin1String("cookie"), Qt::CaseInsensitive) == 0)
                read.push_back(CookieFromElement(reader.attributes()));
            reader.skipCurrentElement();
        }
    }
    // The file lists the cookies in sending order, and Store puts each new
    // cookie before those of its path length: the last goes in first.
    for (auto cookie = read.rbegin(); cookie != read.rend(); ++cookie) Store(std::move(*cookie));
    if (DropExpiredOnLoad) {
        const TDateTime now = CurrentTime();
        // "<" rather than HasExpired: a negative expiry is below now too, so non-persistent
        // cookies go as well.
        EraseIf([now](const TCookie& cookie) { return cookie.Expires < now; });
    }
    // Raised only after the cookies read so far have been stored, so a fault keeps them in the
    // list.
    if (reader.hasError())
        throw Exception("Error reading cookie file \"" + fileName +
                        "\": " + reader.errorString().toStdString() + " (line " +
                        std::to_string(reader.lineNumber()) + ")");
}

void TCookieList::Save(const std::string& fileName, const std::string& folder) const {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QLatin1String("cookies"));
    const TDateTime now = CurrentTime();
    for (const std::unique_ptr<TCookie>& stored : cookies_) {
        const TCookie& cookie = *stored;
        // Non-persistent cookies are still written, with their negative expiry. A later Load with
        // DropExpiredOnLoad drops them again.
        if (HasExpired(cookie, now)) continue;
        writer.writeStartElement(QLatin1String("cookie"));
        writer.writeAttribute(QLatin1String("name"), ToXml(cookie.Name));
        writer.writeAttribute(QLatin1String("value"), ToXml(cookie.Value));
        writer.writeAttribute(QLatin1String("domain"), ToXml(cookie.Domain));
        writer.writeAttribute(QLatin1String("path"), ToXml(cookie.Path));
        writer.writeAttribute(QLatin1String("expires"), ToXml(DayCountText(cookie.Expires)));
        writer.writeAttribute(QLatin1String("secure"),
                              QLatin1String(cookie.Secure ? "True" : "False"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();

    TBeneathFolder(folder).ReplaceDurably(
        fileName, std::string_view(xml.constData(), static_cast<std::size_t>(xml.size())), 0600);
}

bool TCookieList::DomainMatches(std::string_view domain, std::string_view host) {
    // A host always matches a domain equal to itself without a leading dot, so "localhost" is
    // accepted even though it has no dot.
    if (!domain.empty() && domain.front() != '.' && SameText(domain, host)) return true;

    const std::size_t lastDot = domain.rfind('.');
    if (lastDot == std::string_view::npos) return false;
    // Example: ".com" has its last dot at 0 and is refused, while "example.com" passes.
    if (IsOneOf(LowerCase(domain.substr(lastDot + 1)), kGenericTopLevelDomains)) {
        if (lastDot == 0) return false;
    } else {
        // A country domain needs a label in front of its second-level one.
        const std::size_t otherDot =
            lastDot == 0 ? std::string_view::npos : domain.rfind('.', lastDot - 1);
        // Example: ".co.uk" finds its other dot at 0 and is refused, while "bbc.co.uk" finds it at
        // 3 and passes.
        if (otherDot == std::string_view::npos || otherDot == 0) return false;
    }

    if (domain.starts_with('.')) domain.remove_prefix(1);
    if (host.starts_with('.')) host.remove_prefix(1);
    if (domain.size() == host.size()) return SameText(domain, host);
    if (domain.size() > host.size()) return false;
    const std::size_t start = host.size() - domain.size();
    return SameText(host.substr(start), domain) && host[start - 1] == '.';
}

bool TCookieList::PathMatches(std::string_view path, std::string_view folder) {
    if (path.size() == 1 && IsSeparator(path[0])) return true;
    // A trailing separator is dropped: "/docs/" and "/docs" behave alike.
    if (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
    if (path == folder) return true;
    if (path.size() >= folder.size()) return false;
    // Example: path "/docs" and folder "/docs/a/" gives true because folder[5] is "/". Path "/doc"
    // and folder "/docs/" gives false because folder[4] is "s".
    return folder.starts_with(path) && IsSeparator(folder[path.size()]);
}

}  // namespace quillon
