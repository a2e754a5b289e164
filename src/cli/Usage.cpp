#include "cli/Usage.h"

namespace quillon {
namespace {

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  done without errors\n"
    "  1  a site download ended with errors\n"
    "  2  bad command line (also a setting's value out of its range)\n"
    "  3  interrupted (paused or aborted; 'quillon continue NAME' resumes)\n"
    "  4  the command could not be carried out (unknown site, busy, read-only, I/O error,\n"
    "     data folder not writable)\n"
    "  5  the site completed, but some files failed (404, time-out, ...); they are\n"
    "     listed at the end and 'quillon report NAME' lists them all\n";

constexpr const char* kSiteOptions =
    "Options:\n"
    "  --name NAME             the site's name (default: from the address)\n"
    "  --depth N               pages up to N levels deep on the site's own server, the\n"
    "                          start page being level 1 (default: unlimited)\n"
    "  --other-depth N         on another server, pages up to N links beyond the first\n"
    "                          one reached there (default: unlimited)\n"
    "  --server-depth N        follow links up to N servers away (default: 0, the site's\n"
    "                          own server only)\n"
    "  --same-folder           only pages below the start address's folder (default)\n"
    "  --any-folder            pages anywhere on the site's server\n"
    "  --images-elsewhere      take images from other servers (default)\n"
    "  --no-images-elsewhere   take images from the site's server only\n"
    "  --types LIST            file types besides pages: text,graphics,multimedia,others\n"
    "  --max-size KB           skip files larger than KB kilobytes (default: the\n"
    "                          setting DefaultMaxFileSize, 2097152)\n"
    "  --min-size KB           skip files smaller than KB kilobytes\n"
    "  --max-parse-size KB     save pages larger than KB kilobytes without following\n"
    "                          their links (default: 65536; 0: no limit)\n"
    "  --include TEXT          only addresses containing TEXT (repeatable)\n"
    "  --exclude TEXT          no addresses containing TEXT (repeatable)\n"
    "  --filter EXPR           combine the --include/--exclude rules (numbered from 1 in\n"
    "                          that order, includes first) by an expression\n"
    "  --ignore-query          drop the query part of addresses\n"
    "  --no-cookies            do not keep the site's cookies\n"
    "  --no-trap-detection     follow endless address patterns (a calendar's next month,\n"
    "                          a path that repeats its folders) to the end\n"
    "  --no-robots             fetch what the servers' robots.txt files refuse, without\n"
    "                          their crawl delays\n"
    "  --user NAME             log in as NAME; the password is read from --password-file\n"
    "                          or asked on the terminal\n"
    "  --password-file FILE    the first line of FILE is the password\n"
    "  --login-url URL         the page with the login form\n"
    "  --http-login            log in with HTTP authentication\n"
    "  --category PATH         the site's category, e.g. Computers/Linux\n"
    "  --into-existing         download into a folder that holds other files; a file\n"
    "                          of the site whose name is taken there gets a numbered\n"
    "                          name (page.1.html), and the site's links point to it\n"
    "  --user-agent TEXT       the User-Agent the site is fetched with (default: the\n"
    "                          program's, see quillon help set)\n"
    "  --ca-certificate FILE   trust the certificate authorities of the PEM file FILE\n"
    "                          for the site's HTTPS servers, in place of the system's\n"
    "  --insecure              do not check the certificates and host names of the\n"
    "                          site's HTTPS servers (shown by list, logged each run)\n";

// What the downloading commands take for one run, over each site's own choice.
constexpr const char* kRunOptions =
    "Options (for this run only):\n"
    "  --user-agent TEXT       the User-Agent sent\n"
    "  --ca-certificate FILE   trust the certificate authorities of the PEM file FILE\n"
    "                          in place of the site's or the system's\n\n";

constexpr const char* kScheduleOptions =
    "Schedule options ('quillon schedule', run by cron or a systemd timer, starts the\n"
    "sites that are due):\n"
    "  --schedule WHEN         when the site is updated unattended:\n"
    "                            off                      never (the default)\n"
    "                            once [DAY] HH:MM         one download; DAY is today (the\n"
    "                                                     default), tomorrow, a weekday or a\n"
    "                                                     date YYYY-MM-DD up to a month ahead\n"
    "                            daily HH:MM              every day\n"
    "                            on DAY[,DAY...] HH:MM    on these weekdays (mon ... sun)\n"
    "                            every N hours            every N hours (1 to 23) from\n"
    "                                                     midnight\n"
    "                            every N days HH:MM       N days (1 to 365) after the last\n"
    "                                                     start\n"
    "                            monthly DAY HH:MM        on that day of the month (1 to 31)\n"
    "                          A time already past today is due at once. A site in an\n"
    "                          update group follows the group's schedule.\n"
    "  --group NAME            put the site in the update group NAME (made when there\n"
    "                          is none); with --schedule, the schedule is the group's\n";

}  // namespace

std::string GeneralUsage() {
    return std::string("Marlowe Pro ") + QUILLON_VERSION +
           " - copies web sites to the local disk\n"
           "\n"
           "Usage: quillon COMMAND [ARGUMENTS] [OPTIONS]\n"
           "       quillon COMMAND --help | quillon --help | quillon --version\n"
           "\n"
           "Commands:\n"
           "  mirror URL [FOLDER]     add a site and download it\n"
           "  add URL [FOLDER]        add a site without downloading it\n"
           "  list                    list the sites\n"
           "  download SITE           download a site (or every site of an update group)\n"
           "                          unattended, with its next action\n"
           "  update SITE             fetch what changed since the last download\n"
           "  continue SITE           resume an interrupted download\n"
           "  reparse SITE            rewrite the links of the downloaded pages again\n"
           "  repair SITE             rebuild the file list from the files on disk\n"
           "  find-new SITE           look for files now in range (update fetches them)\n"
           "  import FOLDER --url URL add a folder that was not downloaded by this program\n"
           "  open-site FOLDER        add a site downloaded earlier (or elsewhere)\n"
           "  edit SITE               change a site's update schedule or update group\n"
           "  delete SITE             remove a site (with --files also its files)\n"
           "  report SITE [--html]    what the last download did\n"
           "  schedule                start every site whose update is due, unattended\n"
           "  set KEY [VALUE]         change a setting\n"
           "  get [KEY]               show the settings\n"
           "\n"
           "SITE is a site's name (any letter case) or its folder.\n"
           "Ctrl-C pauses every download; a second Ctrl-C aborts them.\n"
           "\n" +
           kExitCodes;
}

std::string CommandUsage(TCliCommand command) {
    switch (command) {
        case TCliCommand::Help:
        case TCliCommand::Version:
            return GeneralUsage();
        case TCliCommand::Mirror:
            return std::string(
                       "Usage: quillon mirror URL [FOLDER] [OPTIONS]\n"
                       "Adds a site for URL and downloads it. FOLDER defaults to the DefaultRoot\n"
                       "setting plus the site's name. Prints where the off-line copy opens.\n"
                       "The site is named after the host (and port); a name in use gets \" (2)\".\n"
                       "FOLDER must be new or empty (see --into-existing); the folder of a site\n"
                       "whose copy is gone (missing or empty) downloads that site again in full.\n"
                       "A user name and password in URL (http://user:password@host/) become the\n"
                       "site's HTTP login; the stored address keeps neither.\n\n") +
                   kSiteOptions + "\n" + kScheduleOptions + "\n" + kExitCodes;
        case TCliCommand::Add:
            return std::string(
                       "Usage: quillon add URL [FOLDER] [OPTIONS]\n"
                       "Adds a site as mirror does, without downloading it.\n\n") +
                   kSiteOptions + "\n" + kScheduleOptions;
        case TCliCommand::List:
            return "Usage: quillon list\n"
                   "Lists every site: name, folder, next action, last update, address, update\n"
                   "schedule, when the site is next due, and notes (\"certificate checks off\"\n"
                   "for a site added with --insecure).\n"
                   "Tab-separated when the output is not a terminal. Site passwords are kept in\n"
                   "the desktop's keyring; without one, in the sites file, readable by you\n"
                   "only, and a note says so.\n";
        case TCliCommand::Download:
            return std::string(
                       "Usage: quillon download SITE\n"
                       "Starts the site, or every site of the update group of that name, "
                       "unattended\nwith its next action.\n\n") +
                   kRunOptions + kExitCodes;
        case TCliCommand::Update:
            return std::string(
                       "Usage: quillon update SITE\n"
                       "Downloads the files of the site that changed since the last "
                       "download.\n\n") +
                   kRunOptions + kExitCodes;
        case TCliCommand::Continue:
            return std::string(
                       "Usage: quillon continue SITE\n"
                       "Resumes an interrupted (paused or aborted) download of the site.\n\n") +
                   kRunOptions + kExitCodes;
        case TCliCommand::Reparse:
            return "Usage: quillon reparse SITE\n"
                   "Rewrites the links of every downloaded page of the site again.\n";
        case TCliCommand::Repair:
            return "Usage: quillon repair SITE\n"
                   "Rebuilds the site's file list from the files on disk and rewrites its pages.\n";
        case TCliCommand::FindNew:
            return "Usage: quillon find-new SITE\n"
                   "Looks through the downloaded pages for files now in range; update fetches "
                   "them.\n";
        case TCliCommand::Import:
            return "Usage: quillon import FOLDER --url URL [--name NAME]\n"
                   "Adds a folder of downloaded files as a site for URL; update then refreshes "
                   "it.\n";
        case TCliCommand::OpenSite:
            return "Usage: quillon open-site FOLDER\n"
                   "Adds the site whose copy this program made in FOLDER.\n";
        case TCliCommand::Delete:
            return "Usage: quillon delete SITE [--files] [--yes]\n"
                   "Removes the site from the list; --files deletes its downloaded files too.\n"
                   "Asks first on a terminal; without a terminal --yes is needed.\n";
        case TCliCommand::Report:
            return "Usage: quillon report SITE [--html]\n"
                   "Shows what the site's last download did: files new, changed and\n"
                   "unchanged, the files it could not fetch with their status, and the\n"
                   "addresses it refused by reason code (Ro: robots.txt, Fi: filters, ...).\n"
                   "--html writes the report pages again and shows where they are.\n";
        case TCliCommand::Schedule:
            return std::string(
                       "Usage: quillon schedule\n"
                       "Starts every site whose scheduled update is due and waits until "
                       "they end,\nwithin the Sch* limits of the settings. For cron or "
                       "systemd timers.\n\n") +
                   kRunOptions + kExitCodes;
        case TCliCommand::Edit:
            return std::string(
                       "Usage: quillon edit SITE [--schedule WHEN] [--group NAME | --no-group]\n"
                       "Changes the site's update schedule or update group and shows when it is\n"
                       "next due.\n\n") +
                   kScheduleOptions +
                   "  --no-group              take the site out of its update group; its own\n"
                   "                          schedule applies again\n";
        case TCliCommand::Set:
            return "Usage: quillon set KEY VALUE\n"
                   "       quillon set Key|SocksPassword [--password-file FILE]\n"
                   "Changes a setting of the Settings section. Passwords are read from FILE\n"
                   "or asked on the terminal, never taken from the command line. A number\n"
                   "must be within its setting's range: Paralel 1 to 100, TimeOut 1 to 1000\n"
                   "(seconds), Retries 0 to 99, ProxyPort and SocksPort 1 to 65535, and so on.\n"
                   "The user agent: set UserAgent TEXT sends TEXT (it sets Referer 3 and the\n"
                   "custom text CustomAgent); Referer 0 is the program's own agent, 1 and 2\n"
                   "name older browsers, 3 the custom text, which is kept while another is\n"
                   "chosen. CustomReferer shows the agent in use. A site's --user-agent and a\n"
                   "run's --user-agent come before it.\n";
        case TCliCommand::Get:
            return "Usage: quillon get [KEY]\n"
                   "Shows one setting, or all of them. Passwords are shown as set or not set.\n"
                   "get UserAgent shows the agent in use.\n";
    }
    return GeneralUsage();
}

}  // namespace quillon
