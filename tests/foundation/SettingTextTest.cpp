#include <gtest/gtest.h>

#include <set>

#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

struct GoodValue {
    const char* key;
    const char* text;
    const char* storedKey;
    const char* readBack;
};

TEST(SettingText, SetsEachKindOfSettingFromTextIgnoringTheKeysCase) {
    const GoodValue cases[] = {
        {"paralel", "12", "Paralel", "12"},
        {"TIMEOUT", "-30", "TimeOut", "-30"},
        {"UseProxy", "yes", "UseProxy", "1"},
        {"useproxy", "Off", "UseProxy", "0"},
        {"SchClose", "0", "SchClose", "0"},
        {"ProxyName", "proxy.example.com", "ProxyName", "proxy.example.com"},
        {"SocksLevel", "4A", "SocksLevel", "4A"},
        {"DialProtection", "lowmed", "DialProtection", "LowMed"},
        {"LastInfoUpdate", "45000.5", "LastInfoUpdate", "45000.5"},
        {"Key", "se cret", "Key", "se cret"},
    };
    for (const GoodValue& c : cases) {
        SCOPED_TRACE(c.key);
        TSettings settings;
        SetSettingFromText(settings, c.key, c.text);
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
        {"Paralel", "five", "Invalid value for Paralel: \"five\" (a whole number is expected)"},
        {"Retries", "3x", "Invalid value for Retries: \"3x\" (a whole number is expected)"},
        {"UseProxy", "maybe",
         "Invalid value for UseProxy: \"maybe\" (1 or 0 (yes/no, true/false, on/off) is "
         "expected)"},
        {"DialProtection", "High",
         "Invalid value for DialProtection: \"High\" (None, Low, LowMed, Medium or Total is "
         "expected)"},
        {"ProxyName", "a\nb",
         "Invalid value for ProxyName: \"a\nb\" (a single line of text is expected)"},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.key);
        TSettings settings;
        const TSettingText before = SettingText(settings, "Paralel");
        testing::ExpectError([&] { SetSettingFromText(settings, c.key, c.text); }, c.error);
        EXPECT_EQ(SettingText(settings, "Paralel").Text, before.Text);
        EXPECT_EQ(settings.ProxyName, "");
        EXPECT_FALSE(settings.UseProxy);
    }
    testing::ExpectError([] { SettingText(TSettings{}, "NoSuchKey"); },
                         "Unknown setting: NoSuchKey");
}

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
    for (const TSettingText& t : texts) EXPECT_TRUE(keys.insert(t.Key).second) << t.Key;
}

}  // namespace
}  // namespace quillon
