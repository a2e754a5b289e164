#pragma once

// The "app" address scheme of the program's own pages. Chromium drops
// navigations to a scheme it does not know before any hook sees them, so the
// scheme is made known to Qt WebEngine once per process, before the
// QApplication exists.

class QUrl;
class QWebEngineProfile;

namespace quillon {

// Call once, before the QApplication is created.
void RegisterAppScheme();

// Gives profile its "app" handler (once; later calls do nothing). The
// engine then treats app:// addresses as its own, so that navigations to them
// reach the page's navigation hook; a request that still arrives here (a
// picture, a script, a frame) is denied: commands run only from the hook.
void InstallAppSchemeHandler(QWebEngineProfile& profile);

// Whether url is an "app://" address (the scheme compared without regard to
// case).
bool IsAppAddress(const QUrl& url);

}  // namespace quillon
