/*
 * Converts byte strings to and from several escaped forms: percent encoding driven by a ByteSet,
 * XML character entities, script string literals and a backslash-letter scheme. Each converter is
 * a single pass that appends to a result string reserved up front. The decoders mirror their
 * encoders and copy any sequence they do not recognise unchanged. TEscapeList copies kEntities on
 * first use into a vector sorted by name, so Find can binary-search it. DecodeEntities uses Find,
 * or AsciiReferenceCode for numeric references, to replace each "&name;" it can resolve with one
 * byte.
 */
#include "foundation/Escaping.h"

#include "foundation/SysUtil2.h"

#include <algorithm>

namespace quillon {
namespace {

// Indexed by a nibble (0 to 15), so each byte turns into exactly two uppercase digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Both sets hold "%": a literal "%" left as it is would be read back by
// UnQuoteChars (and by a web server) as the start of an escape.
constexpr ByteSet kQueryValueBytes = ByteSet{'#', '%', '+', '='}.AddRange(0, 32);
constexpr ByteSet kFormValueBytes = ByteSet{'#', '$', '%', '&', '+', '/', '='}.AddRange(0, 32);

// Whether text at pos holds word (lower case) ignoring case.
bool HasWordAt(std::string_view text, std::size_t pos, std::string_view word) {
    // pos may equal text.size() (an "&" as the last byte); the subtraction is then 0 and any
    // non-empty word fails here instead of reading past the end.
    if (text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Only the text is lowered, so word must already be lower case for a match; "AMP;" and
        // "Amp;" both match "amp;".
        if (LowerChar(text[pos + i]) != word[i]) return false;
    }
    return true;
}

// The entity table in the order it is published; sorted when the list is built.
struct NamedCode {
    std::string_view name;
    unsigned char code;
};

// Codes are single Latin-1 bytes, so a decoded entity always adds exactly one byte to the result.
constexpr NamedCode kEntities[] = {
    {"lt", 60},      {"gt", 62},      {"amp", 38},     {"quot", 34},    {"nbsp", 160},
    {"iexcl", 161},  {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"sect", 167},   {"uml", 168},    {"copy", 169},   {"ordf", 170},
    {"laquo", 171},  {"not", 172},    {"shy", 173},    {"reg", 174},    {"macr", 175},
    {"deg", 176},    {"plusmn", 177}, {"sup2", 178},   {"sup3", 179},   {"acute", 180},
    {"micro", 181},  {"para", 182},   {"middot", 183}, {"cedil", 184},  {"sup1", 185},
    {"ordm", 186},   {"raquo", 187},  {"frac14", 188}, {"frac12", 189}, {"frac34", 190},
    {"iquest", 191}, {"times", 215},  {"divide", 247}, {"AElig", 198},  {"Aacute", 193},
    {"Acirc", 194},  {"Agrave", 192}, {"Aring", 197},  {"Atilde", 195}, {"Auml", 196},
    {"Ccedil", 199}, {"ETH", 208},    {"Eacute", 201}, {"Ecirc", 202},  {"Egrave", 200},
    {"Euml", 203},   {"Iacute", 205}, {"Icirc", 206},  {"Igrave", 204}, {"Iuml", 207},
    {"Ntilde", 209}, {"Oacute", 211}, {"Ocirc", 212},  {"Ograve", 210}, {"Oslash", 216},
    {"Otilde", 213}, {"Ouml", 214},   {"THORN", 222},  {"Uacute", 218}, {"Ucirc", 219},
    {"Ugrave", 217}, {"Uuml", 220},   {"Yacute", 221}, {"aacute", 225}, {"acirc", 226},
    {"aelig", 230},  {"agrave", 224}, {"aring", 229},  {"atilde", 227}, {"auml", 228},
    {"ccedil", 231}, {"eacute", 233}, {"ecirc", 234},  {"egrave", 232}, {"eth", 240},
    {"euml", 235},   {"iacute", 237}, {"icirc", 238},  {"igrave", 236}, {"iuml", 239},
    {"ntilde", 241}, {"oacute", 243}, {"ocirc", 244},  {"ograve", 242}, {"oslash", 248},
    {"otilde", 245}, {"ouml", 246},   {"szlig", 223},  {"thorn", 254},  {"uacute", 250},
    {"ucirc", 251},  {"ugrave", 249}, {"uuml", 252},   {"yacute", 253}, {"yuml", 255},
};

}  // namespace

std::string QuoteChars(std::string_view text, const ByteSet& set) {
    std::string result;
    // Reserves room for half the bytes growing by two; longer results still work, they only
    // reallocate.
    result.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (set.Contains(b)) {
            result += '%';
            // The high nibble picks the first digit and the low nibble the second: "=" (61, 0x3D)
            // becomes "%3D".
            result += kHexDigits[b >> 4];
            result += kHexDigits[b & 15];
        } else {
            // Both built-in sets contain 0 to 32, so for them a space is always "%20"; the "+"
            // form only appears for a caller's set that leaves space out.
            result += c == ' ' ? '+' : c;
        }
    }
    return result;
}

std::string EncodeQueryValue(std::string_view text) {
    return QuoteChars(text, kQueryValueBytes);
}

std::string EncodeFormValue(std::string_view text) {
    return QuoteChars(text, kFormValueBytes);
}

std::string UnQuoteChars(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && text.size() - i > 2) {
            // An "%" followed by two non-hex bytes still consumes those two bytes and yields a
            // single space, so "%zz" shrinks to " ".
            result += static_cast<char>(HexToIntDef(text.substr(i + 1, 2), 32));
            // Together with the loop's own ++i this skips the "%" and both digits.
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string XMLEncode(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            default:
                // Quotes and apostrophes pass through; only XMLEncodeAttribute also handles the
                // double quote.
                result += c;
        }
    }
    return result;
}

std::string XMLDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // The checks run only when an "&" starts the position; a failed check falls through
            // and copies the "&" itself, so "&foo;" stays as it is.
            if (HasWordAt(text, i + 1, "amp;")) {
                result += '&';
                i += 4;
                continue;
            }
            if (HasWordAt(text, i + 1, "lt;")) {
                result += '<';
                i += 3;
                continue;
            }
            if (HasWordAt(text, i + 1, "gt;")) {
                result += '>';
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Every "&" of encoded text starts an entity, so turning "&quot;" back first
// cannot create a new one.
std::string XMLEncodeAttribute(std::string_view text) {
    return ReplaceString(XMLEncode(text), "\"", "&quot;");
}

std::string XMLDecodeAttribute(std::string_view text) {
    // "&quot;" is replaced before XMLDecode runs: encoded "&amp;quot;" holds no "&quot;"
    // substring, so it survives this step and XMLDecode turns it back into the literal "&quot;".
    return XMLDecode(ReplaceString(text, "&quot;", "\""));
}

std::string JSEscape(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '"') {
            // Hex escapes contain no quote character, so the output has no quote at all that could
            // close a script string or an HTML attribute.
            result += "\\x22";
        } else if (c == '\'') {
            result += "\\x27";
        } else {
            // Only the backslash is doubled; other bytes, line breaks included, are copied
            // unchanged.
            if (c == '\\') result += '\\';
            result += c;
        }
    }
    return result;
}

std::string EscapeString(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // Stays 0 only on the default path, which appends the byte and skips the two-byte escape
        // below.
        char letter = 0;
        switch (c) {
            case '\n':
                letter = 'N';
                break;
            case '\r':
                letter = 'R';
                break;
            case '"':
                letter = 'Q';
                break;
            case '<':
                letter = 'L';
                break;
            case '>':
                letter = 'G';
                break;
            case '\\':
                letter = '\\';
                break;
            default:
                result += c;
                continue;
        }
        result += '\\';
        result += letter;
    }
    return result;
}

std::string DeEscapeString(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last byte has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        // Advances past the escaped byte as well, so "\\\\" becomes one backslash and the second
        // is not read as the start of another escape.
        const char next = text[++i];
        switch (LowerChar(next)) {
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case 'q':
                result += '"';
                break;
            case 'l':
                result += '<';
                break;
            case 'g':
                result += '>';
                break;
            default:
                // The backslash itself included: "\\\\" gives "\\" and "\\x" gives "x".
                result += next;
        }
    }
    return result;
}

const TEscapeList& TEscapeList::Instance() {
    // A function-local static is built once on first call, and its initialisation is thread-safe
    // under the language rules.
    static const TEscapeList list;
    return list;
}

TEscapeList::TEscapeList() {
    entries_.reserve(std::size(kEntities));
    for (const NamedCode& entity : kEntities) {
        entries_.push_back({entity.name, entity.code});
        // Kept so DecodeEntities can skip the search for any name longer than every entity name.
        longestName_ = std::max(longestName_, entity.name.size());
    }
    // Bytewise order puts upper-case names first ("AElig" before "aacute"); Find's lower_bound
    // depends on this order.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

int TEscapeList::Find(std::string_view name) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
    // lower_bound gives the first name not below the key, so an exact comparison is still needed
    // to tell a hit from a neighbour.
    return it != entries_.end() && it->name == name ? it->code : -1;
}

namespace {

// The code of a numeric reference ("#65", "#x41") from 1 to 127, or -1.
int AsciiReferenceCode(std::string_view name) {
    if (name.empty() || name.front() != '#') return -1;
    std::string_view digits = name.substr(1);
    int radix = 10;
    // An "x" or "X" after "#" switches to hexadecimal and is not itself a digit.
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        radix = 16;
        digits.remove_prefix(1);
    }
    // At most six digits keeps the value within int range (0xFFFFFF is 16777215) before the range
    // test at the end.
    if (digits.empty() || digits.size() > 6) return -1;
    int code = 0;
    for (const char c : digits) {
        // Starts at radix so any byte that is neither a decimal nor a hex digit fails the test
        // below.
        int digit = radix;
        if (c >= '0' && c <= '9') digit = c - '0';
        const char lower = LowerChar(c);
        if (lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
        // Also rejects "a" to "f" in decimal: "#1a" gives digit 10, which is not below 10.
        if (digit >= radix) return -1;
        code = code * radix + digit;
    }
    // "#x41" gives 4*16+1 = 65; "#0" and "#128" fall outside and yield -1, leaving the reference
    // as it is.
    return code >= 1 && code <= 127 ? code : -1;
}

}  // namespace

std::string TEscapeList::DecodeEntities(std::string_view text, bool numericAscii) const {
    std::size_t amp = text.find('&');
    // Text with no "&" cannot change, so it is copied without any scanning.
    if (amp == std::string_view::npos) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;  // text before this is in result
    std::size_t semicolon = 0;
    while (amp != std::string_view::npos) {
        // Each "&" looks for the first ";" after it; that position is reused
        // until an "&" lies beyond it, so the scan stays linear.
        if (semicolon <= amp) {
            semicolon = text.find(';', amp + 1);
            // With no ";" after this "&", none of the later ones has one either, so the rest is
            // copied unchanged.
            if (semicolon == std::string_view::npos) break;
        }
        const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
        // Without numericAscii, "#65" goes to Find like any name and is never found, so it stays
        // in the text.
        const int code = numericAscii && name.starts_with('#') ? AsciiReferenceCode(name)
                         : name.size() <= longestName_         ? Find(name)
                                                               : -1;
        if (code < 0) {
            // An unresolved "&" stays in place; the search continues from the byte after it, and
            // copied is left alone so the skipped text is appended later.
            amp = text.find('&', amp + 1);
            continue;
        }
        result.append(text.substr(copied, amp - copied));
        result += static_cast<char>(code);
        // Resuming after the ";" means a decoded "&" is never read as the start of another entity:
        // "a&amp;lt;b" becomes "a&lt;b".
        copied = semicolon + 1;
        amp = text.find('&', copied);
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace quillon
