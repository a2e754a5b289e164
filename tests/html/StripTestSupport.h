#pragma once

// A link parser set up as the parse thread sets it up for one site: the site
// "http://host/" in the folder "/site/", the page "http://host/" stored as
// "/site/index.html", the dial-protection page in the site's data folder, and
// a local-name handler that holds every address locally or none, at a
// dial-protection level the test chooses.

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Logging.h"
#include "html/StripParser.h"

namespace quillon::testing {

inline constexpr const char* kPage = "http://host/";
inline constexpr const char* kPageFile = "/site/index.html";

// Collects the lines written to the event log until the end of the scope.
class EventLogLines {
public:
    EventLogLines() {
        TLog::EventLog().SetShowLines(true,
                                      [this](const std::string& line) { lines_.push_back(line); });
    }
    ~EventLogLines() { TLog::EventLog().SetShowLines(false); }
    EventLogLines(const EventLogLines&) = delete;
    EventLogLines& operator=(const EventLogLines&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// One OnLink call.
struct Report {
    std::string address;
    int isPage;
    int kind;
    std::string localName;
    std::string postData;
    std::string actionName;
    int level;

    bool operator==(const Report&) const = default;
    auto operator<=>(const Report&) const = default;
};

inline void PrintTo(const Report& r, std::ostream* os) {
    *os << "{" << r.address << ", isPage " << r.isPage << ", kind " << r.kind << ", \""
        << r.localName << "\", \"" << r.postData << "\", \"" << r.actionName << "\", level "
        << r.level << "}";
}

struct Site {
    explicit Site(bool local = false, int dialLevel = 0) {
        parser.DialProtection = static_cast<TDialProtection>(dialLevel);
        parser.SiteFolder = "/site/";
        parser.RootAddress = kPage;
        parser.DialProtectPage = "/site/Quillon/protected.html";
        parser.OnLocalName = [this](TAbstractStripParser& sender, const std::string& address,
                                    const std::string&, std::string& localName, bool& isLocal) {
            asked.push_back(address);
            isLocal = holdsAll;
            if (isLocal) localName = sender.ProposedLocalName(address);
        };
        holdsAll = local;
        parser.OnLink = [this](TAbstractStripParser& sender, const std::string& address,
                               const std::string& postData, int level, std::uint8_t isPage,
                               std::uint8_t kind, const std::string& actionName) {
            reports.push_back({address, isPage, kind, sender.ProposedLocalName(address), postData,
                               actionName, level});
        };
    }

    // The links a page reports, sorted.
    std::vector<Report> Discover(std::string_view text, TDataType type = dtHTML,
                                 const std::string& pageAddress = kPage) {
        reports.clear();
        EXPECT_EQ(parser.ParseText(pmDiscover, type, text, 7, pageAddress, kPageFile), "");
        std::vector<Report> sorted = reports;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::string Rewrite(std::string_view text, TDataType type = dtHTML,
                        const std::string& pageAddress = kPage) {
        return parser.ParseText(pmRewrite, type, text, 0, pageAddress, kPageFile);
    }

    // The text after the undo passes alone.
    std::string Undo(std::string_view text) {
        parser.HTMLParser().ReadHTMLString(text, dtHTML);
        parser.RemoveQuillonTags();
        parser.RemoveScriptDialProtect();
        return parser.HTMLParser().WriteHTMLString();
    }

    TFastStripParser parser;
    bool holdsAll = false;
    std::vector<std::string> asked;  // addresses OnLocalName was asked about
    std::vector<Report> reports;     // OnLink calls, in order
};

}  // namespace quillon::testing
