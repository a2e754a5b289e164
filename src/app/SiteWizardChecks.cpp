/*
 * Validates the site wizard's pages from TSiteWizardValues alone. CheckPage sends each page to its
 * own check, and FirstProblem runs CheckPage over a page list and returns the first failure. The
 * schedule and update checks give a Question instead of an Error, so the caller may go on after a
 * Yes.
 */
#include "app/SiteWizardChecks.h"

#include <algorithm>

#include "foundation/FileUtils.h"

namespace quillon {
namespace {

using Problem = std::optional<TSiteWizardProblem>;

// Without a kind, the problem is an Error that keeps the wizard on the page.
Problem Fail(TSiteWizardPage page, std::string message,
             TSiteWizardProblem::TKind kind = TSiteWizardProblem::Error) {
    return TSiteWizardProblem{page, std::move(message), kind};
}

// An empty line counts as blank, since all_of over no characters is true; only space, tab, CR and
// LF are blank.
bool IsBlank(const std::string& line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

Problem CheckListOfURLs(const TSiteWizardValues& v) {
    if (v.ReadURLsFromFile) {
        if (v.URLFile.empty())
            return Fail(wpListOfURLs, "You must enter a filename to read addresses from.");
    } else if (std::all_of(v.URLList.begin(), v.URLList.end(), IsBlank)) {
        return Fail(wpListOfURLs, "You must enter at least one URL in the list box.");
    }
    return std::nullopt;
}

Problem CheckAddress(const TSiteWizardValues& v) {
    // Multi-page sites need no address, so only other site types fail on an empty one.
    if (v.SiteType != stMultiPages && v.Address.empty())
        return Fail(wpAddress, "You must enter a web address for the site");
    if (v.Name.empty()) return Fail(wpAddress, "You must enter a name for the site");
    // A doubled separator counts as illegal here, also at the very start.
    if (!IsValidPath(v.Folder) || v.Folder.find("//") != std::string::npos)
        return Fail(wpAddress, "The folder name contains illegal characters");
    if (v.Folder.empty()) return Fail(wpAddress, "You must enter a folder for the site");
    return std::nullopt;
}

Problem CheckFilters(const TSiteWizardValues& v) {
    // No borrowed list means nothing to check. ItemsComplete runs on the copy probe, and an
    // EExpressionError it throws becomes the page's message.
    if (!v.Filters) return std::nullopt;
    TFilterList probe = *v.Filters;
    try {
        probe.ItemsComplete();
    } catch (const EExpressionError& error) {
        return Fail(wpFilters, std::string("Error in expression: ") + error.what());
    }
    return std::nullopt;
}

constexpr const char* kTimeWithoutDay =
    "You have set a time but not a day.  Click Yes to proceed, No to go back";

}  // namespace

std::optional<TSiteWizardProblem> CheckPage(TSiteWizardPage page, const TSiteWizardValues& values) {
    switch (page) {
        case wpListOfURLs:
            return CheckListOfURLs(values);
        case wpAddress:
            return CheckAddress(values);
        case wpFilters:
            return CheckFilters(values);
        case wpSchedule:
            // For example, a changed one-off time with OnThisDay false gives a Question on
            // wpSchedule.
            if (values.OneOffTimeChanged && !values.OnThisDay)
                return Fail(wpSchedule, kTimeWithoutDay, TSiteWizardProblem::Question);
            return std::nullopt;
        case wpUpdate:
            if (values.UpdateTimeChanged && !values.UpdateOnDays)
                return Fail(wpUpdate, kTimeWithoutDay, TSiteWizardProblem::Question);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<TSiteWizardProblem> FirstProblem(const std::vector<TSiteWizardPage>& pages,
                                               const TSiteWizardValues& values) {
    // Pages are checked in the order given, and the loop returns at the first failure.
    for (const TSiteWizardPage page : pages)
        if (auto problem = CheckPage(page, values)) return problem;
    return std::nullopt;
}

}  // namespace quillon
