/*
 * Tests the option rules that need no widgets. A stored signed number stands for a checkbox and a
 * magnitude. A set of switches decides which controls are enabled. The user-agent text follows the
 * chosen agent, and the proxy port and custom agent text are validated. The welcome choice is read
 * from and written back to a TSettings. Each test calls the rule functions directly on plain
 * values, a TSettings, or a site list loaded from temporary folders.
 */
#include "ui/OptionsRules.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "foundation/Globals.h"
#include "foundation/UserAgent.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// A positive stored value means checked with that magnitude, and a negative one means unchecked
// with its absolute value. Zero reads as unchecked with magnitude 0.
TEST(OptionsRulesTest, SignedNumberShowsMagnitudeCheckedWhenAboveZero) {
    struct Case {
        int stored;
        bool checked;
        int magnitude;
    };
    for (const Case& c : {Case{180, true, 180}, Case{-180, false, 180}, Case{0, false, 0},
                          Case{-2000, false, 2000}, Case{1, true, 1}}) {
        const TCheckedNumber shown = CheckedNumberOf(c.stored);
        EXPECT_EQ(shown.Checked, c.checked) << c.stored;
        EXPECT_EQ(shown.Magnitude, c.magnitude) << c.stored;
        // Every case must round-trip, so an unchecked setting keeps its magnitude in the sign, and
        // zero comes back as zero.
        EXPECT_EQ(StoredCheckedNumber(shown), c.stored) << c.stored;
    }
    // Built from shown values: unchecked 180 is stored as -180, so switching the box back on
    // restores 180.
    EXPECT_EQ(StoredCheckedNumber({true, 180}), 180);
    EXPECT_EQ(StoredCheckedNumber({false, 180}), -180);
}

// Each case lists the five switches and then the expected proxy, dial-up choice, dial-up, browser
// and agent-text enablings. The dial-up controls are on only in the fourth case, where both the
// second and the fifth switch are set. With only the fifth set, just the dial-up choice is
// enabled.
TEST(OptionsRulesTest, EnablingFollowsTheSwitches) {
    struct Case {
        TOptionsSwitches switches;
        bool proxy, dialupChoice, dialup, browser, agentText;
    };
    const Case cases[] = {
        {{false, false, false, 0, false}, false, false, false, false, false},
        {{true, false, true, 3, false}, true, false, false, true, true},
        // Without dial-up on this system its controls stay off whatever is stored.
        {{false, true, false, 2, false}, false, false, false, false, false},
        {{false, true, false, 1, true}, false, true, true, false, false},
        {{false, false, false, 0, true}, false, true, false, false, false},
    };
    // All five enablings are checked for every case, so a switch that wrongly turns on an
    // unrelated control also fails.
    for (const Case& c : cases) {
        const TOptionsEnabling enabling = OptionsEnabling(c.switches);
        EXPECT_EQ(enabling.ProxyBoxes, c.proxy);
        EXPECT_EQ(enabling.DialupChoice, c.dialupChoice);
        EXPECT_EQ(enabling.DialupControls, c.dialup);
        EXPECT_EQ(enabling.BrowserControls, c.browser);
        EXPECT_EQ(enabling.AgentText, c.agentText);
    }
}

// Choosing agent 2 replaces whatever was shown with its built text. Choosing 3 keeps the text
// already shown, so the custom field starts from the previous agent rather than from empty text.
TEST(OptionsRulesTest, ChoosingCustomTextKeepsTheAgentShownBefore) {
    const std::string firefox = UserAgentText(2, "");
    std::string shown = AgentTextAfterChoice(2, "my own agent");
    EXPECT_EQ(shown, firefox);
    shown = AgentTextAfterChoice(3, shown);
    EXPECT_EQ(shown, firefox);
    // Choice 0 yields a fixed built text regardless of what was shown before.
    EXPECT_EQ(AgentTextAfterChoice(0, shown), "Marlowe Pro/3.26");

    TSettings settings;
    // Storing choice 3 writes the number to Referer and the shown text to both CustomAgent and
    // CustomReferer.
    StoreAgentChoice(settings, 3, shown);
    EXPECT_EQ(settings.Referer, 3);
    EXPECT_EQ(settings.CustomAgent, firefox);
    EXPECT_EQ(settings.CustomReferer, firefox);
}

// Storing a built choice records its number and text in Referer and CustomReferer but leaves
// CustomAgent alone. The user's own text therefore survives a switch to a built agent.
TEST(OptionsRulesTest, ABuiltAgentKeepsTheUsersCustomText) {
    TSettings settings;
    SetCustomUserAgent(settings, "PoliteBot/1.0");
    EXPECT_EQ(AgentTextOnOpening(settings), "PoliteBot/1.0");
    StoreAgentChoice(settings, 1, UserAgentText(1, ""));
    EXPECT_EQ(settings.Referer, 1);
    EXPECT_EQ(settings.CustomReferer, UserAgentText(1, ""));
    EXPECT_EQ(settings.CustomAgent, "PoliteBot/1.0");
    // Once a built choice is stored, opening shows that choice's text rather than the custom one.
    EXPECT_EQ(AgentTextOnOpening(settings), UserAgentText(1, ""));
}

// Only whole decimal numbers from 1 to 65535 pass. Empty text, letters, trailing characters, a
// sign, 0 and 65536 are rejected. A twenty-digit number, far beyond the int range, must also be
// rejected rather than wrap to a valid port.
TEST(OptionsRulesTest, ProxyPortMustBeAPortNumber) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"80", true}, Case{"65535", true}, Case{"1", true}, Case{"", false},
          Case{"http", false}, Case{"80a", false}, Case{"0", false}, Case{"65536", false},
          Case{"-80", false}, Case{"99999999999999999999", false}})
        EXPECT_EQ(IsValidProxyPort(c.text), c.valid) << c.text;
}

// Empty text fails. So does text with CR or LF, because a line break would end the header line and
// begin another.
TEST(OptionsRulesTest, CustomAgentNeedsPrintableText) {
    EXPECT_TRUE(IsValidCustomAgent("PoliteBot/1.0 (+https://example.org/bot)"));
    EXPECT_FALSE(IsValidCustomAgent(""));
    EXPECT_FALSE(IsValidCustomAgent("Bot\r\nX-Injected: 1"));
}

// WelcomeChoiceOf copies the settings into a choice, and StoreWelcomeChoice writes it back.
// Turning dial-up off also resets DialProtection to dpNone. With the proxy off, the typed proxy
// name is dropped and the stored one stays.
TEST(OptionsRulesTest, WelcomeStoresConnectionAndProxyOnlyWhenOn) {
    TSettings settings;
    settings.UseDialup = true;
    settings.DialProtection = dpTotal;
    settings.ProxyName = "old.example";
    settings.ProxyPort = "8080";

    TWelcomeChoice choice = WelcomeChoiceOf(settings);
    EXPECT_TRUE(choice.UseDialup);
    EXPECT_EQ(choice.ProxyPort, "8080");
    choice.UseDialup = false;
    choice.ProxyName = "typed.example";
    StoreWelcomeChoice(choice, settings);
    EXPECT_FALSE(settings.UseDialup);
    EXPECT_EQ(settings.DialProtection, dpNone);
    EXPECT_FALSE(settings.UseProxy);
    EXPECT_EQ(settings.ProxyName, "old.example");

    // The fields in order are dial-up, proxy, name, port, username and the value stored in Key.
    choice = {true, true, "proxy.example", "3128", "ann", "s3cret"};
    // With dial-up on, the existing protection level is kept, not reset.
    settings.DialProtection = dpMedium;
    StoreWelcomeChoice(choice, settings);
    EXPECT_TRUE(settings.UseDialup);
    EXPECT_EQ(settings.DialProtection, dpMedium);
    EXPECT_TRUE(settings.UseProxy);
    EXPECT_EQ(settings.ProxyName, "proxy.example");
    EXPECT_EQ(settings.ProxyPort, "3128");
    EXPECT_EQ(settings.ProxyUsername, "ann");
    EXPECT_EQ(settings.Key, "s3cret");
}

// WelcomeDue reads the result of LoadSites. With an empty data folder the welcome is due, and once
// a list has been saved there it is not.
TEST(OptionsRulesTest, WelcomeIsDueOnTheFirstRunOnly) {
    QTemporaryDir data, root;
    ASSERT_TRUE(data.isValid() && root.isValid());
    const std::string dataFolder = data.path().toStdString() + "/";
    const std::string rootFolder = root.path().toStdString() + "/";
    {
        TSiteList sites;
        EXPECT_TRUE(WelcomeDue(LoadSites(sites, dataFolder, rootFolder)));
        SaveSites(sites, dataFolder);
    }
    TSiteList sites;
    EXPECT_FALSE(WelcomeDue(LoadSites(sites, dataFolder, rootFolder)));
}

}  // namespace
}  // namespace quillon
