#include "engine/SiteLogin.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/Downloading.h"
#include "foundation/Exceptions.h"
#include "foundation/NetUtils.h"
#include "html/HTMLForms.h"
#include "html/StripParser.h"
#include "sitemodel/FileData.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// A start address may be written without its scheme.
std::string WithScheme(const std::string& address, std::string_view schemeMark) {
    if (address.find(schemeMark) != std::string::npos) return address;
    return "http://" + address;
}

// The form's target counts as found on the first entry, so that the site's
// filters do not keep the login out.
constexpr int kFormFoundOn = 0;

}  // namespace

TSiteLogin::TSiteLogin(TLoginHost& host, TLoginPrompt* prompt) : host_(host), prompt_(prompt) {}

void TSiteLogin::Decide() {
    State = lsNoLogin;
    Redirect.clear();
    const TSite& site = host_.LoginSite();
    if (!site.Login() && site.UserName().empty() && site.Password().empty()) return;
    if (!site.AuthPrompt()) {
        State = lsFetchLoginPage;
        return;
    }
    if (host_.IsAutomated() || prompt_ == nullptr) {
        State = lsCannotPrompt;
        host_.SetNotStarted(kCannotPromptCode, std::string(kCannotPromptText));
        return;
    }
    // Nothing is handed out while the dialog waits for the user.
    State = lsPromptNeeded;
    std::string user, password;
    if (!prompt_->AskLogin(site.Name(), user, password)) {
        State = lsPromptFailed;
        host_.SetNotStarted(kCannotPromptCode, std::string(kCannotPromptText));
        return;
    }
    PromptUser = std::move(user);
    PromptPassword = std::move(password);
    State = lsFetchLoginPage;
}

bool TSiteLogin::NextTransfer(TURLData& data) {
    if (Outstanding || (State != lsFetchLoginPage && State != lsPostLoginForm)) return false;
    std::string target;
    try {
        target = NewTempFile();
    } catch (const Exception& error) {
        // Without a file to receive it there is no login; the download goes on.
        host_.Log(std::string("Login: ") + error.what());
        State = lsNoLogin;
        return false;
    }
    if (State == lsFetchLoginPage) {
        const TSite& site = host_.LoginSite();
        if (!Redirect.empty()) {
            host_.Log("Login location change");
            data.Address = Redirect;
            Redirect.clear();
        } else if (site.UseLoginUrl() && !site.LoginUrl().empty()) {
            data.Address = WithScheme(site.LoginUrl(), "://");
        } else {
            data.Address = WithScheme(site.FirstStartAddress(), "://");
        }
        pageAddress_ = data.Address;
        host_.Log("Login fetch: " + data.Address);
    } else {
        // The form goes as it asks to be sent: a GET form's fields are in
        // FormAction's query and FormData is empty, so posting it would send
        // the server an empty body and no credentials.
        data.Address = FormAction;
        data.PostData = FormData;
        data.Method = FormMethod;
        // A GET form carries the password in its query.
        host_.Log("Login: Filling form: " +
                  (FormMethod == TRequestMethod::Post ? FormAction : StripQuery(FormAction)));
    }
    host_.CookiesFor(data);
    data.TargetFile = target;
    data.FileIndex = kLoginFileIndex;
    TempFile = target;
    Outstanding = true;
    return true;
}

void TSiteLogin::Result(const TDownloadResult& result) {
    if (State == lsPostLoginForm) {
        // The answer stays in TempFile; the cookies it set are in the site's list.
        State = lsNoLogin;
        Outstanding = false;
        host_.ListChanged();
        return;
    }
    if (State != lsFetchLoginPage) return;
    if (result.Status == FileStatus::LocationChange) {
        // Redirected has already queued the new address, and its transfer may
        // be under way.
        if (redirects_ <= kMaxLoginRedirects) return;
        host_.Log("Login: Too many redirects");
        State = lsNoLogin;
        Outstanding = false;
        return;
    }
    Outstanding = false;
    if (result.StatusCode == 401 || host_.LoginSite().HttpLogin()) {
        UseHttpLogin();
        return;
    }
    bool found = false;
    try {
        found = ReadLoginForm();
    } catch (const std::exception& error) {
        host_.Log(std::string("Login: ") + error.what());
    }
    Redirect.clear();
    const TSite& site = host_.LoginSite();
    if (found && !MayReceiveCredentials(FormAction))
        Refuse();
    else if (!found)
        State = lsNoLogin;
    else if (site.UseLoginUrl() && !site.LoginUrl().empty())
        State = lsPostLoginForm;
    else
        QueueForm();
}

void TSiteLogin::Redirected(const std::string& address) {
    if (State != lsFetchLoginPage) return;
    // Past the limit the redirect is not followed; its result ends the login.
    if (++redirects_ > kMaxLoginRedirects) return;
    Redirect = address;
    Outstanding = false;
}

bool TSiteLogin::EndsRun() const {
    return State == lsPromptFailed || State == lsCannotPrompt || State == lsRefused;
}

std::string TSiteLogin::NewTempFile() {
    std::string name = QFile::encodeName(QDir::tempPath()).toStdString() + "/QLNXXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        throw EOSError("Cannot create file \"" + name + "\": " + std::strerror(code), code);
    }
    ::close(fd);
    host_.AddTempFile(name);
    return name;
}

std::string TSiteLogin::RootAddress() const {
    const TSite& site = host_.LoginSite();
    if (!site.RemoteRoot().empty()) return site.RemoteRoot();
    return WithScheme(site.FirstStartAddress(), ":");
}

const std::string& TSiteLogin::LoginUser() const {
    const TSite& site = host_.LoginSite();
    return site.AuthPrompt() ? PromptUser : site.UserName();
}

const std::string& TSiteLogin::LoginPassword() const {
    const TSite& site = host_.LoginSite();
    return site.AuthPrompt() ? PromptPassword : site.Password();
}

void TSiteLogin::UseHttpLogin() {
    host_.LoginSite().SetHttpLogin(true);
    TDownloadClient& slot = host_.LoginSlot();
    slot.UserName = LoginUser();
    slot.Password = LoginPassword();
    host_.Log("Login: Using HTTP Login protocol");
    State = lsNoLogin;
}

bool TSiteLogin::ReadLoginForm() {
    // Rewritten without a site folder, every link and form target in the page
    // becomes an absolute address. Relative ones are resolved against the
    // page's own address, as a browser does. Secure targets stay secure, so
    // the password never goes out over a plain connection the page did not
    // ask for.
    const std::string rewritten = NewTempFile();
    TFastStripParser rewriter;
    rewriter.RootAddress = RootAddress();
    rewriter.RewriteHttps = false;
    rewriter.DialProtection = host_.DialProtection();
    rewriter.Parse(pmRewrite, TempFile, 0, pageAddress_, rewritten);

    TFastHTMLParser reader;
    TFormsParser forms(reader);
    reader.DocumentAddress = pageAddress_;
    reader.ReadHTMLFile(rewritten, dtHTML);
    host_.Log("Login: Getting form");
    std::string action, postData;
    bool isGet = false;
    if (!forms.FillLogin(LoginUser(), LoginPassword(), action, postData, isGet)) return false;
    FormAction = std::move(action);
    FormData = std::move(postData);
    FormMethod = isGet ? TRequestMethod::Get : TRequestMethod::Post;
    return true;
}

bool TSiteLogin::MayReceiveCredentials(const std::string& address) const {
    if (SameHost(address, RootAddress())) return true;
    const TSite& site = host_.LoginSite();
    return site.UseLoginUrl() && !site.LoginUrl().empty() &&
           SameHost(address, WithScheme(site.LoginUrl(), "://"));
}

void TSiteLogin::Refuse() {
    // Only the host is named: a GET form's target carries the filled fields.
    const std::string text = std::string(kLoginRefusedText) + HostOf(FormAction);
    host_.Log(text);
    State = lsRefused;
    FormAction.clear();
    FormData.clear();
    host_.SetNotStarted(kLoginRefusedCode, text);
}

void TSiteLogin::QueueForm() {
    const TSite& site = host_.LoginSite();
    const std::string localName = URLToLocalPath(FormAction, site.Folder(), RootAddress());
    State = lsFormQueued;
    host_.AddURL(FormAction, FormMethod == TRequestMethod::Post ? FormData : std::string(),
                 std::string(), ffNone, ltEmbedded, kFormFoundOn, localName);
}

}  // namespace quillon
