#pragma once

// The site wizard's form filling: which form-filler action the wizard edits,
// and linking a newly recorded one to the site's first start address.

#include <memory>
#include <string>

namespace quillon {

class TSite;
class TWAFormFiller;

// The form filler the site's first start address names, or nullptr when it
// names none (or an action of another kind).
TWAFormFiller* StartFormFiller(TSite& site);

// Adds action to the site's web actions and links the first start address to
// it; a site without start addresses gets address as its first. An action the
// address was linked to before is removed and freed.
void AttachFormFiller(TSite& site, std::unique_ptr<TWAFormFiller> action,
                      const std::string& address);

}  // namespace quillon
