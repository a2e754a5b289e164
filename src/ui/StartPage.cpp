/*
 * Builds the start page as one HTML string. StartPageSites copies each site's name, first start
 * address and root file out of the site list. StartPageHtml turns that list into a styled page
 * with one row per site, using the colour set chosen by the dark flag. Site texts go through the
 * escaping helpers before they enter the markup.
 */
#include "ui/StartPage.h"

#include <QUrl>

#include "foundation/Escaping.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// CSS custom properties placed inside :root; the style rules use them through var(), so choosing
// the other set recolours the whole page.
constexpr const char* kLightColours =
    "--page:#f6f7f9;--card:#ffffff;--text:#1f2328;--muted:#59616b;--link:#0b57d0;--line:#d9dce1;";
constexpr const char* kDarkColours =
    "--page:#1d1f23;--card:#272a30;--text:#e6e8eb;--muted:#a7adb6;--link:#8ab4f8;--line:#3b3f46;";

std::string Link(const std::string& address, const std::string& text) {
    // The address sits inside a quoted href, so it gets attribute encoding; the visible text gets
    // text encoding.
    return "<a href=\"" + XMLEncodeAttribute(address) + "\">" + XMLEncode(text) + "</a>";
}

std::string SiteRow(const TStartPageSite& site) {
    std::string row = "<li><span class=\"name\">" + XMLEncode(site.Name) + "</span>";
    // The local copy becomes a fully encoded file URL, so a path with spaces or other special
    // characters still forms a working link.
    if (!site.LocalRoot.empty())
        row += Link(QUrl::fromLocalFile(QString::fromStdString(site.LocalRoot))
                        .toString(QUrl::FullyEncoded)
                        .toStdString(),
                    "Browse the copy");
    else
        row += "<span class=\"muted\">Not downloaded yet</span>";
    // The address is both the link and its visible text; an empty address adds nothing.
    if (!site.Address.empty()) row += Link(site.Address, site.Address);
    return row + "</li>\n";
}

}  // namespace

std::vector<TStartPageSite> StartPageSites(TSiteList& sites) {
    std::vector<TStartPageSite> list;
    for (int index = 0; index < sites.Count(); ++index) {
        const TSite& site = sites.Item(index);
        // A site with no start URLs gets an empty address.
        list.push_back({site.Name(),
                        site.StartURLs().Count() > 0 ? site.StartURLs().Item(0).Url() : "",
                        site.RootFile()});
    }
    return list;
}

std::string StartPageHtml(const std::vector<TStartPageSite>& sites, bool dark) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Marlowe Pro</title>\n"
        "<style>\n:root{";
    html += dark ? kDarkColours : kLightColours;
    html +=
        "}\n"
        "body{margin:0;background:var(--page);color:var(--text);"
        "font:15px/1.5 system-ui,sans-serif}\n"
        "main{max-width:820px;margin:0 auto;padding:32px 24px}\n"
        "h1{font-size:26px;margin:0 0 4px}\n"
        "p{margin:0 0 16px}\n"
        ".muted{color:var(--muted)}\n"
        "section{background:var(--card);border:1px solid var(--line);border-radius:8px;"
        "padding:16px 20px;margin-top:20px}\n"
        "h2{font-size:17px;margin:0 0 10px}\n"
        "ul{list-style:none;margin:0;padding:0}\n"
        "li{display:flex;gap:16px;align-items:baseline;padding:8px 0;"
        "border-top:1px solid var(--line);flex-wrap:wrap}\n"
        "li:first-child{border-top:0}\n"
        ".name{font-weight:600;min-width:180px}\n"
        "a{color:var(--link);overflow-wrap:anywhere}\n"
        "kbd{border:1px solid var(--line);border-radius:4px;padding:0 4px}\n"
        "</style></head><body><main>\n"
        "<h1>Marlowe Pro</h1>\n"
        "<p class=\"muted\">Copies web sites to this computer so that they can be read off line "
        "and kept up to date.</p>\n"
        "<section><h2>Your sites</h2>\n";
    // An empty list gets a hint paragraph in place of an empty list element.
    if (sites.empty()) {
        html +=
            "<p>No sites yet. Add one from a terminal with <kbd>quillon add URL</kbd>; "
            "it appears here when you come back to this page.</p>\n";
    } else {
        html += "<ul>\n";
        for (const TStartPageSite& site : sites) html += SiteRow(site);
        html += "</ul>\n";
    }
    html +=
        "</section>\n<section><h2>Browsing</h2>\n"
        "<p>Type an address or a file in the location box (<kbd>Ctrl+L</kbd>) and press "
        "<kbd>Enter</kbd>. <kbd>Alt+Left</kbd> and <kbd>Alt+Right</kbd> go back and forward, "
        "<kbd>F5</kbd> reloads, <kbd>Esc</kbd> stops and <kbd>Alt+Home</kbd> comes back "
        "here.</p>\n</section>\n</main></body></html>\n";
    return html;
}

}  // namespace quillon
