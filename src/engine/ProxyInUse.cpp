#include "engine/ProxyInUse.h"

#include <curl/curl.h>

#include <string_view>

#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// The scheme (lower case) and host of address as libcurl reads them; the
// host without the brackets of an IPv6 address.
bool SchemeAndHost(const std::string& address, std::string& scheme, std::string& host) {
    CURLU* url = curl_url();
    bool read = curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (read && curl_url_get(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        scheme = LowerCase(part);
        curl_free(part);
    } else {
        read = false;
    }
    part = nullptr;
    if (read && curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = LowerCase(part);
        curl_free(part);
    } else {
        read = false;
    }
    curl_url_cleanup(url);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return read;
}

// The first of the variables that is set and not empty.
std::string FirstSet(const TEnvironmentLookup& environment,
                     std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (const char* value = environment(name); value != nullptr && *value != '\0') return value;
    return "";
}

bool NoProxyNames(std::string_view list, std::string_view host) {
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find_first_of(", \t", start);
        if (end == std::string_view::npos) end = list.size();
        std::string entry(list.substr(start, end - start));
        start = end + 1;
        if (entry == "*") return true;
        if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        if (!entry.empty() && entry.back() == '.') entry.pop_back();
        if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']')
            entry = entry.substr(1, entry.size() - 2);
        entry = LowerCase(entry);
        if (entry.empty() || entry.size() > host.size()) continue;
        const std::size_t at = host.size() - entry.size();
        if (host.substr(at) == entry && (at == 0 || host[at - 1] == '.')) return true;
    }
    return false;
}

// "host:port" of a proxy value such as "http://user:secret@proxy:3128/".
std::string ProxyName(std::string value) {
    if (const std::size_t scheme = value.find("://"); scheme != std::string::npos)
        value.erase(0, scheme + 3);
    value = value.substr(0, value.find('/'));
    if (const std::size_t at = value.rfind('@'); at != std::string::npos) value.erase(0, at + 1);
    return value;
}

std::string HostAndPort(const std::string& host, const std::string& port) {
    return port.empty() ? host : host + ":" + port;
}

}  // namespace

std::string ProxyInUse(const TConnectionSettings& connection, const std::string& address,
                       const TEnvironmentLookup& environment) {
    if (!connection.ProxyHost.empty())
        return HostAndPort(connection.ProxyHost, connection.ProxyPort);
    if (!connection.SocksServer.empty())
        return HostAndPort(connection.SocksServer, connection.SocksPort);
    std::string scheme, host;
    if (!SchemeAndHost(address, scheme, host)) return "";
    std::string proxy = scheme == "http"
                            ? FirstSet(environment, {"http_proxy"})
                            : FirstSet(environment, {(scheme + "_proxy").c_str(),
                                                     (UpperCase(scheme) + "_PROXY").c_str()});
    if (proxy.empty()) proxy = FirstSet(environment, {"all_proxy", "ALL_PROXY"});
    if (proxy.empty() || NoProxyNames(FirstSet(environment, {"no_proxy", "NO_PROXY"}), host))
        return "";
    return ProxyName(proxy);
}

}  // namespace quillon
