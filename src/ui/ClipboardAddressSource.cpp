/*
 * Passes the clipboard's text to GrabbableAddress, returning an empty string when the running
 * application is not a QGuiApplication.
 */
#include "ui/ClipboardAddressSource.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillon {

std::string TClipboardAddressSource::CurrentAddress() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return GrabbableAddress(QGuiApplication::clipboard()->text().toStdString());
}

}  // namespace quillon
