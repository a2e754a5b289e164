/*
 * Implements the get and set commands over the program's keyed settings. Both look keys up through
 * SettingText and convert lookup exceptions into command-line errors. Password settings are shown
 * only as set or not set. A new password comes from a file or the terminal, never from an
 * argument. After set changes a value it saves the settings, checks the session's SettingsFailed
 * flag, which the settings error handler sets, and reports the stored value.
 */
#include "cli/SettingsCommands.h"

#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/PasswordInput.h"
#include "cli/SiteInfoCommands.h"
#include "foundation/Globals.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// A password's text is never printed, only whether it is empty.
std::string Shown(const TSettingText& setting) {
    if (!setting.IsPassword) return setting.Text;
    return setting.Text.empty() ? "(not set)" : "(set)";
}

// An unknown key surfaces as a command-line error rather than a general failure.
TSettingText KnownSetting(const std::string& key) {
    try {
        return SettingText(Settings(), key);
    } catch (const Exception& e) {
        throw ECommandLineError(e.what());
    }
}

std::string NewPassword(const TCommandLine& line, const TSettingText& setting) {
    // A second argument would mean the password was typed on the command line, so it is refused
    // even if it matches.
    if (line.Arguments.size() > 1) {
        throw ECommandLineError("set: " + setting.Key +
                                " is a password: give it with --password-file FILE or type it "
                                "when asked, never on the command line");
    }
    // The password file takes precedence over asking on the terminal.
    if (line.PasswordFile) return ReadPasswordFile(*line.PasswordFile);
    const auto typed = AskOnTerminal(setting.Key + ": ", false);
    if (!typed) {
        throw ECommandLineError("set: " + setting.Key +
                                " needs --password-file FILE when there is no terminal to ask on");
    }
    return *typed;
}

}  // namespace

int RunGetCommand(TCliSession& session, const TCommandLine& line) {
    if (!line.Arguments.empty()) {
        session.Console.Line(Shown(KnownSetting(line.Arguments[0])));
        return ecDone;
    }
    std::vector<std::vector<std::string>> rows;
    for (const TSettingText& setting : SettingTexts(Settings()))
        rows.push_back({setting.Key, Shown(setting)});
    std::string table = FormatTable(rows, session.Console.Live());
    // This drops the newline that FormatTable puts after the last row.
    table.pop_back();
    session.Console.Line(table);
    return ecDone;
}

int RunSetCommand(TCliSession& session, const TCommandLine& line) {
    const TSettingText setting = KnownSetting(line.Arguments[0]);
    std::string value;
    if (setting.IsPassword) {
        value = NewPassword(line, setting);
    } else {
        if (line.PasswordFile)
            throw ECommandLineError("set: --password-file is only for the password settings");
        if (line.Arguments.size() < 2)
            throw ECommandLineError("set: " + setting.Key + " needs a VALUE");
        value = line.Arguments[1];
    }
    try {
        SetSettingFromText(Settings(), setting.Key, value);
    } catch (const Exception& e) {
        throw ECommandLineError(std::string("set: ") + e.what());
    }
    // The flag is cleared before saving, so only a failure reported during this SaveGlobals makes
    // set return ecFailed.
    session.SettingsFailed = false;
    SaveGlobals();
    if (session.SettingsFailed) return ecFailed;
    // The value is read back from the settings rather than echoing the input, so the line shows
    // what was actually stored.
    session.Console.Line(setting.Key + " = " + Shown(SettingText(Settings(), setting.Key)));
    // The custom text is kept but not used until it is chosen.
    const bool customText =
        SameText(setting.Key, "CustomReferer") || SameText(setting.Key, "CustomAgent");
    if (customText && Settings().Referer != 3) {
        session.Console.Line("The custom agent is kept; the agent in use stays \"" +
                             Settings().CustomReferer + "\" until Referer is 3 (quillon set " +
                             "Referer 3, or quillon set UserAgent TEXT).");
    }
    return ecDone;
}

}  // namespace quillon
