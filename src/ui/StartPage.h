#pragma once

// The program's start page: the sites in the site list, each with a link to
// its copy on this computer (once there is one) and to its address on the web.

#include <string>
#include <vector>

namespace quillon {

class TSiteList;

struct TStartPageSite {
    std::string Name;
    std::string Address;    // the first start address; may be empty
    std::string LocalRoot;  // the saved start page; empty before the first download
};

// Every site of the list, in list order.
std::vector<TStartPageSite> StartPageSites(TSiteList& sites);

// A whole HTML page (UTF-8) in light or dark colours. Every text from the
// sites is HTML-escaped.
std::string StartPageHtml(const std::vector<TStartPageSite>& sites, bool dark);

}  // namespace quillon
