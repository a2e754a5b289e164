#include "engine/RobotsGate.h"

#include <cmath>
#include <sstream>

#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

std::string SecondsText(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// Why a transfer brought no file.
std::string FailureReason(const TDownloadResult& result) {
    if (result.Status == FileStatus::Failed)
        return std::to_string(result.StatusCode) +
               (result.ReasonPhrase.empty() ? "" : " " + result.ReasonPhrase);
    if (result.Status == FileStatus::TooLarge)
        return "larger than " + std::to_string(kRobotsTransferMaxKB) + " KB";
    if (!result.SocketErrorText.empty()) return result.SocketErrorText;
    if (!result.ReasonPhrase.empty()) return result.ReasonPhrase;
    return std::string(FileStatusName(result.Status));
}

}  // namespace

std::string RobotsServerOf(const std::string& address) {
    const std::size_t mark = address.find("://");
    if (mark == std::string::npos) return {};
    const std::string scheme = LowerCase(address.substr(0, mark));
    const std::size_t start = mark + 3;
    std::string host =
        address.substr(start, address.find_first_of("/?#", start) - start);  // npos: to the end
    if (const std::size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    host = LowerCase(host);
    const std::string defaultPort = scheme == "https" ? ":443" : scheme == "http" ? ":80" : "";
    if (!defaultPort.empty() && host.ends_with(defaultPort))
        host.resize(host.size() - defaultPort.size());
    return scheme + "://" + host;
}

TRobotsGate::TRobotsGate(THost host, TClock clock)
    : host_(std::move(host)), clock_(std::move(clock)) {}

TRobotsGate::TServer& TRobotsGate::ServerOf(const std::string& address) {
    const std::string name = RobotsServerOf(address);
    const auto [place, added] = byName_.try_emplace(name, servers_.size());
    if (added) {
        servers_.emplace_back();
        servers_.back().Name = name;
    }
    return servers_[place->second];
}

TRobotsGate::TServer* TRobotsGate::ServerOfTransfer(int fileIndex) {
    const int number = kRobotsFileIndex - fileIndex;
    if (number < 0 || static_cast<std::size_t>(number) >= servers_.size()) return nullptr;
    return &servers_[static_cast<std::size_t>(number)];
}

TRobotsVerdict TRobotsGate::Check(const std::string& address, TURLData& request) {
    TServer& server = ServerOf(address);
    switch (server.State) {
        case stFetching:
            return rvWait;
        case stUnknown: {
            try {
                server.TempFile = host_.TempFile();
            } catch (const std::exception& error) {
                Unreadable(server, error.what());
                return rvRefuse;
            }
            request = TURLData{};
            request.Address =
                server.Redirect.empty() ? server.Name + "/robots.txt" : server.Redirect;
            request.TargetFile = server.TempFile;
            request.MaxSizeKB = kRobotsTransferMaxKB;
            request.FileIndex = kRobotsFileIndex - static_cast<int>(&server - servers_.data());
            server.State = stFetching;
            host_.Log("Robots: fetching " + request.Address);
            return rvFetchRobots;
        }
        case stKnown:
            break;
    }
    if (!server.Rules.Allows(RobotsPathOf(address))) return rvRefuse;
    if (server.Delay.count() == 0) return rvFetch;
    const auto now = clock_();
    if (!server.Busy && now >= server.Due) return rvFetch;
    // A busy server is due again a delay after its request ends, at the earliest.
    const auto due = server.Busy ? now + server.Delay : server.Due;
    if (!waitingFor_ || due < *waitingFor_) waitingFor_ = due;
    return rvWait;
}

void TRobotsGate::Started(const std::string& address) {
    TServer& server = ServerOf(address);
    if (server.Delay.count() != 0) server.Busy = true;
}

void TRobotsGate::Ended(const std::string& address) {
    const auto found = byName_.find(RobotsServerOf(address));
    if (found == byName_.end()) return;
    TServer& server = servers_[found->second];
    if (server.Delay.count() == 0) return;
    server.Busy = false;
    server.Due = clock_() + server.Delay;
}

std::optional<std::chrono::steady_clock::time_point> TRobotsGate::NextDue() const {
    // Asked after a scan: what that scan waited for.
    std::optional<std::chrono::steady_clock::time_point> due;
    due.swap(waitingFor_);
    return due;
}

void TRobotsGate::Redirected(int fileIndex, const std::string& address) {
    TServer* server = ServerOfTransfer(fileIndex);
    if (server == nullptr) return;
    server->Redirect = address;
    ++server->Redirects;
}

void TRobotsGate::Result(const TDownloadResult& result) {
    TServer* found = ServerOfTransfer(result.FileIndex);
    if (found == nullptr || found->State != stFetching) return;
    TServer& server = *found;
    const std::string file = std::move(server.TempFile);
    std::string text;
    if (result.Status == FileStatus::Success) {
        try {
            text = ReadWholeFile(file);
        } catch (const std::exception& error) {
            DeleteFileIfExists(file);
            Unreadable(server, error.what());
            return;
        }
    }
    DeleteFileIfExists(file);
    if (result.Status == FileStatus::Success) {
        Settle(server, TRobotsRules::Parse(text));
    } else if (result.Status == FileStatus::LocationChange) {
        if (server.Redirects > kMaxRobotsRedirects) {
            host_.Log("Robots: robots.txt of " + server.Name +
                      " redirects too often; taken as missing");
            Settle(server, TRobotsRules::AllowAll());
        } else {
            server.State = stUnknown;  // asked again at the new address
        }
    } else if (result.Status == FileStatus::Failed && result.StatusCode >= 400 &&
               result.StatusCode < 500) {
        host_.Log("Robots: no robots.txt on " + server.Name + " (" + FailureReason(result) + ")");
        Settle(server, TRobotsRules::AllowAll());
    } else {
        Unreadable(server, FailureReason(result));
    }
}

void TRobotsGate::Settle(TServer& server, TRobotsRules rules) {
    server.State = stKnown;
    server.Redirect.clear();
    host_.Log("Robots: robots.txt of " + server.Name + " has " + std::to_string(rules.RuleCount()) +
              " rules for this program");
    if (const std::optional<double> delay = rules.CrawlDelay(); delay && *delay > 0) {
        double seconds = *delay;
        if (seconds > kMaxCrawlDelaySeconds) {
            host_.Log("Robots: crawl delay of " + server.Name + " is " + SecondsText(seconds) +
                      " s; " + SecondsText(kMaxCrawlDelaySeconds) + " s is kept");
            seconds = kMaxCrawlDelaySeconds;
        } else {
            host_.Log("Robots: crawl delay of " + server.Name + " is " + SecondsText(seconds) +
                      " s");
        }
        server.Delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
        server.Due = clock_() + server.Delay;
    }
    server.Rules = std::move(rules);
}

void TRobotsGate::Unreadable(TServer& server, const std::string& reason) {
    server.State = stKnown;
    server.Rules = TRobotsRules::DisallowAll();
    const std::string line = "robots.txt of " + server.Name + " could not be read (" + reason +
                             "): nothing is fetched from it this run";
    host_.Log(line);
    if (host_.Notice) host_.Notice(line);
}

}  // namespace quillon
