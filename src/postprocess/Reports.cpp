/*
 * Produces a site's "What's new" report. MakeSiteReports first puts a row at the top of the
 * history file, then TReportParser reads the HTML template, replaces each {name} placeholder with
 * generated text or tables, and writes the Errors and Files pages and then the report, all in the
 * data folder. The history is kept as pairs of lines, a date in days and an action number, newest
 * first, and StripTable reads back at most StripRowCount pairs. A failure to add the history row
 * is rethrown only after the report has been written.
 */
#include "postprocess/Reports.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/ClientData.h"
#include "engine/FailedFiles.h"
#include "engine/LinkAdmission.h"
#include "foundation/BeneathFiles.h"
#include "foundation/Escaping.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/HttpDate.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "postprocess/ReportHtml.h"
#include "postprocess/ReportPages.h"
#include "sitemodel/FileLists.h"

namespace quillon {
namespace {

constexpr std::string_view kReportName = "whatsnew.html";
constexpr std::string_view kStripListName = "StripList.dat";
constexpr std::string_view kStripListTemp = "StripList.$$$";

// Dates a history row may hold: 1 Jan 0001 up to the end of 31 Dec 9999.
constexpr double kFirstDate = -693593.0;
constexpr double kEndDate = 2958466.0;

std::string_view ActionWord(int action) {
    switch (action) {
        case saStrip:
            return "Download";
        case saUpdate:
            return "Update";
        case saContinueStrip:
            return "Resume Download";
        case saContinueUpdate:
            return "Resume Update";
        default:
            return "None";
    }
}

// Trims spaces, tabs and carriage returns from both ends, so CRLF lines parse; a blank line gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A history date: decimal days, with "." or "," before the fraction.
TDateTime ParseHistoryDate(std::string_view line) {
    std::string text(Trimmed(line));
    // from_chars reads only '.', so a comma separator is turned into a point: "45000,5" reads as
    // 45000.5.
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed, so "12x" fails; infinite, NaN or out-of-range
    // values raise EConvertError too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || value < kFirstDate || value >= kEndDate)
        throw EConvertError("'" + text + "' is not a valid date");
    return value;
}

int ParseHistoryAction(std::string_view line) {
    const std::string_view text = Trimmed(line);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars rejects a leading '+' and any trailing text; both raise EConvertError.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// The next line of text from pos (without its line end); false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    const std::size_t end = text.find('\n', pos);
    // The '\n' is dropped; a last line without one runs to the end, and a final newline yields no
    // empty line after it.
    line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return true;
}

// The site's data folder, created when missing.
std::string MadeDataFolder(const TSite& site) {
    const std::string folder = site.DataFolder();
    // Raised before anything is created.
    if (folder.empty()) throw Exception("The site has no folder");
    TBeneathFolder(site.Folder()).MakeFolders(folder);
    return folder;
}

std::string FormatHistoryDate(TDateTime value) {
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double, so
    // ParseHistoryDate recovers the value exactly.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ReportTemplateFile() {
    return ProgramFolders().ResourceFolder + "html/" + std::string(kReportName);
}

TReportParser::TReportParser(const TSite& site, TFileList& files, const TLinkList* links)
    : site_(site),
      files_(files),
      links_(links),
      dataFolder_(site.DataFolder()),
      reportFile_(dataFolder_ + std::string(kReportName)) {}

void TReportParser::MakeReport(const std::string& templateFile) {
    MadeDataFolder(site_);
    const std::string page = ReadWholeFile(templateFile);
    std::string report;
    report.reserve(page.size());
    std::size_t pos = 0;
    while (pos < page.size()) {
        // Text outside braces is copied. Each "{name}" is replaced by Placeholder of its
        // lowercased name, so "{SiteName}" also works; an unknown name gives nothing, and a '{'
        // with no '}' consumes the rest of the template.
        const std::size_t open = page.find('{', pos);
        if (open == std::string::npos) {
            report.append(page, pos);
            break;
        }
        report.append(page, pos, open - pos);
        const std::size_t close = page.find('}', open + 1);
        const std::size_t nameEnd = close == std::string::npos ? page.size() : close;
        report +=
            Placeholder(LowerCase(std::string_view(page).substr(open + 1, nameEnd - open - 1)));
        pos = close == std::string::npos ? page.size() : close + 1;
    }
    // The pages the report links to are in place before it.
    WriteReportPages(site_, files_, dataFolder_);
    TBeneathFolder(site_.Folder()).WriteDurably(reportFile_, report);
}

std::string TReportParser::Placeholder(std::string_view name) {
    if (name == "errorlist") return kErrorsPageName;
    if (name == "filelist") return kFilesPageName;
    if (name == "errormsg") return HasErrors() ? "View error list" : "There were no errors";
    if (name == "sitename") return HtmlText(site_.Name());
    if (name == "striptable") return StripTable();
    if (name == "whatsnewtable") return WhatsNewTable();
    if (name == "traptable") return RefusedTable();
    return {};
}

bool TReportParser::HasErrors() {
    return !FailedFiles(files_, site_.Folder()).empty();
}

std::string TReportParser::WhatsNewTable() {
    std::string table = "<tr><th>File Name</th><th>Folder</th><th>Web address</th></tr>\n";
    for (int i = 0; i < files_.Count(); ++i) {
        const TFileDataHandle entry = files_.Get(i);
        // Files of earlier runs and files the server had nothing newer for
        // were not fetched by this run.
        if (entry->GetStatus() != FileStatus::Success || !entry->GetNewFile()) continue;
        const std::string local = entry->GetLocalName();
        const std::size_t slash = local.rfind('/');
        // The folder keeps its trailing slash: "docs/a.html" gives folder "docs/" and name
        // "a.html"; a name without a slash has an empty folder.
        const std::string folder = slash == std::string::npos ? "" : local.substr(0, slash + 1);
        const std::string name = local.substr(folder.size());
        const std::string address = entry->GetURL();
        // A page saved but not parsed still points at the web and brought
        // none of the files it links to.
        const bool notParsed = (entry->GetFlags() & ffNotParsed) != 0;
        table += "<tr><td><p><a href=\"" + LocalHref(RelativeFilePath(local, reportFile_)) + "\">" +
                 HtmlText(name) + "</a>" +
                 (notParsed ? " (not parsed: larger than the site's parse limit)" : "") +
                 "</p></td>";
        table += "<td><a href=\"" + LocalHref(RelativeFilePath(folder, reportFile_)) + "\">" +
                 HtmlText(folder) + "</a></td>";
        table += "<td>" + AddressLink(address) + "</td></tr>\n";
    }
    return table;
}

// A heading and a table of the addresses the run refused as traps or by a
// server's robots.txt; nothing when there are none.
std::string TReportParser::RefusedTable() const {
    std::string rows;
    if (links_ != nullptr) {
        links_->ForEach([&rows](std::string_view address, std::uint16_t reasons) {
            // A link with both reasons is shown as a trap; links refused only for other reasons
            // are left out.
            const std::string_view reason = (reasons & rrTrap) != 0     ? kTrapReasonText
                                            : (reasons & rrRobots) != 0 ? kRobotsReasonText
                                                                        : std::string_view();
            if (reason.empty()) return;
            rows += "<tr><td>" + AddressLink(address) + "</td><td>" + std::string(reason) +
                    "</td></tr>\n";
        });
    }
    if (rows.empty()) return {};
    return "<h2 style=\"font-size: 120%; font-weight: normal\">Links not followed</h2>\n"
           "<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\" width=\"100%\"\n"
           "       style=\"border-collapse: collapse; border-color: #ccc; margin-bottom: 2em\">\n"
           "<tr><th>Web address</th><th>Reason</th></tr>\n" +
           rows + "</table>\n";
}

int TReportParser::StripRowCount() const {
    int rows = 1;
    while (FileSizeOf(site_.Folder() + "Files" + std::to_string(rows)) >= 0) ++rows;
    return rows;
}

std::string TReportParser::StripTable() const {
    const std::string history = ReadWholeFile(dataFolder_ + std::string(kStripListName));
    std::string table = "<tr><th>Date</th><th>Action</th></tr>\n";
    // A history shorter than the counted rows shows the rows it has.
    std::size_t pos = 0;
    std::string_view dateLine, actionLine;
    for (int row = StripRowCount(); row > 0; --row) {
        // One row per date and action pair, newest first; the loop stops after the counted rows or
        // when the history runs out. A bad date or action raises.
        if (!NextLine(history, pos, dateLine) || !NextLine(history, pos, actionLine)) break;
        const TDateTime date = ParseHistoryDate(dateLine);
        table += "<tr><td>" + ShortDateText(date) + " " + LongTimeText(date) + "</td><td>" +
                 std::string(ActionWord(ParseHistoryAction(actionLine))) + "</td></tr>\n";
    }
    return table;
}

bool DeleteReport(const std::string& siteFolder) {
    const TBeneathFolder beneath(siteFolder);
    const std::string dataFolder = siteFolder + "Quillon/";
    bool gone = true;
    for (const std::string& name :
         {std::string(kReportName), std::string(kErrorsPageName), std::string(kFilesPageName)})
        gone = beneath.Delete(dataFolder + name) && gone;
    return gone;
}

void AddStripHistoryRow(const TSite& site, TDateTime when, SiteAction action) {
    const std::string dataFolder = MadeDataFolder(site);
    const std::string file = dataFolder + std::string(kStripListName);
    const std::string temp = dataFolder + std::string(kStripListTemp);
    // The new row goes before the old content, which keeps the history newest first.
    std::string content = FormatHistoryDate(when) + "\n" + std::to_string(action) + "\n";
    if (FileSizeOf(file) >= 0) content += ReadWholeFile(file);
    const TBeneathFolder beneath(site.Folder());
    // Written under the temporary name and renamed over the old file, so the history is replaced
    // whole; if the rename fails, the temporary file is removed and the error is passed on.
    beneath.WriteDurably(temp, content);
    try {
        beneath.Rename(temp, file);
    } catch (const EOSError&) {
        beneath.Delete(temp);
        throw;
    }
}

void MakeSiteReports(const TSite& site, TFileList& files, SiteAction action, TDateTime when,
                     const std::string& templateFile, const TLinkList* links) {
    std::exception_ptr failure;
    try {
        // A failed history row does not stop the report: its exception is kept and rethrown after
        // MakeReport. If MakeReport itself throws, the kept one is dropped.
        AddStripHistoryRow(site, when, action);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    TReportParser(site, files, links).MakeReport(templateFile);
    if (failure) std::rethrow_exception(failure);
}

void MakeSiteReports(TClientData& job) {
    MakeSiteReports(job.Site, job.FileList, job.Action, Now(), ReportTemplateFile(), &job.LinkList);
}

}  // namespace quillon
