#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The stored form of passwords (site login, proxy, SOCKS): for each byte "#"
// and the decimal value of the byte with its bits inverted. It only keeps a
// password from being read at a glance; the files that hold it are readable
// by their owner alone.
std::string EncodePasswordText(std::string_view password);

// Raises EConvertError for text other than "#" and digits, or a value above 255.
std::string DecodePasswordText(std::string_view text);

}  // namespace quillon
