// libFuzzer target for the robots.txt reader.
//
// The input is a robots.txt; a few fixed paths and one made from the input's
// first line are asked about. Each run checks that:
// - a crawl delay, when one is read, is a finite number of seconds, not
//   negative;
// - a group for another agent put before the file changes no answer and no
//   crawl delay;
// - the rules read for the program's token are those read for the same
//   token in other letter case.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/RobotsRules.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

constexpr std::string_view kPaths[] = {"/", "/a", "/private/x.html", "/a?b=c", "/%7Euser/",
                                       "/~user/", "/robots.txt", "/a/b/c.php?x=%2F"};

std::string Answers(const TRobotsRules& rules, const std::string& extraPath) {
    std::string out;
    for (const std::string_view path : kPaths) out += rules.Allows(path) ? 'y' : 'n';
    out += rules.Allows(extraPath) ? 'y' : 'n';
    out += " rules " + std::to_string(rules.RuleCount());
    const auto delay = rules.CrawlDelay();
    out += " delay " + (delay ? std::to_string(*delay) : std::string("none"));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A byte order mark counts only at the very start of a file.
    if (size >= 1 && data[0] == 0xEF) return 0;
    const std::string extraPath = "/" + std::string(text.substr(0, std::min<std::size_t>(
                                                                     text.find('\n'), 64)));

    const TRobotsRules rules = TRobotsRules::Parse(text);
    const auto delay = rules.CrawlDelay();
    Require(!delay || (std::isfinite(*delay) && *delay >= 0), "a crawl delay is not a sound number",
            text, std::to_string(delay.value_or(0)));

    const std::string answers = Answers(rules, extraPath);
    const std::string prefixed =
        "User-agent: SomeOtherAgent\nDisallow: /\nAllow: /a\nCrawl-delay: 99\n\n" + std::string(text);
    const std::string prefixedAnswers = Answers(TRobotsRules::Parse(prefixed), extraPath);
    Require(prefixedAnswers == answers, "a group for another agent changed the answers", answers,
            prefixedAnswers);

    const std::string otherCase = Answers(TRobotsRules::Parse(text, "mARLOWE"), extraPath);
    Require(otherCase == answers, "the agent token's letter case changed the answers", answers,
            otherCase);
    return 0;
}
