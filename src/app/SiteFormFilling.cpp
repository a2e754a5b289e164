/*
 * Looks up the form-filler action linked to a site's first start address and replaces it.
 * Attaching adds the new action, points the start address at it by display name, and only then
 * removes the previous action.
 */
#include "app/SiteFormFilling.h"

#include <utility>

#include "sitemodel/Site.h"
#include "sitemodel/WebActions.h"

namespace quillon {

TWAFormFiller* StartFormFiller(TSite& site) {
    if (site.StartURLs().Count() == 0) return nullptr;
    return dynamic_cast<TWAFormFiller*>(site.StartURLs().Item(0).WebAction());
}

void AttachFormFiller(TSite& site, std::unique_ptr<TWAFormFiller> action,
                      const std::string& address) {
    if (site.StartURLs().Count() == 0) site.SetFirstStartAddress(address);
    TStartURL& start = site.StartURLs().Item(0);
    const TWebAction* previous = start.WebAction();
    TWebAction& added = site.WebActions().Add(std::move(action));
    start.SetWebActionName(added.DisplayName());
    if (previous != nullptr && previous != &added) site.WebActions().Remove(previous);
}

}  // namespace quillon
