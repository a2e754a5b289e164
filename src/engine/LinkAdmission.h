#pragma once

// The one decision every address a download meets goes through (a start
// address, a link found on a page, a redirect target, a login form target):
// is it added to the site's file list, and if not, why. Refused addresses are
// remembered with their reasons in the job's link list, which is written as
// "LinkList.dat" at the end of the job.
//
// Main thread only: the job that owns the file list and the link list calls
// these. The file list takes its own lock for each access.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HashLinP.h"
#include "html/StripParser.h"

namespace quillon {

class TSite;
class TFileList;

// Reasons for refusing an address, as bits of a 16-bit word. Only
// rrAlreadyListed is no error: the address is known already. rrTooSmall,
// rrTooOld and rrTooLarge (and rrWrongType, rrFiltered) are also recorded by
// the job for the transfer results of those names.
enum TRejectReason : std::uint16_t {
    rrAlreadyListed = 1,      // "Aa"
    rrOutsideFolder = 2,      // "Ho": outside the primary folder with primaryonlysubs
    rrWrongType = 4,          // "Wt": file-type group not selected
    rrTooDeep = 8,            // "Td": primary depth exceeded
    rrTooManyHops = 16,       // "Th": too many server changes
    rrOtherServerDepth = 32,  // "Sd": depth on the other server exceeded
    rrFiltered = 64,          // "Fi": removed by the site's filters
    rrTooSmall = 128,         // "Ts"
    rrTooOld = 256,           // "To"
    rrTooLarge = 512,         // "Tl"
    // "Wp": the scheme is neither "http" nor "https", or the address is one
    // that must not be fetched (control bytes, a "." or ".." segment written
    // with "%2e", longer than kMaxAddressLength).
    rrWrongProtocol = 1024,
    rrGraphicServer = 2048,  // "Gs": a resource on another server without graphicservers
    rrTrap = 4096,           // "Tr": a runaway address pattern (engine/AddressTraps)
    rrRobots = 8192,         // "Ro": refused by the server's robots.txt (engine/RobotsGate)
};

// What the reports say of an address refused with rrTrap.
inline constexpr std::string_view kTrapReasonText = "Trap: runaway address pattern";
// What the reports say of an address refused with rrRobots.
inline constexpr std::string_view kRobotsReasonText = "Refused by the server's robots.txt";

// Accept bits, kept for diagnostics only.
enum TAcceptReason : std::uint16_t {
    arInsideFolder = 1,       // inside the primary folder, or no folder rule
    arPrimaryFile = 2,        // a non-page file on the primary server
    arGraphicServer = 4,      // a resource on another server, allowed by graphicservers
    arTypeSelected = 8,       // its file-type group is selected
    arWithinDepth = 16,       // within the primary depth, or a resource on the same server
    arWithinHops = 32,        // within the server hops
    arWithinOtherDepth = 64,  // within the depth on other servers
    arPassedFilters = 128,    // passed the site's filters
    arFirstPage = 256,        // a start address, or found on the first page
};

// Addresses longer than this are refused: common servers refuse request
// lines over 8 KB, and an address of that length is a trap, not a page.
inline constexpr std::size_t kMaxAddressLength = 8000;

// The codes of the set bits 0 to 13, in ascending bit order, back to back:
// rrTooDeep | rrFiltered gives "TdFi". Higher bits give nothing.
std::string RejectCodes(std::uint16_t word);
// The word of codes as RejectCodes writes them; an unknown code gives nothing.
std::uint16_t RejectWord(std::string_view codes);

// Whether two addresses are on the same server: their hosts (between "://"
// and the next "/"), the longer one cut from the left to the length of the
// shorter one, are equal ignoring case. So "www.host" and "host" are one
// server, and so is any host that merely ends with the other's name.
bool SameServer(std::string_view a, std::string_view b);

struct TLink {
    std::uint16_t Reasons = 0;
};

// Refused addresses and their reason words, by lower-cased address. Control
// bytes of an address are kept as "%" and two hexadecimal digits, so that
// every address is one line of "LinkList.dat".
class TLinkList {
public:
    using TLinkEvent = std::function<void(std::string_view address, std::uint16_t reasons)>;

    TLinkList();
    TLinkList(const TLinkList&) = delete;
    TLinkList& operator=(const TLinkList&) = delete;

    // Records the address with reasons; an address already recorded keeps
    // its first word.
    void Enter(std::string_view address, std::uint16_t reasons);
    // Forgets the address; nothing when it is not recorded.
    void Remove(std::string_view address);
    // The key an address is recorded under, and Remove by that key.
    static std::string KeyOf(std::string_view address);
    void RemoveKey(std::string_view key);
    // The record of the address, ignoring case; nullptr when none. Valid
    // until the list next changes.
    const TLink* Find(std::string_view address) const;
    int Count() const;
    // Calls onLink with every recorded (lower-cased) address in the order of
    // the hash table, which carries no meaning.
    void ForEach(const TLinkEvent& onLink) const;

    // The text of "LinkList.dat": one line "<RejectCodes>;<address>" per
    // record, in ForEach order, each ending CR LF.
    std::string Text() const;
    // Enters the records of such a text; lines that are not records are
    // passed over.
    void AddText(std::string_view text);

private:
    ThtHashTableLinear table_;          // key -> index into links_
    std::deque<TLink> links_;           // stable addresses for Find
    std::vector<std::int32_t> unused_;  // indexes into links_ free for reuse
};

// The ParentIndex of an address found on no entry: a start address.
inline constexpr int kNoParent = -1;

// One address offered for admission.
struct TAdmissionRequest {
    std::string Address;   // absolute, as found
    std::string PostData;  // part of the entry's identity
    std::string WebActionName;
    std::uint8_t Flags = 0;  // the entry's TFileFlag bits; ffStartAddress skips every range rule
    // ltPage: followed as a page, one level deeper than the page it was found
    // on; ltEmbedded: a resource of that page, on the page's level.
    TLinkType LinkKind = ltEmbedded;
    int ParentIndex = kNoParent;  // the entry the address was found on; negative: none
    // The proposed full local name: the file list's folder followed by the
    // path of the address below the site's root (a query and a fragment may
    // still be on it).
    std::string LocalName;
    // The job's limits: no limit is the largest integer.
    int PrimaryDepth = 0, ServerDepth = 0, OtherDepth = 0;
};

// The local path offered to admission for address, found with localFolder, which names a
// folder (ending in "/" or "\\") or a file: in a folder, a folder address
// proposes "index.html", any other address its file name with its query.
// AdmitLink makes the local name from it.
std::string AdmissionLocalName(std::string_view address, std::string localFolder);

// Index: the new entry, the existing one for rrAlreadyListed, else -1. The
// address was added exactly when Reject is 0. Address: the offered address
// as it was (or would have been) entered, and as the link list knows it.
struct TAdmission {
    int Index = -1;
    std::uint16_t Accept = 0, Reject = 0;
    std::string Address;
};

// Decides on request by the site's rules and adds an admitted address to
// files (status NewWaiting, its depth values, the parent as referer). The
// address is first made a CanonicalAddress, so that every rule, the file list
// and the local name see the path a server will serve. Unless the site turns
// DetectTraps off, an address that every other rule admits is still refused
// with rrTrap when it continues a runaway pattern (a start address never). The
// local name is made usable (a query or post data gives a numbered ".html"
// name and sets ffNewExtension), kept below the file list's folder and out of
// the site's data subfolder by SafeLocalName and OutsideDataSubfolder, and
// made unique in the list. Then links is updated: a refusal for any reason
// but rrAlreadyListed is recorded, and an address that is not refused for such
// a reason is forgotten. An address refused again whose refusal is recorded
// already is refused by the first rules that refuse it (folder, depth and
// servers), whose reasons alone its word then holds. A link that must not be
// fetched is refused, never raised. ParentIndex, when not negative, must index
// an entry of files.
TAdmission AdmitLink(const TSite& site, TFileList& files, TLinkList& links,
                     TAdmissionRequest request);

}  // namespace quillon
