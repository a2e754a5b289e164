/*
 * Builds a new site's default name from an address's host and port, makes that name unique among
 * existing sites with a numbered suffix, and turns a name into a folder below a root.
 * SiteNameForAddress strips the scheme, user info, path and a default port. SiteFolderForName
 * replaces unusable bytes. NewSiteFolder hands the result to UniqueFolderName.
 */
#include "sitemodel/NewSiteNames.h"

#include <algorithm>

#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

constexpr std::string_view kSchemeMark = "://";

// The port written in an authority ("host:port", "[v6]:port"), or empty.
std::string_view PortOf(std::string_view authority, std::size_t hostEnd) {
    // The ':' is looked for only right after the host, so colons inside "[::1]" never count as a
    // port: for "[::1]:8081" hostEnd is 5 and the port is "8081".
    if (hostEnd >= authority.size() || authority[hostEnd] != ':') return {};
    return authority.substr(hostEnd + 1);
}

bool IsDefaultPort(std::string_view scheme, std::string_view port) {
    // Leading zeros go but one digit stays, so "080" compares as "80" and "000" as "0".
    std::string_view digits = port;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // No port, or "host:" with nothing after it, counts as the default.
    if (port.empty()) return true;
    // Any scheme other than https, in any case, is measured against 80.
    return digits == (SameText(scheme, "https") ? "443" : "80");
}

}  // namespace

std::string SiteNameForAddress(std::string_view address) {
    std::string_view scheme = "http";
    if (const std::size_t mark = address.find(kSchemeMark); mark != std::string_view::npos) {
        scheme = address.substr(0, mark);
        address.remove_prefix(mark + kSchemeMark.size());
    }
    std::string_view authority = address.substr(0, address.find_first_of("/?#\\"));
    // The last "@" is used, so user info that itself holds "@" is dropped whole.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::size_t hostEnd = 0;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        hostEnd = close == std::string_view::npos ? authority.size() : close + 1;
    } else {
        // find gives npos when there is no ":", and min clamps that to the whole authority.
        hostEnd = std::min(authority.find(':'), authority.size());
    }
    std::string host = LowerCase(authority.substr(0, hostEnd));
    while (!host.empty() && host.back() == '.') host.pop_back();  // "example.com."
    if (host.starts_with("www.") && host.size() > 4) host.erase(0, 4);
    if (host.empty()) return {};
    const std::string_view port = PortOf(authority, hostEnd);
    if (!IsDefaultPort(scheme, port)) host += ":" + std::string(port);
    return host;
}

std::string UniqueSiteName(TSiteList& sites, std::string_view name) {
    const auto taken = [&sites](std::string_view candidate) {
        for (int i = 0; i < sites.Count(); ++i) {
            if (SameText(sites.Item(i).Name(), candidate)) return true;
        }
        return false;
    };
    std::string candidate(name);
    // One of the first Count() + 1 numbers is free.
    for (int number = 2; taken(candidate) && number <= sites.Count() + 2; ++number)
        candidate = std::string(name) + " (" + std::to_string(number) + ")";
    return candidate;
}

std::string SiteFolderForName(std::string_view root, std::string_view name) {
    std::string part(name);
    for (std::size_t i = 0; i < part.size(); ++i) {
        // Each byte is judged alone, so the bytes of a multibyte character are tested one at a
        // time.
        const std::string_view byte(&part[i], 1);
        if (part[i] == '/' || !IsValidPath(byte)) part[i] = '_';
    }
    // An empty name, "." or ".." would name the root or its parent, so "site" is used instead.
    if (part.empty() || part == "." || part == "..") part = "site";
    std::string folder(root);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + part;
}

std::string NewSiteFolder(std::string_view root, std::string_view name) {
    return UniqueFolderName(SiteFolderForName(root, name));
}

}  // namespace quillon
