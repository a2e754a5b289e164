/*
 * Holds the read-only site commands, list and report, and the text helpers they share with other
 * commands. Values are turned into words and rows of cells, and FormatTable lays the rows out.
 * With a live console the columns are padded to align; otherwise cells are tab-separated so a
 * script can read them. The report command reads the run summary from the site's stored lists and
 * can rewrite the HTML report first.
 */
#include "cli/SiteInfoCommands.h"

#include <ctime>
#include <filesystem>

#include "app/SiteController.h"
#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/FailedFileList.h"
#include "cli/SiteSchedule.h"
#include "engine/LinkAdmission.h"
#include "engine/RunSummary.h"
#include "postprocess/Reports.h"
#include "sitemodel/FileLists.h"

namespace quillon {
namespace {

constexpr const char* kColumnGap = "  ";
constexpr std::string_view kPasswordsInFileNote =
    "Site passwords are kept in the sites file, readable by you only: no keyring is available.";

constexpr std::string_view kInsecureNote = "certificate checks off";

// A negative count stands for unknown and shows as "-".
std::string CountText(int count) {
    return count < 0 ? "-" : std::to_string(count);
}

// Rows "Refused:  2 Ro (refused by the server's robots.txt)", one per reason.
void AddRefusedRows(const TRunSummary& summary, std::vector<std::vector<std::string>>& rows) {
    // With no refusals a single "0" row is added. Otherwise only the first reason row carries the
    // "Refused:" label, so the rest line up under it.
    if (summary.Refused.empty()) rows.push_back({"Refused:", "0"});
    for (std::size_t i = 0; i < summary.Refused.size(); ++i) {
        const TRefusedReason& reason = summary.Refused[i];
        rows.push_back({i == 0 ? "Refused:" : "", std::to_string(reason.Addresses) + " " +
                                                      reason.Code + " (" +
                                                      std::string(reason.Text) + ")"});
    }
}

// Writes the site's report pages from its stored lists; returns the report.
std::string WriteReport(const TSite& site) {
    // The report is built from the lists stored with the site. The returned path is the
    // whatsnew.html in the site's data folder.
    TDiskFileList files(site.OldFolder, site.Folder());
    LoadStoredFileList(site, files);
    TLinkList links;
    LoadStoredLinkList(site, links);
    TReportParser(site, files, &links).MakeReport();
    return site.DataFolder() + "whatsnew.html";
}

}  // namespace

std::string ActionText(SiteAction action) {
    switch (action) {
        case saStrip:
            return "Full download";
        case saUpdate:
            return "Update";
        case saContinueStrip:
        // Both kinds of continue read as "Resume". The return after the switch covers a value
        // outside the listed cases.
        case saContinueUpdate:
            return "Resume";
        case saNone:
            return "None";
    }
    return "None";
}

std::string DateText(TDateTime value) {
    if (value == 0) return "never";
    const std::tm parts = DateTimeToTm(value);
    char text[32];
    // The format gives 16 characters, such as "2026-12-13 07:30", which fits the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

std::string RunSummaryText(const TRunSummary& summary) {
    return std::to_string(summary.New) + " new, " + std::to_string(summary.Changed) + " changed, " +
           std::to_string(summary.Unchanged) + " unchanged, " +
           std::to_string(summary.Failed.size()) + " failed, " +
           std::to_string(summary.RefusedAddresses()) + " refused";
}

std::string FormatTable(const std::vector<std::vector<std::string>>& rows, bool aligned) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Widths grow to the longest row and to the widest cell in each column. For example, rows
        // {"a","bbb"} and {"cc","d"} give widths 2 and 3.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            text += row[i];
            // The last cell of a row is never padded or followed by a separator, so lines carry no
            // trailing spaces or tabs.
            if (i + 1 == row.size()) break;
            if (aligned)
                text += std::string(widths[i] - row[i].size(), ' ') + kColumnGap;
            else
                text += '\t';
        }
        text += '\n';
    }
    return text;
}

int RunListCommand(TCliSession& session) {
    TSiteList& sites = session.Controller.Sites();
    TConsole& console = session.Console;
    std::vector<std::vector<std::string>> rows;
    // The header row is added only for a live console, so a script gets data rows only.
    if (console.Live()) {
        rows.push_back({"NAME", "FOLDER", "NEXT ACTION", "LAST UPDATE", "ADDRESS", "SCHEDULE",
                        "NEXT DUE", "NOTES"});
    }
    for (int i = 0; i < sites.Count(); ++i) {
        const TSite& site = sites.Item(i);
        rows.push_back({site.Name(), site.Folder(), ActionText(site.Action()),
                        DateText(site.LastUpdate()), site.FirstStartAddress(), ScheduleText(site),
                        DateText(site.NextDownloadTime),
                        site.Insecure() ? std::string(kInsecureNote) : std::string()});
    }
    if (sites.Count() == 0) {
        // An empty site list prints nothing when output goes to a script.
        if (console.Live()) console.Line("No sites yet; 'quillon mirror URL' adds one.");
        return ecDone;
    }
    std::string table = FormatTable(rows, console.Live());
    table.pop_back();
    console.Line(table);
    // On the error stream when the table goes to a script, which reads stdout.
    if (session.Controller.PasswordsInSitesFile()) {
        const std::string note(kPasswordsInFileNote);
        if (console.Live())
            console.Line(note);
        else
            console.ErrorLine("quillon: " + note);
    }
    return ecDone;
}

int RunReportCommand(TCliSession& session, const TCommandLine& line) {
    const TSite& site = session.FindSite(line.Arguments[0]);
    TConsole& console = session.Console;
    // The site counts as never downloaded only when both the last update is 0 and the file count
    // is negative.
    if (site.LastUpdate() == 0 && site.Files() < 0) {
        console.Line(site.Name() + ": not downloaded yet.");
        return ecDone;
    }
    const TRunSummary summary = StoredRunSummary(site);
    std::string report = site.DataFolder() + "whatsnew.html";
    // The error_code overload keeps exists from throwing; a failed check counts as no report file.
    std::error_code error;
    if (line.Html) {
        report = WriteReport(site);
    } else if (!std::filesystem::exists(report, error)) {
        report = "none yet; quillon report " + SiteArgument(site.Name()) + " --html writes it";
    }
    std::vector<std::vector<std::string>> rows = {
        {"Site:", site.Name()},
        {"Folder:", site.Folder()},
        {"Last download:", ActionText(site.LastAction()) + ", " + DateText(site.LastUpdate())},
        {"Last run:", RunSummaryText(summary)},
        {"New:", std::to_string(summary.New)},
        {"Changed:", std::to_string(summary.Changed)},
        {"Unchanged:", std::to_string(summary.Unchanged)},
        {"Failed:", std::to_string(summary.Failed.size())},
    };
    AddRefusedRows(summary, rows);
    rows.push_back({"In the copy:", CountText(site.Pages()) + " pages, " + CountText(site.Files()) +
                                        " other files"});
    rows.push_back({"Next action:", ActionText(site.Action())});
    rows.push_back({"Report:", report});
    std::string table = FormatTable(rows, true);
    table.pop_back();
    console.Line(table);
    for (const std::string& text :
         FailedFileLines(site.Name(), summary.Failed, summary.Failed.size()))
        console.Line(text);
    return ecDone;
}

}  // namespace quillon
