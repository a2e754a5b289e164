/*
 * Builds the first-run connection dialog: a choice between a permanent and a dial-up connection,
 * plus an optional proxy with name, port, username and password. The constructor fills every
 * control from WelcomeChoiceOf(settings_). Pressing OK goes through accept, which calls Store to
 * read the controls back into a TWelcomeChoice and hand it to StoreWelcomeChoice. A bad proxy port
 * stops the store and keeps the dialog open. ApplyEnabling keeps the proxy fields usable only
 * while the proxy box is ticked.
 */
#include "ui/WelcomeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/Globals.h"
#include "ui/DialogControls.h"
#include "ui/OptionsRules.h"

namespace quillon {

TWelcome::TWelcome(TSettings& settings, const TDialupService* dialup, QWidget* parent)
    : QDialog(parent), settings_(settings), showError_(ShowDialogError) {
    setWindowTitle(QStringLiteral("Welcome to Marlowe"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Set up your internet connection"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    // Scales the heading's current size by 1.2, so a 10 pt font becomes 12 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    permanent_ =
        new QRadioButton(QStringLiteral("I use broadband, or another permanent connection"));
    dialup_ = new QRadioButton(QStringLiteral("I use a dial up internet connection"));
    // An empty reason means dial-up can be chosen. Otherwise the reason disables the button,
    // becomes its tooltip and is shown as a note under it.
    const QString dialupOff = QString::fromStdString(DialupOffReason(dialup));
    dialup_->setEnabled(dialupOff.isEmpty());
    dialup_->setToolTip(dialupOff);
    layout->addWidget(permanent_);
    layout->addWidget(dialup_);
    if (!dialupOff.isEmpty())
        layout->addWidget(NewNote(QString::fromUtf8(kDialupOffNote) + dialupOff));

    useProxy_ = new QCheckBox(QStringLiteral("Connect through a proxy server"));
    layout->addWidget(useProxy_);
    // One container for the four proxy fields, so a single setEnabled call in ApplyEnabling turns
    // them all on or off together.
    proxyBoxes_ = new QWidget;
    auto* form = new QFormLayout(proxyBoxes_);
    form->setContentsMargins(0, 0, 0, 0);
    proxyName_ = new QLineEdit;
    form->addRow(QStringLiteral("Proxy:"), proxyName_);
    proxyPort_ = new QLineEdit;
    proxyPort_->setObjectName(QStringLiteral("ProxyPort"));
    form->addRow(QStringLiteral("Port:"), proxyPort_);
    proxyUsername_ = new QLineEdit;
    form->addRow(QStringLiteral("Username:"), proxyUsername_);
    proxyPassword_ = NewPasswordEdit();
    form->addRow(QStringLiteral("Password:"), proxyPassword_);
    layout->addWidget(proxyBoxes_);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Connects to the overridden accept, so OK passes through Store and cannot close the dialog on
    // an invalid port.
    connect(buttons, &QDialogButtonBox::accepted, this, &TWelcome::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TWelcome::reject);
    layout->addWidget(buttons);

    const TWelcomeChoice choice = WelcomeChoiceOf(settings_);
    (choice.UseDialup ? dialup_ : permanent_)->setChecked(true);
    useProxy_->setChecked(choice.UseProxy);
    proxyName_->setText(QString::fromStdString(choice.ProxyName));
    proxyPort_->setText(QString::fromStdString(choice.ProxyPort));
    proxyUsername_->setText(QString::fromStdString(choice.ProxyUsername));
    proxyPassword_->setText(QString::fromStdString(choice.Key));
    connect(useProxy_, &QCheckBox::toggled, this, &TWelcome::ApplyEnabling);
    // The checkbox was set before the toggled connection existed, so no signal fired; this call
    // sets the fields' first enabled state.
    ApplyEnabling();
}

bool TWelcome::Store() {
    TWelcomeChoice choice;
    choice.UseDialup = dialup_->isChecked();
    choice.UseProxy = useProxy_->isChecked();
    choice.ProxyName = proxyName_->text().toStdString();
    choice.ProxyPort = proxyPort_->text().toStdString();
    choice.ProxyUsername = proxyUsername_->text().toStdString();
    choice.Key = proxyPassword_->text().toStdString();
    // The port is checked only when the proxy is in use. With the proxy off, whatever was typed is
    // stored unchecked.
    if (choice.UseProxy && !IsValidProxyPort(choice.ProxyPort)) {
        // Focus moves to the port field before the error is shown, so the user returns to the
        // field that needs correcting.
        proxyPort_->setFocus();
        showError_(this, QString::fromUtf8(kProxyPortInvalid));
        return false;
    }
    StoreWelcomeChoice(choice, settings_);
    return true;
}

void TWelcome::accept() {
    // A failed Store leaves the dialog open; Cancel goes to reject and stores nothing.
    if (Store()) QDialog::accept();
}

void TWelcome::ApplyEnabling() {
    proxyBoxes_->setEnabled(useProxy_->isChecked());
}

}  // namespace quillon
