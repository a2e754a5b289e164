#pragma once

// The kinds of new site the main window offers, and the settings each starts
// with.

#include <cstdint>

#include "sitemodel/Site.h"

namespace quillon {

enum TNewSiteKind : std::uint8_t {
    nkCustom = 0,
    nkAdvanced = 1,
    nkRawCopy = 2,  // copied as on the server: no re-parse, extensions kept
    nkSinglePage = 3,
    nkListOfURLs = 4,   // a "MultiPages" site
    nkFormFilling = 5,  // a "FormFilling" site
};

// MultiPages for a list of URLs, FormFilling for form filling, else Standard.
TSiteType SiteTypeOfKind(TNewSiteKind kind);

// The kind's type and starting choices: a raw copy is not re-parsed and keeps
// its extensions; a single page, a list of URLs and form filling fetch the
// single page only.
void ApplyKindDefaults(TSite& site, TNewSiteKind kind);

}  // namespace quillon
