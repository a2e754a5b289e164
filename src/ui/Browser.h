#pragma once

// The embedded web browser the program's windows show pages and downloaded
// sites in, with the usual buttons, a location box and a status bar.
//
// Program commands. A navigation to an "app://" address is never loaded: it
// is cancelled and, when the page that asked for it is one the program made
// itself (shown through ShowGeneratedPage, or a page of the program's
// compiled-in resources, "qrc:"), handed to CommandManager().Execute. The
// decision rests on the page that asks, never on the target, so a downloaded
// site or any page from the web can never run a command, whatever its links,
// forms or scripts do. Requests from frames inside a page are always refused
// (the engine does not say which frame asks). A generated page counts as such
// only while it stays the page shown: going back to it or reloading it makes
// it an ordinary page (the program shows it again through ShowGeneratedPage
// when it wants its commands to work).
//
// What the navigation hook is told. Qt WebEngine 6.4 reports for a navigation
// only its address, its kind and whether it is the top frame. The detailed
// before-navigate callback therefore gets the target frame "" for the top
// frame and "_frame" for any other, and no post data and no headers: a form
// posted to "app://" arrives without its fields (the program's pages send
// their forms with GET), and a caller that needs the fields of a posted form
// has to read them from the page with a script before it is sent.
//
// Printing goes through the print dialog and QPrinter, so "Print to File
// (PDF)" is offered where no printer is set up.
//
// Main thread only. The parent widget owns the view; the location box, the
// status bar and the actions are borrowed and must outlive the browser or be
// detached first.

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "ui/DesktopOpener.h"

class QAction;
class QLabel;
class QPrinter;
class QStatusBar;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

namespace quillon {

class TBrowserPage;
class TReturnComboBox;

// "N%" (progress * 100 / maximum, integer division) or "" when maximum is 0.
std::string ProgressText(long long progress, long long maximum);

// What Qt WebEngine tells about a navigation beyond its address (above).
struct TNavigationDetails {
    std::string TargetFrame;
    std::string PostData;
    std::string Headers;
    // A click, a form, or the history buttons; not a redirect, a script or
    // the program.
    bool UserStarted = false;
};

class TBrowser : public QObject {
    Q_OBJECT
public:
    using TBeforeNavigateEvent = std::function<void(const std::string& address, bool& cancel)>;
    using TBeforeNavigateDetailedEvent = std::function<void(
        const std::string& address, bool& cancel, const TNavigationDetails& details)>;
    using TAddressEvent = std::function<void(const std::string& address)>;
    using TMessagePrompt = std::function<void(const std::string& text)>;

    // The view fills parent (a layout is set on parent when it has none).
    explicit TBrowser(QWidget* parent);
    ~TBrowser() override;

    QWebEngineView* View() const { return view_; }
    bool Available() const { return view_ != nullptr; }

    // Set by the owner from the settings before each navigation.
    bool UseEmbeddedBrowser = true;   // "Usebrowser"
    bool OpenOutsideWhenNeeded = false;
    bool HomeToRoot = false;          // "HomeToRoot"
    std::string HomeAddress;          // where Home goes with HomeToRoot

    // Shows address inside, or through the desktop (above); the location box
    // gets it on top of its list, once.
    void Navigate(const std::string& address);
    // Shows a page the program made; its app:// links and forms run
    // commands. baseUrl resolves its relative addresses.
    void ShowGeneratedPage(const QString& html, const QUrl& baseUrl);

    void Back();
    void Forward();
    void Refresh();
    void Stop();
    // HomeToRoot with a HomeAddress: navigates there; otherwise OnShowOwnHome.
    void Home();
    void Print();

    bool CanGoBack() const { return canGoBack_; }
    bool CanGoForward() const { return canGoForward_; }

    // Enter in the box and a choice from its list navigate to its text.
    void SetLocationBox(TReturnComboBox* box);
    // Two panels: the progress and the status text.
    void SetStatusBar(QStatusBar* bar);
    // Back and Forward follow the command state; Print is enabled once set.
    void SetActions(QAction* back, QAction* forward, QAction* stop, QAction* print);
    // Replaces the desktop opener (QDesktopServices by default).
    void SetOpener(std::unique_ptr<TDesktopOpener> opener);
    // Shows an error to the user (a message box by default).
    void SetMessagePrompt(TMessagePrompt prompt);

    TBeforeNavigateEvent OnBeforeNavigate;
    TBeforeNavigateDetailedEvent OnBeforeNavigateDetailed;
    TAddressEvent OnNavigateComplete;
    std::function<void()> OnCommandStateChange;
    TAddressEvent OnNavigatingStarted;
    // The browser's own home page (the program's start page).
    std::function<void()> OnShowOwnHome;
    // A console message of any script of the page shown, any world or frame:
    // whoever reads it decides whether to trust it.
    std::function<void(const QString& message)> OnConsoleMessage;

private:
    friend class TBrowserPage;
    // The page's navigation hook: true lets the navigation go on.
    bool NavigationRequested(const QUrl& url, bool isMainFrame, bool userStarted);
    void RunAppCommand(const QUrl& url, bool isMainFrame);
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void CommandStateChanged();
    void RememberAddress(const QString& address);
    void ShowProgress(const std::string& text);
    void ShowStatus(const QString& text);

    QWebEngineView* view_ = nullptr;
    TBrowserPage* page_ = nullptr;
    TReturnComboBox* locationBox_ = nullptr;
    QLabel* progressPanel_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QAction* backAction_ = nullptr;
    QAction* forwardAction_ = nullptr;
    QAction* stopAction_ = nullptr;  // enabled while a page loads
    bool loading_ = false;
    std::unique_ptr<TDesktopOpener> opener_;
    TMessagePrompt prompt_;
    std::unique_ptr<QPrinter> printer_;  // lives until the page has printed
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    // The top frame shows a page the program made (see the class notes).
    bool generatedShown_ = false;
    // ShowGeneratedPage asked for a page that has not started loading yet.
    bool generatedPending_ = false;
    // The last navigation cancelled here, so that its end is not reported
    // as a failed load.
    QUrl cancelled_;
};

}  // namespace quillon
