#include "foundation/PasswordText.h"

#include "foundation/Exceptions.h"

namespace quillon {

std::string EncodePasswordText(std::string_view password) {
    std::string text;
    text.reserve(password.size() * 4);
    for (const char c : password) {
        text.push_back('#');
        text.append(std::to_string(255 - static_cast<unsigned char>(c)));
    }
    return text;
}

std::string DecodePasswordText(std::string_view text) {
    std::string password;
    int value = -1;  // -1: no digit in the current run
    auto flush = [&] {
        if (value >= 0) password.push_back(static_cast<char>(255 - value));
        value = -1;
    };
    for (const char c : text) {
        if (c == '#') {
            flush();
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255) throw EConvertError("Invalid password text");
        } else {
            throw EConvertError("Invalid password text");
        }
    }
    flush();
    return password;
}

}  // namespace quillon
