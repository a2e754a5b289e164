#pragma once

// Text that comes from servers and pages (addresses, reason phrases, titles)
// is shown on a terminal only after it has been cleaned: an escape sequence
// in it could move the cursor, rewrite earlier lines or change the
// terminal's settings.

#include <string>
#include <string_view>

namespace quillon {

// The text without escape sequences (ESC and CSI/OSC/DCS bodies, also their
// 8-bit and UTF-8 encoded introducers) and with every other control
// character (C0, DEL, C1) replaced by "?". Printable UTF-8 and other bytes
// are kept.
std::string CleanForTerminal(std::string_view text);

}  // namespace quillon
