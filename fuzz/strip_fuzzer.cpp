// libFuzzer target for link discovery, the link rewrite and its undo.
//
// The first byte chooses the data type (HTML, script or CSS), whether the
// site holds every address locally or none, and the dial-protection level;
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
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "html/StripParser.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;
using quillon::fuzz::StartsWith;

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
    parser.OnLocalName = [local](TAbstractStripParser& sender, const std::string& address,
                                 const std::string&, std::string& localName, bool& isLocal) {
        isLocal = local;
        if (local) localName = sender.ProposedLocalName(address);
    };
    parser.OnLink = [](TAbstractStripParser&, const std::string& address, const std::string&, int,
                       TLinkType, std::uint8_t, const std::string&) {
        // A malformed "http:/x" keeps its form; only the scheme is certain.
        const bool absolute = StartsWith(address, "http:") || StartsWith(address, "https:") ||
                              StartsWith(address, "file:");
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
