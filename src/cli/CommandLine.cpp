/*
 * Parses the arguments after the program name into a TCommandLine. The first word selects an entry
 * of the command table. That entry's group bits decide which entries of the option table are
 * accepted. Each accepted option's Apply callback checks its value and stores it into the line.
 * After the last word, CheckArguments enforces the command's argument count and the rules between
 * options. Help words are handled before the table lookups, and "help COMMAND" becomes that
 * command's line with HelpAsked set.
 */
#include "cli/CommandLine.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// The groups of options a command takes.
enum TOptionGroup : unsigned {
    // Bit flags. A command's Options field is the OR of the groups it accepts, and an option
    // matches when its Group shares a bit with them.
    ogNone = 0,
    ogSite = 1,          // everything a new site is set up with
    ogPasswordFile = 2,  // --password-file
    ogImport = 4,        // --url, --name
    ogDelete = 8,        // --files, --yes
    ogSchedule = 16,     // --schedule, --group
    ogEdit = 32,         // --no-group
    ogReport = 64,       // --html
    ogRun = 128,         // what one run of the downloading commands uses
};

// MinArguments and MaxArguments bound the positional arguments, which are counted after options
// and their values are removed.
struct TCommandEntry {
    std::string_view Word;
    TCliCommand Command;
    int MinArguments, MaxArguments;
    unsigned Options;
};

// Looked up linearly by exact, case-sensitive word.
constexpr std::array<TCommandEntry, 19> kCommands = {{
    {"help", TCliCommand::Help, 0, 1, ogNone},
    {"version", TCliCommand::Version, 0, 0, ogNone},
    {"mirror", TCliCommand::Mirror, 1, 2, ogSite | ogPasswordFile | ogSchedule},
    {"add", TCliCommand::Add, 1, 2, ogSite | ogPasswordFile | ogSchedule},
    {"list", TCliCommand::List, 0, 0, ogNone},
    {"download", TCliCommand::Download, 1, 1, ogRun},
    {"update", TCliCommand::Update, 1, 1, ogRun},
    {"continue", TCliCommand::Continue, 1, 1, ogRun},
    {"reparse", TCliCommand::Reparse, 1, 1, ogNone},
    {"repair", TCliCommand::Repair, 1, 1, ogNone},
    {"find-new", TCliCommand::FindNew, 1, 1, ogNone},
    {"import", TCliCommand::Import, 1, 1, ogImport},
    {"open-site", TCliCommand::OpenSite, 1, 1, ogNone},
    {"delete", TCliCommand::Delete, 1, 1, ogDelete},
    {"report", TCliCommand::Report, 1, 1, ogReport},
    {"schedule", TCliCommand::Schedule, 0, 0, ogRun},
    {"edit", TCliCommand::Edit, 1, 1, ogSchedule | ogEdit},
    {"set", TCliCommand::Set, 1, 2, ogPasswordFile},
    {"get", TCliCommand::Get, 0, 1, ogNone},
}};

const TCommandEntry* FindCommand(std::string_view word) {
    for (const TCommandEntry& entry : kCommands) {
        if (entry.Word == word) return &entry;
    }
    return nullptr;
}

// Rejects text that ParseWholeNumber refuses, and values below min. Example: --max-size 0 with min
// 1 fails with "needs a whole number of at least 1, not "0"".
int WholeNumber(std::string_view option, const std::string& text, int min) {
    int value = 0;
    if (!ParseWholeNumber(text, value) || value < min) {
        throw ECommandLineError("option " + std::string(option) +
                                " needs a whole number of at least " + std::to_string(min) +
                                ", not \"" + text + "\"");
    }
    return value;
}

// A depth: a number from min, or "unlimited".
int Depth(std::string_view option, const std::string& text, int min) {
    // "unlimited" becomes -1, the no-limit value of TSiteOptions' depth fields; otherwise the text
    // must be a number of at least min.
    if (text == "unlimited") return -1;
    return WholeNumber(option, text, min);
}

// Splits on commas and ORs in one bit per group, so "text,graphics" sets two bits and a repeated
// word sets the same bit again. Because the loop runs while start <= size, an empty text or a
// trailing comma yields an empty word, and that word is rejected.
TFileTypeSet FileTypeList(const std::string& text) {
    TFileTypeSet set = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        FileTypeGroup group;
        if (!FileTypeGroupFromWord(word, group)) {
            throw ECommandLineError("option --types: unknown file type \"" + word +
                                    "\" (text, graphics, multimedia or others)");
        }
        set |= FileTypeBit(group);
        start = end + 1;
    }
    return set;
}

// A user agent: one line the sites file keeps as it is (it quotes a value
// with the one kind of quote the value lacks).
std::string AgentText(std::string_view option, const std::string& text) {
    // The value must be non-empty and hold no control byte.
    if (text.empty()) throw ECommandLineError("option " + std::string(option) + " needs a text");
    for (const char c : text) {
        if (IsControlByte(c))
            throw ECommandLineError("option " + std::string(option) +
                                    ": a control character is not allowed in a user agent");
    }
    // With both kinds of quote, the sites file would have no quote left to wrap the value in.
    if (text.find('"') != std::string::npos && text.find('\'') != std::string::npos)
        throw ECommandLineError("option " + std::string(option) +
                                ": a user agent may hold either double or single quotes, not both");
    return text;
}

// The absolute path of a readable PEM file of certificates.
std::string CertificateFile(std::string_view option, const std::string& file) {
    const std::string prefix = "option " + std::string(option) + ": ";
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(file, error).lexically_normal();
    // A failure of absolute() or a path that is not a regular file is rejected. The message tells
    // apart something else existing there ("is not a file", e.g. a directory) from nothing at all.
    if (error || !std::filesystem::is_regular_file(path, error)) {
        throw ECommandLineError(
            prefix + "\"" + file + "\" " +
            (std::filesystem::exists(path, error) ? "is not a file" : "does not exist"));
    }
    std::ifstream in(path);
    if (!in) {
        throw ECommandLineError(prefix + "cannot read \"" + file + "\": " + std::strerror(errno));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the presence of one BEGIN CERTIFICATE marker is checked; the certificates are not
    // parsed here.
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        throw ECommandLineError(
            prefix + "\"" + file +
            "\" holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)");
    }
    // The normalized absolute path is stored, so the value does not depend on the current
    // directory.
    return path.string();
}

// One option: its name, whether it takes a value, its group and what it does.
struct TOptionEntry {
    std::string_view Name;
    bool TakesValue;
    unsigned Group;
    // Apply gets an empty value for an option that takes none, and may raise ECommandLineError
    // while checking a value.
    std::function<void(TCommandLine& line, const std::string& value)> Apply;
};

// Built once, on the first call. --user-agent and --ca-certificate each have one entry for site
// setup and one for runs; FindOption picks between them by the command's groups, so download
// writes into Run while mirror writes into Site. Paired flags such as --same-folder and
// --any-folder set one field, so the later one on the line wins. --include and --exclude
// accumulate, while the other options overwrite earlier values.
const std::vector<TOptionEntry>& Options() {
    static const std::vector<TOptionEntry> options = {
        {"--name", true, ogSite | ogImport,
         [](TCommandLine& l, const std::string& v) { l.Site.Name = v; }},
        {"--depth", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             l.Site.PrimaryDepth = Depth("--depth", v, 1);
         }},
        {"--other-depth", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             // Unlike --depth, which needs at least 1, this depth may be 0.
             l.Site.OtherDepth = Depth("--other-depth", v, 0);
         }},
        {"--server-depth", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             l.Site.ServerDepth = WholeNumber("--server-depth", v, 0);
         }},
        {"--same-folder", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.PrimaryOnlySubs = true; }},
        {"--any-folder", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.PrimaryOnlySubs = false; }},
        {"--images-elsewhere", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.GraphicServers = true; }},
        {"--no-images-elsewhere", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.GraphicServers = false; }},
        {"--types", true, ogSite,
         [](TCommandLine& l, const std::string& v) { l.Site.FileTypes = FileTypeList(v); }},
        {"--max-size", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             l.Site.MaxSizeKB = WholeNumber("--max-size", v, 1);
         }},
        {"--max-parse-size", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             // 0 is allowed here and means pages of any size are parsed; the other size options
             // need at least 1.
             l.Site.MaxParseSizeKB = WholeNumber("--max-parse-size", v, 0);
         }},
        {"--min-size", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             l.Site.MinSizeKB = WholeNumber("--min-size", v, 1);
         }},
        {"--include", true, ogSite,
         [](TCommandLine& l, const std::string& v) { l.Site.Includes.push_back(v); }},
        {"--exclude", true, ogSite,
         [](TCommandLine& l, const std::string& v) { l.Site.Excludes.push_back(v); }},
        {"--filter", true, ogSite,
         [](TCommandLine& l, const std::string& v) { l.Site.Filter = v; }},
        {"--ignore-query", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.IgnoreQuery = true; }},
        {"--no-cookies", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.NoCookies = true; }},
        {"--no-trap-detection", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.NoTrapDetection = true; }},
        {"--no-robots", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.NoRobots = true; }},
        {"--user", true, ogSite, [](TCommandLine& l, const std::string& v) { l.Site.User = v; }},
        {"--login-url", true, ogSite,
         [](TCommandLine& l, const std::string& v) { l.Site.LoginUrl = v; }},
        {"--http-login", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.HttpLogin = true; }},
        {"--category", true, ogSite,
         [](TCommandLine& l, const std::string& v) { l.Site.Category = v; }},
        {"--into-existing", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.IntoExisting = true; }},
        {"--schedule", true, ogSchedule,
         [](TCommandLine& l, const std::string& v) { l.Site.Schedule = ParseScheduleChoice(v); }},
        {"--group", true, ogSchedule,
         [](TCommandLine& l, const std::string& v) { l.Site.Group = v; }},
        {"--no-group", false, ogEdit,
         [](TCommandLine& l, const std::string&) { l.Site.NoGroup = true; }},
        {"--user-agent", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             l.Site.UserAgent = AgentText("--user-agent", v);
         }},
        {"--user-agent", true, ogRun,
         [](TCommandLine& l, const std::string& v) {
             l.Run.UserAgent = AgentText("--user-agent", v);
         }},
        {"--ca-certificate", true, ogSite,
         [](TCommandLine& l, const std::string& v) {
             l.Site.CACertificate = CertificateFile("--ca-certificate", v);
         }},
        {"--ca-certificate", true, ogRun,
         [](TCommandLine& l, const std::string& v) {
             l.Run.CACertificate = CertificateFile("--ca-certificate", v);
         }},
        {"--insecure", false, ogSite,
         [](TCommandLine& l, const std::string&) { l.Site.Insecure = true; }},
        {"--password-file", true, ogPasswordFile,
         [](TCommandLine& l, const std::string& v) { l.PasswordFile = v; }},
        {"--url", true, ogImport, [](TCommandLine& l, const std::string& v) { l.Url = v; }},
        {"--files", false, ogDelete, [](TCommandLine& l, const std::string&) { l.Files = true; }},
        {"--yes", false, ogDelete, [](TCommandLine& l, const std::string&) { l.Yes = true; }},
        {"--html", false, ogReport, [](TCommandLine& l, const std::string&) { l.Html = true; }},
    };
    return options;
}

// The option of that name among the groups a command takes.
const TOptionEntry* FindOption(std::string_view name, unsigned groups) {
    // Returns the first entry with that name that shares a group bit with the command, so the same
    // name can mean different entries for different commands.
    for (const TOptionEntry& entry : Options()) {
        if (entry.Name == name && (entry.Group & groups) != 0) return &entry;
    }
    return nullptr;
}

void CheckArguments(const TCommandEntry& entry, const TCommandLine& line) {
    const int count = static_cast<int>(line.Arguments.size());
    if (count < entry.MinArguments) {
        throw ECommandLineError(std::string(entry.Word) + ": missing argument (see quillon " +
                                std::string(entry.Word) + " --help)");
    }
    // The message quotes the first argument past the limit. Example: "download a b" gives
    // unexpected argument "b".
    if (count > entry.MaxArguments) {
        throw ECommandLineError(std::string(entry.Word) + ": unexpected argument \"" +
                                line.Arguments[static_cast<std::size_t>(entry.MaxArguments)] +
                                "\"");
    }
    // The option table cannot demand an option, so import's required --url is checked here.
    if (entry.Command == TCliCommand::Import && !line.Url) {
        throw ECommandLineError("import: the option --url ADDRESS is required");
    }
    // An edit must change at least one of schedule, group or group membership.
    if (entry.Command == TCliCommand::Edit && !line.Site.Schedule && !line.Site.Group &&
        !line.Site.NoGroup) {
        throw ECommandLineError("edit: nothing to change (give --schedule, --group or --no-group)");
    }
    if (line.Site.Group && line.Site.NoGroup)
        throw ECommandLineError(std::string(entry.Word) +
                                ": --group and --no-group exclude each other");
    // mirror downloads at once, so a one-off schedule is refused for it and add is suggested
    // instead.
    if (entry.Command == TCliCommand::Mirror && line.Site.Schedule &&
        line.Site.Schedule->Kind == TScheduleKind::Once) {
        throw ECommandLineError(
            "mirror: the site is downloaded now; a one-off download later is set with add "
            "--schedule \"once ...\"");
    }
    // "help NAME" must name a known command, because ParseCommandLine then looks that command up
    // without a null check.
    if (entry.Command == TCliCommand::Help && count == 1 && !FindCommand(line.Arguments[0])) {
        throw ECommandLineError("unknown command \"" + line.Arguments[0] + "\"");
    }
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    // With no words, the default line is Help without HelpAsked: the general help.
    if (arguments.empty()) return line;
    const std::string& first = arguments[0];
    // --help or -h as the first word means the general help and must stand alone.
    if (first == "--help" || first == "-h") {
        if (arguments.size() > 1)
            throw ECommandLineError("unexpected argument \"" + arguments[1] + "\"");
        return line;
    }
    if (first == "--version") {
        if (arguments.size() > 1)
            throw ECommandLineError("unexpected argument \"" + arguments[1] + "\"");
        line.Command = TCliCommand::Version;
        return line;
    }
    const TCommandEntry* entry = FindCommand(first);
    if (!entry) throw ECommandLineError("unknown command \"" + first + "\"");
    line.Command = entry->Command;

    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // No option is a negative number ("set SchMaxTime -180").
        const bool negativeNumber =
            argument.find_first_not_of("0123456789", 1) == std::string::npos;
        // These are positional: words after "--", words shorter than two characters (so a lone
        // "-"), words not starting with '-', and negative numbers.
        if (optionsEnded || argument.size() < 2 || argument.compare(0, 1, "-") != 0 ||
            negativeNumber) {
            line.Arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            line.HelpAsked = true;
            continue;
        }
        // "--name=x" splits at the first '='; a word without '=' is the whole name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const TOptionEntry* option = FindOption(name, entry->Options);
        if (!option) {
            throw ECommandLineError(std::string(entry->Word) + ": unknown option " + name);
        }
        std::string value;
        // Without '=', the next word is taken as the value even if it starts with '-'. Example:
        // "--name --depth" sets the name to "--depth".
        if (option->TakesValue) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                throw ECommandLineError(std::string(entry->Word) + ": option " + name +
                                        " needs a value");
            }
        } else if (equals != std::string::npos) {
            throw ECommandLineError(std::string(entry->Word) + ": option " + name +
                                    " takes no value");
        }
        option->Apply(line, value);
    }
    // For "help COMMAND", CheckArguments confirms that the one argument is a known command, so the
    // FindCommand result below is never null. Options given with help were already refused,
    // because help accepts no option group.
    if (line.Command == TCliCommand::Help && !line.Arguments.empty()) {
        CheckArguments(*entry, line);
        line.Command = FindCommand(line.Arguments[0])->Command;
        line.Arguments.clear();
        line.HelpAsked = true;
        return line;
    }
    // When help is asked, counts and option rules are not checked, so "download --help" works
    // without a site name.
    if (!line.HelpAsked) CheckArguments(*entry, line);
    return line;
}

}  // namespace quillon
