#pragma once

// Functions on web addresses and local paths. Addresses and paths are byte
// strings; "ignoring case" means ASCII case folding. Local paths use "/", and
// every function that takes a local path also accepts "\" as a separator.
// None of them keeps state; all may be called from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/SysUtil2.h"

namespace quillon {

// Extensions (lower case, with the dot) of addresses that are parsed as pages.
inline constexpr std::array<std::string_view, 7> PageExtensions = {
    ".html", ".htm", ".asp", ".shtml", ".dhtml", ".shm", ".php"};

// Absolute address of link as found in a page at base. A base beginning
// "file:///" or with a drive letter ("c:") is a local file; links from it
// resolve to "file:///" addresses. An http or https result is a
// CanonicalAddress; a link with any other scheme (file:, mailto:, data: ...)
// is returned as it is, never as a path on the base's server.
std::string ResolveURL(std::string_view link, std::string_view base);

// The scheme of link in lower case: the letters, digits, "+", "-" and "."
// before its first ":", beginning with a letter and before any "/", "?" or
// "#". Empty when link has none; a single letter is a drive ("c:"), not a
// scheme.
std::string SchemeOf(std::string_view link);
// The same scheme as it stands in link, without a copy.
std::string_view SchemeText(std::string_view link);

// address with its scheme in lower case and the "." and ".." segments of its
// path removed as RFC 3986 (5.2.4) removes them; a ".." never climbs above the
// path's first "/". Host, query and fragment stay as they are, and "%2e" is not
// a dot.
std::string CanonicalAddress(std::string_view address);

// Path below folder for address: the part after root when address begins with
// root (ignoring case), otherwise everything after "://". "." and ".." segments
// are resolved so that the path never leaves folder. Queries are kept.
std::string URLToLocalPath(std::string_view address, std::string_view folder,
                           std::string_view root);

// Relative reference from the page `from` to `target`, both local addresses or
// paths; a target in the page itself becomes its fragment ("#top"), the
// page's own folder "./". An empty argument gives the other one.
std::string RelativePath(std::string_view target, std::string_view from);

// The same for plain file paths, without the fragment and empty-argument rules.
std::string RelativeFilePath(std::string_view target, std::string_view from);

// address (or a relative reference) as it is written into a page: control
// bytes and DEL become "%" and two hexadecimal digits, and so does a space at
// either end. A page's reader trims those bytes from the ends of an address and
// drops tabs and line breaks inside it, so the written text reads back as
// itself; browsers encode the same bytes, so it still names the same file. A
// double quote is encoded too when the address holds a single one as well and
// white space or ">", as it could only be written with a character reference.
// Changes address only when it holds such a byte.
void EncodeUnreadableBytes(std::string& address);

// Writes each byte of text at a position i where encode(text, i) holds as "%"
// and two hexadecimal digits; text is copied only when such a byte is found.
template <typename Encode>
void PercentEncodeWhere(std::string& text, Encode encode) {
    std::size_t i = 0;
    while (i < text.size() && !encode(std::string_view(text), i)) ++i;
    if (i == text.size()) return;
    std::string encoded(text, 0, i);
    for (; i < text.size(); ++i) {
        if (encode(std::string_view(text), i)) {
            encoded += '%';
            encoded += ByteToHex(static_cast<std::uint8_t>(text[i]));
        } else {
            encoded += text[i];
        }
    }
    text = std::move(encoded);
}

// Whether address lies in the directory of base (case-sensitive).
bool IsBelowAddress(std::string_view base, std::string_view address);

// address as a directory-style base: "http://" put in front when it has no
// scheme, and a separator appended unless it names a file (has an extension).
// A drive path ("c:...") uses "\" as separator. With addIndex a result ending in
// the separator (and without a query) gets "index.html".
std::string DirectoryBase(std::string_view address, bool addIndex);

// Default site name for address: "http://www.example.com/" gives "Example".
std::string SiteNameFromAddress(std::string_view address);

// Text between "://" and the next "/"; empty when there is no "://".
std::string HostOf(std::string_view address);

// Whether the hosts of a and b differ, compared from their ends over the length
// of the shorter one, ignoring case: a host and its subdomains are one server.
bool DifferentServer(std::string_view a, std::string_view b);

// Whether a and b name exactly the same host (with its port), ignoring case.
// An address without a host matches nothing. Credentials go only to a server
// for which this holds: unlike DifferentServer, "evilexample.com" is not
// "example.com".
bool SameHost(std::string_view a, std::string_view b);

// SameHost, and the schemes are the same too (ignoring case): a password
// given for "https://host/" is not sent to "http://host/".
bool SameOrigin(std::string_view a, std::string_view b);

// The user name and password written into an address before its host
// ("http://user:password@host/"), percent-decoded.
struct TUserInfo {
    bool Present = false;
    std::string User, Password;
};

// Removes the user info from address and returns it.
TUserInfo TakeUserInfo(std::string& address);

// Pieces of an address. directory runs from the first "/" after the host
// through the last "/"; extension and query come without their "." and "?".
struct AddressSplit {
    std::string scheme;
    std::string host;
    std::string directory;
    std::string name;
    std::string extension;
    std::string query;
};

struct AddressParts {
    std::string scheme;
    std::string host;
    std::string directory;
    std::string file;
};

AddressSplit SplitAddress(std::string_view address);
// As SplitAddress, but a "?" is an ordinary byte and the last segment is kept whole.
AddressParts SplitAddressParts(std::string_view address);

// Text before the first "?", and whether there is one.
std::string StripQuery(std::string_view address);
bool HasQuery(std::string_view address);

// Whether address (or a local path) names a page: its extension is empty or
// one of PageExtensions (ignoring case).
bool IsPageAddress(std::string_view address);

// Text after the last "/" (all of it when there is none).
std::string FileNameOfAddress(std::string_view address);
// Text through the last "/" (empty when there is none).
std::string DirectoryOfAddress(std::string_view address);
// Text after the last "/"; empty when that "/" ends the "://" ("http://host").
std::string LastSegmentOfAddress(std::string_view address);

// Extension with its dot: the text from the last "." that comes after every
// "\", "/" and ":"; empty when there is no such ".".
std::string ExtractFileExt(std::string_view path);

}  // namespace quillon
