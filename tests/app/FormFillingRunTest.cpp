// A form recorded by the form-filling wizard is filled in again by the site's
// download, which then copies the page behind the form.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ControllerFixture.h"
#include "app/LoginWizard.h"
#include "app/SiteFormFilling.h"
#include "engine/HttpFile.h"
#include "sitemodel/WebActions.h"

namespace quillon::test {
namespace {

class FormFillingRun : public ControllerFixture {};

// The copied file holding text, or "" when none does.
std::string CopyHolding(const std::string& folder, const std::string& text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() &&
            testing::FileText(entry.path()).find(text) != std::string::npos)
            return entry.path().filename().string();
    return "";
}

TEST_F(FormFillingRun, RecordedFormIsReplayedByTheDownload) {
    server.Put("/form.html", File("text/html",
                                  "<html><body><form action=\"results\" method=\"get\">"
                                  "<input type=hidden name=k value=1><input type=text name=q>"
                                  "<input type=submit value=Find></form></body></html>"));
    server.Put("/results?k=1&q=blue cheese",
               File("text/html", "<html><body>Results for blue cheese</body></html>"));

    auto action = std::make_unique<TWAFormFiller>();
    {
        TLoginWizard wizard(folders.Path("data/html/"), TConnectionSettings{});
        TAuthData details;
        details.Target = server.Url("/form.html");
        wizard.StartFormFilling(details, *action);
        ASSERT_TRUE(RunLoopUntil([&] { return wizard.Panel().Message == kFillFormMessage; }));
        // What the browser asks for when the user types "blue cheese" and submits.
        const std::string submitted = server.Url("/results?k=1&q=blue+cheese");
        wizard.FormSubmitting(submitted, "");
        std::string refusal;
        ASSERT_TRUE(wizard.UserNavigation(submitted, refusal));
        wizard.OK();
        ASSERT_TRUE(wizard.Details().Success);
    }
    TSiteController& c = MakeController();
    TSite& site = AddSite("Search", "/form.html");
    AttachFormFiller(site, std::move(action), server.Url("/form.html"));

    ASSERT_TRUE(c.DoGo(&site, false));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_FALSE(outcomes[0].Outcome.Errors);
    EXPECT_NE(CopyHolding(folders.Path("copies/Search"), "Results for blue cheese"), "");
}

}  // namespace
}  // namespace quillon::test
