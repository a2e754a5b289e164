#include "dialup/ConnectionSetting.h"

#include <algorithm>

namespace quillon {

std::string CheckConnectionSetting(const std::vector<std::string>& entries,
                                   std::string& connection) {
    if (std::find(entries.begin(), entries.end(), connection) != entries.end()) return {};
    std::string message =
        "Dial up connection '" + connection + "' not found. Go to Options window to set a new one.";
    if (!entries.empty()) connection = entries.front();
    return message;
}

}  // namespace quillon
