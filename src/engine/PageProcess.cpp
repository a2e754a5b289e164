#include "engine/PageProcess.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/SiteLogs.h"
#include "engine/WebActionPerform.h"
#include "foundation/BeneathFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/QlnUtils.h"
#include "sitemodel/Site.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

// The file under localName is removed only once the source has taken its
// place, so that a missing source never costs the copy already there; rename
// itself replaces a file under name.
void Rename(const TSite& site, const std::string& source, const std::string& name,
            const std::string& localName) {
    const TBeneathFolder folder(site.Folder());
    folder.Rename(source, name);
    if (name != localName) folder.Delete(localName);
}

// The addresses link may be held under, in the order they are tried.
std::vector<std::string> LookupCandidates(const TSite& site, std::string link) {
    if (site.RewriteHttps() && StartsText("https://", link)) link.replace(0, 8, "http://");
    std::vector<std::string> candidates;
    switch (AddressKindOf(link)) {
        case akFile:
            candidates = {link};
            break;
        case akDirectory:
            candidates = {link.ends_with('/') ? link : link + "/"};
            break;
        case akAmbiguous:
            candidates = {link, link + "/"};
            break;
    }
    for (std::string& candidate : candidates) {
        candidate = NormalizeAddress(candidate);
        if (site.IgnoreQuery()) candidate = StripQuery(candidate);
    }
    return candidates;
}

// The entry a link leads to by its file in the copy: the one stored under
// proposed, or under the name an entry at proposed is given (a link a rewrite
// wrote holds a stored name's spaces as "%20", and an address that is no entry
// may still name that file).
int IndexOfProposedName(const TSite& site, TFileList& files, const std::string& proposed) {
    const int index = files.IndexOfLocalName(proposed);
    if (index >= 0 || proposed.find('%') == std::string::npos) return index;
    bool numbered = false;
    const std::string stored = LocalNameForPath(site.Folder(), proposed, {}, 0, numbered);
    return numbered ? -1 : files.IndexOfLocalName(stored);
}

std::string FinalNameOf(const TSite& site, TFileList& files, int index, TKnownAddresses* known) {
    const TFileDataHandle entry = files.Get(index);
    if (!known) return FinalLocalName(site, *entry);
    return known->FinalName(index, *entry, site.Folder(),
                            [&site, &entry] { return FinalLocalName(site, *entry); });
}

}  // namespace

// FileNameForEntry marks the entry as having had an extension added; asked
// again before the new name is stored, it would then replace that extension
// instead and give another name. The mark is set only where the name is
// stored (the end of the parse pass).
std::string FinalLocalName(const TSite& site, PFileData& entry) {
    if (!site.ChangeExtensions()) return entry.GetLocalName();
    const std::uint8_t flags = entry.GetFlags();
    std::string name = FileNameForEntry(&entry, site.Folder());
    if (entry.GetFlags() != flags) entry.SetFlags(flags);
    return name;
}

TFileKind FileKindOf(const std::string& name) {
    if (IsPageAddress(name)) return TFileKind::Page;
    const std::string extension = LowerCase(ExtractFileExt(name));
    if (extension == ".js") return TFileKind::Script;
    if (extension == ".css") return TFileKind::StyleSheet;
    return TFileKind::Other;
}

TDataType DataTypeOf(TFileKind kind) {
    switch (kind) {
        case TFileKind::Script:
            return dtScript;
        case TFileKind::StyleSheet:
            return dtCSS;
        default:
            return dtHTML;
    }
}

bool IsParsed(const TSite& site, const PFileData& entry, const std::string& name, TParseMode mode) {
    const TFileKind kind = FileKindOf(name);
    // Embedded objects are not followed further, except a style sheet that
    // another one imports: it only leads to what the page needs to look
    // right (pictures, fonts, further imports).
    const bool embedded = (entry.GetFlags() & ffEmbedded) != 0 && kind != TFileKind::StyleSheet;
    return kind != TFileKind::Other && !embedded && !(mode == pmRewrite && site.NoReParse());
}

void ParseAs(TFastStripParser& parser, TFileKind kind, TParseMode mode, const std::string& input,
             int level, const std::string& address, const std::string& output) {
    parser.Read(DataTypeOf(kind), input, level, address, output);
    parser.Walk(mode);
    if (mode == pmRewrite) parser.Write(output);
}

std::string ParseLimitRefusal(const TSite& site, PFileData& entry, const std::string& file,
                              const std::string& name) {
    const std::int64_t limit = site.MaxParseSize();  // off when not positive
    const std::int64_t size = limit > 0 ? FileSizeOf(file) : -1;
    const bool refused = limit > 0 && size > limit * 1024;
    const std::uint8_t flags = entry.GetFlags();
    const std::uint8_t marked = refused ? flags | ffNotParsed : flags & ~ffNotParsed;
    if (marked != flags) entry.SetFlags(marked);
    if (!refused) return {};
    return "Not parsed: " + name + " is " + std::to_string(size) +
           " bytes, over the site's parse limit of " + std::to_string(limit) + " KB";
}

bool ReadsFile(const TSite& site, PFileData& entry, TParseMode mode, const std::string& source,
               const std::string& name) {
    if (!IsParsed(site, entry, name, mode)) return false;
    const std::string refusal = ParseLimitRefusal(site, entry, source, name);
    if (refusal.empty()) return true;
    if (mode == pmRewrite) {
        WriteParseLog(site.Folder(), refusal);
    } else {
        WriteStripLog(site.Folder(), refusal);
    }
    return false;
}

void DeleteReadFile(const TSite& site, const std::string& source) {
    if (FileSizeOf(source) < 0) return;
    TLog::EventLog().Write("Delete: " + source);
    TBeneathFolder(site.Folder()).Delete(source);
}

void PageProcess(TSite& site, TFileList& files, TFastStripParser& parser, TParseMode mode,
                 int index, const std::string& address, const std::string& localName) {
    const TFileDataHandle entry = files.Get(index);
    const std::string name = FinalLocalName(site, *entry);
    const std::string source = localName + ".temp";
    if (!ReadsFile(site, *entry, mode, source, name)) {
        if (mode == pmRewrite) Rename(site, source, name, localName);
        return;
    }

    ParseAs(parser, FileKindOf(name), mode, source, index, address, name);

    if (mode == pmRewrite) {
        DeleteReadFile(site, source);
        return;
    }
    const std::string actionName = entry->GetDLActionName();
    if (actionName.empty()) return;
    if (const TWebAction* action = site.WebActions().Find(actionName))
        PerformWebAction(*action, entry->GetURL(), parser);
}

bool RewriteWithAnswers(TFastStripParser& parser, const TLinkAnswers& answers,
                        const std::string& output) {
    bool unanswered = false;
    parser.OnLocalName = [&answers, &unanswered](TAbstractStripParser&, const std::string& address,
                                                 const std::string& postData,
                                                 std::string& localName, bool& isLocal) {
        const auto found = answers.find(LinkAnswerKey(address, postData));
        if (found == answers.end()) {
            unanswered = true;
            isLocal = false;
            return;
        }
        localName = found->second;
        isLocal = !localName.empty();
    };
    parser.Walk(pmRewrite);
    parser.OnLocalName = nullptr;  // it refers to this call's locals
    if (unanswered) return false;
    parser.Write(output);
    return true;
}

bool LinkLookup(const TSite& site, TFileList& files, const std::string& link,
                const std::string& postData, const std::function<std::string()>& proposedName,
                std::string& localName, bool planned, TKnownAddresses* found) {
    if (link.starts_with("file:///")) {
        // A file of this machine is held locally when it lies in the site's
        // folder. Any other keeps its absolute address, which still names it
        // wherever the copy is moved; made relative it would climb out of
        // the copy.
        if (!link.substr(std::string_view("file://").size()).starts_with(site.Folder()))
            return false;
        localName = link;
        return true;
    }
    localName.clear();
    if (found) {
        if (const TKnownAddress* known =
                found->Find(link, postData, files.Count(), site.IgnoreQuery())) {
            // Else the entry no longer leads anywhere: the other forms are tried.
            if (const int resolved = ResolveRedirectIndex(files, known->Index, planned);
                resolved >= 0) {
                localName = FinalNameOf(site, files, resolved, found);
                return true;
            }
        }
    }
    std::string proposed;
    bool proposedKnown = false;
    bool first = true;
    for (const std::string& candidate : LookupCandidates(site, link)) {
        int index = files.IndexOf(candidate, postData);
        if (index >= 0 && first && found)
            found->Remember(link, postData, {index, {}}, files.Count(), site.IgnoreQuery());
        first = false;
        if (index < 0) {
            if (!proposedKnown) proposed = proposedName();
            proposedKnown = true;
            index = IndexOfProposedName(site, files, proposed);
        }
        if (index < 0) continue;
        const int resolved = ResolveRedirectIndex(files, index, planned);
        if (resolved < 0) continue;
        localName = FinalNameOf(site, files, resolved, found);
        return true;
    }
    return false;
}

bool InstallDialProtectPage(const TAbstractStripParser& parser, const TSite& site,
                            const std::string& source) {
    const fs::path target = parser.DialProtectPage;
    try {
        std::error_code ignored;
        if (fs::exists(target, ignored)) return true;
        const TBeneathFolder folder(site.Folder());
        folder.MakeFolders(target.parent_path().string());
        folder.Copy(source, target.string());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void PointParserAtSite(TAbstractStripParser& parser, const TSite& site,
                       TDialProtection dialProtection) {
    std::string root = site.RemoteRoot();
    if (root.empty()) {
        root = site.FirstStartAddress();
        if (!root.empty() && root.find(':') == std::string::npos) root = "http://" + root;
    }
    parser.RootAddress = root;
    parser.SiteFolder = site.Folder();
    if (site.RewriteHttps()) parser.AllowHTTPS = true;
    parser.RewriteHttps = site.RewriteHttps();
    parser.DialProtection = dialProtection;
    parser.DialProtectPage = SiteDataFile(site.Folder(), DialProtectFileName);
}

}  // namespace quillon
