#pragma once

// The "What's new" report of a site ("whatsnew.html" in its data folder) and
// the strip history ("StripList.dat" beside it) that the report's history
// table reads.
//
// The report is made from a page template in which a name between "{" and "}"
// is a placeholder: errorlist, filelist, errormsg, sitename, striptable,
// whatsnewtable and traptable (compared after lower-casing); any other name is
// dropped. errorlist and filelist name the pages written beside the report
// (postprocess/ReportPages.h). The table of fetched files lists what this run
// fetched, new or changed; a file that was saved but not parsed because of its
// size (ffNotParsed) is marked so there.
// Every address, file name and site name put into the page is HTML-escaped,
// and links are only made to web and local addresses, because the program
// shows the report in its own browser.
//
// Main thread only (the file list is read through its handles, which lock).

#include <string>
#include <string_view>

#include "foundation/DateTime.h"
#include "sitemodel/Site.h"

namespace quillon {

class TClientData;
class TFileList;
class TLinkList;

// The installed template: "html/whatsnew.html" in the resource folder.
std::string ReportTemplateFile();

// Makes a site's report from a template.
class TReportParser {
public:
    // site, files and links (the run's refused addresses; none without a
    // run) are borrowed for the life of the parser.
    TReportParser(const TSite& site, TFileList& files, const TLinkList* links = nullptr);

    // Creates the data folder when missing and writes its "whatsnew.html"
    // and the pages it links to, replacing earlier ones. A missing template, an unreadable
    // "StripList.dat" (only when the template has a striptable) and a write
    // failure raise; the earlier report then stays as it was.
    void MakeReport(const std::string& templateFile = ReportTemplateFile());

private:
    std::string Placeholder(std::string_view name);
    std::string WhatsNewTable();
    std::string RefusedTable() const;
    std::string StripTable() const;
    bool HasErrors();
    // 1, plus one for each "Files1", "Files2", ... in the site folder, up to
    // the first one missing.
    int StripRowCount() const;

    const TSite& site_;
    TFileList& files_;
    const TLinkList* links_;
    const std::string dataFolder_;
    const std::string reportFile_;
};

// Deletes "whatsnew.html" and its pages in the data folder of the site folder
// (given with its trailing "/"). True when no report is left, also when there
// was none.
bool DeleteReport(const std::string& siteFolder);

// Puts a run's row (its date and action number, one line each) at the top of
// the site's "StripList.dat", newest first, writing through "StripList.$$$" so
// that a failure leaves the earlier history. Raises EOSError on failure.
void AddStripHistoryRow(const TSite& site, TDateTime when, SiteAction action);

// The end of a run: records its history row and then makes its report. The
// report is made even when the row could not be recorded; a failure of
// either is raised once both have been attempted.
void MakeSiteReports(const TSite& site, TFileList& files, SiteAction action, TDateTime when,
                     const std::string& templateFile = ReportTemplateFile(),
                     const TLinkList* links = nullptr);
// The same for a finished download job, dated now (the job's OnMakeReports).
void MakeSiteReports(TClientData& job);

}  // namespace quillon
