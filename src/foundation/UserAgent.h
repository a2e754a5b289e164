#pragma once

// The program-wide user agent and the settings that choose it. Referer picks
// the kind (0 the program's own, 1 Internet Explorer, 2 Firefox, 3 custom);
// CustomReferer holds the agent text in use once the settings are loaded, as
// the desktop program has always stored it, and CustomAgent keeps the
// user's own text while another kind is chosen, so that it is never lost
// when the agent is rebuilt.

#include <string>
#include <string_view>

namespace quillon {

struct TSettings;

// The user-agent text for an agent kind (the Referer setting).
std::string UserAgentText(int kind, std::string_view customText);

// The key of the agent in use: reading it gives CustomReferer; setting it to
// a text chooses the custom kind with that text. It is not stored itself.
inline constexpr std::string_view kUserAgentKey = "UserAgent";

// After loading: a CustomReferer that the custom kind uses, or that is not
// one of the built texts (an older file, a text set before the custom kind
// was chosen), becomes CustomAgent; CustomReferer becomes the agent in use.
void SettleUserAgent(TSettings& settings);

// After the setting key was given a new value: CustomReferer and CustomAgent
// follow (a new CustomReferer is the user's custom text).
void UserAgentSettingChanged(TSettings& settings, std::string_view key);

// Chooses the custom kind with text. Raises Exception for an empty text or
// one with control characters.
void SetCustomUserAgent(TSettings& settings, const std::string& text);

}  // namespace quillon
