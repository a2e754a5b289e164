#include "app/AddressSource.h"

#include <algorithm>

#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// Longer texts are not an address someone looks at but a pasted document.
constexpr std::size_t kMaxAddressLength = 2048;

bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    return text;
}

// True when rest (what follows the scheme or "www.") begins with a host
// rather than with the end of one.
bool BeginsWithHost(std::string_view rest) {
    return !rest.empty() && rest.find_first_of("/?#.:@") != 0;
}

}  // namespace

std::string GrabbableAddress(std::string_view text) {
    const std::string_view word = Trimmed(text);
    if (word.size() > kMaxAddressLength) return {};
    if (std::any_of(word.begin(), word.end(), IsBlankOrControl)) return {};

    for (const std::string_view scheme : {"http://", "https://"}) {
        if (StartsText(scheme, word))
            return BeginsWithHost(word.substr(scheme.size())) ? std::string(word) : std::string();
    }
    constexpr std::string_view kWww = "www.";
    if (StartsText(kWww, word) && BeginsWithHost(word.substr(kWww.size())))
        return "http://" + std::string(word);
    return {};
}

}  // namespace quillon
