/*
 * Builds escaped text and href values for the report pages: all text goes through
 * XMLEncodeAttribute, local paths are percent-quoted first, and addresses with a scheme are kept
 * only for four schemes.
 */
#include "postprocess/ReportHtml.h"

#include "foundation/Escaping.h"
#include "foundation/SysUtil2.h"

namespace quillon {

std::string HtmlText(std::string_view text) {
    return XMLEncodeAttribute(text);
}

std::string LocalHref(std::string_view path) {
    static const ByteSet kQuoted = ByteSet{' ', '"', '#', '%', '?', '<', '>', 127}.AddRange(0, 31);
    return XMLEncodeAttribute(QuoteChars(path, kQuoted));
}

std::string AddressHref(std::string_view address) {
    const std::size_t colon = address.find(':');
    // An address with no colon has no scheme and is kept as a relative reference.
    if (colon != std::string_view::npos) {
        const std::string scheme = LowerCase(address.substr(0, colon));
        if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "file") return {};
    }
    return XMLEncodeAttribute(address);
}

std::string AddressLink(std::string_view address) {
    return "<a href=\"" + AddressHref(address) + "\">" + HtmlText(address) + "</a>";
}

}  // namespace quillon
