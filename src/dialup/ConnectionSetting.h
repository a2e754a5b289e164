#pragma once

// The check of the chosen dial-up connection after the settings were read.

#include <string>
#include <vector>

namespace quillon {

// When connection is not among entries: the message to show, and connection
// becomes the first entry (stays as it is when there is none). Empty when
// connection is one of the entries.
std::string CheckConnectionSetting(const std::vector<std::string>& entries,
                                   std::string& connection);

}  // namespace quillon
