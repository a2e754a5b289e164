// libFuzzer target for link discovery, the link rewrite and its undo.
//
// The first byte chooses the data type (HTML, script or CSS), whether the
// site holds the addresses discovery reports (a local site) or none, and the
// dial-protection level;
// the rest is the document, of the site "http://host/" in "/site/". Each run
// checks that:
// - every address discovery reports has an address scheme (http, https or
//   file) and no fragment;
// - a rewritten document rewritten again (the second parse first undoes the
//   first rewrite) comes out byte for byte the same;
// - the undo passes leave a page that holds no link-keeping attribute and no
//   dial protection byte for byte as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/SysUtil2.h"
#include "html/StripParser.h"
#include "sitemodel/QlnUtils.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

constexpr const char* kPage = "http://host/dir/page.html";
constexpr const char* kPageFile = "/site/dir/page.html";

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < word.size() && (text[at + k] | 0x20) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

void SetUp(TFastStripParser& parser, bool local, int dialLevel) {
    parser.SiteFolder = "/site/";
    parser.RootAddress = "http://host/";
    parser.DialProtectPage = "/site/Quillon/protected.html";
    parser.DialProtection = static_cast<TDialProtection>(dialLevel);
    // On a local site every address discovery reports is an entry of the
    // file list (looked up in its normalised form, as the list does), and
    // answered as a download answers it: with the name the
    // entry is stored under, made by LocalNameForPath (which drops empty and
    // "." folder names from the bare URLToLocalPath proposal). Another address
    // is held when its proposal, as it stands or as an entry's name is made
    // from it, is such a name (a link a rewrite made relative names the
    // entry's file), else it is not.
    auto entries = std::make_shared<std::set<std::string>>();
    auto names = std::make_shared<std::set<std::string>>();
    parser.OnLocalName = [local, entries, names](
                             TAbstractStripParser& sender, const std::string& address,
                             const std::string& postData, std::string& localName, bool& isLocal) {
        const std::string proposed = sender.ProposedLocalName(address);
        bool numbered = false;
        const std::string stored =
            LocalNameForPath(sender.SiteFolder, proposed, postData, 0, numbered);
        const bool named = names->contains(proposed) || (!numbered && names->contains(stored));
        isLocal = local && (entries->contains(NormalizeAddress(address)) || named);
        if (!isLocal) return;
        if (names->contains(proposed)) {
            localName = proposed;
            return;
        }
        localName = stored;
        names->insert(localName);
    };
    parser.OnLink = [entries](TAbstractStripParser&, const std::string& address, const std::string&,
                              int, TLinkType, std::uint8_t, const std::string&) {
        entries->insert(NormalizeAddress(address));
        // A malformed "http:/x" keeps its form; only the scheme is certain,
        // in any case ("fIle:" is left as written).
        const bool absolute = StartsText("http:", address) || StartsText("https:", address) ||
                              StartsText("file:", address);
        Require(absolute && address.find('#') == std::string::npos,
                "discovery reported an address that is not absolute or has a fragment", "",
                address);
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<TDataType>(data[0] % 3);
    const bool local = (data[0] / 3) % 2 == 1;
    const int dialLevel = (data[0] / 6) % 5;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TFastStripParser parser;
    SetUp(parser, local, dialLevel);
    parser.ParseText(pmDiscover, type, text, 1, kPage, kPageFile);

    const std::string once = parser.ParseText(pmRewrite, type, text, 1, kPage, kPageFile);
    const std::string twice = parser.ParseText(pmRewrite, type, once, 1, kPage, kPageFile);
    Require(twice == once, "a rewritten document rewritten again changed", once, twice);

    if (type == dtHTML && !ContainsIgnoringCase(text, "quillon") &&
        !ContainsIgnoringCase(text, "dial protect")) {
        TFastHTMLParser& html = parser.HTMLParser();
        html.ReadHTMLString(text, dtHTML);
        parser.RemoveQuillonTags();
        parser.RemoveScriptDialProtect();
        const std::string undone = html.WriteHTMLString();
        Require(undone == text, "the undo changed a page that had nothing to undo", text, undone);
    }
    return 0;
}
