#include "cli/TerminalText.h"

#include <cstddef>

#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;

// The C1 control at text[i] as its code (0x80..0x9f), or 0: a raw byte, or
// the two-byte UTF-8 form C2 80..C2 9F. length receives the bytes it takes.
unsigned C1At(std::string_view text, std::size_t i, std::size_t& length) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xc2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9f) {
            length = 2;
            return next;
        }
    }
    // A lone byte in 0x80..0x9f is a C1 control only outside UTF-8; inside a
    // UTF-8 sequence it is a continuation byte and stays.
    length = 1;
    return 0;
}

// Skips a control string (OSC, DCS, SOS, PM, APC) up to its terminator: BEL,
// ESC \ or the 8-bit ST. Returns the index after it.
std::size_t SkipControlString(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == kBel) return i + 1;
        if (c == kEsc) return i + 1 < text.size() && text[i + 1] == '\\' ? i + 2 : i + 1;
        std::size_t length = 0;
        if (C1At(text, i, length) == 0x9c) return i + length;
        ++i;
    }
    return i;
}

// Skips the parameters and final byte of a CSI sequence.
std::size_t SkipCsi(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x40 && c <= 0x7e) return i + 1;
        if (c < 0x20 || c > 0x3f) return i;  // malformed: the sequence ends here
        ++i;
    }
    return i;
}

// The index after the sequence introduced by the 7-bit or C1 code at i.
std::size_t SkipIntroduced(std::string_view text, std::size_t i, unsigned introducer) {
    switch (introducer) {
        case '[':
        case 0x9b:
            return SkipCsi(text, i);
        case ']':
        case 'P':
        case 'X':
        case '^':
        case '_':
        case 0x9d:
        case 0x90:
        case 0x98:
        case 0x9e:
        case 0x9f:
            return SkipControlString(text, i);
        default:
            return i;
    }
}

}  // namespace

std::string CleanForTerminal(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == kEsc) {
            if (i + 1 >= text.size()) break;
            const auto introducer = static_cast<unsigned char>(text[i + 1]);
            // ESC followed by intermediates and a final byte (charset
            // selection and the like), or by a CSI / control string.
            std::size_t next = i + 2;
            if (introducer >= 0x20 && introducer <= 0x2f) {
                while (next < text.size() && static_cast<unsigned char>(text[next]) >= 0x20 &&
                       static_cast<unsigned char>(text[next]) <= 0x2f)
                    ++next;
                if (next < text.size()) ++next;
            } else {
                next = SkipIntroduced(text, next, introducer);
            }
            i = next;
            continue;
        }
        std::size_t length = 1;
        if (const unsigned c1 = C1At(text, i, length); c1 != 0) {
            const std::size_t after = SkipIntroduced(text, i + length, c1);
            clean += '?';
            i = after;
            continue;
        }
        if (IsControlByte(static_cast<char>(c))) {
            clean += '?';
            ++i;
            continue;
        }
        clean += static_cast<char>(c);
        ++i;
    }
    return clean;
}

}  // namespace quillon
