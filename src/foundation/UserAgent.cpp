/*
 * Keeps three settings consistent: the Referer kind, the user's custom text in CustomAgent, and
 * the agent in use in CustomReferer. Every changing path ends in Rebuild, which recomputes
 * CustomReferer from the other two through UserAgentText.
 */
#include "foundation/UserAgent.h"

#include "foundation/Exceptions.h"
#include "foundation/Globals.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr int kCustomKind = 3;

bool IsBuiltText(std::string_view text) {
    // Kinds 0 to 2 with no custom text give the texts the program builds itself.
    for (int kind = 0; kind < kCustomKind; ++kind)
        if (text == UserAgentText(kind, "")) return true;
    return false;
}

void Rebuild(TSettings& settings) {
    settings.CustomReferer = UserAgentText(settings.Referer, settings.CustomAgent);
}

}  // namespace

std::string UserAgentText(int kind, std::string_view customText) {
    // The agent texts name a Windows system; with no Windows version to read,
    // the name is the one used when the version cannot be read.
    constexpr std::string_view kSystemName = "Windows 95";
    switch (kind) {
        case 1:
            return "Mozilla/4.0 (compatible; MSIE 7.0; " + std::string(kSystemName) +
                   "; .NET CLR 1.1.4322; IEMB3; IEMB3)";
        case 2:
            return "Mozilla/5.0 (Windows; U; " + std::string(kSystemName) +
                   "; en-US; rv:1.8.1.1) Gecko/20061204 Firefox/2.0.0.1)";
        case kCustomKind:
            return std::string(customText);
        // Any kind other than 1, 2 and 3, negative ones included, gives the program's own agent.
        default:
            return "Marlowe Pro/3.26";
    }
}

void SettleUserAgent(TSettings& settings) {
    const std::string& stored = settings.CustomReferer;
    // Example: Referer 1 with a stored kind-2 text. That text is a built one, so CustomAgent stays
    // and CustomReferer becomes the kind-1 text. The copy into CustomAgent happens before Rebuild
    // overwrites CustomReferer.
    if (!stored.empty() && (settings.Referer == kCustomKind || !IsBuiltText(stored)))
        settings.CustomAgent = stored;
    Rebuild(settings);
}

void UserAgentSettingChanged(TSettings& settings, std::string_view key) {
    if (SameText(key, "CustomReferer")) {
        settings.CustomAgent = settings.CustomReferer;
        Rebuild(settings);
    } else if (SameText(key, "Referer") || SameText(key, "CustomAgent")) {
        Rebuild(settings);
    }
}

void SetCustomUserAgent(TSettings& settings, const std::string& text) {
    // Both checks run before any setting changes, so a rejected text leaves the settings as they
    // were.
    if (text.empty())
        throw Exception("UserAgent needs a text; Referer 0 gives the program's own agent");
    for (const char c : text)
        if (IsControlByte(c))
            throw Exception("Invalid value for UserAgent: a control character is not allowed");
    settings.Referer = kCustomKind;
    settings.CustomAgent = text;
    Rebuild(settings);
}

}  // namespace quillon
