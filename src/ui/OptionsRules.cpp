/*
 * Each rule is a small free function over TSettings or a plain struct, so the options and welcome
 * dialogs apply the same decisions without sharing widgets. Switchable limits travel as one signed
 * number split into a tick and a magnitude. Enabling comes from a single switches struct, and
 * agent text comes from UserAgentText. The two OK checks reuse the ProxyPort setting range and the
 * custom agent setter instead of repeating their rules.
 */
#include "ui/OptionsRules.h"

#include <cstdlib>
#include <limits>

#include "dialup/DialupService.h"
#include "foundation/Exceptions.h"
#include "foundation/Globals.h"
#include "foundation/SettingRanges.h"
#include "foundation/UserAgent.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

constexpr int kCustomKind = 3;

}  // namespace

// Examples: 30 gives ticked 30, -30 gives unticked 30, and 0 gives unticked 0.
TCheckedNumber CheckedNumberOf(int stored) {
    // The lowest int has no positive counterpart; the ranges never allow it.
    if (stored == std::numeric_limits<int>::min()) return {false, std::numeric_limits<int>::max()};
    return {stored > 0, std::abs(stored)};
}

// Taking the absolute value keeps a negative box entry from flipping the switch. A ticked 0 stores
// 0, which reads back as unticked.
int StoredCheckedNumber(TCheckedNumber shown) {
    const int magnitude = std::abs(shown.Magnitude);
    return shown.Checked ? magnitude : -magnitude;
}

TOptionsEnabling OptionsEnabling(const TOptionsSwitches& switches) {
    TOptionsEnabling enabling;
    enabling.ProxyBoxes = switches.UseProxy;
    enabling.DialupChoice = switches.DialupAvailable;
    enabling.DialupControls = switches.DialupAvailable && switches.UseDialup;
    enabling.BrowserControls = switches.UseBrowser;
    enabling.AgentText = switches.AgentKind == kCustomKind;
    return enabling;
}

std::string AgentTextAfterChoice(int kind, const std::string& shownText) {
    return kind == kCustomKind ? shownText : UserAgentText(kind, "");
}

std::string AgentTextOnOpening(const TSettings& settings) {
    return UserAgentText(settings.Referer, settings.CustomAgent);
}

void StoreAgentChoice(TSettings& settings, int kind, const std::string& shownText) {
    settings.Referer = kind;
    if (kind == kCustomKind) settings.CustomAgent = shownText;
    UserAgentSettingChanged(settings, "Referer");
}

bool IsValidProxyPort(const std::string& text) {
    // The range is looked up on the first call and kept for every later call.
    static const TSettingRange range = *SettingRangeOf("ProxyPort");
    return RangeProblem(range, text).empty();
}

bool IsValidCustomAgent(const std::string& text) {
    // Runs the real setter on a throwaway TSettings. The check therefore rejects whatever the
    // setter throws an Exception for, and the user's settings are never touched.
    TSettings scratch;
    try {
        SetCustomUserAgent(scratch, text);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

std::string DialupOffReason(const TDialupService* service) {
    if (service == nullptr) return kNoDialupService;
    return service->Available() ? std::string() : service->Reason();
}

TWelcomeChoice WelcomeChoiceOf(const TSettings& settings) {
    return {settings.UseDialup, settings.UseProxy,      settings.ProxyName,
            settings.ProxyPort, settings.ProxyUsername, settings.Key};
}

void StoreWelcomeChoice(const TWelcomeChoice& choice, TSettings& settings) {
    settings.UseDialup = choice.UseDialup;
    if (!choice.UseDialup) settings.DialProtection = dpNone;
    settings.UseProxy = choice.UseProxy;
    if (!choice.UseProxy) return;
    settings.ProxyName = choice.ProxyName;
    settings.ProxyPort = choice.ProxyPort;
    settings.ProxyUsername = choice.ProxyUsername;
    settings.Key = choice.Key;
}

bool WelcomeDue(const TSitesLoadResult& loaded) {
    return loaded.CreatedDefaults;
}

}  // namespace quillon
