#pragma once

// The text and date forms of feed files. Text inside the program is UTF-8.

#include <string>
#include <string_view>

#include "foundation/DateTime.h"

namespace quillon {

// Every "<![CDATA[...]]>" section replaced by its content with "&", "<" and
// ">" encoded, so the section reads as plain element text; an unterminated
// section runs to the end.
std::string UnwrapCDATA(std::string_view text);

// Element text as the file spells it to the text it means: the named HTML
// entities and "&#N;" / "&#xN;" references decoded (codes above 127 as
// UTF-8); unknown or malformed references stay as they are; the control
// bytes EncodeFeedText drops are dropped here too.
std::string DecodeFeedText(std::string_view text);

// Text for a windows-1252 XML file: "&", "<", ">" and '"' as entities, every
// character outside ASCII as a numeric reference (a byte that is not part of
// valid UTF-8 is taken as its Latin-1 character), and the control characters
// XML does not allow dropped.
std::string EncodeFeedText(std::string_view text);

// An RFC 822 date-time ("Sun, 6 Nov 1994 08:49:37 GMT", the weekday and the
// seconds optional, two-digit years widened); 0 when unreadable. The zone is
// not read: dates stay as written, like the program's other dates.
TDateTime ParseFeedDate(std::string_view text);
// The same form with four-digit year and the zone "GMT".
std::string FormatFeedDate(TDateTime date);

}  // namespace quillon
