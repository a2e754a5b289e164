/*
 * Builds Errors.html and Files.html as complete HTML pages and writes them durably below the site
 * folder. ErrorsPage lists FailedFiles with their status; FilesPage lists every entry of the list.
 * Both share kTableStart and the Page frame, whose heading shows the title and the escaped site
 * name and links back to whatsnew.html.
 */
#include "postprocess/ReportPages.h"

#include <algorithm>

#include "engine/FailedFiles.h"
#include "engine/RunSummary.h"
#include "foundation/BeneathFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/NetUtils.h"
#include "postprocess/ReportHtml.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

constexpr std::string_view kTableStart =
    "<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\" width=\"100%\"\n"
    "       style=\"border-collapse: collapse; border-color: #ccc\">\n";

std::string Page(const TSite& site, std::string_view title, std::string_view body) {
    const std::string heading = std::string(title) + ": " + HtmlText(site.Name());
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + heading +
           "</title>\n</head>\n"
           "<body style=\"font-family: sans-serif; font-size: 95%; margin: 1.5em 2em\">\n"
           "<h1 style=\"font-size: 150%; font-weight: normal\">" +
           heading + "</h1>\n<p><a href=\"whatsnew.html\">Back to what's new</a></p>\n" +
           std::string(body) + "</body>\n</html>\n";
}

std::string StatusText(FileStatus status, int statusCode, const std::string& reasonPhrase) {
    std::string text(FileStatusSummaryText(status));
    // The HTTP code and reason are added only to a failed file's status, for example " (404 Not
    // Found)" after the summary text.
    if (statusCode > 0 && status == FileStatus::Failed) {
        text += " (" + std::to_string(statusCode);
        if (!reasonPhrase.empty()) text += " " + reasonPhrase;
        text += ")";
    }
    return HtmlText(text);
}

std::string ErrorsPage(const TSite& site, TFileList& files) {
    const std::vector<TFailedFile> failed = FailedFiles(files, site.Folder());
    if (failed.empty()) return Page(site, "Errors", "<p>There were no errors.</p>\n");
    std::string body(kTableStart);
    body += "<tr><th>Web address</th><th>Status</th></tr>\n";
    for (const TFailedFile& file : failed)
        body += "<tr><td>" + AddressLink(file.Address) + "</td><td>" +
                StatusText(file.Status, file.StatusCode, file.ReasonPhrase) + "</td></tr>\n";
    return Page(site, "Errors", body + "</table>\n");
}

std::string FilesPage(const TSite& site, TFileList& files, const std::string& pageFile) {
    std::string body(kTableStart);
    body += "<tr><th>File</th><th>Web address</th><th>Status</th></tr>\n";
    for (int i = 0; i < files.Count(); ++i) {
        const TFileDataHandle entry = files.Get(i);
        const std::string local = SafeLocalName(site.Folder(), entry->GetLocalName());
        // Only a file that is there is linked to.
        const bool present = FileSizeOf(local) >= 0;
        // The site folder prefix is cut off for display; min keeps substr in range when local is
        // shorter than that prefix.
        const std::string shown =
            HtmlText(local.substr(std::min(local.size(), site.Folder().size())));
        body += "<tr><td>" +
                (present ? "<a href=\"" + LocalHref(RelativeFilePath(local, pageFile)) + "\">" +
                               shown + "</a>"
                         : shown) +
                "</td><td>" + AddressLink(entry->GetURL()) + "</td><td>" +
                StatusText(entry->GetStatus(), entry->GetStatusCode(), entry->GetReasonPhrase()) +
                "</td></tr>\n";
    }
    return Page(site, "Files", body + "</table>\n");
}

}  // namespace

void WriteReportPages(const TSite& site, TFileList& files, const std::string& dataFolder) {
    const TBeneathFolder beneath(site.Folder());
    // The Errors page is written first; a failed write raises before the Files page is written.
    beneath.WriteDurably(dataFolder + kErrorsPageName, ErrorsPage(site, files));
    const std::string filesPage = dataFolder + kFilesPageName;
    beneath.WriteDurably(filesPage, FilesPage(site, files, filesPage));
}

}  // namespace quillon
