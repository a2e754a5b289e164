/*
 * Wires a TLoginWizard to a dialog that holds a guide panel and an embedded browser. The wizard
 * drives the dialog through three callbacks: a changed panel redraws the message and buttons, a
 * page request loads a file under a given address, and closing accepts the dialog on success. The
 * user's buttons go the other way, handing the typed credentials to the wizard before OK or Retry.
 * In form filling, two paths feed the wizard: the navigation hook checks the user's own top-frame
 * navigations, and an isolated-world script reports each form submission on the console, tagged
 * with this window's token. The flag set by ShowPage lets the program's own page load pass the
 * hook unchecked.
 */
#include "ui/BrowserWizardForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <exception>

#include "engine/HttpFile.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/NetUtils.h"
#include "ui/Browser.h"

namespace quillon {
namespace {

// Reports each form submission of the page as "<token>{action, data}" on the
// console: the fields as application/x-www-form-urlencoded with the button
// that sent it, data empty for a GET form (its fields go in the address).
// Runs in an isolated world: the page's scripts can neither see the token nor
// stand in for this listener.
constexpr char kSubmitReporter[] = R"JS(
(function (token) {
  function encode(text) {
    return encodeURIComponent(text).replace(/%20/g, '+');
  }
  document.addEventListener('submit', function (event) {
    var form = event.target;
    if (!(form instanceof HTMLFormElement)) return;
    var pairs = [];
    new FormData(form).forEach(function (value, name) {
      if (typeof value === 'string') pairs.push(encode(name) + '=' + encode(value));
    });
    var button = event.submitter;
    if (button && button.name) pairs.push(encode(button.name) + '=' + encode(button.value));
    var post = (form.method || '').toLowerCase() === 'post';
    var action = form.action;
    if (!post) action = action.split('#')[0].split('?')[0] + '?' + pairs.join('&');
    console.log(token + JSON.stringify({page: location.href, action: action,
                                        data: post ? pairs.join('&') : ''}));
  }, true);
})(%1);
)JS";

// Content past this size is refused by Qt WebEngine's setContent.
constexpr qsizetype kMaxShownBytes = 2 * 1024 * 1024 - 1024;

// Any mode other than TestLogin is titled as form filling.
QString Caption(TLoginWizardMode mode) {
    return mode == TLoginWizardMode::TestLogin ? QStringLiteral("Test Login")
                                               : QStringLiteral("Form Filling");
}

}  // namespace

// Each window makes its own token from a brace-less UUID and a colon. Console reports carrying any
// other prefix are ignored. The prompt defaults to ShowDialogPrompt until SetPrompt replaces it.
TBrowserWizardForm::TBrowserWizardForm(TLoginWizardMode mode, const std::string& htmlFolder,
                                       const TConnectionSettings& connection, QWidget* parent)
    : QDialog(parent),
      wizard_(std::make_unique<TLoginWizard>(htmlFolder, connection)),
      mode_(mode),
      prompt_(ShowDialogPrompt),
      token_(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(':')) {
    setWindowTitle(Caption(mode));

    auto* guide = new QWidget;
    auto* guideLayout = new QVBoxLayout(guide);
    message_ = new QLabel;
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    guideLayout->addWidget(message_);
    loginControls_ = new QWidget;
    auto* form = new QFormLayout(loginControls_);
    form->setContentsMargins(0, 0, 0, 0);
    userName_ = new QLineEdit;
    form->addRow(QStringLiteral("Username:"), userName_);
    password_ = NewPasswordEdit();
    form->addRow(QStringLiteral("Password:"), password_);
    guideLayout->addWidget(loginControls_);
    guideLayout->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"));
    retry_ = new QPushButton(QStringLiteral("Retry"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(retry_);
    buttons->addStretch();
    buttons->addWidget(cancel);
    guideLayout->addLayout(buttons);
    // The guide keeps a width between 260 and 360, and stretch factor 1 on the browser pane gives
    // any extra width to the page.
    guide->setMinimumWidth(260);
    guide->setMaximumWidth(360);

    auto* pane = new QWidget;
    browser_ = new TBrowser(pane);
    // Browser errors go through prompt_, so a prompt set with SetPrompt receives them too.
    browser_->SetMessagePrompt(
        [this](const std::string& text) { prompt_(this, Text(text), pkError); });

    auto* splitter = new QSplitter;
    splitter->addWidget(guide);
    splitter->addWidget(pane);
    splitter->setStretchFactor(1, 1);
    // With collapsing off, neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    resize(900, 560);

    connect(ok_, &QPushButton::clicked, this, [this] {
        // The typed user name and password go to the wizard before each step, so OK and Retry use
        // what is in the boxes now.
        TakeCredentials();
        wizard_->OK();
    });
    connect(retry_, &QPushButton::clicked, this, [this] {
        TakeCredentials();
        wizard_->Retry();
    });
    connect(cancel, &QPushButton::clicked, this, &TBrowserWizardForm::reject);

    wizard_->OnPanelChanged = [this] { ShowPanel(); };
    wizard_->OnShowPage = [this](const std::string& file, const std::string& address) {
        ShowPage(file, address);
    };
    wizard_->OnClose = [this] {
        // A close without Success leaves the dialog open, and the user then leaves through Cancel.
        if (wizard_->Details().Success) accept();
    };
    browser_->OnBeforeNavigateDetailed = [this](const std::string& address, bool& cancel,
                                                const TNavigationDetails& details) {
        // An empty target frame is the top frame, and only top-frame navigations reach the wizard.
        BeforeNavigate(address, cancel, details.TargetFrame.empty(), details.UserStarted);
    };
    browser_->OnConsoleMessage = [this](const QString& message) { ConsoleMessage(message); };
    // The reporter is installed before any page loads, so every later top-frame document gets it.
    if (mode_ == TLoginWizardMode::FormFilling) InstallSubmitReporter();
    ShowPanel();
}

// The callbacks capture this, and the wizard and the browser outlive the destructor body. Clearing
// them keeps either from calling into a half-destroyed dialog.
TBrowserWizardForm::~TBrowserWizardForm() {
    wizard_->OnPanelChanged = nullptr;
    wizard_->OnShowPage = nullptr;
    wizard_->OnClose = nullptr;
    browser_->OnBeforeNavigateDetailed = nullptr;
    browser_->OnConsoleMessage = nullptr;
}

// The dialog lives on the stack for the modal run. The wizard's details are returned however the
// dialog ended, cancel included.
TAuthData TBrowserWizardForm::TestLogin(const TAuthData& details, QWidget* parent) {
    TBrowserWizardForm form(TLoginWizardMode::TestLogin, ProgramFolders().PageFolder,
                            ConnectionSettingsOf(Settings()), parent);
    form.StartTestLogin(details);
    form.exec();
    return form.Wizard().Details();
}

bool TBrowserWizardForm::FormFilling(const TAuthData& details, TWAFormFiller& action,
                                     QWidget* parent) {
    TBrowserWizardForm form(TLoginWizardMode::FormFilling, ProgramFolders().PageFolder,
                            ConnectionSettingsOf(Settings()), parent);
    form.StartFormFilling(details, action);
    // Only an accept counts, which comes from the wizard closing with Success. Cancel and Escape
    // give false.
    return form.exec() == QDialog::Accepted;
}

void TBrowserWizardForm::StartTestLogin(const TAuthData& details) {
    // The boxes are filled before the wizard starts, so the first OK or Retry sends these
    // credentials back unless the user edits them.
    userName_->setText(Text(details.UserName));
    password_->setText(Text(details.Password));
    wizard_->StartTestLogin(details);
}

void TBrowserWizardForm::StartFormFilling(const TAuthData& details, TWAFormFiller& action) {
    userName_->setText(Text(details.UserName));
    password_->setText(Text(details.Password));
    wizard_->StartFormFilling(details, action);
}

// Escape and the Cancel button both come here, and the wizard is cancelled before the dialog
// closes.
void TBrowserWizardForm::reject() {
    wizard_->Cancel();
    QDialog::reject();
}

void TBrowserWizardForm::ShowPanel() {
    const TLoginWizardPanel& panel = wizard_->Panel();
    QString text = Text(panel.Message);
    // Windows line ends are folded to "\n" so the label shows no stray characters.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message_->setText(text);
    loginControls_->setVisible(panel.LoginControls);
    ok_->setVisible(panel.OK);
    retry_->setVisible(panel.Retry);
    // When OK and Retry are both visible, OK is the default button, so Enter means OK.
    if (panel.OK)
        ok_->setDefault(true);
    else if (panel.Retry)
        retry_->setDefault(true);
}

void TBrowserWizardForm::ShowPage(const std::string& file, const std::string& address) {
    QByteArray content;
    try {
        const std::string bytes = ReadWholeFile(file);
        content = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } catch (const std::exception& error) {
        // A file that cannot be read is shown as a page with the escaped error text, so the
        // browser still shows why.
        content = QByteArray("<html><body>") +
                  QString::fromUtf8(error.what()).toHtmlEscaped().toUtf8() + "</body></html>";
    }
    // Content above the setContent limit of 2097152 - 1024 = 2096128 bytes is cut to exactly that
    // size.
    if (content.size() > kMaxShownBytes) content.truncate(kMaxShownBytes);
    // Shown as the page of its own address: its links and forms go where the
    // page's would, and it is no local file that could read other local files.
    programNavigating_ = true;
    // programNavigating_ is set just before this call, so the navigation it starts passes
    // BeforeNavigate without the user checks.
    browser_->View()->page()->setContent(content, QStringLiteral("text/html"), QUrl(Text(address)));
}

void TBrowserWizardForm::BeforeNavigate(const std::string& address, bool& cancel, bool mainFrame,
                                        bool userStarted) {
    // Frame navigations are never cancelled and leave the program's flag untouched for the top
    // frame.
    if (!mainFrame) return;
    // The flag lasts for exactly one top-frame navigation, the one ShowPage started.
    if (programNavigating_) {
        programNavigating_ = false;
        return;
    }
    // Redirects and the page's own loading go ahead; only a click or a form
    // of the form-filling page is the user's.
    if (mode_ != TLoginWizardMode::FormFilling || !userStarted) return;
    // Only the first form-filling step checks the user's navigations, and later steps let every
    // navigation go on.
    if (wizard_->FormFillingStep() != 0) return;
    std::string refusal;
    // The wizard either allows the address or fills refusal. A refused navigation is cancelled and
    // its reason shown as an error.
    if (wizard_->UserNavigation(address, refusal)) return;
    cancel = true;
    prompt_(this, Text(refusal), pkError);
}

void TBrowserWizardForm::ConsoleMessage(const QString& message) {
    if (!message.startsWith(token_)) return;
    // A message that is not valid JSON yields an empty object, so its fields read as empty
    // strings.
    const QJsonObject report =
        QJsonDocument::fromJson(message.mid(token_.size()).toUtf8()).object();
    const std::string page = Text(report.value(QStringLiteral("page")).toString());
    // A report from a page whose origin differs from the wizard's last page is dropped, even with
    // the right token.
    if (!SameOrigin(page, wizard_->LastAddress())) return;
    wizard_->FormSubmitting(Text(report.value(QStringLiteral("action")).toString()),
                            Text(report.value(QStringLiteral("data")).toString()));
}

void TBrowserWizardForm::TakeCredentials() {
    // The wizard receives a copy of whatever the two boxes hold, including empty text.
    wizard_->SetCredentials(Text(userName_->text()), Text(password_->text()));
}

// Running in the application world at document creation, the listener is registered before the
// page's own scripts run. It is left off frames, so only forms of the top frame are reported.
void TBrowserWizardForm::InstallSubmitReporter() {
    QWebEngineScript script;
    script.setName(QStringLiteral("form-submit-reporter"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    // The token is a UUID and a colon: nothing in it needs escaping.
    script.setSourceCode(
        QString::fromLatin1(kSubmitReporter).arg(QLatin1Char('"') + token_ + QLatin1Char('"')));
    // Inserted scripts apply to pages loaded after this, which is why the constructor installs it
    // before the first page.
    browser_->View()->page()->scripts().insert(script);
}

}  // namespace quillon
