#pragma once

// The steps of the login and form-filling wizard, below its window. A login
// test downloads a site's login page itself, answers a 401 with HTTP
// authentication or fills and submits the login form it finds, and offers the
// result for confirmation. Form filling shows a page with a form, waits for the
// user to submit it in the browser and records the submission into the site's
// form-filler web action.
//
// The wizard owns a connection pool of its own with a one-off fetcher and a
// cookie list that is cleared at each start. Every download lands in "In.html"
// of the html folder and, rewritten with absolute links, in "Out.html", which
// is what the window shows; a failed one shows "ErrorHTML.html".
//
// The user name and password go only to the server of the address the wizard
// started on (same scheme, host and port): a redirect elsewhere goes on
// without them, and a login form that would send them to another server is
// not submitted. They never appear in a log line, a message or an error page.
//
// Main thread only; downloads report back through the Qt event loop.

#include <functional>
#include <memory>
#include <string>

namespace quillon {

class TAdHocDownloader;
class TCookieList;
class TDownloader;
class TWAFormFiller;
struct TConnectionSettings;
struct TDownloadResult;

// The login details passed in and out.
struct TAuthData {
    std::string Address;  // the page to download first
    // Form filling: the page holding the form. A login test with a separate
    // login page: the site address.
    std::string Target;
    std::string UserName, Password;
    bool Success = false;  // the user confirmed the result with OK
    int LoginKind = 0;     // 1 HTTP authentication, 2 form login
};

enum class TLoginWizardMode { TestLogin, FormFilling };

// What the guide panel shows.
struct TLoginWizardPanel {
    std::string Message;
    bool LoginControls = false;  // the user name and password boxes
    bool OK = false;
    bool Retry = false;
};

inline constexpr std::string_view kWizardUserAgent =
    "Mozilla/4.0 (compatible; MSIE 4.01; Windows 2000)";
inline constexpr std::string_view kWaitMessage =
    "This panel will walk you through the process. The panel on the right may display "
    "webpages.\r\n\r\nPlease wait while I do some downloading.";
inline constexpr std::string_view kLoginSuccessMessage =
    "Login appears to have been successful.\r\n\r\nIf the page on the right is a page that would "
    "be displayed after a login, click OK, otherwise double check your username and password and "
    "click Retry.";
inline constexpr std::string_view kDownloadErrorMessage =
    "Error downloading webpage.\r\n\r\nClick Retry to try again.";
inline constexpr std::string_view kUnableToLoginMessage =
    "Unable to login.\r\n\r\nPlease double check your username and password and click Retry.";
inline constexpr std::string_view kFormResultMessage =
    "On the right is the result of my attempt to login. If this is the result you expect to see "
    "after logging in, click OK, otherwise, check your username and password and click Retry.";
inline constexpr std::string_view kFillFormMessage =
    "The form should be shown in the page on the right.\r\n\r\nFill in the form and submit it as "
    "you would in your browser.";
inline constexpr std::string_view kFilledResultMessage =
    "The page should show the result of filling the form. If this is correct click OK, otherwise "
    "click Cancel and check the website adress is correct.";
inline constexpr std::string_view kFormSubmittedMessage =
    "The page should now show the result of filling in the form. If everything is correct, click "
    "OK, otherwise click Retry to start again.";
inline constexpr std::string_view kDoNotClickMessage =
    "Please do not click on links in this page - follow the instructions in the panel on the "
    "left.";

class TLoginWizard {
public:
    // htmlFolder receives "In.html", "Out.html" and "ErrorHTML.html".
    TLoginWizard(std::string htmlFolder, const TConnectionSettings& connection);
    ~TLoginWizard();
    TLoginWizard(const TLoginWizard&) = delete;
    TLoginWizard& operator=(const TLoginWizard&) = delete;

    // The panel changed.
    std::function<void()> OnPanelChanged;
    // Show file (Out.html or ErrorHTML.html) in the browser; address is the
    // page it stands for.
    std::function<void(const std::string& file, const std::string& address)> OnShowPage;
    // The wizard is done: Details() says whether with success.
    std::function<void()> OnClose;

    // Starts a login test on details.Address with details' credentials.
    void StartTestLogin(const TAuthData& details);
    // Starts form filling on details.Target (details.Address when Target is
    // empty); action (borrowed, must outlive the wizard) receives the form
    // on OK.
    void StartFormFilling(const TAuthData& details, TWAFormFiller& action);

    // The user name and password boxes, taken before each button.
    void SetCredentials(const std::string& user, const std::string& password);
    void OK();
    void Retry();
    void Cancel();

    // Form filling: the page being filled is about to send its form to
    // address with postData (empty for a GET form, whose fields are in the
    // address). Kept until the navigation to address is checked; a report
    // that arrives just after that navigation completes the form recorded.
    void FormSubmitting(const std::string& address, const std::string& postData);
    // A navigation the user started in the browser: true lets it go on.
    // Only the submission of a form of the page shown is accepted; any other
    // navigation is refused and the refusal message is returned in refusal.
    bool UserNavigation(const std::string& address, std::string& refusal);

    TLoginWizardMode Mode() const { return mode_; }
    int Step() const { return step_; }
    int FormFillingStep() const { return fillStep_; }
    const TLoginWizardPanel& Panel() const { return panel_; }
    const TAuthData& Details() const { return details_; }
    // The form recorded while filling.
    const std::string& FormAddress() const { return formAddress_; }
    const std::string& FormPostData() const { return formPostData_; }
    // The page the wizard last downloaded, and the file the browser shows.
    const std::string& LastAddress() const { return lastAddress_; }
    std::string InFile() const;
    std::string OutFile() const;
    std::string ErrorFile() const;

private:
    void Download(const std::string& address, bool withCredentials);
    void Submit(const std::string& address, const std::string& postData, bool isGet);
    void Done(const TDownloadResult& result);
    void TestLoginResult(bool ok, const TDownloadResult& result);
    void FormFillingResult(bool ok);
    // Fills the login form of Out.html and submits it; false when the page
    // holds no login form.
    bool SubmitLoginForm();
    void WriteErrorPage(const TDownloadResult& result);
    bool RewritePage();
    void ShowOut();
    void ShowError();
    void SetPanel(std::string_view message, bool loginControls, bool ok, bool retry);
    void Close(bool success, int kind);
    void Log(const std::string& text) const;

    std::string htmlFolder_;
    std::unique_ptr<TDownloader> pool_;
    std::unique_ptr<TCookieList> cookies_;
    std::unique_ptr<TAdHocDownloader> fetcher_;

    TLoginWizardMode mode_ = TLoginWizardMode::TestLogin;
    TAuthData details_;
    TWAFormFiller* action_ = nullptr;
    TLoginWizardPanel panel_;
    int step_ = 0;
    int fillStep_ = 0;
    bool closed_ = false;
    std::string origin_;  // where the credentials may go
    std::string firstAddress_;
    std::string lastAddress_;
    std::string pendingAddress_, pendingPostData_;
    std::string formAddress_, formPostData_;
};

}  // namespace quillon
