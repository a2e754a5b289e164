/*
 * Maps a new-site kind to its site type and starting settings. ApplyKindDefaults sets the type
 * first, then the raw-copy flags, then a primary depth of 1 for the single-page, URL-list and
 * form-filling kinds.
 */
#include "app/NewSiteKind.h"

namespace quillon {

TSiteType SiteTypeOfKind(TNewSiteKind kind) {
    switch (kind) {
        case nkListOfURLs:
            return stMultiPages;
        case nkFormFilling:
            return stFormFilling;
        default:
            return stStandard;
    }
}

void ApplyKindDefaults(TSite& site, TNewSiteKind kind) {
    site.SetSiteType(SiteTypeOfKind(kind));
    if (kind == nkRawCopy) {
        site.SetNoReParse(true);
        site.SetChangeExtensions(false);
    }
    if (kind == nkSinglePage || kind == nkListOfURLs || kind == nkFormFilling)
        site.SetPrimaryDepth(1);
}

}  // namespace quillon
