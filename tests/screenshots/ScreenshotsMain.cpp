// Renders every window of the desktop program into PNG pictures, in a light
// and a dark theme, filled from a small site served on 127.0.0.1:
//   ui_screenshots OUTPUT_FOLDER
// scripts/screenshots.sh runs it on a virtual X display (offscreen rendering
// leaves the web content out of the pictures).

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStyleFactory>
#include <cstdio>

#include "Scenes.h"
#include "engine/LoopbackServer.h"
#include "ui/AppScheme.h"

namespace {

using quillon::test::LoopbackServer;
using quillon::test::TRoute;

// Answers path with the given page, sending headers that mark it as UTF-8 HTML and ask the client
// to close the connection.
TRoute Html(const std::string& path, const std::string& html) {
    return TRoute(path, html,
                  {{"Content-Type", "text/html; charset=utf-8"}, {"Connection", "close"}});
}

// The test site: a plain page as a copied site might look.
std::vector<TRoute> SiteRoutes() {
    return {Html("/",
                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Example News</title>"
                 "<style>body{font:16px/1.6 Georgia,serif;margin:0;background:#fffdf8;color:#222}"
                 "header{background:#7a2e1d;color:#fff;padding:18px 40px}header h1{margin:0}"
                 "main{max-width:760px;margin:24px auto;padding:0 20px}"
                 "article{border-bottom:1px solid #ddd;padding:12px 0}a{color:#7a2e1d}"
                 "</style></head><body><header><h1>Example News</h1>"
                 "<p>Saved for reading off line</p></header><main>"
                 "<article><h2><a href=\"/harbour.html\">Harbour reopens after repairs</a></h2>"
                 "<p>The old harbour wall was rebuilt over the winter; boats return this week."
                 "</p></article>"
                 "<article><h2><a href=\"/library.html\">Library extends its opening hours</a>"
                 "</h2><p>Evening hours start next month, with a reading room open until nine."
                 "</p></article>"
                 "<article><h2><a href=\"/market.html\">Saturday market moves to the square</a>"
                 "</h2><p>More room for stalls and a covered area for rainy days.</p></article>"
                 "</main></body></html>")};
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when the folder cannot be made or any picture is
// missing, and 0 when every scene wrote its file.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // Set before the QApplication exists, so the web engine sees the variable when it starts under
    // root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    quillon::RegisterAppScheme();
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Marlowe Pro"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds on a folder that already exists, so an existing output folder is
    // reused.
    if (!QDir().mkpath(output.path())) {
        std::fprintf(stderr, "ui_screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    // The server lives until main returns, so every scene can load from the address it passes
    // through the context.
    LoopbackServer site(SiteRoutes());
    const quillon::screenshots::TSceneContext context{site.Url("/")};
    int failures = 0;
    // All light pictures are made first, then all dark ones. A scene named "wizard-range" gives
    // wizard-range-light.png and wizard-range-dark.png.
    for (const bool dark : {false, true}) {
        for (const auto& scene : quillon::screenshots::Scenes()) {
            const QString file = output.filePath(QString::fromStdString(scene.Name) +
                                                 (dark ? "-dark.png" : "-light.png"));
            // Removing the old picture first means a scene that writes nothing is caught by the
            // check below, instead of passing on a file left from an earlier run.
            QFile::remove(file);
            scene.Render(context, file, dark);
            // A file that exists but does not load as an image also counts as a failure. The loop
            // goes on, so every scene still runs.
            if (QImage(file).isNull()) {
                std::fprintf(stderr, "ui_screenshots: %s was not written\n", qPrintable(file));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
