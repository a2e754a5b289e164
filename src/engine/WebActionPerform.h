#pragma once

// Carrying out a site's web actions on a downloaded page. The actions are
// stored with the site (sitemodel/WebActions); what they do needs the forms
// reader and the link parser.

#include <string>

#include "sitemodel/WebActions.h"

namespace quillon {

class TFastStripParser;

// Performs action on the page at pageAddress, which parser has just read in
// discover mode. A form filler finds its form on the page (by its stored field
// names, else by its address), puts its stored values into the fields that are
// not hidden and reports the form's submission for the first button through the
// parser's OnLink, as a request to fetch whatever the range rules say (type
// ltEmbedded, kind lkStartAddress; reported with lkEmbedded added). A page
// without such a form is left as it is.
void PerformWebAction(const TWebAction& action, const std::string& pageAddress,
                      TFastStripParser& parser);

}  // namespace quillon
