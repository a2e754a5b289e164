/*
 * Builds the wizard's login and form-filling pages and runs their two actions. The login page's
 * check box and radio groups call ApplyEnabling whenever they are toggled. TestLogin and FillForm
 * collect the address and credentials from the controls into a TAuthData and hand it to context_,
 * which does the actual test or form editing.
 */
#include "ui/SiteWizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "app/SiteFormFilling.h"
#include "sitemodel/Site.h"
#include "sitemodel/WebActions.h"
#include "ui/DialogControls.h"
#include "ui/SiteWizardControls.h"

namespace quillon {

using namespace site_wizard;

QWidget* TSiteWizardForm::NewAuthenticationPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    login_ = new QCheckBox(QStringLiteral("Site requires logging in"));
    layout->addWidget(login_);
    loginDetails_ = new QWidget;
    auto* details = new QVBoxLayout(loginDetails_);
    details->setContentsMargins(0, 0, 0, 0);
    // LoadPages and StorePages treat id 1 of this group as automatic login and 0 as prompting.
    authPrompt_ = AddRadioButtons(
        this, *details, {"Prompt me for details each time I download", "Log me in automatically"});
    auto* form = new QFormLayout;
    userName_ = new QLineEdit;
    form->addRow(QStringLiteral("Username:"), userName_);
    password_ = NewPasswordEdit();
    form->addRow(QStringLiteral("Password:"), password_);
    details->addLayout(form);
    // Id 0 logs in at the start page and id 1 at the page in loginUrl_; TestLogin and StorePages
    // test for 1.
    loginAt_ = new QButtonGroup(this);
    details->addWidget(AddRadio(loginAt_, "Log me in at the starting page", 0));
    loginUrl_ = new QLineEdit;
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(AddRadio(loginAt_, "Log me in at this page:", 1));
    loginRow->addWidget(loginUrl_, 1);
    details->addLayout(loginRow);
    auto* testLogin = new QPushButton(QStringLiteral("Test login"));
    connect(testLogin, &QPushButton::clicked, this, &TSiteWizardForm::TestLogin);
    details->addLayout(Row({testLogin}));
    httpLogin_ = new QCheckBox(QStringLiteral("Force HTTP authentication (advanced)"));
    // Hidden, yet still loaded, stored and set by a successful test, so its value round-trips
    // without being shown.
    httpLogin_->hide();
    details->addWidget(httpLogin_);
    layout->addWidget(loginDetails_);
    layout->addStretch();
    connect(login_, &QCheckBox::toggled, this, &TSiteWizardForm::ApplyEnabling);
    connect(authPrompt_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    connect(loginAt_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewFormFillingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* details = new QPushButton(QStringLiteral("Details"));
    connect(details, &QPushButton::clicked, this, &TSiteWizardForm::FillForm);
    layout->addLayout(Row({details}));
    layout->addStretch();
    return page;
}

void TSiteWizardForm::TestLogin() {
    TAuthData details;
    const QString address = address_->text().trimmed();
    const QString loginPage = loginUrl_->text().trimmed();
    // A login page is used only when chosen and not blank, and then the start address becomes the
    // target; e.g. a blank login page with id 1 chosen still tests at the start address.
    if (loginAt_->checkedId() == 1 && !loginPage.isEmpty()) {
        details.Address = Text(loginPage);
        details.Target = Text(address);
    } else {
        details.Address = Text(address);
    }
    details.UserName = Text(userName_->text());
    details.Password = Text(password_->text());
    const TAuthData result = context_.TestLogin(details);
    // On failure the typed fields stay as they are.
    if (!result.Success) return;
    userName_->setText(Text(result.UserName));
    password_->setText(Text(result.Password));
    // A login kind of 1 turns forced HTTP authentication on; other kinds leave the box unchanged.
    if (result.LoginKind == 1) httpLogin_->setChecked(true);
}

void TSiteWizardForm::FillForm() {
    TAuthData details;
    details.Address = Text(address_->text().trimmed());
    details.Target = details.Address;
    details.UserName = Text(userName_->text());
    details.Password = Text(password_->text());
    TWAFormFiller* existing = StartFormFiller(site_);
    // An existing form filler on the site is edited in place; a new one is made only when the site
    // has none.
    auto fresh = existing != nullptr ? nullptr : std::make_unique<TWAFormFiller>();
    TWAFormFiller& action = existing != nullptr ? *existing : *fresh;
    // A null fresh means an existing filler was edited and needs no attaching. A new filler is
    // moved into AttachFormFiller only after a successful fill.
    if (!context_.FillForm(details, action) || fresh == nullptr) return;
    AttachFormFiller(site_, std::move(fresh), details.Address);
}

}  // namespace quillon
