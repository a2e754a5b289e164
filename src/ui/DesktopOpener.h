#pragma once

// Opening an address with the desktop's default program (its web browser for
// web addresses), behind an interface so that tests count the calls instead.

#include <string>

namespace quillon {

class TDesktopOpener {
public:
    virtual ~TDesktopOpener() = default;
    // 0 when the desktop took the address, otherwise an error code.
    virtual int Open(const std::string& address) = 0;
};

// QDesktopServices::openUrl. It does not say why it failed, so every failure
// has the one code kDesktopOpenFailed.
class TSystemDesktopOpener : public TDesktopOpener {
public:
    static constexpr int kDesktopOpenFailed = 1;
    int Open(const std::string& address) override;
};

}  // namespace quillon
