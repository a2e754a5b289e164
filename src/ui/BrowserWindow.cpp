#include "ui/BrowserWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWebEngineView>

#include "foundation/Globals.h"
#include "ui/Browser.h"
#include "ui/Icons.h"
#include "ui/ReturnComboBox.h"

namespace quillon {
namespace {

// Adds a tool bar action with a themed icon and the given shortcuts. The tooltip names the first
// shortcut in the platform's own notation, so Back reads like "Back (Alt+Left)".
QAction* AddAction(QToolBar* bar, const QString& icon, const QString& text,
                   QList<QKeySequence> keys) {
    QAction* action = bar->addAction(ThemeIcon(icon), text);
    action->setShortcuts(keys);
    action->setToolTip(text + QStringLiteral(" (") + keys.front().toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
    return action;
}

// Lightness runs from 0 to 255, and a window colour below 128 counts as dark. A dark grey of
// lightness 40 makes this true, while a light grey of 240 makes it false.
bool DarkPalette(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace

TBrowserWindow::TBrowserWindow(TStartPageSource startPage, QUrl startPageBase, QWidget* parent)
    : QMainWindow(parent), startPage_(std::move(startPage)), startPageBase_(std::move(startPageBase)) {
    setWindowTitle(QStringLiteral("Marlowe Pro"));
    auto* page = new QWidget(this);
    setCentralWidget(page);
    // TBrowser puts its view into this central widget and gives it a layout, so the page fills the
    // window.
    browser_ = new TBrowser(page);

    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setObjectName(QStringLiteral("navigationBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* back = AddAction(bar, QStringLiteral("go-previous"), tr("Back"),
                              QKeySequence::keyBindings(QKeySequence::Back));
    QAction* forward = AddAction(bar, QStringLiteral("go-next"), tr("Forward"),
                                 QKeySequence::keyBindings(QKeySequence::Forward));
    QAction* refresh = AddAction(bar, QStringLiteral("view-refresh"), tr("Refresh"),
                                 QKeySequence::keyBindings(QKeySequence::Refresh));
    QAction* stop = AddAction(bar, QStringLiteral("process-stop"), tr("Stop"),
                              {QKeySequence(Qt::Key_Escape)});
    QAction* home = AddAction(bar, QStringLiteral("go-home"), tr("Home"),
                              {QKeySequence(Qt::ALT | Qt::Key_Home)});
    locationBox_ = new TReturnComboBox(bar);
    locationBox_->setObjectName(QStringLiteral("locationBox"));
    locationBox_->setToolTip(tr("Location (Ctrl+L)"));
    locationBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(locationBox_);
    QAction* print = AddAction(bar, QStringLiteral("document-print"), tr("Print"),
                               QKeySequence::keyBindings(QKeySequence::Print));
    // This action has no button, but adding it to the window makes its three shortcuts work
    // wherever the focus is inside the window.
    auto* focusLocation = new QAction(this);
    focusLocation->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6),
                                 QKeySequence(Qt::ALT | Qt::Key_D)});
    addAction(focusLocation);

    connect(back, &QAction::triggered, this, [this] { browser_->Back(); });
    connect(forward, &QAction::triggered, this, [this] { browser_->Forward(); });
    connect(refresh, &QAction::triggered, this, [this] { browser_->Refresh(); });
    connect(stop, &QAction::triggered, this, [this] { browser_->Stop(); });
    // Home reads HomeToRoot, so the settings are applied just before the call.
    connect(home, &QAction::triggered, this, [this] {
        ApplySettings();
        browser_->Home();
    });
    connect(print, &QAction::triggered, this, [this] { browser_->Print(); });
    connect(focusLocation, &QAction::triggered, this, [this] {
        locationBox_->setFocus(Qt::ShortcutFocusReason);
        // The whole text is selected so that typing replaces the address instead of adding to it.
        locationBox_->lineEdit()->selectAll();
    });

    browser_->SetLocationBox(locationBox_);
    // Addresses typed or chosen in the box go through Navigate here, so the
    // settings are read first.
    locationBox_->OnReturn = locationBox_->OnItemSelected = [this] {
        const QString text = locationBox_->currentText().trimmed();
        if (!text.isEmpty()) Navigate(text.toStdString());
    };
    browser_->SetStatusBar(statusBar());
    browser_->SetActions(back, forward, stop, print);
    // Home without a root address shows the start page this window generates.
    browser_->OnShowOwnHome = [this] { ShowStartPage(); };
    browser_->OnNavigateComplete = [this](const std::string&) {
        const QString title = browser_->View()->title();
        // Untitled pages and pages whose title is a "data:" address give the bare program name.
        // Any other title is put in front, so a page titled "Docs" gives "Docs - " followed by the
        // name.
        setWindowTitle(title.isEmpty() || title.startsWith(QStringLiteral("data:"))
                           ? QStringLiteral("Marlowe Pro")
                           : title + QStringLiteral(" - Marlowe Pro"));
    };
}

void TBrowserWindow::Navigate(const std::string& address) {
    ApplySettings();
    browser_->Navigate(address);
}

void TBrowserWindow::ShowStartPage() {
    browser_->ShowGeneratedPage(QString::fromStdString(startPage_(DarkPalette(*this))),
                                startPageBase_);
}

void TBrowserWindow::ApplySettings() {
    // The settings are read on every call, so a change takes effect at the next navigation or
    // Home.
    const TSettings& settings = Settings();
    browser_->UseEmbeddedBrowser = settings.Usebrowser;
    browser_->HomeToRoot = settings.HomeToRoot;
}

}  // namespace quillon
