#pragma once

// What the options and welcome dialogs decide, apart from their widgets:
// numbers behind check boxes, which controls are enabled, the agent text
// box, the checks made on OK and what the welcome dialog stores.

#include <string>

namespace quillon {
class TDialupService;
}

namespace quillon {

struct TSettings;
struct TSitesLoadResult;

// A limit that can be switched off is kept as one signed number: the limit
// when on, minus the limit when off. The dialog shows the magnitude in a
// number box beside a check box that is ticked when the value is above 0.
struct TCheckedNumber {
    bool Checked = false;
    int Magnitude = 0;
};
TCheckedNumber CheckedNumberOf(int stored);
int StoredCheckedNumber(TCheckedNumber shown);

// The switches the enabling rules read.
struct TOptionsSwitches {
    bool UseProxy = false;
    bool UseDialup = false;
    bool UseBrowser = false;
    int AgentKind = 0;  // Referer: 0 own, 1 Internet Explorer, 2 Firefox, 3 custom
    // Dial-up connections can be made on this system; while they cannot, the
    // dial-up controls stay disabled whatever the settings say.
    bool DialupAvailable = false;
};

struct TOptionsEnabling {
    bool ProxyBoxes = false;       // proxy name, port, user name, password and labels
    bool DialupChoice = false;     // "Use a dial up internet connection" itself
    bool DialupControls = false;   // connection list, silent connect, disconnect
    bool BrowserControls = false;  // home to root, inline pictures
    bool AgentText = false;        // the custom agent text box
};
TOptionsEnabling OptionsEnabling(const TOptionsSwitches& switches);

// Why dial-up cannot be chosen, for the tooltips of the disabled controls:
// no service at all, or the service's own reason; "" when it can be chosen.
std::string DialupOffReason(const TDialupService* service);
// The note shown under the disabled dial-up controls, before the reason.
inline constexpr const char* kDialupOffNote = "Dial up connections are not available: ";

// The text the agent box shows after the user chose kind while it showed
// shownText: the agent text of a built kind, or for the custom kind the text
// already there, so that a chosen agent can be edited into a custom one.
std::string AgentTextAfterChoice(int kind, const std::string& shownText);
// The text the agent box shows when the dialog opens.
std::string AgentTextOnOpening(const TSettings& settings);
// Stores the agent choice: Referer, the custom text when the custom kind is
// chosen (the user's earlier custom text is kept otherwise), and the agent
// in use.
void StoreAgentChoice(TSettings& settings, int kind, const std::string& shownText);

inline constexpr const char* kProxyPortInvalid = "Proxy port doesn't contain a valid number";
inline constexpr const char* kCustomAgentInvalid =
    "The custom agent text must not be empty or hold control characters";

// True when text is a port the settings accept (a whole number within the
// range of ProxyPort).
bool IsValidProxyPort(const std::string& text);
// True when text may be sent as the custom agent: not empty, no control
// characters.
bool IsValidCustomAgent(const std::string& text);

// What the welcome dialog asks.
struct TWelcomeChoice {
    bool UseDialup = false;
    bool UseProxy = false;
    std::string ProxyName;
    std::string ProxyPort;
    std::string ProxyUsername;
    std::string Key;  // proxy password
};
TWelcomeChoice WelcomeChoiceOf(const TSettings& settings);
// Stores UseDialup (no dial protection without dial-up) and UseProxy, and
// with the proxy on the four proxy values.
void StoreWelcomeChoice(const TWelcomeChoice& choice, TSettings& settings);

// The welcome dialog belongs to a first run: the start-up load found no site
// anywhere and made the default categories.
bool WelcomeDue(const TSitesLoadResult& loaded);

}  // namespace quillon
