#pragma once

// The options window: the global settings on six pages. It only moves values
// between its controls and the settings; the caller saves and applies them.
// The dial-up connections to choose from come from the system's dial-up
// service; without one the dial-up controls are disabled and say why.

#include <QDialog>
#include <functional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace quillon {

struct TSettings;
class TDialupService;

class TOptions : public QDialog {
public:
    // Shows an error over the dialog; a message box unless replaced.
    using TErrorShower = std::function<void(QWidget* parent, const QString& message)>;

    // Fills the controls from settings; settings and dialup (may be null)
    // must outlive the dialog.
    explicit TOptions(TSettings& settings, TDialupService* dialup = nullptr,
                      QWidget* parent = nullptr);

    void SetErrorShower(TErrorShower shower) { showError_ = std::move(shower); }

    // Every control from the settings, the "Connection" page active with the
    // focus on the retries box.
    void Fill();
    // Checks the values and stores every control into its setting. On a bad
    // value the error is shown, nothing is stored and false returned.
    bool Store();

    QTabWidget& Pages() { return *pages_; }

    // OK: stores, and closes only when that succeeded.
    void accept() override;

private:
    QWidget* NewConnectionPage();
    QWidget* NewFirewallPage();
    QWidget* NewNewSitePage();
    QWidget* NewBrowsingPage();
    QWidget* NewQueuedSitesPage();
    QWidget* NewGeneralPage();
    // The service's entries, or the stored one when there is no service.
    void FillConnections();
    void ApplyEnabling();
    void AgentChosen(int kind);
    void BrowseRoot();

    TSettings& settings_;
    TDialupService* dialup_;
    TErrorShower showError_;
    QTabWidget* pages_ = nullptr;

    // Connection
    QSpinBox* retries_ = nullptr;
    QSpinBox* timeOut_ = nullptr;
    QSpinBox* parallel_ = nullptr;
    QCheckBox* useDialup_ = nullptr;
    QLabel* connectionLabel_ = nullptr;
    QComboBox* connection_ = nullptr;
    QCheckBox* silentConnect_ = nullptr;
    QCheckBox* disconnect_ = nullptr;
    QLabel* dialupOff_ = nullptr;
    QString dialupOffReason_;  // empty when dial-up connections can be made
    QCheckBox* useProxy_ = nullptr;
    QWidget* proxyBoxes_ = nullptr;
    QLineEdit* proxyName_ = nullptr;
    QLineEdit* proxyPort_ = nullptr;
    QLineEdit* proxyUsername_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
    // Firewall
    QCheckBox* socksAuthenticate_ = nullptr;
    QLineEdit* socksServer_ = nullptr;
    QSpinBox* socksPort_ = nullptr;
    QComboBox* socksLevel_ = nullptr;
    QLineEdit* socksUserCode_ = nullptr;
    QLineEdit* socksPassword_ = nullptr;
    // New Site
    QLineEdit* defaultRoot_ = nullptr;
    QButtonGroup* defaultRange_ = nullptr;
    QButtonGroup* defaultSpeed_ = nullptr;
    QCheckBox* clipboard_ = nullptr;
    // Browsing
    QButtonGroup* dialProtection_ = nullptr;
    QCheckBox* useBrowser_ = nullptr;
    QCheckBox* homeToRoot_ = nullptr;
    QCheckBox* navigateBrowserOnly_ = nullptr;
    QCheckBox* showImages_ = nullptr;
    // Queued Sites
    QCheckBox* schStartAutomatic_ = nullptr;
    QWidget* schManStartGroup_ = nullptr;
    QButtonGroup* schManStart_ = nullptr;
    struct TLimitBoxes {
        QCheckBox* On = nullptr;
        QSpinBox* Number = nullptr;
    };
    TLimitBoxes schMaxTime_, schMaxAllFiles_, schMaxSiteFiles_;
    QCheckBox* schDisconnect_ = nullptr;
    QCheckBox* schClose_ = nullptr;
    QCheckBox* schShutDown_ = nullptr;
    // General
    QCheckBox* recycle_ = nullptr;
    QCheckBox* notify_ = nullptr;
    QCheckBox* showInTray_ = nullptr;
    QButtonGroup* agentKind_ = nullptr;
    QLineEdit* agentText_ = nullptr;
};

}  // namespace quillon
