#pragma once

// HTTP dates and the other date texts the program reads and shows. Dates are
// TDateTime values as written: no time-zone conversion happens here.

#include <string>
#include <string_view>

#include "foundation/DateTime.h"

namespace quillon {

// The year with the last two digits of year that lies in the hundred years
// ending window years after reference (today's year when reference is 0):
// window 20 and reference 2010 give the years 1931 to 2030.
int MakeFourDigitYear(int year, int window, int reference);

// "YYYYMMDDhhmmss", exactly fourteen digits; anything else, or an impossible
// date, raises EConvertError "Error in date format".
TDateTime CompactDateToDateTime(std::string_view text);
// The inverse: the date and time (whole seconds) as fourteen digits.
std::string DateTimeToCompactDate(TDateTime value);

// Reads the three date forms of HTTP/1.1 at their fixed places:
//   "Sun Nov  6 08:49:37 1994"       (asctime; the fourth byte is a space)
//   "Sun, 06 Nov 1994 08:49:37 GMT"  (RFC 1123; the date follows the first ",")
//   "Sunday, 06-Nov-94 08:49:37 GMT" (RFC 850; two-digit year, widened with window 20)
// Texts of 23 bytes or less give 0. The zone is not read. An unknown month
// name or a missing number raises EConvertError "Error in date format"; an
// impossible date or time raises the EConvertError of the date encoders.
TDateTime ParseHTTPDate(std::string_view text);

// "Sun, 06 Nov 1994 08:49:37 <zone>". An empty zone uses the first three
// letters of the system's standard time-zone name.
std::string FormatHTTPDate(TDateTime date, std::string_view zone = {});

// The date in the user's short date format (the locale's "%x").
std::string ShortDateText(TDateTime date);

// The time in the user's long time format (the locale's "%X").
std::string LongTimeText(TDateTime date);

// "Today", "Yesterday", "Tomorrow", the locale's weekday name for other days
// up to six days away, else the short date.
std::string FriendlyDay(TDateTime date, TDateTime today);

// The time as "h:mmam" / "h:mmpm": hours 1 to 12 without a leading zero.
std::string ShortTimeText(TDateTime date);

}  // namespace quillon
