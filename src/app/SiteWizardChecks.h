#pragma once

// The checks the site wizard runs for the page being left and, on OK, for
// the active page. A failure names its page, the message to show and whether
// it is a question the user may answer Yes to (and go on) rather than an
// error that keeps the wizard on the page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sitemodel/Site.h"

namespace quillon {

enum TSiteWizardPage : std::uint8_t {
    wpImport,
    wpAddress,
    wpListOfURLs,
    wpAuthentication,
    wpFormFilling,
    wpRange,
    wpFileTypes,
    wpFilters,
    wpSchedule,
    wpUpdate,
    wpAdvanced,
};

// The controls a check reads, as the pages hold them.
struct TSiteWizardValues {
    TSiteType SiteType = stStandard;
    // "Address"
    std::string Address;
    std::string Name;
    std::string Folder;
    // "List of URLs"
    bool ReadURLsFromFile = false;
    std::string URLFile;
    std::vector<std::string> URLList;
    // "Filters": the site's rules and expression (the site's own list, kept
    // current by the rule list). Borrowed; nullptr skips the check.
    const TFilterList* Filters = nullptr;
    // "Schedule": the time was changed in this dialog; "On this &day:" is chosen.
    bool OneOffTimeChanged = false;
    bool OnThisDay = false;
    // "Update": the time was changed; "On &selected days" or "&On the" is chosen.
    bool UpdateTimeChanged = false;
    bool UpdateOnDays = false;
};

struct TSiteWizardProblem {
    enum TKind : std::uint8_t {
        Error,     // shown; the wizard stays on the page
        Question,  // asked Yes / No; Yes goes on, No stays on the page
    };
    TSiteWizardPage Page = wpAddress;
    std::string Message;
    TKind Kind = Error;
};

// The first failing check of page, or nullopt. Asking the time question
// once is the caller's part: it clears the changed flag after asking.
std::optional<TSiteWizardProblem> CheckPage(TSiteWizardPage page, const TSiteWizardValues& values);

// The first failure over pages, in the order given.
std::optional<TSiteWizardProblem> FirstProblem(const std::vector<TSiteWizardPage>& pages,
                                               const TSiteWizardValues& values);

}  // namespace quillon
