/*
 * Exercises the text form of TSettings. SetSettingFromText parses a value for a key matched
 * without regard to case, SettingText reads one value back under its canonical key, and
 * SettingTexts lists them all. The cases pin the accepted forms of each kind: whole numbers with
 * inclusive ranges, yes/no flags, enumerations, single-line texts and day counts. They also pin
 * the exact error messages, and show that a refused value leaves the checked settings as they
 * were.
 */
#include <gtest/gtest.h>

#include <set>

#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// One accepted assignment: the key as written, the text given, the canonical key SettingText
// reports, and the text read back. For flags and enumerations that text is the normalised form,
// e.g. "Off" for useproxy reads back "0" under "UseProxy".
struct GoodValue {
    const char* key;
    const char* text;
    const char* storedKey;
    const char* readBack;
};

TEST(SettingText, SetsEachKindOfSettingFromTextIgnoringTheKeysCase) {
    const GoodValue cases[] = {
        {"paralel", "12", "Paralel", "12"},
        {"TIMEOUT", "30", "TimeOut", "30"},
        {"SchMaxTime", "-180", "SchMaxTime", "-180"},
        {"UseProxy", "yes", "UseProxy", "1"},
        {"useproxy", "Off", "UseProxy", "0"},
        {"SchClose", "0", "SchClose", "0"},
        {"ProxyName", "proxy.example.com", "ProxyName", "proxy.example.com"},
        {"SocksLevel", "4A", "SocksLevel", "4A"},
        {"DialProtection", "lowmed", "DialProtection", "LowMed"},
        {"LastInfoUpdate", "45000.5", "LastInfoUpdate", "45000.5"},
        {"Key", "se cret", "Key", "se cret"},
    };
    // A fresh TSettings for each case keeps one assignment from affecting the next.
    for (const GoodValue& c : cases) {
        SCOPED_TRACE(c.key);
        TSettings settings;
        SetSettingFromText(settings, c.key, c.text);
        // Reading back with the key as written, not the stored one, also checks that SettingText
        // matches keys without regard to case.
        const TSettingText read = SettingText(settings, c.key);
        EXPECT_EQ(read.Key, c.storedKey);
        EXPECT_EQ(read.Text, c.readBack);
    }
}

TEST(SettingText, RefusesUnknownKeysAndValuesOfTheWrongFormLeavingTheSetting) {
    struct BadValue {
        const char* key;
        const char* text;
        const char* error;
    };
    const BadValue cases[] = {
        {"Paralell", "5", "Unknown setting: Paralell"},
        {"Paralel", "five",
         "Invalid value for Paralel: \"five\" is not a whole number (1 to 100 is expected)"},
        {"Retries", "3x",
         "Invalid value for Retries: \"3x\" is not a whole number (0 to 99 is expected)"},
        {"UseProxy", "maybe",
         "Invalid value for UseProxy: \"maybe\" (1 or 0 (yes/no, true/false, on/off) is "
         "expected)"},
        {"DialProtection", "High",
         "Invalid value for DialProtection: \"High\" (None, Low, LowMed, Medium or Total is "
         "expected)"},
        {"ProxyName", "a\nb",
         "Invalid value for ProxyName: \"a\nb\" (a single line of text is expected)"},
        {"UserAgent", "", "UserAgent needs a text; Referer 0 gives the program's own agent"},
        {"useragent", "a\tb", "Invalid value for UserAgent: a control character is not allowed"},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.key);
        TSettings settings;
        // Paralel is captured before the refused call and compared after it, together with
        // ProxyName and UseProxy, to show that a refused value for any key changes none of them.
        const TSettingText before = SettingText(settings, "Paralel");
        testing::ExpectError([&] { SetSettingFromText(settings, c.key, c.text); }, c.error);
        EXPECT_EQ(SettingText(settings, "Paralel").Text, before.Text);
        EXPECT_EQ(settings.ProxyName, "");
        EXPECT_FALSE(settings.UseProxy);
    }
    // SettingText refuses an unknown key too, with the same message as SetSettingFromText.
    testing::ExpectError([] { SettingText(TSettings{}, "NoSuchKey"); },
                         "Unknown setting: NoSuchKey");
}

// Each range is inclusive at both ends: Paralel takes 1 and 100 but not 0 or 1000. SocksPort alone
// also takes an empty text, while ProxyPort refuses one.
TEST(SettingText, KeepsNumbersWithinTheirRanges) {
    struct TCase {
        const char* key;
        const char* text;
        const char* error;  // the message begins so; nullptr: the value is taken
    };
    const TCase cases[] = {
        {"Paralel", "1", nullptr},
        {"Paralel", "100", nullptr},
        {"Paralel", "0", "Invalid value for Paralel: 0 is out of range (1 to 100 is expected)"},
        {"paralel", "-5", "Invalid value for Paralel: -5 is out of range (1 to 100 is expected)"},
        {"Paralel", "1000",
         "Invalid value for Paralel: 1000 is out of range (1 to 100 is expected)"},
        {"Retries", "0", nullptr},
        {"Retries", "100", "Invalid value for Retries: 100 is out of range (0 to 99 is expected)"},
        {"TimeOut", "1000", nullptr},
        {"TimeOut", "0", "Invalid value for TimeOut: 0 is out of range (1 to 1000 is expected)"},
        {"ProxyPort", "65535", nullptr},
        {"ProxyPort", "0",
         "Invalid value for ProxyPort: 0 is out of range (1 to 65535 is expected)"},
        {"ProxyPort", "65536",
         "Invalid value for ProxyPort: 65536 is out of range (1 to 65535 is expected)"},
        {"ProxyPort", "notaport",
         "Invalid value for ProxyPort: \"notaport\" is not a whole number (1 to 65535 is "
         "expected)"},
        {"ProxyPort", "", "Invalid value for ProxyPort: \"\" is not a whole number"},
        {"SocksPort", "", nullptr},
        {"SocksPort", "1080", nullptr},
        {"SocksPort", "1080x",
         "Invalid value for SocksPort: \"1080x\" is not a whole number (1 to 65535, or nothing, "
         "is expected)"},
        {"Referer", "4", "Invalid value for Referer: 4 is out of range (0 to 3 is expected)"},
        {"DefaultSpeed", "3", "Invalid value for DefaultSpeed: 3 is out of range (0 to 2 "},
        {"SchManStart", "2", "Invalid value for SchManStart: 2 is out of range (0 to 1 "},
        {"SchMaxAllFiles", "-2000", nullptr},
        {"SchMaxTime", "-600000", "Invalid value for SchMaxTime: -600000 is out of range"},
        {"LargeFile", "-1", "Invalid value for LargeFile: -1 is out of range (0 to 2147483647 "},
        {"DefaultMaxFileSize", "99999999999999999999",
         "Invalid value for DefaultMaxFileSize: 99999999999999999999 is out of range"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        TSettings settings;
        // The default text is read before the attempt, so a refused value can be shown to leave it
        // unchanged.
        const std::string before = SettingText(settings, c.key).Text;
        if (c.error == nullptr) {
            SetSettingFromText(settings, c.key, c.text);
            // An accepted value reads back character for character, so the chosen texts carry no
            // sign or leading zeros.
            EXPECT_EQ(SettingText(settings, c.key).Text, c.text);
        } else {
            try {
                SetSettingFromText(settings, c.key, c.text);
                ADD_FAILURE() << "taken";
            } catch (const Exception& e) {
                // Only the start of the message is compared, which lets rows such as DefaultSpeed
                // stop mid-message and SchMaxTime leave out the expected range.
                EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
            }
            EXPECT_EQ(SettingText(settings, c.key).Text, before);
        }
    }
}

// Only Key and SocksPassword are marked as passwords: Key is listed with its empty default and
// SocksPassword with the "pw" set here. The list starts with Retries and ends with ShowInTray.
TEST(SettingText, ListsEveryKeyOnceInFileOrderMarkingThePasswords) {
    TSettings settings;
    settings.SocksPassword = "pw";
    const std::vector<TSettingText> texts = SettingTexts(settings);
    std::vector<std::string> passwords;
    for (const TSettingText& t : texts) {
        if (t.IsPassword) passwords.push_back(t.Key + "=" + t.Text);
    }
    EXPECT_EQ(passwords, (std::vector<std::string>{"Key=", "SocksPassword=pw"}));
    EXPECT_EQ(texts.front().Key, "Retries");
    EXPECT_EQ(texts.back().Key, "ShowInTray");
    std::set<std::string> keys;
    // std::set::insert reports false for a key already seen, so any key listed twice fails here.
    for (const TSettingText& t : texts) EXPECT_TRUE(keys.insert(t.Key).second) << t.Key;
}

}  // namespace
}  // namespace quillon
