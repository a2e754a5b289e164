#include "html/StripParser.h"

#include <algorithm>

#include "foundation/Logging.h"
#include "foundation/MimeTypes.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "html/HTMLScan.h"
#include "html/StripValues.h"

namespace quillon {
namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsHTMLSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsHTMLSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Browsers drop tabs and line breaks from inside an address.
bool IsDroppedFromAddress(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

constexpr TByteSet kQuotes("'\"", false);
// Prose has white space; regular expressions, selectors and templates have
// brackets and operators. An address in a script string has neither.
constexpr TByteSet kNotInScriptAddress("()[]{}<>^|*`\\", true);

// Pages (also those of server scripts), style sheets, scripts, pictures,
// sound, video, fonts and the documents and data files pages load: not the
// many other files a script may merely name ("about.rst", "notes.text").
bool IsWebResourceExtension(std::string_view extension) {
    // The program's pages, and the server pages that rule leaves to their type.
    if (IsPageAddress(extension) || SameText(extension, ".aspx") || SameText(extension, ".jsp"))
        return true;
    const std::string type = MimeTypeOfExtension(extension);
    static constexpr std::string_view kMajorTypes[] = {"image/", "audio/", "video/", "font/"};
    for (std::string_view major : kMajorTypes)
        if (StartsText(major, type)) return true;
    static constexpr std::string_view kTypes[] = {"text/html",
                                                  "text/css",
                                                  "text/javascript",
                                                  "text/xml",
                                                  "application/javascript",
                                                  "application/json",
                                                  "application/xml",
                                                  "application/xhtml+xml",
                                                  "application/pdf",
                                                  "application/zip",
                                                  "application/wasm",
                                                  "application/vnd.adobe.flash.movie",
                                                  "application/x-shockwave-flash"};
    for (std::string_view known : kTypes)
        if (SameText(type, known)) return true;
    return false;
}

// The scheme of value as a browser reads it: it drops white space around an
// address and tabs and line breaks inside it, so "java\tscript:" is a scheme.
// The scheme as it stands in value, or else in store.
std::string_view ValueScheme(std::string_view value, std::string& store) {
    const std::string_view trimmed = Trimmed(value);
    // A scheme ends before the first of these; what follows does not matter.
    const auto schemeEnd = std::find_if(trimmed.begin(), trimmed.end(), [](char c) {
        static constexpr TByteSet kSchemeEnds(":/?#", false);
        return kSchemeEnds.Contains(c);
    });
    if (std::none_of(trimmed.begin(), schemeEnd, IsDroppedFromAddress)) return SchemeText(trimmed);
    store = trimmed;
    std::erase_if(store, IsDroppedFromAddress);
    return SchemeText(store);
}

}  // namespace

void TAbstractStripParser::BeginParse(TParseMode mode, const std::string& inputFile, int level,
                                      const std::string& pageAddress, const std::string& pageFile) {
    mode_ = mode;
    ++walk_;
    walkForgettings_ = links_.Forgettings();
    inputFile_ = inputFile;
    Level = level;
    PageAddress = pageAddress;
    BaseAddress.clear();
    DialProtectLink.clear();
    if (mode == pmRewrite) {
        DialProtectLink =
            RelativePath(WithoutFilePrefix(DialProtectPage), WithoutFilePrefix(pageFile));
    }
    PageFile = WithFilePrefix(pageFile);
}

std::string TAbstractStripParser::CleanAddress(std::string_view value) const {
    std::string address(Trimmed(value));
    if (RewriteHttps && StartsText("https://", address)) {
        TLog::EventLog().Write("https from: " + address);
        address.replace(0, 8, "http://");
        TLog::EventLog().Write("https to: " + address);
    }
    std::replace(address.begin(), address.end(), '\\', '/');
    std::erase_if(address, IsDroppedFromAddress);
    if (address.starts_with("//")) {
        // A network-path reference keeps the scheme of the page it is on.
        const bool secure = StartsText("https:", ResolveBase()) && !RewriteHttps;
        address.insert(0, secure ? "https:" : "http:");
    }
    return address;
}

bool TAbstractStripParser::IsClean(std::string_view value) const {
    if (value.empty()) return true;
    return !IsHTMLSpace(value.front()) && !IsHTMLSpace(value.back()) &&
           !HoldsAnyOf(value, '\\', '\t', '\r', '\n') && !value.starts_with("//") &&
           !(RewriteHttps && StartsText("https://", value));
}

bool TAbstractStripParser::HasAddressScheme(std::string_view value) const {
    std::string store;
    const std::string_view scheme = ValueScheme(value, store);
    return scheme.empty() || SameText(scheme, "http") || SameText(scheme, "file") ||
           (SameText(scheme, "https") && AllowHTTPS);
}

bool TAbstractStripParser::ProcessLink(std::string_view value, TLinkPlace place,
                                       std::string_view postData, std::string_view actionName,
                                       TLinkType type, std::uint8_t kind, std::string& newValue,
                                       bool& isLocal) {
    isLocal = false;
    lastAnswer_ = nullptr;
    if (!HasAddressScheme(value)) {
        newValue = value;
        return false;
    }
    const bool clean = IsClean(value);
    const std::string cleaned = clean ? std::string() : CleanAddress(value);
    const std::string_view written = clean ? value : std::string_view(cleaned);
    const std::string_view address = written.substr(0, written.find('#'));
    const std::string_view fragment = written.substr(address.size());
    // The base of a base tag is the page itself.
    const std::string& base = place == lpBaseHref ? PageAddress : ResolveBase();
    TLinkAnswer unkept;
    TLinkAnswer& link =
        clean && place != lpBaseHref && postData.empty() ? links_.Find(address, base) : unkept;
    if (!link.Resolved) {
        // An empty reference is the base itself, as browsers read it.
        link.Absolute =
            address.empty() ? base.substr(0, base.find('#')) : ResolveURL(address, base);
        link.Resolved = true;
    }
    if (mode_ == pmRewrite) {
        if (link.AnsweredIn != walk_) Answer(link, postData, place);
        ++link.DependentUses;
        lastAnswer_ = &link == &unkept ? nullptr : &link;
        if (!lastAnswer_) unkeptAnswerIn_ = walk_;
        isLocal = link.IsLocal;
        if (!isLocal) {
            newValue.assign(link.Absolute).append(fragment);
        } else if (place == lpBaseHref) {
            newValue = link.Absolute;
        } else if (fragment.empty() || link.FragmentFollows) {
            newValue.assign(link.Relative).append(fragment);
        } else {
            newValue =
                RelativePath(WithFilePrefix(link.LocalName + std::string(fragment)), PageFile);
        }
        EncodeUnreadableBytes(newValue);
        return true;
    }

    newValue.assign(link.Absolute).append(fragment);
    const bool page =
        type == ltPage ||
        (type == ltByPlace && (place == lpAddress || place == lpHref || place == lpBaseHref));
    const std::uint8_t reportedKind =
        page || place == lpLinkedFile ? kind : static_cast<std::uint8_t>(kind | lkEmbedded);
    if (OnLink) {
        OnLink(*this, link.Absolute, std::string(postData), Level, page ? ltPage : ltEmbedded,
               reportedKind, std::string(actionName));
    }
    return true;
}

void TAbstractStripParser::Answer(TLinkAnswer& link, std::string_view postData, TLinkPlace place) {
    link.AnsweredIn = walk_;
    link.DependentUses = 0;
    link.IsLocal = false;
    link.LocalName.clear();
    if (OnLocalName)
        OnLocalName(*this, link.Absolute, std::string(postData), link.LocalName, link.IsLocal);
    if (!link.IsLocal || place == lpBaseHref) return;
    const std::string target = WithFilePrefix(link.LocalName);
    link.Relative = RelativePath(target, PageFile);
    // RelativePath of the path with a fragment is Relative with the fragment
    // after it, unless the path is the page itself (then it is the bare
    // fragment) or a "#" or "\" in either path moves where they part.
    static constexpr TByteSet kFragmentOrBackslash("#\\", false);
    const auto plain = [](std::string_view path) {
        return !kFragmentOrBackslash.ContainedIn(path);
    };
    link.FragmentFollows = plain(target) && plain(PageFile) && target != PageFile;
}

void TAbstractStripParser::LastAnswerUnused() {
    if (lastAnswer_) --lastAnswer_->DependentUses;
}

std::vector<std::string> TAbstractStripParser::AbsoluteAlikeAddresses() const {
    std::vector<std::string> addresses;
    if (links_.Forgettings() != walkForgettings_ || unkeptAnswerIn_ == walk_) return addresses;
    links_.ForEach([this, &addresses](const TLinkAnswer& link) {
        if (link.AnsweredIn == walk_ && link.DependentUses == 0) addresses.push_back(link.Absolute);
    });
    return addresses;
}

std::string TAbstractStripParser::ProposedLocalName(const std::string& address) const {
    return URLToLocalPath(address, SiteFolder, RootAddress);
}

void TAbstractStripParser::ProcessURL(std::string_view address, std::string_view actionName,
                                      TLinkType type, std::uint8_t kind, std::string& newValue,
                                      bool& isLocal) {
    // The owner may have moved the parser to another page: its links are
    // asked about anew.
    ++walk_;
    ProcessLink(address, lpAddress, {}, actionName, type, kind, newValue, isLocal);
}

bool TAbstractStripParser::IsLink(std::string_view value) const {
    // A scheme is before the first ":", unless a "#" comes first.
    const std::size_t colon = static_cast<std::size_t>(
        std::find_if(value.begin(), value.end(), [](char c) { return c == ':' || c == '#'; }) -
        value.begin());
    if (colon < value.size() && value[colon] == ':' && colon != 1) {
        const std::string_view scheme = value.substr(0, colon);
        if (SameText(scheme, "mailto") || SameText(scheme, "nntp") ||
            (!AllowHTTPS && SameText(scheme, "https"))) {
            return false;
        }
    }
    return value.empty() || value.front() != '#';
}

bool TAbstractStripParser::IsMailto(std::string_view value) {
    const std::size_t colon = value.find(':');
    return colon != std::string_view::npos && SameText(value.substr(0, colon + 1), "mailto:");
}

bool TAbstractStripParser::LooksLikeURL(std::string_view text) const {
    if (kQuotes.ContainedIn(text)) return false;
    if (StartsText("http://", text) || StartsText("file:///", text) ||
        (AllowHTTPS && StartsText("https://", text))) {
        return true;
    }
    if (kNotInScriptAddress.ContainedIn(text)) return false;
    const std::size_t query = text.find('?', 1);
    const std::string_view path = text.substr(0, query);
    static constexpr TByteSet kLastPart("./:", false);
    const std::size_t dot = kLastPart.FindLastIn(path);
    if (dot != std::string_view::npos && path[dot] == '.' && dot > 0 && path[dot - 1] != '/') {
        const std::string_view extension = path.substr(dot);
        // A number ("0.75") or a dotted name ("xml.dom", "div.body") is no
        // file name: the extension must name a file a page loads.
        if (extension.size() >= 3 && extension.size() <= 5 &&
            std::any_of(extension.begin(), extension.end(), IsAlpha) &&
            IsWebResourceExtension(extension)) {
            return true;
        }
    }
    return query != std::string_view::npos && query + 1 < text.size();
}

}  // namespace quillon
