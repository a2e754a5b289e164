#pragma once

// The rules of one server's "robots.txt" for this program, read as RFC 9309
// reads them: the group of the program's agent token, or else the group of
// "*", with Allow and Disallow patterns ("*" matches any run of bytes, a "$"
// at the end anchors the pattern at the end of the path) and the longest
// matching pattern deciding, Allow winning a tie. Percent-encoding is made
// alike on both sides before they are compared. "Crawl-delay" of the chosen
// group is kept too; the standard leaves it out, but servers use it widely.
//
// A value type; no thread concerns.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The token the program is known by in "User-agent" lines.
inline constexpr std::string_view kRobotsAgentToken = "Marlowe";
// The part of a "robots.txt" that is read; the standard asks for at least
// 500 KiB. A line that runs over the end is left out.
inline constexpr std::size_t kRobotsMaxBytes = 500 * 1024;

class TRobotsRules {
public:
    // Allows everything (a server without "robots.txt").
    TRobotsRules() = default;
    static TRobotsRules AllowAll() { return {}; }
    static TRobotsRules DisallowAll();
    // The rules of text for agentToken; anything that is not a rule line is
    // skipped, so a garbled file allows everything it does not understand.
    static TRobotsRules Parse(std::string_view text,
                              std::string_view agentToken = kRobotsAgentToken);

    // Whether path (the address's path and query, beginning with "/") may be
    // fetched.
    bool Allows(std::string_view path) const;
    // Seconds to wait between requests, as the file gives them; none when it
    // gives no valid value.
    std::optional<double> CrawlDelay() const { return crawlDelay_; }
    // How many Allow and Disallow rules apply.
    std::size_t RuleCount() const { return rules_.size(); }

private:
    struct TRule {
        std::string Pattern;  // percent-encoding made alike
        bool Allow = false;
    };
    std::vector<TRule> rules_;
    std::optional<double> crawlDelay_;
};

// address's path and query as robots rules see it: "/" when it has no path,
// without its fragment.
std::string RobotsPathOf(std::string_view address);

}  // namespace quillon
