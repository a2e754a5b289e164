#pragma once

// Where the address of the page the user is looking at in a web browser comes
// from. No program can read another program's address bar here, so each
// source is a channel the user or the browser hands the address over by (the
// clipboard; a browser extension could be another).

#include <string>
#include <string_view>

namespace quillon {

class TAddressSource {
public:
    virtual ~TAddressSource() = default;

    // The address the user is looking at now; empty when there is none.
    // Failures give an empty address as well.
    virtual std::string CurrentAddress() = 0;
};

// The address a text names when it is one a site download can start from,
// else empty. The text is trimmed of spaces and control bytes at both ends;
// what is left must be one word of at most 2048 bytes (no space, tab, line
// break or control byte inside) beginning with "http://" or "https://"
// followed by a host, or with "www." followed by a host name, which then gets
// "http://" in front. The scheme and "www." are matched ignoring case; the
// text is otherwise kept as it is.
std::string GrabbableAddress(std::string_view text);

}  // namespace quillon
