/*
 * Tests the site wizard's per-page checks. CheckPage takes a page and the wizard's values and
 * returns either nothing or a problem that names the page, its message and whether it is an error
 * or a question. FirstProblem applies the checks to a list of pages in the order given and reports
 * the first page that fails. Each table row starts from values that pass and changes one thing.
 * The filters page compiles the advanced expression against the filter list, so a compile error is
 * reported as that page's problem.
 */
#include "app/SiteWizardChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quillon {
namespace {

// Values that pass every checked page; each row changes one field from here.
TSiteWizardValues Valid() {
    TSiteWizardValues v;
    v.Address = "http://example.com/";
    v.Name = "example.com";
    v.Folder = "/home/me/sites/example.com/";
    v.URLList = {"http://example.com/a"};
    return v;
}

TEST(SiteWizardChecks, EachPageCheckAndItsMessage) {
    struct Row {
        const char* What;
        TSiteWizardPage Page;
        std::function<void(TSiteWizardValues&)> Change;
        const char* Message;  // empty: passes
        TSiteWizardProblem::TKind Kind = TSiteWizardProblem::Error;
    };
    // Time-without-day problems are questions rather than errors, and their message offers Yes to
    // proceed.
    const auto time = TSiteWizardProblem::Question;
    const char* const timeWithoutDay =
        "You have set a time but not a day.  Click Yes to proceed, No to go back";
    // As the rows show, an empty address passes when the site type is stMultiPages. Folders fail
    // on '?', a doubled '/', a backslash, or a colon inside the path. wpRange passes even with
    // default values.
    const Row rows[] = {
        {"valid address page", wpAddress, [](auto&) {}, ""},
        {"no address", wpAddress, [](auto& v) { v.Address.clear(); },
         "You must enter a web address for the site"},
        {"no address, list of URLs", wpAddress,
         [](auto& v) { v.Address.clear(), v.SiteType = stMultiPages; }, ""},
        {"no name", wpAddress, [](auto& v) { v.Name.clear(); },
         "You must enter a name for the site"},
        {"illegal folder", wpAddress, [](auto& v) { v.Folder = "/a/b?c/"; },
         "The folder name contains illegal characters"},
        {"doubled separator", wpAddress, [](auto& v) { v.Folder = "/a//b/"; },
         "The folder name contains illegal characters"},
        {"backslash", wpAddress, [](auto& v) { v.Folder = "/a\\b/"; },
         "The folder name contains illegal characters"},
        {"colon after the first", wpAddress, [](auto& v) { v.Folder = "/a:b/"; },
         "The folder name contains illegal characters"},
        {"no folder", wpAddress, [](auto& v) { v.Folder.clear(); },
         "You must enter a folder for the site"},
        {"list from file without a name", wpListOfURLs, [](auto& v) { v.ReadURLsFromFile = true; },
         "You must enter a filename to read addresses from."},
        {"list from file", wpListOfURLs,
         [](auto& v) { v.ReadURLsFromFile = true, v.URLFile = "urls.txt"; }, ""},
        {"empty list", wpListOfURLs,
         [](auto& v) {
             // Blank and whitespace-only entries do not count, so this list holds no URL as far as
             // the check is concerned.
             v.URLList = {"", "  "};
         },
         "You must enter at least one URL in the list box."},
        {"one-off time without a day", wpSchedule, [](auto& v) { v.OneOffTimeChanged = true; },
         timeWithoutDay, time},
        {"one-off time with a day", wpSchedule,
         [](auto& v) { v.OneOffTimeChanged = v.OnThisDay = true; }, ""},
        {"update time without days", wpUpdate, [](auto& v) { v.UpdateTimeChanged = true; },
         timeWithoutDay, time},
        {"update time with days", wpUpdate,
         [](auto& v) { v.UpdateTimeChanged = v.UpdateOnDays = true; }, ""},
        {"a page without checks", wpRange, [](auto& v) { v = TSiteWizardValues{}; }, ""},
    };
    for (const Row& row : rows) {
        TSiteWizardValues values = Valid();
        row.Change(values);
        const auto problem = CheckPage(row.Page, values);
        // An empty Message marks a row that must pass; every other row must fail on the same page
        // with exactly that message and kind.
        if (std::string(row.Message).empty()) {
            EXPECT_FALSE(problem) << row.What;
            continue;
        }
        ASSERT_TRUE(problem) << row.What;
        EXPECT_EQ(problem->Page, row.Page) << row.What;
        EXPECT_EQ(problem->Message, row.Message) << row.What;
        EXPECT_EQ(problem->Kind, row.Kind) << row.What;
    }
}

// Two filters are declared, so an expression naming filter 3 fails to compile.
TEST(SiteWizardChecks, AnExpressionThatDoesNotCompileIsReported) {
    // SetTraceFile is set for this test and put back with std::nullopt at its end.
    TFilterList::SetTraceFile("");
    TFilterList filters;
    // Two default items make filters 1 and 2 the declared ones.
    filters.Items().resize(2);
    filters.AdvancedFiltering = true;
    filters.AdvancedExpression = "1 and 3";
    TSiteWizardValues values = Valid();
    values.Filters = &filters;
    const auto problem = CheckPage(wpFilters, values);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->Message, "Error in expression: Undeclared filter: \"3\"");
    EXPECT_TRUE(filters.Program().empty());  // the site's own list is not compiled

    // Once the expression names only declared filters, the page passes.
    filters.AdvancedExpression = "1 and 2";
    EXPECT_FALSE(CheckPage(wpFilters, values));
    TFilterList::SetTraceFile(std::nullopt);
}

// FirstProblem follows the order of the list it is given. wpUpdate comes first and fails, although
// the address page would fail too.
TEST(SiteWizardChecks, TheFirstFailingPageIsNamed) {
    TSiteWizardValues values = Valid();
    values.Name.clear();
    values.UpdateTimeChanged = true;
    const auto problem = FirstProblem({wpUpdate, wpAddress}, values);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->Page, wpUpdate);
    // With wpRange passing, the missing name on the address page is reported; when no page fails,
    // the result is empty.
    EXPECT_EQ(FirstProblem({wpRange, wpAddress}, values)->Page, wpAddress);
    EXPECT_FALSE(FirstProblem({wpRange, wpAdvanced}, values));
}

}  // namespace
}  // namespace quillon
