#include "ui/Browser.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "foundation/Commands.h"
#include "foundation/Logging.h"
#include "ui/AppScheme.h"
#include "ui/ReturnComboBox.h"

namespace quillon {

// Hands every navigation of the view to its browser first.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(TBrowser& browser, QObject* parent) : QWebEnginePage(parent), browser_(browser) {}

protected:
    // Typed, redirected and other navigations count as not started by the user.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const bool userStarted = type == NavigationTypeLinkClicked ||
                                 type == NavigationTypeFormSubmitted ||
                                 type == NavigationTypeBackForward ||
                                 type == NavigationTypeReload;
        return browser_.NavigationRequested(url, isMainFrame, userStarted);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (browser_.OnConsoleMessage) browser_.OnConsoleMessage(message);
    }
    // Pages show no dialogs of their own over the program's windows.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Confirm and prompt answer as if the user had cancelled.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }

private:
    TBrowser& browser_;
};

// The result is integer percent, so 1 of 3 gives "33%". A zero maximum gives empty text instead of
// dividing by zero.
std::string ProgressText(long long progress, long long maximum) {
    if (maximum == 0) return {};
    return std::to_string(progress * 100 / maximum) + "%";
}

TBrowser::TBrowser(QWidget* parent)
    : QObject(parent), opener_(std::make_unique<TSystemDesktopOpener>()) {
    view_ = new QWebEngineView(parent);
    // Uses the default profile; later browsers find the handler already installed.
    InstallAppSchemeHandler(*QWebEngineProfile::defaultProfile());
    page_ = new TBrowserPage(*this, view_);
    view_->setPage(page_);
    // parent must not be null. A QVBoxLayout built with parent becomes its layout, so the next
    // line finds it.
    if (parent->layout() == nullptr) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(view_);

    // This is the default prompt; SetMessagePrompt can replace it, for example to avoid message
    // boxes.
    prompt_ = [parent](const std::string& text) {
        QMessageBox::warning(parent, QStringLiteral("Marlowe Pro"), QString::fromStdString(text));
    };
    connect(page_, &QWebEnginePage::loadingChanged, this, &TBrowser::LoadingChanged);
    connect(page_, &QWebEnginePage::loadProgress, this,
            [this](int percent) { ShowProgress(ProgressText(percent, 100)); });
    connect(page_, &QWebEnginePage::linkHovered, this, &TBrowser::ShowStatus);
    // The history changes when a navigation commits (the address changes)
    // and when a load ends.
    connect(page_, &QWebEnginePage::urlChanged, this, &TBrowser::CommandStateChanged);
    connect(page_, &QWebEnginePage::loadFinished, this, &TBrowser::CommandStateChanged);
}

TBrowser::~TBrowser() = default;

void TBrowser::Navigate(const std::string& address) {
    if (Available() && UseEmbeddedBrowser) {
        const QString text = QString::fromStdString(address);
        view_->load(QUrl::fromUserInput(text));
        if (OnNavigatingStarted) OnNavigatingStarted(address);
        RememberAddress(text);
    } else if (OpenOutsideWhenNeeded || !UseEmbeddedBrowser) {
        if (const int code = opener_->Open(address); code != 0)
            prompt_("Error opening site:  (" + std::to_string(code) + ")");
    }
}

void TBrowser::ShowGeneratedPage(const QString& html, const QUrl& baseUrl) {
    // Set before setHtml so that the data: navigation setHtml starts is recognized as a generated
    // page.
    generatedPending_ = true;
    page_->setHtml(html, baseUrl);
}

void TBrowser::Back() { view_->back(); }
void TBrowser::Forward() { view_->forward(); }
void TBrowser::Refresh() { view_->reload(); }
void TBrowser::Stop() { view_->stop(); }

void TBrowser::Home() {
    // With HomeToRoot set but no HomeAddress, the own home page is shown instead.
    if (HomeToRoot && !HomeAddress.empty())
        Navigate(HomeAddress);
    else if (OnShowOwnHome)
        OnShowOwnHome();
}

void TBrowser::Print() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Printing finishes asynchronously, so the printer is kept until printFinished. A cancelled
    // dialog frees it at the end of this scope.
    printer_ = std::move(printer);
    connect(view_, &QWebEngineView::printFinished, this, [this](bool) { printer_.reset(); },
            Qt::SingleShotConnection);
    view_->print(printer_.get());
}

void TBrowser::SetLocationBox(TReturnComboBox* box) {
    locationBox_ = box;
    if (box == nullptr) return;
    // Reads locationBox_ when called; blank or space-only text starts no navigation.
    const auto go = [this] {
        if (!locationBox_->currentText().trimmed().isEmpty())
            Navigate(locationBox_->currentText().trimmed().toStdString());
    };
    box->OnReturn = go;
    box->OnItemSelected = go;
}

void TBrowser::SetStatusBar(QStatusBar* bar) {
    // Labels are parented to the bar; a second call adds a second pair of panels.
    progressPanel_ = new QLabel(bar);
    progressPanel_->setObjectName(QStringLiteral("progressPanel"));
    progressPanel_->setMinimumWidth(progressPanel_->fontMetrics().horizontalAdvance(
        QStringLiteral("100%  ")));
    statusPanel_ = new QLabel(bar);
    statusPanel_->setObjectName(QStringLiteral("statusPanel"));
    bar->addWidget(progressPanel_);
    bar->addWidget(statusPanel_, 1);
}

void TBrowser::SetActions(QAction* back, QAction* forward, QAction* stop, QAction* print) {
    backAction_ = back;
    forwardAction_ = forward;
    // Actions get the current state at once instead of waiting for the next change.
    if (back != nullptr) back->setEnabled(canGoBack_);
    if (forward != nullptr) forward->setEnabled(canGoForward_);
    stopAction_ = stop;
    if (stop != nullptr) stop->setEnabled(loading_);
    if (print != nullptr) print->setEnabled(true);
}

void TBrowser::SetOpener(std::unique_ptr<TDesktopOpener> opener) { opener_ = std::move(opener); }

void TBrowser::SetMessagePrompt(TMessagePrompt prompt) { prompt_ = std::move(prompt); }

bool TBrowser::NavigationRequested(const QUrl& url, bool isMainFrame, bool userStarted) {
    if (IsAppAddress(url)) {
        // Remembered so LoadingChanged ignores the failed load this cancellation produces.
        cancelled_ = url;
        RunAppCommand(url, isMainFrame);
        return false;
    }
    const std::string address = url.toString().toStdString();
    bool cancel = false;
    // Both callbacks share cancel, so the detailed one sees a veto from the first. Subframes are
    // reported with target "_frame".
    if (OnBeforeNavigate) OnBeforeNavigate(address, cancel);
    if (OnBeforeNavigateDetailed)
        OnBeforeNavigateDetailed(address, cancel,
                                 TNavigationDetails{isMainFrame ? "" : "_frame", "", "", userStarted});
    if (cancel) {
        cancelled_ = url;
        return false;
    }
    // Only main-frame navigations change generatedShown_; frame loads leave it as it is.
    if (isMainFrame) {
        // setHtml loads its text as a data: address; no other top-level
        // data: address can claim the trust (pages may not navigate the top
        // frame to data: addresses, and the flag is used up here).
        generatedShown_ = (generatedPending_ && url.scheme() == QLatin1String("data")) ||
                          url.scheme() == QLatin1String("qrc");
        generatedPending_ = false;
    }
    return true;
}

void TBrowser::RunAppCommand(const QUrl& url, bool isMainFrame) {
    const std::string command = url.toString(QUrl::FullyEncoded).toStdString();
    // Commands from frames, or from top-level pages not made by the program, are only logged.
    if (!isMainFrame || !generatedShown_) {
        TLog::EventLog().Write("Refused a program command from a page the program did not make: " + command);
        return;
    }
    try {
        // A failing command is reported to the user, not propagated into the engine's callback.
        CommandManager().Execute(command);
    } catch (const std::exception& error) {
        prompt_("Error executing application command '" + std::string(error.what()) + "'");
    }
}

void TBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
    loading_ = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    if (stopAction_ != nullptr) stopAction_->setEnabled(loading_);
    if (loading_) return;
    // A navigation cancelled here (a command, a veto) ends as a failed or
    // stopped load of its address: it is no page that failed.
    if (IsAppAddress(info.url()) || (info.url() == cancelled_ &&
                                     info.status() != QWebEngineLoadingInfo::LoadSucceededStatus))
        return;
    // A page the program made has no address of its own to show.
    const QString address = generatedShown_ ? QString() : view_->url().toString();
    if (locationBox_ != nullptr) locationBox_->setEditText(address);
    ShowProgress({});
    if (OnNavigateComplete) OnNavigateComplete(address.toStdString());
}

void TBrowser::CommandStateChanged() {
    const bool back = page_->history()->canGoBack();
    const bool forward = page_->history()->canGoForward();
    // Actions and OnCommandStateChange are touched only when either flag really changes.
    if (back == canGoBack_ && forward == canGoForward_) return;
    canGoBack_ = back;
    canGoForward_ = forward;
    if (backAction_ != nullptr) backAction_->setEnabled(back);
    if (forwardAction_ != nullptr) forwardAction_->setEnabled(forward);
    if (OnCommandStateChange) OnCommandStateChange();
}

void TBrowser::RememberAddress(const QString& address) {
    if (locationBox_ == nullptr) return;
    // Every exact, case-sensitive copy is removed, so the address ends up once, at the top.
    for (int index = locationBox_->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive);
         index >= 0;
         index = locationBox_->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive))
        locationBox_->removeItem(index);
    locationBox_->insertItem(0, address);
    locationBox_->setCurrentIndex(0);
}

void TBrowser::ShowProgress(const std::string& text) {
    if (progressPanel_ != nullptr) progressPanel_->setText(QString::fromStdString(text));
}

void TBrowser::ShowStatus(const QString& text) {
    if (statusPanel_ != nullptr) statusPanel_->setText(text);
}

}  // namespace quillon
