/*
 * Checks how AttachFormFiller links a form-filling action to a site's first start address, and how
 * StartFormFiller finds that action again. Filler builds an action from a target address and a
 * fixed request body.
 */
#include "app/SiteFormFilling.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sitemodel/Site.h"
#include "sitemodel/WebActions.h"

namespace quillon {
namespace {

std::unique_ptr<TWAFormFiller> Filler(const std::string& url) {
    auto action = std::make_unique<TWAFormFiller>();
    action->SetFromRequest(url, "q=1");
    return action;
}

TEST(SiteFormFilling, NewActionIsLinkedToTheFirstStartAddressAndReplacesTheOldOne) {
    TSite site;
    EXPECT_EQ(StartFormFiller(site), nullptr);

    // A site without start addresses gets the form's page as its first.
    AttachFormFiller(site, Filler("http://host/search"), "http://host/form.html");
    ASSERT_EQ(site.StartURLs().Count(), 1);
    EXPECT_EQ(site.FirstStartAddress(), "http://host/form.html");
    TWAFormFiller* first = StartFormFiller(site);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Url, "http://host/search");

    // Another action takes the address over; the first is freed.
    AttachFormFiller(site, Filler("http://host/other"), "http://ignored/");
    EXPECT_EQ(site.FirstStartAddress(), "http://host/form.html");
    ASSERT_EQ(site.WebActions().Count(), 1);
    EXPECT_EQ(StartFormFiller(site)->Url, "http://host/other");
    // The one remaining action is the one StartFormFiller returns.
    EXPECT_EQ(&site.WebActions().Item(0), StartFormFiller(site));
}

TEST(SiteFormFilling, AnActionOfAnotherAddressStays) {
    TSite site;
    site.SetFirstStartAddress("http://host/");
    TStartURL& second = site.StartURLs().Add();
    second.SetUrl("http://host/two");
    TWebAction& kept = site.WebActions().Add(Filler("http://host/kept"));
    second.SetWebActionName(kept.DisplayName());

    // Only the first start address's action is replaced; the second address keeps its own action.
    AttachFormFiller(site, Filler("http://host/new"), "http://host/");
    EXPECT_EQ(site.WebActions().Count(), 2);
    EXPECT_EQ(second.WebAction(), &kept);
    EXPECT_EQ(StartFormFiller(site)->Url, "http://host/new");
}

}  // namespace
}  // namespace quillon
