#pragma once

// Which proxy a transfer goes through, named for the messages of transfers
// that fail on the way to it.

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/HttpFile.h"

namespace quillon {

// Reads one environment variable; null when it is not set.
using TEnvironmentLookup = std::function<const char*(const char* name)>;

// "host:port" of the proxy a transfer of address goes through: the
// connection's HTTP proxy, else its SOCKS server, else the proxy the
// environment names for the address's scheme as libcurl picks it
// (http_proxy; https_proxy or HTTPS_PROXY; then all_proxy or ALL_PROXY),
// unless no_proxy (or NO_PROXY) names the host ("*", the host, or a domain
// the host lies in; an address range is taken as not naming it). Empty: the
// transfer connects directly. User names and passwords in the environment's
// value are left out.
std::string ProxyInUse(
    const TConnectionSettings& connection, const std::string& address,
    const TEnvironmentLookup& environment = [](const char* name) {
        return static_cast<const char*>(std::getenv(name));
    });

}  // namespace quillon
