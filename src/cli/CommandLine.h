#pragma once

// The program's command line read into one structure: the command, its
// arguments and its options, checked against what each command takes. Texts
// are not interpreted here beyond their form (numbers, lists of words); a
// certificate file named must be readable.

#include <optional>
#include <string>
#include <vector>

#include "cli/ScheduleChoice.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Site.h"

namespace quillon {

// A command line that cannot be carried out as written; the message names
// what is wrong.
class ECommandLineError : public Exception {
public:
    using Exception::Exception;
};

enum class TCliCommand {
    Help,  // the general help, or "quillon help COMMAND"
    Version,
    Mirror,
    Add,
    List,
    Download,
    Update,
    Continue,
    Reparse,
    Repair,
    FindNew,
    Import,
    OpenSite,
    Delete,
    Report,
    Schedule,
    Edit,
    Set,
    Get,
};

// How a new site is set up; an option not given leaves the site's default.
struct TSiteOptions {
    std::optional<std::string> Name;
    std::optional<int> PrimaryDepth, OtherDepth, ServerDepth;  // -1: no limit
    std::optional<bool> PrimaryOnlySubs;
    std::optional<bool> GraphicServers;
    std::optional<TFileTypeSet> FileTypes;
    std::optional<int> MaxSizeKB, MinSizeKB;
    std::optional<int> MaxParseSizeKB;  // 0: parse pages of any size
    std::vector<std::string> Includes, Excludes;
    std::optional<std::string> Filter;
    bool IgnoreQuery = false;
    bool NoCookies = false;
    bool NoTrapDetection = false;
    bool NoRobots = false;
    std::optional<std::string> User;
    std::optional<std::string> LoginUrl;
    bool HttpLogin = false;
    std::optional<std::string> Category;
    // The folder may hold other files (the site's own never replace them).
    bool IntoExisting = false;
    std::optional<TScheduleChoice> Schedule;
    std::optional<std::string> Group;  // the update group to join (made when missing)
    bool NoGroup = false;              // leave the update group
    std::optional<std::string> UserAgent;
    std::optional<std::string> CACertificate;  // an absolute path
    bool Insecure = false;
};

// What one run of the downloading commands uses over the sites' own choices.
struct TRunOptions {
    std::optional<std::string> UserAgent;
    std::optional<std::string> CACertificate;  // an absolute path
};

struct TCommandLine {
    TCliCommand Command = TCliCommand::Help;
    // The help of this command was asked for (COMMAND --help, help COMMAND).
    bool HelpAsked = false;
    std::vector<std::string> Arguments;
    TSiteOptions Site;
    TRunOptions Run;
    std::optional<std::string> PasswordFile;
    std::optional<std::string> Url;  // import
    bool Files = false;              // delete
    bool Yes = false;                // delete
    bool Html = false;               // report
};

// Reads the arguments after the program name. Raises ECommandLineError.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace quillon
