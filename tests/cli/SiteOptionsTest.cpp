/*
 * Checks how the command-line options of "add" reach a site. OptionsOf parses the words as a whole
 * add command, ApplySiteOptions writes the parsed options into a TSite, and each test reads the
 * result back through the site's getters, the entry it writes or its filters. The third argument
 * of ApplySiteOptions carries a password, which is kept only when a login is set up. A rule the
 * site cannot keep makes ApplySiteOptions throw ECommandLineError.
 */
#include "cli/SiteOptions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sitemodel/EvalFilters.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Puts "add" and a fixed address in front of the words so they parse as a full add command; only
// the site part of the parse is returned.
TSiteOptions OptionsOf(std::vector<std::string> words) {
    words.insert(words.begin(), {"add", "http://example.com/"});
    return ParseCommandLine(words).Site;
}

TEST(SiteOptions, UnsetOptionsKeepTheNewSiteValues) {
    TSite site, fresh;
    // With no options given, the written entry must match that of a default-constructed site, so
    // an absent option changes nothing.
    ApplySiteOptions(site, OptionsOf({}), "");
    std::string entry, freshEntry;
    site.WriteEntry(entry);
    fresh.WriteEntry(freshEntry);
    EXPECT_EQ(entry, freshEntry);
}

TEST(SiteOptions, SetsRangeTypesSizesAndSwitches) {
    TSite site;
    ApplySiteOptions(site,
                     OptionsOf({"--depth",
                                "2",
                                "--other-depth",
                                "0",
                                "--server-depth",
                                "1",
                                "--any-folder",
                                "--no-images-elsewhere",
                                "--types",
                                "text,others",
                                "--max-size",
                                "300",
                                "--min-size",
                                "4",
                                "--ignore-query",
                                "--no-cookies",
                                "--no-trap-detection",
                                "--no-robots",
                                "--user-agent",
                                "Reader/1",
                                "--insecure"}),
                     "");
    // Only the switches are turned around: --any-folder clears PrimaryOnlySubs,
    // --no-images-elsewhere clears GraphicServers, and each --no- option clears its own flag.
    EXPECT_EQ(site.PrimaryDepth(), 2);
    EXPECT_EQ(site.OtherDepth(), 0);
    EXPECT_EQ(site.ServerDepth(), 1);
    EXPECT_FALSE(site.PrimaryOnlySubs());
    EXPECT_FALSE(site.GraphicServers());
    // "text,others" becomes a bit mask that holds just those two file groups.
    EXPECT_EQ(site.FileTypes(), FileTypeBit(fgText) | FileTypeBit(fgOthers));
    EXPECT_EQ(site.MaxFileSize(), 300);
    EXPECT_EQ(site.MinFileSize(), 4);
    EXPECT_TRUE(site.IgnoreQuery());
    EXPECT_FALSE(site.StoreCookies());
    EXPECT_FALSE(site.DetectTraps());
    EXPECT_FALSE(site.ObeyRobots());
    EXPECT_EQ(site.UserAgent(), "Reader/1");
    EXPECT_TRUE(site.Insecure());

    TSite unlimited;
    ApplySiteOptions(unlimited, OptionsOf({"--depth", "unlimited"}), "");
    // "unlimited" is stored as a depth of -1.
    EXPECT_EQ(unlimited.PrimaryDepth(), -1);
}

// The parse limit is stored as the site's other limits are: the number when
// on, minus it when off; an entry keeps it only when it is not the default.
TEST(SiteOptions, ParseLimitIsSetSwitchedOffAndKeptInTheEntry) {
    // Each case gives the option's value, the value the site then holds, and the text the entry
    // must contain; a null InEntry means the entry must not mention the limit at all.
    const struct {
        const char* Given;
        int Stored;
        const char* InEntry;
    } cases[] = {
        {"2048", 2048, " maxparsesize=\"2048\""},
        {"0", -kDefaultMaxParseSize, " maxparsesize=\"-65536\""},
        {"65536", kDefaultMaxParseSize, nullptr},
    };
    for (const auto& c : cases) {
        TSite site;
        ApplySiteOptions(site, OptionsOf({"--max-parse-size", c.Given}), "");
        EXPECT_EQ(site.MaxParseSize(), c.Stored) << c.Given;
        std::string entry;
        site.WriteEntry(entry);
        if (c.InEntry) {
            EXPECT_NE(entry.find(c.InEntry), std::string::npos) << entry;
        } else {
            EXPECT_EQ(entry.find("maxparsesize"), std::string::npos) << entry;
        }
        // Reading the entry into a fresh site must give back the same number, so a limit that is
        // off, such as -65536, stays off.
        TSite read;
        read.ApplyAttributesFromText(entry);
        EXPECT_EQ(read.MaxParseSize(), c.Stored) << entry;
    }
}

TEST(SiteOptions, IncludesAndExcludesFilterAddresses) {
    struct TCase {
        std::vector<std::string> Options;
        const char* Address;
        bool Taken;
    };
    // An exclude of ".zip" refuses "file.ZIP", so the match ignores case.
    const TCase cases[] = {
        {{"--include", "/docs/"}, "http://example.com/docs/a.html", true},
        {{"--include", "/docs/"}, "http://example.com/blog/a.html", false},
        {{"--exclude", ".zip"}, "http://example.com/file.ZIP", false},
        {{"--exclude", ".zip"}, "http://example.com/a.html", true},
        // An exclude given first still wins over a later include.
        {{"--exclude", "/private/", "--include", "/docs/"},
         "http://example.com/docs/private/a.html",
         false},
        {{"--exclude", "/private/", "--include", "/docs/"}, "http://example.com/docs/a.html", true},
        {{"--include", "/docs/", "--include", "/api/"}, "http://example.com/api/x.html", true},
        // Rules 1 (include /docs/) and 2 (exclude /old/) combined by expression.
        {{"--include", "/docs/", "--exclude", "/old/", "--filter", "1 or not 2"},
         "http://example.com/old/a.html",
         false},
        {{"--include", "/docs/", "--exclude", "/old/", "--filter", "1 or not 2"},
         "http://example.com/docs/old/a.html",
         true},
    };
    // SCOPED_TRACE puts the address into any failure, and Evaluate is called with an empty second
    // argument and zero.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Address);
        TSite site;
        ApplySiteOptions(site, OptionsOf(c.Options), "");
        EXPECT_EQ(site.Filters().Evaluate(c.Address, "", 0), c.Taken);
    }
}

TEST(SiteOptions, RefusesRulesTheSiteCannotKeep) {
    TSite quoted;
    // A single quote in a rule is refused, as the site cannot keep it.
    EXPECT_THROW(ApplySiteOptions(quoted, OptionsOf({"--include", "it's"}), ""), ECommandLineError);
    TSite badExpression;
    try {
        // The expression names rule 7 when only one rule exists; the error message quotes the
        // whole expression.
        ApplySiteOptions(badExpression, OptionsOf({"--include", "a", "--filter", "1 and 7"}), "");
        ADD_FAILURE() << "accepted";
    } catch (const ECommandLineError& e) {
        EXPECT_NE(std::string(e.what()).find("filter expression \"1 and 7\""), std::string::npos)
            << e.what();
    }
}

TEST(SiteOptions, SetsUpTheLogin) {
    TSite withUser;
    ApplySiteOptions(withUser,
                     OptionsOf({"--user", "ann", "--login-url", "http://example.com/login"}),
                     "s3cret");
    // A user name together with a login page turns on login through that page, with no prompt and
    // no HTTP login; the password comes from the third argument.
    EXPECT_TRUE(withUser.Login());
    EXPECT_EQ(withUser.UserName(), "ann");
    EXPECT_EQ(withUser.Password(), "s3cret");
    EXPECT_TRUE(withUser.UseLoginUrl());
    EXPECT_EQ(withUser.LoginUrl(), "http://example.com/login");
    EXPECT_FALSE(withUser.AuthPrompt());
    EXPECT_FALSE(withUser.HttpLogin());

    // A login without a user name is asked for when the download starts.
    TSite asked;
    // Without --user, an HTTP login turns the prompt on.
    ApplySiteOptions(asked, OptionsOf({"--http-login"}), "");
    EXPECT_TRUE(asked.Login());
    EXPECT_TRUE(asked.HttpLogin());
    EXPECT_TRUE(asked.AuthPrompt());

    TSite none;
    // With no login option, the given password is dropped and the site's password stays empty.
    ApplySiteOptions(none, OptionsOf({}), "ignored");
    EXPECT_FALSE(none.Login());
    EXPECT_EQ(none.Password(), "");
}

}  // namespace
}  // namespace quillon
