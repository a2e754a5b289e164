#pragma once

// The first run's question about the internet connection: dial-up or a
// permanent connection, and a proxy server.

#include <QDialog>

#include "ui/OptionsDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace quillon {

class TDialupService;
struct TSettings;

class TWelcome : public QDialog {
public:
    // Filled from settings, which must outlive the dialog. Dial-up can be
    // chosen when dialup (borrowed, may be null) is available.
    explicit TWelcome(TSettings& settings, const TDialupService* dialup = nullptr,
                      QWidget* parent = nullptr);

    void SetErrorShower(TOptions::TErrorShower shower) { showError_ = std::move(shower); }

    // Stores the choice (StoreWelcomeChoice). With the proxy on, a port that
    // is not a number is shown as an error and nothing is stored: false.
    bool Store();

    // OK: stores, and closes only when that succeeded.
    void accept() override;

private:
    void ApplyEnabling();

    TSettings& settings_;
    TOptions::TErrorShower showError_;
    QRadioButton* permanent_ = nullptr;
    QRadioButton* dialup_ = nullptr;
    QCheckBox* useProxy_ = nullptr;
    QWidget* proxyBoxes_ = nullptr;
    QLineEdit* proxyName_ = nullptr;
    QLineEdit* proxyPort_ = nullptr;
    QLineEdit* proxyUsername_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
};

}  // namespace quillon
