/*
 * Turns the address into a QUrl with fromUserInput, so a bare host name becomes a web address, and
 * reports any failure as kDesktopOpenFailed.
 */
#include "ui/DesktopOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace quillon {

int TSystemDesktopOpener::Open(const std::string& address) {
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    return url.isValid() && QDesktopServices::openUrl(url) ? 0 : kDesktopOpenFailed;
}

}  // namespace quillon
