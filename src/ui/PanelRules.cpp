/*
 * Turns a "viewsite" command's attributes into a request, decides which file-list entries become
 * rows of the Files, What's new and Errors grids, and tests MIME types against the file-type
 * filter. ReadViewSite relies on the anonymous helpers to map each value, and throws Exception on
 * the first value it cannot map. SiteRows makes a single pass over a loaded list and keeps each
 * entry's list index as Entry, so a grid row can find its entry again.
 */
#include "ui/PanelRules.h"

#include <charconv>

#include "engine/HttpStatusText.h"
#include "foundation/Commands.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// Case-sensitive prefix test; substr clamps to the text's length, so a text shorter than the
// prefix just compares unequal instead of throwing.
bool Begins(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

PanelPageKind TabOf(const std::string& value) {
    // The value is lowercased, so "Files" and "FILES" both give pkFiles; only these four pages can
    // be asked for.
    const std::string word = LowerCase(value);
    if (word == "browser") return pkBrowser;
    if (word == "files") return pkFiles;
    if (word == "whatsnew") return pkWhatsNew;
    if (word == "errors") return pkErrors;
    throw Exception("Unknown panel page: '" + value + "'");
}

FileTypeFilter FilterOf(const std::string& value) {
    const std::string word = LowerCase(value);
    if (word == "all") return ftAll;
    if (word == "text") return ftText;
    if (word == "graphics") return ftGraphics;
    if (word == "multimedia") return ftMultimedia;
    if (word == "textandgraphics") return ftTextAndGraphics;
    if (word == "startpages") return ftStartPages;
    throw Exception("Unknown file type: '" + value + "'");
}

TSite* SiteOf(const std::string& value, TSiteList& sites) {
    int id = -1;
    const char* end = value.data() + value.size();
    // The whole value must parse as an int: "12x", an empty value or an out-of-range number leave
    // a non-zero error or stop short of end, giving nullptr and the exception.
    const auto [stop, error] = std::from_chars(value.data(), end, id);
    TSite* site = error == std::errc() && stop == end ? sites.SiteByNumber(id) : nullptr;
    if (site == nullptr) throw Exception("Unknown SiteID: '" + value + "'");
    return site;
}

// Statuses of entries that ended as they should: fetched, or left out on purpose.
bool EndedWell(FileStatus status) {
    switch (status) {
        case FileStatus::Success:
        case FileStatus::TooLarge:
        case FileStatus::TooOld:
        case FileStatus::WrongType:
        case FileStatus::FilteredOut:
            return true;
        default:
            return false;
    }
}

}  // namespace

const std::vector<std::string>& FileTypeFilterCaptions() {
    static const std::vector<std::string> captions{
        "All", "Text", "Graphics", "Multimedia", "Other", "Text & Graphics", "Start Pages"};
    return captions;
}

bool PassesFileTypeFilter(std::string_view mimeType, bool startPage, FileTypeFilter filter) {
    const bool text = Begins(mimeType, "text/");
    const bool image = Begins(mimeType, "image/");
    const bool media = Begins(mimeType, "audio/") || Begins(mimeType, "video/");
    // Because Begins respects case, "TEXT/html" passes neither ftText nor ftTextAndGraphics but
    // does pass ftOther.
    switch (filter) {
        case ftAll:
            return true;
        case ftText:
            return text;
        case ftGraphics:
            return image;
        case ftMultimedia:
            return media;
        case ftOther:
            return !text && !image && !media;
        case ftTextAndGraphics:
            return text || image;
        case ftStartPages:
            return startPage;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

TViewSiteRequest ReadViewSite(const TCommand& command, TSiteList& sites) {
    TViewSiteRequest request;
    bool haveSite = false;
    std::string siteId;
    // Attributes are read in order, so a repeated name keeps its last value, and an unknown name
    // throws before the site is looked up. Names are matched exactly, while tab and filetypes
    // values ignore case.
    for (const TAttr& attr : command.Attrs()) {
        const std::string value = attr.value.AsString();
        if (attr.name == "siteid") {
            haveSite = true;
            siteId = value;
        } else if (attr.name == "navtype") {
            // Any value other than "sitehistory", in any case, means ntSiteTree.
            request.Navigation = value == "sitehistory" ? ntSiteHistory : ntSiteTree;
        } else if (attr.name == "tab") {
            request.Tab = TabOf(value);
        } else if (attr.name == "filetypes") {
            request.Filter = FilterOf(value);
        } else {
            throw Exception("Unknown parameter: '" + attr.name + "'");
        }
    }
    if (!haveSite) throw Exception("SiteID must be specified in call to ViewSite");
    request.Site = SiteOf(siteId, sites);
    return request;
}

TSiteRows SiteRows(TFileList& list) {
    TSiteRows rows;
    const int count = list.Count();
    for (int index = 0; index < count; ++index) {
        TFileDataHandle entry = list.Get(index);
        const FileStatus status = entry->GetStatus();
        // An error row does not exclude a file row: an entry that failed but still has a regular
        // local file appears in both Errors and Files.
        if (!EndedWell(status)) {
            const int code = entry->GetStatusCode();
            const int socketError = entry->GetSocketError();
            rows.Errors.push_back({index, entry->GetURL(), code,
                                   StatusText(status, code, socketError).second, socketError});
        }
        const std::string localName = entry->GetLocalName();
        if (!entry->GetFilePresent() || localName.empty() || !IsRegularFile(localName)) continue;
        // The split is at the last '/': "/a/b.htm" gives Folder "/a/" (slash kept) and Name
        // "b.htm"; a name without '/' has an empty Folder.
        const std::size_t slash = localName.rfind('/');
        TFileRow row;
        row.Entry = index;
        row.Name = slash == std::string::npos ? localName : localName.substr(slash + 1);
        row.Folder = slash == std::string::npos ? std::string() : localName.substr(0, slash + 1);
        row.Date = entry->GetFileDate();
        row.MimeType = entry->GetFileType();
        row.RemoteFile = entry->GetURL();
        // Needs both the bit of value 8 in the flags and a Success status.
        row.StartPage = (entry->GetFlags() & 8) != 0 && status == FileStatus::Success;
        // WhatsNew takes a copy before the row is moved into Files, so both keep full rows.
        if (entry->GetNewFile()) rows.WhatsNew.push_back(row);
        rows.Files.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quillon
