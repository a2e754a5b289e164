#pragma once

// The rules of the panel beside the site tree that need no widgets: what a
// "viewsite" command asks for, which entries of a site's file list become rows
// of the Files, What's new and Errors grids, and the file-type filter of those
// grids.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

class TCommand;
class TFileList;
class TSite;
class TSiteList;

// The parameters a generated page is made with, in the order given.
using TPageParameters = std::vector<std::pair<std::string, std::string>>;

// The kind of each page of the panel.
enum PanelPageKind {
    pkBrowser = 0,
    pkInfo = 1,
    pkFiles = 2,
    pkWhatsNew = 3,
    pkErrors = 4,
    pkLinks = 5,
    pkSites = 6,
    pkWelcome = 7,
    pkActive = 8,
    pkOther = 9,
};

// Whether a page shows something of one site (Browser to Links).
inline bool IsSitePage(PanelPageKind kind) {
    return kind >= pkBrowser && kind <= pkLinks;
}

// How Next Site and Previous Site move.
enum NavigationType {
    ntNone = 0,
    ntSiteHistory = 1,
    ntSiteTree = 2,
    ntGroupTree = 3,
    ntSitesGrid = 4,
};

// The items of the file-type boxes of the Files and What's new pages.
enum FileTypeFilter {
    ftAll = 0,
    ftText = 1,
    ftGraphics = 2,
    ftMultimedia = 3,
    ftOther = 4,
    ftTextAndGraphics = 5,
    ftStartPages = 6,
};

// The captions of the file-type box, in FileTypeFilter order.
const std::vector<std::string>& FileTypeFilterCaptions();

// Whether a file of this MIME type (and start-page mark) passes the filter;
// the type's beginning is compared with regard to case.
bool PassesFileTypeFilter(std::string_view mimeType, bool startPage, FileTypeFilter filter);

// What a "viewsite" command asks for.
struct TViewSiteRequest {
    TSite* Site = nullptr;
    NavigationType Navigation = ntSiteTree;
    PanelPageKind Tab = pkBrowser;
    FileTypeFilter Filter = ftAll;
};

// Reads the attributes of a "viewsite" command in order. Raises Exception
// "Unknown panel page: '<value>'", "Unknown file type: '<value>'", "Unknown
// parameter: '<name>'", "SiteID must be specified in call to ViewSite" or
// "Unknown SiteID: '<value>'".
TViewSiteRequest ReadViewSite(const TCommand& command, TSiteList& sites);

// A row of the Files or What's new grid.
struct TFileRow {
    int Entry = -1;  // index in the file list
    std::string Name;
    TDateTime Date = 0;
    std::string MimeType;
    std::string Folder;
    std::string RemoteFile;
    bool StartPage = false;
};

// A row of the Errors grid.
struct TErrorRow {
    int Entry = -1;
    std::string Address;
    int Status = 0;  // the last HTTP status code, 0 when there was no answer
    std::string Reason;
    int SocketError = 0;
};

struct TSiteRows {
    std::vector<TFileRow> Files;     // entries whose local file exists
    std::vector<TFileRow> WhatsNew;  // of those, the entries marked new
    std::vector<TErrorRow> Errors;   // entries that did not end well
};

// The grid rows of a loaded file list, in list order.
TSiteRows SiteRows(TFileList& list);

}  // namespace quillon
