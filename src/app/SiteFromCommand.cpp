/*
 * Turns an app command into settings for a new site. The command name picks a site kind, and the
 * attributes other than the wizard's two become a site entry that the site applies. File types,
 * actions and schedule are restored unless the entry names them, then Text is forced on and the
 * kind's defaults applied. The name and folder are derived last, because they may depend on the
 * start address the entry set.
 */
#include "app/SiteFromCommand.h"

#include "foundation/Commands.h"
#include "foundation/Escaping.h"
#include "foundation/FileUtils.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/NewSiteNames.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

struct TCommandKind {
    std::string_view Name;
    TNewSiteKind Kind;
};
constexpr TCommandKind kAddCommands[] = {
    {"addsite", nkCustom},
    {"addsiteadvanced", nkAdvanced},
    {"addsitecopy", nkRawCopy},
    {"addsitesinglepage", nkSinglePage},
};

// Strips at most one leading scheme, tested with StartsText; a name without either scheme comes
// back unchanged.
std::string WithoutWebScheme(std::string name) {
    for (const std::string_view scheme : {"http://", "https://"})
        if (StartsText(scheme, name)) return name.substr(scheme.size());
    return name;
}

}  // namespace

TSiteFromCommand ApplySiteCommand(TSite& site, const TCommand& command, std::string_view root) {
    TSiteFromCommand result;
    // A name matching no table entry leaves AddCommand false and Kind at nkCustom, so
    // ApplyKindDefaults is skipped and SiteFolderForName picks the folder.
    for (const TCommandKind& add : kAddCommands)
        if (command.Name() == add.Name) {
            result.AddCommand = true;
            result.Kind = add.Kind;
        }
    TTag entry("site");
    // Only showdialog and treepath stay out of the entry; every other value is passed through
    // UnQuoteChars before it is added.
    for (const TAttr& attr : command.Attrs()) {
        const std::string value = attr.value.AsString();
        if (attr.name == "showdialog")
            result.ShowDialog = StoredTextIsTrue(value);
        else if (attr.name == "treepath")
            result.CategoryPath = value;
        else
            entry.Add(attr.name, UnQuoteChars(value), '"', true);
    }
    // Reading an entry starts these from nothing; a new site keeps its own.
    const TFileTypeSet fileTypes = site.FileTypes();
    const TSiteActions actions = site.Actions();
    const int schWhen = site.SchWhen();
    site.ApplyAttributes(entry);
    if (!entry.Find("filetypes")) site.SetFileTypes(fileTypes);
    if (!entry.Find("actions")) site.SetActions(actions);
    if (!entry.Find("schwhen")) site.SetSchWhen(schWhen);
    // Text is added after the restores, so neither an entry nor a restored set can leave it out.
    site.SetFileTypes(site.FileTypes() | FileTypeBit(fgText));
    // The kind's choices win over the attributes, as the dialog shows them.
    if (result.AddCommand) ApplyKindDefaults(site, result.Kind);

    std::string name = WithoutWebScheme(site.Name());
    // An empty name, for example one that was only a scheme, falls back to the name derived from
    // the first start address.
    if (name.empty()) name = SiteNameForAddress(site.FirstStartAddress());
    site.SetName(name);
    std::string folder = site.Folder();
    // A folder the command named is kept and only made legal, with a trailing slash.
    if (folder.empty())
        folder = result.AddCommand ? NewSiteFolder(root, name) : SiteFolderForName(root, name);
    site.SetFolder(WithTrailingSlash(LegalFileName(folder)));
    return result;
}

}  // namespace quillon
