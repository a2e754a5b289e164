/*
 * Drives the login-test and form-filling wizard as a chain of asynchronous downloads. A start call
 * resets state and fires the first Download. Each finished download comes back through Done, which
 * writes the error page, rewrites In.html into Out.html and hands over to TestLoginResult or
 * FormFillingResult. Those either start the next download or set the panel and wait for a button.
 * step_ and fillStep_ record how far each mode has got and decide what OK and Retry do, and Close
 * ends the wizard once.
 */
#include "app/LoginWizard.h"

#include <exception>

#include "engine/AdHocDownloader.h"
#include "engine/Downloading.h"
#include "engine/HttpFile.h"
#include "engine/SiteLogin.h"
#include "foundation/Escaping.h"
#include "foundation/FileUtils.h"
#include "foundation/Logging.h"
#include "foundation/NetUtils.h"
#include "html/HTMLForms.h"
#include "html/StripParser.h"
#include "sitemodel/Cookies.h"
#include "sitemodel/FileData.h"
#include "sitemodel/WebActions.h"

namespace quillon {
namespace {

// The file index of the wizard's downloads: no file list behind them.
constexpr int kWizardFileIndex = -1;
// A 401 answer at the first step is what makes the login test retry with HTTP authentication.
constexpr int kHttpUnauthorized = 401;

std::string WithScheme(const std::string& address) {
    if (address.find("://") != std::string::npos) return address;
    return "http://" + address;
}

// Escapes outside text for the error page.
std::string Html(std::string_view text) {
    return XMLEncode(text);
}

// text with every occurrence of secret, plain or form-encoded, hidden.
std::string Hidden(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    // The secret is masked in its plain, form-encoded and query-encoded spellings, so it stays
    // hidden in post data and addresses as well as in plain text.
    for (const std::string& form : {secret, EncodeFormValue(secret), EncodeQueryValue(secret)}) {
        std::size_t at = 0;
        while ((at = text.find(form, at)) != std::string::npos) {
            text.replace(at, form.size(), "****");
            // Searching on after the inserted mask keeps the loop from matching inside it; with a
            // secret of "*" the loop would otherwise never end.
            at += 4;
        }
    }
    return text;
}

}  // namespace

TLoginWizard::TLoginWizard(std::string htmlFolder, const TConnectionSettings& connection)
    : htmlFolder_(WithTrailingSlash(std::move(htmlFolder))),
      pool_(std::make_unique<TDownloader>()),
      cookies_(std::make_unique<TCookieList>()) {
    pool_->SetConnection(connection);
    // The fetcher borrows the pool and the cookie list. Both are declared before it, so they are
    // destroyed after it.
    fetcher_ = std::make_unique<TAdHocDownloader>(*pool_);
    fetcher_->SetUserAgent(std::string(kWizardUserAgent));
    fetcher_->Cookies = cookies_.get();
    fetcher_->OnDone = [this](const TDownloadResult& result) { Done(result); };
}

TLoginWizard::~TLoginWizard() {
    // Cleared before the cancel so that no report can reach Done while the wizard is being
    // destroyed.
    fetcher_->OnDone = nullptr;
    fetcher_->Cancel();
}

std::string TLoginWizard::InFile() const {
    return htmlFolder_ + "In.html";
}
std::string TLoginWizard::OutFile() const {
    return htmlFolder_ + "Out.html";
}
std::string TLoginWizard::ErrorFile() const {
    return htmlFolder_ + "ErrorHTML.html";
}

void TLoginWizard::StartTestLogin(const TAuthData& details) {
    mode_ = TLoginWizardMode::TestLogin;
    details_ = details;
    details_.Success = false;
    firstAddress_ = WithScheme(details_.Address);
    origin_ = firstAddress_;
    // Each start begins without cookies, so nothing from an earlier run is sent with the first
    // request.
    cookies_->Clear();
    SetPanel(kWaitMessage, false, false, false);
    step_ = 0;
    // The first request goes without credentials; they are sent only after the server answers 401.
    Download(firstAddress_, false);
}

void TLoginWizard::StartFormFilling(const TAuthData& details, TWAFormFiller& action) {
    mode_ = TLoginWizardMode::FormFilling;
    details_ = details;
    details_.Success = false;
    action_ = &action;
    firstAddress_ = WithScheme(details_.Target.empty() ? details_.Address : details_.Target);
    origin_ = firstAddress_;
    cookies_->Clear();
    SetPanel(kWaitMessage, false, false, false);
    fillStep_ = 0;
    formAddress_.clear();
    formPostData_.clear();
    // Form filling sends the credentials from the first request whenever either box is filled,
    // still limited to origin_.
    Download(firstAddress_, !details_.UserName.empty() || !details_.Password.empty());
}

void TLoginWizard::SetCredentials(const std::string& user, const std::string& password) {
    details_.UserName = user;
    details_.Password = password;
}

void TLoginWizard::Download(const std::string& address, bool withCredentials) {
    lastAddress_ = address;
    fetcher_->CredentialOrigin = origin_;
    // Without withCredentials both fields are emptied, so the fetcher cannot reuse credentials
    // left from an earlier request.
    fetcher_->UserName = withCredentials ? details_.UserName : std::string();
    fetcher_->Password = withCredentials ? details_.Password : std::string();
    // A folder that cannot be made shows as the download's failure.
    ForceDirectories(htmlFolder_);
    fetcher_->Get(address, InFile(), kWizardFileIndex);
}

void TLoginWizard::Submit(const std::string& address, const std::string& postData, bool isGet) {
    lastAddress_ = address;
    // A form submission carries the credentials in its fields, so HTTP authentication is switched
    // off for it.
    fetcher_->UserName.clear();
    fetcher_->Password.clear();
    if (isGet) {
        fetcher_->Get(address, InFile(), kWizardFileIndex);
        return;
    }
    // The query is cut off the logged address because a GET form's fields would sit there.
    Log("Posting: " + StripQuery(address));
    Log(StripQuery(address));
    Log("PostData: " + Hidden(postData, details_.Password));
    fetcher_->Post(address, postData, kWizardFileIndex, InFile());
}

void TLoginWizard::Done(const TDownloadResult& result) {
    // Reports that arrive after Close, and reports of cancelled downloads, change nothing.
    if (closed_) return;
    if (result.Status == FileStatus::Aborted) return;
    // Written for every result, successful or not, so ShowError always has a page for the latest
    // download.
    WriteErrorPage(result);
    bool ok = result.Status == FileStatus::Success;
    // A page that cannot be rewritten counts as a failed download, since Out.html would be missing
    // or stale.
    if (ok) ok = RewritePage();
    if (mode_ == TLoginWizardMode::TestLogin)
        TestLoginResult(ok, result);
    else
        FormFillingResult(ok);
}

void TLoginWizard::TestLoginResult(bool ok, const TDownloadResult& result) {
    switch (step_) {
        // Step 0 is the first page. A 401 moves to step 1 and fetches the same address with
        // credentials. A page without a login form also ends at step 1, but it is offered as a
        // success at once.
        case 0:
            if (result.StatusCode == kHttpUnauthorized) {
                step_ = 1;
                Download(lastAddress_, true);
            } else if (!ok) {
                ShowError();
                SetPanel(kDownloadErrorMessage, false, false, true);
            } else if (!SubmitLoginForm()) {
                ShowOut();
                step_ = 1;
                SetPanel(kLoginSuccessMessage, true, true, true);
            }
            break;
        // Step 1 is the answer to the authenticated retry; any later step is the answer to the
        // submitted login form.
        case 1:
            if (ok) {
                ShowOut();
                SetPanel(kLoginSuccessMessage, true, true, true);
            } else {
                ShowError();
                SetPanel(kUnableToLoginMessage, true, false, true);
            }
            break;
        default:
            if (ok) {
                ShowOut();
                SetPanel(kFormResultMessage, true, true, true);
            } else {
                ShowError();
                SetPanel(kUnableToLoginMessage, true, false, true);
            }
            break;
    }
}

bool TLoginWizard::SubmitLoginForm() {
    TFastHTMLParser reader;
    TFormsParser forms(reader);
    reader.DocumentAddress = lastAddress_;
    std::string address, postData;
    bool isGet = false;
    try {
        // Out.html is read because its links are absolute, so the form's target can be compared
        // with origin_.
        reader.ReadHTMLFile(OutFile(), dtHTML);
        if (!forms.FillLogin(details_.UserName, details_.Password, address, postData, isGet))
            return false;
    } catch (const std::exception& error) {
        Log(std::string("Login wizard: ") + error.what());
        return false;
    }
    // Set before the origin check, so even a refused form leaves the wizard at step 2, where Retry
    // fills the form again.
    step_ = 2;
    if (!SameOrigin(address, origin_)) {
        // Only the host is named: a GET form's target carries the filled fields.
        ShowOut();
        SetPanel(std::string(kLoginRefusedText) + HostOf(address), true, false, true);
        return true;
    }
    Submit(address, postData, isGet);
    return true;
}

void TLoginWizard::FormFillingResult(bool ok) {
    if (!ok) {
        ShowError();
        SetPanel(kDownloadErrorMessage, false, false, true);
        return;
    }
    ShowOut();
    // Step 0 is the page holding the form; UserNavigation moves to step 1 once the user submits
    // it.
    if (fillStep_ == 0)
        SetPanel(kFillFormMessage, false, false, false);
    else
        SetPanel(kFilledResultMessage, false, true, true);
}

void TLoginWizard::OK() {
    if (mode_ == TLoginWizardMode::FormFilling) {
        // OK does nothing until a submission has been recorded; the closing keeps the login kind
        // the wizard started with.
        if (fillStep_ != 1 || action_ == nullptr) return;
        action_->SetFromRequest(formAddress_, formPostData_);
        Close(true, details_.LoginKind);
        return;
    }
    // A test closes with kind 1 from step 1 and kind 2 from step 2; at step 0 OK does nothing.
    if (step_ == 1) Close(true, 1);
    if (step_ == 2) Close(true, 2);
}

void TLoginWizard::Retry() {
    fetcher_->Cancel();
    if (mode_ == TLoginWizardMode::FormFilling) {
        fillStep_ = 0;
        formAddress_.clear();
        formPostData_.clear();
        pendingAddress_.clear();
        pendingPostData_.clear();
        SetPanel(kWaitMessage, false, false, false);
        Download(firstAddress_, !details_.UserName.empty() || !details_.Password.empty());
        return;
    }
    // The login boxes stay as they were, and OK is disabled until the new result arrives.
    SetPanel(kWaitMessage, panel_.LoginControls, false, false);
    // Step 0 starts over, with credentials this time. Step 1 repeats the authenticated request,
    // and step 2 refills and resubmits the form found in Out.html.
    if (step_ == 0)
        Download(firstAddress_, true);
    else if (step_ == 1)
        Download(lastAddress_, true);
    else if (!SubmitLoginForm()) {
        // The page changed under the user's feet: show it as it is.
        ShowOut();
        SetPanel(kUnableToLoginMessage, true, false, true);
    }
}

void TLoginWizard::Cancel() {
    Close(false, details_.LoginKind);
}

void TLoginWizard::FormSubmitting(const std::string& address, const std::string& postData) {
    // The report may come after the navigation it belongs to was let through.
    if (fillStep_ == 1 && formPostData_.empty() &&
        StripQuery(address) == StripQuery(formAddress_)) {
        // For example, the navigation to a form's address may be accepted with no pending report,
        // which leaves formPostData_ empty. A report for the same address, compared without
        // queries, then fills it in.
        formPostData_ = postData;
        return;
    }
    // Any other report is held until UserNavigation checks the matching navigation; a newer report
    // replaces it.
    pendingAddress_ = address;
    pendingPostData_ = postData;
}

bool TLoginWizard::UserNavigation(const std::string& address, std::string& refusal) {
    refusal.clear();
    bool found = false;
    // Only the form page at fill step 0 may be left. Once a form is recorded, or during a login
    // test, every navigation is refused.
    if (mode_ == TLoginWizardMode::FormFilling && fillStep_ == 0) {
        TFastHTMLParser reader;
        TFormsParser forms(reader);
        reader.DocumentAddress = lastAddress_;
        try {
            reader.ReadHTMLFile(OutFile(), dtHTML);
            // Accepted only when the address is the action of a form in the page shown; a read or
            // parse error counts as not found.
            found = forms.FindFormByAction(address) != nullptr;
        } catch (const std::exception& error) {
            Log(std::string("Login wizard: ") + error.what());
        }
    }
    if (!found) {
        refusal = std::string(kDoNotClickMessage);
        return false;
    }
    formAddress_ = address;
    // The fields of a posted form come from the page's own report of the
    // submission; a GET form carries them in the address.
    formPostData_ = StripQuery(pendingAddress_) == StripQuery(address) ? pendingPostData_ : "";
    pendingAddress_.clear();
    pendingPostData_.clear();
    fillStep_ = 1;
    SetPanel(kFormSubmittedMessage, false, true, true);
    return true;
}

void TLoginWizard::WriteErrorPage(const TDownloadResult& result) {
    const std::string page =
        "<html><body><h3>Unable to download file</h4><p>Filename=" + Html(lastAddress_) +
        "<br>Statuscode=" + std::to_string(result.StatusCode) +
        "<br>Reason phrase=" + Html(result.ReasonPhrase) +
        "<br>Last response=" + Html(result.SocketErrorText) + "</p></body></html>";
    try {
        // Written with mode 0600. A failed write is only logged and result handling goes on.
        WriteFileDurably(ErrorFile(), page, 0600);
    } catch (const std::exception& error) {
        Log(std::string("Login wizard: ") + error.what());
    }
}

bool TLoginWizard::RewritePage() {
    try {
        TFastStripParser rewriter;
        rewriter.RootAddress = lastAddress_;
        // Links are resolved against lastAddress_, the page just downloaded.
        rewriter.Parse(pmRewrite, InFile(), 0, lastAddress_, OutFile());
        return true;
    } catch (const std::exception& error) {
        Log(std::string("Login wizard: ") + error.what());
        return false;
    }
}

void TLoginWizard::ShowOut() {
    if (OnShowPage) OnShowPage(OutFile(), lastAddress_);
}

void TLoginWizard::ShowError() {
    if (OnShowPage) OnShowPage(ErrorFile(), lastAddress_);
}

void TLoginWizard::SetPanel(std::string_view message, bool loginControls, bool ok, bool retry) {
    panel_.Message = std::string(message);
    panel_.LoginControls = loginControls;
    panel_.OK = ok;
    panel_.Retry = retry;
    if (OnPanelChanged) OnPanelChanged();
}

void TLoginWizard::Close(bool success, int kind) {
    // Only the first Close counts: it stops any download and calls OnClose once.
    if (closed_) return;
    closed_ = true;
    fetcher_->Cancel();
    details_.Success = success;
    // A cancel keeps the login kind the wizard started with.
    if (success) details_.LoginKind = kind;
    if (OnClose) OnClose();
}

void TLoginWizard::Log(const std::string& text) const {
    // Every log line passes through Hidden, so the password is masked even in exception texts.
    TLog::EventLog().Write(Hidden(text, details_.Password));
}

}  // namespace quillon
