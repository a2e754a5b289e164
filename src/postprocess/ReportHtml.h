#pragma once

// Text and links for the report pages, which the program shows in its own
// browser: everything that comes from outside is escaped, and only web and
// local addresses become links.

#include <string>
#include <string_view>

namespace quillon {

// Text safe inside an element and inside a quoted attribute.
std::string HtmlText(std::string_view text);

// A local path as the value of an href: bytes that would end the path or
// change its meaning in a reference are percent-encoded.
std::string LocalHref(std::string_view path);

// An address as the value of an href; any scheme but http, https, ftp and
// file (script among them) gives an empty reference.
std::string AddressHref(std::string_view address);

// "<a href=...>address</a>" for an address.
std::string AddressLink(std::string_view address);

}  // namespace quillon
