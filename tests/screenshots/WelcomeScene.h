#pragma once

// The start page as the program generates it, from a sample world: a site
// history, the news feed, paused sites and a proposed address.

#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>

namespace quillon::screenshots {

class TSampleWelcome {
public:
    // full: three sites in the history, three news items and two paused
    // sites; otherwise none of them.
    explicit TSampleWelcome(bool full);
    ~TSampleWelcome();

    // The generated page in the colours asked for.
    std::string Html(bool dark);
    // Where the page's style sheet and pictures are found.
    QUrl BaseUrl() const;

private:
    struct TWorld;
    QTemporaryDir folder_;
    std::unique_ptr<TWorld> world_;
};

}  // namespace quillon::screenshots
