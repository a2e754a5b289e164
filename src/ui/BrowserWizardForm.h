#pragma once

// The login and form-filling wizard's window: a guide panel on the left (a
// message, the user name and password, OK / Retry / Cancel) and the embedded
// browser on the right. The steps are TLoginWizard's; the window only shows
// and asks.
//
// Form filling. Qt WebEngine does not hand a form's post data to the
// navigation hook, so a script in an isolated world of the main frame reports
// every form submission on the console, marked with a random token made for
// this window. A report counts only with that token (page scripts live in
// another world and never see it) and only while the page shown is of the
// same origin as the page the wizard loaded.

#include <QDialog>
#include <memory>
#include <string>

#include "app/LoginWizard.h"
#include "ui/DialogControls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quillon {

class TBrowser;
class TWAFormFiller;

class TBrowserWizardForm : public QDialog {
public:
    // htmlFolder and connection as for TLoginWizard.
    TBrowserWizardForm(TLoginWizardMode mode, const std::string& htmlFolder,
                       const TConnectionSettings& connection, QWidget* parent = nullptr);
    ~TBrowserWizardForm() override;

    // Modal runs over the program's folders and settings. A login test
    // returns the details with Success, LoginKind and the credentials last
    // used; form filling returns true on OK, with action holding the form.
    static TAuthData TestLogin(const TAuthData& details, QWidget* parent);
    static bool FormFilling(const TAuthData& details, TWAFormFiller& action, QWidget* parent);

    void SetPrompt(TDialogPrompt prompt) { prompt_ = std::move(prompt); }

    // Starts the steps; the dialog shows itself through exec() or show().
    void StartTestLogin(const TAuthData& details);
    void StartFormFilling(const TAuthData& details, TWAFormFiller& action);

    TLoginWizard& Wizard() { return *wizard_; }
    TBrowser& Browser() { return *browser_; }

    void reject() override;

private:
    void ShowPanel();
    void ShowPage(const std::string& file, const std::string& address);
    void BeforeNavigate(const std::string& address, bool& cancel, bool mainFrame, bool userStarted);
    void ConsoleMessage(const QString& message);
    void TakeCredentials();
    void InstallSubmitReporter();

    std::unique_ptr<TLoginWizard> wizard_;
    TLoginWizardMode mode_;
    TDialogPrompt prompt_;
    QString token_;  // marks the reports of the window's own script
    // The program itself is loading a page into the browser.
    bool programNavigating_ = false;

    QLabel* message_ = nullptr;
    QWidget* loginControls_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* retry_ = nullptr;
    TBrowser* browser_ = nullptr;
};

}  // namespace quillon
