#pragma once

// TTimerComm: the run-at-startup entry, an XDG autostart file
// "autostart/marlowe.desktop" in the user's configuration folder that starts
// the desktop program hidden ("-hidden") when the user logs on.

#include <string>

#include "foundation/DateTime.h"

namespace quillon {

inline constexpr const char* kRunAtStartupInstallError =
    "Error installing application to load at at startup";
inline constexpr const char* kRunAtStartupRemoveError =
    "Error removing application startup registry entry";

// Whether the entry is wanted: while the tray icon is on, or while starting
// for schedules is allowed and a scheduled download is pending (nextDownload
// is the soonest one, 0 for none).
bool RunAtStartupWanted(bool showInTray, bool schStartAutomatic, TDateTime nextDownload);

class TTimerComm {
public:
    // programPath: the desktop program's full path, as the entry starts it.
    explicit TTimerComm(std::string programPath);

    // Both raise Exception with the texts above on failure.
    void RegisterRunAtStartup() const;
    void RemoveRunAtStartup() const;
    // Registers when wanted, otherwise removes.
    void KeepRunAtStartup(bool wanted) const;

    // "$XDG_CONFIG_HOME/autostart/marlowe.desktop" (default ~/.config/...).
    static std::string EntryPath();

private:
    std::string programPath_;
};

}  // namespace quillon
