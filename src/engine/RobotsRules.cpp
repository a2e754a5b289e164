/*
 * Reads a robots.txt text into Allow and Disallow patterns plus an optional crawl delay, and
 * answers whether a path may be fetched. Parse walks the text line by line, tracks which
 * user-agent group the current lines belong to, and fills two rule sets at once: one for the agent
 * token and one for "*". Allows normalizes the path the same way the patterns were normalized, and
 * the longest matching pattern decides. RobotsPathOf gives the path form Allows expects.
 */
#include "engine/RobotsRules.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace quillon {
namespace {

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a character IsHex accepted; digits give 0 to 9 and letters of either case give 10 to 15.
int HexValue(char c) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Writes c as three characters, high nibble first, with upper-case digits: byte 0x2F becomes
// "%2F".
void AppendEncoded(std::string& out, unsigned char c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// text with percent-encoding made alike (RFC 9309, 2.2.2): an encoded
// unreserved byte is decoded, any other escape keeps its byte with upper-case
// digits, and bytes outside printable ASCII are encoded.
std::string NormalizeEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An escape needs two hex digits after the percent sign; "%4" at the end or "%zz" falls to
        // the other branches, where the percent sign stays a plain byte. For "%7e" the value is
        // 126, unreserved, so "~" is written; "%2f" is re-encoded as "%2F".
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            const auto value =
                static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            if (IsUnreserved(value))
                out += static_cast<char>(value);
            else
                AppendEncoded(out, value);
            i += 2;
        } else if (c <= 0x20 || c >= 0x7F) {
            AppendEncoded(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Whether pattern matches the beginning of path ("*" any run of bytes; a
// final "$" anchors it at the end of path).
bool Matches(std::string_view pattern, std::string_view path) {
    // The "$" is stripped before matching, so it never has to match a path byte, yet Allows still
    // counts it in the pattern's length.
    const bool anchored = !pattern.empty() && pattern.back() == '$';
    if (anchored) pattern.remove_suffix(1);
    // The usual two-pointer wildcard walk, returning to the last "*" on a
    // mismatch; an unanchored pattern may stop anywhere in path.
    std::size_t p = 0, s = 0;
    // starP is the latest "*" seen and starS the path position that star has swallowed up to; npos
    // means no star yet, so a mismatch fails at once.
    std::size_t starP = std::string_view::npos, starS = 0;
    while (true) {
        if (p == pattern.size()) {
            if (!anchored || s == path.size()) return true;
        } else if (pattern[p] == '*') {
            starP = p++;
            starS = s;
            continue;
        } else if (s < path.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
            continue;
        }
        // On a mismatch, or when an anchored pattern ends before the path does, the latest star
        // takes one more path byte and matching resumes just after it. Example: "/a*c$" against
        // "/abc" fails at "b" with the star empty, then matches once the star takes "b".
        if (starP == std::string_view::npos || starS >= path.size()) return false;
        p = starP + 1;
        s = ++starS;
    }
}

// Strips spaces and tabs from both ends and a carriage return from the end, so CRLF files read
// like LF files.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool SameToken(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The product token at the start of a "User-agent" value: "Marlowe Pro/3"
// names "Marlowe".
std::string_view AgentToken(std::string_view value) {
    // Stops at the first byte that is not a letter, "_" or "-": "Marlowe/2.0" yields "Marlowe",
    // and a value starting with a digit yields an empty token.
    std::size_t end = 0;
    while (end < value.size() && (std::isalpha(static_cast<unsigned char>(value[end])) != 0 ||
                                  value[end] == '_' || value[end] == '-'))
        ++end;
    return value.substr(0, end);
}

std::optional<double> DelayValue(std::string_view value) {
    double seconds = 0;
    // The whole value must parse as a finite, non-negative number: "5" and "0.5" give a delay,
    // while "5s", "-1" or an empty value give none.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
        seconds < 0)
        return std::nullopt;
    return seconds;
}

}  // namespace

TRobotsRules TRobotsRules::DisallowAll() {
    TRobotsRules rules;
    // A single Disallow of "/" matches every path beginning with a slash; Allows still lets
    // "/robots.txt" through.
    rules.rules_.push_back({"/", false});
    return rules;
}

TRobotsRules TRobotsRules::Parse(std::string_view text, std::string_view agentToken) {
    // Cuts the text to kRobotsMaxBytes, then back to the last newline inside that part, so a line
    // cut by the limit is dropped whole.
    if (text.size() > kRobotsMaxBytes) {
        text = text.substr(0, kRobotsMaxBytes);
        text = text.substr(0, text.rfind('\n') + 1);  // npos + 1: nothing is left
    }
    TRobotsRules own, anyAgent;
    bool ownFound = false;
    // The group being read: which agents it is for, and whether its agent
    // lines are over (a rule line ends them; the next agent line starts a new group).
    bool forOwn = false, forAny = false, inRules = false, inGroup = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        line = line.substr(0, line.find('#'));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameToken(key, "user-agent")) {
            // An agent line after rule lines, or the first agent line, starts a new group;
            // consecutive agent lines add to the same group, so "User-agent: a" followed by
            // "User-agent: *" share the rules that follow.
            if (inRules || !inGroup) forOwn = forAny = inRules = false;
            inGroup = true;
            if (!value.empty() && value.front() == '*')
                forAny = true;
            else if (const std::string_view token = AgentToken(value);
                     !token.empty() && SameToken(token, agentToken))
                forOwn = ownFound = true;
            continue;
        }
        const bool allow = SameToken(key, "allow");
        const bool disallow = SameToken(key, "disallow");
        const bool delay = SameToken(key, "crawl-delay");
        if (!allow && !disallow && !delay) continue;  // "Sitemap" and the unknown
        if (!inGroup) continue;
        inRules = true;
        // A group may be for both the token and "*", so each rule goes to every set its group is
        // for; several groups naming the same agent merge into one set.
        for (TRobotsRules* rules : {forOwn ? &own : nullptr, forAny ? &anyAgent : nullptr}) {
            if (rules == nullptr) continue;
            if (delay) {
                // The first valid delay of a set wins; an invalid one leaves the set without a
                // delay, so a later valid line can still set it.
                if (!rules->crawlDelay_) rules->crawlDelay_ = DelayValue(value);
            } else if (!value.empty()) {
                rules->rules_.push_back({NormalizeEncoding(value), allow});
            }
        }
    }
    // Once any group named the token, its set is used even when it holds no rules, and the "*"
    // rules do not apply.
    return ownFound ? own : anyAgent;
}

bool TRobotsRules::Allows(std::string_view path) const {
    const std::string wanted = NormalizeEncoding(path);
    if (wanted == "/robots.txt") return true;
    bool allowed = true;
    std::size_t longest = 0;
    bool matched = false;
    for (const TRule& rule : rules_) {
        if (!Matches(rule.Pattern, wanted)) continue;
        const std::size_t length = rule.Pattern.size();
        // With no match the path stays allowed. The longest pattern wins, and at equal length an
        // Allow replaces a Disallow but not the reverse. Example: "Disallow: /a" and "Allow: /a/b"
        // both match "/a/b/c"; the Allow is longer, so the path is allowed.
        if (!matched || length > longest || (length == longest && rule.Allow)) {
            allowed = rule.Allow;
            longest = length;
            matched = true;
        }
    }
    return allowed;
}

std::string RobotsPathOf(std::string_view address) {
    std::size_t start = address.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    const std::size_t pathStart = address.find_first_of("/?#", start);
    std::string_view path =
        pathStart == std::string_view::npos ? std::string_view() : address.substr(pathStart);
    path = path.substr(0, path.find('#'));
    if (path.empty() || path.front() != '/') return "/" + std::string(path);
    return std::string(path);
}

}  // namespace quillon
