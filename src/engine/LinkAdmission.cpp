/*
 * Decides whether an address met during a download joins the site's file list, and keeps the link
 * list of refused addresses. AdmitLink runs Decide, then records the refusal in the link list or
 * forgets the address there. Decide checks the scheme and canonicalizes the address, returns early
 * for one already listed, then applies the folder, depth and server rules. It then makes a unique
 * local name, adds the type, filter and trap checks, and adds the entry when no reject bit is set.
 * TLinkList maps lower-cased keys to slots of a deque, reusing the slots its hash table frees.
 * RejectCodes and RejectWord convert reason words to the saved two-letter codes and back.
 */
#include "engine/LinkAdmission.h"

#include <algorithm>
#include <array>

#include "engine/AddressTraps.h"
#include "foundation/FileUtils.h"
#include "foundation/MimeTypes.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/QlnUtils.h"
#include "sitemodel/Site.h"
#include "sitemodel/UFileTypes.h"
#include "sitemodel/UniqueNames.h"

namespace quillon {
namespace {

// Entry i is the code of reject bit 1<<i, in TRejectReason order: bit 0 is "Aa", bit 10 is "Wp",
// bit 13 is "Ro".
constexpr std::array<std::string_view, 14> kReasonCodes = {
    "Aa", "Ho", "Wt", "Td", "Th", "Sd", "Fi", "Ts", "To", "Tl", "Wp", "Gs", "Tr", "Ro"};

constexpr std::size_t kLinkListSize = 1000;
constexpr std::string_view kSchemeMark = "://";

// The key of an address in the link list.
std::string LinkKey(std::string_view address) {
    std::string key;
    // Fast path: an address without control bytes is simply lower-cased. Otherwise each control
    // byte becomes "%" and two hex digits, so a tab in "A\tB" yields "a%09b".
    if (std::none_of(address.begin(), address.end(), IsControlByte)) {
        key = address;
        for (char& c : key) c = LowerChar(c);
        return key;
    }
    key.reserve(address.size() + 16);
    for (const char c : address) {
        if (!IsControlByte(c)) {
            key += LowerChar(c);
        } else {
            key += '%';
            key += ByteToHex(static_cast<std::uint8_t>(c));
        }
    }
    return key;
}

bool IsWebScheme(std::string_view address) {
    // Only the text before the first colon is compared, ignoring case; an address with no colon at
    // all is refused.
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = address.substr(0, colon);
    return SameText(scheme, "http") || SameText(scheme, "https");
}

// A path segment that a server reads as "." or "..", written with "%2e" so
// that it slipped past the resolving of dot segments.
bool IsEncodedDotSegment(std::string_view segment) {
    // Counts dots, plain or "%2e", and fails at any other character. "%2e%2e" gives two dots with
    // one encoded, so true. ".." is false, since none is encoded, and so is "%2e%2e%2e", with
    // three dots. An empty segment is false.
    std::size_t dots = 0;
    bool encoded = false;
    while (!segment.empty()) {
        if (segment.front() == '.') {
            segment.remove_prefix(1);
        } else if (StartsText("%2e", segment)) {
            segment.remove_prefix(3);
            encoded = true;
        } else {
            return false;
        }
        ++dots;
    }
    return encoded && dots <= 2;
}

// Whether an http address must not be fetched: control bytes would bend the
// request, encoded dot segments reach past the folder the address claims to
// be in, and an over-long address is no page.
bool IsUnfetchable(std::string_view address) {
    if (address.size() > kMaxAddressLength) return true;
    if (std::any_of(address.begin(), address.end(), IsControlByte)) return true;
    const std::size_t mark = address.find(kSchemeMark);
    const std::size_t host = mark == std::string_view::npos ? 0 : mark + kSchemeMark.size();
    // The search starts after "://", so the host's own characters are skipped. An address whose
    // host runs to its end, or is followed first by '?' or '#', has no path to check.
    const std::size_t pathStart = address.find_first_of("/?#", host);
    if (pathStart == std::string_view::npos || address[pathStart] != '/') return false;
    std::string_view path = address.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    // Each pass drops the leading separator and tests the segment up to the next '/' or backslash.
    // Example: "/a/%2e%2e/b" tests "a", then "%2e%2e", which returns true.
    while (!path.empty()) {
        path.remove_prefix(1);  // the separator
        const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
        if (IsEncodedDotSegment(path.substr(0, end))) return true;
        path.remove_prefix(end);
    }
    return false;
}

// What admission needs of the entry an address was found on.
struct TParent {
    std::string Address;
    int Level = 0, ServerHops = 0, SubServerLevel = 0;
};

TParent ParentOf(TFileList& files, int index) {
    const TFileDataHandle entry = files.Get(index);
    return {entry->GetURL(), entry->GetLevel(), entry->GetServerHops(), entry->GetSubServerLevel()};
}

struct TDepths {
    int Level = 0, ServerHops = 0, SubServerLevel = 0;
};

// Only a page link adds a level. A server change adds a hop and leaves SubServerLevel at 0.
// Staying on a server counts SubServerLevel up only once the chain has left the first server.
// Example: a parent at Level 2, ServerHops 1, SubServerLevel 0 and a same-server page gives Level
// 3, ServerHops 1, SubServerLevel 1.
TDepths DepthsBelow(const TParent& parent, bool isPage, bool otherServer) {
    TDepths depths;
    depths.Level = parent.Level + (isPage ? 1 : 0);
    if (otherServer) {
        depths.ServerHops = parent.ServerHops + 1;
    } else {
        depths.ServerHops = parent.ServerHops;
        depths.SubServerLevel = parent.ServerHops != 0 ? parent.SubServerLevel + 1 : 0;
    }
    return depths;
}

void GraphicServerRule(const TSite& site, TAdmission& result) {
    if (site.GraphicServers())
        result.Accept |= arGraphicServer;
    else
        result.Reject |= rrGraphicServer;
}

// On another server only a non-page address without a query is judged, as a graphic-server
// resource; a page there gets no bit here. On the primary server a non-page file is accepted. A
// page is refused only when a remote root is set, primaryonlysubs is on and the address is not
// below that root.
void FolderRule(const TSite& site, const std::string& address, bool otherServer,
                TAdmission& result) {
    const bool looksLikePage = IsPageAddress(StripQuery(address));
    if (otherServer) {
        if (!looksLikePage && !HasQuery(address)) GraphicServerRule(site, result);
    } else if (!looksLikePage) {
        result.Accept |= arPrimaryFile;
    } else if (!site.RemoteRoot().empty() && site.PrimaryOnlySubs() &&
               !IsBelowAddress(site.RemoteRoot(), address)) {
        result.Reject |= rrOutsideFolder;
    } else {
        result.Accept |= arInsideFolder;
    }
}

// An embedded resource skips every depth and hop limit. For a page link, Level must be strictly
// below PrimaryDepth, so 2 admits levels 0 and 1, while hops and SubServerLevel may equal their
// limits. A too-deep page still gets its hop bits, but too many hops stops before the other-server
// depth is judged.
void RangeRule(const TSite& site, const TAdmissionRequest& request, const TDepths& depths,
               bool otherServer, TAdmission& result) {
    if (request.LinkKind == ltEmbedded) {
        if (otherServer)
            GraphicServerRule(site, result);
        else
            result.Accept |= arWithinDepth;
        return;
    }
    if (depths.Level < request.PrimaryDepth)
        result.Accept |= arWithinDepth;
    else
        result.Reject |= rrTooDeep;
    if (depths.ServerHops > request.ServerDepth) {
        result.Reject |= rrTooManyHops;
        return;
    }
    result.Accept |= arWithinHops;
    if (depths.SubServerLevel > request.OtherDepth)
        result.Reject |= rrOtherServerDepth;
    else
        result.Accept |= arWithinOtherDepth;
}

// The content type a file of this name is taken to have before it is
// fetched: the system's registration of its extension, else the program's.
std::string GuessedMimeType(const std::string& localName) {
    const std::string extension = ExtractFileExt(localName);
    if (extension.empty()) return {};
    std::string type = MimeTypeOfExtension(extension);
    return type.empty() ? FileTypes().TypeOfExtension(extension) : type;
}

// The address as the file list holds it: without its fragment, and without
// its query when the site ignores queries.
std::string ListedForm(const TSite& site, std::string_view address) {
    // The fragment is cut first, so a '?' inside a fragment is never taken for a query: "a#b?c"
    // becomes "a".
    address = address.substr(0, address.find('#'));
    if (site.IgnoreQuery()) address = address.substr(0, address.find('?'));
    return std::string(address);
}

// Every step of the decision; request.Address ends as the address that is
// (or would have been) entered.
TAdmission Decide(const TSite& site, TFileList& files, const TLinkList& links,
                  TAdmissionRequest& request) {
    TAdmission result;
    std::string& address = request.Address;
    if (!IsWebScheme(address)) {
        result.Reject = rrWrongProtocol;
        return result;
    }
    address = NormalizeAddress(address);
    if (address.find(kSchemeMark) == std::string::npos) address.insert(0, "http://");
    address = CanonicalAddress(address);
    // Checked after canonicalizing, so the test sees the path a server would serve; these refusals
    // reuse rrWrongProtocol.
    if (IsUnfetchable(address)) {
        result.Reject = rrWrongProtocol;
        return result;
    }
    // Most links name an address that is listed already: it is looked up
    // before any work on names, servers and depths, none of which it needs.
    std::string listed = ListedForm(site, address);
    if (const int existing = files.IndexOf(listed, request.PostData); existing >= 0) {
        address = std::move(listed);
        result.Index = existing;
        // rrAlreadyListed is the only bit set, so AdmitLink counts this as no refusal and drops
        // any link-list record of the address.
        result.Reject = rrAlreadyListed;
        return result;
    }

    const bool hasParent = request.ParentIndex >= 0;
    // Without a parent the parent is empty and otherServer is false, so every depth stays 0.
    const TParent parent = hasParent ? ParentOf(files, request.ParentIndex) : TParent{};
    // The server is compared before the fragment and query are cut off.
    const bool otherServer = hasParent && !SameServer(address, parent.Address);
    address = std::move(listed);

    TDepths depths;
    const bool startAddress = (request.Flags & ffStartAddress) != 0;
    // A start address skips the folder and range rules; further down it gets arFirstPage alone,
    // replacing any accept bits.
    if (!startAddress) {
        FolderRule(site, address, otherServer, result);
        if (hasParent) depths = DepthsBelow(parent, request.LinkKind == ltPage, otherServer);
        RangeRule(site, request, depths, otherServer, result);
        // Pages link to the same foreign addresses again and again. One that
        // these rules refuse again, and whose refusal is recorded already, is
        // refused: the rules below can only add reasons, which the record
        // does not take in.
        if (result.Reject != 0 && links.Find(address) != nullptr) return result;
    }

    std::uint8_t flags = request.Flags;
    bool numbered = false;
    // numbered reports a numbered name, which marks the entry with ffNewExtension; the name is
    // made unique even when a later rule refuses the address.
    std::string localName = LocalNameForPath(files.Folder(), request.LocalName, request.PostData,
                                             files.Count(), numbered);
    if (numbered) flags |= ffNewExtension;
    localName = UniqueLocalName(files, std::move(localName));

    if (startAddress) {
        result.Accept = arFirstPage;
    } else {
        const std::string mimeType = GuessedMimeType(localName);
        if (site.WantsMimeType(mimeType))
            result.Accept |= arTypeSelected;
        else
            result.Reject |= rrWrongType;
        // Being found on the first page, or having no parent, assigns arFirstPage and wipes the
        // accept bits set so far. Reject bits such as rrWrongType remain, so the address can still
        // be refused. The filters are then skipped.
        if (!hasParent || IsReachedFromFirst(files, request.ParentIndex)) {
            result.Accept = arFirstPage;
        } else if (!site.Filters().NeedsHeaders()) {
            if (site.Filters().Evaluate(address, mimeType, 0))
                result.Accept |= arPassedFilters;
            else
                result.Reject |= rrFiltered;
        }
        // Traps are looked for only when nothing else refused, so rrTrap always stands alone.
        if (result.Reject == 0 && site.DetectTraps() &&
            (IsRunawayPath(address) || IsRunawayQuery(files, address, request.ParentIndex))) {
            result.Reject = rrTrap;
        }
    }
    // A start address is entered at depth 0 on every count, since DepthsBelow ran only for other
    // addresses.
    if (result.Reject == 0) {
        result.Index = AddFile(files, address, request.PostData, flags, request.WebActionName,
                               request.ParentIndex, depths.SubServerLevel, depths.ServerHops,
                               depths.Level, localName);
    }
    return result;
}

}  // namespace

// Example: word 1025 (rrAlreadyListed | rrWrongProtocol) gives "AaWp". Bits 14 and 15 are never
// read, because the loop stops at the table's size.
std::string RejectCodes(std::uint16_t word) {
    std::string codes;
    for (std::size_t bit = 0; bit < kReasonCodes.size(); ++bit)
        if ((word & (1u << bit)) != 0) codes += kReasonCodes[bit];
    return codes;
}

std::uint16_t RejectWord(std::string_view codes) {
    std::uint16_t word = 0;
    // Reads two characters at a time. An unknown pair adds nothing and a trailing odd character is
    // dropped, so "TdXxF" gives rrTooDeep alone.
    for (std::size_t pos = 0; pos + 2 <= codes.size(); pos += 2) {
        const auto code = std::find(kReasonCodes.begin(), kReasonCodes.end(), codes.substr(pos, 2));
        if (code != kReasonCodes.end())
            word |= static_cast<std::uint16_t>(1u << (code - kReasonCodes.begin()));
    }
    return word;
}

bool SameServer(std::string_view a, std::string_view b) {
    return !DifferentServer(a, b);
}

// ---- TLinkList ----

TLinkList::TLinkList() : table_(kLinkListSize) {
    // The hash table hands back the slot of each deleted key, which goes on unused_ for Enter to
    // reuse; links_ itself never shrinks.
    table_.OnDelete = [this](std::string_view, std::int32_t index) { unused_.push_back(index); };
}

void TLinkList::Enter(std::string_view address, std::uint16_t reasons) {
    const std::string key = LinkKey(address);
    if (table_.Find(key)) return;
    std::int32_t index;
    if (unused_.empty()) {
        index = static_cast<std::int32_t>(links_.size());
        links_.emplace_back();
    } else {
        index = unused_.back();
        unused_.pop_back();
    }
    // A reused slot is overwritten, so no old reasons carry into the new record.
    links_[static_cast<std::size_t>(index)].Reasons = reasons;
    table_.Insert(key, index);
}

void TLinkList::Remove(std::string_view address) {
    // The key is not built when the table is empty.
    if (table_.Count() != 0) RemoveKey(LinkKey(address));
}

std::string TLinkList::KeyOf(std::string_view address) {
    return LinkKey(address);
}

void TLinkList::RemoveKey(std::string_view key) {
    if (table_.Count() != 0 && table_.Find(key)) table_.Delete(key);
}

const TLink* TLinkList::Find(std::string_view address) const {
    // Uses the same key as Enter, so look-ups ignore case. The pointer holds while the deque grows
    // at its end, because a deque's elements do not move then.
    const std::optional<std::int32_t> index = table_.Find(LinkKey(address));
    return index ? &links_[static_cast<std::size_t>(*index)] : nullptr;
}

int TLinkList::Count() const {
    return static_cast<int>(table_.Count());
}

void TLinkList::ForEach(const TLinkEvent& onLink) const {
    table_.WalkTable([this, &onLink](std::string_view key, std::int32_t index) {
        onLink(key, links_[static_cast<std::size_t>(index)].Reasons);
    });
}

std::string TLinkList::Text() const {
    std::string text;
    ForEach([&text](std::string_view address, std::uint16_t reasons) {
        text += RejectCodes(reasons);
        text += ';';
        text += address;
        text += "\r\n";
    });
    return text;
}

void TLinkList::AddText(std::string_view text) {
    std::size_t pos = 0;
    // Lines split at LF, and a CR before it is dropped to match Text. The first semicolon
    // separates the codes, so an address holding ';' survives. A line with no semicolon, or
    // nothing after it, is skipped, while an empty code part enters word 0.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos || semicolon + 1 == line.size()) continue;
        Enter(line.substr(semicolon + 1), RejectWord(line.substr(0, semicolon)));
    }
}

// ---- admission ----

std::string AdmissionLocalName(std::string_view address, std::string localFolder) {
    // Example: a folder address with "site/" gives "site/index.html", and with "site/page" gives
    // "site/page/index.html". Any other address in "site/" gives "site/", the file name taken from
    // the part before '?', then the query. A file path given for any other address is returned
    // unchanged.
    const bool folderGiven =
        !localFolder.empty() && (localFolder.back() == '/' || localFolder.back() == '\\');
    if (AddressKindOf(address) == akDirectory) {
        if (!folderGiven) localFolder += '/';
        localFolder += "index.html";
    } else if (folderGiven) {
        const std::size_t query = address.find('?');
        localFolder += FileNameOfAddress(address.substr(0, query));
        if (query != std::string_view::npos) localFolder += address.substr(query);
    }
    return localFolder;
}

TAdmission AdmitLink(const TSite& site, TFileList& files, TLinkList& links,
                     TAdmissionRequest request) {
    // Decide rewrites request.Address into its listed form, which is what is recorded, removed and
    // returned.
    TAdmission result = Decide(site, files, links, request);
    // An admission, or a refusal only as already listed, clears an earlier record, so an address
    // refused under one parent and admitted later leaves no line in LinkList.dat.
    if ((result.Reject & ~rrAlreadyListed) != 0)
        links.Enter(request.Address, result.Reject);
    else
        links.Remove(request.Address);
    result.Address = std::move(request.Address);
    return result;
}

}  // namespace quillon
