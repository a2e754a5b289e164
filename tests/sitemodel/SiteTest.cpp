/*
 * Tests TSite: its new-site values, the change notifications its setters fire, how an update group
 * overrides its schedule, and the exact text of the site entry it writes and reads back. Most
 * tests build a site through NewSite, whose clock is fixed so that computed schedule times can be
 * checked. They then call setters and read getters, or round-trip through WriteEntry and
 * ApplyAttributesFromText. FillEveryField and ExpectSameStoredFields work as a pair: the first
 * moves the stored fields off their new-site values, the second compares them getter by getter.
 * The SiteCopy tests write into a temporary folder and check the file's content, mode, leftovers
 * and the dirty flag.
 */
#include "sitemodel/Site.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BkParseHTML.h"
#include "foundation/DataStreamer.h"
#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Sunday 22 April 2007 11:00, local time.
TDateTime FixedNow() {
    // The schedule expectations below are worked out from this instant, a Sunday at 11:00, so they
    // never depend on the wall clock.
    return EncodeDateTime(2007, 4, 22, 11, 0, 0);
}

std::unique_ptr<TSite> NewSite() {
    // The clock is swapped in before any setter runs, so every recomputation of NextDownloadTime
    // in a test already uses FixedNow.
    auto site = std::make_unique<TSite>(7);
    site->SetClock(&FixedNow);
    return site;
}

std::string EntryOf(const TSite& site) {
    std::string text;
    // Fills the string with the whole element, from the opening site tag to the closing tag and
    // its CRLF, as the exact-form test pins.
    site.WriteEntry(text);
    return text;
}

// A site read from the text of a site entry, as a SiteCopy is read.
std::unique_ptr<TSite> ReadSite(const std::string& entry) {
    // Uses a fresh site with the fixed clock. Fields the text leaves out do not all keep new-site
    // values; the ReadingAttributes and reused-site tests show which ones reading resets.
    auto site = NewSite();
    site->ApplyAttributesFromText(entry);
    return site;
}

TWAFormFiller& AddFormFiller(TSite& site, const std::string& name) {
    auto action = std::make_unique<TWAFormFiller>();
    action->Name = name;
    // Add takes ownership and hands back a base-class reference. The static_cast holds only
    // because the object just added is a TWAFormFiller.
    return static_cast<TWAFormFiller&>(site.WebActions().Add(std::move(action)));
}

// Every stored field set away from its new-site value.
void FillEveryField(TSite& site) {
    site.SetName("Example Site");
    site.SetFirstStartAddress("http://www.example.com/index.html");
    // A second start address; SetFirstStartAddress above made the first. The read-back test
    // therefore expects two addresses, with this login one at index 1.
    TStartURL& login = site.StartURLs().Add();
    login.SetUrl("http://www.example.com/login.php");
    login.SetPostData("user=me&pass=x");
    login.SetIsLoginUrl(true);
    login.SetWebActionName("Log in");
    site.SetSiteType(stFormFilling);
    site.SetMultiPagesFile("/home/u/list.txt");
    site.SetFolder("/home/u/Sites/Example/");
    site.SetRemoteRoot("http://www.example.com/");
    site.SetUserName("me");
    // High bytes and a '#' check that the key written into the entry reads back to exactly the
    // same bytes.
    site.SetPassword(
        "p\xE9\xFF"
        "a#1");
    site.SetLogin(true);
    site.SetAuthPrompt(true);
    site.SetHttpLogin(true);
    site.SetUseLoginUrl(true);
    site.SetLoginUrl("http://www.example.com/login.php");
    site.SetAction(saContinueUpdate);
    site.SetLastAction(saUpdate);
    site.SetFileTypes(FileTypeBit(fgText) | FileTypeBit(fgOthers));
    site.SetMaxFileSize(250);
    site.SetMinFileSize(3);
    site.SetPrimaryOnlySubs(false);
    site.SetGraphicServers(false);
    site.SetPrimaryDepth(4);
    site.SetServerDepth(2);
    // Negative and unlike the new-site -1, so the round trip must keep both the sign and the
    // value.
    site.SetOtherDepth(-3);
    site.SetRootFile("/home/u/Sites/Example/index.html");
    site.SetActions(SiteActionBit(saStrip) | SiteActionBit(saContinueStrip) |
                    SiteActionBit(saContinueUpdate));
    // A double with many digits. ExpectSameStoredFields compares it exactly, so the writer must
    // keep enough precision to read back the identical value.
    site.SetLastUpdate(39194.458333333336);
    site.SetAdvancedFiltering(true);
    site.SetAdvancedExpression("1 and not 2");
    site.SetDeleteOnUpdate(true);
    site.SetPausedState(psParsing);
    site.SetNextToParse(12);
    site.SetScheduleRefNo(5);  // no such group: the site's own settings count
    site.SetSchWhen(2);
    site.SetSchDay(3);
    site.SetSchDate(17);
    site.SetSchTime(61);
    site.SetUpdWhen(3);
    site.SetUpdDays(DayBit(dnSaturday) | DayBit(dnSunday));
    site.SetUpdDate(28);
    site.SetUpdTime(125);
    site.SetUpdEveryTime(30);
    site.SetUpdEveryStart(600);
    site.SetUpdEveryFinish(1440);
    site.SetLastAttempt(39190.25);
    site.SetAdvancedOptions(true);
    // Backslashes must pass through the entry unchanged. The web-action reading test uses a path
    // of this shape too.
    site.SetPath("\\Sites\\Business\\");
    site.SetQuickUpdate(false);
    site.SetChangeExtensions(false);
    site.SetNoReParse(true);
    site.SetFiles(10);
    site.SetNewFiles(2);
    site.SetChangedFiles(3);
    site.SetPages(20);
    site.SetNewPages(4);
    site.SetChangedPages(5);
    site.SetOldLastFile(-1);
    site.SetIgnoreQuery(true);
    site.SetStoreCookies(false);
    site.SetRewriteHttps(true);
    site.SetIconFile("/home/u/icons/example.ico");
    site.SetDetectTraps(false);
    site.SetObeyRobots(false);
    // The sites file's separators and a kind of quote.
    site.SetUserAgent("Reader/2.1 (X11; \"mine\" = yes; <a>)");
    site.SetCACertificate("/home/u/certs/our CA.pem");
    site.SetInsecure(true);

    // Named like the login start address's web action. After reading, that start address must
    // resolve to this action, which WrittenAndReadBackKeepsEveryStoredField checks.
    TWAFormFiller& action = AddFormFiller(site, "Log in");
    action.Url = "http://www.example.com/login.php";
    action.Post = true;
    action.NotARootFile = true;
    // '&', '<' and '>' in values are written as entities and decoded on read;
    // OptionalPartsAreWrittenInTheirPlaces shows the '&' case.
    action.Add("user", "me & you");
    action.Add("pass", "a<b>c");

    // Filter items are not attributes. They are written as FilterItem lines inside the site
    // element, after the opening tag.
    site.Filters().Items().push_back({fkInclude, fldExtension, fmEqual, "jpg"});
    site.Filters().Items().push_back({fkExclude, fldPath, fmContains, "/thumbs/"});
}

// Covers the plain stored getters only. Id, NextDownloadTime, start addresses, web actions and
// filters are left to the tests that need them.
void ExpectSameStoredFields(const TSite& a, const TSite& b) {
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.Folder(), b.Folder());
    EXPECT_EQ(a.RemoteRoot(), b.RemoteRoot());
    EXPECT_EQ(a.MultiPagesFile(), b.MultiPagesFile());
    EXPECT_EQ(a.UserName(), b.UserName());
    EXPECT_EQ(a.Password(), b.Password());
    EXPECT_EQ(a.Login(), b.Login());
    EXPECT_EQ(a.AuthPrompt(), b.AuthPrompt());
    EXPECT_EQ(a.HttpLogin(), b.HttpLogin());
    EXPECT_EQ(a.UseLoginUrl(), b.UseLoginUrl());
    EXPECT_EQ(a.LoginUrl(), b.LoginUrl());
    EXPECT_EQ(a.Action(), b.Action());
    EXPECT_EQ(a.LastAction(), b.LastAction());
    EXPECT_EQ(a.FileTypes(), b.FileTypes());
    EXPECT_EQ(a.MaxFileSize(), b.MaxFileSize());
    EXPECT_EQ(a.MinFileSize(), b.MinFileSize());
    EXPECT_EQ(a.PrimaryOnlySubs(), b.PrimaryOnlySubs());
    EXPECT_EQ(a.GraphicServers(), b.GraphicServers());
    EXPECT_EQ(a.PrimaryDepth(), b.PrimaryDepth());
    EXPECT_EQ(a.ServerDepth(), b.ServerDepth());
    EXPECT_EQ(a.OtherDepth(), b.OtherDepth());
    EXPECT_EQ(a.RootFile(), b.RootFile());
    EXPECT_EQ(a.Actions(), b.Actions());
    EXPECT_EQ(a.LastUpdate(), b.LastUpdate());
    EXPECT_EQ(a.AdvancedFiltering(), b.AdvancedFiltering());
    EXPECT_EQ(a.AdvancedExpression(), b.AdvancedExpression());
    EXPECT_EQ(a.DeleteOnUpdate(), b.DeleteOnUpdate());
    EXPECT_EQ(a.PausedState(), b.PausedState());
    EXPECT_EQ(a.NextToParse(), b.NextToParse());
    EXPECT_EQ(a.ScheduleRefNo(), b.ScheduleRefNo());
    EXPECT_EQ(a.SchWhen(), b.SchWhen());
    EXPECT_EQ(a.SchDay(), b.SchDay());
    EXPECT_EQ(a.SchDate(), b.SchDate());
    EXPECT_EQ(a.SchTime(), b.SchTime());
    EXPECT_EQ(a.UpdWhen(), b.UpdWhen());
    EXPECT_EQ(a.UpdDays(), b.UpdDays());
    EXPECT_EQ(a.UpdDate(), b.UpdDate());
    EXPECT_EQ(a.UpdTime(), b.UpdTime());
    EXPECT_EQ(a.UpdEveryTime(), b.UpdEveryTime());
    EXPECT_EQ(a.UpdEveryStart(), b.UpdEveryStart());
    EXPECT_EQ(a.UpdEveryFinish(), b.UpdEveryFinish());
    EXPECT_EQ(a.LastAttempt(), b.LastAttempt());
    EXPECT_EQ(a.AdvancedOptions(), b.AdvancedOptions());
    EXPECT_EQ(a.Path(), b.Path());
    EXPECT_EQ(a.QuickUpdate(), b.QuickUpdate());
    EXPECT_EQ(a.ChangeExtensions(), b.ChangeExtensions());
    EXPECT_EQ(a.NoReParse(), b.NoReParse());
    EXPECT_EQ(a.Files(), b.Files());
    EXPECT_EQ(a.NewFiles(), b.NewFiles());
    EXPECT_EQ(a.ChangedFiles(), b.ChangedFiles());
    EXPECT_EQ(a.Pages(), b.Pages());
    EXPECT_EQ(a.NewPages(), b.NewPages());
    EXPECT_EQ(a.ChangedPages(), b.ChangedPages());
    EXPECT_EQ(a.OldLastFile(), b.OldLastFile());
    EXPECT_EQ(a.IgnoreQuery(), b.IgnoreQuery());
    EXPECT_EQ(a.StoreCookies(), b.StoreCookies());
    EXPECT_EQ(a.RewriteHttps(), b.RewriteHttps());
    EXPECT_EQ(a.IconFile(), b.IconFile());
    EXPECT_EQ(a.SiteType(), b.SiteType());
    EXPECT_EQ(a.DetectTraps(), b.DetectTraps());
    EXPECT_EQ(a.ObeyRobots(), b.ObeyRobots());
    EXPECT_EQ(a.UserAgent(), b.UserAgent());
    EXPECT_EQ(a.CACertificate(), b.CACertificate());
    EXPECT_EQ(a.Insecure(), b.Insecure());
}

// ---- Enumerations ----

TEST(SiteWords, StoredWordsAndLogNames) {
    // Indexed by SiteAction value from 0 up to kSiteActionCount. The stored word and the log name
    // differ only for the two Continue actions.
    const char* words[] = {"Strip", "Update", "ContinueStrip", "None", "ContinueUpdate"};
    const char* logNames[] = {"Strip", "Update", "ResumeStrip", "None", "ResumeUpdate"};
    for (int i = 0; i < kSiteActionCount; ++i) {
        const auto action = static_cast<SiteAction>(i);
        EXPECT_EQ(SiteActionWord(action), words[i]);
        EXPECT_EQ(SiteActionLogName(action), logNames[i]);
        SiteAction read = saNone;
        // Words are read without regard to case, so the lowercased word still maps back to its
        // action.
        EXPECT_TRUE(SiteActionFromWord(LowerCase(words[i]), read));
        EXPECT_EQ(read, action);
    }
    SiteAction untouched = saUpdate;
    // A log name is not a stored word. A failed read returns false and leaves the out-parameter
    // untouched.
    EXPECT_FALSE(SiteActionFromWord("ResumeStrip", untouched));
    EXPECT_EQ(untouched, saUpdate);

    EXPECT_EQ(SiteTypeWord(stMultiPages), "MultiPages");
    TSiteType type = stStandard;
    // Site type words are read without regard to case as well.
    EXPECT_TRUE(SiteTypeFromWord("FORMFILLING", type));
    EXPECT_EQ(type, stFormFilling);
    EXPECT_EQ(FileTypeGroupWord(fgMultimedia), "Multimedia");
}

TEST(SiteWords, FileTypeGroupOfMimeType) {
    const struct {
        const char* mimeType;
        FileTypeGroup group;
    } cases[] = {
        {"text/html", fgText},
        {"", fgText},
        {"TEXT/css", fgText},
        {"image/png", fgGraphics},
        {"audio/mpeg", fgMultimedia},
        {"Video/mp4", fgMultimedia},
        {"application/zip", fgMultimedia},
        {"font/woff2", fgOthers},
        {"x-world", fgOthers},
    };
    // Only the major type is looked at, and its case does not matter. An empty type counts as
    // text, application/zip falls under Multimedia, and an unknown major type or one without a
    // slash goes to Others.
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeGroupOfMimeType(c.mimeType), c.group) << c.mimeType;

    auto site = NewSite();
    site->SetFileTypes(FileTypeBit(fgGraphics));
    // WantsMimeType maps the type to its group and tests that group's bit in FileTypes. Only
    // Graphics is set, so a PDF, an application type and therefore Multimedia, is refused.
    EXPECT_TRUE(site->WantsMimeType("image/gif"));
    EXPECT_FALSE(site->WantsMimeType("application/pdf"));
}

// ---- New site, setters and notifications ----

TEST(Site, NewSiteHasTheNewSiteValues) {
    // Built directly, without the fixed clock, because only plain values are checked here.
    TSite site(3);
    EXPECT_EQ(site.Id, 3);
    EXPECT_EQ(site.Action(), saStrip);
    EXPECT_EQ(site.LastAction(), saNone);
    EXPECT_EQ(site.FileTypes(), kAllFileTypes);
    EXPECT_EQ(site.Actions(), SiteActionBit(saStrip));
    EXPECT_EQ(site.MaxFileSize(), -100);
    // Bits 2 through 6, which the entry writes as upddays="2,3,4,5,6".
    EXPECT_EQ(site.UpdDays(), 0b1111100);
    // Minutes after midnight, the unit that 16 * 60 in the schedule test uses. 1380 is therefore
    // 23:00.
    EXPECT_EQ(site.SchTime(), 1380);
    EXPECT_EQ(site.ScheduleRefNo(), -1);
    EXPECT_TRUE(site.QuickUpdate());
    EXPECT_TRUE(site.StoreCookies());
    EXPECT_EQ(site.Files(), -1);
    EXPECT_EQ(site.StartURLs().Count(), 0);
    // With no folder set there is no cookie file name. SetFolder is what fills it in.
    EXPECT_EQ(site.Cookies().FileName(), "");
}

TEST(Site, ResetRestoresNewSiteValuesAndEmptiesStartAddresses) {
    auto site = NewSite();
    FillEveryField(*site);
    site->Reset();
    // A default-constructed site supplies the reference values. Id is not among the compared
    // fields, so its different Id does not matter.
    const TSite fresh;
    ExpectSameStoredFields(*site, fresh);
    // Reset must also clear the start addresses, which the field comparison does not cover.
    EXPECT_EQ(site->StartURLs().Count(), 0);
}

TEST(Site, SettersFireOnChangeExceptLastAttempt) {
    auto site = NewSite();
    int changes = 0;
    // The callback receives the site itself, checked against the owning pointer.
    site->OnChange = [&](TSite& changed) {
        EXPECT_EQ(&changed, site.get());
        ++changes;
    };
    site->SetName("a");
    site->SetMaxFileSize(5);
    site->SetAdvancedExpression("1");
    site->SetUpdDays(DayBit(dnMonday));
    EXPECT_EQ(changes, 4);
    // SetLastAttempt does not notify, although it still recomputes NextDownloadTime, as the next
    // test shows.
    site->SetLastAttempt(FixedNow());
    EXPECT_EQ(changes, 4);

    // The start addresses report through their site.
    site->SetFirstStartAddress("http://a.example/");
    site->StartURLs().Item(0).SetPostData("x=1");
    site->StartURLs().Item(0).SetIsLoginUrl(true);
    site->StartURLs().Item(0).SetWebActionName("w");
    // SetFirstStartAddress and three start-address setters add four notifications, each reported
    // through the owning site.
    EXPECT_EQ(changes, 8);
}

TEST(Site, ScheduleSettersRecomputeNextDownloadTimeBeforeNotifying) {
    auto site = NewSite();
    TDateTime seen = -1;
    // Records NextDownloadTime as seen inside the callback. That proves the value was already
    // recomputed when OnChange ran.
    site->OnChange = [&](TSite& changed) { seen = changed.NextDownloadTime; };
    site->SetSchWhen(0);  // download now
    // SchWhen 0 makes the next download the clock's current time.
    EXPECT_EQ(site->NextDownloadTime, FixedNow());
    EXPECT_EQ(seen, FixedNow());

    // Weekly on Sunday at 16:00, no one-off time: today 16:00.
    site->SetSchWhen(1);
    // UpdWhen is set last. Each setter recomputes, but only the final combination is checked.
    site->SetUpdDays(DayBit(dnSunday));
    site->SetUpdTime(16 * 60);
    site->SetUpdWhen(2);
    // The clock reads 11:00 on a Sunday, so the 16:00 slot later that same day is the next one.
    EXPECT_DOUBLE_EQ(site->NextDownloadTime, EncodeDateTime(2007, 4, 22, 16, 0, 0));
    // Attempted at that time: a week later.
    site->SetLastAttempt(EncodeDateTime(2007, 4, 22, 16, 0, 0));
    // An attempt exactly at the slot pushes the next one seven days on, to the following Sunday.
    EXPECT_DOUBLE_EQ(site->NextDownloadTime, EncodeDateTime(2007, 4, 29, 16, 0, 0));
    site->SetUpdWhen(0);
    // With SchWhen 1 and UpdWhen 0 nothing is scheduled, and that is held as 0.
    EXPECT_EQ(site->NextDownloadTime, 0);
}

TEST(Site, FolderKeepsItsCaseAndPointsTheCookieStore) {
    auto site = NewSite();
    site->SetFolder("/home/u/My Sites/Example/");
    EXPECT_EQ(site->Folder(), "/home/u/My Sites/Example/");
    // The data folder is the site folder plus a fixed subfolder, and the cookie file sits inside
    // it. The folder keeps its case and its space.
    EXPECT_EQ(site->DataFolder(), "/home/u/My Sites/Example/Quillon/");
    EXPECT_EQ(site->Cookies().FileName(), "/home/u/My Sites/Example/Quillon/Cookies.dat");

    site->SetFolder("/srv/copy");  // without its trailing separator
    // A separator is added before the subfolder when the folder lacks a trailing one.
    EXPECT_EQ(site->Cookies().FileName(), "/srv/copy/Quillon/Cookies.dat");

    // An empty folder gives an empty data folder and an empty cookie file name.
    site->SetFolder("");
    EXPECT_EQ(site->DataFolder(), "");
    EXPECT_EQ(site->Cookies().FileName(), "");
}

TEST(Site, FirstStartAddress) {
    auto site = NewSite();
    EXPECT_EQ(site->FirstStartAddress(), "");
    site->SetFirstStartAddress("http://a.example/");
    // A second call replaces the first address instead of adding another, so the count stays 1.
    site->SetFirstStartAddress("http://b.example/");
    ASSERT_EQ(site->StartURLs().Count(), 1);
    EXPECT_EQ(site->FirstStartAddress(), "http://b.example/");
    site->StartURLs().Add().SetUrl("http://c.example/");
    // Only index 0 counts as the first address; later additions leave it alone.
    EXPECT_EQ(site->FirstStartAddress(), "http://b.example/");
    // Item checks its index and throws Exception past the end; the count is 2 here.
    EXPECT_THROW(site->StartURLs().Item(2), Exception);
}

TEST(Site, StartAddressFindsItsWebActionByName) {
    auto site = NewSite();
    AddFormFiller(*site, "Search");
    // Two actions share one name, and the lookup must return the later of the two.
    TWAFormFiller& later = AddFormFiller(*site, "Search");
    TStartURL& url = site->StartURLs().Add();
    EXPECT_EQ(url.WebAction(), nullptr);
    url.SetWebActionName("Search");
    EXPECT_EQ(url.WebAction(), &later);
    // Renaming to a name that no action carries gives nullptr again.
    url.SetWebActionName("Other");
    EXPECT_EQ(url.WebAction(), nullptr);
}

// ---- Update groups ----

class SiteGroupTest : public ::testing::Test {
protected:
    // schedules takes the streamer at construction. Members are built in declaration order, so
    // streamer must stay declared before schedules.
    SiteGroupTest() : schedules(streamer) {
        // Gives the site the list it searches for ScheduleRefNo.
        site->SetScheduleList(&schedules);
        group.Name = "Nightly";
        group.DateWhen = 2;
        group.Days = DayBit(dnMonday) | DayBit(dnFriday);
        // Date 0 is kept on purpose: the effective date must read it as 1.
        group.Date = 0;
        // TimeWhen 0 makes the effective repeat interval negative, which means repeating is off.
        group.TimeWhen = 0;
        group.AtTime = 90;
        group.EveryTime = 45;
        group.EveryStart = 60;
        group.EveryFinish = 600;
    }

    TDataStreamer streamer{"/nonexistent/NewData.dat"};  // never loaded or saved
    TScheduleList schedules;
    // Initialised after schedules, in declaration order, so Add runs on a constructed list.
    TSchedule& group = schedules.Add();
    std::unique_ptr<TSite> site = NewSite();
};

TEST_F(SiteGroupTest, EffectiveSettingsComeFromTheGroup) {
    site->SetUpdWhen(3);
    // Once RefNo matches a group in the list, the Effective getters read the group's values
    // instead of the site's own.
    site->SetScheduleRefNo(group.RefNo);
    EXPECT_EQ(site->UpdateGroup(), &group);
    EXPECT_EQ(site->EffectiveUpdWhen(), 2);
    EXPECT_EQ(site->EffectiveUpdDays(), group.Days);
    EXPECT_EQ(site->EffectiveUpdDate(), 1);  // 0 reads as 1
    EXPECT_EQ(site->EffectiveUpdTime(), 90);
    EXPECT_EQ(site->EffectiveUpdEveryTime(), -45);  // repeating off in the group
    group.TimeWhen = 1;
    // With TimeWhen 1 the same interval turns positive.
    EXPECT_EQ(site->EffectiveUpdEveryTime(), 45);
    EXPECT_EQ(site->EffectiveUpdEveryStart(), 60);
    EXPECT_EQ(site->EffectiveUpdEveryFinish(), 600);
    group.Manual = true;
    // A manual group overrides DateWhen: the effective UpdWhen is 0 whatever DateWhen holds.
    EXPECT_EQ(site->EffectiveUpdWhen(), 0);

    // A reference to a missing group falls back to the site's own settings.
    site->SetScheduleRefNo(group.RefNo + 1);
    EXPECT_EQ(site->UpdateGroup(), nullptr);
    EXPECT_EQ(site->EffectiveUpdWhen(), 3);
    // The 0-to-1 rule applies to the site's own date too, but only in the effective value; the
    // stored UpdDate stays 0.
    site->SetUpdDate(0);
    EXPECT_EQ(site->EffectiveUpdDate(), 1);
    EXPECT_EQ(site->UpdDate(), 0);
}

TEST_F(SiteGroupTest, EntryCarriesTheGroupsSettings) {
    group.Manual = true;
    group.TimeWhen = 1;
    site->SetUpdWhen(3);
    site->SetScheduleRefNo(group.RefNo);
    // The entry carries the effective values. UpdWhen 3 is written as 0 because the group is
    // manual, Monday and Friday come out as 2,6, and date 0 as 1.
    const std::string entry = EntryOf(*site);
    EXPECT_NE(entry.find(" updwhen=\"0\" upddays=\"2,6\" upddate=\"1\" updtime=\"90\""
                         " updeverytime=\"45\" updeverystart=\"60\" updeveryfinish=\"600\""),
              std::string::npos)
        << entry;
}

// ---- Writing a SiteEntry ----

TEST(SiteEntry, NewSiteIsWrittenInTheExactForm) {
    auto site = NewSite();
    site->SetName("Example");
    site->SetFirstStartAddress("http://www.example.com/");
    site->SetFolder("/home/u/Sites/Example/");
    // Pins attribute order, quoting and CRLF line ends. Each file-type group and each action get
    // an attribute of their own, and the empty password gives an empty key. Attributes written
    // only when away from their defaults, such as deleteonupdate, iconfile, detecttraps,
    // obeyrobots and useragent, are absent.
    EXPECT_EQ(
        EntryOf(*site),
        "<site name=\"Example\" url=\"http://www.example.com/\" sitetype=\"Standard\""
        " multipagesfile=\"\" folder=\"/home/u/Sites/Example/\" remoteroot=\"\" username=\"\""
        " key=\"\" login=\"no\" authprompt=\"no\" httplogin=\"no\" useloginurl=\"no\""
        " action=\"Strip\" lastaction=\"None\" filetypes=\"Text\" filetypes=\"Graphics\""
        " filetypes=\"Multimedia\" filetypes=\"Others\" maxfilesize=\"-100\" minfilesize=\"-1\""
        " primaryonlysubs=\"yes\" graphicservers=\"yes\" primarydepth=\"-1\" serverdepth=\"-1\""
        " otherdepth=\"-1\" rootfile=\"\" actions=\"Strip\" lastupdate=\"0\""
        " advancedfiltering=\"no\" advancedexpression=\"\" schedulerefno=\"-1\" schwhen=\"0\""
        " schday=\"0\" schdate=\"1\" schtime=\"1380\" updwhen=\"0\" upddays=\"2,3,4,5,6\""
        " upddate=\"1\" updtime=\"420\" updeverytime=\"-120\" updeverystart=\"540\""
        " updeveryfinish=\"960\" lastattempt=\"0\" advancedoptions=\"no\" path=\"\" options=\"\""
        " files=\"-1\" newfiles=\"0\" changedfiles=\"0\" pages=\"-1\" newpages=\"0\""
        " changedpages=\"0\" oldlastfile=\"0\" ignorequery=\"no\" storecookies=\"yes\""
        " rewritehttps=\"no\">\r\n"
        "</site>\r\n");
}

TEST(SiteEntry, OptionalPartsAreWrittenInTheirPlaces) {
    auto site = NewSite();
    site->SetName("S");
    TStartURL& start = site->StartURLs().Add();
    start.SetUrl("http://h/");
    start.SetPostData("a=1");
    start.SetIsLoginUrl(true);
    start.SetWebActionName("W1");
    site->SetLoginUrl("http://h/login");
    site->SetFileTypes(FileTypeBit(fgGraphics));
    site->SetActions(SiteActionBit(saUpdate) | SiteActionBit(saNone));
    site->SetLastUpdate(39194.5);
    site->SetDeleteOnUpdate(true);
    site->SetPausedState(psDownloadingNoParse);
    site->SetNextToParse(9);
    site->SetUpdDays(0);
    site->SetUpdDate(0);
    site->SetLastAttempt(-1.25);
    site->SetQuickUpdate(false);
    site->SetNoReParse(true);
    site->SetIconFile("i.ico");
    site->SetDetectTraps(false);
    site->SetObeyRobots(false);
    TWAFormFiller& action = AddFormFiller(*site, "W1");
    action.Url = "http://h/go";
    action.Add("q", "a&b");
    site->Filters().Items().push_back({fkExclude, fldSize, fmLarger, "100"});

    const std::string entry = EntryOf(*site);
    // Fragments in entry order. Bare flags (deleteonupdate, the paused state), unquoted plain
    // start-address extras, options="NqNr" for QuickUpdate off and NoReParse on, and a FilterItem
    // line with a single-quoted Value.
    const std::vector<std::string> parts = {
        "<site name=\"S\" url=\"http://h/\" postdata=\"a=1\" isloginurl=Yes webactionname=W1"
        " sitetype=\"Standard\"",
        " useloginurl=\"no\" loginurl=\"http://h/login\" action=\"Strip\"",
        " lastaction=\"None\" filetypes=\"Graphics\" maxfilesize=",
        " rootfile=\"\" actions=\"Update\" actions=\"None\" lastupdate=\"39194.5\"",
        " advancedexpression=\"\" deleteonupdate pauseddownloadingnoparse nexttoparse=\"9\""
        " schedulerefno=",
        " updwhen=\"0\" upddate=\"1\" updtime=",
        " lastattempt=\"-1.25\" advancedoptions=\"no\" path=\"\" options=\"NqNr\" files=",
        " rewritehttps=\"no\" iconfile=\"i.ico\" detecttraps=\"no\" obeyrobots=\"no\" "
        "webaction=TWAFormFiller "
        "actionname=\"W1\""
        " actionurl=http://h/go actionfield=\"q\" actionvalue=\"a&amp;b\">\r\n"
        "<FilterItem Kind=Exclude Field=Size Match=Larger Value='100'></FilterItem>\r\n"
        "</site>\r\n",
    };
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = entry.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\n" << entry;
        // Searching on from just past each match keeps the order check strict and stops fragments
        // from overlapping.
        at = found + part.size();
    }
    // The last fragment ends the entry, so nothing trails the closing tag.
    EXPECT_EQ(at, entry.size());
    EXPECT_EQ(entry.find("upddays"), std::string::npos);  // an empty set is left out
}

TEST(SiteEntry, PasswordIsWrittenAsPasswordText) {
    auto site = NewSite();
    site->SetPassword("ab\xE9");
    // The key attribute holds an encoded form, not the plain bytes; the exact text is pinned for
    // this input.
    EXPECT_NE(EntryOf(*site).find(" key=\"#158#157#22\" "), std::string::npos);
}

TEST(SiteEntry, APasswordKeptElsewhereIsWrittenEmptyAndReadBackAsNone) {
    auto site = NewSite();
    site->SetPassword("ab\xE9");
    // With PasswordKeptElsewhere set, the entry carries an empty key, so a site read from it has
    // no password.
    site->PasswordKeptElsewhere = true;
    EXPECT_NE(EntryOf(*site).find(" key=\"\" "), std::string::npos);
    EXPECT_EQ(ReadSite(EntryOf(*site))->Password(), "");
}

TEST(SiteEntry, UserInfoInAddressesBecomesTheHttpLogin) {
    struct Case {
        const char* attributes;
        const char* user;
        const char* password;
        bool httpLogin;
    };
    // First case: the first address's user info wins over the second start address and the login
    // address, and %40 in the password is decoded. Second: the site's own username and key win.
    // Third: a user with no password. Fourth: an '@' in the path is not user info.
    const Case cases[] = {
        {"url=\"http://ann:p%40ss@h/\" url=\"http://bob:other@h/x\" "
         "loginurl=\"http://eve:e@h/login\" remoteroot=\"http://ann:p%40ss@h/\"",
         "ann", "p@ss", true},
        // A login of the site's own wins; the address still loses its user info.
        {"url=\"http://ann:p@h/\" username=carl key=\"#156\"", "carl", "c", false},
        {"url=\"http://h/\" loginurl=\"https://ann@h/login\"", "ann", "", true},
        {"url=\"http://h/a@b\" remoteroot=\"http://h/\"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto site = ReadSite(std::string("<site ") + c.attributes + ">");
        EXPECT_EQ(site->UserName(), c.user);
        EXPECT_EQ(site->Password(), c.password);
        EXPECT_EQ(site->HttpLogin(), c.httpLogin);
        // Login follows HttpLogin in all four cases.
        EXPECT_EQ(site->Login(), c.httpLogin);
        // Every address must lose its user info, whether or not that info became the login.
        for (int i = 0; i < site->StartURLs().Count(); ++i)
            EXPECT_TRUE(site->StartURLs().Item(i).Url().starts_with("http://h/"));
        EXPECT_TRUE(site->LoginUrl().empty() || site->LoginUrl().find("://h/") != std::string::npos)
            << site->LoginUrl();
        EXPECT_TRUE(site->RemoteRoot().empty() || site->RemoteRoot() == "http://h/");
        const std::string entry = EntryOf(*site);
        const bool pathHasAt = std::string_view(c.attributes).find("a@b") != std::string::npos;
        // The written entry may keep only an '@' that belongs to a path.
        EXPECT_EQ(std::count(entry.begin(), entry.end(), '@'), pathHasAt ? 1 : 0) << entry;
    }
}

TEST(SiteEntry, ValuesWithQuotesCannotAddAttributes) {
    const struct {
        const char* name;
        const char* written;
        const char* readBack;
    } cases[] = {
        {"Say \"hi\" login=\"yes\"", "name='Say \"hi\" login=\"yes\"'", "Say \"hi\" login=\"yes\""},
        {"It's \"x\" login=\"yes\"", "name=\"It's 'x' login='yes'\"", "It's 'x' login='yes'"},
        {"Bob's", "name=\"Bob's\"", "Bob's"},
    };
    for (const auto& c : cases) {
        auto site = NewSite();
        site->SetName(c.name);
        const std::string entry = EntryOf(*site);
        EXPECT_NE(entry.find(c.written), std::string::npos) << entry;
        auto read = ReadSite(entry);
        EXPECT_EQ(read->Name(), c.readBack);
        // Whatever the quoting, the login="yes" text inside the name must not turn into a login
        // attribute.
        EXPECT_FALSE(read->Login()) << c.name;
    }
}

TEST(SiteEntry, WebActionNameThatNeedsQuotesIsQuoted) {
    auto site = NewSite();
    site->StartURLs().Add().SetUrl("http://h/");
    site->StartURLs().Item(0).SetWebActionName("Find it >now");
    const std::string entry = EntryOf(*site);
    // The space and the '>' make the writer quote the name; a plain name is written bare, as the
    // optional-parts test shows.
    EXPECT_NE(entry.find(" webactionname=\"Find it >now\" "), std::string::npos) << entry;
    EXPECT_EQ(ReadSite(entry)->StartURLs().Item(0).WebActionName(), "Find it >now");
}

// ---- Reading a SiteEntry ----

TEST(SiteEntry, WrittenAndReadBackKeepsEveryStoredField) {
    auto site = NewSite();
    FillEveryField(*site);
    const std::string entry = EntryOf(*site);
    auto read = ReadSite(entry);

    ExpectSameStoredFields(*site, *read);
    // The login start address follows the first one, the order in which FillEveryField added them.
    ASSERT_EQ(read->StartURLs().Count(), 2);
    const TStartURL& login = read->StartURLs().Item(1);
    EXPECT_EQ(login.Url(), "http://www.example.com/login.php");
    EXPECT_EQ(login.PostData(), "user=me&pass=x");
    EXPECT_TRUE(login.IsLoginUrl());
    EXPECT_FALSE(read->StartURLs().Item(0).IsLoginUrl());
    EXPECT_EQ(read->Password(),
              "p\xE9\xFF"
              "a#1");

    ASSERT_EQ(read->WebActions().Count(), 1);
    // The start address resolves to the read web action through its name.
    ASSERT_EQ(login.WebAction(), &read->WebActions().Item(0));
    const auto& action = dynamic_cast<const TWAFormFiller&>(*login.WebAction());
    EXPECT_EQ(action.Fields, (std::vector<std::string>{"user", "pass"}));
    EXPECT_EQ(action.Values, (std::vector<std::string>{"me & you", "a<b>c"}));
    EXPECT_TRUE(action.Post);
    EXPECT_TRUE(action.NotARootFile);

    ASSERT_EQ(read->Filters().Items().size(), 2u);
    EXPECT_EQ(read->Filters().Items()[1].Value, "/thumbs/");
    EXPECT_EQ(read->Filters().Program().size(), 4u);  // compiled at "</site>"

    // Writing the read site reproduces the entry byte for byte, so no field drifts on a second
    // round.
    EXPECT_EQ(EntryOf(*read), entry);
}

TEST(SiteEntry, EmptyOptionsReadBackAsTheDefaults) {
    auto site = NewSite();
    const std::string entry = EntryOf(*site);
    // The defaults give an empty options string, and reading an empty one restores those defaults,
    // so the round trip is stable.
    EXPECT_NE(entry.find(" options=\"\" "), std::string::npos);
    auto read = ReadSite(entry);
    EXPECT_TRUE(read->QuickUpdate());
    EXPECT_TRUE(read->ChangeExtensions());
    EXPECT_FALSE(read->NoReParse());
}

// Applies "<site " + attributes + ">" to a new site and checks the result.
struct ReadCase {
    const char* attributes;
    std::function<void(const TSite&)> check;
};

TEST(SiteEntry, ReadingAttributes) {
    const ReadCase cases[] = {
        {"name=x",
         [](const TSite& s) {
             EXPECT_EQ(s.FileTypes(), 0);  // no filetypes: none
             EXPECT_EQ(s.Actions(), 0);
             EXPECT_EQ(s.SchWhen(), 1);  // no schwhen: only on request
         }},
        {"filetypes=Text filetypes=GRAPHICS filetypes=-Graphics filetypes=Others",
         [](const TSite& s) {
             // Groups are matched without regard to case. A leading '-' removes a group added
             // earlier in the same tag, so the result follows attribute order.
             EXPECT_EQ(s.FileTypes(), FileTypeBit(fgText) | FileTypeBit(fgOthers));
         }},
        {"filetypes=-Text filetypes=Pictures",
         [](const TSite& s) { EXPECT_EQ(s.FileTypes(), FileTypeBit(fgText)); }},
        {"upddays=\"2,9,x,16,15\"",
         [](const TSite& s) { EXPECT_EQ(s.UpdDays(), DayBit(2) | DayBit(9) | DayBit(15)); }},
        {"upddays=\"\"", [](const TSite& s) { EXPECT_EQ(s.UpdDays(), 0); }},
        {"deleteonupdate primaryonlysubs graphicservers=\"\" advancedfiltering",
         [](const TSite& s) {
             // deleteonupdate is a presence flag, set by its bare name. The yes/no attributes read
             // a missing or empty value as no.
             EXPECT_TRUE(s.DeleteOnUpdate());
             EXPECT_FALSE(s.PrimaryOnlySubs());
             EXPECT_FALSE(s.GraphicServers());
             EXPECT_FALSE(s.AdvancedFiltering());
         }},
        {"detecttraps=no", [](const TSite& s) { EXPECT_FALSE(s.DetectTraps()); }},
        {"detecttraps=Yes", [](const TSite& s) { EXPECT_TRUE(s.DetectTraps()); }},
        {"sharedfolder=yes", [](const TSite& s) { EXPECT_TRUE(s.SharedFolder()); }},
        {"", [](const TSite& s) { EXPECT_FALSE(s.SharedFolder()); }},
        {"obeyrobots=no", [](const TSite& s) { EXPECT_FALSE(s.ObeyRobots()); }},
        {"deleteonupdate=no login=True httplogin=1 storecookies=no rewritehttps=yes",
         [](const TSite& s) {
             // Given a value, deleteonupdate follows it, and "no" clears it. For the yes/no
             // attributes, "True" and "yes" count as on.
             EXPECT_FALSE(s.DeleteOnUpdate());
             EXPECT_TRUE(s.Login());
             EXPECT_FALSE(s.HttpLogin());  // first-character rule: "1" is not true
             EXPECT_FALSE(s.StoreCookies());
             EXPECT_TRUE(s.RewriteHttps());
         }},
        {"url=a isloginurl=1 url=b isloginurl=no url=c isloginurl=Y url=d isloginurl",
         [](const TSite& s) {
             // Each isloginurl applies to the start address just before it. "1" and "Y" count as
             // yes here, and the bare name as no.
             ASSERT_EQ(s.StartURLs().Count(), 4);
             EXPECT_TRUE(s.StartURLs().Item(0).IsLoginUrl());
             EXPECT_FALSE(s.StartURLs().Item(1).IsLoginUrl());
             EXPECT_TRUE(s.StartURLs().Item(2).IsLoginUrl());
             EXPECT_FALSE(s.StartURLs().Item(3).IsLoginUrl());
         }},
        {"sitetype=multipages action=update lastaction=CONTINUESTRIP actions=None actions=strip",
         [](const TSite& s) {
             // Site type and action words are read without regard to case, and repeated actions
             // attributes add up.
             EXPECT_EQ(s.SiteType(), stMultiPages);
             EXPECT_EQ(s.Action(), saUpdate);
             EXPECT_EQ(s.LastAction(), saContinueStrip);
             EXPECT_EQ(s.Actions(), SiteActionBit(saNone) | SiteActionBit(saStrip));
         }},
        {"sitetype=Wizard action=ResumeStrip actions=Later",
         [](const TSite& s) {
             // Unknown words change nothing: the site type stays Standard, action stays Strip, and
             // an unknown actions word adds no bit.
             EXPECT_EQ(s.SiteType(), stStandard);
             EXPECT_EQ(s.Action(), saStrip);
             EXPECT_EQ(s.Actions(), 0);
         }},
        {"maxfilesize=abc minfilesize=7 primarydepth=\"\" schdate=+5 updtime=1.5",
         [](const TSite& s) {
             // A value that does not parse, an empty one or a fraction leaves the new-site value
             // in place, and a leading '+' is accepted. files, by contrast, throws (see
             // ReadFailures).
             EXPECT_EQ(s.MaxFileSize(), -100);
             EXPECT_EQ(s.MinFileSize(), 7);
             EXPECT_EQ(s.PrimaryDepth(), -1);
             EXPECT_EQ(s.SchDate(), 5);
             EXPECT_EQ(s.UpdTime(), 420);
         }},
        {"lastupdate=\"39194,5\" lastattempt=\"39000.25\"",
         [](const TSite& s) {
             // lastupdate accepts a comma as the decimal separator.
             EXPECT_EQ(s.LastUpdate(), 39194.5);
             EXPECT_EQ(s.LastAttempt(), 39000.25);
         }},
        {"lastupdate2=20070422113000",
         [](const TSite& s) { EXPECT_EQ(s.LastUpdate(), EncodeDateTime(2007, 4, 22, 11, 30, 0)); }},
        {"lastupdate=soon lastupdate2=20071322113000 lastattempt=\"\"",
         [](const TSite& s) {
             // An unparseable lastupdate, an impossible lastupdate2 stamp and an empty lastattempt
             // all give 0.
             EXPECT_EQ(s.LastUpdate(), 0);
             EXPECT_EQ(s.LastAttempt(), 0);
         }},
        {"options=NrNqX",
         [](const TSite& s) {
             // Options are two-letter codes read with case: Nr and Nq are taken, and the unknown X
             // is skipped.
             EXPECT_FALSE(s.QuickUpdate());
             EXPECT_TRUE(s.ChangeExtensions());
             EXPECT_TRUE(s.NoReParse());
         }},
        {"options=nqNc",
         [](const TSite& s) {
             // Lowercase nq is not recognised, so QuickUpdate stays on, while Nc turns
             // ChangeExtensions off.
             EXPECT_TRUE(s.QuickUpdate());
             EXPECT_FALSE(s.ChangeExtensions());
         }},
        {"pauseddownloadingparse",
         [](const TSite& s) { EXPECT_EQ(s.PausedState(), psDownloadingParse); }},
        {"pausedparsing nexttoparse=14",
         [](const TSite& s) {
             // The paused state is a single bare attribute named after the state.
             EXPECT_EQ(s.PausedState(), psParsing);
             EXPECT_EQ(s.NextToParse(), 14);
         }},
        {"refno=3 formlogin=yes", [](const TSite& s) { EXPECT_TRUE(s.FolderCopyDirty); }},
        {"name=x", [](const TSite& s) { EXPECT_FALSE(s.FolderCopyDirty); }},
        {"key=\"\"", [](const TSite& s) { EXPECT_EQ(s.Password(), ""); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto site = NewSite();
        // A fresh site for each case, so each check sees only this case's attributes.
        site->ApplyAttributesFromText(std::string("<site ") + c.attributes + ">");
        c.check(*site);
    }
}

TEST(SiteEntry, AWebActionTakesTheAttributesFollowingIt) {
    // After webaction, the action attributes go to the newest action until the next webaction.
    // Other site attributes, such as path, still go to the site.
    auto site = ReadSite(
        "<site name=S url=\"http://h/\" webactionname=Find"
        " webaction=TWAFormFiller actionname=Find actionurl=http://h/s"
        " actionfield=q actionvalue=\"a&amp;b &lt;c&gt;\""
        " webaction=TWAFormFiller actionname=Other path=\"\\Sites\\\">");
    ASSERT_EQ(site->WebActions().Count(), 2);
    const auto& find = dynamic_cast<const TWAFormFiller&>(site->WebActions().Item(0));
    EXPECT_EQ(find.Url, "http://h/s");
    // Entity references in values are decoded on read.
    EXPECT_EQ(find.Values, std::vector<std::string>{"a&b <c>"});
    EXPECT_EQ(site->WebActions().Item(1).Name, "Other");
    EXPECT_EQ(site->Path(), "\\Sites\\");  // not taken by the current action
    // webactionname is read before the actions exist, yet it still resolves once they do.
    EXPECT_EQ(site->StartURLs().Item(0).WebAction(), &find);
}

TEST(SiteEntry, AReusedSiteKeepsWhatTheEntryDoesNotMention) {
    auto site = NewSite();
    site->SetName("Old");
    site->SetMaxFileSize(77);
    site->SetDeleteOnUpdate(true);
    site->SetDetectTraps(false);
    site->SetObeyRobots(false);
    site->SetUserAgent("Old/1");
    site->SetCACertificate("/old.pem");
    site->SetInsecure(true);
    site->NextDownloadTime = 5;
    // A tag built in code with only a name, applied to a site whose other fields are already set.
    TTag tag("site");
    tag.Add("name", "New", '"', true);
    site->ApplyAttributes(tag);
    EXPECT_EQ(site->Name(), "New");
    // Fields the tag leaves out keep their old values, except the ones checked below, which
    // reading resets.
    EXPECT_EQ(site->MaxFileSize(), 77);
    EXPECT_TRUE(site->DeleteOnUpdate());
    // Applying attributes clears NextDownloadTime and FileTypes even though the tag never mentions
    // them.
    EXPECT_EQ(site->NextDownloadTime, 0);
    EXPECT_EQ(site->FileTypes(), 0);
    EXPECT_TRUE(site->DetectTraps());  // written only when off: absent is on
    EXPECT_TRUE(site->ObeyRobots());
    // Written only when set: absent is the program's agent, the system's
    // certificates, checks on.
    EXPECT_EQ(site->UserAgent(), "");
    EXPECT_EQ(site->CACertificate(), "");
    EXPECT_FALSE(site->Insecure());
}

TEST(SiteEntry, ReadFailures) {
    const struct {
        const char* attributes;
        const char* message;  // nullptr: only the type is checked
    } cases[] = {
        {"name=x bogus=1", "Site: Unknown attribute: bogus"},
        {"webaction=TWAScraper", "Unknown WebAction type: TWAScraper"},
        {"key=\"#12x\"", nullptr},
        {"files=many", nullptr},
        {"oldlastfile=\"\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto site = NewSite();
        try {
            site->ApplyAttributesFromText(std::string("<site ") + c.attributes + ">");
            // Getting here means the read accepted input it should have refused.
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            if (c.message) {
                EXPECT_STREQ(error.what(), c.message);
            } else {
                EXPECT_NE(dynamic_cast<const EConvertError*>(&error), nullptr);
            }
        }
    }
}

TEST(SiteEntry, AWholeFileReadIgnoresUnknownAttributesOnly) {
    auto site = NewSite();
    // true marks a whole-file read. Unknown attribute names are skipped, and the attributes after
    // them still apply.
    site->ApplyAttributesFromText("<site name=x newfeature=1 minfilesize=4>", true);
    EXPECT_EQ(site->Name(), "x");
    EXPECT_EQ(site->MinFileSize(), 4);
    // Unknown web action types and bad numbers still throw in this mode.
    EXPECT_THROW(site->ApplyAttributesFromText("<site webaction=TNope>", true), Exception);
    EXPECT_THROW(site->ApplyAttributesFromText("<site files=x>", true), EConvertError);
}

TEST(SiteEntry, FilterItemsBelongToTheSiteTagBeforeIt) {
    auto site = NewSite();
    // FilterItem lines count only between the site's opening tag and its closing tag. The stray
    // ones before and after are dropped.
    site->ApplyAttributesFromText(
        "<FilterItem Kind=Exclude Field=File Match=Equal Value='stray'></FilterItem>\r\n"
        "<site advancedfiltering=yes advancedexpression=\"1 or\">\r\n"
        "<FilterItem Kind=Exclude Field=File Match=Equal Value='a'></FilterItem>\r\n"
        "</site>\r\n"
        "<FilterItem Kind=Exclude Field=File Match=Equal Value='after'></FilterItem>\r\n");
    ASSERT_EQ(site->Filters().Items().size(), 1u);
    EXPECT_EQ(site->Filters().Items()[0].Value, "a");
    EXPECT_TRUE(site->AdvancedFiltering());
    EXPECT_EQ(site->AdvancedExpression(), "1 or");  // the bad expression was not raised
}

// ---- The SiteCopy ----

TEST(SiteCopy, IsWrittenForItsOwnerOnly) {
    testing::TempFolder temp;
    auto site = NewSite();
    FillEveryField(*site);
    site->SetFolder(temp.Path("Example/"));
    // Marked dirty so the test can check that a successful write clears the flag.
    site->FolderCopyDirty = true;
    // An existing copy with a wider mode checks that the write replaces its content and narrows
    // the mode to owner read and write.
    temp.Write("Example/Quillon/Quillon.dat", "old");
    ::chmod(temp.Path("Example/Quillon/Quillon.dat").c_str(), 0644);

    site->WriteSiteCopy();

    const std::string fileName = temp.Path("Example/Quillon/Quillon.dat");
    // The copy holds exactly the site entry.
    EXPECT_EQ(temp.Read("Example/Quillon/Quillon.dat"), EntryOf(*site));
    struct stat info {};
    ASSERT_EQ(::stat(fileName.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left beside the copy.
    EXPECT_FALSE(std::filesystem::exists(fileName + ".tmp"));
    EXPECT_FALSE(site->FolderCopyDirty);
}

TEST(SiteCopy, CreatesTheDataFolder) {
    testing::TempFolder temp;
    auto site = NewSite();
    site->SetFolder(temp.Path("Fresh/"));
    site->WriteSiteCopy();
    // The missing data subfolder is created, and the copy read back names the site's folder.
    EXPECT_EQ(ReadSite(temp.Read("Fresh/Quillon/Quillon.dat"))->Folder(), temp.Path("Fresh/"));
}

TEST(SiteCopy, Failures) {
    auto site = NewSite();
    site->FolderCopyDirty = true;
    EXPECT_THROW(site->WriteSiteCopy(), Exception);  // no folder
    testing::TempFolder temp;
    temp.Write("file", "x");
    site->SetFolder(temp.Path("file/"));  // a file where the folder should be
    // Creating the folder under a regular file fails with an OS error.
    EXPECT_THROW(site->WriteSiteCopy(), EOSError);
    // A failed write leaves the flag set, so the site still counts as unsaved.
    EXPECT_TRUE(site->FolderCopyDirty);
}

}  // namespace
}  // namespace quillon
