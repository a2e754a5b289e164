#include "foundation/NetUtils.h"

#include "foundation/SysUtil2.h"

#include <QByteArray>
#include <algorithm>
#include <utility>

#include "foundation/ByteSet.h"

namespace quillon {
namespace {

constexpr std::string_view kSchemeMark = "://";
constexpr std::string_view kFilePrefix = "file:///";
constexpr std::string_view kHttpPrefix = "http://";

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string WithSlashes(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// What follows the slashes before the server of a web address or a
// network-path reference: browsers skip any number of them.
std::string_view AfterSlashes(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of("/\\"), text.size()));
}

std::string_view HostView(std::string_view address) {
    const std::size_t mark = address.find(kSchemeMark);
    if (mark == std::string_view::npos) return {};
    const std::size_t start = mark + kSchemeMark.size();
    return address.substr(start, address.find('/', start) - start);
}

// Turns the "http://" that a local base was given back into "file:///".
void MakeFileAddress(std::string& address) {
    address.replace(0, kHttpPrefix.size(), kFilePrefix);
}

// Appends path to out with its "." and ".." segments resolved. A ".." never
// climbs above the start of path, so the result stays below whatever out holds.
void AppendResolvedPath(std::string& out, std::string_view path) {
    std::size_t pos = 0;
    while (pos < path.size() && path[pos] == '/') out += path[pos++];
    const std::size_t floor = out.size();
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        const bool hasSlash = end != std::string_view::npos;
        if (!hasSlash) end = path.size();
        const std::string_view segment = path.substr(pos, end - pos);
        if (segment == "..") {
            // out ends with the "/" of the previous segment, or is at the floor.
            const std::size_t previous =
                out.size() > floor + 1 ? out.rfind('/', out.size() - 2) : std::string::npos;
            out.resize(previous == std::string::npos || previous + 1 < floor ? floor
                                                                             : previous + 1);
        } else if (segment != ".") {
            out.append(segment);
            if (hasSlash) out += '/';
        }
        pos = end + 1;
    }
}

// Relative reference from `from` to `target`, both with "/" separators.
std::string RelativeReference(std::string_view target, std::string_view from, bool fragmentRule) {
    // Compared with case: on this system folders differing only in case are
    // different folders, and a shorter reference into the wrong one is a dead link.
    const std::size_t common =
        std::mismatch(target.begin(), target.end(), from.begin(), from.end()).first -
        target.begin();
    // A reference into the same page shrinks to its fragment only when from
    // is that very page: it must end, or have its own fragment, where target's
    // "#" begins. Otherwise "dir/page#x" seen from "dir/page.html" would become
    // "#x" and point into page.html instead of page.
    if (fragmentRule && common + 1 < target.size() && target[common] == '#' &&
        (common == from.size() || from[common] == '#')) {
        return std::string(target.substr(common));
    }
    const std::size_t slash = common == 0 ? std::string_view::npos : target.rfind('/', common - 1);
    if (slash == std::string_view::npos) return std::string(target);
    const std::string_view fromRest = from.substr(slash + 1);
    const auto ups = static_cast<std::size_t>(std::count(fromRest.begin(), fromRest.end(), '/'));
    const std::string_view targetRest = target.substr(slash + 1);
    std::string result;
    result.reserve(ups * 3 + targetRest.size());
    for (std::size_t i = 0; i < ups; ++i) result += "../";
    // The page's own folder (or a query or fragment of it): a reference that
    // is empty or begins with "?" or "#" would name the page itself. One that
    // begins with "/" (an empty folder name) would start at the server's root.
    // One that begins with a scheme or a drive ("file:/x.png", "c:x.png")
    // would be read as an address of its own.
    if (fragmentRule && ups == 0 &&
        (targetRest.empty() || targetRest.front() == '?' || targetRest.front() == '#' ||
         targetRest.front() == '/' || !SchemeOf(targetRest).empty() ||
         (targetRest.size() >= 2 && targetRest[1] == ':' && IsAsciiLetter(targetRest[0])))) {
        result = "./";
    }
    result.append(targetRest);
    return result;
}

}  // namespace

std::string ResolveURL(std::string_view link, std::string_view base) {
    base = base.substr(0, base.find('?'));

    bool local = false;
    if (StartsText(kFilePrefix, base)) {
        local = true;
        base.remove_prefix(kFilePrefix.size());
    } else if (base.size() >= 2 && base[1] == ':') {
        local = true;
    }
    // A web base's fragment names a place in its page, never part of its path
    // (a local file's name may hold a "#").
    if (!local) base = base.substr(0, base.find('#'));

    // A local base is resolved as if it were a web address on a host named
    // after its first path segment; the scheme is swapped back at the end.
    std::string localBase;
    std::string localLink;
    if (local) {
        localBase.reserve(kHttpPrefix.size() + base.size());
        localBase.append(kHttpPrefix);
        localBase.append(base);
        std::replace(localBase.begin(), localBase.end(), '\\', '/');
        localLink = WithSlashes(link);
        const bool fileAddress = StartsText(kFilePrefix, localLink);
        if (fileAddress) localLink.erase(0, kFilePrefix.size());
        // A file address, or a path on a drive, names its file wherever the
        // base is.
        if (fileAddress || localLink.find(":/") == 1) return std::string(kFilePrefix) + localLink;
        base = localBase;
        link = localLink;
    } else if (StartsText(kFilePrefix, link)) {
        return std::string(link);
    }

    const std::string scheme = SchemeOf(link);
    if (scheme == "http" || scheme == "https") {
        const std::string_view rest = link.substr(scheme.size() + 1);
        // "http://x" names the server after the slashes. "http:/x" and
        // "http:x", as browsers read them: a reference on the base's server
        // when the base has that scheme, else the server named likewise.
        if (rest.starts_with("//") || SchemeOf(base) != scheme) {
            return CanonicalAddress(scheme + "://" + std::string(AfterSlashes(rest)));
        }
        link = rest;
    }
    // Any other scheme (file:, mailto:, javascript:, data: ...) names
    // something that is not a path on the base's server.
    if (!scheme.empty() && scheme != "http" && scheme != "https") return std::string(link);

    std::string result;
    result.reserve(base.size() + link.size() + 1);
    if (!link.empty() && link.front() == '?') {
        result.append(base);
        result.append(link);
        result = CanonicalAddress(result);
        if (local) MakeFileAddress(result);
        return result;
    }

    const std::size_t mark = base.find(kSchemeMark);
    const std::size_t restStart = mark == std::string_view::npos ? 0 : mark + kSchemeMark.size();
    // A network-path reference ("//host/path") keeps only the scheme of the base.
    if (!local && restStart > 0 && link.starts_with("//")) {
        result.append(base.substr(0, mark + 1));
        result.append("//");
        result.append(AfterSlashes(link));
        return CanonicalAddress(result);
    }
    result.append(base);
    if (result.find('/', restStart) == std::string::npos) result += '/';
    if (!link.empty() && link.front() == '/') {
        result.resize(result.find('/', restStart) + 1);
        result.append(link.substr(1));
    } else {
        result.resize(result.rfind('/') + 1);
        // Only the path is walked segment by segment: a query may hold "/" and "..".
        const std::string_view tail = link.substr(std::min(link.find_first_of("?#"), link.size()));
        link.remove_suffix(tail.size());
        std::size_t slash;
        while ((slash = link.find('/')) != std::string_view::npos) {
            if (link.starts_with("../")) {
                // Here the rest ends with "/" unless a local base lost all of it.
                const std::size_t previous = result.size() >= restStart + 2
                                                 ? result.rfind('/', result.size() - 2)
                                                 : std::string::npos;
                if (previous != std::string::npos && previous >= restStart) {
                    result.resize(previous + 1);
                } else if (local) {
                    result.resize(restStart);
                }
                link.remove_prefix(3);
            } else if (link.starts_with("./")) {
                link.remove_prefix(2);
            } else {
                result.append(link.substr(0, slash + 1));
                link.remove_prefix(slash + 1);
            }
        }
        result.append(link);
        result.append(tail);
    }
    result = CanonicalAddress(result);
    if (local) MakeFileAddress(result);
    return result;
}

std::string SchemeOf(std::string_view link) {
    return LowerCase(SchemeText(link));
}

std::string_view SchemeText(std::string_view link) {
    const auto end = std::find_if(link.begin(), link.end(), [](char c) {
        return c == ':' || c == '/' || c == '?' || c == '#';
    });
    const auto colon = static_cast<std::size_t>(end - link.begin());
    if (end == link.end() || *end != ':' || colon < 2) return {};
    const std::string_view scheme = link.substr(0, colon);
    if (!IsAsciiLetter(scheme.front()) ||
        !std::all_of(scheme.begin(), scheme.end(), IsSchemeChar)) {
        return {};
    }
    return scheme;
}

std::string CanonicalAddress(std::string_view address) {
    std::string result(address);
    const std::size_t schemeLength = SchemeOf(address).size();
    std::transform(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(schemeLength),
                   result.begin(), LowerChar);
    const std::size_t mark = result.find(kSchemeMark);
    const std::size_t hostStart = mark == std::string::npos ? 0 : mark + kSchemeMark.size();
    const std::size_t pathStart = result.find_first_of("/?#", hostStart);
    if (pathStart == std::string::npos || result[pathStart] != '/') return result;
    const std::size_t pathEnd = std::min(result.find_first_of("?#", pathStart), result.size());
    std::string path;
    AppendResolvedPath(path, std::string_view(result).substr(pathStart, pathEnd - pathStart));
    result.replace(pathStart, pathEnd - pathStart, path);
    return result;
}

std::string URLToLocalPath(std::string_view address, std::string_view folder,
                           std::string_view root) {
    std::string_view rest;
    if (!root.empty() && StartsText(root, address)) {
        rest = address.substr(root.size());
    } else {
        const std::size_t mark = address.find(kSchemeMark);
        rest = mark == std::string_view::npos ? address : address.substr(mark + kSchemeMark.size());
    }
    if (!rest.empty() && IsSeparator(rest.front()) && !folder.empty() &&
        IsSeparator(folder.back())) {
        rest.remove_prefix(1);
    }

    std::string result;
    result.reserve(folder.size() + rest.size());
    result.append(folder);
    result.append(rest);
    std::replace(result.begin(), result.end(), '\\', '/');

    // The query and fragment are names, not folders: only the path before them
    // is checked for "." and ".." segments.
    const std::size_t pathStart = folder.size();
    const std::size_t pathEnd = std::min(result.find_first_of("?#", pathStart), result.size());
    const std::string_view path = std::string_view(result).substr(pathStart, pathEnd - pathStart);
    if (path.starts_with('.') || path.find("/.") != std::string_view::npos) {
        const std::string tail = result.substr(pathStart);
        result.resize(pathStart);
        AppendResolvedPath(result, std::string_view(tail).substr(0, pathEnd - pathStart));
        result.append(std::string_view(tail).substr(pathEnd - pathStart));
    }
    return result;
}

std::string RelativePath(std::string_view target, std::string_view from) {
    if (target.empty()) return std::string(from);
    if (from.empty()) return std::string(target);
    return RelativeReference(WithSlashes(target), WithSlashes(from), true);
}

std::string RelativeFilePath(std::string_view target, std::string_view from) {
    return RelativeReference(WithSlashes(target), WithSlashes(from), false);
}

void EncodeUnreadableBytes(std::string& address) {
    // Most addresses hold none of the bytes that may need it.
    static constexpr TByteSet kMayNeedIt("\x7F\"", true);
    if (!kMayNeedIt.ContainedIn(address)) return;
    // Holding both quotes and a byte that ends an unquoted value, the address
    // could only be written with a character reference, which a reading keeps.
    const bool quoteUnwritable = address.find('\'') != std::string::npos &&
                                 address.find_first_of(" \t\n\f\r>") != std::string::npos;
    PercentEncodeWhere(address, [quoteUnwritable](std::string_view text, std::size_t i) {
        const char c = text[i];
        return IsControlByte(c) || (c == ' ' && (i == 0 || i + 1 == text.size())) ||
               (c == '"' && quoteUnwritable);
    });
}

bool IsBelowAddress(std::string_view base, std::string_view address) {
    const std::size_t query = base.find('?');
    std::string directory = query == std::string_view::npos ? DirectoryBase(base, false)
                                                            : std::string(base.substr(0, query));
    const std::size_t separator = directory.find_last_of("/\\");
    if (separator != std::string::npos) directory.resize(separator + 1);
    return address.starts_with(directory);
}

std::string DirectoryBase(std::string_view address, bool addIndex) {
    std::string result;
    char separator = '/';
    std::size_t hostStart = 0;
    if (address.size() >= 2 && address[1] == ':') {
        separator = '\\';
        result = address;
        hostStart = 2;
    } else {
        if (address.find(kSchemeMark) == std::string_view::npos) {
            result = address.starts_with('/') ? "http:/" : "http://";
        }
        result.append(address);
        hostStart = result.find(kSchemeMark) + kSchemeMark.size();
    }
    if (result.find(separator, hostStart) == std::string::npos) {
        result += separator;
    } else if (result.back() != separator && ExtractFileExt(result).empty()) {
        // An extension never holds a separator here, so "no extension" also
        // covers a "." that only occurs in a folder name.
        result += separator;
    }
    if (addIndex && result.back() == separator && result.find('?') == std::string::npos) {
        result += "index.html";
    }
    return result;
}

std::string SiteNameFromAddress(std::string_view address) {
    const std::size_t mark = address.find(kSchemeMark);
    if (mark != std::string_view::npos) address.remove_prefix(mark + kSchemeMark.size());
    const std::size_t dot = address.find('.');
    const std::string_view first = address.substr(0, dot);
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view() : address.substr(dot + 1);
    const std::string_view second = rest.substr(0, rest.find('.'));

    std::string name;
    if (!SameText(first, "www")) {
        name = first;
        if (!second.empty() && second.find('/') == std::string_view::npos) {
            name += '.';
            name.append(second);
        }
    } else {
        name = second.empty() ? std::string_view("WebSite") : second;
    }
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string HostOf(std::string_view address) {
    return std::string(HostView(address));
}

bool DifferentServer(std::string_view a, std::string_view b) {
    const std::string_view hostA = HostView(a);
    const std::string_view hostB = HostView(b);
    const std::size_t length = std::min(hostA.size(), hostB.size());
    return !SameText(hostA.substr(hostA.size() - length), hostB.substr(hostB.size() - length));
}

bool SameHost(std::string_view a, std::string_view b) {
    const std::string_view hostA = HostView(a);
    return !hostA.empty() && SameText(hostA, HostView(b));
}

bool SameOrigin(std::string_view a, std::string_view b) {
    const std::size_t markA = a.find(kSchemeMark);
    const std::size_t markB = b.find(kSchemeMark);
    return SameHost(a, b) && SameText(a.substr(0, markA), b.substr(0, markB));
}

TUserInfo TakeUserInfo(std::string& address) {
    TUserInfo info;
    const std::size_t mark = address.find(kSchemeMark);
    if (mark == std::string::npos) return info;
    const std::size_t start = mark + kSchemeMark.size();
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    const std::size_t at = address.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start) return info;
    const std::string_view userInfo = std::string_view(address).substr(start, at - start);
    const std::size_t colon = userInfo.find(':');
    const auto decoded = [](std::string_view text) {
        return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())))
            .toStdString();
    };
    info.Present = true;
    info.User = decoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) info.Password = decoded(userInfo.substr(colon + 1));
    address.erase(start, at + 1 - start);
    return info;
}

AddressParts SplitAddressParts(std::string_view address) {
    AddressParts parts;
    const std::size_t mark = address.find(kSchemeMark);
    if (mark != std::string_view::npos) {
        parts.scheme = address.substr(0, mark);
        address.remove_prefix(mark + kSchemeMark.size());
        if (address.starts_with('/')) address.remove_prefix(1);  // "file:///c:/..."
    }
    const std::size_t pathStart = address.find('/');
    parts.host = address.substr(0, pathStart);
    if (pathStart != std::string_view::npos) {
        const std::size_t lastSlash = address.rfind('/');
        parts.directory = address.substr(pathStart, lastSlash + 1 - pathStart);
        parts.file = address.substr(lastSlash + 1);
    }
    return parts;
}

AddressSplit SplitAddress(std::string_view address) {
    AddressSplit split;
    const std::size_t query = address.find('?');
    if (query != std::string_view::npos) {
        split.query = address.substr(query + 1);
        address = address.substr(0, query);
    }
    AddressParts parts = SplitAddressParts(address);
    split.scheme = std::move(parts.scheme);
    split.host = std::move(parts.host);
    split.directory = std::move(parts.directory);
    const std::size_t dot = parts.file.rfind('.');
    if (dot == std::string::npos) {
        split.name = std::move(parts.file);
    } else {
        split.name = parts.file.substr(0, dot);
        split.extension = parts.file.substr(dot + 1);
    }
    return split;
}

std::string StripQuery(std::string_view address) {
    return std::string(address.substr(0, address.find('?')));
}

bool HasQuery(std::string_view address) {
    return address.find('?') != std::string_view::npos;
}

bool IsPageAddress(std::string_view address) {
    std::string extension = ExtractFileExt(address);
    if (extension.empty()) return true;
    std::transform(extension.begin(), extension.end(), extension.begin(), LowerChar);
    return std::find(PageExtensions.begin(), PageExtensions.end(), extension) !=
           PageExtensions.end();
}

// Without a "/", rfind gives npos and npos + 1 wraps to 0: the whole text.
std::string FileNameOfAddress(std::string_view address) {
    return std::string(address.substr(address.rfind('/') + 1));
}

std::string DirectoryOfAddress(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(address.substr(0, slash + 1));
}

std::string LastSegmentOfAddress(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    if (slash != std::string_view::npos && slash >= 2 &&
        address.substr(slash - 2, 3) == kSchemeMark) {
        return {};
    }
    return std::string(address.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view path) {
    const std::size_t pos = path.find_last_of(".\\/:");
    if (pos == std::string_view::npos || path[pos] != '.') return {};
    return std::string(path.substr(pos));
}

}  // namespace quillon
