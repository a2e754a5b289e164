/*
 * Tests that TSiteWizardSnapshot, taken from a site before the wizard edits it, puts back every
 * field the wizard can change when Restore is called. The site's written entry is the yardstick:
 * Fill sets non-default values, ChangeEverything alters all of them, and after Restore the entry
 * must equal the one written before. The password, the schedule reference, the site's own update
 * setting and the start URL's link to its web action are checked one by one. A second test checks
 * the question asked on closing in each mode.
 */
#include "app/SiteWizardSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/FilterRuleList.h"
#include "app/SiteWizardMode.h"
#include "foundation/DataStreamer.h"
#include "sitemodel/Schedules.h"

namespace quillon {
namespace {

// Writes the site's entry text so that all saved fields can be compared as one string.
std::string EntryOf(const TSite& site) {
    std::string text;
    site.WriteEntry(text);
    return text;
}

// Adds a posting form filler with a single field to the site's web actions.
void AddFormFiller(TSite& site, const std::string& name, const std::string& value) {
    auto filler = std::make_unique<TWAFormFiller>();
    filler->Name = name;
    filler->Url = "http://example.com/login";
    filler->Post = true;
    filler->Add("user", value);
    site.WebActions().Add(std::move(filler));
}

// A site with a value other than the new-site one in every field the wizard
// can change.
void Fill(TSite& site) {
    site.SetName("Example");
    site.SetFolder("/sites/example/");
    site.SetFirstStartAddress("http://example.com/");
    // The second start URL, at index 1, gets post data and a web action name that matches the form
    // filler added next.
    site.StartURLs().Add().SetUrl("http://example.com/b");
    site.StartURLs().Item(1).SetPostData("q=1&r=<2>");
    site.StartURLs().Item(1).SetWebActionName("form");
    AddFormFiller(site, "form", "a&b<c>");
    site.Filters().Items().resize(2);
    site.Filters().Items()[1].Value = "jpg";
    site.SetAdvancedFiltering(true);
    site.SetAdvancedExpression("1 or 2");
    site.SetSiteType(stMultiPages);
    site.SetMultiPagesFile("/urls.txt");
    site.SetLogin(true);
    site.SetUseLoginUrl(true);
    site.SetLoginUrl("http://example.com/login");
    site.SetUserName("me");
    site.SetPassword("secret");
    site.SetMaxFileSize(300);
    site.SetPrimaryDepth(4);
    site.SetServerDepth(2);
    site.SetSchWhen(2);
    site.SetSchDay(3);
    site.SetSchTime(600);
    site.SetUpdWhen(3);
    site.SetUpdDate(12);
    site.SetUpdEveryTime(30);
    site.SetNoReParse(true);
    site.SetIgnoreQuery(true);
    site.SetStoreCookies(false);
}

// Every field the wizard can change, changed again.
void ChangeEverything(TSite& site) {
    TFilterRuleList rules(site);
    rules.Delete(0);
    rules.Append(TFilterItem{fkExclude, fldSize, fmLarger, "10"});
    site.SetAdvancedFiltering(false);
    site.SetName("Other");
    site.SetFolder("/elsewhere/");
    site.StartURLs().Clear();
    site.SetFirstStartAddress("http://other.org/");
    site.WebActions().Clear();
    AddFormFiller(site, "other", "x");
    site.SetSiteType(stFormFilling);
    site.SetMultiPagesFile("");
    site.SetLogin(false);
    site.SetAuthPrompt(true);
    site.SetUseLoginUrl(false);
    site.SetLoginUrl("");
    site.SetUserName("you");
    site.SetPassword("changed");
    site.SetHttpLogin(true);
    site.SetFileTypes(FileTypeBit(fgText));
    // Negative sizes, depths and intervals are set too; Restore must put back Fill's values
    // whatever was set here.
    site.SetMaxFileSize(-5);
    site.SetMinFileSize(7);
    site.SetPrimaryOnlySubs(false);
    site.SetGraphicServers(false);
    site.SetPrimaryDepth(1);
    site.SetServerDepth(-3);
    site.SetOtherDepth(9);
    site.SetSchWhen(0);
    site.SetSchDay(1);
    site.SetSchTime(5);
    // Reference 0 attaches the "Daily" group made in the test; after Restore the site must be back
    // at -1 with its own UpdWhen.
    site.SetScheduleRefNo(0);
    site.SetUpdWhen(2);
    site.SetUpdDays(DayBit(dnSunday));
    site.SetUpdDate(3);
    site.SetUpdTime(4);
    site.SetUpdEveryTime(-60);
    site.SetUpdEveryStart(1);
    site.SetUpdEveryFinish(2);
    site.SetQuickUpdate(false);
    site.SetChangeExtensions(false);
    site.SetDeleteOnUpdate(true);
    site.SetNoReParse(false);
    site.SetIgnoreQuery(false);
    site.SetStoreCookies(true);
    site.SetRewriteHttps(true);
}

TEST(SiteWizardSnapshot, CancelPutsBackEveryFieldTheWizardChanged) {
    TFilterList::SetTraceFile("");
    TDataStreamer streamer("");  // never saved here
    TScheduleList groups(streamer);
    groups.Add().Name = "Daily";  // reference number 0
    TSite site;
    site.SetScheduleList(&groups);
    Fill(site);
    const std::string before = EntryOf(site);
    // Taken after Fill, so Fill's values are what Restore must bring back.
    const TSiteWizardSnapshot snapshot(site);

    ChangeEverything(site);
    // If ChangeEverything left the entry unchanged, equality after Restore would prove nothing.
    ASSERT_NE(EntryOf(site), before);
    snapshot.Restore(site);

    EXPECT_EQ(EntryOf(site), before);
    // What the entry does not show as such: the password kept elsewhere and
    // the site's own update settings behind a group's.
    EXPECT_EQ(site.Password(), "secret");
    EXPECT_EQ(site.ScheduleRefNo(), -1);
    EXPECT_EQ(site.UpdWhen(), 3);
    // The restored start URL links to the restored filler at index 0, not to the one
    // ChangeEverything added.
    EXPECT_EQ(site.StartURLs().Item(1).WebAction(), &site.WebActions().Item(0));
    TFilterList::SetTraceFile(std::nullopt);
}

// Each wizard mode has its own question before closing.
TEST(SiteWizardSnapshot, CloseQuestionByMode) {
    EXPECT_EQ(CloseQuestion(wmImport), "Exit without importing?");
    EXPECT_EQ(CloseQuestion(wmEdit), "Exit without changing details?");
    EXPECT_EQ(CloseQuestion(wmNew), "Exit without adding site?");
}

}  // namespace
}  // namespace quillon
